#include <qv/whole_version.h>

#include <qv/read_lease.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <time.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// How long a file that keeps changing is read again, beyond the time it must stand unchanged.
constexpr milliseconds patience{1000};
// How often a file that someone has open for writing is looked at again: the writer may be done.
constexpr milliseconds writer_poll{20};
// File times further ahead of this machine's clock than this are a file server's clock, not a
// change that is about to settle.
constexpr seconds clock_lead{1};

nanoseconds since_epoch(const timespec& time) {
    return seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
}

file_state state_from(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, since_epoch(status.st_mtim), since_epoch(status.st_ctim)};
}

std::optional<file_state> descriptor_state(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return state_from(status);
}

nanoseconds real_time_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return since_epoch(now);
}

// How long a file must have stood unchanged to be read without a lease. A writer that pauses in
// the middle of the file for longer (a transfer that stalls) can't be told from one that has
// finished: a second, which also covers the clock ticks that date changes (a change in the tick
// of the one before moves no time) and file systems that keep hundredths of a second. A
// status-change time of whole seconds most likely comes from a file system that keeps no fraction
// of them (FAT keeps two): two seconds more.
nanoseconds quiet_time(const file_state& state, const version_read_hooks& hooks) {
    const nanoseconds quiet = hooks.quiet ? *hooks.quiet : nanoseconds(seconds(1));
    return state.changed % seconds(1) == nanoseconds(0) ? quiet + seconds(2) : quiet;
}

// Sleeps for `duration` unless that would end past `deadline`; whether it slept.
bool sleep_before(steady::time_point deadline, nanoseconds duration) {
    if (steady::now() + duration > deadline)
        return false;
    std::this_thread::sleep_for(duration);
    return true;
}

version_read not_read(const QString& why, bool kept_changing = false) {
    version_read result;
    result.why = why;
    result.kept_changing = kept_changing;
    return result;
}

version_read kept_changing() {
    return not_read(QStringLiteral("it kept changing while it was read"), true);
}

}  // namespace

std::optional<file_state> file_state_of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return state_from(status);
}

version_read read_whole_version(const QString& path, qint64 max_bytes, const version_read_hooks& hooks) {
    if (path.startsWith(QLatin1Char(':'))) {
        version_read resource;
        resource.contents = read_regular_file(path, max_bytes, &resource.why);
        return resource;
    }
    const auto now = [&hooks] { return hooks.now ? hooks.now() : real_time_now(); };
    const steady::time_point started = steady::now();
    // Of a file dated ahead of the clock: the read before, and its state (none when there is none).
    QByteArray earlier;
    std::optional<file_state> earlier_state;
    for (int reads = 0;;) {
        // The clock is read before the file's state: a change after that state was taken is dated
        // no earlier than a tick short of this moment.
        const nanoseconds read_at = now();
        QFile file;
        const QString refusal = open_regular_file(file, path);
        if (!refusal.isEmpty())
            return not_read(refusal);
        // Under a lease no one can write from here on without breaking it.
        const read_lease lease(file.handle(), !hooks.without_lease);
        const std::optional<file_state> before = descriptor_state(file.handle());
        if (!before)
            return not_read(QString::fromLocal8Bit(std::strerror(errno)));
        const nanoseconds quiet = quiet_time(*before, hooks);
        const steady::time_point deadline = started + quiet + patience;
        const bool leased = lease.taken() == read_lease::outcome::held;
        const bool writer_present = lease.taken() == read_lease::outcome::writer_present;
        const nanoseconds age = read_at - before->changed;
        const bool dated_ahead = age < -nanoseconds(clock_lead);
        if (!leased && !dated_ahead && age < quiet) {
            // Changed so recently that the writer may not be done: wait until the file has stood
            // unchanged long enough, and look again sooner while someone has it open for writing.
            const nanoseconds wait = writer_present ? std::min<nanoseconds>(writer_poll, quiet - age) : quiet - age;
            if (!sleep_before(deadline, wait))
                return kept_changing();
            continue;
        }
        // A file someone keeps open for writing but has left unchanged that long is read as
        // where no lease can be had.

        version_read read;
        read.contents = read_open_file(file, max_bytes, &read.why);
        if (!read.contents)
            return read;
        if (hooks.after_read)
            hooks.after_read(++reads);
        const bool unchanged = descriptor_state(file.handle()) == before && file_state_of(path) == before &&
                               (!leased || lease.unbroken());
        if (unchanged) {
            read.state = before;
            if (leased || !dated_ahead || (earlier_state == before && earlier == *read.contents))
                return read;
            earlier = std::move(*read.contents);
            earlier_state = before;
            if (!sleep_before(deadline, quiet))
                return kept_changing();
            continue;
        }
        earlier_state.reset();
        if (steady::now() > deadline)
            return kept_changing();
    }
}

}  // namespace qv
