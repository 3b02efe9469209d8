#pragma once
// The line in which the takers of an exclusive claim (exclusive_claim.h) wait for it, so that one
// that waits is not overtaken again and again by others that take the claim the moment it is free
// (a program that saves again and again, on its processor while the waiting one sleeps between its
// looks). A taker that found the claim held, or others waiting, puts a ticket of its own beside it
// ("<claim>.waiting-<16 hex>") and takes the claim only once no ticket it saw before it made its
// own stands; a taker without one, once none stands. Each taker orders the tickets by what it saw
// itself, so no clock decides; where two saw each other's too late, both try, as without a line.
//
// A ticket is rewritten every few seconds while its maker waits, and removed once its maker took
// the claim or gave up (marked as left first: where its server keeps it a while, because a taker
// behind has it open to look at it, it is passed over at once, and removed later). One that a program that ended left (or a mount's cache still lists) is
// passed over by those behind it, where the line ahead stood still while the claim was free, after
// a second for each ticket ahead (up to three); it is removed by a taker that has seen it unchanged
// for the bound a claim that can't be asked stands for, by its own clock: through smbnetfs a file
// kept open shows the time of its first write, whatever its server has, and the machines' clocks
// need not agree.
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
        QHash<QString, ticket_seen> looked_at;  // tickets looked at, what they held and since when
        QSet<QString> gone;        // found gone while the folder still lists them (a mount's cache)
        QSet<QString> no_tickets;  // names of a ticket's shape that are none (a folder), or left
                                   // behind and not to be removed: never waited for
        // This program's own tickets, marked as left, that its server would not remove yet (SMB,
        // while a taker behind looks at it), and since when: removed at its next chance, for a few
        // seconds (those behind pass a ticket so marked over, and remove it).
        QHash<QString, std::chrono::steady_clock::time_point> own_left;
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
    // Puts this taker's ticket in the line, where it has none yet.
    void join();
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
    // The names of the tickets of others in the line, as the folder lists them.
    QSet<QString> tickets_of_others() const;
    // Those of `tickets` that still stand, each opened (not as a mount's cache shows it); those
    // seen left behind are removed.
    QSet<QString> still_standing(const QSet<QString>& tickets);
    void keep_fresh();
    void remove_own_ticket();
    // Removes those of its own tickets that the server would not remove yet that it can now.
    void remove_own_left_now();
    // One try at each of them by `remove` (whether it went, errno saying why not); those still
    // refused a few seconds after the first refusal are given up (those behind remove them).
    static void try_own_left(sightings& seen, bool (*remove)(const QString& path));

    QString folder_;
    QString claim_name_;
    sightings& seen_;
    QString own_;  // the name of this taker's ticket; empty where it has none
    int fd_ = -1;  // of its ticket, kept open to rewrite it
    quint64 rewrites_ = 0;
    std::chrono::steady_clock::time_point rewritten_;
    QSet<QString> listed_;  // the tickets of others at the last look
    QSet<QString> ahead_;   // of those, the ones ahead of this taker
    bool holding_ = false;  // the claim was taken: its letting go removes what is left of the line
};

}  // namespace qv
