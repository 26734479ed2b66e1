// qv_desk_station: another workstation on a test's database file, as a process of its own. It
// opens the file with its own station id, data folder and settings, runs one scripted desk
// command through the program's commands and rules, prints what it was told and ends.
//
//   qv_desk_station --db FILE --key HEX --station ID [--now ISO] COMMAND ARGS...
//
// Commands (rooms and stays by code):
//   line bar|lig|acre|desc|pend|adiant ROOM [VALUE] [PRODUCT]   one charge line on the room's stay
//   delete KIND ROOM   the first line of KIND (as above) on the room's stay deleted in its window
//   change KIND ROOM VALUE   that line given VALUE (quantity, minutes or amount) and saved
//   checkout ROOM      the check-out window saved
//   cancel ROOM        the stay cancelled
//   cleaning ROOM      the cleaning indicator switched
//   move ROOM NEWROOM  the open stay of ROOM moved to NEWROOM in its check-in window
//   checkin ROOM [GUEST] [no]  a check-in; a reservation offered is taken over (with "no", it
//                      is declined)
//   reserva ROOM GUEST FROM TO   a reservation of the room for the guest (FROM, TO: ISO date and
//                      time) saved in its window ("Reservar")
//   multi-reserva ROOM GUEST FROM TO   the same as a row of the multi-room window in reservation
//                      mode validated ("&Validar": its rule, in its transaction); "reserved CODE"
//                      or "not reserved SITUATION MESSAGE"
//   loop ROOM [PRODUCT]   until killed: check-in, lines, check-out, printing "step N" after each
//   hold               until killed: holds the file's write lock (BEGIN IMMEDIATE), "held" once
//   pay ROOM VALUE     the amount paid of the room's stay set in its check-in window and saved,
//                      "paid" after the save
//   reserva-pago RESERVATION VALUE   the amount paid of the reservation set in its window (opened
//                      from the reservations list) and saved, "paid" after the save
//   estoque delete|change CONTROLE [QUANTITY]   the stock movement numbered CONTROLE deleted, or
//                      given QUANTITY and saved, in the stock window of its product (an
//                      automatic exit's question answered Yes)
//   cobranca ACCOUNT COUNT   that many one-instalment billing records saved on the account
//   pagar ROW [VALUE]  the payment row marked paid; with VALUE, that much paid of it saved as the
//                      payment window's values dialog saves it (payment method 000001)
//   pagar-parte ROW VALUE   VALUE typed as the payment row's amount paid and saved, as the
//                      payment window saves it (the row read first, as the window read it)
//   remessa RECORD COUNT FOLDER   that many remittances of the record's titles into the folder
//   excluir-pagamento ROW   the payment row deleted as the payment window deletes it (its billing
//                      record kept)
//   excluir-cobranca RECORD   the billing record deleted, its payment rows detached
//   watch ACCOUNT      counted as a workstation present, then one read of the file at a time:
//                      "seen SEQ NOTICES" (the account's file number, the change notices left
//                      for this desk), the read held until a line comes on its standard input;
//                      "end" or the input's end stops it
//   work GUEST [INTERVAL]   a desk at work (counted as a workstation present) until a line
//                      "end" (or the end) of its standard input: every INTERVAL ms (100) the
//                      guest's record saved in the register (its telephone changed) and the board
//                      built and the guests and this desk's change notices counted, each said
//                      with its time in ms: "save N MS ok" or "save N MS failed TEXT",
//                      "read N MS ok GUESTS NOTICES" or "read N MS failed TEXT"
//   import FILE        the guests of the file (CSV, titles naming the fields) imported through
//                      the register, "committed N" each time a transaction was committed (N rows
//                      done), then "imported N"
//   await COMMAND ...  the file opened, says "ready" and waits for a line on its standard input
//                      before it runs COMMAND; from then on "waiting" each time it begins to wait
//                      for another workstation's lock. A line "go N" first counts N empty turns
//                      of a loop (an offset of work, not of the clock)
//   daycheck           the start's check of the day on a connection of its own, as the notice
//                      poll makes it: "daycheck copied|not-copied sound|damaged|unfinished
//                      STATION|-" (the station whose pass was read, - when none)
//   dayclaim           the claim of the day's check (the lock the starts take to check the
//                      file) by lines on its standard input: "take" takes it, waiting while
//                      another holds it, and says "claimed"; "release" lets it go, "released";
//                      the input's end ends it
//   backup             the automatic backup written, "backup written" or "backup failed"
//   backup-busy [PAUSE]   the automatic backup written while this desk commits a change to the
//                      file (on a connection of its own) inside each of its free passes, so that
//                      none gives the image and the backup takes its claim and holds the file:
//                      "waits" when it waits for another desk's backup, "announced" once it holds
//                      the claim, "held" once it holds the read lock; with PAUSE "announced" or
//                      "held", a line on its standard input is awaited there; then as "backup"
//   spill TABLE        until a line on its standard input: a transaction larger than the cache
//                      that changes a fortieth of the rows of TABLE (its column M, N % 40), rolled
//                      back at once, again and again: "rolled N"
//   spill-step TABLE   the same transaction by lines on its standard input: "spill" begins it
//                      and changes a fortieth of the rows of TABLE past the cache, "spilled N"
//                      (N pages written to the file); "rollback" ends it, "rolled"; anything
//                      else ends the desk
//   reads              one read of the file (the board, the guests counted) per line on its
//                      standard input until "end": "read MS ok GUESTS" or "read MS failed TEXT"
//   keep GUEST VALUE   the guest's telephone typed as VALUE in the register and saved: "save MS
//                      ok", or "save MS failed TEXT" then "kept TEXT" (what the window still
//                      holds, "-" when its edit ended) and a line on its standard input awaited:
//                      "again" saves the same edit again, anything else ends
//   restore ARCHIVE    the database closed and the archive restored over it (the question
//                      answered Yes), "restored" or "not restored"
//   repair             the file rebuilt by the repair, "repaired" or "not repaired"
//   movedb FOLDER      the database moved into FOLDER (the folder chosen), "moved" or "not moved"
//   open [STEP N]      only the start (an older file's fills written as the start writes them),
//                      each committed batch of a fill said as "batch STEP COUNT"; with STEP and N,
//                      after STEP's Nth batch "paused" and a line on its standard input awaited;
//                      "fills pending" when a fill could not finish (the next start runs it),
//                      then "opened"
//
// With --home DIR the workstation's data folder is DIR/data and its settings DIR/Quarvel.conf (a
// copy of the program started on them afterwards is the same workstation); else a temporary
// folder that goes with it.
//
// Output: one "message<TAB>text" line per message shown, then "done". Exit code 0 when the
// command ran (whatever it was told), 2 for bad arguments, 3 when the file did not open, 4 when
// an error escaped.
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

