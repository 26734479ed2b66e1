// Workstation notices and the worker thread. The data module is one workstation (station
// 0A1B2C3D); a second raw connection to the same file stands for the others.
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "data/module/DmFixture.h"
#include "data/network/FileCheck.h"
#include "data/network/Notices.h"
#include "data/network/RedeAvisos.h"
#include "data/network/TXThread.h"
#include "platform/system/Clock.h"
#include "platform/system/LockClaim.h"
#include "support/MainWindowStandIn.h"

using namespace dmtest;
using qv::sys::Clock;

namespace {

const QString kEsta = QStringLiteral("0A1B2C3D");
const QString kB = QStringLiteral("B0B0B0B0");
const QString kC = QStringLiteral("C0C0C0C0");

class NetTest : public DmTest {
protected:
    // The poll's clock: moved by the test only.
    std::shared_ptr<std::atomic<qint64>> fake = std::make_shared<std::atomic<qint64>>(0);
    std::unique_ptr<qv::db::Connection> other;

    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
        start();
        comp.SetRedeTempo([t = fake] { return t->load(); }, true);
        other = qv::db::Connection::open(abs(), keyed());
    }
    void TearDown() override {
        comp.ParaRede();
        other.reset();
    }

    RedeAvisos& avisos() { return comp.RedeEventos(); }

    // Moves the poll's clock to its next cycle and waits until the main thread has handled it.
    // Returns the cycle's (stations, failed).
    QList<QVariant> cycle() {
        QSignalSpy handled(&avisos(), &RedeAvisos::cycleHandled);
        const qint64 due = comp.RedeProximoCiclo();
        EXPECT_GE(due, 0);
        fake->store(due);
        comp.AcordaRede();
        EXPECT_TRUE(handled.wait(10000));
        return handled.isEmpty() ? QList<QVariant>() : handled.takeFirst();
    }

    // Another workstation counts itself (at the fixed clock unless told).
    void presence(const QString& id, const QDateTime& when = Clock::now()) {
        qv::notices::countStations(*other, id, when);
    }
    void post(const QString& to, const QString& msg) {
        qv::notices::writeNotices(*other, kB, to, msg, Clock::now());
    }

    // REDEMSG as "Slot=Msg", in the order written.
    QStringList notices() {
        QStringList out;
        qv::db::Statement st(*other,
                             QStringLiteral("SELECT Slot, Msg FROM REDEMSG ORDER BY rowid"));
        while (st.step()) out << st.value(0).toString() + QLatin1Char('=') + st.value(1).toString();
        return out;
    }
    QStringList stations() {
        QStringList out;
        qv::db::Statement st(*other, QStringLiteral("SELECT ComputerID FROM REDEUSERS ORDER BY 1"));
        while (st.step()) out << st.value(0).toString();
        return out;
    }
    void clearNetwork() {
        other->exec(QStringLiteral("DELETE FROM REDEUSERS"));
        other->exec(QStringLiteral("DELETE FROM REDEMSG"));
    }
    void addCategory(qv::db::Connection& c, const char* code) {
        insertRow(c, QStringLiteral("CATEGORIA"),
                  {{QStringLiteral("CAT_CODCATEGORIA"), QString::fromLatin1(code)},
                   {QStringLiteral("CAT_CATEGORIA"),
                    QStringLiteral("Categoria ") + QString::fromLatin1(code)}});
    }
};

}  // namespace

