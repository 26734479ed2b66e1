// The one rule of a save over a row other workstations write too: the row as read, as the user
// left it and as the file holds it now, column by column.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "platform/db/RowMerge.h"

using namespace qv::db;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Two values of a column the same or apart, by each comparison.
struct Same {
    const char* name;
    Compare how;
    QVariant a, b;
    bool same;
};

}  // namespace

TEST(RowMerge, ValuesCompareAsTheirColumnsKeepThem) {
    const Same cases[] = {
        {"money at the cent", Compare::Money, 150.0, u8("150.004"), true},
        {"money a cent apart", Compare::Money, 150.0, 150.01, false},
        {"money null is nothing", Compare::Money, QVariant(), 0.0, true},
        {"money typed with a comma", Compare::Money, u8("40,5"), 40.5, true},
        {"day as text and as a date", Compare::Day, u8("2026-03-12"), QDate(2026, 3, 12), true},
        {"day of a moment", Compare::Day, u8("2026-03-12 10:00:00"), QDate(2026, 3, 12), true},
        {"the zero date is no date", Compare::Day, u8("1899-12-30"), QVariant(), true},
        {"another day", Compare::Day, u8("2026-03-12"), QDate(2026, 3, 13), false},
        {"time to the minute", Compare::Minute, u8("14:00:00"), QTime(14, 0, 59), true},
        {"another minute", Compare::Minute, u8("14:00:00"), QTime(14, 1), false},
        {"no time and midnight", Compare::Minute, QVariant(), QTime(0, 0), false},
        {"integer as text", Compare::Integer, u8("7"), qint64(7), true},
        {"no integer and zero", Compare::Integer, QVariant(), 0, false},
        {"text without its blanks", Compare::Text, u8("000001 "), u8("000001"), true},
        {"empty text and null", Compare::Text, u8(""), QVariant(), true},
        {"text apart", Compare::Text, u8("000001"), u8("000002"), false},
        {"stored number kinds", Compare::Stored, qint64(2), 2.0, true},
        {"stored null only with null", Compare::Stored, QVariant(), u8(""), false},
    };
    for (const Same& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameValue(c.how, c.a, c.b), c.same);
        EXPECT_EQ(sameValue(c.how, c.b, c.a), c.same);
    }
}

// One column through the three readings: what the merged row holds, whether the user changed it
// and whether it clashes.
TEST(RowMerge, EachColumnTakesTheChangeOfWhoeverMadeIt) {
    struct Case {
        const char* name;
        QVariant asRead, edited, now;
        QVariant merged;
        bool byUser, clash;
    };
    const Case cases[] = {
        {"nobody changed it", 0.0, 0.0, 0.0, 0.0, false, false},
        {"another desk changed it", 0.0, 0.0, 150.0, 150.0, false, false},
        {"the user changed it", 0.0, 100.0, 0.0, 100.0, true, false},
        {"both changed it apart", 0.0, 100.0, 150.0, 100.0, true, true},
        {"both made the same change", 0.0, 150.0, u8("150.00"), 150.0, true, false},
        {"the other desk's value at the cent", 0.0, 0.001, 150.0, 150.0, false, false},
    };
    const QList<MergeColumn> cols = {{u8("PAGO"), u8("Pago"), Compare::Money}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowMerge m =
            mergeRow(cols, {{u8("PAGO"), c.asRead}, {u8("OUTRA"), 1}}, {{u8("PAGO"), c.edited}},
                     {{u8("PAGO"), c.now}, {u8("OUTRA"), 2}});
        EXPECT_TRUE(sameValue(Compare::Money, m.row.value(u8("PAGO")), c.merged))
            << m.row.value(u8("PAGO")).toString().toStdString();
        EXPECT_EQ(m.changedByUser.contains(u8("PAGO")), c.byUser);
        EXPECT_EQ(m.clash, c.clash ? 0 : -1);
        EXPECT_EQ(m.ok(), !c.clash);
        // A column the merge does not cover is the file's.
        EXPECT_EQ(m.row.value(u8("OUTRA")).toInt(), 2);
    }
}

// A whole row: the user's change and another desk's change to other columns meet; the first
// column both changed apart is the clash, and with no base the user's values stand.
TEST(RowMerge, ARowMergesColumnByColumnAndNamesTheFirstClash) {
    const QList<MergeColumn> cols = {{u8("SAIDA"), u8("Saída"), Compare::Day},
                                     {u8("PAGO"), u8("Adiantamento"), Compare::Money},
                                     {u8("FORMA"), u8("Forma de Pagamento"), Compare::Text}};
    const QVariantMap read{
        {u8("SAIDA"), u8("2026-03-12")}, {u8("PAGO"), 0.0}, {u8("FORMA"), u8("000001")}};
    const QVariantMap now{
        {u8("SAIDA"), u8("2026-03-12")}, {u8("PAGO"), 150.0}, {u8("FORMA"), u8("000002")}};

    RowMerge m = mergeRow(
        cols, read,
        {{u8("SAIDA"), QDate(2026, 3, 14)}, {u8("PAGO"), 0.0}, {u8("FORMA"), u8("000001")}}, now);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m.changedByUser, QStringList{u8("SAIDA")});
    EXPECT_EQ(m.row.value(u8("SAIDA")).toDate(), QDate(2026, 3, 14));
    EXPECT_DOUBLE_EQ(m.row.value(u8("PAGO")).toDouble(), 150.0);
    EXPECT_EQ(m.row.value(u8("FORMA")).toString(), u8("000002"));

    m = mergeRow(
        cols, read,
        {{u8("SAIDA"), u8("2026-03-12")}, {u8("PAGO"), 100.0}, {u8("FORMA"), u8("000003")}}, now);
    EXPECT_EQ(m.clash, 1);
    EXPECT_EQ(m.changedByUser, (QStringList{u8("PAGO"), u8("FORMA")}));

    // No row as read: nothing to tell a change by, the user's values stand, no clash.
    m = mergeRow(cols, {}, {{u8("PAGO"), 100.0}}, now);
    ASSERT_TRUE(m.ok());
    EXPECT_DOUBLE_EQ(m.row.value(u8("PAGO")).toDouble(), 100.0);
    EXPECT_EQ(m.row.value(u8("FORMA")).toString(), u8("000002"));

    EXPECT_EQ(changedColumn(cols, read, now), 1);
    EXPECT_EQ(changedColumn(cols, read, read), -1);

    const DbError e = rowChanged(u8("ENTRAHOSPEDE"), u8("'Ana' / '101'"), cols[1]);
    EXPECT_EQ(e.kind(), ErrorKind::RecordChanged);
    EXPECT_EQ(e.table(), u8("ENTRAHOSPEDE"));
    EXPECT_EQ(e.column(), u8("PAGO"));
    EXPECT_EQ(e.fieldLabel(), u8("Adiantamento"));
    EXPECT_EQ(e.row(), u8("'Ana' / '101'"));
}