#include <poll.h>
#include <sqlite3.h>

#include "data/Cascade.h"
#include "data/CompErrors.h"
#include "data/network/FileCheck.h"
#include "data/network/Notices.h"
#include "data/registers/DMRegisters.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/BoletoRuns.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/multiroom/MultiRoomRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "platform/system/LockClaim.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/MainWindowStandIn.h"
#include "ui/Traduz.h"
#include "utilities/CompUtilities.h"
#include "windows/export/ImportExport.h"

namespace {

using qv::db::Dataset;

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

struct Station {
    TComponentes& comp;
    TDM& dm;
    qv::dlg::ScriptedDialogHost& host;
    QString product = u8("000001");

    CompFrontDesk& front() { return qv::part<CompFrontDesk>(); }

    // The board built, `room` selected on it; false when the board does not show it.
    bool board(const QString& room) {
        dm.FechaAbre(dm.QryTBRecep);
        return dm.MQryTBRecep.active() &&
               dm.MQryTBRecep.locate(QStringLiteral("APA_CODAPARTAMENTO"), room);
    }

    static void set(Dataset& ds, const char* field, const QVariant& v) {
        ds.field(u8(field)).setValue(v);
    }

    // The lines of a kind: their lookup window, dataset, command and the field a value sets.
    struct Lines {
        const char* window;
        Dataset& ds;
        void (CompFrontDesk::*command)();
        const char* valueField;
    };
    Lines lines(const QString& kind) {
        if (kind == QLatin1String("bar"))
            return {"BuscBar", dm.TBBar, &CompFrontDesk::ConsumoExecute, "BAR_QUANTIDADE"};
        if (kind == QLatin1String("lig"))
            return {"BuscLig", dm.TBLig, &CompFrontDesk::LigacoesExecute, "LIG_MINFALADO"};
        if (kind == QLatin1String("acre") || kind == QLatin1String("desc"))
            return {"BuscAcreDesc", dm.TBAcreDesc, &CompFrontDesk::DescAcresExecute, "VALOR"};
        if (kind == QLatin1String("adiant"))
            return {"BuscPagPend", dm.TBPagPend, &CompFrontDesk::AdiantamentoExecute, "VALOR"};
        return {"BuscPagPend", dm.TBPagPend, &CompFrontDesk::PendenciasExecute, "VALOR"};
    }

    // The work done in a window while it is shown; an error is shown as the window shows it.
    void inWindow(const char* name, std::function<void()> work) {
        host.onExec(u8(name), [this, work](QDialog&) {
            try {
                work();
            } catch (const std::exception& e) {
                comp.ApplicationEventsException(nullptr, e);
            }
            return int(QDialog::Accepted);
        });
    }
    // A record saved as its window saves it: an error shown, then the draft abandoned.
    void post(Dataset& ds) {
        try {
            ds.post();
        } catch (const std::exception& e) {
            comp.ApplicationEventsException(nullptr, e);
            if (ds.isEditing()) ds.cancel();
        }
    }

    // One line of `kind` saved in its lookup window on the stay of the selected room.
    void line(const QString& kind, double value) {
        const Lines l = lines(kind);
        inWindow(l.window, [&] {
            Dataset& d = l.ds;
            d.append();
            if (kind == QLatin1String("bar")) {
                set(d, "BAR_CODPRODUTO", product);
            } else if (kind == QLatin1String("lig")) {
                set(d, "LIG_MINVALOR", 0.5);
                set(d, "LIG_NUMCHAMADO", u8("5550"));
            } else {
                set(d, "DESCRICAO", u8("Outra estação"));
                if (kind == QLatin1String("acre") || kind == QLatin1String("desc")) {
                    set(d, "TIPO", kind == QLatin1String("acre") ? 1 : 0);
                } else {
                    const bool advance = kind == QLatin1String("adiant");
                    set(d, "PAGO", advance ? 1 : 0);
                    if (advance) set(d, "CODFPAGTO", u8("000001"));
                }
            }
            set(d, l.valueField, value);
            post(d);
        });
        (front().*l.command)();
    }

