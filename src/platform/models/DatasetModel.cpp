#include "platform/models/DatasetModel.h"
#include "platform/db/DbError.h"
#include "platform/widgets/WidgetTexts.h"

#include <algorithm>

namespace qv::models {

using db::Bookmark;
using db::DataSetState;
using db::DataType;
using db::DbError;
using db::ErrorKind;
using db::Field;
using db::kNoBookmark;

namespace {

// A Boolean shows a check box unless it has texts of its own ("Sim"/"Não").
bool showsCheckBox(const qv::db::Field& f) {
    return f.dataType() == qv::db::DataType::Boolean && !f.onGetText && f.displayFormat().isEmpty();
}

bool isNumeric(DataType t) {
    switch (t) {
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc:
        case DataType::Float:
        case DataType::Currency:
            return true;
        default:
            return false;
    }
}

constexpr int kFetchRows = 100;  // rows a view asks for when it scrolls past the last one read

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

}  // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

DatasetModel::DatasetModel(db::DataSource* source, QObject* parent) : QAbstractTableModel(parent) {
    setDataSource(source);
}

void DatasetModel::setDataSource(db::DataSource* source) {
    if (m_source == source) return;
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &db::DataSource::dataChanged, this,
                           &DatasetModel::sourceChanged);
        m_links << connect(source, &db::DataSource::stateChanged, this,
                           &DatasetModel::sourceChanged);
        m_links << connect(source, &db::DataSource::dataSetReplaced, this, &DatasetModel::reload);
        m_links << connect(source, &db::DataSource::fieldChanged, this,
                           &DatasetModel::sourceFieldChanged);
        m_links << connect(source, &db::DataSource::rowsFetched, this,
                           &DatasetModel::sourceRowsFetched);
        m_links << connect(source, &QObject::destroyed, this, [this] {
            m_links.clear();
            reload();
        });
    }
    reload();
}

db::Dataset* DatasetModel::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

QStringList DatasetModel::visibleFields() const {
    QStringList out;
    const db::Dataset* ds = dataSet();
    if (!ds || !ds->active()) return out;
    for (const Field* f : ds->fields())
        if (f->visible()) out << f->fieldName();
    return out;
}

QVector<Bookmark> DatasetModel::rowKeys() const {
    QVector<Bookmark> out;
    const db::Dataset* ds = dataSet();
    if (!ds || !ds->active()) return out;
    const int n = ds->loadedCount();
    out.reserve(n + 1);
    for (int i = 0; i < n; ++i) out << ds->bookmarkAt(i);
    if (ds->state() == DataSetState::Insert) out << kNoBookmark;
    return out;
}

void DatasetModel::reload() {
    m_appending = true;
    beginResetModel();
    m_columns = visibleFields();
    m_fields.clear();
    m_rows = rowKeys();
    const db::Dataset* ds = dataSet();
    m_rowsVersion = ds ? ds->rowsVersion() : 0;
    endResetModel();
    m_appending = false;
    dropLostMarks();
    emitCurrent();
}

// The row list is read again only when the dataset's rows changed: a move of the cursor costs
// nothing here.
bool DatasetModel::sameRows() const {
    const db::Dataset* ds = dataSet();
    if (!ds || !ds->active()) return m_rows.isEmpty();
    const bool inserting = ds->state() == DataSetState::Insert;
    const int real = int(m_rows.size()) - (insertRow() >= 0 ? 1 : 0);
    return ds->rowsVersion() == m_rowsVersion && real == ds->loadedCount() &&
           inserting == (insertRow() >= 0);
}

// Rows or columns that differ make a reset; the same records only had their values or the
// cursor changed, which keeps the views' current cell and selection.
void DatasetModel::sourceChanged() {
    const QStringList columns = visibleFields();
    if (columns != m_columns || !sameRows()) {
        const QVector<Bookmark> rows = rowKeys();
        const db::Dataset* ds = dataSet();
        m_appending = true;
        beginResetModel();
        m_columns = columns;
        m_fields.clear();
        m_rows = rows;
        m_rowsVersion = ds ? ds->rowsVersion() : 0;
        endResetModel();
        m_appending = false;
        dropLostMarks();
    } else if (!m_rows.isEmpty() && !m_columns.isEmpty()) {
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
    }
    emitCurrent();
}

void DatasetModel::sourceRowsFetched(int first, int count) {
    const db::Dataset* ds = dataSet();
    const int real = int(m_rows.size()) - (insertRow() >= 0 ? 1 : 0);
    if (!ds || ds->rowsVersion() != m_rowsVersion || first != real || count <= 0) {
        sourceChanged();
        return;
    }
    QVector<Bookmark> added;
    added.reserve(count);
    for (int i = first; i < first + count; ++i) added << ds->bookmarkAt(i);
    // Views may ask for more while they hear of a change: that waits for the next call.
    m_appending = true;
    beginInsertRows({}, first, first + count - 1);
    m_rows.insert(first, added.size(), kNoBookmark);
    std::copy(added.cbegin(), added.cend(), m_rows.begin() + first);
    endInsertRows();
    m_appending = false;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    const db::Dataset* ds = dataSet();
    return !parent.isValid() && ds && ds->active() && ds->hasMore() && !m_appending;
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    db::Dataset* ds = dataSet();
    if (parent.isValid() || !ds || !ds->active() || m_appending) return;
    guarded([&] { ds->fetchMore(kFetchRows); });
}

