// The search windows of the operations form: the call that opens them, their two slots, the
// simple lookup variants the settings choose, the tab task and the register buttons that search.
#include "windows/search/CompSearch.h"

#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <mutex>

#include "data/ClosingsList.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "data/network/TXThread.h"
#include "data/registers/DMRegisters.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/BuscWin.h"

using qv::search::BuscWinSetup;
using qv::search::Kind;
using qv::search::TBuscWin;
using qv::ui::lang;
using qv::ui::u8;

// Each action name equals its member's name. The user buttons run these actions through CompUi,
// and a button's enabled state is read from whether the action exists.
const QString CompSearch::Alvos::BuscHospUserButton2Click = u8("BuscHospUserButton2Click");
const QString CompSearch::Alvos::BuscFechEntrUserButton1Click = u8("BuscFechEntrUserButton1Click");
const QString CompSearch::Alvos::BuscFechEntrUserButton2Click = u8("BuscFechEntrUserButton2Click");
const QString CompSearch::Alvos::BuscCobrUserButton2Click = u8("BuscCobrUserButton2Click");
const QString CompSearch::Alvos::EditaCobrancaBuscWin = u8("EditaCobrancaBuscWin");
const QString CompSearch::Alvos::EditRegEntrCobr = u8("EditRegEntrCobr");
const QString CompSearch::Alvos::EditRegEntrCobrCBXDLL = u8("EditRegEntrCobrCBXDLL");
const QString CompSearch::Alvos::PopupMenuCobr = u8("PopupMenuCobr");

namespace {

// Two nested windows at most. The per-slot arrays have kSlots + 1 entries, so slot numbers 1 and 2
// index them directly.
constexpr int kSlots = 2;
// The task number handed to CompNetwork::ThreadXSelect when a tab task starts.
constexpr int kTabTask = 7;

// Where the tab task hands its lists over: a QObject of the UI thread, while it lives. The
// worker posts to it under the lock, so it cannot go while a post is under way.
struct Mailbox {
    // Held while target is read and while a post is queued, and while the destructor clears
    // target.
    std::mutex m;
    QObject* target = nullptr;
};

}  // namespace

// Per slot, this holds the window (a QPointer that goes null when the window is destroyed), the
// dataset searched and the ticket of its tab task. lastTicket only grows, so every task gets a
// ticket of its own. The mailbox is shared with the worker lambdas, so it outlives CompSearch.
struct CompSearch::Impl {
    std::array<QPointer<TBuscWin>, kSlots + 1> win;  // by slot; 0 unused
    std::array<qv::db::Dataset*, kSlots + 1> dataset{};
    std::array<quint64, kSlots + 1> ticket{};
    quint64 lastTicket = 0;
    QObject receiver;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
};

CompSearch::CompSearch() : Part(this), d(std::make_unique<Impl>()) {
    // Queued tab lists land on receiver, which lives on the thread that built CompSearch.
    d->mailbox->target = &d->receiver;
}

CompSearch::~CompSearch() {
    // A worker that takes the lock after this finds target null and drops its lists. receiver is
    // destroyed with Impl, and Qt discards posts still queued to it.
    std::lock_guard lock(d->mailbox->m);
    d->mailbox->target = nullptr;
}

TBuscWin* CompSearch::BuscWin(int slot) const {
    // Any slot outside 1..2 answers null, so BuscWinAtivo with no window open (WinAtivo 0) gives
    // null.
    return slot >= 1 && slot <= kSlots ? d->win[std::size_t(slot)].data() : nullptr;
}

qv::db::Dataset* CompSearch::BuscWinDataSet(int slot) const {
    // The Slot guard in janela does not clear this entry, so after a window closes it still holds
    // the last dataset searched at that slot.
    return slot >= 1 && slot <= kSlots ? d->dataset[std::size_t(slot)] : nullptr;
}

