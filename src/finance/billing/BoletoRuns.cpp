/*
 * Turns billing records and their payment rows into checked boleto titles, writes remittance files
 * under the account's file number, and applies bank return files as receipts. recordTitles reads
 * the record, its account and its PAGAMENTOS rows, then builds one title per open instalment and
 * validates each one as a slip. issueTitles calls numberInstalments first, so every row has a
 * number before titles are read. issueRemittance gathers the titles of several records and hands
 * them to writeRemittance under one outer transaction. settleReturn first brings the receipts
 * table in line with the rows, loads rows and receipts into PaymentRow values, asks planSettlement
 * for a plan, writes receipts, rows and record sums, and then commits.
 */
#include "finance/billing/BoletoRuns.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "data/Banks.h"
#include "finance/billing/BillingLedger.h"
#include "finance/boleto/BankFile.h"
#include "finance/boleto/Titles.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/system/Clock.h"
#include "ui/Translate.h"

namespace qv::billing {
namespace {

using qv::ui::lang;

// Converts a UTF-8 literal to QString; every SQL text and message here goes through it, so the
// accented Portuguese texts keep their characters.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Reads one CONTACOBR row by key. An empty map means no such account, and every caller here turns
// that into a refusal or an early return.
QVariantMap accountRow(qv::db::Connection& c, qint64 accountKey) {
    return readRow(c, u("SELECT * FROM CONTACOBR WHERE ChaveContaCorrente = ?"), {accountKey});
}

// The checks run in a fixed order: record, account, account refusal, payment rows, titles, then
// slips. The first failure ends the call with nullopt; its text goes into `error` only when
// `error` is non-null.
std::optional<RecordTitles> recordTitles(qv::db::Connection& c, qint64 record, const QDate& today,
                                         QString* error) {
    RecordTitles r;
    r.record = record;
    r.recordRow = readRow(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {record});
    // No COBRANCAS row under this key: the record was deleted, possibly from another workstation.
    if (r.recordRow.isEmpty()) {
        if (error) *error = lang(u("Esta cobrança foi excluída em outra estação de trabalho!"));
        return std::nullopt;
    }
    // The account comes from the record's own ChaveContaCorrente, not from the caller, so each
    // record's titles use the account it names.
    r.accountKey = r.recordRow.value(u("ChaveContaCorrente")).toLongLong();
    r.accountRow = accountRow(c, r.accountKey);
    if (r.accountRow.isEmpty()) {
        if (error) *error = lang(u("Por favor, selecione uma conta corrente."));
        return std::nullopt;
    }
    r.account = qv::boleto::accountFromRow(r.accountRow);
    // A non-empty refusal text means the account cannot issue titles; it is translated and
    // returned as the error.
    const QString refusal = qv::boleto::accountRefusal(r.account);
    if (!refusal.isEmpty()) {
        if (error) *error = lang(refusal);
        return std::nullopt;
    }
    // Each instalment as its row holds it, in due-date order: its own number and due date, and
    // what it still owes; a row that owes nothing is not registered again. A record without rows
    // (none written yet) splits its total.
    const QList<QVariantMap> rows =
        readRows(c,
                 u("SELECT NossoNumero, DataVenc, ValorCobr, ValorPago, ValorMJ, ValorDes,"
                   " ValorAbat FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"),
                 {record});
    // NumRegCobr of 0, negative or null gives 1, so titlesOfInstalments always receives a positive
    // planned count, even when fewer rows are still open.
    const int count = std::max(1, r.recordRow.value(u("NumRegCobr")).toInt());
    QString why;
    std::optional<std::vector<qv::boleto::Title>> titles;
    // A record with no PAGAMENTOS rows is split from its own total by titlesOfRecord, with an
    // empty instalment list.
    if (rows.isEmpty()) {
        titles = qv::boleto::titlesOfRecord(r.recordRow, r.account, {}, today, &why);
    } else {
        std::vector<qv::boleto::Instalment> instalments;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QVariantMap& row = rows[i];
            // openCents combines charged, paid, interest, discount and abatement into the cents
            // still owed on the row.
            const qint64 open = openCents(row.value(u("ValorCobr")), row.value(u("ValorPago")),
                                          row.value(u("ValorMJ")), row.value(u("ValorDes")),
                                          row.value(u("ValorAbat")));
            // Settled rows are skipped but `i` still advances, so instalment numbers keep their
            // position among all rows. For example, with rows 1 paid and 2 and 3 open, the titles
            // are instalments 2 and 3.
            if (open <= 0) continue;
            QString number = row.value(u("NossoNumero")).toString().trimmed();
            // Only a single-row record with a blank row number falls back to the record's
            // NossoNumero; in a carnê of several rows a blank number stays blank.
            if (number.isEmpty() && rows.size() == 1)
                number = r.recordRow.value(u("NossoNumero")).toString().trimmed();
            // The instalment number is the row's 1-based position in due-date order, then key
            // order.
            instalments.push_back({int(i) + 1, number, dateOf(row.value(u("DataVenc"))), open});
        }
        // Rows exist but none owes anything, so there is nothing to register; the error names the
        // record key.
        if (instalments.empty()) {
            if (error)
                *error = lang(u("Todas as parcelas da cobrança %1 já foram pagas.")).arg(record);
            return std::nullopt;
        }
        // The record's stored offer supplies the discount and abatement that go onto every
        // instalment title.
        const Offer offer = recordOffer(c, record);
        // `count` is the record's planned instalment total, which may be larger than
        // `instalments.size()` once some rows are paid.
        titles = qv::boleto::titlesOfInstalments(r.recordRow, r.account, instalments, count,
                                                 {offer.discount, offer.abatimento}, today, &why);
    }
    if (!titles) {
        if (error) *error = lang(why);
        return std::nullopt;
    }
    for (const qv::boleto::Title& t : *titles) {
        // Every title must also produce a slip for the account. One failure refuses the whole
        // record, so `r.titles` never holds a partly valid set.
        if (!qv::boleto::makeSlip(r.account, t, &why)) {
            if (error) *error = lang(why);
            return std::nullopt;
        }
    }
    r.titles = std::move(*titles);
    return r;
}

// `numbered` is cleared first, so callers see false on every early return, including the one where
// nothing needed numbering.
bool numberInstalments(qv::db::Connection& c, qint64 record, bool* numbered, QString* error) {
    if (numbered) *numbered = false;
    const QVariantMap rec =
        readRow(c,
                u("SELECT ChaveContaCorrente, NossoNumero, NumRegCobr FROM COBRANCAS"
                  " WHERE ChaveBoleto = ?"),
                {record});
    // A single title prints the record's own number; a record gone is said by recordTitles.
    if (rec.isEmpty() || rec.value(u("NumRegCobr")).toInt() <= 1) return true;
    const QList<QVariantMap> rows =
        readRows(c,
                 u("SELECT Chave, NossoNumero FROM PAGAMENTOS WHERE ChaveCobr = ?"
                   " ORDER BY DataVenc, Chave"),
                 {record});
    // Trims the value and left-pads it with zeros to 5 digits, so "42" and "00042" compare equal
    // in `used`; a blank value stays blank.
    const auto numberOf = [](const QVariant& v) {
        const QString t = v.toString().trimmed();
        return t.isEmpty() ? t : t.rightJustified(5, u'0');
    };
    // `used` collects the numbers already on this record's rows. Blank rows add the empty string,
    // which is removed on the next line so it never counts as taken.
    QSet<QString> used;
    for (const QVariantMap& row : rows) used.insert(numberOf(row.value(u("NossoNumero"))));
    used.remove(QString());
    // When every row already has a number, the function returns without touching the account.
    if (std::none_of(rows.begin(), rows.end(), [&](const QVariantMap& row) {
            return numberOf(row.value(u("NossoNumero"))).isEmpty();
        }))
        return true;
    const qint64 account = rec.value(u("ChaveContaCorrente")).toLongLong();
    const QVariantMap acc = accountRow(c, account);
    // If the account is gone, numbering is skipped and true is returned; recordTitles reports the
    // missing account afterwards.
    if (acc.isEmpty()) return true;
    // Both the range end and the last issued number are stored as text and read as integers.
    // `next` is pre-incremented below, so the first candidate is last + 1.
    const qint64 fim = acc.value(u("FimNossoNumero")).toString().toLongLong();
    const qint64 last = acc.value(u("ProximoNossoNumero")).toString().toLongLong();
    const QString own = numberOf(rec.value(u("NossoNumero")));
    qint64 next = last;
    qint64 highest = last;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!numberOf(rows[i].value(u("NossoNumero"))).isEmpty()) continue;
        QString number;
        // Only the first row in due-date order may take the record's own number, and only if no
        // row of the record holds it and numberTaken finds it on no other record of the account.
        if (i == 0 && !own.isEmpty() && !used.contains(own) &&
            !numberTaken(c, account, own, record)) {
            number = own;
        } else {
            // Each pass moves to the next number in the range and skips numbers used on this
            // record, equal to the record's own number, or held elsewhere in the account. Example:
            // last 10, end 12, 11 taken: 11 is skipped, 12 is chosen; a further row tries 13 > 12
            // and fails.
            do {
                if (++next > fim) {
                    if (error)
                        *error =
                            lang(u("O limite de emissão de boletos definido no campo "
                                   "\"Final da Numeração\" dessa conta foi alcançado!"));
                    // Rows numbered before this one have already been updated on this connection;
                    // only the return value signals that the range ran out.
                    return false;
                }
                number = padNumber(next);
            } while (used.contains(number) || number == own ||
                     numberTaken(c, account, number, record));
        }
        // Each number is written and added to `used` at once, so later rows in the same loop
        // cannot receive it.
        c.exec(u("UPDATE PAGAMENTOS SET NossoNumero = ? WHERE Chave = ?"),
               {number, rows[i].value(u("Chave"))});
        used.insert(number);
        // `highest` only grows. When the record's own number lies below `last`, it leaves the
        // counter where it was.
        highest = std::max(highest, number.toLongLong());
        if (numbered) *numbered = true;
    }
    // ProximoNossoNumero moves forward only, stored zero-padded, and only when a number above the
    // stored one was assigned.
    if (highest > last)
        c.exec(u("UPDATE CONTACOBR SET ProximoNossoNumero = ? WHERE ChaveContaCorrente = ?"),
               {padNumber(highest), account});
    return true;
}