TEST_F(NetTest, RedeGravaDadosCommitsThenLeavesANoticeForEveryOtherWorkstation) {
    struct Case {
        QStringList others;  // workstations present besides this one (a repeat is a second row)
        QStringList expected;
    };
    const Case cases[] = {
        {{}, {}},  // alone: no notice at all
        {{kB}, {kB + QLatin1Char('=') + kEsta}},
        {{kB, kC, kB}, {kB + QLatin1Char('=') + kEsta, kC + QLatin1Char('=') + kEsta}},
    };
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.others.join(QLatin1Char(','))));
        clearNetwork();
        for (const QString& id : c.others)
            insertRow(*other, QStringLiteral("REDEUSERS"),
                      {{QStringLiteral("ComputerID"), id},
                       {QStringLiteral("LastUpdate"), qv::notices::momentText(Clock::now())}});

        const QByteArray cat = QByteArray::number(++code).rightJustified(6, '0');
        dm.IBD.startTransaction();
        addCategory(conn(), cat.constData());
        dm.RedeGravaDados();

        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(other
                      ->scalar(QStringLiteral(
                                   "SELECT COUNT(*) FROM CATEGORIA WHERE CAT_CODCATEGORIA = ?"),
                               {QString::fromLatin1(cat)})
                      .toInt(),
                  1);
        QStringList got = notices();
        got.sort();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(comp.DBConnectionsCount(), int(c.expected.size()) + 1);
    }

    // While the program closes now, nothing is announced.
    clearNetwork();
    presence(kB);
    qvtest::MainWindowStandIn main;
    main.closing = true;
    dm.RedeGravaDados();
    EXPECT_TRUE(notices().isEmpty());
}

// A save renews this workstation's row only when its last renewal is a minute old: the saves in
// between only read who is present, and a station gone for 5 minutes gets no notice.
TEST_F(NetTest, ASaveRenewsThisStationOnlyWhenItsRenewalIsOld) {
    clearNetwork();
    const auto own = [&] {
        return other
            ->scalar(QStringLiteral("SELECT LastUpdate FROM REDEUSERS WHERE ComputerID = ?"),
                     {kEsta})
            .toString();
    };
    const auto save = [&](const char* cat) {
        dm.IBD.startTransaction();
        addCategory(conn(), cat);
        dm.RedeGravaDados();
    };
    presence(kB);
    presence(kC, Clock::now().addSecs(-301));
    save("000901");  // never renewed by this program: registers itself
    EXPECT_EQ(own(), QStringLiteral("2024-05-10 10:00:00"));
    EXPECT_EQ(notices(), QStringList{kB + QLatin1Char('=') + kEsta});
    EXPECT_EQ(stations(), (QStringList{kEsta, kB}));  // the stale one went with the renewal

    presence(kC, Clock::now().addSecs(-301));
    Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 0, 59)));
    save("000902");
    EXPECT_EQ(own(), QStringLiteral("2024-05-10 10:00:00"));  // not written again
    EXPECT_EQ(notices(),
              (QStringList{kB + QLatin1Char('=') + kEsta, kB + QLatin1Char('=') + kEsta}));
    EXPECT_EQ(comp.DBConnectionsCount(), 2);

    Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 1)));
    save("000903");
    EXPECT_EQ(own(), QStringLiteral("2024-05-10 10:01:00"));
    EXPECT_EQ(stations(), (QStringList{kEsta, kB}));

    // A file opened again: the first save renews whatever the clock says.
    dm.IBD.close();
    dm.IBD.open();
    other->exec(QStringLiteral("DELETE FROM REDEUSERS WHERE ComputerID = ?"), {kEsta});
    save("000904");
    EXPECT_EQ(own(), QStringLiteral("2024-05-10 10:01:00"));
}

