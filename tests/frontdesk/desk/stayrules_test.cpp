// The open stay's record rules: validation, the save as one transaction with its room and
// reservation, two workstations, abandon and delete, typed totals kept as lines.
#include <QTime>

#include "DeskFixture.h"
#include "data/network/Notices.h"
#include "platform/db/DbError.h"
#include "support/MainWindowStandIn.h"
#include "ui/WindowProbe.h"
#include "windows/search/BuscWin.h"

using namespace desktest;
using qv::frontdesk::StayTwin;

namespace {

// The platform's required-field error as the error handler tells it (naming the field when a
// window gives it a label).
bool requiredMessage(const QString& msg) {
    return msg.startsWith(u8("É obrigatório o preenchimento do campo ")) ||
           msg == u8("Um campo obrigatório deste registro não foi preenchido.");
}

class Estadia : public Desk {
protected:
    // Nothing edited, no stay, every room free.
    void fresh() {
        if (dm.TBEntr.isEditing()) dm.TBEntr.cancel();
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("DELETE FROM QV_NUMERACAO"));  // the codes start again
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        dialogs().clearShown();
        log.clear();
    }
    QString roomState(const char* roomCode) {
        return column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(roomCode), "APA_SITUACAO")
                   .toString() +
               u8("/") +
               column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(roomCode), "APA_CODENTRADA")
                   .toString();
    }
    qint64 stays() { return rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")); }
};

}  // namespace

// Room 101 is reserved for Bruno from 20/04/2026 14:00 to 22/04/2026 12:00. A stay for Ana that
// ends when the reservation begins is refused, then stopped by the guest it cleared; one that
// ends a minute before or begins when it ends is saved; Bruno's own, a cancelled or a used
// reservation never stands in the way.
TEST_F(Estadia, ANewStayMeetingAnotherGuestsReservation) {
    booked("000001", "000001", "000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
           QTime(12, 0));
    const QString clash =
        u8("É impossível realizar esta operação pois o apartamento 101 está reservado para Bruno "
           "no período de 14:00 de 20/04/2026 até 12:00 de 22/04/2026!");
    const struct {
        const char* name;
        const char* guest;
        QDate d1;
        QTime t1;
        QDate d2;
        QTime t2;
        const char* flags;  // of the reservation
        bool refused;
    } cases[] = {
        {"ends at its start", "000001", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20),
         QTime(14, 0), "Ativa = 1, Usada = 0", true},
        {"ends a minute before", "000001", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20),
         QTime(13, 59), "Ativa = 1, Usada = 0", false},
        {"begins at its end", "000001", QDate(2026, 4, 22), QTime(12, 0), QDate(2026, 4, 23),
         QTime(12, 0), "Ativa = 1, Usada = 0", false},
        {"the guest's own", "000002", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20),
         QTime(14, 0), "Ativa = 1, Usada = 0", false},
        {"cancelled", "000001", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20), QTime(14, 0),
         "Ativa = 0, Usada = 0", false},
        {"used", "000001", QDate(2026, 4, 18), QTime(12, 0), QDate(2026, 4, 20), QTime(14, 0),
         "Ativa = 1, Usada = 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        conn().exec(u8("UPDATE RESERVAS SET ") + u8(c.flags));
        qv::db::Dataset& e = newStay("000001", c.guest);
        set(e, {{"ENT_DATAENTRADA", c.d1},
                {"ENT_HORAENTRADA", c.t1},
                {"ENT_PREVISAO", c.d2},
                {"ENT_HORAPREVISAO", c.t2}});
        if (c.refused) dialogs().answerMessage(mrOk);
        EXPECT_EQ(save(e), !c.refused);
        EXPECT_EQ(stays(), c.refused ? 0 : 1);
        if (c.refused) {
            // The clash is the whole answer: no required-field message follows.
            ASSERT_EQ(messages().size(), 1);
            EXPECT_EQ(messages()[0], clash);
            EXPECT_EQ(roomState("000001"), u8("LIVRE/"));
            EXPECT_FALSE(dm.IBD.inTransaction());
        } else {
            EXPECT_TRUE(messages().isEmpty());
        }
    }
}

