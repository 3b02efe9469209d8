// The thumbnail benchmark: how many thumbnails a second the strip's worker makes from a folder of
// large JPEGs, against the plain decode of the same photographs. The thumbnail road decodes at
// 1/2, 1/4 or 1/8 in the DCT domain, so it should beat a full decode by far; how far depends on
// the photograph: the entropy decoding of the whole file remains, and grainy photographs spend
// most of their decode there. Also shown: the library's full-size load of the pixels, the road a
// thumbnail took before. One thread, as the window's one worker. Cold: the first pass over the folder in this process; warm: the median of
// the passes after it.
//
// Usage: thumbnail_benchmark [--photos N] [--runs N] [--size WxH] [--photo file.jpg]
// Without --photo a photograph of the size (default 6000 x 4000) is made and copied N times.
#include "measure.h"
#include "sample_photo.h"
#include "thumbnails/thumbnail_image.h"

#include <qv/allocator_tuning.h>
#include <qv/freeimage_handles.h>
#include <qv/image_unified.h>

#include <QCoreApplication>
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

    QTemporaryDir folder;
    QString source = argument_after(arguments, "--photo", QString());
    if (source.isEmpty()) {
        source = folder.filePath("sample.jpg");
        if (width < 1 || height < 1 || !bench::write_sample_photo(source, width, height)) {
            std::fprintf(stderr, "thumbnail_benchmark: could not make the photograph\n");
            return 1;
        }
    }
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const QString copy = folder.filePath(QString("photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "thumbnail_benchmark: could not copy %s\n", qPrintable(source));
            return 1;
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

    const qv::image_unified<qv::image_freeimage> probe(photos.front(), true, false, true);
    std::printf("%d copies of a %d x %d JPEG (%.1f MB), one thread; %d passes. Heap %s.\n", count, probe.width(),
                probe.height(), QFileInfo(source).size() / 1e6, runs,
                heap_tuned ? "tuned for large images, as in the application" : "with the allocator's defaults");
    std::printf("  %-44s %20s   %20s   speed-up (warm)\n", "", "cold (first pass)", "warm (median)");
    std::printf("  %-44s %20s   %20s   vs decode, vs full load\n", "", "", "");
    print_row("plain decode (FreeImage, full size)", decode, decode, full_load);
    print_row("full load, pixels only (library, 32-bit)", full_load, decode, full_load);
    print_row("thumbnail (reduced decode, fit, to QImage)", thumbnails, decode, full_load);
    return 0;
}
