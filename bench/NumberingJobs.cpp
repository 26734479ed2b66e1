// The number of a new consumption line at 1k / 10k / 100k lines of history: the number taken,
// the line inserted and the commit, on the data module's connection, against one bare one-row
// insert and commit on the same encrypted file. The growth from the smallest to the largest
// history is printed at the end.
#include <QDate>
#include <cstdio>

#include "Jobs.h"
#include "frontdesk/charges/ChargeLines.h"
#include "platform/db/Connection.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace {

// `lines` past lines over closed stays, each with its automatic stock exit.
void history(qv::db::Connection& c, int lines) {
    // The whole history goes into one transaction with one commit.
    qv::db::Transaction t(c);
    // INSERT OR IGNORE leaves an existing product row as it is.
    c.exec(
        QStringLiteral("INSERT OR IGNORE INTO ACADPROD (CODIGO, CODPRODUTO, NOME, SALDO_ATU)"
                       " VALUES ('0000000000001', '000001', 'Bench', 0)"));
    c.exec(
        QStringLiteral("INSERT OR IGNORE INTO PRODUTO (PRO_CODPRODUTO, PRO_PRODUTO,"
                       " PRO_PRECOVENDA, PRO_ESTOQATUAL) VALUES ('000001', 'Bench', 2, 0)"));
    // Prepared once and reused for every line through bind, step and reset.
    qv::db::Statement line(c, QStringLiteral("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA,"
                                             " BAR_CODPRODUTO, BAR_DATA, BAR_QUANTIDADE,"
                                             " BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                                             " VALUES (?, ?, '000001', ?, 1, 2, 2)"));
    qv::db::Statement exit(c, QStringLiteral("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, DATA, TIPO,"
                                             " ORIGEM, QUANTIDADE, BAR_CONTROLE)"
                                             " VALUES ('0000000000001', ?, ?, 'Saida',"
                                             " 'Automática', 1, ?)"));
    // The history starts on a fixed date, so the timed inserts, dated today, come after it.
    const QDate first(2020, 1, 1);
    for (int n = 1; n <= lines; ++n) {
        // The day moves on every 40 lines: n = 85 gives 85 / 40 = 2, so 2020-01-03.
        const QString day = first.addDays(n / 40).toString(Qt::ISODate);
        line.bind(1, n);
        // Eight lines share a stay: n = 17 gives code6(1 + 2) = code6(3).
        line.bind(2, code6(1 + n / 8));
        line.bind(3, day);
        line.step();
        line.reset();
        exit.bind(1, n);
        exit.bind(2, day);
        // The stock exit carries the number of its line.
        exit.bind(3, n);
        exit.step();
        exit.reset();
    }
    // The table the bare side inserts into, created in the same transaction as the history.
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BENCH_PISO (N INTEGER)"));
    t.commit();
}

}  // namespace

// For each size in sizes, builds a new data file, opens the data module on it, adds that many
// history lines, and times numbered inserts against bare inserts. The results are kept in the
// order of sizes.
void numberingJobs(Runner& run, const QList<int>& sizes) {
    std::vector<Result> results;
    for (const int lines : sizes) {
        DataFolder folder;
        makeDataFile(folder, DataShape{100, 20, 0});
        folder.activate();
        TComponentes comp;
        TDM dm;
        dm.DataModuleCreate();
        if (!dm.IBD.connected()) throw std::runtime_error("the data module did not open its file");
        qv::db::Connection& c = dm.IBD.connection();
        // The history is written before the bare connection opens, so that connection sees a
        // finished file.
        history(c, lines);
        auto bare = bareConnection(folder.file());
        // Every timed line goes to one fixed stay code.
        const QString stay = code6(999999);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        results.push_back(run.run(
            QStringLiteral("consumption line number+insert"), QStringLiteral("%1 lines").arg(lines),
            [&](int) {
                // The number is taken and the line inserted inside one transaction, so both fall
                // in one timed commit.
                qv::db::Transaction t(c);
                const qint64 n =
                    qv::frontdesk::charges::nextNumber(c, qv::frontdesk::LineKind::Consumo);
                c.exec(QStringLiteral("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA,"
                                      " BAR_CODPRODUTO, BAR_DATA, BAR_QUANTIDADE,"
                                      " BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                                      " VALUES (?, ?, '000001', ?, 1, 2, 2)"),
                       {n, stay, today});
                t.commit();
            },
            [&](int i) {
                qv::db::Transaction t(*bare);
                // The bare side stores only the run index, one row per run.
                bare->exec(QStringLiteral("INSERT INTO BENCH_PISO (N) VALUES (?)"), {i});
                t.commit();
            }));
        // The bare connection is closed before the data module is destroyed and the folder goes
        // out of scope.
        bare.reset();
        dm.DataModuleDestroy();
    }
    // The growth is printed only with at least two sizes and positive first timings, which keeps a
    // zero out of the divisor. For example, 2 ms at the first size and 3 ms at the last print
    // 1.50x.
    if (results.size() >= 2 && results.front().program > 0 && results.front().floor > 0)
        std::printf("    numbering growth %s -> %s: program %.2fx, floor %.2fx\n",
                    qPrintable(results.front().size), qPrintable(results.back().size),
                    results.back().program / results.front().program,
                    results.back().floor / results.front().floor);
    std::fflush(stdout);
}

}  // namespace bench
