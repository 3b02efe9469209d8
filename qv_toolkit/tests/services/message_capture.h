/*
 * Swaps Qt's message handler for a static recorder while an instance lives, and puts the earlier
 * handler back when it ends. The recorded list is one function-local static shared by every
 * instance, so has, count and all read whatever any capture has recorded since the latest one was
 * made.
 */
#pragma once
// Collects the Qt messages logged while it lives, in place of the installed handler.
#include <QString>
#include <QtGlobal>
#include <vector>

namespace services_test {

struct logged_message {
    QtMsgType type;
    QString text;
};

class message_capture {
public:
    // The list is static because qInstallMessageHandler takes a plain function. Clearing it here
    // starts each capture empty, and also drops what an earlier capture that still lives had
    // recorded.
    message_capture() : previous(qInstallMessageHandler(&record)) { messages().clear(); }
    // Restores the handler that was installed when this capture was made, so nested captures must
    // end in reverse order. Otherwise the recorder stays installed after both are gone.
    ~message_capture() { qInstallMessageHandler(previous); }
    message_capture(const message_capture&) = delete;
    message_capture& operator=(const message_capture&) = delete;

    // Whether a message of `type` containing `part` was logged.
    bool has(QtMsgType type, const QString& part) const {
        for (const logged_message& message : messages())
            if (message.type == type && message.text.contains(part))
                return true;
        return false;
    }
    int count(QtMsgType type) const {
        int found = 0;
        for (const logged_message& message : messages())
            found += message.type == type ? 1 : 0;
        return found;
    }
    const std::vector<logged_message>& all() const { return messages(); }

private:
    static std::vector<logged_message>& messages() {
        static std::vector<logged_message> list;
        return list;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        messages().push_back({type, text});
    }

    QtMessageHandler previous;
};

}  // namespace services_test
