// A save or delete that fails after its rule opened the write transaction gives the file back at
// once: another workstation (a second connection that does not wait) can write right away.
#include <functional>

#include "RegFixture.h"
#include "data/registers/RegisterRules.h"
#include "platform/db/DbError.h"

using namespace regtest;
using qv::db::Dataset;
using qv::db::DataSetState;
using qv::db::ErrorKind;

namespace {

struct FailCase {
    const char* what;
    std::function<void()> prepare;  // rows and the record being edited
    std::function<void()> act;      // the operation that fails
    ErrorKind error;
    DataSetState stateAfter;
};

}  // namespace

class FalhaNaGravacao : public Regras {
protected:
    std::unique_ptr<qv::db::Connection> b;  // the other workstation; it never waits for a lock

    void SetUp() override {
        Regras::SetUp();
        qv::db::OpenOptions o = dmtest::keyed();
        o.busyTimeoutMs = 0;
        b = qv::db::Connection::open(abs(), o);
    }
    void TearDown() override { b.reset(); }

    // B saves a bank of its own; false when the file is locked.
    bool bGrava(const char* code) {
        try {
            qv::db::Transaction t(*b);
            b->exec(u8("INSERT INTO ACADBANC (CODIGO, NOME) VALUES (?, ?)"),
                    {u8(code), u8("Banco B")});
            t.commit();
            return true;
        } catch (const qv::db::DbError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Busy) << qPrintable(e.message());
            return false;
        }
    }
    qint64 count(const char* sql) { return value(u8(sql)).toLongLong(); }
};

TEST_F(FalhaNaGravacao, TheRuleTransactionIsRolledBackAndTheOtherWorkstationWritesAtOnce) {
    Dataset& hosp = dm.TBHosp;
    Dataset& bancos = dm.TBBancos;
    const std::vector<FailCase> cases = {
        {"a new guest without a name (required field)",
         [&] {
             hosp.open();
             hosp.append();
             hosp.field(u8("HOS_CIDADE")).setAsString(u8("Lages"));
         },
         [&] { hosp.post(); }, ErrorKind::RequiredField, DataSetState::Insert},
        {"a new guest under a code that exists (constraint)",
         [&] {
             guest("000007", "Ana");
             hosp.open();
             hosp.append();
             hosp.field(u8("HOS_CODHOSPEDE")).setAsString(u8("000007"));
             hosp.field(u8("HOS_HOSPEDE")).setAsString(u8("Bruno"));
         },
         [&] { hosp.post(); }, ErrorKind::Constraint, DataSetState::Insert},
        {"a guest changed meanwhile by the other workstation",
         [&] {
             guest("000008", "Carla");
             client("000008", "Carla");
             hosp.open();
             ASSERT_TRUE(hosp.locate(u8("HOS_CODHOSPEDE"), u8("000008")));
             hosp.edit();
             hosp.field(u8("HOS_CIDADE")).setAsString(u8("Itajaí"));
             b->exec(
                 u8("UPDATE HOSPEDE SET HOS_HOSPEDE = 'Carla B' WHERE HOS_CODHOSPEDE = '000008'"));
         },
         [&] { hosp.post(); }, ErrorKind::RecordChanged, DataSetState::Edit},
        {"a guest deleted meanwhile by the other workstation",
         [&] {
             guest("000009", "Davi");
             client("000009", "Davi");
             hosp.open();
             ASSERT_TRUE(hosp.locate(u8("HOS_CODHOSPEDE"), u8("000009")));
             b->exec(u8("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000009'"));
         },
         [&] { hosp.remove(); }, ErrorKind::RecordDeleted, DataSetState::Browse},
        {"a bank under a code that exists (auxiliary register)",
         [&] {
             insert("ACADBANC", {{u8("CODIGO"), u8("001")}, {u8("NOME"), u8("Banco A")}});
             bancos.open();
             bancos.append();
             bancos.field(u8("CODIGO")).setAsString(u8("001"));
             bancos.field(u8("NOME")).setAsString(u8("Outro"));
         },
         [&] { bancos.post(); }, ErrorKind::Constraint, DataSetState::Insert},
    };
    int n = 0;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray code = QByteArray::number(900 + n++);
        c.prepare();
        try {
            c.act();
            ADD_FAILURE() << "the operation did not fail";
        } catch (const qv::db::DbError& e) {
            EXPECT_EQ(e.kind(), c.error) << qPrintable(e.message());
        }
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_FALSE(dm.RegraPendente(hosp));
        EXPECT_FALSE(dm.RegraPendente(bancos));
        EXPECT_TRUE(bGrava(code.constData()));
        // The record stays as the user left it, to be mended or cancelled.
        Dataset& ds = hosp.active() ? hosp : bancos;
        EXPECT_EQ(ds.state(), c.stateAfter);
        ds.cancel();
        ds.close();
    }
    // The delete that failed took nothing with it: the client twin is still there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACADCLIE WHERE CODIGO = '000009'"), 1);
    // Nothing of the failed saves reached the file.
    EXPECT_EQ(count("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_HOSPEDE = 'Bruno'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_CIDADE = 'Itajaí'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACADBANC WHERE NOME = 'Outro'"), 0);
}

