#pragma once

// The places where the tests stop the program or refuse it a call of the file system, to see what
// a crash or a file system of another kind leaves. Switched on only by the environment, which
// the program never sets:
// - QUARVEL_TEST_POINTS: every point crossed is told on the standard error, "test point N NAME"
//   (N counts the crossings of this process from 1);
// - QUARVEL_TEST_KILL_AT: the process kills itself (SIGKILL) at a point, told first as
//   "test point N NAME killed": "NAME" at the first crossing of that point, "#N" at the N-th
//   crossing of any point;
// - QUARVEL_TEST_STOP_AT: the points named, separated by commas, stop the process (SIGSTOP) at
//   their first crossing, told first as "test point N NAME stopped": the test does what it must
//   while nothing of the process runs, then continues it (SIGCONT);
// - QUARVEL_TEST_REFUSE: the calls named, separated by commas ("link", "exchange"), are taken as
//   refused by the file system.
#include <functional>

namespace qv::sys {

// A point between two steps of work on files.
void testPoint(const char* name);

// For tests in the same process: `hook` runs at every point crossed (none: cleared).
void setTestPointHook(std::function<void(const char* name)> hook);

// True when QUARVEL_TEST_REFUSE names `call`.
bool testRefuses(const char* call);

}  // namespace qv::sys
