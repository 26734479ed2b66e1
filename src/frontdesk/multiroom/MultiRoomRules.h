#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

#include "frontdesk/stays/Instant.h"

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
    Instant exit;  // expected exit; in check-out mode the exit being recorded
    double advance = 0;
    int type = 0;
    double total = 0;  // ENT_TOTALGERAL shown by the row
    Situation situation = Situation::None;
};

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
    static Outcome done() { return {true, {}}; }
    static Outcome refused(const QString& m) { return {false, m}; }
};

// Saves the row (new or saved again): the stay, the reservation or the closing, with its figures
// from the totals engine, the room occupied or freed and the reservation used. On success the row
// holds its new code, total and situation. `now` fills what the engine needs of the clock.
// `update`: "&Gravar" on a saved row (a check-out row whose stay is open keeps it open and
// rewrites its expected exit and figures).
Outcome saveRow(db::Connection& c, Mode mode, Row& row, Instant now, bool update = false);

// "&Validar" on one row not saved yet: the situation read again, then the row saved when its room
// allows it (a room reserved for the row's own guest is checked in from that reservation). A row
// whose room does not allow it takes the situation found and writes nothing (`saved` false); a
// refusal of the file comes back as an outcome not ok.
Outcome validateRow(db::Connection& c, Mode mode, Row& row, Instant now, bool& saved);

// Undoes a saved row: a check-in's stay cancelled (its room freed, its reservation available
// again), a reservation deleted, a check-out reopened (its room occupied again). On success the
// row drops what no longer exists.
Outcome undoRow(db::Connection& c, Mode mode, Row& row, const QString& guestName,
                const QString& roomName);

// A saved reservation cancelled (Ativa 0).
Outcome cancelReservation(db::Connection& c, Row& row);

// The figures of a closing: the stay's persons and its charge totals from its lines, with the
// row's period, package and type; paid is the grand total (never below 0), nothing due.
struct Closing {
    double subTotal = 0;
    double grandTotal = 0;
    double paid = 0;
    double due = 0;
};
std::optional<Closing> closingOf(db::Connection& c, const Row& row, Instant now);

}  // namespace qv::frontdesk::multiroom
