// "Cobrança Recorrente": the rows marked in the payment window repeated at a period, or a new
// charge repeated for one or several clients; every issue of every client in one transaction.
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "finance/CompFinance.h"
#include "finance/billing/BillingLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/MoneySpinBox.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/forms/FormShell.h"

using qv::ui::lang;
using qv::ui::u8;

namespace {

QVariantMap linhaAtual(const qv::db::Dataset& q) {
    QVariantMap m;
    for (const qv::db::Field* f : q.fields())
        if (!f->isCalculated() && !f->isLookup()) m.insert(f->fieldName(), f->value());
    return m;
}

}  // namespace

namespace qv::billing {

// The dialog of a recurring charge; its values, or nothing when cancelled.
std::optional<RecurringCharge> WinReCobrDialog(const RecurringCharge& proposta,
                                               const QDate& dataCobr) {
    qv::windows::TWinReCobr form(qv::ui::mainWindow());
    form.setWindowTitle(lang(u8("Cobrança Recorrente")));
    auto* g = new QGridLayout(&form);
    const auto rotulo = [&](const char* t, int r, int c) {
        g->addWidget(new QLabel(lang(u8(t)), &form), r, c);
    };
    rotulo("Registro", 0, 0);
    rotulo("Valor Cobrado", 0, 1);
    rotulo("Vencimento", 0, 2);
    auto* registro = new qv::widgets::DateEdit(proposta.registro, &form);
    registro->setObjectName(u8("WinReCobrDataReg"));
    registro->setCalendarPopup(true);
    auto* valor = new qv::widgets::MoneySpinBox(&form);
    valor->setObjectName(u8("WinReCobrValCobr"));
    valor->setRange(-qv::db::kMoneyLimit, qv::db::kMoneyLimit);
    valor->setValue(qv::billing::fromCents(proposta.valor));
    auto* vencimento = new qv::widgets::DateEdit(proposta.vencimento, &form);
    vencimento->setObjectName(u8("WinReCobrDataVenc"));
    vencimento->setCalendarPopup(true);
    g->addWidget(registro, 1, 0);
    g->addWidget(valor, 1, 1);
    g->addWidget(vencimento, 1, 2);
    rotulo("Período", 2, 0);
    rotulo("Emissões", 2, 1);
    auto* periodo = new QComboBox(&form);
    periodo->setObjectName(u8("WinReCobrCBTipoPeriod"));
    periodo->setToolTip(lang(u8("Selecione o período aqui!")));
    for (const char* p : {"Inexistente", "Semanal", "Quinzenal", "Mensal", "Bimestral",
                          "Trimestral", "Semestral", "Anual"})
        periodo->addItem(lang(u8(p)));
    periodo->setCurrentIndex(proposta.periodo);
    auto* emissoes = new QSpinBox(&form);
    emissoes->setObjectName(u8("WinReCobrSpinEmiss"));
    emissoes->setRange(1, 9999);
    emissoes->setValue(proposta.emissoes);
    g->addWidget(periodo, 3, 0);
    g->addWidget(emissoes, 3, 1);
    auto* ok = new QPushButton(lang(u8("&OK")), &form);
    ok->setObjectName(u8("OKBtn"));
    ok->setToolTip(lang(u8("Conclui o procedimento")));
    ok->setDefault(true);
    auto* cancela = new QPushButton(lang(u8("&Cancelar")), &form);
    cancela->setObjectName(u8("CancelBtn"));
    cancela->setToolTip(lang(u8("Cancela o procedimento")));
    g->addWidget(ok, 4, 1);
    g->addWidget(cancela, 4, 2);
    // A period chosen: one step after the row's registration, due two days later.
    QObject::connect(periodo, &QComboBox::currentIndexChanged, &form, [=](int p) {
        const QDate r = qv::billing::registroForPeriod(dataCobr, p);
        registro->setDate(r);
        vencimento->setDate(r.addDays(2));
    });
    // Every way to OK ends the editor being typed in first, then checks the amount.
    form.setChecks([valor] {
        if (qv::billing::toCents(valor->amount()) <= 0) {
            MessageDlgTraduz(lang(u8("É necessário inserir um valor maior que zero!")),
                             mtInformation, mbOKOnly);
            valor->setFocus();
            return false;
        }
        return true;
    });
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancela, &QPushButton::clicked, &form, &QDialog::reject);
    // As large as its fields ask in the language and money format of now.
    g->setSizeConstraint(QLayout::SetFixedSize);
    if (qv::dlg::host().exec(form) != QDialog::Accepted) return std::nullopt;
    RecurringCharge r;
    r.registro = registro->date();
    r.valor = qv::billing::toCents(valor->amount());
    r.vencimento = vencimento->date();
    r.periodo = periodo->currentIndex();
    r.emissoes = emissoes->value();
    return r;
}

}  // namespace qv::billing

void CompFinance::WinPagtosBtnRecorClick(bool criar) {
    if (!m_pag) return;
    DMData& m = qv::part<DMData>();
    qv::db::Query& q = m.QryPgm;
    const QDate hoje = qv::sys::Clock::today();
    QList<qv::billing::RecurringTarget> alvos;
    QVariantMap base;  // the row the dialog's values are proposed from
    if (criar) {
        for (const auto& [codigo, nome] : WinPagtosSelCli()) alvos.append({codigo, nome, 0});
        if (alvos.isEmpty()) return;
    } else {
        bool cancelado = false;
        const QList<qv::billing::RowAsRead> linhas = WinPagtosLinhas(true, &cancelado);
        if (cancelado || linhas.isEmpty()) return;
        for (const qv::billing::RowAsRead& l : linhas) {
            const QVariantMap r = [&] {
                qv::db::Statement st(m.IBD.connection(),
                                     u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"));
                st.bind(1, l.key);
                QVariantMap v;
                if (st.step())
                    for (int i = 0; i < st.columnCount(); ++i)
                        v.insert(st.columnName(i), st.value(i));
                return v;
            }();
            if (r.isEmpty()) continue;
            if (base.isEmpty()) base = r;
            alvos.append(
                {r.value(u8("CodCli")).toString(), r.value(u8("NomeCli")).toString(), l.key});
        }
        if (alvos.isEmpty()) return;
    }
    const QDate dataCobr = q.active() && !q.isEmpty()
                               ? qv::billing::dateOf(linhaAtual(q).value(u8("DataCobr")))
                               : QDate();
    const std::optional<qv::billing::RecurringCharge> r =
        qv::billing::WinReCobrDialog(qv::billing::proposeRecurring(base, hoje), dataCobr);
    if (!r) return;
    qv::db::Connection& c = m.IBD.connection();
    qv::billing::BillingOutcome o;
    try {
        qv::db::Transaction t(c);
        o = qv::billing::runRecurring(c, *r, alvos);
        if (o.saved) qv::notices::commitAction(t);
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
        return;
    }
    if (!o.saved && !o.refusal.message.isEmpty())
        MessageDlgTraduz(o.refusal.message, mtInformation, mbOKOnly);
}
