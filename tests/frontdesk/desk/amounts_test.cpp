// The amount edits: the totals refreshed from the lines, which totals may be typed, the key rule,
// the buttons that open the lines behind a total.
#include <QApplication>
#include <QTest>

#include "DeskFixture.h"
#include "frontdesk/windows/AmountEdit.h"

using namespace desktest;
using qv::frontdesk::AmountEdit;

namespace {

class Valores : public Desk {
protected:
    QStringList semDireito;

    void SetUp() override {
        Desk::SetUp();
        comp.MenuItemEnabledHook = [this](const QString& item) {
            return !semDireito.contains(item);
        };
        login();
        savedStay("000001", "000001", "000001");
    }
    void TearDown() override {
        comp.MenuItemEnabledHook = nullptr;
        Desk::TearDown();
    }

    // The check-in window's edit of a field, on the open stay.
    AmountEdit& edit(int number, const char* field) {
        AmountEdit* e = front().EditValor(number);
        EXPECT_NE(e, nullptr);
        e->setDataSource(&dm.DsTBEntr);
        e->setDataField(u8(field));
        return *e;
    }
    void openStay() {
        dm.TBEntr.open();
        ASSERT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), u8("000001")));
    }
    void line(const char* table, Values values) {
        QVariantMap v;
        for (const auto& [k, x] : values) v.insert(u8(k), x);
        insert(table, v);
    }
    static QColor textColour(const QWidget& w) { return w.palette().color(QPalette::Text); }
};

const QColor kCinza(83, 83, 83);

}  // namespace

// Surcharges 12 and 8 and a discount of 5 make 15, and with three lines the total may not be
// typed: read-only and grey. One pending line may be typed over; a second one locks it.
TEST_F(Valores, CalcEditTakesTheTotalsFromTheLines) {
    line("ACREDESC", {{"CODENTRADA", u8("000001")}, {"VALOR", 12}, {"TIPO", 1}});
    line("ACREDESC", {{"CODENTRADA", u8("000001")}, {"VALOR", 8}, {"TIPO", 1}});
    line("ACREDESC", {{"CODENTRADA", u8("000001")}, {"VALOR", 5}, {"TIPO", 0}});
    line("PAGPEND", {{"CODENTRADA", u8("000001")}, {"VALOR", 7}, {"PAGO", 0}});
    openStay();
    AmountEdit& acre = edit(73, "ENT_DESCACRESCGERAL");
    AmountEdit& pend = edit(130, "ENT_PAGPEND");

    desk().CalcEdit();
    qv::db::Dataset& e = dm.TBEntr;
    EXPECT_EQ(e.field(u8("ENT_DESCACRESCGERAL")).asFloat(), 15);
    EXPECT_EQ(e.field(u8("ENT_PAGPEND")).asFloat(), 7);
    EXPECT_EQ(e.field(u8("ENT_TOTALGERAL")).asFloat(),
              e.field(u8("ENT_SUBTOTAL")).asFloat() + 15 + 7);
    EXPECT_TRUE(front().EditValorReadOnly(73));
    EXPECT_TRUE(acre.isReadOnly());
    EXPECT_EQ(textColour(acre), kCinza);
    EXPECT_FALSE(front().EditValorReadOnly(130));
    EXPECT_FALSE(pend.isReadOnly());
    EXPECT_EQ(textColour(pend), QApplication::palette().color(QPalette::WindowText));

    line("PAGPEND", {{"CODENTRADA", u8("000001")}, {"VALOR", 3}, {"PAGO", 0}});
    desk().CalcEdit();
    EXPECT_EQ(e.field(u8("ENT_PAGPEND")).asFloat(), 10);
    EXPECT_TRUE(pend.isReadOnly());
    EXPECT_EQ(textColour(pend), kCinza);
}

// A reservation counts only its own lines, not the copies a stay took over.
TEST_F(Valores, AReservationCountsOnlyItsOwnLines) {
    reservation("000001", "000001", "000001", familia);
    line("ACREDESC", {{"CODRESERVA", u8("000001")}, {"VALOR", 10}, {"TIPO", 1}});
    line("ACREDESC",
         {{"CODRESERVA", u8("000001")}, {"CODENTRADA", u8("000001")}, {"VALOR", 10}, {"TIPO", 1}});
    dm.TBRes.open();
    ASSERT_TRUE(dm.TBRes.locate(u8("RES_CODRESERVA"), u8("000001")));
    desk().CalcEdit();
    EXPECT_EQ(dm.TBRes.field(u8("RES_DESCACRESC")).asFloat(), 10);
    EXPECT_FALSE(front().EditValorReadOnly(85));
}

