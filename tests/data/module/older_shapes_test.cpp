// Files written by older versions: their tables are made here in the shapes those versions gave
// them, filled, and opened. What the older shape held must reach today's tables, the upgrade must
// be whole or nothing, and a second run must find nothing to do.
#include <QDir>
#include <QFileInfo>

#include "DmFixture.h"
#include "platform/system/DeskLock.h"

using namespace dmtest;

namespace {

// Runs the query and turns each result row into one string, with the columns joined by '|' and
// NULL written as "-". The expected rows below can therefore tell an empty value from a zero:
// "0|-" means 0 followed by NULL.
QStringList rowsOf(qv::db::Connection& c, const QString& sql) {
    QStringList out;
    qv::db::Statement st(c, sql);
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.isNull(i) ? QStringLiteral("-") : st.value(i).toString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Lists every schema object (tables, indexes, views, triggers) with its creating SQL, sorted by
// type and name. Two snapshots differ whenever the upgrade adds, drops or reshapes anything.
QStringList schemaOf(qv::db::Connection& c) {
    return rowsOf(c,
                  QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
}

// Every row of every table of the file, for a comparison of the whole content.
QStringList contentOf(qv::db::Connection& c) {
    // The inner query skips SQLite's internal tables through NOT LIKE 'sqlite%'. Each table then
    // becomes a single "name: row / row" entry, with its rows ordered by rowid, so equal files
    // give equal lists.
    QStringList out;
    for (const QString& t :
         rowsOf(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                  "NOT LIKE 'sqlite%' ORDER BY name")))
        out << t + QStringLiteral(": ") +
                   rowsOf(c, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t))
                       .join(QStringLiteral(" / "));
    return out;
}

// Column names in the order c.columns reports them. EXPECT_EQ against a full list below therefore
// also checks that order, not only which columns are present.
QStringList columnsOf(qv::db::Connection& c, const QString& table) {
    QStringList out;
    for (const auto& col : c.columns(table)) out << col.name;
    return out;
}

// The (empty) table made again as an older version declared it: without the columns `without`,
// with the definitions `with`, and its indexes on the columns it keeps.
void olderShape(qv::db::Connection& c, const QString& table, const QStringList& without,
                const QStringList& with = {}) {
    // The stored CREATE TABLE text is edited line by line. This only works while that script
    // declares one column per line, with the column's name as the first word of the trimmed line.
    const QString sql =
        c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table})
            .toString();
    QStringList lines;
    for (const QString& line : sql.split(QLatin1Char('\n'))) {
        // section(' ', 0, 0) keeps the text up to the first space. A line such as "  ENT_CODPACOTE
        // ..." yields ENT_CODPACOTE, which is compared with `without` ignoring case.
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!without.contains(name, Qt::CaseInsensitive)) lines << line;
    }
    // Every added definition goes in at index 1, just after the "CREATE TABLE ... (" line, and
    // gets a trailing comma because kept columns follow it. Each insert pushes the previous ones
    // down, so {A, B} ends up declared as B, then A.
    for (const QString& def : with) lines.insert(1, QStringLiteral("  ") + def + QLatin1Char(','));
    QString shaped = lines.join(QLatin1Char('\n'));
    // Removing the last column leaves the line before it ending in a comma ahead of the closing
    // ")". The regex drops that comma, so "X INTEGER,\n)" becomes "X INTEGER\n)".
    shaped.replace(QRegularExpression(QStringLiteral(",\\s*\\n\\)$")), QStringLiteral("\n)"));
    // Only explicit indexes are collected: "sql IS NOT NULL" leaves out the automatic ones for
    // keys, which SQLite rebuilds from the table definition itself. Any index whose text names a
    // dropped column is skipped, because recreating it would fail.
    QStringList indexes;
    for (const QString& idx :
         rowsOf(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = '%1' AND type = "
                                  "'index' AND sql IS NOT NULL")
                       .arg(table))) {
        bool keeps = true;
        for (const QString& col : without) keeps = keeps && !idx.contains(col);
        if (keeps) indexes << idx;
    }
    // Read before the DROP, because afterwards the original column list is gone. The loop at 306
    // compares against it.
    const QVector<qv::db::ColumnInfo> original = c.columns(table);
    // The table is recreated empty, so olderShape must run before the test inserts rows. Every
    // test below calls it first and fills the table afterwards.
    c.exec(QStringLiteral("DROP TABLE %1").arg(table));
    c.exec(shaped);
    // Columns a later ALTER TABLE added sit outside the script's lines.
    const QStringList made = columnsOf(c, table);
    // Any original column the rebuilt script lacks, and that was not meant to be removed, is added
    // back with its declared type. ALTER TABLE places it at the end of the table.
    for (const auto& col : original)
        if (!made.contains(col.name) && !without.contains(col.name, Qt::CaseInsensitive))
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(table, col.name, col.declaredType));
    // The indexes are recreated last, once every column they name exists again.
    for (const QString& idx : indexes) c.exec(idx);
}

// Thin wrapper around exec, used for the statements that carry bound parameters.
void run(qv::db::Connection& c, const QString& sql, const QVariantList& params = {}) {
    c.exec(sql, params);
}

}  // namespace

