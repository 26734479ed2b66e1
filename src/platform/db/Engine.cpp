#include "platform/db/Engine.h"

#include "platform/format/Money.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <mutex>
#include <string>

namespace qv::db::internal {

namespace {

int askedMajor = 0;

void centsFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            sqlite3_result_int64(ctx, qv::money::cents(sqlite3_value_double(argv[0])));
            return;
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
            sqlite3_result_int64(
                ctx,
                qv::money::cents(QVariant(QString::fromUtf8(text, sqlite3_value_bytes(argv[0])))));
        }
    }
}

QByteArray firstValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// "3.4.1", "4.5.6 community": the number before the first dot.
int majorOf(const QByteArray& version) {
    bool ok = false;
    const int major = version.left(version.indexOf('.')).trimmed().toInt(&ok);
    return ok && major > 0 ? major : 0;
}

// The files' settings as statements of an engine of this major version: on a schema ("main",
// an attached one), or as the engine's defaults when schema is null.
std::string settingsSql(int major, const char* schema) {
    const std::string on = schema ? "PRAGMA " + std::string(schema) + "." : "PRAGMA ";
    const std::string cipher = schema ? on + "cipher_" : on + "cipher_default_";
    if (major >= 4) return cipher + "compatibility = 3;";
    const std::string rounds = schema ? on + "kdf_iter" : cipher + "kdf_iter";
    return cipher + "page_size = " + std::to_string(kPageBytes) + "; " + rounds + " = " +
           std::to_string(kKdfRounds) + "; " + cipher + "use_hmac = ON;";
}

}  // namespace

bool prepareEngine() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused once started: harmless
        started = sqlite3_initialize() == SQLITE_OK;
        sqlite3* db = nullptr;
        if (!started ||
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return;
        }
        askedMajor = majorOf(firstValue(db, "PRAGMA cipher_version"));
        // As defaults, the settings also hold for a schema attached with a key or with the main
        // schema's (whose schema is read at once, before it could be told).
        if (sqlite3_exec(db, settingsSql(askedMajor, nullptr).c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            qWarning("The engine refused the files' cipher settings as its defaults: %s",
                     sqlite3_errmsg(db));
        sqlite3_close_v2(db);
    });
    return started;
}

int cipherMajorVersion() {
    prepareEngine();
    return askedMajor;
}

int stateCipherSettings(sqlite3* db, const char* schema) {
    return sqlite3_exec(db, settingsSql(cipherMajorVersion(), schema).c_str(), nullptr, nullptr,
                        nullptr);
}

int connectionFlags(bool readOnly, bool create) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    return flags | SQLITE_OPEN_NOMUTEX;
}

int registerCents(sqlite3* db) {
    return sqlite3_create_function_v2(db, qv::money::kCentsFunction, 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, centsFn, nullptr,
                                      nullptr, nullptr);
}

}  // namespace qv::db::internal
