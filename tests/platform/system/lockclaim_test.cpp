#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/system/DeskLock.h"
#include "platform/system/LockClaim.h"
#include "support/TestEnv.h"

using qv::sys::DeskLock;
using qv::sys::LockClaim;

namespace {

QString database() {
    const QString path = qvtest::tempPath(QStringLiteral("Quarvel.ABS"));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
    return path;
}

// A number's claim is held once, whoever asks (two claims of one process conflict like two
// processes); other numbers and the workstations' lock, shared or exclusive, are apart from it.
TEST(LockClaim, ANumberIsClaimedOnceAndApartFromOtherNumbersAndTheDesksLock) {
    const QString db = database();
    DeskLock desks;
    ASSERT_TRUE(desks.holdShared(db));
    LockClaim first;
    ASSERT_TRUE(first.take(db, 7));
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(QFileInfo::exists(DeskLock::lockPath(db)));

    struct Case {
        qint64 number;
        bool taken;
    };
    for (const Case& c :
         {Case{7, false}, Case{6, true}, Case{0, true}, Case{qint64(1) << 40, true}}) {
        SCOPED_TRACE(c.number);
        LockClaim other;
        EXPECT_EQ(other.take(db, c.number), c.taken);
        EXPECT_EQ(other.held(), c.taken);
    }
    EXPECT_FALSE(LockClaim().take(db, -1));
    // The workstations' lock taken alone meanwhile: the claims stay as they were.
    EXPECT_TRUE(desks.tryExclusive(db));
    EXPECT_FALSE(LockClaim().take(db, 7));

    first.release();
    EXPECT_FALSE(first.held());
    LockClaim again;
    EXPECT_TRUE(again.take(db, 7));
    // Taking another number gives the first up.
    EXPECT_TRUE(again.take(db, 9));
    EXPECT_TRUE(LockClaim().take(db, 7));
}

}  // namespace
