// The front desk at hotel scale (years of history: guests, closed stays, past reservations,
// consumption lines and calls): the check-in and check-out windows, the consumption and calls
// lines windows, the occupation window and the reservations list, each timed from its command
// until the window is painted, against a floor of the same kinds and numbers of widgets filled
// from a raw read of the same rows and painted; and another desk's commit while a desk starts
// (its file check running).
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>

#include "Jobs.h"
#include "data/network/CompNetwork.h"
#include "data/network/Notices.h"
#include "data/network/RedeAvisos.h"
#include "frontdesk/CompFrontDesk.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/Start.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace {

// Every use below depends on the installed dialog host being a ScriptedDialogHost, because
// static_cast does not check the type.
qv::dlg::ScriptedDialogHost& scripted() {
    return static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
}

}  // namespace

// A part of a composite (a combo's list, a spin box's editor) is not counted on its own.
static bool insideComposite(const QWidget* w, const QWidget* top) {
    // Walks up the parents as far as `top`, but not including it. If any ancestor on that path is
    // a combo, a spin box or an item view, the widget belongs to it. For example, the line edit
    // inside a QDateEdit has the spin box as its parent, so it is not counted again as an edit.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    // The walk reached `top` or the top of the tree and passed no composite, so the widget counts
    // on its own.
    return false;
}

// Counts each visible, standalone widget under exactly one kind, taken from the first branch that
// matches. The branch order matters: QCheckBox is tested before QAbstractButton, so without that
// order every check box would count as a button. The grid figure is the largest column count of
// any visible view, not a sum over views.
Shape shapeOf(QWidget& window) {
    Shape s;
    s.size = window.size();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Hidden widgets and the parts of composites are skipped, so the shape holds only what the
        // clerk sees as separate controls.
        if (!w->isVisibleTo(&window) || insideComposite(w, &window)) continue;
        if (auto* grid = qobject_cast<QAbstractItemView*>(w)) {
            if (grid->model())
                s.gridColumns = std::max(s.gridColumns, grid->model()->columnCount());
        } else if (qobject_cast<QComboBox*>(w)) {
            ++s.combos;
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            // Every QAbstractSpinBox counts as a date, including date edits and plain number
            // spinners.
            ++s.dates;
        } else if (qobject_cast<QLineEdit*>(w)) {
            ++s.edits;
        } else if (qobject_cast<QCheckBox*>(w)) {
            ++s.checks;
        } else if (qobject_cast<QAbstractButton*>(w)) {
            ++s.buttons;
        } else if (qobject_cast<QLabel*>(w)) {
            ++s.labels;
        }
    }
    return s;
}

