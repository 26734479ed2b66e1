// The next numbers of the numbered columns: never given again after their row is deleted, from
// the highest code on a file without counters, padded as the column is wide, and found by index
// probes only.
#include "data/Numbering.h"
#include "DmFixture.h"
#include "shell/users/UserControl.h"

using namespace dmtest;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Every column the program numbers: the front desk's, the stock's, the products' and the
// registers' of the register table.
QList<qv::numbering::Column> numberedColumns() {
    QList<qv::numbering::Column> out = {
        {u8("HOSPEDE"), u8("HOS_CODHOSPEDE")},
        {u8("ACADCLIE"), u8("CODIGO")},
        {u8("APARTAMENTO"), u8("APA_CODAPARTAMENTO")},
        {u8("APARTAMENTO"), u8("APA_SHOWORDER")},
        {u8("CATEGORIA"), u8("CAT_CODCATEGORIA")},
        {u8("RESERVAS"), u8("RES_CODRESERVA")},
        {u8("ENTRAHOSPEDE"), u8("ENT_CODENTRADA")},
        {u8("PRODUTO"), u8("PRO_CODPRODUTO")},
        {u8("ACADPROD"), u8("CODIGO")},
        {u8("ACADPROD"), u8("CODPRODUTO")},
        {u8("ESTQPROD"), u8("CONTROLE")},
        {u8("BAR"), u8("BAR_CONTROLE")},
        {u8("LIGACAO"), u8("LIG_CONTROLE")},
        {u8("UCTabUsers"), u8("UCIdUser")},
        {u8("UCTabMSGs"), u8("IdMsg")},
        {u8("PAGAMENTOS"), u8("CodRecor")},
    };
    return out + qv::numbering::registerColumns();
}

class Numeracao : public DmTest {
protected:
    void SetUp() override { start(); }

    // A row of the table holding `code` in the column (integer columns get the number).
    void row(const QString& table, const QString& column, const QString& code, bool integer) {
        insertRow(conn(), table, {{column, integer ? QVariant(code.toLongLong()) : code}});
    }
    // The code taken and written, as a save does: one transaction.
    QString saved(const QString& table, const QString& column, bool integer) {
        qv::db::Transaction t(conn());
        const QString code = DMData::takeCode(conn(), column, table);
        row(table, column, code, integer);
        t.commit();
        return code;
    }
};

}  // namespace

// Per numbered table: the next code is one above the highest, padded to the column's width; once
// the highest row is deleted the next is still above it (the deleted number may still be held
// elsewhere); a peek writes nothing, so it gives the same code twice.
TEST_F(Numeracao, ADeletedHighestNumberIsNeverGivenAgain) {
    struct Case {
        const char* table;
        const char* column;
        bool integer;
        QStringList existing;
        const char* first;   // the next code at the start
        const char* second;  // the next after that one was saved and deleted
    } cases[] = {
        {"BAR", "BAR_CONTROLE", true, {"7", "3"}, "8", "9"},
        {"LIGACAO", "LIG_CONTROLE", true, {"2"}, "3", "4"},
        {"ESTQPROD", "CONTROLE", true, {}, "1", "2"},
        {"ENTRAHOSPEDE", "ENT_CODENTRADA", false, {"000041", "000007", "A1"}, "000042", "000043"},
        {"RESERVAS", "RES_CODRESERVA", false, {"000009"}, "000010", "000011"},
        {"HOSPEDE", "HOS_CODHOSPEDE", false, {"999998"}, "999999", "1000000"},
        {"ACADPROD", "CODIGO", false, {"0000000000012"}, "0000000000013", "0000000000014"},
        {"ACADVEND", "CODIGO", false, {"000001"}, "000002", "000003"},
        {"CONF", "CON_CONTROLE", true, {"5"}, "6", "7"},
    };
    for (const Case& c : cases) {
        const QString table = u8(c.table), column = u8(c.column);
        SCOPED_TRACE(qPrintable(table + u8(".") + column));
        conn().exec(u8("DELETE FROM %1").arg(table));
        for (const QString& code : c.existing) row(table, column, code, c.integer);

        EXPECT_EQ(dm.Maximo(column, table), u8(c.first));
        EXPECT_EQ(dm.Maximo(column, table), u8(c.first));
        const QString taken = saved(table, column, c.integer);
        EXPECT_EQ(taken, u8(c.first));
        conn().exec(u8("DELETE FROM %1 WHERE %2 = ?").arg(table, column),
                    {c.integer ? QVariant(taken.toLongLong()) : QVariant(taken)});
        EXPECT_EQ(dm.Maximo(column, table), u8(c.second));
        EXPECT_EQ(saved(table, column, c.integer), u8(c.second));
    }
    // A code taken in a transaction that is rolled back was never given.
    {
        qv::db::Transaction t(conn());
        EXPECT_EQ(DMData::takeCode(conn(), u8("LIG_CONTROLE"), u8("LIGACAO")), u8("5"));
    }
    EXPECT_EQ(dm.Maximo(u8("LIG_CONTROLE"), u8("LIGACAO")), u8("5"));
}

