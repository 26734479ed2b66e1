// The database file reached only through the engine: its names and companions guarded, its bytes
// read through the connection's own handle, and a file replaced only alone, its journal played
// back or carried with it, the new file checked in place. The other program is Debian's
// sqlcipher command line, a process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DbFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/FileReplace.h"
#include "platform/system/DeskLock.h"
#include "platform/system/ScratchFile.h"
#include "platform/system/TestPoints.h"
#include "support/SqlcipherTool.h"

using namespace qv::db;

namespace {

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

OpenOptions keyed() {
    OpenOptions o;
    o.key = kRawKey;
    o.rawKey = true;
    o.busyTimeoutMs = 100;
    o.attachMemory = false;
    return o;
}

// A committed table of a few hundred rows, enough pages for a one-page cache to spill.
void fill(Connection& c, const QString& mark) {
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T (id INTEGER PRIMARY KEY, v TEXT)"));
    Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM T"));
    for (int i = 0; i < 300; ++i)
        c.exec(QStringLiteral("INSERT INTO T (v) VALUES (?)"),
               {mark + QString(400, QLatin1Char('x'))});
    t.commit();
}

QString markOf(const QString& file) {
    auto c = Connection::open(file, [] {
        OpenOptions o = keyed();
        o.readOnly = true;
        return o;
    }());
    return c->scalar(QStringLiteral("SELECT DISTINCT substr(v, 1, 3) FROM T")).toString();
}

// A file made with `mark` in every row; closed.
QString makeFile(const QString& name, const QString& mark) {
    const QString path = qvtest::tempPath(name);
    OpenOptions o = keyed();
    o.create = true;
    auto c = Connection::open(path, o);
    fill(*c, mark);
    return path;
}

class Files : public DbTest {};

}  // namespace

