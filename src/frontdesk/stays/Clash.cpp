#include "frontdesk/stays/Clash.h"

#include <QVariantMap>

#include "platform/db/Connection.h"

namespace qv::frontdesk::clash {

namespace {

// Every query reads these columns, in this order: code, room, guest, guest name, start date
// and time, end date and time, open.
const QString kReservations = QStringLiteral(
    "SELECT R.RES_CODRESERVA AS CODE, R.RES_CODAPARTAMENTO AS ROOM, R.RES_CODHOSPEDE AS GUEST,"
    " H.HOS_HOSPEDE AS NAME, R.RES_DATAENTRADA AS D1, R.RES_HORAENTRADA AS T1,"
    " R.RES_DATASAIDA AS D2, R.RES_HORAPREVISAO AS T2, 0 AS OPEN"
    " FROM RESERVAS R LEFT JOIN HOSPEDE H ON H.HOS_CODHOSPEDE = R.RES_CODHOSPEDE"
    " WHERE R.Ativa = 1 AND R.Usada = 0");

// A stay ends at its expected exit while open and at its real exit once closed.
const QString kStays = QStringLiteral(
    "SELECT E.ENT_CODENTRADA AS CODE, E.ENT_CODAPARTAMENTO AS ROOM, E.ENT_CODHOSPEDE AS GUEST,"
    " H.HOS_HOSPEDE AS NAME, E.ENT_DATAENTRADA AS D1, E.ENT_HORAENTRADA AS T1,"
    " CASE WHEN E.ENT_HORASAIDA IS NULL THEN COALESCE(E.ENT_PREVISAO, E.ENT_DATAENTRADA)"
    " ELSE COALESCE(E.ENT_DATASAIDA, E.ENT_DATAENTRADA) END AS D2,"
    " CASE WHEN E.ENT_HORASAIDA IS NULL THEN E.ENT_HORAPREVISAO ELSE E.ENT_HORASAIDA END AS T2,"
    " E.ENT_HORASAIDA IS NULL AS OPEN"
    " FROM ENTRAHOSPEDE E LEFT JOIN HOSPEDE H ON H.HOS_CODHOSPEDE = E.ENT_CODHOSPEDE"
    " WHERE 1 = 1");

const QString kByStart = QStringLiteral(" ORDER BY D1, T1, CODE");

// Keeps the rows of `base` whose period overlaps [:from, :to] to the minute, both ends included.
QString overlapping(const QString& base) {
    return QStringLiteral(
               "SELECT CODE, ROOM, GUEST, NAME, D1, T1, D2, T2, OPEN FROM ("
               "SELECT B.*, substr(D1 || ' ' || COALESCE(T1, '00:00'), 1, 16) AS S,"
               " substr(D2 || ' ' || COALESCE(T2, '00:00'), 1, 16) AS E FROM (") +
           base +
           QStringLiteral(
               ") B) WHERE (:from BETWEEN S AND E) OR (:to BETWEEN S AND E)"
               " OR (S BETWEEN :from AND :to) OR (E BETWEEN :from AND :to)") +
           kByStart;
}

QVector<Booking> read(db::Connection& c, const QString& sql, const QVariantMap& values) {
    db::Statement st(c, sql, db::Statement::Reuse::Yes);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        st.bind(QLatin1Char(':') + it.key(), it.value());
    QVector<Booking> out;
    while (st.step()) {
        Booking b;
        b.code = st.value(0).toString();
        b.room = st.value(1).toString();
        b.guest = st.value(2).toString();
        b.guestName = st.value(3).toString();
        b.start = instantOf(st.value(4), st.value(5)).value_or(Instant{});
        b.end = instantOf(st.value(6), st.value(7)).value_or(b.start);
        b.open = st.value(8).toLongLong() != 0;
        out << b;
    }
    return out;
}

QVariantMap period(const Instant& from, const Instant& to) {
    return {{QStringLiteral("from"), isoMinute(from)}, {QStringLiteral("to"), isoMinute(to)}};
}

}  // namespace

bool exact(const Instant& s, const Instant& e, const Instant& rs, const Instant& re) {
    return (s < re || s == rs) && (e > rs || e == rs);
}

bool openStay(const Instant& s, const Instant& stayEnd) {
    return s <= stayEnd;
}

bool overlapsMinute(const Instant& a1, const Instant& a2, const Instant& b1, const Instant& b2) {
    const Instant x1 = a1.toMinute(), x2 = a2.toMinute(), y1 = b1.toMinute(), y2 = b2.toMinute();
    const auto within = [](const Instant& v, const Instant& lo, const Instant& hi) {
        return lo <= v && v <= hi;
    };
    return within(x1, y1, y2) || within(x2, y1, y2) || within(y1, x1, x2) || within(y2, x1, x2);
}

QVector<Booking> reservationsForStay(db::Connection& c, const QString& room, const QString& guest,
                                     qint64 lastDay) {
    return read(
        c,
        kReservations +
            QStringLiteral(" AND R.RES_CODAPARTAMENTO = :room AND R.RES_CODHOSPEDE <> :guest"
                           " AND R.RES_DATAENTRADA <= :last") +
            kByStart,
        {{QStringLiteral("room"), room},
         {QStringLiteral("guest"), guest},
         {QStringLiteral("last"), isoDate(lastDay)}});
}

QVector<Booking> reservationsForReservation(db::Connection& c, const QString& room,
                                            const QString& ownCode, qint64 firstDay,
                                            qint64 lastDay) {
    return read(
        c,
        kReservations +
            QStringLiteral(" AND R.RES_CODAPARTAMENTO = :room AND R.RES_CODRESERVA IS NOT :own"
                           " AND ((R.RES_DATAENTRADA BETWEEN :d1 AND :d2)"
                           " OR (R.RES_DATASAIDA BETWEEN :d1 AND :d2)"
                           " OR (:d1 BETWEEN R.RES_DATAENTRADA AND R.RES_DATASAIDA)"
                           " OR (:d2 BETWEEN R.RES_DATAENTRADA AND R.RES_DATASAIDA))") +
            kByStart,
        {{QStringLiteral("room"), room},
         {QStringLiteral("own"), ownCode},
         {QStringLiteral("d1"), isoDate(firstDay)},
         {QStringLiteral("d2"), isoDate(lastDay + 1)}});
}

QVector<Booking> openStaysForReservation(db::Connection& c, const QString& room, qint64 lastDay,
                                         const QString& ownStay) {
    return read(
        c,
        kStays +
            QStringLiteral(" AND E.ENT_CODAPARTAMENTO = :room AND E.ENT_HORASAIDA IS NULL"
                           " AND E.ENT_DATAENTRADA <= :d2 AND E.ENT_CODENTRADA IS NOT :own") +
            kByStart,
        {{QStringLiteral("room"), room},
         {QStringLiteral("own"), ownStay},
         {QStringLiteral("d2"), isoDate(lastDay + 1)}});
}

QVector<Booking> clashingExact(const QVector<Booking>& reservations, const Instant& s,
                               const Instant& e) {
    QVector<Booking> out;
    for (const Booking& b : reservations)
        if (exact(s, e, b.start, b.end)) out << b;
    return out;
}

QVector<Booking> clashingOpenStays(const QVector<Booking>& stays, const Instant& s) {
    QVector<Booking> out;
    for (const Booking& b : stays)
        if (openStay(s, b.end)) out << b;
    return out;
}

QVector<Booking> overlappingReservations(db::Connection& c, const QString& room,
                                         const Instant& from, const Instant& to,
                                         const QString& ownCode) {
    QVariantMap values = period(from, to);
    values.insert(QStringLiteral("room"), room);
    values.insert(QStringLiteral("own"), ownCode);
    return read(c,
                overlapping(kReservations + QStringLiteral(" AND R.RES_CODAPARTAMENTO = :room"
                                                           " AND R.RES_CODRESERVA IS NOT :own")),
                values);
}

QVector<Booking> overlappingStays(db::Connection& c, const QString& room, const Instant& from,
                                  const Instant& to, StayScope scope, const QString& ownStay) {
    QVariantMap values = period(from, to);
    values.insert(QStringLiteral("room"), room);
    values.insert(QStringLiteral("own"), ownStay);
    QString base = kStays + QStringLiteral(
                                " AND E.ENT_CODAPARTAMENTO = :room"
                                " AND E.ENT_CODENTRADA IS NOT :own");
    if (scope == StayScope::Open) base += QStringLiteral(" AND E.ENT_HORASAIDA IS NULL");
    return read(c, overlapping(base), values);
}

QSet<QString> busyRooms(db::Connection& c, const Instant& from, const Instant& to) {
    QSet<QString> rooms;
    for (const QString& base : {kReservations, kStays})
        for (const Booking& b : read(c, overlapping(base), period(from, to))) rooms.insert(b.room);
    return rooms;
}

}  // namespace qv::frontdesk::clash