// A new stay taken over from a reservation: its room occupied on its code, the reservation used,
// the audit line and the notice to the other workstation, in one commit. A fault after the room
// was taken leaves none of it and keeps the window's input.
TEST_F(Estadia, ANewStayIsOneCommitOrNothing) {
    login();
    booked("000001", "000001", "000001", QDate(2026, 4, 5), QTime(14, 0), QDate(2026, 4, 8),
           QTime(12, 0));
    auto other = dm.IBD.openSibling();
    qv::notices::countStations(*other, u8("B0B0B0B0"), qv::sys::Clock::now());
    const QString audit = u8("1:Gravações foram efetuadas no cadastro de \"Entradas\" no código "
                             "de registro: 000001") +
                          suffix();
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "fault" : "saved");
        fresh();
        if (fault)
            conn().exec(
                u8("CREATE TRIGGER falha BEFORE UPDATE ON RESERVAS"
                   " BEGIN SELECT RAISE(ABORT, 'falha'); END"));
        else
            conn().exec(u8("DROP TRIGGER falha"));
        qv::db::Dataset& e = newStay();
        set(e, {{"ENT_CODRESERVA", u8("000001")}});
        const quint64 commits = conn().commits();
        if (fault) dialogs().answerMessage(mrOk);
        EXPECT_EQ(save(e), !fault);
        EXPECT_EQ(conn().commits() - commits, fault ? 0u : 1u);
        EXPECT_EQ(roomState("000001"), fault ? u8("LIVRE/") : u8("OCUPADO/000001"));
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8("000001"), "Usada").toInt(),
                  fault ? 0 : 1);
        EXPECT_EQ(other->scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = 'B0B0B0B0'")).toInt(),
                  fault ? 0 : 1);
        EXPECT_EQ(log.contains(audit), !fault);
        EXPECT_EQ(stays(), fault ? 0 : 1);
        EXPECT_FALSE(dm.IBD.inTransaction());
        if (fault) {
            EXPECT_EQ(messages().size(), 1);
            EXPECT_EQ(e.state(), qv::db::DataSetState::Insert);
            EXPECT_TRUE(e.field(u8("ENT_CODENTRADA")).isNull());
            EXPECT_EQ(e.field(u8("ENT_CODHOSPEDE")).asString(), u8("000001"));
            EXPECT_EQ(e.field(u8("ENT_CODRESERVA")).asString(), u8("000001"));
        }
        other->exec(u8("DELETE FROM REDEMSG"));
    }
}

// Another workstation checks a stay into 101 while this desk's window is still asking for the
// package: this save is refused with the occupied message and leaves nothing.
TEST_F(Estadia, AnotherWorkstationTakesTheRoomBetweenValidationAndSave) {
    auto other = dm.IBD.openSibling();
    qv::db::Dataset& e = newStay();
    e.field(u8("ENT_CODPACOTE")).clear();
    dm.TBPacotes.open();
    dialogs().answerMessage(mrOk);  // "Por favor, selecione um pacote de preços."
    dialogs().onExec(u8("BuscPacote"), [&](QDialog&) {
        dmtest::insertRow(*other, u8("ENTRAHOSPEDE"),
                          {{u8("ENT_CODENTRADA"), u8("000099")},
                           {u8("ENT_CODAPARTAMENTO"), u8("000001")},
                           {u8("ENT_CODHOSPEDE"), u8("000002")},
                           {u8("ENT_PREVISAO"), u8("2026-04-07")}});
        other->exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = "
               "'000099' WHERE APA_CODAPARTAMENTO = '000001'"));
        return int(QDialog::Accepted);
    });
    dialogs().answerMessage(mrOk);  // the occupied room
    EXPECT_FALSE(save(e));
    EXPECT_EQ(messages().last(), u8("O apartamento selecionado está ocupado por Bruno, e sua data "
                                    "de saída está prevista para 07/04/2026. Por favor, selecione "
                                    "um apartamento vazio."));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(roomState("000001"), u8("OCUPADO/000099"));
    EXPECT_EQ(e.state(), qv::db::DataSetState::Insert);
    EXPECT_TRUE(e.field(u8("ENT_CODENTRADA")).isNull());
    EXPECT_EQ(e.field(u8("ENT_CODPACOTE")).asLargeInt(), familia);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// A stay moved from 101 to 102 frees 101 only while 101 still holds it.
