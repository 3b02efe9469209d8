// Fuzzes the remote-control records as a peer sends them: framing and payload, through the
// endpoint's own reading (ipc::read_records, the record reader and the payload decoder) on a
// sequential device fed in parts as a socket delivers them, with callbacks that use the
// arguments and answer. A crash, a sanitizer report or an allocation beyond libFuzzer's
// -malloc_limit_mb (scripts/fuzz.sh sets it) is a finding.
//
// The first input byte sets the size of the parts the rest arrives in (0: all at once).
#include <qv/services/ipc.h>

#include <QBuffer>
#include <QIODevice>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The bytes of a peer as a local socket hands them over: sequential, more arriving later.
class peer_bytes : public QIODevice {
public:
    peer_bytes() { open(QIODevice::ReadOnly); }

    void arrive(const char* data, qint64 size) { pending.append(data, int(size)); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pending.size() - taken + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 count = std::min<qint64>(max, pending.size() - taken);
        std::memcpy(out, pending.constData() + taken, size_t(count));
        taken += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray pending;
    qint64 taken = 0;
};

// An endpoint whose peer is the bytes above; replies are written into a buffer.
class fuzz_endpoint : public qv::ipc {
public:
    fuzz_endpoint() {
        replies.open(QIODevice::WriteOnly);
        for (const char* name : {"DoAction", "SetPath", "LoadFiles"})
            register_callback(name, [this](const IPCFunctionArgsType& args) { use(args); });
        register_callback("Empty", {});
    }

    bool take(QIODevice& device) { return read_records(device); }
    void peer_left(QIODevice& device) { drop_incomplete_record(device); }

    bool is_connected() const override { return true; }
    void do_call(const QString& name, const QByteArray& payload) override { write_record(replies, name, payload); }

private:
    // What the application's commands do with their arguments, then the reply.
    void use(const IPCFunctionArgsType& args) {
        qsizetype sum = 0;
        for (auto entry = args.cbegin(); entry != args.cend(); ++entry) {
            sum += entry.key().size() + entry.value().toString().size() + entry.value().toInt();
            sum += entry.value().toStringList().join(QLatin1Char('\n')).size();
            for (const QVariant& element : entry.value().toList())
                sum += element.toString().size();
        }
        call(QStringLiteral("ActionDone"), {{QStringLiteral("Name"), QStringLiteral("Export")},
                                            {QStringLiteral("Size"), qlonglong(sum)}});
        if (replies.size() > (1 << 20))
            replies.seek(0);
    }

    QBuffer replies;
};

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The endpoint logs every command; the text is still composed, only not printed.
    qInstallMessageHandler(discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t part = data[0] == 0 ? size : data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    fuzz_endpoint endpoint;
    peer_bytes peer;
    for (std::size_t at = 0; at < length; at += part) {
        peer.arrive(bytes + at, qint64(std::min(part, length - at)));
        if (!endpoint.take(peer))
            return 0;  // unframeable: the server drops the peer here
    }
    endpoint.peer_left(peer);
    return 0;
}
