/*
 * Keeps an in-memory list of rows read from a source through the internalOpen, internalFetch,
 * internalLoad and internalFindRowid calls, binds declared and source-given fields to column
 * slots, and puts a cursor with navigation, locate, lookup, bookmarks and an edit buffer over
 * those rows. Rows may be read on demand: they can arrive as rowids alone, get their values in
 * windows when first read, and lose their values again once too many are held. A single pointer,
 * m_calcRow, redirects every field read and write to one chosen row. Calculation, code filters,
 * matching and per-row reads all use it, and each restores the previous pointer afterwards. Edits
 * go into m_buf. post hands the buffer to the source and then places it among the rows. While
 * controls are disabled, notifications are held back and replaced by one dataSetChanged when the
 * last enableControls runs.
 */
#include "platform/db/Dataset.h"
#include "platform/db/SearchKey.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace qv::db {

namespace {
// Returned by reference wherever a slot has no value, so it must outlive every caller; it is an
// invalid QVariant, which the code treats as null.
const QVariant kNull;
// For example, ensureLoaded on row 100 reads the unread rows among 84..147. fetchRows reads all
// values in calls of 256 rows, and applyRows tops a short first read up to 64.
constexpr int kWindow = 64;       // rows read at once when a row not yet read is asked for
// Once more rows than this hold values, evictAround drops the values of rows farther than 512 from
// the row being kept.
constexpr int kMaxLoaded = 2048;  // rows of a dataset on demand that keep their values

// For example, "Name; City;" gives ["Name", "City"]. Empty parts are skipped before trimming.
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << n.trimmed();
    return out;
}

// Compares two typed values for sorting; nulls first.
int compareTyped(const QVariant& a, const QVariant& b) {
    // An invalid QVariant and a null one count alike. Two nulls are equal, and a null sorts before
    // any value.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    switch (a.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Bool: {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            // Incomparable values (QPartialOrdering::Unordered) count as equal.
            const QPartialOrdering o = QVariant::compare(a, b);
            return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
        }
        default:
            // Any other type is compared as case-insensitive text, so "abc" and "ABC" compare as
            // 0.
            return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
}

// Decides whether one field value satisfies one wanted value under the locate options. Text fields
// are compared as text, dates by their date part, booleans as booleans, and the rest after
// converting the wanted value to the field's stored type and back.
bool matches(const Field& f, const QVariant& actual, const QVariant& wanted, LocateOptions o) {
    const bool an = !actual.isValid() || actual.isNull();
    // An empty string wanted for a field that is neither String nor Memo counts as null. So
    // locating "" on an Integer field matches only rows where it is null.
    const bool wn = !wanted.isValid() || wanted.isNull() ||
                    (wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty() &&
                     f.dataType() != DataType::String && f.dataType() != DataType::Memo);
    // When either side is null, the pair matches only if both are.
    if (an || wn) return an && wn;
    const DataType t = f.dataType();
    if (t == DataType::String || t == DataType::Memo || t == DataType::Unknown ||
        wanted.typeId() == QMetaType::QString) {
        // A non-string value falls back to the field's display text, which reads the row that
        // m_calcRow points at. rowMatches sets that row before calling here.
        const QString a =
            actual.typeId() == QMetaType::QString ? actual.toString() : f.displayText();
        QString s = actual.typeId() == QMetaType::QString ? a : actual.toString();
        // Date and time fields are matched against their display text; other non-string values are
        // matched against QVariant::toString.
        if (t == DataType::Date || t == DataType::Time || t == DataType::DateTime) s = a;
        const QString w = wanted.toString();
        // A search-key column is used only for case-insensitive matching on a data field, and only
        // if that column exists in this dataset.
        const QString key = o.caseInsensitive && f.fieldKind() == FieldKind::Data
                                ? searchKeyColumn(f.originTable(), f.originColumn())
                                : QString();
        if (!key.isEmpty() && f.dataSet().findField(key)) {
            // A column with a search key is compared as the engine compares its key.
            const QString sk = searchKey(s), wk = searchKey(w);
            // With partialKey, "SM" matches "Smith" when both sides reduce to keys that start
            // alike.
            return o.partialKey ? sk.startsWith(wk) : sk == wk;
        }
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (o.partialKey) return s.startsWith(w, cs);
        return s.compare(w, cs) == 0;
    }
    // A Date field matched against a QDateTime compares only the date part of the wanted value.
    if (t == DataType::Date && wanted.typeId() == QMetaType::QDateTime)
        return actual.toDate() == wanted.toDateTime().date();
    if (t == DataType::Boolean) return actual.toBool() == wanted.toBool();
    // The wanted value goes through toStorage and fromStorage for the field's type, so it compares
    // in the same form as the stored value.
    return compareTyped(actual, Field::fromStorage(t, Field::toStorage(t, wanted, 0))) == 0;
}
}  // namespace

