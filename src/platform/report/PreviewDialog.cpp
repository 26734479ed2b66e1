/*
 * Shows a report Document as print-preview pages with a thumbnail strip and page navigation, and
 * wraps that pane in a maximised dialog with "Imprimir" and "Fechar" buttons. The pane keeps its
 * own copy of the document, and QPrintPreviewWidget gets its pages by calling paintPages, which
 * sets each page's own layout on the printer before painting it. The toolbar, the page spin box
 * and the thumbnail list all move through goToPage, which clamps the page; syncPage then copies
 * the view's current page back into the spin box and the list. Navigation does nothing until
 * setDocument has supplied pages.
 */
#include "platform/report/PreviewDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/dialogs/DialogHost.h"
#include "platform/report/Output.h"
#include "platform/report/Texts.h"
#include "platform/widgets/StandardIcons.h"

namespace qv::report {

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent), m_printer(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("PreviewPane"));
    // Full-page mode puts the painter's origin at the paper edge rather than at the printable
    // margin.
    m_printer.setFullPage(true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Builds one toolbar action with a style icon, translated text and an object name.
    const auto action = [&](const char* name, const char* text, QStyle::StandardPixmap icon) {
        QAction* a = bar->addAction(qv::widgets::standardIcon(icon, this), report::lang(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction* first = action("PreviewFirst", "Primeira página", QStyle::SP_MediaSkipBackward);
    QAction* prev = action("PreviewPrior", "Página anterior", QStyle::SP_ArrowLeft);
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("PreviewPage"));
    bar->addWidget(m_page);
    m_count = new QLabel(bar);
    bar->addWidget(m_count);
    QAction* next = action("PreviewNext", "Próxima página", QStyle::SP_ArrowRight);
    QAction* last = action("PreviewLast", "Última página", QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    QAction* width = action("PreviewPageWidth", "Largura da página",
                            QStyle::SP_ToolBarHorizontalExtensionButton);
    QAction* whole = action("PreviewWholePage", "Página inteira", QStyle::SP_TitleBarNormalButton);
    QAction* zoomIn = action("PreviewZoomIn", "Aumentar", QStyle::SP_ArrowUp);
    QAction* zoomOut = action("PreviewZoomOut", "Diminuir", QStyle::SP_ArrowDown);

    m_thumbs = new QListWidget(this);
    m_thumbs->setObjectName(QStringLiteral("PreviewThumbnails"));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setIconSize(QSize(120, 170));
    m_thumbs->setFixedWidth(170);
    m_thumbs->setWrapping(false);

    m_view = new QPrintPreviewWidget(&m_printer, this);
    m_view->setObjectName(QStringLiteral("PreviewView"));
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &PreviewPane::paintPages);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &PreviewPane::syncPage);

    auto* row = new QHBoxLayout;
    row->addWidget(m_thumbs);
    row->addWidget(m_view, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(bar);
    main->addLayout(row, 1);

    // Out-of-range targets are left to goToPage's clamp, so "previous" on page 1 stays on page 1.
    connect(first, &QAction::triggered, this, [this] { goToPage(1); });
    connect(prev, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { goToPage(int(m_doc.pages.size())); });
    // The comparison stops the loop that syncPage's setValue would otherwise start, since that
    // call emits valueChanged again.
    connect(m_page, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != currentPage()) goToPage(p);
    });
    connect(width, &QAction::triggered, m_view, &QPrintPreviewWidget::fitToWidth);
    connect(whole, &QAction::triggered, m_view, &QPrintPreviewWidget::fitInView);
    connect(zoomIn, &QAction::triggered, m_view, [this] { m_view->zoomIn(); });
    connect(zoomOut, &QAction::triggered, m_view, [this] { m_view->zoomOut(); });
    // Rows are 0-based and pages 1-based; the -1 that clear() reports in setDocument is ignored.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0 && r + 1 != currentPage()) goToPage(r + 1);
    });
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->fitToWidth();
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::setDocument(Document doc) {
    m_doc = std::move(doc);
    // The printer starts with the first page's layout; paintPages sets each page's layout again
    // while it paints.
    if (!m_doc.pages.empty()) m_printer.setPageLayout(pageLayoutOf(m_doc.pages.front()));
    const int pages = int(m_doc.pages.size());
    // The minimum of 1 keeps the range valid for an empty document, while the label still reads
    // the real count of zero.
    m_page->setRange(1, std::max(1, pages));
    m_count->setText(report::lang("de %1").arg(pages));
    m_thumbs->clear();
    for (int i = 0; i < pages; ++i) {
        const Page& p = m_doc.pages[size_t(i)];
        // Each thumbnail fits a box of 120 x 170 pixels.
        const double dpi = std::min(120.0 / (p.width / 25.4), 170.0 / (p.height / 25.4));
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(pageImage(p, dpi))),
                                         QString::number(i + 1));
        item->setTextAlignment(Qt::AlignHCenter);
        m_thumbs->addItem(item);
    }
    // updatePreview makes the view emit paintRequested for the new document; goToPage(1) then
    // resets the view and the two navigation widgets.
    m_view->updatePreview();
    m_view->fitToWidth();
    goToPage(1);
}

