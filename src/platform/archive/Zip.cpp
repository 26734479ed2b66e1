/*
 * Writes and reads zip archives through libzip. ZipWriter opens a libzip handle lazily on a hidden
 * temporary file beside the target. commit() closes that handle, which is when libzip reads and
 * compresses the sources; it then flushes the file, sets its permissions, optionally verifies it,
 * and renames it over the target. Every failure goes through fail(), which keeps the first message
 * and leaves the writer spent. ZipReader opens an archive read-only and can stream an entry into
 * memory, into a file through QSaveFile, or byte by byte against a file on disk.
 */
#include "platform/archive/Zip.h"

#include "platform/db/DatabaseFiles.h"

#include <algorithm>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv::archive {
namespace {

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// zip_open reports failure only as an integer code. Wrapping that code in a zip_error_t yields
// libzip's message text, and zip_error_fini releases it.
QString openErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = zipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

// Only whole segments are compared: "a/../b" is refused, while "a..b" and "x/..y" are accepted.
bool validEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    return true;
}

// Flushes a written file to the disk before it replaces another.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Returns false with errno left set, so commit can record errno as the system error.
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The 22 bytes of an archive without entries (libzip writes no file for one).
QByteArray emptyArchive() {
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    return eocd;
}

}  // namespace

// ---------------------------------------------------------------- ZipWriter

ZipWriter::ZipWriter(const QString& archivePath) : m_target(archivePath) {}

// An unclosed handle is discarded without being written, and any temporary file still named is
// removed. A writer dropped before commit, or after a failed commit, therefore leaves nothing
// behind.
ZipWriter::~ZipWriter() {
    if (m_zip) zip_discard(m_zip);
    if (!m_temp.isEmpty()) QFile::remove(m_temp);
}

// Only the first message is kept; later failures just keep m_failed set. It returns false so that
// callers can write "return fail(...)".
bool ZipWriter::fail(const QString& why) {
    m_failed = true;
    if (m_error.isEmpty()) m_error = why;
    // Once written, a refused archive goes at once.
    if (!m_zip && !m_temp.isEmpty()) {
        QFile::remove(m_temp);
        m_temp.clear();
    }
    return false;
}

// Called by every add and by commit. Once the handle exists, it does nothing more, and a failed
// writer never reopens.
bool ZipWriter::begin() {
    if (m_failed) return false;
    if (m_zip) return true;
    if (m_target.isEmpty()) return fail(QStringLiteral("No archive name"));
    const QFileInfo target(m_target);
    // Up to 16 random names are tried. The value is padded to 16 lowercase hex digits, so 0x1f
    // becomes fourteen zeros followed by "1f".
    for (int attempt = 0; attempt < 16 && m_temp.isEmpty(); ++attempt) {
        const QString candidate = target.dir().filePath(
            QLatin1Char('.') + target.fileName() + QStringLiteral(".quarvel-tmp-") +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                     QLatin1Char('0')));
        // The existence check only chooses a free name; ZIP_EXCL below still fails if that name
        // appears in the meantime.
        if (!QFileInfo::exists(candidate)) m_temp = candidate;
    }
    if (m_temp.isEmpty())
        return fail(QStringLiteral("Cannot choose a temporary name beside %1").arg(m_target));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(m_temp).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!m_zip) {
        const QString why = openErrorText(code);
        // Cleared before fail() so that fail never removes a file this writer did not create.
        m_temp.clear();
        return fail(QStringLiteral("Cannot create %1: %2").arg(m_target, why));
    }
    return true;
}

const QRegularExpression& ZipWriter::temporaryFilePattern() {
    // Anchored at both ends, it also accepts libzip's own temporary name: the writer's name plus a
    // dot and six letters or digits.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.quarvel-tmp-[0-9a-f]{16}(\\.[A-Za-z0-9]{6})?$"));
    return pattern;
}

bool ZipWriter::setEntryOptions(qint64 index, const QDateTime& modified) {
    // The level is read as each entry is added. Levels above 9 deflate at 9, and 0 or below
    // stores: for example, 12 gives 9 and -1 stores.
    if (zip_set_file_compression(m_zip, zip_uint64_t(index),
                                 m_level > 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 zip_uint32_t(m_level > 0 ? std::min(m_level, 9) : 0)) != 0)
        return fail(zipErrorText(zip_get_error(m_zip)));
    // With an invalid date, the entry keeps libzip's default time.
    if (modified.isValid() &&
        zip_file_set_mtime(m_zip, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0) != 0)
        return fail(zipErrorText(zip_get_error(m_zip)));
    return true;
}

