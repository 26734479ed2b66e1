#pragma once

#include <QDialog>

#include "platform/widgets/TypedDialog.h"
#include "shell/users/UserControl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv::uc {

// Helpers shared by the component's windows: the open database (null when there is none) and the
// messages, through the dialog host with the component's texts.
qv::db::Connection* ConexaoAberta(const UserControl& uc);
// A push button with its object name, caption and hint.
QPushButton* BotaoUC(QWidget* pai, const char* nome, const QString& texto,
                     const QString& dica = {});

// One user or profile being written. OK validates and writes it in one transaction; a refused
// value shows the message and keeps the window open with what was typed.
class UsuarioDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    UsuarioDialog(UserControl& uc, const Usuario& u, QWidget* parent = nullptr);
    qint64 IdGravado() const { return m_id; }
    bool acceptTyped() override;  // after the edit has ended (TypedDialog)

private:
    bool perfil() const { return m_u.tipo == QLatin1Char('P'); }
    bool novo() const { return m_u.id == 0; }
    UserControl& m_uc;
    Usuario m_u;
    qint64 m_id = 0;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_perfil = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirma = nullptr;
    QCheckBox* m_privilegiado = nullptr;
    QCheckBox* m_inativo = nullptr;
};

// A new password for a user, typed twice or, for a user with an address while the mail account
// is set, made by the program and mailed; it must be changed at the user's next login.
class SenhaDialog : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    SenhaDialog(UserControl& uc, const Usuario& u, QWidget* parent = nullptr);
    bool Gravada() const { return m_gravada; }
    bool acceptTyped() override;  // after the edit has ended (TypedDialog)

private:
    UserControl& m_uc;
    Usuario m_u;
    bool m_gravada = false;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirma = nullptr;
    QCheckBox* m_gerar = nullptr;
};

// The users and profiles register.
class CadastroUsuarios : public QDialog {
    Q_OBJECT
public:
    explicit CadastroUsuarios(UserControl& uc, QWidget* parent = nullptr);

    // Refills both lists, selecting that id when it is listed (else keeping the selection).
    void Recarrega(qint64 selecionar = 0);
    bool PaginaPerfis() const;
    qint64 Selecionado() const;  // 0 when nothing is selected

    void IncluirClick();
    void AlterarClick();
    void ExcluirClick();
    void DireitosClick();
    void SenhaClick();

private:
    QTableWidget* lista() const;
    void atualizaBotoes();
    UserControl& m_uc;
    QTabWidget* m_abas = nullptr;
    QTableWidget* m_usuarios = nullptr;
    QTableWidget* m_perfis = nullptr;
    QPushButton* m_incluir = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_excluir = nullptr;
    QPushButton* m_direitos = nullptr;
    QPushButton* m_senhaBtn = nullptr;
    QPushButton* m_fechar = nullptr;
};

}  // namespace qv::uc
