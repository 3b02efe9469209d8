// A server and its peers over real local sockets: commands and replies, batches, records split
// across writes, data that cannot be framed, a second peer, a peer that leaves while its command
// runs, and sending without a connection.
#include "ipc_test_support.h"

#include <qv/services/ipc_client.h>
#include <qv/services/ipc_server.h>
#include <qv/services/ipc_wire.h>

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

using services_test::connect_raw;
using services_test::message_capture;
using services_test::send_raw;
using services_test::settle;
using services_test::wait_until;
using args_type = qv::ipc::IPCFunctionArgsType;

// One command as the server received it, with its decoded arguments.
struct received_command {
    QString name;
    args_type args;
};

// A listening server whose commands "DoAction" and "SetPath" are recorded in order.
class channel : public ::testing::Test {
protected:
    void SetUp() override {
        // Each callback captures its command name by value, so one recording lambda serves both
        // names and records which one arrived. The vector keeps the order of arrival.
        for (const QString command : {"DoAction", "SetPath"})
            server.register_callback(command, [this, command](const args_type& args) {
                received.push_back({command, args});
            });
        // Every test below needs the server listening under its name before any peer connects.
        ASSERT_TRUE(server.listen(name));
    }

    bool received_count(size_t count) {
        // Waits for at least count entries, so extra calls don't fail this wait; tests that need
        // an exact number check the size afterwards.
        return wait_until([&] { return received.size() >= count; });
    }

    static QByteArray record(const QString& command, const args_type& args) {
        // Builds the bytes of one framed record as a peer writes them, so raw sockets can send
        // records whole, split or back to back.
        return qv::ipc_wire::encode_record(command, qv::ipc_wire::encode_payload(args));
    }

    // log is declared first, so it is constructed before the server and destroyed after it.
    message_capture log;
    const QString name = services_test::unique_server_name();
    qv::ipc_server server;
    std::vector<received_command> received;
};

TEST_F(channel, client_and_server_exchange_commands_and_a_reply) {
    qv::ipc_client client;
    std::vector<args_type> replies;
    client.register_callback("ActionDone", [&](const args_type& args) { replies.push_back(args); });
    EXPECT_FALSE(server.is_connected());
    client.use(name);
    // The client reports a connection right after use, but the server only notices once events
    // have run, hence the wait.
    ASSERT_TRUE(client.is_connected());
    ASSERT_TRUE(wait_until([&] { return server.is_connected(); }));

    client.call("DoAction", {{"Name", "Export"}, {"VLayers", 3}});
    ASSERT_TRUE(received_count(1));
    EXPECT_EQ(received[0].name, "DoAction");
    EXPECT_EQ(received[0].args, (args_type{{"Name", "Export"}, {"VLayers", 3}}));
    EXPECT_TRUE(log.has(QtDebugMsg, "Trying to call \"DoAction\" with args"));

    server.call("ActionDone", {{"Name", "Export"}});
    ASSERT_TRUE(wait_until([&] { return !replies.empty(); }));
    EXPECT_EQ(replies[0], (args_type{{"Name", "Export"}}));
    // 70 is the length of the encoded ActionDone record carrying Name Export; the second-peer test
    // expects the same count.
    EXPECT_TRUE(log.has(QtDebugMsg, "Wrote 70 bytes to named pipe"));
}

TEST_F(channel, a_batch_runs_in_order_and_an_unknown_command_does_not_stop_it) {
    QLocalSocket peer;
    ASSERT_TRUE(connect_raw(peer, name));
    // Three records arrive in one write. The unknown one in the middle is skipped with a warning,
    // and the two known ones still run, in order.
    send_raw(peer, record("DoAction", {{"Name", "Reset"}}) + record("Unknown", {}) +
                       record("SetPath", {{"Name", "OutputFolder"}, {"Value", "spin"}}));
    ASSERT_TRUE(received_count(2));
    EXPECT_EQ(received[0].name, "DoAction");
    EXPECT_EQ(received[1].name, "SetPath");
    EXPECT_EQ(received[1].args.value("Value").toString(), "spin");
    EXPECT_TRUE(log.has(QtWarningMsg, "No callback found for command \"Unknown\""));
}

TEST_F(channel, a_record_split_across_two_writes_runs_once_whole) {
    QLocalSocket peer;
    ASSERT_TRUE(connect_raw(peer, name));
    const QByteArray bytes = record("DoAction", {{"Name", "Export"}, {"VLayers", 2}});
    // The splits fall inside the length field, inside the record, and one byte before its end.
    // Nothing may run until the rest arrives, and the absence of critical messages shows that no
    // partial record was taken for malformed data.
    for (const int split : {3, 30, int(bytes.size()) - 1}) {
        received.clear();
        send_raw(peer, bytes.left(split));
        settle();
        EXPECT_TRUE(received.empty()) << "split at " << split;
        send_raw(peer, bytes.mid(split));
        ASSERT_TRUE(received_count(1)) << "split at " << split;
        EXPECT_EQ(received[0].args.value("VLayers").toInt(), 2);
    }
    EXPECT_EQ(log.count(QtCriticalMsg), 0);
}

