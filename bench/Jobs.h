#pragma once

#include "Bench.h"
#include "DataFiles.h"

class TDM;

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

}  // namespace bench
