#pragma once

#include <QString>

// What a payment row and a billing record owe, in integer cents, as SQL expressions: the one
// measure of the lists' "Pagos"/"Pendentes", their colours and every condition on it.
namespace quarvel::schema {

// An amount column or expression in cents, null counting as 0.
QString centsOrZeroSql(const QString& expr);
// The bank's figures of a payment row (PAGAMENTOS; `row`: its table name or alias, empty for the
// bare columns) in cents: its interest less its discount and abatimento.
QString paymentFiguresCentsSql(const QString& row = {});
// What a payment row owes: its value with the bank's figures, each column at its cent.
QString paymentOwedCentsSql(const QString& row = {});
// What a billing record (COBRANCAS; `record`: its table name or alias) owes: its total with the
// bank's figures of its payment rows.
QString billingOwedCentsSql(const QString& record = QStringLiteral("COBRANCAS"));

}  // namespace quarvel::schema
