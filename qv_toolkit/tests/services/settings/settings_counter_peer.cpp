// A second program on the settings file of the settings store's tests:
//   qv_settings_counter_peer <times>
// takes the counter "count" <times> times through a settings store of its own (the number stored,
// 1 where none is, and stores the next) and prints each number it took on a line of its own;
//   qv_settings_counter_peer until-input-ends [key]
// takes it (or the counter `key`) again and again, without a pause, until its standard input ends
// (a program that only saves), printing each number it took; a take that is refused is said on
// standard error, and the next one is tried;
//   qv_settings_counter_peer hold-qt-lock
// holds the lock Qt takes beside the settings file for its writes, prints "held", and lets it go
// once its standard input ends.
#include <qv/services/settings/settings_files.h>
#include <qv/services/settings/settings_store.h>

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>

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
    const bool until_input_ends = (argc == 2 || argc == 3) && std::strcmp(argv[1], "until-input-ends") == 0;
    const QString key = until_input_ends && argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("count");
    const auto input_ended = [] {
        pollfd input{0, POLLIN, 0};
        return ::poll(&input, 1, 0) > 0;
    };
    const int times = argc == 2 && !until_input_ends ? std::atoi(argv[1]) : 0;
    qv::settings_store store;
    for (int i = 0; until_input_ends ? !input_ended() : i < times; ++i) {
        int taken = 1;
        const QString not_taken = store.update_counter(key, [&taken](const QVariant& now) {
            taken = now.isValid() ? now.toInt() : 1;
            return taken + 1;
        });
        if (!not_taken.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(not_taken));
            if (until_input_ends)
                continue;
            return 1;
        }
        std::printf("%d\n", taken);
        std::fflush(stdout);
    }
    return 0;
}
