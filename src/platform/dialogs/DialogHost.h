#pragma once

#include <QDate>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QDialog;
class QWidget;

// The one door for every message and modal window of the program. The Qt host shows real
// dialogs; the scripted host (tests) answers from queues and records everything shown.
namespace qv::dlg {

// Result codes of message buttons (the classic modal results).
enum Result : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
    Help = 11
};

enum class Icon { None, Warning, Error, Information, Question };

struct MessageButton {
    int result = Ok;
    QString caption;  // already translated, "&" marks the accelerator
};

struct MessageRequest {
    QString objectName;  // lets tests answer one particular message
    QString caption;
    QString text;
    Icon icon = Icon::None;
    std::vector<MessageButton> buttons;  // in display order
    int defaultResult = Ok;              // focused button
    int escapeResult = Cancel;           // Esc and the close box
    // Countdown: the dialog closes itself with countdownResult countdownSeconds + 1 seconds
    // after it opened. countdownLine(n) gives the line shown above the text from the first
    // second on, n falling from countdownSeconds by one a second; the dialog closes as it reaches
    // 0, never before.
    int countdownSeconds = 0;
    int countdownResult = No;
    std::function<QString(int)> countdownLine;
};

struct ChoiceRequest {  // one choice among radio buttons
    QString objectName;
    QString caption;
    QStringList choices;
    int initialIndex = -1;  // out of range: nothing chosen, OK disabled until a choice
    QString okCaption, cancelCaption;
    QList<int> disabled;  // choices shown but not selectable
    QIcon icon;           // the window's icon (null: the program's)
};

struct InputRequest {
    QString objectName;
    QString caption;
    QString prompt;
    QString initial;
    bool password = false;
    int maxLength = 0;  // 0: no limit
    QString okCaption, cancelCaption;
};

struct FileRequest {
    // OpenOrNew: a file to open that may not exist yet (its name typed).
    enum class Mode { Open, OpenOrNew, OpenMany, Save, Folder };
    Mode mode = Mode::Open;
    QString objectName;
    QString caption;
    QString directory;
    QString fileName;  // initial name (save)
    QString filter;    // "Pictures (*.png *.jpg);;All files (*)"
    QString defaultSuffix;
    // The choice names a database file the engine opens; otherwise the program's database and
    // its companions are refused (no code but the engine's reads or writes them).
    bool databaseFile = false;
};

// A non-modal progress window (the shared progress dialog).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual int value() const = 0;
    virtual bool cancelled() const = 0;  // the user pressed Cancel
    virtual void close() = 0;            // idempotent
    virtual bool isOpen() const = 0;
};

struct ProgressRequest {
    QString objectName;
    QString caption;
    QString text;
    int minimum = 0, maximum = 100;
    bool cancellable = false;
    QString cancelCaption;
    bool modal = false;
    // False: the window is painted directly at each change and never turns the event loop (a
    // window shown inside a wait where nothing else of the program may run).
    bool turnsEventLoop = true;
};

// What a host showed, in order (the scripted host keeps all of them).
struct Shown {
    QString kind;  // "message", "choice", "input", "file", "progress", "window", "notice"
    QString objectName;
    QString caption;
    QString text;         // message text, prompt, or progress text at close
    QStringList items;    // choices, button captions
    QVariant answer;      // what was answered
    QList<int> disabled;  // choices shown disabled
    qint64 iconKey = 0;   // the cache key of a choice's window icon (0: none given)
};

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // A message; returns the result code of the button pressed (escapeResult on Esc/close).
    virtual int message(const MessageRequest& request) = 0;
    // A choice; the 0-based index chosen, nullopt on Cancel.
    virtual std::optional<int> choose(const ChoiceRequest& request) = 0;
    // A line of text; nullopt on Cancel.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
    // File or folder names; empty on Cancel. A file that is the program's database or one of its
    // companions (qv::db::isDatabaseFile) is refused with a message, and nothing is returned.
    QStringList chooseFiles(const FileRequest& request);
    // Runs a modal window built by the caller; QDialog::Accepted or Rejected (or the code passed
    // to done()). The scripted host fills the window through the registered callback.
    virtual int exec(QDialog& dialog) = 0;
    // Opens the progress window. It stays open until close() or until the handle dies.
    virtual std::unique_ptr<Progress> progress(const ProgressRequest& request) = 0;
    // A passing notice that needs no answer (balloon hint, status text).
    virtual void notice(const QString& caption, const QString& text) = 0;

protected:
    // The names the user chose, as they were chosen.
    virtual QStringList pickFiles(const FileRequest& request) = 0;
};

// The host in use. Starts as the Qt host; tests install a ScriptedDialogHost.
DialogHost& host();
// Installs a host and returns the previous one.
std::unique_ptr<DialogHost> setHost(std::unique_ptr<DialogHost> host);

