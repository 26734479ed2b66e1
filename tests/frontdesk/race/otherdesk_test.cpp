// The other desk: a real process on the same file, whose writes this desk sees and which leaves
// the file consistent.
#include "frontdesk/race/RaceFixture.h"

using namespace racetest;

// Each command of the other desk on 101's stay, as this desk then finds the file.
TEST_F(TwoDesks, TheOtherDeskWritesThroughTheRules) {
    const struct {
        const char* name;
        QStringList command;
        const char* sql;  // a number this desk then reads
        double expected;
        QStringList told;  // what the other desk was asked
    } cases[] = {
        {"consumption",
         {u8("line"), u8("bar"), u8("000001"), u8("3")},
         "SELECT ENT_TOTALBAR FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'",
         13.5,
         {}},
        {"call",
         {u8("line"), u8("lig"), u8("000001"), u8("10")},
         "SELECT ENT_TOTALLIGACAO FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'",
         5,
         {}},
        {"advance",
         {u8("line"), u8("adiant"), u8("000001"), u8("50")},
         "SELECT ENT_PAGADIANT FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'",
         50,
         {}},
        {"cleaning",
         {u8("cleaning"), u8("000001")},
         "SELECT APA_MANUTENCAO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = '000001'",
         1,
         {u8("Você deseja ativar o indicador de limpeza e/ou arrumação do apartamento 101?")}},
        {"check-out",
         {u8("checkout"), u8("000001")},
         "SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NOT NULL",
         1,
         {u8("Deseja gravar o fechamento desta hospedagem?")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qvtest::DeskRun r = other(c.command);
        EXPECT_EQ(r.messages, c.told);
        EXPECT_DOUBLE_EQ(value(u8(c.sql)).toDouble(), c.expected);
    }
}

// The board's copies of the open stays follow what the other desk wrote: a cleaning flag (another
// table) keeps them, a check-out (the stays' own table) makes them again.
TEST_F(TwoDesks, TheBoardsCopiesFollowTheOtherDesksWrites) {
    auto rebuilt = [&] {
        dm.FechaAbre(dm.QryTBRecep);
        return value(u8("SELECT group_concat(ENT_CODENTRADA) FROM mem.OCUPADO")).toString();
    };
    EXPECT_EQ(rebuilt(), u8("000001"));
    other({u8("cleaning"), u8("000001")});
    EXPECT_EQ(rebuilt(), u8("000001"));
    ASSERT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8("000001")));
    EXPECT_TRUE(dm.MQryTBRecep.field(u8("APA_MANUTENCAO")).asBoolean());
    other({u8("checkout"), u8("000001")});
    EXPECT_EQ(rebuilt(), QString());
}
