#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/Field.h"

namespace qv::db {

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text values match when the field starts with them
};

// A condition of a search on one data field, for a dataset that can search its source.
struct KeyMatch {
    const class Field* field = nullptr;
    QVariant value;  // as given to locate/lookup
};

// A column of a result, as the dataset learns it when it opens.
struct ColumnDef {
    QString name;
    QString declaredType;
    QString originTable;  // empty for expressions
    QString originColumn;
    DataType type = DataType::Unknown;
    int width = 0;
    bool notNull = false;
    bool primaryKey = false;
    bool autoInc = false;
    QVariant defaultValue;  // storage form
};

using Bookmark = quint64;
constexpr Bookmark kNoBookmark = 0;

// A set of records with a cursor, states and the classic events, in the classic order.
// Every handler may call qv::db::abort() to stop the operation silently: the dataset stays in
// the state it had and nothing is written.
class Dataset : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(Dataset&)>;

    explicit Dataset(const QString& name = {}, QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // ---- open and close
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }

    // ---- fields
    const std::vector<Field*>& fields() const { return m_fieldList; }
    int fieldCount() const { return int(m_fieldList.size()); }
    Field* findField(const QString& name) const;
    Field& field(const QString& name) const;  // throws FieldNotFound
    Field& fieldByName(const QString& name) const { return field(name); }
    // A data field whose metadata is set in code and kept across close and open. Its type and
    // width come from the result when the dataset opens; opening fails when it is missing there.
    Field& defineField(const QString& name);
    Field& addCalcField(const QString& name, DataType type, int size = 0);
    Field& addLookupField(const QString& name, DataType type, int size, const LookupDef& def);
    // Changes whenever fields are made or bound again (an open): Field pointers kept by others
    // stay good while it does not.
    quint64 fieldsVersion() const { return m_fieldsVersion; }

    // ---- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    // All records; on a dataset that reads its rows on demand this reads the keys of the rest.
    int recordCount() const;
    // Rows on demand: a large table reads a first window of rows at open and the others when
    // they are asked for (navigation, locate, bookmarks, per-row reads). Grids read only what
    // they show through these.
    int loadedCount() const { return int(m_rows.size()); }
    bool hasMore() const { return m_more; }
    int fetchMore(int count);  // reads up to count more rows; returns how many came
    bool hasNext() const;      // a record follows the current one (reads one ahead at most)
    // Changes whenever the rows are replaced, removed or reordered (not when fetchMore appends).
    quint64 rowsVersion() const { return m_rowsVersion; }
    int recNo() const;  // 1-based, 0 when empty or inserting
    void setRecNo(int recNo);
    int currentRow() const { return m_cur; }  // 0-based, -1 when empty

    bool locate(const QString& keyFields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& keyField, const QVariant& value, LocateOptions options = {}) {
        return locate(keyField, QVariantList{value}, options);
    }
    // The result fields of the first record matching the keys, without moving the cursor;
    // null when none. Several result fields give a QVariantList.
    QVariant lookup(const QString& keyFields, const QVariantList& values,
                    const QString& resultFields) const;

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);  // throws when the record is gone

    // ---- editing
    void append();
    void insert();
    void edit();  // on an empty dataset it appends
    void post();
    void cancel();
    void remove();  // deletes the current record
    void deleteRecord() { remove(); }
    bool modified() const { return m_modified; }
    void checkBrowseMode();  // posts pending changes (or cancels when nothing changed)
    void updateRecord();     // asks the data sources for their editors' values
    void refresh();          // reads the records again, keeping the current one
    // A column of the current record that a write of this workstation's own changed inside the
    // transaction still open (a total its lines drive): the record as read takes the value, and
    // so does a record being edited, without its handlers, so that the next save's check of the
    // row as read does not take that write for another workstation's.
    void adoptStored(const QString& fieldName, const QVariant& value);
    virtual bool canModify() const { return !m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }

    // ---- filter
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { setFilter(filter, {}); }
    // A filter text whose values are bound: it names them as parameters (":name") and params
    // holds them.
    void setFilter(const QString& filter, const QVariantMap& params);
    const QVariantMap& filterParams() const { return m_filterParams; }
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // ---- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- per-row reads for grids (no cursor move)
    QVariant valueAt(int row, const Field& f) const;
    // The value as stored (no conversion to the field's type) of a data field; null for other
    // fields and rows past the end.
    const QVariant& storedValueAt(int row, const Field& f) const;
    QString displayTextAt(int row, const Field& f) const;
    Bookmark bookmarkAt(int row) const;
    int rowOf(Bookmark b) const;  // -1 when gone

    // ---- events, in the order they fire
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeScroll, afterScroll;
    Handler beforeInsert, onNewRecord, afterInsert;
    Handler beforeEdit, afterEdit;
    Handler beforePost, afterPost;
    Handler beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    // The write of a post or a delete failed after its before-event (a required field, a
    // constraint, a row changed by another user): the error goes on to the caller afterwards.
    Handler onPostError, onDeleteError;
    Handler beforeRefresh, afterRefresh;
    Handler onCalcFields;
    // A text longer than its field was cut to the field's width on assignment (whole: as given).
    std::function<void(Field&, const QString& whole)> onTextCut;
    // Control characters were taken out of a text assigned to the field.
    std::function<void(Field&)> onControlsRemoved;
    std::function<bool(Dataset&)> onFilterRecord;  // used while filtered

