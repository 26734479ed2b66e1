// Numbers and money as text, and text as numbers, by the separators, currency sign and currency
// layouts of a FormatSettings record: a value through a picture of up to three sections
// (positive; negative; zero) of "0", "#", ".", ",", "E+"/"E-" and quoted text; a value in its
// shortest text of 15 significant digits; an amount with its currency sign; a typed number read
// back.
#include "platform/format/Format.h"
#include "platform/format/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qv::fmt {

namespace {

// A decimal value 0.d1d2d3... x 10^exponent with its sign. No digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;  // '0'..'9', no trailing zeros, first digit not '0'
    // The value is 0.digits × 10^exponent, so digits "12345" with exponent 3 is 123.45, and
    // exponent -1 puts one zero right after the point.
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

// Restores the digits invariant after rounding. An all-zero result becomes the canonical zero with
// exponent 0.
void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

// The value's 15 significant decimal digits (correctly rounded, locale independent).
Decimal toDecimal15(double value) {
    Decimal d;
    // Zero, NaN and infinities all give the zero Decimal. -0.0 compares equal to 0.0 and also
    // lands here, so no zero is ever negative.
    if (value == 0.0 || !std::isfinite(value)) return d;
    d.negative = std::signbit(value);
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);  // d.ddddddddddddddde[+-]xx
    const auto ePos = s.find('e');
    d.digits.push_back(s[0]);
    for (std::size_t i = 2; i < ePos; ++i) d.digits.push_back(s[i]);
    // The '.' at index 1 is skipped, and the exponent is one higher because the point sits before
    // the first digit. Example: 123.45 prints as "1.23450000000000e+02", giving digits "12345" and
    // exponent 3.
    d.exponent = std::stoi(s.substr(ePos + 1)) + 1;
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void roundKeep(Decimal& d, int keep) {
    if (d.isZero()) return;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // A negative keep means the first digit lies at least two places below the last kept one, so
    // the value rounds to zero. Example: 0.0004 rounded to 2 decimals has exponent -3 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    // The sign is held apart, so checking only the first dropped digit rounds half away from zero
    // for either sign.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        // Carries through trailing nines.
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            // All kept digits were nines, so the value gains a digit. Example: 9.96 to one decimal
            // keeps "99", carries to "100" with exponent 2, and is stripped to "1", which is 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d);
}

// Rounds to `decimals` digits after the decimal point (may be negative: tens, hundreds...).
void roundDecimals(Decimal& d, int decimals) {
    // keep is the count of digits up to the wanted decimal place, and clamping keeps the sum from
    // overflowing. Example: 12.345 (exponent 2) to 2 decimals keeps 4 digits, so "1234" with '5'
    // next becomes 12.35. 0.006 to 2 decimals keeps 0 digits and rounds up to 0.01.
    roundKeep(d, d.exponent + std::clamp(decimals, -1000, 1000));
}

// Rounds to `precision` significant digits.
void roundSignificant(Decimal& d, int precision) {
    roundKeep(d, precision);
}

double decimalToDouble(const Decimal& d) {
    if (d.isZero()) return 0.0;
    // Rebuilds the "0.ddd" text with its exponent and reads it back with from_chars, which ignores
    // the locale.
    std::string s = d.negative ? "-0." : "0.";
    s += d.digits;
    s += 'e';
    s += std::to_string(d.exponent);
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

QString specialText(double value) {
    // Meant for non-finite values: anything that is neither NaN nor above zero reads as "-INF".
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// A null QChar adds nothing, so an unset separator is left out.
void appendChar(QString& out, QChar c) {
    if (!c.isNull()) out += c;
}

// The integer part of a decimal (digits before the point), "0" when none.
QString integerDigits(const Decimal& d) {
    QString s;
    // Places past the stored digits are zeros: digits "12" with exponent 4 give "1200". An
    // exponent of 0 or less gives "0".
    for (int i = 0; i < d.exponent; ++i)
        s += i < static_cast<int>(d.digits.size())
                 ? QLatin1Char(d.digits[static_cast<std::size_t>(i)])
                 : QLatin1Char('0');
    if (s.isEmpty()) s = QStringLiteral("0");
    return s;
}

// `count` digits after the point, padded with zeros.
QString fractionDigits(const Decimal& d, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        // Negative indexes are the zeros between the point and the first digit. Example: 0.05
        // (digits "5", exponent -1) with count 2 gives "05".
        const int idx = d.exponent + i;
        s += (idx >= 0 && idx < static_cast<int>(d.digits.size()))
                 ? QLatin1Char(d.digits[static_cast<std::size_t>(idx)])
                 : QLatin1Char('0');
    }
    return s;
}

QString withThousands(const QString& intDigits, QChar sep) {
    if (sep.isNull()) return intDigits;
    QString out;
    const int n = static_cast<int>(intDigits.size());
    for (int i = 0; i < n; ++i) {
        out += intDigits[i];
        const int left = n - 1 - i;
        // A separator follows each digit that still has a multiple of three digits to its right.
        // Example: "1234567" with '.' gives "1.234.567".
        if (left > 0 && left % 3 == 0) out += sep;
    }
    return out;
}

// ---- a value through a picture ---------------------------------------------------------------

// Splits the format into its sections at ';' outside quotes (at most three are used).
QStringList splitSections(const QString& format) {
    QStringList sections;
    QString cur;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Quoted text is copied whole with its quotes, so a ';' inside it does not split. An
        // unclosed quote runs to the end.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            cur += c;
            int j = i + 1;
            while (j < format.size() && format[j] != c) cur += format[j++];
            if (j < format.size()) cur += format[j];
            i = j;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is always added: an empty format gives one empty section, and "0;" gives "0"
    // followed by an empty section.
    sections << cur;
    return sections;
}

// Measures a section's digit placeholders. After scanSection, decimalIndex is the count of
// placeholders before the first '.', firstDigit is the number of integer places from the first '0'
// to the point, and lastDigit is minus the number of decimal places up to the last '0'. Example:
// "#,##0.00" gives digitCount 6, decimalIndex 4, firstDigit 1, lastDigit -2 and thousandSep true.
struct SectionInfo {
    int digitCount = 0;
    int decimalIndex = -1;
    // Larger than any count, so a section without a '0' ends with firstDigit clamped to 0.
    int firstDigit = 32767;
    int lastDigit = 0;
    bool thousandSep = false;
    bool scientific = false;
};

SectionInfo scanSection(const QString& s) {
    SectionInfo r;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < s.size() && s[j] != c) ++j;
            // An unclosed quote ends the scan, so placeholders after it are not counted.
            if (j >= s.size()) break;
            i = j;
        } else if (c == QLatin1Char('#')) {
            ++r.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (r.decimalIndex == -1) r.decimalIndex = r.digitCount;
        } else if (c == QLatin1Char(',')) {
            r.thousandSep = true;
        } else if (c == QLatin1Char('0')) {
            if (r.digitCount < r.firstDigit) r.firstDigit = r.digitCount;
            ++r.digitCount;
            r.lastDigit = r.digitCount;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
                   (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            r.scientific = true;
            // The sign and the exponent's zeros are skipped so they do not count as digit
            // placeholders.
            ++i;
            while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) ++i;
        }
    }
    if (r.decimalIndex == -1) r.decimalIndex = r.digitCount;
    r.lastDigit = r.decimalIndex - r.lastDigit;
    if (r.lastDigit > 0) r.lastDigit = 0;
    r.firstDigit = r.decimalIndex - r.firstDigit;
    if (r.firstDigit < 0) r.firstDigit = 0;
    return r;
}

