// The moves that bring a file written in an older shape to today's: tables made, columns added,
// changed or dropped (the table rebuilt), and the data carried into them. Every step tests what it
// changes, so that a second run finds nothing to do. They run inside the upgrade's transaction:
// an error goes up and takes every step back.
#include <QDate>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "data/DMData.h"
#include "data/DMDataPrivate.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"

using qv::db::Connection;
using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using namespace qv::data::internal;  // quoteIdent

namespace {

const QString kTitulo = QStringLiteral("Quarvel");

// Converts a UTF-8 C string, so the accented literals below, such as "Automática" and "Preço
// padrão", keep their characters.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Matches case-insensitively, because the engine treats column names that way. The result points
// into `cols`, so `cols` must outlive it; it is null when no column matches.
const qv::db::ColumnInfo* findColumn(const QVector<qv::db::ColumnInfo>& cols, const QString& name) {
    for (const auto& col : cols)
        if (col.name.compare(name, Qt::CaseInsensitive) == 0) return &col;
    return nullptr;
}

// Reads the table's column list again on each call, so a column added a moment earlier is already
// seen.
bool hasColumn(Connection& c, const QString& table, const QString& column) {
    return findColumn(c.columns(table), column) != nullptr;
}

// The declared width of a text column; 0 for another type, -1 when missing.
int widthOf(Connection& c, const QString& table, const QString& column) {
    // The list is kept in a local because `col` points into it; a temporary list would be gone
    // before `col->width` is read.
    const auto cols = c.columns(table);
    const auto* col = findColumn(cols, column);
    return col ? col->width : -1;
}

// Today's definition of a column. A column added to rows that exist cannot be required without a
// default: those rows have no value.
QString currentDef(const QString& table, const QString& column) {
    // Only the first " NOT NULL" test depends on DEFAULT. For example, "NOME VARCHAR(30) NOT NULL"
    // becomes "NOME VARCHAR(30)", while "QTD INTEGER NOT NULL DEFAULT 0" is kept whole. A column
    // missing from the schema throws, which takes back the whole upgrade.
    QString def = quarvel::schema::columnSql(table, column);
    if (def.isEmpty())
        throw DbError(ErrorKind::Sql, QStringLiteral("no definition of %1.%2").arg(table, column));
    if (!def.contains(QStringLiteral(" DEFAULT "), Qt::CaseInsensitive))
        def.remove(QStringLiteral(" NOT NULL"), Qt::CaseInsensitive);
    return def;
}

// Adds the column in today's shape when the table has it not; true when it was added.
bool addColumn(Connection& c, const QString& table, const QString& column) {
    // A missing table counts as nothing to do rather than an error. Callers fill a new column only
    // when this returns true, so the fill runs once and a second run skips it.
    if (!c.tableExists(table) || hasColumn(c, table, column)) return false;
    c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
               .arg(quoteIdent(table), currentDef(table, column)));
    return true;
}

void createTable(Connection& c, const QString& table) {
    // The statements run in list order. An empty list throws rather than skipping quietly, so a
    // table the schema does not know stops the upgrade.
    const QStringList statements = quarvel::schema::tableSql(table);
    if (statements.isEmpty())
        throw DbError(ErrorKind::Sql, QStringLiteral("no definition of table %1").arg(table));
    for (const QString& sql : statements) c.exec(sql);
}

// Whole-word, case-insensitive match, with the name escaped so it matches literally. Dropping
// "CODIGO" matches "UNIQUE (CODIGO)" but not "CODIGO2", because there is no word boundary between
// "O" and "2".
bool mentions(const QString& sql, const QStringList& columns) {
    for (const QString& col : columns)
        if (sql.contains(
                QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(col)),
                                   QRegularExpression::CaseInsensitiveOption)))
            return true;
    return false;
}

// The items between the outer parentheses of a CREATE TABLE, split at the commas of that level.
QStringList tableItems(const QString& sql, QString& head) {
    // The body runs from the first '(' to the last ')'. `head` gets the text before it, such as
    // "CREATE TABLE X ". For "CREATE TABLE T (A INTEGER, B NUMERIC(10,2), CHECK (A > 0))" the
    // items are "A INTEGER", "B NUMERIC(10,2)" and "CHECK (A > 0)": the comma inside (10,2) sits
    // at depth 1 and does not split.
    const int open = sql.indexOf(QLatin1Char('('));
    const int close = sql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        throw DbError(ErrorKind::Sql, QStringLiteral("cannot read the table %1").arg(sql));
    head = sql.left(open);
    QStringList items;
    int depth = 0;
    QString cur;
    QChar quote;
    for (int i = open + 1; i < close; ++i) {
        const QChar ch = sql.at(i);
        // Inside a quoted run nothing but the closing quote counts, so commas and parentheses in
        // string defaults or quoted names neither split nor change depth. A doubled quote closes
        // the run and opens it again, which leaves the state where it was.
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            --depth;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            items << cur.trimmed();
            cur.clear();
            continue;
        }
        // Each character except a top-level comma is kept, including quotes and parentheses, so an
        // item is its original text.
        cur += ch;
    }
    // The last item has no comma after it, so it is added here; an empty remainder adds nothing.
    if (!cur.trimmed().isEmpty()) items << cur.trimmed();
    return items;
}

// Takes the first word with its quoting removed: `"Ativa" INTEGER` gives Ativa, and "PRIMARY KEY
// (A)" gives PRIMARY, which lets the caller tell table constraints from columns.
QString itemName(const QString& item) {
    QString name = item.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    for (const QChar q : {QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('['), QLatin1Char(']')})
        name.remove(q);
    return name;
}

