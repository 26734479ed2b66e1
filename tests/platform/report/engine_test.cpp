// The band engine: groups, nested sub-reports continuing over pages, columns, look-ahead sums,
// page numbers, stretching text, computations and pipelines.
#include <QFile>
#include <QRegularExpression>

#include "platform/db/Database.h"

#include "ReportFixture.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Output.h"
#include "platform/report/Renderer.h"

using namespace rt;

namespace {

// Customers grouped by city; each customer's orders in a sub-report, each order's items in a
// sub-report nested in it. A small page (100 x 80 mm) so that the orders run over three pages.
class Orders : public ::testing::Test {
protected:
    void SetUp() override {
        // Numbers print with this display format; TearDown installs none again, so tests outside
        // the fixture don't inherit it.
        setDisplayFormat(std::make_unique<TmyDisplayFormat>());
        // Three customers. The first two share a city, so the city group breaks once: the first
        // group holds 2 rows and the second holds 1.
        clientes = table(
            "Clientes",
            {{u("Id"), DataType::Integer},
             {u("Nome"), DataType::String, 20},
             {u("Cidade"), DataType::String, 20}},
            {{1, u("Ana"), u("Recife")}, {2, u("Bia"), u("Recife")}, {3, u("Caio"), u("Santos")}});
        // Orders point to customers by ClienteId. The first customer has two orders and each other
        // customer has one.
        pedidos =
            table("Pedidos", {{u("Id"), DataType::Integer}, {u("ClienteId"), DataType::Integer}},
                  {{101, 1}, {102, 1}, {201, 2}, {301, 3}});
        // Order 101 gets seven items, which with the headers above them fill page 1. The other
        // orders get one or two items.
        std::vector<QVariantList> itemRows;
        for (int i = 1; i <= 7; ++i) itemRows.push_back({101, u("a%1").arg(i)});
        itemRows.push_back({102, u("a8")});
        itemRows.push_back({201, u("b1")});
        itemRows.push_back({201, u("b2")});
        itemRows.push_back({301, u("c1")});
        itens = table("Itens",
                      {{u("PedidoId"), DataType::Integer}, {u("Descricao"), DataType::String, 10}},
                      itemRows);
        // setMaster ties Pedidos.ClienteId to Clientes.Id and Itens.PedidoId to Pedidos.Id. Each
        // sub-report therefore walks only the rows of its parent's current record.
        pipes.add(u("Clientes"), clientes.get());
        pipes.add(u("Pedidos"), pedidos.get())
            .setMaster(u("Clientes"), {u("ClienteId")}, {u("Id")});
        pipes.add(u("Itens"), itens.get()).setMaster(u("Pedidos"), {u("PedidoId")}, {u("Id")});

        // Computations in the tests below are registered under this layout name.
        layout.name = u("RBPedidos");
        // The 80 mm page less two 5 mm margins leaves 70 mm. Less the 8 mm page header and the 5
        // mm page footer, 57 mm remain for the body.
        layout.page.paperName = u("Custom");
        layout.page.paperWidth = 100;
        layout.page.paperHeight = 80;
        layout.page.marginTop = layout.page.marginBottom = layout.page.marginLeft =
            layout.page.marginRight = 5;

        // The innermost sub-report prints one 5 mm line per item, 10 mm right of its box.
        Report itensReport;
        itensReport.pipeline = u("Itens");
        itensReport.bands.push_back(
            band(BandKind::Detail, 5, {data("DBItem", "Itens", "Descricao", 10, 0, 30, 5)}));

        // The page header of the orders sub-report prints again on each page where the sub-report
        // goes on. Its SubReport-scope count counts only the current customer's orders.
        Report pedidosReport;
        pedidosReport.pipeline = u("Pedidos");
        pedidosReport.bands.push_back(
            band(BandKind::PageHeader, 5, {label("LBPedido", 0, 0, 30, 5, "Pedido")}));
        pedidosReport.bands.push_back(band(BandKind::Detail, 10,
                                           {data("DBNumero", "Pedidos", "Id", 0, 0, 20, 5),
                                            subReport("SubItens", 0, 5, 80, 5, itensReport)}));
        pedidosReport.bands.push_back(
            band(BandKind::Summary, 5,
                 {label("LBQtde", 0, 0, 20, 5, "Qtde"),
                  calc("CCPedidos", "Pedidos", "", CalcKind::Count, CalcScope::SubReport, 30, 0)}));

        Report& r = layout.report;
        r.pipeline = u("Clientes");
        // PageNofM needs the total page count, which here gives "Página 1 de 3" on the first page.
        r.bands.push_back(band(BandKind::PageHeader, 8,
                               {label("LBTitulo", 0, 0, 40, 5, "Pedidos"),
                                sysvar("SVPagina", SystemVarKind::PageNofM, 45, 0, 45, 5)}));
        // The orders sub-report box starts 6 mm into the 12 mm customer band, under the name, and
        // 5 mm to the right.
        r.bands.push_back(band(BandKind::Detail, 12,
                               {data("DBNome", "Clientes", "Nome", 0, 0, 40, 5),
                                subReport("SubPedidos", 5, 6, 80, 5, pedidosReport)}));
        r.bands.push_back(
            band(BandKind::PageFooter, 5, {label("LBRodape", 0, 0, 40, 5, "Rodape")}));
        // The Report-scope count gives the number of customers, 3, in the summary on the last
        // page.
        r.bands.push_back(
            band(BandKind::Summary, 6,
                 {label("LBFim", 0, 0, 20, 5, "Fim"),
                  calc("CCClientes", "Clientes", "", CalcKind::Count, CalcScope::Report, 30, 0)}));
        // The group breaks when Cidade changes between consecutive customers. The header count
        // passes true for lookAhead, so it shows the group total; the footer count counts the rows
        // as they print.
        Group cidade;
        cidade.name = u("Cidade");
        cidade.breakField = u("Cidade");
        cidade.header = band(BandKind::GroupHeader, 6,
                             {data("DBCidade", "Clientes", "Cidade", 0, 0, 40, 5),
                              calc("CCCidadeAntes", "Clientes", "", CalcKind::Count,
                                   CalcScope::Group, 60, 0, "Cidade", true)});
        cidade.footer = band(
            BandKind::GroupFooter, 6,
            {label("LBTotal", 0, 0, 20, 5, "Total"),
             calc("CCCidade", "Clientes", "", CalcKind::Count, CalcScope::Group, 30, 0, "Cidade")});
        r.groups.push_back(std::move(cidade));
    }
    void TearDown() override { setDisplayFormat(nullptr); }

