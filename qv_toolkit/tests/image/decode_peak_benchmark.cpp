// Prints the memory the load of a photograph really takes at its peak, for each coding whose
// greatest ratio is not known and whose cost is bounded instead (decode_cost.h), beside what the
// structure check's model of that coding says. Each load runs in a child process of its own, with
// the allocator tuned as the program tunes it: the child's peak resident memory (VmHWM, reset
// just before the load) less what it held before. The pictures are product photographs on white
// of a camera's size (or flat ones, in OpenEXR), written by the coding's own tools where there
// are any (opj_compress, cwebp, cjpeg, tiffcp, ImageMagick) and made here for OpenEXR and DNG.
// Then TIFFs (tiff_decode.h), each layout's peak and the time of its load, first into fresh memory
// and then warm (the best of two more): 12-bit CMYK of 12600 × 12600 in one strip, beside its
// 16-bit twin; grey of 32-bit floats of 12000 × 12000 in one strip with an extra sample, beside its
// twin without; and layouts of a photograph's size (grey with alpha, RGB, CMYK with an extra
// sample, depths between bytes and words, strips, tiles, separate planes).
// Usage: qv_image_decode_peak_benchmark [--libtiff-only [TEXT]]   (TEXT: only the layouts whose name holds it)
#include "coded_format_fixtures.h"
#include "fixtures.h"
#include "large_tiff_fixtures.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/image_freeimage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What a load cost in a child process: its peak in bytes beyond what the child held before (-1
// where the load failed), its time into fresh memory and, where asked, its best time warm.
struct load_cost {
    double peak = -1;
    double cold_seconds = 0, warm_seconds = 0;
};

bool load_once(const QByteArray& bytes, const QString& path) {
    const qv::metadata_map none;
    qv::image_freeimage image;
    return image.load_contents(bytes, path, qv::metadata_source([&none]() -> const qv::metadata_map& { return none; }));
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cost of loading `bytes` in a child process, loaded again `warm_runs` times after.
load_cost load_cost_of(const QByteArray& bytes, const QString& path, int warm_runs = 0) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    // The child's loads take fresh pages, not what this process freed and kept.
    qv::give_back_free_memory();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // What the load says of each file (its profile, FreeImage's notes) would hide the table.
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        qv::image_freeimage::init();
        const long before = fixtures::resident_megabytes();
        bool loaded = false;
        load_cost cost;
        const long peak_megabytes =
            fixtures::peak_megabytes_during([&] { cost.cold_seconds = seconds_of([&] { loaded = load_once(bytes, path); }); });
        cost.peak = loaded ? double(peak_megabytes - before) * 1024 * 1024 : -1;
        for (int run = 0; run < warm_runs && loaded; ++run) {
            const double took = seconds_of([&] { load_once(bytes, path); });
            cost.warm_seconds = run == 0 ? took : std::min(cost.warm_seconds, took);
        }
        if (write(pipe_ends[1], &cost, sizeof cost) != sizeof cost)
            _exit(1);
        _exit(0);
    }
    close(pipe_ends[1]);
    load_cost cost;
    if (read(pipe_ends[0], &cost, sizeof cost) != sizeof cost)
        cost = {};
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return cost;
}

struct coding {
    const char* name;
    int width, height;
    double model_bytes;  // the structure check's model of this decode, per pixel
    // Writes the file at the path given from the PPM (or PAM) at the other.
    std::function<void(const QString& source, const QString& file)> make;
    const char* suffix = "";  // of the file, where its tool needs one
    bool transparent_ground = false;
};

void run(const QString& program, const QStringList& arguments) {
    fixtures::tool_output(program, arguments);
}

// A TIFF layout, or a twin of one to compare it with.
struct tiff_layout_case {
    std::string name;
    fixtures::large_tiff_layout layout;
    fixtures::large_tiff_rows rows;
};

