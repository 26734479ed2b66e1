// The repair decides that it is alone by the lock every open workstation holds, not by presence
// rows dated by clocks: another workstation (a real process) whose clock runs ten minutes behind
// or ahead still stops it, and the file stays as it was.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <cstdio>

#include "DmFixture.h"
#include "data/network/Notices.h"
#include "platform/system/Clock.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"

using namespace dmtest;
using qv::sys::Clock;

namespace {

const QString kOutra = QStringLiteral("C0C0C0C0");

QByteArray sha256(const QString& path) {
    return QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256);
}

// This test program run again as the other workstation (DISABLED_OutraMesa.Run), its clock
// `offset` seconds away from this one's.
struct OutraMesa {
    QProcess p;
    explicit OutraMesa(int offset) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_DESK_DATA"), qv::sys::Paths::dataDir());
        env.insert(QStringLiteral("QV_DESK_SETTINGS"), qv::sys::Paths::settingsFile());
        env.insert(QStringLiteral("QV_DESK_CLOCK_OFFSET"), QString::number(offset));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DISABLED_OutraMesa.Run"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    // True once the workstation has the file open.
    bool ready() {
        QByteArray out;
        while (!out.contains("ready\n")) {
            if (!p.waitForReadyRead(60000)) return false;
            out += p.readAllStandardOutput();
        }
        return true;
    }
    // Closes it (end of its input) and tells whether it ended well.
    bool finish() {
        p.closeWriteChannel();
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    ~OutraMesa() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(-1);
        }
    }
};

}  // namespace

// The other workstation: opens the parent's file as at start, counts itself present by its own
// clock, says "ready" and keeps the file open until its input ends.
TEST(DISABLED_OutraMesa, Run) {
    qv::sys::Paths::setDataDir(qEnvironmentVariable("QV_DESK_DATA"));
    qv::sys::Paths::setSettingsFile(qEnvironmentVariable("QV_DESK_SETTINGS"));
    TComponentes comp;
    TDM dm;
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.IBD.connected());
    Clock::setFixed(
        QDateTime::currentDateTime().addSecs(qEnvironmentVariable("QV_DESK_CLOCK_OFFSET").toInt()));
    qv::notices::countStations(dm.IBD.connection(), kOutra, Clock::now());
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

TEST_F(DmTest, RepairIsRefusedWhileAnotherWorkstationHasTheFileWhateverItsClock) {
    start();
    const QString filesPattern = QStringLiteral("Quarvel.ABS*");
    for (const int offset : {-600, 600}) {
        SCOPED_TRACE(offset);
        OutraMesa outra(offset);
        ASSERT_TRUE(outra.ready()) << outra.p.readAllStandardError().toStdString();
        const QByteArray before = sha256(abs());
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        EXPECT_FALSE(dm.RepairDatabase());
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_TRUE(dialogs().messagesShown().front().startsWith(
            QStringLiteral("Existe(m) 1 usuário(s) na rede usando este banco de dados")))
            << dialogs().messagesShown().front().toStdString();
        EXPECT_EQ(sha256(abs()), before);
        EXPECT_EQ(QDir(qvtest::dataDir()).entryList({filesPattern}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Quarvel.ABS")});
        EXPECT_TRUE(dm.IBD.connected());
        EXPECT_TRUE(outra.finish());
    }
    // Both gone, their presence rows with them: the repair runs.
    conn().exec(QStringLiteral("DELETE FROM REDEUSERS WHERE ComputerID = ?"), {kOutra});
    dialogs().clearShown();
    EXPECT_TRUE(dm.RepairDatabase());
    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
        << dialogs().messagesShown().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(abs() + QStringLiteral(".bak")));
}

// Two holds of the lock in one process behave as two workstations.
TEST(DeskLock, AnExclusiveHoldWaitsForEveryOtherHolder) {
    const QString db = qvtest::tempPath(QStringLiteral("Lock.ABS"));
    QFile(db).open(QIODevice::WriteOnly);
    qv::sys::DeskLock a, b;
    ASSERT_TRUE(a.holdShared(db));
    ASSERT_TRUE(b.holdShared(db));
    EXPECT_FALSE(a.tryExclusive(db));
    b.release();
    EXPECT_TRUE(a.tryExclusive(db));
    EXPECT_FALSE(b.holdShared(db));
    a.backToShared();
    EXPECT_TRUE(b.holdShared(db));
    EXPECT_EQ(qv::sys::DeskLock::lockPath(db), qvtest::tempPath(QStringLiteral("Lock.lck")));
}