    // The first line of `kind` the selected room's stay shows in its lookup window: deleted
    // there, or given `value` (quantity, minutes or amount) and saved.
    void firstLine(const QString& kind, bool remove, double value) {
        const Lines l = lines(kind);
        inWindow(l.window, [&] {
            Dataset& d = l.ds;
            d.first();
            if (d.isEmpty()) {
                say(u8("message\tno line"));
                return;
            }
            if (remove) {
                d.remove();
                return;
            }
            d.edit();
            set(d, l.valueField, value);
            post(d);
        });
        (front().*l.command)();
    }

    // The movement numbered `controle` in the stock window of its product: deleted, or given
    // `quantity` and saved; the question about an automatic exit is answered Yes.
    void movement(qint64 controle, bool remove, double quantity) {
        const QString produto =
            dm.IBD.connection()
                .scalar(u8("SELECT PRODUTO FROM ESTQPROD WHERE CONTROLE = ?"), {controle})
                .toString();
        const bool automatic =
            dm.IBD.connection()
                .scalar(u8("SELECT BAR_CONTROLE IS NOT NULL FROM ESTQPROD WHERE CONTROLE = ?"),
                        {controle})
                .toLongLong() != 0;
        if (produto.isEmpty()) {
            say(u8("message\tno such movement"));
            return;
        }
        host.onExec(u8("BuscEstoque"), [this, produto](QDialog&) {
            if (dm.TBCadProd.locate(u8("CODIGO"), produto)) comp.MvToProdExecute();
            return int(QDialog::Accepted);
        });
        inWindow("BuscStoqProd", [&] {
            Dataset& m = dm.TBStoqProd;
            if (!m.locate(u8("CONTROLE"), controle)) {
                say(u8("message\tno such movement"));
                return;
            }
            if (automatic) host.answerMessage(mrYes);
            if (remove) {
                m.remove();
                return;
            }
            m.edit();
            set(m, "QUANTIDADE", quantity);
            post(m);
        });
        comp.EstoqueExecute();
    }

    // The amount paid of the selected room's stay, in its check-in window.
    void pay(double value) {
        host.onExec(u8("EditRegEntr"), [this, value](QDialog&) {
            Dataset& e = dm.TBEntr;
            if (!e.isEditing()) e.edit();
            set(e, "ENT_TOTALPAGO", value);
            return int(QDialog::Accepted);
        });
        front().EntradaExecute();
    }

    // The amount paid of a reservation, in its window opened from the reservations list.
    void reservationPaid(const QString& code, double value) {
        host.onExec(u8("BuscRes"), [this, code](QDialog&) {
            if (dm.QryRes.locate(u8("RES_CODRESERVA"), code)) front().BuscResUserButton1Click();
            return int(QDialog::Rejected);
        });
        host.onExec(u8("EditResReg"), [this, value](QDialog&) {
            Dataset& r = dm.TBRes;
            if (!r.isEditing()) r.edit();
            set(r, "RES_ADIANTAMENTO", value);
            return int(QDialog::Accepted);
        });
        front().ReservasExecute();
    }

    // A new reservation of the selected room for `guest` over [from, to], saved in its window.
    void reserve(const QString& guest, const QDateTime& from, const QDateTime& to) {
        host.onExec(u8("EditResReg"), [this, guest](QDialog&) {
            Dataset& r = dm.TBRes;
            if (!r.isEditing()) r.edit();
            set(r, "RES_CODHOSPEDE", guest);
            set(r, "RES_CODFPAGTO", u8("000001"));
            return int(QDialog::Accepted);
        });
        front().reservar(std::pair{from, to});
    }

    // The same as a multi-room row in reservation mode, validated by the window's rule in one
    // transaction.
    void multiReserve(const QString& room, const QString& guest, const QDateTime& from,
                      const QDateTime& to) {
        namespace mr = qv::frontdesk::multiroom;
        qv::db::Connection& c = dm.IBD.connection();
        const auto at = [](const QDateTime& t) {
            return qv::frontdesk::Instant{t.date().toJulianDay(), t.time().msecsSinceStartOfDay()};
        };
        mr::Row row;
        row.room = room;
        row.guest = guest;
        row.payMethod = u8("000001");
        row.package = c.scalar(u8("SELECT PCT_CODPACOTE FROM PACOTES, APARTAMENTO"
                                  " WHERE PCT_CODCATEGORIA = APA_CODCATEGORIA AND"
                                  " APA_CODAPARTAMENTO = ? ORDER BY PCT_NOME LIMIT 1"),
                               {room});
        row.entry = at(from);
        row.exit = at(to);
        bool saved = false;
        qv::db::Transaction t(c);
        const mr::Outcome o =
            mr::validateRow(c, mr::Mode::Reservation, row, at(qv::sys::Clock::now()), saved);
        if (o.ok && saved) {
            qv::notices::commitAction(t);
            say(u8("reserved ") + row.reservation);
        } else {
            t.rollback();
            say(u8("not reserved ") + mr::situationText(row.situation) + u8(" ") + o.message);
        }
    }

    void checkOut() {
        host.onExec(u8("EditRegFechEntr"), [this](QDialog&) {
            host.answerMessage(mrYes);  // save the closing
            return int(QDialog::Accepted);
        });
        host.answerChoice(std::nullopt);  // no stay report
        front().FechamentoExecute();
    }