Q_SIGNALS:
    void stateChanged();
    void dataSetChanged();                     // rows added, removed, reread or reordered
    void recordChanged(qv::db::Field* field);  // a field of the current record (null: all of it)
    void scrolled();                           // the current record moved
    void updateDataRequested();                // editors must write their values into the record
    void activeChanged(bool active);
    void rowsFetched(int first, int count);  // rows read on demand were appended

protected:
    // A record as read: its values are those read from the file (an edit works on a copy). A row of
    // a dataset that reads on demand may hold only its rowid until it is shown or asked for.
    struct Row {
        qint64 rowid = 0;
        Bookmark bookmark = kNoBookmark;
        QVector<QVariant> values;  // storage form, one per field of the buffer; data columns first
        bool loaded = true;
    };

    // What a concrete dataset provides.
    virtual void internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) = 0;
    virtual void internalClose() {}
    virtual void internalInsert(Row& row) = 0;  // writes; may update rowid and values
    virtual void internalUpdate(Row& row, const Row& original) = 0;
    virtual void internalDelete(const Row& row) = 0;
    // Reading on demand. internalOpen tells through setMoreRows whether the source holds more
    // than it returned, and whether its rows come in rowid order or in an order of its own.
    void setMoreRows(bool more, bool rowidOrder = true) {
        m_more = more;
        m_onDemand = true;
        m_rowidOrder = rowidOrder;
    }
    // Appends the rows that follow the last one read (rowid > after in rowid order; in its own
    // order the source keeps its place itself), up to and with the row of rowid upTo when
    // upTo > 0, at most limit (0: all); keysOnly reads the rowids alone. Returns false when no
    // row is left after them.
    virtual bool internalFetch(std::vector<Row>& /*rows*/, qint64 /*after*/, qint64 /*upTo*/,
                               int /*limit*/, bool /*keysOnly*/) {
        return false;
    }
    // Reads the values of rows by rowid; a row no longer there gets found = false.
    virtual void internalLoad(std::vector<Row*>& /*rows*/, std::vector<bool>& found) {
        found.clear();
    }
    // The first rowid, in rowid order, whose fields match (0: the source cannot search these
    // conditions, -1: none matches).
    virtual qint64 internalFindRowid(const std::vector<KeyMatch>& /*keys*/,
                                     LocateOptions /*options*/) {
        return 0;
    }
    // Column positions of the data fields, for subclasses reading their rows.
    int dataColumnCount() const { return m_dataColumns; }
    const Field* dataField(int column) const;
    void sortRows();  // by indexFieldNames(), stable
    // Moves the row at `at`, the only one that may be out of place, where sortRows() would put
    // it; returns its new position.
    int placeRow(int at);
    virtual QString indexFieldNames() const { return {}; }
    Bookmark newBookmark() { return ++m_nextBookmark; }
    void checkActive() const;
    void reloadRows(bool keepPosition);

private:
    friend class Field;
    // Searches by the source's own find and reads the row found, without moving the cursor.
    friend QVariant lookupPrefix(const Dataset&, const QString&, const QString&, const QString&);
    const QVariant& readSlot(const Field& f) const;
    void writeSlot(Field& f, const QVariant& stored);
    void fire(const Handler& h) {
        if (h) h(*this);
    }
    void fireError(const Handler& h) noexcept;
    void setState(DataSetState s);
    void buildFields(const std::vector<ColumnDef>& columns);
    void calculate(Row& row);
    void calculateAll();
    bool passesFilter(Row& row);
    void applyRows(std::vector<Row>&& rows);
    void checkRequired();
    void setCursor(int row);
    // Rows on demand.
    bool fetchRows(int count, bool keysOnly, qint64 upTo = 0);
    void fetchAllKeys();
    bool ensureIndex(int row);       // false when the dataset has fewer rows
    void ensureLoaded(int row);      // values of the row (and its neighbours) read
    int indexOfRowid(qint64 rowid);  // reads keys up to it when needed; -1 when absent
    void evictAround(int keep);
    void forgetRows();
    std::vector<KeyMatch> keyMatches(const std::vector<const Field*>& fs,
                                     const QVariantList& values) const;
    bool rowMatches(Row& row, const std::vector<const Field*>& fs, const QVariantList& values,
                    LocateOptions o);
    void moveTo(int row);
    void notifyScroll();
    void clearBuffer();
    Row newRow() const;

    std::vector<std::unique_ptr<Field>> m_fields;  // declared and dynamic
    std::vector<Field*> m_fieldList;               // in order: data columns, then calculated
    int m_dataColumns = 0;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<Row> m_rows;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    Row m_buf;
    int m_insertAt = -1;
    int m_prevCur = -1;
    bool m_modified = false;
    Row* m_calcRow = nullptr;
    QString m_filter;
    QVariantMap m_filterParams;
    bool m_filtered = false;
    bool m_readOnly = false;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    Bookmark m_nextBookmark = 0;
    // Rows on demand.
    bool m_onDemand = false;               // the source reads its rows on demand
    bool m_more = false;                   // the source holds rows after the last one read
    bool m_rowidOrder = true;              // rows on demand come in rowid order
    qint64 m_lastFetched = 0;              // rowid of the last row read from the source
    QHash<qint64, Bookmark> m_bookmarkOf;  // every record met since open, by rowid
    QHash<Bookmark, qint64> m_rowidOf;
    QSet<qint64> m_present;  // rowids of m_rows (datasets reading on demand)
    int m_loadedRows = 0;    // rows of m_rows holding their values
    quint64 m_rowsVersion = 0;
    quint64 m_fieldsVersion = 0;
};

}  // namespace qv::db
