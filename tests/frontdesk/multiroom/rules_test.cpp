// The multi-room rules on a file: the situation of a row's room, and each save and undo.
#include <gtest/gtest.h>

#include "data/StayColumns.h"
#include "frontdesk/multiroom/MultiFixture.h"
#include "platform/db/Connection.h"
#include "platform/format/Format.h"

using namespace multitest;
namespace mr = qv::frontdesk::multiroom;

namespace {

class Rules : public Multi {
protected:
    Instant now() const { return at(5, 4, 9, 0); }
    mr::Outcome save(Mode mode, Row& r, bool update = false) {
        qv::db::Transaction t(conn());
        const mr::Outcome o = mr::saveRow(conn(), mode, r, now(), update);
        if (o.ok) t.commit();
        return o;
    }
    mr::Outcome undo(Mode mode, Row& r) {
        qv::db::Transaction t(conn());
        const mr::Outcome o = mr::undoRow(conn(), mode, r, u8("Ana"), u8("101"), now());
        if (o.ok) t.commit();
        return o;
    }
};

TEST_F(Rules, ACheckInIsPricedByTheEngineForOnePayerAndOccupiesItsRoom) {
    struct Case {
        int type;
        double total;
        qint64 dailies, hours;
    };
    for (const Case c : {Case{0, 200, 2, 45}, Case{2, 187.65, 0, 45}}) {
        SCOPED_TRACE(c.type);
        Row r = row("000001", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), c.type, 50);
        ASSERT_TRUE(save(Mode::CheckIn, r).ok);
        EXPECT_EQ(r.situation, Situation::Validado);
        EXPECT_NEAR(r.total, c.total, 0.005);
        EXPECT_EQ(roomHolds("000001"), r.stay);
        EXPECT_EQ(roomSituation("000001"), u8("OCUPADO"));
        EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALGERAL"), c.total, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_PENDENCIAS"), c.total - 50, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALPAGO"), 50, 0.005);
        EXPECT_EQ(stayValue(r.stay, "ENT_QTDDIARIA"), c.dailies);
        EXPECT_EQ(stayValue(r.stay, "ENT_QTDHORAS"), c.hours);
        EXPECT_EQ(stayValue(r.stay, "ENT_QTDADULTOS"), 1);
        EXPECT_EQ(stayValue(r.stay, "ENT_QTDCRIANCAS"), 0);
        EXPECT_EQ(stayValue(r.stay, "ENT_QTDPAGANTES"), 1);
        ASSERT_TRUE(undo(Mode::CheckIn, r).ok);
        EXPECT_TRUE(roomHolds("000001").isEmpty());
    }
    // Codes are never given twice: the two stays had two codes.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 0);
}

// A stay of 101 from 10/03 14:00 to 13/03 11:00 (3 dailies of 100) with its lines.
class CheckOut : public Rules {
protected:
    void SetUp() override {
        Rules::SetUp();
        openStay("000001", "000001", "000001", at(10, 3, 14, 0), at(13, 3, 11, 0));
    }
    void lines(double advances) {
        insert("LIGACAO", {{u8("LIG_CONTROLE"), 1},
                           {u8("LIG_CODENTRADA"), u8("000001")},
                           {u8("LIG_MINFALADO"), 10},
                           {u8("LIG_MINVALOR"), 3},
                           {u8("LIG_TOTAL"), 30}});
        insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")},
                            {u8("DATAHORA"), u8("2026-03-11 10:00:00")},
                            {u8("VALOR"), 10},
                            {u8("TIPO"), 0}});
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                           {u8("DATAHORA"), u8("2026-03-11 10:00:00")},
                           {u8("VALOR"), 5},
                           {u8("PAGO"), 0}});
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                           {u8("DATAHORA"), u8("2026-03-11 10:00:00")},
                           {u8("VALOR"), advances},
                           {u8("PAGO"), 1}});
        barLine(u8("000001"), 1, 20);
    }
    Row closing() {
        Row r = row("000001", "000001", at(10, 3, 14, 0), at(13, 3, 11, 0));
        r.stay = u8("000001");
        r.situation = Situation::Ocupado;
        return r;
    }
};

