#pragma once

#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QObject;
class QPoint;
class QRect;
class QTabWidget;
class QTimer;
class QWidget;

namespace qv::board {
class BoardEvents;
class TileEvents;
}  // namespace qv::board

// The controls of the main window the room board works with. The window builds them and hands
// them over once with CreateBoard; any of them may be missing.
struct TBoardControls {
    QTabWidget* Notebook = nullptr;  // page control; disabled while the main buttons are off
    QWidget* Quartos = nullptr;  // the page the tile box fills (a layout is added when it has none)
    QWidget* PanelQuadTop = nullptr;      // top bar: its background is the colour of a plain tile
    QComboBox* BuscApart = nullptr;       // room selector over the board
    QLabel* Imag[5] = {};                 // legend Imag1 .. Imag5
    QAbstractButton* BitBtn19 = nullptr;  // refresh button of the page
    QAbstractButton* BitBtn21 = nullptr;  // "Planilha de Ocupação" (always disabled)
    QAbstractButton* BitBtn22 = nullptr;  // "Planilha de Movimentação" (always disabled)
    QMenu* MainPopupMenu = nullptr;       // the reception commands, shown on a tile
    // Menu items of "Customização dos Ícones dos quartos" (radio items in two groups).
    QAction* Normal = nullptr;
    QAction* Grande = nullptr;
    QAction* Classico = nullptr;
    QAction* NovoModelo = nullptr;
    QAction* Personalizado = nullptr;
    // Menu items of "Janelas de Busca".
    QAction* BuscHospPadrao = nullptr;
    QAction* BuscHospSimpl = nullptr;
    QAction* BuscFechPadrao = nullptr;
    QAction* BuscFechSimpl = nullptr;
};

// Members of the main window: the room tiles on the page Quartos, one per row of the room board
// TDM.MQryTBRecep, with their selection, the double click that checks in, the tile size and
// picture style options, the legend and the refresh button.
class PrincipalBoard {
public:
    PrincipalBoard();
    virtual ~PrincipalBoard();
    PrincipalBoard(const PrincipalBoard&) = delete;
    PrincipalBoard& operator=(const PrincipalBoard&) = delete;

    // Takes the window's controls and makes this the view of the board (DM().BoardView). The
    // tiles are built by the next board rebuild (or CreateApts).
    void CreateBoard(const TBoardControls& controls);
    const TBoardControls& BoardControls() const { return m_ctl; }

    // ---- fields
    QPointer<QScrollArea> ScrollApts;  // the tile box; null until the first build
    QPointer<QFrame> PanelName;        // the tile last highlighted
    bool AptsCreate = false;           // false while the tiles are being built
    bool ReloadIconStyle = false;      // the small icons reload their pictures (style change)

    // ---- tiles
    // Builds the tiles when there is no tile box, else refreshes each tile from its board row;
    // with Repos the tiles are also laid out again.
    void CreateApts(bool Repos);
    // The tiles of these rooms show their rows again, the others stay as they are; the highlight
    // and the room selector follow the board. Every tile is refreshed (CreateApts) when a room
    // has no tile or a tile no room.
    void RefreshTiles(const QStringList& rooms);
    // Frees the tile box with every tile; errors are swallowed.
    void ScrollAptsFreeAll();
    bool TemTile(const QString& codigo) const;  // a tile "Panel" + room code exists
    QFrame* Tile(const QString& codigo) const;
    // The tile part of FormResize: lays the tiles out again after a maximise or restore
    // (AjustaTela set) when the window is maximised or the tile box scrolls. Clears AjustaTela
    // when it lays them out. True when it did.
    bool FormResizeTiles(bool& AjustaTela, bool maximizado, bool minimizado);

    // ---- selection
    void PanelAptoEnter(QFrame* tile);
    void PanelAptoExit(QFrame* tile);
    void PanelAptoItemClick(QWidget* item);
    void BuscApartChange();
    void BuscApartExit();
    // Double click on a tile or its parts: the window's checkIn while the page control is enabled.
    void DBCtrlGridDblClick();
    bool BotoesLigados() const;  // the page control is enabled (LigaDesligaBotoes(true))

