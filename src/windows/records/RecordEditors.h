#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include "platform/widgets/FieldLink.h"
#include "windows/records/RecordSpecs.h"

class QToolButton;

namespace qv::widgets {
class DbLookupCombo;
}

namespace qv::records {

// A drop-down list that shows one text and stores another ("Sim" stored as "Y").
class TValueListCombo : public QComboBox, public widgets::DataAware {
    Q_OBJECT
public:
    TValueListCombo(const QStringList& shown, const QStringList& stored, QWidget* parent = nullptr);
    QString storedValue() const;  // of the item shown; empty when none

private:
    void load(db::Field* f);
    void store(db::Field& f);
    QStringList m_shown, m_stored;
    bool m_readOnly = true;
};

// Rich text of a memo or blob column, kept as HTML (DBRichEdit1, DBRichEdit2).
class TDBRichEdit : public QTextEdit, public widgets::DataAware {
    Q_OBJECT
public:
    explicit TDBRichEdit(QWidget* parent = nullptr);

private:
    void load(db::Field* f);
    void store(db::Field& f);
};

// A lookup combo of a record window: the combo writes the key of the chosen record into the
// field; its button opens the lookup window with the combo's caption and user buttons.
class TwwDBLookupCombo : public QWidget {
    Q_OBJECT
public:
    TwwDBLookupCombo(const LookupComboSpec& def, db::DataSource* source, const QString& field,
                     QWidget* parent = nullptr);
    widgets::DbLookupCombo* combo() const { return m_combo; }
    QToolButton* button() const { return m_button; }
    const LookupComboSpec& def() const { return m_spec; }
    // The lookup window; on OK the chosen record's key is written into the field.
    bool openLookup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LookupComboSpec m_spec;
    db::DataSource* m_source;
    QString m_field;
    widgets::DbLookupCombo* m_combo;
    QToolButton* m_button;
};

}  // namespace qv::records
