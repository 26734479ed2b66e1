#include "platform/db/PrefixLookup.h"

#include <vector>

#include "platform/db/Dataset.h"

namespace qv::db {

namespace {

// The dataset's own search by its source and its read of one row by rowid: the steps locate and
// lookup take, reached as a dataset of the platform reaches them.
struct Source : Dataset {
    static qint64 findPrefix(const Dataset& ds, const Field& f, const QString& text) {
        const auto find = &Source::internalFindRowid;
        return (const_cast<Dataset&>(ds).*find)({KeyMatch{&f, text}}, LocateOptions{true, true});
    }
    // The stored values of the data fields of one row; empty when it is gone.
    static QVector<QVariant> row(const Dataset& ds, qint64 rowid) {
        const auto load = &Source::internalLoad;
        Row r;
        r.rowid = rowid;
        std::vector<Row*> one{&r};
        std::vector<bool> found;
        (const_cast<Dataset&>(ds).*load)(one, found);
        return !found.empty() && found[0] ? r.values : QVector<QVariant>();
    }
    static int columnOf(const Dataset& ds, const Field* f) {
        const auto count = &Source::dataColumnCount;
        const auto field = &Source::dataField;
        for (int k = 0; k < (ds.*count)(); ++k)
            if ((ds.*field)(k) == f) return k;
        return -1;
    }
};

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
    const qint64 rowid = Source::findPrefix(ds, *f, text);
    if (rowid < 0) return {};
    if (rowid > 0) {
        const QVector<QVariant> values = Source::row(ds, rowid);
        const auto valueOf = [&](const Field* r) {
            const int k = Source::columnOf(ds, r);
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
