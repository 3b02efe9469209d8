#include <qv/services/waiting_line.h>

#include <qv/image/file_descriptor.h>
#include <qv/image/whole_version.h>
#include <qv/services/claim_token.h>
#include <qv/services/exclusive_claim.h>
#include <qv/services/take_away.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr char ticket_kind[] = "waiting";
const QByteArray ticket_text = "rotavue waiting\n";
// How often a waiting taker rewrites its ticket: well within the bound, also on a busy server.
constexpr milliseconds freshen_every{2000};
// How long the line ahead may stand still while the claim is free before it is passed over, for
// each ticket ahead, up to `most_passed_over` of them: a taker whose turn came takes the claim at
// its next look, a fraction of this also on a busy machine.
constexpr milliseconds pass_over_each{1000};
constexpr int most_passed_over = 3;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

waiting_line::waiting_line(const QString& claim_path)
    : folder_(QFileInfo(claim_path).absolutePath()), claim_name_(QFileInfo(claim_path).fileName()),
      still_since_(steady::now()) {}

waiting_line::~waiting_line() {
    remove_own_ticket();
}

QString waiting_line::ticket_path(const QString& name) const {
    return folder_ + QLatin1Char('/') + name;
}

waiting_line::look waiting_line::look_at_line() {
    const QSet<QString> now = tickets_of_others();
    seen_ = now;
    if (!own_.isEmpty())
        keep_fresh();
    // Before a ticket of its own is made, every ticket stands ahead; after, those seen before.
    QSet<QString> ahead = own_.isEmpty() ? now : ahead_ & now;
    if (ahead != ahead_)
        still_since_ = steady::now();
    ahead_ = ahead;
    look seen;
    if (ahead_.isEmpty())
        return seen;
    const auto still_for = steady::now() - still_since_;
    if (still_for >= pass_over_each) {
        // Held up: those ahead are looked at themselves, not as a mount's cache lists them.
        ahead_ = still_standing(ahead_, server_now_);
        if (ahead_.isEmpty())
            return seen;
    }
    const int passed_over = std::min(int(ahead_.size()), most_passed_over);
    seen.turn = still_for >= pass_over_each * passed_over;
    seen.first_ahead = *std::min_element(ahead_.begin(), ahead_.end());
    return seen;
}

QSet<QString> waiting_line::tickets_of_others() const {
    // The names alone, as the folder lists them (a look at each costs a save on this machine's disk
    // a fifth of its time); a name of the program's own shape only: nothing else is a ticket.
    QSet<QString> tickets;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(native(folder_).constData()), ::closedir);
    if (!folder)
        return tickets;
    const QByteArray start = native(claim_name_) + '.' + ticket_kind + '-';
    while (const dirent* entry = ::readdir(folder.get())) {
        if (std::strncmp(entry->d_name, start.constData(), std::size_t(start.size())) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name != own_ && after_name_of_own(name, claim_name_, ticket_kind) == QString())
            tickets.insert(name);
    }
    return tickets;
}

void waiting_line::join() {
    if (!own_.isEmpty())
        return;
    const QString path = name_of_own(folder_ + QLatin1Char('/') + claim_name_, ticket_kind);
    file_descriptor fd(::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return;  // no line where no ticket can be made: the claim is tried as it comes
    const bool written = ::write(fd.get(), ticket_text.constData(), std::size_t(ticket_text.size())) == ticket_text.size();
    if (!written || !push_to_server(fd.get())) {
        fd.close();
        remove_closed_file(path);
        return;
    }
    own_ = QFileInfo(path).fileName();
    fd_ = fd.release();
    freshened_ = steady::now();
    if (const std::optional<file_state> made = file_state_of_open_file(fd_))
        server_now_ = made->modified;
    // Those it saw before its ticket stood are ahead of it; any made later, behind.
    ahead_ = seen_;
}

void waiting_line::claim_found_held() {
    still_since_ = steady::now();
}

void waiting_line::leave_holding(nanoseconds server_now) {
    remove_own_ticket();
    // Tickets it passed over may be left behind: removed where they are old.
    if (!ahead_.isEmpty())
        still_standing(ahead_, server_now);
}

void waiting_line::keep_fresh() {
    if (steady::now() - freshened_ < freshen_every)
        return;
    // Its ticket taken for left behind (this program held up for longer than the bound): in the line
    // again, behind those that stand now.
    if (!file_state_of(ticket_path(own_))) {
        remove_own_ticket();
        join();
        return;
    }
    freshened_ = steady::now();
    if (::pwrite(fd_, ticket_text.constData(), std::size_t(ticket_text.size()), 0) == ticket_text.size() &&
        push_to_server(fd_))
        if (const std::optional<file_state> dated = file_state_of_open_file(fd_))
            server_now_ = dated->modified;
}

QSet<QString> waiting_line::still_standing(const QSet<QString>& tickets, std::optional<nanoseconds> server_now) {
    QSet<QString> standing;
    for (const QString& name : tickets) {
        const QString path = ticket_path(name);
        file_descriptor fd(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) {
            if (errno != ENOENT)
                standing.insert(name);  // there, but not to be looked at now
            continue;
        }
        const std::optional<file_state> state = file_state_of_open_file(fd.get());
        fd.close();  // an SMB server removes no file that anyone has open
        if (server_now && state && surely_older_than(*server_now, state->modified, exclusive_claim::unanswered_bound)) {
            // Not rewritten for longer than any waiting maker leaves it: a program that ended left
            // it. A maker held up for as long finds it gone and stands in the line again.
            remove_closed_file(path);
            continue;
        }
        standing.insert(name);
    }
    return standing;
}

void waiting_line::remove_own_ticket() {
    if (own_.isEmpty())
        return;
    ::close(std::exchange(fd_, -1));
    remove_closed_file(ticket_path(std::exchange(own_, QString())));
}

}  // namespace qv
