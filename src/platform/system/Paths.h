#pragma once

#include <QString>

// Where the program keeps its files. Every path of the program comes from here.
namespace qv::sys {

class Paths {
public:
    // The data folder: QUARVEL_DATA_DIR, else the per-user application-data folder
    // (~/.local/share/Quarvel). Created on first use, private to its owner. Always ends without a
    // separator.
    static QString dataDir();
    // The settings file: QUARVEL_SETTINGS_FILE, else
    // ~/.config/Quarvel/Quarvel.conf.
    static QString settingsFile();
    // A folder for temporary files of this run (under the system temp folder).
    static QString tempDir();
    // Removes that folder with its contents now: for an end of the process that runs no
    // destructors. A later tempDir() makes a new one.
    static void removeTempDir();
    // The folder of the running binary (read-only: nothing is ever written there).
    static QString exeDir();
    // The running binary's file name without folder ("quarvel").
    static QString exeName();
    // The user's desktop folder: QUARVEL_DESKTOP_DIR, else the platform's desktop folder. Not
    // created here.
    static QString desktopDir();

    // Makes the folder and its missing parents; the folder itself, when made here, is readable,
    // writable and searchable by its owner only (0700). False when it does not exist afterwards.
    static bool makePrivateDir(const QString& dir);
    // Makes an empty file readable and writable by its owner only (0600) when none exists, so
    // that whatever later writes it keeps it private. False when it does not exist afterwards.
    static bool makePrivateFile(const QString& file);

    // Tests and second workstations on one machine set these; an empty text restores the default.
    static void setDataDir(const QString& dir);
    static void setSettingsFile(const QString& file);
    static void setExeDir(const QString& dir);
    static void setDesktopDir(const QString& dir);
};

// The station ID: QUARVEL_STATION_ID, else the first 8 hex digits of /etc/machine-id in upper
// case, else 8 hex digits derived from the host name. setStationId overrides it (tests).
QString stationId();
void setStationId(const QString& id);

}  // namespace qv::sys
