/*
 * Resolves where the program keeps its files and which station ID it reports, each from a
 * per-process override first, then an environment variable, then a platform default. The overrides
 * sit in one function-local static guarded by one mutex: setters store them trimmed and cleaned,
 * and getters copy them out under the lock before any slower environment or disk work. The data
 * folder is created on demand through makePrivateDir, which makes only the last folder owner-only.
 * The temporary folder is made once and reused until it vanishes or removeTempDir clears it.
 */
#include "platform/system/Paths.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>
#include <mutex>

namespace qv::sys {
namespace {

// Every override shares this one mutex; an empty string means no override, so the getter falls
// through to the environment and then the default.
struct Overrides {
    std::mutex mutex;
    QString dataDir, settingsFile, exeDir, desktopDir, stationId;
};

// A function-local static is built on its first call, so the setters and getters can be used
// before or during other static initialisation.
Overrides& overrides() {
    static Overrides o;
    return o;
}

// For example, "/home/u/data/" becomes "/home/u/data", and "a//b/./c" becomes "a/b/c".
QString withoutTrailingSeparator(const QString& path) {
    // cleanPath drops a trailing "/" (except for the root itself).
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// A variable holding only whitespace counts as unset: the empty result makes callers fall through
// to the next source.
QString envPath(const char* name) {
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? QString() : withoutTrailingSeparator(value);
}

// The path is returned even when it could not be made, so callers always get a path and a failure
// is only warned about.
QString ensureDir(const QString& dir) {
    if (!Paths::makePrivateDir(dir))
        qWarning("Paths: cannot create the folder %s", qPrintable(QDir::toNativeSeparators(dir)));
    return dir;
}

QString binaryPath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Before the application object exists (early start, some tools).
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Only upper-case digits match, so callers upper-case the text first: "1a2b3c4d" passes once it
// becomes "1A2B3C4D".
bool isStationId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}$"));
    return re.match(id).hasMatch();
}

// An invalid environment value is warned about and then ignored rather than refused, so the
// machine-id and host-name sources still apply.
QString defaultStationId() {
    const QString fromEnv = qEnvironmentVariable("QUARVEL_STATION_ID").trimmed().toUpper();
    if (!fromEnv.isEmpty()) {
        if (isStationId(fromEnv)) return fromEnv;
        qWarning("QUARVEL_STATION_ID \"%s\" is not 8 hex digits; ignored", qPrintable(fromEnv));
    }
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
        const QString first =
            QString::fromLatin1(machineId.readLine(64)).trimmed().left(8).toUpper();
        if (isStationId(first)) return first;
    }
    // The first 4 bytes of the SHA-1 digest, hex-encoded, give exactly 8 upper-case digits, so the
    // result always passes isStationId.
    const QByteArray digest =
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.left(4).toHex()).toUpper();
}

}  // namespace

// The override is copied under the lock and the lock is released before reading the environment or
// touching the disk. ensureDir runs on every call, and it returns at once when the folder already
// exists.
QString Paths::dataDir() {
    QString dir;
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        dir = o.dataDir;
    }
    if (dir.isEmpty()) dir = envPath("QUARVEL_DATA_DIR");
    if (dir.isEmpty())
        dir = withoutTrailingSeparator(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Quarvel"));
    return ensureDir(dir);
}

// Unlike dataDir, nothing is created here and the default path is not cleaned.
QString Paths::settingsFile() {
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (!o.settingsFile.isEmpty()) return o.settingsFile;
    }
    const QString fromEnv = envPath("QUARVEL_SETTINGS_FILE");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quarvel/Quarvel.conf");
}

namespace {
struct TempFolder {
    std::mutex mutex;
    std::unique_ptr<QTemporaryDir> dir;  // removed with its contents when the program ends
    QString path;
};
TempFolder& tempFolder() {
    static TempFolder t;
    return t;
}
}  // namespace

