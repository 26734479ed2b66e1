/*
 * Tests the text helpers of CompSystem and RetornaTextoEntre, the folder and machine facts
 * TComponentes reports in the test environment, and the empty-folder check. Most tests are tables
 * of inputs and expected outputs, and each failure prints the case that broke. The SystemHelpers
 * fixture builds a TComponentes and a TDM for the tests that call instance members; the other
 * tests call static functions directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"
#include "ui/Traduz.h"

namespace {
class SystemHelpers : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
};
}  // namespace

TEST(StringHelpers, ExtraiNumerosKeepsOnlyTheDigitsInOrder) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {"abc", ""},
                 {"123.456.789-09", "12345678909"},
                 {"(11) 9 8765-4321", "11987654321"},
                 {"R$ 1.234,56", "123456"},
                 {"²³ ½ ٣", ""}};  // only the characters "0" to "9" count
    // ExtraiNumeros and ExtraiDigitos must give the same result for every case.
    for (const auto& c : cases) {
        EXPECT_EQ(CompSystem::ExtraiNumeros(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
        EXPECT_EQ(CompSystem::ExtraiDigitos(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    }
}

// Words are numbered from 1 and split at each single blank. A number below 1 or beyond the last
// word gives back the whole phrase, so "a " asked for word 2 returns "a ".
TEST(StringHelpers, PalavraGivesTheNthBlankSeparatedWordOrTheWholePhrase) {
    const struct {
        const char* frase;
        int n;
        const char* out;
    } cases[] = {{"Hotel Central Park", 1, "Hotel"},
                 {"Hotel Central Park", 2, "Central"},
                 {"Hotel Central Park", 3, "Park"},
                 {"Hotel Central Park", 5, "Hotel Central Park"},
                 {"a  b", 2, ""},  // consecutive blanks give an empty word
                 {"a  b", 3, "b"},
                 {"a ", 2, "a "},  // a trailing blank gives no extra word
                 {" a", 1, ""},
                 {"", 1, ""},
                 {"Hotel", 0, "Hotel"},  // no word 0: the phrase itself
                 {"Hotel", -3, "Hotel"}};
    for (const auto& c : cases)
        EXPECT_EQ(CompSystem::Palavra(QString::fromUtf8(c.frase), c.n), QString::fromUtf8(c.out))
            << "'" << c.frase << "' " << c.n;
}

// A modo of 1 raises the first letter, 0 lowers it, and 2 leaves the text unchanged. Leading
// blanks, digits and characters outside the letter sets are skipped, so in "1º andar" the a is the
// first letter.
TEST(StringHelpers, AjustaCaixaPrimeiraLetraChangesOnlyTheFirstLetter) {
    const struct {
        int modo;
        const char* in;
        const char* out;
    } cases[] = {{1, "  casa", "  Casa"},
                 {1, "123", "123"},
                 {1, "", ""},
                 {1, "casa azul", "Casa azul"},
                 {1, "Casa", "Casa"},
                 {1, "éter", "éter"},  // the plain A-to-Z test calls é upper case already
                 {1, "1º andar", "1º Andar"},
                 {1, "ãe", "ãE"},        // ã is not a letter of the sets: e is the first letter
                 {1, "ñandu", "ñAndu"},  // nor is ñ (only Ñ is)
                 {0, "Casa Azul", "casa Azul"},
                 {0, "Ética", "ética"},  // an accented capital is lowered
                 {0, "casa", "casa"},
                 {0, "  ÁGUA", "  áGUA"},
                 {2, "casa", "casa"}};
    for (const auto& c : cases)
        EXPECT_EQ(CompSystem::AjustaCaixaPrimeiraLetra(static_cast<unsigned char>(c.modo),
                                                       QString::fromUtf8(c.in)),
                  QString::fromUtf8(c.out))
            << c.modo << " '" << c.in << "'";
}

// EhMaiuscula ignores characters that are not letters, so "ABC 123" counts as upper case. TemLetra
// finds no letter in ã, õ or ç but does find one in Ñ.
TEST(StringHelpers, CaseTestsUseThePlainRuleAndTheLetterSets) {
    EXPECT_TRUE(CompSystem::EhMaiuscula(QStringLiteral("ABC 123")));
    EXPECT_TRUE(CompSystem::EhMaiuscula(QString::fromUtf8("é")));
    EXPECT_FALSE(CompSystem::EhMaiuscula(QStringLiteral("ABc")));
    EXPECT_FALSE(CompSystem::TemLetra(QString::fromUtf8("123 ãõç -")));
    EXPECT_TRUE(CompSystem::TemLetra(QString::fromUtf8("12 Ñ")));
    EXPECT_TRUE(CompSystem::PrimeiraLetraMaiuscula(QStringLiteral("  Casa")));
    EXPECT_FALSE(CompSystem::PrimeiraLetraMaiuscula(QStringLiteral("  casa")));
    EXPECT_FALSE(CompSystem::PrimeiraLetraMaiuscula(QStringLiteral("123")));
}

// Takes the text after the first occurrence of the start and before the last occurrence of the
// end. In "(C)" that gives C. With no end the text runs to the end of the string, and an end found
// only before the start gives an empty string.
TEST(StringHelpers, RetornaTextoEntreTakesTheTextBetweenFirstStartAndLastEnd) {
    const QString msg = QStringLiteral("key violation in field 'NOME' (C)");
    const struct {
        QString texto, inicio;
        QChar fim;
        QString out;
    } cases[] = {{msg, QStringLiteral("field '"), QLatin1Char('\''), QStringLiteral("NOME")},
                 {msg, QStringLiteral("("), QLatin1Char(')'), QStringLiteral("C")},
                 {QStringLiteral("a$C_Unique$IDX$"), QStringLiteral("C_Unique$"), QLatin1Char('$'),
                  QStringLiteral("IDX")},
                 {QStringLiteral("abc (def"), QStringLiteral("("), QLatin1Char(')'),
                  QStringLiteral("def")},  // no end: to the end
                 {QStringLiteral("x) y (z"), QStringLiteral("("), QLatin1Char(')'),
                  QString()},  // end before start
                 {QString(), QStringLiteral("("), QLatin1Char(')'), QString()}};
    for (const auto& c : cases)
        EXPECT_EQ(RetornaTextoEntre(c.texto, c.inicio, c.fim), c.out) << qPrintable(c.texto);
}

TEST_F(SystemHelpers, OpenSoftwareWithoutAProgramTellsTheUserToInstallOne) {
    qvtest::dialogs().answerMessage(mrOk);
    // An empty program name returns false and shows one message asking the user to install a
    // program.
    EXPECT_FALSE(comp.OpenSoftware(QString(), QStringLiteral("https://example.org")));
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_EQ(qvtest::dialogs().messagesShown().front(),
              QString::fromUtf8(
                  "Você deve instalar um programa específico no seu computador para poder realizar "
                  "este procedimento!"));

    // A program that does not exist is not started, and nothing more is shown.
    EXPECT_FALSE(comp.OpenSoftware(qvtest::tempPath(QStringLiteral("no-such-program")),
                                   QStringLiteral("x")));
    // Still one message: a program path that does not exist fails without showing anything more.
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
}

TEST_F(SystemHelpers, FoldersAndMachineFacts) {
    EXPECT_EQ(comp.AplicationDataPath(), qvtest::dataDir() + QLatin1Char('/'));
    EXPECT_EQ(comp.IniFileBase(), qvtest::dataDir() + QStringLiteral("/Quarvel.Ini"));
    // The volume serial is expected to equal this fixed value in the test environment.
    EXPECT_EQ(comp.GetVolSN(QStringLiteral("C:\\")), QStringLiteral("0A1B2C3D"));
    EXPECT_TRUE(comp.IsSuperOS());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(comp.GetVersion())
                    .hasMatch());
    EXPECT_FALSE(comp.GetWindowsName().isEmpty());

    const QString temp = comp.GetTempDir();
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(comp.GetSystemDir().startsWith(comp.AplicationDataPath()));
    EXPECT_TRUE(comp.GetSystemDir().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(comp.GetProgramFilesDir().endsWith(QLatin1Char('/')));
    // The drive reported here is "/" rather than a drive letter.
    EXPECT_EQ(comp.GetWindowsDrive(), QLatin1Char('/'));
    const QString browser = comp.GetDefaultBrowser();
    // An empty result is accepted when there is no default browser. Otherwise it must be an
    // executable file.
    EXPECT_TRUE(browser.isEmpty() || QFileInfo(browser).isExecutable());
}

TEST(IsFolderEmpty, CountsFilesOfTheFolderItselfHiddenOnesIncluded) {
    const QString base = qvtest::tempPath(QStringLiteral("f"));
    auto make = [&](const QString& folder, const QStringList& files,
                    const QStringList& subfolders) {
        QDir().mkpath(folder);
        for (const QString& s : subfolders) QDir().mkpath(folder + QLatin1Char('/') + s);
        for (const QString& f : files) {
            QFile file(folder + QLatin1Char('/') + f);
            // Opening a file for writing creates it empty. It is closed when the QFile goes out of
            // scope.
            file.open(QIODevice::WriteOnly);
        }
    };
    make(base + QStringLiteral("/empty"), {}, {});
    make(base + QStringLiteral("/onlysub"), {},
         {QStringLiteral("sub"), QStringLiteral(".hiddensub")});
    make(base + QStringLiteral("/deep"), {}, {QStringLiteral("sub")});
    make(base + QStringLiteral("/deep/sub"), {QStringLiteral("x.zip")}, {});
    make(base + QStringLiteral("/file"), {QStringLiteral("QuarvelBackUp1.zip")}, {});
    make(base + QStringLiteral("/hidden"), {QStringLiteral(".lock")}, {});

    const struct {
        const char* folder;
        bool empty;
    } cases[] = {{"/missing", true}, {"/empty", true}, {"/onlysub", true},
                 {"/deep", true},    {"/file", false}, {"/hidden", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CompSystem::IsFolderEmpty(base + QLatin1String(c.folder)), c.empty) << c.folder;
        // The result must not depend on a trailing slash on the path.
        EXPECT_EQ(CompSystem::IsFolderEmpty(base + QLatin1String(c.folder) + QLatin1Char('/')),
                  c.empty)
            << c.folder;
    }
}
