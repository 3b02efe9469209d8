// The claim that every program using a folder sees: one holder at a time, a second one waits for
// it as long as it was asked to, the file goes with its holder, and a claim that stands is judged
// by what can tell: its flock on this mount, else its age.
#include <qv/services/settings/counted_wait.h>
#include <qv/services/settings/exclusive_claim.h>

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using fixtures::date_back;
using state = qv::exclusive_claim::state;

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// A child process that takes the claim on `path` and keeps it until it is killed, or dies at once
// without letting it go (as a killed program leaves it).
class other_holder {
public:
    other_holder(const QString& path, bool dies) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            auto* claim = new qv::exclusive_claim(path);  // never let go
            const char taken = claim->status() == state::held ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1 || dies)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = 'n';
        held_ = ::read(ready[0], &taken, 1) == 1 && taken == 'y';
        ::close(ready[0]);
        if (dies)
            ::waitpid(pid_, nullptr, 0);
    }
    other_holder(const other_holder&) = delete;
    other_holder& operator=(const other_holder&) = delete;
    ~other_holder() {
        if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A wait counted by its looks counts a step that took longer than its pause (a busy machine's) for
// the pause alone; a step held up (longer than the bound) is looked past, and one held up right
// after it counts for the bound, so such a wait ends too.
TEST(counted_wait, counts_a_look_for_its_pause_and_a_step_held_up_after_another_for_the_bound) {
    using std::chrono::milliseconds;
    qv::counted_wait waited;
    QThread::msleep(60);
    EXPECT_FALSE(waited.step(milliseconds(20)));
    EXPECT_EQ(waited.counted(), milliseconds(20));
    QThread::msleep(60);
    waited.step();
    EXPECT_GE(waited.counted(), milliseconds(80)) << "a step of the time it took";
    QThread::msleep(static_cast<unsigned long>(qv::counted_wait::held_up_after.count()) + 100);
    EXPECT_TRUE(waited.step(milliseconds(20))) << "held up";
    EXPECT_EQ(waited.counted(), milliseconds(0));
    QThread::msleep(static_cast<unsigned long>(qv::counted_wait::held_up_after.count()) + 100);
    EXPECT_FALSE(waited.step(milliseconds(20)));
    EXPECT_EQ(waited.counted(), qv::counted_wait::held_up_after);
}

TEST(exclusive_claim, one_holder_at_a_time_a_second_waits_as_long_as_asked_and_the_file_goes_with_the_holder) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    auto first = std::make_unique<qv::exclusive_claim>(path);
    ASSERT_EQ(first->status(), state::held) << first->error().toStdString();
    EXPECT_TRUE(first->still_stands());
    EXPECT_EQ(qv::exclusive_claim(path).status(), state::busy) << "not asked to wait";
    EXPECT_EQ(qv::exclusive_claim(path, 100).status(), state::busy) << "held longer than it waits";
    EXPECT_TRUE(first->still_stands()) << "those that did not get it left it alone";

    std::unique_ptr<QThread> letting_go(QThread::create([&first] {
        QThread::msleep(200);
        first.reset();
    }));
    letting_go->start();
    auto second = std::make_unique<qv::exclusive_claim>(path, 10000);
    EXPECT_EQ(second->status(), state::held) << second->error().toStdString();
    ASSERT_TRUE(letting_go->wait(10000));
    second.reset();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).join(", ").toStdString();
}

// A claim of another machine's that its holders hand on to one another, each with a token of its
// own (a program of the test's rewrites it every 100 ms for 5 s, then removes it): a taker waits
// for as long as it changes hands, and gets it once it is let go, though it waits only 2 s while
// nothing moves; where it stands still, it is given up after that.
TEST(exclusive_claim, is_waited_for_while_it_changes_hands_and_not_where_it_stands_still) {
    const QByteArray elsewhere = "rotavue claim\nrandom: %1\nhost: elsewhere\nmachine: 0f0f\nboot: 0e0e\n"
                                 "device: 0:99\nend\n";
    const struct {
        const char* what;
        bool hands_on;
        state ends;
    } cases[] = {
        {"changing hands", true, state::held},
        {"standing still", false, state::busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.conf.write-lock");
        ASSERT_TRUE(write_bytes(path, QString::fromLatin1(elsewhere).arg(0).toLatin1()));
        std::unique_ptr<QThread> holders(QThread::create([&] {
            for (int turn = 1; turn <= 50; ++turn) {
                QThread::msleep(100);
                // Whole at once, as a new holder's claim stands after the last one's went.
                const QString next = path + ".next";
                if (c.hands_on && write_bytes(next, QString::fromLatin1(elsewhere).arg(turn).toLatin1()))
                    ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData());
            }
            QFile::remove(path);
        }));
        holders->start();
        {
            const qv::exclusive_claim claim(path, {2000, 2000});
            EXPECT_EQ(claim.status(), c.ends) << claim.error().toStdString();
        }
        ASSERT_TRUE(holders->wait(30000));
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "its ticket in the line goes with it";
    }
}

