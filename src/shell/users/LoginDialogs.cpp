/*
 * Builds the component's login and password-change dialogs, with shared helpers for masked
 * password edits and the OK/Cancel row. Both dialogs only collect and return what was typed; the
 * caller checks it, and can empty the password edits with limpaSenha or limpa before asking again.
 * Every control gets a fixed object name.
 */
#include "shell/users/LoginDialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/users/UserControl.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {
namespace {

// Masked edit capped at 100 characters, used for every password field.
QLineEdit* editSenha(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(100);
    return e;
}

}  // namespace

// OK is the default button and Cancel is not auto-default, so pressing Enter accepts even while
// Cancel has the focus.
void AddOkCancel(QDialog& dialog, QBoxLayout* row) {
    row->addStretch();
    auto* ok = new QPushButton(lang("&OK"), &dialog);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setToolTip(lang("Conclui o procedimento"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(ok);
    auto* cancel = new QPushButton(lang("&Cancelar"), &dialog);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    cancel->setToolTip(lang("Cancela o procedimento"));
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(cancel);
}

// ---------------------------------------------------------------- login

LoginDialog::LoginDialog(QWidget* parent) : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("UCLoginDialog"));
    setWindowTitle(lang("Login"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("EditLogin"));
    m_login->setMaxLength(30);
    m_senha = editSenha(this, "EditSenha");
    form->addRow(lang("&Usuário:"), m_login);
    form->addRow(lang("&Senha:"), m_senha);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    m_esqueci = new QPushButton(this);
    m_esqueci->setObjectName(QStringLiteral("BtnEsqueciSenha"));
    m_esqueci->setFlat(true);
    m_esqueci->setAutoDefault(false);
    // Stays hidden until setEsqueci gives it an action.
    m_esqueci->hide();
    row->addWidget(m_esqueci);
    AddOkCancel(*this, row);
    layout->addLayout(row);
    setMinimumWidth(300);
}

void LoginDialog::setEsqueci(const QString& texto, std::function<void()> acao) {
    // Drops earlier handlers so repeated calls do not stack actions; an empty function hides the
    // link.
    m_esqueci->disconnect();
    m_esqueci->setText(texto);
    m_esqueci->setVisible(static_cast<bool>(acao));
    if (acao) connect(m_esqueci, &QPushButton::clicked, this, std::move(acao));
}

QString LoginDialog::login() const {
    // The login is trimmed but the password is returned as typed, so spaces in a password count.
    return m_login->text().trimmed();
}
QString LoginDialog::senha() const {
    return m_senha->text();
}

void LoginDialog::setLogin(const QString& login) {
    m_login->setText(login);
    (login.isEmpty() ? m_login : m_senha)->setFocus();
}

void LoginDialog::limpaSenha() {
    m_senha->clear();
}

// ---------------------------------------------------------------- password change

TrocaSenhaDialog::TrocaSenhaDialog(bool pedeAtual, const QString& aviso, QWidget* parent)
    : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("UCTrocaSenhaDialog"));
    setWindowTitle(lang("Troca de senha"));
    auto* layout = new QVBoxLayout(this);
    if (!aviso.isEmpty()) {
        auto* label = new QLabel(aviso, this);
        label->setObjectName(QStringLiteral("LabelAviso"));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* form = new QFormLayout;
    // The current-password edit exists only when asked for; pedeAtual and atual depend on m_atual
    // staying null otherwise.
    if (pedeAtual) {
        m_atual = editSenha(this, "EditSenhaAtual");
        form->addRow(lang("Senha &atual:"), m_atual);
    }
    m_nova = editSenha(this, "EditNovaSenha");
    m_confirma = editSenha(this, "EditConfirma");
    form->addRow(lang("&Nova senha:"), m_nova);
    form->addRow(lang("Con&firme a nova senha:"), m_confirma);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    AddOkCancel(*this, row);
    layout->addLayout(row);
    setMinimumWidth(320);
    (m_atual ? m_atual : m_nova)->setFocus();
}

QString TrocaSenhaDialog::atual() const {
    // Empty when the current password was not asked for.
    return m_atual ? m_atual->text() : QString();
}
QString TrocaSenhaDialog::nova() const {
    return m_nova->text();
}
QString TrocaSenhaDialog::confirma() const {
    return m_confirma->text();
}

// The focus goes back to the first password field shown.
void TrocaSenhaDialog::limpa() {
    if (m_atual) m_atual->clear();
    m_nova->clear();
    m_confirma->clear();
    (m_atual ? m_atual : m_nova)->setFocus();
}

}  // namespace qv::uc
