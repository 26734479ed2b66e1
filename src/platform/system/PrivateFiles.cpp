/*
 * Restricts a folder tree to its owner and sets the process umask so that later files are created
 * the same way, returning the folders where tightening failed. tighten uses lstat, so symbolic
 * links are skipped and never followed.
 */
#include "platform/system/PrivateFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace qv::sys {

namespace {

// False when the entry needed tightening and could not be.
bool tighten(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
    // For example, a file at 0664 becomes 0600 and one at 0444 becomes 0400; a folder at 0755
    // becomes 0700, while one at 0500 is left as it is because it has nothing beyond 0700.
    const mode_t wanted = S_ISDIR(st.st_mode) ? (S_IRWXU) : (S_IRUSR | S_IWUSR);
    const mode_t kept = st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    // Only rights are taken away: a file without write for its owner stays so.
    const mode_t target = S_ISDIR(st.st_mode) ? wanted : (kept & wanted);
    if ((kept & ~target) == 0) return true;
    return ::chmod(p.constData(), target) == 0;
}

}  // namespace

QStringList makePrivate(const QString& folder) {
    ::umask(S_IRWXG | S_IRWXO);
    QStringList loose;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return loose;
    if (!tighten(folder)) loose << QDir::cleanPath(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (tighten(path)) continue;
        // A failed file is reported by its parent folder; each folder is listed only once.
        const QString where =
            it.fileInfo().isDir() ? QDir::cleanPath(path) : it.fileInfo().absolutePath();
        if (!loose.contains(where)) loose << where;
    }
    return loose;
}

}  // namespace qv::sys