    // The PipelineSet is given raw pointers from get(), so these tables must outlive every render.
    std::unique_ptr<qv::db::MemTable> clientes, pedidos, itens;
    PipelineSet pipes;
    Layout layout;
};

}  // namespace

TEST_F(Orders, NestedSubReportsGroupsAndLookAheadGiveTheExpectedTextsPerPage) {
    const Document doc = render(layout, pipes);
    ASSERT_EQ(doc.pages.size(), 3u);
    // Page 1 trace: 5 margin + 8 page header + 6 group header + 6 of customer band + 5 orders
    // header + 5 of order band + 7 items × 5 = 70 mm. That is exactly where the footer starts (80
    // − 5 − 5).
    const QStringList expected[] = {
        // The first customer's items fill page 1 to its last millimetre.
        {u("Pedidos"), u("Página 1 de 3"), u("Recife"), u("2"), u("Ana"), u("Pedido"), u("101"),
         u("a1"), u("a2"), u("a3"), u("a4"), u("a5"), u("a6"), u("a7"), u("Rodape")},
        // The orders' header is printed again where its sub-report goes on.
        {u("Pedidos"), u("Página 2 de 3"), u("Pedido"), u("102"), u("a8"), u("Qtde"), u("2"),
         u("Bia"), u("Pedido"), u("201"), u("b1"), u("b2"), u("Qtde"), u("1"), u("Rodape")},
        {u("Pedidos"), u("Página 3 de 3"), u("Total"), u("2"), u("Santos"), u("1"), u("Caio"),
         u("Pedido"), u("301"), u("c1"), u("Qtde"), u("1"), u("Total"), u("1"), u("Fim"), u("3"),
         u("Rodape")},
    };
    // Joined strings show a page's whole text in one failure message.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(doc.pages[size_t(p)].texts().join(u(" | ")).toStdString(),
                  expected[p].join(u(" | ")).toStdString())
            << "page " << p + 1;
    // Items are placed inside their sub-reports: the nested one is offset by both.
    int items = 0;
    // The left edge of each item adds every container's offset: margin 5 + SubPedidos 5 + SubItens
    // 0 + DBItem 10 = 20 mm.
    for (const Primitive& p : doc.pages[0].items) {
        if (p.element != u("DBItem")) continue;
        EXPECT_DOUBLE_EQ(p.rect.left(), 5 + 5 + 0 + 10);
        ++items;
    }
    // Page 1 holds only a1 to a7; a8 goes over to page 2.
    EXPECT_EQ(items, 7);
    // A page keeps the full paper height even when its content ends before the bottom.
    EXPECT_EQ(doc.pages[1].height, 80);
}

