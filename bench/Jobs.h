#pragma once

#include <memory>

#include "Bench.h"
#include "DataFiles.h"

class TDM;
namespace qv::start {
struct TStart;
}

// The jobs, one function per family, each on data files it makes itself.
namespace bench {

struct Context {
    Runner& runner;
    TDM& dm;
    DataShape shape;
    QString file;  // the database file, for the floor's own connection
};

// Guest save through the register rule, guest register and lookup first paint, incremental search.
void guestJobs(Context& ctx);
// The room board on the running program: rebuilds with nothing and one room changed, the full
// recompute, a tick of the board's clock.
void boardJobs(Runner& run, const DataShape& shape);
// Start-up to the main window on a hotel's file against an empty database's.
void startJobs(Runner& run, const DataShape& shape);

// A data file of this shape in the folder, made by the program's data module.
void makeDataFile(const DataFolder& folder, const DataShape& shape);
// The program started on the folder's file up to its main window shown.
std::unique_ptr<qv::start::TStart> startProgram(const DataFolder& folder);

}  // namespace bench
