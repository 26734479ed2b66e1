// The local help: opened through the desktop, and named in a message when it cannot be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Launcher.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "utilities/Help.h"

TEST(Help, TheLocalHelpOpensOrAMessageSaysWhyNot) {
    TComponentes comp;
    comp.LangPadrao = comp.Langpt;
    qv::sys::ScopedRecordingLauncher launcher;
    const QString index = qv::utilities::pastaAjuda() + QStringLiteral("/pt/index.html");
    const struct {
        const char* what;
        bool opens;          // the desktop has a program for it
        bool failsLater;     // the desktop's opener says so after the hand-over
        bool folderBlocked;  // a file stands where the help folder goes
        int handedOver;
        const char* message;  // part of the one message shown; none when empty
    } cases[] = {
        {"opened", true, false, false, 1, ""},
        {"no program opens it", false, false, false, 1, "nenhum navegador"},
        {"the opener finds no program", true, true, false, 1, "nenhum navegador"},
        {"it cannot be written", true, false, true, 0, "não pôde ser gravado"},
    };
    auto& dialogs = qvtest::dialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(qv::utilities::pastaAjuda()).removeRecursively();
        QFile::remove(qv::utilities::pastaAjuda());
        if (c.folderBlocked) {
            QFile blocker(qv::utilities::pastaAjuda());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        launcher.calls.clear();
        launcher.answer = c.opens;
        launcher.failLater = c.failsLater;
        dialogs.clearShown();
        const bool message = *c.message != '\0';
        if (message) dialogs.answerMessage(qv::dlg::Ok);
        qv::utilities::ConteudoAjudaExecute();
        QCoreApplication::processEvents();  // what the opener tells after the hand-over
        ASSERT_EQ(launcher.calls.size(), size_t(c.handedOver));
        if (c.handedOver) {
            EXPECT_EQ(launcher.calls[0].target, index);
        }
        const QStringList shown = dialogs.messagesShown();
        ASSERT_EQ(shown.size(), message ? 1 : 0) << shown.join(QLatin1Char('|')).toStdString();
        if (message) {
            EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(index)))
                << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        }
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
    }
    QFile::remove(qv::utilities::pastaAjuda());
}

// The pages are written when missing or when they differ from the program's (bytes or mode); a
// start that finds them as the program would write them writes nothing (same inode, no sync).
TEST(Help, ThePagesAreWrittenOnlyWhenTheyDiffer) {
    TComponentes comp;
    const QString page = qv::utilities::pastaAjuda() + QStringLiteral("/en/index.html");
    const auto inode = [&page] {
        struct stat st {};
        return ::stat(QFile::encodeName(page).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto bytes = [&page] {
        QFile f(page);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QDir(qv::utilities::pastaAjuda()).removeRecursively();
    ASSERT_TRUE(qv::utilities::CriarAjuda());
    const QByteArray carried = bytes();
    ASSERT_FALSE(carried.isEmpty());
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));

    ASSERT_TRUE(qv::utilities::CriarAjuda());
    EXPECT_EQ(inode(), first) << "a page as written is left as it is";

    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"changed bytes",
         [&] {
             QFile f(page);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(carried.left(carried.size() - 1) + 'x');
         }},
        {"a shorter page", [&] { ASSERT_TRUE(QFile::resize(page, carried.size() / 2)); }},
        {"a mode opened to others",
         [&] {
             ASSERT_TRUE(QFile::setPermissions(
                 page, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
         }},
        {"a missing page", [&] { ASSERT_TRUE(QFile::remove(page)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(qv::utilities::CriarAjuda());
        EXPECT_EQ(bytes(), carried);
        EXPECT_EQ(QFile::permissions(page) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
    QDir(qv::utilities::pastaAjuda()).removeRecursively();
}

// The desktop's own launcher: xdg-open gets the page and, when it ends saying that no program
// took it (here a stand-in that exits as xdg-open does without one, code 3), the message names
// the file. The test waits for the stand-in's end, not for a time.
TEST(Help, TheDesktopsOpenerFailingIsToldWithTheFile) {
    TComponentes comp;
    comp.LangPadrao = comp.Langpt;
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString got = bin.filePath(QStringLiteral("argument"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(got) + "'\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    auto& dialogs = qvtest::dialogs();
    dialogs.clearShown();
    dialogs.answerMessage(qv::dlg::Ok);
    qv::utilities::ConteudoAjudaExecute();
    const QString index = qv::utilities::pastaAjuda() + QStringLiteral("/pt/index.html");
    const bool told = QTest::qWaitFor([&] { return !dialogs.messagesShown().isEmpty(); }, 60000);
    qputenv("PATH", path);
    ASSERT_TRUE(told);
    EXPECT_EQ(dialogs.messagesShown().size(), 1);
    EXPECT_TRUE(dialogs.messagesShown()[0].contains(QDir::toNativeSeparators(index)));
    QFile argument(got);
    ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(argument.readAll()), QFileInfo(index).absoluteFilePath());
}
