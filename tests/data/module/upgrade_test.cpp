// The schema framework run by ConfigDB: idempotent steps, stale workstations, in-memory tables,
// the repair of a damaged file.
#include <QCoreApplication>
#include <QFileInfo>

#include "DmFixture.h"
#include "data/Numbering.h"
#include "data/schema/Schema.h"
#include "platform/system/Clock.h"

using namespace dmtest;

namespace {

// Each sqlite_master entry becomes one line of type, name and SQL, sorted, so two snapshots
// compare as lists. COALESCE keeps entries with NULL sql, such as automatic indexes, from turning
// the whole line into NULL.
QStringList schemaOf(qv::db::Connection& c) {
    QStringList out;
    qv::db::Statement st(c, QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') "
                                           "FROM sqlite_master ORDER BY 1"));
    while (st.step()) out << st.value(0).toString();
    return out;
}

// Only the first column of each row, as text, in the query's own order.
QStringList rowsOf(qv::db::Connection& c, const QString& sql) {
    QStringList out;
    qv::db::Statement st(c, sql);
    while (st.step()) out << st.value(0).toString();
    return out;
}

}  // namespace

TEST_F(DmTest, ConfigDbTwiceLeavesTheSchemaAsItWas) {
    start();
    // Both an upgrade run (version "0" differs from the program's) and a current file.
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "current version" : "older version");
        // On the second pass, NumVers is set to the program's version, so ConfigDB takes the path
        // for a current file instead of the upgrade.
        if (current)
            conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
        // A guest row must survive both calls, while a row put into mem.OCUPADO must be gone
        // afterwards: file data is kept and the in-memory tables are left empty.
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000001")}});
        const QStringList schema = schemaOf(conn());
        const QStringList units =
            rowsOf(conn(), QStringLiteral("SELECT CODIGO || SIGLA FROM UNIDMED ORDER BY CODIGO"));
        // The fourth argument selects the schema, here the attached mem database.
        insertRow(conn(), QStringLiteral("OCUPADO"),
                  {{QStringLiteral("ENT_CODENTRADA"), QStringLiteral("000009")}},
                  QStringLiteral("mem"));

        // Two calls in a row must leave the schema and the UNIDMED rows as they were in the
        // snapshot, so neither call adds duplicate units or changes a definition.
        dm.ConfigDB();
        dm.ConfigDB();

        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(schemaOf(conn()), schema);
        EXPECT_EQ(
            rowsOf(conn(), QStringLiteral("SELECT CODIGO || SIGLA FROM UNIDMED ORDER BY CODIGO")),
            units);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mem.OCUPADO")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM HOSPEDE")), 1);
        // The guest is removed so the second pass starts from the same state and its count of 1
        // comes from its own insert.
        conn().exec(QStringLiteral("DELETE FROM HOSPEDE"));
    }
    // Both passes end with the program's version recorded.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT NumVers FROM VERSAO")).toString(),
              comp.GetVersion());
}

TEST_F(DmTest, AnEmptyProgramNameIsFilledOnACurrentFile) {
    start();
    // NumVers is current, so no upgrade runs, yet ConfigDB must still fill the NULL Programa.
    conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?, Programa = NULL"),
                {comp.GetVersion()});
    dm.ConfigDB();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Programa FROM VERSAO")).toString(),
              QStringLiteral("Quarvel"));
}

TEST_F(DmTest, WorkstationsNotRenewedTodayAreRemovedAtOpen) {
    start();
    // With the clock fixed, the row stamped one second before the previous midnight goes and the
    // row one second after midnight stays. Rows with a NULL LastUpdate or a NULL ComputerID also
    // go, leaving only HOJE; a NULL ID that survived would show as '?'.
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(9, 30, 0)));
    const QString insert =
        QStringLiteral("INSERT INTO REDEUSERS (ComputerID, LastUpdate) VALUES (?, ?)");
    conn().exec(insert, {QStringLiteral("ONTEM"), QStringLiteral("2024-05-09 23:59:59")});
    conn().exec(insert, {QStringLiteral("HOJE"), QStringLiteral("2024-05-10 00:00:01")});
    conn().exec(insert, {QStringLiteral("SEMDATA"), QVariant()});
    conn().exec(insert, {QVariant(), QStringLiteral("2024-05-10 08:00:00")});

    dm.ConfigDB();

    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT COALESCE(ComputerID, '?') FROM REDEUSERS")),
              QStringList{QStringLiteral("HOJE")});
}

