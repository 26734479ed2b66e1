// The program's display-format class: the choices offered per data type and the text of a value
// under a format, on the Brazilian settings.
#include <gtest/gtest.h>

#include "platform/report/DisplayFormat.h"

using namespace qv::report;

namespace {

// Converts a UTF-8 literal to QString so expected texts with accents compare correctly.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One row of the table: format text, data type constant, value, and the exact text expected.
struct FormatCase {
    const char* format;
    int type;
    QVariant value;
    const char* expected;
};

}  // namespace

TEST(DisplayFormat, FormatTable) {
    TmyDisplayFormat f;
    const QDateTime moment(QDate(2026, 3, 5), QTime(14, 7, 30));
    // Booleans take the text before the first ";" for true and after it for false, so "Sim" gives
    // nothing for false and an empty format gives True. Numbers use "." for thousands and "," for
    // decimals; a second section applies to negatives, as "-1.234,400" shows. Masks place digits
    // into slots between escaped literals.
    const FormatCase cases[] = {
        // Booleans: the text before or after the first ";".
        {";Not OK", dtBoolean, true, ""},
        {";Not OK", dtBoolean, false, "Not OK"},
        {"OK;", dtBoolean, true, "OK"},
        {"OK;", dtBoolean, false, ""},
        {"Yes;No", dtBoolean, false, "No"},
        {"Acréscimo;Desconto", dtBoolean, true, "Acréscimo"},
        {"Sim", dtBoolean, false, ""},
        {"", dtBoolean, true, "True"},
        {"Yes;No", dtBoolean, qint64(1), "1"},  // not a Boolean: the value as text
        // Dates and times: the settings' formats when none is given.
        {"", dtDate, moment.date(), "05/03/2026"},
        {"dd.mm.yyyy", dtDate, moment.date(), "05.03.2026"},
        {"d-mmm-yy", dtDate, u("2026-03-05"), "5-mar-26"},
        {"", dtTime, moment.time(), "14:07:30"},
        {"h:nn", dtTime, moment.time(), "14:07"},
        {"", dtDateTime, moment, "05/03/2026 14:07:30"},
        {"d.m.yy h:nn:ss", dtDateTime, moment, "5.3.26 14:07:30"},
        // Numbers: the classic grammar, currency in the currency format when no format is given.
        {"", dtCurrency, 1234.5, "R$ 1.234,50"},
        {"", dtCurrency, -1234.5, "-R$ 1.234,50"},
        {"#.0,00;-#.0,00", dtCurrency, -1234.4, "-1.234,400"},
        {"$#,0.00;($#,0.00)", dtDouble, -1234.4, "($1.234,40)"},
        {"R$###,###,##0.00", dtDouble, 1234.5, "R$1.234,50"},
        {"(R$###,###,##0.00)", dtCurrency, 80.0, "(R$80,00)"},
        {",0.00", dtDouble, 0.0, "0,00"},
        {"", dtDouble, 1234.5, "1234,5"},
        {"", dtInteger, qint64(42), "42"},
        {"", dtLongint, qint64(7), "7"},
        {"0 %", dtSingle, -1234.4, "-1234 %"},
        {",0.##", dtDouble, u("2,5"), "2,5"},
        // Texts through the edit mask.
        {"", dtString, u("Recife"), "Recife"},
        {"!\\(999\\)\\ 000\\-0000;0; ", dtString, u("8134567890"), "(813) 456-7890"},
        {"00000\\-9999;0; ", dtMemo, u("500001234"), "50000-1234"},
        // Types without formatting.
        {"", dtBLOB, QByteArray("x"), ""},
        {"", dtGraphic, QByteArray("x"), ""},
        {"", dtGUID, u("{0}"), ""},
    };
    // Each mismatch reports the format and type, so a failing row can be found in the table.
    for (const FormatCase& c : cases)
        EXPECT_EQ(f.Format(u(c.format), c.type, c.value).toStdString(), c.expected)
            << "format \"" << c.format << "\" type " << c.type;
}

