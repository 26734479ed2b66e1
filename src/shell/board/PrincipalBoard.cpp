/*
 * Builds the room board: a scroll area of tiles, one per row of DM().MQryTBRecep, each a BoardTile
 * whose caption and picture parts are placed from kChildren by their anchors. Parts are made
 * lazily: CreateApts places every tile but gives parts only to tiles in sight, and
 * criaPartesVisiveis (on scroll or viewport resize) and Tile() make the rest. TileEvents filters
 * the events of tiles, parts, viewport, room combo and legend and routes them to the selection and
 * command methods. m_ordem (codes in row order), m_tiles, m_realcados and PanelName are shared by
 * every pass. BoardEvents signals drive rebuilds and refreshes.
 */
#include "shell/board/PrincipalBoard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "data/board/BoardEvents.h"
#include "data/board/BoardRow.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/MainWindowLink.h"

namespace {

// Bit flags combined in ChildDef::anchors; partGeometry keeps a part's distance to each anchored
// edge when the tile outgrows the base size.
enum { AnchorL = 1, AnchorT = 2, AnchorR = 4, AnchorB = 8 };

// The tile size the kChildren rectangles are drawn for; partGeometry measures a tile's growth from
// it.
constexpr int kBaseW = 125, kBaseH = 113;

// One tile size: columns per row when not fitted to the box, the pitch used to fit columns to the
// box width, and the tile's width and height.
struct Metric {
    int columns, step, width, height;
};
constexpr Metric kNormal{6, 127, 125, 113};
// kNormal equals the base tile, so its parts keep their base places; kGrande grows the tile by 26
// by 28, which partGeometry spreads over the anchored parts.
constexpr Metric kGrande{5, 154, 151, 141};

// The children of a tile, in creation order (later ones are drawn over earlier ones).
struct ChildDef {
    const char* prefix;
    bool label;
    QRect base;   // place inside a 125 by 113 tile
    int anchors;  // AnchorL | AnchorT | AnchorR | AnchorB
};
// The index into this table is the index into BoardTile::parts, and entry 0 being made is what
// marks a whole tile as made (feito).
const ChildDef kChildren[] = {
    {"ImageRes", false, {18, 66, 16, 16}, AnchorL | AnchorB},
    {"ImageDate", false, {17, 51, 16, 16}, AnchorL | AnchorT},
    {"DBApart", true, {2, 2, 120, 14}, AnchorL | AnchorT | AnchorR},
    {"ImageTime", false, {96, 17, 16, 16}, AnchorT | AnchorR},
    {"ImageBlock", false, {96, 66, 16, 16}, AnchorR | AnchorB},
    {"DBCateg", true, {2, 80, 120, 14}, AnchorL | AnchorR | AnchorB},
    {"Image", false, {34, 17, 60, 65}, AnchorL | AnchorT | AnchorR | AnchorB},
    {"ImageHosps", false, {17, 17, 16, 16}, AnchorL | AnchorT},
    {"ImageHosp", false, {20, 17, 16, 16}, AnchorL | AnchorT},
    {"Hospede", true, {2, 94, 120, 14}, AnchorL | AnchorR | AnchorB},
};
constexpr int kParts = int(std::size(kChildren));

// A caption a little wider than its part (a long status word in some languages) is written
// smaller, down to 8 pixels or 6 points, rather than cut.
void cabeNaLargura(QLabel* l) {
    QFont f = l->font();
    const bool pixels = f.pixelSize() > 0;
    bool temBase = false;
    // The first call records the label's starting size in a property; each later call starts again
    // from it, so a caption that got shorter grows back rather than staying shrunk.
    const int base = l->property("qvTamanhoBase").toInt(&temBase);
    if (temBase && base > 0) {
        pixels ? f.setPixelSize(base) : f.setPointSize(base);
    } else {
        l->setProperty("qvTamanhoBase", pixels ? f.pixelSize() : f.pointSize());
    }
    // For example, a 13-pixel caption that is too wide goes to 12, 11 and so on, stopping once it
    // fits or at 8 pixels.
    const int minimo = pixels ? 8 : 6;
    auto tamanho = [&] { return pixels ? f.pixelSize() : f.pointSize(); };
    l->setFont(f);
    // minimumSizeHint is recomputed after each setFont, so each step is measured with the smaller
    // font.
    while (tamanho() > minimo && l->minimumSizeHint().width() > l->width()) {
        pixels ? f.setPixelSize(f.pixelSize() - 1) : f.setPointSize(f.pointSize() - 1);
        l->setFont(f);
    }
}

// The place of a part in kChildren.
int partIndex(const char* prefix) {
    // A linear strcmp search over the ten entries; an unknown prefix gives -1, which
    // BoardTile::part turns into null.
    for (int i = 0; i < kParts; ++i)
        if (std::strcmp(kChildren[i].prefix, prefix) == 0) return i;
    return -1;
}

// A picture part: the picture as loaded, before it is fitted (proportional, stretched) into the
// part.
class TilePicture : public QLabel {
public:
    using QLabel::QLabel;
    // The unscaled source: fitPicture always scales from it, never from the pixmap on show, so
    // repeated resizes do not degrade the image.
    QPixmap picture;
};

// A room's tile with its parts, in the order of kChildren.
class BoardTile : public QFrame {
public:
    using QFrame::QFrame;
    std::array<QLabel*, kParts> parts{};  // none until the parts are made
    // Only slot 0 is tested: fazPartes fills every slot in one pass, so slot 0 set means all are.
    bool feito() const { return parts[0] != nullptr; }
    QLabel* part(const char* prefix) const {
        const int i = partIndex(prefix);
        return i >= 0 ? parts[size_t(i)] : nullptr;
    }
};

// The small icons: prefix, custom holder (their hints and whether they show: kTileHints).
struct IconDef {
    const char* prefix;
    const char* holder;
};
// Loaded into a tile only when the tile is new, the icon style is being reloaded, or the custom
// style is on (preencheTile).
const IconDef kIcons[] = {
    {"ImageRes", "ImgRes"},     {"ImageDate", "ImgData"}, {"ImageTime", "ImgTime"},
    {"ImageHosps", "ImgHosps"}, {"ImageHosp", "ImgHosp"},
};

QString roomHolder(int picture) {
    // Maps a room picture number to its custom holder; 3 and any number outside 0 to 7 give an
    // empty name, for which carregaImagem loads no custom picture.
    switch (picture) {
        case 0:
            return QStringLiteral("ImgAberto");
        case 1:
            return QStringLiteral("ImgFechado");
        case 2:
            return QStringLiteral("ImgReservado");
        case 4:
            return QStringLiteral("ImgLimpeza");
        case 5:
            return QStringLiteral("ImgLimpezaOcupado");
        case 6:
            return QStringLiteral("ImgChave");
        case 7:
            return QStringLiteral("ImgChaveCadeado");
        default:
            return {};
    }
}

// Transparent pictures lose the colour of their bottom-left pixel, as classic pictures do.
QPixmap transparent(const QPixmap& pm) {
    // Null pictures and pictures that already carry alpha are returned unchanged.
    if (pm.isNull() || pm.hasAlphaChannel()) return pm;
    const QImage img = pm.toImage();
    QPixmap out = pm;
    // Every pixel of exactly the bottom-left pixel's colour becomes transparent through the mask.
    out.setMask(QBitmap::fromImage(
        img.createMaskFromColor(img.pixel(0, img.height() - 1), Qt::MaskInColor)));
    return out;
}

// A picture fitted into a size: the tiles show the same few pictures at the same few sizes, so
// each is scaled once (the cache keeps the pictures it was given alive, so their keys stay theirs).
QPixmap fitted(const QPixmap& pm, const QSize& size) {
    struct Key {
        qint64 picture;
        int w, h;
        bool operator==(const Key& o) const { return picture == o.picture && w == o.w && h == o.h; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.picture, k.w, k.h); }
    };
    struct Entry {
        QPixmap source, scaled;
    };
    // Keyed by the source's cacheKey and the target size; each entry also keeps a copy of the
    // source so its key stays bound to that picture while the entry lives.
    static std::unordered_map<Key, Entry, KeyHash> cache;
    constexpr size_t kMaxEntries = 256;
    const Key key{pm.cacheKey(), size.width(), size.height()};
    if (const auto it = cache.find(key); it != cache.end()) return it->second.scaled;
    // When the cache is full, it is emptied whole rather than evicting one entry, and the
    // following lookups refill it.
    if (cache.size() >= kMaxEntries) cache.clear();
    // The aspect ratio is kept, e.g. a 32 by 32 picture in a 60 by 65 part is scaled to 60 by 60.
    QPixmap out = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache.emplace(key, Entry{pm, out});
    return out;
}

