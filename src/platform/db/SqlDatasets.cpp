/*
 * Builds SQL text for datasets over a SQL connection and runs it through Statement and Connection.
 * SqlDataset reads a result in one of three ways: all at once, in rowid windows over one table, or
 * in windows ordered by a key column and then rowid. After that it fetches later windows, fills in
 * rows first read as rowids only, and locates rows. It also writes inserts, updates and deletes
 * back to a single target table, checking that each row was not changed by another user. Table
 * reads a named table, Query reads arbitrary SQL and can be given a key order for paging, and
 * MemTable keeps its rows in a table T on an in-memory connection it creates on first use.
 * internalOpen must run first, because it fills the column maps, paging state and target-table
 * state that the fetch, load, find and write calls read.
 */
#include "platform/db/SqlDatasets.h"
#include "platform/db/SearchKey.h"

#include <QHash>
#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/RowMerge.h"

namespace qv::db {

namespace {

// The alias under which a row's rowid is selected next to its columns; describeColumns recognises
// it by this exact name and keeps it out of the data columns.
const QString kRowid = QStringLiteral("__qv_rowid");

// Quotes a name as an SQL identifier, doubling any embedded double quote: a name my"t becomes
// "my""t".
QString ident(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// An invalid QVariant and a null one of any type both count as SQL NULL here.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
           t == QMetaType::Bool;
}

// Compares two values in their stored form; the write paths use it to find which target columns
// differ from the row as first read.
bool sameStored(const QVariant& a, const QVariant& b) {
    return sameValue(Compare::Stored, a, b);
}

// The value of a column's DEFAULT clause, as stored.
QVariant parseDefault(const QVariant& expr, DataType type) {
    // A column without a DEFAULT clause has no default value.
    if (isNull(expr)) return {};
    QString t = expr.toString().trimmed();
    // Enclosing parentheses are stripped repeatedly, so ((5)) is read as 5.
    while (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    QVariant v;
    // A quoted literal gives its text with doubled quotes undone: 'it''s' gives it's.
    if (t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')) && t.size() >= 2) {
        v = t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    } else if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        v = qint64(1);
    } else if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        v = qint64(0);
    } else if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        return {};
    } else {
        // An integer is tried before a double, so 42 stays the qint64 42 and only text such as 1.5
        // falls through to a double.
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok) {
            v = n;
        } else {
            const double d = t.toDouble(&ok);
            if (!ok) return {};  // an expression (CURRENT_DATE...): the engine applies it
            v = d;
        }
    }
    // For a Boolean column, a text default counts as true only for TRUE, T or 1 in any case; 'yes'
    // gives 0.
    if (type == DataType::Boolean && v.typeId() == QMetaType::QString) {
        const QString u = v.toString().toUpper();
        return qint64(u == QLatin1String("TRUE") || u == QLatin1String("T") ||
                      u == QLatin1String("1"));
    }
    // A default that the conversion to the column's stored form rejects yields no default, so a
    // bad DEFAULT clause does not make the open fail.
    try {
        return Field::toStorage(type, v, 0);
    } catch (const DbError&) {
        return {};
    }
}

// "yyyy-MM-dd HH:mm:ss" of a real moment from 1900 on: the text a date-time is stored as.
bool storedMoment(QStringView t) {
    // The fixed layout is checked first: exactly 19 characters, with the separators at offsets 4,
    // 7, 10, 13 and 16.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' ||
        t[16] != u':')
        return false;
    // Reads width digits starting at offset at; any non-digit gives -1, which then fails the range
    // checks below.
    const auto number = [t](int at, int width) {
        int n = 0;
        for (int i = at; i < at + width; ++i) {
            if (t[i] < u'0' || t[i] > u'9') return -1;
            n = n * 10 + (t[i].unicode() - u'0');
        }
        return n;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    const int h = number(11, 2), mi = number(14, 2), sec = number(17, 2);
    // QDate::isValid rejects impossible days such as month 13 or the 30th of February; the year
    // must also be 1900 or later.
    return y >= 1900 && QDate::isValid(y, mo, d) && h >= 0 && h < 24 && mi >= 0 && mi < 60 &&
           sec >= 0 && sec < 60;
}

// A stored value that reading and storing again for this type would give back unchanged.
bool inStoredForm(DataType type, int size, const QVariant& v) {
    // Null is already in stored form for every type.
    if (isNull(v)) return true;
    switch (type) {
        case DataType::String:
        case DataType::Memo:
        case DataType::Unknown:
            // An empty string, or one longer than size, is not taken as is and goes through
            // Field::toStorage. A size of zero or less means no length limit.
            return v.typeId() == QMetaType::QString && !v.toString().isEmpty() &&
                   (size <= 0 || v.toString().size() <= size);
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc:
            // Only a qint64 counts; an int or a double holding a whole number still goes through
            // conversion.
            return v.typeId() == QMetaType::LongLong;
        case DataType::Float:
        case DataType::Currency:
            return v.typeId() == QMetaType::Double;
        case DataType::Boolean:
            // A Boolean is in stored form only as the qint64 0 or 1; the qint64 2 is converted.
            return v.typeId() == QMetaType::LongLong &&
                   (v.toLongLong() == 0 || v.toLongLong() == 1);
        case DataType::DateTime:
            return v.typeId() == QMetaType::QString && storedMoment(v.toString());
        default:
            return false;  // other dates and times are read and written again: a zero date
                           // becomes none
    }
}

// Picks a column type for an expression column from its first non-null value. Any Qt type other
// than qint64, double or a byte array is treated as String.
DataType inferType(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return DataType::LargeInt;
        case QMetaType::Double:
            return DataType::Float;
        case QMetaType::QByteArray:
            return DataType::Blob;
        default:
            return DataType::String;
    }
}

}  // namespace

