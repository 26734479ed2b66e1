// The record rules of billing: the accounts (TBContCobr) and the billing records (TBCobr). The
// billing writes (billing/BillingLedger) hold the truth: a record's save writes the record, its
// payment rows and the account's last number in the rule's one transaction; the dataset's own
// write then finds the row as it expects it (no change for an edit, the same row for an insert).
#include <QSet>
#include <algorithm>

#include "data/DMData.h"
#include "data/registers/RegisterRules.h"
#include "finance/DMFinance.h"
#include "finance/FinanceRules.h"
#include "finance/billing/BillingDesk.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/Payments.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SearchKey.h"
#include "platform/db/SqlDatasets.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::finance::internal::dm;
using qv::finance::internal::regras;
using qv::rules::afterRule;
using qv::rules::beforeRule;
using qv::ui::lang;
using qv::ui::u8;

namespace qv::billing {

// One Desk for the whole program, created on first use. It shares the engine, the stay and
// reservation and paymentRow between the actions and the record rules.
Desk& desk() {
    static Desk d;
    return d;
}

const char* slipAction(bool manual, int choice) {
    // Row 0 holds the CBXDLL engine's actions, row 1 the manual engine's; the columns follow
    // choices 2, 3 and 4.
    static const char* const acoes[2][3] = {{"MenuCobrCBXDLLOPC", "RemessaCBXDLL", "RetornoCBXDLL"},
                                            {"MenuCobrOPC", "RemessaCB", "RetornoCB"}};
    // The choice is clamped to 2..4 before the column is picked. For example, choice 7 becomes 4,
    // column 2 (the return file), and choice 0 becomes column 0.
    return acoes[manual ? 1 : 0][std::clamp(choice, 2, 4) - 2];
}

StayDoor& stayDoor() {
    // Its callbacks are set elsewhere and may be empty; the callers test each one before the call.
    static StayDoor door;
    return door;
}

}  // namespace qv::billing

namespace {

// The columns of a table's row in the dataset (lookups and calculated fields left out).
QVariantMap rowOf(const Dataset& d, bool old) {
    QVariantMap m;
    for (const qv::db::Field* f : d.fields()) {
        if (f->isCalculated() || f->isLookup()) continue;
        // old selects oldValue, the values as the dataset read them before this edit.
        m.insert(f->fieldName(), old ? f->oldValue() : f->value());
    }
    return m;
}

// Only the first row is read. No row gives an empty map, and the keys are the statement's column
// names.
QVariantMap storedRow(qv::db::Connection& c, const QString& sql, qint64 key) {
    qv::db::Statement st(c, sql);
    st.bind(1, key);
    QVariantMap m;
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i) m.insert(st.columnName(i), st.value(i));
    return m;
}

// One placeholder per column, in the map's key order, with the values bound in that same order.
// The caller skips an empty row.
void insertStored(qv::db::Connection& c, const QString& table, const QVariantMap& row) {
    QStringList names, marks;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        names << it.key();
        marks << u8("?");
        values << it.value();
    }
    c.exec(u8("INSERT INTO ") + table + u8(" (") + names.join(u8(",")) + u8(") VALUES (") +
               marks.join(u8(",")) + u8(")"),
           values);
}

// A guest by name, as the payer rules look it up (read when asked, not from a loaded table).
QVariantMap guestNamed(const QString& nome) {
    // A blank name returns no guest without running the query.
    if (nome.trimmed().isEmpty()) return {};
    qv::db::Statement st(qv::rules::connection(),
                         u8("SELECT HOS_CODHOSPEDE, HOS_ENDERECO, HOS_BAIRRO, HOS_CIDADE,"
                            " HOS_ESTADO, HOS_CEP, HOS_CPF, HOS_INTERNET FROM HOSPEDE"
                            " WHERE HOS_BUSCA = ? AND UUPPER(HOS_HOSPEDE) = UUPPER(?)"
                            " ORDER BY HOS_CODHOSPEDE LIMIT 1"));
    // HOS_BUSCA narrows the search by the search key; the name then must match case-insensitively
    // through UUPPER. Among duplicates, the lowest guest code wins.
    st.bindAll({qv::db::searchKey(nome.trimmed()), nome.trimmed()});
    QVariantMap m;
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i) m.insert(st.columnName(i), st.value(i));
    return m;
}

