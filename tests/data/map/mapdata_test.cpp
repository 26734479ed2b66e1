/*
 * Runs the map against a database set up by the board fixture. Stays and reservations are
 * inserted, buildMap reads them for the board's rooms, and writeMapChart stores each shown column
 * as rows of mem.MAPCHART, which the tests count with SQL. roomValues percentages and
 * categoryRates results are checked against those rows. The last test adds years of older rows and
 * counts the steps SQLite spends on the two tables, requiring the map's selects to reach the
 * period through indexes, not scans.
 */
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "data/board/BoardFixture.h"
#include "data/map/MapData.h"
#include "platform/db/Connection.h"
#include "support/TableReads.h"

using namespace qv::map;

namespace {

// Adds helpers that create rooms and stays and build the map into the chart table.
class MapData : public boardtest::BoardTest {
protected:
    // Room codes are six digits with leading zeros, so room(2) is 000002.
    QString room(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }
    void rooms(int n) {
        // Room i gets 100 + i as its number, so room(2) shows as UH 102.
        for (int i = 1; i <= n; ++i) quarto(room(i), QString::number(100 + i), i);
    }
    // Inserts a stay for guest 000001 arriving at 14:00 with a forecast departure at 12:00. With
    // closedOn it also gets an 11:00 departure on that day; without it, ocupa marks the room as
    // held by the stay.
    void stay(const QString& code, const QString& apt, const char* in, const char* out, double rate,
              const char* closedOn = nullptr) {
        QVariantMap row{{QStringLiteral("ENT_CODENTRADA"), code},
                        {QStringLiteral("ENT_CODAPARTAMENTO"), apt},
                        {QStringLiteral("ENT_CODHOSPEDE"), QStringLiteral("000001")},
                        {QStringLiteral("ENT_DATAENTRADA"), QLatin1String(in)},
                        {QStringLiteral("ENT_HORAENTRADA"), QStringLiteral("14:00:00")},
                        {QStringLiteral("ENT_VALORDIARIA"), rate},
                        {QStringLiteral("ENT_PREVISAO"), QLatin1String(out)},
                        {QStringLiteral("ENT_HORAPREVISAO"), QStringLiteral("12:00:00")}};
        if (closedOn) {
            row.insert(QStringLiteral("ENT_DATASAIDA"), QLatin1String(closedOn));
            row.insert(QStringLiteral("ENT_HORASAIDA"), QStringLiteral("11:00:00"));
        }
        dmtest::insertRow(conn(), QStringLiteral("ENTRAHOSPEDE"), row);
        if (!closedOn) ocupa(conn(), apt, code);  // an open stay is its room's
    }
    MapResult build(QDate first, QDate last, const Ticks& t = {}) {
        // rebuild runs before boardRooms reads dm.MQryTBRecep. writeMapChart replaces what
        // mem.MAPCHART held, as the count of 15 after the second build shows.
        rebuild();
        const MapResult m = buildMap(conn(), qv::map::boardRooms(dm.MQryTBRecep), {first, last},
                                     qv::sys::Clock::now(), t);
        writeMapChart(conn(), m);
        return m;
    }
    // The where text is pasted into the SQL; its default of 1 counts every row.
    int chartRows(const QString& where = QStringLiteral("1")) {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM mem.MAPCHART WHERE ") + where)
            .toInt();
    }
};

}  // namespace

