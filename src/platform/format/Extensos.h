#pragma once

// Money amounts in Brazilian-Portuguese words, for receipts and the daily control report. The
// words are Portuguese whatever the interface language.

#include <QString>

namespace qv::fmt {

// The words of one group of three digits ("123" -> "Cento e Vinte e Três"); empty for "000" and
// for anything that is not three digits.
QString ExtensoCentena(const QString& group);

// An amount in integer cents in words ("Cento e Vinte e Três Reais e Quarenta e Cinco Centavos");
// the sign is ignored; 0 is "Zero". Groups above the billions (trillions and up) are spelled too.
QString ValorPorExtenso(qint64 cents);

// The same for an amount as a number: rounded to cents first (0,999 is "Um Real").
QString ValorPorExtenso(double amount);

}  // namespace qv::fmt