TEST_F(Orders, ThePipelinesAreLeftOnTheirRecordsAndClosedOnesClosed) {
    // Before the render, Clientes sits at recNo 2 and Pedidos is closed. The render must leave
    // both as they were.
    clientes->setRecNo(2);
    pedidos->close();
    render(layout, pipes);
    EXPECT_EQ(clientes->recNo(), 2);
    EXPECT_FALSE(pedidos->active()) << "a dataset the render opened is closed again";
    // Itens ends at recNo 1 even though the render moved through all its rows.
    EXPECT_EQ(itens->recNo(), 1);
}

TEST_F(Orders, ALookAheadSumNeedsNoSecondPassWhenAbsentAndGivesTheScopeTotalWhenPresent) {
    // A running count in the group header counts the rows seen so far; a look-ahead one the group.
    Element* ahead = layout.find(u("CCCidadeAntes")).element;
    // When the header prints, only the group's first row has been counted, so the running count is
    // 1. With look-ahead it is the group total, 2.
    ahead->lookAhead = false;
    EXPECT_EQ(render(layout, pipes).pages[0].textsOf(u("CCCidadeAntes")), QStringList{u("1")});
    ahead->lookAhead = true;
    EXPECT_EQ(render(layout, pipes).pages[0].textsOf(u("CCCidadeAntes")), QStringList{u("2")});
}

// Labels three across and ten down an A4 sheet: 31 of them fill one sheet and start another.
TEST(Columns, LabelsFillAcrossThenDownAtTheGivenColumnPositions) {
    // 31 rows: ten rows of three columns take 30, and one is left for page 2.
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 31; ++i) rows.push_back({u("Nome %1").arg(i, 2, 10, QLatin1Char('0'))});
    auto etiq = table("Etiq", {{u("NOME"), DataType::String, 40}}, rows);
    PipelineSet pipes;
    pipes.add(u("DBEtiqCli"), etiq.get());
    // Each case says where the second label lands. Across-first puts it in column 1 of row 0;
    // down-first puts it in row 1 of column 0.
    struct Case {
        bool across;
        int second[2];  // column and row of the second label
    };
    for (const Case c : {Case{true, {1, 0}}, Case{false, {0, 1}}}) {
        Layout l;
        l.name = u("RBEtiqCli");
        // Ten 25.4 mm rows from the 12.7 mm top end at 266.7 mm. An eleventh row would end at
        // 292.1 mm, and the two-page assertion shows it does not fit.
        l.page.marginTop = 12.7;
        l.page.marginLeft = 4.826;
        l.page.marginRight = 0;
        l.page.marginBottom = 6.35;
        l.page.columns = 3;
        l.page.columnWidth = 66.7;
        // Each column starts at its listed x, not at multiples of columnWidth; the first equals
        // the left margin.
        l.page.columnPositions = {4.826, 76, 147};
        l.page.columnsAcrossFirst = c.across;
        l.report.pipeline = u("DBEtiqCli");
        // The column header and footer are zero high, so the first label sits right at the top
        // margin.
        l.report.bands.push_back(band(BandKind::ColumnHeader, 0));
        l.report.bands.push_back(
            band(BandKind::Detail, 25.4, {data("DBNome", "DBEtiqCli", "NOME", 0, 0, 66.7, 5)}));
        l.report.bands.push_back(band(BandKind::ColumnFooter, 0));
        const Document doc = render(l, pipes);
        ASSERT_EQ(doc.pages.size(), 2u);
        std::vector<QPointF> at;
        for (const Primitive& p : doc.pages[0].items) at.push_back(p.rect.topLeft());
        // Every primitive on page 1 is one label's text, so its top-left corner is that label's
        // position.
        ASSERT_EQ(at.size(), 30u);
        EXPECT_NEAR(at[0].x(), 4.826, 1e-9);
        EXPECT_NEAR(at[0].y(), 12.7, 1e-9);
        EXPECT_NEAR(at[1].x(), l.page.columnPositions[size_t(c.second[0])], 1e-9);
        EXPECT_NEAR(at[1].y(), 12.7 + 25.4 * c.second[1], 1e-9);
        const double xs[] = {4.826, 76, 147};
        for (size_t i = 0; i < 30; ++i) {
            // Across-first puts label i in column i % 3 and row i / 3 (i = 4 → column 1, row 1).
            // Down-first puts it in column i / 10 and row i % 10 (i = 13 → column 1, row 3).
            const size_t col = c.across ? i % 3 : i / 10, row = c.across ? i / 3 : i % 10;
            EXPECT_NEAR(at[i].x(), xs[col], 1e-9) << i;
            EXPECT_NEAR(at[i].y(), 12.7 + 25.4 * double(row), 1e-9) << i;
        }
        // In both orders the 31st label is alone on the second page.
        EXPECT_EQ(doc.pages[1].texts(), QStringList{u("Nome 31")});
    }
}

