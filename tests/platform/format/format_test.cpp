// qv::fmt: numbers and money written through a display format ("#,##0.00", sections, literals),
// the general number and currency texts, dates and times through a date pattern, edit masks
// applied and read back, the parsers of typed numbers, dates and times, and rounding to cents,
// each with the Brazilian and the English settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/format/Format.h"
#include "platform/format/IsoText.h"
#include "platform/format/Money.h"
#include "platform/system/Clock.h"

using namespace qv::fmt;

namespace {

const FormatSettings kBr = FormatSettings::brazilian();
const FormatSettings kEn = FormatSettings::english();

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

const QDateTime kMoment(QDate(2026, 3, 5), QTime(14, 7, 30, 7));

}  // namespace

// ---- FormatFloat ---------------------------------------------------------------------------

TEST(FormatFloat, BrazilianTable) {
    const FloatCase cases[] = {
        {",0.00", 1234.5, "1.234,50"},
        {"R$###,###,##0.00", 1234.5, "R$1.234,50"},
        {"R$###,##0.00", -5, "-R$5,00"},
        {"R$###,##0.00", 0, "R$0,00"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", 999.999, "1.000,00"},
        {"#,##0.00", 1e15, "1.000.000.000.000.000,00"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1.000"},
        {"#,##0", 0, "0"},
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", 0.4, "0"},
        {"0", 123456789012.0, "123456789012"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ",5"},
        {"#.##", 1, "1"},
        {"#.##", 1.234, "1,23"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1,5"},
        {"#.00", 0.5, ",50"},
        {"000000", 42, "000042"},
        {"0,000", 5, "0.005"},
        {"00-00", 1234, "12-34"},
        {"0.00%", 12.345, "12,35%"},
        {"0.0", 0.05, "0,1"},
        {"0.0", 0.04, "0,0"},
        {"0.00", 1.005, "1,01"},
        {"0.00", -1.005, "-1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.1 + 0.2, "0,30"},
        {"'Total: '0.00", 5, "Total: 5,00"},
        {"\"R$ \"#,##0.00", 1234.5, "R$ 1.234,50"},
        {"'#,0' 0", 7, "#,0 7"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E+00", 0.00012345, "1,23E-04"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00E-00", -1234.5, "-1,23E03"},
        {"0.00E+00", 0, "0,00E+00"},
        {"0.000e+0", 98765, "9,877e+4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, kBr),
                  QString::fromUtf8(c.expected))
            << c.format << " on " << c.value;
}

TEST(FormatFloat, Sections) {
    const QString f = QStringLiteral("#,##0.00;(#,##0.00);zero");
    EXPECT_EQ(formatFloat(f, -1234.5, kBr), QStringLiteral("(1.234,50)"));
    EXPECT_EQ(formatFloat(f, 1234.5, kBr), QStringLiteral("1.234,50"));
    EXPECT_EQ(formatFloat(f, 0, kBr), QStringLiteral("zero"));
    EXPECT_EQ(formatFloat(f, 0.001, kBr), QStringLiteral("zero"));
    EXPECT_EQ(formatFloat(f, -0.004, kBr), QStringLiteral("zero"));
    // Empty negative section: the positive one with a minus.
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;;'nada'"), -5, kBr), QStringLiteral("-5,00"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;;'nada'"), 0, kBr), QStringLiteral("nada"));
    // Two sections: zero uses the first.
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;<0.00>"), -2, kBr), QStringLiteral("<2,00>"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;<0.00>"), 0, kBr), QStringLiteral("0,00"));
    // Each section rounds with its own decimals.
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;(0)"), -2.5, kBr), QStringLiteral("(3)"));
    // A ";" inside quotes is not a section separator.
    EXPECT_EQ(formatFloat(QStringLiteral("'a;b' 0;'neg' 0"), -3, kBr), QStringLiteral("neg 3"));
}

