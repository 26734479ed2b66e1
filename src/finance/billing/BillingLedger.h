#pragma once

// The writes of billing: accounts, billing records with their payment rows (PAGAMENTOS), the
// payment states and the recurring charges. Each write is one transaction (BEGIN IMMEDIATE, a
// savepoint inside an open one) that reads again, inside it, what its decision rests on and
// refuses, writing nothing, with a message when that changed. Amounts are integer cents here;
// the tables keep them as numbers of reais. No dialog is shown: the caller shows the messages.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace qv::db {
class Connection;
}

namespace qv::billing {

// ---- pure helpers ----

qint64 toCents(const QVariant& amount);  // null or blank: 0
double fromCents(qint64 cents);
// n instalments of a total: equal cents, the remainder on the last. Every one holds a cent when
// the total holds n (saveBillingRecord refuses a smaller total).
QList<qint64> splitCents(qint64 total, int n);
// The due date of instalment i (1-based) from the first due date by period code "0".."7".
QDate dueDate(const QDate& first, int periodo, int i);
// A stored date (text "yyyy-MM-dd...", QDate or QDateTime); invalid for null, blank or the zero
// date 30/12/1899.
QDate dateOf(const QVariant& v);
// A number of the account's range as the five digits it is stored with.
QString padNumber(qint64 n);

// The payment state of a row or record by its amount and what was paid of it, at cents: paid in
// full, partly paid, nothing paid (null counts as nothing). The lists colour rows by it.
enum class PayState { Paid, Partial, Unpaid };
PayState payState(const QVariant& valor, const QVariant& pago);

// What a payment row received above what it owes (its value with the bank's interest, less the
// bank's discount and abatimento), in cents: the amount to refund (0: nothing).
qint64 refundDue(const QVariant& valor, const QVariant& pago, const QVariant& juros,
                 const QVariant& desconto, const QVariant& abatimento);
// What a payment row owes in all, in cents: its value with the bank's interest, less the bank's
// discount and abatimento (the one measure of "Pago", the raises, the lists and the slips).
qint64 owedCents(const QVariant& valor, const QVariant& juros, const QVariant& desconto,
                 const QVariant& abatimento);
// What it still owes: that less what it received (0: nothing).
qint64 openCents(const QVariant& valor, const QVariant& pago, const QVariant& juros,
                 const QVariant& desconto, const QVariant& abatimento);

// ---- accounts ----

// The before-post normalising of an account row (CONTACOBR columns): Banco from BCIndex for an
// account of the manual engine (Emissor set), the codes zero-padded, TipoCobranca from the bank.
void normaliseAccount(QVariantMap& account);

// The first row of a read (column name to value; empty when none), every row, and a date bound
// as NULL when invalid.
QVariantMap readRow(qv::db::Connection& c, const QString& sql, const QVariantList& params);
QList<QVariantMap> readRows(qv::db::Connection& c, const QString& sql, const QVariantList& params);
QVariant dateValue(const QDate& d);
// The CPF/CNPJ check of the account window: empty when valid, else "O CPF digitado é inválido!"
// or "O CNPJ digitado é inválido!" (translated).
QString cnpjCpfMessage(bool pessoaFisica, const QString& number);

// ---- billing records ----

struct Refusal {
    QString message;     // translated; empty when the refusal is silent
    QString clearField;  // the field the window clears (NossoNumero, ValorBoleto, NumRegCobr)
};

// Is `number` used on the account by a record other than `self` or by its payment rows?
bool numberTaken(qv::db::Connection& c, qint64 account, const QString& number, qint64 self);

struct BillingContext {
    QDate today;
    bool manual = false;    // a new record's engine: true sets DataDoc (the manual engine's)
    qint64 paymentRow = 0;  // a new record issued from this payment row (0: none)
    QVariantMap asRead;     // an edit: the stored row as the window read it
};

struct BillingOutcome {
    bool saved = false;
    qint64 key = 0;
    Refusal refusal;
    QStringList notices;  // said besides a save (paid rows kept)
    QString question;   // nothing written: asked first (translated), then the write again confirmed
    qint64 named = -1;  // the amount, in cents, the question names (the confirmation carries it)
};

// Saves a new (no ChaveBoleto) or edited billing record with its payment rows and the account's
// last number. `record` holds COBRANCAS columns; on a save it takes the defaults, the number and
// the key; on a refusal the cleared field is cleared in it too. An edit is merged over the stored
// record (`ctx.asRead` its base, platform/db/RowMerge.h): a field the user did not change keeps
// the file's value, a field both changed refuses with the record named.
BillingOutcome saveBillingRecord(qv::db::Connection& c, QVariantMap& record,
                                 const BillingContext& ctx);

// What a delete must ask, read before any transaction: the record and its payment rows as the
// questions show them, the basis the delete rests on.
struct DeletePlan {
    bool exists = false;
    bool linkedStay = false;
    bool linkedReservation = false;
    int paymentRows = 0;
    qint64 advanceCents = 0;        // its paid advance lines on open stays, which the delete takes
    QVariantMap record;             // the record as stored when asked
    QList<QVariantMap> rows;        // its payment rows, by key
    QStringList questions() const;  // translated, in the order they are asked
    // Its paid advance lines of reservations (their own lines), which the delete takes too.
    qint64 reservationAdvanceCents = 0;
};
DeletePlan planDelete(qv::db::Connection& c, qint64 key);

struct DeleteAnswers {
    bool confirmed = true;    // the link questions answered Yes
    bool deleteRows = false;  // the payment rows question answered Yes (else detached)
};
// Deletes a billing record: its PAGPEND lines, its payment rows deleted or detached. Refuses
// when the record changed against the plan since it was asked: gone, rows added or taken, or a
// field of the record or of one of its rows changed (named with its row).
BillingOutcome deleteBillingRecord(qv::db::Connection& c, qint64 key, const DeletePlan& plan,
                                   const DeleteAnswers& answers);

// The billing list's "Pago" and "Pendente". "Pago" pays each open row what it lacks, on the date
// typed on the record when it is not its rows' latest, else today (rows paid keep their amount,
// figures and date); "Pendente" sets every row back to nothing paid, rows
// the bank paid only `bankConfirmed` (else nothing is written and the outcome's question names
// the bank's amount). `valorPagoAsRead` is the record's ValorPago as the list showed it.
// `named`: the bank's amount the confirmed question named (-1: any); when the bank's amount is no
// longer that, nothing is written and the question is asked again with the amount it is now.
enum class PaidState { Paid, Pending };
BillingOutcome markRecord(qv::db::Connection& c, qint64 key, PaidState state,
                          const QVariant& valorPagoAsRead, const QDate& today,
                          bool bankConfirmed = true, qint64 named = -1);

// ---- payment rows ----

struct RowAsRead {
    qint64 key = 0;
    qint64 valorCobr = 0;  // cents
    qint64 valorPago = 0;  // cents
};

// Marks rows paid (what a row still owes, owedCents, paid at the desk today, what it received
// kept; the method) or pending (nothing paid, no date, no method, its receipts cleared); every
// billing record of a row takes the sum of its rows.
BillingOutcome setRowsPaid(qv::db::Connection& c, const QList<RowAsRead>& rows,
                           const QString& codFPagto, const QDate& today);
// Rows the bank paid are cleared only `bankConfirmed`; else nothing is written and the outcome's
// question names the bank's amount (bankClearQuestion).
BillingOutcome setRowsPending(qv::db::Connection& c, const QList<RowAsRead>& rows,
                              bool bankConfirmed = true, qint64 named = -1);
// The question asked before rows holding `bank` cents paid at the bank are set back to unpaid.
QString bankClearQuestion(qint64 bank);
// The question asked before a refund of `refund` cents is recorded on the row named `row`.
QString refundQuestion(qint64 refund, const QString& row);

// A paid amount typed below what the bank paid a row (less its refunds): when what is kept still
// pays what the row owes (its value `valor` with the bank's figures of the receipts that paid it)
// it records the refund of the rest (`refund`, `named` its amount): the bank's receipts stay and a
// refund receipt ('R', negative) is added; else it clears the bank's payment (`named` the bank's
// amount). Asked first (`question`); empty when the amount is not below the bank's.
struct BelowBank {
    QString question;  // translated
    qint64 named = 0;
    bool refund = false;
};
BelowBank belowBank(qv::db::Connection& c, qint64 rowKey, const QVariant& valor,
                    const QVariant& pago);

// Saves one payment row (PAGAMENTOS columns; no Chave: a new row): nothing paid clears the
// payment date, something paid without a date takes today; a row without a client is refused
// silently. `asRead` is the stored row as the window read it (an edit): the row is merged over
// the stored one (platform/db/RowMerge.h), a field both changed refusing with the row named,
// except a raised payment on a row a return file paid meanwhile, whose raise is added to what it
// holds. The desk's receipts follow the row (followDeskPayment). A paid amount below the bank's
// receipts (0 included) clears them only `bankConfirmed`; else nothing is written, the outcome's
// question names the bank's amount (bankClearQuestion) and its refusal says why for a caller that
// cannot ask.
// A paid amount below the bank's that still pays what the row owes records a refund (belowBank),
// asked the same way. `named`: the amount the confirmed question named (-1: any); another amount
// now asks again.
BillingOutcome savePaymentRow(qv::db::Connection& c, QVariantMap& row, const QVariantMap& asRead,
                              const QDate& today, bool bankConfirmed = false, qint64 named = -1);

// Deletes one payment row: with `withRecord` its billing record too (its other rows detached);
// a group left with one row is a group no more.
BillingOutcome deletePaymentRow(qv::db::Connection& c, const RowAsRead& row, bool withRecord);
// Deletes several rows and every billing record they belong to (their other rows detached).
BillingOutcome deletePaymentRows(qv::db::Connection& c, const QList<RowAsRead>& rows);

// What changed in a record's rows besides their payments.
struct RowsChanged {
    bool figures = false;  // rows took or lost the bank's figures (ValorMJ, ValorDes, ValorAbat)
    bool deleted = false;  // rows were deleted: a record left with none sums to nothing
};
// Keeps a billing record's paid amount and payment date equal to the sum of its rows and the
// latest date of a paid one, in cents, never added to. A row with nothing paid holds none of the
// bank's figures. The record's interest, discount and abatimento are the sums of its rows while a
// row holds the bank's figures; else the ones typed on the record, its offer (kOffers), which its
// titles offer. A record without rows keeps what it holds unless they were
// deleted. False, leaving the record as it was, when a sum would fall outside the limits of a
// typed amount: the caller refuses its write (recordSumRefusal).
bool syncRecordFromRows(qv::db::Connection& c, qint64 chaveCobr, RowsChanged changed = {});
// The refusal of a write that would take a record's sums past the limits of a typed amount,
// naming the field the clerk typed (translated).
QString recordSumRefusal(const QString& label, qint64 record);

// ---- receipts ----

// Every amount a payment row received, one row each (QV_RECEBIMENTOS): the desk's ('D'), each
// bank line's ('B', with the line's credit date, Data, and occurrence date, DataOcorrencia), what
// a row held when the table came to the file ('A', or 'B' when a return file had written it) and
// a refund recorded at the desk ('R', a negative amount). A row's ValorPago is its receipts' sum,
// DataPagto the latest date money came, and the bank's figures (ValorMJ, ValorDes, ValorAbat)
// those of the receipts that paid it (qv::boleto::owedFigures), recomputed in the write's
// transaction.
inline constexpr const char* kReceipts = "QV_RECEBIMENTOS";
// Makes the table when the file has none (inside the caller's transaction), each paid row's
// payment becoming its first receipt, and the trigger that takes a deleted row's receipts along.
void ensureReceipts(qv::db::Connection& c);
// After a desk write of a row's payment: the desk's receipts follow what the row holds now. Money
// the bank paid stays: a row set to nothing paid (pending) loses every receipt, else a paid amount
// below the bank's receipts is refused (the translated message; empty when kept). More paid adds
// a desk receipt of the difference dated as the row; less paid takes the difference back from the
// desk's own receipts, the latest first. `bankCleared` (the clerk confirmed it): a paid amount
// below the bank's receipts replaces every receipt by one of the desk's of that amount. The row
// is then written from its receipts.
QString followDeskPayment(qv::db::Connection& c, qint64 rowKey, const QDate& today,
                          bool bankCleared = false);
// A row whose paid another program wrote without receipts (an older build or program): more paid
// than its receipts takes a receipt of the difference with the row's own figures less its
// receipts' and its own date (the bank's when it brings figures, else of unknown origin, 'A'),
// nothing on the row changed; less paid follows as a desk write (followDeskPayment).
void receiptsFollowRow(qv::db::Connection& c, qint64 rowKey, const QDate& today);
// Writes a row's payment columns from its receipts.
void rowFromReceipts(qv::db::Connection& c, qint64 rowKey);
// What a row's receipts hold: their sum, the latest date money came, and the figures of those
// that paid it (`figures`: one of them holds the bank's figures).
struct ReceivedFigures {
    qint64 paid = 0;
    QDate on;
    qint64 interest = 0;
    qint64 discount = 0;
    qint64 abatimento = 0;
    bool figures = false;
};
ReceivedFigures receivedFigures(qv::db::Connection& c, qint64 rowKey);
// The bank's receipts a row holds (origin 'B'), less the refunds recorded on it ('R'), in cents.
qint64 bankReceived(qv::db::Connection& c, qint64 rowKey);
// Gives the receipts a column for the bank line's occurrence date (a table an earlier build made
// has none); inside the caller's transaction.
void ensureOccurrenceDates(qv::db::Connection& c);

// What a record's titles offer besides their value (QV_COBRANCAS_OFERTA): the interest, discount
// and abatimento typed on the record, kept apart once the record's own columns hold the sums of
// the bank's figures its rows hold. Made with the receipts' table; a record offers its columns
// while no row holds the bank's figures, else the offer kept (none kept: nothing).
inline constexpr const char* kOffers = "QV_COBRANCAS_OFERTA";
struct Offer {
    qint64 interest = 0;
    qint64 discount = 0;
    qint64 abatimento = 0;
};
Offer recordOffer(qv::db::Connection& c, qint64 record);
// Keeps the offer of every record whose rows hold none of the bank's figures: its columns, the
// typed ones (a desk of an earlier build types them there alone).
void keepOffers(qv::db::Connection& c);

// ---- recurring charges ----

struct RecurringCharge {
    QDate registro;
    qint64 valor = 0;  // cents
    QDate vencimento;
    int periodo = 3;
    int emissoes = 1;
};
struct RecurringTarget {
    QString codCli;
    QString nomeCli;
    qint64 sourceRow = 0;  // the row made recurring (0: a new charge)
};
// The dialog's first values for the row made recurring (or, with no row, a new charge today).
RecurringCharge proposeRecurring(const QVariantMap& row, const QDate& today);
// The registration date a period choice gives: the row's DataCobr plus one step (none for "0").
QDate registroForPeriod(const QDate& dataCobr, int periodo);
// Inserts the issues of every target, each target's under a group of its own: the row made
// recurring lends its Chave when it had no group and no row uses that code, else the new
// group's code is the key of its first row. Refuses a value not above zero.
BillingOutcome runRecurring(qv::db::Connection& c, const RecurringCharge& recurring,
                            const QList<RecurringTarget>& targets);
// The dialog "Cobrança Recorrente" (RecurringDialog.cpp): its values, nothing when cancelled; a
// period chosen proposes the registration from `dataCobr`.
std::optional<RecurringCharge> WinReCobrDialog(const RecurringCharge& proposta,
                                               const QDate& dataCobr);

}  // namespace qv::billing