TEST_F(NetTest, PendingChangeNoticesCauseOneRefreshOnTheMainThread) {
    dm.TBCateg.open();
    ASSERT_EQ(dm.TBCateg.recordCount(), 0);
    presence(kB);
    addCategory(*other, "000001");  // the change made on B
    for (int i = 0; i < 3; ++i) post(kEsta, kB);
    post(kC, kB);  // someone else's notice stays
    int refreshes = 0;
    bool onMain = true;
    dm.TBCateg.afterRefresh = [&](qv::db::Dataset&) {
        ++refreshes;
        onMain = onMain && QThread::currentThread() == qApp->thread();
    };
    dm.MQryTBRecep.open();
    QSignalSpy outdated(&avisos(), &RedeAvisos::boardOutdated);
    QSignalSpy offered(&avisos(), &RedeAvisos::boardRefreshOffered);
    QSignalSpy closeNow(&avisos(), &RedeAvisos::closeNowRequested);

    comp.SetAvisaRede(true);
    const QList<QVariant> r = cycle();

    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].toInt(), 2);
    EXPECT_FALSE(r[1].toBool());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(dm.TBCateg.recordCount(), 1);
    EXPECT_EQ(outdated.count(), 1);
    EXPECT_EQ(offered.count(), 0);
    EXPECT_EQ(closeNow.count(), 0);
    EXPECT_EQ(notices(), QStringList{kC + QLatin1Char('=') + kB});
    EXPECT_TRUE(comp.AvisaRede());
    EXPECT_EQ(comp.DBConnectionsCount(), 2);

    // A cycle without notices refreshes nothing.
    cycle();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(outdated.count(), 1);
}

TEST_F(NetTest, RedeAtualizaDadosRefreshesBrowsingDatasetsAndTellsTheBoard) {
    struct Case {
        bool boardOpen;
        bool dialogOpen;
        int outdated, offered;
    };
    const Case cases[] = {{true, false, 1, 0}, {true, true, 0, 1}, {false, false, 0, 0}};
    dm.TBCateg.open();
    dm.QryCateg.open();
    int tableRefreshes = 0, queryRefreshes = 0;
    dm.TBCateg.afterRefresh = [&](qv::db::Dataset&) { ++tableRefreshes; };
    dm.QryCateg.afterRefresh = [&](qv::db::Dataset&) { ++queryRefreshes; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boardOpen ? (c.dialogOpen ? "board, dialog" : "board") : "no board");
        c.boardOpen ? dm.MQryTBRecep.open() : dm.MQryTBRecep.close();
        std::unique_ptr<QDialog> dialog;
        if (c.dialogOpen) {
            dialog = std::make_unique<QDialog>();
            dialog->show();
        }
        QSignalSpy outdated(&avisos(), &RedeAvisos::boardOutdated);
        QSignalSpy offered(&avisos(), &RedeAvisos::boardRefreshOffered);
        tableRefreshes = queryRefreshes = 0;
        dm.RedeAtualizaDados();
        EXPECT_EQ(tableRefreshes, 1);
        EXPECT_EQ(queryRefreshes, 1);
        EXPECT_EQ(outdated.count(), c.outdated);
        EXPECT_EQ(offered.count(), c.offered);
    }

    // A dataset being edited is left alone.
    addCategory(conn(), "000001");
    dm.TBCateg.close();
    dm.TBCateg.open();
    dm.TBCateg.edit();
    tableRefreshes = 0;
    dm.RedeAtualizaDados();
    EXPECT_EQ(tableRefreshes, 0);
    EXPECT_TRUE(dm.TBCateg.isEditing());
    dm.TBCateg.cancel();
}

TEST_F(NetTest, CloseOrderIsTakenAloneAndStopsThePoll) {
    for (const bool dialogOpen : {false, true}) {
        SCOPED_TRACE(dialogOpen ? "dialog open" : "no dialog");
        clearNetwork();
        presence(kB);
        post(kEsta, kB);
        post(kEsta, qv::notices::kCloseNow);
        post(kEsta, kC);  // written after the close order: stays

        dm.TBCateg.open();
        int refreshes = 0;
        dm.TBCateg.afterRefresh = [&](qv::db::Dataset&) { ++refreshes; };
        dm.MQryTBRecep.open();
        std::unique_ptr<QDialog> dialog;
        if (dialogOpen) {
            dialog = std::make_unique<QDialog>();
            dialog->show();
        }
        QSignalSpy outdated(&avisos(), &RedeAvisos::boardOutdated);
        QSignalSpy closeNow(&avisos(), &RedeAvisos::closeNowRequested);

        comp.SetAvisaRede(true);
        cycle();

        EXPECT_EQ(closeNow.count(), dialogOpen ? 0 : 1);
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(outdated.count(), 0);
        EXPECT_FALSE(comp.AvisaRede());
        EXPECT_EQ(notices(), QStringList{kEsta + QLatin1Char('=') + kC});
        comp.ParaRede();
        dm.TBCateg.afterRefresh = nullptr;
    }

    // Once the main window closes now, the poll is not switched on again.
    qvtest::MainWindowStandIn main;
    main.closing = true;
    comp.SetAvisaRede(true);
    EXPECT_FALSE(comp.AvisaRede());
}

