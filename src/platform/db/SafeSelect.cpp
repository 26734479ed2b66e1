#include "platform/db/SafeSelect.h"

#include <sqlite3.h>

#include <malloc.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace qv::db {

namespace {

struct AuthState {
    const SelectPolicy* policy = nullptr;
    QString refusal;  // the first thing refused
};

bool forbidden(const SelectPolicy& p, const QString& table) {
    for (const QString& pattern : p.forbiddenTables) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(table).hasMatch()) return true;
    }
    return false;
}

int authorize(void* user, int action, const char* a3, const char* a4, const char*, const char*) {
    auto* st = static_cast<AuthState*>(user);
    const QString arg3 = QString::fromUtf8(a3 ? a3 : "");
    const QString arg4 = QString::fromUtf8(a4 ? a4 : "");
    QString why;
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_READ:
            if (!forbidden(*st->policy, arg3)) return SQLITE_OK;
            why = QStringLiteral("reads the table %1, which is not allowed").arg(arg3);
            break;
        case SQLITE_FUNCTION:
            if (st->policy->allowedFunctions.contains(arg4, Qt::CaseInsensitive)) return SQLITE_OK;
            why = QStringLiteral("calls the function %1, which is not allowed").arg(arg4);
            break;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            why = QStringLiteral("attaches or detaches a database");
            break;
        case SQLITE_PRAGMA:
            why = QStringLiteral("runs a PRAGMA");
            break;
        default:
            why = QStringLiteral("does more than read");
            break;
    }
    if (st->refusal.isEmpty()) st->refusal = why;
    return SQLITE_DENY;
}

// Installs the authorizer for its lifetime.
class AuthorizerGuard {
public:
    AuthorizerGuard(sqlite3* db, AuthState* state) : m_db(db) {
        sqlite3_set_authorizer(db, authorize, state);
    }
    ~AuthorizerGuard() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }

private:
    sqlite3* m_db;
};

// Installs a progress handler for its lifetime: `check` runs every `steps` virtual machine
// steps of the connection's statements; false interrupts the running one.
class ProgressGuard {
public:
    ProgressGuard(sqlite3* db, int steps, std::function<bool()> check)
        : m_db(db), m_check(std::move(check)) {
        sqlite3_progress_handler(db, steps, &ProgressGuard::call, this);
    }
    ~ProgressGuard() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    static int call(void* self) { return static_cast<ProgressGuard*>(self)->m_check() ? 0 : 1; }
    sqlite3* m_db;
    std::function<bool()> m_check;
};

// Lowers the longest text or blob the connection builds for its lifetime.
class LengthLimitGuard {
public:
    LengthLimitGuard(sqlite3* db, qint64 bytes) : m_db(db) {
        m_was = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
        if (bytes > 0 && bytes < m_was) sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(bytes));
    }
    ~LengthLimitGuard() { sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_was); }
    LengthLimitGuard(const LengthLimitGuard&) = delete;
    LengthLimitGuard& operator=(const LengthLimitGuard&) = delete;

private:
    sqlite3* m_db;
    int m_was = 0;
};

// What the C library's allocator takes for a block of n bytes: n and its size word, rounded up
// to 16 bytes, at least 32.
qint64 heapBlock(qint64 n) {
    return std::max<qint64>(32, (n + 8 + 15) & ~qint64(15));
}

// Qt's header of a string's, a byte array's or a list's heap block (reference count, flags,
// capacity).
constexpr qint64 kArrayHeader = 16;

// The memory a row read holds as the program stores it: the list of its values (a QVariant per
// column, whatever the value) and the heap block of each text or blob, with its terminator.
template <class Row>
qint64 rowBytes(const Row& row) {
    qint64 bytes =
        heapBlock(kArrayHeader + qint64(row.values.capacity()) * qint64(sizeof(QVariant)));
    for (const QVariant& v : row.values) {
        if (v.typeId() == QMetaType::QString) {
            const qint64 held = static_cast<const QString*>(v.constData())->capacity();
            if (held > 0) bytes += heapBlock(kArrayHeader + (held + 1) * qint64(sizeof(QChar)));
        } else if (v.typeId() == QMetaType::QByteArray) {
            const qint64 held = static_cast<const QByteArray*>(v.constData())->capacity();
            if (held > 0) bytes += heapBlock(kArrayHeader + held + 1);
        }
    }
    return bytes;
}

struct StmtHolder {
    sqlite3_stmt* st = nullptr;
    ~StmtHolder() { sqlite3_finalize(st); }
};

}  // namespace

QStringList SelectPolicy::defaultFunctions() {
    return {QStringLiteral("abs"),    QStringLiteral("avg"),          QStringLiteral("coalesce"),
            QStringLiteral("count"),  QStringLiteral("date"),         QStringLiteral("datetime"),
            QStringLiteral("glob"),   QStringLiteral("group_concat"), QStringLiteral("ifnull"),
            QStringLiteral("instr"),  QStringLiteral("julianday"),    QStringLiteral("length"),
            QStringLiteral("like"),   QStringLiteral("lower"),        QStringLiteral("ltrim"),
            QStringLiteral("max"),    QStringLiteral("min"),          QStringLiteral("nullif"),
            QStringLiteral("printf"), QStringLiteral("replace"),      QStringLiteral("round"),
            QStringLiteral("rtrim"),  QStringLiteral("strftime"),     QStringLiteral("substr"),
            QStringLiteral("sum"),    QStringLiteral("time"),         QStringLiteral("total"),
            QStringLiteral("trim"),   QStringLiteral("typeof"),       QStringLiteral("upper"),
            QStringLiteral("uupper")};
}

