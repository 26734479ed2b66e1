/*
 * Wraps an SQLCipher connection. Connection opens and keys the file, registers Unicode case
 * functions, a collation and a value-encoding function, and installs waitForLock as its busy
 * handler. Statement prepares, binds and steps SQL, and reusable statements go back to the
 * connection's idle list instead of being finalized. Transaction nests through savepoints;
 * ReadTransaction holds a read transaction only when it began one. Statement and the busy handler
 * share connection state: m_stepping names the statement being stepped so the handler can tell a
 * write's wait from a read's, and endBackupWait runs after every step to close a wait notice the
 * handler raised.
 */
#include "platform/db/Connection.h"
#include "platform/db/BackupArchive.h"
#include "platform/db/CipherKey.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/Engine.h"
#include "platform/db/SearchKey.h"
#include "platform/system/TestPoints.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace qv::db {

namespace {

QString fromUtf8(const char* s) {
    // A null C string maps to a null QString rather than an empty one.
    return s ? QString::fromUtf8(s) : QString();
}

// Unicode upper/lower for UPPER(), LOWER() and UUPPER(): SQLite's own fold ASCII only.
void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper) {
    // NULL in gives NULL out; any other argument count also gives NULL.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Blobs are returned unchanged, never case-folded.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The byte count is taken after sqlite3_value_text, so it counts the UTF-8 form that pointer
    // holds.
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    const QByteArray out = (upper ? s.toUpper() : s.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, since out is freed when this function
    // returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void upperFn(sqlite3_context* c, int n, sqlite3_value** v) {
    caseFunction(c, n, v, true);
}
void lowerFn(sqlite3_context* c, int n, sqlite3_value** v) {
    caseFunction(c, n, v, false);
}

// QV_VALUES: the arguments' values in a compact form, one blob per list.
void searchKeyFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray out =
        searchKey(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Each argument becomes a tag byte and its bytes: 'i' or 'f' plus 8 native bytes, 't' or 'b' plus
// a 4-byte length and the data, and 'n' for NULL. For example, (3, 'ab') gives 9 + 7 = 16 bytes.
void valuesFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    QByteArray out;
    // Room for 16 bytes per argument is reserved up front; append grows the buffer past that when
    // needed.
    out.reserve(16 * argc);
    auto number = [&out](char tag, const void* p) {
        out.append(tag).append(static_cast<const char*>(p), 8);
    };
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 n = sqlite3_value_int64(v);
                number('i', &n);
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_value_double(v);
                // An integral double within ±9e15 is encoded as an integer, so 2.0 and 2 give the
                // same bytes while 2.5 stays 'f'. The range keeps the int64 conversion in bounds
                // and below 2^53, where every such integer is exact.
                if (d >= -9.0e15 && d <= 9.0e15 && d == double(sqlite3_int64(d))) {
                    const sqlite3_int64 n = sqlite3_int64(d);
                    number('i', &n);
                } else {
                    number('f', &d);
                }
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
                const char* p = text ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                     : static_cast<const char*>(sqlite3_value_blob(v));
                // The length is read after the text or blob pointer, so it matches that pointer's
                // form.
                const qint32 n = sqlite3_value_bytes(v);
                out.append(text ? 't' : 'b').append(reinterpret_cast<const char*>(&n), sizeof n);
                out.append(p, n);
                break;
            }
            default:
                out.append('n');
        }
    }
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Collation: both sides are decoded from UTF-8 and compared case-insensitively by Qt, and the
// result is clamped to -1, 0 or 1.
int unicodeNoCase(void*, int n1, const void* s1, int n2, const void* s2) {
    const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Embedded double quotes are doubled, so a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

// The width in a declared type: VARCHAR(40) gives 40, NVARCHAR ( 12 ) gives 12 thanks to the \w*
// prefix and the spaces allowed, and INTEGER or DECIMAL(10,2) give 0. Results are cached by exact
// text in a static map guarded by the mutex.
int declaredWidth(const QString& declaredType) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\w*(CHAR|STRING|TEXT)\\s*\\(\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    static QMutex lock;
    static QHash<QString, int> known;  // declared types repeat: each text is matched once
    QMutexLocker guard(&lock);
    auto it = known.constFind(declaredType);
    if (it != known.constEnd()) return it.value();
    const auto m = re.match(declaredType);
    const int width = m.hasMatch() ? m.captured(2).toInt() : 0;
    known.insert(declaredType, width);
    return width;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection& conn, const QString& sql, Reuse reuse)
    : m_conn(&conn), m_sql(sql), m_reuse(reuse == Reuse::Yes) {
    if (!conn.isOpen()) throw DbError(ErrorKind::Inactive, QStringLiteral("Database is not open"));
    // With reuse, a statement already prepared from the same SQL text is taken from the idle list
    // and prepare is skipped.
    if (m_reuse) m_stmt = conn.takeIdle(sql);
    if (m_stmt) return;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(conn.handle(), utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // Whatever prepare may have left behind is finalized before the error is thrown.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw conn.lastError(sql);
    }
    // SQL that is only whitespace or comments prepares to a null statement without an error; it is
    // refused here. Only the first statement of sql is prepared, and tail is not used.
    if (!m_stmt)
        throw DbError(ErrorKind::Sql, QStringLiteral("Empty statement"), SQLITE_MISUSE)
            .withSql(sql);
}

Statement::Statement(Statement&& other) noexcept
    : m_conn(other.m_conn),
      m_stmt(other.m_stmt),
      m_sql(std::move(other.m_sql)),
      m_reuse(other.m_reuse) {
    // The moved-from object holds no statement, so its destructor does nothing.
    other.m_stmt = nullptr;
}

Statement::~Statement() {
    // A closed connection has finalized every statement of its own.
    if (!m_stmt || !m_conn->isOpen()) return;
    // A reusable statement goes back to the idle list, reset, instead of being finalized.
    if (m_reuse)
        m_conn->putIdle(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    // An invalid or null QVariant binds as SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
            case QMetaType::Bool:
                // Booleans are stored as the integers 0 and 1.
                rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = value.toByteArray();
                rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                // The temporary UTF-8 buffer lives until the end of the full expression, and
                // SQLITE_TRANSIENT copies it before then.
                rc = sqlite3_bind_text(
                    m_stmt, index,
                    value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1,
                    SQLITE_TRANSIENT);
                break;
            case QMetaType::QTime:
                rc = sqlite3_bind_text(
                    m_stmt, index,
                    value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8().constData(), -1,
                    SQLITE_TRANSIENT);
                break;
            case QMetaType::QDateTime:
                // Date-times are bound as text with no time zone or milliseconds.
                rc = sqlite3_bind_text(m_stmt, index,
                                       value.toDateTime()
                                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                           .toUtf8()
                                           .constData(),
                                       -1, SQLITE_TRANSIENT);
                break;
            default: {
                // Any other type binds as the UTF-8 text of its toString().
                const QByteArray t = value.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
    }
    if (rc != SQLITE_OK) throw m_conn->lastError(m_sql);
}

void Statement::bind(const QString& name, const QVariant& value) {
    const QByteArray n = name.toUtf8();
    // The name is first tried exactly as given, such as ":id" or "@id".
    int idx = sqlite3_bind_parameter_index(m_stmt, n.constData());
    // A bare name starting with a letter is retried with ':' in front, so "id" finds ":id".
    if (idx == 0 && !name.isEmpty() && name[0].isLetter())
        idx = sqlite3_bind_parameter_index(m_stmt, (":" + n).constData());
    if (idx == 0)
        throw DbError(ErrorKind::Sql, QStringLiteral("No parameter named %1").arg(name))
            .withSql(m_sql);
    bind(idx, value);
}

void Statement::bindAll(const QVariantList& values) {
    // The count must match exactly; the values then bind in order to 1-based positions.
    if (values.size() != parameterCount())
        throw DbError(ErrorKind::Sql, QStringLiteral("Statement takes %1 values, %2 given")
                                          .arg(parameterCount())
                                          .arg(values.size()))
            .withSql(m_sql);
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int index) const {
    return fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

bool Statement::step() {
    // m_stepping names this statement for the duration of the step, so waitForLock can see what is
    // waiting.
    m_conn->m_stepping = m_stmt;
    const int rc = sqlite3_step(m_stmt);
    m_conn->m_stepping = nullptr;
    // Any backup-wait notice raised during this step is closed, whether the step succeeded or
    // failed.
    m_conn->endBackupWait();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is captured first, then the statement is reset so it can be stepped again.
    DbError e = m_conn->lastError(m_sql);
    sqlite3_reset(m_stmt);
    throw e;
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    // Clearing the bindings sets every parameter back to NULL.
    sqlite3_clear_bindings(m_stmt);
}

// Steps to the end and discards any rows. The return value is sqlite3_changes of the connection.
int Statement::exec() {
    while (step()) {
    }
    return sqlite3_changes(m_conn->handle());
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}
QString Statement::columnName(int i) const {
    return fromUtf8(sqlite3_column_name(m_stmt, i));
}
QString Statement::columnDeclType(int i) const {
    return fromUtf8(sqlite3_column_decltype(m_stmt, i));
}
QString Statement::columnTable(int i) const {
    return fromUtf8(sqlite3_column_table_name(m_stmt, i));
}
QString Statement::columnOrigin(int i) const {
    return fromUtf8(sqlite3_column_origin_name(m_stmt, i));
}
QString Statement::columnDatabase(int i) const {
    return fromUtf8(sqlite3_column_database_name(m_stmt, i));
}
bool Statement::isNull(int i) const {
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}
QString Statement::sql() const {
    return m_sql;
}

// The column's storage type picks the QVariant type; NULL gives an invalid QVariant.
QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* b = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
            return QVariant(QByteArray(b, sqlite3_column_bytes(m_stmt, i)));
        }
        default:
            return QVariant();
    }
}