// Any failure here marks the writer as failed, so every later add and the commit also return
// false.
bool ZipWriter::addFile(const QString& entryName, const QString& sourcePath) {
    if (!validEntryName(entryName))
        return fail(QStringLiteral("Invalid entry name \"%1\"").arg(entryName));
    const QFileInfo info(sourcePath);
    if (!info.isFile()) return fail(QStringLiteral("The file %1 does not exist").arg(sourcePath));
    if (!info.isReadable())
        return fail(QStringLiteral("The file %1 cannot be read").arg(sourcePath));
    if (!begin()) return false;
    zip_source_t* src = zip_source_file(m_zip, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!src) return fail(zipErrorText(zip_get_error(m_zip)));
    const zip_int64_t index = zip_file_add(m_zip, entryName.toUtf8().constData(), src,
                                           ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // On a failed add the source still belongs to this code and is freed here; after a successful
    // add, libzip owns it.
    if (index < 0) {
        zip_source_free(src);
        return fail(zipErrorText(zip_get_error(m_zip)));
    }
    return setEntryOptions(index, info.lastModified());
}

bool ZipWriter::addData(const QString& entryName, const QByteArray& data) {
    if (!validEntryName(entryName))
        return fail(QStringLiteral("Invalid entry name \"%1\"").arg(entryName));
    if (!begin()) return false;
    // The buffer source is created with freep 0 and points at these bytes. They must therefore
    // stay alive until zip_close reads them in commit.
    m_buffers.push_back(data);
    const QByteArray& kept = m_buffers.back();
    zip_source_t* src = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!src) return fail(zipErrorText(zip_get_error(m_zip)));
    const zip_int64_t index = zip_file_add(m_zip, entryName.toUtf8().constData(), src,
                                           ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        return fail(zipErrorText(zip_get_error(m_zip)));
    }
    // Data has no file date, so the entry is stamped with the current time.
    return setEntryOptions(index, QDateTime::currentDateTime());
}

bool ZipWriter::commit(const std::function<QString(const QString&)>& verify) {
    if (m_failed) return false;
    if (qv::db::isDatabaseFile(m_target))
        return fail(QStringLiteral("%1 is a database file or one of its companions").arg(m_target));
    if (!begin()) return false;
    // Counted before zip_close because libzip writes no file for an archive with zero entries. The
    // flag makes the code below write the empty archive itself.
    const bool empty = zip_get_num_entries(m_zip, 0) == 0;
    if (m_progress) {
        // With precision 0.005, the callback runs about every half percent of the writing.
        zip_register_progress_callback_with_state(
            m_zip, 0.005,
            [](zip_t*, double share, void* self) {
                auto* w = static_cast<ZipWriter*>(self);
                // After the first false, the progress callback is no longer consulted. The cancel
                // callback then returns 1, and zip_close aborts.
                if (!w->m_stopped && !w->m_progress(share)) w->m_stopped = true;
            },
            nullptr, this);
        zip_register_cancel_callback_with_state(
            m_zip,
            [](zip_t*, void* self) { return static_cast<ZipWriter*>(self)->m_stopped ? 1 : 0; },
            nullptr, this);
    }
    // A failed zip_close leaves the handle valid, so its error is read first and the handle is
    // then discarded.
    if (zip_close(m_zip) != 0) {
        zip_error_t* error = zip_get_error(m_zip);
        const QString why = m_stopped ? QStringLiteral("stopped") : zipErrorText(error);
        // Only operating-system errors record their number, which lets callers tell a full disk
        // apart from other failures.
        if (!m_stopped && zip_error_system_type(error) == ZIP_ET_SYS)
            m_errno = zip_error_code_system(error);
        zip_discard(m_zip);
        m_zip = nullptr;
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_target, why));
    }
    // A successful zip_close frees the handle, and libzip no longer needs the buffers.
    m_zip = nullptr;
    m_buffers.clear();
    if (empty) {
        QFile f(m_temp);
        // Exactly 22 bytes must be written and flushed; anything less fails with errno recorded.
        if (!f.open(QIODevice::WriteOnly) || f.write(emptyArchive()) != 22 || !f.flush()) {
            m_errno = errno;
            return fail(QStringLiteral("Cannot write %1: %2").arg(m_target, f.errorString()));
        }
    }
    if (!syncFile(m_temp)) {
        m_errno = errno;
        return fail(QStringLiteral("Cannot flush %1 to the disk").arg(m_temp));
    }
    // Set on the temporary file, so the archive already has these permissions when it appears
    // under the target name.
    if (m_permissions && !QFile::setPermissions(m_temp, *m_permissions))
        return fail(QStringLiteral("Cannot set the permissions of %1").arg(m_temp));
    if (verify) {
        // Any non-empty text fails the commit. Since m_zip is null, fail() then deletes the
        // temporary file.
        const QString why = verify(m_temp);
        if (!why.isEmpty()) return fail(why);
    }
    // rename replaces an existing target in one step. If it fails, the target keeps its old
    // content and fail() removes the temporary file.
    if (std::rename(QFile::encodeName(m_temp).constData(),
                    QFile::encodeName(m_target).constData()) != 0)
        return fail(QStringLiteral("Cannot replace %1: %2")
                        .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
    // Clearing m_temp keeps the destructor from deleting the renamed archive. m_failed makes any
    // further add or commit return false.
    m_temp.clear();
    m_failed = true;  // spent
    return true;
}