// The name becomes the object name that every error message here starts with.
Dataset::Dataset(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

Dataset::~Dataset() = default;

// ---------------------------------------------------------------- fields

Field* Dataset::findField(const QString& name) const {
    // Bound fields are searched first, case-insensitively. While the dataset is closed,
    // m_fieldList is empty or left from an earlier open, so declared fields are searched too.
    for (Field* f : m_fieldList)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    if (!active())
        for (const auto& f : m_fields)
            if (f->m_declared && f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
    return nullptr;
}

// Unlike findField, this throws FieldNotFound, naming this dataset and the field. locate, lookup
// and sortRows rely on that to reject unknown names.
Field& Dataset::field(const QString& name) const {
    Field* f = findField(name);
    if (!f)
        throw DbError(ErrorKind::FieldNotFound,
                      QStringLiteral("%1: Field '%2' not found").arg(objectName(), name))
            .withTarget(objectName(), name);
    return *f;
}

// m_fieldsVersion is raised even when a declared field of the same name already exists and is
// returned. That is also the only case allowed while the dataset is open.
Field& Dataset::defineField(const QString& name) {
    ++m_fieldsVersion;
    for (auto& f : m_fields)
        if (f->m_declared && f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return *f;
    if (active())
        throw DbError(ErrorKind::Other, QStringLiteral("Cannot define fields of an open dataset"));
    m_fields.push_back(std::make_unique<Field>(*this, name, DataType::Unknown, FieldKind::Data));
    m_fields.back()->m_declared = true;
    return *m_fields.back();
}

// There is no check for a field of the same name; only an open dataset is refused.
Field& Dataset::addCalcField(const QString& name, DataType type, int size) {
    ++m_fieldsVersion;
    if (active())
        throw DbError(ErrorKind::Other, QStringLiteral("Cannot define fields of an open dataset"));
    m_fields.push_back(std::make_unique<Field>(*this, name, type, FieldKind::Calculated, size));
    m_fields.back()->m_declared = true;
    return *m_fields.back();
}

// Lookup fields are read-only, and writeSlot ignores writes to them while editing instead of
// throwing.
Field& Dataset::addLookupField(const QString& name, DataType type, int size, const LookupDef& def) {
    Field& f = addCalcField(name, type, size);
    f.m_kind = FieldKind::Lookup;
    f.m_lookup = def;
    f.m_readOnly = true;
    return f;
}

// Columns 0..m_dataColumns-1 are the source's data columns in source order. Any higher index, or a
// negative one, gives null.
const Field* Dataset::dataField(int column) const {
    return column >= 0 && column < m_dataColumns ? m_fieldList[size_t(column)] : nullptr;
}

// Builds m_fieldList from the columns the source reports. Data fields come first, in column order,
// with m_column equal to their index. Calculated and lookup fields come after them. Rows size
// their values to m_fieldList, so every field owns one slot.
void Dataset::buildFields(const std::vector<ColumnDef>& columns) {
    ++m_fieldsVersion;
    // Dynamic fields of an earlier open go; declared ones stay and are bound again.
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [](const auto& f) { return !f->m_declared; }),
                   m_fields.end());
    m_fieldList.clear();
    // The declared data fields by name, to bind them to their columns.
    QHash<QString, Field*> declared;
    for (auto& f : m_fields) {
        // Every field starts unbound, so a declared data field that no column claims is still at
        // -1 in the check below.
        f->m_column = -1;
        if (f->m_kind == FieldKind::Data) declared.insert(f->fieldName().toUpper(), f.get());
    }
    QSet<QString> used;
    for (const ColumnDef& c : columns) {
        QString name = c.name;
        QString upper = name.toUpper();
        // Duplicate column names get a suffix: "ID", "ID", "ID" become "ID", "ID_1", "ID_2". Names
        // compare case-insensitively.
        for (int n = 1; used.contains(upper); ++n) {
            name = c.name + QLatin1Char('_') + QString::number(n);
            upper = name.toUpper();
        }
        used.insert(upper);
        // take removes the entry, so a declared field binds to one column at most.
        Field* f = declared.take(upper);
        if (!f) {
            m_fields.push_back(
                std::make_unique<Field>(*this, name, c.type, FieldKind::Data, c.width));
            f = m_fields.back().get();
        } else {
            f->m_type = c.type;
            f->m_size = c.width;
        }
        // Unless set explicitly, a field is required only when its column is NOT NULL, not
        // auto-increment and has no default. So a NOT NULL column with default 0 is not required.
        if (!f->m_requiredSet) f->m_required = c.notNull && !c.autoInc && !c.defaultValue.isValid();
        f->m_name = name;
        f->m_originTable = c.originTable;
        f->m_originColumn = c.originColumn;
        f->m_key = c.primaryKey;
        if (c.autoInc) f->m_readOnly = true;
        // A default set on the declared field wins over the column's default.
        if (!f->m_default.isValid()) f->m_default = c.defaultValue;
        f->m_column = int(m_fieldList.size());
        m_fieldList.push_back(f);
    }
    m_dataColumns = int(m_fieldList.size());
    for (auto& d : m_fields) {
        // Every declared data field must have found a column, or the open fails with
        // FieldNotFound.
        if (d->m_kind == FieldKind::Data && d->m_column < 0)
            throw DbError(
                ErrorKind::FieldNotFound,
                QStringLiteral("%1: Field '%2' not found").arg(objectName(), d->fieldName()))
                .withTarget(objectName(), d->fieldName());
    }
    for (auto& d : m_fields) {
        if (d->m_kind != FieldKind::Data) {
            d->m_column = int(m_fieldList.size());
            m_fieldList.push_back(d.get());
        }
    }
}

// ---------------------------------------------------------------- record slots

const QVariant& Dataset::readSlot(const Field& f) const {
    // The row read is chosen in this order: the row under m_calcRow, then the edit buffer while
    // editing, then the current row. The current row is given its values first if it has none.
    if (f.m_column < 0) return kNull;
    const Row* r = nullptr;
    if (m_calcRow)
        r = m_calcRow;
    else if (isEditing())
        r = &m_buf;
    else if (m_cur >= 0 && m_cur < int(m_rows.size())) {
        if (!m_rows[size_t(m_cur)].loaded) const_cast<Dataset*>(this)->ensureLoaded(m_cur);
        r = &m_rows[size_t(m_cur)];
    }
    // A slot past the row's values, or no row at all, reads as null.
    if (!r || f.m_column >= r->values.size()) return kNull;
    return r->values[f.m_column];
}

// In calc mode only calculated and lookup slots take writes, and writes to data slots are dropped.
// Otherwise the dataset must be editing. The value is checked, validated and stored in the buffer,
// then recordChanged and onChange follow.
void Dataset::writeSlot(Field& f, const QVariant& stored) {
    if (f.m_column < 0) return;
    if (m_calcRow) {
        if (f.m_kind != FieldKind::Data) m_calcRow->values[f.m_column] = stored;
        return;
    }
    if (!isEditing())
        throw DbError(ErrorKind::NotEditing,
                      QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()))
            .withTarget(objectName(), f.fieldName());
    // Lookup slots are written only in calc mode; a write while editing is dropped.
    if (f.m_kind == FieldKind::Lookup) return;
    if (f.m_readOnly && f.m_kind == FieldKind::Data)
        throw DbError(ErrorKind::ReadOnlyField,
                      QStringLiteral("Field '%1' cannot be modified").arg(f.fieldName()))
            .withTarget(objectName(), f.fieldName());
    f.checkStored(stored);
    // onValidate sees the typed value before the buffer changes, so a throw from it leaves the
    // buffer as it was.
    if (f.onValidate) f.onValidate(f, Field::fromStorage(f.m_type, stored));
    m_buf.values[f.m_column] = stored;
    // Only a data field marks the record modified and recomputes the calculated fields. A write to
    // a calculated field while editing does neither.
    if (f.m_kind == FieldKind::Data) {
        m_modified = true;
        calculate(m_buf);
    }
    if (!controlsDisabled()) Q_EMIT recordChanged(&f);
    // onChange may write other fields, which runs this method again. Nesting stops at 32 levels
    // per field, and the depth is restored when the handler throws.
    if (f.onChange && f.m_changeDepth < 32) {
        ++f.m_changeDepth;
        try {
            f.onChange(f);
        } catch (...) {
            --f.m_changeDepth;
            throw;
        }
        --f.m_changeDepth;
    }
}

// Each slot starts as an invalid QVariant, which reads as null.
Dataset::Row Dataset::newRow() const {
    Row r;
    r.values.resize(int(m_fieldList.size()));
    return r;
}