// Every spelling of the file and of its companions is recognised, and stops being once the
// file is neither open nor named.
TEST_F(Files, EveryNameOfTheFileAndItsCompanionsIsGuarded) {
    const QString dir = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(path, dir + QStringLiteral("/link.db")));
    ASSERT_TRUE(QFile::link(dir, dir + QStringLiteral("/sub/up")));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                     QFile::encodeName(dir + QStringLiteral("/hard.db")).constData()),
              0);
    const struct {
        const char* what;
        QString name;
        bool guarded;
    } cases[] = {
        {"the file", path, true},
        {"another spelling", dir + QStringLiteral("/sub/../test.db"), true},
        {"a link to it", dir + QStringLiteral("/link.db"), true},
        {"through a linked folder", dir + QStringLiteral("/sub/up/test.db"), true},
        {"a hard link", dir + QStringLiteral("/hard.db"), true},
        {"its journal, not there now", path + QStringLiteral("-journal"), true},
        {"its WAL", path + QStringLiteral("-wal"), true},
        {"its lock file", dir + QStringLiteral("/test.lck"), true},
        {"a file beside it", dir + QStringLiteral("/other.db"), false},
        {"a name that only starts like it", path + QStringLiteral(".zip"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDatabaseFile(c.name), c.guarded) << c.what;
    db.close();
    EXPECT_FALSE(isDatabaseFile(path)) << "neither open nor named";
    nameDatabaseFile(dir + QStringLiteral("/sub/up/test.db"));
    EXPECT_TRUE(isDatabaseFile(dir + QStringLiteral("/link.db"))) << "named";
    nameDatabaseFile({});
}

// The copy made through the connection's own handle is the committed file of one moment, and
// neither it nor the unlocked reads of the start-up check lose the lock another connection of
// this process holds; a descriptor of our own, once closed, does (the fault the rule prevents).
TEST_F(Files, ReadingThroughTheConnectionKeepsTheLocksOfThisProcess) {
    fill(db.connection(), QStringLiteral("AAA"));
    auto writer = db.openSibling();
    writer->begin();
    writer->exec(QStringLiteral("UPDATE T SET v = 'BBB' WHERE id = 1"));
    ASSERT_FALSE(qvtest::otherProgramTakesWriteLock(path, kRawKey)) << "held before anything";

    auto reader = db.openSibling();
    const QByteArray head = reader->readFile(0, 4096);
    EXPECT_EQ(head.size(), 4096);
    QFile copy(qvtest::tempPath(QStringLiteral("copy.db")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    ASSERT_TRUE(reader->copyFileTo(copy));
    copy.close();
    EXPECT_FALSE(qvtest::otherProgramTakesWriteLock(path, kRawKey))
        << "reads through the engine keep the write lock";
    EXPECT_EQ(hashOf(copy.fileName()), hashOf(path)) << "the committed file, byte for byte";
    EXPECT_EQ(checkDatabaseFile(copy.fileName(), keyed()), QString());
    EXPECT_EQ(markOf(copy.fileName()), QStringLiteral("AAA"));

    {
        QFile own(path);
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        own.read(16);
    }
    EXPECT_TRUE(qvtest::otherProgramTakesWriteLock(path, kRawKey))
        << "closing a descriptor of our own drops the locks the engine holds";
    writer->rollback();
}

// A replacement runs only alone; the old file's hot journal is played back into it before it
// goes aside, none is left beside the new file, and the new file is checked in place.
TEST_F(Files, AReplacementRunsAloneAndLeavesNoJournalBesideTheNewFile) {
    db.close();
    const QString target = makeFile(QStringLiteral("target.db"), QStringLiteral("OLD"));
    const QString fresh = makeFile(QStringLiteral(".target.db.new"), QStringLiteral("NEW"));
    const QByteArray freshBytes = hashOf(fresh);
    Replacement how;
    how.open = keyed();
    how.requiredTable = QStringLiteral("T");
    how.keepOldAs = target + QStringLiteral(".bak");

    qv::sys::DeskLock shared;
    ASSERT_TRUE(shared.holdShared(target));
    EXPECT_FALSE(replaceDatabaseFile(target, fresh, how, shared).done) << "not held alone";
    {
        auto open = Connection::open(target, keyed());
        qv::sys::DeskLock alone;
        shared.release();
        ASSERT_TRUE(alone.tryExclusive(target));
        EXPECT_FALSE(replaceDatabaseFile(target, fresh, how, alone).done)
            << "a connection of this process is open on it";
    }
    EXPECT_EQ(markOf(target), QStringLiteral("OLD"));

    ASSERT_TRUE(
        qvtest::killedWriter(target, kRawKey, QStringLiteral("UPDATE T SET v = 'MID' || v;")));
    qv::sys::DeskLock alone;
    ASSERT_TRUE(alone.tryExclusive(target));
    const Replaced r = replaceDatabaseFile(target, fresh, how, alone);
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(r.keptAs, target + QStringLiteral(".bak"));
    EXPECT_EQ(hashOf(target), freshBytes);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(qvtest::integrityCheck(target, kRawKey), QStringLiteral("ok"));
    EXPECT_EQ(markOf(target), QStringLiteral("NEW"));
    EXPECT_EQ(qvtest::integrityCheck(r.keptAs, kRawKey), QStringLiteral("ok"));
    EXPECT_EQ(markOf(r.keptAs), QStringLiteral("OLD")) << "the killed write was played back";
    EXPECT_TRUE(QFileInfo::exists(qv::sys::DeskLock::lockPath(target)));
}

// A new file that fails its check in place puts the old one back as it was, with its journal
// when the engine could not play it back.
TEST_F(Files, ANewFileFailingInPlaceLeavesTheOldOneAsItWas) {
    db.close();
    const QString target = makeFile(QStringLiteral("target.db"), QStringLiteral("OLD"));
    const QString fresh = makeFile(QStringLiteral(".target.db.new"), QStringLiteral("NEW"));
    const QByteArray before = hashOf(target);
    setReplaceCheckHook([](const QString& placed) {
        QFile f(placed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(2 * 4096 + 100);
        f.write(QByteArray(64, '\x5a'));
    });
    Replacement how;
    how.open = keyed();
    qv::sys::DeskLock alone;
    ASSERT_TRUE(alone.tryExclusive(target));
    const Replaced r = replaceDatabaseFile(target, fresh, how, alone);
    setReplaceCheckHook({});
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.error.contains(QStringLiteral("fails its check in place")))
        << qPrintable(r.error);
    EXPECT_EQ(hashOf(target), before);
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath())
                  .entryList({QStringLiteral("target.db.*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "no copy of the old file is left";
}

// Removing a file takes its journal too (a later file of that name would play it back), never
// the lock file; a new file where only a journal lies puts that journal aside first.
TEST_F(Files, AFileGoesWithItsJournalAndANewOneNeverMeetsAStrayJournal) {
    db.close();
    const QString target = makeFile(QStringLiteral("target.db"), QStringLiteral("OLD"));
    ASSERT_TRUE(qvtest::killedWriter(target, kRawKey, QStringLiteral("UPDATE T SET v = 'MID';")));
    QFile::copy(target + QStringLiteral("-journal"), target + QStringLiteral(".saved-journal"));
    qv::sys::DeskLock alone;
    ASSERT_TRUE(alone.tryExclusive(target));
    const Replaced r = removeDatabaseFile(target, keyed(), alone);
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    EXPECT_TRUE(QFileInfo::exists(qv::sys::DeskLock::lockPath(target)));

    ASSERT_TRUE(QFile::rename(target + QStringLiteral(".saved-journal"),
                              target + QStringLiteral("-journal")));
    OpenOptions o = keyed();
    o.create = true;
    auto c = Connection::open(target, o);
    c->exec(QStringLiteral("CREATE TABLE N (x)"));
    c.reset();
    EXPECT_EQ(qvtest::integrityCheck(target, kRawKey), QStringLiteral("ok"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath())
                  .entryList({QStringLiteral("target.db-journal.orphan-*")}, QDir::Files)
                  .size(),
              1);
}

// A working copy in use is left alone; one whose program died is removed at the next start; a
// file a person named like one (no stamp, not hidden) is never taken for one.
TEST(ScratchFiles, OnlyStampedCopiesNoProgramHoldsAreRemoved) {
    const QString dir = qvtest::dataDir();
    qv::sys::ScratchFile live(dir, QStringLiteral("filecheck-"));
    ASSERT_TRUE(live.open());
    live.file().write(QByteArray(10000, 'a'));
    EXPECT_TRUE(
        QFileInfo(live.fileName()).fileName().startsWith(QStringLiteral(".quarvel-filecheck-")))
        << qPrintable(live.fileName());
    auto plant = [&](const QString& name) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(name);
        f.write("left");
        return f.fileName();
    };
    const QString left = plant(QStringLiteral(".quarvel-filecheck-ABC123"));
    const QStringList persons = {
        QStringLiteral("filecheck-minha"), QStringLiteral("filecheck-ABC123"),
        QStringLiteral("backup-agosto"), QStringLiteral(".filecheck-ABC123"),
        QStringLiteral(".quarvel-backup-ABC123")};
    for (const QString& name : persons) plant(name);

    EXPECT_EQ(qv::sys::ScratchFile::removeStale(dir, QStringLiteral("filecheck-")), 1);
    EXPECT_TRUE(QFileInfo::exists(live.fileName()));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(qv::sys::ScratchFile::removeStale(dir, QStringLiteral("backup-")), 1);
    for (const QString& name : persons.mid(0, 4))
        EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + name)) << qPrintable(name);
    QString name;
    {
        qv::sys::ScratchFile gone(dir, QStringLiteral("backup-"));
        ASSERT_TRUE(gone.open());
        gone.setPieceBytes(4096);
        gone.file().write(QByteArray(50000, 'b'));
        name = gone.fileName();
    }
    EXPECT_FALSE(QFileInfo::exists(name)) << "removed when it goes";
}

// A new file takes the path only while no file has it, whatever the file system refuses: a file
// there before, or one moved there just as the new one is put in place, is never replaced, and
// the new one stays where it was.
TEST_F(Files, ANewFileNeverTakesAPathAFileHas) {
    enum class Other { None, Before, Meanwhile };
    int n = 0;
    for (const char* refuse : {"", "noreplace", "noreplace,link"}) {
        for (Other other : {Other::None, Other::Before, Other::Meanwhile}) {
            SCOPED_TRACE(std::string("refused: '") + refuse + "', other file " +
                         std::to_string(int(other)));
            ++n;
            const QString target = qvtest::tempPath(QStringLiteral("novo%1.ABS").arg(n));
            const QString fresh =
                makeFile(QStringLiteral(".novo%1.ABS.new").arg(n), QStringLiteral("new"));
            const QString hotel =
                makeFile(QStringLiteral("hotel%1.ABS").arg(n), QStringLiteral("old"));
            const QByteArray hotelHash = hashOf(hotel);
            if (other == Other::Before) {
                ASSERT_TRUE(QFile::rename(hotel, target));
            }
            qv::sys::setTestPointHook([&](const char* point) {
                if (other == Other::Meanwhile && std::strcmp(point, "replace: placing") == 0)
                    QFile::rename(hotel, target);
            });
            qputenv("QUARVEL_TEST_REFUSE", refuse);
            qv::sys::DeskLock lock;
            ASSERT_TRUE(lock.holdShared(target));
            ASSERT_TRUE(lock.tryExclusive(target));
            Replacement how;
            how.open = keyed();
            how.onlyIfFree = true;
            const Replaced r = replaceDatabaseFile(target, fresh, how, lock);
            qunsetenv("QUARVEL_TEST_REFUSE");
            qv::sys::setTestPointHook({});
            const bool taken = other != Other::None;
            EXPECT_EQ(r.done, !taken) << qPrintable(r.error);
            EXPECT_EQ(markOf(target), taken ? QStringLiteral("old") : QStringLiteral("new"));
            if (taken) {
                EXPECT_EQ(r.refusal, Replaced::Refusal::Taken) << qPrintable(r.error);
                EXPECT_EQ(hashOf(target), hotelHash);
                EXPECT_TRUE(QFileInfo::exists(fresh));
            } else {
                EXPECT_FALSE(QFileInfo::exists(fresh));
            }
        }
    }
}

// Every program reaching the file through a link or a linked folder meets at one lock file.
TEST(DeskLocks, ALinkedPathLocksTheFilesOwnLock) {
    const QString dir = qvtest::dataDir();
    const QString file = dir + QStringLiteral("/real/Quarvel.ABS");
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("real")));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/real"), dir + QStringLiteral("/linked")));
    qv::sys::DeskLock viaLink;
    ASSERT_TRUE(viaLink.holdShared(dir + QStringLiteral("/linked/Quarvel.ABS")));
    qv::sys::DeskLock direct;
    EXPECT_FALSE(direct.tryExclusive(file)) << "the same lock, whatever the spelling";
    EXPECT_TRUE(direct.busy());
    viaLink.release();
    EXPECT_TRUE(direct.tryExclusive(file));
    EXPECT_TRUE(direct.exclusiveOn(dir + QStringLiteral("/linked/Quarvel.ABS")));
}