// A memo longer than its box stretches the band, pushes what is below it down, and is cut
// between its lines where the page ends.
TEST(Stretch, AStretchingMemoPushesTheRestDownAndSplitsBetweenLines) {
    Layout l;
    l.page.paperWidth = 100;
    // A 60 mm page with 5 mm top and bottom margins prints between 5 and 55 mm, which is 50 mm of
    // height.
    l.page.paperHeight = 60;
    l.page.marginTop = l.page.marginBottom = 5;
    Element memo = text(ElementKind::Memo, "MMObs", 0, 0, 80, 5);
    QStringList lines;
    for (int i = 1; i <= 20; ++i) lines << u("linha %1").arg(i);
    // Twenty lines in a 5 mm box. With stretch set, the box grows to hold them all instead of
    // clipping them.
    memo.text = lines.join(QLatin1Char('\n'));
    memo.stretch = true;
    // LBDepois sits 6 mm down, just under the memo's box as designed, so it must move down as far
    // as the memo grows.
    l.report.bands.push_back(
        band(BandKind::Title, 12, {memo, label("LBDepois", 0, 6, 30, 5, "depois")}));
    PipelineSet none;
    const Document doc = render(l, none);
    QStringList all;
    for (const Page& p : doc.pages) all << p.texts();
    // Each memo line is its own text primitive: 20 lines plus "depois" make 21 texts across all
    // pages.
    EXPECT_EQ(all.size(), 21);
    EXPECT_EQ(all.last(), u("depois"));
    ASSERT_GE(doc.pages.size(), 2u);
    // No primitive ends below the 55 mm margin, so a line that doesn't fit moves whole to the next
    // page.
    for (const Page& p : doc.pages)
        for (const Primitive& prim : p.items)
            EXPECT_LE(prim.rect.bottom(), 55 + 1e-6) << prim.text.toStdString();
    // The first page holds as many whole lines as fit.
    const double line = lineHeightMm(memo.font);
    // The memo starts at the top margin, so page 1 holds floor(50 / line height) lines. For
    // example, a 4.2 mm line gives 11.
    EXPECT_EQ(doc.pages[0].texts().size(), int(50 / line));
}

// Computations are kept by document and band path, reach elements by name (an absent name does
// nothing), read the render's parameters, and run on a layout read back from its file.
TEST(Computations, FillLabelsByNameFromParametersOnAnyLayoutOfTheDocument) {
    // The detail computation doubles Total (10.5 → 21) and skips the row of room 102, so only one
    // detail prints.
    auto stays = table("Stays", {{u("Quarto"), DataType::String, 5}, {u("Total"), DataType::Float}},
                       {{u("101"), 10.5}, {u("102"), 20.0}});
    PipelineSet pipes;
    pipes.add(u("DBStays"), stays.get());
    Layout l;
    l.name = u("RBStays");
    l.report.pipeline = u("DBStays");
    l.report.bands.push_back(
        band(BandKind::PageHeader, 6, {label("LBPeriodo", 0, 0, 80, 5, "PERIODO")}));
    l.report.bands.push_back(band(
        BandKind::Detail, 5,
        {data("DBQuarto", "DBStays", "Quarto", 0, 0, 20, 5), label("LBDobro", 30, 0, 20, 5, "")}));
    Computations comps;
    // Each computation is keyed by layout name and band path. The last argument lists the elements
    // it writes, which elementsUsed and uses report at the end.
    comps.add(u("RBStays"), u("pageHeader"),
              [](BandContext& ctx) {
                  ctx.setText(u("LBPeriodo"), ctx.param(u("periodo")).toString());
                  ctx.setText(u("LBNaoExiste"), u("nada"));  // not in this layout: nothing happens
              },
              {u("LBPeriodo")});
    comps.add(u("RBStays"), u("detail"),
              [](BandContext& ctx) {
                  ctx.setText(u("LBDobro"),
                              QString::number(ctx.value(u("DBStays"), u("Total")).toDouble() * 2));
                  // skipBand drops the whole detail band of room 102, so neither "102" nor its
                  // doubled total prints.
                  if (ctx.value(u("DBStays"), u("Quarto")).toString() == u("102")) ctx.skipBand();
              },
              {u("LBDobro")});
    // This one is registered under another layout name, so it never runs here and "errado" never
    // prints.
    comps.add(u("OutroDoc"), u("detail"),
              [](BandContext& ctx) { ctx.setText(u("LBDobro"), u("errado")); });

    RenderOptions o;
    o.computations = &comps;
    // The computation reads this through ctx.param.
    o.params.insert(u("periodo"), u("01/03/2026 a 31/03/2026"));
    const QString path = qvtest::tempPath(u("RBStays.dft"));
    saveLayout(l, path);
    // The same texts come out for the layout in memory and for the one loaded from its file, so
    // element names and band paths survive saving.
    for (const Layout& layout : {l, loadLayout(path)}) {
        const Document doc = render(layout, pipes, o);
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].texts(),
                  (QStringList{u("01/03/2026 a 31/03/2026"), u("101"), u("21")}));
    }
    // elementsUsed lists the declared elements in the order they were added. DBQuarto, which no
    // computation declares, is not among them.
    EXPECT_EQ(comps.elementsUsed(u("RBStays")), (QStringList{u("LBPeriodo"), u("LBDobro")}));
    EXPECT_TRUE(comps.uses(u("RBStays"), u("LBDobro")));
    EXPECT_FALSE(comps.uses(u("RBStays"), u("DBQuarto")));
}