// Paid in full; advances above the bill keep their credit as the amount due, below 0, the way the
// single check-out keeps it. Undone, the stay is as it was before, paid and due included.
TEST_F(CheckOut, ClosesWithItsLinesAndUndoingPutsTheStayBackAsItWas) {
    struct Case {
        double advances, grand, paid, due;
    };
    for (const Case c : {Case{40, 305, 305, 0}, Case{365, -20, 0, -20}}) {
        SCOPED_TRACE(c.advances);
        for (const char* table : {"LIGACAO", "ACREDESC", "PAGPEND", "BAR", "ESTQPROD"})
            conn().exec(u8("DELETE FROM ") + u8(table));
        lines(c.advances);
        // 50 paid at the desk before the check-out.
        conn().exec(
            u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 50 WHERE ENT_CODENTRADA = '000001'"));
        qv::frontdesk::ledger::storeStayTotals(conn(), u8("000001"), now());
        const QVariantMap open = stayRow(u8("000001"));
        ASSERT_NEAR(open.value(u8("ENT_PENDENCIAS")).toDouble(),
                    open.value(u8("ENT_TOTALGERAL")).toDouble() - 50, 0.005);

        Row r = closing();
        ASSERT_TRUE(save(Mode::CheckOut, r).ok);
        EXPECT_EQ(r.situation, Situation::CheckoutConcluido);
        EXPECT_NEAR(r.total, 350, 0.005);  // the row shows the charges
        EXPECT_NEAR(r.advance, c.paid, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_SUBTOTAL"), 350, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALGERAL"), c.grand, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALPAGO"), c.paid, 0.005);
        EXPECT_NEAR(stayValue(r.stay, "ENT_PENDENCIAS"), c.due, 0.005);
        EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", r.stay, "ENT_HORASAIDA").isNull());
        EXPECT_EQ(roomSituation("000001"), u8("LIVRE"));
        EXPECT_TRUE(qvtest::Consistency::check(conn()).isEmpty())
            << qvtest::Consistency::check(conn()).join(u8("\n")).toStdString();

        // Undone: open again in its room, every column as before the closing.
        ASSERT_TRUE(undo(Mode::CheckOut, r).ok);
        EXPECT_EQ(r.situation, Situation::Ocupado);
        EXPECT_EQ(stayRow(u8("000001")), open);
        EXPECT_NEAR(r.advance, 50, 0.005);
        EXPECT_EQ(roomHolds("000001"), u8("000001"));
        // Closed again from there, with the same figures.
        ASSERT_TRUE(save(Mode::CheckOut, r).ok);
        EXPECT_NEAR(stayValue(r.stay, "ENT_PENDENCIAS"), c.due, 0.005);
        ASSERT_TRUE(undo(Mode::CheckOut, r).ok);
        EXPECT_EQ(stayRow(u8("000001")), open);
    }
}

// What another desk did to the closing since is not undone over it; a closing the row did not make
// is not closed again by it, and reopens with its figures from its lines, its amount paid kept.
TEST_F(CheckOut, AClosingChangedOrMadeElsewhereIsNotPutBackOverTheFile) {
    lines(40);
    Row r = closing();
    ASSERT_TRUE(save(Mode::CheckOut, r).ok);
    ASSERT_TRUE(r.closed.has_value());
    // Another desk records 100 paid on the closing (305 due 205).
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 100, ENT_PENDENCIAS = 205"
           " WHERE ENT_CODENTRADA = '000001'"));
    const QVariantMap closed = stayRow(u8("000001"));
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update);
        Row again = r;
        const mr::Outcome o =
            update ? save(Mode::CheckOut, again, true) : undo(Mode::CheckOut, again);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, u8("O fechamento desta hospedagem foi alterado em outra estação."));
        EXPECT_EQ(stayRow(u8("000001")), closed);
    }
    EXPECT_EQ(roomSituation("000001"), u8("LIVRE"));

    // The same closing found by a row that did not make it.
    Row found = closing();
    found.situation = Situation::CheckoutConcluido;
    const mr::Outcome o = save(Mode::CheckOut, found, true);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, u8("Esta hospedagem foi encerrada em outra estação."));
    EXPECT_EQ(stayRow(u8("000001")), closed);
    ASSERT_TRUE(undo(Mode::CheckOut, found).ok);
    EXPECT_EQ(found.situation, Situation::Ocupado);
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_PREVISAO").toString(),
              u8("2026-03-13"));
    EXPECT_NEAR(stayValue(u8("000001"), "ENT_TOTALPAGO"), 100, 0.005);
    EXPECT_NEAR(stayValue(u8("000001"), "ENT_PENDENCIAS"),
                stayValue(u8("000001"), "ENT_TOTALGERAL") - 100, 0.005);
    EXPECT_EQ(roomHolds("000001"), u8("000001"));
}

