// A second program on the settings file of the settings store's tests:
//   qv_settings_counter_peer <times>
// takes the counter "count" <times> times through a settings store of its own (the number stored,
// 1 where none is, and stores the next) and prints each number it took on a line of its own;
//   qv_settings_counter_peer hold-qt-lock
// holds the lock Qt takes beside the settings file for its writes, prints "held", and lets it go
// once its standard input ends.
#include <qv/services/settings_files.h>
#include <qv/services/settings_store.h>

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Rotavue v2");
    if (argc == 2 && std::strcmp(argv[1], "hold-qt-lock") == 0) {
        QLockFile qt_lock(qv::default_scope_files().front() + QStringLiteral(".lock"));
        if (!qt_lock.tryLock(10000))
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    const int times = argc == 2 ? std::atoi(argv[1]) : 0;
    qv::settings_store store;
    for (int i = 0; i < times; ++i) {
        int taken = 1;
        const QString not_taken = store.update_value("count", [&taken](const QVariant& now) {
            taken = now.isValid() ? now.toInt() : 1;
            return taken + 1;
        });
        if (!not_taken.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(not_taken));
            return 1;
        }
        std::printf("%d\n", taken);
    }
    return 0;
}
