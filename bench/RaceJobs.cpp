// Several front desks on one file, each a process of its own, doing mixed desk work on a few
// shared rooms (so that they meet: a line on a stay another desk is closing, two check-ins of one
// room); what they were refused, raw lock errors, lost writes and the file's consistency. And the
// cost of a consumption line saved with its stay's totals against a bare insert.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "Jobs.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/Consistency.h"
#include "ui/Traduz.h"

namespace bench {

namespace {

// Reads the literal as UTF-8, so accented texts such as "estação" or "Automática" compare as
// written.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Gives each desk its own station name, in four upper-case hex digits: desk 3 gives 0x103, so
// "DE5C0103".
QString deskStation(int desk) {
    return QStringLiteral("DE5C%1").arg(0x100 + desk, 4, 16, QLatin1Char('0')).toUpper();
}

// roomCode(7) gives "D00007"; lineCostJobs uses the first room, D00001, by its literal code.
QString roomCode(int n) {
    return QStringLiteral("D%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Each desk has its own product, so a desk's lines on a shared stay can be counted apart from the
// others: productCode(2) gives "P00002".
QString productCode(int desk) {
    return QStringLiteral("P%1").arg(desk, 5, 10, QLatin1Char('0'));
}

}  // namespace

// Rooms of one category with a package, a payment method and a product for each desk.
void deskHotel(qv::db::Connection& c, int rooms, int desks) {
    // All rows are written between one begin and one commit.
    c.begin();
    c.exec(u8("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES ('DESK01', 'Desk')"));
    c.exec(
        u8("INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, PCT_ATEPESSOAS,"
           " PCT_VALORDIARIA2, PCT_HORADIARIA, PCT_VALOREXTRA, PCT_COBRVLREXTRA)"
           " VALUES ('DESK01', 'Desk', 120, 2, 160, '12:00:00', 0, 0)"));
    // Kept if the payment method is already there.
    c.exec(u8("INSERT OR IGNORE INTO ACADFPGT (CODIGO, NOME) VALUES ('000001', 'Dinheiro')"));
    for (int r = 1; r <= rooms; ++r)
        c.exec(u8("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO,"
                  " APA_CODCATEGORIA, APA_SITUACAO) VALUES (?, ?, 'DESK01', 'LIVRE')"),
               {roomCode(r), QStringLiteral("D-%1").arg(r)});
    for (int d = 1; d <= desks; ++d) {
        c.exec(u8("INSERT INTO PRODUTO (PRO_CODPRODUTO, PRO_PRODUTO, PRO_PRECOCUSTO,"
                  " PRO_ESTOQATUAL, PRO_PRECOVENDA) VALUES (?, ?, 2, 100000, 4.5)"),
               {productCode(d), QStringLiteral("Desk %1").arg(d)});
        // The stock code is "99" plus the desk number in 11 digits, so desk 1 gives
        // "9900000000001"; lineCostJobs builds the same code for its stock exits.
        c.exec(u8("INSERT INTO ACADPROD (CODIGO, CODPRODUTO, NOME, SALDO_ATU) VALUES (?, ?, ?,"
                  " 100000)"),
               {QStringLiteral("99%1").arg(d, 11, 10, QLatin1Char('0')), productCode(d),
                QStringLiteral("Desk %1").arg(d)});
    }
    c.commit();
}

namespace {

// A desk's tally, printed at its end: ops counts rounds that ended without an exception, errors
// the exceptions, locks and refusals the messages, lines the saves seen to add a row.
struct Tally {
    int ops = 0, refusals = 0, locks = 0, errors = 0, lines = 0;
    QStringList linesOn;    // "stay" per line this desk saw saved
    QStringList cancelled;  // stays this desk cancelled
};

// The engine's words for a lock or the old message of a locked table, in any case: a lock the
// desk was told raw ("Foi encontrado o erro \"DATABASE IS LOCKED\"." included).
bool isRawLock(const QString& m) {
    // Either word matches in any case.
    return m.contains(u8("bloqueados"), Qt::CaseInsensitive) ||
           m.contains(u8("locked"), Qt::CaseInsensitive);
}

// Matches any of these fragments, case-sensitive, anywhere in the message.
bool isRefusal(const QString& m) {
    static const QStringList kinds = {
        u8("em outra estação"),       u8("está em uso por outra estação de trabalho"),
        u8("está ocupado por"),       u8("Por favor, selecione um apartamento"),
        u8("foi alterado por outro"), u8("já foi excluído por outro"),
        u8("apartamento está vazio"), u8("reservado para"),
        u8("Outra estação lançou")};
    for (const QString& k : kinds)
        if (m.contains(k)) return true;
    return false;
}

}  // namespace

// Runs one desk as its own process: it takes the shared folder under its station name, starts the
// data module (returning the start's nonzero code if that fails), then for the given seconds picks
// a random room and a random command. The dialogs are answered by scripted handlers, and each
// round's messages are tallied. It ends with one summary line on stdout that finishRaceWorkers
// parses.
int raceWorker(int desk, const QString& folder, int seconds, int rooms) {
    activateFolder(folder, deskStation(desk));
    // The host is used as a scripted one, so windows and messages can be answered by code.
    auto& host = static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
    host.allowUnanswered(true);
    TComponentes comp;
    TDM dm;
    if (const int failed = startWorker(dm, "desk", desk)) return failed;
    // User control is on, with a fixed login and name given through the hooks.
    dm.CtrlUserActive = true;
    comp.UserLoginHook = [] { return u8("bench"); };
    comp.UserNameHook = [] { return u8("Bench"); };
    CompFrontDesk& front = qv::part<CompFrontDesk>();
    qv::db::Connection& c = dm.IBD.connection();
    // A fixed seed per desk gives each desk its own repeatable sequence: desk 2 starts from 15838.
    std::mt19937 random(unsigned(desk) * 7919u);
    Tally t;
    const QString product = productCode(desk);

    // Reopens the reception query so it shows other desks' changes, then finds the room; if the
    // room is not found, the round is skipped and not counted as an op.
    const auto board = [&](const QString& room) {
        dm.FechaAbre(dm.QryTBRecep);
        return dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), room);
    };
    // Registers a handler for the named dialog that runs the work and then returns Accepted.
    const auto inWindow = [&](const char* name, std::function<void(QDialog&)> work) {
        host.onExec(u8(name), [work](QDialog& d) {
            work(d);
            return int(QDialog::Accepted);
        });
    };
    // A failed post goes to the program's own exception handler, as in the application, and an
    // edit left open is cancelled so the dataset is not stuck in edit mode.
    const auto post = [&](qv::db::Dataset& ds) {
        try {
            ds.post();
        } catch (const std::exception& e) {
            comp.ApplicationEventsException(nullptr, e);
        }
        if (ds.isEditing()) ds.cancel();
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const QString room = roomCode(1 + int(random() % unsigned(rooms)));
        // Clears the messages so the loop below sees only this round's.
        host.clearShown();
        try {
            if (!board(room)) continue;
            const QString stay = dm.MQryTBRecep.field(u8("APA_CODENTRADA")).asString();
            // pick runs from 0 to 19: 0–7 consumption line, 8–9 call, 10–11 advance payment, 12–15
            // closing, 16 cleaning, 17 cancellation, 18–19 room change. An empty room always gets
            // a check-in, whatever pick is.
            const int pick = int(random() % 20);
            if (stay.isEmpty()) {
                // A reservation offered is declined (unanswered: its escape result).
                inWindow("EditRegEntr", [&](QDialog&) {
                    qv::db::Dataset& e = dm.TBEntr;
                    if (!e.isEditing()) e.edit();
                    // A random guest among the codes for 1 to 100, with departure two days after
                    // the clock's date.
                    e.field(u8("ENT_CODHOSPEDE")).setAsString(code6(1 + int(random() % 100)));
                    e.field(u8("ENT_CODFPAGTO")).setAsString(u8("000001"));
                    e.field(u8("ENT_PREVISAO")).setValue(qv::sys::Clock::now().date().addDays(2));
                });
                front.EntradaExecute();
            } else if (pick < 8) {
                // Counted by stay and by this desk's product, so only this desk's lines change the
                // count.
                const qint64 before =
                    c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = ?"
                                " AND BAR_CODPRODUTO = ?"),
                             {stay, product})
                        .toLongLong();
                inWindow("BuscBar", [&](QDialog&) {
                    dm.TBBar.append();
                    dm.TBBar.field(u8("BAR_CODPRODUTO")).setAsString(product);
                    // Quantity 1, 2 or 3.
                    dm.TBBar.field(u8("BAR_QUANTIDADE")).setAsFloat(1 + int(random() % 3));
                    post(dm.TBBar);
                });
                front.ConsumoExecute();
                const qint64 after = c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = ?"
                                                 " AND BAR_CODPRODUTO = ?"),
                                              {stay, product})
                                         .toLongLong();
                // A line counts as saved only if the count rose during the command.
                if (after > before) {
                    ++t.lines;
                    t.linesOn << stay;
                }
            } else if (pick < 10) {
                inWindow("BuscLig", [&](QDialog&) {
                    dm.TBLig.append();
                    dm.TBLig.field(u8("LIG_MINFALADO")).setAsFloat(5);
                    dm.TBLig.field(u8("LIG_MINVALOR")).setAsFloat(0.5);
                    post(dm.TBLig);
                });
                front.LigacoesExecute();
            } else if (pick < 12) {
                inWindow("BuscPagPend", [&](QDialog&) {
                    dm.TBPagPend.append();
                    dm.TBPagPend.field(u8("VALOR")).setAsFloat(20);
                    dm.TBPagPend.field(u8("PAGO")).setAsInteger(1);
                    dm.TBPagPend.field(u8("CODFPAGTO")).setAsString(u8("000001"));
                    post(dm.TBPagPend);
                });
                front.AdiantamentoExecute();
            } else if (pick < 16) {
                // The closing window answers yes to its messages.
                inWindow("EditRegFechEntr", [&](QDialog&) { host.answerMessage(mrYes); });
                host.answerChoice(std::nullopt);
                front.FechamentoExecute();
            } else if (pick < 17) {
                // Yes to the cleaning question.
                host.answerMessage(mrYes);
                front.LimpezaExecute();
            } else if (pick < 18) {
                // A stay with no consumption is cancelled (its exits are another matter).
                if (c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = ?"), {stay})
                        .toLongLong() == 0) {
                    host.answerMessage(mrYes);
                    front.CancelarExecute();
                    // Recorded as cancelled only if the stay row is really gone after the command.
                    if (c.scalar(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                                 {stay})
                            .toLongLong() == 0)
                        t.cancelled << stay;
                }
            } else {
                // The target room is random, so it may be the stay's own room or an occupied one.
                const QString to = roomCode(1 + int(random() % unsigned(rooms)));
                inWindow("EditRegEntr", [&](QDialog&) {
                    qv::db::Dataset& e = dm.TBEntr;
                    if (!e.isEditing()) e.edit();
                    e.field(u8("ENT_CODAPARTAMENTO")).setAsString(to);
                });
                front.EntradaExecute();
            }
            // Reached only when the command returned without an exception.
            ++t.ops;
        } catch (const std::exception& e) {
            ++t.errors;
            std::fprintf(stderr, "desk %d: %s\n", desk, e.what());
        }
        // Lock words are checked first, so a message that has both a lock word and a refusal
        // fragment counts as a lock. The commands' questions are skipped, and any other message is
        // echoed to stderr.
        for (const QString& m : host.messagesShown()) {
            if (isRawLock(m))
                ++t.locks;
            else if (isRefusal(m))
                ++t.refusals;
            else if (m.startsWith(u8("Deseja")) || m.startsWith(u8("Você deseja")))
                continue;  // the commands' own questions
            else
                std::fprintf(stderr, "desk %d told: %s\n", desk, qPrintable(m));
        }
        // Cancels any edit a command left open, so the next round starts from datasets at rest.
        for (qv::db::Dataset* ds :
             {&dm.TBEntr, &dm.TBFechEntr, &dm.TBBar, &dm.TBLig, &dm.TBPagPend})
            if (ds->active() && ds->isEditing()) ds->cancel();
    }
    // Read before the data module is destroyed.
    const unsigned long long commits = c.commits();
    dm.DataModuleDestroy();
    // The layout must match the pattern in finishRaceWorkers; the two lists are joined with commas
    // and no spaces, which its \S* captures.
    std::printf(
        "desk=%d ops=%d refusals=%d locks=%d errors=%d lines=%d commits=%llu on=%s cancelled=%s\n",
        desk, t.ops, t.refusals, t.locks, t.errors, t.lines, commits,
        qPrintable(t.linesOn.join(QLatin1Char(','))),
        qPrintable(t.cancelled.join(QLatin1Char(','))));
    std::fflush(stdout);
    return 0;
}

