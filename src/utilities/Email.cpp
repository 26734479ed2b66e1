/*
 * Sends the program's mail: support messages from the contact and performance-test commands, and
 * payment slips. Shared state lives in function-local statics. EMail() holds the message being
 * built, MSG() the support body lines, and ImputDlgNome and ImputDlgEmail the sender's name and
 * address, kept between mails. A support command asks for the sender, fills MSG with system and
 * company data, and sets the subject. It then calls EmailSendClear, which copies MSG into the
 * body, sends through the program's account or the system mail client, and clears EMail() however
 * it returns. Slips go through EnviaBoletoEmail and report the mail queue's result.
 */
#include "utilities/Email.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Launcher.h"
#include "platform/system/Part.h"
#include "platform/widgets/TypedDialog.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/Mailer.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/CompUtilities.h"
#include "utilities/WebServices.h"

using qv::ui::lang;

namespace qv::utilities {
namespace {

// Caption of every input and message box in the sending steps.
const QString kEnvio = QStringLiteral("Envio de E-Mail");
// The files the performance test leaves in the data folder: the program's windows and their zip.
const QString kTela = QStringLiteral("TesteDesempenho.png");
const QString kZipTela = QStringLiteral("TesteDesempenho.zip");

CompUi& ui() {
    return qv::part<CompUi>();
}

QString titulo() {
    return lang(QGuiApplication::applicationDisplayName());
}

// Turns milliseconds into seconds with two decimals in Brazilian form: 1234 gives "1,23".
QString segundos(qint64 ms) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(ms / 1000.0, 'f', 2);
}

// The user's message (at most 5000 characters).
bool PedeMensagem(QString& mensagem) {
    qv::widgets::TypedDialog d(qv::ui::mainWindow());
    d.setObjectName(QStringLiteral("MemoMensagem"));
    d.setWindowTitle(lang(kEnvio));
    auto* layout = new QVBoxLayout(&d);
    auto* memo = new QPlainTextEdit(&d);
    memo->setObjectName(QStringLiteral("MemoTexto"));
    memo->setPlaceholderText(lang("Digite a sua mensagem"));
    memo->setPlainText(mensagem);
    layout->addWidget(memo);
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    auto* ok = new QPushButton(lang("&OK"), &d);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto* cancela = new QPushButton(lang("&Cancelar"), &d);
    cancela->setObjectName(QStringLiteral("BtnCancelar"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancela, &QPushButton::clicked, &d, &QDialog::reject);
    linha->addWidget(ok);
    linha->addWidget(cancela);
    layout->addLayout(linha);
    d.resize(420, 260);
    if (qv::dlg::host().exec(d) != QDialog::Accepted) return false;
    // When the dialog is cancelled, mensagem keeps what it held before.
    mensagem = memo->toPlainText().left(5000);
    return true;
}

// Steps shared by the two support actions: the hotel's address, then name and address asked.
// False when the user cancelled or left one empty (told then).
bool PedeRemetente() {
    // With a connected database, the company record's e-mail pre-fills the address, replacing what
    // was typed before. CadEmp is closed again only if this code opened it.
    DMData* dm = qv::hasPart<DMData>() ? &qv::part<DMData>() : nullptr;
    if (dm && dm->IBD.connected()) {
        const bool aberto = dm->CadEmp.active();
        if (!aberto) dm->CadEmp.open();
        if (!dm->CadEmp.isEmpty())
            ImputDlgEmail() = dm->CadEmp.field(QStringLiteral("EMP_EMAIL")).asString().trimmed();
        if (!aberto) dm->CadEmp.close();
    }
    if (!ui().InputEdit({.caption = lang(kEnvio), .prompt = lang("Digite o seu Nome")},
                        ImputDlgNome()))
        return false;
    if (!ui().InputEdit(
            {.caption = lang(kEnvio), .prompt = lang("Digite o seu endereço de E-Mail")},
            ImputDlgEmail()))
        return false;
    // Both answers stay in the statics, so later mails and the MSG lines reuse them.
    if (ImputDlgNome().trimmed().isEmpty() || ImputDlgEmail().trimmed().isEmpty()) {
        ui().MsgNotPreench();
        return false;
    }
    return true;
}

// The support address is a setting; without it a support message has nowhere to go.
bool SuporteConfigurado() {
    if (!EmailSuporte().isEmpty()) return true;
    MessageDlgTraduz(lang("O endereço de e-mail do suporte não está configurado."), mtInformation,
                     mbOKOnly);
    return false;
}

// Hands the message to xdg-email with the subject, the body lines joined by newlines, and each
// attachment that exists as a file. Only recipients that pass EnderecoValido are added; invalid
// ones are dropped without notice. A failed launch shows the cancellation message.
bool PeloCliente() {
    const TEMail& m = EMail();
    QStringList args{QStringLiteral("--utf8")};
    if (!m.Assunto.isEmpty()) args << QStringLiteral("--subject") << m.Assunto;
    if (!m.Corpo.isEmpty()) args << QStringLiteral("--body") << m.Corpo.join(QLatin1Char('\n'));
    for (const QString& a : m.Anexos)
        if (QFileInfo(a).isFile()) args << QStringLiteral("--attach") << a;
    for (const TEMail::Destinatario& d : m.Destinatarios)
        if (EnderecoValido(d.endereco)) args << d.endereco.trimmed();
    if (!qv::sys::launcher().run(QStringLiteral("xdg-email"), args, {}, false)) {
        EMailError();
        return false;
    }
    return true;
}

// Sends through the program's own account, via the modal progress dialog, to the first recipient
// only. It asks for an address when none is stored and gives up when that stays empty. The result
// is the mail queue's MailEnviado after the dialog returns.
bool PeloPrograma(const QString& anexo) {
    if (ImputDlgEmail().trimmed().isEmpty()) {
        QString endereco;
        if (!ui().InputEdit(
                {.caption = lang(kEnvio), .prompt = lang("Digite o seu endereço de E-Mail")},
                endereco))
            return false;
        ImputDlgEmail() = endereco.trimmed();
    }
    if (ImputDlgEmail().isEmpty()) return false;
    const TEMail& m = EMail();
    ShowDialogProgress({.cancelable = false,
                        .modal = true,
                        .sendMail = true,
                        .silent = false,
                        .subject = m.Assunto,
                        .body = m.Corpo.join(QLatin1Char('\n')),
                        .attachment = anexo,
                        .recipients = m.Destinatarios.isEmpty()
                                          ? QString()
                                          : m.Destinatarios.front().endereco.trimmed(),
                        .from = ImputDlgEmail(),
                        .fromName = ImputDlgNome()});
    return qv::ui::mailQueue().MailEnviado;
}

// The program's windows as one picture (nothing else of the screen).
bool CapturaJanelas(const QString& arquivo) {
    // Falls back to the active window when no main window is known. grab() renders only that
    // widget, and the saved file is readable only by its owner.
    QWidget* janela = qv::ui::mainWindow();
    if (!janela) janela = QApplication::activeWindow();
    if (!janela) return false;
    const QPixmap p = janela->grab();
    if (p.isNull() || !p.save(arquivo, "PNG")) return false;
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

void TEMail::Limpa() {
    Destinatarios.clear();
    Assunto.clear();
    Corpo.clear();
    Anexos.clear();
}

// A single message shared by all senders. EmailSendClear empties it after each send.
TEMail& EMail() {
    static TEMail m;
    return m;
}

QString& ImputDlgNome() {
    static QString s;
    return s;
}

QString& ImputDlgEmail() {
    static QString s;
    return s;
}

QStringList& MSG() {
    static QStringList l;
    return l;
}

QString TipoSuporte() {
    return QStringLiteral("Suporte");
}

QString TipoCobranca() {
    return QStringLiteral("EmailBoleto");
}

bool EnderecoValido(const QString& endereco) {
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9._%+'=~^{}|!#$&*/?`][A-Za-z0-9._%+'=~^{}|!#$&*/?`-]*@"
                       "[A-Za-z0-9.-]+$"));
    const QString e = endereco.trimmed();
    return e.size() <= 254 && re.match(e).hasMatch();
}

void EMailError() {
    MessageDlgTraduz(lang("Foi detectado o cancelamento do processo de envio do e-mail!"),
                     mtInformation, mbOKOnly);
}

// With ThisSoft false the system client is used at once. Otherwise the user chooses between the
// program's account (option 0) and the client. When no account is set, option 0 is disabled and
// option 1 preselected.
bool SendEmail(bool ThisSoft, const QString& Anexo) {
    if (!ThisSoft) return PeloCliente();
    GroupBoxArgs a{.key = QStringLiteral("SendMailOPC"), .slot = 1, .initialIndex = 0};
    if (!qv::ui::mailAccountSet()) {
        a.disabled = {0};
        a.initialIndex = 1;
    }
    if (!ui().GroupBoxDialog(a)) return false;
    return ui().GBDItem1 == 0 ? PeloPrograma(Anexo) : PeloCliente();
}

// The Limpa guard clears EMail() on every return, including the early one when no support address
// is set, so the next mail starts empty. For support, MSG becomes the body and the user chooses
// how to send. For a slip, the payer's address comes from the current TBCobr record and the result
// is shown. Any other Tipo only clears.
void EmailSendClear(const QString& Tipo, const QString& Anexo) {
    TEMail& m = EMail();
    struct Limpa {
        TEMail& m;
        ~Limpa() { m.Limpa(); }
    } limpa{m};
    if (Tipo == TipoSuporte()) {
        if (!SuporteConfigurado()) return;
        m.Destinatarios << TEMail::Destinatario{EmailSuporte(), lang("Suporte Quarvel")};
        m.Corpo = MSG();
        SendEmail(true, Anexo);
    } else if (Tipo == TipoCobranca()) {
        // The payer of the current record and the slip's PDF the boleto engine wrote.
        QString email;
        if (qv::hasPart<DMData>()) {
            qv::db::Table& cobr = qv::part<DMData>().TBCobr;
            if (cobr.active() && !cobr.isEmpty())
                email = cobr.field(QStringLiteral("EnderecoEmailSacado")).asString().trimmed();
        }
        QString erro;
        if (EnviaBoletoEmail(email, Anexo, &erro))
            MessageDlgTraduz(lang("A mensagem foi enviada com sucesso!"), mtInformation, mbOKOnly);
        else
            MessageDlgTraduz(
                lang("Não foi possível enviar a mensagem, ocorreu o seguinte problema: ") + erro,
                mtInformation, mbOKOnly);
    }
}

// Sends one slip through the program's account with the progress dialog silent. The checks run in
// this order: no account, an invalid address, a missing attachment. Each failure returns false
// with its reason in *erro, when erro is given. Otherwise it returns the queue's result, with
// MailErro as the reason on failure.
bool EnviaBoletoEmail(const QString& endereco, const QString& anexo, QString* erro) {
    const auto falha = [erro](const QString& porque) {
        if (erro) *erro = porque;
        return false;
    };
    if (!qv::ui::mailAccountSet()) return falha(qv::ui::mailAccountMissingText());
    if (!EnderecoValido(endereco))
        return falha(lang("O(s) registro(s) selecionado(s) não contem e-mail(s)!"));
    if (anexo.isEmpty() || !QFileInfo(anexo).isFile())
        return falha(lang("O arquivo ") + anexo + lang(" não existe!"));
    ShowDialogProgress({.cancelable = false,
                        .modal = true,
                        .sendMail = true,
                        .silent = true,
                        .subject = lang("Boleto de cobrança"),
                        .body = lang("Segue em anexo o boleto de cobrança."),
                        .attachment = anexo,
                        .recipients = endereco.trimmed()});
    const qv::ui::MailQueue& q = qv::ui::mailQueue();
    if (q.MailEnviado) return true;
    return falha(q.MailErro);
}

// Gives the running system's name and its kernel version, for the support message.
QString VersaoWindows() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + lang("Versão ") +
           QSysInfo::kernelVersion() + QLatin1Char(')');
}

