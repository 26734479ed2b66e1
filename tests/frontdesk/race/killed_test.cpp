// A desk killed at random points while it checks in, writes lines and checks out leaves the file
// consistent: every line with its totals, every room with its stay.
#include <random>

#include "frontdesk/race/RaceFixture.h"

using namespace racetest;

TEST_F(TwoDesks, AKilledDeskLeavesTheFileConsistent) {
    std::mt19937 random(20261213);
    qvtest::OtherDeskOptions desk;
    desk.file = abs();
    desk.rawKey = dmtest::kRawKey;
    int steps = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // The desk runs its loop in 102; it is killed after a step, in the middle of the next.
        qvtest::RunningDesk other(desk, {u8("loop"), u8("000002"), u8("000001")});
        const int wait = 1 + int(random() % 6);
        ASSERT_TRUE(other.waitForProgress(wait)) << other.output().toStdString();
        other.kill();
        steps += wait;
        const QStringList faults = consistency->faults();
        ASSERT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
    }
    // The desks did write: stays, lines and exits.
    EXPECT_GT(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO = '000002'")), 0);
    EXPECT_GT(rows(u8("SELECT COUNT(*) FROM BAR")), 0);
    EXPECT_GT(rows(u8("SELECT COUNT(*) FROM ESTQPROD")), 0);
    EXPECT_GT(steps, 24);
}
