/*
 * Exercises the users component's internal messages under a fixture with a fixed clock and three
 * users. The first test covers announcing new messages, and the second covers the window's new,
 * reply and delete buttons. Helpers find message windows among the top-level widgets by object
 * name and press buttons by object name, checking first that they exist and are enabled. Instead
 * of waiting, the tests move the clock by hand and emit the message timer's timeout signal
 * directly. TearDown deletes any leftover window before the base fixture is torn down.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "platform/system/Clock.h"
#include "shell/users/Mensagens.h"
#include "shell/users/UcFixture.h"

using namespace uctest;
using qv::uc::JanelaMensagens;

namespace {

// Collects every top-level JanelaMensagens named "UCMensagens"; the tests use the size of this
// list to check that a second window was never opened.
QList<JanelaMensagens*> janelas() {
    QList<JanelaMensagens*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* j = qobject_cast<JanelaMensagens*>(w);
            j && j->objectName() == QLatin1String("UCMensagens"))
            out << j;
    return out;
}

// Returns null for zero windows and also for more than one, so an ASSERT_NE on the result also
// checks that the window is unique.
JanelaMensagens* janela() {
    const auto js = janelas();
    return js.size() == 1 ? js.first() : nullptr;
}

QTreeWidget* lista(JanelaMensagens* j) {
    return j->findChild<QTreeWidget*>(QStringLiteral("ListaMensagens"));
}

// A fatal assertion in this void helper ends only the helper, not the calling test; a missing or
// disabled button is still reported with its name.
void clica(QWidget* w, const char* botao) {
    auto* b = w->findChild<QAbstractButton*>(QLatin1String(botao));
    ASSERT_NE(b, nullptr) << botao;
    ASSERT_TRUE(b->isEnabled()) << botao;
    b->click();
}

}  // namespace

class Mensagens : public UcTest {
protected:
    void SetUp() override {
        UcTest::SetUp();
        // Pins the clock to 09:00, so a message sent now is stamped "202405100900". The test later
        // advances it by 120 and then 180 seconds, which gives 09:05.
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(9, 0, 0)));
        ana = novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
        bia = novoUsuario(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1"));
        cris = novoUsuario(QStringLiteral("Cris"), QStringLiteral("cris"), QStringLiteral("c1"));
    }
    void TearDown() override {
        // The windows are deleted before the base teardown runs, so none outlives the fixture's
        // database and component.
        for (auto* j : janelas()) delete j;
        UcTest::TearDown();
    }
    // The column name is spliced into the SQL text and only the message id is bound, so callers
    // pass fixed column names.
    QVariant campo(const char* coluna, qint64 idMsg) {
        return db->scalar(
            QStringLiteral("SELECT %1 FROM UCTabMSGs WHERE IdMsg = ?").arg(QLatin1String(coluna)),
            {idMsg});
    }
    // Filled by SetUp with the ids returned by novoUsuario.
    qint64 ana = 0, bia = 0, cris = 0;
};

TEST_F(Mensagens, AMessageIsAnnouncedToItsRecipientAndReceivedWhenOpened) {
    QTimer* timer = uc->MessageTimer();
    uc->SetMessagesActive(true);
    // The timer only runs while someone is logged in and messages are active.
    EXPECT_FALSE(timer->isActive());  // nobody logged in
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);

    // An unknown recipient is refused and stores nothing, so the accepted message below is the
    // first row, IdMsg 1.
    EXPECT_FALSE(uc->EnviaMensagem(999, QStringLiteral("x"), QStringLiteral("y")));
    ASSERT_TRUE(
        uc->EnviaMensagem(bia, QStringLiteral("Reserva"), QStringLiteral("Quarto 12 às 14h")));
    EXPECT_EQ(campo("UsrFrom", 1).toLongLong(), ana);
    EXPECT_EQ(campo("UsrTo", 1).toLongLong(), bia);
    EXPECT_EQ(campo("DtSend", 1).toString(), QStringLiteral("202405100900"));
    EXPECT_TRUE(campo("DtReceive", 1).isNull());
    // The sender's own outgoing message is not counted for them.
    EXPECT_EQ(uc->CheckMessages(), 0);  // nothing for the sender
    uc->Logoff();
    EXPECT_FALSE(timer->isActive());

    qv::sys::Clock::advance(120);
    ASSERT_TRUE(entra(QStringLiteral("bia"), QStringLiteral("b1")));
    EXPECT_TRUE(timer->isActive());
    dialogs().clearShown();
    // Emitting timeout directly stands in for the 60000 ms interval elapsing.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));  // the minute has passed
    auto avisos = dialogs().shownOfKind(QStringLiteral("notice"));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].caption, QStringLiteral("Nova mensagem"));
    EXPECT_TRUE(avisos[0].text.contains(QStringLiteral("Ana")));
    EXPECT_TRUE(avisos[0].text.contains(QStringLiteral("Reserva")));
    JanelaMensagens* j = janela();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->isVisible());
    ASSERT_EQ(lista(j)->topLevelItemCount(), 1);
    QTreeWidgetItem* item = lista(j)->topLevelItem(0);
    // The dot marks an unread entry; it is cleared once the message is opened.
    EXPECT_EQ(item->text(0), QStringLiteral("●"));
    EXPECT_EQ(item->text(1), QStringLiteral("Ana"));
    EXPECT_EQ(item->text(2), QStringLiteral("Reserva"));
    EXPECT_EQ(item->text(3), QStringLiteral("10/05/2024 09:00"));
    // Announced once; not received until opened.
    EXPECT_EQ(uc->CheckMessages(), 0);
    EXPECT_EQ(dialogs().shownOfKind(QStringLiteral("notice")).size(), 1u);
    EXPECT_TRUE(campo("DtReceive", 1).isNull());

    // Another workstation writes while the window is open.
    qv::uc::UserControl outra;
    // A second UserControl logged in as cris on the same database plays the other workstation.
    outra.Conexao = [this] { return db.get(); };
    outra.AutoLogin = {QStringLiteral("cris"), QStringLiteral("c1"), true};
    ASSERT_TRUE(outra.Execute());
    ASSERT_TRUE(outra.EnviaMensagem(bia, QStringLiteral("Toalhas"), QStringLiteral("Faltam no 7")));
    // Only the new message is counted, because message 1 was already announced. The open window is
    // refreshed rather than a second one being created.
    EXPECT_EQ(uc->CheckMessages(), 1);
    EXPECT_EQ(janelas().size(), 1);
    EXPECT_EQ(lista(j)->topLevelItemCount(), 2);

    qv::sys::Clock::advance(180);
    // Opening a message stamps DtReceive on that message alone: 09:00 plus 120 and 180 seconds
    // gives "202405100905". Message 2 stays unreceived.
    EXPECT_TRUE(j->Seleciona(1));
    EXPECT_EQ(campo("DtReceive", 1).toString(), QStringLiteral("202405100905"));
    EXPECT_TRUE(campo("DtReceive", 2).isNull());
    EXPECT_EQ(j->findChild<QPlainTextEdit*>(QStringLiteral("TextoMensagem"))->toPlainText(),
              QStringLiteral("Quarto 12 às 14h"));
    QTreeWidgetItem* lida = lista(j)->currentItem();
    EXPECT_EQ(lida->text(2), QStringLiteral("Reserva"));
    EXPECT_TRUE(lida->text(0).isEmpty());

    // Switching messages off stops the timer. It is switched back on so that Logoff below is seen
    // to stop the timer and close the window by itself.
    uc->SetMessagesActive(false);
    EXPECT_FALSE(timer->isActive());
    uc->SetMessagesActive(true);
    uc->Logoff();
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(janelas().isEmpty());
}

TEST_F(Mensagens, TheWindowWritesRepliesAndDeletes) {
    // Message 1 is inserted directly from ana to bia, so bia's inbox starts with one entry without
    // going through EnviaMensagem.
    db->exec(QStringLiteral("INSERT INTO UCTabMSGs (IdMsg, UsrFrom, UsrTo, Subject, Msg, DtSend) "
                            "VALUES (1, ?, ?, 'Reserva', 'Quarto 12', '202405090800')"),
             {ana, bia});
    ASSERT_TRUE(entra(QStringLiteral("bia"), QStringLiteral("b1")));
    uc->ShowMessages();
    // A second ShowMessages call reuses the open window.
    uc->ShowMessages();
    ASSERT_EQ(janelas().size(), 1);
    JanelaMensagens* j = janela();
    ASSERT_EQ(j->Caixa().size(), 1);

    // A new message: the recipient is chosen among the others; an empty text is refused.
    int vez = 0;
    bool semEscolha = false, semSiMesma = false;
    dialogs().onExec(QStringLiteral("UCNovaMensagem"), [&](QDialog& d) {
        auto* para = d.findChild<QComboBox*>(QStringLiteral("ComboPara"));
        if (vez++ == 0) {
            semEscolha = para->currentIndex() == -1;
            // The sender herself must not be offered as a recipient.
            semSiMesma = para->findData(bia) == -1;
            para->setCurrentIndex(para->findData(cris));
            escreve(d, "EditAssunto", QStringLiteral("Oi"));
        } else {
            d.findChild<QPlainTextEdit*>(QStringLiteral("EditMensagem"))
                ->setPlainText(QStringLiteral("Tudo certo?"));
        }
        return int(QDialog::Accepted);
    });
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    clica(j, "BtnNova");
    EXPECT_EQ(vez, 2);
    EXPECT_TRUE(semEscolha);
    EXPECT_TRUE(semSiMesma);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{QStringLiteral("Digite a mensagem!")});
    // The new message is row 2 and the reply below is row 3.
    EXPECT_EQ(campo("UsrTo", 2).toLongLong(), cris);
    EXPECT_EQ(campo("Subject", 2).toString(), QStringLiteral("Oi"));
    EXPECT_EQ(campo("Msg", 2).toString(), QStringLiteral("Tudo certo?"));

    // The reply goes to the sender under the same subject.
    lista(j)->setCurrentItem(lista(j)->topLevelItem(0));
    dialogs().onExec(QStringLiteral("UCNovaMensagem"), [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("ComboPara"))->currentData().toLongLong(),
                  ana);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("EditAssunto"))->text(),
                  QStringLiteral("RE: Reserva"));
        d.findChild<QPlainTextEdit*>(QStringLiteral("EditMensagem"))
            ->setPlainText(QStringLiteral("Confirmado"));
        return int(QDialog::Accepted);
    });
    clica(j, "BtnResponder");
    EXPECT_EQ(campo("UsrTo", 3).toLongLong(), ana);
    EXPECT_EQ(campo("Subject", 3).toString(), QStringLiteral("RE: Reserva"));

    // Deleting asks first.
    dialogs().answerMessage(QStringLiteral("UCExcluiMensagem"), qv::dlg::No);
    clica(j, "BtnExcluir");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabMSGs WHERE IdMsg = 1")), 1);
    dialogs().answerMessage(QStringLiteral("UCExcluiMensagem"), qv::dlg::Yes);
    clica(j, "BtnExcluir");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabMSGs WHERE IdMsg = 1")), 0);
    // Deleting removes only the received message; rows 2 and 3, which bia sent, remain.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabMSGs")), 2);  // the ones sent stay
    EXPECT_TRUE(j->Caixa().isEmpty());
    // With the inbox empty, the delete button is disabled.
    EXPECT_FALSE(j->findChild<QAbstractButton*>(QStringLiteral("BtnExcluir"))->isEnabled());

    // Closed, it is gone; shown again, it is a new one.
    j->close();
    // The closed window is only destroyed once deferred deletions are processed, so they are
    // flushed before the window list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janelas().isEmpty());
    uc->ShowMessages();
    EXPECT_EQ(janelas().size(), 1);
}