TEST(FormatFloat, NegativeZero) {
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), -0.001, kBr), QStringLiteral("0,00"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), -0.0, kBr), QStringLiteral("0,00"));
    EXPECT_EQ(formatFloat(QStringLiteral("0"), -0.4, kBr), QStringLiteral("0"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00;(0.00)"), -0.001, kBr), QStringLiteral("0,00"));
    EXPECT_EQ(formatFloat(QStringLiteral("R$#,##0.00"), -0.004, kBr), QStringLiteral("R$0,00"));
    EXPECT_EQ(formatFloat(QStringLiteral("#.##"), -0.001, kBr), QString());
}

TEST(FormatFloat, SpecialValuesAndEmptyFormat) {
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN(), kBr),
              QStringLiteral("NAN"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::infinity(), kBr),
              QStringLiteral("INF"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), -std::numeric_limits<double>::infinity(), kBr),
              QStringLiteral("-INF"));
    EXPECT_EQ(formatFloat(QString(), 1234.5, kBr), QStringLiteral("1234,5"));
    EXPECT_EQ(formatFloat(QString(), 1234.5, kEn), QStringLiteral("1234.5"));
    // Past 18 integer digits a fixed format gives the general format.
    EXPECT_EQ(formatFloat(QStringLiteral("0"), 1e20, kBr), QStringLiteral("1E20"));
}

TEST(FormatFloat, EnglishTable) {
    const FloatCase cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {",0.00", 1234.5, "1,234.50"},
        {"$#,##0.00;($#,##0.00)", -1234.5, "($1,234.50)"},
        {"0.00", 1.005, "1.01"},
        {"#.##", 0.5, ".5"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"#,##0.###", 1234.5678, "1,234.568"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, kEn),
                  QString::fromUtf8(c.expected))
            << c.format << " on " << c.value;
}

TEST(FormatFloat, DotDecimalSettingsNeverMixSeparators) {
    const double values[] = {1234.56, 1234567.891, 1234.5, 999999.999, -1234.56};
    for (double v : values) {
        const QString s = formatFloat(QStringLiteral("#,##0.00"), v, kEn);
        EXPECT_FALSE(s.contains(QStringLiteral("1.234.56"))) << s.toStdString();
        EXPECT_EQ(s.count(QLatin1Char('.')), 1) << s.toStdString();
    }
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.56, kEn), QStringLiteral("1,234.56"));
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.56, kBr), QStringLiteral("1.234,56"));
}

TEST(FormatFloat, UsesCurrentSettingsByDefault) {
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    current() = FormatSettings::english();
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
    current() = FormatSettings::brazilian();
}

// ---- FloatToStr ----------------------------------------------------------------------------

