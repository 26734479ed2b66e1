#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

#include "platform/widgets/TypedDialog.h"
#include "windows/records/RecordSpecs.h"

class QPushButton;
class QScrollArea;

namespace qv::db {
class DataSource;
class Dataset;
class Field;
}  // namespace qv::db

namespace qv::records {

// The record window: the navigator, one editor per field of the def (label above editor, lines
// and pages as the def gives them) and OK/Cancel. Closing counts as Cancel, with a question
// before pending changes are given up; Enter moves to the next field. Every way to OK first ends
// the editor being typed in (widgets::TypedDialog), then the window's checks and the save.
class TwwRecordViewForm : public widgets::TypedDialog {
    Q_OBJECT
public:
    TwwRecordViewForm(const RecordViewSpec& def, db::DataSource* source, QWidget* parent = nullptr);
    ~TwwRecordViewForm() override;

    const RecordViewSpec& def() const { return m_spec; }
    db::DataSource* dataSource() const { return m_source; }
    db::Dataset* dataSet() const;

    QWidget* navigatorPanel() const { return m_navPanel; }
    QWidget* navigator() const { return m_navigator; }
    QWidget* buttonPanel() const { return m_buttonPanel; }
    QScrollArea* scrollBox() const { return m_scroll; }
    QWidget* imageSlot() const { return m_imageSlot; }
    QPushButton* navButton(Nav kind) const { return m_navButtons.value(int(kind)); }
    QList<QPushButton*> navButtons() const;
    int visibleNavButtons() const;
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* editorFor(const QString& field) const;
    QWidget* labelFor(const QString& field) const;
    // Fields whose controls were made (in order).
    QStringList fieldNames() const { return m_order; }

    // Runs an operation on the dataset as the navigator does: a refusal of the rules is silent,
    // an error is shown, and a rule transaction left open by the failure is rolled back. False
    // when it failed.
    bool run(const std::function<void()>& operation);
    void navigate(Nav kind);

    void done(int r) override;
    // Shown: sized from its rows and editors within the screen, centred on its parent.
    void setVisible(bool visible) override;
    // The size its navigator, fields and buttons ask for, without scrolling.
    QSize contentSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* makeEditor(const FieldSpec& f, db::Field& field, QWidget* parent);
    void updateNavigator();
    void searchDialog();

    RecordViewSpec m_spec;
    QPointer<db::DataSource> m_source;
    QWidget* m_navPanel = nullptr;
    QWidget* m_navigator = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_imageSlot = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QHash<int, QPushButton*> m_navButtons;
    QHash<QString, QWidget*> m_editors, m_labels;  // by upper-cased field name
    QStringList m_order;
    bool m_closing = false;

protected:
    // The window's checks and the save on OK, the question before changes are given up.
    bool closes(int r) override;
};

}  // namespace qv::records