// Fixed texts are translated when they print; data is printed as it is.
TEST(Translation, FixedTextsPassThroughTheTranslationDataDoesNot) {
    // The data value equals the label's fixed text, so only the element kind decides whether it is
    // translated.
    auto rows = table("Rows", {{u("Texto"), DataType::String, 30}}, {{u("Total a Pagar")}});
    PipelineSet pipes;
    pipes.add(u("DBRows"), rows.get());
    Layout l;
    l.report.pipeline = u("DBRows");
    Element memo = text(ElementKind::Memo, "MMNota", 0, 6, 60, 5);
    memo.text = u("DOCUMENTO SEM VALOR FISCAL");
    memo.font.family = qvtest::fixtureFont();  // measured the same on any machine: one line
    l.report.bands.push_back(band(BandKind::Detail, 12,
                                  {label("LBTotal", 0, 0, 40, 5, "Total a Pagar"),
                                   data("DBTexto", "DBRows", "Texto", 50, 0, 40, 5), memo}));
    RenderOptions o;
    const QMap<QString, QString> english{
        {u("Total a Pagar"), u("Total due")},
        {u("DOCUMENTO SEM VALOR FISCAL"), u("DOCUMENT OF NO FISCAL VALUE")}};
    // A string not in the table maps to itself and prints unchanged.
    o.translate = [&](const QString& s) { return english.value(s, s); };
    // The texts come in order: label, data field, memo. Only the data field keeps its source text.
    EXPECT_EQ(render(l, pipes, o).pages[0].texts(),
              (QStringList{u("Total due"), u("Total a Pagar"), u("DOCUMENT OF NO FISCAL VALUE")}));
}

// A text a computation sets is data: it prints as set, even when it reads like a fixed text.
TEST(Translation, TextsSetByAComputationAreNotTranslated) {
    PipelineSet pipes;
    Layout l;
    l.name = u("RBNota");
    // Both labels start with the same design text.
    l.report.bands.push_back(band(BandKind::Summary, 12,
                                  {label("LBValor", 0, 0, 40, 5, "Total a Pagar"),
                                   label("LBFixo", 50, 0, 40, 5, "Total a Pagar")}));
    Computations comps;
    comps.add(u("RBNota"), u("summary"),
              [](BandContext& ctx) { ctx.setText(u("LBValor"), u("Total a Pagar")); });
    comps.add(u("RBNota"), u("report"),
              [](BandContext& ctx) { ctx.setText(u("LBFixo"), u("Valor da Hospedagem")); });
    RenderOptions o;
    o.computations = &comps;
    // Every string the translation touches gets " (en)", which makes translated text easy to spot.
    o.translate = [](const QString& s) { return s + u(" (en)"); };
    const Page page = render(l, pipes, o).pages.at(0);
    EXPECT_EQ(page.textsOf(u("LBValor")), QStringList{u("Total a Pagar (en)")})
        << "set to its own design text: still the layout's text";
    // The computation on path "report" gives LBFixo a new text, which prints with no suffix.
    EXPECT_EQ(page.textsOf(u("LBFixo")), QStringList{u("Valor da Hospedagem")});
}

