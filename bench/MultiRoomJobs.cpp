// The multi-room window's "Validar Todos" on 20 check-in rows: one transaction with a savepoint
// per row (the situation read again, the stay priced and inserted, its room occupied) and the
// notice to the other workstations, against one bare transaction of 20 check-ins, each inserting
// one stay and updating its room, through the engine's C API on the same encrypted file.
#include <QDateTime>
#include <cstdio>

#include "Jobs.h"
#include "data/network/DMNetwork.h"
#include "frontdesk/multiroom/MultiRoomRules.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace mr = qv::frontdesk::multiroom;

// Sets up one category, one package, a payment method and 40 free rooms, then times two sides that
// each check in 20 stays on their own half of the rooms. The program side runs each row through
// the multi-room rules in one outer transaction, gives each row its own nested transaction, and
// sends the station notice before the outer commit. The bare side writes the stay and room rows
// directly through the raw handle. Each side's last callable frees its half, and the saved rows
// and the connection's commit count become the result's note.
void multiRoomJobs(Context& ctx) {
    constexpr int kRows = 20;
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    RawDb bare(ctx.file);
    qv::db::Connection& c = dm.IBD.connection();
    c.exec(
        QStringLiteral("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA)"
                       " VALUES ('BENCHM', 'Bench')"));
    c.exec(QStringLiteral(
        "INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, PCT_ATEPESSOAS,"
        " PCT_VALORDIARIA2, PCT_HORADIARIA, PCT_VALOREXTRA, PCT_COBRVLREXTRA)"
        " VALUES ('BENCHM', 'Bench', 120, 2, 160, '12:00:00', 0, 0)"));
    // The key the engine gave the package just inserted; both sides price their stays with it, as
    // row.package and as ENT_CODPACOTE.
    const qint64 pacote = c.lastInsertRowId();
    c.exec(
        QStringLiteral("INSERT OR IGNORE INTO ACADFPGT (CODIGO, NOME) VALUES ('BENCH1', 'Bench')"));
    // 2 * kRows = 40 rooms with codes zero-padded to four digits, BM0000 to BM0039, and labels M-0
    // to M-39.
    for (int i = 0; i < 2 * kRows; ++i)
        c.exec(QStringLiteral("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO,"
                              " APA_CODCATEGORIA, APA_SITUACAO) VALUES (?, ?, 'BENCHM', 'LIVRE')"),
               {QStringLiteral("BM%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("M-%1").arg(i)});

    const QDateTime now = qv::sys::Clock::now();
    // Check-in at 14:00 today, in milliseconds since midnight: 14 * 3,600,000 = 50,400,000.
    const qv::frontdesk::Instant at{now.date().toJulianDay(), 14 * 3'600'000};
    // Departure two days later at 11:00 (39,600,000 ms), the same times the bare side writes as
    // '14:00:00' and '11:00:00'.
    const qv::frontdesk::Instant until{at.day + 2, 11 * 3'600'000};
    // The program's rooms BM0000..BM0019, the floor's BM0020..BM0039.
    const auto room = [](int side, int i) {
        // Side 1, row 5 gives 1 * 20 + 5 = 25, so "BM0025".
        return QStringLiteral("BM%1").arg(side * kRows + i, 4, 10, QLatin1Char('0'));
    };
    // Deletes every stay on the side's 20 rooms and sets each room back to LIVRE with no entry,
    // all in one transaction. Each run then finds its rooms free, and each reset costs one commit.
    const auto freeRooms = [&](int side) {
        qv::db::Transaction t(c);
        for (int i = 0; i < kRows; ++i) {
            const QString r = room(side, i);
            c.exec(QStringLiteral("DELETE FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO = ?"), {r});
            c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE',"
                                  " APA_CODENTRADA = NULL WHERE APA_CODAPARTAMENTO = ?"),
                   {r});
        }
        t.commit();
    };
    // Counts rows, over every program run, whose validation succeeded and also wrote.
    int saved = 0;
    // The baseline for the commits counted in the note, which include those of freeRooms.
    const quint64 commits0 = c.commits();
    const Result r = run.run(
        QStringLiteral("multi-room Validar Todos, 20 check-in rows"), ctx.shape.label(),
        Side{[&](int) {
                 qv::db::Transaction t(c);
                 for (int i = 0; i < kRows; ++i) {
                     mr::Row row;
                     row.room = room(0, i);
                     row.guest = code6(1 + i);
                     row.payMethod = QStringLiteral("BENCH1");
                     row.package = pacote;
                     row.entry = at;
                     row.exit = until;
                     // One nested transaction per row; it is committed only for a row that
                     // validated and wrote.
                     qv::db::Transaction sp(c);
                     bool wrote = false;
                     // ok alone is not enough: a row that passes but writes nothing is neither
                     // committed nor counted.
                     if (mr::validateRow(c, mr::Mode::CheckIn, row, at, wrote).ok && wrote) {
                         sp.commit();
                         ++saved;
                     }
                 }
                 // The notice goes out inside the outer transaction, before its commit.
                 qv::part<DMNetwork>().RedeAvisaEstacoes();
                 t.commit();
             },
             {},
             [&](int) { freeRooms(0); }},
        Side{[&](int run) {
                 // BEGIN IMMEDIATE takes the write lock at the start rather than at the first
                 // write.
                 bare.exec(QStringLiteral("BEGIN IMMEDIATE"));
                 for (int i = 0; i < kRows; ++i) {
                     // The stay code comes from the run index, so runs do not repeat it: run 2,
                     // row 3 gives 2 * 20 + 3 = 43, so "F00043".
                     const QString code =
                         QStringLiteral("F%1").arg(run * kRows + i, 5, 10, QLatin1Char('0'));
                     // Fixed prices: a daily rate of 120 over two days gives the 240 written as
                     // subtotal, totals and pending amount.
                     bare.exec(
                         QStringLiteral(
                             "INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO,"
                             " ENT_CODHOSPEDE, ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_PREVISAO,"
                             " ENT_HORAPREVISAO, ENT_VALORDIARIA, ENT_VLRNORMAL, ENT_QTDEXTRA,"
                             " ENT_VLREXTRA, ENT_SUBTOTAL, ENT_DESCACRESC, ENT_TOTALBAR,"
                             " ENT_TOTALLIGACAO, ENT_TOTALDIARIA, ENT_TOTALGERAL,"
                             " ENT_DESCACRESCGERAL, ENT_TOTALPAGO, ENT_QTDPAGANTES,"
                             " ENT_FORMAPAGAMENTO, ENT_PENDENCIAS, ENT_CODFPAGTO, ENT_CODPACOTE)"
                             " VALUES (?, ?, ?, ?, '14:00:00', ?, '11:00:00', 120, 120, 0, 0,"
                             " 240, 0, 0, 0, 240, 240, 0, 0, 1, 3, 240, 'BENCH1', ?)"),
                         {code, room(1, i), code6(1 + i), qv::frontdesk::isoDate(at.day),
                          qv::frontdesk::isoDate(until.day), pacote});
                     // Occupies the room with the code of the stay just inserted.
                     bare.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO',"
                                              " APA_CODENTRADA = ? WHERE APA_CODAPARTAMENTO = ?"),
                               {code, room(1, i)});
                 }
                 bare.exec(QStringLiteral("COMMIT"));
             },
             {},
             [&](int) { freeRooms(1); }});
    // r is const, so the note is set on a copy.
    Result copy = r;
    run.setNote(copy,
                QStringLiteral("%1 row(s) saved per run, %2 commit(s) per run with its set-up")
                    .arg(double(saved) / (run.runs() + 1))
                    .arg(double(c.commits() - commits0) / (run.runs() + 1)));
}

}  // namespace bench
