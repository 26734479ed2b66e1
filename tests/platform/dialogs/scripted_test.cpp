#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include "platform/dialogs/DialogHost.h"
#include "support/TestEnv.h"

using namespace qv::dlg;

namespace {

MessageRequest ask(const QString& name, const QString& text) {
    MessageRequest r;
    r.objectName = name;
    r.caption = QStringLiteral("Quarvel");
    r.text = text;
    r.icon = Icon::Question;
    r.buttons = {{Yes, QStringLiteral("&Sim")},
                 {No, QStringLiteral("&Não")},
                 {Cancel, QStringLiteral("&Cancelar")}};
    r.defaultResult = Yes;
    r.escapeResult = Cancel;
    return r;
}

ChoiceRequest pick(const QString& name) {
    ChoiceRequest r;
    r.objectName = name;
    r.caption = QStringLiteral("Tarifa");
    r.choices = {QStringLiteral("Diária"), QStringLiteral("Pacote"), QStringLiteral("Cortesia")};
    return r;
}

// Through the program-wide host, as the program itself would show them.
TEST(ScriptedDialogHost, NamedAnswersComeBeforeKindAnswersWhichComeInOrder) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.answerMessage(No);
    s.answerMessage(QStringLiteral("confirmDelete"), Cancel);
    s.answerMessage(Yes);
    s.answerChoice(QStringLiteral("rate"), 2);
    s.answerChoice(0);
    ASSERT_EQ(s.pendingAnswers(), 5);

    EXPECT_EQ(host().message(ask(QStringLiteral("confirmDelete"), QStringLiteral("Excluir?"))),
              Cancel);
    EXPECT_EQ(host().message(ask(QStringLiteral("other"), QStringLiteral("A"))), No);
    EXPECT_EQ(host().message(ask(QString(), QStringLiteral("B"))), Yes);
    EXPECT_EQ(host().choose(pick(QStringLiteral("misc"))), 0);
    EXPECT_EQ(host().choose(pick(QStringLiteral("rate"))), 2);
    EXPECT_EQ(s.pendingAnswers(), 0);
    EXPECT_EQ(s.messagesShown(), (QStringList{"Excluir?", "A", "B"}));
}

TEST(ScriptedDialogHost, RecordsEveryDialogWithWhatItAnswered) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.answerMessage(No);
    s.answerChoice(std::nullopt);
    s.answerInput(QStringLiteral("senha-longa"));
    s.answerFiles({QStringLiteral("/tmp/a.png")});

    host().message(ask(QStringLiteral("m"), QStringLiteral("Continuar?")));
    InputRequest in;
    in.objectName = QStringLiteral("pwd");
    in.caption = QStringLiteral("Senha");
    in.prompt = QStringLiteral("Digite a senha");
    in.maxLength = 5;
    EXPECT_EQ(host().choose(pick(QStringLiteral("c"))), std::nullopt);
    EXPECT_EQ(host().input(in), QStringLiteral("senha")) << "as long as the editor allows";
    FileRequest f;
    f.caption = QStringLiteral("Foto");
    EXPECT_EQ(host().chooseFiles(f), QStringList{QStringLiteral("/tmp/a.png")});
    host().notice(QStringLiteral("Aviso"), QStringLiteral("Backup feito"));

    const auto& shown = s.shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].kind, QStringLiteral("message"));
    EXPECT_EQ(shown[0].objectName, QStringLiteral("m"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Quarvel"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Continuar?"));
    EXPECT_EQ(shown[0].items, (QStringList{"&Sim", "&Não", "&Cancelar"}));
    EXPECT_EQ(shown[0].answer, QVariant(No));
    EXPECT_EQ(shown[1].kind, QStringLiteral("choice"));
    EXPECT_EQ(shown[1].items, pick({}).choices);
    EXPECT_FALSE(shown[1].answer.isValid()) << "cancelled";
    EXPECT_EQ(shown[2].kind, QStringLiteral("input"));
    EXPECT_EQ(shown[2].text, QStringLiteral("Digite a senha"));
    EXPECT_EQ(shown[2].answer, QVariant(QStringLiteral("senha")));
    EXPECT_EQ(shown[3].kind, QStringLiteral("file"));
    EXPECT_EQ(shown[4].kind, QStringLiteral("notice"));
    EXPECT_EQ(shown[4].text, QStringLiteral("Backup feito"));
    EXPECT_EQ(s.shownOfKind(QStringLiteral("input")).size(), 1u);
    s.clearShown();
    EXPECT_TRUE(s.shown().empty());
}

