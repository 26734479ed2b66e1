#pragma once

#include <QString>
#include <QTemporaryFile>

namespace qv::sys {

// A working copy of the program (the start-up check's, the backup's): made for its owner only in
// the given folder under a name only the program gives, hidden and stamped
// (".quarvel-<prefix>XXXXXX", nameTemplate), locked while it lives so that another program can
// tell a copy in use from one a killed program left, and removed when it goes, a piece at a time,
// each piece synced (a file system that discards freed blocks at its journal's commit then never
// holds another program's commit for the whole copy).
class ScratchFile {
public:
    ScratchFile(const QString& folder, const QString& prefix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool open();  // false when it cannot be made
    QTemporaryFile& file() { return m_file; }
    QString fileName() const { return m_file.fileName(); }
    // The size of the pieces removed at a time (4 MB unless set).
    void setPieceBytes(qint64 bytes) { m_piece = bytes > 0 ? bytes : qint64(4 << 20); }

    // Deletes the working files of that prefix in the folder (the stamped names of
    // nameTemplate, never another name) that no living program holds; how many.
    static int removeStale(const QString& folder, const QString& prefix);
    // The template of a working file's name ("XXXXXX" the six characters a temporary file gets).
    static QString nameTemplate(const QString& folder, const QString& prefix);
    // Marks the working file open on `fd` as in use until that descriptor's description closes
    // (what removeStale leaves alone); false when the file system refuses the lock.
    static bool markInUse(int fd);

private:
    QTemporaryFile m_file;
    qint64 m_piece = 4 << 20;
};

}  // namespace qv::sys
