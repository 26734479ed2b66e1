#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/Secret.h"

class QFileDevice;
struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;

namespace qv::db {

struct OpenOptions {
    bool create = false;  // create the file when missing (only where that is the intent)
    Secret key;           // the passphrase; never empty
    bool rawKey = false;  // key is 64 hex digits used as the raw cipher key (no derivation)
    int busyTimeoutMs = 5000;
    bool readOnly = false;
    bool attachMemory = true;  // attach ":memory:" as schema "mem"
};

struct ColumnInfo {
    QString name;
    QString declaredType;  // as written in CREATE TABLE ("VARCHAR(6)", "DATE", ...)
    int width = 0;         // the n of VARCHAR(n)/CHAR(n), 0 otherwise
    bool notNull = false;
    QVariant defaultValue;  // the default expression's text, null when none
    int primaryKey = 0;     // 1-based position in the primary key, 0 when not part of it
};

struct IndexInfo {
    QString name;
    QString table;
    bool unique = false;
    QStringList columns;
};

// The width n of "VARCHAR(n)", "CHAR(n)", "NVARCHAR(n)", "STRING(n)"; 0 when none.
int declaredWidth(const QString& declaredType);

class Connection;

// Told on the thread that waits for the file's lock (from inside the wait: it must not use the
// connection, nor run anything that might): waiting (again every 100 ms) once the wait has lasted
// a second while a backup announced beside the file (backupAnnounced) holds it, with whether the
// wait is a write's, the copy's progress and the desk that copies; not waiting when that wait has
// ended. One for the process; returns the one installed before.
struct BackupWait {
    bool waiting = false;
    bool writing = false;  // a write waits (else a read)
    int percent = -1;      // the copy's progress, -1 when unknown
    QString holder;        // the desk that copies, when known
};
using BackupWaitNotice = std::function<void(const BackupWait&)>;
BackupWaitNotice setBackupWaitNotice(BackupWaitNotice notice);

// One prepared statement. Values are bound, never spliced into the text.
class Statement {
public:
    // Reused: the connection keeps the statement, reset, when this object goes, and a later
    // statement of the same text takes it instead of preparing it again. A kept statement learns
    // of a schema change only at its first step: read the columns' names and types only after
    // stepping a reused statement.
    enum class Reuse { No, Yes };
    Statement(Connection& conn, const QString& sql, Reuse reuse = Reuse::No);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    void bind(int index, const QVariant& value);            // 1-based
    void bind(const QString& name, const QVariant& value);  // ":name", "@name" or "?NNN"
    void bindAll(const QVariantList& values);               // positional, from 1
    int parameterCount() const;
    QString parameterName(int index) const;

    bool step();  // true while a row is available; throws DbError on failure
    void reset();
    // Runs to completion; returns the number of rows changed.
    int exec();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;  // empty for expressions
    QString columnTable(int i) const;     // origin table, empty for expressions
    QString columnOrigin(int i) const;    // origin column name
    QString columnDatabase(int i) const;  // "main", "mem", ...
    QVariant value(int i) const;          // null, qint64, double, QString or QByteArray
    bool isNull(int i) const;
    QString sql() const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    Connection* m_conn;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    bool m_reuse = false;
};

// One SQLCipher database connection. Use it on the thread that opened it.
// Besides UPPER, LOWER, UUPPER and the collation UNOCASE it has the function QV_VALUES(a, b, ...):
// its arguments' values as one blob, the same for two lists exactly when their values are equal
// (a whole number held as a float counts as that number), for comparing rows in one value.
class Connection {
public:
    // Opens (or, with create, creates) the database file, keys it, states the files' cipher
    // settings (Engine.h) and checks the key. A file it creates is readable and writable by its
    // owner only. An existing file of zero bytes is refused unless create is set: it is a damaged
    // file, never an empty database.
    // Throws DbError: NotFound (missing without create), EmptyFile, EmptyKey, WrongKey, Corrupt,
    // CantOpen...
    static std::unique_ptr<Connection> open(const QString& path, const OpenOptions& options);
    // A private, unencrypted in-memory database (for in-memory datasets).
    static std::unique_ptr<Connection> openMemory();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // One statement with bound values; returns rows changed.
    int exec(const QString& sql, const QVariantList& params = {});
    // Several statements separated by ";", run one after the other (fixed DDL; no values).
    void execScript(const QString& script);
    // Several statements run in turn, each bound from the named values it uses (":name"; a
    // "?" or "?N" parameter takes the value named by its position "1", "2", ... in that
    // statement). Returns the rows changed, added up.
    int execBatch(const QString& sql, const QVariantMap& values);
    // The first column of the first row, null when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    int changes() const;
    // Rows this connection changed since it opened (any schema, the in-memory ones too).
    qint64 totalChanges() const;
    quint64 commits() const { return m_commits; }  // transactions this connection committed
    qint64 lastInsertRowId() const;

    bool inTransaction() const;
    void begin();  // BEGIN IMMEDIATE
    void commit();
    void rollback();  // no-op when no transaction is open

