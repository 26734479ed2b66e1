// The commands of a stay's charges (calls, consumption, surcharges and discounts, pending items,
// advances) and the buttons of their lookup windows.
#include <QDialog>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/OptionLists.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/export/FiscalExport.h"
#include "windows/records/CommitAtOnce.h"
#include "windows/records/CompRecords.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;

namespace {

CompRecords& windows() {
    return qv::part<CompRecords>();
}

// The list of PAGPEND shown while alive; afterwards none.
class PagPendList {
public:
    explicit PagPendList(std::optional<bool> advances) { desk().setPagPendList(advances); }
    ~PagPendList() { desk().setPagPendList(std::nullopt); }
    PagPendList(const PagPendList&) = delete;
    PagPendList& operator=(const PagPendList&) = delete;
};

// Each charge command starts by hiding the calls panel of the main window.
void hideCallsPanel() {
    qv::ui::hideMainPanel(qv::ui::MainWindowLink::Panel::Calls);
}

QString stayFilter(const char* column, const QString& stay) {
    return QLatin1String(column) + QStringLiteral(" = ") + qv::db::quoteLiteral(stay);
}

// The record window of a new line: the line inserted, dated today unless its new-record rule
// dates it, then the window ready to type it.
void newLineWindow(Dataset& lines, const QString& dateField, const QString& window) {
    qv::db::Field* date = lines.findField(dateField);
    const QVariant kept = date ? date->defaultValue() : QVariant();
    if (date && !kept.isValid())
        date->setDefaultValue(qv::sys::Clock::today().toString(Qt::ISODate));
    try {
        if (lines.active()) lines.insert();
    } catch (const qv::db::Abort&) {
    } catch (const std::exception& e) {
        if (date) date->setDefaultValue(kept);
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
        return;
    }
    if (date) date->setDefaultValue(kept);
    windows().ExecuteRecordView(window);
}

}  // namespace

CompFrontDesk& ChargeCommands::front() {
    return static_cast<CompFrontDesk&>(*this);
}

void ChargeCommands::bindChargeButtons() {
    CompRecords& w = windows();
    const auto record = [&w](const char* lookup, const char* window) {
        const QString name = QLatin1String(window);
        w.SetUserButton(QLatin1String(lookup), 1, [name] { windows().ExecuteRecordView(name); });
    };
    w.SetUserButton(QStringLiteral("BuscBar"), 1, [] {
        newLineWindow(dm().TBBar, QStringLiteral("BAR_DATA"), QStringLiteral("EditRegBar"));
    });
    w.SetUserButton(QStringLiteral("BuscLig"), 1, [] {
        newLineWindow(dm().TBLig, QStringLiteral("LIG_DATALIGACAO"), QStringLiteral("EditRegLig"));
    });
    // The product chosen by name is the line's at once, with its price; a quantity or price
    // left shows the line's total before Save.
    w.SetRecordViewInit(QStringLiteral("EditRegBar"),
                        [](QDialog* form) { qv::records::editsCommitAtOnce(form); });
    record("BuscAcreDesc", "EditAcreDescReg");
    record("BuscPagPend", "EditPagPendReg");
    w.SetUserButton(QStringLiteral("BuscAcreDesc"), 2, [this] { BuscAcreDescUserButton2Click(); });
}

void ChargeCommands::AbreLinhas(LineKind kind, const QString& filter) {
    DMData& m = dm();
    qv::db::OpenScope held(qv::db::OpenScope::Mode::Restore);
    std::optional<PagPendList> list;
    Dataset* lines = nullptr;
    const char* lookup = nullptr;
    QString shown = filter;
    switch (kind) {
        case LineKind::Consumo:
            lines = &m.TBBar;
            lookup = "BuscBar";
            if (shown.isEmpty()) shown = stayFilter("BAR_CODENTRADA", desk().chargeStay());
            held.open(&m.TBProd);
            held.open(&m.TBUnidMed);
            break;
        case LineKind::Ligacoes:
            lines = &m.TBLig;
            lookup = "BuscLig";
            if (shown.isEmpty()) shown = stayFilter("LIG_CODENTRADA", desk().chargeStay());
            break;
        case LineKind::DescAcres:
            lines = &m.TBAcreDesc;
            lookup = "BuscAcreDesc";
            break;
        case LineKind::Pendencias:
        case LineKind::Adiantamento: {
            const bool advances = kind == LineKind::Adiantamento;
            lines = &m.TBPagPend;
            lookup = "BuscPagPend";
            list.emplace(advances);
            held.open(&m.TBFPagto);
            windows().SetCaption(
                QStringLiteral("BuscPagPend"),
                advances ? QStringLiteral("Adiantamentos") : QStringLiteral("Pendências"));
            windows().SetCaption(QStringLiteral("EditPagPendReg"),
                                 advances ? QStringLiteral("Cadastro de Adiantamentos")
                                          : QStringLiteral("Cadastro de Pendências"));
            break;
        }
    }
    lines->setFilter(shown);
    lines->setFiltered(true);
    held.open(lines, true);
    windows().ExecuteLookup(QLatin1String(lookup));
}

