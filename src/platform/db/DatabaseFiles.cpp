/*
 * A process-wide registry counts open connections per absolute path, alongside one file the
 * program names as its database. place() resolves a path the way the system reaches it. same()
 * then compares two places by path, or by device and inode when both exist. isDatabaseFile checks
 * a path against each guarded file and its companions. openConnections adds up the counts of every
 * key that reaches the same file.
 */
#include "platform/db/DatabaseFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include "platform/system/DeskLock.h"

namespace qv::db {
namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, int> open;  // absolute path -> connections
    QString named;
};

Registry& registry() {
    // This function-local static is created once, on first use, and C++ makes that creation
    // thread-safe.
    static Registry r;
    return r;
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A path as the system reaches it: links followed (also a link to a file not made yet), the
// folders canonical; for a file that exists, its device and inode too.
struct Place {
    QString path;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

Place place(const QString& path) {
    QString p = absolute(path);
    // At most 40 hops, so a loop of links still ends.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(p);
        if (!fi.isSymLink()) break;
        p = absolute(fi.symLinkTarget());
    }
    Place r;
    struct stat st {};
    // stat follows any links that are left; on success the file is described by its canonical
    // path, or by p when that cannot be resolved.
    if (::stat(QFile::encodeName(p).constData(), &st) == 0) {
        r.exists = true;
        r.dev = st.st_dev;
        r.ino = st.st_ino;
        const QString canonical = QFileInfo(p).canonicalFilePath();
        r.path = canonical.isEmpty() ? p : canonical;
        return r;
    }
    // For a missing file only the folder is canonical, so a file not made yet under a linked
    // folder, such as /link/a.db with /link pointing to /srv, becomes /srv/a.db.
    const QFileInfo fi(p);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    r.path = folder.isEmpty() ? p : folder + QLatin1Char('/') + fi.fileName();
    return r;
}

bool same(const Place& a, const Place& b) {
    // Equal paths match even when the file is missing; a hard link matches only by device and
    // inode.
    if (a.path == b.path) return true;
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

QStringList guarded() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList files = r.open.keys();
    if (!r.named.isEmpty() && !files.contains(r.named)) files << r.named;
    return files;
}

}  // namespace

QStringList companionFiles(const QString& databasePath) {
    return {databasePath + QStringLiteral("-journal"), databasePath + QStringLiteral("-wal"),
            databasePath + QStringLiteral("-shm"), qv::sys::DeskLock::lockPath(databasePath)};
}

void nameDatabaseFile(const QString& path) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // An empty path clears the name.
    r.named = path.isEmpty() ? QString() : absolute(path);
}

bool isDatabaseFile(const QString& path, const QStringList& alsoThese) {
    if (path.isEmpty()) return false;
    const Place candidate = place(path);
    // Every guarded file and each of its companions is placed anew on each call.
    for (const QString& db : guarded() + alsoThese) {
        if (same(candidate, place(db))) return true;
        for (const QString& companion : companionFiles(db))
            if (same(candidate, place(companion))) return true;
    }
    return false;
}

QString realDatabasePath(const QString& path) {
    // A missing file has no canonical path, so it falls back to the cleaned absolute path.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? absolute(path) : real;
}

int openConnections(const QString& databasePath) {
    const Place wanted = place(databasePath);
    Registry& r = registry();
    QHash<QString, int> open;
    {
        QMutexLocker lock(&r.mutex);
        // The map is copied under the lock, and place's file system calls run outside it.
        open = r.open;
    }
    int n = 0;
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        if (same(wanted, place(it.key()))) n += it.value();
    return n;
}

namespace internal {

void connectionOpened(const QString& path) {
    // An empty path, or a name starting with ':' such as ":memory:", is never counted.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':'))) return;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    ++r.open[absolute(path)];
}

void connectionClosed(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char(':'))) return;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = absolute(path);
    auto it = r.open.find(key);
    // The entry goes at zero; closing a path that was never counted changes nothing.
    if (it != r.open.end() && --it.value() <= 0) r.open.erase(it);
}

}  // namespace internal
}  // namespace qv::db
