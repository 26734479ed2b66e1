/*
 * Implements the translated message box and the single progress dialog shared by the program's
 * operations. MessageDlgTraduz turns a message kind and a button bit set into a request with
 * translated caption, buttons and countdown for the dialog host. The progress dialog lives in one
 * static state: ShowDialogProgress opens it, disables the main window, lights the busy light, sets
 * the wait cursor and may queue a mail. CloseDialogProgress undoes all of that. The DialogProgress
 * accessors remember caption, text, range and position even while no window is open.
 */
#include "ui/Traduz.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Part.h"
#include "ui/CompUi.h"
#include "ui/Mailer.h"
#include "ui/MainWindowLink.h"
#include "ui/Translate.h"

using qv::ui::u8;

namespace {

// busyLightOn and cursorSet record what was switched on, so the close undoes exactly that and the
// override cursor is never pushed twice.
struct ProgressState {
    std::unique_ptr<qv::dlg::Progress> window;
    bool canceled = false;  // DialogProgressCanceled
    bool canClose = false;
    QString caption, text;
    int max = 100, position = 0;
    bool busyLightOn = false;
    bool cursorSet = false;
};
ProgressState& progress() {
    static ProgressState s;
    return s;
}

// Indexed by the message kind 0 to 3, matching the icon table in MessageDlgTraduz.
const char* const kCaptions[] = {"Atenção", "Problema encontrado!", "Informação", "Confirme"};

}  // namespace

// Walks the fixed table, so buttons keep this order whatever bits are set. Each set bit (1 shifted
// by the enum value) adds one button, and with no known bit a lone OK is returned, so the list is
// never empty.
std::vector<qv::dlg::MessageButton> MessageButtons(
    TMsgDlgButtons buttons, const std::function<QString(const QString&)>& translate) {
    struct ButtonDef {
        TMsgDlgBtn bit;
        const char* caption;
        int result;
    };
    static const ButtonDef kButtons[] = {
        {mbYes, "&Sim", mrYes},
        {mbNo, "&Não", mrNo},
        {mbOK, "&OK", mrOk},
        {mbCancel, "&Cancelar", mrCancel},
        {mbAbort, "&Abortar", mrAbort},
        {mbRetry, "&Repetir", mrRetry},
        {mbIgnore, "&Ignorar", mrIgnore},
        {mbAll, "&Todos", mrAll},
        {mbNoToAll, "Não &para Todos", mrNoToAll},
        {mbYesToAll, "Sim para To&dos", mrYesToAll},
        {mbHelp, "A&juda", mrHelp},
        {mbClose, "&Fechar", mrClose},
    };
    std::vector<qv::dlg::MessageButton> out;
    for (const ButtonDef& b : kButtons)
        if (buttons & (1u << b.bit))
            out.push_back({b.result, translate(QString::fromUtf8(b.caption))});
    if (out.empty()) out.push_back({mrOk, translate(QStringLiteral("&OK"))});
    return out;
}

namespace {

void closeProgressWindow() {
    ProgressState& s = progress();
    if (!s.window) return;
    s.window->close();
    s.window.reset();
    // Reached only when a window existed, so closing without a dialog leaves the main window's
    // state alone.
    qv::ui::enableMainWindow(true);
    if (s.cursorSet) {
        QApplication::restoreOverrideCursor();
        s.cursorSet = false;
    }
}

}  // namespace

QString TraduzTexto(const QString& phrase) {
    // An empty phrase, a missing CompUi part or a phrase absent from the language list all give
    // the phrase itself.
    if (phrase.isEmpty() || !qv::hasPart<CompUi>()) return qv::ui::withoutSense(phrase);
    const QString t = qv::part<CompUi>().ListLang.lookupPadrao(phrase);
    return qv::ui::withoutSense(t.isEmpty() ? phrase : t);
}

int MessageDlgTraduz(const QString& msg, int kind, TMsgDlgButtons buttons, int seconds) {
    MessageDlgArgs a;
    a.msg = msg;
    a.kind = kind;
    a.buttons = buttons;
    a.seconds = seconds;
    return MessageDlgTraduz(a);
}

int MessageDlgTraduz(const MessageDlgArgs& a) {
    qv::dlg::MessageRequest r;
    r.objectName = a.objectName.isEmpty() ? QStringLiteral("MessageDlgTraduz") : a.objectName;
    r.text = a.msg;
    if (!a.caption.isEmpty())
        r.caption = a.caption;
    else if (a.kind >= 0 && a.kind <= 3)
        r.caption = TraduzTexto(u8(kCaptions[a.kind]));
    else
        r.caption = QGuiApplication::applicationDisplayName();  // the platform's caption
    static const qv::dlg::Icon icons[] = {qv::dlg::Icon::Warning, qv::dlg::Icon::Error,
                                          qv::dlg::Icon::Information, qv::dlg::Icon::Question};
    r.icon = (a.kind >= 0 && a.kind <= 3) ? icons[a.kind] : qv::dlg::Icon::None;
    r.buttons = MessageButtons(a.buttons, [](const QString& t) { return TraduzTexto(t); });
    auto has = [&](int res) {
        for (const auto& b : r.buttons)
            if (b.result == res) return true;
        return false;
    };
    // Enter goes to OK, else Yes, else the first button; front() is defined because the list is
    // never empty. Escape goes to Cancel, else No, else mrOk.
    r.defaultResult = has(mrOk) ? mrOk : has(mrYes) ? mrYes : r.buttons.front().result;
    r.escapeResult = has(mrCancel) ? mrCancel : has(mrNo) ? mrNo : mrOk;
    if (a.seconds > 0) {
        r.countdownSeconds = a.seconds;
        r.countdownResult = a.countdownResult;
        if (a.countdownResult == mrNo && has(mrNo))
            r.defaultResult = mrNo;  // Enter answers No as well
        r.countdownLine = [](int n) {
            return TraduzTexto(u8("Esta mensagem se fechará automaticamente em ")) +
                   QString::number(n) + TraduzTexto(u8(" segundo(s)."));
        };
    }
    // A caller's default is applied last and only when that button is shown, so it overrides the
    // countdown's No.
    if (a.defaultResult != mrNone && has(a.defaultResult)) r.defaultResult = a.defaultResult;
    return qv::dlg::host().message(r);
}