// Three takers that take the claim again and again, each the moment it let go of it, and a fourth
// that takes it once among them: the fourth waits in line, and gets its turn before any of the
// others has taken the claim twice while it waited (without a line, the one that just let go took
// it again at once, hundreds of times, while the fourth slept between its looks).
TEST(exclusive_claim, a_taker_in_line_is_not_overtaken_by_those_that_take_it_the_moment_it_is_free) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    std::atomic<int> takes{0};
    std::atomic<bool> done{false};
    std::vector<std::unique_ptr<QThread>> others;
    for (int i = 0; i < 3; ++i) {
        others.emplace_back(QThread::create([&] {
            while (!done) {
                const qv::exclusive_claim claim(path, 10000);
                if (claim.status() == state::held)
                    ++takes;
            }
        }));
        others.back()->start();
    }
    while (takes < 30)
        QThread::msleep(1);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int before = takes;
        const qv::exclusive_claim claim(path, 10000);
        EXPECT_EQ(claim.status(), state::held) << claim.error().toStdString();
        EXPECT_LE(takes - before, 2 * 3) << "turns of the others while it waited";
    }
    done = true;
    for (const auto& other : others)
        ASSERT_TRUE(other->wait(30000));
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).join(", ").toStdString();
}

// In the line's folder beside the claim, under a program's brief takes (a quarter of a second
// each, the sightings kept from one to the next, as the settings store's after a wait in vain): a
// ticket that a program that ended left in the line is passed over once the line stood still for a
// second while the claim was free (over several takes, and anew after each hold), and removed once
// the takes have seen it unchanged for longer than the bound, and the folder with it, left empty; a
// ticket its maker keeps rewriting (a live waiter, whose file's time a mount may show unchanged) is
// passed over too, but stays. A file of another name, a folder or a link at a ticket's name are no
// tickets: never waited for (every take holds the claim), and they stay.
TEST(exclusive_claim, a_ticket_left_in_the_line_is_passed_over_and_removed_once_seen_unchanged) {
    enum class kind { ticket, folder, link };
    const struct {
        const char* what;
        const char* name;
        bool rewritten;
        kind made;
        bool stays;
        bool waited_for;
    } cases[] = {
        {"left by a program that ended", "waiting-0123456789abcdef", false, kind::ticket, false, true},
        {"kept by a live waiter", "waiting-fedcba9876543210", true, kind::ticket, true, true},
        {"a file of the user's", "waiting-list", false, kind::ticket, true, false},
        {"a folder", "waiting-00000000000000ff", false, kind::folder, true, false},
        {"a link", "waiting-0000000000000fff", false, kind::link, true, false},
    };
    struct place {
        QTemporaryDir folder;
        QString line;
        QString ticket;
        std::shared_ptr<qv::exclusive_claim::sightings> seen = std::make_shared<qv::exclusive_claim::sightings>();
        int held = 0;
        int takes = 0;
    };
    std::vector<std::unique_ptr<place>> places;
    for (const auto& c : cases) {
        places.push_back(std::make_unique<place>());
        place& at = *places.back();
        at.line = at.folder.filePath("settings.conf.write-lock.line");
        at.ticket = at.line + "/" + c.name;
        ASSERT_TRUE(QDir().mkdir(at.line));
        switch (c.made) {
        case kind::ticket: ASSERT_TRUE(write_bytes(at.ticket, "rotavue waiting\n0\n")); break;
        case kind::folder: ASSERT_TRUE(QDir().mkdir(at.ticket)); break;
        case kind::link: ASSERT_TRUE(QFile::link("../settings.conf", at.ticket)); break;
        }
    }
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> live_waiter(QThread::create([&] {
        for (int rewrites = 1; !done; ++rewrites) {
            QThread::msleep(500);
            write_bytes(places[1]->ticket, "rotavue waiting\n" + QByteArray::number(rewrites) + "\n");
        }
    }));
    live_waiter->start();
    const qv::exclusive_claim::patience brief{250, 250};
    // Until the left ticket goes; a minute at most, for a run that would not end.
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(places[0]->ticket) && waited.elapsed() < 60000) {
        for (const auto& at : places) {
            const qv::exclusive_claim claim(at->folder.filePath("settings.conf.write-lock"), brief, at->seen);
            at->held += claim.status() == state::held ? 1 : 0;
            ++at->takes;
        }
    }
    done = true;
    ASSERT_TRUE(live_waiter->wait(10000));
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(QFileInfo(places[i]->ticket).isSymLink() || QFileInfo::exists(places[i]->ticket), cases[i].stays);
        EXPECT_EQ(QFileInfo::exists(places[i]->line), cases[i].stays) << "the line's folder, once empty, goes";
        if (cases[i].waited_for)
            EXPECT_GE(places[i]->held, 2) << "passed over again after it was waited for anew";
        else
            EXPECT_EQ(places[i]->held, places[i]->takes) << "never waited for";
        EXPECT_FALSE(QFile::exists(places[i]->folder.filePath("settings.conf.write-lock")));
    }
}

