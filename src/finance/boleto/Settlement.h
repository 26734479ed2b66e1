#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "finance/boleto/Cnab.h"

// What a return file settles: the account's payment rows matched by nosso número, the payment data
// each takes and what its billing record follows with. Pure: the caller reads the account's rows,
// and writes the plan in one transaction. A title is settled once: a row that already holds a
// payment is left alone, so the same title twice in a file, reported again on another date or the
// same file read twice never adds anything twice. Every amount of a line, and every sum it would
// write, is held to the limits of the amounts a user types; a line outside them is refused with
// its reason and nothing of it applied.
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
    Cents discount = 0;  // what it held plus what its rows settled now bring
    Cents interest = 0;
    Cents abatimento = 0;
};

// A line refused: the amount (by the label of its field) outside 0..highest.
struct RefusedLine {
    int line = 0;
    QString number;  // the title as the file names it
    const char* label = "";
    Cents value = 0;
};

struct SettlementPlan {
    std::vector<RowUpdate> rows;
    std::vector<RecordUpdate> records;
    // The titles, by number, in the file's order.
    QStringList settled;         // rows that take a payment now
    QStringList notFound;        // paid above 0, but no row of the account holds the number
    QStringList alreadySettled;  // rows that already held a payment: left alone
    QStringList rejected;        // the bank refused the title (movement "03")
    std::vector<RefusedLine> refused;
    int unpaid = 0;  // other items with nothing paid (confirmations, write-offs)
};

// The labels the refusals name (the record window's).
inline constexpr const char* kLabelPaid = "Valor Pago";
inline constexpr const char* kLabelTitleValue = "Valor da Parcela";
inline constexpr const char* kLabelDiscount = "Valor de Desconto";
inline constexpr const char* kLabelAbatimento = "Valor do Abatimento";
inline constexpr const char* kLabelInterest = "Valor dos Juros de Mora";

// `highest`: the largest amount, in cents, a payment column takes.
SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              const std::vector<RecordPayment>& records, Cents highest);

inline constexpr const char* kReturnSummary =
    "Arquivo de retorno processado: %1 título(s) baixado(s), %2 não encontrado(s).";
inline constexpr const char* kReturnSettled = "Baixado(s): %1";
inline constexpr const char* kReturnNotFound = "Não encontrado(s): %1";
inline constexpr const char* kReturnAlreadySettled = "Já baixado(s) antes, não alterado(s): %1";
inline constexpr const char* kReturnRejected = "Rejeitado(s) pelo banco: %1";
inline constexpr const char* kReturnLineRefused =
    "A linha %1 do arquivo de retorno (título %2) foi recusada: o valor do campo \"%3\" deve "
    "estar entre %4 e %5.";
// Titles named per list; the others are counted.
inline constexpr int kSummaryNames = 20;

// The run's summary: the counts, then the titles settled, not found, already settled and rejected
// by the bank, and each line refused with its reason. `tr` translates each fixed text before its
// values are put in (none: the Portuguese as it stands).
QString settlementSummary(const SettlementPlan& plan, Cents highest,
                          const std::function<QString(const QString&)>& tr = {});

}  // namespace qv::boleto
