#pragma once
// The remote-control wire format. A message is one Qt data-stream record: the command name as a
// QString, then a payload as a QByteArray; the payload is a second data stream holding one
// QVariant, the argument map. Both streams use data-stream version 17 and big-endian order, so
// peers built on any Qt 5 read the same bytes:
//
//     "ActionDone" {"Name": "Export"}  ->  00 00 00 14 <"ActionDone" in UTF-16BE> 00 00 00 2a <payload>
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace qv::ipc_wire {

// Qt 5.6 to 5.9 write version 17 by default; set explicitly, since later Qt defaults differ.
inline constexpr int stream_version = QDataStream::Qt_5_6;

// Limits of one record. A command name is a short word; the largest payload is a file list.
inline constexpr quint32 max_name_bytes = 4096;
inline constexpr quint32 max_payload_bytes = 16u * 1024u * 1024u;

// The payload of an argument map.
QByteArray encode_payload(const QVariantMap& args);

// The one variant a payload holds, or an invalid variant when the bytes hold none. Only the value
// types a command can carry are read (numbers, bool, char, text, byte arrays, lists and maps of
// them, nested at most 32 deep): the structure is checked before Qt decodes it, so a forged
// count or a deep nesting cannot exhaust memory or the stack.
QVariant decode_payload(const QByteArray& payload);

// One whole record: the name, then the payload.
QByteArray encode_record(const QString& name, const QByteArray& payload);

// Takes whole records off a device (a local socket). A record whose bytes have not all arrived
// stays in the device, inside a rolled-back data-stream transaction, until a later read finds
// the rest. A record whose header cannot start a valid record leaves the stream without framing:
// read() says malformed and the caller drops the connection.
class record_reader {
public:
    enum class result { record, incomplete, malformed };

    explicit record_reader(QIODevice& device);

    result read(QString& name, QByteArray& payload);
    // Why the last read() said malformed.
    const QString& error() const { return error_text; }

private:
    result malformed(QString why);

    QIODevice& device;
    QString error_text;
};

}  // namespace qv::ipc_wire