// A value the write put in place, read-only fields included (the client's name of a payment
// row); a field that holds it already is left alone.
void putValue(qv::db::Field& f, const QVariant& v) {
    // An equal value is not set again, so the field's onChange is not run for it.
    if (f.value() == v) return;
    const bool ro = f.readOnly();
    f.setReadOnly(false);
    try {
        f.setValue(v);
    } catch (...) {
        f.setReadOnly(ro);
        throw;
    }
    f.setReadOnly(ro);
}

// After a billing write saved the row the dataset is posting: the dataset's own write must find
// the row as it expects it. A new row makes way for the same row, which takes the same key (the
// highest, inside this transaction); an edited one is written already, so the dataset finds
// nothing to change and reads the row again after the commit.
void ledgerWrote(Dataset& d, qv::db::Connection& c, const QString& table, const QString& keyCol,
                 qint64 key, bool novo) {
    // For example, the ledger inserted key 57. The row is read, then deleted, and the sequence is
    // set to 56, so the dataset's own insert is given 57 again. The dataset's fields get the
    // stored values, the key column excepted, so it inserts the same row.
    if (novo) {
        const QVariantMap stored =
            storedRow(c, u8("SELECT * FROM ") + table + u8(" WHERE ") + keyCol + u8(" = ?"), key);
        c.exec(u8("DELETE FROM ") + table + u8(" WHERE ") + keyCol + u8(" = ?"), {key});
        c.exec(u8("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {key - 1, table});
        for (qv::db::Field* f : d.fields())
            if (!f->isCalculated() && !f->isLookup() && stored.contains(f->fieldName()) &&
                f->fieldName() != keyCol)
                putValue(*f, stored.value(f->fieldName()));
    } else {
        // Each field goes back to its value as read, so the update finds nothing changed. The
        // refresh after the commit then shows what the ledger wrote.
        for (qv::db::Field* f : d.fields())
            if (!f->isCalculated() && !f->isLookup() && f->fieldName() != keyCol)
                putValue(*f, f->oldValue());
    }
}

// Null, or blank once trimmed.
bool vazio(const qv::db::Field& f) {
    return f.isNull() || f.asString().trimmed().isEmpty();
}

}  // namespace

// ---------------------------------------------------------------- accounts

void DMFinance::TBContCobrNewRecord() {
    Dataset& a = dm().TBContCobr;
    // A new account's number starts at "00000". For engine 1, Emissor is set, which marks the
    // account as the manual engine's in the list filter and in the save rule below.
    a.field(u8("BCIndex")).setAsInteger(0);
    a.field(u8("ProximoNossoNumero")).setAsString(u8("00000"));
    if (qv::billing::desk().engine == 1) {
        a.field(u8("Emissor")).setAsInteger(3);
        a.field(u8("TipoInscricaoF")).setAsBoolean(false);
        a.field(u8("TipoCarteiraS")).setAsBoolean(true);
    }
}

void DMFinance::TBContCobrBeforePost() {
    DMData& m = dm();
    Dataset& a = m.TBContCobr;
    // The rule starts before the checks; a refused CPF or CNPJ undoes it before aborting.
    regras().IniciaRegra(a);
    // An account of the manual engine, new while that engine is in use or stored with its issuer,
    // is never saved without it.
    const bool manual = a.state() == qv::db::DataSetState::Insert
                            ? qv::billing::desk().engine == 1
                            : !a.field(u8("Emissor")).oldValue().isNull();
    if (manual && a.field(u8("Emissor")).isNull())
        throw qv::db::DbError(qv::db::ErrorKind::RequiredField,
                              u8("Field 'Emissor' must have a value"))
            .withTarget(a.objectName(), u8("Emissor"))
            .withLabel(a.field(u8("Emissor")).displayLabel());
    // The CPF or CNPJ of an account of the manual engine; refused, the field is cleared.
    if (!a.field(u8("Emissor")).isNull()) {
        // A manual account with no registration type defaults to true before the number is
        // checked.
        if (a.field(u8("TipoInscricaoF")).isNull())
            a.field(u8("TipoInscricaoF")).setAsBoolean(true);
        if (!vazio(a.field(u8("CNPJCPFCedente")))) {
            const QString msg =
                qv::billing::cnpjCpfMessage(a.field(u8("TipoInscricaoF")).asBoolean(),
                                            a.field(u8("CNPJCPFCedente")).asString());
            if (!msg.isEmpty()) {
                regras().DesfazRegra(a);
                a.field(u8("CNPJCPFCedente")).clear();
                qv::rules::notify(msg);
                qv::db::abort();
            }
        }
    }
    // The account's columns are normalised on a copy, and only the columns that differ are written
    // back to the fields.
    QVariantMap acc = rowOf(a, false);
    qv::billing::normaliseAccount(acc);
    // The last number never falls below the highest one the account's records hold.
    const QVariant key = a.field(u8("ChaveContaCorrente")).value();
    if (!key.isNull()) {
        // The highest NossoNumero, cast to an integer, among the account's records and their
        // payment rows.
        const qint64 issued =
            qv::rules::firstValue(
                u8("SELECT MAX(n) FROM (SELECT CAST(NossoNumero AS INTEGER) AS n FROM COBRANCAS"
                   " WHERE ChaveContaCorrente = ?1 UNION ALL SELECT CAST(p.NossoNumero AS INTEGER)"
                   " FROM PAGAMENTOS p JOIN COBRANCAS b ON b.ChaveBoleto = p.ChaveCobr"
                   " WHERE b.ChaveContaCorrente = ?1)"),
                {key})
                .toLongLong();
        // For example, a last number of "00040" while the records hold 45 becomes padNumber(45).
        if (issued > acc.value(u8("ProximoNossoNumero")).toString().toLongLong())
            acc[u8("ProximoNossoNumero")] = qv::billing::padNumber(issued);
    }
    for (const char* col :
         {"Banco", "AgenciaCedente", "ContaCorrenteCedente", "CodigoCedente", "InicioNossoNumero",
          "FimNossoNumero", "ProximoNossoNumero", "TipoCobranca"}) {
        qv::db::Field& f = a.field(u8(col));
        const QVariant v = acc.value(u8(col));
        // Compared as strings, so a value that is equal is not set again.
        if (v.toString() != f.asString()) f.setValue(v);
    }
}

void DMFinance::TBContCobrAfterPost() {
    // Audited only when auditing(false) is true; the line names the account's key.
    if (qv::rules::auditing(false))
        qv::rules::auditLine(
            lang(u8("Gravações foram efetuadas em \"Conta Emissora de Cobrança\" no código de "
                    "registro: ")) +
            dm().TBContCobr.field(u8("ChaveContaCorrente")).asString() + qv::rules::byUser(true));
}

// ---------------------------------------------------------------- billing records

void DMFinance::TBCobrNewRecord() {
    DMData& m = dm();
    Dataset& b = m.TBCobr;
    const qv::billing::Desk& desk = qv::billing::desk();
    const QDate today = qv::sys::Clock::today();
    Dataset& a = m.TBContCobr;
    // The new record takes the current account and, as its number, the account's last number plus
    // one. For example, "00041" gives padNumber(42). With no current account, both are left empty.
    if (a.active() && !a.isEmpty()) {
        b.field(u8("ChaveContaCorrente")).setValue(a.field(u8("ChaveContaCorrente")).value());
        b.field(u8("NossoNumero"))
            .setAsString(qv::billing::padNumber(
                a.field(u8("ProximoNossoNumero")).asString().toLongLong() + 1));
    }
    // Defaults: one installment, Periodo "3", nothing paid, due today.
    b.field(u8("NumRegCobr")).setAsInteger(1);
    b.field(u8("Periodo")).setAsString(u8("3"));
    b.field(u8("ValorPago")).setAsFloat(0);
    b.field(u8("DataVencimento")).setAsDate(today);
    // Only the manual engine gives a new record a DataDoc; the DataDoc tells the two kinds of
    // record apart.
    if (desk.engine == 1) b.field(u8("DataDoc")).setAsDate(today);
    // The stay and reservation set by FiltraTBCobr are carried into records created from that
    // list.
    if (!desk.entrada.isEmpty()) b.field(u8("BOL_CODENTRADA")).setAsString(desk.entrada);
    if (!desk.reserva.isEmpty()) b.field(u8("BOL_CODRESERVA")).setAsString(desk.reserva);
}

void DMFinance::TBCobrNomeSacadoChange() {
    // While the ledger's values are being put into the fields, a change of name must not run the
    // guest lookup again.
    if (m_gravandoCobr) return;
    Dataset& b = dm().TBCobr;
    if (!b.isEditing()) return;
    const QVariantMap h = guestNamed(b.field(u8("NomeSacado")).asString());
    if (h.isEmpty()) return;
    // The client code is replaced whenever a guest is found. The address fields below are filled
    // only where they are empty.
    b.field(u8("BOL_CODCLIENTE")).setValue(h.value(u8("HOS_CODHOSPEDE")));
    const std::pair<const char*, const char*> copia[] = {{"EnderecoSacado", "HOS_ENDERECO"},
                                                         {"BairroSacado", "HOS_BAIRRO"},
                                                         {"CidadeSacado", "HOS_CIDADE"},
                                                         {"EstadoSacado", "HOS_ESTADO"},
                                                         {"CEPSacado", "HOS_CEP"},
                                                         {"CNPJCPFSacado", "HOS_CPF"},
                                                         {"EnderecoEmailSacado", "HOS_INTERNET"}};
    for (const auto& [campo, coluna] : copia) {
        qv::db::Field& f = b.field(u8(campo));
        const QVariant v = h.value(u8(coluna));
        if (vazio(f) && !v.isNull() && !v.toString().trimmed().isEmpty())
            f.setAsString(v.toString().left(f.size() > 0 ? f.size() : 1000));
    }
}

// Returns false when the payer does not match a guest or the account is not in CONTACOBR, after
// the picker was offered. A picker that cancelled the edit also gives false.
bool DMFinance::ConfereCobranca() {
    Dataset& b = dm().TBCobr;
    CompUi& ui = qv::part<CompUi>();
    // The payer must be a client, the account one of the accounts: the pickers are offered.
    if (guestNamed(b.field(u8("NomeSacado")).asString()).isEmpty()) {
        qv::rules::notify(lang(u8("Por favor, selecione um cliente.")));
        if (ui.AcaoDisponivel(u8("SelHospCobr"))) ui.ExecutaAcao(u8("SelHospCobr"));
        if (!b.isEditing() || guestNamed(b.field(u8("NomeSacado")).asString()).isEmpty())
            return false;
    }
    const auto conta = [&b] {
        return !b.field(u8("ChaveContaCorrente")).isNull() &&
               qv::rules::countRows(u8("SELECT 1 FROM CONTACOBR WHERE ChaveContaCorrente = ?"),
                                    {b.field(u8("ChaveContaCorrente")).value()}) > 0;
    };
    if (!conta()) {
        qv::rules::notify(lang(u8("Por favor, selecione uma conta corrente.")));
        if (ui.AcaoDisponivel(u8("SelContCobr"))) ui.ExecutaAcao(u8("SelContCobr"));
        if (!b.isEditing() || !conta()) return false;
    }
    return true;
}

void DMFinance::TBCobrBeforePost() {
    DMData& m = dm();
    Dataset& b = m.TBCobr;
    // The pickers run before the transaction: no lock is held while the user chooses.
    if (!ConfereCobranca()) qv::db::abort();
    // Posting a new record drops its key so that the billing write assigns it.
    const bool novo = b.state() == qv::db::DataSetState::Insert;
    QVariantMap rec = rowOf(b, false);
    if (novo) rec.remove(u8("ChaveBoleto"));
    qv::billing::BillingContext ctx;
    ctx.today = qv::sys::Clock::today();
    ctx.manual = qv::billing::desk().engine == 1;
    // paymentRow is taken from the desk for new records only. An edit passes the row as the
    // dataset read it instead.
    if (novo) ctx.paymentRow = qv::billing::desk().paymentRow;
    if (!novo) ctx.asRead = rowOf(b, true);
    qv::db::Connection& c = qv::rules::connection();
    // The required fields the billing writes do not fill themselves.
    static const QSet<QString> preenchidos = {u8("NossoNumero"), u8("ValorBoleto"),
                                              u8("ValorPago"),   u8("NumRegCobr"),
                                              u8("Periodo"),     u8("DataVencimento")};
    // These checks run before IniciaRegra, so a required-field error leaves no rule to undo.
    for (qv::db::Field* f : b.fields())
        if (!f->isCalculated() && !f->isLookup() && f->required() && !f->readOnly() &&
            f->isNull() && !preenchidos.contains(f->fieldName()))
            throw qv::db::DbError(qv::db::ErrorKind::RequiredField,
                                  u8("Field '%1' must have a value").arg(f->displayLabel()))
                .withTarget(b.objectName(), f->fieldName())
                .withLabel(f->displayLabel());

    regras().IniciaRegra(b);
    // The record, its payment rows and the account's number are written here, inside the rule's
    // transaction.
    const qv::billing::BillingOutcome o = qv::billing::saveBillingRecord(c, rec, ctx);
    if (!o.saved) {
        regras().DesfazRegra(b);
        // A refusal may name a field to clear, such as a rejected number. The rule is undone
        // first, then the message is shown and the post aborted.
        if (!o.refusal.clearField.isEmpty()) b.field(o.refusal.clearField).clear();
        if (!o.refusal.message.isEmpty()) qv::rules::notify(o.refusal.message);
        qv::db::abort();
    }
    // Kept until TBCobrAfterCommit, which shows the notices and locates the record after the
    // commit.
    m_avisosCobr = o.notices;
    m_chaveCobr = o.key;
    // Set around ledgerWrote, whose putValue can change NomeSacado; it is cleared whether
    // ledgerWrote returns or throws.
    m_gravandoCobr = true;
    try {
        ledgerWrote(b, c, u8("COBRANCAS"), u8("ChaveBoleto"), o.key, novo);
    } catch (...) {
        m_gravandoCobr = false;
        throw;
    }
    m_gravandoCobr = false;
}

void DMFinance::TBCobrAfterPost() {
    if (qv::rules::auditing(false))
        qv::rules::auditLine(lang(u8("Gravações foram efetuadas no ítem \"Emissão de Boletos, "
                                     "Carnês ou Recibos\" no menu \"Movimentação/Cobranças\"")) +
                             qv::rules::byUser(true));
}

void DMFinance::TBCobrAfterCommit() {
    DMData& m = dm();
    // The key and the notices are taken and cleared before use, so a later commit never shows them
    // again.
    const qint64 key = m_chaveCobr;
    m_chaveCobr = 0;
    for (Dataset* ds : {static_cast<Dataset*>(&m.TBCobr), static_cast<Dataset*>(&m.TBContCobr),
                        static_cast<Dataset*>(&m.QryPgm)}) {
        // Datasets that are closed or in the middle of an edit are skipped. A refresh failure is
        // logged, and the remaining datasets are still refreshed.
        if (!ds->active() || ds->isEditing()) continue;
        try {
            ds->refresh();
        } catch (const std::exception& e) {
            qWarning("TBCobrAfterCommit: %s: %s", qPrintable(ds->objectName()), e.what());
        }
    }
    // After a delete, the key is 0 (only TBCobrBeforePost sets it), so nothing is located.
    if (key > 0 && m.TBCobr.active()) m.TBCobr.locate(u8("ChaveBoleto"), key);
    const QStringList avisos = m_avisosCobr;
    m_avisosCobr.clear();
    for (const QString& a : avisos) qv::rules::notify(a);
}

void DMFinance::TBCobrBeforeDelete() {
    DMData& m = dm();
    Dataset& b = m.TBCobr;
    const qint64 key = b.field(u8("ChaveBoleto")).asLargeInt();
    qv::db::Connection& c = qv::rules::connection();
    // Asked before the transaction; the delete refuses if the record changed since.
    const qv::billing::DeletePlan plan = qv::billing::planDelete(c, key);
    qv::billing::DeleteAnswers answers;
    const QStringList perguntas = plan.questions();
    for (int i = 0; i < perguntas.size(); ++i) {
        // When the record has payment rows, the last question decides whether they are deleted,
        // and a No there still deletes the record. A No to any earlier question aborts the delete.
        // For example, with three questions and two rows, a No to the third keeps the rows.
        const bool linha = i == perguntas.size() - 1 && plan.paymentRows > 0;
        const bool sim = qv::rules::ask(perguntas[i], 0);
        if (linha)
            answers.deleteRows = sim;
        else if (!sim)
            qv::db::abort();
    }
    regras().IniciaRegra(b);
    const QVariantMap stored =
        storedRow(c, u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), key);
    // The audit text is built from the dataset's values before the record is deleted.
    if (qv::rules::auditing(false))
        qv::rules::auditLine(
            lang(u8("Foi excluído o cadastro da \"Emissão de Cobrança\": ")) +
            QString::number(key) + lang(u8(" no valor de: ")) +
            qv::part<CompUi>().FormataMoeda(b.field(u8("ValorBoleto")).asFloat()) +
            lang(u8(" com vencimento em: ")) +
            b.field(u8("DataVencimento")).asDate().toString(qv::part<CompUi>().DataFormato) +
            lang(u8(", pertencente à: ")) + b.field(u8("NomeSacado")).asString() +
            qv::rules::byUser(true));
    const qv::billing::BillingOutcome o = qv::billing::deleteBillingRecord(c, key, plan, answers);
    if (!o.saved) {
        regras().DesfazRegra(b);
        if (!o.refusal.message.isEmpty()) qv::rules::notify(o.refusal.message);
        qv::db::abort();
    }
    m_avisosCobr = o.notices;
    // The dataset deletes the row itself: the ledger's delete leaves it for it.
    if (!stored.isEmpty()) insertStored(c, u8("COBRANCAS"), stored);
}

