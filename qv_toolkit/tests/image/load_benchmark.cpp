// Prints how long loading a large photograph takes: FreeImage's decode alone, then the whole
// road of image_freeimage::load (read, decode, 32-bit BGRA, profile, transforms), cold, warm, and
// into memory the heap has just given back (as after a preview, an export or a reset). Then the
// 6000 × 4000 picture as a JPEG, as a PNG whose compressed texts inflate to 64,000,000 bytes
// (about the most a photograph's chunks may, with its profile; inflated_by_exiftool.h) and as an
// LZW TIFF, each loaded warm by image_freeimage::load
// and by the export's road (image_unified's load with metadata: ExifTool reads the tags, the
// structure is checked before ExifTool is asked); medians of 11 runs. Then grey with alpha
// against RGB with alpha: the same 8000 × 6000 picture as a deflate TIFF of each kind, at 8 and
// 16 bits a channel, loaded whole, and the ratio of their times.
// Usage: qv_image_load_benchmark [photo.jpg]   (without a file, a 6000 × 4000 JPEG is made)
#include "fixtures.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/exiftool.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/image_unified.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <typename Work>
double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr std::uint32_t tiff_width = 8000, tiff_height = 6000, tiff_rows_per_strip = 16;

// A photograph-like picture: an object lit from the left on a transparent ground, with a little
// noise, as a fraction 0..1 per channel (red, green, blue, alpha).
std::array<double, 4> picture_at(std::uint32_t x, std::uint32_t y) {
    const double dx = (x - tiff_width / 2.0) / (tiff_width * 0.4), dy = (y - tiff_height / 2.0) / (tiff_height * 0.4);
    const double edge = 1 - std::sqrt(dx * dx + dy * dy);
    const double alpha = std::clamp(edge * 20, 0.0, 1.0);
    const std::uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
    const double noise = double(hash % 1000) / 1000.0 * 0.02;
    const double light = std::clamp(0.2 + 0.6 * x / tiff_width + 0.1 * std::sin(y * 0.001) + noise, 0.0, 1.0);
    return {light, light * 0.9, light * 0.7, alpha};
}

// The picture as a deflate TIFF: grey (its light) or RGB, with unassociated alpha.
void write_deflate_tiff(const std::string& path, int bits, bool grey) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("can't write " + path);
    const std::uint16_t samples = grey ? 2 : 4;
    const std::uint16_t alpha_kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, tiff_width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, tiff_height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha_kind);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);  // quick to write; inflating costs about the same
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff_rows_per_strip);
    const unsigned max = (1u << bits) - 1;
    std::vector<std::uint16_t> wide(std::size_t(tiff_width) * samples);
    std::vector<std::uint8_t> narrow(wide.size());
    for (std::uint32_t y = 0; y < tiff_height; ++y) {
        for (std::uint32_t x = 0; x < tiff_width; ++x) {
            const std::array<double, 4> p = picture_at(x, y);
            const std::array<double, 4> stored = grey ? std::array<double, 4>{p[0], p[3]} : p;
            for (std::uint16_t s = 0; s < samples; ++s)
                wide[std::size_t(x) * samples + s] = std::uint16_t(std::lround(stored[s] * max));
        }
        if (bits == 8)
            std::copy(wide.begin(), wide.end(), narrow.begin());
        if (TIFFWriteScanline(tif, bits == 8 ? static_cast<void*>(narrow.data()) : static_cast<void*>(wide.data()), y, 0) < 0)
            throw std::runtime_error("can't write " + path);
    }
    TIFFClose(tif);
}

