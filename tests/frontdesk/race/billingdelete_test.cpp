// A billing delete and the stays its lines belong to: an older file's stay holds the advance
// line a paid record gave it (as the upgrade writes it, PAGPEND.CODCOBR). The record deleted, an
// open stay's line goes with it and the stay's stored totals follow in the same transaction, the
// question naming the amount; a closed stay keeps its billed line (the link cleared) and its
// totals. Every case ends with the consistency check of the file.
#include "finance/billing/BillingLedger.h"
#include "frontdesk/race/RaceFixture.h"
#include "frontdesk/stays/StayTotals.h"
#include "platform/db/Connection.h"

using namespace racetest;

namespace {

class BillingDelete : public TwoDesks {
protected:
    // A paid record of the stay 000001 with its advance line of 150.00.
    qint64 paidRecord() {
        conn().exec(
            u8("INSERT INTO COBRANCAS (NomeSacado, CNPJCPFSacado, EnderecoSacado,"
               " BairroSacado, CidadeSacado, EstadoSacado, CEPSacado, DataVencimento,"
               " ValorBoleto, NossoNumero, DataPagamento, ValorPago, NumRegCobr, Periodo,"
               " BOL_CODENTRADA) VALUES ('Ana', '1', 'Rua', 'Centro', 'Recife', 'PE', '1',"
               " '2024-03-01', 150, '00077', '2024-03-01', 150, 1, 'Mensal', '000001')"));
        const qint64 key = conn().lastInsertRowId();
        conn().exec(u8("INSERT INTO PAGPEND (CODENTRADA, CODCOBR, PAGO, DATAHORA, VALOR)"
                       " VALUES ('000001', ?, 1, '2024-03-01 10:00:00', 150)"),
                    {key});
        return key;
    }
    double number(const QString& sql) { return conn().scalar(sql).toDouble(); }
};

}  // namespace

TEST_F(BillingDelete, AnOpenStaysAdvanceGoesWithItsTotalsAClosedStayKeepsItsLine) {
    const struct {
        const char* name;
        bool closed;
    } cases[] = {{"open stay", false}, {"closed stay", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::db::Transaction t(conn());  // each case on the fixture as it was
        if (c.closed) {
            conn().exec(
                u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = '2024-03-02',"
                   " ENT_HORASAIDA = '12:00:00' WHERE ENT_CODENTRADA = '000001'"));
            conn().exec(
                u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"
                   " WHERE APA_CODENTRADA = '000001'"));
        }
        const qint64 key = paidRecord();
        storeTotals("000001");
        ASSERT_EQ(qvtest::Consistency::check(conn()).join(u8("\n")), QString());
        const double advances = c.closed ? 150 : 0;

        const qv::billing::DeletePlan plan = qv::billing::planDelete(conn(), key);
        ASSERT_FALSE(plan.questions().isEmpty());
        EXPECT_EQ(plan.questions().first(),
                  c.closed ? u8("Esta cobrança está associada à um registro de hospedagem! Tem "
                                "certeza que deseja excluí-la?")
                           : u8("Esta cobrança está associada à um registro de hospedagem e lançou "
                                "nele um adiantamento de 150,00, que será excluído! Tem certeza "
                                "que deseja excluí-la?"));
        ASSERT_TRUE(qv::billing::deleteBillingRecord(conn(), key, plan, {true, false}).saved);

        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM COBRANCAS WHERE ChaveBoleto = %1").arg(key)), 0);
        EXPECT_EQ(qvtest::Consistency::check(conn()).join(u8("\n")), QString());
        EXPECT_DOUBLE_EQ(number(u8("SELECT COALESCE(SUM(VALOR), 0) FROM PAGPEND"
                                   " WHERE CODENTRADA = '000001' AND PAGO = 1")),
                         advances);
        EXPECT_EQ(number(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODCOBR IS NOT NULL")), 0);
        const auto twin =
            c.closed ? qv::frontdesk::StayTwin::Fechamento : qv::frontdesk::StayTwin::Entrada;
        EXPECT_DOUBLE_EQ(
            stayValue(qv::frontdesk::stayColumn(twin, qv::frontdesk::StayField::PagAdiant)
                          .toUtf8()
                          .constData()),
            advances);
        t.rollback();
    }
}

// An older file's reservation holds the advance line of 150,00 its paid record gave it. Bruno's
// reservation of 102 from 05/04 15:00 to 08/04 12:00 on the family package: 3 dailies of 120,00 =
// 360,00, 210,00 left with the advance. The record's delete names the advance, and the
// reservation's stored figures follow in the same write: 360,00, no advance.
TEST_F(BillingDelete, AReservationsAdvanceIsNamedAndItsFiguresFollow) {
    booked("000009", "000002", "000002", QDate(2026, 4, 5), QTime(15, 0), QDate(2026, 4, 8),
           QTime(12, 0));
    conn().exec(
        u8("INSERT INTO COBRANCAS (NomeSacado, CNPJCPFSacado, EnderecoSacado,"
           " BairroSacado, CidadeSacado, EstadoSacado, CEPSacado, DataVencimento,"
           " ValorBoleto, NossoNumero, DataPagamento, ValorPago, NumRegCobr, Periodo,"
           " BOL_CODRESERVA) VALUES ('Bruno', '1', 'Rua', 'Centro', 'Recife', 'PE', '1',"
           " '2026-04-01', 150, '00078', '2026-04-01', 150, 1, 'Mensal', '000009')"));
    const qint64 key = conn().lastInsertRowId();
    conn().exec(u8("INSERT INTO PAGPEND (CODRESERVA, CODCOBR, PAGO, DATAHORA, VALOR)"
                   " VALUES ('000009', ?, 1, '2026-04-01 10:00:00', 150)"),
                {key});
    const QDateTime now = qv::sys::Clock::now();
    ASSERT_TRUE(qv::frontdesk::ledger::storeReservationTotals(
        conn(), u8("000009"), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()}));
    const auto res = [this](const char* col) {
        return column("RESERVAS", "RES_CODRESERVA", u8("000009"), col).toDouble();
    };
    ASSERT_DOUBLE_EQ(res("RES_PAGADIANT"), 150);
    ASSERT_DOUBLE_EQ(res("RES_TOTALGERAL"), 210);

    const qv::billing::DeletePlan plan = qv::billing::planDelete(conn(), key);
    ASSERT_FALSE(plan.questions().isEmpty());
    EXPECT_EQ(plan.questions().first(),
              u8("Esta cobrança está associada à um registro de reserva de hospedagem e lançou "
                 "nele um adiantamento de 150,00, que será excluído! Tem certeza que deseja "
                 "excluí-la?"));
    ASSERT_TRUE(qv::billing::deleteBillingRecord(conn(), key, plan, {true, false}).saved);

    EXPECT_EQ(number(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODRESERVA = '000009'")), 0);
    EXPECT_DOUBLE_EQ(res("RES_PAGADIANT"), 0);
    EXPECT_DOUBLE_EQ(res("RES_TOTALGERAL"), 360);
    EXPECT_EQ(qvtest::Consistency::check(conn()).join(u8("\n")), QString());
}
