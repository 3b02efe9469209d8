#include <qv/services/settings/exclusive_claim.h>

#include <qv/image/file_descriptor.h>
#include <qv/image/fresh_file.h>
#include <qv/image/whole_version.h>
#include <qv/services/lock_file.h>
#include <qv/services/settings/claim_guard.h>
#include <qv/services/settings/claim_token.h>
#include <qv/services/settings/counted_wait.h>
#include <qv/services/settings/take_away.h>
#include <qv/services/settings/waiting_line.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using steady = std::chrono::steady_clock;

// How long a holder that lets go waits for the guard: a mount's cache may show a guard another
// mount removed for a second (the kernel's entry timeout).
constexpr milliseconds guard_wait_on_release{2000};
// How many times one try creates the claim again after the one it met went away.
constexpr int creates_per_try = 8;
// How long a taker that waits for a claim to be let go waits between two looks, at random within
// these: each look opens the claim, and an SMB server refuses its holder's removal of a file that
// anyone has open.
constexpr int poll_least_ms = 25;
constexpr int poll_most_ms = 50;
// ... and, behind the next in line, at least as long as its last look took, up to this: where a
// busy server answers slowly, the takers' looks would otherwise hold up the holder they wait for.
constexpr qint64 poll_slowest_ms = 250;

// The token's first and last lines: a claim without both is still being written. A holder that
// lets go writes the second first line over the first, which is as long.
constexpr char token_start[] = "rotavue claim\n";
constexpr char let_go_start[] = "rotavue freed\n";
static_assert(sizeof token_start == sizeof let_go_start, "written over it in place");
constexpr char token_end[] = "end\n";

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray new_token(dev_t device) {
    return token_start + own_lines() + maker_lines(device) + token_end;
}

bool whole_token(const QByteArray& token) {
    return token.startsWith(token_start) && token.endsWith(token_end);
}

// Tries `remove` (an unlink or rmdir of something this process does not have open) again while the
// server refuses because someone has it open (SMB's EBUSY, also for a moment after a close, while
// the close's release is on its way), for `looks` more looks, 5 ms apart. Whether it is gone.
bool removed_while_busy_retried(const std::function<int()>& remove, int looks) {
    for (int look = 0;; ++look) {
        if (remove() == 0 || errno == ENOENT)
            return true;
        if (errno != EBUSY || look >= looks)
            return false;
        QThread::msleep(busy_retry_pause_ms);
    }
}

// What a look at a claim that stands finds.
struct judgement {
    enum class verdict { live, gone, vanished, unusable } found = verdict::live;
    QByteArray token;
    QString why_unusable;  // and for one that vanished, why it could not be opened
    int error = 0;         // of the open, where it failed
};

