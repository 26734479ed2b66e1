#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// Text and check-digit helpers of the boleto engine: plain functions over text, no state.
namespace qv::boleto {

using Cents = qint64;

// The digits of a text, in order ("123.456.789-09" -> "12345678909").
QString onlyDigits(const QString& text);
// The text right-aligned in `length` characters filled with `fill`; a longer text keeps its last
// `length` characters.
QString padLeft(const QString& text, int length, QChar fill = QLatin1Char('0'));
// The text left-aligned in `length` characters filled with `fill`; a longer text is cut.
QString padRight(const QString& text, int length, QChar fill = QLatin1Char(' '));
// A number zero-filled to `length` digits (its last `length` digits when longer).
QString intToStrZero(qint64 value, int length);
// Upper case without accents, cedillas or characters outside printable ASCII (those become spaces),
// as bank files take text ("José D'Ávila Conceição" -> "JOSE D'AVILA CONCEICAO").
QString bankText(const QString& text);
// An amount of cents as "1.234,56".
QString formatCents(Cents cents);

// Check digits over a text of digits.
// Modulo 10, weights 2,1,2,... from the right, the digits of each product summed; 10 - sum mod 10,
// 10 giving 0.
int mod10(const QString& digits);
// Modulo 11, weights 2..`maxWeight` from the right, cycling; the remainder of the sum by 11.
int mod11Remainder(const QString& digits, int maxWeight = 9);
// The barcode's general digit: 11 - remainder, with 0, 10 and 11 giving 1.
int barcodeDigit(const QString& digits43);
// 11 - remainder, with 10 and 11 giving 0 (bank code digits, Caixa's digits).
int mod11ZeroDigit(const QString& digits, int maxWeight = 9);

// Days from the base date of the due-date factor (07/10/1997).
inline QDate factorBase() {
    return QDate(1997, 10, 7);
}
// The due-date factor: 1000 on 03/07/2000, 9999 on 21/02/2025, 1000 again on 22/02/2025 and
// every 9000 days after; 0 for a date before 03/07/2000 or an invalid date (no factor).
int dueFactor(const QDate& due);

}  // namespace qv::boleto