// Writes one section from left to right. m_digitPlace is the number of integer places still ahead
// of the next digit: at 0 the decimal separator goes before the digit, and thousands separators
// follow digits that leave a multiple of three places. m_digitDelta is how many more integer
// digits the value has than the picture. m_next indexes the next value digit.
class SectionRenderer {
public:
    SectionRenderer(const SectionInfo& info, const Decimal& dec, const FormatSettings& fs)
        : m_info(info), m_dec(dec), m_fs(fs) {
        if (info.scientific) {
            m_digitPlace = info.decimalIndex;
            m_digitDelta = 0;
            // In exponent form the point sits after decimalIndex digits, so the exponent drops by
            // that count. Example: 12345 through "0.00E+00" rounds to "123" with exponent 5,
            // giving m_exponent 4 and the text "1,23E+04" with ',' as decimal separator.
            m_exponent = dec.isZero() ? 0 : dec.exponent - info.decimalIndex;
        } else {
            // Example: 1234.5 through "#,##0.00" rounds to "12345" with exponent 4, so
            // m_digitPlace is 4 and m_digitDelta 0; with '.' thousands and ',' decimals it renders
            // "1.234,50". For 5, m_digitDelta is -3, so the three '#' print nothing and the result
            // is "5,00".
            m_digitPlace = std::max(dec.exponent, info.decimalIndex);
            m_digitDelta = dec.exponent - info.decimalIndex;
        }
    }

