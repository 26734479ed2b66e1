/*
 * Tests for the hotel map and occupancy charts, driven through the main window. The Map fixture
 * fixes the clock at 20 March 2026, 11:30, then writes categories, guests, rooms, stays and
 * reservations straight into the database and reopens the reception query so the window sees them.
 * Each test opens the map or the charts and checks the grid model, the RegMap memory table, the
 * detail panels, the filter boxes, the colours kept in the settings, and chart files read back
 * through pdftotext. MapFormats keeps the same setup but uses a one-room hotel. The last test
 * paints one cell with the grid delegate alone.
 */
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "data/module/DmFixture.h"
#include "platform/system/Clock.h"
#include "shell/mainwindow/MainWindowFixture.h"
#include "shell/map/GraficosPage.h"
#include "shell/map/MapaPage.h"

namespace {

// Literals holding accents such as "Hóspede" or "Ocupação" must be read as UTF-8 to compare equal
// to the page's text.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class Map : public mwtest::MainWindowTest {
protected:
    void SetUp() override {
        // The clock is fixed before the base setup runs, so the first map falls on March 2026 on
        // every run, as TheFirstMapShowsTheMonthAndItsCells expects.
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(11, 30)));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so the window is gone before the real clock
        // returns.
        MainWindowTest::TearDown();
        qv::sys::Clock::reset();
    }
    qv::db::Connection& conn() { return DM().IBD.connection(); }
    void row(const char* table, QVariantMap values) {
        dmtest::insertRow(conn(), QLatin1String(table), std::move(values));
    }
    // Each room starts free and points at category 000001, so hotel() must insert that category
    // first.
    void room(const char* code, const char* number, int order) {
        row("APARTAMENTO", {{u8("APA_CODAPARTAMENTO"), u8(code)},
                            {u8("APA_APARTAMENTO"), u8(number)},
                            {u8("APA_CODCATEGORIA"), u8("000001")},
                            {u8("APA_SITUACAO"), u8("LIVRE")},
                            {u8("APA_MANUTENCAO"), 0},
                            {u8("APA_SHOWORDER"), order}});
    }
    void guest(const char* code, const char* name) {
        row("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8(code)}, {u8("HOS_HOSPEDE"), u8(name)}});
    }
    // Every stay belongs to guest 000001. Inserting the row alone leaves the room LIVRE, so the
    // UPDATE marks it OCUPADO and links it to this stay.
    void stay(const char* code, const char* apt, const char* in, const char* out) {
        row("ENTRAHOSPEDE", {{u8("ENT_CODENTRADA"), u8(code)},
                             {u8("ENT_CODAPARTAMENTO"), u8(apt)},
                             {u8("ENT_CODHOSPEDE"), u8("000001")},
                             {u8("ENT_DATAENTRADA"), u8(in)},
                             {u8("ENT_HORAENTRADA"), u8("14:30:00")},
                             {u8("ENT_VALORDIARIA"), 100},
                             {u8("ENT_PREVISAO"), u8(out)},
                             {u8("ENT_HORAPREVISAO"), u8("12:00:00")}});
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = ? "
                       "WHERE APA_CODAPARTAMENTO = ?"),
                    {u8(code), u8(apt)});
    }
    // The room is not marked for a reservation; only the RESERVAS row is written.
    void reservation(const char* code, const char* apt, const char* guestCode, const char* in,
                     const char* out) {
        row("RESERVAS", {{u8("RES_CODRESERVA"), u8(code)},
                         {u8("RES_CODAPARTAMENTO"), u8(apt)},
                         {u8("RES_CODHOSPEDE"), u8(guestCode)},
                         {u8("RES_DATAENTRADA"), u8(in)},
                         {u8("RES_HORAENTRADA"), u8("14:00:00")},
                         {u8("RES_DATASAIDA"), u8(out)},
                         {u8("RES_HORAPREVISAO"), u8("12:00:00")},
                         {u8("RES_QTDADULTOS"), 1}});
    }
    // Two rooms, a guest with a stay in the first and a reservation that touches its arrival.
    void hotel() {
        row("CATEGORIA",
            {{u8("CAT_CODCATEGORIA"), u8("000001")}, {u8("CAT_CATEGORIA"), u8("Luxo")}});
        guest("000001", "Maria Souza");
        guest("000002", "Carla Dias");
        room("000001", "101", 1);
        room("000002", "102", 2);
        // The stay runs from 10 March to 12 April, past the end of the March map.
        stay("000001", "000001", "2026-03-10", "2026-04-12");
        // The reservation for the second guest ends on the 10th, the stay's arrival day. This puts
        // both in one cell, the type 9 cell at column 11.
        reservation("000001", "000001", "000002", "2026-03-08", "2026-03-10");
        // Reopened after the inserts so the reception query, and through it the map, holds the new
        // rows.
        DM().FechaAbre(DM().QryTBRecep);
    }
    qv::mapview::TMapaPage& page() { return *w->MapaPage; }
    // A click on a control that has the focus.
    void click(QAbstractButton* b) {
        b->setFocus();
        b->click();
    }
    QString key(const char* shape) {
        return qv::settings::RegIniCtrl().readString(u8("ShapeColors"), u8(shape), u8("<none>"));
    }
};

