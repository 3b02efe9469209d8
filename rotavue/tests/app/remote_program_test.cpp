// The real program driven by another process: started offscreen with a settings folder and a
// temporary folder of its own, it takes photographs, locations and an export by remote command,
// or by marker files handed over or named on its command line, and writes the spin a web server
// publishes: photographs at their sizes with the source's profile and tags, the icons, the viewer
// file, and the next export number in its settings.
#include "export_fixtures.h"
#include "file_size_limit.h"
#include "fixtures.h"
#include "remote_program.h"
#include "remote_test_client.h"

#include <qt_wait.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <map>
#include <memory>
#include <vector>

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace {

using app_test::program_home;
using app_test::program_timeout_ms;
using app_test::remote_program;
using app_test::remote_test_client;
using app_test::rotavue_process;
using app_test::wait_until;
using export_fixtures::file_bytes;
using export_fixtures::files_below;
using export_fixtures::tags_of;

QStringList photo_names(int rows, int columns) {
    QStringList names;
    for (const char* prefix : {"", "full_"})
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                names << QStringLiteral("%1%2_%3.jpg").arg(prefix).arg(row).arg(column);
    return names;
}

// The spin `name` in `folder`: every photograph at its size with the source's profile and tags,
// the viewer file naming its image folder, and nothing beside them but the icons.
void expect_spin(const program_home& home, const QString& folder, const QString& name, int rows, int columns) {
    const QString images = folder + name + "/";
    const auto source = tags_of(home.path("photos/01.jpg"));
    ASSERT_FALSE(source.at("ProfileDescription").empty());
    for (const QString& photo : photo_names(rows, columns)) {
        const bool full = photo.startsWith("full_");
        EXPECT_EQ(QImageReader(images + photo).size(), full ? QSize(1200, 800) : QSize(300, 200)) << photo.toStdString();
    }
    for (const QString& photo : {QStringLiteral("0_0.jpg"), QStringLiteral("full_%1_%2.jpg").arg(rows - 1).arg(columns - 1)}) {
        const auto tags = tags_of(images + photo);
        for (const char* tag : {"ProfileDescription", "Make", "Model", "Artist"})
            EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(none)", source.at(tag)) << photo.toStdString() << " " << tag;
    }
    // The line break as ExifTool's command line reads it: not turned into a '.'.
    EXPECT_EQ(export_fixtures::text_tags_of(images + "0_0.jpg", {"UserComment"}), home.two_line_comment);

    QFile viewer(folder + name + ".html");
    ASSERT_TRUE(viewer.open(QIODevice::ReadOnly)) << viewer.fileName().toStdString();
    const QByteArray code = viewer.readAll();
    EXPECT_TRUE(code.startsWith("<div>"));
    EXPECT_TRUE(code.contains("Hammer.JS"));
    EXPECT_TRUE(code.contains("qv_rotavue_init"));
    EXPECT_TRUE(code.contains((name + "/").toUtf8()));

    for (const QString& file : files_below(folder)) {
        const bool photograph = photo_names(rows, columns).contains(file.mid(name.size() + 1));
        const bool icon = file.startsWith(name + "/") && file.endsWith(".png");
        EXPECT_TRUE(file == name + ".html" || photograph || icon) << "unexpected " << file.toStdString();
    }
}

TEST_F(remote_program, exports_what_a_controller_asks_for_and_answers_with_the_outcome) {
    start(8);
    EXPECT_NE(program->output().find("Enabling IPC remote mode"), std::string::npos) << program->output();
    ASSERT_TRUE(QFileInfo(home.socket()).permissions() ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser))
        << "the socket is the user's alone";

    // Rows that are no number: refused, answered, and the program goes on.
    controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 0}});
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[0].args.value("Result"), "error");

    // One controller at a time: a second one is turned away, the first goes on.
    remote_test_client second;
    ASSERT_TRUE(second.connect_to(home.socket(), 5000));
    EXPECT_TRUE(second.wait_for_disconnection()) << program->output();

    ask_export("photos", 2);
    ASSERT_TRUE(controller.wait_for_messages(2, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[1].name, "ActionDone");
    EXPECT_EQ(controller.received[1].args, (QVariantMap{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}}))
        << program->output();

    expect_spin(home, home.path("www/"), "shoe", 2, 4);
    EXPECT_TRUE(wait_until([&] { return home.export_counter() == 2; })) << "the next export's number is stored";
    EXPECT_FALSE(home.has_path_save()) << "a location by command is not remembered";
    EXPECT_TRUE(program->running());
}

