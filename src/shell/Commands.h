#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QObject;
class THOTELJanelaMenuPrincipal;

// The command table of the main window: which menu item, button and pop-up item runs which
// action of the operations form or which handler of the window, with the captions and hints the
// window is built from. One table, read by the window when it builds itself.
namespace qv::shell {

// Where a command sits.
enum class TLugar {
    Menu,       // the main menu MainMenu (a header or an item)
    Popup,      // the room board's pop-up menu MainPopupMenu
    BarraTopo,  // the top bar PanelQuadTop
    BarraBase,  // the bottom bar PanelQuadDown
    Painel,     // a floating button panel (its name is the entry's parent)
    Titulo      // a caption button, in the corner of the menu bar
};

enum TMarca : unsigned {
    kSubmenu = 1u << 0,     // a header that holds items and runs nothing
    kMarcavel = 1u << 1,    // shows a check mark
    kMarcado = 1u << 2,     // checked at design
    kOculto = 1u << 3,      // hidden at design
    kDesativado = 1u << 4,  // disabled at design
};

struct TComando {
    const char* componente;  // object name of the item or button
    TLugar lugar;
    const char* pai;    // the menu header or panel that holds it; nullptr at the top
    const char* texto;  // caption; nullptr takes the action's caption
    const char* dica;   // hint; nullptr takes the action's hint
    const char* acao;   // the action of TComponentes or the window handler it runs; nullptr: none
    unsigned marcas = 0;
    int grupo = 0;  // radio group of checkable items; 0: none
};

// Every command of the window, in display order inside each menu, bar and panel.
const std::vector<TComando>& TabelaComandos();
const TComando* Comando(const QString& componente);

// Caption and hint of an action of TComponentes (what a bound item shows).
struct TInfoAcao {
    const char* nome;
    const char* texto;
    const char* dica;
};
const TInfoAcao* InfoAcao(const QString& nome);

// The rights copied onto buttons and pop-up items (TComponentes.MenuButVisiv): the control is
// enabled while every main-menu item listed is.
struct TCopiaDireito {
    const char* controle;
    std::vector<const char*> itens;
};
const std::vector<TCopiaDireito>& TabelaDireitos();

// The buttons THOTELJanelaMenuPrincipal::LigaDesligaBotoes(false) disables.
const std::vector<const char*>& BotoesDesligados();

// What each name of the command table runs. A name is available while it is bound and every
// action it needs is; commands whose names are not available stay disabled.
class TAcoes {
public:
    using Execucao = std::function<void(QObject* sender)>;

    // Binds a name; `requer` lists the further actions it executes.
    void Define(const QString& nome, Execucao execucao, const QStringList& requer = {});
    // Binds a name that is available only while `disponivel` says so (a service installed later).
    void DefineSe(const QString& nome, Execucao execucao, std::function<bool()> disponivel);
    void Remove(const QString& nome);
    bool Definida(const QString& nome) const;
    bool Disponivel(const QString& nome) const;
    // Runs a name with the control that asked; false, and nothing run, when it is not available.
    bool Executa(const QString& nome, QObject* sender = nullptr) const;
    QStringList Nomes() const;

private:
    bool disponivel(const QString& nome, int profundidade) const;
    struct Entrada {
        Execucao execucao;
        QStringList requer;
        std::function<bool()> disponivel;
    };
    std::map<QString, Entrada> m_acoes;
};

// Binds every action and handler that exists in the program now to the window's TAcoes.
void VinculaAcoes(THOTELJanelaMenuPrincipal& janela);

}  // namespace qv::shell