TEST_F(MapData, EveryShownColumnReachesTheChartTableWithItsValuesBound) {
    rooms(2);
    hospede(QStringLiteral("000009"), QStringLiteral("Luíza D'Ávila"));
    reserva(QStringLiteral("000001"), room(2), QStringLiteral("000009"),
            QStringLiteral("2026-03-20"), QStringLiteral("14:00:00"), QStringLiteral("2026-04-03"),
            QStringLiteral("12:00:00"));
    // A whole month with its 31st, and a period across two months.
    build(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Column 32 is 31 March, which the reservation reaches.
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 32")), 1);
    // LNOME holds the name's first word: Luíza here, D'Ávila after the rename below.
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'D''Ávila'")), 0);
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'Luíza'")), 12);  // the 20th to the 31st
    // For 20 March to 10 April, the reservation covers 15 of the 22 days, columns 2 to 16,
    // arriving as 6 and leaving as 8.
    const MapResult m = build(QDate(2026, 3, 20), QDate(2026, 4, 10));
    EXPECT_EQ(chartRows(), 15);
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 2 AND TIPO = 6 AND UH = '102'")), 1);
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 16 AND TIPO = 8")), 1);
    // cells[1] is the second room, the reserved one, and its column 2 carries the arrival moment.
    EXPECT_EQ(m.cells[1].cells[2].left.in, QDateTime(QDate(2026, 3, 20), QTime(14, 0)));
    // A name with a quote is a value like any other.
    conn().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_HOSPEDE = ? WHERE HOS_CODHOSPEDE = ?"),
                {QStringLiteral("D'Ávila Luíza"), QStringLiteral("000009")});
    build(QDate(2026, 3, 20), QDate(2026, 4, 10));
    // In these SQL texts '' stands for one quote; the renamed guest fills both halves of all 15
    // rows.
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'D''Ávila' AND RNOME = 'D''Ávila'")), 15);
    // With a divisor of 22 days, room 102's 15 reserved columns read 15 / 22 * 100.
    const QVector<RoomValue> v = roomValues(conn(), categoryTypes(Category::Reservas, Ticks{}), 22);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].uh, QStringLiteral("102"));
    EXPECT_DOUBLE_EQ(v[0].percent, 15.0 / 22 * 100);
}

// Room 1's stay runs from February past April, so it covers all 31 columns. Room 2 has a stay from
// 3 to 5 March after a reservation ending on the 3rd.
TEST_F(MapData, ARoomOccupiedTheWholePeriodReadsAHundred) {
    rooms(3);
    stay(QStringLiteral("000001"), room(1), "2026-02-20", "2026-04-05", 80);
    stay(QStringLiteral("000002"), room(2), "2026-03-03", "2026-03-05", 80);
    // A merged cell has two rows of one column and counts once.
    reserva(QStringLiteral("000001"), room(2), QStringLiteral("000002"),
            QStringLiteral("2026-03-01"), QStringLiteral("14:00:00"), QStringLiteral("2026-03-03"),
            QStringLiteral("12:00:00"));
    const MapResult m = build(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Column 4 is 3 March, where the reservation leaves and the stay arrives.
    EXPECT_EQ(m.cells[1].cells[4].type, 9);
    EXPECT_EQ(chartRows(QStringLiteral("CODIGO = '000002' AND COLUNA = 4")), 2);
    const QVector<RoomValue> v =
        roomValues(conn(), categoryTypes(Category::Ocupacao, m.ticks), m.period.days());
    ASSERT_EQ(v.size(), 2);
    EXPECT_DOUBLE_EQ(v[0].percent, 100.0);
    // Room 2 has columns 4, 5 and 6 under Ocupação. The merged column 4, written as two rows,
    // counts once, giving 3 of 31.
    EXPECT_DOUBLE_EQ(v[1].percent, 3.0 / 31 * 100);
    // One day: the divisor is 1.
    build(QDate(2026, 3, 10), QDate(2026, 3, 10));
    const QVector<RoomValue> one =
        roomValues(conn(), categoryTypes(Category::Ocupacao, m.ticks), 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].percent, 100.0);
}