    QString render(const QString& s, bool minus) {
        // The sign comes before everything, including quoted text.
        if (minus) m_out += QLatin1Char('-');
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                putFmtDigit();
            } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
                // placement only
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Quoted text is copied without its quotes, and an unclosed quote copies to the
                // end.
                int j = i + 1;
                while (j < s.size() && s[j] != c) m_out += s[j++];
                i = j;
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
                       (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
                m_out += c;
                const QChar sign = s[++i];
                int width = 0;
                while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) {
                    ++i;
                    ++width;
                }
                // Pads to at most four exponent digits; a longer exponent still prints in full.
                if (width > 4) width = 4;
                // A negative exponent always shows '-', while a positive one shows '+' only under
                // "E+".
                if (m_exponent < 0)
                    m_out += QLatin1Char('-');
                else if (sign == QLatin1Char('+'))
                    m_out += QLatin1Char('+');
                m_out +=
                    QStringLiteral("%1").arg(std::abs(m_exponent), width, 10, QLatin1Char('0'));
            } else {
                // Any other character, such as '(' or a space, is copied as it is.
                m_out += c;
            }
        }
        return m_out;
    }

private:
    QChar nextDigitOrZero() {
        // Stored digits have no trailing zeros, so the places after them are zeros.
        if (m_next < static_cast<int>(m_dec.digits.size()))
            return QLatin1Char(m_dec.digits[static_cast<std::size_t>(m_next++)]);
        return QLatin1Char('0');
    }

    void writeDigit(QChar d) {
        if (m_digitPlace == 0) appendChar(m_out, m_fs.decimalSeparator);
        m_out += d;
        --m_digitPlace;
        if (m_info.thousandSep && m_digitPlace > 0 && m_digitPlace % 3 == 0)
            appendChar(m_out, m_fs.thousandSeparator);
    }

    void putFmtDigit() {
        if (m_digitDelta < 0) {
            ++m_digitDelta;
            // A placeholder left of the value's first integer digit prints '0' only from the
            // picture's first '0' on. '#' places before that print nothing but still count down.
            if (m_digitPlace <= m_info.firstDigit)
                writeDigit(QLatin1Char('0'));
            else
                --m_digitPlace;
            return;
        }
        // The first placeholder that reaches the value also writes the integer digits the picture
        // has no room for. Example: 12345 through "0" writes all five digits at its one
        // placeholder.
        while (m_digitDelta > 0) {
            writeDigit(nextDigitOrZero());
            --m_digitDelta;
        }
        // Once the value's digits run out, decimal places past the picture's last '0' are dropped
        // and every other place is written as '0'. Example: 5 through "0.0#" gives "5,0".
        if (m_next < static_cast<int>(m_dec.digits.size()))
            writeDigit(QLatin1Char(m_dec.digits[static_cast<std::size_t>(m_next++)]));
        else if (m_digitPlace <= m_info.lastDigit)
            --m_digitPlace;
        else
            writeDigit(QLatin1Char('0'));
    }

    // Held by reference: the info, decimal and settings must outlive the renderer, as they do in
    // formatFloat.
    const SectionInfo& m_info;
    const Decimal& m_dec;
    const FormatSettings& m_fs;
    QString m_out;
    int m_digitPlace = 0;
    int m_digitDelta = 0;
    int m_exponent = 0;
    int m_next = 0;
};

