/*
 * Shows a room-by-day map: a table model built from a map result, a delegate that paints each day
 * cell in two halves, clickable colour swatches, and a top panel of date pickers and filter boxes.
 * A click on OK or on a filter box runs CriaMapaGrid, which couples the ticks, corrects the
 * period, builds and writes the map through the data module, fills the RegMap table, loads the
 * model and sizes the columns, then reports the ticked categories through categoriesChanged.
 * Clicking a day cell fills the two detail panels below with each half's status, guest and times.
 * Colours live in the Shapes array, are read from and written to one settings section, and reach
 * the delegate through callbacks that ask the page at every paint.
 */
#include "shell/map/MapaPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/DMData.h"
#include "data/map/MapColours.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Translate.h"

using qv::ui::lang;
namespace m = qv::map;

namespace qv::mapview {

namespace {

// Upper-cases only the first character and lower-cases the rest, so a short day name in capitals
// or lower case comes out as "Seg."; an empty string is returned as it is.
QString capitalised(const QString& s) {
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
}

// The shapes: object name, settings key and design colour.
struct ShapeDef {
    // Serves both as the shape's object name and as its key in the settings section.
    const char* name;
    // Colour text read by colourFromText at construction; it stays the shape's colour, and becomes
    // the stored one, when settings hold nothing valid.
    const char* design;
};
// Indexed by the colour constants (m::LV, m::Ocup and so on): Shapes[i], the legend and the
// shown[] table in MapShapeMouseUp all rely on this order, and std::array pins the length to
// ColourCount.
constexpr std::array<ShapeDef, m::ColourCount> kShapes{{{"MapShapeLV", "$00FFFFD5"},
                                                        {"MapShapeOcup", "$00181C3D"},
                                                        {"MapShapeRes", "$004080FF"},
                                                        {"MapShapeEx", "$004A4AFF"},
                                                        {"MapShapeRC", "clRed"},
                                                        {"MapShapeML", "clYellow"},
                                                        {"MapShapeCH", "$00B9C9E3"}}};

// Settings section under which each shape's colour is kept by its name.
const QString kSection = QStringLiteral("ShapeColors");

// Linear search of a short literal list of cell types, used to choose which detail panel gets
// what.
bool inList(int type, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

// ------------------------------------------------------------------------------------ model

void MapaGridModel::setMap(const m::MapResult& map, const QString& roomCaption) {
    // All vectors are rebuilt between beginResetModel and endResetModel, so attached views never
    // read a half-cleared model.
    beginResetModel();
    m_period = map.period;
    m_caption = roomCaption;
    m_codes.clear();
    m_uhs.clear();
    m_cells.clear();
    m_rooms.clear();
    m_months.clear();
    m_days.clear();
    m_types.clear();
    // No columns when the period has no valid start; otherwise at least three, because columns 0
    // and 1 hold the code and the room caption and dates start at column 2. A lastColumn of 32
    // gives 33 columns. columnCount must compute the same number.
    const int columns = m_period.first.isValid() ? std::max(3, m_period.lastColumn() + 1) : 0;
    const QLocale locale;
    for (int c = 0; c < columns; ++c) {
        // Empty strings for the first two columns keep m_months and m_days indexed directly by
        // column.
        if (c < 2) {
            m_months << QString();
            m_days << QString();
            continue;
        }
        const QDate d = m_period.dateOf(c);
        m_months << d.toString(QStringLiteral("MM/yyyy"));
        m_days << QString::number(d.day()) + QStringLiteral(" - ") +
                      capitalised(locale.dayName(d.dayOfWeek(), QLocale::ShortFormat));
    }
    // Only a capacity hint of eight cells per room; the hash grows past it as needed.
    m_cells.reserve(map.cells.isEmpty() ? 0 : map.cells.size() * 8);
    // One type row per room even when map.cells is shorter; such rooms keep every entry at -1.
    m_types.resize(map.rooms.size());
    for (int i = 0; i < map.rooms.size(); ++i) {
        const QString& code = map.rooms[i].code;
        m_codes << code;
        m_uhs << map.rooms[i].uh;
        QVector<qint8>& types = m_types[i];
        // -1 means no cell: data() then returns an invalid TypeRole and the delegate paints the
        // free colour.
        types.fill(-1, columns);
        if (i < map.cells.size())
            for (auto it = map.cells[i].cells.begin(); it != map.cells[i].cells.end(); ++it) {
                // m_cells keeps every cell by (room code, column), even one outside the column
                // range; only in-range columns reach the type grid. m_rooms gathers the codes of
                // rooms with at least one cell.
                m_cells.insert({code, it.key()}, it.value());
                m_rooms.insert(code);
                if (it.key() >= 0 && it.key() < columns) types[it.key()] = qint8(it.value().type);
            }
    }
    endResetModel();
}

// An empty result with the period keeps the date columns and titles while listing no rooms.
void MapaGridModel::clearMap(const m::Period& period, const QString& roomCaption) {
    m::MapResult empty;
    empty.period = period;
    setMap(empty, roomCaption);
}

int MapaGridModel::rowCount(const QModelIndex& parent) const {
    // Two header rows plus at least one room row, so an empty map still has three rows.
    return parent.isValid() ? 0 : 2 + std::max<int>(1, int(m_codes.size()));
}

int MapaGridModel::columnCount(const QModelIndex& parent) const {
    // Must agree with the column count computed in setMap, or views and m_types would disagree.
    if (parent.isValid() || !m_period.first.isValid()) return 0;
    return std::max(3, m_period.lastColumn() + 1);
}

// Rows 0 and 1 are the header rows; row r holds room r - 2, and any other row gives an empty code.
QString MapaGridModel::roomCode(int row) const {
    return row >= 2 && row - 2 < m_codes.size() ? m_codes[row - 2] : QString();
}

// Text for every position: months and days in the header rows of date columns, the caption and
// "---" over column 1, and the code and unit in columns 0 and 1 of room rows; value() gives an
// empty string past the end.
QString MapaGridModel::text(int column, int row) const {
    if (row == 0 && column >= 2) return m_months.value(column);
    if (row == 1 && column >= 2) return m_days.value(column);
    if (column == 1 && row == 0) return m_caption;
    if (column == 1 && row == 1) return QStringLiteral("---");
    if (row >= 2 && row - 2 < m_codes.size()) {
        if (column == 0) return m_codes[row - 2];
        if (column == 1) return m_uhs[row - 2];
    }
    return {};
}

// The pointer points into m_cells and is only valid until the next setMap or clearMap.
const m::Cell* MapaGridModel::cell(const QString& room, int column) const {
    auto it = m_cells.constFind({room, column});
    return it == m_cells.constEnd() ? nullptr : &it.value();
}

QVariant MapaGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.column(), index.row());
    // TypeRole only for room rows and date columns; a row or column beyond m_types, or a -1 entry,
    // gives an invalid variant.
    if (role == TypeRole && index.row() >= 2 && index.column() >= 2) {
        const int room = index.row() - 2;
        if (room >= m_types.size() || index.column() >= m_types[room].size()) return {};
        const int type = m_types[room][index.column()];
        return type >= 0 ? QVariant(type) : QVariant();
    }
    // Every cell, header rows included, is centred horizontally and aligned to the top.
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignHCenter | Qt::AlignTop);
    return {};
}

