#include "support/SqlcipherTool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace qvtest {
namespace {

QString keyPragma(const QByteArray& rawKey) {
    return QStringLiteral("PRAGMA key = \"x'%1'\";\n").arg(QString::fromLatin1(rawKey));
}

QString program() {
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

}  // namespace

ToolRun sqlcipher(const QString& file, const QByteArray& rawKey, const QString& sql) {
    ToolRun r;
    if (program().isEmpty()) {
        r.out = QStringLiteral("sqlcipher is not installed (scripts/deps.sh)");
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
    if (!p.waitForStarted(30000)) return r;
    // The key pragma answers "ok" on its own line: left out of what the statements print.
    p.write((keyPragma(rawKey) + QStringLiteral("SELECT 'qv-start';\n") + sql).toUtf8());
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

QString integrityCheck(const QString& file, const QByteArray& rawKey) {
    const ToolRun r = sqlcipher(file, rawKey, QStringLiteral("PRAGMA integrity_check;\n"));
    return r.code == 0 ? r.out : QStringLiteral("exit %1: %2").arg(r.code).arg(r.out);
}

bool otherProgramTakesWriteLock(const QString& file, const QByteArray& rawKey) {
    const ToolRun r =
        sqlcipher(file, rawKey, QStringLiteral("BEGIN IMMEDIATE;\nSELECT 'taken';\nROLLBACK;\n"));
    return r.out.contains(QStringLiteral("taken"));
}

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
    const bool written = QTest::qWaitFor(
        [&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("written");
        },
        60000);
    p.kill();
    p.waitForFinished();
    return written && QFileInfo(file + QStringLiteral("-journal")).size() > 0;
}

}  // namespace qvtest
