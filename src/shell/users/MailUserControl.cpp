/*
 * Builds the mail templates of the users component and sends them through the program's mail
 * queue. The constructor fills each template with a title and lines ending in a dashed rule.
 * EnviaModelo joins a template's lines with newlines, replaces its placeholders through
 * PreencheModelo, and hands subject, body and trimmed address to ShowDialogProgress; it then reads
 * the queue's MailEnviado flag. Liga installs callbacks on the UserControl, so its notices,
 * forgotten-password requests and forced passwords come back to Avisa, EnviaEsqueceuSenha and
 * EnviaSenhaForcada. Liga copies EsqueceuSenha.LabelLoginForm, so it must run again after that
 * label changes.
 */
#include "shell/users/MailUserControl.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include "ui/Mailer.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/WebServices.h"

using qv::ui::lang;

namespace qv::uc {
namespace {

// Closing rule of 47 dashes that modelo appends after the lines of every template.
const QString kFim = QString(47, QLatin1Char('-'));

// Builds a template from UTF-8 literals: the title, then each given line in order, where an empty
// string becomes a blank line, and finally kFim. Ativo keeps its default of true.
TUCMailMessage modelo(const char* titulo, std::initializer_list<const char*> linhas) {
    TUCMailMessage m;
    m.Titulo = QString::fromUtf8(titulo);
    for (const char* l : linhas) m.Mensagem << QString::fromUtf8(l);
    m.Mensagem << kFim;
    return m;
}

}  // namespace

TMailUserControl::TMailUserControl(UserControl& uc) : m_uc(uc) {
    AdicionaUsuario =
        modelo("Inclusão de usuário", {"Foi criado seu login de acesso no sistema.", "",
                                       "Dados do Login:", "", "NOME : :nome", "LOGIN : :login",
                                       "SENHA : :senha", "EMAIL : :email", "PERFIL : :perfil", ""});
    AlteraUsuario =
        modelo("Alteração de usuário",
               {"Seu login foi alterado. ", "", "Dados do Login:", "", "NOME : :nome",
                "LOGIN : :login", "SENHA : :senha", "EMAIL : :email", "PERFIL : :perfil", ""});
    // EsqueceuSenha is a TUCMEsqueceuSenha. Assigning through a base reference replaces only the
    // inherited Ativo, Titulo and Mensagem, so the two extra fields set on the next lines are not
    // reset by the plain template.
    static_cast<TUCMailMessage&>(EsqueceuSenha) = modelo(
        "Alteração de Senha", {"Olá :nome,", "foi solicitado o envio de sua senha por email.", "",
                               "Anote os dados necessários para efetuar login:", "",
                               "LOGIN : :login", "SENHA : :senha", ""});
    EsqueceuSenha.LabelLoginForm = QStringLiteral("Esqueci a senha");
    EsqueceuSenha.MensagemEmailEnviado = QStringLiteral("A senha foi enviada para o seu email.");
    SenhaForcada = modelo("Troca de senha forçada",
                          {":nome", "", "Sua senha do sistema foi alterada pelo administrador.", "",
                           "Anote sua nova senha de acesso: :senha", ""});
    SenhaTrocada = modelo("Alteração de senha",
                          {"Olá :nome", "", "Você alterou a senha do sistema para : :senha", ""});
}

// Scans left to right with one global match over the five placeholder names. Text between matches
// is copied as is, each match is swapped for its value, and the tail after the last match is
// appended. Example: "LOGIN : :login" with login "ana" gives "LOGIN : ana". The first colon stays,
// because " :" is followed by a space, not by a name. The regex has no word boundary, so ":nomes"
// becomes the name followed by "s".
QString TMailUserControl::PreencheModelo(const QString& nome, const QString& login,
                                         const QString& modelo, const QString& perfil,
                                         const QString& email, const QString& senha) {
    static const QRegularExpression re(QStringLiteral(":(nome|login|senha|email|perfil)"));
    QString out;
    qsizetype at = 0;
    for (auto it = re.globalMatch(modelo); it.hasNext();) {
        const auto m = it.next();
        out += modelo.mid(at, m.capturedStart() - at);
        const QString k = m.captured(1);
        // Only the five names in the regex can match, so whatever is not one of the first four is
        // perfil.
        out += k == QLatin1String("nome")    ? nome
               : k == QLatin1String("login") ? login
               : k == QLatin1String("senha") ? senha
               : k == QLatin1String("email") ? email
                                             : perfil;
        at = m.capturedEnd();
    }
    return out + modelo.mid(at);
}

bool TMailUserControl::EnviaModelo(const QString& nome, const QString& login,
                                   const TUCMailMessage& modelo, const QString& perfil,
                                   const QString& email, const QString& senha) {
    // No mail is sent without an address. The address is trimmed before it serves both as the
    // :email value and as the recipient.
    if (email.trimmed().isEmpty()) return false;
    const QString corpo = PreencheModelo(nome, login, modelo.Mensagem.join(QLatin1Char('\n')),
                                         perfil, email.trimmed(), senha);
    // The send is requested through the progress dialog with sendMail set. The result is not taken
    // from this call: it is read afterwards from the mail queue's MailEnviado flag.
    ShowDialogProgress({.cancelable = false,
                        .modal = true,
                        .sendMail = true,
                        .silent = true,
                        .subject = modelo.Titulo,
                        .body = corpo,
                        .recipients = email.trimmed(),
                        .from = qv::utilities::EmailSuporte()});
    return qv::ui::mailQueue().MailEnviado;
}

QString TMailUserControl::SenhaDoEmail() {
    static const QString letras =
        QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ");
    static const QString digitos = QStringLiteral("23456789");
    const QString todos = letras + digitos;
    QRandomGenerator* r = QRandomGenerator::system();
    for (;;) {
        QString s;
        for (int i = 0; i < 12; ++i) s += todos.at(r->bounded(todos.size()));
        bool letra = false, digito = false;
        // Each character sets exactly one of the two flags. Since only digitos holds digits,
        // isDigit splits the two sets exactly.
        for (QChar c : s) (c.isDigit() ? digito : letra) = true;
        if (letra && digito) return s;
    }
}

// Gives the profile's name for the :perfil placeholder. It is empty when the user has no profile
// (0) or the profile row is not found.
QString TMailUserControl::perfil(const Usuario& u) const {
    if (u.perfil == 0) return {};
    const std::optional<Usuario> p = m_uc.BuscaUsuario(u.perfil);
    return p ? p->nome : QString();
}

// Picks the template for the notice. An Aviso value without a case here leaves m null and sends
// nothing, and so does a template whose Ativo is off.
void TMailUserControl::Avisa(UserControl::Aviso aviso, const Usuario& u) {
    const TUCMailMessage* m = nullptr;
    switch (aviso) {
        case UserControl::Aviso::AdicionaUsuario:
            m = &AdicionaUsuario;
            break;
        case UserControl::Aviso::AlteraUsuario:
            m = &AlteraUsuario;
            break;
        case UserControl::Aviso::SenhaForcada:
            m = &SenhaForcada;
            break;
        case UserControl::Aviso::SenhaTrocada:
            m = &SenhaTrocada;
            break;
    }
    if (!m || !m->Ativo) return;
    // The stored password is a hash: no notice can show it, and none sends it.
    EnviaModelo(u.nome, u.login, *m, perfil(u), u.email, QString());
}

// Order matters here. The new password is stored only after EnviaModelo reports the mail sent, so
// a failed mail leaves the old password working. Any exception from sending or storing is caught
// and becomes the failure notice shown to the user.
void TMailUserControl::EnviaEsqueceuSenha(const Usuario& u) {
    if (u.email.trimmed().isEmpty() || !EsqueceuSenha.Ativo) return;
    QString nova = SenhaDoEmail();
    bool feito = false;
    try {
        if (EnviaModelo(u.nome, u.login, EsqueceuSenha, perfil(u), u.email, nova)) {
            m_uc.DefineSenha(u.id, nova, true);
            feito = true;
        }
    } catch (...) {
        feito = false;
    }
    // Overwrites the temporary password held in this string before the string is released.
    nova.fill(QLatin1Char(' '));
    AvisoUC(feito ? lang(EsqueceuSenha.MensagemEmailEnviado)
                  : lang("Não foi possivel enviar nova senha"));
}

// Unlike EnviaEsqueceuSenha, this does not look at the template's Ativo flag and shows no notice;
// the result goes back to the caller only.
bool TMailUserControl::EnviaSenhaForcada(const Usuario& u) {
    if (u.email.trimmed().isEmpty()) return false;
    QString nova = SenhaDoEmail();
    const bool enviada = EnviaModelo(u.nome, u.login, SenhaForcada, perfil(u), u.email, nova);
    // A database error reaches the caller: the mail went, the old password stays.
    if (enviada) m_uc.DefineSenha(u.id, nova, true);
    nova.fill(QLatin1Char(' '));
    return enviada;
}

// Each lambda captures this, so this object must outlive the UserControl's use of the four bound
// members.
void TMailUserControl::Liga() {
    m_uc.MailUserControl = [this](UserControl::Aviso a, const Usuario& u) { Avisa(a, u); };
    m_uc.MailEsqueceuSenha = [this](const Usuario& u) { EnviaEsqueceuSenha(u); };
    m_uc.MailSenhaForcada = [this](const Usuario& u) { return EnviaSenhaForcada(u); };
    m_uc.EsqueceuSenhaTexto = EsqueceuSenha.LabelLoginForm;
}

}  // namespace qv::uc