QVariant MapaGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) {
        // Joins the hidden month and day rows into the visible two-line column titles; column 0
        // and the vertical header give nothing.
        if (section == 1) return text(1, 0) + QLatin1Char('\n') + text(1, 1);
        if (section >= 2) return text(section, 0) + QLatin1Char('\n') + text(section, 1);
        return {};
    }
    return {};
}

void MapaGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& o,
                             const QModelIndex& i) const {
    // Header rows and the code and unit columns keep the standard painting.
    const QVariant type = i.data(MapaGridModel::TypeRole);
    if (i.row() < 2 || i.column() < 2) {
        QStyledItemDelegate::paint(p, o, i);
        return;
    }
    const QRect r = o.rect;
    if (!type.isValid()) {
        // The free colour is asked for at every paint, so a new free colour shows on the next
        // repaint.
        p->fillRect(r, m_free());
    } else {
        // The day's first half on the side the days come from: the left, or the right when the
        // map runs right to left.
        const bool rtl = o.direction == Qt::RightToLeft;
        // The whole rectangle first takes one half's colour, then its right part is overwritten
        // with the other: left to right, the first half lands on the left. A width of 45 puts the
        // second colour from x + 22 over 23 pixels.
        p->fillRect(r, m_colour(type.toInt(), !rtl));
        p->fillRect(QRect(r.left() + r.width() / 2, r.top(), r.width() - r.width() / 2, r.height()),
                    m_colour(type.toInt(), rtl));
    }
    // The focus frame is drawn last because the fills above cover what the base delegate would
    // draw.
    if (o.state & QStyle::State_HasFocus) {
        p->setPen(QPen(o.palette.highlight().color(), 2));
        p->drawRect(r.adjusted(1, 1, -1, -1));
    }
}

// ------------------------------------------------------------------------------------ shape

MapShape::MapShape(const QString& name, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
    setFixedSize(15, 15);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::Box);
    // Without auto-fill the Window colour set by setColour would never be painted.
    setAutoFillBackground(true);
}

