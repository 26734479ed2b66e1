/*
 * Tests SingleInstance. The first object to acquire a key becomes primary; later ones with the
 * same key fail to acquire and instead send one-line commands, which the primary emits as
 * commandReceived. Commands arrive asynchronously, so the tests wait on a QSignalSpy with
 * QTRY_COMPARE. A lock file holds the holder's pid, program name and host name. The last test
 * plants such a file for a pid no process has, to check that the leftovers are taken over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <memory>

#include "platform/system/SingleInstance.h"
#include "support/TestEnv.h"

using qv::sys::SingleInstance;

namespace {

// Each test process gets its own key (its own data folder), so parallel runs do not meet.
QString key() {
    // The per-process data folder serves as the key; appending a path part gives a different key.
    return qvtest::dataDir();
}

TEST(SingleInstance, OnlyTheFirstAcquiresAndLaterOnesReachItWithCommands) {
    auto first = std::make_unique<SingleInstance>(key());
    ASSERT_TRUE(first->acquire());
    EXPECT_TRUE(first->isPrimary());
    EXPECT_TRUE(first->acquire()) << "acquiring again keeps what it has";

    SingleInstance second(key());
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.isPrimary());

    QSignalSpy received(first.get(), &SingleInstance::commandReceived);
    // The failed attempt must have left the first instance's socket alone.
    EXPECT_TRUE(second.send(QStringLiteral("close")));
    EXPECT_TRUE(second.send(QStringLiteral("close others")));
    // QTRY_COMPARE runs the event loop until both commands have arrived, checked below in the
    // order sent.
    QTRY_COMPARE(received.count(), 2);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("close"));
    EXPECT_EQ(received.at(1).at(0).toString(), QStringLiteral("close others"));

    SingleInstance otherKey(key() + QStringLiteral("/other"));
    EXPECT_TRUE(otherKey.acquire()) << "another key is another instance";

    // Destroying the primary must free the key, so a new instance can acquire it.
    first.reset();
    EXPECT_FALSE(second.send(QStringLiteral("close"))) << "nobody is listening any more";
    SingleInstance third(key());
    EXPECT_TRUE(third.acquire());
}

TEST(SingleInstance, SendWithoutARunningInstanceFails) {
    SingleInstance lonely(key());
    EXPECT_FALSE(lonely.send(QStringLiteral("close"), 200));
    EXPECT_FALSE(lonely.isPrimary());
}

TEST(SingleInstance, MultiLineCommandsAreRefused) {
    SingleInstance first(key());
    ASSERT_TRUE(first.acquire());
    QSignalSpy received(&first, &SingleInstance::commandReceived);
    SingleInstance second(key());
    // The whole multi-line command is refused, and only the later "ping" reaches the spy.
    EXPECT_FALSE(second.send(QStringLiteral("close\nclose others")));
    EXPECT_TRUE(second.send(QStringLiteral("ping")));
    QTRY_COMPARE(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("ping"));
}

TEST(SingleInstance, LeftoversOfADeadInstanceAreTakenOver) {
    SingleInstance probe(key());
    auto writeLock = [&](qint64 pid) {
        QFile lock(probe.lockFileName());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString process = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // The three lines the test expects a lock file to hold: pid, program file name, host name.
        lock.write(QByteArray::number(pid) + '\n' + process.toUtf8() + '\n' +
                   QSysInfo::machineHostName().toUtf8() + '\n');
    };
    // A lock held by a living process (this one) stands, however old it is.
    writeLock(QCoreApplication::applicationPid());
    // This process's own pid is alive, so its lock is respected.
    EXPECT_FALSE(SingleInstance(key()).acquire());

    // A lock file written by a process that no longer exists, and its socket file.
    writeLock(2147483647);
    // An ordinary file at the server name's path; acquire must get past it to listen.
    QFile socket(probe.serverName());
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    SingleInstance instance(key());
    ASSERT_TRUE(instance.acquire());
    QSignalSpy received(&instance, &SingleInstance::commandReceived);
    // probe never acquired the key, so it acts as a client of the new primary.
    EXPECT_TRUE(probe.send(QStringLiteral("close")));
    QTRY_COMPARE(received.count(), 1);
}

}  // namespace