QString Paths::tempDir() {
    TempFolder& t = tempFolder();
    std::lock_guard lock(t.mutex);
    // This is the fast path: the cached folder is reused for as long as it still exists on disk.
    if (!t.path.isEmpty() && QFileInfo(t.path).isDir()) return t.path;
    if (!t.dir || !QFileInfo(t.dir->path()).isDir()) {
        t.dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarvel-XXXXXX"));
        // QTemporaryDir replaces "XXXXXX" with random characters and makes the folder owner-only.
        if (t.dir->isValid()) {
            t.path = withoutTrailingSeparator(t.dir->path());
        } else {
            // Fall back to a plain folder named after the process.
            qWarning("Paths: cannot create a temporary folder: %s",
                     qPrintable(t.dir->errorString()));
            // The fallback folder is not removed automatically; removeTempDir removes it because
            // no valid QTemporaryDir owns it.
            t.path = ensureDir(QDir::tempPath() + QStringLiteral("/quarvel-") +
                               QString::number(QCoreApplication::applicationPid()));
        }
    }
    return t.path;
}

void Paths::removeTempDir() {
    TempFolder& t = tempFolder();
    std::lock_guard lock(t.mutex);
    // A valid QTemporaryDir removes itself as it goes; the folder named after the process does not.
    if (!(t.dir && t.dir->isValid()) && !t.path.isEmpty()) QDir(t.path).removeRecursively();
    // Resetting a valid QTemporaryDir removes its folder now, since it removes itself by default;
    // clearing the path makes the next tempDir start afresh.
    t.dir.reset();
    t.path.clear();
}

QString Paths::exeDir() {
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (!o.exeDir.isEmpty()) return o.exeDir;
    }
    return withoutTrailingSeparator(QFileInfo(binaryPath()).absolutePath());
}

QString Paths::exeName() {
    return QFileInfo(binaryPath()).fileName();
}

QString Paths::desktopDir() {
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (!o.desktopDir.isEmpty()) return o.desktopDir;
    }
    const QString fromEnv = envPath("QUARVEL_DESKTOP_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QString() : withoutTrailingSeparator(desktop);
}

// Parents are made with the process's usual mode; only the final folder is asked for 0700, and a
// folder that already exists keeps its mode. For example, "/a/b/c/" is cleaned to "/a/b/c" and
// "/a/b" is made with mkpath. The last check also succeeds when another process made the folder
// first.
bool Paths::makePrivateDir(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QString dir = withoutTrailingSeparator(folder);
    if (QFileInfo(dir).isDir()) return true;
    const QString parent = QFileInfo(dir).absolutePath();
    if (!QDir().mkpath(parent)) return false;
    QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(dir).isDir();
}

bool Paths::makePrivateFile(const QString& file) {
    // An existing path is accepted only if it is a file, and it is left as it is.
    if (QFileInfo::exists(file)) return QFileInfo(file).isFile();
    if (!makePrivateDir(QFileInfo(file).absolutePath())) return false;
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return QFileInfo(file).isFile();
}

// The setters share one rule: empty or whitespace-only text clears the override, and anything else
// is trimmed and cleaned.
void Paths::setDataDir(const QString& dir) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.dataDir = dir.trimmed().isEmpty() ? QString() : withoutTrailingSeparator(dir.trimmed());
}

void Paths::setSettingsFile(const QString& file) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.settingsFile =
        file.trimmed().isEmpty() ? QString() : withoutTrailingSeparator(file.trimmed());
}

void Paths::setExeDir(const QString& dir) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.exeDir = dir.trimmed().isEmpty() ? QString() : withoutTrailingSeparator(dir.trimmed());
}

void Paths::setDesktopDir(const QString& dir) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.desktopDir = dir.trimmed().isEmpty() ? QString() : withoutTrailingSeparator(dir.trimmed());
}

// Without an override the ID is worked out anew on every call, which reads the environment and
// /etc/machine-id each time.
QString stationId() {
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (!o.stationId.isEmpty()) return o.stationId;
    }
    return defaultStationId();
}

void setStationId(const QString& id) {
    const QString upper = id.trimmed().toUpper();
    // Empty text clears the override; invalid text keeps the previous ID rather than clearing it.
    if (!upper.isEmpty() && !isStationId(upper)) {
        qWarning("setStationId: \"%s\" is not 8 hex digits; the station ID is unchanged",
                 qPrintable(id));
        return;
    }
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.stationId = upper;
}

}  // namespace qv::sys
