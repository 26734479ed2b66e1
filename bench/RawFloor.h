#pragma once

#include <sqlite3.h>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// The floors' connection: the engine's own C API on a data file, keyed as the program keys its
// connections (its passphrase's key in the raw form through sqlite3_key, the files' cipher
// settings stated, a rollback journal, the same page cache), with nothing of the program's data
// layer between. Statements are prepared
// once per text, as the program's own are.
namespace bench {

class RawDb {
public:
    // With mem, an in-memory schema "mem" attached as the program attaches it.
    explicit RawDb(const QString& file, bool mem = false);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* handle() const { return m_db; }
    qint64 lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
    // Runs a statement to its end with its values bound; every column of every row is read as
    // the engine gives it. Returns the rows stepped.
    int exec(const QString& sql, const QVariantList& params = {});
    // The statements in one transaction of its own.
    void replay(const QStringList& statements);
    // The first column of the first row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // The rows as texts, with the names of the columns.
    std::vector<QStringList> rows(const QString& sql, const QVariantList& params,
                                  QStringList* heads);

private:
    sqlite3_stmt* prepared(const QString& sql, const QVariantList& params);
    [[noreturn]] void fail(const char* what) const;
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

// The statements that changed the file while `action` ran on db, as the engine ran them (their
// values written in), without transaction control or what triggers ran: the same writes, for a
// floor to replay raw.
QStringList writesOf(sqlite3* db, const std::function<void()>& action);

// The bytes of db's file as they lie on disk copied to `copy` through the engine's own file
// handle under one read transaction (no descriptor of ours on the file), then synced. Closes db,
// also when it throws.
void copyThroughEngine(sqlite3* db, const QString& copy);

// A checked backup on the bare engine, as the program makes one: `copy` writes the copy of one
// moment to the path it is given, `check` judges that copy ("ok" when sound) beside the storing
// of it in a zip, and the archive is read back against the copy. The copy and the zip are
// removed; throws when any step fails.
void checkedBackupFloor(const QString& folder, const std::function<void(const QString&)>& copy,
                        const std::function<QString(const QString&)>& check);

}  // namespace bench