void DatasetModel::sourceFieldChanged(Field*) {
    // Calculated fields follow any change of the record: the whole row is repainted.
    emitRowChanged(currentRow());
}

void DatasetModel::emitRowChanged(int row) {
    if (row < 0 || row >= int(m_rows.size()) || m_columns.isEmpty()) return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DatasetModel::emitCurrent() {
    const int c = currentRow();
    if (c == m_lastCurrent) return;
    m_lastCurrent = c;
    Q_EMIT currentRowChanged(c);
}

void DatasetModel::dropLostMarks() {
    if (m_marks.isEmpty()) return;
    const QSet<Bookmark> present(m_rows.cbegin(), m_rows.cend());
    const qsizetype before = m_marks.size();
    m_marks.intersect(present);
    m_markOrder.removeIf([this](Bookmark bm) { return !m_marks.contains(bm); });
    if (m_marks.size() != before) Q_EMIT marksChanged();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DatasetModel::columnOf(const QString& fieldName) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field* DatasetModel::fieldAt(int column) const {
    const db::Dataset* ds = dataSet();
    if (!ds || column < 0 || column >= m_columns.size()) return nullptr;
    // Found by name once per field set of the dataset (a reopen makes new fields).
    if (ds != m_fieldsOf || ds->fieldsVersion() != m_fieldsVersion ||
        m_fields.size() != m_columns.size()) {
        m_fields.clear();
        for (const QString& name : m_columns) m_fields << ds->findField(name);
        m_fieldsOf = ds;
        m_fieldsVersion = ds->fieldsVersion();
    }
    return m_fields[column];
}

Bookmark DatasetModel::bookmarkAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row] : kNoBookmark;
}

int DatasetModel::rowOf(Bookmark bookmark) const {
    return bookmark == kNoBookmark ? -1 : int(m_rows.indexOf(bookmark));
}

int DatasetModel::insertRow() const {
    return !m_rows.isEmpty() && m_rows.last() == kNoBookmark ? int(m_rows.size()) - 1 : -1;
}

int DatasetModel::currentRow() const {
    const db::Dataset* ds = dataSet();
    if (!ds || !ds->active()) return -1;
    if (ds->state() == DataSetState::Insert) return insertRow();
    return rowOf(ds->bookmark());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Bookmark bm = m_rows[index.row()];
    switch (role) {
        case BookmarkRole:
            return QVariant::fromValue<quint64>(bm);
        case MarkedRole:
            return bm != kNoBookmark && m_marks.contains(bm);
        case FieldNameRole:
            return m_columns[index.column()];
        default:
            break;
    }
    const db::Dataset* ds = dataSet();
    const Field* f = fieldAt(index.column());
    if (!ds || !f) return {};
    if (role == Qt::TextAlignmentRole)
        return isNumeric(f->dataType()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                        : QVariant();
    const bool background = role == Qt::BackgroundRole && m_rowBackground;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole &&
        !background)
        return {};
    if (role == Qt::CheckStateRole && !showsCheckBox(*f)) return {};

    // The row as the dataset has it now; the new record is the dataset's current buffer.
    int row = -1;
    if (bm == kNoBookmark) {
        if (ds->state() != DataSetState::Insert) return {};
    } else {
        row = ds->bookmarkAt(index.row()) == bm ? index.row() : ds->rowOf(bm);
        if (row < 0) return {};
    }
    if (background) {
        if (row < 0) return {};
        try {
            return m_rowBackground(*ds, row, m_marks.contains(bm));
        } catch (const std::exception&) {
            return {};
        }
    }
    try {
        if (role == Qt::DisplayRole) return row < 0 ? f->displayText() : ds->displayTextAt(row, *f);
        const QVariant v = row < 0 ? f->value() : ds->valueAt(row, *f);
        if (role == Qt::CheckStateRole)
            return int(!isNullValue(v) && v.toBool() ? Qt::Checked : Qt::Unchecked);
        return v;
    } catch (const std::exception&) {
        return {};  // a failing calculated field shows empty
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A title too long for its column shows whole as the header's hint.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal)
        return headerData(section, orientation, Qt::DisplayRole);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size()) return {};
        const Field* f = fieldAt(section);
        return f ? f->displayLabel() : m_columns[section];
    }
    if (section < 0 || section >= m_rows.size()) return {};
    return m_rows[section] == kNoBookmark ? QStringLiteral("*") : QString::number(section + 1);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (!index.isValid()) return fl;
    const db::Dataset* ds = dataSet();
    const Field* f = fieldAt(index.column());
    if (!ds || !f) return fl;
    const bool editable =
        ds->active() && ds->canModify() && f->fieldKind() == db::FieldKind::Data && !f->readOnly();
    if (editable) {
        fl |= Qt::ItemIsEditable;
        if (showsCheckBox(*f)) fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

bool DatasetModel::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const db::Abort&) {
        return false;
    } catch (const std::exception& e) {
        Q_EMIT errorOccurred(db::userMessage(e));
    }
    return false;
}

