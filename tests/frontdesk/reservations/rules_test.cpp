// The reservation's record rules: the clash tests at validation and again inside the save's
// transaction, the code given at the save, abandon with provisional keys, delete in one
// transaction.
#include <QDialog>
#include <QRegularExpression>

#include "ResFixture.h"
#include "data/errors/LockingProgram.h"
#include "data/network/Notices.h"
#include "platform/db/DbError.h"
#include "support/SqlcipherTool.h"

using namespace restest;

namespace {

const QString kReservado101 =
    u8("Impossível realizar esta operação pois existe um registro de reserva deste apartamento "
       "programado para o período de 14:00 de 20/04/2026 até 12:00 de 22/04/2026!");

class Regras : public Reservas {
protected:
    // Nothing edited; only reservation 000001 of 101 (Bruno, 20/04 14:00 - 22/04 12:00).
    void fresh() {
        if (dm.TBRes.active() && dm.TBRes.isEditing()) dm.TBRes.cancel();
        conn().exec(u8("DELETE FROM RESERVAS"));
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("DELETE FROM ACOMPANHANTES"));
        conn().exec(u8("DELETE FROM QV_NUMERACAO"));  // the codes start again
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        booked("000001", "000001", "000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
               QTime(12, 0));
        dialogs().clearShown();
        log.clear();
    }
};

// The desk waits a short while for another workstation's lock.
class EsperaCurta : public Regras {
protected:
    void SetUp() override {
        dm.IBD.setBusyTimeout(300);
        Regras::SetUp();
    }
};

}  // namespace

// A reservation of 101 against the one of 20/04 14:00 - 22/04 12:00: touching its end saves,
// ending at its start clashes (that message alone, the room cleared; nothing saved), a period of
// no length inside it clashes; a cancelled or used reservation blocks nothing.
TEST_F(Regras, ClashWithAnotherReservationOfTheRoom) {
    const struct {
        const char* name;
        QDate d1;
        QTime t1;
        QDate d2;
        QTime t2;
        const char* flags;  // of the existing reservation
        bool refused;
    } cases[] = {
        {"begins at its end", QDate(2026, 4, 22), QTime(12, 0), QDate(2026, 4, 24), QTime(12, 0),
         "Ativa = 1, Usada = 0", false},
        {"ends at its start", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20), QTime(14, 0),
         "Ativa = 1, Usada = 0", true},
        {"ends a minute before", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20),
         QTime(13, 59), "Ativa = 1, Usada = 0", false},
        {"no length, inside it", QDate(2026, 4, 21), QTime(10, 0), QDate(2026, 4, 21), QTime(9, 0),
         "Ativa = 1, Usada = 0", true},
        {"cancelled", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20), QTime(14, 0),
         "Ativa = 0, Usada = 0", false},
        {"used", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20), QTime(14, 0),
         "Ativa = 1, Usada = 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        conn().exec(u8("UPDATE RESERVAS SET ") + u8(c.flags));
        qv::db::Dataset& r = newReservation("000001", c.d1, c.t1, c.d2, c.t2);
        if (c.refused) dialogs().answerMessage(mrOk);
        EXPECT_EQ(save(r), !c.refused);
        EXPECT_EQ(reservations(), c.refused ? 1 : 2);
        EXPECT_FALSE(dm.IBD.inTransaction());
        if (c.refused) {
            EXPECT_EQ(messages(), QStringList{kReservado101});
            EXPECT_EQ(r.state(), qv::db::DataSetState::Insert);
            EXPECT_TRUE(r.field(u8("RES_CODAPARTAMENTO")).isNull());
            EXPECT_TRUE(r.field(u8("RES_CODRESERVA")).isNull());
        } else {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
            EXPECT_EQ(r.field(u8("RES_CODRESERVA")).asString(), u8("000002"));
        }
    }
}

