// Rotavue's entry: the process-wide Qt state, the application object, the one main window and
// the event loop.
#include <app/application.h>
#include <app/mainwindow.h>

#include <qv/image/allocator_tuning.h>
#include <qv/services/language.h>
#include <qv/services/message_handler.h>
#include <qv/services/proxy_style.h>
#include <qv/services/services_resources.h>

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    // Every later Qt message gets its level prefix.
    qv::install_qt_message_handler(true, false);
    qv::tune_allocator_for_large_images();

    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvane.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Rotavue v2"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Icons and pixmaps of Qt's own take their "@2x" pictures on a screen at 200%.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // No widget draws with OpenGL (one that did, such as a QOpenGLWidget, would need this gone).
    // Without it every window is made ready for GL children, and on X that loads Qt's GL
    // integration and the system's GL driver only to leave them idle: start time, and a driver
    // unloaded at exit whose leaks the sanitizer build can't tell from the program's own.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);

    qv::application<MainWindow> app(argc, argv);

    auto* style = new qv::proxy_style;
    style->set_tooltip_delay(2000);
    QApplication::setStyle(style);

    // Catalogues that are missing leave their translator empty; both are installed all the same.
    qv::init_services_resources();
    const QString language = qv::get_language_suffix(QStringLiteral("lang"));
    auto* qt_catalogue = new QTranslator(&app);
    qt_catalogue->load(QStringLiteral("qt_") + language, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(qt_catalogue);
    auto* toolkit_catalogue = new QTranslator(&app);
    toolkit_catalogue->load(QStringLiteral(":/translations/toolkit_") + language);
    QCoreApplication::installTranslator(toolkit_catalogue);

    int result = 0;
    {
        MainWindow window;
        app.main_window = &window;
        window.show();
        result = QApplication::exec();
        app.main_window = nullptr;
    }
    return result;
}
