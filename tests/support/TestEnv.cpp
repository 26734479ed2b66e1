/*
 * Gives each test a fresh temporary home and points the program's shared state into it. beginTest
 * creates the folder and its data subfolder and sets Paths, station, clock, Brazilian formats and
 * a scripted dialog host. endTest puts in a new host, resets the clock and deletes the folder.
 * dataDir, tempPath and dialogs refer to the current test's state only between those two calls.
 */
#include "support/TestEnv.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <memory>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"

namespace qvtest {
namespace {
// Owns the test's temporary folder; resetting it removes the folder and everything in it.
std::unique_ptr<QTemporaryDir> g_dir;
// The host handed to setHost in beginTest; null outside a test.
qv::dlg::ScriptedDialogHost* g_host = nullptr;
}  // namespace

QString dataDir() {
    // Empty outside a test, so tempPath then gives "/name".
    return g_dir ? g_dir->path() + QStringLiteral("/data") : QString();
}

QString tempPath(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

QString fixture(const QString& name) {
    return QStringLiteral(QUARVEL_TEST_FIXTURES) + QLatin1Char('/') + name;
}

QString fixtureFont() {
    // Loaded once per process; the family is empty when the font file cannot be added.
    static const QString family = [] {
        // From the package the test set-up installs (fonts-liberation2), loaded by its path so
        // that the machine's font configuration does not matter.
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

// Every path that is not a symlink is checked. Folders must be exactly 0700, and files may have no
// group or other bits, so 0644 is listed as "path 644". Paths lstat cannot read are skipped, and
// files, when not null, receives the count of non-folders.
QStringList notPrivate(const QString& folder, int* files) {
    QStringList wrong;
    int count = 0;
    const auto check = [&](const QString& path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        const mode_t mode = st.st_mode & 0777;
        if (S_ISDIR(st.st_mode) ? mode != 0700 : (mode & 077) != 0)
            wrong << path + QLatin1Char(' ') + QString::number(mode, 8);
        count += !S_ISDIR(st.st_mode);
    };
    check(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) check(it.next());
    if (files) *files = count;
    return wrong;
}

qv::dlg::ScriptedDialogHost& dialogs() {
    // Refers to the test's host only between beginTest and endTest, where g_host is set.
    return *g_host;
}

void beginTest() {
    g_dir = std::make_unique<QTemporaryDir>();
    QDir(g_dir->path()).mkpath(QStringLiteral("data"));
    qv::sys::Paths::setDataDir(dataDir());
    qv::sys::Paths::setSettingsFile(g_dir->path() + QStringLiteral("/settings/Quarvel.conf"));
    qv::sys::Paths::setDesktopDir(g_dir->path() + QStringLiteral("/desktop"));
    qv::sys::setStationId(QStringLiteral("0A1B2C3D"));
    qv::sys::Clock::reset();
    qv::fmt::current() = qv::fmt::FormatSettings::brazilian();
    auto host = std::make_unique<qv::dlg::ScriptedDialogHost>();
    g_host = host.get();
    qv::dlg::setHost(std::move(host));
}

void endTest() {
    // The test's host is replaced before g_host is cleared, so its scripted answers do not carry
    // into the next test.
    qv::dlg::setHost(std::make_unique<qv::dlg::ScriptedDialogHost>());
    g_host = nullptr;
    qv::sys::Clock::reset();
    // The folder goes last, after the host and clock are reset.
    g_dir.reset();
}

}  // namespace qvtest