Decimal roundForSection(double value, const SectionInfo& info) {
    Decimal dec = toDecimal15(value);
    // Exponent pictures round to as many significant digits as they have placeholders, from 1 to
    // 15. Other pictures round to their decimal places, which is 2 for "#,##0.00".
    if (info.scientific)
        roundSignificant(dec, std::clamp(info.digitCount, 1, 15));
    else
        roundDecimals(dec, info.digitCount - info.decimalIndex);
    return dec;
}

bool isNumberChar(QChar c) {
    // ASCII digits only.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

FormatSettings FormatSettings::brazilian() {
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    fs.currencyString = QStringLiteral("R$");
    // With currToStrF these layouts give "R$ 1.234,56" for positive amounts and "-R$ 1.234,56" for
    // negative ones.
    fs.currencyFormat = 2;
    fs.negCurrFormat = 9;
    fs.currencyDecimals = 2;
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    fs.shortMonthNames = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
                          QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                          QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
                          QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
    fs.longMonthNames = {
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
        QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
        QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
        QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
    // Seven day names, starting with Sunday.
    fs.shortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                        QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                        QStringLiteral("sáb")};
    fs.longDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"),
                       QStringLiteral("terça-feira"),  QStringLiteral("quarta-feira"),
                       QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                       QStringLiteral("sábado")};
    return fs;
}

FormatSettings FormatSettings::english() {
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    fs.currencyString = QStringLiteral("$");
    // With currToStrF these layouts give "$1,234.56" and "($1,234.56)".
    fs.currencyFormat = 0;
    fs.negCurrFormat = 0;
    fs.currencyDecimals = 2;
    fs.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    fs.shortTimeFormat = QStringLiteral("h:nn AMPM");
    fs.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    fs.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                          QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                          QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                          QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    fs.longMonthNames = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    fs.shortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                        QStringLiteral("Sat")};
    fs.longDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                       QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                       QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
    return fs;
}

FormatSettings& current() {
    // Created once, on the first call, from the brazilian settings. The returned reference is
    // mutable, so a change affects every later call that uses current(), including the mask
    // functions.
    static FormatSettings settings = FormatSettings::brazilian();
    return settings;
}

// ---- a value through a picture: the section of its sign, rounded as that section shows it ---

QString formatFloat(const QString& format, double value, const FormatSettings& fs) {
    // Without a picture the value gets its 15-digit text.
    if (format.isEmpty()) return floatToStr(value, fs);
    if (!std::isfinite(value)) return specialText(value);

    const QStringList sections = splitSections(format);
    // A missing or empty section falls back to the first one.
    auto pick = [&](int index, bool* first) -> QString {
        // Only the first three sections count. A missing or empty one uses the first, and *first
        // reports whether the first section was taken.
        if (index < sections.size() && index < 3 && !sections[index].isEmpty()) {
            *first = index == 0;
            return sections[index];
        }
        *first = true;
        return sections[0];
    };

    // Positive values take section 0, negative ones section 1, and zero section 2.
    const int sectionIndex = value > 0 ? 0 : (value < 0 ? 1 : 2);
    bool usingFirst = true;
    QString section = pick(sectionIndex, &usingFirst);
    SectionInfo info = scanSection(section);
    Decimal dec = roundForSection(value, info);

    // Example: -0.001 through "0.00;-0.00;'nil'" rounds to zero and shows "nil".
    if (dec.isZero() && sectionIndex != 2) {
        // Values that round to zero are shown by the zero section, without a sign.
        section = pick(2, &usingFirst);
        info = scanSection(section);
        dec = Decimal{};
    }
    // Values with more than 18 integer digits in a fixed-point picture fall back to the 15-digit
    // text.
    if (!info.scientific && dec.exponent > 18) return floatToStr(value, fs);

    // Only the first section gets a generated '-'; a negative section writes its own sign.
    // Example: -1.5 through "0.00;(0.00)" gives "(1,50)".
    const bool minus = value < 0 && usingFirst && !dec.isZero();
    SectionRenderer renderer(info, dec, fs);
    return renderer.render(section, minus);
}

// ---- a value in 15 significant digits; exponent form from 10^15 up and below 10^-4 -------

