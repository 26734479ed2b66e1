// The repair of a damaged database file: rebuilt into a new keyed file, the damaged one kept.
#include "data/DMData.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "data/CompData.h"
#include "data/DMDataPrivate.h"
#include "data/network/CompNetwork.h"
#include "data/network/Notices.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/DbError.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using namespace qv::data::internal;  // Busy, logFailure, quoteIdent

// Lets the data part prepare for the repair before the old connection's file is rebuilt; it runs
// once per attempt, before the rebuild starts.
void DMData::IBDBeforeRepair() {
    qv::part<CompData>().IBDxBeforeRepair();
}

// The Busy counter is held while the progress is reported, so a QueueRepair reached from an event
// pump inside this call waits until the step returns.
void DMData::IBDRepairProgress(int percent, bool& continueRepair) {
    Busy busy(m_busy);
    qv::part<CompData>().IBDxRepairProgress(percent, continueRepair);
}

void DMData::IBDAfterRepair() {
    qv::part<CompData>().IBDxAfterRepair();
}

// A repair already queued or running absorbs further requests. The zero-delay timer runs the
// repair from the event loop, and it is tied to IBD, so Qt drops the call if IBD is destroyed
// first.
void DMData::QueueRepair() {
    if (m_repairQueued || m_repairing) return;
    m_repairQueued = true;
    QTimer::singleShot(0, &IBD, [this] { runQueuedRepair(); });
}

// Polls every 50 ms until no database step is under way; only then is the queue flag cleared and
// the repair run.
void DMData::runQueuedRepair() {
    if (m_busy > 0) {
        // Reached from an event pump inside a database step: wait for the top level.
        QTimer::singleShot(50, &IBD, [this] { runQueuedRepair(); });
        return;
    }
    m_repairQueued = false;
    RepairDatabase();
}

// Re-entry returns false. The Reset guard clears m_repairing on every exit, thrown exceptions
// included.
bool DMData::RepairDatabase() {
    if (m_repairing) return false;
    m_repairing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_repairing};

    // Falls back to ArqABS when IBD has no file name, so a repair works while no file is open.
    const QString path =
        qv::db::realDatabasePath(IBD.fileName().isEmpty() ? ArqABS : IBD.fileName());
    configureKey();
    // Alone only when no other program holds the file's lock (whatever the clocks say) and no
    // other workstation is counted as present.
    const bool sozinho = deskLock().tryExclusive(path);
    // The exclusive lock, if taken, goes back to shared on every return, also after a failed
    // rebuild.
    struct Shared {
        bool taken;
        ~Shared() {
            if (taken) deskLock().backToShared();
        }
    } shared{sozinho};
    // When only the lock shows another program (no station counted), std::max makes the message
    // say 1 rather than 0.
    if (const int outras = OutrasEstacoes(path); outras > 0 || !sozinho) {
        MessageDlgTraduz(
            lang(QStringLiteral("Existe(m) ")) + QString::number(std::max(outras, 1)) +
                lang(QStringLiteral(
                    " usuário(s) na rede usando este banco de dados no momento, feche o "
                    "programa ")) +
                QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QLatin1Char('\'') +
                lang(QStringLiteral(
                    " em todos os outros computadores da rede para poder reparar o banco "
                    "de dados!")),
            mtInformation, mbOKOnly);
        return false;
    }
    qv::part<CompNetwork>().SetAvisaRede(false);
    WinDisableExecute();
    IBD.close();

    // IBDBeforeRepair and IBDAfterRepair bracket the try, so the after-hook runs whether the
    // rebuild succeeded or failed.
    IBDBeforeRepair();
    QString error;
    try {
        // Nothing of this program may still be working in the file.
        if (qv::db::openConnections(path) > 0)
            throw DbError(ErrorKind::Busy,
                          QStringLiteral("a connection of this program is open on %1").arg(path));
        const QString novo = qv::db::workingFile(path, qv::db::WorkingFile::Repair);
        // comVersao records whether the damaged file had a VERSAO table; it decides requiredTable
        // below.
        const bool comVersao = rebuildInto(path, novo);
        qv::sys::testPoint("repair: rebuilt");
        // The damaged file is kept beside the new one.
        QString bak = path + QStringLiteral(".bak");
        // An existing .bak is never overwritten: the second copy gets a 14-digit timestamp, from
        // year to second, before the extension.
        if (QFileInfo::exists(bak))
            bak = path + QLatin1Char('.') +
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                  QStringLiteral(".bak");
        // The repaired file is read and written by whoever could use the damaged one.
        QFile::setPermissions(novo, QFileInfo(path).permissions());
        qv::db::Replacement how;
        how.open.key = m_key;
        how.open.rawKey = m_rawKey;
        // The new file must contain VERSAO only when the damaged one had it, so a file that never
        // had the table can still be replaced.
        how.requiredTable = comVersao ? QStringLiteral("VERSAO") : QString();
        how.keepOldAs = bak;
        const qv::db::Replaced feito = qv::db::replaceDatabaseFile(path, novo, how, deskLock());
        // On a failed replace the new file is deleted and the error re-raised, so the catch
        // reports it and the original stays in place.
        if (!feito.done) {
            QFile::remove(novo);
            throw DbError(ErrorKind::IO, feito.error);
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    IBDAfterRepair();
    if (!error.isEmpty()) {
        qWarning("RepairDatabase: %s", qPrintable(error));
        MessageDlgTraduz(lang(QStringLiteral("Não foi possível reparar o banco de dados ")) +
                             QLatin1Char('\'') + path + QLatin1Char('\'') +
                             lang(QStringLiteral(", o arquivo foi mantido como estava.")),
                         mtError, mbOKOnly);
        return false;
    }
    // The file is opened and configured again as at start, and the result is whether that left a
    // connection.
    ConfigDB();
    if (InicialConfigHook) InicialConfigHook();
    return IBD.connected();
}

// The station id comes from CompNetwork's MaquinaID when that part exists and the id is set,
// otherwise from the system.
int DMData::OutrasEstacoes(const QString& path) {
    const QString station =
        qv::hasPart<CompNetwork>() && !qv::part<CompNetwork>().MaquinaID.isEmpty()
            ? qv::part<CompNetwork>().MaquinaID
            : qv::sys::stationId();
    try {
        if (IBD.connected())
            return qv::notices::otherStations(IBD.connection(), station, qv::sys::Clock::now());
        qv::db::OpenOptions o;
        o.key = m_key;
        o.rawKey = m_rawKey;
        // With no open connection, the file is opened read-only without the memory attachment,
        // only to read the station rows.
        o.attachMemory = false;
        o.readOnly = true;
        auto c = qv::db::Connection::open(path, o);
        return qv::notices::otherStations(*c, station, qv::sys::Clock::now());
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("OutrasEstacoes"), e, QStringLiteral("REDEUSERS"));
        return 0;
    }
}