void fitPicture(QLabel* l) {
    auto* part = dynamic_cast<TilePicture*>(l);
    // Plain labels and picture parts never given a picture are left as they are.
    if (!part || part->picture.isNull()) return;
    const QPixmap shown = fitted(part->picture, l->size());
    // Setting the same pixmap again is skipped by comparing cache keys, so a relayout to an
    // unchanged size does not reset the label.
    if (l->pixmap().cacheKey() != shown.cacheKey()) l->setPixmap(shown);
}

void setPicture(QLabel* l, const QPixmap& pm) {
    // Only a TilePicture keeps the picture; for any other label fitPicture returns at once and
    // nothing is set.
    if (auto* part = dynamic_cast<TilePicture*>(l)) part->picture = pm;
    fitPicture(l);
}

// The place of a part inside a tile of a size, by its anchors.
QRect partGeometry(const ChildDef& def, const QSize& tile) {
    // dw and dh are the growth over the base tile. Parts anchored left and right stretch by dw,
    // right-only parts move by dw, and unanchored ones move by half; the same holds vertically.
    // With kGrande (dw 26, dh 28), DBCateg at 2,80,120,14 becomes 2,108,146,14.
    const int dw = tile.width() - kBaseW, dh = tile.height() - kBaseH;
    const QRect b = def.base;
    const int a = def.anchors;
    int x = b.x(), y = b.y(), wd = b.width(), ht = b.height();
    if ((a & AnchorL) && (a & AnchorR))
        wd += dw;
    else if (a & AnchorR)
        x += dw;
    else if (!(a & AnchorL))
        x += dw / 2;
    if ((a & AnchorT) && (a & AnchorB))
        ht += dh;
    else if (a & AnchorB)
        y += dh;
    else if (!(a & AnchorT))
        y += dh / 2;
    // Width and height are kept at least 1, so a tile smaller than the base never gives a part an
    // empty or negative size.
    return {x, y, qMax(1, wd), qMax(1, ht)};
}

// Moves and sizes the parts of a tile after the tile changed size.
void relayoutChildren(QFrame* frame) {
    // Frames that are not BoardTiles are ignored, as are slots not yet made; a part whose place is
    // unchanged is neither moved nor refitted.
    auto* tile = dynamic_cast<BoardTile*>(frame);
    if (!tile) return;
    for (int i = 0; i < kParts; ++i)
        if (QLabel* w = tile->parts[size_t(i)]) {
            const QRect g = partGeometry(kChildren[i], tile->size());
            if (w->geometry() == g) continue;
            w->setGeometry(g);
            fitPicture(w);
        }
}

QFont tileFont() {
    // A 13-pixel monospace face, neither bold nor italic; CreateApts sets it on the tile box so
    // that every tile and caption inherits it.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Some monospace faces do not call themselves fixed-pitch: ask for it.
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(13);
    f.setBold(false);
    f.setItalic(false);
    return f;
}

int tagOf(const QString& name) {
    // Maps a menu item's object name to its setting value: sizes, icon styles and both search
    // styles use 0 and 1, only Personalizado is 2, and any other name gives -1.
    static const QHash<QString, int> tags = {
        {QStringLiteral("Normal"), 0},        {QStringLiteral("Grande"), 1},
        {QStringLiteral("Classico"), 0},      {QStringLiteral("NovoModelo"), 1},
        {QStringLiteral("Personalizado"), 2}, {QStringLiteral("BuscHospPadrao"), 0},
        {QStringLiteral("BuscHospSimpl"), 1}, {QStringLiteral("BuscFechPadrao"), 0},
        {QStringLiteral("BuscFechSimpl"), 1},
    };
    return tags.value(name, -1);
}

// Checks one item of a radio group and unchecks the others.
void marca(QAction* item, std::initializer_list<QAction*> group) {
    // Null actions in the group are skipped, and a null item leaves every action unchecked.
    for (QAction* a : group)
        if (a) a->setChecked(a == item);
}

}  // namespace

// ------------------------------------------------------------------------------------------

namespace qv::board {

// Routes the events of the tiles, their parts, the room selector and the legend to the board.
class TileEvents : public QObject {
public:
    // Owned by the board through m_events; it serves as the context of the board's connections and
    // as the event filter of its widgets.
    explicit TileEvents(PrincipalBoard& b) : board(b) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only these event types are examined; all others pass through without any widget cast.
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::ContextMenu:
            case QEvent::Resize:
            case QEvent::LayoutDirectionChange:
                break;
            default:
                return false;  // none of the board's business
        }
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        if (board.ScrollApts && w == board.ScrollApts->viewport()) {
            // A larger viewport can bring more tiles into sight, so their parts are made now.
            if (event->type() == QEvent::Resize) board.criaPartesVisiveis();
            // The tile box placed again for the new direction (the scroll area itself waits
            // for its next resize).
            if (event->type() == QEvent::LayoutDirectionChange)
                board.ScrollApts->setAlignment(board.ScrollApts->alignment());
            return false;
        }
        // Tiles live in the tile box; their parts in a tile.
        QWidget* box = board.ScrollApts ? board.ScrollApts->widget() : nullptr;
        QWidget* parent = w->parentWidget();
        // A direct child of the tile box that is a BoardTile is a tile.
        if (box && parent == box)
            if (auto* tile = dynamic_cast<BoardTile*>(w)) return tileEvent(tile, event);
        // A grandchild of the box whose parent is a tile is one of that tile's parts.
        if (box && parent && parent->parentWidget() == box) {
            const bool click = event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::MouseButtonDblClick;
            if (!click) return false;  // a part answers clicks only
            if (dynamic_cast<BoardTile*>(parent)) return partEvent(w, event);
        }
        if (w == board.m_ctl.BuscApart) {
            if (event->type() == QEvent::FocusOut) board.BuscApartExit();
            return false;
        }
        // The legend pictures answer only a double click, which opens the custom icon choice.
        for (QLabel* l : board.m_ctl.Imag)
            if (w == l && event->type() == QEvent::MouseButtonDblClick) {
                board.Imag1DblClick();
                return true;
            }
        return false;
    }