void MapShape::setColour(const QColor& c) {
    m_colour = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

// Run after each model load: it reads the new column count and the header hints.
void TMapaPage::fitGrid() {
    // The month and day are the columns' titles: their rows in the model are not shown again.
    MapaGrid->setRowHidden(0, true);
    MapaGrid->setRowHidden(1, true);
    MapaGrid->setColumnHidden(0, true);
    QHeaderView* header = MapaGrid->horizontalHeader();
    // Every date column gets one width: the widest header hint, never less than 44, the default
    // section size.
    int day = 44;
    for (int c = 2; c < m_model->columnCount(); ++c)
        day = std::max(day, header->sectionSizeHint(c));
    for (int c = 2; c < m_model->columnCount(); ++c) MapaGrid->setColumnWidth(c, day);
    // QTableView declares sizeHintForColumn protected; calling it through the QAbstractItemView
    // pointer, where it is public, reaches the same virtual.
    const QAbstractItemView* view = MapaGrid;
    MapaGrid->setColumnWidth(
        1, std::max({100, header->sectionSizeHint(1), view->sizeHintForColumn(1)}));
}

void MapShape::mouseReleaseEvent(QMouseEvent* e) {
    // Emits on every release the frame receives, with no check that the cursor is still over the
    // shape.
    QFrame::mouseReleaseEvent(e);
    Q_EMIT clicked();
}

// ------------------------------------------------------------------------------------ page

TMapaPage::TMapaPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapaPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    PanelMapTop = new QFrame(this);
    PanelMapTop->setObjectName(QStringLiteral("PanelMapTop"));
    auto* top = new QGridLayout(PanelMapTop);
    top->setContentsMargins(4, 2, 4, 2);
    // Both period editors come from this helper, differing only in object name.
    auto date = [this](const char* name) {
        auto* d = new qv::widgets::DateEdit(PanelMapTop);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);  // in the date format every window reads
        return d;
    };
    DataInicial = date("DataInicial");
    DataFinal = date("DataFinal");
    auto* periodo = new QLabel(lang(QStringLiteral("Período:")), PanelMapTop);
    periodo->setObjectName(QStringLiteral("LPeriodoMapa"));
    auto* ate = new QLabel(lang(QStringLiteral(" até ")), PanelMapTop);
    ate->setObjectName(QStringLiteral("LAteMapa"));
    BtnMap = new QPushButton(lang(QStringLiteral("OK")), PanelMapTop);
    BtnMap->setObjectName(QStringLiteral("BtnMap"));
    BtnMap->setToolTip(
        lang(QStringLiteral("Exibe as informações relacionadas ao período selecionado")));
    BtnMap->setDefault(true);
    BtnMapVoltar = new QPushButton(lang(QStringLiteral("Quartos")), PanelMapTop);
    BtnMapVoltar->setObjectName(QStringLiteral("BtnMapVoltar"));
    BtnMapVoltar->setToolTip(lang(QStringLiteral("Voltar para visualização dos quartos")));
    BtnMapProximo = new QPushButton(lang(QStringLiteral("Gráficos")), PanelMapTop);
    BtnMapProximo->setObjectName(QStringLiteral("BtnMapProximo"));
    BtnMapProximo->setToolTip(lang(QStringLiteral("Avançar para visualização dos gráficos")));
    // Three rows, so that every caption is whole on an 800-pixel screen: the pages' buttons, the
    // period, then the legend in three columns and the filters.
    top->addWidget(BtnMapVoltar, 0, 0);
    top->addWidget(BtnMapProximo, 1, 0);
    top->addWidget(periodo, 0, 1);
    top->addWidget(DataInicial, 0, 2);
    top->addWidget(ate, 1, 1, Qt::AlignRight);
    top->addWidget(DataFinal, 1, 2);
    top->addWidget(BtnMap, 2, 2);

    auto check = [this](const char* name, const char* caption, bool ticked) {
        auto* c = new QCheckBox(lang(QString::fromUtf8(caption)), PanelMapTop);
        c->setObjectName(QLatin1String(name));
        c->setChecked(ticked);
        // Each box passes itself as sender, so CriaMapaGrid knows which box changed and can couple
        // the others; clicked() comes only from the user, so setTicks does not re-enter here.
        connect(c, &QCheckBox::clicked, this, [this, c] { BtnMapClick(c); });
        return c;
    };
    MapCheckBoxOcup = check("MapCheckBoxOcup", "Ocupação", true);
    MapCheckBoxRes = check("MapCheckBoxRes", "Reservas", true);
    MapCheckBoxEx = check("MapCheckBoxEx", "Expirados", false);
    MapCheckBoxRC = check("MapCheckBoxRC", "Sobreposição", false);
    MapCheckBoxML = check("MapCheckBoxML", "Manutenção", false);
    MapCheckBoxCH = check("MapCheckBoxCH", "Fechamentos", false);
    MapCheckBoxSO = check("MapCheckBoxSO", "Somente ocupados", false);
    MapCheckBoxSR = check("MapCheckBoxSR", "Somente reservados", false);
    MapCheckBoxSF = check("MapCheckBoxSF", "Somente fechamentos", false);
    const QString hint = lang(QStringLiteral("Clique aqui para selecionar a cor"));
    // Shapes is filled in kShapes order with the design colours; CarregaCoresMapa later replaces
    // them with stored ones.
    for (int i = 0; i < m::ColourCount; ++i) {
        auto* s = new MapShape(QLatin1String(kShapes[i].name), PanelMapTop);
        s->setColour(m::colourFromText(QLatin1String(kShapes[i].design)));
        s->setToolTip(hint);
        connect(s, &MapShape::clicked, this, [this, s] { MapShapeMouseUp(s); });
        Shapes[i] = s;
    }
    MapLivreLabel = new QLabel(lang(QStringLiteral("Livre")), PanelMapTop);
    MapLivreLabel->setObjectName(QStringLiteral("MapLivreLabel"));
    // The legend: each category's shape beside its box, the free colour first.
    auto legend = [&](int row, int col, QWidget* shape, QWidget* what) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(3);
        cell->addWidget(shape);
        cell->addWidget(what);
        cell->addStretch();
        top->addLayout(cell, row, col);
    };
    // The free colour has a label rather than a box: free cells cannot be filtered out.
    legend(0, 3, Shapes[m::LV], MapLivreLabel);
    legend(1, 3, Shapes[m::Ocup], MapCheckBoxOcup);
    legend(2, 3, Shapes[m::Res], MapCheckBoxRes);
    legend(0, 4, Shapes[m::Ex], MapCheckBoxEx);
    legend(1, 4, Shapes[m::RC], MapCheckBoxRC);
    legend(2, 4, Shapes[m::ML], MapCheckBoxML);
    legend(0, 5, Shapes[m::CH], MapCheckBoxCH);
    top->addWidget(MapCheckBoxSO, 0, 6);
    top->addWidget(MapCheckBoxSR, 1, 6);
    top->addWidget(MapCheckBoxSF, 2, 6);
    top->setColumnStretch(7, 1);
    column->addWidget(PanelMapTop);

    // BtnMap is no filter box, so boxOf gives None and the ticks stay as they are.
    connect(BtnMap, &QPushButton::clicked, this, [this] { BtnMapClick(BtnMap); });
    // The page callbacks may be unset; each is checked before use.
    connect(BtnMapVoltar, &QPushButton::clicked, this, [this] {
        if (backToRooms) backToRooms();
    });
    connect(BtnMapProximo, &QPushButton::clicked, this, [this] {
        if (toCharts) toCharts();
    });

    m_model = new MapaGridModel(this);
    MapaGrid = new QTableView(this);
    MapaGrid->setObjectName(QStringLiteral("MapaGrid"));
    MapaGrid->setModel(m_model);
    // Callbacks instead of fixed colours let a colour change in Shapes reach the delegate without
    // replacing it.
    MapaGrid->setItemDelegate(
        new MapaGridDelegate([this](int type, bool left) { return CorCelulaMapa(type, left); },
                             [this] { return colour(m::LV); }, MapaGrid));
    MapaGrid->verticalHeader()->hide();
    MapaGrid->horizontalHeader()->setDefaultSectionSize(44);
    MapaGrid->verticalHeader()->setDefaultSectionSize(22);
    MapaGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MapaGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MapaGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Hidden until the first build; MapaGridSelectCell ignores clicks while the grid is hidden.
    MapaGrid->hide();
    connect(MapaGrid, &QTableView::clicked, this,
            [this](const QModelIndex& i) { MapaGridSelectCell(i.column(), i.row()); });
    column->addWidget(MapaGrid, 1);

    PanelMapDown = new QFrame(this);
    PanelMapDown->setObjectName(QStringLiteral("PanelMapDown"));
    PanelMapDown->setFixedHeight(100);
    auto* down = new QHBoxLayout(PanelMapDown);
    down->setContentsMargins(4, 4, 4, 4);
    // Builds one of the two identical detail panels; the label names take the prefix, and the
    // panel name ends in Cel1 or Cel2 by the prefix's last character.
    auto detail = [this, down](DetailPanel& d, const QString& prefix) {
        d.panel = new QFrame(PanelMapDown);
        d.panel->setObjectName(QStringLiteral("PanelMapDown") + (prefix.endsWith(QLatin1Char('1'))
                                                                     ? QStringLiteral("Cel1")
                                                                     : QStringLiteral("Cel2")));
        d.panel->setFrameShape(QFrame::StyledPanel);
        d.panel->setFixedSize(384, 84);
        auto* g = new QGridLayout(d.panel);
        g->setContentsMargins(4, 2, 4, 2);
        g->setSpacing(1);
        auto label = [&](const QString& name, const QString& text = {}) {
            auto* l = new QLabel(text, d.panel);
            l->setObjectName(prefix + name);
            return l;
        };
        d.shape = new QFrame(d.panel);
        d.shape->setObjectName(prefix + QStringLiteral("Shape"));
        d.shape->setFixedSize(15, 15);
        d.shape->setFrameShape(QFrame::Box);
        d.shape->setAutoFillBackground(true);
        d.apto = label(QStringLiteral("Apto"));
        d.categ = label(QStringLiteral("Categ"));
        d.dataLabel = label(QStringLiteral("LData"), lang(QStringLiteral("Data:")));
        d.data = label(QStringLiteral("Data"));
        d.diaLabel = label(QStringLiteral("LDia"), lang(QStringLiteral("Dia:")));
        d.dia = label(QStringLiteral("Dia"));
        d.status = label(QStringLiteral("Status"));
        d.resumo1 = label(QStringLiteral("Resumo1"));
        d.resumo2 = label(QStringLiteral("Resumo2"));
        d.hosp = label(QStringLiteral("Hosp"));
        g->addWidget(d.shape, 0, 0);
        g->addWidget(d.status, 0, 1, 1, 3);
        g->addWidget(d.apto, 1, 0, 1, 2);
        g->addWidget(d.categ, 1, 2, 1, 2);
        g->addWidget(d.dataLabel, 2, 0);
        g->addWidget(d.data, 2, 1);
        g->addWidget(d.diaLabel, 2, 2);
        g->addWidget(d.dia, 2, 3);
        g->addWidget(d.hosp, 3, 0, 1, 4);
        g->addWidget(d.resumo1, 4, 0, 1, 2);
        g->addWidget(d.resumo2, 4, 2, 1, 2);
        // Shown only once a cell of a room with cells is selected.
        d.panel->hide();
        down->addWidget(d.panel);
    };
    detail(Cel1, QStringLiteral("PMDCel1"));
    detail(Cel2, QStringLiteral("PMDCel2"));
    down->addStretch();
    column->addWidget(PanelMapDown);
    // The grid's Base colour becomes the free colour, so the area past the cells matches free
    // days.
    applyFreeColour();
}

