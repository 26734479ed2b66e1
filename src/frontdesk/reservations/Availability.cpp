// "Verificar Disponibilidade": whether the selected room is free for a period, and the offer to
// reserve it for that period.
#include "data/DMData.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/stays/Clash.h"
#include "frontdesk/stays/RoomState.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;
using namespace qv::frontdesk;

namespace {

// The day is the Julian day number and the time is milliseconds since midnight, so 10:30 becomes
// 37,800,000.
Instant instantOfDateTime(const QDateTime& at) {
    return {at.date().toJulianDay(), at.time().msecsSinceStartOfDay()};
}

// The room's state now: free, or occupied until its stay's expected exit (or past it), then its
// cleaning indicator.
QString presentState(qv::db::Connection& c, const BoardRoom& b) {
    // Stays empty when the room is occupied but no stay is found or its expected exit can't be
    // read; only the cleaning phrase then follows.
    QString state;
    if (b.situacao != rooms::kOcupado) {
        state = lang(QStringLiteral(" Livre"));
    } else if (const QString stay = rooms::stayIn(c, b.room); !stay.isEmpty()) {
        qv::db::Statement st(c, QStringLiteral("SELECT ENT_PREVISAO, ENT_HORAPREVISAO FROM "
                                               "ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"));
        st.bind(1, stay);
        if (st.step())
            if (const auto exit = instantOf(st.value(0), st.value(1))) {
                // Both sides are compared by the minute, and the test is strict, so an exit in the
                // current minute already reads as overdue.
                const Instant now = instantOfDateTime(qv::sys::Clock::now()).toMinute();
                state = exit->toMinute() > now
                            ? lang(QStringLiteral(" Ocupado até às ")) + momentText(*exit)
                            : lang(QStringLiteral(" com Ocupação Vencida às ")) + momentText(*exit);
            }
    }
    // Only a cleaning value of 1 reads as activated; any other value, null included, reads as
    // deactivated.
    return state + (b.cleaning == 1 ? lang(QStringLiteral(" e o Modo de Limpeza está Ativado"))
                                    : lang(QStringLiteral(" e o Modo de Limpeza está Desativado")));
}

}  // namespace

void ReservationCommands::DisponibilidadeExecute() {
    front().runDeskCommand(
        QStringLiteral("MDisponibilidade"),
        QStringLiteral("Acessou o botão \"Verificar Disponibilidade\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) {
            // The period dialog works over MDateTime, which is opened only if it is closed and is
            // closed once both ends are read.
            DMData& data = qv::part<DMData>();
            qv::db::MemTable& periodo = data.MDateTime;
            if (!periodo.active()) periodo.open();
            const bool chosen = qv::part<CompReports>().DateTimeDialog();
            const QDateTime p1 = qv::part<DMReports>().InicioPeriodo();
            const QDateTime p2 = qv::part<DMReports>().FimPeriodo();
            periodo.close();
            // A cancelled dialog or an invalid end says nothing and offers nothing.
            if (!chosen || !p1.isValid() || !p2.isValid()) return;

            qv::db::Connection& c = data.IBD.connection();
            const Instant from = instantOfDateTime(p1), to = instantOfDateTime(p2);
            const QString room = lang(QStringLiteral("O apartamento ")) + b.number;
            // Names the first clashing booking's start and end, so the user sees one period even
            // when several clash.
            const auto said = [&](const QString& what, const clash::Booking& first) {
                MessageDlgTraduz(room + what + momentText(first.start) +
                                     lang(QStringLiteral(" até ")) + momentText(first.end) +
                                     QStringLiteral("!"),
                                 mtInformation, mbOKOnly);
            };
            // A stay counts to its real exit once closed, to its expected exit while open.
            const auto stays = clash::overlappingStays(c, b.room, from, to, clash::StayScope::All);
            // Stays are tested before reservations, so a room both occupied and reserved in the
            // period is reported as occupied.
            if (!stays.isEmpty()) {
                said(lang(QStringLiteral(" está ocupado no período de ")), stays.first());
                return;
            }
            const auto reservations = clash::overlappingReservations(c, b.room, from, to);
            if (!reservations.isEmpty()) {
                said(lang(QStringLiteral(" está reservado no período de ")), reservations.first());
                return;
            }
            // The question is reached only when nothing overlaps, and it adds the room's present
            // state as read now, not in the period.
            const QString question =
                room + lang(QStringLiteral(" está disponível para reserva no período de ")) +
                momentText(from) + lang(QStringLiteral(" até ")) + momentText(to) +
                lang(QStringLiteral(", atualmente está")) + presentState(c, b) +
                lang(QStringLiteral(". Gostaria de reservar este apartamento agora?"));
            // Yes opens a reservation for exactly the period chosen, passing the original
            // date-times rather than the minute instants.
            if (MessageDlgTraduz(question, mtConfirmation, mbYesNo) == mrYes)
                reservar(std::make_pair(p1, p2));
        });
}
