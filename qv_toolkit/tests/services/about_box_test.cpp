// The about box and the library list, in English and German.
#include "services_test_support.h"

#include <qv/services/about_box.h>
#include <qv/services/git_version.h>
#include <qv/services/library_info_dialog.h>
#include <qv/services/services_resources.h>
#include <qv/widgets/clickable_label.h>

#include <stk/global_storage.h>

#include <QDateTime>
#include <QLabel>
#include <QLibraryInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTranslator>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using services_test::when_shown;

// findChildren searches recursively, so labels at any depth are included, in the order Qt returns
// them.
QStringList label_texts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The logo is the first label inside the widget named "logobg". The result is null when that strip
// is missing, which is why callers assert before using it.
const QLabel* logo_label(const qv::dialog_about& about) {
    const QWidget* strip = about.findChild<QWidget*>("logobg");
    return strip != nullptr ? strip->findChild<QLabel*>() : nullptr;
}

// The titles of the library list's entries, top to bottom (the bold labels).
QStringList entry_titles(const qv::dialog_3rd_part_lib_info& dialog) {
    QStringList titles;
    // Only entry titles carry a bold style sheet, so the list's other labels are left out.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->styleSheet().contains("font-weight:bold"))
            titles << label->text();
    return titles;
}

TEST(about_box, shows_logo_version_site_link_and_notice_at_a_fixed_size) {
    // Sets the version the box shows; the expected label below adds " - 64 Bit" to it.
    QCoreApplication::setApplicationVersion("2.0.0");
    qv::dialog_about about(nullptr, false);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(int(about.windowFlags() & 0x1c000), 0);

    const QWidget* strip = about.findChild<QWidget*>("logobg");
    ASSERT_NE(strip, nullptr);
    // The strip is exactly as tall as the 800×97 header image, and the default logo is 229×70.
    EXPECT_EQ(strip->height(), 97);
    EXPECT_EQ(QPixmap(":/images/Head.png").size(), QSize(800, 97));
    ASSERT_NE(logo_label(about), nullptr);
    EXPECT_EQ(logo_label(about)->pixmap(Qt::ReturnByValue).size(), QSize(229, 70));

    const QStringList texts = label_texts(about);
    EXPECT_TRUE(texts.contains("Version:"));
    EXPECT_TRUE(texts.contains("2.0.0 - 64 Bit"));
    EXPECT_TRUE(texts.contains("Website:"));
    EXPECT_TRUE(texts.contains("Click here for 3rd party library information"));
    // The notice contains the current UTC year and the build id from git_version, so it is built
    // at run time. On failure all label texts are printed, joined by " | ".
    const QString notice = QString::fromUtf8("Copyright \u00a9 %1 Quorvane. All rights reserved. (%2)")
                               .arg(QDateTime::currentDateTimeUtc().date().year())
                               .arg(QString::fromStdString(git_version::version()));
    EXPECT_TRUE(texts.contains(notice)) << texts.join(" | ").toStdString();
    const auto site = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.contains("href="); });
    ASSERT_NE(site, texts.end());
    // The site link is the label that contains an href, and it must carry the link colour style.
    EXPECT_TRUE(site->contains("style=\"color:#728a84;\""));

    // Equal minimum and maximum sizes fix the box. Its width is 1.2 times the hinted width,
    // truncated (a hint of 415 gives 498), while its height equals the hint.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.height(), about.sizeHint().height());
    EXPECT_EQ(about.width(), int(about.sizeHint().width() * 1.2));
}

