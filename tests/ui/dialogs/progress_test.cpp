#include <gtest/gtest.h>

#include <QWidget>
#include <stdexcept>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/MainWindowStandIn.h"
#include "support/TestEnv.h"

namespace {

class Progress : public ::testing::Test {
protected:
    void SetUp() override { main.show(); }
    void TearDown() override { EventHandlers::CloseDialogProgress(); }
    qvtest::MainWindowStandIn main;
};

}  // namespace

TEST_F(Progress, OpenAdvanceClose) {
    ShowDialogProgress(false, false, false, false);
    ASSERT_TRUE(DialogProgress::isOpen());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(DialogProgress::canceled());
    DialogProgress::setCaption(QStringLiteral("Carregando Informações..."));
    DialogProgress::setText(QStringLiteral("Registros restantes: 5"));
    DialogProgress::setMax(10);
    DialogProgress::setPosition(5);
    EXPECT_EQ(DialogProgress::position(), 5);
    EXPECT_EQ(DialogProgress::max(), 10);

    ShowDialogProgress(false, false, false, false);  // again while open: the same window
    EXPECT_EQ(qvtest::dialogs().shownOfKind(QStringLiteral("progress")).size(), 1u);
    EXPECT_EQ(DialogProgress::position(), 5);

    EventHandlers::CloseDialogProgress();
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(DialogProgress::canceled());  // the flag the close leaves
    const auto shown = qvtest::dialogs().shownOfKind(QStringLiteral("progress"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].objectName, QStringLiteral("DialogProgressForm"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Carregando Informações..."));
    EXPECT_EQ(shown[0].text, QStringLiteral("Registros restantes: 5"));
    EXPECT_EQ(main.busy, (std::vector<bool>{true, true, false}));

    ShowDialogProgress(false, false, false, false);
    EXPECT_FALSE(DialogProgress::canceled());  // cleared by the next opening
}

TEST_F(Progress, CancelClosesTheDialogAndRaisesTheFlag) {
    qvtest::dialogs().cancelProgressAt(40);
    ShowDialogProgress(true, false, false, false);
    DialogProgress::setPosition(20);
    EXPECT_FALSE(DialogProgress::canceled());
    DialogProgress::setPosition(40);
    EXPECT_TRUE(DialogProgress::canceled());
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(Progress, MainWindowComesBackWhenTheWorkThrows) {
    EXPECT_THROW(
        {
            DialogProgressScope scope;
            DialogProgress::setPosition(10);
            EXPECT_FALSE(main.isEnabled());
            throw std::runtime_error("work failed");
        },
        std::runtime_error);
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(Progress, ClosingWithNoDialogOnlySetsTheFlags) {
    main.setEnabled(false);  // disabled by something else: not ours to enable
    EventHandlers::CloseDialogProgress();
    EXPECT_TRUE(DialogProgress::canceled());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
}

// A mail asked for is sent on the dialog's first paint, which closes the dialog; without a mail
// account it fails, silently when asked (the mailer's own tests send through a stand-in server).
TEST_F(Progress, AMailAskedForClosesTheDialog) {
    ShowDialogProgress({.cancelable = false,
                        .modal = true,
                        .sendMail = true,
                        .silent = true,
                        .subject = QStringLiteral("Assunto"),
                        .body = QStringLiteral("Corpo"),
                        .attachment = QStringLiteral("/tmp/a.pdf"),
                        .recipients = QStringLiteral("a@b.c"),
                        .from = QStringLiteral("d@e.f")});
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
}
