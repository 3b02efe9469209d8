#pragma once
// The Qt message handler: every qDebug, qInfo, qWarning, qCritical and qFatal becomes one line
// with a level prefix, debug, info and warning lines on standard output, critical and fatal ones
// on standard error (std::cout and std::cerr, so that a log window capturing them sees them).
#include <QString>
#include <QtGlobal>

namespace qv {

// `install` true installs qv::qt_message_handler, false gives Qt its default handler back.
// `with_context` appends " (file:line, function)" to lines whose context names file and function.
void install_qt_message_handler(bool install, bool with_context);

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

}  // namespace qv
