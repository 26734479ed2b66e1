/*
 * Shared fixture for the register tests. SetUp fixes the clock, calls start(), then installs hooks
 * on comp: user-log output is collected in log, and the login and name hooks always answer one
 * fixed user. The row helpers write straight into tables through dmtest::insertRow on conn(), with
 * no dataset rules, so a test can lay out categories, rooms, guests, clients, stays and
 * reservations before driving a dataset. login() and suffix() go together: audit lines are
 * expected only after login(), and each ends with suffix().
 */
#pragma once

#include <QDateTime>
#include <QStringList>

#include "data/module/DmFixture.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"

namespace regtest {

// Every literal in these tests goes through this, so accented table text and names are read as
// UTF-8.
inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The hubs on a fresh database, with the users' log captured and a fixed clock.
class Regras : public dmtest::DmTest {
protected:
    // Filled only by the hook set in SetUp. Tests clear it and then compare it whole, so one extra
    // or missing audit line fails.
    QStringList log;  // "<level>:<text>"

    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 3, 10), QTime(10, 30)));
        start();
        // Level 1 with text "X" gives "1:X", which is the "1:" prefix the tests expect.
        comp.UserLogHook = [this](const QString& text, int level) {
            log << QString::number(level) + u8(":") + text;
        };
        comp.UserLoginHook = [] { return u8("joao"); };
        comp.UserNameHook = [] { return u8("João Silva"); };
    }

    // Sets CtrlUserActive. The test that never calls this expects no audit line at all.
    void login() { dm.CtrlUserActive = true; }
    // Starts with a space so it can be appended directly to a line. It repeats the login and full
    // name that the hooks return.
    static QString suffix() { return u8(" pelo usuário: joao nome: João Silva"); }

    void insert(const char* table, const QVariantMap& values) {
        dmtest::insertRow(conn(), u8(table), values);
    }
    // First column of the first row. Params bind to the ? placeholders in order.
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        return conn().scalar(sql, params);
    }

    // A category, a room of it, and a guest (raw rows, no rules).
    void room(const char* code, const char* name, const char* categ = "000001") {
        // The default category code matches the first category() a test makes. Nothing checks that
        // it exists.
        insert("APARTAMENTO", {{u8("APA_CODAPARTAMENTO"), u8(code)},
                               {u8("APA_APARTAMENTO"), u8(name)},
                               {u8("APA_CODCATEGORIA"), u8(categ)},
                               {u8("APA_SITUACAO"), u8("LIVRE")}});
    }
    void category(const char* code, const char* name) {
        insert("CATEGORIA", {{u8("CAT_CODCATEGORIA"), u8(code)}, {u8("CAT_CATEGORIA"), u8(name)}});
    }
    void guest(const char* code, const char* name) {
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8(code)},
                           {u8("HOS_HOSPEDE"), u8(name)},
                           {u8("HOS_SALARIO"), 0}});
    }
    void client(const char* code, const char* name) {
        insert("ACADCLIE", {{u8("CODIGO"), u8(code)}, {u8("NOME"), u8(name)}});
    }
    // A stay; open when exit is empty.
    void stay(const char* code, const char* roomCode, const char* guestCode,
              const char* exit = nullptr, QVariant package = {}, const char* reserva = nullptr) {
        QVariantMap v{
            {u8("ENT_CODENTRADA"), u8(code)},        {u8("ENT_CODAPARTAMENTO"), u8(roomCode)},
            {u8("ENT_CODHOSPEDE"), u8(guestCode)},   {u8("ENT_DATAENTRADA"), u8("2024-03-01")},
            {u8("ENT_HORAENTRADA"), u8("12:00:00")}, {u8("ENT_CODFPAGTO"), u8("000001")}};
        // A non-null exit sets both the exit date (the day after entry) and that time. With
        // nullptr both stay unset, which is the open stay.
        if (exit) {
            v.insert(u8("ENT_DATASAIDA"), u8("2024-03-02"));
            v.insert(u8("ENT_HORASAIDA"), u8(exit));
        }
        // The default empty QVariant leaves the package column out of the row.
        if (package.isValid()) v.insert(u8("ENT_CODPACOTE"), package);
        if (reserva) v.insert(u8("ENT_CODRESERVA"), u8(reserva));
        insert("ENTRAHOSPEDE", v);
    }
    void reservation(const char* code, const char* roomCode, const char* guestCode,
                     QVariant package = {}) {
        // The dates lie after the stays' dates. The payment method is the same 000001 that stays
        // use.
        QVariantMap v{
            {u8("RES_CODRESERVA"), u8(code)},        {u8("RES_CODAPARTAMENTO"), u8(roomCode)},
            {u8("RES_CODHOSPEDE"), u8(guestCode)},   {u8("RES_DATAENTRADA"), u8("2024-04-01")},
            {u8("RES_DATASAIDA"), u8("2024-04-03")}, {u8("RES_CODFPAGTO"), u8("000001")}};
        if (package.isValid()) v.insert(u8("RES_CODPACOTE"), package);
        insert("RESERVAS", v);
    }
};

}  // namespace regtest
