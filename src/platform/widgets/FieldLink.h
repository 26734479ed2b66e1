#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/db/DataSource.h"

class QWidget;

namespace qv::widgets {

// The link between one editor and one field of a data source's dataset (the classic field data
// link). The field is found by name every time it is needed: a dataset without declared fields
// makes new Field objects on each open.
//
// - dataChanged, stateChanged and fieldChanged (for this field) make the editor show the field
//   again, with the editor's signals blocked;
// - an editor the user changed calls userChanged(): the dataset goes into Edit (auto-edit) and
//   the editor is marked modified; when that is refused the editor shows the field again;
// - updateData makes a modified editor write its value into the field. A conversion error is
//   shown through the dialog host and thrown again, so that the post stops and the dataset
//   stays in Edit; a value out of range is thrown carrying the name the window shows for the
//   editor (DbError::shownLabel), for whoever tells it.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QWidget* editor);
    ~FieldLink() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    void setFieldName(const QString& name);
    QString fieldName() const { return m_name; }

    db::Dataset* dataSet() const;
    db::Field* field() const;  // null when there is no dataset, it is closed or has no such field
    // The field can be written through this editor: open dataset that can be modified, data
    // field, not read-only.
    bool canModify() const;
    bool modified() const { return m_modified; }
    bool loading() const { return m_loading; }

    // The user changed the editor. False when the dataset cannot go into Edit; the editor then
    // shows the field again.
    bool userChanged();
    // Shows the field's value again and forgets the user's change.
    void reload();
    // Writes a modified editor's value into the field now (what updateData does).
    void updateRecord();

    std::function<void(db::Field*)> onLoad;   // show the field (null: nothing to show)
    std::function<void(db::Field&)> onStore;  // write the editor's value into the field
    std::function<void(bool readOnly)> onReadOnly;

    // Shows a data error of an editor through the dialog host.
    static void showError(QWidget* editor, const QString& text);
    // The name a refusal of a value typed here gives the field: as the window labels the editor
    // (shownLabel), else the field's own label; empty when the field has only its column name.
    QString shownName() const;

private:
    void fieldChanged(db::Field* f);

    QWidget* m_editor;
    QPointer<db::DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    QString m_name;
    bool m_modified = false;
    bool m_loading = false;
    bool m_entering = false;  // putting the dataset into Edit for this editor's change
    bool m_storing = false;
};

// What every data-aware editor offers. The editors derive from their Qt widget and from this.
class DataAware {
public:
    explicit DataAware(QWidget* self);
    virtual ~DataAware();
    DataAware(const DataAware&) = delete;
    DataAware& operator=(const DataAware&) = delete;

    void setDataSource(db::DataSource* source) { m_link->setDataSource(source); }
    db::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    db::Field* field() const { return m_link->field(); }
    bool fieldModified() const {
        return m_link->modified();
    }  // changed by the user, not yet written
    FieldLink& link() const { return *m_link; }

protected:
    FieldLink* m_link;
};

}  // namespace qv::widgets
