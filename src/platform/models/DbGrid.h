#pragma once

#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>

#include "platform/models/DatasetModel.h"

namespace qv::models {

// A table view over a data source that keeps its current row and the dataset's cursor in step:
// moving to a row moves the dataset (posting a pending change first), and a dataset that moves
// takes the view along. With multi-select on, Ctrl and Shift selections mark rows in the model
// (a plain click or arrow key clears the marks). An open cell editor writes its value when the
// dataset asks its editors for their values (before a post). Errors are shown through the
// dialog host.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_model->dataSource(); }
    DatasetModel* datasetModel() const { return m_model; }

    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multi; }
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }

    // Each shown column as wide as its title and the widest of its first rows (a page), at most
    // maxWidth; a width the program gave a column is kept when it is wider. Run when first shown,
    // and again when the first rows come after a fit made without any; the last column stretches.
    void fitColumns(int maxWidth = 360);
    // The width column `col` needs for its title and the widest of its first rows (a page), at
    // most maxWidth.
    int contentWidth(int col, int maxWidth = 360) const;
    // The leftmost column shown (logical index); -1 when none.
    int firstShownColumn() const;

    // A window's own cells: their look (colours, font), their editors (null: the usual one), and
    // the editor's value read and written (true: done; false: the usual way).
    std::function<void(QStyleOptionViewItem&, const QModelIndex&)> cellLook;
    std::function<QWidget*(QWidget* parent, const QModelIndex&)> cellEditor;
    std::function<bool(QWidget* editor, const QModelIndex&)> cellEditorData;
    std::function<bool(QWidget* editor, const QModelIndex&)> cellCommit;

protected:
    void showEvent(QShowEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    class Delegate;
    void followDataset();
    void commitCellEditor();
    void selectionToMarks();
    void marksToSelection();
    void showError(const QString& message);

    DatasetModel* m_model;
    QPointer<QWidget> m_cellEditor;  // the open cell editor
    QMetaObject::Connection m_updateLink;
    int m_errors = 0;  // errors shown, to know whether a cell editor's value was refused
    bool m_multi = false;
    bool m_following = false;  // the view is being moved to the dataset's row
    bool m_markSync = false;
    bool m_fitted = false;
    bool m_fittedEmpty = false;  // fitted to the titles alone: the first rows fit it again
};

}  // namespace qv::models
