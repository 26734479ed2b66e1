// No output path may be the database, its journal, its lock file, or another name of them: the
// program's save dialogs refuse each with a message and nothing changes; the backup refuses such
// an archive even when no dialog chose it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/module/DmFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Model.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

using dmtest::bytesOf;
using dmtest::kRawKey;

namespace {

class SaveTargets : public dmtest::DmTest {
protected:
    QString dir = qvtest::dataDir();
    QString db = dir + QStringLiteral("/Quarvel.ABS");

    void SetUp() override { start(); }
};

}  // namespace

TEST_F(SaveTargets, TheDatabaseAndItsCompanionsAreRefusedUnderAnyName) {
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(db, dir + QStringLiteral("/atalho.zip")));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(),
                     QFile::encodeName(dir + QStringLiteral("/outro.zip")).constData()),
              0);
    const QByteArray before = bytesOf(db);
    const struct {
        const char* what;
        QString target;
    } cases[] = {
        {"the database", db},
        {"its journal", db + QStringLiteral("-journal")},
        {"its lock file", dir + QStringLiteral("/Quarvel.lck")},
        {"a link to it", dir + QStringLiteral("/atalho.zip")},
        {"a hard link of it", dir + QStringLiteral("/outro.zip")},
        {"another spelling of its path", dir + QStringLiteral("/sub/../Quarvel.ABS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerFiles({c.target});
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        EXPECT_FALSE(comp.BackUpExecute());
        const QStringList shown = qvtest::dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QStringLiteral("O arquivo '") + QDir::toNativeSeparators(c.target) +
                                QStringLiteral("' é o banco de dados do programa ou um dos seus "
                                               "arquivos de controle e não pode ser usado aqui, "
                                               "escolha outro arquivo."));
        EXPECT_EQ(bytesOf(db), before);
        EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("-journal")));
    }
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/atalho.zip")).isSymLink());

    // A file chosen to be read is refused the same way: no code but the engine's reads it.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerFiles({db});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    qv::dlg::FileRequest open;
    open.mode = qv::dlg::FileRequest::Mode::Open;
    EXPECT_TRUE(qv::dlg::host().chooseFiles(open).isEmpty());
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    open.databaseFile = true;  // the choice of the database the engine opens
    qvtest::dialogs().answerFiles({db});
    EXPECT_EQ(qv::dlg::host().chooseFiles(open), QStringList{db});

    // Without a dialog: the backup will not write its archive over the file it copies.
    QString error;
    EXPECT_EQ(comp.CompactaBanco(db, dir + QStringLiteral("/sub/../Quarvel.ABS"), error),
              CompUtilities::FalhaBackup::Gravacao);
    EXPECT_EQ(bytesOf(db), before);
}

// A layout path of the settings (or the designer's) that names the database is neither read nor
// written: the file is never opened by a descriptor of the program's own.
TEST_F(SaveTargets, ALayoutPathNamingTheDatabaseIsRefused) {
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("sub")));
    const QByteArray before = bytesOf(db);
    for (const QString& path : {db, dir + QStringLiteral("/sub/../Quarvel.ABS")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(qv::report::loadLayout(path), qv::report::LayoutError);
        EXPECT_THROW(qv::report::saveLayout(qv::report::Layout{}, path), qv::report::LayoutError);
        EXPECT_EQ(bytesOf(db), before);
    }
}
