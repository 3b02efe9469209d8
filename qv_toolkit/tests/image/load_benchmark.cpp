// Prints how long loading a large photograph takes: FreeImage's decode alone, then the whole
// road of image_freeimage::load (read, decode, 32-bit BGRA, profile, transforms), cold, warm, and
// into memory the heap has just given back (as after a preview, an export or a reset). Then the
// 6000 × 4000 picture as a JPEG, as a PNG whose compressed texts inflate to 64,000,000 bytes
// (about the most a photograph's chunks may, with its profile; inflated_by_exiftool.h) and as an
// LZW TIFF, each loaded warm by image_freeimage::load
// and by the export's road (image_unified's load with metadata: ExifTool reads the tags, the
// structure is checked before ExifTool is asked); medians of 11 runs. Then grey with alpha
// against RGB with alpha: the same 8000 × 6000 picture as a deflate TIFF of each kind, at 8 and
// 16 bits a channel, loaded whole, and the ratio of their times. Last, the TIFF kinds FreeImage's
// reader reads right, at 6000 × 4000 in strips and tiles, stored, LZW and deflated: libtiff's road
// against FreeImage's reader, each decoding into the picture the load goes on with, and the whole
// load road (image_freeimage::load_contents on the file's bytes); warm medians and the ratio.
// Usage: qv_image_load_benchmark [photo.jpg]   (without a file, a 6000 × 4000 JPEG is made)
//        qv_image_load_benchmark --tiff-roads [TEXT]   (the TIFF table alone; TEXT: only the rows that hold it)
#include "fixtures.h"
#include "large_tiff_fixtures.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/exiftool.h>
#include <qv/image/freeimage_convert.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/image_unified.h>
#include <qv/image/tiff/tiff_decode.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Standard output and error go nowhere while it lives: the load road says a line of each
// photograph's profile, FreeImage one of each RGB TIFF's tags.
class quiet_output {
public:
    quiet_output() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int nowhere = open("/dev/null", O_WRONLY);
        for (int i = 0; i < 2; ++i) {
            kept_[i] = dup(streams[i]);
            dup2(nowhere, streams[i]);
        }
        close(nowhere);
    }
    ~quiet_output() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            dup2(kept_[i], streams[i]);
            close(kept_[i]);
        }
    }
    quiet_output(const quiet_output&) = delete;
    quiet_output& operator=(const quiet_output&) = delete;

private:
    static constexpr int streams[2] = {STDOUT_FILENO, STDERR_FILENO};
    int kept_[2] = {-1, -1};
};

// A TIFF kind FreeImage's reader reads right: its colour model and samples.
struct tiff_kind {
    const char* name;
    std::uint16_t photometric, bits, samples;
    std::vector<std::uint16_t> extras;
};

// A photograph's detail at the kind's depth: light from the left, a little noise, each sample a
// shade of it; an alpha channel is an object's outline on a clear ground, a palette's index the
// light itself (its colour map a ramp of warm colours).
fixtures::large_tiff_rows photograph_rows(const fixtures::large_tiff_layout& l) {
    return [l](std::uint32_t y, std::vector<std::uint16_t>& row) {
        const double max = double((1u << l.bits) - 1);
        const double dy = (y - l.height / 2.0) / (l.height * 0.4);
        for (std::uint32_t x = 0; x < l.width; ++x) {
            const double dx = (x - l.width / 2.0) / (l.width * 0.4);
            const std::uint32_t hash = (x * 2654435761u) ^ (y * 40503u);
            const double light = std::clamp(0.15 + 0.7 * x / l.width + double(hash % 1024) / 1024.0 * 0.03, 0.0, 1.0);
            for (std::uint16_t s = 0; s < l.samples; ++s) {
                const bool alpha = !l.extras.empty() && s == l.samples - 1;
                const double value = alpha ? std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 20, 0.0, 1.0) : light * (1 - 0.2 * s);
                row[std::size_t(x) * l.samples + s] = std::uint16_t(std::lround(value * max));
            }
        }
    };
}

std::vector<std::uint16_t> warm_ramp() {
    std::vector<std::uint16_t> map(3 * 256);
    for (unsigned i = 0; i < 256; ++i) {
        map[i] = std::uint16_t(i * 257);
        map[256 + i] = std::uint16_t(i * 200);
        map[512 + i] = std::uint16_t(i * 120);
    }
    return map;
}

// The medians of `runs` warm decodes of a TIFF's bytes into the picture the load goes on with
// (32-bit BGRA, or RGBA16 deeper than 8 bits), by FreeImage's reader with the road's flags and the
// layout the road gave its bitmaps, and by the TIFF road's libtiff decode, which makes that picture
// itself; and of the whole load road. Timed in turn, so that what else the machine does weighs on
// all alike.
struct road_medians {
    double freeimage = 0, libtiff = 0, road = 0;
};

