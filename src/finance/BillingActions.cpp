// The billing list's values: the search window's "Exibe os valores da cobrança" button and its
// grid's double click open the values of the record in focus and save them through the billing
// writes, with the audit line and the notices in the same commit.
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/RegisterRules.h"
#include "finance/CompFinance.h"
#include "finance/billing/BillingLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"
#include "windows/search/ValuesDialog.h"

using qv::ui::lang;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QVariantMap storedRecord(qv::db::Connection& c, qint64 key) {
    qv::db::Statement st(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"));
    st.bind(1, key);
    QVariantMap m;
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i) m.insert(st.columnName(i), st.value(i));
    return m;
}

QVariant dateValue(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

}  // namespace

void CompFinance::registraCobranca() {
    qv::part<CompUi>().RegistraAcao(CompSearch::Alvos::EditaCobrancaBuscWin,
                                    [this] { EditaCobrancaBuscWin(); });
}

bool CompFinance::EditaCobrancaBuscWin() {
    qv::search::TBuscWin* w = qv::part<CompSearch>().BuscWinAtivo();
    qv::db::Dataset* ds = w ? w->gridDataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty()) {
        qv::part<CompUi>().MsgNotList();
        return false;
    }
    const qint64 key = ds->field(u("ChaveBoleto")).value().toLongLong();
    return editaValoresCobranca(key, ds);
}

bool CompFinance::editaValoresCobranca(qint64 key, qv::db::Dataset* shown) {
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    const QVariantMap stored = storedRecord(c, key);
    if (stored.isEmpty()) {
        MessageDlgTraduz(lang(u("Esta cobrança foi excluída em outra estação de trabalho!")),
                         mtInformation, mbOKOnly);
        return false;
    }
    using qv::billing::dateOf;
    using qv::billing::toCents;
    const qv::search::CobrancaValores read{
        dateOf(stored.value(u("DataDoc"))),        toCents(stored.value(u("ValorBoleto"))),
        dateOf(stored.value(u("DataVencimento"))), toCents(stored.value(u("ValorPago"))),
        dateOf(stored.value(u("DataPagamento"))),  {}};
    std::optional<qv::search::CobrancaValores> v = qv::search::ValuesDialog::edit(read, {});
    if (!v) return false;
    const QDate today = qv::sys::Clock::now().date();
    qv::search::applyPaymentDateRule(*v, today, false);

    QVariantMap rec = stored;
    if (!stored.value(u("DataDoc")).isNull()) rec[u("DataDoc")] = dateValue(v->registro);
    rec[u("ValorBoleto")] = qv::billing::fromCents(v->cobrado);
    rec[u("DataVencimento")] = dateValue(v->vencimento);
    rec[u("ValorPago")] = qv::billing::fromCents(v->pago);
    rec[u("DataPagamento")] = dateValue(v->pagamento);
    qv::billing::BillingOutcome o;
    try {
        qv::db::Transaction t(c);
        o = qv::billing::saveBillingRecord(c, rec, {today, false, 0, stored});
        if (o.saved) {
            if (qv::rules::auditing(false))
                qv::rules::auditLine(
                    lang(u("Gravações foram efetuadas no ítem \"Emissão de Boletos, Carnês ou "
                           "Recibos\" no menu \"Movimentação/Cobranças\"")) +
                    qv::rules::byUser(true));
            qv::part<DMNetwork>().RedeAvisaEstacoes();
            t.commit();
        }
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
        return false;
    }
    if (!o.saved && !o.refusal.message.isEmpty())
        MessageDlgTraduz(o.refusal.message, mtInformation, mbOKOnly);
    for (const QString& n : o.notices) MessageDlgTraduz(n, mtInformation, mbOKOnly);
    if (shown && shown->active() && !shown->isEditing()) {
        try {
            shown->refresh();
            shown->locate(u("ChaveBoleto"), key);
        } catch (const std::exception&) {
        }
    }
    return o.saved;
}
