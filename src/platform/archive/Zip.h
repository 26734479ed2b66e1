#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

struct zip;

// Standard zip archives over libzip: deflate (at the maximum level unless told), no spanning, no
// password.
namespace qv::archive {

struct ZipEntry {
    QString name;
    qint64 size = 0;  // uncompressed bytes
    qint64 compressedSize = 0;
    QDateTime modified;
};

// Builds a new archive. Nothing is written at the target path until commit(): the archive is
// written to a temporary file in the same folder and renamed over the target, so a failure
// leaves any older archive of that name as it was. The temporary file is hidden, named after
// the target and stamped, ".<name>.quarvel-tmp-<16 hex digits>" (the zip library writes its own
// beside it, that name and six characters more): a program that finds one a killed run left knows
// it by that name (temporaryFilePattern), and a name a person gives is never taken for one.
class ZipWriter {
public:
    explicit ZipWriter(const QString& archivePath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file under entryName (a name inside the archive, without a leading "/"). The file
    // is read at commit(), so it must exist until then. An entry of the same name is replaced.
    bool addFile(const QString& entryName, const QString& sourcePath);
    bool addData(const QString& entryName, const QByteArray& data);
    // The permissions the archive gets (default: as the zip library makes new files).
    void setPermissions(QFile::Permissions permissions) { m_permissions = permissions; }
    // The deflate level (1 fastest to 9 smallest) of the entries added after it; 0 stores them.
    void setCompressionLevel(int level) { m_level = level; }
    // Told while commit() writes the entries: the share written, 0 to 1, from the calling thread;
    // false stops the writing (commit() then fails and nothing is left).
    void setProgress(std::function<bool(double)> progress) { m_progress = std::move(progress); }
    // Writes the archive; false (with errorString) when anything failed. When given, verify
    // reads the written archive (its temporary path) before it replaces the target, and any text
    // it returns is a failure. After commit() or a failure the writer is spent.
    bool commit(const std::function<QString(const QString& writtenArchive)>& verify = {});
    QString errorString() const { return m_error; }
    // The system's error number behind the failure (ENOSPC, EFBIG...), 0 when none is known.
    int systemError() const { return m_errno; }
    // Matches the names of the temporary files of the archives a writer makes, in any folder,
    // and no other name.
    static const QRegularExpression& temporaryFilePattern();

private:
    bool begin();
    bool fail(const QString& why);
    bool setEntryOptions(qint64 index, const QDateTime& modified);
    QString m_target, m_temp, m_error;
    zip* m_zip = nullptr;
    bool m_failed = false;
    int m_errno = 0;
    int m_level = 9;
    std::optional<QFile::Permissions> m_permissions;
    QVector<QByteArray> m_buffers;  // data handed to libzip, kept alive until commit
    std::function<bool(double)> m_progress;
    bool m_stopped = false;  // the progress asked to stop
};

// Reads an existing archive.
class ZipReader {
public:
    explicit ZipReader(const QString& archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Open failure: "not a zip archive", "no such file"... Also the last read failure.
    QString errorString() const { return m_error; }
    // True when the file exists but is no zip archive (or a damaged one).
    bool isInvalidArchive() const { return m_invalid; }

    QVector<ZipEntry> entries() const;
    QStringList entryNames() const;
    std::optional<QByteArray> read(const QString& entryName);
    // Writes the entry to targetPath through a temporary file and a rename.
    bool extract(const QString& entryName, const QString& targetPath);
    // True when the entry, read whole with its CRC checked, holds exactly the bytes of filePath.
    // `progress` gets the bytes compared and the entry's size; false stops (false then).
    bool matches(const QString& entryName, const QString& filePath,
                 const std::function<bool(qint64, qint64)>& progress = {});

private:
    qint64 indexOf(const QString& entryName) const;
    zip* m_zip = nullptr;
    QString m_error;
    bool m_invalid = false;
};

}  // namespace qv::archive