TEST_F(Estadia, MovingAStayFreesTheOldRoomOnlyWhileItHoldsTheStay) {
    const struct {
        const char* name;
        const char* holderOf101;  // after the stay was saved in it
        const char* after101;
    } cases[] = {{"101 holds the stay", "000001", "LIVRE/"},
                 {"101 holds another stay", "000050", "OCUPADO/000050"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        qv::db::Dataset& e = newStay();
        ASSERT_TRUE(save(e));
        conn().exec(u8("UPDATE APARTAMENTO SET APA_CODENTRADA = ? WHERE APA_CODAPARTAMENTO = "
                       "'000001'"),
                    {u8(c.holderOf101)});
        set(e, {{"ENT_CODAPARTAMENTO", u8("000002")}});
        ASSERT_TRUE(save(e));
        EXPECT_EQ(roomState("000001"), u8(c.after101));
        EXPECT_EQ(roomState("000002"), u8("OCUPADO/000001"));
    }
}

// Abandoning a new stay that took over a reservation (its companion, its lines) and got a
// companion of its own leaves no provisional key, the reservation's companion and lines on it
// alone, and nothing that the next stay, given the code, would inherit.
TEST_F(Estadia, AnAbandonedNewStayLeavesNoKeyAndNothingToInherit) {
    guest("000003", "Carlos");
    booked("000001", "000001", "000001", QDate(2026, 4, 5), QTime(14, 0), QDate(2026, 4, 8),
           QTime(12, 0));
    insert("ACOMPANHANTES",
           {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000003")}});
    insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
    insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")}, {u8("VALOR"), 20}, {u8("PAGO"), 0}});

    qv::db::Dataset& e = newStay();
    const QString key = desk().linkCode(StayTwin::Entrada);
    ASSERT_EQ(key.size(), 6);
    EXPECT_TRUE(key.startsWith(u8("~")));
    // What the check-in takes over, and a companion of the stay alone.
    conn().exec(u8("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = ? WHERE ACO_CODRESERVA = '000001'"),
                {key});
    conn().exec(u8("INSERT INTO ACREDESC (CODENTRADA, CODRESERVA, DATAHORA, VALOR, TIPO)"
                   " SELECT ?, CODRESERVA, DATAHORA, VALOR, TIPO FROM ACREDESC"),
                {key});
    conn().exec(u8("INSERT INTO PAGPEND (CODENTRADA, CODRESERVA, DATAHORA, VALOR, PAGO)"
                   " SELECT ?, CODRESERVA, DATAHORA, VALOR, PAGO FROM PAGPEND"),
                {key});
    insert("ACOMPANHANTES", {{u8("ACO_CODENTRADA"), key}, {u8("ACO_CODHOSPEDE"), u8("000002")}});

    e.cancel();

    const QString anyKey =
        u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODENTRADA LIKE '~%'"
           " OR ACO_CODRESERVA LIKE '~%'");
    EXPECT_EQ(rows(anyKey), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA IS NOT NULL")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODENTRADA IS NOT NULL")), 0);
    EXPECT_EQ(value(u8("SELECT group_concat(ACO_CODHOSPEDE || ':' || COALESCE(ACO_CODENTRADA, '-')"
                       " || ':' || ACO_CODRESERVA) FROM ACOMPANHANTES"))
                  .toString(),
              u8("000003:-:000001"));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODRESERVA = '000001'")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODRESERVA = '000001'")), 1);

    qv::db::Dataset& next = newStay("000002", "000002");
    ASSERT_TRUE(save(next));
    const QString code = next.field(u8("ENT_CODENTRADA")).asString();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODENTRADA = ?"), {code}), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA = ?"), {code}), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODENTRADA = ?"), {code}), 0);
}

// A saved stay takes over the rows linked to its provisional key under its code.
TEST_F(Estadia, ASavedNewStayTakesItsLinkedRowsUnderItsCode) {
    qv::db::Dataset& e = newStay();
    const QString key = desk().linkCode(StayTwin::Entrada);
    insert("ACOMPANHANTES", {{u8("ACO_CODENTRADA"), key}, {u8("ACO_CODHOSPEDE"), u8("000002")}});
    ASSERT_TRUE(save(e));
    EXPECT_EQ(value(u8("SELECT ACO_CODENTRADA FROM ACOMPANHANTES")).toString(), u8("000001"));
    EXPECT_EQ(desk().linkCode(StayTwin::Entrada), u8("000001"));
}

