/*
 * Tests Clock, a process-wide time source that either follows the system clock or is frozen at a
 * set instant and moved by advance. Its state is static and shared between tests, so each test
 * starts with setFixed or reset rather than relying on what an earlier test left. The last test
 * polls now() from a worker thread while the main thread advances. It checks that the reader never
 * sees time go backwards or beyond the last step.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/system/Clock.h"

using qv::sys::Clock;

namespace {

// Carries milliseconds and falls on a leap day, so twelve hours later lands on 1 March.
const QDateTime kNoon(QDate(2024, 2, 29), QTime(12, 0, 0, 250));

TEST(Clock, FixedClockStaysPutAndAdvancesOnRequest) {
    Clock::setFixed(kNoon);
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(Clock::now(), kNoon) << "milliseconds of a fixed time are kept";
    EXPECT_EQ(Clock::now(), kNoon);
    EXPECT_EQ(Clock::today(), QDate(2024, 2, 29));

    Clock::advance(12 * 3600);
    EXPECT_EQ(Clock::now(), kNoon.addSecs(12 * 3600));
    EXPECT_EQ(Clock::today(), QDate(2024, 3, 1));
    Clock::advance(-60);
    EXPECT_EQ(Clock::now(), kNoon.addSecs(12 * 3600 - 60));
}

TEST(Clock, ResetReturnsToTheSystemClockAtSecondPrecision) {
    Clock::setFixed(kNoon);
    Clock::reset();
    EXPECT_FALSE(Clock::isFixed());
    QDateTime before = QDateTime::currentDateTime();
    // Drops the milliseconds because Clock::now() is expected to give whole seconds; otherwise
    // before could exceed now by a fraction of a second.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    const QDateTime now = Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(now.time().msec(), 0);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(Clock, AdvancingARunningClockFreezesItFirst) {
    Clock::reset();
    const QDateTime start = Clock::now();
    Clock::advance(3600);
    EXPECT_TRUE(Clock::isFixed());
    const QDateTime frozen = Clock::now();
    // At least 3600 rather than exactly, because the clock freezes at the running time, which may
    // be a moment after start.
    EXPECT_GE(start.secsTo(frozen), 3600);
    EXPECT_EQ(Clock::now(), frozen);
}

TEST(Clock, AWorkerThreadReadsConsistentTimesWhileTheClockMoves) {
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    Clock::setFixed(start);
    constexpr int kSteps = 2000;
    std::atomic<bool> done{false};
    std::vector<qint64> seen;
    std::thread reader([&] {
        while (!done.load()) seen.push_back(start.secsTo(Clock::now()));
    });
    for (int i = 0; i < kSteps; ++i) Clock::advance(1);
    done = true;
    reader.join();
    // Every value the worker saw is in order and within 0..kSteps, so no torn or stale-ahead value
    // was read.
    for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_LE(seen[i - 1], seen[i]);
    for (qint64 s : seen) ASSERT_TRUE(s >= 0 && s <= kSteps) << s;
    EXPECT_EQ(start.secsTo(Clock::now()), kSteps);
}

}  // namespace
