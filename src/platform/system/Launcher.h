#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

// The one way the program hands something to the desktop: an address to the browser, a file to
// its program, a mail to the mail program, another program started with an argument list (never
// through a shell). Tests install the recording launcher.
namespace qv::sys {

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openUrl(const QUrl& url) = 0;       // http, https or mailto only
    virtual bool openFile(const QString& path) = 0;  // with the desktop's program for its type
    // The same, told when it fails after the hand-over: `failed` runs later on this thread when
    // the desktop's opener ends saying that no program opened the file. False: not handed over.
    virtual bool openFileWatched(const QString& path, std::function<void()> failed) {
        (void)failed;
        return openFile(path);
    }
    virtual bool run(const QString& program, const QStringList& arguments,
                     const QString& workingDir, bool wait) = 0;
};

// The launcher in use: the desktop's (QDesktopServices, xdg-open, QProcess) unless a test set
// another. setLauncher(nullptr) restores the desktop's; returns the previous one.
Launcher& launcher();
Launcher* setLauncher(Launcher* l);

// Records every hand-over and answers with `answer`.
class RecordingLauncher : public Launcher {
public:
    struct Call {
        QString kind;  // "url", "file", "run"
        QString target;
        QStringList arguments;
    };
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    // Recorded as openFile(path); with failLater the failure is told once the event loop runs.
    bool openFileWatched(const QString& path, std::function<void()> failed) override;
    bool run(const QString& program, const QStringList& arguments, const QString& workingDir,
             bool wait) override;
    std::vector<Call> calls;
    bool answer = true;
    bool failLater = false;  // handed over, then the opener ends with a failure
};

// Installs a recording launcher for the scope.
class ScopedRecordingLauncher : public RecordingLauncher {
public:
    ScopedRecordingLauncher() : m_previous(setLauncher(this)) {}
    ~ScopedRecordingLauncher() override { setLauncher(m_previous); }

private:
    Launcher* m_previous;
};

}  // namespace qv::sys
