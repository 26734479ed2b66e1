// Rooms, categories and price packages.
#include <QDialog>

#include "RegFixture.h"

using namespace regtest;
using qv::db::Dataset;

// Fixture for the room tests: every test starts with category 000001 "Luxo" stored and both the
// category and room datasets open, so a room posted against 000001 can show that category's name.
class Quartos : public Regras {
protected:
    // The base SetUp runs first, and the category row is written before TBCateg opens so the open
    // dataset already holds it.
    void SetUp() override {
        Regras::SetUp();
        category("000001", "Luxo");
        dm.TBCateg.open();
        dm.TBApart.open();
    }
    // Appends one room with a name and a category code and posts it; the dataset stays on the
    // posted record, so tests read the fields that posting filled in.
    void novoQuarto(const char* nome, const char* categ = "000001") {
        dm.TBApart.append();
        dm.TBApart.field(u8("APA_APARTAMENTO")).setAsString(u8(nome));
        dm.TBApart.field(u8("APA_CODCATEGORIA")).setAsString(u8(categ));
        dm.TBApart.post();
    }
};

// A new room gets the next code, a display order, situation LIVRE and its category's name: the
// first room gets 000001 and order 1, and the second gets order 2.
TEST_F(Quartos, NewRoomsGetTheirCodeDisplayOrderAndSituation) {
    login();
    novoQuarto("101");
    EXPECT_EQ(dm.TBApart.field(u8("APA_CODAPARTAMENTO")).asString(), u8("000001"));
    EXPECT_EQ(dm.TBApart.field(u8("APA_SHOWORDER")).asInteger(), 1);
    EXPECT_EQ(dm.TBApart.field(u8("APA_SITUACAO")).asString(), u8("LIVRE"));
    EXPECT_EQ(dm.TBApart.field(u8("NomeCateg")).asString(), u8("Luxo"));
    // Posting writes exactly one audit line, numbered 1 and ending in the fixture's suffix().
    EXPECT_EQ(log, QStringList{u8("1:Gravações foram efetuadas no cadastro de \"Quartos\" no "
                                  "código de registro: 000001") +
                               suffix()});

    novoQuarto("102");
    EXPECT_EQ(dm.TBApart.field(u8("APA_SHOWORDER")).asInteger(), 2);

    // Here the display order is cleared just before posting, and the stored row then holds 0, not
    // 3, so a null order is not given the next number.
    dm.TBApart.append();
    dm.TBApart.field(u8("APA_APARTAMENTO")).setAsString(u8("103"));
    dm.TBApart.field(u8("APA_CODCATEGORIA")).setAsString(u8("000001"));
    dm.TBApart.field(u8("APA_SHOWORDER")).clear();
    dm.TBApart.post();
    EXPECT_EQ(
        value(u8("SELECT APA_SHOWORDER FROM APARTAMENTO WHERE APA_APARTAMENTO = '103'")).toInt(),
        0);
}