// ---------------------------------------------------------------- Connection

DbError Connection::makeError(int code, int extended, const QString& message, const QString& sql,
                              int systemErrno) {
    ErrorKind kind = ErrorKind::Other;
    // Only the primary code, the low 8 bits, chooses the kind, so extended codes such as
    // SQLITE_IOERR_SHORT_READ fall under IO.
    switch (code & 0xff) {
        case SQLITE_ERROR:
            kind = ErrorKind::Sql;
            break;
        case SQLITE_NOTADB:
            // SQLITE_NOTADB comes from a wrong key and also from a file that is not a database;
            // both are reported as WrongKey.
            kind = ErrorKind::WrongKey;
            break;
        case SQLITE_CORRUPT:
            kind = ErrorKind::Corrupt;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            kind = ErrorKind::Busy;
            break;
        case SQLITE_READONLY:
            kind = ErrorKind::ReadOnly;
            break;
        case SQLITE_CONSTRAINT:
            kind = ErrorKind::Constraint;
            break;
        case SQLITE_CANTOPEN:
            kind = ErrorKind::CantOpen;
            break;
        case SQLITE_IOERR:
        case SQLITE_PROTOCOL:
            kind = ErrorKind::IO;
            break;
        case SQLITE_FULL:
            kind = ErrorKind::DiskFull;
            break;
        case SQLITE_INTERRUPT:
            kind = ErrorKind::Interrupted;
            break;
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            kind = ErrorKind::Sql;
            break;
        default:
            break;
    }
    // An I/O error whose errno is ENOSPC or EFBIG counts as a full disk.
    if (kind == ErrorKind::IO && (systemErrno == ENOSPC || systemErrno == EFBIG))
        kind = ErrorKind::DiskFull;
    DbError e(kind, message, code & 0xff, extended);
    e.withSql(sql);
    if (kind == ErrorKind::Constraint) {
        // "UNIQUE constraint failed: T.C, T.D" / "NOT NULL constraint failed: T.C"
        static const QRegularExpression re(
            QStringLiteral("constraint failed: ([^.,\\s]+)\\.([^,\\s]+)"));
        // For "UNIQUE constraint failed: rooms.number, rooms.floor", only the first pair is taken,
        // giving rooms and number.
        const auto m = re.match(message);
        if (m.hasMatch()) e.withTarget(m.captured(1), m.captured(2));
    }
    return e;
}

