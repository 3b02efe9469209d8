// The real program driven by another process: started offscreen with a settings folder and a
// temporary folder of its own, it takes photographs, locations and an export by remote command,
// or by marker files handed over or named on its command line, and writes the spin a web server
// publishes: photographs at their sizes with the source's profile and tags, the icons, the viewer
// file, and the next export number in its settings.
#include "export_fixtures.h"
#include "file_size_limit.h"
#include "fixtures.h"
#include "program_home.h"
#include "remote_test_client.h"

#include <qt_wait.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace {

using app_test::remote_test_client;
using export_fixtures::file_bytes;
using export_fixtures::files_below;
using export_fixtures::tags_of;

constexpr int program_timeout_ms = 120000;  // generous: the sanitizer build starts slowly

// A home of one program run (program_home.h), with its photographs and the program's settings.
class program_home : public app_test::program_folders {
public:
    // Tagged JPEGs with the Adobe RGB profile, 01.jpg ... in photos/.
    void make_photos(int count) const {
        for (int i = 0; i < count; ++i)
            export_fixtures::write_tagged_jpeg(path(QStringLiteral("photos/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
                                               {450, 300}, QColor::fromHsv(i * 40 % 360, 200, 220));
    }

    // The export counter as the program stored it; 0 until then.
    int export_counter() const {
        const QSettings stored(path("config/Quorvane/Rotavue v2.conf"), QSettings::IniFormat);
        return stored.value("rotavue_id", 0).toInt();
    }

    bool has_path_save() const {
        const QSettings stored(path("config/Quorvane/Rotavue v2.conf"), QSettings::IniFormat);
        return stored.contains("path_save");
    }

private:
    QTemporaryDir dir;
};

// The built program, running until the test ends.
class rotavue_process {
public:
    rotavue_process(const program_home& home, const QStringList& arguments) : home(home) {
        QProcessEnvironment environment = home.environment();
        environment.insert("ROTAVUE_LOG_ECHO", "1");  // the log, for a failing test's message
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(home.path("out.txt"));
        process.setStandardErrorFile(home.path("err.txt"));
        process.start(QStringLiteral(ROTAVUE_PROGRAM), arguments);
        process.waitForStarted();
    }

    ~rotavue_process() {
        // Offscreen there is no window to close; the program keeps nothing a test needs.
        process.kill();
        process.waitForFinished(10000);
    }

    bool running() const { return process.state() == QProcess::Running; }

    // The most memory the program has held so far (VmHWM), in MB; -1 when it can't be read.
    long peak_memory_mb() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
        return -1;
    }

    // What the program wrote, for failure messages.
    std::string output() const {
        QString text;
        for (const char* name : {"out.txt", "err.txt"}) {
            QFile file(home.path(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text.toStdString();
    }

private:
    const program_home& home;
    QProcess process;
};

bool wait_until(const std::function<bool()>& done, int timeout_ms = program_timeout_ms) {
    return stk_test::wait_until(done, timeout_ms);
}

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

// A program in remote mode with `photos` photographs ready and a controller connected.
class remote_program : public ::testing::Test {
protected:
    void start(int photos) {
        home.make_photos(photos);
        program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
        ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    }

    // The photographs of `photos` exported as "shoe" into www/ with `rows` rows.
    void ask_export(const QString& photos, int rows = 1) {
        controller.send("LoadFiles", {{"Files", QStringList{home.path(photos)}}});
        controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path("www")}});
        controller.send("SetPath", {{"Name", "OutputFolder"}, {"Value", "shoe"}});
        controller.send("DoAction", {{"Name", "Export"}, {"VLayers", rows}});
    }

    program_home home;
    std::unique_ptr<rotavue_process> program;
    remote_test_client controller;
};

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

}  // namespace
