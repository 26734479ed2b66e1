// The billing values dialog's dates: a date typed into a blank editor (no date yet) is the date
// the dialog answers, as the user types it, in the program's date format; a step from the blank
// starts from today; a blank left alone answers no date. Its amounts are typed and shown in the
// program's money format whatever the system's locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QTest>

#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "support/TestEnv.h"
#include "windows/search/ValuesDialog.h"

namespace {

struct FixedClock {
    explicit FixedClock(const QDateTime& at) { qv::sys::Clock::setFixed(at); }
    ~FixedClock() { qv::sys::Clock::reset(); }
};

// The system's locale for the widgets made while it lives.
struct SystemLocale {
    explicit SystemLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~SystemLocale() { QLocale::setDefault(QLocale::system()); }
};

}  // namespace

// "150,50" is R$ 150,50 under the C and the United States locales as under the Brazilian one; the
// editor shows it with the currency and two decimals.
TEST(ValuesDialogAmounts, TypedInTheProgramsMoneyFormatWhateverTheLocale) {
    qv::fmt::current().currencyFormat = 0;  // as the program sets it at start: "R$150,50"
    struct Case {
        const char* typed;
        qint64 cents;
        const char* shown;
    };
    const Case cases[] = {
        {"150,50", 15050, "R$150,50"},
        {"R$150,50", 15050, "R$150,50"},
        {"1.234,56", 123456, "R$1.234,56"},
        {"100", 10000, "R$100,00"},
        {"0,01", 1, "R$0,01"},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        const SystemLocale system(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.typed);
            // A payment row's dialog, with a long payment method's name.
            qv::search::ValuesDialog d({QDate(2024, 3, 1), 5000, QDate(2024, 4, 1), 0, {}, {}},
                                       {{QStringLiteral("000002"),
                                         QStringLiteral("Cartão Visa Internacional Parcelado")}});
            EXPECT_EQ(d.cobrado->text(), QStringLiteral("R$50,00"));
            for (QDoubleSpinBox* e : {d.cobrado, d.pago}) {
                e->selectAll();
                QTest::keyClicks(e, QString::fromUtf8(c.typed));
            }
            const qv::search::CobrancaValores v = d.values();
            EXPECT_EQ(v.cobrado, c.cents);
            EXPECT_EQ(v.pago, c.cents);
            EXPECT_EQ(d.cobrado->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(d.pago->text(), QString::fromUtf8(c.shown));
            // With its frame the dialog fits an 800-pixel-wide screen.
            EXPECT_LE(d.sizeHint().width() + 8, 800);
        }
    }
}

TEST(ValuesDialogDates, ADateTypedIntoABlankEditorIsAnswered) {
    const FixedClock clock(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    struct Case {
        const char* typed;
        QDate expected;
    };
    const Case cases[] = {
        {"05032024", {2024, 3, 5}},
        {"05/03/2024", {2024, 3, 5}},
        {"5/3/2024", {2024, 3, 5}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        qv::search::ValuesDialog d({{}, 10000, QDate(2024, 4, 1), 0, {}, {}}, {});
        for (QDateEdit* e : {d.registro, d.pagamento}) {
            e->setFocus();
            QTest::keyClicks(e, QString::fromLatin1(c.typed));
            EXPECT_EQ(e->text(),
                      c.expected.isValid() ? QStringLiteral("05/03/2024") : QStringLiteral(" "));
        }
        const qv::search::CobrancaValores v = d.values();
        EXPECT_EQ(v.registro, c.expected);
        EXPECT_EQ(v.pagamento, c.expected);
        EXPECT_EQ(v.vencimento, QDate(2024, 4, 1));
    }
    // A step from the blank: today.
    qv::search::ValuesDialog d({{}, 10000, QDate(2024, 4, 1), 0, {}, {}}, {});
    QTest::keyClick(d.registro, Qt::Key_Up);
    EXPECT_EQ(d.values().registro, QDate(2024, 3, 10));
}

// A value pasted (Ctrl+V) that the field cannot take is refused with a message naming the field
// by its caption, the value before kept: the dates and amounts alike.
TEST(ValuesDialogPastes, ARefusedPasteNamesTheField) {
    const FixedClock clock(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    qv::search::ValuesDialog d({QDate(2024, 3, 1), 5000, QDate(2024, 4, 1), 2500, {}, {}}, {});
    d.show();
    const struct {
        QAbstractSpinBox* editor;
        const char* pasted;
        const char* name;
    } cases[] = {
        {d.vencimento, "31/02/2027", "Vencimento"},
        {d.registro, "29/02/2027", "Registro"},
        {d.pago, "-25,00", "Valor pago"},
        {d.cobrado, "12abc", "Valor cobrado"},
    };
    qvtest::dialogs().allowUnanswered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::dialogs().clearShown();
        c.editor->setFocus();
        c.editor->selectAll();
        const QString before = c.editor->text();
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QTest::keyClick(c.editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(c.editor, Qt::Key_Tab);
        const QStringList told = qvtest::dialogs().messagesShown();
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral("|")).toStdString();
        EXPECT_TRUE(told.front().startsWith(QString::fromUtf8(c.name) + QStringLiteral(": ")))
            << told.front().toStdString();
        EXPECT_EQ(c.editor->text(), before);
    }
    const qv::search::CobrancaValores v = d.values();
    EXPECT_EQ(v.vencimento, QDate(2024, 4, 1));
    EXPECT_EQ(v.registro, QDate(2024, 3, 1));
    EXPECT_EQ(v.pago, 2500);
    EXPECT_EQ(v.cobrado, 5000);
}
