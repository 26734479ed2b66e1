#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>
#include <QVariantMap>
#include <initializer_list>
#include <memory>
#include <utility>

#include "data/registers/RegFixture.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "support/MainWindowStandIn.h"

namespace desktest {

using regtest::u8;
using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// The hubs on a fresh database with two rooms of one category (101 and 102), two guests (Ana and
// Bruno), a payment method and the family package: daily 120 up to 2 persons, 160 above, falling
// due at 12:00, extra 25 charged per daily. The clock stands at 05/04/2026 09:00.
class Desk : public regtest::Regras {
protected:
    qint64 familia = 0;  // PCT_CODPACOTE of the family package

    void SetUp() override {
        Regras::SetUp();
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
        category("000001", "Luxo");
        room("000001", "101");
        room("000002", "102");
        guest("000001", "Ana");
        guest("000002", "Bruno");
        insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
        familia = package("000001", 120, 2, 160, "12:00:00", 25, 2);
    }

    DMFrontDesk& desk() { return qv::part<DMFrontDesk>(); }
    CompFrontDesk& front() { return qv::part<CompFrontDesk>(); }

    qint64 package(const char* categ, double daily1, int upTo, double daily2, const char* hour,
                   double extra, int charge) {
        insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8(categ)},
                           {u8("PCT_NOME"), u8("Pacote")},
                           {u8("PCT_VALORDIARIA1"), daily1},
                           {u8("PCT_ATEPESSOAS"), upTo},
                           {u8("PCT_VALORDIARIA2"), daily2},
                           {u8("PCT_HORADIARIA"), u8(hour)},
                           {u8("PCT_VALOREXTRA"), extra},
                           {u8("PCT_COBRVLREXTRA"), charge}});
        return conn().lastInsertRowId();
    }

    static void set(qv::db::Dataset& ds, Values values) {
        if (!ds.isEditing()) ds.edit();
        for (const auto& [field, v] : values) ds.field(u8(field)).setValue(v);
    }

    // A new stay in TBEntr (opened when closed) for a guest in a room.
    qv::db::Dataset& newStay(const char* roomCode = "000001", const char* guestCode = "000001") {
        qv::db::Dataset& e = dm.TBEntr;
        if (!e.active()) e.open();
        e.append();
        set(e, {{"ENT_CODAPARTAMENTO", u8(roomCode)},
                {"ENT_CODHOSPEDE", u8(guestCode)},
                {"ENT_CODFPAGTO", u8("000001")},
                {"ENT_CODPACOTE", familia},
                {"ENT_DATAENTRADA", QDate(2026, 4, 5)},
                {"ENT_HORAENTRADA", QTime(15, 0)},
                {"ENT_PREVISAO", QDate(2026, 4, 8)},
                {"ENT_HORAPREVISAO", QTime(12, 30)}});
        return e;
    }

    // A reservation of a room for a guest, from one moment to another.
    void booked(const char* code, const char* roomCode, const char* guestCode, QDate d1, QTime t1,
                QDate d2, QTime t2) {
        reservation(code, roomCode, guestCode, familia);
        conn().exec(u8("UPDATE RESERVAS SET RES_DATAENTRADA = ?, RES_HORAENTRADA = ?,"
                       " RES_DATASAIDA = ?, RES_HORAPREVISAO = ? WHERE RES_CODRESERVA = ?"),
                    {d1.toString(Qt::ISODate), t1.toString(u8("HH:mm:ss")),
                     d2.toString(Qt::ISODate), t2.toString(u8("HH:mm:ss")), u8(code)});
    }

    // A saved open stay, occupying its room.
    void savedStay(const char* code, const char* roomCode, const char* guestCode,
                   const char* reserva = nullptr) {
        stay(code, roomCode, guestCode, nullptr, familia, reserva);
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALBAR = 0, ENT_TOTALLIGACAO = 0,"
                       " ENT_DESCACRESCGERAL = 0, ENT_PAGPEND = 0, ENT_PAGADIANT = 0"
                       " WHERE ENT_CODENTRADA = ?"),
                    {u8(code)});
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = ?"
                       " WHERE APA_CODAPARTAMENTO = ?"),
                    {u8(code), u8(roomCode)});
    }

    // The record window's save: an error is shown as the program shows it. True when saved.
    bool save(qv::db::Dataset& ds) {
        try {
            ds.post();
            return ds.state() == qv::db::DataSetState::Browse;
        } catch (const std::exception& e) {
            comp.ApplicationEventsException(nullptr, e);
            return false;
        }
    }

    QVariant column(const char* table, const char* key, const QString& code, const char* col) {
        return value(u8("SELECT %1 FROM %2 WHERE %3 = ?").arg(u8(col), u8(table), u8(key)), {code});
    }
    qint64 rows(const QString& sql, const QVariantList& params = {}) {
        return value(sql, params).toLongLong();
    }
    QStringList messages() { return dialogs().messagesShown(); }
};

// The same with a main window standing in and the rights held on its items: the user lacks the
// items in `semDireito`. Logged in.
class DeskCommands : public Desk {
protected:
    std::unique_ptr<qvtest::MainWindowStandIn> janela;
    QStringList semDireito;  // main-menu items the user does not hold

    void SetUp() override {
        Desk::SetUp();
        janela = std::make_unique<qvtest::MainWindowStandIn>();
        comp.MenuItemEnabledHook = [this](const QString& item) {
            return !semDireito.contains(item);
        };
        login();
    }
    void TearDown() override {
        comp.MenuItemEnabledHook = nullptr;
        janela.reset();
        Desk::TearDown();
    }

    // The board built, room `code` selected on it.
    void board(const char* code = "000001") {
        dm.FechaAbre(dm.QryTBRecep);
        if (dm.MQryTBRecep.active() && !dm.MQryTBRecep.isEmpty()) {
            ASSERT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8(code)));
        }
    }
};

}  // namespace desktest