// Room 102 holds an open stay from 19/04 15:00 expected to leave 22/04 11:00, and a reservation
// that ends 19/04 09:00. A reservation starting when that one ends still meets the stay; one
// starting a minute after the stay's expected exit saves; one ending before the stay began saves.
TEST_F(Regras, ClashWithAnOpenStayEvenBesideAReservation) {
    const QString ocupado =
        u8("Impossível realizar esta operação pois este apartamento esta ocupado no período de "
           "15:00 de 19/04/2026 até 11:00 de 22/04/2026!");
    const struct {
        const char* name;
        QDate d1;
        QTime t1;
        QDate d2;
        QTime t2;
        bool refused;
    } cases[] = {
        {"over the stay", QDate(2026, 4, 19), QTime(9, 0), QDate(2026, 4, 21), QTime(12, 0), true},
        {"at its expected exit", QDate(2026, 4, 22), QTime(11, 0), QDate(2026, 4, 23), QTime(12, 0),
         true},
        {"a minute after", QDate(2026, 4, 22), QTime(11, 1), QDate(2026, 4, 24), QTime(12, 0),
         false},
        {"the same day, before the stay", QDate(2026, 4, 19), QTime(9, 30), QDate(2026, 4, 19),
         QTime(14, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        booked("000002", "000002", "000002", QDate(2026, 4, 17), QTime(10, 0), QDate(2026, 4, 19),
               QTime(9, 0));
        savedStay("000001", "000002", "000002");
        conn().exec(
            u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-19', ENT_HORAENTRADA = "
               "'15:00:00', ENT_PREVISAO = '2026-04-22', ENT_HORAPREVISAO = '11:00:00'"));
        qv::db::Dataset& r = newReservation("000002", c.d1, c.t1, c.d2, c.t2);
        if (c.refused) dialogs().answerMessage(mrOk);
        EXPECT_EQ(save(r), !c.refused);
        EXPECT_EQ(reservations(), c.refused ? 2 : 3);
        if (c.refused) {
            EXPECT_EQ(messages(), QStringList{ocupado});
        } else {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
        }
    }
}

// Two workstations book 101 for the same nights: the other one commits after this desk's
// validation and before its save takes the lock. This save is refused with the clash message
// alone; only the other reservation exists.
TEST_F(Regras, TwoWorkstationsBookingTheSameNights) {
    fresh();
    conn().exec(u8("DELETE FROM RESERVAS"));
    auto other = dm.IBD.openSibling();
    qv::db::Dataset& r = newReservation("000001", QDate(2026, 4, 20), QTime(14, 0),
                                        QDate(2026, 4, 22), QTime(12, 0));
    desk().BeforeReservationLock = [&] {
        dmtest::insertRow(*other, u8("RESERVAS"),
                          {{u8("RES_CODRESERVA"), u8("000001")},
                           {u8("RES_CODAPARTAMENTO"), u8("000001")},
                           {u8("RES_CODHOSPEDE"), u8("000002")},
                           {u8("RES_CODFPAGTO"), u8("000001")},
                           {u8("RES_DATAENTRADA"), u8("2026-04-20")},
                           {u8("RES_HORAENTRADA"), u8("14:00:00")},
                           {u8("RES_DATASAIDA"), u8("2026-04-22")},
                           {u8("RES_HORAPREVISAO"), u8("12:00:00")}});
        desk().BeforeReservationLock = nullptr;
    };
    dialogs().answerMessage(mrOk);  // the clash found inside the transaction
    EXPECT_FALSE(save(r));
    EXPECT_EQ(messages(), QStringList{kReservado101});
    EXPECT_EQ(reservations(), 1);
    EXPECT_EQ(value(u8("SELECT RES_CODHOSPEDE FROM RESERVAS")).toString(), u8("000002"));
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(r.state(), qv::db::DataSetState::Insert);
    EXPECT_TRUE(r.field(u8("RES_CODRESERVA")).isNull());
}

// A saved reservation: its code given in the save, its companions (made under the provisional
// key) moved to that code, the audit line and the notice to the other workstation in one commit.
TEST_F(Regras, ASaveIsOneCommitWithItsCompanions) {
    fresh();
    guest("000003", "Carlos");
    auto other = dm.IBD.openSibling();
    qv::notices::countStations(*other, u8("B0B0B0B0"), qv::sys::Clock::now());
    qv::db::Dataset& r = newReservation("000002", QDate(2026, 4, 20), QTime(14, 0),
                                        QDate(2026, 4, 22), QTime(12, 0));
    const QString key = desk().linkCode(qv::frontdesk::StayTwin::Reserva);
    ASSERT_TRUE(key.startsWith(u8("~")));
    insert("ACOMPANHANTES", {{u8("ACO_CODRESERVA"), key}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
    const quint64 commits = conn().commits();
    ASSERT_TRUE(save(r));
    EXPECT_EQ(conn().commits() - commits, 1u);
    EXPECT_EQ(r.field(u8("RES_CODRESERVA")).asString(), u8("000002"));
    EXPECT_EQ(value(u8("SELECT ACO_CODRESERVA FROM ACOMPANHANTES")).toString(), u8("000002"));
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no ítem \"Reservas\" no menu "
                                "\"Movimentação\" no código de registro: 000002") +
                             suffix()))
        << log.join(u8("|")).toStdString();
    EXPECT_EQ(other->scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = 'B0B0B0B0'")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Abandoning a new reservation with two companions leaves none, also after a failed save; the
// next reservation saved carries none.
TEST_F(Regras, AnAbandonedReservationLeavesNoCompanion) {
    guest("000003", "Carlos");
    guest("000004", "Dora");
    for (const bool failedFirst : {false, true}) {
        SCOPED_TRACE(failedFirst ? "after a failed save" : "abandoned");
        fresh();
        conn().exec(u8("DELETE FROM RESERVAS WHERE RES_CODRESERVA <> '000001'"));
        qv::db::Dataset& r = failedFirst
                                 ? newReservation("000001", QDate(2026, 4, 18), QTime(12, 0),
                                                  QDate(2026, 4, 21), QTime(12, 0))
                                 : newReservation("000002", QDate(2026, 4, 18), QTime(12, 0),
                                                  QDate(2026, 4, 21), QTime(12, 0));
        const QString key = desk().linkCode(qv::frontdesk::StayTwin::Reserva);
        for (const char* g : {"000003", "000004"})
            insert("ACOMPANHANTES", {{u8("ACO_CODRESERVA"), key}, {u8("ACO_CODHOSPEDE"), u8(g)}});
        if (failedFirst) {
            dialogs().answerMessage(mrOk);  // the clash
            ASSERT_FALSE(save(r));
            EXPECT_EQ(dialogs().pendingAnswers(), 0);
            EXPECT_EQ(companions(), 2);
        }
        r.cancel();
        EXPECT_EQ(companions(), 0);
        qv::db::Dataset& next = newReservation("000002", QDate(2026, 5, 1), QTime(12, 0),
                                               QDate(2026, 5, 2), QTime(12, 0));
        ASSERT_TRUE(save(next));
        EXPECT_EQ(companions(), 0);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODRESERVA = ?"),
                       {next.field(u8("RES_CODRESERVA")).asString()}),
                  0);
    }
}