// Makes an SQL string literal, doubling embedded single quotes: it's becomes 'it''s'.
QString quoteLiteral(const QString& value) {
    QString q = value;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Gives the declared type text for a column of this type. String with size 30 gives VARCHAR(30),
// size 0 gives plain VARCHAR, and Unknown also falls to VARCHAR.
QString declaredTypeFor(DataType type, int size) {
    switch (type) {
        case DataType::String:
            return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("VARCHAR");
        case DataType::Memo:
            return QStringLiteral("TEXT");
        case DataType::Integer:
            return QStringLiteral("INTEGER");
        case DataType::LargeInt:
            return QStringLiteral("BIGINT");
        case DataType::AutoInc:
            return QStringLiteral("AUTOINC INTEGER");
        case DataType::Float:
            return QStringLiteral("FLOAT");
        case DataType::Currency:
            return QStringLiteral("CURRENCY");
        case DataType::Boolean:
            return QStringLiteral("LOGICAL");
        case DataType::Date:
            return QStringLiteral("DATE");
        case DataType::Time:
            return QStringLiteral("TIME");
        case DataType::DateTime:
            return QStringLiteral("DATETIME");
        case DataType::Blob:
            return QStringLiteral("BLOB");
        case DataType::Graphic:
            return QStringLiteral("GRAPHIC");
        case DataType::Unknown:
            break;
    }
    return QStringLiteral("VARCHAR");
}

// ---------------------------------------------------------------- SqlDataset

bool SqlDataset::canModify() const {
    // A closed dataset defers to the base rule. An open one can be modified only when internalOpen
    // found a target table to write to.
    return Dataset::canModify() && (!active() || !m_target.isEmpty());
}

// Splits a filter at its first ORDER BY, matched as whole words in any case. For example, a > 1
// order by b gives where a > 1 and orderBy b; with no ORDER BY the whole trimmed text is the where
// part.
void SqlDataset::splitFilter(const QString& filter, QString& where, QString& orderBy) {
    static const QRegularExpression re(QStringLiteral("\\bORDER\\s+BY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(filter);
    if (m.hasMatch()) {
        where = filter.left(m.capturedStart()).trimmed();
        orderBy = filter.mid(m.capturedEnd()).trimmed();
    } else {
        where = filter.trimmed();
        orderBy.clear();
    }
}

// Binds every parameter of the statement in order. Named values come from the select parameters,
// then the filter parameters (only while filtered), then extra, and a later source replaces an
// earlier one of the same name.
void SqlDataset::bindParams(Statement& st, const QVariantList& positional,
                            const QVariantMap& extra) const {
    QVariantMap params = selectParams();
    if (filtered())
        for (auto it = filterParams().cbegin(); it != filterParams().cend(); ++it)
            params.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) params.insert(it.key(), it.value());
    int next = 0;  // the next positional value
    for (int i = 1; i <= st.parameterCount(); ++i) {
        QString name = st.parameterName(i);
        // Anonymous parameters take the positional values in turn for as long as they last.
        if ((name.isEmpty() || name == QLatin1String("?")) && next < positional.size()) {
            st.bind(i, positional[next++]);
            continue;
        }
        // Past the positional values, an anonymous or ?-numbered parameter is looked up under its
        // parameter index as text, such as 2, which matches the keys Query::setParams writes. A
        // :name parameter drops its first character, so :id is looked up as id.
        name = (name.isEmpty() || name.startsWith(QLatin1Char('?'))) ? QString::number(i)
                                                                     : name.mid(1);
        auto it = params.constFind(name);
        // A parameter with no value throws an Sql error that carries the statement text.
        if (it == params.constEnd())
            throw DbError(ErrorKind::Sql,
                          QStringLiteral("%1: no value for parameter %2").arg(objectName(), name))
                .withSql(st.sql());
        st.bind(i, it.value());
    }
}

// Fills columns with the statement's data columns and records where the rowid alias and the hidden
// key column sit. The result is cached per statement shape.
void SqlDataset::describeColumns(Statement& st, std::vector<ColumnDef>& columns) {
    Connection& c = conn();
    // The columns of a statement shape are worked out once, until the schema changes.
    const int version = c.schemaVersion();
    const QString hidden = hiddenColumn();
    // Reused only when the schema version, connection object, path, SQL text and hidden column all
    // match. The index maps from the last full pass then still fit, because the statement is the
    // same.
    if (version == m_shapeVersion && &c == m_shapeConn && c.path() == m_shapePath &&
        st.sql() == m_shapeSql && hidden == m_shapeHidden) {
        columns = m_shapeColumns;
        return;
    }
    // Origin table columns are keyed by schema.table, so each origin table is asked for once per
    // pass however many result columns come from it.
    QHash<QString, QVector<ColumnInfo>> tableInfo;
    // The positions are reset before the scan so a shape without a rowid alias or hidden column
    // reports -1.
    m_rowidCol = -1;
    m_hiddenCol = -1;
    m_sourceCols.clear();
    columns.clear();
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString name = st.columnName(i);
        // The rowid alias and the hidden key are left out of columns, so data column k is
        // statement column m_sourceCols[k].
        if (name == kRowid) {
            m_rowidCol = i;
            continue;
        }
        if (!hidden.isEmpty() && name.compare(hidden, Qt::CaseInsensitive) == 0) {
            m_hiddenCol = i;
            continue;
        }
        ColumnDef cd;
        cd.name = name;
        cd.declaredType = st.columnDeclType(i);
        cd.originTable = st.columnTable(i);
        cd.originColumn = st.columnOrigin(i);
        cd.type = dataTypeFromDeclared(cd.declaredType);
        cd.width = declaredWidth(cd.declaredType);
        if (!cd.originTable.isEmpty()) {
            const QString schema = st.columnDatabase(i);
            const QString key = schema + QLatin1Char('.') + cd.originTable;
            if (!tableInfo.contains(key)) tableInfo.insert(key, c.columns(cd.originTable, schema));
            const auto& infos = tableInfo[key];
            // A column is auto-increment when declared AutoInc, or when it is the table's only
            // primary key column and declared exactly INTEGER. A two-column key, or a key declared
            // INT, does not qualify.
            int pkCount = 0;
            for (const ColumnInfo& ci : infos) pkCount += ci.primaryKey > 0 ? 1 : 0;
            for (const ColumnInfo& ci : infos) {
                if (ci.name.compare(cd.originColumn, Qt::CaseInsensitive) != 0) continue;
                cd.notNull = ci.notNull;
                cd.primaryKey = ci.primaryKey > 0;
                cd.autoInc =
                    cd.type == DataType::AutoInc ||
                    (ci.primaryKey > 0 && pkCount == 1 &&
                     ci.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0);
                if (cd.autoInc) cd.type = DataType::AutoInc;
                // The default is parsed against the final type, so an auto-increment column's
                // default is converted as AutoInc.
                cd.defaultValue = parseDefault(ci.defaultValue, cd.type);
            }
        }
        columns.push_back(cd);
        m_sourceCols.push_back(i);
    }

    // The cache is written only after a full pass, together with the inputs it depends on.
    m_shapeSql = st.sql();
    m_shapeHidden = hidden;
    m_shapeVersion = version;
    m_shapeConn = &c;
    m_shapePath = c.path();
    m_shapeColumns = columns;
}

// Copies the data columns through m_sourceCols, so describeColumns must have run for this
// statement shape first. The rowid is taken from the alias only when the shape has one.
SqlDataset::Row SqlDataset::readRow(const Statement& st, int columnCount) const {
    Row r;
    r.values.resize(columnCount);
    for (int k = 0; k < columnCount; ++k) r.values[k] = st.value(m_sourceCols[size_t(k)]);
    if (m_rowidCol >= 0) r.rowid = st.value(m_rowidCol).toLongLong();
    return r;
}

// Reads the first window (or the whole result) and sets up the column types, paging cursor and
// target-table state that later fetch, load, find and write calls use.
void SqlDataset::internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) {
    Connection& c = conn();
    // Paging is by rowid over one table or by key order, never both: a page order is only asked
    // for when there is no on-demand table.
    m_pageTable = onDemandTable();
    m_pageWhere.clear();
    const PageOrder order = m_pageTable.isEmpty() ? pageOrder() : PageOrder();
    m_keyed = !order.innerSql.isEmpty();
    m_keyInner = order.innerSql;
    m_keyIdent = m_keyed ? ident(order.column) : QString();
    m_keyDesc = order.descending;
    // The key cursor starts before the first row; keyedFetch adds its after-key condition only
    // once m_atStart is false.
    m_keyNotNull = false;
    m_keyDataCol = -1;
    m_atStart = true;
    m_atKey.clear();
    m_atRowid = 0;
    // With paging, only the filter's WHERE part goes into the generated SQL. Its order part is
    // empty here, because onDemandTable and Query::pageOrder give no paging for a filter that has
    // one.
    if ((!m_pageTable.isEmpty() || m_keyed) && filtered()) {
        QString filterOrder;
        splitFilter(filter(), m_pageWhere, filterOrder);
    }
    // Read on demand: the first window, in rowid order or in the query's own.
    const QString sql = m_keyed                 ? keyedSql(false, false, false, false, kFirstWindow)
                        : m_pageTable.isEmpty() ? selectSql()
                                                : pageSql(false, false, kFirstWindow);
    // The rowid window starts after rowid 0, bound as its first positional value.
    Statement st(c, sql, Statement::Reuse::Yes);
    if (!m_pageTable.isEmpty())
        bindParams(st, {qint64(0)});
    else
        bindParams(st);

    // A reused statement learns of a schema change at its first step: the columns are read after.
    const bool any = st.step();
    describeColumns(st, columns);
    rows.clear();
    // n counts data columns only; the rowid alias and hidden key are not among them.
    const int n = int(columns.size());
    // A table read on demand gives the values of its first rows only; the others of the first
    // window by their rowid, read when shown or asked for (a filter in code needs them all).
    const bool keysAfter = !m_pageTable.isEmpty() && m_rowidCol >= 0 && !onFilterRecord;
    const bool hiddenKey = m_keyed && order.hidden && m_hiddenCol >= 0;
    QVariant lastKey;  // a hidden key's value in the last row read
    if (any) {
        rows.push_back(readRow(st, n));
        if (hiddenKey) lastKey = st.value(m_hiddenCol);
        while (st.step()) {
            // Past the first kFirstValues rows, a row keeps only its rowid and has loaded set to
            // false; internalLoad fills its values later.
            if (keysAfter && int(rows.size()) >= kFirstValues) {
                Row r;
                r.rowid = st.value(m_rowidCol).toLongLong();
                r.loaded = false;
                rows.push_back(std::move(r));
            } else {
                rows.push_back(readRow(st, n));
            }
            if (hiddenKey) lastKey = st.value(m_hiddenCol);
        }
    }
    // More rows are assumed only when the first window came back full.
    if (!m_pageTable.isEmpty()) setMoreRows(int(rows.size()) >= kFirstWindow);
    if (m_keyed) {
        // A visible key is found among the data columns by name. A hidden key has no data column,
        // and its value comes from the hidden statement column instead.
        for (size_t k = 0; k < columns.size() && !order.hidden; ++k)
            if (columns[k].name.compare(order.column, Qt::CaseInsensitive) == 0) {
                m_keyDataCol = int(k);
                m_keyNotNull = columns[k].notNull;
                break;
            }
        // Keyed reading needs both a key value and the rowid alias to build its after-key
        // condition, so a shape lacking either throws.
        if ((m_keyDataCol < 0 && !hiddenKey) || m_rowidCol < 0)
            throw DbError(ErrorKind::Sql, QStringLiteral("%1: no column %2 or rowid to read by")
                                              .arg(objectName(), order.column));
        if (!rows.empty()) {
            m_atStart = false;
            // The cursor moves to the last row read, and the next keyedFetch continues after it.
            m_atKey = hiddenKey ? lastKey : rows.back().values[m_keyDataCol];
            m_atRowid = rows.back().rowid;
        }
        setMoreRows(int(rows.size()) >= kFirstWindow, false);
    }
    // Expressions have no declared type: take it from the first value found.
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].type != DataType::Unknown) continue;
        columns[k].type = DataType::String;
        // Only loaded rows are looked at; a column whose values are all null stays String.
        for (const Row& r : rows)
            if (r.loaded && !isNull(r.values[int(k)])) {
                columns[k].type = inferType(r.values[int(k)]);
                break;
            }
    }

    // A target exists only when the dataset is writable. Its columns are those from the target
    // table plus those without an origin table, which are written under their own name.
    m_target = !readOnly() ? writeTable(columns) : QString();
    m_targetCols.clear();
    m_targetNames.clear();
    m_targetIdents.clear();
    m_targetIdent.clear();
    m_rereadSql.clear();
    if (!m_target.isEmpty()) {
        for (size_t k = 0; k < columns.size(); ++k) {
            if (!columns[k].originTable.isEmpty() &&
                columns[k].originTable.compare(m_target, Qt::CaseInsensitive) != 0)
                continue;
            m_targetCols.push_back(int(k));
            m_targetNames.push_back(columns[k].originColumn.isEmpty() ? columns[k].name
                                                                      : columns[k].originColumn);
            m_targetIdents.push_back(ident(m_targetNames.back()));
        }
        m_targetIdent = ident(m_target);
        QStringList cols(m_targetIdents.cbegin(), m_targetIdents.cend());
        // The reread query selects target columns in m_targetCols order, so its column k goes back
        // to data column m_targetCols[k].
        m_rereadSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                          .arg(cols.join(QLatin1Char(',')), m_targetIdent);
    }
}

