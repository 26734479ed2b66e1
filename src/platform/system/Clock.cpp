/*
 * Keeps one process-wide clock that gives either the system's local time cut to whole seconds or a
 * fixed moment set by setFixed or advance; reset returns it to the system time. Every call locks
 * the same mutex on one static State, so a time fixed on one thread is seen by all.
 */
#include "platform/system/Clock.h"

#include <mutex>
#include <optional>

namespace qv::sys {
namespace {

// Read from worker threads too, hence the mutex.
struct State {
    std::mutex mutex;
    std::optional<QDateTime> fixed;
};

State& state() {
    static State s;
    return s;
}

QDateTime systemNow() {
    QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    // Drops milliseconds: 10:15:30.742 becomes 10:15:30.
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

}  // namespace

QDateTime Clock::now() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.fixed ? *s.fixed : systemNow();
}

void Clock::setFixed(const QDateTime& fixed) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Invalid input is ignored, so a fixed clock keeps its last valid moment.
    if (!fixed.isValid()) {
        qWarning("Clock::setFixed: invalid date and time; the clock is unchanged");
        return;
    }
    s.fixed = fixed;
}

void Clock::advance(qint64 seconds) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A running clock is frozen at the present moment first.
    if (!s.fixed) s.fixed = systemNow();
    // Negative seconds move it back, e.g. advance(-60) takes a minute off.
    s.fixed = s.fixed->addSecs(seconds);
}

void Clock::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.fixed.reset();
}

bool Clock::isFixed() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.fixed.has_value();
}

}  // namespace qv::sys