bool CompSearch::NewBuscWin(const NewBuscWinArgs& a) {
    if (!a.Tabela) return false;
    DMData& dm = qv::part<DMData>();
    const CompSettings& settings = qv::part<CompSettings>();
    // The simple closings lookup needs both the setting SearchFech at 1 and an installed
    // DialogoPeriodo. Without either, closings fall through to the full window below.
    if (a.Tabela == &dm.QryTBFechEntr && settings.ConfigInt(u8("SearchFech")) == 1 &&
        DialogoPeriodo)
        return buscaFechSimplificada(a);
    if (a.Tabela == &dm.TBHosp && settings.ConfigInt(u8("SearchHosp")) == 1)
        return buscaHospSimplificada(a);
    if (a.Tabela == &dm.TBHosp) return janela(a, Kind::Guests);
    if (a.Tabela == &dm.QryTBFechEntr) return janela(a, Kind::Closings);
    if (a.Tabela == &dm.TBCobr) return janela(a, Kind::Billing);
    // Any other dataset gets no window, a warning, and false.
    qWarning("NewBuscWin: no search window over %s", qPrintable(a.Tabela->name()));
    return false;
}

bool CompSearch::janela(const NewBuscWinArgs& a, Kind kind) {
    // The slot is always the number of open windows plus one. For example, with one window open
    // the new one takes slot 2, and a third search computes slot 3 and answers false. A WinNum
    // that disagrees only warns; the computed slot still wins.
    const int slot = WinAtivo + 1;
    if (a.WinNum != 0 && a.WinNum != slot)
        qWarning("NewBuscWin: window %d asked while %d are open", a.WinNum, WinAtivo);
    if (slot > kSlots) return false;  // two nested windows are the limit

    DMData& dm = qv::part<DMData>();
    qv::db::Dataset* t = a.Tabela;
    // Multi-choice applies only to guests. The tab task is skipped in multi-choice mode and for
    // billing windows under a CobrFilter.
    const bool multi = MultiChoice && kind == Kind::Guests;
    const bool billingFilter = kind == Kind::Billing && !CobrFilter.isEmpty();
    BuscWinSetup s;
    s.Tabela = t;
    s.kind = kind;
    s.Tipo = a.Tipo;
    s.Relatorio = a.Relatorio;
    s.DataEnabled = a.DataEnabled;
    s.DataChecked = a.DataChecked;
    s.RGroupListEnabled = a.RGroupListEnabled;
    s.SitIndex = a.SitIndex;
    s.PesJur = a.PesJur;
    s.slot = slot;
    s.multiChoice = multi;
    s.tabTask = !multi && !billingFilter;
    if (kind == Kind::Billing) s.billing = CobrFilter;
    QWidget* main = qv::ui::mainWindow();
    // A main window narrower than 799 pixels marks the window as small; with no main window the
    // flag is false.
    s.smallMainWindow = main && main->width() < 799;

    bool ok = false;
    QVariant key;
    {
        // The dataset is recorded and WinAtivo raised before anything can fail. The guard's
        // destructor then clears the window pointer and the ticket and lowers WinAtivo on every
        // exit, including the early return when open throws.
        d->dataset[std::size_t(slot)] = t;
        ++WinAtivo;
        struct Slot {
            CompSearch& c;
            int slot;
            ~Slot() {
                c.d->win[std::size_t(slot)] = nullptr;
                c.d->ticket[std::size_t(slot)] = 0;
                --c.WinAtivo;
            }
        } freed{*this, slot};

        try {
            if (!t->active()) t->open();
        } catch (const std::exception& e) {
            qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
            // A dataset that fails to open is reported and nothing is shown. The guard still
            // lowers WinAtivo.
            return false;
        }
        // The window lives on the stack and is destroyed before the guard. A ticket cleared by the
        // guard makes tab lists that arrive later find no slot.
        TBuscWin win(s, main);
        d->win[std::size_t(slot)] = &win;
        const bool tabs = s.tabTask && startTabTask(&win, kind);
        // When no tab task runs, or for billing, OK and X are enabled at once.
        if (!tabs || kind == Kind::Billing) {
            win.ButO->setEnabled(true);
            win.ButX->setEnabled(true);
        }
        win.BuscWinColunas(false, false);
        // Set before BuscWinShow reads it, so the window opens searching by the caller's column.
        ItemColuna = a.Coluna;

        // The record to start on; a legal person starts the listing on companies.
        try {
            // Codes are located with ci and names with prefix; the two option sets differ only in
            // their second flag.
            const auto ci = qv::db::LocateOptions{true, false};
            const auto prefix = qv::db::LocateOptions{true, true};
            // Checks radio button k of the listing group when it exists. For example, a located
            // guest whose HOS_PESJUR is true starts on listing 1, the companies.
            auto listing = [&](int k) {
                if (QAbstractButton* b = win.RadioGroupButtons->button(k)) b->setChecked(true);
            };
            if (!a.Codigo.isEmpty()) {
                if (kind == Kind::Guests && t->locate(u8("HOS_CODHOSPEDE"), a.Codigo, ci) &&
                    t->field(u8("HOS_PESJUR")).asBoolean())
                    listing(1);
                // The closings dataset is checked for a HOS_PESJUR field before reading it.
                if (kind == Kind::Closings && t->locate(u8("ENT_CODENTRADA"), a.Codigo, ci) &&
                    t->findField(u8("HOS_PESJUR")) && t->field(u8("HOS_PESJUR")).asBoolean())
                    listing(1);
                if (kind == Kind::Billing) {
                    // A code that is not a number converts to 0. The listing is set from PesJur
                    // whether or not the locate succeeded.
                    t->locate(u8("ChaveBoleto"), a.Codigo.toLongLong(), ci);
                    listing(a.PesJur == 1 ? 1 : 0);
                }
            }
            // When both are given, the name is located after the code.
            if (!a.Nome.isEmpty())
                t->locate(kind == Kind::Billing ? u8("NomeSacado") : u8("HOS_HOSPEDE"), a.Nome,
                          prefix);
        } catch (const std::exception& e) {
            // A failed locate is reported over the window, and the window still opens.
            qv::part<CompErrors>().ApplicationEventsException(&win, e);
        }
        qv::part<CompRecords>().CalculaTamanhoJanela(&win);
        win.BuscWinShow(ItemColuna);

        // Modal; the user works in this window until it closes. The timer is stopped right after,
        // before the window's datasets are read and torn down.
        const bool accepted = qv::dlg::host().exec(win) == QDialog::Accepted;
        win.BuscTimer->stop();

        // The key of the row chosen, from the grid's dataset.
        qv::db::Dataset* grid = win.gridDataSet();
        // The key comes from the grid's dataset, not from t. A cancel, an empty grid or a null key
        // field leaves key invalid, and ok false.
        if (accepted && grid && grid->active() && !grid->isEmpty()) {
            if (qv::db::Field* f = grid->findField(win.keyField()))
                if (!f->isNull()) key = f->value();
        }
        ok = key.isValid();
        if (ok && multi) {
            qv::models::DatasetModel* m = win.NJGrid->datasetModel();
            // With nothing marked, the current row is marked, so OK on a single highlighted guest
            // still yields one code. On cancel CodList keeps its old contents.
            if (m->markedCount() == 0 && m->currentRow() >= 0) m->setMarked(m->currentRow(), true);
            CodList.clear();
            qv::db::Field& code = grid->field(u8("HOS_CODHOSPEDE"));
            for (int row : m->markedRows()) CodList << grid->valueAt(row, code).toString();
        }
        // The caller's dataset as it was, on the record chosen.
        win.DS->setDataSet(nullptr);
        win.restoreTabela();
        try {
            // A key that the grid had but t cannot locate turns the answer into false.
            if (ok) ok = t->locate(win.keyField(), key, {true, false});
        } catch (const std::exception& e) {
            qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
            ok = false;
        }
    }
    // Runs after the guard, and closes QryTBFechEntr after every full closings search, whether or
    // not a record was chosen.
    if (t == &dm.QryTBFechEntr) t->close();
    return ok;
}