TEST(ScriptedDialogHost, DialogsNobodyExpectedRaiseWithTheirKindCaptionAndText) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.answerMessage(QStringLiteral("someOtherMessage"), Yes);
    try {
        host().message(ask(QStringLiteral("m"), QStringLiteral("Apagar tudo?")));
        FAIL() << "no exception";
    } catch (const UnexpectedDialog& e) {
        const QString what = QString::fromStdString(e.what());
        EXPECT_TRUE(what.contains(QStringLiteral("message"))) << e.what();
        EXPECT_TRUE(what.contains(QStringLiteral("Quarvel"))) << e.what();
        EXPECT_TRUE(what.contains(QStringLiteral("Apagar tudo?"))) << e.what();
    }
    EXPECT_EQ(s.pendingAnswers(), 1) << "the answer for another name stays queued";

    EXPECT_THROW(host().choose(pick(QStringLiteral("c"))), UnexpectedDialog);
    EXPECT_THROW(host().input(InputRequest{}), UnexpectedDialog);
    EXPECT_THROW(host().chooseFiles(FileRequest{}), UnexpectedDialog);
    QDialog window;
    window.setObjectName(QStringLiteral("guestForm"));
    EXPECT_THROW(host().exec(window), UnexpectedDialog);
}

TEST(ScriptedDialogHost, AnswersTheDialogCannotGiveRaise) {
    ScriptedDialogHost& s = qvtest::dialogs();
    MessageRequest okOnly;
    okOnly.text = QStringLiteral("Pronto");
    okOnly.buttons = {{Ok, QStringLiteral("OK")}};
    okOnly.escapeResult = Ok;
    s.answerMessage(Yes);
    EXPECT_THROW(host().message(okOnly), UnexpectedDialog);
    s.answerChoice(3);
    EXPECT_THROW(host().choose(pick(QStringLiteral("c"))), UnexpectedDialog);
    s.answerChoice(-1);
    EXPECT_THROW(host().choose(pick(QStringLiteral("c"))), UnexpectedDialog);
    // A choice shown disabled cannot be taken; the others can, and the record keeps which were.
    ChoiceRequest some = pick(QStringLiteral("c"));
    some.disabled = {0};
    s.answerChoice(0);
    EXPECT_THROW(host().choose(some), UnexpectedDialog);
    s.answerChoice(1);
    EXPECT_EQ(host().choose(some), 1);
    EXPECT_EQ(s.shown().back().disabled, QList<int>{0});
}

TEST(ScriptedDialogHost, UnansweredDialogsGetTheirCancelAnswerWhenAllowed) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.allowUnanswered(true);
    MessageRequest m = ask(QStringLiteral("m"), QStringLiteral("?"));
    m.escapeResult = No;
    EXPECT_EQ(host().message(m), No);
    EXPECT_EQ(host().choose(pick(QStringLiteral("c"))), std::nullopt);
    EXPECT_EQ(host().input(InputRequest{}), std::nullopt);
    EXPECT_TRUE(host().chooseFiles(FileRequest{}).isEmpty());
    QDialog window;
    window.setObjectName(QStringLiteral("guestForm"));
    EXPECT_EQ(host().exec(window), QDialog::Rejected);
    EXPECT_EQ(s.shown().size(), 5u);
}

TEST(ScriptedDialogHost, ACountdownLeftToExpireAnswersItsCountdownResult) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.letCountdownExpire();
    s.answerMessage(Yes);
    MessageRequest plain = ask(QStringLiteral("plain"), QStringLiteral("Sem contagem"));
    MessageRequest timed = ask(QStringLiteral("timed"), QStringLiteral("Fechar o programa?"));
    timed.countdownSeconds = 30;
    timed.countdownResult = No;
    EXPECT_EQ(host().message(plain), Yes) << "a message without a countdown cannot run out";
    EXPECT_EQ(host().message(timed), No);
    EXPECT_EQ(s.pendingAnswers(), 0);
    EXPECT_THROW(host().message(timed), UnexpectedDialog) << "used once";
}

