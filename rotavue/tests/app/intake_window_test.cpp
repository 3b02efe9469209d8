// Photographs entering the window: drops, the file-open event, the "Open Photos" dialog, the
// marker files of a handed-over list, and the reset.
#include "app_test_support.h"
#include "window_photos.h"

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/widget_box_scrollable.h>

#include <QDir>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

using app_test::wait_until;
using window_photos::paths_of;
using window_photos::write_photo;

// Drags `urls` over the window and drops them, as the system does: Qt hands a drop only to the
// widget that accepted the drag's entry.
void drop(MainWindow& window, const QList<QUrl>& urls, const QString& text = QString()) {
    // Lives on the stack until the function returns, which outlasts both events that point to it;
    // URLs and text are set only when given, so a text-only drop carries no URL list at all.
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    // The entry goes first and must be accepted: Qt hands the drop only to a widget that accepted
    // it. If it is not accepted, ASSERT_TRUE returns from this void function and no drop is sent.
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // The same position and action as the entry.
    QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

using intake = app_test::window_folder_test;

// Hidden files, the text file inside the folder and the web address are all left out, and the
// symbolic link to img1.jpg adds no entry. img2 and img10 come out in natural order. The expected
// list is ordered by full path, so loose.txt comes before the shots folder.
TEST_F(intake, a_dropped_folder_comes_in_natural_order_once_however_often_it_is_dropped) {
    QDir(folder.path()).mkpath("shots/left");
    for (const char* name : {"shots/img10.jpg", "shots/img2.jpg", "shots/img1.jpg", "shots/left/a.jpg",
                             "shots/.hidden.jpg", "shots/notes.txt", "loose.txt"})
        write_photo(path(name));
    ASSERT_TRUE(QFile::link(path("shots/img1.jpg"), path("shots/link.jpg")));

    MainWindow window;
    const QUrl shots = QUrl::fromLocalFile(path("shots"));
    drop(window, {shots, QUrl("https://example.com/photo.jpg")});
    // The folder and img2.jpg arrive a second time, yet each still appears once.
    drop(window, {shots, QUrl::fromLocalFile(path("shots/img2.jpg")), QUrl::fromLocalFile(path("loose.txt"))});
    // A text file named by itself is taken; inside a folder it is not.
    EXPECT_EQ(paths_of(window), QStringList({path("loose.txt"), path("shots/img1.jpg"), path("shots/img2.jpg"),
                                             path("shots/img10.jpg"), path("shots/left/a.jpg")}));
}

TEST_F(intake, a_drop_takes_the_export_name_from_the_folder_only_when_asked) {
    QDir(folder.path()).mkpath("chair");
    write_photo(path("chair/01.jpg"));
    // Each setting gets a fresh window, so the first pass leaves nothing behind for the second.
    for (const bool from_source : {false, true}) {
        MainWindow window;
        window.name_from_source_checkbox->setChecked(from_source);
        window.export_name_field->setText("kept");
        drop(window, {QUrl::fromLocalFile(path("chair/01.jpg"))});
        EXPECT_EQ(window.export_name_field->text(), from_source ? "chair" : "kept");
    }
}

TEST_F(intake, a_drop_without_addresses_still_checks_the_count) {
    MainWindow window;
    for (int i = 0; i < 3; ++i)
        window.append_image(QString("/nowhere/%1.jpg").arg(i));
    // Three photographs do not fit 2 × 1 places. The columns field is set with its signals
    // blocked, so the warning is still hidden after show() until the drop checks the count.
    window.columns_field->blockSignals(true);
    window.columns_field->setText("2");
    window.rows_field->setText("1");
    window.columns_field->blockSignals(false);
    window.show();
    EXPECT_FALSE(window.mismatch_label->isVisible());
    // Text only, no addresses: no photograph is added, but the count is checked and the warning
    // appears.
    drop(window, {}, "just text");
    EXPECT_EQ(window.images.size(), 3u);
    EXPECT_TRUE(window.mismatch_label->isVisible());
}

TEST_F(intake, the_count_warning_follows_photographs_arriving_on_every_road) {
    QDir(folder.path()).mkpath("photos");
    QStringList photos;
    for (int i = 1; i <= 12; ++i) {
        photos << path(QString("photos/%1.jpg").arg(i));
        write_photo(photos.back());
    }
    using road = std::function<void(MainWindow&)>;
    // Each road is tried in a fresh window, with a name that tags every failure message.
    const std::pair<const char*, road> roads[] = {
        {"command line", [&](MainWindow& w) {
             // What the window does with the program's arguments when it starts.
             w.add_command_line_paths({"rotavue", path("photos")});
             w.update_labels();
         }},
        {"file-open event", [&](MainWindow& w) {
             QFileOpenEvent event(path("photos"));
             QCoreApplication::sendEvent(&w, &event);
         }},
        {"LoadFiles", [&](MainWindow& w) { w.ipc_load_files({{"Files", QStringList{path("photos")}}}); }},
        {"drop", [&](MainWindow& w) { drop(w, {QUrl::fromLocalFile(path("photos"))}); }},
        {"Open Photos", [&](MainWindow& w) {
             // Selects only the first photograph, so this road brings one photograph where the
             // others bring twelve.
             app_test::when_shown<QFileDialog> choose([&](QFileDialog& dialog) {
                 dialog.selectFile(photos.first());
                 static_cast<QDialog&>(dialog).accept();
             });
             w.open_photos_clicked();
         }},
    };
    // 5 x 3 holds neither 12 photographs nor the one the dialog takes; 4 x 3 holds the 12.
    for (const auto& [name, arrive] : roads) {
        for (const char* columns : {"5", "4"}) {
            MainWindow window;
            window.columns_field->setText(columns);
            window.rows_field->setText("3");
            // Before anything arrives, an empty list shows no warning.
            ASSERT_TRUE(window.mismatch_label->isHidden()) << name;
            arrive(window);
            ASSERT_FALSE(window.images.empty()) << name;
            // For example, 12 photographs with "4" columns gives 12 == 4 × 3, so no warning; with
            // "5" columns 12 != 15, so the warning shows. A single photograph from Open Photos
            // mismatches in both cases.
            const bool mismatch = int(window.images.size()) != QString(columns).toInt() * 3;
            EXPECT_EQ(window.mismatch_label->isHidden(), !mismatch) << name << ", " << columns << " columns";
        }
    }
}

TEST_F(intake, a_file_open_event_adds_the_file_and_reaches_the_window) {
    write_photo(path("b.jpg"));
    write_photo(path("a.jpg"));
    MainWindow window;
    window.columns_field->setText("5");
    for (const char* name : {"b.jpg", "a.jpg"}) {
        // Sent as b then a, one event per file.
        QFileOpenEvent event(path(name));
        QCoreApplication::sendEvent(&window, &event);
    }
    // The list ends sorted whatever the arrival order, and each file gets its own thumbnail in the
    // strip.
    EXPECT_EQ(paths_of(window), QStringList({path("a.jpg"), path("b.jpg")}));
    EXPECT_EQ(window.thumbnail_strip->widgets.size(), 2u);
}

TEST_F(intake, markers_act_and_are_never_added) {
    QDir(folder.path()).mkpath("photos");
    for (int i = 1; i <= 3; ++i)
        write_photo(path(QString("photos/%1.jpg").arg(i)));
    MainWindow window;
    int resets = 0;
    QObject::connect(window.reset_button, &QPushButton::clicked, [&] { ++resets; });

    // The export-folder marker is not added as a photograph. Its path minus the suffix becomes the
    // folder for the next export.
    window.add_files_or_folders({path("out/a.qv-export-dir"), path("photos")});
    EXPECT_EQ(window.images.size(), 3u);
    ASSERT_TRUE(window.export_folder_override.has_value());
    EXPECT_EQ(*window.export_folder_override, path("out/a"));

    // Export: one row with every photograph as a column, into the marker's folder; the
    // override holds for that one export only.
    window.add_files_or_folders({"/x/export.QV-AUTO-EXEC"});
    EXPECT_EQ(window.rows_field->text(), "1");
    EXPECT_EQ(window.columns_field->text(), "3");
    EXPECT_TRUE(window.last_export.ok()) << window.last_export.summary().toStdString();
    // The output folder takes the override's path with a trailing slash; afterwards the override
    // is cleared.
    EXPECT_EQ(window.output_folder, path("out/a/"));
    EXPECT_TRUE(QFile::exists(path("out/a/rotavue.html")));
    EXPECT_FALSE(window.export_folder_override.has_value());

    // "reset" only in lower case; any other base name does nothing.
    window.add_files_or_folders({"/x/Reset.qv-auto-exec", "/x/other.qv-auto-exec"});
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(window.images.size(), 3u);
    window.add_files_or_folders({"/x/reset.QV-auto-exec"});
    // The marker resets by clicking the reset button, which the connection above counts.
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(window.images.empty());
    EXPECT_TRUE(window.thumbnail_strip->widgets.empty());
}

// The list handed over is sorted once, yet a marker in it sees the photographs before it in
// order and without repeats.
TEST_F(intake, an_export_marker_amid_the_paths_exports_the_photographs_before_it_sorted) {
    QDir(folder.path()).mkpath("photos");
    for (int i = 1; i <= 3; ++i)
        write_photo(path(QString("photos/%1.jpg").arg(i)), 64, 48, QColor::fromHsv(i * 100, 200, 200));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        // A missing export reads as "(missing)", which never equals a source's bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    MainWindow window;
    // Before the export marker come 3.jpg, then 1.jpg twice. The export therefore sees 1.jpg and
    // 3.jpg once each, in sorted order: two columns. 2.jpg joins the list only after the export.
    window.add_files_or_folders({path("out/m.qv-export-dir"), path("photos/3.jpg"), path("photos/1.jpg"),
                                 path("photos/1.jpg"), "/x/export.qv-auto-exec", path("photos/2.jpg")});
    EXPECT_EQ(window.columns_field->text(), "2");
    EXPECT_TRUE(window.last_export.ok()) << window.last_export.summary().toStdString();
    EXPECT_EQ(bytes(path("out/m/rotavue/0_0.jpg")), bytes(path("photos/1.jpg")));
    EXPECT_EQ(bytes(path("out/m/rotavue/0_1.jpg")), bytes(path("photos/3.jpg")));
    EXPECT_FALSE(QFile::exists(path("out/m/rotavue/0_2.jpg")));
    // The final list holds all three photographs, sorted, with the duplicate dropped.
    EXPECT_EQ(paths_of(window), QStringList({path("photos/1.jpg"), path("photos/2.jpg"), path("photos/3.jpg")}));
}

TEST_F(intake, photographs_and_a_reset_that_arrive_during_an_export_wait_for_its_end) {
    QDir(folder.path()).mkpath("photos");
    for (int i = 1; i <= 2; ++i)
        write_photo(path(QString("photos/%1.jpg").arg(i)));
    write_photo(path("late.jpg"));
    MainWindow window;
    // Sets out/spin as the folder for the next export.
    window.add_files_or_folders({path("out/spin.qv-export-dir"), path("photos")});
    window.columns_field->setText("2");
    window.rows_field->setText("1");
    // Arrive while the export lets events through, as a drop or a remote command would.
    std::size_t images_while_exporting = 0;
    // Runs only once save() lets events through during the export, standing in for a drop or a
    // remote command.
    QTimer::singleShot(0, &window, [&] {
        window.add_files_or_folders({path("late.jpg")});
        window.reset_button->click();
        // The list is still the two photographs the export started with: the late file and the
        // reset are held back.
        images_while_exporting = window.images.size();
    });
    window.save();
    EXPECT_EQ(images_while_exporting, 2u);
    // The export wrote the two photographs it started with (small ones are copied whole).
    EXPECT_TRUE(QFile::exists(path("out/spin/rotavue/0_1.jpg")))
        << QDir(path("out/spin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    // The late photograph is not part of this export.
    EXPECT_FALSE(QFile::exists(path("out/spin/rotavue/0_2.jpg")));
    // Then, in order: the late photograph came, and the reset emptied the list.
    EXPECT_TRUE(wait_until([&] { return !window.export_running && window.images.empty(); }));
}

TEST_F(intake, an_export_folder_marker_whose_name_is_no_folder_name_is_refused_with_a_message) {
    MainWindow window;
    // A previous override that the refused marker must leave untouched.
    window.export_folder_override = QString("/earlier");
    QString shown;
    app_test::when_shown<QMessageBox> answer([&](QMessageBox& box) {
        shown = box.text();
        // The marker's path is shown as plain text, never as rich text.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        box.accept();
    });
    // The base name ".." is not a folder name. Exactly one message box appears, naming the path,
    // and nothing else changes.
    window.add_files_or_folders({"/out/..qv-export-dir"});
    EXPECT_EQ(answer.count(), 1);
    EXPECT_TRUE(shown.contains("/out/..qv-export-dir")) << shown.toStdString();
    EXPECT_EQ(window.export_folder_override, QString("/earlier"));
    EXPECT_TRUE(window.images.empty());
}

TEST_F(intake, reset_empties_the_list_and_the_strip_but_keeps_the_hotspots) {
    write_photo(path("a.jpg"));
    write_photo(path("b.jpg"));
    MainWindow window;
    window.columns_field->setText("2");
    // Hotspots are not photographs, so the reset keeps this one.
    window.hotspots.push_back(hotspot{1, {}, "kept", {}, {}, false});
    window.add_files_or_folders({path("a.jpg"), path("b.jpg")});
    ASSERT_EQ(window.thumbnail_strip->widgets.size(), 2u);
    // Thumbnails fill the cache asynchronously; waiting for both means the reset is checked
    // against a full cache.
    ASSERT_TRUE(wait_until([&] { return window.thumbnail_cache.size() == 2; }));
    window.reset_button->click();
    EXPECT_TRUE(window.images.empty());
    EXPECT_TRUE(window.thumbnail_cache.empty());
    EXPECT_TRUE(window.thumbnail_strip->widgets.empty());
    EXPECT_EQ(window.hotspots.size(), 1u);
}

TEST_F(intake, open_photos_adds_the_chosen_files_and_remembers_the_first) {
    write_photo(path("b.jpg"));
    write_photo(path("a.jpg"));
    MainWindow window;
    {
        // Cancelling adds nothing and stores no path_images setting.
        app_test::when_shown<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
        window.open_photos_clicked();
        EXPECT_EQ(cancel.count(), 1);
    }
    EXPECT_TRUE(window.images.empty());
    EXPECT_FALSE(window.settings.contains("path_images"));

    {
        app_test::when_shown<QFileDialog> choose([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Open Photos");
            dialog.selectFile(path("b.jpg"));
            static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, which takes the file
        });
        window.open_photos_clicked();
    }
    EXPECT_EQ(paths_of(window), QStringList({path("b.jpg")}));
    // The setting holds the chosen file's full path, not just its folder.
    EXPECT_EQ(window.settings.value("path_images").toString(), path("b.jpg"));
}

}  // namespace
