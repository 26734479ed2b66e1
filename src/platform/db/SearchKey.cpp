/*
 * Derives the upper-case, mark-free key that names are searched by. It also keeps a process-wide
 * registry, under a read-write lock, from a table's column to the column holding its key.
 * setSearchKeyColumn is the only writer; the lookups take the read lock. Table and column names
 * are matched without case by upper-casing them.
 */
#include "platform/db/SearchKey.h"

#include <QHash>
#include <QReadWriteLock>

namespace qv::db {

namespace {

struct Keys {
    QReadWriteLock lock;
    QHash<QString, QString> byColumn;  // "TABLE.COLUMN" -> key column
    // Upper-cased key column names; only the keys are looked at, so the test is a hash lookup
    // rather than a scan of byColumn.
    QHash<QString, bool> keyColumns;
};

Keys& keys() {
    static Keys k;
    return k;
}

// ("orders", "Name") gives "ORDERS.NAME", so callers may use any case.
QString slot(const QString& table, const QString& column) {
    return table.toUpper() + QLatin1Char('.') + column.toUpper();
}

}  // namespace

QString searchKey(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    // Text below 0x80 holds no marks, so upper-casing alone gives its key.
    if (plain) return text.toUpper();
    // NFKD splits "é" into "e" plus a non-spacing acute, which the loop below drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    // Composed again after upper-casing, so the letters that remain take their composed form.
    return out.toUpper().normalized(QString::NormalizationForm_C);
}

void setSearchKeyColumn(const QString& table, const QString& column, const QString& keyColumn) {
    Keys& k = keys();
    QWriteLocker lock(&k.lock);
    k.byColumn.insert(slot(table, column), keyColumn);
    k.keyColumns.insert(keyColumn.toUpper(), true);
}

QString searchKeyColumn(const QString& table, const QString& column) {
    Keys& k = keys();
    QReadLocker lock(&k.lock);
    // An empty registry answers without building the slot string.
    if (k.byColumn.isEmpty()) return {};
    return k.byColumn.value(slot(table, column));
}

bool isSearchKeyColumn(const QString& column) {
    Keys& k = keys();
    QReadLocker lock(&k.lock);
    return k.keyColumns.contains(column.toUpper());
}

}  // namespace qv::db
