// Prints how long loading a large photograph takes: FreeImage's decode alone, then the whole
// road of image_freeimage::load (read, decode, 32-bit BGRA, profile, transforms), cold, warm, and
// into memory the heap has just given back (as after a preview, an export or a reset).
// Usage: qv_image_load_benchmark [photo.jpg]   (without a file, a 6000 × 4000 JPEG is made)
#include "fixtures.h"

#include <qv/allocator_tuning.h>
#include <qv/image_freeimage.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

template <typename Work>
double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    qv::tune_allocator_for_large_images();  // as the program runs
    QCoreApplication app(argc, argv);
    qv::image_freeimage::init();
    fixtures::scratch files;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : files.path("large.jpg");
    if (argc <= 1) {
        qv::freeimage_bitmap dib = fixtures::rgb24(6000, 4000, [](int x, int y) {
            return (unsigned(x * 255 / 6000) << 16) | (unsigned(y * 255 / 4000) << 8) | unsigned((x ^ y) & 0xFF);
        });
        fixtures::attach_profile(dib.get(), fixtures::srgb_profile_bytes());
        fixtures::save(dib.get(), FIF_JPEG, path, 85);
    }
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
    return 0;
}