std::optional<RecordTitles> issueTitles(qv::db::Connection& c, qint64 record, const QDate& today,
                                        bool* numbered, QString* error) {
    ensureReceipts(c);  // an older file's carnês are its instalments before any title is asked
    // Numbering runs before titles are read, so the titles carry the numbers just written within
    // the same transaction.
    if (!numberInstalments(c, record, numbered, error)) return std::nullopt;
    return recordTitles(c, record, today, error);
}

// Builds the slip's texts only from the record's account and its COBRANCAS row; nothing is read
// from the database.
qv::boleto::SlipTexts slipTexts(const RecordTitles& r) {
    const auto text = [](const QVariantMap& m, const char* col) {
        return m.value(QString::fromLatin1(col)).toString().trimmed();
    };
    const qv::boleto::Account& a = r.account;
    qv::boleto::SlipTexts t;
    t.bankName = qv::banks::bankName(a.bank);
    t.beneficiary = a.issuerName;
    // The issuer's document label is appended after " - " only when the account has one.
    if (!a.issuerDocument.isEmpty())
        t.beneficiary += u(" - ") + qv::boleto::documentLabel(a.issuerDocument);
    // Joins a number and its check digit with a hyphen only when the digit is present. Agency
    // "1234" with digit "5" and account "678" without one give "1234-5 / 678".
    const auto withDigit = [](const QString& n, const QString& d) {
        return d.isEmpty() ? n : n + QLatin1Char('-') + d;
    };
    t.beneficiaryCode =
        withDigit(a.agency, a.agencyDigit) + u(" / ") + withDigit(a.account, a.accountDigit);
    t.wallet = a.wallet;
    // The payment place is a fixed Portuguese text and is not passed through lang.
    t.paymentPlace = u("Pagável em qualquer banco até o vencimento");
    t.demonstrativo = text(r.recordRow, "Demonstrativo");
    t.instructions = text(r.recordRow, "InstrucoesCaixa");
    return t;
}

