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

// How long the first file to be waited for may wait beyond the time it must stand unchanged.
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
    return not_read(reason == unsettled::held_for_writing ? QStringLiteral("another program kept it open for writing")
                                                          : QStringLiteral("it kept changing while it was read"),
                    reason);
}

// One look at the file: its whole version, what can't be read at all, or how long to wait before
// the next look and why. The file and its lease are let go before the wait.
struct look {
    std::optional<version_read> done;
    nanoseconds wait{0};
    unsettled reason = unsettled::kept_changing;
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

class version_reader {
public:
    version_reader(const QString& path, qint64 max_bytes, wait_allowance& allowance, const version_read_hooks& hooks)
        : path_(path), max_bytes_(max_bytes), allowance_(allowance), hooks_(hooks) {}

    look next() {
        // The clock is read before the file's state: a change after that state was taken is dated
        // no earlier than a tick short of this moment.
        const nanoseconds read_at = file_clock_now(hooks_);
        QFile file;
        const QString refusal = open_regular_file(file, path_);
        if (!refusal.isEmpty())
            return finished(not_read(refusal));
        const std::optional<file_state> before = descriptor_state(file.handle());
        if (!before)
            return finished(not_read(QString::fromLocal8Bit(std::strerror(errno))));
        look result;
        result.quiet = quiet_time(*before, hooks_);
        if (dated_ahead(*before, read_at)) {
            const steady::time_point now = steady_now(hooks_);
            const steady::time_point since = allowance_.seen_since(path_, *before, now);
            if (now - since < result.quiet) {
                result.wait = since + result.quiet - now;
                return result;
            }
        } else if (read_at - before->changed < result.quiet) {
            // Changed a moment ago: its writer may be between two writes, or two opens.
            result.wait = result.quiet - (read_at - before->changed);
            return result;
        }
        // Under a lease no one can write from here on without breaking it.
        const read_lease lease(file.handle(), !hooks_.without_lease);
        if (lease.taken() == read_lease::outcome::writer_present) {
            result.wait = writer_poll;
            result.reason = unsettled::held_for_writing;
            return result;
        }
        version_read read;
        read.contents = read_open_file(file, max_bytes_, &read.why);
        if (!read.contents)
            return finished(std::move(read));
        if (hooks_.after_read)
            hooks_.after_read(++reads_);
        const bool leased = lease.taken() == read_lease::outcome::held;
        const bool unchanged = descriptor_state(file.handle()) == before && file_state_of(path_) == before &&
                               (!leased || lease.unbroken());
        if (!unchanged)
            return result;  // read again at once
        read.state = before;
        return finished(std::move(read));
    }

private:
    static look finished(version_read read) {
        look result;
        result.done = std::move(read);
        return result;
    }

    const QString& path_;
    const qint64 max_bytes_;
    wait_allowance& allowance_;
    const version_read_hooks& hooks_;
    int reads_ = 0;
};

}  // namespace

wait_allowance::clock::time_point wait_allowance::seen_since(const QString& path, const file_state& state,
                                                             clock::time_point at) {
    const auto seen = dated_ahead_.find(path);
    if (seen != dated_ahead_.end() && seen->second.first == state)
        return seen->second.second;
    dated_ahead_[path] = {state, at};
    return at;
}

void wait_allowance::look_at_files(const std::vector<QString>& paths, const version_read_hooks& hooks) {
    const nanoseconds now = file_clock_now(hooks);
    const clock::time_point at = steady_now(hooks);
    for (const QString& path : paths) {
        const std::optional<file_state> state = file_state_of(path);
        if (state && dated_ahead(*state, now))
            seen_since(path, *state, at);
    }
}

std::optional<file_state> file_state_of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return state_from(status);
}

version_read read_whole_version(const QString& path, wait_allowance& allowance, qint64 max_bytes,
                                const version_read_hooks& hooks) {
    if (path.startsWith(QLatin1Char(':'))) {
        version_read resource;
        resource.contents = read_regular_file(path, max_bytes, &resource.why);
        return resource;
    }
    version_reader reader(path, max_bytes, allowance, hooks);
    // Set when the file first has to be waited for: from then on its waiting is taken from the
    // allowance, up to what that holds.
    std::optional<steady::time_point> waiting_since;
    nanoseconds granted{0};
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
        if (steady_now(hooks) + looked.wait > *waiting_since + granted) {
            // What is left can't see this file settle: it is used up.
            allowance.set_left(nanoseconds(0));
            return given_up(looked.reason);
        }
        if (looked.wait > nanoseconds(0)) {
            if (hooks.sleep)
                hooks.sleep(looked.wait);
            else
                std::this_thread::sleep_for(looked.wait);
        }
    }
}

version_read read_whole_version(const QString& path, qint64 max_bytes, const version_read_hooks& hooks) {
    wait_allowance own;
    return read_whole_version(path, own, max_bytes, hooks);
}

}  // namespace qv
