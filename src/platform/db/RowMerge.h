#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "platform/db/DbError.h"

// The one rule of a save over a row that other workstations write too. Three readings of the
// row meet inside the save's transaction: as the window read it, as the user left it, and as the
// file holds it now (read again there). Column by column, a column the user did not change takes
// the file's value; a column the user changed keeps the user's value, unless the file's changed
// meanwhile to another value: a clash, which refuses the whole save, naming the row and the
// column (RecordChanged carrying the table, the row as the window names it, the column and its
// label; the error handler says it). Derived figures are not merged: the caller recomputes them
// from the merged row.
namespace qv::db {

// How two values of a column are the same.
enum class Compare {
    Stored,   // as the engine stores them: numbers by value, the rest exactly; null only with null
    Text,     // as texts without the blanks at their ends; null and empty alike
    Integer,  // as whole numbers; null and empty alike, and apart from 0
    Money,    // at the cent; null and empty count as 0
    Day,      // as days (ISO text, QDate or QDateTime); null, empty and 30/12/1899 alike
    Minute,   // as times of day to the minute ("HH:mm:ss" text, QTime or QDateTime)
};
bool sameValue(Compare how, const QVariant& a, const QVariant& b);

struct MergeColumn {
    QString name;   // the table's column, as the rows name it
    QString label;  // as the window labels it (untranslated)
    Compare how = Compare::Stored;
};

struct RowMerge {
    QVariantMap row;            // the row now, with the user's changes over it
    QStringList changedByUser;  // the columns the user changed, in the columns' order
    int clash = -1;             // the first column both changed apart (index); -1: none
    bool ok() const { return clash < 0; }
};

// The merge of `columns`. The merged row starts as `now`; a column `asRead` does not hold (no
// base to tell a change by) or `edited` does not hold is taken as the user's when `edited` holds
// it, never as a clash.
RowMerge mergeRow(const QList<MergeColumn>& columns, const QVariantMap& asRead,
                  const QVariantMap& edited, const QVariantMap& now);

// The first of `columns` whose value in `now` differs from its value in `asRead` (both holding
// it); -1 when none: what a delete or an undo that rests on the row as read checks.
int changedColumn(const QList<MergeColumn>& columns, const QVariantMap& asRead,
                  const QVariantMap& now);

// The refusal of a row another workstation changed: RecordChanged on `table`, naming `row` (as
// the window names it, for the message) and the column with its label.
DbError rowChanged(const QString& table, const QString& row, const MergeColumn& column);

}  // namespace qv::db
