#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class Dates : public ::testing::Test {
protected:
    void SetUp() override { qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 30))); }
    TComponentes comp;
};

// Picks a date in the calendar and presses OK; the dialog's own result is answered.
int pick(QDialog& d, QDate date) {
    d.findChild<QCalendarWidget*>(QStringLiteral("MonthCalendar"))->setSelectedDate(date);
    d.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    return d.result();
}

}  // namespace

// The end date opens on the start date; a day before it is refused with the message and the
// dialog stays open; the same day or later is taken. Only then are both fields set.
TEST_F(Dates, IntervalIsSetOnlyWhenBothDatesAreAnswered) {
    QStringList captions;
    QDate endOpenedOn;
    int step = 0;
    qvtest::dialogs().onExec(QStringLiteral("TDateTimeDialog"), [&](QDialog& d) {
        captions << d.windowTitle();
        if (step++ == 0) return pick(d, QDate(2026, 3, 10));
        endOpenedOn = d.findChild<QDateEdit*>(QStringLiteral("DatePicker"))->date();
        EXPECT_EQ(pick(d, QDate(2026, 3, 9)), int(QDialog::Rejected));  // refused, still open
        EXPECT_EQ(d.findChild<QCalendarWidget*>(QStringLiteral("MonthCalendar"))->selectedDate(),
                  QDate(2026, 3, 10));
        return pick(d, QDate(2026, 3, 10));
    });
    qvtest::dialogs().answerMessage(mrOk);
    ASSERT_TRUE(comp.SelecionaIntervaloDatas());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Intervalo de datas (Data Inicial)"),
                                     QStringLiteral("Intervalo de datas (Data Final)")}));
    EXPECT_EQ(endOpenedOn, QDate(2026, 3, 10));
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{u8("A data final tem que ser posterior a data inicial '10/03/2026'!")});
    EXPECT_EQ(comp.DataFirst, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(comp.DataLast, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
}

TEST_F(Dates, CancelLeavesTheIntervalAsItWas) {
    const QDateTime first(QDate(2025, 1, 1), QTime(0, 0)), last(QDate(2025, 1, 31), QTime(0, 0));
    comp.DataFirst = first;
    comp.DataLast = last;
    qvtest::dialogs().answerExec(QStringLiteral("TDateTimeDialog"), QDialog::Rejected);
    EXPECT_FALSE(comp.SelecionaIntervaloDatas());
    qvtest::dialogs().answerExec(QStringLiteral("TDateTimeDialog"),
                                 QDialog::Accepted);  // the start
    qvtest::dialogs().answerExec(QStringLiteral("TDateTimeDialog"),
                                 QDialog::Rejected);  // the end cancelled
    EXPECT_FALSE(comp.SelecionaIntervaloDatas());
    EXPECT_EQ(comp.DataFirst, first);
    EXPECT_EQ(comp.DataLast, last);
}

TEST_F(Dates, SingleDateWithTime) {
    qvtest::dialogs().onExec(QStringLiteral("TDateTimeDialog"),
                             [](QDialog& d) { return pick(d, QDate(2026, 4, 1)); });
    EXPECT_EQ(comp.SelecionaData({.first = true, .withTime = true}),
              QDateTime(QDate(2026, 4, 1), QTime(14, 30)));
    EXPECT_EQ(comp.SelecionaData({.first = true, .withTime = false}),
              QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    qvtest::dialogs().answerExec(QStringLiteral("TDateTimeDialog"), QDialog::Rejected);
    EXPECT_FALSE(comp.SelecionaData({}).isValid());
}

// A date typed in the dialog is the date it answers: a two-digit year is the nearest one; a date
// that does not exist is refused when OK is pressed, the dialog and its calendar keep the date
// shown before.
TEST_F(Dates, ADateTypedInTheDialogIsReadAsTyped) {
    const struct {
        const char* typed;
        QDate answered;  // invalid: refused
    } cases[] = {
        {"10/12/26", {2026, 12, 10}},
        {"20/04/85", {1985, 4, 20}},
        {"05/03/2031", {2031, 3, 5}},
        {"29/02/27", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().allowUnanswered(true);
        QDate calendarAfterRefusal;
        qvtest::dialogs().onExec(QStringLiteral("TDateTimeDialog"), [&](QDialog& d) {
            auto* picker = d.findChild<QDateEdit*>(QStringLiteral("DatePicker"));
            picker->selectAll();
            QTest::keyClicks(picker, QString::fromLatin1(c.typed));
            d.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
            calendarAfterRefusal =
                d.findChild<QCalendarWidget*>(QStringLiteral("MonthCalendar"))->selectedDate();
            return d.result();
        });
        const QDateTime answered = comp.SelecionaData({.first = true, .withTime = false});
        EXPECT_EQ(answered.date(), c.answered);
        const QStringList told = qvtest::dialogs().messagesShown();
        if (c.answered.isValid()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u8("|")).toStdString();
        } else {
            EXPECT_EQ(told, QStringList{u8("A data digitada não existe.")});
            EXPECT_EQ(calendarAfterRefusal, QDate(2026, 3, 5));
        }
    }
}

// The day follows the month (February: 29, a birthday of any year) and the month names are the
// program's.
TEST_F(Dates, BirthdayDayAndMonth) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(9, 0)));
    QStringList months;
    int dayAfterFebruary = 0;
    qvtest::dialogs().onExec(QStringLiteral("SelecionaDiaMes"), [&](QDialog& d) {
        auto* month = d.findChild<QComboBox*>(QStringLiteral("ComboBoxMesDia"));
        auto* day = d.findChild<QSpinBox*>(QStringLiteral("SpinEditMesDia"));
        for (int i = 0; i < month->count(); ++i) months << month->itemText(i);
        EXPECT_EQ(month->currentIndex(), 0);
        EXPECT_EQ(day->value(), 31);
        month->setCurrentIndex(1);
        dayAfterFebruary = day->value();
        d.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        return d.result();
    });
    EXPECT_TRUE(comp.SelecionaDiaMes(true));
    EXPECT_EQ(dayAfterFebruary, 29);
    EXPECT_EQ(comp.GBDItem3, 29);
    EXPECT_EQ(comp.GBDItem4, 2);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[0], QStringLiteral("Janeiro"));
    EXPECT_EQ(months[2], u8("Março"));

    qv::sys::Clock::setFixed(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));
    EXPECT_TRUE(comp.SelecionaDiaMes(true));
    EXPECT_EQ(comp.GBDItem3, 29);  // a birthday of 29 February, asked in a year without one

    // Month only: the day stays as it was; a closed dialog changes nothing.
    qvtest::dialogs().onExec(QStringLiteral("SelecionaDiaMes"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QSpinBox*>(), nullptr);
        d.findChild<QComboBox*>(QStringLiteral("ComboBoxMesDia"))->setCurrentIndex(11);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(comp.SelecionaDiaMes(false));
    EXPECT_EQ(comp.GBDItem3, 29);
    EXPECT_EQ(comp.GBDItem4, 12);
    qvtest::dialogs().answerExec(QStringLiteral("SelecionaDiaMes"), QDialog::Rejected);
    EXPECT_FALSE(comp.SelecionaDiaMes(true));
    EXPECT_EQ(comp.GBDItem4, 12);
}