TEST(FloatToStr, GeneralFormat) {
    const FloatCase cases[] = {
        {"", 1234.5, "1234,5"},
        {"", 0, "0"},
        {"", -0.0, "0"},
        {"", -2.5, "-2,5"},
        {"", 1e20, "1E20"},
        {"", 1.5e-5, "1,5E-5"},
        {"", 0.0001, "0,0001"},
        {"", 0.00001, "1E-5"},
        {"", 0.1 + 0.2, "0,3"},
        {"", 1.0 / 3.0, "0,333333333333333"},
        {"", 123456789012345.0, "123456789012345"},
        {"", 1e15, "1E15"},
        {"", 1234567890123456.0, "1,23456789012346E15"},
        {"", -1e-10, "-1E-10"},
        {"", 100, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToStr(c.value, kBr), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_EQ(floatToStr(1234.5, kEn), QStringLiteral("1234.5"));
    EXPECT_EQ(floatToStr(1.5e-5, kEn), QStringLiteral("1.5E-5"));
    EXPECT_EQ(floatToStr(std::numeric_limits<double>::quiet_NaN(), kBr), QStringLiteral("NAN"));
    EXPECT_EQ(floatToStr(-std::numeric_limits<double>::infinity(), kBr), QStringLiteral("-INF"));
}

// ---- CurrToStrF ----------------------------------------------------------------------------

TEST(CurrToStrF, Brazilian) {
    EXPECT_EQ(currToStrF(1234.5, 2, kBr), QStringLiteral("R$ 1.234,50"));
    EXPECT_EQ(currToStrF(-5, 2, kBr), QStringLiteral("-R$ 5,00"));
    EXPECT_EQ(currToStrF(0, 2, kBr), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(currToStrF(-0.001, 2, kBr), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(currToStrF(1234567.891, 2, kBr), QStringLiteral("R$ 1.234.567,89"));
    EXPECT_EQ(currToStrF(1234.5, 0, kBr), QStringLiteral("R$ 1.235"));
    EXPECT_EQ(currToStrF(0.5, 3, kBr), QStringLiteral("R$ 0,500"));
    EXPECT_EQ(formatCurrency(1.005, kBr), QStringLiteral("R$ 1,01"));
    EXPECT_EQ(formatCurrency(-1234.5), QStringLiteral("-R$ 1.234,50"));
}

TEST(CurrToStrF, English) {
    EXPECT_EQ(currToStrF(1234.5, 2, kEn), QStringLiteral("$1,234.50"));
    EXPECT_EQ(currToStrF(-5, 2, kEn), QStringLiteral("($5.00)"));
    EXPECT_EQ(currToStrF(1234567.891, 2, kEn), QStringLiteral("$1,234,567.89"));
}

TEST(CurrToStrF, AllLayouts) {
    FormatSettings fs = kEn;
    const char* positive[] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
    for (int i = 0; i < 4; ++i) {
        fs.currencyFormat = i;
        EXPECT_EQ(currToStrF(1, 2, fs), QString::fromUtf8(positive[i])) << i;
    }
    const char* negative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                              "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    for (int i = 0; i < 16; ++i) {
        fs.negCurrFormat = i;
        EXPECT_EQ(currToStrF(-1, 0, fs), QString::fromUtf8(negative[i])) << i;
    }
}

// ---- FormatDateTime ------------------------------------------------------------------------

TEST(FormatDateTime, BrazilianTable) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"(DD/MM)", "(05/03)"},
        {"dd/mm/yyyy hh:nn", "05/03/2026 14:07"},
        {"dddd, d' de 'mmmm' de 'yyyy", "quinta-feira, 5 de março de 2026"},
        {"mmm", "mar"},
        {"MMMM", "março"},
        {"ddd", "qui"},
        {"d/m/yy", "5/3/26"},
        {"y", "26"},
        {"yyyy", "2026"},
        {"ddddd", "05/03/2026"},
        {"dddddd", "quinta-feira, 5 de março de 2026"},
        {"hh:mm", "14:07"},
        {"hh'h'mm", "14h07"},
        {"h:m", "14:7"},
        {"mm/dd hh:mm", "03/05 14:07"},
        {"hh:nn:ss.zzz", "14:07:30.007"},
        {"s z", "30 7"},
        {"t", "14:07"},
        {"tt", "14:07:30"},
        {"c", "05/03/2026 14:07:30"},
        {"", "05/03/2026 14:07:30"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"h:nn ampm", "2:07 PM"},
        {"'hh' hh", "hh 14"},
        {"\"dd\" dd", "dd 05"},
        {"dd-mm-yyyy", "05-03-2026"},
        {"dd.mm.yyyy", "05.03.2026"},
        {"aaaa", "quinta-feira"},
        {"aaa", "qui"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), kMoment, kBr),
                  QString::fromUtf8(c.expected))
            << c.format;
}

TEST(FormatDateTime, TwelveHourClock) {
    const QDateTime midnight(QDate(2026, 3, 5), QTime(0, 30));
    const QDateTime noon(QDate(2026, 3, 5), QTime(12, 5));
    EXPECT_EQ(formatDateTime(QStringLiteral("h:nn AM/PM"), midnight, kBr),
              QStringLiteral("12:30 AM"));
    EXPECT_EQ(formatDateTime(QStringLiteral("h:nn AM/PM"), noon, kBr), QStringLiteral("12:05 PM"));
    EXPECT_EQ(formatDateTime(QStringLiteral("hh:nn"), midnight, kBr), QStringLiteral("00:30"));
    // am/pm inside quotes does not turn the 12-hour clock on.
    EXPECT_EQ(formatDateTime(QStringLiteral("hh:nn 'ampm'"), kMoment, kBr),
              QStringLiteral("14:07 ampm"));
}