// Columns of no declared type (expressions) are printed by what they hold; a format alias
// ("@currency") is resolved at render time; a missing pipeline is a clear error.
TEST(Pipelines, ValuesAreTypedByFieldOrByValueAndFormatsResolvedAtRender) {
    // Under this display format the expected values show a decimal comma and the day first.
    setDisplayFormat(std::make_unique<TmyDisplayFormat>());
    qv::db::Database db;
    db.setFileName(qvtest::tempPath(u("p.db")));
    db.setKey("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", true);
    db.open(true);
    db.connection().execScript(
        u("CREATE TABLE ENTRAHOSPEDE (ENT_CODENTRADA VARCHAR(6), ENT_PAGADIANT FLOAT, "
          "ENT_DATAENTRADA DATE, ENT_QTD INTEGER);"
          "INSERT INTO ENTRAHOSPEDE VALUES ('000001', 12.5, '2026-03-05', 3);"));
    // Expression columns have no declared type: a product, an integer product and a concatenation
    // that keeps leading zeros. The * adds the table's own typed columns.
    qv::db::Query q(db, u("QryNotCobr"));
    q.setSql(
        u("SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, ENT_QTD * 2 AS DOBRO, ENT_CODENTRADA || '' AS "
          "CODIGO, * "
          "FROM ENTRAHOSPEDE"));
    PipelineSet pipes;
    pipes.add(u("DBNotCobr"), &q);
    struct Case {
        const char* field;
        const char* format;
        const char* expected;
    };
    // 12.5 × −1 prints as -12,5. @currency uses the alias's negative section, giving -R$ 12,50. An
    // alias missing from formatAliases prints as if no format were given. ",0.##" prints 3 with no
    // decimals.
    const Case cases[] = {
        {"PAGADIANT", "", "-12,5"},
        {"PAGADIANT", "@currency", "-R$ 12,50"},
        {"DOBRO", "", "6"},
        {"CODIGO", "", "000001"},
        {"ENT_DATAENTRADA", "", "05/03/2026"},
        {"ENT_DATAENTRADA", "@date", "05.03.26"},
        {"ENT_PAGADIANT", "@missing", "12,5"},
        {"ENT_QTD", ",0.##", "3"},
    };
    RenderOptions o;
    o.formatAliases.insert(u("@currency"), u("R$ ###,###,##0.00;-R$ ###,###,##0.00"));
    o.formatAliases.insert(u("@date"), u("dd.mm.yy"));
    for (const Case& c : cases) {
        Layout l;
        l.report.pipeline = u("DBNotCobr");
        l.report.bands.push_back(
            band(BandKind::Detail, 5, {data("DBX", "DBNotCobr", c.field, 0, 0, 50, 5, c.format)}));
        EXPECT_EQ(render(l, pipes, o).pages[0].texts(), QStringList{u(c.expected)})
            << c.field << " " << c.format;
    }
    // A layout naming a pipeline that is not in the set throws ReportError instead of printing.
    Layout bad;
    bad.report.pipeline = u("DBNaoHa");
    EXPECT_THROW(render(bad, pipes), ReportError);
    // The display format is cleared so later tests run without it.
    setDisplayFormat(nullptr);
}

// Computations reach bands inside nested sub-reports and group bands by their paths, and read
// the pipelines at the record being printed.
TEST_F(Orders, ComputationsRunOnNestedAndGroupBandsByPath) {
    Computations comps;
    QStringList seen;
    // The path names the sub-report elements from the outer layout inward, then the band: the
    // items detail inside SubItens inside SubPedidos.
    comps.add(u("RBPedidos"), u("SubPedidos/SubItens/detail"), [&](BandContext& c) {
        // Bands can also run during a look-ahead pass. Recording only outside that pass puts each
        // item in seen once.
        if (!c.lookAheadPass()) seen << c.value(u("Itens"), u("Descricao")).toString();
        // Skipping removes only a3's line; a4 still prints.
        if (c.value(u("Itens"), u("Descricao")).toString() == u("a3")) c.skipBand();
    });
    // A group band is addressed as its kind, a colon and the group name. At the footer, Clientes
    // holds a record of the group just ended, so Cidade names it.
    comps.add(u("RBPedidos"), u("groupFooter:Cidade"), [](BandContext& c) {
        c.setText(u("LBTotal"), u("Total ") + c.value(u("Clientes"), u("Cidade")).toString());
    });
    RenderOptions o;
    o.computations = &comps;
    const Document doc = render(layout, pipes, o);
    QStringList all;
    for (const Page& p : doc.pages) all << p.texts();
    EXPECT_FALSE(all.contains(u("a3")));
    EXPECT_TRUE(all.contains(u("a4")));
    EXPECT_TRUE(all.contains(u("Total Recife")));
    EXPECT_TRUE(all.contains(u("Total Santos")));
    // a3 is in the list because the computation ran for it before skipping its band.
    EXPECT_EQ(seen, (QStringList{u("a1"), u("a2"), u("a3"), u("a4"), u("a5"), u("a6"), u("a7"),
                                 u("a8"), u("b1"), u("b2"), u("c1")}));
}