// Every sample of every row `value`.
fixtures::large_tiff_rows flat(std::uint16_t value) {
    return [value](std::uint32_t, std::vector<std::uint16_t>& row) { std::fill(row.begin(), row.end(), value); };
}

// A photograph-like picture of `width` pixels a row at `bits` a sample: a light from the left, a
// little noise, an object's outline in the last sample where `alpha_last` (on a clear ground).
fixtures::large_tiff_rows photograph(std::uint32_t width, std::uint32_t height, int samples, int bits, bool alpha_last) {
    return [=](std::uint32_t y, std::vector<std::uint16_t>& row) {
        const double max = double((1u << bits) - 1);
        const double dy = (y - height / 2.0) / (height * 0.4);
        for (std::uint32_t x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / (width * 0.4);
            const std::uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
            const double light = std::clamp(0.2 + 0.6 * x / width + double(hash % 1000) / 1000.0 * 0.02, 0.0, 1.0);
            for (int s = 0; s < samples; ++s) {
                const double value = alpha_last && s == samples - 1
                                         ? std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 20, 0.0, 1.0)
                                         : light * (1 - 0.15 * s);
                row[std::size_t(x) * std::size_t(samples) + std::size_t(s)] = std::uint16_t(value * max + 0.5);
            }
        }
    };
}

std::vector<tiff_layout_case> tiff_layout_cases() {
    using fixtures::large_tiff_layout;
    constexpr std::uint16_t unassociated = EXTRASAMPLE_UNASSALPHA, unspecified = EXTRASAMPLE_UNSPECIFIED;
    std::vector<tiff_layout_case> cases;
    // gdal_create -outsize 12600 12600 -bands 4 -ot UInt16 -burn 1000 -co NBITS=12 -co PHOTOMETRIC=CMYK
    // -co COMPRESS=ZSTD -co BLOCKYSIZE=12600, and at 12000 × 12000 in deflate; each beside its twin of 16 bits.
    for (const auto& [side, compression, coding] : {std::tuple{12600u, std::uint16_t(COMPRESSION_ZSTD), "ZSTD"},
                                                     std::tuple{12000u, std::uint16_t(COMPRESSION_ADOBE_DEFLATE), "deflate"}})
        for (const std::uint16_t bits : {12, 16}) {
            large_tiff_layout l{side, side, PHOTOMETRIC_SEPARATED, bits, 4};
            l.compression = compression;
            cases.push_back({std::string("CMYK ") + std::to_string(bits) + " bits, one strip, " + coding +
                                 (bits == 16 ? " (16-bit twin)" : ""),
                             l, flat(1000)});
        }
    // Grey of 32-bit floats in one strip of 1.15 GB with an extra sample, beside the same without.
    for (const bool extra : {true, false}) {
        large_tiff_layout l{12000, 12000, PHOTOMETRIC_MINISBLACK, 32, std::uint16_t(extra ? 2 : 1)};
        if (extra)
            l.extras = {unspecified};
        l.floating = true;
        cases.push_back({std::string("grey float 32 bits, one strip") + (extra ? ", an extra sample" : ""), l, flat(30000)});
    }
    const std::uint32_t w = 6000, h = 4000;
    const auto photo = [&](const char* name, std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                           std::vector<std::uint16_t> extras, bool separate, std::uint32_t rows_per_strip,
                           std::uint32_t tile_side) {
        large_tiff_layout l{w, h, photometric, bits, samples, extras, separate, rows_per_strip, tile_side};
        const bool alpha = !extras.empty() && extras.back() == unassociated;
        cases.push_back({name, l, photograph(w, h, samples, bits, alpha)});
    };
    photo("grey + alpha 8 bits, strips of 16", PHOTOMETRIC_MINISBLACK, 8, 2, {unassociated}, false, 16, 0);
    photo("grey + alpha 16 bits, planes, strips of 16", PHOTOMETRIC_MINISBLACK, 16, 2, {unassociated}, true, 16, 0);
    photo("grey + alpha 16 bits, one strip", PHOTOMETRIC_MINISBLACK, 16, 2, {unassociated}, false, 0, 0);
    photo("RGB 8 bits, tiles of 256 in planes", PHOTOMETRIC_RGB, 8, 3, {}, true, 0, 256);
    photo("RGBA 12 bits, strips of 16", PHOTOMETRIC_RGB, 12, 4, {unassociated}, false, 16, 0);
    photo("RGB 10 bits, one strip", PHOTOMETRIC_RGB, 10, 3, {}, false, 0, 0);
    photo("grey 12 bits, tiles of 256", PHOTOMETRIC_MINISBLACK, 12, 1, {}, false, 0, 256);
    photo("grey 2 bits, strips of 64", PHOTOMETRIC_MINISBLACK, 2, 1, {}, false, 64, 0);
    photo("CMYK + extra 8 bits, strips of 16", PHOTOMETRIC_SEPARATED, 8, 5, {unspecified}, false, 16, 0);
    photo("CMYK + extra 10 bits, planes, strips of 16", PHOTOMETRIC_SEPARATED, 10, 5, {unspecified}, true, 16, 0);
    photo("CMYK 12 bits, strips of 16", PHOTOMETRIC_SEPARATED, 12, 4, {}, false, 16, 0);
    return cases;
}