// A probe: with no open file the program counts as alone. A failed exclusive try takes the shared
// hold again and returns false; a successful one is given back at once.
bool DMData::SozinhoNoArquivo() {
    if (!IBD.connected()) return true;
    if (!deskLock().tryExclusive(IBD.fileName())) {
        deskLock().holdShared(IBD.fileName());
        return false;
    }
    deskLock().backToShared();
    return true;
}

bool DMData::rebuildInto(const QString& source, const QString& target) {
    qv::db::OpenOptions o;
    o.key = m_key;
    o.rawKey = m_rawKey;
    o.attachMemory = false;
    // A file the key cannot read (wrong key, not a database) raises here and stays untouched.
    auto src = qv::db::Connection::open(source, o);
    bool comVersao = false;
    try {
        comVersao = src->tableExists(QStringLiteral("VERSAO"));
    } catch (const std::exception&) {
        // a schema that cannot be read: the check in place asks for no table
    }
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw DbError(ErrorKind::IO, QStringLiteral("cannot remove %1").arg(target));

    bool continueRepair = true;
    IBDRepairProgress(0, continueRepair);
    // The target counts as valid when checkDatabaseFile, opened with the same key options, reports
    // no error text.
    auto verified = [&] { return qv::db::checkDatabaseFile(target, o).isEmpty(); };
    try {
        // The fast path exports the whole file at once. A throw or a failed check falls through to
        // the row-by-row copy after the partial target is removed.
        src->exportTo(target, m_key, m_rawKey);
        if (verified()) {
            IBDRepairProgress(100, continueRepair);
            return comVersao;
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("RepairDatabase"), e, QStringLiteral("sqlcipher_export"));
    }
    QFile::remove(target);

    // Table by table: every row that can still be read is copied.
    qv::db::OpenOptions create = o;
    create.create = true;
    auto dst = qv::db::Connection::open(target, create);
    struct Obj {
        QString type, name, sql;
    };
    QList<Obj> objects;
    {
        // Tables are listed first and indexes second, so indexes and triggers are created on
        // existing tables. The escaped underscore keeps LIKE from treating it as a wildcard, and
        // the engine's own sqlite_ objects are skipped.
        qv::db::Statement st(
            *src, QStringLiteral(
                      "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL"
                      " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                      " ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"));
        while (st.step())
            objects.append(
                {st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    }
    int tables = 0;
    for (const Obj& ob : objects)
        if (ob.type == QLatin1String("table")) ++tables;
    int done = 0;
    // All copying runs in one transaction, committed only after the counters are copied.
    qv::db::Transaction copia(*dst);
    for (const Obj& ob : objects) {
        // A failing index, trigger or view is logged and skipped. A failing CREATE TABLE is not
        // caught, and it aborts the rebuild.
        if (ob.type != QLatin1String("table")) {
            try {
                dst->exec(ob.sql);
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("RepairDatabase"), e, ob.sql);
            }
            continue;
        }
        dst->exec(ob.sql);
        QStringList cols, marks;
        for (const auto& col : src->columns(ob.name)) {
            cols << quoteIdent(col.name);
            marks << QStringLiteral("?");
        }
        const QString select = QStringLiteral("SELECT rowid, %1 FROM %2")
                                   .arg(cols.join(QLatin1Char(',')), quoteIdent(ob.name));
        // Original rowids are kept. OR IGNORE drops rows that collide, for example a rowid read
        // again during the rowid-by-rowid recovery.
        qv::db::Statement ins(*dst,
                              QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (?, %3)")
                                  .arg(quoteIdent(ob.name), cols.join(QLatin1Char(',')),
                                       marks.join(QLatin1Char(','))));
        auto copyRow = [&](const qv::db::Statement& row) {
            ins.reset();
            // Column 0 of the read row is the rowid, so the loop binds cols.size()+1 values. With
            // three columns it binds parameters 1 to 4.
            for (int k = 0; k <= cols.size(); ++k) ins.bind(k + 1, row.value(k));
            ins.exec();
        };
        qint64 lastRowid = 0;
        bool whole = true;
        try {
            qv::db::Statement rd(*src, select);
            while (rd.step()) {
                lastRowid = rd.value(0).toLongLong();
                copyRow(rd);
            }
        } catch (const std::exception& e) {
            whole = false;
            logFailure(QStringLiteral("RepairDatabase"), e, select);
        }
        // Example: the scan fails after rowid 120 and max(rowid) is 500, so rowids 121 to 500 are
        // tried one by one, and each failure is skipped. If max(rowid) cannot be read, maxRowid
        // stays 120 and nothing more is tried.
        if (!whole) {
            // Past the damage: look every later row up by its rowid.
            qint64 maxRowid = lastRowid;
            try {
                maxRowid =
                    src->scalar(
                           QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(ob.name)))
                        .toLongLong();
            } catch (const std::exception&) {
            }
            qv::db::Statement one(*src, select + QStringLiteral(" WHERE rowid = ?"));
            for (qint64 id = lastRowid + 1; id <= maxRowid; ++id) {
                try {
                    one.reset();
                    one.bind(1, id);
                    if (one.step()) copyRow(one);
                } catch (const std::exception&) {
                }
            }
        }
        // Example: 3 of 8 tables done gives 3*100/8 = 37. The 64-bit product avoids overflow, and
        // max(tables,1) avoids dividing by zero.
        IBDRepairProgress(int(qint64(++done) * 100 / std::max(tables, 1)), continueRepair);
    }
    try {
        qv::db::Statement seq(*src, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        while (seq.step()) {
            // Each counter is deleted before it is inserted, because the inserts above may already
            // have given the table a row in sqlite_sequence; the source's value replaces it.
            dst->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {seq.value(0)});
            dst->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                      {seq.value(0), seq.value(1)});
        }
    } catch (const std::exception&) {
        // no AUTOINCREMENT table, or its counters are lost: the keys go on from the rows kept
    }
    copia.commit();
    // Both connections are closed before the final check, so the check reads the committed file on
    // its own.
    dst.reset();
    src.reset();
    if (!verified())
        throw DbError(ErrorKind::Corrupt,
                      QStringLiteral("the rebuilt file does not pass its check"));
    return comVersao;
}