// Each test builds tables in an older shape, fills them, and calls reopen() so the upgrade runs.
// It then checks the moved data and usually finishes with expectSecondRunChangesNothing().
class OlderShapes : public DmTest {
protected:
    void SetUp() override {
        // The default language is set before start(). The dialog texts and generated names
        // compared below, such as "Preço padrão" and the upgrade messages, are Portuguese.
        comp.LangPadrao = comp.Langpt;
        start();
    }
    // Opens the file again as at start: the version differs, the upgrade runs.
    void reopen() {
        // Closes the data module, then ConfigDB opens the file again; a differing stored version
        // makes it run the upgrade. In gtest, an ASSERT failing inside this helper returns only
        // from the helper, not from the calling test.
        dm.DataModuleDestroy();
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
    }
    // A second open changes nothing of what the first left.
    void expectSecondRunChangesNothing() {
        // Snapshot taken after the first upgrade. The reopen then finds nothing to do, so both the
        // schema and every row must come out identical.
        const QStringList schema = schemaOf(conn()), content = contentOf(conn());
        reopen();
        EXPECT_EQ(schemaOf(conn()), schema);
        EXPECT_EQ(contentOf(conn()), content);
    }
};

TEST_F(OlderShapes, CategoryPricesBecomeADefaultPackageThatTheirStaysAndReservationsCarry) {
    // With PACOTES gone, the upgrade has to create it and fill it from the category prices.
    conn().exec(QStringLiteral("DROP TABLE PACOTES"));
    // The price columns are put back into CATEGORIA. After the upgrade they must be gone again:
    // see the column check at 394.
    olderShape(conn(), QStringLiteral("CATEGORIA"), {},
               {QStringLiteral("CAT_PORMINUTO2 FLOAT"), QStringLiteral("CAT_PORHORA2 FLOAT"),
                QStringLiteral("CAT_VALORDIARIA2 FLOAT"), QStringLiteral("CAT_ATEPESSOAS INTEGER"),
                QStringLiteral("CAT_PORMINUTO1 FLOAT"), QStringLiteral("CAT_PORHORA1 FLOAT"),
                QStringLiteral("CAT_VALORDIARIA1 FLOAT")});
    olderShape(conn(), QStringLiteral("ENTRAHOSPEDE"), {QStringLiteral("ENT_CODPACOTE")});
    olderShape(conn(), QStringLiteral("RESERVAS"), {QStringLiteral("RES_CODPACOTE")});
    // Category 000001 carries every price, including a name with an apostrophe and accents, to
    // show the text survives the move unchanged.
    run(conn(),
        QStringLiteral("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA, "
                       "CAT_VALORDIARIA1, CAT_PORHORA1, CAT_PORMINUTO1, CAT_ATEPESSOAS, "
                       "CAT_VALORDIARIA2, CAT_PORHORA2, CAT_PORMINUTO2) VALUES (?, ?, ?, ?, ?, "
                       "?, ?, ?, ?)"),
        {QStringLiteral("000001"), QStringLiteral("Luxo D'Ávila"), 250.5, 20.0, 0.5, 2, 300.0, 25.0,
         0.75});
    // Category 000002 has no prices. Its package row shows the daily rates and the person limit as
    // 0, while the per-hour and per-minute prices stay NULL.
    run(conn(),
        QStringLiteral("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES (?, ?)"),
        {QStringLiteral("000002"), QStringLiteral("Simples")});
    // Two rooms belong to category 000001 and one to 000002. A stay's or reservation's package is
    // reached through its room's category.
    for (const auto& [room, cat] : {std::pair{"000101", "000001"}, std::pair{"000102", "000001"},
                                    std::pair{"000201", "000002"}})
        insertRow(conn(), QStringLiteral("APARTAMENTO"),
                  {{QStringLiteral("APA_CODAPARTAMENTO"), QString::fromLatin1(room)},
                   {QStringLiteral("APA_CODCATEGORIA"), QString::fromLatin1(cat)}});
    // RetZero(…, 6) pads the counter to six digits (1 → 000001). Each room gets one stay and one
    // reservation with the same code.
    int n = 0;
    for (const char* room : {"000101", "000102", "000201"}) {
        const QString code = dm.RetZero(QString::number(++n), 6);
        insertRow(conn(), QStringLiteral("ENTRAHOSPEDE"),
                  {{QStringLiteral("ENT_CODENTRADA"), code},
                   {QStringLiteral("ENT_CODAPARTAMENTO"), QString::fromLatin1(room)}});
        insertRow(conn(), QStringLiteral("RESERVAS"),
                  {{QStringLiteral("RES_CODRESERVA"), code},
                   {QStringLiteral("RES_CODAPARTAMENTO"), QString::fromLatin1(room)}});
    }

    // Runs the upgrade on the older-shaped tables.
    reopen();

    // One default package per category, numbered 1 and 2 in category order.
    EXPECT_EQ(
        rowsOf(conn(),
               QStringLiteral("SELECT PCT_CODPACOTE, PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, "
                              "PCT_PORHORA1, PCT_PORMINUTO1, PCT_ATEPESSOAS, PCT_VALORDIARIA2, "
                              "PCT_PORHORA2, PCT_PORMINUTO2 FROM PACOTES ORDER BY PCT_CODPACOTE")),
        (QStringList{QStringLiteral("1|000001|Preço padrão|250.5|20|0.5|2|300|25|0.75"),
                     QStringLiteral("2|000002|Preço padrão|0|-|-|0|0|-|-")}));
    // Rooms 000101 and 000102 (category 000001) point to package 1, and room 000201 to package 2.
    // The same holds for reservations at 389.
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT ENT_CODAPARTAMENTO, ENT_CODPACOTE FROM ENTRAHOSPEDE "
                                      "ORDER BY 1")),
        (QStringList{QStringLiteral("000101|1"), QStringLiteral("000102|1"),
                     QStringLiteral("000201|2")}));
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT RES_CODAPARTAMENTO, RES_CODPACOTE FROM RESERVAS "
                                      "ORDER BY 1")),
        (QStringList{QStringLiteral("000101|1"), QStringLiteral("000102|1"),
                     QStringLiteral("000201|2")}));
    // CATEGORIA is rebuilt down to its code and name. Its rows must keep those two values, as
    // checked at 396.
    EXPECT_EQ(columnsOf(conn(), QStringLiteral("CATEGORIA")),
              (QStringList{QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("CAT_CATEGORIA")}));
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT * FROM CATEGORIA ORDER BY 1")),
        (QStringList{QStringLiteral("000001|Luxo D'Ávila"), QStringLiteral("000002|Simples")}));
    // The rebuilt table keeps its key and its indexes.
    EXPECT_THROW(run(conn(), QStringLiteral("INSERT INTO CATEGORIA VALUES ('000001', 'Outra')")),
                 qv::db::DbError);
    // Proves the upgrade is idempotent for this data.
    expectSecondRunChangesNothing();
}

