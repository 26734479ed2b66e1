#include "platform/db/OpenScope.h"

#include <QHash>
#include <QString>

#include "platform/db/Dataset.h"

namespace qv::db {

namespace {

// The shared holds of each dataset, and whether the holds opened it (GUI thread only).
struct Hold {
    int count = 0;
    bool opened = false;
};
QHash<const Dataset*, Hold>& sharedHolds() {
    static QHash<const Dataset*, Hold> h;
    return h;
}

// Ends one shared hold. last: no hold is left; close: the holds opened it, so it closes now.
void release(const Dataset* dataset, bool& last, bool& close) {
    last = close = false;
    auto it = sharedHolds().find(dataset);
    if (it == sharedHolds().end() || --it->count > 0) return;
    last = true;
    close = it->opened;
    sharedHolds().erase(it);
}

}  // namespace

OpenScope::OpenScope(std::initializer_list<Dataset*> datasets, Mode mode) : m_mode(mode) {
    for (Dataset* ds : datasets) open(ds);
}

OpenScope::~OpenScope() {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        try {
            bool last = true, close = it->close;
            if (it->shared) release(it->dataset, last, close);
            if (close) it->dataset->close();
            // A filter goes with the last hold (the others still show the rows they asked for).
            if (it->clearFilter && last) {
                it->dataset->setFiltered(false);
                it->dataset->setFilter(QString());
            }
        } catch (...) {
        }
    }
}

void OpenScope::open(Dataset* dataset, bool clearFilter) {
    const bool wasOpen = dataset->active();
    if (m_mode == Mode::Shared) {
        Hold& h = sharedHolds()[dataset];
        if (h.count++ == 0) h.opened = !wasOpen;
        m_entries.push_back({dataset, false, clearFilter, true});
        dataset->open();
        return;
    }
    // Noted before it opens, so that what a failed open leaves is cleaned up too.
    m_entries.push_back({dataset, m_mode == Mode::Close || !wasOpen, clearFilter});
    dataset->open();
}

int OpenScope::holds(const Dataset* dataset) {
    return sharedHolds().value(dataset).count;
}

}  // namespace qv::db
