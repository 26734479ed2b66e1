#pragma once

#include <QString>
#include <QStringList>

#include "shell/users/UserControl.h"

// The users component's mails: one template per notice, filled and queued through the program's
// mailer (silent). No notice carries a password; only the forgotten-password mail and a forced
// password made by the program carry a temporary one, stored (hashed, to be changed at the next
// login) once the mail went out.
namespace qv::uc {

struct TUCMailMessage {
    bool Ativo = true;
    QString Titulo;
    QStringList Mensagem;
};

struct TUCMEsqueceuSenha : TUCMailMessage {
    QString LabelLoginForm;
    QString MensagemEmailEnviado;
};

class TMailUserControl {
public:
    explicit TMailUserControl(UserControl& uc);

    TUCMailMessage AdicionaUsuario, AlteraUsuario, SenhaForcada, SenhaTrocada;
    TUCMEsqueceuSenha EsqueceuSenha;

    // The placeholders :nome, :login, :senha, :email and :perfil replaced in one pass (case
    // matters; a value holding a placeholder is not replaced again).
    static QString PreencheModelo(const QString& nome, const QString& login, const QString& modelo,
                                  const QString& perfil, const QString& email,
                                  const QString& senha);
    // Queues one notice to the address; false for an empty address or a mail not sent.
    bool EnviaModelo(const QString& nome, const QString& login, const TUCMailMessage& modelo,
                     const QString& perfil, const QString& email, const QString& senha);
    // A temporary password: 12 letters and digits from the system's random source, at least one
    // of each.
    static QString SenhaDoEmail();
    // The notice of the component's event (the password line left empty).
    void Avisa(UserControl::Aviso aviso, const Usuario& u);
    // The forgotten password of a user with an address: a temporary password mailed, then stored
    // to be changed at the next login, and the user told either way. Nothing for a user without
    // an address.
    void EnviaEsqueceuSenha(const Usuario& u);
    // A forced password made here: a temporary one in the SenhaForcada notice, stored to be
    // changed at the next login once the mail went out. False, with nothing stored, otherwise.
    bool EnviaSenhaForcada(const Usuario& u);
    // Binds the component's mails to this object (and the login dialog's link).
    void Liga();

private:
    QString perfil(const Usuario& u) const;
    UserControl& m_uc;
};

}  // namespace qv::uc