// A digit or a comma typed into a locked total opens its lines, after the gate of its command;
// another key does nothing there, and an editable total takes the digit.
TEST_F(Valores, TheKeyRule) {
    line("ACREDESC", {{"CODENTRADA", u8("000001")}, {"VALOR", 12}, {"TIPO", 1}});
    line("ACREDESC", {{"CODENTRADA", u8("000001")}, {"VALOR", 8}, {"TIPO", 1}});
    openStay();
    AmountEdit& acre = edit(73, "ENT_DESCACRESCGERAL");
    AmountEdit& pend = edit(130, "ENT_PAGPEND");
    desk().CalcEdit();
    ASSERT_TRUE(acre.isReadOnly());
    ASSERT_FALSE(pend.isReadOnly());
    const QString acreText = acre.text();

    // Without the right: refused.
    semDireito = {u8("MDescAcres")};
    dialogs().answerMessage(mrOk);
    QTest::keyClick(&acre, Qt::Key_5);
    EXPECT_EQ(messages(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_EQ(acre.text(), acreText);

    // With it: the surcharge lines of the stay, then the total from them.
    semDireito.clear();
    dialogs().clearShown();
    log.clear();
    QString filter;
    dialogs().onExec(u8("BuscAcreDesc"), [&](QDialog&) {
        filter = dm.TBAcreDesc.filter();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&acre, Qt::Key_Comma);
    EXPECT_EQ(dialogs().shownOfKind(u8("window")).size(), 1u);
    EXPECT_EQ(filter, u8("CODENTRADA = '000001'"));
    EXPECT_TRUE(dm.TBAcreDesc.filter().isEmpty());
    EXPECT_EQ(log, QStringList{u8("0:Acessou o botão \"Descontos/Acréscimos\" o usuário: joao "
                                  "nome: João Silva")});

    // Other keys, and an editable total, are left to the edit.
    dialogs().clearShown();
    QTest::keyClick(&acre, Qt::Key_X);
    pend.setFocus();
    QTest::keyClick(&pend, Qt::Key_5);
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(pend.text().contains(u8("5")));
}

// The lines of a stay not saved yet cannot be opened: the user is offered to save it first, and
// Yes saves it without opening the lines.
TEST_F(Valores, ARecordNotSavedIsOfferedToBeSavedFirst) {
    const QString pergunta =
        u8("É impossível inserir dados de 'Consumo' enquanto este registro "
           "não estiver gravado! Deseja gravar este registro agora?");
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        dialogs().clearShown();
        if (!dm.TBEntr.isEditing()) newStay("000002", "000002");
        dialogs().answerMessage(answer);
        front().EditValor(77)->buttonAction()->trigger();
        EXPECT_EQ(messages(), QStringList{pergunta});
        EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), answer == mrYes ? 2 : 1);
    }
}

// The check-out window's buttons pass the same gate as the check-in window's, recompute the
// closing's total from its lines and keep its text for the check-out.
TEST_F(Valores, TheClosingButtonsPassTheGateAndKeepTheirTotals) {
    line("BAR", {{"BAR_CONTROLE", 1},
                 {"BAR_CODENTRADA", u8("000001")},
                 {"BAR_CODPRODUTO", u8("P1")},
                 {"BAR_VALORTOTAL", 30}});
    line("BAR", {{"BAR_CONTROLE", 2},
                 {"BAR_CODENTRADA", u8("000001")},
                 {"BAR_CODPRODUTO", u8("P2")},
                 {"BAR_VALORTOTAL", 12.5}});
    line("PAGPEND", {{"CODENTRADA", u8("000001")}, {"VALOR", 20}, {"PAGO", 1}});
    qv::db::Dataset& f = dm.TBFechEntr;
    f.open();
    ASSERT_TRUE(f.locate(u8("ENT_CODENTRADA"), u8("000001")));
    f.edit();

    semDireito = {u8("MConsumo")};
    dialogs().answerMessage(mrOk);
    front().EditValor31ButtonClick();
    EXPECT_EQ(messages(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(front().BarTotal.isEmpty());

    semDireito.clear();
    log.clear();
    dialogs().answerExec(u8("BuscPagPend"), QDialog::Rejected);
    front().EditValor31ButtonClick();
    front().EditValor133ButtonClick();
    EXPECT_EQ(f.field(u8("ENT_TOTALBAR")).asFloat(), 42.5);
    EXPECT_EQ(front().BarTotal, u8("42.5"));
    EXPECT_EQ(f.field(u8("ENT_PAGADIANT")).asFloat(), 20);
    EXPECT_EQ(front().PagAdiantTotal, u8("20"));
    EXPECT_EQ(log, (QStringList{u8("0:Acessou o botão \"Consumo\" na \"Recepção\" o usuário: joao "
                                   "nome: João Silva"),
                                u8("0:Acessou o botão \"Adiantamentos\" na \"Recepção\" o usuário: "
                                   "joao nome: João Silva")}));
}
