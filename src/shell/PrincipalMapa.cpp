// The main window's occupancy map and charts: the pages, their commands and the page change.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/map/GraficosPage.h"
#include "shell/map/MapaPage.h"

namespace {

// True only when the data module exists and the board dataset MQryTBRecep is open with at least
// one record; while it is false, both the map command and the charts command run the MsgTBRecep
// action instead of opening their page.
bool temQuartos() {
    return hasDM() && DM().MQryTBRecep.active() && !DM().MQryTBRecep.isEmpty();
}

}  // namespace

// Builds both pages inside the Mapa and Graficos tabs and wires their callbacks to the window; the
// forwarders below dereference MapaPage and GraficosPage, which are set only here.
void THOTELJanelaMenuPrincipal::criaMapa() {
    MapaPage = new qv::mapview::TMapaPage(Mapa);
    Mapa->layout()->addWidget(MapaPage);
    GraficosPage = new qv::mapview::TGraficosPage(Graficos);
    Graficos->layout()->addWidget(GraficosPage);
    // The pages take the size the window gives them: their controls do not widen the window.
    for (QWidget* pagina : {static_cast<QWidget*>(MapaPage), static_cast<QWidget*>(GraficosPage)})
        pagina->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    MapaPage->backToRooms = [this] { BtnMapVoltarClick(); };
    MapaPage->toCharts = [this] { BtnMapProximoClick(MapaPage->BtnMapProximo); };
    MapaPage->categoriesChanged = [this](const QStringList& c) { GraficosPage->setCategories(c); };
    // The point arrives in the grid viewport's coordinates and is mapped to global ones for the
    // popup; with no MainPopupMenu the right click does nothing.
    connect(MapaPage->MapaGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) {
                if (MainPopupMenu)
                    MainPopupMenu->popup(MapaPage->MapaGrid->viewport()->mapToGlobal(p));
            });
    // Gives the charts page no map result until the map page has built one, so the charts never
    // read a map that has not been made.
    GraficosPage->map = [this]() -> const qv::map::MapResult* {
        return MapaPage->built() ? &MapaPage->lastMap() : nullptr;
    };
    GraficosPage->pickers = [this] {
        return std::pair<QDate, QDate>{MapaPage->DataInicial->date(), MapaPage->DataFinal->date()};
    };
    GraficosPage->toMap = [this] { AtivaPagina(Mapa); };
    // Every tab change, whether by the user or by AtivaPagina, goes through NotebookPageChanged.
    connect(Notebook, &QTabWidget::currentChanged, this, [this] { NotebookPageChanged(); });
}

void THOTELJanelaMenuPrincipal::CriaMapaGrid(QObject* Sender) {
    MapaPage->CriaMapaGrid(Sender);
}

void THOTELJanelaMenuPrincipal::PreparaMapa(QObject* Sender) {
    MapaPage->PreparaMapa(Sender);
}

void THOTELJanelaMenuPrincipal::CarregaCoresMapa() {
    MapaPage->CarregaCoresMapa();
}

void THOTELJanelaMenuPrincipal::moveMapToRow(int row) {
    MapaPage->moveToRow(row);
}

// Setting the page that is already current raises no currentChanged, so the handler is called
// directly; this way the commands and the map are refreshed in both cases.
void THOTELJanelaMenuPrincipal::AtivaPagina(QWidget* pagina) {
    if (Notebook->currentWidget() == pagina)
        NotebookPageChanged();
    else
        Notebook->setCurrentWidget(pagina);  // currentChanged runs the handler
}