// Starts the same executable with the desk flags; the process is reaped and read in
// finishRaceWorkers.
std::unique_ptr<QProcess> startRaceWorker(int desk, const QString& root, int seconds, int rooms) {
    auto p = std::make_unique<QProcess>();
    p->start(QCoreApplication::applicationFilePath(),
             {u8("--desk-worker"), QString::number(desk), u8("--folder"), root, u8("--seconds"),
              QString::number(seconds), u8("--rooms"), QString::number(rooms)});
    return p;
}

RaceOutcome finishRaceWorkers(std::vector<std::unique_ptr<QProcess>>& procs, const QString& file) {
    // Captures, in order: desk, ops, refusals, locks, errors, lines, commits, the stays of the
    // lines, and the cancelled stays.
    static const QRegularExpression re(
        u8("desk=(\\d+) ops=(\\d+) refusals=(\\d+) locks=(\\d+) errors=(\\d+) lines=(\\d+) "
           "commits=(\\d+) on=(\\S*) cancelled=(\\S*)"));
    RaceOutcome out;
    std::set<QString> cancelled;
    std::vector<std::pair<int, QStringList>> saved;
    for (auto& p : procs) {
        // Waits with no timeout.
        p->waitForFinished(-1);
        // Each worker's stderr is echoed (at most 4000 characters) and kept line by line in said.
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        if (!err.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(err.left(4000)));
            out.said << err.split(QLatin1Char('\n'));
        }
        const auto m = re.match(QString::fromLocal8Bit(p->readAllStandardOutput()));
        // A crash, a nonzero exit or a missing summary line counts as a failed desk, and none of
        // its numbers are added.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || !m.hasMatch()) {
            ++out.failed;
            continue;
        }
        out.ops += m.captured(2).toInt();
        out.refusals += m.captured(3).toInt();
        out.locks += m.captured(4).toInt();
        out.errors += m.captured(5).toInt();
        out.lines += m.captured(6).toInt();
        out.commits += m.captured(7).toLongLong();
        saved.push_back(
            {m.captured(1).toInt(), m.captured(8).split(QLatin1Char(','), Qt::SkipEmptyParts)});
        // Cancellations from all desks are pooled, since a desk may save a line on a stay another
        // desk cancels.
        for (const QString& s : m.captured(9).split(QLatin1Char(','), Qt::SkipEmptyParts))
            cancelled.insert(s);
    }
    auto bare = bareConnection(file);
    // A line a desk saw saved is still there unless its stay was cancelled (its code may then be
    // another stay's).
    for (const auto& [desk, on] : saved) {
        QHash<QString, int> expected;
        for (const QString& s : on)
            if (!cancelled.count(s)) ++expected[s];
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const int stored = bare->scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = ?"
                                               " AND BAR_CODPRODUTO = ?"),
                                            {it.key(), productCode(desk)})
                                   .toInt();
            out.lost += std::max(0, it.value() - stored);
        }
    }
    return out;
}