TEST_F(OlderShapes, BillingRecordsBecomePaymentRowsAndPendingLines) {
    // Dropping the two target tables makes the upgrade create and fill them from COBRANCAS.
    conn().exec(QStringLiteral("DROP TABLE PAGAMENTOS"));
    conn().exec(QStringLiteral("DROP TABLE PAGPEND"));
    // BOL_CODCLIENTE is removed here, and the check at 462 expects the upgrade to add it back.
    olderShape(conn(), QStringLiteral("COBRANCAS"), {QStringLiteral("BOL_CODCLIENTE")});
    // A paid single record of a reservation, an unpaid series of three monthly ones of a stay,
    // a record of nothing billed, carnês of 3 x 100,00 with 100,00 and 300,00 paid: a series'
    // rows are its instalments, its total split over them (the remainder on the last) and its
    // paid laid over them in due order.
    struct Record {
        // Each field feeds the COBRANCAS column of the same meaning. vezes is written to
        // NumRegCobr, and periodo to Periodo.
        const char* nome;
        double valor, pago;
        const char *vencimento, *pagamento;
        int vezes;
        const char *periodo, *reserva, *entrada;
    };
    // Worked split: 50 over three instalments is 16.66 + 16.66 + 16.68, the remaining 0.02 landing
    // on the last. Paying 100 of 3 × 100 covers only the first instalment, while paying 300 covers
    // all three, each with the single payment date.
    const Record records[] = {
        {"Ana", 100.0, 90.0, "2024-01-05", "2024-01-04", 1, "0", "000007", nullptr},
        {"Bia", 50.0, 0.0, "2024-01-10", nullptr, 3, "3", nullptr, "000008"},
        {"Caio", 0.0, 0.0, "2024-02-01", nullptr, 1, "0", "000009", nullptr},
        {"Davi", 300.0, 100.0, "2024-04-10", "2024-04-08", 3, "3", nullptr, nullptr},
        {"Eva", 300.0, 300.0, "2024-04-10", "2024-06-09", 3, "3", nullptr, nullptr},
    };
    // A null pointer becomes a null QVariant, so the column is stored as NULL rather than as an
    // empty string.
    auto text = [](const char* t) { return t ? QVariant(QString::fromLatin1(t)) : QVariant(); };
    for (const Record& r : records)
        insertRow(conn(), QStringLiteral("COBRANCAS"),
                  {{QStringLiteral("NomeSacado"), text(r.nome)},
                   {QStringLiteral("ValorBoleto"), r.valor},
                   {QStringLiteral("ValorPago"), r.pago},
                   {QStringLiteral("DataVencimento"), text(r.vencimento)},
                   {QStringLiteral("DataPagamento"), text(r.pagamento)},
                   {QStringLiteral("NumRegCobr"), r.vezes},
                   {QStringLiteral("Periodo"), text(r.periodo)},
                   {QStringLiteral("BOL_CODRESERVA"), text(r.reserva)},
                   {QStringLiteral("BOL_CODENTRADA"), text(r.entrada)}});

    // Runs the upgrade that turns each billing record into payment rows and pending lines.
    reopen();

    // ChaveCobr is the record's position, 1 to 5. In a series, CodRecor holds the Chave of its
    // first row (2, 6, 9), while single records keep it NULL. Due dates step one month per
    // instalment.
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT Chave, NomeCli, ValorCobr, ValorPago, DataPagto, "
                                      "DataVenc, ChaveCobr, CodRecor FROM PAGAMENTOS ORDER BY "
                                      "Chave")),
        (QStringList{QStringLiteral("1|Ana|100|90|2024-01-04|2024-01-05|1|-"),
                     QStringLiteral("2|Bia|16.66|0|-|2024-01-10|2|2"),
                     QStringLiteral("3|Bia|16.66|0|-|2024-02-10|2|2"),
                     QStringLiteral("4|Bia|16.68|0|-|2024-03-10|2|2"),
                     QStringLiteral("5|Caio|0|0|-|2024-02-01|3|-"),
                     QStringLiteral("6|Davi|100|100|2024-04-08|2024-04-10|4|6"),
                     QStringLiteral("7|Davi|100|0|-|2024-05-10|4|6"),
                     QStringLiteral("8|Davi|100|0|-|2024-06-10|4|6"),
                     QStringLiteral("9|Eva|100|100|2024-06-09|2024-04-10|5|9"),
                     QStringLiteral("10|Eva|100|100|2024-06-09|2024-05-10|5|9"),
                     QStringLiteral("11|Eva|100|100|2024-06-09|2024-06-10|5|9")}));
    // Only the record with a reservation and the one with a stay give pending lines. The
    // zero-value record with a reservation gives none. A paid record's line carries PAGO 1 and the
    // paid amount.
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT CODRESERVA, CODENTRADA, CODCOBR, PAGO, DATAHORA, "
                                      "VALOR FROM PAGPEND ORDER BY CODCOBR")),
        (QStringList{QStringLiteral("000007|-|1|1|2024-01-05|90"),
                     QStringLiteral("-|000008|2|0|2024-01-10|50")}));
    // The column removed at 408 is present again after the upgrade.
    EXPECT_TRUE(
        columnsOf(conn(), QStringLiteral("COBRANCAS")).contains(QStringLiteral("BOL_CODCLIENTE")));
    expectSecondRunChangesNothing();
}