    // A check-in on the selected room: a reservation offered is taken over; on an occupied room
    // its stay's window is saved with `moveTo` as its room when given.
    void checkIn(const QString& guest, const QString& moveTo = {}, bool takeOver = true) {
        host.answerMessage(takeOver ? mrYes : mrNo);  // the reservation offered, if any
        host.onExec(u8("EditRegEntr"), [this, guest, moveTo](QDialog&) {
            Dataset& e = dm.TBEntr;
            if (!e.isEditing()) e.edit();
            if (!moveTo.isEmpty()) set(e, "ENT_CODAPARTAMENTO", moveTo);
            if (e.field(u8("ENT_CODHOSPEDE")).isNull()) {
                set(e, "ENT_CODHOSPEDE", guest);
                set(e, "ENT_CODFPAGTO", u8("000001"));
                const QDateTime now = qv::sys::Clock::now();
                set(e, "ENT_PREVISAO", now.date().addDays(2));
                set(e, "ENT_HORAPREVISAO", QTime(12, 0));
            }
            return int(QDialog::Accepted);
        });
        front().EntradaExecute();
    }
};

// Billing writes of another desk: "cobranca <account> <count>" saves that many one-instalment
// records on the account, one per step; "pagar <row>" marks a payment row paid; "pagar-parte
// <row> <value>" saves that amount paid on it; "remessa
// <record> <count> <folder>" writes that many remittances of the record's titles into the folder,
// one per step, saying the file number each took.
int runBilling(Station& s, const QStringList& cmd) {
    qv::db::Connection& c = s.dm.IBD.connection();
    const QDate today = qv::sys::Clock::now().date();
    if (cmd.value(0) == QLatin1String("remessa")) {
        QString error;
        const auto r = qv::billing::recordTitles(c, cmd.value(1).toLongLong(), today, &error);
        if (!r) {
            say(u8("message\t") + error);
            return 0;
        }
        const int count = cmd.value(2, u8("1")).toInt();
        for (int n = 1; n <= count; ++n) {
            const auto o = qv::billing::writeRemittance(
                c, r->accountKey, r->titles, qv::boleto::Layout::C400,
                cmd.value(3) + QStringLiteral("/outra%1.rem").arg(n), qv::sys::Clock::now());
            say(QStringLiteral("step %1 %2")
                    .arg(n)
                    .arg(o.written ? QString::number(o.sequence) : o.error));
        }
        return 0;
    }
    if (cmd.value(0) == QLatin1String("cobranca")) {
        const int count = cmd.value(2, u8("1")).toInt();
        for (int n = 1; n <= count; ++n) {
            QVariantMap r{{u8("ChaveContaCorrente"), cmd.value(1).toLongLong()},
                          {u8("NomeSacado"), u8("Outra Estação")},
                          {u8("BOL_CODCLIENTE"), u8("000001")},
                          {u8("CNPJCPFSacado"), u8("529.982.247-25")},
                          {u8("EnderecoSacado"), u8("Rua B")},
                          {u8("BairroSacado"), u8("Centro")},
                          {u8("CidadeSacado"), u8("Olinda")},
                          {u8("EstadoSacado"), u8("PE")},
                          {u8("CEPSacado"), u8("53.000-000")},
                          {u8("ValorBoleto"), 10.0}};
            const qv::billing::BillingOutcome o =
                qv::billing::saveBillingRecord(c, r, {today, true, 0, {}});
            say(QStringLiteral("step %1 %2")
                    .arg(n)
                    .arg(o.saved ? r.value(u8("NossoNumero")).toString() : o.refusal.message));
        }
        return 0;
    }
    const qint64 key = cmd.value(1).toLongLong();
    if (cmd.value(0) == QLatin1String("excluir-cobranca")) {
        const qv::billing::BillingOutcome o = qv::billing::deleteBillingRecord(
            c, key, qv::billing::planDelete(c, key), qv::billing::DeleteAnswers{});
        if (!o.saved) say(u8("message\t") + o.refusal.message);
        return 0;
    }
    if (cmd.value(0) == QLatin1String("pagar-parte") ||
        (cmd.value(0) == QLatin1String("pagar") && cmd.size() > 2)) {
        const QVariantMap lido =
            qv::billing::readRow(c, u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {key});
        QVariantMap row = lido;
        row[u8("ValorPago")] = cmd[2].toDouble();
        if (cmd.value(0) == QLatin1String("pagar")) row[u8("CodFPagto")] = u8("000001");
        const qv::billing::BillingOutcome o = qv::billing::savePaymentRow(c, row, lido, today);
        if (!o.saved) say(u8("message\t") + o.refusal.message);
        return 0;
    }
    const QVariant cobr = c.scalar(u8("SELECT ValorCobr FROM PAGAMENTOS WHERE Chave = ?"), {key});
    const QVariant pago = c.scalar(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {key});
    const qv::billing::RowAsRead row{key, qv::billing::toCents(cobr), qv::billing::toCents(pago)};
    const qv::billing::BillingOutcome o =
        cmd.value(0) == QLatin1String("excluir-pagamento")
            ? qv::billing::deletePaymentRow(c, row, false)
            : qv::billing::setRowsPaid(c, {row}, u8("000001"), today);
    if (!o.saved) say(u8("message\t") + o.refusal.message);
    return 0;
}

// A desk at work beside another: a save and a read every `interval` ms, each said with its time
// and outcome, until "end" or the end of the standard input.
int work(Station& s, const QString& guest, int interval) {
    if (guest.isEmpty() || interval <= 0) return 2;
    qv::db::Connection& c = s.dm.IBD.connection();
    const QString station = qv::sys::stationId();
    qv::notices::countStations(c, station, qv::sys::Clock::now());
    Dataset& h = s.dm.TBHosp;
    h.setFilter(u8("HOS_CODHOSPEDE = :codigo"), {{u8("codigo"), guest}});
    h.setFiltered(true);
    h.open();
    // What went wrong: the error, or the last message shown since `shown`.
    auto outcome = [&s](qsizetype shown, const QString& error) {
        if (!error.isEmpty()) return u8("failed ") + error;
        if (s.host.messagesShown().size() > shown)
            return u8("failed ") + s.host.messagesShown().last();
        return QString();
    };
    auto text = [](const std::exception& e) {
        const QString m = errorMessageFor(e);
        return m.isEmpty() ? QString::fromUtf8(e.what()) : m;
    };
    for (int n = 1;; ++n) {
        QElapsedTimer clock;
        clock.start();
        qsizetype shown = s.host.messagesShown().size();
        QString error;
        try {
            h.refresh();
            if (h.isEmpty()) {
                error = u8("no such guest");
            } else {
                h.edit();
                Station::set(h, "HOS_TELEFONE", QString::number(n));
                h.post();
            }
        } catch (const std::exception& e) {
            error = text(e);
            if (h.isEditing()) h.cancel();
        }
        QString said = outcome(shown, error);
        say(QStringLiteral("save %1 %2 %3")
                .arg(n)
                .arg(clock.elapsed())
                .arg(said.isEmpty() ? u8("ok") : said));

        clock.restart();
        shown = s.host.messagesShown().size();
        error.clear();
        qint64 guests = -1, notices = -1;
        try {
            s.dm.FechaAbre(s.dm.QryTBRecep);
            qv::db::ReadTransaction read(c);
            guests = c.scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toLongLong();
            notices =
                c.scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = ?"), {station}).toLongLong();
        } catch (const std::exception& e) {
            error = text(e);
        }
        said = outcome(shown, error);
        say(QStringLiteral("read %1 %2 %3")
                .arg(n)
                .arg(clock.elapsed())
                .arg(said.isEmpty() ? QStringLiteral("ok %1 %2").arg(guests).arg(notices) : said));

        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, interval) > 0) {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "end")
                return 0;
        }
    }
}

