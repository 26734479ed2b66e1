#include "shell/Maintenance.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "data/DMData.h"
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

QString aspas(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString pastaDados() {
    return QDir::cleanPath(Componentes().AplicationDataPath());
}

// True when no other program holds the database (the lock is kept in `lock` meanwhile).
bool sozinho(qv::sys::DeskLock& lock, const QString& banco) {
    if (banco.isEmpty() || !QFileInfo::exists(banco)) return true;
    int outras = 0;
    const bool livre = lock.tryExclusive(banco);
    if (livre && qv::hasPart<DMData>()) outras = qv::part<DMData>().OutrasEstacoes(banco);
    if (livre && outras == 0) return true;
    CompUtilities::ExceptUserConnect(outras);
    return false;
}

// The item of `itens` (a folder or a file) that holds or is `alvo`, however its path is spelled;
// "" when none.
QString dentroDe(const QString& alvo, const QStringList& itens) {
    const QFileInfo fi(alvo);
    const QString pasta = QFileInfo(fi.absolutePath()).canonicalFilePath();
    const QString caminho = (pasta.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : pasta) +
                            QLatin1Char('/') + fi.fileName();
    for (const QString& item : itens) {
        const QString canonico = QFileInfo(item).canonicalFilePath();
        const QString c = canonico.isEmpty() ? QDir::cleanPath(item) : canonico;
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
    Path = new QLineEdit(QDir::toNativeSeparators(pastaDados()), this);
    Path->setObjectName(QStringLiteral("Path"));
    Path->setGeometry(8, 18, 424, 21);
    Path->setReadOnly(true);
    Path->setEnabled(false);
    Path->setToolTip(lang("Caminho de Instalação"));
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
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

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
    if (feito) accept();
}

void TWinManutencao::BtnBackUpClick() {
    habilita(false);
    TComponentes& c = Componentes();
    const QString banco = c.VerificaBancoDados(c.ArquivoBancoDados());
    if (!banco.isEmpty() && QFileInfo(banco).isFile()) {
        // The choice of another database file is not offered here.
        if (c.GroupBoxDialog({.key = QStringLiteral("DecryptErrorOPC"),
                              .slot = 2,
                              .initialIndex = 0,
                              .disabled = {2}})) {
            if (c.GBDItem2 == 0)
                c.SelBackUpOPC(false);
            else if (c.GBDItem2 == 1 && qv::hasPart<DMData>())
                qv::part<DMData>().RepairDatabase();
        }
    }
    habilita(true);
}

QStringList ItensDesinstalacao() {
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
    if (dados.isEmpty() || dados == QLatin1String("/") || dados == casa ||
        casa.startsWith(dados + QLatin1Char('/')))
        return false;
    const QString banco = c.ArquivoBancoDados();
    qv::sys::DeskLock lock;
    if (!sozinho(lock, banco)) return false;

    if (MessageDlgTraduz(lang("O banco de dados será excluído! ") +
                             lang("Deseja fazer uma cópia de segurança do banco de dados do "
                                  "programa ") +
                             aspas(lang(QStringLiteral("Quarvel"))) + QLatin1Char('?'),
                         mtConfirmation, mbYesNo) == mrYes) {
        const QString existente = c.VerificaBancoDados(banco);
        if (existente.isEmpty() || !QFileInfo(existente).isFile()) return false;
        qv::dlg::FileRequest r;
        r.mode = qv::dlg::FileRequest::Mode::Save;
        r.objectName = QStringLiteral("CriarBackUpDialog");
        r.caption = lang(QStringLiteral("Salvar BackUp como..."));
        r.directory = QDir::homePath();
        r.fileName = QStringLiteral("QuarvelBackUp.zip");
        r.filter = QStringLiteral("Zip (*.zip)");
        r.defaultSuffix = QStringLiteral("zip");
        const QStringList escolha = qv::dlg::host().chooseFiles(r);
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
        if (c.CompactaBanco(existente, escolha.front(), erro) !=
            CompUtilities::FalhaBackup::Nenhuma) {
            MessageDlgTraduz(lang("A cópia de segurança não foi feita; nada foi excluído.") +
                                 (erro.isEmpty() ? QString() : QStringLiteral("\n") + erro),
                             mtInformation, mbOKOnly);
            return false;
        }
    }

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
    for (const QString& i : itens) {
        const QFileInfo fi(i);
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(i).removeRecursively() && ok;
        else
            ok = (QFile::remove(i) || !QFileInfo::exists(i)) && ok;
    }
    lock.release();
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
    qv::dlg::host().exec(janela);
    return 0;
}

}  // namespace qv::shell
