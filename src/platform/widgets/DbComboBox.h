#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include "platform/widgets/FieldLink.h"

namespace qv::widgets {

// A choice among the texts of the field's pick list (or of setItems()). Editable, it takes any
// text too; not editable, a value outside the list shows nothing until one is chosen.
class DbComboBox : public QComboBox, public DataAware {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget* parent = nullptr);

    void setEditable(bool editable);
    // Items used in place of the field's pick list; an empty list goes back to the pick list.
    void setItems(const QStringList& items);
    bool isReadOnly() const { return m_readOnly; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void load(db::Field* f);
    void store(db::Field& f);
    void applyReadOnly(bool ro);
    QStringList m_items;
    bool m_readOnly = true;
};

class LookupItems;

// A choice among the records of a lookup dataset: the list shows the list field, and the key
// field of the record chosen is written into the data field. Delete clears the choice.
// The list reads the dataset's rows a page at a time (the first page when it is built, the next
// as the list scrolls), and a record named by key or by a typed prefix is found through the
// dataset's lookup (an index probe on a table read on demand), so its cost does not grow with
// the table. Its width comes from the list field's width, never from measuring the items.
class DbLookupCombo : public QComboBox, public DataAware {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);
    ~DbLookupCombo() override;

    void setLookupSource(db::DataSource* source);
    db::DataSource* lookupSource() const { return m_lookup; }
    // Makes a data source of its own over the dataset.
    void setLookupDataSet(db::Dataset* ds);
    void setKeyField(const QString& name);
    QString keyField() const { return m_keyField; }
    void setListField(const QString& name);
    QString listField() const { return m_listField; }

    // The key of the record chosen; null when none.
    QVariant currentKey() const;
    // Chooses the record with this key (as a user would); false when the dataset has none.
    bool selectKey(const QVariant& key);
    // Chooses the first record, in the dataset's order, whose list text starts with the text in
    // any case (as typing it does); false when none does.
    bool selectPrefix(const QString& text);
    bool isReadOnly() const { return m_readOnly; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void rebuild();
    // The item of the record with this key, read from the dataset when the list has none yet.
    int itemOfKey(const QVariant& key);
    void load(db::Field* f);
    void store(db::Field& f);

    static constexpr int kMinChars = 12, kMaxChars = 30;  // the list's width in characters
    LookupItems* m_items;
    QPointer<db::DataSource> m_lookup;
    db::DataSource* m_ownSource = nullptr;
    QList<QMetaObject::Connection> m_links;
    QString m_keyField, m_listField;
    QString m_typed;  // the prefix typed so far
    qint64 m_typedAt = 0;
    bool m_readOnly = true;
};

}  // namespace qv::widgets
