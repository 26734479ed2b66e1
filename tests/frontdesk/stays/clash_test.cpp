/*
 * Checks the room-clash rules and queries in clash. The pure rules exact, openStay and
 * overlapsMinute are driven with Instants built to the millisecond. The query tests run on a
 * Regras fixture seeded with one category, four rooms and two guests, and insert RESERVAS or
 * ENTRAHOSPEDE rows for each test. Most read a room's candidates first and then pass them to
 * clashingExact or clashingOpenStays, so the candidate count and the clash verdict are asserted
 * separately. The candidate queries narrow by whole days and by excluded codes, and the pure rules
 * then decide to the millisecond.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "data/registers/RegFixture.h"
#include "frontdesk/stays/Clash.h"

using namespace qv::frontdesk;
using regtest::u8;

namespace {

// Builds an Instant from a Julian day and the milliseconds since midnight. For example, at(2026,
// 4, 20, 14, 0) is that date's Julian number paired with 14 x 3,600,000 = 50,400,000 ms.
Instant at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return {QDate(y, mo, d).toJulianDay(), QTime(h, mi, s, ms).msecsSinceStartOfDay()};
}

// A period against the room's candidates: how many the query reads, whether one clashes.
struct CandidateCase {
    const char* name;
    const char* own;  // the code left out
    Instant s, e;
    // How many rows the candidate query must return. It is asserted before the pure rule runs, so
    // a wrong day filter fails apart from a wrong clash rule.
    int candidates;
    // Whether exactly one candidate clashes under the pure rule; false means none does.
    bool clash;
};

// Keeps the codes in the order the query returned them, so comparing with a QStringList checks the
// order as well as the members.
QStringList codes(const QVector<clash::Booking>& bookings) {
    QStringList out;
    for (const auto& b : bookings) out << b.code;
    return out;
}

}  // namespace

// The exact rule against a reservation from 20/04/2026 14:00 to 22/04/2026 12:00, to the ms.
TEST(ClashRulesTest, ExactRuleToTheMillisecond) {
    // The reservation's bounds; each case probes one boundary from one millisecond on either side.
    const Instant rs = at(2026, 4, 20, 14, 0), re = at(2026, 4, 22, 12, 0);
    const struct {
        const char* name;
        Instant s, e;
        bool clash;
    } cases[] = {
        {"ends as it starts", at(2026, 4, 18, 12, 0), at(2026, 4, 20, 14, 0), true},
        {"ends a ms before", at(2026, 4, 18, 12, 0), at(2026, 4, 20, 13, 59, 59, 999), false},
        {"starts as it ends", at(2026, 4, 22, 12, 0), at(2026, 4, 23, 12, 0), false},
        {"starts a ms before its end", at(2026, 4, 22, 11, 59, 59, 999), at(2026, 4, 23, 12, 0),
         true},
        {"inside", at(2026, 4, 21, 10, 0), at(2026, 4, 21, 18, 0), true},
        {"around", at(2026, 4, 17, 12, 0), at(2026, 4, 23, 12, 0), true},
        {"a moment at its start", rs, rs, true},
        {"after", at(2026, 4, 23, 12, 0), at(2026, 4, 24, 12, 0), false},
        {"before", at(2026, 4, 17, 12, 0), at(2026, 4, 18, 12, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases make exact(s, e, rs, re) true when e >= rs and s < re. The start is inclusive:
        // a period ending exactly at rs, or a zero-length period at rs, clashes. The end is
        // exclusive: a period starting exactly at re does not.
        EXPECT_EQ(clash::exact(c.s, c.e, rs, re), c.clash);
    }
}

// A reservation clashes with an open stay when it starts on or before the stay's expected end.
TEST(ClashRulesTest, OpenStayRule) {
    const Instant end = at(2026, 3, 12, 11, 0);
    // openStay(start, end) is true while start <= end. Equal instants clash, but 11:00:00.001, one
    // millisecond past the expected end, is already free.
    EXPECT_TRUE(clash::openStay(at(2026, 3, 12, 11, 0), end));
    EXPECT_TRUE(clash::openStay(at(2026, 3, 12, 10, 59, 59, 999), end));
    EXPECT_FALSE(clash::openStay(at(2026, 3, 12, 11, 0, 0, 1), end));
    EXPECT_FALSE(clash::openStay(at(2026, 3, 12, 11, 1), end));
}

namespace {

// A room with one reservation 10/03/2026 10:00:30 to 12:00:30, queried for periods.
class ClashDbTest : public regtest::Regras {
protected:
    // Rooms 000102 to 000104 exist beside 000101 so that the room filters and busyRooms have other
    // rooms to skip. Guest 000002 is the one reservations are made for, and lodge always uses
    // 000001.
    void SetUp() override {
        Regras::SetUp();
        category("000001", "Luxo");
        room("000101", "101");
        room("000102", "102");
        room("000103", "103");
        room("000104", "104");
        guest("000001", "Ana");
        guest("000002", "Bruno");
    }
    // Inserts one RESERVAS row. The defaults of ativa 1 and usada 0 give an active, unused
    // reservation; the tests below show that the other states are not counted by
    // reservationsForStay, overlappingReservations or busyRooms.
    void reserve(const char* code, const char* room, const char* guest, const char* d1,
                 const char* t1, const char* d2, const char* t2, int ativa = 1, int usada = 0) {
        insert("RESERVAS", {{u8("RES_CODRESERVA"), u8(code)},
                            {u8("RES_CODAPARTAMENTO"), u8(room)},
                            {u8("RES_CODHOSPEDE"), u8(guest)},
                            {u8("RES_DATAENTRADA"), u8(d1)},
                            {u8("RES_HORAENTRADA"), u8(t1)},
                            {u8("RES_DATASAIDA"), u8(d2)},
                            {u8("RES_HORAPREVISAO"), u8(t2)},
                            {u8("Ativa"), ativa},
                            {u8("Usada"), usada}});
    }
    // A stay; closed when the real exit is given.
    void lodge(const char* code, const char* room, const char* d1, const char* t1, const char* d2,
               const char* t2, const char* out = nullptr, const char* outTime = nullptr) {
        QVariantMap v{{u8("ENT_CODENTRADA"), u8(code)},     {u8("ENT_CODAPARTAMENTO"), u8(room)},
                      {u8("ENT_CODHOSPEDE"), u8("000001")}, {u8("ENT_DATAENTRADA"), u8(d1)},
                      {u8("ENT_HORAENTRADA"), u8(t1)},      {u8("ENT_PREVISAO"), u8(d2)},
                      {u8("ENT_HORAPREVISAO"), u8(t2)}};
        // Without out, neither exit column is written and the stay stays open; outTime is read
        // only when out is set.
        if (out) {
            v.insert(u8("ENT_DATASAIDA"), u8(out));
            v.insert(u8("ENT_HORASAIDA"), u8(outTime));
        }
        insert("ENTRAHOSPEDE", v);
    }
};

}  // namespace

// Room 101 reserved for Bruno from 20/04/2026 14:00 to 22/04/2026 12:00; a new stay of Ana's.
// Bruno's own, cancelled or used reservations never clash.
TEST_F(ClashDbTest, NewStayAgainstTheRoomsReservations) {
    // Reservation 000007 belongs to guest 000002, so the cases that use that guest test the
    // own-guest exclusion.
    reserve("000007", "000101", "000002", "2026-04-20", "14:00:00", "2026-04-22", "12:00:00");
    const struct {
        const char* name;
        const char* guest;
        int ativa, usada;
        Instant s, e;
        int candidates;
        bool clash;
    } cases[] = {
        {"ends 14:00", "000001", 1, 0, at(2026, 4, 18, 12, 0), at(2026, 4, 20, 14, 0), 1, true},
        {"ends 13:59", "000001", 1, 0, at(2026, 4, 18, 12, 0), at(2026, 4, 20, 13, 59), 1, false},
        {"ends the day before", "000001", 1, 0, at(2026, 4, 18, 12, 0), at(2026, 4, 19, 23, 0), 0,
         false},
        {"starts 22/04 12:00", "000001", 1, 0, at(2026, 4, 22, 12, 0), at(2026, 4, 23, 12, 0), 1,
         false},
        {"starts 22/04 11:59", "000001", 1, 0, at(2026, 4, 22, 11, 59), at(2026, 4, 23, 12, 0), 1,
         true},
        {"Bruno's own", "000002", 1, 0, at(2026, 4, 18, 12, 0), at(2026, 4, 21, 12, 0), 0, false},
        {"cancelled", "000001", 0, 0, at(2026, 4, 18, 12, 0), at(2026, 4, 21, 12, 0), 0, false},
        {"used", "000001", 1, 1, at(2026, 4, 18, 12, 0), at(2026, 4, 21, 12, 0), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The UPDATE has no WHERE and rewrites every RESERVAS row. There is only one row here, and
        // each case sets both flags, so no case inherits the previous case's state.
        conn().exec(u8("UPDATE RESERVAS SET Ativa = ?, Usada = ?"), {c.ativa, c.usada});
        // The query is given only the stay's end day, not its start. An end day of 19/04 reads
        // nothing, while 20/04 or later reads the reservation. That is why 'starts 22/04 12:00'
        // still yields one candidate and only clashingExact clears it.
        const auto found = clash::reservationsForStay(conn(), u8("000101"), u8(c.guest), c.e.day);
        ASSERT_EQ(found.size(), c.candidates);
        const auto clashing = clash::clashingExact(found, c.s, c.e);
        ASSERT_EQ(clashing.size(), c.clash ? 1 : 0);
        // Only clashing cases go on to check the returned booking, which carries the guest's name
        // and the reservation's start and end as Instants.
        if (!c.clash) continue;
        EXPECT_EQ(clashing[0].code, u8("000007"));
        EXPECT_EQ(clashing[0].guestName, u8("Bruno"));
        EXPECT_EQ(clashing[0].start, at(2026, 4, 20, 14, 0));
        EXPECT_EQ(clashing[0].end, at(2026, 4, 22, 12, 0));
    }
    // Another room's reservation is never read.
    EXPECT_TRUE(
        clash::reservationsForStay(conn(), u8("000102"), u8("000001"), at(2026, 4, 21, 0, 0).day)
            .isEmpty());
}

// A reservation from 10/03 14:00 to 12/03 12:00 exists. A new one starting at its end does not
// clash; one ending at its start does; the reservation itself never counts.
TEST_F(ClashDbTest, ReservationAgainstOtherReservations) {
    reserve("000003", "000101", "000002", "2026-03-10", "14:00:00", "2026-03-12", "12:00:00");
    const CandidateCase cases[] = {
        {"starts at its end", "000009", at(2026, 3, 12, 12, 0), at(2026, 3, 14, 12, 0), 1, false},
        {"ends at its start", "000009", at(2026, 3, 8, 12, 0), at(2026, 3, 10, 14, 0), 1, true},
        {"overlaps", "000009", at(2026, 3, 11, 12, 0), at(2026, 3, 13, 12, 0), 1, true},
        {"ends the day before it", "000009", at(2026, 3, 7, 12, 0), at(2026, 3, 8, 12, 0), 0,
         false},
        {"two days after it", "000009", at(2026, 3, 14, 12, 0), at(2026, 3, 15, 12, 0), 0, false},
        {"itself", "000003", at(2026, 3, 11, 12, 0), at(2026, 3, 13, 12, 0), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            clash::reservationsForReservation(conn(), u8("000101"), u8(c.own), c.s.day, c.e.day);
        ASSERT_EQ(found.size(), c.candidates);
        EXPECT_EQ(clash::clashingExact(found, c.s, c.e).size(), c.clash ? 1 : 0);
    }
}

// An open stay of room 101 is expected to leave 12/03 11:00; a reservation starting then
// clashes, one starting a minute later does not. Closed stays and the own stay are not read.
TEST_F(ClashDbTest, ReservationAgainstOpenStays) {
    // The open stay, expected to leave 12/03 11:00.
    lodge("000001", "000101", "2026-03-10", "14:00:00", "2026-03-12", "11:00:00");
    // A closed stay whose expected exit of 20/03 lies beyond every probe. It is never read,
    // because only open stays are candidates here.
    lodge("000002", "000101", "2026-03-01", "14:00:00", "2026-03-20", "11:00:00", "2026-03-02",
          "10:00:00");
    const CandidateCase cases[] = {
        {"starts at its expected end", "", at(2026, 3, 12, 11, 0), at(2026, 3, 14, 12, 0), 1, true},
        {"starts a minute later", "", at(2026, 3, 12, 11, 1), at(2026, 3, 14, 12, 0), 1, false},
        {"the stay's own", "000001", at(2026, 3, 12, 11, 0), at(2026, 3, 14, 12, 0), 0, false},
        {"ends before the stay began", "", at(2026, 3, 5, 12, 0), at(2026, 3, 8, 12, 0), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the reservation's end day and the excluded stay code go into the query; a
        // reservation ending 08/03, before the stay's entry, reads nothing. clashingOpenStays then
        // compares the reservation's start with each stay's expected end.
        const auto found = clash::openStaysForReservation(conn(), u8("000101"), c.e.day, u8(c.own));
        ASSERT_EQ(found.size(), c.candidates);
        EXPECT_EQ(clash::clashingOpenStays(found, c.s).size(), c.clash ? 1 : 0);
        // Every stay read is marked open and carries its expected exit as its end, the value the
        // open-stay rule compares against.
        for (const auto& b : found) {
            EXPECT_TRUE(b.open);
            EXPECT_EQ(b.end, at(2026, 3, 12, 11, 0));
        }
    }
}

// A reservation 10/03/2026 10:00:30 to 12:00:30 against periods, to the minute, both ends
// included: the pure rule and the room query agree.
TEST_F(ClashDbTest, InclusiveMinuteOverlap) {
    // The seconds at both ends show the minute rule drops them. A period from 12:00:59 still
    // overlaps, and so does one ending at 10:00, because both fall in the reservation's boundary
    // minutes.
    reserve("000004", "000101", "000002", "2026-03-10", "10:00:30", "2026-03-10", "12:00:30");
    const Instant rs = at(2026, 3, 10, 10, 0, 30), re = at(2026, 3, 10, 12, 0, 30);
    const struct {
        const char* name;
        Instant from, to;
        bool overlap;
    } cases[] = {
        {"starts as it ends", at(2026, 3, 10, 12, 0), at(2026, 3, 10, 14, 0), true},
        {"starts in its last minute", at(2026, 3, 10, 12, 0, 59), at(2026, 3, 10, 14, 0), true},
        {"starts a minute after", at(2026, 3, 10, 12, 1), at(2026, 3, 10, 14, 0), false},
        {"ends as it starts", at(2026, 3, 10, 8, 0), at(2026, 3, 10, 10, 0), true},
        {"ends a minute before", at(2026, 3, 10, 8, 0), at(2026, 3, 10, 9, 59), false},
        {"inside", at(2026, 3, 10, 11, 0), at(2026, 3, 10, 11, 30), true},
        {"around", at(2026, 3, 9, 8, 0), at(2026, 3, 11, 8, 0), true},
        {"the next day", at(2026, 3, 11, 10, 0), at(2026, 3, 11, 12, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both argument orders are checked, so the rule must be symmetric on every case.
        EXPECT_EQ(clash::overlapsMinute(c.from, c.to, rs, re), c.overlap);
        EXPECT_EQ(clash::overlapsMinute(rs, re, c.from, c.to), c.overlap);
        // The room query must return the reservation exactly when the pure rule says the periods
        // overlap.
        const auto found = clash::overlappingReservations(conn(), u8("000101"), c.from, c.to);
        EXPECT_EQ(codes(found), c.overlap ? QStringList{u8("000004")} : QStringList{});
    }
    // Its own code leaves it out; cancelled and used reservations never count.
    const Instant from = at(2026, 3, 10, 11, 0), to = at(2026, 3, 10, 11, 30);
    EXPECT_TRUE(
        clash::overlappingReservations(conn(), u8("000101"), from, to, u8("000004")).isEmpty());
    // Tries cancelled (Ativa 0), then used (Usada 1), on a period inside the reservation that
    // would otherwise overlap it.
    for (const auto& [ativa, usada] : {std::pair{0, 0}, std::pair{1, 1}}) {
        conn().exec(u8("UPDATE RESERVAS SET Ativa = ?, Usada = ?"), {ativa, usada});
        EXPECT_TRUE(clash::overlappingReservations(conn(), u8("000101"), from, to).isEmpty());
    }
}

// A closed stay is busy to its real exit, an open one to its expected exit: a guest who left
// early no longer blocks the room.
TEST_F(ClashDbTest, StaysAreBusyToTheirExit) {
    // A closed stay expected to leave 05/03 but really gone on 02/03 10:00.
    lodge("000001", "000101", "2026-03-01", "12:00:00", "2026-03-05", "12:00:00", "2026-03-02",
          "10:00:00");
    // An open stay expected to leave 08/03 12:00.
    lodge("000002", "000101", "2026-03-06", "12:00:00", "2026-03-08", "12:00:00");
    const struct {
        const char* name;
        Instant from, to;
        QStringList all, open;
    } cases[] = {
        {"before the early exit", at(2026, 3, 2, 9, 0), at(2026, 3, 2, 11, 0), {u8("000001")}, {}},
        {"at the early exit", at(2026, 3, 2, 10, 0), at(2026, 3, 2, 11, 0), {u8("000001")}, {}},
        {"after the early exit", at(2026, 3, 3, 12, 0), at(2026, 3, 4, 12, 0), {}, {}},
        {"at the expected exit",
         at(2026, 3, 8, 12, 0),
         at(2026, 3, 9, 12, 0),
         {u8("000002")},
         {u8("000002")}},
        {"across both",
         at(2026, 3, 1, 0, 0),
         at(2026, 3, 9, 0, 0),
         {u8("000001"), u8("000002")},
         {u8("000002")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // StayScope::All takes closed stays up to their real exit and open ones up to their
        // expected exit, both inclusive. A period starting exactly at 02/03 10:00 still meets the
        // closed stay, and 'across both' must list the two codes in that order.
        EXPECT_EQ(codes(clash::overlappingStays(conn(), u8("000101"), c.from, c.to,
                                                clash::StayScope::All)),
                  c.all);
        // StayScope::Open never returns the closed stay, even over periods that stay covers.
        EXPECT_EQ(codes(clash::overlappingStays(conn(), u8("000101"), c.from, c.to,
                                                clash::StayScope::Open)),
                  c.open);
    }
    // The trailing code excludes stay 000002, so a period inside its own stay finds nothing.
    EXPECT_TRUE(clash::overlappingStays(conn(), u8("000101"), at(2026, 3, 7, 0, 0),
                                        at(2026, 3, 7, 1, 0), clash::StayScope::Open, u8("000002"))
                    .isEmpty());
}

// Busy rooms over every room: 101 reserved, 102 occupied, 103 left before the period, 104 only
// cancelled, so free.
TEST_F(ClashDbTest, BusyRoomsOfAPeriod) {
    reserve("000001", "000101", "000002", "2026-03-10", "14:00:00", "2026-03-12", "12:00:00");
    lodge("000001", "000102", "2026-03-09", "12:00:00", "2026-03-11", "12:00:00");
    // Room 103's stay was expected until 13/03 but left on 09/03 08:00, before the period starts.
    lodge("000002", "000103", "2026-03-08", "12:00:00", "2026-03-13", "12:00:00", "2026-03-09",
          "08:00:00");
    // The trailing 0 makes the reservation inactive, so room 104 stays free.
    reserve("000002", "000104", "000002", "2026-03-10", "14:00:00", "2026-03-12", "12:00:00", 0);
    // busyRooms looks across every room and returns a set of room codes, so order plays no part.
    // Room 101 is busy through its reservation, room 102 through its open stay.
    EXPECT_EQ(clash::busyRooms(conn(), at(2026, 3, 10, 12, 0), at(2026, 3, 11, 12, 0)),
              (QSet<QString>{u8("000101"), u8("000102")}));
    // A period after every reservation and every stay's exit finds no busy room.
    EXPECT_TRUE(clash::busyRooms(conn(), at(2026, 3, 20, 12, 0), at(2026, 3, 21, 12, 0)).isEmpty());
}
