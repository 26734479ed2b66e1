#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/widgets/DbEdit.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "ui/CalculatorDialog.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class Notices : public ::testing::Test {
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
    TComponentes comp;

    QString writeSkin(const QString& name, const QString& sheet) {
        const QString path = qvtest::tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sheet.toUtf8());
        return path;
    }
};

}  // namespace

TEST_F(Notices, EveryNoticeShowsItsCaptionAndText) {
    struct Case {
        void (CompUi::*notice)();
        const char* name;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {&CompUi::MsgNotRelat, "MsgNotRelat", "Dados não encontrados!",
         "Dados não encontrados para o relatório."},
        {&CompUi::MsgNotList, "MsgNotList", "Lista Vazia", "A lista esta vazia!"},
        {&CompUi::MsgNotOcup, "MsgNotOcup", "Apartamento Vazio",
         "Não é possível realizar esta operação porque o apartamento está vazio."},
        {&CompUi::MsgNotItem, "MsgNotItem", "Item inexistente",
         "Este recurso esta em desenvolvimento, estará disponível em atualizações futuras, verique "
         "atualizações no "
         "site oficial do produto."},
        {&CompUi::MsgNotPreench, "MsgNotPreench", "Preenchimento insuficiente",
         "Preenchimento insuficiente dos campos detectado!"},
        {&CompUi::MsgConcluido, "MsgConcluido", "Operação Concluída!",
         "Operação concluída com sucesso!"},
    };
    for (const Case& c : cases) {
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(u8(c.name), mrOk);
        (comp.*c.notice)();
        ASSERT_EQ(qvtest::dialogs().shown().size(), 1u) << c.name;
        const qv::dlg::Shown& s = qvtest::dialogs().shown().front();
        EXPECT_EQ(s.caption, u8(c.caption));
        EXPECT_EQ(s.text, u8(c.text));
        EXPECT_EQ(s.items, QStringList{QStringLiteral("&OK")});
    }
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrOk);
    comp.MSGNotFileExists(QStringLiteral("/home/hotel/Skins/Azul.qss"));
    EXPECT_EQ(qvtest::dialogs().shown().front().caption, u8("Informação"));
    EXPECT_EQ(qvtest::dialogs().shown().front().text,
              u8("O arquivo /home/hotel/Skins/Azul.qss não existe!"));
}

