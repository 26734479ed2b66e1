#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "platform/system/Part.h"

class QObject;

class QImage;

// What the error handler does with an error.
enum class ErrorAction {
    Message,        // the message, as information
    Silent,         // nothing
    AbandonEdit,    // nothing shown; the focused editor abandons its edit (Escape)
    Decrypt,        // the database cannot be read: DecryptError
    DecryptAndEnd,  // DecryptError, then the program ends
    End,            // the program ends without a message
    MessageAndEnd,  // the message, then the program ends
    Report,         // unknown: the e-mail report is offered
};

struct ErrorRule {
    ErrorAction action = ErrorAction::Report;
    QString message;  // for Message and MessageAndEnd; for Report the plain notice
};

// The rule an error falls under: the typed errors of the database and the network first, then
// the texts of the platform's and the libraries' messages (compared upper-cased).
ErrorRule errorRuleFor(const std::exception& e);

// Members of the operations form: the global error handler.
class CompErrors : public qv::Part<CompErrors> {
public:
    CompErrors();
    virtual ~CompErrors() = default;

    // Every error no handler caught: the user message that belongs to it, a database that cannot
    // be read goes to DecryptError, a damaged one to the repair, an abort stays silent, an error
    // no rule knows offers the e-mail report. The records being edited keep what was typed. The
    // error's text goes to the users' log (level 3) while the main window and the database are
    // there, except a lock's (the log could not be written either).
    void ApplicationEventsException(QObject* sender, const std::exception& e);
    // The name and address typed in the last report of this run, offered again in the next (the
    // address is also the administrator's e-mail the logoff mode asks for).
    QString ImputDlgNome, ImputDlgEmail;
    // The e-mail report, asked first: with the user's consent only, to the support address of
    // the settings only, with a picture of the program's own windows zipped into the data folder
    // and deleted once the mail went. Nothing is offered without a support address.
    void RelatorioErro(const std::exception& e);
    // A picture of the program's visible windows (never the rest of the screen), each where it
    // stands; null when none is shown.
    static QImage CapturaTela();
    // The same picture saved (JPEG of quality 25, or a bitmap), private to its owner.
    static bool CapturaTela(bool jpeg, const QString& arquivo);
    // The program is told to end (rules that end it); tests replace it.
    std::function<void()> TerminaHook;
    // Runs a command the way the program's commands run: an error no rule caught reaches the
    // handler above (a message), an abort stays silent.
    void Comando(const std::function<void()>& body);
    // The database file cannot be read (wrong key or not a database): closes it, offers the
    // options that exist (never the repair: such a file is not damaged) and asks the application
    // to end.
    void DecryptError();
    // A damaged database file: found damaged by its check (reparavel: the repair is offered), or
    // a file of zero bytes, which is never taken for a new database and has nothing to repair.
    // The message names the file; the options follow.
    void BancoDanificado(const QString& arquivo, bool reparavel);
    // The repair options (DecryptErrorOPC), after asking whether to see them: "&BackUp", the
    // repair (only when reparavel) and "Selecionar Banco de Dados" (for the next start); an
    // option whose flow is not installed is shown disabled. Nothing is asked when none can be
    // taken.
    void OpcoesReparo(bool reparavel);
};

// The message shown to the user for an exception; empty: nothing is shown.
QString errorMessageFor(const std::exception& e);

// The one message of a wait for another workstation's lock that ran out (a read or a write): the
// file is in use, nothing was saved, try again. Every lock error the handler gets shows it.
QString busyMessage();
// The message of that lock error: busyMessage(), or, when another desk's backup held the file
// without progress past its bound (DbError::holder), that nothing was saved, naming the desk,
// and that what was typed stays in the window to be saved again.
QString busyMessage(const std::exception& e);
// An error of the engine's lock (busy or locked, typed or only as its text, or the classic
// message of a locked table): the user is told busyMessage() and nothing else.
bool isLockError(const std::exception& e);
