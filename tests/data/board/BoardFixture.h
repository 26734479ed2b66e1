#pragma once

#include <QStringList>

#include "data/board/BoardEvents.h"
#include "data/board/DMBoard.h"
#include "data/module/DmFixture.h"
#include "platform/system/Clock.h"

namespace boardtest {

// A fresh database with one category and three guests, the clock fixed at 05/03/2026 11:30.
class BoardTest : public dmtest::DmTest {
protected:
    const QDateTime kNow{QDate(2026, 3, 5), QTime(11, 30)};

    void SetUp() override {
        qv::sys::Clock::setFixed(kNow);
        dm.IBD.setBusyTimeout(50);
        start();
        categoria(QStringLiteral("000001"), QStringLiteral("Luxo"));
        hospede(QStringLiteral("000001"), QStringLiteral("Maria Souza"));
        hospede(QStringLiteral("000002"), QStringLiteral("João da Silva"));
        hospede(QStringLiteral("000003"), QStringLiteral("Carla Dias"));
    }

    void categoria(const QString& code, const QString& name) {
        dmtest::insertRow(
            conn(), QStringLiteral("CATEGORIA"),
            {{QStringLiteral("CAT_CODCATEGORIA"), code}, {QStringLiteral("CAT_CATEGORIA"), name}});
    }
    void hospede(const QString& code, const QString& name) {
        dmtest::insertRow(
            conn(), QStringLiteral("HOSPEDE"),
            {{QStringLiteral("HOS_CODHOSPEDE"), code}, {QStringLiteral("HOS_HOSPEDE"), name}});
    }
    void quarto(const QString& code, const QString& name, int order,
                const QString& category = QStringLiteral("000001")) {
        dmtest::insertRow(conn(), QStringLiteral("APARTAMENTO"),
                          {{QStringLiteral("APA_CODAPARTAMENTO"), code},
                           {QStringLiteral("APA_APARTAMENTO"), name},
                           {QStringLiteral("APA_CODCATEGORIA"), category},
                           {QStringLiteral("APA_SITUACAO"), QStringLiteral("LIVRE")},
                           {QStringLiteral("APA_MANUTENCAO"), 0},
                           {QStringLiteral("APA_SHOWORDER"), order}});
    }
    // An open stay; with a room, the room is occupied by it.
    void estadia(qv::db::Connection& c, const QString& code, const QString& room,
                 const QString& guest, const QString& exitDate, const QString& exitTime,
                 int adults = 1, int children = 0) {
        dmtest::insertRow(c, QStringLiteral("ENTRAHOSPEDE"),
                          {{QStringLiteral("ENT_CODENTRADA"), code},
                           {QStringLiteral("ENT_CODAPARTAMENTO"), room},
                           {QStringLiteral("ENT_CODHOSPEDE"), guest},
                           {QStringLiteral("ENT_DATAENTRADA"), QStringLiteral("2026-03-01")},
                           {QStringLiteral("ENT_HORAENTRADA"), QStringLiteral("12:00:00")},
                           {QStringLiteral("ENT_PREVISAO"), exitDate},
                           {QStringLiteral("ENT_HORAPREVISAO"), exitTime},
                           {QStringLiteral("ENT_QTDADULTOS"), adults},
                           {QStringLiteral("ENT_QTDCRIANCAS"), children}});
    }
    void ocupa(qv::db::Connection& c, const QString& room, const QString& stay) {
        c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = ?"
                              " WHERE APA_CODAPARTAMENTO = ?"),
               {stay, room});
    }
    void reserva(const QString& code, const QString& room, const QString& guest,
                 const QString& inDate, const QString& inTime, const QString& outDate,
                 const QString& outTime) {
        dmtest::insertRow(conn(), QStringLiteral("RESERVAS"),
                          {{QStringLiteral("RES_CODRESERVA"), code},
                           {QStringLiteral("RES_CODAPARTAMENTO"), room},
                           {QStringLiteral("RES_CODHOSPEDE"), guest},
                           {QStringLiteral("RES_DATAENTRADA"), inDate},
                           {QStringLiteral("RES_HORAENTRADA"), inTime},
                           {QStringLiteral("RES_DATASAIDA"), outDate},
                           {QStringLiteral("RES_HORAPREVISAO"), outTime},
                           {QStringLiteral("RES_QTDADULTOS"), 2}});
    }

    void rebuild() { dm.FechaAbre(dm.QryTBRecep); }

    // A field of a room's board row (the cursor moves to it).
    QVariant board(const QString& room, const char* field) {
        if (!dm.MQryTBRecep.locate(QStringLiteral("APA_CODAPARTAMENTO"), room))
            return QStringLiteral("<no row>");
        return dm.MQryTBRecep.field(QLatin1String(field)).value();
    }
    QStringList boardRooms() {
        QStringList out;
        for (int row = 0; row < dm.MQryTBRecep.recordCount(); ++row)
            out << dm.MQryTBRecep
                       .valueAt(row, dm.MQryTBRecep.field(QStringLiteral("APA_CODAPARTAMENTO")))
                       .toString();
        return out;
    }

    // Records which rooms a rebuild writes row by row or removes, and which it says it computed
    // (an empty board takes its rows in one load).
    QStringList posted, removed, computed;
    void watchBoard() {
        QObject::connect(&qv::part<DMBoard>().boardEvents(), &qv::board::BoardEvents::rowsRebuilt,
                         &dm.IBD, [this](const QStringList& rooms) { computed = rooms; });
        dm.MQryTBRecep.afterPost = [this](qv::db::Dataset& d) {
            posted << d.field(QStringLiteral("APA_CODAPARTAMENTO")).asString();
        };
        dm.MQryTBRecep.beforeDelete = [this](qv::db::Dataset& d) {
            removed << d.field(QStringLiteral("APA_CODAPARTAMENTO")).asString();
        };
    }
    void clearWatch() {
        posted.clear();
        removed.clear();
        computed.clear();
    }
};

}  // namespace boardtest
