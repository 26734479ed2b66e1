#include "shell/map/GraficosPage.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#ifdef QUARVEL_HAS_SVG
#include <QSvgGenerator>
#endif

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;
namespace m = qv::map;

namespace {

// A locale that writes numbers with the program's decimal separator, for the labels Qt Charts
// writes itself (the bars').
QLocale chartNumbers() {
    QLocale l = qv::fmt::current().decimalSeparator == QLatin1Char(',')
                    ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                    : QLocale::c();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

}  // namespace

namespace qv::mapview {

QStringList chartThemeNames() {
    return {QStringLiteral("Padrão"),
            QStringLiteral("Excel"),
            QStringLiteral("Clássico"),
            QStringLiteral("Negócios"),
            QStringLiteral("Web"),
            QStringLiteral("Windows XP"),
            QStringLiteral("Céu Azul"),
            QStringLiteral("Fatos"),
            QStringLiteral("Opera"),
            QStringLiteral("Plano"),
            QStringLiteral("Vigia"),
            QStringLiteral("Andros"),
            QStringLiteral("Preto está de volta"),
            QStringLiteral("Escala de Cinza"),
            QStringLiteral("Rápido"),
            QStringLiteral("Sistema")};
}

QStringList chartPaletteNames() {
    return {QStringLiteral("Padrão"),       QStringLiteral("Excel"),  QStringLiteral("Victorian"),
            QStringLiteral("Pastels"),      QStringLiteral("Sólido"), QStringLiteral("Clássico"),
            QStringLiteral("WEB"),          QStringLiteral("Modern"), QStringLiteral("Arco-íris"),
            QStringLiteral("Win. XP"),      QStringLiteral("Mac OS"), QStringLiteral("Win. Vista"),
            QStringLiteral("Escala Cinza"), QStringLiteral("Opera"),  QStringLiteral("Warm"),
            QStringLiteral("Cool")};
}

int qtThemeFor(int index) {
    // The nearest of Qt's eight themes; "Opera" and "Plano" each get one of their own.
    static const QChart::ChartTheme themes[16] = {
        QChart::ChartThemeLight,        QChart::ChartThemeBlueNcs,
        QChart::ChartThemeBrownSand,    QChart::ChartThemeBlueIcy,
        QChart::ChartThemeQt,           QChart::ChartThemeBlueNcs,
        QChart::ChartThemeBlueCerulean, QChart::ChartThemeLight,
        QChart::ChartThemeBlueIcy,      QChart::ChartThemeQt,
        QChart::ChartThemeBrownSand,    QChart::ChartThemeBlueCerulean,
        QChart::ChartThemeDark,         QChart::ChartThemeHighContrast,
        QChart::ChartThemeLight,        QChart::ChartThemeLight};
    return themes[std::clamp(index, 0, 15)];
}

QList<QColor> paletteColours(int index) {
    static const std::array<std::array<unsigned, 6>, 16> palettes{{
        {0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFFFFFF, 0x808080},  // Padrão
        {0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080},  // Excel
        {0x5DA5A1, 0xC45331, 0xE8B38D, 0x6A5A45, 0x8C3F2E, 0xC7B896},  // Victorian
        {0xCCFFCC, 0xFFFFCC, 0xFFCCCC, 0xCCCCFF, 0xFFCCFF, 0xCCFFFF},  // Pastels
        {0x0000FF, 0xFF0000, 0x00FF00, 0xFFCC00, 0x404040, 0xFF00FF},  // Sólido
        {0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF},  // Clássico
        {0xFF9900, 0x3366CC, 0x33CC66, 0xCC3333, 0x9933CC, 0x999999},  // WEB
        {0x6495ED, 0xFF7F50, 0x9ACD32, 0xBA55D3, 0x40E0D0, 0xFFD700},  // Modern
        {0xFF0000, 0xFF7F00, 0xFFFF00, 0x00FF00, 0x0000FF, 0x8B00FF},  // Arco-íris
        {0x3A6EA5, 0xE3B23C, 0x5A9E3A, 0xC04F15, 0x8064A2, 0x4BACC6},  // Win. XP
        {0x8EC3E8, 0xF5A05E, 0xA8D08D, 0xE8747C, 0xB59FD1, 0xF2D16B},  // Mac OS
        {0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646},  // Win. Vista
        {0x202020, 0x505050, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0},  // Escala Cinza
        {0xE0301E, 0xF7A21B, 0x3F9A48, 0x3272B8, 0x7F4FA0, 0x9B9B9B},  // Opera
        {0xC0392B, 0xE67E22, 0xF1C40F, 0xD35400, 0xA04000, 0xF39C12},  // Warm
        {0x1ABC9C, 0x3498DB, 0x2980B9, 0x16A085, 0x8E44AD, 0x2C3E50},  // Cool
    }};
    QList<QColor> out;
    for (unsigned rgb : palettes[std::clamp(index, 0, 15)]) out << QColor(QRgb(rgb));
    return out;
}

TGraficosPage::TGraficosPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GraficosPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ChartBook = new QTabWidget(this);
    ChartBook->setObjectName(QStringLiteral("ChartBook"));
    ChartBook->setTabPosition(QTabWidget::South);
    column->addWidget(ChartBook);
    BH.tab = new QWidget(ChartBook);
    BH.tab->setObjectName(QStringLiteral("TabSheetBH"));
    Pizza.tab = new QWidget(ChartBook);
    Pizza.tab->setObjectName(QStringLiteral("TabSheetPizza"));
    ChartBook->addTab(BH.tab, lang(QStringLiteral("Barras")));
    ChartBook->addTab(Pizza.tab, lang(QStringLiteral("Pizza")));
    buildTab(BH, false);
    buildTab(Pizza, true);
}

void TGraficosPage::buildTab(ChartTab& t, bool pie) {
    const QString suffix = pie ? QStringLiteral("Pizza") : QStringLiteral("BH");
    auto* column = new QVBoxLayout(t.tab);
    column->setContentsMargins(2, 2, 2, 2);
    // Two rows, so that every caption is whole on an 800-pixel screen: the commands and the data
    // above, the look below.
    auto* bar = new QHBoxLayout;
    column->addLayout(bar);
    auto* look = new QHBoxLayout;
    column->addLayout(look);
    auto combo = [&](const char* name, const char* label, const QStringList& items) {
        auto* l = new QLabel(lang(QString::fromUtf8(label)), t.tab);
        l->setObjectName(QStringLiteral("L") + QLatin1String(name) + suffix);
        auto* c = new QComboBox(t.tab);
        c->setObjectName(QStringLiteral("CB") + QLatin1String(name) + suffix);
        for (const QString& i : items) c->addItem(lang(i));
        look->addWidget(l);
        look->addWidget(c);
        return c;
    };
    t.exportar = new QPushButton(lang(QStringLiteral("Exportar")), t.tab);
    t.exportar->setObjectName(QStringLiteral("SButExport") + suffix);
    t.exportar->setToolTip(lang(QStringLiteral("Exportar")));
    t.imprimir = new QPushButton(lang(QStringLiteral("Visualizar")), t.tab);
    t.imprimir->setObjectName(QStringLiteral("SButPreview") + suffix);
    t.imprimir->setToolTip(lang(QStringLiteral("Visualização de Impressão do Gráfico")));
    bar->addWidget(t.exportar);
    bar->addWidget(t.imprimir);
    t.tema = combo("Tema", "Tema:", chartThemeNames());
    t.paleta = combo("PCores", "Paleta de Cores:", chartPaletteNames());
    if (pie)
        t.forma = combo("Forma", "Forma:", {QStringLiteral("Pizza"), QStringLiteral("Rosca")});
    else
        t.forma = combo("Posicao",
                        "Posição:", {QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    if (pie) {
        auto* l = new QLabel(lang(QStringLiteral("Distância da Legenda:")), t.tab);
        l->setObjectName(QStringLiteral("LDistLegPizza"));
        ScrollBarPizza = new QScrollBar(Qt::Horizontal, t.tab);
        ScrollBarPizza->setObjectName(QStringLiteral("ScrollBarPizza"));
        ScrollBarPizza->setRange(0, 100);
        ScrollBarPizza->setValue(15);
        ScrollBarPizza->setMinimumWidth(80);
        look->addWidget(l);
        look->addWidget(ScrollBarPizza);
        connect(ScrollBarPizza, &QScrollBar::valueChanged, this,
                [this](int v) { legendDistance(v); });
    }
    auto* dadosLabel = new QLabel(lang(QStringLiteral("Dados do Gráfico:")), t.tab);
    dadosLabel->setObjectName(QStringLiteral("LDados") + suffix);
    t.dados = new QComboBox(t.tab);
    t.dados->setObjectName(pie ? QStringLiteral("ComboBoxGraficP")
                               : QStringLiteral("ComboBoxGraficH"));
    t.dados->setToolTip(lang(QStringLiteral("Selecione os dados do gráfico")));
    t.dados->setMinimumWidth(120);
    bar->addWidget(dadosLabel);
    bar->addWidget(t.dados);
    bar->addStretch();
    look->addStretch();
    QPushButton* back = new QPushButton(lang(QStringLiteral("Voltar")), t.tab);
    back->setObjectName(pie ? QStringLiteral("BitBtn24") : QStringLiteral("BitBtn23"));
    back->setToolTip(lang(QStringLiteral("Voltar para visualização dos quartos")));
    bar->addWidget(back);
    if (pie) {
        BitBtn24 = back;
        connect(back, &QPushButton::clicked, this, [this] { ChartBook->setCurrentIndex(0); });
    } else {
        BitBtn23 = back;
        connect(back, &QPushButton::clicked, this, [this] {
            if (toMap) toMap();
        });
        BitBtn25 = new QPushButton(lang(QStringLiteral("Pizza")), t.tab);
        BitBtn25->setObjectName(QStringLiteral("BitBtn25"));
        BitBtn25->setToolTip(lang(QStringLiteral("Avançar para visualização dos gráficos")));
        bar->addWidget(BitBtn25);
        connect(BitBtn25, &QPushButton::clicked, this, [this] { ChartBook->setCurrentIndex(1); });
    }

    auto* chart = new QChart;
    chart->legend()->setVisible(!pie);
    chart->legend()->setAlignment(Qt::AlignTop);
    t.view = new QChartView(chart, t.tab);
    t.view->setObjectName(pie ? QStringLiteral("GraficoPizza") : QStringLiteral("GraficoBH"));
    t.view->setRenderHint(QPainter::Antialiasing);
    t.subFoot = new QLabel(t.tab);
    t.subFoot->setObjectName(QStringLiteral("SubFoot") + suffix);
    t.subFoot->setAlignment(Qt::AlignCenter);
    t.foot = new QLabel(t.tab);
    t.foot->setObjectName(QStringLiteral("Foot") + suffix);
    t.foot->setAlignment(Qt::AlignCenter);
    t.grid = new QTableWidget(t.tab);
    t.grid->setObjectName(pie ? QStringLiteral("ChartGridPizza") : QStringLiteral("ChartGridBH"));
    t.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t.grid->verticalHeader()->hide();
    t.grid->horizontalHeader()->hide();
    auto* body = new QBoxLayout(pie ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    auto* chartColumn = new QVBoxLayout;
    chartColumn->addWidget(t.view, 1);
    chartColumn->addWidget(t.subFoot);
    chartColumn->addWidget(t.foot);
    body->addLayout(chartColumn, 1);
    if (pie)
        t.grid->setFixedWidth(113);
    else
        t.grid->setFixedHeight(65);
    body->addWidget(t.grid);
    column->addLayout(body, 1);

    auto rebuildTab = [this, &t] {
        if (m_filling) return;
        LimpaSeries(t);
        MontaGrafico(t);
    };
    connect(t.dados, &QComboBox::currentIndexChanged, this, rebuildTab);
    connect(t.tema, &QComboBox::currentIndexChanged, this, [this, &t] { applyTheme(t); });
    connect(t.paleta, &QComboBox::currentIndexChanged, this, [this, &t] { applyTheme(t); });
    connect(t.forma, &QComboBox::currentIndexChanged, this, [this, pie] {
        if (pie)
            changeForm();
        else
            changeOrientation();
    });
    connect(t.exportar, &QPushButton::clicked, this, [this, &t] { SButExportClick(t); });
    connect(t.imprimir, &QPushButton::clicked, this, [this, &t] { printPreview(t); });
}

void TGraficosPage::setCategories(const QStringList& translated) {
    m_filling = true;
    for (ChartTab* t : {&BH, &Pizza}) {
        t->dados->clear();
        t->dados->addItems(translated);
        t->dados->setCurrentIndex(translated.isEmpty() ? -1 : 0);
    }
    m_filling = false;
}

QString TGraficosPage::title() const {
    const auto [first, last] = pickers ? pickers() : std::pair<QDate, QDate>{};
    const QString format = Componentes().DataFormato;
    return lang(QStringLiteral("Gráfico do período de ")) + first.toString(format) +
           lang(QStringLiteral(" até ")) + last.toString(format);
}

void TGraficosPage::rebuild() {
    for (ChartTab* t : {&BH, &Pizza}) {
        LimpaSeries(*t);
        MontaGrafico(*t);
        t->view->chart()->setTitle(title());
    }
}

void TGraficosPage::LimpaSeries(ChartTab& tab) {
    QChart* chart = tab.view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    tab.subFoot->clear();
    tab.foot->clear();
    tab.grid->setRowCount(0);
}

ChartFill TGraficosPage::MontaGrafico(ChartTab& tab) {
    ChartFill fill;
    const m::MapResult* mr = map ? map() : nullptr;
    if (!mr || !hasDM() || tab.dados->currentIndex() < 0) return fill;
    // The category selected, by its translated caption.
    const QString chosen = tab.dados->currentText();
    std::optional<m::Category> category;
    for (m::Category c : m::tickedCategories(mr->ticks))
        if (lang(m::categoryCaption(c)) == chosen) category = c;
    if (!category) return fill;
    TDM& dm = DM();
    const QList<int> types = m::categoryTypes(*category, mr->ticks);
    dm.ProcessaLeitura(QStringLiteral("MAPCHART"), [&] {
        fill.values = m::roomValues(dm.IBD.connection(), types, mr->period.days());
    });
    const int rooms = int(mr->rooms.size());
    fill.rates = m::hasRates(*category);
    if (fill.rates) {
        dm.ProcessaLeitura(QStringLiteral("Rates"), [&] {
            fill.indicators =
                m::categoryRates(dm.IBD.connection(), *category, mr->ticks, mr->period,
                                 qv::sys::Clock::today(), int(fill.values.size()), rooms);
        });
        const QString rate = *category == m::Category::Reservas
                                 ? lang(QStringLiteral("Taxa de Reservas: "))
                                 : lang(QStringLiteral("Taxa de Ocupação: "));
        fill.subFoot =
            rate + qv::fmt::formatFloat(QStringLiteral("###,###,##0.00"), fill.indicators.rate) +
            QStringLiteral("%");
        fill.foot = lang(QStringLiteral("Valor da diária média por vendas: ")) +
                    Componentes().FormataMoeda(fill.indicators.p) + QLatin1Char('\n') +
                    lang(QStringLiteral("Valor da diária média por disponibilidade: ")) +
                    Componentes().FormataMoeda(fill.indicators.q);
    }

    QChart* chart = tab.view->chart();
    const bool pie = &tab == &Pizza;
    const QList<QColor> colours = paletteColours(tab.paleta->currentIndex());
    if (pie) {
        auto* series = new QPieSeries;
        series->setObjectName(QStringLiteral("SeriePizza"));
        series->setName(lang(QStringLiteral("Quartos")));
        if (tab.forma->currentIndex() == 1) series->setHoleSize(0.35);
        int k = 0;
        for (const m::RoomValue& v : fill.values) {
            QPieSlice* s = series->append(
                v.uh + QLatin1Char('\n') +
                    qv::fmt::formatFloat(QStringLiteral(",0.##"), v.percent) + QLatin1Char('%'),
                v.percent);
            s->setLabelVisible(true);
            s->setLabelArmLengthFactor(ScrollBarPizza->value() / 100.0);
            s->setColor(colours[k++ % colours.size()]);
        }
        chart->addSeries(series);
    } else {
        const bool horizontal = tab.forma->currentIndex() == 1;
        QAbstractBarSeries* series =
            horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                       : new QBarSeries;
        int k = 0;
        for (const m::RoomValue& v : fill.values) {
            auto* set = new QBarSet(v.uh);
            set->setObjectName(QStringLiteral("SerieBH") + QString::number(k));
            // At most two decimals in its label, as the pie and the table show it.
            set->append(qv::fmt::roundTo(v.percent, 2));
            set->setColor(colours[k++ % colours.size()]);
            series->append(set);
        }
        series->setLabelsVisible(true);
        series->setLabelsFormat(QStringLiteral("@value%"));
        chart->setLocalizeNumbers(true);
        chart->setLocale(chartNumbers());
        chart->addSeries(series);
        auto* categories = new QBarCategoryAxis;
        categories->append(lang(QStringLiteral("Período")));
        auto* values = new QValueAxis;
        values->setLabelFormat(QStringLiteral("%.0f%"));
        values->setRange(0, 100);
        chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(values);
    }
    tab.subFoot->setText(fill.subFoot);
    tab.foot->setText(fill.foot);
    fillGrid(tab, fill);
    return fill;
}

void TGraficosPage::fillGrid(ChartTab& tab, const ChartFill& fill) {
    QTableWidget* g = tab.grid;
    g->clear();
    const bool pie = &tab == &Pizza;
    const QList<QColor> colours = paletteColours(tab.paleta->currentIndex());
    if (pie) {
        g->setColumnCount(3);
        g->setRowCount(int(fill.values.size()));
        for (int r = 0; r < fill.values.size(); ++r) {
            auto* colour = new QTableWidgetItem;
            colour->setBackground(colours[r % colours.size()]);
            g->setItem(r, 0, colour);
            g->setItem(r, 1, new QTableWidgetItem(fill.values[r].uh));
            g->setItem(r, 2,
                       new QTableWidgetItem(
                           qv::fmt::formatFloat(QStringLiteral(",0.##"), fill.values[r].percent)));
        }
        g->resizeColumnsToContents();
        g->setColumnWidth(0, 15);
        // As wide as its columns, beside the chart.
        int width = 2 * g->frameWidth() + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
        for (int c = 0; c < g->columnCount(); ++c) width += g->columnWidth(c);
        g->setFixedWidth(std::max(113, width));
    } else {
        g->setRowCount(2);
        g->setColumnCount(int(fill.values.size()));
        for (int c = 0; c < fill.values.size(); ++c) {
            g->setItem(0, c, new QTableWidgetItem(fill.values[c].uh));
            g->setItem(1, c,
                       new QTableWidgetItem(
                           qv::fmt::formatFloat(QStringLiteral(",0.##"), fill.values[c].percent)));
        }
        g->resizeColumnsToContents();
    }
}

void TGraficosPage::applyTheme(ChartTab& tab) {
    QChart* chart = tab.view->chart();
    chart->setTheme(QChart::ChartTheme(qtThemeFor(tab.tema->currentIndex())));
    const QList<QColor> colours = paletteColours(tab.paleta->currentIndex());
    int k = 0;
    for (QAbstractSeries* s : chart->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            for (QPieSlice* slice : pie->slices()) slice->setColor(colours[k++ % colours.size()]);
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* set : bars->barSets()) set->setColor(colours[k++ % colours.size()]);
    }
    chart->legend()->setVisible(&tab != &Pizza);
    fillGrid(tab, ChartFill{});
    LimpaSeries(tab);
    MontaGrafico(tab);
    chart->setTitle(title());
}

void TGraficosPage::changeOrientation() {
    // The series are made again in the chosen orientation.
    LimpaSeries(BH);
    MontaGrafico(BH);
    BH.view->chart()->setTitle(title());
}

void TGraficosPage::changeForm() {
    LimpaSeries(Pizza);
    MontaGrafico(Pizza);
    Pizza.view->chart()->setTitle(title());
}

void TGraficosPage::legendDistance(int value) {
    for (QAbstractSeries* s : Pizza.view->chart()->series())
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            for (QPieSlice* slice : pie->slices()) slice->setLabelArmLengthFactor(value / 100.0);
}

bool TGraficosPage::exportChart(ChartTab& tab, const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    QWidget* what = tab.tab;  // the chart with its rate and average daily rates
    const QSize size = what->size().expandedTo(QSize(640, 480));
    if (what->size() != size) what->resize(size);
    if (suffix == QLatin1String("png")) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (!what->grab().save(&file, "PNG")) return false;
        if (!file.commit()) return false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    if (suffix == QLatin1String("pdf")) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        {
            QPdfWriter writer(&file);
            writer.setTitle(tab.view->chart()->title());
            writer.setPageOrientation(QPageLayout::Landscape);
            QPainter p(&writer);
            if (!p.isActive()) return false;
            const QRect page = p.viewport();
            const QSize s = what->size().scaled(page.size(), Qt::KeepAspectRatio);
            p.setWindow(QRect(QPoint(0, 0), what->size()));
            p.setViewport(QRect(page.topLeft(), s));
            what->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        if (!file.commit()) return false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
#ifdef QUARVEL_HAS_SVG
    if (suffix == QLatin1String("svg")) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(what->size());
            svg.setViewBox(QRect(QPoint(0, 0), what->size()));
            svg.setTitle(tab.view->chart()->title());
            QPainter p(&svg);
            what->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        if (!file.commit()) return false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
#endif
    return false;
}

void TGraficosPage::SButExportClick(ChartTab& tab) {
    qv::dlg::FileRequest request;
    request.mode = qv::dlg::FileRequest::Mode::Save;
    request.objectName = QStringLiteral("ExportChartDialog");
    request.caption = lang(QStringLiteral("Exportar"));
    QStringList filters{lang(QStringLiteral("Imagem PNG")) + QStringLiteral(" (*.png)"),
                        lang(QStringLiteral("Documento PDF")) + QStringLiteral(" (*.pdf)")};
#ifdef QUARVEL_HAS_SVG
    filters << lang(QStringLiteral("Imagem SVG")) + QStringLiteral(" (*.svg)");
#endif
    request.filter = filters.join(QStringLiteral(";;"));
    const QStringList files = qv::dlg::host().chooseFiles(request);
    if (files.isEmpty()) return;
    QString path = files.first();
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    if (!exportChart(tab, path))
        MessageDlgTraduz(lang(QStringLiteral("Não foi possível exportar o gráfico para ")) + path,
                         mtError, mbOKOnly);
}

void TGraficosPage::printPreview(ChartTab& tab) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("ChartPreviewer"));
    preview.setWindowTitle(lang(QStringLiteral("Visualização de Impressão do Gráfico")));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&tab](QPrinter* pr) {
        QPainter p(pr);
        QWidget* what = tab.tab;
        const QRect page = p.viewport();
        const QSize s = what->size().scaled(page.size(), Qt::KeepAspectRatio);
        p.setWindow(QRect(QPoint(0, 0), what->size()));
        p.setViewport(QRect(page.topLeft(), s));
        what->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    });
    qv::dlg::host().exec(preview);
}

}  // namespace qv::mapview
