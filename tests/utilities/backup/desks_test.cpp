// The backup and the day's check among workstations that are processes of their own: a backup
// holds no other desk out for its copy, and desks started together copy the file once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <iostream>

#include "data/module/DmFixture.h"
#include "data/network/FileCheck.h"
#include "platform/archive/Zip.h"
#include "platform/db/BackupArchive.h"
#include "platform/db/Connection.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/TestPoints.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using namespace dmtest;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class Desks : public DmTest {
protected:
    void SetUp() override { start(); }
    qvtest::OtherDeskOptions desk(const char* station) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = kRawKey;
        o.station = u8(station);
        return o;
    }
    // A backup of the file into desks/`name` (none there yet), its copy judged by the quick check.
    qv::db::BackupRequest request(const char* name) {
        qv::db::BackupRequest r;
        r.archive = qvtest::tempPath(u8("desks/") + u8(name));
        QDir().mkpath(QFileInfo(r.archive).absolutePath());
        QFile::remove(r.archive);
        r.entry = u8("Quarvel.ABS");
        r.workDir = qvtest::dataDir();
        r.check = [](const QString& copy) {
            auto c = qv::db::Connection::open(copy, keyed());
            return c->scalar(u8("PRAGMA quick_check")).toString();
        };
        return r;
    }
};

}  // namespace

// A file of a few hundred MB is backed up while another desk, a process of its own, saves a
// guest every 100 ms: none of its saves fails, and the archive is whole, passes the integrity
// check and is the file of one moment (the guest as one of the other desk's saves left it, the
// filler whole).
TEST_F(Desks, ABackupHoldsNoOtherDeskOut) {
    insertRow(conn(), u8("HOSPEDE"),
              {{u8("HOS_CODHOSPEDE"), u8("000001")}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    const int mb = qEnvironmentVariableIntValue("QUARVEL_BACKUP_TEST_MB") > 0
                       ? qEnvironmentVariableIntValue("QUARVEL_BACKUP_TEST_MB")
                       : 200;
    conn().exec(u8("CREATE TABLE QV_TESTE_FOLGA (N INTEGER, B BLOB)"));
    {
        qv::db::Transaction t(conn());
        for (int i = 0; i < mb; ++i)
            conn().exec(u8("INSERT INTO QV_TESTE_FOLGA VALUES (?, randomblob(1000000))"), {i});
        t.commit();
    }
    const QString total = conn().scalar(u8("SELECT sum(length(B)) FROM QV_TESTE_FOLGA")).toString();

    qvtest::RunningDesk outra(desk("0D0E0F10"), {u8("work"), u8("000001"), u8("100")});
    ASSERT_FALSE(outra.waitForLine({u8("save ")}).isEmpty()) << outra.output().toStdString();

    qv::db::BackupRequest r = request("backup.zip");
    const QString archive = r.archive;
    auto poll = dm.IBD.openSibling();
    const qv::db::BackupOutcome feito = qv::db::backupArchive(*poll, r);
    poll.reset();
    // A few more saves after the backup: the other desk went on throughout.
    ASSERT_TRUE(outra.waitForProgress(3)) << outra.output().toStdString();
    outra.tell("end");
    const qvtest::DeskRun run = outra.finish();
    ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
    ASSERT_TRUE(feito.ok()) << qPrintable(feito.error);

    QStringList failed, telephones;
    int saves = 0, slowest = 0;
    for (const QString& line : run.output.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4 || f[0] != u8("save")) continue;
        ++saves;
        slowest = std::max(slowest, f[2].toInt());
        if (f[3] != u8("ok")) failed << line;
        telephones << f[1];
    }
    std::cout << "[ backup of " << mb << " MB: " << feito.image.passes << " passes"
              << (feito.image.held ? ", the last held" : "") << "; the other desk: " << saves
              << " saves, slowest " << slowest << " ms ]\n";
    EXPECT_EQ(failed.join(u8("\n")), QString());

    const QString copy = qvtest::tempPath(u8("desks/Quarvel.ABS"));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(archive).extract(u8("Quarvel.ABS"), copy));
    EXPECT_EQ(qvtest::integrityCheck(copy, kRawKey), u8("ok"));
    auto c = qv::db::Connection::open(copy, keyed());
    EXPECT_EQ(c->scalar(u8("SELECT sum(length(B)) FROM QV_TESTE_FOLGA")).toString(), total);
    const QString telephone =
        c->scalar(u8("SELECT HOS_TELEFONE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'"))
            .toString();
    EXPECT_TRUE(telephones.contains(telephone)) << qPrintable(telephone);
}

