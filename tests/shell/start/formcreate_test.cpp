/*
 * Tests the start-up routine `TComponentes::FormCreate`: the version counters and program folder
 * it stores under "Config", the desktop shortcut and the clean-up of leftover downloads, the
 * language hook, and skin loading. A final test covers `ExcluirArquivo`. Most tests call
 * `FormCreate` more than once to check that its effects persist across starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

namespace {

const QString kConfig = QStringLiteral("Config");

class FormCreate : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;

    QString stored(const char* key) {
        // Missing keys read back as "<absent>", so an absent key is never confused with an empty
        // value.
        return comp.RegIniCtrl.readString(kConfig, QLatin1String(key), QStringLiteral("<absent>"));
    }
    // Skin loading sets the application-wide style sheet, so clearing it keeps one test from
    // affecting the next.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

}  // namespace

// A missing, non-numeric or lower counter is raised to its target, and a higher one is kept. For
// example, NewCBXDLL "3" becomes "4", "9" stays "9", and NewCAPICOM "-3" becomes "2".
TEST_F(FormCreate, VersionCountersAdvanceOnceAndOnlyOnce) {
    const struct {
        const char* key;
        const char* before;  // nullptr: absent
        const char* after;
    } cases[] = {
        {"NewCBXDLL", nullptr, "4"},  {"NewCBXDLL", "x", "4"},   {"NewCBXDLL", "3", "4"},
        {"NewCBXDLL", "4", "4"},      {"NewCBXDLL", "9", "9"},   {"NewLIBMail", nullptr, "3"},
        {"NewLIBMail", "2", "3"},     {"NewLIBMail", "3", "3"},  {"NewLIBMail", "7", "7"},
        {"NewCAPICOM", nullptr, "2"}, {"NewCAPICOM", "1", "2"},  {"NewCAPICOM", "2", "2"},
        {"NewCAPICOM", "5", "5"},     {"NewCAPICOM", "-3", "2"},
    };
    for (const auto& c : cases) {
        // Deleting the key first stops the previous case's value from carrying over.
        comp.RegIniCtrl.deleteKey(kConfig, QLatin1String(c.key));
        if (c.before)
            comp.RegIniCtrl.writeString(kConfig, QLatin1String(c.key), QLatin1String(c.before));
        comp.FormCreate();
        EXPECT_EQ(stored(c.key), QLatin1String(c.after))
            << c.key << " from " << (c.before ? c.before : "absent");
        comp.FormCreate();  // a later start leaves the counter where it is
        EXPECT_EQ(stored(c.key), QLatin1String(c.after)) << c.key << " second start";
    }
}

TEST_F(FormCreate, AFirstStartRecordsTheProgramFolderAndKeepsAnEarlierOne) {
    comp.FormCreate();
    // The stored folder ends with a separator.
    EXPECT_EQ(stored("SoftPath"), qv::sys::Paths::exeDir() + QLatin1Char('/'));
    EXPECT_EQ(stored("NewCBXDLL"), QStringLiteral("4"));
    EXPECT_EQ(stored("NewLIBMail"), QStringLiteral("3"));
    EXPECT_EQ(stored("NewCAPICOM"), QStringLiteral("2"));
    // `FormCreate` sets `SuperOS` to true.
    EXPECT_TRUE(comp.SuperOS);

    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("SoftPath"),
                                QStringLiteral("/opt/quarvel/"));
    // An existing `SoftPath` is never overwritten.
    comp.FormCreate();
    EXPECT_EQ(stored("SoftPath"), QStringLiteral("/opt/quarvel/"));
}

TEST_F(FormCreate, MakesTheShortcutOnceAndDeletesLeftoverDownloadsInNormalModeOnly) {
    const QString atalho = qv::sys::Paths::desktopDir() + QStringLiteral("/quarvel.desktop");
    const QString data = qv::sys::Paths::dataDir() + QLatin1Char('/');
    const QStringList sobras = {QStringLiteral("lang.xls.part"), QStringLiteral("quarvel_2.0.deb"),
                                QStringLiteral("quarvel.manifest"),
                                QStringLiteral("quarvel.manifest.sig")};
    const QStringList proprios = {QStringLiteral("Report.pdf"), QStringLiteral("Quarvel.ABS")};
    const auto escreve = [&](const QStringList& nomes) {
        for (const QString& n : nomes) {
            QFile f(data + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    };
    escreve(sobras + proprios);

    // Maintenance mode skips the shortcut, leaves `CriaIcon` unset and keeps the leftovers.
    comp.ModoManutencao = true;
    comp.FormCreate();
    EXPECT_FALSE(QFileInfo::exists(atalho));
    EXPECT_EQ(stored("CriaIcon"), QStringLiteral("<absent>"));
    for (const QString& n : sobras) EXPECT_TRUE(QFileInfo::exists(data + n)) << qPrintable(n);

    comp.ModoManutencao = false;
    comp.FormCreate();
    EXPECT_TRUE(QFileInfo(atalho).isExecutable());
    // The "Não" value records that the shortcut was made. A later start sees it and does not make
    // the shortcut again.
    EXPECT_EQ(stored("CriaIcon"), QString::fromUtf8("Não"));
    for (const QString& n : sobras) EXPECT_FALSE(QFileInfo::exists(data + n)) << qPrintable(n);
    // Only the listed leftover downloads are removed, while the program's own data files stay.
    for (const QString& n : proprios) EXPECT_TRUE(QFileInfo::exists(data + n)) << qPrintable(n);

    // Once made, a shortcut the user deleted is not made again at the next start.
    ASSERT_TRUE(QFile::remove(atalho));
    comp.FormCreate();
    EXPECT_FALSE(QFileInfo::exists(atalho));
}

TEST_F(FormCreate, RunsTheLanguageStartUpEachTime) {
    int lang = 0;
    comp.InicializaLangHook = [&] { ++lang; };
    comp.FormCreate();
    comp.FormCreate();
    EXPECT_EQ(lang, 2);
}

// The skin loads only when the value is exactly "Ativo", with case and trailing spaces
// significant, and the `SkinPath` file exists. On a load, the dialog folder becomes the skin's
// folder. When the value is "Ativo" but the file is missing, it falls back to `exeDir`. Otherwise
// it stays empty.
TEST_F(FormCreate, TheSkinIsLoadedOnlyForExactlyAtivoAndAnExistingFile) {
    const QString skin = qvtest::tempPath(QStringLiteral("skins/azul.qss"));
    QDir().mkpath(QFileInfo(skin).absolutePath());
    {
        QFile f(skin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("QMainWindow { background: #123456; }");
    }
    const struct {
        const char* value;
        bool fileExists;
        bool loaded;
        QString dialogDir;
    } cases[] = {{"Ativo", true, true, QFileInfo(skin).absolutePath()},
                 {"ativo", true, false, QString()},
                 {"ATIVO", true, false, QString()},
                 {"Ativo ", true, false, QString()},
                 {"", true, false, QString()},
                 {"Inativo", true, false, QString()},
                 {"Ativo", false, false, qv::sys::Paths::exeDir()}};
    for (const auto& c : cases) {
        // Resets the style sheet, skin state and dialog folder so each case starts clean.
        qApp->setStyleSheet(QString());
        comp.SkinData = {};
        comp.AbrirSkinDialogDir.clear();
        comp.RegIniCtrl.writeString(kConfig, QStringLiteral("Skin"), QString::fromLatin1(c.value));
        comp.RegIniCtrl.writeString(
            kConfig, QStringLiteral("SkinPath"),
            c.fileExists ? skin : qvtest::tempPath(QStringLiteral("none.qss")));
        comp.FormCreate();
        EXPECT_EQ(comp.SkinData.active, c.loaded) << "'" << c.value << "'";
        EXPECT_EQ(qApp->styleSheet(),
                  c.loaded ? QStringLiteral("QMainWindow { background: #123456; }") : QString())
            << "'" << c.value << "'";
        EXPECT_EQ(comp.AbrirSkinDialogDir, c.dialogDir) << "'" << c.value << "'";
    }
}

// `ExcluirArquivo` with true deletes from `GetSystemDir`, and with false from
// `AplicationDataPath`. Both paths are joined directly to the name, so each must end with a
// separator.
TEST_F(FormCreate, ExcluirArquivoDeletesFromTheDataOrTheSystemFolder) {
    const QString dataFile = comp.AplicationDataPath() + QStringLiteral("old.dll");
    QDir().mkpath(comp.GetSystemDir());
    const QString sysFile = comp.GetSystemDir() + QStringLiteral("old.dll");
    for (const QString& p : {dataFile, sysFile}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(comp.ExcluirArquivo(QStringLiteral("old.dll"), true));
    EXPECT_FALSE(QFileInfo::exists(sysFile));
    EXPECT_TRUE(QFileInfo::exists(dataFile));
    EXPECT_TRUE(comp.ExcluirArquivo(QStringLiteral("old.dll"), false));
    EXPECT_FALSE(QFileInfo::exists(dataFile));
    // A file that does not exist still reports success.
    EXPECT_TRUE(
        comp.ExcluirArquivo(QStringLiteral("never.dll"), false));  // absent counts as deleted
}
