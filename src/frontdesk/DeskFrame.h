#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/AmountEdits.h"
#include "ui/OperationGate.h"

class CompFrontDesk;

namespace qv::db {
class DataSource;
}
namespace qv::frontdesk {
class AmountEdit;
}

// What every part of the operations form's front desk stands on (frontdesk/CompFrontDesk.cpp):
// the frame every front-desk command runs in, the cancellation, the cleaning indicator and the
// no-rooms notice, the pickers the stay rules call, and the amount edits of the check-in,
// check-out and reservation windows with their buttons. The charge, reservation and check-in/out
// commands reach it through CompFrontDesk.
class DeskFrame {
public:
    DeskFrame(const DeskFrame&) = delete;
    DeskFrame& operator=(const DeskFrame&) = delete;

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
    qv::frontdesk::AmountEdit* EditValor(int number);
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

protected:
    DeskFrame() = default;
    ~DeskFrame() = default;
    std::map<int, bool> m_readOnly;
    void criaEdits();  // the amount edits, made at their first use
    std::map<int, QPointer<qv::frontdesk::AmountEdit>> m_edits;
    bool m_editsMade = false;

private:
    void closingButton(const qv::frontdesk::AmountEditDef& edit);
    // The door of a stay's lines, opened from inside the stay's, reservation's or closing's
    // window: held while the lines' window runs.
    qv::ui::InnerDoor gateOf(qv::frontdesk::LineKind kind);
    // The whole form, for the lines behind a total (the charge commands).
    CompFrontDesk& front();
};