TEST_F(remote_program, a_fifo_and_a_device_handed_over_are_refused_at_once_and_the_program_goes_on) {
    start(3);
    QDir().mkpath(home.path("pipes"));
    const QString fifo = home.path("pipes/0.jpg");  // nobody ever writes to it
    ASSERT_TRUE(fixtures::make_fifo(fifo));
    // Each alone, so that each is the first photograph: previewed, measured and exported at once.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const std::size_t replies = controller.received.size();
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.send("LoadFiles", {{"Files", QStringList{path}}});
        controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path("www")}});
        controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
        ASSERT_TRUE(controller.wait_for_messages(replies + 1, program_timeout_ms)) << program->output();
        EXPECT_EQ(controller.received.back().args.value("Result"), "error");
        EXPECT_TRUE(controller.received.back().args.value("Message").toString().contains(path))
            << "the first photograph can't be read: " << program->output();
    }

    controller.send("DoAction", {{"Name", "Reset"}});
    ask_export("photos");
    ASSERT_TRUE(controller.wait_for_messages(3, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[2].args.value("Result"), "ok") << program->output();
    expect_spin(home, home.path("www/"), "shoe", 1, 3);
    const long peak = program->peak_memory_mb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 1024) << "the device was read";
}

TEST_F(remote_program, marker_files_handed_over_export_at_once_without_a_reply) {
    start(6);

    // The markers need not exist. The command after them runs once their export has returned.
    controller.send("LoadFiles", {{"Files", QStringList{home.path("photos"), home.path("www/spin7.qv-export-dir"),
                                                        home.path("drop/export.qv-auto-exec")}}});
    controller.send("DoAction", {{"Name", "Export"}, {"VLayers", "two"}});
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[0].args.value("Result"), "error");
    EXPECT_TRUE(controller.received[0].args.value("Message").toString().contains("VLayers"));

    expect_spin(home, home.path("www/spin7/"), "rotavue", 1, 6);
    EXPECT_TRUE(wait_until([&] { return home.export_counter() == 2; }));
    EXPECT_EQ(controller.received.size(), 1u) << "the marker's export sends no reply";
}

