#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "DbFixture.h"
#include "platform/db/OpenScope.h"

using namespace qv::db;

// Datasets opened for a scope close in reverse order when it ends, also when it ends by an error;
// in restore mode a dataset found open stays open; a filter asked to go goes with its dataset.
TEST_F(DbTest, OpenScopeClosesInReverseOrderAndRestoresWhatWasOpen) {
    addGuests({{"000001", "Ana"}});
    Table hosp(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    Table pacotes(db, QStringLiteral("TBPacotes"), QStringLiteral("PACOTES"));
    QStringList closed;
    hosp.afterClose = [&](Dataset&) { closed << QStringLiteral("TBHosp"); };
    pacotes.afterClose = [&](Dataset&) { closed << QStringLiteral("TBPacotes"); };

    struct Case {
        const char* what;
        OpenScope::Mode mode;
        bool hospOpenBefore;
        bool fails;
        QStringList closed;
        bool hospOpenAfter;
    };
    const Case cases[] = {
        {"close", OpenScope::Mode::Close, false, false, {"TBPacotes", "TBHosp"}, false},
        {"close what was open too",
         OpenScope::Mode::Close,
         true,
         false,
         {"TBPacotes", "TBHosp"},
         false},
        {"close on an error", OpenScope::Mode::Close, false, true, {"TBPacotes", "TBHosp"}, false},
        {"restore", OpenScope::Mode::Restore, true, false, {"TBPacotes"}, true},
        {"restore on an error", OpenScope::Mode::Restore, true, true, {"TBPacotes"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hospOpenBefore) hosp.open();
        closed.clear();
        try {
            OpenScope scope({&hosp, &pacotes}, c.mode);
            EXPECT_TRUE(hosp.active() && pacotes.active());
            if (c.fails) throw std::runtime_error("the window failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(hosp.active(), c.hospOpenAfter);
        EXPECT_FALSE(pacotes.active());
        hosp.close();
    }

    hosp.setFilter(QStringLiteral("HOS_CODHOSPEDE = '000001'"));
    hosp.setFiltered(true);
    {
        OpenScope scope;
        scope.open(&hosp, true);
        EXPECT_EQ(hosp.recordCount(), 1);
    }
    EXPECT_FALSE(hosp.active());
    EXPECT_FALSE(hosp.filtered());
    EXPECT_TRUE(hosp.filter().isEmpty());
}

// Shared holds: a dataset stays open while any window still holds it, whatever order the holds
// end in, and closes with the last one only when the holds opened it.
TEST_F(DbTest, SharedHoldsCloseWithTheLastHoldAndOnlyWhatTheyOpened) {
    Table hosp(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    struct Case {
        const char* what;
        bool openBefore;
        bool firstEndsFirst;  // the holds end in the order they began (not nested)
        bool openAfter;
    };
    const Case cases[] = {
        {"nested", false, false, false},
        {"overlapping", false, true, false},
        {"open before the holds", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.openBefore) hosp.open();
        auto first = std::make_unique<OpenScope>(std::initializer_list<Dataset*>{&hosp},
                                                 OpenScope::Mode::Shared);
        auto second = std::make_unique<OpenScope>(std::initializer_list<Dataset*>{&hosp},
                                                  OpenScope::Mode::Shared);
        EXPECT_EQ(OpenScope::holds(&hosp), 2);
        (c.firstEndsFirst ? first : second).reset();
        EXPECT_TRUE(hosp.active()) << "closed under the other window";
        (c.firstEndsFirst ? second : first).reset();
        EXPECT_EQ(OpenScope::holds(&hosp), 0);
        EXPECT_EQ(hosp.active(), c.openAfter);
        hosp.close();
    }

    // The filter asked to go goes with the last hold, not before.
    hosp.setFilter(QStringLiteral("HOS_CODHOSPEDE = '000001'"));
    hosp.setFiltered(true);
    auto outer =
        std::make_unique<OpenScope>(std::initializer_list<Dataset*>{}, OpenScope::Mode::Shared);
    outer->open(&hosp, true);
    {
        OpenScope inner(OpenScope::Mode::Shared);
        inner.open(&hosp, true);
    }
    EXPECT_TRUE(hosp.filtered());
    outer.reset();
    EXPECT_FALSE(hosp.filtered());
    EXPECT_FALSE(hosp.active());
}