RemittanceOutcome writeRemittance(qv::db::Connection& c, qint64 accountKey,
                                  const std::vector<qv::boleto::Title>& titles,
                                  qv::boleto::Layout layout, const QString& path,
                                  const QDateTime& now) {
    RemittanceOutcome out;
    // Every early return below leaves `t` uncommitted, so SeqRemessa is only stored when the file
    // was also written.
    qv::db::Transaction t(c);
    // The account and its last file number as they stand now, under the write lock.
    const QVariantMap acc = accountRow(c, accountKey);
    if (acc.isEmpty()) {
        out.error = lang(u("Por favor, selecione uma conta corrente."));
        return out;
    }
    // The file number is the stored one plus one: SeqRemessa 41 gives file 42.
    const int sequence = acc.value(u("SeqRemessa")).toInt() + 1;
    QString why;
    // remittance builds the file's bytes from the account, the titles and the layout, stamped with
    // `now` and the sequence. A refusal returns nullopt and fills `why`.
    const auto bytes = qv::boleto::remittance(qv::boleto::accountFromRow(acc), titles, layout,
                                              {now, sequence}, &why);
    if (!bytes) {
        out.error = lang(why);
        return out;
    }
    // The new sequence is written before the file, inside the same transaction that the commit
    // below settles.
    c.exec(u("UPDATE CONTACOBR SET SeqRemessa = ? WHERE ChaveContaCorrente = ?"),
           {sequence, accountKey});
    // writeBankFile's message goes into `out.error` as given, without lang.
    if (!qv::boleto::writeBankFile(path, *bytes, &why)) {
        out.error = why;
        return out;
    }
    try {
        // The commit runs only after the file is on disk. If it throws, the file is deleted and
        // the exception propagates.
        t.commit();
    } catch (...) {
        QFile::remove(path);  // the number was not taken: no file goes out with it
        throw;
    }
    out.written = true;
    out.sequence = sequence;
    return out;
}

