/*
 * Builds the users-and-profiles register window and its two modal dialogs on top of UserControl.
 * The register's two tables are refilled by Recarrega from UserControl::Usuarios(true) for
 * profiles and Usuarios(false) for users. Each row keeps its record id in the Qt::UserRole data of
 * column 0, and id 0 stands for "nothing selected". The buttons re-read the selected record, open
 * UsuarioDialog or SenhaDialog through the dialog host, and reload and reselect the saved id only
 * when the dialog reports a save. Both dialogs turn std::invalid_argument and DbError into a
 * message and make acceptTyped return false.
 */
#include "shell/users/CadastroUsuarios.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <stdexcept>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "ui/Mailer.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {

// ---------------------------------------------------------------- shared helpers

qv::db::Connection* ConexaoAberta(const UserControl& uc) {
    // Gives null in three cases: no Conexao callback, a null connection, or a connection that is
    // not open. Callers then need to test only one pointer.
    qv::db::Connection* c = uc.Conexao ? uc.Conexao() : nullptr;
    return c && c->isOpen() ? c : nullptr;
}

// autoDefault is off, so a focused button does not take Enter. Only a button marked default with
// setDefault reacts to it.
QPushButton* BotaoUC(QWidget* pai, const char* nome, const QString& texto, const QString& dica) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    if (!dica.isEmpty()) b->setToolTip(dica);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

namespace {

// A maximo of 0 or less keeps Qt's own length limit; senha hides the typed characters.
QLineEdit* editor(QWidget* pai, const char* nome, int maximo, bool senha = false) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    if (maximo > 0) e->setMaxLength(maximo);
    if (senha) e->setEchoMode(QLineEdit::Password);
    return e;
}