// Deleting a reservation: the stay taken from it forgets it, the billing record shared with that
// stay stays unlinked, its own billing record and companions go, in one commit with its one audit
// line. A failure leaves all of it.
TEST_F(Regras, DeletingAReservationIsOneTransaction) {
    guest("000003", "Carlos");
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "fault" : "deleted");
        conn().exec(u8("DROP TRIGGER IF EXISTS falha"));
        fresh();
        conn().exec(u8("DELETE FROM COBRANCAS"));
        savedStay("000001", "000002", "000002", "000001");
        insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")},
                             {u8("BOL_CODRESERVA"), u8("000001")},
                             {u8("NossoNumero"), u8("1")}});
        insert("COBRANCAS", {{u8("BOL_CODRESERVA"), u8("000001")}, {u8("NossoNumero"), u8("2")}});
        insert("ACOMPANHANTES",
               {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
        if (fault)
            conn().exec(
                u8("CREATE TRIGGER falha BEFORE UPDATE ON ENTRAHOSPEDE"
                   " BEGIN SELECT RAISE(ABORT, 'falha'); END"));
        qv::db::Dataset& r = dm.TBRes;
        if (!r.active()) r.open();
        r.refresh();
        ASSERT_TRUE(r.locate(u8("RES_CODRESERVA"), u8("000001")));
        const quint64 commits = conn().commits();
        const qsizetype logged = log.size();
        bool failed = false;
        try {
            r.remove();
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, fault);
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(conn().commits() - commits, fault ? 0u : 1u);
        EXPECT_EQ(reservations(), fault ? 1 : 0);
        EXPECT_EQ(
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_CODRESERVA").toString(),
            fault ? u8("000001") : QString());
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM COBRANCAS")), fault ? 2 : 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM COBRANCAS WHERE BOL_CODENTRADA = '000001'"
                          " AND COALESCE(BOL_CODRESERVA, '') = ''")),
                  fault ? 0 : 1);
        EXPECT_EQ(companions(), fault ? 1 : 0);
        EXPECT_EQ(log.contains(u8("1:Exclusão efetuada no ítem \"Reservas\" no menu "
                                  "\"Movimentação\" no código de registro: 000001") +
                               suffix()),
                  !fault);
        const QStringList audit = log.mid(logged).filter(QRegularExpression(u8("^1:")));
        EXPECT_EQ(audit.size(), fault ? 0 : 1) << audit.join(u8("|")).toStdString();
    }
}

