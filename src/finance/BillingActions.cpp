// The billing list's values: the search window's "Exibe os valores da cobrança" button and its
// grid's double click open the values of the record in focus and save them through the billing
// writes, with the audit line and the notices in the same commit.
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/RegisterRules.h"
#include "finance/CompFinance.h"
#include "finance/billing/BillingDesk.h"
#include "finance/billing/BillingLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/OpenScope.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"
#include "windows/search/ValuesDialog.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

using qv::db::OpenScope;
using qv::ui::lang;

namespace {

// Converts a UTF-8 literal to QString; the Portuguese texts and column names in this file are
// written as UTF-8 literals.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Runs the write inside a transaction. A saved outcome commits together with its audit text: the
// billing line when auditada is set, the auditoria text otherwise. An outcome that carries a
// question can be asked and repeated. For example, a first pass returns a question naming 1500
// cents; after Yes, *confirmed becomes true and *named 1500, and the write runs again. Callers
// whose write captures these variables by reference then see the answer. Returns whether the
// record was saved.
bool CompFinance::gravaCobranca(
    const std::function<qv::billing::BillingOutcome(qv::db::Connection&)>& write, bool auditada,
    const QString& auditoria, bool* confirmed, qint64* named) {
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    qv::billing::BillingOutcome o;
    for (;;) {
        try {
            // When the write does not save, t is never passed on to a commit and leaves scope
            // uncommitted.
            qv::db::Transaction t(c);
            o = write(c);
            if (o.saved && auditada) commitBillingWrite(t);
            if (o.saved && !auditada) qv::notices::commitAction(t, auditoria);
        } catch (const std::exception& e) {
            // An exception from the write or the commit is reported, and the refusal and the
            // notices are not shown.
            qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
            return false;
        }
        // Asked first: answered Yes, the same write again, confirmed for the amount named (asked
        // again when the amount changed meanwhile).
        if (o.saved || o.question.isEmpty() || !confirmed) break;
        // Already confirmed for this amount (or no amount is tracked) and still not saved: asking
        // again would loop, so the refusal below is shown instead.
        if (*confirmed && (!named || *named == o.named)) break;
        if (MessageDlgTraduz(o.question, mtConfirmation, mbYesNo) != mrYes) return false;
        *confirmed = true;
        if (named) *named = o.named;
    }
    // The refusal message is shown only for an unsaved write.
    if (!o.saved && !o.refusal.message.isEmpty())
        MessageDlgTraduz(o.refusal.message, mtInformation, mbOKOnly);
    // Notices are shown whether or not the write saved.
    for (const QString& n : o.notices) MessageDlgTraduz(n, mtInformation, mbOKOnly);
    return o.saved;
}

// Builds the audit text: the fixed message, then the user part, then more after a space when it is
// given. commitAction receives the transaction together with that text.
void CompFinance::commitBillingWrite(qv::db::Transaction& t, const QString& more) {
    QString audit =
        lang(u("Gravações foram efetuadas no ítem \"Emissão de Boletos, Carnês ou Recibos\" "
               "no menu \"Movimentação/Cobranças\"")) +
        qv::rules::byUser(true);
    if (!more.isEmpty()) audit += u(" ") + more;
    qv::notices::commitAction(t, audit);
}

// Each target name is bound to its handler, so the search windows and menus reach this class
// through CompUi's actions.
void CompFinance::registraCobranca() {
    CompUi& c = qv::part<CompUi>();
    c.RegistraAcao(CompSearch::Alvos::EditaCobrancaBuscWin, [this] { EditaCobrancaBuscWin(); });
    // true opens the record window of the manual engine (records with DataDoc); false opens the
    // CBXDLL window.
    c.RegistraAcao(CompSearch::Alvos::EditRegEntrCobr, [this] { EditRegEntrCobr(true); });
    c.RegistraAcao(CompSearch::Alvos::EditRegEntrCobrCBXDLL, [this] { EditRegEntrCobr(false); });
    c.RegistraAcao(CompSearch::Alvos::BuscCobrUserButton2Click,
                   [this] { BuscCobrUserButton2Click(); });
    c.RegistraAcao(CompSearch::Alvos::PopupMenuCobr, [this] { PopupMenuCobr(); });
    c.RegistraAcao(u("SelHospCobr"), [this] { SelHospCobrExecute(); });
    c.RegistraAcao(u("SelContCobr"), [this] { SelContCobrExecute(); });
    c.RegistraAcao(u("EmitCobr"), [this] { EmitCobrExecute(); });
    c.RegistraAcao(u("AbreControleCobrancas"), [this] { AbreControleCobrancas(); });
    c.RegistraAcao(u("SelFPagtoPagtos"), [this] { SelFPagtoPagtosExecute(); });
    // Button 1 of both the account picker and the account combo opens the account editor of the
    // current engine.
    qv::part<CompRecords>().SetUserButton(u("BuscContCobr"), 1,
                                          [this] { BuscContCobrUserButton1Click(); });
    qv::part<CompRecords>().SetUserButton(u("LookupComboContaCobr1"), 1,
                                          [this] { BuscContCobrUserButton1Click(); });
    // Both account windows share one initialiser.
    for (const char* janela : {"EditRegContCobr", "EditRegContCobrCBXDLL"})
        qv::part<CompRecords>().SetRecordViewInit(
            u(janela), [this](QDialog* form) { ContaCobrInitDialog(form); });
}

// Works on the record in focus in the active search window's grid. With no window, or an inactive
// or empty grid, the list message is shown and nothing opens.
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

// Reads the record again from COBRANCAS, not from the grid, so the dialog starts from the stored
// values. It then saves the edited values through gravaCobranca with the billing audit line and
// puts the grid back on the record.
bool CompFinance::editaValoresCobranca(qint64 key, qv::db::Dataset* shown) {
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    const QVariantMap stored =
        qv::billing::readRow(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
    // No row for the key: another workstation deleted the record after the grid was loaded.
    if (stored.isEmpty()) {
        MessageDlgTraduz(lang(u("Esta cobrança foi excluída em outra estação de trabalho!")),
                         mtInformation, mbOKOnly);
        return false;
    }
    using qv::billing::dateOf;
    using qv::billing::toCents;
    // A record without a document date (the older kind, every record an upgrade carried over)
    // has its registration in its payment rows (DataCobr): shown and saved there, so the record
    // keeps its kind (DataDoc tells the kinds apart).
    const bool semDataDoc = stored.value(u("DataDoc")).isNull();
    // Takes the DataCobr of the earliest payment row, ordered by due date and then by key. It is
    // used for the dialog's date and again inside the write.
    const auto registroDasParcelas = [key](qv::db::Connection& conn) {
        return dateOf(conn.scalar(u("SELECT DataCobr FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                    " ORDER BY DataVenc, Chave LIMIT 1"),
                                  {key}));
    };
    // For example, a record with a null DataDoc whose first row is registered on 1 March shows 1
    // March. A newer record shows its own DataDoc.
    const QDate registro = semDataDoc ? registroDasParcelas(c) : dateOf(stored.value(u("DataDoc")));
    const qv::search::CobrancaValores read{registro,
                                           toCents(stored.value(u("ValorBoleto"))),
                                           dateOf(stored.value(u("DataVencimento"))),
                                           toCents(stored.value(u("ValorPago"))),
                                           dateOf(stored.value(u("DataPagamento"))),
                                           {}};
    // A cancelled dialog returns no value, and nothing is written.
    std::optional<qv::search::CobrancaValores> v = qv::search::ValuesDialog::edit(read, {});
    if (!v) return false;
    const QDate today = qv::sys::Clock::now().date();
    qv::search::applyPaymentDateRule(*v, today, false);

    // Starts from the stored row, so the columns the dialog does not touch are written back
    // unchanged.
    QVariantMap rec = stored;
    if (!semDataDoc) rec[u("DataDoc")] = qv::billing::dateValue(v->registro);
    // For an older record whose rows are dated 1 March, changing the date to 5 March sets
    // novoRegistro. Clearing the date, or leaving it, sets it false and the rows keep their date.
    const bool novoRegistro = semDataDoc && v->registro.isValid() && v->registro != registro;
    rec[u("ValorBoleto")] = qv::billing::fromCents(v->cobrado);
    rec[u("DataVencimento")] = qv::billing::dateValue(v->vencimento);
    rec[u("ValorPago")] = qv::billing::fromCents(v->pago);
    rec[u("DataPagamento")] = qv::billing::dateValue(v->pagamento);
    const bool salvo = gravaCobranca(
        [&](qv::db::Connection& conn) {
            // The rows' date as the dialog showed it, read again under the write lock.
            if (novoRegistro && registroDasParcelas(conn) != registro) {
                qv::billing::BillingOutcome mudou;
                mudou.refusal.message =
                    lang(u("Esta cobrança foi alterada em outra estação de trabalho. Feche a "
                           "janela e abra-a novamente para ver os valores atuais."));
                return mudou;
            }
            qv::billing::BillingOutcome o =
                qv::billing::saveBillingRecord(conn, rec, {today, false, 0, stored});
            // Every payment row of the record gets the new registration date, only after the
            // record itself was saved.
            if (o.saved && novoRegistro)
                conn.exec(u("UPDATE PAGAMENTOS SET DataCobr = ? WHERE ChaveCobr = ?"),
                          {v->registro, key});
            return o;
        },
        true);
    // A grid in the middle of an edit is not refreshed. A refresh or locate failure is swallowed,
    // so it never changes the result of the save.
    if (shown && shown->active() && !shown->isEditing()) {
        try {
            shown->refresh();
            shown->locate(u("ChaveBoleto"), key);
        } catch (const std::exception&) {
        }
    }
    return salvo;
}

// ---------------------------------------------------------------- entry points and the list

namespace {

// Short accessors for the shared parts used by the entry points below.
DMData& dados() {
    return qv::part<DMData>();
}
CompUi& ui() {
    return qv::part<CompUi>();
}
qv::ui::OperationGate& portao() {
    return qv::part<qv::ui::OperationGate>();
}

// Shared by both entry points: asked when no client exists yet.
const char* const kSemClientes =
    "É necessário cadastrar clientes antes de começar a controlar cobranças e pagamentos! "
    "Deseja cadastrar clientes agora?";
const char* const kAcessoCobrancas =
    "Acessou o ítem \"Controle de Cobranças Bancárias\" no menu \"Movimentação/Cobranças\" o "
    "usuário: ";

}  // namespace

// Returns true only when HOSPEDE has a row. When it has none, the question opens the guest
// register if the Hospede1 menu item is enabled; otherwise the list message is shown. Either way
// it returns false, so the caller stops and the command must be started again.
bool CompFinance::haClientes(const QString& pergunta) {
    const bool ha =
        dados().IBD.connection().scalar(u("SELECT EXISTS (SELECT 1 FROM HOSPEDE)")).toBool();
    if (ha) return true;
    if (portao().MenuItemEnabled(u("Hospede1"))) {
        if (MessageDlgTraduz(lang(pergunta), mtConfirmation, mbYesNo) == mrYes)
            qv::part<CompRegisters>().HospedesExecute();
    } else {
        ui().MsgNotList();
    }
    return false;
}

// The billing control entry from the menu: clients, then the gate, then the engine choice, and the
// list opens without a stay filter.
void CompFinance::EmissCobrExecute() {
    qv::part<CompErrors>().Comando([this] {
        if (!haClientes(u(kSemClientes))) return;
        if (!portao().PassaGate(u("EmissaoCobrancas"),
                                u("Acessou o ítem \"Controle de Cobranças Bancárias\" no menu "
                                  "\"Movimentação\" o usuário: ")))
            return;
        CompUi& c = ui();
        if (c.LangPadrao != c.Langpt) {
            qv::billing::desk().engine = 1;  // the other engine's service is Brazilian only
        } else {
            // Only with the Portuguese language is the user asked for the engine, starting on the
            // one last used. GBDItem1 holds the chosen index.
            GroupBoxArgs a;
            a.key = u("SelCBXDLLOPC");
            a.initialIndex = qv::billing::desk().engine;
            if (!c.GroupBoxDialog(a)) return;
            qv::billing::desk().engine = c.GBDItem1;
        }
        AbreControleCobrancas();
    });
}

// The board's button: it opens the billing of the selected stay, after the client, gate and room
// checks.
void CompFinance::EmitCobrExecute() {
    qv::part<CompErrors>().Comando([this] {
        if (!haClientes(u(kSemClientes))) return;
        const qv::billing::StayDoor& door = qv::billing::stayDoor();
        // The stay callback may be unset; a default-constructed context is used then.
        const qv::billing::StayContext s =
            door.context ? door.context() : qv::billing::StayContext{};
        // The gate's audit text depends on the board: with an empty board it records an access to
        // the billing control item, otherwise to the button.
        if (!portao().PassaGate(u("MEmissaoCobr"),
                                s.boardEmpty ? u(kAcessoCobrancas)
                                             : u("Acessou o botão \"Emitir Boleto, Carnê ou "
                                                 "Recibo\" o usuário: ")))
            return;
        if (s.boardEmpty) {
            if (door.msgTBRecep) door.msgTBRecep();
            return;
        }
        if (s.freeRoom) {
            ui().MsgNotOcup();
            return;
        }
        AbreCobrancasEntrada(s.entrada, s.reserva);
    });
}

// The engine is asked first because the list filter (withDataDoc) and the accounts shown depend on
// it. A cancelled dialog opens nothing.
void CompFinance::AbreCobrancasEntrada(const QString& entrada, const QString& reserva) {
    CompUi& c = ui();
    GroupBoxArgs a;
    a.key = u("UseCBXDLLOPC");
    a.initialIndex = qv::billing::desk().engine;
    if (!c.GroupBoxDialog(a)) return;
    qv::billing::desk().engine = c.GBDItem1;
    FiltraTBCobr(entrada, reserva);
    AbreControleCobrancas();
}

// The desk keeps the stay and reservation for new records (TBCobrNewRecord copies them into
// BOL_CODENTRADA and BOL_CODRESERVA). The search condition is rebuilt from empty.
void CompFinance::FiltraTBCobr(const QString& entrada, const QString& reserva) {
    qv::billing::Desk& d = qv::billing::desk();
    d.entrada = entrada;
    d.reserva = reserva;
    qv::search::BillingCondition& f = qv::part<CompSearch>().CobrFilter;
    f = {};
    f.stay = entrada;
    f.reservation = reserva;
    // With neither a stay nor a reservation, the condition stays empty, so the list is unfiltered
    // and withDataDoc stays at its default.
    if (f.stay.isEmpty() && f.reservation.isEmpty()) return;
    // For example, engine 1 with stay "12" lists that stay's records with withDataDoc set; engine
    // 0 leaves it false.
    f.withDataDoc = d.engine == 1;
}

void CompFinance::AbreControleCobrancas() {
    CompSearch& busca = qv::part<CompSearch>();
    qv::billing::Desk& d = qv::billing::desk();
    // The list's condition and the stay of new records last for this command only.
    struct Limpa {
        CompSearch& busca;
        qv::billing::Desk& d;
        ~Limpa() {
            busca.CobrFilter = {};
            d.entrada.clear();
            d.reserva.clear();
        }
    } limpa{busca, d};
    // A menu item that exists but is hidden makes the option unavailable. When the item is not
    // found, the check is skipped.
    if (auto* item = qobject_cast<QAction*>(
            qv::ui::mainWindowNamed(qv::ui::MainWindowLink::Named::BillingIssueItem));
        item && !item->isVisible()) {
        MessageDlgTraduz(lang(u("Esta opção está disponível somente para hotéis localizados em "
                                "território brasileiro!")),
                         mtInformation, mbOKOnly);
        return;
    }
    if (!portao().PassaGate(u("EmissaoCobrancas"), u(kAcessoCobrancas))) return;
    DMData& m = dados();
    // The accounts of the engine; the records of the list.
    OpenScope contas(OpenScope::Mode::Shared);
    // Accounts of the manual engine carry an Emissor (TBContCobrNewRecord sets one for engine 1),
    // so each engine lists only its own accounts.
    m.TBContCobr.setFilter(d.engine == 1 ? u("Emissor IS NOT NULL") : u("Emissor IS NULL"));
    m.TBContCobr.setFiltered(true);
    contas.open(&m.TBContCobr, true);
    OpenScope registros({&m.TBCobr}, OpenScope::Mode::Shared);
    NewBuscWinArgs a;
    a.Tabela = &m.TBCobr;
    a.Tipo = u("Cobranca");
    a.Relatorio = lang(u("&Emissão"));
    a.PesJur = d.engine == 1 ? 1 : 0;
    // The list's date controls are enabled only for the unfiltered list.
    a.DataEnabled = busca.CobrFilter.isEmpty();
    busca.NewBuscWin(a);
}

// Opens the record window of one engine, with the desk's engine switched to match for the duration
// of the window.
void CompFinance::EditRegEntrCobr(bool manual) {
    DMData& m = dados();
    // A record of the other kind is never edited in this window.
    if (m.TBCobr.active() && !m.TBCobr.isEmpty() &&
        m.TBCobr.field(u("DataDoc")).isNull() == manual) {
        m.TBCobr.cancel();
    }
    const int engine = qv::billing::desk().engine;
    // TBCobrNewRecord and TBCobrBeforePost read the desk's engine, so new records and saves made
    // in this window follow the window's kind. The previous engine is put back afterwards.
    qv::billing::desk().engine = manual ? 1 : 0;
    OpenScope tabelas({&m.TBContCobr, &m.TBCobr}, OpenScope::Mode::Shared);
    qv::part<CompRecords>().ExecuteRecordView(manual ? u("EditRegEntrCobr")
                                                     : u("EditRegEntrCobrCBXDLL"));
    qv::billing::desk().engine = engine;
}

// The account editor of the engine currently on the desk.
void CompFinance::BuscContCobrUserButton1Click() {
    DMData& m = dados();
    OpenScope contas({&m.TBContCobr}, OpenScope::Mode::Shared);
    qv::part<CompRecords>().ExecuteRecordView(
        qv::billing::desk().engine == 1 ? u("EditRegContCobr") : u("EditRegContCobrCBXDLL"));
}

// The list's second user button. It asks for an action on the grid's current record; without a
// search window, it falls back to TBCobr.
void CompFinance::BuscCobrUserButton2Click() {
    DMData& m = dados();
    qv::search::TBuscWin* w = qv::part<CompSearch>().BuscWinAtivo();
    qv::db::Dataset* ds = w ? w->gridDataSet() : &m.TBCobr;
    if (!ds || !ds->active() || ds->isEmpty()) {
        ui().MsgNotList();
        return;
    }
    GroupBoxArgs a;
    a.key = u("CobrOPC");
    a.slot = 2;
    if (!ui().GroupBoxDialog(a)) return;
    const int i = ui().GBDItem2;
    // Choices 0 and 1 are the grid's export and filter actions. Any other choice goes to the
    // record's engine through slipAction.
    if (i == 0 || i == 1) {
        ui().ExecutaAcao(i == 0 ? u("ExportTable") : u("FiltrarTable"));
        return;
    }
    // The print and the bank files belong to the engine of the record's account.
    const bool manual = !m.TBCobr.field(u("DataDoc")).isNull();
    ui().ExecutaAcao(u(qv::billing::slipAction(manual, i)));
}

void CompFinance::PopupMenuCobr() {
    // The menu is parented to the main window and deletes itself once closed, so each call builds
    // a new one.
    auto* menu = new QMenu(qv::ui::mainWindow());
    menu->setObjectName(u("PopupMenuCobr"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<const char*, const char*> itens[] = {{"MenuCobrPago", "Pago"},
                                                         {"MenuCobrPend", "Pendente"},
                                                         {"MenuCobrParc", "Pago parcialmente"}};
    // Index i is cast to MarcaCobr, so the order of the items must follow the enumerators' order
    // (Pago, Pendente, then the partial mark).
    for (int i = 0; i < 3; ++i) {
        QAction* a = menu->addAction(lang(u(itens[i].second)));
        a->setObjectName(u(itens[i].first));
        QObject::connect(a, &QAction::triggered, menu,
                         [this, i] { MenuCobrPagoClick(static_cast<MarcaCobr>(i)); });
    }
    menu->popup(QCursor::pos());
}

// Marks the grid's current record. A partial payment opens the values dialog; Pago and Pendente go
// through markRecord with the confirmation loop of gravaCobranca.
void CompFinance::MenuCobrPagoClick(MarcaCobr marca) {
    qv::search::TBuscWin* w = qv::part<CompSearch>().BuscWinAtivo();
    qv::db::Dataset* ds = w ? w->gridDataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty()) {
        ui().MsgNotList();
        return;
    }
    const qint64 key = ds->field(u("ChaveBoleto")).value().toLongLong();
    if (marca == MarcaCobr::Parcial) {
        editaValoresCobranca(key, ds);
        return;
    }
    // "Pendente" over rows the bank paid asks first, naming the amount it clears.
    bool confirmado = false;
    // -1 means no amount has been confirmed yet.
    qint64 nomeado = -1;
    // The amount the grid showed when the menu was used, passed to markRecord together with the
    // key.
    const QVariant pagoLido = ds->field(u("ValorPago")).value();
    // The write captures confirmado and nomeado by reference, so after a Yes the repeated
    // markRecord receives true and the amount named.
    gravaCobranca(
        [&](qv::db::Connection& c) {
            return qv::billing::markRecord(
                c, key,
                marca == MarcaCobr::Pago ? qv::billing::PaidState::Paid
                                         : qv::billing::PaidState::Pending,
                pagoLido, qv::sys::Clock::now().date(), confirmado, nomeado);
        },
        true, {}, &confirmado, &nomeado);
    // Refresh and locate failures are swallowed, as in editaValoresCobranca; a grid in the middle
    // of an edit is left alone.
    try {
        if (!ds->isEditing()) {
            ds->refresh();
            ds->locate(u("ChaveBoleto"), key);
        }
    } catch (const std::exception&) {
    }
}

// Payer picker: the client search opens with the record's current payer name.
void CompFinance::SelHospCobrExecute() {
    DMData& m = dados();
    if (!m.TBCobr.active()) return;
    OpenScope hospedes({&m.TBHosp}, OpenScope::Mode::Shared);
    NewBuscWinArgs a;
    a.Tabela = &m.TBHosp;
    a.Tipo = u("Cliente");
    a.Relatorio = lang(u("&Relatórios"));
    a.Nome = m.TBCobr.field(u("NomeSacado")).asString();
    // Only a confirmed search that left a guest current counts as a choice.
    const bool escolhido = qv::part<CompSearch>().NewBuscWin(a) && !m.TBHosp.isEmpty();
    // The record is put in edit either way. A choice writes the guest's name, whose onChange fills
    // the address fields. No choice clears the name, so ConfereCobranca's second check fails.
    if (!m.TBCobr.isEditing()) m.TBCobr.edit();
    qv::db::Field& nome = m.TBCobr.field(u("NomeSacado"));
    if (escolhido)
        nome.setAsString(m.TBHosp.field(u("HOS_HOSPEDE")).asString());
    else
        nome.clear();
}

// Account picker for the record being edited. Without a choice, the record's pending edit is
// cancelled, so ConfereCobranca sees it no longer editing and refuses the post.
void CompFinance::SelContCobrExecute() {
    DMData& m = dados();
    if (!m.TBCobr.active()) return;
    OpenScope contas({&m.TBContCobr}, OpenScope::Mode::Shared);
    if (!qv::part<CompRecords>().ExecuteLookup(u("BuscContCobr")) || m.TBContCobr.isEmpty()) {
        if (m.TBCobr.isEditing()) m.TBCobr.cancel();
        return;
    }
    if (!m.TBCobr.isEditing()) m.TBCobr.edit();
    // Setting the account key runs its onChange. That fills NossoNumero from the new account when
    // no number was typed.
    m.TBCobr.field(u("ChaveContaCorrente"))
        .setValue(m.TBContCobr.field(u("ChaveContaCorrente")).value());
}