RemittanceOutcome issueRemittance(qv::db::Connection& c, qint64 accountKey,
                                  const QList<qint64>& records, const QDate& today,
                                  qv::boleto::Layout layout, const QString& path,
                                  const QDateTime& now) {
    RemittanceOutcome out;
    // The numbering of every record and the remittance write happen on this transaction; it
    // commits only after writeRemittance reports the file written.
    qv::db::Transaction t(c);
    std::vector<qv::boleto::Title> titles;
    bool numbered = false;
    for (qint64 k : records) {
        bool these = false;
        // The first record that cannot give titles stops the whole run, and its error text becomes
        // the outcome's error.
        auto r = issueTitles(c, k, today, &these, &out.error);
        if (!r) return out;
        // `numbered` is true when any record had rows numbered. It is copied back after `out` is
        // replaced by writeRemittance's result.
        numbered = numbered || these;
        titles.insert(titles.end(), r->titles.begin(), r->titles.end());
    }
    out = writeRemittance(c, accountKey, titles, layout, path, now);
    out.numbered = numbered;
    // A refused or failed file returns before commit, so the numbers given to rows above are not
    // committed either.
    if (!out.written) return out;
    try {
        t.commit();
    } catch (...) {
        // If the outer commit fails, the file already written is deleted before the exception is
        // rethrown.
        QFile::remove(path);
        throw;
    }
    return out;
}