int run(Station& s, QStringList cmd) {
    if (cmd.value(0) == QLatin1String("await")) {
        say(u8("ready"));
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return 2;
        const long turns = QByteArray(line).trimmed().split(' ').value(1).toLong();
        volatile long i = 0;
        while (i < turns) i = i + 1;
        s.dm.IBD.connection().setLockWaitNotice([] { say(u8("waiting")); });
        cmd.removeFirst();
    }
    const QString what = cmd.value(0);
    if (what == QLatin1String("open")) {
        if (s.dm.PreenchimentosPendentes) say(u8("fills pending"));
        say(u8("opened"));
        return 0;
    }
    if (what == QLatin1String("cobranca") || what == QLatin1String("pagar") ||
        what == QLatin1String("pagar-parte") || what == QLatin1String("remessa") ||
        what == QLatin1String("excluir-pagamento") || what == QLatin1String("excluir-cobranca"))
        return runBilling(s, cmd);
    if (what == QLatin1String("estoque")) {
        const QString op = cmd.value(1);
        if ((op != QLatin1String("delete") && op != QLatin1String("change")) || cmd.size() < 3)
            return 2;
        s.movement(cmd[2].toLongLong(), op == QLatin1String("delete"),
                   cmd.value(3, u8("1")).toDouble());
        return 0;
    }
    if (what == QLatin1String("watch")) {
        qv::db::Connection& c = s.dm.IBD.connection();
        const QString station = qv::sys::stationId();
        qv::notices::countStations(c, station, qv::sys::Clock::now());
        for (;;) {
            qv::db::ReadTransaction read(c, qv::db::ReadTransaction::Lock::Now);
            say(QStringLiteral("seen %1 %2")
                    .arg(c.scalar(u8("SELECT COALESCE(SeqRemessa, 0) FROM CONTACOBR"
                                     " WHERE ChaveContaCorrente = ?"),
                                  {cmd.value(1).toLongLong()})
                             .toLongLong())
                    .arg(c.scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = ?"), {station})
                             .toLongLong()));
            char line[64];
            if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "end")
                return 0;
        }
    }
    if (what == QLatin1String("work"))
        return work(s, cmd.value(1), cmd.value(2, u8("100")).toInt());
    if (what == QLatin1String("import")) {
        qv::gridexport::ImportSource source;
        source.path = cmd.value(1);
        QList<QStringList> rows;
        QString error;
        if (!qv::gridexport::leImportacao(source, rows, &error)) {
            say(u8("message\t") + error);
            return 0;
        }
        // The table (the guests unless named) and, when given, the commits after which the
        // import waits for a line: "go" goes on, "cancel" cancels it (its rows removed again).
        const QString table = cmd.value(2, u8("HOSPEDE"));
        Dataset* alvo = nullptr;
        for (qv::db::Table* t : {&s.dm.TBHosp, &s.dm.TBCateg, &s.dm.TBApart, &s.dm.TBProd,
                                 &s.dm.TBBar, &s.dm.TBLig, &s.dm.TBRes, &s.dm.TBEntr})
            if (t->tableName().compare(table, Qt::CaseInsensitive) == 0) alvo = t;
        if (!alvo) return 2;
        const int waitAfter = cmd.value(3, u8("0")).toInt();
        qv::db::Connection& c = s.dm.IBD.connection();
        quint64 commits = c.commits();
        int shares = 0;
        bool going = true;
        QStringList log;
        const int n =
            qv::gridexport::importa(*alvo, rows, true, rows.value(0), log,
                                    [&](int feitos, int, qv::gridexport::EtapaImportacao etapa) {
                                        if (c.commits() != commits) {
                                            commits = c.commits();
                                            say(QStringLiteral("committed %1").arg(feitos));
                                        }
                                        // Between two shares the file is free: the other desks work
                                        // while it waits.
                                        if (etapa == qv::gridexport::EtapaImportacao::Importando &&
                                            !c.inTransaction() && ++shares == waitAfter) {
                                            say(u8("paused"));
                                            char line[64];
                                            going = std::fgets(line, sizeof line, stdin) &&
                                                    QByteArray(line).trimmed() == "go";
                                        }
                                        return going;
                                    });
        for (const QString& l : log) say(u8("log\t") + l);
        say(QStringLiteral("imported %1").arg(n));
        return 0;
    }
    if (what == QLatin1String("daycheck")) {
        auto poll = s.dm.IBD.openSibling();
        const qv::notices::StartFindings f = qv::notices::startChecks(
            *poll, qv::sys::stationId(), qv::sys::Clock::now(), {}, [] { return false; });
        say(QStringLiteral("daycheck %1 %2 %3")
                .arg(f.copied ? u8("copied") : u8("not-copied"),
                     !f.damaged   ? u8("unfinished")
                     : *f.damaged ? u8("damaged")
                                  : u8("sound"),
                     f.day.state == qv::notices::DayCheck::Passed ? f.day.station : u8("-")));
        return 0;
    }
    if (what == QLatin1String("dayclaim")) {
        const QString path = s.dm.IBD.connection().path();
        qv::sys::LockClaim claim;
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            const QByteArray order = QByteArray(line).trimmed();
            if (order == "take") {
                // Another start's check holds it: taken when that one ends.
                while (!claim.take(path, qv::notices::kDayCheckClaim)) QThread::msleep(20);
                say(u8("claimed"));
            } else if (order == "release") {
                claim.release();
                say(u8("released"));
            }
        }
        return 0;
    }
    if (what == QLatin1String("backup")) {
        say(s.comp.SaveBackUp() ? u8("backup written") : u8("backup failed"));
        return 0;
    }
    if (what == QLatin1String("backup-busy")) {
        const QString pause = cmd.value(1);
        auto writer = s.dm.IBD.openSibling();
        writer->exec(u8("CREATE TABLE IF NOT EXISTS QV_TESTE_MUDA (N INTEGER)"));
        bool announced = false, waits = false;
        auto await = [] {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin)) say(u8("input ended"));
        };
        qv::sys::setTestPointHook([&](const char* point) {
            const QByteArray name(point);
            if (name == "backup: pass" && !announced) {
                writer->exec(u8("INSERT INTO QV_TESTE_MUDA VALUES (1)"));
            } else if (name == "backup: waits for another" && !waits) {
                waits = true;
                say(u8("waits"));
            } else if (name == "backup: announced") {
                announced = true;
                say(u8("announced"));
                if (pause == QLatin1String("announced")) await();
            } else if (name == "backup: held") {
                say(u8("held"));
                if (pause == QLatin1String("held")) await();
            }
        });
        const bool written = s.comp.SaveBackUp();
        qv::sys::setTestPointHook({});
        say(written ? u8("backup written") : u8("backup failed ") + s.comp.SaveBackUpError);
        return 0;
    }
    if (what == QLatin1String("spill")) {
        // Until a line on its standard input: a transaction that marks a fortieth of the rows of
        // TABLE (spread over the file), larger than the cache so that its pages reach the file,
        // rolled back at once: "rolled N".
        if (cmd.size() < 2) return 2;
        qv::db::Connection& c = s.dm.IBD.connection();
        c.exec(u8("PRAGMA cache_size = 10"));
        for (int n = 1;; ++n) {
            try {
                c.exec(u8("BEGIN IMMEDIATE"));
                c.exec(u8("UPDATE %1 SET M = M + 1 WHERE N % 40 = ?").arg(cmd[1]), {n % 40});
                c.exec(u8("ROLLBACK"));
                say(QStringLiteral("rolled %1").arg(n));
            } catch (const std::exception& e) {
                if (c.inTransaction()) c.exec(u8("ROLLBACK"));
                say(u8("failed ") + QString::fromUtf8(e.what()));
            }
            // Between two transactions the file is free a moment for the others.
            pollfd input{0, POLLIN, 0};
            if (::poll(&input, 1, 2) > 0) return 0;
        }
    }
    if (what == QLatin1String("spill-step")) {
        // The same transaction, one step per line on its standard input: "spill" begins it and
        // leaves its pages in the file ("spilled N", N pages written), "rollback" ends it
        // ("rolled"), anything else ends the desk.
        if (cmd.size() < 2) return 2;
        qv::db::Connection& c = s.dm.IBD.connection();
        c.exec(u8("PRAGMA cache_size = 10"));
        char line[64];
        for (int n = 1; std::fgets(line, sizeof line, stdin); ++n) {
            const QByteArray step = QByteArray(line).trimmed();
            try {
                if (step == "spill") {
                    int spilled = 0, high = 0;
                    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &spilled, &high, 1);
                    c.exec(u8("BEGIN IMMEDIATE"));
                    c.exec(u8("UPDATE %1 SET M = M + 1 WHERE N % 40 = ?").arg(cmd[1]), {n % 40});
                    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &spilled, &high, 0);
                    say(QStringLiteral("spilled %1").arg(spilled));
                } else if (step == "rollback") {
                    c.exec(u8("ROLLBACK"));
                    say(u8("rolled"));
                } else {
                    return 0;
                }
            } catch (const std::exception& e) {
                if (c.inTransaction()) c.exec(u8("ROLLBACK"));
                say(u8("failed ") + QString::fromUtf8(e.what()));
            }
        }
        return 0;
    }
    if (what == QLatin1String("reads")) {
        // One read of the file per line on its standard input until "end": the board built and
        // the guests counted, "read MS ok GUESTS" or "read MS failed TEXT".
        qv::db::Connection& c = s.dm.IBD.connection();
        char line[64];
        while (std::fgets(line, sizeof line, stdin) && QByteArray(line).trimmed() != "end") {
            QElapsedTimer clock;
            clock.start();
            QString said;
            try {
                s.dm.FechaAbre(s.dm.QryTBRecep);
                qv::db::ReadTransaction read(c);
                said = u8("ok ") + c.scalar(u8("SELECT COUNT(*) FROM HOSPEDE")).toString();
            } catch (const std::exception& e) {
                said = u8("failed ") + QString::fromUtf8(e.what());
            }
            say(QStringLiteral("read %1 %2").arg(clock.elapsed()).arg(said));
        }
        return 0;
    }
    if (what == QLatin1String("keep")) {
        if (cmd.size() < 3) return 2;
        Dataset& h = s.dm.TBHosp;
        h.setFilter(u8("HOS_CODHOSPEDE = :codigo"), {{u8("codigo"), cmd[1]}});
        h.setFiltered(true);
        h.open();
        if (h.isEmpty()) return 2;
        h.edit();
        Station::set(h, "HOS_TELEFONE", cmd[2]);
        for (;;) {
            QElapsedTimer clock;
            clock.start();
            const qsizetype shown = s.host.messagesShown().size();
            QString error;
            try {
                h.post();
            } catch (const std::exception& e) {
                const QString m = errorMessageFor(e);
                error = m.isEmpty() ? QString::fromUtf8(e.what()) : m;
            }
            if (error.isEmpty() && s.host.messagesShown().size() > shown)
                error = s.host.messagesShown().last();
            say(QStringLiteral("save %1 %2")
                    .arg(clock.elapsed())
                    .arg(error.isEmpty() ? u8("ok") : u8("failed ") + error));
            if (error.isEmpty()) return 0;
            say(u8("kept ") + (h.isEditing() ? h.field(u8("HOS_TELEFONE")).asString() : u8("-")));
            char line[64];
            if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() != "again")
                return 0;
        }
    }
    if (what == QLatin1String("restore")) {
        if (cmd.size() < 2) return 2;
        s.comp.FechaBD();
        s.host.answerMessage(mrYes);
        say(s.comp.RestauraBackUp(cmd[1]) ? u8("restored") : u8("not restored"));
        return 0;
    }
    if (what == QLatin1String("repair")) {
        say(s.dm.RepairDatabase() ? u8("repaired") : u8("not repaired"));
        return 0;
    }
    if (what == QLatin1String("movedb")) {
        if (cmd.size() < 2) return 2;
        s.host.answerFiles({cmd[1]});
        say(s.comp.MoveBancoDados() ? u8("moved") : u8("not moved"));
        return 0;
    }
    if (what == QLatin1String("hold")) {
        s.dm.IBD.connection().exec(u8("BEGIN IMMEDIATE"));
        say(u8("held"));
        for (;;) QThread::sleep(1);
    }
    if (what == QLatin1String("reserva-pago")) {
        if (cmd.size() < 3) return 2;
        const QString room = s.dm.IBD.connection()
                                 .scalar(u8("SELECT RES_CODAPARTAMENTO FROM RESERVAS"
                                            " WHERE RES_CODRESERVA = ?"),
                                         {cmd[1]})
                                 .toString();
        if (!s.board(room)) {
            say(u8("message\tno such reservation"));
            return 0;
        }
        s.reservationPaid(cmd[1], cmd[2].toDouble());
        say(u8("paid"));
        return 0;
    }
    const bool line = what == QLatin1String("line") || what == QLatin1String("delete") ||
                      what == QLatin1String("change");
    const QString room = cmd.value(line ? 2 : 1);
    if (room.isEmpty()) return 2;
    if (what == QLatin1String("loop")) {
        if (cmd.size() > 2) s.product = cmd[2];
        for (int n = 1;; ++n) {
            s.board(room);
            s.checkIn(u8("000001"));
            say(QStringLiteral("step %1 checkin").arg(n));
            for (const char* kind : {"bar", "lig", "bar", "adiant"}) {
                s.board(room);
                s.line(u8(kind), 2);
                say(QStringLiteral("step %1 %2").arg(n).arg(u8(kind)));
            }
            s.board(room);
            s.checkOut();
            say(QStringLiteral("step %1 checkout").arg(n));
        }
    }
    if (!s.board(room)) {
        say(u8("message\tno such room on the board"));
        return 0;
    }
    if (what == QLatin1String("line")) {
        if (cmd.size() > 4) s.product = cmd[4];
        s.line(cmd[1], cmd.value(3, u8("2")).toDouble());
    } else if (line) {
        if (what == QLatin1String("change") && cmd.size() < 4) return 2;
        s.firstLine(cmd[1], what == QLatin1String("delete"), cmd.value(3).toDouble());
    } else if (what == QLatin1String("pay")) {
        s.pay(cmd.value(2).toDouble());
        say(u8("paid"));
    } else if (what == QLatin1String("checkout")) {
        s.checkOut();
    } else if (what == QLatin1String("cancel")) {
        s.host.answerMessage(mrYes);
        // The money received it takes, when asked.
        s.host.answerMessage(QLatin1String(qv::data::kReceivedOnStaysQuestion), mrYes);
        s.front().CancelarExecute();
    } else if (what == QLatin1String("cleaning")) {
        s.host.answerMessage(mrYes);
        s.front().LimpezaExecute();
    } else if (what == QLatin1String("move")) {
        s.checkIn({}, cmd.value(2));
    } else if (what == QLatin1String("checkin")) {
        s.checkIn(cmd.value(2, u8("000001")), {}, cmd.value(3) != QLatin1String("no"));
    } else if (what == QLatin1String("reserva") || what == QLatin1String("multi-reserva")) {
        if (cmd.size() < 5) return 2;
        const QDateTime from = QDateTime::fromString(cmd[3], Qt::ISODate);
        const QDateTime to = QDateTime::fromString(cmd[4], Qt::ISODate);
        if (!from.isValid() || !to.isValid()) return 2;
        if (what == QLatin1String("reserva"))
            s.reserve(cmd[2], from, to);
        else
            s.multiReserve(room, cmd[2], from, to);
    } else {
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QStringList args = app.arguments().mid(1);
    QString db, key, station = u8("0D0E0F10"), now, home;
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString name = args.takeFirst(), value = args.takeFirst();
        if (name == QLatin1String("--db"))
            db = value;
        else if (name == QLatin1String("--key"))
            key = value;
        else if (name == QLatin1String("--station"))
            station = value;
        else if (name == QLatin1String("--now"))
            now = value;
        else if (name == QLatin1String("--home"))
            home = value;
        else
            return 2;
    }
    if (db.isEmpty() || key.isEmpty() || args.isEmpty()) return 2;

    // A workstation of its own: data folder, settings and station; no backup to make.
    QTemporaryDir dir;
    const QString base = home.isEmpty() ? dir.path() : home;
    QDir(base).mkpath(u8("data/Backups"));
    QFile keep(base + u8("/data/Backups/keep"));
    if (!keep.open(QIODevice::WriteOnly)) return 3;
    keep.close();
    qv::sys::Paths::setDataDir(base + u8("/data"));
    qv::sys::Paths::setSettingsFile(home.isEmpty() ? base + u8("/settings/Quarvel.conf")
                                                   : base + u8("/Quarvel.conf"));
    qv::sys::setStationId(station);
    if (!now.isEmpty()) qv::sys::Clock::setFixed(QDateTime::fromString(now, Qt::ISODateWithMs));
    {
        qv::settings::RegIniCtrl reg;
        reg.writeString(u8("Config"), u8("DBKey"), u8("x'") + key + u8("'"));
        reg.writeString(u8("Config"), u8("DBPath"), db);
    }
    auto owned = std::make_unique<qv::dlg::ScriptedDialogHost>();
    qv::dlg::ScriptedDialogHost& host = *owned;
    host.allowUnanswered(true);
    qv::dlg::setHost(std::move(owned));

    int code = 0;
    {
        TComponentes comp;
        TDM dm;
        qvtest::MainWindowStandIn window;
        if (args.first() == QLatin1String("open")) {
            QMap<QString, int> lotes;
            // After each committed batch of the opening's fills, its step named at its point.
            qv::sys::setTestPointHook([lotes, passo = args.value(1),
                                       pausa = args.value(2).toInt()](const char* ponto) mutable {
                const QString nome = QString::fromUtf8(ponto);
                const QString lote = QStringLiteral("upgrade: batch ");
                if (!nome.startsWith(lote)) return;
                const QString p = nome.mid(lote.size());
                say(QStringLiteral("batch %1 %2").arg(p).arg(++lotes[p]));
                if (p != passo || lotes[p] != pausa) return;
                say(u8("paused"));
                char line[64];
                if (!std::fgets(line, sizeof line, stdin)) say(u8("input ended"));
            });
        }
        // A desk's wait for a lock, shorter than the program's (QUARVEL_DESK_BUSY_MS).
        if (const int busy = qEnvironmentVariableIntValue("QUARVEL_DESK_BUSY_MS"); busy > 0)
            dm.IBD.setBusyTimeout(busy);
        try {
            dm.DataModuleCreate();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the file did not open: %s\n", e.what());
            return 3;
        }
        if (!dm.IBD.connected()) return 3;
        dm.CtrlUserActive = true;
        comp.UserLoginHook = [] { return u8("outra"); };
        comp.UserNameHook = [] { return u8("Outra Estação"); };
        Station s{comp, dm, host};
        // The clerk's word while a save waits for a backup, said as it is shown and taken away.
        // A wait that saw the backup's claim end or stall, said as it happens.
        qv::sys::setTestPointHook([](const char* point) {
            const QByteArray name(point);
            if (name == "wait: backup ended") say(u8("claim ended"));
            if (name == "wait: backup stalled") say(u8("claim stalled"));
            if (name == "wait: past its limit") say(u8("past limit"));
        });
        qv::db::setBackupWaitNotice([](const qv::db::BackupWait& wait) {
            static bool shown = false;
            CompUtilities::AvisoEsperaBackup(wait);
            if (wait.waiting != shown)
                say(wait.waiting ? (wait.writing ? u8("told backup") : u8("told backup read"))
                                 : u8("told end"));
            shown = wait.waiting;
        });
        try {
            code = run(s, args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            code = 4;
        }
        for (const QString& m : host.messagesShown()) say(u8("message\t") + m);
        dm.DataModuleDestroy();
    }
    if (code == 0) say(u8("done"));
    return code;
}
