#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "finance/boleto/Cnab.h"
#include "finance/boleto/Settlement.h"
#include "finance/boleto/SlipLayout.h"

namespace qv::db {
class Connection;
}

// The boleto engine over the billing tables: a record's titles with its own account, the
// remittance that takes the account's next file number, the return that settles the account's
// payment rows. No dialog: refusals come back as translated texts for the caller to show.
namespace qv::billing {

// A billing record's titles (one per instalment) with the account the record names.
struct RecordTitles {
    qint64 record = 0;
    qint64 accountKey = 0;
    QVariantMap accountRow;  // CONTACOBR
    QVariantMap recordRow;   // COBRANCAS
    qv::boleto::Account account;
    std::vector<qv::boleto::Title> titles;
};

// The titles of a record, every one checked against the engine (bank and wallet, value, due date,
// number): the first refusal, translated, in `error`.
std::optional<RecordTitles> recordTitles(qv::db::Connection& c, qint64 record, const QDate& today,
                                         QString* error);

// Numbers the payment rows of a carnê that have none, in due-date order: the first row the
// record's own number while no other row or record holds it, the others the next free numbers of
// the account's range after its last one, which moves on. Runs inside the caller's transaction
// and reads the rows there, so a row another desk numbered meanwhile keeps its number and no
// number is used twice. False, with the reason, when the range is spent; `numbered` tells
// whether anything was written.
bool numberInstalments(qv::db::Connection& c, qint64 record, bool* numbered, QString* error);

// The titles of a record as issued: its unnumbered rows numbered first (numberInstalments), then
// recordTitles. Inside the issue's transaction.
std::optional<RecordTitles> issueTitles(qv::db::Connection& c, qint64 record, const QDate& today,
                                        bool* numbered, QString* error);

// The accounts' rows by key; empty when gone.
QVariantMap accountRow(qv::db::Connection& c, qint64 accountKey);

// What a slip prints beside its bank data, from the account and the record.
qv::boleto::SlipTexts slipTexts(const RecordTitles& r);

// Writes the remittance of `titles` for the account to `path` in one transaction: the account's
// file number (SeqRemessa) is taken, the file written through a temporary file and renamed, the
// number stored. A refusal or a failure writes nothing and takes no number.
struct RemittanceOutcome {
    bool written = false;
    int sequence = 0;
    bool numbered = false;  // rows of older carnês took their numbers in it (issueRemittance)
    QString error;          // translated
};
RemittanceOutcome writeRemittance(qv::db::Connection& c, qint64 accountKey,
                                  const std::vector<qv::boleto::Title>& titles,
                                  qv::boleto::Layout layout, const QString& path,
                                  const QDateTime& now);

// The remittance of records of one account as one write: their unnumbered rows numbered and the
// file written (writeRemittance) in the same transaction, so a refused or failed file leaves the
// rows as they were.
RemittanceOutcome issueRemittance(qv::db::Connection& c, qint64 accountKey,
                                  const QList<qint64>& records, const QDate& today,
                                  qv::boleto::Layout layout, const QString& path,
                                  const QDateTime& now);

// Applies a return file read whole to the account's payment rows and records in one transaction:
// a file of another account is refused; only payment data is written (qv::boleto::planSettlement:
// each line a receipt of its row in QV_RECEBIMENTOS with both its dates, added to the row's
// others; the row the sum of its receipts with the figures of those that paid it, each record the
// sums of its rows). The rows and receipts are read inside the
// transaction, so a title another desk paid meanwhile is judged as it stands; a line whose amounts
// fall outside the limits of typed amounts (the payment columns') is refused and named.
struct ReturnOutcome {
    bool applied = false;
    QString refusal;  // translated
    qv::boleto::SettlementPlan plan;
    QString summary;  // translated, once applied
};
ReturnOutcome settleReturn(qv::db::Connection& c, qint64 accountKey,
                           const qv::boleto::ReturnFile& file);

}  // namespace qv::billing
