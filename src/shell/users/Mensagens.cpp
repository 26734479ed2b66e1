/*
 * Shows the current user's inbox of internal messages and writes new ones. JanelaMensagens loads
 * the UCTabMSGs rows addressed to UserControl::UserID into m_caixa and rebuilds the tree from that
 * list, keeping each row's id under kIdRole. When the tree's current item changes, it opens that
 * message, which stamps DtReceive and clears the unread mark. New messages and replies go through
 * escreve, which reruns a NovaMensagemDialog until the input passes its checks and
 * UserControl::EnviaMensagem succeeds, or until the user cancels. Deleting removes only a row
 * addressed to the current user, then rereads the list.
 */
#include "shell/users/Mensagens.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "shell/users/LoginDialogs.h"
#include "shell/users/UserControl.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {
namespace {

// Item data role that holds the message id in column 0 of each row. selecionada, Seleciona and the
// selection handler read it back.
constexpr int kIdRole = Qt::UserRole;

// Turns a stored yyyyMMddhhmm text into the program's date plus its short time format. Text that
// does not parse is shown as stored; for example, an empty DtSend stays empty.
QString dataMsg(const QString& s) {
    const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyyMMddhhmm"));
    if (!dt.isValid()) return s;
    return qv::fmt::dateToStr(dt.date()) + QLatin1Char(' ') +
           qv::fmt::formatDateTime(qv::fmt::current().shortTimeFormat, dt.time());
}

// Creates a push button owned by pai, with the object name used to find it and autoDefault turned
// off.
QPushButton* botao(QWidget* pai, const QString& texto, const char* nome) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- window

JanelaMensagens::JanelaMensagens(UserControl& uc) : QWidget(nullptr, Qt::Window), m_uc(uc) {
    setObjectName(QStringLiteral("UCMensagens"));
    // Closing the window destroys it, together with its list and cached messages; a holder must
    // not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(lang("Mensagens"));

    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("ListaMensagens"));
    // Column 0 holds only the unread dot and is sized to its content. The subject column takes the
    // spare width, because the last column does not stretch.
    m_lista->setHeaderLabels({QString(), lang("De"), lang("Assunto"), lang("Data")});
    m_lista->setRootIsDecorated(false);
    m_lista->setUniformRowHeights(true);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_lista->header()->setStretchLastSection(false);
    m_lista->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_texto = new QPlainTextEdit(this);
    m_texto->setObjectName(QStringLiteral("TextoMensagem"));
    m_texto->setReadOnly(true);
    m_texto->setTabChangesFocus(true);
    auto* divisao = new QSplitter(Qt::Vertical, this);
    divisao->addWidget(m_lista);
    divisao->addWidget(m_texto);
    divisao->setStretchFactor(0, 3);
    divisao->setStretchFactor(1, 2);

    auto* nova = botao(this, lang("&Nova"), "BtnNova");
    m_responder = botao(this, lang("&Responder"), "BtnResponder");
    m_excluir = botao(this, lang("&Excluir"), "BtnExcluir");
    auto* fechar = botao(this, lang("&Fechar"), "BtnFechar");
    connect(nova, &QPushButton::clicked, this, &JanelaMensagens::Nova);
    connect(m_responder, &QPushButton::clicked, this, &JanelaMensagens::Responde);
    connect(m_excluir, &QPushButton::clicked, this, &JanelaMensagens::Exclui);
    connect(fechar, &QPushButton::clicked, this, &QWidget::close);
    // Each change of current item opens that message, which marks it read, or clears the text when
    // nothing is current; then it updates the buttons.
    connect(m_lista, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* atual) {
        if (atual)
            abre(atual->data(0, kIdRole).toLongLong());
        else
            m_texto->clear();
        ajustaBotoes();
    });
    // WidgetShortcut makes Delete act only while the list has focus, so pressing it in the text
    // pane does nothing.
    auto* del = new QShortcut(QKeySequence::Delete, m_lista);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &JanelaMensagens::Exclui);
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this,
            &JanelaMensagens::Nova);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this,
            &JanelaMensagens::Responde);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    auto* linha = new QHBoxLayout;
    linha->addWidget(nova);
    linha->addWidget(m_responder);
    linha->addWidget(m_excluir);
    linha->addStretch();
    linha->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(divisao);
    layout->addLayout(linha);
    resize(540, 400);
    // Fills the list before the first show. No item is current yet, so the text stays empty and
    // both buttons start disabled.
    Atualiza();
    m_lista->setFocus();
}

// Returns the id of the current row, or 0 when no row is current; ajustaBotoes and Exclui treat 0
// as no selection.
qint64 JanelaMensagens::selecionada() const {
    const QTreeWidgetItem* item = m_lista->currentItem();
    return item ? item->data(0, kIdRole).toLongLong() : 0;
}

