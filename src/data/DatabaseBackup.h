#pragma once

#include <QString>

#include "platform/system/Part.h"

namespace qv::db {
struct BackupOutcome;
}

// The automatic backup: the first one of a data folder, made by the start's check once the desk
// is up, and the one before an older file is upgraded; and the backup choice of the repair
// options. The operations form implements it (CompUtilities).
namespace qv::data {

class DatabaseBackup : public qv::Part<DatabaseBackup> {
public:
    // A consistent copy of the database zipped into the backup folder, a failure told to the user
    // (a database that cannot be read only with avisaBancoIlegivel). False when no archive was
    // written.
    virtual bool SaveBackUpComAviso(bool avisaBancoIlegivel) = 0;
    // The archive of today's automatic backup when the backup folder holds no file yet (the
    // folder made), else empty. Main thread.
    virtual QString BackupInicialPendente() = 0;
    // Tells the user why the first backup was not written (a database that cannot be read is
    // told by the check instead, a stopped one not at all); true when told. Main thread.
    virtual bool AvisaBackupInicial(const qv::db::BackupOutcome& outcome) = 0;
    // The backup and restore flow (create or restore a backup). fromMenu: the user's command,
    // with its gate and the count of workstations; otherwise a recovery path, with the database
    // already closed (a restore is still refused while another program holds the file open).
    virtual void SelBackUpOPC(bool fromMenu) = 0;

protected:
    DatabaseBackup() : Part(this) {}
    virtual ~DatabaseBackup() = default;
};

}  // namespace qv::data
