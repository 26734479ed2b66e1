// Start-up to the main window shown, on a hotel's file against an empty database's start: the
// operations form, the data module opening its file, the report form, the main window and its
// first show (the start-up configuration and the first board build).
#include <QApplication>
#include <QFile>
#include <stdexcept>

#include "Jobs.h"
#include "platform/db/Connection.h"
#include "shell/Start.h"

namespace bench {

void startJobs(Runner& run, const DataShape& shape) {
    DataFolder hotel, empty;
    makeDataFile(hotel, shape);
    makeDataFile(empty, DataShape{0, 0, 0});
    std::unique_ptr<qv::start::TStart> running;
    auto stop = [&](int) {
        running.reset();
        QApplication::processEvents();  // the windows' deferred deletes
    };
    run.run(QStringLiteral("start-up to the main window"), shape.label(),
            Side{[&](int) { running = startProgram(hotel); }, {}, stop},
            Side{[&](int) { running = startProgram(empty); }, {}, stop},
            QStringLiteral("floor: an empty database's start"));
}

}  // namespace bench

namespace bench {

namespace {

// The file made older in place: the guests without their search key column, the name indexed on
// the program's UUPPER as before (the other indexes of the guests kept as they are).
void makeOlder(const QString& file) {
    auto c = bareConnection(file);
    qv::db::Transaction t(*c);
    QStringList columns;
    for (const auto& col : c->columns(QStringLiteral("HOSPEDE")))
        if (col.name.compare(QStringLiteral("HOS_BUSCA"), Qt::CaseInsensitive) != 0)
            columns << col.name;
    QString create =
        c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'HOSPEDE'"))
            .toString();
    const int at = create.lastIndexOf(QStringLiteral("HOS_BUSCA"), -1, Qt::CaseInsensitive);
    create = create.left(create.lastIndexOf(QLatin1Char(','), at)) + QLatin1Char(')');
    QStringList indexes;
    {
        qv::db::Statement st(*c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index'"
                                                " AND tbl_name = 'HOSPEDE' AND sql IS NOT NULL"
                                                " AND sql NOT LIKE '%HOS_BUSCA%'"));
        while (st.step()) indexes << st.value(0).toString();
    }
    c->exec(QStringLiteral("DROP TRIGGER IF EXISTS qv_stale_HOSPEDE_HOS_BUSCA"));
    c->exec(QStringLiteral("ALTER TABLE HOSPEDE RENAME TO HOSPEDE_KEYED"));
    c->exec(create);
    c->exec(QStringLiteral("INSERT INTO HOSPEDE (%1) SELECT %1 FROM HOSPEDE_KEYED ORDER BY rowid")
                .arg(columns.join(QStringLiteral(", "))));
    c->exec(QStringLiteral("DROP TABLE HOSPEDE_KEYED"));
    for (const QString& sql : indexes) c->exec(sql);
    c->exec(QStringLiteral("CREATE INDEX QV_HOSPEDE_NOME ON HOSPEDE (UUPPER(HOS_HOSPEDE))"));
    t.commit();
    c->exec(QStringLiteral("VACUUM"));
}

}  // namespace

void keyConversionJobs(Runner& run, const DataShape& shape) {
    DataFolder older, current;
    makeDataFile(older, shape);
    makeDataFile(current, shape);
    makeOlder(older.file());
    const QString kept = older.root() + QStringLiteral("/older.ABS");
    QFile::remove(kept);
    if (!QFile::copy(older.file(), kept)) throw std::runtime_error("the older file was not kept");
    std::unique_ptr<qv::start::TStart> running;
    auto stop = [&](int) {
        running.reset();
        QApplication::processEvents();
    };
    auto fresh = [&](int) {
        QFile::remove(older.file());
        if (!QFile::copy(kept, older.file()))
            throw std::runtime_error("the older file was not put back");
    };
    run.run(QStringLiteral("start converting an older file's search keys"), shape.label(),
            Side{[&](int) { running = startProgram(older); }, fresh, stop},
            Side{[&](int) { running = startProgram(current); }, {}, stop},
            QStringLiteral("floor: the same file's start once converted"));
}

}  // namespace bench