// Rows a workstation left under a provisional key when it stopped are cleared when the database
// is opened and no other workstation is counted; with another one counted, they may be its own.
TEST_F(Estadia, KeysLeftBehindAreClearedAtOpenOnlyWhenAlone) {
    reservation("000001", "000001", "000001", familia);
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "alone" : "another workstation");
        conn().exec(u8("DELETE FROM REDEUSERS"));
        if (!alone) {
            auto other = dm.IBD.openSibling();
            qv::notices::countStations(*other, u8("B0B0B0B0"), qv::sys::Clock::now());
        }
        conn().exec(u8("DELETE FROM ACOMPANHANTES"));
        conn().exec(u8("DELETE FROM ACREDESC"));
        insert("ACOMPANHANTES", {{u8("ACO_CODENTRADA"), u8("~7QX2B")},
                                 {u8("ACO_CODRESERVA"), u8("000001")},
                                 {u8("ACO_CODHOSPEDE"), u8("000002")}});
        insert("ACREDESC", {{u8("CODENTRADA"), u8("~7QX2B")},
                            {u8("CODRESERVA"), u8("000001")},
                            {u8("VALOR"), 10},
                            {u8("TIPO"), 1}});
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), alone ? 0 : 1);
        EXPECT_EQ(value(u8("SELECT COALESCE(ACO_CODENTRADA, '-') FROM ACOMPANHANTES")).toString(),
                  alone ? u8("-") : u8("~7QX2B"));
    }
}

// A surcharge typed on a saved stay without lines, while its edit may be typed into: abandoned it
// leaves nothing; saved it becomes the stay's one line, a negative total a discount, 0 none.
TEST_F(Estadia, ATypedSurchargeBecomesTheStaysSingleLineAtTheSave) {
    savedStay("000001", "000001", "000001");
    qv::db::Dataset& e = dm.TBEntr;
    e.open();
    ASSERT_TRUE(e.locate(u8("ENT_CODENTRADA"), u8("000001")));
    desk().CalcEdit();
    ASSERT_FALSE(front().EditValorReadOnly(73));
    const struct {
        double typed;
        bool saved;
        const char* lines;  // VALOR:TIPO of its lines
        double total;       // stored ENT_DESCACRESCGERAL
    } steps[] = {
        {40, false, "", 0}, {40, true, "40:1", 40}, {-15, true, "15:0", -15}, {0, true, "", 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.typed << (s.saved ? " saved" : " abandoned"));
        set(e, {{"ENT_DESCACRESCGERAL", s.typed}});
        if (s.saved)
            ASSERT_TRUE(save(e));
        else
            e.cancel();
        EXPECT_EQ(value(u8("SELECT COALESCE(group_concat(CAST(VALOR AS INTEGER) || ':' || TIPO),"
                           " '') FROM ACREDESC WHERE CODENTRADA = '000001'"))
                      .toString(),
                  u8(s.lines));
        EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_DESCACRESCGERAL")
                      .toDouble(),
                  s.total);
    }

    // A second line came meanwhile from another workstation: the lines decide.
    set(e, {{"ENT_DESCACRESCGERAL", 40.0}});
    ASSERT_TRUE(save(e));
    set(e, {{"ENT_DESCACRESCGERAL", 25.0}});
    auto other = dm.IBD.openSibling();
    dmtest::insertRow(*other, u8("ACREDESC"),
                      {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 5}, {u8("TIPO"), 1}});
    ASSERT_TRUE(save(e));
    EXPECT_EQ(rows(u8("SELECT SUM(VALOR) FROM ACREDESC WHERE CODENTRADA = '000001'")), 45);
    EXPECT_EQ(
        column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_DESCACRESCGERAL").toDouble(),
        45);
}