// A taker that passed over a waiter ahead of it (live, for its ticket keeps being rewritten, but
// slow to take the free claim) does not pass it over again at once in its next take: after a hold
// the line is waited for anew, so a program that saves again and again can't overtake a slow
// waiter at every save. Its brief next take is refused in line, naming the waiter's ticket.
TEST(exclusive_claim, a_waiter_passed_over_is_waited_for_anew_after_the_claim_was_held) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    const QString ticket = folder.filePath("settings.conf.write-lock.line/waiting-0123456789abcdef");
    ASSERT_TRUE(QDir().mkdir(folder.filePath("settings.conf.write-lock.line")));
    ASSERT_TRUE(write_bytes(ticket, "rotavue waiting\n0\n"));
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> slow_waiter(QThread::create([&] {
        for (int rewrites = 1; !done; ++rewrites) {
            QThread::msleep(200);
            write_bytes(ticket, "rotavue waiting\n" + QByteArray::number(rewrites) + "\n");
        }
    }));
    slow_waiter->start();
    const auto seen = std::make_shared<qv::exclusive_claim::sightings>();
    {
        const qv::exclusive_claim passing_over(path, 5000, seen);
        EXPECT_EQ(passing_over.status(), state::held) << passing_over.error().toStdString();
    }
    {
        const qv::exclusive_claim next(path, {250, 250}, seen);
        EXPECT_EQ(next.status(), state::busy);
        EXPECT_TRUE(next.in_line());
        EXPECT_EQ(next.in_the_way(), ticket);
    }
    done = true;
    ASSERT_TRUE(slow_waiter->wait(10000));
    EXPECT_TRUE(QFile::exists(ticket)) << "a live waiter's ticket stays";
}

// A program whose take gave up on a claim (its sightings kept for the next take) waits only a
// moment the next time while the same holder keeps it: a holder stopped inside its save must not
// freeze every later save. Another holder there means the claim moved meanwhile, and is waited for
// in full: it gets the claim when that holder lets go, a second later.
TEST(exclusive_claim, after_giving_up_waits_a_moment_for_the_same_holder_and_in_full_for_another) {
    const QString elsewhere = "rotavue claim\nrandom: %1\nhost: elsewhere\nmachine: 0f0f\nboot: 0e0e\n"
                              "device: 0:99\nend\n";
    const struct {
        const char* what;
        int holder_after_giving_up;
        int let_go_after_ms;
        state ends;
    } cases[] = {
        {"the same holder, letting go after 3 s", 1, 3000, state::busy},
        {"another holder, letting go after 1 s", 2, 1000, state::held},
    };
    const qv::exclusive_claim::patience brief{200, 20000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.conf.write-lock");
        ASSERT_TRUE(write_bytes(path, elsewhere.arg(1).toLatin1()));
        const auto seen = std::make_shared<qv::exclusive_claim::sightings>();
        EXPECT_EQ(qv::exclusive_claim(path, brief, seen).status(), state::busy) << "a fresh claim nobody can ask";
        ASSERT_TRUE(write_bytes(path, elsewhere.arg(c.holder_after_giving_up).toLatin1()));
        std::unique_ptr<QThread> letting_go(QThread::create([&] {
            QThread::msleep(static_cast<unsigned long>(c.let_go_after_ms));
            QFile::remove(path);
        }));
        letting_go->start();
        {
            const qv::exclusive_claim claim(path, brief, seen);
            EXPECT_EQ(claim.status(), c.ends) << claim.error().toStdString();
        }
        ASSERT_TRUE(letting_go->wait(30000));
    }
}