void JanelaMensagens::ajustaBotoes() {
    const bool tem = selecionada() != 0;
    m_responder->setEnabled(tem);
    m_excluir->setEnabled(tem);
}

// Without an open database or a logged user, the list becomes empty instead of keeping old rows.
// Rows come newest first by DtSend, then by id. The sender's name is empty when that user row no
// longer exists, because of the LEFT JOIN.
void JanelaMensagens::Atualiza() {
    m_caixa.clear();
    qv::db::Connection* c = m_uc.pronta();
    if (c && m_uc.Logado()) {
        qv::db::Statement st(
            *c,
            QStringLiteral(
                "SELECT m.IdMsg, m.UsrFrom, COALESCE(u.UCUserName, ''), COALESCE(m.Subject, ''), "
                "COALESCE(m.Msg, ''), COALESCE(m.DtSend, ''), COALESCE(m.DtReceive, '') "
                "FROM UCTabMSGs m LEFT JOIN UCTabUsers u ON u.UCIdUser = m.UsrFrom "
                "WHERE m.UsrTo = ? ORDER BY m.DtSend DESC, m.IdMsg DESC"));
        st.bindAll({m_uc.UserID()});
        while (st.step())
            m_caixa << Mensagem{st.value(0).toLongLong(), st.value(1).toLongLong(),
                                st.value(2).toString(),   st.value(3).toString(),
                                st.value(4).toString(),   st.value(5).toString(),
                                st.value(6).toString()};
    }
    // The previous selection is read before clear(), so the same message can be made current again
    // after the rebuild.
    const qint64 antes = selecionada();
    // The blocker lasts for the whole rebuild, including setCurrentItem below. A refresh therefore
    // neither reopens the message nor marks anything read, and the text pane keeps what it showed.
    const QSignalBlocker bloqueio(m_lista);
    m_lista->clear();
    QTreeWidgetItem* atual = nullptr;
    for (const Mensagem& m : m_caixa) {
        auto* item = new QTreeWidgetItem(m_lista, {m.lida() ? QString() : QStringLiteral("●"),
                                                   m.deNome, m.assunto, dataMsg(m.dtEnvio)});
        item->setData(0, kIdRole, m.id);
        // Unread rows get the dot, a tooltip and bold text in every column; abre undoes all three.
        if (!m.lida()) {
            item->setToolTip(0, lang("Não lida"));
            QFont negrito = item->font(1);
            negrito.setBold(true);
            for (int i = 0; i < item->columnCount(); ++i) item->setFont(i, negrito);
        }
        if (m.id == antes) atual = item;
    }
    // If the selected message is gone, because it was deleted or is no longer listed, the text
    // pane is cleared.
    if (atual)
        m_lista->setCurrentItem(atual);
    else
        m_texto->clear();
    ajustaBotoes();
}