// ---------------------------------------------------------------- ZipReader

ZipReader::ZipReader(const QString& archivePath) {
    // m_zip stays null, so isOpen() is false, entries() is empty and indexOf() returns -1.
    if (!QFileInfo(archivePath).isFile()) {
        m_error = QStringLiteral("The file %1 does not exist").arg(archivePath);
        return;
    }
    int code = 0;
    m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        m_error = openErrorText(code);
        // These codes mean the file was reached but its bytes are not a usable archive. Other
        // causes, such as permissions, leave m_invalid false.
        m_invalid = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_CRC ||
                    code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_EOF;
    }
}

ZipReader::~ZipReader() {
    if (m_zip) zip_discard(m_zip);
}

QVector<ZipEntry> ZipReader::entries() const {
    QVector<ZipEntry> out;
    if (!m_zip) return out;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry whose stat fails is skipped, so the list can be shorter than the entry count.
        // ZIP_FL_ENC_GUESS returns the name as UTF-8, which is why fromUtf8 is used below.
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        if (st.valid & ZIP_STAT_MTIME) e.modified = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
        out.push_back(e);
    }
    return out;
}

QStringList ZipReader::entryNames() const {
    QStringList names;
    for (const ZipEntry& e : entries()) names << e.name;
    return names;
}

// Returns -1 for a reader that never opened as well as for an absent name. read, extract and
// matches depend on this single check.
qint64 ZipReader::indexOf(const QString& entryName) const {
    if (!m_zip) return -1;
    return zip_name_locate(m_zip, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
}

std::optional<QByteArray> ZipReader::read(const QString& entryName) {
    const qint64 index = indexOf(entryName);
    if (index < 0) {
        m_error = QStringLiteral("The archive holds no entry \"%1\"").arg(entryName);
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return std::nullopt;
    }
    QByteArray data;
    char buffer[65536];
    // Reads 64 KiB at a time until zip_fread returns 0 at the entry's end.
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            m_error = zipErrorText(zip_file_get_error(f));
            zip_fclose(f);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, qsizetype(n));
    }
    zip_fclose(f);
    return data;
}

bool ZipReader::extract(const QString& entryName, const QString& targetPath) {
    // The target is checked before the archive is touched at all.
    if (qv::db::isDatabaseFile(targetPath)) {
        m_error = QStringLiteral("%1 is a database file or one of its companions").arg(targetPath);
        return false;
    }
    const qint64 index = indexOf(entryName);
    if (index < 0) {
        m_error = QStringLiteral("The archive holds no entry \"%1\"").arg(entryName);
        return false;
    }
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return false;
    }
    // QSaveFile writes to a temporary file beside targetPath and renames it on commit().
    // cancelWriting on each error leaves any existing target as it was.
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        zip_fclose(f);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            m_error = zipErrorText(zip_file_get_error(f));
            zip_fclose(f);
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        // A short write counts as a failure.
        if (out.write(buffer, n) != n) {
            m_error = out.errorString();
            zip_fclose(f);
            out.cancelWriting();
            return false;
        }
    }
    zip_fclose(f);
    if (!out.commit()) {
        m_error = out.errorString();
        return false;
    }
    return true;
}

bool ZipReader::matches(const QString& entryName, const QString& filePath,
                        const std::function<bool(qint64, qint64)>& progress) {
    const qint64 index = indexOf(entryName);
    if (index < 0) {
        m_error = QStringLiteral("The archive holds no entry \"%1\"").arg(entryName);
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return false;
    }
    // Read to the entry's end, where the zip library checks its CRC.
    QByteArray ours(1 << 20, Qt::Uninitialized), theirs(1 << 20, Qt::Uninitialized);
    bool same = true;
    const qint64 total = file.size();
    qint64 done = 0;
    for (;;) {
        // Called before every chunk, including once more after the last one. Its total is the
        // file's size, not the entry's.
        if (progress && !progress(done, total)) {
            m_error = QStringLiteral("stopped");
            zip_fclose(f);
            return false;
        }
        const zip_int64_t n = zip_fread(f, ours.data(), zip_uint64_t(ours.size()));
        if (n < 0) {
            m_error = zipErrorText(zip_file_get_error(f));
            zip_fclose(f);
            return false;
        }
        if (n == 0) break;
        // A file shorter than the entry fails the read count, and differing bytes fail memcmp.
        // Either way the loop stops early and returns false.
        if (file.read(theirs.data(), n) != n ||
            std::memcmp(ours.constData(), theirs.constData(), size_t(n)) != 0) {
            same = false;
            break;
        }
        done += n;
    }
    zip_fclose(f);
    // The entry is exhausted but the file has bytes left. For example, a 10-byte entry against a
    // 12-byte file compares 10 bytes, finds atEnd false, and returns false.
    if (same && !file.atEnd()) same = false;
    if (!same)
        m_error = QStringLiteral("The entry \"%1\" differs from %2").arg(entryName, filePath);
    return same;
}

}  // namespace qv::archive