void raceJobs(int desks, int seconds) {
    DataFolder folder;
    makeDataFile(folder, DataShape{200, 0, 0});
    // Only two rooms more than desks, so desks meet often: 4 desks share 6 rooms.
    const int rooms = desks + 2;
    {
        auto c = bareConnection(folder.file());
        deskHotel(*c, rooms, desks);
    }
    std::printf("# %d desks (processes) on %d shared rooms for %d s\n", desks, rooms, seconds);
    std::fflush(stdout);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int d = 1; d <= desks; ++d)
        procs.push_back(startRaceWorker(d, folder.root(), seconds, rooms));
    const RaceOutcome r = finishRaceWorkers(procs, folder.file());
    auto bare = bareConnection(folder.file(), true);
    const QStringList faults = qvtest::Consistency::check(*bare);
    // Prints at most the first 20 faults; the total count is printed below.
    for (const QString& f : faults.mid(0, 20)) std::printf("  fault: %s\n", qPrintable(f));
    std::printf(
        "%d desks, %d s: operations %d, commits %lld, refusals %d, raw lock errors %d, other "
        "errors %d, lines %d, lost writes %d, consistency faults %d, desks failed %d\n",
        desks, seconds, r.ops, static_cast<long long>(r.commits), r.refusals, r.locks, r.errors,
        r.lines, r.lost, int(faults.size()), r.failed);
    std::fflush(stdout);
}

