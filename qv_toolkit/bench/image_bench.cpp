// The image benchmark: how long one photograph of the export takes, step by step and as a whole
// (load with metadata, scale to the full-size and preview boxes, save both with profile and
// metadata), on one thread and on all, cold (each run a fresh process) and warm (runs after the
// first in one process), each figure the median of several runs; and vipsthumbnail making the
// same two files from the same photograph.
//
// Usage: image_bench [--runs N] [--photo file.jpg]
//        image_bench --make-photo file.jpg   (writes the photograph and ends)
// Without --photo a 6000 × 4000 photograph is made first. Timer lines of the operations are
// silenced while they run.
#include "measure.h"
#include "sample_photo.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/exiftool.h>
#include <qv/image/freeimage_handles.h>
#include <qv/image/image_unified.h>

#include <stk/global_storage.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

// The export's boxes, and the thumbnail strip's.
const QSize full_box(3000, 2000);
const QSize preview_box(1000, 667);
const QSize thumbnail_box(112, 80);

QSize fitted(QSize source, QSize box) {
    return source.scaled(box, Qt::KeepAspectRatio);
}

// The thumbnail job's rule: wide images fill the width, the others the height.
QSize thumbnail_size(QSize source) {
    const double aspect = double(source.width()) / source.height();
    return aspect > 1.4 ? QSize(thumbnail_box.width(), int(thumbnail_box.width() / aspect))
                        : QSize(int(aspect * thumbnail_box.height()), thumbnail_box.height());
}

struct setting {
    QString photo_path;
    QString out_folder;
    QSize source;
};

// The photograph's size from its header alone: a cold run must not decode the photograph before
// the step it times, or the heap and the decoder would already be warm.
QSize photo_size(const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.constData());
    if (format == FIF_UNKNOWN)
        return {};
    const qv::freeimage_bitmap header(FreeImage_Load(format, file.constData(), FIF_LOAD_NOPIXELS));
    return header ? QSize(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get()))) : QSize();
}

photo load_with_metadata(const setting& s) {
    return photo(s.photo_path, false, false, false);
}

photo load_pixels(const setting& s) {
    return photo(s.photo_path, true, false, false);
}

// What the export does with each size: the photograph's profile and metadata, JPEG quality 85.
bool save_like_the_export(photo& scaled, const photo& original, const QString& path) {
    scaled.copy_impl_details(original);
    scaled.metadata = original.metadata;
    return scaled.save(path, std::string(), 85, false, true, false, false);
}

// One benchmark step: `measure` prepares what the step needs, untimed, then returns the
// seconds of the step alone.
struct step {
    const char* key;
    const char* label;
    bool needs_exiftool;
    std::function<double(const setting&)> measure;
};

// The two files the export writes for each photograph.
struct export_file {
    QSize box;
    QString name;
};
const export_file full_file{full_box, QStringLiteral("/full_0_0.jpg")};
const export_file preview_file{preview_box, QStringLiteral("/0_0.jpg")};

std::function<double(const setting&)> scale_to(QSize box) {
    return [box](const setting& s) {
        const photo source = load_pixels(s);
        const QSize size = fitted(s.source, box);
        return bench::seconds_of([&] { source.scaled_bilinear(size.width(), size.height()); });
    };
}

std::function<double(const setting&)> save_as(const export_file& file) {
    return [file](const setting& s) {
        const photo source = load_with_metadata(s);
        const QSize size = fitted(s.source, file.box);
        photo scaled = source.scaled_bilinear(size.width(), size.height());
        return bench::seconds_of([&] { save_like_the_export(scaled, source, s.out_folder + file.name); });
    };
}