TEST_F(remote_program, marker_files_on_the_command_line_export_once_the_window_runs) {
    home.make_photos(4);
    QDir().mkpath(home.path("drop"));
    for (const char* marker : {"drop/cli.qv-export-dir", "drop/export.qv-auto-exec"}) {
        QFile file(home.path(marker));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // "--enable-remote" counts only as the first argument: here it names no path and switches
    // nothing on.
    program = std::make_unique<rotavue_process>(
        home, QStringList{home.path("photos"), "--enable-remote", home.path("drop/cli.qv-export-dir"),
                          home.path("drop/export.qv-auto-exec")});
    ASSERT_TRUE(wait_until([&] { return QFile::exists(home.path("drop/cli/rotavue.html")); })) << program->output();
    expect_spin(home, home.path("drop/cli/"), "rotavue", 1, 4);
    EXPECT_TRUE(wait_until([&] { return home.export_counter() == 2; }));
    EXPECT_TRUE(program->running());
    // Remote mode would have started before the photographs were taken.
    EXPECT_FALSE(QFileInfo::exists(home.socket()));
    EXPECT_EQ(program->output().find("Enabling IPC remote mode"), std::string::npos) << program->output();
}

// Loading a folder again takes the user's photographs and nothing an export wrote: album/trip/
// holds phone photographs named by date and time, with the user's own page album/trip.html beside
// it; album/spin/ holds photographs that an export named "spin" into album/ put its pictures and
// icons beside. Each folder, and the folder above them, is loaded and exported: the pictures show
// what was taken in.
TEST_F(remote_program, loading_again_takes_the_users_photographs_and_nothing_an_export_wrote) {
    start(0);
    const auto make_photos = [&](const QString& folder, const QStringList& names, int hue) {
        QDir().mkpath(home.path(folder));
        QStringList paths;
        for (const QString& name : names) {
            paths << home.path(folder + "/" + name);
            export_fixtures::write_tagged_jpeg(paths.back(), {450, 300}, QColor::fromHsv(hue, 200, 220));
            hue += 25;
        }
        return paths;
    };
    const QStringList trip = make_photos("album/trip", {"20240315_142201.jpg", "20240315_142305.jpg", "20240316_090412.jpg"}, 0);
    {
        QFile page(home.path("album/trip.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h1>Our trip</h1><img src=\"trip/20240315_142201.jpg\"></body></html>\n");
    }
    const QStringList spin = make_photos("album/spin", {"01.jpg", "02.jpg", "03.jpg", "04.jpg", "05.jpg", "06.jpg"}, 180);
    controller.ask_export({home.path("album/spin")}, home.path("album"), "spin");
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    ASSERT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();
    ASSERT_GE(QDir(home.path("album/spin")).entryList(QDir::Files).size(), 6 + 12 + 18) << "the export lies among them";

    const struct {
        const char* load;
        QStringList photographs;
    } cases[] = {
        {"album", spin + trip},
        {"album/spin", spin},
        {"album/trip", trip},
    };
    for (const auto& loaded : cases) {
        SCOPED_TRACE(loaded.load);
        const std::size_t answers = controller.received.size();
        const QString www = home.path(QStringLiteral("www/%1").arg(answers));
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.ask_export({home.path(loaded.load)}, www, "shoe");
        ASSERT_TRUE(controller.wait_for_messages(answers + 1, program_timeout_ms)) << program->output();
        EXPECT_EQ(controller.received.back().args, (QVariantMap{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}}))
            << program->output();
        const int count = loaded.photographs.size();
        EXPECT_FALSE(QFile::exists(QStringLiteral("%1/shoe/0_%2.jpg").arg(www).arg(count))) << "more than the photographs";
        for (int i = 0; i < count; ++i) {
            const QString picture = QStringLiteral("%1/shoe/0_%2.jpg").arg(www).arg(i);
            EXPECT_TRUE(export_fixtures::same_colour(export_fixtures::centre_colour(picture),
                                                     export_fixtures::centre_colour(loaded.photographs[i])))
                << picture.toStdString() << " shows " << loaded.photographs[i].toStdString();
        }
    }
    EXPECT_TRUE(program->running());
}

// Many exports in one write, each with a list, a location and a name of its own before it: every
// export takes the photographs, location and name that stood when it arrived, in order, and
// every one is answered.
TEST_F(remote_program, many_exports_in_one_write_are_each_answered_and_each_in_its_own_folder) {
    start(0);
    constexpr int exports = 25;
    const auto photo = [&](int set, int index) {
        return home.path(QStringLiteral("sets/%1/%2.jpg").arg(set).arg(index));
    };
    QByteArray write;
    const auto record = remote_test_client::record;
    for (int set = 0; set < exports; ++set) {
        QDir().mkpath(home.path(QStringLiteral("sets/%1").arg(set)));
        for (int index = 0; index < 2; ++index) {
            // Smaller than the preview box: copied as they are, so each file tells its source.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((set * 29 + index * 151) % 360, 200, 200));
            ASSERT_TRUE(image.save(photo(set, index), "JPG", 90));
        }
        write += record("DoAction", {{"Name", "Reset"}});
        write += record("LoadFiles", {{"Files", QStringList{home.path(QStringLiteral("sets/%1").arg(set))}}});
        write += record("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path(QStringLiteral("www/%1").arg(set))}});
        write += record("SetPath", {{"Name", "OutputFolder"}, {"Value", QStringLiteral("spin%1").arg(set)}});
        write += record("DoAction", {{"Name", "Export"}});
    }
    controller.send_raw(write);
    ASSERT_TRUE(controller.wait_for_messages(exports, program_timeout_ms))
        << controller.received.size() << " replies\n" << program->output();

    for (int set = 0; set < exports; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(controller.received[std::size_t(set)].args,
                  (QVariantMap{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}}));
        EXPECT_FALSE(controller.received[std::size_t(set)].args.value("Message").toString().isNull())
            << "an empty text, not a null one";
        const QString spin = home.path(QStringLiteral("www/%1/spin%1").arg(set));
        EXPECT_TRUE(QFile::exists(spin + ".html"));
        EXPECT_EQ(file_bytes(spin + "/0_0.jpg"), file_bytes(photo(set, 0)));
        EXPECT_EQ(file_bytes(spin + "/0_1.jpg"), file_bytes(photo(set, 1)));
        EXPECT_FALSE(QFile::exists(spin + "/0_2.jpg"));
    }
    EXPECT_TRUE(program->running());
}

// A controller that tries the socket the moment it exists, lets go, and connects again at once:
// the connection that is gone frees the one place, and the controller is served.
TEST_F(remote_program, a_controller_connecting_at_start_up_is_served) {
    home.make_photos(2);
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
    ASSERT_TRUE(wait_until([&] { return QFileInfo(home.socket()).exists() || !program->running(); }))
        << program->output();
    {
        QLocalSocket probe;
        probe.connectToServer(home.socket());
        ASSERT_TRUE(probe.waitForConnected(5000)) << program->output();
        probe.abort();
    }
    ASSERT_TRUE(controller.connect_to(home.socket(), 5000));
    controller.send("LoadFiles", {{"Files", QStringList{home.path("photos")}}});
    controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path("www")}});
    controller.send("DoAction", {{"Name", "Export"}});
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();
    EXPECT_TRUE(QFile::exists(home.path("www/rotavue.html")));
}

