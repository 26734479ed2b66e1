/*
 * Provides the desktop implementation of Launcher and the global hook that chooses between it and
 * a test's launcher. launcher() returns whatever setLauncher last installed, or a static
 * DesktopLauncher when none is set; the pointer is a plain static with no lock. RecordingLauncher
 * stores each request and answers with its answer field, except for addresses outside http, https
 * and mailto, which it refuses as the desktop launcher does.
 */
#include "platform/system/Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace qv::sys {
namespace {

bool allowedUrl(const QUrl& url) {
    // The scheme is lower-cased, so "HTTPS:" passes, while "file:" or an invalid URL is refused.
    const QString s = url.scheme().toLower();
    return url.isValid() && (s == QLatin1String("http") || s == QLatin1String("https") ||
                             s == QLatin1String("mailto"));
}

class DesktopLauncher : public Launcher {
public:
    bool openUrl(const QUrl& url) override {
        return allowedUrl(url) && QDesktopServices::openUrl(url);
    }
    bool openFile(const QString& path) override {
        // Only existing regular files go on; folders and missing paths return false without the
        // desktop being asked.
        if (!QFileInfo(path).isFile()) return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    // Through the desktop's opener, xdg-open, whose end says whether a program took the file;
    // without it, Qt's desktop services, which cannot tell.
    bool openFileWatched(const QString& path, std::function<void()> failed) override {
        if (!QFileInfo(path).isFile()) return false;
        const QString file = QFileInfo(path).absoluteFilePath();
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        // Without xdg-open the result is QDesktopServices' answer, and `failed` never runs.
        if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        // Not owned: an opener that waits for the program it started outlives this program.
        auto* p = new QProcess;
        p->setProgram(opener);
        p->setArguments({file});
        // All three streams go to the null device, so the opener neither reads this program's
        // input nor writes to its terminal.
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        // Shared by both handlers, so `failed` runs at most once even when several signals fire.
        auto told = std::make_shared<bool>(false);
        auto fail = [failed, told] {
            if (*told) return;
            *told = true;
            if (failed) failed();
        };
        // p is the context object, so these connections end when p is deleted.
        QObject::connect(p, &QProcess::finished, p,
                         [p, fail](int code, QProcess::ExitStatus status) {
                             // A crash or any exit code other than 0 counts as "no program took
                             // the file".
                             if (status != QProcess::NormalExit || code != 0) fail();
                             p->deleteLater();
                         });
        QObject::connect(p, &QProcess::errorOccurred, p, [p, fail](QProcess::ProcessError e) {
            // Other errors are followed by finished, which reports them; a failed start emits no
            // finished, so p is deleted here.
            if (e != QProcess::FailedToStart) return;
            fail();
            p->deleteLater();
        });
        p->start();
        // True means only that the file was handed over; a later failure comes through `failed`.
        return true;
    }
    bool run(const QString& program, const QStringList& arguments, const QString& workingDir,
             bool wait) override {
        // Detached, the result tells only whether the program started.
        if (!wait) return QProcess::startDetached(program, arguments, workingDir);
        QProcess p;
        p.setWorkingDirectory(workingDir);
        p.start(program, arguments);
        if (!p.waitForStarted()) return false;
        // Waits with no time limit and ignores the exit code: true means only that the program
        // started.
        p.waitForFinished(-1);
        return true;
    }
};

Launcher*& current() {
    static Launcher* l = nullptr;
    return l;
}

}  // namespace

Launcher& launcher() {
    static DesktopLauncher desktop;
    // A test's launcher, while one is set, takes precedence over the desktop's.
    return current() ? *current() : desktop;
}

Launcher* setLauncher(Launcher* l) {
    Launcher* previous = current();
    current() = l;
    return previous;
}

bool RecordingLauncher::openUrl(const QUrl& url) {
    if (!allowedUrl(url)) return false;
    calls.push_back({QStringLiteral("url"), url.toString(), {}});
    return answer;
}

bool RecordingLauncher::openFile(const QString& path) {
    calls.push_back({QStringLiteral("file"), path, {}});
    return answer;
}

bool RecordingLauncher::openFileWatched(const QString& path, std::function<void()> failed) {
    const bool handed = openFile(path);
    // A zero-delay timer reports the failure on a later turn of the event loop, as the desktop
    // launcher does, and only for a file that was handed over.
    if (handed && failLater && failed) QTimer::singleShot(0, [failed] { failed(); });
    return handed;
}

bool RecordingLauncher::run(const QString& program, const QStringList& arguments, const QString&,
                            bool) {
    // The working folder and the wait flag are not recorded.
    calls.push_back({QStringLiteral("run"), program, arguments});
    return answer;
}

}  // namespace qv::sys
