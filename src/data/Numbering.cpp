#include "data/Numbering.h"

#include <QVariant>
#include <algorithm>
#include <climits>

#include "data/DMDataPrivate.h"
#include "data/registers/Registers.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

using qv::data::internal::quoteIdent;
using qv::db::DbError;
using qv::db::ErrorKind;

namespace qv::numbering {

namespace {

// Columns whose numbers other tables hold after their rows may be gone: a line's number stays on
// its stock exit; a stay's and a reservation's on the payment rows made for them; a user's on its
// log lines, its messages, its rights and its logons, in the users component's tables and in the
// older ones it moved them from; a message's in the older messages. Each referring column is
// indexed (the schema's list, the users component's own), so that its highest number is one
// probe.
struct Reference {
    const char* table;
    const char* column;
    const char* byTable;
    const char* byColumn;
};
constexpr Reference kReferences[] = {
    {"BAR", "BAR_CONTROLE", "ESTQPROD", "BAR_CONTROLE"},
    {"ENTRAHOSPEDE", "ENT_CODENTRADA", "PAGAMENTOS", "CodEntrada"},
    {"RESERVAS", "RES_CODRESERVA", "PAGAMENTOS", "CodReserva"},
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
};

QList<const Reference*> referencesOf(const QString& table, const QString& column) {
    QList<const Reference*> out;
    for (const Reference& r : kReferences)
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(r.column), Qt::CaseInsensitive) == 0)
            out << &r;
    return out;
}

// The highest all-digit code, under the condition of the partial index on its numeric value (the
// engine takes that index only when the query repeats it). Such a code is never negative: the
// range makes the read a search of that index from its top, one entry.
QString highestSql(const QString& table, const QString& column) {
    return QStringLiteral(
               "SELECT CAST(%1 AS INTEGER) FROM %2 WHERE %1 IS NOT NULL AND CAST(%1 AS TEXT) <> ''"
               " AND CAST(%1 AS TEXT) NOT GLOB '*[^0-9]*' AND CAST(%1 AS INTEGER) >= 0"
               " ORDER BY CAST(%1 AS INTEGER) DESC LIMIT 1")
        .arg(quoteIdent(column), quoteIdent(table));
}

// The highest number another table holds: MAX of one indexed column, a probe of its index. The
// numbers and the texts that start with a digit (the codes) sort below ':'; a provisional key
// ("~" and letters) does not hide them.
QString referenceSql(const Reference& r) {
    return QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 < ':'")
        .arg(quoteIdent(QLatin1String(r.byColumn)), quoteIdent(QLatin1String(r.byTable)));
}

QString counterSql() {
    return QStringLiteral("SELECT ULTIMO FROM %1 WHERE TABELA = ? AND CAMPO = ?")
        .arg(QLatin1String(kCounters));
}

// The counter made at its first number, then only ever moved up.
QString keepSql() {
    return QStringLiteral("INSERT OR IGNORE INTO %1 (TABELA, CAMPO, ULTIMO) VALUES (?, ?, ?)")
        .arg(QLatin1String(kCounters));
}

QString raiseSql() {
    return QStringLiteral("UPDATE %1 SET ULTIMO = ? WHERE TABELA = ? AND CAMPO = ? AND ULTIMO < ?")
        .arg(QLatin1String(kCounters));
}

bool hasTable(qv::db::Connection& c, const QString& table) {
    return !c.columns(table).isEmpty();  // kept per connection: no look at the schema each time
}

qint64 asNumber(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

DbError cannotGrow(const QString& table, const QString& column) {
    return DbError(ErrorKind::Conversion,
                   QStringLiteral("Maximo: the code of %1.%2 cannot grow").arg(table, column));
}

}  // namespace

QList<Column> registerColumns() {
    QList<Column> out;
    for (const qv::registers::Register& r : qv::registers::Registers()) {
        const qv::registers::Rules& k = r.rules;
        if (!k.dataset || !k.table || !k.key || (k.flags & qv::registers::NoNumbering)) continue;
        const Column col{QString::fromUtf8(k.table), QString::fromUtf8(k.key)};
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const Column& o) {
            return o.table == col.table && o.column == col.column;
        });
        if (!seen) out << col;
    }
    return out;
}

QList<quarvel::schema::IndexDef> registerIndexes() {
    const QList<quarvel::schema::IndexDef> named = quarvel::schema::indexDefs();
    QList<quarvel::schema::IndexDef> out;
    for (const Column& k : registerColumns()) {
        const bool found =
            std::any_of(named.cbegin(), named.cend(), [&](const quarvel::schema::IndexDef& d) {
                return d.table.compare(k.table, Qt::CaseInsensitive) == 0 &&
                       d.columns == QStringList{k.column} &&
                       d.sql.contains(QStringLiteral("AS INTEGER"));
            });
        if (!found) out << quarvel::schema::numericCodeIndex(k.table, k.column);
    }
    return out;
}

QStringList statements(const QString& table, const QString& column) {
    QStringList out{highestSql(table, column)};
    for (const Reference* r : referencesOf(table, column)) out << referenceSql(*r);
    out << counterSql() << keepSql() << raiseSql();
    return out;
}

qint64 next(qv::db::Connection& c, const QString& table, const QString& column) {
    qint64 highest = 0;
    const QVariant h = c.scalar(highestSql(table, column));
    if (!h.isNull()) {
        bool ok = false;
        highest = h.toLongLong(&ok);
        if (!ok) throw cannotGrow(table, column);
    }
    for (const Reference* r : referencesOf(table, column))
        if (hasTable(c, QLatin1String(r->byTable)))
            highest = std::max(highest, asNumber(c.scalar(referenceSql(*r))));
    if (hasTable(c, QLatin1String(kCounters)))
        highest = std::max(highest,
                           asNumber(c.scalar(counterSql(), {table.toUpper(), column.toUpper()})));
    if (highest == LLONG_MAX) throw cannotGrow(table, column);
    return highest + 1;
}

void keep(qv::db::Connection& c, const QString& table, const QString& column, qint64 used) {
    if (!hasTable(c, QLatin1String(kCounters))) return;
    const QString t = table.toUpper(), k = column.toUpper();
    if (c.exec(keepSql(), {t, k, used}) == 0) c.exec(raiseSql(), {used, t, k, used});
}

qint64 take(qv::db::Connection& c, const QString& table, const QString& column) {
    const qint64 n = next(c, table, column);
    keep(c, table, column, n);
    return n;
}

}  // namespace qv::numbering
