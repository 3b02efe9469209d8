/*
 * Routes Qt messages to the standard streams. Installing the handler stores the context flag in an
 * atomic that any thread may read. The handler picks a prefix and a stream by level, builds the
 * whole line, then writes and flushes it under one mutex.
 */
#include <qv/services/message_handler.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

namespace qv {

namespace {

std::atomic<bool> with_context_flag{false};

}  // namespace

void install_qt_message_handler(bool install, bool with_context) {
    // Stored before the handler goes in, so the first message it handles already sees the setting.
    with_context_flag = with_context;
    qInstallMessageHandler(install ? &qt_message_handler : nullptr);
}

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* prefix = nullptr;
    std::ostream* stream = nullptr;
    switch (type) {
    case QtDebugMsg:
        prefix = "Debug: ";
        stream = &std::cout;
        break;
    case QtInfoMsg:
        prefix = "Info: ";
        stream = &std::cout;
        break;
    case QtWarningMsg:
        prefix = "Warning: ";
        stream = &std::cout;
        break;
    case QtCriticalMsg:
        prefix = "Critical: ";
        stream = &std::cerr;
        break;
    case QtFatalMsg:
        prefix = "Fatal: ";
        stream = &std::cerr;
        break;
    }
    // A message type outside the five cases leaves the stream null and is dropped.
    if (stream == nullptr)
        return;

    const QByteArray local = message.toLocal8Bit();
    std::string line = prefix;
    // strlen stops at the first zero byte of the local encoding.
    line.append(local.constData(), std::strlen(local.constData()));
    if (with_context_flag && context.file != nullptr && context.function != nullptr) {
        line += " (";
        line += context.file;
        line += ':';
        line += std::to_string(context.line);
        line += ", ";
        line += context.function;
        line += ')';
    }
    line += '\n';

    // Messages come from any thread; one lock keeps each line whole.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    stream->write(line.data(), std::streamsize(line.size()));
    // Flushed per line, so lines reach the stream in order and a fatal message is out before Qt
    // aborts.
    stream->flush();
}

}  // namespace qv