    // ---- commands
    // Refresh button BitBtn19 (and the items MAtualizarInf, AtualizarInformacoes).
    void BitBtn19Click();
    // TComponentes.AtualizaInfApart: every tile freed, the board rebuilt.
    void AtualizaInfApartExecute();
    // TComponentes.LimpaInfoQuartos: every row recomputed, the tiles kept.
    void LimpaInfoQuartos();
    // The five size and style items; Sender is the item clicked.
    void NormalClick(QObject* Sender);
    void Imag1DblClick();  // a legend picture double-clicked: as Personalizado
    void CarregaLegenda();
    void RedimensionaLegenda(int Modelo);
    void RecarregaIcones();
    bool FundoPersonalizado(int Picture) const;
    void BuscHospPadraoClick(QObject* Sender);
    void BuscFechPadraoClick(QObject* Sender);

    // ---- the board keeps time
    // Every second: the rows whose moment has passed are recomputed (DM().RecalculaVencidos),
    // but not while an operation has the buttons off or a window is open over the main window
    // (the check waits for the next tick).
    QTimer* TimerHorarios = nullptr;
    void TimerHorariosTimer();

    // ---- what the board rebuild calls at its end (TDM.QryTBRecepAfterOpen)
    void SetRefreshPendente(bool visivel);  // shows or hides the pending-refresh action
    void FinalizaReconstrucao();            // the map and the focus, after the tiles

protected:
    // ---- what the board asks of the window it is part of: the main window overrides these; the
    // defaults stand for a window that offers nothing more
    virtual void checkIn() {}  // TComponentes.Entrada, on a double click
    // The window is the active window (default: its widget is).
    virtual bool windowActive() const;
    // No window is open over the main window (default: no modal window is open).
    virtual bool onlyPermanentForms() const;
    virtual bool refreshPending() const { return false; }  // AtualizaInfApart is visible
    virtual void showRefreshPending(bool) {}
    virtual void showRoomsPage() {}  // the page control and the page Quartos shown
    virtual void rebuildMap() {}     // the occupancy map afresh
    virtual void moveMapToRow(int) {}
    // The window "Imagens do sistema"; true when it was confirmed.
    virtual bool chooseSystemImages();
    // The picture of a custom holder ("ImgAberto", "ImgChave", ...); null when it holds none.
    virtual QPixmap customImage(const QString& holder) const;

private:
    friend class qv::board::TileEvents;
    // Listens to the board's data: its rebuilds, the rows the clock recomputed, rooms removed.
    void listenToBoard(qv::board::BoardEvents& eventos);
    QWidget* janela() const;
    bool grandeMarcado() const;
    bool normalMarcado() const;
    int estilo() const;
    void realca(QFrame* tile, bool on);
    struct TileFields;
    // A new tile of a room in the tile box, with its parts, plain.
    QFrame* criaTile(QWidget* box, const QString& code, const QRect& geometry, const QString& dica);
    void preencheTile(const TileFields& f, QFrame* tile, int row, bool novo);
    // The tile of a room as it is: its parts are made when it comes into sight (criaPartes).
    QFrame* quadro(const QString& codigo) const;
    void fazPartes(QFrame* tile, const TileFields& f, int row);  // makes and fills its parts
    void criaPartes(const QList<QFrame*>& tiles);  // the parts of tiles without them, filled
    void criaPartesVisiveis();                     // of the tiles in sight
    // The background of a tile that is not highlighted.
    QColor corSimples(const QWidget* tile) const;
    void carregaImagem(QLabel* image, const QString& nome, const QString& holder,
                       bool opaco = false);
    void sincronizaBuscApart(const QSet<QString>* rooms = nullptr);
    QStringList codigosDasLinhas() const;  // the room of each board row, in order
    void mostraMenu(QFrame* tile, const QPoint& pos);

    TBoardControls m_ctl;
    std::unique_ptr<qv::board::TileEvents> m_events;
    bool m_combo = false;                      // the selector is being filled
    QHash<QString, QPointer<QFrame>> m_tiles;  // the tiles by room code
    QStringList m_ordem;                       // the rooms of the tiles, in the board's order
    QSet<QFrame*> m_realcados;                 // the tiles highlighted
};
