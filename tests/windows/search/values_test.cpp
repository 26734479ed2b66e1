// The billing values dialog's dates: a date typed into a blank editor (no date yet) is the date
// the dialog answers, as the user types it, in the program's date format; a step from the blank
// starts from today; a blank left alone answers no date.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTest>

#include "platform/system/Clock.h"
#include "windows/search/ValuesDialog.h"

namespace {

struct FixedClock {
    explicit FixedClock(const QDateTime& at) { qv::sys::Clock::setFixed(at); }
    ~FixedClock() { qv::sys::Clock::reset(); }
};

}  // namespace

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
