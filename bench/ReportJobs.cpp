// The reports' costs: the availability report's busy-room step on a hotel of many bookings,
// against one bare SELECT reading every booking's room, start and end; and the guest card with
// an unbroken 4,000-character remark against the same card with 4,000 characters of words.
#include <QDateTime>
#include <cstdio>

#include "Jobs.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "shell/TDM.h"

namespace bench {

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Reservations up to `total`, spread over the rooms and three years, a tenth cancelled.
void moreReservations(qv::db::Connection& c, int rooms, int total) {
    const int have = int(c.scalar(u8("SELECT COUNT(*) FROM RESERVAS")).toLongLong());
    qv::db::Transaction t(c);
    qv::db::Statement st(c, u8("INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO, "
                               "RES_CODHOSPEDE, RES_DATAENTRADA, RES_DATASAIDA, RES_HORAENTRADA, "
                               "RES_HORAPREVISAO, RES_CODFPAGTO, Ativa, Usada) VALUES (?, ?, ?, ?, "
                               "?, '14:00:00', '12:00:00', '000001', ?, 0)"));
    const QDate start = qv::sys::Clock::today().addDays(-700);
    for (int i = have + 1; i <= total; ++i) {
        const QDate in = start.addDays((i * 7) % 1100);
        st.reset();
        st.bindAll({code6(900000 + i), code6(1 + i % rooms), code6(1 + i % 1000),
                    in.toString(Qt::ISODate), in.addDays(1 + i % 5).toString(Qt::ISODate),
                    i % 10 ? 1 : 0});
        st.step();
    }
    t.commit();
}

}  // namespace

void reportJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    qv::db::Connection& c = dm.IBD.connection();
    std::unique_ptr<TListReport> own;
    if (!qv::hasPart<TListReport>()) own = std::make_unique<TListReport>();

    // ---- availability: the rooms busy in a period of two days
    moreReservations(c, ctx.shape.rooms, 50000);
    const int bookings =
        int(c.scalar(u8("SELECT (SELECT COUNT(*) FROM RESERVAS) + (SELECT COUNT(*) FROM "
                        "ENTRAHOSPEDE)"))
                .toLongLong());
    CompReports& comp = qv::part<CompReports>();
    const QDateTime from(qv::sys::Clock::today().addDays(3), QTime(12, 0));
    const QDateTime to = from.addDays(2);
    auto bare = bareConnection(ctx.file);
    qv::db::Statement floor(
        *bare,
        u8("SELECT RES_CODAPARTAMENTO, RES_DATAENTRADA, RES_HORAENTRADA, RES_DATASAIDA, "
           "RES_HORAPREVISAO FROM RESERVAS UNION ALL SELECT ENT_CODAPARTAMENTO, ENT_DATAENTRADA, "
           "ENT_HORAENTRADA, ENT_PREVISAO, ENT_HORAPREVISAO FROM ENTRAHOSPEDE"),
        qv::db::Statement::Reuse::Yes);
    int busy = 0;
    run.run(
        u8("availability busy rooms"),
        QStringLiteral("%1 rooms, %2 bookings").arg(ctx.shape.rooms).arg(bookings),
        [&](int) { busy = int(comp.QuartosOcupados(from, to).size()); },
        [&](int) {
            floor.reset();
            int cells = 0;
            while (floor.step())
                for (int i = 0; i < 5; ++i) cells += floor.value(i).isValid();
        },
        u8("at most 5x: one SELECT of every booking's room, start and end"));
    std::printf("  busy rooms in the period: %d\n", busy);

    // ---- the guest card: a remark of one unbroken word against one of words
    const QString unbroken(4000, QLatin1Char('W'));
    QString words;
    while (words.size() < 4000) words += u8("palavra ");
    words.truncate(4000);
    {
        qv::db::Transaction t(c);
        c.exec(u8("UPDATE HOSPEDE SET HOS_OBSERVACAO = ? WHERE HOS_CODHOSPEDE = ?"),
               {unbroken, code6(1)});
        c.exec(u8("UPDATE HOSPEDE SET HOS_OBSERVACAO = ? WHERE HOS_CODHOSPEDE = ?"),
               {words, code6(2)});
        t.commit();
    }
    TListReport& lr = qv::part<TListReport>();
    DMReports& rel = qv::part<DMReports>();
    dm.TBHosp.open();
    const auto card = [&](int guest) {
        return Side{[&](int) { lr.Gera(u8("RBFichHosp")); },
                    [&dm, &rel, guest](int) {
                        dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), code6(guest));
                        rel.FichHospSQL();
                    }};
    };
    run.run(u8("guest card, 4,000-character remark"), u8("unbroken vs words"), card(1), card(2),
            u8("at most 3x: the same card with 4,000 characters of words"));
    dm.TBHosp.close();
}

}  // namespace bench
