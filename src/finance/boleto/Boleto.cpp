#include "finance/boleto/Boleto.h"

#include <array>

namespace qv::boleto {
namespace {

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Digits that fit in `length` once left-padded (leading zeros beyond it do not count).
bool fits(const QString& digits, int length) {
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0')) ++i;
    return allDigits(digits) && digits.size() - i <= length;
}

// Itaú wallets whose manual gives another free field (document number and client code).
constexpr std::array<int, 8> kItauOtherFreeField = {106, 107, 122, 142, 143, 195, 196, 198};
// Itaú wallets whose number digit is taken over wallet and number only.
constexpr std::array<int, 5> kItauShortDac = {126, 131, 146, 150, 168};

template <std::size_t N>
bool among(const std::array<int, N>& list, int v) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

QString walletDigits(const Account& a, int length) {
    return padLeft(a.wallet.trimmed(), length);
}

QString freeFieldOfSupported(const Account& a, const QString& recordNumber);

}  // namespace

bool supported(const Account& a) {
    return accountRefusal(a).isEmpty();
}

QString accountRefusal(const Account& a) {
    const QString wallet = a.wallet.trimmed();
    const QString agency = onlyDigits(a.agency);
    const QString account = onlyDigits(a.account);
    switch (a.bank) {
        case 237:
            if (!allDigits(wallet) || wallet.size() > 2) return QString::fromUtf8(kNotSupported);
            if (!fits(agency, 4) || !fits(account, 7)) return QString::fromUtf8(kAccountIncomplete);
            return {};
        case 341:
            if (!allDigits(wallet) || wallet.size() > 3 ||
                among(kItauOtherFreeField, wallet.toInt()))
                return QString::fromUtf8(kNotSupported);
            if (!fits(agency, 4) || !fits(account, 5)) return QString::fromUtf8(kAccountIncomplete);
            return {};
        case 1: {
            // Convênios under 7 digits build other free fields. The wallet may carry its
            // variation ("17-019").
            const QString digits = onlyDigits(wallet);
            if (onlyDigits(a.convenio).size() != 7 || (digits.size() != 2 && digits.size() != 5) ||
                wallet.size() > 6)
                return QString::fromUtf8(kNotSupported);
            if (!fits(agency, 4) || !fits(account, 8)) return QString::fromUtf8(kAccountIncomplete);
            return {};
        }
        case 104:
            // SIGCB registered titles only ("SR" and the older Sicob are refused).
            if (wallet.toUpper() != QLatin1String("RG")) return QString::fromUtf8(kNotSupported);
            if (!fits(agency, 4) || !fits(onlyDigits(a.convenio), 6))
                return QString::fromUtf8(kAccountIncomplete);
            return {};
        default:
            return QString::fromUtf8(kNotSupported);
    }
}

QString bankCodeWithDigit(int bank) {
    const QString code = intToStrZero(bank, 3);
    return code + QLatin1Char('-') + QString::number(mod11ZeroDigit(code));
}

QString bankNossoNumero(const Account& a, const QString& recordNumber) {
    const QString n = onlyDigits(recordNumber);
    switch (a.bank) {
        case 237:
            return padLeft(n, 11);
        case 341:
            return padLeft(n, 8);
        case 1:
            return padLeft(onlyDigits(a.convenio), 7) + padLeft(n, 10);
        case 104:
            return QStringLiteral("14") + padLeft(n, 15);
        default:
            return n;
    }
}

bool numberFits(int bank, const QString& recordNumber) {
    const int width = bank == 237 ? 11 : bank == 341 ? 8 : bank == 1 ? 10 : bank == 104 ? 15 : 0;
    return width > 0 && fits(onlyDigits(recordNumber), width);
}

QString nossoNumeroDigit(const Account& a, const QString& recordNumber) {
    const QString nn = bankNossoNumero(a, recordNumber);
    switch (a.bank) {
        case 237: {
            const int r = mod11Remainder(walletDigits(a, 2) + nn, 7);
            if (r == 0) return QStringLiteral("0");
            if (r == 1) return QStringLiteral("P");
            return QString::number(11 - r);
        }
        case 341: {
            const QString wallet = walletDigits(a, 3);
            if (among(kItauShortDac, wallet.toInt())) return QString::number(mod10(wallet + nn));
            return QString::number(mod10(padLeft(onlyDigits(a.agency), 4) +
                                         padLeft(onlyDigits(a.account), 5) + wallet + nn));
        }
        case 104:
            return QString::number(mod11ZeroDigit(nn));
        default:
            return {};
    }
}

QString freeField(const Account& a, const QString& recordNumber) {
    if (!supported(a)) return {};
    return freeFieldOfSupported(a, recordNumber);
}

namespace {

// The free field of an account already known to be supported.
QString freeFieldOfSupported(const Account& a, const QString& recordNumber) {
    const QString n = onlyDigits(recordNumber);
    const QString agency = padLeft(onlyDigits(a.agency), 4);
    QString f;
    switch (a.bank) {
        case 237:
            if (!fits(n, 11)) return {};
            f = agency + walletDigits(a, 2) + padLeft(n, 11) + padLeft(onlyDigits(a.account), 7) +
                QLatin1Char('0');
            break;
        case 341: {
            if (!fits(n, 8)) return {};
            const QString account = padLeft(onlyDigits(a.account), 5);
            f = walletDigits(a, 3) + padLeft(n, 8) + nossoNumeroDigit(a, n) + agency + account +
                QString::number(mod10(agency + account)) + QStringLiteral("000");
            break;
        }
        case 1:
            if (!fits(n, 10)) return {};
            f = QStringLiteral("000000") + padLeft(onlyDigits(a.convenio), 7) + padLeft(n, 10) +
                onlyDigits(a.wallet).left(2);
            break;
        case 104: {
            if (!fits(n, 15)) return {};
            const QString code = padLeft(onlyDigits(a.convenio), 6);
            const QString nn = bankNossoNumero(a, n);  // "1" registered, "4" issued by the client
            const QString body = code + QString::number(mod11ZeroDigit(code)) + nn.mid(2, 3) +
                                 nn.at(0) + nn.mid(5, 3) + nn.at(1) + nn.mid(8, 9);
            f = body + QString::number(mod11ZeroDigit(body));
            break;
        }
        default:
            return {};
    }
    return f.size() == 25 ? f : QString();
}

}  // namespace

QString barcode(int bank, int factor, Cents value, const QString& free25) {
    const QString body = intToStrZero(bank, 3) + QLatin1Char('9') + intToStrZero(factor, 4) +
                         intToStrZero(value, 10) + free25;
    return body.left(4) + QString::number(barcodeDigit(body)) + body.mid(4);
}

QString digitableLine(const QString& b) {
    const QString f = b.mid(19, 25);
    const QString c1 = b.left(4) + f.left(5);
    const QString c2 = f.mid(5, 10);
    const QString c3 = f.mid(15, 10);
    auto field = [](const QString& c) {
        const QString withDigit = c + QString::number(mod10(c));
        return withDigit.left(5) + QLatin1Char('.') + withDigit.mid(5);
    };
    return field(c1) + QLatin1Char(' ') + field(c2) + QLatin1Char(' ') + field(c3) +
           QLatin1Char(' ') + b.at(4) + QLatin1Char(' ') + b.mid(5, 14);
}

std::optional<Slip> makeSlip(const Account& a, const Title& t, QString* error) {
    auto refuse = [error](const char* text) {
        if (error) *error = QString::fromUtf8(text);
        return std::nullopt;
    };
    const QString refusal = accountRefusal(a);
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return std::nullopt;
    }
    if (t.value <= 0) return refuse(kValueNotPositive);
    if (t.value > kMaxBarcodeValue) return refuse(kValueTooHigh);
    const int factor = dueFactor(t.dueDate);
    if (factor == 0) return refuse(kDueOutOfRange);
    const QString free = freeFieldOfSupported(a, t.nossoNumero);
    if (free.isEmpty()) return refuse(kNumberTooLong);

    Slip s;
    s.freeField = free;
    s.factor = factor;
    s.barcode = barcode(a.bank, factor, t.value, free);
    s.line = digitableLine(s.barcode);
    s.bankCode = bankCodeWithDigit(a.bank);
    const QString nn = bankNossoNumero(a, t.nossoNumero);
    const QString dv = nossoNumeroDigit(a, t.nossoNumero);
    switch (a.bank) {
        case 237:
            s.nossoNumero = walletDigits(a, 2) + QLatin1Char('/') + nn + QLatin1Char('-') + dv;
            break;
        case 341:
            s.nossoNumero = walletDigits(a, 3) + QLatin1Char('/') + nn + QLatin1Char('-') + dv;
            break;
        case 104:
            s.nossoNumero = nn + QLatin1Char('-') + dv;
            break;
        default:
            s.nossoNumero = nn;
            break;
    }
    return s;
}

}  // namespace qv::boleto
