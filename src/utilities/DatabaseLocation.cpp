// The database's location: the network options, choosing another file, moving the file, closing
// and reopening the database around them, and the verify-and-repair command.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

#include "data/CompData.h"
#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/FileReplace.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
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

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Returns a folder's canonical path when the folder exists, with symlinks resolved and `.` and
// `..` removed. For a path that does not exist, canonicalFilePath is empty, so the cleaned
// absolute path is used instead. MoveBancoDados passes both the chosen folder and the old file's
// folder through this, so both are compared in the same form.
QString cleanDir(const QString& dir) {
    const QFileInfo fi(dir);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// Two paths name the same file when both resolve to one canonical path. When either file does not
// exist, its canonical path is empty and the cleaned absolute paths are compared instead, so
// "/d/x/../a.ABS" and "/d/a.ABS" still match.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Empty when no DMData part exists, so callers treat that as "no file open".
QString openFile() {
    return qv::hasPart<DMData>() ? qv::part<DMData>().ArqABS : QString();
}

}  // namespace

// Only shows the message. The count is shown as at least 1, because OutrosNoBanco can return 1
// when it only knows that this program is not alone, without an exact number.
void CompUtilities::ExceptUserConnect(int outras) {
    MessageDlgTraduz(
        lang(QStringLiteral("Existe(m) ")) + QString::number(std::max(outras, 1)) +
            lang(QStringLiteral(" usuário(s) na rede usando este banco de dados no momento, feche "
                                "o programa ")) +
            quoted(lang(QStringLiteral("Quarvel"))) +
            lang(QStringLiteral(" em todos os outros computadores da rede para poder efetuar "
                                "procedimentos de \"BackUp\" ou \"Atualização\"!")),
        mtInformation, mbOKOnly);
}

QString CompUtilities::EmUsoPorOutroPrograma(const QString& arquivo) {
    return lang(QStringLiteral("O banco de dados ")) + quoted(QDir::toNativeSeparators(arquivo)) +
           lang(QStringLiteral(" está sendo usado por outro programa neste momento; feche esse "
                               "programa e tente novamente."));
}

QString CompUtilities::AbertoNestePrograma(const QString& arquivo) {
    return lang(QStringLiteral("O banco de dados ")) + quoted(QDir::toNativeSeparators(arquivo)) +
           lang(QStringLiteral(" ainda está aberto em outra janela deste programa; feche-a e "
                               "tente novamente."));
}

// Counts the others using the open database. With a live connection it takes the network's
// connection count minus this program's own, floored at zero: 3 connections give 2. When that
// gives 0, SozinhoNoArquivo decides: 1 when this program is not alone in the file, else 0. Callers
// can therefore refuse even without an exact count. Returns 0 when no DMData part exists.
int CompUtilities::OutrosNoBanco() {
    if (!qv::hasPart<DMData>()) return 0;
    DMData& dm = qv::part<DMData>();
    const int contadas =
        dm.IBD.connected() ? std::max(qv::part<CompNetwork>().GetDBConnectionsCount() - 1, 0) : 0;
    if (contadas > 0) return contadas;
    return dm.SozinhoNoArquivo() ? 0 : 1;
}