// Opens the claim at `path` (for reading only: no holder's lock is disturbed), reads its token
// and tries its flock, as the server has it now. One that only its age can tell is aged against
// `now`: the server's time where the judge has it, else this machine's clock.
judgement judge(const QString& path, nanoseconds now) {
    judgement judged;
    const small_file_look look = look_at_small_file(path);
    if (!look.fd.valid()) {
        // A claim that was removed meanwhile, elsewhere, may still have been shown by this mount's
        // cache to the create: it is gone, and the create is tried again. So is one that a share
        // could not answer for now (EIO, ESTALE): tried again, and named if that stays.
        const int error = look.error;
        const bool stands_in_the_way = error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR;
        judged.found = stands_in_the_way ? judgement::verdict::unusable : judgement::verdict::vanished;
        judged.why_unusable = why_lock_not_opened(path, error);
        judged.error = error;
        return judged;
    }
    if (!S_ISREG(look.mode)) {
        judged.found = judgement::verdict::unusable;
        judged.why_unusable = S_ISDIR(look.mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return judged;
    }
    judged.token = look.head;
    if (judged.token.startsWith(let_go_start)) {
        judged.found = judgement::verdict::gone;
        return judged;
    }
    const int lock_error = ::flock(look.fd.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    if (lock_error == EWOULDBLOCK)
        return judged;  // its holder, on this mount
    // Where the file system takes no flock, nothing but the age tells.
    if (lock_error == 0 && whole_token(judged.token) && made_through_this_mount(judged.token, look.device)) {
        judged.found = judgement::verdict::gone;  // the flock tells: nobody holds it
        return judged;
    }
    const bool old = look.state && surely_older_than(now, look.state->modified, exclusive_claim::unanswered_bound);
    judged.found = old ? judgement::verdict::gone : judgement::verdict::live;
    return judged;
}

// What a taker saw of the claim `judged`, to tell another from it: its token (the first line
// changes as its holder lets go); empty where none stood.
QByteArray claim_seen(const judgement& judged) {
    if (judged.found == judgement::verdict::vanished)
        return QByteArray();
    return "claim\n" + judged.token;
}

// Whether the file at `path` holds `token`, as its server has it now (the file closed again).
bool still_holds(const QString& path, const QByteArray& token) {
    return look_at_small_file(path).head == token;
}

}  // namespace

bool remove_closed_file(const QString& path, int looks) {
    const QByteArray name = native(path);
    return removed_while_busy_retried([&name] { return ::unlink(name.constData()); }, looks);
}

bool remove_closed_folder(const QString& path, int looks) {
    const QByteArray name = native(path);
    return removed_while_busy_retried([&name] { return ::rmdir(name.constData()); }, looks);
}

void exclusive_claim::sightings::held_up() {
    if (guard)
        guard->since = steady::now();
    line.held_up();
}

exclusive_claim::exclusive_claim(const QString& path, int wait_ms, std::shared_ptr<sightings> seen)
    : exclusive_claim(path, patience{wait_ms, wait_ms}, std::move(seen)) {}

exclusive_claim::exclusive_claim(const QString& path, patience wait, std::shared_ptr<sightings> seen)
    : path_(path), guard_as_folder_(guards_are_folders_in(QFileInfo(path).absolutePath())),
      seen_(seen ? std::move(seen) : std::make_shared<sightings>()) {
    int still_for_ms = wait.still_ms;
    // A share that does not answer is waited for as a holder is: smbnetfs answers nothing for 3
    // seconds while it connects again, as it does now and then where two of its mounts share a
    // folder.
    const auto worth_waiting = [this] {
        return status_ == state::busy || (status_ == state::failed && !own_write_failed_ && !read_back_failed_ &&
                                          share_does_not_answer(error_number_));
    };
    QByteArray last_seen = seen_->given_up_on;
    waiting_line line(path_, seen_->line);
    // How long what stands in the way has stood unchanged, as the looks saw it (a step held up
    // makes them look again, and what they saw before is seen anew).
    counted_wait unchanged;
    for (QByteArray standing = take_in_turn(line); worth_waiting(); standing = take_in_turn(line)) {
        const qint64 look_ms = std::chrono::duration_cast<milliseconds>(unchanged.since_step()).count();
        // What stands in the way changed hands, or the line moved: the claim is not held up, and it
        // is waited for anew, for as long as that goes on.
        if (!standing.isEmpty() && standing != last_seen) {
            if (!last_seen.isEmpty()) {
                unchanged.start_over();
                still_for_ms = std::max(wait.still_ms, wait.moving_ms);
            }
            last_seen = standing;
        }
        if (unchanged.counted() >= milliseconds(still_for_ms)) {
            seen_->given_up_on = standing;
            return;
        }
        // The next in line looks often, so that the claim does not stand free for long between
        // two holders; those behind it as often as a look takes.
        const qint64 least_pause = QRandomGenerator::global()->bounded(poll_least_ms, poll_most_ms + 1);
        const qint64 pause = line.next() ? least_pause : std::max(least_pause, std::min(look_ms, poll_slowest_ms));
        QThread::msleep(static_cast<unsigned long>(pause));
        // A line that stands still while the claim is free is waited for by its looks, each for its
        // pause, as those behind pass over who stands ahead (waiting_line.h): a busy machine's slower
        // looks take more time, not fewer looks. A claim that stands, by the time its looks took: a
        // holder stopped inside it is refused before it is taken for left behind by its age.
        if (in_line_ ? unchanged.step(milliseconds(pause)) : unchanged.step())
            seen_->held_up();
    }
    if (status_ == state::held)
        line.leave_holding();
    seen_->given_up_on.clear();
}

bool exclusive_claim::joined(waiting_line& line) {
    int error = 0;
    const QString not_read_back = line.join(&error);
    if (not_read_back.isEmpty())
        return true;
    status_ = state::failed;
    error_number_ = error;
    error_ = not_read_back;
    own_write_failed_ = false;
    read_back_failed_ = true;
    return false;
}

QByteArray exclusive_claim::take_in_turn(waiting_line& line) {
    in_line_ = false;
    const waiting_line::look turn = line.look_at_line();
    if (turn.turn) {
        const QByteArray standing = take();
        if (status_ == state::busy) {
            line.claim_found_held();
            if (!joined(line))
                return QByteArray();
        }
        return standing;
    }
    // Another's turn: this taker stands in the line behind it, and the claim is only looked at.
    error_.clear();
    error_number_ = 0;
    own_write_failed_ = false;
    read_back_failed_ = false;
    in_the_way_ = path_;
    if (!joined(line))
        return QByteArray();
    const judgement judged = judge(path_, real_time_now());
    switch (judged.found) {
    case judgement::verdict::live:
        status_ = state::busy;
        line.claim_found_held();
        return claim_seen(judged);
    case judgement::verdict::unusable:
        status_ = state::failed;
        error_ = judged.why_unusable;
        return claim_seen(judged);
    case judgement::verdict::vanished:
        // A share that does not answer is told as such, as a try tells it.
        if (judged.error != 0 && judged.error != ENOENT) {
            status_ = state::failed;
            error_ = judged.why_unusable;
            error_number_ = judged.error;
            return QByteArray();
        }
        break;
    case judgement::verdict::gone: break;
    }
    status_ = state::busy;
    in_line_ = true;
    in_the_way_ = turn.first_ahead;
    return "waiting\n" + QFile::encodeName(turn.first_ahead);
}

QByteArray exclusive_claim::take() {
    const QByteArray name = native(path_);
    error_.clear();
    error_number_ = 0;
    own_write_failed_ = false;
    read_back_failed_ = false;
    in_the_way_ = path_;
    // A claim held by another program is found without the guard, which its holder needs to let
    // go of it; by this machine's clock, which only decides whether to go for the guard.
    const judgement first = judge(path_, real_time_now());
    QByteArray seen = claim_seen(first);
    if (first.found == judgement::verdict::live || first.found == judgement::verdict::unusable) {
        status_ = first.found == judgement::verdict::live ? state::busy : state::failed;
        error_ = first.why_unusable;
        return seen;
    }
    for (int tries = 0; tries < creates_per_try; ++tries) {
        const claim_guard guard(path_, guard_as_folder_, *seen_);
        if (guard.status() != state::held) {
            status_ = guard.status();
            error_ = guard.error();
            error_number_ = guard.error_number();
            own_write_failed_ = guard.own_write_failed();
            read_back_failed_ = guard.read_back_failed();
            in_the_way_ = guard.path();
            // The guard stands: where no claim stood, it is what is waited for.
            return seen.isEmpty() && !guard.standing().isEmpty() ? "guard\n" + guard.standing() : seen;
        }
        file_descriptor fd(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid()) {
            // Locked before the token is written: a judge on this mount that finds the file with
            // no whole token yet, or locked, takes it as live.
            const int lock_error = flock_for_holder(fd.get());
            struct stat info {};
            const int error = lock_error != 0 ? lock_error : ::fstat(fd.get(), &info) != 0 ? errno : 0;
            const QByteArray token = new_token(info.st_dev);
            // A token that could not be written whole, or read back, is this taker's own failure: its
            // file is removed where it holds no more than part of the token, and nobody is waited for.
            const token_write written = error != 0 ? token_write{} : write_token_whole(fd.get(), path_, token);
            if (error != 0 || written.error != 0) {
                error_number_ = error != 0 ? error : written.error;
                own_write_failed_ = written.error != 0 && !written.in_read_back;
                read_back_failed_ = written.in_read_back;
                error_ = read_back_failed_ ? not_read_back(path_, error_number_) : system_error(error_number_);
                fd.close();
                remove_part_of(path_, token);
                status_ = error == EWOULDBLOCK ? state::busy : state::failed;
                return seen;
            }
            const std::optional<file_state> made = file_state_of_open_file(fd.get());
            taken_at_ = made ? made->modified : guard.made_at();
            taken_when_ = std::chrono::steady_clock::now();
            fd_ = fd.release();
            token_ = token;
            status_ = state::held;
            error_.clear();
            in_the_way_.clear();
            return QByteArray();
        }
        // sshfs answers an exclusive create of a name its server has with EPERM. Where nothing
        // stands there, the create failed for a reason of its own.
        const int error = errno;
        const judgement standing = judge(path_, guard.made_at());
        if (standing.found != judgement::verdict::vanished)
            seen = claim_seen(standing);
        if (error != EEXIST && error != EPERM && standing.found == judgement::verdict::vanished) {
            error_ = why_lock_not_opened(path_, error);
            error_number_ = error;
            status_ = state::failed;
            return seen;
        }
        switch (standing.found) {
        case judgement::verdict::live: status_ = state::busy; return seen;
        case judgement::verdict::unusable:
            error_ = standing.why_unusable;
            status_ = state::failed;
            return seen;
        case judgement::verdict::gone: {
            // Under the guard nobody makes or removes it meanwhile, unless this taker was held up
            // for longer than the bound and its guard was taken for left behind: taken away only
            // while the guard is still this one, and only where it is still the claim judged. One
            // that some program keeps open (an SMB server refuses to move it) has a live holder.
            if (!guard.still_this_one()) {
                status_ = state::busy;
                return seen;
            }
            const taken_away taken = take_away_if(path_, false, [&standing](const QString& moved) {
                return still_holds(moved, standing.token);
            });
            if (taken == taken_away::refused || taken == taken_away::put_back) {
                status_ = state::busy;
                return seen;
            }
            break;
        }
        case judgement::verdict::vanished:
            if (standing.error != 0 && standing.error != ENOENT) {
                error_ = standing.why_unusable;
                error_number_ = standing.error;
            }
            break;
        }
    }
    // It kept coming back: other programs take it in turn; or the share kept failing to answer.
    status_ = error_.isEmpty() ? state::busy : state::failed;
    return seen;
}

exclusive_claim::standing exclusive_claim::look_again(int* error) const {
    if (fd_ < 0)
        return standing::taken;
    const small_file_look look = look_at_small_file(path_);
    const int failed = !look.fd.valid() ? (look.error == ENOENT ? 0 : look.error) : look.read_error;
    if (error != nullptr)
        *error = failed;
    if (look.head == token_)
        return standing::this_one;
    return failed != 0 ? standing::unknown : standing::taken;
}

exclusive_claim::~exclusive_claim() {
    release();
}

exclusive_claim::exclusive_claim(exclusive_claim&& other) noexcept
    : path_(std::move(other.path_)), guard_as_folder_(other.guard_as_folder_), seen_(std::move(other.seen_)),
      fd_(std::exchange(other.fd_, -1)), token_(std::move(other.token_)), taken_at_(other.taken_at_),
      taken_when_(other.taken_when_),
      status_(std::exchange(other.status_, state::failed)), error_(std::move(other.error_)),
      error_number_(other.error_number_), own_write_failed_(other.own_write_failed_),
      read_back_failed_(other.read_back_failed_), in_the_way_(std::move(other.in_the_way_)), in_line_(other.in_line_) {}

exclusive_claim& exclusive_claim::operator=(exclusive_claim&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        guard_as_folder_ = other.guard_as_folder_;
        seen_ = std::move(other.seen_);
        fd_ = std::exchange(other.fd_, -1);
        token_ = std::move(other.token_);
        taken_at_ = other.taken_at_;
        taken_when_ = other.taken_when_;
        status_ = std::exchange(other.status_, state::failed);
        error_ = std::move(other.error_);
        error_number_ = other.error_number_;
        own_write_failed_ = other.own_write_failed_;
        read_back_failed_ = other.read_back_failed_;
        in_the_way_ = std::move(other.in_the_way_);
        in_line_ = other.in_line_;
    }
    return *this;
}

