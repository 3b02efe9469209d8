// The thumbnail benchmark: how many thumbnails a second the strip's worker makes from a folder of
// large JPEGs, against the plain decode of the same photographs. The thumbnail road decodes at
// 1/2, 1/4 or 1/8 in the DCT domain, so it should beat a full decode by far; how far depends on
// the photograph: the entropy decoding of the whole file remains, and grainy photographs spend
// most of their decode there. Also shown: the library's full-size load of the pixels, the road a
// thumbnail took before. One thread, as the window's one worker. Cold: the first pass over the
// folder in this process; warm: the median of the passes after it.
//
// Usage: thumbnail_benchmark [--photos N] [--runs N] [--size WxH] [--photo file.jpg]
// Without --photo two photographs of the size (default 6000 x 4000) are made, a grainy camera
// photograph and a clean studio shot, and each is copied N times.
#include "measure.h"
#include "sample_photo.h"
#include "thumbnails/thumbnail_image.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/freeimage_handles.h>
#include <qv/image/image_unified.h>

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString argument_after(const QStringList& arguments, const QString& name, const QString& fallback) {
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

struct figures {
    double cold = 0;  // seconds per photograph, first pass
    double warm = 0;  // seconds per photograph, median of the later passes
};

// Runs `work` over every photograph `runs` times; seconds per photograph.
figures measure(const QStringList& photos, int runs, const std::function<void(const QString&)>& work) {
    std::vector<double> passes;
    for (int run = 0; run < runs; ++run) {
        const bench::quiet_stdout quiet;
        passes.push_back(bench::seconds_of([&] {
                             for (const QString& photo : photos)
                                 work(photo);
                         }) /
                         photos.size());
    }
    figures f;
    f.cold = passes.front();
    f.warm = bench::median(std::vector<double>(passes.begin() + (runs > 1 ? 1 : 0), passes.end()));
    return f;
}

void print_row(const char* label, const figures& f, const figures& decode, const figures& full_load) {
    std::printf("  %-44s %7.1f ms %6.1f /s   %7.1f ms %6.1f /s   %5.1fx %5.1fx\n", label, f.cold * 1e3, 1 / f.cold,
                f.warm * 1e3, 1 / f.warm, decode.warm / f.warm, full_load.warm / f.warm);
}

// A studio shot: the object on a smooth, noiseless backdrop (quality 90), the kind of photograph
// whose entropy decoding is cheap, so the reduced decode saves most.
bool write_clean_photo(const QString& path, int width, int height) {
    QImage photo(width, height, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient backdrop(0, 0, 0, height);
    backdrop.setColorAt(0, QColor(250, 250, 248));
    backdrop.setColorAt(1, QColor(200, 200, 196));
    painter.fillRect(photo.rect(), backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 116));
    painter.drawEllipse(QRectF(width * 0.25, height * 0.75, width * 0.5, height * 0.12));
    painter.setBrush(QColor(196, 64, 40));
    painter.drawRoundedRect(QRectF(width * 0.38, height * 0.2, width * 0.24, height * 0.6), width * 0.02, width * 0.02);
    painter.end();
    return photo.save(path, "JPG", 90);
}

// Measures the three roads over `count` copies of `source` and prints one table.
bool run(const QString& title, const QString& source, const QString& folder, int count, int runs) {
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const QString copy = folder + QString("/photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "thumbnail_benchmark: could not copy %s\n", qPrintable(source));
            return false;
        }
        photos += copy;
    }
    const figures decode = measure(photos, runs, [](const QString& path) {
        const QByteArray file = path.toLocal8Bit();
        const qv::freeimage_bitmap dib(FreeImage_Load(FIF_JPEG, file.constData(), JPEG_ACCURATE));
    });
    const figures full_load = measure(photos, runs, [](const QString& path) {
        const qv::image_unified<qv::image_freeimage> pixels(path, true, false, true);
    });
    const figures thumbnails = measure(photos, runs, [](const QString& path) { make_thumbnail(path); });

    QSize size;
    {
        const bench::quiet_stdout quiet;
        const qv::image_unified<qv::image_freeimage> probe(photos.front(), true, false, true);
        size = QSize(probe.width(), probe.height());
    }
    std::printf("\n%s: %d copies of a %d x %d JPEG (%.1f MB); %d passes.\n", qPrintable(title), count, size.width(),
                size.height(), QFileInfo(source).size() / 1e6, runs);
    std::printf("  %-44s %20s   %20s   speed-up (warm)\n", "", "cold (first pass)", "warm (median)");
    std::printf("  %-44s %20s   %20s   vs decode, vs full load\n", "", "", "");
    print_row("plain decode (FreeImage, full size)", decode, decode, full_load);
    print_row("full load, pixels only (library, 32-bit)", full_load, decode, full_load);
    print_row("thumbnail (reduced decode, fit, to QImage)", thumbnails, decode, full_load);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool heap_tuned = qv::tune_allocator_for_large_images();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int count = std::max(1, argument_after(arguments, "--photos", "12").toInt());
    const int runs = std::max(2, argument_after(arguments, "--runs", "4").toInt());
    const QStringList size = argument_after(arguments, "--size", "6000x4000").split('x');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    qv::image_freeimage::init();
    std::printf("Thumbnails on one thread, as the window's one worker makes them. Heap %s.\n",
                heap_tuned ? "tuned for large images, as in the application" : "with the allocator's defaults");

    QTemporaryDir folder;
    const QString given = argument_after(arguments, "--photo", QString());
    if (!given.isEmpty())
        return run(QFileInfo(given).fileName(), given, folder.path(), count, runs) ? 0 : 1;

    const QString grainy = folder.filePath("grainy.jpg");
    const QString clean = folder.filePath("clean.jpg");
    if (width < 1 || height < 1 || !bench::write_sample_photo(grainy, width, height) ||
        !write_clean_photo(clean, width, height)) {
        std::fprintf(stderr, "thumbnail_benchmark: could not make the photographs\n");
        return 1;
    }
    const bool ok = run("Camera photograph (fine grain in every channel, q92)", grainy, folder.path(), count, runs) &&
                    run("Studio shot (smooth backdrop, no grain, q90)", clean, folder.path(), count, runs);
    return ok ? 0 : 1;
}
