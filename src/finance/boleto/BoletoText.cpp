#include "finance/boleto/BoletoText.h"

namespace qv::boleto {

QString onlyDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

QString padLeft(const QString& text, int length, QChar fill) {
    if (text.size() >= length) return text.right(length);
    return QString(length - text.size(), fill) + text;
}

QString padRight(const QString& text, int length, QChar fill) {
    if (text.size() >= length) return text.left(length);
    return text + QString(length - text.size(), fill);
}

QString intToStrZero(qint64 value, int length) {
    return padLeft(QString::number(value < 0 ? -value : value), length);
}

QString bankText(const QString& text) {
    // Latin-1 letters with marks map straight to their base letter; anything else outside
    // printable ASCII goes through the decomposed form (base letter, then marks dropped).
    static constexpr char kLatin1[] =
        "AAAAAAACEEEEIIII"   // U+00C0..U+00CF
        "DNOOOOO OUUUUY  "   // U+00D0..U+00DF
        "AAAAAAACEEEEIIII"   // U+00E0..U+00EF
        "DNOOOOO OUUUUY Y";  // U+00F0..U+00FF
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0x20 && u < 0x7F) {
            o[i] = QChar(u >= 'a' && u <= 'z' ? char16_t(u - 32) : u);
        } else if (u >= 0xC0 && u <= 0xFF) {
            o[i] = QLatin1Char(kLatin1[u - 0xC0]);
        } else {
            const QString d = text.mid(i, 1).normalized(QString::NormalizationForm_D);
            const char16_t base = d.isEmpty() ? 0 : d.at(0).unicode();
            o[i] = (base >= 0x20 && base < 0x7F) ? QChar(base).toUpper() : QLatin1Char(' ');
        }
    }
    return out;
}

QString formatCents(Cents cents) {
    const bool negative = cents < 0;
    const qint64 v = negative ? -cents : cents;
    QString units = QString::number(v / 100);
    for (int i = units.size() - 3; i > 0; i -= 3) units.insert(i, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + units + QLatin1Char(',') +
           intToStrZero(v % 100, 2);
}

int mod10(const QString& digits) {
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int p = digits.at(i).digitValue() * weight;
        sum += p / 10 + p % 10;
        weight = weight == 2 ? 1 : 2;
    }
    return (10 - sum % 10) % 10;
}

int mod11Remainder(const QString& digits, int maxWeight) {
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    return sum % 11;
}

int barcodeDigit(const QString& digits43) {
    const int d = 11 - mod11Remainder(digits43);
    return (d == 0 || d == 10 || d == 11) ? 1 : d;
}

int mod11ZeroDigit(const QString& digits, int maxWeight) {
    const int d = 11 - mod11Remainder(digits, maxWeight);
    return d > 9 ? 0 : d;
}

int dueFactor(const QDate& due) {
    if (!due.isValid()) return 0;
    const qint64 days = factorBase().daysTo(due);
    if (days < 1000) return 0;
    return int((days - 1000) % 9000) + 1000;
}

}  // namespace qv::boleto
