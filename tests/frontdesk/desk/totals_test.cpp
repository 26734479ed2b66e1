// The stay totals through the three records: what the fields of the open stay, the stay being
// closed and the reservation store, whatever order the fields were typed in.
#include <QTime>
#include <algorithm>
#include <functional>
#include <vector>

#include "DeskFixture.h"

using namespace desktest;
using qv::frontdesk::StayTwin;

namespace {

struct Input {
    const char* field;  // without its ENT_ or RES_ prefix; "FIM"/"HORAFIM" is the end of the stay
    QVariant value;
};

QString columnOf(StayTwin twin, const char* field) {
    const QString f = u8(field);
    if (f == u8("FIM"))
        return twin == StayTwin::Entrada      ? u8("ENT_PREVISAO")
               : twin == StayTwin::Fechamento ? u8("ENT_DATASAIDA")
                                              : u8("RES_DATASAIDA");
    if (f == u8("HORAFIM"))
        return twin == StayTwin::Fechamento ? u8("ENT_HORASAIDA")
               : twin == StayTwin::Entrada  ? u8("ENT_HORAPREVISAO")
                                            : u8("RES_HORAPREVISAO");
    return (twin == StayTwin::Reserva ? u8("RES_") : u8("ENT_")) + f;
}

class Totais : public Desk {
protected:
    // The record of a twin, with its inputs typed in the order given, saved; its code.
    // `prepare` runs once the record is being edited, before the inputs are typed.
    QString typeAndSave(StayTwin twin, const std::vector<Input>& inputs,
                        const std::function<void()>& prepare = {}) {
        qv::db::Dataset& ds = desk().dataset(twin);
        QString code = u8("000001");
        switch (twin) {
            case StayTwin::Entrada:
                ds.open();
                ds.append();
                break;
            case StayTwin::Fechamento:
                savedStay("000001", "000001", "000001");
                ds.open();
                EXPECT_TRUE(ds.locate(u8("ENT_CODENTRADA"), code));
                ds.edit();
                break;
            case StayTwin::Reserva:
                ds.open();
                ds.append();
                ds.field(u8("RES_CODRESERVA")).setAsString(code);
                break;
        }
        if (prepare) prepare();
        for (const Input& i : inputs) ds.field(columnOf(twin, i.field)).setValue(i.value);
        EXPECT_TRUE(save(ds)) << messages().join(u8(" | ")).toStdString();
        ds.close();
        return code;
    }

    // No stay, no reservation, every room free.
    void fresh() {
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("DELETE FROM RESERVAS"));
        conn().exec(u8("DELETE FROM QV_NUMERACAO"));  // the codes start again
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
    }

    double stored(StayTwin twin, const QString& code, const char* field) {
        return twin == StayTwin::Reserva
                   ? column("RESERVAS", "RES_CODRESERVA", code, qPrintable(columnOf(twin, field)))
                         .toDouble()
                   : column("ENTRAHOSPEDE", "ENT_CODENTRADA", code,
                            qPrintable(columnOf(twin, field)))
                         .toDouble();
    }

    std::vector<Input> family(int type) const {
        return {{"CODAPARTAMENTO", u8("000001")},
                {"CODHOSPEDE", u8("000001")},
                {"CODFPAGTO", u8("000001")},
                {"CODPACOTE", familia},
                {"TIPOCALCULO", type},
                {"QTDPAGANTES", 3},
                {"DATAENTRADA", QDate(2026, 4, 5)},
                {"HORAENTRADA", QTime(15, 0)},
                {"FIM", QDate(2026, 4, 8)},
                {"HORAFIM", QTime(12, 30)}};
    }
};

}  // namespace

