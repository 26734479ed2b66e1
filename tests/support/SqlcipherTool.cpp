#include "support/SqlcipherTool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace qvtest {
namespace {

// The key goes in as a blob literal x'...', so the tool takes the hex digits as the key itself
// rather than deriving one from a passphrase.
QString keyPragma(const QByteArray& rawKey) {
    return QStringLiteral("PRAGMA key = \"x'%1'\";\n").arg(QString::fromLatin1(rawKey));
}

// Empty when the tool is not on the search path; every caller checks that before starting a
// process.
QString program() {
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

// -bail stops at the first error with a nonzero exit code. With waits, the .timeout line makes the
// tool wait up to 60 s for other processes' locks.
ToolRun run(const QString& file, const QByteArray& rawKey, const QString& sql, bool waits) {
    ToolRun r;
    if (program().isEmpty()) {
        r.out = QStringLiteral("sqlcipher is not installed (scripts/deps.sh)");
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
    // A failed start gives code -1 and empty out.
    if (!p.waitForStarted(30000)) return r;
    // The key pragma answers "ok" on its own line: left out of what the statements print.
    const QString busy = waits ? QStringLiteral(".timeout 60000\n") : QString();
    p.write((busy + keyPragma(rawKey) + QStringLiteral("SELECT 'qv-start';\n") + sql).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("sqlcipher did not end");
        return r;
    }
    r.code = p.exitCode();
    QString out = QString::fromUtf8(p.readAll());
    const int start = out.indexOf(QStringLiteral("qv-start\n"));
    if (start >= 0) out = out.mid(start + 9);
    r.out = out.trimmed();
    return r;
}

}  // namespace

ToolRun sqlcipher(const QString& file, const QByteArray& rawKey, const QString& sql) {
    return run(file, rawKey, sql, true);
}

ToolRun sqlcipherAtOnce(const QString& file, const QByteArray& rawKey, const QString& sql) {
    return run(file, rawKey, sql, false);
}

QString integrityCheck(const QString& file, const QByteArray& rawKey) {
    const ToolRun r = sqlcipher(file, rawKey, QStringLiteral("PRAGMA integrity_check;\n"));
    // A failed run gets its exit code in front, e.g. "exit 1: ...", so it never reads as "ok".
    return r.code == 0 ? r.out : QStringLiteral("exit %1: %2").arg(r.code).arg(r.out);
}

bool indexEntryMissing(const QString& file, const QByteArray& rawKey) {
    // Four runs in order, each in a new tool that reads the schema afresh. The second narrows the
    // index to leave out X = 3, the third inserts 3 past the index, and the fourth restores the
    // full definition. The first failing step stops the rest.
    const QString steps[] = {
        QStringLiteral("CREATE TABLE QV_TESTE_IX (X INTEGER);\n"
                       "CREATE INDEX QV_TESTE_IX_X ON QV_TESTE_IX (X);\n"
                       "INSERT INTO QV_TESTE_IX VALUES (1), (2);\n"),
        QStringLiteral("PRAGMA writable_schema = ON;\n"
                       "UPDATE sqlite_master SET sql = 'CREATE INDEX QV_TESTE_IX_X ON QV_TESTE_IX "
                       "(X) WHERE X <> 3' WHERE name = 'QV_TESTE_IX_X';\n"),
        // A process of its own reads the changed definition: the row is left out of the index.
        QStringLiteral("INSERT INTO QV_TESTE_IX VALUES (3);\n"),
        QStringLiteral("PRAGMA writable_schema = ON;\n"
                       "UPDATE sqlite_master SET sql = 'CREATE INDEX QV_TESTE_IX_X ON QV_TESTE_IX "
                       "(X)' WHERE name = 'QV_TESTE_IX_X';\n"),
    };
    for (const QString& sql : steps)
        if (sqlcipher(file, rawKey, sql).code != 0) return false;
    return true;
}

bool otherProgramTakesWriteLock(const QString& file, const QByteArray& rawKey) {
    const ToolRun r = sqlcipherAtOnce(
        file, rawKey, QStringLiteral("BEGIN IMMEDIATE;\nSELECT 'taken';\nROLLBACK;\n"));
    // With no busy timeout, BEGIN IMMEDIATE fails at once under -bail while another connection
    // holds the write lock, and "taken" is never printed.
    return r.out.contains(QStringLiteral("taken"));
}

// No -bail and no end of input, so the tool stays alive after the marker query. A cache of one
// page forces changed pages into the file while the transaction is still open.
bool killedWriter(const QString& file, const QByteArray& rawKey, const QString& sql) {
    if (program().isEmpty()) return false;
    QTemporaryDir dir;
    const QString marker = QDir(dir.path()).filePath(QStringLiteral("written"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), {QStringLiteral("-batch"), file});
    if (!p.waitForStarted(30000)) return false;
    // The statement done, the tool writes the marker and waits on its input, to be killed there.
    p.write((keyPragma(rawKey) + QStringLiteral("PRAGMA cache_size = 1;\nBEGIN IMMEDIATE;\n") +
             sql + QStringLiteral("\n.once %1\nSELECT 'written';\n").arg(marker))
                .toUtf8());
    // Polls for up to 60 s for the file that .once sends the SELECT's output to; its contents show
    // that sql ran inside the open transaction.
    const bool written = QTest::qWaitFor(
        [&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("written");
        },
        60000);
    p.kill();
    p.waitForFinished();
    // True only when the marker was written and a nonempty -journal file is left beside the
    // database after the kill.
    return written && QFileInfo(file + QStringLiteral("-journal")).size() > 0;
}

SqlcipherSession::SqlcipherSession(const QString& file, const QByteArray& rawKey)
    : m_proc(std::make_unique<QProcess>()) {
    // With no tool the process never starts, so run and quit then report it as not running.
    if (program().isEmpty()) return;
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(program(), {QStringLiteral("-batch"), file});
    // Waits without limit for the start; the key is sent as the first batch.
    if (m_proc->waitForStarted(-1)) run(keyPragma(rawKey));
}

SqlcipherSession::~SqlcipherSession() {
    if (m_proc->state() == QProcess::NotRunning) return;
    m_proc->kill();
    m_proc->waitForFinished(-1);
}

QString SqlcipherSession::run(const QString& sql) {
    if (m_proc->state() != QProcess::Running) return QStringLiteral("sqlcipher is not running");
    // Each batch gets a fresh marker (qv-batch-1, qv-batch-2, ...), so text left from an earlier
    // batch cannot end this one.
    const QByteArray end = QStringLiteral("qv-batch-%1").arg(++m_batch).toUtf8();
    m_proc->write(
        (sql + QStringLiteral("\nSELECT '") + QString::fromUtf8(end) + QStringLiteral("';\n"))
            .toUtf8());
    QByteArray out;
    // Waits on the tool's own output (or its end), never on a clock.
    while (!out.contains(end) && m_proc->state() == QProcess::Running &&
           (m_proc->bytesAvailable() > 0 || m_proc->waitForReadyRead(-1)))
        out += m_proc->readAll();
    // Picks up what arrived with the marker or before the process ended. Text before the marker is
    // the batch's output; with no marker (the tool ended) all of it is returned.
    out += m_proc->readAll();
    const int at = out.indexOf(end);
    return QString::fromUtf8(at >= 0 ? out.left(at) : out).trimmed();
}

int SqlcipherSession::quit() {
    if (m_proc->state() != QProcess::Running) return -1;
    // Closing the input after .quit lets the tool end; a crash gives -1, as a tool that never ran
    // does.
    m_proc->write(".quit\n");
    m_proc->closeWriteChannel();
    m_proc->waitForFinished(-1);
    return m_proc->exitStatus() == QProcess::NormalExit ? m_proc->exitCode() : -1;
}

}  // namespace qvtest
