// The ExifTool child's life: stand-in scripts that hang or die, shutdown, and a program that is
// killed outright. The child must never outlive the program.
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/image/exiftool.h>

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using metadata_fixtures::process_alive;
using metadata_fixtures::wait_until_gone;

class exiftool_child : public testing::Test {
protected:
    // A stand-in that counts its starts in a file, then runs `body`.
    qv::exiftool::options stand_in(const std::string& body) {
        qv::exiftool::options settings;
        settings.script = metadata_fixtures::write_stand_in(
            dir.path("stand-in.pl"),
            "open(my $log, '>>', '" + starts_file.toStdString() + "') or die; print $log \"start\\n\"; close $log;\n" +
                body);
        // A request that is answered may have to wait for perl to start, which a loaded machine
        // can slow to a second; a hang takes the whole limit.
        settings.request_timeout = 2500ms;
        settings.quit_timeout = 400ms;  // the stand-ins never quit when asked
        return settings;
    }
    // How often the stand-in has started, once `expected` starts have been seen or 10 s passed
    // (a child that was just started may not have run its first line yet).
    int starts(int expected) const {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        int seen = 0;
        while ((seen = int(fixtures::read_file(starts_file).size() / 6)) < expected &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(10ms);
        return seen;
    }

    fixtures::scratch dir;
    QString starts_file = dir.path("starts");
    QString photo = dir.path("photo.jpg");
};

// Answers every request with one tag, as ExifTool frames it.
const std::string answering =
    "while (my $line = <STDIN>) {\n"
    "  print \"-Artist=Stand-in\\n{status$1 0}\\n    1 image files updated\\n{ready$1}\\n\"\n"
    "    if $line =~ /^-execute(\\d+)/;\n"
    "}\n"
    "sleep 600;\n";

// Records every request line in a file and answers each request with its own number.
std::string recording(const QString& log) {
    return "while (my $line = <STDIN>) {\n"
           "  open(my $requests, '>>', '" + log.toStdString() + "') or die; print $requests $line; close $requests;\n"
           "  print \"-Request=$1\\n{status$1 0}\\n    1 image files updated\\n{ready$1}\\n\"\n"
           "    if $line =~ /^-execute(\\d+)/;\n"
           "}\n";
}

// The request lines the stand-in received, one text a request.
std::vector<std::string> requests_in(const QString& log) {
    const fixtures::bytes bytes = fixtures::read_file(log);
    std::vector<std::string> requests(1);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);) {
        requests.back() += line + "\n";
        if (line.rfind("-execute", 0) == 0)
            requests.emplace_back();
    }
    requests.pop_back();
    return requests;
}

TEST_F(exiftool_child, prepares_the_writer_ahead_and_drops_those_answers) {
    const QString log = dir.path("requests");
    qv::exiftool::options settings = stand_in(recording(log));
    settings.prepare_writer = true;
    qv::exiftool bridge(settings);

    // 1: the start's preparation, 2: the read, 3: the preparation for the name read, 4: the
    // write, 5: the read again, with nothing new to prepare.
    EXPECT_EQ(bridge.read_exif_data(photo), (qv::metadata_map{{"Request", "2"}}));
    EXPECT_TRUE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    EXPECT_EQ(bridge.read_exif_data(photo), (qv::metadata_map{{"Request", "5"}}));

    const std::vector<std::string> requests = requests_in(log);
    ASSERT_EQ(requests.size(), 5u);
    const auto has = [&](int number, const std::string& line) {
        return requests[std::size_t(number - 1)].find("\n" + line + "\n") != std::string::npos ||
               requests[std::size_t(number - 1)].rfind(line + "\n", 0) == 0;
    };
    const std::string nowhere = "/proc/self/rotavue-no-such-file.jpg";
    EXPECT_TRUE(has(1, nowhere) && has(1, "-ExifImageWidth=") && has(1, "-ExifImageHeight=")) << requests[0];
    EXPECT_TRUE(has(2, photo.toStdString()) && !has(2, nowhere)) << requests[1];
    EXPECT_TRUE(has(3, nowhere) && has(3, "-Request=") && !has(3, "-ExifImageWidth=")) << requests[2];
    EXPECT_TRUE(has(4, photo.toStdString()) && has(4, "-Artist=x")) << requests[3];
    EXPECT_TRUE(has(5, photo.toStdString()) && !has(5, nowhere)) << requests[4];
}