private:
    // A left press and a focus-in both select the tile, but the event goes on, so the tile still
    // takes focus; double click and context menu are consumed here.
    bool tileEvent(QFrame* tile, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    board.PanelAptoEnter(tile);
                return false;
            case QEvent::FocusIn:
                board.PanelAptoEnter(tile);
                return false;
            case QEvent::FocusOut:
                board.PanelAptoExit(tile);
                return false;
            case QEvent::MouseButtonDblClick:
                board.DBCtrlGridDblClick();
                return true;
            case QEvent::ContextMenu:
                board.mostraMenu(tile, static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            case QEvent::Resize:
                relayoutChildren(tile);
                return false;
            default:
                return false;
        }
    }
    // A left press on a part selects its tile and is consumed; other buttons and non-click events
    // are left to the label.
    bool partEvent(QWidget* part, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    board.PanelAptoItemClick(part);
                return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            case QEvent::MouseButtonDblClick:
                board.DBCtrlGridDblClick();
                return true;
            default:
                return false;
        }
    }

    PrincipalBoard& board;
};

}  // namespace qv::board

// The event router is made with the board, so it exists before CreateBoard installs it as a filter
// or uses it as a connection context.
PrincipalBoard::PrincipalBoard() : m_events(std::make_unique<qv::board::TileEvents>(*this)) {}

PrincipalBoard::~PrincipalBoard() = default;

// Every control may be null and is then skipped. The two spreadsheet buttons start disabled.
void PrincipalBoard::CreateBoard(const TBoardControls& controls) {
    m_ctl = controls;
    if (m_ctl.BitBtn19)
        m_ctl.BitBtn19->setToolTip(
            Componentes().CadastraLang(QStringLiteral("Atualizar informações dos quartos")));
    if (m_ctl.BitBtn21) {
        m_ctl.BitBtn21->setToolTip(
            Componentes().CadastraLang(QStringLiteral("Planilha de Ocupação")));
        m_ctl.BitBtn21->setEnabled(false);
    }
    if (m_ctl.BitBtn22) {
        m_ctl.BitBtn22->setToolTip(
            Componentes().CadastraLang(QStringLiteral("Planilha de Movimentação")));
        m_ctl.BitBtn22->setEnabled(false);
    }
    if (QComboBox* combo = m_ctl.BuscApart) {
        // Three columns (room, category, status) are filled by sincronizaBuscApart; the closed
        // combo shows column 0 and the popup shows whole rows as a table.
        auto* model = new QStandardItemModel(0, 3, combo);
        combo->setModel(model);
        combo->setModelColumn(0);
        auto* view = new QTableView(combo);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        combo->setView(view);
        combo->installEventFilter(m_events.get());
        QObject::connect(combo, &QComboBox::activated, m_events.get(), [this](int index) {
            // Ignored while sincronizaBuscApart is filling the combo (m_combo), without a data
            // module, or without a valid index.
            if (m_combo || !hasDM() || index < 0) return;
            const QString code = m_ctl.BuscApart->itemData(index).toString();
            TDM& d = DM();
            // The code kept in the item's data is located in MQryTBRecep, and only when it is
            // found is the board moved to it.
            if (d.MQryTBRecep.active() &&
                d.MQryTBRecep.locate(QStringLiteral("APA_CODAPARTAMENTO"), code,
                                     qv::db::LocateOptions{true, false}))
                BuscApartChange();
        });
    }
    for (QLabel* l : m_ctl.Imag)
        if (l) l->installEventFilter(m_events.get());
    // Made only once, even if CreateBoard runs again; it calls TimerHorariosTimer every second.
    if (!TimerHorarios) {
        TimerHorarios = new QTimer(m_events.get());
        TimerHorarios->setObjectName(QStringLiteral("TimerHorarios"));
        TimerHorarios->setInterval(1000);
        QObject::connect(TimerHorarios, &QTimer::timeout, m_events.get(),
                         [this] { TimerHorariosTimer(); });
        TimerHorarios->start();
    }
    // Without a data module at this point, the board does not listen to board events.
    if (hasDM()) listenToBoard(DM().boardEvents());
}

void PrincipalBoard::listenToBoard(qv::board::BoardEvents& eventos) {
    QObject* ctx = m_events.get();
    QObject::connect(&eventos, &qv::board::BoardEvents::rowsRebuilt, ctx,
                     [this](const QStringList& rooms) {
                         // A room without a tile: every tile is built afresh.
                         for (const QString& code : rooms)
                             if (ScrollApts && !TemTile(code)) {
                                 ScrollAptsFreeAll();
                                 break;
                             }
                         SetRefreshPendente(false);
                         RefreshTiles(rooms);
                     });
    QObject::connect(&eventos, &qv::board::BoardEvents::rebuildFinished, ctx,
                     [this] { FinalizaReconstrucao(); });
    QObject::connect(&eventos, &qv::board::BoardEvents::rowsRecomputed, ctx,
                     [this](const QStringList& rooms) { RefreshTiles(rooms); });
    QObject::connect(&eventos, &qv::board::BoardEvents::roomRemoved, ctx,
                     [this](const QString& code) {
                         if (QFrame* tile = quadro(code)) tile->deleteLater();
                     });
}

void PrincipalBoard::TimerHorariosTimer() {
    // The recompute waits while a user might be mid-action: no overdue rows, board buttons
    // disabled, a modal window up, or the board or main window disabled.
    if (!hasDM() || !DM().TemVencidos() || !BotoesLigados()) return;
    if (!onlyPermanentForms()) return;
    if (QWidget* w = janela(); w && !w->isEnabled()) return;
    if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink(); main && !main->windowEnabled())
        return;
    DM().RecalculaVencidos();
}

QWidget* PrincipalBoard::janela() const {
    // The board itself when it is also a widget; otherwise the window holding the rooms page, or
    // null when there is none.
    if (auto* w = dynamic_cast<QWidget*>(const_cast<PrincipalBoard*>(this))) return w;
    return m_ctl.Quartos ? m_ctl.Quartos->window() : nullptr;
}

bool PrincipalBoard::onlyPermanentForms() const {
    return QApplication::activeModalWidget() == nullptr;
}

bool PrincipalBoard::windowActive() const {
    QWidget* w = janela();
    return w && w->isActiveWindow();
}

bool PrincipalBoard::grandeMarcado() const {
    return m_ctl.Grande && m_ctl.Grande->isChecked();
}

bool PrincipalBoard::normalMarcado() const {
    // Without a Normal item, the size counts as normal unless Grande is checked.
    if (m_ctl.Normal) return m_ctl.Normal->isChecked();
    return !grandeMarcado();
}

