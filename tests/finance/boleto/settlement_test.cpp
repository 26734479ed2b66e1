// What a return settles: only the matched row takes the payment, with the credit date and the
// bank's figures; its record sums its rows; zero-paid and unknown items change nothing; the same
// file again changes nothing; a title paid in part before takes the bank's payment and is listed
// apart, one settled in full is left alone.
#include <gtest/gtest.h>

#include "finance/boleto/Settlement.h"

using namespace qv::boleto;

namespace {

ReturnItem item(qint64 number, Cents paid, QDate credit = {}, Cents discount = 0,
                Cents interest = 0) {
    ReturnItem i;
    i.recordNumber = number;
    i.paid = paid;
    i.creditDate = credit;
    i.occurrenceDate = QDate(2027, 2, 14);
    i.discount = discount;
    i.interest = interest;
    return i;
}

// A row of `value` cents holding what was paid of it.
PaymentRow row(qint64 key, qint64 record, const char* number, Cents value, Cents paid = 0,
               QDate paidOn = {}, Cents interest = 0, Cents discount = 0) {
    PaymentRow r;
    r.rowKey = key;
    r.recordKey = record;
    r.number = QString::fromLatin1(number);
    r.value = value;
    r.paid = paid;
    r.paidOn = paidOn;
    r.interest = interest;
    r.discount = discount;
    return r;
}

const Cents kHighest = 99999999999;

}  // namespace

TEST(BoletoSettlement, OnlyTheMatchedRowIsPaidAndTheRecordFollows) {
    // Record 17: a carnê of three rows; record 18 another payer's single title.
    const std::vector<PaymentRow> rows = {row(1, 17, "00421", 10000), row(2, 17, "00422", 10000),
                                          row(3, 17, "00423", 10000, 10000, {2027, 1, 9}),
                                          row(4, 18, "00500", 10000), row(5, 18, "", 10000, 300)};
    ReturnFile file;
    file.items = {item(421, 0),                              // confirmation, nothing paid
                  item(422, 9800, QDate(2027, 2, 15), 200),  // settled with a discount
                  item(999, 500, QDate(2027, 2, 15)),        // no such number
                  item(0, 0)};
    const SettlementPlan plan = planSettlement(file, rows, kHighest);
    EXPECT_EQ(plan.settled, QStringList{QStringLiteral("00422")});
    EXPECT_EQ(plan.notFound, QStringList{QStringLiteral("00999")});
    EXPECT_EQ(plan.unpaid, 2);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].rowKey, 2);
    EXPECT_EQ(plan.rows[0].paid, 9800);
    EXPECT_EQ(plan.rows[0].paidOn, QDate(2027, 2, 15));
    EXPECT_EQ(plan.rows[0].discount, 200);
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
    written[1].discount = 200;
    written[1].bankReceipts = {{9800, 0, 200, 0, QDate(2027, 2, 15), {}, 0}};
    const SettlementPlan again = planSettlement(file, written, kHighest);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_TRUE(again.records.empty());
    EXPECT_TRUE(again.settled.isEmpty());
    EXPECT_EQ(again.alreadySettled, QStringList{QStringLiteral("00422")});

    // Without a credit date the occurrence date stands; the row without a number counts in its
    // record's sum.
    ReturnFile noCredit;
    noCredit.items = {item(500, 100)};
    const SettlementPlan occ = planSettlement(noCredit, rows, kHighest);
    ASSERT_EQ(occ.rows.size(), 1u);
    EXPECT_EQ(occ.rows[0].paidOn, QDate(2027, 2, 14));
    ASSERT_EQ(occ.records.size(), 1u);
    EXPECT_EQ(occ.records[0].paid, 400);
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
    const SettlementPlan plan = planSettlement(file, {}, 1000);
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

