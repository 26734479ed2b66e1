#pragma once

#include <sqlite3.h>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qvtest {

// What the statements naming one of the given tables did on a connection while this lives: the
// rows they returned, the steps of their full scans of a table, their sorts and their virtual
// machine steps (which grow with every row or index entry visited).
class TableReads {
public:
    TableReads(sqlite3* db, const QStringList& tables)
        : m_db(db),
          m_names(QStringLiteral("\\b(%1)\\b").arg(tables.join(QLatin1Char('|'))),
                  QRegularExpression::CaseInsensitiveOption) {
        // Counts left by earlier runs of cached statements are not this one's.
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            for (const int op : {SQLITE_STMTSTATUS_FULLSCAN_STEP, SQLITE_STMTSTATUS_SORT,
                                 SQLITE_STMTSTATUS_VM_STEP})
                sqlite3_stmt_status(st, op, 1);
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, &TableReads::seen, this);
    }
    ~TableReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    TableReads(const TableReads&) = delete;
    TableReads& operator=(const TableReads&) = delete;

    int rows = 0, scanSteps = 0, sorts = 0;
    qint64 vmSteps = 0;
    QStringList statements;  // the texts run, once each

private:
    static int seen(unsigned kind, void* self, void* p, void*) {
        auto& me = *static_cast<TableReads*>(self);
        auto* st = static_cast<sqlite3_stmt*>(p);
        const QString sql = QString::fromUtf8(sqlite3_sql(st));
        if (!me.m_names.match(sql).hasMatch()) return 0;
        if (kind == SQLITE_TRACE_ROW) ++me.rows;
        if (kind == SQLITE_TRACE_PROFILE) {
            me.scanSteps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
            me.sorts += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
            me.vmSteps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
            if (!me.statements.contains(sql)) me.statements << sql;
        }
        return 0;
    }
    sqlite3* m_db;
    QRegularExpression m_names;
};

}  // namespace qvtest