// The closing prices the row over the stay as the row read it and as it is now: a charge that
// came meanwhile stops it with the new grand total, the row's own changes do not.
TEST_F(CheckOut, AGrandTotalMovedSinceTheRowReadTheStayStopsTheClosingOnce) {
    lines(40);
    Row r = closing();
    r.stayRead = mr::stayAsRead(conn(), r.stay, now());
    ASSERT_TRUE(r.stayRead.has_value());
    // The row's own exit, a day earlier: not a change of the file.
    r.exit = at(12, 3, 11, 0);
    {
        qv::db::Transaction t(conn());
        const mr::Outcome o = mr::saveRow(conn(), Mode::CheckOut, r, now());
        EXPECT_TRUE(o.ok) << o.message.toStdString();
    }  // rolled back: the stay stays open for what follows
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", r.stay, "ENT_HORASAIDA").isNull());
    r = closing();
    r.stayRead = mr::stayAsRead(conn(), r.stay, now());
    // A call of 12 posted meanwhile, its totals stored with it.
    insert("LIGACAO", {{u8("LIG_CONTROLE"), 2},
                       {u8("LIG_CODENTRADA"), u8("000001")},
                       {u8("LIG_MINFALADO"), 4},
                       {u8("LIG_MINVALOR"), 3},
                       {u8("LIG_TOTAL"), 12}});
    qv::frontdesk::ledger::storeStayTotals(conn(), u8("000001"), now());
    const mr::Outcome o = save(Mode::CheckOut, r);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.reread);
    EXPECT_EQ(o.message, u8("Outra estação lançou valores nesta hospedagem; o total geral passou "
                            "a ser ") +
                             qv::fmt::formatCurrency(317) +
                             u8(". Confira o fechamento e grave novamente."));
    EXPECT_NEAR(r.total, 317, 0.005);
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", r.stay, "ENT_HORASAIDA").isNull());
    EXPECT_EQ(roomHolds("000001"), u8("000001"));
    // Saved again: closed with the call billed.
    ASSERT_TRUE(save(Mode::CheckOut, r).ok);
    EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALGERAL"), 317, 0.005);
    EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALLIGACAO"), 42, 0.005);
}

// An advance below 0 is refused in every mode with the range of its field; nothing is written.
TEST_F(CheckOut, AnAdvanceBelowZeroIsRefusedWithItsRange) {
    const QString range =
        u8("O valor do campo \"Adiantamento\" deve estar entre 0,00 e "
           "999.999.999,99.");
    const QVariantMap open = stayRow(u8("000001"));
    struct Case {
        Mode mode;
        Row row;
        bool update;
    };
    Row out = closing();
    out.advance = -5;
    Row in = row("000002", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), 0, -5);
    Row res = row("000004", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), 0, -5);
    for (Case c : {Case{Mode::CheckOut, out, true}, Case{Mode::CheckOut, out, false},
                   Case{Mode::CheckIn, in, false}, Case{Mode::Reservation, res, false}}) {
        SCOPED_TRACE(int(c.mode));
        const mr::Outcome o = save(c.mode, c.row, c.update);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, range);
    }
    EXPECT_EQ(stayRow(u8("000001")), open);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 0);
    // At 0 it is taken.
    in.advance = 0;
    ASSERT_TRUE(save(Mode::CheckIn, in).ok);
    EXPECT_EQ(stayValue(in.stay, "ENT_TOTALPAGO"), 0);
}

TEST_F(CheckOut, AClosedStayIsNotClosedAgainNorReopenedOverAnotherStay) {
    lines(40);
    Row r = closing();
    ASSERT_TRUE(save(Mode::CheckOut, r).ok);
    EXPECT_EQ(mr::checkSituation(conn(), Mode::CheckOut, r), Situation::CheckoutConcluido);
    // Another stay takes the room: the check-out cannot be undone over it.
    openStay("000002", "000001", "000002", at(13, 3, 12, 0), at(14, 3, 12, 0));
    const mr::Outcome o = undo(Mode::CheckOut, r);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, u8("Não é possível desfazer o checkout de 'Ana', pois o apartamento "
                            "'101' está ocupado por outra hospedagem!"));
    EXPECT_EQ(roomHolds("000001"), u8("000002"));
    EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
}

