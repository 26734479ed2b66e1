#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class Options : public ::testing::Test {
protected:
    TComponentes comp;
};

const char* const OPC = "Selecione a opção desejada:";
const char* const ORD = "Selecione a ordem desejada:";

}  // namespace

// Every option list opens with the caption and the number of choices the program's texts give.
TEST_F(Options, EveryKeyOpensWithItsCaptionAndChoices) {
    struct Expect {
        const char* key;
        const char* caption;
        int choices;
    };
    const Expect table[] = {
        {"CadHospCliOPC", OPC, 2},
        {"CadProdOPC", OPC, 2},
        {"CadProdWinOPC", OPC, 7},
        {"CadFormPagtoOPC", OPC, 2},
        {"TypeCadPeople", OPC, 2},
        {"ReajusteOPC", OPC, 3},
        {"LogoffOPC", OPC, 3},
        {"RedeOPC", OPC, 4},
        {"BDOPC", OPC, 2},
        {"DecryptErrorOPC", OPC, 3},
        {"SendMailOPC", "Selecione a forma de envio do E-mail:", 2},
        {"DownloadOPC", "Selecione o programa que vai baixar o arquivo:", 2},
        {"SkinsOPC", OPC, 3},
        {"SelCobrPagOPC", OPC, 2},
        {"ExpFilterOPC", OPC, 2},
        {"SelMCli", OPC, 2},
        {"SelRegCli", OPC, 2},
        {"BackUpOPC", OPC, 2},
        {"ImportExportOPC", OPC, 2},
        {"FechEntrEditOPC", OPC, 2},
        {"ProssegExportOPC", OPC, 2},
        {"SelImgOPC", OPC, 2},
        {"PrintOPCNota", OPC, 2},
        {"ConfigImpOPC", "Opções de Impressão", 3},
        {"PrintOPC", "Opções de Relatórios:", 2},
        {"ExpArqOPC", OPC, 5},
        {"EmitArqRemessaOPC", "Selecione o layout do arquivo:", 2},
        {"ArqRemessaLayout", "Selecione o layout do arquivo:", 0},
        {"ArqRetornoLayout", "Selecione o layout do arquivo:", 0},
        {"PrintFechOPC", OPC, 22},
        {"PrintListHospOPC", ORD, 8},
        {"PrintApartOPC", ORD, 12},
        {"PrintListCategOPC", ORD, 4},
        {"PrintListProdOPC", ORD, 4},
        {"PrintApartOcupOPC", ORD, 4},
        {"PrintCtrlDiarioOPC", ORD, 8},
        {"PrintMovDiaOPC", ORD, 8},
        {"PrintListResOPC", ORD, 8},
        {"PrintListBarOPC", OPC, 5},
        {"PrintListLigOPC", OPC, 5},
        {"PrintListResAtivoOPC", OPC, 5},
        {"PrintListAniverOPC", OPC, 4},
        {"PrintHistHospOPC", ORD, 4},
        {"PrintHospOPC", OPC, 12},
        {"PrintEditRelatOPC", "Selecione o banco de dados:", 9},
        {"ImportExportListOPC", "Selecione o banco de dados:", 8},
        {"PrintProdOPC", OPC, 4},
        {"PrintMovProdOPC", OPC, 2},
        {"PrintListEtiqCliOPC", ORD, 2},
        {"CobrOPC", OPC, 5},
        {"EmitCobrOPC", OPC, 5},
        {"EmitCobrCBXDLLOPC", OPC, 8},
        {"PrintRecepOPC", OPC, 19},
        {"UseCBXDLLOPC", "Selecione a forma de preenchimento:", 2},
        {"SelCBXDLLOPC", "Selecione a listagem de cobranças:", 2},
        {"PrintOPCPagto", OPC, 4},
        {"PrintOPCPagtoCobr", OPC, 5},
        {"PrintMultApart", OPC, 3},
        {"PrintUniApart", OPC, 6},
        {"OtherFiscSystem", "Selecione o aplicativo:", 2},
        {"CheckoutExpFiscSystOPC", "Opções de Exportação:", 4},
    };
    ASSERT_EQ(std::size(table), 61u);
    EXPECT_EQ(comp.ListGroupBox.keys().size(), 61);
    for (const Expect& e : table) {
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerChoice(std::nullopt);
        EXPECT_FALSE(comp.GroupBoxDialog({.key = u8(e.key)})) << e.key;
        ASSERT_EQ(qvtest::dialogs().shown().size(), 1u) << e.key;
        const qv::dlg::Shown& s = qvtest::dialogs().shown().front();
        EXPECT_EQ(s.kind, QStringLiteral("choice"));
        EXPECT_EQ(s.objectName, u8(e.key));
        EXPECT_EQ(s.caption, u8(e.caption)) << e.key;
        EXPECT_EQ(s.items.size(), e.choices) << e.key;
        EXPECT_NE(s.iconKey, 0) << e.key;  // the option lists' own icon
    }
}

