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
    // The database file cannot be read (wrong key or not a database): closes it, offers the
    // repair options and asks the application to end.
    void DecryptError();

    // The backup and restore flow (TComponentes.SelBackUpOPC), installed by its owner.
    std::function<void(bool gate)> SelBackUpOPCHook;
};

// The message shown to the user for an exception; empty: nothing is shown.
QString errorMessageFor(const std::exception& e);
