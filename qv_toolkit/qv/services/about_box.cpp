/*
 * Builds the about box top to bottom in one vertical layout: the header strip, a two-column grid
 * with the version and the web site, a clickable line that runs show_lib_info, and the legal
 * notice with the current year and the build id. The dialog then fixes its size from the layout's
 * size hint. default_3rdparty_libs fills show_lib_info with a function that builds and runs the
 * library list, and exec_centered_on places and runs the box.
 */
#include <qv/services/about_box.h>

#include <qv/services/git_version.h>
#include <qv/services/library_info_dialog.h>
#include <qv/services/services_resources.h>
#include <qv/widgets/clickable_label.h>

#include <stk/global_storage.h>

#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr char web_address[] = "https://www.quorvane.example/rotavue";
// %1: the current year.
constexpr char legal_notice[] = "Copyright \u00a9 %1 Quorvane. All rights reserved.";

// Fixed height of the strip that carries the header background image.
constexpr int header_height = 97;

// FreeSansBold.ttf calls itself "FreeSans" in bold on fontconfig systems.
QFont bold_font(int point_size) {
    // Uses a family registered as FreeSansBold when there is one, else FreeSans; the bold weight
    // is asked for either way.
    const QString family = QFontDatabase().families().contains(QStringLiteral("FreeSansBold"))
                               ? QStringLiteral("FreeSansBold")
                               : QStringLiteral("FreeSans");
    return QFont(family, point_size, QFont::Bold);
}

QWidget* header_strip() {
    auto* strip = new QWidget;
    strip->setFixedHeight(header_height);
    // The object name lets the #logobg selector give the background image to the strip alone, not
    // to the widgets inside it.
    strip->setObjectName(QStringLiteral("logobg"));
    strip->setStyleSheet(QStringLiteral("#logobg{ background-image:url(:/images/Head.png);}"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::string logo_path = stk::global_string::get("image_logo", ":/images/logo.png");
    auto* logo = new QLabel;
    logo->setPixmap(QPixmap(QString::fromStdString(logo_path)));
    // Keeps the logo label's own background empty so the strip's image shows around the logo.
    logo->setStyleSheet(QStringLiteral("background-image:none; background-color:none;"));
    // Equal stretches on both sides centre the logo horizontally.
    layout->addStretch(1);
    layout->addWidget(logo);
    layout->addStretch(1);
    return strip;
}

QLabel* label_in(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    return label;
}

}  // namespace

dialog_about::dialog_about(QWidget* parent, bool /*unused*/) : QDialog(parent) {
    // Called before the header strip is built, since the strip loads its images from resource
    // paths.
    init_services_resources();
    const QFont regular(QStringLiteral("FreeSans"), 9);
    const QFont bold = bold_font(11);
    setFont(regular);
    setObjectName(QStringLiteral("dialog_about"));
    // The id selector paints only the dialog's own background dark; the universal selector gives
    // every child the light text colour.
    setStyleSheet(QStringLiteral("#dialog_about{ background-color:rgb(47,47,47); }*{ color:rgb(198,213,210); }"));
    setWindowTitle(tr("About"));
    // Removes the minimize, maximize and context help buttons from the title bar.
    setWindowFlags(windowFlags() &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

    auto* main_layout = new QVBoxLayout;
    // No top margin, so the header strip sits flush with the dialog's top edge; 10 pixels stay
    // below the legal notice.
    main_layout->setContentsMargins(0, 0, 0, 10);
    setLayout(main_layout);
    main_layout->addWidget(header_strip());

    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 20, 0);
    main_layout->addLayout(grid, 1);
    grid->addWidget(label_in(tr("Version:"), bold), 0, 0);
    // The bit count comes from the pointer size: 8-byte pointers give "64 Bit".
    grid->addWidget(new QLabel(QCoreApplication::applicationVersion() +
                               QStringLiteral(" - %1 Bit").arg(int(sizeof(void*) * 8))),
                    0, 1, Qt::AlignLeft);
    grid->addWidget(label_in(tr("Website:"), bold), 1, 0);
    auto* site = new QLabel(QStringLiteral("<a style=\"color:#728a84;\" href=\"%1\">%1</a>").arg(web_address));
    site->setTextFormat(Qt::RichText);
    site->setOpenExternalLinks(true);
    grid->addWidget(site, 1, 1);

    main_layout->addSpacing(20);
    auto* library_link = new clickable_label(tr("Click here for 3rd party library information"), true, nullptr);
    main_layout->addWidget(library_link, 0, Qt::AlignCenter);
    // show_lib_info is read at each click, not when connected, so it may be set after
    // construction; while it is empty a click does nothing.
    connect(library_link, &clickable_label::clicked, this, [this] {
        if (show_lib_info)
            show_lib_info(this);
    });

    // The year is read in UTC once, when the box is built.
    const int year = QDateTime::currentDateTimeUtc().date().year();
    main_layout->addWidget(new QLabel(QString::fromUtf8(legal_notice).arg(year) + QStringLiteral(" (") +
                                      QString::fromStdString(git_version::version()) + QStringLiteral(")")),
                           0, Qt::AlignCenter);

    // The height is fixed to what the layout asks for and the width to a fifth more, so the box
    // cannot be resized.
    setFixedHeight(sizeHint().height());
    setFixedWidth(int(sizeHint().width() * 1.2));
}

dialog_about::~dialog_about() = default;

int dialog_about::exec_centered_on(QWidget* widget) {
    QRect placed = geometry();
    // The moved rectangle is kept only when it lies wholly on the primary screen; with false as
    // the second argument, touching the screen's edge still counts as inside.
    placed.moveCenter(widget->geometry().center());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->geometry().contains(placed, false))
        setGeometry(placed);
    return exec();
}

void dialog_about::default_3rdparty_libs(bool exiftool, bool image_libraries) {
    // The flags are captured by value; a later call replaces the function, and each click builds a
    // new dialog with the entries in the order below.
    show_lib_info = [exiftool, image_libraries](QWidget* parent) {
        // A child of the box: it goes with it.
        auto* dialog = new dialog_3rd_part_lib_info(parent);
        if (exiftool)
            dialog->append_entry({QStringLiteral("Exiftool"),
                                  QStringLiteral("This application uses Exiftool, written by Phil Harvey.\n"
                                                 "https://exiftool.org"),
                                  QString()});
        if (image_libraries) {
            dialog->append_entry({QStringLiteral("FreeImage"),
                                  QStringLiteral("This software uses the FreeImage open source image library.\n"
                                                 "See https://freeimage.sourceforge.io for details.\n"
                                                 "FreeImage is used under the FIPL, version 1.0."),
                                  QString()});
            dialog->append_entry({QStringLiteral("Little CMS"),
                                  QStringLiteral("This software uses the Little CMS open source color management "
                                                 "library.\nSee https://www.littlecms.com for details."),
                                  QString()});
            dialog->append_entry({QStringLiteral("LibRaw"),
                                  QStringLiteral("This software uses the LibRaw library to decode camera RAW files.\n"
                                                 "See https://www.libraw.org for details.\n"
                                                 "LibRaw is used under the LGPL, version 2.1."),
                                  QString()});
        }
        // Runs the list modally; each click leaves one more dialog parented to the box until the
        // box goes.
        dialog->exec();
    };
}

}  // namespace qv
