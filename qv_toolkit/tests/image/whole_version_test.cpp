// One whole version of a file that another program rewrites in place: a file is read once it has
// stood unchanged for a while, a read that a writer overlapped is read again, a file that changes
// at every read is given up. Under a read lease a writer that has the file open is waited for, and
// named when it keeps it open; without one the file's times tell, and a file dated ahead of the
// clock is taken only when two reads agree. One allowance bounds the waiting of many reads.
#include "fixtures.h"

#include <qv/image/icc_profile.h>
#include <qv/image/whole_version.h>

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Rewrites the file in place with `text`, the way `cp` does: truncated, then written.
void rewrite_in_place(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size()));
}

nanoseconds real_time_now() {
    return std::chrono::system_clock::now().time_since_epoch();
}

// Waits until this process's lease on `path` is being broken: a writer's open of it waits on it.
bool lease_break_begun(const QString& path) {
    const std::optional<qv::file_state> state = qv::file_state_of(path);
    if (!state)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (fixtures::lease_listed(::getpid(), state->inode, true))
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// Writers on threads of their own, joined when it goes.
class writers {
public:
    ~writers() {
        for (std::thread& writer : threads_)
            writer.join();
    }
    void start(std::function<void()> write) { threads_.emplace_back(std::move(write)); }

private:
    std::vector<std::thread> threads_;
};

// Waits on a steady clock that stands still but for what was slept: only the waits the reader
// asks for use up its allowance, never a busy machine's delays. A sleep runs `during_sleep`
// (another program's work while the reader waits). File times follow the real clock: waits that
// sleep for real let them age, and a file must have been left alone for its quiet time for real to
// be at rest.
struct counted_waits {
    explicit counted_waits(bool for_real) : for_real(for_real) {}

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool for_real;
    nanoseconds slept{0};
    std::function<void()> during_sleep;

    qv::version_read_hooks hooks(nanoseconds quiet) {
        qv::version_read_hooks h;
        h.quiet = quiet;
        h.steady_now = [this] { return start + slept; };
        h.sleep = [this](nanoseconds duration) {
            if (for_real)
                std::this_thread::sleep_for(duration);
            slept += duration;
            if (during_sleep)
                during_sleep();
        };
        return h;
    }
};

// Waits that take no time.
struct instant_waits : counted_waits {
    instant_waits() : counted_waits(false) {}
};

struct change_case {
    const char* what;
    // Runs after each read of the file, on the reading thread; `other` is a second file beside it.
    std::function<void(const QString& path, const QString& other, int read, writers& others)> change;
    std::string expected;  // the version the read must give; empty: none, the file kept changing
};

void expect_read(const qv::version_read& read, const std::string& expected, const QString& path, int reads) {
    if (expected.empty()) {
        EXPECT_FALSE(read.contents.has_value());
        EXPECT_EQ(read.why_unsettled, qv::unsettled::kept_changing);
        EXPECT_EQ(read.why, "it kept changing while it was read");
        EXPECT_GT(reads, 2);
        return;
    }
    ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
    EXPECT_EQ(read.contents->toStdString(), expected);
    EXPECT_EQ(read.state, qv::file_state_of(path)) << "the state of the version read";
}

// Another program opens the file for writing while it is read under a lease: the open waits for
// the lease, which is seen broken; the file is read again once that writer is done.
TEST(WholeVersion, UnderALeaseAWriterThatOpensTheFileDuringTheReadIsSeen) {
    fixtures::scratch files;
    if (!fixtures::read_leases_taken_in(files.path("")))
        GTEST_SKIP() << "this file system grants no read lease";
    const auto rewrite_from_another_thread = [](const QString& path, writers& others, const std::string& text) {
        others.start([path, text] { rewrite_in_place(path, text); });
        ASSERT_TRUE(lease_break_begun(path)) << "the writer's open did not wait for the lease";
    };
    const change_case changes[] = {
        {"left alone", [](const QString&, const QString&, int, writers&) {}, "version one"},
        {"rewritten during the first read",
         [&](const QString& path, const QString&, int read, writers& others) {
             if (read == 1)
                 rewrite_from_another_thread(path, others, "version two");
         },
         "version two"},
        {"rewritten during every read",
         [&](const QString& path, const QString&, int read, writers& others) {
             rewrite_from_another_thread(path, others, read % 2 ? "version two" : "version one");
         },
         ""},
    };
    for (const change_case& change : changes) {
        SCOPED_TRACE(change.what);
        const QString path = files.path("photo.jpg");
        fixtures::write_file(path, std::string("version one"));
        int reads = 0;
        qv::version_read read;
        {
            writers others;
            counted_waits waits(true);
            qv::version_read_hooks hooks = waits.hooks(milliseconds(100));
            hooks.after_read = [&](int count) {
                reads = count;
                change.change(path, QString(), count, others);
            };
            read = qv::read_whole_version(path, qv::largest_whole_file, hooks);
        }
        expect_read(read, change.expected, path, reads);
    }
}

// A writer that has the file open and stalls half way, for longer than the time a file must stand
// unchanged (until the read has waited twice that for it): the read waits for it, and gives the
// version it then finishes.
TEST(WholeVersion, UnderALeaseAWriterThatStallsHalfWayIsWaitedFor) {
    fixtures::scratch files;
    if (!fixtures::read_leases_taken_in(files.path("")))
        GTEST_SKIP() << "this file system grants no read lease";
    const QString path = files.path("photo.jpg");
    const std::string next(1 << 16, 'n');
    fixtures::write_file(path, std::string(1 << 16, 'o'));
    constexpr milliseconds quiet{100};
    std::mutex mutex;
    std::condition_variable changed;
    bool half_written = false;
    bool go_on = false;
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, next.data(), next.size() / 2), ssize_t(next.size() / 2));
        std::unique_lock<std::mutex> lock(mutex);
        half_written = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return go_on; });
        EXPECT_EQ(::write(fd, next.data() + next.size() / 2, next.size() / 2), ssize_t(next.size() / 2));
        ::close(fd);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return half_written; });
    }
    const auto let_the_writer_go_on = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        go_on = true;
        changed.notify_all();
    };
    counted_waits waits(true);
    waits.during_sleep = [&] {
        if (waits.slept >= 2 * quiet)
            let_the_writer_go_on();
    };
    const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(quiet));
    let_the_writer_go_on();  // also where the read did not wait for it
    writer.join();
    EXPECT_GE(waits.slept, 2 * quiet) << "the read did not wait for the writer";
    ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
    EXPECT_EQ(read.contents->size(), int(next.size()));
    EXPECT_TRUE(read.contents->toStdString() == next) << "not the version the writer finished";
}

