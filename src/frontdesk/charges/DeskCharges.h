#pragma once

#include <QString>
#include <optional>

#include "finance/stock/BarEdit.h"
#include "frontdesk/stays/StayLedger.h"

class DMFrontDesk;
namespace qv::db {
class Dataset;
}

// The front desk's charges on a stay (frontdesk/charges/ChargeRules.cpp), a part of DMFrontDesk:
// the rules of the calls (TBLig), the consumption lines with their automatic stock exits (TBBar),
// the surcharge and discount lines (TBAcreDesc) and the pending and advance lines (TBPagPend);
// the doors the stock side calls. Every save or delete of a line is one transaction with what
// follows it, committed by the bindings of BindChargeRules.
class DeskCharges {
public:
    struct Charges;
    DeskCharges(const DeskCharges&) = delete;
    DeskCharges& operator=(const DeskCharges&) = delete;

    void BindChargeRules();
    // TDM.Codigo/TDM.ValorVariavel: the edit context the stock rules share (DMFinance::barEdit).
    qv::stock::BarEdit& barEdit();
    // The stay the calls and consumption lines of the editing context belong to: the stay being
    // closed, the open stay, or, with neither open, the board's room's stay.
    QString chargeStay() const;

    void TBLigNewRecord();
    void TBLigLIG_MINFALADOChange();
    void DsTBLigUpdateData();
    void TBLigBeforePost();

    void TBBarBAR_CODPRODUTOChange();
    void TBBarBAR_QUANTIDADEChange();
    void TBBarCalcFields(qv::db::Dataset& ds);
    void DsTBBarUpdateData();
    // The product picker of a line: true when one was chosen; otherwise the line's edit is
    // cancelled.
    bool SelProdEntr();
    void TBBarBeforeEdit();
    void TBBarBeforeCancel();
    void TBBarBeforePost();
    void TBBarAfterPost();
    void TBBarBeforeDelete();
    // The audit line of a call saved or deleted.
    void callAudit(const QString& stay, bool deleted);
    // The automatic exit of the current line: written, moved with the line, or deleted.
    enum class ExitOp { Inserir, Atualizar, Excluir };
    void OperEstoq(ExitOp operacao);
    // The line of an automatic exit the stock window changed (quantity) or deleted, and its
    // stay's consumption total, inside the caller's transaction.
    void OperBar(qint64 barControle, double quantidade, bool excluir);
    // An open stay's totals from its lines (storeLineTotals), inside the caller's transaction; a
    // closed stay keeps its billed totals.
    void StoreBarTotal(const QString& stay);
    // The same for the stay's pending items and advances, after a billing delete took some.
    void StoreAdvanceTotals(const QString& stay);
    // A reservation's figures from its own lines, after a billing delete took some.
    void StoreReservationTotals(const QString& reservation);

    // ---- what a write of a stay's line rests on (frontdesk/charges/ChargeRules.cpp)
    // The stay the editing context read: its code, whether it was open and the room holding it
    // then. None while the context is a reservation or a stay not saved yet.
    struct StayAsRead {
        QString stay;
        bool open = true;
        QString room;
    };
    std::optional<StayAsRead> stayAsRead() const;
    // Inside the rule's transaction of a line of `stay` (ds): the stay is still as the window read
    // it (open and held by its room, or closed and still there). Otherwise the transaction is
    // rolled back, the user is told what changed and the write stops (qv::db::abort).
    void checkStayAsRead(qv::db::Dataset& ds, const QString& stay);
    // Inside the rule's transaction of an edited line (ds) of `table`: the line is still as the
    // window read it, found by its number `key`. A line changed or deleted at another
    // workstation raises RecordChanged or RecordDeleted (the rule's transaction is rolled back
    // and the error handler tells the user), so that nothing follows a line that is gone.
    void lineAsRead(qv::db::Dataset& ds, const char* table, const char* key);
    // What another workstation did to a stay, as the user is told it; empty for an open stay.
    static QString stayChangedMessage(qv::frontdesk::ledger::StayState now);
    // Inside the rule's transaction of a line of `stay` about to be written as `line`: a line whose
    // amount, or a money figure of its stay with it, would pass the limit of a typed amount (or go
    // further past it) is refused: the rule undone (ds, when given), the user told the field typed
    // (`label`, as the window labels it), and the write stopped (qv::db::abort).
    void checkStayLimit(qv::db::Dataset* ds, const QString& stay,
                        const qv::frontdesk::ledger::LineDraft& line, const QString& label);
    // "The value of the field "<label>" would take this stay's totals past the limit of
    // 999,999,999.99", translated.
    static QString beyondLimitMessage(const QString& label);
    // Inside the rule's transaction of a line of `stay` about to be deleted (`line` names it, with
    // `removed`): a money figure of the stay that the delete would take past the limit (or further
    // past it) refuses it, naming what was deleted (`what`, see deletedLine).
    void checkDeleteLimit(qv::db::Dataset* ds, const QString& stay,
                          const qv::frontdesk::ledger::LineDraft& line, const QString& what);
    // A line as a delete names it: its kind (a phrase, translated here), its description when
    // it has one, and its amount.
    static QString deletedLine(const QString& kind, const QString& description, double amount);
    // The stay's totals from its lines of the kind `lines` holds (the other kinds' totals as
    // stored), inside the line's transaction; the windows of this workstation on that stay take
    // the stored values.
    void storeLineTotals(const QString& stay, const qv::db::Dataset& lines);

    // Which list of PAGPEND is shown: the advances (true) or the pending items (false); none
    // outside those windows (a new line is then pending).
    void setPagPendList(std::optional<bool> advances);
    std::optional<bool> pagPendList() const;
    void TBAcreDescNewRecord();
    void TBAcreDescBeforePost();
    void TBPagPendNewRecord();
    void DsTBPagPendUpdateData();
    void TBPagPendBeforePost();
    void TBPagPendCalcFields(qv::db::Dataset& ds);
    // The payment-method picker of a line: CODFPAGTO the method chosen, or emptied.
    bool SelFPagtoPagPend();

private:
    // The code a line of the editing context carries (CODENTRADA or, for a reservation,
    // CODRESERVA) written into the line being saved.
    void lineOwner(qv::db::Dataset& ds);
    void lineAudit(qv::db::Dataset& ds, bool deleted);
    // After a line's delete, before its commit: the stay's totals (a failure rolls all back).
    void deletedLineTotals(qv::db::Dataset& ds);
    DMFrontDesk& desk();
    const DMFrontDesk& desk() const;
    Charges* m_charges = nullptr;

protected:
    DeskCharges() = default;
    ~DeskCharges();
};