TEST_F(NetTest, CadenceIsSixtySecondsAloneAndTenWithOthers) {
    comp.SetAvisaRede(true);
    EXPECT_EQ(comp.RedeProximoCiclo(), 60000);

    // Woken a moment early, the poll keeps waiting; the cycle then runs at 60 s.
    fake->store(59999);
    comp.AcordaRede();
    EXPECT_EQ(cycle().value(0).toInt(), 1);
    EXPECT_EQ(comp.RedeProximoCiclo(), 120000);
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_EQ(stations(), QStringList{kEsta});

    presence(kB);
    Clock::advance(60);
    EXPECT_EQ(cycle().value(0).toInt(), 2);
    EXPECT_EQ(comp.RedeProximoCiclo(), 130000);
    Clock::advance(10);
    EXPECT_EQ(cycle().value(0).toInt(), 2);
    EXPECT_EQ(comp.RedeProximoCiclo(), 140000);

    // B stopped renewing at 10:00:00; at 10:05:01 it is past the bound: gone, alone again.
    Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 5, 1)));
    EXPECT_EQ(cycle().value(0).toInt(), 1);
    EXPECT_EQ(comp.RedeProximoCiclo(), 200000);
    EXPECT_EQ(stations(), QStringList{kEsta});
}

TEST_F(NetTest, CountRemovesRowsWithoutIdOrDateAndStaleStations) {
    // Now is 10:00:00; the bound is 5 minutes.
    struct Row {
        QVariant id, lastUpdate, lastConnect;
    };
    const Row rows[] = {
        {QVariant(), QStringLiteral("2024-05-10 09:59:00"), QVariant()},  // no ID
        {QString(), QStringLiteral("2024-05-10 09:59:00"), QVariant()},   // empty ID
        {QStringLiteral("D0D0D0D0"), QVariant(), QVariant()},             // no date
        {QStringLiteral("E0E0E0E0"), QStringLiteral("2024-05-10 09:54:59"),
         QVariant()},  // 5 min 1 s
        {QStringLiteral("F0F0F0F0"), QStringLiteral("2024-05-10 09:55:00"),
         QVariant()},                                             // exactly 5 min
        {kB, QStringLiteral("2024-05-10 09:59:50"), QVariant()},  // twice: one station
        {kB, QStringLiteral("2024-05-10 09:59:50"), QVariant()},
        {kEsta, QStringLiteral("2024-05-10 08:00:00"),
         QStringLiteral("2024-05-10 07:00:00")},  // this one: renewed
    };
    for (const Row& r : rows)
        other->exec(
            QStringLiteral(
                "INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) VALUES (?, ?, ?)"),
            {r.id, r.lastUpdate, r.lastConnect});

    EXPECT_EQ(comp.GetDBConnectionsCount(), 3);
    EXPECT_EQ(comp.DBConnectionsCount(), 3);
    EXPECT_EQ(stations(), (QStringList{kEsta, kB, kB, QStringLiteral("F0F0F0F0")}));
    EXPECT_EQ(
        other
            ->scalar(
                QStringLiteral(
                    "SELECT LastUpdate || '|' || LastConnect FROM REDEUSERS WHERE ComputerID = ?"),
                {kEsta})
            .toString(),
        QStringLiteral("2024-05-10 10:00:00|2024-05-10 07:00:00"));

    // A first count registers the workstation.
    clearNetwork();
    EXPECT_EQ(comp.GetDBConnectionsCount(), 1);
    EXPECT_EQ(
        other
            ->scalar(
                QStringLiteral(
                    "SELECT LastUpdate || '|' || LastConnect FROM REDEUSERS WHERE ComputerID = ?"),
                {kEsta})
            .toString(),
        QStringLiteral("2024-05-10 10:00:00|2024-05-10 10:00:00"));

    // With the database closed: the last count.
    presence(kB);
    EXPECT_EQ(comp.GetDBConnectionsCount(), 2);
    comp.FechaBD();
    EXPECT_EQ(comp.GetDBConnectionsCount(), 2);
}

