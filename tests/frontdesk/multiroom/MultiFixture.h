/*
 * Shared setup for the multi-room tests. It gives gtest printers for Qt strings, lists and maps,
 * builds an Instant from a day, month and clock time, and seeds packages, rooms and a guest on top
 * of the desk fixture. Helpers write reservations, open stays and consumption lines straight into
 * their tables with chosen dates and times. Readers return a room's holder and state, or a stay's
 * stored columns. The consistency checker is created last in SetUp, after all seeding, and
 * TearDown reports its faults before the desk fixture is torn down.
 */
#pragma once

#include <QDate>
#include <QTime>

#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/multiroom/CompMultiRoom.h"
#include "frontdesk/multiroom/MultiRoomRules.h"
#include "frontdesk/stays/Instant.h"
#include "support/Consistency.h"

// Lets gtest show a QString quoted in a failure message instead of its default byte dump.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Joins the items with '|', so a list of "a" and "b" prints as [a|b].
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
// Prints each pair as key=value followed by a space, in the map's key order; a value with no
// string form prints empty.
inline void PrintTo(const QVariantMap& m, std::ostream* os) {
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        *os << it.key().toStdString() << '=' << it.value().toString().toStdString() << ' ';
}

namespace multitest {

using desktest::u8;
using qv::frontdesk::Instant;
using qv::frontdesk::multiroom::Mode;
using qv::frontdesk::multiroom::Row;
using qv::frontdesk::multiroom::Situation;

// The day becomes a Julian day number and the time becomes milliseconds since midnight. For
// example, at(10, 3, 14, 0) gives 10/03/2026 and (14*60+0)*60000 = 50,400,000 ms.
inline Instant at(int day, int month, int hour, int minute, int year = 2026) {
    return {QDate(year, month, day).toJulianDay(), (hour * 60 + minute) * 60'000};
}

// The desk with six rooms in two categories (101, 102, 103 of Luxo; 201, 202, 203 of Simples),
// three guests (Ana, Bruno, Carla), the package "Cem" of Luxo (100 a day up to 2 persons, due at
// 12:00) and "Oitenta" of Simples (80). Every test ends with the consistency check of the file.
class Multi : public desktest::DeskCommands {
protected:
    // Package codes returned by package(); row() picks between them by room.
    qint64 cem = 0, oitenta = 0;
    std::unique_ptr<qvtest::Consistency> consistency;

    void SetUp() override {
        DeskCommands::SetUp();
        // Cleared first, so the two packages created below are the only ones the tests price with.
        conn().exec(u8("DELETE FROM PACOTES"));
        cem = package("000001", 100, 2, 100, "12:00:00", 0, 0);
        category("000002", "Simples");
        room("000003", "103");
        room("000004", "201", "000002");
        room("000005", "202", "000002");
        room("000006", "203", "000002");
        guest("000003", "Carla");
        oitenta = package("000002", 80, 2, 80, "12:00:00", 0, 0);
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }
    void TearDown() override {
        // Null when SetUp failed before the checker was made; gtest still runs TearDown in that
        // case.
        if (consistency) {
            const QStringList faults = consistency->faults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
        }
        // Released before DeskCommands::TearDown, so the checker, which was built from conn(),
        // does not outlive the desk fixture's teardown.
        consistency.reset();
        DeskCommands::TearDown();
    }

    Row row(const char* roomCode, const char* guestCode, Instant from, Instant to, int type = 0,
            double advance = 0) {
        Row r;
        r.room = u8(roomCode);
        r.guest = u8(guestCode);
        r.payMethod = u8("000001");
        // Rooms 000004 to 000006 are the Simples rooms seeded in SetUp. "000004".toInt() is 4, so
        // it gets oitenta, while "000001" gets cem.
        r.package = QString(u8(roomCode)).toInt() >= 4 ? oitenta : cem;
        r.entry = from;
        r.exit = to;
        r.type = type;
        r.advance = advance;
        return r;
    }

    // A reservation of a room from one moment to another.
    void reserved(const char* code, const char* roomCode, const char* guestCode, Instant from,
                  Instant to) {
        // Always made with cem; the UPDATE then sets its period, one payer and no advance.
        reservation(code, roomCode, guestCode, cem);
        conn().exec(u8("UPDATE RESERVAS SET RES_DATAENTRADA = ?, RES_HORAENTRADA = ?,"
                       " RES_DATASAIDA = ?, RES_HORAPREVISAO = ?, RES_QTDPAGANTES = 1,"
                       " RES_ADIANTAMENTO = 0 WHERE RES_CODRESERVA = ?"),
                    {qv::frontdesk::isoDate(from.day), time(from), qv::frontdesk::isoDate(to.day),
                     time(to), u8(code)});
    }
    // An open stay of a room from one moment, expected to end at another; it holds its room.
    void openStay(const char* code, const char* roomCode, const char* guestCode, Instant from,
                  Instant to) {
        savedStay(code, roomCode, guestCode);
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = ?, ENT_HORAENTRADA = ?,"
                       " ENT_PREVISAO = ?, ENT_HORAPREVISAO = ?, ENT_CODPACOTE = ?"
                       " WHERE ENT_CODENTRADA = ?"),
                    {qv::frontdesk::isoDate(from.day), time(from), qv::frontdesk::isoDate(to.day),
                     time(to), cem, u8(code)});
        // Totals are stored as of the clock's current time, not as of the stay's entry.
        const QDateTime now = qv::sys::Clock::now();
        qv::frontdesk::ledger::storeStayTotals(
            conn(), u8(code), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    }
    // A consumption line of a stay with its stock exit, as the consumption rules leave them.
    void barLine(const QString& stay, int control, double value) {
        // Quantity 1, so the unit value and the total are the same amount.
        conn().exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, BAR_DATA,"
                       " BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                       " VALUES (?, ?, '000009', '2026-03-11', 1, ?, ?)"),
                    {control, stay, value, value});
        // The same control number is used for the stock exit and its BAR_CONTROLE, which ties the
        // stock exit to the line above.
        conn().exec(u8("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, TIPO, QUANTIDADE, BAR_CONTROLE)"
                       " VALUES ('0000000000009', ?, 'Saida', 1, ?)"),
                    {control, control});
    }
    // Milliseconds since midnight as HH:mm:ss; for example, 50,400,000 gives "14:00:00".
    static QString time(const Instant& i) {
        return QTime::fromMSecsSinceStartOfDay(int(i.ms)).toString(u8("HH:mm:ss"));
    }

    // Empty when no stay holds the room, because a null column converts to an empty string.
    QString roomHolds(const char* roomCode) {
        return column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(roomCode), "APA_CODENTRADA")
            .toString();
    }
    QString roomSituation(const char* roomCode) {
        return column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(roomCode), "APA_SITUACAO").toString();
    }
    // A missing row or a null column reads as 0.
    double stayValue(const QString& stay, const char* col) {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", stay, col).toDouble();
    }
    // Every column of a stay's row, as stored.
    QVariantMap stayRow(const QString& stay) {
        QVariantMap out;
        qv::db::Statement st(conn(), u8("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"));
        st.bind(1, stay);
        // No row leaves the map empty. Keys are column names, so two snapshots compare equal only
        // when every column matches.
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i) out.insert(st.columnName(i), st.value(i));
        return out;
    }
};

}  // namespace multitest
