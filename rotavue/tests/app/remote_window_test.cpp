// The remote-control commands of the main window, sent by a controller over a real local socket:
// each command form, the export with its "ActionDone" reply and outcome, values that are refused,
// the starting-image repair, boxes that never block the reply, and commands that arrive while an
// export runs.
#include "app_test_support.h"
#include "remote_test_client.h"

#include <qv/image/image_crossbreed.h>
#include <qv/image/unattended.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/radio.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <thread>

namespace {

using app_test::remote_test_client;
using app_test::wait_until;
using app_test::when_shown;
using app_test::window_test;

const QVariantMap ok_reply{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}};

class remote_window : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        ASSERT_TRUE(scratch.isValid());
        window = std::make_unique<MainWindow>();
        window->start_remote_control(server);
        ASSERT_TRUE(window->ipc_server.is_listening());
        ASSERT_TRUE(client.connect_to(server));
        ASSERT_TRUE(wait_until([&] { return window->ipc_server.is_connected(); }));
        app_test::fill_export_panel(*window, 4, "field");
    }

    QString path(const QString& name) const { return scratch.filePath(name); }

    // Photographs of `size` in <scratch>/<folder>, in the order given.
    std::vector<image_entry> photos(const QStringList& names, QSize size = {400, 300},
                                    const QString& folder = "photos") const {
        QDir().mkpath(path(folder));
        std::vector<image_entry> list;
        for (const QString& name : names) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(30 * int(list.size()) % 255, 120, 200));
            const QString file = path(folder + "/" + name);
            EXPECT_TRUE(image.save(file));
            list.push_back({file, {}});
        }
        return list;
    }

    // Everything the window has logged so far.
    QString log() const {
        window->pump_log();
        return window->log_window->toPlainText();
    }

    bool logged(const QString& text) const {
        return wait_until([&] { return log().contains(text); }, 5000);
    }

    // The next message from the window, which must be "ActionDone".
    QVariantMap next_reply() {
        const std::size_t index = replies_read++;
        if (!client.wait_for_messages(index + 1))
            return {{"missing", true}};
        EXPECT_EQ(client.received[index].name, "ActionDone");
        return client.received[index].args;
    }

    QTemporaryDir scratch;
    const QString server = scratch.filePath("rotavue.ipc");
    std::unique_ptr<MainWindow> window;
    remote_test_client client;
    std::size_t replies_read = 0;
};

TEST_F(remote_window, an_export_answers_with_its_outcome_and_the_overrides_last_as_promised) {
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().endsWith(" [Remote Mode]"));
    window->images = photos({"1.png", "2.png", "3.png", "4.png"});

    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out")}});
    client.send("SetPath", {{"Name", "OutputFolder"}, {"Value", "ring"}});
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 2}});
    EXPECT_EQ(next_reply(), ok_reply);
    EXPECT_EQ(window->rows_field->text(), "2");
    EXPECT_EQ(window->columns_field->text(), "2");
    for (const char* file : {"out/ring.html", "out/ring/0_0.png", "out/ring/1_1.png", "out/ring/full_1_1.png"})
        EXPECT_TRUE(QFile::exists(path(file))) << file;
    EXPECT_FALSE(window->export_folder_override) << "single use";
    EXPECT_EQ(window->output_name_override, QString("ring"));

    // Without "VLayers": one row. The name stays, the location is the panel's again.
    client.send("DoAction", {{"Name", "Export"}});
    EXPECT_EQ(next_reply(), ok_reply);
    EXPECT_EQ(window->rows_field->text(), "1");
    EXPECT_EQ(window->columns_field->text(), "4");
    EXPECT_TRUE(QFile::exists(path("photos/ring/ring.html")));
    EXPECT_TRUE(QFile::exists(path("photos/ring/ring/0_3.png")));
    EXPECT_EQ(window->settings.value("rotavue_id").toInt(), 3);
}

