#include "platform/system/DeskLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace qv::sys {
namespace {

QString absolute(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

}  // namespace

DeskLock::~DeskLock() {
    release();
}

QString DeskLock::lockPath(const QString& databasePath) {
    // Beside the file itself, however it is reached (a link, a linked folder): every program on
    // the file meets at one lock file.
    const QString real = QFileInfo(databasePath).canonicalFilePath();
    const QFileInfo fi(real.isEmpty() ? databasePath : real);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".lck"));
}

bool lockFirstByte(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool DeskLock::lock(short type) {
    // Locks of the open file description: two holds in one process conflict like two processes.
    const bool ok = lockFirstByte(m_fd, type);
    m_busy = !ok && (errno == EAGAIN || errno == EACCES);
    if (ok) m_exclusive = type == F_WRLCK;
    return ok;
}

bool DeskLock::holdShared(const QString& databasePath) {
    const QString path = lockPath(databasePath);
    m_busy = false;
    if (m_fd >= 0 && path == m_path) return lock(F_RDLCK);
    release();
    // Whoever may open the database may take its lock: the lock file has the database's rights.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(QFile::encodeName(databasePath).constData(), &st) == 0)
        mode = st.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0)
        ::fchmod(fd, mode);  // made now: the mask of the process does not narrow it
    else
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    m_fd = fd;
    m_path = path;
    if (lock(F_RDLCK)) return true;
    const bool busy = m_busy;
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_busy = busy;
    return false;
}

void DeskLock::release() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_exclusive = false;
}

bool DeskLock::tryExclusive(const QString& databasePath) {
    if (m_fd < 0 || lockPath(databasePath) != m_path) {
        if (!holdShared(databasePath)) return false;
    }
    return lock(F_WRLCK);
}

void DeskLock::backToShared() {
    if (m_fd >= 0) lock(F_RDLCK);
}

bool DeskLock::exclusiveOn(const QString& databasePath) const {
    return m_fd >= 0 && m_exclusive && absolute(lockPath(databasePath)) == absolute(m_path);
}

}  // namespace qv::sys
