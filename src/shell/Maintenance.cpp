/*
 * Runs the maintenance window and the removal of the program's data. The window is a fixed-size
 * dialog: one button opens the database utilities (backup and restore or repair of the configured
 * database), one removes the data, one closes it. The removal in DesinstalaDados goes in order: it
 * refuses folders that hold the home folder or the root, gathers the database and lock files under
 * the items to delete, and takes an exclusive desk lock on each. It then offers a zip copy of each
 * database, confirms the exact path list and deletes. The locks live in a vector local to
 * DesinstalaDados and are released only after the deletion.
 */
#include "shell/Maintenance.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <vector>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "ui/Mailer.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/CompUtilities.h"

using qv::ui::lang;

namespace qv::shell {
namespace {

// Wraps a name or path in single quotes for the messages shown to the user.
QString aspas(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The cleaned application data path. The window's path field and the removal both read it, so the
// folder shown is the folder deleted.
QString pastaDados() {
    return QDir::cleanPath(Componentes().AplicationDataPath());
}

// Whether `arquivo` is a database file this program reads (its key opens it).
bool ehBanco(const QString& arquivo) {
    // Opens read-only with creation off, so testing a file that is not a database never creates
    // one. The query on sqlite_master makes the open really read the file. Any std::exception from
    // the open or the query answers false.
    try {
        DMData::KeyedOptions o;
        o.readOnly = true;
        o.create = false;
        o.attachMemory = false;
        auto c = qv::db::Connection::open(arquivo, o);
        c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The database files the removal deletes (inside `itens`, never through a link): every "*.ABS"
// and every file beside a workstations' lock file of its name that the key opens; the named one
// first, wherever it is (its copy is the one offered first). Also the lock files found there.
struct BancosDaRemocao {
    QStringList bancos;
    QStringList travas;  // the workstations' lock files
};

// The named database goes first as an absolute, cleaned path, even when it lies outside `itens`.
// Later candidates are compared against it with contains(), so it is never listed twice.
BancosDaRemocao bancosDaRemocao(const QStringList& itens, const QString& nomeado) {
    BancosDaRemocao r;
    if (!nomeado.isEmpty() && QFileInfo(nomeado).isFile())
        r.bancos << QDir::cleanPath(QFileInfo(nomeado).absoluteFilePath());
    for (const QString& item : itens) {
        QStringList arquivos;
        const QFileInfo fi(item);
        // A link given as an item is skipped outright. Inside folders, QDir::NoSymLinks does the
        // same, so the scan never leaves the items through a link.
        if (fi.isSymLink()) continue;
        if (fi.isDir()) {
            QDirIterator it(item, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) arquivos << QDir::cleanPath(it.next());
        } else if (fi.isFile()) {
            arquivos << QDir::cleanPath(fi.absoluteFilePath());
        }
        for (const QString& a : arquivos) {
            const QFileInfo f(a);
            const QString nome = f.fileName();
            // Every lock file goes to `travas` whatever it holds, and never becomes a database
            // candidate.
            if (nome.endsWith(QLatin1String(".lck"), Qt::CaseInsensitive)) {
                r.travas << a;
                continue;
            }
            // Skipped: hidden names, SQLite journal, WAL and shared-memory files, the named
            // database already listed, and empty files (nothing to open).
            if (nome.startsWith(QLatin1Char('.')) || nome.endsWith(QLatin1String("-journal")) ||
                nome.endsWith(QLatin1String("-wal")) || nome.endsWith(QLatin1String("-shm")) ||
                r.bancos.contains(a) || f.size() == 0)
                continue;
            // Example: "hotel.ABS" is tried because of its extension, while "filial.db" is tried
            // only when its desk lock path exists. Either one is listed only if ehBanco opens it.
            const bool abs = nome.endsWith(QLatin1String(".ABS"), Qt::CaseInsensitive);
            if ((abs || QFileInfo::exists(qv::sys::DeskLock::lockPath(a))) && ehBanco(a))
                r.bancos << a;
        }
    }
    return r;
}

// True when no other program holds any of the database files nor any workstations' lock file
// found (the locks are kept in `travas` meanwhile, so that no desk opens one before it goes).
bool sozinho(std::vector<std::unique_ptr<qv::sys::DeskLock>>& travas,
             const BancosDaRemocao& achados) {
    // The paths to lock: every database found, plus one built path for each lock file no database
    // already covers.
    QStringList caminhos = achados.bancos;
    // A lock file names its database "<name>.<anything>": a stand-in of that name takes it.
    for (const QString& trava : achados.travas) {
        // For "D/filial.lck" this builds "D/filial.ABS". It is added only when no listed database
        // has the same DeskLock::lockPath, so one lock is never taken twice.
        const QFileInfo t(trava);
        const QString banco = t.dir().filePath(t.completeBaseName() + QStringLiteral(".ABS"));
        bool coberto = false;
        for (const QString& b : caminhos)
            coberto =
                coberto || qv::sys::DeskLock::lockPath(b) == qv::sys::DeskLock::lockPath(banco);
        if (!coberto) caminhos << banco;
    }
    for (const QString& banco : caminhos) {
        // A lock that is free can still hide other stations of the same database, so DMData counts
        // them. That count is taken only when DMData exists and the database file is really there.
        auto lock = std::make_unique<qv::sys::DeskLock>();
        int outras = 0;
        const bool livre = lock->tryExclusive(banco);
        if (livre && qv::hasPart<DMData>() && QFileInfo(banco).isFile())
            outras = qv::part<DMData>().OutrasEstacoes(banco);
        // Example: a lock held elsewhere with zero stations counted still reports one user (max(0,
        // 1)). Locks taken before the refusal are already in `travas`, so they are released when
        // the caller's vector goes.
        if (!livre || outras > 0) {
            qWarning("The removal is refused: %s is in use by another program", qPrintable(banco));
            CompUtilities::ExceptUserConnect(std::max(outras, 1));
            return false;
        }
        // Moved into the caller's vector, so each lock stays held after this returns.
        travas.push_back(std::move(lock));
    }
    return true;
}

// The item of `itens` (a folder or a file) that holds or is `alvo`, however its path is spelled;
// "" when none.
QString dentroDe(const QString& alvo, const QStringList& itens) {
    // The target is usually a file not yet written, so its own canonicalFilePath would be empty.
    // Its parent folder is resolved instead, and cleanPath is used when that folder does not exist
    // either.
    const QFileInfo fi(alvo);
    const QString pasta = QFileInfo(fi.absolutePath()).canonicalFilePath();
    const QString caminho = (pasta.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : pasta) +
                            QLatin1Char('/') + fi.fileName();
    for (const QString& item : itens) {
        const QString canonico = QFileInfo(item).canonicalFilePath();
        const QString c = canonico.isEmpty() ? QDir::cleanPath(item) : canonico;
        // Comparing against c + '/' keeps a sibling out. Example: "/data2/x.zip" is not inside
        // "/data", while "/data/x.zip" and "/data" itself are.
        if (caminho == c || caminho.startsWith(c + QLatin1Char('/'))) return item;
    }
    return {};
}

}  // namespace

TWinManutencao::TWinManutencao(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InstallWin"));
    const QString versao = Componentes().GetVersion();
    setWindowTitle(lang("Programa de Atualização") + QLatin1Char(' ') + versao);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setFixedSize(440, 95);
    LabelDest = new QLabel(lang("Pasta dos dados do programa:"), this);
    LabelDest->setObjectName(QStringLiteral("LabelDest"));
    LabelDest->setGeometry(8, 1, 300, 15);
    // Only shows the folder the removal deletes; it cannot be edited.
    Path = new QLineEdit(QDir::toNativeSeparators(pastaDados()), this);
    Path->setObjectName(QStringLiteral("Path"));
    Path->setGeometry(8, 18, 424, 21);
    Path->setReadOnly(true);
    Path->setEnabled(false);
    Path->setToolTip(lang("Caminho de Instalação"));
    // autoDefault is off, so no button becomes the dialog's default when it takes the focus.
    const auto botao = [this](const char* nome, const QString& texto, const QString& dica,
                              int left) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        b->setToolTip(dica);
        b->setGeometry(left, 47, 95, 25);
        b->setAutoDefault(false);
        return b;
    };
    BtnDesinstalar =
        botao("BtnDesinstalar", lang("&Desinstalar"), lang("Desinstala o programa"), 119);
    BtnBackUp =
        botao("BtnBackUp", lang("Utilitá&rios"), lang("Utilitários do banco de dados"), 226);
    BtnSair = botao("BtnSair", lang("&Sair"), lang("Fecha a janela"), 333);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(0, 79, 440, 16);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    connect(BtnDesinstalar, &QPushButton::clicked, this, &TWinManutencao::BtnDesinstalarClick);
    connect(BtnBackUp, &QPushButton::clicked, this, &TWinManutencao::BtnBackUpClick);
    // Closing rejects the dialog; WinManutencao ignores the result.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

// Switches all three buttons together and shows the wait cursor while off, so a second click
// cannot start another run.
void TWinManutencao::habilita(bool on) {
    for (QPushButton* b : {BtnDesinstalar, BtnBackUp, BtnSair}) b->setEnabled(on);
    if (on)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

void TWinManutencao::BtnDesinstalarClick() {
    habilita(false);
    const bool feito = DesinstalaDados();
    habilita(true);
    // The window closes only after a removal; a refusal or a cancel leaves it open.
    if (feito) accept();
}

void TWinManutencao::BtnBackUpClick() {
    habilita(false);
    TComponentes& c = Componentes();
    // The utilities are offered only when VerificaBancoDados answers with an existing file;
    // otherwise the click does nothing.
    const QString banco = c.VerificaBancoDados(c.ArquivoBancoDados());
    if (!banco.isEmpty() && QFileInfo(banco).isFile()) {
        // The choice of another database file is not offered here.
        if (c.GroupBoxDialog({.key = QStringLiteral("DecryptErrorOPC"),
                              .slot = 2,
                              .initialIndex = 0,
                              .disabled = {2}})) {
            // GBDItem2 holds the choice made in GroupBoxDialog: 0 runs SelBackUpOPC(false), 1 runs
            // the repair when DMData is present, and option 2 is disabled in the dialog.
            if (c.GBDItem2 == 0)
                c.SelBackUpOPC(false);
            else if (c.GBDItem2 == 1 && qv::hasPart<DMData>())
                qv::part<DMData>().RepairDatabase();
        }
    }
    habilita(true);
}

QStringList ItensDesinstalacao() {
    // The data folder is always listed, even when absent; the settings file and the mail key are
    // listed only when they exist.
    QStringList itens{pastaDados()};
    for (const QString& f : {qv::sys::Paths::settingsFile(), qv::ui::mailKeyFile()})
        if (QFileInfo::exists(f)) itens << QDir::cleanPath(f);
    return itens;
}

bool DesinstalaDados() {
    TComponentes& c = Componentes();
    const QString dados = pastaDados();
    // Never a folder that holds the home folder or the root.
    const QString casa = QDir::cleanPath(QDir::homePath());
    // Example with home "/home/ana": data folder "/home" is refused because the home path starts
    // with "/home/", "/home/ana" is refused as equal, and "/" or an empty path is refused
    // outright.
    if (dados.isEmpty() || dados == QLatin1String("/") || dados == casa ||
        casa.startsWith(dados + QLatin1Char('/')))
        return false;
    // Every database file it would delete held by none, and its lock held until it goes.
    const BancosDaRemocao achados = bancosDaRemocao(ItensDesinstalacao(), c.ArquivoBancoDados());
    std::vector<std::unique_ptr<qv::sys::DeskLock>> travas;
    // sozinho has already told the user which database is in use, so only false is returned here.
    if (!sozinho(travas, achados)) return false;

    if (MessageDlgTraduz(lang("O banco de dados será excluído! ") +
                             lang("Deseja fazer uma cópia de segurança do banco de dados do "
                                  "programa ") +
                             aspas(lang(QStringLiteral("Quarvel"))) + QLatin1Char('?'),
                         mtConfirmation, mbYesNo) == mrYes) {
        // When the user asked for a copy but no database was found, nothing is deleted.
        if (achados.bancos.isEmpty()) return false;
        // A copy of each database file, each under the name the user chooses for it.
        for (const QString& existente : achados.bancos) {
            const QString nome = QFileInfo(existente).fileName();
            qv::dlg::FileRequest r;
            r.mode = qv::dlg::FileRequest::Mode::Save;
            r.objectName = QStringLiteral("CriarBackUpDialog");
            r.caption = lang(QStringLiteral("Salvar BackUp como..."));
            if (achados.bancos.size() > 1) r.caption += QLatin1Char(' ') + aspas(nome);
            r.directory = QDir::homePath();
            // Example: the first database gets "QuarvelBackUp.zip", and a second one
            // "/x/filial.ABS" gets "filialBackUp.zip", with its file name added to the caption.
            r.fileName =
                existente == achados.bancos.front()
                    ? QStringLiteral("QuarvelBackUp.zip")
                    : QFileInfo(existente).completeBaseName() + QStringLiteral("BackUp.zip");
            r.filter = QStringLiteral("Zip (*.zip)");
            r.defaultSuffix = QStringLiteral("zip");
            const QStringList escolha = qv::dlg::host().chooseFiles(r);
            // A cancelled save ends the removal with nothing deleted; copies already written stay.
            if (escolha.isEmpty()) return false;
            // The copy is never removed with the data it saves.
            if (const QString dentro = dentroDe(escolha.front(), ItensDesinstalacao());
                !dentro.isEmpty()) {
                MessageDlgTraduz(lang("A cópia de segurança não pode ser gravada em ") +
                                     aspas(QDir::toNativeSeparators(dentro)) +
                                     lang(", que será excluído com os dados do programa; escolha "
                                          "outro local. Nada foi excluído."),
                                 mtInformation, mbOKOnly);
                return false;
            }
            QString erro;
            // Anything but FalhaBackup::Nenhuma stops the removal before any deletion, and the
            // error text is shown when there is one.
            if (c.CompactaBanco(existente, escolha.front(), erro) !=
                CompUtilities::FalhaBackup::Nenhuma) {
                MessageDlgTraduz(lang("A cópia de segurança não foi feita; nada foi excluído.") +
                                     (erro.isEmpty() ? QString() : QStringLiteral("\n") + erro),
                                 mtInformation, mbOKOnly);
                return false;
            }
        }
    }

    // Rebuilt after the copies, so the list confirmed is exactly the list deleted next.
    const QStringList itens = ItensDesinstalacao();
    QStringList mostrados;
    for (const QString& i : itens) mostrados << QDir::toNativeSeparators(i);
    if (MessageDlgTraduz(lang("Serão excluídos definitivamente:") + QLatin1Char('\n') +
                             mostrados.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                             lang("Deseja continuar?"),
                         mtConfirmation, mbYesNo) != mrYes)
        return false;

    // The database outside the data folder is the user's file: it stays.
    bool ok = true;
    // `ok` comes after each call, so every item is still tried after an earlier failure. Links are
    // removed as files, never followed.
    for (const QString& i : itens) {
        const QFileInfo fi(i);
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(i).removeRecursively() && ok;
        else
            ok = (QFile::remove(i) || !QFileInfo::exists(i)) && ok;
    }
    // The locks go only now, so no desk could open a database while it was being deleted.
    travas.clear();
    if (!ok) {
        MessageDlgTraduz(lang("Nem todos os dados do programa puderam ser excluídos."),
                         mtInformation, mbOKOnly);
        return false;
    }
    c.MsgConcluido();
    return true;
}

int WinManutencao() {
    TWinManutencao janela;
    // Shown modally; the exit code is 0 whatever button ended it.
    qv::dlg::host().exec(janela);
    return 0;
}

}  // namespace qv::shell