// Adds one desk's hotel and a history of lines with stock exits, then opens one stay, DSK001, in
// D00001. It times a consumption line saved through the dataset against a bare insert at 100 and
// 5000 lines on the stay. It then times the same save against its own writes replayed, and a call
// save against a bare call insert, and leaves the datasets closed and TBEntr unfiltered.
void lineCostJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    qv::db::Connection& c = dm.IBD.connection();
    RawDb bare(ctx.file);
    deskHotel(c, 2, 1);
    const QString product = productCode(1);
    // Years of history: a line with its automatic exit per past stay, numbered below the stay's.
    {
        qv::db::Transaction t(c);
        qv::db::Statement line(c, u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA,"
                                     " BAR_CODPRODUTO, BAR_DATA, BAR_QUANTIDADE,"
                                     " BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                                     " VALUES (?, ?, ?, '2020-01-01', 1, 4.5, 4.5)"));
        qv::db::Statement exit(c, u8("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, DATA, TIPO, ORIGEM,"
                                     " QUANTIDADE, BAR_CONTROLE) VALUES (?, ?, '2020-01-01',"
                                     " 'Saida', 'Automática', 1, ?)"));
        const QString stock = QStringLiteral("99%1").arg(1, 11, 10, QLatin1Char('0'));
        for (int n = 1; n <= ctx.shape.closedStays; ++n) {
            line.reset();
            // Four past lines per stay: n = 9 gives code6(1 + 2) = code6(3).
            line.bindAll({n, code6(1 + n / 4), product});
            line.step();
            exit.reset();
            exit.bindAll({stock, n, n});
            exit.step();
        }
        t.commit();
    }
    // The stay takes the highest package key of the DESK01 category, with every total at zero.
    c.exec(
        u8("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, ENT_CODHOSPEDE,"
           " ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_PREVISAO, ENT_HORAPREVISAO, ENT_CODFPAGTO,"
           " ENT_CODPACOTE, ENT_VALORDIARIA, ENT_VLRNORMAL, ENT_QTDEXTRA, ENT_VLREXTRA,"
           " ENT_SUBTOTAL, ENT_DESCACRESC, ENT_TOTALBAR, ENT_TOTALLIGACAO, ENT_TOTALDIARIA,"
           " ENT_TOTALGERAL, ENT_DESCACRESCGERAL, ENT_TOTALPAGO, ENT_QTDPAGANTES,"
           " ENT_FORMAPAGAMENTO, ENT_PENDENCIAS) SELECT 'DSK001', 'D00001', '000001',"
           " date('now'), '12:00:00', date('now', '+2 days'), '12:00:00', '000001',"
           " MAX(PCT_CODPACOTE), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 FROM PACOTES"
           " WHERE PCT_CODCATEGORIA = 'DESK01'"));
    c.exec(
        u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = 'DSK001'"
           " WHERE APA_CODAPARTAMENTO = 'D00001'"));
    // The stay as the lines window holds it: the open stays alone (a save refreshes them).
    dm.TBEntr.setFilter(u8("ENT_HORASAIDA is NULL"));
    dm.TBEntr.setFiltered(true);
    dm.TBEntr.open();
    dm.TBEntr.locate(u8("ENT_CODENTRADA"), u8("DSK001"));
    dm.TBBar.setFilter(u8("BAR_CODENTRADA = 'DSK001'"));
    dm.TBBar.setFiltered(true);
    dm.TBBar.open();
    // Filler lines are numbered from at least 90,000,000, and fillTo raises that to the current
    // highest number.
    qint64 control = 90000000;
    qint64 floorControl = 0;  // the floor's rows take numbers below every line's
    // Counts the lines already on DSK001, timed saves and bare rows included, and inserts only the
    // difference; after the 100-line runs, fillTo(5000) adds 5000 minus that count.
    const auto fillTo = [&](int lines) {
        const int have =
            c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = 'DSK001'")).toInt();
        control = std::max(control, c.scalar(u8("SELECT MAX(BAR_CONTROLE) FROM BAR")).toLongLong());
        c.begin();
        for (int i = have; i < lines; ++i)
            c.exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, BAR_DATA,"
                      " BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                      " VALUES (?, 'DSK001', ?, date('now'), 1, 4.5, 4.5)"),
                   {++control, product});
        c.commit();
    };
    for (const int lines : {100, 5000}) {
        fillTo(lines);
        run.run(
            u8("consumption line saved with its stay's totals"),
            QStringLiteral("%1 lines, %2").arg(lines).arg(ctx.shape.label()),
            [&](int) {
                dm.TBBar.append();
                dm.TBBar.field(u8("BAR_CODPRODUTO")).setAsString(product);
                dm.TBBar.field(u8("BAR_QUANTIDADE")).setAsFloat(1);
                dm.TBBar.post();
            },
            [&](int) {
                bare.exec(u8("BEGIN IMMEDIATE"));
                bare.exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO,"
                             " BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                             " VALUES (?, 'DSK001', ?, date('now'), 1, 4.5, 4.5)"),
                          {--floorControl, product});
                bare.exec(u8("COMMIT"));
            },
            u8("floor: one bare row inserted and committed"));
        // The floor's rows leave the stay's totals behind: stored again, untimed.
        const QDateTime now = qv::sys::Clock::now();
        // Stored for the current instant in its own transaction, after the timing.
        qv::db::Transaction t(c);
        qv::frontdesk::ledger::storeStayTotals(
            c, u8("DSK001"), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
        t.commit();
    }
    // The same save against its own writes replayed raw in one transaction (the line, its stock
    // exit, the product's balances, the stay's totals, the notices), with none of the reads that
    // decided them, the re-sum among them. The replayed line and its exit go after each run,
    // untimed.
    {
        const auto saveLine = [&](int) {
            dm.TBBar.append();
            dm.TBBar.field(u8("BAR_CODPRODUTO")).setAsString(product);
            dm.TBBar.field(u8("BAR_QUANTIDADE")).setAsFloat(1);
            dm.TBBar.post();
        };
        // Records the writing statements of one real save; the line number that save got is kept
        // so its rows can be deleted.
        const QStringList writes = writesOf(c.handle(), [&] { saveLine(0); });
        const QVariant replayed = dm.TBBar.field(u8("BAR_CONTROLE")).value();
        const auto undo = [&](int) {
            bare.exec(u8("BEGIN IMMEDIATE"));
            bare.exec(u8("DELETE FROM ESTQPROD WHERE BAR_CONTROLE = ?"), {replayed});
            bare.exec(u8("DELETE FROM BAR WHERE BAR_CONTROLE = ?"), {replayed});
            bare.exec(u8("COMMIT"));
        };
        // Removes the recorded save's line and exit before timing, so the first replay writes a
        // line number that is not present.
        undo(0);
        Result own = run.run(u8("consumption line, against its own writes raw"),
                             QStringLiteral("%1 lines, %2")
                                 .arg(c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE"
                                                  " BAR_CODENTRADA = 'DSK001'"))
                                          .toInt())
                                 .arg(ctx.shape.label()),
                             Side{saveLine}, Side{[&](int) { bare.replay(writes); }, {}, undo});
        run.setNote(
            own, QStringLiteral("the floor replays its %1 writing statements").arg(writes.size()));
    }
    dm.TBBar.close();

    // A call through its window's post (its number, the stay's totals, the audit line and the
    // notices in one commit) against one bare row inserted and committed.
    dm.TBLig.setFilter(u8("LIG_CODENTRADA = 'DSK001'"));
    dm.TBLig.setFiltered(true);
    dm.TBLig.open();
    // The bare calls take numbers -1, -2 and on, as the bare lines do.
    qint64 floorCall = 0;
    run.run(
        u8("call saved with its stay's totals"), ctx.shape.label(),
        [&](int) {
            dm.TBLig.append();
            dm.TBLig.field(u8("LIG_DATALIGACAO")).setValue(QDate::currentDate());
            dm.TBLig.field(u8("LIG_HORALIGACAO")).setValue(QTime(10, 0));
            dm.TBLig.field(u8("LIG_NUMCHAMADO")).setAsString(u8("5551234"));
            dm.TBLig.field(u8("LIG_MINFALADO")).setAsFloat(3);
            dm.TBLig.field(u8("LIG_MINVALOR")).setAsFloat(0.5);
            dm.TBLig.post();
        },
        [&](int) {
            bare.exec(u8("BEGIN IMMEDIATE"));
            bare.exec(u8("INSERT INTO LIGACAO (LIG_CONTROLE, LIG_CODENTRADA, LIG_DATALIGACAO,"
                         " LIG_HORALIGACAO, LIG_NUMCHAMADO, LIG_MINFALADO, LIG_MINVALOR,"
                         " LIG_TOTAL) VALUES (?, 'DSK001', date('now'), '10:00:00', '5551234', 3,"
                         " 0.5, 1.5)"),
                      {--floorCall});
            bare.exec(u8("COMMIT"));
        },
        u8("floor: one bare row inserted and committed"));
    // Closes both datasets and lifts TBEntr's filter, so the context's data module is left with
    // TBEntr unfiltered.
    dm.TBLig.close();
    dm.TBEntr.close();
    dm.TBEntr.setFiltered(false);
}

}  // namespace bench