TEST(ScriptedDialogHost, WindowsAreAnsweredByQueueOnceThenByTheirFillerWithoutAnEventLoop) {
    ScriptedDialogHost& s = qvtest::dialogs();
    QDialog window;
    window.setObjectName(QStringLiteral("guestForm"));
    window.setWindowTitle(QStringLiteral("Hóspede"));
    auto* name = new QLineEdit(&window);
    name->setObjectName(QStringLiteral("name"));
    QSignalSpy finished(&window, &QDialog::finished);

    int fills = 0;
    s.onExec(QStringLiteral("guestForm"), [&](QDialog& d) {
        ++fills;
        d.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Ana"));
        return int(QDialog::Accepted);
    });
    s.answerExec(QStringLiteral("guestForm"), QDialog::Rejected);
    s.answerExec(QStringLiteral("otherForm"), QDialog::Accepted);

    EXPECT_EQ(host().exec(window), QDialog::Rejected);
    EXPECT_EQ(fills, 0);
    EXPECT_EQ(host().exec(window), QDialog::Accepted);
    EXPECT_EQ(host().exec(window), QDialog::Accepted) << "the filler stays";
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(name->text(), QStringLiteral("Ana"));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(finished.count(), 3) << "closed as done() closes";
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(s.pendingAnswers(), 1) << "the answer for otherForm is still queued";

    const auto windows = s.shownOfKind(QStringLiteral("window"));
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].caption, QStringLiteral("Hóspede"));
    EXPECT_EQ(windows[0].answer, QVariant(int(QDialog::Rejected)));
    EXPECT_EQ(windows[2].answer, QVariant(int(QDialog::Accepted)));
}

TEST(ScriptedDialogHost, ProgressRecordsItsChangesAndCancelsAtTheQueuedValue) {
    ScriptedDialogHost& s = qvtest::dialogs();
    s.cancelProgressAt(50);
    ProgressRequest r;
    r.objectName = QStringLiteral("backup");
    r.caption = QStringLiteral("Backup");
    r.text = QStringLiteral("Copiando...");
    r.cancellable = true;
    auto p = host().progress(r);
    EXPECT_EQ(s.pendingAnswers(), 0);
    EXPECT_TRUE(p->isOpen());
    p->setValue(10);
    EXPECT_FALSE(p->cancelled());
    p->setText(QStringLiteral("Compactando..."));
    p->setValue(50);
    EXPECT_TRUE(p->cancelled());
    p->setValue(20);
    EXPECT_TRUE(p->cancelled()) << "a cancel is not taken back";

    auto* scripted = dynamic_cast<ScriptedProgress*>(p.get());
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->values(), (std::vector<int>{10, 50, 20}));
    EXPECT_EQ(scripted->texts(), (QStringList{"Copiando...", "Compactando..."}));

    p->close();
    p->close();
    EXPECT_FALSE(p->isOpen());
    const auto shown = s.shownOfKind(QStringLiteral("progress"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].objectName, QStringLiteral("backup"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Backup"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Compactando..."));
    EXPECT_EQ(shown[0].answer, QVariant(true));

    // The next progress window is not cancelled by the earlier request.
    auto next = host().progress(r);
    next->setValue(100);
    EXPECT_FALSE(next->cancelled());
    next.reset();
    EXPECT_EQ(s.shownOfKind(QStringLiteral("progress")).back().answer, QVariant(false));
}

TEST(ScriptedDialogHost, AProgressHandleOutlivingItsRecordOrHostIsHarmless) {
    auto own = std::make_unique<ScriptedDialogHost>();
    auto p = own->progress(ProgressRequest{});
    own->clearShown();
    p->setText(QStringLiteral("after clear"));
    own->notice(QStringLiteral("n"), QStringLiteral("t"));
    ASSERT_EQ(own->shown().size(), 1u);
    EXPECT_EQ(own->shown()[0].text, QStringLiteral("t")) << "the cleared progress wrote nowhere";
    own.reset();
    p->setValue(5);
    p->close();
    EXPECT_FALSE(p->isOpen());
}

}  // namespace
