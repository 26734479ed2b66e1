#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "finance/boleto/Cnab.h"

// What a return file settles: the account's payment rows matched by nosso número, the payment data
// each takes and what its billing record follows with. Pure: the caller reads the account's rows,
// and writes the plan in one transaction. A row that already holds the payment is left alone, so
// the same file read twice changes nothing.
namespace qv::boleto {

// A payment row of the account (an instalment) with its own number and what it holds now.
struct PaymentRow {
    qint64 rowKey = 0;
    qint64 recordKey = 0;
    QString number;  // its nosso número
    Cents paid = 0;
    QDate paidOn;
};

// The billing record's payment columns as they stand.
struct RecordPayment {
    qint64 recordKey = 0;
    Cents discount = 0;    // ValorDes
    Cents interest = 0;    // ValorMJ
    Cents abatimento = 0;  // ValorAbat
};

struct RowUpdate {
    qint64 rowKey = 0;
    Cents paid = 0;
    QDate paidOn;  // the credit date (the occurrence date when the bank sends none)
};

struct RecordUpdate {
    qint64 recordKey = 0;
    Cents paid = 0;      // the sum of its rows
    QDate paymentDate;   // the latest of its rows' dates
    Cents discount = 0;  // what it held plus what this file brings
    Cents interest = 0;
    Cents abatimento = 0;
};

struct SettlementPlan {
    std::vector<RowUpdate> rows;
    std::vector<RecordUpdate> records;
    int settled = 0;    // rows that take a payment
    int notFound = 0;   // items paid above 0 whose number no row of the account holds
    int unchanged = 0;  // rows that already held the payment
    int unpaid = 0;     // items with nothing paid (confirmations, refusals)
};

SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              const std::vector<RecordPayment>& records);

// "Arquivo de retorno processado: n título(s) baixado(s), m não encontrado(s)."
inline constexpr const char* kReturnSummary =
    "Arquivo de retorno processado: %1 título(s) baixado(s), %2 não encontrado(s).";
QString settlementSummary(const SettlementPlan& plan);

}  // namespace qv::boleto
