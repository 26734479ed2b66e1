#include <gtest/gtest.h>

#include <QDialog>
#include <QStatusBar>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

// The carried dictionary holds every text the shared dialogs show: with it loaded, going through
// all of them in the base language registers no new phrase.
TEST(LangCompleteness, TheSharedDialogsRegisterNothingNew) {
    TComponentes comp;
    ASSERT_TRUE(comp.CarregaLangArquivo());
    comp.LangPadrao = comp.Langpt;
    comp.ResgataCarregaLangListas(false);
    const int rows = comp.RegLang.rowCount();
    auto& d = qvtest::dialogs();
    d.allowUnanswered(true);  // every dialog answered with its escape or cancel
    const auto registeredSince = [&] {
        QStringList out;
        for (int i = rows; i < comp.RegLang.rowCount(); ++i)
            out << comp.RegLang.row(i).text[qv::ui::kLangPt];
        return out;
    };

    for (const QString& key : comp.ListGroupBox.keys()) comp.GroupBoxDialog({.key = key});
    comp.MsgNotRelat();
    comp.MsgNotList();
    comp.MsgNotOcup();
    comp.MsgNotItem();
    comp.MsgNotPreench();
    comp.MsgConcluido();
    comp.MSGNotFileExists(QStringLiteral("x"));
    for (int kind = 0; kind <= 4; ++kind) MessageDlgTraduz(QStringLiteral("x"), kind, 0x0FFF, 5);
    comp.MessageBoxTimer(
        {.message = QStringLiteral("x"), .buttons = 0x0FFF, .seconds = 3, .showProgressBar = true});
    comp.PeriodoNomes();

    // The windows of the operations form, each built and closed.
    for (const char* name : {"InputEdit", "InputCombo", "TDateTimeDialog", "SelecionaDiaMes",
                             "TCoinSimbol", "Calculadora"})
        d.onExec(QString::fromUtf8(name), [](QDialog&) { return int(QDialog::Rejected); });
    QString value;
    comp.InputEdit({.editMask = QStringLiteral("00000-000;0;_")}, value);
    comp.InputCombo({.items = {QStringLiteral("a")}});
    comp.SelecionaData({.first = true});
    comp.SelecionaData({.first = false});
    comp.SelecionaDiaMes(true);
    comp.CoinSimbolDateFormatWin(true);
    comp.CoinSimbolDateFormatWin(false);
    comp.MenuUtilCalc();
    d.answerMessage(mrYes);
    d.answerChoice(1);
    comp.ConfigSkin();
    QStatusBar bar;
    comp.SetBarraDicas(&bar);
    comp.ApplicationEventsShowHint(QString());
    comp.ResgataCarregaLangListas(true);  // what TraduzTexto collected meanwhile

    EXPECT_EQ(registeredSince().join(QStringLiteral(" | ")).toStdString(), "");
}
