#pragma once

#include <QDialog>
#include <optional>

#include "platform/net/SmtpClient.h"
#include "platform/widgets/TypedDialog.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

// The program's own mail account, set by an administrator: server, port, TLS, user, password
// (stored sealed), sender. "Testar" sends one mail through the account as typed; "Limpar"
// removes it; OK stores it.
namespace qv::utilities {

class ContaEmailDialog : public qv::widgets::TypedDialog {
public:
    explicit ContaEmailDialog(QWidget* parent = nullptr);
    // The account as typed; the password typed (empty when none was typed).
    qv::net::SmtpAccount digitada() const;

private:
    // The account to use: the one typed, with the stored password when none was typed and the
    // server and user are those of the stored account. Nullopt (the user told) when not valid.
    std::optional<qv::net::SmtpAccount> valida();
    void testa();
    void limpa();
    void grava();

    QLineEdit* m_servidor;
    QSpinBox* m_porta;
    QComboBox* m_seguranca;
    QLineEdit* m_usuario;
    QLineEdit* m_senha;
    QLineEdit* m_remetente;
    QLineEdit* m_nome;
};

// "Conta de E-mail do Programa" of the settings menu: behind the right on its menu item.
void ContaEmailExecute();

}  // namespace qv::utilities