// Hides Map::hotel with a single occupied room and no reservation. Its stay covers the 10th
// through the 31st: 22 of 31 days, 22/31 = 0.70967, shown as 70,97%.
class MapFormats : public Map {
protected:
    // One room with a stay from the 10th past the month's end: 22 of 31 days, 70.967...%.
    void hotel() {
        row("CATEGORIA",
            {{u8("CAT_CODCATEGORIA"), u8("000001")}, {u8("CAT_CATEGORIA"), u8("Luxo")}});
        row("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8("000001")}, {u8("HOS_HOSPEDE"), u8("Maria")}});
        row("APARTAMENTO", {{u8("APA_CODAPARTAMENTO"), u8("000001")},
                            {u8("APA_APARTAMENTO"), u8("101")},
                            {u8("APA_CODCATEGORIA"), u8("000001")},
                            {u8("APA_SITUACAO"), u8("OCUPADO")},
                            {u8("APA_CODENTRADA"), u8("000001")},
                            {u8("APA_MANUTENCAO"), 0},
                            {u8("APA_SHOWORDER"), 1}});
        row("ENTRAHOSPEDE", {{u8("ENT_CODENTRADA"), u8("000001")},
                             {u8("ENT_CODAPARTAMENTO"), u8("000001")},
                             {u8("ENT_CODHOSPEDE"), u8("000001")},
                             {u8("ENT_DATAENTRADA"), u8("2026-03-10")},
                             {u8("ENT_HORAENTRADA"), u8("14:30:00")},
                             {u8("ENT_VALORDIARIA"), 100},
                             {u8("ENT_PREVISAO"), u8("2026-04-12")},
                             {u8("ENT_HORAPREVISAO"), u8("12:00:00")}});
        DM().FechaAbre(DM().QryTBRecep);
    }
};

}  // namespace

