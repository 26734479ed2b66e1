/*
 * Tests the round trip through ZipWriter and ZipReader. A writer gathers entries with addFile or
 * addData and writes nothing until commit. Commit can take a check callback and permissions, and
 * it swaps in the new archive only if the write and the check both succeed. A ZipReader opened
 * afterwards lists, reads, extracts and compares entries. The strays helper lists every other file
 * in the folder, so each test can show that a commit, good or failed, leaves no temporary file
 * behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/archive/Zip.h"
#include "support/TestEnv.h"

using qv::archive::ZipReader;
using qv::archive::ZipWriter;

namespace {

// ASSERT inside a void helper returns only from the helper, so the calling test goes on after a
// failed write.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Gives empty bytes when the file cannot be opened, so a comparison fails instead of the test
// stopping.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files beside the archive other than the archive itself (left-over temporaries).
QStringList strays(const QString& folder, const QString& archiveName) {
    // QDir::Hidden is included so that dot-named temporaries count as strays too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(archiveName);
    return names;
}

QByteArray compressible() {
    QByteArray data;
    // The 38-byte phrase repeated 2000 times gives 76,000 highly repetitive bytes, so deflate
    // shrinks them far below the ratios checked later.
    for (int i = 0; i < 2000; ++i) data += "Quarto 101 livre; Quarto 102 ocupado; ";
    return data;
}

}  // namespace

TEST(Zip, WritesEntriesThatReadBackWithTheirNamesAndBytes) {
    // The stray check at the end expects this source to be the only file beside a.zip in the data
    // folder.
    const QString source = qvtest::tempPath(QStringLiteral("Quarvel.ABS"));
    writeFile(source, compressible());
    const QString archive = qvtest::tempPath(QStringLiteral("a.zip"));

    ZipWriter w(archive);
    ASSERT_TRUE(w.addFile(QStringLiteral("Quarvel.ABS"), source)) << qPrintable(w.errorString());
    // Non-ASCII bytes and a nested path must come back exactly as given.
    ASSERT_TRUE(w.addData(QStringLiteral("docs/nota.txt"), QByteArrayLiteral("ação")));
    ASSERT_TRUE(w.commit()) << qPrintable(w.errorString());

    ZipReader r(archive);
    ASSERT_TRUE(r.isOpen()) << qPrintable(r.errorString());
    // Entries are listed in the order they were added.
    EXPECT_EQ(r.entryNames(),
              (QStringList{QStringLiteral("Quarvel.ABS"), QStringLiteral("docs/nota.txt")}));
    EXPECT_EQ(r.read(QStringLiteral("Quarvel.ABS")).value(), compressible());
    EXPECT_EQ(r.read(QStringLiteral("docs/nota.txt")).value(), QByteArrayLiteral("ação"));
    const auto entries = r.entries();
    // For 76,000 bytes the compressed size must be under 3,800, which a stored entry could never
    // meet.
    EXPECT_LT(entries[0].compressedSize, entries[0].size / 20);  // deflated, not stored
    // ZIP timestamps have two-second resolution, so both times are compared after integer division
    // by 2.
    EXPECT_EQ(entries[0].modified.toSecsSinceEpoch() / 2,
              QFileInfo(source).lastModified().toSecsSinceEpoch() / 2);
    EXPECT_FALSE(r.read(QStringLiteral("missing")).has_value());
    EXPECT_TRUE(strays(qvtest::dataDir(), QStringLiteral("a.zip")) ==
                QStringList{QStringLiteral("Quarvel.ABS")});
}

TEST(Zip, ACommitReplacesTheOldArchiveAndAFailedOneLeavesItAsItWas) {
    const QString folder = qvtest::tempPath(QStringLiteral("Backups"));
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/b.zip");
    {
        ZipWriter w(archive);
        ASSERT_TRUE(w.addData(QStringLiteral("x"), QByteArrayLiteral("old")));
        ASSERT_TRUE(w.commit());
    }
    const QByteArray before = readFile(archive);

    // The source vanishes before the archive is written: nothing may change.
    const QString source = qvtest::tempPath(QStringLiteral("gone.bin"));
    writeFile(source, QByteArrayLiteral("new"));
    ZipWriter failing(archive);
    // addFile succeeds here because the source is only read at commit, which is what lets its
    // removal make the commit fail.
    ASSERT_TRUE(failing.addFile(QStringLiteral("x"), source));
    QFile::remove(source);
    EXPECT_FALSE(failing.commit());
    EXPECT_FALSE(failing.errorString().isEmpty());
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(strays(folder, QStringLiteral("b.zip")).isEmpty());

    ZipWriter replacing(archive);
    ASSERT_TRUE(replacing.addData(QStringLiteral("x"), QByteArrayLiteral("new")));
    ASSERT_TRUE(replacing.commit());
    ZipReader r(archive);
    EXPECT_EQ(r.read(QStringLiteral("x")).value(), QByteArrayLiteral("new"));
    EXPECT_TRUE(strays(folder, QStringLiteral("b.zip")).isEmpty());
}

// The written archive is read back before it takes the old one's place: a refusal leaves the old
// archive and no stray file; an accepted one gets the permissions asked for.
TEST(Zip, AVerifiedCommitReplacesOnlyWhatPassedItsCheck) {
    const QString folder = qvtest::tempPath(QStringLiteral("Verified"));
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/v.zip");
    {
        ZipWriter w(archive);
        ASSERT_TRUE(w.addData(QStringLiteral("x"), QByteArrayLiteral("old")));
        ASSERT_TRUE(w.commit());
    }
    const QByteArray before = readFile(archive);
    // The refused round runs first, so the archive still holds the bytes captured in before.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        ZipWriter w(archive);
        w.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(w.addData(QStringLiteral("x"), QByteArrayLiteral("new")));
        QByteArray seen;
        // The callback gets the path of the written copy before it replaces the archive. An empty
        // string accepts it; any other text refuses it and becomes errorString.
        const bool ok = w.commit([&](const QString& written) {
            ZipReader r(written);
            // value_or makes a failed read show up as a mismatch instead of throwing
            // bad_optional_access.
            seen = r.read(QStringLiteral("x")).value_or(QByteArray());
            return accept ? QString() : QStringLiteral("the copy fails its check");
        });
        EXPECT_EQ(ok, accept);
        EXPECT_EQ(seen, QByteArrayLiteral("new")) << "the check reads what was written";
        EXPECT_TRUE(strays(folder, QStringLiteral("v.zip")).isEmpty());
        if (!accept) {
            EXPECT_EQ(w.errorString(), QStringLiteral("the copy fails its check"));
            EXPECT_EQ(readFile(archive), before);
        } else {
            EXPECT_EQ(ZipReader(archive).entryNames(), QStringList{QStringLiteral("x")});
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

TEST(Zip, RefusesBadEntryNamesAndMissingSources) {
    ZipWriter w(qvtest::tempPath(QStringLiteral("c.zip")));
    // Empty, absolute, parent-escaping and backslash names are each refused, and a fresh writer
    // per name shows that one refused add makes commit fail.
    for (const QString& name : {QString(), QStringLiteral("/etc/passwd"), QStringLiteral("../x"),
                                QStringLiteral("a/../../x"), QStringLiteral("a\\b")}) {
        ZipWriter one(qvtest::tempPath(QStringLiteral("c.zip")));
        EXPECT_FALSE(one.addData(name, QByteArrayLiteral("1"))) << qPrintable(name);
        EXPECT_FALSE(one.commit()) << qPrintable(name);
    }
    EXPECT_FALSE(w.addFile(QStringLiteral("x"), qvtest::tempPath(QStringLiteral("none"))));
    EXPECT_FALSE(w.commit());
    // No failed commit may create the archive file.
    EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(QStringLiteral("c.zip"))));
}

TEST(Zip, AnArchiveWithoutEntriesIsStillAValidArchive) {
    const QString archive = qvtest::tempPath(QStringLiteral("empty.zip"));
    ZipWriter w(archive);
    ASSERT_TRUE(w.commit()) << qPrintable(w.errorString());
    ZipReader r(archive);
    ASSERT_TRUE(r.isOpen()) << qPrintable(r.errorString());
    EXPECT_TRUE(r.entries().isEmpty());
}

TEST(Zip, ReaderTellsAMissingFileFromAnInvalidOne) {
    ZipReader missing(qvtest::tempPath(QStringLiteral("none.zip")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.isInvalidArchive());

    const QString notZip = qvtest::tempPath(QStringLiteral("fake.zip"));
    // 300 bytes of 'x' exist but hold no ZIP structure, unlike the missing file above.
    writeFile(notZip, QByteArray(300, 'x'));
    ZipReader invalid(notZip);
    EXPECT_FALSE(invalid.isOpen());
    EXPECT_TRUE(invalid.isInvalidArchive());
    EXPECT_FALSE(invalid.errorString().isEmpty());
}

TEST(Zip, ExtractsAnEntryAndReplacesTheTarget) {
    const QString archive = qvtest::tempPath(QStringLiteral("d.zip"));
    ZipWriter w(archive);
    ASSERT_TRUE(w.addData(QStringLiteral("Quarvel.ABS"), compressible()));
    ASSERT_TRUE(w.commit());
    const QString target = qvtest::tempPath(QStringLiteral("out.ABS"));
    // The target is filled beforehand so the test shows that extract overwrites it rather than
    // creating it.
    writeFile(target, QByteArrayLiteral("old contents"));

    ZipReader r(archive);
    ASSERT_TRUE(r.extract(QStringLiteral("Quarvel.ABS"), target)) << qPrintable(r.errorString());
    EXPECT_EQ(readFile(target), compressible());
    // A missing entry fails and leaves the target as the previous extract wrote it.
    EXPECT_FALSE(r.extract(QStringLiteral("other"), target));
    EXPECT_EQ(readFile(target), compressible());
}

// Each level (0 stores) gives a standard entry that reads back whole; matches() holds for the
// same bytes only: one byte changed, one byte more or less, or a damaged archive fail it.
TEST(Zip, LevelsReadBackAndAnEntryMatchesOnlyItsOwnBytes) {
    const QString source = qvtest::tempPath(QStringLiteral("m.ABS"));
    writeFile(source, compressible());
    for (int level : {0, 1, 9}) {
        SCOPED_TRACE(level);
        const QString archive = qvtest::tempPath(QStringLiteral("m%1.zip").arg(level));
        ZipWriter w(archive);
        w.setCompressionLevel(level);
        ASSERT_TRUE(w.addFile(QStringLiteral("m.ABS"), source));
        ASSERT_TRUE(w.commit()) << qPrintable(w.errorString());
        ZipReader r(archive);
        const auto e = r.entries();
        ASSERT_EQ(e.size(), 1);
        // Level 0 stores the entry, so its compressed size equals its size.
        if (level == 0)
            EXPECT_EQ(e[0].compressedSize, e[0].size);
        else
            EXPECT_LT(e[0].compressedSize, e[0].size / 10);
        EXPECT_EQ(r.read(QStringLiteral("m.ABS")).value(), compressible());
        EXPECT_TRUE(r.matches(QStringLiteral("m.ABS"), source)) << qPrintable(r.errorString());
    }
    const QString other = qvtest::tempPath(QStringLiteral("other.ABS"));
    QByteArray changed = compressible();
    // Byte 40000 lies inside the 76,000 bytes, so only one byte in the middle differs.
    changed[40000] = 'x';
    for (const QByteArray& bytes : {changed, compressible() + "!", compressible().chopped(1)}) {
        writeFile(other, bytes);
        // m1.zip is the level-1 archive left by the loop above.
        ZipReader r(qvtest::tempPath(QStringLiteral("m1.zip")));
        EXPECT_FALSE(r.matches(QStringLiteral("m.ABS"), other));
        EXPECT_FALSE(r.errorString().isEmpty());
    }
    // Stored bytes damaged inside the entry fail it even against the true file.
    const QString stored = qvtest::tempPath(QStringLiteral("m0.zip"));
    QByteArray b = readFile(stored);
    // XOR with 0x55 always changes the byte, whatever its value.
    b[1000] = char(b[1000] ^ 0x55);
    writeFile(stored, b);
    ZipReader damaged(stored);
    EXPECT_FALSE(damaged.matches(QStringLiteral("m.ABS"), source));
}
