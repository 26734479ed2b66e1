/*
 * Checks the map logic of qv::map with no database. It covers how clicks on the filter boxes
 * (Ticks) couple with each other, how an inverted period is corrected, and how buildRoom turns a
 * room's open, expired, reserved and closing spans into typed cells per column. It also covers how
 * types map to colours and categories, and how colours are read from and written to text. The cell
 * tests share March 2026 as the period and 20 March 11:30 as the present, so 1 March is column 2,
 * the 31st is column 32 and today is column 21.
 */
#include <gtest/gtest.h>

#include "data/map/MapCells.h"
#include "data/map/MapColours.h"

using namespace qv::map;

namespace {

// The present for every cell test: 20 March is column 21, and the types that run up to today stop
// there.
const QDateTime kNow{QDate(2026, 3, 20), QTime(11, 30)};
// Thirty-one days, shown in columns 2 to 32.
const Period kMarch{QDate(2026, 3, 1), QDate(2026, 3, 31)};

// Builds a Span arriving at 14:00 on `in` and leaving at 12:00 on `out`, as dates, as moments and
// as ISO texts with the time appended. A name other than the default Ana tells the halves of a
// merged cell apart.
Span span(QDate in, QDate out, const QString& name = QStringLiteral("Ana")) {
    return {in,
            out,
            QDateTime(in, QTime(14, 0)),
            QDateTime(out, QTime(12, 0)),
            name,
            in.toString(Qt::ISODate) + QStringLiteral(" 14:00:00"),
            out.toString(Qt::ISODate) + QStringLiteral(" 12:00:00")};
}

// The types of columns from..to (-1 where a column has no cell).
std::vector<int> types(const RoomCells& r, int from, int to) {
    std::vector<int> out;
    // contains is checked first so that a column with no cell reads -1.
    for (int c = from; c <= to; ++c) out.push_back(r.cells.contains(c) ? r.cells[c].type : -1);
    return out;
}

// Fills the first six boxes in the order ocup, res, ex, rc, ml, ch; so, sr and sf keep the values
// of a default Ticks.
Ticks ticked(bool ocup, bool res, bool ex = false, bool rc = false, bool ml = false,
             bool ch = false) {
    Ticks t;
    t.ocup = ocup;
    t.res = res;
    t.ex = ex;
    t.rc = rc;
    t.ml = ml;
    t.ch = ch;
    return t;
}

}  // namespace

// Each case gives coupleTicks the clicked box and the boxes as they stand after that click, and
// lists every box as it must be afterwards.
TEST(MapTicks, ClicksCoupleTheBoxes) {
    struct Case {
        const char* what;
        Ticks before;
        Box clicked;  // already toggled in `before`
        Ticks after;
    };
    // sr, so and sf are the expected results of the three Somente boxes: a default Ticks with ocup
    // cleared and sr set, one with res cleared and so set, and one with only ch and sf.
    Ticks sr;
    sr.ocup = false;
    sr.sr = true;
    Ticks so;
    so.res = false;
    so.so = true;
    Ticks sf = ticked(false, false, false, false, false, true);
    sf.sf = true;
    // All six boxes ticked, the state from which each Somente box must clear the others.
    Ticks all = ticked(true, true, true, true, true, true);
    const Case cases[] = {
        {"Reservas clicked unticks Sobreposição", ticked(true, true, true, true), Box::Res,
         ticked(true, true, true, false)},
        {"Expirados clicked unticks Sobreposição", ticked(true, true, false, true), Box::Ex,
         ticked(true, true, false, false)},
        {"Sobreposição ticks Reservas and Expirados", ticked(true, false, false, true), Box::RC,
         ticked(true, true, true, true)},
        {"Somente ocupados leaves only Ocupação",
         [&] {
             Ticks t = all;
             t.so = true;
             return t;
         }(),
         Box::SO, so},
        {"Somente reservados leaves only Reservas",
         [&] {
             Ticks t = all;
             t.sr = true;
             return t;
         }(),
         Box::SR, sr},
        {"Somente fechamentos leaves only Fechamentos",
         [&] {
             Ticks t = all;
             t.sf = true;
             return t;
         }(),
         Box::SF, sf},
        {"a box ticked beside Somente ocupados unticks it",
         [&] {
             Ticks t = so;
             t.ml = true;
             return t;
         }(),
         Box::ML, ticked(true, false, false, false, true)},
        {"Somente fechamentos goes with another box ticked",
         [&] {
             Ticks t = sf;
             t.ocup = true;
             return t;
         }(),
         Box::Ocup, ticked(true, false, false, false, false, true)},
        {"Somente fechamentos stays while Fechamentos is clicked on again", sf, Box::CH, sf},
    };
    // coupleTicks changes its argument in place, so each case works on a copy of `before`.
    for (const Case& c : cases) {
        Ticks t = c.before;
        coupleTicks(t, c.clicked);
        EXPECT_EQ(t, c.after) << c.what;
    }
}

