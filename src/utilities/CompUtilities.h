#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "data/DatabaseBackup.h"
#include "data/DatabaseChoice.h"
#include "platform/system/Part.h"

class QImage;
class QLabel;
class TBuscFiles;
class QWidget;

namespace qv::db {
struct BackupWait;
class Dataset;
class EngineHold;
struct OpenOptions;
}  // namespace qv::db

// The picture-file dialog of FotoClick (AbrirFotoDialog).
struct TOpenPictureDialog {
    QString Title = QStringLiteral("Abrir foto do arquivo...");
    QString Filter =
        QStringLiteral("Arquivos de Imagem|*.bmp; *.jpg|Bitmaps (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg");
    QString DefaultExt = QStringLiteral("bmp");
    QString FileName;  // the file chosen last; cleared after each choice
};

// Members of the operations form that belong to the utilities.
class CompUtilities : public qv::Part<CompUtilities>,
                      public qv::data::DatabaseBackup,
                      public qv::data::DatabaseChoice {
public:
    // Installs the wait's word (AvisoEsperaBackup) for the connections of the process.
    CompUtilities();
    virtual ~CompUtilities();
    // The clerk's word while a save or a read waits for a backup announced beside the file: a
    // window after a second of the wait (on the main thread), its words for a save or a read,
    // the copy's progress on its bar, repainted at each call without turning the event loop (the
    // wait is inside a statement of this thread's connection: nothing else of the program may
    // run); closed when the wait ends.
    static void AvisoEsperaBackup(const qv::db::BackupWait& espera);

    // The automatic backup: a consistent copy of the database zipped into
    // data folder + "Backups/QuarvelBackUp" + weekday (1 Sunday .. 7 Saturday) + ".zip", under
    // the database's bare file name, replacing the archive of that weekday only once the new one
    // is complete and its copy passes the engine's integrity check with the key. The folder and
    // the archive are private to their owner. False when no archive was written (the reason is in
    // SaveBackUpError and SaveBackUpFalha); the previous archive of the weekday is then left as it
    // was, and no copy is left in the temporary folder.
    bool SaveBackUp();
    QString SaveBackUpError;
    enum class FalhaBackup {
        Nenhuma,
        Pasta,
        Banco,
        Disco,
        Gravacao,
        Verificacao,
        Danificado,
        Adiada
    };
    FalhaBackup SaveBackUpFalha = FalhaBackup::Nenhuma;
    // The sentence that tells the user why the last automatic backup was not written.
    QString SaveBackUpMensagem() const;
    // SaveBackUp, and a failure told to the user. A database that cannot be read is told only
    // with avisaBancoIlegivel (at start the opening of the database tells it).
    bool SaveBackUpComAviso(bool avisaBancoIlegivel) override;
    QString BackupInicialPendente() override;
    bool AvisaBackupInicial(const qv::db::BackupOutcome& outcome) override;
    // The weekday's archive of the automatic backup in the backup folder.
    QString ArquivoBackupDoDia() const;
    // Where an automatic backup whose copy passed only the quick check is kept, beside the
    // weekday's archive it does not replace ("QuarvelBackUp4R.zip" beside "QuarvelBackUp4.zip").
    static QString ArquivoAoLado(const QString& archive);
    // When the newest archive of the backup folder was written (none: no archive).
    std::optional<QDateTime> BackupMaisRecente() const;
    // The newest archive is older than a day.
    bool BackupAntigo() const;
    // " " and the sentence for a folder without an archive or whose newest is older than a day;
    // empty otherwise.
    QString AvisoBackupAntigo() const;

    // ---- backup and restore
    // Adds the files of baseFolder matching mask (or the one file a full path names) to the
    // archive (baseFolder + archive when it names no folder), entries under their bare names,
    // replacing entries of the same name; or extracts its entries matching mask into baseFolder.
    // Extracting "*.ABS" from an archive that holds none says so; an archive that is no zip says
    // it is invalid; a file that cannot be written says why. Entries whose names hold a folder
    // or ".." are never extracted. False when nothing was done.
    bool CompactarArquivos(const QString& baseFolder, const QString& archive, const QString& mask,
                           bool extract);
    // The plain files of folder matching mask (no hidden ones, no folders, none read-only).
    static int QtdFilesFolder(const QString& folder, const QString& mask);
    // The backup and restore flow; fromMenu passes the gate and counts the workstations, closes
    // the database around the operation and opens it again.
    void SelBackUpOPC(bool fromMenu) override;
    // The menu entry: the main buttons off, the rooms page, the flow from the menu.
    void MenuUtilBackUpExecute();
    // A manual backup into a file chosen in the save dialog, checked like the automatic one.
    bool BackUpExecute();
    // A restore from a file chosen in the open dialog.
    void RestBackUpExecute();
    // Confirms and restores one archive. The archive must hold exactly one database entry with
    // a bare name, which must open with the key and pass the integrity check before anything is
    // touched; refused while another program holds the database open. The old file stays as
    // ".bak" until the new one opens, and is put back when it does not. True when restored.
    bool RestauraBackUp(const QString& archive);
    // "Existe(m) n usuário(s) na rede ..." for the last count of workstations.
    void ExceptUserConnectExecute();
    // The same notice for a count of other workstations (at least 1 is told).
    static void ExceptUserConnect(int outras);
    // The refusals of a change of the database file `arquivo` for what holds it: another
    // program in the middle of a read or a write (not a workstation), or a connection of this
    // program still open on it.
    static QString EmUsoPorOutroPrograma(const QString& arquivo);
    static QString AbertoNestePrograma(const QString& arquivo);
    // The archive's progress on the cursor and the main window's status bar.
    enum class FaseZip { Inicio, Processo, Fim };
    void ZipForgeOverallProgress(double percent, FaseZip fase);
    // The search window in use while it is open (closed after a restore).
    TBuscFiles* BuscFiles = nullptr;
    // The save and open dialogs' answers come through the dialog host.
    QString UltimoBackUpMensagem;  // the last failure told by a manual backup or a restore

    // ---- files
    // The database file: the one named on the data module, else Config/DBPath when that file
    // exists, else the default file of the data folder.
    QString ArquivoBancoDados() const;
    // Copies a file: written to a temporary file in the target's folder (made when missing),
    // flushed to the disk and renamed over the target, so a failure leaves any old target as it
    // was. The copy is its owner's only (0600). The main window's progress bar follows it. A
    // database file (qv::db::isDatabaseFile) is copied through the engine with its key, one
    // moment's image; none is ever the target.
    bool CopiaArquivo(const QString& origem, const QString& destino);
    // The folders a station file may lie in, each once and in this order: the folder of
    // Config/DBPath, Config/SoftPath, the program's folder, the data folder.
    QStringList PastasInstalacao() const;
    // Deletes the file of that bare name from each of those folders where it is a file.
    void ExcluiArquivoPastas(const QString& nome);
    // Deletes a folder with everything in it (symbolic links are removed, never followed);
    // with pergunta the user confirms first. The root, the home folder and a folder above the
    // data folder are refused. False when the folder still exists.
    bool ExcluiPasta(QWidget* owner, const QString& pasta, bool pergunta);
    // Makes sure a database file is chosen: for a missing file the "does not exist" message and
    // the choice of a database (when one is offered); the result is Config/DBPath read again.
    QString VerificaBancoDados(const QString& caminho);

    // The database file zipped under its bare name into archive while one read lock holds the
    // file still: its bytes checked by the engine (opened with the key, integrity check) and the
    // archive read back equal to them before it replaces any older archive of that name.
    // With `escrito` (the automatic backup): the archive's copy checked by the quick check only
    // (the file passed the day's full check) is written beside an existing archive instead
    // (ArquivoAoLado), and `escrito` names the archive written; a copy that passed the full check
    // on a day whose check has not passed keeps that pass as the day's.
    FalhaBackup CompactaBanco(const QString& source, const QString& archive, QString& error,
                              QString* escrito = nullptr);
    // A database copy as it must be: opens with the key, passes the integrity check and, when
    // versao, has VERSAO. Empty when sound, else why not.
    static QString VerificaCopia(const QString& file, const qv::db::OpenOptions& options,
                                 bool versao);

    // ---- the database's location
    // The open dialog of the database file (LocalDataBaseDialog).
    struct TLocalDataBaseDialog {
        QString InitialDir;
        QString FileName = QStringLiteral("Quarvel.ABS");
    } LocalDataBaseDialog;
    // "Rede": gate, the advanced users' question, then the network options (RedeOPC).
    void MenuUtilRedeExecute();
    // "Verificar e Reparar o Banco de Dados": gate, alone on the file, question, repair.
    void MenuUtilReparaExecute();
    bool SelBDOPC(bool onRun) override;
    // The chosen file (shown: through the open dialog first): with onRun the program switches
    // to it (a missing one is created after a question), otherwise it is kept in Config/DBPath
    // and the station files are deleted. True when a file was taken.
    bool SelecionaArquivoBD(bool mostraDialogo, bool onRun);
    // Moves the database into a folder the user chooses: copied (temporary file + rename),
    // opened and checked there, then the old file deleted. Refused unless this workstation holds
    // the file alone; the engine's own lock of the old file is held from the copy until it is
    // deleted; any failure leaves the program on the old file, unchanged. True when moved. A
    // move under way is noted in the data folder, so that the start after a crash removes the
    // copy nothing uses (RetomaMovimento).
    bool MoveBancoDados();
    // After a move a crash cut short: of its two files, the one the workstation does not open
    // goes (when nothing changed it since and no program has it open), with the move's working
    // files; the note goes when nothing is left to do.
    void RetomaMovimento();
    // The copy of the old file a move makes through the engine's hold of it.
    bool CopiaSegura(qv::db::EngineHold& segura, const QString& destino);
    // The note of a move under way (".quarvel-move" in the data folder): its two files and what
    // each looked like when the move took it.
    class Movimento {
    public:
        void inicia(const QString& de, const QString& para);
        void copiaFeita(const QString& copia);  // the copy, as it will take its place
        void termina();                         // nothing of the move is left to undo
    private:
        bool m_ativo = false;
    };
    // Closes the database, deletes the station file and lets the main window forget the rooms
    // and the users' items (the logoff mode stays in the database: the next one brings its own).
    void FechaBDReiniciaJanela();
    // Opens the database named on the data module, runs the start-up configuration when the
    // main window exists and switches the notices on.
    void ReconfiguraBD();
    // The other workstations on the open file: those counted in REDEUSERS, and at least 1 while
    // another program holds its lock. 0: this workstation is alone.
    int OutrosNoBanco();

    // ---- pictures
    TOpenPictureDialog AbrirFotoDialog;
    // A picture for a record, from a picture file or a camera (SelImgOPC). The table, when given,
    // goes into Edit first; a bitmap file is stretched to 100 x 100 when PictureSize is set, any
    // other picture file is kept at its size; a camera's picture is always 100 x 100. Imagem is a
    // data-aware picture (the picture goes into its field) or a plain label. Returns the chosen
    // file name; empty for a cancel or a file that cannot be used.
    QString FotoClick(qv::db::Dataset* Table, QLabel* Imagem, TOpenPictureDialog& OpenPictureDialog,
                      bool PictureSize);
};
