#include <qv/services/settings/waiting_line.h>

#include <qv/image/file_descriptor.h>
#include <qv/image/fresh_file.h>
#include <qv/services/settings/claim_token.h>
#include <qv/services/settings/exclusive_claim.h>
#include <qv/services/settings/take_away.h>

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

constexpr char line_folder[] = ".line";
constexpr char ticket_kind[] = "waiting";
// How often a waiting taker rewrites its ticket: well within the bound, also on a busy server.
constexpr milliseconds rewrite_every{2000};
// How long the line ahead may stand still while the claim is free before the tickets ahead are
// looked at themselves (a mount's cache may list one removed elsewhere) ...
constexpr milliseconds look_closer_after{250};
// ... and before they are passed over, for each ticket ahead, up to `most_passed_over` of them: a
// taker whose turn came takes the claim at its next look, a fraction of this also on a busy machine.
// As long, and for as many looks of this taker's as that takes at the next in line's pauses, so that a
// busy machine's slower looks take more time, not fewer looks.
constexpr milliseconds pass_over_each{1000};
constexpr int looks_to_pass_over_each = 20;
constexpr int most_passed_over = 3;
// How many times a taker makes the line's folder again where another removed it, as it left it
// empty, between the make and the ticket's.
constexpr int joins_per_look = 3;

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

// The line's folder at `path`, opened as the folder it must be (not a link to one elsewhere).
file_descriptor open_line_folder(const QString& path) {
    return file_descriptor(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes the line's folder at `path` where it is left empty: the server refuses where a ticket
// stands in it (and an SMB server, for a moment, while another taker lists it).
void remove_where_empty(const QString& path) {
    remove_closed_folder(path);
}

// Removes the ticket at `path`, closed, and the line's folder where that left it empty; whether the
// ticket is gone (errno says why not).
bool remove_ticket(const QString& path) {
    if (!remove_closed_file(path))
        return false;
    remove_where_empty(QFileInfo(path).path());
    return true;
}

}  // namespace

void waiting_line::sightings::held_up() {
    const steady::time_point now = steady::now();
    if (still_since)
        still_since = now;
    still_looks = 0;
    for (ticket_seen& ticket : looked_at)
        ticket.since = now;
}

waiting_line::waiting_line(const QString& claim_path, sightings& seen)
    : folder_(claim_path + QLatin1String(line_folder)), seen_(seen) {}

waiting_line::~waiting_line() {
    remove_own_ticket();
    // A taker that gave up; one that holds the claim waits for its server once it let go of it.
    if (!holding_)
        remove_own_left(seen_);
}

QString waiting_line::ticket_path(const QString& name) const {
    return folder_ + QLatin1Char('/') + name;
}

QSet<QString> waiting_line::tickets_of_others() {
    // The names alone, as the folder lists them: a look at each would cost a save on this machine's
    // disk a fifth of its time. Where no folder stands, nobody waits.
    QSet<QString> tickets;
    file_descriptor fd = open_line_folder(folder_);
    if (!fd.valid()) {
        no_line_ = errno != ENOENT && !share_does_not_answer(errno);
        return tickets;
    }
    no_line_ = false;
    bool empty = true;
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(fd.get()), ::closedir);
        if (!folder)
            return tickets;
        fd.release();
        while (const dirent* entry = ::readdir(folder.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            empty = false;
            // A link or a folder is no ticket, whatever its name: the listing tells, without a look.
            if (entry->d_type == DT_LNK || entry->d_type == DT_DIR)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (name != own_ && is_random_name(name, ticket_kind))
                tickets.insert(name);
        }
    }
    // Left empty by the last that waited (or by a program that ended before it made its ticket in
    // it): one that is about to make its ticket in it meanwhile makes it again.
    if (empty)
        remove_where_empty(folder_);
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
    // A name is looked at once when it is first seen: what is no ticket this program can read is
    // never waited for.
    for (const QString& name : listed)
        if (!seen_.looked_at.contains(name) && !seen_.no_tickets.contains(name) && !seen_.gone.contains(name))
            ticket_stands(name, now);
    listed_ = listed - seen_.no_tickets - seen_.gone;
    if (!own_.isEmpty())
        keep_fresh();
    // Before its ticket stands, every ticket is ahead of this taker; after, those seen before.
    QSet<QString> ahead = own_.isEmpty() ? listed_ : ahead_ & listed_;
    if (seen_.still_since && ahead == seen_.ahead && now - *seen_.still_since >= look_closer_after)
        ahead = still_standing(ahead);
    if (!seen_.still_since || ahead != seen_.ahead) {
        seen_.still_since = now;
        seen_.still_looks = 0;
        seen_.ahead = ahead;
    } else {
        ++seen_.still_looks;
    }
    ahead_ = ahead;
    look seen;
    if (ahead_.isEmpty())
        return seen;
    const int passed_over = std::min(int(ahead_.size()), most_passed_over);
    seen.turn = now - *seen_.still_since >= pass_over_each * passed_over &&
                seen_.still_looks >= looks_to_pass_over_each * passed_over;
    seen.first_ahead = ticket_path(*std::min_element(ahead_.begin(), ahead_.end()));
    return seen;
}

