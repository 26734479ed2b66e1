// While a connection of this desk holds a write transaction, every flow that touches the data
// folder runs, and another program (Debian's sqlcipher, a process of its own) tries the file's
// write lock without waiting after each: it is refused every time, since nothing of this process
// opened and closed a descriptor of the file behind the engine. The transaction then commits and
// the stock tool judges the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "data/module/DmFixture.h"
#include "data/network/FileCheck.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"
#include "utilities/BuscFiles.h"

using dmtest::kRawKey;

namespace {

// Waits until `model` has listed `folder` (icons and kinds of every entry fetched) `times`
// times since `loaded` began to count.
bool listed(QSignalSpy& loaded, int times) {
    return QTest::qWaitFor([&] { return loaded.count() >= times; }, 20000);
}

class HeldLock : public dmtest::DmTest {
protected:
    QString db = qvtest::dataDir() + QStringLiteral("/Quarvel.ABS");
    std::unique_ptr<qv::db::Connection> held;

    void SetUp() override {
        dm.IBD.setBusyTimeout(200);  // the reopening after the move and the repair waits in vain
        start();
        held = dm.IBD.openSibling();
        held->begin();
        held->exec(QStringLiteral("UPDATE VERSAO SET Programa = Programa"));
        qvtest::dialogs().clearShown();
    }

    // The program's own file dialog showing the data folder, listed again after a change in the
    // folder, then cancelled.
    void fileDialog() {
        auto previous = qv::dlg::setHost(std::make_unique<qv::dlg::QtDialogHost>());
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            const bool first =
                model->rowCount(model->index(qvtest::dataDir())) > 0 || listed(loaded, 1);
            dialog->grab();
            QFile touched(qvtest::tempPath(QStringLiteral("touched.txt")));
            touched.open(QIODevice::WriteOnly);
            touched.close();
            seen = first && listed(loaded, loaded.count() + 1);
            dialog->grab();
            dialog->reject();
        });
        qv::dlg::FileRequest r;
        r.mode = qv::dlg::FileRequest::Mode::Save;
        r.directory = qvtest::dataDir();
        r.objectName = QStringLiteral("HeldLockDialog");
        EXPECT_TRUE(qv::dlg::host().chooseFiles(r).isEmpty());
        qv::dlg::setHost(std::move(previous));
        EXPECT_TRUE(seen) << "the dialog listed the folder twice";
    }

    // The file search window with its folder tree opened on the data folder and a search there.
    void searchWindow() {
        bool seen = false;
        qvtest::dialogs().onExec(QStringLiteral("TBuscFiles"), [&](QDialog& window) {
            auto* tree = window.findChild<QTreeView*>(QStringLiteral("DirectoryListBoxProcF"));
            auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
            if (!model) return int(QDialog::Rejected);
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            model->setRootPath(qvtest::dataDir());
            const QModelIndex folder = model->index(qvtest::dataDir());
            tree->setRootIndex(folder.parent());
            tree->expand(folder);
            tree->setCurrentIndex(folder);
            seen = listed(loaded, 1);
            static_cast<TBuscFiles&>(window).BtnProcFIniciaClick();
            return int(QDialog::Rejected);
        });
        NewBuscWinProcF(QStringLiteral("Normal"), QStringLiteral("*.*"), QStringLiteral("Arquivo"),
                        true, false);
        EXPECT_TRUE(seen) << "the tree listed the data folder";
    }
};

}  // namespace

TEST_F(HeldLock, NoFlowLetsAnotherProgramTakeTheWriteLock) {
    ASSERT_FALSE(qvtest::otherProgramTakesWriteLock(db, kRawKey)) << "held before any flow";
    const QString elsewhere = qvtest::tempPath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const struct {
        const char* what;
        std::function<void()> run;
    } flows[] = {
        {"the start-up check",
         [&] {
             auto poll = dm.IBD.openSibling();
             const auto damaged = qv::notices::checkFileByCopy(*poll, [] { return false; });
             ASSERT_TRUE(damaged.has_value());
             EXPECT_FALSE(*damaged);
         }},
        {"the automatic backup",
         [&] { EXPECT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError); }},
        {"the backup before an upgrade or at the first start",
         [&] { EXPECT_TRUE(comp.SaveBackUpComAviso(true)); }},
        {"the backup the user asks for",
         [&] {
             qvtest::dialogs().answerFiles({qvtest::tempPath(QStringLiteral("asked.zip"))});
             qvtest::dialogs().answerMessage(qv::dlg::Ok);
             EXPECT_TRUE(comp.BackUpExecute());
         }},
        {"a file dialog showing the data folder", [&] { fileDialog(); }},
        {"the file search window on the data folder", [&] { searchWindow(); }},
        // Both close the desk's own connection and refuse while another is open; opening again
        // then waits for the held transaction in vain: told so, and given up here.
        {"the move",
         [&] {
             qvtest::dialogs().answerFiles({elsewhere});
             qvtest::dialogs().answerMessage(QStringLiteral("BancoOcupado"), qv::dlg::Cancel);
             qvtest::dialogs().answerMessage(qv::dlg::Ok);
             try {
                 EXPECT_FALSE(comp.MoveBancoDados());
             } catch (const qv::db::DbError& e) {
                 EXPECT_EQ(e.kind(), qv::db::ErrorKind::Busy) << e.what();
             }
             EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/Quarvel.ABS")));
         }},
        {"the repair",
         [&] {
             qvtest::dialogs().answerMessage(qv::dlg::Ok);
             try {
                 EXPECT_FALSE(dm.RepairDatabase());
             } catch (const qv::db::DbError& e) {
                 EXPECT_EQ(e.kind(), qv::db::ErrorKind::Busy) << e.what();
             }
             EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral(".bak")));
         }},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.what);
        flow.run();
        EXPECT_FALSE(qvtest::otherProgramTakesWriteLock(db, kRawKey));
    }
    held->commit();
    held.reset();
    dm.IBD.close();
    EXPECT_EQ(qvtest::integrityCheck(db, kRawKey), QStringLiteral("ok"));
}
