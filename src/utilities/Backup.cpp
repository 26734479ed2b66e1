// The backup and restore flow of the operations form: archives made and restored on request.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/CompData.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/FileReplace.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/BuscFiles.h"
#include "utilities/CompUtilities.h"

using qv::ui::lang;

namespace {

// Wraps text in single quotes for the messages, e.g. a.zip becomes 'a.zip'.
QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A name inside an archive that extracts into its folder and nowhere else.
bool bareName(const QString& name) {
    // Any slash or backslash fails, so "sub/x.ABS" and "..\x.ABS" are refused. The colon test also
    // refuses drive-prefixed names such as "C:x.ABS". An empty name fails as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QLatin1Char(':'));
}

bool matches(const QString& mask, const QString& name) {
    // The converted wildcard is anchored at both ends and ignores case. So "*.ABS" accepts
    // "dados.abs" but not "dados.abs.bak".
    const QRegularExpression re(
        QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
            mask, QRegularExpression::UnanchoredWildcardConversion)),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

void noValidDatabase(const QString& archive) {
    MessageDlgTraduz(lang(QStringLiteral("O arquivo de backup ")) +
                         quoted(QFileInfo(archive).fileName()) +
                         lang(QStringLiteral(" não contém um banco de dados válido ou este backup "
                                             "não foi gerado por este programa, a restauração não "
                                             "poderá ser efetuada!")),
                     mtInformation, mbOKOnly);
}

void invalidArchive(const QString& archive) {
    MessageDlgTraduz(lang(QStringLiteral("O arquivo ")) + quoted(QFileInfo(archive).fileName()) +
                         lang(QStringLiteral(" é inválido ou está corrompido!")),
                     mtInformation, mbOKOnly);
}

// Removes a file when the scope ends, whatever happened.
struct Discard {
    QString path;
    ~Discard() {
        if (!path.isEmpty() && QFileInfo::exists(path)) QFile::remove(path);
    }
};

}  // namespace

// "O arquivo 'x' não pôde ser gerado no diretório 'y', as causas possíveis são: ..."
static QString naoGerado(const QString& file) {
    // Only the file's bare name and its absolute folder appear, the folder in native separators.
    // For "/data/x.zip" the text names 'x.zip' and '/data'.
    const QFileInfo fi(file);
    const QString nome = quoted(fi.fileName());
    return lang(QStringLiteral("O arquivo ")) + nome +
           lang(QStringLiteral(" não pôde ser gerado no diretório ")) +
           quoted(QDir::toNativeSeparators(fi.absolutePath())) +
           lang(QStringLiteral(", as causas possíveis são:")) + QStringLiteral("\n\n") +
           lang(QStringLiteral(
               "1: O seu login de usuário atual neste sistema operacional pode não permitir "
               "alterações, você precisa fornecer privilégios e permissões administrativas à este "
               "programa.")) +
           QStringLiteral("\n\n") + lang(QStringLiteral("2: O arquivo ")) + nome +
           lang(QStringLiteral(" pode estar em uso no momento, tente fechá-lo na lista de "
                               "processos em execução do seu sistema operacional.")) +
           QStringLiteral("\n\n") +
           lang(QStringLiteral("3: O disco pode estar cheio ou protegido contra gravação."));
}