void CompUtilities::MenuUtilRedeExecute() {
    qv::ui::OperationGate& gate = qv::part<qv::ui::OperationGate>();
    if (!gate.PassaGate(QStringLiteral("ConfiguraRede"),
                        QStringLiteral("Acessou o ítem \"Rede\" no menu \"Configurações\" o "
                                       "usuário: ")))
        return;
    if (MessageDlgTraduz(lang(QStringLiteral("Atenção, a função de configuração de rede deve ser "
                                             "utilizada somente por usuários avançados, deseja "
                                             "continuar?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return;
    CompUi& ui = qv::part<CompUi>();
    // The chosen option is read from GBDItem1. A cancelled dialog ends the command.
    if (!ui.GroupBoxDialog({.key = QStringLiteral("RedeOPC"), .slot = 1, .initialIndex = 0}))
        return;
    // Options 0 and 1 only explain that the system mounts shares. Option 2 chooses another
    // database file for this run, and option 3 moves the file. Any other index does nothing.
    switch (ui.GBDItem1) {
        case 0:
        case 1:
            // Shares are mounted and unmounted by the system, never by the program.
            MessageDlgTraduz(
                lang(QStringLiteral("As pastas compartilhadas da rede são conectadas e "
                                    "desconectadas pelo sistema operacional: use o gerenciador "
                                    "de arquivos do sistema e depois selecione o banco de dados "
                                    "na pasta conectada.")),
                mtInformation, mbOKOnly);
            break;
        case 2:
            SelBDOPC(true);
            break;
        case 3:
            MoveBancoDados();
            break;
        default:
            break;
    }
}

// Chooses the database file. With onRun the choice applies now: it is refused while others are
// connected, and network notices are off during the choice. Notices come back at the end only when
// a database is connected. Without onRun the choice is only stored as Config/DBPath for the next
// start. Returns true when a file was taken.
bool CompUtilities::SelBDOPC(bool onRun) {
    if (onRun && qv::hasPart<DMData>() && qv::part<DMData>().IBD.connected()) {
        if (const int outros = OutrosNoBanco(); outros > 0) {
            ExceptUserConnect(outros);
            return false;
        }
    }
    CompUi& ui = qv::part<CompUi>();
    if (!ui.GroupBoxDialog({.key = QStringLiteral("BDOPC"), .slot = 1, .initialIndex = 0}))
        return false;
    // Option 1 takes a path from NewBuscWinProcF and uses it without showing the file dialog. Any
    // other option shows the dialog, starting in the folder worked out below.
    const int escolha = ui.GBDItem1;
    CompNetwork& rede = qv::part<CompNetwork>();
    if (onRun) rede.SetAvisaRede(false);

    const QString aberto = openFile();
    // Suggests the open file's name during a run, otherwise the name ArquivoBancoDados gives.
    LocalDataBaseDialog.FileName = onRun && !aberto.isEmpty()
                                       ? QFileInfo(aberto).fileName()
                                       : QFileInfo(ArquivoBancoDados()).fileName();
    bool escolhido = false;
    if (escolha == 1) {
        const QString achado = NewBuscWinProcF(QStringLiteral("Normal"), QStringLiteral("*.ABS"),
                                               lang(QStringLiteral("Banco de Dados")), true, true);
        if (!achado.isEmpty()) {
            LocalDataBaseDialog.InitialDir = QFileInfo(achado).absolutePath();
            LocalDataBaseDialog.FileName = QFileInfo(achado).fileName();
            escolhido = SelecionaArquivoBD(false, onRun);
        }
    } else {
        QString pasta;
        // During a run the dialog starts in the open file's folder. Otherwise it starts in the
        // folder of a stored DBPath that is still a file. When that stored file is gone, the
        // suggested name becomes DatabaseName plus ".ABS". An empty folder falls back to the
        // executable's folder.
        if (onRun) {
            pasta = aberto.isEmpty() ? QString() : QFileInfo(aberto).absolutePath();
        } else {
            const QString dbPath = qv::part<CompSettings>().ConfigText(QStringLiteral("DBPath"));
            if (!dbPath.isEmpty() && QFileInfo(dbPath).isFile())
                pasta = QFileInfo(dbPath).absolutePath();
            else
                LocalDataBaseDialog.FileName = CompSystem::DatabaseName + QStringLiteral(".ABS");
        }
        LocalDataBaseDialog.InitialDir = pasta.isEmpty() ? qv::sys::Paths::exeDir() : pasta;
        escolhido = SelecionaArquivoBD(true, onRun);
    }

    // BtnUHSClick runs after every run-time choice, taken or not, whenever the UI offers that
    // action.
    if (onRun) {
        if (qv::hasPart<DMData>() && qv::part<DMData>().IBD.connected()) rede.SetAvisaRede(true);
        if (ui.AcaoDisponivel(QStringLiteral("BtnUHSClick")))
            ui.ExecutaAcao(QStringLiteral("BtnUHSClick"));
    }
    return escolhido;
}

// Builds the path from InitialDir and FileName, or takes it from the dialog, then makes it
// absolute and rejects folders. Without onRun it only writes Config/DBPath. With onRun it closes
// the database and opens the chosen file. When that file does not connect and another file was
// open before, it reopens the previous file and returns false. Returns true only when the chosen
// file ends up connected, or was stored.
bool CompUtilities::SelecionaArquivoBD(bool mostraDialogo, bool onRun) {
    QString arquivo = QDir(LocalDataBaseDialog.InitialDir).filePath(LocalDataBaseDialog.FileName);
    if (mostraDialogo) {
        qv::dlg::FileRequest r;
        // A new file's name is taken too: the program offers to make it (onRun) or names it for
        // the next start.
        r.mode = qv::dlg::FileRequest::Mode::OpenOrNew;
        r.objectName = QStringLiteral("LocalDataBaseDialog");
        r.caption = lang(QStringLiteral("Selecione o banco de dados do sistema"));
        r.directory = LocalDataBaseDialog.InitialDir;
        r.fileName = LocalDataBaseDialog.FileName;
        r.filter = lang(QStringLiteral("Banco de Dados")) + QStringLiteral(" (*.ABS)");
        r.defaultSuffix = QStringLiteral("ABS");
        r.databaseFile = true;
        const QStringList escolha = qv::dlg::host().chooseFiles(r);
        if (escolha.isEmpty()) return false;
        arquivo = escolha.front();
        // A name typed without an extension gets ".ABS", so "hotel" becomes "hotel.ABS". A name
        // with any other suffix keeps that suffix.
        if (QFileInfo(arquivo).suffix().isEmpty()) arquivo += QStringLiteral(".ABS");
    }
    arquivo = QFileInfo(arquivo).absoluteFilePath();
    if (QFileInfo(arquivo).isDir()) return false;

    // A file that does not exist is made only when the user says so; the opening then makes it.
    if (!QFileInfo::exists(arquivo)) {
        if (MessageDlgTraduz(lang(QStringLiteral("O arquivo de banco de dados ")) + arquivo +
                                 lang(QStringLiteral(" não existe, deseja criá-lo?")),
                             mtConfirmation, mbYesNo) != mrYes)
            return false;
        if (qv::hasPart<DMData>()) qv::part<DMData>().allowNewFile(arquivo);
    }
    if (!onRun) {
        qv::part<CompSettings>().WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"),
                                              arquivo);
        // The next opening takes Config/DBPath: no station file names another file.
        ExcluiArquivoPastas(CompSystem::DatabaseName + QStringLiteral(".Ini"));
        return true;
    }

    DMData& dm = qv::part<DMData>();
    const QString anterior = dm.ArqABS;
    // Choosing the file that is already open and connected changes nothing, so the database is not
    // closed and reopened for it.
    if (!anterior.isEmpty() && sameFile(anterior, arquivo) && dm.IBD.connected()) return false;
    dm.ArqABS = arquivo;
    // Closing comes first: FechaBDReiniciaJanela drops the old connection and its windows before
    // ReconfiguraBD opens the new ArqABS.
    FechaBDReiniciaJanela();
    ReconfiguraBD();
    if (dm.IBD.connected() || anterior.isEmpty()) return dm.IBD.connected();
    // The chosen file could not be used (the reason was told): back to the one that was open.
    dm.ArqABS = anterior;
    FechaBDReiniciaJanela();
    ReconfiguraBD();
    return false;
}

// Moves the database file to another folder. First it refuses while others are in the file, asks
// for the folder, and closes the database. Then it locks the old file and the target and takes the
// engine's hold on the old file. It copies through the engine to a working file, checks the copy
// and puts it in place. Only after the new file is open is the old file deleted. A Movimento note
// marks the move while it runs, for RetomaMovimento after an interrupted move.
bool CompUtilities::MoveBancoDados() {
    if (const int outros = OutrosNoBanco(); outros > 0) {
        ExceptUserConnect(outros);
        return false;
    }
    qv::dlg::FileRequest r;
    r.mode = qv::dlg::FileRequest::Mode::Folder;
    r.objectName = QStringLiteral("MoveBancoDadosDialog");
    r.caption = lang(QStringLiteral("Selecione a pasta de destino ..."));
    const QStringList escolha = qv::dlg::host().chooseFiles(r);
    if (escolha.isEmpty() || escolha.front().isEmpty()) return false;
    const QString pasta = cleanDir(escolha.front());

    // The source is realDatabasePath of the configured file. Choosing the folder the source is
    // already in is refused.
    const QString antigo = qv::db::realDatabasePath(ArquivoBancoDados());
    if (pasta == cleanDir(QFileInfo(antigo).absolutePath())) {
        MessageDlgTraduz(
            lang(QStringLiteral("O banco de dados já está armazenado no diretório selecionado!")),
            mtInformation, mbOKOnly);
        return false;
    }
    // The target keeps the old file's name: moving /a/hotel.ABS to /b gives /b/hotel.ABS.
    const QString alvo = QDir(pasta).filePath(QFileInfo(antigo).fileName());
    if (QFileInfo::exists(alvo) &&
        MessageDlgTraduz(lang(QStringLiteral("Existe um arquivo com o mesmo nome no diretório "
                                             "selecionado, deseja substituí-lo?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return false;

    DMData& dm = qv::part<DMData>();
    // The database must be closed here so the old file can be held alone and copied. Each return
    // after this point reopens a database: the old one through naoMovido or ReconfiguraBD, or the
    // new one on success.
    FechaBDReiniciaJanela();
    // Any failure: the program goes on with the old file, told why (a reason of its own, or that
    // the move did not happen).
    auto naoMovido = [&](const QString& porque, const QString& motivo = {}) {
        qWarning("MoveBancoDados: %s", qPrintable(porque));
        dm.ArqABS = antigo;
        ReconfiguraBD();
        MessageDlgTraduz(!motivo.isEmpty()
                             ? motivo
                             : lang(QStringLiteral("O banco de dados não pôde ser movido para o "
                                                   "diretório ")) +
                                   quoted(QDir::toNativeSeparators(pasta)) +
                                   lang(QStringLiteral(", o programa continua usando o arquivo ")) +
                                   quoted(QDir::toNativeSeparators(antigo)) + QLatin1Char('.'),
                         mtInformation, mbOKOnly);
        return false;
    };
    // Read again now that the file is closed: no other program may have the old file or the one
    // the move replaces open. Both are held alone until the copy is in its place, and the old one
    // until it is deleted.
    // Nothing of this program may still be working in the old file.
    if (qv::db::openConnections(antigo) > 0)
        return naoMovido(QStringLiteral("a connection of this program is open on %1").arg(antigo),
                         AbertoNestePrograma(antigo));
    // velho guards the old file and novoLugar guards the target.
    qv::sys::DeskLock velho, novoLugar;
    int outras = 0;
    // The move goes on only when the old file is held exclusively and OutrasEstacoes finds no
    // other station on it. outras keeps that count for the message. When the exclusive lock fails,
    // outras stays 0 and ExceptUserConnect shows 1.
    bool sozinho = velho.tryExclusive(antigo) && (outras = dm.OutrasEstacoes(antigo)) == 0;
    // A target that cannot be locked is handled two ways. When busy, someone has it, and that is
    // reported as other users. When not busy, no lock can be made there, and that is reported as a
    // failed move.
    if (sozinho && !novoLugar.tryExclusive(alvo)) {
        if (!novoLugar.busy()) {  // no lock file can be made there: the folder cannot be written
            velho.release();
            return naoMovido(QStringLiteral("cannot lock %1").arg(alvo));
        }
        sozinho = false;
    }
    // An existing file at the target is about to be replaced, so stations using it also stop the
    // move.
    if (sozinho && QFileInfo::exists(alvo)) sozinho = (outras = dm.OutrasEstacoes(alvo)) == 0;
    if (!sozinho) {
        velho.release();
        novoLugar.release();
        dm.ArqABS = antigo;
        ReconfiguraBD();
        ExceptUserConnect(outras);
        return false;
    }
    const DMData::KeyedOptions o;
    // The engine's own lock of the old file, held until it is deleted: no program is in the
    // middle of a write in it, and none writes into it after the copy.
    auto segura = std::make_unique<qv::db::EngineHold>(antigo, o);
    // Busy means another program has the old file. Every lock taken so far is released before the
    // move is reported as impossible.
    if (segura->state() == qv::db::EngineHold::State::Busy) {
        segura.reset();
        velho.release();
        novoLugar.release();
        return naoMovido(QStringLiteral("another program uses %1").arg(antigo),
                         EmUsoPorOutroPrograma(antigo));
    }
    // From here a note records the source, its mark and the target until termina removes it.
    Movimento movimento;
    movimento.inicia(antigo, alvo);

    // The copy through the engine, beside its new place, checked before it takes that place.
    const QString copia = qv::db::workingFile(alvo, qv::db::WorkingFile::Move);
    QString falha;
    qv::db::nameDatabaseFile(antigo);  // the program's database: copied through the engine
    // With the engine hold the copy goes through it via CopiaSegura; otherwise CopiaArquivo copies
    // the file. A copy that succeeds must still pass checkDatabaseFile, with VERSAO as the
    // required table, before it replaces the target.
    if (!(segura->held() ? CopiaSegura(*segura, copia) : CopiaArquivo(antigo, copia)))
        falha = QStringLiteral("the copy failed");
    if (falha.isEmpty()) falha = qv::db::checkDatabaseFile(copia, o, QStringLiteral("VERSAO"));
    qv::sys::testPoint("move: copied");
    qv::db::Replaced posto;
    if (falha.isEmpty()) {
        // The copy's mark is noted before the replace. A later RetomaMovimento compares it with
        // the target to tell whether that file is still this copy, unchanged.
        movimento.copiaFeita(copia);
        qv::db::Replacement how;
        how.open = o;
        how.requiredTable = QStringLiteral("VERSAO");
        posto = qv::db::replaceDatabaseFile(alvo, copia, how, novoLugar);
        falha = posto.error;
    }
    // The working file is removed on every path, success or failure.
    QFile::remove(copia);
    // This program opens the new file itself, with its shared hold.
    novoLugar.release();
    if (!falha.isEmpty()) {
        segura.reset();
        velho.release();
        movimento.termina();
        // When the replace was refused because the target is in use, the message names the target
        // as used by another program. Every other failure gets the generic "not moved" message.
        if (posto.refusal == qv::db::Replaced::Refusal::InUse)
            return naoMovido(falha, EmUsoPorOutroPrograma(alvo));
        return naoMovido(falha);
    }
    qv::sys::testPoint("move: placed");
    dm.ArqABS = alvo;
    ReconfiguraBD();
    // The move counts only when the connection is on the new file itself. Otherwise the placed
    // copy is removed when it can be held alone, and the old file goes back into use.
    if (!dm.IBD.connected() || !sameFile(dm.IBD.fileName(), alvo)) {
        FechaBDReiniciaJanela();
        if (novoLugar.tryExclusive(alvo)) qv::db::removeDatabaseFile(alvo, o, novoLugar);
        novoLugar.release();
        segura.reset();
        velho.release();
        movimento.termina();
        return naoMovido(QStringLiteral("the copy did not open"));
    }
    qv::sys::testPoint("move: opened");
    // The old file is deleted only after the new one is open. A failed delete is only logged, and
    // the move still reports success.
    const qv::db::Replaced apagado = qv::db::removeDatabaseFile(antigo, o, velho, segura.get());
    if (!apagado.done) qWarning("MoveBancoDados: %s", qPrintable(apagado.error));
    segura.reset();
    velho.release();
    movimento.termina();
    MessageDlgTraduz(lang(QStringLiteral("O banco de dados foi movido para o diretório ")) +
                         quoted(QDir::toNativeSeparators(pasta)) +
                         lang(QStringLiteral(" com sucesso!")),
                     mtInformation, mbOKOnly);
    return true;
}

// Copies the held database into destino through the engine hold, using QSaveFile so an unfinished
// copy never appears under that name. The content is committed only when copyTo returns true;
// otherwise writing is cancelled. Refuses when destino is already a database file. Progress
// reaches the main window only when the whole percentage changes, and is reset to 0 at the end.
bool CompUtilities::CopiaSegura(qv::db::EngineHold& segura, const QString& destino) {
    if (qv::db::isDatabaseFile(destino)) return false;
    QSaveFile out(destino);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qv::ui::MainWindowLink* link = qv::ui::mainWindowLink();
    int shown = -1;
    bool whole = false;
    try {
        whole = segura.copyTo(out, [&](qint64 copied, qint64 total) {
            // The max with 1 avoids division by zero for an empty source. 512 copied of 2048 shows
            // 25.
            const int percent = int(copied * 100 / std::max<qint64>(total, 1));
            if (link && percent != shown) link->showProgress(shown = percent);
            return true;
        });
    } catch (const std::exception& e) {
        qWarning("CopiaSegura: %s", e.what());
    }
    const bool ok = whole && out.commit();
    if (!ok) out.cancelWriting();
    if (link) link->showProgress(0);
    return ok;
}

// ---------------------------------------------------------------- a move cut short

namespace {

// The note's section holds De, MarcaDe, Para and MarcaPara.
const QString kSecao = QStringLiteral("MOVE");

// The note lives in the data folder. If it exists at start, a move did not reach termina.
QString notaMovimento() {
    return QDir(qv::sys::Paths::dataDir()).filePath(QStringLiteral(".quarvel-move"));
}

// What tells a file unchanged since the move noted it: its size and last change.
QString marca(const QString& arquivo) {
    // Empty for a missing file or a folder, so a missing file never matches a noted mark. A
    // 4096-byte file with last change t gives "4096/t".
    const QFileInfo fi(arquivo);
    if (!fi.isFile()) return {};
    return QString::number(fi.size()) + QLatin1Char('/') +
           QString::number(fi.lastModified().toMSecsSinceEpoch());
}

}  // namespace

// m_ativo records whether the note was saved. copiaFeita and termina act only when it was, so a
// failed save leaves no note behind to clean.
void CompUtilities::Movimento::inicia(const QString& de, const QString& para) {
    qv::settings::IniFile nota(notaMovimento());
    nota.writeString(kSecao, QStringLiteral("De"), de);
    nota.writeString(kSecao, QStringLiteral("MarcaDe"), marca(de));
    nota.writeString(kSecao, QStringLiteral("Para"), para);
    m_ativo = nota.save();
    if (!m_ativo) qWarning("MoveBancoDados: %s", qPrintable(nota.errorString()));
}

void CompUtilities::Movimento::copiaFeita(const QString& copia) {
    if (!m_ativo) return;
    qv::settings::IniFile nota(notaMovimento());
    nota.writeString(kSecao, QStringLiteral("MarcaPara"), marca(copia));
    if (!nota.save()) qWarning("MoveBancoDados: %s", qPrintable(nota.errorString()));
}

void CompUtilities::Movimento::termina() {
    if (m_ativo) QFile::remove(notaMovimento());
    m_ativo = false;
}

// Runs after a move was cut short. It checks which of the two files this workstation opened and
// removes the other when that file is still exactly as the move left it. The note is removed once
// that is settled; otherwise it is kept for another start. Nothing is done until a database is
// connected.
void CompUtilities::RetomaMovimento() {
    if (!QFileInfo::exists(notaMovimento()) || !qv::hasPart<DMData>()) return;
    DMData& dm = qv::part<DMData>();
    if (!dm.IBD.connected()) return;  // which file this workstation uses is not known yet
    const qv::settings::IniFile nota(notaMovimento());
    const QString de = nota.readString(kSecao, QStringLiteral("De"));
    const QString para = nota.readString(kSecao, QStringLiteral("Para"));
    const QString usado = qv::db::realDatabasePath(dm.IBD.fileName());
    const DMData::KeyedOptions o;
    // Removes a file of the move nothing uses, when it is still as the move left it and no
    // program has it open; false when it must wait for another start.
    auto descarta = [&](const QString& arquivo, const QString& marcaEsperada) {
        if (arquivo.isEmpty()) return true;
        qv::sys::DeskLock lock;
        // When busy, another holder has the file, so the cleanup waits (false). When not busy, no
        // lock can be taken at all, so the note is given up (true).
        if (!lock.tryExclusive(arquivo)) return !lock.busy();
        // Leftover working files of this database are removed while the lock is held.
        for (const QString& f : qv::db::removeLeftoverWorkingFiles(arquivo, lock, 0))
            qWarning("RetomaMovimento: removed %s", qPrintable(f));
        if (!QFileInfo::exists(arquivo) || marcaEsperada.isEmpty() ||
            marca(arquivo) != marcaEsperada)
            return true;  // not the move's, or changed since: not this program's to remove
        const qv::db::Replaced r = qv::db::removeDatabaseFile(arquivo, o, lock);
        if (r.done)
            qWarning("RetomaMovimento: removed %s, which a move cut short left unused",
                     qPrintable(arquivo));
        else
            qWarning("RetomaMovimento: %s", qPrintable(r.error));
        // Only an in-use refusal keeps the note for another start. Other failures give it up.
        return r.done || r.refusal != qv::db::Replaced::Refusal::InUse;
    };
    bool feito = true;
    // When this station uses the old file, the copy at the target is the leftover, and the other
    // way round. When it uses neither file, feito stays true and only the note is removed.
    if (sameFile(usado, de))
        feito = descarta(para, nota.readString(kSecao, QStringLiteral("MarcaPara")));
    else if (sameFile(usado, para))
        feito = descarta(de, nota.readString(kSecao, QStringLiteral("MarcaDe")));
    if (feito) QFile::remove(notaMovimento());
}

// Closes the database and clears what depends on it. The IniFileBase file is deleted, and the
// ScrollAptsFreeAll and DesligaSecurityMenu actions run when the UI offers them.
void CompUtilities::FechaBDReiniciaJanela() {
    qv::part<CompData>().FechaBD();
    const QString ini = qv::part<CompSystem>().IniFileBase();
    if (QFileInfo(ini).isFile()) QFile::remove(ini);
    CompUi& ui = qv::part<CompUi>();
    if (ui.AcaoDisponivel(QStringLiteral("ScrollAptsFreeAll")))
        ui.ExecutaAcao(QStringLiteral("ScrollAptsFreeAll"));
    if (ui.AcaoDisponivel(QStringLiteral("DesligaSecurityMenu")))
        ui.ExecutaAcao(QStringLiteral("DesligaSecurityMenu"));
}

// Opens ArqABS through ConfigDB. The initial-config hook runs and network notices come back only
// when that connected, so callers check IBD.connected() afterwards.
void CompUtilities::ReconfiguraBD() {
    DMData& dm = qv::part<DMData>();
    dm.ConfigDB();
    if (dm.IBD.connected() && dm.InicialConfigHook) dm.InicialConfigHook();
    if (dm.IBD.connected()) qv::part<CompNetwork>().SetAvisaRede(true);
}

void CompUtilities::MenuUtilReparaExecute() {
    qv::ui::OperationGate& gate = qv::part<qv::ui::OperationGate>();
    if (!gate.PassaGate(QStringLiteral("VerificarRepararBD"),
                        QStringLiteral("Acessou o ítem \"Verificar e Reparar o Banco de "
                                       "Dados\" no menu \"Utilitários\" o usuário: ")))
        return;
    // Repairing is refused while others use the file. RepairDatabase runs only after the gate,
    // this count and the confirmation all pass.
    if (const int outros = OutrosNoBanco(); outros > 0) {
        ExceptUserConnect(outros);
        return;
    }
    if (MessageDlgTraduz(
            lang(QStringLiteral("Este recurso verifica e repara a estrutura do banco de dados caso "
                                "esteja corrompido. Este procedimento pode demorar alguns minutos, "
                                "deseja continuar?")),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    // The repair closes the file, rebuilds it (the damaged one kept as ".bak") and reopens it.
    qv::part<DMData>().RepairDatabase();
}