namespace {

std::mutex g_backupWaitMutex;
// One notice for the whole process; it is copied out under the mutex so that it is called without
// holding the lock.
BackupWaitNotice g_backupWaitNotice;

BackupWaitNotice backupWaitNotice() {
    std::lock_guard lock(g_backupWaitMutex);
    return g_backupWaitNotice;
}

}  // namespace

BackupWaitNotice setBackupWaitNotice(BackupWaitNotice notice) {
    std::lock_guard lock(g_backupWaitMutex);
    // The previous notice is returned so the caller can put it back.
    return std::exchange(g_backupWaitNotice, std::move(notice));
}

void Connection::endBackupWait() {
    // The end is told only when this connection told a wait; it is told once, with a default
    // BackupWait.
    if (!m_backupTold) return;
    m_backupTold = false;
    if (const BackupWaitNotice notice = backupWaitNotice()) notice(BackupWait{});
}

namespace {

// A statement whose wait for a lock is a write's: one that writes, or begins a write transaction,
// or commits one (a read's commit takes no lock to wait for).
bool writesOrCommits(sqlite3_stmt* stmt) {
    // Any statement that is not read-only counts. Among read-only ones, the text prefix picks out
    // BEGIN IMMEDIATE, BEGIN EXCLUSIVE, COMMIT, END and RELEASE. A plain BEGIN or BEGIN DEFERRED
    // does not match.
    if (!sqlite3_stmt_readonly(stmt)) return true;
    const QByteArray sql = QByteArray(sqlite3_sql(stmt)).trimmed().toUpper();
    for (const char* start : {"BEGIN I", "BEGIN E", "COMMIT", "END", "RELEASE"})
        if (sql.startsWith(start)) return true;
    return false;
}

}  // namespace