TEST_F(NetTest, SwitchingOnAgainKeepsTheOnePollAndItsCadence) {
    comp.SetAvisaRede(true);
    TXThread* const poll = comp.XThread();
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->task(), 1);
    comp.SetAvisaRede(true);

    // A board rebuild half-way through the first wait pauses and resumes it.
    fake->store(30000);
    dm.FechaAbre(dm.QryTBRecep);
    EXPECT_TRUE(comp.AvisaRede());
    EXPECT_EQ(comp.XThread(), poll);
    EXPECT_EQ(comp.RedePollsIniciados(), 1);
    EXPECT_EQ(comp.RedeProximoCiclo(), 60000);

    // Paused when the cycle falls due: it runs as soon as the poll is on again.
    comp.SetAvisaRede(false);
    fake->store(60000);
    comp.AcordaRede();
    QSignalSpy handled(&avisos(), &RedeAvisos::cycleHandled);
    comp.SetAvisaRede(true);
    ASSERT_TRUE(handled.wait(10000));
    EXPECT_EQ(comp.RedeProximoCiclo(), 120000);
    EXPECT_EQ(comp.RedePollsIniciados(), 1);
}

// The start holds the poll's worker (its connection and its file check) until the main window is
// painted: switched on meanwhile, it starts only when released, with its cadence from then.
TEST_F(NetTest, TheStartsDeferralHoldsThePollsWorkerUntilReleased) {
    comp.AdiaRede();
    comp.SetAvisaRede(true);
    dm.FechaAbre(dm.QryTBRecep);  // a board build switches it off and on again
    EXPECT_TRUE(comp.AvisaRede());
    EXPECT_TRUE(comp.RedeAdiada());
    EXPECT_EQ(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedePollsIniciados(), 0);
    EXPECT_EQ(comp.RedeProximoCiclo(), -1);

    fake->store(5000);
    comp.LiberaRede();
    EXPECT_FALSE(comp.RedeAdiada());
    ASSERT_NE(comp.XThread(), nullptr);
    EXPECT_EQ(comp.XThread()->task(), 1);
    EXPECT_EQ(comp.RedePollsIniciados(), 1);
    EXPECT_EQ(comp.RedeProximoCiclo(), 5000 + qv::notices::kFirstWaitMs);
    comp.LiberaRede();  // released once: nothing more starts
    EXPECT_EQ(comp.RedePollsIniciados(), 1);
}

TEST_F(NetTest, APollSwitchedOffWhenReleasedStartsWhenSwitchedOn) {
    comp.AdiaRede();
    comp.SetAvisaRede(true);
    comp.SetAvisaRede(false);
    comp.LiberaRede();
    EXPECT_EQ(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedePollsIniciados(), 0);
    comp.SetAvisaRede(true);
    ASSERT_NE(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedePollsIniciados(), 1);
}

TEST_F(NetTest, AFailedCycleSwitchesThePollOff) {
    presence(kB);
    comp.SetAvisaRede(true);
    other->exec(QStringLiteral("DROP TABLE REDEMSG"));
    const QList<QVariant> r = cycle();
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[1].toBool());
    EXPECT_FALSE(comp.AvisaRede());
}

