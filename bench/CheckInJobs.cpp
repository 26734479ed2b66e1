// A check-in at hotel scale: the save of a new stay in a free room, and of one that took over a
// reservation with two companions, a discount and an advance (the stay, its room, the
// reservation's flag, the re-keyed rows, the audit line and the notice to a second counted
// workstation, one commit), against the stay's row inserted raw and committed on the same
// encrypted file; a free room's save also against one bare commit of a single-row UPDATE, and
// against its own writes replayed raw in one transaction.
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

#include "Jobs.h"
#include "data/network/Notices.h"
#include "frontdesk/DMFrontDesk.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace {
double accessLogMs = 0;
}  // namespace

double takeAccessLogMs() {
    const double ms = accessLogMs;
    accessLogMs = 0;
    return ms;
}

void asBenchUser(TDM& dm, TComponentes& comp, qv::db::Connection& c) {
    dm.CtrlUserActive = true;
    comp.UserLoginHook = [] { return QStringLiteral("bench"); };
    comp.UserNameHook = [] { return QStringLiteral("Bench"); };
    comp.UserLogHook = [&c](const QString& text, int level) {
        QElapsedTimer t;
        t.start();
        c.exec(QStringLiteral("INSERT INTO UCTabLog (APPLICATIONID, IDUSER, MSG, DATA, NIVEL)"
                              " VALUES ('Quarvel', 1, ?, ?, ?)"),
               {text.left(250), qv::sys::Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")),
                level});
        accessLogMs += double(t.nsecsElapsed()) / 1e6;
    };
}

void checkInJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    TComponentes& comp = Componentes();
    qv::db::Connection& c = dm.IBD.connection();
    {
        auto other = bareConnection(ctx.file);
        qv::notices::countStations(*other, QStringLiteral("BE0C0003"), qv::sys::Clock::now());
    }
    RawDb bare(ctx.file);

    // A room of its own, free, with its category's package, a payment method and a user's log.
    c.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS UCTabLog (APPLICATIONID VARCHAR(250),"
                       " IDUSER INTEGER, MSG VARCHAR(250), DATA VARCHAR(14), NIVEL INTEGER)"));
    c.exec(
        QStringLiteral("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA)"
                       " VALUES ('BENCH1', 'Bench')"));
    c.exec(
        QStringLiteral("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO,"
                       " APA_CODCATEGORIA, APA_SITUACAO) VALUES ('BENCH1', 'B-1', 'BENCH1',"
                       " 'LIVRE')"));
    c.exec(QStringLiteral(
        "INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, PCT_ATEPESSOAS,"
        " PCT_VALORDIARIA2, PCT_HORADIARIA, PCT_VALOREXTRA, PCT_COBRVLREXTRA)"
        " VALUES ('BENCH1', 'Bench', 120, 2, 160, '12:00:00', 0, 0)"));
    const qint64 pacote = c.lastInsertRowId();
    c.exec(
        QStringLiteral("INSERT OR IGNORE INTO ACADFPGT (CODIGO, NOME) VALUES ('BENCH1', 'Bench')"));
    asBenchUser(dm, comp, c);

    const QDateTime now = qv::sys::Clock::now();
    const QString today = now.date().toString(Qt::ISODate);
    const QString tomorrow = now.date().addDays(2).toString(Qt::ISODate);
    for (qv::db::Dataset* ds : std::initializer_list<qv::db::Dataset*>{
             &dm.TBHosp, &dm.TBFPagto, &dm.TBPacotes, &dm.QryApart, &dm.TBApart, &dm.TBAcreDesc,
             &dm.TBPagPend, &dm.TBRes})
        ds->open();
    dm.TBEntr.setFilter(QStringLiteral("ENT_HORASAIDA is NULL"));
    dm.TBEntr.setFiltered(true);
    dm.TBEntr.open();
    QString reserva;
    // The room free again for the next run.
    const auto freeRoom = [&](int) {
        const QString stay = c.scalar(QStringLiteral("SELECT APA_CODENTRADA FROM APARTAMENTO"
                                                     " WHERE APA_CODAPARTAMENTO = 'BENCH1'"))
                                 .toString();
        if (stay.isEmpty()) std::printf("  (the check-in was not saved)\n");
        qv::db::Transaction t(c);
        c.exec(
            QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE',"
                           " APA_CODENTRADA = NULL WHERE APA_CODAPARTAMENTO = 'BENCH1'"));
        c.exec(QStringLiteral("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = ?,"
                              " ENT_HORASAIDA = '23:59:00' WHERE ENT_CODENTRADA = ?"),
               {today, stay});
        t.commit();
        dm.TBEntr.refresh();
    };
    // One bare transaction of one row, as a desk's least commit.
    const Side update{[&](int) {
        bare.exec(QStringLiteral("BEGIN IMMEDIATE"));
        bare.exec(
            QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO ="
                           " COALESCE(APA_MANUTENCAO, 0) WHERE APA_CODAPARTAMENTO = 'BENCH1'"));
        bare.exec(QStringLiteral("COMMIT"));
    }};
    // The stay's row inserted raw in one transaction, with the values a check-in gives it; taken
    // out again after each run, untimed.
    const Side floor{
        [&](int) {
            bare.exec(QStringLiteral("BEGIN IMMEDIATE"));
            bare.exec(QStringLiteral("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA,"
                                     " ENT_CODAPARTAMENTO, ENT_CODHOSPEDE, ENT_CODFPAGTO,"
                                     " ENT_CODPACOTE, ENT_DATAENTRADA, ENT_HORAENTRADA,"
                                     " ENT_PREVISAO, ENT_HORAPREVISAO, ENT_VALORDIARIA,"
                                     " ENT_QTDNORMAL, ENT_VLRNORMAL, ENT_QTDEXTRA, ENT_VLREXTRA,"
                                     " ENT_SUBTOTAL, ENT_DESCACRESC, ENT_QTDDIARIA, ENT_TOTALBAR,"
                                     " ENT_TOTALLIGACAO, ENT_TOTALDIARIA, ENT_TOTALGERAL,"
                                     " ENT_DESCACRESCGERAL, ENT_TOTALPAGO, ENT_QTDPAGANTES,"
                                     " ENT_FORMAPAGAMENTO, ENT_PENDENCIAS) VALUES ('F00001',"
                                     " 'BENCH1', ?, 'BENCH1', ?, ?, '00:00:00', ?, '12:00:00',"
                                     " 120, 1, 120, 0, 0, 120, 0, 1, 0, 0, 120, 120, 0, 0, 1, 0,"
                                     " 0)"),
                      {code6(1), pacote, today, tomorrow});
            bare.exec(QStringLiteral("COMMIT"));
        },
        {},
        [&](int) {
            bare.exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = 'F00001'"));
        }};
    const Side freeRoomCheckIn{[&](int) { dm.TBEntr.post(); },
                               [&](int) {
                                   dm.TBEntr.append();
                                   const auto set = [&](const char* f, const QVariant& v) {
                                       dm.TBEntr.field(QLatin1String(f)).setValue(v);
                                   };
                                   set("ENT_CODAPARTAMENTO", QStringLiteral("BENCH1"));
                                   set("ENT_CODHOSPEDE", code6(1));
                                   set("ENT_CODFPAGTO", QStringLiteral("BENCH1"));
                                   set("ENT_CODPACOTE", pacote);
                                   set("ENT_DATAENTRADA", now.date());
                                   set("ENT_HORAENTRADA", QTime(0, 0));
                                   set("ENT_PREVISAO", now.date().addDays(2));
                                   set("ENT_HORAPREVISAO", QTime(12, 0));
                               },
                               freeRoom};
    Result vsInsert = run.run(QStringLiteral("check-in save, free room"), ctx.shape.label(),
                              freeRoomCheckIn, floor);
    run.setNote(vsInsert, QStringLiteral("floor: the stay's row inserted raw and committed"));
    run.run(QStringLiteral("check-in save, against a one-row update"), ctx.shape.label(),
            freeRoomCheckIn, update);

    // The same save against its own writes done raw: the statements that changed the file in
    // one save, as the engine ran them, in one transaction, with none of the reads that decided
    // them. The replayed stay and the room are undone after each run, untimed.
    const QStringList writes = writesOf(c.handle(), [&] {
        freeRoomCheckIn.before(0);
        freeRoomCheckIn.timed(0);
    });
    const QString replayed = dm.TBEntr.field(QStringLiteral("ENT_CODENTRADA")).asString();
    freeRoom(0);
    const auto undo = [&](int) {
        bare.exec(QStringLiteral("BEGIN IMMEDIATE"));
        bare.exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"), {replayed});
        bare.exec(
            QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"
                           " WHERE APA_CODAPARTAMENTO = 'BENCH1'"));
        bare.exec(QStringLiteral("COMMIT"));
    };
    undo(0);
    Result own =
        run.run(QStringLiteral("check-in save, against its own writes raw"), ctx.shape.label(),
                freeRoomCheckIn, Side{[&](int) { bare.replay(writes); }, {}, undo});
    run.setNote(own, QStringLiteral("a free room; the floor replays its %1 writing statements")
                         .arg(writes.size()));
    const quint64 commits0 = c.commits();
    const Result r = run.run(
        QStringLiteral("check-in save, reservation taken over"), ctx.shape.label(),
        Side{[&](int) { dm.TBEntr.post(); },
             [&](int i) {
                 // A reservation of the room covering now, its companions and lines.
                 reserva = QStringLiteral("B%1").arg(i + 2, 5, 10, QLatin1Char('0'));
                 qv::db::Transaction t(c);
                 c.exec(QStringLiteral(
                            "INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO,"
                            " RES_CODHOSPEDE, RES_CODPACOTE, RES_CODFPAGTO, RES_DATAENTRADA,"
                            " RES_HORAENTRADA, RES_DATASAIDA, RES_HORAPREVISAO, Ativa, Usada)"
                            " VALUES (?, 'BENCH1', ?, ?, 'BENCH1', ?, '00:00:00', ?, '12:00:00',"
                            " 1, 0)"),
                        {reserva, code6(1), pacote, today, tomorrow});
                 for (int k = 2; k <= 3; ++k)
                     c.exec(QStringLiteral("INSERT INTO ACOMPANHANTES (ACO_CODRESERVA,"
                                           " ACO_CODHOSPEDE) VALUES (?, ?)"),
                            {reserva, code6(k)});
                 c.exec(QStringLiteral(
                            "INSERT INTO ACREDESC (CODRESERVA, DESCRICAO, VALOR, TIPO, DATAHORA)"
                            " VALUES (?, 'Cortesia', 30, 0, ?)"),
                        {reserva, today});
                 c.exec(QStringLiteral(
                            "INSERT INTO PAGPEND (CODRESERVA, DESCRICAO, VALOR, PAGO, DATAHORA)"
                            " VALUES (?, 'Sinal', 100, 1, ?)"),
                        {reserva, today});
                 t.commit();
                 dm.TBEntr.append();
                 dm.TBEntr.field(QStringLiteral("ENT_CODAPARTAMENTO"))
                     .setAsString(QStringLiteral("BENCH1"));
                 qv::part<DMFrontDesk>().takeOverReservation(reserva);
             },
             freeRoom},
        floor);
    Result copy = r;
    run.setNote(
        copy,
        QStringLiteral("%1 commit(s) per run with its set-up; floor: the stay's row inserted raw")
            .arg(double(c.commits() - commits0) / (run.runs() + 1)));
    dm.TBEntr.close();
    dm.TBEntr.setFiltered(false);
    dm.TBEntr.setFilter(QString());
}

}  // namespace bench