void tiff_layouts(const QString& folder, const std::string& only = {}) {
    std::printf("\nTIFFs libtiff decodes (deflate unless named), each loaded in a child process: its peak, its load into\n"
                "fresh memory and warm (best of 2 more)\n");
    std::printf("%-46s %13s %9s %9s %7s %7s %7s\n", "layout", "pixels", "file KB", "peak MB", "B/px", "cold s", "warm s");
    const std::vector<tiff_layout_case> cases = tiff_layout_cases();
    for (const tiff_layout_case& c : cases) {
        if (c.name.find(only) == std::string::npos)
            continue;
        const fixtures::large_tiff_layout& l = c.layout;
        const QString path = folder + "/layout.tif";
        fixtures::write_large_tiff(path, l, c.rows);
        const fixtures::bytes read = fixtures::read_file(path);
        const QByteArray bytes(reinterpret_cast<const char*>(read.data()), int(read.size()));
        QFile::remove(path);
        const double pixels = double(l.width) * l.height;
        const load_cost cost = load_cost_of(bytes, path, 2);
        std::printf("%-46s %6u × %5u %9.0f %9.0f %7.1f %7.2f %7.2f\n", c.name.c_str(), l.width, l.height,
                    bytes.size() / 1000.0, cost.peak / 1e6, cost.peak / pixels, cost.cold_seconds, cost.warm_seconds);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::tune_allocator_for_large_images();
    const QString folder = QDir::tempPath() + "/decode_peak_benchmark";
    QDir().mkpath(folder);
    if (argc > 1 && std::strcmp(argv[1], "--libtiff-only") == 0) {
        tiff_layouts(folder, argc > 2 ? argv[2] : "");
        QDir(folder).removeRecursively();
        return 0;
    }
    const auto file = [&folder](const char* name) { return folder + "/" + name; };
    // The models' figures a pixel, as each coding's structure check gives them: the reader's
    // bitmap at the file's depth and the 32-bit one it is laid out into (a lossless WebP's buffer
    // of 32 bits besides); the TIFF road's 32-bit bitmap and its strip (here one of the whole
    // picture, 3 bytes a pixel); OpenJPEG's 32-bit samples and its code blocks' records beside the
    // bitmap; OpenEXR's float bitmap beside the 64-bit and the 32-bit ones it is laid out into;
    // LibRaw's sensor and processed channels and the picture handed on.
    const std::vector<coding> codings = {
        {"JPEG 2000, one tile, -r 100", 6000, 4000, 3 * (4 + 136.0 / 4096) + 3,
         [](const QString& s, const QString& f) { run("opj_compress", {"-i", s, "-o", f, "-r", "100"}); }, ".j2k"},
        {"JPEG 2000, RGBA, tiles of 1024, -q 40", 6000, 4000, 4 * (4 + 136.0 / 4096) + 4,
         [](const QString& s, const QString& f) { run("opj_compress", {"-i", s, "-o", f, "-q", "40", "-t", "1024,1024"}); },
         ".jp2", true},
        {"OpenEXR, flat RGB, ZIP", 6000, 4000, 12 + 8 + 4,
         [](const QString&, const QString& f) { fixtures::write_file(f, fixtures::flat_exr_zip(6000, 4000, 0x3A00, 0x3800, 0x3400)); }},
        {"WebP, lossy", 6000, 4000, 4 + 4, [](const QString& s, const QString& f) { run("cwebp", {"-quiet", s, "-o", f}); }},
        {"WebP, lossless", 6000, 4000, 4 + 4 + 4,
         [](const QString& s, const QString& f) { run("cwebp", {"-quiet", "-lossless", s, "-o", f}); }},
        {"JPEG, arithmetic", 6000, 4000, 3 + 4,
         [](const QString& s, const QString& f) {
             if (const auto coded = fixtures::tool_output("cjpeg", {"-arithmetic", s}))
                 fixtures::write_file(f, coded->toStdString());
         }},
        {"JPEG, arithmetic, progressive", 6000, 4000, 3 + 4,
         [](const QString& s, const QString& f) {
             if (const auto coded = fixtures::tool_output("cjpeg", {"-arithmetic", "-progressive", s}))
                 fixtures::write_file(f, coded->toStdString());
         }},
        {"TIFF, WebP", 6000, 4000, 4 + 3,
         [&file](const QString& s, const QString& f) {
             run("ppm2tiff", {s, file("plain.tif")});
             run("tiffcp", {"-c", "webp", file("plain.tif"), f});
         }},
        {"TIFF, ZSTD", 6000, 4000, 4 + 3,
         [&file](const QString& s, const QString& f) {
             run("ppm2tiff", {s, file("plain.tif")});
             run("tiffcp", {"-c", "zstd", file("plain.tif"), f});
         }},
        {"BMP, RLE8", 6000, 4000, 1 + 4,
         [](const QString& s, const QString& f) { run("convert", {s, "-type", "Palette", "-compress", "RLE", "BMP3:" + f}); }},
        {"DNG, 16-bit sensor", 4000, 3000, 2 + 8 + 2,
         [](const QString&, const QString& f) {
             fixtures::write_dng(f, 4000, 3000, [](int x, int) { return std::array<float, 3>{0.2f, 0.4f, x < 2000 ? 0.1f : 0.6f}; });
         }},
    };
    std::printf("%-40s %13s %9s %9s %9s %7s\n", "coding", "pixels", "file KB", "peak MB", "model MB", "B/px");
    for (const coding& c : codings) {
        const QString source = file(c.transparent_ground ? "source.pam" : "source.ppm");
        fixtures::write_file(source, fixtures::product_photograph(c.width, c.height, 0.2, c.transparent_ground));
        const QString coded = file("coded") + c.suffix;
        QFile::remove(coded);
        c.make(source, coded);
        const fixtures::bytes read = QFile::exists(coded) ? fixtures::read_file(coded) : fixtures::bytes();
        const QByteArray bytes(reinterpret_cast<const char*>(read.data()), int(read.size()));
        const double pixels = double(c.width) * c.height;
        const double peak = bytes.isEmpty() ? -1 : load_cost_of(bytes, coded).peak;
        std::printf("%-40s %6d × %5d %9.0f %9.0f %9.0f %7.1f\n", c.name, c.width, c.height, bytes.size() / 1000.0, peak / 1e6,
                    pixels * c.model_bytes / 1e6, peak / pixels);
        std::fflush(stdout);
    }
    tiff_layouts(folder);
    QDir(folder).removeRecursively();
    return 0;
}