TEST(FormatDateTime, SeparatorsAndNamesComeFromTheSettings) {
    FormatSettings fs = kBr;
    fs.dateSeparator = QLatin1Char('-');
    fs.timeSeparator = QLatin1Char('.');
    fs.longMonthNames[2] = QStringLiteral("MARÇO!");
    fs.shortDayNames[4] = QStringLiteral("Q");
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), kMoment, fs),
              QStringLiteral("05-03-2026 14.07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("mmmm ddd"), kMoment, fs), q("MARÇO! Q"));
}

TEST(FormatDateTime, English) {
    EXPECT_EQ(formatDateTime(QStringLiteral("dddd, mmmm d, yyyy"), kMoment, kEn),
              QStringLiteral("Thursday, March 5, 2026"));
    EXPECT_EQ(dateToStr(kMoment.date(), kEn), QStringLiteral("03/05/2026"));
    EXPECT_EQ(timeToStr(kMoment.time(), kEn), QStringLiteral("2:07:30 PM"));
    EXPECT_EQ(dateTimeToStr(kMoment, kEn), QStringLiteral("03/05/2026 2:07:30 PM"));
}

TEST(FormatDateTime, NullAndPartialValues) {
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), QDateTime(), kBr),
              QStringLiteral("30/12/1899 00:00:00"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dddd"), QDateTime(), kBr), q("sábado"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), QDate(2026, 3, 5), kBr),
              QStringLiteral("05/03/2026 00:00"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), QDate(), kBr),
              QStringLiteral("30/12/1899"));
    EXPECT_EQ(formatDateTime(QStringLiteral("hh:nn"), QTime(14, 7), kBr), QStringLiteral("14:07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), QTime(14, 7), kBr),
              QStringLiteral("30/12/1899"));
    EXPECT_EQ(dateToStr(QDate(2026, 3, 5), kBr), QStringLiteral("05/03/2026"));
    EXPECT_EQ(timeToStr(QTime(9, 5, 3), kBr), QStringLiteral("09:05:03"));
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2026, 3, 5), QTime(0, 0)), kBr),
              QStringLiteral("05/03/2026"));
    EXPECT_EQ(dateTimeToStr(kMoment), QStringLiteral("05/03/2026 14:07:30"));
}

// ---- Parsers -------------------------------------------------------------------------------

TEST(StrToFloat, Brazilian) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1234,5", true, 1234.5}, {"-1,5E3", true, -1500}, {" 12 ", true, 12},    {",5", true, 0.5},
        {"+3", true, 3},          {"1e-2", true, 0.01},    {"1.234,5", false, 0}, {"1.5", false, 0},
        {"", false, 0},           {"abc", false, 0},       {"1,2,3", false, 0},   {"1e", false, 0},
        {"-", false, 0},          {"12abc", false, 0},     {",", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        const double v = strToFloat(QString::fromUtf8(c.text), &ok, kBr);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(StrToFloat, EnglishAndDotFallback) {
    bool ok = false;
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1.5"), &ok, kEn), 1.5);
    EXPECT_TRUE(ok);
    strToFloat(QStringLiteral("1,5"), &ok, kEn);
    EXPECT_FALSE(ok);
    FormatSettings fs = kBr;
    fs.thousandSeparator = QLatin1Char(' ');
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1.5"), &ok, fs), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1,5"), &ok, fs), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("2,25")), 2.25);  // current() and no ok pointer
}

