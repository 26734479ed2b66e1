// The operations form's front desk: its parts put together, and the frame they stand on
// (DeskFrame): the command frame, cancellation, cleaning, the no-rooms notice, the pickers and
// the amount edits.
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DeskParts.h"

#include <QApplication>

#include "data/Cascade.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/DMRegisters.h"
#include "finance/billing/BillingDesk.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "frontdesk/windows/AmountEdit.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/CompSearch.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;

namespace {

// Every access check, user log and inner door in this file goes through this one shared
// OperationGate part.
qv::ui::OperationGate& gate() {
    return qv::part<qv::ui::OperationGate>();
}

// Runs a handler the way commands run: an error reaches the user, an abort stays silent.
void comando(const std::function<void()>& body) {
    // Only exceptions derived from std::exception are handed to CompErrors, with no sender;
    // anything else leaves comando and reaches its caller.
    try {
        body();
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
    }
}

// The main window's buttons off while alive.
class MainButtonsOff {
public:
    MainButtonsOff() {
        if (qv::ui::MainWindowLink* w = qv::ui::mainWindowLink()) w->switchMainButtons(false);
    }
    // The destructor also runs while an exception unwinds through the holder, so the buttons come
    // back on error too. With no main window link, both ends do nothing.
    ~MainButtonsOff() {
        if (qv::ui::MainWindowLink* w = qv::ui::mainWindowLink()) w->switchMainButtons(true);
    }
    MainButtonsOff(const MainButtonsOff&) = delete;
    MainButtonsOff& operator=(const MainButtonsOff&) = delete;
};

// Returns what CompRecords::ExecuteLookup gives for the named lookup. The pickers below treat
// false as no choice made.
bool lookup(const char* name) {
    return qv::part<CompRecords>().ExecuteLookup(QLatin1String(name));
}

// The caption of a kind in the "save first" question.
QString captionOf(LineKind kind) {
    // Adiantamento breaks out to the final return, so every value of the enum, even one not
    // listed, gets a caption.
    switch (kind) {
        case LineKind::Consumo:
            return lang(QStringLiteral("Consumo"));
        case LineKind::Ligacoes:
            return lang(QStringLiteral("Ligações"));
        case LineKind::DescAcres:
            return lang(QStringLiteral("Descontos/Acréscimos"));
        case LineKind::Pendencias:
            return lang(QStringLiteral("Pendências"));
        case LineKind::Adiantamento:
            break;
    }
    return lang(QStringLiteral("Adiantamentos"));
}

// The entry code is preferred and the reservation code is the fallback. For TBRes, which has only
// RES_CODRESERVA, the result is the reservation code. A dataset with neither field gives an empty
// string.
QString codeOf(const Dataset& ds) {
    const qv::db::Field* f = ds.findField(QStringLiteral("ENT_CODENTRADA"));
    if (!f) f = ds.findField(QStringLiteral("RES_CODRESERVA"));
    return f ? f->asString() : QString();
}

// A null total shows as 0. The 'g' format with 15 significant digits drops trailing zeros, so
// 12.50 shows as "12.5".
QString totalText(const Dataset& ds, StayTwin twin, StayField field) {
    const qv::db::Field& f = ds.field(stayColumn(twin, field));
    return QString::number(f.isNull() ? 0.0 : f.asFloat(), 'g', 15);
}

}  // namespace

