// The real program in the line of those that wait for the settings' lock, on this machine's disk
// and on shares (samba through smbnetfs, sshfs): one stopped while it waits (as Ctrl-Z, a debugger
// or a machine that swaps stops it) looks again once it goes on and gets its turn; what stands at a
// ticket's name and is no ticket the program can read (a link, a file the share's user may not
// read) is the user's, never waited for, and stays; one stopped as its save begins, before it
// reaches the line, looks at the line again before it judges that it did not move.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"
#include "settings_savers.h"
#include "share_mounts.h"

#include <qv/services/settings/exclusive_claim.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using app_test::savers;
using app_test::settings_on_a_share;
using app_test::settings_place;
using app_test::settings_program;
using share_kind = app_test::served_share::kind;

using app_test::users_settings;

// Whether the program `pid` stands in the line for the settings' lock: it keeps its ticket open
// ("…waiting-…"), and does not hold the lock (which its holder keeps open for writing).
bool waits_in_line(qint64 pid) {
    bool ticket = false;
    const QMap<QString, QString> files = app_test::open_files_of(pid);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString& file = it.value();
        ticket = ticket || file.contains(QLatin1String("waiting-"));
        if (!file.endsWith(QLatin1String(".write-lock")))
            continue;
        const QByteArray info = app_test::file_bytes(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(it.key()));
        const int flags = info.indexOf("flags:");
        if (flags < 0 || (info.mid(flags + 6).trimmed().split('\n').front().toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY)
            return false;
    }
    return ticket;
}

// ---- A program stopped while it waits in line ----

class stopped_in_line : public app_test::program_among_savers {
protected:
    // The program stops (SIGSTOP) right after a look at the settings' lock, once each time the
    // test asks for it by making a file.
    void before_start() override {
        program.preload(QV_STOP_IN_SETTINGS_WRITE);
        program.environment_changes.insert("QV_STOP_AFTER_LOOKING_AT", share->settings(0) + ".write-lock");
        program.environment_changes.insert("QV_STOP_WHEN", stop_asked());
    }
    QString stop_asked() const { return scratch.filePath("stop"); }
};

// The path on the server's side of the ticket that the program `pid` keeps open in the line for the
// settings' lock beside `served_settings`; empty where it has none.
QString served_ticket_of(qint64 pid, const QString& served_settings) {
    for (const QString& open : app_test::open_files_of(pid)) {
        const QString file = QFileInfo(open).fileName();
        if (file.startsWith(QLatin1String("waiting-")))
            return served_settings + ".write-lock.line/" + file;
    }
    return {};
}

