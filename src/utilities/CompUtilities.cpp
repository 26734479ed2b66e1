#include "utilities/CompUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "data/DMData.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"

namespace {

// The database file to copy: the one named on the data module, else the one last opened on this
// machine, else the default file of the data folder.
QString backupSource() {
    if (qv::hasPart<DMData>() && !qv::part<DMData>().ArqABS.isEmpty())
        return qv::part<DMData>().ArqABS;
    const QString dbPath = qv::part<CompSettings>().ConfigText(QStringLiteral("DBPath"));
    if (!dbPath.isEmpty() && QFileInfo(dbPath).isFile())
        return dbPath;
    return qv::part<CompSystem>().AplicationDataPath() + CompSystem::DatabaseName + QStringLiteral(".ABS");
}

// Removes a file when the scope ends, whatever happened.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() {
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    }
};

}  // namespace

bool CompUtilities::SaveBackUp() {
    SaveBackUpError.clear();
    auto fail = [this](const QString& why) {
        SaveBackUpError = why;
        qWarning("SaveBackUp: %s", qPrintable(why));
        return false;
    };

    const QString folder = qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups/");
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));

    const QString source = backupSource();
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("the database file %1 does not exist").arg(source));

    // Qt counts Monday as 1 and Sunday as 7; the archives count Sunday as 1.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    const QString archive = folder + QStringLiteral("QuarvelBackUp") + QString::number(weekday) + QStringLiteral(".zip");

    RemoveOnExit snapshot{QDir(qv::sys::Paths::tempDir()).filePath(
        QStringLiteral("QuarvelBackUp-%1.snapshot").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))};
    QByteArray key;
    bool raw = false;
    try {
        DMData::ReadDatabaseKey(key, raw);
        qv::db::OpenOptions options;
        options.key = key;
        options.rawKey = raw;
        options.attachMemory = false;
        auto conn = qv::db::Connection::open(source, options);
        conn->exportTo(snapshot.path, key, raw);  // one read transaction: a consistent copy
        conn->close();
    } catch (const std::exception& e) {
        key.fill('\0');
        return fail(QStringLiteral("cannot copy %1: %2").arg(source, QString::fromUtf8(e.what())));
    }
    key.fill('\0');

    qv::archive::ZipWriter zip(archive);
    if (!zip.addFile(QFileInfo(source).fileName(), snapshot.path) || !zip.commit())
        return fail(zip.errorString());
    return true;
}

