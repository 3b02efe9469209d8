/*
 * Assembles a support text from the operating system name, the build ABI, the compiler that built
 * this file and the version table, and binds it to a shortcut that shows it in an information box.
 */
#include <qv/services/app_info_box.h>

#include <qv/image/unattended.h>
#include <qv/services/git_version.h>
#include <qv/widgets/message_box.h>

#include <QKeySequence>
#include <QShortcut>
#include <QSysInfo>

namespace qv::application_information_box {

namespace {

// Chosen at compile time: clang gives its full version string, any other compiler the GCC version
// macros as major.minor.patch.
QString compiler_line() {
#if defined(__clang__)
    return QStringLiteral("clang Version: %1\n").arg(QStringLiteral(__clang_version__));
#else
    return QStringLiteral("gcc Version: %1.%2.%3\n").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#endif
}

}  // namespace

QString text() {
    return QStringLiteral("OS: %1\n").arg(QSysInfo::prettyProductName()) +
           QStringLiteral("ABI: %1\n").arg(QSysInfo::buildAbi()) + compiler_line() + QStringLiteral("\n") +
           QString::fromStdString(git_version::versions_formatted());
}

void install(QWidget* widget) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), widget, nullptr, nullptr,
                                   Qt::WindowShortcut);
    // Widens the context given at construction so the shortcut fires while any window of the
    // application is active.
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [widget] {
        const asked_at_screen asked;
        // The text is built afresh at each press, so it reflects the system as it is then.
        message_box::information(widget, QStringLiteral("Application Information"), text(), QMessageBox::Ok,
                                 QMessageBox::NoButton);
    });
}

}  // namespace qv::application_information_box