// Recomputes a row's calculated fields. Calculated slots are cleared first and lookup slots are
// left alone. onCalcFields then runs with m_calcRow on the row, so its reads and writes go to that
// row. The previous pointer comes back even if the handler throws.
void Dataset::calculate(Row& row) {
    // With no calculated or lookup fields there is nothing to do, and onCalcFields is not called.
    if (m_dataColumns == int(m_fieldList.size())) return;
    for (size_t i = size_t(m_dataColumns); i < m_fieldList.size(); ++i)
        if (m_fieldList[i]->m_kind == FieldKind::Calculated) row.values[int(i)] = QVariant();
    if (!onCalcFields) return;
    Row* saved = m_calcRow;
    m_calcRow = &row;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
}

// Rows without values are skipped; they are calculated when ensureLoaded reads them.
void Dataset::calculateAll() {
    for (Row& r : m_rows)
        if (r.loaded) calculate(r);
}

// ---------------------------------------------------------------- open and close

void Dataset::checkActive() const {
    // Every navigation and editing entry point calls this first, so a closed dataset fails with
    // Inactive before any state changes.
    if (!active())
        throw DbError(ErrorKind::Inactive,
                      QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                          .arg(objectName()));
}

// Only a code filter, with filtering on, is judged here; it sees the row through m_calcRow.
// Without onFilterRecord, every row passes.
bool Dataset::passesFilter(Row& row) {
    if (!m_filtered || !onFilterRecord) return true;
    Row* saved = m_calcRow;
    m_calcRow = &row;
    bool ok = true;
    try {
        ok = onFilterRecord(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
    return ok;
}

// Replaces the rows with a fresh read. m_bookmarkOf is kept, so a rowid met before gets its old
// bookmark back. A row rowid 0 always has values, because it could not be read later. Rows the
// code filter rejects are dropped before they reach the rowid maps.
void Dataset::applyRows(std::vector<Row>&& rows) {
    m_rows.clear();
    m_present.clear();
    m_loadedRows = 0;
    ++m_rowsVersion;
    m_rows.reserve(rows.size());
    for (Row& r : rows) {
        // A source reading on demand may give rows by their rowid alone, read when asked for.
        if (!m_onDemand || r.rowid == 0) r.loaded = true;
        // Bookmark order: one already set (reloadRows gives these back by values), then the one
        // known for the rowid, then a new one.
        if (r.bookmark == kNoBookmark && r.rowid != 0)
            r.bookmark = m_bookmarkOf.value(r.rowid, kNoBookmark);
        if (r.bookmark == kNoBookmark) r.bookmark = newBookmark();
        if (r.loaded) {
            r.values.resize(int(m_fieldList.size()));
            calculate(r);
            if (!passesFilter(r)) continue;
            ++m_loadedRows;
        }
        if (r.rowid != 0) {
            m_bookmarkOf.insert(r.rowid, r.bookmark);
            m_rowidOf.insert(r.bookmark, r.rowid);
            // m_present lists the rowids already in m_rows, so fetchRows skips any that the source
            // gives again.
            if (m_onDemand) m_present.insert(r.rowid);
        }
        m_rows.push_back(std::move(r));
    }
    // The resume point for internalFetch is the last row's rowid, raised but never lowered.
    if (!m_rows.empty() && m_rows.back().rowid != 0)
        m_lastFetched = std::max(m_lastFetched, m_rows.back().rowid);
    // The sort covers only the rows taken here. Rows read later by fetchRows are appended after
    // them.
    sortRows();
    // A filter in code may have left the first window short: read on until it has rows.
    if (m_more && int(m_rows.size()) < kWindow) fetchRows(kWindow - int(m_rows.size()), false);
}

// Resets all row state, including the rowid maps and the on-demand flags. Fields, cursor and
// buffer are left alone.
void Dataset::forgetRows() {
    m_rows.clear();
    m_present.clear();
    m_bookmarkOf.clear();
    m_rowidOf.clear();
    m_loadedRows = 0;
    m_lastFetched = 0;
    m_more = false;
    m_onDemand = false;
    m_rowidOrder = true;
    ++m_rowsVersion;
}

// ---------------------------------------------------------------- rows on demand

bool Dataset::fetchRows(int count, bool keysOnly, qint64 upTo) {
    // Reads further rows from the source and appends them. count <= 0 reads until the source has
    // no more. keysOnly asks for rowids without values. upTo > 0 makes a single call that reads up
    // to that rowid. The result tells whether any row was added; rows the filter drops do not
    // count.
    if (!m_more || !active()) return false;
    const bool codeFilter = m_filtered && onFilterRecord;
    if (codeFilter) keysOnly = false;  // the filter needs the values
    const int first = int(m_rows.size());
    int added = 0;
    while (m_more && (count <= 0 || added < count)) {
        std::vector<Row> rows;
        // count 10 with a code filter asks for 64, so filtered reads go in windows. count <= 0
        // passes 0.
        int want = count <= 0 ? 0 : std::max(count - added, codeFilter ? kWindow : 1);
        if (want == 0 && upTo == 0 && !keysOnly) want = kWindow * 4;  // all values: in windows
        const bool more = internalFetch(rows, m_lastFetched, upTo, want, keysOnly);
        // The resume point moves past every rowid received, and past upTo, so the next call starts
        // after them.
        if (!rows.empty()) m_lastFetched = std::max(m_lastFetched, rows.back().rowid);
        if (upTo > 0) m_lastFetched = std::max(m_lastFetched, upTo);
        m_more = more;
        for (Row& r : rows) {
            // A rowid already in m_rows, such as one posted here, is not added twice.
            if (r.rowid != 0 && m_present.contains(r.rowid))
                continue;  // written here after the open
            if (r.loaded) {
                r.values.resize(int(m_fieldList.size()));
                calculate(r);
                if (!passesFilter(r)) continue;
            }
            // A rowid met before keeps its bookmark, so bookmarks stay valid across re-reads and
            // eviction.
            r.bookmark = m_bookmarkOf.value(r.rowid, kNoBookmark);
            if (r.bookmark == kNoBookmark) {
                r.bookmark = newBookmark();
                m_bookmarkOf.insert(r.rowid, r.bookmark);
                m_rowidOf.insert(r.bookmark, r.rowid);
            }
            m_present.insert(r.rowid);
            if (r.loaded) ++m_loadedRows;
            m_rows.push_back(std::move(r));
            ++added;
        }
        if (upTo > 0) break;
        // Checked after each call, so a long read holds values for about 2048 rows plus one call's
        // worth. The newest rows and the cursor row keep their values.
        if (m_loadedRows > kMaxLoaded)
            evictAround(int(m_rows.size()) - 1);  // the cursor's row stays
    }
    // first is the row count before the read, so the new rows are first..first+added-1.
    if (added > 0) Q_EMIT rowsFetched(first, added);
    return added > 0;
}

// Returns how many rows were appended, which the filter can make fewer than count. It returns 0
// when the dataset is closed, nothing more can come or count <= 0.
int Dataset::fetchMore(int count) {
    if (!active() || !m_more || count <= 0) return 0;
    const int before = int(m_rows.size());
    fetchRows(count, false);
    return int(m_rows.size()) - before;
}

// May read ahead from the source, so a const call can change the rows.
bool Dataset::hasNext() const {
    if (!active() || m_cur < 0) return false;
    return const_cast<Dataset*>(this)->ensureIndex(m_cur + 1);
}

// Reads rowids for all remaining rows. A code filter still forces values, because it needs them.
void Dataset::fetchAllKeys() {
    if (m_more) fetchRows(0, true);
}

// Makes sure row index row exists, reading from the source if needed, and tells whether it does.
// With 100 rows, asking for row 120 reads 64 rows with values, while asking for row 500 reads 401
// rowids only.
bool Dataset::ensureIndex(int row) {
    if (row < 0) return false;
    if (row >= int(m_rows.size()) && m_more) {
        const int missing = row - int(m_rows.size()) + 1;
        // A few rows ahead (the next record) come with their values; a jump reads keys.
        fetchRows(missing <= kWindow ? kWindow : missing, missing > kWindow);
    }
    return row < int(m_rows.size());
}

// Gives values to row and its unread neighbours in one internalLoad call. found[k] reports whether
// batch[k] was found. The window is clamped to the row range, and afterwards values far from row
// may be dropped.
void Dataset::ensureLoaded(int row) {
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].loaded) return;
    const int from = std::max(0, row - kWindow / 4);
    const int to = std::min(int(m_rows.size()) - 1, row + kWindow - kWindow / 4);
    std::vector<Row*> batch;
    for (int i = from; i <= to; ++i)
        if (!m_rows[size_t(i)].loaded) batch.push_back(&m_rows[size_t(i)]);
    std::vector<bool> found;
    internalLoad(batch, found);
    for (size_t k = 0; k < batch.size(); ++k) {
        Row& r = *batch[k];
        // A row deleted meanwhile keeps its place with no values until the next refresh; writing
        // it reports the deletion.
        if (k >= found.size() || !found[k]) r.values.fill(QVariant());
        r.values.resize(int(m_fieldList.size()));
        r.loaded = true;
        ++m_loadedRows;
        calculate(r);
    }
    evictAround(row);
}