// Every defined amount edit starts read-only in m_readOnly. SetEditValorReadOnly later changes
// only numbers entered here, and EditValorReadOnly treats any other number as read-only.
CompFrontDesk::CompFrontDesk() : Part(this) {
    bindChargeButtons();
    for (const AmountEditDef& def : kAmountEdits) m_readOnly[def.number] = true;
    registerReservationWindows();
    registerCheckInWindows();
    // Billing asks which stay the desk works on: the record window open, else the board's room.
    qv::billing::stayDoor().context = [] {
        DMData& dm = qv::part<DMData>();
        qv::billing::StayContext s;
        // The open record window, named by RetornaTipoCheck, chooses the source. A reservation has
        // no entry code, so s.entrada is left as the default-constructed StayContext holds it.
        // When no branch applies, s is returned untouched.
        const QString tipo = qv::part<DMFrontDesk>().RetornaTipoCheck();
        const auto de = [&s](qv::db::Dataset& ds, const char* entrada, const char* reserva) {
            s.boardEmpty = false;
            if (entrada) s.entrada = ds.field(QString::fromLatin1(entrada)).asString();
            s.reserva = ds.field(QString::fromLatin1(reserva)).asString();
        };
        if (tipo == QLatin1String("entrada"))
            de(dm.TBEntr, "ENT_CODENTRADA", "ENT_CODRESERVA");
        else if (tipo == QLatin1String("fechamento"))
            de(dm.TBFechEntr, "ENT_CODENTRADA", "ENT_CODRESERVA");
        else if (tipo == QLatin1String("reserva"))
            de(dm.TBRes, nullptr, "RES_CODRESERVA");
        else if (dm.MQryTBRecep.active() && !dm.MQryTBRecep.isEmpty()) {
            // A non-empty board counts as a stay source even for a free room. A free room sets
            // freeRoom and reads no codes. An occupied room takes its codes from the board row.
            s.boardEmpty = false;
            if (dm.MQryTBRecep.field(QStringLiteral("APA_SITUACAO")).asString() ==
                QLatin1String("LIVRE"))
                s.freeRoom = true;
            else
                de(dm.MQryTBRecep, "APA_CODENTRADA", "ENT_CODRESERVA");
        }
        return s;
    };
    // Billing can raise the no-rooms notice through this desk.
    qv::billing::stayDoor().msgTBRecep = [this] { MsgTBRecepExecute(); };
    // The edits are made with the other lent controls, when a window first borrows one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        qv::part<CompRecords>().AddLender([this] { criaEdits(); });
}

