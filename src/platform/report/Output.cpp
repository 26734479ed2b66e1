/*
 * Turns laid-out report pages, whose primitives are measured in millimetres, into output on a PDF
 * file, a printer or an image. paintPage is the single drawing routine that pageImage, writePdf
 * and PrintJob all call, and pageLayoutOf gives each device the page's own paper with no margins.
 * writePdf paints every page, closes the writer, and then rewrites the page sizes in the file so
 * they are exact. PrintJob opens its painter on the first page added, and each later page sets its
 * own layout before newPage, so the pages of several documents form one job until finish().
 */
#include "platform/report/Output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <cmath>

#include "platform/db/DatabaseFiles.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Renderer.h"
#include "platform/report/Texts.h"
#include "platform/system/Launcher.h"

namespace qv::report {

namespace {

// Any value other than Center or Right gives left alignment.
Qt::Alignment alignmentOf(Align a) {
    switch (a) {
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// The PDF writer gives pages whole points (an 80 mm roll becomes 227 pt wide). The media boxes
// are written again with the exact sizes, each in as many characters as before, so that the
// file's cross-reference offsets stay right.
void exactMediaBoxes(const QString& path, const std::vector<Page>& pages) {
    QFile f(path);
    // If the file cannot be reopened, the sizes are left as the writer rounded them.
    if (!f.open(QIODevice::ReadWrite)) return;
    QByteArray pdf = f.readAll();
    const QByteArray tag("/MediaBox [0 0 ");
    qsizetype at = 0;
    bool changed = false;
    for (const Page& page : pages) {
        // The search starts after the previous match, so the n-th tag found is taken as the box of
        // the n-th page.
        at = pdf.indexOf(tag, at);
        if (at < 0) break;
        at += tag.size();
        // Width and then height: these are the third and fourth numbers after the two zeros.
        for (const double mm : {page.width, page.height}) {
            qsizetype end = at;
            while (end < pdf.size() && (std::isdigit(uchar(pdf[end])) || pdf[end] == '.')) ++end;
            const qsizetype length = end - at;
            // Millimetres to points, for example 80 mm × 72 / 25.4 = 226.771654; digits are then
            // cut from the end until the number fits the old length.
            QByteArray exact = QByteArray::number(mm / 25.4 * 72.0, 'f', 6);
            while (exact.size() > length && exact.contains('.')) exact.chop(1);
            if (exact.endsWith('.')) exact.chop(1);
            // If no number was found, or even the integer part is too long, the old text stays as
            // it is.
            if (length > 0 && exact.size() <= length) {
                // A shorter number is padded with leading zeros to exactly the old length, so no
                // byte after it moves.
                pdf.replace(at, length, QByteArray(length - exact.size(), '0') + exact);
                changed = true;
            }
            // Skips the space that separates width from height.
            at = end + 1;
        }
    }
    if (changed) {
        f.seek(0);
        // Every replacement kept its length, so writing from offset 0 covers the whole file.
        f.write(pdf);
    }
}

}  // namespace

// QPageSize takes the portrait size and the orientation turns it: a landscape page of 297 × 210 mm
// becomes a 210 × 297 size with Landscape. ExactMatch keeps a custom roll size from being snapped
// to a standard paper.
QPageLayout pageLayoutOf(const Page& page) {
    const QSizeF portrait =
        page.landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(QPainter& painter, const Page& page) {
    const QPaintDevice* dev = painter.device();
    // Device dots per millimetre; at the PDF writer's 1200 dpi this is about 47.24.
    const double sx = dev->logicalDpiX() / 25.4, sy = dev->logicalDpiY() / 25.4;
    const auto px = [&](const QRectF& r) {
        return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
    };
    const auto pen = [&](double widthMm, const QColor& color) {
        if (widthMm <= 0) return QPen(Qt::NoPen);
        // A pen is at least one device dot wide, so hairlines do not vanish. Flat caps and mitred
        // joins make lines end exactly at their end points.
        QPen p(color, std::max(1.0, widthMm * sx));
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    };
    painter.save();
    // Shapes are drawn without antialiasing so that rules and boxes stay crisp; text is still
    // smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Primitive& p : page.items) {
        switch (p.kind) {
            case Primitive::Kind::Text:
                painter.setFont(qtFont(p.font));
                painter.setPen(p.color);
                // The text is top-aligned on a single line and not clipped, so text wider than its
                // rectangle still shows in full.
                painter.drawText(px(p.rect),
                                 int(alignmentOf(p.align) | Qt::AlignTop | Qt::TextSingleLine |
                                     Qt::TextDontClip),
                                 p.text);
                break;
            case Primitive::Kind::Line:
                painter.setPen(pen(p.penWidth, p.penColor));
                // A line runs from the rectangle's top-left corner to its bottom-right corner, so
                // a rectangle of zero height gives a horizontal rule.
                painter.drawLine(QPointF(p.rect.left() * sx, p.rect.top() * sy),
                                 QPointF(p.rect.right() * sx, p.rect.bottom() * sy));
                break;
            case Primitive::Kind::Rect: {
                const QRectF r = px(p.rect);
                // The fill is painted before the outline so the outline lies on top; an invalid
                // colour means no fill.
                if (p.fill.isValid()) painter.fillRect(r, p.fill);
                if (p.penWidth > 0) {
                    const QPen outline = pen(p.penWidth, p.penColor);
                    painter.setPen(outline);
                    painter.setBrush(Qt::NoBrush);
                    // The outline lies inside the box.
                    const double half = outline.widthF() / 2;
                    // For example, a 10-dot pen insets the rectangle by 5 dots on each side, so
                    // the stroke's outer edge meets the box edge.
                    painter.drawRect(r.adjusted(half, half, -half, -half));
                }
                break;
            }
            case Primitive::Kind::Image: {
                QRectF r = px(p.rect);
                // The image shrinks or grows to fit inside the rectangle, and setSize keeps it
                // anchored at the top-left corner.
                if (p.keepAspect && !p.image.isNull()) {
                    QSizeF s = QSizeF(p.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    r.setSize(s);
                }
                painter.drawImage(r, p.image);
                break;
            }
        }
    }
    painter.restore();
}

QImage pageImage(const Page& page, double dpi) {
    // For example, A4 is 210 mm wide, which at 96 dpi is 793.7 dots, rounded to 794.
    const int w = int(std::lround(page.width / 25.4 * dpi)),
              h = int(std::lround(page.height / 25.4 * dpi));
    // A page that rounds to zero dots still gets a 1×1 image.
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    // Dots per metre: 96 dpi gives 3780. This lets the image report dpi as its logical resolution,
    // which paintPage then uses to scale millimetres.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPage(painter, page);
    return img;
}

void writePdf(const Document& doc, const QString& path, bool openAfter) {
    if (doc.pages.empty()) throw ReportError(lang("O documento não tem páginas."));
    // The output path is refused if it names a database file.
    if (qv::db::isDatabaseFile(path))
        throw ReportError(
            lang("O arquivo \"%1\" não pôde ser gravado.").arg(QDir::toNativeSeparators(path)));
    {
        // The block scope destroys the painter and writer, which closes the file before its size
        // is checked and its media boxes are rewritten.
        QPdfWriter writer(path);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Quarvel"));
        writer.setResolution(1200);
        // The first page's paper must be set before begin(). Each later page sets its layout
        // before newPage(), so pages of different sizes each get their own paper.
        writer.setPageLayout(pageLayoutOf(doc.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(
                lang("O arquivo \"%1\" não pôde ser gravado.").arg(QDir::toNativeSeparators(path)));
        for (size_t i = 0; i < doc.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(pageLayoutOf(doc.pages[i]));
                writer.newPage();
            }
            paintPage(painter, doc.pages[i]);
        }
        painter.end();
    }
    // An empty or missing file after painting means writing failed.
    if (QFileInfo(path).size() <= 0)
        throw ReportError(
            lang("O arquivo \"%1\" não pôde ser gravado.").arg(QDir::toNativeSeparators(path)));
    exactMediaBoxes(path, doc.pages);
    if (openAfter) qv::sys::launcher().openFile(path);
}

// ---------------------------------------------------------------- printing

PrintJob::PrintJob(QPrinter* printer, const QString& jobName)
    : m_printer(printer), m_name(jobName) {
    // With no printer given, the job first checks that at least one printer is installed, then
    // creates a default high-resolution printer that it owns itself.
    if (!m_printer) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            throw ReportError(lang(
                "Nenhuma impressora foi encontrada. Instale uma impressora e tente novamente."));
        m_own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_own.get();
    }
}

PrintJob::~PrintJob() {
    try {
        // The destructor ends an unfinished job; any error is swallowed because destructors must
        // not throw.
        finish();
    } catch (...) {
    }
}

bool PrintJob::started() const {
    return m_painter && m_painter->isActive();
}

void PrintJob::add(const Document& doc) {
    for (const Page& page : doc.pages) {
        // The first page starts the job. setFullPage puts the origin at the paper's corner, as
        // paintPage expects, and the page layout must be set before begin().
        if (!started()) {
            m_printer->setFullPage(true);
            m_printer->setDocName(m_name.isEmpty() ? doc.title : m_name);
            m_printer->setPageLayout(pageLayoutOf(page));
            m_painter = std::make_unique<QPainter>();
            if (!m_painter->begin(m_printer)) {
                // Resetting the painter keeps started() false, so a later add() tries to begin
                // again.
                m_painter.reset();
                throw ReportError(
                    lang("A impressora \"%1\" não pôde ser usada.").arg(m_printer->printerName()));
            }
        } else {
            // Later pages set their own paper before newPage(), so one job can mix page sizes.
            m_printer->setPageLayout(pageLayoutOf(page));
            if (!m_printer->newPage())
                throw ReportError(
                    lang("A impressora \"%1\" não pôde ser usada.").arg(m_printer->printerName()));
        }
        paintPage(*m_painter, page);
        ++m_pages;
    }
}

void PrintJob::finish() {
    // Ending the painter sends the job to the printer. A second call finds no painter and does
    // nothing.
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

bool printWithDialog(const Document& doc, QPrinter* printer) {
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    // The dialog opens on the document's first paper; an empty document leaves the printer's
    // current paper.
    if (!doc.pages.empty()) printer->setPageLayout(pageLayoutOf(doc.pages.front()));
    printer->setDocName(doc.title);
    {
        // The dialog is destroyed before printing starts.
        QPrintDialog dialog(printer);
        dialog.setObjectName(QStringLiteral("ReportPrintDialog"));
        dialog.setWindowTitle(lang("Imprimir"));
        // On cancel, nothing is printed.
        if (dlg::host().exec(dialog) != QDialog::Accepted) return false;
    }
    // The job uses the printer chosen in the dialog without owning it. Because job is declared
    // after own, it is destroyed first, so the printer outlives the painter.
    PrintJob job(printer, doc.title);
    job.add(doc);
    job.finish();
    return true;
}

}  // namespace qv::report