// Rebuilds MSG from scratch. It adds the system, program, version and file date, then the sender.
// With a DMData part it adds the database path, plus the connection lines when there is a
// CompNetwork part. With a connection it adds the company record's fields. A missing part or
// connection ends the list early, and an empty company record gives label-only lines.
void PreencherMSGExecute() {
    QStringList& l = MSG();
    l.clear();
    const QString exe = QCoreApplication::applicationFilePath();
    const CompSystem& sys = qv::part<CompSystem>();
    l << lang("Sistema Operacional: ") + VersaoWindows();
    l << lang("Nome do Programa: ") + titulo();
    l << lang("Módulo: ") + exe;
    l << lang("Número da Versão: ") + sys.GetVersion();
    l << lang("Data e Hora do Arquivo: ") +
             QLocale().toString(QFileInfo(exe).lastModified().date(), QLocale::ShortFormat);
    l << lang("Nome do Usuário: ") + ImputDlgNome();
    l << lang("E-mail do Usuário: ") + ImputDlgEmail();
    if (!qv::hasPart<DMData>()) return;
    DMData& dm = qv::part<DMData>();
    l << lang("Path do Banco de Dados: ") + dm.IBD.fileName();
    if (qv::hasPart<CompNetwork>()) {
        CompNetwork& net = qv::part<CompNetwork>();
        l << lang("Conexões Simultãneas: ") + QString::number(net.GetDBConnectionsCount());
        l << lang("Conexão Atual: ") + net.MaquinaID;
    }
    if (!dm.IBD.connected()) return;
    const bool aberto = dm.CadEmp.active();
    if (!aberto) dm.CadEmp.open();
    const std::pair<const char*, const char*> linhas[] = {
        {"Nome da Empresa: ", "EMP_EMPRESA"},
        {"Endereço: ", "EMP_ENDERECO"},
        {"Bairro: ", "EMP_BAIRRO"},
        {"Cidade: ", "EMP_CIDADE"},
        {"Estado: ", "EMP_ESTADO"},
        {"CEP: ", "EMP_CEP"},
        {"Telefone: ", "EMP_TELEFONE"},
        {"FAX: ", "EMP_FAX"},
        {"CGC: ", "EMP_CGC"},
        {"Inscrição Estadual: ", "EMP_INSCRICAO"}};
    for (const auto& [rotulo, campo] : linhas)
        l << lang(rotulo) + (dm.CadEmp.isEmpty()
                                 ? QString()
                                 : dm.CadEmp.field(QLatin1String(campo)).asString());
    if (!aberto) dm.CadEmp.close();
}