// Drops values only for rows read on demand and only above kMaxLoaded. The cursor row, rows within
// kMaxLoaded/4 of keep and rows with no rowid are kept. A row with no rowid could not be read
// again.
void Dataset::evictAround(int keep) {
    if (!m_onDemand || m_loadedRows <= kMaxLoaded) return;
    const int half = kMaxLoaded / 4;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& r = m_rows[size_t(i)];
        if (!r.loaded || r.rowid == 0 || i == m_cur || std::abs(i - keep) <= half) continue;
        r.values = QVector<QVariant>();
        r.loaded = false;
        --m_loadedRows;
    }
}

// Finds a row index by rowid: by binary search when rows read on demand are in rowid order, then
// by scanning. If neither finds it, rows are read up to the rowid. -1 means absent or not coming.
// Rowid 0 never matches.
int Dataset::indexOfRowid(qint64 rowid) {
    if (rowid == 0) return -1;
    if (m_onDemand && m_rowidOrder && m_present.contains(rowid)) {
        // Rows read on demand come in rowid order (a record added here may stand out of it).
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), rowid,
                                   [](const Row& r, qint64 id) { return r.rowid < id; });
        if (it != m_rows.end() && it->rowid == rowid) return int(it - m_rows.begin());
    }
    if (!m_onDemand || m_present.contains(rowid))
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == rowid) return int(i);
    // In rowid order, a rowid at or below the resume point was already offered by the source, so
    // no further read can bring it.
    if (!m_more || (m_rowidOrder && rowid <= m_lastFetched)) return -1;
    const size_t from = m_rows.size();
    fetchRows(0, true, rowid);
    for (size_t i = from; i < m_rows.size(); ++i)
        if (m_rows[i].rowid == rowid) return int(i);
    return -1;
}

// A missing value becomes an invalid QVariant, which matches only null fields.
std::vector<KeyMatch> Dataset::keyMatches(const std::vector<const Field*>& fs,
                                          const QVariantList& values) const {
    std::vector<KeyMatch> keys;
    for (size_t k = 0; k < fs.size(); ++k) keys.push_back({fs[k], values.value(int(k))});
    return keys;
}

