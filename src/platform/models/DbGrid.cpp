#include "platform/models/DbGrid.h"

#include <QHeaderView>
#include <QInputEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/MoneySpinBox.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::models {

// Keeps the grid told of the cell editor it opens. A date cell is typed in the program's date
// format and read as the date editors read it (widgets::DateTyping); an empty one stays empty. An
// amount cell (a money field) is typed in the program's money format (widgets::MoneySpinBox).
// A time cell the same in the time format.
class DbGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DbGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = m_grid->cellEditor ? m_grid->cellEditor(parent, index) : nullptr;
        if (!w) w = dateEditor(parent, index);
        if (!w) w = moneyEditor(parent, index);
        if (!w) w = timeEditor(parent, index);
        if (!w) w = QStyledItemDelegate::createEditor(parent, option, index);
        m_grid->m_cellEditor = w;
        return w;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (m_grid->cellCommit && m_grid->cellCommit(editor, index)) return;
        if (auto* date = qobject_cast<widgets::DateEdit*>(editor)) {
            // Enter and Tab close the cell before the editor sees them; refused: nothing stored.
            if (!date->typing().finish()) return;
            const QDate d = date->value();
            model->setData(index, d.isValid() ? QVariant(d) : QVariant());
            return;
        }
        if (auto* money = qobject_cast<widgets::MoneySpinBox*>(editor)) {
            model->setData(index, money->amount());
            return;
        }
        if (auto* time = qobject_cast<widgets::TimeEdit*>(editor)) {
            if (!time->typing().finish()) return;  // refused: the cell keeps its time whole
            // A cell left as it was shown keeps its value (one without a time stays without).
            if (time->time() != time->property("shownTime").toTime())
                model->setData(index, time->time());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (m_grid->cellEditorData && m_grid->cellEditorData(editor, index)) return;
        if (auto* date = qobject_cast<widgets::DateEdit*>(editor)) {
            date->setValue(index.data(Qt::EditRole).toDate());
            return;
        }
        if (auto* money = qobject_cast<widgets::MoneySpinBox*>(editor)) {
            money->setValue(index.data(Qt::EditRole).toDouble());
            return;
        }
        if (auto* time = qobject_cast<widgets::TimeEdit*>(editor)) {
            const QTime t = index.data(Qt::EditRole).toTime();
            time->setTime(t.isValid() ? t : QTime(0, 0));
            time->setProperty("shownTime", time->time());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->cellLook) m_grid->cellLook(*option, index);
    }

private:
    QWidget* dateEditor(QWidget* parent, const QModelIndex& index) const {
        const db::Field* f = m_grid->datasetModel()->fieldAt(index.column());
        if (!f || f->dataType() != db::DataType::Date) return nullptr;
        auto* e = new widgets::DateEdit(parent);
        e->setFrame(false);
        e->setBlankAllowed(true);
        e->setDisplayFormat(widgets::dateEditorFormat());
        e->typing().setYearSense(f->pastDates() ? widgets::YearSense::Past
                                                : widgets::YearSense::Nearest);
        return e;
    }

    // An amount in the program's money format, whatever the system's locale.
    QWidget* moneyEditor(QWidget* parent, const QModelIndex& index) const {
        const db::Field* f = m_grid->datasetModel()->fieldAt(index.column());
        if (!f || f->editorKind() != db::EditorKind::Money) return nullptr;
        auto* e = new widgets::MoneySpinBox(parent);
        e->setFrame(false);
        double low = -db::kMoneyLimit, high = db::kMoneyLimit;
        f->range(&low, &high);  // a field that takes no negative amount refuses one typed
        e->setRange(low, high);
        return e;
    }

    // A time cell is typed in the program's time format and read as the time editors read it.
    QWidget* timeEditor(QWidget* parent, const QModelIndex& index) const {
        const db::Field* f = m_grid->datasetModel()->fieldAt(index.column());
        if (!f || f->dataType() != db::DataType::Time) return nullptr;
        auto* e = new widgets::TimeEdit(parent);
        e->setFrame(false);
        return e;
    }

    DbGrid* m_grid;
};

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this)) {
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    connect(m_model, &DatasetModel::currentRowChanged, this, &DbGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        followDataset();
        marksToSelection();
        if (m_fittedEmpty && m_model->rowCount() > 0) fitColumns();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_fittedEmpty) fitColumns();
    });
    connect(m_model, &DatasetModel::marksChanged, this, &DbGrid::marksToSelection);
    connect(m_model, &DatasetModel::errorOccurred, this, &DbGrid::showError);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DbGrid::selectionToMarks);
}

void DbGrid::setDataSource(db::DataSource* source) {
    disconnect(m_updateLink);
    m_model->setDataSource(source);
    if (source)
        m_updateLink =
            connect(source, &db::DataSource::updateData, this, &DbGrid::commitCellEditor);
    followDataset();
}