// A line's number that only a stock exit still holds is never given to a new line.
TEST_F(Numeracao, ALineNumberAnExitStillHoldsIsNeverGivenAgain) {
    insertRow(
        conn(), u8("ESTQPROD"),
        {{u8("PRODUTO"), u8("0000000000001")}, {u8("CONTROLE"), 1}, {u8("BAR_CONTROLE"), 12}});
    row(u8("BAR"), u8("BAR_CONTROLE"), u8("4"), true);
    EXPECT_EQ(dm.Maximo(u8("BAR_CONTROLE"), u8("BAR")), u8("13"));
}

// A file whose counters are empty (made before them): a number another table still names, its
// own row gone, is not given again: a user's by its log lines, messages, rights and logons (in
// the users component's tables and in the older ones), a message's by the older messages, a
// line's by its stock exit, a stay's or a reservation's by a payment row. The highest of them all
// counts; a provisional key in a referring column hides none.
TEST_F(Numeracao, ANumberStillNamedElsewhereIsNotGivenAgainOnAFileWithoutCounters) {
    qv::uc::UserControl::CriaTabelas(conn());
    struct Case {
        const char* table;
        const char* column;
        const char* byTable;
        const char* byColumn;
    } cases[] = {
        {"UCTabUsers", "UCIdUser", "UCTabLog", "IDUSER"},
        {"UCTabUsers", "UCIdUser", "UCTabMSGs", "UsrFrom"},
        {"UCTabUsers", "UCIdUser", "UCTabMSGs", "UsrTo"},
        {"UCTabUsers", "UCIdUser", "UCTabRights", "UCIdUser"},
        {"UCTabUsers", "UCIdUser", "UCTabUsersLogged", "UCIdUser"},
        {"UCTabUsers", "UCIdUser", "UCUSERS", "IDUSER"},
        {"UCTabUsers", "UCIdUser", "UCLOG", "IDUSER"},
        {"UCTabUsers", "UCIdUser", "UCMSG", "USRFROM"},
        {"UCTabUsers", "UCIdUser", "UCMSG", "USRTO"},
        {"UCTabMSGs", "IdMsg", "UCMSG", "IDMSG"},
        {"BAR", "BAR_CONTROLE", "ESTQPROD", "BAR_CONTROLE"},
        {"ENTRAHOSPEDE", "ENT_CODENTRADA", "PAGAMENTOS", "CodEntrada"},
        {"RESERVAS", "RES_CODRESERVA", "PAGAMENTOS", "CodReserva"},
    };
    const auto clear = [&] {
        for (const Case& c : cases) {
            conn().exec(u8("DELETE FROM %1").arg(u8(c.table)));
            conn().exec(u8("DELETE FROM %1").arg(u8(c.byTable)));
        }
        conn().exec(u8("DELETE FROM QV_NUMERACAO"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.byTable) + "." + c.byColumn);
        clear();
        // The numbered table's own highest is 3; the number still named is 57.
        insertRow(conn(), u8(c.table), {{u8(c.column), 3}});
        insertRow(conn(), u8(c.byTable), {{u8(c.byColumn), 57}});
        EXPECT_EQ(qv::numbering::next(conn(), u8(c.table), u8(c.column)), 58);
        qv::db::Transaction t(conn());
        EXPECT_EQ(qv::numbering::take(conn(), u8(c.table), u8(c.column)), 58);
        t.commit();
        conn().exec(u8("DELETE FROM %1").arg(u8(c.byTable)));
        EXPECT_EQ(qv::numbering::next(conn(), u8(c.table), u8(c.column)), 59);
    }
    // Several name numbers: the highest of them all.
    clear();
    insertRow(conn(), u8("UCTabUsers"), {{u8("UCIdUser"), 2}});
    insertRow(conn(), u8("UCTabLog"), {{u8("IDUSER"), 9}});
    insertRow(conn(), u8("UCMSG"), {{u8("USRTO"), 12}});
    insertRow(conn(), u8("UCTabMSGs"), {{u8("UsrFrom"), 7}});
    EXPECT_EQ(qv::numbering::next(conn(), u8("UCTabUsers"), u8("UCIdUser")), 13);
    insertRow(conn(), u8("ENTRAHOSPEDE"), {{u8("ENT_CODENTRADA"), u8("000002")}});
    insertRow(conn(), u8("PAGAMENTOS"), {{u8("CodEntrada"), u8("000041")}});
    insertRow(conn(), u8("PAGAMENTOS"), {{u8("CodEntrada"), u8("~AB12C")}});
    EXPECT_EQ(DMData::Maximo(conn(), u8("ENT_CODENTRADA"), u8("ENTRAHOSPEDE")), u8("000042"));
}