TEST_F(OlderShapes, SignedSurchargesBecomeLinesDatedAtCheckIn) {
    // ACREDESC is dropped so the upgrade must create it from the signed surcharge columns.
    conn().exec(QStringLiteral("DROP TABLE ACREDESC"));
    struct Case {
        const char* table;
        const char* key;
        const char* code;
        const char* amountColumn;
        double amount;
    };
    // A positive amount becomes a line with TIPO 1, and a negative one a line with TIPO 0 holding
    // the absolute value. A zero amount gives no line at all, which is why 000003 is absent from
    // the result.
    const Case cases[] = {
        {"RESERVAS", "RES_CODRESERVA", "000001", "RES_DESCACRESC", 15.0},
        {"RESERVAS", "RES_CODRESERVA", "000002", "RES_DESCACRESC", -7.5},
        {"RESERVAS", "RES_CODRESERVA", "000003", "RES_DESCACRESC", 0.0},
        {"ENTRAHOSPEDE", "ENT_CODENTRADA", "000004", "ENT_DESCACRESCGERAL", -3.0},
        {"ENTRAHOSPEDE", "ENT_CODENTRADA", "000005", "ENT_DESCACRESCGERAL", 4.0},
    };
    for (const Case& k : cases) {
        // The column prefix comes from the table name, so both tables share one row shape.
        const QString p = QString::fromLatin1(k.table).startsWith(QLatin1String("RES"))
                              ? QStringLiteral("RES_")
                              : QStringLiteral("ENT_");
        // The entry day is the code's last digit, giving each case a distinct entry date. ORDER BY
        // DATAHORA therefore follows the codes. DATAHORA is the entry date and time joined by a
        // space.
        insertRow(conn(), QString::fromLatin1(k.table),
                  {{QString::fromLatin1(k.key), QString::fromLatin1(k.code)},
                   {QString::fromLatin1(k.amountColumn), k.amount},
                   {p + QStringLiteral("DATAENTRADA"),
                    QStringLiteral("2024-03-0") + QString::fromLatin1(k.code).right(1)},
                   {p + QStringLiteral("HORAENTRADA"), QStringLiteral("14:30:00")}});
    }

    // Runs the upgrade that moves the signed amounts into ACREDESC lines.
    reopen();

    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT CODRESERVA, CODENTRADA, DATAHORA, VALOR, TIPO FROM "
                                      "ACREDESC ORDER BY DATAHORA")),
        (QStringList{QStringLiteral("000001|-|2024-03-01 14:30:00|15|1"),
                     QStringLiteral("000002|-|2024-03-02 14:30:00|7.5|0"),
                     QStringLiteral("-|000004|2024-03-04 14:30:00|3|0"),
                     QStringLiteral("-|000005|2024-03-05 14:30:00|4|1")}));
    // Checks that a second open leaves the moved lines unchanged.
    expectSecondRunChangesNothing();
}

