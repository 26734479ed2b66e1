/*
 * Launches the desk-station program as a child process for a test. runOtherDesk runs it to its
 * end, while RunningDesk keeps it alive for the test to read line by line, write to and kill. Both
 * build the same arguments and environment through startOn, and both gather the exit code,
 * standard output, standard error and tab-prefixed message lines into a DeskRun. RunningDesk keeps
 * every line it reads in m_out, so finish and kill only add the rest and nothing printed is lost.
 */
#include "support/OtherDesk.h"

#include <QDateTime>

#include "platform/system/Clock.h"

namespace qvtest {
namespace {

// File, key and station come first and the scripted command last. With sameClock, this process's
// Clock time is passed as --now in ISO form with milliseconds, so the other desk starts from the
// same time.
QStringList arguments(const OtherDeskOptions& desk, const QStringList& command) {
    QStringList args{QStringLiteral("--db"),      desk.file,
                     QStringLiteral("--key"),     QString::fromLatin1(desk.rawKey),
                     QStringLiteral("--station"), desk.station};
    if (desk.sameClock)
        args << QStringLiteral("--now") << qv::sys::Clock::now().toString(Qt::ISODateWithMs);
    return args + command;
}

// Output and error stay apart so that message lines are parsed from output only. The offscreen
// platform lets the program start without a display. The two wait variables are set only when
// positive, so 0 leaves the program's own values.
void startOn(QProcess& p, const OtherDeskOptions& desk, const QStringList& command) {
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (desk.busyMs > 0)
        env.insert(QStringLiteral("QUARVEL_DESK_BUSY_MS"), QString::number(desk.busyMs));
    if (desk.backupStallMs > 0)
        env.insert(QStringLiteral("QUARVEL_BACKUP_STALL_MS"), QString::number(desk.backupStallMs));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUARVEL_DESK_STATION), arguments(desk, command));
}

}  // namespace

DeskRun runOtherDesk(const OtherDeskOptions& desk, const QStringList& command) {
    QProcess p;
    startOn(p, desk, command);
    DeskRun r;
    // Not started in 30 s or not ended in 2 minutes: the process is killed, the reason goes to
    // errors and exitCode stays -1, so ran() is false.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.errors = QStringLiteral("the other desk did not run: ") + p.errorString();
        return r;
    }
    // A crash counts as -1, whatever exitCode() would hold.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    r.errors = QString::fromUtf8(p.readAllStandardError());
    // Each line starting with "message" and a tab yields the text after those 8 characters, e.g.
    // "message\tSaved" gives "Saved".
    for (const QString& line : r.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("message\t"))) r.messages << line.mid(8);
    return r;
}

RunningDesk::RunningDesk(const OtherDeskOptions& desk, const QStringList& command)
    : m_proc(std::make_unique<QProcess>()) {
    startOn(*m_proc, desk, command);
    // A failed start is not reported here; the later waits then give false or an empty line.
    m_proc->waitForStarted(30000);
}

RunningDesk::~RunningDesk() {
    kill();
}

// Counts whole lines, whatever they say, and keeps each in m_out. Gives false if timeoutMs passes
// with nothing to read or the process ends before enough lines came.
bool RunningDesk::waitForProgress(int lines, int timeoutMs) {
    int seen = 0;
    while (seen < lines) {
        if (!m_proc->canReadLine() && !m_proc->waitForReadyRead(timeoutMs)) return false;
        while (seen < lines && m_proc->canReadLine()) {
            m_out += QString::fromUtf8(m_proc->readLine());
            ++seen;
        }
    }
    return true;
}

QString RunningDesk::waitForLine(const QStringList& starts, int timeoutMs) {
    for (;;) {
        // Lines without a wanted start are kept in m_out and passed over; the matching line comes
        // back without its newline.
        if (!m_proc->canReadLine() && !m_proc->waitForReadyRead(timeoutMs)) return {};
        while (m_proc->canReadLine()) {
            const QString line = QString::fromUtf8(m_proc->readLine());
            m_out += line;
            for (const QString& s : starts)
                if (line.startsWith(s)) return line.trimmed();
        }
    }
}

void RunningDesk::tell(const QByteArray& line) {
    m_proc->write(line + '\n');
    m_proc->waitForBytesWritten(30000);
}

DeskRun RunningDesk::finish(int timeoutMs) {
    DeskRun r;
    // Not ended by timeoutMs: the desk is killed and only errors is set.
    if (!m_proc->waitForFinished(timeoutMs)) {
        kill();
        r.errors = QStringLiteral("the other desk did not end");
        return r;
    }
    r.exitCode = m_proc->exitStatus() == QProcess::NormalExit ? m_proc->exitCode() : -1;
    // Appended to what the waits already read, so output holds the whole run.
    m_out += QString::fromUtf8(m_proc->readAllStandardOutput());
    r.output = m_out;
    r.errors = QString::fromUtf8(m_proc->readAllStandardError());
    for (const QString& line : r.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("message\t"))) r.messages << line.mid(8);
    return r;
}

void RunningDesk::kill() {
    // Does nothing once the process has ended, so the destructor may call it after finish. Output
    // still buffered after the kill is added to m_out.
    if (m_proc->state() == QProcess::NotRunning) return;
    m_proc->kill();
    m_proc->waitForFinished(30000);
    m_out += QString::fromUtf8(m_proc->readAllStandardOutput());
}

}  // namespace qvtest
