#pragma once

#include <functional>

#include <QDialog>

#include "platform/widgets/TypedDialog.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::uc {

// The OK and Cancel buttons ("BtnOK", "BtnCancelar") of the component's dialogs, added to row.
void AddOkCancel(QDialog& dialog, QBoxLayout* row);

// The login: "EditLogin" and "EditSenha" (password echo).
class LoginDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    QString login() const;
    QString senha() const;
    void setLogin(const QString& login);
    void limpaSenha();  // the password edit emptied; the focus goes there when a login is set
    // The forgotten-password link ("BtnEsqueciSenha"), shown with that caption and action.
    void setEsqueci(const QString& texto, std::function<void()> acao);

private:
    QPushButton* m_esqueci = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_senha = nullptr;
};

// The password change: "EditSenhaAtual" (only when the current password is asked),
// "EditNovaSenha" and "EditConfirma". "LabelAviso" tells why the change is asked.
class TrocaSenhaDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    TrocaSenhaDialog(bool pedeAtual, const QString& aviso, QWidget* parent = nullptr);
    bool pedeAtual() const { return m_atual != nullptr; }
    QString atual() const;
    QString nova() const;
    QString confirma() const;
    void limpa();  // every edit emptied

private:
    QLineEdit* m_atual = nullptr;
    QLineEdit* m_nova = nullptr;
    QLineEdit* m_confirma = nullptr;
};

}  // namespace qv::uc
