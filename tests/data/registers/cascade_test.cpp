// The cascade delete TDM.ExcluirFechRelacSQL.
#include <QWidget>

#include "RegFixture.h"
#include "data/Cascade.h"

using namespace regtest;

class Cascata : public Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        category("000001", "Luxo");
        room("000001", "101");
        guest("000001", "Carlos");
        reservation("000001", "000001", "000001");
        conn().exec(u8("UPDATE RESERVAS SET Usada = 1"));
        stay("000001", "000001", "000001", nullptr, {},
             "000001");  // open, taken over from the reservation
        insert("BAR", {{u8("BAR_CONTROLE"), 1},
                       {u8("BAR_CODENTRADA"), u8("000001")},
                       {u8("BAR_CODPRODUTO"), u8("P1")}});
        insert("LIGACAO", {{u8("LIG_CONTROLE"), 1}, {u8("LIG_CODENTRADA"), u8("000001")}});
        // A companion of both the stay and the reservation, and one of the stay only.
        insert("ACOMPANHANTES", {{u8("ACO_CODENTRADA"), u8("000001")},
                                 {u8("ACO_CODRESERVA"), u8("000001")},
                                 {u8("ACO_CODHOSPEDE"), u8("000002")}});
        insert("ACOMPANHANTES",
               {{u8("ACO_CODENTRADA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
        insert("ACREDESC",
               {{u8("CODENTRADA"), u8("000001")}, {u8("DESCRICAO"), u8("Só da estadia")}});
        // A line the stay copied from its reservation, and the reservation's own line.
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                           {u8("CODRESERVA"), u8("000001")},
                           {u8("VALOR"), 10}});
        insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")}, {u8("VALOR"), 20}});
        // Billing records: one of the stay only, one of the stay and the reservation.
        insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")}, {u8("NossoNumero"), u8("1")}});
        insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")},
                             {u8("BOL_CODRESERVA"), u8("000001")},
                             {u8("NossoNumero"), u8("2")}});
    }
};

TEST_F(Cascata, CancellingAStayFreesItsReservationAndKeepsWhatTheReservationOwns) {
    dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8("ENT_CODENTRADA"), true, u8("000001"));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM BAR")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM LIGACAO")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT Usada FROM RESERVAS")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT group_concat(ACO_CODHOSPEDE) FROM ACOMPANHANTES")).toString(),
              u8("000002"));
    EXPECT_TRUE(value(u8("SELECT ACO_CODENTRADA FROM ACOMPANHANTES")).isNull());
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACREDESC")).toInt(), 0);
    // The copy goes with the stay; the reservation keeps only its own line.
    EXPECT_EQ(value(u8("SELECT SUM(VALOR) FROM PAGPEND WHERE CODENTRADA IS NULL"
                       " AND CODRESERVA = '000001'"))
                  .toDouble(),
              20);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT group_concat(NossoNumero) FROM COBRANCAS")).toString(), u8("2"));
    EXPECT_TRUE(value(u8("SELECT BOL_CODENTRADA FROM COBRANCAS")).isNull());
}

TEST_F(Cascata, ClosedStaysOnlyUnlessCancelling) {
    dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8("ENT_CODHOSPEDE"), false, u8("000001"));
    // The open stay stays; the guest's reservations go.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 0);
}

TEST_F(Cascata, ReservationsLeaveTheirOwnLines) {
    dm.ExcluirFechRelacSQL(u8("RESERVAS"), u8("RES_CODRESERVA"), false, u8("000001"));
    // The caller deletes the reservation row itself.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 1);
    EXPECT_TRUE(value(u8("SELECT ENT_CODRESERVA FROM ENTRAHOSPEDE")).isNull());
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND")).toInt(), 1);
    EXPECT_TRUE(value(u8("SELECT CODRESERVA FROM PAGPEND")).isNull());
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM COBRANCAS")).toInt(), 2);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM COBRANCAS WHERE BOL_CODRESERVA IS NOT NULL")).toInt(),
              0);
}

TEST_F(Cascata, AuditLinesOnlyWithTheMainWindowAndAUser) {
    login();
    dm.ExcluirFechRelacSQL(u8("PAGAMENTOS"), u8("CodCli"), false, u8("000001"));
    EXPECT_TRUE(log.isEmpty());  // no main window
}

TEST_F(Cascata, UnknownKindsAndFailuresChangeNothing) {
    EXPECT_THROW(
        dm.ExcluirFechRelacSQL(u8("HOSPEDE; DROP TABLE X"), u8("HOS_CODHOSPEDE"), false, u8("1")),
        qv::db::DbError);
    conn().exec(u8(
        "CREATE TRIGGER falha BEFORE DELETE ON LIGACAO BEGIN SELECT RAISE(ABORT, 'falha'); END"));
    EXPECT_THROW(
        dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8("ENT_CODENTRADA"), true, u8("000001")),
        qv::db::DbError);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM BAR")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The guest and room cascades clear what points at each reservation they delete: the next
