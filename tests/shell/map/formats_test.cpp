// The map's and the charts' numbers and dates in the program's own formats, not the system's.
#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/module/DmFixture.h"
#include "platform/system/Clock.h"
#include "shell/mainwindow/MainWindowFixture.h"
#include "shell/map/GraficosPage.h"
#include "shell/map/MapaPage.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class MapFormats : public mwtest::MainWindowTest {
protected:
    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(11, 30)));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        qv::sys::Clock::reset();
    }
    void row(const char* table, QVariantMap values) {
        dmtest::insertRow(DM().IBD.connection(), QLatin1String(table), std::move(values));
    }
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
        Componentes().DataFormato = u8(format);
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
    EXPECT_TRUE(read.contains(u8("70,97%"))) << read.toStdString();
    EXPECT_FALSE(read.contains(u8("70,967"))) << read.toStdString();
    EXPECT_FALSE(read.contains(u8("70.97"))) << read.toStdString();
}
