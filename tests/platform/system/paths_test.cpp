/*
 * Tests Paths, which resolves the data folder, the settings file, the process temporary folder and
 * the executable location, and tests the station id. The data folder and the settings file each
 * come from a setter, else an environment variable, else a folder under the XDG user folders.
 * EnvVar sets a variable for one scope and restores it, and the fixture clears every setter
 * override. Together they let each test choose which source wins. Each test points the XDG
 * variables at its own home under the temporary folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>

#include "platform/system/Paths.h"
#include "support/TestEnv.h"

using qv::sys::Paths;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // Remembers whether the variable was set at all, not only its value, so the destructor can
    // unset it again instead of leaving it set to an empty string.
    EnvVar(const char* name, const std::optional<QString>& value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name)) m_old = qEnvironmentVariable(name);
        set(value);
    }
    // Restoring in the destructor makes nested EnvVar scopes unwind in reverse order and puts the
    // environment back even when an assertion returns early.
    ~EnvVar() { set(m_old); }
    // A copy would restore the old value a second time when it is destroyed.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // nullopt unsets the variable; an empty QString sets it to empty, which the station-id cases
    // treat as a value of its own.
    void set(const std::optional<QString>& v) {
        if (v)
            qputenv(m_name, v->toUtf8());
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QString> m_old;
};

// The test main points the data folder and settings file at a temporary folder; these tests
// drop those overrides to see the defaults and the environment at work.
class PathsTest : public ::testing::Test {
protected:
    // An empty value returns each getter to its default resolution, as the tests below expect of
    // setDataDir(QString()).
    void SetUp() override {
        Paths::setDataDir({});
        Paths::setSettingsFile({});
        Paths::setExeDir({});
        home = qvtest::tempPath(QStringLiteral("home"));
    }
    QString home;
};

TEST_F(PathsTest, DataDirComesFromSetterThenEnvironmentThenUserDataFolder) {
    EnvVar xdg("XDG_DATA_HOME", home + QStringLiteral("/share"));
    // Unset explicitly so a value from the machine running the tests cannot win over the XDG
    // default.
    EnvVar unset("QUARVEL_DATA_DIR", std::nullopt);

    const QString byDefault = home + QStringLiteral("/share/Quarvel");
    EXPECT_EQ(Paths::dataDir(), byDefault);
    EXPECT_TRUE(QFileInfo(byDefault).isDir()) << "created on first use";

    {
        EnvVar env("QUARVEL_DATA_DIR", home + QStringLiteral("/fromEnv/"));
        // The trailing slash given in the variable is expected to be dropped.
        EXPECT_EQ(Paths::dataDir(), home + QStringLiteral("/fromEnv")) << "no trailing separator";
        EXPECT_TRUE(QFileInfo(home + QStringLiteral("/fromEnv")).isDir());

        Paths::setDataDir(home + QStringLiteral("/fromSetter"));
        EXPECT_EQ(Paths::dataDir(), home + QStringLiteral("/fromSetter"));
        EXPECT_TRUE(QFileInfo(home + QStringLiteral("/fromSetter")).isDir());

        // An empty setter value falls back to the environment, not to the XDG default, because the
        // variable is still set in this scope.
        Paths::setDataDir(QString());
        EXPECT_EQ(Paths::dataDir(), home + QStringLiteral("/fromEnv"))
            << "empty restores the default";
    }
    // With env's scope over, the variable is unset again and the default path returns.
    EXPECT_EQ(Paths::dataDir(), byDefault);
}

TEST_F(PathsTest, SettingsFileComesFromSetterThenEnvironmentThenUserConfigFolder) {
    EnvVar xdg("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    EnvVar unset("QUARVEL_SETTINGS_FILE", std::nullopt);

    const QString byDefault = home + QStringLiteral("/config/Quarvel/Quarvel.conf");
    EXPECT_EQ(Paths::settingsFile(), byDefault);
    {
        EnvVar env("QUARVEL_SETTINGS_FILE", home + QStringLiteral("/env.conf"));
        EXPECT_EQ(Paths::settingsFile(), home + QStringLiteral("/env.conf"));
        Paths::setSettingsFile(home + QStringLiteral("/set.conf"));
        EXPECT_EQ(Paths::settingsFile(), home + QStringLiteral("/set.conf"));
        Paths::setSettingsFile(QString());
        EXPECT_EQ(Paths::settingsFile(), home + QStringLiteral("/env.conf"));
    }
    EXPECT_EQ(Paths::settingsFile(), byDefault);
}

TEST_F(PathsTest, TempDirIsOneExistingFolderOfThisProcessUnderTheSystemTemp) {
    const QString dir = Paths::tempDir();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(dir.startsWith(QDir::tempPath() + QLatin1Char('/'))) << dir.toStdString();
    EXPECT_NE(QDir::cleanPath(dir), QDir::cleanPath(QDir::tempPath()));
    // A second call gives the same folder: one per process until it is removed.
    EXPECT_EQ(Paths::tempDir(), dir);

    // Removed with what it holds on request (an end that runs no destructors); then made anew.
    QFile file(dir + QStringLiteral("/held"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file inside the folder makes this a check that removal takes the contents too.
    Paths::removeTempDir();
    EXPECT_FALSE(QFileInfo::exists(dir));
    const QString next = Paths::tempDir();
    EXPECT_TRUE(QFileInfo(next).isDir());
    // After removal a new folder with a new name is made, not the old path recreated.
    EXPECT_NE(next, dir);
}

TEST_F(PathsTest, ExeDirAndNameDescribeTheRunningBinary) {
    // The name of the test binary this file is built into.
    EXPECT_EQ(Paths::exeName(), QStringLiteral("test_platform_system"));
    EXPECT_TRUE(QFileInfo::exists(Paths::exeDir() + QLatin1Char('/') + Paths::exeName()));

    const QString real = Paths::exeDir();
    Paths::setExeDir(home + QStringLiteral("/bin"));
    EXPECT_EQ(Paths::exeDir(), home + QStringLiteral("/bin"));
    // Overriding the folder leaves the name taken from the running binary.
    EXPECT_EQ(Paths::exeName(), QStringLiteral("test_platform_system"));
    Paths::setExeDir(QString());
    EXPECT_EQ(Paths::exeDir(), real);
}

bool isStationId(const QString& id) {
    // A valid station id is exactly eight uppercase hexadecimal digits.
    return QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(id).hasMatch();
}

TEST(StationId, EnvironmentValueIsUsedOnlyWhenItIsEightHexDigits) {
    // Clears any setter override so the environment and the fallbacks decide.
    qv::sys::setStationId(QString());
    // Without a valid environment value: /etc/machine-id, else a hash of the host name.
    QString fallback;
    {
        EnvVar unset("QUARVEL_STATION_ID", std::nullopt);
        fallback = qv::sys::stationId();
    }
    ASSERT_TRUE(isStationId(fallback)) << fallback.toStdString();
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
        // Where /etc/machine-id can be read, the fallback is its first eight characters,
        // uppercased, after the trailing newline is trimmed.
        EXPECT_EQ(fallback, QString::fromLatin1(machineId.readAll()).trimmed().left(8).toUpper());
    }

    struct Case {
        const char* env;
        QString expected;
    };
    // Lowercase is accepted and uppercased, and surrounding spaces are trimmed. Anything else that
    // is not exactly eight hex digits, empty included, falls back.
    const Case cases[] = {
        {"0a1b2c3d", QStringLiteral("0A1B2C3D")},
        {" ffee0011 ", QStringLiteral("FFEE0011")},
        {"0A1B2C3", fallback},    // too short
        {"0A1B2C3D4", fallback},  // too long
        {"0A1B2C3G", fallback},   // not hex
        {"", fallback},
    };
    for (const Case& c : cases) {
        EnvVar env("QUARVEL_STATION_ID", QString::fromLatin1(c.env));
        EXPECT_EQ(qv::sys::stationId(), c.expected) << "QUARVEL_STATION_ID=" << c.env;
    }
}

TEST(StationId, SetterOverridesAndRejectsMalformedIds) {
    EnvVar env("QUARVEL_STATION_ID", QStringLiteral("11112222"));
    qv::sys::setStationId(QStringLiteral("abcdef01"));
    EXPECT_EQ(qv::sys::stationId(), QStringLiteral("ABCDEF01"));
    // A malformed id is ignored and leaves the earlier override in place.
    qv::sys::setStationId(QStringLiteral("nothex!!"));
    EXPECT_EQ(qv::sys::stationId(), QStringLiteral("ABCDEF01")) << "a malformed ID changes nothing";
    // An empty id clears the override, letting the environment value through.
    qv::sys::setStationId(QString());
    EXPECT_EQ(qv::sys::stationId(), QStringLiteral("11112222"));
}

}  // namespace
