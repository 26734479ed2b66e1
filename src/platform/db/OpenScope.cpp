#include "platform/db/OpenScope.h"

#include <QString>

#include "platform/db/Dataset.h"

namespace qv::db {

OpenScope::OpenScope(std::initializer_list<Dataset*> datasets, Mode mode) : m_mode(mode) {
    for (Dataset* ds : datasets) open(ds);
}

OpenScope::~OpenScope() {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        try {
            if (it->close) it->dataset->close();
            if (it->clearFilter) {
                it->dataset->setFiltered(false);
                it->dataset->setFilter(QString());
            }
        } catch (...) {
        }
    }
}

void OpenScope::open(Dataset* dataset, bool clearFilter) {
    const bool wasOpen = dataset->active();
    // Noted before it opens, so that what a failed open leaves is cleaned up too.
    m_entries.push_back({dataset, m_mode == Mode::Close || !wasOpen, clearFilter});
    dataset->open();
}

}  // namespace qv::db
