#pragma once

#include <QVariantMap>
#include <functional>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace qv::db {

class Database;

// A dataset read by one SELECT and, when it can be written, writing through one table with an
// optimistic check: an update or delete applies only when the row still holds the values read,
// so a row changed or deleted by another workstation is reported (RecordChanged/RecordDeleted),
// never overwritten.
class SqlDataset : public Dataset {
    Q_OBJECT
public:
    using Dataset::Dataset;
    bool canModify() const override;
    QString targetTable() const { return m_target; }  // the table written, empty when read-only

protected:
    virtual Connection& conn() const = 0;
    virtual QString selectSql() const = 0;
    virtual QVariantMap selectParams() const { return {}; }
    // The table rows are written to; empty: read-only.
    virtual QString writeTable(const std::vector<ColumnDef>& columns) const = 0;
    virtual bool hasRowid() const { return false; }
    // Others may write the rows read (another dataset, connection or workstation): a write then
    // checks the values read. False for rows no one else can reach.
    virtual bool sharedRows() const { return true; }
    // The table a dataset reads on demand (in rowid order); empty: it reads every row at open.
    virtual QString onDemandTable() const { return {}; }
    // A query read on demand in an order of its own: each row stands for one row of `table`,
    // whose rowid it carries, and the rows come by the result column `column` (an index on the
    // table serves it), the rowid breaking ties. innerSql is the query without its ORDER BY,
    // the rowid its first column (in each SELECT of a UNION ALL). A hidden key is a column the
    // query gives for its order only, not a field. Empty: not read so.
    struct PageOrder {
        QString table, column, innerSql;
        bool descending = false;
        bool hidden = false;
    };
    virtual PageOrder pageOrder() const { return {}; }
    // A result column that is no field of the dataset (a key given for the order only).
    virtual QString hiddenColumn() const { return {}; }
    static constexpr int kFirstWindow = 100;  // rows read at open by a dataset on demand
    static constexpr int kFirstValues = 8;    // of them, with their values (a table's)

    void internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) override;
    void internalInsert(Row& row) override;
    void internalUpdate(Row& row, const Row& original) override;
    void internalDelete(const Row& row) override;
    bool internalFetch(std::vector<Row>& rows, qint64 after, qint64 upTo, int limit,
                       bool keysOnly) override;
    void internalLoad(std::vector<Row*>& rows, std::vector<bool>& found) override;
    qint64 internalFindRowid(const std::vector<KeyMatch>& keys, LocateOptions options) override;

    // All rows of a table with their rowids, filtered and ordered by the filter text.
    QString tableSelect(const QString& table) const;
    // Splits a filter text "cond ORDER BY x" into its condition and its order.
    static void splitFilter(const QString& filter, QString& where, QString& orderBy);

private:
    // Binds the query's values and the filter's (named) values; a "?" without a name takes the
    // next of positional, in order.
    void bindParams(Statement& st, const QVariantList& positional = {},
                    const QVariantMap& extra = {}) const;
    void describeColumns(Statement& st, std::vector<ColumnDef>& columns);
    Row readRow(const Statement& st, int columnCount) const;
    QString pageSql(bool keysOnly, bool upTo, int limit) const;
    // Reading in the query's own order: the rows after the last one read (after), up to a row
    // (upTo: with the key's value null or not), or those of listed rowids.
    QString keyedSql(bool keysOnly, bool after, bool upTo, bool upToNull, int limit) const;
    QString afterKeyCond(const QString& k, const QString& r) const;
    bool keyedFetch(std::vector<Row>& rows, qint64 upTo, int limit, bool keysOnly);
    qint64 findRowid(const Row& original);
    void reread(Row& row, qint64 rowid);
    // RecordChanged for the row at `rowid` that no longer holds `original`, naming the first field
    // whose value changed (table: the dataset, column: the field, label: its label).
    DbError changedError(qint64 rowid, const Row& original);
    QString m_target;
    std::vector<int> m_targetCols;        // data columns written (positions)
    std::vector<QString> m_targetNames;   // their column names in the table
    std::vector<QString> m_targetIdents;  // the same names quoted for SQL
    QString m_targetIdent;                // the table's name quoted for SQL
    QString m_rereadSql;                  // reads the written columns of one row by rowid
    int m_rowidCol = -1;                  // position of the hidden rowid column
    std::vector<int> m_sourceCols;        // statement column of each data column
    QString m_pageTable, m_pageWhere;     // reading on demand: the table and the filter's condition
    // Reading on demand in the query's own order: its inner text, the key column (quoted), its
    // place among the data columns, and the key and rowid of the last row read.
    bool m_keyed = false;
    QString m_keyInner, m_keyIdent;
    bool m_keyDesc = false, m_keyNotNull = false;
    int m_keyDataCol = -1;
    int m_hiddenCol = -1;  // the statement column of the hidden key, when there is one
    bool m_atStart = true;
    QVariant m_atKey;
    qint64 m_atRowid = 0;
    // The last statement shape described, with the connection, file and schema version it was
    // described under.
    QString m_shapeSql, m_shapePath, m_shapeHidden;
    const Connection* m_shapeConn = nullptr;
    int m_shapeVersion = -1;
    std::vector<ColumnDef> m_shapeColumns;
};