// A stay deleted through its table takes its consumption, calls, lines and billing records of
// its own with it, frees its room and its reservation, and writes both audit lines; the next
// stay given its code inherits nothing.
TEST_F(Estadia, ADeletedStayLeavesNothingForTheNextOfItsCode) {
    login();
    reservation("000001", "000001", "000001", familia);
    conn().exec(u8("UPDATE RESERVAS SET Usada = 1"));
    savedStay("000001", "000001", "000001", "000001");
    insert("BAR", {{u8("BAR_CONTROLE"), 1},
                   {u8("BAR_CODENTRADA"), u8("000001")},
                   {u8("BAR_CODPRODUTO"), u8("P1")},
                   {u8("BAR_VALORTOTAL"), 30}});
    insert(
        "LIGACAO",
        {{u8("LIG_CONTROLE"), 1}, {u8("LIG_CODENTRADA"), u8("000001")}, {u8("LIG_TOTAL"), 12.5}});
    insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
    insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")}, {u8("NossoNumero"), u8("1")}});
    qv::db::Dataset& e = dm.TBEntr;
    e.open();
    ASSERT_TRUE(e.locate(u8("ENT_CODENTRADA"), u8("000001")));
    e.remove();

    EXPECT_EQ(roomState("000001"), u8("LIVRE/"));
    EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8("000001"), "Usada").toInt(), 0);
    for (const char* table : {"ENTRAHOSPEDE", "BAR", "LIGACAO", "ACREDESC", "COBRANCAS"})
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM %1").arg(u8(table))), 0) << table;
    EXPECT_TRUE(log.contains(u8("1:Exclusão efetuada no cadastro de \"Entradas\" no código de "
                                "registro: 000001") +
                             suffix()));
    EXPECT_FALSE(dm.IBD.inTransaction());

    qv::db::Dataset& next = newStay("000002", "000002");
    ASSERT_TRUE(save(next));
    EXPECT_EQ(next.field(u8("ENT_CODENTRADA")).asString(), u8("000001"));
    desk().CalcEdit();
    EXPECT_EQ(next.field(u8("ENT_TOTALBAR")).asFloat(), 0);
    EXPECT_EQ(next.field(u8("ENT_TOTALLIGACAO")).asFloat(), 0);
    EXPECT_EQ(next.field(u8("ENT_DESCACRESCGERAL")).asFloat(), 0);
}

// Each failed check tells the user and runs its picker; a picker closed without a choice leaves
// the field empty, and the save stops at the required field with nothing written. An occupied
// room's message is the whole answer: the save stops without another word.
TEST_F(Estadia, AFailedCheckAsksThenTheEmptiedFieldStopsTheSave) {
    const struct {
        const char* name;
        const char* field;
        QVariant value;
        const char* message;
        const char* picker;  // its window, closed without a choice; none: no picker
        bool required;       // the required field's message follows
    } cases[] = {
        {"unknown room", "ENT_CODAPARTAMENTO", u8("000077"), "Por favor, selecione um apartamento.",
         "BuscApart", true},
        {"occupied room", "ENT_CODAPARTAMENTO", u8("000002"),
         "O apartamento selecionado está ocupado por Bruno, e sua data de saída está prevista "
         "para 07/04/2026. Por favor, selecione um apartamento vazio.",
         nullptr, false},
        {"unknown guest", "ENT_CODHOSPEDE", u8("000077"), "Por favor, selecione um hóspede.",
         "TBuscWin", true},
        {"unknown payment method", "ENT_CODFPAGTO", u8("000077"),
         "Por favor, selecione uma forma de pagamento.", "BuscFormPagto", true},
    };
    dm.TBFPagto.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        savedStay("000009", "000002", "000002");  // Bruno in 102, leaving on 07/04/2026
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = '2026-04-07'"));
        qv::db::Dataset& e = newStay();
        set(e, {{c.field, c.value}});
        dialogs().answerMessage(mrOk);
        if (c.picker) dialogs().answerExec(u8(c.picker), QDialog::Rejected);
        if (c.required) dialogs().answerMessage(mrOk);
        EXPECT_FALSE(save(e));
        ASSERT_EQ(messages().size(), c.required ? 2 : 1);
        EXPECT_EQ(messages()[0], u8(c.message));
        if (c.required) {
            EXPECT_TRUE(requiredMessage(messages()[1])) << messages()[1].toStdString();
        }
        EXPECT_TRUE(e.field(u8(c.field)).isNull());
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}