// A claim that stands when another is taken: a holder on this mount (its flock) keeps it, one
// that died leaves nothing that keeps others out; a claim nobody here can ask (another machine's
// or another mount's, or one whose maker has not written it whole) counts as live while it is
// younger than the bound, and is removed once older.
TEST(exclusive_claim, one_that_stands_is_judged_by_its_flock_on_this_mount_else_by_its_age) {
    const QByteArray elsewhere = "rotavue claim\nrandom: 1234\nhost: elsewhere\nmachine: 0f0f\nboot: 0e0e\n"
                                 "device: 0:99\nend\n";
    const QByteArray let_go = QByteArray(elsewhere).replace("rotavue claim\n", "rotavue freed\n");
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;  // what stands; false where it can't be made
        std::unique_ptr<other_holder> (*holder)(const QString& path);
        bool live;
    } cases[] = {
        {"a live holder's", nullptr, [](const QString& path) { return std::make_unique<other_holder>(path, false); }, true},
        {"that of a holder that died", nullptr, [](const QString& path) { return std::make_unique<other_holder>(path, true); },
         false},
        {"being made, fresh", [](const QString& path) { return write_bytes(path, {}); }, nullptr, true},
        {"being made, two minutes old", [](const QString& path) { return write_bytes(path, {}) && date_back(path, 120); },
         nullptr, false},
        {"another machine's, fresh", [&](const QString& path) { return write_bytes(path, elsewhere); }, nullptr, true},
        {"another machine's, two minutes old",
         [&](const QString& path) { return write_bytes(path, elsewhere) && date_back(path, 120); }, nullptr, false},
        {"another machine's, dated two minutes ahead",
         [&](const QString& path) { return write_bytes(path, elsewhere) && date_back(path, -120); }, nullptr, false},
        // Its holder let go of it, but could not remove it (an SMB server refuses while anyone has
        // it open, as programs that wait for it do to look at it).
        {"another machine's, let go of, fresh", [&](const QString& path) { return write_bytes(path, let_go); }, nullptr,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.conf.write-lock");
        std::unique_ptr<other_holder> holder;
        if (c.holder) {
            holder = c.holder(path);
            ASSERT_TRUE(holder->held());
        } else {
            ASSERT_TRUE(c.make(path));
        }
        const QByteArray standing = bytes_of(path);
        {
            const qv::exclusive_claim claim(path);
            EXPECT_EQ(claim.status(), c.live ? state::busy : state::held) << claim.error().toStdString();
            if (c.live) {
                EXPECT_EQ(bytes_of(path), standing) << "left as it stood";
            }
        }
        EXPECT_EQ(QFile::exists(path), c.live);
        EXPECT_FALSE(QFile::exists(path + ".guard")) << "the guard goes with the claim's removal";
    }
}

// A file system that keeps times in whole seconds (sshfs: SFTP), or in two (FAT), dates a claim
// made at 100.9 s as made at 100: its age is rounded against the taker, so that a live holder's
// claim is never taken before the bound. One dated 10 s and a fraction back to a whole second may
// be younger than the bound (made up to two seconds after that), and stays; one dated 13 s back
// is older whichever way it was rounded; a time with a fraction tells the moment itself.
TEST(exclusive_claim, an_age_of_whole_seconds_is_rounded_against_the_taker) {
    const QByteArray elsewhere = "rotavue claim\nrandom: 1234\nhost: elsewhere\nmachine: 0f0f\nboot: 0e0e\n"
                                 "device: 0:99\nend\n";
    const struct {
        const char* what;
        int whole_seconds_back;  // to a whole second of the clock
        long fraction_ns;        // and this fraction of one more
        bool live;
    } cases[] = {
        {"10 s and less than half a second back, whole seconds", 10, 0, true},
        {"13 s and less than half a second back, whole seconds", 13, 0, false},
        {"10.6 s back, to the nanosecond", 11, 400000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.conf.write-lock");
        ASSERT_TRUE(write_bytes(path, elsewhere));
        // In the first half of a second, so that the claim is judged less than half a second later.
        timespec now{};
        for (int waits = 0; waits < 20 && (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_nsec >= 400000000); ++waits)
            QThread::msleep(50);
        const timespec made{now.tv_sec - c.whole_seconds_back, c.fraction_ns};
        const timespec times[2] = {made, made};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        const qv::exclusive_claim claim(path);
        EXPECT_EQ(claim.status(), c.live ? state::busy : state::held) << claim.error().toStdString();
    }
}

TEST(exclusive_claim, what_stands_in_its_place_is_named) {
    QTemporaryDir folder;
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
        const char* why;
    } cases[] = {
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, "it is a folder"},
        {"a link", [&](const QString& path) { return QFile::link(folder.filePath("elsewhere"), path); }, "it is a symbolic link"},
        {"a missing folder", [](const QString&) { return true; }, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("%1/settings.conf.write-lock").arg(c.what));
        ASSERT_TRUE(c.what == std::string("a missing folder") || QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(c.make(path));
        const qv::exclusive_claim claim(path, 100);
        EXPECT_EQ(claim.status(), state::failed);
        EXPECT_EQ(claim.error().toStdString(), c.why);
        EXPECT_FALSE(QFile::exists(folder.filePath("elsewhere")));
    }
}

