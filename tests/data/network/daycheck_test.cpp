// The start's file check of the day, kept in the file: the first workstation of a day checks the
// file and keeps that it passed; the others read it and copy nothing.
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/module/DmFixture.h"
#include "data/network/FileCheck.h"
#include "data/network/Notices.h"
#include "data/schema/Schema.h"
#include "platform/system/Clock.h"
#include "support/FileSizeLimit.h"
#include "support/SqlcipherTool.h"

using namespace dmtest;
using qv::notices::DayCheck;

namespace {

const QString kEsta = QStringLiteral("0A1B2C3D");
const QString kOutra = QStringLiteral("B0B0B0B0");
const QDateTime kAgora(QDate(2024, 5, 10), QTime(10, 0));

class DayCheckTest : public DmTest {
protected:
    std::unique_ptr<qv::db::Connection> poll;
    int pieces = 0;  // pieces of the file the check copied

    void SetUp() override {
        qv::sys::Clock::setFixed(kAgora);
        start();
        poll = dm.IBD.openSibling();
        qv::notices::setCopyPieces(0, [this] { ++pieces; });
    }
    void TearDown() override {
        qv::notices::setCopyPieces(0, {});
        poll.reset();
        qv::sys::Clock::reset();
    }

    // The day's row as "station|begun|passed" ("" without one).
    QString row() {
        qv::db::Statement st(conn(), QStringLiteral("SELECT ESTACAO, INICIO, FIM FROM %1")
                                         .arg(QLatin1String(quarvel::schema::kFileCheck)));
        if (!st.step()) return {};
        return st.value(0).toString() + QLatin1Char('|') + st.value(1).toString() +
               QLatin1Char('|') + st.value(2).toString();
    }
    void writeRow(const QString& station, const QDateTime& begun, const QDateTime& ended) {
        conn().exec(QStringLiteral("INSERT OR REPLACE INTO %1 (ITEM, ESTACAO, INICIO, FIM)"
                                   " VALUES ('ARQUIVO', ?, ?, ?)")
                        .arg(QLatin1String(quarvel::schema::kFileCheck)),
                    {station, qv::notices::momentText(begun),
                     ended.isValid() ? QVariant(qv::notices::momentText(ended)) : QVariant()});
    }
    qv::notices::StartFindings check(const QString& station, const QDateTime& now) {
        return qv::notices::startChecks(*poll, station, now, {}, [] { return false; });
    }
};

}  // namespace

// What a start finds in the file at 10:00; reading it writes nothing.
TEST_F(DayCheckTest, TheRowOfTheDayDecidesWhetherThisStartChecks) {
    struct Case {
        const char* name;
        QDateTime begun, ended;  // the row found (none when begun is invalid)
        DayCheck state;
    };
    const QDateTime none;
    const Case cases[] = {
        {"no row yet", none, none, DayCheck::Due},
        {"passed this morning", kAgora.addSecs(-3 * 3600), kAgora.addSecs(-3 * 3500),
         DayCheck::Passed},
        {"passed yesterday", kAgora.addDays(-1), kAgora.addDays(-1).addSecs(60), DayCheck::Due},
        {"begun yesterday, passed after midnight", QDateTime(QDate(2024, 5, 9), QTime(23, 58)),
         kAgora.addSecs(-10 * 3600 + 60), DayCheck::Due},
        {"begun today, never passed", kAgora.addSecs(-300), none, DayCheck::Due},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(QStringLiteral("DELETE FROM QV_VERIFICACAO"));
        if (c.begun.isValid()) writeRow(kOutra, c.begun, c.ended);
        const QString before = row();
        const qv::notices::DayCheckState s = qv::notices::readDayCheck(*poll, kAgora);
        EXPECT_EQ(s.state, c.state);
        if (c.state == DayCheck::Passed) {
            EXPECT_EQ(s.station, kOutra);
        }
        EXPECT_EQ(row(), before);
    }
    // A file without the table (an older program's) is checked at every start and not written.
    conn().exec(QStringLiteral("DROP TABLE QV_VERIFICACAO"));
    EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Due);
    EXPECT_EQ(check(kEsta, kAgora).damaged, std::optional<bool>(false));
    EXPECT_GT(pieces, 0);
}