constexpr milliseconds short_quiet{50};

// Leaves a file just written alone for the short quiet time: at rest for reads with it.
void let_settle() {
    std::this_thread::sleep_for(short_quiet + milliseconds(10));
}

// A file some other program has open, while this lives: for writing as `cp` or a tethering
// program has it, or through a shared writable mapping whose descriptor it closed (the mapping
// keeps the file open), or, as no writer, for reading and mapped privately.
class held_open {
public:
    enum class how { write_only, read_write, shared_mapping_only, reading_and_private_mapping };

    explicit held_open(const QString& path, how kind = how::write_only) {
        const int flags = kind == how::write_only                    ? O_WRONLY
                          : kind == how::reading_and_private_mapping ? O_RDONLY
                                                                     : O_RDWR;
        fd_ = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        if (fd_ < 0 || kind == how::write_only || kind == how::read_write)
            return;
        struct stat status {};
        ::fstat(fd_, &status);
        size_ = std::size_t(status.st_size);
        const bool shared = kind == how::shared_mapping_only;
        void* at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, shared ? MAP_SHARED : MAP_PRIVATE, fd_, 0);
        mapping_ = at == MAP_FAILED ? nullptr : at;
        if (shared) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    held_open(const held_open&) = delete;
    held_open& operator=(const held_open&) = delete;
    ~held_open() {
        if (mapping_ != nullptr)
            ::munmap(mapping_, size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool holding() const { return fd_ >= 0 || mapping_ != nullptr; }

private:
    int fd_ = -1;
    void* mapping_ = nullptr;
    std::size_t size_ = 0;
};

void expect_held(const qv::version_read& read) {
    EXPECT_FALSE(read.contents.has_value());
    EXPECT_EQ(read.why_unsettled, qv::unsettled::held_for_writing);
    EXPECT_EQ(read.why, "another program kept it open for writing");
}

// A program that keeps the file open for writing, even unchanged, may be in the middle of it (a
// copy waiting for the rest of its data, a program writing through a mapping): the file is not
// read, and named; one that only reads it is no writer. It is read once the writer lets it go.
TEST(WholeVersion, AFileKeptOpenForWritingIsNotReadUntilItsWriterClosesIt) {
    fixtures::scratch files;
    if (!fixtures::read_leases_taken_in(files.path("")))
        GTEST_SKIP() << "this file system grants no read lease";
    const QString path = files.path("photo.jpg");
    fixtures::write_file(path, std::string("version one"));
    let_settle();
    instant_waits waits;
    const struct {
        const char* what;
        held_open::how how;
        bool writer;
    } holders[] = {{"open for writing", held_open::how::write_only, true},
                   {"open for reading and writing", held_open::how::read_write, true},
                   {"mapped shared and writable, its descriptor closed", held_open::how::shared_mapping_only, true},
                   {"open for reading, mapped privately", held_open::how::reading_and_private_mapping, false}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        const held_open held(path, holder.how);
        ASSERT_TRUE(held.holding());
        const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(short_quiet));
        if (holder.writer) {
            expect_held(read);
        } else {
            ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
            EXPECT_EQ(read.contents->toStdString(), "version one");
        }
    }
    // Through another name of the same file.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(files.path("link.jpg")).constData()), 0);
    let_settle();  // a new name is a change of the file
    {
        const held_open held(files.path("link.jpg"));
        expect_held(qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(short_quiet)));
    }
    std::optional<held_open> held;
    held.emplace(path);
    int looks = 0;
    waits.during_sleep = [&] {
        if (++looks == 3)
            held.reset();  // the writer is done, having changed nothing
    };
    const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(short_quiet));
    ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
    EXPECT_EQ(read.contents->toStdString(), "version one");
    EXPECT_EQ(looks, 3);
}