// A lock another connection holds: tried again after a short pause until the timeout. The pauses
// stay short and vary (unlike the engine's own wait, which grows to 100 ms), so a workstation
// waiting for a busy file is not passed over for seconds by others saving in quick turns. While a
// backup announced beside the file holds it (its claim, see backupAnnounced), the wait goes on
// past the timeout until the backup ends, and the timeout counts again from that end; after a
// second of it the wait is told. A backup whose note does not move for backupStallLimitMs() ends
// the wait: the statement fails busy, naming the desk that copies.
int Connection::waitForLock(void* connection, int tries) {
    constexpr qint64 kSecondNs = 1000000000;
    constexpr qint64 kLookNs = 100000000;  // the claim is looked at every 100 ms
    auto* c = static_cast<Connection*>(connection);
    // A monotonic clock in nanoseconds, so changes to the wall clock do not shorten or lengthen a
    // wait.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // Each look records when it happened and whether a claim is seen; a claim counts only when
    // m_waitsForBackups is set. When a claim has just ended, the timeout restarts from now. While
    // one holds, the look notes the time the note's beat or holder last changed, which is what the
    // stall limit measures.
    auto look = [c, now] {
        const bool before = c->m_backupSeen;
        c->m_backupLookNs = now;
        c->m_backupSeen = c->m_waitsForBackups && backupAnnounced(c->m_path);
        if (!c->m_backupSeen) {
            // The claim ended: this wait's own limit starts again.
            if (before) {
                c->m_busySinceNs = now;
                c->m_pastLimit = false;
                qv::sys::testPoint("wait: backup ended");
            }
            return;
        }
        const BackupClaimNote note = backupClaimNote(c->m_path);
        // The first sight of a claim counts as movement, so the stall clock starts at that look.
        if (!before || note.beat != c->m_backupBeat || note.holder != c->m_backupHolder) {
            c->m_backupMovedNs = now;
            c->m_backupBeat = note.beat;
            c->m_backupHolder = note.holder;
        }
        // The percent is -1 when no note could be read.
        c->m_backupPercent = note.read ? note.percent() : -1;
    };
    // Zero tries marks the first call of a new wait, so the per-wait state is reset here.
    if (tries == 0) {
        c->m_busySinceNs = now;
        c->m_backupSeen = false;
        c->m_pastLimit = false;
        c->m_stalledHolder.clear();
        // Decided once per wait from the statement being stepped; with no statement recorded, the
        // wait counts as a read's.
        c->m_waitWrites = c->m_stepping && writesOrCommits(c->m_stepping);
        look();
        if (c->m_lockWaitNotice) c->m_lockWaitNotice();
    } else if (now - c->m_backupLookNs >= kLookNs) {
        look();
        // A claim whose note has not moved for the limit (60 s by default, so 6e10 ns) ends the
        // wait. Its holder is kept so lastError can name it, and returning 0 makes the engine fail
        // with SQLITE_BUSY.
        if (c->m_backupSeen && now - c->m_backupMovedNs >= backupStallLimitMs() * 1000000) {
            c->m_stalledHolder =
                c->m_backupHolder.isEmpty() ? QStringLiteral("?") : c->m_backupHolder;
            qv::sys::testPoint("wait: backup stalled");
            c->endBackupWait();
            return 0;
        }
        // Passing the timeout while a backup holds is only recorded, once; the wait goes on.
        if (c->m_backupSeen && !c->m_pastLimit &&
            now - c->m_busySinceNs >= qint64(c->m_busyTimeoutMs) * 1000000) {
            c->m_pastLimit = true;
            qv::sys::testPoint("wait: past its limit");
        }
        // Once a second has passed since the wait began with a backup seen, the notice is called
        // at each look, about every 100 ms, with the progress. m_backupTold makes endBackupWait
        // tell the end later.
        if (c->m_backupSeen && now - c->m_busySinceNs >= kSecondNs) {
            const BackupWaitNotice notice = backupWaitNotice();
            if (!c->m_backupTold) qv::sys::testPoint("wait: backup told");
            c->m_backupTold = true;
            if (notice)
                notice(BackupWait{true, c->m_waitWrites, c->m_backupPercent, c->m_backupHolder});
        }
    }
    // With no backup seen, this is the ordinary timeout: with busyTimeoutMs of 5000, the engine
    // gets 0 after 5e9 ns.
    if (!c->m_backupSeen && now - c->m_busySinceNs >= qint64(c->m_busyTimeoutMs) * 1000000) {
        c->endBackupWait();
        return 0;
    }
    thread_local std::minstd_rand jitter(std::random_device{}());
    // The first 10 tries pause 200 to 999 µs and later ones 500 to 2999 µs; each thread seeds its
    // generator once.
    const int pauseUs = tries < 10 ? 200 + int(jitter() % 800) : 500 + int(jitter() % 2500);
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    // Returning 1 asks the engine to try the lock again and call back if it is still busy.
    return 1;
}

DbError Connection::lastError(const QString& sql) const {
    if (!m_db) return DbError(ErrorKind::Inactive, QStringLiteral("Database is not open"));
    DbError e = makeError(sqlite3_errcode(m_db), sqlite3_extended_errcode(m_db),
                          fromUtf8(sqlite3_errmsg(m_db)), sql, sqlite3_system_errno(m_db));
    // Only a Busy error is given the stalled holder's name. The name is cleared after one use, so
    // a later error is not blamed on it.
    if (e.kind() == ErrorKind::Busy && !m_stalledHolder.isEmpty()) e.withHolder(m_stalledHolder);
    m_stalledHolder.clear();
    return e;
}