TEST(StrToDate, Brazilian) {
    EXPECT_EQ(strToDate(QStringLiteral("05/03/2026"), kBr), QDate(2026, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("5/3/26"), kBr), QDate(2026, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("5/3/75"), kBr), QDate(1975, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("1/1/49"), kBr), QDate(2049, 1, 1));
    EXPECT_EQ(strToDate(QStringLiteral("1/1/50"), kBr), QDate(1950, 1, 1));
    EXPECT_EQ(strToDate(QStringLiteral(" 05/03/2026 "), kBr), QDate(2026, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("29/02/2024"), kBr), QDate(2024, 2, 29));
    EXPECT_FALSE(strToDate(QStringLiteral("29/02/2026"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("31/04/2026"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("05/13/2026"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("abc"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral(""), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("05/03/2026x"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("05-03-2026"), kBr).isValid());
    EXPECT_FALSE(strToDate(QStringLiteral("05/03/2026 14:00"), kBr).isValid());
}

TEST(StrToDate, DayAndMonthTakeTheCurrentYear) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2030, 6, 1), QTime(10, 0)));
    EXPECT_EQ(strToDate(QStringLiteral("05/03"), kBr), QDate(2030, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("03/05"), kEn), QDate(2030, 3, 5));
    qv::sys::Clock::reset();
}

TEST(StrToDate, OrderFollowsTheShortDateFormat) {
    EXPECT_EQ(strToDate(QStringLiteral("03/05/2026"), kEn), QDate(2026, 3, 5));
    FormatSettings fs = kBr;
    fs.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(strToDate(QStringLiteral("2026-03-05"), fs), QDate(2026, 3, 5));
}

TEST(StrToTime, Parses) {
    EXPECT_EQ(strToTime(QStringLiteral("14:07"), kBr), QTime(14, 7));
    EXPECT_EQ(strToTime(QStringLiteral("14:07:30"), kBr), QTime(14, 7, 30));
    EXPECT_EQ(strToTime(QStringLiteral("14"), kBr), QTime(14, 0));
    EXPECT_EQ(strToTime(QStringLiteral("2:07 PM"), kBr), QTime(14, 7));
    EXPECT_EQ(strToTime(QStringLiteral("12:00 am"), kEn), QTime(0, 0));
    EXPECT_EQ(strToTime(QStringLiteral("12:00 PM"), kEn), QTime(12, 0));
    EXPECT_FALSE(strToTime(QStringLiteral("25:00"), kBr).isValid());
    EXPECT_FALSE(strToTime(QStringLiteral("14:60"), kBr).isValid());
    EXPECT_FALSE(strToTime(QStringLiteral("13:00 PM"), kBr).isValid());
    EXPECT_FALSE(strToTime(QStringLiteral("x"), kBr).isValid());
    EXPECT_FALSE(strToTime(QStringLiteral("14:"), kBr).isValid());
    EXPECT_FALSE(strToTime(QStringLiteral("14:07 xx"), kBr).isValid());
}

TEST(StrToDateTime, Parses) {
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2026 14:07"), kBr),
              QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2026 14:07:30"), kBr),
              QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30)));
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2026"), kBr),
              QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(strToDateTime(QStringLiteral("03/05/2026 2:07 PM"), kEn),
              QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
    EXPECT_EQ(strToDateTime(QStringLiteral("14:07"), kBr),
              QDateTime(QDate(1899, 12, 30), QTime(14, 7)));
    EXPECT_FALSE(strToDateTime(QStringLiteral("05/03/2026 xx"), kBr).isValid());
    EXPECT_FALSE(strToDateTime(QStringLiteral("05/03/2026 14:07 lixo"), kBr).isValid());
    EXPECT_FALSE(strToDateTime(QStringLiteral(""), kBr).isValid());
    EXPECT_FALSE(strToDateTime(QStringLiteral("garbage"), kBr).isValid());
}

