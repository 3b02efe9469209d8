// The help page: read for the current language, markers resolved, written into this user's
// cache folder and opened there; never written through a link planted under its name.
#include "services_test_support.h"

#include <qv/services/help.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using services_test::message_capture;

// Takes the place of the browser for file addresses.
class url_catcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the file scheme, so file URLs opened through QDesktopServices
    // reach the slot named here instead of a browser. The slot is found by its name, so it must
    // remain a slot called open. The destructor removes the handler again.
    url_catcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~url_catcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class help : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pages.isValid());
        // Stores German as the language, so open_help picks the _de page and writes
        // rotavuev2_help_de.html. TearDown removes the setting again.
        QSettings().setValue("lang", "de");
    }
    void TearDown() override { QSettings().remove("lang"); }

    QString write_page(const QString& name, const QByteArray& content) {
        QFile file(pages.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    static QString expected_target() {
        // The page is written to a help folder inside the per-user cache location, with the
        // language code in its name.
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/help/rotavuev2_help_de.html";
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        // A file that can't be opened reads as empty, so a missing page and an empty page compare
        // alike.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir pages;
    url_catcher browser;
};

TEST_F(help, the_page_of_the_language_is_written_with_its_markers_resolved_and_opened) {
    // The X inside "StXrg" and "CtXrl" is dropped in the written page; every other byte, non-ASCII
    // ones included, is kept.
    write_page("index_de.html", "<p>Strg+S speichert, StXrg+Tab wechselt, CtXrl+Q und Ctrl+W. \xc3\x9c</p>");
    qv::open_help(pages.filePath("index_%1.html"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl::fromLocalFile(expected_target()));
    EXPECT_EQ(read(expected_target()), "<p>Strg+S speichert, Strg+Tab wechselt, Ctrl+Q und Ctrl+W. \xc3\x9c</p>");
    // The folder must grant no read access to group or others.
    EXPECT_EQ(QFile::permissions(QFileInfo(expected_target()).path()) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A stored language the program has no page for: the click still opens a page, an empty one.
TEST_F(help, a_missing_page_is_logged_and_an_empty_page_is_opened) {
    message_capture log;
    // The first click leaves "stale" in the target, so the empty result below shows that the
    // second click truncated it.
    write_page("index_de.html", "stale");
    qv::open_help(pages.filePath("index_%1.html"));
    const QString path_template = pages.filePath("missing_%1.html");
    qv::open_help(path_template);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[1], QUrl::fromLocalFile(expected_target()));
    EXPECT_EQ(read(expected_target()), "") << "not the page of an earlier click";
    EXPECT_TRUE(log.has(QtWarningMsg, QString("Could not open help file for language \"de\" with template \"%1\" "
                                              "resulting in \"%2\"")
                                          .arg(path_template, pages.filePath("missing_de.html"))));
}

TEST_F(help, a_link_planted_under_the_page_name_is_replaced_not_followed) {
    const QString victim = write_page("victim.txt", "keep me");
    write_page("index_de.html", "help text");
    QFile::remove(expected_target());
    // Creates the cache folder and plants, at the page's path, a symbolic link to a file outside
    // it before the call.
    QDir().mkpath(QFileInfo(expected_target()).path());
    ASSERT_TRUE(QFile::link(victim, expected_target()));

    qv::open_help(pages.filePath("index_%1.html"));
    // The linked file keeps its content, and the link is replaced by a regular file holding the
    // page.
    EXPECT_EQ(read(victim), "keep me");
    EXPECT_FALSE(QFileInfo(expected_target()).isSymLink());
    EXPECT_EQ(read(expected_target()), "help text");
    EXPECT_EQ(browser.opened.size(), 1);
}

}  // namespace

#include "help_test.moc"