TEST_F(Rules, TheSituationOfARowFollowsTheRoomsBookingsInItsMode) {
    // 101: reserved 10/03 14:00 - 12/03 12:00. 102: an open stay expected to end 12/03 11:00.
    // 103: an open stay to 12/03 13:00 and a reservation from 14/03 14:00. 201: being cleaned.
    reserved("000001", "000001", "000002", at(10, 3, 14, 0), at(12, 3, 12, 0));
    openStay("000001", "000002", "000002", at(9, 3, 12, 0), at(12, 3, 11, 0));
    openStay("000002", "000003", "000003", at(9, 3, 12, 0), at(12, 3, 13, 0));
    reserved("000002", "000003", "000002", at(14, 3, 14, 0), at(15, 3, 12, 0));
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_CODAPARTAMENTO = '000004'"));
    struct Case {
        Mode mode;
        const char* room;
        Instant from, to;
        Situation expected;
    };
    const Case cases[] = {
        // check-in: touching counts
        {Mode::CheckIn, "000001", at(12, 3, 12, 0), at(13, 3, 12, 0), Situation::Reservado},
        {Mode::CheckIn, "000001", at(12, 3, 12, 1), at(13, 3, 12, 0), Situation::Disponivel},
        {Mode::CheckIn, "000002", at(12, 3, 11, 0), at(13, 3, 12, 0), Situation::Ocupado},
        {Mode::CheckIn, "000004", at(12, 3, 11, 0), at(13, 3, 12, 0),
         Situation::DisponivelManutencao},
        {Mode::CheckIn, "000005", at(12, 3, 11, 0), at(13, 3, 12, 0), Situation::Disponivel},
        // reservation: the exact rule and the open stays
        {Mode::Reservation, "000001", at(12, 3, 12, 0), at(14, 3, 12, 0), Situation::Disponivel},
        {Mode::Reservation, "000001", at(8, 3, 12, 0), at(10, 3, 14, 0), Situation::Reservado},
        {Mode::Reservation, "000002", at(12, 3, 11, 0), at(13, 3, 12, 0), Situation::Ocupado},
        {Mode::Reservation, "000002", at(12, 3, 11, 1), at(13, 3, 12, 0), Situation::Disponivel},
        {Mode::Reservation, "000003", at(12, 3, 12, 0), at(13, 3, 12, 0), Situation::Ocupado},
        {Mode::Reservation, "000004", at(12, 3, 11, 0), at(13, 3, 12, 0), Situation::Disponivel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.room) + " mode " + std::to_string(int(c.mode)) + " " +
                     qv::frontdesk::isoMinute(c.from).toStdString());
        QString found;
        EXPECT_EQ(mr::checkSituation(conn(), c.mode, row(c.room, "000001", c.from, c.to), &found),
                  c.expected);
        if (c.expected == Situation::Reservado && c.mode == Mode::CheckIn) {
            EXPECT_EQ(found, u8("000001"));
        }
    }
    // A saved row's own stay never makes it occupied, nor its own reservation reserved.
    Row own = row("000002", "000002", at(9, 3, 12, 0), at(12, 3, 11, 0));
    own.stay = u8("000001");
    EXPECT_EQ(mr::checkSituation(conn(), Mode::CheckIn, own), Situation::Disponivel);
}