bool CompSearch::startTabTask(TBuscWin* win, Kind kind) {
    DMData& dm = qv::part<DMData>();
    // Without a connection no ticket is issued, so the window gets no tab lists.
    if (!dm.IBD.connected()) return false;
    // Tickets tell windows apart across reuse of a slot. For example, if the window with ticket 1
    // at slot 1 closes and a new one opens there with ticket 3, lists posted for ticket 1 match
    // nothing.
    const quint64 ticket = ++d->lastTicket;
    d->ticket[std::size_t(win->setup().slot)] = ticket;
    auto opener = dm.IBD.siblingOpener();
    std::shared_ptr<Mailbox> mailbox = d->mailbox;
    qv::part<CompNetwork>().ThreadXSelect(kTabTask, [opener, kind, ticket,
                                                     mailbox](TXThread& self) {
        qv::search::TabLists lists;
        try {
            // The worker reads through a connection of its own from siblingOpener, not through the
            // UI thread's IBD.
            std::unique_ptr<qv::db::Connection> conn = opener();
            lists = qv::search::readTabLists(*conn, kind, [&self] { return self.stopRequested(); });
        } catch (const std::exception& e) {
            // Errors are only logged. The lists read so far (possibly none) are still posted.
            qWarning("The search window's tab lists: %s", e.what());
        }
        // A stopped task posts nothing.
        if (self.stopRequested()) return;
        std::lock_guard lock(mailbox->m);
        // Checked under the lock, so the post cannot race CompSearch's destructor.
        if (!mailbox->target) return;
        QMetaObject::invokeMethod(
            mailbox->target,
            [ticket, lists] {
                // Runs on receiver's thread; hasPart guards against CompSearch having gone by
                // then.
                if (qv::hasPart<CompSearch>())
                    qv::part<CompSearch>().BuscWinTabsArrived(ticket, lists);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CompSearch::BuscWinTabsArrived(quint64 ticket, const qv::search::TabLists& lists) {
    // Only a live window holding this exact ticket receives the lists. Stale tickets are ignored.
    for (int slot = 1; slot <= kSlots; ++slot)
        if (d->ticket[std::size_t(slot)] == ticket && d->win[std::size_t(slot)]) {
            d->win[std::size_t(slot)]->applyTabLists(lists);
            return;
        }
}

// ------------------------------------------------------------------------------------------
// The simple lookup variants

namespace {

// User button 2 of a simple lookup: the caption the caller translated, running the action of
// that name (disabled while it does not exist).
std::function<void(qv::records::TwwLookupDlg&)> relatorioButton(const QString& caption,
                                                                const QString& action) {
    // Both strings are captured by value. Whether the action exists is read once, when the dialog
    // is set up.
    return [caption, action](qv::records::TwwLookupDlg& dlg) {
        QPushButton* b = dlg.userButton(2);
        b->setText(caption);
        b->setVisible(true);
        b->setEnabled(qv::part<CompUi>().AcaoDisponivel(action));
        // The connection's context is the button, so it is dropped together with the button.
        QObject::connect(b, &QPushButton::clicked, b,
                         [action] { qv::part<CompUi>().ExecutaAcao(action); });
    };
}

}  // namespace

bool CompSearch::buscaHospSimplificada(const NewBuscWinArgs& a) {
    DMData& dm = qv::part<DMData>();
    qv::db::Dataset& t = dm.TBHosp;
    using Col = QPair<QString, QString>;
    const Col nome{u8("HOS_HOSPEDE"), u8("Nome")}, codigo{u8("HOS_CODHOSPEDE"), u8("Código")};
    // Coluna 1 puts the code column first, and any other value puts the name first.
    QList<Col> cols = a.Coluna == 1 ? QList<Col>{codigo, nome} : QList<Col>{nome, codigo};
    // The RG, CPF and CNPJ columns are added only when IdiomaBase holds.
    if (qv::part<CompRecords>().IdiomaBase())
        cols << Col{u8("HOS_IDENTIDADE"), u8("RG")} << Col{u8("HOS_CPF"), u8("CPF")}
             << Col{u8("HOS_CGC"), u8("CNPJ")};
    const char* const outras[][2] = {
        {"HOS_SEXO", "Sexo"},         {"HOS_PROFISSAO", "Profissão"}, {"HOS_TELEFONE", "Telefone"},
        {"HOS_ENDERECO", "Endereço"}, {"HOS_BAIRRO", "Bairro"},       {"HOS_CIDADE", "Cidade"},
        {"HOS_CEP", "CEP"},           {"HOS_ESTADO", "Estado"},       {"HOS_PAIS", "País"}};
    for (const auto& c : outras) cols << Col{u8(c[0]), u8(c[1])};
    try {
        if (!t.active()) t.open();
        // The code takes precedence: the name is located only when no code is given.
        if (!a.Codigo.isEmpty())
            t.locate(u8("HOS_CODHOSPEDE"), a.Codigo, {true, false});
        else if (!a.Nome.isEmpty())
            t.locate(u8("HOS_HOSPEDE"), a.Nome, {true, true});
    } catch (const std::exception& e) {
        // A failure to open or locate is reported, and no dialog is shown.
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
        return false;
    }
    qv::records::LookupSpec def{
        u8("BuscHosp"),
        u8("Selecione o Cliente"),
        u8("TBHosp"),
        {u8("C&adastro"), [] { qv::part<CompRegisters>().BuscHospUserButton1Click(); }, {}},
        {},
        cols,
        true};
    return qv::part<CompRecords>().ExecuteLookup(
        def, relatorioButton(a.Relatorio, Alvos::BuscHospUserButton2Click));
}

bool CompSearch::buscaFechSimplificada(const NewBuscWinArgs& a) {
    DMData& dm = qv::part<DMData>();
    qv::db::MemTable& p = dm.MDateTime;
    // The guard closes MDateTime on every exit, including when the period dialog is cancelled.
    struct Close {
        qv::db::Dataset& ds;
        ~Close() { ds.close(); }
    } periodClosed{p};
    // A cancelled period dialog answers false.
    if (!DialogoPeriodo()) return false;

    // Closed stays whose exit (date and time, to the minute) lies in the period, in the
    // situation asked (1 with an amount due, 2 without).
    auto moment = [&](const char* date, const char* time) {
        const QDate dd = p.field(u8(date)).asDate();
        const QTime tt = p.field(u8(time)).asTime();
        return dd.toString(Qt::ISODate) + QLatin1Char(' ') + tt.toString(u8("HH:mm"));
    };
    // The exit date's own bounds (implied by the moment's) let its index read the period alone.
    const QString exit = u8("substr(ENT_DATASAIDA || ' ' || ENT_HORASAIDA, 1, 16)");
    // %1 is the exit expression, %2 the situation condition and %3 the closings list columns.
    // SitIndex 1 keeps stays with an amount due, 2 keeps those without, and any other value adds
    // no condition.
    const QString sql =
        u8("SELECT %1 AS SAIDA, %3 FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE "
           "ENT_HORASAIDA IS NOT NULL AND ENT_DATASAIDA >= substr(:inicio, 1, 10) AND "
           "ENT_DATASAIDA <= substr(:fim, 1, 10) AND %1 >= :inicio AND %1 <= :fim AND "
           "APA_CODAPARTAMENTO = "
           "ENT_CODAPARTAMENTO AND HOS_CODHOSPEDE = ENT_CODHOSPEDE AND CAT_CODCATEGORIA = "
           "APA_CODCATEGORIA%2 ORDER BY SAIDA DESC")
            .arg(exit,
                 a.SitIndex == 1   ? u8(" AND COALESCE(QV_CENTS(ENT_PENDENCIAS), 0) <> 0")
                 : a.SitIndex == 2 ? u8(" AND COALESCE(QV_CENTS(ENT_PENDENCIAS), 0) = 0")
                                   : QString(),
                 qv::data::closingsListColumns());
    qv::db::Query& q = dm.QryTBFechEntr;
    // The guard closes the query and puts this SQL back on every exit, including after the lookup
    // ends, so QryTBFechEntr is left closed with its former SQL.
    const QString kept = q.sql();
    struct Restore {
        qv::db::Query& q;
        QString sql;
        ~Restore() {
            q.close();
            q.setSql(sql);
        }
    } restored{q, kept};
    // A failed query answers false before any dialog is shown.
    if (!dm.ProcessaSQL(q, sql, false,
                        QVariantMap{{u8("inicio"), moment("DataInicial", "HoraInicial")},
                                    {u8("fim"), moment("DataFinal", "HoraFinal")}}))
        return false;

    using Col = QPair<QString, QString>;
    const char* const cols[][2] = {
        {"HOS_HOSPEDE", "Nome do Hóspede"},      {"ENT_CODHOSPEDE", "Código do Hóspede"},
        {"APA_APARTAMENTO", "Apartamento"},      {"CAT_CATEGORIA", "Categoria"},
        {"ENT_CODENTRADA", "Código de Entrada"}, {"ENT_HORAENTRADA", "Hora de Entrada"},
        {"ENT_DATAENTRADA", "Data de Entrada"},  {"ENT_QTDDIARIA", "Qtd. Diárias"},
        {"ENT_DATASAIDA", "Data de Saída"},      {"ENT_HORASAIDA", "Hora da Saída"},
        {"ENT_TOTALGERAL", "Total Geral"},       {"ENT_PENDENCIAS", "Devido"},
        {"ENT_TOTALPAGO", "Total Pago"}};
    QList<Col> columns;
    for (const auto& c : cols) columns << Col{u8(c[0]), u8(c[1])};
    qv::records::LookupSpec def{
        u8("BuscFech"),
        u8("Listagem de Fechamentos"),
        u8("QryTBFechEntr"),
        {u8("&Editar"), [] { qv::part<CompUi>().ExecutaAcao(Alvos::BuscFechEntrUserButton1Click); },
         Alvos::BuscFechEntrUserButton1Click},
        {},
        columns,
        true};
    return qv::part<CompRecords>().ExecuteLookup(
        def, relatorioButton(a.Relatorio, Alvos::BuscFechEntrUserButton2Click));
}

// ------------------------------------------------------------------------------------------
// The register and the pickers that search guests

void CompSearch::NavProcurarHospCliClick(qv::db::DataSource* source) {
    // Only the guest and client data sources are handled; any other source, or null, returns
    // silently.
    DMData& dm = qv::part<DMData>();
    if (!source) return;
    const bool clientes = source == &dm.DsTBCli;
    if (!clientes && source != &dm.DsTBHosp) return;
    qv::db::Dataset& own = clientes ? static_cast<qv::db::Dataset&>(dm.TBCli) : dm.TBHosp;
    const QString nameField = clientes ? u8("NOME") : u8("HOS_HOSPEDE");
    const QString codeField = clientes ? u8("CODIGO") : u8("HOS_CODHOSPEDE");
    // Companies only when the record's filter is exactly the companies filter. Any other filter
    // starts the search on persons.
    const bool empresas =
        own.filtered() && own.filter() == (clientes ? DMRegisters::FiltroCliEmpresas
                                                    : DMRegisters::FiltroHospEmpresas);
    // Remembered so that a client search closes TBHosp again when it was closed before the call.
    const bool hospAberto = dm.TBHosp.active();
    try {
        own.checkBrowseMode();
        // A closed or empty record starts the search with a blank name.
        const bool vazio = !own.active() || own.isEmpty();
        const QString code = vazio ? QString() : own.field(codeField).asString();
        const QString name = vazio ? QString() : own.field(nameField).asString();
        // Only the name is passed. WinNum equals the slot janela computes, so no warning is
        // logged.
        const bool chosen = NewBuscWin({.Tabela = &dm.TBHosp,
                                        .Nome = name,
                                        .Tipo = u8("Cliente"),
                                        .Relatorio = lang("&Relatórios"),
                                        .DataEnabled = true,
                                        .DataChecked = false,
                                        .RGroupListEnabled = false,
                                        .PesJur = empresas ? 1 : 0,
                                        .WinNum = WinAtivo + 1});
        if (clientes) {
            // The client is found by the chosen guest's name, since TBCli is located on NOME.
            if (chosen)
                own.locate(u8("NOME"), dm.TBHosp.field(u8("HOS_HOSPEDE")).asString(),
                           {true, false});
            if (!hospAberto) dm.TBHosp.close();
        } else if (!chosen && !code.isEmpty()) {
            // For guests, own is TBHosp, which the search may have moved. Without a choice it
            // returns to the former code; with a choice it stays on the guest chosen.
            own.locate(codeField, code);  // nobody chosen: back to the guest of before
        }
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
    }
}

void CompSearch::LookupComboHosp1ButtonClick(const QString& combo) {
    DMData& dm = qv::part<DMData>();
    // Only these two combo names are handled; any other name returns.
    const bool entrada = combo == QLatin1String("LookupComboHosp1");
    if (!entrada && combo != QLatin1String("LookupComboHosp2")) return;
    qv::db::Dataset& record = entrada ? static_cast<qv::db::Dataset&>(dm.TBEntr) : dm.TBRes;
    const QString field = entrada ? u8("ENT_CODHOSPEDE") : u8("RES_CODHOSPEDE");
    try {
        // The stay's or reservation's current guest code becomes the record the search starts on.
        const QString code =
            record.active() && !record.isEmpty() ? record.field(field).asString() : QString();
        // On cancel the record is left untouched.
        if (!NewBuscWin({.Tabela = &dm.TBHosp,
                         .Codigo = code,
                         .Tipo = u8("Cliente"),
                         .Relatorio = lang("&Relatórios"),
                         .DataEnabled = true,
                         .DataChecked = false,
                         .RGroupListEnabled = true,
                         .WinNum = WinAtivo + 1}))
            return;
        // The record is put in edit mode if needed and left editing with the new guest code; it is
        // not posted here.
        if (!record.isEditing()) record.edit();
        record.field(field).setAsString(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString());
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
    }
}