TEST_F(exiftool_child, runs_perl_with_its_allocator_on_huge_pages_and_this_environment) {
    const QString seen = dir.path("environment");
    const std::string record = "open(my $out, '>', '" + seen.toStdString() +
                               "') or die; print $out \"$ENV{GLIBC_TUNABLES}|$ENV{ROTAVUE_TEST_MARK}\"; close $out;\n" +
                               answering;
    const struct {
        const char* tunables;  // nullptr: not set
        std::string expected;
    } rows[] = {
        {nullptr, "glibc.malloc.hugetlb=1|kept"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1|kept"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0|kept"},
    };
    const QByteArray previous = qgetenv("GLIBC_TUNABLES");
    const bool had_tunables = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
    qputenv("ROTAVUE_TEST_MARK", "kept");
    for (const auto& row : rows) {
        QFile::remove(seen);
        if (row.tunables)
            qputenv("GLIBC_TUNABLES", row.tunables);
        else
            qunsetenv("GLIBC_TUNABLES");
        qv::exiftool bridge(stand_in(record));
        EXPECT_EQ(bridge.read_exif_data(photo).size(), 1u);  // answered: the file is written
        const fixtures::bytes text = fixtures::read_file(seen);
        EXPECT_EQ(std::string(text.begin(), text.end()), row.expected);
    }
    qunsetenv("ROTAVUE_TEST_MARK");
    if (had_tunables)
        qputenv("GLIBC_TUNABLES", previous);
    else
        qunsetenv("GLIBC_TUNABLES");
}

TEST_F(exiftool_child, a_hung_child_is_killed_restarted_once_and_the_request_fails) {
    const std::string hang_first_time =
        "my $mark = '" + dir.utf8("hung-once") + "';\n"
        "if (!-e $mark) { open(my $m, '>', $mark); close $m; sleep 600; }\n" + answering;
    qv::exiftool bridge(stand_in(hang_first_time));
    ASSERT_TRUE(bridge.started());
    const pid_t hung = pid_t(bridge.child_pid());

    EXPECT_TRUE(bridge.read_exif_data(photo).empty());
    EXPECT_TRUE(wait_until_gone(hung, 5000));
    EXPECT_EQ(starts(2), 2);
    EXPECT_EQ(bridge.read_exif_data(photo), (qv::metadata_map{{"Artist", "Stand-in"}}));
    EXPECT_TRUE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    EXPECT_EQ(starts(2), 2);
}

TEST_F(exiftool_child, a_hung_write_is_reported) {
    qv::exiftool bridge(stand_in("sleep 600;\n"));
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    EXPECT_EQ(starts(2), 2);
    EXPECT_FALSE(bridge.execute_raw_command(photo, "-Artist=x"));
    EXPECT_EQ(starts(3), 3);
}

TEST_F(exiftool_child, a_child_that_talks_without_answering_times_out_too) {
    qv::exiftool bridge(stand_in("while (1) { print STDERR \"busy\\n\"; select(undef, undef, undef, 0.05); }\n"));
    bridge.silent(true);
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    EXPECT_EQ(starts(2), 2);
}

// A child that ends before it answers anything is started once more; when that one ends the
// same way, ExifTool can't run here (a script perl can't load, a missing module): the bridge says
// so, with the cause from the child's error output when the failure happens, and starts no more.
// A child that dies as it starts may be seen ending before the first request or while it is sent
// or answered: the same two starts, the restart said once, either way.
TEST_F(exiftool_child, children_that_end_before_answering_are_given_up_after_the_second) {
    const struct {
        const char* what;
        std::string body;
        const char* said;  // on the error output, shown by the first request
    } rows[] = {
        {"ends on its first request", "while (<STDIN>) { exit 3 if /^-execute/; }\n", "code 3"},
        {"dies as it starts", "print STDERR \"Can't locate Image/ExifTool.pm in \\@INC\\n\"; exit 2;\n",
         "[exiftool cerr] 'Can't locate Image/ExifTool.pm in @INC'"},
    };
    const auto count_of = [](const std::string& text, const std::string& part) {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };
    for (const auto& row : rows) {
        QFile::remove(starts_file);
        qv::exiftool::options settings = stand_in(row.body);
        // Nothing here hangs: a limit no loaded machine reaches keeps a slow perl from counting
        // as a hung child, which is killed and started again without counting as an end.
        settings.request_timeout = 60s;
        qv::exiftool bridge(settings);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(bridge.read_exif_data(photo).empty());
        const std::string first = testing::internal::GetCapturedStdout();
        EXPECT_NE(first.find(row.said), std::string::npos) << row.what << ": " << first;
        EXPECT_EQ(count_of(first, "tarting"), 1) << row.what << ": " << first;
        EXPECT_EQ(starts(2), 2) << row.what;

        testing::internal::CaptureStdout();
        EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
        EXPECT_TRUE(bridge.read_exif_data(photo).empty());
        const std::string later = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count_of(first + later, "it is not started again"), 1) << row.what << ": " << first << later;
        EXPECT_EQ(later.find("tarting"), std::string::npos) << row.what << ": " << later;
        EXPECT_EQ(bridge.child_pid(), -1) << row.what;  // children start synchronously: none runs
        EXPECT_EQ(starts(2), 2) << row.what;
    }
}