// The floor of a window: the widgets of its shape filled with the texts of the rows read (the
// first row fills the editors, every row a line of the grid), shown and painted.
void paintFloor(const Shape& s, const std::vector<QStringList>& rows, const QStringList& heads) {
    // The dialog owns every widget placed on it, so they are all freed when `d` goes out of scope.
    QDialog d;
    auto* grid = new QGridLayout(&d);
    // With no rows read, `first` is empty and textOf gives empty texts. Otherwise the texts cycle
    // through the first row's columns: with 3 columns, editor 4 gets column 4 % 3 = 1.
    const QStringList first = rows.empty() ? QStringList() : rows.front();
    auto textOf = [&first](int k) { return first.isEmpty() ? QString() : first[k % first.size()]; };
    int at = 0;
    // Fills a six-column grid row by row. For example, the eighth widget (at = 7) lands in row 1,
    // column 1.
    auto place = [&](QWidget* w) {
        grid->addWidget(w, at / 6, at % 6);
        ++at;
    };
    for (int k = 0; k < s.labels; ++k)
        place(new QLabel(heads.value(k % std::max<qsizetype>(1, heads.size())), &d));
    for (int k = 0; k < s.edits; ++k) place(new QLineEdit(textOf(k), &d));
    for (int k = 0; k < s.combos; ++k) {
        auto* c = new QComboBox(&d);
        c->addItem(textOf(k));
        place(c);
    }
    for (int k = 0; k < s.dates; ++k) place(new QDateEdit(QDate::currentDate(), &d));
    for (int k = 0; k < s.checks; ++k) place(new QCheckBox(textOf(k), &d));
    // Button captions are cut to 8 characters.
    for (int k = 0; k < s.buttons; ++k) place(new QPushButton(textOf(k).left(8), &d));
    QStandardItemModel model;
    if (s.gridColumns > 0) {
        model.setColumnCount(s.gridColumns);
        // The headers and cells take only the first gridColumns columns of the read. r.value gives
        // an empty text for any column the row lacks.
        model.setHorizontalHeaderLabels(heads.mid(0, s.gridColumns));
        for (const QStringList& r : rows) {
            QList<QStandardItem*> items;
            for (int c = 0; c < s.gridColumns; ++c) items << new QStandardItem(r.value(c));
            model.appendRow(items);
        }
        auto* view = new QTableView(&d);
        view->setModel(&model);
        // The table spans all six columns on the row below the last row that was placed.
        grid->addWidget(view, at / 6 + 1, 0, 1, 6);
    }
    // The dialog is sized as the program's window was, so both sides paint the same area. grab()
    // then paints it at once instead of waiting for the event loop.
    d.resize(s.size);
    d.show();
    (void)d.grab();
}

// The rows of a raw read as texts, with the names of the columns.
std::vector<QStringList> rawRows(RawDb& c, const QString& sql, const QVariantList& params,
                                 QStringList* heads) {
    // A thin pass-through, so the floors read through the bare connection and never through the
    // program's data module.
    return c.rows(sql, params, heads);
}

