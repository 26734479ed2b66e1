// What a return settles: only the matched row takes the payment, with the credit date; its record
// sums its rows; zero-paid and unknown items change nothing; the same file again changes nothing.
#include <gtest/gtest.h>

#include "finance/boleto/Settlement.h"

using namespace qv::boleto;

namespace {

ReturnItem item(qint64 number, Cents paid, QDate credit = {}, Cents discount = 0) {
    ReturnItem i;
    i.recordNumber = number;
    i.paid = paid;
    i.creditDate = credit;
    i.occurrenceDate = QDate(2027, 2, 14);
    i.discount = discount;
    return i;
}

const Cents kHighest = 99999999999;

}  // namespace

TEST(BoletoSettlement, OnlyTheMatchedRowIsPaidAndTheRecordFollows) {
    // Record 17: a carnê of three rows; record 18 another payer's single title.
    const std::vector<PaymentRow> rows = {{1, 17, QStringLiteral("00421"), 0, {}},
                                          {2, 17, QStringLiteral("00422"), 0, {}},
                                          {3, 17, QStringLiteral("00423"), 10000, {2027, 1, 9}},
                                          {4, 18, QStringLiteral("00500"), 0, {}}};
    const std::vector<RecordPayment> records = {{17, 0, 0, 0}, {18, 0, 0, 0}};
    ReturnFile file;
    file.items = {item(421, 0),                              // confirmation, nothing paid
                  item(422, 9800, QDate(2027, 2, 15), 200),  // settled with a discount
                  item(999, 500, QDate(2027, 2, 15)),        // no such number
                  item(0, 0)};
    const SettlementPlan plan = planSettlement(file, rows, records, kHighest);
    EXPECT_EQ(plan.settled, QStringList{QStringLiteral("00422")});
    EXPECT_EQ(plan.notFound, QStringList{QStringLiteral("00999")});
    EXPECT_EQ(plan.unpaid, 2);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].rowKey, 2);
    EXPECT_EQ(plan.rows[0].paid, 9800);
    EXPECT_EQ(plan.rows[0].paidOn, QDate(2027, 2, 15));
    ASSERT_EQ(plan.records.size(), 1u);
    EXPECT_EQ(plan.records[0].recordKey, 17);
    EXPECT_EQ(plan.records[0].paid, 19800);  // the earlier row and this one
    EXPECT_EQ(plan.records[0].paymentDate, QDate(2027, 2, 15));
    EXPECT_EQ(plan.records[0].discount, 200);
    EXPECT_EQ(settlementSummary(plan, kHighest),
              QStringLiteral("Arquivo de retorno processado: 1 título(s) baixado(s), 1 não "
                             "encontrado(s).\nBaixado(s): 00422\nNão encontrado(s): 00999"));

    // The same file over the rows as written: nothing changes.
    std::vector<PaymentRow> written = rows;
    written[1].paid = 9800;
    written[1].paidOn = QDate(2027, 2, 15);
    const SettlementPlan again =
        planSettlement(file, written, {{17, 0, 0, 200}, {18, 0, 0, 0}}, kHighest);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_TRUE(again.records.empty());
    EXPECT_TRUE(again.settled.isEmpty());
    EXPECT_EQ(again.alreadySettled, QStringList{QStringLiteral("00422")});

    // Without a credit date the occurrence date stands.
    ReturnFile noCredit;
    noCredit.items = {item(500, 100)};
    const SettlementPlan occ = planSettlement(noCredit, rows, records, kHighest);
    ASSERT_EQ(occ.rows.size(), 1u);
    EXPECT_EQ(occ.rows[0].paidOn, QDate(2027, 2, 14));
}

// A long run names the first titles of each list and counts the others; each refused line is
// told with the limits given, its label translated.
TEST(BoletoSettlement, TheSummaryNamesTheFirstTitlesAndCountsTheRest) {
    ReturnFile file;
    for (int n = 1; n <= kSummaryNames + 5; ++n) file.items.push_back(item(n, 100));
    ReturnItem big = item(7000, 100);
    big.line = 40;
    big.interest = 1001;
    file.items.push_back(big);
    const SettlementPlan plan = planSettlement(file, {}, {}, 1000);
    ASSERT_EQ(plan.notFound.size(), kSummaryNames + 5);
    ASSERT_EQ(plan.refused.size(), 1u);
    const QStringList lines = settlementSummary(plan, 1000, [](const QString& s) {
                                  return QStringLiteral("[") + s + "]";
                              }).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[Não encontrado(s): 00001, 00002, ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(", 00020 (+5)]"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("[A linha 40 do arquivo de retorno (título 07000) foi "
                                       "recusada: o valor do campo \"[Valor dos Juros de Mora]\" "
                                       "deve estar entre 0,00 e 10,00.]"));
}