// Drops or changes columns, which the engine does not do in place: the table is made again under
// its name with its rows (and row ids), its indexes, its triggers and the last number of its
// engine-numbered key; an index or a trigger on a dropped column goes with it. `change` maps a
// column to its new definition.
void rebuildTable(Connection& c, const QString& table, const QStringList& drop,
                  const QMap<QString, QString>& change = {}) {
    // The case-insensitive lookup finds the spelling stored in sqlite_master, which the
    // exact-match queries below need. An absent table returns with nothing done.
    const QString name =
        c.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? "
                                "COLLATE NOCASE"),
                 {table})
            .toString();
    if (name.isEmpty()) return;
    const QString sql =
        c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                 {name})
            .toString();
    QString head;
    QStringList items, kept;
    // A table constraint is known by its first word. It is kept unchanged unless it names a
    // dropped column, and `change` never rewrites it.
    static const QStringList constraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                         QStringLiteral("FOREIGN")};
    for (const QString& item : tableItems(sql, head)) {
        const QString col = itemName(item);
        if (constraints.contains(col.toUpper())) {
            if (!mentions(item, drop)) items << item;
            continue;
        }
        // A changed column takes its whole new definition, name included, as columnSql gives it.
        // `kept` lists the surviving names for the copy, so both tables are given the same columns
        // in the same order.
        if (drop.contains(col, Qt::CaseInsensitive)) continue;
        QString def = item;
        for (auto it = change.begin(); it != change.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) def = it.value();
        items << def;
        kept << quoteIdent(col);
    }
    // A single-column INTEGER primary key is the row id itself, so copying that column already
    // carries the row ids. A two-column key or a non-INTEGER key is not, and then rowid is copied
    // explicitly. For example, "ID INTEGER PRIMARY KEY" gives no "rowid, " prefix, while a key on
    // (A, B) gives one.
    bool rowidAlias = false;
    int keyColumns = 0;
    for (const auto& col : c.columns(name)) {
        if (col.primaryKey > 0) ++keyColumns;
        if (col.primaryKey > 0 &&
            col.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            rowidAlias = true;
    }
    rowidAlias = rowidAlias && keyColumns == 1;

    // Indexes and triggers go away with DROP TABLE, so their SQL is saved first. Automatic indexes
    // have no SQL and are excluded; ordering by type replays indexes before triggers.
    QStringList extras;
    {
        // The block ends the statement before the table is changed.
        qv::db::Statement st(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? "
                                               "AND type IN ('index', 'trigger') AND sql IS NOT "
                                               "NULL ORDER BY type, name"));
        st.bind(1, name);
        while (st.step())
            if (!mentions(st.value(0).toString(), drop)) extras << st.value(0).toString();
    }
    // sqlite_sequence exists only once some table is numbered by the engine. The saved value keeps
    // the last number given out, which dropping the table would lose.
    QVariant seq;
    if (c.tableExists(QStringLiteral("sqlite_sequence")))
        seq = c.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});

    // The copy is built under a temporary name, then the old table is dropped so that its name is
    // free for the rename.
    const QString tmp = QStringLiteral("qv_rebuild_") + name;
    const QString cols = kept.join(QStringLiteral(", "));
    const QString rowid = rowidAlias ? QString() : QStringLiteral("rowid, ");
    c.exec(QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
               .arg(quoteIdent(tmp), items.join(QStringLiteral(",\n  "))));
    // With %2 = "rowid, " or empty and %3 the kept columns, a non-alias table becomes INSERT INTO
    // tmp (rowid, "A", "B") SELECT rowid, "A", "B" FROM T ORDER BY rowid, which keeps the row ids
    // and the row order.
    c.exec(QStringLiteral("INSERT INTO %1 (%2%3) SELECT %2%3 FROM %4 ORDER BY rowid")
               .arg(quoteIdent(tmp), rowid, cols, quoteIdent(name)));
    c.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(name)));
    c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(tmp), quoteIdent(name)));
    // The saved statements run after the rename, so they attach to the table under its own name.
    for (const QString& extra : extras) c.exec(extra);
    // MAX keeps the higher of the number made by the copy and the saved one, so a number given to
    // a deleted row is not given again. The update touches only an existing sqlite_sequence row
    // for the name.
    if (!seq.isNull())
        c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"),
               {seq, name});
}

// Gives the columns today's declaration where theirs differs in width, type or requirement (a
// code column once numeric gets its codes zero-padded to the new width).
void reshapeColumns(Connection& c, const QString& table, const QStringList& columns) {
    // The table's columns are read once, before any rebuild.
    if (!c.tableExists(table)) return;
    const auto cols = c.columns(table);
    QMap<QString, QString> change;
    QStringList padded;
    for (const QString& name : columns) {
        const auto* col = findColumn(cols, name);
        if (!col) continue;
        const QString def = quarvel::schema::columnSql(table, name);
        // The type is the second word of today's definition: "BAIRRO VARCHAR(30)" gives
        // "VARCHAR(30)". Unlike currentDef, the definition keeps NOT NULL here, so a difference in
        // requirement alone also rebuilds.
        const QString type = def.section(QLatin1Char(' '), 1, 1);
        const bool notNull = def.contains(QStringLiteral("NOT NULL"), Qt::CaseInsensitive);
        if (col->declaredType.compare(type, Qt::CaseInsensitive) == 0 && col->notNull == notNull)
            continue;
        change.insert(name, def);
        const bool wasText =
            col->declaredType.contains(QStringLiteral("CHAR"), Qt::CaseInsensitive);
        // A column whose old type had no CHAR in it, such as INTEGER, and whose new type has a
        // width gets its codes padded after the rebuild.
        if (!wasText && qv::db::declaredWidth(type) > 0) padded << col->name;
    }
    // When every column already matches, there is no rebuild, which makes a second run free.
    if (change.isEmpty()) return;
    rebuildTable(c, table, {}, change);
    // This runs after the rebuild, so the column already has its text type. With w = 6, code 123
    // becomes '000000' || '123', and substr(..., -6) gives '000123'. Only non-empty, all-digit
    // values shorter than w change; GLOB '*[^0-9]*' matches any value holding a non-digit.
    for (const QString& col : padded) {
        const int w = qv::db::declaredWidth(
            quarvel::schema::columnSql(table, col).section(QLatin1Char(' '), 1, 1));
        c.exec(QStringLiteral("UPDATE %1 SET %2 = substr('%3' || %2, -%4) WHERE %2 IS NOT NULL AND "
                              "%2 <> '' AND %2 NOT GLOB '*[^0-9]*' AND length(%2) < %4")
                   .arg(quoteIdent(table), quoteIdent(col), QString(w, QLatin1Char('0')))
                   .arg(w));
    }
}

// Only the columns still present go to the rebuild. If none is present, nothing is rebuilt, so a
// second run costs nothing.
void dropColumns(Connection& c, const QString& table, const QStringList& columns) {
    if (!c.tableExists(table)) return;
    QStringList present;
    for (const QString& col : columns)
        if (hasColumn(c, table, col)) present << col;
    if (!present.isEmpty()) rebuildTable(c, table, present);
}

// The select list of the columns, NULL for those the table lacks.
QString columnsOrNull(Connection& c, const QString& table, const QStringList& columns) {
    // Keeps each select column at a fixed position whatever shape the table has. For ("A", "B")
    // where the table has only A, the list is "A", NULL AS "B", and r[1] is simply null.
    QStringList out;
    for (const QString& col : columns)
        out << (hasColumn(c, table, col) ? quoteIdent(col)
                                         : QStringLiteral("NULL AS %1").arg(quoteIdent(col)));
    return out.join(QStringLiteral(", "));
}