void ShowDialogProgress(bool cancelable, bool modal, bool sendMail, bool silent,
                        const QString& subject, const QString& body, const QString& attachment,
                        const QString& recipients, const QString& from, const QString& fromName) {
    DialogProgressArgs a;
    a.cancelable = cancelable;
    a.modal = modal;
    a.sendMail = sendMail;
    a.silent = silent;
    a.subject = subject;
    a.body = body;
    a.attachment = attachment;
    a.recipients = recipients;
    a.from = from;
    a.fromName = fromName;
    ShowDialogProgress(a);
}

void ShowDialogProgress(const DialogProgressArgs& a) {
    ProgressState& s = progress();
    // A mail send hides the cancel button, and canClose follows it, so canceled() ignores the
    // dialog's cancel while mail is going out.
    const bool cancelVisible = a.cancelable && !a.sendMail;
    // An open dialog is reused and keeps its caption, text and range; only a new one starts empty
    // with the range 0 to 100.
    if (!s.window || !s.window->isOpen()) {
        s.window.reset();
        qv::dlg::ProgressRequest r;
        r.objectName = QStringLiteral("DialogProgressForm");
        r.cancellable = cancelVisible;
        r.cancelCaption = TraduzTexto(u8("&Cancelar"));
        r.modal = a.modal;
        s.caption.clear();
        s.text.clear();
        s.max = 100;
        s.position = 0;
        s.window = qv::dlg::host().progress(r);
    }
    s.canClose = cancelVisible;
    qv::ui::enableMainWindow(false);
    s.canceled = false;
    if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink()) {
        main->showBusy(true);
        s.busyLightOn = true;
    }
    // Only in a widget application and once per open dialog, so the single restore in
    // closeProgressWindow balances it.
    if (!s.cursorSet && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        s.cursorSet = true;
    }
    if (a.sendMail) {
        qv::ui::MailQueue& q = qv::ui::mailQueue();
        q.MailAssunto = a.subject;
        q.MailCorpo = a.body;
        q.MailPara = a.recipients;
        q.MailDe = a.from;
        q.MailNomeDe = a.fromName;
        // Attachments accumulate across calls until CloseDialogProgress empties the list.
        if (!a.attachment.isEmpty()) q.MailAnexos << a.attachment;
        q.MailSilencioso = a.silent;
        q.MailEnviado = false;
        q.MailPendente = true;
        // The first paint: the dialog is up and shown.
        EventHandlers::DialogProgressFormPaint();
    }
}

namespace DialogProgress {
bool isOpen() {
    return progress().window && progress().window->isOpen();
}
void setCaption(const QString& c) {
    progress().caption = c;
    if (isOpen()) progress().window->setCaption(c);
}
QString caption() {
    return progress().caption;
}
void setText(const QString& t) {
    progress().text = t;
    if (isOpen()) progress().window->setText(t);
}
QString text() {
    return progress().text;
}
void setMax(int m) {
    progress().max = m;
    if (isOpen()) progress().window->setRange(0, m);
}
int max() {
    return progress().max;
}
void setPosition(int p) {
    progress().position = p;
    if (isOpen()) progress().window->setValue(p);
}
int position() {
    return progress().position;
}
bool canceled() {
    ProgressState& s = progress();
    // Polling closes the dialog on a seen cancel, which sets canceled; it stays true until the
    // next ShowDialogProgress clears it.
    if (isOpen() && s.canClose && s.window->cancelled()) EventHandlers::CloseDialogProgress();
    return s.canceled;
}
}  // namespace DialogProgress

namespace EventHandlers {
void CloseDialogProgress() {
    ProgressState& s = progress();
    // Set even when no window is open, so a later canceled() reports true.
    s.canClose = true;
    s.canceled = true;
    if (s.busyLightOn) {
        if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink()) main->showBusy(false);
        s.busyLightOn = false;
    }
    closeProgressWindow();
    qv::ui::mailQueue().MailAnexos.clear();
}
}  // namespace EventHandlers

// Pairs ShowDialogProgress with CloseDialogProgress, so the dialog closes and the main window
// comes back on any exit from the scope, an exception included.
DialogProgressScope::DialogProgressScope(const DialogProgressArgs& args) {
    ShowDialogProgress(args);
}

DialogProgressScope::~DialogProgressScope() {
    EventHandlers::CloseDialogProgress();
}
