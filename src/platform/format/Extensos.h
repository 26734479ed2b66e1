#pragma once

#include <QString>

// Amounts in Brazilian-Portuguese words ("Cento e Vinte e Três Reais e Quarenta e Cinco
// Centavos"), whatever the language of the program.
namespace qv::fmt {

// The words of a group of exactly three digits; empty for "000".
QString ExtensoCentena(const QString& group);
// The amount in words, the sign ignored; "Zero" for 0. Only the last twelve integer digits are
// spelled.
QString ValorPorExtenso(double amount);

}  // namespace qv::fmt