namespace {

// Past reservations (used), consumption lines of the closed stays, and twenty lines on the open
// stay of the first room; one product.
void addHistory(qv::db::Connection& c, const DataShape& shape) {
    // All the history goes in under one transaction and becomes visible at the commit at the end.
    qv::db::Transaction t(c);
    // OR IGNORE keeps product 000001 to a single row if it is already there.
    c.exec(
        QStringLiteral("INSERT OR IGNORE INTO PRODUTO (PRO_CODPRODUTO, PRO_PRODUTO,"
                       " PRO_PRECOCUSTO, PRO_PRECOVENDA) VALUES ('000001', 'Água mineral', 2,"
                       " 4.5)"));
    // A package, so that every reservation shows in the list (it joins the packages).
    c.exec(
        QStringLiteral("INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1,"
                       " PCT_ATEPESSOAS, PCT_VALORDIARIA2) VALUES ('000001', 'Bench', 120, 2,"
                       " 160)"));
    // Every reservation the fill left without a package is tied to this new one, so the
    // reservations list's join to the packages drops none of them.
    const qint64 pacote = c.lastInsertRowId();
    c.exec(QStringLiteral("UPDATE RESERVAS SET RES_CODPACOTE = ? WHERE RES_CODPACOTE IS NULL"),
           {pacote});
    qv::db::Statement res(
        c, QStringLiteral("INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO,"
                          " RES_CODHOSPEDE, RES_DATAENTRADA, RES_DATASAIDA, RES_CODFPAGTO, Ativa,"
                          " Usada, RES_CODPACOTE) VALUES (?, ?, ?, ?, ?, '000001', 0, 1, ?)"));
    // The entry dates of the closed stays spread over 3000 days starting nine years back, and each
    // stay lasts two days. For example, i = 3001 gives an entry one day after `past`. Rooms cycle
    // from 1 to shape.rooms and guests from 1 to shape.guests.
    const QDate past = QDate::currentDate().addYears(-9);
    for (int i = 0; i < shape.closedStays; ++i) {
        res.reset();
        const QDate in = past.addDays(i % 3000);
        res.bindAll({code6(1000 + i), code6(1 + i % shape.rooms), code6(1 + i % shape.guests),
                     in.toString(Qt::ISODate), in.addDays(2).toString(Qt::ISODate), pacote});
        res.step();
    }
    qv::db::Statement bar(
        c, QStringLiteral("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO,"
                          " BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                          " VALUES (?, ?, '000001', ?, 1, 4.5, 4.5)"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The first closedStays lines give one line to each closed stay (i % closedStays is just i
    // there). The last twenty go to the stay code6(closedStays + 1). With 50000 stays, i = 49999
    // goes to code6(50000) and i = 50000 to 50019 go to code6(50001). std::max keeps the modulo
    // away from zero when closedStays is 0, though in that case every line takes the open branch.
    for (int i = 0; i < shape.closedStays + 20; ++i) {
        bar.reset();
        const bool open = i >= shape.closedStays;
        bar.bindAll({i + 1,
                     open ? code6(qint64(shape.closedStays) + 1)
                          : code6(1 + i % std::max(1, shape.closedStays)),
                     today});
        bar.step();
    }
    // The calls the same way: one per closed stay, twenty on the open one.
    qv::db::Statement lig(
        c, QStringLiteral("INSERT INTO LIGACAO (LIG_CONTROLE, LIG_CODENTRADA, LIG_DATALIGACAO,"
                          " LIG_HORALIGACAO, LIG_NUMCHAMADO, LIG_MINFALADO, LIG_MINVALOR,"
                          " LIG_TOTAL) VALUES (?, ?, ?, '10:00:00', '5551234', 3, 0.5, 1.5)"));
    // Uses the same numbering as the consumption lines: LIG_CONTROLE runs from 1 upward, and the
    // same stays take the same shares.
    for (int i = 0; i < shape.closedStays + 20; ++i) {
        lig.reset();
        const bool open = i >= shape.closedStays;
        lig.bindAll({i + 1,
                     open ? code6(qint64(shape.closedStays) + 1)
                          : code6(1 + i % std::max(1, shape.closedStays)),
                     today});
        lig.step();
    }
    // Nothing from this setup shows before this commit.
    t.commit();
}

}  // namespace

// The setup writes go through the program's own connection. The floors read through `bare`, which
// is opened on the same file only after the history is in.
void deskJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    TComponentes& comp = Componentes();
    const QString size = ctx.shape.label();
    qv::db::Connection& c = dm.IBD.connection();
    addHistory(c, ctx.shape);
    auto bare = std::make_unique<RawDb>(ctx.file);

    // The desk's user, holding every right, with the log the gate writes.
    c.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS UCTabLog (APPLICATIONID VARCHAR(250),"
                       " IDUSER INTEGER, MSG VARCHAR(250), DATA VARCHAR(14), NIVEL INTEGER)"));
    // The user log table is created before this call so the gate has a table to write into.
    asBenchUser(dm, comp, c);
    // Every menu command reports as enabled, so no command is refused for lack of rights.
    comp.MenuItemEnabledHook = [](const QString&) { return true; };
    // Dialogs that no script answers are allowed, rather than stopping a round.
    scripted().allowUnanswered(true);
    CompFrontDesk& desk = qv::part<CompFrontDesk>();