TEST(Parsers, RoundTripWithTheFormatters) {
    const QDateTime dt(QDate(2026, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(strToDateTime(dateTimeToStr(dt, kBr), kBr), dt);
    EXPECT_EQ(strToDateTime(dateTimeToStr(dt, kEn), kEn), dt);
    EXPECT_EQ(strToDate(dateToStr(dt.date(), kBr), kBr), dt.date());
    bool ok = false;
    EXPECT_DOUBLE_EQ(strToFloat(floatToStr(1234.5678, kBr), &ok, kBr), 1234.5678);
    EXPECT_TRUE(ok);
}

// ---- Edit masks ----------------------------------------------------------------------------

TEST(FormatMaskText, Table) {
    struct Case {
        const char* mask;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"00000-999;0;_", "01310100", "01310-100"},
        {"!(99) 9999-9999;0;_", "1133334444", "(11) 3333-4444"},
        {"(99) 99999-9999;0;_", "11987654321", "(11) 98765-4321"},
        {"00000-999;0;_", "0131", "0131_-___"},
        {"00000-999;0;*", "0131", "0131*-***"},
        {"00000-999;0;_", "", "_____-___"},
        {"!99/99/9999;1;_", "05/03/2026", "05/03/2026"},
        {"!99/99/9999;0;_", "05032026", "05/03/2026"},
        {"99:99;0;_", "1407", "14:07"},
        {">LL;0;_", "sp", "SP"},
        {"<LL;0;_", "SP", "sp"},
        {">L<lll;0;_", "jOAO", "Joao"},
        {"000\\.000\\.000-00;0;_", "12345678901", "123.456.789-01"},
        {"00.000.000/0000-00;0;_", "12345678000199", "12.345.678/0001-99"},
        {"00000-000", "01310-100", "01310-100"},
        {"00000-999;1;_", "0131-1", "0131_-1__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.mask << " / " << c.value;
}

TEST(FormatMaskText, SeparatorsComeFromTheSettings) {
    current().dateSeparator = QLatin1Char('-');
    current().timeSeparator = QLatin1Char('h');
    EXPECT_EQ(formatMaskText(QStringLiteral("99/99/9999;0;_"), QStringLiteral("05032026")),
              QStringLiteral("05-03-2026"));
    EXPECT_EQ(formatMaskText(QStringLiteral("99:99;0;_"), QStringLiteral("1407")),
              QStringLiteral("14h07"));
    current() = FormatSettings::brazilian();
}

TEST(FormatMaskText, ReverseDirectionFillsFromTheRight) {
    // "!" puts the blanks of a short value first, as the classic mask edit does.
    EXPECT_EQ(formatMaskText(QStringLiteral("!(99) 9999-9999;0;_"), QStringLiteral("133334444")),
              QStringLiteral("(_1) 3333-4444"));
}

TEST(MaskedTextToValue, Table) {
    struct Case {
        const char* mask;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"00000-999;0;_", "01310-100", "01310100"},
        {"!(99) 9999-9999;0;_", "(11) 3333-4444", "1133334444"},
        {"(99) 9999-9999;0;_", "(11) 3333-444_", "113333444"},
        {"!99/99/9999;1;_", "05/03/2026", "05/03/2026"},
        {"00000-999;0;_", "_____-___", ""},
        {"000\\.000\\.000-00;0;_", "123.456.789-01", "12345678901"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskedTextToValue(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.mask << " / " << c.text;
    EXPECT_EQ(maskedTextToValue(QString(), QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(MaskedTextToValue, RoundTripsFormatMaskText) {
    const QString mask = QStringLiteral("(99) 99999-9999;0;_");
    const QString value = QStringLiteral("11987654321");
    EXPECT_EQ(maskedTextToValue(mask, formatMaskText(mask, value)), value);
}

// ---- Money ---------------------------------------------------------------------------------

TEST(Money, RoundsHalfAwayFromZeroOnFifteenDigits) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {1.005, 2, 1.01},
        {-1.005, 2, -1.01},
        {2.675, 2, 2.68},
        {0.125, 2, 0.13},
        {1.234, 2, 1.23},
        {-1.234, 2, -1.23},
        {1.2345, 3, 1.235},
        {1234.5, 0, 1235},
        {-0.5, 0, -1},
        {0.49, 0, 0},
        {1255, -1, 1260},
        {0.1 + 0.2, 2, 0.3},
        {1234567.891, 2, 1234567.89},
        {8.345, 2, 8.35},
        {0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTo(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    EXPECT_EQ(roundCents(1.005), 1.01);
    EXPECT_EQ(roundCents(-1.005), -1.01);
    EXPECT_EQ(roundCents(2.675), 2.68);
    EXPECT_EQ(roundCents(0.1 * 3), 0.3);
}

TEST(Money, CompareCents) {
    EXPECT_EQ(compareCents(0.1 + 0.2, 0.3), 0);
    EXPECT_EQ(compareCents(1.004, 1.0), 0);
    EXPECT_EQ(compareCents(1.005, 1.0), 1);
    EXPECT_EQ(compareCents(1.0, 1.005), -1);
    EXPECT_EQ(compareCents(-1, 1), -1);
    EXPECT_EQ(compareCents(-2, -1), -1);
    EXPECT_EQ(compareCents(-1, -2), 1);
    EXPECT_EQ(compareCents(-0.004, 0.0), 0);
    EXPECT_EQ(compareCents(100.0, 99.99), 1);
    EXPECT_EQ(compareCents(1e12 + 0.01, 1e12), 1);
    EXPECT_TRUE(sameCents(10.0 / 3.0, 3.33));
    EXPECT_FALSE(sameCents(0.01, 0.02));
}

// An amount in integer cents: half away from zero on its 15 significant digits, whatever the
// binary sum it comes from; stored values read whole, a comma or a point, blank and null as 0.
TEST(Money, IntegerCentsOfSumsThatDoNotAddInBinary) {
    struct Case {
        double reais;
        qint64 cents;
    };
    const Case cases[] = {{186.11 + 5.83, 19194},  // 191.94000000000003
                          {14.15 - 3.62, 1053},    // 10.530000000000001
                          {72.35 + 0.17 - 0.21 - 0.10, 7221},
                          {0.1 + 0.2, 30},
                          {1.005, 101},
                          {-1.005, -101},
                          {2.675, 268},
                          {0.004, 0},
                          {-0.004, 0},
                          {99.999, 10000},
                          {1e12 + 0.01, 100000000000001},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<double>::infinity(), 0}};
    for (const Case& c : cases) EXPECT_EQ(qv::money::cents(c.reais), c.cents) << c.reais;
    struct Stored {
        QVariant value;
        qint64 cents;
    };
    const Stored stored[] = {{QVariant(), 0},
                             {QString(), 0},
                             {QStringLiteral("  "), 0},
                             {QStringLiteral("10,53"), 1053},
                             {QStringLiteral("191.94"), 19194},
                             {QStringLiteral("abc"), 0},
                             {qint64(7), 700},
                             {186.11 + 5.83, 19194}};
    for (const Stored& c : stored)
        EXPECT_EQ(qv::money::cents(c.value), c.cents) << c.value.toString().toStdString();
    EXPECT_EQ(qv::money::compare(186.11 + 5.83, 191.94), 0);
    EXPECT_EQ(qv::money::compare(14.15 - 3.62, 10.53), 0);
    EXPECT_EQ(qv::money::compare(191.93, 186.11 + 5.83), -1);
    EXPECT_EQ(qv::money::centsSql(QStringLiteral("ValorPago")),
              QStringLiteral("QV_CENTS(ValorPago)"));
}

// The ISO texts written digit by digit are Qt's own, milliseconds only when there are some.
TEST(IsoText, TheSameTextsAsQt) {
    const QDate dates[] = {QDate(1, 1, 1),     QDate(999, 12, 31),  QDate(1900, 1, 1),
                           QDate(2024, 2, 29), QDate(9999, 12, 31), QDate(10000, 1, 1),
                           QDate(-44, 3, 15)};
    const QTime times[] = {QTime(0, 0), QTime(9, 5, 7), QTime(23, 59, 59, 999),
                           QTime(14, 30, 0, 5)};
    for (const QDate& d : dates) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(qv::fmt::isoDateText(d), d.toString(Qt::ISODate));
        for (const QTime& t : times) {
            const QString qt = t.toString(t.msec() ? Qt::ISODateWithMs : Qt::ISODate);
            EXPECT_EQ(qv::fmt::isoTimeText(t), qt);
            EXPECT_EQ(qv::fmt::isoMomentText(d, t), d.toString(Qt::ISODate) + u' ' + qt);
        }
    }
    EXPECT_TRUE(qv::fmt::isoDateText(QDate()).isEmpty());
    EXPECT_TRUE(qv::fmt::isoTimeText(QTime()).isEmpty());
    EXPECT_TRUE(qv::fmt::isoMomentText(QDate(2024, 1, 1), QTime()).isEmpty());
}