QString waiting_line::join(int* error) {
    if (!own_.isEmpty() || no_line_)
        return {};
    // In the line's folder, made where none stands; made again where another removed it meanwhile,
    // as it left it empty. No line where no ticket can be made: the claim is tried as it comes.
    for (int tries = 0; tries < joins_per_look; ++tries) {
        file_descriptor folder = open_line_folder(folder_);
        if (!folder.valid() && errno == ENOENT && (::mkdir(native(folder_).constData(), 0700) == 0 || errno == EEXIST))
            folder = open_line_folder(folder_);
        if (!folder.valid()) {
            if (errno == ENOENT)
                continue;
            return {};
        }
        const QString name = random_name(ticket_kind);
        file_descriptor fd(::openat(folder.get(), native(name).constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == ENOENT)
                continue;
            return {};
        }
        // A ticket that could not be written whole (a full disk) is removed: no line then. One that
        // could not be read back is removed too, and the take fails: nothing tells what the server
        // kept of what this program wrote.
        rewrites_ = 0;
        const token_write written = write_token_whole(fd.get(), ticket_path(name), ticket_text(rewrites_));
        if (written.error != 0) {
            fd.close();
            remove_ticket(ticket_path(name));
            if (!written.in_read_back)
                return {};
            if (error != nullptr)
                *error = written.error;
            return not_read_back(ticket_path(name), written.error);
        }
        own_ = name;
        fd_ = fd.release();
        rewritten_ = steady::now();
        // Those it saw before its ticket stood are ahead of it; any made later, behind.
        ahead_ = listed_;
        return {};
    }
    return {};
}

void waiting_line::claim_found_held() {
    seen_.still_since = steady::now();
    seen_.still_looks = 0;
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
    rewritten_ = steady::now();
    // Its ticket removed as left behind (this program held up for longer than the bound): in the
    // line again, behind those that stand now.
    if (!rewrite_own_ticket(ticket_text(++rewrites_)) && errno == ENOENT) {
        remove_own_ticket();
        join();
    }
}

bool waiting_line::rewrite_own_ticket(const QByteArray& text) const {
    const file_descriptor fd(::open(native(ticket_path(own_)).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return false;
    return ::pwrite(fd.get(), text.constData(), std::size_t(text.size()), 0) == text.size() && push_to_server(fd.get());
}

QSet<QString> waiting_line::still_standing(const QSet<QString>& tickets) {
    const steady::time_point now = steady::now();
    QSet<QString> standing;
    for (const QString& name : tickets)
        if (ticket_stands(name, now))
            standing.insert(name);
    return standing;
}

bool waiting_line::ticket_stands(const QString& name, steady::time_point now) {
    const QString path = ticket_path(name);
    const auto gone = [&] {
        seen_.gone.insert(name);
        seen_.looked_at.remove(name);
        return false;
    };
    const auto no_ticket = [&] {
        seen_.no_tickets.insert(name);
        seen_.looked_at.remove(name);
        return false;
    };
    small_file_look look = look_at_small_file(path);
    if (!look.fd.valid()) {
        if (look.error == ENOENT)
            return gone();
        // There, but not to be looked at now: waited for, as a share that does not answer is. Any
        // other refusal (a link, a file the program may not read) is the user's.
        return share_does_not_answer(look.error) ? true : no_ticket();
    }
    if (!S_ISREG(look.mode))
        return no_ticket();
    if (look.head == left_text) {
        // Its maker left the line, and its server kept it a while (or it ended before it could
        // remove it): whoever comes first removes it.
        look.fd.close();
        remove_ticket(path);
        return gone();
    }
    const auto looked = seen_.looked_at.constFind(name);
    if (looked == seen_.looked_at.constEnd() || looked->head != look.head) {
        seen_.looked_at.insert(name, {look.head, now});
        return true;
    }
    if (now - looked->since < exclusive_claim::unanswered_bound)
        return true;
    // Not rewritten for longer than any waiting maker leaves it: a program that ended left it. A
    // maker held up for as long finds it gone and stands in the line again.
    look.fd.close();  // an SMB server removes no file that anyone has open
    if (remove_ticket(path))
        return gone();
    if (errno == EBUSY)
        return true;  // someone has it open: its maker may live
    return no_ticket();  // it can't be removed: passed over from now on
}

void waiting_line::remove_own_ticket() {
    if (own_.isEmpty())
        return;
    rewrite_own_ticket(left_text);
    ::close(std::exchange(fd_, -1));
    const QString path = ticket_path(std::exchange(own_, QString()));
    if (!remove_ticket(path) && errno == EBUSY)
        seen_.own_left.insert(path, steady::now());
}

void waiting_line::remove_own_left_now() {
    try_own_left(seen_, [](const QString& path) { return ::unlink(native(path).constData()) == 0; });
}

void waiting_line::remove_own_left(sightings& seen) {
    // Each tried again while its server says someone has it open, for a few seconds in all.
    while (!seen.own_left.isEmpty())
        try_own_left(seen, [](const QString& path) { return remove_closed_file(path); });
}

void waiting_line::try_own_left(sightings& seen, bool (*remove)(const QString& path)) {
    for (auto left = seen.own_left.begin(); left != seen.own_left.end();) {
        const bool removed = remove(left.key());
        const bool done = removed || errno != EBUSY;
        if (removed)
            remove_where_empty(QFileInfo(left.key()).path());
        left = done || steady::now() - left.value() >= own_left_wait ? seen.own_left.erase(left) : std::next(left);
    }
}

}  // namespace qv
