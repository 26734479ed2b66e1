// The devices: the page as a picture, the PDF file (paper size, texts), one print job of several
// documents, the preview window and the print dialog, the opener of finished files.
#include <QFile>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

#include "ReportFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Renderer.h"
#include "platform/system/Launcher.h"

using namespace rt;

namespace {

// A document of the given page size with one text per page.
Document pagesWith(const QStringList& texts, double width = 210, double height = 297) {
    // Builds one page per text, each width by height mm (A4 portrait by default) and holding a
    // single text primitive at 10,10 mm sized 60 by 6 mm.
    Document doc;
    doc.title = u("Teste");
    for (const QString& t : texts) {
        Page p;
        p.width = width;
        p.height = height;
        Primitive prim;
        prim.text = t;
        prim.font.family = qvtest::fixtureFont();  // text a PDF reader finds on any machine
        prim.rect = QRectF(10, 10, 60, 6);
        p.items.push_back(prim);
        doc.pages.push_back(p);
    }
    return doc;
}

// Fields stay zero when pdfInfo cannot find them in the tool's text.
struct PdfPage {
    double width = 0, height = 0;
    int pages = 0;
};

// Pulls the page size in points and the page count out of the pdfinfo text for path; a line such
// as "Page size: 595.28 x 841.89 pts" gives width 595.28 and height 841.89.
PdfPage pdfInfo(const QString& path) {
    const QString info = poppler(u("pdfinfo"), {path});
    PdfPage out;
    const auto size = QRegularExpression(u("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    // The aggregate assignment resets pages to 0, so the page count has to be parsed after the
    // size.
    if (size.hasMatch()) out = {size.captured(1).toDouble(), size.captured(2).toDouble(), 0};
    const auto pages = QRegularExpression(u("Pages:\\s+(\\d+)")).match(info);
    if (pages.hasMatch()) out.pages = pages.captured(1).toInt();
    return out;
}

}  // namespace

// A rectangle drawn at a known place in millimetres: ink there, white paper around it.
TEST(Output, ARectangleHasInkWhereItIsAndWhiteAroundIt) {
    Layout l;
    Element filled = shape(ElementKind::Rectangle, "RTCheio", 20, 30, 40, 20);
    // With no pen the filled box ends exactly at 20..60 by 30..50 mm, which is what the probes at
    // 19, 61, 29 and 51 mm rely on.
    filled.penWidth = 0;
    filled.fill = Qt::black;
    Element outline = filled;
    outline.name = u("RTContorno");
    outline.x = 100;
    // An invalid colour means no fill, so the outline's centre at 120,40 mm must stay white.
    outline.fill = QColor();
    outline.penWidth = 1;
    // With zero margins the element coordinates are page coordinates in millimetres.
    l.page.marginLeft = l.page.marginTop = 0;
    l.report.bands.push_back(band(BandKind::Title, 60, {filled, outline}));
    PipelineSet none;
    const Document doc = render(l, none);
    const double dpi = 100;
    const QImage img = pageImage(doc.pages[0], dpi);
    // 210 / 25.4 × 100 = 826.8, rounded to 827 px; 297 / 25.4 × 100 = 1169.3, rounded to 1169 px.
    EXPECT_EQ(img.size(), QSize(827, 1169)) << "A4 at 100 dpi";
    const auto at = [&](double xmm, double ymm) {
        // Converts millimetres to pixels, so 40 mm becomes 157 px, and counts a pixel as ink when
        // its grey is below 128.
        return qGray(img.pixel(int(xmm / 25.4 * dpi), int(ymm / 25.4 * dpi))) < 128;
    };
    struct Probe {
        double x, y;
        bool ink;
    };
    // The outline box spans 100..140 by 30..50 mm, so probes 0.4 mm inside each edge land on its 1
    // mm stroke.
    const Probe probes[] = {
        {40, 40, true},    {21, 31, true},    {59, 49, true},  // inside the filled box
        {19, 40, false},   {61, 40, false},   {40, 29, false},   {40, 51, false},    // around it
        {100.4, 40, true}, {139.6, 40, true}, {120, 30.4, true}, {120, 49.6, true},  // outline
        {120, 40, false},  {99, 40, false},   {141, 40, false},  // inside and around the outline
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.ink) << p.x << " mm, " << p.y << " mm";
}

// The PDF carries the layout's paper: an 80 mm roll and an A4 sheet turned.
TEST(Output, ThePdfHasTheLayoutsPaperAndItsTexts) {
    struct Case {
        double width, height;
        bool landscape;
        double widthPt, heightPt;
    };
    // 80 / 25.4 × 72 = 226.8 pt and 297 mm = 841.9 pt; the landscape A4 sheet swaps these to 841.9
    // by 595.3 pt.
    const Case cases[] = {{80, 297, false, 226.8, 841.9}, {210, 297, true, 841.9, 595.3}};
    for (const Case& c : cases) {
        Layout l;
        l.page.paperName = u("Custom");
        l.page.paperWidth = c.width;
        l.page.paperHeight = c.height;
        l.page.landscape = c.landscape;
        Element cupom = label("LBCupom", 0, 0, 60, 5, "CUPOM NÃO FISCAL");
        cupom.font.family = qvtest::fixtureFont();  // text a PDF reader finds on any machine
        l.report.bands.push_back(band(BandKind::Title, 10, {cupom}));
        PipelineSet none;
        const QString path = qvtest::tempPath(u("Report.pdf"));
        writePdf(render(l, none), path);
        const PdfPage info = pdfInfo(path);
        EXPECT_NEAR(info.width, c.widthPt, 0.05) << c.width;
        EXPECT_NEAR(info.height, c.heightPt, 0.05) << c.width;
        EXPECT_TRUE(
            poppler(u("pdftotext"), {u("-layout"), path, u("-")}).contains(u("CUPOM NÃO FISCAL")));
    }
}

TEST(Output, AFinishedPdfIsOpenedOnceThroughTheLauncher) {
    qv::sys::ScopedRecordingLauncher launcher;
    const QString path = qvtest::tempPath(u("Report.pdf"));
    // The third argument asks writePdf to open the written file, which the recording launcher
    // captures in calls instead.
    writePdf(pagesWith({u("um")}), path, true);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, u("file"));
    EXPECT_EQ(launcher.calls[0].target, path);
    // A path whose folders do not exist must throw ReportError before anything is handed to the
    // launcher.
    EXPECT_THROW(
        writePdf(pagesWith({u("dois")}), qvtest::tempPath(u("no/such/dir/Report.pdf")), true),
        ReportError);
    // A document with no pages is also refused with ReportError.
    EXPECT_THROW(writePdf(Document{}, path, true), ReportError);
    EXPECT_EQ(launcher.calls.size(), 1u) << "nothing is opened when nothing was written";
}

// Three documents of one job: one file, every page, in the order they were added.
TEST(Output, SeveralDocumentsGoOutAsOneJob) {
    QPrinter printer(QPrinter::HighResolution);
    // PDF output to a file lets the job's result be checked with the same PDF tools as writePdf's.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = qvtest::tempPath(u("job.pdf"));
    printer.setOutputFileName(path);
    {
        PrintJob job(&printer, u("Notas"));
        // A job only counts as started once its first document has been added.
        EXPECT_FALSE(job.started());
        job.add(pagesWith({u("Nota 1 pagina 1"), u("Nota 1 pagina 2")}));
        EXPECT_TRUE(job.started());
        job.add(pagesWith({u("Nota 2 pagina 1")}));
        // The third document is 80 mm wide, so pages of different sizes must share the one file.
        job.add(pagesWith({u("Nota 3 pagina 1")}, 80, 297));
        EXPECT_EQ(job.pagesPrinted(), 4);
        job.finish();
    }
    // The file is inspected only after the job's scope has closed.
    EXPECT_EQ(pdfInfo(path).pages, 4);
    const QString text = poppler(u("pdftotext"), {path, u("-")});
    const int a = text.indexOf(u("Nota 1 pagina 2")), b = text.indexOf(u("Nota 2")),
              c = text.indexOf(u("Nota 3"));
    // indexOf gives -1 for a missing text, so a >= 0 together with the ordering proves that all
    // three documents are present and in the order they were added.
    EXPECT_TRUE(a >= 0 && a < b && b < c) << text.toStdString();
}

// The preview: maximised, at the page width, a thumbnail per page, navigation, "Imprimir" and
// "Fechar".
TEST(Output, ThePreviewShowsThePagesAtPageWidthWithAThumbnailEach) {
    const Document doc = pagesWith({u("um"), u("dois"), u("tres")});
    auto& dialogs = qvtest::dialogs();
    bool seen = false;
    // The hook runs in place of the exec of the dialog named ReportPreview, and its return value
    // becomes that exec's result.
    dialogs.onExec(u("ReportPreview"), [&](QDialog& d) {
        auto& p = static_cast<PreviewDialog&>(d);
        seen = true;
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(p.view()->zoomMode(), QPrintPreviewWidget::FitToWidth);
        EXPECT_EQ(p.view()->pageCount(), 3);
        EXPECT_EQ(p.thumbnails()->count(), 3);
        // Pages are numbered from 1 and thumbnail rows from 0, so page 3 selects row 2.
        p.goToPage(3);
        EXPECT_EQ(p.currentPage(), 3);
        EXPECT_EQ(p.thumbnails()->currentRow(), 2);
        // Choosing a thumbnail must move the view as well, so row 0 brings the view to page 1.
        p.thumbnails()->setCurrentRow(0);
        EXPECT_EQ(p.currentPage(), 1);
        QStringList buttons;
        for (const QPushButton* b : p.findChildren<QPushButton*>()) buttons << b->text();
        EXPECT_TRUE(buttons.contains(u("Imprimir")) && buttons.contains(u("Fechar")))
            << buttons.join(u(",")).toStdString();
        int printed = 0;
        // Replacing onPrint makes the Imprimir button count calls instead of printing.
        p.onPrint = [&](const Document&) { ++printed; };
        p.findChild<QPushButton*>(u("PreviewPrint"))->click();
        EXPECT_EQ(printed, 1);
        p.findChild<QPushButton*>(u("PreviewClose"))->click();
        // Fechar closes the preview as accepted, not rejected.
        EXPECT_EQ(p.result(), int(QDialog::Accepted));
        return p.result();
    });
    preview(doc);
    EXPECT_TRUE(seen);
}

// The print dialog is asked through the dialog host; cancelled, nothing is printed.
TEST(Output, ThePrintDialogComesFirstAndCancelPrintsNothing) {
    const Document doc = pagesWith({u("um"), u("dois")});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = qvtest::tempPath(u("printed.pdf"));
    printer.setOutputFileName(path);
    auto& dialogs = qvtest::dialogs();
    // The named print dialog is answered Rejected without being shown.
    dialogs.answerExec(u("ReportPrintDialog"), QDialog::Rejected);
    EXPECT_FALSE(printWithDialog(doc, &printer));
    // A cancelled dialog must not even create the output file.
    EXPECT_FALSE(QFile::exists(path));
    dialogs.answerExec(u("ReportPrintDialog"), QDialog::Accepted);
    EXPECT_TRUE(printWithDialog(doc, &printer));
    EXPECT_EQ(pdfInfo(path).pages, 2);
}
