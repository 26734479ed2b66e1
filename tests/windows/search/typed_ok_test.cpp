// Every way to OK of a plain dialog and of a search window (a click, Enter, the accelerator)
// first ends the editor being typed in: a value typed without Tab is what the dialog answers,
// a refused date or a text not found is told and the window stays open, nothing answered.
#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QTest>
#include <QTimer>

#include "SearchFixture.h"
#include "finance/billing/BillingLedger.h"
#include "platform/format/Format.h"
#include "platform/widgets/DateTyping.h"
#include "support/Accelerator.h"
#include "windows/search/ValuesDialog.h"

using namespace searchtest;

namespace {

enum class Way { Mouse, Enter, Accelerator };
constexpr Way kWays[] = {Way::Mouse, Way::Enter, Way::Accelerator};

std::string wayName(Way w) {
    return w == Way::Mouse ? "mouse" : w == Way::Enter ? "Enter" : "Alt+O";
}

// The window shown and active, the editor's whole text typed over without leaving it.
void typeOver(QDialog& d, QWidget* editor, const char* typed) {
    d.show();
    QApplication::setActiveWindow(&d);
    editor->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) spin->selectAll();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    QTest::keyClicks(editor, QString::fromUtf8(typed));
}

// OK pressed as the clerk would, the focus still in `editor`.
void pressOk(Way way, QWidget* editor, QPushButton* ok) {
    switch (way) {
        case Way::Mouse:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case Way::Enter:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Way::Accelerator:
            qvtest::clickByAccelerator(editor, ok, Qt::Key_O);
            break;
    }
}

QPushButton* okOf(QDialog& d) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&OK")) return b;
    return nullptr;
}

class TypedOk : public Busca {
protected:
    void SetUp() override {
        Busca::SetUp();
        dialogs().allowUnanswered(true);  // a refusal's message is answered OK
    }
    void TearDown() override {
        dialogs().onEveryExec({});
        Busca::TearDown();
    }

    // Runs `open` with the window named `window` answered by typing `typed` into its editor
    // named `editor` and pressing OK by `way`; true when the window closed accepted. The
    // messages shown meanwhile in `told`.
    bool typedThenOk(const char* window, const char* editor, const char* typed, Way way,
                     const std::function<void()>& open, QStringList& told) {
        bool accepted = false, ran = false;
        dialogs().clearShown();
        dialogs().onExec(u8(window), [&](QDialog& d) {
            ran = true;
            QWidget* e = d.findChild<QWidget*>(u8(editor));
            QPushButton* ok = okOf(d);
            EXPECT_TRUE(e && ok) << editor;
            if (!e || !ok) return int(QDialog::Rejected);
            typeOver(d, e, typed);
            pressOk(way, e, ok);
            accepted = !d.isVisible() && d.result() == QDialog::Accepted;
            if (d.isVisible()) d.reject();
            return d.result();
        });
        open();
        EXPECT_TRUE(ran) << window;
        told = dialogs().messagesShown();
        return accepted;
    }
};

// A date refused as its digit is typed (a month 13: never January), told at once with the old
// date back; a date refused when its edit ends (a year of three digits), told at OK.
const char* const kRefusedTyping = "16/13";
const char* const kRefusedAtOk = "05/01/202";

enum class Outcome {
    Taken,          // answered as typed, nothing told
    RefusedTyping,  // told while typed; OK answers the old value
    RefusedAtOk,    // told at OK; the window stays open, nothing answered
};

}  // namespace

// The billing values dialog: an amount or a date typed and OK at once is what it answers; a
// refused date is told, the dialog stays open and answers nothing.
TEST_F(TypedOk, TheValuesDialogAnswersWhatWasTyped) {
    qv::fmt::current().currencyFormat = 0;
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    const qv::search::CobrancaValores antes{
        QDate(2026, 12, 1), 5000, QDate(2026, 12, 20), 0, {}, {}};
    struct Case {
        const char* editor;
        const char* typed;
        Outcome outcome;
        qint64 cobrado;
        QDate vencimento;
    };
    const Case cases[] = {
        {"cobrado", "150,50", Outcome::Taken, 15050, QDate(2026, 12, 20)},
        {"vencimento", "05/01/2027", Outcome::Taken, 5000, QDate(2027, 1, 5)},
        {"vencimento", kRefusedTyping, Outcome::RefusedTyping, 5000, QDate(2026, 12, 20)},
        {"vencimento", "31/04", Outcome::RefusedTyping, 5000, QDate(2026, 12, 20)},
        {"vencimento", kRefusedAtOk, Outcome::RefusedAtOk, 0, {}},
    };
    for (const Case& c : cases) {
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.typed) + " by " + wayName(way));
            std::optional<qv::search::CobrancaValores> answered;
            bool stayedOpen = false;
            dialogs().clearShown();
            dialogs().onExec(u8("EditaValoresCobranca"), [&](QDialog& d) {
                auto& v = static_cast<qv::search::ValuesDialog&>(d);
                QWidget* e = QByteArray(c.editor) == "cobrado" ? static_cast<QWidget*>(v.cobrado)
                                                               : v.vencimento;
                typeOver(d, e, c.typed);
                pressOk(way, e, okOf(d));
                stayedOpen = d.isVisible();
                if (stayedOpen) d.reject();
                return d.result();
            });
            answered = qv::search::ValuesDialog::edit(antes, {});
            if (c.outcome != Outcome::RefusedAtOk) {
                ASSERT_TRUE(answered);
                EXPECT_EQ(answered->cobrado, c.cobrado);
                EXPECT_EQ(answered->vencimento, c.vencimento);
                EXPECT_EQ(dialogs().messagesShown().size(), c.outcome == Outcome::Taken ? 0 : 1);
            } else {
                EXPECT_TRUE(stayedOpen) << "the dialog stays open";
                EXPECT_FALSE(answered) << "nothing answered";
                EXPECT_EQ(dialogs().messagesShown().size(), 1);
            }
        }
    }
}