TEST(about_box, a_stored_logo_path_replaces_the_default_logo) {
    QTemporaryDir folder;
    QImage logo(40, 12, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    // The file name contains non-ASCII bytes, so the logo only loads if the stored path keeps them
    // through the round trip to std::string.
    const QString path = folder.filePath("logo \xc3\xa4.png");
    ASSERT_TRUE(logo.save(path));
    stk::global_string::set("image_logo", path.toStdString());
    qv::dialog_about about(nullptr);
    // The setting is erased right after construction, so the box must read it in its constructor,
    // and later tests see no stored logo.
    stk::global_string::erase("image_logo");
    ASSERT_NE(logo_label(about), nullptr);
    EXPECT_EQ(logo_label(about)->pixmap(Qt::ReturnByValue).size(), QSize(40, 12));
}

// The toolkit's catalogue and Qt's own, installed while it lives.
class german {
public:
    german() {
        qv::init_services_resources();
        EXPECT_TRUE(toolkit.load(":/translations/toolkit_de"));
        // If Qt's catalogue can't be loaded, the expectation fails with the package hint, but the
        // translators are still installed.
        EXPECT_TRUE(qt.load("qt_de", QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            << "Qt's German catalogue is missing (Debian qttranslations5-l10n)";
        // Qt consults the most recently installed translator first, so installing the toolkit's
        // catalogue last lets its texts win wherever both catalogues translate.
        QCoreApplication::installTranslator(&qt);
        QCoreApplication::installTranslator(&toolkit);
    }
    // Removal runs in the destructor body, before the QTranslator members are destroyed, so the
    // application never keeps a translator that no longer exists.
    ~german() {
        QCoreApplication::removeTranslator(&toolkit);
        QCoreApplication::removeTranslator(&qt);
    }
    QTranslator toolkit;
    QTranslator qt;
};

TEST(about_box, speaks_german_with_the_german_catalogues) {
    // Lives for the whole test, so both dialogs below are built with the German catalogues
    // installed.
    const german catalogues;
    QCoreApplication::setApplicationVersion("2.0.0");
    qv::dialog_about about(nullptr);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("\xc3\x9c" "ber"));
    const QStringList texts = label_texts(about);
    EXPECT_TRUE(texts.contains("Version:"));
    EXPECT_TRUE(texts.contains("Webseite:"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(
        "Klicke hier um Informationen \xc3\xbc" "ber Bibliotheken von Drittanbietern zu erhalten")));

    // The library list's introduction names this display name.
    QGuiApplication::setApplicationDisplayName("Rotavue");
    qv::dialog_3rd_part_lib_info libraries(nullptr);
    EXPECT_EQ(libraries.windowTitle(), QString::fromUtf8("\xc3\x9c" "ber Open Source/Drittanbieter Programmbibliotheken"));
    EXPECT_TRUE(label_texts(libraries).contains(
        "Die Folgenden Open Source Bibliotheken und/oder Bibliotheken von Drittanbietern werden in Rotavue verwendet:"));
    // Qt's own texts come from Qt's catalogue.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST(about_box, the_library_link_opens_the_list_it_was_given) {
    struct list_case {
        bool exiftool;
        bool image_libraries;
        QStringList titles;
    };
    // In each case Qt's entry comes first with the running Qt version. The two flags choose
    // whether Exiftool and the three image libraries follow.
    const QString qt = QString("Qt ") + qVersion();
    const std::vector<list_case> cases = {
        {true, true, {qt, "Exiftool", "FreeImage", "Little CMS", "LibRaw"}},
        {false, true, {qt, "FreeImage", "Little CMS", "LibRaw"}},
        {true, false, {qt, "Exiftool"}},
    };
    for (const auto& c : cases) {
        qv::dialog_about about(nullptr);
        about.default_3rdparty_libs(c.exiftool, c.image_libraries);
        QStringList titles;
        QWidget* parent = nullptr;
        bool fixed = false;
        // The lambda records what the shown dialog holds and then accepts it, which closes the
        // dialog so the click can return.
        const when_shown<qv::dialog_3rd_part_lib_info> shown([&](qv::dialog_3rd_part_lib_info& dialog) {
            titles = entry_titles(dialog);
            parent = dialog.parentWidget();
            fixed = dialog.minimumSize() == dialog.maximumSize() && dialog.size() == dialog.sizeHint();
            dialog.accept();
        });
        emit about.findChild<qv::clickable_label*>()->clicked();
        ASSERT_TRUE(shown.appeared());
        EXPECT_EQ(titles, c.titles);
        // The list must be parented to the about box and fixed at its size hint.
        EXPECT_EQ(parent, &about);
        EXPECT_TRUE(fixed);
    }
}

TEST(about_box, without_a_library_action_the_link_does_nothing) {
    // default_3rdparty_libs is never called here, so there is no list for the link to open.
    qv::dialog_about about(nullptr);
    emit about.findChild<qv::clickable_label*>()->clicked();
    EXPECT_TRUE(about.findChildren<qv::dialog_3rd_part_lib_info*>().isEmpty());
}

TEST(about_box, exec_centered_on_centres_the_box_only_when_it_stays_on_screen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct place_case {
        const char* what;
        QPoint widget_centre;
        bool centred;
    };
    // A widget in the middle of the screen gets the box centred on it. A widget centred on the
    // bottom-right corner would push a centred box off screen, so there the box must not be
    // centred.
    const std::vector<place_case> cases = {
        {"in the middle of the screen", screen.center(), true},
        {"at the screen's corner", screen.bottomRight(), false},
    };
    for (const auto& c : cases) {
        QWidget widget;
        widget.setGeometry(QRect(0, 0, 100, 80));
        widget.move(c.widget_centre - QPoint(50, 40));
        qv::dialog_about about(nullptr);
        QRect shown_at;
        const when_shown<qv::dialog_about> shown([&](qv::dialog_about& box) {
            shown_at = box.geometry();
            box.accept();
        });
        EXPECT_EQ(about.exec_centered_on(&widget), QDialog::Accepted);
        ASSERT_TRUE(shown.appeared());
        EXPECT_EQ(shown_at.center() == widget.geometry().center(), c.centred) << c.what;
        // When the box is centred it must lie wholly on the screen; the corner case only checks
        // that it isn't centred.
        EXPECT_TRUE(screen.contains(shown_at) || !c.centred) << c.what;
    }
}

TEST(library_info_dialog, an_entry_shows_its_licence_text_when_it_names_one) {
    QTemporaryDir folder;
    QFile licence(folder.filePath("COPYING"));
    ASSERT_TRUE(licence.open(QIODevice::WriteOnly));
    // The explicit length writes the embedded NUL and the bytes after it into the file. The field
    // shows only the text before the NUL.
    licence.write(QByteArray("GNU <https://www.gnu.org/licenses/>\n\0trailing", 46));
    licence.close();

    struct entry_case {
        const char* what;
        QString resource;
        const char* shown;  // nullptr: no licence field
    };
    const std::vector<entry_case> cases = {
        {"readable licence", licence.fileName(), "GNU <https://www.gnu.org/licenses/>\n"},
        {"missing licence", folder.filePath("none"), nullptr},
        {"no licence", QString(), nullptr},
    };
    for (const auto& c : cases) {
        QWidget host;
        // An entry is a name, a description and a licence path. The labels hold only the name and
        // description; the licence goes into a read-only text field.
        host.setLayout(qv::dialog_3rd_part_lib_info::entry_layout({"Name", "Line one\nline two", c.resource}));
        const QStringList texts = label_texts(host);
        EXPECT_EQ(texts, (QStringList{"Name", "Line one\nline two"})) << c.what;
        const auto* field = host.findChild<QTextEdit*>();
        // An empty licence path creates no text field at all. A path that can't be opened still
        // gets a field, holding an error message with that path.
        if (c.resource.isEmpty()) {
            EXPECT_EQ(field, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_TRUE(field->isReadOnly());
        const QString expected =
            c.shown != nullptr ? QString(c.shown) : "Could not open license text resource at " + c.resource;
        EXPECT_EQ(field->toPlainText(), expected) << c.what;
    }
}

}  // namespace