// A program exporting beside four that only save the export counter, without a pause (through the
// same mount, or through a second sshfs mount), is stopped (SIGSTOP) while it waits in line for the
// lock, right after a look at it, twice. Each time it is kept stopped past the bound after which the
// others take its ticket, unchanged, for left behind (10 s; they remove it, where the server lets
// them: SMB keeps a file its program has open), until they have saved more than four times since:
// longer than a wait that stands still (8 s), while they keep the lock changing hands. Each time it goes on it looks again before it judges (also at its own
// ticket, which the others removed: it is looked at by name, and never written through the handle
// it kept, which an sshfs client's process died of), and its export is "ok", with a number none of
// the others took; so is its next one, and nothing is left beside the settings.
TEST_P(stopped_in_line, gets_its_turn_once_it_goes_on) {
    constexpr int saving = 4;
    constexpr int stops = 2;
    constexpr qint64 bound_ms = std::chrono::milliseconds(qv::exclusive_claim::unanswered_bound).count();
    std::multiset<int> numbers{1};
    savers only_saving(saving, *share, 1, scratch.filePath("savers"), "rotavue_id", GetParam().mounts - 1);
    const qint64 pid = program.program->pid();
    // The counter as the server has it, where it can be read: through smbnetfs a save removes the
    // file and then renames its own into place, and a read between the two finds no file.
    const auto counter_now = [&]() -> std::optional<int> {
        const int counter = QSettings(share->served_settings(), QSettings::IniFormat).value("rotavue_id", -1).toInt();
        return counter >= 0 ? std::optional<int>(counter) : std::nullopt;
    };

    // An export seen waiting in line is stopped at its next look at the lock; one whose turn came
    // first, or that was stopped as it looked at the lock it held, goes on at once.
    int stopped_in_line = 0;
    for (int tries = 0; tries < 60 && stopped_in_line < stops; ++tries) {
        program.ask_export();
        ASSERT_TRUE(program.wait([&] { return program.export_answered() || waits_in_line(pid); }))
            << program.why_not("no answer");
        bool in_line = false;
        if (!program.export_answered()) {
            ASSERT_TRUE(app_test::write_bytes(stop_asked(), ""));
            ASSERT_TRUE(program.wait([&] { return program.export_answered() || program.stopped(); }))
                << program.why_not("no answer");
        }
        if (program.stopped()) {
            in_line = waits_in_line(pid);
            if (in_line) {
                ++stopped_in_line;
                const QString ticket = served_ticket_of(pid, share->served_settings());
                QElapsedTimer stopped;
                stopped.start();
                std::optional<int> past_the_bound;
                std::optional<int> last;
                bool removed = false;
                const bool passed = program.wait([&] {
                    last = counter_now().value_or(last.value_or(0));
                    removed = removed || !QFileInfo::exists(ticket);
                    if (!past_the_bound && (removed || stopped.elapsed() > bound_ms))
                        past_the_bound = last;
                    return past_the_bound && *last - *past_the_bound > saving;
                });
                EXPECT_TRUE(passed) << "while it was stopped, its ticket " << ticket.toStdString()
                                    << (removed ? " was removed" : " stayed") << ", the counter stood at "
                                    << past_the_bound.value_or(-1) << " past the bound and at " << last.value_or(-1)
                                    << " last";
            }
            program.go_on();
        }
        QFile::remove(stop_asked());  // where its turn came first
        const QVariantMap answer = program.export_answer();
        ASSERT_EQ(answer.value("Result").toString().toStdString(), "ok")
            << (in_line ? "stopped in line: " : "") << app_test::message_of(answer);
        numbers.insert(app_test::viewer_export_number(program.home.path("www/shoe.html")));
    }
    ASSERT_EQ(stopped_in_line, stops) << "times the program was seen waiting in line";
    program.ask_export();
    const QVariantMap next = program.export_answer();
    EXPECT_EQ(next.value("Result").toString().toStdString(), "ok") << app_test::message_of(next);
    numbers.insert(app_test::viewer_export_number(program.home.path("www/shoe.html")));

    std::multiset<int> all = only_saving.let_go();
    EXPECT_FALSE(all.empty()) << "the others saved meanwhile";
    all.insert(numbers.begin(), numbers.end());
    for (const int number : all)
        EXPECT_EQ(all.count(number), 1u) << "number " << number << " taken twice";
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(share->locks_left(), "");
}

// The places of stopped_in_line: those of every program among savers, and two mounts of an sshfs
// share, the savers through the second.
const settings_place stopped_in_line_places[] = {
    app_test::places_among_savers[0],
    app_test::places_among_savers[1],
    app_test::places_among_savers[2],
    {"sshfs, the others through a second mount", share_kind::sshfs, 2},
};

INSTANTIATE_TEST_SUITE_P(stopped_in_line, stopped_in_line, ::testing::ValuesIn(stopped_in_line_places),
                         [](const ::testing::TestParamInfo<settings_place>& info) {
                             return app_test::kind_name(info.param) + (info.param.mounts > 1 ? "_two_mounts" : "");
                         });

// ---- A program stopped before it reaches the line ----

