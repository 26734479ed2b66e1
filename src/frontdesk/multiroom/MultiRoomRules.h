#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

#include "frontdesk/stays/Instant.h"
#include "frontdesk/stays/StayTotals.h"

namespace qv::db {
class Connection;
}

// The rules of the multi-room work list: the situation of a row's room in the row's period, and
// the writes of a row (a stay checked in, a reservation made, a stay checked out, each undone),
// on any connection, inside the caller's transaction. Every write reads again what it rests on
// and refuses, writing nothing, when it changed. The room and reservation links go only through
// qv::frontdesk::rooms.
namespace qv::frontdesk::multiroom {

enum class Mode { CheckIn, Reservation, CheckOut };

// The situations of a row, in the order of the grid's situation list.
enum class Situation {
    Ocupado,
    Reservado,
    Disponivel,
    DisponivelManutencao,
    Validado,
    CheckoutConcluido,
    ReservaCancelada,
    None,
};
inline constexpr int kSituations = 7;

// The untranslated text of a situation (empty for None) and back (None for any other text).
QString situationText(Situation s);
Situation situationOf(const QString& untranslated);

// The calculation type names 0..3, untranslated; empty for any other number.
QString calcTypeName(int type);

// A row of the list, as the rules read and write it.
struct Row {
    QString stay;         // ENT_CODENTRADA: the stay made (check-in) or closed (check-out)
    QString reservation;  // ENT_CODRESERVA: the reservation made or taken over
    QString room;
    QString guest;
    QString payMethod;
    QVariant package;  // PCT_CODPACOTE
    Instant entry;
    Instant exit;        // expected exit; in check-out mode the exit being recorded
    double advance = 0;  // ENT_TOTALPAGO; never below 0
    int type = 0;
    double total = 0;  // ENT_TOTALGERAL shown by the row
    Situation situation = Situation::None;

    // Check-out: the stay as the row read it. A closing prices the row over it and over the stay
    // as it is now; when the two grand totals differ the closing is refused with the new one.
    std::optional<StayRecord> stayRead;
    // Check-out: the columns a closing writes, as they were before the row closed the stay and
    // as the closing left them. The undo puts `before` back while the stay still holds `after`.
    struct Closed {
        QStringList columns;
        QVariantList before, after;
    };
    std::optional<Closed> closed;

    // The row's own values (those its window edits: room, guest, payment method, package, type,
    // period, advance) and its total as the file held them when the row last met it (saved, or
    // read when a check-out row was added), by the columns of its stay or reservation. Saved
    // again, the row is merged over the file's row as it is then (platform/db/RowMerge.h): a
    // value the row still holds as read takes the file's, a value changed here over one another
    // desk changed meanwhile refuses the save naming the row and the field; an undo refuses when
    // the file no longer holds them. None: the row's values stand as they are.
    std::optional<QVariantMap> asRead;
    // The row as its window names it in a message; empty: by its code.
    QString label;
};

// The message refusing an advance the stay's amount paid cannot hold (below 0, or beyond the
// money limit): the range of its field, "Adiantamento"; empty for an advance it holds.
QString advanceRefusal(double advance);

// A saved row in its mode: check-in and check-out rows carry a stay, reservation rows a
// reservation.
bool isSaved(Mode mode, const Row& row);

// The situation of the row's room in the row's period, read now. Check-in: a reservation or an
// open stay overlapping to the minute (touching counts), then the room's own cleaning and occupied
// flags; reservation: the reservation clash rule and the open-stay rule; check-out: whether the
// row's stay is closed. The row's own stay and reservation never count against it.
// `reservationFound` gets the first reservation found in check-in mode.
Situation checkSituation(db::Connection& c, Mode mode, const Row& row,
                         QString* reservationFound = nullptr);

// What a save or undo did: false with the reason to show when it refused.
struct Outcome {
    bool ok = false;
    QString message;  // translated
    // Refused because the file moved since the row read it: the row now shows what the file
    // holds (its total and what it read, or the field another desk changed and the stay's or
    // reservation's own values as its base), and saving it again goes on from there.
    bool reread = false;
    // The message names the row already (a field another desk changed).
    bool namesRow = false;
    static Outcome done() { return {true, {}}; }
    static Outcome refused(const QString& m) { return {false, m}; }
};

// Saves the row (new or saved again): the stay, the reservation or the closing, with its figures
// from the totals engine, the room occupied or freed and the reservation used. A row saved again
// is merged over the file's row first (see Row::asRead); its figures follow the merged row, the
// stored record and its lines. On success the row holds its new code, total and situation and
// its own values as stored. `now` fills what the engine needs
// of the clock. `update`: "&Gravar" on a saved row (a check-out row whose stay is open keeps it
// open and rewrites its expected exit and figures). An advance below 0 is refused with the
// field's range.
Outcome saveRow(db::Connection& c, Mode mode, Row& row, Instant now, bool update = false);

// "&Validar" on one row not saved yet: the situation read again, then the row saved when its room
// allows it (a room reserved for the row's own guest is checked in from that reservation). A row
// whose room does not allow it takes the situation found and writes nothing (`saved` false); a
// refusal of the file comes back as an outcome not ok.
Outcome validateRow(db::Connection& c, Mode mode, Row& row, Instant now, bool& saved);

// Undoes a saved row: a check-in's stay cancelled (its room freed, its reservation available
// again), a reservation deleted, a check-out reopened in its room. A stay or reservation another
// desk changed since the row read it is refused, naming the field. A closing the row made puts the
// stay back as it was before it (paid and due included), refused when the closing was changed
// since; a closing made elsewhere reopens with its exit as the expected exit and its figures from
// its lines, the amount paid kept. On success the row drops what no longer exists.
Outcome undoRow(db::Connection& c, Mode mode, Row& row, const QString& guestName,
                const QString& roomName, Instant now);

// The row's own values and its total as its stay or reservation holds them now, by column (the
// row's `asRead` after a save); none when it no longer exists.
std::optional<QVariantMap> ownAsStored(db::Connection& c, Mode mode, const Row& row);

// The stay as a check-out row reads it when it is added: its stored record with its lines summed
// now; none for a stay that does not exist.
std::optional<StayRecord> stayAsRead(db::Connection& c, const QString& stay, Instant now);

// A saved reservation cancelled (Ativa 0); refused as an undo is when it changed since.
Outcome cancelReservation(db::Connection& c, Row& row);

// The figures of a closing: the stay's persons and its charge totals from its lines, with the
// row's period, package and type; paid is the grand total, nothing due. A grand total below 0
// (advances above the bill) is paid 0 and keeps its credit as the amount due, below 0, as the
// single check-out keeps it.
struct Closing {
    double subTotal = 0;
    double grandTotal = 0;
    double paid = 0;
    double due = 0;
};
std::optional<Closing> closingOf(db::Connection& c, const Row& row, Instant now);

}  // namespace qv::frontdesk::multiroom