// The first desk of the day copies the file and keeps the pass; the next desks that day copy
// nothing; the next day's first desk checks again.
TEST_F(DayCheckTest, OnlyTheFirstStartOfADayCopiesTheFile) {
    qv::notices::StartFindings f = check(kEsta, kAgora);
    EXPECT_EQ(f.day.state, DayCheck::Due);
    EXPECT_EQ(f.damaged, std::optional<bool>(false));
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(row(), kEsta + QStringLiteral("|2024-05-10 10:00:00|2024-05-10 10:00:00"));

    pieces = 0;
    f = check(kOutra, kAgora.addSecs(3600));
    EXPECT_EQ(f.day.state, DayCheck::Passed);
    EXPECT_EQ(f.day.station, kEsta);
    EXPECT_EQ(f.damaged, std::optional<bool>(false));
    EXPECT_EQ(pieces, 0);

    f = check(kOutra, kAgora.addDays(1));
    EXPECT_EQ(f.day.state, DayCheck::Due);
    EXPECT_GT(pieces, 0);
    EXPECT_TRUE(row().startsWith(kOutra + QStringLiteral("|2024-05-11 10:00:00|2")));
}

// A check that could not be made (no room for its copy, a stop) keeps nothing: the next start
// checks the file.
TEST_F(DayCheckTest, ACheckNotMadeLeavesTheNextStartToCheck) {
    // Free pages at the file's end: only the copy's end is refused.
    conn().exec(QStringLiteral("CREATE TABLE FOLGA (x)"));
    conn().exec(QStringLiteral("INSERT INTO FOLGA VALUES (zeroblob(65536))"));
    conn().exec(QStringLiteral("DROP TABLE FOLGA"));
    {
        qvtest::FileSizeLimit limit(QFileInfo(abs()).size() - 1);
        const qv::notices::StartFindings f = check(kEsta, kAgora);
        EXPECT_FALSE(f.damaged.has_value());
        EXPECT_TRUE(f.trace.noRoom);
    }
    EXPECT_EQ(row(), QString());
    const qv::notices::StartFindings stopped =
        qv::notices::startChecks(*poll, kEsta, kAgora, {}, [] { return true; });
    EXPECT_FALSE(stopped.damaged.has_value());
    EXPECT_EQ(row(), QString());
    pieces = 0;
    EXPECT_EQ(check(kOutra, kAgora.addSecs(60)).damaged, std::optional<bool>(false));
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(row(), kOutra + QStringLiteral("|2024-05-10 10:01:00|2024-05-10 10:00:00"));
    EXPECT_TRUE(QDir(qvtest::dataDir())
                    .entryList({QStringLiteral(".quarvel-filecheck-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A data folder without a backup: the start's backup is written from the poll's connection, and
// its copy, checked, stands for the day's check (the file is not copied a second time).
TEST_F(DayCheckTest, TheFirstBackupsCopyIsTheDaysCheck) {
    const QString archive = qvtest::dataDir() + QStringLiteral("/Backups/first.zip");
    ASSERT_TRUE(QDir().mkpath(qvtest::dataDir() + QStringLiteral("/Backups")));
    const qv::notices::StartFindings f = qv::notices::startChecks(
        *poll, kEsta, kAgora, {archive, qvtest::dataDir()}, [] { return false; });
    ASSERT_TRUE(f.backup.has_value());
    EXPECT_TRUE(f.backup->ok()) << qPrintable(f.backup->error);
    EXPECT_EQ(f.backup->checked, QStringLiteral("ok"));
    EXPECT_TRUE(f.byBackup);
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(f.damaged, std::optional<bool>(false));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(row().startsWith(kEsta + QStringLiteral("|2024-05-10 10:00:00|2")));
    EXPECT_TRUE(QDir(qvtest::dataDir())
                    .entryList({QStringLiteral(".quarvel-backup-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// An index entry missing (whole rows, an index that does not match them): the quick check passes
// such a file, the day's check (the integrity check, off every clerk's path) finds it, on its own
// copy and through the first backup's, keeps no pass and leaves no archive of it.
TEST_F(DayCheckTest, AnIndexEntryMissingIsFoundByTheDaysCheckAndNoArchiveIsKept) {
    ASSERT_TRUE(qvtest::indexEntryMissing(abs(), kRawKey));
    ASSERT_EQ(poll->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));

    const qv::notices::StartFindings f = check(kEsta, kAgora);
    EXPECT_EQ(f.damaged, std::optional<bool>(true));
    EXPECT_TRUE(f.trace.fileChecked);
    EXPECT_EQ(row(), QString());

    const QString archive = qvtest::dataDir() + QStringLiteral("/Backups/first.zip");
    ASSERT_TRUE(QDir().mkpath(qvtest::dataDir() + QStringLiteral("/Backups")));
    const qv::notices::StartFindings b = qv::notices::startChecks(
        *poll, kEsta, kAgora, {archive, qvtest::dataDir()}, [] { return false; });
    ASSERT_TRUE(b.backup.has_value());
    EXPECT_EQ(b.backup->failure, qv::db::BackupOutcome::Failure::Damaged);
    EXPECT_TRUE(b.backup->checked.contains(QStringLiteral("missing from index QV_TESTE_IX_X")))
        << qPrintable(b.backup->checked);
    EXPECT_FALSE(b.byBackup);
    EXPECT_EQ(b.damaged, std::optional<bool>(true));
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(row(), QString());
}

// A pass taken back (a backup found the file damaged since) writes nothing into the file: a mark
// beside it voids every pass begun before it, at every door that reads the day's check; a check
// begun after it passes, is kept and removes it.
TEST_F(DayCheckTest, APassTakenBackWritesNothingIntoTheFile) {
    writeRow(kOutra, kAgora.addSecs(-3600), kAgora.addSecs(-3500));
    ASSERT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Passed);
    const QByteArray bytes = bytesOf(abs());

    qv::sys::Clock::setFixed(kAgora.addSecs(-1800));
    qv::notices::dayCheckWithdrawn(*poll);
    EXPECT_EQ(bytesOf(abs()), bytes);
    EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Due);

    // A check begun before the mark, ended after it, keeps nothing.
    qv::notices::dayCheckPassed(*poll, kEsta, kAgora.addSecs(-2000), kAgora);
    EXPECT_EQ(row(), kOutra + QStringLiteral("|2024-05-10 09:00:00|2024-05-10 09:01:40"));
    EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Due);

    // The next start checks the file, and its pass stands.
    qv::sys::Clock::setFixed(kAgora);
    const qv::notices::StartFindings f = check(kEsta, kAgora);
    EXPECT_EQ(f.day.state, DayCheck::Due);
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(f.damaged, std::optional<bool>(false));
    EXPECT_TRUE(row().startsWith(kEsta + QStringLiteral("|2024-05-10 10:00:00|")));
    EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora.addSecs(60)).state, DayCheck::Passed);
    EXPECT_TRUE(QDir(qvtest::dataDir())
                    .entryList({QStringLiteral("*.verificar")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

namespace {

QString markOf(const QString& database) {
    const QFileInfo fi(database);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".verificar"));
}

// The mark as lstat sees it: "none", "link", "pipe" or "file 0644" (with its rights).
QString markKind(const QString& mark) {
    struct stat st {};
    if (::lstat(QFile::encodeName(mark).constData(), &st) != 0) return QStringLiteral("none");
    if (S_ISLNK(st.st_mode)) return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("pipe");
    return QStringLiteral("file %1").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
}

void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file's modification time set, as another desk's clock would date it.
void dated(const QString& path, const QDateTime& when) {
    const struct timespec t[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, AT_SYMLINK_NOFOLLOW),
              0);
}

// Every name in a folder with its bytes.
QString folderBytes(const QString& dir) {
    QStringList out;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(QDir(dir).filePath(name));
        out << name + QLatin1Char('=') +
                   (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex())
                                                : QStringLiteral("?"));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

// Whatever stands at the mark's name, left by another desk, another user or another program: a
// pipe, a link to a file elsewhere, another user's file only it may read (run as root, the file
// is another user's 0600 but still readable here), a mark dated an hour behind the day's pass (a
// desk whose clock is behind), one dated in the future. The start sees no pass, checks the file
// whole without hanging, keeps its pass and takes the mark away (a link itself, never what it
// points at); the next read finds the pass, and nothing outside the data folder changed.
TEST_F(DayCheckTest, WhateverStandsAtTheMarksNameTheStartChecksTheFileAndItsPassRemovesIt) {
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString alvo = fora.filePath(QStringLiteral("alvo.txt"));
    writeText(alvo, "fora da pasta de dados");
    const QString mark = markOf(abs());
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(mark).constData(), 0644), 0); }},
        {"link to a file elsewhere",
         [&] {
             ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(),
                                 QFile::encodeName(mark).constData()),
                       0);
         }},
        {"another user's file",
         [&] {
             writeText(mark, "2024-05-10 08:00:00");
             ASSERT_EQ(::chmod(QFile::encodeName(mark).constData(), ::geteuid() == 0 ? 0600 : 0),
                       0);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(mark).constData(), 65534, 65534), 0);
             }
         }},
        {"an hour behind the pass",
         [&] {
             writeText(mark, "2024-05-10 08:50:00");
             dated(mark, kAgora.addSecs(-4200));
         }},
        {"in the future",
         [&] {
             writeText(mark, "2099-01-01 00:00:00");
             dated(mark, QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
         }},
    };
    const QString foraAntes = folderBytes(fora.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another desk's pass of today, begun at 09:50, and then the mark.
        writeRow(kOutra, kAgora.addSecs(-600), kAgora.addSecs(-500));
        c.make();
        ASSERT_NE(markKind(mark), QStringLiteral("none"));
        EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Due);

        pieces = 0;
        const qv::notices::StartFindings f = check(kEsta, kAgora);
        EXPECT_EQ(f.day.state, DayCheck::Due);
        EXPECT_TRUE(f.copied);
        EXPECT_GT(pieces, 0);
        EXPECT_EQ(f.damaged, std::optional<bool>(false));
        EXPECT_TRUE(row().startsWith(kEsta + QStringLiteral("|2024-05-10 10:00:00|")))
            << qPrintable(row());
        EXPECT_EQ(markKind(mark), QStringLiteral("none"));
        EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora.addSecs(60)).state, DayCheck::Passed);
        EXPECT_EQ(folderBytes(fora.path()), foraAntes);
        ::unlink(QFile::encodeName(mark).constData());
    }
}

