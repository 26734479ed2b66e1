#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "data/map/MapData.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableWidget;

namespace qv::mapview {

// One chart of the page: bars (one set per room) or a pie, its lists and its value table.
struct ChartTab {
    QWidget* tab = nullptr;
    QChartView* view = nullptr;
    QComboBox *tema = nullptr, *paleta = nullptr, *forma = nullptr, *dados = nullptr;
    QPushButton *exportar = nullptr, *imprimir = nullptr;
    QTableWidget* grid = nullptr;  // the values shown, instead of the chart editor
    QLabel* subFoot = nullptr;     // the rate
    QLabel* foot = nullptr;        // the two average daily rates
};

// What a chart fill computed: the rooms' values and the indicators under the chart.
struct ChartFill {
    QVector<qv::map::RoomValue> values;
    bool rates = false;
    qv::map::Rates indicators;
    QString subFoot, foot;
};

// The page Graficos: the map's cells as charts, the bars on the first tab and the pie on the
// second, with the rate and the average daily rates under each.
class TGraficosPage : public QWidget {
    Q_OBJECT
public:
    explicit TGraficosPage(QWidget* parent);

    QTabWidget* ChartBook = nullptr;
    ChartTab BH, Pizza;
    QScrollBar* ScrollBarPizza = nullptr;
    QPushButton *BitBtn23 = nullptr, *BitBtn24 = nullptr, *BitBtn25 = nullptr;

    // The map the charts read (its period, ticks and room count) and the title's dates.
    std::function<const qv::map::MapResult*()> map;
    std::function<std::pair<QDate, QDate>()> pickers;
    std::function<void()> toMap;  // BitBtn23

    // The categories of the last map build, into both lists (first selected).
    void setCategories(const QStringList& translated);
    // Both charts afresh, with their titles.
    void rebuild();
    // One chart for the category its list selects.
    ChartFill MontaGrafico(ChartTab& tab);
    void LimpaSeries(ChartTab& tab);
    void applyTheme(ChartTab& tab);
    void changeOrientation();
    void changeForm();
    void legendDistance(int value);
    // Writes the chart of a tab as PNG, PDF or SVG by the file's suffix; false with nothing
    // written when it cannot.
    bool exportChart(ChartTab& tab, const QString& path);
    void SButExportClick(ChartTab& tab);
    void printPreview(ChartTab& tab);
    QString title() const;

private:
    void buildTab(ChartTab& t, bool pie);
    void fillGrid(ChartTab& tab, const ChartFill& fill);
    bool m_filling = false;
};

// The sixteen theme and palette choices.
QStringList chartThemeNames();
QStringList chartPaletteNames();
int qtThemeFor(int index);  // QChart::ChartTheme of a theme choice
QList<QColor> paletteColours(int index);

}  // namespace qv::mapview
