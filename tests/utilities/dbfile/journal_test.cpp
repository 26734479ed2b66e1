// What replaces the database file faces a journal left by a writer killed in the middle of its
// transaction (its changes already in the file): the restore, the repair and the move each leave
// a file the stock tool finds sound, holding what it should and no journal beside it. A restore
// whose new file fails its check in place keeps the old file and says so.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "data/module/DmFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/FileReplace.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using dmtest::bytesOf;
using dmtest::kRawKey;

namespace {

class Journal : public dmtest::DmTest {
protected:
    QString db = qvtest::dataDir() + QStringLiteral("/Quarvel.ABS");

    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(QDate(2025, 7, 3), QTime(9, 5)));
        start();
        // Enough pages for a writer with a one-page cache to reach the file before its commit.
        qv::db::Connection& c = dm.IBD.connection();
        c.exec(QStringLiteral("CREATE TABLE MARCAS (ID INTEGER PRIMARY KEY, QUANDO TEXT)"));
        mark(QStringLiteral("antes"));
    }
    void mark(const QString& when) {
        qv::db::Connection& c = dm.IBD.connection();
        qv::db::Transaction t(c);
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO MARCAS (QUANDO) VALUES (?)"),
                   {when + QString(300, QLatin1Char('.'))});
        t.commit();
    }
    // The kinds of rows a file holds, in order, each with its count.
    static QStringList marks(const QString& file) {
        auto c = qv::db::Connection::open(file, dmtest::keyed());
        QStringList out;
        qv::db::Statement st(*c, QStringLiteral("SELECT substr(QUANDO, 1, 5), count(*) FROM MARCAS "
                                                "GROUP BY 1 ORDER BY 1"));
        while (st.step()) out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString();
        return out;
    }
    // This desk closes the file; a writer is killed in the middle of changing every row.
    void killedWriter() {
        comp.FechaBD();
        ASSERT_TRUE(qvtest::killedWriter(
            db, kRawKey, QStringLiteral("UPDATE MARCAS SET QUANDO = 'morto' || QUANDO;")));
    }
};

}  // namespace

TEST_F(Journal, RestoreRepairAndMoveLeaveASoundFileWithoutAForeignJournal) {
    const QString elsewhere = qvtest::tempPath(QStringLiteral("novo"));
    QDir().mkpath(elsewhere);
    const struct {
        const char* what;
        std::function<QString()> run;  // the file the desk works on afterwards
        QStringList marks;
    } flows[] = {
        {"restore",
         [&] {
             EXPECT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
             const QString archive =
                 qvtest::dataDir() + QStringLiteral("/Backups/QuarvelBackUp5.zip");
             mark(QStringLiteral("depois"));
             killedWriter();
             qvtest::dialogs().answerMessage(qv::dlg::Yes);
             EXPECT_TRUE(comp.RestauraBackUp(archive)) << qPrintable(comp.UltimoBackUpMensagem);
             return db;
         },
         {QStringLiteral("antes 200")}},
        {"repair",
         [&] {
             mark(QStringLiteral("depois"));
             killedWriter();
             EXPECT_TRUE(dm.RepairDatabase());
             return db;
         },
         {QStringLiteral("antes 200"), QStringLiteral("depoi 200")}},
        {"move",
         [&] {
             mark(QStringLiteral("depois"));
             killedWriter();
             dm.ArqABS = db;
             qvtest::dialogs().answerFiles({elsewhere});
             qvtest::dialogs().answerMessage(qv::dlg::Ok);
             EXPECT_TRUE(comp.MoveBancoDados());
             EXPECT_FALSE(QFileInfo::exists(db)) << "the old file goes";
             EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("-journal"))) << "with its journal";
             return elsewhere + QStringLiteral("/Quarvel.ABS");
         },
         {QStringLiteral("antes 200"), QStringLiteral("depoi 200")}},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.what);
        const QString file = flow.run();
        comp.FechaBD();
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        EXPECT_EQ(qvtest::integrityCheck(file, kRawKey), QStringLiteral("ok"));
        EXPECT_EQ(marks(file), flow.marks) << "the killed write is not in the file";
        if (file != db) break;  // the move comes last
        // The next flow starts from this desk's file as the flow left it.
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"), db);
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        dm.IBD.connection().exec(QStringLiteral("DELETE FROM MARCAS WHERE QUANDO LIKE 'depois%'"));
    }
}

TEST_F(Journal, ARestoreFailingInPlaceKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    const QString archive = qvtest::dataDir() + QStringLiteral("/Backups/QuarvelBackUp5.zip");
    mark(QStringLiteral("depois"));
    comp.FechaBD();
    const QByteArray before = bytesOf(db);
    qv::db::setReplaceCheckHook([](const QString& placed) {
        QFile f(placed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(3 * 4096 + 200);
        f.write(QByteArray(64, '\x33'));
    });
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(comp.RestauraBackUp(archive));
    qv::db::setReplaceCheckHook({});
    const QStringList shown = qvtest::dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1],
              QStringLiteral("O banco de dados restaurado não passou na verificação no "
                             "lugar do banco de dados atual, que foi mantido como estava; "
                             "a restauração não foi efetuada!"));
    EXPECT_EQ(bytesOf(db), before);
    EXPECT_EQ(marks(db), (QStringList{QStringLiteral("antes 200"), QStringLiteral("depoi 200")}));
    EXPECT_EQ(QDir(qvtest::dataDir())
                  .entryList({QStringLiteral("Quarvel.ABS?*"), QStringLiteral(".*restore")},
                             QDir::Files | QDir::Hidden),
              QStringList{})
        << "no copy is left beside it";
}