std::unique_ptr<Connection> Connection::open(const QString& path, const OpenOptions& options) {
    if (options.key.isEmpty())
        throw DbError(ErrorKind::EmptyKey, QStringLiteral("An empty database key is not accepted"));
    // The raw key's text x'<digits>', made once, straight into a secret of its own.
    const Secret rawText = options.rawKey ? internal::rawKeyOf(options.key) : Secret();
    if (options.rawKey && rawText.isEmpty())
        throw DbError(ErrorKind::EmptyKey, QStringLiteral("A raw key must be 64 hex digits"));
    const QFileInfo info(path);
    const bool exists = info.exists();
    if (!exists && !options.create)
        throw DbError(ErrorKind::NotFound, QStringLiteral("Database file not found: %1").arg(path),
                      SQLITE_CANTOPEN);
    // An existing zero-byte file is refused unless create is set, so it is never keyed as a new
    // database by accident.
    if (exists && info.isFile() && info.size() == 0 && !options.create)
        throw DbError(ErrorKind::EmptyFile,
                      QStringLiteral("The database file %1 is empty").arg(path), SQLITE_NOTADB);
    if (!exists && !options.readOnly) {
        // A journal left by a file that is gone would be played back into the new one: it is put
        // aside under a name of its own first.
        const QString journal = path + QStringLiteral("-journal");
        if (QFileInfo::exists(journal)) {
            const QString aside =
                journal + QStringLiteral(".orphan-") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            if (!QFile::rename(journal, aside))
                throw DbError(
                    ErrorKind::CantOpen,
                    QStringLiteral("A journal without its database lies at %1").arg(journal),
                    SQLITE_CANTOPEN);
            qWarning("A journal without its database was put aside as %s", qPrintable(aside));
        }
        // Made here, empty (a valid empty database), so that it is private from its first byte.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }

    std::unique_ptr<Connection> conn(new Connection);
    conn->m_path = path;
    internal::prepareEngine();
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &conn->m_db,
                        internal::connectionFlags(options.readOnly, options.create), nullptr);
    if (rc != SQLITE_OK) {
        // Open can leave a handle even when it fails; its message is read from it before
        // sqlite3_close_v2 frees it.
        DbError e = conn->m_db ? conn->lastError()
                               : makeError(rc, rc, QStringLiteral("Cannot open database"));
        sqlite3_close_v2(conn->m_db);
        conn->m_db = nullptr;
        throw e;
    }
    // Paired with connectionClosed in close(), which every later failure path here goes through.
    internal::connectionOpened(path);
    sqlite3_extended_result_codes(conn->m_db, 1);

    // The key: the raw one given, else the passphrase's as derived once in this process. A file
    // without its salt yet (a new one) is keyed with the passphrase itself: the engine derives
    // its key with the settings stated next, when it writes the first page.
    internal::DerivedKey derived;
    Secret key = rawText;
    // A key is derived only for an existing file, since the salt lives in its first bytes. derived
    // keeps the salt for keepKey.
    if (key.isEmpty() && exists && (derived = internal::deriveKey(conn->m_db, options.key)))
        key = derived.raw;
    // Falls back to the passphrase itself for a new file, a file without a salt, or a failed
    // derivation.
    if (key.isEmpty()) key = options.key;
    if (sqlite3_key(conn->m_db, key.constData(), int(key.size())) != SQLITE_OK ||
        internal::stateCipherSettings(conn->m_db, "main") != SQLITE_OK) {
        DbError e = conn->lastError();
        conn->close();
        throw e;
    }
    // The local copy of the key is cleared once the connection is keyed.
    key.clear();
    conn->m_busyTimeoutMs = options.busyTimeoutMs;
    // The handler gets this Connection, which owns m_db and so outlives every call made on that
    // handle.
    sqlite3_busy_handler(conn->m_db, &Connection::waitForLock, conn.get());

    try {
        // Reading the schema proves the key; a wrong key and a non-database file both fail here
        // with SQLITE_NOTADB, and nothing is written to the file.
        conn->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!options.readOnly) conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Decrypted pages kept between statements: a hotel's working set (rooms, active
        // reservations, the guests they name) stays in memory instead of being read again.
        conn->exec(QStringLiteral("PRAGMA cache_size = -32768"));
        // A new file gets its first page now: a file of zero bytes is never taken for a database.
        if (!exists && !options.readOnly) conn->exec(QStringLiteral("PRAGMA user_version = 0"));
        if (options.attachMemory)
            conn->exec(QStringLiteral("ATTACH DATABASE ':memory:' AS mem KEY ''"));
    } catch (...) {
        // Any failure closes the connection, so no half-opened connection escapes.
        conn->close();
        throw;
    }
    // A key is kept only after the schema read proved it; an empty derived key, from a raw key or
    // a new file, is ignored.
    internal::keepKey(derived, options.key);
    conn->registerFunctions();
    return conn;
}

std::unique_ptr<Connection> Connection::openMemory() {
    std::unique_ptr<Connection> conn(new Connection);
    conn->m_path = QStringLiteral(":memory:");
    internal::prepareEngine();
    // The in-memory database gets no key and no busy handler.
    if (sqlite3_open_v2(":memory:", &conn->m_db, internal::connectionFlags(false, true), nullptr) !=
        SQLITE_OK) {
        DbError e = conn->lastError();
        conn->close();
        throw e;
    }
    sqlite3_extended_result_codes(conn->m_db, 1);
    conn->registerFunctions();
    return conn;
}

Connection::~Connection() {
    close();
}

sqlite3_stmt* Connection::takeIdle(const QString& sql) {
    // The search runs from the back, so the most recently idled statement is taken first; base()
    // converts the reverse iterator for erase.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it)
        if (it->sql == sql) {
            sqlite3_stmt* st = it->stmt;
            m_idle.erase(std::next(it).base());
            return st;
        }
    return nullptr;
}

void Connection::putIdle(const QString& sql, sqlite3_stmt* stmt) {
    // Up to 128 idle statements are kept; beyond that the oldest, at the front, is finalized.
    constexpr size_t kKept = 128;
    // Reset, it holds no lock and no bound value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_idle.size() >= kKept) {
        sqlite3_finalize(m_idle.front().stmt);
        m_idle.erase(m_idle.begin());
    }
    m_idle.push_back(Idle{sql, stmt});
}

void Connection::close() {
    if (!m_db) return;
    m_idle.clear();  // finalized below with every other statement
    sqlite3_stmt* s = nullptr;
    while ((s = sqlite3_next_stmt(m_db, nullptr)) != nullptr) sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    internal::connectionClosed(m_path);
}

sqlite3_file* Connection::mainFile() const {
    sqlite3_file* f = nullptr;
    // A closed connection, or one whose main file has no methods, throws Inactive.
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK ||
        !f || !f->pMethods)
        throw DbError(ErrorKind::Inactive, QStringLiteral("The database file is not open"));
    return f;
}

qint64 Connection::fileSize() const {
    sqlite3_file* f = mainFile();
    sqlite3_int64 size = 0;
    if (const int rc = f->pMethods->xFileSize(f, &size); rc != SQLITE_OK)
        throw makeError(rc, rc, QStringLiteral("Cannot read the size of %1").arg(m_path));
    return size;
}