TEST_F(remote_window, the_grid_follows_the_rows_and_rows_that_are_no_number_change_nothing) {
    const struct {
        int images;
        QVariant layers;  // invalid: no "VLayers" key
        QString rows, columns;
        bool refused;
    } cases[] = {
        {10, 3, "3", "3", false},    {10, QVariant(), "1", "10", false}, {0, 2, "2", "0", false},
        {10, -3, "7", "8", true},    {10, 0, "7", "8", true},            {10, "abc", "7", "8", true},
        {10, 2.5, "7", "8", true},
    };
    for (const auto& c : cases) {
        const std::string label = c.layers.toString().toStdString();
        window->images.clear();
        for (int i = 0; i < c.images; ++i)
            window->images.push_back({path(QString("missing/%1.jpg").arg(i)), {}});
        window->rows_field->setText("7");
        window->columns_field->setText("8");
        QVariantMap command{{"Name", "Export"}};
        if (c.layers.isValid())
            command["VLayers"] = c.layers;
        client.send("DoAction", command);

        const QVariantMap reply = next_reply();
        EXPECT_EQ(reply.value("Result"), "error") << label << ": nothing here can be exported";
        EXPECT_EQ(window->rows_field->text(), c.rows) << label;
        EXPECT_EQ(window->columns_field->text(), c.columns) << label;
        EXPECT_EQ(reply.value("Message").toString().contains("VLayers"), c.refused) << label;
        // The rows leave photographs over: the export goes on, and the reply says so as well.
        const bool left_over = !c.refused && c.layers.isValid() && c.images % c.layers.toInt() != 0;
        EXPECT_EQ(reply.value("Message").toString().contains("10 photographs don't divide into 3 rows: 1 left over."),
                  left_over)
            << label;
    }
    EXPECT_TRUE(log().contains("num_images%vertial_layers :  1   should be 0")) << log().toStdString();
    EXPECT_TRUE(log().contains("IPC: DoAction \"Export\" ignored: \"VLayers\" must be a whole number"));
}

TEST_F(remote_window, a_starting_image_outside_the_new_grid_becomes_1_while_connected) {
    window->images = photos({"1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png", "8.png"}, {40, 30});
    window->start_column_field->setText("12");
    window->start_row_field->setText("3");
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out")}});
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    EXPECT_EQ(next_reply(), ok_reply);
    EXPECT_EQ(window->start_column_field->text(), "1");
    EXPECT_EQ(window->start_row_field->text(), "1");
    EXPECT_TRUE(QFile::exists(path("out/field/0_7.png")));
}

TEST_F(remote_window, a_refused_export_answers_at_once_and_logs_instead_of_a_box) {
    window->images = photos({"1.png", "2.png"});
    window->autospin_speed_field->setText("nan");
    when_shown<QMessageBox> boxes([](QMessageBox& box) { box.accept(); });
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    const QVariantMap reply = next_reply();
    EXPECT_EQ(reply.value("Result"), "error");
    EXPECT_EQ(reply.value("Message"), "The entered rotation speed is not a valid value.");
    EXPECT_EQ(reply.value("Name"), "Export");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(logged("The entered rotation speed is not a valid value."));
    EXPECT_FALSE(window->settings.contains("rotavue_id"));
}

// "Ask" without a location by command: the user at the screen is asked, as for a click, and the
// reply waits for that answer; a cancelled choice is answered with an error and writes nothing.
TEST_F(remote_window, a_cancelled_folder_choice_is_answered_with_an_error) {
    window->images = photos({"1.png", "2.png"});
    window->location_ask_radio->setChecked(true);
    when_shown<QFileDialog> dialogs([](QFileDialog& dialog) { dialog.reject(); });
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    const QVariantMap reply = next_reply();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(reply.value("Result"), "error");
    EXPECT_TRUE(reply.value("Message").toString().contains("cancelled")) << reply.value("Message").toString().toStdString();
    EXPECT_FALSE(window->settings.contains("rotavue_id"));
    EXPECT_FALSE(window->settings.contains("path_save"));
}

