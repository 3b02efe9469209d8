// A second program on the settings file of the settings store's tests:
//   qv_settings_counter_peer <times>
// takes the counter "count" <times> times through a settings store of its own (the number stored,
// 1 where none is, and stores the next) and prints each number it took on a line of its own.
#include <qv/settings_store.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Rotavue v2");
    const int times = argc == 2 ? std::atoi(argv[1]) : 0;
    qv::settings_store store;
    for (int i = 0; i < times; ++i) {
        int taken = 1;
        store.update_value("count", [&taken](const QVariant& now) {
            taken = now.isValid() ? now.toInt() : 1;
            return taken + 1;
        });
        std::printf("%d\n", taken);
    }
    return 0;
}
