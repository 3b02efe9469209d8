// Renders the main window at its start size, and the settings dialog, into PNG files:
//     mainwindow_screenshot <folder> <name prefix>
// writes <folder>/<prefix>_mainwindow.png and <folder>/<prefix>_settings.png. The settings
// store is a temporary one, so the window shows the defaults.
#include <app/application.h>
#include <app/dialog_settings.h>
#include <app/mainwindow.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <name prefix>\n", argv[0]);
        return 2;
    }
    QTemporaryDir private_home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(private_home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(private_home.filePath("cache")));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Rotavue v2"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    // The window takes command-line arguments as photographs: it gets none.
    int app_argc = 1;
    qv::application<MainWindow> app(app_argc, argv);
    QDir().mkpath(folder);

    bool saved = true;
    {
        MainWindow window;
        window.show();
        QTest::qWait(50);
        saved = window.grab().save(folder + QStringLiteral("/%1_mainwindow.png").arg(prefix)) && saved;

        dialog_settings dialog(&window);
        dialog.show();
        QTest::qWait(50);
        saved = dialog.grab().save(folder + QStringLiteral("/%1_settings.png").arg(prefix)) && saved;
        dialog.close();
        window.close();
    }
    if (!saved)
        std::fprintf(stderr, "could not write the screenshots into %s\n", argv[1]);
    return saved ? 0 : 1;
}
