// What a PNG's compressed texts cost an export: the real program in remote mode exports a series
// of PNGs of 6000 × 4000 (as JPEG pictures, a preview and a full size each) as they are, with
// eight compressed texts of 8,000,000 bytes each under keywords of their own (64 MB in all, about
// the most a photograph's chunks may inflate to), and with one such text as its description
// (which every picture carries), each in a program of its own. It prints, for each run, the
// seconds from the request to the answer, the peaks (VmHWM) of the program and of ExifTool, and
// the size of the published pictures.
//
// Usage: compressed_texts_benchmark [--runs N] [--photos N] [--program PATH]
// (--program runs another build of the program, an older one for a comparison.)
#include "fixtures.h"
#include "remote_program.h"
#include "sample_photo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct figures {
    QString result;
    double seconds = 0;
    long program_mb = -1, exiftool_mb = -1;
    qint64 published_bytes = 0;
};

// Exports `photos` as "shoe" into www/ of `home` by the program at `program`.
figures export_once(const QString& program, const app_test::program_home& home, const QStringList& photos) {
    figures f;
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {"--enable-remote"});
    process.waitForStarted();
    app_test::remote_test_client controller;
    if (controller.connect_to(home.socket(), app_test::program_timeout_ms)) {
        QElapsedTimer clock;
        clock.start();
        controller.ask_export(photos, home.path("www"), "shoe");
        if (controller.wait_for_messages(1, 600000)) {
            f.seconds = clock.elapsed() / 1000.0;
            f.result = controller.received.front().args.value("Result").toString();
        }
        f.program_mb = app_test::process_memory_mb(process.processId(), "VmHWM");
        f.exiftool_mb = app_test::children_peak_memory_mb(process.processId());
    }
    process.kill();
    process.waitForFinished(10000);
    for (const QFileInfo& picture : QDir(home.path("www/shoe")).entryInfoList({"*.jpg"}))
        f.published_bytes += picture.size();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3, photo_count = 3;
    QString program = QStringLiteral(ROTAVUE_PROGRAM);
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--runs")
            runs = arguments[i + 1].toInt();
        else if (arguments[i] == "--photos")
            photo_count = arguments[i + 1].toInt();
        else if (arguments[i] == "--program")
            program = arguments[i + 1];
    }
    fixtures::scratch files;
    if (!bench::write_sample_photo(files.path("sample.jpg"), 6000, 4000)) {
        std::fprintf(stderr, "compressed_texts_benchmark: the sample photograph could not be written\n");
        return 1;
    }
    const qv::freeimage_bitmap sample(FreeImage_Load(FIF_JPEG, files.path("sample.jpg").toUtf8().constData(), 0));
    fixtures::save(sample.get(), FIF_PNG, files.path("plain.png"));
    const fixtures::bytes plain = fixtures::read_file(files.path("plain.png"));
    const std::vector<std::pair<const char*, fixtures::bytes>> kinds = {
        {"without texts:", plain},
        {"with 8 texts of 8 MB:", fixtures::with_compressed_texts(plain, 8, 8'000'000)},
        {"with a description of 8 MB:", fixtures::with_compressed_texts(plain, 1, 8'000'000, "Description")},
    };
    std::printf("A series of %d PNGs of 6000 x 4000 (%.1f MB each), exported as JPEG pictures (preview and full size);\n"
                "seconds from the request to the answer, peaks of the program and of ExifTool, published pictures:\n",
                photo_count, plain.size() / 1e6);
    for (const auto& [kind, photo] : kinds) {
        for (int run = 0; run < runs; ++run) {
            const app_test::program_home home;
            home.store_output_boxes(1000, 3000, true);
            QStringList photos;
            for (int i = 0; i < photo_count; ++i) {
                photos << home.path(QStringLiteral("photos/%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
                fixtures::write_file(photos.back(), photo);
            }
            const figures f = export_once(program, home, photos);
            std::printf("%-28s %s  %6.2f s  program %5ld MB  ExifTool %5ld MB  pictures %7.1f MB\n", kind,
                        qPrintable(f.result), f.seconds,
                        f.program_mb, f.exiftool_mb, f.published_bytes / 1e6);
            std::fflush(stdout);
        }
    }
    return 0;
}