TEST_F(DmTest, GuestsAndClientsWithoutTheirTwinArePostedThroughTheirRegisters) {
    start();
    insertRow(conn(), QStringLiteral("HOSPEDE"),
              {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000001")}});
    insertRow(conn(), QStringLiteral("HOSPEDE"),
              {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("000002")}});
    // Guest 000002 has a client 000002 and client 000002 has a guest, so only guest 000001 and
    // client 000003 lack their twin and must be posted.
    insertRow(conn(), QStringLiteral("ACADCLIE"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000002")}});
    insertRow(conn(), QStringLiteral("ACADCLIE"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000003")}});
    // The rules of the registers write the twin; here they only record what was posted.
    QStringList posted;
    // These hooks only record each record ConfigDB posts, with H or C in front, so their order can
    // be checked.
    dm.TBHosp.beforePost = [&](qv::db::Dataset& d) {
        posted << QStringLiteral("H") + d.field(QStringLiteral("HOS_CODHOSPEDE")).asString();
    };
    dm.TBCli.beforePost = [&](qv::db::Dataset& d) {
        posted << QStringLiteral("C") + d.field(QStringLiteral("CODIGO")).asString();
    };

    dm.ConfigDB();  // the version differs: the upgrade steps run

    EXPECT_EQ(posted, (QStringList{QStringLiteral("H000001"), QStringLiteral("C000003")}));
    // The posting pass must leave TBHosp closed and unfiltered, TBCli unfiltered and the progress
    // dialog closed.
    EXPECT_FALSE(dm.TBHosp.active());
    EXPECT_TRUE(dm.TBHosp.filter().isEmpty());
    EXPECT_FALSE(dm.TBCli.filtered());
    EXPECT_FALSE(DialogProgress::isOpen());
}

TEST_F(DmTest, ADamagedFileIsRebuiltFromTheTopLevelKeepingTheOriginal) {
    start();
    // 1500 guests with 40-character fields make the table fill many pages. The version is set to
    // current in the same transaction, so ConfigDB later takes the path for a current file.
    conn().begin();
    for (int i = 1; i <= 1500; ++i)
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), dm.RetZero(QString::number(i), 6)},
                   {QStringLiteral("HOS_HOSPEDE"), QString(40, QLatin1Char('a' + i % 26))},
                   {QStringLiteral("HOS_ENDERECO"), QString(40, QLatin1Char('r'))}});
    conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
    conn().commit();
    // The data module closes the file before it is written to directly.
    dm.DataModuleDestroy();
    {
        // Damage a few pages in the last third, where the guests' rows are.
        QFile f(abs());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // Writes 32 bytes at two thirds of the file, then every twelfth, stopping 8192 bytes
        // before the end; for a size of 1,200,000 that gives 800,000, 900,000, 1,000,000 and
        // 1,100,000.
        for (qint64 at = size * 2 / 3; at < size - 8192; at += size / 12) {
            f.seek(at);
            f.write(QByteArray(32, '\x5a'));
        }
    }
    // This copy of the damaged bytes is compared with the .bak file later.
    const QByteArray damaged = bytesOf(abs());

    dm.ConfigDB();  // page 1 is intact: the file opens
    ASSERT_TRUE(dm.IBD.connected());
    // The failed read queues the repair but must not run it from within the call, so no .bak
    // exists yet.
    EXPECT_FALSE(dm.ProcessaSQL(dm.Qry0, QStringLiteral("SELECT * FROM HOSPEDE"), false));
    EXPECT_TRUE(dm.RepairQueued());
    EXPECT_FALSE(QFileInfo::exists(abs() + QStringLiteral(".bak")));  // not from inside the call

    // Running the event loop once performs the queued repair.
    QCoreApplication::processEvents();

    EXPECT_FALSE(dm.RepairQueued());
    // The backup is byte for byte the damaged file. The rebuilt file passes integrity_check, holds
    // its one VERSAO row, and keeps some guests but not all 1500.
    EXPECT_EQ(bytesOf(abs() + QStringLiteral(".bak")), damaged);
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    const qint64 kept = count(QStringLiteral("SELECT count(*) FROM HOSPEDE"));
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1500);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VERSAO")), 1);
    EXPECT_TRUE(dm.ProcessaSQL(dm.Qry0, QStringLiteral("SELECT * FROM HOSPEDE"), false));
    // The new file has the same key; the repair showed its progress and closed it.
    dm.DataModuleDestroy();
    EXPECT_NO_THROW(qv::db::Connection::open(abs(), keyed()));
    // Exactly one progress dialog, which reached 100% and is closed.
    const auto progress = dialogs().shownOfKind(QStringLiteral("progress"));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress.front().caption, QStringLiteral("Verificando e reparando dados... 100%"));
    EXPECT_TRUE(progress.front().items.contains(QStringLiteral("Por favor, aguarde.")));
    EXPECT_FALSE(DialogProgress::isOpen());
}

