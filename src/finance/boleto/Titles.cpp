#include "finance/boleto/Titles.h"

#include "platform/format/Money.h"

#include <cmath>

namespace qv::boleto {
namespace {

QString text(const QVariantMap& row, const char* column) {
    return row.value(QString::fromLatin1(column)).toString().trimmed();
}

QDate date(const QVariantMap& row, const char* column) {
    const QVariant v = row.value(QString::fromLatin1(column));
    if (v.isNull()) return {};
    QDate d = v.toDate();
    if (!d.isValid()) d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    // The zero date counts as no date.
    return d.isValid() && d != QDate(1899, 12, 30) ? d : QDate();
}

// "1234-5" -> ("1234", "5"); else the first `size` characters and the one after them.
std::pair<QString, QString> numberAndDigit(const QString& value, int size) {
    const QString t = value.trimmed();
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    if (dash >= 0) return {onlyDigits(t.left(dash)), t.mid(dash + 1).trimmed().left(1)};
    QString alnum;
    for (QChar c : t)
        if (c.isLetterOrNumber()) alnum.append(c);
    return {alnum.left(size), alnum.mid(size, 1)};
}

}  // namespace

Account accountFromRow(const QVariantMap& row) {
    Account a;
    a.bank = text(row, "Banco").toInt();
    std::tie(a.agency, a.agencyDigit) = numberAndDigit(text(row, "AgenciaCedente"), 4);
    std::tie(a.account, a.accountDigit) = numberAndDigit(text(row, "ContaCorrenteCedente"), 8);
    a.wallet = text(row, "Carteira");
    a.convenio = text(row, "Convenio");
    a.companyCode = text(row, "CodigoCedente");
    a.issuerName = text(row, "NomeCedente");
    a.issuerDocument = text(row, "CNPJCPFCedente");
    const QVariant emissor = row.value(QStringLiteral("Emissor"));
    a.issuerPrints = emissor.isNull() || emissor.toInt() == 0;
    return a;
}

QDate instalmentDue(const QDate& first, const QString& periodo, int i) {
    const int steps = i - 1;
    if (steps <= 0 || !first.isValid()) return first;
    switch (periodo.trimmed().toInt()) {
        case 1:
            return first.addDays(7 * steps);
        case 2:
            return first.addDays(15 * steps);
        case 3:
            return first.addMonths(steps);
        case 4:
            return first.addMonths(2 * steps);
        case 5:
            return first.addMonths(3 * steps);
        case 6:
            return first.addMonths(6 * steps);
        case 7:
            return first.addMonths(12 * steps);
        default:
            return first;
    }
}

Cents toCents(const QVariant& value) {
    return qv::money::cents(value);
}

std::vector<Cents> splitInstalments(Cents total, int count) {
    if (count < 1) count = 1;
    std::vector<Cents> out(size_t(count), total / count);
    out.back() += total - (total / count) * count;
    return out;
}

std::optional<std::vector<Title>> titlesOfRecord(const QVariantMap& r, const Account& account,
                                                 const QStringList& numbers, const QDate& today,
                                                 QString* error) {
    const int count = std::max(1, text(r, "NumRegCobr").toInt());
    QStringList own = numbers;
    if (own.isEmpty() && count == 1) own << text(r, "NossoNumero");
    if (own.size() != count) {
        if (error) *error = QString::fromUtf8(kInstalmentsWithoutNumbers);
        return std::nullopt;
    }
    const std::vector<Cents> values =
        splitInstalments(toCents(r.value(QStringLiteral("ValorBoleto"))), count);
    std::vector<Instalment> instalments;
    for (int i = 1; i <= count; ++i)
        instalments.push_back({i, own.at(i - 1), QDate(), values.at(size_t(i - 1))});
    return titlesOfInstalments(r, account, instalments, count,
                               {toCents(r.value(QStringLiteral("ValorDes"))),
                                toCents(r.value(QStringLiteral("ValorAbat")))},
                               today, error);
}

std::optional<std::vector<Title>> titlesOfInstalments(const QVariantMap& r, const Account& account,
                                                      const std::vector<Instalment>& instalments,
                                                      int count, const TitleOffer& offer,
                                                      const QDate& today, QString* error) {
    count = std::max(1, count);
    for (const Instalment& in : instalments)
        if (onlyDigits(in.number).isEmpty()) {
            if (error) *error = QString::fromUtf8(kInstalmentsWithoutNumbers);
            return std::nullopt;
        }
    QDate first = date(r, "DataVencimento");
    if (!first.isValid()) first = date(r, "DataProc");
    if (!first.isValid()) first = today;
    QDate issue = date(r, "DataDoc");
    if (!issue.isValid()) issue = date(r, "DataProc");
    if (!issue.isValid()) issue = today;
    const qint64 key = r.value(QStringLiteral("ChaveBoleto")).toLongLong();

    Payer payer;
    payer.name = text(r, "NomeSacado");
    payer.document = text(r, "CNPJCPFSacado");
    payer.address = text(r, "EnderecoSacado");
    payer.number = text(r, "EndNum");
    payer.district = text(r, "BairroSacado");
    payer.city = text(r, "CidadeSacado");
    payer.state = text(r, "EstadoSacado");
    payer.zip = text(r, "CEPSacado");
    // Automatic debit only at the account's own bank ("237 - BANCO BRADESCO S.A").
    const QString payerBank = text(r, "Banco");
    if (account.bank > 0 && payerBank.left(3) == intToStrZero(account.bank, 3) &&
        !text(r, "AgenciaSacado").isEmpty() && !text(r, "ContaCorrenteSacado").isEmpty()) {
        payer.debitAgency = text(r, "AgenciaSacado");
        payer.debitAccount = text(r, "ContaCorrenteSacado");
    }

    std::vector<Title> out;
    out.reserve(instalments.size());
    for (const Instalment& in : instalments) {
        const int i = in.index;
        Title t;
        t.nossoNumero = onlyDigits(in.number);
        t.documentNumber = count == 1
                               ? intToStrZero(key, 6)
                               : intToStrZero(key, 6) + QLatin1Char('/') + QString::number(i);
        t.control =
            QStringLiteral("COBR") + QString::number(key) + QLatin1Char('-') + QString::number(i);
        t.issueDate = issue;
        t.dueDate = in.due.isValid() ? in.due : instalmentDue(first, text(r, "Periodo"), i);
        t.value = in.open;
        t.especie = text(r, "EspecieDoc");
        t.instruction1 = text(r, "Instrucao1");
        t.instruction2 = text(r, "Instrucao2");
        const double juros = r.value(QStringLiteral("PercentualJuros")).toDouble();
        t.interestPerDay = Cents(std::llround(double(t.value) * juros / 100.0));
        t.finePercent100 =
            int(std::lround(r.value(QStringLiteral("PercentualMulta")).toDouble() * 100.0));
        const QDate discountDate = date(r, "DataDesc");
        if (offer.discount > 0 && discountDate.isValid()) {
            t.discount = offer.discount;
            t.discountDate = discountDate;
        }
        t.abatimento = offer.abatimento;
        t.payer = payer;
        out.push_back(t);
    }
    return out;
}

}  // namespace qv::boleto
