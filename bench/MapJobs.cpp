/*
 * Times the occupancy map page built until painted, against a bare read of the same overlapping
 * rows painted into a plain table view. mapJobs makes a data file, then writes years of closed
 * stays and kept reservations (addPast) and the current month's stays and reservations (addMonth)
 * through a bare connection before starting the program. RequiredColumns, through filled, finds
 * the NOT NULL columns without a default so those inserts fit the schema. bareMap is the floor: it
 * marks each overlapping row's days red in a QStandardItemModel laid over the map grid's geometry.
 */
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>

#include "Jobs.h"
#include "data/map/MapData.h"
#include "platform/db/Connection.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TDM.h"
#include "shell/map/MapaPage.h"

namespace bench {

namespace {

// Dates are written and compared as ISO text (yyyy-MM-dd), which sorts the same way as the dates.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The further NOT NULL columns of a table without a default, with a value each.
QString filled(qv::db::Connection& c, const QString& table, const QStringList& given,
               QStringList& values) {
    // A column is added only if it is NOT NULL, has no default and is not already written. CHAR
    // types get 'X', all others 0. For example, NOTE VARCHAR and QTD INTEGER give ", NOTE, QTD"
    // with values 'X' and 0.
    QStringList cols;
    for (const auto& col : c.columns(table)) {
        if (!col.notNull || !col.defaultValue.isNull() || given.contains(col.name)) continue;
        cols << col.name;
        values << (col.declaredType.toUpper().contains(QLatin1String("CHAR"))
                       ? QStringLiteral("'X'")
                       : QStringLiteral("0"));
    }
    // The text starts with a comma so it can follow the fixed column list, or it is empty when
    // nothing more is required.
    return cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(QStringLiteral(", "));
}

// The columns the schema requires beyond those the jobs write, with their values.
struct RequiredColumns {
    // Each values list holds one value per entry of its columns text, in the same order.
    QStringList stayValues, resValues;
    QString stayCols, resCols;
    explicit RequiredColumns(qv::db::Connection& c) {
        stayCols = filled(c, QStringLiteral("ENTRAHOSPEDE"),
                          {"ENT_CODENTRADA", "ENT_CODAPARTAMENTO", "ENT_CODHOSPEDE",
                           "ENT_DATAENTRADA", "ENT_HORAENTRADA", "ENT_PREVISAO", "ENT_HORAPREVISAO",
                           "ENT_DATASAIDA", "ENT_HORASAIDA", "ENT_VALORDIARIA"},
                          stayValues);
        resCols =
            filled(c, QStringLiteral("RESERVAS"),
                   {"RES_CODRESERVA", "RES_CODAPARTAMENTO", "RES_CODHOSPEDE", "RES_DATAENTRADA",
                    "RES_HORAENTRADA", "RES_DATASAIDA", "RES_HORAPREVISAO", "Ativa", "Usada"},
                   resValues);
    }
};

// Two closings in the month for every room and a third reservation where the shape has two.
void addMonth(qv::db::Connection& c, int rooms, const QDate& first) {
    const RequiredColumns extra(c);
    const QString &stayCols = extra.stayCols, &resCols = extra.resCols;
    const QStringList &stayValues = extra.stayValues, &resValues = extra.resValues;
    // The leading comma puts the extra values after the last fixed value.
    const QString stayMore = stayValues.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", ") + stayValues.join(QStringLiteral(", "));
    const QString resMore = resValues.isEmpty()
                                ? QString()
                                : QStringLiteral(", ") + resValues.join(QStringLiteral(", "));
    // All rows are written in one transaction.
    c.begin();
    // Stay and reservation codes count up from 900000 with separate counters.
    qint64 stay = 900000, reservation = 900000;
    for (int r = 1; r <= rooms; ++r) {
        for (int k = 0; k < 2; ++k) {
            // Two stays per room, checking in at day r % 3 and day 3 + r % 3 after the first, for
            // two nights each. For example, room 5 checks in at first + 2 and first + 5.
            const QDate in = first.addDays(3 * k + r % 3);
            c.exec(QLatin1String("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, "
                                 "ENT_CODHOSPEDE, ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_PREVISAO, "
                                 "ENT_HORAPREVISAO, ENT_DATASAIDA, ENT_HORASAIDA, "
                                 "ENT_VALORDIARIA") +
                       stayCols +
                       QLatin1String(") VALUES (?, ?, ?, ?, '14:00:00', ?, '12:00:00', ?, "
                                     "'11:00:00', 150") +
                       stayMore + QLatin1String(")"),
                   {code6(++stay), code6(r), code6(1 + r % 100), iso(in), iso(in.addDays(2)),
                    iso(in.addDays(2))});
        }
        // Only even rooms get a reservation, from day 20 + r % 5 for three nights. For example,
        // room 4 has first + 24 to first + 27.
        if (r % 2 == 0) {
            const QDate in = first.addDays(20 + r % 5);
            c.exec(
                QLatin1String("INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO, "
                              "RES_CODHOSPEDE, RES_DATAENTRADA, RES_HORAENTRADA, "
                              "RES_DATASAIDA, RES_HORAPREVISAO, Ativa, Usada") +
                    resCols +
                    QLatin1String(") VALUES (?, ?, ?, ?, '14:00:00', ?, '12:00:00', 1, 0") +
                    resMore + QLatin1String(")"),
                {code6(++reservation), code6(r), code6(1 + r % 100), iso(in), iso(in.addDays(3))});
        }
    }
    c.commit();
}

// The floor: the stays and reservations overlapping the period read through the engine's C API
// (the engine choosing its indexes for the plain overlap test), every column read, each row's
// columns marked in a plain model of the same size, shown and painted in the same view.
void bareMap(RawDb& c, QTableView& view, QStandardItemModel& model, int rooms, const QDate& first,
             const QDate& last) {
    // ?1 is the first day and ?2 the last. Stays count as open only when they have no exit time
    // and their expected end reaches the period. Reservations count only when active, and they
    // carry the guest's name.
    const QStringList selects{
        QStringLiteral("SELECT ENT_CODAPARTAMENTO, ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_PREVISAO, "
                       "ENT_HORAPREVISAO FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL AND "
                       "ENT_DATAENTRADA <= ?2 AND ENT_PREVISAO >= ?1"),
        QStringLiteral("SELECT RES_CODAPARTAMENTO, RES_DATAENTRADA, RES_HORAENTRADA, "
                       "RES_DATASAIDA, RES_HORAPREVISAO, HOS_HOSPEDE FROM RESERVAS LEFT JOIN "
                       "HOSPEDE ON HOS_CODHOSPEDE = RES_CODHOSPEDE WHERE Ativa = 1 AND "
                       "RES_DATASAIDA >= ?1 AND RES_DATAENTRADA <= ?2"),
    };
    // Two leading columns and then one per day. For example, first to last 30 days apart gives 33
    // columns.
    const int columns = int(first.daysTo(last)) + 3;
    model.clear();
    model.setRowCount(rooms);
    model.setColumnCount(columns);
    for (const QString& sql : selects) {
        for (const QStringList& r : c.rows(sql, {iso(first), iso(last)}, nullptr)) {
            // The room code's number minus one is the model row.
            const int row = r[0].toInt() - 1;
            const QDate in = QDate::fromString(r[1], Qt::ISODate);
            // Column 3 is the stay's expected end (ENT_PREVISAO) or the reservation's exit date.
            const QDate out = QDate::fromString(r[3], Qt::ISODate);
            // The day column is days from first plus 2, clamped to the model. A stay from first −
            // 1 to first + 1 fills columns 2 and 3.
            for (int col = std::max(2, int(first.daysTo(in)) + 2);
                 col <= std::min(columns - 1, int(first.daysTo(out)) + 2); ++col)
                model.setData(model.index(row, col), QColor(Qt::red), Qt::BackgroundRole);
        }
    }
    // A synchronous repaint, so the timed call includes the painting.
    view.viewport()->repaint();
}

// Years of history before the month: `count` closed stays and as many reservations (kept),
// spread over the nine years before it.
void addPast(qv::db::Connection& c, int rooms, int count, const QDate& first) {
    const RequiredColumns extra(c);
    const QString &stayCols = extra.stayCols, &resCols = extra.resCols;
    const QStringList &stayValues = extra.stayValues, &resValues = extra.resValues;
    const auto more = [](const QStringList& v) {
        return v.isEmpty() ? QString() : QStringLiteral(", ") + v.join(QStringLiteral(", "));
    };
    c.begin();
    const QDate start = first.addYears(-9);
    // Days from nine years before the first day, less 5.
    const int span = int(start.daysTo(first)) - 5;
    for (int i = 0; i < count; ++i) {
        // Check-ins are spread evenly over that span. For example, with a span of 3,282 and a
        // count of 1,000, i = 500 falls at day 1,641.
        const QDate in = start.addDays(qint64(i) * span / std::max(1, count));
        c.exec(QLatin1String("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, "
                             "ENT_CODHOSPEDE, ENT_DATAENTRADA, ENT_HORAENTRADA, ENT_PREVISAO, "
                             "ENT_HORAPREVISAO, ENT_DATASAIDA, ENT_HORASAIDA, ENT_VALORDIARIA") +
                   stayCols +
                   QLatin1String(") VALUES (?, ?, ?, ?, '14:00:00', ?, '12:00:00', ?, "
                                 "'11:00:00', 150") +
                   more(stayValues) + QLatin1String(")"),
               {QStringLiteral("H%1").arg(i, 5, 36, QLatin1Char('0')), code6(1 + i % rooms),
                code6(1 + i % 100), iso(in), iso(in.addDays(2)), iso(in.addDays(2))});
        // The reservations are kept active (Ativa 1) and marked used (Usada 1).
        c.exec(QLatin1String("INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO, "
                             "RES_CODHOSPEDE, RES_DATAENTRADA, RES_HORAENTRADA, "
                             "RES_DATASAIDA, RES_HORAPREVISAO, Ativa, Usada") +
                   resCols +
                   QLatin1String(") VALUES (?, ?, ?, ?, '14:00:00', ?, '12:00:00', 1, 1") +
                   more(resValues) + QLatin1String(")"),
               {QStringLiteral("H%1").arg(i, 5, 36, QLatin1Char('0')), code6(1 + i % rooms),
                code6(1 + i % 100), iso(in), iso(in.addDays(2))});
    }
    c.commit();
}

}  // namespace

