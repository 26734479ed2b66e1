/*
 * Builds SQL expressions for amounts owed, in cents. A payment row owes its charged value plus
 * interest, less discount and abatimento. A billing record owes its total plus those same figures,
 * summed over its PAGAMENTOS rows. Each helper builds on the previous one, so every amount goes
 * through centsOrZeroSql.
 */
#include "data/schema/OwedSql.h"

#include "platform/format/Money.h"

namespace quarvel::schema {

QString centsOrZeroSql(const QString& expr) {
    return QStringLiteral("COALESCE(%1, 0)").arg(qv::money::centsSql(expr));
}

QString paymentFiguresCentsSql(const QString& row) {
    // An empty name yields bare columns; "P" yields P.ValorMJ and so on.
    const QString p = row.isEmpty() ? QString() : row + QLatin1Char('.');
    return QStringLiteral("(%1 - %2 - %3)")
        .arg(centsOrZeroSql(p + QStringLiteral("ValorMJ")),
             centsOrZeroSql(p + QStringLiteral("ValorDes")),
             centsOrZeroSql(p + QStringLiteral("ValorAbat")));
}

QString paymentOwedCentsSql(const QString& row) {
    const QString p = row.isEmpty() ? QString() : row + QLatin1Char('.');
    return QStringLiteral("(%1 + %2)")
        .arg(centsOrZeroSql(p + QStringLiteral("ValorCobr")), paymentFiguresCentsSql(row));
}

QString billingOwedCentsSql(const QString& record) {
    // With no matching payment rows, SUM gives NULL, which the outer COALESCE turns into 0.
    return QStringLiteral(
               "(%1 + COALESCE((SELECT SUM(%2) FROM PAGAMENTOS AS QV_P"
               " WHERE QV_P.ChaveCobr = %3.ChaveBoleto), 0))")
        .arg(centsOrZeroSql(record + QStringLiteral(".ValorBoleto")),
             paymentFiguresCentsSql(QStringLiteral("QV_P")), record);
}

}  // namespace quarvel::schema