// The day's claim held by another (a machine gone, its lock kept by the share): the start's check
// waits for it beside the poll, which reads the other workstations' notices meanwhile; once the
// claim is let go the check is made.
TEST_F(NetTest, ThePollReadsNoticesWhileTheDaysCheckWaitsForItsClaim) {
    qv::sys::LockClaim held;
    ASSERT_TRUE(held.take(abs(), qv::notices::kDayCheckClaim));
    presence(kB);
    post(kEsta, QStringLiteral("Hospedes"));
    comp.SetAvisaRede(true);

    const QList<QVariant> r = cycle();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].toInt(), 2);
    EXPECT_FALSE(r[1].toBool());
    EXPECT_EQ(notices(), QStringList());  // this workstation's notice taken
    EXPECT_FALSE(comp.RedeVerificou());

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return comp.RedeVerificou(); }, 60000));
    EXPECT_EQ(qv::notices::readDayCheck(*other, Clock::now()).state, qv::notices::DayCheck::Passed);
}

TEST_F(NetTest, ClosingTheDatabaseJoinsTheWorker) {
    // Through FechaBD: this workstation's row goes too.
    presence(kB);
    comp.SetAvisaRede(true);
    ASSERT_NE(comp.XThread(), nullptr);
    comp.FechaBD();
    EXPECT_EQ(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedeProximoCiclo(), -1);
    EXPECT_FALSE(comp.AvisaRede());
    EXPECT_FALSE(dm.IBD.connected());
    EXPECT_EQ(stations(), QStringList{kB});

    // A close by anyone else (a repair, a switch of file) joins it as well; the poll, still
    // switched on, starts afresh when the database opens again.
    dm.IBD.open();
    EXPECT_EQ(comp.XThread(), nullptr);
    comp.SetAvisaRede(true);
    ASSERT_NE(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedePollsIniciados(), 2);
    dm.IBD.close();
    EXPECT_EQ(comp.XThread(), nullptr);
    EXPECT_EQ(comp.RedeProximoCiclo(), -1);
    EXPECT_TRUE(comp.AvisaRede());
    dm.IBD.open();
    EXPECT_EQ(comp.RedePollsIniciados(), 3);
    EXPECT_NE(comp.XThread(), nullptr);
}

TEST_F(NetTest, OtherTasksRunOnTheirOwnThreadAndStopWhenAsked) {
    std::atomic<int> seen{0};
    std::thread::id worker;
    comp.ThreadXTarefas[7] = [&](TXThread& t) {
        seen = t.task();
        worker = std::this_thread::get_id();
    };
    comp.ThreadXSelect(7);
    ASSERT_NE(comp.XThread(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return comp.XThread() == nullptr; }, 10000));
    EXPECT_EQ(seen.load(), 7);
    EXPECT_NE(worker, std::this_thread::get_id());

    // A task that runs until it is told to stop is joined by ParaRede.
    std::atomic<bool> stopped{false};
    comp.ThreadXTarefas[8] = [&](TXThread& t) {
        while (!t.stopRequested()) std::this_thread::yield();
        stopped = true;
    };
    comp.ThreadXSelect(8);
    ASSERT_NE(comp.XThread(), nullptr);
    comp.ParaRede();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(comp.XThread(), nullptr);

    // A task without work starts nothing.
    comp.ThreadXSelect(9);
    EXPECT_EQ(comp.XThread(), nullptr);
}

TEST_F(NetTest, ARuleSaveAndItsNoticesAreOneCommit) {
    clearNetwork();
    presence(kB);
    dm.TBCateg.open();
    const quint64 before = conn().commits();
    dm.TBCateg.append();
    dm.TBCateg.field(QStringLiteral("CAT_CATEGORIA")).setAsString(QStringLiteral("Luxo"));
    dm.TBCateg.post();
    EXPECT_EQ(conn().commits() - before, 1u);
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(notices(), QStringList{kB + QLatin1Char('=') + kEsta});
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT CAT_CATEGORIA FROM CATEGORIA")).toString(),
              QStringLiteral("Luxo"));
}