// Title 00041 of 100,00 of record 7, beside 00042 paid in full on 09/01: the bank's line pays
// 101,50 (1,50 of interest) on 15/02. The line is a receipt added to what the title received
// before (at the desk or by an earlier line), never in its place: a title paid before is listed
// apart with both amounts, one paid above what it owes (100,00 + 1,50 of interest) is named with
// the amount to refund. Only a row holding that very line (a bank receipt of the same amounts
// and credit date, or a receipt of unknown origin of that amount and date) is left alone; the
// title paid on another credit date is a new payment. The record's sums are its rows'. Planned
// again over the rows as written, every file changes nothing.
TEST(BoletoSettlement, ATitlePaidBeforeAddsTheBanksPaymentOnce) {
    const QDate jan9(2027, 1, 9), feb10(2027, 2, 10), feb15(2027, 2, 15), feb20(2027, 2, 20);
    const ReturnItem bank = item(41, 10150, feb15, 0, 150);
    // What a plan does: its lists, then the receipts and the records it writes.
    const auto outcome = [](const SettlementPlan& p) {
        QStringList out{QStringLiteral("settled ") + p.settled.join(QLatin1Char(',')),
                        QStringLiteral("already ") + p.alreadySettled.join(QLatin1Char(','))};
        for (const PartPaidTitle& t : p.partPaid)
            out << QStringLiteral("part %1 %2>%3").arg(t.number).arg(t.before).arg(t.bank);
        for (const OverpaidTitle& t : p.overpaid)
            out << QStringLiteral("refund %1 %2").arg(t.number).arg(t.refund);
        for (const RowUpdate& r : p.rows)
            out << QStringLiteral("row %1 %2 %3 %4 %5")
                       .arg(r.rowKey)
                       .arg(r.paid)
                       .arg(r.paidOn.toString(Qt::ISODate))
                       .arg(r.interest)
                       .arg(r.discount);
        for (const RecordUpdate& r : p.records)
            out << QStringLiteral("record %1 %2 %3 %4 %5")
                       .arg(r.recordKey)
                       .arg(r.paid)
                       .arg(r.paymentDate.toString(Qt::ISODate))
                       .arg(r.interest)
                       .arg(r.discount);
        return out.join(QStringLiteral("; "));
    };
    const QString line = "row 1 10150 2027-02-15 150 0; ";
    // A row holding earlier bank lines.
    const auto byBank = [](PaymentRow r, std::vector<BankReceipt> lines) {
        r.bankReceipts = std::move(lines);
        return r;
    };
    // A row holding a receipt of unknown origin (an earlier program's).
    const auto held = [](PaymentRow r, std::vector<HeldReceipt> receipts) {
        r.heldReceipts = std::move(receipts);
        return r;
    };
    struct Case {
        const char* what;
        PaymentRow before;
        std::vector<ReturnItem> lines;
        QString outcome;
    };
    const Case cases[] = {
        {"nothing paid",
         row(1, 7, "00041", 10000),
         {bank},
         "settled 00041; already ; " + line + "record 7 20150 2027-02-15 150 0"},
        {"paid 40,00 at the desk: 141,50 received, 40,00 to refund",
         row(1, 7, "00041", 10000, 4000, feb10),
         {bank},
         "settled ; already ; part 00041 4000>10150; refund 00041 4000; " + line +
             "record 7 24150 2027-02-15 150 0"},
        {"paid 40,00 by an earlier line, the balance now: paid in full",
         byBank(row(1, 7, "00041", 10000, 4000, feb10), {{4000, 0, 0, 0, feb10, {}, 0}}),
         {item(41, 6000, feb15)},
         "settled ; already ; part 00041 4000>6000; row 1 6000 2027-02-15 0 0; "
         "record 7 20000 2027-02-15 0 0"},
        {"paid in full at the desk: the bank's payment, its interest too, to refund",
         row(1, 7, "00041", 10000, 10000, feb10),
         {bank},
         "settled ; already ; part 00041 10000>10150; refund 00041 10150; " + line +
             "record 7 30150 2027-02-15 0 0"},
        {"98,00 at the desk, the bank's line of 98,00 with 2,00 of discount",
         row(1, 7, "00041", 10000, 9800, feb10),
         {item(41, 9800, feb15, 200)},
         "settled ; already ; part 00041 9800>9800; refund 00041 9800; "
         "row 1 9800 2027-02-15 0 200; record 7 29600 2027-02-15 0 200"},
        {"holding that very line",
         byBank(row(1, 7, "00041", 10000, 10150, feb15, 150), {{10150, 150, 0, 0, feb15, {}, 0}}),
         {bank},
         "settled ; already 00041"},
        {"an earlier program's receipt of that amount and date: the line, its interest now kept",
         held(row(1, 7, "00041", 10000, 10150, feb15), {{5, 10150, -1, -1, -1, feb15}}),
         {bank},
         "settled ; already 00041; record 7 20150 2027-02-15 150 0"},
        {"the title paid again on another credit date: a new payment",
         byBank(row(1, 7, "00041", 10000, 10150, feb15, 150), {{10150, 150, 0, 0, feb15, {}, 0}}),
         {item(41, 10150, feb20, 0, 150)},
         "settled ; already ; part 00041 10150>10150; refund 00041 10150; "
         "row 1 10150 2027-02-20 150 0; record 7 30300 2027-02-20 150 0"},
        {"two lines of the title in one file, on two credit dates",
         row(1, 7, "00041", 10000),
         {item(41, 4000, feb15), item(41, 10150, feb20, 0, 150)},
         "settled 00041; already ; part 00041 4000>10150; refund 00041 4000; "
         "row 1 4000 2027-02-15 0 0; row 1 10150 2027-02-20 150 0; "
         "record 7 24150 2027-02-20 150 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PaymentRow> rows = {c.before, row(2, 7, "00042", 10000, 10000, jan9)};
        ReturnFile file;
        file.items = c.lines;
        const SettlementPlan plan = planSettlement(file, rows, kHighest);
        EXPECT_EQ(outcome(plan), c.outcome);
        // Planned again over the rows as written (each receipt added): nothing changes.
        std::vector<PaymentRow> written = rows;
        for (const RowUpdate& u : plan.rows) {
            PaymentRow& w = written[0];
            // The line's figures are the row's when it paid what the row still owed.
            if (w.paid < w.value + w.interest - w.discount - w.abatimento) {
                w.interest += u.interest;
                w.discount += u.discount;
            }
            w.paid += u.paid;
            w.paidOn = std::max(w.paidOn, u.paidOn);
            w.bankReceipts.push_back(
                {u.paid, u.interest, u.discount, u.abatimento, u.paidOn, u.occurred, 0});
        }
        for (const RecognisedReceipt& k : plan.recognised) {
            const auto h = written[0].heldReceipts.front();
            written[0].heldReceipts.clear();
            written[0].interest += k.interest;
            written[0].bankReceipts.push_back(
                {h.paid, k.interest, k.discount, k.abatimento, k.on, k.occurred, 0});
        }
        const SettlementPlan again = planSettlement(file, written, kHighest);
        EXPECT_EQ(outcome(again),
                  QStringLiteral("settled ; already ") +
                      QStringList(c.lines.size(), QStringLiteral("00041")).join(QLatin1Char(',')));
    }

    // The summary lists the title paid before with both amounts, among the settled, and the
    // amount to refund.
    ReturnFile file;
    file.items = {bank, item(43, 9975, feb15, 25)};
    const SettlementPlan plan = planSettlement(
        file, {row(1, 7, "00041", 10000, 4000, feb10), row(3, 7, "00043", 10000)}, kHighest);
    EXPECT_EQ(settlementSummary(plan, kHighest),
              QStringLiteral("Arquivo de retorno processado: 2 título(s) baixado(s), 0 não "
                             "encontrado(s).\nBaixado(s): 00043\nPago(s) antes, somado(s) ao "
                             "valor do banco (confira): 00041 (pago antes 40,00, pago no banco "
                             "101,50)\nPago(s) acima do valor, a devolver: 00041 (40,00)"));
    EXPECT_EQ(overpaidSummary(plan),
              QStringLiteral("Pago(s) acima do valor, a devolver: 00041 (40,00)"));
}

// What a row owes is its value with the figures of the receipts that paid it, in the order they
// came; what it received above that is to refund, every later payment whole.
TEST(BoletoSettlement, WhatARowOwesIsByTheReceiptsThatPaidIt) {
    struct Case {
        const char* what;
        std::vector<ReceiptAmounts> receipts;  // on a row of 100,00
        OwedFigures owed;
        Cents refund;  // received less what it owes, by hand
    };
    const ReceiptAmounts interest{10150, 150, 0, 0, true}, discount{9500, 0, 500, 0, true};
    const Case cases[] = {
        {"nothing received", {}, {0, 0, 0, false}, 0},
        {"paid twice with 1,50 of interest: 203,00 - 101,50",
         {interest, interest},
         {150, 0, 0, true},
         10150},
        {"paid twice with 5,00 of discount: 190,00 - 95,00",
         {discount, discount},
         {0, 500, 0, true},
         9500},
        {"40,00 then the balance with 1,50 of interest: paid in full, nothing to refund",
         {{4000, 0, 0, 0, false}, {6150, 150, 0, 0, true}},
         {150, 0, 0, true},
         0},
        {"paid in full at the desk, then by the bank with interest: 201,50 - 100,00",
         {{10000, 0, 0, 0, false}, interest},
         {0, 0, 0, false},
         10150},
        {"paid twice, the refund recorded (-101,50), paid a third time: 203,00 - 101,50",
         {interest, interest, {-10150, 0, 0, 0, false}, interest},
         {150, 0, 0, true},
         10150},
        {"a discount and an abatimento on one line, then 1,00 more: 95,00 - 94,00",
         {{9400, 0, 500, 100, true}, {100, 0, 0, 0, false}},
         {0, 500, 100, true},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OwedFigures f = owedFigures(10000, c.receipts);
        EXPECT_EQ(f.interest, c.owed.interest);
        EXPECT_EQ(f.discount, c.owed.discount);
        EXPECT_EQ(f.abatimento, c.owed.abatimento);
        EXPECT_EQ(f.held, c.owed.held);
        Cents received = 0;
        for (const ReceiptAmounts& r : c.receipts) received += r.paid;
        EXPECT_EQ(std::max<Cents>(0, received - (10000 + f.interest - f.discount - f.abatimento)),
                  c.refund);
    }
}

// A second payment of a title is told from the line already held by the line's figures and both
// its dates: paid on consecutive days, or on two days credited together, it is a new payment named
// with what to refund. A receipt an earlier build stored with one date is the line whose credit
// date (else occurrence date) it holds, and takes that line's occurrence date.
TEST(BoletoSettlement, ASecondPaymentIsToldByBothDatesOfItsLine) {
    const QDate apr14(2024, 4, 14), apr15(2024, 4, 15), apr16(2024, 4, 16), apr17(2024, 4, 17);
    const auto line = [](QDate occurred, QDate credit) {
        ReturnItem i = item(41, 10150, credit, 0, 150);
        i.occurrenceDate = occurred;
        return i;
    };
    // Paid 15/04 credited 16/04; paid 16/04 credited 17/04; paid 14/04 credited 16/04.
    const ReturnItem first = line(apr15, apr16), next = line(apr16, apr17),
                     together = line(apr14, apr16);
    const BankReceipt heldFirst{10150, 150, 0, 0, apr16, apr15, 9};
    const auto holding = [](std::vector<BankReceipt> receipts) {
        PaymentRow r = row(1, 7, "00041", 10000, 10150, receipts.front().on, 150);
        r.bankReceipts = std::move(receipts);
        return r;
    };
    const auto outcome = [](const SettlementPlan& p) {
        QStringList out{QStringLiteral("settled ") + p.settled.join(QLatin1Char(',')),
                        QStringLiteral("already ") + p.alreadySettled.join(QLatin1Char(','))};
        for (const OverpaidTitle& t : p.overpaid)
            out << QStringLiteral("refund %1 %2").arg(t.number).arg(t.refund);
        for (const RowUpdate& r : p.rows)
            out << QStringLiteral("row %1 %2 %3")
                       .arg(r.paid)
                       .arg(r.occurred.toString(Qt::ISODate), r.paidOn.toString(Qt::ISODate));
        for (const DatedReceipt& d : p.dated)
            out << QStringLiteral("dated %1 %2")
                       .arg(d.receiptKey)
                       .arg(d.occurred.toString(Qt::ISODate));
        return out.join(QStringLiteral("; "));
    };
    struct Case {
        const char* what;
        PaymentRow before;
        std::vector<ReturnItem> lines;
        const char* outcome;
    };
    const Case cases[] = {
        {"the same line again", holding({heldFirst}), {first}, "settled ; already 00041"},
        {"paid again the next day",
         holding({heldFirst}),
         {next},
         "settled ; already ; refund 00041 10150; row 10150 2024-04-16 2024-04-17"},
        {"paid on another day, credited together",
         holding({heldFirst}),
         {together},
         "settled ; already ; refund 00041 10150; row 10150 2024-04-14 2024-04-16"},
        {"both days credited together in one file",
         row(1, 7, "00041", 10000),
         {together, first},
         "settled 00041; already ; refund 00041 10150; row 10150 2024-04-14 2024-04-16; "
         "row 10150 2024-04-15 2024-04-16"},
        {"an earlier build's receipt of the credit date: that line, dated",
         holding({{10150, 150, 0, 0, apr16, {}, 9}}),
         {first},
         "settled ; already 00041; dated 9 2024-04-15"},
        {"an earlier build's receipt of the occurrence date: that line, as before",
         holding({{10150, 150, 0, 0, apr15, {}, 9}}),
         {first},
         "settled ; already 00041"},
        {"an earlier build's receipt of 16/04 and the next day's line alone: not told apart",
         holding({{10150, 150, 0, 0, apr16, {}, 9}}),
         {next},
         "settled ; already 00041"},
        {"that receipt with both lines in the file: the first takes it, the next is paid",
         holding({{10150, 150, 0, 0, apr16, {}, 9}}),
         {next, first},
         "settled ; already 00041; refund 00041 10150; row 10150 2024-04-16 2024-04-17; "
         "dated 9 2024-04-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReturnFile file;
        file.items = c.lines;
        EXPECT_EQ(outcome(planSettlement(file, {c.before}, kHighest)),
                  QString::fromUtf8(c.outcome));
    }
}

// A paid line without a valid date (zero dates) is refused and named; the file's other lines
// settle.
TEST(BoletoSettlement, APaymentWithoutAValidDateIsRefusedAndNamed) {
    ReturnItem undated = item(41, 10000);
    undated.line = 2;
    undated.occurrenceDate = {};
    ReturnItem dated = item(42, 10000, QDate(2024, 4, 16));
    dated.line = 3;
    ReturnFile file;
    file.items = {undated, dated};
    const SettlementPlan plan =
        planSettlement(file, {row(1, 7, "00041", 10000), row(2, 7, "00042", 10000)}, kHighest);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].rowKey, 2);
    ASSERT_EQ(plan.records.size(), 1u);
    EXPECT_EQ(plan.records[0].paid, 10000);
    EXPECT_EQ(settlementSummary(plan, kHighest),
              QStringLiteral("Arquivo de retorno processado: 1 título(s) baixado(s), 0 não "
                             "encontrado(s).\nBaixado(s): 00042\nA linha 2 do arquivo de retorno "
                             "(título 00041) foi recusada: o pagamento não tem data válida."));
}