TEST_F(Options, ChoicesStandAsWrittenAndInOrder) {
    const auto choicesOf = [&](const char* key) {
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerChoice(std::nullopt);
        comp.GroupBoxDialog({.key = u8(key)});
        return qvtest::dialogs().shown().front().items;
    };
    const QStringList fech = choicesOf("PrintFechOPC");
    EXPECT_EQ(fech[0], u8("Nota de Cobrança do Hóspede"));
    EXPECT_EQ(fech[7], u8("Ficha Nacional de Registro de Hóspedes"));
    EXPECT_EQ(fech[15], u8("Ficha Nacional de Registro de Hóspedes (Editável)"));
    EXPECT_EQ(fech[16], u8("Exportar Tabela"));
    EXPECT_EQ(fech[21], u8("Emitir Boleto, Carnê ou Recibo"));
    EXPECT_EQ(choicesOf("PrintListHospOPC")[5],
              u8("Filtar Registros por Data de Nascimento e Ordenar Código"));
    EXPECT_EQ(choicesOf("SkinsOPC"),
              (QStringList{u8("Ativar Skin"), u8("Desativar Skin"), u8("Baixar Skins")}));
    EXPECT_EQ(choicesOf("PrintRecepOPC")[16], u8("Histórico de Hospedagens"));
    EXPECT_EQ(choicesOf("PrintUniApart")[4],
              u8("Nota de Cobrança Separando Pendências (Editável)"));
}

TEST_F(Options, OkStoresTheChoiceInTheSlotAskedAndCancelNothing) {
    comp.GBDItem1 = 11;
    comp.GBDItem2 = 22;
    qvtest::dialogs().answerChoice(QStringLiteral("CadHospCliOPC"), 1);
    EXPECT_TRUE(comp.GroupBoxDialog(
        {.key = QStringLiteral("CadHospCliOPC"), .slot = 1, .initialIndex = 0}));
    EXPECT_EQ(comp.GBDItem1, 1);
    EXPECT_EQ(comp.GBDItem2, 22);

    qvtest::dialogs().answerChoice(2);
    EXPECT_TRUE(comp.GroupBoxDialog({.key = QStringLiteral("ReajusteOPC"), .slot = 2}));
    EXPECT_EQ(comp.GBDItem2, 2);
    qvtest::dialogs().answerChoice(0);
    EXPECT_TRUE(comp.GroupBoxDialog(
        {.key = QStringLiteral("ReajusteOPC"), .slot = 7}));  // any other slot: 2
    EXPECT_EQ(comp.GBDItem2, 0);
    EXPECT_EQ(comp.GBDItem1, 1);

    qvtest::dialogs().answerChoice(std::nullopt);
    EXPECT_FALSE(comp.GroupBoxDialog({.key = QStringLiteral("PrintOPC"), .slot = 1}));
    qvtest::dialogs().answerChoice(std::nullopt);
    EXPECT_FALSE(comp.GroupBoxDialog({.key = QStringLiteral("PrintOPC"), .slot = 2}));
    EXPECT_EQ(comp.GBDItem1, 1);
    EXPECT_EQ(comp.GBDItem2, 0);
}

