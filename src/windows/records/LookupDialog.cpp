/*
 * Builds a lookup window: an optional search row, a read-only grid that selects whole rows over a
 * data source wrapping the given dataset, a disabled button over the grid's top-left corner, two
 * user buttons and OK/Cancel. The shown columns and their order come from the caller's column list
 * or, when that is empty, from every visible field. setColumnTitles rewrites the fields' display
 * labels and keeps the first label of each so the destructor can restore it. Sizing goes through
 * fitToContent when the window is shown and after user-button clicks, and keepLastColumnWhole then
 * decides whether the last column stretches or the grid scrolls. Activating the window calls
 * CompRecords::LookupDlgActivate.
 */
#include "windows/records/LookupDialog.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "data/CompErrors.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/WindowFit.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"

namespace qv::records {

namespace {

// An empty caption hides the button. It is enabled and connected only when it has a handler and
// either names no action or CompUi reports that action available, so a disabled button never gets
// a click connection.
void bindUserButton(QPushButton* b, const UserButton& def) {
    b->setVisible(!def.caption.isEmpty());
    b->setText(qv::ui::lang(def.caption));
    const bool available =
        def.onClick && (def.action.isEmpty() || qv::part<CompUi>().AcaoDisponivel(def.action));
    b->setEnabled(available);
    if (available) QObject::connect(b, &QPushButton::clicked, b, [fn = def.onClick] { fn(); });
}

}  // namespace

TwwLookupDlg::TwwLookupDlg(const QString& name, const QString& caption, db::Dataset* dataset,
                           const UserButton& user1, const UserButton& user2,
                           const QList<QPair<QString, QString>>& columns, bool searchBox,
                           QWidget* parent)
    : qv::widgets::TypedDialog(parent),
      m_source(dataset, name + QStringLiteral("Source")),
      m_columns(columns) {
    setObjectName(name);
    setWindowTitle(qv::ui::lang(caption));
    auto* layout = new QVBoxLayout(this);

    if (searchBox) {
        auto* row = new QHBoxLayout;
        m_searchLabel = new QLabel(this);
        m_searchLabel->setObjectName(QStringLiteral("SearchLabel"));
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("SearchEdit"));
        m_searchLabel->setBuddy(m_search);
        row->addWidget(m_searchLabel);
        row->addWidget(m_search, 1);
        layout->addLayout(row);
        // textEdited fires only for the user's typing, so setting the text from code never starts
        // a search.
        connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) { search(t); });
    }

    m_grid = new models::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("wwDBGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSource(&m_source);
    m_grid->setCornerButtonEnabled(false);
    layout->addWidget(m_grid, 1);
    // Double-clicking a row accepts the window just as OK does.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { accept(); });

    m_indicator = new QToolButton(m_grid);
    m_indicator->setObjectName(m_grid->objectName() + QStringLiteral("IButton"));
    m_indicator->setAutoRaise(true);
    m_indicator->setEnabled(false);
    // The corner is the row titles' width: at least the indicator's, never over the first title.
    m_grid->verticalHeader()->setMinimumWidth(22);
    connect(m_grid->verticalHeader(), &QHeaderView::geometriesChanged, this,
            &TwwLookupDlg::placeIndicator);

    auto* buttons = new QHBoxLayout;
    m_user1 = new QPushButton(this);
    m_user1->setObjectName(QStringLiteral("UserButton1"));
    m_user2 = new QPushButton(this);
    m_user2->setObjectName(QStringLiteral("UserButton2"));
    m_ok = new QPushButton(qv::ui::lang(QStringLiteral("&OK")), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    // Its own letter: "&Cadastro" holds C on most lookup windows.
    m_cancel = new QPushButton(qv::ui::lang(QStringLiteral("Ca&ncelar")), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(m_user1);
    buttons->addWidget(m_user2);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons are bound after creation so visibility, text and enabling all come from the
    // caller's UserButton definitions.
    bindUserButton(m_user1, user1);
    bindUserButton(m_user2, user2);
    // After each command of its buttons the columns are as wide as the rows now hold.
    for (QPushButton* b : {m_user1, m_user2})
        connect(b, &QPushButton::clicked, this, [this] {
            // Never recentres the window, and runs only when it is on screen.
            if (isVisible()) fitToContent(false);
        });

    // Runs after setDataSource so the grid already has its model to hide and move columns in.
    arrangeColumns();
    resize(560, 380);
}

TwwLookupDlg::~TwwLookupDlg() {
    // The fields keep the labels they had before the window.
    if (db::Dataset* ds = m_source.dataSet())
        for (auto it = m_savedLabels.cbegin(); it != m_savedLabels.cend(); ++it)
            if (db::Field* f = ds->findField(it.key())) f->setDisplayLabel(it.value());
}

// With no column list, every visible field of the dataset is used with its current display label;
// with no dataset the list is empty.
QList<QPair<QString, QString>> TwwLookupDlg::columns() const {
    if (!m_columns.isEmpty()) return m_columns;
    QList<QPair<QString, QString>> all;
    if (db::Dataset* ds = m_source.dataSet())
        for (db::Field* f : ds->fields())
            if (f->visible()) all.append({f->fieldName(), f->displayLabel()});
    return all;
}

// Unlisted columns are hidden, matching names without regard to case, and the listed ones are
// moved to the front in list order. For the list (Nome, Codigo) over model columns Codigo, Nome,
// Obs, Obs is hidden, Nome moves to position 0 and Codigo to 1. A listed name with no column is
// skipped without taking a position.
void TwwLookupDlg::arrangeColumns() {
    models::DatasetModel* model = m_grid->datasetModel();
    if (m_columns.isEmpty() || !model) return;
    QHeaderView* header = m_grid->horizontalHeader();
    QStringList wanted;
    for (const auto& c : m_columns) wanted << c.first.toUpper();
    for (int col = 0; col < model->columnCount(); ++col)
        m_grid->setColumnHidden(col, !wanted.contains(model->fieldNameAt(col).toUpper()));
    int visual = 0;
    for (const auto& c : m_columns) {
        const int col = model->columnOf(c.first);
        if (col < 0) continue;
        header->moveSection(header->visualIndex(col), visual++);
    }
}

// Each field's label is saved only on its first change, so repeated calls still leave the
// pre-window label for the destructor. Field names not in the dataset are ignored.
void TwwLookupDlg::setColumnTitles(const QHash<QString, QString>& titles) {
    db::Dataset* ds = m_source.dataSet();
    if (!ds) return;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        db::Field* f = ds->findField(it.key());
        if (!f) continue;
        if (!m_savedLabels.contains(it.key())) m_savedLabels.insert(it.key(), f->displayLabel());
        f->setDisplayLabel(it.value());
    }
    // The model is reloaded so the grid titles show the new labels, and the column layout is
    // applied again afterwards.
    m_grid->datasetModel()->reload();
    arrangeColumns();
    const auto cols = columns();
    if (m_searchLabel && !cols.isEmpty()) {
        // The search label takes the first column's new title, or its current label when no new
        // title was given.
        const QString first = titles.value(cols.first().first, cols.first().second);
        m_searchLabel->setText(first + QLatin1Char(':'));
    }
    placeIndicator();
}

// Locates on the first shown column. It returns false with no dataset, an inactive dataset, no
// columns or empty text; a thrown exception is reported through CompErrors and counts as not
// found.
bool TwwLookupDlg::search(const QString& text) {
    db::Dataset* ds = m_source.dataSet();
    const auto cols = columns();
    if (!ds || !ds->active() || cols.isEmpty() || text.isEmpty()) return false;
    try {
        return ds->locate(cols.first().first, text, {true, true});
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(this, e);
        return false;
    }
}

bool TwwLookupDlg::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) qv::part<CompRecords>().LookupDlgActivate(this);
    return QDialog::event(e);
}

void TwwLookupDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    placeIndicator();
    // The last column is adjusted only while the window is on screen.
    if (isVisible()) keepLastColumnWhole();
}

void TwwLookupDlg::setVisible(bool visible) {
    // This must be read before the base call, which changes isVisible.
    const bool showing = visible && !isVisible();
    TypedDialog::setVisible(visible);
    // Placed once shown, its grid's columns fitted to their titles and first rows.
    if (showing) fitToContent(true);
}

// Walks the visual positions from the right and returns the logical index of the first column not
// hidden; -1 when every column is hidden.
int TwwLookupDlg::lastShownColumn() const {
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int col = header->logicalIndex(visual);
        if (!m_grid->isColumnHidden(col)) return col;
    }
    return -1;
}

// Worked width: shown columns totalling 300, a row header of 22, a frame of 1 on each side, a
// scroll-bar extent of 16 and the 2 extra give 342; margins of 9 and 9 make 360.
void TwwLookupDlg::fitToContent(bool place) {
    m_grid->fitColumns();
    layout()->activate();
    // The last column counts at the width its content needs, not at what it stretched to.
    const int last = lastShownColumn();
    int columns = 0;
    for (int col = 0; col < m_grid->model()->columnCount(); ++col)
        if (!m_grid->isColumnHidden(col))
            columns += col == last ? m_grid->contentWidth(col) : m_grid->columnWidth(col);
    const QMargins margins = layout()->contentsMargins();
    const int gridWidth = columns + m_grid->verticalHeader()->width() + 2 * m_grid->frameWidth() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int wanted = gridWidth + margins.left() + margins.right();
    // When placing, the size is at least the size hint and the current size, so the window never
    // shrinks; otherwise it only ever grows.
    if (place) {
        widgets::fitAndCentre(this,
                              QSize(wanted, height()).expandedTo(sizeHint()).expandedTo(size()));
    } else if (wanted > width()) {
        // Wider where it stands, moved back inside the screen's area where it would leave it.
        const QRect area = widgets::usableArea(this);
        const int w = std::min(wanted, area.width());
        // With an area from 0 of width 1920, w 800 and x 1500, the upper bound is 1120 and the
        // window moves there; std::max keeps the bound at or above the left edge when w fills the
        // area.
        const int x = std::clamp(geometry().x(), area.left(),
                                 std::max(area.left(), area.x() + area.width() - w));
        setGeometry(x, geometry().y(), w, height());
    }
    keepLastColumnWhole();
}

