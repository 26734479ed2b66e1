// The room board at hotel scale, on the running program (main window and tiles): a rebuild with
// nothing changed, with one room changed, the full recompute, and a tick of the board's clock,
// each until painted, against the board query stepped to the end through the engine's C API on
// the same encrypted file and the same window painted.
#include <QApplication>
#include <QDateTime>
#include <cstdio>

#include "Jobs.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TDM.h"

namespace bench {

namespace {

// The in-memory tables of the board query, made on the raw connection as the program makes them
// and filled as it fills them: the open stays and the reservations that have not ended.
void bareMemoryTables(const QString& file, RawDb& raw) {
    auto c = bareConnection(file, true);
    for (const QString& sql : quarvel::schema::memoryTablesSql(*c)) {
        c->exec(sql);  // for their columns
        raw.exec(sql);
    }
    const auto common = [&c](const QString& mem, const QString& table) {
        QStringList names;
        const auto own = c->columns(table);
        for (const auto& col : c->columns(mem, QStringLiteral("mem")))
            for (const auto& t : own)
                if (t.name.compare(col.name, Qt::CaseInsensitive) == 0) names << col.name;
        return names.join(QStringLiteral(", "));
    };
    const QString ocupado = common(QStringLiteral("OCUPADO"), QStringLiteral("ENTRAHOSPEDE"));
    raw.exec(QStringLiteral("INSERT INTO mem.OCUPADO (%1) SELECT %1 FROM ENTRAHOSPEDE WHERE"
                            " ENT_HORASAIDA IS NULL")
                 .arg(ocupado));
    const QString reservado = common(QStringLiteral("RESERVADO"), QStringLiteral("RESERVAS"));
    const QDateTime now = QDateTime::currentDateTime();
    raw.exec(QStringLiteral("INSERT INTO mem.RESERVADO (%1) SELECT %1 FROM RESERVAS WHERE"
                            " substr(RES_DATASAIDA || ' ' || RES_HORAPREVISAO, 1, 16) >= ? AND"
                            " RES_DATASAIDA >= ? AND Ativa = 1 AND Usada = 0")
                 .arg(reservado),
             {now.toString(QStringLiteral("yyyy-MM-dd HH:mm")), now.date().toString(Qt::ISODate)});
}

}  // namespace

void boardJobs(Runner& run, const DataShape& shape) {
    DataFolder folder;
    makeDataFile(folder, shape);
    const QString size = shape.label();
    std::unique_ptr<qv::start::TStart> program = startProgram(folder);
    TDM& dm = *program->DM;
    RawDb bare(folder.file(), true);
    bareMemoryTables(folder.file(), bare);
    const QString boardSql = dm.QryTBRecep.sql();
    // Until painted: the program's board rebuilt and its window painted; the floor's board query
    // stepped to its end through the engine's C API, every column read, and the same window
    // painted as it stands.
    QWidget& window = *program->MenuPrincipal;
    const auto painted = [&window] {
        QApplication::processEvents();
        (void)window.grab();
    };
    const auto rawBoard = [&](int) {
        bare.exec(boardSql);
        painted();
    };
    const Side floor{rawBoard};
    const int rows = dm.MQryTBRecep.recordCount();
    if (rows != shape.rooms)
        std::printf("  (the board holds %d rows for %d rooms)\n", rows, shape.rooms);

    run.run(QStringLiteral("board rebuild, nothing changed"), size, Side{[&](int) {
                dm.FechaAbre(dm.QryTBRecep);
                painted();
            }},
            floor);

    // One room's cleaning flag turned over by another workstation before each rebuild; the
    // floor's query runs after the same change, so that both read the file's pages again.
    auto other = bareConnection(folder.file());
    const auto change = [&](int i) {
        other->exec(QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 - "
                                   "COALESCE(APA_MANUTENCAO, 0) WHERE APA_CODAPARTAMENTO = ?"),
                    {code6(1 + (i + 1) % shape.rooms)});
    };
    run.run(QStringLiteral("board rebuild, one room changed"), size,
            Side{[&](int) {
                     dm.FechaAbre(dm.QryTBRecep);
                     painted();
                 },
                 change},
            Side{rawBoard, change});

    const Result full = run.run(QStringLiteral("board full recompute"), size, Side{[&](int) {
                                    dm.LimpaInfoQuartos();
                                    painted();
                                }},
                                floor);
    Result note = full;
    if (full.program > 0)
        run.setNote(note,
                    QStringLiteral("%1 ms per room").arg(full.program / shape.rooms, 0, 'f', 4));
    run.run(QStringLiteral("board clock tick, nothing due"), size,
            Side{[&](int) { program->MenuPrincipal->TimerHorariosTimer(); }}, floor);
    program.reset();
}

}  // namespace bench
