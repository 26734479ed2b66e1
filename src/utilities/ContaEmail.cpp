/*
 * Edits the program's SMTP account in a dialog. The constructor fills the editors from the stored
 * account. digitada reads them back onto a copy of that account. valida checks what was typed and
 * carries the stored password over only for the same server and user. testa sends a test mail with
 * the checked account, grava stores it, and limpa erases the stored account. ContaEmailExecute
 * passes the operation gate before running the dialog through the dialog host.
 */
#include "utilities/ContaEmail.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Part.h"
#include "platform/widgets/DateTyping.h"
#include "ui/CompUi.h"
#include "ui/Mailer.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/Email.h"

using qv::ui::lang;

namespace qv::utilities {
namespace {

const char* const kTitulo = "Conta de E-mail do Programa";

// A line editor owned by parent, named for lookup and capped at largura characters (253 for the
// server, 254 or 100 for the other fields).
QLineEdit* editor(QWidget* parent, const char* nome, int largura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    e->setMaxLength(largura);
    return e;
}

// Buttons are not auto-default, so Enter does not press whichever button has focus; only OK, made
// default below, answers Enter.
QPushButton* botao(QWidget* parent, const char* nome, const char* texto) {
    auto* b = new QPushButton(lang(texto), parent);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}

void avisa(const QString& texto) {
    MessageDlgTraduz(texto, mtInformation, mbOKOnly);
}

}  // namespace

ContaEmailDialog::ContaEmailDialog(QWidget* parent) : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("ContaEmailPrograma"));
    setWindowTitle(lang(kTitulo));
    const qv::net::SmtpAccount conta = qv::ui::mailAccount();

    auto* geral = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    m_servidor = editor(this, "EditServidor", 253);
    m_servidor->setText(conta.host);
    campos->addRow(lang("&Servidor:"), m_servidor);
    m_porta = new QSpinBox(this);
    m_porta->setObjectName(QStringLiteral("EditPorta"));
    m_porta->setRange(1, 65535);
    // A stored port of 0 or outside 1..65535 shows 465, the usual SMTPS port, which matches the
    // combo's first item.
    m_porta->setValue(conta.port > 0 && conta.port <= 65535 ? conta.port : 465);
    campos->addRow(lang("&Porta:"), m_porta);
    m_seguranca = new QComboBox(this);
    m_seguranca->setObjectName(QStringLiteral("ComboSeguranca"));
    m_seguranca->addItem(lang("TLS implícito (SMTPS)"));
    m_seguranca->addItem(lang("STARTTLS"));
    // Index 1 is STARTTLS and any other stored security shows index 0; digitada maps the index
    // back the same way, so the two must keep this order.
    m_seguranca->setCurrentIndex(conta.security == qv::net::SmtpAccount::Security::StartTls ? 1
                                                                                            : 0);
    campos->addRow(lang("Se&gurança:"), m_seguranca);
    m_usuario = editor(this, "EditUsuario", 254);
    m_usuario->setText(conta.user);
    campos->addRow(lang("&Usuário:"), m_usuario);
    m_senha = editor(this, "EditSenha", 254);
    m_senha->setEchoMode(QLineEdit::Password);
    // The stored password is never shown; an empty editor keeps it.
    if (!conta.password.isEmpty())
        m_senha->setPlaceholderText(lang("(senha guardada; digite outra para trocá-la)"));
    campos->addRow(lang("Se&nha:"), m_senha);
    m_remetente = editor(this, "EditRemetente", 254);
    m_remetente->setText(conta.address);
    campos->addRow(lang("&Endereço do remetente:"), m_remetente);
    m_nome = editor(this, "EditNomeRemetente", 100);
    m_nome->setText(conta.name);
    campos->addRow(lang("No&me do remetente:"), m_nome);
    geral->addLayout(campos);

    auto* linha = new QHBoxLayout;
    auto* testar = botao(this, "BtnTestar", "&Testar");
    auto* limpar = botao(this, "BtnLimpar", "&Limpar");
    auto* ok = botao(this, "BtnOK", "&OK");
    auto* cancelar = botao(this, "BtnCancelar", "&Cancelar");
    ok->setDefault(true);
    linha->addWidget(testar);
    linha->addWidget(limpar);
    linha->addStretch();
    linha->addWidget(ok);
    linha->addWidget(cancelar);
    geral->addLayout(linha);
    connect(testar, &QPushButton::clicked, this, [this] { testa(); });
    connect(limpar, &QPushButton::clicked, this, [this] { limpa(); });
    connect(ok, &QPushButton::clicked, this, [this] { grava(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

qv::net::SmtpAccount ContaEmailDialog::digitada() const {
    // Fields with no editor keep their stored values. Each text is trimmed except the password,
    // which is taken exactly as typed.
    qv::net::SmtpAccount a = qv::ui::mailAccount();  // the limits and authorities of the settings
    a.host = m_servidor->text().trimmed();
    a.port = m_porta->value();
    a.security = m_seguranca->currentIndex() == 1 ? qv::net::SmtpAccount::Security::StartTls
                                                  : qv::net::SmtpAccount::Security::ImplicitTls;
    a.user = m_usuario->text().trimmed();
    a.password = m_senha->text();
    a.address = m_remetente->text().trimmed();
    a.name = m_nome->text().trimmed();
    return a;
}

std::optional<qv::net::SmtpAccount> ContaEmailDialog::valida() {
    qv::net::SmtpAccount a = digitada();
    if (a.host.isEmpty() || a.address.isEmpty()) {
        avisa(lang("Preencha o servidor e o endereço do remetente."));
        m_servidor->setFocus();
        return std::nullopt;
    }
    // Besides these characters, the loop refuses anything outside printable ASCII (0x21..0x7e).
    // For example "smtp.exemplo.com" passes, while "smtp exemplo" fails at the space and
    // "user@host" fails at the @.
    static const QString proibidos = QStringLiteral(" /@\\<>\"'");
    for (QChar c : a.host)
        if (proibidos.contains(c) || c.unicode() < 0x21 || c.unicode() > 0x7e) {
            avisa(lang("O servidor de e-mail não é válido."));
            m_servidor->setFocus();
            return std::nullopt;
        }
    if (!EnderecoValido(a.address)) {
        avisa(lang("O endereço do remetente não é válido."));
        m_remetente->setFocus();
        return std::nullopt;
    }
    // The stored password goes only to the server and user it was given for.
    const qv::net::SmtpAccount guardada = qv::ui::mailAccount();
    // If the stored account is host "a" and user "u", an empty password with host "b" stays empty,
    // so the stored password is never sent to another server.
    if (a.password.isEmpty() && guardada.host == a.host && guardada.user == a.user)
        a.password = guardada.password;
    return a;
}

void ContaEmailDialog::testa() {
    if (!qv::widgets::finishTyping(this)) return;  // the editor being typed in, first
    const std::optional<qv::net::SmtpAccount> conta = valida();
    if (!conta) return;
    QString para;
    if (!qv::part<CompUi>().InputEdit(
            {.caption = lang(kTitulo), .prompt = lang("Enviar um e-mail de teste para:")}, para))
        return;
    para = para.trimmed();
    if (!EnderecoValido(para)) {
        avisa(lang("O endereço de destino não é válido."));
        return;
    }
    // Sent at once through the program's mailer, with the result told; the progress window's
    // cancel ends it.
    qv::ui::mailQueue().MailSilencioso = false;
    DialogProgressScope progresso({.cancelable = true});
    // The validated account is passed instead of the stored one, so settings can be tried before
    // they are saved. Attachments and the other optional parts are left empty.
    EnviaEmailSMTP(para, lang("E-mail de teste"),
                   lang("Esta mensagem foi enviada pela conta de e-mail do programa."), {}, {}, {},
                   *conta);
}

void ContaEmailDialog::limpa() {
    if (MessageDlgTraduz(lang("Deseja apagar a conta de e-mail do programa?"), mtConfirmation,
                         mbYesNo) != mrYes)
        return;
    // The dialog closes with accept after clearing. Its editors still hold the old values, and
    // pressing OK afterwards would store them again.
    qv::ui::clearMailAccount();
    accept();
}

void ContaEmailDialog::grava() {
    if (!qv::widgets::finishTyping(this)) return;  // the editor being typed in, first
    const std::optional<qv::net::SmtpAccount> conta = valida();
    if (!conta) return;
    // A password typed replaces the stored one; none typed keeps it only for the same server
    // and user (valida), and otherwise leaves the account without one.
    qv::ui::setMailAccount(*conta, false);
    accept();
}

void ContaEmailExecute() {
    // A refused gate opens nothing. The first text names the operation and the second describes
    // the access together with the user.
    if (!qv::part<qv::ui::OperationGate>().PassaGate(
            QStringLiteral("ContaEmail"),
            QStringLiteral("Acessou o ítem \"Conta de E-mail do Programa\" no menu "
                           "\"Configurações\" o usuário: ")))
        return;
    // The dialog is a stack object parented to the main window and lives only for the host's exec
    // call.
    ContaEmailDialog d(qv::ui::mainWindow());
    qv::dlg::host().exec(d);
}

}  // namespace qv::utilities
