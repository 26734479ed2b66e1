// The maintenance window: removing the program's data, and what stops it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "data/module/DmFixture.h"
#include "platform/archive/Zip.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"
#include "shell/Maintenance.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "ui/Traduz.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// A hotel's file made by a first start, then closed: the maintenance run names it, never opens
// it.
class Maintenance : public dmtest::DmTest {
protected:
    void SetUp() override {
        start();
        comp.FechaBD();  // the file closed and its lock released
        comp.WriteSetting(u8("Config"), u8("DBPath"), abs());
        ASSERT_TRUE(QFileInfo::exists(abs()));
        ASSERT_TRUE(QFileInfo::exists(qv::sys::Paths::settingsFile()));
    }
    bool tudoLa() const {
        return QFileInfo::exists(abs()) && QFileInfo::exists(qv::sys::Paths::settingsFile());
    }
};

}  // namespace

TEST_F(Maintenance, TheWindowOffersUtilitiesAndRemovalButNoInstall) {
    qv::shell::TWinManutencao w;
    EXPECT_EQ(w.size(), QSize(440, 95));
    EXPECT_EQ(w.findChild<QPushButton*>(u8("BtnInstalar")), nullptr);
    EXPECT_EQ(w.BtnDesinstalar->text(), u8("&Desinstalar"));
    EXPECT_EQ(w.BtnBackUp->text(), u8("Utilitá&rios"));
    EXPECT_EQ(w.BtnSair->text(), u8("&Sair"));
    EXPECT_TRUE(w.windowTitle().startsWith(u8("Programa de Atualização ")));
}