// Two desks started at the same instant on a day whose check has not been made: one copies the
// file and keeps its pass, the other waits for that pass and copies nothing.
TEST_F(Desks, TwoDesksStartedTogetherCopyTheFileOnce) {
    qvtest::OtherDeskOptions a = desk("0A0A0A0A"), b = desk("0B0B0B0B");
    qvtest::RunningDesk primeira(a, {u8("await"), u8("daycheck")});
    qvtest::RunningDesk segunda(b, {u8("await"), u8("daycheck")});
    ASSERT_FALSE(primeira.waitForLine({u8("ready")}).isEmpty()) << primeira.output().toStdString();
    ASSERT_FALSE(segunda.waitForLine({u8("ready")}).isEmpty()) << segunda.output().toStdString();
    primeira.tell("go");
    segunda.tell("go");
    QStringList said;
    for (qvtest::RunningDesk* d : {&primeira, &segunda}) {
        const qvtest::DeskRun r = d->finish();
        ASSERT_TRUE(r.ran()) << r.errors.toStdString() << r.output.toStdString();
        for (const QString& line : r.output.split(QLatin1Char('\n')))
            if (line.startsWith(u8("daycheck "))) said << line;
    }
    ASSERT_EQ(said.size(), 2);
    const qsizetype copier = said[0].startsWith(u8("daycheck copied ")) ? 0 : 1;
    const QString& waited = said[1 - copier];
    EXPECT_EQ(said[copier], u8("daycheck copied sound -")) << qPrintable(said.join(u8(" | ")));
    EXPECT_TRUE(waited.startsWith(u8("daycheck not-copied sound "))) << qPrintable(waited);
    // The one that waited read the pass the other kept.
    const QString checker = waited.section(QLatin1Char(' '), -1);
    EXPECT_TRUE(checker == u8("0A0A0A0A") || checker == u8("0B0B0B0B")) << qPrintable(waited);
    EXPECT_EQ(conn()
                  .scalar(u8("SELECT ESTACAO || '|' || (FIM IS NOT NULL) FROM QV_VERIFICACAO"))
                  .toString(),
              checker + u8("|1"));
}

// A file whose passes are slow (each free pass lasts two of the other desk's saves, every 100
// ms): no free pass gives the image, so the backup announces itself and finishes it under the
// read lock, held until the other desk has waited a second and was told so. The archive is made,
// every save of the other desk succeeds, and the one that waited was told at that desk.
TEST_F(Desks, ABackupThatCannotConvergeHoldsTheFileAndTheOtherDeskWaitsTold) {
    insertRow(conn(), u8("HOSPEDE"),
              {{u8("HOS_CODHOSPEDE"), u8("000001")}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    conn().exec(u8("CREATE TABLE QV_TESTE_FOLGA (N INTEGER, B BLOB)"));
    conn().exec(u8("INSERT INTO QV_TESTE_FOLGA VALUES (1, randomblob(2000000))"));

    qvtest::RunningDesk outra(desk("0D0E0F10"), {u8("work"), u8("000001"), u8("100")});
    ASSERT_FALSE(outra.waitForLine({u8("save ")}).isEmpty()) << outra.output().toStdString();

    qv::db::BackupRequest r = request("slow.zip");
    const QString archive = r.archive;
    bool announced = false, held = false, slowPass = false;
    QString told;
    qv::sys::setTestPointHook([&](const char* point) {
        const QByteArray name(point);
        if (name == "backup: announced") announced = true;
        if (name == "backup: held") {
            held = true;
            // The other desk's commit waits for this lock; a second later it is told.
            told = outra.waitForLine({u8("told backup")});
        }
        if (name == "backup: pass" && !announced) {
            // What the desk printed before the pass began is read now; of the saves after it,
            // the second began after the pass did: the pass is crossed by its commit.
            while (!outra.waitForLine({u8("\x01")}, 0).isEmpty()) {
            }
            slowPass = true;
        }
        if (name == "backup: piece read" && slowPass) {
            slowPass = false;
            outra.waitForLine({u8("save ")});
            outra.waitForLine({u8("save ")});
        }
    });
    auto poll = dm.IBD.openSibling();
    const qv::db::BackupOutcome feito = qv::db::backupArchive(*poll, r);
    qv::sys::setTestPointHook({});
    poll.reset();
    ASSERT_TRUE(outra.waitForProgress(3)) << outra.output().toStdString();
    outra.tell("end");
    const qvtest::DeskRun run = outra.finish();
    ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
    ASSERT_TRUE(feito.ok()) << qPrintable(feito.error);
    EXPECT_TRUE(announced && held && feito.image.held);
    EXPECT_EQ(told, u8("told backup")) << run.output.toStdString();

    // Every save succeeded; the one that waited for the backup was told, then went on.
    QStringList failed;
    int toldSaves = 0;
    bool toldBefore = false;
    for (const QString& line : run.output.split(QLatin1Char('\n'))) {
        if (line == u8("told backup")) toldBefore = true;
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4 || f[0] != u8("save")) continue;
        if (f[3] != u8("ok")) failed << line;
        if (toldBefore) {
            ++toldSaves;
            EXPECT_GT(f[2].toInt(), 1000) << qPrintable(line);  // told after a second, not sooner
        }
        toldBefore = false;
    }
    EXPECT_EQ(failed.join(u8("\n")), QString());
    EXPECT_EQ(toldSaves, 1);
    EXPECT_TRUE(run.output.contains(u8("told end")));

    const QString copy = qvtest::tempPath(u8("desks/slow.ABS"));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(archive).extract(u8("Quarvel.ABS"), copy));
    EXPECT_EQ(qvtest::integrityCheck(copy, kRawKey), u8("ok"));
}