// A room posted with category 999999, which does not exist, brings up a message and then the
// BuscCateg picker, and the room is saved with the category picked there.
TEST_F(Quartos, AnUnknownCategoryAsksForOne) {
    category("000002", "Simples");
    // The refresh lets the category datasets see 000002, which was written after they opened.
    dm.TBCateg.refresh();
    // The picker's handler places QryCateg on 000002 and accepts, and the stored row shows that
    // category, not 999999.
    dialogs().onExec(u8("BuscCateg"), [this](QDialog&) {
        EXPECT_TRUE(dm.QryCateg.locate(u8("CAT_CODCATEGORIA"), u8("000002")));
        return int(QDialog::Accepted);
    });
    // The Ok answer is queued before posting because the message comes up during post.
    dialogs().answerMessage(qv::dlg::Ok);
    novoQuarto("201", "999999");
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Por favor, selecione uma categoria.")});
    EXPECT_EQ(value(u8("SELECT APA_CODCATEGORIA FROM APARTAMENTO")).toString(), u8("000002"));

    // Closing the picker without a choice gives the room's changes up.
    dialogs().onExec(u8("BuscCateg"), [](QDialog&) { return int(QDialog::Rejected); });
    // This time the existing room 201 is edited to 202 with the unknown category, and the picker
    // is then closed without a choice.
    dialogs().answerMessage(qv::dlg::Ok);
    dm.TBApart.edit();
    dm.TBApart.field(u8("APA_APARTAMENTO")).setAsString(u8("202"));
    dm.TBApart.field(u8("APA_CODCATEGORIA")).setAsString(u8("999999"));
    // The refused post throws qv::db::Abort and cancels the edit as well: the dataset is back in
    // Browse, the row still reads 201/000002 (so the name change was dropped too) and no
    // transaction is left open.
    EXPECT_THROW(dm.TBApart.post(), qv::db::Abort);
    EXPECT_EQ(dm.TBApart.state(), qv::db::DataSetState::Browse);
    EXPECT_EQ(
        value(u8("SELECT APA_APARTAMENTO || '/' || APA_CODCATEGORIA FROM APARTAMENTO")).toString(),
        u8("201/000002"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The first stay makes room 101 occupied by Carlos, so deleting that room is refused with a
// message naming the room and the guest.
TEST_F(Quartos, OccupiedRoomIsKeptAndHistoryGoesWithTheRoom) {
    room("000001", "101");
    room("000002", "102");
    guest("000001", "Carlos");
    stay("000001", "000001", "000001");
    dm.TBApart.refresh();
    dm.TBApart.locate(u8("APA_CODAPARTAMENTO"), u8("000001"));
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBApart.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente o quarto/apartamento 101 está ocupado pelo hóspede Carlos, por este "
                 "motivo, não pode ter seu "
                 "cadastro excluído no momento!"));

    // Room 102 gets two stays, which count as the 2 closings in the question, and one reservation
    // with a companion; the LIGACAO row hangs on stay 000002.
    stay("000002", "000002", "000001", "10:00:00");
    stay("000003", "000002", "000001", "11:00:00");
    reservation("000001", "000002", "000001");
    insert("ACOMPANHANTES",
           {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000001")}});
    insert("LIGACAO", {{u8("LIG_CONTROLE"), 1}, {u8("LIG_CODENTRADA"), u8("000002")}});
    dm.TBApart.locate(u8("APA_CODAPARTAMENTO"), u8("000002"));
    const QString question =
        u8("Atualmente existe(m) 2 registro(s) de fechamento(s) de hospedagem(ns) e 1 reserva(s) "
           "relacionado(s) ao "
           "quarto/apartamento 102. Não é possível excluir o cadastro deste quarto/apartamento sem "
           "também excluir "
           "o(s) registro(s) de fechamento(s) de hospedagem(ns) e reserva(s) relacionado(s) a ele! "
           "Você deseja "
           "excluir todos os registros de fechamentos e reservas relacionados?");
    // Answering No throws Abort, and both rooms remain.
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(dm.TBApart.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(), question);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM APARTAMENTO")).toInt(), 2);

    // Answering Yes deletes room 102 together with its two stays, its reservation, the
    // reservation's companion and the LIGACAO row, while room 101 and its stay 000001 stay.
    dialogs().answerMessage(qv::dlg::Yes);
    dm.TBApart.remove();
    EXPECT_EQ(value(u8("SELECT group_concat(APA_CODAPARTAMENTO) FROM APARTAMENTO")).toString(),
              u8("000001"));
    EXPECT_EQ(value(u8("SELECT group_concat(ENT_CODENTRADA) FROM ENTRAHOSPEDE")).toString(),
              u8("000001"));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM RESERVAS")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACOMPANHANTES")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM LIGACAO")).toInt(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Two workstations: the guard and the delete of a room hold the write lock, so a stay that the
// other workstation checks in either came first (and the delete is refused) or waits.
TEST_F(Quartos, TheRoomDeleteAndAStayOfAnotherWorkstationNeverMeet) {
    // A single room and guest with no stay, so the guard lets the first delete through.
    room("000001", "101");
    guest("000001", "Carlos");
    dm.TBApart.refresh();
    // Only the opening of the other connection happens under the 50 ms timeout; the main
    // connection is back at 5000 before any step of the test.
    dm.IBD.setBusyTimeout(50);
    auto other = dm.IBD.openSibling();
    dm.IBD.setBusyTimeout(5000);
    // The other workstation's check-in: the room must still exist when the stay is written.
    auto checkIn = [&](const char* code) {
        // Check-in on the other connection, in one transaction: if room 000001 is gone it returns
        // false before writing, and otherwise it inserts stay `code` and commits.
        qv::db::Transaction t(*other);
        if (other
                ->scalar(u8("SELECT COUNT(*) FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = '000001'"))
                .toInt() == 0)
            return false;
        other->exec(
            u8("INSERT INTO ENTRAHOSPEDE (ENT_CODENTRADA, ENT_CODAPARTAMENTO, ENT_CODHOSPEDE, "
               "ENT_DATAENTRADA,"
               " ENT_HORAENTRADA, ENT_VALORDIARIA, ENT_VLRNORMAL, ENT_QTDEXTRA, ENT_VLREXTRA, "
               "ENT_SUBTOTAL,"
               " ENT_DESCACRESC, ENT_TOTALBAR, ENT_TOTALLIGACAO, ENT_TOTALDIARIA, ENT_TOTALGERAL,"
               " ENT_DESCACRESCGERAL, ENT_TOTALPAGO, ENT_QTDPAGANTES, ENT_FORMAPAGAMENTO, "
               "ENT_PENDENCIAS,"
               " ENT_CODFPAGTO) VALUES (?, '000001', '000001', '2024-03-10', '10:00:00', 0, 0, 0, "
               "0, 0, 0, 0,"
               " 0, 0, 0, 0, 0, 1, 0, 0, '000001')"),
            {u8(code)});
        t.commit();
        return true;
    };

    // Between the guard and the delete the other workstation cannot write.
    bool refused = false;
    // The hook runs inside remove; the check-in it tries there must fail with a Busy error, which
    // sets refused. Any other DbError leaves refused false and fails the check at 165.
    dm.TBApart.beforeScroll = [&](Dataset&) {
        try {
            checkIn("000001");
        } catch (const qv::db::DbError& e) {
            refused = e.kind() == qv::db::ErrorKind::Busy;
        }
    };
    dm.TBApart.remove();
    dm.TBApart.beforeScroll = nullptr;
    EXPECT_TRUE(refused);
    // Once the delete has committed, the check-in finds no room and writes nothing. The count of 0
    // stays also shows that the attempt inside the hook wrote nothing.
    EXPECT_FALSE(checkIn("000002"));  // after the commit the room is gone
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toInt(), 0);

    // The other order: the stay came first, the delete is refused.
    room("000001", "101");
    // The room is written again behind the dataset's back, so the dataset is refreshed before the
    // check-in and the delete.
    dm.TBApart.refresh();
    EXPECT_TRUE(checkIn("000003"));
    dialogs().answerMessage(qv::dlg::Ok);
    // The stay committed first makes the room occupied, so the delete throws Abort after its
    // message is answered Ok, and the room stays.
    EXPECT_THROW(dm.TBApart.remove(), qv::db::Abort);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM APARTAMENTO")).toInt(), 1);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Category 000001 has rooms 101 and 102, and category 000002 has room 201; each category has one
// package.
TEST_F(Quartos, CategoryDeleteGuardsCountOnceAndCascade) {
    login();
    category("000002", "Simples");
    room("000001", "101");
    room("000002", "102");
    room("000003", "201", "000002");
    guest("000001", "Carlos");
    guest("000002", "Ana");
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000001")}, {u8("PCT_NOME"), u8("Básico")}});
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000002")}, {u8("PCT_NOME"), u8("Simples")}});
    dm.TBCateg.refresh();

    // Occupied room of the category.
    stay("000001", "000001", "000001");
    dm.TBCateg.locate(u8("CAT_CODCATEGORIA"), u8("000001"));
    dialogs().answerMessage(qv::dlg::Ok);
    // An occupied room blocks the category delete, and the message names the room, the category
    // and the guest.
    EXPECT_THROW(dm.TBCateg.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente o quarto/apartamento '101' associado à categoria 'Luxo', está ocupado "
                 "pelo hóspede 'Carlos', "
                 "por este motivo, esta categoria não pode ter seu cadastro excluído no momento!"));

    // History: every closed stay and reservation counts once.
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = '2024-03-02', ENT_HORASAIDA = '10:00:00'"));
    // After the UPDATE, stay 000001 (room 101), stay 000002 (room 102) and reservation 000001 give
    // the counts 2 and 1 in the message that follows.
    stay("000002", "000002", "000002", "11:00:00");
    reservation("000001", "000001", "000001");
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBCateg.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente existe(m) 2 registro(s) de fechamento(s) de hospedagem(ns) e 1 "
                 "reserva(s) com "
                 "quarto(s)/apartamento(s) relacionado(s) à categoria Luxo, por este motivo, esta "
                 "categoria não pode ter "
                 "seu cadastro excluído no momento!"));

    // Rooms without history: the question, then rooms and packages go.
    dm.TBCateg.locate(u8("CAT_CODCATEGORIA"), u8("000002"));
    // Simples has only room 201, with no stay or reservation, so the question comes up, and Yes
    // deletes the room and the category's package.
    dialogs().answerMessage(qv::dlg::Yes);
    log.clear();
    dm.TBCateg.remove();
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente existe(m) 1 registro(s) de quarto(s)/apartamento(s) relacionado(s) à "
                 "categoria 'Simples'. "
                 "Não é possível excluir o cadastro desta categoria sem também excluir o(s) "
                 "registro(s) de "
                 "quarto(s)/apartamento(s) relacionado(s) a ela! Você deseja excluir todos os "
                 "registros de "
                 "quartos/apartamentos relacionados?"));
    EXPECT_EQ(
        value(u8("SELECT COUNT(*) FROM APARTAMENTO WHERE APA_CODCATEGORIA = '000002'")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PACOTES WHERE PCT_CODCATEGORIA = '000002'")).toInt(),
              0);
    // Only the package "Básico" of Luxo is left.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PACOTES")).toInt(), 1);

    // Without rooms the packages go with the category too.
    category("000003", "Suíte");
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000003")}, {u8("PCT_NOME"), u8("Suíte")}});
    dm.TBCateg.refresh();
    dm.TBCateg.locate(u8("CAT_CODCATEGORIA"), u8("000003"));
    // With no rooms and no answer queued, removing Suíte also deletes its package.
    dm.TBCateg.remove();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PACOTES WHERE PCT_CODCATEGORIA = '000003'")).toInt(),
              0);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Fixture for the package tests: dm.Codigo and the package filter are both set to category 000001
