// A backup taken while two other desks (processes of their own) check in, write lines and check
// out in a loop: it succeeds, its archive opens with the key and passes the stock tool's check,
// and it holds every row committed before it began.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include "frontdesk/race/RaceFixture.h"
#include "platform/archive/Zip.h"
#include "support/SqlcipherTool.h"

using namespace racetest;

namespace {

// Adds room "000003" to what TwoDesks sets up; the second desk below is started with that same
// code.
class BackupWhileWriting : public TwoDesks {
protected:
    void SetUp() override {
        TwoDesks::SetUp();
        room("000003", "103");
    }
    // Reads through whichever connection it is given, so the same helper reads the live database
    // and the copy taken from the archive.
    QSet<qint64> rowids(qv::db::Connection& c, const char* table) {
        QSet<qint64> out;
        qv::db::Statement st(c, u8("SELECT rowid FROM %1").arg(u8(table)));
        while (st.step()) out.insert(st.value(0).toLongLong());
        return out;
    }
};

}  // namespace

TEST_F(BackupWhileWriting, TheArchiveIsSoundAndHoldsEveryRowCommittedBeforeIt) {
    qvtest::OtherDeskOptions a;
    a.file = abs();
    a.rawKey = dmtest::kRawKey;
    a.station = u8("0D0E0F11");
    qvtest::OtherDeskOptions b = a;
    b.station = u8("0D0E0F12");
    qvtest::RunningDesk first(a, {u8("loop"), u8("000002"), u8("000001")});
    qvtest::RunningDesk second(b, {u8("loop"), u8("000003"), u8("000002")});
    // Both desks must have shown progress before the snapshot, so rows are committed and writers
    // are active while the backup runs.
    ASSERT_TRUE(first.waitForProgress(3)) << first.output().toStdString();
    ASSERT_TRUE(second.waitForProgress(3)) << second.output().toStdString();

    // These rows were committed before the backup began, so they must all be in the archive. Rows
    // written during the backup may or may not be there.
    const QSet<qint64> stays = rowids(conn(), "ENTRAHOSPEDE");
    const QSet<qint64> lines = rowids(conn(), "BAR");
    // At least two BAR lines, so the check that the copy holds them proves something.
    ASSERT_GT(lines.size(), 1);
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    // Progress after the backup shows it did not leave the desks blocked.
    EXPECT_TRUE(first.waitForProgress(2)) << "the desks went on writing";
    EXPECT_TRUE(second.waitForProgress(2));
    first.kill();
    second.kill();

    // Takes the first matching archive; if there is none, value(0) gives an empty path and the
    // reader's isOpen check fails.
    const QString archive = QDir(qvtest::dataDir() + u8("/Backups"))
                                .entryInfoList({u8("QuarvelBackUp*.zip")})
                                .value(0)
                                .absoluteFilePath();
    qv::archive::ZipReader reader(archive);
    ASSERT_TRUE(reader.isOpen()) << qPrintable(reader.errorString());
    const QString copy = qvtest::tempPath(u8("copia.ABS"));
    ASSERT_TRUE(reader.extract(u8("Quarvel.ABS"), copy)) << qPrintable(reader.errorString());
    EXPECT_EQ(qvtest::integrityCheck(copy, dmtest::kRawKey), u8("ok"));
    auto c = qv::db::Connection::open(copy, dmtest::keyed());
    // A superset check: the copy may also hold rows added while the backup ran.
    EXPECT_TRUE(rowids(*c, "ENTRAHOSPEDE").contains(stays));
    EXPECT_TRUE(rowids(*c, "BAR").contains(lines));
}