// ---------------------------------------------------------------- payment rows

void DMFinance::QryPgmBeforePost() {
    Dataset& q = dm().QryPgm;
    // A payment row without a client is aborted without a message.
    if (vazio(q.field(u8("CodCli")))) qv::db::abort();
    // A payment without a known method: said, and the method asked for before the transaction;
    // none chosen, the row is saved without one.
    if (qv::billing::toCents(q.field(u8("ValorPago")).value()) > 0 &&
        (vazio(q.field(u8("CodFPagto"))) ||
         qv::rules::countRows(u8("SELECT 1 FROM ACADFPGT WHERE CODIGO = ?"),
                              {q.field(u8("CodFPagto")).asString()}) == 0)) {
        qv::rules::notify(lang(u8("É necessário selecionar a forma de pagamento!")));
        CompUi& ui = qv::part<CompUi>();
        if (ui.AcaoDisponivel(u8("SelFPagtoPagtos"))) ui.ExecutaAcao(u8("SelFPagtoPagtos"));
        // The picker may have ended the edit; then the post is aborted. Otherwise the row goes on,
        // even if no known method was chosen.
        if (!q.isEditing()) qv::db::abort();
    }
    const bool novo = q.state() == qv::db::DataSetState::Insert;
    QVariantMap row = rowOf(q, false);
    if (novo) row.remove(u8("Chave"));
    // New rows have no values as read, so an empty map is passed.
    const QVariantMap lido = novo ? QVariantMap() : rowOf(q, true);
    qv::db::Connection& c = qv::rules::connection();
    // Less paid than the bank's receipts (nothing included): the refund of the rest, or clearing
    // them, asked before the transaction naming the amount; No keeps everything.
    bool bancoConfirmado = false;
    qint64 nomeado = -1;
    // Only existing rows are compared with the bank's receipts. A No to the question aborts before
    // the rule starts.
    if (!novo) {
        qv::billing::BelowBank abaixo;
        {
            // Its own transaction: the first read of a file without receipts makes them whole.
            qv::db::Transaction t(c);
            // The belowBank read is committed in a transaction of its own, before the user is
            // asked.
            abaixo = qv::billing::belowBank(c, q.field(u8("Chave")).asLargeInt(),
                                            row.value(u8("ValorCobr")), row.value(u8("ValorPago")));
            t.commit();
        }
        if (!abaixo.question.isEmpty()) {
            if (!qv::rules::ask(abaixo.question, 0)) qv::db::abort();
            bancoConfirmado = true;
            nomeado = abaixo.named;
        }
    }
    regras().IniciaRegra(q);
    // The confirmation and the amount named go to the write, like the loop of gravaCobranca does
    // for records.
    const qv::billing::BillingOutcome o = qv::billing::savePaymentRow(
        c, row, lido, qv::sys::Clock::today(), bancoConfirmado, nomeado);
    if (!o.saved) {
        regras().DesfazRegra(q);
        if (!o.refusal.message.isEmpty()) qv::rules::notify(o.refusal.message);
        qv::db::abort();
    }
    m_chavePgm = o.key;
    // Unlike the records, no flag guards this step, because QryPgm has no field handlers bound
    // here.
    ledgerWrote(q, c, u8("PAGAMENTOS"), u8("Chave"), o.key, novo);
}