namespace {

// The file system's refusals a replacement is tried under (QUARVEL_TEST_REFUSE): none (a second
// name for the old file), a second name refused (the two names exchanged), both refused (a copy
// of the old file).
struct Refusals {
    const char* name;
    const char* refuse;
};
const Refusals kRefusals[] = {
    {"a second name", ""}, {"an exchange", "link"}, {"a copy", "link,exchange"}};

struct RefuseScope {
    explicit RefuseScope(const char* calls) { qputenv("QUARVEL_TEST_REFUSE", calls); }
    ~RefuseScope() { qunsetenv("QUARVEL_TEST_REFUSE"); }
};

}  // namespace

// Whatever the file system refuses, the old file is kept under its other name before the new
// one takes the path: when the new file is in place the old one is already whole beside it, a
// failure in place brings it back, and a success keeps it where asked or removes it.
TEST_F(Files, TheOldFileIsKeptBeforeTheNewOneTakesThePathWhateverTheFileSystemRefuses) {
    db.close();
    for (const Refusals& mode : kRefusals) {
        SCOPED_TRACE(mode.name);
        RefuseScope refuse(mode.refuse);
        for (const bool keep : {false, true}) {
            for (const bool fails : {false, true}) {
                SCOPED_TRACE(
                    QStringLiteral("keep %1, fails %2").arg(keep).arg(fails).toStdString());
                const QString target = makeFile(QStringLiteral("target.db"), QStringLiteral("OLD"));
                const QString fresh =
                    makeFile(QStringLiteral(".target.db.restore"), QStringLiteral("NEW"));
                const QByteArray before = hashOf(target);
                const qint64 beforeSize = QFileInfo(target).size();
                const QString kept =
                    keep ? target + QStringLiteral(".bak") : workingFile(target, WorkingFile::Old);
                QString inPlace;
                qint64 keptThen = -1;
                setReplaceCheckHook([&](const QString& placed) {
                    inPlace = markOf(placed);
                    // Only looked at: the engine holds the old file, and a descriptor of this
                    // process opened and closed on it would drop that hold.
                    keptThen = QFileInfo::exists(kept) ? QFileInfo(kept).size() : -1;
                    if (!fails) return;
                    QFile f(placed);
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    f.seek(2 * 4096 + 100);
                    f.write(QByteArray(64, '\x5a'));
                });
                Replacement how;
                how.open = keyed();
                if (keep) how.keepOldAs = kept;
                qv::sys::DeskLock alone;
                ASSERT_TRUE(alone.tryExclusive(target));
                const Replaced r = replaceDatabaseFile(target, fresh, how, alone);
                setReplaceCheckHook({});
                EXPECT_EQ(inPlace, QStringLiteral("NEW"));
                EXPECT_EQ(keptThen, beforeSize) << "the old file, whole, beside it";
                EXPECT_EQ(r.done, !fails) << qPrintable(r.error);
                if (fails) {
                    EXPECT_EQ(r.refusal, Replaced::Refusal::CheckFailed);
                    EXPECT_EQ(hashOf(target), before);
                    EXPECT_FALSE(QFileInfo::exists(kept));
                } else {
                    EXPECT_EQ(markOf(target), QStringLiteral("NEW"));
                    EXPECT_EQ(QFileInfo::exists(kept), keep);
                    if (keep) {
                        EXPECT_EQ(hashOf(kept), before);
                    }
                }
                EXPECT_FALSE(QFileInfo::exists(fresh));
                EXPECT_EQ(leftoverWorkingFiles(target), QStringList());
                QFile::remove(target);
                QFile::remove(kept);
            }
        }
    }
}

