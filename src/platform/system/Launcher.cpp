#include "platform/system/Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace qv::sys {
namespace {

bool allowedUrl(const QUrl& url) {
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
        if (!QFileInfo(path).isFile()) return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    bool run(const QString& program, const QStringList& arguments, const QString& workingDir,
             bool wait) override {
        if (!wait) return QProcess::startDetached(program, arguments, workingDir);
        QProcess p;
        p.setWorkingDirectory(workingDir);
        p.start(program, arguments);
        if (!p.waitForStarted()) return false;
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

bool RecordingLauncher::run(const QString& program, const QStringList& arguments, const QString&,
                            bool) {
    calls.push_back({QStringLiteral("run"), program, arguments});
    return answer;
}

}  // namespace qv::sys
