#include "platform/format/Extensos.h"

#include <QStringList>
#include <cmath>

namespace qv::fmt {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char* const kCentenas[] = {
    "",           "Cem",        "Duzentos",   "Trezentos",  "Quatrocentos",
    "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
const char* const kDezenas[] = {"",          "",         "Vinte",   "Trinta",  "Quarenta",
                                "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char* const kDez[] = {"Dez",    "Onze",      "Doze",      "Treze",   "Quatorze",
                            "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char* const kUnidades[] = {"",      "Um",   "Dois", "Três", "Quatro",
                                 "Cinco", "Seis", "Sete", "Oito", "Nove"};

QString centena(int value) {
    return ExtensoCentena(QString::number(value).rightJustified(3, u'0'));
}

}  // namespace

QString ExtensoCentena(const QString& group) {
    if (group.size() != 3) return {};
    for (QChar c : group)
        if (c < u'0' || c > u'9') return {};
    const int h = group[0].unicode() - '0';
    const int t = group[1].unicode() - '0';
    const int d = group[2].unicode() - '0';
    QString out;
    if (h > 0) out = h == 1 && (t > 0 || d > 0) ? u("Cento") : u(kCentenas[h]);
    if (t == 1) {
        if (!out.isEmpty()) out += u(" e ");
        return out + u(kDez[d]);
    }
    if (t > 1) {
        if (!out.isEmpty()) out += u(" e ");
        out += u(kDezenas[t]);
    }
    if (d > 0) {
        if (!out.isEmpty()) out += u(" e ");
        out += u(kUnidades[d]);
    }
    return out;
}

QString ValorPorExtenso(qint64 cents) {
    if (cents < 0) cents = -cents;
    if (cents == 0) return u("Zero");
    const qint64 inteiro = cents / 100;
    const int centavos = int(cents % 100);

    // The groups of three digits above the units, from the highest: each with its singular and
    // plural word.
    struct Grupo {
        qint64 scale;
        const char* one;
        const char* many;
    };
    static const Grupo grupos[] = {
        {1000000000000000000LL, " Quintilhão", " Quintilhões"},
        {1000000000000000LL, " Quatrilhão", " Quatrilhões"},
        {1000000000000LL, " Trilhão", " Trilhões"},
        {1000000000LL, " Bilhão", " Bilhões"},
        {1000000LL, " Milhão", " Milhões"},
        {1000LL, " Mil", " Mil"},
    };
    QString out;
    for (const Grupo& g : grupos) {
        const int value = int((inteiro / g.scale) % 1000);
        const QString w = centena(value);
        if (w.isEmpty()) continue;
        if (!out.isEmpty()) out += u(", ");
        out += w + u(value == 1 ? g.one : g.many);
    }
    const int unidades = int(inteiro % 1000);
    const QString w = centena(unidades);
    if (!w.isEmpty()) {
        if (!out.isEmpty()) out += centavos > 0 ? u(", ") : u(" e ");
        out += w;
    }
    if (inteiro > 0) {
        if ((inteiro % 1000000) == 0)
            out += u(" DE Reais");
        else
            out += inteiro == 1 ? u(" Real") : u(" Reais");
    }
    const QString c = centena(centavos);
    if (!c.isEmpty()) {
        if (!out.isEmpty()) out += u(" e ");
        out += c + (centavos == 1 ? u(" Centavo") : u(" Centavos"));
    }
    return out;
}

QString ValorPorExtenso(double amount) {
    if (!std::isfinite(amount)) return {};
    return ValorPorExtenso(qint64(std::llround(std::fabs(amount) * 100.0)));
}

}  // namespace qv::fmt