// The recurring-charge dialog: its amount and due date typed and OK at once are the charge it
// answers; a refused due date keeps it open and answers nothing.
TEST_F(TypedOk, TheRecurringChargeDialogAnswersWhatWasTyped) {
    qv::fmt::current().currencyFormat = 0;
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    qv::billing::RecurringCharge proposta;
    proposta.registro = QDate(2026, 12, 10);
    proposta.valor = 10000;
    proposta.vencimento = QDate(2026, 12, 12);
    proposta.periodo = 3;
    proposta.emissoes = 2;
    struct Case {
        const char* editor;
        const char* typed;
        Outcome outcome;
        qint64 valor;
        QDate vencimento;
    };
    const Case cases[] = {
        {"WinReCobrValCobr", "200,75", Outcome::Taken, 20075, QDate(2026, 12, 12)},
        {"WinReCobrDataVenc", "15/01/2027", Outcome::Taken, 10000, QDate(2027, 1, 15)},
        {"WinReCobrDataVenc", kRefusedTyping, Outcome::RefusedTyping, 10000, QDate(2026, 12, 12)},
        {"WinReCobrDataVenc", kRefusedAtOk, Outcome::RefusedAtOk, 0, {}},
        {"WinReCobrValCobr", "0", Outcome::RefusedAtOk, 0, {}},  // the dialog's own check
    };
    for (const Case& c : cases) {
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.typed) + " by " + wayName(way));
            std::optional<qv::billing::RecurringCharge> answered;
            QStringList told;
            const bool accepted = typedThenOk(
                "TWinReCobr", c.editor, c.typed, way,
                [&] { answered = qv::billing::WinReCobrDialog(proposta, QDate(2026, 12, 10)); },
                told);
            if (c.outcome != Outcome::RefusedAtOk) {
                EXPECT_TRUE(accepted);
                ASSERT_TRUE(answered);
                EXPECT_EQ(answered->valor, c.valor);
                EXPECT_EQ(answered->vencimento, c.vencimento);
                EXPECT_EQ(told.size(), c.outcome == Outcome::Taken ? 0 : 1);
            } else {
                EXPECT_FALSE(accepted) << "the dialog stays open";
                EXPECT_FALSE(answered);
                EXPECT_EQ(told.size(), 1);
            }
        }
    }
}

// The date-asking dialog: a date typed and OK at once is the date asked; a refused one keeps it
// open and answers none.
TEST_F(TypedOk, TheDateDialogAnswersWhatWasTyped) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    struct Case {
        const char* typed;
        Outcome outcome;
        QDate answered;  // invalid: none
    };
    const Case cases[] = {{"20/12/2026", Outcome::Taken, QDate(2026, 12, 20)},
                          {kRefusedTyping, Outcome::RefusedTyping, QDate(2026, 12, 10)},
                          {kRefusedAtOk, Outcome::RefusedAtOk, {}}};
    for (const Case& c : cases) {
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.typed) + " by " + wayName(way));
            QDateTime answered;
            QStringList told;
            const bool accepted = typedThenOk(
                "TDateTimeDialog", "DatePicker", c.typed, way,
                [&] {
                    answered =
                        comp.SelecionaData({.first = true, .withTime = false, .startDate = {}});
                },
                told);
            EXPECT_EQ(accepted, c.outcome != Outcome::RefusedAtOk);
            EXPECT_EQ(answered.date(), c.answered);
            EXPECT_EQ(told.size(), c.outcome == Outcome::Taken ? 0 : 1);
        }
    }
}

// A search window: a name typed into the search box and OK at once, before the incremental
// search's wait is over, chooses the record found; a name not found is told and the window stays
// open, nothing chosen.
TEST_F(TypedOk, TheSearchWindowTakesTheTextTyped) {
    struct Case {
        const char* typed;
        const char* chosen;  // null: not found
    };
    const Case cases[] = {{"Bruno", "000007"}, {"Davi", "000012"}, {"Zeca", nullptr}};
    for (const Case& c : cases) {
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.typed) + " by " + wayName(way));
            dm.TBHosp.open();
            dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), u8("000003"));
            dialogs().clearShown();
            bool stayedOpen = false;
            const bool ok = busca(hospedes(), [&](TBuscWin& w) {
                esperaAbas(w);
                typeOver(w, w.Edit, c.typed);
                pressOk(way, w.Edit, w.ButO);
                stayedOpen = w.isVisible();
                if (stayedOpen) {
                    w.BuscTimer->stop();
                    w.reject();
                }
                return w.result();
            });
            if (c.chosen) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8(c.chosen));
                EXPECT_TRUE(dialogs().messagesShown().isEmpty());
            } else {
                EXPECT_FALSE(ok);
                EXPECT_TRUE(stayedOpen) << "the window stays open";
                EXPECT_EQ(dialogs().messagesShown(),
                          QStringList{u8("Nenhum registro foi encontrado!")});
            }
        }
    }
}
