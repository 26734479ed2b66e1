#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/system/Part.h"

// Members of the operations form: system, path and string helpers. Folders are returned with a
// trailing "/".
class CompSystem : public qv::Part<CompSystem> {
public:
    CompSystem() : Part(this) {}
    virtual ~CompSystem() = default;

    // The name of the database: the stem of "Quarvel.ABS" and "Quarvel.Ini".
    static const QString DatabaseName;

    // Set from IsSuperOS() first thing at start; AplicationDataPath() never asks again.
    bool SuperOS = false;

    // Folders, files and the machine.
    QString AplicationDataPath() const;  // the data folder
    QString IniFileBase() const;         // the station INI: data folder + database name + ".Ini"
    QString GetVolSN(const QString& Volumn) const;  // the station ID (8 hex digits)
    QChar GetWindowsDrive() const;                  // the root of the file system tree: '/'
    QString GetSystemDir() const;        // the program's own folder for system-wide helper files
    QString GetTempDir() const;          // this run's temporary folder, created when missing
    QString GetProgramFilesDir() const;  // the per-user folder programs are installed into
    QString GetVersion() const;          // "major.minor.release.build"
    QString GetWindowsName() const;      // the name of the operating system
    bool IsSuperOS() const;              // always true here
    bool IsNetworkPresent() const;
    void TrimAppMemorySize();
    QString GetDefaultBrowser() const;  // the program that opens addresses; empty when none
    // Starts Soft with Param as its one argument (none when empty), detached, without a shell,
    // through the desktop launcher (qv::sys::launcher()).
    // An empty Soft shows the "install a program" message and returns false.
    bool OpenSoftware(const QString& Soft, const QString& Param);
    bool OpenSoftware(const QString& Soft, const QStringList& Params);
    // True when the folder holds no file (hidden files count, sub-folders do not); also true
    // when the folder does not exist.
    static bool IsFolderEmpty(const QString& folder);

    // Strings.
    static QString Palavra(const QString& Frase, int Numero);
    static QString ExtraiNumeros(const QString& Texto);
    static QString ExtraiDigitos(const QString& Texto);
    static bool EhMaiuscula(const QString& Texto);
    static bool TemLetra(const QString& Texto);
    static bool PrimeiraLetraMaiuscula(const QString& Texto);
    static QString AjustaCaixaPrimeiraLetra(unsigned char Modo, const QString& Texto);
};

// The text between the end of the first Inicio and the last Fim (to the end without a Fim).
QString RetornaTextoEntre(const QString& Texto, const QString& Inicio, QChar Fim);
// True when this is a 32-bit program on a 64-bit system.
bool IsWow64();