void exclusive_claim::release() noexcept {
    if (fd_ < 0)
        return;
    // Marked as let go of first, in place: where the file stays (the guard can't be had, or the
    // server refuses its removal while a program that waits for it has it open to look at it),
    // every judge takes it as gone at once.
    const QByteArray let_go = let_go_start + token_.mid(int(sizeof token_start) - 1);
    if (::pwrite(fd_, let_go.constData(), std::size_t(let_go.size()), 0) == let_go.size() && push_to_server(fd_))
        token_ = let_go;
    // Removed under the guard, where it is still this holder's, so that a claim another program
    // made meanwhile (having taken this holder for gone) is not removed.
    QElapsedTimer waited;
    waited.start();
    std::optional<claim_guard> guard;
    while (guard.emplace(path_, guard_as_folder_, *seen_).status() == state::busy &&
           waited.elapsed() < guard_wait_on_release.count())
        QThread::msleep(5);
    // Taken away while still held, where it is still this holder's when moved: whoever opens it
    // meanwhile finds it locked, then gone; one that another program made meanwhile, having taken
    // this holder for gone while it was held up for longer than the bound, is put back. Where the
    // server refuses to move a file that is open (SMB), moved closed.
    if (guard->status() == state::held && still_stands())
        take_away_if(
            path_, false, [this](const QString& moved) { return still_holds(moved, token_); },
            [this] { ::close(std::exchange(fd_, -1)); });
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    status_ = state::failed;
    // Its ticket in the line, where the server kept it as the claim was taken.
    waiting_line::remove_own_left(seen_->line);
}

}  // namespace qv