// The checked menu item decides; with none checked, the ModelIcon setting is used, and any value
// outside 0 to 2 is read as 0.
int PrincipalBoard::estilo() const {
    if (m_ctl.Personalizado && m_ctl.Personalizado->isChecked()) return 2;
    if (m_ctl.NovoModelo && m_ctl.NovoModelo->isChecked()) return 1;
    if (m_ctl.Classico && m_ctl.Classico->isChecked()) return 0;
    const int model = Componentes().ConfigInt(QStringLiteral("ModelIcon"));
    return model >= 0 && model <= 2 ? model : 0;
}

QFrame* PrincipalBoard::quadro(const QString& codigo) const {
    if (!ScrollApts || !ScrollApts->widget()) return nullptr;
    // The index leaves a tile when its room does (CreateApts, ScrollAptsFreeAll).
    QFrame* tile = m_tiles.value(codigo);
    // A tile counts only while it is a child of the current box, so an index entry left from a
    // freed box answers null.
    return tile && tile->parentWidget() == ScrollApts->widget() ? tile : nullptr;
}

QFrame* PrincipalBoard::Tile(const QString& codigo) const {
    // Asking for a tile makes its parts if the tile has none, but never during a build (AptsCreate
    // false).
    QFrame* tile = quadro(codigo);
    // Asked for, a tile has its parts, whether or not it has been seen.
    if (auto* t = dynamic_cast<BoardTile*>(tile); t && !t->feito() && AptsCreate)
        const_cast<PrincipalBoard*>(this)->criaPartes({t});
    return tile;
}

bool PrincipalBoard::TemTile(const QString& codigo) const {
    return quadro(codigo) != nullptr;
}

bool PrincipalBoard::BotoesLigados() const {
    if (m_ctl.Notebook) return m_ctl.Notebook->isEnabled();
    return !m_ctl.Quartos || m_ctl.Quartos->isEnabled();
}

// ------------------------------------------------------------------------------------------
// Tiles

QColor PrincipalBoard::corSimples(const QWidget* tile) const {
    // The plain tile colour is the top panel's background when that control exists, otherwise the
    // tile's own Midlight.
    return m_ctl.PanelQuadTop ? m_ctl.PanelQuadTop->palette().color(QPalette::Window)
                              : tile->palette().color(QPalette::Midlight);
}