// A sub-report without records prints its header and summary, or nothing when it is told not to.
TEST_F(Orders, ASubReportWithoutRecordsPrintsNothingWhenToldSo) {
    // A fourth customer, in the second city and with no orders.
    clientes->append();
    clientes->field(u("Id")).setValue(4);
    clientes->field(u("Nome")).setValue(u("Davi"));
    clientes->field(u("Cidade")).setValue(u("Santos"));
    clientes->post();
    const auto allTexts = [&] {
        QStringList out;
        for (const Page& p : render(layout, pipes).pages) out << p.texts();
        return out;
    };
    QStringList texts = allTexts();
    int davi = int(texts.indexOf(u("Davi")));
    ASSERT_GE(davi, 0);
    // By default the empty orders sub-report still prints its page header and its summary, whose
    // count is 0.
    EXPECT_EQ(texts.mid(davi, 4), (QStringList{u("Davi"), u("Pedido"), u("Qtde"), u("0")}));
    // find returns the element inside the fixture's layout, so the next render sees the change.
    layout.find(u("SubPedidos")).element->sub->printWhenEmpty = false;
    texts = allTexts();
    davi = int(texts.indexOf(u("Davi")));
    // The next text after the new customer is now the city group's footer.
    EXPECT_EQ(texts.mid(davi, 2), (QStringList{u("Davi"), u("Total")}));
}

// Pictures kept in the layout and pictures read from a field become image primitives in their
// boxes.
TEST(Pictures, LayoutAndFieldPicturesArePlacedInTheirBoxes) {
    // A 40 x 20 pixel PNG, used once stored in the layout and once as a blob field's value.
    const QByteArray red = png(QSize(40, 20), Qt::red);
    auto emp = table("Empresa", {{u("EMP_LOGOTIPO"), DataType::Blob}}, {{red}});
    PipelineSet pipes;
    pipes.add(u("DBEmpresa"), emp.get());
    Element pic = shape(ElementKind::Picture, "IMFixa", 5, 2, 30, 15);
    pic.png = red;
    // The data picture copies the fixed picture's box and differs only in kind, name, x and
    // source.
    Element logo = pic;
    logo.kind = ElementKind::DataPicture;
    logo.name = u("DBLogo");
    logo.x = 50;
    logo.png.clear();
    logo.pipeline = u("DBEmpresa");
    logo.field = u("EMP_LOGOTIPO");
    Layout l;
    l.report.bands.push_back(band(BandKind::Title, 20, {pic, logo}));
    const Document doc = render(l, pipes);
    std::vector<QRectF> boxes;
    for (const Primitive& p : doc.pages[0].items) {
        // Both become image primitives at the PNG's pixel size; only their rect is in millimetres.
        ASSERT_EQ(p.kind, Primitive::Kind::Image);
        EXPECT_EQ(p.image.size(), QSize(40, 20));
        boxes.push_back(p.rect);
    }
    ASSERT_EQ(boxes.size(), 2u);
    // No margins are set, and the expected boxes show a 6.35 mm default added to each origin.
    EXPECT_EQ(boxes[0], QRectF(6.35 + 5, 6.35 + 2, 30, 15));
    EXPECT_EQ(boxes[1], QRectF(6.35 + 50, 6.35 + 2, 30, 15));
}