// Maps each filter value to its box; None, or any value not listed, gives nullptr.
QCheckBox* TMapaPage::box(m::Box b) const {
    switch (b) {
        case m::Box::Ocup:
            return MapCheckBoxOcup;
        case m::Box::Res:
            return MapCheckBoxRes;
        case m::Box::Ex:
            return MapCheckBoxEx;
        case m::Box::RC:
            return MapCheckBoxRC;
        case m::Box::ML:
            return MapCheckBoxML;
        case m::Box::CH:
            return MapCheckBoxCH;
        case m::Box::SO:
            return MapCheckBoxSO;
        case m::Box::SR:
            return MapCheckBoxSR;
        case m::Box::SF:
            return MapCheckBoxSF;
        default:
            return nullptr;
    }
}

// Reverse of box(): a null object, or any object other than the nine boxes, gives None.
m::Box TMapaPage::boxOf(QObject* o) const {
    for (m::Box b : {m::Box::Ocup, m::Box::Res, m::Box::Ex, m::Box::RC, m::Box::ML, m::Box::CH,
                     m::Box::SO, m::Box::SR, m::Box::SF})
        if (o && box(b) == o) return b;
    return m::Box::None;
}

m::Ticks TMapaPage::ticks() const {
    m::Ticks t;
    t.ocup = MapCheckBoxOcup->isChecked();
    t.res = MapCheckBoxRes->isChecked();
    t.ex = MapCheckBoxEx->isChecked();
    t.rc = MapCheckBoxRC->isChecked();
    t.ml = MapCheckBoxML->isChecked();
    t.ch = MapCheckBoxCH->isChecked();
    t.so = MapCheckBoxSO->isChecked();
    t.sr = MapCheckBoxSR->isChecked();
    t.sf = MapCheckBoxSF->isChecked();
    return t;
}

