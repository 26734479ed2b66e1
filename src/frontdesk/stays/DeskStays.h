#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "data/registers/DMRegisters.h"
#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/AmountEdits.h"
#include "frontdesk/stays/StayTotals.h"

class QWidget;

namespace qv::db {
class Connection;
class Dataset;
class Field;
}  // namespace qv::db

namespace qv::frontdesk {
// A take-over undone inside the caller's transaction: the companions the stay's provisional key
// `key` took from the reservation go back to it, and the copies of its lines go.
void giveBackReservation(qv::db::Connection& c, const QString& key, const QString& reserva);
}  // namespace qv::frontdesk

// The front desk's stays, a part of DMFrontDesk: the totals of the open stay (TBEntr), the stay
// being closed (TBFechEntr) and the reservation (TBRes) through the totals engine; the record
// rules of the open stay and its pickers; the room and reservation state a stay changes; the
// provisional keys of records not saved yet; the sums of a record's lines and the amount edits
// they drive. Sources: stays/StayFields.cpp (totals), stays/StayRules.cpp (record rules, rooms,
// keys), stays/LineSums.cpp (sums and amount edits).
//
// A save, abandon, delete or cancel of a stay is one transaction: the stay, its lines, the rows
// re-keyed to it, its room, its reservation flag, the audit line and the notices to the other
// workstations are committed once, or nothing is.
class DeskStays : public virtual DeskContext {
public:
    DeskStays(const DeskStays&) = delete;
    DeskStays& operator=(const DeskStays&) = delete;

    // ---- totals: the field handlers call the engine and write back what it changed, without
    // firing again. Sender is the field whose change runs the pass.
    void TBEntrENT_TOTALGERALChange(qv::db::Field& Sender);
    void TBFechEntrENT_TOTALGERALChange(qv::db::Field& Sender);
    void TBResRES_TOTALGERALChange(qv::db::Field& Sender);
    // The amount due typed: the amount paid moves so that it is left owed.
    void TBEntrENT_PENDENCIASChange(qv::db::Field& Sender);
    void TBFechEntrENT_PENDENCIASChange(qv::db::Field& Sender);
    void TBResRES_PENDENCIASChange(qv::db::Field& Sender);
    // A pass over the open stay and over the reservation (normalisation included).
    void EntrProcessaDados();
    void ResProcessaDados();
    // A pass over a record being edited (nothing when it is not): every derived field follows the
    // inputs. `changed` is the field whose change runs it, if any.
    void recomputeTotals(qv::frontdesk::StayTwin twin,
                         std::optional<qv::frontdesk::StayField> changed = {});
    // The engine's input for the record as it stands: its fields and its package (the package
    // with its PCT_CODPACOTE in its room's category).
    qv::frontdesk::StayTotalsInput totalsInput(qv::frontdesk::StayTwin twin) const;
    // Typed totals become lines, inside the record's save (its transaction open): a surcharge/
    // discount, pending or advance total the user typed while its edit was editable is kept as
    // the record's single line of that kind (inserted, updated, or deleted for 0). A total not
    // typed, or one whose record has two or more lines by now, takes the sum of the lines. `code`
    // is the record's code as saved. A reservation counts only its own lines (no CODENTRADA).
    void syncTypedTotals(qv::frontdesk::StayTwin twin, const QString& code);

    // ---- the open stay's record rules (TDM.TBEntr)
    // Validation before the save: room, guest, package, payment method and the reservation
    // clash. A failed check tells the user and runs its picker or clears the field.
    void DsTBEntrUpdateData();
    // The clash messages of a new stay of `guest` in `room` over [start, end]: the room's active,
    // unused reservations of other guests by the exact rule, in their order.
    QStringList reservationClashes(const QString& room, const QString& guest,
                                   const qv::frontdesk::Instant& start,
                                   const qv::frontdesk::Instant& end);
    // The first of them for the stay record as typed, read inside the save's write lock.
    std::optional<QString> clashInsideLock();
    void TBEntrBeforePost();
    void TBEntrAfterPost();
    void TBEntrBeforeCancel();
    // After a cancel of a stay or a reservation: the rows of an abandoned new record go, then
    // every companion and line linked to neither a stay nor a reservation.
    void TBResAfterCancel(qv::db::Dataset& ds);
    void TBEntrBeforeDelete();
    void TBEntrAfterScroll();
    // New stay or reservation: no package is offered until a room is chosen; the record gets the
    // provisional key its linked rows carry until it is saved.
    void TBResNewRecord(qv::db::Dataset& ds);
    // Run between a stay's validation and its save's transaction, where another workstation may
    // take the room meanwhile (tests let one do so).
    std::function<void()> BeforeStayLock;

    // ---- pickers of the stay record (and the room picker of the reservation)
    void SelApartEntr();
    void SelHospEntr();
    void SelPacoteEntr();
    void SelFPagtoEntr();
    void SelApartRes();

