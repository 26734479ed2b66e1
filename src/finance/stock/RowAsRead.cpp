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

// The first data field of the dataset whose column in the stored row no longer holds its value
// as read; none when every one holds it.
const qv::db::Field* changedField(const qv::db::Statement& st, const qv::db::Dataset& ds) {
    for (int i = 0; i < st.columnCount(); ++i) {
        const qv::db::Field* f = ds.findField(st.columnName(i));
        if (!f || f->fieldKind() != qv::db::FieldKind::Data) continue;
        if (qv::db::Field::fromStorage(f->dataType(), st.value(i)) != f->oldValue()) return f;
    }
    return nullptr;
}

// The row as read, or the field another workstation changed in the row of the key.
RowNow rowNow(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
              const QString& keyColumn, const qv::db::Field** changed) {
    if (ds.state() != qv::db::DataSetState::Edit) return RowNow::AsRead;
    qv::db::Statement st(
        c, QStringLiteral("SELECT * FROM %1 WHERE %2 IS ?").arg(ident(table), ident(keyColumn)));
    st.bind(1, ds.field(keyColumn).oldValue());
    bool found = false;
    while (st.step()) {
        const qv::db::Field* f = changedField(st, ds);
        if (!f) return RowNow::AsRead;
        if (!found && changed) *changed = f;
        found = true;
    }
    return found ? RowNow::Changed : RowNow::Gone;
}

}  // namespace

RowNow rowNow(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
              const QString& keyColumn) {
    return rowNow(c, ds, table, keyColumn, nullptr);
}

void requireRowAsRead(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
                      const QString& keyColumn) {
    const qv::db::Field* changed = nullptr;
    switch (rowNow(c, ds, table, keyColumn, &changed)) {
        case RowNow::AsRead:
            return;
        case RowNow::Changed: {
            qv::db::DbError e(
                qv::db::ErrorKind::RecordChanged,
                QStringLiteral("%1: the record was changed by another user").arg(ds.objectName()));
            if (changed)
                e.withTarget(ds.objectName(), changed->fieldName())
                    .withLabel(changed->displayLabel());
            throw e;
        }
        case RowNow::Gone:
            throw qv::db::DbError(
                qv::db::ErrorKind::RecordDeleted,
                QStringLiteral("%1: the record was deleted by another user").arg(ds.objectName()));
    }
}

}  // namespace qv::finance