// The mark is written with the database's rights, as its lock files are, whatever the process's
// mask; over a link it replaces the link and leaves its target as it was; no working file of it
// stays behind.
TEST_F(DayCheckTest, TheMarkHasTheDatabasesRightsAndIsNeverWrittenThroughALink) {
    const QString mark = markOf(abs());
    const QByteArray db = QFile::encodeName(abs());
    const mode_t mask = ::umask(027);
    ASSERT_EQ(::chmod(db.constData(), 0664), 0);
    qv::notices::dayCheckWithdrawn(*poll);
    EXPECT_EQ(markKind(mark), QStringLiteral("file 0664"));
    EXPECT_TRUE(qv::notices::dayCheckMark(*poll).regular);

    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString alvo = fora.filePath(QStringLiteral("alvo.txt"));
    writeText(alvo, "fora da pasta de dados");
    ASSERT_EQ(::unlink(QFile::encodeName(mark).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(mark).constData()),
              0);
    ASSERT_EQ(::chmod(db.constData(), 0600), 0);
    qv::notices::dayCheckWithdrawn(*poll);
    ::umask(mask);
    EXPECT_EQ(markKind(mark), QStringLiteral("file 0600"));
    EXPECT_EQ(folderBytes(fora.path()),
              QStringLiteral("alvo.txt=") +
                  QString::fromLatin1(QByteArray("fora da pasta de dados").toHex()));
    EXPECT_EQ(
        QDir(qvtest::dataDir())
            .entryList({QStringLiteral("*.verificar*")}, QDir::Files | QDir::Hidden | QDir::System)
            .size(),
        1);
    EXPECT_EQ(qv::notices::readDayCheck(*poll, kAgora).state, DayCheck::Due);
}

// The copy the check judges is attached with the connection's own page cache, not the engine's
// small default.
TEST_F(DayCheckTest, TheAttachedCopyHasTheProgramsPageCache) {
    const QString copy = qvtest::dataDir() + QStringLiteral("/copia.ABS");
    ASSERT_TRUE(QFile::copy(abs(), copy));
    qv::notices::attachCopy(*poll, copy);
    const qint64 cache = poll->scalar(QStringLiteral("PRAGMA main.cache_size")).toLongLong();
    EXPECT_EQ(poll->scalar(QStringLiteral("PRAGMA qv_copia.cache_size")).toLongLong(), cache);
    EXPECT_LT(cache, -2000);  // more than the engine's 2 MB
    EXPECT_EQ(poll->scalar(QStringLiteral("PRAGMA qv_copia.integrity_check")).toString(),
              QStringLiteral("ok"));
    poll->exec(QStringLiteral("DETACH DATABASE qv_copia"));
}