// Whenever the last day comes before the first, the cases expect the end of the first day's month:
// 10 March gives 31 March. When the first day already is that end, they expect the next day: 31
// March gives 1 April, and 29 February 2024 gives 1 March. A period in order, or of one day, is
// kept.
TEST(MapPeriod, AnInvertedPeriodIsCorrected) {
    const struct {
        QDate first, last, expected;
    } cases[] = {
        {QDate(2026, 3, 10), QDate(2026, 3, 2), QDate(2026, 3, 31)},
        {QDate(2026, 3, 31), QDate(2026, 3, 2), QDate(2026, 4, 1)},
        {QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {QDate(2026, 3, 1), QDate(2026, 3, 31), QDate(2026, 3, 31)},
        {QDate(2026, 3, 5), QDate(2026, 3, 5), QDate(2026, 3, 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(correctedLast(c.first, c.last), c.expected) << c.first.toString().toStdString();
    // Columns start at 2, so 31 days end at column 32, and a single day still counts as one.
    EXPECT_EQ(kMarch.lastColumn(), 32);
    EXPECT_EQ(kMarch.days(), 31);
    EXPECT_EQ((Period{QDate(2026, 3, 5), QDate(2026, 3, 5)}).days(), 1);
}

TEST(MapCells, OpenStays) {
    RoomInput room;
    room.caption = QStringLiteral("Ana");
    // Begun before the period: column 2 is a whole day, not an arrival.
    room.open = {span(QDate(2026, 2, 25), QDate(2026, 3, 4))};
    RoomCells r = buildRoom(room, kMarch, kNow, ticked(true, true));
    // 1 to 3 March are whole days in columns 2 to 4, and the departure on 4 March is type 2 in
    // column 5.
    EXPECT_EQ(types(r, 2, 6), (std::vector<int>{1, 1, 1, 2, -1}));

    // Forecast three days ago with Ocupação and Expirados: 3, 4, 4, 5 up to today's column.
    room.open = {span(QDate(2026, 3, 10), QDate(2026, 3, 17))};
    r = buildRoom(room, kMarch, kNow, ticked(true, true, true));
    // The arrival on 10 March is 0 in column 11 and the 11th to the 16th are whole days. The
    // forecast 17 March (column 18) is 3, the 18th and 19th are 4, and today's column 21 is 5 with
    // the guest on its left half.
    EXPECT_EQ(types(r, 11, 22), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 3, 4, 4, 5, -1}));
    EXPECT_EQ(r.cells[21].left.name, QStringLiteral("Ana"));
    // Without Expirados the forecast day is a plain departure and nothing follows it.
    r = buildRoom(room, kMarch, kNow, ticked(true, true));
    // Column 18 is 17 March, the forecast departure.
    EXPECT_EQ(types(r, 18, 19), (std::vector<int>{2, -1}));
    // Expirados alone: only the expired days.
    r = buildRoom(room, kMarch, kNow, ticked(false, false, true));
    // With Ocupação off, column 18 reads 4 like the later expired days, not 3, and the stay's
    // earlier days are not drawn.
    EXPECT_EQ(types(r, 17, 22), (std::vector<int>{-1, 4, 4, 4, 5, -1}));

    // A stay whose arrival and departure share a column gets the start type only.
    room.open = {span(QDate(2026, 3, 25), QDate(2026, 3, 25))};
    r = buildRoom(room, kMarch, kNow, ticked(true, true));
    // 25 March is column 26.
    EXPECT_EQ(types(r, 25, 27), (std::vector<int>{-1, 0, -1}));
    // Running past the period: the columns after the last are not kept.
    room.open = {span(QDate(2026, 3, 29), QDate(2026, 4, 10))};
    r = buildRoom(room, kMarch, kNow, ticked(true, true));
    // 29 March starts in column 30, and the stay fills 31 and 32, the last column.
    EXPECT_EQ(types(r, 30, 32), (std::vector<int>{0, 1, 1}));
    EXPECT_FALSE(r.cells.contains(33));
}

TEST(MapCells, AnExpiredStayFromBeforeThePeriodRunsToToday) {
    RoomInput room;
    room.caption = QStringLiteral("Rui");
    room.expired = {span(QDate(2026, 2, 10), QDate(2026, 2, 20))};
    const RoomCells r = buildRoom(room, kMarch, kNow, ticked(true, true, true));
    // Columns 2 to 21, twenty of them, are expired days from 1 March on, though the stay's own
    // dates end in February.
    std::vector<int> expected(20, 4);
    expected.back() = 5;  // the 20th, column 21
    expected.push_back(-1);
    EXPECT_EQ(types(r, 2, 22), expected);
}

TEST(MapCells, ReservationsMergeWithStays) {
    RoomInput room;
    room.caption = QStringLiteral("Ana");
    room.open = {span(QDate(2026, 3, 22), QDate(2026, 3, 25))};
    // Arriving the day the stay arrives: type 9 with the reservation on the left.
    room.reservations = {span(QDate(2026, 3, 18), QDate(2026, 3, 22), QStringLiteral("Beto")),
                         span(QDate(2026, 3, 23), QDate(2026, 3, 24), QStringLiteral("Caio"))};
    // Beto starts in column 19 (18 March) as 6 and runs as 7 up to column 23, where the stay
    // arrives. Caio's days fall on whole days of the stay, which keep 1, and the stay departs in
    // column 26.
    RoomCells r = buildRoom(room, kMarch, kNow, ticked(true, true));
    EXPECT_EQ(types(r, 19, 27), (std::vector<int>{6, 7, 7, 7, 9, 1, 1, 2, -1}));
    const Cell& nine = r.cells[23];
    EXPECT_EQ(nine.left.name, QStringLiteral("Beto"));
    EXPECT_EQ(nine.right.name, QStringLiteral("Ana"));
    EXPECT_EQ(halfStatus(9, true), QStringLiteral("Reservado"));
    EXPECT_EQ(halfStatus(9, false), QStringLiteral("Ocupado"));
    // A whole day of a stay is left as it is and not posted again; the merged cell is.
    int posted23 = 0, posted24 = 0;
    for (const Cell& c : r.posts) {
        posted23 += c.column == 23;
        posted24 += c.column == 24;
    }
    EXPECT_EQ(posted23, 2);
    EXPECT_EQ(posted24, 1);

    // Two reservations on one day keep the first one's type; one ending where the next begins
    // becomes a whole day.
    room.open.clear();
    room.reservations = {span(QDate(2026, 3, 5), QDate(2026, 3, 7), QStringLiteral("Beto")),
                         span(QDate(2026, 3, 5), QDate(2026, 3, 6), QStringLiteral("Caio")),
                         span(QDate(2026, 3, 7), QDate(2026, 3, 9), QStringLiteral("Davi"))};
    r = buildRoom(room, kMarch, kNow, ticked(true, true));
    // Beto and Caio both start in column 6 (5 March), which stays 6, and Caio's end leaves column
    // 7 a whole day. Column 8 is Beto's end and Davi's start, and Davi leaves as 8 in column 10.
    EXPECT_EQ(types(r, 6, 11), (std::vector<int>{6, 7, 7, 7, 8, -1}));
    EXPECT_EQ(r.cells[8].left.name, QStringLiteral("Beto"));
    EXPECT_EQ(r.cells[8].right.name, QStringLiteral("Davi"));
    // Without Reservas ticked no reservation cell is added.
    r = buildRoom(room, kMarch, kNow, ticked(true, false));
    // The room has no open stay now, so nothing remains once reservations are left out.
    EXPECT_TRUE(r.cells.isEmpty());
}

TEST(MapCells, OverlapsCleaningAndClosings) {
    RoomInput room;
    room.caption = QStringLiteral("Ana");
    room.cleaning = true;
    room.open = {span(QDate(2026, 3, 10), QDate(2026, 3, 17))};
    room.reservations = {span(QDate(2026, 3, 19), QDate(2026, 3, 22), QStringLiteral("Beto"))};
    // Expired days a reservation covers are overlaps with Sobreposição, else type 33.
    RoomCells r = buildRoom(room, kMarch, kNow, ticked(true, true, true, true));
    // Beto arrives on 19 March (column 20) over an expired day as 12, and today's column 21, under
    // both, is 13. The reservation then runs alone: 7, then its departure 8 in column 23.
    EXPECT_EQ(types(r, 18, 23), (std::vector<int>{3, 4, 12, 13, 7, 8}));
    r = buildRoom(room, kMarch, kNow, ticked(true, true, true));
    // Without Sobreposição, columns 20 and 21 take 33, with Beto on the right half.
    EXPECT_EQ(types(r, 19, 21), (std::vector<int>{4, 33, 33}));
    EXPECT_EQ(r.cells[21].right.name, QStringLiteral("Beto"));
    // Manutenção: today's column takes the cleaning mark with the half it merges with; an
    // overlap only with Sobreposição ticked.
    r = buildRoom(room, kMarch, kNow, ticked(true, true, true, false, true));
    // With ml but not rc, today's column keeps the 33 it has without the cleaning mark.
    EXPECT_EQ(r.cells[21].type, 33);
    r = buildRoom(room, kMarch, kNow, ticked(true, true, true, true, true));
    // With rc as well, the overlap at today becomes 22.
    EXPECT_EQ(r.cells[21].type, 22);
    room.reservations.clear();
    r = buildRoom(room, kMarch, kNow, ticked(true, true, true, false, true));
    // With no reservation, the expired today merges with the cleaning mark as 18.
    EXPECT_EQ(r.cells[21].type, 18);
    room.open.clear();
    r = buildRoom(room, kMarch, kNow, ticked(true, true, false, false, true));
    // Alone in the room, the mark takes today's column as 14.
    EXPECT_EQ(types(r, 20, 22), (std::vector<int>{-1, 14, -1}));
    // The mark's left half spans one minute from the present.
    EXPECT_EQ(r.cells[21].left.in, kNow);
    EXPECT_EQ(r.cells[21].left.out, kNow.addSecs(60));
    // Never on the period's last day itself.
    const Period endsToday{QDate(2026, 3, 1), QDate(2026, 3, 20)};
    // Here today's column 21 is the period's last, so no mark is placed and the room has no cell.
    r = buildRoom(room, endsToday, kNow, ticked(true, true, false, false, true));
    EXPECT_TRUE(r.cells.isEmpty());

    // Closings: on their own, and merged with the cleaning mark.
    room.closings = {span(QDate(2026, 2, 27), QDate(2026, 3, 1), QStringLiteral("Eva")),
                     span(QDate(2026, 3, 19), QDate(2026, 3, 21), QStringLiteral("Fabi"))};
    // Only ml and ch are ticked. Eva's closing ends on 1 March (column 2) as 25. Fabi's starts in
    // column 20 as 23, merges with today's mark as 32, and ends in column 22 as 25.
    r = buildRoom(room, kMarch, kNow, ticked(false, false, false, false, true, true));
    EXPECT_EQ(types(r, 2, 3), (std::vector<int>{25, -1}));
    EXPECT_EQ(types(r, 20, 22), (std::vector<int>{23, 32, 25}));
    EXPECT_EQ(r.cells[21].left.name, QStringLiteral("Fabi"));
}

TEST(MapCells, ColoursAndCategoriesFollowTheTypes) {
    // The boolean picks a half: true is the left, as halfStatus(9, true) names the reservation
    // that sits left in a merged cell.
    EXPECT_EQ(halfColour(0, true), LV);
    EXPECT_EQ(halfColour(0, false), Ocup);
    EXPECT_EQ(halfColour(12, true), RC);
    EXPECT_EQ(halfColour(32, false), ML);
    EXPECT_EQ(halfColour(33, false), Res);
    // Type 33 is listed under Reservas, matching the Res colour that halfColour(33, false) gives.
    EXPECT_EQ(categoryTypes(Category::Ocupacao, ticked(true, true)), (QList<int>{0, 1, 2, 9, 10}));
    EXPECT_EQ(categoryTypes(Category::Reservas, ticked(false, true, true)),
              (QList<int>{6, 7, 8, 19, 20, 33}));
    EXPECT_EQ(categoryTypes(Category::Fechamentos, ticked(true, false, false, false, true, true)),
              (QList<int>{23, 24, 25, 26, 27, 31, 32}));
    // The categories come back in this order for ocup, ex and ch ticked.
    EXPECT_EQ(tickedCategories(ticked(true, false, true, false, false, true)),
              (QList<Category>{Category::Ocupacao, Category::Expirados, Category::Fechamentos}));
}

// Each text must read as its colour, and the colour must be written back as the same text, so a
// name like clRed stays a name rather than turning into digits.
TEST(MapColours, TextsReadBackAsTheSameColour) {
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {{"$00FFFFD5", QColor(0xD5, 0xFF, 0xFF)},
                 {"$004080FF", QColor(0xFF, 0x80, 0x40)},
                 {"clRed", QColor(255, 0, 0)},
                 {"clYellow", QColor(255, 255, 0)}};
    for (const auto& c : cases) {
        EXPECT_EQ(colourFromText(QLatin1String(c.text)), c.colour) << c.text;
        EXPECT_EQ(colourToText(c.colour), QLatin1String(c.text));
    }
    // After $ come 00, then blue, green and red as two digits each, as 0xD5 red in the last pair
    // shows.
    EXPECT_EQ(colourDigits(QColor(0xD5, 0xFF, 0xFF)), QStringLiteral("00FFFFD5"));
    // A text that is neither digits nor a known name gives an invalid QColor.
    EXPECT_FALSE(colourFromText(QStringLiteral("azul")).isValid());
}
