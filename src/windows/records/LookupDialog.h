#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/db/DataSource.h"
#include "platform/widgets/TypedDialog.h"
#include "windows/records/RecordSpecs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv::models {
class DbGrid;
}

namespace qv::records {

// The lookup window: a grid over a dataset, the search on the first column, OK and Cancel, two
// user buttons and the grid's indicator button. OK leaves the dataset on the chosen record.
class TwwLookupDlg : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    TwwLookupDlg(const QString& name, const QString& caption, db::Dataset* dataset,
                 const UserButton& user1, const UserButton& user2,
                 const QList<QPair<QString, QString>>& columns, bool searchBox,
                 QWidget* parent = nullptr);
    ~TwwLookupDlg() override;

    models::DbGrid* grid() const { return m_grid; }
    QLineEdit* searchEdit() const { return m_search; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* userButton(int n) const { return n == 1 ? m_user1 : m_user2; }
    QToolButton* indicatorButton() const { return m_indicator; }
    db::Dataset* dataSet() const { return m_source.dataSet(); }
    // Field names and titles of the columns, in order.
    QList<QPair<QString, QString>> columns() const;
    // Shows the titles (already translated) on the grid.
    void setColumnTitles(const QHash<QString, QString>& titles);
    // Moves to the first record whose first column starts with text (letter case ignored).
    bool search(const QString& text);
    // Shown: as wide as its columns need (within the screen), centred on its parent; again as
    // wide as they need after each command of its buttons. A last column that would be cut stops
    // stretching and the grid scrolls sideways.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeIndicator();
    // The columns fitted to their titles and rows, the window as wide as they need within the
    // screen (`place`: sized and centred as when shown; else only widened where it stands).
    void fitToContent(bool place);
    void keepLastColumnWhole();
    int lastShownColumn() const;  // logical index; -1 when none
    void arrangeColumns();
    db::DataSource m_source;
    models::DbGrid* m_grid;
    QLineEdit* m_search = nullptr;
    QLabel* m_searchLabel = nullptr;
    QPushButton *m_ok, *m_cancel, *m_user1, *m_user2;
    QToolButton* m_indicator;
    QList<QPair<QString, QString>> m_columns;
    QHash<QString, QString> m_savedLabels;  // display labels of the fields before the titles
};

}  // namespace qv::records
