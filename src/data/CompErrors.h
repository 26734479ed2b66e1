#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "platform/system/Part.h"

class QObject;

// Members of the operations form: the global error handler.
class CompErrors : public qv::Part<CompErrors> {
public:
    CompErrors() : Part(this) {}
    virtual ~CompErrors() = default;

    // Every error no handler caught: the user message that belongs to it, a database that cannot
    // be read goes to DecryptError, a damaged one to the repair, an abort stays silent.
    void ApplicationEventsException(QObject* sender, const std::exception& e);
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
    // The repair options (DecryptErrorOPC), after asking whether to see them: the repair, when
    // reparavel; "&BackUp" and "Selecionar Banco de Dados" are not built yet and are shown
    // disabled. Nothing is asked when no option can be taken.
    void OpcoesReparo(bool reparavel);
};

// The message shown to the user for an exception; empty: nothing is shown.
QString errorMessageFor(const std::exception& e);