TEST_F(remote_window, commands_that_arrive_during_an_export_wait_for_its_end_and_keep_their_order) {
    window->images = photos({"1.png", "2.png", "3.png"});
    window->columns_field->setText("3");
    window->export_folder_override = path("first");
    // Sent while the export below lets events through.
    QTimer::singleShot(0, window.get(), [&] {
        client.send("DoAction", {{"Name", "Reset"}});
        client.send("LoadFiles", {{"Files", QStringList{path("photos/2.png")}}});
        client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("second")}});
        client.send("DoAction", {{"Name", "Export"}});
    });
    window->save();
    ASSERT_TRUE(window->last_export.ok()) << window->last_export.summary().toStdString();
    EXPECT_TRUE(log().contains("IPC: the command waits until the running export has ended"));
    EXPECT_EQ(window->images.size(), 3u) << "the reset waited";
    EXPECT_FALSE(window->export_folder_override) << "the new location waited";
    for (const char* file : {"first/field.html", "first/field/0_0.png", "first/field/full_0_2.png"})
        EXPECT_TRUE(QFile::exists(path(file))) << file;

    // Then, in order: the list emptied, one photograph added, the location, the export of it.
    EXPECT_EQ(next_reply(), ok_reply);
    ASSERT_EQ(window->images.size(), 1u);
    EXPECT_EQ(window->images[0].path, path("photos/2.png"));
    EXPECT_TRUE(QFile::exists(path("second/field/0_0.png")));
    EXPECT_FALSE(QFile::exists(path("second/field/0_1.png")));
}

// Two exports asked for during an export, with a location between them: the location is the
// second one's, as the controller sent it.
TEST_F(remote_window, exports_that_waited_take_what_was_sent_before_them_only) {
    window->images = photos({"1.png", "2.png", "3.png", "4.png"});
    window->export_folder_override = path("first");
    QTimer::singleShot(0, window.get(), [&] {
        client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
        client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("second")}});
        client.send("DoAction", {{"Name", "Export"}, {"VLayers", 2}});
    });
    window->save();
    EXPECT_EQ(next_reply(), ok_reply);
    EXPECT_EQ(next_reply(), ok_reply);
    EXPECT_TRUE(QFile::exists(path("first/field/0_3.png")));
    EXPECT_TRUE(QFile::exists(path("photos/field/field/0_3.png"))) << "one row, where the panel says";
    EXPECT_TRUE(QFile::exists(path("second/field/1_1.png"))) << "two rows, where the location says";
    EXPECT_FALSE(QFile::exists(path("second/field/0_3.png")));
}

// A controller that leaves while its commands wait behind an export: they are dropped, nothing
// runs or is answered on its behalf, and the controller that comes next gets its own answer only.
TEST_F(remote_window, commands_a_departed_controller_left_waiting_are_dropped) {
    window->images = photos({"1.png", "2.png", "3.png"});
    window->columns_field->setText("3");
    window->export_folder_override = path("first");
    remote_test_client next;
    QTimer::singleShot(0, window.get(), [&] {
        client.send("DoAction", {{"Name", "Reset"}});
        client.send("LoadFiles", {{"Files", QStringList{path("photos/1.png")}}});
        client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("departed")}});
        client.send("DoAction", {{"Name", "Export"}, {"VLayers", 2}});  // its answer would not be ok_reply
        ASSERT_TRUE(wait_until([&] { return window->actions_after_export.size() == 4; }));
        client.socket.abort();
        ASSERT_TRUE(wait_until([&] { return !window->ipc_server.is_connected(); }));
        ASSERT_TRUE(next.connect_to(server));
        next.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("next")}});
        next.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
        ASSERT_TRUE(wait_until([&] { return window->actions_after_export.size() == 6; }));
    });
    window->save();
    ASSERT_TRUE(window->last_export.ok()) << window->last_export.summary().toStdString();

    ASSERT_TRUE(next.wait_for_messages(1));
    EXPECT_EQ(next.received[0].args, ok_reply) << "an answer on the departed controller's behalf";
    EXPECT_TRUE(QFile::exists(path("next/field/0_2.png"))) << "the departed controller's list was taken";
    EXPECT_FALSE(QFileInfo::exists(path("departed")));
    EXPECT_TRUE(log().contains("IPC: a command of a controller that has left is dropped"));
}

