// The main window and the users-and-permissions component: the component's rights are the
// window's menu items.
#include <QAction>

#include "platform/settings/RegIniCtrl.h"
#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/users/MailUserControl.h"
#include "shell/users/UserControl.h"

namespace {

// Adapter that lets UserControl fetch the menu list and apply rights through the UCAlvo interface
// without seeing the window type.
class AlvoPrincipal : public qv::uc::UCAlvo {
public:
    explicit AlvoPrincipal(THOTELJanelaMenuPrincipal& janela) : m_janela(janela) {}
    QList<qv::uc::ItemMenu> ItensMenu() const override { return m_janela.ItensMenu(); }
    void AplicaDireito(const QString& item, bool temDireito) override {
        m_janela.AplicaDireito(item, temDireito);
    }

private:
    // Reference to the window; the adapter is owned by that window through m_alvoUC.
    THOTELJanelaMenuPrincipal& m_janela;
};

// What stays reachable with nobody logged in: the menu that logs in again.
const char* const kSemUsuario[] = {"Seguranca", "EfetLogoff"};

}  // namespace

void THOTELJanelaMenuPrincipal::criaUserControl() {
    TComponentes& c = Componentes();
    // The window owns the adapter, while UserControl->Alvo holds only a raw pointer to it.
    m_alvoUC = std::make_unique<AlvoPrincipal>(*this);
    UserControl = new qv::uc::UserControl(this);
    UserControl->setObjectName(QStringLiteral("UserControl"));
    UserControl->Alvo = m_alvoUC.get();
    // Looked up on each call, so it returns null whenever there is no data module or the database
    // is not connected.
    UserControl->Conexao = []() -> qv::db::Connection* {
        if (!hasDM() || !DM().IBD.connected()) return nullptr;
        return &DM().IBD.connection();
    };
    UserControl->MachineName = c.MaquinaID;
    UserControl->InitialLogin.User = c.ConfigText(QStringLiteral("InitialLogin"));
    UserControl->InitialLogin.Password = c.ConfigText(QStringLiteral("InitialPassword"));

    UserControl->OnLogin = [] { Componentes().UserControlLogin(); };
    UserControl->OnLoginSucess = [](qint64 id, bool privilegiado, const QString& email,
                                    const QString& nome, const QString& login) {
        Componentes().UserControlLoginSucess(id, privilegiado, email, nome, login);
    };
    UserControl->OnLoginError = [](const QString& login) {
        Componentes().UserControlLoginError(login);
    };
    // The component handles the logoff first, then the window's commands are refreshed for the new
    // state.
    UserControl->OnLogoff = [this](qint64 id) {
        Componentes().UserControlLogoff(id);
        AtualizaComandos();
    };
    UserControl->OnApplyRightsMenuIt = [] { Componentes().UserControlApplyRightsMenuIt(); };
    // Built from a reference to the finished UserControl and switched on only after all the
    // handlers above are set.
    MailUserControl = std::make_unique<qv::uc::TMailUserControl>(*UserControl);
    MailUserControl->Liga();

    // The hooks capture this pointer; UserControl is a child of the window.
    qv::uc::UserControl* uc = UserControl;
    c.EfetLogoffHook = [] { Componentes().EfetLogoffExecute(); };
    c.UserLogHook = [uc](const QString& texto, int nivel) { uc->Log(texto, nivel); };
    c.UserLoginHook = [uc] { return uc->UserLogin(); };
    c.UserNameHook = [uc] { return uc->UserName(); };
    c.DeskUserHook = [uc] { return uc->UserID(); };
    c.RestoreDeskUserHook = [](qint64 id) { Componentes().RetomaUsuarioDaMesa(id); };
    // Id 0 never has a right; the logged-in user is answered from the window's own rights; for any
    // other user, a missing or inactive account returns false, and otherwise the user's effective
    // rights are checked.
    c.UserHasRightHook = [this, uc](qint64 id, const QString& item) {
        if (id == 0) return false;
        if (id == uc->UserID()) return Direito(item);
        const std::optional<qv::uc::Usuario> u = uc->BuscaUsuario(id);
        if (!u || u->inativo) return false;
        // An item the menu does not hold, or one always reachable, is no right of a profile.
        if (!Item(item) || item == QLatin1String("Cadastros") || item == QLatin1String("Sair1") ||
            item == QLatin1String("Seguranca") || item == QLatin1String("EfetLogoff"))
            return true;
        return uc->DireitosEfetivos(id).contains(item);
    };
    // Returns the item's text with the & accelerator marks removed, or an empty string when the
    // menu holds no such item.
    c.MenuItemTextHook = [this](const QString& nome) {
        const QAction* a = Item(nome);
        return a ? a->text().remove(QLatin1Char('&')) : QString();
    };
}

// Walks the command table in its own order and keeps only menu and popup entries whose action
// exists in m_itens; a popup entry is tagged MainPopupMenu and every other entry MainMenu.
QList<qv::uc::ItemMenu> THOTELJanelaMenuPrincipal::ItensMenu() const {
    QList<qv::uc::ItemMenu> itens;
    for (const qv::shell::TComando& cmd : qv::shell::TabelaComandos()) {
        if (cmd.lugar != qv::shell::TLugar::Menu && cmd.lugar != qv::shell::TLugar::Popup) continue;
        const QString nome = QLatin1String(cmd.componente);
        const QAction* a = m_itens.value(nome);
        if (!a) continue;
        qv::uc::ItemMenu item;
        item.nome = nome;
        item.texto = a->text().remove(QLatin1Char('&'));
        if (cmd.pai) item.pai = QLatin1String(cmd.pai);
        item.menu = cmd.lugar == qv::shell::TLugar::Popup ? QStringLiteral("MainPopupMenu")
                                                          : QStringLiteral("MainMenu");
        itens << item;
    }
    return itens;
}

// Each gathered action is shown or hidden from m_semDireito, and m_ocultoPorDireito keeps a record
// of which ones are hidden for lack of a right.
void THOTELJanelaMenuPrincipal::MostraItensUsuario() {
    QList<QAction*> itens = ItensDaAcao(QStringLiteral("CorreioUser"));
    for (const char* nome : {"CadUsers", "TrocSenha", "LogUsuarios", "EfetLogoff"})
        if (QAction* a = Item(QLatin1String(nome))) itens << a;
    for (QAction* a : itens) {
        const QString nome = a->objectName();
        // An item whose right the user lacks stays hidden until the right is granted.
        const bool temDireito = !m_semDireito.contains(nome);
        a->setVisible(temDireito);
        if (temDireito)
            m_ocultoPorDireito.remove(nome);
        else
            m_ocultoPorDireito.insert(nome);
    }
    AtualizaComandos();
}

// First removes the right to every menu item, then gives back and shows only the kSemUsuario
// items, and refreshes the commands last.
void THOTELJanelaMenuPrincipal::SemUsuario() {
    for (const qv::uc::ItemMenu& item : ItensMenu()) AplicaDireito(item.nome, false);
    for (const char* nome : kSemUsuario) {
        AplicaDireito(QLatin1String(nome), true);
        if (QAction* a = Item(QLatin1String(nome))) a->setVisible(true);
    }
    AtualizaComandos();
}
