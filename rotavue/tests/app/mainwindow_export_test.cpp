// The export from the main window: what it reads and leaves in the window and the settings, its
// boxes and its folder dialog, failures, and one export at a time.
#include "app_test_support.h"

#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>

namespace {

using app_test::wait_until;
using app_test::when_shown;
using app_test::window_test;

// Fixture for the export tests: photographs made in a scratch folder of the test's own, and
// helpers to fill the export panel.
class window_export : public window_test {
protected:
    // Removed with the fixture, so each test's photographs and export folders start from nothing.
    QTemporaryDir scratch;

    QString path(const QString& name) const { return scratch.filePath(name); }

    // Photographs of 400 × 300 in <scratch>/<folder>, in the order given (the window sorts them).
    std::vector<image_entry> photos(const QStringList& names, const QString& folder = "photos") const {
        // mkpath also makes the parents of a nested folder such as "out/ring".
        QDir().mkpath(path(folder));
        std::vector<image_entry> list;
        for (const QString& name : names) {
            QImage image(400, 300, QImage::Format_RGB32);
            // Red is 40 times the photograph's index, modulo 255 (0, 40, 80 for the first three),
            // so neighbouring photographs differ in colour.
            image.fill(QColor(40 * list.size() % 255, 120, 200));
            image.save(path(folder + "/" + name));
            list.push_back({path(folder + "/" + name), {}});
        }
        return list;
    }