void CompUtilities::ZipForgeOverallProgress(double percent, FaseZip fase) {
    // Only the Inicio and Fim phases act. Inicio sets the wait cursor, and any other phase
    // reaching the cursor code restores it, so each Inicio call needs exactly one later Fim to
    // balance the override stack.
    if (fase == FaseZip::Processo) return;
    // The cursor is only touched under a widget application; a core-only qApp skips it.
    if (qApp && qobject_cast<QApplication*>(qApp)) {
        if (fase == FaseZip::Inicio)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // Progress is reset to 0, then set to the percent rounded to nearest, e.g. 42.6 shows 43. A
    // Fim phase always ends on 0.
    if (qv::ui::MainWindowLink* link = qv::ui::mainWindowLink()) {
        link->showProgress(0);
        link->showProgress(fase == FaseZip::Fim ? 0 : int(percent + 0.5));
    }
}

// Counts only regular files matching the mask that carry the owner write bit. Hidden files and
// symlinks are excluded because neither QDir::Hidden nor links are requested.
int CompUtilities::QtdFilesFolder(const QString& folder, const QString& mask) {
    QDir dir(folder);
    dir.setNameFilters({mask});
    dir.setFilter(QDir::Files | QDir::NoSymLinks);  // hidden files are not counted
    int count = 0;
    for (const QFileInfo& fi : dir.entryInfoList())
        if (fi.permissions() & QFile::WriteOwner) ++count;
    return count;
}

bool CompUtilities::CompactarArquivos(const QString& baseFolder, const QString& archiveName,
                                      const QString& mask, bool extract) {
    // A name containing '/' is taken as a full path; any other name is placed inside baseFolder.
    const QString archive = archiveName.contains(QLatin1Char('/'))
                                ? archiveName
                                : QDir(baseFolder).filePath(archiveName);
    ZipForgeOverallProgress(0, FaseZip::Inicio);
    // The guard sends the Fim phase on every return below, pairing the Inicio just sent so the
    // wait cursor never stays set.
    struct Fim {
        CompUtilities* c;
        ~Fim() { c->ZipForgeOverallProgress(100, FaseZip::Fim); }
    } fim{this};

    if (extract) {
        qv::archive::ZipReader reader(archive);
        if (!reader.isOpen()) {
            if (reader.isInvalidArchive()) invalidArchive(archive);
            return false;
        }
        QStringList wanted;
        // Only entries that match the mask and have a bare name are extracted; entries with folder
        // parts are skipped silently.
        for (const QString& name : reader.entryNames())
            if (matches(mask, name) && bareName(name)) wanted << name;
        // Only the database mask turns "nothing matched" into a message. Any other mask with no
        // match simply returns false at the end.
        if (mask.compare(QLatin1String("*.ABS"), Qt::CaseInsensitive) == 0 && wanted.isEmpty()) {
            noValidDatabase(archive);
            return false;
        }
        bool all = true;
        // Extraction stops at the first failure. Files already extracted stay in baseFolder, and
        // each one is given owner-only read and write rights.
        for (const QString& name : wanted) {
            const QString target = QDir(baseFolder).filePath(name);
            if (!reader.extract(name, target)) {
                if (reader.errorString().contains(QLatin1String("CRC"), Qt::CaseInsensitive) ||
                    reader.isInvalidArchive())
                    invalidArchive(archive);
                all = false;
                break;
            }
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        // True only when something matched and every chosen entry was extracted.
        return all && !wanted.isEmpty();
    }

    // Adding: the files matching the mask (or the one file it names), by their bare names, into
    // the archive with its other entries kept.
    QStringList files;
    // An absolute mask names one file, which is used only if it is a regular file. Otherwise the
    // mask filters baseFolder, including hidden and system files.
    if (QFileInfo(mask).isAbsolute()) {
        if (QFileInfo(mask).isFile()) files << mask;
    } else {
        QDir dir(baseFolder);
        dir.setNameFilters({mask});
        dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& fi : dir.entryInfoList()) files << fi.absoluteFilePath();
    }
    if (files.isEmpty()) return false;
    qv::archive::ZipWriter writer(archive);
    writer.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QStringList names;
    for (const QString& f : files) names << QFileInfo(f).fileName();
    // Entries already in the archive are copied into the writer first, except those whose names
    // are about to be added. So a re-added file replaces its old copy instead of appearing twice.
    // A single unreadable old entry aborts the whole add.
    if (QFileInfo(archive).isFile()) {
        qv::archive::ZipReader old(archive);
        if (!old.isOpen()) {
            if (old.isInvalidArchive()) invalidArchive(archive);
            return false;
        }
        for (const QString& name : old.entryNames()) {
            if (names.contains(name)) continue;
            const auto data = old.read(name);
            if (!data || !writer.addData(name, *data)) {
                invalidArchive(archive);
                return false;
            }
        }
    }
    for (const QString& f : files) writer.addFile(QFileInfo(f).fileName(), f);
    // Nothing is reported until commit. Its failure is shown with naoGerado for the archive path.
    if (!writer.commit()) {
        MessageDlgTraduz(naoGerado(archive), mtInformation, mbOKOnly);
        return false;
    }
    return true;
}

void CompUtilities::ExceptUserConnectExecute() {
    // The count passed is the connection count minus one, e.g. 3 connections report 2.
    ExceptUserConnect(qv::part<CompNetwork>().DBConnectionsCount() - 1);
}

void CompUtilities::MenuUtilBackUpExecute() {
    // The main buttons stay disabled for the whole backup or restore choice. The Religa guard
    // turns them back on however SelBackUpOPC returns.
    qv::ui::MainWindowLink* link = qv::ui::mainWindowLink();
    if (link) link->switchMainButtons(false);
    struct Religa {
        qv::ui::MainWindowLink* link;
        ~Religa() {
            if (link) link->switchMainButtons(true);
        }
    } religa{link};
    SelBackUpOPC(true);
}

void CompUtilities::SelBackUpOPC(bool fromMenu) {
    qv::ui::OperationGate& gate = qv::part<qv::ui::OperationGate>();
    // The logoff test and the menu permission are checked only for a menu call. A refusal returns
    // before anything is closed.
    if (fromMenu) {
        if (!gate.TestLogoff()) return;
        if (!gate.MenuItemEnabled(QStringLiteral("BackUp"))) {
            gate.UserNotAut(QStringLiteral("BackUp"));
            return;
        }
    }
    // A call from elsewhere, or one without DMData, keeps count at 1. Such a call skips the
    // connection check, the log entry and the close and reopen of the database.
    int count = 1;
    const bool comBanco = fromMenu && qv::hasPart<DMData>();
    if (comBanco) {
        gate.UserLog(lang(QStringLiteral("Acessou o ítem \"BackUp\" no menu \"Utilitários\" o "
                                         "usuário: ")) +
                         gate.UserLogin() + lang(QStringLiteral(" nome: ")) + gate.UserName(),
                     0);
        count = qv::part<CompNetwork>().GetDBConnectionsCount();
    }
    // Only a count of exactly 1 passes; any other count goes to ExceptUserConnectExecute instead
    // of the dialog.
    if (count != 1) {
        ExceptUserConnectExecute();
        return;
    }
    CompUi& ui = qv::part<CompUi>();
    // A cancelled choice dialog returns before the database is closed. The picked option is then
    // read from GBDItem1.
    if (!ui.GroupBoxDialog({.key = QStringLiteral("BackUpOPC"), .slot = 1, .initialIndex = 0}))
        return;
    const int escolha = ui.GBDItem1;
    // Closed before either action. RestauraBackUp refuses a target this program still has open,
    // and the file is reopened below whatever the action did.
    if (comBanco) qv::part<CompData>().FechaBD();
    if (escolha == 0) {
        BackUpExecute();
    } else if (escolha == 1) {
        const QString backups =
            qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups");
        // With no backups in the folder, the plain file dialog opens. Otherwise the list window
        // shows the QuarvelBackup*.zip files found there.
        if (CompSystem::IsFolderEmpty(backups))
            RestBackUpExecute();
        else
            NewBuscWinProcF(QStringLiteral("Backup"), QStringLiteral("QuarvelBackup*.zip"),
                            lang(QStringLiteral("Arquivo de Backup")), false, false);
    }
    if (comBanco) {
        // The database opens again, restored or not, and the notices go on.
        DMData& dm = qv::part<DMData>();
        // ConfigDB runs even when the action was cancelled. Network notices resume only when the
        // connection came back.
        dm.ConfigDB();
        if (dm.IBD.connected()) qv::part<CompNetwork>().SetAvisaRede(true);
    }
}

bool CompUtilities::BackUpExecute() {
    qv::dlg::FileRequest r;
    r.mode = qv::dlg::FileRequest::Mode::Save;
    r.objectName = QStringLiteral("CriarBackUpDialog");
    r.caption = lang(QStringLiteral("Salvar BackUp como..."));
    // The data folder's place of backups, not the folder the program was started from.
    r.directory = qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups");
    // The Backups folder is created if missing before the save dialog points at it.
    qv::sys::Paths::makePrivateDir(r.directory);
    r.fileName = QStringLiteral("QuarvelBackUp.zip");
    r.filter = lang(QStringLiteral("Arquivo de BackUp")) + QStringLiteral(" (*.zip)");
    r.defaultSuffix = QStringLiteral("zip");
    const QStringList chosen = qv::dlg::host().chooseFiles(r);
    if (chosen.isEmpty()) return false;
    QString archive = QFileInfo(chosen.front()).absoluteFilePath();
    // A name typed without a suffix gets ".zip", e.g. "copia" becomes "copia.zip".
    if (QFileInfo(archive).suffix().isEmpty()) archive += QStringLiteral(".zip");
    const QString source = ArquivoBancoDados();
    QString error;
    // Cleared first, so after a successful backup UltimoBackUpMensagem is empty; after a failure
    // it holds the text shown.
    UltimoBackUpMensagem.clear();
    // Starts as Banco, so a missing database file is reported as unreadable without CompactaBanco
    // being called.
    FalhaBackup falha = FalhaBackup::Banco;
    if (QFileInfo(source).isFile()) falha = CompactaBanco(source, archive, error);
    if (falha == FalhaBackup::Nenhuma) {
        MessageDlgTraduz(lang(QStringLiteral("O BackUp foi gravado em ")) +
                             quoted(QDir::toNativeSeparators(archive)) + QLatin1Char('.'),
                         mtInformation, mbOKOnly);
        return true;
    }
    qWarning("BackUp: %s", qPrintable(error));
    if (falha == FalhaBackup::Danificado) {
        // Told as damage, with the repair offered; the archive named is not written.
        UltimoBackUpMensagem = lang(QStringLiteral("O banco de dados ")) + quoted(source) +
                               lang(QStringLiteral(" está danificado, o BackUp não foi efetuado."));
        MessageDlgTraduz(UltimoBackUpMensagem, mtInformation, mbOKOnly);
        // The repair options are offered only when a CompErrors part exists.
        if (qv::hasPart<CompErrors>()) qv::part<CompErrors>().OpcoesReparo(true);
        return false;
    }
    // Adiada asks for a retry, and Banco names the database as unreadable. Any other failure kind
    // is told as the archive not being written, through naoGerado.
    UltimoBackUpMensagem =
        falha == FalhaBackup::Adiada
            ? lang(QStringLiteral("O BackUp não foi efetuado: o banco de dados foi alterado por "
                                  "outras estações durante toda a cópia. Tente novamente."))
        : falha == FalhaBackup::Banco
            ? lang(QStringLiteral("O banco de dados ")) + quoted(source) +
                  lang(QStringLiteral(" não pôde ser lido, o BackUp não foi efetuado."))
            : naoGerado(archive);
    MessageDlgTraduz(UltimoBackUpMensagem, mtInformation, mbOKOnly);
    return false;
}

void CompUtilities::RestBackUpExecute() {
    qv::dlg::FileRequest r;
    r.mode = qv::dlg::FileRequest::Mode::Open;
    r.objectName = QStringLiteral("RestBackUpDialog");
    r.caption = lang(QStringLiteral("Restaurar BackUp do arquivo..."));
    r.fileName = QStringLiteral("QuarvelBackUp.zip");
    r.filter = lang(QStringLiteral("Arquivo de BackUp")) + QStringLiteral(" (*.zip)");
    r.defaultSuffix = QStringLiteral("zip");
    const QStringList chosen = qv::dlg::host().chooseFiles(r);
    // A cancelled dialog does nothing. No starting folder is set, unlike the save dialog.
    if (!chosen.isEmpty()) RestauraBackUp(chosen.front());
}

bool CompUtilities::RestauraBackUp(const QString& archive) {
    // On return this holds the refusal text or a short tag: "invalid", "no database", "in use" or
    // "not mended". The tags mark outcomes whose message is shown elsewhere or was declined. It
    // stays empty on success and when the first confirmation is declined.
    UltimoBackUpMensagem.clear();
    if (!QFileInfo(archive).isFile()) {
        qv::part<CompUi>().MSGNotFileExists(archive);
        return false;
    }
    const CompSettings& settings = qv::part<CompSettings>();
    // The user's date format is read only when DMData exists; an empty one falls back to
    // dd/MM/yyyy. The archive's modification time is shown as the time, then " de ", then the
    // date.
    QString pattern =
        qv::hasPart<DMData>() ? settings.ConfigText(QStringLiteral("DateFormat")) : QString();
    if (pattern.isEmpty()) pattern = QStringLiteral("dd/MM/yyyy");
    const QDateTime when = QFileInfo(archive).lastModified().toLocalTime();
    const QString quando = qv::fmt::formatDateTime(QStringLiteral("hh:mm"), when) +
                           lang(QStringLiteral(" de ")) +
                           qv::fmt::formatDateTime(pattern, when.date());
    // Any answer but Yes returns false with no message and nothing touched.
    if (MessageDlgTraduz(lang(QStringLiteral("Atenção, ao restaurar este BackUp perderá todos os "
                                             "dados registrados após às ")) +
                             quando + lang(QStringLiteral(", deseja continuar?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return false;

    // The file the restore replaces.
    const QString dbPath = settings.ConfigText(QStringLiteral("DBPath"));
    // The configured DBPath is used only if it names an existing file. Otherwise the default
    // database name under the data folder is used, and realDatabasePath resolves either one.
    const QString target =
        qv::db::realDatabasePath(!dbPath.isEmpty() && QFileInfo(dbPath).isFile()
                                     ? dbPath
                                     : qv::part<CompSystem>().AplicationDataPath() +
                                           CompSystem::DatabaseName + QStringLiteral(".ABS"));
    const QString folder = QFileInfo(target).absolutePath();

    // The same Inicio/Fim pairing as CompactarArquivos, so the wait cursor is restored on every
    // return below.
    ZipForgeOverallProgress(0, FaseZip::Inicio);
    struct Fim {
        CompUtilities* c;
        ~Fim() { c->ZipForgeOverallProgress(100, FaseZip::Fim); }
    } fim{this};
    // Stores and shows the text, then returns false, so each refusal is a single return
    // refuse(...).
    auto refuse = [this](const QString& text) {
        UltimoBackUpMensagem = text;
        MessageDlgTraduz(text, mtInformation, mbOKOnly);
        return false;
    };

    // 1. The archive: exactly one database entry, with a bare name.
    qv::archive::ZipReader reader(archive);
    // A broken archive gets the invalid-archive message and the "invalid" tag. Any other open
    // failure is told as unreadable.
    if (!reader.isOpen()) {
        if (reader.isInvalidArchive()) {
            invalidArchive(archive);
            UltimoBackUpMensagem = QStringLiteral("invalid");
            return false;
        }
        return refuse(lang(QStringLiteral("O arquivo ")) + quoted(QFileInfo(archive).fileName()) +
                      lang(QStringLiteral(" não pôde ser lido, a restauração não foi efetuada.")));
    }
    QStringList bancos;
    bool perigoso = false;
    // Entries are tested by their last path segment, so databases inside subfolders are counted
    // too. For example, "a.ABS" plus "old/b.ABS" makes two and is refused. "x/a.ABS" alone is
    // flagged perigoso and also refused.
    for (const QString& name : reader.entryNames()) {
        const QString last = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
        if (!matches(QStringLiteral("*.ABS"), last)) continue;
        if (!bareName(name)) perigoso = true;
        bancos << name;
    }
    if (bancos.size() != 1 || perigoso) {
        noValidDatabase(archive);
        UltimoBackUpMensagem = QStringLiteral("no database");
        return false;
    }

    // 2. Alone on the file: no other program holds its lock and no other workstation is counted,
    // and nothing of this program has it open. The working file is made only while held so.
    if (!qv::sys::Paths::makePrivateDir(folder)) return refuse(naoGerado(target));
    qv::sys::DeskLock lock;
    int outras = 0;
    // Other stations are counted only when the exclusive lock was won, the target exists and
    // DMData exists. If the lock fails, outras stays 0 and 0 is what ExceptUserConnect receives.
    const bool sozinho = lock.tryExclusive(target);
    if (sozinho && QFileInfo::exists(target) && qv::hasPart<DMData>())
        outras = qv::part<DMData>().OutrasEstacoes(target);
    if (!sozinho || outras > 0) {
        CompUtilities::ExceptUserConnect(outras);
        UltimoBackUpMensagem = QStringLiteral("in use");
        return false;
    }
    // A connection of this same program to the target blocks the restore. SelBackUpOPC closes its
    // own connection beforehand for this reason.
    if (qv::db::openConnections(target) > 0) return refuse(AbertoNestePrograma(target));

    // 3. Extracted beside the target (one file system: the rename is atomic), damaged entries
    // refused, then opened with the key and checked. Removed, if it stays, while still held.
    const QString novo = qv::db::workingFile(target, qv::db::WorkingFile::Restore);
    // The working file is removed on every exit if it still exists at that point.
    Discard descarta{novo};
    if (!reader.extract(bancos.front(), novo)) {
        // Damage is judged only from the reader's error text: CRC, inconsist or EOF, in any case.
        // Other extraction failures are told as the target folder not being writable.
        const bool damaged =
            reader.errorString().contains(QLatin1String("CRC"), Qt::CaseInsensitive) ||
            reader.errorString().contains(QLatin1String("inconsist"), Qt::CaseInsensitive) ||
            reader.errorString().contains(QLatin1String("EOF"), Qt::CaseInsensitive);
        qWarning("RestauraBackUp: %s", qPrintable(reader.errorString()));
        if (damaged) {
            invalidArchive(archive);
            UltimoBackUpMensagem = QStringLiteral("invalid");
            return false;
        }
        return refuse(naoGerado(target));
    }
    qv::sys::testPoint("restore: extracted");
    // The new file takes the rights of the file it replaces, or owner-only read and write when
    // there is none yet.
    QFile::setPermissions(novo, QFileInfo::exists(target) ? QFileInfo(target).permissions()
                                                          : QFile::ReadOwner | QFile::WriteOwner);

    // The same default options serve the check, the index mend and the replacement.
    const DMData::KeyedOptions options;
    const QString naoRestaurado =
        lang(QStringLiteral("O banco de dados do arquivo de backup ")) +
        quoted(QFileInfo(archive).fileName()) +
        lang(QStringLiteral(" não pôde ser aberto ou está danificado, a restauração não foi "
                            "efetuada!"));
    // One integrity check over the extracted bytes: its lines tell a sound file, a file whose
    // only faults are its indexes (offered the mend) or a damaged one; a check that could not be
    // made is told as such.
    QStringList linhas;
    QString naoJulgado;
    {
        qv::db::OpenOptions o = options;
        // The check opens the extracted copy read-only, so checking cannot alter the bytes that
        // will be moved into place.
        o.readOnly = true;
        o.attachMemory = false;
        try {
            auto c = qv::db::Connection::open(novo, o);
            linhas = qv::db::integrityCheck(*c);
            // A result of exactly "ok" counts as sound only with exactly one table named VERSAO,
            // in any case. Otherwise a single fault line stands in for the result.
            if (linhas == QStringList{QStringLiteral("ok")} &&
                c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                         "'table' AND upper(name) = 'VERSAO'"))
                        .toInt() != 1)
                linhas = QStringList{QStringLiteral("no table VERSAO")};
        } catch (const qv::db::DbError& e) {
            // Corrupt, wrong-key and empty-file errors are a verdict on the file and become its
            // fault lines. Every other error, including a non-database exception, means the check
            // was not made.
            if (e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey ||
                e.kind() == qv::db::ErrorKind::EmptyFile)
                linhas = QStringList{e.message()};
            else
                naoJulgado = e.message();
        } catch (const std::exception& e) {
            naoJulgado = QString::fromLocal8Bit(e.what());
        }
    }
    // An unmade check refuses with its own message rather than calling the backup damaged.
    if (!naoJulgado.isEmpty()) {
        qWarning("RestauraBackUp: %s", qPrintable(naoJulgado));
        return refuse(lang(QStringLiteral("O banco de dados do arquivo de backup ")) +
                      quoted(QFileInfo(archive).fileName()) +
                      lang(QStringLiteral(" não pôde ser verificado, a restauração não foi "
                                          "efetuada!")));
    }
    bool verificado = linhas == QStringList{QStringLiteral("ok")};
    if (!verificado) {
        // Only the first ten fault lines are logged.
        qWarning("RestauraBackUp: %s", qPrintable(linhas.mid(0, 10).join(QLatin1Char('\n'))));
        // Whole rows under indexes that do not match them: the indexes rebuilt, then the check.
        if (!qv::db::onlyIndexFaults(linhas)) return refuse(naoRestaurado);
        // Only index-only faults reach this question. A No leaves the working file to be discarded
        // and sets the "not mended" tag.
        if (MessageDlgTraduz(
                lang(QStringLiteral("Os índices do banco de dados do arquivo de backup ")) +
                    quoted(QFileInfo(archive).fileName()) +
                    lang(QStringLiteral(" estão danificados, os seus registros estão inteiros. "
                                        "Deseja reconstruir os índices e restaurar este "
                                        "BackUp?")),
                mtConfirmation, mbYesNo) != mrYes) {
            UltimoBackUpMensagem = QStringLiteral("not mended");
            return false;
        }
        // An empty result means the mend succeeded; any text is a remaining fault and refuses the
        // restore.
        if (const QString still = qv::db::mendIndexes(novo, options, QStringLiteral("VERSAO"));
            !still.isEmpty()) {
            qWarning("RestauraBackUp: %s", qPrintable(still));
            return refuse(naoRestaurado);
        }
        // Set after a mend, so the replacement does not check the same bytes again.
        verificado = true;
    }

    // 4. The new file in the place of the old one, the engine's own lock of the old file held
    // across the change (a program that is in the middle of a write is waited for, or the
    // restore refused), its hot journal played back first, and checked in place before the old
    // one goes; a failure keeps the old.
    qv::db::Replacement how;
    how.open = options;
    how.requiredTable = QStringLiteral("VERSAO");
    how.checkedAlready = verificado;  // the bytes the rename moves were checked just now
    // The lock taken in step 2 is handed in, so exclusivity holds from the station count through
    // the swap.
    const qv::db::Replaced feito = qv::db::replaceDatabaseFile(target, novo, how, lock);
    if (!feito.done) {
        qWarning("RestauraBackUp: %s", qPrintable(feito.error));
        using Refusal = qv::db::Replaced::Refusal;
        switch (feito.refusal) {
            case Refusal::NotAlone:
                // A refusal because another holder is present reports one other connection.
                CompUtilities::ExceptUserConnect(1);
                UltimoBackUpMensagem = QStringLiteral("in use");
                return false;
            case Refusal::OwnConnection:
                return refuse(AbertoNestePrograma(target));
            case Refusal::InUse:
                return refuse(EmUsoPorOutroPrograma(target));
            case Refusal::FileSystem:
                return refuse(naoGerado(target));
            default:
                return refuse(
                    lang(QStringLiteral("O banco de dados restaurado não passou na verificação "
                                        "no lugar do banco de dados atual, que foi mantido como "
                                        "estava; a restauração não foi efetuada!")));
        }
    }
    // Released only once the new file is in place.
    lock.release();

    // 5. What the next opening needs: the rights set up again, the file named, no station INI.
    qv::part<CompSettings>().WriteSetting(QStringLiteral("Config"), QStringLiteral("IncPermiss"),
                                          QStringLiteral("54"));
    qv::part<CompSettings>().WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"),
                                          target);
    if (qv::hasPart<DMData>()) qv::part<DMData>().ArqABS.clear();
    // The station INI is deleted, and an open backup list window is closed, which ends the list
    // window's restore click.
    ExcluiArquivoPastas(CompSystem::DatabaseName + QStringLiteral(".Ini"));
    if (BuscFiles) BuscFiles->fechar();
    return true;
}
