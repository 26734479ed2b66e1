#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Timing of one job: the program's way and its floor (the least the engine must do for the
// same result) run alternately in the same process, so that both meet the same machine state.
namespace bench {

struct Result {
    QString job;
    QString size;
    double program = 0;  // median, milliseconds
    double floor = 0;    // median, milliseconds
    double programMax = 0;
    QString note;
    double ratio() const { return floor > 0 ? program / floor : 0; }
};

// One side of a job: what is timed, with untimed steps around it (a change to measure, a
// teardown). The index of the run is passed to each.
struct Side {
    std::function<void(int)> timed;
    std::function<void(int)> before = {};
    std::function<void(int)> after = {};
    // When set, the side times itself and returns its milliseconds (a window from its command
    // until it is painted, not its closing); `timed` is then not run.
    std::function<double(int)> measured = {};
};

class Runner {
public:
    explicit Runner(int runs, const QString& only = {}) : m_runs(runs), m_only(only) {}
    int runs() const { return m_runs; }
    // Runs program and floor alternately `runs` times (after one untimed round each) and
    // prints the line of the job. The index of the run is passed to both.
    Result run(const QString& job, const QString& size, const std::function<void(int)>& program,
               const std::function<void(int)>& floor, const QString& note = {});
    Result run(const QString& job, const QString& size, const Side& program, const Side& floor,
               const QString& note = {});
    // A note on a job (memory, commits), printed under its line.
    void setNote(Result& r, const QString& note);
    const std::vector<Result>& results() const { return m_results; }
    void printHeader() const;
    // Ends with the growth of each job from its first size to its last.
    void printSummary() const;

private:
    int m_runs;
    QString m_only;  // runs only the jobs whose name holds it (all when empty)
    std::vector<Result> m_results;
};

double median(std::vector<double> v);
qint64 heapInUse();  // bytes allocated and not freed (allocator reuse does not hide growth)
// The process's resident set now, and its peak since the last resetPeakRss() (VmRSS and VmHWM
// of /proc/self/status; the peak is reset through /proc/self/clear_refs). -1 where unreadable.
qint64 residentBytes();
qint64 peakResidentBytes();
bool resetPeakRss();

}  // namespace bench
