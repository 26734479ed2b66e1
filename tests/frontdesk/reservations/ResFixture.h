#pragma once

#include <QDate>
#include <QTime>
#include <memory>

#include "frontdesk/desk/DeskFixture.h"
#include "support/MainWindowStandIn.h"

namespace restest {

using desktest::Values;
using regtest::u8;

// The desk with the main window standing in and a user logged in, rights granted.
class Reservas : public desktest::Desk {
protected:
    std::unique_ptr<qvtest::MainWindowStandIn> janela;

    void SetUp() override {
        Desk::SetUp();
        janela = std::make_unique<qvtest::MainWindowStandIn>();
        comp.MenuItemEnabledHook = [](const QString&) { return true; };
        // The guest search as the simplified lookup window "BuscHosp".
        comp.RegIniCtrl.writeString(u8("Config"), u8("SearchHosp"), u8("1"));
        login();
    }
    void TearDown() override {
        for (qv::db::Dataset* ds : {&dm.TBRes, &dm.TBEntr, &dm.TBFechEntr, &dm.TBAcomps})
            if (ds->active() && ds->isEditing()) ds->cancel();
        comp.MenuItemEnabledHook = nullptr;
        janela.reset();
        Desk::TearDown();
    }

    // A new reservation in TBRes (opened when closed), ready to save.
    qv::db::Dataset& newReservation(const char* roomCode, QDate d1, QTime t1, QDate d2, QTime t2,
                                    const char* guestCode = "000001") {
        qv::db::Dataset& r = dm.TBRes;
        if (!r.active()) r.open();
        r.append();
        set(r, {{"RES_CODAPARTAMENTO", u8(roomCode)},
                {"RES_CODHOSPEDE", u8(guestCode)},
                {"RES_CODFPAGTO", u8("000001")},
                {"RES_CODPACOTE", familia},
                {"RES_DATAENTRADA", d1},
                {"RES_HORAENTRADA", t1},
                {"RES_DATASAIDA", d2},
                {"RES_HORAPREVISAO", t2}});
        return r;
    }

    // The board built, room `code` selected on it.
    void board(const char* code = "000001") {
        dm.FechaAbre(dm.QryTBRecep);
        ASSERT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8(code)));
    }

    qint64 reservations() { return rows(u8("SELECT COUNT(*) FROM RESERVAS")); }
    qint64 companions() { return rows(u8("SELECT COUNT(*) FROM ACOMPANHANTES")); }

    // The guest search answers with the guest of `code` chosen.
    void choosesGuest(const char* code) {
        dialogs().onExec(u8("BuscHosp"), [this, c = u8(code)](QDialog&) {
            EXPECT_TRUE(dm.TBHosp.locate(u8("HOS_CODHOSPEDE"), c));
            return int(QDialog::Accepted);
        });
    }
};

// The platform's required-field error as the error handler tells it.
inline bool requiredMessage(const QString& msg) {
    return msg.startsWith(u8("É obrigatório o preenchimento do campo ")) ||
           msg == u8("Um campo obrigatório deste registro não foi preenchido.");
}

}  // namespace restest
