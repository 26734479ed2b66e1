#pragma once

#include "platform/system/Part.h"

// The automatic backup the data module asks for before it opens a database that has none yet,
// and the backup choice of the repair options. The operations form implements it (CompUtilities).
namespace qv::data {

class DatabaseBackup : public qv::Part<DatabaseBackup> {
public:
    // A consistent copy of the database zipped into the backup folder, a failure told to the user
    // (a database that cannot be read only with avisaBancoIlegivel). False when no archive was
    // written.
    virtual bool SaveBackUpComAviso(bool avisaBancoIlegivel) = 0;
    // The backup and restore flow (create or restore a backup). fromMenu: the user's command,
    // with its gate and the count of workstations; otherwise a recovery path, with the database
    // already closed (a restore is still refused while another program holds the file open).
    virtual void SelBackUpOPC(bool fromMenu) = 0;

protected:
    DatabaseBackup() : Part(this) {}
    virtual ~DatabaseBackup() = default;
};

}  // namespace qv::data