TEST_F(MapData, RatesAndAverageDailyRates) {
    rooms(10);
    stay(QStringLiteral("000001"), room(1), "2026-04-05", "2026-04-08", 100);
    const Period april{QDate(2026, 4, 1), QDate(2026, 4, 30)};
    const MapResult m = build(april.first, april.last);
    const QVector<RoomValue> v =
        roomValues(conn(), categoryTypes(Category::Ocupacao, m.ticks), april.days());
    ASSERT_EQ(v.size(), 1);
    // One room shown out of the ten passed reads a rate of 10.0, and p equals the stay's daily
    // value of 100.
    Rates r = categoryRates(conn(), Category::Ocupacao, m.ticks, april, QDate(2026, 3, 5),
                            int(v.size()), 10);
    EXPECT_DOUBLE_EQ(r.p, 100.0);
    EXPECT_DOUBLE_EQ(r.q, 1.0);
    EXPECT_DOUBLE_EQ(r.rate, 10.0);
    // Overlaps and cleaning have no rates; reservations read their own table.
    for (Category c : {Category::Sobreposicao, Category::Manutencao}) {
        r = categoryRates(conn(), c, m.ticks, april, QDate(2026, 3, 5), 1, 10);
        EXPECT_EQ(r.p + r.q + r.rate, 0.0);
    }
    // No reservation exists, so p is 0.
    r = categoryRates(conn(), Category::Reservas, m.ticks, april, QDate(2026, 3, 5), 0, 10);
    EXPECT_EQ(r.p, 0.0);
    // A closed stay counts for Fechamentos with its whole length.
    stay(QStringLiteral("000002"), room(2), "2026-03-28", "2026-04-02", 50, "2026-04-02");
    r = categoryRates(conn(), Category::Fechamentos, m.ticks, april, QDate(2026, 3, 5), 1, 10);
    EXPECT_DOUBLE_EQ(r.p, 50.0);
    EXPECT_DOUBLE_EQ(r.q, 250.0 / 300);
}

