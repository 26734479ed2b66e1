#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "frontdesk/DMFrontDesk.h"
#include "platform/system/Part.h"

class QDialog;

namespace qv::db {
class DataSource;
class Dataset;
}  // namespace qv::db
class CompFrontDesk;
namespace qv::frontdesk {
class AmountEdit;
// The check-out window and the "+" buttons of the stay windows (made with a graphical
// application only).
void registerCheckOutWindows(CompFrontDesk& front);
}  // namespace qv::frontdesk

// Members of the operations form that belong to the front desk: the frame every front-desk
// command runs in, the cancellation, the cleaning indicator and the no-rooms notice, the pickers
// the stay rules call, and the amount edits of the check-in, check-out and reservation windows
// with their buttons.
class CompFrontDesk : public qv::Part<CompFrontDesk> {
public:
    CompFrontDesk();
    virtual ~CompFrontDesk();
    CompFrontDesk(const CompFrontDesk&) = delete;
    CompFrontDesk& operator=(const CompFrontDesk&) = delete;

    // ---- the frame of every front-desk command
    // The main buttons off (and on again however it ends); the gate on the main-menu item with
    // its access sentence (an empty sentence: the logoff test and the right, no access line);
    // on an empty room board the no-rooms notice instead of the work; the room board rebuilt at
    // the end. The work gets the room selected on the board. An error is shown. The main buttons
    // are off while it runs unless `buttonsOff` is false.
    void runDeskCommand(const QString& menuItem, const QString& accessSentence,
                        const std::function<void(const qv::frontdesk::BoardRoom&)>& work,
                        bool buttonsOff = true);

    // ---- actions
    // "&Cancelar": after the question, the stay of the selected room and everything of its own
    // go, its reservation is available again and the room is free; one transaction.
    void CancelarExecute();
    // "Limpeza": the selected room's cleaning indicator, after the question.
    void LimpezaExecute();
    // "Quadro de Apartamentos Vazio": offers the rooms register.
    void MsgTBRecepExecute();

    // ---- pickers of the record windows
    // The package of the room's category for the open record (stay, closing or reservation);
    // false, after telling the user and running the room picker, when it has no room yet.
    bool DockPacoteExecute();
    // The payment method of the open record; false when none was chosen.
    bool DockFPgtoExecute();
    // The guest search (TComponentes.NewBuscWin with Tipo "Cliente", report button
    // "&Relatórios", starting on the guest codigo). True when a guest was chosen: TBHosp stands
    // on it.
    bool BuscaCliente(const QString& codigo, const QString& nome = {});

    // ---- amount edits (EditValor31 ... EditValor133, kept here and lent to the windows)
    // Null for an unknown number or without a graphical application.
    qv::frontdesk::AmountEdit* EditValor(int number) const;
    // The typed-total lock of an edit (every edit starts locked).
    bool EditValorReadOnly(int number) const;
    void SetEditValorReadOnly(int number, bool readOnly);
    // The key rule: a digit or a comma typed into a locked total runs its button (opens its
    // lines). True when it did.
    bool EditValor128KeyPress(qv::frontdesk::AmountEdit& Sender, const QString& Key);
    // The lines behind a total of the check-in or reservation window: "Consumo", "Ligações",
    // "DescAcres", "Pendencias" or "Adiantamento". A record not saved yet is offered to be saved
    // first.
    void AbreLancamentosRegistro(qv::db::DataSource* source, const QString& kind);
    void EditValor73ButtonClick();
    void EditValor76ButtonClick();
    void EditValor77ButtonClick();
    void EditValor130ButtonClick();
    void EditValor131ButtonClick();
    void EditValor85ButtonClick();
    void EditValor128ButtonClick();
    void EditValor129ButtonClick();
    void EditValor31ButtonClick();
    void EditValor32ButtonClick();
    void EditValor34ButtonClick();
    void EditValor132ButtonClick();
    void EditValor133ButtonClick();
    // The button of any amount edit, by its number.
    void EditValorButtonClick(int number);

    // The totals the check-out window's buttons recomputed (the number's text, "." decimal),
    // empty while not recomputed: the check-out writes them back when the closing is abandoned.
    QString BarTotal, LigTotal, AcreDescTotal, PagPendTotal, PagAdiantTotal;

private:
    void closingButton(const qv::frontdesk::AmountEditDef& edit);
    bool gateOf(qv::frontdesk::LineKind kind);
    std::map<int, bool> m_readOnly;
    std::map<int, QPointer<qv::frontdesk::AmountEdit>> m_edits;