road_medians time_tiff_roads(const QByteArray& bytes, const QString& path, int runs) {
    const qv::metadata_map no_tags;
    const qv::metadata_source tags([&no_tags]() -> const qv::metadata_map& { return no_tags; });
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto freeimage = [&bytes] {
        const qv::freeimage_memory memory(
            FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData())), DWORD(bytes.size())));
        const qv::freeimage_bitmap dib(FreeImage_LoadFromMemory(FIF_TIFF, memory.get(), TIFF_CMYK));
        if (!dib)
            throw std::runtime_error("FreeImage can't read the TIFF");
        const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib.get());
        if ((type == FIT_BITMAP && FreeImage_GetBPP(dib.get()) == 32) || type == FIT_RGBA16)
            return;
        const qv::freeimage_bitmap laid_out(qv::has_deep_channels(dib.get()) ? qv::to_rgba16(dib.get())
                                                                             : qv::to_bgra8(dib.get()));
        if (!laid_out)
            throw std::runtime_error("FreeImage's bitmap can't be laid out");
    };
    const auto libtiff = [data, &bytes] {
        if (qv::decode_tiff(data, std::size_t(bytes.size())).result != qv::own_decoding::outcome::decoded)
            throw std::runtime_error("the TIFF road can't decode the TIFF");
    };
    const auto road = [&bytes, &path, &tags] {
        qv::image_freeimage image;
        if (!image.load_contents(bytes, path, tags))
            throw std::runtime_error("the load road can't read the TIFF");
    };
    std::vector<double> freeimage_times, libtiff_times, road_times;
    {
        const quiet_output quiet;
        freeimage();
        libtiff();
        road();
        for (int run = 0; run < runs; ++run) {
            freeimage_times.push_back(seconds(freeimage));
            libtiff_times.push_back(seconds(libtiff));
            road_times.push_back(seconds(road));
        }
    }
    const auto median = [runs](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times[std::size_t(runs / 2)];
    };
    return {median(freeimage_times), median(libtiff_times), median(road_times)};
}

// The TIFF kinds FreeImage's reader reads right (8-bit RGB and RGBA, 16-bit RGB, 8-bit grey, CMYK
// and palette), in strips of 16 rows and tiles of 256, stored, LZW and deflated, each decoded warm
// by FreeImage's reader and by libtiff's road into the same picture, and loaded by the load road;
// medians, and the decodes' ratio. CMYK in tiles is left out: FreeImage's reader swaps its red and
// blue.
void compare_tiff_roads(const fixtures::scratch& files, const std::string& only) {
    constexpr std::uint32_t width = 6000, height = 4000;
    constexpr int runs = 7;
    const std::vector<tiff_kind> kinds = {
        {"RGB 8 bits", PHOTOMETRIC_RGB, 8, 3, {}},
        {"RGBA 8 bits", PHOTOMETRIC_RGB, 8, 4, {EXTRASAMPLE_UNASSALPHA}},
        {"RGB 16 bits", PHOTOMETRIC_RGB, 16, 3, {}},
        {"grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1, {}},
        {"CMYK 8 bits", PHOTOMETRIC_SEPARATED, 8, 4, {}},
        {"palette 8 bits", PHOTOMETRIC_PALETTE, 8, 1, {}},
    };
    const struct {
        const char* name;
        std::uint16_t compression;
    } codings[] = {{"stored", COMPRESSION_NONE}, {"LZW", COMPRESSION_LZW}, {"deflate", COMPRESSION_ADOBE_DEFLATE}};
    std::printf("\n%u x %u TIFFs, warm, median of %d runs: decoded into the picture the load goes on with (32-bit\n"
                "BGRA, or RGBA16 deeper than 8 bits) by FreeImage's reader and the layout the road gave its bitmaps,\n"
                "and by the TIFF road's libtiff decode (ratio: libtiff / FreeImage); and the whole load road\n"
                "(image_freeimage::load_contents: structure check, decode, profile).\n",
                width, height, runs);
    std::printf("%-15s %-15s %-8s %8s %12s %10s %8s %8s\n", "kind", "layout", "coding", "file MB", "FreeImage s",
                "libtiff s", "ratio", "road s");
    for (const tiff_kind& kind : kinds)
        for (const std::uint32_t tile_side : {0u, 256u})
            for (const auto& coding : codings) {
                const std::string layout = tile_side ? "tiles of 256" : "strips of 16";
                if ((std::string(kind.name) + " " + layout + " " + coding.name).find(only) == std::string::npos ||
                    (tile_side && kind.photometric == PHOTOMETRIC_SEPARATED))
                    continue;
                fixtures::large_tiff_layout l{width, height, kind.photometric, kind.bits, kind.samples, kind.extras,
                                              false, 16, tile_side, coding.compression};
                if (kind.photometric == PHOTOMETRIC_PALETTE)
                    l.colour_map = warm_ramp();
                const QString path = files.path("road.tif");
                fixtures::write_large_tiff(path, l, photograph_rows(l));
                const fixtures::bytes read = fixtures::read_file(path);
                const QByteArray bytes(reinterpret_cast<const char*>(read.data()), int(read.size()));
                const road_medians took = time_tiff_roads(bytes, path, runs);
                std::printf("%-15s %-15s %-8s %8.1f %12.3f %10.3f %8.2f %8.3f\n", kind.name, layout.c_str(), coding.name,
                            bytes.size() / 1e6, took.freeimage, took.libtiff, took.libtiff / took.freeimage, took.road);
                std::fflush(stdout);
            }
}

}  // namespace

int main(int argc, char** argv) {
    qv::tune_allocator_for_large_images();  // as the program runs
    QCoreApplication app(argc, argv);
    qv::image_freeimage::init();
    fixtures::scratch files;
    if (argc > 1 && std::strcmp(argv[1], "--tiff-roads") == 0) {
        compare_tiff_roads(files, argc > 2 ? argv[2] : "");
        return 0;
    }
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
    compare_tiff_roads(files, "");
    return 0;
}