// Changing a column's declaration makes the table again: its rows keep their row ids, the names'
// search keys and every index stay, and a code column once numeric gets padded codes.
TEST_F(OlderShapes, ATableRebuiltForAWiderColumnKeepsRowsKeysAndIndexes) {
    // The country columns are recreated narrower than today's. The check at 549 expects the
    // upgrade to widen them to 40.
    olderShape(
        conn(), QStringLiteral("HOSPEDE"),
        {QStringLiteral("HOS_PAIS"), QStringLiteral("HOS_PAISEMPR")},
        {QStringLiteral("HOS_PAISEMPR VARCHAR(20)"), QStringLiteral("HOS_PAIS VARCHAR(20)")});
    // ACADCLIE loses its country columns. After the upgrade, client 000003 holds the same country
    // as guest 000003.
    olderShape(conn(), QStringLiteral("ACADCLIE"),
               {QStringLiteral("PAIS"), QStringLiteral("PAIS_EMPR")});
    // CODENTRADA becomes an integer column here. The upgrade must turn 42 into the padded text
    // "000042".
    olderShape(conn(), QStringLiteral("ACREDESC"), {QStringLiteral("CODENTRADA")},
               {QStringLiteral("CODENTRADA INTEGER NOT NULL")});
    // The search keys and indexes of this version on the older tables, no upgrade.
    conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
    dm.ConfigDB();
    // The guest with i == 2 gets a NULL country, to show a NULL survives the rebuild.
    for (int i = 1; i <= 3; ++i)
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), dm.RetZero(QString::number(i), 6)},
                   {QStringLiteral("HOS_HOSPEDE"), QStringLiteral("José D'Ávila %1").arg(i)},
                   {QStringLiteral("HOS_PAIS"),
                    i == 2 ? QVariant() : QVariant(QStringLiteral("Brasil"))}});
    // Deleting the first guest leaves rowids 2 and 3. A rebuild that renumbered the rows would
    // change the snapshot compared at 551.
    conn().exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'"));
    insertRow(conn(), QStringLiteral("ACADCLIE"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000003")}});
    insertRow(conn(), QStringLiteral("ACREDESC"), {{QStringLiteral("CODENTRADA"), 42}});
    const QString guests = QStringLiteral(
        "SELECT rowid, HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_BUSCA, HOS_PAIS FROM HOSPEDE ORDER BY "
        "rowid");
    // An index another tool made, which no schema step would make again.
    conn().exec(QStringLiteral("CREATE INDEX HOSPEDE_CIDADE ON HOSPEDE (HOS_CIDADE)"));
    // Snapshot includes rowid and the search key HOS_BUSCA, so both must come through the rebuild
    // unchanged.
    const QStringList before = rowsOf(conn(), guests);
    const QString indexes = QStringLiteral(
        "SELECT name FROM sqlite_master WHERE tbl_name = 'HOSPEDE' AND type IN ('index', "
        "'trigger') ORDER BY name");
    // The snapshot covers triggers as well as indexes. The custom index from 534 must also be
    // present after the rebuild.
    const QStringList indexesBefore = rowsOf(conn(), indexes);
    ASSERT_TRUE(indexesBefore.contains(QStringLiteral("QV_HOSPEDE_BUSCA")));

    // Version '0' forces the upgrade on the next open.
    conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = '0'"));
    reopen();

    // Checks the declared width of both country columns after the rebuild.
    for (const char* col : {"HOS_PAIS", "HOS_PAISEMPR"})
        for (const auto& info : conn().columns(QStringLiteral("HOSPEDE")))
            if (info.name == QLatin1String(col)) {
                EXPECT_EQ(info.width, 40) << col;
            }
    EXPECT_EQ(rowsOf(conn(), guests), before);
    EXPECT_EQ(rowsOf(conn(), indexes).join(QStringLiteral(", ")),
              indexesBefore.join(QStringLiteral(", ")));
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT CODIGO, PAIS FROM ACADCLIE WHERE CODIGO = '000003'")),
        QStringList{QStringLiteral("000003|Brasil")});
    // typeof shows the stored value is now text, not an integer that merely prints padded.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT CODENTRADA, typeof(CODENTRADA) FROM ACREDESC")),
              QStringList{QStringLiteral("000042|text")});
    expectSecondRunChangesNothing();
}

