#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>

#include "platform/db/DataSource.h"

namespace qv::models {

// The records of a dataset as a table: one row per record read so far, one column per visible
// field (in field order); the view fetches more rows as it scrolls. Reads go through the dataset's
// per-row reads and never move its cursor. While the dataset inserts, one more row at the end shows
// the new record.
//
// Fields are found by name again whenever the dataset's fields change: a dataset without
// declared fields makes new ones on each open.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        BookmarkRole =
            Qt::UserRole + 1,  // qv::db::Bookmark (quint64) of the row; 0 for the new record
        MarkedRole,            // bool: the row is marked
        FieldNameRole,         // the column's field name
    };

    explicit DatasetModel(QObject* parent = nullptr);
    explicit DatasetModel(db::DataSource* source, QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    db::Dataset* dataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Rows of a dataset that reads on demand come as the view asks for them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the dataset to the row, puts it in Edit (through the data source) and sets the field.
    // Errors come back as false and through errorOccurred().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QString fieldNameAt(int column) const { return m_columns.value(column); }
    int columnOf(const QString& fieldName) const;
    db::Field* fieldAt(int column) const;
    db::Bookmark bookmarkAt(int row) const;
    int rowOf(db::Bookmark bookmark) const;
    // The row of the dataset's current record (the extra row while inserting); -1 when none.
    int currentRow() const;
    // The extra row of the record being inserted; -1 when not inserting.
    int insertRow() const;
    // Moves the dataset to the row, posting a pending change first. False (and errorOccurred) when
    // that fails; the dataset then keeps its record and state.
    bool moveTo(int row);
    // Reads the columns and rows again (after changing field visibility, for instance).
    void reload();

    // Row marks of multi-select grids, kept by bookmark; a mark goes with its record.
    void setMarked(int row, bool marked);
    bool isMarked(int row) const;
    QList<db::Bookmark> markedBookmarks() const;  // in row order
    QList<db::Bookmark> markedInOrder() const;    // in the order they were marked
    QList<int> markedRows() const;
    int markedCount() const { return int(m_marks.size()); }
    // The background of a row by its values (the dataset, its row, the row marked); an invalid
    // answer leaves the view's own.
    using RowBackground = std::function<QVariant(const db::Dataset&, int row, bool marked)>;
    void setRowBackground(RowBackground fn) { m_rowBackground = std::move(fn); }
    void clearMarks();
    void markAll();

Q_SIGNALS:
    void errorOccurred(const QString& message);
    void currentRowChanged(int row);
    void marksChanged();

private:
    void sourceChanged();
    void sourceFieldChanged(db::Field* field);
    void sourceRowsFetched(int first, int count);
    bool sameRows() const;
    QStringList visibleFields() const;
    QVector<db::Bookmark> rowKeys() const;
    void dropLostMarks();
    void emitCurrent();
    void emitRowChanged(int row);
    bool guarded(const std::function<void()>& action);

    QPointer<db::DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    QStringList m_columns;                 // field names of the columns
    QVector<db::Bookmark> m_rows;          // bookmark of each row; kNoBookmark for the new record
    quint64 m_rowsVersion = 0;             // the dataset's rows version m_rows was taken at
    mutable QVector<db::Field*> m_fields;  // the field of each column, found again on change
    mutable const db::Dataset* m_fieldsOf = nullptr;
    mutable quint64 m_fieldsVersion = 0;
    bool m_appending = false;  // telling of a reset or of rows read on demand
    QSet<db::Bookmark> m_marks;
    QList<db::Bookmark> m_markOrder;  // the same marks, in the order they were set
    RowBackground m_rowBackground;
    int m_lastCurrent = -1;
};

}  // namespace qv::models