// before TBPacotes opens, and an append then fills PCT_CODCATEGORIA with 000001.
class Pacotes : public Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        category("000001", "Luxo");
        dm.Codigo = u8("000001");
        dm.TBPacotes.setFilter(DMRegisters::FiltroPacotes(u8("000001")));
        dm.TBPacotes.open();
    }
    // Reads a field of the current package as a double.
    double f(const char* name) { return dm.TBPacotes.field(u8(name)).asFloat(); }
};

// The price chain of a tier: daily, hourly and per-minute prices follow each other.
TEST_F(Pacotes, PricesFollowEachOther) {
    // One step sets `field` to `value`, after which the tier's daily, hourly and per-minute prices
    // must read as given.
    struct Step {
        const char* field;
        double value;
        double daily, hourly, minute;
    };
    // Traced: daily 120 gives hourly 120/24 = 5 and per-minute 120/1440; hourly 6 gives daily 144
    // and per-minute 0.1; per-minute 0.125 gives hourly 7.5 and daily 180; hourly 7.5001 times 24
    // is 180.0024, so daily stays 180 and per-minute stays 0.125.
    const Step steps[] = {
        {"PCT_VALORDIARIA1", 120, 120, 5, 120.0 / 1440},
        {"PCT_PORHORA1", 6, 144, 6, 0.1},
        {"PCT_PORMINUTO1", 0.125, 180, 7.5, 0.125},
        {"PCT_PORHORA1", 7.5001, 180, 7.5001,
         0.125},  // 24-fold equal to the daily price at two decimals
    };
    dm.TBPacotes.append();
    EXPECT_EQ(dm.TBPacotes.field(u8("PCT_CODCATEGORIA")).asString(), u8("000001"));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.field);
        dm.TBPacotes.field(u8(s.field)).setAsFloat(s.value);
        EXPECT_NEAR(f("PCT_VALORDIARIA1"), s.daily, 1e-9);
        EXPECT_NEAR(f("PCT_PORHORA1"), s.hourly, 1e-9);
        EXPECT_NEAR(f("PCT_PORMINUTO1"), s.minute, 1e-9);
        // No step of tier 1 writes anything into tier 2.
        EXPECT_TRUE(dm.TBPacotes.field(u8("PCT_VALORDIARIA2")).isNull());
        EXPECT_TRUE(dm.TBPacotes.field(u8("PCT_PORHORA2")).isNull());
    }
    // Tier 2 follows the same rule (daily 48 gives hourly 2) and leaves tier 1 at 180.
    dm.TBPacotes.field(u8("PCT_VALORDIARIA2")).setAsFloat(48);
    EXPECT_NEAR(f("PCT_PORHORA2"), 2, 1e-9);
    EXPECT_NEAR(f("PCT_VALORDIARIA1"), 180, 1e-9);
}