TEST_F(Map, TheFirstMapShowsTheMonthAndItsCells) {
    hotel();
    mostra();
    w->BitBtn4->click();
    ASSERT_EQ(w->Notebook->currentWidget(), w->Mapa);
    EXPECT_EQ(page().DataInicial->date(), QDate(2026, 3, 1));
    EXPECT_EQ(page().DataFinal->date(), QDate(2026, 3, 31));
    const auto* model = page().model();
    // Two header columns plus the 31 days of March make 33. Column c holds day c−1, so column 11
    // is the 10th and column 13 is the 12th.
    EXPECT_EQ(model->columnCount(), 33);
    EXPECT_EQ(model->text(1, 0), u8("Quarto"));
    EXPECT_EQ(model->text(1, 1), u8("---"));
    EXPECT_EQ(model->text(2, 0), u8("03/2026"));
    EXPECT_EQ(model->text(1, 2), u8("101"));
    EXPECT_TRUE(page().MapaGrid->isVisible());
    EXPECT_FALSE(w->BitBtn4->isEnabled());
    EXPECT_TRUE(w->BitBtn27->isEnabled());

    // The type 9 cell: the reservation on the left, the stay on the right.
    page().MapaGridSelectCell(11, 2);
    // Type 9 is the cell where a reservation's last day meets a stay's first day.
    EXPECT_EQ(page().model()->cell(u8("000001"), 11)->type, 9);
    // The cells are also the rows of RegMap, one per room and column, in that order.
    qv::db::MemTable& reg = DM().RegMap;
    ASSERT_TRUE(reg.active());
    bool achou = false;
    int anterior = -1;
    // RegMap is walked in full. Rows of other rooms are skipped, and this room's columns must
    // strictly increase.
    for (reg.first(); !reg.eof(); reg.next()) {
        if (reg.field(u8("Codigo")).asString() != u8("000001")) continue;
        const int coluna = reg.field(u8("Coluna")).asInteger();
        EXPECT_GT(coluna, anterior);
        anterior = coluna;
        if (coluna != 11) continue;
        achou = true;
        EXPECT_EQ(reg.field(u8("Tipo")).asInteger(), 9);
        EXPECT_EQ(reg.field(u8("UH")).asString(), u8("101"));
        EXPECT_TRUE(reg.field(u8("REntrada")).asDateTime().isValid());
    }
    EXPECT_TRUE(achou);
    EXPECT_EQ(page().Cel1.status->text(), u8("Reservado"));
    EXPECT_EQ(page().Cel2.status->text(), u8("Ocupado"));
    EXPECT_EQ(page().Cel1.hosp->text(), u8("Hóspede: Carla"));
    EXPECT_TRUE(page().Cel2.hosp->text().startsWith(u8("Hóspede: ")));
    EXPECT_EQ(page().Cel2.resumo1->text(), u8("Entrada: 14:30 de 10/03/2026"));
    EXPECT_TRUE(page().Cel2.panel->isVisible());
    // A room without cells hides both panels; an empty day shows the left one in the free
    // colour.
    page().MapaGridSelectCell(5, 3);
    EXPECT_FALSE(page().Cel1.panel->isVisible());
    EXPECT_EQ(DM().MQryTBRecep.recNo(), 2);
    // Column 3 is the 2nd, before the reservation starts, so only the left panel shows.
    page().MapaGridSelectCell(3, 2);
    EXPECT_TRUE(page().Cel1.panel->isVisible());
    EXPECT_FALSE(page().Cel2.panel->isVisible());
    EXPECT_EQ(page().Cel1.apto->text(), u8("Quarto: 101"));

    // An inverted period is corrected before the build.
    page().DataInicial->setDate(QDate(2026, 3, 31));
    page().DataFinal->setDate(QDate(2026, 3, 2));
    click(page().BtnMap);
    EXPECT_EQ(page().DataFinal->date(), QDate(2026, 4, 1));
    EXPECT_EQ(page().MapDataFinal, QDate(2026, 4, 1));
    EXPECT_EQ(page().model()->columnCount(), 4);
}

TEST_F(Map, BoxesClickedRebuildAndBoxesSetByProgramDoNot) {
    hotel();
    mostra();
    w->BitBtn4->click();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    auto& p = page();
    // Closing RegMap lets built() report false until a later step actually rebuilds the map.
    DM().RegMap.close();
    p.MapCheckBoxEx->setChecked(true);  // by program
    EXPECT_FALSE(p.built());
    p.MapCheckBoxEx->setChecked(false);
    // Ticking RC also ticks Res and Ex.
    click(p.MapCheckBoxRC);
    EXPECT_TRUE(p.built());
    EXPECT_TRUE(p.MapCheckBoxRes->isChecked());
    EXPECT_TRUE(p.MapCheckBoxEx->isChecked());
    // SO unticks Res, Ex and RC but keeps Ocup ticked.
    click(p.MapCheckBoxSO);
    EXPECT_FALSE(p.MapCheckBoxRes->isChecked() || p.MapCheckBoxEx->isChecked() ||
                 p.MapCheckBoxRC->isChecked());
    EXPECT_TRUE(p.MapCheckBoxOcup->isChecked());
    // The expired days after the forecast appear with Expirados, and the charts' lists follow.
    click(p.MapCheckBoxEx);
    EXPECT_FALSE(p.MapCheckBoxSO->isChecked());
    EXPECT_EQ(w->GraficosPage->BH.dados->count(), 2);
    EXPECT_EQ(w->GraficosPage->BH.dados->itemText(1), u8("Expirados"));
}

TEST_F(Map, TheGateAndAnEmptyBoard) {
    // With no rooms yet, the gate asks a question. Answering No leaves the notebook on the rooms
    // tab, with one message shown.
    mostra();
    auto& d = qvtest::dialogs();
    d.clearShown();
    d.answerMessage(mrNo);
    w->BitBtn4Click();
    EXPECT_EQ(w->Notebook->currentWidget(), w->Quartos);
    ASSERT_EQ(d.messagesShown().size(), 1u);
    EXPECT_TRUE(d.messagesShown()[0].contains(u8("cadastrar os apartamentos")));
    hotel();
    // After the map right is removed, the gate shows one message without waiting for an answer and
    // again stays on the rooms tab.
    w->AplicaDireito(u8("MapaHosp"), false);
    d.clearShown();
    d.allowUnanswered(true);
    w->BitBtn4Click();
    EXPECT_EQ(w->Notebook->currentWidget(), w->Quartos);
    EXPECT_EQ(d.messagesShown().size(), 1u);
}

