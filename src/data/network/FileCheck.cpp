#include "data/network/FileCheck.h"

#include <QFileInfo>

#include "data/network/Notices.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"

namespace qv::notices {

namespace {

const QString kItem = QStringLiteral("ARQUIVO");

QString table() {
    return QString::fromLatin1(quarvel::schema::kFileCheck);
}

QDateTime moment(const QVariant& text) {
    return QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct Row {
    bool found = false;
    QString station;
    QDateTime begun;
    bool passed = false;
};

Row readRow(qv::db::Connection& c) {
    Row r;
    qv::db::Statement st(
        c, QStringLiteral("SELECT ESTACAO, INICIO, FIM FROM %1 WHERE ITEM = ?").arg(table()));
    st.bind(1, kItem);
    if (!st.step()) return r;
    r.found = true;
    r.station = st.value(0).toString();
    r.begun = moment(st.value(1));
    r.passed = !st.value(2).isNull();
    return r;
}

bool passedOn(const Row& r, const QDate& day) {
    return r.found && r.passed && r.begun.isValid() && r.begun.date() == day;
}

// The copy's quick check through an attachment to `c` (the file's key): "ok" when sound, else what
// it found; empty when it could not judge.
QString quickCheckAttached(qv::db::Connection& c, const QString& copy) {
    try {
        c.exec(QStringLiteral("ATTACH DATABASE ? AS qv_copia"), {copy});
    } catch (const qv::db::DbError& e) {
        return e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey
                   ? e.message()
                   : QString();
    }
    QString r;
    try {
        r = c.scalar(QStringLiteral("PRAGMA qv_copia.quick_check")).toString();
    } catch (const qv::db::DbError& e) {
        if (e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey)
            r = e.message();
    }
    try {
        c.exec(QStringLiteral("DETACH DATABASE qv_copia"));
    } catch (const qv::db::DbError& e) {
        qWarning("The check of the backup's copy: %s", qPrintable(e.message()));
    }
    return r;
}

}  // namespace

DayCheckState readDayCheck(qv::db::Connection& c, const QDateTime& now) {
    try {
        if (!c.tableExists(table())) return {};
        const Row r = readRow(c);
        if (passedOn(r, now.date())) return {DayCheck::Passed, r.station, r.begun};
    } catch (const std::exception& e) {
        qWarning("The day's file check is not read from the file: %s", e.what());
    }
    return {};
}

void dayCheckPassed(qv::db::Connection& c, const QString& station, const QDateTime& begun,
                    const QDateTime& now) {
    try {
        if (!c.tableExists(table())) return;
        qv::db::Transaction t(c);
        if (passedOn(readRow(c), begun.date())) return;  // another workstation kept it meanwhile
        c.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (ITEM, ESTACAO, INICIO, FIM)"
                              " VALUES (?, ?, ?, ?)")
                   .arg(table()),
               {kItem, station, momentText(begun), momentText(now)});
        t.commit();
    } catch (const std::exception& e) {
        qWarning("The day's file check is not kept in the file: %s", e.what());
    }
}

StartFindings startChecks(qv::db::Connection& c, const QString& station, const QDateTime& now,
                          const FirstBackup& backup, const std::function<bool()>& stop) {
    StartFindings f;
    f.day = readDayCheck(c, now);
    bool due = f.day.state == DayCheck::Due;
    if (!due) f.damaged = false;

    if (!backup.archive.isEmpty() && !stop()) {
        qv::db::BackupRequest r;
        r.archive = backup.archive;
        r.entry = QFileInfo(c.path()).fileName();
        r.workDir = backup.workDir;
        // The poll's connection judges the copy while this thread writes the archive; this
        // thread leaves it alone until the backup has ended.
        r.check = [&c](const QString& copy) { return quickCheckAttached(c, copy); };
        r.progress = [&stop](int) { return !stop(); };
        f.backup = qv::db::backupArchive(c, r);
        // A copy of one moment, checked: the day's check is made.
        if (due && f.backup->ok()) {
            f.damaged = false;
            f.byBackup = true;
            due = false;
        }
    }
    if (due && !stop()) f.damaged = checkFileByCopy(c, stop, &f.trace);
    if (f.day.state == DayCheck::Due && f.damaged == std::optional<bool>(false) && !stop())
        dayCheckPassed(c, station, now, qv::sys::Clock::now());
    return f;
}

}  // namespace qv::notices
