#include "platform/system/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/system/DeskLock.h"

namespace qv::sys {

namespace {

// The stamp every working file's name starts with.
constexpr char kStamp[] = ".quarvel-";

}  // namespace

QString ScratchFile::nameTemplate(const QString& folder, const QString& prefix) {
    return QDir(folder).filePath(QLatin1String(kStamp) + prefix + QStringLiteral("XXXXXX"));
}

bool ScratchFile::markInUse(int fd) {
    return lockFirstByte(fd, F_WRLCK);
}

ScratchFile::ScratchFile(const QString& folder, const QString& prefix)
    : m_file(nameTemplate(folder, prefix)) {
    m_file.setAutoRemove(false);
}

bool ScratchFile::open() {
    // Asking for the name gives a file made without one (O_TMPFILE) its name: a copy is found
    // by it.
    if (!m_file.open() || m_file.fileName().isEmpty()) return false;
    if (markInUse(m_file.handle())) return true;
    m_file.remove();
    return false;
}

ScratchFile::~ScratchFile() {
    if (!m_file.isOpen()) return;
    for (qint64 size = m_file.size(); size > 0;) {
        size = std::max<qint64>(0, size - m_piece);
        if (!m_file.resize(size) || ::fdatasync(m_file.handle()) != 0) break;
    }
    m_file.remove();
}

int ScratchFile::removeStale(const QString& folder, const QString& prefix) {
    QDir dir(folder);
    dir.setNameFilters({QLatin1String(kStamp) + prefix + QStringLiteral("??????")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : dir.entryList()) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Taken only when no program holds it: a copy in use is left alone.
        if (lockFirstByte(fd, F_WRLCK) && ::unlink(path.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace qv::sys