// The engine's hold of a file waits for no program in the middle of a write: one is refused
// (the replacement refused for it, its live journal left where it is), and once it has
// committed the hold keeps every other program out of the file until it ends.
TEST_F(Files, TheEnginesHoldIsRefusedDuringAnotherProgramsWriteAndThenKeepsItOut) {
    db.close();
    const QString target = makeFile(QStringLiteral("target.db"), QStringLiteral("OLD"));
    const QString fresh = makeFile(QStringLiteral(".target.db.restore"), QStringLiteral("NEW"));
    const QByteArray before = hashOf(target);
    qvtest::SqlcipherSession cli(target, kRawKey);
    ASSERT_EQ(cli.run(QStringLiteral("PRAGMA cache_size = 1; BEGIN IMMEDIATE; "
                                     "UPDATE T SET v = 'CLI' || substr(v, 4);")),
              QString());
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("-journal")));
    {
        EngineHold hold(target, keyed());
        EXPECT_EQ(hold.state(), EngineHold::State::Busy) << qPrintable(hold.error());
    }
    Replacement how;
    how.open = keyed();
    qv::sys::DeskLock alone;
    ASSERT_TRUE(alone.tryExclusive(target));
    const Replaced r = replaceDatabaseFile(target, fresh, how, alone);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.refusal, Replaced::Refusal::InUse) << qPrintable(r.error);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("-journal"))) << "its journal stays";
    EXPECT_TRUE(QFileInfo::exists(fresh));

    EXPECT_EQ(cli.run(QStringLiteral("COMMIT;")), QString()) << "its commit goes through";
    EXPECT_EQ(markOf(target), QStringLiteral("CLI"));
    {
        EngineHold hold(target, keyed());
        ASSERT_TRUE(hold.held()) << qPrintable(hold.error());
        EXPECT_TRUE(
            cli.run(QStringLiteral("SELECT count(*) FROM T;")).contains(QStringLiteral("locked")));
    }
    EXPECT_EQ(cli.run(QStringLiteral("SELECT count(*) FROM T;")), QStringLiteral("300"));
    EXPECT_NE(cli.quit(), -1);
    EXPECT_NE(hashOf(target), before);
}

