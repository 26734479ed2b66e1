#pragma once

#include "Bench.h"
#include "DataFiles.h"

#include <memory>

class QAbstractItemModel;
class TDM;
namespace qv::db {
class Connection;
class Statement;
}  // namespace qv::db

// The jobs, one function per family, run on the data module opened on a filled data file. The
// board and start-up families join this list.
namespace bench {

struct Context {
    Runner& runner;
    TDM& dm;
    DataShape shape;
    QString file;  // the database file, for the floor's own connection
};

// Guest save through the register rule, guest register and lookup first paint, incremental search.
void guestJobs(Context& ctx);
// The search window over the guests: opening it until its tabs are there, a letter tab, the
// "all" tab and a search of the text box.
void searchJobs(Context& ctx);

// Shared by the jobs.
constexpr int kVisibleRows = 40;  // rows a grid shows at once
// A connection of its own on the data file (the floor's).
std::unique_ptr<qv::db::Connection> bareConnection(const QString& file);
// What a grid asks for its first paint: the titles and the cells of the rows it shows.
int paint(QAbstractItemModel& model);
// The first 100 rows of the guests, every column read.
int bareFirstRows(qv::db::Connection& c);
// The floor of a text search: the first guest whose name starts with a text, by the name index.
class PrefixFloor {
public:
    explicit PrefixFloor(qv::db::Connection& c);
    ~PrefixFloor();
    void find(const QString& prefix);

private:
    std::unique_ptr<qv::db::Statement> m_st;
};

}  // namespace bench
