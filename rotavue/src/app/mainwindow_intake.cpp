// MainWindow: photographs entering the image list: drops, the "Open Photos" dialog, paths handed
// over by the system or a remote command (with the marker files), and the reset. While an export
// runs (it lets events through), each of them waits for its end.
#include <app/mainwindow.h>

#include <intake/folder_name.h>
#include <intake/image_order.h>
#include <intake/intake_path.h>
#include <intake/scan_dir.h>

#include <qv/image/allocator_tuning.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <stk/scoped_timer.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <iostream>
#include <mutex>

void MainWindow::append_image(const QString& path) {
    images.push_back(image_entry{path, {}});
}

void MainWindow::append_folder_or_file(const QString& path) {
    if (QFileInfo(path).isDir()) {
        for (const QString& found : scan_dir(path, true))
            append_image(found);
    } else {
        append_image(path);
    }
}

void MainWindow::sort_and_deduplicate_images() {
    sort_and_deduplicate(images);
    thumbnail_cache.clear();
}

void MainWindow::take_folder_name_if_wanted() {
    if (!images.empty() && name_from_source_checkbox != nullptr && name_from_source_checkbox->isChecked())
        get_folder_name_from_loaded_images();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QMimeData* data = e->mimeData();
    const bool has_urls = data != nullptr && data->hasUrls();
    QStringList paths;
    if (has_urls)
        for (const QUrl& url : data->urls())
            if (!url.toLocalFile().isEmpty())  // else no file address
                paths += url.toLocalFile();
    // The drop's data is gone once the event is handled; what it named waits for a running export.
    run_after_export([this, has_urls, paths] {
        if (has_urls) {
            for (const QString& path : paths)
                append_folder_or_file(path);
            sort_and_deduplicate_images();
            update_labels();
        }
        check_image_count();
        update();
        take_folder_name_if_wanted();
    });
}

void MainWindow::open_photos_clicked() {
    if (export_running) {
        run_after_export([this] { open_photos_clicked(); });
        return;
    }
    const QString key = QStringLiteral("path_images");
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
    const QStringList chosen =
        QFileDialog::getOpenFileNames(this, tr("Open Photos"), settings.value(key, pictures).toString(),
                                      tr("Image Files (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    QCoreApplication::processEvents();
    if (chosen.isEmpty())
        return;
    settings.set_value(key, QDir::fromNativeSeparators(chosen.first()));

    scoped_timer timer("open image", true);
    for (const QString& path : chosen)
        append_folder_or_file(path);
    sort_and_deduplicate_images();
    check_image_count();
    take_folder_name_if_wanted();
    update_labels();
}

void MainWindow::add_files_or_folders(const QStringList& paths) {
    if (export_running) {
        run_after_export([this, paths] { add_files_or_folders(paths); });
        return;
    }
    // One sort for the whole list handed over, not one per path: a sort costs time with the
    // length of the list, so sorting after every path took time with the square of the paths.
    // A marker acts in its place in the list and sees the photographs before it sorted.
    bool unsorted = false;
    const auto sort_now = [this, &unsorted] {
        if (unsorted)
            sort_and_deduplicate_images();
        unsorted = false;
    };
    for (const QString& path : paths) {
        const intake_path what = classify_intake_path(path);
        switch (what.kind) {
        case intake_kind::folder:
        case intake_kind::file:
            append_folder_or_file(path);
            unsorted = true;
            break;
        case intake_kind::export_marker:
            sort_now();
            rows_field->setText(QStringLiteral("1"));
            columns_field->setText(QString::number(images.size()));
            save();  // the remaining paths wait for the export's end
            break;
        case intake_kind::reset_marker:
            emit reset_button->clicked();
            unsorted = false;  // the list is empty
            break;
        case intake_kind::ignored_marker:
            break;
        case intake_kind::export_dir_marker:
            export_folder_override = what.export_folder;
            break;
        case intake_kind::refused_export_dir:
            report_refused_export_folder(path);
            break;
        }
    }
    sort_now();
    take_folder_name_if_wanted();
    update_labels();
}

void MainWindow::report_refused_export_folder(const QString& marker) {
    const QString message =
        tr("The export folder marker \"%1\" is ignored: the text before its first \".\" must be a single "
           "folder name (not empty, not \".\" or \"..\", without \"/\", \"\\\" or control characters).")
            .arg(QDir::toNativeSeparators(marker));
    std::cerr << message.toStdString() << std::endl;
    // While a controller is connected the box logs itself instead (qv/image/unattended.h). On the
    // heap, watched: a window destroyed while the box runs takes the box with it.
    const QPointer<qv::message_box> box =
        new qv::message_box(QMessageBox::Critical, tr("Error"), message, QMessageBox::NoButton, this);
    qv::message_box::prepare(*box, QMessageBox::Ok, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);  // the name comes from outside
    box->exec();
    delete box.data();
}

void MainWindow::reset_clicked() {
    if (export_running) {
        run_after_export([this] { reset_clicked(); });
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(task_queue.mutex);
        images.clear();
        thumbnail_cache.clear();
    }
    // A file mended meanwhile may load now.
    unreadable.clear();
    update_labels();
    // The preview and the thumbnails are let go; the heap gives their blocks back.
    qv::give_back_free_memory();
}

void MainWindow::get_folder_name_from_loaded_images() {
    if (images.empty())
        return;
    export_name_field->setText(folder_name_of_image(images.front().path));
}