// Several moves at once: the configuration's extra charge reaches the packages, consumption
// lines become stock exits, guests' activities become codes, products get their twins.
TEST_F(OlderShapes, ConfigurationStockActivitiesAndProductsMoveToTheirRegisters) {
    // The old configuration columns hold the daily time, the extra-charge flag and the extra
    // value. The upgrade moves them into the packages and removes them from CONF (checked at 611).
    olderShape(
        conn(), QStringLiteral("CONF"), {},
        {QStringLiteral("CON_HORADIARIA VARCHAR(5)"), QStringLiteral("CON_CCEXTRA VARCHAR(3)"),
         QStringLiteral("CON_VALORCEXTRA FLOAT"), QStringLiteral("CON_VALORMINUTO FLOAT")});
    // Without BAR_CONTROLE, stock exits cannot yet name their consumption lines. The upgrade adds
    // the column and creates one exit per BAR line.
    olderShape(conn(), QStringLiteral("ESTQPROD"), {QStringLiteral("BAR_CONTROLE")});
    olderShape(conn(), QStringLiteral("HOSPEDE"), {QStringLiteral("HOS_TIPOATIV")});
    run(conn(), QStringLiteral("INSERT INTO CONF (CON_CONTROLE, CON_HORADIARIA, CON_CCEXTRA, "
                               "CON_VALORCEXTRA) VALUES (1, '12:00', 'NAO', 35.5)"));
    // The package starts with PCT_COBRVLREXTRA 1. The configuration's 'NAO' must turn it to 0, and
    // '12:00' must become "12:00:00".
    insertRow(conn(), QStringLiteral("PACOTES"), {{QStringLiteral("PCT_COBRVLREXTRA"), 1}});
    // This stock product links to front-desk product 000010, so BAR lines of 000010 become exits
    // of stock product 000001.
    insertRow(conn(), QStringLiteral("ACADPROD"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000001")},
               {QStringLiteral("CODPRODUTO"), QStringLiteral("000010")},
               {QStringLiteral("NOME"), QStringLiteral("Água")},
               {QStringLiteral("SALDO_ATU"), 10.0}});
    insertRow(conn(), QStringLiteral("PRODUTO"),
              {{QStringLiteral("PRO_CODPRODUTO"), QStringLiteral("000010")},
               {QStringLiteral("PRO_PRODUTO"), QStringLiteral("Água")}});
    // Suco exists only in PRODUTO, and Café (586) only in ACADPROD, pointing to a PRODUTO code
    // that does not exist. Each must receive its twin in the other list.
    insertRow(conn(), QStringLiteral("PRODUTO"),
              {{QStringLiteral("PRO_CODPRODUTO"), QStringLiteral("000011")},
               {QStringLiteral("PRO_PRODUTO"), QStringLiteral("Suco")},
               {QStringLiteral("PRO_PRECOVENDA"), 6.0}});
    insertRow(conn(), QStringLiteral("ACADPROD"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000002")},
               {QStringLiteral("CODPRODUTO"), QStringLiteral("000099")},
               {QStringLiteral("NOME"), QStringLiteral("Café")}});
    // Two consumption lines of 2 and 1.5 units. Each becomes an exit whose CONTROLE and
    // BAR_CONTROLE equal the line's number.
    for (const auto& [controle, quantidade] : {std::pair{1, 2.0}, std::pair{2, 1.5}})
        insertRow(conn(), QStringLiteral("BAR"),
                  {{QStringLiteral("BAR_CONTROLE"), controle},
                   {QStringLiteral("BAR_CODPRODUTO"), QStringLiteral("000010")},
                   {QStringLiteral("BAR_DATA"), QStringLiteral("2024-04-0%1").arg(controle)},
                   {QStringLiteral("BAR_QUANTIDADE"), quantidade}});
    // Text activities: "Artista" already has code 000005 in ACADATIV and is reused. "Médico" is
    // added once for both guests, so ACADATIV ends with 2 rows.
    for (const auto& [code, tipo] : {std::pair{"000001", "Médico"}, std::pair{"000002", "Médico"},
                                     std::pair{"000003", "Artista"}})
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), QString::fromLatin1(code)},
                   {QStringLiteral("HOS_TIPOEMPR"), QString::fromUtf8(tipo)}});
    insertRow(conn(), QStringLiteral("ACADATIV"),
              {{QStringLiteral("CODIGO"), QStringLiteral("000005")},
               {QStringLiteral("DESCRICAO"), QStringLiteral("Artista")}});

    // Runs all the moves in one upgrade.
    reopen();

    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT PCT_HORADIARIA, PCT_VALOREXTRA, PCT_COBRVLREXTRA "
                                      "FROM PACOTES")),
        QStringList{QStringLiteral("12:00:00|35.5|0")});
    EXPECT_FALSE(
        columnsOf(conn(), QStringLiteral("CONF")).contains(QStringLiteral("CON_VALORCEXTRA")));
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT PRODUTO, CONTROLE, DATA, TIPO, ORIGEM, QUANTIDADE, "
                                      "BAR_CONTROLE FROM ESTQPROD ORDER BY CONTROLE")),
        (QStringList{QStringLiteral("000001|1|2024-04-01|Saida|Automática|2|1"),
                     QStringLiteral("000001|2|2024-04-02|Saida|Automática|1.5|2")}));
    // The stock balance is reduced by both exits: 10 − 2 − 1.5 = 6.5.
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = '000001'")),
        QStringList{QStringLiteral("6.5")});
    // The movement row counts only the exits, 3.5, giving a balance of −3.5. It does not start
    // from the stored 10.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT PRODUTO, ENTRADA, SAIDA, SALDO FROM MVTOPROD")),
              QStringList{QStringLiteral("000001|0|3.5|-3.5")});
    EXPECT_EQ(
        rowsOf(conn(), QStringLiteral("SELECT H.HOS_CODHOSPEDE, A.DESCRICAO FROM HOSPEDE H JOIN "
                                      "ACADATIV A ON A.CODIGO = H.HOS_TIPOATIV ORDER BY 1")),
        (QStringList{QStringLiteral("000001|Médico"), QStringLiteral("000002|Médico"),
                     QStringLiteral("000003|Artista")}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ACADATIV")), 2);
    // Each product list has the other's products, linked by the short list's code.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT A.NOME, P.PRO_PRODUTO, P.PRO_PRECOVENDA FROM "
                                            "ACADPROD A JOIN PRODUTO P ON P.PRO_CODPRODUTO = "
                                            "A.CODPRODUTO ORDER BY 1")),
              (QStringList{QStringLiteral("Café|Café|0"), QStringLiteral("Suco|Suco|6"),
                           QStringLiteral("Água|Água|0")}));
    // Checks that a second open repeats none of the moves.
    expectSecondRunChangesNothing();
}