// Lists changed while the program runs: appended layout names, an emptied line (not offered,
// so the indexes count over what is shown); an unknown key can only be cancelled.
TEST_F(Options, ListsChangedAtRunTime) {
    ASSERT_TRUE(
        comp.ListGroupBox.appendChoices(QStringLiteral("ArqRemessaLayout"),
                                        {QStringLiteral("CNAB240"), QStringLiteral("CNAB400")}));
    qvtest::dialogs().answerChoice(1);
    EXPECT_TRUE(comp.GroupBoxDialog({.key = QStringLiteral("ArqRemessaLayout"), .slot = 2}));
    EXPECT_EQ(qvtest::dialogs().shown().back().items,
              (QStringList{QStringLiteral("CNAB240"), QStringLiteral("CNAB400")}));
    EXPECT_EQ(comp.GBDItem2, 1);
    for (int i = 0; i < comp.RegLang.rowCount();
         ++i)  // the engine's names are data: not registered
        EXPECT_FALSE(comp.RegLang.row(i).text[qv::ui::kLangPt].startsWith(QStringLiteral("CNAB")));
    EXPECT_EQ(comp.RegLang.row(0).text[qv::ui::kLangPt],
              QStringLiteral("Selecione o layout do arquivo:"));
    comp.ListGroupBox.resetToCaption(QStringLiteral("ArqRemessaLayout"));
    EXPECT_EQ(comp.ListGroupBox.lines(QStringLiteral("ArqRemessaLayout")).size(), 1);

    ASSERT_TRUE(comp.ListGroupBox.setLine(QStringLiteral("PrintListResOPC"), 8, QString()));
    qvtest::dialogs().answerChoice(std::nullopt);
    comp.GroupBoxDialog({.key = QStringLiteral("PrintListResOPC")});
    EXPECT_EQ(qvtest::dialogs().shown().back().items.size(), 7);

    qvtest::dialogs().answerChoice(std::nullopt);
    EXPECT_FALSE(comp.GroupBoxDialog({.key = QStringLiteral("NaoExiste")}));
    EXPECT_TRUE(qvtest::dialogs().shown().back().items.isEmpty());
}

TEST_F(Options, TranslatedListsShowTheirTranslations) {
    qv::ui::LangRow a, b;
    a.text[qv::ui::kLangPt] = u8("Selecione a opção desejada:");
    a.text[qv::ui::kLangEn] = u8("Select the option you want:");
    b.text[qv::ui::kLangPt] = u8("Cadastro Simples");
    b.text[qv::ui::kLangEn] = u8("Simple Register");
    comp.RegLang.assign({a, b});
    comp.CarregaListLang();
    comp.Assimilar = true;
    comp.ComboIndex = qv::ui::kLangEn;
    qvtest::dialogs().answerChoice(std::nullopt);
    comp.GroupBoxDialog({.key = QStringLiteral("CadHospCliOPC")});
    const qv::dlg::Shown s = qvtest::dialogs().shown().back();
    EXPECT_EQ(s.caption, u8("Select the option you want:"));
    EXPECT_EQ(s.items, (QStringList{u8("Simple Register"), u8("Cadastro Avançado")}));
}

// With the initial index out of range nothing is chosen and OK waits for a choice: the dialog
// never answers -1.
TEST_F(Options, NothingPreselectedOutOfRangeAndOkWaitsForAChoice) {
    auto previous = qv::dlg::setHost(std::make_unique<qv::dlg::QtDialogHost>());
    bool okEnabledAtFirst = true, anyChecked = true;
    // The clicks go once the dialog is on the screen (its window exposed), however long that takes.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->windowHandle() || !w->windowHandle()->isExposed()) return;
        poll.stop();
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("okButton"));
        okEnabledAtFirst = ok->isEnabled();
        anyChecked = false;
        const auto radios = w->findChildren<QRadioButton*>();
        for (QRadioButton* r : radios) anyChecked = anyChecked || r->isChecked();
        // On its mark: a radio takes the width of the list, and its blank right part is no hit.
        QTest::mouseClick(radios.at(1), Qt::LeftButton, {},
                          QPoint(radios.at(1)->height() / 2, radios.at(1)->height() / 2));
        ok->click();
        // A click that did not take closes the dialog, so that the test fails instead of waiting.
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    poll.start();
    comp.GBDItem1 = 5;
    const bool ok =
        comp.GroupBoxDialog({.key = QStringLiteral("CadHospCliOPC"), .slot = 1, .initialIndex = 9});
    qv::dlg::setHost(std::move(previous));
    EXPECT_FALSE(okEnabledAtFirst);
    EXPECT_FALSE(anyChecked);
    EXPECT_TRUE(ok);
    EXPECT_EQ(comp.GBDItem1, 1);
}