// Builds the rowid window query. With a where part of a > 1, upTo true and limit 100 it gives:
// SELECT rowid AS __qv_rowid, * FROM "t" WHERE (a > 1) AND rowid > ? AND rowid <= ? ORDER BY rowid
// LIMIT 100. Its marks take the after rowid, then upTo.
QString SqlDataset::pageSql(bool keysOnly, bool upTo, int limit) const {
    QString sql =
        keysOnly ? QStringLiteral("SELECT rowid FROM %1").arg(ident(m_pageTable))
                 : QStringLiteral("SELECT rowid AS %1, * FROM %2").arg(kRowid, ident(m_pageTable));
    sql += QStringLiteral(" WHERE ");
    if (!m_pageWhere.isEmpty()) sql += QLatin1Char('(') + m_pageWhere + QStringLiteral(") AND ");
    sql += QStringLiteral("rowid > ?");
    if (upTo) sql += QStringLiteral(" AND rowid <= ?");
    sql += QStringLiteral(" ORDER BY rowid");
    if (limit > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    return sql;
}

// Builds the condition for rows strictly after the cursor (m_atKey, m_atRowid) in key-then-rowid
// order, where k and r are the parameter marks. Ascending with a cursor at key 5 and rowid 9, it
// keeps rows with key 5 and rowid above 9, and every row with a key above 5.
QString SqlDataset::afterKeyCond(const QString& k, const QString& r) const {
    // Nulls come first in ascending order and last in descending order.
    const QString& K = m_keyIdent;
    const QString R = kRowid;
    const bool kNull = isNull(m_atKey);
    // Descending puts nulls last, so null-key rows still follow a non-null cursor unless the
    // column is NOT NULL. From a null cursor, only nulls with a smaller rowid remain.
    if (m_keyDesc) {
        if (kNull) return QStringLiteral("(%1 IS NULL AND %2 < %3)").arg(K, R, r);
        if (m_keyNotNull) return QStringLiteral("(%1, %2) < (%3, %4)").arg(K, R, k, r);
        return QStringLiteral("((%1, %2) < (%3, %4) OR %1 IS NULL)").arg(K, R, k, r);
    }
    // Ascending puts nulls first, so a null cursor is followed by the remaining nulls and then
    // every non-null key. A null key never passes the row-value comparison.
    if (kNull) return QStringLiteral("((%1 IS NULL AND %2 > %3) OR %1 IS NOT NULL)").arg(K, R, r);
    return QStringLiteral("(%1, %2) > (%3, %4)").arg(K, R, k, r);
}

// Wraps the query in m_keyInner as a subquery, adds the filter, after-key and up-to conditions
// joined with AND, and orders by key and then rowid in the same direction. The rowid breaks ties
// among equal keys.
QString SqlDataset::keyedSql(bool keysOnly, bool after, bool upTo, bool upToNull, int limit) const {
    const QString& K = m_keyIdent;
    const QString R = kRowid;
    QString sql = keysOnly ? QStringLiteral("SELECT %1, %2").arg(R, K) : QStringLiteral("SELECT *");
    sql += QStringLiteral(" FROM (") + m_keyInner + QLatin1Char(')');
    QStringList conds;
    if (!m_pageWhere.isEmpty()) conds << QLatin1Char('(') + m_pageWhere + QLatin1Char(')');
    if (after) conds << afterKeyCond(QStringLiteral(":__qv_k"), QStringLiteral(":__qv_r"));
    // Ascending toward a non-null target keeps the rows at or before it plus every null key, since
    // nulls come first; toward a null target it keeps only nulls up to its rowid. Descending
    // toward a null target keeps all non-null rows and the nulls whose rowid is at least ur.
    if (upTo) {
        // At or before the row asked for.
        const QString uk = QStringLiteral(":__qv_uk"), ur = QStringLiteral(":__qv_ur");
        if (m_keyDesc)
            conds << (upToNull ? QStringLiteral("(%1 IS NOT NULL OR %2 >= %3)").arg(K, R, ur)
                               : QStringLiteral("(%1, %2) >= (%3, %4)").arg(K, R, uk, ur));
        else
            conds
                << (upToNull
                        ? QStringLiteral("(%1 IS NULL AND %2 <= %3)").arg(K, R, ur)
                        : QStringLiteral("((%1, %2) <= (%3, %4) OR %1 IS NULL)").arg(K, R, uk, ur));
    }
    if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    const QString dir = m_keyDesc ? QStringLiteral(" DESC") : QString();
    sql += QStringLiteral(" ORDER BY ") + K + dir + QStringLiteral(", ") + R + dir;
    if (limit > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    return sql;
}

// Reads either the next window after the cursor, or every row up to rowid upTo, advancing the
// cursor to the last row handled.
bool SqlDataset::keyedFetch(std::vector<Row>& rows, qint64 upTo, int limit, bool keysOnly) {
    QVariantMap extra;
    const bool after = !m_atStart;
    if (after) {
        extra.insert(QStringLiteral("__qv_k"), m_atKey);
        extra.insert(QStringLiteral("__qv_r"), m_atRowid);
    }
    QVariant upToKey;
    if (upTo > 0) {
        // The row's key, and whether it lies after the last row read.
        Statement at(
            conn(),
            QStringLiteral("SELECT %1, %2 FROM (%3) WHERE %4 = :__qv_x")
                .arg(m_keyIdent,
                     after ? afterKeyCond(QStringLiteral(":__qv_k"), QStringLiteral(":__qv_r"))
                           : QStringLiteral("1"),
                     m_keyInner, kRowid),
            Statement::Reuse::Yes);
        QVariantMap atParams = extra;
        atParams.insert(QStringLiteral("__qv_x"), upTo);
        bindParams(at, {}, atParams);
        // The second selected value is the after-key condition, which is 1 when the target lies
        // after the cursor. A target that is missing or already read returns true with nothing
        // fetched.
        if (!at.step() || at.value(1).toLongLong() != 1) return true;  // gone, or read already
        upToKey = at.value(0);
        extra.insert(QStringLiteral("__qv_uk"), upToKey);
        extra.insert(QStringLiteral("__qv_ur"), upTo);
    }
    // upToNull picks the null form of the up-to condition when the target row's key is null.
    Statement st(conn(), keyedSql(keysOnly, after, upTo > 0, isNull(upToKey), limit),
                 Statement::Reuse::Yes);
    bindParams(st, {}, extra);
    const int n = dataColumnCount();
    int got = 0;
    while (st.step()) {
        ++got;
        if (keysOnly) {
            Row r;
            r.rowid = st.value(0).toLongLong();
            r.loaded = false;
            m_atKey = st.value(1);
            m_atRowid = r.rowid;
            rows.push_back(std::move(r));
        } else {
            rows.push_back(readRow(st, n));
            // The cursor key comes from the visible data column, or from the hidden statement
            // column when the key is hidden.
            m_atKey = m_keyDataCol >= 0 ? rows.back().values[m_keyDataCol] : st.value(m_hiddenCol);
            m_atRowid = rows.back().rowid;
        }
        m_atStart = false;
    }
    if (upTo > 0) {
        // Every row up to the one asked for is read.
        m_atKey = upToKey;
        m_atRowid = upTo;
        m_atStart = false;
    }
    // Reports whether more rows may follow. With a limit of 50, 50 rows give true and 49 give
    // false; without a limit, an up-to read gives true.
    return limit > 0 ? got >= limit : upTo > 0;
}

// Keyed paging goes to keyedFetch. Without an on-demand table every row was read at open, so false
// is returned.
bool SqlDataset::internalFetch(std::vector<Row>& rows, qint64 after, qint64 upTo, int limit,
                               bool keysOnly) {
    if (m_keyed) return keyedFetch(rows, upTo, limit, keysOnly);
    if (m_pageTable.isEmpty()) return false;
    // The positional values bind after first and then upTo, in the order of pageSql's marks.
    Statement st(conn(), pageSql(keysOnly, upTo > 0, limit), Statement::Reuse::Yes);
    if (upTo > 0)
        bindParams(st, {after, upTo});
    else
        bindParams(st, {after});
    // dataColumnCount is the n readRow needs; it matches the column count set at open.
    const int n = dataColumnCount();
    int got = 0;
    while (st.step()) {
        ++got;
        if (keysOnly) {
            Row r;
            r.rowid = st.value(0).toLongLong();
            r.loaded = false;
            rows.push_back(std::move(r));
        } else {
            rows.push_back(readRow(st, n));
        }
    }
    return limit > 0 ? got >= limit : upTo > 0;
}

// Fills in rows read as rowids only, using one IN query with a named mark per row (__qv_i0,
// __qv_i1 and so on). found[i] stays false for a rowid that the query no longer returns.
void SqlDataset::internalLoad(std::vector<Row*>& rows, std::vector<bool>& found) {
    found.assign(rows.size(), false);
    // Without paging every row was loaded at open, so nothing is done.
    if ((m_pageTable.isEmpty() && !m_keyed) || rows.empty()) return;
    QStringList marks;
    QVariantMap ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString name = QStringLiteral("__qv_i%1").arg(i);
        marks << QLatin1Char(':') + name;
        ids.insert(name, rows[i]->rowid);
    }
    const QString sql = m_keyed
                            ? QStringLiteral("SELECT * FROM (%1) WHERE %2 IN (%3)")
                                  .arg(m_keyInner, kRowid, marks.join(QLatin1Char(',')))
                            : QStringLiteral("SELECT rowid AS %1, * FROM %2 WHERE rowid IN (%3)")
                                  .arg(kRowid, ident(m_pageTable), marks.join(QLatin1Char(',')));
    Statement st(conn(), sql, Statement::Reuse::Yes);
    QHash<qint64, size_t> at;
    // Maps each rowid to its place in rows, so results can come back in any order.
    for (size_t i = 0; i < rows.size(); ++i) at.insert(rows[i]->rowid, i);
    // The keyed query goes through bindParams so the inner query's own parameters are bound as
    // well. The table query has only the id marks, bound by position.
    if (m_keyed)
        bindParams(st, {}, ids);
    else
        for (size_t i = 0; i < rows.size(); ++i) st.bind(int(i) + 1, rows[i]->rowid);
    const int n = dataColumnCount();
    while (st.step()) {
        Row r = readRow(st, n);
        auto it = at.constFind(r.rowid);
        if (it == at.constEnd()) continue;
        rows[it.value()]->values = std::move(r.values);
        found[it.value()] = true;
    }
}

// Returns the rowid of the first matching row in the dataset's order, -1 when none matches, and 0
// when the search cannot be put in SQL (no paging, no keys, a non-data field, or a value of the
// wrong kind).
qint64 SqlDataset::internalFindRowid(const std::vector<KeyMatch>& keys, LocateOptions options) {
    if ((m_pageTable.isEmpty() && !m_keyed) || keys.empty()) return 0;
    QStringList conds;
    QVariantMap values;
    // Each value gets its own named mark, __qv_v0, __qv_v1 and so on, numbered by how many marks
    // came before it.
    const auto mark = [&values](const QVariant& v) {
        const QString name = QStringLiteral("__qv_v%1").arg(values.size());
        values.insert(name, v);
        return QLatin1Char(':') + name;
    };
    for (const KeyMatch& k : keys) {
        const Field* f = k.field;
        if (!f || f->fieldKind() != FieldKind::Data) return 0;
        // A query read in its own order searches its result's columns.
        if (!m_keyed && !f->originTable().isEmpty() &&
            f->originTable().compare(m_pageTable, Qt::CaseInsensitive) != 0)
            return 0;
        // A keyed read searches the subquery's result column by field name; a table read searches
        // the origin column.
        const QString col = ident(m_keyed ? f->fieldName() : f->originColumn());
        const DataType t = f->dataType();
        const QVariant& w = k.value;
        if (isNull(w)) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        if (t == DataType::String || t == DataType::Memo) {
            // A text search needs a non-empty string value; anything else gives 0.
            if (w.typeId() != QMetaType::QString || w.toString().isEmpty()) return 0;
            // In any case: the column's search key where it has one, else UUPPER of it.
            QString key =
                options.caseInsensitive
                    ? searchKeyColumn(m_keyed ? f->originTable() : m_pageTable, f->originColumn())
                    : QString();
            if (!key.isEmpty() && !findField(key)) key.clear();  // a file not converted yet
            const QString text = !key.isEmpty()            ? searchKey(w.toString())
                                 : options.caseInsensitive ? w.toString().toUpper()
                                                           : w.toString();
            const QString expr = !key.isEmpty()            ? ident(key)
                                 : options.caseInsensitive ? QStringLiteral("UUPPER(%1)").arg(col)
                                                           : col;
            // A partial ab becomes expr >= 'ab' AND expr < 'ab' followed by U+10FFFF, the highest
            // code point, which covers every text that begins with ab.
            if (options.partialKey) {
                // A prefix is a range: an index on the column (or on its key) serves it.
                conds << expr + QStringLiteral(" >= ") + mark(text) + QStringLiteral(" AND ") +
                             expr + QStringLiteral(" < ") +
                             mark(text + QString::fromUcs4(U"\U0010FFFF", 1));
            } else {
                conds << expr + QStringLiteral(" = ") + mark(text);
            }
            continue;
        }
        const bool numeric = t == DataType::Integer || t == DataType::LargeInt ||
                             t == DataType::AutoInc || t == DataType::Float ||
                             t == DataType::Currency;
        const int wt = w.typeId();
        // Numeric fields accept only numeric values, and other field types such as dates and
        // booleans give 0.
        if (!numeric ||
            !(wt == QMetaType::LongLong || wt == QMetaType::Int || wt == QMetaType::Double ||
              wt == QMetaType::ULongLong || wt == QMetaType::UInt))
            return 0;
        conds << col + QStringLiteral(" = ") + mark(w);
    }
    // In its own order, with the key among the columns read: the engine then reads a UNION ALL
    // as it is ordered, each of its reads by its index, rather than sorting their matches.
    QString sql =
        m_keyed
            ? QStringLiteral("SELECT %1, %2 FROM (%3) WHERE ").arg(kRowid, m_keyIdent, m_keyInner)
            : QStringLiteral("SELECT rowid FROM %1 WHERE ").arg(ident(m_pageTable));
    if (!m_pageWhere.isEmpty()) sql += QLatin1Char('(') + m_pageWhere + QStringLiteral(") AND ");
    sql += conds.join(QStringLiteral(" AND "));
    if (m_keyed) {
        // The first match in the rows' own order.
        const QString dir = m_keyDesc ? QStringLiteral(" DESC") : QString();
        sql += QStringLiteral(" ORDER BY ") + m_keyIdent + dir + QStringLiteral(", ") + kRowid +
               dir + QStringLiteral(" LIMIT 1");
    } else {
        sql += QStringLiteral(" ORDER BY rowid LIMIT 1");
    }
    Statement st(conn(), sql);
    bindParams(st, {}, values);
    // No row, or a null first column, gives -1.
    return st.step() && !isNull(st.value(0)) ? st.value(0).toLongLong() : -1;
}

// Reloads the target columns after a write, so the row holds what the table stored, including
// defaults. Columns outside the target keep their values. A row that has vanished throws
// RecordDeleted.
void SqlDataset::reread(Row& row, qint64 rowid) {
    Statement st(conn(), m_rereadSql, Statement::Reuse::Yes);
    st.bind(1, rowid);
    if (!st.step())
        throw DbError(
            ErrorKind::RecordDeleted,
            QStringLiteral("%1: the record was deleted by another user").arg(objectName()));
    for (size_t k = 0; k < m_targetCols.size(); ++k) row.values[m_targetCols[k]] = st.value(int(k));
    // A dataset without a rowid keeps 0 in its row, and its writes locate the row through
    // findRowid instead.
    row.rowid = hasRowid() ? rowid : 0;
}

// Inserts only the non-null target values, so column defaults apply to the rest. An all-null row
// becomes INSERT … DEFAULT VALUES.
void SqlDataset::internalInsert(Row& row) {
    if (m_target.isEmpty())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    QString names, marks;
    QVariantList values;
    for (size_t k = 0; k < m_targetCols.size(); ++k) {
        const QVariant& v = row.values[m_targetCols[k]];
        if (isNull(v)) continue;
        if (!values.isEmpty()) {
            names += QLatin1Char(',');
            marks += QLatin1Char(',');
        }
        names += m_targetIdents[k];
        marks += QLatin1Char('?');
        values << v;
    }
    const QString sql =
        values.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_targetIdent)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_targetIdent, names, marks);
    Connection& c = conn();
    c.exec(sql, values);
    // lastInsertRowId is read on the same connection right after the insert, then the stored row
    // is read back.
    reread(row, c.lastInsertRowId());
}