void DeskFrame::criaEdits() {
    // criaEdits is reached both from the lender and from EditValor. m_editsMade makes the second
    // call do nothing, and without a QApplication no widget is made.
    if (m_editsMade || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    m_editsMade = true;
    for (const AmountEditDef& def : kAmountEdits) {
        auto* edit = new AmountEdit(def.number);
        // Consumption and call edits select lines; all other kinds open a calculation.
        const bool lines = def.kind == LineKind::Consumo || def.kind == LineKind::Ligacoes;
        edit->setHint(lines ? QStringLiteral("Para selecionar itens, Clique aqui!")
                            : QStringLiteral("Para efetuar cálculos, Clique aqui!"));
        // Each edit captures its own definition number, so its button reaches EditValorButtonClick
        // for that number.
        edit->onButton = [this, n = def.number] { EditValorButtonClick(n); };
        edit->onKey = [this](AmountEdit& e, const QString& key) {
            return EditValor128KeyPress(e, key);
        };
        // This only unlocks. An edit still marked read-only keeps the lock state AmountEdit gives
        // it.
        if (!EditValorReadOnly(def.number)) edit->setLocked(false);
        // The twin chooses the record window the edit is lent to. A twin that is neither Entrada
        // nor Fechamento goes to EditResReg.
        const char* window = def.twin == StayTwin::Entrada      ? "EditRegEntr"
                             : def.twin == StayTwin::Fechamento ? "EditRegFechEntr"
                                                                : "EditResReg";
        // The operations form lends it and frees it.
        qv::part<CompRecords>().AddLentControl(edit->objectName(), edit, {QLatin1String(window)});
        // EditValor and SetEditValorReadOnly find the edit here by its definition number.
        m_edits[def.number] = edit;
    }
}

CompFrontDesk::~CompFrontDesk() = default;

// The static_cast requires that every DeskFrame is the base of a CompFrontDesk.
CompFrontDesk& DeskFrame::front() {
    return static_cast<CompFrontDesk&>(*this);
}

// ------------------------------------------------------------------------------------------
// the frame

void DeskFrame::runDeskCommand(const QString& menuItem, const QString& accessSentence,
                               const std::function<void(const BoardRoom&)>& work, bool buttonsOff) {
    // Order: buttons off, then the access check, then the work on the board's selected room or the
    // no-rooms notice, then the board reload. An access refusal returns before the reload.
    comando([&] {
        std::optional<MainButtonsOff> off;
        // optional holds the guard only when buttonsOff asks for it. The buttons come back when
        // the lambda ends, before comando reports any error.
        if (buttonsOff) off.emplace();
        // With no access sentence, the user must pass the logoff test and the menu item must be
        // enabled. Otherwise UserNotAut runs. With a sentence, PassaGate alone decides.
        if (accessSentence.isEmpty()) {
            if (!gate().TestLogoff()) return;
            if (!gate().MenuItemEnabled(menuItem)) {
                gate().UserNotAut(menuItem);
                return;
            }
        } else if (!gate().PassaGate(menuItem, accessSentence)) {
            return;
        }
        // On any exception the board is reloaded and the exception is rethrown to comando. A
        // failing reload is only logged, so the first error is the one the user sees.
        try {
            if (const auto room = desk().boardRoom())
                work(*room);
            else
                MsgTBRecepExecute();
        } catch (...) {
            // The board shows what the database holds, whatever happened.
            try {
                dm().FechaAbre(dm().QryTBRecep);
            } catch (const std::exception& e) {
                qWarning("Room board not rebuilt: %s", e.what());
            }
            throw;
        }
        // The normal path reloads too, including after the no-rooms notice.
        dm().FechaAbre(dm().QryTBRecep);
    });
}

// ------------------------------------------------------------------------------------------
// actions

void DeskFrame::CancelarExecute() {
    runDeskCommand(
        QStringLiteral("MCancelar"),
        QStringLiteral("Acessou o botão \"Cancelar\" na \"Recepção\" o usuário: "),
        [](const BoardRoom& b) {
            // A free room, or a board row with no stay, has nothing to cancel.
            if (b.situacao == rooms::kLivre || b.stay.isEmpty()) {
                qv::part<CompUi>().MsgNotOcup();
                return;
            }
            const QString question =
                lang(QStringLiteral("Tem certeza que deseja cancelar a hospedagem de ")) +
                QLatin1Char('\'') + b.guestCaption + QLatin1Char('\'') +
                lang(QStringLiteral(" no apartamento ")) + QLatin1Char('\'') + b.number +
                QStringLiteral("'?");
            if (MessageDlgTraduz(question, mtConfirmation, mbYesNo) != mrYes) return;
            qv::db::Connection& c = dm().IBD.connection();
            // Money received goes with the stay only once its amount was asked.
            qint64 received = 0;
            // The received amount is confirmed before the transaction opens. False here stops with
            // nothing written.
            if (!qv::data::confirmReceivedOnStays(c, {b.stay}, received)) return;
            qv::db::Transaction t(c);
            // The board may be older than the room: only the stay the room still holds goes.
            const auto now = ledger::stayState(c, b.stay, b.room);
            if (now != ledger::StayState::Open) {
                t.rollback();
                MessageDlgTraduz(DMFrontDesk::stayChangedMessage(now), mtInformation, mbOKOnly);
                return;
            }
            // The amount received on the stay is read again inside the transaction. If it differs
            // from what the user confirmed, the cancellation is dropped.
            if (qv::data::receivedOnStays(c, {b.stay}) != received) {
                t.rollback();
                MessageDlgTraduz(qv::data::receivedOnStaysChanged(), mtInformation, mbOKOnly);
                return;
            }
            // The stay is cancelled and committed only after both checks pass in the same
            // transaction.
            desk().cancelStay(b.stay);
            qv::notices::commitAction(t);
        });
}

void DeskFrame::LimpezaExecute() {
    runDeskCommand(QStringLiteral("MLimpeza"), QString(), [](const BoardRoom& b) {
        qv::ui::OperationGate& g = gate();
        // The log is written before the question, so a No answer is logged as well.
        g.UserLog(
            lang(QStringLiteral("Definiu o estatus de \"Modo de Limpeza\" para o apartamento ")) +
                b.number + lang(QStringLiteral(" o usuário: ")) + g.UserLogin() +
                lang(QStringLiteral(" nome: ")) + g.UserName(),
            0);
        // 1 in the board row means the indicator is on. The question offers the opposite.
        const bool cleaning = b.cleaning == 1;
        const QString question =
            lang(cleaning ? QStringLiteral("Você deseja desativar o indicador de limpeza e/ou "
                                           "arrumação do apartamento ")
                          : QStringLiteral("Você deseja ativar o indicador de limpeza e/ou "
                                           "arrumação do apartamento ")) +
            b.number + QStringLiteral("?");
        const bool yes = MessageDlgTraduz(question, mtConfirmation, mbYesNo) == mrYes;
        qv::db::Connection& c = dm().IBD.connection();
        // The transaction is opened whatever the answer, and commitAction closes it in both cases.
        qv::db::Transaction t(c);
        if (yes) {
            // What the question rested on, read again: the room's stay and its indicator.
            QString changed;
            // Only a room holding a stay checks it. A non-empty text from stayChangedMessage stops
            // the change.
            if (!b.stay.isEmpty())
                changed = DMFrontDesk::stayChangedMessage(ledger::stayState(c, b.stay, b.room));
            const bool cleaningNow =
                c.scalar(QStringLiteral("SELECT APA_MANUTENCAO FROM APARTAMENTO"
                                        " WHERE APA_CODAPARTAMENTO = ?"),
                         {b.room})
                    .toInt() == 1;
            // For example, the board showed 1 but the room now stores 0: another station changed
            // it, so nothing is written.
            if (changed.isEmpty() && cleaningNow != cleaning)
                changed = lang(QStringLiteral(
                    "O indicador de limpeza deste apartamento foi alterado em outra estação."));
            if (!changed.isEmpty()) {
                t.rollback();
                MessageDlgTraduz(changed, mtInformation, mbOKOnly);
                return;
            }
            // The new value is the opposite of what the board showed, and the check has just
            // proved that the stored value matches the board.
            rooms::setCleaning(c, b.room, !cleaning);
        }
        qv::notices::commitAction(t);  // also after No
    });
}

void DeskFrame::MsgTBRecepExecute() {
    MessageDlgArgs a;
    a.msg = lang(QStringLiteral(
        "Atenção, antes de ter acesso aos recursos do programa, é necessário cadastrar os "
        "apartamentos. Deseja cadastrá-los agora?"));
    a.kind = mtConfirmation;
    a.buttons = mbYesNo;
    // The dialog gets a fixed object name.
    a.objectName = QStringLiteral("MsgTBRecep");
    // Yes opens the room register.
    if (MessageDlgTraduz(a) == mrYes) qv::part<CompRegisters>().ApartamentosExecute();
}

// ------------------------------------------------------------------------------------------
// pickers

bool DeskFrame::DockPacoteExecute() {
    // The first active record among entry, closing and reservation gives the room, in that order.
    Dataset* record = nullptr;
    QString room;
    if (dm().TBEntr.active()) {
        record = &dm().TBEntr;
        room = dm().TBEntr.field(QStringLiteral("ENT_CODAPARTAMENTO")).asString();
    } else if (dm().TBFechEntr.active()) {
        record = &dm().TBFechEntr;
        room = dm().TBFechEntr.field(QStringLiteral("ENT_CODAPARTAMENTO")).asString();
    } else if (dm().TBRes.active()) {
        record = &dm().TBRes;
        room = dm().TBRes.field(QStringLiteral("RES_CODAPARTAMENTO")).asString();
    }
    // The category is empty when no record is active or when the room row gives none. Either way,
    // no package is offered.
    const QString category =
        record ? dm().IBD.connection()
                     .scalar(QStringLiteral("SELECT APA_CODCATEGORIA FROM APARTAMENTO"
                                            " WHERE APA_CODAPARTAMENTO = ?"),
                             {room})
                     .toString()
               : QString();
    if (category.isEmpty()) {
        if (MessageDlgTraduz(lang(QStringLiteral("Selecione o quarto/apartamento antes de "
                                                 "adicionar pacotes de preços.")),
                             mtInformation, mbOKOnly) == mrOk) {
            // Only the entry and reservation records get a room picker. A closing record shows
            // just the message. All three return false.
            if (record == &dm().TBEntr)
                desk().SelApartEntr();
            else if (record == &dm().TBRes)
                desk().SelApartRes();
        }
        return false;
    }
    // Packages are filtered by the record's room before the lookup opens.
    qv::part<DMRegisters>().FiltrarPacote(room);
    qv::db::OpenScope pacotes({&dm().TBPacotes}, qv::db::OpenScope::Mode::Restore);
    // The combo is filled only when the lookup returns true and the table has rows. Once a
    // category exists, the method returns true either way.
    if (lookup("BuscPacote") && !dm().TBPacotes.isEmpty())
        qv::part<CompRecords>().AssignLookUpCombo(QStringLiteral("TBPacotes"));
    return true;
}

bool DeskFrame::DockFPgtoExecute() {
    qv::db::OpenScope metodos({&dm().TBFPagto}, qv::db::OpenScope::Mode::Restore);
    // False when the lookup is refused or there is no payment method.
    if (!lookup("BuscFormPagto") || dm().TBFPagto.isEmpty()) return false;
    qv::part<CompRecords>().AssignLookUpCombo(QStringLiteral("TBFPagto"));
    return true;
}

bool DeskFrame::BuscaCliente(const QString& codigo, const QString& nome) {
    CompSearch& busca = qv::part<CompSearch>();
    // The new search window runs on TBHosp and is numbered one past the active window.
    return busca.NewBuscWin({.Tabela = &dm().TBHosp,
                             .Codigo = codigo,
                             .Nome = nome,
                             .Tipo = QStringLiteral("Cliente"),
                             .Relatorio = lang(QStringLiteral("&Relatórios")),
                             .WinNum = busca.WinAtivo + 1});
}

// ------------------------------------------------------------------------------------------
// amount edits

AmountEdit* DeskFrame::EditValor(int number) {
    // The edits are made on first request. nullptr means a number not among kAmountEdits, or no
    // QApplication.
    criaEdits();
    const auto it = m_edits.find(number);
    return it == m_edits.end() ? nullptr : it->second.data();
}

bool DeskFrame::EditValorReadOnly(int number) const {
    const auto it = m_readOnly.find(number);
    // An unknown number counts as read-only.
    return it == m_readOnly.end() || it->second;
}

void DeskFrame::SetEditValorReadOnly(int number, bool readOnly) {
    // Numbers outside kAmountEdits are ignored, so m_readOnly holds only defined edits.
    if (!m_readOnly.count(number)) return;
    m_readOnly[number] = readOnly;
    if (AmountEdit* edit = EditValor(number)) edit->setLocked(readOnly);
}

// On a read-only edit whose kind has typedTotal, a single digit or comma, such as "5", opens the
// lines the way the button does. True tells the edit that the key was taken. Any other key, a
// writable edit or another kind returns false, and the key is not handled here.
bool DeskFrame::EditValor128KeyPress(AmountEdit& Sender, const QString& Key) {
    const AmountEditDef* def = amountEdit(Sender.number());
    if (!def || !typedTotal(def->kind) || !EditValorReadOnly(def->number)) return false;
    if (Key.size() != 1 ||
        !(Key[0] == QLatin1Char(',') || (Key[0] >= QLatin1Char('0') && Key[0] <= QLatin1Char('9'))))
        return false;
    EditValorButtonClick(def->number);
    return true;
}

// Adiantamento, and any value not listed, falls through to the advance door.
qv::ui::InnerDoor DeskFrame::gateOf(LineKind kind) {
    switch (kind) {
        case LineKind::Consumo:
            return gate().PortaInterna(
                QStringLiteral("MConsumo"),
                QStringLiteral("Acessou o botão \"Consumo\" na \"Recepção\" o usuário: "));
        case LineKind::Ligacoes:
            return gate().PortaInterna(
                QStringLiteral("MLigacoes"),
                QStringLiteral("Acessou o botão \"Ligações\" na \"Recepção\" o usuário: "));
        case LineKind::DescAcres:
            return gate().PortaInterna(
                QStringLiteral("MDescAcres"),
                QStringLiteral("Acessou o botão \"Descontos/Acréscimos\" o usuário: "));
        case LineKind::Pendencias:
            return gate().PortaInterna(
                QStringLiteral("MPendencias"),
                QStringLiteral("Acessou o botão \"Pendências\" na \"Recepção\" o usuário: "));
        case LineKind::Adiantamento:
            break;
    }
    return gate().PortaInterna(
        QStringLiteral("MAdiantamentos"),
        QStringLiteral("Acessou o botão \"Adiantamentos\" na \"Recepção\" o usuário: "));
}

// Lines open only on an active record. The kind arrives as text and is mapped back through
// kindText; an unknown text does nothing.
void DeskFrame::AbreLancamentosRegistro(qv::db::DataSource* source, const QString& kind) {
    Dataset* ds = source ? source->dataSet() : nullptr;
    if (!ds || !ds->active()) return;
    LineKind k = LineKind::Consumo;
    bool known = false;
    for (const LineKind each : {LineKind::Consumo, LineKind::Ligacoes, LineKind::DescAcres,
                                LineKind::Pendencias, LineKind::Adiantamento})
        if (kindText(each) == kind) {
            k = each;
            known = true;
        }
    if (!known) return;
    // A record being inserted, or an empty one, has no code to link lines to. Yes saves it,
    // entering edit mode first if needed. The method returns either way, so the user must click
    // again to open the lines.
    if (ds->state() == qv::db::DataSetState::Insert || ds->isEmpty()) {
        const QString question =
            lang(QStringLiteral("É impossível inserir dados de ")) + QLatin1Char('\'') +
            captionOf(k) + QLatin1Char('\'') +
            lang(QStringLiteral(" enquanto este registro não estiver "
                                "gravado! Deseja gravar este registro agora?"));
        if (MessageDlgTraduz(question, mtConfirmation, mbYesNo) == mrYes) {
            if (!ds->isEditing()) ds->edit();
            ds->post();
        }
        return;
    }
    // A closed door stops before any list opens.
    const qv::ui::InnerDoor aberta = gateOf(k);
    if (!aberta) return;
    // On a reservation, only lines with the reservation code and no entry code belong to it. Other
    // records link by entry code. The code is passed through quoteLiteral before it enters the
    // filter.
    const bool reserva = ds == &dm().TBRes;
    const QString link = reserva
                             ? QStringLiteral("CODRESERVA = %1 AND COALESCE(CODENTRADA, '') = ''")
                             : QStringLiteral("CODENTRADA = %1");
    const QString code = qv::db::quoteLiteral(codeOf(*ds));
    switch (k) {
        // Consumption and calls open with no filter. The other kinds add the stay link, and
        // pending and advance lines also add their own list filter.
        case LineKind::Consumo:
            front().AbreLinhas(k);
            desk().CalcBarProcess();
            break;
        case LineKind::Ligacoes:
            front().AbreLinhas(k);
            desk().CalcLigProcess();
            break;
        case LineKind::DescAcres:
            front().AbreLinhas(k, link.arg(code));
            desk().CalcAcreDescProcess();
            break;
        case LineKind::Pendencias:
            front().AbreLinhas(k, kPendingFilter + QStringLiteral(" AND ") + link.arg(code));
            desk().CalcPagPendProcess();
            break;
        case LineKind::Adiantamento:
            front().AbreLinhas(k, kAdvanceFilter + QStringLiteral(" AND ") + link.arg(code));
            desk().CalcPagAdiantProcess();
            break;
    }
}

// The work runs inside comando, so an error reaches the user. The closing twin takes its own path.
void DeskFrame::EditValorButtonClick(int number) {
    const AmountEditDef* def = amountEdit(number);
    if (!def) return;
    comando([this, def] {
        if (def->twin == StayTwin::Fechamento) {
            closingButton(*def);
            return;
        }
        // A Reserva twin opens through the reservation source; every other twin opens through the
        // entry source.
        AbreLancamentosRegistro(def->twin == StayTwin::Reserva ? &dm().DsTbRes : &dm().DsTBEntr,
                                kindText(def->kind));
        // A line can move between the pending and the advance lists.
        if (def->kind == LineKind::Pendencias) desk().CalcPagAdiantProcess();
        if (def->kind == LineKind::Adiantamento) desk().CalcPagPendProcess();
    });
}

void DeskFrame::closingButton(const AmountEditDef& def) {
    Dataset& f = dm().TBFechEntr;
    // Nothing happens without an active, non-empty closing record.
    if (!f.active() || f.isEmpty()) return;
    const qv::ui::InnerDoor aberta = gateOf(def.kind);
    if (!aberta) return;
    const QString code = f.field(QStringLiteral("ENT_CODENTRADA")).asString();
    const QString link = QStringLiteral("CODENTRADA = ") + qv::db::quoteLiteral(code);
    // The closing record is put into edit mode when needed. A line sum with count 0 stores 0.0
    // whatever total it reports, so the text shown becomes "0".
    const auto closingTotal = [&](LineKind kind, StayField field) {
        const DMFrontDesk::LineSum s = desk().lineSum(StayTwin::Fechamento, code, kind);
        if (!f.isEditing()) f.edit();
        f.field(stayColumn(StayTwin::Fechamento, field)).setAsFloat(s.count > 0 ? s.total : 0.0);
    };
    // Consumption and calls get their totals from lineSum. The other kinds rely on their Calc
    // process to store the total before it is read back as text.
    switch (def.kind) {
        case LineKind::Consumo:
            front().AbreLinhas(def.kind);
            closingTotal(LineKind::Consumo, StayField::TotalBar);
            BarTotal = totalText(f, StayTwin::Fechamento, StayField::TotalBar);
            break;
        case LineKind::Ligacoes:
            front().AbreLinhas(def.kind);
            closingTotal(LineKind::Ligacoes, StayField::TotalLigacao);
            LigTotal = totalText(f, StayTwin::Fechamento, StayField::TotalLigacao);
            break;
        case LineKind::DescAcres:
            front().AbreLinhas(def.kind, link);
            desk().CalcAcreDescProcess();
            AcreDescTotal = totalText(f, StayTwin::Fechamento, StayField::DescAcrescGeral);
            break;
        case LineKind::Pendencias:
            front().AbreLinhas(def.kind, kPendingFilter + QStringLiteral(" AND ") + link);
            desk().CalcPagPendProcess();
            PagPendTotal = totalText(f, StayTwin::Fechamento, StayField::PagPend);
            break;
        case LineKind::Adiantamento:
            front().AbreLinhas(def.kind, kAdvanceFilter + QStringLiteral(" AND ") + link);
            desk().CalcPagAdiantProcess();
            PagAdiantTotal = totalText(f, StayTwin::Fechamento, StayField::PagAdiant);
            break;
    }
}

// Each named handler forwards a fixed number. A number with no entry in kAmountEdits makes
// EditValorButtonClick return without doing anything.
void DeskFrame::EditValor73ButtonClick() {
    EditValorButtonClick(73);
}
void DeskFrame::EditValor76ButtonClick() {
    EditValorButtonClick(76);
}
void DeskFrame::EditValor77ButtonClick() {
    EditValorButtonClick(77);
}
void DeskFrame::EditValor130ButtonClick() {
    EditValorButtonClick(130);
}
void DeskFrame::EditValor131ButtonClick() {
    EditValorButtonClick(131);
}
void DeskFrame::EditValor85ButtonClick() {
    EditValorButtonClick(85);
}
void DeskFrame::EditValor128ButtonClick() {
    EditValorButtonClick(128);
}
void DeskFrame::EditValor129ButtonClick() {
    EditValorButtonClick(129);
}
void DeskFrame::EditValor31ButtonClick() {
    EditValorButtonClick(31);
}
void DeskFrame::EditValor32ButtonClick() {
    EditValorButtonClick(32);
}
void DeskFrame::EditValor34ButtonClick() {
    EditValorButtonClick(34);
}
void DeskFrame::EditValor132ButtonClick() {
    EditValorButtonClick(132);
}
void DeskFrame::EditValor133ButtonClick() {
    EditValorButtonClick(133);
}