QString floatToStr(double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return specialText(value);
    const Decimal d = toDecimal15(value);
    if (d.isZero()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += QLatin1Char('-');
    const int n = static_cast<int>(d.digits.size());
    // Exponent form is used from 10^15 up (exponent above 15) and below 10^-4 (exponent below -3).
    // Example: 1.5e20 gives "1,5E20" and 0.00001 gives "1E-5".
    if (d.exponent > 15 || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (n > 1) {
            appendChar(out, fs.decimalSeparator);
            out += QString::fromLatin1(d.digits.data() + 1, n - 1);
        }
        out += QLatin1Char('E');
        const int e = d.exponent - 1;
        if (e < 0) out += QLatin1Char('-');
        out += QString::number(std::abs(e));
        return out;
    }
    if (d.exponent <= 0) {
        // Example: 0.00012 (digits "12", exponent -3) gives "0,00012".
        out += QLatin1Char('0');
        appendChar(out, fs.decimalSeparator);
        out += QString(-d.exponent, QLatin1Char('0'));
        out += QString::fromLatin1(d.digits.data(), n);
        return out;
    }
    // The integer part comes first, then any remaining digits after the separator: 123.45 gives
    // "123,45".
    out += integerDigits(d);
    if (n > d.exponent) {
        appendChar(out, fs.decimalSeparator);
        out += QString::fromLatin1(d.digits.data() + d.exponent, n - d.exponent);
    }
    return out;
}

// ---- an amount: rounded, thousands grouped, the currency sign where the layout puts it -----

QString leftToRight(const QString& figure) {
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + figure + QChar(0x2069);
}

QString moneySymbol(const FormatSettings& fs) {
    if (fs.windowMoneyFormat.isEmpty()) return fs.currencyString;
    // The symbol is what remains of a formatted zero after the zero figure is removed and the text
    // trimmed. Example: the picture "'R$ '0.00" formats zero as "R$ 0,00", and removing "0,00"
    // leaves "R$".
    return formatMoney(0.0, fs).remove(formatFloat(QStringLiteral("0.00"), 0.0, fs)).trimmed();
}

QString formatMoney(double value, const FormatSettings& fs) {
    // Without a money picture the amount goes to formatCurrency; otherwise the picture alone
    // decides the layout.
    if (fs.windowMoneyFormat.isEmpty()) return formatCurrency(value, fs);
    return formatFloat(fs.windowMoneyFormat, value, fs);
}

QString currToStrF(double value, int decimals, const FormatSettings& fs) {
    if (!std::isfinite(value)) return specialText(value);
    // Decimals outside 0 to 18 are clamped.
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = toDecimal15(value);
    roundDecimals(d, decimals);
    QString number = withThousands(integerDigits(d), fs.thousandSeparator);
    if (decimals > 0) {
        appendChar(number, fs.decimalSeparator);
        number += fractionDigits(d, decimals);
    }
    const QString& c = fs.currencyString;
    const QString sp = QStringLiteral(" ");
    // A value that rounds to zero uses the positive layout, so -0.001 prints without a sign.
    if (d.isZero() || !d.negative) {
        switch (fs.currencyFormat) {
            case 1:
                return number + c;
            case 2:
                return c + sp + number;
            case 3:
                return number + sp + c;
            default:
                return c + number;
        }
    }
    const QString m = QStringLiteral("-");
    // Each code puts the sign, symbol, space and parentheses in its own order. Any code not
    // listed, 0 included, puts parentheses around the symbol and number.
    switch (fs.negCurrFormat) {
        case 1:
            return m + c + number;
        case 2:
            return c + m + number;
        case 3:
            return c + number + m;
        case 4:
            return QLatin1Char('(') + number + c + QLatin1Char(')');
        case 5:
            return m + number + c;
        case 6:
            return number + m + c;
        case 7:
            return number + c + m;
        case 8:
            return m + number + sp + c;
        case 9:
            return m + c + sp + number;
        case 10:
            return number + sp + c + m;
        case 11:
            return c + sp + number + m;
        case 12:
            return c + sp + m + number;
        case 13:
            return number + m + sp + c;
        case 14:
            return QLatin1Char('(') + c + sp + number + QLatin1Char(')');
        case 15:
            return QLatin1Char('(') + number + sp + c + QLatin1Char(')');
        default:
            return QLatin1Char('(') + c + number + QLatin1Char(')');
    }
}

// ---- a typed number read back: blanks, a sign, digits, one decimal separator, an exponent --

double strToFloat(const QString& text, bool* ok, const FormatSettings& fs) {
    // *ok stays false on every failure path, and every failure returns 0.0.
    if (ok) *ok = false;
    // '.' is also taken as the decimal point unless it is the thousands separator. Thousands
    // separators are never accepted: with the brazilian settings "1.234,5" stops at the '.' and
    // fails.
    const bool dotToo = fs.thousandSeparator != QLatin1Char('.');
    std::string s;
    int i = 0;
    const int n = static_cast<int>(text.size());
    auto blank = [&](int k) {
        return k < n && (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t'));
    };
    while (blank(i)) ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-')) s += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    while (i < n) {
        const QChar c = text[i];
        if (isNumberChar(c)) {
            s += static_cast<char>(c.unicode());
            ++digits;
        } else if (!point && (c == fs.decimalSeparator || (dotToo && c == QLatin1Char('.')))) {
            s += '.';
            point = true;
        } else {
            break;
        }
        ++i;
    }
    // Text with no digits, such as "-" or ",", fails.
    if (digits == 0) return 0.0;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        s += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            s += static_cast<char>(text[i].unicode());
            ++i;
        }
        int expDigits = 0;
        while (i < n && isNumberChar(text[i])) {
            s += static_cast<char>(text[i].unicode());
            ++expDigits;
            ++i;
        }
        // An 'E' without exponent digits fails.
        if (expDigits == 0) return 0.0;
    }
    while (blank(i)) ++i;
    // Anything other than blanks after the number fails.
    if (i != n) return 0.0;
    double v = 0.0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto res = std::from_chars(b, e, v);
    // Out-of-range text such as "1e400" is rejected as well.
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) return 0.0;
    if (ok) *ok = true;
    return v;
}