// 05/04/2026 15:00 to 08/04/2026 12:30, 3 payers: 4 dailies at 160 = 640, one extra person at
// 4 x 25 = 100; 740 due. Typed forwards or backwards, every record stores the same figures; the
// closing's subtotal carries the extras.
TEST_F(Totais, FamilyStayInEveryRecordWhateverTheOrder) {
    const struct {
        StayTwin twin;
        double subtotal;
    } twins[] = {{StayTwin::Entrada, 640}, {StayTwin::Fechamento, 740}, {StayTwin::Reserva, 640}};
    for (const auto& t : twins) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(t.twin) << (reversed ? " reversed" : ""));
            fresh();
            std::vector<Input> inputs = family(0);
            if (reversed) std::reverse(inputs.begin(), inputs.end());
            const QString code = typeAndSave(t.twin, inputs);
            EXPECT_EQ(stored(t.twin, code, "QTDDIARIA"), 4);
            EXPECT_EQ(stored(t.twin, code, "VALORDIARIA"), 160);
            EXPECT_EQ(stored(t.twin, code, "QTDEXTRA"), 1);
            EXPECT_EQ(stored(t.twin, code, "VLREXTRA"), 100);
            EXPECT_EQ(stored(t.twin, code, "TOTALEXTRAS"), 100);
            EXPECT_EQ(stored(t.twin, code, "SUBTOTAL"), t.subtotal);
            EXPECT_EQ(stored(t.twin, code, "TOTALGERAL"), 740);
            EXPECT_EQ(stored(t.twin, code, "PENDENCIAS"), 740);
        }
    }
}

