#pragma once

#include <QDate>
#include <QTime>
#include <memory>

#include "frontdesk/desk/DeskFixture.h"
#include "support/MainWindowStandIn.h"
#include "windows/search/BuscWin.h"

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
        login();
        // Guests and closings are picked in the standard search window unless a test asks for
        // the simplified one.
        searchSetting("SearchHosp", 0);
        searchSetting("SearchFech", 0);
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

    void searchSetting(const char* key, int value) {
        comp.RegIniCtrl.writeString(u8("Config"), u8(key), QString::number(value));
    }
    qint64 reservations() { return rows(u8("SELECT COUNT(*) FROM RESERVAS")); }
    qint64 companions() { return rows(u8("SELECT COUNT(*) FROM ACOMPANHANTES")); }

    // The guest search answers with the guest of `code` chosen.
    void choosesGuest(const char* code) {
        dialogs().onExec(u8("TBuscWin"), [c = u8(code)](QDialog& d) {
            EXPECT_TRUE(static_cast<qv::search::TBuscWin&>(d).gridDataSet()->locate(
                u8("HOS_CODHOSPEDE"), c));
            return int(QDialog::Accepted);
        });
    }
};

}  // namespace restest