TEST_F(Map, ColoursAreWrittenOnceAndOnlyWhenTheyChange) {
    hotel();
    mostra();
    // Defaults written at the window's start. Numeric colours are spelled $00BBGGRR, as the later
    // check shows: QColor(0x10,0x20,0x30) is stored as $00302010. Some colours are written by
    // name.
    const std::pair<const char*, const char*> first[] = {
        {"MapShapeLV", "$00FFFFD5"}, {"MapShapeOcup", "$00181C3D"}, {"MapShapeRes", "$004080FF"},
        {"MapShapeEx", "$004A4AFF"}, {"MapShapeRC", "clRed"},       {"MapShapeML", "clYellow"},
        {"MapShapeCH", "$00B9C9E3"}};
    for (const auto& [shape, text] : first) EXPECT_EQ(key(shape), u8(text)) << shape;

    w->BitBtn4->click();
    auto& p = page();
    auto& d = qvtest::dialogs();
    QColor pick;
    QStringList custom;
    // Replaces the colour dialog's run. It records the nine custom colours the page set, picks
    // `pick` and accepts.
    d.onExec(u8("ColorDialog"), [&](QDialog& dialog) {
        custom.clear();
        for (int i = 0; i < 9; ++i) custom << QColorDialog::customColor(i).name();
        static_cast<QColorDialog&>(dialog).setCurrentColor(pick);
        return int(QDialog::Accepted);
    });
    // The same colour: nothing written (the key keeps its other spelling), no rebuild.
    qv::settings::RegIniCtrl().writeString(u8("ShapeColors"), u8("MapShapeRC"), u8("$000000FF"));
    DM().RegMap.close();
    pick = QColor(255, 0, 0);
    p.MapShapeMouseUp(p.Shapes[qv::map::RC]);
    EXPECT_EQ(key("MapShapeRC"), u8("$000000FF"));
    EXPECT_FALSE(p.built());
    // Custom slot 0 holds the free colour: $00FFFFD5 read as BGR is #d5ffff.
    EXPECT_EQ(custom.value(0), u8("#d5ffff"));
    EXPECT_EQ(custom.value(8), u8("#ff0000"));
    // Another colour for an unticked category: written, no rebuild.
    pick = QColor(0, 0, 255);
    p.MapShapeMouseUp(p.Shapes[qv::map::ML]);
    // A colour that has a name, such as pure blue, is stored by that name.
    EXPECT_EQ(key("MapShapeML"), u8("clBlue"));
    EXPECT_FALSE(p.built());
    // The free colour: written, the grid recoloured and the map rebuilt.
    pick = QColor(0x10, 0x20, 0x30);
    // The free colour changes the grid's base colour, so the map is rebuilt even though only a
    // colour changed.
    p.MapShapeMouseUp(p.Shapes[qv::map::LV]);
    EXPECT_EQ(key("MapShapeLV"), u8("$00302010"));
    EXPECT_TRUE(p.built());
    EXPECT_EQ(p.MapaGrid->palette().color(QPalette::Base), pick);
    // Read back at the next start.
    p.Shapes[qv::map::LV]->setColour(Qt::white);
    p.CarregaCoresMapa();
    EXPECT_EQ(p.colour(qv::map::LV), pick);
}

