#pragma once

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

private:
    int m_fd = -1;
};

}  // namespace qv::sys