void TMapaPage::setTicks(const m::Ticks& t) {
    const std::pair<QCheckBox*, bool> all[] = {
        {MapCheckBoxOcup, t.ocup}, {MapCheckBoxRes, t.res}, {MapCheckBoxEx, t.ex},
        {MapCheckBoxRC, t.rc},     {MapCheckBoxML, t.ml},   {MapCheckBoxCH, t.ch},
        {MapCheckBoxSO, t.so},     {MapCheckBoxSR, t.sr},   {MapCheckBoxSF, t.sf}};
    for (const auto& [c, on] : all) c->setChecked(on);  // clicked() is not emitted by program
}

// The map counts as built when a data module exists and its RegMap table is active.
bool TMapaPage::built() const {
    return hasDM() && DM().RegMap.active();
}

// The final date is written back only when correctedLast changes it.
void TMapaPage::CorrigePeriodoMapa() {
    const QDate last = m::correctedLast(DataInicial->date(), DataFinal->date());
    if (last != DataFinal->date()) DataFinal->setDate(last);
}

QColor TMapaPage::CorCelulaMapa(int type, bool left) const {
    return colour(m::halfColour(type, left));
}

// Builds only when Sender is a widget holding focus; nullptr or a non-widget sender does nothing.
// MapShapeMouseUp calls CriaMapaGrid directly instead.
void TMapaPage::BtnMapClick(QObject* Sender) {
    auto* w = qobject_cast<QWidget*>(Sender);
    if (w && w->hasFocus()) CriaMapaGrid(Sender);
}

