// The settings benchmark (not a test): what one save of the settings store costs on the disk the
// settings folder lies on (the build folder's, else the folder given), as an export's number takes
// it (a value read and written back in one step) and as a plain change is written. Medians of 101
// saves, with the quickest and slowest.
//   settings_save_bench [folder [files]]
// With a number of files, that many other files lie beside the settings (a shared folder of a
// file server that holds more than them).
#include <qv/services/settings/settings_store.h>

#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Rotavue v2"));
    const QStringList arguments = QCoreApplication::arguments();
    QTemporaryDir home(arguments.size() > 1 ? arguments.at(1) + QStringLiteral("/settings-bench-XXXXXX")
                                            : QDir::currentPath() + QStringLiteral("/settings-bench-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "settings_save_bench: no folder for the settings\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const int others = arguments.size() > 2 ? arguments.at(2).toInt() : 0;
    const QString folder = home.filePath(QStringLiteral("Quorvane"));
    QDir().mkpath(folder);
    for (int i = 0; i < others; ++i) {
        QFile other(folder + QStringLiteral("/notes %1.txt").arg(i));
        if (!other.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "settings_save_bench: %s can't be made\n", qPrintable(other.fileName()));
            return 1;
        }
    }
    qv::settings_store store;
    store.set_values({{QStringLiteral("export_name"), QStringLiteral("mine")}, {QStringLiteral("rotavue_id"), 1}});

    constexpr int runs = 101;
    std::vector<double> numbered;
    std::vector<double> changed;
    for (int i = 0; i < runs; ++i) {
        numbered.push_back(bench::seconds_of([&store] {
            const QString refused = store.update_counter(QStringLiteral("rotavue_id"),
                                                       [](const QVariant& now) { return QVariant(now.toInt() + 1); });
            if (!refused.isEmpty())
                std::fprintf(stderr, "refused: %s\n", qPrintable(refused));
        }));
        changed.push_back(bench::seconds_of([&store, i] { store.set_value(QStringLiteral("path_save"), QString::number(i)); }));
    }
    const auto report = [](const char* what, const std::vector<double>& seconds) {
        std::printf("%-34s median %6.2f ms   quickest %6.2f ms   slowest %6.2f ms\n", what, 1000 * bench::median(seconds),
                    1000 * *std::min_element(seconds.begin(), seconds.end()),
                    1000 * *std::max_element(seconds.begin(), seconds.end()));
    };
    std::printf("Settings saves in %s, beside %d other files, %d each:\n", qPrintable(home.path()), others, runs);
    report("an export's number (one step)", numbered);
    report("a plain change", changed);
    return 0;
}