void MenuContatoExecute() {
    if (MessageDlgTraduz(
            lang("Você pode enviar uma mensagem ao desenvolvedor responsável pelo programa ") +
                QLatin1Char('\'') + titulo() + QLatin1Char('\'') +
                lang(" descrevendo suas dúvidas e/ou sugestões relativas ao funcionamento do "
                     "sistema! Deseja continuar?"),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!SuporteConfigurado()) return;
    if (!PedeRemetente()) return;
    QString mensagem;
    if (!PedeMensagem(mensagem)) return;
    PreencherMSGExecute();
    MSG() << lang("Mensagem do Usuário: ") + mensagem;
    EMail().Assunto = lang("Dúvidas/Sugestões");
    EmailSendClear(TipoSuporte(), {});
    MSG().clear();
}

// Times each Table dataset not listed in fora: its opening, its record count, and a walk from
// first to last record. A table opened here is closed again; one already open stays open. An
// exception adds its text in place of the remaining lines for that table.
QStringList TesteTabelas(const std::function<void(int, int)>& progresso) {
    QStringList l;
    if (!qv::hasPart<DMData>()) return l;
    DMData& dm = qv::part<DMData>();
    static const QStringList fora = {QStringLiteral("EMPRESA"),  QStringLiteral("VERSAO"),
                                     QStringLiteral("RB_FIELD"), QStringLiteral("RB_JOIN"),
                                     QStringLiteral("RB_TABLE"), QStringLiteral("RB_FOLDER"),
                                     QStringLiteral("RB_ITEM")};
    const QList<qv::db::Dataset*> todos = dm.Datasets.all();
    for (int i = 0; i < todos.size(); ++i) {
        auto* t = qobject_cast<qv::db::Table*>(todos[i]);
        if (t && !fora.contains(t->tableName(), Qt::CaseInsensitive)) {
            const bool aberto = t->active();
            l << lang("Nome da Tabela: ") + t->name();
            QElapsedTimer relogio;
            relogio.start();
            try {
                if (!aberto) t->open();
                l << lang("Tempo de Abertura: ") + segundos(relogio.elapsed()) +
                         lang(" segundo(s)");
                l << lang("Quantidade de Registros: ") + QString::number(t->recordCount());
                relogio.restart();
                for (t->first(); !t->eof(); t->next()) {
                }
                l << lang("Tempo de navegação do primeiro ao último registro: ") +
                         segundos(relogio.elapsed()) + lang(" segundo(s)");
            } catch (const std::exception& e) {
                l << QString::fromUtf8(e.what());
            }
            if (!aberto) t->close();
        }
        // progresso is called for every dataset, table or not: with 5 datasets the calls are (0,4)
        // through (4,4).
        if (progresso) progresso(i, static_cast<int>(todos.size()) - 1);
    }
    return l;
}

// Runs in this order: confirmation, support address and sender, then a picture of the windows. The
// window and the network notices are disabled during the table test, and MSG is built. The picture
// is zipped, and Volta restores everything before the mail is sent.
void MenuUtilTesteExecute() {
    if (MessageDlgTraduz(
            lang("Você pode enviar uma mensagem ao desenvolvedor responsável pelo programa ") +
                QLatin1Char('\'') + titulo() + QLatin1Char('\'') +
                lang(" com um teste de desempenho do seu sistema, caso perceba lentidão no "
                     "funcionamento geral deste programa! Deseja continuar?") +
                QLatin1Char(' ') +
                lang("Uma imagem das janelas do programa será anexada à mensagem."),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!SuporteConfigurado()) return;
    if (!PedeRemetente()) return;
    const QString pasta = qv::part<CompSystem>().AplicationDataPath();
    const QString tela = pasta + kTela;
    QFile::remove(tela);
    CapturaJanelas(tela);

    DMData* dm = qv::hasPart<DMData>() ? &qv::part<DMData>() : nullptr;
    CompNetwork* net = qv::hasPart<CompNetwork>() ? &qv::part<CompNetwork>() : nullptr;
    // The board and the notices come back however the test ends.
    struct Volta {
        DMData* dm;
        CompNetwork* net;
        bool avisava;
        ~Volta() {
            try {
                // Errors from reopening QryTBRecep are swallowed, so the window and the notices
                // are still restored.
                if (dm && dm->IBD.connected()) dm->FechaAbre(dm->QryTBRecep);
            } catch (...) {
            }
            if (dm && dm->WinOpen) qv::ui::enableMainWindow(true);
            if (net) net->SetAvisaRede(avisava);
        }
    };
    std::optional<Volta> volta;
    // The notice setting is saved before it is switched off, so the earlier value comes back
    // rather than always "on".
    volta.emplace(Volta{dm, net, net && net->AvisaRede()});
    if (net) net->SetAvisaRede(false);
    if (dm) dm->WinDisable();
    QElapsedTimer total;
    total.start();
    PreencherMSGExecute();
    MSG() << lang("Iniciando teste de desempenho...");
    // Each progress step drives ProcessDataSet with the current index and the last index.
    MSG() << TesteTabelas([dm](int i, int n) {
        if (dm) dm->ProcessDataSet(nullptr, i, true, n);
    });
    MSG() << lang("Tempo total do teste: ") + segundos(total.elapsed()) + lang(" segundo(s)");
    MSG() << lang("Path da Aplicação: ") + QCoreApplication::applicationFilePath();
    EMail().Assunto = lang("Teste de Desempenho");

    QString anexo;
    // The picture goes as a zip. An old zip is removed first, so a stale one is never attached.
    // When capturing or zipping fails, the mail goes without an attachment.
    if (QFileInfo::exists(tela)) {
        QFile::remove(pasta + kZipTela);
        if (qv::part<CompUtilities>().CompactarArquivos(pasta, kZipTela, tela, false) &&
            QFileInfo::exists(pasta + kZipTela))
            anexo = pasta + kZipTela;
    }
    volta.reset();
    EmailSendClear(TipoSuporte(), anexo);
    MSG().clear();
}

}  // namespace qv::utilities
