// Data views kept in a layout: read through the checked read-only query; a refused one is named
// in the message, and a file carrying one is not loaded.
#include <QCryptographicHash>
#include <QFile>

#include "ReportFixture.h"
#include "platform/db/Database.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Renderer.h"

using namespace rt;

namespace {

// Each test gets a fresh keyed database with a HOSPEDE table of two rows and a UCTabUsers table,
// plus render options that point views at it with a policy forbidding tables that match UCTab*.
class DataViews : public ::testing::Test {
protected:
    void SetUp() override {
        dbPath = qvtest::tempPath(u("views.db"));
        db.setFileName(dbPath);
        db.setKey("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", true);
        db.open(true);
        db.connection().execScript(
            u("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6), HOS_HOSPEDE VARCHAR(40));"
              "INSERT INTO HOSPEDE VALUES ('000001', 'Ana');"
              "INSERT INTO HOSPEDE VALUES ('000002', 'Bia');"
              "CREATE TABLE UCTabUsers (UCLogin VARCHAR(20), UCPassword VARCHAR(64));"
              "INSERT INTO UCTabUsers VALUES ('admin', 'hash');"));
        options.database = &db;
        // The pattern UCTab* covers UCTabUsers, so any view that reads that table must be refused.
        options.viewPolicy.forbiddenTables = {u("UCTab*")};
    }
    // Builds a one-band layout whose report pipeline is the named view, and whose detail prints
    // that view's HOS_HOSPEDE column. The refused queries alias to HOS_HOSPEDE, so a missing
    // column cannot be what refuses them.
    Layout withView(const char* name, const char* sql) {
        Layout l;
        l.name = u("Pers");
        l.dataViews.push_back({u(name), u(sql), {}, {}, {}});
        l.report.pipeline = u(name);
        l.report.bands.push_back(
            band(BandKind::Detail, 5, {data("DBCampo", name, "HOS_HOSPEDE", 0, 0, 50, 5)}));
        return l;
    }
    // Returns the SHA-256 of the whole file. Comparing it before and after shows that nothing was
    // written to the database or layout file.
    QByteArray hashOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    QString dbPath;
    qv::db::Database db;
    RenderOptions options;
};

}  // namespace

TEST_F(DataViews, AnAllowedViewIsReadAndARefusedOneIsNamed) {
    PipelineSet pipes;
    const Document doc = render(
        withView("DVHospedes", "SELECT * FROM HOSPEDE ORDER BY HOS_HOSPEDE DESC"), pipes, options);
    // DESC order gives Bia before Ana, which shows the rows came from the view's own SQL.
    EXPECT_EQ(doc.pages[0].texts(), (QStringList{u("Bia"), u("Ana")}));

    const QByteArray before = hashOf(dbPath);
    // The three refusals are a forbidden table, a write statement, and a write appended as a
    // second statement after an allowed SELECT.
    const char* refused[] = {"SELECT UCLogin AS HOS_HOSPEDE FROM UCTabUsers", "DELETE FROM HOSPEDE",
                             "SELECT 1 AS HOS_HOSPEDE; DELETE FROM HOSPEDE"};
    for (const char* sql : refused) {
        // A new PipelineSet for each attempt, so each render starts with no pipelines.
        PipelineSet fresh;
        try {
            render(withView("DVSenhas", sql), fresh, options);
            // Reached only when render returned instead of throwing, meaning the query was not
            // refused.
            ADD_FAILURE() << sql;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u("\"DVSenhas\""))) << e.message().toStdString();
        }
    }
    // An unchanged file hash and a count still at 2 show that none of the DELETEs ran.
    EXPECT_EQ(hashOf(dbPath), before);
    EXPECT_EQ(db.connection().scalar(u("SELECT count(*) FROM HOSPEDE")).toInt(), 2);
}

TEST_F(DataViews, AFileCarryingARefusedViewIsNotLoaded) {
    const QString path = qvtest::tempPath(u("Pers.dft"));
    // saveLayout is given no view check, so the file on disk holds a view over the forbidden
    // table.
    saveLayout(withView("DVSenhas", "SELECT UCPassword AS HOS_HOSPEDE FROM UCTabUsers"), path);
    const QByteArray fileBefore = hashOf(path), dbBefore = hashOf(dbPath);
    Layout held = withView("DVHospedes", "SELECT * FROM HOSPEDE");
    // A copy taken before the load, used to show that a refused load leaves `held` exactly as it
    // was.
    const Layout kept = held;
    auto& dialogs = qvtest::dialogs();
    // Answers in advance the single message box the refused load shows.
    dialogs.answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(loadLayoutInto(held, path, checkedViews(db, options.viewPolicy)));
    ASSERT_EQ(dialogs.messagesShown().size(), 1);
    const QString shown = dialogs.messagesShown()[0];
    EXPECT_TRUE(shown.contains(path) && shown.contains(u("\"DVSenhas\""))) << shown.toStdString();
    EXPECT_TRUE(held == kept);
    EXPECT_EQ(hashOf(path), fileBefore);
    EXPECT_EQ(hashOf(dbPath), dbBefore);

    // A file whose views are allowed loads.
    saveLayout(kept, path);
    // After the file is overwritten with the allowed view, the same checker accepts it and the
    // load succeeds.
    EXPECT_TRUE(loadLayoutInto(held, path, checkedViews(db, options.viewPolicy)));
}