// Years of stays and reservations before the period change nothing on the map and are never
// read: its selects find the period's rows through the date indexes, with no scan of a table.
TEST_F(MapData, YearsOfHistoryBeforeThePeriodAreNeitherShownNorRead) {
    // Room 2 holds a reservation across the whole period, and room 1 a stay closed on 2 March.
    rooms(2);
    hospede(QStringLiteral("000009"), QStringLiteral("Luíza"));
    reserva(QStringLiteral("000001"), room(2), QStringLiteral("000009"),
            QStringLiteral("2026-02-25"), QStringLiteral("14:00:00"), QStringLiteral("2026-04-05"),
            QStringLiteral("12:00:00"));
    stay(QStringLiteral("000001"), room(1), "2026-02-20", "2026-03-02", 80, "2026-03-02");
    // Adds one closed stay and one reservation in March for room 1. It runs before the first build
    // and again after the history, so both charts show the same rows.
    const auto later = [this] {
        stay(QStringLiteral("000002"), room(1), "2026-03-10", "2026-03-12", 80, "2026-03-12");
        reserva(QStringLiteral("000002"), room(1), QStringLiteral("000009"),
                QStringLiteral("2026-03-20"), QStringLiteral("14:00:00"),
                QStringLiteral("2026-03-22"), QStringLiteral("12:00:00"));
    };
    Ticks ticks;
    ticks.ch = true;
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    // Lists the chart as code/column/type texts in a fixed order, so two builds compare as plain
    // lists.
    const auto chart = [this] {
        QStringList rows;
        qv::db::Statement st(conn(), QStringLiteral("SELECT CODIGO, COLUNA, TIPO FROM mem.MAPCHART"
                                                    " ORDER BY CODIGO, COLUNA, TIPO"));
        while (st.step())
            rows << st.value(0).toString() + QLatin1Char('/') + st.value(1).toString() +
                        QLatin1Char('/') + st.value(2).toString();
        return rows;
    };
    later();
    build(first, last, ticks);
    const QStringList alone = chart();
    ASSERT_FALSE(alone.isEmpty());

    // Removes later's rows so they can be inserted again after the history.
    conn().exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000002'"));
    conn().exec(QStringLiteral("DELETE FROM RESERVAS WHERE RES_CODRESERVA = '000002'"));
    // Adds 4000 closed stays for room 1: row i arrives i / 2 days after 1 January 2019 and leaves
    // two days later. The last, i = 4000, arrives 2000 days on, in June 2024, still before the
    // period.
    conn().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
        " INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, ENT_CODHOSPEDE,"
        " ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_VALORDIARIA, ENT_PREVISAO, ENT_HORAPREVISAO,"
        " ENT_DATASAIDA, ENT_HORASAIDA, ENT_VLRNORMAL, ENT_QTDEXTRA, ENT_VLREXTRA, ENT_SUBTOTAL,"
        " ENT_DESCACRESC, ENT_TOTALBAR, ENT_TOTALLIGACAO, ENT_TOTALDIARIA, ENT_TOTALGERAL,"
        " ENT_DESCACRESCGERAL, ENT_TOTALPAGO, ENT_QTDPAGANTES, ENT_FORMAPAGAMENTO,"
        " ENT_PENDENCIAS, ENT_CODFPAGTO) SELECT printf('P%05d', i), '000001', '000009',"
        " date('2019-01-01', '+' || (i / 2) || ' days'), '14:00:00', 80,"
        " date('2019-01-03', '+' || (i / 2) || ' days'), '12:00:00',"
        " date('2019-01-03', '+' || (i / 2) || ' days'), '11:00:00', 0, 0, 0, 0, 0, 0, 0, 0, 0,"
        " 0, 0, 1, 0, 0, '000001' FROM n"));
    // The same 4000 dates as active reservations for room 2.
    conn().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
        " INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO, RES_CODHOSPEDE,"
        " RES_DATAENTRADA, RES_HORAENTRADA, RES_DATASAIDA, RES_HORAPREVISAO, RES_QTDADULTOS,"
        " RES_CODFPAGTO, Ativa) SELECT printf('P%05d', i), '000002', '000009', date('2019-01-01',"
        " '+' || (i / 2) || ' days'), '14:00:00', date('2019-01-03', '+' || (i / 2) || ' days'),"
        " '12:00:00', 2, '000001', 1 FROM n"));
    later();  // the newest rows of the file
    rebuild();
    // boardRooms runs before the counting starts, so only buildMap and categoryRates are measured.
    const QVector<BoardRoom> shown = qv::map::boardRooms(dm.MQryTBRecep);
    int scanSteps = 0;
    qint64 vmSteps = 0;
    QStringList statements;
    MapResult m;
    {
        // Counts the steps SQLite spends on the two tables while the block runs; the totals and
        // statements are copied out before reads goes out of scope.
        const qvtest::TableReads reads(
            conn().handle(), {QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("RESERVAS")});
        m = buildMap(conn(), shown, {first, last}, qv::sys::Clock::now(), ticks);
        for (Category c : {Category::Ocupacao, Category::Reservas, Category::Fechamentos})
            (void)categoryRates(conn(), c, ticks, {first, last}, QDate(2026, 3, 5), 1, 2);
        scanSteps = reads.scanSteps;
        vmSteps = reads.vmSteps;
        statements = reads.statements;
    }
    // Written after the counting, the chart must equal the one built before the history was added.
    writeMapChart(conn(), m);
    EXPECT_EQ(chart(), alone);
    const std::string texts = statements.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scanSteps, 0) << texts;
    // 8,000 rows of the years before would take well over a hundred thousand steps.
    EXPECT_LT(vmSteps, 5000) << texts;
    for (const QString& sql : statements) {
        // Each counted statement is planned again; column 3 of EXPLAIN QUERY PLAN holds the step's
        // text.
        qv::db::Statement plan(conn(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        QStringList steps;
        while (plan.step()) steps << plan.value(3).toString();
        const QString text = steps.join(QLatin1Char('\n'));
        // Matches both the 'SCAN TABLE name' and the 'SCAN name' forms of a plan step; \b keeps a
        // longer table name from matching.
        static const QRegularExpression scan(
            QStringLiteral("SCAN (TABLE )?(ENTRAHOSPEDE|RESERVAS)\\b"));
        EXPECT_FALSE(text.contains(scan)) << text.toStdString();
    }
}