// Each missing value is asked for and its picker runs: a choice lets the save go on with it, a
// picker left with Cancel clears the field and the save stops on it.
TEST_F(Regras, TheChecksRunTheirPickers) {
    const struct {
        const char* name;
        const char* column;
        QVariant bad;
        const char* message;
        const char* window;
        bool chosen;
    } cases[] = {
        {"room", "RES_CODAPARTAMENTO", u8("999999"), "Por favor, selecione um apartamento.",
         "BuscApart", true},
        {"guest", "RES_CODHOSPEDE", u8("999999"), "Por favor, selecione um hóspede.", "TBuscWin",
         true},
        {"package", "RES_CODPACOTE", 999, "Por favor, selecione um pacote de preços.", "BuscPacote",
         true},
        {"payment method", "RES_CODFPAGTO", u8("999999"),
         "Por favor, selecione uma forma de pagamento.", "BuscFormPagto", true},
        {"payment method, cancelled", "RES_CODFPAGTO", u8("999999"),
         "Por favor, selecione uma forma de pagamento.", "BuscFormPagto", false},
    };
    dm.TBPacotes.open();
    dm.TBFPagto.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        qv::db::Dataset& r = newReservation("000002", QDate(2026, 5, 1), QTime(14, 0),
                                            QDate(2026, 5, 2), QTime(12, 0));
        r.field(u8(c.column)).setValue(c.bad);
        dialogs().answerMessage(mrOk);
        bool opened = false;
        dialogs().onExec(u8(c.window), [&](QDialog& d) {
            opened = true;
            if (!c.chosen) return int(QDialog::Rejected);
            if (u8(c.window) == u8("BuscApart")) {
                EXPECT_TRUE(dm.QryApart.locate(u8("APA_CODAPARTAMENTO"), u8("000002")));
            }
            if (u8(c.window) == u8("TBuscWin")) {
                EXPECT_TRUE(static_cast<qv::search::TBuscWin&>(d).gridDataSet()->locate(
                    u8("HOS_CODHOSPEDE"), u8("000001")));
            }
            if (u8(c.window) == u8("BuscFormPagto")) {
                EXPECT_TRUE(dm.TBFPagto.locate(u8("CODIGO"), u8("000001")));
            }
            return int(QDialog::Accepted);
        });
        if (!c.chosen) dialogs().answerMessage(mrOk);  // the required field
        EXPECT_EQ(save(r), c.chosen);
        EXPECT_TRUE(opened);
        ASSERT_GE(messages().size(), 1);
        EXPECT_EQ(messages()[0], u8(c.message));
        EXPECT_EQ(reservations(), c.chosen ? 2 : 1);
        if (c.chosen) {
            EXPECT_EQ(
                value(
                    u8("SELECT %1 FROM RESERVAS WHERE RES_CODRESERVA = '000002'").arg(u8(c.column)))
                    .toString(),
                u8(c.column) == u8("RES_CODPACOTE")        ? QString::number(familia)
                : u8(c.column) == u8("RES_CODAPARTAMENTO") ? u8("000002")
                                                           : u8("000001"));
        }
    }
}

