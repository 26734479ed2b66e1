#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

// The program's number and date formatting. Display formats, currency texts and date patterns
// of the program are written in the classic desktop formatting grammar ("#,##0.00",
// "dd/mm/yyyy hh:nn"); this module implements that grammar over one settings record.
namespace qv::fmt {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString currencyString = QStringLiteral("R$");
    // Position of the currency string for positive amounts: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 2;
    // Negative amounts, the sixteen classic layouts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-",
    // 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
    // 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    int negCurrFormat = 9;
    int currencyDecimals = 2;
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames;  // 12 entries, January first
    QStringList longMonthNames;   // 12 entries
    QStringList shortDayNames;    // 7 entries, Sunday first
    QStringList longDayNames;     // 7 entries, Sunday first
    // The date format the clerk chose: every window and grid shows a date field in it and every
    // date editor reads what is typed in it (its letters read alike here and in Qt).
    QString windowDateFormat = QStringLiteral("dd/MM/yyyy");
    // The amount format the clerk chose ("US$ ,0.00", ",0.00 US$"): an amount field without a
    // format of its own shows in it; empty, in the currency string and position above.
    QString windowMoneyFormat;

    // Brazilian Portuguese: "," decimals, "." thousands, "R$", dd/mm/yyyy, Portuguese names.
    static FormatSettings brazilian();
    // United States English: "." decimals, "," thousands, "$", mm/dd/yyyy, English names.
    static FormatSettings english();
};

// The program-wide record; starts as brazilian(). Changing it changes every later format.
FormatSettings& current();

// A number by a pattern: "0" digit, "#" optional digit, "." decimal point, "," thousands
// separators, "E+"/"E-" exponent, '...' and "..." literals, up to three sections
// "positive;negative;zero". Rounds half away from zero on the value's 15 significant digits. With a
// single section a negative value gets a leading "-"; an empty format gives floatToStr.
QString formatFloat(const QString& format, double value, const FormatSettings& fs = current());

// A number in general format: up to 15 significant digits, no thousands separators.
QString floatToStr(double value, const FormatSettings& fs = current());

// An amount with the settings' currency string, position and the given decimals.
QString currToStrF(double value, int decimals, const FormatSettings& fs = current());
inline QString formatCurrency(double value, const FormatSettings& fs = current()) {
    return currToStrF(value, fs.currencyDecimals, fs);
}

// A figure (an amount, a date) set inside a sentence, isolated left to right: in a right-to-left
// sentence "R$ 40,00" still reads "R$ 40,00", never "40,00 $R".
QString leftToRight(const QString& figure);

// An amount in the format the clerk chose (windowMoneyFormat), else as formatCurrency.
QString formatMoney(double value, const FormatSettings& fs = current());
// The symbol formatMoney writes beside an amount ("US$", "R$"), for reading an amount back.
QString moneySymbol(const FormatSettings& fs = current());

// A date-time by a pattern: d dd ddd dddd ddddd(short date) dddddd(long date), m mm mmm mmmm
// (minutes right after h/hh), yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time),
// am/pm a/p ampm, c (short date + long time, the time left out at midnight; an empty format
// means c), "/" and ":" as the configured separators,
// '...' and "..." literals. An invalid date-time formats as the zero date (30/12/1899); a QDate
// formats at midnight and a QTime on the zero date.
QString formatDateTime(const QString& format, const QDateTime& value,
                       const FormatSettings& fs = current());
QString formatDateTime(const QString& format, const QDate& value,
                       const FormatSettings& fs = current());
QString formatDateTime(const QString& format, const QTime& value,
                       const FormatSettings& fs = current());

// A date, a time, a date-time in the short date and long time formats.
QString dateToStr(const QDate& d, const FormatSettings& fs = current());
QString timeToStr(const QTime& t, const FormatSettings& fs = current());
QString dateTimeToStr(const QDateTime& dt, const FormatSettings& fs = current());

// A number read back: accepts the settings' decimal separator (and "." when that is not the
// thousands separator), optional sign and exponent. ok is false on anything else.
double strToFloat(const QString& text, bool* ok = nullptr, const FormatSettings& fs = current());
// A date, a time, a date-time read back in the order of the short date format.
// Two-digit years are taken in the window 1950..2049; a day and month alone take the year of
// qv::sys::Clock. strToDateTime accepts a date alone (midnight) or a time alone (on the zero date
// 30/12/1899). Invalid results on failure.
QDate strToDate(const QString& text, const FormatSettings& fs = current());
QTime strToTime(const QString& text, const FormatSettings& fs = current());
QDateTime strToDateTime(const QString& text, const FormatSettings& fs = current());

// Applies an edit mask ("!99/99/9999;1;_", "00000-999;0;_", ">LL") to the
// characters of value. The mask's second field 0 means the literals are not part of value
// (they are inserted), 1 that they are; the third field is the blank character, shown for the
// missing characters. With "!" a short value is aligned to the right (blanks first); ":" and "/" in
// the mask show current()'s separators.
QString formatMaskText(const QString& editMask, const QString& value);
// The value an edit holding masked text stores: literals removed when the mask's save flag is 0.
QString maskedTextToValue(const QString& editMask, const QString& maskedText);

// Money: rounded half away from zero to cents on 15 significant digits (1.005 -> 1.01).
double roundCents(double value);
// Rounds to the given number of decimals the same way.
double roundTo(double value, int decimals);
// -1, 0 or 1 comparing both amounts at cents.
int compareCents(double a, double b);
inline bool sameCents(double a, double b) {
    return compareCents(a, b) == 0;
}

}  // namespace qv::fmt