// A row matches only if every field matches its value. Fields are read through m_calcRow on the
// row, restored even on a throw.
bool Dataset::rowMatches(Row& row, const std::vector<const Field*>& fs, const QVariantList& values,
                         LocateOptions o) {
    Row* saved = m_calcRow;
    m_calcRow = &row;
    bool ok = true;
    try {
        for (size_t k = 0; k < fs.size() && ok; ++k)
            ok = matches(*fs[k], fs[k]->value(), values[int(k)], o);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
    return ok;
}

// Moves without checkBrowseMode; locate has already called it. Both edge flags are cleared.
void Dataset::moveTo(int row) {
    fire(beforeScroll);
    m_cur = row;
    m_bof = m_eof = false;
    notifyScroll();
    fire(afterScroll);
}

// Order matters: the old rows go, the source opens, fields are bound to its columns, and only then
// are rows taken. If taking rows throws, the dataset is closed again before the error goes on. The
// cursor starts on the first row with bof set.
void Dataset::open() {
    if (active()) return;
    fire(beforeOpen);
    std::vector<ColumnDef> cols;
    std::vector<Row> rows;
    forgetRows();
    internalOpen(cols, rows);
    buildFields(cols);
    m_state = DataSetState::Browse;  // calculated fields and filters read through the dataset
    try {
        applyRows(std::move(rows));
    } catch (...) {
        m_state = DataSetState::Inactive;
        forgetRows();
        internalClose();
        throw;
    }
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    Q_EMIT activeChanged(true);
    Q_EMIT stateChanged();
    if (!controlsDisabled())
        Q_EMIT dataSetChanged();
    else
        m_pendingNotify = true;
    fire(afterOpen);
    // afterScroll fires only when there is a row to stand on.
    if (!m_rows.empty()) fire(afterScroll);
}

// The state turns Inactive before the source closes, so handlers of the signals emitted here see a
// closed dataset.
void Dataset::close() {
    if (!active()) return;
    fire(beforeClose);
    m_state = DataSetState::Inactive;
    forgetRows();
    clearBuffer();
    m_cur = -1;
    m_bof = m_eof = true;
    internalClose();
    Q_EMIT activeChanged(false);
    Q_EMIT stateChanged();
    if (!controlsDisabled())
        Q_EMIT dataSetChanged();
    else
        m_pendingNotify = true;
    fire(afterClose);
}

// m_insertAt -1 marks no pending insert position.
void Dataset::clearBuffer() {
    m_buf = Row();
    m_modified = false;
    m_insertAt = -1;
}

// Reads the rows again with the fields as they are. The current record is remembered by rowid, or
// by its data values when it has none. When rows are not read on demand, the old rows are kept for
// a moment so that rows without rowid get their bookmarks back.
void Dataset::reloadRows(bool keepPosition) {
    checkActive();
    const Row* cur = (m_cur >= 0) ? &m_rows[size_t(m_cur)] : nullptr;
    // An unread row with no rowid leaves nothing to find it by, so the position falls back to the
    // old index.
    if (cur && !cur->loaded && cur->rowid == 0) cur = nullptr;
    const qint64 rowid = cur ? cur->rowid : 0;
    QVector<QVariant> keys;
    if (cur && rowid == 0) keys = cur->values.mid(0, m_dataColumns);
    const int oldCur = m_cur;
    std::vector<Row> old;
    if (!m_onDemand) old.swap(m_rows);
    m_rows.clear();
    m_present.clear();
    m_lastFetched = 0;
    m_more = false;
    m_onDemand = false;
    m_rowidOrder = true;
    std::vector<ColumnDef> cols;
    std::vector<Row> rows;
    internalOpen(cols, rows);
    // The structure does not change on a refresh; only the rows are taken. A record read again
    // keeps its bookmark (by rowid; without one, by its values).
    std::vector<bool> taken(old.size(), false);
    for (Row& r : rows) {
        if (r.values.size() < m_dataColumns) r.values.resize(m_dataColumns);
        if (r.rowid != 0) continue;
        for (size_t i = 0; i < old.size(); ++i)
            if (!taken[i] &&
                old[i].values.mid(0, m_dataColumns) == r.values.mid(0, m_dataColumns)) {
                taken[i] = true;
                r.bookmark = old[i].bookmark;
                break;
            }
    }
    old.clear();
    applyRows(std::move(rows));
    int found = -1;
    // The position is found by rowid (which may read up to it), or by values among rows without
    // rowid. Otherwise the old index is used, read up to if needed and clamped to the last row.
    // Without keepPosition it is the first row.
    if (keepPosition && rowid != 0) {
        found = indexOfRowid(rowid);
    } else if (keepPosition && !keys.isEmpty()) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == 0 && m_rows[i].values.mid(0, m_dataColumns) == keys) {
                found = int(i);
                break;
            }
    }
    if (found < 0 && keepPosition && oldCur > 0) ensureIndex(oldCur);
    if (found < 0) found = keepPosition ? std::min(oldCur, int(m_rows.size()) - 1) : 0;
    m_cur = m_rows.empty() ? -1 : std::max(found, 0);
    m_bof = m_cur <= 0;
    m_eof = m_rows.empty();
    if (!controlsDisabled())
        Q_EMIT dataSetChanged();
    else
        m_pendingNotify = true;
}

// A pending edit is posted or cancelled before the rows are read again, and the cursor stays on
// the same record where it can be found.
void Dataset::refresh() {
    checkActive();
    checkBrowseMode();
    fire(beforeRefresh);
    reloadRows(true);
    fire(afterRefresh);
}

// The text and parameters are only stored unless the dataset is open with filtering on. In that
// case a pending edit is settled and the rows are read again from the first row.
void Dataset::setFilter(const QString& filter, const QVariantMap& params) {
    if (filter == m_filter && params == m_filterParams) return;
    m_filter = filter;
    m_filterParams = params;
    if (active() && m_filtered) {
        checkBrowseMode();
        reloadRows(false);
        notifyScroll();
    }
}

// Turning filtering on or off re-reads an open dataset and puts the cursor on the first row.
void Dataset::setFiltered(bool filtered) {
    if (filtered == m_filtered) return;
    m_filtered = filtered;
    if (active()) {
        checkBrowseMode();
        reloadRows(false);
        notifyScroll();
    }
}

