#include "windows/export/ImportRuns.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <algorithm>
#include <optional>
#include <thread>

#include "data/Cascade.h"
#include "data/CompErrors.h"
#include "data/network/DMNetwork.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/CollectingHost.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "ui/Translate.h"

using qv::db::Connection;
using qv::db::DbError;
using qv::db::ErrorKind;
using qv::db::Statement;
using qv::ui::lang;

namespace qv::gridexport::runs {
namespace {

QString ident(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

bool hasLinks(Connection& c);

void makeTables(Connection& c) {
    if (!c.tableExists(QLatin1String(kRuns)))
        c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (IMP_ID INTEGER PRIMARY KEY "
                              "AUTOINCREMENT, IMP_TABELA VARCHAR(31) NOT NULL, IMP_ESTACAO "
                              "VARCHAR(40), IMP_INICIO DATETIME, IMP_SITUACAO CHAR(1) NOT NULL "
                              "DEFAULT 'I')")
                   .arg(QLatin1String(kRuns)));
    if (!c.tableExists(QLatin1String(kMarks)))
        c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (IMP_ID INTEGER NOT NULL, IMP_LINHA "
                              "INTEGER NOT NULL, IMP_ROWID INTEGER NOT NULL, IMP_ASSINATURA BLOB, "
                              "IMP_VINCULOS BLOB, PRIMARY KEY (IMP_ID, IMP_LINHA)) WITHOUT ROWID")
                   .arg(QLatin1String(kMarks)));
    else if (!hasLinks(c))
        c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IMP_VINCULOS BLOB")
                   .arg(QLatin1String(kMarks)));
}