TEST_F(Pacotes, SavedWithDefaultsAndAuditLine) {
    login();
    dm.TBPacotes.append();
    dm.TBPacotes.field(u8("PCT_NOME")).setAsString(u8("Promoção D'Ouro"));
    // A person limit of 0 is saved as 1, and prices left empty are saved as 0.
    dm.TBPacotes.field(u8("PCT_ATEPESSOAS")).setAsInteger(0);
    dm.TBPacotes.post();
    EXPECT_EQ(value(u8("SELECT PCT_ATEPESSOAS FROM PACOTES")).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(u8("SELECT PCT_VALORDIARIA1 FROM PACOTES")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value(u8("SELECT PCT_VALORDIARIA2 FROM PACOTES")).toDouble(), 0.0);
    // The audit line shows the new code 1 and the name with its apostrophe doubled.
    EXPECT_EQ(
        log, QStringList{
                 u8("1:Gravações foram efetuadas no cadastro de \"Pacotes de Preços\" no código de "
                    "registro: 1, nome: 'Promoção D''Ouro', relacionado ao código de categoria de "
                    "quartos/apartamentos: 000001") +
                 suffix()});
}

// P1 is used by a stay that is still open, P2 by a closed stay and a reservation, and P3 by
// nothing; only P3 can be deleted.
TEST_F(Pacotes, PackagesInUseAreNeverDeleted) {
    room("000001", "101");
    guest("000001", "Carlos");
    for (int i = 1; i <= 3; ++i)
        insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000001")},
                           {u8("PCT_NOME"), QStringLiteral("P%1").arg(i)}});
    // The stays and the reservation are given packages 1 and 2, the codes of P1 and P2 from the
    // loop.
    stay("000001", "000001", "000001", nullptr, 1);
    stay("000002", "000001", "000001", "10:00:00", 2);
    reservation("000001", "000001", "000001", 2);
    dm.TBPacotes.refresh();

    dm.TBPacotes.locate(u8("PCT_NOME"), u8("P1"));
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBPacotes.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente o quarto/apartamento ocupado '101' esta utilizando o pacote de preços "
                 "'P1', por este motivo, "
                 "este pacote de preços não pode ter seu cadastro excluído no momento!"));

    // For P2 the message counts 1 closing and 1 reservation.
    dm.TBPacotes.locate(u8("PCT_NOME"), u8("P2"));
    dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBPacotes.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().last(),
              u8("Atualmente existe(m) 1 registro(s) de fechamento(s) de hospedagem(ns) e 1 "
                 "reserva(s) com "
                 "quarto(s)/apartamento(s) relacionado(s) o pacote de preços 'P2', por este "
                 "motivo, este pacote de "
                 "preços não pode ter seu cadastro excluído no momento!"));

    dm.TBPacotes.locate(u8("PCT_NOME"), u8("P3"));
    dm.TBPacotes.remove();
    EXPECT_EQ(value(u8("SELECT group_concat(PCT_NOME) FROM PACOTES")).toString(), u8("P1,P2"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// FiltrarPacote looks up the room by code: for an unknown room the filter is left as it was, and
// for room 000001 the filter becomes its category 000002, ordered by name.
TEST_F(Pacotes, FiltrarPacoteFollowsTheRoomsCategory) {
    category("000002", "Simples");
    room("000001", "101", "000002");
    insert("APARTAMENTO", {{u8("APA_CODAPARTAMENTO"), u8("000002")},
                           {u8("APA_APARTAMENTO"), u8("102")},
                           {u8("APA_CODCATEGORIA"), u8("")},
                           {u8("APA_SITUACAO"), u8("LIVRE")}});
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000002")}, {u8("PCT_NOME"), u8("B")}});
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000002")}, {u8("PCT_NOME"), u8("A")}});
    const QString before = dm.TBPacotes.filter();
    dm.FiltrarPacote(u8("999999"));
    EXPECT_EQ(dm.TBPacotes.filter(), before);
    dm.FiltrarPacote(u8("000001"));
    EXPECT_EQ(dm.TBPacotes.filter(), u8("PCT_CODCATEGORIA = '000002' ORDER BY PCT_NOME"));
    // Both packages of Simples are shown, and ordering by name puts A first even though B was
    // inserted first.
    EXPECT_EQ(dm.TBPacotes.recordCount(), 2);
    EXPECT_EQ(dm.TBPacotes.field(u8("PCT_NOME")).asString(), u8("A"));
}
