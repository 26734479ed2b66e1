#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"

namespace qv::db {

// What a query typed or stored by a user (a report's data view) may do: one SELECT that reads,
// calls only the listed functions and touches none of the forbidden tables.
struct SelectPolicy {
    // Table names or wildcard patterns ("UCTab*"), compared without case.
    QStringList forbiddenTables;
    // Function names allowed, compared without case; the core scalar and aggregate functions
    // that only compute (no load_extension, no key or export functions).
    QStringList allowedFunctions = defaultFunctions();
    // Reading stops past these (0: no limit) or when keepGoing, asked now and then while the
    // query runs, says no (the progress window's Cancel).
    int maxRows = 0;
    int maxMilliseconds = 0;
    // The memory the rows read hold as they are stored (a QVariant per value of any kind, the
    // heap block of each text or blob, each row's list of values, the list of rows); also the
    // longest single value the query may build. Past it the rows read are released.
    qint64 maxBytes = 0;
    std::function<bool()> keepGoing;

    static QStringList defaultFunctions();
};

// Raised when a query is refused; the message says why (the statement is in sql()).
class SelectRefused : public DbError {
public:
    explicit SelectRefused(const QString& why, const QString& sql);
};

// Raised when a query is stopped at a limit of its policy or cancelled.
class SelectStopped : public DbError {
public:
    enum class Why { Time, Rows, Memory, Cancelled };
    SelectStopped(Why why, const QString& sql);
    Why why() const { return m_why; }

private:
    Why m_why;
};

// Prepares the text under an authorizer that allows only SELECT, READ of tables not forbidden
// and the allowed functions, and checks that it is exactly one statement that does not write.
// Throws SelectRefused, or DbError when the text does not compile.
void checkSelect(Connection& conn, const QString& sql, const SelectPolicy& policy);

// PRAGMA query_only while it lives: the connection cannot write.
class QueryOnlyGuard {
public:
    explicit QueryOnlyGuard(Connection& conn);
    ~QueryOnlyGuard();
    QueryOnlyGuard(const QueryOnlyGuard&) = delete;
    QueryOnlyGuard& operator=(const QueryOnlyGuard&) = delete;

private:
    Connection& m_conn;
    bool m_was = false;
};

// A read-only query whose text is checked against a policy each time it opens, and which reads
// with the connection in query-only mode.
class SafeQuery : public Query {
    Q_OBJECT
public:
    SafeQuery(Database& db, const QString& name, SelectPolicy policy, QObject* parent = nullptr);
    ~SafeQuery() override;
    const SelectPolicy& policy() const { return m_policy; }

protected:
    void internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) override;
    // What the rows held goes back to the system, not only to the heap.
    void internalClose() override;

private:
    SelectPolicy m_policy;
};

}  // namespace qv::db
