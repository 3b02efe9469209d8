// The remote-control wire format, byte for byte, and what a payload may hold.
#include "ipc_test_support.h"

#include <qv/services/ipc_wire.h>

#include <QDataStream>
#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

using qv::ipc_wire::decode_payload;
using qv::ipc_wire::encode_payload;
using qv::ipc_wire::encode_record;

QByteArray utf16be(const char* text) {
    QByteArray bytes;
    for (const char* c = text; *c != '\0'; ++c)
        bytes.append('\0').append(*c);
    return bytes;
}

TEST(ipc_wire, action_done_record_is_the_documented_70_bytes) {
    const QByteArray record = encode_record("ActionDone", encode_payload({{"Name", "Export"}}));
    const QByteArray expected = QByteArray::fromHex("00000014") + utf16be("ActionDone") +
                                QByteArray::fromHex("0000002a") +  // payload length 42
                                QByteArray::fromHex("00000008" "00" "00000001" "00000008") + utf16be("Name") +
                                QByteArray::fromHex("0000000a" "00" "0000000c") + utf16be("Export");
    EXPECT_EQ(record.size(), 70);
    EXPECT_EQ(record.toHex(' '), expected.toHex(' '));
}

TEST(ipc_wire, map_entries_go_from_the_greatest_key_down) {
    const QByteArray payload = encode_payload({{"A", 1}, {"B", 2}});
    EXPECT_LT(payload.indexOf(utf16be("B")), payload.indexOf(utf16be("A")));
    EXPECT_EQ(decode_payload(payload).toMap(), (QVariantMap{{"A", 1}, {"B", 2}}));
}

// Bytes of a data stream of the channel's version, written by `write`.
QByteArray stream_bytes(const std::function<void(QDataStream&)>& write) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(qv::ipc_wire::stream_version);
    write(stream);
    return bytes;
}

QByteArray nested_lists(int depth) {
    return stream_bytes([depth](QDataStream& s) {
        for (int i = 0; i < depth; ++i)
            s << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        s << quint32(QMetaType::Int) << qint8(0) << qint32(7);
    });
}

TEST(ipc_wire, payloads_decode_only_when_they_hold_a_readable_variant) {
    struct payload_case {
        const char* name;
        QByteArray payload;
        bool valid;
    };
    const QVariantMap files{{"Files", QStringList{"/a.jpg", "/b.jpg"}}, {"VLayers", 2}, {"Ok", true},
                            {"List", QVariantList{1.5, QString("x"), QByteArray("raw")}}};
    const std::vector<payload_case> cases = {
        {"argument map of the commands' types", encode_payload(files), true},
        {"text instead of a map", stream_bytes([](QDataStream& s) { s << QVariant(QString("Export")); }), true},
        {"lists nested 20 deep", nested_lists(20), true},
        {"empty payload", QByteArray(), false},
        {"truncated map", encode_payload(files).left(30), false},
        {"list that claims two billion entries",
         stream_bytes([](QDataStream& s) { s << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0x7fffffff); }),
         false},
        {"lists nested 100000 deep", nested_lists(100000), false},
        {"text of odd byte length",
         stream_bytes([](QDataStream& s) { s << quint32(QMetaType::QString) << qint8(0) << quint32(3) << qint8(0); }),
         false},
        {"a type commands do not carry (QDateTime)",
         stream_bytes([](QDataStream& s) { s << QVariant(QDateTime::currentDateTimeUtc()); }), false},
        {"a user type", stream_bytes([](QDataStream& s) { s << quint32(QMetaType::User) << qint8(0) << QByteArray("T"); }),
         false},
    };
    for (const auto& c : cases) {
        const QVariant value = decode_payload(c.payload);
        EXPECT_EQ(value.isValid(), c.valid) << c.name;
    }
    EXPECT_EQ(decode_payload(encode_payload(files)).toMap(), files);
    EXPECT_EQ(decode_payload(nested_lists(20)).toList().size(), 1);
}

}  // namespace
