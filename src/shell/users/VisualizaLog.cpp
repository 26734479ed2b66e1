/*
 * Shows the log lines of this application in a dialog. The constructor builds the filter widgets,
 * a read-only four-column table and a footer, then fills the user combo and runs the first query.
 * Filtrar rebuilds the table and m_rowids from a SELECT on UCTabLog built from the filters.
 * Excluir deletes exactly the rowids kept by the last Filtrar, then reloads the users and filters
 * again, so the table and m_rowids stay in step. UserControl::ShowLogViewer opens the dialog
 * modally, and only when a connection is open.
 */
#include "shell/users/VisualizaLog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "shell/users/CadastroUsuarios.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {

namespace {

// DATA is kept as text in this format, so comparing the strings orders them in time; the period
// filter and the ORDER BY depend on this.
const QString kFormatoData = QStringLiteral("yyyyMMddhhmmss");
const QString kFormatoMostra = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// Returns a platform DateEdit typed as QDateEdit, with a calendar popup and a day/month/year
// display; the parent widget owns it.
QDateEdit* editorData(QWidget* pai, const char* nome, const QDate& data) {
    auto* e = new qv::widgets::DateEdit(data, pai);
    e->setObjectName(QLatin1String(nome));
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setCalendarPopup(true);
    return e;
}

// A typed piece of text as a LIKE pattern that matches it literally anywhere.
QString padraoContem(QString texto) {
    // Backslashes are doubled first, so the backslashes added next for % and _ are not doubled
    // again; the query declares '\' as its ESCAPE. For example, "50%_a" becomes "%50\%\_a%".
    texto.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    texto.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    texto.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + texto + QLatin1Char('%');
}

}  // namespace

// Levels 0 to 3 have names; any other value is shown as its number, so 7 shows as "7".
QString VisualizaLog::NomeNivel(int nivel) {
    switch (nivel) {
        case 0:
            return lang("Acesso");
        case 1:
            return lang("Alteração");
        case 2:
            return lang("Erro");
        case 3:
            return lang("Erro do Programa");
        default:
            return QString::number(nivel);
    }
}

VisualizaLog::VisualizaLog(UserControl& uc, QWidget* parent) : QDialog(parent), m_uc(uc) {
    setObjectName(QStringLiteral("UCLogViewer"));
    setWindowTitle(lang("Log de Usuários"));

    m_usuario = new QComboBox(this);
    m_usuario->setObjectName(QStringLiteral("ComboUsuario"));
    m_usuario->setMinimumWidth(180);
    m_nivel = new QComboBox(this);
    m_nivel->setObjectName(QStringLiteral("ComboNivel"));
    // The null QVariant means all levels; Filtrar adds the NIVEL condition only when the current
    // data is valid.
    m_nivel->addItem(lang("Todos"), QVariant());
    for (int n = 0; n <= 3; ++n) m_nivel->addItem(NomeNivel(n), n);
    const QDate hoje = qv::sys::Clock::today();
    // The default period is the last 30 days, up to and including today.
    m_inicio = editorData(this, "DataInicial", hoje.addDays(-30));
    m_fim = editorData(this, "DataFinal", hoje);
    m_texto = new QLineEdit(this);
    m_texto->setObjectName(QStringLiteral("EditTexto"));
    m_texto->setMaxLength(200);
    m_texto->setClearButtonEnabled(true);
    QPushButton* filtrar = BotaoUC(this, "BtnFiltrar", lang("&Filtrar"),
                                   lang("Mostra as linhas que atendem aos filtros"));
    filtrar->setDefault(true);

    auto* filtros = new QGridLayout;
    auto rotulo = [&](const QString& texto, QWidget* campo, int linha, int coluna) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(campo);
        filtros->addWidget(l, linha, coluna);
        filtros->addWidget(campo, linha, coluna + 1);
    };
    rotulo(lang("&Usuário:"), m_usuario, 0, 0);
    rotulo(lang("&Nível:"), m_nivel, 0, 2);
    rotulo(lang("&De:"), m_inicio, 0, 4);
    rotulo(lang("&Até:"), m_fim, 0, 6);
    rotulo(lang("&Texto:"), m_texto, 1, 0);
    // Widens the text field to span columns 1 to 5, which leaves column 7 for the button.
    filtros->addWidget(m_texto, 1, 1, 1, 5);
    filtros->addWidget(filtrar, 1, 7);
    filtros->setColumnStretch(1, 1);

    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("TabelaLog"));
    m_tabela->setHorizontalHeaderLabels(
        {lang("Data/Hora"), lang("Usuário"), lang("Nível"), lang("Mensagem")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setTabKeyNavigation(false);
    m_tabela->setAlternatingRowColors(true);
    m_tabela->setWordWrap(false);
    m_tabela->verticalHeader()->hide();
    // Each row is one line of text plus 6 pixels high, because word wrap is off.
    m_tabela->verticalHeader()->setDefaultSectionSize(m_tabela->fontMetrics().height() + 6);
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    m_tabela->setColumnWidth(0, 140);
    m_tabela->setColumnWidth(1, 120);
    m_tabela->setColumnWidth(2, 80);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("LabelTotal"));
    m_excluir =
        BotaoUC(this, "BtnExcluir", lang("&Excluir"), lang("Exclui do log as linhas mostradas"));
    // Only a privileged user clears the log.
    m_excluir->setVisible(uc.Logado() && uc.UserPrivileged());
    QPushButton* fechar = BotaoUC(this, "BtnFechar", lang("Fe&char"), lang("Fecha a janela"));

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(m_total);
    rodape->addStretch();
    rodape->addWidget(m_excluir);
    rodape->addWidget(fechar);

    auto* geral = new QVBoxLayout(this);
    geral->addLayout(filtros);
    geral->addWidget(m_tabela, 1);
    geral->addLayout(rodape);

    connect(filtrar, &QPushButton::clicked, this, [this] { Filtrar(); });
    connect(m_excluir, &QPushButton::clicked, this, [this] { Excluir(); });
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumSize(600, 360);
    resize(760, 480);
    carregaUsuarios();
    Filtrar();
    m_usuario->setFocus();
}