// A writer that opens the file anew for each block leaves nobody holding it between two blocks,
// and a lease is granted then: the file must also have stood unchanged for a while. Here the
// writer writes its next block each time the reader has waited, just before it looks again. A
// file at rest is read at once. The file's times are compared with a clock of the reader's own
// waits: the file has stood as long as the reader has waited since it was written, however long a
// busy machine took between a write and the next look.
TEST(WholeVersion, AFileWrittenBlockByBlockIsReadOnlyOnceItHasSettled) {
    fixtures::scratch files;
    const QString path = files.path("photo.jpg");
    const std::string old_version(64 << 10, 'o');
    const std::string new_version(64 << 10, 'n');
    constexpr std::size_t block = 16 << 10;
    const auto write_block = [&](std::size_t at) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, new_version.data() + at, block, off_t(at)), ssize_t(block));
        ::close(fd);
    };
    for (const bool lease : {true, false}) {
        SCOPED_TRACE(lease ? "where a lease can be had" : "without a lease");
        instant_waits waits;
        nanoseconds changed{0};     // the file's status-change time after its last write
        nanoseconds slept_then{0};  // what the reader had waited by then
        const auto note_change = [&](nanoseconds stood) {
            changed = qv::file_state_of(path).value_or(qv::file_state()).changed;
            slept_then = waits.slept - stood;
        };
        fixtures::write_file(path, old_version);
        note_change(short_quiet);  // at rest
        std::size_t written = 0;
        int sleeps = 0;
        waits.during_sleep = [&] {
            ++sleeps;
            if (written > 0 && written < new_version.size()) {
                write_block(written);
                note_change(nanoseconds(0));
                written += block;
            }
        };
        qv::version_read_hooks hooks = waits.hooks(short_quiet);
        hooks.without_lease = !lease;
        hooks.now = [&] { return changed + (waits.slept - slept_then); };
        const qv::version_read at_rest = qv::read_whole_version(path, qv::largest_whole_file, hooks);
        ASSERT_TRUE(at_rest.contents.has_value()) << at_rest.why.toStdString();
        EXPECT_EQ(at_rest.contents->toStdString(), old_version);
        EXPECT_EQ(sleeps, 0) << "a file at rest was waited for";

        write_block(0);
        note_change(nanoseconds(0));
        written = block;
        const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, hooks);
        ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
        EXPECT_TRUE(read.contents->toStdString() == new_version) << "not the version the writer finished";
    }
}

