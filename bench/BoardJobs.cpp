// The room board at hotel scale, on the running program (main window and tiles): a rebuild with
// nothing changed, with one room changed, the full recompute, and a tick of the board's clock,
// each against the bare board query stepped to the end on the same encrypted file.
#include <QApplication>
#include <cstdio>

#include "Jobs.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TDM.h"

namespace bench {

namespace {

// The board query as the bare engine runs it: prepared, stepped to the end, every column read.
int bareBoardQuery(qv::db::Connection& c, const QString& sql) {
    qv::db::Statement st(c, sql);
    int cells = 0;
    while (st.step())
        for (int i = 0; i < st.columnCount(); ++i) cells += st.value(i).isValid();
    return cells;
}

// The in-memory tables of the board query, filled on the bare connection as the program fills
// them (its open stays).
void bareMemoryTables(qv::db::Connection& c) {
    for (const QString& sql : quarvel::schema::memoryTablesSql(c)) c.exec(sql);
    c.exec(QStringLiteral(
        "INSERT INTO mem.OCUPADO SELECT * FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL"));
}

}  // namespace

void boardJobs(Runner& run, const DataShape& shape) {
    DataFolder folder;
    makeDataFile(folder, shape);
    const QString size = shape.label();
    std::unique_ptr<qv::start::TStart> program = startProgram(folder);
    TDM& dm = *program->DM;
    auto bare = bareConnection(folder.file(), true);
    bareMemoryTables(*bare);
    const QString boardSql = dm.QryTBRecep.sql();
    const Side floor{[&](int) { bareBoardQuery(*bare, boardSql); }};
    const int rows = dm.MQryTBRecep.recordCount();
    if (rows != shape.rooms)
        std::printf("  (the board holds %d rows for %d rooms)\n", rows, shape.rooms);

    run.run(QStringLiteral("board rebuild, nothing changed"), size,
            Side{[&](int) { dm.FechaAbre(dm.QryTBRecep); }}, floor);

    // One room's cleaning flag turned over by another workstation before each rebuild; the
    // floor's query runs after the same change, so that both read the file's pages again.
    auto other = bareConnection(folder.file());
    const auto change = [&](int i) {
        other->exec(QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 - "
                                   "COALESCE(APA_MANUTENCAO, 0) WHERE APA_CODAPARTAMENTO = ?"),
                    {code6(1 + (i + 1) % shape.rooms)});
    };
    run.run(QStringLiteral("board rebuild, one room changed"), size,
            Side{[&](int) { dm.FechaAbre(dm.QryTBRecep); }, change},
            Side{[&](int) { bareBoardQuery(*bare, boardSql); }, change});

    const Result full = run.run(QStringLiteral("board full recompute"), size,
                                Side{[&](int) { dm.LimpaInfoQuartos(); }}, floor);
    Result note = full;
    if (full.program > 0)
        run.setNote(note,
                    QStringLiteral("%1 ms per room").arg(full.program / shape.rooms, 0, 'f', 4));
    run.run(QStringLiteral("board clock tick, nothing due"), size,
            Side{[&](int) { program->MenuPrincipal->TimerHorariosTimer(); }}, floor);
    program.reset();
}

}  // namespace bench