TEST_F(OlderShapes, AStepThatFailsLeavesTheFileAsItWasAndSaysSo) {
    conn().exec(QStringLiteral("DROP TABLE PACOTES"));
    // CATEGORIA gets a price column, so the upgrade will try to rebuild it.
    olderShape(conn(), QStringLiteral("CATEGORIA"), {}, {QStringLiteral("CAT_VALORDIARIA1 FLOAT")});
    olderShape(conn(), QStringLiteral("ENTRAHOSPEDE"), {QStringLiteral("ENT_CODPACOTE")});
    insertRow(conn(), QStringLiteral("CATEGORIA"),
              {{QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("000001")}});
    // The name the rebuild of CATEGORIA needs is taken: that step fails after the packages.
    conn().exec(QStringLiteral("CREATE VIEW qv_rebuild_CATEGORIA AS SELECT 1"));
    // Snapshot of the schema and rows that must still hold after the failed upgrade.
    const QStringList schema = schemaOf(conn()), content = contentOf(conn());
    dialogs().clearShown();
    // Queues the answer for the error dialog, so that showing it does not block the test.
    dialogs().answerMessage(mrOk);

    // The failure has to reach the caller as a DbError, not be swallowed.
    EXPECT_THROW(reopen(), qv::db::DbError);

    // No transaction is left open, and the schema, including the blocking view, and the content
    // equal the snapshot from 646.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(schemaOf(conn()), schema);
    EXPECT_EQ(contentOf(conn()), content);
    ASSERT_FALSE(dialogs().messagesShown().isEmpty());
    // The first message must name the file whose upgrade failed.
    EXPECT_TRUE(dialogs().messagesShown().front().startsWith(
        QStringLiteral("A atualização da estrutura do banco de dados '") + dm.IBD.fileName()))
        << dialogs().messagesShown().front().toStdString();
}

TEST_F(OlderShapes, NoUpgradeRunsWhileAnotherProgramHasTheFileOrWithoutABackup) {
    {
        // Of an older version number but with nothing to change: it opens beside the other.
        qv::sys::DeskLock outra;
        // A shared hold by another program on the same file. With nothing to upgrade, the open
        // must proceed without any message.
        ASSERT_TRUE(outra.holdShared(abs()));
        dialogs().clearShown();
        reopen();
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(QStringLiteral(" | ")).toStdString();
    }
    // Removing PACOTES gives the upgrade work again, so the next open needs exclusive use of the
    // file.
    conn().exec(QStringLiteral("DROP TABLE PACOTES"));
    const QString pacotes =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PACOTES'");
    {
        qv::sys::DeskLock outra;
        ASSERT_TRUE(outra.holdShared(abs()));
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        // While the other hold lasts, the open is refused with exactly one message and no
        // connection is kept.
        dm.DataModuleDestroy();
        dm.ConfigDB();
        EXPECT_FALSE(dm.IBD.connected());
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_EQ(dialogs().messagesShown().front(),
                  QStringLiteral("Este programa está tentando atualizar a estrutura do banco de "
                                 "dados ") +
                      dm.IBD.fileName() +
                      QStringLiteral(" que está em uso por outros usuários da rede neste momento. "
                                     "Reabra este programa após fechar as conexões de rede a fim "
                                     "de completar a atualização do banco de dados."));
    }
    // A separate connection confirms that PACOTES was not created.
    EXPECT_EQ(qv::db::Connection::open(abs(), keyed())->scalar(pacotes).toInt(), 0);
    // A backup that cannot be written (its folder is a file): nothing is changed either.
    QDir(qvtest::dataDir() + QStringLiteral("/Backups")).removeRecursively();
    {
        // A plain file named Backups stands where the backup folder must go, so no backup can be
        // written.
        QFile blocker(qvtest::dataDir() + QStringLiteral("/Backups"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    dialogs().clearShown();
    // Three answers are queued, one for each backup-failure dialog the open may show.
    for (int i = 0; i < 3; ++i) dialogs().answerMessage(mrOk);  // the backups' failures
    dm.ConfigDB();
    EXPECT_FALSE(dm.IBD.connected());
    // The last message says the structure was not updated because the backup failed.
    EXPECT_TRUE(dialogs().messagesShown().last().contains(
        QStringLiteral("não foi atualizada porque não foi possível fazer a cópia de segurança")))
        << dialogs().messagesShown().join(QStringLiteral(" | ")).toStdString();

    // A separate connection again confirms the file is untouched.
    EXPECT_EQ(qv::db::Connection::open(abs(), keyed())->scalar(pacotes).toInt(), 0);
    // Alone and with a backup, the upgrade runs.
    QFile::remove(qvtest::dataDir() + QStringLiteral("/Backups"));
    // With the blocking file removed, the backup is written and the upgrade creates PACOTES.
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(count(pacotes), 1);
    EXPECT_FALSE(QDir(qvtest::dataDir() + QStringLiteral("/Backups")).isEmpty());
}

// A guest without a client row gets one through the guests' register, and the other way round.
TEST_F(OlderShapes, GuestsAndClientsGetTheirTwinsWrittenByTheRegisters) {
    // A guest without a client row. The doubled quote in the SQL stores a single apostrophe.
    conn().exec(
        QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) "
                       "VALUES ('000001', 'Joana D''Arc', 0)"));
    // A client without a guest row.
    conn().exec(
        QStringLiteral("INSERT INTO ACADCLIE (CODIGO, NOME) VALUES ('000002', 'Rui "
                       "Gonçalves')"));
    // After the upgrade, each side holds a row for both codes, with the same names.
    reopen();
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT CODIGO, NOME FROM ACADCLIE ORDER BY 1")),
              (QStringList{QStringLiteral("000001|Joana D'Arc"),
                           QStringLiteral("000002|Rui Gonçalves")}));
    EXPECT_EQ(rowsOf(conn(),
                     QStringLiteral("SELECT HOS_CODHOSPEDE, HOS_HOSPEDE FROM HOSPEDE ORDER BY 1")),
              (QStringList{QStringLiteral("000001|Joana D'Arc"),
                           QStringLiteral("000002|Rui Gonçalves")}));
}