    const QString freeRoom = code6(ctx.shape.rooms);  // the last rooms are free
    const QString busyRoom = code6(1);
    // This is the stay that comes after all the closed ones, the one addHistory hung its twenty
    // consumption and call lines on.
    const QString busyStay = code6(qint64(ctx.shape.closedStays) + 1);
    // A free room booked from today to the day after tomorrow by the newest guest: the newest
    // reservation of the file, which the check-in offers.
    const QString reservedRoom = code6(ctx.shape.rooms - 1);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Unused reservations on the room are removed first, so the only one covering today is
    // reservation '999999' inserted next.
    c.exec(QStringLiteral("DELETE FROM RESERVAS WHERE RES_CODAPARTAMENTO = ? AND Usada = 0"),
           {reservedRoom});
    // The reservation runs from today to today + 2 days (SQLite's date()), for the last guest,
    // code6(guests). It is active and unused.
    c.exec(QStringLiteral("INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO,"
                          " RES_CODHOSPEDE, RES_DATAENTRADA, RES_HORAENTRADA, RES_DATASAIDA,"
                          " RES_HORAPREVISAO, RES_CODFPAGTO, Ativa, Usada) VALUES ('999999', ?,"
                          " ?, ?, '00:00:00', date(?, '+2 days'), '12:00:00', '000001', 1, 0)"),
           {reservedRoom, code6(ctx.shape.guests), today, today});
    // Builds, for each job, a round setup. The setup reopens the board query and puts its cursor
    // on the room, so the command acts on that room. If the room is missing, a note is printed and
    // the round still goes on.
    auto select = [&dm](const QString& room) {
        return [&dm, room](int) {
            dm.FechaAbre(dm.QryTBRecep);
            if (!dm.MQryTBRecep.locate(QStringLiteral("APA_CODAPARTAMENTO"), room))
                std::printf("  (room %s not on the board)\n", qPrintable(room));
        };
    };

