#pragma once

#include <QString>

// Members of the operations form that belong to the utilities.
class CompUtilities {
public:
    CompUtilities() = default;
    virtual ~CompUtilities() = default;

    // The automatic backup: a consistent copy of the database zipped into
    // data folder + "Backups/QuarvelBackUp" + weekday (1 Sunday .. 7 Saturday) + ".zip", under
    // the database's bare file name, replacing the archive of that weekday only once the new one
    // is complete. False when no archive was written (the reason is in SaveBackUpError); the
    // previous archive of the weekday is then left as it was.
    bool SaveBackUp();
    QString SaveBackUpError;

    // True when the folder holds no file (hidden files count, sub-folders do not); also true
    // when the folder does not exist.
    static bool IsFolderEmpty(const QString& folder);
};
