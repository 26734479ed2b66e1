#pragma once

#include <QSet>
#include <QString>
#include <QVector>

#include "frontdesk/stays/Instant.h"

namespace qv::db {
class Connection;
}

// When a room's periods clash: the pure rules, and the per-room queries that read the
// reservations and stays they are applied to. Queries bind every value; dates and times are
// compared as ISO text. Only active reservations not yet used (Ativa = 1, Usada = 0) take part.
namespace qv::frontdesk::clash {

// The exact rule, to the millisecond, of a period [s, e] against a reservation [rs, re]: they
// clash when s is before re or equals rs, and e is after rs or equals it. Touching at s = re
// does not clash; touching at e = rs does.
bool exact(const Instant& s, const Instant& e, const Instant& rs, const Instant& re);

// A reservation starting at s clashes with an open stay expected to end at stayEnd when s is
// not after it.
bool openStay(const Instant& s, const Instant& stayEnd);

// Inclusive overlap to the minute: either end of one period lies within the other, both ends
// included, every instant cut to its minute.
bool overlapsMinute(const Instant& a1, const Instant& a2, const Instant& b1, const Instant& b2);

// A reservation or a stay of a room, as the rules read it.
struct Booking {
    QString code;       // RES_CODRESERVA or ENT_CODENTRADA
    QString room;       // its APA_CODAPARTAMENTO
    QString guest;      // RES_CODHOSPEDE or ENT_CODHOSPEDE
    QString guestName;  // HOS_HOSPEDE
    Instant start;
    Instant end;        // a stay: its expected exit while open, its real exit once closed
    bool open = false;  // a stay without ENT_HORASAIDA
};

// Candidates of the exact rule for a new stay of `guest` ending on `lastDay`: the room's
// reservations for other guests that begin on or before that day.
QVector<Booking> reservationsForStay(db::Connection& c, const QString& room, const QString& guest,
                                     qint64 lastDay);

// Candidates of the exact rule for a reservation from `firstDay` to `lastDay`: the room's other
// reservations (not `ownCode`) on those dates, the day after the last included.
QVector<Booking> reservationsForReservation(db::Connection& c, const QString& room,
                                            const QString& ownCode, qint64 firstDay,
                                            qint64 lastDay);

// Candidates of the open-stay rule for a reservation ending on `lastDay`: the room's open stays
// (not `ownStay`) that began by the day after it.
QVector<Booking> openStaysForReservation(db::Connection& c, const QString& room, qint64 lastDay,
                                         const QString& ownStay = {});

// The candidates that clash with [s, e] by the exact rule, in their order.
QVector<Booking> clashingExact(const QVector<Booking>& reservations, const Instant& s,
                               const Instant& e);
// The open stays a reservation starting at s clashes with.
QVector<Booking> clashingOpenStays(const QVector<Booking>& stays, const Instant& s);

// The room's reservations overlapping [from, to] to the minute, other than `ownCode`, by start.
QVector<Booking> overlappingReservations(db::Connection& c, const QString& room,
                                         const Instant& from, const Instant& to,
                                         const QString& ownCode = {});

enum class StayScope {
    Open,  // open stays, to their expected exit
    All,   // every stay: an open one to its expected exit, a closed one to its real exit
};

// The room's stays overlapping [from, to] to the minute, other than `ownStay`, by start.
QVector<Booking> overlappingStays(db::Connection& c, const QString& room, const Instant& from,
                                  const Instant& to, StayScope scope, const QString& ownStay = {});

// The rooms busy in [from, to]: a reservation or a stay (every stay) overlaps it to the minute.
QSet<QString> busyRooms(db::Connection& c, const Instant& from, const Instant& to);

}  // namespace qv::frontdesk::clash