// reservation given the same code (the highest, so it is given again) inherits nothing.
TEST_F(Cascata, ADeletedGuestsOrRoomsReservationsLeaveNothingForTheNextOfTheirCode) {
    guest("000009", "Bia");
    room("000002", "102");
    for (const char* code : {"000002", "000003", "000004", "000005", "000006"})
        reservation(code, "000001", "000001");
    const struct {
        const char* column;
        const char* code;
    } cases[] = {{"ENT_CODHOSPEDE", "000009"}, {"ENT_CODAPARTAMENTO", "000002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        reservation("000007", "000002", "000009");
        insert("ACREDESC", {{u8("CODRESERVA"), u8("000007")}, {u8("VALOR"), 5}, {u8("TIPO"), 0}});
        insert("COBRANCAS", {{u8("BOL_CODRESERVA"), u8("000007")},
                             {u8("BOL_CODCLIENTE"), u8("000001")},
                             {u8("NossoNumero"), u8("7")}});
        insert("ACOMPANHANTES",
               {{u8("ACO_CODRESERVA"), u8("000007")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});

        dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8(c.column), false, u8(c.code));

        const QString next = dm.Maximo(u8("RES_CODRESERVA"), u8("RESERVAS"));
        EXPECT_EQ(next, u8("000007"));
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODRESERVA = ?"), {next}).toInt(),
                  0);
        EXPECT_EQ(
            value(u8("SELECT COUNT(*) FROM COBRANCAS WHERE BOL_CODRESERVA = ?"), {next}).toInt(),
            0);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODRESERVA = ?"), {next})
                      .toInt(),
                  0);
        // The other reservation and its stay's lines are untouched.
        EXPECT_EQ(
            value(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODRESERVA = '000001'")).toInt(), 1);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND")).toInt(), 2);
    }
}

// A stay or a reservation cancelled with a billing record of its own takes the record's
// instalments along while none holds money received; one with 40.00 received refuses the whole
// cancel, naming the record and the amount, and nothing changes. No instalment is ever left
// pointing at a record that is gone.
TEST_F(Cascata, AnOwnRecordGoesWithItsInstalmentsUnlessMoneyWasReceived) {
    reservation("000002", "000001", "000001");
    insert("COBRANCAS", {{u8("BOL_CODRESERVA"), u8("000002")}, {u8("NossoNumero"), u8("3")}});
    conn().exec(u8("UPDATE COBRANCAS SET NomeSacado = 'Carlos'"));
    // The rows a refused cancel must leave as they were, as text.
    auto snapshot = [this] {
        QStringList out;
        for (const char* table :
             {"COBRANCAS", "PAGAMENTOS", "PAGPEND", "ENTRAHOSPEDE", "RESERVAS"}) {
            qv::db::Statement st(conn(), u8("SELECT * FROM ") + u8(table) + u8(" ORDER BY rowid"));
            while (st.step())
                for (int i = 0; i < st.columnCount(); ++i) out << st.value(i).toString();
        }
        return out.join(u8("|"));
    };
    const struct {
        const char* name;
        const char* table;
        const char* column;
        const char* code;
        const char* number;  // the record of its own
        double paid;         // on its second instalment
        const char* refusal;
    } cases[] = {
        {"stay, unpaid", "ENTRAHOSPEDE", "ENT_CODENTRADA", "000001", "1", 0, ""},
        {"stay, part paid", "ENTRAHOSPEDE", "ENT_CODENTRADA", "000001", "1", 40,
         "A cobrança 'Carlos' / '1' já recebeu 40,00 e não pode ser excluída com esta "
         "hospedagem. Nada foi excluído."},
        {"reservation, unpaid", "RESERVAS", "RES_CODRESERVA", "000002", "3", 0, ""},
        {"reservation, part paid", "RESERVAS", "RES_CODRESERVA", "000002", "3", 40,
         "A cobrança 'Carlos' / '3' já recebeu 40,00 e não pode ser excluída com esta "
         "reserva. Nada foi excluído."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::db::Transaction t(conn());  // each case on the fixture as it was
        const qint64 key =
            value(u8("SELECT ChaveBoleto FROM COBRANCAS WHERE NossoNumero = ?"), {u8(c.number)})
                .toLongLong();
        for (double paid : {0.0, c.paid})
            insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")},
                                  {u8("ValorCobr"), 77.0},
                                  {u8("ValorPago"), paid},
                                  {u8("ChaveCobr"), key}});
        insert("PAGPEND",
               {{u8("CODRESERVA"), u8("000002")}, {u8("CODCOBR"), key}, {u8("VALOR"), 7}});
        const QString before = snapshot();
        QString refusal;
        try {
            dm.ExcluirFechRelacSQL(u8(c.table), u8(c.column), true, u8(c.code));
        } catch (const qv::data::CascadeRefusal& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, u8(c.refusal));
        if (*c.refusal) {
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM COBRANCAS WHERE ChaveBoleto = ?"), {key}), 0);
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS")).toInt(), 0);
            EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODCOBR = ?"), {key}).toInt(),
                      0);
        }
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr NOT IN"
                           " (SELECT ChaveBoleto FROM COBRANCAS)"))
                      .toInt(),
                  0);
        t.rollback();
    }
}