TEST_F(Rules, TheSameGuestsReservationIsTakenOverOnceWithItsCompanionsAndLines) {
    reserved("000001", "000001", "000001", at(10, 3, 14, 0), at(12, 3, 12, 0));
    insert("ACOMPANHANTES",
           {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000002")}});
    insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")},
                        {u8("DATAHORA"), u8("2026-03-01 10:00:00")},
                        {u8("DESCRICAO"), u8("Cortesia")},
                        {u8("VALOR"), 15},
                        {u8("TIPO"), 0}});
    insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                       {u8("DATAHORA"), u8("2026-03-01 10:00:00")},
                       {u8("VALOR"), 60},
                       {u8("PAGO"), 1}});
    Row r = row("000001", "000001", at(12, 3, 12, 0), at(13, 3, 12, 0));
    QString found;
    ASSERT_EQ(mr::checkSituation(conn(), Mode::CheckIn, r, &found), Situation::Reservado);
    r.reservation = found;
    ASSERT_TRUE(save(Mode::CheckIn, r).ok);
    EXPECT_EQ(r.situation, Situation::Validado);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(rows(u8("SELECT Usada FROM RESERVAS WHERE RES_CODRESERVA = '000001'")), 1);
    EXPECT_EQ(column("ACOMPANHANTES", "ACO_CODRESERVA", u8("000001"), "ACO_CODENTRADA").toString(),
              r.stay);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA = ? AND CODRESERVA ="
                      " '000001' AND DESCRICAO = 'Cortesia'"),
                   {r.stay}),
              1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODENTRADA = ?"), {r.stay}), 1);
    // The stay takes the reservation's period and its lines' totals.
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", r.stay, "ENT_PREVISAO").toString(),
              u8("2026-03-12"));
    EXPECT_NEAR(stayValue(r.stay, "ENT_PAGADIANT"), 60, 0.005);
    EXPECT_NEAR(stayValue(r.stay, "ENT_DESCACRESCGERAL"), -15, 0.005);
    EXPECT_EQ(roomHolds("000001"), r.stay);

    // Undone: the stay goes, the room is free and the reservation can be used again.
    ASSERT_TRUE(undo(Mode::CheckIn, r).ok);
    EXPECT_TRUE(r.stay.isEmpty());
    EXPECT_TRUE(roomHolds("000001").isEmpty());
    EXPECT_EQ(rows(u8("SELECT Usada FROM RESERVAS WHERE RES_CODRESERVA = '000001'")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 0);
}

// Every column of the stay's list that a reservation holds reaches the stay the row makes of it:
// the inputs as they were, the figures the engine prices equal for the same period and package.
TEST_F(Rules, AStayTakenOverFromAReservationHoldsEveryColumnOfIt) {
    Row r = row("000002", "000001", at(12, 3, 14, 0), at(14, 3, 12, 0), 0, 25);
    ASSERT_TRUE(save(Mode::Reservation, r).ok);
    // Inputs the multi-room rows leave at their defaults.
    conn().exec(u8("UPDATE RESERVAS SET RES_QTDADULTOS = 2, RES_QTDCRIANCAS = 1,"
                   " RES_FORMAPAGAMENTO = 2 WHERE RES_CODRESERVA = ?"),
                {r.reservation});
    Row in = row("000002", "000001", at(12, 3, 14, 0), at(14, 3, 12, 0));
    QString found;
    ASSERT_EQ(mr::checkSituation(conn(), Mode::CheckIn, in, &found), Situation::Reservado);
    in.reservation = found;
    ASSERT_TRUE(save(Mode::CheckIn, in).ok);
    ASSERT_FALSE(in.stay.isEmpty());

    int compared = 0;
    for (const qv::stays::StayColumn& c : qv::stays::kStayColumns) {
        if (!*c.reservation) continue;
        const QVariant want = column("RESERVAS", "RES_CODRESERVA", r.reservation, c.reservation);
        const QVariant got = column("ENTRAHOSPEDE", "ENT_CODENTRADA", in.stay, c.stay);
        SCOPED_TRACE(c.stay);
        EXPECT_EQ(got.isNull(), want.isNull());
        bool numeric = false;
        const double w = want.toDouble(&numeric);
        if (numeric && want.typeId() != QMetaType::QString)
            EXPECT_NEAR(got.toDouble(), w, 0.005);
        else
            EXPECT_EQ(got.toString(), want.toString());
        ++compared;
    }
    EXPECT_EQ(compared, qv::stays::reservationColumnNames().size());
}