// Shows real Qt dialogs. The countdown tick (1000 ms) can be shortened for tests.
class QtDialogHost : public DialogHost {
public:
    int message(const MessageRequest& request) override;
    std::optional<int> choose(const ChoiceRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    int exec(QDialog& dialog) override;
    std::unique_ptr<Progress> progress(const ProgressRequest& request) override;
    void notice(const QString& caption, const QString& text) override;

    // The program is ending: a window open now and every later one is answered as cancelled
    // (its escape result, nothing chosen, Rejected) once its event loop returns or at once.
    void dismissAll() { m_closing = true; }

    void setCountdownTickMs(int ms) { m_tickMs = ms > 0 ? ms : 1000; }
    // The option window choose() shows for a request, built and not shown (the caller owns it):
    // the window walks measure it as the program shows it.
    static QDialog* choiceWindow(const ChoiceRequest& request, QWidget* parent);
    // The parent of dialogs (the main window once there is one); null: the active window.
    void setParentWidget(QWidget* w);

protected:
    QStringList pickFiles(const FileRequest& request) override;

private:
    QWidget* parentWidget() const;
    int m_tickMs = 1000;
    bool m_closing = false;
    QPointer<QWidget> m_parent;  // cleared when the window dies
};

// Raised by the scripted host when a dialog is shown that the test did not expect.
class UnexpectedDialog : public std::runtime_error {
public:
    explicit UnexpectedDialog(const QString& what);
};

class ScriptedDialogHost;

// The progress window of the scripted host: keeps every caption, text and value it was given.
// Its "progress" entry in shown() carries the texts as items, the last text as text and whether
// it was cancelled as answer.
class ScriptedProgress : public Progress {
public:
    ~ScriptedProgress() override;
    void setCaption(const QString& caption) override;
    void setText(const QString& text) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    int value() const override { return m_value; }
    bool cancelled() const override { return m_cancelled; }
    void close() override;
    bool isOpen() const override { return m_open; }

    const QStringList& captions() const { return m_captions; }
    const QStringList& texts() const { return m_texts; }
    const std::vector<int>& values() const { return m_values; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }

private:
    friend class ScriptedDialogHost;
    ScriptedProgress(ScriptedDialogHost& host, const ProgressRequest& request,
                     std::optional<int> cancelAt);
    Shown* entry();  // this window's entry in the host's record, while both exist

    ScriptedDialogHost* m_host;
    std::weak_ptr<int> m_record;
    std::size_t m_index = 0;
    std::optional<int> m_cancelAt;
    QStringList m_captions, m_texts;
    std::vector<int> m_values;
    int m_min = 0, m_max = 100, m_value = 0;
    bool m_cancelled = false, m_open = true;
};

// Answers from queues and records what was shown. Answers queued for an object name are used
// before answers queued for the dialog's kind. With nothing queued, a message is answered with
// its escape result only when allowUnanswered(true); otherwise UnexpectedDialog is raised.
// A queued answer that the dialog cannot give (a result none of the message's buttons, Esc or
// countdown gives; a choice index out of range) raises UnexpectedDialog too. No event loop runs.
class ScriptedDialogHost : public DialogHost {
public:
    ScriptedDialogHost();
    ~ScriptedDialogHost() override;

    void answerMessage(int result);  // next message of any name
    void answerMessage(const QString& objectName, int result);
    // Enter on the next message (of that name): its default button answers.
    void pressEnter();
    void pressEnter(const QString& objectName);
    void answerChoice(std::optional<int> index);  // nullopt = Cancel
    void answerChoice(const QString& objectName, std::optional<int> index);
    void answerInput(std::optional<QString> text);
    void answerInput(const QString& objectName, std::optional<QString> text);
    void answerFiles(QStringList files);  // empty = Cancel
    // A modal window with this object name: the callback fills its editors and returns the
    // result (QDialog::Accepted...), which the host passes to dialog.done(). Kept for every later
    // window of that name until replaced.
    void onExec(const QString& objectName, std::function<int(QDialog&)> fill);
    // Every modal window that has no callback of its own name (and no queued result) goes to
    // this one; an empty function removes it.
    void onEveryExec(std::function<int(QDialog&)> fill);
    // A queued result for the next window of that name, used once (before any onExec callback).
    void answerExec(const QString& objectName, int result);
    // The next progress window reports cancelled() once its value reaches this value.
    void cancelProgressAt(int value);
    // Let the countdown of the next message run out (it is answered with its countdownResult).
    void letCountdownExpire();
    void allowUnanswered(bool allow) { m_allowUnanswered = allow; }
    // Runs while a message is shown, before it is answered (a test lets another desk write
    // while a question waits); an empty function removes it.
    void onMessage(std::function<void(const MessageRequest&)> seen) {
        m_onMessage = std::move(seen);
    }

    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<Shown> shownOfKind(const QString& kind) const;
    QStringList messagesShown() const;  // texts of every message, in order
    void clearShown();
    int pendingAnswers() const;  // answers queued and not used
    void dropAnswers();          // forgets every answer queued and not used

    int message(const MessageRequest& request) override;
    std::optional<int> choose(const ChoiceRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    int exec(QDialog& dialog) override;
    std::unique_ptr<Progress> progress(const ProgressRequest& request) override;
    void notice(const QString& caption, const QString& text) override;

protected:
    QStringList pickFiles(const FileRequest& request) override;

private:
    struct Named {
        QString name;
        QVariant value;
    };
    std::vector<Named> m_messages, m_choices, m_inputs, m_execs;
    std::vector<QStringList> m_files;
    std::vector<std::pair<QString, std::function<int(QDialog&)>>> m_fillers;
    std::function<int(QDialog&)> m_everyFiller;
    std::function<void(const MessageRequest&)> m_onMessage;
    std::vector<Shown> m_shown;
    std::optional<int> m_cancelProgressAt;
    bool m_expireCountdown = false;
    bool m_allowUnanswered = false;
    // Progress windows update their entry in m_shown while this token lives; clearShown()
    // renews it.
    std::shared_ptr<int> m_record;
    void record(Shown shown);
    [[noreturn]] void unexpected(const Shown& shown, const QString& why = {});
    friend class ScriptedProgress;
};

}  // namespace qv::dlg
