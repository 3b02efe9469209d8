#pragma once
// An exclusive claim that every program using a folder sees, also through other mounts of a share
// and from other machines (an flock stays with the mount it was taken on): a file holding a token
// of its maker's own (a random number, the host, the machine's and the boot's ids, the device the
// claim was made on), flocked by its holder while held. It is made, and removed, only under a
// guard beside it ("<path>.guard"), made by an exclusive create, or by mkdir on smbnetfs, whose
// exclusive create is not one (two mounts that create one name at the same moment both
// succeed): either way one that the file's server decides for all its clients.
//
// Where a claim stands, it is judged: its flock taken by another holder means a live holder on
// this mount; a free flock on a claim made through this very mount on this machine since its
// boot means its holder is gone (the kernel let the lock go with the process). One made elsewhere
// (another machine, another mount), or one being made (no whole token yet), can only be judged by
// its age, which its server dates: live while younger than a bound no holder comes near.
//
// A claim whose holder is gone is removed as a closed file (SMB refuses to unlink a file that is
// open), under the guard, so no two programs race to remove it and nobody removes a claim made
// meanwhile. A holder lets go under the guard by removing its file while it still holds it, where
// it still holds its token; where the server refuses that (SMB), it closes the file and removes it.
//
// A holder stopped for longer than the bound (a debugger, a frozen machine) holding a claim that
// others reach through another mount is taken as gone where its server lets the file be removed
// (sshfs); still_stands() tells the holder so before it writes.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

class exclusive_claim {
public:
    enum class state { held, busy, failed };

    // How long a claim that can't be asked of its holder counts as live.
    static constexpr std::chrono::seconds unanswered_bound{10};

    exclusive_claim() = default;
    // Takes the claim on `path`; while another holder has it, waits up to `wait_ms` for it to let
    // go (0: not at all).
    explicit exclusive_claim(const QString& path, int wait_ms = 0);
    // Lets go of the claim and removes its file.
    ~exclusive_claim();
    exclusive_claim(exclusive_claim&& other) noexcept;
    exclusive_claim& operator=(exclusive_claim&& other) noexcept;
    exclusive_claim(const exclusive_claim&) = delete;
    exclusive_claim& operator=(const exclusive_claim&) = delete;

    // held: this object has the claim; busy: another holder has it; failed: no claim can be made
    // there, and error() says why as a clause ("it is a folder", "it belongs to user id 0", or
    // the system's words).
    state status() const { return status_; }
    const QString& error() const { return error_; }

    // Whether the file at the path is still this claim, as the server has it: false where another
    // program took this holder for gone.
    bool still_stands() const;

private:
    // One try, without waiting.
    void take();
    void release() noexcept;

    QString path_;
    bool guard_as_folder_ = false;
    // Since when the guard under which the claim is made and removed has been found taken at each
    // try (claim_guard in exclusive_claim.cpp).
    std::optional<std::chrono::steady_clock::time_point> guard_busy_since_;
    int fd_ = -1;
    QByteArray token_;
    state status_ = state::failed;
    QString error_;
};

// Removes the file at `path`, which this process does not have open, as a closed file: where the
// server refuses because someone has it open (SMB's EBUSY, also for a moment after a close, while
// the close's release is on its way), tried again for a moment. Whether it is gone.
bool remove_closed_file(const QString& path);

}  // namespace qv