TEST_F(Rules, ARoomReservedForAnotherGuestOrHeldIsNeverSaved) {
    reserved("000001", "000001", "000002", at(10, 3, 14, 0), at(12, 3, 12, 0));
    openStay("000001", "000002", "000002", at(9, 3, 12, 0), at(20, 3, 11, 0));
    for (const char* roomCode : {"000001", "000002"}) {
        SCOPED_TRACE(roomCode);
        Row r = row(roomCode, "000001", at(11, 3, 12, 0), at(13, 3, 12, 0));
        r.reservation = u8("000001");
        const mr::Outcome o = save(Mode::CheckIn, r);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.startsWith(u8("Este registro não pode ser gravado")));
        EXPECT_TRUE(r.stay.isEmpty());
    }
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(rows(u8("SELECT Usada FROM RESERVAS WHERE RES_CODRESERVA = '000001'")), 0);
}

TEST_F(Rules, SavingACheckInAgainKeepsItsChargesAndMovesItsRoomGuarded) {
    Row r = row("000001", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), 0, 50);
    ASSERT_TRUE(save(Mode::CheckIn, r).ok);
    // Consumption of 20 posted meanwhile.
    barLine(r.stay, 1, 20);
    qv::frontdesk::ledger::storeStayTotals(conn(), r.stay, now());
    r.exit = at(13, 3, 11, 0);
    r.situation = Situation::Validado;
    ASSERT_TRUE(save(Mode::CheckIn, r, true).ok);
    EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALBAR"), 20, 0.005);
    EXPECT_NEAR(stayValue(r.stay, "ENT_TOTALGERAL"), 320, 0.005);
    // Moved to 102: occupied there, 101 freed.
    r.room = u8("000002");
    ASSERT_TRUE(save(Mode::CheckIn, r, true).ok);
    EXPECT_EQ(roomHolds("000002"), r.stay);
    EXPECT_TRUE(roomHolds("000001").isEmpty());
    // Now reserved for someone else in its period: refused, nothing written.
    reserved("000009", "000002", "000003", at(12, 3, 14, 0), at(15, 3, 12, 0));
    r.exit = at(14, 3, 11, 0);
    const mr::Outcome o = save(Mode::CheckIn, r, true);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, u8("Este registro não pode ser gravado, pois a situação do quarto no "
                            "período selecionado é: 'Reservado'"));
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", r.stay, "ENT_PREVISAO").toString(),
              u8("2026-03-13"));
}

TEST_F(Rules, AReservationIsMadeRewrittenCancelledAndDeleted) {
    Row r = row("000004", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), 0, 30);
    ASSERT_TRUE(save(Mode::Reservation, r).ok);
    EXPECT_EQ(r.situation, Situation::Validado);
    EXPECT_NEAR(r.total, 160, 0.005);
    EXPECT_EQ(rows(u8("SELECT Ativa FROM RESERVAS WHERE RES_CODRESERVA = ?"), {r.reservation}), 1);
    EXPECT_EQ(rows(u8("SELECT Usada FROM RESERVAS WHERE RES_CODRESERVA = ?"), {r.reservation}), 0);
    EXPECT_TRUE(roomHolds("000004").isEmpty());
    // A second row over the same period finds it.
    Row other = row("000004", "000002", at(11, 3, 14, 0), at(13, 3, 11, 0));
    EXPECT_EQ(mr::checkSituation(conn(), Mode::Reservation, other), Situation::Reservado);
    EXPECT_FALSE(save(Mode::Reservation, other).ok);
    // Rewritten; its own reservation does not stand in its way.
    r.exit = at(13, 3, 11, 0);
    ASSERT_TRUE(save(Mode::Reservation, r, true).ok);
    EXPECT_NEAR(r.total, 240, 0.005);
    {
        qv::db::Transaction t(conn());
        ASSERT_TRUE(mr::cancelReservation(conn(), r).ok);
        t.commit();
    }
    EXPECT_EQ(r.situation, Situation::ReservaCancelada);
    EXPECT_EQ(rows(u8("SELECT Ativa FROM RESERVAS WHERE RES_CODRESERVA = ?"), {r.reservation}), 0);
    ASSERT_TRUE(undo(Mode::Reservation, r).ok);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 0);
}