void ChargeCommands::linesOfStay(const BoardRoom& room, LineKind kind) {
    if (room.situacao == rooms::kLivre || room.stay.isEmpty()) {
        qv::part<CompUi>().MsgNotOcup();
        return;
    }
    // The board may be older than the stay.
    const auto now = ledger::stayState(dm().IBD.connection(), room.stay, room.room);
    if (now != ledger::StayState::Open) {
        MessageDlgTraduz(DMFrontDesk::stayChangedMessage(now), mtInformation, mbOKOnly);
        return;
    }
    Dataset& e = dm().TBEntr;
    if (!e.active()) {
        // An occupied room's stay is open: the open stays alone are read (by their index), so
        // the stay is found without reading the history before it.
        const QString openOnly = QStringLiteral("ENT_HORASAIDA is NULL");
        if (e.filter() != openOnly) e.setFilter(openOnly);
        e.setFiltered(true);
    }
    qv::db::OpenScope stay({&e}, qv::db::OpenScope::Mode::Restore);
    if (!e.locate(QStringLiteral("ENT_CODENTRADA"), room.stay)) {
        qv::part<CompUi>().MsgNotOcup();
        return;
    }
    // Each line stores the stay's totals as it is saved; closing the window writes nothing.
    switch (kind) {
        case LineKind::Consumo:
        case LineKind::Ligacoes:
            AbreLinhas(kind);
            break;
        case LineKind::DescAcres:
            AbreLinhas(kind, stayFilter("CODENTRADA", room.stay));
            break;
        case LineKind::Pendencias:
        case LineKind::Adiantamento:
            AbreLinhas(kind, (kind == LineKind::Pendencias ? kPendingFilter : kAdvanceFilter) +
                                 QStringLiteral(" AND ") + stayFilter("CODENTRADA", room.stay));
            break;
    }
}

void ChargeCommands::LigacoesExecute() {
    hideCallsPanel();
    front().runDeskCommand(
        QStringLiteral("MLigacoes"),
        QStringLiteral("Acessou o botão \"Ligações\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) { linesOfStay(b, LineKind::Ligacoes); });
}

void ChargeCommands::ConsumoExecute() {
    hideCallsPanel();
    front().runDeskCommand(
        QStringLiteral("MConsumo"),
        QStringLiteral("Acessou o botão \"Consumo\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) { linesOfStay(b, LineKind::Consumo); });
}

void ChargeCommands::DescAcresExecute() {
    hideCallsPanel();
    front().runDeskCommand(
        QStringLiteral("MDescAcres"),
        QStringLiteral("Acessou o botão \"Descontos/Acréscimos\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) { linesOfStay(b, LineKind::DescAcres); });
}

void ChargeCommands::PendenciasExecute() {
    AbrePagPendAdiant(true);
}

void ChargeCommands::AdiantamentoExecute() {
    AbrePagPendAdiant(false);
}

void ChargeCommands::AbrePagPendAdiant(bool pending) {
    hideCallsPanel();
    front().runDeskCommand(
        pending ? QStringLiteral("MPendencias") : QStringLiteral("MAdiantamentos"),
        pending ? QStringLiteral("Acessou o botão \"Pendências\" na \"Recepção\" o usuário: ")
                : QStringLiteral("Acessou o botão \"Adiantamentos\" na \"Recepção\" o usuário: "),
        [this, pending](const BoardRoom& b) {
            linesOfStay(b, pending ? LineKind::Pendencias : LineKind::Adiantamento);
        });
}

void ChargeCommands::BuscAcreDescUserButton2Click() {
    CompUi& ui = qv::part<CompUi>();
    Dataset& lines = dm().TBAcreDesc;
    if (!lines.active() || lines.isEmpty()) {
        ui.MsgNotList();
        return;
    }
    static const QString acoes[] = {QStringLiteral("ExportTable"), QStringLiteral("FiltrarTable")};
    GroupBoxArgs args;
    args.key = QStringLiteral("ExpFilterOPC");
    // An option whose flow does not exist yet is shown disabled.
    for (int i = 0; i < 2; ++i)
        if (!ui.AcaoDisponivel(acoes[i])) args.disabled << i;
    // The invoicing-system export follows the list's own choices.
    const int fiscal = int(TListGroupBox::fromResource().choices(args.key).size());
    ui.ListGroupBox.setLine(args.key, fiscal + 1,
                            QStringLiteral("Exportar Dados para Emissor de Notas Fiscais"));
    if (!ui.GroupBoxDialog(args)) return;
    const int escolha = ui.GBDItem1;
    if (escolha == fiscal)
        qv::gridexport::ExportarFiscSystem(QString::fromUtf8("Serviços"), {}, &lines);
    else if (escolha >= 0 && escolha < 2 && ui.AcaoDisponivel(acoes[escolha]))
        ui.ExecutaAcao(acoes[escolha]);
}
