#include "RawFloor.h"

#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DataFiles.h"
#include "platform/archive/Zip.h"
#include "platform/db/CipherKey.h"
#include "platform/db/Engine.h"

namespace bench {

RawDb::RawDb(const QString& file, bool mem) {
    // Opened as the program opens its own.
    qv::db::internal::prepareEngine();
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db,
                        qv::db::internal::connectionFlags(false, false), nullptr) != SQLITE_OK)
        fail("open");
    const QByteArray pass = passphrase();
    if (pass.isEmpty()) throw std::runtime_error("no data file made yet: no passphrase");
    const qv::db::internal::DerivedKey key = qv::db::internal::deriveKey(m_db, pass);
    if (!key || sqlite3_key(m_db, key.raw.constData(), int(key.raw.size())) != SQLITE_OK ||
        qv::db::internal::stateCipherSettings(m_db, "main") != SQLITE_OK)
        fail("key");
    sqlite3_busy_timeout(m_db, 10000);
    // The program's money measure, which its queries compare on: the floor computes it too.
    qv::db::internal::registerCents(m_db);
    exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA cache_size = -32768"));
    if (mem) exec(QStringLiteral("ATTACH DATABASE ':memory:' AS mem KEY ''"));
}

RawDb::~RawDb() {
    for (sqlite3_stmt* st : std::as_const(m_statements)) sqlite3_finalize(st);
    sqlite3_close_v2(m_db);
}

void RawDb::fail(const char* what) const {
    throw std::runtime_error(std::string("raw floor: ") + what + ": " +
                             (m_db ? sqlite3_errmsg(m_db) : "no connection"));
}

sqlite3_stmt* RawDb::prepared(const QString& sql, const QVariantList& params) {
    sqlite3_stmt*& st = m_statements[sql];
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) !=
            SQLITE_OK) {
            m_statements.remove(sql);
            fail("prepare");
        }
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) fail("bind");
    }
    return st;
}

int RawDb::exec(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* st = prepared(sql, params);
    int rows = 0;
    qint64 sink = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    sink += qint64(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    sink += sqlite3_column_bytes(st, i) + (sqlite3_column_text(st, i) ? 1 : 0);
            }
    }
    if (rc != SQLITE_DONE) fail("step");
    sqlite3_reset(st);
    static volatile qint64 kept = 0;  // the values read are used
    kept = kept + sink;
    return rows;
}

QVariant RawDb::scalar(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* st = prepared(sql, params);
    QVariant out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER:
                out = qint64(sqlite3_column_int64(st, 0));
                break;
            case SQLITE_FLOAT:
                out = sqlite3_column_double(st, 0);
                break;
            case SQLITE_NULL:
                break;
            default:
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                        sqlite3_column_bytes(st, 0));
        }
    else if (rc != SQLITE_DONE)
        fail("step");
    sqlite3_reset(st);
    return out;
}

std::vector<QStringList> RawDb::rows(const QString& sql, const QVariantList& params,
                                     QStringList* heads) {
    sqlite3_stmt* st = prepared(sql, params);
    std::vector<QStringList> out;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                   sqlite3_column_bytes(st, i));
        out.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) fail("step");
    if (heads) {
        heads->clear();
        for (int i = 0; i < n; ++i) *heads << QString::fromUtf8(sqlite3_column_name(st, i));
    }
    sqlite3_reset(st);
    return out;
}

void RawDb::replay(const QStringList& statements) {
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const QString& sql : statements) exec(sql);
    exec(QStringLiteral("COMMIT"));
}

QStringList writesOf(sqlite3* db, const std::function<void()>& action) {
    QStringList writes;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* into, void* p, void* x) -> int {
            auto* st = static_cast<sqlite3_stmt*>(p);
            if (std::strncmp(static_cast<const char*>(x), "--", 2) == 0 ||  // inside a trigger
                sqlite3_stmt_readonly(st))
                return 0;
            if (char* sql = sqlite3_expanded_sql(st)) {
                const QString text = QString::fromUtf8(sql);
                sqlite3_free(sql);
                static const QRegularExpression control(
                    QStringLiteral("^\\s*(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\\b"),
                    QRegularExpression::CaseInsensitiveOption);
                if (!control.match(text).hasMatch()) static_cast<QStringList*>(into)->append(text);
            }
            return 0;
        },
        &writes);
    try {
        action();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return writes;
}

void copyThroughEngine(sqlite3* db, const QString& copy) {
    const auto exec = [db](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    };
    try {
        exec("BEGIN");
        exec("SELECT count(*) FROM sqlite_master");  // the read lock
        sqlite3_file* f = nullptr;
        sqlite3_int64 size = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
            !f->pMethods || f->pMethods->xFileSize(f, &size) != SQLITE_OK)
            throw std::runtime_error("no file handle");
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the copy");
        std::vector<char> piece(4 << 20);
        for (sqlite3_int64 at = 0; at < size;) {
            const int n = int(std::min<sqlite3_int64>(sqlite3_int64(piece.size()), size - at));
            if (f->pMethods->xRead(f, piece.data(), n, at) != SQLITE_OK ||
                out.write(piece.data(), n) != n)
                throw std::runtime_error("the copy failed");
            at += n;
        }
        // Every byte is read: the lock goes before the copy is synced, as the program does.
        exec("ROLLBACK");
        if (!out.flush() || ::fdatasync(out.handle()) != 0)
            throw std::runtime_error("the copy was not synced");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void checkedBackupFloor(const QString& folder, const std::function<void(const QString&)>& copy,
                        const std::function<QString(const QString&)>& check) {
    const QString image = folder + QStringLiteral("/floor.ABS");
    const QString archive = folder + QStringLiteral("/floor.zip");
    copy(image);
    QString checked;
    std::thread checking([&] { checked = check(image); });
    qv::archive::ZipWriter zip(archive);
    zip.setCompressionLevel(0);
    const bool written =
        zip.addFile(QStringLiteral("Quarvel.ABS"), image) && zip.commit([&](const QString& path) {
            qv::archive::ZipReader reader(path);
            if (!reader.matches(QStringLiteral("Quarvel.ABS"), image))
                return QStringLiteral("read back: ") + reader.errorString();
            checking.join();
            return checked == QLatin1String("ok") ? QString() : checked;
        });
    if (checking.joinable()) checking.join();
    QFile::remove(image);
    QFile::remove(archive);
    if (!written)
        throw std::runtime_error("floor backup failed: " + zip.errorString().toStdString());
}

}  // namespace bench
