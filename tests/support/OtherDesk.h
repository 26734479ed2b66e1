#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// Another workstation on a test's database file: the program qv_desk_station run as a process of
// its own (its own station id, data folder and settings), running one scripted desk command. See
// tests/support/DeskStation.cpp for the commands.
namespace qvtest {

struct DeskRun {
    int exitCode = -1;
    QStringList messages;  // what the other desk was told, in order
    QString output;        // its whole standard output
    QString errors;        // its standard error
    bool ran() const { return exitCode == 0; }
};

struct OtherDeskOptions {
    QString file;       // the database file
    QByteArray rawKey;  // its raw key, 64 hex digits
    QString station = QStringLiteral("0D0E0F10");
    bool sameClock = true;  // the other desk's clock stands where this process's stands
    int busyMs = 0;         // its wait for a lock (0: the program's)
    int backupStallMs = 0;  // how long a backup's claim without progress holds it (0: 60 s)
};

// Runs one command to its end, e.g. {"line", "bar", "000001", "3"} or {"checkout", "000001"}.
DeskRun runOtherDesk(const OtherDeskOptions& desk, const QStringList& command);

// A desk running in the background (the "loop" command), to be killed while it writes.
class RunningDesk {
public:
    RunningDesk(const OtherDeskOptions& desk, const QStringList& command);
    ~RunningDesk();
    // Waits until the desk printed `lines` more progress lines (false when it ended first).
    bool waitForProgress(int lines, int timeoutMs = 30000);
    // Waits for a line that starts with one of `starts` and returns it (empty when the desk
    // ended or said nothing for timeoutMs).
    QString waitForLine(const QStringList& starts, int timeoutMs = 30000);
    // Writes a line to the desk's standard input (what an "await" command waits for).
    void tell(const QByteArray& line);
    // Waits for the desk's end; its run, as runOtherDesk gives it.
    DeskRun finish(int timeoutMs = 120000);
    void kill();  // SIGKILL, then waits for the end
    qint64 pid() const { return m_proc->processId(); }
    QString output() const { return m_out; }

private:
    std::unique_ptr<QProcess> m_proc;
    QString m_out;
};

}  // namespace qvtest