// An insert of the values whose columns the table has; a required column without a value gets
// an empty one (zero for a number).
void insertKnown(Connection& c, const QString& table,
                 const QList<QPair<QString, QVariant>>& values) {
    // A value whose column the table lacks is left out, so one call fits any older shape. A null
    // value for a column that is NOT NULL with no default becomes '' for CHAR or TEXT types and 0
    // otherwise; a null for a column that is not required stays null.
    const auto columns = c.columns(table);
    QStringList cols, marks;
    QVariantList params;
    for (const auto& [name, value] : values) {
        const auto* col = findColumn(columns, name);
        if (!col) continue;
        cols << quoteIdent(name);
        marks << QStringLiteral("?");
        const bool text = col->declaredType.contains(QStringLiteral("CHAR"), Qt::CaseInsensitive) ||
                          col->declaredType.contains(QStringLiteral("TEXT"), Qt::CaseInsensitive);
        if (value.isNull() && col->notNull && col->defaultValue.isNull())
            params << (text ? QVariant(QString()) : QVariant(0));
        else
            params << value;
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(quoteIdent(table), cols.join(QStringLiteral(", ")),
                    marks.join(QStringLiteral(", "))),
           params);
}

// Every row is read before the function returns, so the callers' inserts and updates into the same
// tables do not run while this statement is still reading.
QList<QVariantList> rowsOf(Connection& c, const QString& sql, const QVariantList& params = {}) {
    QList<QVariantList> out;
    qv::db::Statement st(c, sql);
    st.bindAll(params);
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i) row << st.value(i);
        out << row;
    }
    return out;
}

// False when the table is missing or lacks any listed column. With an empty list, the table's
// existence alone decides.
bool all(Connection& c, const QString& table, const QStringList& columns) {
    if (!c.tableExists(table)) return false;
    for (const QString& col : columns)
        if (!hasColumn(c, table, col)) return false;
    return true;
}

// Null becomes 0.0, for the package prices that must not stay empty.
QVariant orZero(const QVariant& v) {
    return v.isNull() ? QVariant(0.0) : v;
}

// A stored amount in whole cents (null: 0).
qint64 centsOf(const QVariant& v) {
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100.0));
}

// A record's total and paid over its n instalments, in cents: the total split equally with the
// remainder on the last, the paid laid over them in due order (what is paid above the total on
// the last). Each pair is an instalment's value and paid.
QList<std::pair<qint64, qint64>> spreadRecord(qint64 total, qint64 paid, int n) {
    // n must be at least 1, since it divides. With total 10000, paid 4000 and n 3: each is 3333,
    // so the values are 3333, 3333 and 3334. The paid parts are 3333, then 667, then 0, summing to
    // 4000. With paid 12000 they are 3333, 3333 and 5334.
    QList<std::pair<qint64, qint64>> out;
    const qint64 each = total / n;
    for (int i = 0; i < n; ++i) {
        const qint64 value = i + 1 < n ? each : total - each * (n - 1);
        // A negative instalment value caps a non-last paid part at 0, and a negative paid amount
        // never lays a negative part.
        const qint64 p = i + 1 < n ? std::clamp<qint64>(paid, 0, std::max<qint64>(value, 0))
                                   : std::max<qint64>(paid, 0);
        out.append({value, p});
        paid -= p;
    }
    return out;
}

}  // namespace

// The product lists: every product of one has its twin in the other, linked by code. Written as
// the registers write twins, so it needs no upgrade of its own.
void qv::data::internal::reconciliaProdutos(Connection& c) {
    // Two passes. Products with no twin by name or by code get one in ACADPROD that keeps their
    // code as CODPRODUTO. Then ACADPROD rows with no twin get a PRODUTO row under a new code,
    // which is written back as their CODPRODUTO. The first pass runs first, so the second pass's
    // NOT EXISTS already sees the twins it made and does not copy them back. A second run finds
    // nothing.
    auto has = [&](const char* table) { return c.tableExists(s(table)); };
    if (has("PRODUTO") && has("ACADPROD")) {
        // r[0] is the code and r[1] the name; r[2] to r[4] come from columnsOrNull and are null
        // where PRODUTO lacks the column. insertKnown also leaves out whatever ACADPROD lacks.
        const auto curtos = rowsOf(
            c, s("SELECT PRO_CODPRODUTO, PRO_PRODUTO, %1 FROM PRODUTO P WHERE PRO_PRODUTO IS NOT "
                 "NULL AND NOT EXISTS (SELECT 1 FROM ACADPROD A WHERE A.NOME = P.PRO_PRODUTO OR "
                 "A.CODPRODUTO = P.PRO_CODPRODUTO) ORDER BY rowid")
                   .arg(columnsOrNull(
                       c, s("PRODUTO"),
                       {s("PRO_CODUNIDMED"), s("PRO_PRECOCUSTO"), s("PRO_PRECOVENDA")})));
        for (const QVariantList& r : curtos)
            insertKnown(c, s("ACADPROD"),
                        {{s("CODPRODUTO"), r[0]},
                         {s("CODIGO"), DMData::takeCode(c, s("CODIGO"), s("ACADPROD"))},
                         {s("NOME"), r[1]},
                         {s("CODUNIDMED"), r[2]},
                         {s("PRECO_CUST"), r[3]},
                         {s("PRECO_VEND"), r[4]}});
        // CODIGO must be set here because it is the key the link is written back by.
        const auto cadastrados = rowsOf(
            c, s("SELECT CODIGO, NOME, %1 FROM ACADPROD A WHERE NOME IS NOT NULL AND CODIGO IS NOT "
                 "NULL AND NOT EXISTS (SELECT 1 FROM PRODUTO P WHERE P.PRO_PRODUTO = A.NOME OR "
                 "P.PRO_CODPRODUTO = A.CODPRODUTO) ORDER BY rowid")
                   .arg(columnsOrNull(
                       c, s("ACADPROD"),
                       {s("CODUNIDMED"), s("PRECO_CUST"), s("PRECO_VEND"), s("SALDO_ATU")})));
        for (const QVariantList& r : cadastrados) {
            // A code is taken for each row before its insert, so no two new products share one.
            const QString codigo = DMData::takeCode(c, s("PRO_CODPRODUTO"), s("PRODUTO"));
            insertKnown(c, s("PRODUTO"),
                        {{s("PRO_CODPRODUTO"), codigo},
                         {s("PRO_PRODUTO"), r[1]},
                         {s("PRO_CODUNIDMED"), r[2]},
                         {s("PRO_PRECOCUSTO"), r[3]},
                         {s("PRO_PRECOVENDA"), r[4]},
                         {s("PRO_ESTOQATUAL"), r[5]}});
            c.exec(s("UPDATE ACADPROD SET CODPRODUTO = ? WHERE CODIGO = ?"), {codigo, r[0]});
        }
    }
}

