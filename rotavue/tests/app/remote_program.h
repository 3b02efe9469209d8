#pragma once
// The real program for tests that drive it as another process does: started offscreen in a home
// of its own (program_home.h) with photographs made in code, and a controller on its socket.
#include "export_fixtures.h"
#include "program_home.h"
#include "remote_test_client.h"

#include <qt_wait.h>

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app_test {

inline constexpr int program_timeout_ms = 120000;  // generous: the sanitizer build starts slowly

// A home of one program run (program_home.h), with its photographs and the program's settings.
class program_home : public program_folders {
public:
    // Tagged JPEGs with the Adobe RGB profile, 01.jpg ... in photos/; the first has a comment of
    // two lines too.
    void make_photos(int count) const {
        for (int i = 0; i < count; ++i)
            export_fixtures::write_tagged_jpeg(path(QStringLiteral("photos/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
                                               {450, 300}, QColor::fromHsv(i * 40 % 360, 200, 220));
        if (count > 0)
            export_fixtures::set_text_tags(path("photos/01.jpg"), two_line_comment);
    }

    const std::map<std::string, std::string> two_line_comment = {{"UserComment", "Studio North\nask studio@example.com"}};

    // The export counter as the program stored it; 0 until then.
    int export_counter() const {
        const QSettings stored(path("config/Quorvane/Rotavue v2.conf"), QSettings::IniFormat);
        return stored.value("rotavue_id", 0).toInt();
    }

    // A value in the program's settings, as its settings dialog stores it; set before it starts.
    void store_setting(const QString& key, const QVariant& value) const {
        QSettings stored(path("config/Quorvane/Rotavue v2.conf"), QSettings::IniFormat);
        stored.setValue(key, value);
    }

    // The preview and full-size boxes (square, in pixels) and whether every picture is a JPEG, as
    // the settings dialog stores them; set before the program starts.
    void store_output_boxes(int preview, int full, bool always_jpeg) const {
        store_setting("output_width", QString::number(preview));
        store_setting("output_height", QString::number(preview));
        store_setting("output_full_width", QString::number(full));
        store_setting("output_full_height", QString::number(full));
        store_setting("always_export_jpeg", always_jpeg);
    }

    bool has_path_save() const {
        const QSettings stored(path("config/Quorvane/Rotavue v2.conf"), QSettings::IniFormat);
        return stored.contains("path_save");
    }
};

// The built program, running until the test ends.
class rotavue_process {
public:
    // `wrapper`: a command line that runs the program, in front of it (empty: run it directly);
    // `changes`: variables set in the program's environment beyond the home's.
    rotavue_process(const program_home& home, const QStringList& arguments, const QStringList& wrapper = {},
                    const QProcessEnvironment& changes = {})
        : home(home) {
        QProcessEnvironment environment = home.environment();
        environment.insert("ROTAVUE_LOG_ECHO", "1");  // the log, for a failing test's message
        environment.insert(changes);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(home.path("out.txt"));
        process.setStandardErrorFile(home.path("err.txt"));
        const QStringList command = wrapper + QStringList{QStringLiteral(ROTAVUE_PROGRAM)} + arguments;
        process.start(command.front(), command.mid(1));
        process.waitForStarted();
    }

    ~rotavue_process() {
        // Offscreen there is no window to close; the program keeps nothing a test needs.
        process.kill();
        process.waitForFinished(10000);
    }

    bool running() const { return process.state() == QProcess::Running; }
    qint64 pid() const { return process.processId(); }

    bool ended_well() const { return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0; }

    // The most memory the program has held so far (VmHWM), in MB; -1 when it can't be read.
    long peak_memory_mb() const { return process_memory_mb(process.processId(), "VmHWM"); }

    // The most memory any process the program runs (ExifTool) has held so far, in MB; -1 when it
    // runs none.
    long children_peak_memory_mb() const { return app_test::children_peak_memory_mb(process.processId()); }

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

inline bool wait_until(const std::function<bool()>& done, int timeout_ms = program_timeout_ms) {
    return stk_test::wait_until(done, timeout_ms);
}

// Starts the program in remote mode in `home` (`wrapper` and `changes` as rotavue_process takes
// them), connects `controller` and asks for an export of `photos` as "shoe" into www/ in one row:
// the answer's arguments; none, and a failure of the test, when the program does not answer within
// `answer_timeout_ms`.
inline QVariantMap start_and_export(const program_home& home, std::unique_ptr<rotavue_process>& program,
                                    remote_test_client& controller, const QStringList& photos,
                                    const QStringList& wrapper = {}, const QProcessEnvironment& changes = {},
                                    int answer_timeout_ms = program_timeout_ms) {
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"}, wrapper, changes);
    if (!controller.connect_to(home.socket(), program_timeout_ms)) {
        ADD_FAILURE() << program->output();
        return {};
    }
    controller.ask_export(photos, home.path("www"), "shoe");
    if (!controller.wait_for_messages(1, answer_timeout_ms)) {
        ADD_FAILURE() << "no answer: " << program->output();
        return {};
    }
    return controller.received.front().args;
}

// Variables that run the program with `library` loaded before all others (LD_PRELOAD): a shim of
// the tests', built without sanitizers, which a sanitizer build of the program lets stand first.
inline QProcessEnvironment preloading(const QString& library) {
    QProcessEnvironment changes;
    changes.insert("LD_PRELOAD", library);
    changes.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return changes;
}

// A program in remote mode with `photos` photographs ready and a controller connected.
class remote_program : public ::testing::Test {
protected:
    // `changes`: variables set in the program's environment beyond the home's.
    void start(int photos, const QProcessEnvironment& changes = {}) {
        home.make_photos(photos);
        program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"}, QStringList{}, changes);
        ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    }

    // The photographs of `photos` exported as "shoe" into www/ with `rows` rows.
    void ask_export(const QString& photos, int rows = 1) {
        controller.ask_export({home.path(photos)}, home.path("www"), "shoe", rows);
    }

    program_home home;
    std::unique_ptr<rotavue_process> program;
    remote_test_client controller;
};

}  // namespace app_test