TEST_F(channel, a_record_cut_off_by_the_peer_leaving_is_dropped_with_a_line) {
    {
        QLocalSocket peer;
        ASSERT_TRUE(connect_raw(peer, name));
        ASSERT_TRUE(wait_until([&] { return server.is_connected(); }));
        // Only the first 20 bytes are sent, and the socket is destroyed at the end of the block.
        // The server discards the fragment and logs its size.
        send_raw(peer, record("DoAction", {{"Name", "Export"}}).left(20));
        settle();
    }
    ASSERT_TRUE(wait_until([&] { return !server.is_connected(); }));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(log.has(QtWarningMsg, "Dropping 20 bytes of an incomplete IPC record"));
}

// Data that cannot be framed drops the peer; the server goes on serving the next one.
TEST_F(channel, unframeable_data_drops_the_peer_and_the_server_serves_on) {
    // The first 4 + 16 bytes are the name part of a DoAction record: its length field and 16 bytes
    // of name. Appending a payload length of 0x7fffffff (2147483647) gives a record that claims a
    // huge payload.
    const QByteArray name_part = qv::ipc_wire::encode_record("DoAction", {}).left(4 + 16);
    QByteArray payload_length(4, '\0');
    qToBigEndian<quint32>(0x7fffffff, payload_length.data());

    struct bad_data {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // The odd-length case declares a 3-byte name. Each case's reason text must appear in the
    // critical log.
    const std::vector<bad_data> cases = {
        {"garbage text", QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "more than"},
        {"odd name length", QByteArray::fromHex("00000003414243"), "odd length"},
        {"oversized payload length", name_part + payload_length, "payload of 2147483647 bytes"},
    };
    for (const auto& c : cases) {
        QLocalSocket peer;
        ASSERT_TRUE(connect_raw(peer, name)) << c.what;
        ASSERT_TRUE(wait_until([&] { return server.is_connected(); })) << c.what;
        // A valid record follows the bad bytes in the same write; it must not run, because the
        // whole peer is dropped.
        send_raw(peer, c.bytes + record("DoAction", {{"Name", "Export"}}));
        ASSERT_TRUE(wait_until([&] { return !server.is_connected(); })) << c.what;
        EXPECT_TRUE(log.has(QtCriticalMsg, "Dropping malformed IPC data")) << c.what;
        EXPECT_TRUE(log.has(QtCriticalMsg, c.reason)) << c.what;
        // The server closes the connection, so the peer's socket returns to the unconnected state.
        EXPECT_TRUE(wait_until([&] { return peer.state() == QLocalSocket::UnconnectedState; })) << c.what;
        EXPECT_TRUE(received.empty()) << c.what;
    }
    // The server keeps listening after each drop, and the next peer's command runs.
    EXPECT_TRUE(server.is_listening());
    QLocalSocket next;
    ASSERT_TRUE(connect_raw(next, name));
    send_raw(next, record("DoAction", {{"Name", "Reset"}}));
    ASSERT_TRUE(received_count(1));
}

// Answers written by the commands before a record that can't be framed, in the same write, reach
// the peer before its connection is closed.
TEST_F(channel, answers_written_before_unframeable_data_are_delivered_before_the_close) {
    // Each Export answers from inside its callback, so two answers are written before the bad
    // bytes are reached.
    server.register_callback("Export", [this](const args_type&) { server.call("ActionDone", {{"Name", "Export"}}); });
    QLocalSocket peer;
    QByteArray answers;
    QObject::connect(&peer, &QLocalSocket::readyRead, [&] { answers += peer.readAll(); });
    ASSERT_TRUE(connect_raw(peer, name));
    send_raw(peer, record("Export", {}) + record("Export", {}) + QByteArray::fromHex("00000003414243"));
    ASSERT_TRUE(wait_until([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    const QByteArray answer = record("ActionDone", {{"Name", "Export"}});
    // Both answers arrive, byte for byte, before the close.
    EXPECT_EQ(answers, answer + answer);
    ASSERT_TRUE(wait_until([&] { return !server.is_connected(); }));
}

// A peer that leaves while its command runs and processes events (as an export does), and a next
// peer that connects and sends meanwhile: the command completes, what the first peer sent behind
// it is not run, its answer goes to nobody, and the next peer is served and answered.
TEST_F(channel, a_peer_leaving_while_its_command_processes_events_gets_no_answer_and_the_next_is_served) {
    QLocalSocket first;
    QLocalSocket next;
    QByteArray to_next;
    QObject::connect(&next, &QLocalSocket::readyRead, [&] { to_next += next.readAll(); });
    qv::ipc_server::peer_id asked = 0;
    bool completed = false;
    server.register_callback("Export", [&](const args_type&) {
        // current_peer identifies who sent the running command. Aborting the first socket and
        // waiting until current_peer changes makes the departure visible while the command is
        // still inside its callback.
        asked = server.current_peer();
        first.abort();
        EXPECT_TRUE(wait_until([&] { return server.current_peer() != asked; }));
        EXPECT_TRUE(connect_raw(next, name));
        send_raw(next, record("DoAction", {{"Name", "Reset"}}));
        // Events processed here let the server accept next and run its DoAction while Export is
        // still running.
        settle(50);  // events go on while the command runs, as during an export
        // Answering the departed peer by id logs a warning and sends nothing, so nothing reaches
        // next.
        server.call_peer(asked, "ActionDone", {{"Name", "Export"}});
        completed = true;
    });
    ASSERT_TRUE(connect_raw(first, name));
    ASSERT_TRUE(wait_until([&] { return server.is_connected(); }));
    send_raw(first, record("Export", {}) + record("SetPath", {{"Name", "OutputFolder"}}));

    // received only holds DoAction and SetPath, so a non-empty list means the next peer's DoAction
    // ran.
    ASSERT_TRUE(wait_until([&] { return completed && !received.empty(); }));
    EXPECT_NE(asked, 0u);
    EXPECT_TRUE(log.has(QtWarningMsg, "Not sending \"ActionDone\" - the peer that asked for it has left"));
    settle();
    // Exactly one entry: the SetPath that the first peer sent after Export was discarded along
    // with its connection.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "DoAction") << "the departed peer's SetPath ran";
    ASSERT_TRUE(server.is_connected());
    EXPECT_NE(server.current_peer(), asked);
    server.call_peer(server.current_peer(), "ActionDone", {{"Name", "Export"}});
    ASSERT_TRUE(wait_until([&] { return !to_next.isEmpty(); }));
    // The next peer receives only the answer addressed to it here.
    EXPECT_EQ(to_next, record("ActionDone", {{"Name", "Export"}})) << "only its own answer";
}

TEST_F(channel, an_unreadable_payload_runs_the_command_with_no_arguments) {
    QLocalSocket peer;
    ASSERT_TRUE(connect_raw(peer, name));
    // A QVariant holding a string is a readable payload, but not an argument map.
    QByteArray text_payload;
    {
        QDataStream stream(&text_payload, QIODevice::WriteOnly);
        stream.setVersion(qv::ipc_wire::stream_version);
        stream << QVariant(QString("Export"));
    }
    // The raw "not a variant" bytes can't be deserialized. Both commands still run, each with
    // empty arguments, and the connection stays open.
    send_raw(peer, qv::ipc_wire::encode_record("DoAction", "not a variant") +
                       qv::ipc_wire::encode_record("SetPath", text_payload));
    ASSERT_TRUE(received_count(2));
    EXPECT_TRUE(received[0].args.isEmpty());
    EXPECT_TRUE(received[1].args.isEmpty());
    // Only the unreadable one is an error; a text where a map belongs is just no arguments.
    EXPECT_EQ(log.count(QtCriticalMsg), 1);
    EXPECT_TRUE(log.has(QtCriticalMsg, "Deserialized variant is not valid!"));
    EXPECT_TRUE(server.is_connected());
}

TEST_F(channel, a_second_peer_is_turned_away_and_the_first_keeps_working) {
    QLocalSocket first;
    ASSERT_TRUE(connect_raw(first, name));
    ASSERT_TRUE(wait_until([&] { return server.is_connected(); }));
    QLocalSocket second;
    ASSERT_TRUE(connect_raw(second, name));
    // The second connection is accepted and then closed by the server, which logs that it already
    // has a peer.
    ASSERT_TRUE(wait_until([&] { return second.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(log.has(QtDebugMsg, "New pending IPC connection"));
    EXPECT_TRUE(log.has(QtDebugMsg, "Already have a peer. Skipping"));

    send_raw(first, record("DoAction", {{"Name", "Reset"}}));
    ASSERT_TRUE(received_count(1));
    server.call("ActionDone", {{"Name", "Export"}});
    // The first peer still receives the 70-byte reply.
    ASSERT_TRUE(wait_until([&] { return first.bytesAvailable() == 70; }));
}

TEST_F(channel, the_server_takes_the_next_peer_after_the_first_leaves) {
    {
        QLocalSocket first;
        ASSERT_TRUE(connect_raw(first, name));
        ASSERT_TRUE(wait_until([&] { return server.is_connected(); }));
    }
    // The peer leaves when its socket is destroyed at the end of the block. The server logs the
    // close and accepts the next peer.
    ASSERT_TRUE(wait_until([&] { return !server.is_connected(); }));
    EXPECT_TRUE(log.has(QtDebugMsg, "Peer closing connection"));
    QLocalSocket next;
    ASSERT_TRUE(connect_raw(next, name));
    send_raw(next, record("SetPath", {}));
    ASSERT_TRUE(received_count(1));
}

// A controller that tries the socket and connects again at once, before the server has looked
// at either connection: the first one's leaving frees the one place before the next is judged.
TEST_F(channel, a_peer_that_left_before_it_was_looked_at_frees_the_place_for_the_next) {
    for (int round = 0; round < 3; ++round) {
        {
            QLocalSocket probe;
            ASSERT_TRUE(connect_raw(probe, name));
            // Each round repeats the probe-then-controller sequence and expects the controller's
            // command. A place still held from any round would show up as a skipped connection.
            probe.disconnectFromServer();
        }
        QLocalSocket controller;
        ASSERT_TRUE(connect_raw(controller, name));
        send_raw(controller, record("SetPath", {{"Round", round}}));
        // Round r waits for r + 1 entries and checks that the newest carries its own round number.
        ASSERT_TRUE(received_count(std::size_t(round) + 1)) << "round " << round;
        EXPECT_EQ(received.back().args.value("Round"), round);
        EXPECT_EQ(controller.state(), QLocalSocket::ConnectedState);
        controller.disconnectFromServer();
        // The controller leaves before the next round, so each round starts with the place free.
        ASSERT_TRUE(wait_until([&] { return !server.is_connected(); }));
    }
    EXPECT_FALSE(log.has(QtDebugMsg, "Already have a peer. Skipping"));
}

TEST_F(channel, sending_without_a_connection_logs_and_drops_the_message) {
    // With no peer, server.call only logs a critical message. A client that has never been given a
    // name logs that its connection isn't open.
    server.call("ActionDone", {{"Name", "Export"}});
    EXPECT_TRUE(log.has(QtCriticalMsg, "Trying to call a function without peer connected"));

    qv::ipc_client client;
    client.call("DoAction", {});
    EXPECT_TRUE(log.has(QtCriticalMsg, "IPC connection not open!"));
    // use with a name nobody listens on leaves the client unconnected.
    client.use(services_test::unique_server_name());  // nobody listens there
    EXPECT_FALSE(client.is_connected());
}

TEST(ipc_client, reconnects_to_its_server_when_it_next_sends) {
    message_capture log;
    const QString name = services_test::unique_server_name();
    qv::ipc_client client;
    {
        qv::ipc_server first;
        ASSERT_TRUE(first.listen(name));
        client.use(name);
        ASSERT_TRUE(wait_until([&] { return first.is_connected(); }));
    }
    // Destroying the server at the end of the block disconnects the client, which logs a warning.
    ASSERT_TRUE(wait_until([&] { return !client.is_connected(); }));
    EXPECT_TRUE(log.has(QtWarningMsg, "Server closed connection"));

    qv::ipc_server restarted;
    std::vector<args_type> received;
    restarted.register_callback("SetPath", [&](const args_type& args) { received.push_back(args); });
    ASSERT_TRUE(restarted.listen(name));
    // The call itself connects again to the new server under the same name, and the command
    // arrives with its arguments.
    client.call("SetPath", {{"Name", "ExportLocation"}, {"Value", "/tmp/out"}});
    ASSERT_TRUE(wait_until([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].value("Value").toString(), "/tmp/out");
}

TEST(ipc_callbacks, registering_warns_on_replacement_and_on_an_empty_callback) {
    message_capture log;
    qv::ipc_server endpoint;
    int first = 0;
    int second = 0;
    endpoint.register_callback("DoAction", [&](const args_type&) { ++first; });
    // Registering the same command again replaces the first callback with a warning; only the
    // second one runs.
    endpoint.register_callback("DoAction", [&](const args_type&) { ++second; });
    EXPECT_TRUE(log.has(QtWarningMsg, "Overwriting callback \"DoAction\""));
    endpoint.run_callback("DoAction", {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // A null callback is accepted with a warning at registration and reported as critical when
    // run, without being called.
    endpoint.register_callback("LoadFiles", nullptr);
    EXPECT_TRUE(log.has(QtWarningMsg, "Callback for command \"LoadFiles\" is null!"));
    endpoint.run_callback("LoadFiles", {});
    EXPECT_TRUE(log.has(QtCriticalMsg, "Callback for command \"LoadFiles\" is null!"));
}

}  // namespace