// The marks of a file an earlier version made have no links column.
bool hasLinks(Connection& c) {
    for (const qv::db::ColumnInfo& col : c.columns(QLatin1String(kMarks)))
        if (col.name.compare(QLatin1String("IMP_VINCULOS"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A register the table's own rules keep as the row's twin, written and deleted with it: its
// `column` holds the imported row's `key`.
struct Twin {
    const char* table;  // the imported table
    const char* twin;
    const char* column;
    const char* key;
};
constexpr Twin kTwins[] = {{"HOSPEDE", "ACADCLIE", "CODIGO", "HOS_CODHOSPEDE"},
                           {"PRODUTO", "ACADPROD", "CODPRODUTO", "PRO_CODPRODUTO"}};

// The twin's rows of the imported row (by its rowid), as a subquery on `column` of the twin.
QString twinRows(const Twin& t, const QString& column) {
    return QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = (SELECT %4 FROM %5 WHERE rowid = ?))")
        .arg(ident(column), ident(QLatin1String(t.twin)), ident(QLatin1String(t.column)),
             ident(QLatin1String(t.key)), ident(QLatin1String(t.table)));
}

// The rows the table's own rules keep as the row's twins and take along with its delete: a
// guest's client record, a product's register record and its tax rows. Each statement reads
// them by the rowid of the imported row.
QStringList twinsOf(Connection& c, const QString& table) {
    QStringList out;
    if (table.compare(QLatin1String("HOSPEDE"), Qt::CaseInsensitive) == 0 &&
        c.tableExists(QStringLiteral("ACADCLIE")))
        out << QStringLiteral(
            "SELECT * FROM ACADCLIE WHERE CODIGO = (SELECT HOS_CODHOSPEDE FROM"
            " HOSPEDE WHERE rowid = ?) ORDER BY rowid");
    if (table.compare(QLatin1String("PRODUTO"), Qt::CaseInsensitive) == 0 &&
        c.tableExists(QStringLiteral("ACADPROD"))) {
        const QString codes = QStringLiteral(
            "(SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = (SELECT PRO_CODPRODUTO FROM PRODUTO"
            " WHERE rowid = ?))");
        out << QStringLiteral("SELECT * FROM ACADPROD WHERE CODIGO IN ") + codes +
                   QStringLiteral(" ORDER BY rowid");
        if (c.tableExists(QStringLiteral("APRDTRIB")))
            out << QStringLiteral("SELECT * FROM APRDTRIB WHERE COD_PROD IN ") + codes +
                       QStringLiteral(" ORDER BY rowid");
    }
    return out;
}

Ties tiesOf(Connection& c, const QString& table) {
    Ties t;
    t.twins = twinsOf(c, table);
    auto present = [&c](const QString& tab, const QString& column) {
        if (!c.tableExists(tab)) return false;
        for (const qv::db::ColumnInfo& col : c.columns(tab))
            if (col.name.compare(column, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const qv::data::Reference& r : qv::data::references()) {
        if (r.parent.compare(table, Qt::CaseInsensitive) == 0 && present(r.child, r.column))
            t.dependents << r;
        if (r.child.compare(table, Qt::CaseInsensitive) == 0 &&
            r.parent == QLatin1String("ENTRAHOSPEDE"))
            t.stays << r;
    }
    // Every reference to a twin, from a table other than the imported one.
    for (const Twin& w : kTwins) {
        if (table.compare(QLatin1String(w.table), Qt::CaseInsensitive) != 0 ||
            !c.tableExists(QLatin1String(w.twin)))
            continue;
        for (const qv::data::Reference& r : qv::data::references())
            if (r.parent.compare(QLatin1String(w.twin), Qt::CaseInsensitive) == 0 &&
                r.child.compare(table, Qt::CaseInsensitive) != 0 && present(r.child, r.column))
                t.twinDependents << QStringLiteral(
                                        "SELECT rowid FROM %1 WHERE %2 IN %3 ORDER BY "
                                        "rowid")
                                        .arg(ident(r.child), ident(r.column), twinRows(w, r.key));
    }
    return t;
}

// The values of the statement's current row, each with its kind, into the hash.
void addValues(QCryptographicHash& h, Statement& st, const QStringList& leftOut = {}) {
    for (int i = 0; i < st.columnCount(); ++i) {
        if (!leftOut.isEmpty() && leftOut.contains(st.columnName(i), Qt::CaseInsensitive)) continue;
        const QVariant v = st.value(i);
        QByteArray piece;
        if (v.isNull())
            piece = "n";
        else if (v.typeId() == QMetaType::LongLong)
            piece = "i" + QByteArray::number(v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            piece = "r" + QByteArray::number(v.toDouble(), 'g', 17);
        else if (v.typeId() == QMetaType::QByteArray)
            piece = "b" + v.toByteArray();
        else
            piece = "t" + v.toString().toUtf8();
        h.addData(QByteArray::number(piece.size()) + ':' + piece);
    }
}

// The figures of a stay that its lines and the clock drive: an imported line, or its removal,
// stores them again; every other column changes only by a save of the stay itself.
const QStringList& stayFigures() {
    static const QStringList figures = {
        QStringLiteral("ENT_SUBTOTAL"),        QStringLiteral("ENT_QTDDIARIA"),
        QStringLiteral("ENT_TOTALBAR"),        QStringLiteral("ENT_TOTALLIGACAO"),
        QStringLiteral("ENT_TOTALDIARIA"),     QStringLiteral("ENT_TOTALGERAL"),
        QStringLiteral("ENT_DESCACRESCGERAL"), QStringLiteral("ENT_PENDENCIAS"),
        QStringLiteral("ENT_QTDHORAS"),        QStringLiteral("ENT_QTDMINUTOS"),
        QStringLiteral("ENT_TOTALHORAS"),      QStringLiteral("ENT_TOTALMINUTOS"),
        QStringLiteral("ENT_TOTALEXTRAS"),     QStringLiteral("ENT_PAGPEND"),
        QStringLiteral("ENT_PAGADIANT")};
    return figures;
}

// The row's links, hashed in four parts of kLinkPart bytes each: the rows of other tables that
// point at it; the stays it points at, each as saved (its columns but the figures its lines
// drive, so that its closing and any other save of it count); its twins as the file holds them;
// and the rows of other tables that point at its twins. The same part later means nobody used
// the row, saved its stay or changed or used its twins. Marks of earlier versions hold the first
// three parts, or one hash of the rows pointing at it and of its stays' closing (legacyLinks).
constexpr int kLinkPart = 20;
enum class Link { Dependents = 0, Stays = 1, Twins = 2, TwinDependents = 3 };
constexpr int kLinkParts = 4;

// The rows of other tables that point at the row, into `h`.
void addDependents(QCryptographicHash& h, Connection& c, const QString& table, const Ties& ties,
                   qint64 rowid) {
    for (const qv::data::Reference& r : ties.dependents) {
        Statement st(c,
                     QStringLiteral("SELECT rowid FROM %1 WHERE %2 = (SELECT %3 FROM %4 WHERE"
                                    " rowid = ?) ORDER BY rowid")
                         .arg(ident(r.child), ident(r.column), ident(r.key), ident(table)),
                     Statement::Reuse::Yes);
        st.bind(1, rowid);
        h.addData(r.child.toUtf8() + '.' + r.column.toUtf8() + ':');
        while (st.step()) h.addData(QByteArray::number(st.value(0).toLongLong()) + ',');
    }
}

// The one hash an earlier version's mark holds, read as that version read it.
QByteArray legacyLinks(Connection& c, const QString& table, const Ties& ties, qint64 rowid) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    addDependents(h, c, table, ties, rowid);
    for (const qv::data::Reference& r : ties.stays) {
        Statement st(c,
                     QStringLiteral("SELECT ENT_HORASAIDA IS NOT NULL FROM ENTRAHOSPEDE WHERE"
                                    " ENT_CODENTRADA = (SELECT %1 FROM %2 WHERE rowid = ?)")
                         .arg(ident(r.column), ident(table)),
                     Statement::Reuse::Yes);
        st.bind(1, rowid);
        h.addData(r.column.toUtf8() + (st.step() ? QByteArray::number(st.value(0).toInt()) : "-"));
    }
    return h.result();
}

QByteArray links(Connection& c, const QString& table, const Ties& ties, qint64 rowid) {
    QCryptographicHash dependents(QCryptographicHash::Sha1);
    addDependents(dependents, c, table, ties, rowid);
    QCryptographicHash stays(QCryptographicHash::Sha1);
    for (const qv::data::Reference& r : ties.stays) {
        Statement st(c,
                     QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = (SELECT"
                                    " %1 FROM %2 WHERE rowid = ?)")
                         .arg(ident(r.column), ident(table)),
                     Statement::Reuse::Yes);
        st.bind(1, rowid);
        stays.addData(r.column.toUtf8() + ':');
        if (st.step())
            addValues(stays, st, stayFigures());
        else
            stays.addData("-");
    }
    QCryptographicHash twins(QCryptographicHash::Sha1);
    for (const QString& sql : ties.twins) {
        Statement st(c, sql, Statement::Reuse::Yes);
        st.bind(1, rowid);
        twins.addData("twin:");
        while (st.step()) {
            addValues(twins, st);
            twins.addData(";");
        }
    }
    QCryptographicHash twinDependents(QCryptographicHash::Sha1);
    for (const QString& sql : ties.twinDependents) {
        Statement st(c, sql, Statement::Reuse::Yes);
        st.bind(1, rowid);
        twinDependents.addData(sql.toUtf8() + ':');
        while (st.step())
            twinDependents.addData(QByteArray::number(st.value(0).toLongLong()) + ',');
    }
    return dependents.result() + stays.result() + twins.result() + twinDependents.result();
}

// The part of the links that differs first, in the order Stays, Twins, Dependents, the twins'
// dependents; none when they are the same. A mark of the version before holds the first three
// parts, compared as that version did; an older one's single hash is read again as it was made.
std::optional<Link> changedLink(Connection& c, const QString& table, const Ties& ties, qint64 rowid,
                                const QByteArray& was) {
    if (was.size() == kLinkPart) {
        if (was == legacyLinks(c, table, ties, rowid)) return std::nullopt;
        return Link::Dependents;
    }
    const QByteArray now = links(c, table, ties, rowid);
    if (was == now) return std::nullopt;
    const int parts = int(was.size() / kLinkPart);
    if (was.size() % kLinkPart != 0 || parts < 3 || parts > kLinkParts) return Link::Dependents;
    for (const Link l : {Link::Stays, Link::Twins, Link::Dependents, Link::TwinDependents})
        if (int(l) < parts &&
            was.mid(int(l) * kLinkPart, kLinkPart) != now.mid(int(l) * kLinkPart, kLinkPart))
            return l;
    return std::nullopt;
}

// Whether a stay the row points at is closed now.
bool stayClosed(Connection& c, const QString& table, const Ties& ties, qint64 rowid) {
    for (const qv::data::Reference& r : ties.stays)
        if (c.scalar(
                 QStringLiteral("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NOT"
                                " NULL AND ENT_CODENTRADA = (SELECT %1 FROM %2 WHERE rowid = ?)")
                     .arg(ident(r.column), ident(table)),
                 {rowid})
                .toLongLong() > 0)
            return true;
    return false;
}

// The row's values as the file holds them, hashed; empty when the row is gone.
QByteArray signature(Connection& c, const QString& table, qint64 rowid) {
    Statement st(c, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(ident(table)),
                 Statement::Reuse::Yes);
    st.bind(1, rowid);
    if (!st.step()) return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    addValues(h, st);
    return h.result();
}

// A failure of the file itself (not a refusal of the row): the undo stops and waits.
bool fileFailure(const DbError& e) {
    switch (e.kind()) {
        case ErrorKind::Busy:
        case ErrorKind::ReadOnly:
        case ErrorKind::IO:
        case ErrorKind::DiskFull:
        case ErrorKind::Corrupt:
        case ErrorKind::WrongKey:
        case ErrorKind::CantOpen:
        case ErrorKind::NotFound:
        case ErrorKind::Interrupted:
        case ErrorKind::Inactive:
            return true;
        default:
            return false;
    }
}

QString lineText(int line, const QString& said) {
    return lang(QStringLiteral("Linha ")) + QString::number(line) + QStringLiteral(": ") +
           QString(said).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

void pause(qint64 shareMs) {
    const qint64 ms = std::clamp<qint64>(shareMs / 10, kPauseMs, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void begin(std::optional<qv::db::Transaction>& t, Connection& c) {
    for (int tries = 1;; ++tries) {
        try {
            t.emplace(c);
            return;
        } catch (const DbError& e) {
            if (e.kind() != ErrorKind::Busy || tries >= 3) throw;
        }
    }
}

QString tableOf(const qv::db::Dataset& table) {
    const auto* sql = qobject_cast<const qv::db::SqlDataset*>(&table);
    if (!sql) return {};
    if (const auto* t = qobject_cast<const qv::db::Table*>(sql)) return t->tableName();
    return sql->targetTable();
}

// ------------------------------------------------------------------------------------------

Run::Run(Connection& conn, const QString& table) : m_conn(conn), m_table(table) {
    if (table.isEmpty())
        throw DbError(ErrorKind::CannotModify, QStringLiteral("The import writes no table"));
    QStringList where;
    for (const qv::db::ColumnInfo& col : conn.columns(table))
        if (col.primaryKey > 0) {
            m_keyColumns << col.name;
            where << ident(col.name) + QStringLiteral(" = ?");
        }
    // Without a key, the row just written is the table's last.
    m_keySql = where.isEmpty() ? QStringLiteral("SELECT max(rowid) FROM %1").arg(ident(table))
                               : QStringLiteral("SELECT rowid FROM %1 WHERE %2")
                                     .arg(ident(table), where.join(QLatin1String(" AND ")));
    qv::db::Transaction t(conn);
    makeTables(conn);
    conn.exec(QStringLiteral("INSERT INTO %1 (IMP_TABELA, IMP_ESTACAO, IMP_INICIO, IMP_SITUACAO) "
                             "VALUES (?, ?, ?, 'I')")
                  .arg(QLatin1String(kRuns)),
              {table, qv::sys::stationId(),
               qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    m_id = conn.lastInsertRowId();
    // Claimed before anyone can see it: a run seen unclaimed is one no process carries.
    if (!m_claim.take(conn.path(), m_id))
        throw DbError(ErrorKind::Busy, QStringLiteral("The import's run could not be claimed"));
    t.commit();
}

void Run::mark(qv::db::Dataset& table, int line) {
    QVariantList key;
    for (const QString& col : m_keyColumns)
        key << table.storedValueAt(table.currentRow(), table.field(col));
    const QVariant rowid = m_conn.scalar(m_keySql, key);
    if (rowid.isNull())
        throw DbError(ErrorKind::RecordDeleted, QStringLiteral("The imported row was not found"));
    if (!m_ties) m_ties = std::make_shared<Ties>(tiesOf(m_conn, m_table));
    m_conn.exec(QStringLiteral("INSERT INTO %1 (IMP_ID, IMP_LINHA, IMP_ROWID, IMP_ASSINATURA, "
                               "IMP_VINCULOS) VALUES (?, ?, ?, ?, ?)")
                    .arg(QLatin1String(kMarks)),
                {m_id, line, rowid, signature(m_conn, m_table, rowid.toLongLong()),
                 links(m_conn, m_table, *m_ties, rowid.toLongLong())});
}

void Run::finish() {
    m_conn.exec(QStringLiteral("UPDATE %1 SET IMP_SITUACAO = 'C' WHERE IMP_ID = ?")
                    .arg(QLatin1String(kRuns)),
                {m_id});
}

bool Run::clear() {
    return clearFinished(m_conn, m_id);
}

bool clearFinished(Connection& c, qint64 run) {
    try {
        for (;;) {
            std::optional<qv::db::Transaction> share;
            begin(share, c);
            const QVariant last = c.scalar(
                QStringLiteral("SELECT IMP_LINHA FROM %1 WHERE IMP_ID = ? ORDER BY IMP_LINHA "
                               "LIMIT 1 OFFSET 4999")
                    .arg(QLatin1String(kMarks)),
                {run});
            if (last.isNull()) {
                c.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_ID = ?").arg(QLatin1String(kMarks)),
                       {run});
                c.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_ID = ?").arg(QLatin1String(kRuns)),
                       {run});
                share->commit();
                return true;
            }
            c.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_ID = ? AND IMP_LINHA <= ?")
                       .arg(QLatin1String(kMarks)),
                   {run, last});
            share->commit();
            pause();
        }
    } catch (const std::exception& e) {
        qWarning("clearFinished: %s", e.what());
        return false;
    }
}

// ------------------------------------------------------------------------------------------

Undo undo(Connection& c, qv::db::Dataset& table, qint64 run, QStringList& log,
          const UndoProgress& progress) {
    Undo out;
    const QString name = tableOf(table);
    // The dataset shows one row at a time; its filter comes back at the end.
    const bool wasOpen = table.active();
    const QString filter = table.filter();
    const QVariantMap params = table.filterParams();
    const bool filtered = table.filtered();
    struct Restore {
        qv::db::Dataset& table;
        bool wasOpen, filtered;
        const QString& filter;
        const QVariantMap& params;
        ~Restore() {
            try {
                if (table.isEditing()) table.cancel();
                if (!wasOpen) table.close();
                table.setFilter(filter, params);
                table.setFiltered(filtered);
            } catch (const std::exception& e) {
                qWarning("undo: %s", e.what());
            }
        }
    } restore{table, wasOpen, filtered, filter, params};

    qv::dlg::CollectingScope collect;
    try {
        const int total = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IMP_ID = ?")
                                       .arg(QLatin1String(kMarks)),
                                   {run})
                              .toInt();
        int done = 0;
        const Ties ties = tiesOf(c, name);
        if (progress) progress(done, total);
        for (;;) {
            std::optional<qv::db::Transaction> share;
            begin(share, c);
            struct Mark {
                int line;
                qint64 rowid;
                QByteArray signature, links;
            };
            std::vector<Mark> marks;
            {
                Statement st(
                    c, QStringLiteral("SELECT IMP_LINHA, IMP_ROWID, IMP_ASSINATURA, %2 FROM"
                                      " %1 WHERE IMP_ID = ? ORDER BY IMP_LINHA DESC LIMIT 500")
                           .arg(QLatin1String(kMarks), hasLinks(c) ? QStringLiteral("IMP_VINCULOS")
                                                                   : QStringLiteral("NULL")));
                st.bind(1, run);
                while (st.step())
                    marks.push_back({int(st.value(0).toLongLong()), st.value(1).toLongLong(),
                                     st.value(2).toByteArray(), st.value(3).toByteArray()});
            }
            if (marks.empty()) {
                c.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_ID = ?").arg(QLatin1String(kRuns)),
                       {run});
                share->commit();
                out.finished = true;
                break;
            }
            if (!table.active()) table.open();
            // Counted once the share is committed: a failure takes its removals back.
            int removed = 0, kept = 0, pointedAt = 0;
            QStringList told;
            QElapsedTimer clock;
            clock.start();
            for (const Mark& m : marks) {
                const QByteArray now = signature(c, name, m.rowid);
                QStringList said;
                bool keep = false, pointed = false;
                if (!now.isEmpty() && now != m.signature) {
                    keep = true;
                    said << lang(QStringLiteral(
                        "alterado por outra estação durante a importação, foi mantido"));
                } else if (!now.isEmpty()) {
                    // Used since it was written (a row of another table points at it, a stay
                    // it belongs to was saved or closed, a twin of it changed): kept with what
                    // hangs on it. Its delete is still tried, undone, so that a refusal of its
                    // rules is what the log tells.
                    const std::optional<Link> change =
                        m.links.isEmpty() ? std::nullopt
                                          : changedLink(c, name, ties, m.rowid, m.links);
                    const bool used = change.has_value();
                    const Link kind = change.value_or(Link::Dependents);
                    pointed = used && (kind == Link::Dependents || kind == Link::TwinDependents);
                    // The row on its own: a refusal leaves nothing of its delete behind.
                    qv::db::Transaction row(c);
                    try {
                        table.setFilter(QStringLiteral("rowid = :qv_importado"),
                                        {{QStringLiteral("qv_importado"), m.rowid}});
                        table.setFiltered(true);
                        if (!table.isEmpty()) table.remove();
                        if (!used) row.commit();
                    } catch (const qv::db::Abort&) {
                        keep = true;
                    } catch (const qv::data::CascadeRefusal& e) {
                        keep = true;
                        said << e.message();
                    } catch (const DbError& e) {
                        if (fileFailure(e)) throw;
                        keep = true;
                        said << errorMessageFor(e);
                    }
                    const QStringList rules = collect.take();
                    if (keep) {
                        said = rules + said;
                    } else if (used) {
                        row.rollback();
                        keep = true;
                        if (stayClosed(c, name, ties, m.rowid))
                            said << lang(
                                QStringLiteral("sua hospedagem foi encerrada por outra "
                                               "estação depois da importação, foi "
                                               "mantido"));
                        else if (kind == Link::Stays)
                            said << lang(
                                QStringLiteral("sua hospedagem foi gravada por outra "
                                               "estação depois da importação, foi "
                                               "mantido"));
                        else if (kind == Link::Twins)
                            said << lang(
                                QStringLiteral("seu cadastro correspondente (cliente, "
                                               "produto ou tributos) foi alterado por "
                                               "outra estação depois da importação, foi "
                                               "mantido"));
                        else {
                            said << lang(
                                QStringLiteral("usado por outro registro depois da "
                                               "importação, foi mantido com o que "
                                               "depende dele"));
                        }
                    }
                }
                if (keep) {
                    ++kept;
                    if (pointed) ++pointedAt;
                    said.removeAll(QString());
                    if (said.isEmpty()) said << lang(QStringLiteral("registro recusado"));
                    for (const QString& s : said) told << lineText(m.line, s);
                } else {
                    ++removed;
                }
                c.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_ID = ? AND IMP_LINHA = ?")
                           .arg(QLatin1String(kMarks)),
                       {run, m.line});
                ++done;
                if (progress) progress(done, total);
                if (clock.elapsed() >= kShareMs) break;
            }
            qv::notices::commitAction(*share);
            out.removed += removed;
            out.kept += kept;
            out.keptPointedAt += pointedAt;
            log << told;
            pause(clock.elapsed());
        }
    } catch (const std::exception& e) {
        out.error = errorMessageFor(e);
        if (out.error.isEmpty()) out.error = QString::fromUtf8(e.what());
        qWarning("undo of import %lld: %s", run, e.what());
    }
    return out;
}

// ------------------------------------------------------------------------------------------

std::vector<Pending> pending(Connection& c) {
    std::vector<Pending> out;
    if (!c.tableExists(QLatin1String(kRuns))) return out;
    Statement st(
        c, QStringLiteral("SELECT IMP_ID, IMP_TABELA, IMP_SITUACAO FROM %1 ORDER BY IMP_ID DESC")
               .arg(QLatin1String(kRuns)));
    while (st.step())
        out.push_back({st.value(0).toLongLong(), st.value(1).toString(),
                       st.value(2).toString() == QLatin1String("C")});
    return out;
}

bool reread(Connection& c, Pending& run) {
    Statement st(c, QStringLiteral("SELECT IMP_TABELA, IMP_SITUACAO FROM %1 WHERE IMP_ID = ?")
                        .arg(QLatin1String(kRuns)));
    st.bind(1, run.id);
    if (!st.step()) return false;
    run.table = st.value(0).toString();
    run.finished = st.value(1).toString() == QLatin1String("C");
    return true;
}

}  // namespace qv::gridexport::runs
