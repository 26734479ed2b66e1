// The start-up configuration of the operations form.
#include "shell/CompInicialConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "data/DatabaseChoice.h"
#include "platform/format/Format.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Paths.h"
#include "platform/system/Version.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/Help.h"
#include "windows/export/ImportExport.h"

using qv::ui::lang;

namespace {

const QString kConfig = QStringLiteral("Config");

// Below this stored version the stock rows of deleted consumption lines were left behind.
const QString kVersaoLimpezaEstoque = QStringLiteral("2.3.3.4");

// The running version must pass every one-time step once it is stored, and fit VERSAO.NumVers.
static_assert(std::tuple(qv::sys::kVersionMajor, qv::sys::kVersionMinor, qv::sys::kVersionPatch,
                         qv::sys::kVersionBuild) > std::tuple(2, 3, 3, 4));
static_assert(std::string_view(qv::sys::kVersion).size() <= 7);

// File store items of the help.
constexpr int kItemAjuda = 3;       // "Quarvel.hlp", data folder
constexpr int kItemAjudaCont = 11;  // "Quarvel.cnt", data folder
const QString kAjudaDados = QStringLiteral("Quarvel.hlp");
const QString kAjudaPrograma = QStringLiteral("Quarvel.chm");
constexpr int kNewHelpEscrito = 21;

QString aspas(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString titulo() {
    return QGuiApplication::applicationDisplayName();
}

// A folder as a comparable path: no trailing separator, "." and ".." resolved.
QString pasta(const QString& path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool mesmoArquivo(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The numbers of a version without leading zeros ("" for a missing one stands for 0).
QStringList numeros(const QString& versao) {
    QStringList n = versao.trimmed().split(QLatin1Char('.'));
    for (QString& s : n) {
        int i = 0;
        while (i < s.size() - 1 && s[i] == QLatin1Char('0')) ++i;
        s = s.mid(i);
        if (s == QLatin1String("0")) s.clear();
    }
    return n;
}

QString campoVersao(const char* nome) {
    return DM().CadVers.field(QString::fromLatin1(nome)).asString().trimmed();
}

}  // namespace

int CompInicialConfig::ComparaVersao(const QString& a, const QString& b) {
    const QStringList x = numeros(a), y = numeros(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QString p = x.value(i), q = y.value(i);
        // Digits without leading zeros: the longer is the greater, else the text order.
        if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
        if (const int c = p.compare(q); c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

bool CompInicialConfig::VersaoValida(const QString& versao) {
    static const QRegularExpression forma(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return forma.match(versao).hasMatch();
}

QString CompInicialConfig::VersaoPrograma() const {
    return VersaoProgramaHook ? VersaoProgramaHook() : Componentes().GetVersion();
}

void CompInicialConfig::TerminaAplicacao() {
    if (TerminacaoPedida) return;
    TerminacaoPedida = true;
    if (TerminaAplicacaoHook) {
        TerminaAplicacaoHook();
        return;
    }
    // exit, not quit: quitting would close the main window and run the shutdown questions.
    // Queued, so that it also ends a loop that has not started yet.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

void CompInicialConfig::InicialConfig() {
    TComponentes& c = Componentes();
    TDM& dm = DM();
    const QString versaoPrograma = VersaoPrograma();

    if (!dm.CadVers.active()) dm.CadVers.open();
    const QString versaoBanco = campoVersao("NumVers");
    if (!VersaoValida(versaoBanco)) {
        dm.CadVers.close();
        throw std::runtime_error(
            (lang(QStringLiteral("A versão registrada no banco de dados não é válida: ")) +
             aspas(versaoBanco))
                .toStdString());
    }

    // Stock rows whose consumption line is gone.
    if (ComparaVersao(versaoBanco, kVersaoLimpezaEstoque) < 0)
        dm.ProcessaSQL(dm.StrucSQL,
                       QStringLiteral("DELETE FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL"
                                      " AND BAR_CONTROLE NOT IN (SELECT BAR_CONTROLE FROM BAR)"),
                       true);

    // Formats.
    qv::fmt::FormatSettings& fs = qv::fmt::current();
    fs.currencyDecimals = 2;
    c.CurrencySimbol = c.ConfigText(QStringLiteral("CurrencySimbol"));
    c.CurrencyPosic = c.ConfigText(QStringLiteral("CurrencyPosic"));
    c.AplicaFormatoMoeda();
    fs.dateSeparator = QLatin1Char('/');
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    c.DataFormato = c.ConfigText(QStringLiteral("DateFormat"));
    c.AplicaFormatoData(c.DataFormato);
    if (c.DataFormato.isEmpty()) c.DataFormato = fs.shortDateFormat;
    fs.currencyFormat = 0;
    fs.negCurrFormat = 0;
    fs.longTimeFormat = QStringLiteral("hh:mm:ss");
    fs.shortTimeFormat = QStringLiteral("hh:mm");
    fs.timeSeparator = QLatin1Char(':');
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    // The decimal separator stays the locale's; thousands must differ from it.
    fs.thousandSeparator =
        fs.decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');

    // The program runs from the folder recorded at its first start?
    const QString registrada = c.ConfigText(QStringLiteral("SoftPath"));
    const QString atual = qv::sys::Paths::exeDir();
    if (registrada.isEmpty()) {
        MarcaPath();
    } else if (pasta(registrada) != pasta(atual)) {
        const QDir antiga(registrada);
        const bool ocupada =
            QFileInfo::exists(antiga.filePath(qv::sys::Paths::exeName())) ||
            QFileInfo::exists(antiga.filePath(CompSystem::DatabaseName + QStringLiteral(".ABS")));
        if (!ocupada) {
            MarcaPath();
        } else {
            const QString pergunta =
                lang(QStringLiteral("O programa ")) + aspas(lang(titulo())) +
                lang(QStringLiteral(" foi instalado na pasta ")) +
                aspas(QDir::toNativeSeparators(pasta(registrada))) +
                lang(QStringLiteral(
                    ", que ainda contém o programa ou o seu banco de dados, e agora está sendo "
                    "executado da pasta ")) +
                aspas(QDir::toNativeSeparators(pasta(atual))) +
                lang(QStringLiteral(
                    ". Deseja passar a usar a nova pasta? Se não, o programa será fechado."));
            if (MessageDlgTraduz({.msg = pergunta,
                                  .kind = mtConfirmation,
                                  .buttons = mbYesNo,
                                  .objectName = QStringLiteral("InicialConfigPasta")}) == mrYes)
                MarcaPath();
            else
                TerminaAplicacao();
        }
    }

    if (!dm.CadVers.active()) dm.CadVers.open();
    // The version row follows the running program when this workstation is alone. A database of
    // another program keeps its row: the owner check below names its version.
    const bool nossoBanco = lang(campoVersao("Programa")) == lang(titulo());
    // A fill of the upgrade left unfinished keeps the older version: the next start runs it.
    const bool preenchido = !dm.PreenchimentosPendentes;
    if (!TerminacaoPedida && nossoBanco && !preenchido &&
        ComparaVersao(versaoBanco, versaoPrograma) < 0)
        MessageDlgTraduz({.msg = lang(QStringLiteral(
                              "Parte da atualização do banco de dados não pôde ser concluída "
                              "agora porque o arquivo estava ocupado por outro programa; ela "
                              "será concluída na próxima abertura deste programa.")),
                          .kind = mtInformation,
                          .buttons = mbOKOnly,
                          .objectName = QStringLiteral("InicialConfigAtualizacaoPendente")});
    if (!TerminacaoPedida && nossoBanco && preenchido && c.GetDBConnectionsCount() == 1 &&
        ComparaVersao(versaoBanco, versaoPrograma) < 0) {
        // Written by SQL: the column's declared width would cut a version such as 2.3.3.10.
        dm.ProcessaSQL(
            dm.StrucSQL,
            QStringLiteral(
                "UPDATE VERSAO SET NumVers = ? WHERE rowid = (SELECT MIN(rowid) FROM VERSAO)"),
            true, {versaoPrograma});
        dm.CadVers.refresh();
        // The report layouts are written afresh when next needed.
        QDir(c.AplicationDataPath() + QStringLiteral("Docs")).removeRecursively();
    }

    if (!TerminacaoPedida) c.LoginNaAbertura();
    // An import a desk left unfinished (killed, or its removal failed) is undone before work.
    if (!TerminacaoPedida) qv::gridexport::DesfazImportacoesInterrompidas();

    if (!TerminacaoPedida) {
        if (c.ConfigInt(QStringLiteral("NewHelp")) < kNewHelpEscrito) CriarAjuda();
        // Again when a help file is missing.
        if (!QFileInfo::exists(c.AplicationDataPath() + kAjudaDados) ||
            !QFileInfo::exists(QDir(atual).filePath(kAjudaPrograma)))
            CriarAjuda();
    }

    dm.FechaAbre(dm.QryTBRecep);

    if (!TerminacaoPedida) {
        if (!dm.CadVers.active()) dm.CadVers.open();
        const QString programa = campoVersao("Programa");
        const QString versao = campoVersao("NumVers");
        const QString arquivo = dm.ArqABS;
        const QString banco =
            lang(QStringLiteral("O banco de dados ")) + aspas(QDir::toNativeSeparators(arquivo));
        if (lang(programa) != lang(titulo())) {
            MessageDlgTraduz(
                {.msg = banco + lang(QStringLiteral(" pertence ao programa ")) + aspas(programa) +
                        lang(QStringLiteral(" versão ")) + versao +
                        lang(QStringLiteral(" e não pode ser usado por este programa!")),
                 .kind = mtInformation,
                 .buttons = mbOKOnly,
                 .objectName = QStringLiteral("InicialConfigOutroPrograma")});
            ConfirmSelBD(arquivo);
        } else if (ComparaVersao(versao, versaoPrograma) > 0) {
            const QString pergunta =
                banco + lang(QStringLiteral(" foi atualizado pelo programa ")) + aspas(programa) +
                lang(QStringLiteral(" versão ")) + versao +
                lang(QStringLiteral(", mais nova que a versão ")) + versaoPrograma +
                lang(QStringLiteral(" deste programa. Deseja atualizar este programa agora?"));
            if (MessageDlgTraduz({.msg = pergunta,
                                  .kind = mtConfirmation,
                                  .buttons = mbYesNo,
                                  .objectName = QStringLiteral("InicialConfigBancoNovo")}) ==
                mrYes) {
                // No updater runs here: the user installs the newer version.
                MessageDlgTraduz(
                    {.msg = lang(QStringLiteral("Instale a versão ")) + versao +
                            lang(QStringLiteral(" ou mais nova do programa ")) +
                            aspas(lang(titulo())) +
                            lang(QStringLiteral(" e abra-o novamente. O programa será fechado.")),
                     .kind = mtInformation,
                     .buttons = mbOKOnly,
                     .objectName = QStringLiteral("InicialConfigAtualizar")});
                TerminaAplicacao();
            } else {
                ConfirmSelBD(arquivo);
            }
        }
    }

    // The workstation is the one its station file names?
    if (!TerminacaoPedida) {
        if (c.MaquinaID.isEmpty()) c.MaquinaID = qv::sys::stationId();
        const QString iniPath = c.IniFileBase();
        qv::settings::IniFile ini(iniPath);
        const QString secao = QStringLiteral("SERVIDOR");
        if (ini.readString(secao, QStringLiteral("ID")).trimmed() != c.MaquinaID) {
            if (c.GetDBConnectionsCount() > 1) {
                MessageDlgTraduz(
                    {.msg = lang(QStringLiteral(
                                "Este computador não é o que está registrado no arquivo ")) +
                            aspas(QDir::toNativeSeparators(iniPath)) +
                            lang(QStringLiteral(
                                " e outros computadores estão usando o banco de dados ")) +
                            aspas(QDir::toNativeSeparators(dm.ArqABS)) +
                            lang(QStringLiteral(
                                ". Feche o programa nos outros computadores e abra-o novamente. "
                                "O programa será fechado.")),
                     .kind = mtConfirmation,
                     .buttons = mbOKOnly,
                     .objectName = QStringLiteral("InicialConfigEstacao")});
                TerminaAplicacao();
            } else {
                // A station file that is gone names the open database again.
                if (!ini.exists()) ini.writeString(secao, QStringLiteral("Servidor"), dm.ArqABS);
                ini.writeString(secao, QStringLiteral("ID"), c.MaquinaID);
                if (!ini.save()) qWarning("InicialConfig: %s", qPrintable(ini.errorString()));
            }
        }
    }

    dm.CadVers.close();
}

void CompInicialConfig::ConfirmSelBD(const QString& Arquivo) {
    if (MessageDlgTraduz(
            {.msg = lang(QStringLiteral(
                 "Deseja selecionar outro banco de dados? Se não, o programa será fechado.")),
             .kind = mtConfirmation,
             .buttons = mbYesNo,
             .objectName = QStringLiteral("ConfirmSelBD")}) == mrYes &&
        qv::hasPart<qv::data::DatabaseChoice>())
        qv::part<qv::data::DatabaseChoice>().SelBDOPC(true);
    // Still on that file (No, a cancel, the same file or a refusal): the program ends.
    if (!hasDM() || !DM().IBD.connected() || mesmoArquivo(DM().ArqABS, Arquivo)) TerminaAplicacao();
}

void CompInicialConfig::MarcaPath() {
    Componentes().WriteSetting(kConfig, QStringLiteral("SoftPath"),
                               qv::sys::Paths::exeDir() + QLatin1Char('/'));
    // The shortcut points at the program where it now runs.
    qv::utilities::CriarAtalhoDeskTop();
}

void CompInicialConfig::CriarAjuda() {
    TComponentes& c = Componentes();
    // The browser help is installed beside the program (a folder never written); only the help
    // files the store carries go to the data folder.
    bool escrito = qv::utilities::CriarAjuda();
    for (const int item : {kItemAjuda, kItemAjudaCont}) {
        if (item >= c.EstoqArqExtra.Count() || c.EstoqArqExtra.Item(item).FileSize <= 0) continue;
        escrito = c.EstoqArqExtra.SaveToFolder(item, c.AplicationDataPath()) || escrito;
    }
    const QString escritoTexto = QString::number(kNewHelpEscrito);
    if (escrito && c.ConfigText(QStringLiteral("NewHelp")) != escritoTexto)
        c.WriteSetting(kConfig, QStringLiteral("NewHelp"), escritoTexto);
}
