/*
 * Reads the board's rooms from its dataset and, for the current ticks, their open, expired,
 * reserved and closed stays from the database. It builds each room's cells with buildRoom, writes
 * every posted cell to the in-memory table mem.MAPCHART and reads the charts back from that table.
 * buildMap returns cells in the order of its rooms, and writeMapChart pairs the two by index.
 * roomValues reads only mem.MAPCHART, so it reflects whatever writeMapChart last wrote.
 * categoryRates queries the stays again to average their daily rates.
 */
#include "data/map/MapData.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/format/IsoText.h"
#include "ui/CompSystem.h"

namespace qv::map {

namespace {

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

QDate dateOf(const QVariant& v) {
    // The first ten characters parsed as an ISO date; the result is invalid when they are not one.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// "HH:mm" at the start of a time text; invalid when it is not there.
QTime hoursMinutes(const QString& t) {
    // Digits are read by position, so "08:30:00" gives 08:30. t[2] is reached only after positions
    // 3 and 4 proved the text long enough.
    const auto digit = [&t](int i) {
        return t.size() > i && t[i].isDigit() ? t[i].digitValue() : -1;
    };
    const int h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4);
    if (h1 < 0 || h2 < 0 || m1 < 0 || m2 < 0 || t[2] != QLatin1Char(':')) return {};
    return QTime(h1 * 10 + h2, m1 * 10 + m2);  // invalid past 23:59
}

// A moment with the text it is stored as.
struct Moment {
    QDateTime at;
    QString text;
};
// The local moments already made, by day and minute: making one asks the system's time zone.
using Moments = QHash<qint64, Moment>;

// A date and a time column as one moment of whole minutes.
Moment momentOf(const QDate& d, const QVariant& time, Moments& made) {
    // An invalid date gives an invalid moment with an empty text.
    if (!d.isValid()) return {};
    QString t = time.toString();
    if (t.size() > 10) t = t.mid(11);  // a date-time text: its time part
    QTime hm = hoursMinutes(t);
    // If neither parse works, the moment falls back to midnight of its day.
    if (!hm.isValid()) hm = QTime::fromString(t.left(5), QStringLiteral("HH:mm"));
    if (!hm.isValid()) hm = QTime(0, 0);
    // One key per minute: the Julian day times 1440 plus the minute of the day. Each distinct
    // moment is built once across every read that shares `made`.
    const qint64 key = d.toJulianDay() * 1440 + hm.hour() * 60 + hm.minute();
    auto it = made.constFind(key);
    if (it == made.constEnd()) {
        // Stored as a date-time field stores it: none before 1900.
        const QString text = d.year() >= 1900 ? qv::fmt::isoMomentText(d, hm) : QString();
        it = made.insert(key, {QDateTime(d, hm), text});
    }
    return *it;
}

// The overlap of a row's days with the period, its arrival and departure columns named.
QString overlap(const char* in, const char* out) {
    // True when the row's days and the period :ini..:fim share a day, tested by whether an
    // endpoint of either lies inside the other.
    return QStringLiteral(
               "((:ini BETWEEN %1 AND %2) OR (:fim BETWEEN %1 AND %2) OR "
               "(%1 BETWEEN :ini AND :fim) OR (%2 BETWEEN :ini AND :fim))")
        .arg(QLatin1String(in), QLatin1String(out));
}

// The overlap with the rows found first through the indexes of the two dates: every row the test
// takes leaves after the period's start or arrives within it, so no past row before it is read.
// Their selects sort by "+rowid", so that the engine does not walk the table in rowid order
// instead.
QString overlapByIndex(const char* in, const char* out) {
    return QStringLiteral("(%2 >= :ini OR %1 BETWEEN :ini AND :fim) AND ")
               .arg(QLatin1String(in), QLatin1String(out)) +
           overlap(in, out);
}

// Runs a select whose rows begin with room, arrival date and time, departure date and time and
// (optionally) a guest name, appending each row's span to the list `which` of its room.
void readSpans(qv::db::Connection& c, const QString& sql, const QVariantMap& params,
               QHash<QString, RoomInput>& rooms, QVector<Span> RoomInput::*which, bool named,
               Moments& made) {
    qv::db::Statement st(c, sql);
    // Only the parameters named in the text are bound, because the selects use different ones;
    // only the expired select names :hoje.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (sql.contains(it.key())) st.bind(it.key(), it.value());
    while (st.step()) {
        auto room = rooms.find(st.value(0).toString());
        // Rows of rooms that are not on the board are skipped.
        if (room == rooms.end()) continue;
        Span s;
        s.inDate = dateOf(st.value(1));
        const Moment in = momentOf(s.inDate, st.value(2), made);
        s.in = in.at;
        s.inText = in.text;
        s.outDate = dateOf(st.value(3));
        const Moment out = momentOf(s.outDate, st.value(4), made);
        s.out = out.at;
        s.outText = out.text;
        if (named) s.name = CompSystem::Palavra(st.value(5).toString(), 1);
        ((*room).*which).push_back(s);
    }
}

QString cut(const QString& s, int width) {
    return s.left(width);
}

// A stored moment's text, none when empty.
QVariant moment(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// n comma-separated marks; 3 gives "?,?,?".
QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

}  // namespace

QVector<BoardRoom> boardRooms(const qv::db::Dataset& board) {
    QVector<BoardRoom> out;
    // An inactive dataset gives no rooms. Otherwise each record gives one entry in dataset order,
    // with cleaning set only where APA_MANUTENCAO is 1.
    if (!board.active()) return out;
    const auto& code = board.field(QStringLiteral("APA_CODAPARTAMENTO"));
    const auto& uh = board.field(QStringLiteral("APA_APARTAMENTO"));
    const auto& cat = board.field(QStringLiteral("CAT_CATEGORIA"));
    const auto& clean = board.field(QStringLiteral("APA_MANUTENCAO"));
    const auto& caption = board.field(QStringLiteral("HospedeCaption"));
    const auto& hint = board.field(QStringLiteral("ImageHint"));
    const int n = board.recordCount();
    out.reserve(n);
    for (int row = 0; row < n; ++row)
        out.push_back({board.valueAt(row, code).toString(), board.valueAt(row, uh).toString(),
                       board.valueAt(row, cat).toString(), board.valueAt(row, caption).toString(),
                       board.valueAt(row, hint).toString(),
                       board.valueAt(row, clean).toInt() == 1});
    return out;
}

QHash<QString, RoomInput> readRooms(qv::db::Connection& c, const QVector<BoardRoom>& rooms,
                                    const Period& period, const QDateTime& now,
                                    const Ticks& ticks) {
    QHash<QString, RoomInput> out;
    out.reserve(rooms.size());
    for (const BoardRoom& r : rooms) {
        // Every board room gets an input even without rows, so buildRoom still sees its caption
        // and cleaning flag. A repeated code shares one entry.
        RoomInput& in = out[r.code];
        in.code = r.code;
        in.caption = r.caption;
        in.cleaning = r.cleaning;
    }
    const QVariantMap params{{QStringLiteral(":ini"), iso(period.first)},
                             {QStringLiteral(":fim"), iso(period.last)},
                             {QStringLiteral(":hoje"), iso(now.date())}};
    Moments made;
    if (readsOpenStays(ticks))
        readSpans(c,
                  QStringLiteral("SELECT ENT_CODAPARTAMENTO, ENT_DATAENTRADA, ENT_HORAENTRADA, "
                                 "ENT_PREVISAO, ENT_HORAPREVISAO FROM ENTRAHOSPEDE "
                                 "WHERE ENT_HORASAIDA IS NULL AND ") +
                      overlap("ENT_DATAENTRADA", "ENT_PREVISAO") +
                      QStringLiteral(" ORDER BY rowid"),
                  params, out, &RoomInput::open, false, made);
    // Unlike the other selects, this one is not limited to the period, only to forecasts on or
    // before today.
    if (ticks.ex)
        readSpans(c,
                  QStringLiteral("SELECT ENT_CODAPARTAMENTO, ENT_DATAENTRADA, ENT_HORAENTRADA, "
                                 "ENT_PREVISAO, ENT_HORAPREVISAO FROM ENTRAHOSPEDE "
                                 "WHERE ENT_HORASAIDA IS NULL AND ENT_PREVISAO <= :hoje "
                                 "ORDER BY rowid"),
                  params, out, &RoomInput::expired, false, made);
    if (readsReservations(ticks))
        readSpans(c,
                  QStringLiteral("SELECT RES_CODAPARTAMENTO, RES_DATAENTRADA, RES_HORAENTRADA, "
                                 "RES_DATASAIDA, RES_HORAPREVISAO, HOS_HOSPEDE FROM RESERVAS "
                                 "LEFT JOIN HOSPEDE ON HOS_CODHOSPEDE = RES_CODHOSPEDE "
                                 "WHERE COALESCE(Ativa, 0) = 1 AND ") +
                      overlapByIndex("RES_DATAENTRADA", "RES_DATASAIDA") +
                      QStringLiteral(" ORDER BY +RESERVAS.rowid"),
                  params, out, &RoomInput::reservations, true, made);
    if (ticks.ch)
        readSpans(c,
                  QStringLiteral("SELECT ENT_CODAPARTAMENTO, ENT_DATAENTRADA, ENT_HORAENTRADA, "
                                 "ENT_DATASAIDA, ENT_HORASAIDA, HOS_HOSPEDE FROM ENTRAHOSPEDE "
                                 "LEFT JOIN HOSPEDE ON HOS_CODHOSPEDE = ENT_CODHOSPEDE "
                                 "WHERE ENT_HORASAIDA IS NOT NULL AND ") +
                      overlapByIndex("ENT_DATAENTRADA", "ENT_DATASAIDA") +
                      QStringLiteral(" ORDER BY +ENTRAHOSPEDE.rowid"),
                  params, out, &RoomInput::closings, true, made);
    return out;
}

MapResult buildMap(qv::db::Connection& c, const QVector<BoardRoom>& rooms, const Period& period,
                   const QDateTime& now, const Ticks& ticks) {
    // cells grows in the order of rooms, so cells[i] belongs to rooms[i].
    MapResult m{period, ticks, now, rooms, {}};
    const QHash<QString, RoomInput> inputs = readRooms(c, rooms, period, now, ticks);
    m.cells.reserve(rooms.size());
    for (const BoardRoom& r : rooms)
        m.cells.push_back(buildRoom(inputs[r.code], period, now, ticks));
    return m;
}

void writeMapChart(qv::db::Connection& c, const MapResult& map) {
    // Removes the previous map's rows before the new posts are written.
    c.exec(QStringLiteral("DELETE FROM mem.MAPCHART WHERE CODIGO IS NOT NULL"));
    qv::db::Statement st(
        c, QStringLiteral("INSERT INTO mem.MAPCHART (CODIGO, COLUNA, TIPO, UH, LNOME, LENTRADA, "
                          "LSAIDA, RNOME, RENTRADA, RSAIDA) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    // Only the in-memory table is written: a deferred transaction takes no lock on the file.
    const bool own = !c.inTransaction();
    // A savepoint opens only when no transaction is running; otherwise the caller's transaction
    // holds the inserts. On any exception the inserts are rolled back to the savepoint, which is
    // then released, and the exception is rethrown.
    if (own) c.exec(QStringLiteral("SAVEPOINT mapchart"));
    try {
        for (int i = 0; i < map.rooms.size(); ++i) {
            const QVariant code = map.rooms[i].code, uh = cut(map.rooms[i].uh, 15);
            // Every post becomes one row, so a merged cell gives several rows for a column. Names
            // and UH are cut to 15 characters, and empty moment texts are stored as NULL.
            for (const Cell& cell : map.cells[i].posts) {
                st.reset();
                st.bind(1, code);
                st.bind(2, cell.column);
                st.bind(3, cell.type);
                st.bind(4, uh);
                st.bind(5, cut(cell.left.name, 15));
                st.bind(6, moment(cell.left.inText));
                st.bind(7, moment(cell.left.outText));
                st.bind(8, cut(cell.right.name, 15));
                st.bind(9, moment(cell.right.inText));
                st.bind(10, moment(cell.right.outText));
                st.step();
            }
        }
    } catch (...) {
        if (own) {
            c.exec(QStringLiteral("ROLLBACK TO mapchart"));
            c.exec(QStringLiteral("RELEASE mapchart"));
        }
        throw;
    }
    if (own) c.exec(QStringLiteral("RELEASE mapchart"));
}

QVector<RoomValue> roomValues(qv::db::Connection& c, const QList<int>& types, int days) {
    QVector<RoomValue> out;
    // Returns an empty list when there are no types, which would make an empty IN (), or no days
    // to divide by.
    if (types.isEmpty() || days <= 0) return out;
    // A column counts once however often it was posted. Example: cells of these types in 3 columns
    // of a 10-day period give 30.0.
    qv::db::Statement st(c, QStringLiteral("SELECT CODIGO, UH, COUNT(DISTINCT COLUNA) FROM "
                                           "mem.MAPCHART WHERE TIPO IN (%1) GROUP BY CODIGO, UH "
                                           "ORDER BY UH, CODIGO")
                                .arg(placeholders(int(types.size()))));
    QVariantList values;
    for (int t : types) values << t;
    st.bindAll(values);
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toString(),
                       st.value(2).toDouble() / days * 100.0});
    return out;
}

Rates categoryRates(qv::db::Connection& c, Category category, const Ticks& ticks,
                    const Period& period, const QDate& today, int roomsWithCells, int rooms) {
    Rates r;
    // Categories without rates, or a count of no rooms, return a default Rates.
    if (!hasRates(category) || rooms <= 0) return r;
    // Example: 4 rooms with cells out of 20 gives 20.0.
    r.rate = roomsWithCells * 100.0 / rooms;
    const int days = period.days();
    const QVariantMap params{{QStringLiteral(":ini"), iso(period.first)},
                             {QStringLiteral(":fim"), iso(period.last)},
                             {QStringLiteral(":hoje"), iso(today)}};
    // Each stay or reservation with its whole length in days times its daily rate.
    auto sum = [&](const QString& days_, const char* rate, const QString& from) {
        // Adds to p the day-weighted average daily rate (total value over total days), and to q
        // the total value spread over every room-day of the period. Example: one 3-day stay at
        // 100, in a 10-day period with 5 rooms, adds 100 to p and 6 to q. No row, a NULL sum or a
        // zero total adds nothing.
        const QString sql = QStringLiteral("SELECT SUM(Dias * Diaria), SUM(Dias) FROM (SELECT ") +
                            days_ + QStringLiteral(" AS Dias, ") + QLatin1String(rate) +
                            QStringLiteral(" AS Diaria ") + from + QStringLiteral(")");
        qv::db::Statement st(c, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            if (sql.contains(it.key())) st.bind(it.key(), it.value());
        if (!st.step() || st.isNull(0) || st.isNull(1)) return;
        const double total = st.value(0).toDouble(), count = st.value(1).toDouble();
        if (total == 0 || count == 0) return;
        r.p += total / count;
        r.q += total / (double(days) * rooms);
    };
    auto between = [](const char* a, const char* b) {
        // Whole days between two dates from their truncated Julian day numbers, order ignored.
        return QStringLiteral(
                   "ABS(CAST(julianday(%1) AS INTEGER) - CAST(julianday(%2) AS INTEGER))")
            .arg(QLatin1String(a), QLatin1String(b));
    };
    switch (category) {
        case Category::Ocupacao:
        case Category::Expirados:
            sum(between("ENT_DATAENTRADA", "ENT_PREVISAO"), "ENT_VALORDIARIA",
                QStringLiteral("FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL AND ") +
                    overlap("ENT_DATAENTRADA", "ENT_PREVISAO"));
            // With ex ticked, the days each open stay has run past its forecast up to today are
            // summed as well, and both results add into the same p and q.
            if (ticks.ex)
                sum(between("ENT_PREVISAO", ":hoje"), "ENT_VALORDIARIA",
                    QStringLiteral("FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL AND "
                                   "ENT_PREVISAO <= :hoje"));
            break;
        case Category::Fechamentos:
            sum(between("ENT_DATAENTRADA", "ENT_DATASAIDA"), "ENT_VALORDIARIA",
                QStringLiteral("FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NOT NULL AND ") +
                    overlapByIndex("ENT_DATAENTRADA", "ENT_DATASAIDA"));
            break;
        case Category::Reservas:
            sum(between("RES_DATAENTRADA", "RES_DATASAIDA"), "RES_VALORDIARIA",
                QStringLiteral("FROM RESERVAS WHERE COALESCE(Ativa, 0) = 1 AND ") +
                    overlapByIndex("RES_DATAENTRADA", "RES_DATASAIDA"));
            break;
        default:
            break;
    }
    return r;
}

}  // namespace qv::map
