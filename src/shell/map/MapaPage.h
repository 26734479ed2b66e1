#pragma once

#include <QAbstractTableModel>
#include <QFrame>
#include <QHash>
#include <QStyledItemDelegate>
#include <array>
#include <functional>

#include "data/map/MapData.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace qv::mapview {

// The map's cells as the grid shows them: rows 0 and 1 the month and the day of each column,
// column 0 the room code, column 1 the room number, rows from 2 one per room; the cells of each
// room kept by (room, column).
class MapaGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Roles { TypeRole = Qt::UserRole + 1 };

    void setMap(const qv::map::MapResult& map, const QString& roomCaption);
    void clearMap(const qv::map::Period& period, const QString& roomCaption);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // The text of cell (column, row): rows 0-1 hold months and days, columns 0-1 code and room.
    QString text(int column, int row) const;
    // The cell of a room's column; null when it has none.
    const qv::map::Cell* cell(const QString& room, int column) const;
    bool roomHasCells(const QString& room) const { return m_rooms.contains(room); }
    const qv::map::Period& period() const { return m_period; }
    int roomCount() const { return int(m_codes.size()); }
    QString roomCode(int row) const;

private:
    qv::map::Period m_period;
    QString m_caption;
    QVector<QString> m_codes, m_uhs;
    QVector<QString> m_months, m_days;  // rows 0 and 1 of each column, formatted once per build
    QVector<QVector<qint8>> m_types;    // per room, the type of each column (-1: no cell)
    QHash<QPair<QString, int>, qv::map::Cell> m_cells;
    QSet<QString> m_rooms;  // rooms with at least one cell
};

// Paints a day cell in its two halves.
class MapaGridDelegate : public QStyledItemDelegate {
public:
    using ColourOf = std::function<QColor(int type, bool left)>;
    MapaGridDelegate(ColourOf colour, std::function<QColor()> free, QObject* parent)
        : QStyledItemDelegate(parent), m_colour(std::move(colour)), m_free(std::move(free)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;

private:
    ColourOf m_colour;
    std::function<QColor()> m_free;
};

// A legend shape: a small square of one map colour that opens the colour choice when clicked.
class MapShape : public QFrame {
    Q_OBJECT
public:
    explicit MapShape(const QString& name, QWidget* parent);
    void setColour(const QColor& c);
    QColor colour() const { return m_colour; }
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor m_colour;
};

// One of the two detail panels under the grid.
struct DetailPanel {
    QFrame* panel = nullptr;
    QLabel *apto = nullptr, *categ = nullptr, *data = nullptr, *dia = nullptr;
    QLabel *status = nullptr, *resumo1 = nullptr, *resumo2 = nullptr, *hosp = nullptr;
    QLabel *dataLabel = nullptr, *diaLabel = nullptr;
    QFrame* shape = nullptr;
};

// The page Mapa: the period, the category boxes and the legend on top, the grid, and the two
// detail panels of the selected cell below.
class TMapaPage : public QWidget {
    Q_OBJECT
public:
    explicit TMapaPage(QWidget* parent);

    // ---- components
    QFrame* PanelMapTop = nullptr;
    QDateEdit *DataInicial = nullptr, *DataFinal = nullptr;
    QPushButton *BtnMap = nullptr, *BtnMapVoltar = nullptr, *BtnMapProximo = nullptr;
    QCheckBox *MapCheckBoxOcup = nullptr, *MapCheckBoxRes = nullptr, *MapCheckBoxEx = nullptr,
              *MapCheckBoxRC = nullptr, *MapCheckBoxML = nullptr, *MapCheckBoxCH = nullptr,
              *MapCheckBoxSO = nullptr, *MapCheckBoxSR = nullptr, *MapCheckBoxSF = nullptr;
    std::array<MapShape*, qv::map::ColourCount> Shapes{};  // LV, Ocup, Res, Ex, RC, ML, CH
    QLabel* MapLivreLabel = nullptr;
    QTableView* MapaGrid = nullptr;
    QFrame* PanelMapDown = nullptr;
    DetailPanel Cel1, Cel2;

    // ---- state
    QDate MapDataInicial, MapDataFinal;  // the period of the last build (null before one)
    MapaGridModel* model() const { return m_model; }

    // ---- operations
    void CriaMapaGrid(QObject* Sender);
    void PreparaMapa(QObject* Sender);
    void CorrigePeriodoMapa();
    QColor CorCelulaMapa(int type, bool left) const;
    // OK and the nine boxes: a build only when the control clicked has the focus.
    void BtnMapClick(QObject* Sender);
    void MapaGridSelectCell(int column, int row);
    void moveToRow(int row);
    bool built() const;  // the map is up to date (RegMap open)

    // The ticks of the boxes and the chart categories of the last build.
    qv::map::Ticks ticks() const;
    void setTicks(const qv::map::Ticks& t);  // by program: no build
    const qv::map::MapResult& lastMap() const { return m_map; }

    // ---- colours
    void CarregaCoresMapa();
    void MapShapeMouseUp(MapShape* shape);
    QColor colour(qv::map::Colour c) const { return Shapes[c]->colour(); }

    // What the page asks of its window.
    std::function<void()> backToRooms;                          // BtnMapVoltar
    std::function<void()> toCharts;                             // BtnMapProximo
    std::function<void(const QStringList&)> categoriesChanged;  // after a build

private:
    QCheckBox* box(qv::map::Box b) const;
    qv::map::Box boxOf(QObject* o) const;
    void fillRegMap();
    void fitGrid();  // the columns as wide as their titles, the title rows not repeated
    void applyFreeColour();

    MapaGridModel* m_model = nullptr;
    qv::map::MapResult m_map;
};

}  // namespace qv::mapview