ReturnOutcome settleReturn(qv::db::Connection& c, qint64 accountKey,
                           const qv::boleto::ReturnFile& file) {
    ReturnOutcome out;
    // Every read and write of the settlement runs in this one transaction; each refusal below
    // returns before commit.
    qv::db::Transaction t(c);
    const QVariantMap acc = accountRow(c, accountKey);
    if (acc.isEmpty()) {
        out.refusal = lang(u("Por favor, selecione uma conta corrente."));
        return out;
    }
    // A file whose account data does not match this account is refused before anything is read or
    // written.
    if (!qv::boleto::returnBelongsTo(file, qv::boleto::accountFromRow(acc))) {
        out.refusal = lang(u(qv::boleto::kReturnNotAccount));
        return out;
    }
    // The receipts: a row another program (or an older build) wrote its payment on without them
    // first takes a receipt of the difference, with the row's own figures and date (nothing on
    // the row cleared), so that the row is the sum of its receipts before a line adds.
    ensureReceipts(c);
    ensureOccurrenceDates(c);
    keepOffers(c);  // the typed figures of records the bank never settled, before it does
    // The receipts table name is inserted into each SQL text through arg.
    const QString receipts = QString::fromLatin1(kReceipts);
    // The query selects rows whose ValorPago, in cents, differs from the sum of their receipts.
    // receiptsFollowRow dates its receipt from the clock's current date.
    for (const QVariantMap& r :
         readRows(c,
                  u("SELECT P.Chave FROM PAGAMENTOS P JOIN COBRANCAS B ON B.ChaveBoleto ="
                    " P.ChaveCobr WHERE B.ChaveContaCorrente = ? AND"
                    " QV_CENTS(COALESCE(P.ValorPago, 0)) <> (SELECT"
                    " COALESCE(SUM(QV_CENTS(R.Valor)), 0) FROM %1 R"
                    " WHERE R.ChavePagto = P.Chave)")
                      .arg(receipts),
                  {accountKey}))
        receiptsFollowRow(c, r.value(u("Chave")).toLongLong(), qv::sys::Clock::now().date());
    // Rows paid more than once hold the figures of the receipts that paid them (an earlier build
    // summed every receipt's): written again from their receipts, their records after them.
    std::set<qint64> refigured;
    // Rows with more than one positive receipt are rewritten from their receipts, and their
    // records are queued in `refigured` so their sums are written again at the end.
    for (const QVariantMap& r :
         readRows(c,
                  u("SELECT P.Chave, P.ChaveCobr FROM PAGAMENTOS P JOIN COBRANCAS B ON"
                    " B.ChaveBoleto = P.ChaveCobr WHERE B.ChaveContaCorrente = ? AND (SELECT"
                    " COUNT(*) FROM %1 R WHERE R.ChavePagto = P.Chave AND R.Valor > 0) > 1")
                      .arg(receipts),
                  {accountKey})) {
        rowFromReceipts(c, r.value(u("Chave")).toLongLong());
        refigured.insert(r.value(u("ChaveCobr")).toLongLong());
    }
    // Every row of the account's records: those without a number count in their records' sums.
    std::vector<qv::boleto::PaymentRow> rows;
    // Maps a row key to its index in `rows`, so each receipt read in the next block can be
    // attached to its row.
    std::map<qint64, size_t> byKey;
    {
        // Each statement lives in its own block, so it is finished before the next one runs.
        qv::db::Statement st(
            c, u("SELECT P.Chave, P.ChaveCobr, P.NossoNumero, P.ValorCobr, P.ValorPago,"
                 " P.DataPagto, P.ValorMJ, P.ValorDes, P.ValorAbat"
                 " FROM PAGAMENTOS P JOIN COBRANCAS B ON B.ChaveBoleto = P.ChaveCobr"
                 " WHERE B.ChaveContaCorrente = ? ORDER BY P.Chave"));
        st.bind(1, accountKey);
        while (st.step()) {
            qv::boleto::PaymentRow row;
            row.rowKey = st.value(0).toLongLong();
            row.recordKey = st.value(1).toLongLong();
            row.number = st.value(2).toString();
            row.value = toCents(st.value(3));
            row.paid = toCents(st.value(4));
            row.paidOn = dateOf(st.value(5));
            row.interest = toCents(st.value(6));
            row.discount = toCents(st.value(7));
            row.abatimento = toCents(st.value(8));
            // The index is stored before push_back, so it equals the new element's position.
            byKey[row.rowKey] = rows.size();
            rows.push_back(row);
        }
    }
    {
        // Only receipts with Origem 'A' or 'B' are read; receipts of any other origin take no part
        // in the plan.
        qv::db::Statement st(
            c, u("SELECT R.ChavePagto, R.Valor, R.ValorMJ, R.ValorDes, R.ValorAbat, R.Data,"
                 " R.Origem, R.Chave, R.DataOcorrencia FROM %1 R"
                 " JOIN PAGAMENTOS P ON P.Chave = R.ChavePagto JOIN COBRANCAS B ON"
                 " B.ChaveBoleto = P.ChaveCobr WHERE B.ChaveContaCorrente = ? AND R.Origem IN"
                 " ('A', 'B') ORDER BY R.Chave")
                   .arg(receipts));
        st.bind(1, accountKey);
        while (st.step()) {
            const auto at = byKey.find(st.value(0).toLongLong());
            // A receipt whose row is not among this account's rows is skipped.
            if (at == byKey.end()) continue;
            qv::boleto::PaymentRow& row = rows[at->second];
            // Bank receipts ('B') carry all their figures, the credit date, the occurrence date
            // and their key.
            if (st.value(6).toString() == u("B")) {
                row.bankReceipts.push_back({toCents(st.value(1)), toCents(st.value(2)),
                                            toCents(st.value(3)), toCents(st.value(4)),
                                            dateOf(st.value(5)), dateOf(st.value(8)),
                                            st.value(7).toLongLong()});
            } else if (st.value(6).toString() == u("A")) {
                // For 'A' receipts, a null figure becomes -1, so the plan can tell "not given"
                // from a zero amount.
                const auto figure = [&](int i) {
                    return st.value(i).isNull() ? qv::boleto::Cents(-1) : toCents(st.value(i));
                };
                row.heldReceipts.push_back({st.value(7).toLongLong(), toCents(st.value(1)),
                                            figure(2), figure(3), figure(4), dateOf(st.value(5))});
            }
        }
    }
    // The payment columns take what a typed amount may be: the money limits of their fields.
    const qv::boleto::Cents highest = qv::boleto::Cents(std::llround(qv::db::kMoneyLimit * 100.0));
    // planSettlement decides every change; the writes below only apply `out.plan` as returned.
    out.plan = qv::boleto::planSettlement(file, rows, highest);
    // Each line a receipt of its row, added; the row the sums of its receipts.
    for (const qv::boleto::RowUpdate& r : out.plan.rows) {
        // Each RowUpdate becomes a new 'B' receipt carrying both dates, and its row is then
        // recomputed from all of its receipts.
        c.exec(u("INSERT INTO %1 (ChavePagto, Origem, Valor, ValorMJ, ValorDes, ValorAbat, Data,"
                 " DataOcorrencia) VALUES (?, 'B', ?, ?, ?, ?, ?, ?)")
                   .arg(receipts),
               {r.rowKey, fromCents(r.paid), fromCents(r.interest), fromCents(r.discount),
                fromCents(r.abatimento), dateValue(r.paidOn), dateValue(r.occurred)});
        rowFromReceipts(c, r.rowKey);
    }
    // A receipt of one date named by a line's credit date takes the line's occurrence date.
    for (const qv::boleto::DatedReceipt& r : out.plan.dated)
        c.exec(u("UPDATE %1 SET DataOcorrencia = ? WHERE Chave = ? AND DataOcorrencia IS NULL")
                   .arg(receipts),
               {dateValue(r.occurred), r.receiptKey});
    // A receipt recognised as a line: the bank's, with the line's figures (none when it has none).
    for (const qv::boleto::RecognisedReceipt& r : out.plan.recognised) {
        // When all three figures are zero, they are written as null instead of 0.
        const bool figures = r.interest != 0 || r.discount != 0 || r.abatimento != 0;
        const auto figure = [figures](qv::boleto::Cents v) {
            return figures ? QVariant(fromCents(v)) : QVariant();
        };
        c.exec(u("UPDATE %1 SET Origem = 'B', ValorMJ = ?, ValorDes = ?, ValorAbat = ?,"
                 " DataOcorrencia = ? WHERE Chave = ?")
                   .arg(receipts),
               {figure(r.interest), figure(r.discount), figure(r.abatimento), dateValue(r.occurred),
                r.receiptKey});
        // The row is recomputed after its receipt changed origin and figures.
        rowFromReceipts(c, r.rowKey);
    }
    // Each record the sums of its rows, as every billing write keeps them (held to the limits
    // by the plan already; a record found otherwise refuses the file, nothing of it written).
    for (const qv::boleto::RecordUpdate& r : out.plan.records) refigured.insert(r.recordKey);
    for (qint64 record : refigured)
        if (!syncRecordFromRows(c, record, {true})) {
            out.refusal = recordSumRefusal(u("Valor Pago"), record);
            return out;
        }
    // The summary is built only after the commit succeeds, using lang as its translator.
    t.commit();
    out.applied = true;
    out.summary = qv::boleto::settlementSummary(out.plan, highest,
                                                [](const QString& text) { return lang(text); });
    return out;
}

}  // namespace qv::billing