    // One timed window: its name, the room the board points at, the desk command that opens it,
    // and the raw read its floor paints.
    struct WindowJob {
        QString name;
        QString room;
        std::function<void()> command;
        QString floorSql;
        QVariantList floorParams;
    };
    const std::vector<WindowJob> jobs{
        {QStringLiteral("check-in window painted"),
         freeRoom,
         [&] { desk.EntradaExecute(); },
         QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODAPARTAMENTO = ?"
                        " AND CAT_CODCATEGORIA = APA_CODCATEGORIA"),
         {freeRoom}},
        {QStringLiteral("check-in window painted, reserved room"),
         reservedRoom,
         [&] { desk.EntradaExecute(); },
         // The room, its category and the reservation covering now with its guest.
         QStringLiteral("SELECT * FROM APARTAMENTO JOIN CATEGORIA ON CAT_CODCATEGORIA ="
                        " APA_CODCATEGORIA LEFT JOIN RESERVAS ON RES_CODAPARTAMENTO ="
                        " APA_CODAPARTAMENTO AND Ativa = 1 AND Usada = 0 AND RES_DATASAIDA >= ?"
                        " AND RES_DATAENTRADA <= ? LEFT JOIN HOSPEDE ON HOS_CODHOSPEDE ="
                        " RES_CODHOSPEDE WHERE APA_CODAPARTAMENTO = ?"),
         {today, today, reservedRoom}},
        {QStringLiteral("check-out window painted (20 lines)"),
         busyRoom,
         [&] { desk.FechamentoExecute(); },
         QStringLiteral("SELECT * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO WHERE ENT_CODENTRADA = ?"
                        " AND HOS_CODHOSPEDE = ENT_CODHOSPEDE"
                        " AND APA_CODAPARTAMENTO = ENT_CODAPARTAMENTO"),
         {busyStay}},
        {QStringLiteral("consumption lines window painted"),
         busyRoom,
         [&] { desk.ConsumoExecute(); },
         QStringLiteral("SELECT * FROM BAR, PRODUTO WHERE BAR_CODENTRADA = ?"
                        " AND PRO_CODPRODUTO = BAR_CODPRODUTO LIMIT 40"),
         {busyStay}},
        {QStringLiteral("calls lines window painted"),
         busyRoom,
         [&] { desk.LigacoesExecute(); },
         QStringLiteral("SELECT * FROM LIGACAO WHERE LIG_CODENTRADA = ? LIMIT 40"),
         {busyStay}},
        {QStringLiteral("occupation window painted"),
         busyRoom,
         [&] { desk.OcupacaoExecute(); },
         // The rooms with their categories and their open stays, as the board holds them.
         QStringLiteral("SELECT APA_APARTAMENTO, CAT_CATEGORIA, APA_SITUACAO FROM APARTAMENTO"
                        " LEFT JOIN ENTRAHOSPEDE ON ENT_CODENTRADA = APA_CODENTRADA, CATEGORIA"
                        " WHERE CAT_CODCATEGORIA = APA_CODCATEGORIA"
                        " ORDER BY APA_SHOWORDER, APA_APARTAMENTO LIMIT 40"),
         {}},
        {QStringLiteral("reservations list painted"),
         busyRoom,
         [&] { desk.ReservasExecute(); },
         // The first page: the newest reservations by their key's index, then their rows.
         QStringLiteral("SELECT * FROM (SELECT * FROM RESERVAS ORDER BY RES_CODRESERVA DESC"
                        " LIMIT 40) R, APARTAMENTO, CATEGORIA, PACOTES, HOSPEDE"
                        " WHERE PCT_CODPACOTE = RES_CODPACOTE AND RES_CODHOSPEDE = HOS_CODHOSPEDE"
                        " AND RES_CODAPARTAMENTO = APA_CODAPARTAMENTO"
                        " AND APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY RES_CODRESERVA DESC"),
         {}},
    };
    for (const WindowJob& job : jobs) {
        Shape shape;
        qint64 programMem = 0, floorMem = 0;
        bool shown = false;
        // Each entry comes from takeAccessLogMs right after the command returns.
        std::vector<double> logMs;  // of each command, the user's access log before the window
        // Returns -1 if the command opened no dialog. Only the first dialog per command is
        // measured, because of the `ms < 0` test. Its time runs from t.start() to the end of
        // grab(), the heap growth is taken as the largest seen, and its shape is recorded for the
        // floor. Every dialog is answered Rejected, so none of them acts.
        const auto program = [&](int) {
            double ms = -1;
            QElapsedTimer t;
            const qint64 before = heapInUse();
            scripted().onEveryExec([&](QDialog& d) {
                if (ms < 0) {
                    d.show();
                    (void)d.grab();
                    ms = double(t.nsecsElapsed()) / 1e6;
                    programMem = std::max(programMem, heapInUse() - before);
                    shape = shapeOf(d);
                    shown = true;
                }
                return int(QDialog::Rejected);
            });
            (void)takeAccessLogMs();
            t.start();
            job.command();
            logMs.push_back(takeAccessLogMs());
            // The hook is cleared so that dialogs outside this round are not intercepted and
            // rejected.
            scripted().onEveryExec({});
            scripted().clearShown();
            return ms;
        };
        // Times the raw read plus the painting of the shape the program side recorded last. It
        // uses the job's own SQL and parameters, not the board's cursor.
        const auto floor = [&](int) {
            QElapsedTimer t;
            const qint64 before = heapInUse();
            t.start();
            QStringList heads;
            const auto rows = rawRows(*bare, job.floorSql, job.floorParams, &heads);
            paintFloor(shape, rows, heads);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            floorMem = std::max(floorMem, heapInUse() - before);
            return ms;
        };
        Result r = run.run(job.name, size, Side{{}, select(job.room), {}, program},
                           Side{{}, {}, {}, floor});
        // `shown` stays false only if no round's command ever reached a dialog, and then the shape
        // stays all zeros.
        if (!shown) std::printf("  (%s: no window was shown)\n", qPrintable(job.name));
        std::sort(logMs.begin(), logMs.end());
        // Takes the upper middle entry. For example, with four values it takes index 2.
        const double logMedian = logMs.empty() ? 0 : logMs[logMs.size() / 2];
        // Byte counts become MB by dividing by 2^20. "Editors" sums the edits, combos, dates and
        // checks.
        run.setNote(r, QStringLiteral("memory while open %1 MB, floor %2 MB; %3 editors, %4 grid"
                                      " columns; the access log's commit %5 ms (median)")
                           .arg(double(programMem) / (1 << 20), 0, 'f', 1)
                           .arg(double(floorMem) / (1 << 20), 0, 'f', 1)
                           .arg(shape.edits + shape.combos + shape.dates + shape.checks)
                           .arg(shape.gridColumns)
                           .arg(logMedian, 0, 'f', 1));
    }

    // ---- another desk's commit while this desk starts its notices (the file check runs)
    {
        CompNetwork& net = qv::part<CompNetwork>();
        // Times one immediate write transaction on the bare connection, so it has to take the
        // write lock while the notices' file check may be running.
        auto commit = [&] {
            QElapsedTimer t;
            t.start();
            bare->exec(QStringLiteral("BEGIN IMMEDIATE"));
            bare->exec(QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO ="
                                      " COALESCE(APA_MANUTENCAO, 0) WHERE APA_CODAPARTAMENTO = ?"),
                       {busyRoom});
            bare->exec(QStringLiteral("COMMIT"));
            return double(t.nsecsElapsed()) / 1e6;
        };
        bool checked = false;
        // The flag is set only when the notices signal that the file check ended.
        QObject::connect(&net.RedeEventos(), &RedeAvisos::fileChecked, &net.RedeEventos(),
                         [&checked](bool) { checked = true; });
        const double fileMb = double(QFileInfo(ctx.file).size()) / (1 << 20);
        double checkMs = 0;
        int during = 1;  // commits made while the check ran
        run.run(QStringLiteral("other desk's commit during a start"), size,
                Side{{},
                     {},
                     [&](int) { net.ParaRede(); },
                     [&](int) {
                         // Each round clears the flag, starts the notices, and keeps committing
                         // until the check signals or 20 seconds pass. processEvents lets the
                         // signal be delivered between commits.
                         checked = false;
                         QElapsedTimer all;
                         all.start();
                         net.SetAvisaRede(true);
                         double slowest = 0;
                         int n = 0;
                         while (!checked && all.elapsed() < 20000) {
                             slowest = std::max(slowest, commit());
                             ++n;
                             QApplication::processEvents();
                         }
                         // Keeps at least one commit, so the floor below never makes zero commits.
                         during = std::max(1, n);
                         checkMs = double(all.elapsed());
                         return slowest;
                     }},
                Side{{},
                     {},
                     {},
                     [&](int) {
                         // Makes the same number of commits as the last program round made, but
                         // with no check running, and keeps the slowest.
                         double slowest = 0;
                         for (int k = 0; k < during; ++k) slowest = std::max(slowest, commit());
                         return slowest;
                     }},
                QStringLiteral("slowest commit while the check ran; floor: the slowest of as many"
                               " commits with no check"));
        std::printf("    the file check took %.0f ms on a %.0f MB file\n", checkMs, fileMb);
    }
    // The hook is removed, so later jobs see the real menu rights again.
    comp.MenuItemEnabledHook = nullptr;
}