TEST_F(remote_window, set_path_takes_the_last_value_and_a_value_the_export_cannot_take_is_an_error) {
    window->images = photos({"1.png"});
    window->columns_field->setText("1");
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("a")}});
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("b")}});
    client.send("SetPath", {{"Name", "ExportLocation"}});                     // no value
    client.send("SetPath", {{"Name", "Location"}, {"Value", path("c")}});    // no such name
    ASSERT_TRUE(logged("Unknown path name for SetPath IPC Call: \"Location\""));
    EXPECT_TRUE(log().contains("Invalid IPC message format. Does not contain \"Name\" and \"Value\" keys!"));
    EXPECT_EQ(window->export_folder_override, QString(path("b")));

    const QDir before(scratch.path());
    const QStringList entries = before.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const struct {
        const char* name;
        QString value;
        const char* message;
    } refused[] = {{"ExportLocation", "relative/out", "not an absolute path"},
                   {"ExportLocation", path("photos/1.png"), "names a file"},
                   // Passes the check, but the folder can't be made: a failed write is an error too.
                   {"ExportLocation", path("photos/1.png/out"), "Can't create the folder"},
                   {"OutputFolder", "..", "must name a folder"}};  // lasting: the last case
    for (const auto& r : refused) {
        client.send("SetPath", {{"Name", r.name}, {"Value", r.value}});
        client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
        const QVariantMap reply = next_reply();
        EXPECT_EQ(reply.value("Result"), "error") << r.message;
        EXPECT_TRUE(reply.value("Message").toString().contains(r.message)) << reply.value("Message").toString().toStdString();
        client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("b")}});  // a good one again
    }
    EXPECT_TRUE(log().contains("IPC: the next export will stop:"));
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries) << "nothing written";
    EXPECT_FALSE(QDir("relative").exists());
}

TEST_F(remote_window, do_action_names_are_exact_and_a_payload_without_arguments_is_reported) {
    window->images = photos({"1.png"});
    client.send("DoAction", {{"Name", "reset"}});
    ASSERT_TRUE(logged("Unknown action for DoAction IPC Call: \"reset\""));
    EXPECT_TRUE(log().contains("void MainWindow::ipc_do_action(const qv::ipc::IPCFunctionArgsType &) called"));
    EXPECT_EQ(window->images.size(), 1u);

    client.send("DoAction", {{"Action", "Reset"}});
    ASSERT_TRUE(logged("Invalid IPC message format. Does not contain \"Name\" key!"));
    EXPECT_EQ(window->images.size(), 1u);

    // A record whose payload holds no argument map reaches the handler with an empty map.
    client.send_raw(qv::ipc_wire::encode_record("SetPath", QByteArray("\x01\x02", 2)));
    ASSERT_TRUE(logged("Deserialized variant is not valid!"));
    EXPECT_TRUE(logged("Does not contain \"Name\" and \"Value\" keys!"));

    client.send("DoAction", {{"Name", "Reset"}});
    EXPECT_TRUE(wait_until([&] { return window->images.empty(); }));
    EXPECT_TRUE(client.received.empty()) << "only an export is answered";
}