// Without the script perl would run and only say so when it ends; the bridge says it at once
// and never runs perl.
TEST_F(exiftool_child, a_missing_script_is_said_at_once_and_never_run) {
    qv::exiftool::options settings = stand_in(answering);
    settings.script = dir.path("no-such-exiftool");
    testing::internal::CaptureStdout();
    {
        qv::exiftool bridge(settings);
        EXPECT_FALSE(bridge.started());
        EXPECT_EQ(bridge.child_pid(), -1);
        EXPECT_TRUE(bridge.read_exif_data(photo).empty());
        EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("Error: Could not start Exiftool... (the ExifTool script " + dir.utf8("no-such-exiftool") +
                             " does not exist or can't be read)\n",
                         0),
              0u)
        << said;
    EXPECT_EQ(said.find("tarting"), std::string::npos) << said;
    EXPECT_FALSE(QFile::exists(starts_file));
}

TEST_F(exiftool_child, a_child_that_is_gone_between_requests_is_started_again) {
    qv::exiftool bridge(stand_in(answering));
    const pid_t first = pid_t(bridge.child_pid());
    ASSERT_EQ(starts(1), 1);
    ::kill(first, SIGKILL);
    // Once the bridge has seen the child end, the next request starts a new one first.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (bridge.child_pid() != -1 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(bridge.child_pid(), -1);
    EXPECT_EQ(bridge.read_exif_data(photo).size(), 1u);
    EXPECT_EQ(starts(2), 2);
}

TEST_F(exiftool_child, a_program_that_cant_run_fails_every_request) {
    qv::exiftool::options settings = stand_in("");
    settings.perl = dir.path("no-such-perl");
    qv::exiftool bridge(settings);
    EXPECT_FALSE(bridge.started());
    EXPECT_EQ(bridge.child_pid(), -1);
    EXPECT_TRUE(bridge.read_exif_data(photo).empty());
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
}

TEST_F(exiftool_child, quits_when_asked_or_is_killed_after_the_quit_timeout) {
    pid_t real_child = -1;
    {
        qv::exiftool real;  // the installed ExifTool quits on "-stay_open False"
        real_child = pid_t(real.child_pid());
        ASSERT_TRUE(process_alive(real_child));
    }
    EXPECT_FALSE(process_alive(real_child));

    pid_t stubborn_child = -1;
    {
        qv::exiftool stubborn(stand_in(answering));  // ignores the request to quit
        stubborn_child = pid_t(stubborn.child_pid());
        ASSERT_TRUE(process_alive(stubborn_child));
    }
    EXPECT_FALSE(process_alive(stubborn_child));
}

TEST_F(exiftool_child, dies_with_a_program_that_is_killed_outright) {
    QProcess helper;
    helper.start(QStringLiteral(BRIDGE_HELPER), QStringList());
    ASSERT_TRUE(helper.waitForStarted(10000));
    ASSERT_TRUE(helper.waitForReadyRead(30000));
    const pid_t child = pid_t(helper.readLine().trimmed().toLongLong());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(process_alive(child));

    ::kill(pid_t(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_TRUE(wait_until_gone(child, 10000));
}

TEST_F(exiftool_child, the_process_wide_bridge_runs_the_installed_exiftool) {
    const std::shared_ptr<qv::exiftool> bridge = qv::exiftool::instance();
    EXPECT_EQ(bridge, qv::exiftool::instance());
    ASSERT_TRUE(bridge->started());
    const QString file = dir.path("photo.png");
    fixtures::save(fixtures::rgb24(2, 2, [](int, int) { return 0u; }).get(), FIF_PNG, file);
    EXPECT_EQ(bridge->read_exif_data(file).at("FileType"), "PNG");
}

// A process may run out of threads (EAGAIN). As root, a child that becomes a user with no other
// processes gets exactly the threads RLIMIT_NPROC allows it: here none beyond its own. The bridge
// must fail its start cleanly (no exception, no hang in a later start or at its end), and start
// its child once threads are to be had again.
TEST(exiftool_threadsDeathTest, a_thread_that_cant_be_made_fails_the_start_cleanly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user whose thread count is known";
    const QString script = metadata_fixtures::exiftool_script();
    const auto run_out_of_threads = [&] {
        ::alarm(60);  // a hang ends the child instead of the test run
        constexpr uid_t unused_user = 0x7ffe1d5b;
        const rlimit none_to_spare{1, 4096};
        if (::setgid(unused_user) != 0 || ::setuid(unused_user) != 0 || ::setrlimit(RLIMIT_NPROC, &none_to_spare) != 0)
            ::_exit(10);
        {
            qv::exiftool::options settings;
            settings.script = script;
            qv::exiftool bridge(settings);
            if (bridge.started() || bridge.child_pid() != -1)
                ::_exit(11);
            if (!bridge.read_exif_data(script).empty())  // tries to start again, and fails again
                ::_exit(12);
            const rlimit plenty{4096, 4096};
            if (::setrlimit(RLIMIT_NPROC, &plenty) != 0)
                ::_exit(13);
            if (bridge.read_exif_data(script).count("FileName") != 1)
                ::_exit(14);
        }
        ::_exit(0);  // skips the leak checker, which needs a thread of its own
    };
    EXPECT_EXIT(run_out_of_threads(), testing::ExitedWithCode(0), "");
}

}  // namespace
