#pragma once

#include <initializer_list>
#include <vector>

namespace qv::db {

class Dataset;

// Datasets opened for the length of a scope and closed again however the scope ends: each is
// opened in the order given and closed in the reverse order; an error on closing is swallowed.
// With Mode::Restore a dataset that was already open is left open.
class OpenScope {
public:
    enum class Mode { Close, Restore };

    explicit OpenScope(std::initializer_list<Dataset*> datasets = {}, Mode mode = Mode::Close);
    explicit OpenScope(Mode mode) : m_mode(mode) {}
    ~OpenScope();
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

    // Opens one more dataset (closed before the ones opened earlier); with clearFilter its filter
    // goes too when the scope ends (filtered off, no filter text).
    void open(Dataset* dataset, bool clearFilter = false);

private:
    struct Entry {
        Dataset* dataset;
        bool close;
        bool clearFilter = false;
    };
    std::vector<Entry> m_entries;
    Mode m_mode = Mode::Close;
};

}  // namespace qv::db