TEST_F(Notices, SkinIsTakenOffAroundReportsAndPutBack) {
    const QString sheet = QStringLiteral("QPushButton { color: red; }");
    ASSERT_TRUE(comp.CarregaSkin(writeSkin(QStringLiteral("azul.qss"), sheet)));
    EXPECT_EQ(qApp->styleSheet(), sheet);
    comp.DesativaSkins();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    comp.DesativaSkins();  // a report inside another
    comp.AtivaSkins();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    comp.AtivaSkins();
    EXPECT_EQ(qApp->styleSheet(), sheet);
    comp.AtivaSkins();  // one too many changes nothing
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(Notices, ConfigSkinKeepsOnlyAConfirmedSkin) {
    const QString sheet = QStringLiteral("QLabel { color: blue; }");
    const QString file = writeSkin(QStringLiteral("verde.qss"), sheet);
    qv::settings::RegIniCtrl settings;

    // Kept: the settings name it.
    qvtest::dialogs().answerMessage(mrYes);  // go on
    qvtest::dialogs().answerChoice(QStringLiteral("SkinsOPC"), 0);
    qvtest::dialogs().answerFiles({file});
    qvtest::dialogs().answerMessage(QStringLiteral("MessageBoxTimer"), mrYes);
    comp.ConfigSkin();
    EXPECT_EQ(qApp->styleSheet(), sheet);
    EXPECT_EQ(settings.readString(QStringLiteral("Config"), QStringLiteral("Skin")),
              QStringLiteral("Ativo"));
    EXPECT_EQ(settings.readString(QStringLiteral("Config"), QStringLiteral("SkinPath")), file);
    EXPECT_EQ(qvtest::dialogs().shown().front().text,
              u8("Atenção, este recurso permite mudar a aparência visual do programa 'Quarvel' "
                 "usando arquivos externos "
                 "chamados Skins. Deseja continuar?"));

    // Not confirmed within the time: off again, settings empty.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerChoice(0);
    qvtest::dialogs().answerFiles({file});
    qvtest::dialogs().letCountdownExpire();
    qvtest::dialogs().answerMessage(mrOk);
    comp.ConfigSkin();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(settings.readString(QStringLiteral("Config"), QStringLiteral("Skin")).isEmpty());
    EXPECT_TRUE(
        settings.readString(QStringLiteral("Config"), QStringLiteral("SkinPath")).isEmpty());
    EXPECT_EQ(qvtest::dialogs().messagesShown().back(), u8("Desativação concluída com sucesso!"));

    // A file that is gone.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerChoice(0);
    qvtest::dialogs().answerFiles({qvtest::tempPath(QStringLiteral("sumiu.qss"))});
    qvtest::dialogs().answerMessage(mrOk);
    comp.ConfigSkin();
    EXPECT_EQ(
        qvtest::dialogs().messagesShown().back(),
        u8("O arquivo ") + qvtest::tempPath(QStringLiteral("sumiu.qss")) + u8(" não existe!"));

    // Downloading has no package behind it yet.
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerChoice(2);
    qvtest::dialogs().answerMessage(QStringLiteral("MsgNotItem"), mrOk);
    comp.ConfigSkin();
    EXPECT_EQ(qvtest::dialogs().shown().back().objectName, QStringLiteral("MsgNotItem"));

    // No at the first question ends the command.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrNo);
    comp.ConfigSkin();
    EXPECT_EQ(qvtest::dialogs().shown().size(), 1u);
}

TEST_F(Notices, HintLineShowsTheHintOrTheConnectedUser) {
    QPushButton ok;
    ok.setToolTip(QStringLiteral("Conclui o procedimento"));
    QLabel plain;
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&ok, &enter);  // no status bar yet: nothing to show, no harm

    QStatusBar bar;
    QLabel panel;
    comp.SetBarraDicas(&bar, &panel);
    comp.UserNameHook = [] { return QStringLiteral("Maria Souza"); };
    QCoreApplication::sendEvent(&ok, &enter);
    EXPECT_EQ(panel.text(), QStringLiteral("Conclui o procedimento"));
    QCoreApplication::sendEvent(&plain, &enter);
    EXPECT_EQ(panel.text(), u8("Usuário conectado: Maria Souza"));

    comp.SetBarraDicas(&bar);  // without a panel: the bar's message
    QCoreApplication::sendEvent(&ok, &enter);
    EXPECT_EQ(bar.currentMessage(), QStringLiteral("Conclui o procedimento"));
}

TEST_F(Notices, CalculatorComputesAndGivesTheAmount) {
    qv::ui::CalculatorDialog calc(0);
    const auto press = [&](const QString& keys) {
        for (const QChar k : keys) calc.press(QString(k));
    };
    press(QStringLiteral("12.5*2="));
    EXPECT_EQ(calc.value(), 25.0);
    EXPECT_EQ(calc.displayText(), QStringLiteral("25"));
    press(QStringLiteral("C200+10%="));
    EXPECT_EQ(calc.value(), 220.0);
    press(QStringLiteral("C7/0="));
    EXPECT_EQ(calc.displayText(), QStringLiteral("Erro"));
    press(QStringLiteral("C1.5"));
    EXPECT_EQ(calc.displayText(), QStringLiteral("1,5"));  // the program's decimal separator

    // As the money editor's calculator: OK finishes the pending operation.
    EXPECT_TRUE(qv::widgets::DbMoneyEdit::hasCalculatorHook());
    qvtest::dialogs().onExec(QStringLiteral("Calculadora"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Calculadora"));
        auto& c = static_cast<qv::ui::CalculatorDialog&>(d);
        c.press(QStringLiteral("+"));
        c.press(QStringLiteral("5"));
        d.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        return d.result();
    });
    const auto amount = comp.Calculadora(100);
    ASSERT_TRUE(amount);
    EXPECT_EQ(*amount, 105.0);
    qvtest::dialogs().answerExec(QStringLiteral("Calculadora"), QDialog::Rejected);
    EXPECT_FALSE(comp.Calculadora(100));
}