// The order matters: the listeners are emptied and the panels disabled before the ticks, period
// and data are read, and re-enabled only once the grid is loaded.
void TMapaPage::CriaMapaGrid(QObject* Sender) {
    if (!hasDM()) return;
    TDM& dm = DM();
    // Listeners get an empty category list first, so they show no stale categories during the
    // build.
    if (categoriesChanged) categoriesChanged({});
    // Both panels stay disabled while ProcessDataSet lets events run, so no second build or cell
    // click can start meanwhile.
    PanelMapTop->setEnabled(false);
    PanelMapDown->setEnabled(false);
    MapaGrid->hide();
    Cel1.panel->hide();
    Cel2.panel->hide();

    // Only a click on one of the nine boxes adjusts the other ticks by the rules of coupleTicks;
    // the adjusted ticks are what the build then reads.
    const m::Box sender = boxOf(Sender);
    if (sender != m::Box::None) {
        m::Ticks t = ticks();
        m::coupleTicks(t, sender);
        setTicks(t);
    }
    // The period is corrected before it is read, so the model, the query and
    // MapDataInicial/MapDataFinal all see the same dates.
    CorrigePeriodoMapa();
    MapDataInicial = DataInicial->date();
    MapDataFinal = DataFinal->date();
    const QDateTime now = qv::sys::Clock::now();
    const m::Period period{MapDataInicial, MapDataFinal};

    qv::db::Dataset& board = dm.MQryTBRecep;
    // The board's record is remembered because the progress calls below move it; 0 means nothing
    // to restore.
    const int current = board.active() ? board.recNo() : 0;
    const QVector<m::BoardRoom> rooms = m::boardRooms(board);
    // m_map is first set to an empty result for this period and these rooms, so it still holds
    // that if the read does not replace it.
    m_map = m::MapResult{period, ticks(), now, rooms, {}};
    dm.ProcessaLeitura(QStringLiteral("CriaMapaGrid"), [&] {
        m_map = m::buildMap(dm.IBD.connection(), rooms, period, now, ticks());
    });
    // fillRegMap indexes m_map.cells[i] for every room without a bound check, so there must be one
    // cell map per room.
    m_map.cells.resize(rooms.size());
    dm.ProcessaLeitura(QStringLiteral("MAPCHART"),
                       [&] { m::writeMapChart(dm.IBD.connection(), m_map); });
    // The progress over the rooms, in steps of a quarter (each step lets the events run).
    if (rooms.size() >= 2) {
        // Ten rooms give step 2 and calls at 2, 4, 6 and 8; three rooms give step 1 and calls at 1
        // and 2; the closing call with -1 always follows.
        const int step = std::max<int>(1, int(rooms.size()) / 4);
        for (int i = step; i < rooms.size(); i += step)
            dm.ProcessDataSet(&board, i, true, int(rooms.size()));
        dm.ProcessDataSet(&board, -1, true, int(rooms.size()));
    }
    // The RegMap table is filled from m_map before the model copies it.
    fillRegMap();
    m_model->setMap(m_map, lang(QStringLiteral("Quarto")));
    fitGrid();

    MapaGrid->show();
    // Restores the remembered record only when one was remembered.
    if (board.active() && current > 0) board.setRecNo(current);
    PanelMapDown->setEnabled(true);
    PanelMapTop->setEnabled(true);

    QStringList categories;
    // Translated captions in the order tickedCategories gives, for the chart lists.
    for (m::Category c : m::tickedCategories(ticks())) categories << lang(m::categoryCaption(c));
    if (categoriesChanged) categoriesChanged(categories);
}

// Replaces the RegMap rows with one row per cell: rooms in map order, each room's cells by
// ascending column.
void TMapaPage::fillRegMap() {
    qv::db::MemTable& reg = DM().RegMap;
    // The filter is cleared first so that the reloaded table shows every row.
    reg.setFilter(QString());
    reg.setFiltered(false);
    // In the order of the field definitions: Codigo, Coluna, Tipo, LNome, LEntrada, LSaida,
    // RNome, REntrada, RSaida, UH.
    std::vector<QVariantList> rows;
    for (int i = 0; i < m_map.rooms.size(); ++i) {
        // The unit is cut to 30 characters, and guest names below to 15.
        const QVariant code = m_map.rooms[i].code, uh = m_map.rooms[i].uh.left(30);
        QList<int> columns = m_map.cells[i].cells.keys();
        std::sort(columns.begin(), columns.end());
        for (int col : columns) {
            const m::Cell& c = m_map.cells[i].cells[col];
            // Values in their stored form: nothing is converted again.
            rows.push_back({code, qint64(c.column), qint64(c.type), c.left.name.left(15),
                            c.left.inText, c.left.outText, c.right.name.left(15), c.right.inText,
                            c.right.outText, uh});
        }
    }
    reg.loadRows(rows);
}

