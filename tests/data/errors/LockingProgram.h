#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Debian's sqlcipher tool as another program holding a lock on a test's file until it is stopped
// (or destroyed): a read transaction (a shared lock: this desk's commit waits for it) or an
// exclusive one (a write on its way to disk: every read of this desk waits for it).
namespace errtest {

class LockingProgram {
public:
    enum class Lock { Read, Exclusive };

    LockingProgram(const QString& file, const QByteArray& rawKey, Lock lock) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (tool.isEmpty() || !m_dir.isValid()) return;
        const QString marker = QDir(m_dir.path()).filePath(QStringLiteral("holding"));
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        // -bail: a lock it cannot take ends it before the marker is written.
        m_proc.start(tool, {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
        if (!m_proc.waitForStarted(30000)) return;
        const QString take = lock == Lock::Read
                                 ? QStringLiteral("BEGIN;\nSELECT count(*) FROM sqlite_master;\n")
                                 : QStringLiteral("BEGIN EXCLUSIVE;\n");
        m_proc.write(QStringLiteral("PRAGMA key = \"x'%1'\";\n%2.once %3\nSELECT 'holding';\n")
                         .arg(QString::fromLatin1(rawKey), take, marker)
                         .toUtf8());
        m_holding = QTest::qWaitFor(
            [&] {
                QFile f(marker);
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("holding");
            },
            60000);
    }
    ~LockingProgram() { stop(); }
    LockingProgram(const LockingProgram&) = delete;
    LockingProgram& operator=(const LockingProgram&) = delete;

    // True once the lock is held (the tool waits on its input, holding it).
    bool holding() const { return m_holding; }
    QString output() { return QString::fromUtf8(m_proc.readAll()); }

    // The lock given back and the tool ended.
    void stop() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.write("ROLLBACK;\n.quit\n");
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(30000)) {
            m_proc.kill();
            m_proc.waitForFinished();
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    bool m_holding = false;
};

}  // namespace errtest