SelectRefused::SelectRefused(const QString& why, const QString& sql)
    : DbError(ErrorKind::Sql, QStringLiteral("The query was refused: it %1.").arg(why)) {
    withSql(sql);
}

SelectStopped::SelectStopped(Why why, const QString& sql)
    : DbError(ErrorKind::Interrupted,
              why == Why::Time     ? QStringLiteral("The query ran too long.")
              : why == Why::Rows   ? QStringLiteral("The query read too many rows.")
              : why == Why::Memory ? QStringLiteral("The query read too much data.")
                                   : QStringLiteral("The query was cancelled.")),
      m_why(why) {
    withSql(sql);
}

void checkSelect(Connection& conn, const QString& sql, const SelectPolicy& policy) {
    if (!conn.isOpen()) throw DbError(ErrorKind::Inactive, QStringLiteral("Database is not open"));
    sqlite3* db = conn.handle();
    AuthState state;
    state.policy = &policy;
    AuthorizerGuard guard(db, &state);

    const QByteArray utf8 = sql.toUtf8();
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    StmtHolder first;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, begin, int(utf8.size()), &first.st, &tail);
    if (!state.refusal.isEmpty()) throw SelectRefused(state.refusal, sql);
    if (rc != SQLITE_OK) throw conn.lastError(sql);
    if (!first.st) throw SelectRefused(QStringLiteral("holds no statement"), sql);

    // Nothing may follow but blanks and comments.
    if (tail && tail < end) {
        StmtHolder next;
        const int rc2 = sqlite3_prepare_v2(db, tail, int(end - tail), &next.st, nullptr);
        if (rc2 != SQLITE_OK || next.st || !state.refusal.isEmpty())
            throw SelectRefused(QStringLiteral("holds more than one statement"), sql);
    }
    if (!sqlite3_stmt_readonly(first.st))
        throw SelectRefused(QStringLiteral("does more than read"), sql);
    if (sqlite3_column_count(first.st) == 0)
        throw SelectRefused(QStringLiteral("returns no columns"), sql);
}

QueryOnlyGuard::QueryOnlyGuard(Connection& conn) : m_conn(conn) {
    m_was = conn.scalar(QStringLiteral("PRAGMA query_only")).toLongLong() != 0;
    if (!m_was) conn.exec(QStringLiteral("PRAGMA query_only = 1"));
}

QueryOnlyGuard::~QueryOnlyGuard() {
    if (m_was || !m_conn.isOpen()) return;
    try {
        m_conn.exec(QStringLiteral("PRAGMA query_only = 0"));
    } catch (...) {
    }
}

SafeQuery::SafeQuery(Database& db, const QString& name, SelectPolicy policy, QObject* parent)
    : Query(db, name, parent), m_policy(std::move(policy)) {
    setRequestLive(false);
    setReadOnly(true);
}

SafeQuery::~SafeQuery() {
    close();
}

void SafeQuery::internalClose() {
    Query::internalClose();
    ::malloc_trim(0);
}

void SafeQuery::internalOpen(std::vector<ColumnDef>& columns, std::vector<Row>& rows) {
    const QString text = selectSql();
    checkSelect(conn(), text, m_policy);
    QueryOnlyGuard readOnly(conn());
    const SelectPolicy& p = m_policy;
    if (p.maxRows <= 0 && p.maxMilliseconds <= 0 && p.maxBytes <= 0 && !p.keepGoing) {
        Query::internalOpen(columns, rows);
        return;
    }
    // The rows read so far are counted as they arrive, the memory they hold too; the clock and
    // Cancel are looked at now and then, so that a long query costs little more than the query.
    std::optional<SelectStopped::Why> stopped;
    size_t counted = 0;
    qint64 held = 0;  // what the rows counted hold
    const auto tooMuch = [&] {
        if (p.maxBytes <= 0) return false;
        for (; counted < rows.size(); ++counted) held += rowBytes(rows[counted]);
        // The list of rows, and its copy that the dataset makes when it takes them.
        const qint64 list = 2 * qint64(rows.capacity()) * qint64(sizeof(Row));
        return held + list > p.maxBytes;
    };
    QElapsedTimer clock, lastAsked;
    clock.start();
    lastAsked.start();
    LengthLimitGuard longest(conn().handle(), p.maxBytes);
    ProgressGuard watch(conn().handle(), 1000, [&] {
        if (p.maxRows > 0 && rows.size() > size_t(p.maxRows))
            stopped = SelectStopped::Why::Rows;
        else if (tooMuch())
            stopped = SelectStopped::Why::Memory;
        else if (p.maxMilliseconds > 0 && clock.elapsed() > p.maxMilliseconds)
            stopped = SelectStopped::Why::Time;
        else if (p.keepGoing && lastAsked.elapsed() >= 100) {
            lastAsked.restart();
            if (!p.keepGoing()) stopped = SelectStopped::Why::Cancelled;
        }
        return !stopped;
    });
    try {
        Query::internalOpen(columns, rows);
    } catch (const DbError& e) {
        // A single value longer than the limit.
        if (!stopped && e.code() == SQLITE_TOOBIG && p.maxBytes > 0)
            stopped = SelectStopped::Why::Memory;
        if (!stopped) throw;
    }
    if (!stopped && p.maxRows > 0 && rows.size() > size_t(p.maxRows))
        stopped = SelectStopped::Why::Rows;
    if (!stopped && tooMuch()) stopped = SelectStopped::Why::Memory;
    if (stopped) {
        std::vector<Row>().swap(rows);
        ::malloc_trim(0);  // what the rows held goes back to the system
        throw SelectStopped(*stopped, text);
    }
}

}  // namespace qv::db
