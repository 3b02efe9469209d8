// The soak benchmark: the real program in remote mode, driven over its socket for a long run, as a
// service that exports all day drives it. It prints the memory the program holds (VmRSS and
// RssAnon of /proc/PID/status) after the first cycle, after 200 and after N cycles (2000 by
// default), for two kinds of cycle, each in a program of its own:
//   - Reset, LoadFiles of 6 photographs, ExportLocation, OutputFolder, Export and its answer;
//   - Reset and LoadFiles of the 6 photographs only (every 20 cycles a Reset and an Export of no
//     photographs, answered "error" at once, keeps the controller from running ahead).
// Then the time from sending LoadFiles of 10,000 paths that don't exist and an Export until the
// "error" answer. Memory that levels off after the first few hundred cycles is what to see.
//
// Usage: soak_benchmark [--cycles N] [--missing N] [--program PATH]
// (--program runs another build of the program, an older one for a comparison.)
#include "export_fixtures.h"
#include "program_home.h"
#include "remote_test_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using app_test::remote_test_client;

constexpr int photo_count = 6;
constexpr int answer_timeout_ms = 600000;

struct memory {
    long rss_mb = -1;
    long anon_mb = -1;
};

// The built program in remote mode, offscreen, connected to a controller.
class program_run {
public:
    explicit program_run(const QString& program) {
        process.setProcessEnvironment(home.environment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(home.path("err.txt"));
        process.start(program, {"--enable-remote"});
        process.waitForStarted();
    }
    ~program_run() {
        process.kill();  // offscreen there is no window to close
        process.waitForFinished(10000);
    }

    bool connect() { return controller.connect_to(home.socket(), 120000); }

    QStringList make_photos() const {
        QStringList photos;
        for (int i = 0; i < photo_count; ++i) {
            photos << home.path(QStringLiteral("photos/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
            export_fixtures::write_tagged_jpeg(photos.back(), {1600, 1067}, QColor::fromHsv(i * 50, 180, 200));
        }
        return photos;
    }

    // Waits for the next answer; its "Result", or "none" when none came.
    QString answer() {
        const std::size_t before = controller.received.size();
        if (!controller.wait_for_messages(before + 1, answer_timeout_ms))
            return QStringLiteral("none");
        return controller.received.back().args.value("Result").toString();
    }

    memory held() const {
        return {app_test::process_memory_mb(process.processId(), "VmRSS"),
                app_test::process_memory_mb(process.processId(), "RssAnon")};
    }

    app_test::program_folders home;
    QProcess process;
    remote_test_client controller;
};

struct soak_figures {
    bool ok = true;
    double seconds = 0;
    std::vector<std::pair<int, memory>> at;
};

// `cycles` cycles of one kind; memory at the first cycle, at 200 and at the end.
soak_figures soak(const QString& program, bool with_export, int cycles) {
    soak_figures figures;
    program_run run(program);
    if (!run.connect()) {
        std::fprintf(stderr, "soak_benchmark: the program's socket did not answer\n");
        figures.ok = false;
        return figures;
    }
    const QStringList photos = run.make_photos();
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 1; cycle <= cycles && figures.ok; ++cycle) {
        run.controller.send("DoAction", {{"Name", "Reset"}});
        run.controller.send("LoadFiles", {{"Files", photos}});
        const bool checkpoint = cycle == 1 || cycle == 200 || cycle == cycles;
        if (with_export) {
            run.controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", run.home.path("www")}});
            run.controller.send("SetPath", {{"Name", "OutputFolder"}, {"Value", "spin"}});
            run.controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
            const QString result = run.answer();
            if (result != QLatin1String("ok")) {
                std::fprintf(stderr, "soak_benchmark: export %d answered %s\n", cycle, qPrintable(result));
                figures.ok = false;
            }
        } else if (cycle % 20 == 0 || checkpoint) {
            // The list is emptied once more and an export of nothing answers at once: every
            // command sent before it has run.
            run.controller.send("DoAction", {{"Name", "Reset"}});
            run.controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
            figures.ok = run.answer() == QLatin1String("error");
        }
        if (checkpoint) {
            QThread::msleep(500);  // the thumbnails of the last cycle are made
            QCoreApplication::processEvents();
            figures.at.emplace_back(cycle, run.held());
        }
    }
    figures.seconds = clock.elapsed() / 1000.0;
    return figures;
}

// Seconds from sending `count` paths that don't exist and an Export until the answer; -1 when
// the answer was not "error".
double missing_paths(const QString& program, int count) {
    program_run run(program);
    if (!run.connect())
        return -1;
    QStringList missing;
    for (int i = 0; i < count; ++i)
        missing << run.home.path(QStringLiteral("gone/photo%1.jpg").arg(i));
    QThread::msleep(500);
    QElapsedTimer clock;
    clock.start();
    run.controller.send("LoadFiles", {{"Files", missing}});
    run.controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", run.home.path("www")}});
    run.controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    const QString result = run.answer();
    const double seconds = clock.elapsed() / 1000.0;
    return result == QLatin1String("error") ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto value = [&](const char* name, int fallback) {
        const int at = arguments.indexOf(name);
        return at >= 0 ? std::max(1, arguments.value(at + 1).toInt()) : fallback;
    };
    const int cycles = std::max(200, value("--cycles", 2000));
    const int missing = value("--missing", 10000);
    const int program_at = arguments.indexOf("--program");
    const QString program = program_at >= 0 ? arguments.value(program_at + 1) : QStringLiteral(ROTAVUE_PROGRAM);

    bool ok = true;
    std::printf("The program in remote mode, driven over its socket; memory of its process in MB (VmRSS / RssAnon)\n");
    std::printf("%-58s%14s%14s%14s%10s\n", "cycle", "after 1", "after 200", "after N", "seconds");
    for (const bool with_export : {true, false}) {
        const soak_figures figures = soak(program, with_export, cycles);
        ok = ok && figures.ok;
        const char* kind = with_export ? "Reset + LoadFiles of 6 photographs + Export"
                                       : "Reset + LoadFiles of 6 photographs";
        std::printf("%-58s", QStringLiteral("%1, N = %2").arg(kind).arg(cycles).toUtf8().constData());
        for (const auto& [cycle, held] : figures.at)
            std::printf("%14s", QStringLiteral("%1 / %2").arg(held.rss_mb).arg(held.anon_mb).toUtf8().constData());
        for (std::size_t missing_column = figures.at.size(); missing_column < 3; ++missing_column)
            std::printf("%14s", "-");  // N = 200, or the run stopped early
        std::printf("%10.1f%s\n", figures.seconds, figures.ok ? "" : "  (failed)");
        std::fflush(stdout);
    }
    const double seconds = missing_paths(program, missing);
    ok = ok && seconds >= 0;
    std::printf("\nExport of %d paths that don't exist, LoadFiles sent until the \"error\" answer: ", missing);
    if (seconds < 0)
        std::printf("failed\n");
    else
        std::printf("%.2f s (%.0f us a path)\n", seconds, seconds / missing * 1e6);
    return ok ? 0 : 1;
}
