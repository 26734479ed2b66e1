#include "data/schema/Schema.h"

#include <QRegularExpression>

#include "data/schema/SchemaSql.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

namespace quarvel::schema {

namespace {

// The creation script is the files of resources/schema, one block per group of tables, joined in
// creation order. No foreign keys are declared: the record rules keep the references. An index
// named like a table is renamed (tables and indexes share one namespace): COMPITEM's PRODUTO index
// is IDX_PRODUTO. Long texts are TEXT (a "MEMO" type would have numeric affinity). The single
// integer keys the program numbers itself (LIG_CONTROLE, CON_CONTROLE, CONTROLE of TBLTEMP and
// VENDDEVO) are INT, not INTEGER, so that they do not become the row id.

QString text(const QByteArray& file) {
    return QString::fromUtf8(file);
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString cobrancasSql(bool withPercMulta) {
    return text(sql::cobrancas_head()) +
           (withPercMulta ? QStringLiteral("  PercMulta FLOAT,\n") : QString()) +
           text(sql::cobrancas_tail());
}

// CREATE TABLE mem.<target> with the columns of the file's <source> as declared, in order.
QString copyOfTableSql(const qv::db::Connection& conn, const QString& source, const QString& target,
                       const QString& keyName, const QString& keyColumn) {
    const QVector<qv::db::ColumnInfo> columns = conn.columns(source);
    if (columns.isEmpty())
        throw qv::db::DbError(qv::db::ErrorKind::Sql,
                              QStringLiteral("no such table: %1").arg(source));
    QStringList defs;
    for (const qv::db::ColumnInfo& c : columns) {
        QString d = quoted(c.name);
        if (!c.declaredType.isEmpty()) d += QLatin1Char(' ') + c.declaredType;
        if (c.notNull) d += QStringLiteral(" NOT NULL");
        if (c.defaultValue.isValid() && !c.defaultValue.isNull())
            d += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
        defs << d;
    }
    defs
        << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(quoted(keyName), quoted(keyColumn));
    return QStringLiteral("CREATE TABLE mem.%1 (\n  %2\n)")
        .arg(quoted(target), defs.join(QStringLiteral(",\n  ")));
}

QString memIndexSql(const QString& name, const QString& table, const QString& column) {
    return QStringLiteral("CREATE INDEX mem.%1 ON %2 (%3)")
        .arg(quoted(name), quoted(table), quoted(column));
}

}  // namespace

QString criaDataBaseSql() {
    return text(sql::hotel()) + text(sql::commerce()) + cobrancasSql(false) +
           text(sql::payments()) + text(sql::contacobr()) + text(sql::stock()) +
           text(sql::system()) + text(sql::unused_commerce()) + text(sql::versao_row());
}

QString criaTBBoletosSql() {
    return cobrancasSql(true);
}

QString criaTBContasCobrSql() {
    return text(sql::contacobr());
}

namespace {

// The creation script's statements, COBRANCAS with its older column.
const QStringList& scriptStatements() {
    static const QStringList statements = [] {
        QStringList out;
        const QString script = criaDataBaseSql().replace(cobrancasSql(false), cobrancasSql(true));
        for (const QString& s : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!s.trimmed().isEmpty()) out << s.trimmed();
        return out;
    }();
    return statements;
}

QString createdTable(const QString& statement) {
    static const QRegularExpression create(
        QStringLiteral("^CREATE TABLE (\\w+)|^CREATE (?:UNIQUE )?INDEX \\S+ ON (\\w+)"));
    const auto m = create.match(statement);
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

}  // namespace

QStringList tableSql(const QString& table) {
    QStringList out;
    for (const QString& s : scriptStatements())
        if (createdTable(s).compare(table, Qt::CaseInsensitive) == 0) out << s;
    return out;
}

QString columnSql(const QString& table, const QString& column) {
    const QStringList statements = tableSql(table);
    if (statements.isEmpty()) return {};
    for (const QString& line : statements.front().split(QLatin1Char('\n'))) {
        QString def = line.trimmed();
        if (def.endsWith(QLatin1Char(','))) def.chop(1);
        if (def.section(QLatin1Char(' '), 0, 0).compare(column, Qt::CaseInsensitive) == 0)
            return def;
    }
    return {};
}

QString unidMedSql() {
    return text(sql::unidmed());
}

QList<QStringList> unidMedDefaultRows(bool portuguese) {
    QList<QStringList> rows{{QStringLiteral("Unidade"), QStringLiteral("UN")}};
    if (portuguese) {
        rows << QStringList{QStringLiteral("Peça"), QStringLiteral("PC")}
             << QStringList{QStringLiteral("Kilograma"), QStringLiteral("KG")}
             << QStringList{QStringLiteral("Caixa"), QStringLiteral("CX")}
             << QStringList{QStringLiteral("Litro"), QStringLiteral("LT")}
             << QStringList{QStringLiteral("Metro Linear"), QStringLiteral("MT")}
             << QStringList{QStringLiteral("Metro Quadrado"), QStringLiteral("M2")}
             << QStringList{QStringLiteral("Metro Cúbico"), QStringLiteral("M3")}
             << QStringList{QStringLiteral("Par"), QStringLiteral("PR")};
    }
    return rows;
}

QString ucTabUsersLoggedSql() {
    return text(sql::uctabuserslogged());
}

QString bcIndexColumnSql() {
    return QStringLiteral("ALTER TABLE CONTACOBR ADD COLUMN BCIndex INTEGER");
}

QStringList memoryTablesSql(const qv::db::Connection& conn) {
    const QString ocupado = QStringLiteral("OCUPADO");
    const QString reservado = QStringLiteral("RESERVADO");
    return {
        QStringLiteral("DROP TABLE IF EXISTS mem.OCUPADO"),
        copyOfTableSql(conn, QStringLiteral("ENTRAHOSPEDE"), ocupado,
                       QStringLiteral("RDB$PRIMARY20"), QStringLiteral("ENT_CODENTRADA")),
        memIndexSql(QStringLiteral("RDB$FOREIGN17"), ocupado, QStringLiteral("ENT_CODAPARTAMENTO")),
        memIndexSql(QStringLiteral("RDB$FOREIGN18"), ocupado, QStringLiteral("ENT_CODHOSPEDE")),
        QStringLiteral("DROP TABLE IF EXISTS mem.RESERVADO"),
        copyOfTableSql(conn, QStringLiteral("RESERVAS"), reservado, QStringLiteral("RDB$PRIMARY24"),
                       QStringLiteral("RES_CODRESERVA")),
        QStringLiteral("DROP TABLE IF EXISTS mem.MAPCHART"),
        text(sql::mapchart()),
    };
}

QStringList tableNames() {
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = create.globalMatch(criaDataBaseSql()); it.hasNext();)
        names << it.next().captured(1);
    names << QStringLiteral("UNIDMED") << QStringLiteral("UCTabUsersLogged");
    return names;
}

namespace {

// where names its column last: "ENT_HORASAIDA IS NULL" reads ENT_HORASAIDA.
IndexDef plain(const char* name, const char* table, const QStringList& columns,
               const char* where = nullptr, const char* whereColumn = nullptr) {
    IndexDef d{QString::fromLatin1(name), QString::fromLatin1(table), columns, {}, {}};
    d.sql = QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON %2 (%3)")
                .arg(d.name, d.table, columns.join(QStringLiteral(", ")));
    if (where) d.sql += QStringLiteral(" WHERE ") + QString::fromLatin1(where);
    if (whereColumn) d.columns << QString::fromLatin1(whereColumn);
    return d;
}

// The numeric value of the codes made of digits, in the shape of the next-code query (a partial
// index the engine uses only when the query repeats its condition).
IndexDef numericCode(const QString& name, const QString& table, const QString& column) {
    IndexDef d{name, table, {column}, {}, {}};
    const QString c = QLatin1Char('"') + d.columns.first() + QLatin1Char('"');
    d.sql = QStringLiteral(
                "CREATE INDEX IF NOT EXISTS \"%1\" ON %2 (CAST(%3 AS INTEGER)) WHERE %3 IS NOT "
                "NULL AND "
                "CAST(%3 AS TEXT) <> '' AND CAST(%3 AS TEXT) NOT GLOB '*[^0-9]*'")
                .arg(d.name, d.table, c);
    return d;
}

IndexDef numericCode(const char* name, const char* table, const char* column) {
    return numericCode(QString::fromLatin1(name), QString::fromLatin1(table),
                       QString::fromLatin1(column));
}

// Active, unused reservations by one of their days: the board's refill takes those that have not
// ended, and its look for a room's next reservation those entering from today.
IndexDef activeReservations(const char* name, const char* column) {
    IndexDef d =
        plain(name, "RESERVAS", {QString::fromLatin1(column)}, "Ativa = 1 AND Usada = 0", "Ativa");
    d.columns << QStringLiteral("Usada");
    return d;
}

// Payment rows by due date, then key, of those registered in another period (`where`).
IndexDef dueElsewhere(const char* name, const char* where) {
    return plain(
        name, "PAGAMENTOS",
        {QStringLiteral("DataVenc"), QStringLiteral("Chave"), QStringLiteral("ValorCobr"),
         QStringLiteral("ValorPago"), QStringLiteral("DataCobr"), QStringLiteral("CodCli")},
        where);
}

IndexDef replacing(IndexDef d, const char* older) {
    d.replaces = QString::fromLatin1(older);
    return d;
}

}  // namespace

QList<SearchKeyDef> searchKeyDefs() {
    return {
        {QStringLiteral("HOSPEDE"), QStringLiteral("HOS_HOSPEDE"), QStringLiteral("HOS_BUSCA"),
         QStringLiteral("QV_HOSPEDE_NOME")},
        {QStringLiteral("ACADCLIE"), QStringLiteral("NOME"), QStringLiteral("NOME_BUSCA"),
         QStringLiteral("QV_ACADCLIE_NOME")},
    };
}

QList<IndexDef> indexDefs() {
    return {
        plain("QV_HOSPEDE_BUSCA", "HOSPEDE", {QStringLiteral("HOS_BUSCA")}),
        plain("QV_ACADCLIE_BUSCA", "ACADCLIE", {QStringLiteral("NOME_BUSCA")}),
        // The search windows' country and state tabs are read from these alone, never from
        // every guest's whole row.
        plain("QV_HOSPEDE_PAIS", "HOSPEDE", {QStringLiteral("HOS_PAIS")}),
        plain("QV_HOSPEDE_ESTADO", "HOSPEDE", {QStringLiteral("HOS_ESTADO")}),
        numericCode("QV_HOSPEDE_CODIGO", "HOSPEDE", "HOS_CODHOSPEDE"),
        plain(kGuestNameByCodeIndex, "HOSPEDE",
              {QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")}),
        numericCode("QV_ACADCLIE_CODIGO", "ACADCLIE", "CODIGO"),
        numericCode("QV_APARTAMENTO_CODIGO", "APARTAMENTO", "APA_CODAPARTAMENTO"),
        numericCode("QV_APARTAMENTO_ORDEM", "APARTAMENTO", "APA_SHOWORDER"),
        numericCode("QV_CATEGORIA_CODIGO", "CATEGORIA", "CAT_CODCATEGORIA"),
        numericCode("QV_RESERVAS_CODIGO", "RESERVAS", "RES_CODRESERVA"),
        numericCode("QV_ENTRAHOSPEDE_CODIGO", "ENTRAHOSPEDE", "ENT_CODENTRADA"),
        plain("QV_RESERVAS_APARTAMENTO", "RESERVAS", {QStringLiteral("RES_CODAPARTAMENTO")}),
        plain("QV_RESERVAS_HOSPEDE", "RESERVAS", {QStringLiteral("RES_CODHOSPEDE")}),
        activeReservations("QV_RESERVAS_ATIVAS_SAIDA", "RES_DATASAIDA"),
        activeReservations("QV_RESERVAS_ATIVAS_ENTRADA", "RES_DATAENTRADA"),
        plain("QV_ENTRAHOSPEDE_ABERTA", "ENTRAHOSPEDE", {QStringLiteral("ENT_CODAPARTAMENTO")},
              "ENT_HORASAIDA IS NULL", "ENT_HORASAIDA"),
        // The open stays in rowid order: the stay windows read them a page at a time and
        // locate one without reading the history before it.
        plain("QV_ENTRAHOSPEDE_EM_ABERTO", "ENTRAHOSPEDE", {QStringLiteral("ENT_HORASAIDA")},
              "ENT_HORASAIDA IS NULL"),
        plain("QV_ENTRAHOSPEDE_RESERVA", "ENTRAHOSPEDE", {QStringLiteral("ENT_CODRESERVA")}),
        // The closings lists by exit date: their period and their order, a page at a time.
        plain("QV_ENTRAHOSPEDE_SAIDA", "ENTRAHOSPEDE", {QStringLiteral("ENT_DATASAIDA")}),
        // The occupancy map's overlap with its period: the rows leaving after its start or
        // arriving within it (QV_ENTRAHOSPEDE_SAIDA serves the closings' exits).
        plain("QV_ENTRAHOSPEDE_ENTRADA", "ENTRAHOSPEDE", {QStringLiteral("ENT_DATAENTRADA")}),
        plain("QV_RESERVAS_SAIDA", "RESERVAS", {QStringLiteral("RES_DATASAIDA")}),
        plain("QV_RESERVAS_ENTRADA", "RESERVAS", {QStringLiteral("RES_DATAENTRADA")}),
        plain("QV_ACOMPANHANTES_ENTRADA", "ACOMPANHANTES", {QStringLiteral("ACO_CODENTRADA")}),
        plain("QV_ACOMPANHANTES_RESERVA", "ACOMPANHANTES", {QStringLiteral("ACO_CODRESERVA")}),
        plain("QV_ACOMPANHANTES_HOSPEDE", "ACOMPANHANTES", {QStringLiteral("ACO_CODHOSPEDE")}),
        // A stay's lines, and their sum read from the index alone (a save writes the stay's
        // totals again, whatever the stay's count of lines).
        replacing(plain("QV_LIGACAO_ENTRADA_TOTAL", "LIGACAO",
                        {QStringLiteral("LIG_CODENTRADA"), QStringLiteral("LIG_TOTAL")}),
                  "QV_LIGACAO_ENTRADA"),
        replacing(plain("QV_BAR_ENTRADA_TOTAL", "BAR",
                        {QStringLiteral("BAR_CODENTRADA"), QStringLiteral("BAR_VALORTOTAL")}),
                  "QV_BAR_ENTRADA"),
        plain("QV_ACREDESC_ENTRADA", "ACREDESC", {QStringLiteral("CODENTRADA")}),
        plain("QV_ACREDESC_RESERVA", "ACREDESC", {QStringLiteral("CODRESERVA")}),
        plain("QV_PAGPEND_ENTRADA", "PAGPEND", {QStringLiteral("CODENTRADA")}),
        plain("QV_PAGPEND_RESERVA", "PAGPEND", {QStringLiteral("CODRESERVA")}),
        numericCode("QV_PRODUTO_CODIGO", "PRODUTO", "PRO_CODPRODUTO"),
        numericCode("QV_ACADPROD_CODIGO", "ACADPROD", "CODIGO"),
        numericCode("QV_ACADPROD_CODPRODUTO_NUM", "ACADPROD", "CODPRODUTO"),
        numericCode("QV_ESTQPROD_CONTROLE", "ESTQPROD", "CONTROLE"),
        numericCode("QV_BAR_CONTROLE", "BAR", "BAR_CONTROLE"),
        numericCode("QV_LIGACAO_CONTROLE", "LIGACAO", "LIG_CONTROLE"),
        plain("QV_ACADPROD_CODPRODUTO", "ACADPROD", {QStringLiteral("CODPRODUTO")}),
        plain("QV_ESTQPROD_BAR", "ESTQPROD", {QStringLiteral("BAR_CONTROLE")}),
        plain("QV_BAR_PRODUTO", "BAR", {QStringLiteral("BAR_CODPRODUTO")}),
        // Billing: a record's rows, a group's rows, the numbers issued on an account.
        plain("QV_PAGAMENTOS_COBRANCA", "PAGAMENTOS", {QStringLiteral("ChaveCobr")}),
        plain("QV_PAGAMENTOS_RECORRENCIA", "PAGAMENTOS", {QStringLiteral("CodRecor")}),
        plain("QV_PAGAMENTOS_NOSSONUMERO", "PAGAMENTOS", {QStringLiteral("NossoNumero")}),
        // The payment window's period in date order, the key breaking ties: the rows registered
        // in it, and the others due in it (those due in another month, or year, than they were
        // registered in), judged on the indexes alone (status, client, registration date)
        // whatever the years of history and the keys.
        replacing(
            plain("QV_PAGAMENTOS_REGISTRO_ORDEM", "PAGAMENTOS",
                  {QStringLiteral("DataCobr"), QStringLiteral("Chave"), QStringLiteral("ValorCobr"),
                   QStringLiteral("ValorPago"), QStringLiteral("CodCli")}),
            "QV_PAGAMENTOS_REGISTRO"),
        replacing(dueElsewhere("QV_PAGAMENTOS_VENCE_OUTRO_MES", kPaymentsDueOtherMonth),
                  "QV_PAGAMENTOS_VENCIMENTO"),
        replacing(dueElsewhere("QV_PAGAMENTOS_VENCE_OUTRO_ANO", kPaymentsDueOtherYear),
                  "QV_PAGAMENTOS_VENCIMENTO"),
        plain("QV_PAGPEND_COBRANCA", "PAGPEND", {QStringLiteral("CODCOBR")}),
        plain("QV_COBRANCAS_CONTA_NUMERO", "COBRANCAS",
              {QStringLiteral("ChaveContaCorrente"), QStringLiteral("NossoNumero")}),
        // The numbering's probes: the billing groups' next code, the stays' and reservations'
        // codes still named by payment rows, and the users' and messages' numbers still named by
        // the logons and by the users component's older tables.
        numericCode("QV_PAGAMENTOS_GRUPO", "PAGAMENTOS", "CodRecor"),
        plain("QV_PAGAMENTOS_ENTRADA", "PAGAMENTOS", {QStringLiteral("CodEntrada")}),
        plain("QV_PAGAMENTOS_RESERVA", "PAGAMENTOS", {QStringLiteral("CodReserva")}),
        plain("QV_UCTABUSERSLOGGED_USUARIO", "UCTabUsersLogged", {QStringLiteral("UCIdUser")}),
        plain("QV_UCUSERS_USUARIO", "UCUSERS", {QStringLiteral("IDUSER")}),
        plain("QV_UCLOG_USUARIO", "UCLOG", {QStringLiteral("IDUSER")}),
        plain("QV_UCMSG_DE", "UCMSG", {QStringLiteral("USRFROM")}),
        plain("QV_UCMSG_PARA", "UCMSG", {QStringLiteral("USRTO")}),
        plain("QV_UCMSG_NUMERO", "UCMSG", {QStringLiteral("IDMSG")}),
    };
}

IndexDef numericCodeIndex(const QString& table, const QString& column) {
    return numericCode(QStringLiteral("QV_NUM_%1_%2").arg(table.toUpper(), column.toUpper()), table,
                       column);
}

IndexDef numericCodeIndex(const QString& name, const QString& table, const QString& column) {
    return numericCode(name, table, column);
}

QString numeracaoSql() {
    return text(sql::numeracao());
}

QString changeTriggersSql() {
    return QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
        " AND name LIKE 'QV\\_MUDA\\_%' ESCAPE '\\'");
}

QStringList mudancasSql() {
    QStringList out{QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TABELA VARCHAR(30) NOT NULL"
                                   " PRIMARY KEY, N INTEGER NOT NULL DEFAULT 0)")
                        .arg(QLatin1String(kChanges))};
    for (const char* t : kCountedTables) {
        const QString table = QLatin1String(t);
        out << QStringLiteral("INSERT OR IGNORE INTO %1 (TABELA, N) VALUES ('%2', 0)")
                   .arg(QLatin1String(kChanges), table);
        for (const char* when : {"INSERT", "UPDATE", "DELETE"})
            out << QStringLiteral(
                       "CREATE TRIGGER IF NOT EXISTS QV_MUDA_%1_%2 AFTER %2 ON %1"
                       " BEGIN UPDATE %3 SET N = N + 1 WHERE TABELA = '%1'; END")
                       .arg(table, QLatin1String(when), QLatin1String(kChanges));
    }
    return out;
}

}  // namespace quarvel::schema