TEST_F(DmTest, AnAccountTableWithoutBankIndexGetsItFilledFromTheBank) {
    start();
    // The table is recreated from criaTBContasCobrSql with two banks; ConfigDB must set BCIndex to
    // 5 for 237 and 0 for 999.
    conn().exec(QStringLiteral("DROP TABLE CONTACOBR"));
    conn().execScript(quarvel::schema::criaTBContasCobrSql());
    insertRow(conn(), QStringLiteral("CONTACOBR"),
              {{QStringLiteral("Banco"), QStringLiteral("237")}});
    insertRow(conn(), QStringLiteral("CONTACOBR"),
              {{QStringLiteral("Banco"), QStringLiteral("999")}});

    dm.ConfigDB();

    EXPECT_EQ(rowsOf(conn(), QStringLiteral(
                                 "SELECT Banco || '=' || BCIndex FROM CONTACOBR ORDER BY Banco")),
              (QStringList{QStringLiteral("237=5"), QStringLiteral("999=0")}));
}

// The upgrade is one transaction: a step that fails takes every step before it back and reaches
// the caller, and the next start runs them all again.
TEST_F(DmTest, AnUpgradeStepThatFailsTakesTheWholeUpgradeBack) {
    start();
    conn().exec(QStringLiteral("DROP TABLE UCTabUsersLogged"));
    // A view named UNIDMED makes creating that table fail in the upgrade, after UCTabUsersLogged
    // was created in the same transaction.
    conn().exec(QStringLiteral("DROP TABLE UNIDMED"));
    // A view where the units table goes: its creation fails, after the logged-in users' table.
    conn().exec(QStringLiteral("CREATE VIEW UNIDMED AS SELECT 1 AS CODIGO"));
    dialogs().answerMessage(mrOk);  // the upgrade undone

    // The failure reaches the caller, no transaction is left open, and UCTabUsersLogged is gone
    // again. Once the view is dropped, the next ConfigDB runs every step and creates both tables.
    EXPECT_THROW(dm.ConfigDB(), qv::db::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().tableExists(QStringLiteral("UCTabUsersLogged")));

    conn().exec(QStringLiteral("DROP VIEW UNIDMED"));
    dm.ConfigDB();
    EXPECT_TRUE(conn().tableExists(QStringLiteral("UCTabUsersLogged")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UNIDMED WHERE SIGLA = 'UN'")), 1);
}

TEST_F(DmTest, InPortugueseANewFileGetsEveryDefaultUnit) {
    // The language is set before start() because start() creates the file with its default units.
    comp.LangPadrao = comp.Langpt;
    start();
    // All nine units, in CODIGO order, with the accented description kept.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT SIGLA FROM UNIDMED ORDER BY CODIGO")),
              (QStringList{QStringLiteral("UN"), QStringLiteral("PC"), QStringLiteral("KG"),
                           QStringLiteral("CX"), QStringLiteral("LT"), QStringLiteral("MT"),
                           QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("PR")}));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT DESCRICAO FROM UNIDMED WHERE SIGLA = 'PC'"))
                  .toString(),
              QStringLiteral("Peça"));
}

