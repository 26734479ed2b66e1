#include "platform/db/PrefixLookup.h"

#include <vector>

#include "platform/db/Dataset.h"

namespace qv::db {

namespace {

QVariant results(const QList<QVariant>& values) {
    return values.size() == 1 ? values.first() : QVariant(values);
}

}  // namespace

QVariant lookupPrefix(const Dataset& ds, const QString& field, const QString& text,
                      const QString& resultFields) {
    const Field* f = ds.active() ? ds.findField(field) : nullptr;
    if (!f || text.isEmpty()) return {};
    QList<const Field*> wanted;
    for (const QString& name : resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const Field* r = ds.findField(name.trimmed()))
            wanted << r;
        else
            return {};
    auto& source = const_cast<Dataset&>(ds);
    const qint64 rowid = source.internalFindRowid({KeyMatch{f, text}}, LocateOptions{true, true});
    if (rowid < 0) return {};
    if (rowid > 0) {
        Dataset::Row row;
        row.rowid = rowid;
        std::vector<Dataset::Row*> one{&row};
        std::vector<bool> found;
        source.internalLoad(one, found);
        const QVector<QVariant> values =
            !found.empty() && found[0] ? row.values : QVector<QVariant>();
        const auto columnOf = [&](const Field* r) {
            for (int k = 0; k < ds.dataColumnCount(); ++k)
                if (ds.dataField(k) == r) return k;
            return -1;
        };
        const auto valueOf = [&](const Field* r) {
            const int k = columnOf(r);
            return k >= 0 && k < values.size() ? Field::fromStorage(r->dataType(), values[k])
                                               : QVariant();
        };
        if (valueOf(f).toString().startsWith(text, Qt::CaseInsensitive)) {
            QList<QVariant> out;
            for (const Field* r : wanted) out << valueOf(r);
            return results(out);
        }
    }
    // A source that cannot search this (or a row it found that does not match here): the rows.
    for (int i = 0; i < ds.loadedCount() || ds.hasMore(); ++i) {
        const QVariant v = ds.valueAt(i, *f);
        if (i >= ds.loadedCount()) break;
        if (!v.toString().startsWith(text, Qt::CaseInsensitive)) continue;
        QList<QVariant> out;
        for (const Field* r : wanted) out << ds.valueAt(i, *r);
        return results(out);
    }
    return {};
}

}  // namespace qv::db