// A program whose writes fail past 256 KB, as on a file system that fills up: its first export of
// small photographs is written whole; the re-export of large ones under the same name fails
// part-way, answers "error" naming what it could not write, and leaves every earlier file whole.
TEST_F(remote_program, a_re_export_whose_writes_fail_part_way_leaves_the_earlier_export_whole) {
    home.make_photos(3);
    QDir().mkpath(home.path("large"));
    for (int i = 0; i < 3; ++i)
        export_fixtures::write_grainy_jpeg(home.path(QStringLiteral("large/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
                                           {1200, 800}, QColor::fromHsv(i * 90, 200, 200));
    {
        const stk_test::file_size_limit full(256 * 1024);  // inherited by the program and its ExifTool
        program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
    }
    ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    ask_export("photos");
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    ASSERT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();
    const std::map<QString, QByteArray> earlier = export_fixtures::snapshot(home.path("www/"));

    controller.send("DoAction", {{"Name", "Reset"}});
    ask_export("large");
    ASSERT_TRUE(controller.wait_for_messages(2, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[1].args.value("Result"), "error");
    const QString message = controller.received[1].args.value("Message").toString();
    EXPECT_TRUE(message.contains(home.path("www/shoe/full_0_0.jpg"))) << message.toStdString();

    QStringList earlier_files;
    for (const auto& [file, bytes] : earlier) {
        earlier_files << file;
        const QString path = home.path("www/") + file;
        QFile now(path);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray written = now.readAll();
        if (written == bytes)
            continue;  // kept as it was
        // Written anew: whole, and not named as a failure.
        EXPECT_FALSE(message.contains(path)) << file.toStdString();
        if (file.endsWith(".jpg"))
            EXPECT_TRUE(export_fixtures::is_whole_picture(path)) << file.toStdString();
        else
            EXPECT_TRUE(written.startsWith("<div>") && written.trimmed().endsWith("</div>")) << file.toStdString();
    }
    EXPECT_EQ(files_below(home.path("www/")), earlier_files) << "nothing more, no temporary file";
    EXPECT_TRUE(program->running());
}

// A link planted at the viewer page's name is replaced by the page; the file it named stays.
TEST_F(remote_program, a_link_planted_at_the_viewer_page_is_replaced_and_its_target_kept) {
    start(3);
    const QString precious = home.path("precious.html");
    {
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>the user's own page</p>\n");
    }
    ASSERT_TRUE(QFile::link(precious, home.path("www/shoe.html")));

    ask_export("photos");
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();

    EXPECT_FALSE(QFileInfo(home.path("www/shoe.html")).isSymLink());
    expect_spin(home, home.path("www/"), "shoe", 1, 3);
    QFile kept(precious);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "<p>the user's own page</p>\n");
}

// A command line that runs a program in a process-id namespace of its own (and its own /proc),
// as a sandboxed or containerised copy runs: as root, or else in a user namespace where
// unprivileged ones are allowed. Empty when neither works here.
QStringList process_id_namespace_wrapper() {
    const QStringList namespaced = {"--pid", "--fork", "--mount-proc", "--kill-child"};
    for (const QStringList& user : {QStringList{}, QStringList{"--user", "--map-root-user"}}) {
        const QStringList wrapper = QStringList{"unshare"} + user + namespaced;
        QProcess probe;
        probe.start(wrapper.front(), wrapper.mid(1) + QStringList{"true"});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return wrapper;
    }
    return {};
}

// Two programs exporting the same spin into one folder at once, one of them in another
// process-id namespace, where the other's process ids name no process: neither takes the other's
// temporary files for leftovers of an ended writer, both are answered "ok", and the spin is whole.
TEST(remote_programs, two_exporting_into_one_folder_at_once_across_process_id_namespaces_both_succeed) {
    const QStringList wrapper = process_id_namespace_wrapper();
    if (wrapper.isEmpty())
        GTEST_SKIP() << "no process-id namespace can be made here: not root, and unprivileged user namespaces "
                        "are not allowed";
    constexpr int photos = 12;
    constexpr int rows = 2;
    program_home homes[2];
    homes[0].make_photos(photos);
    std::unique_ptr<rotavue_process> programs[2];
    remote_test_client controllers[2];
    for (int i = 0; i < 2; ++i) {
        programs[i] = std::make_unique<rotavue_process>(homes[i], QStringList{"--enable-remote"},
                                                        i == 0 ? QStringList{} : wrapper);
        ASSERT_TRUE(controllers[i].connect_to(homes[i].socket(), program_timeout_ms)) << programs[i]->output();
    }
    // Each takes its commands first; then both exports are asked for together.
    for (int i = 0; i < 2; ++i) {
        controllers[i].send("LoadFiles", {{"Files", QStringList{homes[0].path("photos")}}});
        controllers[i].send("SetPath", {{"Name", "ExportLocation"}, {"Value", homes[0].path("www")}});
        controllers[i].send("SetPath", {{"Name", "OutputFolder"}, {"Value", "shoe"}});
    }
    const QByteArray export_command = remote_test_client::record("DoAction", {{"Name", "Export"}, {"VLayers", rows}});
    for (remote_test_client& controller : controllers)
        controller.socket.write(export_command);
    for (remote_test_client& controller : controllers)
        controller.socket.waitForBytesWritten(5000);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the program beside the test" : "the program in its own process-id namespace");
        ASSERT_TRUE(controllers[i].wait_for_messages(1, program_timeout_ms)) << programs[i]->output();
        EXPECT_EQ(controllers[i].received[0].args, (QVariantMap{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}}))
            << programs[i]->output();
        EXPECT_TRUE(programs[i]->running());
    }
    expect_spin(homes[0], homes[0].path("www/"), "shoe", rows, photos / rows);
}

