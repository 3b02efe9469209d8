/*
 * Frames remote-control messages in QDataStream format. A record is a QString name followed by a
 * QByteArray payload, and the payload is a serialized QVariant map. Reading passes two guards:
 * record_reader peeks at both length prefixes and waits until the whole record is buffered before
 * the stream reads it, and decode_payload first walks the payload with variant_check, which
 * accepts only a fixed set of types nested to a bounded depth. Neither guard allocates for a
 * length that the buffered bytes cannot back.
 */
#include <qv/services/ipc_wire.h>

#include <QtEndian>
#include <functional>

namespace qv::ipc_wire {

namespace {

// QDataStream writes this length for a null QString or QByteArray, and no bytes follow it.
constexpr quint32 null_length = 0xffffffffu;
// Bounds the recursion of variant(): a container at this depth is refused before its count is
// read.
constexpr int max_nesting = 32;

// Walks a payload's variant without building it. Each element of a container consumes at least
// four bytes or fails, so the walk ends within the payload's length whatever its counts claim.
class variant_check {
public:
    explicit variant_check(const QByteArray& payload) : stream(payload) { stream.setVersion(stream_version); }

    bool holds_a_variant() { return variant(0); }

private:
    bool ok() const { return stream.status() == QDataStream::Ok; }

    bool skip(quint32 bytes) {
        // Comparing against what the buffer holds first means a forged length fails here instead
        // of skipping past the end.
        if (bytes > quint32(stream.device()->bytesAvailable()))
            return false;
        return stream.skipRawData(int(bytes)) == int(bytes);
    }

    // A QString (UTF-16, so an even byte count) or a QByteArray: length, then the bytes.
    bool length_and_bytes(bool utf16) {
        quint32 bytes = 0;
        stream >> bytes;
        if (!ok())
            return false;
        if (bytes == null_length)
            return true;
        if (utf16 && bytes % 2 != 0)
            return false;
        return skip(bytes);
    }

    bool sequence(int depth, const std::function<bool()>& element) {
        // The top-level variant is depth 0 and its elements are depth 1, so with 32 as the limit,
        // lists nested 32 deep pass and the 33rd level fails.
        if (depth >= max_nesting)
            return false;
        quint32 count = 0;
        stream >> count;
        if (!ok())
            return false;
        for (quint32 i = 0; i < count; ++i)
            if (!element())
                return false;
        return true;
    }

    bool variant(int depth) {
        quint32 type = 0;
        qint8 is_null = 0;
        // Every variant starts with its type id and a null flag; the flag is read but not checked.
        stream >> type >> is_null;
        if (!ok())
            return false;
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::Bool:
            return skip(1);
        case QMetaType::QChar:
            return skip(2);
        case QMetaType::Int:
        case QMetaType::UInt:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return skip(8);
        case QMetaType::QString:
            return length_and_bytes(true);
        case QMetaType::QByteArray:
            return length_and_bytes(false);
        case QMetaType::QStringList:
            return sequence(depth, [this] { return length_and_bytes(true); });
        case QMetaType::QVariantList:
            return sequence(depth, [this, depth] { return variant(depth + 1); });
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            // Each map or hash entry is a UTF-16 key followed by a value variant one level deeper.
            return sequence(depth, [this, depth] { return length_and_bytes(true) && variant(depth + 1); });
        // Any other type id fails the walk, so QDataStream is never asked to build a type the walk
        // cannot bound.
        default:
            return false;
        }
    }

    QDataStream stream;
};

}  // namespace

QByteArray encode_payload(const QVariantMap& args) {
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // Encoder and decoder must use the same stream_version, or values may be laid out differently.
    stream.setVersion(stream_version);
    stream << QVariant(args);
    return payload;
}

QVariant decode_payload(const QByteArray& payload) {
    if (!variant_check(payload).holds_a_variant())
        return {};
    QDataStream stream(payload);
    stream.setVersion(stream_version);
    QVariant value;
    stream >> value;
    // Both a failed walk and a failed real read give an invalid QVariant, which callers see as an
    // empty map.
    return stream.status() == QDataStream::Ok ? value : QVariant();
}

QByteArray encode_record(const QString& name, const QByteArray& payload) {
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream.setVersion(stream_version);
    // No record length is written: the two length prefixes of the name and the payload frame the
    // record, which is what record_reader reads back.
    stream << name << payload;
    return record;
}

record_reader::record_reader(QIODevice& device) : device(device) {}

// Stores the reason for error() and returns malformed, so each rejection is a single return.
record_reader::result record_reader::malformed(QString why) {
    error_text = std::move(why);
    return result::malformed;
}

record_reader::result record_reader::read(QString& name, QByteArray& payload) {
    // The two lengths are checked before the data stream reads: it would otherwise wait for (and
    // buffer) whatever a forged length claims.
    const QByteArray name_header = device.peek(4);
    // With fewer than four bytes, nothing is consumed; the next call sees the same prefix plus
    // whatever has arrived since.
    if (name_header.size() < 4)
        return result::incomplete;
    // QDataStream writes lengths big-endian, so the prefix is decoded by hand without moving the
    // device.
    const quint32 name_bytes = qFromBigEndian<quint32>(name_header.constData());
    quint32 name_span = 0;
    if (name_bytes != null_length) {
        if (name_bytes % 2 != 0)
            return malformed(QStringLiteral("command name of odd length %1").arg(name_bytes));
        if (name_bytes > max_name_bytes)
            return malformed(QStringLiteral("command name of %1 bytes, more than %2").arg(name_bytes).arg(max_name_bytes));
        name_span = name_bytes;
    }
    // For a 10-character name (20 bytes) the header is 4 + 20 + 4 = 28 bytes, and its last four
    // hold the payload length; a null name gives 8.
    const qint64 through_payload_length = 4 + qint64(name_span) + 4;
    const QByteArray header = device.peek(through_payload_length);
    if (header.size() < through_payload_length)
        return result::incomplete;
    const quint32 payload_bytes = qFromBigEndian<quint32>(header.constData() + through_payload_length - 4);
    if (payload_bytes != null_length && payload_bytes > max_payload_bytes)
        return malformed(
            QStringLiteral("payload of %1 bytes, more than %2").arg(payload_bytes).arg(max_payload_bytes));
    // Until the whole record is there, nothing is read: a large record that arrives over many
    // reads would otherwise be decoded again from its start at every read.
    const qint64 payload_span = payload_bytes == null_length ? 0 : qint64(payload_bytes);
    // With a 100-byte payload after that 28-byte header, the record is read only once 128 bytes
    // are buffered.
    if (device.bytesAvailable() < through_payload_length + payload_span)
        return result::incomplete;

    QDataStream stream(&device);
    stream.setVersion(stream_version);
    // The transaction lets the stream restore the device to the record's start when the read falls
    // short.
    stream.startTransaction();
    stream >> name >> payload;
    if (stream.commitTransaction())
        return result::record;
    // commitTransaction rolls back on ReadPastEnd, so those bytes stay buffered for the next call.
    if (stream.status() == QDataStream::ReadPastEnd)
        return result::incomplete;
    return malformed(QStringLiteral("record the data stream cannot read"));
}

}  // namespace qv::ipc_wire