// When the item is already current, setting it again emits no change, so the message is opened
// directly. It returns false when no row carries the id.
bool JanelaMensagens::Seleciona(qint64 idMsg) {
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lista->topLevelItem(i);
        if (item->data(0, kIdRole).toLongLong() == idMsg) {
            if (m_lista->currentItem() == item)
                abre(idMsg);
            else
                m_lista->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// Shows the text. For an unread message it also stamps DtReceive with the current minute. The
// UPDATE touches only a row of the current user that is still unread, so a second window or a
// repeated call keeps the first stamp. The cached entry is marked read even when no database is
// open.
void JanelaMensagens::abre(qint64 idMsg) {
    auto it = std::find_if(m_caixa.begin(), m_caixa.end(),
                           [&](const Mensagem& m) { return m.id == idMsg; });
    if (it == m_caixa.end()) return;
    m_texto->setPlainText(it->texto);
    if (it->lida()) return;
    const QString agora = qv::sys::Clock::now().toString(QStringLiteral("yyyyMMddhhmm"));
    if (qv::db::Connection* c = m_uc.pronta())
        c->exec(QStringLiteral("UPDATE UCTabMSGs SET DtReceive = ? WHERE IdMsg = ? AND UsrTo = ? "
                               "AND COALESCE(DtReceive, '') = ''"),
                {agora, idMsg, m_uc.UserID()});
    it->dtRecebida = agora;
    // The bold is removed only when the opened message is the current row. Both the selection
    // handler and Seleciona make the row current before calling abre.
    if (QTreeWidgetItem* item = m_lista->currentItem();
        item && item->data(0, kIdRole).toLongLong() == idMsg) {
        item->setText(0, QString());
        item->setToolTip(0, QString());
        QFont normal = item->font(1);
        normal.setBold(false);
        for (int i = 0; i < item->columnCount(); ++i) item->setFont(i, normal);
    }
}

void JanelaMensagens::Nova() {
    escreve(0, QString());
}

// Replies to the sender, adding "RE: " unless the subject already starts with it in any case. For
// example, "re: Oi" stays as it is and "Oi" becomes "RE: Oi". escreve then cuts the subject to 50
// characters.
void JanelaMensagens::Responde() {
    const qint64 id = selecionada();
    auto it = std::find_if(m_caixa.cbegin(), m_caixa.cend(),
                           [&](const Mensagem& m) { return m.id == id; });
    if (it == m_caixa.cend()) return;
    const QString re = QStringLiteral("RE: ");
    escreve(it->de,
            it->assunto.startsWith(re, Qt::CaseInsensitive) ? it->assunto : re + it->assunto);
}

// The same dialog is reused across attempts, so the typed text survives an error. Each failed
// check shows its message and runs the dialog again; Cancel ends without sending. The checks run
// in this order: recipient, subject, blank text, length over 255 characters (the width of Msg),
// then the send itself.
void JanelaMensagens::escreve(qint64 para, const QString& assunto) {
    NovaMensagemDialog dlg(m_uc, para, assunto.left(50), this);
    for (;;) {
        if (qv::dlg::host().exec(dlg) != QDialog::Accepted) return;
        QString erro;
        if (dlg.para() == 0)
            erro = lang("Escolha o destinatário!");
        else if (dlg.assunto().isEmpty())
            erro = lang("Informe o assunto!");
        else if (dlg.texto().trimmed().isEmpty())
            erro = lang("Digite a mensagem!");
        else if (dlg.texto().size() > 255)
            erro = lang("A mensagem pode ter no máximo 255 caracteres!");
        else if (m_uc.EnviaMensagem(dlg.para(), dlg.assunto(), dlg.texto()))
            return;
        else
            erro = lang("Não foi possível enviar a mensagem!");
        m_uc.mensagem(erro);
    }
}

// Asks with Yes as the default answer. The DELETE also requires UsrTo to be the current user.
// Atualiza then drops the row; the deleted id is no longer found, so nothing is current and the
// text is cleared.
void JanelaMensagens::Exclui() {
    const qint64 id = selecionada();
    if (id == 0) return;
    if (!ConfirmaUC(lang("Excluir a mensagem selecionada?"), QStringLiteral("UCExcluiMensagem"),
                    true))
        return;
    if (qv::db::Connection* c = m_uc.pronta())
        c->exec(QStringLiteral("DELETE FROM UCTabMSGs WHERE IdMsg = ? AND UsrTo = ?"),
                {id, m_uc.UserID()});
    Atualiza();
    m_lista->setFocus();
}

// ---------------------------------------------------------------- new message

NovaMensagemDialog::NovaMensagemDialog(UserControl& uc, qint64 para, const QString& assunto,
                                       QWidget* parent)
    : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("UCNovaMensagem"));
    setWindowTitle(lang("Nova mensagem"));
    m_para = new QComboBox(this);
    m_para->setObjectName(QStringLiteral("ComboPara"));
    // The current user is left out of the recipient list. Each entry shows name and login and
    // carries the user id as its data.
    for (const Usuario& u : uc.Usuarios())
        if (u.id != uc.UserID())
            m_para->addItem(u.nome + QStringLiteral(" (") + u.login + QLatin1Char(')'), u.id);
    // findData gives -1 for 0 or for an id that is not listed. That leaves no recipient chosen,
    // which para() reports as 0.
    m_para->setCurrentIndex(m_para->findData(para));
    m_assunto = new QLineEdit(assunto, this);
    m_assunto->setObjectName(QStringLiteral("EditAssunto"));
    // 50 matches the width of the Subject column.
    m_assunto->setMaxLength(50);
    m_texto = new QPlainTextEdit(this);
    m_texto->setObjectName(QStringLiteral("EditMensagem"));
    m_texto->setTabChangesFocus(true);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(lang("&Para:"), m_para);
    form->addRow(lang("&Assunto:"), m_assunto);
    form->addRow(lang("&Mensagem:"), m_texto);
    layout->addLayout(form);
    auto* linha = new QHBoxLayout;
    AddOkCancel(*this, linha);
    layout->addLayout(linha);
    resize(420, 300);
    // A reply already has its recipient, so focus goes straight to the text.
    if (para == 0)
        m_para->setFocus();
    else
        m_texto->setFocus();
}

qint64 NovaMensagemDialog::para() const {
    return m_para->currentIndex() < 0 ? 0 : m_para->currentData().toLongLong();
}
QString NovaMensagemDialog::assunto() const {
    return m_assunto->text().trimmed();
}
QString NovaMensagemDialog::texto() const {
    return m_texto->toPlainText();
}

}  // namespace qv::uc
