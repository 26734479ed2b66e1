/*
 * Tests IniFile against a station file with comments, duplicates, odd spacing and both path
 * styles, which is written raw to a temporary path and read back byte for byte. The tests check
 * that lookups ignore case, that the first duplicate key wins and that a repeated section merges
 * into the first. Saving is checked to keep unchanged bytes and to normalise CRLF, BOM and Latin-1
 * input to LF UTF-8. Writes that would corrupt the file must be refused, and a failed save must
 * leave the old file and no temporary behind. UnwritableFolder locks a directory for the duration
 * of one test and restores it when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/settings/RegIniCtrl.h"
#include "support/TestEnv.h"

using qv::settings::IniFile;

namespace {

// An unreadable or missing file yields an empty array, so it compares unequal to any expected
// content.
QByteArray fileText(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& name, const QByteArray& text) {
    QFile f(name);
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A station file as people edit them: comments, keys before any section, odd spacing, a key
// twice, a section twice, Windows and Linux paths.
const QByteArray kStation =
    "; Quarvel station file\n"
    "Version=3\n"
    "\n"
    "[Station]\n"
    "Id = 0A1B2C3D\n"
    "# kept comment\n"
    "Printer=\\\\server\\laser 2\n"
    "Folder=C:\\Quarvel\\Dados\\\n"
    "Home=/home/recepcao/quarvel\n"
    "Id=FFFFFFFF\n"
    "Empty=\n"
    "not a key line\n"
    "\n"
    "[ Other ] ; trailing note\n"
    "Nome=Recepção\n"
    "Eq=a=b=c\n"
    "\n"
    "[STATION]\n"
    "Late=1\n";

// Every test of the fixture uses a file path named Quarvel.Ini from tempPath.
class IniFileTest : public ::testing::Test {
protected:
    QString file = qvtest::tempPath(QStringLiteral("Quarvel.Ini"));
};

TEST_F(IniFileTest, AMissingFileReadsAsEmptyAndIsCreatedBySave) {
    // The folders in this path do not exist, so save has to create them before writing.
    const QString name = qvtest::tempPath(QStringLiteral("new/folder/Quarvel.Ini"));
    IniFile ini(name);
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("S"), QStringLiteral("K")));
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_TRUE(ini.exists());
    // A key written to a new section becomes a bracketed header followed by the key line, both
    // ending in a single LF.
    EXPECT_EQ(fileText(name), QByteArray("[S]\nK=v\n"));
    EXPECT_TRUE(IniFile(name).exists());
}

TEST_F(IniFileTest, ReadsLikeAClassicIniReader) {
    writeFile(file, kStation);
    IniFile ini(file);
    ASSERT_TRUE(ini.exists());
    struct Case {
        const char *section, *key, *value;
    };
    const Case cases[] = {
        {"", "Version", "3"},                           // before any section
        {"Station", "Id", "0A1B2C3D"},                  // spaces around "=", first of two wins
        {"station", "ID", "0A1B2C3D"},                  // names in any case
        {"Station", "Printer", "\\\\server\\laser 2"},  // backslashes as written
        {"Station", "Folder", "C:\\Quarvel\\Dados\\"},
        {"Station", "Home", "/home/recepcao/quarvel"},
        {"Station", "Empty", ""},
        {"Other", "Nome", "Recepção"},  // UTF-8; spaces inside the brackets
        {"Other", "Eq", "a=b=c"},       // the first "=" splits
        {"Station", "Late", "1"},       // the section's second appearance
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ini.valueExists(QString::fromUtf8(c.section), QString::fromUtf8(c.key)))
            << c.key;
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                 QStringLiteral("<none>")),
                  QString::fromUtf8(c.value))
            << c.section << "/" << c.key;
    }
    // Lines starting with ";" or "#", and lines without "=", are never taken as keys, even when
    // looked up by their whole text.
    for (const char* notKey : {"# kept comment", "not a key line", "; Quarvel station file"})
        EXPECT_FALSE(ini.valueExists(QStringLiteral("Station"), QString::fromUtf8(notKey)))
            << notKey;
    // Keys do not leak across sections: Id is found in Station only.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Other"), QStringLiteral("Id")));
}

TEST_F(IniFileTest, CrLfFilesWithBomReadTheSameAndAreWrittenWithLf) {
    QByteArray crlf = kStation;
    crlf.replace("\n", "\r\n");
    // The bytes placed before the CRLF text form the UTF-8 byte order mark that the test name
    // refers to.
    writeFile(file, "\xEF\xBB\xBF" + crlf);
    IniFile ini(file);
    // An empty section name reaches the keys written before the first header.
    EXPECT_EQ(ini.readString(QString(), QStringLiteral("Version")), QStringLiteral("3"));
    EXPECT_EQ(ini.readString(QStringLiteral("Station"), QStringLiteral("Folder")),
              QStringLiteral("C:\\Quarvel\\Dados\\"));
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    // After saving, both the byte order mark and the CR bytes are gone, leaving exactly the LF
    // text of kStation.
    EXPECT_EQ(fileText(file), kStation);
}

TEST_F(IniFileTest, SavingUnchangedKeepsTheFileByteForByte) {
    writeFile(file, kStation);
    IniFile ini(file);
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(fileText(file), kStation);
}

TEST_F(IniFileTest, EditsKeepOrderCommentsAndTheRestOfTheFile) {
    writeFile(file, kStation);
    IniFile ini(file);
    // Section and key are matched without regard to case, so this replaces the first Id in place,
    // rewritten as "Id=12345678", while the second Id=FFFFFFFF line stays.
    ini.writeString(QStringLiteral("STATION"), QStringLiteral("id"), QStringLiteral("12345678"));
    ini.writeString(QStringLiteral("Station"), QStringLiteral("Folder"),
                    QStringLiteral("D:\\Novo\\"));
    // A key new to an existing section goes after that section's last key, before the blank line.
    ini.writeString(QStringLiteral("Other"), QStringLiteral("Added"), QStringLiteral("/srv/x y"));
    // A section that does not exist is appended at the end of the file, after a blank line.
    ini.writeString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v"));
    // A key with no section goes after Version, ahead of the first header.
    ini.writeString(QString(), QStringLiteral("Top"), QStringLiteral("t"));
    ini.deleteKey(QStringLiteral("station"), QStringLiteral("HOME"));
    // Deleting Late removes its line but keeps the now empty [STATION] header.
    ini.deleteKey(QStringLiteral("Station"), QStringLiteral("Late"));
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();

    const QByteArray expected =
        "; Quarvel station file\n"
        "Version=3\n"
        "Top=t\n"
        "\n"
        "[Station]\n"
        "Id=12345678\n"
        "# kept comment\n"
        "Printer=\\\\server\\laser 2\n"
        "Folder=D:\\Novo\\\n"
        "Id=FFFFFFFF\n"
        "Empty=\n"
        "not a key line\n"
        "\n"
        "[ Other ] ; trailing note\n"
        "Nome=Recepção\n"
        "Eq=a=b=c\n"
        "Added=/srv/x y\n"
        "\n"
        "[STATION]\n"
        "\n"
        "[New]\n"
        "K=v\n";
    EXPECT_EQ(fileText(file), expected);

    // A fresh read sees the same values the edited object holds.
    IniFile back(file);
    // Deleted keys (Home, Late) must read as absent both in the edited object and in a fresh read
    // of the saved file.
    for (const auto& [s, k] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Station", "Id"},
                                                                    {"Station", "Folder"},
                                                                    {"Other", "Added"},
                                                                    {"New", "K"},
                                                                    {"", "Top"},
                                                                    {"Station", "Home"},
                                                                    {"Station", "Late"}}) {
        EXPECT_EQ(back.valueExists(QString::fromUtf8(s), QString::fromUtf8(k)),
                  ini.valueExists(QString::fromUtf8(s), QString::fromUtf8(k)))
            << s << "/" << k;
        EXPECT_EQ(back.readString(QString::fromUtf8(s), QString::fromUtf8(k)),
                  ini.readString(QString::fromUtf8(s), QString::fromUtf8(k)))
            << s << "/" << k;
    }
}

TEST_F(IniFileTest, WritesThatWouldBreakTheFileAreRefused) {
    IniFile ini(file);
    ini.writeString(QStringLiteral("S"), QStringLiteral("Good"), QStringLiteral("1"));
    struct Case {
        QString section, key, value;
    };
    // The refused writes are line breaks in a value or section, "=" in a key, empty or blank keys,
    // brackets or a leading ";" in a key, and "]" in a section name.
    const QList<Case> bad = {
        {"S", "K", "two\nlines"}, {"S", "K", "cr\rhere"}, {"S", "a=b", "v"},
        {"S", "", "v"},           {"S", "  ", "v"},       {"S", "[K]", "v"},
        {"S", ";K", "v"},         {"a]b", "K", "v"},      {"two\nlines", "K", "v"},
    };
    for (const Case& c : bad) {
        // A fresh object per case shows that each refused write sets errorString on its own.
        IniFile fresh(file);
        fresh.writeString(c.section, c.key, c.value);
        EXPECT_FALSE(fresh.errorString().isEmpty())
            << c.section.toStdString() << "/" << c.key.toStdString();
        // The same refused writes on ini must leave it untouched, so the save holds only Good=1.
        ini.writeString(c.section, c.key, c.value);
    }
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(fileText(file), QByteArray("[S]\nGood=1\n"));
}

TEST_F(IniFileTest, ANonUtf8FileIsReadAsLatin1AndSavedAsUtf8) {
    // The lone byte is not valid UTF-8, so the reader falls back to Latin-1 and reads it as é.
    writeFile(file, "[S]\nNome=Jos\xE9\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("Nome")), QStringLiteral("José"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(fileText(file), QByteArray("[S]\nNome=José\n"));
}

// Makes a folder unwritable for the duration of a test: by its permissions for a normal user,
// and with the immutable flag for root, who ignores permissions.
class UnwritableFolder {
public:
    // The constructor drops every write permission; if the folder is still writable, as it is for
    // root, it also sets the immutable flag.
    explicit UnwritableFolder(const QString& dir) : m_dir(dir) {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (writable() && setImmutable(true)) m_immutable = true;
    }
    // The immutable flag is cleared only if this object set it, and the owner gets read, write and
    // execute back so that the folder can be cleaned up.
    ~UnwritableFolder() {
        if (m_immutable) setImmutable(false);
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Active means a probe file really could not be created, whichever of the two ways locked the
    // folder.
    bool active() const { return !writable(); }

private:
    // Tests for writability by creating a probe file and removing it again, so the check leaves
    // nothing behind.
    bool writable() const {
        QFile probe(m_dir + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.remove();
        return true;
    }
    // Reads the directory's inode flags through ioctl and writes them back with the immutable bit
    // set or cleared; it returns false if the directory cannot be opened or either call fails.
    bool setImmutable(bool on) const {
        const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString m_dir;
    bool m_immutable = false;
};

// Without write access to the folder, the save cannot put a replacement file beside the old one.
TEST_F(IniFileTest, AFailedSaveSaysWhyAndLeavesTheOldFileAlone) {
    const QString dir = qvtest::tempPath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString name = dir + QStringLiteral("/Quarvel.Ini");
    writeFile(name, kStation);
    IniFile ini(name);
    ini.writeString(QStringLiteral("Station"), QStringLiteral("Id"), QStringLiteral("12345678"));
    {
        UnwritableFolder locked(dir);
        if (!locked.active()) GTEST_SKIP() << "cannot make a folder unwritable here";
        EXPECT_FALSE(ini.save());
        EXPECT_TRUE(ini.errorString().contains(name)) << ini.errorString().toStdString();
        EXPECT_EQ(fileText(name), kStation);
        // Listing hidden files as well catches a leftover temporary whose name starts with a dot.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Quarvel.Ini")})
            << "no temporary left behind";
    }
    // Once the lock's scope has ended and the permissions are back, the same object saves the edit
    // it kept.
    ASSERT_TRUE(ini.save()) << "the edit was kept for a later save: "
                            << ini.errorString().toStdString();
    EXPECT_EQ(IniFile(name).readString(QStringLiteral("Station"), QStringLiteral("Id")),
              QStringLiteral("12345678"));
}

TEST_F(IniFileTest, AFileThatCouldNotBeReplacedStaysAsItWas) {
    // A name so long that the temporary file beside it cannot be given its name.
    const QString name = qvtest::tempPath(QString(250, QLatin1Char('n')));
    writeFile(name, kStation);
    IniFile ini(name);
    ini.writeString(QStringLiteral("Station"), QStringLiteral("Id"), QStringLiteral("12345678"));
    // The save fails, reports why in errorString, and leaves the original bytes in place.
    EXPECT_FALSE(ini.save());
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(fileText(name), kStation);
}

TEST_F(IniFileTest, WhatCouldNotBeReadIsNeverOverwritten) {
    const QString dir = qvtest::tempPath(QStringLiteral("Folder.Ini"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The constructor already reports an error, because a directory stands at the file's path.
    IniFile ini(dir);  // a folder where the file should be
    EXPECT_FALSE(ini.errorString().isEmpty());
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    // A save to a path that could not be read must fail and leave the directory in place.
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

}  // namespace