TEST(DisplayFormat, NullIsEmptyForEveryType) {
    TmyDisplayFormat f;
    // Relies on the type constants running contiguously from dtBoolean to dtGUID. A null QVariant
    // gives empty text for each type, with no format and with a numeric one.
    for (int type = dtBoolean; type <= dtGUID; ++type) {
        EXPECT_EQ(f.Format(QString(), type, QVariant()), QString()) << type;
        EXPECT_EQ(f.Format(u("#,0.00"), type, QVariant()), QString()) << type;
    }
}

TEST(DisplayFormat, ChoicesPerDataTypeInOrder) {
    TmyDisplayFormat f;
    // The list starts with a stale entry; ending with exactly 9 shows GetDisplayFormats clears it
    // before filling.
    QStringList list{u("left over")};
    f.GetDisplayFormats(dtDate, &list);
    const QStringList dates = {u("d.m.yy"),   u("dd.mm.yy"),  u("dd.mm.yyyy"),
                               u("d-mmm-yy"), u("dd-mmm-yy"), u("d mmmm, yyyy"),
                               u("d.m"),      u("mmm-yy"),    u("mmmm-yy")};
    ASSERT_EQ(list.size(), 9);
    QStringList formats;
    // Each choice is a sample and a format joined by QChar(1): choiceFormat returns the part after
    // the separator and choiceSample the part before it, as list[0] "4.3.01" + QChar(1) + "d.m.yy"
    // shows.
    for (const QString& c : list) formats << choiceFormat(c);
    EXPECT_EQ(formats, dates);
    EXPECT_EQ(choiceSample(list[5]), u("4 March, 2001"));
    EXPECT_EQ(list[0], u("4.3.01") + QChar(1) + u("d.m.yy"));

    struct Count {
        int type;
        int choices;
        const char* first;
        const char* last;
    };
    // The integer, currency and long-integer types share the same 13 numeric formats, while char,
    // memo, large integer and BLOB get an empty list.
    const Count counts[] = {
        {dtBoolean, 8, "Yes;No", ";Not Done"},
        {dtTime, 4, "h:nn AM/PM", "h:nn:ss"},
        {dtDateTime, 11, "d.m.yy h:nn:ss AM/PM", "mmmm-yy"},
        {dtInteger, 13, "#.0;-#.0", "0,00 %"},
        {dtCurrency, 13, "#.0;-#.0", "0,00 %"},
        {dtLongint, 13, "#.0;-#.0", "0,00 %"},
        {dtString, 8, "!\\(999\\)\\ 000\\-0000;0; ", "!90:00;0; "},
        {dtChar, 0, "", ""},
        {dtMemo, 0, "", ""},
        {dtLargeInt, 0, "", ""},
        {dtBLOB, 0, "", ""},
    };
    for (const Count& c : counts) {
        f.GetDisplayFormats(c.type, &list);
        ASSERT_EQ(list.size(), c.choices) << c.type;
        if (!c.choices) continue;
        EXPECT_EQ(choiceFormat(list.first()), u(c.first)) << c.type;
        EXPECT_EQ(choiceFormat(list.last()), u(c.last)) << c.type;
    }
    // Passing nullptr for the list is ignored instead of failing.
    f.GetDisplayFormats(dtDate, nullptr);  // no list: nothing happens
}

// The class installed is the one layouts format with; the engine's own prints values plainly.
TEST(DisplayFormat, TheInstalledClassFormatsReports) {
    // Before any class is installed, the engine's default prints 1234,5 without currency
    // formatting. Installing nullptr brings that default back.
    EXPECT_EQ(displayFormat().Format(QString(), dtCurrency, 1234.5), u("1234,5"));
    setDisplayFormat(std::make_unique<TmyDisplayFormat>());
    EXPECT_EQ(displayFormat().Format(QString(), dtCurrency, 1234.5), u("R$ 1.234,50"));
    setDisplayFormat(nullptr);
    EXPECT_EQ(displayFormat().Format(QString(), dtCurrency, 1234.5), u("1234,5"));
}
