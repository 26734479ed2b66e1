#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "frontdesk/stays/Instant.h"
#include "frontdesk/stays/StayTotals.h"

namespace qv::db {
class Connection;
}

// A stay's stored totals and its lines, on any connection, inside the caller's transaction: the
// one reading of a stay into the totals engine's input, and the one write of the totals that its
// lines drive. Every save of a line stores its stay's totals here in the line's own transaction,
// so that the stored totals always equal the lines.
namespace qv::frontdesk::ledger {

// The kinds of a stay's lines, as a save names those it wrote: a save of one kind sums that
// kind's lines again and keeps the other kinds' totals as stored, so that a call never reads the
// stay's consumption lines, nor a consumption line its calls.
enum LineKinds : unsigned {
    kBarLines = 1u,       // BAR
    kCallLines = 2u,      // LIGACAO
    kAcreDescLines = 4u,  // ACREDESC
    kPagPendLines = 8u,   // PAGPEND, pending and advances
    kAllLines = 15u,
};

// Whose lines: a stay's (CODENTRADA), or a reservation's own (CODRESERVA; not the copies a stay
// took over, which carry a stay code too). A reservation has no consumption or calls.
enum class LineOwner { Stay, Reservation };

// Lines summed at the cent, and how many there are.
struct LineSum {
    qint64 cents = 0;
    qint64 count = 0;
    double total() const { return double(cents) / 100; }
};
// The one reading of a record's lines into sums: each line's amount is taken at its cent
// (moneyCents: as a line is stored and as the bill prints it; a file written before lines were
// stored at the cent may hold more decimals), then the cents are added. A surcharge/discount
// line is one or the other by TIPO (1 or 0); a payment line is an advance when PAGO is 1, pending
// otherwise.
struct LineSums {
    LineSum bar, calls, acre, desc, pending, advances;
    double acreDesc() const { return double(acre.cents - desc.cents) / 100; }
};
LineSums sumLines(db::Connection& c, LineOwner owner, const QString& code,
                  unsigned kinds = kAllLines);

// The sums of a stay's lines as the totals take them.
struct LineTotals {
    double bar = 0;       // consumption
    double calls = 0;     // calls
    double acreDesc = 0;  // surcharges - discounts
    double pending = 0;   // pending items
    double advances = 0;  // advances
};
LineTotals lineTotals(db::Connection& c, const QString& stay);

// A line as its save is about to write it, for the look at the stay's figures before anything is
// written: its kind (one of LineKinds), its key (null for a new line), its amount, and whether
// it is a discount (ACREDESC) or an advance (PAGPEND); `removed`: the stored line deleted.
struct LineDraft {
    unsigned kind = kBarLines;
    QVariant key;
    double amount = 0;
    bool other = false;
    bool removed = false;
};
// The first money figure of the stay that the line as drafted (in place of the line as stored,
// when the key names one of this stay's lines) would take past the limit of a typed amount
// (qv::db::kMoneyLimit either way), or further past it; none when it fits or there is no such
// stay.
std::optional<StayField> figureBeyondLimit(db::Connection& c, const QString& stay, Instant now,
                                           const LineDraft& line);

// The category of a room and the package a record names among that category's packages; no
// package when the record names none or another category's (no category: no such room).
std::pair<QString, std::optional<StayPackage>> packageOf(db::Connection& c, const QString& room,
                                                         const QVariant& code);

// The stay as stored, as the engine's input: an open stay as "entrada", a closed one as
// "fechamento" with its daily rate kept as billed. None for a stay that does not exist.
std::optional<StayTotalsInput> readStay(db::Connection& c, const QString& stay, Instant now);

// The line totals written into a record.
void setLineTotals(StayRecord& r, const LineTotals& lines);

// The stay's totals from its lines through the engine; none for a stay that does not exist.
std::optional<StayTotals> totalsFromLines(db::Connection& c, const QString& stay, Instant now);

// The same stored into the stay's row: the line totals of `kinds` and every figure that follows
// them. The amount paid stays. Returns the totals stored (none for a stay that does not exist).
std::optional<StayTotals> storeStayTotals(db::Connection& c, const QString& stay, Instant now,
                                          unsigned kinds = kAllLines);

// The same for a reservation from its own lines (surcharges, discounts, pending items and
// advances): its stored figures recomputed and written. None for a reservation that does not
// exist.
std::optional<StayTotals> storeReservationTotals(db::Connection& c, const QString& reservation,
                                                 Instant now);

// A reservation's companions and its own surcharges and payments taken over by the stay made from
// it: the companions not yet in a stay move, the lines not yet copied are copied once.
void takeOverReservationLines(db::Connection& c, const QString& stay, const QString& reservation);

// What a desk decision rests on, read again inside the writing transaction.
enum class StayState {
    Open,       // open, and a room holds it
    Closed,     // checked out
    Gone,       // cancelled or deleted
    Elsewhere,  // open, but no longer in the room the decision was made for
};
// The stay's state now; `room`, when given, is the room the window was opened for.
StayState stayState(db::Connection& c, const QString& stay, const QString& room = {});

}  // namespace qv::frontdesk::ledger