void VisualizaLog::carregaUsuarios() {
    const QVariant antes = m_usuario->currentData();
    m_usuario->clear();
    m_usuario->addItem(lang("Todos"), QVariant());
    QSet<qint64> listados;
    // Registered users come first, with their id as data; the label is "login - nome", or just
    // nome when the login is empty.
    for (const Usuario& u : m_uc.Usuarios(false)) {
        m_usuario->addItem(u.login.isEmpty() ? u.nome : u.login + QStringLiteral(" - ") + u.nome,
                           u.id);
        listados.insert(u.id);
    }
    // Ids in the log whose user is gone (or 0, lines written with nobody logged in).
    qv::db::Connection* conn = ConexaoAberta(m_uc);
    // With no connection, the combo lists only the registered users.
    if (!conn) return;
    qv::db::Statement q(
        *conn, QStringLiteral(
                   "SELECT DISTINCT IDUSER FROM UCTabLog WHERE APPLICATIONID = ? ORDER BY IDUSER"));
    q.bind(1, m_uc.ApplicationID);
    // Adds the ids found in the log that match no registered user. They are shown by number, or as
    // "(nenhum)" for 0, so their lines can still be filtered.
    while (q.step()) {
        const qint64 id = q.value(0).toLongLong();
        if (!listados.contains(id))
            m_usuario->addItem(id == 0 ? lang("(nenhum)") : QString::number(id), id);
    }
    if (antes.isValid()) m_usuario->setCurrentIndex(qMax(0, m_usuario->findData(antes)));
}