TEST_F(DmTest, SearchAndSaveIndexesReachOlderFilesAndServeTheirQueries) {
    start();
    QStringList wanted;
    for (const auto& d : quarvel::schema::indexDefs() + qv::numbering::registerIndexes())
        wanted << d.name;
    wanted.sort();
    // The underscore in LIKE matches any character, so it is escaped to match only names beginning
    // with QV_.
    const QString ours = QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'QV\\_%' ESCAPE '\\' "
        "ORDER BY 1");
    EXPECT_EQ(rowsOf(conn(), ours), wanted);  // a new file

    // A file without them, at the program's version (no upgrade runs) and at an older one.
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current version" : "older version");
        for (const QString& name : wanted)
            conn().exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
        // The indexes of the lines by stay and of the payment window's period as older files
        // hold them: replaced, not kept beside.
        conn().exec(QStringLiteral("CREATE INDEX QV_BAR_ENTRADA ON BAR (BAR_CODENTRADA)"));
        conn().exec(QStringLiteral("CREATE INDEX QV_LIGACAO_ENTRADA ON LIGACAO (LIG_CODENTRADA)"));
        conn().exec(
            QStringLiteral("CREATE INDEX QV_PAGAMENTOS_REGISTRO ON PAGAMENTOS (DataCobr,"
                           " ValorCobr, ValorPago)"));
        conn().exec(
            QStringLiteral("CREATE INDEX QV_PAGAMENTOS_VENCIMENTO ON PAGAMENTOS (DataVenc,"
                           " ValorCobr, ValorPago)"));
        conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"),
                    {current ? comp.GetVersion() : QStringLiteral("0")});
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(rowsOf(conn(), ours), wanted);
    }

    // An older program made the old index again beside the new one: it goes at the next start.
    conn().exec(QStringLiteral("CREATE INDEX QV_BAR_ENTRADA ON BAR (BAR_CODENTRADA)"));
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(rowsOf(conn(), ours), wanted);

    struct Case {
        const char* sql;
        const char* index;
    };
    // Each query is paired with text that must appear in its plan. The two SUM queries require
    // COVERING INDEX, so they are answered from the index without reading the table.
    const Case cases[] = {
        {"SELECT 1 FROM HOSPEDE WHERE HOS_BUSCA = ? AND UUPPER(HOS_HOSPEDE) = UUPPER(?)",
         "QV_HOSPEDE_BUSCA"},
        {"SELECT rowid FROM HOSPEDE WHERE HOS_BUSCA >= ? AND HOS_BUSCA < ? ORDER BY rowid LIMIT 1",
         "QV_HOSPEDE_BUSCA"},
        {"SELECT 1 FROM ACADCLIE WHERE NOME_BUSCA = ? AND UUPPER(NOME) = UUPPER(?)",
         "QV_ACADCLIE_BUSCA"},
        {"SELECT CAST(\"CODIGO\" AS INTEGER) FROM \"ACADCLIE\" WHERE \"CODIGO\" IS NOT NULL AND "
         "CAST(\"CODIGO\" AS "
         "TEXT) <> '' AND CAST(\"CODIGO\" AS TEXT) NOT GLOB '*[^0-9]*' ORDER BY CAST(\"CODIGO\" AS "
         "INTEGER) DESC LIMIT 1",
         "QV_ACADCLIE_CODIGO"},
        {"SELECT * FROM RESERVAS WHERE RES_CODAPARTAMENTO = ?", "QV_RESERVAS_APARTAMENTO"},
        {"SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO = ? AND ENT_HORASAIDA IS NULL",
         "QV_ENTRAHOSPEDE_ABERTA"},
        {"SELECT rowid FROM ENTRAHOSPEDE WHERE (ENT_HORASAIDA is NULL) AND rowid > ? AND "
         "rowid <= ? ORDER BY rowid",
         "QV_ENTRAHOSPEDE_EM_ABERTO"},
        {"SELECT rowid, * FROM ENTRAHOSPEDE WHERE (ENT_HORASAIDA is NULL) AND rowid > ? "
         "ORDER BY rowid LIMIT 100",
         "QV_ENTRAHOSPEDE_EM_ABERTO"},
        {"SELECT * FROM ACOMPANHANTES WHERE ACO_CODENTRADA = ?", "QV_ACOMPANHANTES_ENTRADA"},
        {"SELECT * FROM ESTQPROD WHERE BAR_CONTROLE = ?", "QV_ESTQPROD_BAR"},
        {"SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ?", "QV_ACADPROD_CODPRODUTO"},
        {"SELECT COUNT(*) FROM BAR WHERE BAR_CODPRODUTO = ?", "QV_BAR_PRODUTO"},
        {"SELECT SUM(BAR_VALORTOTAL) FROM BAR WHERE BAR_CODENTRADA = ?",
         "COVERING INDEX QV_BAR_ENTRADA_TOTAL"},
        {"SELECT SUM(LIG_TOTAL) FROM LIGACAO WHERE LIG_CODENTRADA = ?",
         "COVERING INDEX QV_LIGACAO_ENTRADA_TOTAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList steps;
        // EXPLAIN QUERY PLAN returns one row per plan step, and column 3 is its text. Every
        // parameter gets "A" so that the statement can be stepped.
        qv::db::Statement st(conn(),
                             QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(c.sql));
        for (int i = 1; i <= st.parameterCount(); ++i) st.bind(i, QStringLiteral("A"));
        while (st.step()) steps << st.value(3).toString();
        // A substring test, so the expected text can sit anywhere in the joined steps; on failure
        // the steps are printed separated by |.
        EXPECT_TRUE(steps.join(QLatin1Char(' ')).contains(QString::fromLatin1(c.index)))
            << steps.join(QLatin1Char('|')).toStdString();
    }
}
