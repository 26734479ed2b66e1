/*
 * Builds the window that edits one user's or profile's rights as a check tree of the target's menu
 * items, and saves the result. The constructor reads the record's own rights and, for a user with
 * a profile, the profile's rights. It then makes one node per named menu item, placed under its
 * parent item or under a bold node for its pop-up menu. itemMudou keeps headers and the items
 * under them consistent as boxes change, and m_ajustando stops its own changes from re-entering
 * it. accept writes only the boxes that differ from m_proprios, in one transaction, and ShowRights
 * checks the database, the record and the menu target before it runs the window.
 */
#include "shell/users/EditorDireitos.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/users/CadastroUsuarios.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {

namespace {
// editavel requires this to be non-empty, so pop-up menu nodes are never written or cascaded.
constexpr int kNome = Qt::UserRole;  // the item's object name; empty on the node of a pop-up menu
// Items of this menu get no pop-up node: they go under their parent item or at the top level.
const QString kMainMenu = QStringLiteral("MainMenu");
}  // namespace

EditorDireitos::EditorDireitos(UserControl& uc, const Usuario& u, QWidget* parent)
    : QDialog(parent), m_uc(uc), m_u(u) {
    setObjectName(QStringLiteral("UCDireitos"));
    const bool perfil = u.tipo == QLatin1Char('P');
    setWindowTitle((perfil ? lang("Direitos do perfil: ") : lang("Direitos do usuário: ")) +
                   u.nome);

    // Only the record's own rights; accept compares the boxes against this set to find what
    // changed.
    m_proprios = uc.Direitos(u.id);
    QSet<QString> doPerfil;
    std::optional<Usuario> seuPerfil;
    // Profile rights are read only for a user with a profile id; if that profile record is gone,
    // doPerfil stays empty, nothing is locked and no note is shown.
    if (!perfil && u.perfil != 0) {
        seuPerfil = uc.BuscaUsuario(u.perfil);
        if (seuPerfil) doPerfil = uc.Direitos(u.perfil);
    }

    auto* geral = new QVBoxLayout(this);
    if (seuPerfil) {
        auto* nota =
            new QLabel(lang("Perfil: ") + seuPerfil->nome + QLatin1Char('\n') +
                           lang("Os itens em cinza são direitos do perfil e só mudam no perfil."),
                       this);
        nota->setObjectName(QStringLiteral("LabelPerfil"));
        nota->setWordWrap(true);
        geral->addWidget(nota);
    }

    m_arvore = new QTreeWidget(this);
    m_arvore->setObjectName(QStringLiteral("ArvoreDireitos"));
    m_arvore->setColumnCount(1);
    m_arvore->setHeaderLabels({lang("Itens do menu")});
    m_arvore->header()->setStretchLastSection(true);
    m_arvore->setUniformRowHeights(true);
    geral->addWidget(m_arvore, 1);

    // Headers come before their items, so every parent is already in the tree.
    QHash<QString, QTreeWidgetItem*> menus;  // the node of each pop-up menu
    const QColor cinza = palette().color(QPalette::Disabled, QPalette::Text);
    // With no target the tree stays empty and OK writes nothing.
    const QList<ItemMenu> itens = uc.Alvo ? uc.Alvo->ItensMenu() : QList<ItemMenu>();
    for (const ItemMenu& it : itens) {
        // Unnamed items are skipped, and for a repeated name only the first is kept, so m_itens
        // holds one node per name.
        if (it.nome.isEmpty() || m_itens.contains(it.nome)) continue;
        // The parent is looked up among items already built; an unknown parent name gives null,
        // and the item then falls back to a pop-up node or the top level.
        QTreeWidgetItem* pai = it.pai.isEmpty() ? nullptr : m_itens.value(it.pai);
        // For example, the first item with no parent in some pop-up menu creates that menu's "Menu
        // suspenso:" node, and later items of the same menu go under that same node.
        if (!pai && !it.menu.isEmpty() && it.menu != kMainMenu) {
            pai = menus.value(it.menu);
            if (!pai) {
                pai = new QTreeWidgetItem(m_arvore, {lang("Menu suspenso: ") + it.menu});
                // Not checkable or selectable and with no name data, so it is a header only.
                pai->setFlags(Qt::ItemIsEnabled);
                QFont f = pai->font(0);
                f.setBold(true);
                pai->setFont(0, f);
                menus.insert(it.menu, pai);
            }
        }
        auto* item = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(m_arvore);
        // An item with no caption shows its object name in parentheses.
        QString texto =
            it.texto.isEmpty() ? QStringLiteral("(") + it.nome + QLatin1Char(')') : it.texto;
        item->setData(0, kNome, it.nome);
        item->setToolTip(0, it.nome);
        // Without the user-checkable flag the item fails editavel, so MarcaTodos, the cascades and
        // accept all leave it alone.
        if (doPerfil.contains(it.nome)) {
            // Held through the profile: shown, not editable here.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setCheckState(0, Qt::Checked);
            item->setForeground(0, cinza);
            texto += lang(" (perfil)");
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_proprios.contains(it.nome) ? Qt::Checked : Qt::Unchecked);
        }
        item->setText(0, texto);
        m_itens.insert(it.nome, item);
    }
    m_arvore->expandAll();
    // Connected only after the tree is filled, so the initial setCheckState calls do not run
    // itemMudou.
    connect(m_arvore, &QTreeWidget::itemChanged, this, &EditorDireitos::itemMudou);

    auto* linha = new QHBoxLayout;
    QPushButton* marcar = BotaoUC(this, "BtnMarcarTodos", lang("&Marcar Todos"));
    QPushButton* desmarcar = BotaoUC(this, "BtnDesmarcarTodos", lang("&Desmarcar Todos"));
    QPushButton* ok = BotaoUC(this, "BtnOK", lang("&OK"), lang("Conclui o procedimento"));
    QPushButton* cancelar =
        BotaoUC(this, "BtnCancelar", lang("&Cancelar"), lang("Cancela o procedimento"));
    ok->setDefault(true);
    linha->addWidget(marcar);
    linha->addWidget(desmarcar);
    linha->addStretch();
    linha->addWidget(ok);
    linha->addWidget(cancelar);
    geral->addLayout(linha);
    connect(marcar, &QPushButton::clicked, this, [this] { MarcaTodos(true); });
    connect(desmarcar, &QPushButton::clicked, this, [this] { MarcaTodos(false); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumSize(360, 360);
    resize(480, 520);
    m_arvore->setFocus();
    if (m_arvore->topLevelItemCount() > 0) m_arvore->setCurrentItem(m_arvore->topLevelItem(0));
}

// True only for named, user-checkable items, which excludes pop-up nodes and rights held through
// the profile.
bool EditorDireitos::editavel(const QTreeWidgetItem* item) const {
    return item && (item->flags() & Qt::ItemIsUserCheckable) &&
           !item->data(0, kNome).toString().isEmpty();
}

QList<QTreeWidgetItem*> EditorDireitos::todos() const {
    return m_itens.values();
}

void EditorDireitos::itemMudou(QTreeWidgetItem* item, int coluna) {
    // setCheckState on parents or children emits itemChanged again, and the flag makes those
    // nested calls return at once.
    if (m_ajustando || coluna != 0 || !editavel(item)) return;
    m_ajustando = true;
    if (item->checkState(0) == Qt::Checked) {
        // An item is of no use without the headers that lead to it.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            if (editavel(p)) p->setCheckState(0, Qt::Checked);
    } else {
        // Every descendant at any depth is unchecked, using an explicit stack in place of
        // recursion; locked ones are skipped.
        QList<QTreeWidgetItem*> pilha;
        for (int i = 0; i < item->childCount(); ++i) pilha << item->child(i);
        while (!pilha.isEmpty()) {
            QTreeWidgetItem* f = pilha.takeLast();
            if (editavel(f)) f->setCheckState(0, Qt::Unchecked);
            for (int i = 0; i < f->childCount(); ++i) pilha << f->child(i);
        }
    }
    m_ajustando = false;
}

void EditorDireitos::MarcaTodos(bool marcar) {
    // The flag keeps itemMudou from cascading during the bulk change; each editable item is set
    // directly.
    m_ajustando = true;
    for (QTreeWidgetItem* item : todos())
        if (editavel(item)) item->setCheckState(0, marcar ? Qt::Checked : Qt::Unchecked);
    m_ajustando = false;
}

// For example, with m_proprios {A}, A unchecked and B checked, it calls AddRight(id, A, false) and
// AddRight(id, B, true), logs once and commits. With no database, or on a DbError, the window
// stays open with its boxes as they are.
void EditorDireitos::accept() {
    qv::db::Connection* conn = ConexaoAberta(m_uc);
    if (!conn) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return;
    }
    try {
        // The writes and the log entry share this transaction, and it is committed only after the
        // loop.
        qv::db::Transaction t(*conn);
        bool mudou = false;
        for (auto it = m_itens.cbegin(); it != m_itens.cend(); ++it) {
            if (!editavel(it.value())) continue;
            const bool tem = it.value()->checkState(0) == Qt::Checked;
            if (tem == m_proprios.contains(it.key())) continue;
            m_uc.AddRight(m_u.id, it.key(), tem);
            mudou = true;
        }
        // One log entry per save, and only when at least one right changed.
        if (mudou) m_uc.LogDireitosAlterados(m_u);
        t.commit();
    } catch (const qv::db::DbError& e) {
        AvisoUC(lang("Não foi possível gravar: ") + qv::db::userMessage(e), true);
        return;
    }
    m_gravado = true;
    // The session in use gets its new rights at once.
    const std::optional<Usuario> atual = m_uc.CurrentUser();
    // Rights are reapplied when the edited record is the current user, or is a profile and is the
    // current user's profile.
    if (atual && (atual->id == m_u.id || (m_u.tipo == QLatin1Char('P') && atual->perfil == m_u.id)))
        m_uc.AplicaDireitos();
    QDialog::accept();
}

// ---------------------------------------------------------------- the component's window

bool UserControl::ShowRights(qint64 idUser) {
    // Returns true only when the editor saved; a missing database, a vanished record, no menu
    // target or Cancel all give false.
    if (!ConexaoAberta(*this)) {
        AvisoUC(lang("Não há banco de dados aberto!"), true);
        return false;
    }
    const std::optional<Usuario> u = BuscaUsuario(idUser);
    if (!u) {
        AvisoUC(lang("O registro não existe mais."));
        return false;
    }
    if (!Alvo) {
        AvisoUC(lang("Não há menu sobre o qual definir direitos."));
        return false;
    }
    // Over the register when opened from it.
    EditorDireitos janela(*this, *u, QApplication::activeModalWidget());
    qv::dlg::host().exec(janela);
    return janela.Gravado();
}

}  // namespace qv::uc