// On first use the period becomes the whole current month: the start is set to day 1, and since
// MapDataFinal is also empty, the end to the month's last day, such as day 30 of a 30-day month.
void TMapaPage::PreparaMapa(QObject* Sender) {
    if (MapDataInicial.isNull()) {
        const QDate today = qv::sys::Clock::today();
        DataInicial->setDate(QDate(today.year(), today.month(), 1));
        DataFinal->setDate(DataInicial->date().addDays(1));
    }
    if (MapDataFinal.isNull()) {
        const QDate first = DataInicial->date();
        DataFinal->setDate(QDate(first.year(), first.month(), first.daysInMonth()));
    }
    const bool rooms = hasDM() && DM().MQryTBRecep.active() && !DM().MQryTBRecep.isEmpty();
    // Once built, only the cursor moves to the board's current record: record n sits at row n + 1,
    // since two header rows precede record 1 at row 2.
    if (built()) {
        if (rooms) moveToRow(DM().MQryTBRecep.recNo() + 1);
        return;
    }
    CriaMapaGrid(Sender);
    if (rooms) moveToRow(2);
}

// Header rows and rows past the end are ignored; the current column is kept, at least 2 and at
// most the last column.
void TMapaPage::moveToRow(int row) {
    if (row < 2 || row >= m_model->rowCount()) return;
    const int column = std::max(2, MapaGrid->currentIndex().column());
    MapaGrid->setCurrentIndex(m_model->index(row, std::min(column, m_model->columnCount() - 1)));
}

void TMapaPage::MapaGridSelectCell(int column, int row) {
    if (!MapaGrid->isVisible() || !hasDM()) return;
    qv::db::Dataset& board = DM().MQryTBRecep;
    // Keeps the board on the clicked room: row r is record r - 1, set only when it differs and
    // exists.
    if (board.active() && !board.isEmpty() && row >= 2 && row != board.recNo() + 1 &&
        row - 1 <= board.recordCount())
        board.setRecNo(row - 1);
    if (row < 2 || column < 2) return;
    const QString room = m_model->roomCode(row);
    m::BoardRoom info;
    // Finds the room's board entry by code; on duplicate codes the last match wins, and none
    // leaves it default.
    for (const m::BoardRoom& r : m_map.rooms)
        if (r.code == room) info = r;
    const QDate date = m_model->period().dateOf(column);
    // Both panels share room, category, date and weekday; status, times, guest and hints are
    // cleared so nothing of the last cell remains.
    for (DetailPanel* d : {&Cel1, &Cel2}) {
        d->apto->setText(lang(QStringLiteral("Quarto: ")) + m_model->text(1, row));
        d->categ->setText(lang(QStringLiteral("Categoria: ")) + info.category);
        d->data->setText(date.toString(Componentes().DataFormato));
        d->dia->setText(capitalised(QLocale().dayName(date.dayOfWeek(), QLocale::LongFormat)));
        for (QLabel* l : {d->status, d->resumo1, d->resumo2, d->hosp}) l->clear();
        for (QWidget* w : {static_cast<QWidget*>(d->panel), static_cast<QWidget*>(d->shape),
                           static_cast<QWidget*>(d->dataLabel), static_cast<QWidget*>(d->diaLabel)})
            w->setToolTip(QString());
    }
    // A room with no cell in the whole period shows no panels at all.
    if (!m_model->roomHasCells(room)) {
        Cel1.panel->hide();
        Cel2.panel->hide();
        return;
    }
    Cel1.panel->show();
    auto paint = [](QFrame* shape, const QColor& c) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::Window, c);
        shape->setPalette(pal);
    };
    const m::Cell* cell = m_model->cell(room, column);
    // A free day of a room that has cells shows only Cel1 in the free colour.
    if (!cell) {
        paint(Cel1.shape, colour(m::LV));
        Cel2.panel->hide();
        return;
    }
    const int t = cell->type;
    const QString format = Componentes().DataFormato;
    // Formats a label, the time as HH:mm and the date in the application's date format.
    auto when = [&](const char* what, const QDateTime& m) {
        return lang(QString::fromUtf8(what)) + m.time().toString(QStringLiteral("HH:mm")) +
               lang(QStringLiteral(" de ")) + m.date().toString(format);
    };
    paint(Cel1.shape, CorCelulaMapa(t, true));
    paint(Cel2.shape, CorCelulaMapa(t, false));
    // For the listed types only the first panel is shown.
    Cel2.panel->setVisible(!inList(t, {1, 4, 7, 14, 24, 25}));
    auto status = [](int type, bool left) {
        const QString s = m::halfStatus(type, left);
        return s.isEmpty() ? s : lang(s);
    };
    Cel1.status->setText(status(t, true));
    Cel2.status->setText(status(t, false));
    const QString guest = lang(QStringLiteral("Hóspede: "));
    // Types listed here put the guest and times in Cel2 only; those in the next list fill both
    // panels; type 14 gives neither; any other type fills Cel1 only.
    const bool rightOnly = inList(t, {0, 6, 15, 17, 19, 21, 23, 31});
    const bool both = inList(t, {1, 3, 9, 10, 11, 12, 26, 27, 28, 29, 30, 33});
    if (rightOnly) {
        Cel2.hosp->setText(guest + cell->right.name);
    } else if (both) {
        Cel1.hosp->setText(guest + cell->left.name);
        Cel2.hosp->setText(guest + cell->right.name);
    } else if (t != 14) {
        Cel1.hosp->setText(guest + cell->left.name);
    }
    auto summary = [&](DetailPanel& d, const m::Half& h) {
        d.resumo1->setText(when("Entrada: ", h.in));
        d.resumo2->setText(when("Saída: ", h.out));
    };
    if (rightOnly) {
        summary(Cel2, cell->right);
    } else if (inList(t, {3, 9, 10, 11, 12, 26, 27, 28, 29, 30, 33})) {
        summary(Cel1, cell->left);
        summary(Cel2, cell->right);
    } else if (t != 14) {
        summary(Cel1, cell->left);
    }
    // The room tile's hint, when it says more than four lines.
    QStringList lines = info.hint.split(QLatin1Char('\n'));
    // At most 17 lines are kept, and only a hint longer than four lines is given, so 20 lines
    // become the first 17.
    if (lines.size() > 17) lines = lines.mid(0, 17);
    if (lines.size() > 4) {
        const QString hint = lines.join(QLatin1Char('\n'));
        auto give = [&hint](DetailPanel& d) {
            for (QWidget* w :
                 {static_cast<QWidget*>(d.panel), static_cast<QWidget*>(d.shape),
                  static_cast<QWidget*>(d.dataLabel), static_cast<QWidget*>(d.diaLabel)})
                w->setToolTip(hint);
        };
        // The hint goes to the panel or panels the type fills; the last list's types get none.
        if (inList(t, {0, 6, 9, 15, 17, 19, 21, 23, 26})) {
            give(Cel2);
        } else if (inList(t, {1, 3, 11})) {
            give(Cel1);
            give(Cel2);
        } else if (!inList(t, {14, 28, 29, 30, 31, 32})) {
            give(Cel1);
        }
    }
}

