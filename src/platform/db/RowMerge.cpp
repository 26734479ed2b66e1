/*
 * Compares column values under several notions of sameness and uses them to merge a row read three
 * ways: as the window read it, as the user edited it, and as the file holds it now. sameValue
 * picks a normalizing helper by the Compare kind. These helpers cover null or blank values,
 * numbers with a comma or point decimal, cents, days and minutes. mergeRow walks the columns in
 * order, lays the user's changes over the current row and keeps the index of the first clash.
 * changedColumn gives the first column changed since the read, and rowChanged builds the
 * RecordChanged error for a column.
 */
#include "platform/db/RowMerge.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <optional>

namespace qv::db {

namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Whitespace-only text counts as blank, like null.
bool blank(const QVariant& v) {
    return isNull(v) || v.toString().trimmed().isEmpty();
}

bool isNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
           t == QMetaType::Bool || t == QMetaType::ULongLong || t == QMetaType::UInt;
}

// QVariant's own conversion is tried first; text that fails it is read again with a comma as the
// decimal point, so "3,5" gives 3.5. Infinite and NaN results count as no number.
std::optional<double> number(const QVariant& v) {
    if (blank(v)) return std::nullopt;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<qint64> cents(const QVariant& v) {
    const auto d = number(v);
    // llround rounds half away from zero, so "0,125" gives 12.5 and then 13 cents.
    return d ? std::optional<qint64>(std::llround(*d * 100.0)) : std::nullopt;
}

QDate day(const QVariant& v) {
    if (blank(v)) return {};
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    // Text is cut to its first ten characters, so a date-time text gives its date. A result of
    // 30/12/1899 becomes an invalid QDate, matching null and blank.
    return d == QDate(1899, 12, 30) ? QDate() : d;
}

// Minutes since midnight; -1 for none.
int minute(const QVariant& v) {
    if (blank(v)) return -1;
    QTime t;
    if (v.typeId() == QMetaType::QTime)
        t = v.toTime();
    else if (v.typeId() == QMetaType::QDateTime)
        t = v.toDateTime().time();
    else
        t = QTime::fromString(v.toString().trimmed().left(5), QStringLiteral("HH:mm"));
    // Text is cut to "HH:mm", so seconds are dropped: "09:30:15" gives 9*60+30 = 570.
    return t.isValid() ? t.hour() * 60 + t.minute() : -1;
}

}  // namespace

bool sameValue(Compare how, const QVariant& a, const QVariant& b) {
    switch (how) {
        case Compare::Stored:
            if (isNull(a) || isNull(b)) return isNull(a) == isNull(b);
            // Bool counts as a number here, so true, int 1 and double 1.0 are all the same.
            if (isNumber(a) && isNumber(b)) return a.toDouble() == b.toDouble();
            // Values of different non-numeric types are compared as their text.
            if (a.typeId() != b.typeId()) return a.toString() == b.toString();
            return a == b;
        case Compare::Text:
            return (isNull(a) ? QString() : a.toString().trimmed()) ==
                   (isNull(b) ? QString() : b.toString().trimmed());
        case Compare::Integer: {
            const auto x = number(a), y = number(b);
            // Two missing values are the same; one missing value differs from any number, 0
            // included. Values are rounded first, so 2.4 and 2 match, while 2.5 becomes 3.
            if (!x || !y) return !x && !y;
            return std::llround(*x) == std::llround(*y);
        }
        case Compare::Money:
            // A missing value counts as 0 cents, so null matches "0,00".
            return cents(a).value_or(0) == cents(b).value_or(0);
        case Compare::Day:
            return day(a) == day(b);
        case Compare::Minute:
            return minute(a) == minute(b);
    }
    // Reached only by a value outside the enumerators.
    return false;
}

RowMerge mergeRow(const QList<MergeColumn>& columns, const QVariantMap& asRead,
                  const QVariantMap& edited, const QVariantMap& now) {
    RowMerge out;
    // Starting from `now` makes every column the user did not edit, listed or not, keep the file's
    // value.
    out.row = now;
    for (int i = 0; i < columns.size(); ++i) {
        const MergeColumn& col = columns[i];
        if (!edited.contains(col.name)) continue;
        const QVariant& mine = edited.value(col.name);
        // Without a base, any edited value is taken as the user's change and can never clash.
        const bool based = asRead.contains(col.name) && now.contains(col.name);
        const QVariant base = asRead.value(col.name);
        const QVariant theirs = now.value(col.name);
        if (based && sameValue(col.how, base, mine)) continue;  // unchanged: the file's stands
        out.changedByUser << col.name;
        out.row.insert(col.name, mine);
        // A clash needs the file to have moved since the read to a value other than the user's.
        // For example, read 5, user 7, now 6 clashes, but now 7 does not. Only the first clash
        // index is kept; the loop still finishes row and changedByUser.
        if (based && out.clash < 0 && !sameValue(col.how, base, theirs) &&
            !sameValue(col.how, mine, theirs))
            out.clash = i;
    }
    return out;
}

int changedColumn(const QList<MergeColumn>& columns, const QVariantMap& asRead,
                  const QVariantMap& now) {
    for (int i = 0; i < columns.size(); ++i) {
        const MergeColumn& col = columns[i];
        // Columns missing from either reading are skipped, not counted as changed.
        if (!asRead.contains(col.name) || !now.contains(col.name)) continue;
        if (!sameValue(col.how, asRead.value(col.name), now.value(col.name))) return i;
    }
    return -1;
}

DbError rowChanged(const QString& table, const QString& row, const MergeColumn& column) {
    DbError e(ErrorKind::RecordChanged,
              QStringLiteral("%1: the column %2 of %3 was changed by another user")
                  .arg(table, column.name, row));
    e.withTarget(table, column.name).withLabel(column.label).withRow(row);
    return e;
}

}  // namespace qv::db