// Finds a row whose target columns all equal the original values. IS is used so that NULL matches
// NULL; the first match wins, and -1 means none matched.
qint64 SqlDataset::findRowid(const Row& original) {
    QStringList conds;
    QVariantList values;
    for (size_t k = 0; k < m_targetCols.size(); ++k) {
        conds << m_targetIdents[k] + QStringLiteral(" IS ?");
        values << original.values.value(m_targetCols[k]);
    }
    const QVariant id =
        conn().scalar(QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 1")
                          .arg(ident(m_target), conds.join(QStringLiteral(" AND "))),
                      values);
    return isNull(id) ? -1 : id.toLongLong();
}

// Sets only the columns whose stored value changed. With shared rows, the WHERE also requires
// every target column to still hold its original value, so a change by another user leaves zero
// rows updated.
void SqlDataset::internalUpdate(Row& row, const Row& original) {
    if (m_target.isEmpty())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    QStringList sets, conds;
    QVariantList values, condValues;
    for (size_t k = 0; k < m_targetCols.size(); ++k) {
        const int col = m_targetCols[k];
        if (!sameStored(row.values[col], original.values.value(col))) {
            sets << m_targetIdents[k] + QStringLiteral(" = ?");
            values << row.values[col];
        }
        if (!sharedRows()) continue;
        conds << m_targetIdents[k] + QStringLiteral(" IS ?");
        condValues << original.values.value(col);
    }
    // A row with nothing changed runs no statement and is not reread.
    if (sets.isEmpty()) return;
    const qint64 rowid = hasRowid() ? original.rowid : findRowid(original);
    if (rowid < 0)
        throw DbError(ErrorKind::RecordChanged,
                      QStringLiteral("%1: the record was changed or deleted by another user")
                          .arg(objectName()));
    // The values follow the marks in order: the SET values, then the rowid, then the original
    // values for the conditions.
    values << rowid << condValues;
    Connection& c = conn();
    const int n = c.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
            .arg(ident(m_target), sets.join(QLatin1Char(',')),
                 conds.isEmpty() ? QString()
                                 : QStringLiteral(" AND ") + conds.join(QStringLiteral(" AND "))),
        values);
    // Zero rows updated is told apart as changed or deleted by counting the rowid in the table.
    if (n == 0) {
        const bool exists =
            c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?").arg(ident(m_target)),
                     {rowid})
                .toLongLong() > 0;
        if (exists) throw changedError(rowid, original);
        throw DbError(
            ErrorKind::RecordDeleted,
            QStringLiteral("%1: the record was deleted by another user").arg(objectName()));
    }
    reread(row, rowid);
}

