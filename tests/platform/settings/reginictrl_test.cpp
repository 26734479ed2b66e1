/*
 * Checks RegIniCtrl, a section/key/value store kept in an INI-style file. Most tests write through
 * one object and then read through a fresh RegIniCtrl opened on a copy made by copyOf, so the
 * checks see what reached the disk rather than what the writing object holds in memory. Each test
 * gets a settings.conf path in the test environment's temporary folder. writeFile seeds
 * hand-written text where a test needs to see how existing files are read. The cases cover the
 * default file location, round trips of awkward names and values, the General section, defaults
 * for missing or malformed values, booleans, deletion, and the refusal of empty names.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Paths.h"
#include "support/TestEnv.h"

using qv::settings::RegIniCtrl;

namespace {

// Returns an empty array when the file cannot be opened, so comparing against a file that does not
// exist compares against empty text instead of failing here.
QByteArray fileText(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& name, const QByteArray& text) {
    // Truncate drops any older, longer content at the same path, so the file holds exactly the
    // seeded text.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// What the next run of the program sees: a copy of the file that no settings object of this
// process has cached.
QString copyOf(const QString& file) {
    // The counter gives each copy its own name within the process. QFile::copy will not overwrite
    // an existing target, and a RegIniCtrl may still be reading an earlier copy.
    static int n = 0;
    const QString copy = qvtest::tempPath(QStringLiteral("copy-%1.conf").arg(++n));
    QFile::copy(file, copy);
    return copy;
}

class RegIniCtrlTest : public ::testing::Test {
protected:
    QString file = qvtest::tempPath(QStringLiteral("settings.conf"));
};

TEST_F(RegIniCtrlTest, UsesTheProgramSettingsFileAndCreatesItsFolder) {
    // The default constructor is expected to use the program settings file from Paths, and the
    // first write must create that file and its folder.
    RegIniCtrl reg;
    EXPECT_EQ(reg.fileName(), qv::sys::Paths::settingsFile());
    reg.writeString(QStringLiteral("Hotel"), QStringLiteral("Name"), QStringLiteral("Pousada"));
    EXPECT_TRUE(QFileInfo::exists(qv::sys::Paths::settingsFile()));
    // Reads back through a copy so the value is checked as stored on disk, not as cached by reg.
    EXPECT_EQ(RegIniCtrl(copyOf(reg.fileName()))
                  .readString(QStringLiteral("Hotel"), QStringLiteral("Name")),
              QStringLiteral("Pousada"));
}

TEST_F(RegIniCtrlTest, OddNamesAndValuesRoundTripThroughTheFile) {
    struct Case {
        QString section, key, value;
    };
    // Each case probes a way a name or value could be mangled by the file format. Case-only twins
    // (key/Key, Sec/sec) must stay separate. Slashes, backslashes and percent codes must not
    // become groups or escapes. The rest cover INI punctuation, non-ASCII text, trailing
    // backslashes, commas a list reader could split, padding spaces, an @-prefixed value, quotes
    // and an empty value.
    const QList<Case> cases = {
        {"Sec", "Key With Spaces", "plain"},
        {"Sec", "key", "lower-case twin of Key"},
        {"Sec", "Key", "upper-case twin of key"},
        {"sec", "Key", "lower-case section"},
        {"Sec", "a/b", "slash in a key"},
        {"Sec", "a\\b", "backslash in a key"},
        {"Sec", "%41%2F", "percent codes in a key"},
        {"Sec", "k=;#[x]", "= ; # [ ]"},
        {"Sec", "Ação", "ção ü €"},
        {"Sec", "Path", "C:\\x\\y\\"},
        {"Sec", "UnixPath", "/var/lib/quarvel/"},
        {"Sec", "List", "a, b,c"},
        {"Sec", "Spaces", "  lead and trail  "},
        {"Sec", "At", "@Invalid()"},
        {"Sec", "Quotes", "say \"hi\"; ok"},
        {"Sec", "Empty", ""},
        {"Odd/Section\\Name", "k", "v"},
        {"100%", "k", "v"},
    };
    {
        // Scoped so the writer is destroyed before the copy is taken, and the copy sees everything
        // it wrote.
        RegIniCtrl reg(file);
        for (const Case& c : cases) reg.writeString(c.section, c.key, c.value);
    }
    RegIniCtrl back(copyOf(file));
    for (const Case& c : cases) {
        EXPECT_TRUE(back.valueExists(c.section, c.key))
            << c.section.toStdString() << "/" << c.key.toStdString();
        EXPECT_EQ(back.readString(c.section, c.key, QStringLiteral("<missing>")), c.value)
            << c.section.toStdString() << "/" << c.key.toStdString();
    }
    // Sections come back in case-sensitive character order: '1' before uppercase before lowercase.
    // The twin 'sec' stays its own section.
    EXPECT_EQ(back.sections(), (QStringList{"100%", "Odd/Section\\Name", "Sec", "sec"}));
    EXPECT_EQ(back.readSection(QStringLiteral("sec")), QStringList{QStringLiteral("Key")});
    EXPECT_TRUE(back.readSection(QStringLiteral("Sec")).contains(QStringLiteral("a/b")));
    // There are 15 cases in section Sec; each must come back as its own key, none merged by case
    // or split at a slash.
    EXPECT_EQ(back.readSection(QStringLiteral("Sec")).size(), 15);
    // A slash in a key must not create a nested group named after the part before it.
    EXPECT_FALSE(back.sectionExists(QStringLiteral("a"))) << "a slash in a key made no group";
}

TEST_F(RegIniCtrlTest, GeneralSectionIsTheFilesGeneralSection) {
    // Hand-written text with a literal [General] header and a second section after it.
    writeFile(file, "[General]\nByHand=1\n\n[Other]\nK=v\n");
    {
        RegIniCtrl reg(file);
        EXPECT_EQ(reg.readString(QStringLiteral("General"), QStringLiteral("ByHand")),
                  QStringLiteral("1"));
        EXPECT_TRUE(reg.sectionExists(QStringLiteral("General")));
        // Writing to General must add to the existing [General] block; the check for "%General"
        // below guards against an escaped duplicate header.
        reg.writeString(QStringLiteral("General"), QStringLiteral("Written"), QStringLiteral("2"));
        EXPECT_EQ(reg.sections(), (QStringList{"General", "Other"}));
        EXPECT_EQ(reg.readSection(QStringLiteral("General")), (QStringList{"ByHand", "Written"}));
    }
    const QByteArray text = fileText(file);
    // startsWith pins the layout: the written key follows ByHand inside the same block, before
    // [Other].
    EXPECT_TRUE(text.startsWith("[General]\nByHand=1\nWritten=2\n")) << text.constData();
    EXPECT_FALSE(text.contains("%General"));

    RegIniCtrl reg(copyOf(file));
    EXPECT_EQ(reg.readString(QStringLiteral("General"), QStringLiteral("Written")),
              QStringLiteral("2"));
    // Erasing General must leave the other section and its key in place.
    reg.eraseSection(QStringLiteral("General"));
    EXPECT_FALSE(reg.sectionExists(QStringLiteral("General")));
    EXPECT_EQ(reg.readString(QStringLiteral("Other"), QStringLiteral("K")), QStringLiteral("v"));
}

TEST_F(RegIniCtrlTest, MissingAndMalformedValuesGiveTheDefault) {
    // Seeds values whose parsing is in question: surrounding spaces, a hex literal and an empty
    // value.
    writeFile(file, "[S]\nText=abc\nNum= 42 \nHex=0x10\nBlank=\n");
    RegIniCtrl reg(file);
    EXPECT_EQ(reg.readString(QStringLiteral("S"), QStringLiteral("None"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(reg.readString(QStringLiteral("Nope"), QStringLiteral("Text"), QStringLiteral("def")),
              QStringLiteral("def"));
    // The key exists with an empty value, so readString returns the empty string, not the default.
    EXPECT_EQ(reg.readString(QStringLiteral("S"), QStringLiteral("Blank"), QStringLiteral("def")),
              QString())
        << "an empty value is a value";
    // Surrounding spaces are tolerated: " 42 " reads as 42.
    EXPECT_EQ(reg.readInteger(QStringLiteral("S"), QStringLiteral("Num"), -1), 42);
    EXPECT_EQ(reg.readInteger(QStringLiteral("S"), QStringLiteral("Text"), -1), -1);
    // Only decimal text is accepted; "0x10" gives the default rather than 16.
    EXPECT_EQ(reg.readInteger(QStringLiteral("S"), QStringLiteral("Hex"), -1), -1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("S"), QStringLiteral("None"), 7), 7);
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int before negation. This
    // checks that the smallest int survives the round trip.
    reg.writeInteger(QStringLiteral("S"), QStringLiteral("Neg"), -2147483647 - 1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("S"), QStringLiteral("Neg")), -2147483647 - 1);
}

TEST_F(RegIniCtrlTest, BooleansReadTheClassicWaysAndWriteZeroOrOne) {
    struct Case {
        const char* text;
        std::optional<bool> value;  // nullopt: the default
    };
    // The expected table: any integer reads as true when nonzero; true and false are read in any
    // letter case. "yes", the empty string and "1.5" give the default.
    const Case cases[] = {
        {"1", true},           {"0", false},     {"-3", true},          {"17", true},
        {" 1 ", true},         {"true", true},   {"TRUE", true},        {"True", true},
        {"false", false},      {"False", false}, {"yes", std::nullopt}, {"", std::nullopt},
        {"1.5", std::nullopt},
    };
    RegIniCtrl reg(file);
    for (const Case& c : cases) {
        reg.writeString(QStringLiteral("B"), QStringLiteral("K"), QString::fromLatin1(c.text));
        // Trying both defaults tells a parsed false apart from a fallback that happens to be
        // false.
        for (const bool def : {false, true}) {
            EXPECT_EQ(reg.readBool(QStringLiteral("B"), QStringLiteral("K"), def),
                      c.value.value_or(def))
                << '"' << c.text << "\" with default " << def;
        }
    }
    EXPECT_TRUE(reg.readBool(QStringLiteral("B"), QStringLiteral("Missing"), true));
    reg.writeBool(QStringLiteral("B"), QStringLiteral("On"), true);
    reg.writeBool(QStringLiteral("B"), QStringLiteral("Off"), false);
    // Booleans are written as 1 and 0, checked as raw strings through a copy.
    RegIniCtrl back(copyOf(file));
    EXPECT_EQ(back.readString(QStringLiteral("B"), QStringLiteral("On")), QStringLiteral("1"));
    EXPECT_EQ(back.readString(QStringLiteral("B"), QStringLiteral("Off")), QStringLiteral("0"));
}

TEST_F(RegIniCtrlTest, DeleteKeyAndEraseSectionRemoveOnlyWhatTheyName) {
    {
        RegIniCtrl reg(file);
        reg.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        // "x/y" and "X" sit beside "x" so the deletion is shown not to take a slash-extended name
        // or a case twin with it. Section "AB" does the same for section names.
        reg.writeString(QStringLiteral("A"), QStringLiteral("x/y"), QStringLiteral("2"));
        reg.writeString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("3"));
        reg.writeString(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("4"));
        reg.writeString(QStringLiteral("AB"), QStringLiteral("x"), QStringLiteral("5"));

        reg.deleteKey(QStringLiteral("A"), QStringLiteral("x"));
        EXPECT_FALSE(reg.valueExists(QStringLiteral("A"), QStringLiteral("x")));
        // The remaining keys come back sorted, uppercase "X" before "x/y".
        EXPECT_EQ(reg.readSection(QStringLiteral("A")), (QStringList{"X", "x/y"}));
        reg.eraseSection(QStringLiteral("A"));
        reg.deleteKey(QStringLiteral("Nope"), QStringLiteral("x"));  // harmless
    }
    RegIniCtrl back(copyOf(file));
    EXPECT_FALSE(back.sectionExists(QStringLiteral("A")));
    // Erasing A left AB, whose name merely starts with A.
    EXPECT_EQ(back.sections(), (QStringList{"AB", "B"}));
    EXPECT_EQ(back.readString(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("4"));
    EXPECT_EQ(back.readString(QStringLiteral("AB"), QStringLiteral("x")), QStringLiteral("5"));
}

TEST_F(RegIniCtrlTest, EmptyNamesAreRefusedWithoutTouchingTheFile) {
    RegIniCtrl reg(file);
    reg.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    // Snapshot of the bytes, so the calls with an empty section or key below are shown to change
    // nothing on disk.
    const QByteArray before = fileText(file);
    reg.writeString(QString(), QStringLiteral("K"), QStringLiteral("x"));
    reg.writeString(QStringLiteral("S"), QString(), QStringLiteral("x"));
    reg.eraseSection(QString());
    EXPECT_EQ(fileText(file), before);
    // A read with an empty section name gives the default.
    EXPECT_EQ(reg.readString(QString(), QStringLiteral("K"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(reg.sections(), QStringList{QStringLiteral("S")});
}

}  // namespace
