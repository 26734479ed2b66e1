#include "Bench.h"

#include <malloc.h>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace bench {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

qint64 heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

namespace {
double timed(const std::function<void(int)>& f, int i) {
    QElapsedTimer t;
    t.start();
    f(i);
    return double(t.nsecsElapsed()) / 1e6;
}
}  // namespace

Result Runner::run(const QString& job, const QString& size, const std::function<void(int)>& program,
                   const std::function<void(int)>& floor, const QString& note) {
    program(-1);
    floor(-1);
    std::vector<double> p, f;
    for (int i = 0; i < m_runs; ++i) {
        p.push_back(timed(program, i));
        f.push_back(timed(floor, i));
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
}

}  // namespace bench
