#include "finance/stock/RowAsRead.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"

namespace qv::finance {

namespace {

QString ident(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Every column of the stored row that the dataset holds as a data field has its value as read.
bool holdsAsRead(const qv::db::Statement& st, const qv::db::Dataset& ds) {
    for (int i = 0; i < st.columnCount(); ++i) {
        const qv::db::Field* f = ds.findField(st.columnName(i));
        if (!f || f->fieldKind() != qv::db::FieldKind::Data) continue;
        if (qv::db::Field::fromStorage(f->dataType(), st.value(i)) != f->oldValue()) return false;
    }
    return true;
}

}  // namespace

RowNow rowNow(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
              const QString& keyColumn) {
    if (ds.state() != qv::db::DataSetState::Edit) return RowNow::AsRead;
    qv::db::Statement st(
        c, QStringLiteral("SELECT * FROM %1 WHERE %2 IS ?").arg(ident(table), ident(keyColumn)));
    st.bind(1, ds.field(keyColumn).oldValue());
    bool found = false;
    while (st.step()) {
        found = true;
        if (holdsAsRead(st, ds)) return RowNow::AsRead;
    }
    return found ? RowNow::Changed : RowNow::Gone;
}

void requireRowAsRead(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
                      const QString& keyColumn) {
    switch (rowNow(c, ds, table, keyColumn)) {
        case RowNow::AsRead:
            return;
        case RowNow::Changed:
            throw qv::db::DbError(
                qv::db::ErrorKind::RecordChanged,
                QStringLiteral("%1: the record was changed by another user").arg(ds.objectName()));
        case RowNow::Gone:
            throw qv::db::DbError(
                qv::db::ErrorKind::RecordDeleted,
                QStringLiteral("%1: the record was deleted by another user").arg(ds.objectName()));
    }
}

}  // namespace qv::finance
