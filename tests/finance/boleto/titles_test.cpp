// From the billing tables to titles: the account row's agency and account parts, a carnê's
// instalments (values that add up, due dates a period apart, a number each), the first due date
// when none is set, automatic debit only at the account's own bank, CPF or CNPJ by digit count.
#include <gtest/gtest.h>

#include "finance/boleto/Cnab.h"
#include "finance/boleto/Titles.h"

using namespace qv::boleto;

namespace {

QVariantMap bradescoRow() {
    return {{QStringLiteral("Banco"), QStringLiteral("237")},
            {QStringLiteral("AgenciaCedente"), QStringLiteral("0278-0")},
            {QStringLiteral("ContaCorrenteCedente"), QStringLiteral("0039232-0")},
            {QStringLiteral("Carteira"), QStringLiteral("06")},
            {QStringLiteral("CodigoCedente"), QStringLiteral("4567890")},
            {QStringLiteral("NomeCedente"), QStringLiteral("Hotel Serra Azul")},
            {QStringLiteral("CNPJCPFCedente"), QStringLiteral("11.222.333/0001-81")},
            {QStringLiteral("Emissor"), 0}};
}

QVariantMap record(int instalments, double value, const QString& periodo) {
    return {{QStringLiteral("ChaveBoleto"), 17},
            {QStringLiteral("NomeSacado"), QStringLiteral("José D'Ávila Conceição")},
            {QStringLiteral("CNPJCPFSacado"), QStringLiteral("123.456.789-09")},
            {QStringLiteral("EnderecoSacado"), QStringLiteral("Rua das Flores")},
            {QStringLiteral("EndNum"), QStringLiteral("120")},
            {QStringLiteral("DataVencimento"), QDate(2027, 1, 31)},
            {QStringLiteral("ValorBoleto"), value},
            {QStringLiteral("NumRegCobr"), instalments},
            {QStringLiteral("Periodo"), periodo},
            {QStringLiteral("NossoNumero"), QStringLiteral("00420")},
            {QStringLiteral("EspecieDoc"), QStringLiteral("DM")},
            {QStringLiteral("Banco"), QStringLiteral("237 - BANCO BRADESCO S.A")},
            {QStringLiteral("AgenciaSacado"), QStringLiteral("0123-4")},
            {QStringLiteral("ContaCorrenteSacado"), QStringLiteral("0065432-1")}};
}

const QDate kToday(2026, 12, 13);

}  // namespace

// The account row's parts, with a dash or by position, and the published example issued from it.
TEST(BoletoTitles, AccountRowParts) {
    const Account a = accountFromRow(bradescoRow());
    EXPECT_EQ(a.bank, 237);
    EXPECT_EQ(a.agency, QStringLiteral("0278"));
    EXPECT_EQ(a.agencyDigit, QStringLiteral("0"));
    EXPECT_EQ(a.account, QStringLiteral("0039232"));
    EXPECT_EQ(a.accountDigit, QStringLiteral("0"));
    EXPECT_TRUE(a.issuerPrints);
    Title t;
    t.nossoNumero = QStringLiteral("00002125525");
    t.dueDate = QDate(2011, 2, 5);
    t.value = 828000;
    const auto slip = makeSlip(a, t, nullptr);
    ASSERT_TRUE(slip);
    EXPECT_EQ(slip->barcode, QStringLiteral("23794486900008280000278060000212552500392320"));

    QVariantMap byPosition = bradescoRow();
    byPosition[QStringLiteral("AgenciaCedente")] = QStringLiteral("12345");
    byPosition[QStringLiteral("ContaCorrenteCedente")] = QStringLiteral("001234567");
    byPosition[QStringLiteral("Emissor")] = 1;
    const Account b = accountFromRow(byPosition);
    EXPECT_EQ(b.agency, QStringLiteral("1234"));
    EXPECT_EQ(b.agencyDigit, QStringLiteral("5"));
    EXPECT_EQ(b.account, QStringLiteral("00123456"));
    EXPECT_EQ(b.accountDigit, QStringLiteral("7"));
    EXPECT_FALSE(b.issuerPrints);
}

