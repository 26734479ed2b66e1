/*
 * Tests the file helpers on TComponentes against real files under the test's temporary area: a
 * whole-file copy that leaves the target private, deleting one bare name from configured folders,
 * removing a folder tree, choosing the database file, and checking that a database file exists.
 * The small helpers below read whole files, write them after creating their folders, and report
 * permission bits. Settings written through WriteSetting decide which folders and files the
 * helpers under test look at. gtest builds a new fixture for each test, so each test gets its own
 * TComponentes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

namespace {

// A file that cannot be opened reads as an empty array, so the tests compare against contents that
// are never empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // Creating the parent folders lets nested paths such as new/folder/b.bin be written. The
    // result of mkpath is not checked, so a failure only shows when open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Succeeds only if the file opened and every byte was written, so a short write counts as a
    // failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int modeOf(const QString& path) {
    struct stat st {};
    // lstat reports a link's own mode, not its target's. The mask keeps only the permission bits,
    // so an st_mode of 0100600 gives 0600. A missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class FileHelpersTest : public ::testing::Test {
protected:
    TComponentes comp;
};

}  // namespace

TEST_F(FileHelpersTest, CopiaArquivoReplacesTheTargetWholeAndPrivately) {
    const QString source = qvtest::tempPath(QStringLiteral("src/a.bin"));
    const QString target = qvtest::tempPath(QStringLiteral("new/folder/b.bin"));
    // 3 * 1024 * 1024 + 17 is 3145745 bytes, which is not a round block size. Byte 5 differs, so a
    // copy that repeats a chunk or loses the tail would not compare equal.
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    big[5] = 'y';
    ASSERT_TRUE(writeFile(source, big));

    ASSERT_TRUE(comp.CopiaArquivo(source, target));
    EXPECT_EQ(readFile(target), big);
    EXPECT_EQ(modeOf(target), 0600);
    // The folders created for the target must be owner-only as well as the file itself.
    EXPECT_EQ(modeOf(QFileInfo(target).absolutePath()), 0700);

    // A second copy over an existing target replaces it.
    ASSERT_TRUE(writeFile(source, "second"));
    // The target already exists here; the copy must still succeed and hold only the new bytes.
    ASSERT_TRUE(comp.CopiaArquivo(source, target));
    EXPECT_EQ(readFile(target), QByteArray("second"));

    // A missing source leaves the target as it was and no temporary file behind.
    EXPECT_FALSE(comp.CopiaArquivo(source + QStringLiteral(".missing"), target));
    EXPECT_EQ(readFile(target), QByteArray("second"));
    // Hidden is included so that a leftover dot-named file next to the target would show up; only
    // b.bin may be there.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("b.bin")});
}

TEST_F(FileHelpersTest, ExcluiArquivoPastasDeletesTheBareNameFromTheFourFoldersOnly) {
    const QString dbFolder = qvtest::tempPath(QStringLiteral("db"));
    const QString soft = qvtest::tempPath(QStringLiteral("soft"));
    // Only the folder of the file named in DBPath takes part, not the file itself.
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"),
                      dbFolder + QStringLiteral("/Quarvel.ABS"));
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("SoftPath"), soft);
    const QString data = qvtest::dataDir();
    const QStringList ini{dbFolder + QStringLiteral("/Quarvel.Ini"),
                          soft + QStringLiteral("/Quarvel.Ini"),
                          data + QStringLiteral("/Quarvel.Ini")};
    for (const QString& f : ini) ASSERT_TRUE(writeFile(f, "ini"));
    const QString elsewhere = qvtest::tempPath(QStringLiteral("other/Quarvel.Ini"));
    ASSERT_TRUE(writeFile(elsewhere, "keep"));

    // Names with a folder part, a parent reference or nothing at all must leave every listed file
    // in place.
    for (const char* bad : {"../other/Quarvel.Ini", "other/Quarvel.Ini", "..", ""})
        comp.ExcluiArquivoPastas(QString::fromLatin1(bad));
    for (const QString& f : ini) EXPECT_TRUE(QFileInfo::exists(f)) << qPrintable(f);

    // The bare name removes the file from each configured folder, while the copy under other/
    // stays.
    comp.ExcluiArquivoPastas(QStringLiteral("Quarvel.Ini"));
    for (const QString& f : ini) EXPECT_FALSE(QFileInfo::exists(f)) << qPrintable(f);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

TEST_F(FileHelpersTest, ExcluiPastaRemovesTheTreeButNeverFollowsALink) {
    const QString outside = qvtest::tempPath(QStringLiteral("outside"));
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
    const QString docs = qvtest::tempPath(QStringLiteral("Docs"));
    ASSERT_TRUE(writeFile(docs + QStringLiteral("/a/b/c.txt"), "c"));
    // The link inside the tree points outside it; removing the tree must take the link away and
    // leave keep.txt.
    ASSERT_TRUE(QFile::link(outside, docs + QStringLiteral("/a/link")));

    // Asked and answered No: nothing goes.
    qvtest::dialogs().answerMessage(qv::dlg::No);
    // With asking on, a No answer returns false and removes nothing.
    EXPECT_FALSE(comp.ExcluiPasta(nullptr, docs, true));
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/a/b/c.txt")));

    // With asking off, no dialog is answered and the whole tree goes.
    EXPECT_TRUE(comp.ExcluiPasta(nullptr, docs, false));
    EXPECT_FALSE(QFileInfo::exists(docs));
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));

    // The data folder and what holds it are refused.
    EXPECT_FALSE(comp.ExcluiPasta(nullptr, qvtest::dataDir(), false));
    // Both the data folder and the root are refused.
    EXPECT_FALSE(comp.ExcluiPasta(nullptr, QStringLiteral("/"), false));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST_F(FileHelpersTest, ArquivoBancoDadosPrefersTheOpenFileThenTheLastOpenedOne) {
    const QString last = qvtest::tempPath(QStringLiteral("last/Quarvel.ABS"));
    const QString fallback = qv::sys::Paths::dataDir() + QStringLiteral("/Quarvel.ABS");
    // With no DBPath the data folder's Quarvel.ABS is the answer. cleanPath makes the two
    // spellings of the path comparable.
    EXPECT_EQ(QDir::cleanPath(comp.ArquivoBancoDados()), QDir::cleanPath(fallback));
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"), last);
    EXPECT_EQ(QDir::cleanPath(comp.ArquivoBancoDados()), QDir::cleanPath(fallback))
        << "a DBPath naming no file is passed over";
    ASSERT_TRUE(writeFile(last, "db"));
    // Once the DBPath file exists, its path comes back exactly as it was stored.
    EXPECT_EQ(comp.ArquivoBancoDados(), last);
    TDM dm;
    dm.ArqABS = qvtest::tempPath(QStringLiteral("open.ABS"));
    // A TDM with ArqABS set takes precedence over DBPath.
    EXPECT_EQ(comp.ArquivoBancoDados(), dm.ArqABS);
}

TEST_F(FileHelpersTest, VerificaBancoDadosTellsAMissingFile) {
    const QString missing = qvtest::tempPath(QStringLiteral("none.ABS"));
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    // The missing file is announced, and no replacement is picked from the BDOPC choice, so the
    // result is empty.
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), std::nullopt);  // none chosen
    EXPECT_TRUE(comp.VerificaBancoDados(missing).isEmpty());
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(qvtest::dialogs().messagesShown().front().contains(missing));
    qvtest::dialogs().clearShown();

    // The database chosen instead is the answer.
    const QString chosen = qvtest::tempPath(QStringLiteral("escolhido/Hotel.ABS"));
    ASSERT_TRUE(writeFile(chosen, "db"));
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    // Choice 0 leads to the file dialog, and the file picked there becomes the result.
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
    qvtest::dialogs().answerFiles({chosen});
    EXPECT_EQ(comp.VerificaBancoDados(missing), chosen);
    qvtest::dialogs().clearShown();

    const QString there = qvtest::tempPath(QStringLiteral("there.ABS"));
    ASSERT_TRUE(writeFile(there, "db"));
    EXPECT_EQ(comp.VerificaBancoDados(there), there);
    // An existing file is returned unchanged and no message is shown.
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
}
