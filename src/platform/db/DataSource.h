#pragma once

#include <QObject>
#include <QPointer>

#include "platform/db/Dataset.h"

namespace qv::db {

// Links editors and grids to a dataset. While disabled, nothing reaches them.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Dataset* ds = nullptr, const QString& name = {}, QObject* parent = nullptr);

    void setDataSet(Dataset* ds);
    Dataset* dataSet() const { return m_ds; }
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    // With auto-edit on, an editor changed by the user puts a browsing dataset into Edit.
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }
    DataSetState state() const { return m_ds ? m_ds->state() : DataSetState::Inactive; }
    // Called by an editor the user changes: Edit when auto-edit is on; false when not editable.
    bool edit();

Q_SIGNALS:
    void stateChanged();
    void dataChanged();                       // the whole record or the rows changed
    void fieldChanged(qv::db::Field* field);  // one field of the current record
    void updateData();                        // write your values into the record now
    void dataSetReplaced();
    void rowsFetched(int first, int count);  // rows read on demand were appended

private:
    void connectDataSet();
    QPointer<Dataset> m_ds;
    bool m_enabled = true;
    bool m_autoEdit = true;
    QList<QMetaObject::Connection> m_links;
};

// The datasets of a data module, by name, with a "do not refresh" flag.
class DatasetRegistry {
public:
    void add(Dataset* ds, bool refreshable = true);
    Dataset* find(const QString& name) const;
    QList<Dataset*> all() const;
    void setRefreshable(Dataset* ds, bool refreshable);
    bool refreshable(const Dataset* ds) const;
    // Refreshes every open dataset that may be refreshed and is not being edited.
    void refreshAll();

private:
    struct Entry {
        QPointer<Dataset> ds;
        bool refreshable;
    };
    QList<Entry> m_entries;
};

}  // namespace qv::db