// How a controller leaves after its one write of commands.
enum class leaving { right_away, after_100_ms, after_500_ms, after_the_first_answer };

struct departure {
    leaving when;
    int exports;  // queued in that write, each after the one before
};

// The spin `name` in `folder` of `count` photographs in one row: the viewer file and every
// photograph whole.
void expect_whole_spin(const QString& folder, const QString& name, int count) {
    EXPECT_TRUE(QFile::exists(folder + name + ".html")) << (folder + name).toStdString();
    for (const QString& photo : photo_names(1, count)) {
        const QString path = folder + name + "/" + photo;
        EXPECT_TRUE(export_fixtures::is_whole_picture(path)) << path.toStdString();
    }
}

// Controllers that send exports of large photographs and leave at several moments, while an
// export runs and with more exports queued behind it. The program lives on; the export running
// when its controller left is written whole; an export queued behind it is either not started
// (the departed controller's commands are dropped) or written whole; the next controller is
// served and gets its own answer only, none on the departed one's behalf.
TEST_F(remote_program, a_controller_that_leaves_at_any_moment_leaves_whole_files_and_the_next_one_is_served) {
    constexpr int large_photos = 16;
    home.make_photos(4);
    QDir().mkpath(home.path("large"));
    for (int i = 0; i < large_photos; ++i)
        export_fixtures::write_grainy_jpeg(home.path(QStringLiteral("large/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
                                           {1200, 800}, QColor::fromHsv(i * 20, 200, 200));
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
    const auto record = remote_test_client::record;
    // The next controller's export leaves a photograph over, so its answer tells itself apart.
    const QVariantMap next_answer{{"Name", "Export"}, {"Result", "ok"},
                                  {"Message", "4 photographs don't divide into 3 rows: 1 left over."}};

    const departure departures[] = {{leaving::right_away, 1},
                                    {leaving::after_100_ms, 3},
                                    {leaving::after_500_ms, 2},
                                    {leaving::after_the_first_answer, 2}};
    int round = 0;
    for (const departure& gone : departures) {
        SCOPED_TRACE(round);
        const QString www = home.path(QStringLiteral("www/%1/").arg(round++));
        {
            remote_test_client departed;
            ASSERT_TRUE(departed.connect_to(home.socket(), program_timeout_ms)) << program->output();
            QByteArray write = record("DoAction", {{"Name", "Reset"}}) +
                               record("LoadFiles", {{"Files", QStringList{home.path("large")}}});
            for (int e = 0; e < gone.exports; ++e)
                write += record("SetPath", {{"Name", "ExportLocation"}, {"Value", www}}) +
                         record("SetPath", {{"Name", "OutputFolder"}, {"Value", QStringLiteral("spin%1").arg(e)}}) +
                         record("DoAction", {{"Name", "Export"}, {"VLayers", 1}});
            departed.send_raw(write);
            switch (gone.when) {
            case leaving::right_away:
                break;
            case leaving::after_100_ms:
                QThread::msleep(100);
                break;
            case leaving::after_500_ms:
                QThread::msleep(500);
                break;
            case leaving::after_the_first_answer:
                ASSERT_TRUE(departed.wait_for_messages(1, program_timeout_ms)) << program->output();
                break;
            }
            departed.socket.abort();
        }

        remote_test_client next;
        ASSERT_TRUE(next.connect_to(home.socket(), program_timeout_ms)) << program->output();
        next.send("DoAction", {{"Name", "Reset"}});
        next.ask_export({home.path("photos")}, www, "next", 3);
        ASSERT_TRUE(wait_until([&] { return !next.received.empty() || !program->running(); })) << program->output();
        ASSERT_TRUE(program->running()) << "the program died\n" << program->output();
        EXPECT_EQ(next.received[0].args, next_answer) << "an answer on the departed controller's behalf";
        EXPECT_TRUE(QFile::exists(www + "next.html"));

        expect_whole_spin(www, "spin0", large_photos);
        for (int e = 1; e < gone.exports; ++e) {
            const QString name = QStringLiteral("spin%1").arg(e);
            if (QFile::exists(www + name + ".html"))
                expect_whole_spin(www, name, large_photos);
            else
                EXPECT_FALSE(QFileInfo::exists(www + name)) << "a part of " << name.toStdString();
        }
        next.socket.abort();
    }
}

// An export and, in the same write, a record that can't be framed: the export's answer is
// delivered, then the connection is closed, and the next controller is served.
TEST_F(remote_program, a_malformed_record_behind_an_export_closes_the_connection_after_its_answer) {
    home.make_photos(3);
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
    // Headers that start no valid record: a name of odd length, and a payload over 16 MB.
    const auto header = [](quint32 name_bytes, const QByteArray& name, quint32 payload_bytes) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << name_bytes;
        stream.writeRawData(name.constData(), name.size());
        stream << payload_bytes;
        return bytes;
    };
    const QByteArray cases[] = {header(3, QByteArray("\0A\0", 3), 0),
                                header(4, QByteArray("\0A\0B", 4), 16u * 1024u * 1024u + 1u)};
    int round = 0;
    for (const QByteArray& tail : cases) {
        SCOPED_TRACE(round);
        const QString www = home.path(QStringLiteral("www/%1").arg(round++));
        remote_test_client sender;
        ASSERT_TRUE(sender.connect_to(home.socket(), program_timeout_ms)) << program->output();
        sender.send_raw(remote_test_client::record("DoAction", {{"Name", "Reset"}}) +
                        remote_test_client::record("LoadFiles", {{"Files", QStringList{home.path("photos")}}}) +
                        remote_test_client::record("SetPath", {{"Name", "ExportLocation"}, {"Value", www}}) +
                        remote_test_client::record("DoAction", {{"Name", "Export"}}) + tail);
        ASSERT_TRUE(sender.wait_for_disconnection(program_timeout_ms)) << program->output();
        ASSERT_EQ(sender.received.size(), 1u) << program->output();
        EXPECT_EQ(sender.received[0].args, (QVariantMap{{"Name", "Export"}, {"Result", "ok"}, {"Message", ""}}));
        EXPECT_TRUE(QFile::exists(www + "/rotavue.html"));
    }
    ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    controller.send("DoAction", {{"Name", "Export"}, {"VLayers", 0}});
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    EXPECT_EQ(controller.received[0].args.value("Result"), "error");
    EXPECT_TRUE(program->running());
}

}  // namespace
