// The backup and the day's check among workstations that are processes of their own: a backup
// holds no other desk out for its copy, a desk told to wait for it saves once it ends, a second
// backup waits for the first's claim, a stopped backup ends the others' waits within a bound,
// and desks started together copy the file once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <iostream>
#include <optional>

#include "data/module/DmFixture.h"
#include "data/network/FileCheck.h"
#include "platform/archive/Zip.h"
#include "platform/db/BackupArchive.h"
#include "platform/db/Connection.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/LockClaim.h"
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
    // The table QV_MARCA the writers of these tests change: `rows` rows N, M = `m` and a blob
    // of `bytes`.
    void marks(int rows, int m, int bytes) {
        conn().exec(u8("CREATE TABLE QV_MARCA (N INTEGER PRIMARY KEY, M INTEGER, B BLOB)"));
        qv::db::Transaction t(conn());
        for (int i = 0; i < rows; ++i)
            conn().exec(u8("INSERT INTO QV_MARCA VALUES (?, ?, randomblob(?))"), {i, m, bytes});
        t.commit();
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

namespace {

// The save and read lines of a desk's run that did not succeed.
QStringList failedWork(const QString& output) {
    QStringList failed;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if ((line.startsWith(u8("save ")) || line.startsWith(u8("read "))) &&
            !line.split(QLatin1Char(' ')).contains(u8("ok")))
            failed << line;
    return failed;
}

}  // namespace

// A backup holds the file (its claim and the read lock, here this process) while two desks save
// every 100 ms, until both desks' waits went on past their own limit; the claim ends, and the
// read lock only once both desks saw that end: the lock they meet after it is waited for with a
// limit counted again, so every save and read told to wait succeeds, round after round.
TEST_F(Desks, EverySaveToldToWaitForTheBackupSucceedsAfterTheClaimEnds) {
    for (const char* code : {"000001", "000002"})
        insertRow(conn(), u8("HOSPEDE"),
                  {{u8("HOS_CODHOSPEDE"), u8(code)}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    qvtest::OtherDeskOptions oa = desk("0D0E0F10"), ob = desk("0D0E0F11");
    oa.busyMs = ob.busyMs = 2000;
    qvtest::RunningDesk a(oa, {u8("work"), u8("000001"), u8("100")});
    qvtest::RunningDesk b(ob, {u8("work"), u8("000002"), u8("100")});
    for (qvtest::RunningDesk* d : {&a, &b})
        ASSERT_FALSE(d->waitForLine({u8("save ")}).isEmpty()) << d->output().toStdString();

    auto backup = dm.IBD.openSibling();
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        qv::sys::LockClaim claim;
        ASSERT_TRUE(claim.take(abs(), qv::db::kBackupClaim));
        std::optional<qv::db::ReadTransaction> read;
        read.emplace(*backup, qv::db::ReadTransaction::Lock::Now);
        for (qvtest::RunningDesk* d : {&a, &b})
            ASSERT_EQ(d->waitForLine({u8("past limit")}), u8("past limit"))
                << d->output().toStdString();
        claim.release();
        for (qvtest::RunningDesk* d : {&a, &b})
            ASSERT_EQ(d->waitForLine({u8("claim ended")}), u8("claim ended"))
                << d->output().toStdString();
        read.reset();
        for (qvtest::RunningDesk* d : {&a, &b})
            ASSERT_EQ(d->waitForLine({u8("told end")}), u8("told end"))
                << d->output().toStdString();
    }
    for (qvtest::RunningDesk* d : {&a, &b}) {
        ASSERT_TRUE(d->waitForProgress(2)) << d->output().toStdString();
        d->tell("end");
        const qvtest::DeskRun run = d->finish();
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        EXPECT_EQ(failedWork(run.output).join(u8("\n")), QString());
        EXPECT_GE(run.output.count(u8("told backup")), kRounds);
    }
}

// Two desks' backups one after the other, neither converging (each desk commits inside its own
// free passes): the first holds the claim; the second waits for its end, told, and only then
// holds the file. Both archives are written, and none of two working desks' saves and reads
// fails.
TEST_F(Desks, ASecondBackupWaitsForTheFirstsClaimAndNoDeskFails) {
    for (const char* code : {"000001", "000002"})
        insertRow(conn(), u8("HOSPEDE"),
                  {{u8("HOS_CODHOSPEDE"), u8(code)}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    qvtest::RunningDesk a(desk("0D0E0F10"), {u8("work"), u8("000001"), u8("100")});
    qvtest::RunningDesk b(desk("0D0E0F11"), {u8("work"), u8("000002"), u8("100")});
    for (qvtest::RunningDesk* d : {&a, &b})
        ASSERT_FALSE(d->waitForLine({u8("save ")}).isEmpty()) << d->output().toStdString();

    qvtest::RunningDesk first(desk("0B0B0B01"), {u8("backup-busy"), u8("announced")});
    ASSERT_EQ(first.waitForLine({u8("announced")}), u8("announced"))
        << first.output().toStdString();
    qvtest::RunningDesk second(desk("0B0B0B02"), {u8("backup-busy")});
    ASSERT_EQ(second.waitForLine({u8("waits"), u8("announced")}), u8("waits"))
        << second.output().toStdString();
    first.tell("go");
    const qvtest::DeskRun one = first.finish();
    ASSERT_TRUE(one.ran()) << one.errors.toStdString() << one.output.toStdString();
    EXPECT_TRUE(one.output.contains(u8("held\nbackup written\n"))) << one.output.toStdString();
    const qvtest::DeskRun two = second.finish();
    ASSERT_TRUE(two.ran()) << two.errors.toStdString() << two.output.toStdString();
    EXPECT_TRUE(two.output.contains(u8("waits\nannounced\nheld\nbackup written\n")))
        << two.output.toStdString();

    for (qvtest::RunningDesk* d : {&a, &b}) {
        ASSERT_TRUE(d->waitForProgress(2)) << d->output().toStdString();
        d->tell("end");
        const qvtest::DeskRun run = d->finish();
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        EXPECT_EQ(failedWork(run.output).join(u8("\n")), QString());
    }
}

// A backup desk stopped (SIGSTOP) while it holds the claim and the read lock: another desk's
// save waits the configured bound without progress, is refused naming the desk that copies, and
// keeps what was typed; once the backup desk goes on (SIGCONT) or is killed, the same edit saves.
TEST_F(Desks, ABackupDeskStoppedWhileItHoldsTheFileEndsTheOthersWaitNamed) {
    insertRow(conn(), u8("HOSPEDE"),
              {{u8("HOS_CODHOSPEDE"), u8("000001")}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    struct Case {
        const char* name;
        bool resumed;  // SIGCONT, else SIGKILL
        const char* typed;
    };
    for (const Case& c : {Case{"resumed", true, "5551234"}, Case{"killed", false, "5559876"}}) {
        SCOPED_TRACE(c.name);
        qvtest::OtherDeskOptions k = desk("0C0C0C0C");
        k.backupStallMs = 1500;
        qvtest::RunningDesk keeper(k, {u8("await"), u8("keep"), u8("000001"), u8(c.typed)});
        ASSERT_EQ(keeper.waitForLine({u8("ready")}), u8("ready")) << keeper.output().toStdString();
        qvtest::RunningDesk backup(desk("0B0B0B0B"), {u8("backup-busy"), u8("held")});
        ASSERT_EQ(backup.waitForLine({u8("held")}), u8("held")) << backup.output().toStdString();
        ASSERT_EQ(::kill(pid_t(backup.pid()), SIGSTOP), 0);

        keeper.tell("go");
        const QString refused = keeper.waitForLine({u8("save ")});
        const QStringList f = refused.split(QLatin1Char(' '));
        ASSERT_GE(f.size(), 3) << keeper.output().toStdString();
        EXPECT_EQ(f[2], u8("failed")) << qPrintable(refused);
        EXPECT_GE(f[1].toInt(), 1500) << qPrintable(refused);   // the bound, told before it
        EXPECT_LT(f[1].toInt(), 60000) << qPrintable(refused);  // the configured one
        EXPECT_TRUE(refused.contains(u8("A cópia de segurança (BackUp) feita pela estação "
                                        "0B0B0B0B (")) &&
                    refused.contains(u8("não avança e nada foi gravado")))
            << qPrintable(refused);
        EXPECT_EQ(keeper.waitForLine({u8("kept ")}), u8("kept ") + u8(c.typed));
        EXPECT_TRUE(keeper.output().contains(u8("told backup\n"))) << keeper.output().toStdString();

        if (c.resumed) {
            ASSERT_EQ(::kill(pid_t(backup.pid()), SIGCONT), 0);
            backup.tell("go");
            EXPECT_EQ(backup.waitForLine({u8("backup ")}), u8("backup written"))
                << backup.output().toStdString();
        } else {
            backup.kill();
        }
        keeper.tell("again");
        const QString saved = keeper.waitForLine({u8("save ")});
        EXPECT_TRUE(saved.endsWith(u8(" ok"))) << qPrintable(saved);
        const qvtest::DeskRun run = keeper.finish();
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        EXPECT_EQ(conn()
                      .scalar(u8("SELECT HOS_TELEFONE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                              {u8("000001")})
                      .toString(),
                  u8(c.typed));
    }
}

// Another desk changes rows all over a table of 24 MB in a transaction larger than its cache and
// rolls it back at once, again and again, while backups copy the file: no free
// pass crossed by such a transaction is taken as the image (the witnesses see its writes even
// though no commit moved the file's version), so every archive holds none of its changes.
TEST_F(Desks, NoArchiveHoldsAWriteAnotherDeskRolledBack) {
    marks(12000, 0, 2000);
    auto poll = dm.IBD.openSibling();
    qvtest::RunningDesk writer(desk("0D0E0F10"), {u8("spill"), u8("QV_MARCA")});
    ASSERT_EQ(writer.waitForLine({u8("rolled 1"), u8("failed")}), u8("rolled 1"))
        << writer.output().toStdString();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        qv::db::BackupRequest r = request("rolled.zip");
        const qv::db::BackupOutcome feito = qv::db::backupArchive(*poll, r);
        ASSERT_TRUE(feito.ok()) << qPrintable(feito.error);
        std::cout << "[ backup beside a writer that rolls back: " << feito.image.passes << " passes"
                  << (feito.image.held ? ", the last held" : "") << " ]\n";
        ASSERT_FALSE(writer.waitForLine({u8("rolled ")}).isEmpty())
            << writer.output().toStdString();
        const QString copy = qvtest::tempPath(u8("desks/rolled.ABS"));
        QFile::remove(copy);
        ASSERT_TRUE(qv::archive::ZipReader(r.archive).extract(u8("Quarvel.ABS"), copy));
        auto c = qv::db::Connection::open(copy, keyed());
        EXPECT_EQ(c->scalar(u8("SELECT count(*) FROM QV_MARCA WHERE M <> 0")).toInt(), 0);
        EXPECT_EQ(c->scalar(u8("SELECT count(*) FROM QV_MARCA")).toInt(), 12000);
        EXPECT_EQ(c->scalar(u8("PRAGMA quick_check")).toString(), u8("ok"));
    }
    writer.tell("end");
    const qvtest::DeskRun run = writer.finish();
    ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(u8("\nfailed"))) << run.output.toStdString();
}

// The same, step by step: another desk's transaction writes its pages into the file while the
// first free pass reads it, and is rolled back before the pass's second witness. Its rows keep
// their size, so it leaves the file's first page alone: neither the file's version
// (data_version) nor its size moves across the pass. The pass is still not taken as the image
// (the witness sees the rolled-back writes by the file's stamp), and the archive holds none of
// that transaction's changes.
TEST_F(Desks, AFreePassCrossedByARolledBackWriteIsNotTheImage) {
    marks(4000, 100, 300);
    qvtest::RunningDesk writer(desk("0D0E0F10"), {u8("spill-step"), u8("QV_MARCA")});
    int passes = 0;
    QString spilled, rolled;
    qint64 size = -1, sizeRolled = -1;
    qv::sys::setTestPointHook([&](const char* point) {
        const QByteArray name(point);
        if (name == "backup: pass" && ++passes == 1) {
            size = QFileInfo(abs()).size();
            writer.tell("spill");
            spilled = writer.waitForLine({u8("spilled "), u8("failed")});
        }
        if (name == "backup: free pass read" && passes == 1) {
            writer.tell("rollback");
            rolled = writer.waitForLine({u8("rolled"), u8("failed")});
            sizeRolled = QFileInfo(abs()).size();
        }
    });
    auto poll = dm.IBD.openSibling();
    qv::db::BackupRequest r = request("stepped.zip");
    const qv::db::BackupOutcome feito = qv::db::backupArchive(*poll, r);
    qv::sys::setTestPointHook({});
    poll.reset();
    writer.tell("end");
    const qvtest::DeskRun run = writer.finish();
    ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
    ASSERT_TRUE(feito.ok()) << qPrintable(feito.error);
    // The first pass read the file while the transaction's pages were in it; once rolled back,
    // the file is as long as before.
    ASSERT_GT(spilled.section(QLatin1Char(' '), 1).toInt(), 0) << qPrintable(spilled);
    ASSERT_EQ(rolled, u8("rolled"));
    EXPECT_EQ(sizeRolled, size);
    EXPECT_GE(feito.image.passes, 2);

    const QString copy = qvtest::tempPath(u8("desks/stepped.ABS"));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(r.archive).extract(u8("Quarvel.ABS"), copy));
    auto c = qv::db::Connection::open(copy, keyed());
    EXPECT_EQ(c->scalar(u8("SELECT count(*) FROM QV_MARCA WHERE M <> 100")).toInt(), 0);
    EXPECT_EQ(c->scalar(u8("SELECT count(*) FROM QV_MARCA")).toInt(), 4000);
}

// While a backup holds the file, a desk whose save waits is told with the saving words and a
// desk that only reads (its read waiting behind that save) with the reading words; both go on
// once the backup ends.
TEST_F(Desks, ADeskThatOnlyReadsIsToldAsAReader) {
    insertRow(conn(), u8("HOSPEDE"),
              {{u8("HOS_CODHOSPEDE"), u8("000001")}, {u8("HOS_HOSPEDE"), u8("Ana Lima")}});
    qvtest::RunningDesk writer(desk("0D0E0F10"), {u8("work"), u8("000001"), u8("100")});
    ASSERT_FALSE(writer.waitForLine({u8("save ")}).isEmpty()) << writer.output().toStdString();
    qvtest::RunningDesk reader(desk("0D0E0F12"), {u8("reads")});
    reader.tell("read");
    ASSERT_EQ(reader.waitForLine({u8("read ")}).section(QLatin1Char(' '), 2, 3), u8("ok 1"))
        << reader.output().toStdString();

    auto backup = dm.IBD.openSibling();
    qv::sys::LockClaim claim;
    ASSERT_TRUE(claim.take(abs(), qv::db::kBackupClaim));
    std::optional<qv::db::ReadTransaction> read;
    read.emplace(*backup, qv::db::ReadTransaction::Lock::Now);
    ASSERT_EQ(writer.waitForLine({u8("told backup")}), u8("told backup"))
        << writer.output().toStdString();
    reader.tell("read");  // waits behind the save
    EXPECT_EQ(reader.waitForLine({u8("told backup")}), u8("told backup read"))
        << reader.output().toStdString();
    claim.release();
    read.reset();
    EXPECT_EQ(reader.waitForLine({u8("read ")}).section(QLatin1Char(' '), 2, 3), u8("ok 1"))
        << reader.output().toStdString();
    reader.tell("end");
    ASSERT_TRUE(writer.waitForProgress(2)) << writer.output().toStdString();
    writer.tell("end");
    for (qvtest::RunningDesk* d : {&reader, &writer}) {
        const qvtest::DeskRun run = d->finish();
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        EXPECT_EQ(failedWork(run.output).join(u8("\n")), QString());
    }
}