std::vector<step> steps() {
    return {
        {"decode", "FreeImage decode alone (JPEG, accurate DCT)", false,
         [](const setting& s) {
             const QByteArray file = s.photo_path.toLocal8Bit();
             return bench::seconds_of(
                 [&] { qv::freeimage_bitmap dib(FreeImage_Load(FIF_JPEG, file.constData(), JPEG_ACCURATE)); });
         }},
        {"load", "load with profile and metadata", true,
         [](const setting& s) { return bench::seconds_of([&] { load_with_metadata(s); }); }},
        {"scale_full", "scaled_bilinear to the 3000 x 2000 box", false, scale_to(full_box)},
        {"scale_preview", "scaled_bilinear to the 1000 x 667 box", false, scale_to(preview_box)},
        {"thumbnail", "scaled_fast to the 112 x 80 box", false,
         [](const setting& s) {
             const photo source = load_pixels(s);
             const QSize size = thumbnail_size(s.source);
             return bench::seconds_of([&] { source.scaled_fast(size.width(), size.height()); });
         }},
        {"save_full", "save 3000 x 2000, JPEG q85, with metadata", true, save_as(full_file)},
        {"save_preview", "save 1000 x 667, JPEG q85, with metadata", true, save_as(preview_file)},
        {"road", "whole road: load, 2 scales, 2 saves", true,
         [](const setting& s) {
             return bench::seconds_of([&] {
                 const photo source = load_with_metadata(s);
                 for (const export_file& file : {full_file, preview_file}) {
                     const QSize size = fitted(s.source, file.box);
                     photo scaled = source.scaled_bilinear(size.width(), size.height());
                     save_like_the_export(scaled, source, s.out_folder + file.name);
                 }
             });
         }},
    };
}

const step* find_step(const std::string& key) {
    static const std::vector<step> all = steps();
    for (const step& s : all)
        if (key == s.key)
            return &s;
    return nullptr;
}

void use_threads(int count) {
    stk::global_int::set("custom_core_count", count);
}

// ExifTool runs for the whole session in the application, so its start is not timed.
void start_exiftool_if(bool needed) {
    if (needed)
        qv::exiftool::instance();
}

// A cold run: this program again, as a fresh process that measures the step once.
double cold_run(const step& s, const setting& where, int threads) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--cold-step", s.key, "--threads", QString::number(threads), "--photo", where.photo_path, "--out",
                 where.out_folder});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().toDouble();
}

double warm_median(const step& s, const setting& where, int threads, int runs) {
    use_threads(threads);
    start_exiftool_if(s.needs_exiftool);
    std::vector<double> times;
    bench::quiet_stdout quiet;
    s.measure(where);  // the first run warms the heap, the pools and the file cache
    for (int i = 0; i < runs; ++i)
        times.push_back(s.measure(where));
    return bench::median(times);
}

// Both output sizes from the photograph, one vipsthumbnail process each, as a user would run it
// (process start included); -1 when either process failed, so that a failure never passes for
// a fast run.
double vips_run(const QString& program, const setting& where) {
    bool failed = false;
    const double seconds = bench::seconds_of([&] {
        for (const auto& target : {std::make_pair(full_box, QStringLiteral("/vips_full.jpg[Q=85]")),
                                   std::make_pair(preview_box, QStringLiteral("/vips_preview.jpg[Q=85]"))}) {
            QProcess vips;
            vips.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            vips.start(program, {where.photo_path, "--size",
                                 QString("%1x%2").arg(target.first.width()).arg(target.first.height()), "-o",
                                 where.out_folder + target.second});
            if (!vips.waitForFinished(-1) || vips.exitStatus() != QProcess::NormalExit || vips.exitCode() != 0)
                failed = true;
        }
    });
    return failed ? -1 : seconds;
}

// The median of the runs, or -1 when any of them failed.
double median_unless_failed(const std::vector<double>& runs) {
    return std::any_of(runs.begin(), runs.end(), [](double v) { return v < 0; }) ? -1 : bench::median(runs);
}

void print_seconds_row(const char* label, const std::vector<double>& values) {
    std::printf("%-46s", label);
    for (double v : values)
        v < 0 ? std::printf("%12s", "failed") : std::printf("%10.3f s", v);
    std::printf("\n");
}

// Ratios of two rows; "n/a" where either figure failed.
void print_ratio_row(const char* label, const std::vector<double>& over, const std::vector<double>& under) {
    std::printf("%-46s", label);
    for (std::size_t i = 0; i < over.size(); ++i) {
        const double denominator = under[std::min(i, under.size() - 1)];
        over[i] > 0 && denominator > 0 ? std::printf("%12.2f", over[i] / denominator) : std::printf("%12s", "n/a");
    }
    std::printf("\n");
}