// Builds a RecordChanged error. When the row is still there and a differing column maps to a data
// field, the error is labelled with that field.
DbError SqlDataset::changedError(qint64 rowid, const Row& original) {
    DbError e(ErrorKind::RecordChanged,
              QStringLiteral("%1: the record was changed by another user").arg(objectName()));
    // The first column whose value another workstation changed, under its field's label.
    Statement st(conn(), m_rereadSql, Statement::Reuse::Yes);
    st.bind(1, rowid);
    if (!st.step()) return e;
    for (size_t k = 0; k < m_targetCols.size(); ++k) {
        if (sameStored(st.value(int(k)), original.values.value(m_targetCols[k]))) continue;
        for (const Field* f : fields()) {
            if (f->fieldKind() != FieldKind::Data) continue;
            const QString col = f->originColumn().isEmpty() ? f->fieldName() : f->originColumn();
            if (col.compare(m_targetNames[k], Qt::CaseInsensitive) != 0) continue;
            e.withTarget(objectName(), f->fieldName()).withLabel(f->displayLabel());
            return e;
        }
        // The first differing column decides: if no field maps to it, the plain error is returned
        // without looking further.
        return e;
    }
    return e;
}

// Unlike an update, a delete always requires every target column to still equal the row as read,
// whether or not rows are shared.
void SqlDataset::internalDelete(const Row& row) {
    if (m_target.isEmpty())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    QStringList conds;
    QVariantList values;
    const qint64 rowid = hasRowid() ? row.rowid : findRowid(row);
    if (rowid < 0)
        throw DbError(ErrorKind::RecordChanged,
                      QStringLiteral("%1: the record was changed or deleted by another user")
                          .arg(objectName()));
    values << rowid;
    for (size_t k = 0; k < m_targetCols.size(); ++k) {
        conds << m_targetIdents[k] + QStringLiteral(" IS ?");
        values << row.values.value(m_targetCols[k]);
    }
    Connection& c = conn();
    const int n = c.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ? AND %2")
                             .arg(ident(m_target), conds.join(QStringLiteral(" AND "))),
                         values);
    if (n == 0) {
        const bool exists =
            c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?").arg(ident(m_target)),
                     {rowid})
                .toLongLong() > 0;
        if (exists) throw changedError(rowid, row);
        throw DbError(
            ErrorKind::RecordDeleted,
            QStringLiteral("%1: the record was deleted by another user").arg(objectName()));
    }
}