int PreviewPane::currentPage() const {
    return m_view->currentPage();
}

void PreviewPane::goToPage(int page) {
    if (m_doc.pages.empty()) return;
    // For example, 0 becomes 1, and 7 becomes 5 in a five-page document.
    page = std::clamp(page, 1, int(m_doc.pages.size()));
    m_view->setCurrentPage(page);
    // The spin box and the thumbnails are updated straight away rather than left to the view's
    // previewChanged signal.
    syncPage();
}

void PreviewPane::syncPage() {
    const int p = currentPage();
    if (m_page->value() != p) m_page->setValue(p);
    // Both guards keep this from calling back into goToPage through the widgets' change signals.
    if (m_thumbs->currentRow() != p - 1) m_thumbs->setCurrentRow(p - 1);
}

// The painter is begun only after the first page's layout is set, and later pages set their layout
// before newPage. With no pages the loop never runs and nothing is painted; if begin fails, the
// method returns without painting.
void PreviewPane::paintPages(QPrinter* printer) {
    QPainter painter;
    for (size_t i = 0; i < m_doc.pages.size(); ++i) {
        printer->setPageLayout(pageLayoutOf(m_doc.pages[i]));
        if (i == 0) {
            if (!painter.begin(printer)) return;
        } else {
            printer->newPage();
        }
        paintPage(painter, m_doc.pages[i]);
    }
    if (painter.isActive()) painter.end();
}

// ---------------------------------------------------------------- PreviewDialog

PreviewDialog::PreviewDialog(const Document& doc, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(doc.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_pane = new PreviewPane(this);
    auto* print = new QPushButton(qv::widgets::standardIcon(QStyle::SP_DialogSaveButton, this),
                                  report::lang("Imprimir"), this);
    print->setObjectName(QStringLiteral("PreviewPrint"));
    auto* close = new QPushButton(qv::widgets::standardIcon(QStyle::SP_DialogCloseButton, this),
                                  report::lang("Fechar"), this);
    close->setObjectName(QStringLiteral("PreviewClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pane, 1);
    main->addLayout(buttons);
    // When onPrint is set it replaces the default print dialog; both receive the pane's copy of
    // the document.
    connect(print, &QPushButton::clicked, this, [this] {
        if (onPrint)
            onPrint(m_pane->document());
        else
            printWithDialog(m_pane->document());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The document is set only after the layouts exist, so the pane is filled inside the finished
    // window.
    m_pane->setDocument(doc);
    setWindowState(windowState() | Qt::WindowMaximized);
}

PreviewDialog::~PreviewDialog() = default;

QPrintPreviewWidget* PreviewDialog::view() const {
    return m_pane->view();
}
QListWidget* PreviewDialog::thumbnails() const {
    return m_pane->thumbnails();
}
int PreviewDialog::currentPage() const {
    return m_pane->currentPage();
}
void PreviewDialog::goToPage(int page) {
    m_pane->goToPage(page);
}

// Runs the dialog modally through the dialog host; the dialog is destroyed when this call returns.
void preview(const Document& doc) {
    PreviewDialog dialog(doc);
    dlg::host().exec(dialog);
}

}  // namespace qv::report