bool VisualizaLog::Filtrar() {
    // Everything is cleared and delete is disabled first, so any early return leaves an empty view
    // and an empty m_rowids for Excluir.
    m_tabela->setRowCount(0);
    m_rowids.clear();
    m_total->clear();
    m_excluir->setEnabled(false);
    qv::db::Connection* conn = ConexaoAberta(m_uc);
    if (!conn) return false;
    // A reversed period shows a warning, puts focus back on the start date and returns false.
    if (m_inicio->date() > m_fim->date()) {
        AvisoUC(lang("A data inicial é posterior à data final."));
        m_inicio->setFocus();
        return false;
    }

    QHash<qint64, QString> logins;  // lines written with nobody logged in carry user 0
    logins.insert(0, lang("(nenhum)"));
    QHash<qint64, QString> nomes;
    // Column 1 shows the login, or the name when there is no login; the tooltip shows the name.
    for (const Usuario& u : m_uc.Usuarios(false)) {
        logins.insert(u.id, u.login.isEmpty() ? u.nome : u.login);
        nomes.insert(u.id, u.nome);
    }

    QString sql = QStringLiteral(
        "SELECT rowid, DATA, IDUSER, NIVEL, MSG FROM UCTabLog "
        "WHERE APPLICATIONID = :app AND DATA >= :inicio AND DATA <= :fim");
    QVariantMap valores;
    valores.insert(QStringLiteral(":app"), m_uc.ApplicationID);
    // The start is padded with 000000 and the end with 235959, so both end days are included
    // whole: a day written yyyyMMdd becomes the range yyyyMMdd000000 to yyyyMMdd235959.
    valores.insert(
        QStringLiteral(":inicio"),
        m_inicio->date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000"));
    valores.insert(QStringLiteral(":fim"),
                   m_fim->date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("235959"));
    if (m_usuario->currentData().isValid()) {
        sql += QStringLiteral(" AND IDUSER = :usuario");
        valores.insert(QStringLiteral(":usuario"), m_usuario->currentData().toLongLong());
    }
    if (m_nivel->currentData().isValid()) {
        sql += QStringLiteral(" AND NIVEL = :nivel");
        valores.insert(QStringLiteral(":nivel"), m_nivel->currentData().toInt());
    }
    if (!m_texto->text().isEmpty()) {
        // MSG and the escaped pattern both go through UUPPER, and the pattern matches the typed
        // text anywhere in the message.
        sql += QStringLiteral(" AND UUPPER(MSG) LIKE UUPPER(:texto) ESCAPE '\\'");
        valores.insert(QStringLiteral(":texto"), padraoContem(m_texto->text()));
    }
    // rowid DESC breaks ties between lines written in the same second.
    sql += QStringLiteral(" ORDER BY DATA DESC, rowid DESC");

    qv::db::Statement q(*conn, sql);
    // Every placeholder put in the map is bound by name, so the optional conditions bind only when
    // their text was added to sql.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) q.bind(it.key(), it.value());
    while (q.step()) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        // The entry at index r of m_rowids belongs to table row r.
        m_rowids << q.value(0).toLongLong();
        const QString data = q.value(1).toString();
        // A DATA value that does not parse is shown as stored.
        const QDateTime momento = QDateTime::fromString(data, kFormatoData);
        const qint64 idUser = q.value(2).toLongLong();
        const QString msg = q.value(4).toString();

        m_tabela->setItem(
            r, 0,
            new QTableWidgetItem(momento.isValid() ? momento.toString(kFormatoMostra) : data));
        // An id with no registered user falls back to its number, and its tooltip stays empty.
        auto* usuario = new QTableWidgetItem(logins.value(idUser, QString::number(idUser)));
        usuario->setToolTip(nomes.value(idUser));
        m_tabela->setItem(r, 1, usuario);
        m_tabela->setItem(r, 2, new QTableWidgetItem(NomeNivel(q.value(3).toInt())));
        auto* mensagem = new QTableWidgetItem(msg);
        mensagem->setToolTip(msg);
        m_tabela->setItem(r, 3, mensagem);
    }
    m_total->setText(lang("Linhas: ") + QString::number(m_rowids.size()));
    m_excluir->setEnabled(!m_rowids.isEmpty());
    // Selects the first row, which is the newest line.
    if (m_tabela->rowCount() > 0) m_tabela->selectRow(0);
    return true;
}

int VisualizaLog::Excluir() {
    // Privilege is checked again here because Excluir is public, not only reached through the
    // button, whose visibility is set once in the constructor. Returning 0 means nothing was
    // deleted.
    if (!m_uc.Logado() || !m_uc.UserPrivileged() || m_rowids.isEmpty()) return 0;
    qv::db::Connection* conn = ConexaoAberta(m_uc);
    if (!conn) return 0;
    if (!ConfirmaUC(lang("Confirma a exclusão das linhas do log mostradas na tabela? Linhas: ") +
                    QString::number(m_rowids.size())))
        return 0;
    int excluidas = 0;
    try {
        // commit is reached only after every delete and the audit log line have succeeded.
        qv::db::Transaction t(*conn);
        qv::db::Statement d(*conn, QStringLiteral("DELETE FROM UCTabLog WHERE rowid = ?"));
        for (const qint64 id : std::as_const(m_rowids)) {
            d.bind(1, id);
            // The results of exec are added up; a rowid that is already gone adds nothing, so the
            // count can be lower than m_rowids.size().
            excluidas += d.exec();
            // Resets the statement so it can be bound to the next rowid.
            d.reset();
        }
        // Who deleted how many stays in the log.
        m_uc.Log(lang("Linhas excluídas do log: ") + QString::number(excluidas) +
                     lang(" pelo usuário: ") + m_uc.UserLogin() + lang(" nome: ") + m_uc.UserName(),
                 1);
        t.commit();
    } catch (const qv::db::DbError& e) {
        // On a database error the table is left as it was and the method returns 0.
        AvisoUC(lang("Não foi possível excluir: ") + qv::db::userMessage(e), true);
        return 0;
    }
    // The users are reloaded because the deleted lines may have been the only ones for a log-only
    // id; Filtrar then rebuilds the table and m_rowids.
    carregaUsuarios();
    Filtrar();
    return excluidas;
}

// ---------------------------------------------------------------- the component's window

void UserControl::ShowLogViewer() {
    // Warns and returns without building the dialog when no connection is open.
    if (!ConexaoAberta(*this)) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return;
    }
    // The dialog lives on the stack and runs modally through the dialog host.
    VisualizaLog janela(*this);
    qv::dlg::host().exec(janela);
}

}  // namespace qv::uc