// A value longer than its box: a single-line box shows its start and an ellipsis, inside the box
// at every alignment, and keeps the whole value; a wrapping box shows it all on more lines; a
// box of two lines that leaves lines out ends its second with the ellipsis. A short value prints
// as it is. On the PDF no word passes the boxes' right edge.
TEST(Overflow, ALongValueIsCutToItsBoxWithAnEllipsisOrWrapsWhereTheBoxWraps) {
    setDisplayFormat(std::make_unique<TmyDisplayFormat>());
    const QString longo = u("Pousada Recanto das Águas Claras e Serenas do Vale Verde Dourado");
    auto nomes = table("Nomes", {{u("Nome"), DataType::String, 80}}, {{longo}, {u("Ana")}});
    PipelineSet pipes;
    pipes.add(u("DBNomes"), nomes.get());
    const QString font = qvtest::fixtureFont();
    const double x = 10, w = 30;  // every box: 10 to 40 mm from the margin
    const auto box = [&](const char* name, double y, Align align) {
        Element e = data(name, "DBNomes", "Nome", x, y, w, 4);
        e.font.family = font;
        e.align = align;
        return e;
    };
    Element esquerda = box("DBEsquerda", 0, Align::Left);
    Element direita = box("DBDireita", 4, Align::Right);
    Element centro = box("DBCentro", 8, Align::Center);
    Element quebra = box("DBQuebra", 12, Align::Left);
    quebra.wordWrap = quebra.stretch = true;
    Element duas = box("DBDuas", 16, Align::Left);
    duas.wordWrap = true;
    // Two line heights plus 0.1 mm leave room for exactly two lines, so the rest of the value must
    // be left out.
    duas.height = 2 * lineHeightMm(duas.font) + 0.1;
    Layout l;
    l.report.pipeline = u("DBNomes");
    l.report.bands.push_back(
        band(BandKind::Detail, 16 + duas.height + 1, {esquerda, direita, centro, quebra, duas}));
    const Document doc = render(l, pipes);
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page& page = doc.pages[0];
    // Box edges on the page: the left margin plus 10 mm, and 30 mm further right.
    const double left = l.page.marginLeft + x, right = left + w;
    const QString reticencias(QChar(0x2026));
    for (const Primitive& p : page.items) {
        if (p.kind != Primitive::Kind::Text) continue;
        SCOPED_TRACE(p.element.toStdString() + ": " + p.text.toStdString());
        EXPECT_GE(p.rect.left(), left - 1e-6);
        EXPECT_LE(p.rect.right(), right + 1e-6);
        // The measured width of every printed text must fit its rect, within 0.02 mm for rounding.
        EXPECT_LE(textWidthMm(p.text, p.font), p.rect.width() + 0.02);
    }
    // Two rows: the long value, then "Ana".
    for (const char* single : {"DBEsquerda", "DBDireita", "DBCentro"}) {
        SCOPED_TRACE(single);
        const QStringList t = page.textsOf(u(single));
        // Each box prints one text per row: the cut long value and "Ana".
        ASSERT_EQ(t.size(), 2);
        EXPECT_TRUE(t[0].endsWith(reticencias));
        EXPECT_GT(t[0].size(), 5);
        // Without the ellipsis and spaces, the shown text is a prefix of the value. More than 5
        // characters means the cut kept a real part of it.
        EXPECT_TRUE(longo.startsWith(t[0].chopped(1).trimmed()));
        EXPECT_EQ(t[1], u("Ana"));
        for (const Primitive& p : page.items)
            if (p.element == u(single)) {
                // fullText holds the whole value only when the shown text was cut; "Ana" fits, so
                // its fullText is empty.
                EXPECT_EQ(p.fullText, p.text == u("Ana") ? QString() : longo);
            }
    }
    const QStringList linhas = page.textsOf(u("DBQuebra"));
    EXPECT_GT(linhas.size(), 2);
    // The wrapped lines joined by single spaces rebuild the value, so wrapping breaks only at
    // spaces and loses no word.
    EXPECT_EQ(linhas.mid(0, linhas.size() - 1).join(u(" ")), longo);
    EXPECT_EQ(linhas.last(), u("Ana"));
    const QStringList duasLinhas = page.textsOf(u("DBDuas"));
    // Two lines of the long value plus "Ana". The second line ends with the ellipsis because text
    // was left out after it.
    ASSERT_EQ(duasLinhas.size(), 3);
    EXPECT_FALSE(duasLinhas[0].endsWith(reticencias));
    EXPECT_TRUE(duasLinhas[1].endsWith(reticencias));
    EXPECT_EQ(duasLinhas[2], u("Ana"));

    // The PDF, read back: the ellipsis is there and no word passes the boxes' right edge.
    const QString path = qvtest::tempPath(u("Overflow.pdf"));
    writePdf(doc, path);
    // With -bbox, pdftotext writes each word with its box in points.
    const QString bbox = poppler(u("pdftotext"), {u("-bbox"), path, u("-")});
    static const QRegularExpression word(
        u("<word xMin=\"([\\d.]+)\"[^>]*xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    int palavras = 0;
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++palavras;
        // Millimetres to points is mm / 25.4 × 72; for example 40 mm → 113.39 pt. The tolerance is
        // 0.5 pt either way.
        EXPECT_GE(m.captured(1).toDouble(), left / 25.4 * 72 - 0.5) << m.captured(3).toStdString();
        EXPECT_LE(m.captured(2).toDouble(), right / 25.4 * 72 + 0.5) << m.captured(3).toStdString();
    }
    EXPECT_GT(palavras, 10);
    EXPECT_TRUE(bbox.contains(reticencias));
    setDisplayFormat(nullptr);
}
