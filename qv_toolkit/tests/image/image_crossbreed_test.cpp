// The QImage-backed storage, to_qimage, the shared-QImage helpers and the out-of-memory box.
#include <qv/image/image_unified.h>

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using qimage_image = qv::image_unified<qv::image_crossbreed>;
using freeimage_image = qv::image_unified<qv::image_freeimage>;

// Closes every message box that opens while it lives, remembering what they said and on which
// thread they were shown.
class message_box_watcher {
public:
    // The timer polls every 5 ms but fires only while an event loop runs, as in wait or a box's
    // own modal loop. done(Ok) ends the box's exec, so the code that opened it goes on.
    message_box_watcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles.push_back(box->windowTitle());
                texts.push_back(box->text());
                // This is true only when both the polling code and the box live on the
                // application's thread. A box built on a worker would record false.
                on_gui_thread.push_back(QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread());
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    // Lets queued work and open boxes run for a while.
    void wait(int milliseconds) {
        // A nested event loop that quits on a single-shot timer. While it runs, the watcher's
        // timer and any queued calls get their turn, including a box posted from another thread.
        QTimer stop;
        stop.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
        stop.start(milliseconds);
        loop.exec();
    }
    std::vector<QString> titles, texts;
    std::vector<bool> on_gui_thread;

private:
    QTimer timer_;
};

