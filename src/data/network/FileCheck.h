#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "platform/db/BackupArchive.h"

namespace qv::db {
class Connection;
}

namespace qv::notices {

// The start-up check of the database file of `c` (the notice thread's connection), made on a
// copy so that no other workstation waits for it: true when the file is damaged, false when it
// passed, nothing when the check could not finish (stopped, or the copy could not be made).
// `trace`, when given, tells whether commits tore the copy and whether the file itself was
// checked (the one check that holds a read lock on it).
struct FileCheckTrace {
    bool torn = false;
    bool settledHolding = false;  // the copy was made exact holding the file
    bool fileChecked = false;
    bool noRoom = false;  // the copy could not be written: its disk is full (or past its limit)
};
// Attaches the copy at `copy` to `c` as schema qv_copia (the file's key) with the page cache of
// `c`'s own file. Raises what the engine raises; nothing stays attached then.
void attachCopy(qv::db::Connection& c, const QString& copy);
std::optional<bool> checkFileByCopy(qv::db::Connection& c, const std::function<bool()>& stop,
                                    FileCheckTrace* trace = nullptr);

// The start's file check is made at most once a day for the hotel: a workstation that starts on a
// day whose check has not passed takes the day's claim (a lock beside the file, qv::sys::LockClaim:
// nothing is written into the file), checks the file and, when it passes, keeps that in the file
// (QV_VERIFICACAO, one short transaction); the workstations that start later that day read it and
// copy nothing, and those that start while the claim is held wait for it (off the clerk's path,
// on the poll's thread) and read its pass. A check that could not be made or found the file
// damaged keeps nothing: a damaged file is left as it was, and every start checks it until it
// passes.
// The number of the day's claim (qv::sys::LockClaim, one no import run takes): it ends with its
// process however that ends, and nothing is written into the file.
inline constexpr qint64 kDayCheckClaim = qint64(1) << 40;
enum class DayCheck {
    Due,     // this workstation checks the file now
    Passed,  // the file passed a check begun today
};
struct DayCheckState {
    DayCheck state = DayCheck::Due;
    QString station;  // Passed: the workstation of that check
    QDateTime begun;  // Passed: when that check began
};
// What the file says of today's check at `now`. Raises nothing: a file without the table, or one
// that cannot be read now, is checked all the same (Due).
DayCheckState readDayCheck(qv::db::Connection& c, const QDateTime& now);
// A check begun at `begun` passed at `now`: kept for the other workstations, unless a pass of that
// day is there already (read again inside the write). `seen` is the mark as it was when the check
// began: a mark there now that is not that one (or any mark, without `seen`) keeps the pass out;
// that one is removed. Raises nothing.
struct DayCheckMark;
void dayCheckPassed(qv::db::Connection& c, const QString& station, const QDateTime& begun,
                    const QDateTime& now, const DayCheckMark* seen = nullptr);

// The day's pass taken back (a check found the file damaged since): a mark beside the file
// (<name>.verificar), and nothing written into the file. While a mark is there no pass stands:
// every start checks the file whole, and a check that began with the same mark there (the one
// the file system shows, whatever it holds or whatever clock dated it) passes, is kept and
// removes it; a mark made or changed during a check keeps its pass out. Written as a new file in
// the same folder renamed over the name (never through a link), with the rights of the
// database (as its lock files); read without following a link or waiting on a pipe. Raises
// nothing.
void dayCheckWithdrawn(qv::db::Connection& c);

// The mark as the file system shows it now (its identity, not what it holds).
struct DayCheckMark {
    bool present = false;
    bool regular = false;  // a regular file this process could open for reading
    qint64 device = 0, inode = 0, size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const DayCheckMark&) const = default;
};
DayCheckMark dayCheckMark(const qv::db::Connection& c);

// What a desk's start found, on the poll's connection, off the main thread.
struct StartFindings {
    std::optional<bool> damaged;  // as checkFileByCopy; false also when it passed today already
    DayCheckState day;
    FileCheckTrace trace;
    bool byBackup = false;  // the first backup's copy was the day's check
    bool copied = false;    // this start copied the file for the day's check
    bool waited = false;    // another workstation's check of the day, under way, was waited for
    std::optional<qv::db::BackupOutcome> backup;  // the first backup, when one was due
};
// The first backup of a data folder, when one is due: its archive and where its copy is made.
struct FirstBackup {
    QString archive;
    QString workDir;
};
// The start's work on the file: the first backup when one is due (its copy, checked, stands for
// the day's check), then the day's check when it is still due.
StartFindings startChecks(qv::db::Connection& c, const QString& station, const QDateTime& now,
                          const FirstBackup& backup, const std::function<bool()>& stop);

// For tests: the bytes copied at a time, and what runs after each piece of the copy is written
// (another connection's commit tearing the copy). Empty: the usual 4 MB and nothing.
void setCopyPieces(qint64 bytes, std::function<void()> afterPiece);

// For the bench: whether the poll starts with the file check (the default) or without it.
void setStartCheck(bool on);

}  // namespace qv::notices