// Sorts the rows by the fields named in indexFieldNames, separated by ';'. Values are compared
// typed, nulls first. Rows that compare equal keep their order, and an unknown name throws
// FieldNotFound.
void Dataset::sortRows() {
    const QStringList names = splitNames(indexFieldNames());
    if (names.isEmpty()) return;
    std::vector<const Field*> keys;
    for (const QString& n : names) keys.push_back(&field(n));
    std::stable_sort(m_rows.begin(), m_rows.end(), [&keys](const Row& a, const Row& b) {
        for (const Field* f : keys) {
            const int c =
                compareTyped(Field::fromStorage(f->dataType(), a.values.value(f->m_column)),
                             Field::fromStorage(f->dataType(), b.values.value(f->m_column)));
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// Moves the row at index at to its sorted place among the others and returns its new index. Sorted
// by [1,3,5,7], if row 1 changes to 6, the others are [1,5,7], first = last = 2, and the rows
// become [1,5,6,7] with 2 returned.
int Dataset::placeRow(int at) {
    const QStringList names = splitNames(indexFieldNames());
    if (names.isEmpty() || at < 0 || at >= int(m_rows.size())) return at;
    std::vector<const Field*> keys;
    for (const QString& n : names) keys.push_back(&field(n));
    // The others are in order: the row goes after those that sort before it and, among its
    // equals, keeps its place (as a stable sort of the whole set would).
    const Row& row = m_rows[size_t(at)];
    std::vector<QVariant> rowKeys;  // the row's keys, typed once
    rowKeys.reserve(keys.size());
    for (const Field* f : keys)
        rowKeys.push_back(Field::fromStorage(f->dataType(), row.values.value(f->m_column)));
    auto compare = [&keys, &rowKeys](const Row& a) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const Field* f = keys[k];
            const int c = compareTyped(
                Field::fromStorage(f->dataType(), a.values.value(f->m_column)), rowKeys[k]);
            if (c != 0) return c;
        }
        return 0;
    };
    int lo = 0, hi = int(m_rows.size()) - 1;  // the others, without `at`
    // Index i among the others skips the row itself, so others run 0..hi-1.
    auto other = [&](int i) -> const Row& { return m_rows[size_t(i < at ? i : i + 1)]; };
    // Still in order with its neighbours (an edit that leaves its keys alone): it stays.
    if ((at == 0 || compare(other(at - 1)) <= 0) && (at == hi || compare(other(at)) >= 0))
        return at;
    int first = lo, count = hi - lo;
    while (count > 0) {  // the first of the others not before the row
        const int step = count / 2;
        if (compare(other(first + step)) < 0) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    int last = first;
    count = hi - first;
    while (count > 0) {  // the first of the others after the row
        const int step = count / 2;
        if (compare(other(last + step)) <= 0) {
            last += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    // first..last is the range of places among the row's equals. Clamping keeps at when it already
    // lies inside, just as a stable sort would.
    const int to = std::clamp(at, first, last);
    if (to < at)
        std::rotate(m_rows.begin() + to, m_rows.begin() + at, m_rows.begin() + at + 1);
    else if (to > at)
        std::rotate(m_rows.begin() + at, m_rows.begin() + at + 1, m_rows.begin() + to + 1);
    return to;
}

// ---------------------------------------------------------------- navigation

bool Dataset::isEmpty() const {
    // Reads one row if none is held yet. A dataset in Insert state counts as non-empty even with
    // no rows.
    if (m_rows.empty() && m_more) const_cast<Dataset*>(this)->fetchRows(1, false);
    return m_rows.empty() && m_state != DataSetState::Insert;
}

// Reads every remaining rowid first, so the count covers the whole result, not just the rows read
// so far.
int Dataset::recordCount() const {
    const_cast<Dataset*>(this)->fetchAllKeys();
    return int(m_rows.size());
}

// One-based: the first row gives 1. Insert state and no row both give 0.
int Dataset::recNo() const {
    if (m_state == DataSetState::Insert || m_cur < 0) return 0;
    return m_cur + 1;
}

// While controls are disabled, the scroll is only noted, and enableControls emits dataSetChanged
// for it.
void Dataset::notifyScroll() {
    if (!controlsDisabled())
        Q_EMIT scrolled();
    else
        m_pendingNotify = true;
}

// Settles a pending edit, then moves to row clamped into range, so -5 gives row 0. bof and eof are
// left to the caller unless there are no rows.
void Dataset::setCursor(int row) {
    checkActive();
    checkBrowseMode();
    if (m_rows.empty() && m_more) fetchRows(1, false);
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        return;
    }
    fire(beforeScroll);
    m_cur = std::clamp(row, 0, int(m_rows.size()) - 1);
    notifyScroll();
    fire(afterScroll);
}

// bof is set even when the cursor was already on row 0.
void Dataset::first() {
    setCursor(0);
    m_bof = true;
    m_eof = m_rows.empty();
}

// Reads all remaining rowids first so the last row is the real last row. When closed, setCursor
// throws Inactive.
void Dataset::last() {
    if (active()) {
        checkBrowseMode();
        fetchAllKeys();
    }
    setCursor(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

void Dataset::next() {
    moveBy(1);
}
void Dataset::prior() {
    moveBy(-1);
}

// Moves by distance rows, reading ahead when needed, and returns how far it actually moved. With
// 10 rows and the cursor on 8, moveBy(5) reads on. If no rows come, it stops at 9, returns 1 and
// sets eof.
int Dataset::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    if (distance > 0 && m_cur + distance >= int(m_rows.size())) ensureIndex(m_cur + distance);
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int target = std::clamp(m_cur + distance, 0, int(m_rows.size()) - 1);
    const int moved = target - m_cur;
    m_bof = distance < 0 && moved != distance;
    m_eof = distance > 0 && moved != distance;
    if (moved != 0) {
        fire(beforeScroll);
        m_cur = target;
        notifyScroll();
        fire(afterScroll);
    }
    if (moved != 0) {
        // Set again after the scroll handlers, which may navigate and change the flags themselves.
        m_bof = distance < 0 && moved != distance;
        m_eof = distance > 0 && moved != distance;
    }
    return moved;
}

// One-based. Out-of-range numbers, and the current row, are ignored without error. A number past
// the rows read so far first reads up to it.
void Dataset::setRecNo(int recNo) {
    checkActive();
    if (recNo > int(m_rows.size())) ensureIndex(recNo - 1);
    if (recNo < 1 || recNo > int(m_rows.size()) || recNo - 1 == m_cur) return;
    setCursor(recNo - 1);
    m_bof = m_eof = false;
}

// Moves to the first row whose fields all match values and tells whether one was found. The names
// and values must pair up. While rows are unread, the source is asked first: below 0 means no
// match, and above 0 is a rowid that is checked again with the local rules. Rowid 0, or a local
// mismatch, leads to a scan of every row.
bool Dataset::locate(const QString& keyFields, const QVariantList& values, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    const QStringList names = splitNames(keyFields);
    if (names.size() != values.size())
        throw DbError(
            ErrorKind::Other,
            QStringLiteral("Locate: %1 fields, %2 values").arg(names.size()).arg(values.size()));
    std::vector<const Field*> fs;
    for (const QString& n : names) fs.push_back(&field(n));
    if (m_more || m_loadedRows < int(m_rows.size())) {
        // Rows not read yet: the source finds the first match, which is then read up to.
        const qint64 rowid = internalFindRowid(keyMatches(fs, values), options);
        if (rowid < 0) return false;
        if (rowid > 0) {
            const int at = indexOfRowid(rowid);
            if (at >= 0) {
                ensureLoaded(at);
                if (rowMatches(m_rows[size_t(at)], fs, values, options)) {
                    moveTo(at);
                    return true;
                }
            }
        }
        fetchAllKeys();  // conditions the source cannot judge: every row is looked at
    }
    // Each row gets its values as the scan reaches it, so a full scan may read every row.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        ensureLoaded(int(i));
        if (rowMatches(m_rows[i], fs, values, options)) {
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

// Finds the first matching row without moving the cursor. It returns one field's value, or a
// QVariantList for several ';'-separated result fields. A closed dataset, mismatched counts or no
// match give an invalid QVariant, while an unknown field name throws.
QVariant Dataset::lookup(const QString& keyFields, const QVariantList& values,
                         const QString& resultFields) const {
    if (!active()) return QVariant();
    const QStringList names = splitNames(keyFields);
    const QStringList results = splitNames(resultFields);
    if (names.size() != values.size()) return QVariant();
    auto* self = const_cast<Dataset*>(this);
    std::vector<const Field*> fs;
    for (const QString& n : names) fs.push_back(&field(n));
    // Result fields are read through m_calcRow on the found row, restored even when a name is
    // unknown.
    auto resultOf = [&](Row& row) {
        Row* saved = self->m_calcRow;
        self->m_calcRow = &row;
        QVariant out;
        try {
            if (results.size() == 1) {
                out = field(results[0]).value();
            } else {
                QVariantList l;
                for (const QString& r : results) l << field(r).value();
                out = l;
            }
        } catch (...) {
            self->m_calcRow = saved;
            throw;
        }
        self->m_calcRow = saved;
        return out;
    };
    if (m_more || m_loadedRows < int(m_rows.size())) {
        // Read through the source: the record found is not added to the rows read.
        const qint64 rowid = self->internalFindRowid(keyMatches(fs, values), {});
        if (rowid < 0) return QVariant();
        if (rowid > 0) {
            // The record found by the source is read into a temporary row with its calculated
            // fields, and m_rows is left unchanged.
            Row row;
            row.rowid = rowid;
            std::vector<Row*> one{&row};
            std::vector<bool> found;
            self->internalLoad(one, found);
            if (!found.empty() && found[0]) {
                row.values.resize(int(m_fieldList.size()));
                self->calculate(row);
                if (self->rowMatches(row, fs, values, {})) return resultOf(row);
            }
        }
        self->fetchAllKeys();
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        self->ensureLoaded(int(i));
        if (self->rowMatches(self->m_rows[i], fs, values, {})) return resultOf(self->m_rows[i]);
    }
    return QVariant();
}

// No bookmark while inserting or with no current row.
Bookmark Dataset::bookmark() const {
    if (m_cur < 0 || m_state == DataSetState::Insert) return kNoBookmark;
    return m_rows[size_t(m_cur)].bookmark;
}

// Returns the row index holding bookmark b, or -1. A bookmark whose rowid is known but not read
// again since a refresh makes the dataset read up to that rowid. The row found must still carry b.
int Dataset::rowOf(Bookmark b) const {
    if (b == kNoBookmark) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].bookmark == b) return int(i);
    // A record met before and not read again since a refresh: read up to it.
    const qint64 rowid = m_rowidOf.value(b, 0);
    if (rowid == 0 || !m_more) return -1;
    auto* self = const_cast<Dataset*>(this);
    const int at = self->indexOfRowid(rowid);
    return at >= 0 && m_rows[size_t(at)].bookmark == b ? at : -1;
}

// May read rows from the source, as rowOf does.
bool Dataset::bookmarkValid(Bookmark b) const {
    return b != kNoBookmark && rowOf(b) >= 0;
}

// An unknown bookmark, or one whose record is gone, throws RecordDeleted. Otherwise the cursor
// moves there with both edge flags cleared.
void Dataset::gotoBookmark(Bookmark b) {
    checkActive();
    const int row = rowOf(b);
    if (row < 0)
        throw DbError(ErrorKind::RecordDeleted,
                      QStringLiteral("%1: Record not found").arg(objectName()));
    setCursor(row);
    m_bof = m_eof = false;
}

// Reads a field of any row index without moving the cursor, reading ahead and loading as needed.
// While the row is being edited, the buffer answers, and a missing row gives an invalid QVariant.
QVariant Dataset::valueAt(int row, const Field& f) const {
    auto* self = const_cast<Dataset*>(this);
    if (!self->ensureIndex(row)) return QVariant();
    if (row == m_cur && m_state == DataSetState::Edit) return f.value();
    self->ensureLoaded(row);
    Row* saved = self->m_calcRow;
    self->m_calcRow = const_cast<Row*>(&m_rows[size_t(row)]);
    const QVariant v = f.value();
    self->m_calcRow = saved;
    return v;
}

// Returns the raw stored slot, and only for this dataset's data fields. The reference points into
// the rows or the buffer, so a later read that grows or evicts rows can make it dangle.
const QVariant& Dataset::storedValueAt(int row, const Field& f) const {
    if (f.m_kind != FieldKind::Data || f.m_column < 0 || &f.dataSet() != this) return kNull;
    auto* self = const_cast<Dataset*>(this);
    if (!self->ensureIndex(row)) return kNull;
    const Row& r = row == m_cur && m_state == DataSetState::Edit ? m_buf : m_rows[size_t(row)];
    if (&r != &m_buf) self->ensureLoaded(row);
    return f.m_column < r.values.size() ? r.values[f.m_column] : kNull;
}

// Same row choice as valueAt, but gives display text, restoring m_calcRow even when the field
// throws.
QString Dataset::displayTextAt(int row, const Field& f) const {
    auto* self = const_cast<Dataset*>(this);
    if (!self->ensureIndex(row)) return QString();
    if (row == m_cur && m_state == DataSetState::Edit) return f.displayText();
    self->ensureLoaded(row);
    Row* saved = self->m_calcRow;
    self->m_calcRow = const_cast<Row*>(&m_rows[size_t(row)]);
    QString v;
    try {
        v = f.displayText();
    } catch (...) {
        self->m_calcRow = saved;
        throw;
    }
    self->m_calcRow = saved;
    return v;
}

// Reads ahead for an index past the rows held. A negative or missing index gives kNoBookmark.
Bookmark Dataset::bookmarkAt(int row) const {
    if (row >= int(m_rows.size())) const_cast<Dataset*>(this)->ensureIndex(row);
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].bookmark : kNoBookmark;
}

// ---------------------------------------------------------------- editing

void Dataset::setState(DataSetState s) {
    // stateChanged is emitted only on a real change.
    if (m_state == s) return;
    m_state = s;
    Q_EMIT stateChanged();
}

// Starts a new record in the buffer, filled with data-field defaults and calculated. Its insert
// position defaults to the end, and the previous cursor is kept for cancel. If onNewRecord throws,
// the buffer is cleared and the dataset is back in Browse. The new row enters m_rows only on post.
void Dataset::append() {
    checkActive();
    checkBrowseMode();
    if (!canModify())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    fire(beforeInsert);
    fire(beforeScroll);
    m_prevCur = m_cur;
    m_insertAt = int(m_rows.size());
    m_buf = newRow();
    m_buf.bookmark = newBookmark();
    for (Field* f : m_fieldList)
        if (f->m_kind == FieldKind::Data && f->m_default.isValid())
            m_buf.values[f->m_column] = f->m_default;
    setState(DataSetState::Insert);
    m_modified = false;
    calculate(m_buf);
    try {
        fire(onNewRecord);
    } catch (...) {
        clearBuffer();
        setState(DataSetState::Browse);
        throw;
    }
    m_eof = true;
    if (!controlsDisabled()) Q_EMIT recordChanged(nullptr);
    fire(afterInsert);
    fire(afterScroll);
}

// The position is taken after settling a pending edit, since posting can move the cursor. The
// record goes before the current row, or at 0 with no rows.
void Dataset::insert() {
    checkActive();
    checkBrowseMode();
    const int at = m_cur < 0 ? 0 : m_cur;
    append();
    m_insertAt = at;
}

// A copy of the current row, read first if needed, becomes the buffer. An empty dataset starts an
// append instead.
void Dataset::edit() {
    checkActive();
    if (isEditing()) return;
    if (m_rows.empty() && m_more) fetchRows(1, false);
    if (m_rows.empty()) {
        append();
        return;
    }
    if (!canModify())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    fire(beforeEdit);
    ensureLoaded(m_cur);
    m_buf = m_rows[size_t(m_cur)];
    m_modified = false;
    setState(DataSetState::Edit);
    if (!controlsDisabled()) Q_EMIT recordChanged(nullptr);
    fire(afterEdit);
}

// Writes a value straight into the current row and into the buffer while editing. The source, the
// modified flag, validation and read-only checks are all bypassed. Unknown or non-data fields, no
// current row and Insert state are ignored.
void Dataset::adoptStored(const QString& fieldName, const QVariant& value) {
    checkActive();
    Field* f = findField(fieldName);
    if (!f || f->m_kind != FieldKind::Data || f->m_column < 0) return;
    if (m_cur < 0 || size_t(m_cur) >= m_rows.size() || m_state == DataSetState::Insert) return;
    ensureLoaded(m_cur);
    const QVariant stored = Field::toStorage(f->m_type, value, f->m_size);
    m_rows[size_t(m_cur)].values[f->m_column] = stored;
    if (isEditing()) {
        m_buf.values[f->m_column] = stored;
        calculate(m_buf);
    }
    if (!controlsDisabled()) Q_EMIT recordChanged(f);
}

// post and checkBrowseMode emit this before reading the buffer or m_modified, so whatever
// receivers write is included.
void Dataset::updateRecord() {
    if (isEditing()) Q_EMIT updateDataRequested();
}

// Checks each data slot of the buffer in field order, then requires a non-null value in every
// required data field that is not read-only. The first failure throws RequiredField with the
// field's label.
void Dataset::checkRequired() {
    for (Field* f : m_fieldList) {
        if (f->m_kind == FieldKind::Data && f->m_column >= 0 && f->m_column < m_buf.values.size())
            f->checkStored(m_buf.values[f->m_column]);
        if (f->m_kind == FieldKind::Data && f->m_required && !f->m_readOnly && f->isNull())
            throw DbError(ErrorKind::RequiredField,
                          QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()))
                .withTarget(objectName(), f->fieldName())
                .withLabel(f->displayLabel());
    }
}

// Order: pending values are taken, checks run, and the source writes the buffer. Only then does
// the buffer enter the rows at its insert position, clamped to the row count, or replace the
// current row. A failure fires onPostError and rethrows, leaving the dataset editing with its
// buffer intact.
void Dataset::post() {
    checkActive();
    updateRecord();
    if (!isEditing()) return;
    fire(beforePost);
    try {
        checkRequired();
        if (m_state == DataSetState::Insert)
            internalInsert(m_buf);
        else
            internalUpdate(m_buf, m_rows[size_t(m_cur)]);
    } catch (...) {
        fireError(onPostError);
        throw;
    }
    if (m_state == DataSetState::Insert) {
        // Calculated fields are recomputed from the buffer as it stands after internalInsert; a
        // rowid it carries now is recorded in the maps below.
        calculate(m_buf);
        const int at = std::clamp(m_insertAt, 0, int(m_rows.size()));
        m_buf.loaded = true;
        m_rows.insert(m_rows.begin() + at, m_buf);
        ++m_loadedRows;
        if (m_buf.rowid != 0) {
            m_bookmarkOf.insert(m_buf.rowid, m_buf.bookmark);
            m_rowidOf.insert(m_buf.bookmark, m_buf.rowid);
            if (m_onDemand) m_present.insert(m_buf.rowid);
        }
        m_cur = at;
    } else {
        calculate(m_buf);
        m_rows[size_t(m_cur)] = m_buf;
    }
    clearBuffer();
    ++m_rowsVersion;
    // With a sort order, the posted row moves to its sorted place and the cursor follows it.
    if (!indexFieldNames().isEmpty()) m_cur = placeRow(m_cur);
    m_bof = m_eof = false;
    setState(DataSetState::Browse);
    if (!controlsDisabled())
        Q_EMIT dataSetChanged();
    else
        m_pendingNotify = true;
    fire(afterPost);
}

// Errors from the handler are logged or dropped, so the caller can rethrow the original error.
void Dataset::fireError(const Handler& h) noexcept {
    try {
        fire(h);
    } catch (const std::exception& e) {
        qWarning("%s: error handler failed: %s", qPrintable(objectName()), e.what());
    } catch (...) {
    }
}

// Drops the buffer. A cancelled insert returns the cursor to where it was, clamped to the rows now
// held.
void Dataset::cancel() {
    checkActive();
    if (!isEditing()) return;
    fire(beforeCancel);
    const bool inserting = m_state == DataSetState::Insert;
    clearBuffer();
    if (inserting) m_cur = m_rows.empty() ? -1 : std::clamp(m_prevCur, 0, int(m_rows.size()) - 1);
    setState(DataSetState::Browse);
    if (!controlsDisabled()) Q_EMIT recordChanged(nullptr);
    fire(afterCancel);
}

// Deletes the current record through the source, or cancels a pending insert. After removal the
// cursor keeps its index, which now holds the next row. If it was last, more rows are read, or the
// cursor falls back to the new last row.
void Dataset::remove() {
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        throw DbError(ErrorKind::EmptyDataset,
                      QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                          .arg(objectName()));
    if (!canModify())
        throw DbError(ErrorKind::CannotModify,
                      QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    // Settling a pending edit may post it and move the cursor, so the row deleted is the current
    // one afterwards.
    checkBrowseMode();
    fire(beforeDelete);
    try {
        fire(beforeScroll);
        ensureLoaded(m_cur);
        internalDelete(m_rows[size_t(m_cur)]);
    } catch (...) {
        fireError(onDeleteError);
        throw;
    }
    const Row& gone = m_rows[size_t(m_cur)];
    if (gone.rowid != 0) {
        m_present.remove(gone.rowid);
        m_bookmarkOf.remove(gone.rowid);
        m_rowidOf.remove(gone.bookmark);
    }
    if (gone.loaded) --m_loadedRows;
    m_rows.erase(m_rows.begin() + m_cur);
    ++m_rowsVersion;
    // After the last row held is deleted, the next unread row, if any, takes its place.
    if (m_cur >= int(m_rows.size()) && m_more) ensureIndex(m_cur);
    if (m_cur >= int(m_rows.size())) m_cur = int(m_rows.size()) - 1;
    m_bof = m_cur <= 0;
    m_eof = m_rows.empty();
    if (!controlsDisabled())
        Q_EMIT dataSetChanged();
    else
        m_pendingNotify = true;
    fire(afterDelete);
    fire(afterScroll);
}

// A modified buffer is posted, and post may throw; an unmodified one is cancelled.
void Dataset::checkBrowseMode() {
    if (!isEditing()) return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
    // Calls nest. While the count is above zero, dataSetChanged and scrolled are replaced by
    // m_pendingNotify.
    ++m_disableCount;
}

// Extra calls at zero are ignored. When the count returns to zero, one dataSetChanged is emitted
// whether or not anything was pending, and the pending flag is cleared.
void Dataset::enableControls() {
    if (m_disableCount == 0) return;
    if (--m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        Q_EMIT dataSetChanged();
    } else if (m_disableCount == 0) {
        Q_EMIT dataSetChanged();
    }
}

}  // namespace qv::db