// The reads of one export share what they may wait: once the first held file has used it
// up, the next is given up without waiting, and a file at rest is still read.
TEST(WholeVersion, ReadsThatShareAnAllowanceWaitAboutAsLongInAllAsOneFileMay) {
    fixtures::scratch files;
    if (!fixtures::read_leases_taken_in(files.path("")))
        GTEST_SKIP() << "this file system grants no read lease";
    for (const char* name : {"held1.jpg", "held2.jpg", "at_rest.jpg"})
        fixtures::write_file(files.path(name), std::string(name));
    let_settle();
    const held_open first(files.path("held1.jpg"));
    const held_open second(files.path("held2.jpg"));
    ASSERT_TRUE(first.holding() && second.holding());
    instant_waits waits;
    const qv::version_read_hooks hooks = waits.hooks(short_quiet);
    qv::wait_allowance allowance;

    expect_held(qv::read_whole_version(files.path("held1.jpg"), allowance, qv::largest_whole_file, hooks));
    const nanoseconds one_file = waits.slept;
    EXPECT_GE(one_file, std::chrono::seconds(1)) << "the first held file was hardly waited for";
    EXPECT_LE(one_file, short_quiet + std::chrono::seconds(1));
    EXPECT_EQ(allowance.left_or(hours(1)), nanoseconds(0));

    expect_held(qv::read_whole_version(files.path("held2.jpg"), allowance, qv::largest_whole_file, hooks));
    EXPECT_EQ(waits.slept, one_file) << "the second held file was waited for";
    const qv::version_read at_rest = qv::read_whole_version(files.path("at_rest.jpg"), allowance, qv::largest_whole_file, hooks);
    ASSERT_TRUE(at_rest.contents.has_value()) << at_rest.why.toStdString();
    EXPECT_EQ(at_rest.contents->toStdString(), "at_rest.jpg");
}

// Files on a file server whose clock runs ahead are confirmed by standing in one state for the
// quiet time. Looked at together first, as an export does, they wait that time once, not one
// after the other: more of them than the allowance holds quiet times are all read.
TEST(WholeVersion, FilesDatedAheadOfTheClockLookedAtTogetherWaitOnceForAll) {
    fixtures::scratch files;
    std::vector<QString> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(files.path(QStringLiteral("photo%1.jpg").arg(i)));
        fixtures::write_file(paths.back(), "photograph " + std::to_string(i));
    }
    constexpr milliseconds quiet{400};  // the allowance holds three and a half of them
    for (const bool looked_at_first : {true, false}) {
        SCOPED_TRACE(looked_at_first ? "looked at together first" : "each when it is read");
        instant_waits waits;
        qv::version_read_hooks hooks = waits.hooks(quiet);
        hooks.without_lease = true;
        hooks.now = [] { return real_time_now() - hours(1); };
        qv::wait_allowance allowance;
        if (looked_at_first)
            allowance.look_at_files(paths, hooks);
        int read = 0;
        for (const QString& path : paths)
            read += qv::read_whole_version(path, allowance, qv::largest_whole_file, hooks).contents.has_value();
        if (looked_at_first) {
            EXPECT_EQ(read, 5);
            EXPECT_EQ(waits.slept, quiet);
        } else {
            EXPECT_EQ(read, 3) << "each file waits its own quiet time";
        }
    }
}

// Where no lease can be had, the file's state tells: a change during the read moves it, a file
// put in its place is another one.
TEST(WholeVersion, WithoutALeaseAReadThatAChangeOverlappedIsReadAgain) {
    const struct {
        const char* what;
        nanoseconds clock_offset;  // of the clock the file's times are compared with
    } clocks[] = {{"file times as they are", nanoseconds(0)}, {"file times ahead of the clock", -hours(1)}};
    const change_case changes[] = {
        {"left alone", [](const QString&, const QString&, int, writers&) {}, "version one"},
        {"rewritten during the first read",
         [](const QString& path, const QString&, int read, writers&) {
             if (read == 1)
                 rewrite_in_place(path, "version two");
         },
         "version two"},
        {"replaced by another file during the first read",
         [](const QString& path, const QString& other, int read, writers&) {
             if (read == 1) {
                 ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
             }
         },
         "another file"},
        {"rewritten during every read",
         [](const QString& path, const QString&, int read, writers&) {
             rewrite_in_place(path, read % 2 ? "version two" : "version one");
         },
         ""},
    };
    for (const auto& clock : clocks) {
        for (const change_case& change : changes) {
            SCOPED_TRACE(std::string(clock.what) + ", " + change.what);
            fixtures::scratch files;
            const QString path = files.path("photo.jpg");
            const QString other = files.path("other.jpg");
            fixtures::write_file(path, std::string("version one"));
            fixtures::write_file(other, std::string("another file"));
            int reads = 0;
            writers none;
            counted_waits waits(true);
            qv::version_read_hooks hooks = waits.hooks(milliseconds(100));
            hooks.without_lease = true;
            hooks.now = [&clock] { return real_time_now() + clock.clock_offset; };
            hooks.after_read = [&](int read) {
                reads = read;
                change.change(path, other, read, none);
            };
            const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, hooks);
            expect_read(read, change.expected, path, reads);
        }
    }
}