    // ---- charges on a stay (frontdesk/charges/ChargeCommands.cpp): the commands of the
    // selected room's calls, consumption, surcharges and discounts, pending items and advances,
    // and the buttons of their windows
public:
    void LigacoesExecute();
    void ConsumoExecute();
    void DescAcresExecute();
    void PendenciasExecute();
    void AdiantamentoExecute();
    // The pending items (true) or the advances of the selected room's stay, after the gate.
    void AbrePagPendAdiant(bool pending);
    // The lines of a kind in their lookup window, the line table shown under `filter` (empty:
    // the stay of the editing context, for calls and consumption) and the tables its windows
    // show held open meanwhile. The amount buttons use it too.
    void AbreLinhas(qv::frontdesk::LineKind kind, const QString& filter = {});
    // "&Relatórios" of the surcharge lines: export or filter the list.
    void BuscAcreDescUserButton2Click();

private:
    void bindChargeButtons();
    // The lines of the board's stay, then its total written through the stay's record.
    void linesOfStay(const qv::frontdesk::BoardRoom& room, qv::frontdesk::LineKind kind);

public:
    // ---- reservations, companions, closings, availability (frontdesk/reservations/)
    // "Reservar": a new reservation of the selected room from DataFirst to DataLast, or, while the
    // reservations list is open, the reservation chosen in it.
    void ReservarExecute();
    // The same with the period given (the availability check's); none: as ReservarExecute.
    void reservar(const std::optional<std::pair<QDateTime, QDateTime>>& period);
    // "Reser&vas": the reservations list (BuscRes over TDM.QryRes).
    void ReservasExecute();
    void BuscResUserButton1Click();
    // The list's row colour: not used #00EC00; cancelled #FF9B9B (used or not); else #D5FFFF.
    static QColor ResDBGridDrawDataCell(bool ativa, bool usada);
    // "+" beside a guest combo: the companions of the record of the record window `window`
    // ("EditResReg", "EditRegEntr" or "EditRegFechEntr").
    void DockHospButtonClick(const QString& window);
    // The companions window over TBAcomps filtered by `filter`, with its caption.
    void AbreBuscAcomp(const QString& filter, const QString& caption);
    void BuscAcompUserButton1Click();  // "&Inserir"
    void BuscAcompUserButton2Click();  // "&Excluir"
    // The guest picker behind the guest combos LookupComboHosp3 .. LookupComboHosp6; `typed` is
    // the combo's text, the name the billing record's combo (6) searches for.
    void LookupComboHosp4ButtonClick(const QString& combo, const QString& typed = {});
    // A key in a guest combo: any key but Esc opens the picker; true when it did.
    bool LookupComboHosp4KeyPress(const QString& combo, int key);
    // The payer name LookupComboHosp6 chose (NomeSacado of the billing record).
    QString NomeSacado;

    // The closings lists: all (0), with an amount due (1), without (2).
    void HistFechExecute();
    void PendentesExecute();
    void NoPendentesExecute();
    void AbreBuscaFechamentos(int situacao);
    // The closings list's first user button: change the closing or delete the marked ones.
    void BuscFechEntrUserButton1Click();

    // "Verificar Disponibilidade" for the selected room.
    void DisponibilidadeExecute();

private:
    void registerReservationWindows();

public:
    // ---- check-in, occupation and check-out (frontdesk/checkin/)
    // "Ch&eck In": a free room gets a new stay (and the offer of the reservation covering now),
    // an occupied room opens its stay; the window "Registro de Entradas".
    void EntradaExecute();
    // The packages of the category of the room TDM.QryApart stands on, by name.
    void FiltraPacotesCategoria();
    // The "+" beside the package and the payment-method combos.
    void DockPacoteButtonClick();
    void DockFPgtoButtonClick();
    // "&Ocupação": the rooms of the board with their state; check-in or check-out on a row.
    void OcupacaoExecute();
    void BuscRecepEntrInitDialog(QDialog* Dialog);
    void BuscRecepEntrUserButton1Click();
    void BuscRecepEntrUserButton2Click();
    // A row of the occupation grid, from the board's row.
    struct RecepRow {
        QString situacao;           // APA_SITUACAO
        int imagePicture = 0;       // ImagePicture
        int imageBlockPicture = 0;  // ImageBlockPicture
        QString hospedeCaption;     // HospedeCaption
    };
    // Its background (the last matching rule wins).
    static QColor RecepDBGridDrawDataCell(const RecepRow& row);
    // "Check Out": the open stay of the selected room in the window "Fechamento de Hospedagem",
    // its exit the moment the window opened; saved, the stay reports; abandoned, the totals the
    // window recomputed stored into the open stay.
    void FechamentoExecute();
    void LocalizaApartPacoteFech();
    // Closing the check-out window: asks whether to save; No cancels, else the closing is saved
    // (the window stays open when that fails). True when it may close.
    bool EditRegFechEntrCloseDialog(QDialog* Form);
    // The docking of the stay, closing, reservation, pending-item, payment-method and product
    // windows (run by the shared record-window initialisation).
    void EditRegFechEntrInitDialog(QDialog* Form);

private:
    void checkIn(const qv::frontdesk::BoardRoom& room);
    void offerReservation(const qv::frontdesk::BoardRoom& room);
    void checkOut(const qv::frontdesk::BoardRoom& room);
    void registerCheckInWindows();
};