// ---------------------------------------------------------------- Table

Table::Table(Database& db, const QString& name, const QString& tableName, QObject* parent)
    : SqlDataset(name, parent), m_db(&db), m_table(tableName) {
    // The dataset registers itself with its database on construction.
    db.registerDataset(this);
}

void Table::setTableName(const QString& t) {
    // The table can only be changed while the dataset is closed.
    if (active())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("Cannot change the table of an open dataset"));
    m_table = t;
}

void Table::setIndexFieldNames(const QString& names) {
    m_index = names;
    // An open dataset must be in browse mode, and is reloaded to take the new order.
    if (active()) {
        checkBrowseMode();
        reloadRows(true);
    }
}

Connection& Table::conn() const {
    return m_db->connection();
}

// Selects every column plus the rowid alias, adding the filter's where part, and orders by the
// filter's order or else by rowid.
QString SqlDataset::tableSelect(const QString& table) const {
    QString sql = QStringLiteral("SELECT rowid AS %1, * FROM %2").arg(kRowid, ident(table));
    QString where, order;
    if (filtered()) splitFilter(filter(), where, order);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return sql + QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QStringLiteral("rowid") : order);
}

QString Table::selectSql() const {
    return tableSelect(m_table);
}

QString Table::onDemandTable() const {
    // Rows sorted here or by the filter's own order are read whole.
    if (!m_index.isEmpty()) return {};
    if (filtered()) {
        QString where, order;
        splitFilter(filter(), where, order);
        if (!order.isEmpty()) return {};
    }
    return m_table;
}