TEST_F(Options, InputEdit) {
    QString value = QStringLiteral("antes");
    qvtest::dialogs().answerInput(QStringLiteral("InputEdit"), QStringLiteral("depois"));
    EXPECT_TRUE(comp.InputEdit({.caption = QStringLiteral("Senha"),
                                .prompt = QStringLiteral("Digite:"),
                                .passwordChar = QLatin1Char('*')},
                               value));
    EXPECT_EQ(value, QStringLiteral("depois"));
    qvtest::dialogs().answerInput(std::nullopt);
    EXPECT_FALSE(comp.InputEdit({.caption = QStringLiteral("Senha")}, value));
    EXPECT_EQ(value, QStringLiteral("depois"));
    qvtest::dialogs().answerInput(QString(300, QLatin1Char('x')));
    EXPECT_TRUE(comp.InputEdit({}, value));
    EXPECT_EQ(value.size(), 255);

    // With an edit mask: the literals stay in the value only when the mask saves them.
    qvtest::dialogs().onExec(QStringLiteral("InputEdit"), [](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Edit"));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("12345678"));
        return int(QDialog::Accepted);
    });
    value.clear();
    EXPECT_TRUE(comp.InputEdit(
        {.caption = QStringLiteral("CEP"), .editMask = QStringLiteral("00000-000;0;_")}, value));
    EXPECT_EQ(value, QStringLiteral("12345678"));
    EXPECT_TRUE(comp.InputEdit(
        {.caption = QStringLiteral("CEP"), .editMask = QStringLiteral("00000-000;1;_")}, value));
    EXPECT_EQ(value, QStringLiteral("12345-678"));
}

TEST_F(Options, InputComboWithItsOwnListOrALentComboBox) {
    qvtest::dialogs().onExec(QStringLiteral("InputCombo"), [](QDialog& d) {
        d.findChild<QComboBox*>()->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(comp.InputCombo({.caption = QStringLiteral("Linguagens"),
                               .prompt = QStringLiteral("Opções:"),
                               .items = {QStringLiteral("inglês"), QStringLiteral("português")}}),
              QStringLiteral("português"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QWidget);
    auto* lent = new QComboBox;
    lent->addItems({QStringLiteral("alemão"), QStringLiteral("francês")});
    layout->addWidget(lent);
    layout->addWidget(new QWidget);
    bool insideDialog = false;
    qvtest::dialogs().onExec(QStringLiteral("InputCombo"), [&](QDialog& d) {
        insideDialog = lent->window() == &d;
        lent->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(comp.InputCombo({.caption = QStringLiteral("Linguagens"), .comboClone = lent}),
              QStringLiteral("francês"));
    EXPECT_TRUE(insideDialog);
    EXPECT_EQ(lent->parentWidget(), &form);
    EXPECT_EQ(layout->indexOf(lent), 1);

    // An error inside the dialog still gives the combo box back.
    qvtest::dialogs().onExec(QStringLiteral("InputCombo"),
                             [](QDialog&) -> int { throw std::runtime_error("falha"); });
    EXPECT_THROW(comp.InputCombo({.comboClone = lent}), std::runtime_error);
    EXPECT_EQ(lent->parentWidget(), &form);
    EXPECT_EQ(layout->indexOf(lent), 1);

    qvtest::dialogs().answerExec(QStringLiteral("InputCombo"), QDialog::Rejected);
    EXPECT_EQ(comp.InputCombo({.items = {QStringLiteral("x")}}), QString());
}