    // Schema introspection; schema is "main" or "mem".
    QStringList tables(const QString& schema = QStringLiteral("main")) const;
    bool tableExists(const QString& table, const QString& schema = QStringLiteral("main")) const;
    // The columns of a table; kept per connection until the schema version changes.
    QVector<ColumnInfo> columns(const QString& table,
                                const QString& schema = QStringLiteral("main")) const;
    int schemaVersion() const;  // PRAGMA schema_version of the main file
    QVector<IndexInfo> indexes(const QString& table,
                               const QString& schema = QStringLiteral("main")) const;

    // Copies the whole main database into a new keyed file with the files' cipher settings (a
    // consistent snapshot: runs inside a read transaction). The target must not exist.
    void exportTo(const QString& targetPath, const Secret& key, bool rawKey = false);

    // The main file's bytes as they lie on disk (its encrypted pages), read through this
    // connection's own file handle: no other descriptor of the file is opened, whose closing
    // would drop every lock this process holds on it. No lock is taken; inside a read
    // transaction the bytes are one moment's image. Throws DbError on a failed read.
    qint64 fileSize() const;
    QByteArray readFile(qint64 offset, qint64 length) const;
    // The whole main file written to `out` (from its position, through its descriptor) inside one
    // read transaction, a hot journal rolled back first: an exact image of one moment, synced.
    // `progress` gets the bytes done and the total and stops the copy by returning false (false
    // then). Throws DbError (DiskFull when `out` has no room) and refuses a file in WAL mode.
    bool copyFileTo(QFileDevice& out, const std::function<bool(qint64, qint64)>& progress = {});

    // Stops a running statement on this connection (callable from another thread).
    void interrupt();
    // Called each time this connection begins to wait for a lock another connection holds
    // (from inside the wait: it must not use the connection).
    void setLockWaitNotice(std::function<void()> notice) { m_lockWaitNotice = std::move(notice); }
    // The end of a wait for an announced backup that was told (BackupWaitNotice(false)).
    void endBackupWait();
    // Whether this connection's waits go on while a backup is announced (not the backup's own).
    void setWaitsForBackups(bool waits) { m_waitsForBackups = waits; }

    // Maps a SQLite result code and message to the typed error.
    // An I/O failure whose system error is ENOSPC or EFBIG (file-size limit) is DiskFull.
    static DbError makeError(int code, int extended, const QString& message,
                             const QString& sql = {}, int systemErrno = 0);
    DbError lastError(const QString& sql = {}) const;

private:
    friend class Statement;
    Connection() = default;
    void registerFunctions();
    sqlite3_file* mainFile() const;
    static int waitForLock(void* connection, int tries);
    // Prepared statements no Statement holds, the most recent last.
    struct Idle {
        QString sql;
        sqlite3_stmt* stmt = nullptr;
    };
    sqlite3_stmt* takeIdle(const QString& sql);
    void putIdle(const QString& sql, sqlite3_stmt* stmt);  // finalizes what does not fit
    std::vector<Idle> m_idle;
    sqlite3* m_db = nullptr;
    QString m_path;
    int m_busyTimeoutMs = 0;
    qint64 m_busySinceNs = 0;  // when the current wait for a lock began (again as a backup ends)
    std::function<void()> m_lockWaitNotice;
    qint64 m_backupLookNs = 0;   // when the backup's claim was last looked at
    bool m_backupSeen = false;   // a backup announced beside the file holds it
    bool m_backupTold = false;   // this wait was told (BackupWaitNotice)
    bool m_waitWrites = false;   // the current wait is a write's
    bool m_pastLimit = false;    // the current wait went on past its own limit for a backup
    qint64 m_backupMovedNs = 0;  // when the backup's note was last seen to move
    quint64 m_backupBeat = 0;
    QString m_backupHolder;
    int m_backupPercent = -1;
    mutable QString m_stalledHolder;     // the desk whose stalled backup ended the last wait
    sqlite3_stmt* m_stepping = nullptr;  // the statement being stepped
    bool m_waitsForBackups = true;
    int m_savepoint = 0;
    mutable QHash<QString, QVector<ColumnInfo>> m_columnsCache;  // "schema.table"
    mutable int m_columnsVersion = -1;
    quint64 m_commits = 0;
    friend class Transaction;
};

// A write that is one user action: BEGIN IMMEDIATE on construction (a savepoint when a
// transaction is already open), ROLLBACK in the destructor unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isNested() const { return !m_savepoint.isEmpty(); }

private:
    Connection& m_conn;
    QString m_savepoint;
    bool m_done = false;
};

// A read of one moment: BEGIN (deferred) on construction, so that every statement until it ends
// sees the file as it was at the first read; ended in the destructor by ROLLBACK (it writes
// nothing). Inside an open transaction it does nothing: that one already holds the moment.
// Lock::Now takes the read lock at once, not at the first read.
class ReadTransaction {
public:
    enum class Lock { AtFirstRead, Now };
    explicit ReadTransaction(Connection& conn, Lock lock = Lock::AtFirstRead);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    // Ends it now (its own only), releasing the read lock; throws when the engine refuses.
    void end();
    bool owns() const { return m_own; }

private:
    Connection& m_conn;
    bool m_own = false;
};

}  // namespace qv::db