// All rows of one table, in the order of its index fields, optionally filtered (the filter is an
// SQL condition on the table's columns; values in it must be quoted with quoteLiteral()).
class Table : public SqlDataset {
    Q_OBJECT
public:
    Table(Database& db, const QString& name, const QString& tableName, QObject* parent = nullptr);
    QString tableName() const { return m_table; }
    void setTableName(const QString& t);
    void setIndexFieldNames(const QString& names);  // "A;B"
    QString indexFieldNames() const override { return m_index; }
    Database& database() const { return *m_db; }
    // Deletes every row (DELETE FROM) and refreshes.
    void emptyTable();

protected:
    Connection& conn() const override;
    QString selectSql() const override;
    QString writeTable(const std::vector<ColumnDef>&) const override { return m_table; }
    bool hasRowid() const override { return true; }
    QString onDemandTable() const override;

private:
    Database* m_db;
    QString m_table;
    QString m_index;
};

// An SQL text with bound parameters. Opened, it reads rows; executed, it runs one or more
// statements. It can be written ("live") when every column comes from one table.
class Query : public SqlDataset {
    Q_OBJECT
public:
    Query(Database& db, const QString& name, QObject* parent = nullptr);
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    // Values for ":name" parameters (or "?N" as "N"); kept until the SQL text changes.
    void setParam(const QString& name, const QVariant& value);
    void setParams(const QVariantList& positional);
    void clearParams();
    // Runs the text (several statements separated by ";" are run in turn); returns rows changed.
    int execSql();
    void setRequestLive(bool live) { m_live = live; }
    // Rows read a page at a time in the order of a key column of the result: every row stands
    // for one row of `table` and the SQL text ends with ORDER BY that column. The text may be a
    // UNION ALL of reads of `table` (each row in one of them only), each served in that order
    // by an index. A hidden key is given by the text for the order only (e.g. another column in
    // each read) and is no field. A filter with an order of its own reads every row. Kept until
    // the SQL text changes.
    enum class PageKey { Field, Hidden };
    void setPageOrder(const QString& table, const QString& keyColumn, bool descending,
                      PageKey key = PageKey::Field);
    bool requestLive() const { return m_live; }
    Database& database() const { return *m_db; }
    // Column names of the result of the current text, without reading rows.
    QStringList columnNames();
    int rowsAffected() const { return m_rowsAffected; }

protected:
    Connection& conn() const override;
    QString selectSql() const override;
    QVariantMap selectParams() const override { return m_params; }
    QString writeTable(const std::vector<ColumnDef>& columns) const override;
    PageOrder pageOrder() const override;
    QString hiddenColumn() const override;

private:
    Database* m_db;
    QString m_sql;
    PageOrder m_pageOrder;
    QVariantMap m_params;
    bool m_live = true;
    int m_rowsAffected = 0;
};

// Field definitions for a MemTable.
struct FieldDef {
    QString name;
    DataType type = DataType::String;
    int size = 0;
    bool required = false;
};

// Rows held in memory only (a private in-memory database of its own). Closing it empties it.
class MemTable : public SqlDataset {
    Q_OBJECT
public:
    explicit MemTable(const QString& name, QObject* parent = nullptr);
    ~MemTable() override;

    void setFieldDefs(const std::vector<FieldDef>& defs);
    const std::vector<FieldDef>& fieldDefs() const { return m_defs; }
    void addFieldDef(const FieldDef& def) { m_defs.push_back(def); }
    // Takes the structure (data fields, with types and widths) of another dataset, which must be
    // open; with rows, its records too.
    void copyStructure(const Dataset& source);
    void loadFromDataSet(const Dataset& source, bool structure = true);
    // Replaces the rows with these, each holding a value per field definition in their order,
    // in one transaction, and opens the table.
    void loadRows(const std::vector<QVariantList>& rows);
    // Index definitions and the one in use ("" = insertion order).
    void addIndex(const QString& name, const QString& fields);
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString& fields);
    QString indexFieldNames() const override;
    void emptyTable();
    // Rows read when shown or asked for, as a table's, while no index orders them (off: all rows
    // are read at open).
    void setReadOnDemand(bool on) { m_onDemand = on; }

protected:
    Connection& conn() const override;
    QString selectSql() const override;
    QString onDemandTable() const override;
    QString writeTable(const std::vector<ColumnDef>&) const override { return QStringLiteral("T"); }
    bool hasRowid() const override { return true; }
    bool sharedRows() const override { return false; }  // a private database of its own
    void internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) override;
    void internalClose() override;

private:
    void ensureTable();
    // Empties T and inserts `rows` rows into the named columns in one transaction; value(row, k)
    // gives the stored form of column k.
    void insertRows(const QStringList& columns, int rows,
                    const std::function<QVariant(int row, size_t k)>& value);
    std::unique_ptr<Connection> m_mem;
    std::vector<FieldDef> m_defs;
    std::vector<std::pair<QString, QString>> m_indexes;
    QString m_indexName, m_indexFields;
    bool m_created = false;
    bool m_onDemand = false;
};

// A quoted SQL text literal ('O''Brien'), for filters that must stay text.
QString quoteLiteral(const QString& value);
// The declared type written for a field type when a table is created from field definitions.
QString declaredTypeFor(DataType type, int size);

}  // namespace qv::db
