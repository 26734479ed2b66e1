#pragma once

#include "platform/system/Part.h"

// The automatic backup the data module asks for before it opens a database that has none yet. The
// operations form implements it (CompUtilities).
namespace qv::data {

class DatabaseBackup : public qv::Part<DatabaseBackup> {
public:
    // A consistent copy of the database zipped into the backup folder, a failure told to the user
    // (a database that cannot be read only with avisaBancoIlegivel). False when no archive was
    // written.
    virtual bool SaveBackUpComAviso(bool avisaBancoIlegivel) = 0;

protected:
    DatabaseBackup() : Part(this) {}
    virtual ~DatabaseBackup() = default;
};

}  // namespace qv::data
