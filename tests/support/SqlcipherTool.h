#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QProcess;

// Debian's sqlcipher command line run on a test's file as a process of its own: the judge of a
// file after real processes, and the other program that tries the file's locks or leaves a
// journal behind.
namespace qvtest {

struct ToolRun {
    int code = -1;
    QString out;  // standard output and error, trimmed
};

// Runs `sql` on `file` keyed with the raw key (64 hex digits), as a reader with a busy handler:
// a commit another process is making is waited for (up to a minute), as a desk waits; the first
// error ends the run.
ToolRun sqlcipher(const QString& file, const QByteArray& rawKey, const QString& sql);

// The same with no busy timeout: a lock another program holds is an error at once.
ToolRun sqlcipherAtOnce(const QString& file, const QByteArray& rawKey, const QString& sql);

// "ok" when the stock tool's integrity check passes, else what it found.
QString integrityCheck(const QString& file, const QByteArray& rawKey);

// One index entry missing, as a fault of the file leaves it: a table QV_TESTE_IX(X) with an index
// QV_TESTE_IX_X and three rows, the third written while the stored definition of the index left
// it out (through writable_schema), then the definition put back. The engine's quick check
// passes such a file; its integrity check says "row 3 missing from index QV_TESTE_IX_X". False
// when the tool could not run.
bool indexEntryMissing(const QString& file, const QByteArray& rawKey);

// True when another program takes the file's write lock at once (BEGIN IMMEDIATE, then given
// back): a lock this process should hold is lost.
bool otherProgramTakesWriteLock(const QString& file, const QByteArray& rawKey);

// A writer killed (SIGKILL) in the middle of `sql`, run in a transaction with a cache of one page
// so that its changes reach the file before the end: the file is left with a hot journal.
// False when the tool could not run to that point.
bool killedWriter(const QString& file, const QByteArray& rawKey, const QString& sql);

// The stock tool kept running on a file and given statements a batch at a time, as another
// program in the middle of its work (a transaction left open between two batches holds its
// locks). No busy timeout: a lock another program holds is an error at once.
class SqlcipherSession {
public:
    SqlcipherSession(const QString& file, const QByteArray& rawKey);
    ~SqlcipherSession();  // the tool is killed if it still runs
    SqlcipherSession(const SqlcipherSession&) = delete;
    SqlcipherSession& operator=(const SqlcipherSession&) = delete;

    // Runs `sql` and waits until the tool has run it (its output, errors included, trimmed), or
    // has ended.
    QString run(const QString& sql);
    // Ends the tool; its exit code (-1 when it did not run).
    int quit();

private:
    std::unique_ptr<QProcess> m_proc;
    int m_batch = 0;
};

}  // namespace qvtest
