// The backup and restore of a large file and the exports of many guests, each against the least
// the same library must do for the same bytes.
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Jobs.h"
#include "data/CompData.h"
#include "data/DMData.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/export/TableWriter.h"
#include "platform/xls/Xls.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "windows/export/ImportExport.h"

namespace bench {

namespace {

// Rows of mixed text until the file holds about `megabytes`.
void grow(qv::db::Connection& c, int megabytes) {
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BENCH_FILLER (ID INTEGER, TEXTO TEXT)"));
    auto* rng = QRandomGenerator::global();
    const QString words[] = {QStringLiteral("hóspede"),     QStringLiteral("diária"),
                             QStringLiteral("apartamento"), QStringLiteral("consumo"),
                             QStringLiteral("reserva"),     QStringLiteral("fechamento")};
    c.begin();
    qv::db::Statement st(c, QStringLiteral("INSERT INTO BENCH_FILLER VALUES (?, ?)"));
    const qint64 rows = qint64(megabytes) * 1024 * 1024 / 1100;
    for (qint64 i = 0; i < rows; ++i) {
        QString t;
        while (t.size() < 1000) t += words[rng->bounded(6)] + QString::number(rng->bounded(100000));
        st.bind(1, i);
        st.bind(2, t);
        st.step();
        st.reset();
    }
    c.commit();
}

// The bare engine on a file keyed with a passphrase, waiting for a commit in progress (the data
// module's notice poll writes now and then) as the program's own connections do; throws with the
// engine's words.
sqlite3* openBare(const QString& file, const QByteArray& key, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 60000) != SQLITE_OK ||
        sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    return db;
}

// The engine's integrity check of a keyed file: "ok" or what it found.
QString integrityBare(const QString& file, const QByteArray& key) {
    sqlite3* db = openBare(file, key, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    QString result = QStringLiteral("cannot check");
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// The program's backup work on the bare engine, its copy judged by the integrity check.
void backupFloor(const QString& file, const QByteArray& key, const QString& folder) {
    checkedBackupFloor(
        folder,
        [&](const QString& copy) {
            copyThroughEngine(openBare(file, key, SQLITE_OPEN_READONLY), copy);
        },
        [&key](const QString& copy) { return integrityBare(copy, key); });
}

}  // namespace

void backupJobs(Context& ctx, int megabytes) {
    DMData& dm = ctx.dm;
    const QString file = ctx.file;
    grow(dm.IBD.connection(), megabytes);
    const QString size = QStringLiteral("%1 MB").arg(QFileInfo(file).size() / (1024 * 1024));
    CompUtilities& u = qv::part<CompUtilities>();
    const QByteArray key = passphrase();
    const QString tmp = QFileInfo(file).absolutePath() + QStringLiteral("/floor");
    QDir().mkpath(tmp);
    const qint64 before = heapInUse();
    Result r = ctx.runner.run(
        QStringLiteral("backup (archive written, opened again, checked)"), size,
        [&](int) {
            if (!u.SaveBackUp()) throw std::runtime_error(u.SaveBackUpError.toStdString());
        },
        [&](int) { backupFloor(file, key, tmp); },
        QStringLiteral("floor: the same work on the bare engine (copy through its file handle "
                       "under one read lock, integrity check beside a stored zip, read back)"));
    // The former floor for comparison: the engine's copy deflated at level 9.
    std::vector<double> former;
    for (int i = 0; i < ctx.runner.runs(); ++i) {
        QElapsedTimer t;
        t.start();
        const QString copy = tmp + QStringLiteral("/copy.ABS");
        copyThroughEngine(openBare(file, key, SQLITE_OPEN_READONLY), copy);
        qv::archive::ZipWriter zip(tmp + QStringLiteral("/floor9.zip"));
        zip.addFile(QStringLiteral("Quarvel.ABS"), copy);
        if (!zip.commit()) throw std::runtime_error("floor zip failed");
        QFile::remove(copy);
        former.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    ctx.runner.setNote(r, QStringLiteral("heap growth %1 MB; copy + deflate 9: %2 ms")
                              .arg((heapInUse() - before) / 1048576.0, 0, 'f', 1)
                              .arg(median(former), 0, 'f', 0));

    // The restore of the archive those runs wrote, over the closed file: the weekday's, or the
    // one beside it when the weekday's holds a fully checked copy of the day already.
    QString archive = u.ArquivoBackupDoDia();
    if (const QString beside = CompUtilities::ArquivoAoLado(archive);
        QFileInfo::exists(beside) &&
        QFileInfo(beside).lastModified() >= QFileInfo(archive).lastModified())
        archive = beside;
    qv::part<CompData>().FechaBD();
    auto previous = qv::dlg::setHost(std::make_unique<qv::dlg::ScriptedDialogHost>());
    auto* host = static_cast<qv::dlg::ScriptedDialogHost*>(&qv::dlg::host());
    const qint64 before2 = heapInUse();
    Result r2 =
        ctx.runner.run(QStringLiteral("restore (checked, put in place, opened again)"), size,
                       Side{[&](int) {
                                if (!u.RestauraBackUp(archive))
                                    throw std::runtime_error(u.UltimoBackUpMensagem.toStdString());
                            },
                            [&](int) { host->answerMessage(qv::dlg::Yes); }},
                       Side{[&](int) {
                           // The same work on the bare engine: the copy extracted and judged by the
                           // integrity check before it could take the file's place.
                           const QString inflated = tmp + QStringLiteral("/inflated.ABS");
                           qv::archive::ZipReader reader(archive);
                           if (!reader.extract(reader.entryNames().front(), inflated))
                               throw std::runtime_error("floor extract failed");
                           if (integrityBare(inflated, key) != QLatin1String("ok"))
                               throw std::runtime_error("floor check failed");
                       }});
    ctx.runner.setNote(
        r2, QStringLiteral("heap growth %1 MB; floor: the archive extracted and its copy "
                           "checked by the bare engine")
                .arg((heapInUse() - before2) / 1048576.0, 0, 'f', 1));
    qv::dlg::setHost(std::move(previous));
    dm.ArqABS.clear();
    dm.ConfigDB();
}

void exportJobs(Context& ctx) {
    qv::db::Connection& c = ctx.dm.IBD.connection();
    const QString tmp = QFileInfo(ctx.file).absolutePath() + QStringLiteral("/exports");
    QDir().mkpath(tmp);
    const struct {
        qv::exporting::Format format;
        int rows;
        const char* name;
    } jobs[] = {{qv::exporting::Format::Xls, 60000, "xls"},
                {qv::exporting::Format::Csv, 100000, "csv"}};
    for (const auto& j : jobs) {
        const QString sql = QStringLiteral("SELECT * FROM HOSPEDE LIMIT %1").arg(j.rows);
        const QString path = tmp + QStringLiteral("/guests.") + QLatin1String(j.name);
        // The floor's cells, read once before it is timed.
        QList<qv::exporting::Column> columns;
        std::vector<QVariantList> cells;
        {
            qv::db::Statement st(c, sql);
            for (int i = 0; i < st.columnCount(); ++i)
                columns << qv::exporting::Column{st.columnName(i), qv::exporting::Kind::Text};
            while (st.step()) {
                QVariantList row;
                for (int i = 0; i < columns.size(); ++i) row << st.value(i);
                cells.push_back(row);
            }
        }
        const qint64 before = heapInUse();
        qint64 peak = 0;
        // Peak resident growth of the export: the high-water mark reset before each run.
        qint64 residentBefore = -1, residentPeak = -1;
        Result r = ctx.runner.run(
            QStringLiteral("export of guests to %1").arg(QLatin1String(j.name)),
            QStringLiteral("%1 rows").arg(cells.size()),
            Side{[&](int) {
                     QString error;
                     int n = 0;
                     if (!qv::gridexport::exportaSql(c, sql, j.format, path, &n, &error))
                         throw std::runtime_error(error.toStdString());
                     peak = std::max(peak, heapInUse() - before);
                     if (residentBefore >= 0)
                         residentPeak =
                             std::max(residentPeak, peakResidentBytes() - residentBefore);
                 },
                 [&](int) { residentBefore = resetPeakRss() ? residentBytes() : -1; }},
            Side{[&](int) {
                auto w = qv::exporting::TableWriter::create(
                    j.format, path + QStringLiteral(".floor"), columns);
                for (const QVariantList& row : cells) w->row(row);
                if (!w->finish()) throw std::runtime_error(w->error().toStdString());
            }});
        ctx.runner.setNote(
            r, QStringLiteral("heap growth %1 MB, peak RSS growth %2")
                   .arg(peak / 1048576.0, 0, 'f', 1)
                   .arg(residentPeak < 0
                            ? QStringLiteral("not measurable")
                            : QStringLiteral("%1 MB").arg(residentPeak / 1048576.0, 0, 'f', 1)));
    }
}

}  // namespace bench
