#pragma once

#include <QString>
#include <QVariant>

// Amounts of money as integer cents: the one measure every comparison of money uses, in C++ and
// in SQL. An amount is rounded half away from zero to the cent on its 15 significant digits
// (1.005 -> 101, 186.11 + 5.83 -> 19194), as the number formats print it.
namespace qv::money {

qint64 cents(double reais);  // not finite: 0
// A stored or typed amount: null, blank or not a number is 0; a text may use a decimal comma.
qint64 cents(const QVariant& reais);
// -1, 0 or 1 comparing both amounts at the cent.
int compare(double a, double b);

// The SQL function every connection has: QV_CENTS(x) is cents(x) of a column or an expression
// (NULL stays NULL). centsSql() writes it around an expression.
inline constexpr const char* kCentsFunction = "QV_CENTS";
QString centsSql(const QString& expr);

}  // namespace qv::money