TEST_F(remote_window, load_files_takes_a_list_a_text_or_a_list_of_variants) {
    photos({"1.png", "2.png", "10.png"});
    photos({"a.png", "b.png"}, {400, 300}, "more");
    client.send("LoadFiles", {{"Files", QStringList{path("photos/10.png"), path("photos/2.png")}}});
    client.send("LoadFiles", {{"Files", path("photos/1.png")}});
    client.send("LoadFiles", {{"Files", QVariantList{path("more"), QByteArray()}}});
    ASSERT_TRUE(wait_until([&] { return window->images.size() == 5; })) << window->images.size();
    const QStringList expected = {path("more/a.png"), path("more/b.png"), path("photos/1.png"), path("photos/2.png"),
                                  path("photos/10.png")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(window->images[std::size_t(i)].path, expected[i]);
    EXPECT_TRUE(log().contains("IPC: LoadFiles skips an empty path"));

    client.send("LoadFiles", {{"Files", 42}});
    client.send("LoadFiles", {{"Paths", QStringList{path("photos/1.png")}}});
    ASSERT_TRUE(logged("Type name is (no \"Files\" key)"));
    const QString text = log();
    EXPECT_EQ(text.count("void MainWindow::ipc_load_files(const qv::ipc::IPCFunctionArgsType &) Invalid IPC message format. "
                         "Does not contain \"Files\" key or value can't be converted to QStringList\n"),
              2)
        << text.toStdString();
    EXPECT_TRUE(text.contains("Type name is int\n"));
    EXPECT_EQ(window->images.size(), 5u);
}

TEST_F(remote_window, an_export_marker_exports_inside_the_command_and_sends_no_reply) {
    photos({"1.png", "2.png", "3.png"});
    client.send("LoadFiles",
                {{"Files", QStringList{path("photos"), path("out/spin7.qv-export-dir"), path("export.qv-auto-exec")}}});
    // Read after the marker's export has returned: its answer is the first message.
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", "none"}});
    const QVariantMap reply = next_reply();
    EXPECT_TRUE(reply.value("Message").toString().contains("VLayers"));
    EXPECT_EQ(window->rows_field->text(), "1");
    EXPECT_EQ(window->columns_field->text(), "3");
    for (const char* file : {"out/spin7/field.html", "out/spin7/field/0_0.png", "out/spin7/field/full_0_2.png"})
        EXPECT_TRUE(QFile::exists(path(file))) << file;
    EXPECT_EQ(client.received.size(), 1u);
}

// A name another program serves stays that program's: this window goes on without remote control
// and says so in its log.
using remote_mode = window_test;
TEST_F(remote_mode, a_name_another_program_serves_leaves_remote_control_off_with_a_line) {
    QTemporaryDir scratch;
    const QString server = scratch.filePath("rotavue.ipc");
    qv::ipc_server other;
    ASSERT_TRUE(other.listen(server));
    MainWindow window;
    window.start_remote_control(server);
    EXPECT_FALSE(window.ipc_server.is_listening());
    window.pump_log();
    EXPECT_TRUE(window.log_window->toPlainText().contains("Remote control is off")) << window.log_window->toPlainText().toStdString();
    remote_test_client client;
    ASSERT_TRUE(client.connect_to(server));
    EXPECT_TRUE(wait_until([&] { return other.is_connected(); })) << "the other program keeps its name";
}

// Pipelined exports: every command of the batch below arrives in one read. Each export takes the
// photographs, location and name that stood when it arrived, and each is answered.
class pipelined_exports : public remote_window {};

TEST_F(pipelined_exports, each_export_in_one_write_takes_what_stood_when_it_arrived) {
    const int batches = 6;
    QByteArray write;
    const auto record = remote_test_client::record;
    for (int b = 0; b < batches; ++b) {
        const QString folder = QString("set%1").arg(b);
        photos({"1.png", "2.png"}, {40, 30}, folder);
        write += record("DoAction", {{"Name", "Reset"}});
        write += record("LoadFiles", {{"Files", QStringList{path(folder)}}});
        write += record("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out" + folder)}});
        write += record("SetPath", {{"Name", "OutputFolder"}, {"Value", "spin" + folder}});
        write += record("DoAction", {{"Name", "Export"}, {"VLayers", 1 + b % 2}});
    }
    client.send_raw(write);
    for (int b = 0; b < batches; ++b) {
        const QString folder = QString("set%1").arg(b);
        EXPECT_EQ(next_reply(), ok_reply) << b;
        // One row of two, or two rows of one: the photographs of this batch only.
        const QString images = path("out" + folder + "/spin" + folder + "/");
        EXPECT_TRUE(QFile::exists(images + (b % 2 == 0 ? "0_1.png" : "1_0.png"))) << images.toStdString();
        EXPECT_FALSE(QFile::exists(images + "0_2.png")) << images.toStdString();
        EXPECT_TRUE(QFile::exists(path("out" + folder + "/spin" + folder + ".html"))) << folder.toStdString();
    }
}