// On the Mapa page, mapa is false, so BitBtn4 and BtnMapa are disabled; charts is true only if
// MGraficos exists, is enabled and the user holds its right.
void THOTELJanelaMenuPrincipal::aplicaPagina() {
    QWidget* pagina = Notebook->currentWidget();
    QAction* mapaHosp = Item(QStringLiteral("MapaHosp"));
    QAction* graficos = Item(QStringLiteral("MGraficos"));
    QAction* habitHosp = Item(QStringLiteral("HabitHosp"));
    const bool mapa = (pagina == Quartos || pagina == Graficos) && mapaHosp &&
                      mapaHosp->isEnabled() && !SemDireito(QStringLiteral("MapaHosp"));
    BitBtn4->setEnabled(mapa);
    // The visibility of MapaHosp is set only when the user holds its right, so an item hidden for
    // lack of that right stays hidden.
    if (mapaHosp && !SemDireito(QStringLiteral("MapaHosp"))) mapaHosp->setVisible(mapa);
    const bool charts = (pagina == Quartos || pagina == Mapa) && graficos &&
                        graficos->isEnabled() && !SemDireito(QStringLiteral("MGraficos"));
    BitBtn26->setEnabled(charts);
    BtnMapa->setEnabled(mapa);
    BtnGraficos->setEnabled(charts);
    // The rooms commands are enabled on every page except Quartos.
    const bool uhs = pagina != Quartos;
    BtnUHS->setEnabled(uhs);
    if (habitHosp) habitHosp->setVisible(uhs);
    BitBtn27->setEnabled(uhs);
}

void THOTELJanelaMenuPrincipal::NotebookPageChanged() {
    // A call made while a page change is still being handled returns at once, so a change raised
    // from inside the handler does not run it again in a nested call.
    if (m_trocandoPagina) return;
    m_trocandoPagina = true;
    aplicaPagina();
    PreparaMapa(nullptr);
    // The charts are rebuilt only when their page is the one being shown.
    if (Notebook->currentWidget() == Graficos) GraficosPage->rebuild();
    m_trocandoPagina = false;
}

void THOTELJanelaMenuPrincipal::BitBtn4Click() {
    TComponentes& c = Componentes();
    if (c.PassaGate(QStringLiteral("MapaHosp"),
                    QStringLiteral("Acessou o ítem \"Mapa de Hospedagens\" no menu "
                                   "\"Movimentação\" o usuário: "))) {
        // The page is shown only when the MapaHosp gate passes; the notebook is made visible
        // whatever the gate decides.
        if (!temQuartos())
            Acoes.Executa(QStringLiteral("MsgTBRecep"), this);
        else
            AtivaPagina(Mapa);
    }
    Notebook->setVisible(true);
}

void THOTELJanelaMenuPrincipal::BtnMapProximoClick(QObject* Sender) {
    TComponentes& c = Componentes();
    if (c.PassaGate(QStringLiteral("MGraficos"),
                    QStringLiteral("Acessou o ítem \"Gráficos\" no menu \"Relatórios\" o "
                                   "usuário: "))) {
        if (!temQuartos()) {
            Acoes.Executa(QStringLiteral("MsgTBRecep"), this);
        } else {
            // A sender that is the SGOcupacao or SGReservas item picks the checkbox of its
            // category; any other sender, including null, opens the charts as they are.
            QCheckBox* atalho = nullptr;
            if (Sender && Sender == Item(QStringLiteral("SGOcupacao")))
                atalho = MapaPage->MapCheckBoxSO;
            if (Sender && Sender == Item(QStringLiteral("SGReservas")))
                atalho = MapaPage->MapCheckBoxSR;
            if (atalho) {
                // The map afresh with only the category of the entry.
                DM().RegMap.close();
                // The box is checked before PreparaMapa so the new map uses it, and the charts are
                // rebuilt before the page switch.
                atalho->setChecked(true);
                PreparaMapa(atalho);
                GraficosPage->rebuild();
            }
            AtivaPagina(Graficos);
        }
    }
    Notebook->setVisible(true);
}

// Keeps the board's record across the return to the rooms: record 5 of 8 is restored, but if the
// board then holds only 3 records it is left where BtnUHSClick put it; an inactive board gives 0,
// and then nothing is restored.
void THOTELJanelaMenuPrincipal::BtnMapVoltarClick() {
    qv::db::Dataset& board = DM().MQryTBRecep;
    const int atual = board.active() ? board.recNo() : 0;
    BtnUHSClick();
    if (atual > 0 && board.active() && atual <= board.recordCount()) board.setRecNo(atual);
}