// Every way the removal stops leaves every file in place.
TEST_F(Maintenance, RemovalStopsWithAnotherProgramACancelledSaveOrANo) {
    struct Case {
        const char* name;
        std::function<void()> answers;
        bool otherDesk;
    };
    const Case cases[] = {
        {"another program holds the file", [] { qvtest::dialogs().answerMessage(mrOk); }, true},
        {"save dialog cancelled",
         [] {
             qvtest::dialogs().answerMessage(mrYes);
             qvtest::dialogs().answerFiles({});
         },
         false},
        {"No to the last question",
         [] {
             qvtest::dialogs().answerMessage(mrNo);
             qvtest::dialogs().answerMessage(mrNo);
         },
         false},
        // The copy the user asks for is never removed with what it saves.
        {"the copy saved inside the data folder",
         [] {
             qvtest::dialogs().answerMessage(mrYes);
             qvtest::dialogs().answerFiles({qvtest::dataDir() + u8("/Backups/CopiaFinal.zip")});
             qvtest::dialogs().answerMessage(mrOk);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        qv::sys::DeskLock outra;
        if (c.otherDesk) {
            ASSERT_TRUE(outra.holdShared(abs()));
        }
        c.answers();
        EXPECT_FALSE(qv::shell::DesinstalaDados());
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_TRUE(tudoLa());
        if (c.otherDesk) {
            EXPECT_TRUE(dialogs().messagesShown().front().startsWith(u8("Existe(m) 1 usuário(s)")));
        }
    }
    EXPECT_EQ(dialogs().messagesShown().value(1),
              u8("A cópia de segurança não pode ser gravada em '") +
                  QDir::cleanPath(qvtest::dataDir()) +
                  u8("', que será excluído com os dados do programa; escolha outro local. Nada "
                     "foi excluído."));
    EXPECT_FALSE(QFileInfo::exists(qvtest::dataDir() + u8("/Backups/CopiaFinal.zip")));
}

// With a backup: the archive is written outside, the second question names every path, and
// only the data folder and the settings go.
TEST_F(Maintenance, RemovalKeepsTheBackupAndDeletesOnlyTheProgramsData) {
    const QString fora = QDir::cleanPath(qvtest::dataDir() + u8("/../fora-") +
                                         QFileInfo(qvtest::dataDir()).fileName());
    ASSERT_TRUE(QDir().mkpath(fora));
    const QString zip = fora + u8("/copia.zip");
    dialogs().answerMessage(mrYes);
    dialogs().answerFiles({zip});
    dialogs().answerMessage(mrYes);
    dialogs().answerMessage(mrOk);
    const QStringList itens = qv::shell::ItensDesinstalacao();
    EXPECT_TRUE(qv::shell::DesinstalaDados());
    EXPECT_TRUE(QFileInfo(zip).size() > 0);
    const QString pergunta = dialogs().messagesShown().value(1);
    for (const QString& i : itens)
        EXPECT_TRUE(pergunta.contains(QDir::toNativeSeparators(i))) << i.toStdString();
    EXPECT_TRUE(itens.contains(QDir::cleanPath(qv::sys::Paths::settingsFile())));
    EXPECT_FALSE(QFileInfo::exists(abs()));
    EXPECT_FALSE(QFileInfo::exists(qv::sys::Paths::settingsFile()));
    // (AplicationDataPath() makes the folder again when asked: the folder is named here.)
    EXPECT_FALSE(QFileInfo::exists(qvtest::dataDir()));
    QDir(fora).removeRecursively();
}

namespace {

// The profile names a hotel file outside the data folder, while the shared hotel file stays in
// the data folder (another desk's).
class MaintenanceTwoFiles : public Maintenance {
protected:
    void SetUp() override {
        Maintenance::SetUp();
        ASSERT_TRUE(QDir().mkpath(fora));
        ASSERT_TRUE(QFile::copy(abs(), nomeado));
        dm.ArqABS = nomeado;
        comp.WriteSetting(u8("Config"), u8("DBPath"), nomeado);
    }
    void TearDown() override { QDir(fora).removeRecursively(); }
    const QString fora = QDir::cleanPath(qvtest::dataDir() + u8("/../fora-") +
                                         QFileInfo(qvtest::dataDir()).fileName());
    const QString nomeado = fora + u8("/Nomeado.ABS");
};

}  // namespace

// ★ Another desk (a process of its own) has the data folder's hotel file open while the profile
// names another file: the removal is refused and nothing is deleted.
TEST_F(MaintenanceTwoFiles, RemovalIsRefusedWhileAnotherDeskHoldsAFileItWouldDelete) {
    qvtest::RunningDesk other({.file = abs(), .rawKey = dmtest::kRawKey},
                              {u8("await"), u8("hold")});
    ASSERT_EQ(other.waitForLine({u8("ready")}), u8("ready")) << other.output().toStdString();
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(qv::shell::DesinstalaDados());
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    ASSERT_EQ(dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(dialogs().messagesShown().front().startsWith(u8("Existe(m) 1 usuário(s)")))
        << dialogs().messagesShown().front().toStdString();
    other.kill();
    EXPECT_TRUE(tudoLa());
    EXPECT_TRUE(QFileInfo::exists(nomeado));
    EXPECT_EQ(qvtest::integrityCheck(abs(), dmtest::kRawKey), u8("ok"));
}

// The safety copy covers every database file the removal deletes: one archive each, under the
// name chosen for it, each holding its file under its bare name.
TEST_F(MaintenanceTwoFiles, TheSafetyCopyCoversEveryDatabaseFileItDeletes) {
    const QString zipNomeado = fora + u8("/copia.zip");
    const QString zipDados = fora + u8("/copia-dados.zip");
    dialogs().answerMessage(mrYes);
    dialogs().answerFiles({zipNomeado});
    dialogs().answerFiles({zipDados});
    dialogs().answerMessage(mrYes);
    dialogs().answerMessage(mrOk);
    EXPECT_TRUE(qv::shell::DesinstalaDados());
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_EQ(qv::archive::ZipReader(zipNomeado).entryNames(), QStringList{u8("Nomeado.ABS")});
    EXPECT_EQ(qv::archive::ZipReader(zipDados).entryNames(), QStringList{u8("Quarvel.ABS")});
    EXPECT_FALSE(QFileInfo::exists(abs()));
    EXPECT_TRUE(QFileInfo::exists(nomeado)) << "the file outside the data folder stays";
}