// A reservation saved again is priced from its record as stored and its own lines as they are
// now: an advance line and a payer added elsewhere meanwhile stay and move its totals, and the
// amount paid changed elsewhere stays. The amount paid changed here over another change is
// refused naming the row and the field, nothing written; the row then holds the file's amount
// and, saved again, its exit goes in.
TEST_F(Rules, AReservationSavedAgainFollowsItsStoredRecordAndLines) {
    Row r = row("000004", "000001", at(10, 3, 14, 0), at(12, 3, 11, 0), 0, 30);
    ASSERT_TRUE(save(Mode::Reservation, r).ok);
    const auto res = [&](const char* col) {
        return column("RESERVAS", "RES_CODRESERVA", r.reservation, col);
    };
    insert("PAGPEND", {{u8("CODRESERVA"), r.reservation},
                       {u8("DESCRICAO"), u8("Sinal")},
                       {u8("VALOR"), 50.0},
                       {u8("PAGO"), 1}});
    conn().exec(u8("UPDATE RESERVAS SET RES_QTDADULTOS = 2, RES_QTDPAGANTES = 2,"
                   " RES_ADIANTAMENTO = 40 WHERE RES_CODRESERVA = ?"),
                {r.reservation});
    r.exit = at(13, 3, 11, 0);
    ASSERT_TRUE(save(Mode::Reservation, r, true).ok);
    EXPECT_EQ(res("RES_DATASAIDA").toString(), u8("2026-03-13"));
    EXPECT_DOUBLE_EQ(res("RES_ADIANTAMENTO").toDouble(), 40);
    EXPECT_EQ(res("RES_QTDPAGANTES").toInt(), 2);
    EXPECT_NEAR(res("RES_PAGADIANT").toDouble(), 50, 0.005);
    EXPECT_NEAR(res("RES_TOTALGERAL").toDouble(), 3 * 80 - 50, 0.005);
    EXPECT_NEAR(res("RES_PENDENCIAS").toDouble(), 3 * 80 - 50 - 40, 0.005);
    EXPECT_DOUBLE_EQ(r.advance, 40);

    conn().exec(u8("UPDATE RESERVAS SET RES_ADIANTAMENTO = 60 WHERE RES_CODRESERVA = ?"),
                {r.reservation});
    r.advance = 70;
    r.exit = at(14, 3, 11, 0);
    const mr::Outcome o = save(Mode::Reservation, r, true);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, u8("O campo \"Adiantamento\" do registro '") + r.reservation +
                             u8("' foi alterado em outra estação de trabalho. Nada foi gravado: "
                                "confira o valor atual e repita a operação."));
    EXPECT_EQ(res("RES_DATASAIDA").toString(), u8("2026-03-13"));
    EXPECT_DOUBLE_EQ(res("RES_ADIANTAMENTO").toDouble(), 60);
    EXPECT_DOUBLE_EQ(r.advance, 60);
    ASSERT_TRUE(save(Mode::Reservation, r, true).ok);
    EXPECT_EQ(res("RES_DATASAIDA").toString(), u8("2026-03-14"));
    EXPECT_DOUBLE_EQ(res("RES_ADIANTAMENTO").toDouble(), 60);
}

// An undo rests on the stay or reservation as its row last read it: an amount paid elsewhere
// since refuses it, naming the field, and nothing goes; told once, the undo goes ahead.
TEST_F(Rules, AnUndoOverAnotherDesksPaymentIsRefusedOnce) {
    struct Case {
        Mode mode;
        const char* room;
        const char* sql;
    };
    const Case cases[] = {
        {Mode::CheckIn, "000001",
         "UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 150 WHERE ENT_CODENTRADA = ?"},
        {Mode::Reservation, "000004",
         "UPDATE RESERVAS SET RES_ADIANTAMENTO = 150 WHERE RES_CODRESERVA = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Row r = row(c.room, "000001", at(10, 3, 14, 0), at(12, 3, 11, 0));
        ASSERT_TRUE(save(c.mode, r).ok);
        const QString code = c.mode == Mode::CheckIn ? r.stay : r.reservation;
        conn().exec(u8(c.sql), {code});
        if (c.mode == Mode::CheckIn) qv::frontdesk::ledger::storeStayTotals(conn(), code, now());
        const mr::Outcome o = undo(c.mode, r);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.startsWith(u8("O campo \"Adiantamento\" do registro '") + code))
            << o.message.toStdString();
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"), {code}) +
                      rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODRESERVA = ?"), {code}),
                  1);
        EXPECT_DOUBLE_EQ(r.advance, 150);
        ASSERT_TRUE(undo(c.mode, r).ok);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"), {code}) +
                      rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE RES_CODRESERVA = ?"), {code}),
                  0);
    }
}

}  // namespace