// ---- Money ---------------------------------------------------------------------------------

double roundTo(double value, int decimals) {
    // Non-finite values pass through. Rounding works on the 15-digit decimal form, so 1.005 to 2
    // decimals gives 1.01 even though its binary value lies just below 1.005.
    if (!std::isfinite(value)) return value;
    Decimal d = toDecimal15(value);
    roundDecimals(d, decimals);
    return decimalToDouble(d);
}

double roundCents(double value) {
    return roundTo(value, 2);
}

int compareCents(double a, double b) {
    // Compares at cent precision through money::compare.
    return money::compare(a, b);
}

}  // namespace qv::fmt

namespace qv::money {

qint64 cents(double reais) {
    fmt::Decimal d = fmt::toDecimal15(reais);
    fmt::roundDecimals(d, 2);
    if (d.isZero()) return 0;
    // The digits are the value times 10^(exponent - count): in cents, times 10^(exponent + 2).
    const int shift = d.exponent + 2 - int(d.digits.size());
    // More than 18 digits would overflow a qint64, so the result saturates at its minimum or
    // maximum.
    if (int(d.digits.size()) + shift > 18)
        return d.negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    qint64 v = 0;
    for (const char c : d.digits) v = v * 10 + (c - '0');
    for (int i = 0; i < shift; ++i) v *= 10;
    return d.negative ? -v : v;
}

qint64 cents(const QVariant& reais) {
    // A null variant counts as zero cents.
    if (reais.isNull()) return 0;
    switch (reais.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // Numeric types go through double and the rounding above.
            return cents(reais.toDouble());
        default:
            break;
    }
    const QString text = reais.toString().trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok) v = QString(text).replace(u',', u'.').toDouble(&ok);
    return ok ? cents(v) : 0;
}

int compare(double a, double b) {
    // Values equal to the cent compare equal, so 0.1 + 0.2 and 0.3 give 0.
    const qint64 x = cents(a), y = cents(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString centsSql(const QString& expr) {
    // Wraps the SQL expression in a call to the function named by kCentsFunction.
    return QLatin1String(kCentsFunction) + QLatin1Char('(') + expr + QLatin1Char(')');
}

}  // namespace qv::money