// Another program reads the file for longer than this desk waits to commit a reservation, new or
// changed: the clerk is told the busy message alone; nothing is written, no transaction and no
// lock is left, and the record is back in its window as typed (a new one without a code, its
// companion still under the provisional key). Once the reading ends the same record saves.
TEST_F(EsperaCurta, ACommitRefusedForAReadingProgramLeavesTheReservationAsTyped) {
    const QString busy =
        u8("O banco de dados está em uso por outra estação de trabalho neste momento e nada foi "
           "gravado. Aguarde alguns instantes e repita a operação.");
    guest("000003", "Carlos");
    for (const bool novo : {true, false}) {
        SCOPED_TRACE(novo ? "a new reservation" : "a reservation changed");
        fresh();
        qv::db::Dataset& r = dm.TBRes;
        QString key;
        if (novo) {
            newReservation("000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
                           QTime(12, 0));
            key = desk().linkCode(qv::frontdesk::StayTwin::Reserva);
            insert("ACOMPANHANTES",
                   {{u8("ACO_CODRESERVA"), key}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
        } else {
            if (!r.active()) r.open();
            r.refresh();
            ASSERT_TRUE(r.locate(u8("RES_CODRESERVA"), u8("000001")));
            set(r, {{"RES_QTDADULTOS", 3}});
        }
        {
            errtest::LockingProgram reader(abs(), dmtest::kRawKey,
                                           errtest::LockingProgram::Lock::Read);
            ASSERT_TRUE(reader.holding()) << reader.output().toStdString();
            dialogs().answerMessage(mrOk);
            EXPECT_FALSE(save(r));
            EXPECT_EQ(messages(), QStringList{busy});
            EXPECT_FALSE(dm.IBD.inTransaction());
            EXPECT_EQ(r.state(), novo ? qv::db::DataSetState::Insert : qv::db::DataSetState::Edit);
            EXPECT_EQ(r.field(u8("RES_CODHOSPEDE")).asString(), novo ? u8("000001") : u8("000002"));
            if (novo) {
                EXPECT_EQ(r.field(u8("RES_CODAPARTAMENTO")).asString(), u8("000002"));
                EXPECT_EQ(r.field(u8("RES_DATAENTRADA")).asDate(), QDate(2026, 4, 20));
                EXPECT_TRUE(r.field(u8("RES_CODRESERVA")).isNull());
                EXPECT_EQ(desk().linkCode(qv::frontdesk::StayTwin::Reserva), key);
            } else {
                EXPECT_EQ(r.field(u8("RES_CODRESERVA")).asString(), u8("000001"));
                EXPECT_EQ(r.field(u8("RES_QTDADULTOS")).asInteger(), 3);
            }
        }
        EXPECT_EQ(reservations(), 1);
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8("000001"), "RES_QTDADULTOS").toInt(), 0);
        if (novo) {
            EXPECT_EQ(value(u8("SELECT ACO_CODRESERVA FROM ACOMPANHANTES")).toString(), key);
        }
        EXPECT_TRUE(qvtest::sqlcipher(abs(), dmtest::kRawKey,
                                      u8("BEGIN EXCLUSIVE;\nSELECT 'alone';\nROLLBACK;\n"))
                        .out.contains(u8("alone")));

        dialogs().clearShown();
        ASSERT_TRUE(save(r));
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
        EXPECT_EQ(reservations(), novo ? 2 : 1);
        if (novo) {
            EXPECT_EQ(r.field(u8("RES_CODRESERVA")).asString(), u8("000002"));
            EXPECT_EQ(value(u8("SELECT ACO_CODRESERVA FROM ACOMPANHANTES")).toString(),
                      u8("000002"));
        } else {
            EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8("000001"), "RES_QTDADULTOS").toInt(),
                      3);
        }
    }
}