// ------------------------------------------------------------------------------------ colours

void TMapaPage::applyFreeColour() {
    // Base is the colour of the view's empty area, so free space past the cells shows the free
    // colour.
    QPalette pal = MapaGrid->palette();
    pal.setColor(QPalette::Base, colour(m::LV));
    MapaGrid->setPalette(pal);
}

// A stored colour that is present and valid replaces the shape's; otherwise the current colour is
// written back, so every key ends up stored. The grid is repainted afterwards because the delegate
// reads colours live.
void TMapaPage::CarregaCoresMapa() {
    auto& settings = Componentes().RegIniCtrl;
    for (int i = 0; i < m::ColourCount; ++i) {
        const QString key = QLatin1String(kShapes[i].name);
        const QString text = settings.readString(kSection, key, QString());
        const QColor c = m::colourFromText(text);
        if (!text.isEmpty() && c.isValid())
            Shapes[i]->setColour(c);
        else
            settings.writeString(kSection, key, m::colourToText(Shapes[i]->colour()));
    }
    applyFreeColour();
    MapaGrid->viewport()->update();
}

void TMapaPage::MapShapeMouseUp(MapShape* shape) {
    // A shape not in Shapes gives ColourCount and ends the call.
    const int i = int(std::find(Shapes.begin(), Shapes.end(), shape) - Shapes.begin());
    if (i >= m::ColourCount) return;
    QColorDialog dialog(shape->colour(), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The custom colours: the eight design colours and white, and the shape's own (P).
    const char* custom[] = {"$00FFFFD5", "$00181C3D", "$004080FF", "$004A4AFF",
                            "$000000FF", "$0000FFFF", "$00B9C9E3", "$00FFFFFF"};
    // The custom slots are static and shared by every colour dialog: slots 0 to 7 are overwritten
    // at each opening, and slot 8 shows the clicked shape's colour.
    for (int k = 0; k < 8; ++k)
        QColorDialog::setCustomColor(k, m::colourFromText(QLatin1String(custom[k])));
    QColorDialog::setCustomColor(8, shape->colour());
    // A cancelled dialog, or an invalid choice, leaves colours and settings as they were.
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return;
    const QColor chosen = dialog.currentColor();
    if (!chosen.isValid()) return;
    // Only RGB is compared, so a choice differing just in alpha keeps the old colour.
    if (chosen.rgb() != shape->colour().rgb()) shape->setColour(chosen);
    if (i == m::LV) applyFreeColour();
    auto& settings = Componentes().RegIniCtrl;
    const QString key = QLatin1String(kShapes[i].name);
    const QString text = m::colourToText(shape->colour());
    // When the stored text is non-empty and gives the same RGB, nothing is written and no rebuild
    // follows, so choosing the same colour again costs nothing.
    if (m::colourFromText(settings.readString(kSection, key, QString())).rgb() ==
            shape->colour().rgb() &&
        !settings.readString(kSection, key, QString()).isEmpty())
        return;
    settings.writeString(kSection, key, text);
    const m::Ticks t = ticks();
    // Indexed in kShapes order: free cells always count, the others only when their box is ticked;
    // the rebuild passes nullptr, so the ticks are not coupled.
    const bool shown[] = {true, t.ocup, t.res, t.ex, t.rc, t.ml, t.ch};
    if (shown[i]) CriaMapaGrid(nullptr);
}

}  // namespace qv::mapview
