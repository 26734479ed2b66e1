// A reservation taken over in the check-in window whose room is then changed is given back in the
// save's transaction: active, unused, with its companions and its own lines; taken over again, each
// line is copied once.
#include <QDialog>

#include "frontdesk/race/RaceFixture.h"

using namespace racetest;

TEST_F(TwoDesks, ATakeOverDroppedBeforeTheSaveGivesTheReservationBack) {
    room("000003", "103");
    guest("000003", "Carlos");
    booked("000001", "000002", "000002", QDate(2026, 4, 5), QTime(8, 0), QDate(2026, 4, 7),
           QTime(12, 0));
    insert("ACOMPANHANTES",
           {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
    insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")},
                        {u8("DESCRICAO"), u8("Cortesia")},
                        {u8("VALOR"), 30},
                        {u8("TIPO"), 0}});
    insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                       {u8("DESCRICAO"), u8("Sinal")},
                       {u8("VALOR"), 100},
                       {u8("PAGO"), 1}});
    // Companions and lines as guest:stay:reservation and description:stay:reservation.
    const auto links = [this] {
        return value(u8("SELECT group_concat(x, ' ') FROM (SELECT ACO_CODHOSPEDE || ':' ||"
                        " COALESCE(ACO_CODENTRADA, '-') || ':' || COALESCE(ACO_CODRESERVA, '-')"
                        " AS x FROM ACOMPANHANTES UNION ALL SELECT DESCRICAO || ':' ||"
                        " COALESCE(CODENTRADA, '-') || ':' || COALESCE(CODRESERVA, '-')"
                        " FROM ACREDESC UNION ALL SELECT DESCRICAO || ':' ||"
                        " COALESCE(CODENTRADA, '-') || ':' || COALESCE(CODRESERVA, '-')"
                        " FROM PAGPEND ORDER BY 1)"))
            .toString();
    };
    const QString given = links();
    const auto checkIn = [&](const char* moveTo) {
        board("000002");
        dialogs().clearShown();
        dialogs().answerMessage(mrYes);  // the reservation offered
        dialogs().onExec(u8("EditRegEntr"), [&](QDialog&) {
            EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODRESERVA")).asString(), u8("000001"));
            if (moveTo) set(dm.TBEntr, {{"ENT_CODAPARTAMENTO", u8(moveTo)}});
            return int(QDialog::Accepted);
        });
        front().EntradaExecute();
        return value(u8("SELECT MAX(ENT_CODENTRADA) FROM ENTRAHOSPEDE")).toString();
    };

    // Taken over, moved to 103, saved: the stay is in 103 and owes nothing of the reservation.
    const QString moved = checkIn("000003");
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", moved, "ENT_CODAPARTAMENTO").toString(),
              u8("000003"));
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", moved, "ENT_CODRESERVA").isNull());
    EXPECT_EQ(value(u8("SELECT Ativa || '/' || Usada FROM RESERVAS")).toString(), u8("1/0"));
    EXPECT_EQ(links().toStdString(), given.toStdString());
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGADIANT", moved.toUtf8().constData()), 0);
    EXPECT_DOUBLE_EQ(stayValue("ENT_DESCACRESCGERAL", moved.toUtf8().constData()), 0);

    // Taken over again in 102 and saved: each line copied once, the companion moved.
    const QString kept = checkIn(nullptr);
    EXPECT_EQ(value(u8("SELECT Ativa || '/' || Usada FROM RESERVAS")).toString(), u8("1/1"));
    EXPECT_EQ(links().toStdString(), u8("000003:%1:000001 Cortesia:-:000001 Cortesia:%1:000001"
                                        " Sinal:-:000001 Sinal:%1:000001")
                                         .arg(kept)
                                         .toStdString());
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGADIANT", kept.toUtf8().constData()), 100);
    EXPECT_DOUBLE_EQ(stayValue("ENT_DESCACRESCGERAL", kept.toUtf8().constData()), -30);
}
