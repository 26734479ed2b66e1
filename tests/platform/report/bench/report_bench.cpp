// A three-page document to PDF through the engine (render, then the PDF device), against the
// floor of drawing the same texts at the same places with QPainter straight onto a QPdfWriter.
// Run on demand: cmake --build build --target report_bench && build/tests/report_bench
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "PdfFloor.h"
#include "platform/db/SqlDatasets.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Output.h"
#include "platform/report/Renderer.h"

using namespace qv::report;
using qv::db::DataType;

namespace {

// Converts a UTF-8 literal to QString so accented captions such as "NOTA DE COBRANÇA" and "Código"
// keep their characters.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Shared base for every text element of the bill. It sets kind, name, left edge, top and width
// from the caller, with a fixed height of 4.5 and a 9-point font, so all texts the engine and the
// floor draw have the same size.
Element textElement(ElementKind kind, const QString& name, double x, double y, double w) {
    Element e;
    e.kind = kind;
    e.name = name;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = 4.5;
    e.font.size = 9;
    return e;
}

// Builds a label whose caption is fixed at design time. Only its name, place, width and text
// differ from one label to the next.
Element labelAt(const QString& name, double x, double y, double w, const QString& text) {
    Element e = textElement(ElementKind::Label, name, x, y, w);
    e.text = text;
    return e;
}

// Builds a data-bound text that reads `field` from the DBBar pipeline. `format` defaults to an
// empty string and is passed through unchanged.
Element dataAt(const QString& name, const char* field, double x, double y, double w,
               const char* format = "") {
    Element e = textElement(ElementKind::DataText, name, x, y, w);
    e.pipeline = u("DBBar");
    e.field = u(field);
    e.format = u(format);
    return e;
}

// A bill: the hotel header, column captions, one row per consumption line, sums.
Layout bill() {
    // The report reads DBBar, the name main registers the MemTable under. Without that match,
    // render would have no records to print.
    Layout l;
    l.name = u("RBNotCobr");
    l.title = u("NOTA DE COBRANÇA");
    Report& r = l.report;
    r.pipeline = u("DBBar");
    // The page header is 40 tall. It holds six caption/value label pairs stacked 5 apart (y 0 to
    // 25), two right-aligned system variables at x 150, and the column captions at y 34, all
    // inside that height.
    Band header{BandKind::PageHeader, 40, true, {}};
    const char* captions[] = {
        "Empresa.:", "Rua.....:", "Bairro..:", "Cidade..:", "Estado..:", "CEP.....:"};
    // The index gives both the name suffix and the row. For example, i = 3 makes LBCab3 and LBVal3
    // at y 15.
    for (int i = 0; i < 6; ++i) {
        header.elements.push_back(labelAt(u("LBCab%1").arg(i), 0, i * 5, 20, u(captions[i])));
        header.elements.push_back(labelAt(u("LBVal%1").arg(i), 22, i * 5, 90,
                                          u("Hotel das Palmeiras - linha %1").arg(i)));
    }
    Element page = textElement(ElementKind::SystemVar, u("SVPagina"), 150, 25, 45);
    page.variable = SystemVarKind::PageNofM;
    page.align = Align::Right;
    header.elements.push_back(page);
    // SVData sets no variable kind, so it keeps whatever Element defaults to; only alignment is
    // changed.
    Element when = textElement(ElementKind::SystemVar, u("SVData"), 150, 0, 45);
    when.align = Align::Right;
    header.elements.push_back(when);
    // xs holds each column caption's left edge. The detail fields below start at the same x
    // values, so each caption sits over its column.
    const char* cols[] = {"Código", "Produto", "Data", "Quantidade", "Unitário", "Total"};
    const double xs[] = {0, 20, 80, 105, 130, 160};
    for (int i = 0; i < 6; ++i)
        header.elements.push_back(labelAt(u("LBCol%1").arg(i), xs[i], 34, 25, u(cols[i])));
    r.bands.push_back(header);

    // The detail band is 5 tall and printed once per record. Widths stop short of the next
    // column's x; for example, DBProd at 20 with width 58 ends at 78, before DBData at 80.
    Band detail{BandKind::Detail, 5, true, {}};
    detail.elements = {dataAt(u("DBCod"), "BAR_CODPRODUTO", 0, 0, 18),
                       dataAt(u("DBProd"), "PRO_PRODUTO", 20, 0, 58),
                       dataAt(u("DBData"), "BAR_DATA", 80, 0, 24),
                       dataAt(u("DBQtd"), "BAR_QUANTIDADE", 105, 0, 22, ",0.##"),
                       dataAt(u("DBUnit"), "BAR_VALORUNITARIO", 130, 0, 28, "R$###,###,##0.00"),
                       dataAt(u("DBTotal"), "BAR_VALORTOTAL", 160, 0, 35, "R$###,###,##0.00")};
    r.bands.push_back(detail);

    // The summary band is 12 tall. It holds a caption and a Calc element over BAR_VALORTOTAL that
    // uses the ",0.00" format.
    Band summary{BandKind::Summary, 12, true, {}};
    summary.elements.push_back(labelAt(u("LBTotal"), 100, 2, 50, u("Total de Consumo.:")));
    Element sum = textElement(ElementKind::Calc, u("CCTotal"), 160, 2, 35);
    sum.pipeline = u("DBBar");
    sum.field = u("BAR_VALORTOTAL");
    sum.format = u(",0.00");
    summary.elements.push_back(sum);
    r.bands.push_back(summary);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps a platform the caller already chose and otherwise sets offscreen, so the bench runs
    // without a display. This has to happen before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Installs TmyDisplayFormat before any render, so the reference document and every timed
    // render format values the same way.
    setDisplayFormat(std::make_unique<TmyDisplayFormat>());

    qv::db::MemTable bar(u("QryBar"));
    bar.setFieldDefs({{u("BAR_CODPRODUTO"), DataType::String, 6},
                      {u("PRO_PRODUTO"), DataType::String, 40},
                      {u("BAR_DATA"), DataType::Date},
                      {u("BAR_QUANTIDADE"), DataType::Float},
                      {u("BAR_VALORUNITARIO"), DataType::Currency},
                      {u("BAR_VALORTOTAL"), DataType::Currency}});
    bar.open();
    // Builds 130 records whose values cycle. Quantity is 1 + i % 4, unit price is 3.5 + i % 7, and
    // the total is their product; for example, i = 9 gives 2, 5.5 and 11. The day of the month
    // runs 1 to 28, so every date is valid.
    for (int i = 0; i < 130; ++i) {
        bar.append();
        // The product code is zero-padded to six digits, the field's declared size; i = 0 gives
        // "000001".
        bar.field(u("BAR_CODPRODUTO")).setAsString(u("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        bar.field(u("PRO_PRODUTO")).setAsString(u("Produto de consumo número %1").arg(i + 1));
        bar.field(u("BAR_DATA")).setAsDate(QDate(2026, 3, 1 + i % 28));
        bar.field(u("BAR_QUANTIDADE")).setAsFloat(1 + i % 4);
        bar.field(u("BAR_VALORUNITARIO")).setAsFloat(3.5 + i % 7);
        bar.field(u("BAR_VALORTOTAL")).setAsFloat((1 + i % 4) * (3.5 + i % 7));
        bar.post();
    }
    // Registers the table under DBBar, the pipeline name every data element and the report refer
    // to.
    PipelineSet pipes;
    pipes.add(u("DBBar"), &bar);
    const Layout layout = bill();

    // QTemporaryDir removes both PDFs when it goes out of scope, so they are scratch output only.
    QTemporaryDir dir;
    const QString enginePath = dir.filePath(u("engine.pdf")),
                  floorPath = dir.filePath(u("floor.pdf"));
    // Rendered once, outside the timing. This document is what the floor draws from, and its page
    // count is printed.
    const Document reference = render(layout, pipes);
    std::printf("pages: %zu\n", reference.pages.size());

    // The lambda renders and writes afresh on each call, so every engine sample pays for both
    // stages. The two results are printed below as medians in milliseconds.
    const auto [me, mf] = bench::timeAgainstFloor(
        [&] { writePdf(render(layout, pipes), enginePath); }, reference, floorPath);
    std::printf("engine (render + PDF): median %.1f ms\n", me);
    std::printf("floor (QPainter on QPdfWriter): median %.1f ms\n", mf);
    // A ratio above 1 means the engine is slower than the floor; for example, 30 ms against 12 ms
    // prints 2.50.
    std::printf("ratio: %.2f\n", me / mf);
    return 0;
}