void mapJobs(Runner& run, int history) {
    const DataShape shape{1000, 200, 0};
    DataFolder folder;
    makeDataFile(folder, shape);
    const QDate today = QDate::currentDate();
    // A period of 31 days from the first of this month, whatever the month's length.
    const QDate first(today.year(), today.month(), 1);
    const QDate last = first.addDays(30);
    {
        // The history is written and the connection closed before the program starts on the file.
        auto c = bareConnection(folder.file(), false);
        addPast(*c, shape.rooms, history, first);
        addMonth(*c, shape.rooms, first);
    }
    std::unique_ptr<qv::start::TStart> program = startProgram(folder);
    THOTELJanelaMenuPrincipal& w = *program->MenuPrincipal;
    TDM& dm = *program->DM;
    dm.FechaAbre(dm.QryTBRecep);
    w.Notebook->setCurrentWidget(w.Mapa);
    // Processes events so the map page is shown and laid out before its geometry is copied.
    QApplication::processEvents();
    auto& page = *w.MapaPage;
    page.DataInicial->setDate(first);
    page.DataFinal->setDate(last);
    RawDb bare(folder.file(), true);

    // Owned by the window, as the map's grid is.
    QTableView& view = *new QTableView(w.Mapa);
    QStandardItemModel& model = *new QStandardItemModel(&view);
    view.setModel(&model);
    // The same place as the program's map grid. The 44 and 22 section sizes are set only here.
    view.setGeometry(page.MapaGrid->geometry());
    view.horizontalHeader()->setDefaultSectionSize(44);
    view.verticalHeader()->setDefaultSectionSize(22);
    view.show();

    const QString size =
        QStringLiteral("%1 rooms x 31 days, %2 past rows").arg(shape.rooms).arg(history);
    const Result r =
        run.run(QStringLiteral("occupancy map build until painted"), size,
                Side{[&](int) {
                         page.CriaMapaGrid(nullptr);
                         page.MapaGrid->viewport()->repaint();
                     },
                     [&](int) { view.hide(); }, [&](int) { view.show(); }},
                Side{[&](int) { bareMap(bare, view, model, shape.rooms, first, last); }});
    Result note = r;
    // Counted after all runs, on the program's own connection.
    const int cells =
        dm.IBD.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM mem.MAPCHART")).toInt();
    run.setNote(note, QStringLiteral("%1 chart rows per build").arg(cells));
    // Resetting the program destroys the window, and with it the view and model made above.
    program.reset();
}

}  // namespace bench
