#include "platform/system/LockClaim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/system/DeskLock.h"

namespace qv::sys {
namespace {

// The claims' bytes start here: the workstations' lock is the file's first byte.
constexpr off_t kFirstClaim = off_t(1) << 30;

// The notes of the claims' holders: a page past the first byte, far below the claims' bytes.
constexpr off_t kFirstNote = 4096;

// `cmd` (F_OFD_SETLK or F_OFD_GETLK) for a write lock on claim `number`'s byte, retried when a
// signal interrupts it; `fl` holds the answer.
int claimByte(int fd, int cmd, qint64 number, struct flock& fl) {
    fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kFirstClaim + off_t(number);
    fl.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, cmd, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

LockClaim::~LockClaim() {
    release();
}

bool LockClaim::take(const QString& databasePath, qint64 number) {
    release();
    if (number < 0) return false;
    const QByteArray name = QFile::encodeName(DeskLock::lockPath(databasePath));
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // As the workstations' lock makes it: with the database's rights.
        mode_t mode = S_IRUSR | S_IWUSR;
        struct stat st {};
        if (::stat(QFile::encodeName(databasePath).constData(), &st) == 0)
            mode = st.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    }
    if (fd < 0) return false;
    struct flock fl {};
    if (claimByte(fd, F_OFD_SETLK, number, fl) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool LockClaim::heldElsewhere(const QString& databasePath, qint64 number) {
    if (number < 0) return false;
    const QByteArray name = QFile::encodeName(DeskLock::lockPath(databasePath));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    const int rc = claimByte(fd, F_OFD_GETLK, number, fl);
    ::close(fd);  // closing this open file drops no OFD lock of another
    return rc == 0 && fl.l_type != F_UNLCK;
}

bool LockClaim::writeNote(int slot, const QByteArray& note) {
    if (m_fd < 0 || slot < 0 || slot >= 16 || note.size() > kNoteSize) return false;
    QByteArray whole = note;
    whole.append(QByteArray(kNoteSize - note.size(), '\0'));
    const off_t at = kFirstNote + off_t(slot) * kNoteSize;
    for (qsizetype done = 0; done < whole.size();) {
        const ssize_t n =
            ::pwrite(m_fd, whole.constData() + done, size_t(whole.size() - done), at + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

QByteArray LockClaim::readNote(const QString& databasePath, int slot) {
    if (slot < 0 || slot >= 16) return {};
    const QByteArray name = QFile::encodeName(DeskLock::lockPath(databasePath));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return {};
    QByteArray note(kNoteSize, '\0');
    ssize_t n;
    do {
        n = ::pread(fd, note.data(), size_t(note.size()), kFirstNote + off_t(slot) * kNoteSize);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return {};
    note.truncate(n);
    const qsizetype end = note.indexOf('\0');
    if (end >= 0) note.truncate(end);
    return note;
}

void LockClaim::release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // an OFD lock ends when its open file is closed
    m_fd = -1;
}

}  // namespace qv::sys
