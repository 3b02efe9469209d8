#include <qv/image/whole_version.h>

#include <qv/image/read_lease.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// How long the first file to be waited for may wait beyond the time it must stand unchanged.
constexpr milliseconds patience{1000};
// How often a file that someone has open for writing is looked at again: the writer may be done.
constexpr milliseconds writer_poll{20};
// File times further ahead of this machine's clock than this are a file server's clock, not a
// change that is about to settle.
constexpr seconds clock_lead{1};

// A timespec, or a statx_timestamp.
template <typename time_point>
nanoseconds since_epoch(const time_point& time) {
    return seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
}

// The state of a file as its file system's server has it. A FUSE mount keeps a file's times and
// size for a second (its attribute timeout), an NFS or SMB client for seconds: a writer on the
// server's side, beneath the mount or on another machine, changes them out of this kernel's sight,
// and a look at the kept ones sees the file as it was. AT_STATX_FORCE_SYNC asks the server; FUSE,
// NFS, SMB and the other file systems written out of sight honour it. On this machine's own disks
// it changes nothing and costs what fstat costs (1.6 µs a look on ext4), so every look asks so;
// through a FUSE mount a look takes about 0.1 ms (bindfs), three a read.
std::optional<file_state> state_at(int folder, const char* path, int flags) {
    struct statx status {};
    if (::statx(folder, path, flags | AT_STATX_FORCE_SYNC, STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME,
                &status) != 0)
        return std::nullopt;
    return file_state{makedev(status.stx_dev_major, status.stx_dev_minor), ino_t(status.stx_ino), off_t(status.stx_size),
                      since_epoch(status.stx_mtime), since_epoch(status.stx_ctime)};
}

std::optional<file_state> descriptor_state(int fd) {
    return state_at(fd, "", AT_EMPTY_PATH);
}

// How long a file must have stood unchanged to be read. A writer that pauses in the middle of the
// file for longer, and has it open where no lease tells, or between two opens, can't be told from
// one that has finished: a second, which also covers the clock ticks that date changes (a change
// in the tick of the one before moves no time) and file systems that keep hundredths of a second.
// A status-change time of whole seconds most likely comes from a file system that keeps no
// fraction of them (FAT keeps two): two seconds more.
nanoseconds quiet_time(const file_state& state, const version_read_hooks& hooks) {
    const nanoseconds quiet = hooks.quiet ? *hooks.quiet : nanoseconds(seconds(1));
    return state.changed % seconds(1) == nanoseconds(0) ? quiet + seconds(2) : quiet;
}

version_read not_read(const QString& why, unsettled reason = unsettled::none) {
    version_read result;
    result.why = why;
    result.why_unsettled = reason;
    return result;
}

version_read given_up(unsettled reason) {
    switch (reason) {
    case unsettled::held_for_writing:
        return not_read(QStringLiteral("another program kept it open for writing"), reason);
    case unsettled::just_written:
        return not_read(QStringLiteral("it was written a moment before and had not stood unchanged long enough"), reason);
    case unsettled::kept_changing:
    case unsettled::none: break;
    }
    return not_read(QStringLiteral("it kept changing while it was read"), unsettled::kept_changing);
}

// One look at the file: its whole version, what can't be read at all, or how long to wait before
// the next look and why. The file and its lease are let go before the wait.
struct look {
    std::optional<version_read> done;
    nanoseconds wait{0};  // none: read again at once
    unsettled reason = unsettled::just_written;
    nanoseconds quiet{0};  // how long this file must stand unchanged
};

nanoseconds file_clock_now(const version_read_hooks& hooks) {
    return hooks.now ? hooks.now() : real_time_now();
}

steady::time_point steady_now(const version_read_hooks& hooks) {
    return hooks.steady_now ? hooks.steady_now() : steady::now();
}

bool dated_ahead(const file_state& state, nanoseconds now) {
    return state.changed - now > nanoseconds(clock_lead);
}

// A file is read under a lease in blocks of this size, the lease looked at between two: a writer
// that opens it meanwhile waits for one block at the most, as long as a disk takes for a megabyte.
constexpr qint64 block_size = qint64(1) << 20;

struct blocks_read {
    std::optional<QByteArray> contents;
    QString why;           // without contents, and not stopped: why it can't be read
    bool stopped = false;  // `go_on` said no: the read was given up, to be made again
};