    // ---- room and reservation state (TDM.OcupaApartamento, LibApart, LibRes, CancelEntr)
    // Inside the caller's transaction: the room becomes the stay's, the
    // reservation (when given) is marked used, every other room holding the stay is freed. A
    // room another stay holds, or a reservation another workstation used or cancelled, throws
    // qv::frontdesk::Refusal with the message to tell once the caller has rolled back.
    void OcupaApartamento(const QString& reserva, const QString& entrada,
                          const QString& apartamento);
    // Frees the room of the board's row (main window active) or of the stay record, when it
    // still holds that stay.
    void LibApart();
    // Marks the reservation of the board's row (main window active) or of the stay record not
    // used.
    void LibRes();
    // Cancels the stay of the board's row (main window active) or the stay record.
    void CancelEntr();
    // The cancellation of one stay inside the caller's transaction: the cancel cascade, and every
    // room holding the stay freed.
    void cancelStay(const QString& stay);

    // ---- provisional keys
    // The code that rows linked to the record carry: its own code, or, for a record not saved
    // yet, its provisional key ("~" and five letters or digits; never all digits, so that
    // Maximo ignores it). Empty when no record is being edited.
    QString linkCode(qv::frontdesk::StayTwin twin) const;
    // Provisional keys left by a workstation that stopped while editing: cleared when no other
    // workstation is counted (at every opening of the database).
    void clearStaleKeys();

    // ---- sums of a record's lines, by the editing context (none in another context)
    struct LineSum {
        double total = 0;  // money at the cent (the one reader of lines, StayLedger)
        qint64 count = 0;
    };
    struct AcreDescSum {
        LineSum acre, desc;
        double net() const;  // surcharges - discounts
    };
    std::optional<LineSum> CalcBar();  // consumption of the stay
    std::optional<LineSum> CalcLig();  // calls of the stay
    std::optional<AcreDescSum> CalcAcreDesc();
    std::optional<LineSum> CalcPagPend();
    std::optional<LineSum> CalcPagAdiant();
    // The same for a record of a twin with a code.
    LineSum lineSum(qv::frontdesk::StayTwin twin, const QString& code,
                    qv::frontdesk::LineKind kind) const;
    AcreDescSum acreDescSum(qv::frontdesk::StayTwin twin, const QString& code) const;
    // The sum written into the record of the context (the open stay only for consumption and
    // calls); the edit of the total follows its lines.
    void CalcBarProcess();
    void CalcLigProcess();
    void CalcAcreDescProcess();
    void CalcPagPendProcess();
    void CalcPagAdiantProcess();

    // ---- amount edits (TDM.CalcEdit, CalcEditMod, EditValorFontColor)
    // Every total of the record of the context from its lines, the typed-total edits editable
    // while their record has at most one line of their kind, and the balance in step.
    void CalcEdit();
    // The typed-total edit of `module` ("CalcAcreDesc", "CalcPagPend", "CalcPagAdiant") in the
    // window of `ctx` becomes read-only with two or more lines (a + c lines of either type for the
    // surcharges and discounts), editable otherwise, and takes its colour.
    void CalcEditMod(const QString& module, const QString& ctx, qint64 a, qint64 c = 0);
    // Font colour (83, 83, 83) while the edit is read-only, the window text colour otherwise.
    void EditValorFontColor(QWidget* edit);

protected:
    DeskStays() = default;
    ~DeskStays() = default;

private:
    // The other parts write the records quietly and share the provisional keys.
    friend class DMFrontDesk;
    friend class DeskCharges;
    friend class DeskReservations;
    friend class DeskCheckInOut;
    void bindTotals();
    void bindStayRules();
    void totalsChanged(qv::frontdesk::StayTwin twin, qv::db::Field& sender);
    void dueChanged(qv::frontdesk::StayTwin twin, qv::db::Field& sender);
    void dueValidate(qv::frontdesk::StayTwin twin, const QVariant& value);
    void writeBack(qv::frontdesk::StayTwin twin, const qv::frontdesk::StayTotals& out);
    // Writes a field of a record without running its handlers.
    void quietSet(qv::frontdesk::StayTwin twin, const QString& column, const QVariant& value);
    // Writes a total of the record of a twin (edit state first); its handlers run.
    void writeTotal(qv::frontdesk::StayTwin twin, qv::frontdesk::StayField field, double value,
                    bool evenWhenEqual = false);
    // A typed total of the record of the context from its lines; its edit follows them.
    void totalFromLines(qv::frontdesk::LineKind kind);
    void recordSaved();
    // How the record of a twin takes back what was typed after a failed save (any failure): a
    // new record keeps its provisional key, the values go back without their handlers, the
    // totals are recomputed.
    DMRegisters::Retomada typedKept(qv::frontdesk::StayTwin twin);
    void releaseKey(qv::frontdesk::StayTwin twin, const QString& key);
    QString newKey() const;
};