bool DatasetModel::moveTo(int row) {
    db::Dataset* ds = dataSet();
    if (!ds || !ds->active() || row < 0 || row >= m_rows.size()) return false;
    const Bookmark bm = m_rows[row];
    if (bm == kNoBookmark) return ds->state() == DataSetState::Insert;
    return guarded([&] {
        if (ds->state() == DataSetState::Insert || ds->bookmark() != bm) {
            ds->checkBrowseMode();  // posting may reorder the rows: the record is found again
            const int r = ds->rowOf(bm);
            if (r < 0)
                throw DbError(ErrorKind::RecordDeleted,
                              widgets::translated(QStringLiteral("O registro não existe mais.")));
            ds->setRecNo(r + 1);
        }
    });
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return false;
    db::Dataset* ds = dataSet();
    const Field* f0 = fieldAt(index.column());
    if (!ds || !f0 || !ds->active()) return false;
    if (role == Qt::CheckStateRole && !showsCheckBox(*f0)) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    const QString name = m_columns[index.column()];
    const Bookmark bm = m_rows[index.row()];
    return guarded([&] {
        if (bm == kNoBookmark) {
            if (ds->state() != DataSetState::Insert)
                throw DbError(ErrorKind::NotEditing,
                              widgets::translated(
                                  QStringLiteral("O novo registro não está mais sendo incluído.")));
        } else if (ds->state() == DataSetState::Insert || ds->bookmark() != bm) {
            ds->checkBrowseMode();
            const int r = ds->rowOf(bm);
            if (r < 0)
                throw DbError(ErrorKind::RecordDeleted,
                              widgets::translated(QStringLiteral("O registro não existe mais.")));
            ds->setRecNo(r + 1);
        }
        if (!m_source->edit())
            throw DbError(
                ErrorKind::CannotModify,
                widgets::translated(QStringLiteral("%1: o registro não pode ser alterado agora."))
                    .arg(ds->name()));
        Field& f = ds->field(name);  // found again: editing may not keep pointers
        if (role == Qt::CheckStateRole) {
            f.setAsBoolean(value.toInt() == Qt::Checked);
        } else if (isNullValue(value)) {
            f.clear();
        } else if (value.typeId() == QMetaType::QString) {
            f.setText(value.toString());
        } else {
            f.setValue(value);
        }
    });
}

void DatasetModel::setMarked(int row, bool marked) {
    const Bookmark bm = bookmarkAt(row);
    if (bm == kNoBookmark || m_marks.contains(bm) == marked) return;
    if (marked) {
        m_marks.insert(bm);
        m_markOrder << bm;
    } else {
        m_marks.remove(bm);
        m_markOrder.removeOne(bm);
    }
    const QModelIndex a = index(row, 0), b = index(row, std::max(0, int(m_columns.size()) - 1));
    if (!m_columns.isEmpty()) Q_EMIT dataChanged(a, b, {MarkedRole});
    Q_EMIT marksChanged();
}

bool DatasetModel::isMarked(int row) const {
    const Bookmark bm = bookmarkAt(row);
    return bm != kNoBookmark && m_marks.contains(bm);
}

QList<Bookmark> DatasetModel::markedBookmarks() const {
    QList<Bookmark> out;
    for (Bookmark bm : m_rows)
        if (bm != kNoBookmark && m_marks.contains(bm)) out << bm;
    return out;
}

QList<Bookmark> DatasetModel::markedInOrder() const {
    return m_markOrder;
}

QList<int> DatasetModel::markedRows() const {
    QList<int> out;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] != kNoBookmark && m_marks.contains(m_rows[i])) out << i;
    return out;
}

void DatasetModel::clearMarks() {
    if (m_marks.isEmpty()) return;
    m_marks.clear();
    m_markOrder.clear();
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1),
                           {MarkedRole});
    Q_EMIT marksChanged();
}

void DatasetModel::markAll() {
    // All means every record, also those not read yet: their keys come in first.
    if (db::Dataset* ds = dataSet(); ds && ds->active() && ds->hasMore())
        guarded([&] { ds->recordCount(); });
    QSet<Bookmark> all;
    for (Bookmark bm : m_rows)
        if (bm != kNoBookmark) all.insert(bm);
    if (all == m_marks) return;
    // Every record marked at once: the order of the rows.
    m_markOrder.clear();
    for (Bookmark bm : m_rows)
        if (bm != kNoBookmark) m_markOrder << bm;
    m_marks = all;
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1),
                           {MarkedRole});
    Q_EMIT marksChanged();
}

}  // namespace qv::models
