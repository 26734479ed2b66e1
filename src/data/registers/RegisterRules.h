#pragma once

// Helpers shared by the sources of the record rules (the registers and the desk subsystems).

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

#include "data/registers/DMRegisters.h"
#include "platform/db/Dataset.h"

namespace qv::db {
class Connection;
class Field;
}  // namespace qv::db

namespace qv::rules {

// " pelo usuário: " + login + " nome: " + name, the fixed pieces translated or not.
QString byUser(bool translated);
// Audit lines are written while a user is logged in (and, where asked, the main window is up).
bool auditing(bool mainWindow);
void auditLine(const QString& text);  // a level-1 line of the users' log
qv::db::Connection& connection();
// Rows of a selection; its first value. Both raise qv::db::DbError on failure.
qint64 countRows(const QString& select, const QVariantList& params);
QVariant firstValue(const QString& select, const QVariantList& params);
void notify(const QString& msg);         // information notice, OK
bool ask(const QString& msg, int kind);  // Yes/No; true on Yes
bool blank(const qv::db::Field& f);      // null or blank
// Maximo of the column, refused (message and silent abort) when it no longer fits the column;
// taken (never given again) in the rule's transaction.
QString nextCode(const QString& campo, const QString& tabela);
// A code written into the column other than by nextCode (a twin's) recorded as given.
void keepCode(const QString& campo, const QString& tabela, const QString& code);

// A before rule: a failure rolls back the rule transaction of the dataset and goes on up.
inline qv::db::Dataset::Handler beforeRule(DMRegisters& owner,
                                           std::function<void(qv::db::Dataset&)> body) {
    return [&owner, body](qv::db::Dataset& ds) {
        try {
            if (body) body(ds);
        } catch (...) {
            owner.DesfazRegra(ds);
            throw;
        }
    };
}

// An after rule: the body, then the commit. A failure rolls the whole operation back; the
// dataset reads its rows again, so that it shows what the database holds, and a lock wait that
// ran out keeps what was typed in an edit over it (DesfazRegraAposFalha).
inline qv::db::Dataset::Handler afterRule(DMRegisters& owner,
                                          std::function<void(qv::db::Dataset&)> body) {
    return [&owner, body](qv::db::Dataset& ds) {
        try {
            if (body) body(ds);
            owner.ConfirmaRegra(ds);
        } catch (...) {
            owner.DesfazRegraAposFalha(ds);
            throw;
        }
    };
}

}  // namespace qv::rules