// Walks the table in rowid ranges, each in its own committed transaction, and calls `aposLote`
// after each. The limit query counts rows rather than ids, so gaps in rowid do not shrink a batch.
// Batch sizes aim at kAlvoMs: a batch under 50 ms doubles the row count, up to 65536, and one over
// 200 ms halves it, down to 16. For example, starting at rowid 1 with rows 1 to 2000 and no gaps,
// the first batch is 1..512, and if it is fast the next is 513..1536.
void qv::data::internal::porLotes(Connection& c, const QString& table,
                                  const std::function<void(qint64, qint64)>& lote,
                                  const std::function<void()>& aposLote) {
    using namespace std::chrono_literals;
    constexpr qint64 kAlvoMs = 100;
    const QString limite =
        s("SELECT max(rowid) FROM (SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT ?)")
            .arg(quoteIdent(table));
    const QVariant primeiro = c.scalar(s("SELECT min(rowid) FROM %1").arg(quoteIdent(table)));
    if (primeiro.isNull()) return;
    qint64 linhas = 512;
    for (qint64 de = primeiro.toLongLong();;) {
        const QVariant ultimo = c.scalar(limite, {de, linhas});
        // A null maximum means no row at or after `de`: the walk is done.
        if (ultimo.isNull()) return;
        const qint64 ate = ultimo.toLongLong();
        QElapsedTimer relogio;
        relogio.start();
        {
            qv::db::Transaction t(c);
            lote(de, ate);
            t.commit();
        }
        const qint64 ms = relogio.elapsed();
        if (aposLote) aposLote();
        // Stops before `ate + 1` could overflow.
        if (ate == std::numeric_limits<qint64>::max()) return;
        de = ate + 1;
        if (ms < kAlvoMs / 2 && linhas < (1 << 16))
            linhas *= 2;
        else if (ms > kAlvoMs * 2 && linhas > 16)
            linhas /= 2;
        // Another workstation's write waiting for the file (it tries again every few
        // milliseconds) takes it now.
        if (!c.inTransaction()) std::this_thread::sleep_for(5ms);
    }
}

// Stays without an expected exit take their exit, or their entry while they have none: a fill
// any workstation could write, a batch of stays at a time.
void qv::data::internal::completaPrevisoes(Connection& c, const std::function<void()>& aposLote) {
    // All six columns must exist, or there is nothing to fill from.
    if (!all(c, s("ENTRAHOSPEDE"),
             {s("ENT_PREVISAO"), s("ENT_HORAPREVISAO"), s("ENT_DATASAIDA"), s("ENT_HORASAIDA"),
              s("ENT_DATAENTRADA"), s("ENT_HORAENTRADA")}))
        return;
    // A stay whose forecast date or hour is empty counts as lacking a forecast, and both fields
    // are overwritten.
    const QString semPrevisao =
        s("(COALESCE(ENT_PREVISAO, '') = '' OR COALESCE(ENT_HORAPREVISAO, '') = '')");
    // One probe spares a walk over every stay when none needs filling.
    if (c.scalar(s("SELECT 1 FROM ENTRAHOSPEDE WHERE ") + semPrevisao + s(" LIMIT 1")).isNull())
        return;
    const QString faixa = s(" AND rowid BETWEEN ? AND ?");
    const QString pelaSaida =
        s("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = ENT_DATASAIDA, ENT_HORAPREVISAO = "
          "ENT_HORASAIDA WHERE ") +
        semPrevisao +
        s(" AND COALESCE(ENT_DATASAIDA, '') <> '' AND COALESCE(ENT_HORASAIDA, '') <> ''") + faixa;
    const QString pelaEntrada = s("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = ENT_DATAENTRADA, "
                                  "ENT_HORAPREVISAO = ENT_HORAENTRADA WHERE ") +
                                semPrevisao + faixa;
    // In each batch the exit fill runs first. Rows it fills no longer match `semPrevisao`, so the
    // entry fill reaches only those that are still empty, such as a stay with an exit date but no
    // exit hour. Filled rows never match again, so a second run changes nothing.
    porLotes(
        c, s("ENTRAHOSPEDE"),
        [&](qint64 de, qint64 ate) {
            c.exec(pelaSaida, {de, ate});
            c.exec(pelaEntrada, {de, ate});
        },
        aposLote);
}