double median_seconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The picture `dib` as a JPEG, a PNG with compressed texts and an LZW TIFF, loaded warm.
void time_the_roads(FIBITMAP* dib, const fixtures::scratch& files) {
    constexpr int runs = 11;
    const QString jpeg = files.path("roads.jpg"), png = files.path("texts.png"), tiff = files.path("lzw.tif");
    fixtures::save(dib, FIF_JPEG, jpeg, 85);
    fixtures::save(dib, FIF_PNG, files.path("plain.png"));
    fixtures::write_file(png, fixtures::with_compressed_texts(fixtures::read_file(files.path("plain.png")), 16, 4'000'000));
    fixtures::save(dib, FIF_TIFF, tiff, TIFF_LZW);
    qv::exiftool::instance();  // the program starts it once, untimed
    std::printf("\n%u x %u, warm, median of %d runs: image_freeimage::load, and the export's road (load with metadata):\n",
                FreeImage_GetWidth(dib), FreeImage_GetHeight(dib), runs);
    for (const QString& path : {jpeg, png, tiff}) {
        const auto load = [&path] {
            qv::image_freeimage image;
            if (!image.load(path, {}))
                throw std::runtime_error("can't load " + path.toStdString());
        };
        const auto load_with_metadata = [&path] {
            const qv::image_unified<qv::image_freeimage> image(path, false, false, false);
            if (!image.storage())
                throw std::runtime_error("can't load " + path.toStdString());
        };
        load();
        load_with_metadata();
        const double alone = median_seconds(runs, load);
        const double with_metadata = median_seconds(runs, load_with_metadata);
        std::printf("%-10s %6.1f MB: image_freeimage::load %.3f s, load with metadata %.3f s\n",
                    QFileInfo(path).fileName().toUtf8().constData(), QFileInfo(path).size() / 1e6, alone, with_metadata);
        std::fflush(stdout);
    }
}

void compare_grey_alpha_with_rgba(const fixtures::scratch& files) {
    std::printf("\n%u x %u deflate TIFFs (strips of %u rows, unassociated alpha), image_freeimage::load:\n", tiff_width,
                tiff_height, tiff_rows_per_strip);
    for (const int bits : {8, 16}) {
        const QString grey = files.path(QStringLiteral("grey alpha %1.tif").arg(bits));
        const QString rgba = files.path(QStringLiteral("rgba %1.tif").arg(bits));
        write_deflate_tiff(grey.toStdString(), bits, true);
        write_deflate_tiff(rgba.toStdString(), bits, false);
        const auto load = [](const QString& path) {
            qv::image_freeimage image;
            const double took = seconds([&] { image.load(path, {}); });
            if (!image)
                throw std::runtime_error("can't load " + path.toStdString());
            return took;
        };
        const double grey_cold = load(grey), rgba_cold = load(rgba);
        double grey_warm = grey_cold, rgba_warm = rgba_cold;
        for (int round = 0; round < 3; ++round) {
            grey_warm = std::min(grey_warm, load(grey));
            rgba_warm = std::min(rgba_warm, load(rgba));
        }
        std::printf("%2d bits: cold grey+alpha %.3f s, RGBA %.3f s, ratio %.2f; warm (best of 4) grey+alpha %.3f s, "
                    "RGBA %.3f s, ratio %.2f\n",
                    bits, grey_cold, rgba_cold, grey_cold / rgba_cold, grey_warm, rgba_warm, grey_warm / rgba_warm);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qv::tune_allocator_for_large_images();  // as the program runs
    QCoreApplication app(argc, argv);
    qv::image_freeimage::init();
    fixtures::scratch files;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : files.path("large.jpg");
    qv::freeimage_bitmap dib = fixtures::rgb24(6000, 4000, [](int x, int y) {
        return (unsigned(x * 255 / 6000) << 16) | (unsigned(y * 255 / 4000) << 8) | unsigned((x ^ y) & 0xFF);
    });
    fixtures::attach_profile(dib.get(), fixtures::srgb_profile_bytes());
    if (argc <= 1)
        fixtures::save(dib.get(), FIF_JPEG, path, 85);
    const std::string name = path.toStdString();

    const struct {
        const char* name;
        bool memory_given_back;
    } rounds[] = {{"cold", false}, {"warm", false}, {"after the heap gave its free memory back", true}};
    for (const auto& round : rounds) {
        if (round.memory_given_back)
            qv::give_back_free_memory();
        const double decode = seconds([&] {
            qv::freeimage_bitmap dib(FreeImage_Load(FIF_JPEG, name.c_str(), JPEG_ACCURATE));
        });
        qv::image_freeimage image;
        const double load = seconds([&] { image.load(path, {}); });
        std::printf("%s: FreeImage decode %.3f s, image_freeimage::load %.3f s (%d x %d, %d bytes a pixel)\n",
                     round.name, decode, load, image.width(), image.height(), image.bytes_per_pixel());
    }
    time_the_roads(dib.get(), files);
    dib.reset();
    compare_grey_alpha_with_rgba(files);
    return 0;
}
