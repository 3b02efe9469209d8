// MainWindow: the size actions of the Preview Size and Full Image Size groups (the percentage
// entry, "Adapt", "Image") and their part of the refresh: the scale labels and the size warning.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <sizes/size_rules.h>

#include <qv/image/unattended.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>

#include <QLabel>

namespace {

// The size actions are the user's clicks alone.
void show_error(const QString& text) {
    const qv::asked_at_screen asked;
    // A parentless critical box with only Ok; the asked_at_screen object stays in scope until the
    // box is closed.
    qv::message_box::critical(nullptr, MainWindow::tr("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace

std::optional<QSize> MainWindow::first_image_size() {
    // With no images nothing is read and nothing is recorded in unreadable.
    if (images.empty())
        return std::nullopt;
    // A file that does not load is tried, and reported, once: the thumbnails and the preview
    // load it too.
    const QString& path = images.front().path;
    // unreadable.attempt gets the reader, the test that a size was found, and the empty optional
    // to give otherwise. reset_clicked clears that record, so a mended file is tried again.
    return unreadable.attempt(
        path, [this, &path] { return first_image_reader.size_of(path); },
        [](const std::optional<QSize>& size) { return size.has_value(); }, [] { return std::optional<QSize>(); });
}

std::optional<QSize> MainWindow::first_image_size_for_action(const QString& no_image_message) {
    // Two failures, two messages. An empty list shows the caller's message, and an unloadable
    // first image shows its path. Either way the result is empty and the caller stops.
    if (images.empty()) {
        show_error(no_image_message);
        return std::nullopt;
    }
    const std::optional<QSize> size = first_image_size();
    if (!size)
        show_error(tr("Image can't be loaded: %1").arg(images.front().path));
    return size;
}

void MainWindow::size_field_edited(qv::lineedit* field, bool width) {
    // Unlike the buttons, this shows no error box: with no images or an unreadable first image,
    // the entry is left as typed.
    if (images.empty())
        return;
    const std::optional<QSize> size = first_image_size();
    if (!size)
        return;
    // A value that is not a finite number reads as no number at all: 0.
    const int value = sizes::size_from_entry(field->text(), width ? size->width() : size->height()).value_or(0);
    field->setText(QString::number(value));
    update_labels();
}

void MainWindow::adapt_width_clicked(qv::lineedit* width_field, qv::lineedit* height_field) {
    const std::optional<QSize> size = first_image_size_for_action(tr("No images loaded to adapt the width to."));
    if (!size)
        return;
    // adapt_dimension takes the entered value, then the image dimension to compute, then the image
    // dimension that matches the entry. adapt_height_clicked passes the image's height first and
    // its width second.
    const std::optional<int> width = sizes::adapt_dimension(height_field->text(), size->width(), size->height());
    if (!width) {
        show_error(tr("Invalid height entered."));
        return;
    }
    width_field->setText(QString::number(*width));
    update_labels();
}

void MainWindow::adapt_height_clicked(qv::lineedit* width_field, qv::lineedit* height_field) {
    const std::optional<QSize> size = first_image_size_for_action(tr("No images loaded to adapt the height to."));
    if (!size)
        return;
    const std::optional<int> height = sizes::adapt_dimension(width_field->text(), size->height(), size->width());
    if (!height) {
        show_error(tr("Invalid width entered."));
        return;
    }
    height_field->setText(QString::number(*height));
    update_labels();
}

void MainWindow::size_from_image_clicked(qv::lineedit* width_field, qv::lineedit* height_field) {
    const std::optional<QSize> size = first_image_size_for_action(tr("No images loaded to get the width and height from."));
    if (!size)
        return;
    width_field->setText(QString::number(size->width()));
    height_field->setText(QString::number(size->height()));
    update_labels();
}

void MainWindow::update_scale_labels() {
    // The scale labels and the four size fields are null until both size groups are built, so an
    // early refresh returns here.
    if (preview_width_field == nullptr || preview_height_field == nullptr || full_width_field == nullptr ||
        full_height_field == nullptr || preview_scale_label == nullptr || full_scale_label == nullptr)
        return;
    const std::optional<int> full_width = sizes::read_integer(full_width_field->text());
    const std::optional<int> full_height = sizes::read_integer(full_height_field->text());
    // Each stage returns early. Without whole numbers for the full size, or without a readable
    // first image, neither label changes. An invalid preview size leaves the preview label and the
    // warning icon as they were.
    if (!full_width || !full_height)
        return;
    const std::optional<QSize> image = first_image_size();
    if (!image)
        return;

    const float full = sizes::scale_percent(*full_width, *full_height, image->width(), image->height());
    full_scale_label->setText(sizes::scale_label_text(full));
    // Style and tooltip are set in both branches, so a warning from an earlier refresh is removed
    // once the scale no longer warns.
    if (sizes::scale_warns(full)) {
        full_scale_label->setStyleSheet(QStringLiteral(
            "QLabel{font-size:12px;color:orange;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
            "background-color:rgb(47,47,47);}"));
        full_scale_label->setToolTip(tr("Warning: Sizes around or above 100% will result in blurry images when zoomed in."));
    } else {
        full_scale_label->setStyleSheet(QStringLiteral("QLabel{font-size:12px;color:rgb(191,191,191);}"));
        full_scale_label->setToolTip(QString());
    }

    const std::optional<int> preview_width = sizes::read_integer(preview_width_field->text());
    const std::optional<int> preview_height = sizes::read_integer(preview_height_field->text());
    if (!preview_width || !preview_height)
        return;
    preview_scale_label->setText(sizes::scale_label_text(
        sizes::scale_percent(*preview_width, *preview_height, image->width(), image->height())));

    // The warning icon belongs to the Show Buttons group, which the images-only configuration
    // leaves out.
    if (application_config::instance()->only_images_and_json || size_warning_label == nullptr)
        return;
    // Either dimension is enough: a preview of 800 × 600 against a full size of 800 × 1200 shows
    // the icon, because the widths are equal.
    size_warning_label->setVisible(*preview_width >= *full_width || *preview_height >= *full_height);
}