// OK (default, accepts) and Cancel (rejects) at the right of a row.
QHBoxLayout* linhaOkCancelar(QDialog& d) {
    // Both buttons are parented to the dialog; the layout is returned for the caller to add.
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    QPushButton* ok = BotaoUC(&d, "BtnOK", lang("&OK"), lang("Conclui o procedimento"));
    ok->setDefault(true);
    QPushButton* cancelar =
        BotaoUC(&d, "BtnCancelar", lang("&Cancelar"), lang("Cancela o procedimento"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    linha->addWidget(ok);
    linha->addWidget(cancelar);
    return linha;
}

// The table is read-only and selects one whole row at a time. Row height is the font height plus
// 6, and the last column stretches to fill the width.
QTableWidget* tabela(QWidget* pai, const char* nome, const QStringList& titulos) {
    auto* t = new QTableWidget(0, int(titulos.size()), pai);
    t->setObjectName(QLatin1String(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

// Reads the id kept in Qt::UserRole of column 0. A negative row or a missing item yields 0, which
// every caller treats as no record.
qint64 idDaLinha(const QTableWidget* t, int linha) {
    const QTableWidgetItem* i = linha >= 0 ? t->item(linha, 0) : nullptr;
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

// With single selection there is at most one selected row; none gives 0.
qint64 idSelecionado(const QTableWidget* t) {
    const auto linhas = t->selectionModel()->selectedRows();
    return linhas.isEmpty() ? 0 : idDaLinha(t, linhas.first().row());
}

// Linear search by id. When the id is absent (0, or a deleted record) the table keeps any current
// selection, or falls back to row 0 when nothing is selected.
void seleciona(QTableWidget* t, qint64 id) {
    for (int r = 0; r < t->rowCount(); ++r)
        if (idDaLinha(t, r) == id) {
            t->selectRow(r);
            t->setCurrentCell(r, 0);
            return;
        }
    if (t->rowCount() > 0 && t->selectionModel()->selectedRows().isEmpty()) t->selectRow(0);
}

// A typed password and its confirmation: not blank and equal, else the message and the focus
// on the editor to fix.
bool senhaAceita(QLineEdit* senha, QLineEdit* confirma) {
    // Only the blank test trims. The equality test compares raw text, so "abc " and "abc" do not
    // match, and the spaces stay part of the password.
    if (senha->text().trimmed().isEmpty()) {
        AvisoUC(lang("Digite a senha do usuário."));
        senha->setFocus();
        return false;
    }
    if (senha->text() != confirma->text()) {
        AvisoUC(lang("A confirmação não confere com a senha digitada."));
        confirma->setFocus();
        return false;
    }
    return true;
}

// Prefixes the database layer's user-facing message so both dialogs report save failures alike.
QString erroDoBanco(const qv::db::DbError& e) {
    return lang("Não foi possível gravar: ") + qv::db::userMessage(e);
}

}  // namespace

// ---------------------------------------------------------------- one user or profile

UsuarioDialog::UsuarioDialog(UserControl& uc, const Usuario& u, QWidget* parent)
    : qv::widgets::TypedDialog(parent), m_uc(uc), m_u(u) {
    // The title is one of four, chosen by profile versus user and new versus existing.
    setObjectName(QStringLiteral("UCUsuarioDialog"));
    if (perfil())
        setWindowTitle(novo() ? lang("Incluir Perfil") : lang("Alterar Perfil"));
    else
        setWindowTitle(novo() ? lang("Incluir Usuário") : lang("Alterar Usuário"));

    auto* geral = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    campos->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    geral->addLayout(campos);

    m_nome = editor(this, "EditNome", 30);
    m_nome->setText(u.nome);
    campos->addRow(lang("&Nome:"), m_nome);

    // A profile carries only a name; the other fields exist just for users, so m_login and the
    // rest stay null for profiles.
    if (!perfil()) {
        m_login = editor(this, "EditLogin", 30);
        m_login->setText(u.login);
        campos->addRow(lang("&Login:"), m_login);
        m_email = editor(this, "EditEmail", 150);
        m_email->setText(u.email);
        campos->addRow(lang("&E-mail:"), m_email);

        m_perfil = new QComboBox(this);
        m_perfil->setObjectName(QStringLiteral("ComboPerfil"));
        // Entry 0 means "no profile" with data 0. A profile id that is 0 or no longer listed also
        // lands on that entry.
        m_perfil->addItem(lang("(nenhum)"), qint64(0));
        for (const Usuario& p : uc.Usuarios(true)) m_perfil->addItem(p.nome, p.id);
        const int i = m_perfil->findData(u.perfil);
        m_perfil->setCurrentIndex(i < 0 ? 0 : i);
        campos->addRow(lang("&Perfil:"), m_perfil);

        // The password is asked only when a user is created; existing users get a new one through
        // SenhaDialog.
        if (novo()) {
            m_senha = editor(this, "EditSenha", 30, true);
            campos->addRow(lang("&Senha:"), m_senha);
            m_confirma = editor(this, "EditConfirma", 30, true);
            campos->addRow(lang("Con&firmação:"), m_confirma);
        }

        m_privilegiado = new QCheckBox(lang("P&rivilegiado"), this);
        m_privilegiado->setObjectName(QStringLiteral("CheckPrivilegiado"));
        m_privilegiado->setChecked(u.privilegiado);
        // Only a privileged user hands out or takes away the privilege.
        m_privilegiado->setEnabled(!uc.Logado() || uc.UserPrivileged());
        m_inativo = new QCheckBox(lang("&Inativo"), this);
        m_inativo->setObjectName(QStringLiteral("CheckInativo"));
        m_inativo->setChecked(u.inativo);
        // Nobody locks out the session in use.
        m_inativo->setEnabled(novo() || u.id != uc.UserID());
        auto* marcas = new QHBoxLayout;
        marcas->addWidget(m_privilegiado);
        marcas->addWidget(m_inativo);
        marcas->addStretch();
        campos->addRow(QString(), marcas);
    }

    geral->addStretch();
    geral->addLayout(linhaOkCancelar(*this));
    setMinimumWidth(360);
    // The width is fixed at 400 and the height follows the form's size hint.
    resize(400, sizeHint().height());
    m_nome->setFocus();
}

// Starts from a copy of m_u, so fields the form does not show (id, tipo, and trocarSenha for an
// existing record) carry over unchanged.
bool UsuarioDialog::acceptTyped() {
    qv::db::Connection* conn = ConexaoAberta(m_uc);
    if (!conn) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return false;
    }
    Usuario u = m_u;
    u.nome = m_nome->text().trimmed();
    if (!perfil()) {
        u.login = m_login->text().trimmed();
        u.email = m_email->text().trimmed();
        u.perfil = m_perfil->currentData().toLongLong();
        u.privilegiado = m_privilegiado->isChecked();
        u.inativo = m_inativo->isChecked();
    }
    // A new user is saved with trocarSenha set, so the typed password must be replaced at the next
    // login.
    const bool comSenha = novo() && !perfil();
    if (comSenha) {
        u.trocarSenha = true;
        if (!senhaAceita(m_senha, m_confirma)) return false;
    }
    try {
        // The record save, the password and the rights log are committed together at t.commit().
        // An exception thrown before that point skips the commit.
        qv::db::Transaction t(*conn);
        // The returned id is the one written to the database, which for a new record differs from
        // the id in u.
        const qint64 id = m_uc.GravaUsuario(u);
        if (comSenha) m_uc.DefineSenha(id, m_senha->text(), true);
        // Privileged and the profile are rights too: who changed them is logged.
        if (!perfil() && (u.privilegiado != m_u.privilegiado || u.perfil != m_u.perfil)) {
            Usuario gravado = u;
            // u still holds the id copied from m_u, so the log gets the id just returned instead.
            gravado.id = id;
            m_uc.LogDireitosAlterados(gravado);
        }
        t.commit();
        // m_id is set only after a successful commit; the register reads it through IdGravado to
        // decide whether to reload.
        m_id = id;
        // Only users raise the add or change notice; profiles raise none.
        if (!perfil())
            m_uc.Avisa(
                novo() ? UserControl::Aviso::AdicionaUsuario : UserControl::Aviso::AlteraUsuario,
                id);
    } catch (const std::invalid_argument& e) {
        // The exception text is shown as it stands, without the database prefix.
        AvisoUC(QString::fromUtf8(e.what()));
        return false;
    } catch (const qv::db::DbError& e) {
        AvisoUC(erroDoBanco(e), true);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- a new password

SenhaDialog::SenhaDialog(UserControl& uc, const Usuario& u, QWidget* parent)
    : qv::widgets::TypedDialog(parent), m_uc(uc), m_u(u) {
    setObjectName(QStringLiteral("UCDefineSenha"));
    setWindowTitle(lang("Definir Senha"));
    auto* geral = new QVBoxLayout(this);
    auto* quem = new QLabel(lang("Usuário: ") + u.login + QStringLiteral(" - ") + u.nome, this);
    quem->setObjectName(QStringLiteral("LabelUsuario"));
    geral->addWidget(quem);
    auto* campos = new QFormLayout;
    m_senha = editor(this, "EditSenha", 30, true);
    campos->addRow(lang("&Nova senha:"), m_senha);
    m_confirma = editor(this, "EditConfirma", 30, true);
    campos->addRow(lang("Con&firmação:"), m_confirma);
    geral->addLayout(campos);
    // The generate option appears only when the MailSenhaForcada callback is set, a mail account
    // is configured, and the user has a non-blank e-mail.
    if (m_uc.MailSenhaForcada && qv::ui::mailAccountSet() && !u.email.trimmed().isEmpty()) {
        m_gerar = new QCheckBox(lang("&Gerar uma senha temporária e enviá-la ao e-mail do usuário"),
                                this);
        m_gerar->setObjectName(QStringLiteral("CheckGerarSenha"));
        // While generating, the editors are disabled and their text is ignored.
        connect(m_gerar, &QCheckBox::toggled, this, [this](bool gerar) {
            m_senha->setEnabled(!gerar);
            m_confirma->setEnabled(!gerar);
        });
        geral->addWidget(m_gerar);
    }
    auto* nota = new QLabel(lang("O usuário deverá trocar a senha no próximo login."), this);
    nota->setWordWrap(true);
    geral->addWidget(nota);
    geral->addLayout(linhaOkCancelar(*this));
    setMinimumWidth(320);
    m_senha->setFocus();
}

bool SenhaDialog::acceptTyped() {
    // m_gerar is null when the option was never built.
    const bool gerar = m_gerar && m_gerar->isChecked();
    if (!gerar && !senhaAceita(m_senha, m_confirma)) return false;
    try {
        if (!gerar) {
            m_uc.DefineSenha(m_u.id, m_senha->text(), true);
            // The forced-password notice is raised here only for a typed password.
            m_uc.Avisa(UserControl::Aviso::SenhaForcada, m_u.id);
        } else if (!m_uc.MailSenhaForcada(m_u)) {
            AvisoUC(lang("Não foi possivel enviar nova senha"));
            return false;
        }
    } catch (const std::invalid_argument& e) {
        AvisoUC(QString::fromUtf8(e.what()));
        return false;
    } catch (const qv::db::DbError& e) {
        AvisoUC(erroDoBanco(e), true);
        return false;
    }
    // Placed after the try block, so the message appears only when sending succeeded.
    if (gerar) AvisoUC(lang("A nova senha foi enviada ao e-mail do usuário."));
    // Lets SenhaClick know a password was stored and reload the row's status.
    m_gravada = true;
    return true;
}

// ---------------------------------------------------------------- the register

CadastroUsuarios::CadastroUsuarios(UserControl& uc, QWidget* parent) : QDialog(parent), m_uc(uc) {
    setObjectName(QStringLiteral("UCCadastroUsuarios"));
    setWindowTitle(lang("Cadastro de Usuários"));

    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("AbasCadastro"));
    m_usuarios =
        tabela(this, "ListaUsuarios",
               {lang("Nome"), lang("Login"), lang("E-mail"), lang("Perfil"), lang("Situação")});
    m_perfis = tabela(this, "ListaPerfis", {lang("Nome"), lang("Usuários")});
    m_abas->addTab(m_usuarios, lang("&Usuários"));
    m_abas->addTab(m_perfis, lang("Pe&rfis"));

    m_incluir = BotaoUC(this, "BtnIncluir", lang("&Incluir"), lang("Inclui um novo registro"));
    m_alterar =
        BotaoUC(this, "BtnAlterar", lang("&Alterar"), lang("Altera o registro selecionado"));
    m_excluir =
        BotaoUC(this, "BtnExcluir", lang("&Excluir"), lang("Exclui o registro selecionado"));
    m_direitos =
        BotaoUC(this, "BtnDireitos", lang("&Direitos"), lang("Define os direitos de acesso"));
    m_senhaBtn =
        BotaoUC(this, "BtnSenha", lang("&Senha"), lang("Define uma nova senha para o usuário"));
    m_fechar = BotaoUC(this, "BtnFechar", lang("&Fechar"), lang("Fecha a janela"));
    // Enter opens the selected record; Esc and Fechar close.
    m_alterar->setDefault(true);

    auto* botoes = new QVBoxLayout;
    // The five record buttons share a minimum width; Fechar sits under the stretch at the bottom.
    for (QPushButton* b : {m_incluir, m_alterar, m_excluir, m_direitos, m_senhaBtn}) {
        b->setMinimumWidth(96);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    botoes->addWidget(m_fechar);
    auto* geral = new QHBoxLayout(this);
    geral->addWidget(m_abas, 1);
    geral->addLayout(botoes);

    connect(m_incluir, &QPushButton::clicked, this, &CadastroUsuarios::IncluirClick);
    connect(m_alterar, &QPushButton::clicked, this, &CadastroUsuarios::AlterarClick);
    connect(m_excluir, &QPushButton::clicked, this, &CadastroUsuarios::ExcluirClick);
    connect(m_direitos, &QPushButton::clicked, this, &CadastroUsuarios::DireitosClick);
    connect(m_senhaBtn, &QPushButton::clicked, this, &CadastroUsuarios::SenhaClick);
    connect(m_fechar, &QPushButton::clicked, this, &QDialog::reject);
    // Double-click acts like Alterar; any selection or tab change re-enables the buttons to match.
    for (QTableWidget* t : {m_usuarios, m_perfis}) {
        connect(t, &QTableWidget::doubleClicked, this, &CadastroUsuarios::AlterarClick);
        connect(t, &QTableWidget::itemSelectionChanged, this, &CadastroUsuarios::atualizaBotoes);
    }
    connect(m_abas, &QTabWidget::currentChanged, this, &CadastroUsuarios::atualizaBotoes);

    setMinimumSize(520, 320);
    resize(640, 420);
    // Runs after the connections, so the first atualizaBotoes already sees filled tables.
    Recarrega();
    m_usuarios->setFocus();
}

bool CadastroUsuarios::PaginaPerfis() const {
    return m_abas->currentWidget() == m_perfis;
}

QTableWidget* CadastroUsuarios::lista() const {
    return PaginaPerfis() ? m_perfis : m_usuarios;
}

qint64 CadastroUsuarios::Selecionado() const {
    return idSelecionado(lista());
}

// Both previous selections are read before the tables are cleared. selecionar applies only to the
// table of the current tab, and the other table reselects its own previous id. For example, after
// profile 12 is added on the Perfis tab, m_perfis selects 12 and m_usuarios keeps the user that
// was selected before.
void CadastroUsuarios::Recarrega(qint64 selecionar) {
    const qint64 usuarioAntes = idSelecionado(m_usuarios);
    const qint64 perfilAntes = idSelecionado(m_perfis);
    const QList<Usuario> perfis = m_uc.Usuarios(true);
    const QList<Usuario> usuarios = m_uc.Usuarios(false);

    QHash<qint64, QString> nomePerfil;
    QHash<qint64, int> usuariosDoPerfil;
    for (const Usuario& p : perfis) nomePerfil.insert(p.id, p.nome);
    for (const Usuario& u : usuarios)
        if (u.perfil != 0) ++usuariosDoPerfil[u.perfil];

    auto celula = [](QTableWidget* t, int r, int c, const QString& texto) {
        auto* i = new QTableWidgetItem(texto);
        t->setItem(r, c, i);
        return i;
    };

    // Setting the row count to 0 first drops every old item, so no stale cell survives a shorter
    // or reordered list.
    m_usuarios->setRowCount(0);
    m_usuarios->setRowCount(int(usuarios.size()));
    for (int r = 0; r < usuarios.size(); ++r) {
        const Usuario& u = usuarios.at(r);
        celula(m_usuarios, r, 0, u.nome)->setData(Qt::UserRole, u.id);
        celula(m_usuarios, r, 1, u.login);
        celula(m_usuarios, r, 2, u.email);
        // A profile id that is missing from the list shows as an empty cell.
        celula(m_usuarios, r, 3, nomePerfil.value(u.perfil));
        QStringList situacao;
        if (u.privilegiado) situacao << lang("Privilegiado");
        if (u.inativo) situacao << lang("Inativo");
        if (u.trocarSenha) situacao << lang("Trocar senha");
        // Example: a privileged user who must change the password shows "Privilegiado, Trocar
        // senha"; with no flags the cell is empty.
        celula(m_usuarios, r, 4, situacao.join(QStringLiteral(", ")));
    }
    m_perfis->setRowCount(0);
    m_perfis->setRowCount(int(perfis.size()));
    for (int r = 0; r < perfis.size(); ++r) {
        const Usuario& p = perfis.at(r);
        celula(m_perfis, r, 0, p.nome)->setData(Qt::UserRole, p.id);
        // A profile with no users has no hash entry, so value() gives 0.
        celula(m_perfis, r, 1, QString::number(usuariosDoPerfil.value(p.id)))
            ->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_usuarios->resizeColumnsToContents();
    // The profile name column gets at least 300 pixels.
    m_perfis->setColumnWidth(0, qMax(m_perfis->columnWidth(0), 300));
    // Every column but the stretched last one is clamped after fitting: a fitted width of 250
    // becomes 180, and 40 becomes 60.
    for (int c = 0; c < m_usuarios->columnCount() - 1; ++c)
        m_usuarios->setColumnWidth(c, qBound(60, m_usuarios->columnWidth(c), 180));

    const bool perfisAtivos = PaginaPerfis();
    seleciona(m_usuarios, selecionar != 0 && !perfisAtivos ? selecionar : usuarioAntes);
    seleciona(m_perfis, selecionar != 0 && perfisAtivos ? selecionar : perfilAntes);
    atualizaBotoes();
}

void CadastroUsuarios::atualizaBotoes() {
    // Every record button needs a selection on the visible tab; Senha additionally needs the
    // Usuários tab.
    const bool temSelecao = Selecionado() != 0;
    m_alterar->setEnabled(temSelecao);
    m_excluir->setEnabled(temSelecao);
    m_direitos->setEnabled(temSelecao);
    m_senhaBtn->setEnabled(temSelecao && !PaginaPerfis());
}

void CadastroUsuarios::IncluirClick() {
    if (!ConexaoAberta(m_uc)) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return;
    }
    Usuario u;
    // The new record's type follows the visible tab: 'P' for profile, 'U' for user.
    u.tipo = PaginaPerfis() ? QLatin1Char('P') : QLatin1Char('U');
    UsuarioDialog d(m_uc, u, this);
    qv::dlg::host().exec(d);
    // IdGravado stays 0 when the dialog is cancelled or the save fails, so nothing is reloaded.
    if (d.IdGravado() != 0) Recarrega(d.IdGravado());
}

void CadastroUsuarios::AlterarClick() {
    const qint64 id = Selecionado();
    if (id == 0) return;
    // Re-reads the record so the dialog edits current data. If it is gone, the message is shown
    // and the list is refreshed instead.
    const std::optional<Usuario> u = m_uc.BuscaUsuario(id);
    if (!u) {
        AvisoUC(lang("O registro não existe mais."));
        Recarrega();
        return;
    }
    UsuarioDialog d(m_uc, *u, this);
    qv::dlg::host().exec(d);
    if (d.IdGravado() != 0) Recarrega(d.IdGravado());
}

void CadastroUsuarios::ExcluirClick() {
    const qint64 id = Selecionado();
    if (id == 0) return;
    const std::optional<Usuario> u = m_uc.BuscaUsuario(id);
    if (!u) {
        Recarrega();
        return;
    }
    const QString recusa = lang("O usuário atual e o login inicial não podem ser excluídos.");
    // The current user and the initial login are refused before any confirmation is asked.
    if (id == m_uc.UserID() || id == m_uc.IdLoginInicial()) {
        AvisoUC(recusa);
        return;
    }
    QString pergunta = (u->tipo == QLatin1Char('P') ? lang("Confirma a exclusão do perfil ")
                                                    : lang("Confirma a exclusão do usuário ")) +
                       QLatin1Char('"') + u->nome + QStringLiteral("\"?");
    if (u->tipo == QLatin1Char('P'))
        pergunta += QLatin1Char('\n') + lang("Os usuários deste perfil ficarão sem perfil.");
    // Declining the confirmation returns without touching the database or reloading.
    if (!ConfirmaUC(pergunta)) return;
    try {
        // A false result from ExcluiUsuario shows the same refusal message as the early check.
        if (!m_uc.ExcluiUsuario(id)) AvisoUC(recusa);
    } catch (const qv::db::DbError& e) {
        AvisoUC(lang("Não foi possível excluir: ") + qv::db::userMessage(e), true);
    }
    // Reloads once the deletion was attempted, whether it succeeded, was refused or raised an
    // error.
    Recarrega();
}

void CadastroUsuarios::DireitosClick() {
    const qint64 id = Selecionado();
    if (id == 0) return;
    // The rights screen belongs to UserControl; the register is not reloaded afterwards.
    m_uc.ShowRights(id);
}

void CadastroUsuarios::SenhaClick() {
    const qint64 id = Selecionado();
    // Passwords exist only for users, so the profile tab is rejected even if this slot is reached
    // while it is showing.
    if (id == 0 || PaginaPerfis()) return;
    const std::optional<Usuario> u = m_uc.BuscaUsuario(id);
    if (!u) {
        Recarrega();
        return;
    }
    SenhaDialog d(m_uc, *u, this);
    qv::dlg::host().exec(d);
    // Reloading with the id reselects the user, and the Situação column then shows the
    // change-password flag.
    if (d.Gravada()) Recarrega(id);
}

// ---------------------------------------------------------------- the component's window

void UserControl::ShowUserRegister() {
    // The register opens only with an open database.
    if (!ConexaoAberta(*this)) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return;
    }
    CadastroUsuarios janela(*this);
    qv::dlg::host().exec(janela);
}

}  // namespace qv::uc