// A stay without an expected exit takes its exit when it has one, else its entry; clients take
// the e-mail and the business address of their guest.
TEST_F(OlderShapes, StaysGetTheirForecastAndClientsTheirGuestsContacts) {
    struct Stay {
        const char *code, *saida, *horaSaida, *previsao;
        const char* expected;
    };
    // Cases: with an exit date and time, the forecast is set to them. With no exit, or an exit
    // date without a time (000003), it falls back to the entry date and time. A forecast already
    // present (000004) is kept.
    const Stay stays[] = {
        {"000001", "2024-05-03", "11:00:00", nullptr, "2024-05-03|11:00:00"},
        {"000002", nullptr, nullptr, nullptr, "2024-05-01|14:00:00"},
        {"000003", "2024-05-04", nullptr, nullptr, "2024-05-01|14:00:00"},
        {"000004", "2024-05-03", "11:00:00", "2024-05-09", "2024-05-09|12:00:00"},
    };
    auto text = [](const char* t) { return t ? QVariant(QString::fromLatin1(t)) : QVariant(); };
    // Each stay enters at the same date and time. A forecast time is written only when a forecast
    // date is given.
    for (const Stay& s : stays)
        insertRow(conn(), QStringLiteral("ENTRAHOSPEDE"),
                  {{QStringLiteral("ENT_CODENTRADA"), text(s.code)},
                   {QStringLiteral("ENT_DATAENTRADA"), QStringLiteral("2024-05-01")},
                   {QStringLiteral("ENT_HORAENTRADA"), QStringLiteral("14:00:00")},
                   {QStringLiteral("ENT_DATASAIDA"), text(s.saida)},
                   {QStringLiteral("ENT_HORASAIDA"), text(s.horaSaida)},
                   {QStringLiteral("ENT_PREVISAO"), text(s.previsao)},
                   {QStringLiteral("ENT_HORAPREVISAO"),
                    s.previsao ? QVariant(QStringLiteral("12:00:00")) : QVariant()}});
    // ACADCLIE is made again without the e-mail and business address columns. It is empty at this
    // point, so nothing is lost when it is recreated.
    olderShape(
        conn(), QStringLiteral("ACADCLIE"),
        {QStringLiteral("EMAIL"), QStringLiteral("END_EMPR"), QStringLiteral("BAIRRO_EMPR")});
    // The guest holds the e-mail in HOS_INTERNET and the business address in HOS_ENDERECOEMPR. The
    // client with the same code must receive them as EMAIL and END_EMPR.
    conn().exec(
        QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO, "
                       "HOS_INTERNET, HOS_ENDERECOEMPR) VALUES ('000001', 'Ana', 0, "
                       "'ana@hotel.test', 'Rua A, 1')"));
    conn().exec(QStringLiteral("INSERT INTO ACADCLIE (CODIGO, NOME) VALUES ('000001', 'Ana')"));

    reopen();

    // Checks each stay's forecast date and time against its expected value.
    for (const Stay& s : stays)
        EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT ENT_PREVISAO, ENT_HORAPREVISAO FROM "
                                                "ENTRAHOSPEDE WHERE ENT_CODENTRADA = '%1'")
                                     .arg(QString::fromLatin1(s.code))),
                  QStringList{QString::fromLatin1(s.expected)})
            << s.code;
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("SELECT EMAIL, END_EMPR FROM ACADCLIE")),
              QStringList{QStringLiteral("ana@hotel.test|Rua A, 1")});
    // Checks that a second open does not recompute the forecasts or the copied contacts.
    expectSecondRunChangesNothing();
}
