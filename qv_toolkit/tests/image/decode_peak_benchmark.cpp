// Prints the memory the load of a photograph really takes at its peak, for each coding whose
// greatest ratio is not known and whose cost is bounded instead (decode_cost.h), beside what the
// structure check's model of that coding says. Each load runs in a child process of its own, with
// the allocator tuned as the program tunes it: the child's peak resident memory (VmHWM, reset
// just before the load) less what it held before. The pictures are product photographs on white
// of a camera's size (or flat ones, in OpenEXR), written by the coding's own tools where there
// are any (opj_compress, cwebp, cjpeg, tiffcp, ImageMagick) and made here for OpenEXR and DNG.
// Usage: qv_image_decode_peak_benchmark
#include "coded_format_fixtures.h"
#include "fixtures.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/image_freeimage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The peak of loading `bytes` in a child process, in bytes beyond what it held before; -1 where
// the load failed.
double load_peak_bytes(const QByteArray& bytes, const QString& path) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return -1;
    // The child's loads take fresh pages, not what this process freed and kept.
    qv::give_back_free_memory();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        qv::image_freeimage::init();
        const qv::metadata_map none;
        const long before = fixtures::resident_megabytes();
        bool loaded = false;
        const long peak_megabytes = fixtures::peak_megabytes_during([&] {
            qv::image_freeimage image;
            loaded = image.load_contents(bytes, path, qv::metadata_source([&none]() -> const qv::metadata_map& {
                                             return none;
                                         }));
        });
        const double peak = loaded ? double(peak_megabytes - before) * 1024 * 1024 : -1;
        if (write(pipe_ends[1], &peak, sizeof peak) != sizeof peak)
            _exit(1);
        _exit(0);
    }
    close(pipe_ends[1]);
    double peak = -1;
    if (read(pipe_ends[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return peak;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::tune_allocator_for_large_images();
    const QString folder = QDir::tempPath() + "/decode_peak_benchmark";
    QDir().mkpath(folder);
    const auto file = [&folder](const char* name) { return folder + "/" + name; };
    // The models' figures a pixel, as each coding's structure check gives them: the reader's
    // bitmap at the file's depth and the 32-bit one it is laid out into (a lossless WebP's buffer
    // of 32 bits besides); OpenJPEG's 32-bit samples and its code blocks' records beside the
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
        {"TIFF, WebP", 6000, 4000, 3 + 4,
         [&file](const QString& s, const QString& f) {
             run("ppm2tiff", {s, file("plain.tif")});
             run("tiffcp", {"-c", "webp", file("plain.tif"), f});
         }},
        {"TIFF, ZSTD", 6000, 4000, 3 + 4,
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
        const double peak = bytes.isEmpty() ? -1 : load_peak_bytes(bytes, coded);
        std::printf("%-40s %6d × %5d %9.0f %9.0f %9.0f %7.1f\n", c.name, c.width, c.height, bytes.size() / 1000.0, peak / 1e6,
                    pixels * c.model_bytes / 1e6, peak / pixels);
        std::fflush(stdout);
    }
    QDir(folder).removeRecursively();
    return 0;
}