// The whole content of the open file `fd` of at most `max_bytes`, from its start, a megabyte at a
// time: `measured` bytes, its size in the state the read is judged by. Before each megabyte but
// the first `go_on` tells whether to read on. A file that shrank since it was measured gives what
// it still holds; one that grew past `max_bytes` is too large.
blocks_read read_in_blocks(int fd, off_t measured, qint64 max_bytes, const std::function<bool()>& go_on) {
    blocks_read result;
    max_bytes = std::min(max_bytes, largest_whole_file);
    const qint64 length = std::max<qint64>(measured, 0);
    if (length > max_bytes) {
        result.why = larger_than(max_bytes);
        return result;
    }
    QByteArray bytes(static_cast<int>(length), Qt::Uninitialized);
    qint64 at = 0;
    while (at < length) {
        if (at > 0 && !go_on()) {
            result.stopped = true;
            return result;
        }
        const ssize_t got = ::pread(fd, bytes.data() + at, std::size_t(std::min(block_size, length - at)), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.why = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        if (got == 0)
            break;  // shrank: its state tells
        at += got;
    }
    bytes.truncate(static_cast<int>(at));
    // One byte beyond the length shows a file that grew past the limit since it was measured.
    char beyond = 0;
    if (at == length && length == max_bytes && ::pread(fd, &beyond, 1, off_t(length)) == 1) {
        result.why = larger_than(max_bytes);
        return result;
    }
    result.contents = std::move(bytes);
    return result;
}

class version_reader {
public:
    version_reader(const QString& path, qint64 max_bytes, wait_allowance& allowance, const version_read_hooks& hooks)
        : path_(path), max_bytes_(max_bytes), allowance_(allowance), hooks_(hooks) {}

    // Why the file was not read, by what was seen of it: a change at any look or across a read
    // (its writer may have it open too), else a writer at the last look, else only that it was
    // written a moment before.
    unsettled given_up_for(const look& last) const { return changed_ ? unsettled::kept_changing : last.reason; }

    look next() {
        // The clock is read before the file's state: a change after that state was taken is dated
        // no earlier than a tick short of this moment.
        const nanoseconds read_at = file_clock_now(hooks_);
        QFile file;
        int open_error = 0;
        const QString refusal = open_regular_file(file, path_, &open_error);
        if (open_error == EWOULDBLOCK)
            return held();  // another program's lease, which the kernel is asking it to give back
        if (!refusal.isEmpty())
            return finished(not_read(refusal));
        const std::optional<file_state> before = descriptor_state(file.handle());
        if (!before)
            return finished(not_read(QString::fromLocal8Bit(std::strerror(errno))));
        const wait_allowance::sighting seen = allowance_.note(path_, *before, steady_now(hooks_));
        changed_ = changed_ || seen.changed;
        look result;
        result.quiet = quiet_time(*before, hooks_);
        if (dated_ahead(*before, read_at)) {
            const steady::time_point now = steady_now(hooks_);
            if (now - seen.since < result.quiet) {
                result.wait = seen.since + result.quiet - now;
                return result;
            }
        } else if (read_at - before->changed < result.quiet) {
            // Changed a moment ago: its writer may be between two writes, or two opens.
            result.wait = result.quiet - (read_at - before->changed);
            return result;
        }
        // Under a lease no one can write from here on without breaking it.
        std::optional<read_lease> lease(std::in_place, file.handle(), !hooks_.without_lease);
        const bool leased = lease->taken() == read_lease::outcome::held;
        if (lease->taken() == read_lease::outcome::writer_present)
            return held();
        // A writer's open breaks the lease: it is given back at once, and the file read again.
        blocks_read blocks = read_in_blocks(file.handle(), before->size, max_bytes_, [&] { return !leased || lease->unbroken(); });
        if (blocks.stopped) {
            lease.reset();
            return held(nanoseconds(0));
        }
        version_read read;
        read.contents = std::move(blocks.contents);
        read.why = blocks.why;
        if (!read.contents)
            return finished(std::move(read));
        if (hooks_.after_read)
            hooks_.after_read(++reads_);
        const bool writer_came = leased && !lease->unbroken();
        lease.reset();
        const bool unchanged = descriptor_state(file.handle()) == before && file_state_of(path_) == before;
        if (!unchanged)
            changed_ = true;
        if (!unchanged || writer_came) {
            result.reason = unchanged ? unsettled::held_for_writing : unsettled::kept_changing;
            return result;  // read again at once
        }
        read.state = before;
        return finished(std::move(read));
    }

private:
    static look finished(version_read read) {
        look result;
        result.done = std::move(read);
        return result;
    }

    static look held(nanoseconds wait = writer_poll) {
        look result;
        result.wait = wait;
        result.reason = unsettled::held_for_writing;
        return result;
    }

    const QString& path_;
    const qint64 max_bytes_;
    wait_allowance& allowance_;
    const version_read_hooks& hooks_;
    int reads_ = 0;
    bool changed_ = false;  // seen in another state than before, at a look or across a read
};

}  // namespace