// An "ok" carries its "Message" as an empty text: a null one goes over the wire as no text at all.
TEST_F(pipelined_exports, an_ok_reply_carries_an_empty_message_not_a_null_one) {
    window->images = photos({"1.png"});
    window->columns_field->setText("1");
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out")}});
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    const QVariantMap reply = next_reply();
    ASSERT_EQ(reply, ok_reply);
    EXPECT_FALSE(reply.value("Message").toString().isNull());
}

// While a controller is connected no box waits for a click on a road a command reaches: the
// image library's out-of-memory box (also raised off the GUI thread) and a refused marker's box
// are logged, and the commands behind them are answered. Without a controller the box shows.
TEST_F(pipelined_exports, boxes_are_logged_instead_of_shown_while_a_controller_is_connected) {
    when_shown<QMessageBox> boxes([](QMessageBox& box) { box.accept(); });
    qv::image_crossbreed::show_out_of_memory(20000, 20000);
    std::thread([] { qv::image_crossbreed::show_out_of_memory(30000, 20000); }).join();
    window->images = photos({"1.png"});
    client.send("LoadFiles", {{"Files", QStringList{path("out/.qv-export-dir")}}});
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out")}});
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    EXPECT_EQ(next_reply(), ok_reply);
    ASSERT_TRUE(logged("There seems to be not enough usable memory.\nYou can work with smaller images or use a "
                       "64-bit version of this program to avoid this problem. 30000 20000"));
    EXPECT_TRUE(log().contains("use a 64-bit version of this program to avoid this problem. 20000 20000"));
    EXPECT_TRUE(log().contains("The export folder marker"));
    EXPECT_EQ(boxes.count(), 0);

    client.socket.abort();
    ASSERT_TRUE(wait_until([&] { return !window->ipc_server.is_connected(); }));
    std::thread([] { qv::image_crossbreed::show_out_of_memory(30000, 20000); }).join();
    EXPECT_TRUE(wait_until([&] { return boxes.count() == 1; }));
}

// A box the user at the screen asked for (the information box, the question before an icon is
// deleted) lies on no road a command reaches: it shows while a controller is connected, and the
// commands handled while it waits still log their own boxes and are answered.
TEST_F(pipelined_exports, a_box_the_user_asked_for_shows_and_commands_meanwhile_log_theirs) {
    window->images = photos({"1.png"});
    client.send("LoadFiles", {{"Files", QStringList{path("out/.qv-export-dir")}}});
    client.send("SetPath", {{"Name", "ExportLocation"}, {"Value", path("out")}});
    client.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
    bool shown = false;
    QVariantMap reply_while_shown;
    QTimer::singleShot(0, [&] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box != nullptr && box->isVisible();
        reply_while_shown = next_reply();
        if (box != nullptr)
            box->accept();
    });
    {
        const qv::asked_at_screen asked;
        qv::message_box::information(window.get(), "Application Information", "asked for at the screen");
    }
    EXPECT_TRUE(shown);
    ASSERT_TRUE(wait_until([&] { return !reply_while_shown.isEmpty(); }));
    EXPECT_EQ(reply_while_shown, ok_reply);
    EXPECT_TRUE(log().contains("The export folder marker"));
    EXPECT_FALSE(log().contains("asked for at the screen"));
}

}  // namespace
