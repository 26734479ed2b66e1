#pragma once

#include <QByteArray>
#include <QString>

// Debian's sqlcipher command line run on a test's file as a process of its own: the judge of a
// file after real processes, and the other program that tries the file's locks or leaves a
// journal behind.
namespace qvtest {

struct ToolRun {
    int code = -1;
    QString out;  // standard output and error, trimmed
};

// Runs `sql` on `file` keyed with the raw key (64 hex digits); no busy timeout: a lock another
// program holds is an error at once, and the first error ends the run.
ToolRun sqlcipher(const QString& file, const QByteArray& rawKey, const QString& sql);

// "ok" when the stock tool's integrity check passes, else what it found.
QString integrityCheck(const QString& file, const QByteArray& rawKey);

// True when another program takes the file's write lock at once (BEGIN IMMEDIATE, then given
// back): a lock this process should hold is lost.
bool otherProgramTakesWriteLock(const QString& file, const QByteArray& rawKey);

// A writer killed (SIGKILL) in the middle of `sql`, run in a transaction with a cache of one page
// so that its changes reach the file before the end: the file is left with a hot journal.
// False when the tool could not run to that point.
bool killedWriter(const QString& file, const QByteArray& rawKey, const QString& sql);

}  // namespace qvtest