int child_main(const QStringList& arguments) {
    const auto value = [&](const char* name) { return arguments.value(arguments.indexOf(name) + 1); };
    const step* s = find_step(value("--cold-step").toStdString());
    if (!s)
        return 2;
    const setting where{value("--photo"), value("--out"), photo_size(value("--photo"))};
    {
        bench::quiet_stdout quiet;
        use_threads(value("--threads").toInt());
        start_exiftool_if(s->needs_exiftool);
    }
    // --repeat N runs the step N times in this process, for a profiler to watch it warm.
    const int repeat = arguments.contains("--repeat") ? std::max(1, value("--repeat").toInt()) : 1;
    double seconds = 0;
    {
        bench::quiet_stdout quiet;
        for (int i = 0; i < repeat; ++i)
            seconds = s->measure(where);
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does: the heap keeps the blocks of full-size photographs.
    const bool heap_tuned = qv::tune_allocator_for_large_images();

    QCoreApplication app(argc, argv);
    qv::image_freeimage::init();
    const QStringList arguments = app.arguments();
    if (arguments.contains("--cold-step"))
        return child_main(arguments);
    if (arguments.contains("--make-photo")) {
        const QString path = arguments.value(arguments.indexOf("--make-photo") + 1);
        bench::quiet_stdout quiet;
        return bench::write_sample_photo(path, 6000, 4000) ? 0 : 1;
    }

    const int runs = arguments.contains("--runs") ? arguments.value(arguments.indexOf("--runs") + 1).toInt() : 5;
    const int all_threads = std::max(1, int(std::thread::hardware_concurrency()));
    QTemporaryDir scratch;
    setting where{arguments.contains("--photo") ? arguments.value(arguments.indexOf("--photo") + 1)
                                                : scratch.filePath("photograph.jpg"),
                  scratch.path(),
                  {}};
    if (!arguments.contains("--photo")) {
        std::printf("Making a 6000 x 4000 photograph ...\n");
        std::fflush(stdout);
        bench::quiet_stdout quiet;
        if (!bench::write_sample_photo(where.photo_path, 6000, 4000)) {
            std::fprintf(stderr, "image_bench: could not write %s\n", qPrintable(where.photo_path));
            return 1;
        }
    }
    where.source = photo_size(where.photo_path);
    if (where.source.isEmpty()) {
        std::fprintf(stderr, "image_bench: can't read %s\n", qPrintable(where.photo_path));
        return 1;
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("Photograph %s: %d x %d, %.1f MB. %d hardware threads; median of %d runs.\n"
                "Cold: each run a fresh process. Warm: runs after a first one in the same process.\n"
                "Ours is timed inside a running program (ExifTool started, untimed); vipsthumbnail as two\n"
                "processes, their start included.\n"
                "Heap: %s; GLIBC_TUNABLES=%s\n\n",
                qPrintable(QFileInfo(where.photo_path).fileName()), where.source.width(), where.source.height(),
                QFileInfo(where.photo_path).size() / 1e6, all_threads, runs,
                heap_tuned ? "tuned for large images, as in the application" : "the allocator's defaults",
                tunables ? tunables : "(none)");
    std::printf("%-46s%12s%12s%12s%12s\n", "step", "cold 1 thr", "cold all", "warm 1 thr", "warm all");

    std::map<std::string, std::vector<double>> figures;
    for (const step& s : steps()) {
        std::vector<double> values;
        for (int threads : {1, all_threads}) {
            std::vector<double> cold;
            for (int i = 0; i < runs; ++i)
                cold.push_back(cold_run(s, where, threads));
            values.push_back(median_unless_failed(cold));
        }
        // All threads first: the region pools are made by their first call, with its count.
        const double warm_all = warm_median(s, where, all_threads, runs);
        const double warm_one = warm_median(s, where, 1, runs);
        values.push_back(warm_one);
        values.push_back(warm_all);
        print_seconds_row(s.label, values);
        std::fflush(stdout);
        figures[s.key] = values;
    }

    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    double vips_seconds = -1;
    if (vips.isEmpty()) {
        std::printf("\nvipsthumbnail not found (Debian package libvips-tools): no comparison.\n");
    } else {
        std::vector<double> times;
        vips_run(vips, where);
        for (int i = 0; i < runs; ++i)
            times.push_back(vips_run(vips, where));
        vips_seconds = median_unless_failed(times);
        print_seconds_row("vipsthumbnail, both sizes (2 processes)", {vips_seconds});
    }

    std::printf("\n%-46s%12s%12s%12s%12s\n", "ratio (target)", "cold 1 thr", "cold all", "warm 1 thr", "warm all");
    print_ratio_row("scale to 3000 px / decode (at most 0.50)", figures["scale_full"], figures["decode"]);
    print_ratio_row("scale to 1000 px / decode (at most 0.25)", figures["scale_preview"], figures["decode"]);
    if (!vips.isEmpty())
        print_ratio_row("whole road / vipsthumbnail (below 1.00)", figures["road"], {vips_seconds});
    return 0;
}