void DMFinance::QryPgmAfterPost() {
    Dataset& q = dm().QryPgm;
    if (qv::rules::auditing(false))
        qv::rules::auditLine(lang(u8("Gravações foram efetuadas no registro ")) +
                             qv::db::quoteLiteral(QString::number(m_chavePgm)) +
                             lang(u8(" de pagamento do cliente ")) +
                             qv::db::quoteLiteral(q.field(u8("NomeCli")).asString()) +
                             qv::rules::byUser(true));
}

// Binds the rules and display settings of the accounts, the records and the payment rows to the
// shared datasets. Each beforeCancel undoes a rule that was started.
void DMFinance::bindBilling() {
    DMData& m = dm();
    DMRegisters& r = regras();

    Dataset& a = m.TBContCobr;
    a.onNewRecord = [this](Dataset&) { TBContCobrNewRecord(); };
    a.beforePost = beforeRule(r, [this](Dataset&) { TBContCobrBeforePost(); });
    a.afterPost = afterRule(r, [this](Dataset&) { TBContCobrAfterPost(); });
    a.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };

    Dataset& b = m.TBCobr;
    b.addLookupField(u8("ContaCorrente"), qv::db::DataType::String, 20,
                     {&m.TBContCobr, u8("ChaveContaCorrente"), u8("ChaveContaCorrente"),
                      u8("ContaCorrenteCedente")})
        .setDisplayLabel(u8("Conta Emissora"));
    b.addCalcField(u8("ValorParc"), qv::db::DataType::Float)
        .setDisplayLabel(u8("Valor da Parcela"));
    b.addCalcField(QLatin1String(qv::search::kBillingOwedCents), qv::db::DataType::LargeInt);
    // The owed cents come from recordOwedCents. ValorParc shows the first of the NumRegCobr parts
    // the amount in cents is split into.
    b.onCalcFields = [](Dataset& d) {
        d.field(QLatin1String(qv::search::kBillingOwedCents))
            .setAsLargeInt(qv::billing::recordOwedCents(d.field(u8("ChaveBoleto")).value(),
                                                        d.field(u8("ValorBoleto")).value()));
        const qv::db::Field& v = d.field(u8("ValorBoleto"));
        const qv::db::Field& n = d.field(u8("NumRegCobr"));
        // With no amount, or with a count of zero or below, nothing is split and ValorParc is not
        // set.
        if (v.isNull() || n.isNull() || n.asInteger() <= 0) return;
        const QList<qint64> parts =
            qv::billing::splitCents(qv::billing::toCents(v.value()), n.asInteger());
        d.field(u8("ValorParc")).setAsFloat(qv::billing::fromCents(parts.first()));
    };
    b.onNewRecord = [this](Dataset&) { TBCobrNewRecord(); };
    b.beforePost = beforeRule(r, [this](Dataset&) { TBCobrBeforePost(); });
    // If the after-post step throws, the key and notices kept by TBCobrBeforePost are dropped.
    // Otherwise TBCobrAfterCommit refreshes the datasets, locates the record and shows the
    // notices.
    b.afterPost = [this, h = afterRule(r, [this](Dataset&) { TBCobrAfterPost(); })](Dataset& d) {
        try {
            h(d);
        } catch (...) {
            // Nothing was saved: no notice of it and no record to show.
            m_chaveCobr = 0;
            m_avisosCobr.clear();
            throw;
        }
        TBCobrAfterCommit();
    };
    // A failed post also drops them, then runs the handler that was bound before.
    b.onPostError = [this, desfaz = b.onPostError](Dataset& d) {
        m_chaveCobr = 0;
        m_avisosCobr.clear();
        if (desfaz) desfaz(d);
    };
    b.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
    b.beforeDelete = beforeRule(r, [this](Dataset&) { TBCobrBeforeDelete(); });
    // After a delete, the same after-commit refresh runs, and the delete's notices are shown.
    b.afterDelete = [this, h = r.TBResAfterDeleteHandler()](Dataset& d) {
        h(d);
        TBCobrAfterCommit();
    };
    b.defineField(u8("ChaveContaCorrente")).onChange = [](qv::db::Field& f) {
        // Another account: the next number of that one, while none was typed.
        Dataset& d = dm().TBCobr;
        // Only a record being edited, with an account and no number typed, gets a number. For
        // example, an account whose last number is 41 gives padNumber(42).
        if (!d.isEditing() || f.isNull() || !vazio(d.field(u8("NossoNumero")))) return;
        const QVariant ultimo = qv::rules::firstValue(
            u8("SELECT ProximoNossoNumero FROM CONTACOBR WHERE ChaveContaCorrente = ?"),
            {f.value()});
        if (!ultimo.isNull())
            d.field(u8("NossoNumero"))
                .setAsString(qv::billing::padNumber(ultimo.toString().toLongLong() + 1));
    };
    b.defineField(u8("NomeSacado")).onChange = [this](qv::db::Field&) { TBCobrNomeSacadoChange(); };

    Dataset& q = m.QryPgm;
    const std::pair<const char*, const char*> rotulos[] = {
        {"NomeCli", "Nome do Cliente"}, {"DataCobr", "Registro"}, {"ValorCobr", "Cobrado"},
        {"DataVenc", "Vencimento"},     {"ValorPago", "Pago"},    {"DataPagto", "Pagamento"}};
    for (const auto& [campo, rotulo] : rotulos)
        q.defineField(u8(campo)).setDisplayLabel(u8(rotulo));
    // NomeCli is read-only for the user; putValue still writes it when the ledger sets it.
    q.defineField(u8("NomeCli")).setReadOnly(true);
    for (const char* oculto :
         {"Chave", "CodCli", "CodRecor", "ChaveCobr", "CodFPagto", "CodEntrada", "CodReserva",
          "NossoNumero", "ValorMJ", "ValorDes", "ValorAbat"})
        q.defineField(u8(oculto)).setVisible(false);
    q.addLookupField(u8("NomeFPagto"), qv::db::DataType::String, 30,
                     {&m.TBFPagto, u8("CodFPagto"), u8("CODIGO"), u8("NOME")})
        .setDisplayLabel(u8("Forma de Pagamento"));
    // The grid's check-box column: the row's mark, kept by the grid.
    q.addCalcField(u8("Selected"), qv::db::DataType::Boolean).setDisplayLabel(u8("Selecionar?"));
    // What a row received above what it owes: the amount to refund (empty: nothing).
    q.addCalcField(QLatin1String(qv::billing::kPaymentsRefund), qv::db::DataType::Float)
        .setDisplayLabel(u8("A devolver"))
        .setCurrency(true);
    q.onCalcFields = [](Dataset& d) {
        const auto v = [&d](const char* col) { return d.field(u8(col)).value(); };
        // Only a positive refund is shown; zero or less clears the column.
        const qint64 refund = qv::billing::refundDue(v("ValorCobr"), v("ValorPago"), v("ValorMJ"),
                                                     v("ValorDes"), v("ValorAbat"));
        qv::db::Field& f = d.field(QLatin1String(qv::billing::kPaymentsRefund));
        if (refund > 0)
            f.setAsFloat(qv::billing::fromCents(refund));
        else
            f.clear();
    };
    q.beforePost = beforeRule(r, [this](Dataset&) { QryPgmBeforePost(); });
    // After the post, the rows are read again and the grid returns to the saved row, whose key was
    // kept by QryPgmBeforePost. A dataset still in an edit is not refreshed.
    q.afterPost = [this, h = afterRule(r, [this](Dataset&) { QryPgmAfterPost(); })](Dataset& d) {
        h(d);
        const qint64 key = m_chavePgm;
        m_chavePgm = 0;
        if (d.active() && !d.isEditing()) {
            d.refresh();
            d.locate(u8("Chave"), key);
        }
    };
    q.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
}
