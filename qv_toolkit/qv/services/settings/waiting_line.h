#pragma once
// The line in which the takers of an exclusive claim (exclusive_claim.h) wait for it, so that one
// that waits is not overtaken again and again by others that take the claim the moment it is free
// (a program that saves again and again, on its processor while the waiting one sleeps between its
// looks). A taker that found the claim held, or others waiting, puts a ticket of its own in the
// line's folder beside the claim ("<claim>.line/waiting-<16 hex>") and takes the claim only once no
// ticket it saw before it made its own stands; a taker without one, once none stands. Each taker
// orders the tickets by what it saw itself, so no clock decides; where two saw each other's too
// late, both try, as without a line.
//
// The line's folder is made by the first that waits and removed by whoever leaves it empty, so a
// look at the line lists only those that wait, whatever else lies beside the settings (a shared
// folder of a file server may hold thousands of files), and a take where nobody waits asks only
// whether the folder stands. Where something else stands at its name (a user's file or link), there
// is no line, as where no ticket can be made. In the folder only a file of a ticket's name that the
// program can read is a ticket: a link or a folder (as the listing tells), or a file it may not
// open, is the user's, looked at once at most, never waited for and never removed; only a share
// that does not answer is waited for.
//
// A ticket is rewritten every few seconds while its maker waits, and removed once its maker took
// the claim or gave up (marked as left first: where its server keeps it a while, because a taker
// behind has it open to look at it, it is passed over at once, and removed later). One that a
// program that ended left (or a mount's cache still lists) is passed over by those behind it, where
// the line ahead stood still while the claim was free, after a second for each ticket ahead (up to
// three), and as many looks as that takes at the next in line's pauses; it is removed by a taker
// that has seen it unchanged for the bound a claim that can't be asked stands for, by its own
// clock: through smbnetfs a file kept open shows the time of its first write, whatever its server
// has, and the machines' clocks need not agree. A taker that was held up
// for that long (stopped, swapped out) finds its own ticket gone and stands in the line again.
//
// The line decides only whose turn it is: the claim alone keeps holders apart, so a ticket seen
// late or not at all costs a turn, never a claim held twice.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

class waiting_line {
public:
    // What a program's takers saw of the line, kept between its takes: a line that stood still
    // during a brief take stands still at the next, and a ticket seen unchanged stays seen so.
    struct sightings {
        struct ticket_seen {
            QByteArray head;
            std::chrono::steady_clock::time_point since;
        };
        QSet<QString> ahead;  // the tickets ahead at the last look
        // Since when the claim was free and the same tickets stood ahead; none after it was held (by
        // another, or by this program: a ticket it passed over is waited for anew).
        std::optional<std::chrono::steady_clock::time_point> still_since;
        int still_looks = 0;  // the looks since then
        QHash<QString, ticket_seen> looked_at;  // tickets looked at, what they held and since when
        QSet<QString> gone;        // found gone while the folder still lists them (a mount's cache)
        QSet<QString> no_tickets;  // names of a ticket's shape that are none (the user's), or left
                                   // behind and not to be removed: never waited for
        // This program's own tickets, marked as left, that its server would not remove yet (SMB,
        // while a taker behind looks at it), and since when: removed at its next chance, for a few
        // seconds (those behind pass a ticket so marked over, and remove it).
        QHash<QString, std::chrono::steady_clock::time_point> own_left;

        // The taker was held up (stopped, swapped out): what it saw before is seen anew from now
        // on, so the line is looked at again before a ticket is passed over or taken for left
        // behind by it.
        void held_up();
    };

    waiting_line(const QString& claim_path, sightings& seen);
    // Leaves the line: this taker's ticket is removed.
    ~waiting_line();
    waiting_line(const waiting_line&) = delete;
    waiting_line& operator=(const waiting_line&) = delete;

    struct look {
        bool turn = true;     // no ticket stands ahead, or those ahead are passed over
        QString first_ahead;  // where it is not: the path of a ticket ahead
    };
    // Looks at the line: whether this taker's turn has come.
    look look_at_line();
    // Whether no ticket stood ahead of this taker at its last look: the claim is its next.
    bool next() const { return ahead_.isEmpty(); }
    // Puts this taker's ticket in the line, where it has none yet. Where the ticket could not be read
    // back as written (it is removed then), the clause that says so, with the error in `error`; else
    // empty.
    QString join(int* error = nullptr);
    // Tells the line that the claim was found held: those ahead are not held up.
    void claim_found_held();
    // Leaves the line once the claim is held: its ticket is removed, and those it passed over that
    // it has seen left behind.
    void leave_holding();
    // Removes what `seen` holds of its program's own tickets that its server would not remove yet,
    // waiting for as long as the server says someone has one open, up to a few seconds.
    static void remove_own_left(sightings& seen);

private:
    QString ticket_path(const QString& name) const;
    // The names of the tickets of others in the line, as its folder lists them.
    QSet<QString> tickets_of_others();
    // Those of `tickets` that still stand, each opened (not as a mount's cache shows it); those
    // seen left behind are removed.
    QSet<QString> still_standing(const QSet<QString>& tickets);
    // Whether the ticket `name` stands, looked at itself at `now` (see still_standing); what is
    // none is noted in the sightings.
    bool ticket_stands(const QString& name, std::chrono::steady_clock::time_point now);
    void keep_fresh();
    // Writes `text` over this taker's ticket through a handle opened by its name, which asks the
    // server whether it still stands (sshfs answers a look at its state from a cache for 20 s);
    // whether it was written (errno says why not: ENOENT where it is gone). Never through the
    // handle kept open since the ticket was made, which may be that of a ticket another program
    // removed as left behind while this one was held up: an sshfs client's process died writing
    // through such a handle.
    bool rewrite_own_ticket(const QByteArray& text) const;
    void remove_own_ticket();
    // Removes those of its own tickets that the server would not remove yet that it can now.
    void remove_own_left_now();
    // One try at each of them by `remove` (whether it went, errno saying why not); those still
    // refused a few seconds after the first refusal are given up (those behind remove them).
    static void try_own_left(sightings& seen, bool (*remove)(const QString& path));

    QString folder_;  // the line's folder
    sightings& seen_;
    bool no_line_ = false;  // something else stands at the folder's name
    QString own_;  // the name of this taker's ticket; empty where it has none
    int fd_ = -1;  // of its ticket, kept open while it waits: an SMB server removes no file anyone has open
    quint64 rewrites_ = 0;
    std::chrono::steady_clock::time_point rewritten_;
    QSet<QString> listed_;  // the tickets of others at the last look
    QSet<QString> ahead_;   // of those, the ones ahead of this taker
    bool holding_ = false;  // the claim was taken: its letting go removes what is left of the line
};

}  // namespace qv