// Without a lease a writer that is not done can't be seen, and a change in the same tick of the
// clock that dates files as the change before it leaves the file's times as they were (on kernels
// that date every change by the coarse clock): a file is read only once it has stood unchanged
// for a while. One whose last change stays a moment ago (here the clock stands still) is never
// read, and given up as written a moment before: it was never seen to change.
TEST(WholeVersion, WithoutALeaseAFileIsReadOnlyOnceItsLastChangeHasSettled) {
    fixtures::scratch files;
    const QString path = files.path("photo.jpg");
    fixtures::write_file(path, std::string("version one"));
    const std::optional<qv::file_state> state = qv::file_state_of(path);
    ASSERT_TRUE(state.has_value());
    qv::version_read_hooks hooks;
    hooks.without_lease = true;
    hooks.quiet = milliseconds(100);
    int reads = 0;
    hooks.now = [&state] { return state->changed + milliseconds(1); };
    hooks.after_read = [&reads](int read) { reads = read; };
    const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, hooks);
    EXPECT_FALSE(read.contents.has_value());
    EXPECT_EQ(read.why_unsettled, qv::unsettled::just_written);
    EXPECT_EQ(read.why, "it was written a moment before and had not stood unchanged long enough");
    EXPECT_EQ(reads, 0);
}

// A file that is given up is named by what was seen of it: a change since the export first looked
// at it, or only that it was written a moment before. Here its last change stays a moment ago.
TEST(WholeVersion, AFileGivenUpIsNamedByWhatWasSeenOfIt) {
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "rewritten after the export looked at it" : "left as it was");
        fixtures::scratch files;
        const QString path = files.path("photo.jpg");
        fixtures::write_file(path, std::string("version one"));
        instant_waits waits;
        qv::version_read_hooks hooks = waits.hooks(short_quiet);
        hooks.without_lease = true;
        qv::wait_allowance allowance;
        allowance.look_at_files({path}, hooks);
        if (rewritten)
            rewrite_in_place(path, "version two, longer");
        const std::optional<qv::file_state> state = qv::file_state_of(path);
        ASSERT_TRUE(state.has_value());
        hooks.now = [&state] { return state->changed + milliseconds(1); };
        const qv::version_read read = qv::read_whole_version(path, allowance, qv::largest_whole_file, hooks);
        EXPECT_FALSE(read.contents.has_value());
        EXPECT_EQ(read.why_unsettled, rewritten ? qv::unsettled::kept_changing : qv::unsettled::just_written);
    }
}

// Another program's lease on the file (Samba's oplocks, an NFS server's delegations) refuses the
// open while the kernel asks for it back: that is a holder, waited for, and the file is read once
// the lease is given back. One never given back is named as held.
TEST(WholeVersion, AFileUnderAnotherProgramsLeaseIsReadOnceItIsGivenBack) {
    using given_back = fixtures::another_programs_lease::given_back;
    fixtures::scratch files;
    const QString path = files.path("photo.jpg");
    fixtures::write_file(path, std::string("version one"));
    let_settle();
    {
        const fixtures::another_programs_lease lease(path, given_back::after_break);
        if (!lease.held())
            GTEST_SKIP() << "no write lease can be taken on this file system";
        counted_waits waits(true);
        const qv::version_read read = qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(short_quiet));
        ASSERT_TRUE(read.contents.has_value()) << read.why.toStdString();
        EXPECT_EQ(read.contents->toStdString(), "version one");
    }
    const fixtures::another_programs_lease kept(path, given_back::never);
    ASSERT_TRUE(kept.held());
    instant_waits waits;
    expect_held(qv::read_whole_version(path, qv::largest_whole_file, waits.hooks(short_quiet)));
}

TEST(WholeVersion, WhatCantBeReadSaysWhy) {
    fixtures::scratch files;
    fixtures::write_file(files.path("ten.dat"), std::string("0123456789"));
    const struct {
        QString path;
        qint64 max_bytes;
        const char* why;
    } cases[] = {{files.path("missing.jpg"), qv::largest_whole_file, "No such file or directory"},
                 {files.path("ten.dat"), 9, "it is larger than 9 bytes"},
                 {files.path(""), qv::largest_whole_file, "it is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const qv::version_read read = qv::read_whole_version(c.path, c.max_bytes);
        EXPECT_FALSE(read.contents.has_value());
        EXPECT_EQ(read.why_unsettled, qv::unsettled::none);
        EXPECT_EQ(read.why.toStdString(), c.why);
    }
    // A resource never changes: it is read as it is.
    const QByteArray profile = qv::adobe_rgb_profile_bytes();
    ASSERT_FALSE(profile.isEmpty());
    const qv::version_read resource = qv::read_whole_version(":/data/icc/AdobeRGB1998.icc");
    EXPECT_EQ(resource.contents, profile) << resource.why.toStdString();
}

}  // namespace
