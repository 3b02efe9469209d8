// The "LoadFiles" benchmark: how long the window takes to take a list of paths handed over by a
// remote command, with the window's event loop held up meanwhile. 1,000, 4,000 and 10,000 paths
// of existing photographs in shuffled order, each list sent as one command over the real socket
// to a window of the default configuration (offscreen); timed from the send until the list is
// sorted, without repeats and shown. The time should grow with the paths, not with their square.
//
// Usage: load_files_benchmark [--runs N]
#include "measure.h"
#include "remote_test_client.h"

#include <app/application.h>
#include <app/mainwindow.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

int runs_from(const QStringList& arguments) {
    const int at = arguments.indexOf(QStringLiteral("--runs"));
    return at >= 0 && at + 1 < arguments.size() ? std::max(1, arguments[at + 1].toInt()) : 3;
}

// `count` copies of one small JPEG in `folder`, named so that natural order matters
// ("photo2" before "photo10"); their paths in shuffled order.
QStringList make_photos(const QString& folder, int count) {
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 60));
    const QString first = folder + QStringLiteral("/photo1.jpg");
    image.save(first, "JPG", 80);
    QStringList paths{first};
    for (int i = 2; i <= count; ++i) {
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        QFile::copy(first, path);
        paths << path;
    }
    std::mt19937 random(7);
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Settings, cache and the socket of this run's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Rotavue v2"));
    qv::application<MainWindow> app(argc, argv);
    const int runs = runs_from(QCoreApplication::arguments());

    const std::vector<int> sizes{1000, 4000, 10000};
    const QStringList all = make_photos(home.filePath(QStringLiteral("photos")), sizes.back());

    // The window captures standard output into its log: the figures go to a copy of it.
    std::FILE* const figures = fdopen(dup(STDOUT_FILENO), "w");
    if (figures == nullptr)
        return 1;
    MainWindow window;
    window.start_remote_control(home.filePath(QStringLiteral("rotavue.ipc")));
    app_test::remote_test_client controller;
    if (!controller.connect_to(home.filePath(QStringLiteral("rotavue.ipc")))) {
        std::fprintf(figures, "load_files_benchmark: the window's socket did not answer\n");
        return 1;
    }

    std::fprintf(figures, "\"LoadFiles\" of existing photographs in shuffled order, one command, %d runs, median\n", runs);
    for (const int count : sizes) {
        QStringList paths = all.mid(0, count);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            window.reset_clicked();
            times.push_back(bench::seconds_of([&] {
                controller.send(QStringLiteral("LoadFiles"), {{QStringLiteral("Files"), paths}});
                stk_test::wait_until([&] { return window.images.size() == std::size_t(count); }, 600000);
            }));
        }
        if (window.images.size() != std::size_t(count)) {
            std::fprintf(figures, "load_files_benchmark: %zu photographs in the list, not %d\n", window.images.size(),
                         count);
            return 1;
        }
        const double seconds = bench::median(times);
        std::fprintf(figures, "  %6d paths  %8.3f s  %7.1f us a path\n", count, seconds, seconds / count * 1e6);
        std::fflush(figures);
    }
    std::fclose(figures);
    return 0;
}
