// A room's nights go to one guest: two other desks, each a process of its own, save a check-in and
// a reservation (from its window or by the multi-room window's rule) of one room's overlapping
// nights, released together with small offsets of work between them. One of the two is saved,
// never both, and the other is told the clash.
#include <cstdio>

#include "frontdesk/race/RaceFixture.h"

using namespace racetest;

namespace {

class Nights : public TwoDesks {
protected:
    void SetUp() override {
        TwoDesks::SetUp();
        guest("000003", "Carla");
    }
    qvtest::OtherDeskOptions station(const char* id) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        o.station = u8(id);
        return o;
    }
    // Room 102 free again, with neither stay nor reservation.
    void freeRoom() {
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO = '000002'"));
        conn().exec(u8("DELETE FROM RESERVAS"));
        conn().exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"
               " WHERE APA_CODAPARTAMENTO = '000002'"));
    }
};

}  // namespace

// The check-in (Bruno in 102 from 05/04/2026 09:00 to 07/04 12:00, the offered reservation
// declined) against Carla's reservation of 102 over the same nights or sharing one, saved in its
// window or as a multi-room row. Each round both desks wait ready, then are released one after the
// other, one of them first counting turns of work (none to 300 million, so that each side wins
// some rounds): the saved one is the stay or the reservation, never both, and the other desk was
// told why.
TEST_F(Nights, ACheckInAndAReservationOfOneRoomNeverBothSave) {
    const struct {
        const char* name;
        const char* command;
        const char* from;
        const char* to;
    } cases[] = {
        {"window, the same nights", "reserva", "2026-04-05T14:00:00", "2026-04-07T12:00:00"},
        {"window, one night shared", "reserva", "2026-04-06T14:00:00", "2026-04-09T12:00:00"},
        {"multi-room, the same nights", "multi-reserva", "2026-04-05T14:00:00",
         "2026-04-07T12:00:00"},
        {"multi-room, one night shared", "multi-reserva", "2026-04-06T14:00:00",
         "2026-04-09T12:00:00"},
    };
    const long offsets[] = {0, 30000, 3000000, 30000000, 300000000};
    constexpr int kRounds = 10;
    int total = 0, stays = 0, reservations = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int stayWon = 0, reservationWon = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            freeRoom();
            qvtest::RunningDesk checkIn(
                station("0D0E0F11"),
                {u8("await"), u8("checkin"), u8("000002"), u8("000002"), u8("no")});
            qvtest::RunningDesk reserve(
                station("0D0E0F12"),
                {u8("await"), u8(c.command), u8("000002"), u8("000003"), u8(c.from), u8(c.to)});
            ASSERT_EQ(checkIn.waitForLine({u8("ready")}), u8("ready"))
                << checkIn.output().toStdString();
            ASSERT_EQ(reserve.waitForLine({u8("ready")}), u8("ready"))
                << reserve.output().toStdString();
            // Who goes first and who counts turns first alternate.
            const QByteArray late = "go " + QByteArray::number(qint64(offsets[round % 5]));
            if (round % 2) {
                checkIn.tell("go 0");
                reserve.tell(late);
            } else {
                reserve.tell("go 0");
                checkIn.tell(late);
            }
            const qvtest::DeskRun a = checkIn.finish(), b = reserve.finish();
            ASSERT_TRUE(a.ran()) << a.errors.toStdString() << a.output.toStdString();
            ASSERT_TRUE(b.ran()) << b.errors.toStdString() << b.output.toStdString();
            const qint64 stay =
                rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE"
                        " WHERE ENT_CODAPARTAMENTO = '000002'"));
            const qint64 booked =
                rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE"
                        " RES_CODAPARTAMENTO = '000002' AND Ativa = 1"));
            ASSERT_EQ(stay + booked, 1) << "stays " << stay << ", reservations " << booked << "\n"
                                        << a.output.toStdString() << b.output.toStdString();
            if (stay) {
                ++stayWon;
                if (QByteArray(c.command) == "reserva")
                    EXPECT_TRUE(b.messages.join(u8("|")).contains(
                        u8("Impossível realizar esta operação pois este apartamento esta ocupado"
                           " no período de ")))
                        << b.output.toStdString();
                else
                    EXPECT_TRUE(b.output.contains(u8("not reserved Ocupado")))
                        << b.output.toStdString();
            } else {
                ++reservationWon;
                EXPECT_TRUE(a.messages.join(u8("|")).contains(
                    u8(" está reservado para Carla no período de ")))
                    << a.output.toStdString();
            }
        }
        std::printf("[ figures  ] %s: %d rounds, check-in saved %d, reservation saved %d\n", c.name,
                    kRounds, stayWon, reservationWon);
        total += kRounds;
        stays += stayWon;
        reservations += reservationWon;
    }
    std::printf("[ figures  ] %d rounds: check-in %d, reservation %d, both 0\n", total, stays,
                reservations);
}
