/*
 * Forwards a dataset's signals to the editors and grids bound to a DataSource, and keeps a named
 * list of datasets that can be refreshed together. setDataSet drops the links to the old dataset
 * and makes new ones through connectDataSet. Each forwarding lambda checks m_enabled, so a
 * disabled source passes nothing on. DatasetRegistry holds guarded pointers, so a destroyed
 * dataset is skipped but its entry stays in the list.
 */
#include "platform/db/DataSource.h"

namespace qv::db {

DataSource::DataSource(Dataset* ds, const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
    setDataSet(ds);
}

void DataSource::setDataSet(Dataset* ds) {
    // Setting the same dataset again does nothing and emits nothing.
    if (m_ds == ds) return;
    // The old dataset is unlinked first, so its later signals never reach this source's listeners.
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_ds = ds;
    connectDataSet();
    // dataSetReplaced goes out even while disabled; dataChanged only while enabled.
    Q_EMIT dataSetReplaced();
    if (m_enabled) Q_EMIT dataChanged();
}

void DataSource::connectDataSet() {
    if (!m_ds) return;
    m_links << connect(m_ds, &Dataset::stateChanged, this, [this] {
        if (m_enabled) Q_EMIT stateChanged();
    });
    m_links << connect(m_ds, &Dataset::dataSetChanged, this, [this] {
        if (m_enabled) Q_EMIT dataChanged();
    });
    m_links << connect(m_ds, &Dataset::rowsFetched, this, [this](int first, int count) {
        if (m_enabled) Q_EMIT rowsFetched(first, count);
    });
    m_links << connect(m_ds, &Dataset::scrolled, this, [this] {
        if (m_enabled) Q_EMIT dataChanged();
    });
    // A null field means the whole record changed, so it becomes dataChanged.
    m_links << connect(m_ds, &Dataset::recordChanged, this, [this](Field* f) {
        if (!m_enabled) return;
        if (f)
            Q_EMIT fieldChanged(f);
        else
            Q_EMIT dataChanged();
    });
    m_links << connect(m_ds, &Dataset::updateDataRequested, this, [this] {
        if (m_enabled) Q_EMIT updateData();
    });
    // m_ds nulls itself when the dataset dies, and Qt drops a destroyed sender's connections, so
    // only the handle list needs clearing.
    m_links << connect(m_ds, &QObject::destroyed, this, [this] {
        m_links.clear();
        Q_EMIT dataSetReplaced();
    });
}

void DataSource::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Enabling emits both signals, so listeners catch up on anything they missed while disabled.
    if (m_enabled) {
        Q_EMIT stateChanged();
        Q_EMIT dataChanged();
    }
}

bool DataSource::edit() {
    if (!m_ds || !m_ds->active()) return false;
    // An editing dataset returns true even with auto-edit off.
    if (m_ds->isEditing()) return true;
    if (!m_autoEdit || !m_ds->canModify()) return false;
    m_ds->edit();
    // Returns whether Edit was actually entered, not merely requested.
    return m_ds->isEditing();
}

// ---------------------------------------------------------------- registry

void DatasetRegistry::add(Dataset* ds, bool refreshable) {
    // A dataset that is already listed only gets its flag updated, so no dataset has two entries.
    for (auto& e : m_entries)
        if (e.ds == ds) {
            e.refreshable = refreshable;
            return;
        }
    m_entries.append({ds, refreshable});
}

Dataset* DatasetRegistry::find(const QString& name) const {
    for (const auto& e : m_entries)
        if (e.ds && e.ds->objectName().compare(name, Qt::CaseInsensitive) == 0) return e.ds;
    return nullptr;
}

QList<Dataset*> DatasetRegistry::all() const {
    QList<Dataset*> out;
    for (const auto& e : m_entries)
        if (e.ds) out << e.ds;
    return out;
}

// Adds the dataset when it is not listed yet.
void DatasetRegistry::setRefreshable(Dataset* ds, bool refreshable) {
    add(ds, refreshable);
}

bool DatasetRegistry::refreshable(const Dataset* ds) const {
    for (const auto& e : m_entries)
        if (e.ds == ds) return e.refreshable;
    // A dataset that is not listed counts as not refreshable.
    return false;
}

void DatasetRegistry::refreshAll() {
    for (const auto& e : m_entries)
        if (e.ds && e.refreshable && e.ds->active() && !e.ds->isEditing()) e.ds->refresh();
}

}  // namespace qv::db