    // The panel as a user would fill it: one row of the loaded photographs, the boxes, the name.
    static void fill_panel(MainWindow& w, int columns) { app_test::fill_export_panel(w, columns); }
};

TEST_F(window_export, sorts_the_list_writes_the_spin_and_remembers_where) {
    MainWindow window;
    // Given in text order; the window is expected to reorder them as 1, 2, 10.
    window.images = photos({"10.png", "2.png", "1.png"});
    // The copied entry makes a duplicate path, which the export must drop: three entries are
    // expected afterwards, not four.
    window.images.push_back(window.images[1]);  // 2.png twice
    fill_panel(window, 3);
    // A 1 × 1 placeholder, so the test can tell whether the sort dropped this entry, since any
    // real thumbnail is larger.
    window.thumbnail_cache[path("photos/1.png")] = QImage(1, 1, QImage::Format_RGB32);

    // The export ends before save returns, so last_export can be read directly.
    window.save();
    ASSERT_TRUE(window.last_export.ok()) << window.last_export.summary().toStdString();
    ASSERT_EQ(window.images.size(), 3u);
    EXPECT_TRUE(window.images[0].path.endsWith("/1.png"));
    EXPECT_TRUE(window.images[1].path.endsWith("/2.png"));
    // Natural order: "10" comes after "2", unlike plain text order.
    EXPECT_TRUE(window.images[2].path.endsWith("/10.png"));
    // The sort emptied the cache; the thumbnails the strip queued since may have come back.
    const auto stale = window.thumbnail_cache.find(path("photos/1.png"));
    EXPECT_TRUE(stale == window.thumbnail_cache.end() || stale->second.size() != QSize(1, 1));

    // The export folder is "ring" beneath the photographs' folder; the page and the pictures'
    // subfolder share that name.
    const QString folder = path("photos/ring/");
    EXPECT_EQ(window.output_folder, folder);
    EXPECT_EQ(window.output_file_path, folder + "ring.html");
    EXPECT_TRUE(QFile::exists(folder + "ring.html"));
    // The full-size picture of the third of the sorted photographs.
    EXPECT_TRUE(QFile::exists(folder + "ring/full_0_2.png"));
    // The concurrency test below expects this number to rise by one with each export.
    EXPECT_EQ(window.settings.value("rotavue_id").toInt(), 2);
    // The photographs' parent folder is remembered, with its trailing slash.
    EXPECT_EQ(window.settings.value("path_save").toString(), path("photos/"));
    EXPECT_EQ(window.button_icon_sizes.at("x.png"), QSize(26, 26));
    EXPECT_EQ(window.max_button_height, 24);
    EXPECT_EQ(window.overlay_label->text(), "Export finished.");
    // The overlay keeps its text but hides some time after the export.
    EXPECT_TRUE(wait_until([&] { return window.overlay->isHidden(); }));
}

TEST_F(window_export, the_photographs_folder_loaded_again_after_an_export_into_it_gives_the_same_photographs) {
    MainWindow window;
    photos({"1.png", "2.png", "3.png"});
    window.add_files_or_folders({path("photos")});
    const std::vector<image_entry> loaded = window.images;
    // The exported pictures lie below the photographs folder, so loading it again must not pick
    // them up.
    fill_panel(window, 3);  // "Subfolder of images": photos/ring/ring/ holds the pictures
    window.save();
    ASSERT_TRUE(window.last_export.ok()) << window.last_export.summary().toStdString();

    window.reset_clicked();
    window.add_files_or_folders({path("photos")});
    // The same count shows that none of the exported pictures was loaded.
    ASSERT_EQ(window.images.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(window.images[i].path, loaded[i].path) << i;
}

TEST_F(window_export, a_field_that_fails_shows_its_box_and_changes_nothing) {
    MainWindow window;
    window.images = photos({"b.png", "a.png"});
    fill_panel(window, 2);
    // A speed that is no number makes the export refuse before anything else happens.
    window.autospin_speed_field->setText("nan");
    QString shown_text;
    when_shown<QMessageBox> close_box([&](QMessageBox& box) {
        shown_text = box.text();
        box.accept();
    });
    window.save();
    EXPECT_EQ(shown_text, "The entered rotation speed is not a valid value.");
    EXPECT_EQ(window.last_export.status, spin_export::export_status::refused);
    // Refused before the sort, so the list keeps its given order.
    EXPECT_TRUE(window.images[0].path.endsWith("/b.png")) << "the list is not sorted";
    EXPECT_FALSE(window.settings.contains("rotavue_id"));
    // Nothing is created on disk for a refused export.
    EXPECT_FALSE(QDir(path("photos/ring")).exists());
}

TEST_F(window_export, the_folder_dialog_chooses_and_cancelling_ends_quietly) {
    MainWindow window;
    window.images = photos({"a.png"});
    fill_panel(window, 1);
    // With this choice, save asks for the folder in a file dialog.
    window.location_ask_radio->setChecked(true);
    int boxes = 0;
    when_shown<QMessageBox> count_boxes([&](QMessageBox& box) {
        ++boxes;
        box.accept();
    });
    {
        when_shown<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
        window.save();
        EXPECT_EQ(cancel.count(), 1);
    }
    // Cancelling counts as neither a failure nor a refusal, and nothing is stored.
    EXPECT_EQ(window.last_export.status, spin_export::export_status::cancelled);
    EXPECT_FALSE(window.settings.contains("rotavue_id"));

    QDir().mkpath(path("chosen"));
    {
        when_shown<QFileDialog> choose([&](QFileDialog& dialog) {
            dialog.setDirectory(path("chosen"));
            static_cast<QDialog&>(dialog).accept();
        });
        window.save();
    }
    EXPECT_TRUE(window.last_export.ok()) << window.last_export.summary().toStdString();
    EXPECT_TRUE(QFile::exists(path("chosen/ring.html")));
    // A folder chosen in the dialog is stored without a trailing slash, unlike the remembered
    // photographs' folder above.
    EXPECT_EQ(window.settings.value("path_save").toString(), path("chosen"));
    // Neither the cancelled nor the finished export shows a message box.
    EXPECT_EQ(boxes, 0);
}

TEST_F(window_export, failures_end_in_one_box_and_the_overlay_says_so) {
    MainWindow window;
    window.images = photos({"a.png", "b.png"});
    fill_panel(window, 2);
    // A folder at the path where the second photograph's full-size picture goes makes writing that
    // picture fail.
    QDir().mkpath(path("photos/ring/ring/full_0_1.png"));  // a folder where a picture goes
    QStringList texts;
    when_shown<QMessageBox> close_box([&](QMessageBox& box) {
        texts << box.text();
        box.accept();
    });
    window.save();
    EXPECT_EQ(window.last_export.status, spin_export::export_status::failed);
    // Only one box for the failure, naming the picture that could not be written.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("full_0_1.png")) << texts[0].toStdString();
    EXPECT_NE(window.overlay_label->text(), "Export finished.");
    // The export goes on past the failed picture and still writes the page.
    EXPECT_TRUE(QFile::exists(path("photos/ring/ring.html"))) << "the rest was written";
}

// An earlier export's pictures loaded again and exported into the folder they lie in: refused
// before the export stores, shows, uses up or creates anything.
TEST_F(window_export, a_refused_export_changes_nothing_and_the_overlay_says_so) {
    MainWindow window;
    // Photographs named like an earlier export's pictures, lying in a folder named as that
    // export's subfolder.
    window.images = photos({"0_0.png", "0_1.png"}, "out/ring");
    fill_panel(window, 2);
    // The first attempt chooses "out" in the dialog; the second hands the folder over directly.
    window.location_ask_radio->setChecked(true);
    QStringList texts;
    when_shown<QMessageBox> close_box([&](QMessageBox& box) {
        texts << box.text();
        box.accept();
    });
    const auto expect_refused = [&](const char* how) {
        EXPECT_EQ(window.last_export.status, spin_export::export_status::refused) << how;
        ASSERT_EQ(texts.size(), 1) << how;
        // takeFirst empties the list, so the second attempt is again checked for exactly one box.
        EXPECT_TRUE(texts.takeFirst().contains(path("out/ring/0_0.png"))) << how;
        EXPECT_EQ(window.overlay_label->text(), "Export failed.") << how;
        EXPECT_TRUE(window.overlay->isHidden()) << how << ": never shown";
        EXPECT_FALSE(window.settings.contains("path_save")) << how;
        EXPECT_FALSE(window.settings.contains("rotavue_id")) << how;
        // No folder beside "ring" and no file added to it: the refusal comes before anything is
        // written.
        EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ring"}) << how;
        EXPECT_EQ(QDir(path("out/ring")).entryList(QDir::Files), (QStringList{"0_0.png", "0_1.png"})) << how;
    };
    {
        when_shown<QFileDialog> choose([&](QFileDialog& dialog) {
            dialog.setDirectory(path("out"));
            static_cast<QDialog&>(dialog).accept();
        });
        window.save();
    }
    expect_refused("the folder chosen in the dialog");

    // A single-use folder that a successful export would use up.
    window.export_folder_override = path("out");
    window.save();
    expect_refused("the single-use folder handed over");
    EXPECT_EQ(window.export_folder_override, path("out")) << "not used up by a refused export";
}

TEST_F(window_export, an_export_asked_for_while_one_runs_starts_after_it) {
    MainWindow window;
    window.images = photos({"a.png", "b.png"});
    fill_panel(window, 2);
    // Arrives while the first export lets events through (as a click or a remote command would).
    int second_started_inside = -1;
    // A zero timer fires only once events are processed, that is, while the first export runs and
    // lets events through.
    QTimer::singleShot(0, &window, [&] {
        // Records whether the first export was still marked as running when the second was asked
        // for.
        second_started_inside = window.export_running ? 1 : 0;
        window.save();
    });
    window.save();
    EXPECT_EQ(second_started_inside, 1);
    // When the first save returns, only one export has stored its number: the second was put off,
    // not run inside the first.
    EXPECT_EQ(window.settings.value("rotavue_id").toInt(), 2) << "the second has not run inside the first";
    // The put-off export runs later from the event loop and raises the number once more.
    EXPECT_TRUE(wait_until([&] { return window.settings.value("rotavue_id").toInt() == 3; }));
    EXPECT_TRUE(wait_until([&] { return !window.export_running; }));
    EXPECT_TRUE(window.last_export.ok());
}

}  // namespace
