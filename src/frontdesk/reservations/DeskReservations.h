#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/Instant.h"

class DMFrontDesk;

// The front desk's reservations, a part of DMFrontDesk (frontdesk/reservations/
// ReservationRules.cpp): the record rules of the reservation (TDM.TBRes) and of its companions
// (TBAcomps), their pickers, the clash tests against the room's other reservations and open
// stays, and the closings list read again. A reservation's save or delete is one transaction,
// committed by the bindings of bindReservationRules.
class DeskReservations : public virtual DeskContext {
public:
    DeskReservations(const DeskReservations&) = delete;
    DeskReservations& operator=(const DeskReservations&) = delete;

    // Validation before a reservation is saved: room, guest, package, payment method, then the
    // clash with the room's other reservations and its open stays. A failed check tells the user
    // and runs its picker or clears the field; a clash is told once and clears the room.
    void DsTbResUpdateData();
    // The save, one transaction: the clash tests again (another workstation may have booked the
    // room meanwhile), the code, the rows linked to the provisional key re-keyed, typed totals
    // kept as lines and the totals recomputed. A clash, found here or by the validation, stops the
    // save silently after its one message. A commit that fails (another workstation's lock) puts
    // the record back as it was typed.
    void TBResBeforePost();
    void TBResAfterPost();
    // The reservation and what points at it, in the delete's transaction.
    void TBResBeforeDelete();
    void TBResAfterScroll();
    void SelHospRes();
    void SelPacoteRes();
    void SelFPagtoRes();
    // The messages of the clash tests of a reservation from s to e of `room` (its own code
    // `own`), in their order: the clashing reservations, then the open stays it meets.
    QStringList reservationClashes(const QString& room, const QString& own,
                                   const qv::frontdesk::Instant& s,
                                   const qv::frontdesk::Instant& e) const;
    void TBAcompsAfterPost();
    void TBAcompsBeforeDelete();
    // "Selecionar Fechamento": the closings list read again on the closing record.
    void SelEntrFech();
    // Run between a reservation's validation and its save's transaction, where another
    // workstation may book meanwhile (tests let one do so).
    std::function<void()> BeforeReservationLock;

protected:
    DeskReservations() = default;
    ~DeskReservations() = default;

private:
    friend class DMFrontDesk;  // binds the rules
    void bindReservationRules();
    DMFrontDesk& desk();
    const DMFrontDesk& desk() const;

    // The last validation told a clash: that message is the whole answer to the save.
    bool m_clashTold = false;
};