// An unknown guest is chosen in the search window: the stay takes the guest chosen and is saved.
TEST_F(Estadia, AnUnknownGuestIsChosenInTheSearchWindow) {
    fresh();
    qv::db::Dataset& e = newStay("000001", "000077");
    dialogs().answerMessage(mrOk);
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<qv::search::TBuscWin&>(d);
        w.gridDataSet()->locate(u8("HOS_CODHOSPEDE"), u8("000002"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(save(e));
    EXPECT_EQ(messages(), QStringList{u8("Por favor, selecione um hóspede.")});
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", e.field(u8("ENT_CODENTRADA")).asString(),
                     "ENT_CODHOSPEDE")
                  .toString(),
              u8("000002"));
    EXPECT_EQ(comp.WinAtivo, 0);
}

// The editing context follows the records open; with both stay records open there is none.
TEST_F(Estadia, TheEditingContext) {
    const struct {
        bool entrada, fechamento, reserva;
        const char* context;
    } cases[] = {{true, false, false, "entrada"}, {false, true, false, "fechamento"},
                 {false, false, true, "reserva"}, {true, false, true, "entrada"},
                 {true, true, false, ""},         {false, false, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        dm.TBEntr.setActive(c.entrada);
        dm.TBFechEntr.setActive(c.fechamento);
        dm.TBRes.setActive(c.reserva);
        EXPECT_EQ(desk().RetornaTipoCheck(), u8(c.context));
    }
}

// A new stay offers no package until it has a room; a stay moved to offers those of its room's
// category.
TEST_F(Estadia, ThePackagesOfferedFollowTheRoom) {
    savedStay("000001", "000001", "000001");
    dm.TBPacotes.open();
    dm.TBEntr.open();
    EXPECT_EQ(dm.TBPacotes.filter(), u8("PCT_CODCATEGORIA = '000001' ORDER BY PCT_NOME"));
    dm.TBEntr.append();
    EXPECT_EQ(dm.TBPacotes.filter(), u8("PCT_CODCATEGORIA = ''"));
    EXPECT_TRUE(dm.TBPacotes.isEmpty());
    set(dm.TBEntr, {{"ENT_CODAPARTAMENTO", u8("000002")}});
    EXPECT_EQ(dm.TBPacotes.filter(), u8("PCT_CODCATEGORIA = '000001' ORDER BY PCT_NOME"));
    EXPECT_EQ(dm.TBPacotes.recordCount(), 1);
}

// A failure after the row was written (here the audit line) rolls the whole save back and puts
// the window's input back as it was typed, linked rows included; saving again works.
TEST_F(Estadia, AFailureAfterTheWriteKeepsTheInput) {
    login();
    const auto hook = comp.UserLogHook;
    comp.UserLogHook = [](const QString&, int) {
        throw qv::db::DbError(qv::db::ErrorKind::IO, u8("disco"));
    };
    qv::db::Dataset& e = newStay();
    const QString key = desk().linkCode(StayTwin::Entrada);
    insert("ACOMPANHANTES", {{u8("ACO_CODENTRADA"), key}, {u8("ACO_CODHOSPEDE"), u8("000002")}});
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(save(e));
    EXPECT_EQ(stays(), 0);
    EXPECT_EQ(roomState("000001"), u8("LIVRE/"));
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(e.state(), qv::db::DataSetState::Insert);
    EXPECT_TRUE(e.field(u8("ENT_CODENTRADA")).isNull());
    EXPECT_EQ(e.field(u8("ENT_CODHOSPEDE")).asString(), u8("000001"));
    EXPECT_EQ(e.field(u8("ENT_PREVISAO")).asDate(), QDate(2026, 4, 8));
    EXPECT_EQ(desk().linkCode(StayTwin::Entrada), key);
    EXPECT_EQ(value(u8("SELECT ACO_CODENTRADA FROM ACOMPANHANTES")).toString(), key);

    comp.UserLogHook = hook;
    ASSERT_TRUE(save(e));
    EXPECT_EQ(roomState("000001"), u8("OCUPADO/000001"));
    EXPECT_EQ(value(u8("SELECT ACO_CODENTRADA FROM ACOMPANHANTES")).toString(), u8("000001"));
}

// Freeing a room and a reservation: from the board's row while the main window is active,
// from the stay record otherwise; a room is freed only while it holds that stay.
TEST_F(Estadia, FreeingTheRoomAndTheReservationOfTheBoardOrOfTheRecord) {
    reservation("000001", "000001", "000001", familia);
    reservation("000002", "000002", "000002", familia);
    conn().exec(u8("UPDATE RESERVAS SET Usada = 1"));
    savedStay("000001", "000001", "000001", "000001");
    savedStay("000002", "000002", "000002", "000002");
    const qvtest::MainWindowStandIn janela;
    dm.FechaAbre(dm.QryTBRecep);
    ASSERT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8("000001")));
    dm.TBEntr.open();
    ASSERT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), u8("000002")));
    const struct {
        bool mainActive;
        const char* freed;  // the room and reservation freed
        const char* kept;
    } cases[] = {{true, "000001", "000002"}, {false, "000002", "000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainActive ? "board" : "record");
        conn().exec(u8("UPDATE RESERVAS SET Usada = 1"));
        conn().exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = "
               "APA_CODAPARTAMENTO"));
        const auto previous = qv::ui::setWindowProbe({{}, [&c] { return c.mainActive; }});
        desk().LibApart();
        desk().LibRes();
        qv::ui::setWindowProbe(previous);
        EXPECT_EQ(roomState(c.freed), u8("LIVRE/"));
        EXPECT_EQ(roomState(c.kept), u8("OCUPADO/") + u8(c.kept));
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8(c.freed), "Usada").toInt(), 0);
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8(c.kept), "Usada").toInt(), 1);
    }
    // A room that holds another stay is left alone.
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = '000050'"
           " WHERE APA_CODAPARTAMENTO = '000002'"));
    const auto previous = qv::ui::setWindowProbe({{}, [] { return false; }});
    desk().LibApart();
    qv::ui::setWindowProbe(previous);
    EXPECT_EQ(roomState("000002"), u8("OCUPADO/000050"));
}