TEST_F(FalhaNaGravacao, AfterTheFailureTheSameRecordCanBeMendedAndSaved) {
    dm.TBHosp.open();
    dm.TBHosp.append();
    EXPECT_THROW(dm.TBHosp.post(), qv::db::DbError);
    ASSERT_TRUE(bGrava("901"));
    dm.TBHosp.field(u8("HOS_HOSPEDE")).setAsString(u8("Elisa"));
    dm.TBHosp.post();
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACADCLIE WHERE NOME = 'Elisa'"), 1);
    EXPECT_TRUE(bGrava("902"));
}

// A save whose lock wait ran out at its commit: the edit is begun again over the same row as the
// file holds it, with the values typed; a row another workstation deleted meanwhile takes
// nothing, and no other row is put in edit with them.
TEST_F(FalhaNaGravacao, ALockWaitThatRanOutPutsWhatWasTypedBackOverTheSameRowOnly) {
    Dataset& hosp = dm.TBHosp;
    const Dataset::Handler afterPost = hosp.afterPost;
    bool deleted = false;
    hosp.afterPost = qv::rules::afterRule(qv::part<DMRegisters>(), [](Dataset&) {
        throw qv::db::DbError(ErrorKind::Busy, u8("database is locked"), 5, 5);
    });
    // The other workstation's delete lands between the rollback and the rows read again.
    hosp.beforeRefresh = [&](Dataset&) {
        if (deleted) b->exec(u8("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000002'"));
    };
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the row deleted meanwhile" : "the row still there");
        deleted = false;
        conn().exec(u8("DELETE FROM HOSPEDE"));
        for (const char* code : {"000001", "000002", "000003"}) guest(code, "Hóspede");
        if (!hosp.active()) hosp.open();
        hosp.refresh();
        ASSERT_TRUE(hosp.locate(u8("HOS_CODHOSPEDE"), u8("000002")));
        hosp.edit();
        hosp.field(u8("HOS_TELEFONE")).setAsString(u8("5559999"));
        deleted = gone;
        EXPECT_THROW(hosp.post(), qv::db::DbError);
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(count("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_TELEFONE IS NOT NULL"), 0);
        if (gone) {
            EXPECT_FALSE(hosp.isEditing());
        } else {
            EXPECT_EQ(hosp.state(), DataSetState::Edit);
            EXPECT_EQ(hosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000002"));
            EXPECT_EQ(hosp.field(u8("HOS_TELEFONE")).asString(), u8("5559999"));
            hosp.cancel();
        }
    }
    hosp.beforeRefresh = nullptr;
    hosp.afterPost = afterPost;
}
