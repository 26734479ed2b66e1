#include "platform/format/Extensos.h"

#include <cmath>

namespace qv::fmt {
namespace {

const char* const kCentenas[] = {
    "",           "Cem",        "Duzentos",   "Trezentos",  "Quatrocentos",
    "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
const char* const kDezenas[] = {"",          "",         "Vinte",   "Trinta",  "Quarenta",
                                "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char* const kDezADezenove[] = {"Dez",    "Onze",      "Doze",      "Treze",   "Quatorze",
                                     "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char* const kUnidades[] = {"",      "Um",   "Dois", "Três", "Quatro",
                                 "Cinco", "Seis", "Sete", "Oito", "Nove"};

QString w(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

QString ExtensoCentena(const QString& group) {
    if (group.size() != 3) return {};
    const int h = group[0].digitValue(), t = group[1].digitValue(), u = group[2].digitValue();
    if (h < 0 || t < 0 || u < 0) return {};
    QString out;
    if (h > 0) out = (h == 1 && group > QLatin1String("100")) ? w("Cento") : w(kCentenas[h]);
    if (t == 1) {
        if (!out.isEmpty()) out += QLatin1String(" e ");
        return out + w(kDezADezenove[u]);
    }
    if (t > 0 && !out.isEmpty()) out += QLatin1String(" e ");
    if (t > 1) out += w(kDezenas[t]);
    if (u > 0) {
        if (!out.isEmpty()) out += QLatin1String(" e ");
        out += w(kUnidades[u]);
    }
    return out;
}

QString ValorPorExtenso(double amount) {
    // Whole cents, then twelve integer digits and two of cents.
    const qint64 cents = std::llround(std::fabs(amount) * 100.0);
    if (cents == 0) return w("Zero");
    const qint64 inteiro = (cents / 100) % 1'000'000'000'000LL;
    const QString digits = QString::number(inteiro).rightJustified(12, QLatin1Char('0'));
    const QString centavos = QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    const bool fracao = cents % 100 != 0;

    QString out;
    const QString bilhoes = ExtensoCentena(digits.mid(0, 3));
    if (digits.mid(0, 3).toInt() == 1)
        out = bilhoes + w(" Bilhão");
    else if (!bilhoes.isEmpty())
        out = bilhoes + w(" Bilhões");
    const QString milhoes = ExtensoCentena(digits.mid(3, 3));
    if (!milhoes.isEmpty()) {
        if (!out.isEmpty()) out += QLatin1String(", ");
        out += milhoes + (digits.mid(3, 3).toInt() == 1 ? w(" Milhão") : w(" Milhões"));
    }
    const QString mil = ExtensoCentena(digits.mid(6, 3));
    if (!mil.isEmpty()) {
        if (!out.isEmpty()) out += QLatin1String(", ");
        out += mil + w(" Mil");
    }
    const QString unidades = ExtensoCentena(digits.mid(9, 3));
    if (!unidades.isEmpty()) {
        if (!out.isEmpty()) out += fracao ? QLatin1String(", ") : QLatin1String(" e ");
        out += unidades;
    }
    if (digits.mid(6, 6) == QLatin1String("000000"))
        out += w(" DE Reais");
    else
        out += inteiro == 1 ? w(" Real") : w(" Reais");
    if (inteiro == 0) out.clear();
    const QString c = ExtensoCentena(QLatin1Char('0') + centavos);
    if (!c.isEmpty()) {
        if (!out.isEmpty()) out += QLatin1String(" e ");
        out += c + (c == w("Um") ? w(" Centavo") : w(" Centavos"));
    }
    return out;
}

}  // namespace qv::fmt