QByteArray Connection::readFile(qint64 offset, qint64 length) const {
    sqlite3_file* f = mainFile();
    const qint64 size = fileSize();
    // An offset at or past the end, or a length of zero or less, gives empty bytes.
    if (offset >= size || length <= 0) return {};
    // The length is clipped to the end of the file: with a 10 MiB file, offset 8 MiB and length 4
    // MiB, 2 MiB are read.
    QByteArray bytes(int(std::min(length, size - offset)), Qt::Uninitialized);
    const int rc = f->pMethods->xRead(f, bytes.data(), int(bytes.size()), offset);
    // A short read is accepted, because the engine's xRead zero-fills the part it could not read.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        throw makeError(rc, rc, QStringLiteral("Cannot read %1").arg(m_path), {}, errno);
    return bytes;
}

bool Connection::copyFileTo(QFileDevice& out, const std::function<bool(qint64, qint64)>& progress) {
    if (inTransaction())
        throw DbError(ErrorKind::Busy,
                      QStringLiteral("Cannot copy the file while a transaction is open"));
    // In WAL mode the file alone does not hold the database, so it is refused.
    if (scalar(QStringLiteral("PRAGMA journal_mode"))
            .toString()
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("A database in WAL mode is not copied as a file"));
    // The read lock: no writer changes the file meanwhile.
    ReadTransaction read(*this, ReadTransaction::Lock::Now);
    bool whole = false;
    {
        const qint64 total = fileSize();
        // The file is read and written in 4 MiB pieces.
        constexpr qint64 kPiece = 4 << 20;
        // Qt's buffer is flushed first, because the pieces are written straight to the descriptor.
        if (!out.flush()) throw DbError(ErrorKind::IO, out.errorString());
        const int fd = out.handle();
        qint64 done = 0;
        while (done < total) {
            // Progress is asked before each piece; false stops the copy, leaving whole false.
            if (progress && !progress(done, total)) break;
            const QByteArray piece = readFile(done, kPiece);
            if (piece.isEmpty())
                throw DbError(ErrorKind::IO, QStringLiteral("%1 ended early").arg(m_path));
            for (qint64 at = 0; at < piece.size();) {
                // The loop writes until the whole piece is out, retrying after EINTR. A write of 0
                // bytes is treated as ENOSPC.
                const ssize_t n = ::write(fd, piece.constData() + at, size_t(piece.size() - at));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    const int code = n < 0 ? errno : ENOSPC;
                    throw DbError(
                        code == ENOSPC || code == EFBIG ? ErrorKind::DiskFull : ErrorKind::IO,
                        QStringLiteral("Cannot write the copy of %1: %2")
                            .arg(m_path, QString::fromLocal8Bit(std::strerror(code))));
                }
                at += n;
            }
            done += piece.size();
        }
        whole = done >= total;
        // Every byte is read: the lock goes before the copy is synced.
        read.end();
        // Only a whole copy is synced.
        if (whole && ::fdatasync(fd) != 0)
            throw DbError(errno == ENOSPC ? ErrorKind::DiskFull : ErrorKind::IO,
                          QStringLiteral("Cannot write the copy of %1").arg(m_path));
        // The final call reports 100 percent, only for a whole copy.
        if (whole && progress) progress(total, total);
    }
    return whole;
}

void Connection::registerFunctions() {
    // Deterministic functions may be used in indexes and in constant folding.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(m_db, "UUPPER", 1, flags, nullptr, upperFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(m_db, "QV_SEARCHKEY", 1, flags, nullptr, searchKeyFn, nullptr,
                               nullptr, nullptr);
    // These one-argument UPPER and LOWER replace the engine's ASCII-only built-ins on this
    // connection.
    sqlite3_create_function_v2(m_db, "UPPER", 1, flags, nullptr, upperFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(m_db, "LOWER", 1, flags, nullptr, lowerFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_collation_v2(m_db, "UNOCASE", SQLITE_UTF8, nullptr, unicodeNoCase, nullptr);
    // -1 lets QV_VALUES take any number of arguments.
    sqlite3_create_function_v2(m_db, "QV_VALUES", -1, flags, nullptr, valuesFn, nullptr, nullptr,
                               nullptr);
    internal::registerCents(m_db);
    // Each commit is counted; returning 0 lets the commit go ahead.
    sqlite3_commit_hook(
        m_db,
        [](void* self) {
            ++static_cast<Connection*>(self)->m_commits;
            return 0;
        },
        this);
}

int Connection::exec(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, Statement::Reuse::Yes);
    if (!params.isEmpty()) st.bindAll(params);
    return st.exec();
}

void Connection::execScript(const QString& script) {
    if (!m_db) throw DbError(ErrorKind::Inactive, QStringLiteral("Database is not open"));
    // Each statement of the script is prepared, stepped to the end and finalized in turn.
    const QByteArray utf8 = script.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, p, int(end - p), &st, &tail) != SQLITE_OK)
            throw lastError(QString::fromUtf8(p, int(std::min<qsizetype>(end - p, 400))));
        const QString text = QString::fromUtf8(p, int(tail - p)).trimmed();
        p = tail;
        if (!st) continue;  // blank or comment only
        int rc;
        // m_stepping is set here as in Statement::step, so a lock wait during the script is
        // classed the same way.
        m_stepping = st;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        m_stepping = nullptr;
        endBackupWait();
        if (rc != SQLITE_DONE) {
            DbError e = lastError(text);
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
    }
}

