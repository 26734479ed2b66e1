/*
 * Implements the Qt side of the dialog host: messages with an optional countdown, single-choice
 * lists, text input, file pickers, running a caller's dialog, progress windows and brief tooltip
 * notices. Each request logs itself first. It then returns its cancel or escape value when the
 * host is closing or no QApplication exists. Otherwise it builds a heap dialog parented to
 * parentWidget() and runs it through runAndDelete, which reads the result out before deleting and
 * copes with the dialog being destroyed during exec. m_closing is checked again after each modal
 * loop, so a host that starts closing while a dialog is open reports the cancel or escape result.
 * Progress windows are driven by their owner, and each update either pumps the event loop behind
 * an InputGate or only repaints.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Events.h"
#include "platform/widgets/FileIcons.h"
#include "platform/widgets/StandardIcons.h"
#include "platform/widgets/WindowFit.h"

namespace qv::dlg {
namespace {

// Returns true only when the core application is a QApplication; otherwise it logs a warning
// naming the caller `what` and returns false, so each entry point falls back to its cancel value
// instead of creating widgets.
bool haveWidgets(const char* what) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    qWarning("QtDialogHost::%s: no QApplication, nothing can be shown", what);
    return false;
}

// Runs a heap dialog and deletes it; `ifGone` when something destroyed it meanwhile.
int runAndDelete(QDialog* dialog, int ifGone, const std::function<void(QDialog&)>& read = {}) {
    // The QPointer turns null if the dialog is deleted while exec runs, so the steps after exec
    // neither read nor delete a dangling pointer.
    QPointer<QDialog> guard(dialog);
    qv::widgets::placeWindow(dialog);
    const int result = dialog->exec();
    if (!guard) return ifGone;
    // The reader runs before the delete so callers can copy values out of child widgets they
    // captured; it is skipped when the dialog is gone.
    if (read) read(*dialog);
    delete dialog;
    return result;
}

// Uses `def` when the caption is empty; the button is created without a parent and gets one once
// the row joins a layout set on a widget.
QPushButton* addButtons(QBoxLayout* row, const QString& caption, const QString& def) {
    auto* b = new QPushButton(caption.isEmpty() ? def : caption);
    row->addWidget(b);
    return b;
}

// A message: Esc and the close box answer the escape result.
class MessageDialog : public QDialog {
public:
    MessageDialog(QWidget* parent, int escapeResult) : QDialog(parent), m_escape(escapeResult) {}
    // Esc and the close box both end up in reject, so exec returns the request's escape result
    // instead of QDialog::Rejected.
    void reject() override { done(m_escape); }

private:
    int m_escape;
};

// Icon::None maps to SP_CustomBase, but message() never calls this for None, because it shows no
// icon then.
QStyle::StandardPixmap pixmapOf(Icon icon) {
    switch (icon) {
        case Icon::Warning:
            return QStyle::SP_MessageBoxWarning;
        case Icon::Error:
            return QStyle::SP_MessageBoxCritical;
        case Icon::Information:
            return QStyle::SP_MessageBoxInformation;
        case Icon::Question:
            return QStyle::SP_MessageBoxQuestion;
        case Icon::None:
            break;
    }
    return QStyle::SP_CustomBase;
}

// The progress window. Cancel (button, Esc or close box) only raises the flag; the owner closes.
class ProgressWindow : public QDialog {
public:
    explicit ProgressWindow(QWidget* parent) : QDialog(parent) {}
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    // The flag the owner polls through QtProgress::cancelled; it is only ever set, never cleared.
    bool cancelled = false;
    // Set by QtProgress::close so the close event it triggers is honoured instead of being turned
    // into a cancel request.
    bool closing = false;

    // Without a Cancel button this does nothing, so a non-cancellable progress ignores Esc and the
    // close box; otherwise the flag is set once and the button is disabled so repeated presses
    // change nothing.
    void reject() override {
        if (cancel && !cancelled) {
            cancelled = true;
            cancel->setEnabled(false);
        }
    }

protected:
    // Unless the owner is closing, the close is vetoed and treated as a cancel request, so the
    // window stays until the owner calls close().
    void closeEvent(QCloseEvent* e) override {
        if (closing) return QDialog::closeEvent(e);
        e->ignore();
        reject();
    }
};

// Only these event types are held back by InputGate; paint, timer, resize and other events pass,
// so the rest of the program keeps drawing.
bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

// While the progress window turns the event loop, user input reaches only the progress window.
class InputGate : public QObject {
public:
    // Installed on the application object it sees every event in the program; the destructor
    // removes it, so filtering lasts exactly as long as the gate object.
    explicit InputGate(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputGate() override { qApp->removeEventFilter(this); }

protected:
    // Returning true swallows the event: input aimed at a widget whose top-level window is not the
    // progress window, or at another QWindow, is dropped. Once the progress window is gone,
    // everything passes.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!isUserInput(e->type()) || !m_window) return false;
        if (o->isWidgetType()) return static_cast<QWidget*>(o)->window() != m_window;
        if (o->isWindowType()) return o != m_window->windowHandle();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Owns its ProgressWindow only through a QPointer. Setters update the window while it lives and
// are no-ops after close or destruction. value() keeps the caller's last value, and cancelled()
// falls back to the flag saved by close(), which stays false if the window vanished otherwise.
class QtProgress : public Progress {
public:
    QtProgress(const ProgressRequest& r, QWidget* parent) {
        auto* w = new ProgressWindow(parent);
        w->setObjectName(r.objectName);
        w->setWindowTitle(r.caption);
        w->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(w);
        w->label = new QLabel(r.text, w);
        w->label->setTextFormat(Qt::PlainText);
        w->label->setWordWrap(true);
        w->label->setMinimumWidth(320);
        layout->addWidget(w->label);
        w->bar = new QProgressBar(w);
        w->bar->setRange(r.minimum, r.maximum);
        w->bar->setValue(r.minimum);
        layout->addWidget(w->bar);
        // Without this block there is no Cancel button, so reject does nothing and the window can
        // only be closed by its owner.
        if (r.cancellable) {
            auto* row = new QHBoxLayout;
            row->addStretch();
            w->cancel = addButtons(row, r.cancelCaption, QStringLiteral("Cancelar"));
            w->cancel->setObjectName(QStringLiteral("cancelButton"));
            // Clicks go through reject, so the button, Esc and the close box share one cancel
            // path.
            QObject::connect(w->cancel, &QPushButton::clicked, w, [w] { w->reject(); });
            layout->addLayout(row);
        }
        // Application modality makes Qt itself block input to other windows; InputGate filters
        // input further while the event loop is pumped.
        if (r.modal) w->setWindowModality(Qt::ApplicationModal);
        m_turns = r.turnsEventLoop;
        w->show();
        w->raise();
        // Painted without the event loop: the window is taken as on the screen at once (the
        // platform's own word of it comes through the loop, which this window does not turn).
        if (!m_turns) w->setAttribute(Qt::WA_Mapped);
        m_window = w;
        // The first pump shows the initial text and bar before the constructor returns.
        pump();
    }
    ~QtProgress() override { close(); }

    void setCaption(const QString& caption) override {
        if (m_window) m_window->setWindowTitle(caption);
        pump();
    }
    void setText(const QString& text) override {
        if (m_window) m_window->label->setText(text);
        pump();
    }
    // Compares first, so a repeated call with the same bounds leaves the bar untouched; unlike the
    // other setters it does not pump.
    void setRange(int minimum, int maximum) override {
        if (m_window &&
            (m_window->bar->minimum() != minimum || m_window->bar->maximum() != maximum))
            m_window->bar->setRange(minimum, maximum);
    }
    void setValue(int value) override {
        // Kept apart from the bar so value() returns exactly what the caller set, even after the
        // window is gone.
        m_value = value;
        if (m_window) m_window->bar->setValue(value);
        pump();
    }
    int value() const override { return m_value; }
    bool cancelled() const override {
        // Pumps even though it is const, so a loop that only polls cancelled() still gets the
        // Cancel click delivered; the const_cast is needed because pumping changes m_pumping.
        const_cast<QtProgress*>(this)->pump();
        return m_window ? m_window->cancelled : m_cancelled;
    }
    // Safe to call twice: the first call saves the cancel flag, lets the close through, hides at
    // once and defers deletion to the event loop; afterwards m_window is null and every setter
    // becomes a no-op.
    void close() override {
        if (!m_window) return;
        m_cancelled = m_window->cancelled;
        m_window->closing = true;
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
    bool isOpen() const override { return m_window != nullptr; }

private:
    // Keeps the window painted and its Cancel button alive during long work in this thread.
    void pump() {
        // m_pumping stops re-entry: code run inside processEvents that calls back into this
        // progress does not start a nested processEvents.
        if (!m_window || m_pumping) return;
        if (!m_turns) {
            // Painted here and now, through no event of the loop.
            m_window->repaint();
            return;
        }
        m_pumping = true;
        {
            // The gate lives only for this one processEvents call, so input is filtered only while
            // this thread turns the loop here.
            InputGate gate(m_window);
            QCoreApplication::processEvents();
        }
        m_pumping = false;
    }

    QPointer<ProgressWindow> m_window;
    int m_value = 0;
    bool m_cancelled = false;
    bool m_pumping = false;
    // Taken from request.turnsEventLoop; it chooses between processEvents behind an InputGate and
    // a bare repaint.
    bool m_turns = true;
};

}  // namespace

void QtDialogHost::setParentWidget(QWidget* w) {
    m_parent = w;
}

// The explicit parent while it is set and alive, else the active window, which may be null, in
// which case dialogs open without a parent.
QWidget* QtDialogHost::parentWidget() const {
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

// Returns the pressed button's result, escapeResult on Esc, close box, closing host or missing
// QApplication, and countdownResult when the countdown runs out.
int QtDialogHost::message(const MessageRequest& request) {
    qCInfo(qv::sys::events()).noquote() << "message" << request.objectName << request.text;
    if (m_closing || !haveWidgets("message")) return request.escapeResult;
    auto* dlg = new MessageDialog(parentWidget(), request.escapeResult);
    dlg->setObjectName(request.objectName);
    dlg->setWindowTitle(request.caption);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* top = new QHBoxLayout;
    if (request.icon != Icon::None) {
        auto* icon = new QLabel(dlg);
        const int size = dlg->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dlg);
        icon->setPixmap(qv::widgets::standardIcon(pixmapOf(request.icon), dlg).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    QLabel* countdown = nullptr;
    // The label is only made when there are seconds to count and a line formatter; without the
    // formatter the timer still closes the dialog.
    if (request.countdownSeconds > 0 && request.countdownLine) {
        // Shown from the first tick on; its room is kept from the start.
        countdown = new QLabel(request.countdownLine(request.countdownSeconds), dlg);
        countdown->setObjectName(QStringLiteral("countdown"));
        countdown->setTextFormat(Qt::PlainText);
        QSizePolicy keep = countdown->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        countdown->setSizePolicy(keep);
        countdown->hide();
        texts->addWidget(countdown);
    }
    auto* text = new QLabel(request.text, dlg);
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(text);
    top->addLayout(texts, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    std::vector<MessageButton> buttons = request.buttons;
    // An empty button list gets one OK button answering Ok.
    if (buttons.empty()) buttons.push_back({Ok, QStringLiteral("OK")});
    QPushButton* focused = nullptr;
    for (const MessageButton& b : buttons) {
        auto* button = new QPushButton(b.caption, dlg);
        const int result = b.result;
        QObject::connect(button, &QPushButton::clicked, dlg, [dlg, result] { dlg->done(result); });
        row->addWidget(button);
        // The first button is the default until one matching defaultResult takes over. With
        // results 1, 2, 3 and defaultResult 2, button 2 ends as default; with no match, button 1
        // stays. `focused` is never null afterwards, because the list is not empty.
        if (b.result == request.defaultResult || !focused) {
            if (focused) focused->setDefault(false);
            button->setDefault(true);
            focused = button;
        }
    }
    row->addStretch();
    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(top);
    layout->addLayout(row);
    focused->setFocus();
    // Wide enough for its whole title as a window manager shows it (the program's name after it,
    // the window's buttons beside it).
    QFont titleFont = dlg->font();
    titleFont.setBold(true);
    const QString shownTitle =
        request.caption + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    // A title measuring 200 px gives a minimum width of 350 px; a title under 170 px gives the
    // floor of 320 px.
    dlg->setMinimumWidth(
        std::max(320, QFontMetrics(titleFont).horizontalAdvance(shownTitle) + 150));

    if (request.countdownSeconds > 0) {
        // The dialog closes itself: the timer lives and dies with it. Tick k comes k ticks after
        // the opening, never sooner (a timer may fire early: it is then set for the rest), and
        // shows countdownSeconds + 1 - k; the one that shows 0 closes the dialog.
        auto* timer = new QTimer(dlg);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        auto opened = std::make_shared<QElapsedTimer>();
        // Held in shared pointers because the lambda captures by copy and is not mutable; the
        // pointers give it state that persists between its calls.
        auto tick = std::make_shared<qint64>(1);
        // Copied so the lambda needs no access to the host.
        const qint64 tickMs = m_tickMs;
        const int seconds = request.countdownSeconds;
        const auto line = request.countdownLine;
        const int result = request.countdownResult;
        QObject::connect(timer, &QTimer::timeout, dlg, [=] {
            const qint64 due = *tick * tickMs;
            // An early firing restarts the timer for the remaining milliseconds without advancing
            // the tick.
            if (opened->elapsed() < due) {
                timer->start(int(due - opened->elapsed()));
                return;
            }
            // With 3 seconds and 1000 ms ticks: tick 1 at 1000 ms shows 3, ticks 2 and 3 show 2
            // and 1, and tick 4 at 4000 ms shows 0 and closes.
            const qint64 left = seconds + 1 - *tick;
            if (countdown) {
                countdown->setText(line(int(std::max<qint64>(left, 0))));
                countdown->show();
            }
            if (left <= 0) {
                dlg->done(result);
                return;
            }
            ++*tick;
            // The next deadline is measured from the opening, not from now, so late firings do not
            // add up; an overdue tick is started at 0.
            timer->start(int(std::max<qint64>(0, *tick * tickMs - opened->elapsed())));
        });
        opened->start();
        timer->start(int(tickMs));
    }
    const int result = runAndDelete(dlg, request.escapeResult);
    // The host may start closing while the dialog is open; the escape result is then returned
    // whatever was pressed.
    return m_closing ? request.escapeResult : result;
}

// Builds the dialog without running it; the caller owns it. Button ids are the choice indexes, so
// checkedId() is the chosen index, or -1 when none is checked.
QDialog* QtDialogHost::choiceWindow(const ChoiceRequest& request, QWidget* parent) {
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(request.objectName);
    dlg->setWindowTitle(request.caption);
    if (!request.icon.isNull()) dlg->setWindowIcon(request.icon);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(dlg);
    // A long list scrolls inside a window the screen holds; its items keep their whole width.
    auto* scroll = new QScrollArea(dlg);
    scroll->setObjectName(QStringLiteral("choicesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QGroupBox(request.caption);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(dlg);
    group->setObjectName(QStringLiteral("choices"));
    for (int i = 0; i < request.choices.size(); ++i) {
        auto* radio = new QRadioButton(request.choices[i], box);
        radio->setEnabled(!request.disabled.contains(i));
        group->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    // A preset is used only when it is in range and enabled; otherwise nothing is checked and OK
    // stays disabled until the user picks.
    const bool chosen = request.initialIndex >= 0 &&
                        request.initialIndex < request.choices.size() &&
                        !request.disabled.contains(request.initialIndex);
    if (chosen) group->button(request.initialIndex)->setChecked(true);
    scroll->setWidget(box);
    const QSize whole = box->sizeHint();
    // The minimum width adds a vertical scroll bar's width, so items stay whole when the bar
    // appears. The height floor is capped at 120: a 400 px list scrolls, while an 80 px list asks
    // for 80.
    scroll->setMinimumWidth(whole.width() + scroll->verticalScrollBar()->sizeHint().width());
    scroll->setMinimumHeight(std::min(whole.height(), 120));
    layout->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = addButtons(row, request.okCaption, QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton* cancel = addButtons(row, request.cancelCaption, QStringLiteral("Cancelar"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->addLayout(row);
    ok->setDefault(true);
    ok->setEnabled(chosen);
    // OK becomes enabled as soon as any choice is checked.
    QObject::connect(group, &QButtonGroup::idToggled, ok,
                     [ok, group] { ok->setEnabled(group->checkedId() >= 0); });
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    if (chosen) group->button(request.initialIndex)->setFocus();
    return dlg;
}

std::optional<int> QtDialogHost::choose(const ChoiceRequest& request) {
    qCInfo(qv::sys::events()).noquote() << "choice" << request.objectName << request.caption;
    if (m_closing || !haveWidgets("choose")) return std::nullopt;
    QDialog* dlg = choiceWindow(request, parentWidget());
    // Found by the object name choiceWindow gives the group.
    auto* group = dlg->findChild<QButtonGroup*>(QStringLiteral("choices"));
    int index = -1;
    const int r =
        runAndDelete(dlg, QDialog::Rejected, [&](QDialog&) { index = group->checkedId(); });
    if (m_closing || r != QDialog::Accepted || index < 0) return std::nullopt;
    return index;
}

std::optional<QString> QtDialogHost::input(const InputRequest& request) {
    qCInfo(qv::sys::events()).noquote() << "input" << request.objectName << request.caption;
    if (m_closing || !haveWidgets("input")) return std::nullopt;
    auto* dlg = new QDialog(parentWidget());
    dlg->setObjectName(request.objectName);
    dlg->setWindowTitle(request.caption);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(dlg);
    auto* prompt = new QLabel(request.prompt, dlg);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* edit = new QLineEdit(dlg);
    edit->setObjectName(QStringLiteral("edit"));
    // A maxLength of 0 or less leaves the line edit's own limit.
    if (request.password) edit->setEchoMode(QLineEdit::Password);
    if (request.maxLength > 0) edit->setMaxLength(request.maxLength);
    edit->setText(request.initial);
    // Selecting the initial text lets the first keystroke replace it.
    edit->selectAll();
    edit->setMinimumWidth(280);
    // Makes a mnemonic in the prompt move focus to the edit.
    prompt->setBuddy(edit);
    layout->addWidget(edit);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = addButtons(row, request.okCaption, QStringLiteral("OK"));
    QPushButton* cancel = addButtons(row, request.cancelCaption, QStringLiteral("Cancelar"));
    ok->setDefault(true);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    edit->setFocus();

    QString text;
    const int r = runAndDelete(dlg, QDialog::Rejected, [&](QDialog&) { text = edit->text(); });
    // An accepted empty text is returned as a value, which callers can tell apart from nullopt on
    // cancel.
    if (m_closing || r != QDialog::Accepted) return std::nullopt;
    return text;
}

QStringList QtDialogHost::pickFiles(const FileRequest& request) {
    qCInfo(qv::sys::events()).noquote() << "file" << request.objectName << request.caption;
    if (m_closing || !haveWidgets("chooseFiles")) return {};
    auto* dlg = new QFileDialog(parentWidget(), request.caption, request.directory);
    dlg->setObjectName(request.objectName);
    // Qt's own widget dialog is used instead of the platform's, so the icon provider set next
    // takes effect.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // Icons and kinds from the names alone: the files the dialog lists are never opened.
    dlg->setIconProvider(&qv::widgets::nameOnlyFileIcons());
    if (!request.filter.isEmpty())
        dlg->setNameFilters(request.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    switch (request.mode) {
        case FileRequest::Mode::Open:
            dlg->setFileMode(QFileDialog::ExistingFile);
            break;
        case FileRequest::Mode::OpenOrNew:
            dlg->setFileMode(QFileDialog::AnyFile);
            break;
        case FileRequest::Mode::OpenMany:
            dlg->setFileMode(QFileDialog::ExistingFiles);
            break;
        // Save and OpenOrNew both allow any name; only Save switches the dialog to save mode.
        case FileRequest::Mode::Save:
            dlg->setFileMode(QFileDialog::AnyFile);
            dlg->setAcceptMode(QFileDialog::AcceptSave);
            break;
        case FileRequest::Mode::Folder:
            dlg->setFileMode(QFileDialog::Directory);
            dlg->setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    if (!request.defaultSuffix.isEmpty()) dlg->setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dlg->selectFile(request.fileName);

    QStringList files;
    const int r = runAndDelete(dlg, QDialog::Rejected, [&](QDialog& d) {
        files = static_cast<QFileDialog&>(d).selectedFiles();
    });
    // An empty list means cancelled, destroyed or host closing.
    return r == QDialog::Accepted && !m_closing ? files : QStringList();
}

// Runs a caller-owned dialog and never deletes it.
int QtDialogHost::exec(QDialog& dialog) {
    qCInfo(qv::sys::events()).noquote() << "window" << dialog.objectName();
    if (m_closing || !haveWidgets("exec")) return QDialog::Rejected;
    QPointer<QDialog> guard(&dialog);
    // The dialog is adopted only when the host has an explicit parent and the dialog has none;
    // Qt::Dialog keeps it a separate window once it has a parent.
    const bool adopt = m_parent && !dialog.parentWidget();
    if (adopt) dialog.setParent(m_parent, dialog.windowFlags() | Qt::Dialog);
    qv::widgets::placeWindow(&dialog);
    const int result = dialog.exec();
    if (adopt && guard)  // give the window back as it came: the caller owns it
        dialog.setParent(nullptr, dialog.windowFlags());
    return m_closing ? int(QDialog::Rejected) : result;
}

std::unique_ptr<Progress> QtDialogHost::progress(const ProgressRequest& request) {
    // Without a QApplication the caller still gets a usable object, so progress code needs no
    // special case.
    if (!haveWidgets("progress")) {
        // Nothing to show: a window that is already gone.
        struct Gone : Progress {
            void setCaption(const QString&) override {}
            void setText(const QString&) override {}
            void setRange(int, int) override {}
            // The value is still remembered, so value() reports what was set.
            void setValue(int v) override { value_ = v; }
            int value() const override { return value_; }
            bool cancelled() const override { return false; }
            void close() override {}
            bool isOpen() const override { return false; }
            int value_ = 0;
        };
        return std::make_unique<Gone>();
    }
    return std::make_unique<QtProgress>(request, parentWidget());
}

// Shows a tooltip for 8000 ms, centred 40 px above the bottom of the parent or at the cursor when
// there is none. The text is escaped with newlines turned into line breaks, and a non-empty
// caption goes bold on the first line. Without a QApplication it only logs.
void QtDialogHost::notice(const QString& caption, const QString& text) {
    if (!haveWidgets("notice")) {
        qInfo("%s: %s", qPrintable(caption), qPrintable(text));
        return;
    }
    QWidget* anchor = parentWidget();
    const QPoint at = anchor
                          ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() - 40))
                          : QCursor::pos();
    QString html = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!caption.isEmpty())
        html = QStringLiteral("<b>%1</b><br>%2").arg(caption.toHtmlEscaped(), html);
    QToolTip::showText(at, html, anchor, {}, 8000);
}

}  // namespace qv::dlg