// An hourly stay has no dailies, so no extra per daily: 69 hours at 160 / 24, charged 6.67, =
// 460.23, whether the stay was entered hourly or switched to it from common dailies.
TEST_F(Totais, HourlyStayEnteredSoOrSwitchedFromCommon) {
    const struct {
        const char* name;
        std::vector<int> types;  // typed in this order
    } cases[] = {{"entered as hourly", {2}}, {"switched from common", {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::vector<Input> inputs = family(c.types.front());
        for (std::size_t i = 1; i < c.types.size(); ++i)
            inputs.push_back({"TIPOCALCULO", c.types[i]});
        const QString code = typeAndSave(StayTwin::Entrada, inputs);
        EXPECT_EQ(stored(StayTwin::Entrada, code, "QTDDIARIA"), 0);
        EXPECT_EQ(stored(StayTwin::Entrada, code, "VLREXTRA"), 0);
        EXPECT_EQ(stored(StayTwin::Entrada, code, "TOTALEXTRAS"), 0);
        EXPECT_EQ(stored(StayTwin::Entrada, code, "QTDHORAS"), 69);
        EXPECT_DOUBLE_EQ(stored(StayTwin::Entrada, code, "TOTALGERAL"), 460.23);
    }
}

// Daily 90, 05/04 22:10 to 06/04 09:40: 11 hours at 3.75 = 41.25, or 690 minutes at 0.0625
// (stored so) charged 0.06 = 41.40; no dailies either way.
TEST_F(Totais, HourlyAndPerMinuteReservations) {
    const qint64 noventa = package("000001", 90, 2, 90, "12:00:00", 0, 0);
    const struct {
        int type;
        const char* rate;
        double rateStored;
        double total;
    } cases[] = {{2, "PORHORA", 3.75, 41.25}, {3, "PORMINUTO", 0.0625, 41.40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        fresh();
        const QString code = typeAndSave(StayTwin::Reserva, {{"CODAPARTAMENTO", u8("000001")},
                                                             {"CODHOSPEDE", u8("000001")},
                                                             {"CODFPAGTO", u8("000001")},
                                                             {"CODPACOTE", noventa},
                                                             {"TIPOCALCULO", c.type},
                                                             {"DATAENTRADA", QDate(2026, 4, 5)},
                                                             {"HORAENTRADA", QTime(22, 10)},
                                                             {"FIM", QDate(2026, 4, 6)},
                                                             {"HORAFIM", QTime(9, 40)}});
        EXPECT_EQ(stored(StayTwin::Reserva, code, "QTDDIARIA"), 0);
        EXPECT_DOUBLE_EQ(stored(StayTwin::Reserva, code, c.rate), c.rateStored);
        EXPECT_DOUBLE_EQ(stored(StayTwin::Reserva, code, "TOTALGERAL"), c.total);
    }
}

// Daily 100, 10/04 14:00 to the real exit 12/04 10:15 (2 dailies), calls 12.50, consumption 30,
// surcharges and discounts -15, pending 10, advances 50, paid 100: the closing stores the
// subtotal 242.50, the open stay 200; both the total 187.50 and the due 87.50. Typing the due 50
// moves the paid amount to 137.50; 200 is refused with the range and 87.50 stays.
TEST_F(Totais, ClosingAndOpenStayWithChargesAndTheTypedDue) {
    category("000002", "Simples");
    room("000003", "103", "000002");
    const qint64 cem = package("000002", 100, 2, 100, "12:00:00", 0, 0);
    const std::vector<Input> inputs = {{"CODAPARTAMENTO", u8("000003")},
                                       {"CODHOSPEDE", u8("000001")},
                                       {"CODFPAGTO", u8("000001")},
                                       {"CODPACOTE", cem},
                                       {"TIPOCALCULO", 0},
                                       {"DATAENTRADA", QDate(2026, 4, 10)},
                                       {"HORAENTRADA", QTime(14, 0)},
                                       {"FIM", QDate(2026, 4, 12)},
                                       {"HORAFIM", QTime(10, 15)},
                                       {"TOTALLIGACAO", 12.50},
                                       {"TOTALBAR", 30.0},
                                       {"DESCACRESCGERAL", -15.0},
                                       {"PAGPEND", 10.0},
                                       {"PAGADIANT", 50.0},
                                       {"TOTALPAGO", 100.0}};
    const struct {
        StayTwin twin;
        double subtotal;
    } twins[] = {{StayTwin::Entrada, 200}, {StayTwin::Fechamento, 242.50}};
    for (const auto& t : twins) {
        SCOPED_TRACE(int(t.twin));
        fresh();
        // The open stay's typed totals come from its lines, linked to it before its first save.
        const auto lines = [&] {
            if (t.twin != StayTwin::Entrada) return;
            const QString key = desk().linkCode(StayTwin::Entrada);
            insert("ACREDESC", {{u8("CODENTRADA"), key}, {u8("VALOR"), 15}, {u8("TIPO"), 0}});
            insert("PAGPEND", {{u8("CODENTRADA"), key}, {u8("VALOR"), 10}, {u8("PAGO"), 0}});
            insert("PAGPEND", {{u8("CODENTRADA"), key}, {u8("VALOR"), 50}, {u8("PAGO"), 1}});
        };
        const QString code = typeAndSave(t.twin, inputs, lines);
        EXPECT_EQ(stored(t.twin, code, "QTDDIARIA"), 2);
        EXPECT_DOUBLE_EQ(stored(t.twin, code, "SUBTOTAL"), t.subtotal);
        EXPECT_DOUBLE_EQ(stored(t.twin, code, "TOTALGERAL"), 187.50);
        EXPECT_DOUBLE_EQ(stored(t.twin, code, "PENDENCIAS"), 87.50);
    }

    qv::db::Dataset& f = dm.TBFechEntr;
    f.open();
    ASSERT_TRUE(f.locate(u8("ENT_CODENTRADA"), u8("000001")));
    f.edit();
    f.field(u8("ENT_PENDENCIAS")).setAsFloat(50);
    EXPECT_DOUBLE_EQ(f.field(u8("ENT_TOTALPAGO")).asFloat(), 137.50);
    f.field(u8("ENT_PENDENCIAS")).setAsFloat(87.50);
    dialogs().answerMessage(mrOk);
    EXPECT_THROW(f.field(u8("ENT_PENDENCIAS")).setAsFloat(200), qv::db::Abort);
    EXPECT_DOUBLE_EQ(f.field(u8("ENT_PENDENCIAS")).asFloat(), 87.50);
    EXPECT_DOUBLE_EQ(f.field(u8("ENT_TOTALPAGO")).asFloat(), 100);
    ASSERT_FALSE(messages().isEmpty());
    // Named as the record windows label the field.
    EXPECT_EQ(messages().last(),
              u8("O valor do campo \"Devido\" deve estar entre R$ 0,00 e R$ 187,50."));
}