void DMData::MoveOlderSchemaShapes() {
    // The steps run in this order because later ones read what earlier ones make. COBRANCAS exists
    // before PAGPEND and PAGAMENTOS read it, and the packages exist before the configuration's
    // daily hour is copied into them.
    Connection& c = IBD.connection();
    auto has = [&](const char* table) { return c.tableExists(s(table)); };

    // Tables of older billing, replaced by COBRANCAS and CONTACOBR.
    for (const char* old : {"MULTFPGT", "BOLETOS", "CONTASCOBR"})
        if (has(old)) c.exec(s("DROP TABLE %1").arg(quoteIdent(s(old))));
    if (!has("COBRANCAS")) c.execScript(quarvel::schema::criaTBBoletosSql());
    if (!has("CONTACOBR")) c.execScript(quarvel::schema::criaTBContasCobrSql());
    // A VERSAO made here already has Programa filled, so the addColumn of Programa further down
    // finds it and returns false.
    if (!has("VERSAO")) {
        createTable(c, s("VERSAO"));
        c.exec(s("INSERT INTO VERSAO (NumVers, Programa) VALUES ('0', ?)"), {kTitulo});
    }
    // These tables are made empty; no data moves into them.
    for (const char* table : {"ACADATIV", "ACOMPANHANTES", "REDEMSG", "REDEUSERS"})
        if (!has(table)) createTable(c, s(table));

    // Surcharges and discounts: the signed amount of a reservation or stay becomes a line dated at
    // its check-in.
    if (!has("ACREDESC")) {
        // Runs only in the run that creates ACREDESC, so the lines are never copied twice. A
        // source missing any of the four columns is skipped.
        createTable(c, s("ACREDESC"));
        struct Source {
            const char *table, *key, *target, *date, *time, *amount;
        };
        for (const Source& src :
             {Source{"RESERVAS", "RES_CODRESERVA", "CODRESERVA", "RES_DATAENTRADA",
                     "RES_HORAENTRADA", "RES_DESCACRESC"},
              Source{"ENTRAHOSPEDE", "ENT_CODENTRADA", "CODENTRADA", "ENT_DATAENTRADA",
                     "ENT_HORAENTRADA", "ENT_DESCACRESCGERAL"}}) {
            if (!all(c, s(src.table), {s(src.key), s(src.date), s(src.time), s(src.amount)}))
                continue;
            // Two passes per source: amounts above 0 become TIPO 1, amounts below 0 become TIPO 0
            // with ABS, and a zero amount makes no line. For example, -15.5 with an empty check-in
            // time becomes VALOR 15.5, TIPO 0, with '00:00:00' after the date. Rows with no date
            // make no line.
            for (const bool acrescimo : {true, false})
                c.exec(s("INSERT INTO ACREDESC (%1, DATAHORA, VALOR, TIPO) SELECT %2, %3 || ' ' || "
                         "COALESCE(NULLIF(%4, ''), '00:00:00'), ABS(%5), %6 FROM %7 WHERE %5 %8 0 "
                         "AND COALESCE(%3, '') <> '' ORDER BY rowid")
                           .arg(s(src.target), s(src.key), s(src.date), s(src.time), s(src.amount),
                                acrescimo ? s("1") : s("0"), s(src.table),
                                acrescimo ? s(">") : s("<")));
        }
    }

    // Pending lines from the billing records of reservations and stays: paid ones with the amount
    // paid, the others with the amount billed.
    if (!has("PAGPEND")) {
        // For each key column that COBRANCAS has, records paid (DataPagamento not empty) get PAGO
        // 1 with ValorPago, or ValorBoleto when ValorPago is null. The others get PAGO 0 with
        // ValorBoleto. Both are dated at the due date, and only records tied to a reservation or
        // stay by that key count, with QV_CENTS(ValorBoleto) above 0.
        createTable(c, s("PAGPEND"));
        for (const auto& [key, target] : {std::pair{"BOL_CODRESERVA", "CODRESERVA"},
                                          std::pair{"BOL_CODENTRADA", "CODENTRADA"}}) {
            if (!hasColumn(c, s("COBRANCAS"), s(key))) continue;
            for (const bool pago : {true, false})
                c.exec(s("INSERT INTO PAGPEND (%1, CODCOBR, PAGO, DATAHORA, VALOR) SELECT %2, "
                         "ChaveBoleto, %3, DataVencimento, %4 FROM COBRANCAS WHERE "
                         "COALESCE(DataPagamento, '') %5 '' AND COALESCE(%2, '') <> '' AND "
                         "QV_CENTS(ValorBoleto) > 0 ORDER BY rowid")
                           .arg(s(target), s(key), pago ? s("1") : s("0"),
                                pago ? s("COALESCE(ValorPago, ValorBoleto)") : s("ValorBoleto"),
                                pago ? s("<>") : s("=")));
        }
    }

    // Prices move from the category to a default package of it.
    if (!has("PACOTES")) {
        // The package columns are added to stays and reservations before any package exists to
        // point at.
        createTable(c, s("PACOTES"));
        addColumn(c, s("ENTRAHOSPEDE"), s("ENT_CODPACOTE"));
        addColumn(c, s("RESERVAS"), s("RES_CODPACOTE"));
        const QStringList precos{s("CAT_VALORDIARIA1"), s("CAT_PORHORA1"),     s("CAT_PORMINUTO1"),
                                 s("CAT_ATEPESSOAS"),   s("CAT_VALORDIARIA2"), s("CAT_PORHORA2"),
                                 s("CAT_PORMINUTO2")};
        // Without CAT_VALORDIARIA1 the categories are not copied, but the drop below still runs on
        // whatever price columns remain.
        if (has("CATEGORIA") && hasColumn(c, s("CATEGORIA"), s("CAT_VALORDIARIA1"))) {
            const QString nome = lang(s("Preço padrão"));
            const auto categorias =
                rowsOf(c, s("SELECT CAT_CODCATEGORIA, %1 FROM CATEGORIA ORDER BY rowid")
                              .arg(columnsOrNull(c, s("CATEGORIA"), precos)));
            for (int i = 0; i < categorias.size(); ++i) {
                const QVariantList& r = categorias[i];
                // r[0] is the category, and r[1] to r[7] follow `precos`. The two daily prices
                // become 0.0 when null and CAT_ATEPESSOAS becomes integer 0; the hourly and
                // per-minute prices keep their nulls.
                c.exec(s("INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, "
                         "PCT_PORHORA1, PCT_PORMINUTO1, PCT_ATEPESSOAS, PCT_VALORDIARIA2, "
                         "PCT_PORHORA2, PCT_PORMINUTO2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {r[0], nome, orZero(r[1]), r[2], r[3], r[4].isNull() ? QVariant(0) : r[4],
                        orZero(r[5]), r[6], r[7]});
                // The new package's row id is what stays and reservations on the category's rooms
                // get.
                const qint64 pacote = c.lastInsertRowId();
                const QString quartos =
                    s("(SELECT APA_CODAPARTAMENTO FROM APARTAMENTO WHERE "
                      "APA_CODCATEGORIA = ?)");
                c.exec(s("UPDATE ENTRAHOSPEDE SET ENT_CODPACOTE = ? WHERE ENT_CODAPARTAMENTO IN ") +
                           quartos,
                       {pacote, r[0]});
                c.exec(s("UPDATE RESERVAS SET RES_CODPACOTE = ? WHERE RES_CODAPARTAMENTO IN ") +
                           quartos,
                       {pacote, r[0]});
                // Reports the position i + 1 out of the number of categories.
                ProcessDataSet(nullptr, i + 1, true, int(categorias.size()));
            }
        }
        dropColumns(c, s("CATEGORIA"), precos);
    }

    // Payment control: one row per billing record, a series one row per instalment, each
    // carrying the key of the first. A series' rows are its instalments: the record's total split
    // over them and what it received laid over them in due order, so that they sum to it.
    if (!has("PAGAMENTOS") && has("COBRANCAS")) {
        // Added first, because the select below names BOL_CODCLIENTE directly.
        addColumn(c, s("COBRANCAS"), s("BOL_CODCLIENTE"));
        createTable(c, s("PAGAMENTOS"));
        const CompUi& ui = qv::part<CompUi>();
        // Takes single records (NumRegCobr 1) and series (a nonzero Periodo with NumRegCobr above
        // 1). The columns come back as 0 client, 1 name, 2 billed, 3 paid, 4 DataDoc or null, 5
        // payment date, 6 due date, 7 key, 8 count and 9 period.
        const auto cobrancas = rowsOf(
            c, s("SELECT BOL_CODCLIENTE, NomeSacado, ValorBoleto, ValorPago, %1, DataPagamento, "
                 "DataVencimento, ChaveBoleto, NumRegCobr, Periodo FROM COBRANCAS WHERE NumRegCobr "
                 "= 1 OR (CAST(Periodo AS INTEGER) <> 0 AND NumRegCobr > 1) ORDER BY rowid")
                   .arg(columnsOrNull(c, s("COBRANCAS"), {s("DataDoc")})));
        for (const QVariantList& r : cobrancas) {
            // The count is at least 1, which spreadRecord needs.
            const int vezes = std::max(1, r[8].toInt());
            const QDate vencimento = QDate::fromString(r[6].toString().left(10), Qt::ISODate);
            const auto parcelas = spreadRecord(centsOf(r[2]), centsOf(r[3]), vezes);
            QVariant primeira;
            for (int n = 1; n <= vezes; ++n) {
                QVariant venc = r[6];
                // The first instalment keeps the record's due text, as does every instalment when
                // that text does not read as an ISO date. The others take CompUi's
                // RetornaDataPeriodo for the first due date, the period and the position n.
                if (n > 1 && vencimento.isValid())
                    venc =
                        ui.RetornaDataPeriodo({QDateTime(vencimento, QTime(0, 0)), r[9].toInt(), n})
                            .date()
                            .toString(Qt::ISODate);
                // A single record keeps its own amounts. A series takes spreadRecord's cents back
                // to units (3334 gives 33.34), and a payment date goes only to instalments that
                // received a part. A client that is null becomes empty text.
                c.exec(s("INSERT INTO PAGAMENTOS (CodCli, NomeCli, ValorCobr, ValorPago, DataCobr, "
                         "DataPagto, ChaveCobr, DataVenc, CodRecor) VALUES (?, ?, ?, ?, ?, ?, ?, "
                         "?, ?)"),
                       {r[0].isNull() ? QVariant(QString()) : r[0], r[1],
                        vezes == 1 ? r[2] : QVariant(double(parcelas[n - 1].first) / 100.0),
                        vezes == 1 ? r[3] : QVariant(double(parcelas[n - 1].second) / 100.0), r[4],
                        vezes == 1 || parcelas[n - 1].second > 0 ? r[5] : QVariant(), r[7], venc,
                        primeira});
                // The update sets CodRecor = Chave on the row whose Chave equals the inserted row
                // id, so it relies on Chave holding that id. The same key is then passed as
                // `primeira` to the later instalments, while a single record keeps CodRecor null.
                if (n == 1 && vezes > 1) {
                    primeira = c.lastInsertRowId();
                    c.exec(s("UPDATE PAGAMENTOS SET CodRecor = Chave WHERE Chave = ?"), {primeira});
                }
            }
        }
    }

    // ---- columns added, changed and dropped, and what moves with them
    addColumn(c, s("REDEUSERS"), s("LastConnect"));
    addColumn(c, s("EMPRESA"), s("EMP_LOGOTIPO"));
    for (const char* col : {"CodEntrada", "CodReserva"}) addColumn(c, s("PAGAMENTOS"), s(col));
    // ACREDESC and PAGPEND made above already have today's shape, so only older copies change.
    // Numeric codes there get zero-padded.
    for (const char* table : {"ACREDESC", "PAGPEND"})
        reshapeColumns(c, s(table), {s("CODENTRADA"), s("CODRESERVA")});

    addColumn(c, s("ENTRAHOSPEDE"), s("ENT_CODRESERVA"));
    // Dropping a column rebuilds the whole table; once the column is gone, later runs skip it.
    dropColumns(c, s("ENTRAHOSPEDE"), {s("ENT_CHAVEBOLETO")});
    for (const char* col : {"ENT_PAGPEND", "ENT_PAGADIANT"})
        addColumn(c, s("ENTRAHOSPEDE"), s(col));

    for (const char* col :
         {"Banco", "AgenciaSacado", "ContaCorrenteSacado", "BOL_CODCLIENTE", "DataDoc",
          "EspecieDoc", "DataProc", "EndNum", "ValorAbat", "ValorMJ", "ValorDes", "DataMJ",
          "DataDesc", "DataAbat", "DataProt", "Observacoes", "Instrucao1", "Instrucao2"})
        addColumn(c, s("COBRANCAS"), s(col));

    dropColumns(c, s("RESERVAS"), {s("RES_CHAVEBOLETO")});
    for (const char* col : {"Ativa", "Usada", "RES_PAGPEND", "RES_PAGADIANT"})
        addColumn(c, s("RESERVAS"), s(col));

    // Filled only in the run that adds the column.
    if (addColumn(c, s("VERSAO"), s("Programa")))
        c.exec(s("UPDATE VERSAO SET Programa = ?"), {kTitulo});

    // The guest's column also gates the client's, so CELULAR is added to ACADCLIE only in the run
    // that adds HOS_CELULAR.
    if (has("HOSPEDE") && !hasColumn(c, s("HOSPEDE"), s("HOS_CELULAR"))) {
        addColumn(c, s("HOSPEDE"), s("HOS_CELULAR"));
        addColumn(c, s("ACADCLIE"), s("CELULAR"));
    }
    // Rows that already exist get 0 rather than staying null.
    if (addColumn(c, s("HOSPEDE"), s("HOS_PESJUR")))
        c.exec(s("UPDATE HOSPEDE SET HOS_PESJUR = 0 WHERE HOS_PESJUR IS NULL"));

    for (const char* col : {"PCT_HORADIARIA", "PCT_COBRVLREXTRA", "PCT_VALOREXTRA"})
        addColumn(c, s("PACOTES"), s(col));

    // The daily hour and the extra charge move from the configuration to every package.
    if (has("CONF") && hasColumn(c, s("CONF"), s("CON_VALORCEXTRA"))) {
        // One CONF row, the lowest rowid: [0] daily hour, [1] extra-charge flag, [2] extra-charge
        // value.
        const auto conf = rowsOf(
            c,
            s("SELECT %1 FROM CONF ORDER BY rowid LIMIT 1")
                .arg(columnsOrNull(c, s("CONF"),
                                   {s("CON_HORADIARIA"), s("CON_CCEXTRA"), s("CON_VALORCEXTRA")})));
        // Copied only when some package exists, but the columns below are dropped either way,
        // which is what keeps this block from running again.
        if (!conf.isEmpty() && has("PACOTES") &&
            !c.scalar(s("SELECT 1 FROM PACOTES LIMIT 1")).isNull()) {
            const QString texto = conf[0][0].toString().trimmed();
            // A value ending in "14:00:00" reads by its last 8 characters; failing that, a text
            // such as "14:00" reads by its first 5. When neither reads, the hour becomes null.
            QTime hora = QTime::fromString(texto.right(8), QStringLiteral("HH:mm:ss"));
            if (!hora.isValid()) hora = QTime::fromString(texto.left(5), QStringLiteral("HH:mm"));
            // A flag of "NAO", trimmed and in any case, gives 0; anything else, empty included,
            // gives 1.
            c.exec(
                s("UPDATE PACOTES SET PCT_HORADIARIA = ?, PCT_VALOREXTRA = ?, PCT_COBRVLREXTRA "
                  "= ?"),
                {hora.isValid() ? QVariant(hora.toString(QStringLiteral("HH:mm:ss"))) : QVariant(),
                 conf[0][2],
                 conf[0][1].toString().trimmed().compare(s("NAO"), Qt::CaseInsensitive) == 0 ? 0
                                                                                             : 1});
        }
        dropColumns(
            c, s("CONF"),
            {s("CON_VALORMINUTO"), s("CON_CCEXTRA"), s("CON_VALORCEXTRA"), s("CON_HORADIARIA"),
             s("CON_DATAINICIAL"), s("CON_DATAFINAL"), s("CON_HORAINICIAL"), s("CON_HORAFINAL")});
    }

    // Every past consumption line becomes an automatic stock exit; the movement totals follow.
    if (addColumn(c, s("ESTQPROD"), s("BAR_CONTROLE")) && has("BAR") && has("ACADPROD")) {
        const auto linhas = rowsOf(
            c, s("SELECT CODIGO, BAR_DATA, BAR_QUANTIDADE, BAR_CONTROLE FROM BAR, ACADPROD WHERE "
                 "CODPRODUTO = BAR_CODPRODUTO ORDER BY BAR.rowid"));
        // A null balance would make the subtraction below null, so it starts at 0.
        if (!linhas.isEmpty())
            c.exec(s("UPDATE ACADPROD SET SALDO_ATU = 0 WHERE SALDO_ATU IS NULL"));
        for (int i = 0; i < linhas.size(); ++i) {
            const QVariantList& r = linhas[i];
            // The date keeps its first 10 characters, and the control number is the code from
            // takeCode read as an integer.
            c.exec(s("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, DATA, TIPO, ORIGEM, QUANTIDADE, "
                     "BAR_CONTROLE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {r[0], takeCode(c, s("CONTROLE"), s("ESTQPROD")).toLongLong(),
                    r[1].toString().left(10), s("Saida"), s("Automática"), r[2], r[3]});
            c.exec(s("UPDATE ACADPROD SET SALDO_ATU = SALDO_ATU - ? WHERE CODIGO = ?"),
                   {r[2].toDouble(), r[0]});
            // Reports the position i + 1 out of the number of lines.
            ProcessDataSet(nullptr, i + 1, true, int(linhas.size()));
        }
        if (has("MVTOPROD")) {
            // Entries are rows with TIPO 'Entrada'; every other row, including a null type, counts
            // as an exit. For example, entries 10 and exits 3 give SALDO 7.
            const auto produtos = rowsOf(
                c, s("SELECT PRODUTO, SUM(CASE WHEN TIPO = 'Entrada' THEN COALESCE(QUANTIDADE, 0) "
                     "ELSE 0 END), SUM(CASE WHEN COALESCE(TIPO, '') <> 'Entrada' THEN "
                     "COALESCE(QUANTIDADE, 0) ELSE 0 END), MAX(DATA) FROM ESTQPROD GROUP BY "
                     "PRODUTO"));
            for (const QVariantList& r : produtos) {
                const double entradas = r[1].toDouble(), saidas = r[2].toDouble();
                const QVariantList totais{entradas, saidas, entradas - saidas, r[0]};
                // When the update reports that no row changed, the product gets a new movement
                // row, but only if it has a date to carry.
                if (c.exec(s("UPDATE MVTOPROD SET ENTRADA = ?, SAIDA = ?, SALDO = ? WHERE PRODUTO "
                             "= ?"),
                           totais) == 0 &&
                    !r[3].isNull())
                    c.exec(s("INSERT INTO MVTOPROD (PRODUTO, DATA, ENTRADA, SAIDA, SALDO) VALUES "
                             "(?, ?, ?, ?, ?)"),
                           {r[0], r[3], entradas, saidas, entradas - saidas});
            }
        }
    }

    // Takes the balance of the lowest-rowid ACADPROD twin with a non-null SALDO_ATU. Running after
    // the exits above, it sees the balances they lowered when both happen in one run.
    if (addColumn(c, s("PRODUTO"), s("PRO_ESTOQATUAL")) && has("ACADPROD"))
        c.exec(
            s("UPDATE PRODUTO SET PRO_ESTOQATUAL = (SELECT A.SALDO_ATU FROM ACADPROD A WHERE "
              "A.CODPRODUTO = PRODUTO.PRO_CODPRODUTO AND A.SALDO_ATU IS NOT NULL ORDER BY "
              "A.rowid LIMIT 1) WHERE PRO_CODPRODUTO IN (SELECT CODPRODUTO FROM ACADPROD WHERE "
              "SALDO_ATU IS NOT NULL)"));
    // Existing products get unit 1, and new ACADPROD rows likewise below.
    if (addColumn(c, s("PRODUTO"), s("PRO_CODUNIDMED")))
        c.exec(
            s("UPDATE PRODUTO SET PRO_CODUNIDMED = 1 WHERE PRO_CODUNIDMED IS NULL AND "
              "PRO_CODPRODUTO IS NOT NULL"));
    if (addColumn(c, s("ACADPROD"), s("CODUNIDMED")))
        c.exec(
            s("UPDATE ACADPROD SET CODUNIDMED = 1 WHERE CODUNIDMED IS NULL AND CODIGO IS NOT "
              "NULL"));
    dropColumns(c, s("ACADFPGT"), {s("MULTIPLO")});

    // Clients take the e-mail and the business address of their guest.
    const bool hospedes = has("HOSPEDE");
    // The e-mail comes from the guest whose code equals the client's code, and only when it is not
    // empty.
    if (addColumn(c, s("ACADCLIE"), s("EMAIL")) && hospedes &&
        hasColumn(c, s("HOSPEDE"), s("HOS_INTERNET")))
        c.exec(
            s("UPDATE ACADCLIE SET EMAIL = (SELECT H.HOS_INTERNET FROM HOSPEDE H WHERE "
              "H.HOS_CODHOSPEDE = ACADCLIE.CODIGO) WHERE CODIGO IN (SELECT HOS_CODHOSPEDE FROM "
              "HOSPEDE WHERE COALESCE(HOS_INTERNET, '') <> '')"));
    if (addColumn(c, s("ACADCLIE"), s("PESJUR")))
        c.exec(s("UPDATE ACADCLIE SET PESJUR = 0 WHERE PESJUR IS NULL"));
    // The END_EMPR test also gates BAIRRO_EMPR. Both are set from the guest where either is not
    // null, so the other may come out null.
    if (has("ACADCLIE") && !hasColumn(c, s("ACADCLIE"), s("END_EMPR"))) {
        addColumn(c, s("ACADCLIE"), s("END_EMPR"));
        addColumn(c, s("ACADCLIE"), s("BAIRRO_EMPR"));
        if (all(c, s("HOSPEDE"), {s("HOS_ENDERECOEMPR"), s("HOS_BAIRROEMPR")}))
            c.exec(
                s("UPDATE ACADCLIE SET END_EMPR = (SELECT H.HOS_ENDERECOEMPR FROM HOSPEDE H "
                  "WHERE H.HOS_CODHOSPEDE = ACADCLIE.CODIGO), BAIRRO_EMPR = (SELECT "
                  "H.HOS_BAIRROEMPR FROM HOSPEDE H WHERE H.HOS_CODHOSPEDE = ACADCLIE.CODIGO) "
                  "WHERE CODIGO IN (SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_ENDERECOEMPR "
                  "IS NOT NULL OR HOS_BAIRROEMPR IS NOT NULL)"));
    }

    for (const char* col : {"BairroCedente", "CEPCedente", "CidadeCedente", "EnderecoCedente",
                            "NumResCedente", "UFCedente", "Emissor", "TipoCarteiraS",
                            "TipoInscricaoF", "TipoCobranca", "Carteira", "Convenio", "SeqRemessa"})
        addColumn(c, s("CONTACOBR"), s(col));

    // Districts 30 wide.
    reshapeColumns(c, s("ACADFORN"), {s("BAIRRO")});
    reshapeColumns(c, s("HOSPEDE"), {s("HOS_BAIRRO"), s("HOS_BAIRROEMPR")});
    reshapeColumns(c, s("ACADCLIE"), {s("BAIRRO"), s("BAIRRO_EMPR"), s("COBR_BAIRR")});

    addColumn(c, s("APARTAMENTO"), s("APA_SHOWORDER"));

    // The guest's free-text activity becomes a code of the activity register, the client's too.
    if (addColumn(c, s("HOSPEDE"), s("HOS_TIPOATIV"))) {
        if (hasColumn(c, s("HOSPEDE"), s("HOS_TIPOEMPR")) && has("ACADATIV")) {
            // widthOf gives -1 for a missing column and 0 for a non-text one; clamping to 0 means
            // the text is cut only for a positive width.
            const int largura = std::max(0, widthOf(c, s("ACADATIV"), s("DESCRICAO")));
            const auto tipos = rowsOf(c, s("SELECT HOS_CODHOSPEDE, HOS_TIPOEMPR FROM HOSPEDE WHERE "
                                           "COALESCE(HOS_TIPOEMPR, '') <> '' ORDER BY rowid"));
            for (const QVariantList& r : tipos) {
                // The text is cut to the width before the lookup, so the compared text is what
                // would be stored, and two long texts equal after cutting share one code.
                QString descricao = r[1].toString();
                if (largura > 0) descricao = qv::db::cutText(descricao, largura);
                // The lowest rowid with the exact description wins. A text not found gets a new
                // code and row, so each distinct text makes one register row.
                QVariant codigo =
                    c.scalar(s("SELECT CODIGO FROM ACADATIV WHERE DESCRICAO = ? ORDER BY rowid"),
                             {descricao});
                if (codigo.isNull()) {
                    codigo = takeCode(c, s("CODIGO"), s("ACADATIV"));
                    c.exec(s("INSERT INTO ACADATIV (CODIGO, DESCRICAO) VALUES (?, ?)"),
                           {codigo, descricao});
                }
                c.exec(s("UPDATE HOSPEDE SET HOS_TIPOATIV = ? WHERE HOS_CODHOSPEDE = ?"),
                       {codigo, r[0]});
                // A client's activity is set only where it is empty, so an existing one stays.
                if (hasColumn(c, s("ACADCLIE"), s("TIPO_ATIV")))
                    c.exec(s("UPDATE ACADCLIE SET TIPO_ATIV = ? WHERE CODIGO = ? AND "
                             "COALESCE(TIPO_ATIV, '') = ''"),
                           {codigo, r[0]});
            }
        }
        // Guests with no activity of their own take their client's.
        if (hasColumn(c, s("ACADCLIE"), s("TIPO_ATIV")))
            c.exec(
                s("UPDATE HOSPEDE SET HOS_TIPOATIV = (SELECT A.TIPO_ATIV FROM ACADCLIE A WHERE "
                  "A.CODIGO = HOSPEDE.HOS_CODHOSPEDE) WHERE COALESCE(HOS_TIPOATIV, '') = '' AND "
                  "HOS_CODHOSPEDE IN (SELECT CODIGO FROM ACADCLIE WHERE COALESCE(TIPO_ATIV, '') "
                  "<> '')"));
    }

    // Countries 40 wide, and a country column on the other registers, the clients' from their
    // guest.
    if (hospedes && widthOf(c, s("HOSPEDE"), s("HOS_PAIS")) > 0 &&
        widthOf(c, s("HOSPEDE"), s("HOS_PAIS")) < 40) {
        reshapeColumns(c, s("HOSPEDE"), {s("HOS_PAIS"), s("HOS_PAISEMPR")});
        for (const auto& [table, col] :
             {std::pair{"ACADCLIE", "PAIS"}, std::pair{"ACADCLIE", "PAIS_EMPR"},
              std::pair{"ACADFORN", "PAIS"}, std::pair{"ACADTRAN", "PAIS"},
              std::pair{"ACADVEND", "PAIS"}, std::pair{"EMPRESA", "EMP_PAIS"}})
            addColumn(c, s(table), s(col));
        for (const auto& [cliente, hospede] :
             {std::pair{"PAIS", "HOS_PAIS"}, std::pair{"PAIS_EMPR", "HOS_PAISEMPR"}})
            if (hasColumn(c, s("ACADCLIE"), s(cliente)) && hasColumn(c, s("HOSPEDE"), s(hospede)))
                c.exec(s("UPDATE ACADCLIE SET %1 = (SELECT H.%2 FROM HOSPEDE H WHERE "
                         "H.HOS_CODHOSPEDE = ACADCLIE.CODIGO) WHERE EXISTS (SELECT 1 FROM HOSPEDE "
                         "H WHERE H.HOS_CODHOSPEDE = ACADCLIE.CODIGO AND H.%2 IS NOT NULL AND H.%2 "
                         "IS NOT ACADCLIE.%1)")
                           .arg(s(cliente), s(hospede)));
    }
    // The other progress calls pass a position i + 1 and a count; this one passes -1 with a count
    // of 1.
    ProcessDataSet(nullptr, -1, true, 1);
}