// A file without the counters (an older file, or one of this version made before them): numbers
// on from its highest codes, taking a code writes nothing there, and the next start adds the
// counters empty, without changing a number; the table's numbers go on from there.
TEST_F(Numeracao, AFileWithoutCountersNumbersOnFromItsHighestCode) {
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current version" : "older version");
        conn().exec(u8("DELETE FROM RESERVAS"));
        conn().exec(u8("DROP TABLE QV_NUMERACAO"));
        conn().exec(u8("UPDATE VERSAO SET NumVers = ?"), {current ? comp.GetVersion() : u8("0")});
        row(u8("RESERVAS"), u8("RES_CODRESERVA"), u8("000041"), false);
        EXPECT_EQ(dm.Maximo(u8("RES_CODRESERVA"), u8("RESERVAS")), u8("000042"));
        EXPECT_EQ(saved(u8("RESERVAS"), u8("RES_CODRESERVA"), false), u8("000042"));

        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        ASSERT_TRUE(conn().tableExists(u8("QV_NUMERACAO")));
        EXPECT_EQ(count(u8("SELECT COUNT(*) FROM QV_NUMERACAO")), 0);
        EXPECT_EQ(dm.Maximo(u8("RES_CODRESERVA"), u8("RESERVAS")), u8("000043"));
        EXPECT_EQ(saved(u8("RESERVAS"), u8("RES_CODRESERVA"), false), u8("000043"));
        conn().exec(u8("DELETE FROM RESERVAS WHERE RES_CODRESERVA = '000043'"));
        EXPECT_EQ(dm.Maximo(u8("RES_CODRESERVA"), u8("RESERVAS")), u8("000044"));
    }
}

// No statement of any column's numbering reads the table: each is an index probe (the counters'
// key, a partial index on the codes' numeric value, an indexed column's MAX), never a scan or a
// sort, on a new file and on one the upgrade gave its indexes.
TEST_F(Numeracao, EveryNumberIsAnIndexProbe) {
    qv::uc::UserControl::CriaTabelas(conn());  // the users component's tables, with their indexes
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "upgraded file" : "new file");
        if (upgraded) {
            for (const auto& d : quarvel::schema::indexDefs() + qv::numbering::registerIndexes())
                conn().exec(u8("DROP INDEX \"%1\"").arg(d.name));
            conn().exec(u8("DROP TABLE QV_NUMERACAO"));
            conn().exec(u8("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
            dm.ConfigDB();
            ASSERT_TRUE(dm.IBD.connected());
        }
        for (const qv::numbering::Column& k : numberedColumns()) {
            for (const QString& sql : qv::numbering::statements(k.table, k.column)) {
                SCOPED_TRACE(qPrintable(sql));
                QStringList steps;
                qv::db::Statement st(conn(), u8("EXPLAIN QUERY PLAN ") + sql);
                for (int i = 1; i <= st.parameterCount(); ++i) st.bind(i, 1);
                while (st.step()) steps << st.value(3).toString();
                const QString plan = steps.join(u8(" | "));
                EXPECT_FALSE(plan.contains(u8("SCAN"))) << qPrintable(plan);
                EXPECT_FALSE(plan.contains(u8("TEMP B-TREE"))) << qPrintable(plan);
            }
        }
    }
}
