#pragma once
// An exclusive claim that every program using a folder sees, also through other mounts of a share
// and from other machines (an flock stays with the mount it was taken on): a file holding a token
// of its maker's own (a random number, the host, the machine's and the boot's ids, the device the
// claim was made on), flocked by its holder while held. It is made, and removed, only under a
// guard beside it (claim_guard.h), which the file's server decides for all its clients.
//
// Where a claim stands, it is judged: its flock taken by another holder means a live holder on
// this mount; a free flock on a claim made through this very mount on this machine since its
// boot means its holder is gone (the kernel let the lock go with the process). One made elsewhere
// (another machine, another mount), or one being made (no whole token yet), can only be judged by
// its age: live while younger than a bound no holder comes near, by its server's own clock (under
// the guard just made, whose time the server set), rounded against the taker, so a machine's
// clock that is off from the server's, or a file system that keeps whole seconds, changes nothing.
// One whose holder let go of it but could not remove it is marked so, and is gone at once.
//
// A claim is removed only where it is still the one judged, or its holder's own: moved out of the
// way under a name of the remover's own first, and put back where it is another's (take_away.h),
// under the guard, while the guard is still the remover's. On one mount a guard is never taken from
// a live program, so nothing is removed there that was made after its remover lost its own; a
// remover that another mount's programs took for gone (held up for longer than the bound) puts
// back what it moved. A holder lets go by marking its token as let go of, then takes its file away
// under the guard, while it still has it open; where the server refuses that (SMB), closed; where
// that is refused too (a program that waits for it has it open to look at it), the mark tells the
// next taker.
//
// A holder stopped for longer than the bound (a debugger, a frozen machine) holding a claim that
// others reach through another mount is taken as gone where its server lets the file be moved
// while open (sshfs); still_stands() tells the holder so.
//
// A claim or guard whose token this program could not write whole, as its server has it (a full
// disk, which sshfs answers as an I/O error only as the file is sent on), is its own failure, never
// another program's: what it made is removed at once, and the take fails with what was met, without
// waiting.
//
// A guard left behind by a program that ended inside it is taken away (claim_guard.h): at once
// on its own mount, else within the bound. The takers of one program remember the guard they saw
// between their tries (sightings), so that one left behind is taken away within the bound also by
// a program whose every later try waits only a moment.
//
// A taker waits for as long as what stands in its way changes hands: a claim of another token
// (another holder, or the same one letting go), or, where no claim stands, a guard of another
// identity. Takers wait in line (waiting_line.h), so that one that waits gets its turn however
// often others take the claim. It gives up where what stands in its way has stood unchanged for
// its wait (one holder keeps the claim, a guard stands, the share does not answer, the line does
// not move), as its looks saw it: after a step between two looks that was held up (the taker
// stopped or swapped out, or a server that took seconds to answer) it looks again before it judges,
// and what it saw before is seen anew; a server slow at every look makes the wait take more looks,
// not an endless one.
#include <qv/services/settings/waiting_line.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class exclusive_claim {
public:
    enum class state { held, busy, failed };

    // How long a claim that can't be asked of its holder counts as live.
    static constexpr std::chrono::seconds unanswered_bound{10};

    // How long a taker waits while what stands in its way does not change hands: `still_ms`, and
    // `moving_ms` once it has seen it change hands, also from what stood there when a take last gave
    // up (a taker whose last wait was in vain waits a moment for the same holder, and in full for
    // another).
    struct patience {
        int still_ms = 0;
        int moving_ms = 0;
    };

    // The guard under which claims are made and removed, as a program's takers last found it held
    // by another: its identity, since when it has been seen so, and the server's time as read once
    // while it was. One for each claim's path, kept by the program between its takes.
    struct sightings {
        struct clock_reading {
            std::chrono::nanoseconds server;           // the server's time ...
            std::chrono::steady_clock::time_point at;  // ... when this program read it
        };
        struct guard_seen {
            QByteArray identity;
            std::chrono::steady_clock::time_point since;
            std::optional<clock_reading> server_clock;  // none where it could not be read
            bool server_clock_read;
            // Its server refused its removal because someone has its token open: its holder may
            // live.
            bool held_open;
        };
        std::optional<guard_seen> guard;
        // When what programs that ended left of guards being made or taken away was last looked for.
        std::optional<std::chrono::steady_clock::time_point> swept;
        // What stood in the way when a take last gave up (as take() tells it); empty once one was
        // made. Anything else standing there at a later take is progress, waited for in full.
        QByteArray given_up_on;
        // The line of those waiting for the claim, as its takers last saw it.
        waiting_line::sightings line;

        // A take was held up (stopped, swapped out): what it saw before is seen anew from now on.
        void held_up();
    };

    exclusive_claim() = default;
    // Takes the claim on `path`; while another holder has it, its guard stands, or the share does
    // not answer, waits for it to let go or answer, as `wait` says (none: not at all). What the
    // program's earlier takes saw is in `seen` (none: this take's own).
    exclusive_claim(const QString& path, patience wait, std::shared_ptr<sightings> seen = nullptr);
    // The same, waiting `wait_ms` while nothing changes hands.
    explicit exclusive_claim(const QString& path, int wait_ms = 0, std::shared_ptr<sightings> seen = nullptr);
    // Lets go of the claim and removes its file.
    ~exclusive_claim();
    exclusive_claim(exclusive_claim&& other) noexcept;
    exclusive_claim& operator=(exclusive_claim&& other) noexcept;
    exclusive_claim(const exclusive_claim&) = delete;
    exclusive_claim& operator=(const exclusive_claim&) = delete;

    // held: this object has the claim; busy: another holder has it, or its guard stands; failed: no
    // claim can be made there, and error() says why as a clause ("it is a folder", "it belongs to
    // user id 0", "its guard \"…\" can't be removed (Directory not empty)", or the system's words).
    state status() const { return status_; }
    const QString& error() const { return error_; }
    // The system's error number behind error(), where there is one (EIO where a share does not
    // answer); 0 otherwise.
    int error_number() const { return error_number_; }
    // Where failed: whether it was the write of this program's own file (the claim's token, or its
    // guard's) that failed, which it removed: its disk, or its share's server, refused it (a full
    // disk, which sshfs answers as an I/O error). Never anything another program made, nor a share
    // that does not answer, which is not waited for then.
    bool own_write_failed() const { return own_write_failed_; }
    // Where failed: whether it was the read-back of what this program wrote (the claim's token, its
    // guard's or its ticket in the line) that failed, which it removed: its share's server did not
    // give back what was written, so nothing tells what it kept.
    bool read_back_failed() const { return read_back_failed_; }
    // Where busy, the path of what stands in the way: the claim, its guard, or a ticket of another
    // program waiting ahead of this one while the claim is free (in_line()). Where that guard
    // can't be read, error() says so ("it can't be read (Permission denied)").
    const QString& in_the_way() const { return in_the_way_; }
    bool in_line() const { return in_line_; }
    // What the file at the path is now, as the server has it: this claim still; another's, or none
    // (another program took this holder for gone); or not known, where it could not be read (`error`
    // says why).
    enum class standing { this_one, taken, unknown };
    standing look_again(int* error = nullptr) const;
    // Whether the file at the path is still this claim, as the server has it.
    bool still_stands() const { return look_again() == standing::this_one; }

    // The server's time when the claim was taken (its file's, as the server dated it): what other
    // files beside it are aged against while it is held.
    std::optional<std::chrono::nanoseconds> taken_at() const { return taken_at_; }
    // How long this object has held the claim, by this machine's steady clock.
    std::chrono::steady_clock::duration held_for() const { return std::chrono::steady_clock::now() - taken_when_; }

