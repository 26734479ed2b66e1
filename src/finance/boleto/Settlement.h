#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "finance/boleto/Cnab.h"

// What a return file settles: the account's payment rows matched by nosso número, the payment data
// each takes and the sums its billing record follows with. Pure: the caller reads the account's
// rows, and writes the plan in one transaction. A line is a receipt of its row (the amount paid,
// both dates, the interest, the discount and the abatimento), added to the receipts the row holds
// (the desk's and earlier lines'): the row's paid is their sum, its figures those of the receipts
// that paid it (owedFigures), its record's the sums of its rows. A receipt is one title, figures
// and both dates (occurrence and credit): a line a row holds already (the same file again, or
// another file or line carrying it) changes nothing, while the same title paid on another
// occurrence or credit date is a new payment. A bank receipt an earlier build stored with one
// date is that line when the line's credit date, else its occurrence date, is that date. A receipt
// a row held before its origin was known (an earlier program's or build's, 'A') is the bank's line
// when the line's amount and date match it, and its figures where it holds them: recognised, not
// added. A title paid before (at the desk or by another line) is listed apart with both amounts;
// one paid above what it owes is named with the amount to refund. Every amount of a line, and
// every sum it would write, is held to the limits of the amounts a user types; a line outside
// them, or a payment without a valid date, is refused with its reason and nothing of it applied.
namespace qv::boleto {

// The amounts and both dates of a bank line a row holds as a receipt (what tells the same line
// again). A receipt an earlier build stored holds one date, the credit or the occurrence date.
struct BankReceipt {
    Cents paid = 0;
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    QDate on;        // the credit date (the occurrence date when the bank sent none)
    QDate occurred;  // the occurrence date (none: stored with one date)
    qint64 key = 0;  // the receipt's own key (0: not stored yet)
    bool operator==(const BankReceipt&) const = default;
};

// A receipt of a row as the bank's figures of what it owes are read from, in the order the
// receipts came (a refund a negative amount); `figures`: it holds the bank's figures.
struct ReceiptAmounts {
    Cents paid = 0;
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    bool figures = false;
};
struct OwedFigures {
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    bool held = false;  // a receipt that paid it holds the bank's figures
};
// The figures a row of `value` owes by: those of the receipts that paid it. A receipt counts its
// figures while what came before it (less refunds) was below the value with the figures counted
// so far; one that came once the row was paid is a payment above what it owes, its interest and
// discount not the row's. (Paid twice with 1,50 of interest: it owes 101,50, 101,50 to refund.)
OwedFigures owedFigures(Cents value, const std::vector<ReceiptAmounts>& receipts);

// A receipt of unknown origin a row holds ('A': what it held when the receipts came, from an
// earlier program or build): its amount, the figures it holds (-1: none) and its date.
struct HeldReceipt {
    qint64 key = 0;
    Cents paid = 0;
    Cents interest = -1;
    Cents discount = -1;
    Cents abatimento = -1;
    QDate on;
};

// A payment row of the account's records (an instalment) with its own number and what it holds
// now (the sums of its receipts); a row without a number is matched by no line but counts in its
// record's sums.
struct PaymentRow {
    qint64 rowKey = 0;
    qint64 recordKey = 0;
    QString number;   // its nosso número
    Cents value = 0;  // ValorCobr
    Cents paid = 0;
    QDate paidOn;
    // The bank's figures of the receipts that paid it (ValorMJ, ValorDes, ValorAbat).
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    std::vector<BankReceipt> bankReceipts;  // the bank lines it holds
    std::vector<HeldReceipt> heldReceipts;  // its receipts of unknown origin
};

// A receipt to add to a row: the line's own amounts.
struct RowUpdate {
    qint64 rowKey = 0;
    Cents paid = 0;
    QDate paidOn;  // the credit date (the occurrence date when the bank sends none)
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    QDate occurred;  // the line's occurrence date
};

// A bank receipt stored with one date that a line of the file names by its credit date: it takes
// the line's occurrence date, so that another line on that day is told apart from it.
struct DatedReceipt {
    qint64 receiptKey = 0;
    QDate occurred;
};

// A receipt of unknown origin recognised as a line of the file: the bank's from now on, with the
// line's figures and credit date (none when the line has none).
struct RecognisedReceipt {
    qint64 receiptKey = 0;
    qint64 rowKey = 0;
    QDate on;
    Cents interest = 0;
    Cents discount = 0;
    Cents abatimento = 0;
    QDate occurred;  // the line's occurrence date when the receipt held its credit date, else none
};

// A record's payment columns once the plan is written: the sums of its rows.
struct RecordUpdate {
    qint64 recordKey = 0;
    Cents paid = 0;
    QDate paymentDate;  // the latest of its paid rows' dates
    Cents discount = 0;
    Cents interest = 0;
    Cents abatimento = 0;
};

// A title paid before that took the bank's payment too: what it held and what the bank paid.
struct PartPaidTitle {
    QString number;
    Cents before = 0;
    Cents bank = 0;
};

// A title paid above what it owes once the line is added: the amount to refund.
struct OverpaidTitle {
    QString number;
    Cents refund = 0;
};

// A line refused: the amount (by the label of its field) outside 0..highest, or a payment
// without a valid date (`noDate`).
struct RefusedLine {
    int line = 0;
    QString number;  // the title as the file names it
    const char* label = "";
    Cents value = 0;
    bool noDate = false;
};

struct SettlementPlan {
    std::vector<RowUpdate> rows;
    std::vector<RecognisedReceipt> recognised;
    std::vector<DatedReceipt> dated;
    std::vector<RecordUpdate> records;
    // The titles, by number, in the file's order.
    QStringList settled;                  // rows that held nothing paid and take a payment now
    std::vector<PartPaidTitle> partPaid;  // rows paid before, the bank's payment added
    std::vector<OverpaidTitle> overpaid;  // rows paid above what they owe, to refund
    QStringList notFound;        // paid above 0, but no row of the account holds the number
    QStringList alreadySettled;  // holding this very line already (or recognised): left alone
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
// `rows`: every payment row of the account's records.
SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              Cents highest);

inline constexpr const char* kReturnSummary =
    "Arquivo de retorno processado: %1 título(s) baixado(s), %2 não encontrado(s).";
inline constexpr const char* kReturnSettled = "Baixado(s): %1";
inline constexpr const char* kReturnNotFound = "Não encontrado(s): %1";
inline constexpr const char* kReturnPartPaid =
    "Pago(s) antes, somado(s) ao valor do banco (confira): %1";
inline constexpr const char* kReturnPartPaidTitle = "%1 (pago antes %2, pago no banco %3)";
inline constexpr const char* kReturnOverpaid = "Pago(s) acima do valor, a devolver: %1";
inline constexpr const char* kReturnAlreadySettled = "Já baixado(s) antes, não alterado(s): %1";
inline constexpr const char* kReturnRejected = "Rejeitado(s) pelo banco: %1";
inline constexpr const char* kReturnLineRefused =
    "A linha %1 do arquivo de retorno (título %2) foi recusada: o valor do campo \"%3\" deve "
    "estar entre %4 e %5.";
inline constexpr const char* kReturnLineNoDate =
    "A linha %1 do arquivo de retorno (título %2) foi recusada: o pagamento não tem data válida.";
// Titles named per list; the others are counted.
inline constexpr int kSummaryNames = 20;

// The run's summary: the counts (the titles paid before among the settled), then the titles
// settled, those paid before with both amounts, those overpaid with the amount to refund, not
// found, already settled and rejected by the bank, and each line refused with its reason. `tr`
// translates each fixed text before its values are put in (none: the Portuguese as it stands). The
// line naming every title paid above what it owes with the amount to refund (empty: none).
QString overpaidSummary(const SettlementPlan& plan,
                        const std::function<QString(const QString&)>& tr = {});

QString settlementSummary(const SettlementPlan& plan, Cents highest,
                          const std::function<QString(const QString&)>& tr = {});

}  // namespace qv::boleto
