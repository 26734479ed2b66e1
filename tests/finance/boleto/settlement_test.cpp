// What a return settles: only the matched row takes the payment, with the credit date; its record
// sums its rows; zero-paid and unknown items are counted and change nothing; the same file again
// changes nothing.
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
    const SettlementPlan plan = planSettlement(file, rows, records);
    EXPECT_EQ(plan.settled, 1);
    EXPECT_EQ(plan.notFound, 1);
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
    EXPECT_EQ(settlementSummary(plan),
              QStringLiteral("Arquivo de retorno processado: 1 título(s) baixado(s), 1 não "
                             "encontrado(s)."));

    // The same file over the rows as written: nothing changes.
    std::vector<PaymentRow> written = rows;
    written[1].paid = 9800;
    written[1].paidOn = QDate(2027, 2, 15);
    const SettlementPlan again = planSettlement(file, written, {{17, 0, 0, 200}, {18, 0, 0, 0}});
    EXPECT_TRUE(again.rows.empty());
    EXPECT_TRUE(again.records.empty());
    EXPECT_EQ(again.settled, 0);
    EXPECT_EQ(again.unchanged, 1);

    // Without a credit date the occurrence date stands.
    ReturnFile noCredit;
    noCredit.items = {item(500, 100)};
    const SettlementPlan occ = planSettlement(noCredit, rows, records);
    ASSERT_EQ(occ.rows.size(), 1u);
    EXPECT_EQ(occ.rows[0].paidOn, QDate(2027, 2, 14));
}
