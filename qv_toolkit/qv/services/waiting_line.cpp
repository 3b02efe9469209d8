#include <qv/services/waiting_line.h>

#include <qv/image/file_descriptor.h>
#include <qv/image/fresh_file.h>
#include <qv/services/claim_token.h>
#include <qv/services/exclusive_claim.h>
#include <qv/services/take_away.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char ticket_kind[] = "waiting";
// How often a waiting taker rewrites its ticket: well within the bound, also on a busy server.
constexpr milliseconds rewrite_every{2000};
// How long the line ahead may stand still while the claim is free before the tickets ahead are
// looked at themselves (a mount's cache may list one removed elsewhere) ...
constexpr milliseconds look_closer_after{250};
// ... and before they are passed over, for each ticket ahead, up to `most_passed_over` of them: a
// taker whose turn came takes the claim at its next look, a fraction of this also on a busy machine.
constexpr milliseconds pass_over_each{1000};
constexpr int most_passed_over = 3;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// What a ticket holds once its maker left the line (as long as any text it held before).
const QByteArray left_text = "rotavue left   \n0000000000000000\n";
// How long a ticket of its own that the server would not remove yet is tried again at most.
constexpr milliseconds own_left_wait{3000};

// What a ticket holds at its `rewrites`th rewrite: changed each time, so that those behind it see
// its maker live whatever time its server keeps for it.
QByteArray ticket_text(quint64 rewrites) {
    char text[48];
    std::snprintf(text, sizeof text, "rotavue waiting\n%016llx\n", static_cast<unsigned long long>(rewrites));
    return QByteArray(text);
}

}  // namespace

waiting_line::waiting_line(const QString& claim_path, sightings& seen)
    : folder_(QFileInfo(claim_path).absolutePath()), claim_name_(QFileInfo(claim_path).fileName()), seen_(seen) {}

waiting_line::~waiting_line() {
    remove_own_ticket();
    // A taker that gave up; one that holds the claim waits for its server once it let go of it.
    if (!holding_)
        remove_own_left(seen_);
}

QString waiting_line::ticket_path(const QString& name) const {
    return folder_ + QLatin1Char('/') + name;
}