int Connection::execBatch(const QString& sql, const QVariantMap& values) {
    if (!m_db) throw DbError(ErrorKind::Inactive, QStringLiteral("Database is not open"));
    const QByteArray utf8 = sql.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    int total = 0;
    while (p < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, p, int(end - p), &raw, &tail) != SQLITE_OK)
            throw lastError(QString::fromUtf8(p, int(std::min<qsizetype>(end - p, 400))));
        const QString text = QString::fromUtf8(p, int(tail - p)).trimmed();
        p = tail;
        if (!raw) continue;
        // The first prepare only finds the statement's extent. It is prepared again through
        // Statement, so binding and errors go through it.
        sqlite3_finalize(raw);
        Statement st(*this, text);
        for (int i = 1; i <= st.parameterCount(); ++i) {
            QString name = st.parameterName(i);
            // A positional parameter, ? or ?NNN, is looked up by its index, so "?3" looks up "3".
            // A named one, such as ":id", is looked up as "id" and then as ":id".
            if (name.isEmpty() || name.startsWith(QLatin1Char('?')))
                name = QString::number(i);
            else
                name = name.mid(1);
            auto it = values.constFind(name);
            if (it == values.constEnd()) it = values.constFind(QLatin1Char(':') + name);
            if (it == values.constEnd())
                throw DbError(ErrorKind::Sql, QStringLiteral("No value for parameter %1").arg(name))
                    .withSql(text);
            st.bind(i, it.value());
        }
        // The sum adds each statement's sqlite3_changes.
        total += st.exec();
    }
    return total;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, Statement::Reuse::Yes);
    if (!params.isEmpty()) st.bindAll(params);
    // Gives the first column of the first row, or an invalid QVariant when there is no row.
    if (!st.step()) return QVariant();
    return st.value(0);
}

int Connection::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}
qint64 Connection::totalChanges() const {
    return m_db ? sqlite3_total_changes(m_db) : 0;
}
qint64 Connection::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool Connection::inTransaction() const {
    // Autocommit is off only while a transaction is open.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Connection::begin() {
    // IMMEDIATE takes the write lock at once; writesOrCommits classes its wait as a write's.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit() {
    // Outside a transaction, commit and rollback do nothing.
    if (inTransaction()) exec(QStringLiteral("COMMIT"));
}

void Connection::rollback() {
    if (inTransaction()) exec(QStringLiteral("ROLLBACK"));
}

QStringList Connection::tables(const QString& schema) const {
    QStringList out;
    auto* self = const_cast<Connection*>(this);
    // The escaped LIKE leaves out the engine's own sqlite_ tables; the schema name is quoted as an
    // identifier.
    Statement st(*self, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND "
                                       "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                            .arg(quoteIdent(schema)));
    while (st.step()) out << st.value(0).toString();
    return out;
}

bool Connection::tableExists(const QString& table, const QString& schema) const {
    auto* self = const_cast<Connection*>(this);
    // The table name is compared without case.
    return self->scalar(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type='table' "
                                       "AND name = ? COLLATE NOCASE")
                            .arg(quoteIdent(schema)),
                        {table})
               .toLongLong() > 0;
}

int Connection::schemaVersion() const {
    if (!m_db) return -1;
    auto* self = const_cast<Connection*>(this);
    Statement st(*self, QStringLiteral("PRAGMA schema_version"), Statement::Reuse::Yes);
    // Gives -1 when the connection is closed or no row comes back.
    return st.step() ? int(st.value(0).toLongLong()) : -1;
}

QVector<ColumnInfo> Connection::columns(const QString& table, const QString& schema) const {
    // Kept until the schema changes (on this connection or another one on the same file); the
    // in-memory schema has a version of its own.
    const int version = schemaVersion();
    // The cache key is "schema.table" in lower case.
    const QString key = schema.toLower() + QLatin1Char('.') + table.toLower();
    // schema_version is main's, so a change drops the whole cache. An entry for any other schema
    // is always read again, because its changes do not move that version.
    if (version != m_columnsVersion ||
        schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0) {
        if (version != m_columnsVersion) m_columnsCache.clear();
        m_columnsVersion = version;
        if (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
            m_columnsCache.remove(key);
    }
    auto it = m_columnsCache.constFind(key);
    if (it != m_columnsCache.constEnd()) return it.value();
    QVector<ColumnInfo> out;
    auto* self = const_cast<Connection*>(this);
    Statement st(
        *self,
        QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdent(schema), quoteIdent(table)));
    while (st.step()) {
        ColumnInfo c;
        c.name = st.value(1).toString();
        c.declaredType = st.value(2).toString();
        c.width = declaredWidth(c.declaredType);
        c.notNull = st.value(3).toLongLong() != 0;
        c.defaultValue = st.value(4);
        c.primaryKey = int(st.value(5).toLongLong());
        out << c;
    }
    // An empty result, such as a missing table, is not cached.
    if (!out.isEmpty()) m_columnsCache.insert(key, out);
    return out;
}

QVector<IndexInfo> Connection::indexes(const QString& table, const QString& schema) const {
    QVector<IndexInfo> out;
    auto* self = const_cast<Connection*>(this);
    Statement list(
        *self,
        QStringLiteral("PRAGMA %1.index_list(%2)").arg(quoteIdent(schema), quoteIdent(table)));
    while (list.step()) {
        IndexInfo ix;
        ix.name = list.value(1).toString();
        ix.table = table;
        ix.unique = list.value(2).toLongLong() != 0;
        Statement cols(*self, QStringLiteral("PRAGMA %1.index_info(%2)")
                                  .arg(quoteIdent(schema), quoteIdent(ix.name)));
        while (cols.step()) ix.columns << cols.value(2).toString();
        out << ix;
    }
    return out;
}