// With the other columns at 400, the last needing 150 and a viewport of 500, 550 exceeds 500, so
// stretching is turned off and the last column is widened to 150 if narrower.
void TwwLookupDlg::keepLastColumnWhole() {
    const int last = lastShownColumn();
    if (last < 0) return;
    int others = 0;
    for (int col = 0; col < m_grid->model()->columnCount(); ++col)
        if (col != last && !m_grid->isColumnHidden(col)) others += m_grid->columnWidth(col);
    const int needs = m_grid->contentWidth(last);
    // It stretches over the room left while that is enough; else the grid scrolls sideways.
    const bool room = others + needs <= m_grid->viewport()->width();
    QHeaderView* header = m_grid->horizontalHeader();
    // Compared first so the header's setting is touched only when it changes.
    if (header->stretchLastSection() != room) header->setStretchLastSection(room);
    if (!room && m_grid->columnWidth(last) < needs) m_grid->setColumnWidth(last, needs);
}

void TwwLookupDlg::placeIndicator() {
    // Over the grid's top-left corner, where the row indicator meets the titles.
    const QHeaderView* rows = m_grid->verticalHeader();
    // Hidden together with the row header; it spans the frame and the row header's width, and is
    // at least 20 pixels high.
    m_indicator->setVisible(!rows->isHidden());
    const int h = std::max(m_grid->horizontalHeader()->height(), 20);
    m_indicator->setGeometry(0, 0, m_grid->frameWidth() + rows->width(), h);
    m_indicator->raise();
}

}  // namespace qv::records
