#pragma once

#include <QString>

namespace qv::sys {

// A lock of the open file description on the first byte of `fd`'s file (F_RDLCK, F_WRLCK or
// F_UNLCK), taken without waiting: it lasts while that description does, whatever other
// descriptors of the file are closed, and ends with the process however it ends.
bool lockFirstByte(int fd, short type);

// The sign that a program has a database file open: a shared byte-range lock on a companion
// file beside it ("Quarvel.ABS" -> "Quarvel.lck"), held while the file is open and dropped by
// the system when the process ends, however it ends. Whoever takes the lock exclusively knows
// that no other program has the file open, whatever the machines' clocks say. The lock file is
// never deleted: a program starting meanwhile would lock a new one beside the old.
class DeskLock {
public:
    DeskLock() = default;
    ~DeskLock();
    DeskLock(const DeskLock&) = delete;
    DeskLock& operator=(const DeskLock&) = delete;

    static QString lockPath(const QString& databasePath);

    // Holds the shared lock for that file (dropping any other held). False when the companion
    // file cannot be made or locked; busy() then tells a lock another program holds alone.
    bool holdShared(const QString& databasePath);
    void release();
    bool held() const { return m_fd >= 0; }
    bool busy() const { return m_busy; }

    // Takes the lock exclusively (this desk's shared hold turned into it): false while another
    // program holds it. backToShared() returns to the shared hold.
    bool tryExclusive(const QString& databasePath);
    void backToShared();
    // True while this object holds that file's lock exclusively.
    bool exclusiveOn(const QString& databasePath) const;

private:
    bool lock(short type);
    int m_fd = -1;
    QString m_path;
    bool m_exclusive = false;
    bool m_busy = false;
};

}  // namespace qv::sys
