#pragma once

#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/stays/StayLedger.h"
#include "support/Consistency.h"
#include "support/OtherDesk.h"

namespace racetest {

using desktest::u8;

// The desk of the tests with another desk beside it (a process of its own on the same file):
// 101 holds Ana's open stay 000001 with its totals stored; products 000001 (beer, 4.50, 100 in
// stock) and 000002 (juice, 3.00, 100). Every test ends with the consistency check of the file.
class TwoDesks : public desktest::DeskCommands {
protected:
    std::unique_ptr<qvtest::Consistency> consistency;

    void SetUp() override {
        DeskCommands::SetUp();
        fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 100, 4.5);
        fintest::writeProduct(conn(), "000002", "0000000000002", "Suco", 100, 3);
        savedStay("000001", "000001", "000001");
        storeTotals("000001");
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }
    void TearDown() override {
        if (consistency) {
            const QStringList faults = consistency->faults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
        }
        consistency.reset();
        DeskCommands::TearDown();
    }

    void storeTotals(const char* stay) {
        const QDateTime now = qv::sys::Clock::now();
        qv::frontdesk::ledger::storeStayTotals(
            conn(), u8(stay), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    }

    // The other desk runs one command to its end.
    qvtest::DeskRun other(const QStringList& command) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        const qvtest::DeskRun r = qvtest::runOtherDesk(o, command);
        EXPECT_TRUE(r.ran()) << "exit " << r.exitCode << ": " << r.errors.toStdString()
                             << r.output.toStdString();
        return r;
    }
    double stayValue(const char* col, const char* stay = "000001") {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8(stay), col).toDouble();
    }
};

}  // namespace racetest