// The working files a killed run left beside a database are known by the names the program gives
// them, never a file the user named: all go while the file is held alone; with other programs on
// it, only those left untouched for a while.
TEST(WorkingFiles, LeftoversAreKnownByTheirNamesAndGoOnlyWhenNoneCanBeInUse) {
    const QString dir = qvtest::dataDir() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString db = dir + QStringLiteral("/Hotel.ABS");
    const QStringList ours = {
        QStringLiteral(".Hotel.ABS.new"),     QStringLiteral(".Hotel.ABS.new-journal"),
        QStringLiteral(".Hotel.ABS.restore"), QStringLiteral(".Hotel.ABS.restore.Ab12Cd"),
        QStringLiteral(".Hotel.ABS.move"),    QStringLiteral(".Hotel.ABS.repair"),
        QStringLiteral(".Hotel.ABS.old"),     QStringLiteral(".Hotel.ABS.old.1-journal"),
        QStringLiteral("Hotel.ABS.repair"),   QStringLiteral("Hotel.ABS.repair-journal")};
    const QStringList theirs = {
        QStringLiteral("Hotel.ABS"),         QStringLiteral("Hotel.ABS-journal"),
        QStringLiteral("Hotel.lck"),         QStringLiteral("Hotel.ABS.old"),
        QStringLiteral("Hotel.ABS.bak"),     QStringLiteral("Hotel.ABS.new"),
        QStringLiteral(".Hotel.ABS.oldies"), QStringLiteral(".Outro.ABS.restore"),
        QStringLiteral("Hotel.ABS.move"),    QStringLiteral("leiame.txt")};
    for (const QString& name : ours + theirs) {
        QFile f(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(name);
        f.write("x");
    }
    auto names = [&](QStringList paths) {
        for (QString& p : paths) p = QFileInfo(p).fileName();
        paths.sort();
        return paths;
    };
    QStringList expected = ours;
    expected.sort();
    EXPECT_EQ(names(leftoverWorkingFiles(db)), expected);

    // Another program has the file open: what changed lately stays, what is old goes.
    qv::sys::DeskLock other, mine;
    ASSERT_TRUE(other.holdShared(db));
    ASSERT_TRUE(mine.holdShared(db));
    EXPECT_EQ(removeLeftoverWorkingFiles(db, mine, 3600), QStringList());
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-2 * 3600);
    for (const char* name : {".Hotel.ABS.restore", "Hotel.ABS.repair"}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // The repair's name of earlier versions is not hidden: only a desk alone on the file takes it
    // for a leftover, however old.
    EXPECT_EQ(names(removeLeftoverWorkingFiles(db, mine, 3600)),
              QStringList{QStringLiteral(".Hotel.ABS.restore")});

    // Alone on it: every leftover goes, and nothing else.
    other.release();
    ASSERT_TRUE(mine.tryExclusive(db));
    EXPECT_EQ(removeLeftoverWorkingFiles(db, mine, 3600).size(), ours.size() - 1);
    EXPECT_EQ(leftoverWorkingFiles(db), QStringList());
    for (const QString& name : theirs)
        EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + name)) << qPrintable(name);
}