void Connection::exportTo(const QString& targetPath, const Secret& key, bool rawKey) {
    if (key.isEmpty())
        throw DbError(ErrorKind::EmptyKey, QStringLiteral("An empty database key is not accepted"));
    // A raw key becomes its x'...' text; a passphrase is used as given.
    const Secret k = rawKey ? internal::rawKeyOf(key) : key;
    if (k.isEmpty())
        throw DbError(ErrorKind::EmptyKey, QStringLiteral("A raw key must be 64 hex digits"));
    if (QFileInfo::exists(targetPath))
        throw DbError(ErrorKind::CantOpen,
                      QStringLiteral("Export target already exists: %1").arg(targetPath));
    if (inTransaction())
        throw DbError(ErrorKind::Busy, QStringLiteral("Cannot export while a transaction is open"));
    // ATTACH opens the target with this connection's flags, which lack "create" for an existing
    // file: an empty file is a valid empty database, so make one first.
    {
        QFile target(targetPath);
        // NewOnly fails if the file appeared since the check above; the file is created readable
        // and writable by the owner only.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                         QFile::ReadOwner | QFile::WriteOwner))
            throw DbError(ErrorKind::CantOpen, QStringLiteral("Cannot create export target %1: %2")
                                                   .arg(targetPath, target.errorString()));
    }
    // The key's own bytes, as sqlite3_key had them, never re-encoded: bound as a blob that stays
    // in its secret (the engine copies a bound value into memory it frees unwiped), on a statement
    // of its own, finalized at once. Then the files' settings on the new schema.
    {
        const QByteArray target = targetPath.toUtf8();
        sqlite3_stmt* st = nullptr;
        int rc =
            sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS qv_export KEY ?2", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_blob(st, 2, k.constData(), int(k.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        std::optional<DbError> failed;
        if (rc != SQLITE_DONE) failed = lastError();
        sqlite3_finalize(st);
        // If the settings fail, the attached target is detached before the error is thrown.
        if (!failed && internal::stateCipherSettings(m_db, "qv_export") != SQLITE_OK) {
            failed = lastError();
            try {
                exec(QStringLiteral("DETACH DATABASE qv_export"));
            } catch (...) {
            }
        }
        if (failed) {
            // The file made above is removed on any failure to attach.
            QFile::remove(targetPath);
            throw *failed;
        }
    }
    try {
        // One transaction over the whole copy, so that it is a consistent snapshot.
        exec(QStringLiteral("BEGIN"));
        scalar(QStringLiteral("SELECT sqlcipher_export('qv_export')"));
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Cleanup steps swallow their own errors, so the original error is the one rethrown.
        try {
            rollback();
        } catch (...) {
        }
        try {
            exec(QStringLiteral("DETACH DATABASE qv_export"));
        } catch (...) {
        }
        QFile::remove(targetPath);
        throw;
    }
    exec(QStringLiteral("DETACH DATABASE qv_export"));
}

void Connection::interrupt() {
    // Running statements on this handle then fail with SQLITE_INTERRUPT, which maps to
    // Interrupted.
    if (m_db) sqlite3_interrupt(m_db);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& conn) : m_conn(conn) {
    if (conn.inTransaction()) {
        // Nested transactions become numbered savepoints, qv_sp1, qv_sp2 and so on, from the
        // connection's counter.
        m_savepoint = QStringLiteral("qv_sp%1").arg(++conn.m_savepoint);
        conn.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        conn.begin();
    }
}

Transaction::~Transaction() {
    // A transaction that was neither committed nor rolled back is rolled back here, and its errors
    // are swallowed.
    if (m_done) return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::commit() {
    if (m_done) return;
    if (m_savepoint.isEmpty())
        m_conn.commit();
    else
        m_conn.exec(QStringLiteral("RELEASE ") + m_savepoint);
    // Marked done only after success, so a failed commit is rolled back by the destructor.
    m_done = true;
}

void Transaction::rollback() {
    if (m_done) return;
    // Marked done first, so a rollback that throws is not tried again by the destructor.
    m_done = true;
    if (m_savepoint.isEmpty()) {
        m_conn.rollback();
    } else if (m_conn.inTransaction()) {
        m_conn.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        // ROLLBACK TO keeps the savepoint open, so RELEASE then removes it.
        m_conn.exec(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

// ---------------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection& conn, Lock lock) : m_conn(conn) {
    // Inside an existing transaction this object begins nothing and owns nothing, so end() does
    // nothing.
    if (conn.inTransaction()) return;
    conn.exec(QStringLiteral("BEGIN DEFERRED"));
    m_own = true;
    // A deferred BEGIN takes no lock by itself; reading the schema takes the read lock now.
    if (lock == Lock::Now) {
        try {
            (void)conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (...) {
            try {
                end();
            } catch (...) {
            }
            throw;
        }
    }
}

ReadTransaction::~ReadTransaction() {
    try {
        end();
    } catch (...) {
    }
}

void ReadTransaction::end() {
    if (!m_own) return;
    m_own = false;
    // Rolling back ends the read transaction, since it wrote nothing.
    m_conn.rollback();
}

}  // namespace qv::db