QSet<QString> waiting_line::tickets_of_others() const {
    // The names alone, as the folder lists them (a look at each would cost a save on this machine's
    // disk a fifth of its time); a name of the program's own shape only: nothing else is a ticket.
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

waiting_line::look waiting_line::look_at_line() {
    const steady::time_point now = steady::now();
    remove_own_left_now();
    const QSet<QString> listed = tickets_of_others();
    // What is no longer listed is forgotten; what was found gone, or no ticket, is not waited for.
    seen_.no_tickets &= listed;
    seen_.gone &= listed;
    for (auto it = seen_.looked_at.begin(); it != seen_.looked_at.end();)
        it = listed.contains(it.key()) ? std::next(it) : seen_.looked_at.erase(it);
    listed_ = listed - seen_.no_tickets - seen_.gone;
    if (!own_.isEmpty())
        keep_fresh();
    // Before its ticket stands, every ticket is ahead of this taker; after, those seen before.
    QSet<QString> ahead = own_.isEmpty() ? listed_ : ahead_ & listed_;
    if (seen_.still_since && ahead == seen_.ahead && now - *seen_.still_since >= look_closer_after)
        ahead = still_standing(ahead);
    if (!seen_.still_since || ahead != seen_.ahead) {
        seen_.still_since = now;
        seen_.ahead = ahead;
    }
    ahead_ = ahead;
    look seen;
    if (ahead_.isEmpty())
        return seen;
    const int passed_over = std::min(int(ahead_.size()), most_passed_over);
    seen.turn = now - *seen_.still_since >= pass_over_each * passed_over;
    seen.first_ahead = ticket_path(*std::min_element(ahead_.begin(), ahead_.end()));
    return seen;
}

void waiting_line::join() {
    if (!own_.isEmpty())
        return;
    const QString path = name_of_own(folder_ + QLatin1Char('/') + claim_name_, ticket_kind);
    file_descriptor fd(::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return;  // no line where no ticket can be made: the claim is tried as it comes
    rewrites_ = 0;
    const QByteArray text = ticket_text(rewrites_);
    if (::write(fd.get(), text.constData(), std::size_t(text.size())) != text.size() || !push_to_server(fd.get())) {
        fd.close();
        remove_closed_file(path);
        return;
    }
    own_ = QFileInfo(path).fileName();
    fd_ = fd.release();
    rewritten_ = steady::now();
    // Those it saw before its ticket stood are ahead of it; any made later, behind.
    ahead_ = listed_;
}

void waiting_line::claim_found_held() {
    seen_.still_since = steady::now();
}

void waiting_line::leave_holding() {
    holding_ = true;
    seen_.still_since.reset();
    remove_own_ticket();
    // Tickets it passed over may have been left behind.
    if (!ahead_.isEmpty())
        still_standing(ahead_);
}

void waiting_line::keep_fresh() {
    if (steady::now() - rewritten_ < rewrite_every)
        return;
    // Its ticket removed as left behind (this program held up for longer than the bound): in the
    // line again, behind those that stand now.
    struct stat state {};
    if (::stat(native(ticket_path(own_)).constData(), &state) != 0 && errno == ENOENT) {
        remove_own_ticket();
        join();
        return;
    }
    rewritten_ = steady::now();
    const QByteArray text = ticket_text(++rewrites_);
    if (::pwrite(fd_, text.constData(), std::size_t(text.size()), 0) == text.size())
        push_to_server(fd_);
}

QSet<QString> waiting_line::still_standing(const QSet<QString>& tickets) {
    const steady::time_point now = steady::now();
    QSet<QString> standing;
    for (const QString& name : tickets) {
        const QString path = ticket_path(name);
        small_file_look look = look_at_small_file(path);
        if (!look.fd.valid()) {
            if (look.error == ENOENT) {
                seen_.gone.insert(name);
                seen_.looked_at.remove(name);
            } else {
                standing.insert(name);  // there, but not to be looked at now (a share that does not answer)
            }
            continue;
        }
        if (!S_ISREG(look.mode)) {
            seen_.no_tickets.insert(name);
            continue;
        }
        if (look.head == left_text) {
            // Its maker left the line, and its server kept it a while (or it ended before it could
            // remove it): whoever comes first removes it.
            look.fd.close();
            remove_closed_file(path);
            seen_.gone.insert(name);
            seen_.looked_at.remove(name);
            continue;
        }
        const auto looked = seen_.looked_at.constFind(name);
        if (looked == seen_.looked_at.constEnd() || looked->head != look.head) {
            seen_.looked_at.insert(name, {look.head, now});
            standing.insert(name);
            continue;
        }
        if (now - looked->since < exclusive_claim::unanswered_bound) {
            standing.insert(name);
            continue;
        }
        // Not rewritten for longer than any waiting maker leaves it: a program that ended left it.
        // A maker held up for as long finds it gone and stands in the line again.
        look.fd.close();  // an SMB server removes no file that anyone has open
        if (remove_closed_file(path)) {
            seen_.gone.insert(name);
            seen_.looked_at.remove(name);
        } else if (errno == EBUSY) {
            standing.insert(name);  // someone has it open: its maker may live
        } else {
            seen_.no_tickets.insert(name);  // it can't be removed: passed over from now on
        }
    }
    return standing;
}

void waiting_line::remove_own_ticket() {
    if (own_.isEmpty())
        return;
    if (::pwrite(fd_, left_text.constData(), std::size_t(left_text.size()), 0) == left_text.size())
        push_to_server(fd_);
    ::close(std::exchange(fd_, -1));
    const QString path = ticket_path(std::exchange(own_, QString()));
    if (!remove_closed_file(path) && errno == EBUSY)
        seen_.own_left.insert(path, steady::now());
}

void waiting_line::remove_own_left_now() {
    try_own_left(seen_, [](const QString& path) { return ::unlink(native(path).constData()) == 0; });
}

void waiting_line::remove_own_left(sightings& seen) {
    // Each tried again while its server says someone has it open, for a few seconds in all.
    while (!seen.own_left.isEmpty())
        try_own_left(seen, remove_closed_file);
}

void waiting_line::try_own_left(sightings& seen, bool (*remove)(const QString& path)) {
    for (auto left = seen.own_left.begin(); left != seen.own_left.end();) {
        const bool removed = remove(left.key()) || errno != EBUSY;
        left = removed || steady::now() - left.value() >= own_left_wait ? seen.own_left.erase(left) : std::next(left);
    }
}

}  // namespace qv