// A reservation another workstation used or cancelled after this desk took it over stops the
// save: the user is told, nothing is written, the input stays.
TEST_F(Estadia, AReservationUsedOrCancelledElsewhereStopsTheSave) {
    booked("000001", "000001", "000001", QDate(2026, 4, 5), QTime(14, 0), QDate(2026, 4, 8),
           QTime(12, 0));
    auto other = dm.IBD.openSibling();
    for (const char* elsewhere : {"Usada = 1", "Ativa = 0"}) {
        SCOPED_TRACE(elsewhere);
        fresh();
        conn().exec(u8("UPDATE RESERVAS SET Ativa = 1, Usada = 0"));
        qv::db::Dataset& e = newStay();
        set(e, {{"ENT_CODRESERVA", u8("000001")}});
        other->exec(u8("UPDATE RESERVAS SET ") + u8(elsewhere));
        dialogs().answerMessage(mrOk);
        EXPECT_FALSE(save(e));
        EXPECT_EQ(messages(), QStringList{u8("Esta reserva foi utilizada ou cancelada em outra "
                                             "estação de trabalho.")});
        EXPECT_EQ(stays(), 0);
        EXPECT_EQ(roomState("000001"), u8("LIVRE/"));
        EXPECT_EQ(e.field(u8("ENT_CODRESERVA")).asString(), u8("000001"));
    }
}

// A reservation's typed total is kept as its own line: the copy a stay took over is not one of
// its lines.
TEST_F(Estadia, AReservationKeepsItsTypedTotalAsItsOwnLine) {
    reservation("000001", "000001", "000001", familia);
    insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")},
                        {u8("CODENTRADA"), u8("000007")},
                        {u8("VALOR"), 10},
                        {u8("TIPO"), 1}});
    qv::db::Dataset& r = dm.TBRes;
    r.open();
    ASSERT_TRUE(r.locate(u8("RES_CODRESERVA"), u8("000001")));
    desk().CalcEdit();
    ASSERT_FALSE(front().EditValorReadOnly(85));
    set(r, {{"RES_DESCACRESC", -30.0}});
    desk().syncTypedTotals(StayTwin::Reserva, u8("000001"));
    EXPECT_EQ(value(u8("SELECT group_concat(CAST(VALOR AS INTEGER) || ':' || TIPO || ':' ||"
                       " COALESCE(CODENTRADA, '-')) FROM (SELECT * FROM ACREDESC ORDER BY"
                       " CODACREDESC)"))
                  .toString(),
              u8("10:1:000007,30:0:-"));
}
