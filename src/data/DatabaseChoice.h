#pragma once

#include "platform/system/Part.h"

// The choice of another database file, asked for by the data module when its file cannot be
// reached, by the repair options and by the start-up configuration. The operations form
// implements it (CompUtilities).
namespace qv::data {

class DatabaseChoice : public qv::Part<DatabaseChoice> {
public:
    // Lets the user choose a database file. onRun: the running program closes its database and
    // opens the chosen one (refused, with the count of the others, unless this workstation holds
    // its file alone); otherwise the choice is kept for the next opening (Config/DBPath, no
    // station file). True when a file was chosen and taken.
    virtual bool SelBDOPC(bool onRun) = 0;

protected:
    DatabaseChoice() : Part(this) {}
    virtual ~DatabaseChoice() = default;
};

}  // namespace qv::data