// Highlighted means a Base background and a raised 2-pixel panel; plain means corSimples with no
// frame. The qvRealcado property and m_realcados record the state for PanelAptoExit and
// RefreshTiles.
void PrincipalBoard::realca(QFrame* tile, bool on) {
    if (!tile) return;
    QPalette p = tile->palette();
    p.setColor(QPalette::Window, on ? tile->palette().color(QPalette::Base) : corSimples(tile));
    tile->setPalette(p);
    tile->setFrameStyle(on ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    tile->setLineWidth(on ? 2 : 0);
    tile->setProperty("qvRealcado", on);
    if (on)
        m_realcados.insert(tile);
    else
        m_realcados.remove(tile);
}

QFrame* PrincipalBoard::criaTile(QWidget* box, const QString& code, const QRect& geometry,
                                 const QString& dica) {
    auto* tile = new BoardTile(box);
    // "Panel" plus the room code: every mid(5) on the board strips these five letters to read the
    // code back.
    tile->setObjectName(QStringLiteral("Panel") + code);
    tile->setGeometry(geometry);
    tile->setAutoFillBackground(true);
    tile->setFocusPolicy(Qt::StrongFocus);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setToolTip(dica);
    tile->installEventFilter(m_events.get());
    return tile;
}

void PrincipalBoard::carregaImagem(QLabel* image, const QString& nome, const QString& holder,
                                   bool opaco) {
    if (!image) return;
    // opaco keeps a custom picture whole; otherwise its bottom-left colour is masked out.
    if (estilo() == 2) {
        // Custom pictures come from the holders the system images window fills.
        const QPixmap pm = !holder.isEmpty() ? customImage(holder) : QPixmap();
        if (!pm.isNull()) setPicture(image, opaco ? pm : transparent(pm));
        return;
    }
    const int item = CompFileStore::GetStoredItem(
        nome, estilo() == 1 ? TPictureStyle::NovoModelo : TPictureStyle::Classico);
    // The file store does not change during the run: each item is read once.
    static QHash<int, QPixmap> loaded;
    auto it = loaded.constFind(item);
    // A picture part already showing this very pixmap is left untouched.
    if (it != loaded.constEnd() && !it->isNull() && dynamic_cast<const TilePicture*>(image) &&
        static_cast<const TilePicture*>(image)->picture.cacheKey() == it->cacheKey())
        return;  // the picture it shows
    if (it == loaded.constEnd()) {
        // BmpOrGif fills a throwaway label, whose pixmap is then taken and masked.
        QLabel loader;
        QPixmap pm;
        try {
            if (Componentes().BmpOrGif(&loader, item)) pm = transparent(loader.pixmap());
        } catch (const std::exception& e) {
            qWarning("Room board: picture %s: %s", qPrintable(nome), e.what());
        }
        it = loaded.insert(item, pm);
    }
    if (!it->isNull()) setPicture(image, *it);
}

// The fields of the board table the tiles show, found once per build.
struct PrincipalBoard::TileFields {
    // Holds a reference to the dataset, so it must not outlive it; it is built once per pass so
    // that each cell is found by name without scanning the field list.
    const qv::db::Dataset& m;
    QHash<QByteArray, const qv::db::Field*> f;  // by name; the first of a name
    explicit TileFields(const qv::db::Dataset& ds) : m(ds) {
        for (const qv::db::Field* field : ds.fields()) {
            const QByteArray name = field->fieldName().toLatin1();
            // When two fields share a name, the first one wins.
            if (!f.contains(name)) f.insert(name, field);
        }
    }
    QVariant value(int row, const char* name) const {
        // The name is wrapped without copying, just for the hash lookup; an unknown name gives a
        // null QVariant.
        const qv::db::Field* field =
            f.value(QByteArray::fromRawData(name, qsizetype(strlen(name))));
        return field ? m.valueAt(row, *field) : QVariant();
    }
};

void PrincipalBoard::preencheTile(const TileFields& f, QFrame* frame, int row, bool novo) {
    auto* tile = dynamic_cast<BoardTile*>(frame);
    // Tiles without parts are skipped; fazPartes fills them from their row once their parts are
    // made.
    if (!tile || !tile->feito()) return;  // filled when its parts are made
    auto value = [&](const char* name) { return f.value(row, name); };
    auto child = [&](const char* prefix) { return tile->part(prefix); };

    if (QLabel* l = child("DBApart")) l->setText(value("APA_APARTAMENTO").toString());
    // Each hint entry names a part, the column for its tooltip and, optionally, a column deciding
    // whether the part shows.
    for (const qv::board::TileHint& h : qv::board::kTileHints)
        if (QLabel* l = child(h.part)) {
            l->setToolTip(value(h.hint).toString());
            if (h.visible) l->setVisible(value(h.visible).toBool());
        }
    if (QLabel* l = child("DBCateg")) l->setText(value("CAT_CATEGORIA").toString());
    if (QLabel* l = child("Hospede")) {
        l->setText(value("HospedeCaption").toString());
        cabeNaLargura(l);
    }
    if (QLabel* l = child("Image")) {
        const QVariant pic = value("ImagePicture");
        if (!pic.isNull()) {
            const int n = pic.toInt();
            carregaImagem(l, QStringLiteral("Image") + QString::number(n), roomHolder(n),
                          estilo() == 2 && FundoPersonalizado(n));
        }
    }
    if (QLabel* l = child("ImageBlock")) {
        const QVariant pic = value("ImageBlockPicture");
        if (!pic.isNull()) {
            const int n = pic.toInt();
            carregaImagem(l, QStringLiteral("ImageBlock") + QString::number(n), roomHolder(n));
        }
    }
    // Icons are reloaded for a new tile, during a style reload, or in the custom style; otherwise
    // they keep the pictures they have.
    const bool reload = novo || ReloadIconStyle || estilo() == 2;
    for (const IconDef& i : kIcons) {
        QLabel* l = child(i.prefix);
        if (!l) continue;
        if (reload) carregaImagem(l, QLatin1String(i.prefix), QLatin1String(i.holder));
    }
}

void PrincipalBoard::fazPartes(QFrame* frame, const TileFields& f, int row) {
    auto* tile = dynamic_cast<BoardTile*>(frame);
    if (!tile || tile->feito()) return;
    // The room code, with the "Panel" prefix stripped.
    const QString code = tile->objectName().mid(5);
    for (int i = 0; i < kParts; ++i) {
        const ChildDef& c = kChildren[i];
        // Captions become plain QLabels and pictures become TilePictures, so that fitPicture
        // rescales only the latter.
        QLabel* l = c.label ? new QLabel(tile) : new TilePicture(tile);
        l->setObjectName(QLatin1String(c.prefix) + code);
        l->setGeometry(partGeometry(c, tile->size()));
        l->setAlignment(Qt::AlignCenter);
        l->installEventFilter(m_events.get());
        tile->parts[size_t(i)] = l;
    }
    preencheTile(f, tile, row, true);
    // Parts made on a tile already shown are shown as the tile would show them.
    if (tile->isVisible())
        for (QLabel* l : tile->parts)
            if (!l->testAttribute(Qt::WA_WState_ExplicitShowHide)) l->show();
}

void PrincipalBoard::criaPartes(const QList<QFrame*>& tiles) {
    if (tiles.isEmpty() || !hasDM()) return;
    const qv::db::Dataset& m = DM().MQryTBRecep;
    const int count = m.active() ? m.recordCount() : 0;
    // A row count that differs from m_ordem means a rebuild is under way and row numbers would not
    // match, so nothing is made.
    if (m_ordem.size() != count) return;  // the tiles are being built afresh
    std::optional<TileFields> fields;
    for (QFrame* tile : tiles) {
        const int row = int(m_ordem.indexOf(tile->objectName().mid(5)));
        if (row < 0) continue;
        // TileFields is built only once some tile actually needs it.
        if (!fields) fields.emplace(m);
        fazPartes(tile, *fields, row);
    }
}

void PrincipalBoard::criaPartesVisiveis() {
    // During a build (AptsCreate false), no parts are made from here.
    if (!ScrollApts || !ScrollApts->widget() || !AptsCreate) return;
    const QWidget* box = ScrollApts->widget();
    // The box sits at minus the scroll offset, so -pos is its point at the viewport's top-left;
    // scrolled 300 down, the tiles in sight are those between y 300 and 300 plus the viewport
    // height.
    const QRect seen(-box->pos(), ScrollApts->viewport()->size());
    QList<QFrame*> tiles;
    for (const QString& code : std::as_const(m_ordem))
        if (auto* t = dynamic_cast<BoardTile*>(quadro(code));
            t && !t->feito() && t->geometry().intersects(seen))
            tiles << t;
    criaPartes(tiles);
}

void PrincipalBoard::CreateApts(bool Repos) {
    if (!hasDM() || !m_ctl.Quartos) return;
    TDM& d = DM();
    qv::db::Dataset& m = d.MQryTBRecep;
    const bool existing = !ScrollApts.isNull();
    // A first build always uses kNormal; if Grande is checked, grandeDepois makes the last step a
    // second build with Repos.
    const bool grandeDepois = !existing && grandeMarcado();
    const Metric metric = (!existing || normalMarcado()) ? kNormal : kGrande;
    if (!existing) {
        ScrollApts = new QScrollArea(m_ctl.Quartos);
        ScrollApts->setObjectName(QStringLiteral("ScrollApts"));
        // Not resizable: the box is sized by hand to the tiles' bounds at the end of the build.
        ScrollApts->setWidgetResizable(false);
        ScrollApts->setFrameShape(QFrame::NoFrame);
        auto* client = new QWidget;
        client->setObjectName(QStringLiteral("ScrollAptsClient"));
        ScrollApts->setWidget(client);
        // Tiles that come into sight get their parts.
        ScrollApts->viewport()->installEventFilter(m_events.get());
        // Scrolling either way brings new tiles into sight, which then get their parts.
        for (QScrollBar* bar : {ScrollApts->verticalScrollBar(), ScrollApts->horizontalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, m_events.get(),
                             [this] { criaPartesVisiveis(); });
        if (!m_ctl.Quartos->layout()) {
            auto* l = new QVBoxLayout(m_ctl.Quartos);
            l->setContentsMargins(0, 0, 0, 0);
        }
        m_ctl.Quartos->layout()->addWidget(ScrollApts);
        ScrollApts->show();
        // Activating the layout now gives the scroll area its width before Repos counts columns
        // below.
        m_ctl.Quartos->layout()->activate();
    }
    QWidget* client = ScrollApts->widget();
    // The texts' face and colour and the plain background are the box's, so the tiles and their
    // parts take them as they are made (the pictures have no text to show them); the parts take
    // their tile's cursor too.
    client->setFont(tileFont());
    QPalette black = client->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Window, corSimples(client));
    client->setPalette(black);

    int columns = metric.columns, spare = 0;
    QWidget* w = janela();
    // Columns are fitted to the box only with Repos and a window at least 799 wide. A box 800 wide
    // with kNormal gives 6 columns (800/127) and a spare of 800 - 762 - 10 = 28, so each tile
    // grows by 28/6 = 4 both ways.
    if (Repos && w && w->width() >= 799) {
        const int boxWidth = ScrollApts->width();
        columns = qMax(1, boxWidth / metric.step);
        spare = boxWidth - columns * metric.step - 10;
    }
    const int extra = spare > 0 ? spare / columns : 0;

    // While false, criaPartesVisiveis, Tile, the selection handlers and the highlight logic do
    // nothing, so nothing runs against a half-built board.
    AptsCreate = false;
    const bool active = m.active();
    const int count = active ? m.recordCount() : 0;
    const TileFields fields(m);
    QSet<QFrame*> used;
    QWidget* previous = nullptr;
    int top = 0, column = 1;
    QFrame* last = nullptr;
    // Set before the loop, so criaPartes can map each tile to its row while the tiles are being
    // made.
    m_ordem = codigosDasLinhas();
    const QRect seen(-client->pos(), ScrollApts->viewport()->size());  // the box's part in sight
    QString dica;                                                      // the new tiles' hint
    for (int row = 0; row < count; ++row) {
        const QString& code = m_ordem.at(row);
        QFrame* tile = quadro(code);
        const bool novo = tile == nullptr;
        // Existing tiles keep their place unless this is a first build or a Repos; new tiles are
        // always placed. The column count advances only for placed tiles.
        if (novo || !existing || Repos) {
            const int width = metric.width + extra, height = metric.height + extra;
            // The first column starts at x 1; every other tile starts one pixel past the last
            // tile's right edge.
            const int x = column == 1 ? 1 : (last ? last->x() + width + 1 : 1);
            const QRect place(x, top, width, height);
            if (novo) {
                // The hint is registered for translation once per build, at the first new tile.
                if (dica.isNull())
                    dica = Componentes().CadastraLang(
                        QStringLiteral("Clique sobre o apartamento para seleciona-lo"));
                tile = criaTile(client, code, place, dica);
                m_tiles.insert(code, tile);
                // In sight, a tile gets its parts before it is shown (and shows them with it).
                if (place.intersects(seen)) fazPartes(tile, fields, row);
            } else {
                tile->setGeometry(place);
                relayoutChildren(tile);
            }
            // With 6 columns, after the sixth tile the column returns to 1 and the next row starts
            // one pixel below this row's tiles.
            if (++column > columns) {
                column = 1;
                top = place.y() + height + 1;
            }
        }
        used.insert(tile);
        last = tile;
        if (!novo) {  // a new tile is made plain and filled with its parts
            realca(tile, false);
            preencheTile(fields, tile, row, !existing);
        }
        if (novo) tile->show();  // shown once placed and filled
        // The tab order follows the dataset's row order.
        if (previous) QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    // A tile whose room left the board goes with it.
    for (QFrame* t : client->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (dynamic_cast<BoardTile*>(t) && !used.contains(t)) {
            if (PanelName == t) PanelName = nullptr;
            m_realcados.remove(t);
            m_tiles.remove(t->objectName().mid(5));
            t->hide();
            t->setObjectName(QString());
            t->deleteLater();
        }
    QRect bounds;
    for (QFrame* t : used) bounds |= t->geometry();
    // right() and bottom() are the last pixel inside the bounds, so adding 2 leaves one spare
    // pixel after the last tile.
    client->resize(bounds.right() + 2, bounds.bottom() + 2);
    AptsCreate = true;
    // The tiles in sight get their parts now; the others when they come into sight or are
    // asked for.
    criaPartesVisiveis();

    // Called without a set of rooms, so every combo line is rewritten.
    sincronizaBuscApart();
    // The current room keeps its highlight across builds.
    if (count > 0)
        if (QFrame* tile = quadro(m.field(QStringLiteral("APA_CODAPARTAMENTO")).asString())) {
            realca(tile, true);
            PanelName = tile;
        }
    BuscApartChange();
    // The second build of a first build made with Grande checked; by then a box exists, so it uses
    // kGrande and fits the columns.
    if (grandeDepois) CreateApts(true);
}

QStringList PrincipalBoard::codigosDasLinhas() const {
    // The rooms' codes in dataset row order; empty without a data module or an open dataset.
    QStringList out;
    if (!hasDM()) return out;
    const qv::db::Dataset& m = DM().MQryTBRecep;
    if (!m.active()) return out;
    const qv::db::Field& f = m.field(QStringLiteral("APA_CODAPARTAMENTO"));
    const int count = m.recordCount();
    out.reserve(count);
    for (int row = 0; row < count; ++row) out << m.valueAt(row, f).toString();
    return out;
}

void PrincipalBoard::RefreshTiles(const QStringList& rooms) {
    // The named rooms are refreshed in place while the board still matches the dataset (same row
    // count, a tile for every named room); otherwise it falls back to CreateApts(false).
    if (!hasDM() || !m_ctl.Quartos) return;
    qv::db::Dataset& m = DM().MQryTBRecep;
    const int count = m.active() ? m.recordCount() : 0;
    bool kept = ScrollApts && m_ordem.size() == count;
    for (int i = 0; kept && i < rooms.size(); ++i) kept = quadro(rooms.at(i)) != nullptr;
    if (!kept) {
        CreateApts(false);
        return;
    }
    AptsCreate = false;
    if (!rooms.isEmpty()) {
        const QSet<QString> changed(rooms.cbegin(), rooms.cend());
        const QStringList ordem = codigosDasLinhas();
        const TileFields fields(m);
        for (int row = 0; row < count; ++row)
            if (changed.contains(ordem.at(row)))
                preencheTile(fields, quadro(ordem.at(row)), row, false);
        // When a room moved to another row, the tab order and m_ordem follow the new order and
        // every combo line is rewritten; otherwise only the changed rooms' lines are.
        if (ordem != m_ordem) {
            // A room moved on the board: the tab order follows the rows.
            QWidget* previous = nullptr;
            for (const QString& code : ordem) {
                QFrame* tile = quadro(code);
                if (previous && tile) QWidget::setTabOrder(previous, tile);
                if (tile) previous = tile;
            }
            m_ordem = ordem;
            sincronizaBuscApart();
        } else {
            sincronizaBuscApart(&changed);
        }
    } else {
        // No rooms named: no line changes, and the combo only re-selects the current row.
        const QSet<QString> none;
        sincronizaBuscApart(&none);
    }
    // The current room's tile alone is highlighted.
    QFrame* current =
        count > 0 ? quadro(m.field(QStringLiteral("APA_CODAPARTAMENTO")).asString()) : nullptr;
    // Iterated over a copy, because realca removes entries from m_realcados.
    const QSet<QFrame*> highlighted = m_realcados;
    for (QFrame* t : highlighted)
        if (t != current) realca(t, false);
    AptsCreate = true;
    if (current) {
        realca(current, true);
        PanelName = current;
    }
    BuscApartChange();
}

void PrincipalBoard::ScrollAptsFreeAll() {
    try {
        if (ScrollApts) {
            // The box is hidden, taken out of its layout and renamed at once, then deleted later.
            // Clearing the indexes makes quadro answer null for every code until CreateApts builds
            // a new box.
            QScrollArea* box = ScrollApts;
            box->hide();
            if (box->parentWidget() && box->parentWidget()->layout())
                box->parentWidget()->layout()->removeWidget(box);
            box->setObjectName(QString());
            box->deleteLater();
        }
    } catch (...) {
    }
    ScrollApts = nullptr;
    PanelName = nullptr;
    m_tiles.clear();
    m_ordem.clear();
    m_realcados.clear();
}

bool PrincipalBoard::FormResizeTiles(bool& AjustaTela, bool maximizado, bool minimizado) {
    // Rebuilds with fitted columns only while AjustaTela is set, and clears it, so the caller must
    // set it again for the next resize. When not maximized, it acts only while the vertical scroll
    // bar shows. Returns whether it rebuilt.
    if (!AptsCreate || !AjustaTela || !ScrollApts || minimizado) return false;
    if (!maximizado && !ScrollApts->verticalScrollBar()->isVisible()) return false;
    AjustaTela = false;
    CreateApts(true);
    return true;
}

// ------------------------------------------------------------------------------------------
// Selection

void PrincipalBoard::PanelAptoEnter(QFrame* tile) {
    // Moves the dataset to the tile's room and the highlight to the tile, in that order.
    if (!AptsCreate || !tile || !hasDM()) return;
    if (PanelName && PanelName != tile) realca(PanelName, false);
    DM().MQryTBRecep.locate(QStringLiteral("APA_CODAPARTAMENTO"), tile->objectName().mid(5),
                            qv::db::LocateOptions{true, false});
    realca(tile, true);
    PanelName = tile;
    const QSet<QString> none;  // the lines are as the last build left them
    sincronizaBuscApart(&none);
}

void PrincipalBoard::PanelAptoExit(QFrame* tile) {
    // The tile left is the one to unhighlight next, when it is the highlighted one (a click does
    // not always move the keyboard focus).
    if (AptsCreate && tile && tile->property("qvRealcado").toBool()) PanelName = tile;
}

void PrincipalBoard::PanelAptoItemClick(QWidget* item) {
    if (!AptsCreate || !item) return;
    auto* tile = qobject_cast<QFrame*>(item->parentWidget());
    // Only when the tile lacks focus; a focused tile was already selected by its FocusIn.
    if (dynamic_cast<BoardTile*>(tile) && !tile->hasFocus()) PanelAptoEnter(tile);
}

void PrincipalBoard::BuscApartChange() {
    // Follows the dataset's current row, but only while the board window is active.
    if (!AptsCreate || !hasDM() || !ScrollApts || !windowActive()) return;
    qv::db::Dataset& m = DM().MQryTBRecep;
    if (!m.active() || m.isEmpty()) return;
    QFrame* tile = quadro(m.field(QStringLiteral("APA_CODAPARTAMENTO")).asString());
    if (!tile) return;
    if (PanelName && PanelName != tile) realca(PanelName, false);
    realca(tile, true);
    PanelName = tile;
    const QSet<QString> none;  // the lines are as the last build left them
    sincronizaBuscApart(&none);
    if (m_ctl.Notebook && m_ctl.Notebook->currentWidget() &&
        m_ctl.Notebook->currentWidget()->objectName() == QLatin1String("Mapa"))
        moveMapToRow(m.recNo() + 1);
}

void PrincipalBoard::BuscApartExit() {
    if (!AptsCreate || !hasDM() || !ScrollApts || !windowActive()) return;
    // Focus goes to the current room's tile only while the rooms page is showing.
    if (m_ctl.Notebook && m_ctl.Notebook->currentWidget() != m_ctl.Quartos) return;
    qv::db::Dataset& m = DM().MQryTBRecep;
    if (!m.active() || m.isEmpty()) return;
    if (QFrame* tile = quadro(m.field(QStringLiteral("APA_CODAPARTAMENTO")).asString()))
        tile->setFocus();
}

void PrincipalBoard::DBCtrlGridDblClick() {
    // A double click checks in only while the board buttons are enabled.
    if (BotoesLigados()) checkIn();
}

void PrincipalBoard::mostraMenu(QFrame* tile, const QPoint& pos) {
    // A right click first selects the tile, so the menu acts on that room.
    PanelAptoEnter(tile);
    if (m_ctl.MainPopupMenu) m_ctl.MainPopupMenu->popup(pos);
}

void PrincipalBoard::sincronizaBuscApart(const QSet<QString>* rooms) {
    // A null set rewrites every line; a set rewrites only the lines of those codes; an empty set
    // rewrites none and only re-selects. A changed row count always forces a full rewrite.
    QComboBox* combo = m_ctl.BuscApart;
    if (!combo || !hasDM()) return;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    qv::db::Dataset& m = DM().MQryTBRecep;
    if (!model || !m.active()) return;
    m_combo = true;
    const int count = m.recordCount();
    // Given the rooms that changed, the others' lines are left as they are.
    if (model->rowCount() != count) {
        model->setRowCount(count);
        rooms = nullptr;
    }
    const TileFields fields(m);
    auto text = [&](int row, const char* f) { return fields.value(row, f).toString(); };
    for (int row = 0; row < count && (!rooms || !rooms->isEmpty()); ++row) {
        const QString code = text(row, "APA_CODAPARTAMENTO");
        if (rooms && !rooms->contains(code)) continue;
        const QString cols[3] = {text(row, "APA_APARTAMENTO"), text(row, "CAT_CATEGORIA"),
                                 Componentes().CadastraLang(text(row, "APA_SITUACAO"))};
        for (int c = 0; c < 3; ++c) {
            QStandardItem* it = model->item(row, c);
            if (!it) model->setItem(row, c, it = new QStandardItem);
            // A text is set only when it differs, so unchanged cells do not change the model.
            if (it->text() != cols[c]) it->setText(cols[c]);
            it->setData(code, Qt::UserRole);
        }
    }
    // The combo row equals the dataset's current row, or -1 on an empty dataset; m_combo stays
    // true across this to guard the activated handler.
    combo->setCurrentIndex(count > 0 ? m.currentRow() : -1);
    m_combo = false;
}

// ------------------------------------------------------------------------------------------
// Commands

void PrincipalBoard::BitBtn19Click() {
    // A pending refresh rebuilds the tiles from a reopened query; otherwise only the rooms' data
    // is cleared.
    if (refreshPending())
        AtualizaInfApartExecute();
    else
        LimpaInfoQuartos();
    showRoomsPage();
}

void PrincipalBoard::AtualizaInfApartExecute() {
    // All tiles are dropped first, so the next refresh finds no box and builds every tile afresh.
    ScrollAptsFreeAll();
    if (hasDM()) DM().FechaAbre(DM().QryTBRecep);
}

void PrincipalBoard::LimpaInfoQuartos() {
    if (hasDM()) DM().LimpaInfoQuartos();
}

void PrincipalBoard::SetRefreshPendente(bool visivel) {
    showRefreshPending(visivel);
}

void PrincipalBoard::FinalizaReconstrucao() {
    if (m_ctl.Notebook && m_ctl.Notebook->currentWidget() &&
        m_ctl.Notebook->currentWidget()->objectName() == QLatin1String("Mapa"))
        rebuildMap();
    QWidget* w = janela();
    // The board window is reactivated only with no modal window up and the application already
    // active, so it does not pull focus from another program.
    if (onlyPermanentForms() && w && w->isVisible() && QApplication::activeWindow())
        w->activateWindow();
}

void PrincipalBoard::NormalClick(QObject* Sender) {
    // Handles both the size items and the style items, told apart by the action's object name.
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item) return;
    TComponentes& c = Componentes();
    const QString name = item->objectName();
    const bool tamanho = name == QLatin1String("Normal") || name == QLatin1String("Grande");
    const int previous = c.ConfigInt(QStringLiteral("ModelIcon"));
    // Puts the checks back on the saved size and on the style read before the click.
    auto restore = [&] {
        // The checks follow the settings again (a refused or cancelled choice changes nothing).
        marca(c.ConfigInt(QStringLiteral("RoomIconSize")) == 1 ? m_ctl.Grande : m_ctl.Normal,
              {m_ctl.Normal, m_ctl.Grande});
        marca(previous == 1   ? m_ctl.NovoModelo
              : previous == 2 ? m_ctl.Personalizado
                              : m_ctl.Classico,
              {m_ctl.Classico, m_ctl.NovoModelo, m_ctl.Personalizado});
    };
    // A refused gate leaves the settings untouched and the checks restored.
    if (!c.PassaGate(QStringLiteral("CustomizaoQuartos"),
                     QStringLiteral("Acessou o ítem \"Customização dos Ícones dos quartos\" no "
                                    "menu \"Configurações\" o usuário: "))) {
        restore();
        return;
    }
    const int tag = tagOf(name);
    // Size items and the classic and new styles are checked at once; the custom style is checked
    // only after its window is accepted.
    if (tag == 0 || tag == 1) {
        if (tamanho)
            marca(item, {m_ctl.Normal, m_ctl.Grande});
        else
            marca(item, {m_ctl.Classico, m_ctl.NovoModelo, m_ctl.Personalizado});
    }
    if (tamanho) {
        // A size choice writes RoomIconSize, rebuilds and stops here.
        c.WriteSetting(QStringLiteral("Config"), QStringLiteral("RoomIconSize"),
                       QString::number(tag));
        RecarregaIcones();
        return;
    }
    if (tag == 0 || tag == 1) {
        c.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"), QString::number(tag));
    } else if (tag == 2) {
        // The custom style is saved only if the images window is accepted; otherwise the checks go
        // back.
        if (chooseSystemImages()) {
            marca(item, {m_ctl.Classico, m_ctl.NovoModelo, m_ctl.Personalizado});
            c.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"),
                           QStringLiteral("2"));
            RecarregaIcones();
        } else {
            restore();
        }
    }
    // Any tag that differs from the style read at entry reloads the icons, whichever branch ran
    // above.
    if (tag != previous) RecarregaIcones();
}

bool PrincipalBoard::chooseSystemImages() {
    return Componentes().WinImagesSystem();
}

QPixmap PrincipalBoard::customImage(const QString& holder) const {
    return Componentes().ImagemPersonalizada(holder);
}

void PrincipalBoard::Imag1DblClick() {
    // A double click on the legend opens the custom icon choice, as its menu item would.
    NormalClick(m_ctl.Personalizado);
}

void PrincipalBoard::RecarregaIcones() {
    CarregaLegenda();
    // While set, preencheTile reloads every tile's icons during the rebuild; it is cleared right
    // after.
    ReloadIconStyle = true;
    CreateApts(true);
    ReloadIconStyle = false;
}

void PrincipalBoard::CarregaLegenda() {
    TComponentes& c = Componentes();
    const int style = estilo();
    // In the custom style, the five legend pictures come from the holders, and MPortas, when
    // nonzero, picks the legend size.
    if (style == 2) {
        const char* const holders[] = {"ImgAberto", "ImgFechado", "ImgReservado", "ImgLimpeza",
                                       "ImgLimpezaOcupado"};
        for (int i = 0; i < 5; ++i)
            if (m_ctl.Imag[i]) {
                const QPixmap pm = customImage(QLatin1String(holders[i]));
                if (!pm.isNull()) m_ctl.Imag[i]->setPixmap(pm);
            }
        const int portas =
            c.ReadSetting(QStringLiteral("ImagesSystem"), QStringLiteral("MPortas")).toInt();
        if (portas != 0) RedimensionaLegenda(portas);
        return;
    }
    const TPictureStyle s = style == 1 ? TPictureStyle::NovoModelo : TPictureStyle::Classico;
    for (int i = 0; i < 5; ++i) {
        QLabel* l = m_ctl.Imag[i];
        if (!l) continue;
        QLabel loader;
        try {
            // Each legend picture is the stored item Imag1 to Imag5 of the style; one that fails
            // is logged and the rest still load.
            if (c.BmpOrGif(&loader,
                           CompFileStore::GetStoredItem(QStringLiteral("Imag%1").arg(i + 1), s)))
                l->setPixmap(transparent(loader.pixmap()));
        } catch (const std::exception& e) {
            qWarning("Room board: legend picture %d: %s", i + 1, e.what());
        }
    }
    if (style == 1) RedimensionaLegenda(1);
}

void PrincipalBoard::RedimensionaLegenda(int Modelo) {
    // Modelo 1 fits the pictures to the first legend label's size; any other value fits them to 27
    // by 25, keeping their proportions.
    QSize box(27, 25);
    if (Modelo == 1 && m_ctl.Imag[0]) box = m_ctl.Imag[0]->size();
    for (QLabel* l : m_ctl.Imag) {
        if (!l) continue;
        const QPixmap pm = l->pixmap();
        if (!pm.isNull())
            l->setPixmap(pm.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

bool PrincipalBoard::FundoPersonalizado(int Picture) const {
    const TComponentes& c = Componentes();
    const QString section = QStringLiteral("ImagesSystem");
    QString key = QStringLiteral("CFundo");
    // With CPersSel on, the key gets a number: picture 1 reads CFundo2 and picture 5 reads
    // CFundo5. An unset key gives false.
    if (c.ReadSetting(section, QStringLiteral("CPersSel")).toBool())
        key += QString::number(Picture < 4 ? Picture + 1 : Picture);
    const QString text = c.RegIniCtrl.readString(section, key);
    if (text.isEmpty()) return false;
    return c.RegIniCtrl.readBool(section, key);
}

void PrincipalBoard::BuscHospPadraoClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item) return;
    TComponentes& c = Componentes();
    // Refused by the gate, the checks go back to the SearchHosp setting; otherwise the clicked
    // item is checked and its tag written.
    if (!c.PassaGate(QStringLiteral("BuscaHospedes"),
                     QStringLiteral("Acessou o ítem \"Busca de Hospedes\" no menu "
                                    "\"Configurações/Janelas de Busca\" o usuário: "))) {
        marca(c.ConfigInt(QStringLiteral("SearchHosp")) == 1 ? m_ctl.BuscHospSimpl
                                                             : m_ctl.BuscHospPadrao,
              {m_ctl.BuscHospPadrao, m_ctl.BuscHospSimpl});
        return;
    }
    const int tag = tagOf(item->objectName());
    if (tag == 0 || tag == 1) marca(item, {m_ctl.BuscHospPadrao, m_ctl.BuscHospSimpl});
    c.WriteSetting(QStringLiteral("Config"), QStringLiteral("SearchHosp"), QString::number(tag));
}

void PrincipalBoard::BuscFechPadraoClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item) return;
    TComponentes& c = Componentes();
    // As with the guest search: a refused gate restores the checks from SearchFech; otherwise the
    // choice is written.
    if (!c.PassaGate(QStringLiteral("BuscaFechamentos"),
                     QStringLiteral("Acessou o ítem \"Busca de Fechamentos\" no menu "
                                    "\"Configurações/Janelas de Busca\" o usuário: "))) {
        marca(c.ConfigInt(QStringLiteral("SearchFech")) == 1 ? m_ctl.BuscFechSimpl
                                                             : m_ctl.BuscFechPadrao,
              {m_ctl.BuscFechPadrao, m_ctl.BuscFechSimpl});
        return;
    }
    const int tag = tagOf(item->objectName());
    if (tag == 0 || tag == 1) marca(item, {m_ctl.BuscFechPadrao, m_ctl.BuscFechSimpl});
    c.WriteSetting(QStringLiteral("Config"), QStringLiteral("SearchFech"), QString::number(tag));
}
