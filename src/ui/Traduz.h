#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/dialogs/DialogHost.h"

class QWidget;

// The translated message dialog, the shared progress dialog and the phrase lookup for code
// outside the operations form.

// Buttons of a message, by bit: bit n set = button n present.
enum TMsgDlgBtn {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = unsigned short;
constexpr TMsgDlgButtons msgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons) set = TMsgDlgButtons(set | (1u << b));
    return set;
}
inline constexpr TMsgDlgButtons mbOKOnly = msgButtons({mbOK});
inline constexpr TMsgDlgButtons mbYesNo = msgButtons({mbYes, mbNo});
inline constexpr TMsgDlgButtons mbRetryOnly = msgButtons({mbRetry});

// Kinds: 0 "Atenção", 1 "Problema encontrado!", 2 "Informação", 3 "Confirme", 4 custom.
enum TMsgDlgKind {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

// Result codes.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrHelp = 11,
    mrClose = 12
};

// The buttons of a button set in display order, their captions passed through translate
// (OK alone when the set is empty).
std::vector<qv::dlg::MessageButton> MessageButtons(
    TMsgDlgButtons buttons, const std::function<QString(const QString&)>& translate);

// Shows msg (already translated) with translated caption and buttons; seconds > 0 answers No
// by itself after that many seconds (MessageDlgArgs: its countdownResult). Returns the result code
// of the button pressed. Default button: OK, else Yes, else the first (No while counting down); Esc
// and the close box answer Cancel, else No, else OK.
int MessageDlgTraduz(const QString& msg, int kind, TMsgDlgButtons buttons, int seconds = 0);

// The same with named arguments; caption, when given, replaces the kind's caption, and
// objectName names the dialog (tests answer it by that name).
struct MessageDlgArgs {
    QString msg{};
    int kind = mtInformation;
    TMsgDlgButtons buttons = mbOKOnly;
    int seconds = 0;
    QString caption{};
    QString objectName{};
    int defaultResult = mrNone;  // the button Enter presses; mrNone: the usual one
    int countdownResult = mrNo;  // what the end of the countdown answers
};
int MessageDlgTraduz(const MessageDlgArgs& args);

// The phrase in the current language (the phrase itself while none is applied or known; an
// unknown phrase is kept for the next rescue of the operations form).
QString TraduzTexto(const QString& phrase);

// The shared progress dialog: one at a time, non-modal unless asked; while it is up the main
// window is disabled.
void ShowDialogProgress(bool cancelable, bool modal, bool sendMail, bool silent,
                        const QString& subject = {}, const QString& body = {},
                        const QString& attachment = {}, const QString& recipients = {},
                        const QString& from = {}, const QString& fromName = {});

// The same with named arguments, so that no order can be mixed up. With sendMail the mail is
// queued (ui/Mailer.h) and sent on the dialog's first paint, which then closes the dialog; from
// is the user's address (the mail's Reply-To), fromName the user's name.
struct DialogProgressArgs {
    bool cancelable = false;
    bool modal = false;
    bool sendMail = false;
    bool silent = false;
    QString subject{}, body{}, attachment{}, recipients{}, from{}, fromName{};
};
void ShowDialogProgress(const DialogProgressArgs& args);

namespace DialogProgress {
bool isOpen();  // DialogProgressForm exists
void setCaption(const QString& caption);
QString caption();
void setText(const QString& text);  // DialogProgressLabel
QString text();
void setMax(int max);  // DialogProgressBar
int max();
void setPosition(int position);
int position();
// DialogProgressCanceled. When the user pressed Cancel, the dialog is closed here (as its Cancel
// button does) and the answer is true.
bool canceled();
}  // namespace DialogProgress

namespace EventHandlers {
// Closes the progress dialog (safe when none is up) and sets the cancelled flag; the queued
// mail's attachments go with it.
void CloseDialogProgress();
// The dialog's paint: sends the queued mail once (a later paint does nothing), then closes the
// dialog.
void DialogProgressFormPaint();
}  // namespace EventHandlers

// Shows the progress dialog for the lifetime of the object and closes it however the scope is
// left, so that the main window is enabled again also when the work throws.
class DialogProgressScope {
public:
    explicit DialogProgressScope(const DialogProgressArgs& args = {});
    ~DialogProgressScope();
    DialogProgressScope(const DialogProgressScope&) = delete;
    DialogProgressScope& operator=(const DialogProgressScope&) = delete;
};
