/*
 * Runs benchmark jobs and reports on them. Runner::run times a program side and a floor side
 * alternately through timed, keeps the medians in m_results and prints one row per job under the
 * columns printHeader prints. setNote attaches text to a result that is already stored, and
 * printSummary compares each job's first and last sizes. The memory helpers read the allocator's
 * totals or /proc/self/status, and the status readers return -1 when that file cannot be read.
 */
#include "Bench.h"

#include <malloc.h>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace bench {

// Takes the vector by value so the caller's order is kept. For example, {3, 1, 2, 4} sorts to 1,
// 2, 3, 4, giving (2 + 3) / 2 = 2.5. An empty vector gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

qint64 heapInUse() {
    // Adds the bytes in use in the allocator's arenas to the bytes held in separate mmapped
    // blocks, so large allocations are counted too.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

namespace {
qint64 statusKb(const char* name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // A line such as "VmRSS:    1234 kB" loses its name, is trimmed, and its first space-separated
    // field gives 1234. A missing field gives -1.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ')[0].toLongLong();
    return -1;
}
}  // namespace

qint64 residentBytes() {
    const qint64 kb = statusKb("VmRSS:");
    return kb < 0 ? -1 : kb * 1024;
}

qint64 peakResidentBytes() {
    const qint64 kb = statusKb("VmHWM:");
    return kb < 0 ? -1 : kb * 1024;
}

bool resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" resets the peak (VmHWM) to the current resident set. Success means
    // exactly one byte was written.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

namespace {
double timed(const Side& s, int i) {
    // before and after run outside the measurement. A set measured replaces the timer, and timed
    // is then not called.
    if (s.before) s.before(i);
    double ms = 0;
    if (s.measured) {
        ms = s.measured(i);
    } else {
        QElapsedTimer t;
        t.start();
        s.timed(i);
        ms = double(t.nsecsElapsed()) / 1e6;
    }
    if (s.after) s.after(i);
    return ms;
}
}  // namespace

Result Runner::run(const QString& job, const QString& size, const std::function<void(int)>& program,
                   const std::function<void(int)>& floor, const QString& note) {
    return run(job, size, Side{program}, Side{floor}, note);
}

Result Runner::run(const QString& job, const QString& size, const Side& program, const Side& floor,
                   const QString& note) {
    // A job filtered out by --only is neither run nor stored, and its zeroed result lets callers
    // tell that it was skipped.
    if (!m_only.isEmpty() && !job.contains(m_only)) return Result{job, size, 0, 0, 0, {}};
    // A slow job (a side's untimed round over kSlowMs) runs at most kSlowRuns times, as many as
    // fit in about kSlowBudgetMs (one at least), and tells each run as it ends, so that a long
    // job is bounded and is seen to go on.
    constexpr double kSlowMs = 5000;
    constexpr double kSlowBudgetMs = 60000;
    constexpr int kSlowRuns = 3;
    const double firstProgram = timed(program, -1);
    // The warm-up round, index -1, decides slowness from the slower side. For example, a 20000 ms
    // round gives 60000 / 20000 = 3 runs, and 45000 ms gives 1 run.
    const double first = std::max(firstProgram, timed(floor, -1));
    const bool slow = first > kSlowMs;
    const int runs =
        slow ? std::clamp(int(kSlowBudgetMs / first), 1, std::min(m_runs, kSlowRuns)) : m_runs;
    if (slow) {
        std::printf("  %s, %s: a round took %.0f ms; %d runs, each told\n", qPrintable(job),
                    qPrintable(size), first, runs);
        std::fflush(stdout);
    }
    std::vector<double> p, f;
    for (int i = 0; i < runs; ++i) {
        p.push_back(timed(program, i));
        f.push_back(timed(floor, i));
        if (slow) {
            std::printf("    run %d of %d: program %.0f ms, floor %.0f ms\n", i + 1, runs, p.back(),
                        f.back());
            std::fflush(stdout);
        }
    }
    Result r{job, size, median(p), median(f), *std::max_element(p.begin(), p.end()), note};
    m_results.push_back(r);
    std::printf("%-34s %-22s %12.3f %12.3f %9.2f %12.3f\n", qPrintable(job), qPrintable(size),
                r.program, r.floor, r.ratio(), r.programMax);
    if (!note.isEmpty()) setNote(r, note);
    std::fflush(stdout);
    return r;
}

void Runner::setNote(Result& r, const QString& note) {
    r.note = note;
    // The caller holds a copy, so stored results with the same job and size are updated too.
    for (Result& x : m_results)
        if (x.job == r.job && x.size == r.size) x.note = note;
    std::printf("    %s: %s\n", qPrintable(r.job), qPrintable(note));
    std::fflush(stdout);
}

void Runner::printHeader() const {
    std::printf("%-34s %-22s %12s %12s %9s %12s\n", "job", "size", "program ms", "floor ms",
                "ratio", "program max");
}

void Runner::printSummary() const {
    std::printf("\n%d runs per job, medians; each floor measured interleaved with its job.\n",
                m_runs);
    // Growth from the first size a job ran at to its last: the program's median and its ratio.
    QStringList seen;
    for (const Result& first : m_results) {
        if (seen.contains(first.job)) continue;
        seen << first.job;
        const Result* last = nullptr;
        for (const Result& r : m_results)
            if (r.job == first.job && r.size != first.size) last = &r;
        // Jobs seen at only one size, or whose first result has a zero median or ratio, print no
        // growth line.
        if (!last || first.program <= 0 || first.ratio() <= 0) continue;
        std::printf("growth %-34s %s -> %s: program x%.2f, ratio %.2f -> %.2f\n",
                    qPrintable(first.job), qPrintable(first.size), qPrintable(last->size),
                    last->program / first.program, first.ratio(), last->ratio());
    }
}

}  // namespace bench