// The program's memory at rest after its start (main window shown, the board built, notices
// on) on a file of this shape against an empty file's.
void idleJobs(Runner& run, const DataShape& shape) {
    // Two data files are built: one of the given shape and one with no guests, rooms or stays.
    DataFolder hotel, empty;
    makeDataFile(hotel, shape);
    makeDataFile(empty, DataShape{0, 0, 0});
    // Measures the heap held while the program is running, after 20 passes of the event loop let
    // its start work settle. The program is then released, and one more pass lets deferred
    // deletions run.
    auto atRest = [](const DataFolder& folder) {
        const qint64 before = heapInUse();
        auto running = startProgram(folder);
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const qint64 held = heapInUse() - before;
        running.reset();
        QApplication::processEvents();
        return double(held) / (1 << 20);
    };
    double hotelMb = 0, emptyMb = 0;
    // Each side also stores its last value, so the note below compares the final rounds of the two
    // sides.
    Result r = run.run(QStringLiteral("memory at rest after start (MB)"), shape.label(),
                       Side{{}, {}, {}, [&](int) { return hotelMb = atRest(hotel); }},
                       Side{{}, {}, {}, [&](int) { return emptyMb = atRest(empty); }},
                       QStringLiteral("heap held with the main window up; floor: an empty file's"));
    run.setNote(r,
                QStringLiteral("grows %1 MB from an empty file").arg(hotelMb - emptyMb, 0, 'f', 1));
}

}  // namespace bench