private:
    // One try, without waiting; what stood in its way, to tell another from it (the token of the
    // claim that stood, else the identity of the guard that stood; empty where neither did).
    QByteArray take();
    // One try where it is this taker's turn in `line`, else a look at the claim; what stood in its
    // way, or the ticket ahead in the line where the claim was free.
    QByteArray take_in_turn(waiting_line& line);
    // Puts this taker's ticket in `line`, where it has none yet; false, the take failed, where the
    // ticket could not be read back.
    bool joined(waiting_line& line);
    void release() noexcept;

    QString path_;
    bool guard_as_folder_ = false;
    std::shared_ptr<sightings> seen_;
    int fd_ = -1;
    QByteArray token_;
    std::optional<std::chrono::nanoseconds> taken_at_;
    std::chrono::steady_clock::time_point taken_when_;
    state status_ = state::failed;
    QString error_;
    int error_number_ = 0;
    bool own_write_failed_ = false;
    bool read_back_failed_ = false;
    QString in_the_way_;
    bool in_line_ = false;
};

// How often a removal or a move that the server refuses because someone has the file open is tried
// again, 5 ms apart (counted in looks: a busy machine's slower looks take more time, not fewer
// looks): where someone else may have it open, for a moment (a reader's look takes milliseconds,
// and the release of a close milliseconds to reach an SMB server) ...
constexpr int busy_retry_pause_ms = 5;
constexpr int brief_busy_retries = 40;
// ... and where the file is this program's own by its name, once it let go of it, for longer: only
// releases on their way hold it, which a busy server may take a second or more for.
constexpr int own_busy_retries = 400;

// Removes the file at `path`, which this process does not have open, as a closed file: where the
// server refuses because someone has it open (SMB's EBUSY, also for a moment after a close, while
// the close's release is on its way), tried again `looks` more times. Whether it is gone.
bool remove_closed_file(const QString& path, int looks = brief_busy_retries);
// The same for the empty folder at `path`.
bool remove_closed_folder(const QString& path, int looks = brief_busy_retries);

}  // namespace qv
