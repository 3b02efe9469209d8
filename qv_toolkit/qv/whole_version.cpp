#include <qv/whole_version.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// How long a file that changes at every read is read again, beyond its settling time.
constexpr milliseconds patience{1000};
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

// How long after a change a file's times are sure to move at the next one. The kernel dates
// changes by its coarse real-time clock, which advances a tick at a time: two ticks, and at least
// 20 ms, which also covers file systems that keep hundredths of a second. A status-change time of
// whole seconds comes from a file system that keeps no fraction of them (FAT keeps two seconds):
// there it is two seconds more.
nanoseconds settling_time(const file_state& state) {
    timespec tick{};
    const nanoseconds ticks = ::clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 ? 2 * since_epoch(tick) : milliseconds(20);
    const nanoseconds settle = std::max<nanoseconds>(ticks, milliseconds(20));
    return state.changed % seconds(1) == nanoseconds(0) ? settle + seconds(2) : settle;
}

// Sleeps for `duration` unless that would end past `deadline`; whether it slept.
bool sleep_before(steady::time_point deadline, nanoseconds duration) {
    if (steady::now() + duration > deadline)
        return false;
    std::this_thread::sleep_for(duration);
    return true;
}

// A read lease on an open file, given back when it goes. The kernel grants it only while no one
// has the file open for writing, and breaks it when someone opens the file so: that opener waits
// until the lease is given back (lease-break-time at the most).
class read_lease {
public:
    enum class outcome { held, writer_present, none };

    read_lease(int fd, bool wanted) : fd_(fd) {
        if (!wanted || !signal_is_harmless())
            return;
        // A broken lease is told by a signal, SIGIO unless set: that one ends the process.
        if (::fcntl(fd_, F_SETSIG, lease_break_signal) != 0)
            return;
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0)
            outcome_ = outcome::held;
        else if (errno == EAGAIN)
            outcome_ = outcome::writer_present;
        // Anything else (EACCES: another user's file; EINVAL: a file system without leases):
        // none to be had.
    }
    read_lease(const read_lease&) = delete;
    read_lease& operator=(const read_lease&) = delete;
    ~read_lease() {
        if (outcome_ == outcome::held)
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    }

    outcome taken() const { return outcome_; }
    // Whether no one has opened the file for writing since the lease was taken.
    bool unbroken() const { return outcome_ == outcome::held && ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }

private:
    // SIGURG is ignored unless a program asks for it; a lease is taken only while it still is.
    static constexpr int lease_break_signal = SIGURG;

    static bool signal_is_harmless() {
        struct sigaction current {};
        return ::sigaction(lease_break_signal, nullptr, &current) == 0 &&
               (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) && !(current.sa_flags & SA_SIGINFO);
    }

    int fd_;
    outcome outcome_ = outcome::none;
};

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
        // The clock is read before the file's state: any change after that state was taken is
        // dated at least a tick short of this moment.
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
        const nanoseconds settle = settling_time(*before);
        const steady::time_point deadline = started + settle + patience;
        if (lease.taken() == read_lease::outcome::writer_present) {
            if (!sleep_before(deadline, settle))
                return kept_changing();
            continue;
        }
        const bool leased = lease.taken() == read_lease::outcome::held;
        const nanoseconds age = read_at - before->changed;
        const bool dated_ahead = age < -nanoseconds(clock_lead);
        if (!leased && !dated_ahead && age < settle) {
            // Changed so recently that a change now might not move its times: wait until it might.
            if (!sleep_before(deadline, settle - age))
                return kept_changing();
            continue;
        }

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
            if (!sleep_before(deadline, settle))
                return kept_changing();
            continue;
        }
        earlier_state.reset();
        if (steady::now() > deadline)
            return kept_changing();
    }
}

}  // namespace qv