// A guard beside the claim that nobody holds (its maker ended inside it), of either kind, the
// other kind too: takers whose tries each wait only a moment take it away once it has stood for a
// second and is older than the bound, where their program keeps what they saw from one try to the
// next. A fresh one stays, named as what is in the way; one that can't be removed is named with
// its reason.
TEST(exclusive_claim, a_guard_left_behind_is_taken_away_by_brief_tries_that_remember_it) {
    const struct {
        const char* what;
        std::function<bool(const QString& guard)> make;
        int age_s;
        state ends;
        const char* why;  // in the error, where it fails
    } cases[] = {
        {"a file guard", [](const QString& guard) { return write_bytes(guard, "rotavue guard\nrandom: 42\n"); }, 60, state::held, ""},
        {"an empty file guard", [](const QString& guard) { return write_bytes(guard, {}); }, 60, state::held, ""},
        {"a folder guard", [](const QString& guard) { return QDir().mkdir(guard); }, 60, state::held, ""},
        {"a fresh file guard", [](const QString& guard) { return write_bytes(guard, {}); }, 0, state::busy, ""},
        {"a folder guard that holds a file",
         [](const QString& guard) { return QDir().mkdir(guard) && write_bytes(guard + "/kept", "kept"); }, 60,
         state::failed, "Directory not empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.conf.write-lock");
        ASSERT_TRUE(c.make(path + ".guard"));
        ASSERT_TRUE(date_back(path + ".guard", c.age_s));
        const auto seen = std::make_shared<qv::exclusive_claim::sightings>();
        std::unique_ptr<qv::exclusive_claim> claim;
        for (int tries = 0; tries < 20 && (!claim || claim->status() == state::busy); ++tries) {
            claim = std::make_unique<qv::exclusive_claim>(path, 100, seen);
            if (claim->status() == state::busy) {
                EXPECT_EQ(claim->in_the_way(), path + ".guard");
            }
        }
        EXPECT_EQ(claim->status(), c.ends) << claim->error().toStdString();
        EXPECT_NE(claim->error().indexOf(c.why), -1) << claim->error().toStdString();
        if (c.ends == state::failed) {
            EXPECT_NE(claim->error().indexOf("\"" + path + ".guard\""), -1) << claim->error().toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(path + ".guard"), c.ends != state::held);
        claim.reset();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// The file a program makes to read the server's time, and removes at once, is left where that
// program ends in between: the next claim taken removes it, with no guard ever seen.
TEST(exclusive_claim, a_clock_probe_left_behind_goes_with_the_next_claim) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    ASSERT_TRUE(write_bytes(path + ".clock", {}));
    {
        const qv::exclusive_claim claim(path);
        ASSERT_EQ(claim.status(), state::held) << claim.error().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path + ".clock"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(", ").toStdString(), "");
}

// A holder that another program took for gone (it was stopped for longer than the bound, and the
// other reaches the folder through another mount) is told so before it writes, and its letting go
// leaves the other's claim alone.
TEST(exclusive_claim, a_holder_taken_for_gone_is_told_and_leaves_the_new_claim_alone) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    auto first = std::make_unique<qv::exclusive_claim>(path);
    ASSERT_EQ(first->status(), state::held);
    // What a program on another mount does to it once the bound has passed: removes it, and takes
    // it anew.
    ASSERT_TRUE(QFile::remove(path));
    const qv::exclusive_claim second(path);
    ASSERT_EQ(second.status(), state::held);
    EXPECT_FALSE(first->still_stands());
    first.reset();
    EXPECT_TRUE(second.still_stands());
}

}  // namespace