TEST(ToQimage, CopiesEveryPixelExactly) {
    freeimage_image source(3, 2, false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.get(x, y) = qv::make_argb(255, unsigned(10 * x), unsigned(20 * y), 7);
    source.get(2, 1) = qv::make_argb(128, 17, 34, 51);
    source.metadata["Make"] = "Camera";

    // to_qimage keeps the pixels but drops the metadata and the is_jpeg, is_tiff and is_raw flags.
    // make_argb takes alpha first, so (128, 17, 34, 51) reads back as qRgba(17, 34, 51, 128).
    const qimage_image result = source.to_qimage();
    ASSERT_EQ(result.width(), 3);
    ASSERT_EQ(result.height(), 2);
    EXPECT_EQ(result.pixel(2, 1), qRgba(17, 34, 51, 128));
    EXPECT_EQ(result.pixel(1, 0), qRgba(10, 0, 7, 255));
    EXPECT_EQ(result.pixel(0, 1), qRgba(0, 20, 7, 255));
    EXPECT_TRUE(result.metadata.empty());
    EXPECT_FALSE(result.is_jpeg || result.is_tiff || result.is_raw);
}

TEST(ToQimage, ConvertsSmallerPixelsInsteadOfReadingPastThem) {
    // This image has one byte per pixel. to_qimage must widen each grey to an opaque ARGB pixel
    // rather than read four bytes per pixel.
    const freeimage_image grey(qv::image_freeimage(5, 3, qv::pixel_w(90)));
    const qimage_image result = grey.to_qimage();
    ASSERT_EQ(result.width(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(result.pixel(x, y), qRgba(90, 90, 90, 255)) << x << "," << y;

    freeimage_image deep(2, 1, false);
    deep.get(1, 0) = 0xFF336699;
    // 64-bit pixels come back at 8 bits per channel, so 0x33, 0x66 and 0x99 return exactly.
    deep.convert_to_64_bits();
    EXPECT_EQ(deep.to_qimage().pixel(1, 0), qRgb(0x33, 0x66, 0x99));

    EXPECT_TRUE(freeimage_image().to_qimage().isNull());
}

TEST(ImageCrossbreed, FillAndDeepCopies) {
    const qimage_image green(qv::image_crossbreed(3, 2, 0xFF00FF00));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(green.pixel(x, y), qRgb(0, 255, 0));

    // Painting the copy red leaves the source green, so the copy does not share its pixels with
    // the source.
    qimage_image copy(green);
    {
        QPainter painter(&copy);
        painter.fillRect(0, 0, 3, 2, Qt::red);
    }
    EXPECT_EQ(copy.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(green.pixel(1, 1), qRgb(0, 255, 0));

    const qimage_image black(4, 4, true);
    EXPECT_EQ(black.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(black.format(), QImage::Format_ARGB32);
}

TEST(ImageCrossbreed, MovingTakesTheMetadataAndLeavesThePixels) {
    qimage_image source(qv::image_crossbreed(2, 2, 0xFF123456));
    source.metadata["Orientation"] = "Horizontal (normal)";
    source.is_jpeg = true;
    // The metadata and is_jpeg move to moved, while source still reads 0xFF123456 at (1, 1).
    const qimage_image moved(std::move(source));
    EXPECT_EQ(moved.metadata.size(), 1u);
    EXPECT_TRUE(moved.is_jpeg);
    EXPECT_TRUE(source.metadata.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(source.pixel(1, 1), 0xFF123456u);
    EXPECT_EQ(moved.pixel(1, 1), 0xFF123456u);
}

TEST(ImageCrossbreed, LoadsAnyQtFormatAsArgb32) {
    // ":/" is a Qt resource path. The 112 × 80 placeholder comes out as Format_ARGB32, and a
    // missing file gives a null image.
    const qimage_image placeholder(":/images/no_preview.png", true, false, true);
    EXPECT_EQ(placeholder.width(), 112);
    EXPECT_EQ(placeholder.height(), 80);
    EXPECT_EQ(placeholder.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(qimage_image("/no/such/file.png", true, false, true).isNull());
}

TEST(OutOfMemory, ZeroSizesAreNotFailures) {
    message_box_watcher watcher;
    EXPECT_TRUE(qv::image_crossbreed(0, 5).isNull());
    // A 0 × 0 request still returns a pointer, to a null image. The 30 ms wait gives any box time
    // to open before the check.
    EXPECT_TRUE(qv::new_shared_qimage(QSize(0, 0), QImage::Format_ARGB32)->isNull());
    watcher.wait(30);
    EXPECT_TRUE(watcher.titles.empty());
}

TEST(OutOfMemory, SharedImageOfZeroByFiveShowsTheBox) {
    message_box_watcher watcher;
    testing::internal::CaptureStderr();
    // Only both sizes zero count as an empty request: 0 × 5 shows the box, whose text ends with
    // the width and height asked for. The call is queued, so it runs inside wait's loop.
    QTimer::singleShot(0, [] { qv::new_shared_qimage(QSize(0, 5), QImage::Format_ARGB32); });
    watcher.wait(200);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(watcher.titles.size(), 1u);
    EXPECT_EQ(watcher.titles[0], "Out Of Memory while creating an image.");
    EXPECT_TRUE(watcher.texts[0].startsWith("There seems to be not enough usable memory.\n"));
    EXPECT_TRUE(watcher.texts[0].endsWith(" 0 5"));
}

TEST(OutOfMemory, AWorkerThreadsFailureIsShownOnTheGuiThread) {
    message_box_watcher watcher;
    std::atomic<bool> null_image{false};
    testing::internal::CaptureStderr();
    std::thread worker([&] {
        // A row longer than a QImage can address: Qt refuses without allocating.
        const qv::image_crossbreed huge(600000000, 1);
        null_image = huge.isNull();
    });
    // The worker is joined before the wait. The box its failure causes opens only once wait runs
    // the GUI thread's loop.
    worker.join();
    watcher.wait(300);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(null_image);
    ASSERT_EQ(watcher.titles.size(), 1u);
    EXPECT_TRUE(watcher.on_gui_thread[0]);
    EXPECT_TRUE(watcher.texts[0].endsWith(" 600000000 1"));
    EXPECT_NE(errors.find("Out of memory while creating an image of 600000000 x 1"), std::string::npos);
}

TEST(SharedQimage, FillWritesOnlyInsideTheImage) {
    qv::shared_qimage image = qv::new_shared_qimage(QSize(3, 2), QImage::Format_ARGB32);
    EXPECT_EQ(image->pixel(2, 1), 0u);
    // The rectangle from (-2, 1) to (5, 9) is clipped to the 3 × 2 image. Only row 1, columns 0 to
    // 2, change, and row 0 keeps the zero a new image starts with.
    qv::fill_shared_qimage(image, QRect(QPoint(-2, 1), QPoint(5, 9)), 0xFFAABBCC);
    EXPECT_EQ(image->pixel(0, 0), 0u);
    EXPECT_EQ(image->pixel(0, 1), 0xFFAABBCCu);
    EXPECT_EQ(image->pixel(2, 1), 0xFFAABBCCu);

    qv::shared_qimage empty;
    // Filling an empty handle gives it a null image, not one of the rectangle's size.
    qv::fill_shared_qimage(empty, QRect(0, 0, 4, 4), 1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isNull());

    const qv::shared_qimage grey = qv::converted_shared_qimage(image, QImage::Format_Grayscale8);
    EXPECT_EQ(grey->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
}

}  // namespace
