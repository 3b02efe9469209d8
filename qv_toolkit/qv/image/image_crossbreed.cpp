/*
 * Provides an ARGB32 storage built on QImage, plus helpers for shared QImage handles. A failed
 * allocation goes to show_out_of_memory, which writes a line to standard error and then, only
 * under a QApplication, shows a modal box on the GUI thread or queues it there. Copy construction
 * makes a deep copy, while assignment shares the pixels. The handle helpers take their handle by
 * reference and, through image_of, put an empty QImage into a null handle first.
 */
#include <qv/image/image_crossbreed.h>

#include <qv/image/freeimage_setup.h>
#include <qv/image/log_line.h>
#include <qv/image/regular_file.h>
#include <qv/image/unattended.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>

namespace qv {

namespace {

QImage& image_of(shared_qimage& handle) {
    if (!handle)
        handle = std::make_shared<QImage>();
    return *handle;
}

}  // namespace

// A null image with both sides non-zero means the allocation failed.
image_crossbreed::image_crossbreed(int width, int height) : QImage(width, height, QImage::Format_ARGB32) {
    if (isNull() && width != 0 && height != 0)
        show_out_of_memory(width, height);
}

image_crossbreed::image_crossbreed(int width, int height, pixel_argb fill) : image_crossbreed(width, height) {
    if (!isNull())
        QImage::fill(fill);
}

image_crossbreed::image_crossbreed(const QString& path, bool, const metadata_map&) {
    init_image_resources();
    QImage::operator=(read_image_with_qt(path));
    if (isNull())
        return;
    // In place where Qt can; otherwise Qt makes a converted copy.
    if (format() != QImage::Format_ARGB32)
        convertTo(QImage::Format_ARGB32, Qt::ColorOnly);
}

// copy() makes a deep copy, and the plain part stays default-constructed because no pixels live
// there.
image_crossbreed::image_crossbreed(const image_crossbreed& other) : image_simple(), QImage(other.copy()) {}

// The source keeps its pixels: both share them until one side writes.
image_crossbreed::image_crossbreed(image_crossbreed&& other)
    : image_simple(), QImage(static_cast<const QImage&>(other)) {}

image_crossbreed& image_crossbreed::operator=(const image_crossbreed& other) {
    if (this == &other)
        return *this;
    if (other.isNull()) {
        QImage::operator=(QImage());
        return *this;
    }
    QImage::operator=(static_cast<const QImage&>(other));
    if (rect() != other.rect())
        show_out_of_memory(width(), height());
    return *this;
}

// Delegates to the sharing copy assignment, so the source keeps its pixels.
image_crossbreed& image_crossbreed::operator=(image_crossbreed&& other) {
    return *this = static_cast<const image_crossbreed&>(other);
}

void image_crossbreed::show_out_of_memory(int width, int height) {
    log_line(stderr, "Out of memory while creating an image of " + std::to_string(width) + " x " +
                         std::to_string(height));

    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;  // no widgets to show it with; the line above is all there is
    // Captures the size by value, so the lambda stays valid after it has been queued and this
    // function has returned.
    const auto show = [width, height] {
        const QString title = QCoreApplication::translate("QObject", "Out Of Memory while creating an image.");
        const QString text =
            QCoreApplication::translate("QObject",
                                        "There seems to be not enough usable memory.\nYou can work with smaller images "
                                        "or use a 64-bit version of this program to avoid this problem. %1 %2")
                .arg(width)
                .arg(height);
        // Asked when the box's turn comes: a controller may have connected meanwhile.
        if (unattended())
            log_box_not_shown(title, text);
        else
            QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    // On the GUI thread the modal box blocks the caller until OK is pressed.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

// The handle is never null, even when the image read is null.
shared_qimage load_shared_qimage(const QString& path) {
    return std::make_shared<QImage>(read_image_with_qt(path));
}

shared_qimage converted_shared_qimage(shared_qimage& handle, QImage::Format format, Qt::ImageConversionFlags flags) {
    return std::make_shared<QImage>(image_of(handle).convertToFormat(format, flags));
}

shared_qimage converted_shared_qimage(shared_qimage& handle, QImage::Format format,
                                      const std::vector<QRgb>& colour_table, Qt::ImageConversionFlags flags) {
    // The Qt overload takes a QVector, so the table is copied into one.
    const QVector<QRgb> table(colour_table.begin(), colour_table.end());
    return std::make_shared<QImage>(image_of(handle).convertToFormat(format, table, flags));
}

shared_qimage new_shared_qimage(QSize size, QImage::Format format) {
    auto handle = std::make_shared<QImage>(size, format);
    // Only a size with a non-zero side reports the failure, and the null handle is still returned.
    if (handle->isNull()) {
        if (size.width() != 0 || size.height() != 0)
            image_crossbreed::show_out_of_memory(size.width(), size.height());
        return handle;
    }
    // QImage leaves newly allocated pixels uninitialised, so they are zeroed here.
    handle->fill(0);
    return handle;
}

void fill_shared_qimage(shared_qimage& handle, QRect rect, std::uint32_t value) {
    QImage& image = image_of(handle);
    if (image.isNull())
        return;
    // Left, right and top are clipped but the bottom is not. Rows are taken as 4 × width bytes,
    // and the first pixel that would end past sizeInBytes stops the fill, for example at offset
    // 400 in a 10 × 10 image.
    const qsizetype byte_count = image.sizeInBytes();
    const int width = image.width();
    const int left = std::max(rect.left(), 0);
    const int right = std::min(rect.right(), width - 1);
    const int top = std::max(rect.top(), 0);
    // bits() detaches from any other QImage sharing these pixels, so only the handles that point
    // at this QImage see the fill.
    uchar* bits = image.bits();
    for (int y = top; y <= rect.bottom(); ++y) {
        for (int x = left; x <= right; ++x) {
            const qsizetype offset = 4 * (qsizetype(x) + qsizetype(y) * width);
            if (offset + 4 > byte_count)
                return;
            std::memcpy(bits + offset, &value, 4);
        }
    }
}

}  // namespace qv