// The cell being edited is on the dataset's current record: its value goes in now, and the
// editor closes so that moving the view afterwards does not write it again.
void DbGrid::commitCellEditor() {
    if (!m_cellEditor || state() != QAbstractItemView::EditingState) return;
    QWidget* editor = m_cellEditor;
    const int before = m_errors;
    commitData(editor);
    if (m_errors != before)
        throw db::Abort();  // refused and shown: the post stops, the editor stays
    m_cellEditor = nullptr;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DbGrid::setMultiSelect(bool on) {
    m_multi = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
    if (!on) m_model->clearMarks();
    followDataset();
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);  // commits an open cell editor first
    if (m_following || !current.isValid() || current.row() == m_model->currentRow()) return;
    m_following = true;
    m_model->moveTo(current.row());  // a failed post keeps the dataset where it was
    m_following = false;
    followDataset();
}

void DbGrid::followDataset() {
    if (m_following) return;
    const int row = m_model->currentRow();
    if (row < 0 || m_model->columnCount() == 0) return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row) return;
    const int col =
        cur.isValid() && cur.column() < m_model->columnCount() && !isColumnHidden(cur.column())
            ? cur.column()
            : std::max(firstShownColumn(), 0);
    const QModelIndex target = m_model->index(row, col);
    if (m_cellEditor && state() == QAbstractItemView::EditingState) {
        // The dataset moved by itself: a cell edit not asked for by the dataset is dropped.
        QWidget* editor = m_cellEditor;
        m_cellEditor = nullptr;
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    m_following = true;
    selectionModel()->setCurrentIndex(
        target, m_multi ? QItemSelectionModel::NoUpdate
                        : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_following = false;
    scrollTo(target);
}

int DbGrid::firstShownColumn() const {
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) return logical;
    }
    return -1;
}

int DbGrid::contentWidth(int col, int maxWidth) const {
    const QHeaderView* header = horizontalHeader();
    const int rows = std::min(m_model->rowCount(), 40);
    int wanted = header->isHidden() ? 0 : header->sectionSizeHint(col);
    for (int row = 0; row < rows; ++row)
        wanted =
            std::max(wanted, sizeHintForIndex(m_model->index(row, col)).width() + 2 * showGrid());
    return std::min(wanted, maxWidth);
}

void DbGrid::fitColumns(int maxWidth) {
    QHeaderView* header = horizontalHeader();
    m_fittedEmpty = m_model->rowCount() == 0;
    for (int col = 0; col < m_model->columnCount(); ++col) {
        if (isColumnHidden(col)) continue;
        int wanted = contentWidth(col, maxWidth);
        const int given = columnWidth(col);
        if (given != header->defaultSectionSize()) wanted = std::max(wanted, given);
        setColumnWidth(col, wanted);
    }
}

void DbGrid::showEvent(QShowEvent* e) {
    if (!m_fitted) {
        m_fitted = true;
        fitColumns();
    }
    QTableView::showEvent(e);
    // Opens at its first column, whatever column the current cell is in.
    const QModelIndex cur = currentIndex();
    const int first = firstShownColumn();
    if (cur.isValid() && first >= 0 && cur.column() != first) {
        m_following = true;
        selectionModel()->setCurrentIndex(m_model->index(cur.row(), first),
                                          QItemSelectionModel::NoUpdate);
        m_following = false;
    }
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

QItemSelectionModel::SelectionFlags DbGrid::selectionCommand(const QModelIndex& index,
                                                             const QEvent* event) const {
    const auto cmd = QTableView::selectionCommand(index, event);
    if (!m_multi || !event) return cmd;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::KeyPress: {
            const auto mods = static_cast<const QInputEvent*>(event)->modifiers();
            if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
                return QItemSelectionModel::Clear;
            return cmd;
        }
        default:
            return cmd;
    }
}

void DbGrid::selectionToMarks() {
    if (!m_multi || m_markSync) return;
    m_markSync = true;
    const QModelIndexList rows = selectionModel()->selectedRows();
    QSet<int> selected;
    for (const QModelIndex& i : rows) selected.insert(i.row());
    for (int r = 0; r < m_model->rowCount(); ++r) m_model->setMarked(r, selected.contains(r));
    m_markSync = false;
}

void DbGrid::marksToSelection() {
    if (!m_multi || m_markSync) return;
    m_markSync = true;
    QItemSelection sel;
    const int last = m_model->columnCount() - 1;
    if (last >= 0)
        for (int r : m_model->markedRows())
            sel.select(m_model->index(r, 0), m_model->index(r, last));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_markSync = false;
}

void DbGrid::showError(const QString& message) {
    ++m_errors;
    widgets::noteEditTold();  // a way to act that ended the cell stops on it
    dlg::MessageRequest req;
    req.objectName = QStringLiteral("DbGridError");
    req.caption = window() ? window()->windowTitle() : QString();
    req.text = message;
    req.icon = dlg::Icon::Error;
    req.buttons = {{dlg::Ok, widgets::translated(QStringLiteral("OK"))}};
    req.defaultResult = dlg::Ok;
    req.escapeResult = dlg::Ok;
    dlg::host().message(req);
}

}  // namespace qv::models
