#include <gtest/gtest.h>

#include "data/board/BoardFixture.h"
#include "data/map/MapData.h"

using namespace qv::map;

namespace {

class MapData : public boardtest::BoardTest {
protected:
    QString room(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }
    void rooms(int n) {
        for (int i = 1; i <= n; ++i) quarto(room(i), QString::number(100 + i), i);
    }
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
        rebuild();
        const MapResult m = buildMap(conn(), qv::map::boardRooms(dm.MQryTBRecep), {first, last},
                                     qv::sys::Clock::now(), t);
        writeMapChart(conn(), m);
        return m;
    }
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
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 32")), 1);
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'D''Ávila'")), 0);
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'Luíza'")), 12);  // the 20th to the 31st
    const MapResult m = build(QDate(2026, 3, 20), QDate(2026, 4, 10));
    EXPECT_EQ(chartRows(), 15);
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 2 AND TIPO = 6 AND UH = '102'")), 1);
    EXPECT_EQ(chartRows(QStringLiteral("COLUNA = 16 AND TIPO = 8")), 1);
    EXPECT_EQ(m.cells[1].cells[2].left.in, QDateTime(QDate(2026, 3, 20), QTime(14, 0)));
    // A name with a quote is a value like any other.
    conn().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_HOSPEDE = ? WHERE HOS_CODHOSPEDE = ?"),
                {QStringLiteral("D'Ávila Luíza"), QStringLiteral("000009")});
    build(QDate(2026, 3, 20), QDate(2026, 4, 10));
    EXPECT_EQ(chartRows(QStringLiteral("LNOME = 'D''Ávila' AND RNOME = 'D''Ávila'")), 15);
    const QVector<RoomValue> v = roomValues(conn(), categoryTypes(Category::Reservas, Ticks{}), 22);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].uh, QStringLiteral("102"));
    EXPECT_DOUBLE_EQ(v[0].percent, 15.0 / 22 * 100);
}

TEST_F(MapData, ARoomOccupiedTheWholePeriodReadsAHundred) {
    rooms(3);
    stay(QStringLiteral("000001"), room(1), "2026-02-20", "2026-04-05", 80);
    stay(QStringLiteral("000002"), room(2), "2026-03-03", "2026-03-05", 80);
    // A merged cell has two rows of one column and counts once.
    reserva(QStringLiteral("000001"), room(2), QStringLiteral("000002"),
            QStringLiteral("2026-03-01"), QStringLiteral("14:00:00"), QStringLiteral("2026-03-03"),
            QStringLiteral("12:00:00"));
    const MapResult m = build(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(m.cells[1].cells[4].type, 9);
    EXPECT_EQ(chartRows(QStringLiteral("CODIGO = '000002' AND COLUNA = 4")), 2);
    const QVector<RoomValue> v =
        roomValues(conn(), categoryTypes(Category::Ocupacao, m.ticks), m.period.days());
    ASSERT_EQ(v.size(), 2);
    EXPECT_DOUBLE_EQ(v[0].percent, 100.0);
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
    r = categoryRates(conn(), Category::Reservas, m.ticks, april, QDate(2026, 3, 5), 0, 10);
    EXPECT_EQ(r.p, 0.0);
    // A closed stay counts for Fechamentos with its whole length.
    stay(QStringLiteral("000002"), room(2), "2026-03-28", "2026-04-02", 50, "2026-04-02");
    r = categoryRates(conn(), Category::Fechamentos, m.ticks, april, QDate(2026, 3, 5), 1, 10);
    EXPECT_DOUBLE_EQ(r.p, 50.0);
    EXPECT_DOUBLE_EQ(r.q, 250.0 / 300);
}