void Table::emptyTable() {
    // Deletes every row of the table, then reloads an open dataset so it shows none.
    conn().exec(QStringLiteral("DELETE FROM %1").arg(ident(m_table)));
    if (active()) reloadRows(false);
}

// ---------------------------------------------------------------- Query

Query::Query(Database& db, const QString& name, QObject* parent)
    : SqlDataset(name, parent), m_db(&db) {
    db.registerDataset(this);
}

void Query::setSql(const QString& sql) {
    // Setting the same text again leaves an open dataset as it is. Any other text closes it and
    // clears the parameters and the page order.
    if (sql == m_sql) return;
    close();
    m_sql = sql;
    m_params.clear();
    m_pageOrder = {};
}

void Query::setPageOrder(const QString& table, const QString& keyColumn, bool descending,
                         PageKey key) {
    // The page order is cleared first, so any early return below leaves the query unpaged.
    close();
    m_pageOrder = {};
    // The text without its final ORDER BY, with the table's rowid first in each of its SELECTs.
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+(?!DISTINCT\\b|ALL\\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression compound(
        QStringLiteral(
            "\\b(UNION|INTERSECT|EXCEPT)\\b(\\s+ALL\\s+SELECT\\s+(?!DISTINCT\\b|ALL\\b))?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto head = select.match(m_sql);
    // The text must begin with SELECT not followed by DISTINCT or ALL; otherwise no page order is
    // set.
    if (!head.hasMatch()) return;
    QString body = m_sql.mid(head.capturedEnd());
    qsizetype cut = -1;
    // Only the last ORDER BY is cut off. If the text after it has parentheses, the whole query is
    // left unpaged.
    for (auto it = orderBy.globalMatch(body); it.hasNext();) cut = it.next().capturedStart();
    if (cut >= 0) {
        const QString tail = body.mid(cut);
        if (tail.contains(QLatin1Char('(')) || tail.contains(QLatin1Char(')'))) return;
        body.truncate(cut);
    }
    // The places after each further SELECT of a UNION ALL outside parentheses and quotes; any
    // other compound is not read so.
    QList<qsizetype> arms;
    int depth = 0;
    QChar quote;
    // Scans outside quotes and parentheses; a [ quote is closed by ]. Each word start at depth 0
    // is tested for a compound keyword.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar ch = body.at(i);
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`') ||
            ch == QLatin1Char('['))
            quote = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
        else if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && ch.isLetter() && (i == 0 || !body.at(i - 1).isLetterOrNumber())) {
            const auto m = compound.match(body, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) continue;
            // A compound other than UNION ALL SELECT, whether plain UNION, INTERSECT, EXCEPT, or
            // UNION ALL followed by DISTINCT or ALL, leaves the query unpaged.
            if (m.capturedLength(2) == 0) return;
            arms << m.capturedEnd();
            i = m.capturedEnd() - 1;
        }
    }
    // Insertion runs from the last place to the first, so earlier offsets stay valid.
    for (qsizetype k = arms.size() - 1; k >= 0; --k)
        body.insert(arms[k], QStringLiteral("%1.rowid, ").arg(ident(table)));
    m_pageOrder.table = table;
    m_pageOrder.column = keyColumn;
    m_pageOrder.descending = descending;
    m_pageOrder.hidden = key == PageKey::Hidden;
    // For example, SELECT a FROM t WHERE x ORDER BY a with table t gives SELECT "t".rowid AS
    // __qv_rowid, a FROM t WHERE x. Later UNION ALL arms get a bare rowid column, since the column
    // names come from the first arm.
    m_pageOrder.innerSql =
        QStringLiteral("SELECT %1.rowid AS %2, ").arg(ident(table), kRowid) + body.trimmed();
}

QString Query::hiddenColumn() const {
    // Only a hidden key names a column for describeColumns to keep out of the data columns.
    return m_pageOrder.hidden ? m_pageOrder.column : QString();
}

SqlDataset::PageOrder Query::pageOrder() const {
    // Without a prepared inner query the query is read whole.
    if (m_pageOrder.innerSql.isEmpty()) return {};
    if (filtered()) {
        // A filter with an order of its own reads every row.
        QString where, order;
        splitFilter(filter(), where, order);
        if (!order.isEmpty()) return {};
    }
    return m_pageOrder;
}

void Query::setParam(const QString& name, const QVariant& value) {
    // :id and id are stored under the same key, id, which bindParams looks up.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

// Positional values are stored under the keys 1, 2 and so on, which bindParams uses for anonymous
// parameters once its own positional list runs out.
void Query::setParams(const QVariantList& positional) {
    m_params.clear();
    for (int i = 0; i < positional.size(); ++i)
        m_params.insert(QString::number(i + 1), positional[i]);
}

void Query::clearParams() {
    m_params.clear();
}

int Query::execSql() {
    close();
    // The dataset is closed before the batch runs, and the count of affected rows is kept as well
    // as returned.
    m_rowsAffected = conn().execBatch(m_sql, m_params);
    return m_rowsAffected;
}

QStringList Query::columnNames() {
    // The statement is prepared only, without binding or stepping, to read its column names.
    Statement st(conn(), m_sql);
    QStringList out;
    for (int i = 0; i < st.columnCount(); ++i) out << st.columnName(i);
    return out;
}

Connection& Query::conn() const {
    return m_db->connection();
}

QString Query::selectSql() const {
    // An empty or inactive filter leaves the text as it is. Otherwise the query becomes a
    // subquery, with the filter's where and order applied outside it.
    if (!filtered() || filter().trimmed().isEmpty()) return m_sql;
    QString where, order;
    splitFilter(filter(), where, order);
    QString sql = QStringLiteral("SELECT * FROM (%1)").arg(m_sql);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

QString Query::writeTable(const std::vector<ColumnDef>& columns) const {
    // A query is writable only when live and when every column comes from one origin table. A
    // single computed column, with an empty origin, disables writing.
    if (!m_live || columns.empty()) return {};
    const QString t = columns.front().originTable;
    if (t.isEmpty()) return {};
    for (const ColumnDef& c : columns)
        if (c.originTable.compare(t, Qt::CaseInsensitive) != 0) return {};
    return t;
}

// ---------------------------------------------------------------- MemTable

MemTable::MemTable(const QString& name, QObject* parent) : SqlDataset(name, parent) {}

MemTable::~MemTable() = default;

Connection& MemTable::conn() const {
    auto* self = const_cast<MemTable*>(this);
    // The in-memory connection is created on first use, even through a const call.
    if (!self->m_mem) self->m_mem = Connection::openMemory();
    return *self->m_mem;
}

void MemTable::setFieldDefs(const std::vector<FieldDef>& defs) {
    close();
    m_defs = defs;
    // Dropping the table makes the next ensureTable create it with the new definitions.
    if (m_created) conn().exec(QStringLiteral("DROP TABLE IF EXISTS T"));
    m_created = false;
}

// Creates table T from the field definitions once. For example, id AutoInc plus a required name
// String of size 20 gives CREATE TABLE T ("id" INTEGER PRIMARY KEY AUTOINCREMENT,"name"
// VARCHAR(20) NOT NULL).
void MemTable::ensureTable() {
    if (m_created) return;
    if (m_defs.empty())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: no field definitions").arg(objectName()));
    QStringList cols;
    for (const FieldDef& d : m_defs) {
        QString c =
            ident(d.name) + QLatin1Char(' ') +
            (d.type == DataType::AutoInc ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                         : declaredTypeFor(d.type, d.size));
        if (d.required) c += QStringLiteral(" NOT NULL");
        cols << c;
    }
    conn().exec(QStringLiteral("DROP TABLE IF EXISTS T"));
    conn().exec(QStringLiteral("CREATE TABLE T (%1)").arg(cols.join(QLatin1Char(','))));
    m_created = true;
}

void MemTable::copyStructure(const Dataset& source) {
    std::vector<FieldDef> defs;
    for (const Field* f : source.fields()) {
        if (f->fieldKind() != FieldKind::Data) continue;
        FieldDef d;
        d.name = f->fieldName();
        // An AutoInc field is copied as Integer, so the copied rows keep the source's values
        // rather than being given new ones. required is not set here.
        d.type = f->dataType() == DataType::AutoInc ? DataType::Integer : f->dataType();
        d.size = f->size();
        defs.push_back(d);
    }
    setFieldDefs(defs);
}

// Replaces every row of T. value(row, k) supplies each value, and all inserts run in one
// transaction that is rolled back on any error before the error is rethrown.
void MemTable::insertRows(const QStringList& columns, int rows,
                          const std::function<QVariant(int row, size_t k)>& value) {
    Connection& c = conn();
    c.exec(QStringLiteral("DELETE FROM T"));
    // With no columns or no rows, the table is left empty.
    if (columns.isEmpty() || rows == 0) return;
    QStringList names, marks;
    for (const QString& col : columns) {
        names << ident(col);
        marks << QStringLiteral("?");
    }
    c.exec(QStringLiteral("BEGIN"));
    try {
        Statement st(c, QStringLiteral("INSERT INTO T (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int row = 0; row < rows; ++row) {
            // The statement is reset before each row is rebound and run again.
            st.reset();
            for (qsizetype k = 0; k < columns.size(); ++k)
                st.bind(int(k) + 1, value(row, size_t(k)));
            st.exec();
        }
        c.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        c.rollback();
        throw;
    }
}

// Copies rows from source into T. Only definitions whose name the source has a field for are
// filled; the other columns get NULL or their defaults.
void MemTable::loadFromDataSet(const Dataset& source, bool structure) {
    if (structure) copyStructure(source);
    close();
    ensureTable();
    QStringList names;
    std::vector<const Field*> src;
    std::vector<const FieldDef*> defs;
    for (const FieldDef& d : m_defs) {
        const Field* f = source.findField(d.name);
        if (!f) continue;
        names << d.name;
        src.push_back(f);
        defs.push_back(&d);
    }
    insertRows(names, source.recordCount(), [&](int row, size_t k) {
        // A value already in this field's stored form goes as it is; any other is read and
        // stored again.
        const QVariant stored = source.storedValueAt(row, *src[k]);
        const bool same = src[k]->fieldKind() == FieldKind::Data &&
                          inStoredForm(defs[k]->type, defs[k]->size, stored);
        return same ? stored
                    : Field::toStorage(defs[k]->type, source.valueAt(row, *src[k]), defs[k]->size);
    });
    open();
}

// Loads rows given as value lists, one value per field definition in definition order. Values
// already in stored form go in as they are.
void MemTable::loadRows(const std::vector<QVariantList>& rows) {
    close();
    ensureTable();
    QStringList names;
    for (const FieldDef& d : m_defs) names << d.name;
    // Every row's length is checked before insertRows runs, so a mismatch throws before any
    // existing row is deleted.
    for (const QVariantList& r : rows)
        if (r.size() != names.size())
            throw DbError(ErrorKind::Other, QStringLiteral("%1: a row of %2 values for %3 fields")
                                                .arg(objectName())
                                                .arg(r.size())
                                                .arg(names.size()));
    insertRows(names, int(rows.size()), [&](int row, size_t k) {
        const QVariant& v = rows[size_t(row)][qsizetype(k)];
        return inStoredForm(m_defs[k].type, m_defs[k].size, v)
                   ? v
                   : Field::toStorage(m_defs[k].type, v, m_defs[k].size);
    });
    open();
}

void MemTable::addIndex(const QString& name, const QString& fields) {
    // A name already present, in any case, gets its fields replaced instead of a second entry.
    for (auto& ix : m_indexes)
        if (ix.first.compare(name, Qt::CaseInsensitive) == 0) {
            ix.second = fields;
            return;
        }
    m_indexes.emplace_back(name, fields);
}

void MemTable::setIndexName(const QString& name) {
    // A named index and an explicit field list exclude each other; setting one clears the other.
    m_indexName = name;
    m_indexFields.clear();
    if (active()) {
        checkBrowseMode();
        reloadRows(true);
    }
}

void MemTable::setIndexFieldNames(const QString& fields) {
    m_indexFields = fields;
    m_indexName.clear();
    if (active()) {
        checkBrowseMode();
        reloadRows(true);
    }
}

QString MemTable::indexFieldNames() const {
    // An index name with no matching entry falls through to m_indexFields, which setIndexName
    // cleared, and so gives no order.
    if (!m_indexName.isEmpty())
        for (const auto& ix : m_indexes)
            if (ix.first.compare(m_indexName, Qt::CaseInsensitive) == 0) return ix.second;
    return m_indexFields;
}

void MemTable::emptyTable() {
    if (m_created) conn().exec(QStringLiteral("DELETE FROM T"));
    if (active()) reloadRows(false);
}

QString MemTable::selectSql() const {
    return tableSelect(QStringLiteral("T"));
}

QString MemTable::onDemandTable() const {
    // Rowid windows are used only when on-demand reading is on and no index order is set.
    if (!m_onDemand || !indexFieldNames().isEmpty()) return {};
    if (filtered()) {
        QString where, order;
        splitFilter(filter(), where, order);
        if (!order.isEmpty()) return {};
    }
    return QStringLiteral("T");
}

void MemTable::internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) {
    ensureTable();
    SqlDataset::internalOpen(columns, rows);
    // notNull is taken from the definitions by position, since SELECT * returns T's columns in
    // definition order.
    for (size_t k = 0; k < columns.size() && k < m_defs.size(); ++k)
        columns[k].notNull = m_defs[k].required;
}

void MemTable::internalClose() {
    // Closing deletes T's rows, so a MemTable holds no data after close.
    if (m_created) conn().exec(QStringLiteral("DELETE FROM T"));
}

}  // namespace qv::db