TEST_F(Map, ChartsOfTheOccupancyAndTheirPdf) {
    hotel();
    mostra();
    w->Item(u8("SGOcupacao"))->trigger();
    ASSERT_EQ(w->Notebook->currentWidget(), w->Graficos);
    auto& g = *w->GraficosPage;
    ASSERT_EQ(g.BH.dados->count(), 1);
    EXPECT_EQ(g.BH.dados->currentText(), u8("Ocupação"));
    const qv::mapview::ChartFill fill = g.MontaGrafico(g.BH);
    ASSERT_EQ(fill.values.size(), 1);
    // The stay runs from the 10th past the month's end: 22 of 31 days.
    EXPECT_DOUBLE_EQ(fill.values[0].percent, 22.0 / 31 * 100);
    // The program's number format uses a decimal comma and two decimals.
    EXPECT_EQ(fill.subFoot, u8("Taxa de Ocupação: 50,00%"));
    EXPECT_TRUE(g.BH.foot->text().startsWith(u8("Valor da diária média por vendas: ")));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u8("grafico.pdf"));
    ASSERT_TRUE(g.exportChart(g.BH, pdf));
    QProcess text;
    text.start(u8("pdftotext"), {pdf, u8("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(read.contains(u8("Taxa de Ocupação: 50,00%"))) << read.toStdString();
    EXPECT_TRUE(read.contains(u8("Gráfico do período de 01/03/2026"))) << read.toStdString();
    // The exported PDF gives no permission to group or others.
    EXPECT_EQ(QFile::permissions(pdf) & 0077, 0);
    // A .png name is exported, and a .txt name is refused with false.
    EXPECT_TRUE(g.exportChart(g.Pizza, dir.filePath(u8("grafico.png"))));
    EXPECT_FALSE(g.exportChart(g.BH, dir.filePath(u8("grafico.txt"))));
}

// The map's and the charts' numbers and dates in the program's own formats, not the system's.
// The detail of a map cell dates its day in the program's date format, which the user may have
// chosen, whatever the system's locale writes.
TEST_F(MapFormats, TheDetailDateFollowsTheProgramsDateFormat) {
    hotel();
    mostra();
    w->BitBtn4->click();
    qv::mapview::TMapaPage& page = *w->MapaPage;
    for (const auto& [format, shown] :
         {std::pair{"dd/MM/yyyy", "12/03/2026"}, std::pair{"yyyy-MM-dd", "2026-03-12"},
          std::pair{"M/d/yyyy", "3/12/2026"}}) {
        SCOPED_TRACE(format);
        // DataFormato is shared by the whole program, so it is set back to dd/MM/yyyy after the
        // loop for later tests.
        Componentes().DataFormato = u8(format);
        // Column 13 is the 12th, a plain day of the stay, so its date shows in the left detail.
        page.MapaGridSelectCell(13, 2);  // the 12th
        EXPECT_EQ(page.Cel1.data->text(), u8(shown));
    }
    Componentes().DataFormato = u8("dd/MM/yyyy");
}

// The bars' labels are percentages with at most two decimals in the program's number format,
// as the pie's and the table's.
TEST_F(MapFormats, BarLabelsHaveAtMostTwoDecimals) {
    hotel();
    mostra();
    w->Item(u8("SGOcupacao"))->trigger();
    auto& g = *w->GraficosPage;
    const qv::mapview::ChartFill fill = g.MontaGrafico(g.BH);
    ASSERT_EQ(fill.values.size(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u8("barras.pdf"));
    ASSERT_TRUE(g.exportChart(g.BH, pdf));
    QProcess text;
    text.start(u8("pdftotext"), {pdf, u8("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    // 70.967% must be rounded to two decimals, with a comma and not a point.
    EXPECT_TRUE(read.contains(u8("70,97%"))) << read.toStdString();
    EXPECT_FALSE(read.contains(u8("70,967"))) << read.toStdString();
    EXPECT_FALSE(read.contains(u8("70.97"))) << read.toStdString();
}

// A cell's first half is drawn on the side its day starts from: the left, and the right when the
// map runs right to left (Arabic), so a stay's halves meet across the days.
TEST(MapCell, TheFirstHalfIsOnTheSideTheDayStartsFrom) {
    const QColor first(Qt::red), second(Qt::blue);
    // The colour callback returns red for a left half and blue for a right half. The fixed white
    // is not expected in either sampled pixel.
    qv::mapview::MapaGridDelegate delegate([&](int, bool left) { return left ? first : second; },
                                           [] { return QColor(Qt::white); }, nullptr);
    QStandardItemModel model(3, 3);
    // Only cell (2,2) has a type, 1, which the delegate paints as two halves.
    model.setData(model.index(2, 2), 1, qv::mapview::MapaGridModel::TypeRole);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        // In a 40-pixel-wide cell, x=5 lies in the left half and x=35 in the right half.
        QImage image(40, 10, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        QStyleOptionViewItem o;
        o.rect = image.rect();
        o.direction = direction;
        delegate.paint(&p, o, model.index(2, 2));
        p.end();
        const bool rtl = direction == Qt::RightToLeft;
        EXPECT_EQ(QColor(image.pixel(5, 5)), rtl ? second : first);
        EXPECT_EQ(QColor(image.pixel(35, 5)), rtl ? first : second);
    }
}
