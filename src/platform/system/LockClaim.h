#pragma once

#include <QByteArray>
#include <QString>

namespace qv::sys {

// A claim on a number beside a database file: a lock of the open file description on one byte
// of the file's lock file (DeskLock::lockPath), far past the byte the workstations lock. It lasts
// while this object holds it and ends with the process however it ends, so whoever takes a
// number's claim knows that no other process holds it, whatever the machines' clocks say.
class LockClaim {
public:
    LockClaim() = default;
    ~LockClaim();
    LockClaim(const LockClaim&) = delete;
    LockClaim& operator=(const LockClaim&) = delete;

    // Takes the claim of `number` (0 or more) without waiting, releasing any claim held before:
    // false while another holds it, or when the lock file cannot be opened.
    bool take(const QString& databasePath, qint64 number);
    void release();
    bool held() const { return m_fd >= 0; }
    // True while another open file description (another process, or another claim of this one)
    // holds the claim of `number`; asks without taking it (F_OFD_GETLK).
    static bool heldElsewhere(const QString& databasePath, qint64 number);
    // A short note (at most kNoteSize bytes) its holder keeps in the lock file for the others to
    // read while the claim is held: slot `slot` (0 to 15), written whole each time. False when
    // the claim is not held or the write failed.
    static constexpr int kNoteSize = 256;
    bool writeNote(int slot, const QByteArray& note);
    // The note of `slot` as last written (empty when none or unreadable).
    static QByteArray readNote(const QString& databasePath, int slot);

private:
    int m_fd = -1;
};

}  // namespace qv::sys