wait_allowance::sighting wait_allowance::note(const QString& path, const file_state& state, clock::time_point at) {
    const auto seen = seen_.find(path);
    if (seen == seen_.end()) {
        seen_.emplace(path, std::make_pair(state, at));
        return {at, false};
    }
    if (seen->second.first == state)
        return {seen->second.second, false};
    seen->second = {state, at};
    return {at, true};
}

void wait_allowance::look_at_files(const std::vector<QString>& paths, const version_read_hooks& hooks) {
    const clock::time_point at = steady_now(hooks);
    nanoseconds slowest{0};
    for (const QString& path : paths) {
        const std::optional<file_state> state = file_state_of(path);
        if (!state)
            continue;
        note(path, *state, at);
        slowest = std::max(slowest, quiet_time(*state, hooks));
    }
    if (slowest > nanoseconds(0))
        set_left(std::max(left_or(nanoseconds(0)), slowest + patience));
}

nanoseconds real_time_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return since_epoch(now);
}

bool surely_older_than(nanoseconds now, nanoseconds made, nanoseconds bound) {
    // How much later than its time a moment a file system dated may have been.
    const auto rounded_by = [](nanoseconds time) {
        if (time % seconds(1) != nanoseconds(0))
            return nanoseconds(0);
        return time % seconds(2) == nanoseconds(0) ? nanoseconds(seconds(2)) : nanoseconds(seconds(1));
    };
    return now - (made + rounded_by(made)) > bound || made - (now + rounded_by(now)) > bound;
}

std::optional<file_state> file_state_of(const QString& path) {
    return state_at(AT_FDCWD, QFile::encodeName(path).constData(), 0);
}

std::optional<file_state> file_state_of_open_file(int fd) {
    return descriptor_state(fd);
}

version_read read_whole_version(const QString& path, wait_allowance& allowance, qint64 max_bytes,
                                const version_read_hooks& hooks) {
    if (path.startsWith(QLatin1Char(':'))) {
        version_read resource;
        resource.contents = read_regular_file(path, max_bytes, &resource.why);
        return resource;
    }
    // A read that a writer's open or a change overlapped is made again at once, without waiting:
    // the file may be at rest again by then. Only so many times in a row once the allowance is
    // used up, so that a program that opens the file for writing over and over ends it.
    constexpr int rereads_after_the_allowance = 3;
    version_reader reader(path, max_bytes, allowance, hooks);
    // Set when the file first has to be waited for: from then on its waiting is taken from the
    // allowance, up to what that holds.
    std::optional<steady::time_point> waiting_since;
    nanoseconds granted{0};
    int rereads = 0;
    const auto settle = [&](version_read read) {
        if (waiting_since)
            allowance.set_left(granted - (steady_now(hooks) - *waiting_since));
        return read;
    };
    for (;;) {
        look looked = reader.next();
        if (looked.done)
            return settle(std::move(*looked.done));
        if (!waiting_since) {
            waiting_since = steady_now(hooks);
            granted = allowance.left_or(looked.quiet + patience);
        }
        const steady::time_point end = *waiting_since + granted;
        const bool used_up = looked.wait > nanoseconds(0) ? steady_now(hooks) + looked.wait > end
                                                          : steady_now(hooks) > end && ++rereads > rereads_after_the_allowance;
        if (used_up) {
            // What is left can't see this file settle: it is used up.
            allowance.set_left(nanoseconds(0));
            const unsettled why = reader.given_up_for(looked);
            allowance.gave_up(why);
            return given_up(why);
        }
        if (looked.wait > nanoseconds(0)) {
            if (hooks.sleep)
                hooks.sleep(looked.wait);
            else
                std::this_thread::sleep_for(looked.wait);
        }
    }
}

bool held_for_writing_now(const QString& path) {
    if (path.startsWith(QLatin1Char(':')))
        return false;
    QFile file;
    int open_error = 0;
    if (!open_regular_file(file, path, &open_error).isEmpty())
        return open_error == EWOULDBLOCK;
    return read_lease(file.handle(), true).taken() == read_lease::outcome::writer_present;
}

version_read read_whole_version(const QString& path, qint64 max_bytes, const version_read_hooks& hooks) {
    wait_allowance own;
    return read_whole_version(path, own, max_bytes, hooks);
}

}  // namespace qv
