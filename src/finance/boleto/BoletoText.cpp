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
    // Decomposed form: the base letter first, its marks after it (dropped below).
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        const ushort u = c.unicode();
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (u >= 0x20 && u < 0x7F)
            out.append(c.toUpper());
        else
            out.append(QLatin1Char(' '));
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