// A carnê of three monthly instalments: three titles a month apart, a number each, values that add
// up to the record's; a carnê without a number per instalment is refused.
TEST(BoletoTitles, CarneInstalments) {
    const Account a = accountFromRow(bradescoRow());
    const QStringList numbers = {QStringLiteral("00421"), QStringLiteral("00422"),
                                 QStringLiteral("00423")};
    const auto titles =
        titlesOfRecord(record(3, 100.00, QStringLiteral("3")), a, numbers, kToday, nullptr);
    ASSERT_TRUE(titles);
    ASSERT_EQ(titles->size(), 3u);
    const QDate dues[] = {{2027, 1, 31}, {2027, 2, 28}, {2027, 3, 31}};
    const Cents values[] = {3333, 3333, 3334};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*titles)[i].dueDate, dues[i]);
        EXPECT_EQ((*titles)[i].value, values[i]);
        EXPECT_EQ((*titles)[i].nossoNumero, numbers[i]);
        EXPECT_EQ((*titles)[i].documentNumber, QStringLiteral("000017/") + QString::number(i + 1));
    }
    const auto even =
        titlesOfRecord(record(3, 300.00, QStringLiteral("3")), a, numbers, kToday, nullptr);
    ASSERT_TRUE(even);
    for (const Title& t : *even) EXPECT_EQ(t.value, 10000);

    QString error;
    EXPECT_FALSE(titlesOfRecord(record(3, 300.00, QStringLiteral("3")), a, {}, kToday, &error));
    EXPECT_EQ(error, QString::fromUtf8(kInstalmentsWithoutNumbers));
    // One instalment takes the record's own number.
    const auto single =
        titlesOfRecord(record(1, 50.00, QStringLiteral("0")), a, {}, kToday, nullptr);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->front().nossoNumero, QStringLiteral("00420"));
}

// The period codes, and the first due date taken from the processing date, else today.
TEST(BoletoTitles, PeriodsAndFirstDueDate) {
    const QDate first(2027, 1, 31);
    const struct {
        const char* code;
        QDate third;
    } cases[] = {{"1", {2027, 2, 14}}, {"2", {2027, 3, 2}},  {"3", {2027, 3, 31}},
                 {"4", {2027, 5, 31}}, {"5", {2027, 7, 31}}, {"6", {2028, 1, 31}},
                 {"7", {2029, 1, 31}}, {"0", first},         {"x", first}};
    for (const auto& c : cases)
        EXPECT_EQ(instalmentDue(first, QString::fromLatin1(c.code), 3), c.third) << c.code;

    const Account a = accountFromRow(bradescoRow());
    QVariantMap r = record(1, 10.0, QStringLiteral("0"));
    r.remove(QStringLiteral("DataVencimento"));
    r[QStringLiteral("DataProc")] = QDate(2027, 4, 1);
    EXPECT_EQ(titlesOfRecord(r, a, {}, kToday, nullptr)->front().dueDate, QDate(2027, 4, 1));
    r[QStringLiteral("DataProc")] = QDate(1899, 12, 30);  // the zero date is no date
    EXPECT_EQ(titlesOfRecord(r, a, {}, kToday, nullptr)->front().dueDate, kToday);
}

// Automatic debit goes in the Bradesco detail only when the payer's bank is the account's; the
// payer is a CPF or a CNPJ by its digits, formatted or not.
TEST(BoletoTitles, DebitAndPayerKindInTheRemittance) {
    const Account a = accountFromRow(bradescoRow());
    const FileStamp stamp{QDateTime(QDate(2026, 12, 13), QTime(9, 0)), 1};
    auto detail = [&](const QVariantMap& r) {
        const auto titles = titlesOfRecord(r, a, {}, kToday, nullptr);
        EXPECT_TRUE(titles);
        const auto file = remittance(a, *titles, Layout::C400, stamp, nullptr);
        EXPECT_TRUE(file);
        return file->mid(402, 400).toStdString();
    };
    const std::string same = detail(record(1, 10.0, QStringLiteral("0")));
    EXPECT_EQ(same.substr(1, 6), "001234");     // agency and digit (positions 2-7)
    EXPECT_EQ(same.substr(12, 8), "00654321");  // account and digit (13-20)
    EXPECT_EQ(same.substr(62, 3), "237");
    EXPECT_EQ(same.substr(218, 16), "0100012345678909");  // CPF, formatted in the record

    QVariantMap other = record(1, 10.0, QStringLiteral("0"));
    other[QStringLiteral("Banco")] = QStringLiteral("341 - BANCO ITAU S/A");
    other[QStringLiteral("CNPJCPFSacado")] = QStringLiteral("11.222.333/0001-81");
    const std::string itau = detail(other);
    EXPECT_EQ(itau.substr(1, 19), "00000 000000000000 ");  // 2-20: no debit
    EXPECT_EQ(itau.substr(62, 3), "000");
    EXPECT_EQ(itau.substr(218, 16), "0211222333000181");
}
