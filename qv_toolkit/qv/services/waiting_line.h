#pragma once
// The line in which the takers of an exclusive claim (exclusive_claim.h) wait for it, so that one
// that waits is not overtaken again and again by others that take the claim the moment it is free
// (a program that saves again and again, on its processor while the waiting one sleeps between its
// looks). A taker that found the claim held puts a ticket of its own beside it
// ("<claim>.waiting-<16 hex>") and takes the claim only once no ticket it saw before it made its
// own stands; a taker without one, once none stands. Each taker orders the tickets by what it saw
// itself, so no clock decides; where two saw each other's too late, both try, as without a line.
//
// A ticket is kept fresh while its maker waits (rewritten every few seconds, its server dating it),
// and removed once its maker took the claim or gave up. One that a program that ended left is
// passed over by those behind it, where the line ahead stood still while the claim was free, after
// a moment for each ticket ahead (up to a few), and removed once older than the bound a claim that
// can't be asked stands for, by its server's clock.
//
// The line decides only whose turn it is: the claim alone keeps holders apart, so a ticket seen
// late (a mount that caches its folder) or not at all costs a turn, never a claim held twice.
#include <QByteArray>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

class waiting_line {
public:
    explicit waiting_line(const QString& claim_path);
    // Leaves the line: this taker's ticket is removed.
    ~waiting_line();
    waiting_line(const waiting_line&) = delete;
    waiting_line& operator=(const waiting_line&) = delete;

    struct look {
        bool turn = true;        // no ticket stands ahead, or those ahead are passed over
        QString first_ahead;     // where it is not: the name of a ticket ahead
    };
    // Looks at the line: whether this taker's turn has come.
    look look_at_line();
    // Whether no ticket stood ahead of this taker's at its last look: the claim is its next.
    bool next() const { return ahead_.isEmpty(); }
    // Puts this taker's ticket in the line, where it has none yet: the claim was found held.
    void join();
    // Tells the line that the claim was found held: those ahead are not held up.
    void claim_found_held();
    // Leaves the line once the claim is held: the ticket is removed, and tickets it passed over that
    // programs that ended left are, aged against `server_now` (the server's time a moment ago).
    void leave_holding(std::chrono::nanoseconds server_now);

private:
    QString ticket_path(const QString& name) const;
    // The names of the tickets of others in the line, as the folder lists them.
    QSet<QString> tickets_of_others() const;
    void remove_own_ticket();
    // The tickets ahead that are still there, as they are opened (not as a mount's cache shows
    // them); those older than the bound at `server_now` are removed.
    QSet<QString> still_standing(const QSet<QString>& tickets, std::optional<std::chrono::nanoseconds> server_now);
    void keep_fresh();

    QString folder_;
    QString claim_name_;
    QString own_;      // the name of this taker's ticket; empty where it has none
    int fd_ = -1;      // of its ticket, kept open to rewrite it
    std::optional<std::chrono::nanoseconds> server_now_;  // as its server last dated its ticket
    std::chrono::steady_clock::time_point freshened_;
    QSet<QString> seen_;   // the tickets of others seen at the last look
    QSet<QString> ahead_;  // those seen before its own was made, still standing
    std::chrono::steady_clock::time_point still_since_;  // the claim free, and the line ahead unchanged
};

}  // namespace qv
