#pragma once

#include <initializer_list>
#include <vector>

namespace qv::db {

class Dataset;

// Datasets opened for the length of a scope and closed again however the scope ends: each is
// opened in the order given and closed in the reverse order; an error on closing is swallowed.
// With Mode::Restore a dataset that was already open is left open. With Mode::Shared the scope
// holds the dataset: it is closed only when the last shared hold on it ends, and only when it was
// the holds that opened it (a dataset open before the first hold stays open), so that a table a
// window still uses is never closed under it, whatever order the windows close in.
class OpenScope {
public:
    enum class Mode { Close, Restore, Shared };

    explicit OpenScope(std::initializer_list<Dataset*> datasets = {}, Mode mode = Mode::Close);
    explicit OpenScope(Mode mode) : m_mode(mode) {}
    ~OpenScope();
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

    // Opens one more dataset (closed before the ones opened earlier); with clearFilter its filter
    // goes too when the scope ends (filtered off, no filter text); a shared hold clears it with the
    // last hold.
    void open(Dataset* dataset, bool clearFilter = false);

    // The shared holds on a dataset now (0: none).
    static int holds(const Dataset* dataset);

private:
    struct Entry {
        Dataset* dataset;
        bool close;
        bool clearFilter = false;
        bool shared = false;
    };
    std::vector<Entry> m_entries;
    Mode m_mode = Mode::Close;
};

}  // namespace qv::db