class stopped_before_the_line : public app_test::program_among_savers {
protected:
    // The program stops (SIGSTOP) as it looks at the settings' folder, which it does as a save
    // begins, before it takes the lock: once each time the test asks for it by making a file.
    void before_start() override {
        program.preload(QV_STOP_IN_SETTINGS_WRITE);
        program.environment_changes.insert("QV_STOP_AT_STATE_OF", QFileInfo(share->settings(0)).path());
        program.environment_changes.insert("QV_STOP_WHEN", stop_asked());
    }
    QString stop_asked() const { return scratch.filePath("stop"); }
};

// A ticket that a program left in the line where it ended stands ahead of the one that exports;
// the lock is free. The program is stopped (SIGSTOP) for 15 seconds as its save begins, before it
// looks at the line: longer than it waits for a line that does not move (8 s). Once it goes on it
// looks at the line, stands in it behind the ticket, and looks again before it judges that the
// line did not move: the ticket is passed over after a second, and the export is "ok". (The build
// before refused it at its first look, "the line did not move".) Its next export is "ok" too, and
// nothing of the program's is left in the line.
TEST_P(stopped_before_the_line, looks_again_before_it_judges) {
    const QString line = share->served_folder() + "/Rotavue v2.conf.write-lock.line";
    const QString left = line + "/waiting-00000000000000aa";
    ASSERT_TRUE(QDir().mkpath(line));
    ASSERT_TRUE(app_test::write_bytes(left, "rotavue waiting\n0000000000000000\n"));
    ASSERT_TRUE(app_test::write_bytes(stop_asked(), ""));
    program.ask_export();
    ASSERT_TRUE(program.wait([&] { return program.export_answered() || program.stopped(); }))
        << program.why_not("no answer");
    ASSERT_TRUE(program.stopped()) << "answered before its save: " << program.program->output();
    QElapsedTimer stopped;
    stopped.start();
    while (stopped.elapsed() < 15000)
        QTest::qWait(100);
    EXPECT_FALSE(program.export_answered());
    program.go_on();
    const QVariantMap answer = program.export_answer();
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << app_test::message_of(answer);
    EXPECT_EQ(app_test::viewer_export_number(program.home.path("www/shoe.html")), 2);
    EXPECT_EQ(program.export_photos(), 3) << program.program->output();
    EXPECT_EQ(share->export_counter(), 4);
    ASSERT_NO_FATAL_FAILURE(program.close());
    const QStringList in_line = QDir(line).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(in_line.isEmpty() || in_line == QStringList{QFileInfo(left).fileName()}) << in_line.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(stopped_before_the_line, stopped_before_the_line,
                         ::testing::ValuesIn(app_test::places_among_savers),
                         [](const ::testing::TestParamInfo<settings_place>& info) { return app_test::kind_name(info.param); });

// ---- Names of a ticket's shape that are no ticket the program can read ----

struct no_ticket_case {
    const char* what;
    const char* test_name;
    std::optional<share_kind> kind;
    const char* name;  // beside the settings
    bool link;         // a symbolic link, else a file the share's user may not read
    bool at_a_tickets_name;
};

void PrintTo(const no_ticket_case& c, std::ostream* out) {
    *out << c.what;
}

constexpr char beside_the_lock[] = "Rotavue v2.conf.write-lock.waiting-00000000000000ff";
constexpr char in_the_line[] = "Rotavue v2.conf.write-lock.line/waiting-00000000000000ff";

const no_ticket_case no_ticket_cases[] = {
    {"a link beside the lock, on this machine's disk", "link_beside_disk", std::nullopt, beside_the_lock, true, true},
    {"a link in the line, on this machine's disk", "link_in_line_disk", std::nullopt, in_the_line, true, true},
    {"a link beside the lock, sshfs", "link_beside_sshfs", share_kind::sshfs, beside_the_lock, true, true},
    {"a link in the line, sshfs", "link_in_line_sshfs", share_kind::sshfs, in_the_line, true, true},
    {"a file the share's user may not read beside the lock, SMB", "unreadable_beside_smb", share_kind::smb,
     beside_the_lock, false, true},
    {"a file the share's user may not read in the line, SMB", "unreadable_in_line_smb", share_kind::smb, in_the_line,
     false, true},
    {"a link at the name of the line's folder, on this machine's disk", "link_as_the_line_disk", std::nullopt,
     "Rotavue v2.conf.write-lock.line", true, false},
};

class no_tickets : public ::testing::TestWithParam<no_ticket_case> {
protected:
    QTemporaryDir scratch;
};

// Gives `path` and everything in it to the user "nobody"; whether that went.
bool give_to_nobody(const QString& path) {
    return QProcess::execute("chown", {"-R", "nobody:", path}) == 0;
}

// A program exporting alone, three times, beside a name of a ticket's shape that is no ticket it
// can read: every export is "ok" and the name is never waited for (opened once at most, when it is
// first seen; a link not at all where the folder's listing tells it is one), nor named in the log;
// it stays as the user left it, and nothing else is left beside the settings. Where a link stands
// at the name of the line's own folder, there is no line, and the exports are "ok" all the same.
TEST_P(no_tickets, are_never_waited_for_and_stay) {
    const no_ticket_case& c = GetParam();
    settings_program program;
    program.home.make_photos(2);
    QString why;
    const QStringList share_options = c.link ? QStringList() : QStringList{"force user = nobody"};
    const std::unique_ptr<settings_on_a_share> share =
        settings_on_a_share::make(c.kind, 1, scratch.filePath("served"), why, share_options);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(share->write_settings(users_settings));
    const QString served = share->served_folder() + "/" + c.name;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(served).path()));
    const QByteArray unreadable_bytes = "rotavue waiting\n0000000000000000\n";
    if (c.link) {
        ASSERT_EQ(::symlink("Rotavue v2.conf", QFile::encodeName(served).constData()), 0);
    } else {
        // The share's user is "nobody", whose are the settings and all beside them but this file,
        // which only root may read.
        ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
        ASSERT_TRUE(give_to_nobody(scratch.filePath("served")));
        ASSERT_TRUE(app_test::write_bytes(served, unreadable_bytes));
        ASSERT_TRUE(QFile::setPermissions(served, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const QString shown = QFileInfo(share->settings(0)).path() + "/" + c.name;
    share->keep_settings_of(program, 0);
    program.preload(QV_NOTE_OPENS);
    program.environment_changes.insert("QV_NOTE_OPENS_OF", shown);
    program.environment_changes.insert("QV_NOTE_OPENS_TO", scratch.filePath("opens"));
    ASSERT_NO_FATAL_FAILURE(program.start());

    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(program.export_photos(), i) << program.program->output();
    if (c.at_a_tickets_name) {
        EXPECT_LE(app_test::file_bytes(scratch.filePath("opens")).count("opened"), 1) << "looks at it";
    }
    EXPECT_EQ(program.times_named(shown), 0) << program.program->output();
    ASSERT_NO_FATAL_FAILURE(program.close());

    const QFileInfo stays(served);
    if (c.link) {
        char target[64] = {};
        EXPECT_TRUE(stays.isSymLink()) << "the user's link stays";
        EXPECT_GT(::readlink(QFile::encodeName(served).constData(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "Rotavue v2.conf");
    } else {
        EXPECT_TRUE(app_test::holds(served, unreadable_bytes)) << "the user's file stays";
    }
    EXPECT_EQ(share->locks_left(), QString(c.name).section('/', 0, 0).toStdString()) << "only the user's own";
    if (QString(c.name).contains('/')) {
        EXPECT_EQ(QDir(QFileInfo(served).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(served).fileName()});
    }
}

INSTANTIATE_TEST_SUITE_P(no_tickets, no_tickets, ::testing::ValuesIn(no_ticket_cases),
                         [](const ::testing::TestParamInfo<no_ticket_case>& info) { return info.param.test_name; });

}  // namespace
