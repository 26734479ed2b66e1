// Check-in and check-out from the room board: the reservation taken over, two workstations on one
// room, the closing saved or abandoned with its totals written back, the occupation window.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/network/Notices.h"
#include "frontdesk/desk/DeskFixture.h"
#include "reports/CompReports.h"
#include "support/TableReads.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordView.h"

using namespace desktest;
using qv::db::Dataset;
using qv::db::DataSetState;

namespace {

class Checkin : public DeskCommands {
protected:
    qint64 avulso = 0;  // first package of the category by name

    void SetUp() override {
        DeskCommands::SetUp();
        guest("000003", "Carlos");
        guest("000004", "Dora");
        avulso = package("000001", 90, 2, 110, "12:00:00", 0, 0);
        conn().exec(u8("UPDATE PACOTES SET PCT_NOME = 'Avulso' WHERE PCT_CODPACOTE = ?"), {avulso});
    }
    void TearDown() override {
        desk().BeforeStayLock = nullptr;
        for (Dataset* ds : {&dm.TBEntr, &dm.TBFechEntr})
            if (ds->active() && ds->isEditing()) ds->cancel();
        DeskCommands::TearDown();
    }

    // Bruno's reservation of 101 from 20/04/2026 14:00 to 22/04/2026 12:00 with two companions,
    // a discount line and an advance line.
    void brunosReservation() {
        booked("000001", "000001", "000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
               QTime(12, 0));
        for (const char* g : {"000003", "000004"})
            insert("ACOMPANHANTES",
                   {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8(g)}});
        insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")},
                            {u8("DESCRICAO"), u8("Cortesia")},
                            {u8("VALOR"), 30},
                            {u8("TIPO"), 0}});
        insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                           {u8("DESCRICAO"), u8("Sinal")},
                           {u8("VALOR"), 100},
                           {u8("PAGO"), 1}});
    }
    QString roomState(const char* code = "000001") {
        return column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(code), "APA_SITUACAO").toString() +
               u8("/") +
               column("APARTAMENTO", "APA_CODAPARTAMENTO", u8(code), "APA_CODENTRADA").toString();
    }
    // Companions and lines as guest:stay:reservation and description:stay, in order.
    QString links() {
        return value(u8("SELECT group_concat(x, ' ') FROM (SELECT ACO_CODHOSPEDE || ':' ||"
                        " COALESCE(ACO_CODENTRADA, '-') || ':' || COALESCE(ACO_CODRESERVA, '-')"
                        " AS x FROM ACOMPANHANTES UNION ALL SELECT DESCRICAO || ':' ||"
                        " COALESCE(CODENTRADA, '-') FROM ACREDESC UNION ALL SELECT DESCRICAO ||"
                        " ':' || COALESCE(CODENTRADA, '-') FROM PAGPEND ORDER BY 1)"))
            .toString();
    }
    // The record window: `fill` runs in it; the record is then saved (true) or given up.
    void window(const char* name, std::function<bool(QDialog&)> fill) {
        dialogs().onExec(u8(name), [this, fill, name](QDialog& d) {
            const bool keep = fill(d);
            Dataset& ds = u8(name) == u8("EditRegEntr") ? dm.TBEntr : dm.TBFechEntr;
            if (!keep && ds.isEditing()) ds.cancel();
            return int(keep ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    QString checkInAt(const QDateTime& now) {
        qv::sys::Clock::setFixed(now);
        board();
        dialogs().clearShown();
        front().EntradaExecute();
        return value(u8("SELECT MAX(ENT_CODENTRADA) FROM ENTRAHOSPEDE")).toString();
    }
    static QString offer() {
        return u8(
            "Este apartamento esta reservado para Bruno entre o período de 14:00 de "
            "20/04/2026 até 12:00 de 22/04/2026. Deseja selecionar este(a) hóspede?");
    }
};

}  // namespace

// The reservation covering now is offered on a free room (also at its very end); Yes takes its
// guest, dates, package, payment and totals, and the save uses it, moves its two companions and
// copies its own two lines once with their descriptions; No leaves the room and the first package
// by name; a reservation that ended a minute ago is not offered.
TEST_F(Checkin, TheReservationCoveringNowIsOfferedAndTakenOver) {
    brunosReservation();
    const struct {
        const char* name;
        QDateTime now;
        bool offered;
        int answer;
    } cases[] = {
        {"covering, Yes", QDateTime(QDate(2026, 4, 21), QTime(10, 0)), true, mrYes},
        {"at its end, Yes", QDateTime(QDate(2026, 4, 22), QTime(12, 0)), true, mrYes},
        {"covering, No", QDateTime(QDate(2026, 4, 21), QTime(10, 0)), true, mrNo},
        {"ended a minute ago", QDateTime(QDate(2026, 4, 22), QTime(12, 1)), false, mrNo},
    };
    const QString before = links();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("DELETE FROM ACREDESC WHERE CODENTRADA IS NOT NULL"));
        conn().exec(u8("DELETE FROM PAGPEND WHERE CODENTRADA IS NOT NULL"));
        conn().exec(u8("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL"));
        conn().exec(u8("UPDATE RESERVAS SET Usada = 0"));
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        const bool takeOver = c.offered && c.answer == mrYes;
        if (c.offered) dialogs().answerMessage(c.answer);
        window("EditRegEntr", [&](QDialog&) {
            Dataset& e = dm.TBEntr;
            EXPECT_EQ(e.field(u8("ENT_CODAPARTAMENTO")).asString(), u8("000001"));
            EXPECT_EQ(e.field(u8("ENT_CODHOSPEDE")).asString(),
                      takeOver ? u8("000002") : QString());
            EXPECT_EQ(e.field(u8("ENT_CODPACOTE")).asLargeInt(), takeOver ? familia : avulso);
            if (!takeOver) return false;
            EXPECT_EQ(e.field(u8("ENT_DATAENTRADA")).asDate(), QDate(2026, 4, 20));
            EXPECT_EQ(e.field(u8("ENT_PREVISAO")).asDate(), QDate(2026, 4, 22));
            EXPECT_EQ(e.field(u8("ENT_CODFPAGTO")).asString(), u8("000001"));
            EXPECT_EQ(e.field(u8("ENT_CODRESERVA")).asString(), u8("000001"));
            EXPECT_DOUBLE_EQ(e.field(u8("ENT_DESCACRESCGERAL")).asFloat(), -30);
            EXPECT_DOUBLE_EQ(e.field(u8("ENT_PAGADIANT")).asFloat(), 100);
            return true;
        });
        const QString code = checkInAt(c.now);
        EXPECT_EQ(messages().contains(offer()), c.offered);
        EXPECT_FALSE(dm.TBEntr.active());
        EXPECT_FALSE(dm.IBD.inTransaction());
        if (!takeOver) {
            EXPECT_TRUE(code.isEmpty());
            EXPECT_EQ(links(), before);
            EXPECT_EQ(roomState(), u8("LIVRE/"));
            continue;
        }
        ASSERT_FALSE(code.isEmpty());
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", u8("000001"), "Usada").toInt(), 1);
        EXPECT_EQ(roomState(), u8("OCUPADO/") + code);
        EXPECT_EQ(links(), u8("000003:%1:000001 000004:%1:000001 Cortesia:- Cortesia:%1 Sinal:- "
                              "Sinal:%1")
                               .arg(code));
    }
}

// Among thousands of past reservations and guests, the reservation of a room is offered by its
// own rows alone, whether it is the oldest, one in the middle or the newest of the file.
TEST_F(Checkin, TheOfferReadsTheRoomsReservationAloneAmongYearsOfThem) {
    room("000003", "103");
    room("000004", "104");
    const auto past = [this](int from, int count) {
        conn().exec(u8("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                       " INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO)"
                       " SELECT printf('F%05d', i), 'Antigo ' || i, 0 FROM n"),
                    {from, from + count - 1});
        conn().exec(u8("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                       " INSERT INTO RESERVAS (RES_CODRESERVA, RES_CODAPARTAMENTO, RES_CODHOSPEDE,"
                       " RES_CODFPAGTO, RES_DATAENTRADA, RES_HORAENTRADA, RES_DATASAIDA,"
                       " RES_HORAPREVISAO, Ativa, Usada) SELECT printf('F%05d', i), '000002',"
                       " printf('F%05d', i), '000001', date('2019-01-01', '+' || (i % 2000) ||"
                       " ' days'), '14:00:00', date('2019-01-03', '+' || (i % 2000) || ' days'),"
                       " '12:00:00', 1, 1 FROM n"),
                    {from, from + count - 1});
    };
    const struct {
        const char* where;
        const char* room;
        const char* reservation;
        const char* guest;
        const char* name;
    } cases[] = {
        {"oldest", "000001", "000101", "000101", "Bruno"},
        {"in the middle", "000003", "000102", "000102", "Carla"},
        {"newest", "000004", "000103", "000103", "Diego"},
    };
    const auto booking = [&](int i) {
        guest(cases[i].guest, cases[i].name);
        booked(cases[i].reservation, cases[i].room, cases[i].guest, QDate(2026, 4, 20),
               QTime(14, 0), QDate(2026, 4, 22), QTime(12, 0));
    };
    booking(0);
    past(1, 1500);
    booking(1);
    past(1501, 1500);
    booking(2);

    const QDateTime now(QDate(2026, 4, 21), QTime(10, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        qv::sys::Clock::setFixed(now);
        board(c.room);
        dialogs().clearShown();
        dialogs().answerMessage(mrYes);
        window("EditRegEntr", [&](QDialog&) {
            EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODRESERVA")).asString(), u8(c.reservation));
            EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODHOSPEDE")).asString(), u8(c.guest));
            return false;
        });
        int rows = 0, scanSteps = 0;
        {
            const qvtest::TableReads reads(conn().handle(), {u8("RESERVAS"), u8("HOSPEDE")});
            front().EntradaExecute();
            rows = reads.rows;
            scanSteps = reads.scanSteps;
        }
        EXPECT_TRUE(messages().contains(
            u8("Este apartamento esta reservado para %1 entre o período de 14:00 de 20/04/2026 "
               "até 12:00 de 22/04/2026. Deseja selecionar este(a) hóspede?")
                .arg(u8(c.name))));
        // The first pages of the windows' tables and the records themselves: never the rows
        // before the record (1,500 of each table in the middle, 3,000 for the newest).
        EXPECT_LE(rows, 1000);
        EXPECT_LE(scanSteps, 1000);
    }
}

// Abandoning a take-over gives the reservation back its companions and lines exactly, leaves no
// provisional key, nothing a stay saved next inherits; a second take-over copies each line once.
// A companion another workstation's window holds stays with it.
TEST_F(Checkin, AnAbandonedTakeOverLeavesTheReservationAsItWas) {
    brunosReservation();
    const QDateTime now(QDate(2026, 4, 21), QTime(10, 0));
    conn().exec(
        u8("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = '~OTHR1' WHERE ACO_CODHOSPEDE ="
           " '000004'"));
    const QString held = links();
    dialogs().answerMessage(mrYes);
    window("EditRegEntr", [](QDialog&) { return false; });
    EXPECT_TRUE(checkInAt(now).isEmpty());
    EXPECT_EQ(links(), held);
    conn().exec(u8("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL"));

    const QString before = links();
    dialogs().answerMessage(mrYes);
    window("EditRegEntr", [](QDialog&) { return false; });
    EXPECT_TRUE(checkInAt(now).isEmpty());
    EXPECT_EQ(links(), before);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACOMPANHANTES WHERE ACO_CODENTRADA LIKE '~%'")), 0);

    // The other workstation's next stay, in 102.
    Dataset& next = newStay("000002", "000003");
    ASSERT_TRUE(save(next));
    next.close();
    EXPECT_EQ(links(), before);

    dialogs().answerMessage(mrYes);
    window("EditRegEntr", [](QDialog&) { return true; });
    const QString code = checkInAt(now);
    EXPECT_EQ(
        links(),
        u8("000003:%1:000001 000004:%1:000001 Cortesia:- Cortesia:%1 Sinal:- Sinal:%1").arg(code));
}

// An occupied room opens its stay with the consumption another workstation added meanwhile.
TEST_F(Checkin, AnOccupiedRoomOpensItsStayWithItsLinesOfNow) {
    savedStay("000001", "000001", "000001");
    auto other = dm.IBD.openSibling();
    dmtest::insertRow(*other, u8("BAR"),
                      {{u8("BAR_CONTROLE"), 1},
                       {u8("BAR_CODENTRADA"), u8("000001")},
                       {u8("BAR_CODPRODUTO"), u8("000001")},
                       {u8("BAR_DATA"), u8("2026-04-05")},
                       {u8("BAR_QUANTIDADE"), 2},
                       {u8("BAR_VALORUNITARIO"), 17.5},
                       {u8("BAR_VALORTOTAL"), 35}});
    bool shown = false;
    window("EditRegEntr", [&](QDialog& d) {
        shown = true;
        EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODENTRADA")).asString(), u8("000001"));
        EXPECT_DOUBLE_EQ(dm.TBEntr.field(u8("ENT_TOTALBAR")).asFloat(), 35);
        EXPECT_NE(qv::records::editorFor(d, u8("ENT_TOTALBAR")), nullptr);
        return false;
    });
    checkInAt(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
    EXPECT_TRUE(shown);
}

// Both workstations check in free 101 at once: the other one locks first, this window stays open
// with the occupied message and its input, and exactly one stay holds 101.
TEST_F(Checkin, TwoWorkstationsCheckingInOneRoom) {
    auto other = dm.IBD.openSibling();
    desk().BeforeStayLock = [&] {
        dmtest::insertRow(*other, u8("ENTRAHOSPEDE"),
                          {{u8("ENT_CODENTRADA"), u8("000099")},
                           {u8("ENT_CODAPARTAMENTO"), u8("000001")},
                           {u8("ENT_CODHOSPEDE"), u8("000002")},
                           {u8("ENT_PREVISAO"), u8("2026-04-07")}});
        other->exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = "
               "'000099' WHERE APA_CODAPARTAMENTO = '000001'"));
    };
    window("EditRegEntr", [&](QDialog& d) {
        set(dm.TBEntr, {{"ENT_CODHOSPEDE", u8("000001")},
                        {"ENT_CODFPAGTO", u8("000001")},
                        {"ENT_PREVISAO", QDate(2026, 4, 8)}});
        dialogs().answerMessage(mrOk);
        d.done(QDialog::Accepted);
        EXPECT_EQ(dm.TBEntr.state(), DataSetState::Insert);
        EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODHOSPEDE")).asString(), u8("000001"));
        EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODAPARTAMENTO")).asString(), u8("000001"));
        return false;
    });
    checkInAt(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(
        messages().last().startsWith(u8("O apartamento selecionado está ocupado por Bruno")));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(roomState(), u8("OCUPADO/000099"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Another workstation books 101 for Bruno between this check-in's validation and its save's lock:
// the save reads the room's reservations again inside the lock and refuses with the clash
// message, writing nothing; a reservation that does not meet the stay lets it save.
TEST_F(Checkin, AReservationBookedBeforeTheLockRefusesTheCheckIn) {
    auto other = dm.IBD.openSibling();
    const struct {
        const char* name;
        const char* from;
        const char* to;
        bool refused;
    } cases[] = {
        {"the same nights", "2026-04-05", "2026-04-08", true},
        {"one night shared", "2026-04-07", "2026-04-10", true},
        {"after the stay", "2026-04-09", "2026-04-11", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("DELETE FROM RESERVAS"));
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        desk().BeforeStayLock = [&] {
            dmtest::insertRow(*other, u8("RESERVAS"),
                              {{u8("RES_CODRESERVA"), u8("000099")},
                               {u8("RES_CODAPARTAMENTO"), u8("000001")},
                               {u8("RES_CODHOSPEDE"), u8("000002")},
                               {u8("RES_CODFPAGTO"), u8("000001")},
                               {u8("RES_DATAENTRADA"), u8(c.from)},
                               {u8("RES_HORAENTRADA"), u8("14:00:00")},
                               {u8("RES_DATASAIDA"), u8(c.to)},
                               {u8("RES_HORAPREVISAO"), u8("12:00:00")},
                               {u8("Ativa"), 1},
                               {u8("Usada"), 0}});
        };
        window("EditRegEntr", [&](QDialog& d) {
            set(dm.TBEntr, {{"ENT_CODHOSPEDE", u8("000001")},
                            {"ENT_CODFPAGTO", u8("000001")},
                            {"ENT_PREVISAO", QDate(2026, 4, 8)},
                            {"ENT_HORAPREVISAO", QTime(12, 0)}});
            dialogs().answerMessage(mrOk);
            d.done(QDialog::Accepted);
            EXPECT_EQ(dm.TBEntr.state(), c.refused ? DataSetState::Insert : DataSetState::Browse);
            return false;
        });
        checkInAt(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
        desk().BeforeStayLock = nullptr;
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), c.refused ? 0 : 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE Usada = 0")), 1);
        EXPECT_EQ(roomState(), c.refused ? u8("LIVRE/") : u8("OCUPADO/000001"));
        if (c.refused) {
            ASSERT_FALSE(messages().isEmpty());
            EXPECT_TRUE(messages().last().startsWith(
                u8("É impossível realizar esta operação pois o apartamento ")));
            EXPECT_TRUE(messages().last().contains(
                u8(" está reservado para Bruno no período de 14:00 de %1 até 12:00 de %2!")
                    .arg(QDate::fromString(u8(c.from), Qt::ISODate).toString(u8("dd/MM/yyyy")),
                         QDate::fromString(u8(c.to), Qt::ISODate).toString(u8("dd/MM/yyyy")))))
                << messages().last().toStdString();
        }
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// A reservation whose two pending lines add past the money limit: each check-in taking it over is
// refused with the field's range and leaves none of the copied lines (nor a companion) under the
// stay's provisional key.
TEST_F(Checkin, ARefusedTakeOverLeavesNoCopiedLine) {
    brunosReservation();
    for (int i = 0; i < 2; ++i)
        insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                           {u8("DESCRICAO"), u8("Grande %1").arg(i)},
                           {u8("VALOR"), 600000000},
                           {u8("PAGO"), 0}});
    const QString before = links();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dialogs().answerMessage(mrYes);  // the reservation offered
        dialogs().answerMessage(mrOk);   // the refusal
        window("EditRegEntr", [&](QDialog& d) {
            d.done(QDialog::Accepted);
            EXPECT_EQ(dm.TBEntr.state(), DataSetState::Insert);
            return false;
        });
        EXPECT_TRUE(checkInAt(QDateTime(QDate(2026, 4, 21), QTime(10, 0))).isEmpty());
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_TRUE(messages().last().contains(u8("\"Pendências\"")))
            << messages().last().toStdString();
        EXPECT_FALSE(dm.TBEntr.active() && dm.TBEntr.isEditing());
        EXPECT_EQ(links(), before);
        EXPECT_EQ(rows(u8("SELECT (SELECT COUNT(*) FROM PAGPEND WHERE CODENTRADA IS NOT NULL) +"
                          " (SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA IS NOT NULL)")),
                  0);
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// Check-out of 101: the exit is the moment the window opened. Yes saves it, frees 101 and asks
// for the stay reports once; No keeps the stay open in 101 and asks for nothing.
TEST_F(Checkin, CheckOutSavedOrAbandoned) {
    CompReports& reports = qv::part<CompReports>();
    for (const int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        savedStay("000001", "000001", "000001");
        const int calls = reports.RelatGeralRecepOPCCalls;
        const QDateTime opened(QDate(2026, 4, 5), QTime(9, 0));
        qv::sys::Clock::setFixed(opened);
        board();
        window("EditRegFechEntr", [&](QDialog&) {
            qv::sys::Clock::setFixed(opened.addSecs(600));
            dialogs().answerMessage(answer);
            return true;
        });
        if (answer == mrYes) dialogs().answerChoice(std::nullopt);  // the stay reports
        front().FechamentoExecute();
        EXPECT_TRUE(messages().contains(u8("Deseja gravar o fechamento desta hospedagem?")));
        const QVariant exit = column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"),
                                     "ENT_DATASAIDA || ' ' || ENT_HORASAIDA");
        if (answer == mrYes) {
            EXPECT_TRUE(exit.toString().startsWith(u8("2026-04-05 09:00:00")))
                << exit.toString().toStdString();
            EXPECT_EQ(roomState(), u8("LIVRE/"));
            EXPECT_EQ(reports.RelatGeralRecepOPCCalls, calls + 1);
            EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no \"Fechamento de "
                                        "Hospedagem\" no código de entrada: 000001") +
                                     suffix()));
        } else {
            EXPECT_TRUE(exit.isNull());
            EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
            EXPECT_EQ(reports.RelatGeralRecepOPCCalls, calls);
        }
        EXPECT_FALSE(dm.TBFechEntr.active());
        EXPECT_FALSE(dm.IBD.inTransaction());
        dialogs().clearShown();
    }
}

// The question that follows the check-out window's closing answers Enter with what the clerk
// closed it with: after Cancel (or Esc, or the close box) the stay stays open; after OK, or Yes
// chosen by hand, it is closed.
TEST_F(Checkin, EnterAfterACancelledCheckOutKeepsTheStayOpen) {
    const struct {
        const char* name;
        int closedWith;  // the window's result
        bool enter;      // Enter on the question, else Yes
        bool closed;
    } cases[] = {
        {"Cancel, Enter", QDialog::Rejected, true, false},
        {"OK, Enter", QDialog::Accepted, true, true},
        {"Cancel, Yes", QDialog::Rejected, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        savedStay("000001", "000001", "000001");
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
        board();
        dialogs().clearShown();
        dialogs().onExec(u8("EditRegFechEntr"), [&](QDialog&) {
            if (c.enter)
                dialogs().pressEnter(u8("GravarFechamento"));
            else
                dialogs().answerMessage(u8("GravarFechamento"), mrYes);
            return c.closedWith;
        });
        if (c.closed) dialogs().answerChoice(std::nullopt);  // the stay reports
        front().FechamentoExecute();
        EXPECT_EQ(messages(), QStringList{u8("Deseja gravar o fechamento desta hospedagem?")});
        const QVariant exit =
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA");
        EXPECT_EQ(exit.isNull(), !c.closed);
        EXPECT_EQ(roomState(), c.closed ? u8("LIVRE/") : u8("OCUPADO/000001"));
        EXPECT_FALSE(dm.TBFechEntr.active());
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}

// A free room and a user without the right get their notice and no window.
TEST_F(Checkin, CheckOutRefusedWithoutAStayOrTheRight) {
    savedStay("000001", "000001", "000001");
    const struct {
        const char* name;
        const char* room;
        bool right;
        const char* message;
    } cases[] = {
        {"free room", "000002", true,
         "Não é possível realizar esta operação porque o apartamento está vazio."},
        {"no right", "000001", false, "Usuário não autorizado, acesso negado!"},
    };
    dialogs().onExec(u8("EditRegFechEntr"), [](QDialog&) {
        ADD_FAILURE() << "no window expected";
        return int(QDialog::Rejected);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        semDireito = c.right ? QStringList{} : QStringList{u8("MCheckOut")};
        board(c.room);
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        front().FechamentoExecute();
        EXPECT_EQ(messages(), QStringList{u8(c.message)});
        EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
    }
}

// Totals recomputed in the check-out window from lines another workstation added, then No: the
// open stay keeps the new consumption and advances, its amount paid as it was, its grand total
// and amount due in step.
TEST_F(Checkin, AnAbandonedClosingKeepsTheTotalsItRecomputed) {
    savedStay("000001", "000001", "000001");
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 50 WHERE ENT_CODENTRADA = '000001'"));
    board();
    auto other = dm.IBD.openSibling();
    window("EditRegFechEntr", [&](QDialog&) {
        dmtest::insertRow(*other, u8("BAR"),
                          {{u8("BAR_CONTROLE"), 1},
                           {u8("BAR_CODENTRADA"), u8("000001")},
                           {u8("BAR_CODPRODUTO"), u8("000001")},
                           {u8("BAR_DATA"), u8("2026-04-05")},
                           {u8("BAR_QUANTIDADE"), 1},
                           {u8("BAR_VALORUNITARIO"), 35},
                           {u8("BAR_VALORTOTAL"), 35}});
        dmtest::insertRow(*other, u8("PAGPEND"),
                          {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 80}, {u8("PAGO"), 1}});
        dialogs().onEveryExec([](QDialog&) { return int(QDialog::Rejected); });
        front().EditValorButtonClick(31);
        front().EditValorButtonClick(133);
        dialogs().onEveryExec(nullptr);
        dialogs().answerMessage(mrNo);
        return true;
    });
    front().FechamentoExecute();
    const auto stay = [&](const char* col) {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), col).toDouble();
    };
    EXPECT_TRUE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_DOUBLE_EQ(stay("ENT_TOTALBAR"), 35);
    EXPECT_DOUBLE_EQ(stay("ENT_PAGADIANT"), 80);
    EXPECT_DOUBLE_EQ(stay("ENT_TOTALPAGO"), 50);
    EXPECT_DOUBLE_EQ(stay("ENT_TOTALGERAL"),
                     stay("ENT_SUBTOTAL") + stay("ENT_TOTALEXTRAS") + 35 - 80);
    EXPECT_GT(stay("ENT_SUBTOTAL"), 0);
    EXPECT_DOUBLE_EQ(stay("ENT_PENDENCIAS"), stay("ENT_TOTALGERAL") - 50);
    EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
}

// A closing that cannot be saved leaves the stay open in its room: a fault after the room was
// released, an exit before the entry, the stay changed meanwhile by another workstation. Editing
// a past closing never changes a room.
TEST_F(Checkin, AClosingSavedWhollyOrNotAtAll) {
    auto other = dm.IBD.openSibling();
    const struct {
        const char* name;
        const char* trigger;    // raised on the stay's write
        QDate exitDate;         // typed into the window
        const char* elsewhere;  // run by another workstation while the window is open
        const char* message;
    } cases[] = {
        {"fault after the release",
         "CREATE TRIGGER falha BEFORE UPDATE ON ENTRAHOSPEDE BEGIN SELECT RAISE(ABORT, 'falha'); "
         "END",
         QDate(2026, 4, 5), nullptr, nullptr},
        {"exit before entry", nullptr, QDate(2024, 2, 1), nullptr,
         "A data e a hora de saída não podem ser anteriores à entrada."},
        {"changed elsewhere", nullptr, QDate(2026, 4, 5),
         "UPDATE ENTRAHOSPEDE SET ENT_QTDADULTOS = 3 WHERE ENT_CODENTRADA = '000001'", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DROP TRIGGER IF EXISTS falha"));
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        savedStay("000001", "000001", "000001");
        if (c.trigger) conn().exec(u8(c.trigger));
        board();
        dialogs().clearShown();
        window("EditRegFechEntr", [&](QDialog& d) {
            set(dm.TBFechEntr, {{"ENT_DATASAIDA", c.exitDate}});
            if (c.elsewhere) other->exec(u8(c.elsewhere));
            dialogs().answerMessage(mrYes);  // save
            dialogs().answerMessage(mrOk);   // the refusal
            d.done(QDialog::Accepted);
            EXPECT_EQ(dm.TBFechEntr.state(), DataSetState::Edit);
            EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
            dialogs().answerMessage(mrNo);
            return true;
        });
        front().FechamentoExecute();
        if (c.message) {
            EXPECT_TRUE(messages().contains(u8(c.message)));
        }
        EXPECT_EQ(messages().size(), 3);  // save?, the refusal, save?
        EXPECT_TRUE(
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
        EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    conn().exec(u8("DROP TRIGGER IF EXISTS falha"));

    // A past closing of 101 edited while 101 holds another stay.
    stay("000002", "000001", "000002", "10:00:00", familia);
    dm.TBFechEntr.open();
    ASSERT_TRUE(dm.TBFechEntr.locate(u8("ENT_CODENTRADA"), u8("000002")));
    set(dm.TBFechEntr, {{"ENT_QTDPAGANTES", 1}});
    EXPECT_TRUE(save(dm.TBFechEntr));
    dm.TBFechEntr.close();
    EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
}

// The daily value typed as 80 in the check-out of a three-daily stay prices the dailies at 240,
// and the grand total follows.
TEST_F(Checkin, ADailyValueTypedInTheCheckOut) {
    savedStay("000001", "000001", "000001");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-02', ENT_HORAENTRADA ="
           " '14:00:00' WHERE ENT_CODENTRADA = '000001'"));
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 4, 5), QTime(11, 0)));
    board();
    double grandAt120 = 0;
    window("EditRegFechEntr", [&](QDialog&) {
        Dataset& f = dm.TBFechEntr;
        EXPECT_EQ(f.field(u8("ENT_QTDDIARIA")).asInteger(), 3);
        grandAt120 = f.field(u8("ENT_TOTALGERAL")).asFloat();
        set(f, {{"ENT_VALORDIARIA", 80.0}});
        dialogs().answerMessage(mrYes);
        return true;
    });
    dialogs().answerChoice(std::nullopt);
    front().FechamentoExecute();
    const auto stay = [&](const char* col) {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), col).toDouble();
    };
    EXPECT_DOUBLE_EQ(stay("ENT_TOTALDIARIA"), 240);
    EXPECT_DOUBLE_EQ(stay("ENT_TOTALGERAL"), grandAt120 - 3 * 40);
}

// Counts of people typed in the check-in window: beyond their bounds (adults 1..999, children
// 0..999) refused with the field's own message and the value before kept; within them stored, as
// the file reads back after OK.
TEST_F(Checkin, CountsOfPeopleAreBoundedAsTyped) {
    const struct {
        const char* field;
        const char* typed;
        const char* told;  // empty: taken
    } cases[] = {
        {"ENT_QTDADULTOS", "100000000000000000000",
         "O valor do campo \"Adultos\" deve estar entre 1 e 999."},
        {"ENT_QTDADULTOS", "999999999999999999",
         "O valor do campo \"Adultos\" deve estar entre 1 e 999."},
        {"ENT_QTDADULTOS", "1000", "O valor do campo \"Adultos\" deve estar entre 1 e 999."},
        {"ENT_QTDADULTOS", "0", "O valor do campo \"Adultos\" deve estar entre 1 e 999."},
        {"ENT_QTDCRIANCAS", "1000", "O valor do campo \"Crianças\" deve estar entre 0 e 999."},
        {"ENT_QTDADULTOS", "2", ""},
        {"ENT_QTDCRIANCAS", "3", ""},
    };
    window("EditRegEntr", [&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        dialogs().allowUnanswered(true);  // every message is read below
        set(dm.TBEntr, {{"ENT_CODHOSPEDE", u8("000003")}, {"ENT_CODFPAGTO", u8("000001")}});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed);
            auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8(c.field)));
            if (!edit) {
                ADD_FAILURE() << "no editor";
                return false;
            }
            const QVariant before = dm.TBEntr.field(u8(c.field)).value();
            dialogs().clearShown();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, u8(c.typed));
            QTest::keyClick(edit, Qt::Key_Tab);
            const QStringList told = dialogs().messagesShown();
            if (*c.told == 0) {
                EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(u8("|")));
                EXPECT_EQ(dm.TBEntr.field(u8(c.field)).asString(), u8(c.typed));
            } else {
                EXPECT_EQ(told, QStringList{u8(c.told)});
                EXPECT_EQ(dm.TBEntr.field(u8(c.field)).value(), before);
            }
        }
        return true;
    });
    const QString code = checkInAt(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
    ASSERT_FALSE(code.isEmpty()) << qPrintable(messages().join(u8("|")));
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", code, "ENT_QTDADULTOS").toInt(), 2);
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", code, "ENT_QTDCRIANCAS").toInt(), 3);
}

// The amount paid typed in the check-in window is read whole: a negative one, one with more
// cents than money has or with its thousands after the decimal comma is refused naming "Pago",
// the amount before kept; a well-formed one is taken as meant and stored.
TEST_F(Checkin, ThePaidAmountIsReadWholeAsTyped) {
    const struct {
        const char* typed;
        double taken;  // < 0: refused
    } cases[] = {
        {"-25,00", -1},   {"1.234.567,891", -1}, {"1,234.56", -1},
        {"1.250.75", -1}, {"1.234,56", 1234.56},
    };
    window("EditRegEntr", [&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        dialogs().allowUnanswered(true);  // every message is read below
        set(dm.TBEntr, {{"ENT_CODHOSPEDE", u8("000003")}, {"ENT_CODFPAGTO", u8("000001")}});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("ENT_TOTALPAGO")));
            if (!edit) {
                ADD_FAILURE() << "no editor";
                return false;
            }
            const double before = dm.TBEntr.field(u8("ENT_TOTALPAGO")).asFloat();
            dialogs().clearShown();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, u8(c.typed));
            QTest::keyClick(edit, Qt::Key_Tab);
            const QStringList told = dialogs().messagesShown();
            if (c.taken >= 0) {
                EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(u8("|")));
                EXPECT_DOUBLE_EQ(dm.TBEntr.field(u8("ENT_TOTALPAGO")).asFloat(), c.taken);
            } else {
                EXPECT_EQ(told.size(), 1) << qPrintable(told.join(u8("|")));
                EXPECT_TRUE(!told.isEmpty() && told.front().contains(u8("Pago")))
                    << qPrintable(told.join(u8("|")));
                EXPECT_DOUBLE_EQ(dm.TBEntr.field(u8("ENT_TOTALPAGO")).asFloat(), before);
            }
        }
        return true;
    });
    const QString code = checkInAt(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
    ASSERT_FALSE(code.isEmpty()) << qPrintable(messages().join(u8("|")));
    EXPECT_DOUBLE_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", code, "ENT_TOTALPAGO").toDouble(),
                     1234.56);
}

// Esc with "Adults" typed beyond its limits: the limits are told once and the count before comes
// back; the next Esc asks the one question to give the changes up, and nothing is stored.
TEST_F(Checkin, EscWithAnAdultsCountBeyondItsLimitsTellsOnceAndLeaves) {
    bool shownAfter = true;
    QStringList first, second;
    dialogs().onExec(u8("EditRegEntr"), [&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        dialogs().allowUnanswered(true);
        set(dm.TBEntr, {{"ENT_CODHOSPEDE", u8("000003")}, {"ENT_CODFPAGTO", u8("000001")}});
        auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, u8("ENT_QTDADULTOS")));
        if (!edit) {
            ADD_FAILURE() << "no editor";
            return int(QDialog::Rejected);
        }
        const QVariant before = dm.TBEntr.field(u8("ENT_QTDADULTOS")).value();
        dialogs().clearShown();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, u8("99999"));
        QTest::keyClick(edit, Qt::Key_Escape);
        first = dialogs().messagesShown();
        EXPECT_TRUE(d.isVisible()) << "told: the window stays";
        EXPECT_EQ(dm.TBEntr.field(u8("ENT_QTDADULTOS")).value(), before);
        EXPECT_EQ(edit->text(), before.toString());
        dialogs().clearShown();
        dialogs().answerMessage(qv::dlg::Yes);  // "cancel the changes?": yes, the stay is given up
        QTest::keyClick(edit, Qt::Key_Escape);
        second = dialogs().messagesShown();
        dialogs().dropAnswers();
        shownAfter = d.isVisible();
        if (dm.TBEntr.isEditing()) dm.TBEntr.cancel();
        return int(QDialog::Rejected);
    });
    const QString stays = value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toString();
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
    board();
    dialogs().clearShown();
    front().EntradaExecute();
    ASSERT_EQ(first.size(), 1) << qPrintable(first.join(u8("|")));
    EXPECT_EQ(first.front(), u8("O valor do campo \"Adultos\" deve estar entre 1 e 999."));
    EXPECT_EQ(second, QStringList{u8("Deseja cancelar as alterações efetuadas no registro?")});
    EXPECT_FALSE(shownAfter) << "the second Esc leaves";
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")).toString(), stays);
}

// The occupation grid's colours: the last matching rule wins.
TEST_F(Checkin, TheOccupationColours) {
    using Row = CompFrontDesk::RecepRow;
    const struct {
        const char* name;
        Row row;
        QColor colour;
    } cases[] = {
        {"occupied past its exit", {u8("OCUPADO"), 1, 7, u8("Ana")}, QColor(0xFF, 0x9B, 0x9B)},
        {"occupied", {u8("OCUPADO"), 5, 0, u8("Ana")}, QColor(0xE3, 0xC9, 0xB9)},
        {"free being cleaned", {u8("LIVRE"), 4, 0, u8("EM MANUTENÇÃO")}, QColor(0xFF, 0xFF, 0xB3)},
        {"reserved", {u8("LIVRE"), 2, 0, u8("RESERVADO")}, QColor(0xFF, 0xDD, 0xBB)},
        {"reserved being cleaned", {u8("LIVRE"), 4, 0, u8("RESERVADO")}, QColor(0xFF, 0xDD, 0xBB)},
        {"free", {u8("LIVRE"), 0, 0, u8("LIVRE")}, QColor(0xD5, 0xFF, 0xFF)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompFrontDesk::RecepDBGridDrawDataCell(c.row), c.colour) << c.name;
}

// The occupation window's buttons run the check-in or the check-out of the highlighted room.
TEST_F(Checkin, TheOccupationWindowWorksOnTheHighlightedRoom) {
    savedStay("000001", "000001", "000001");
    const struct {
        const char* room;
        int button;
        const char* caption;
        const char* window;
    } cases[] = {{"000002", 1, "Ch&eck In", "EditRegEntr"},
                 {"000001", 2, "Check O&ut", "EditRegFechEntr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        board("000002");
        QString room;
        window(c.window, [&](QDialog&) {
            const Dataset& ds = u8(c.window) == u8("EditRegEntr") ? dm.TBEntr : dm.TBFechEntr;
            room = ds.field(u8("ENT_CODAPARTAMENTO")).asString();
            if (u8(c.window) == u8("EditRegFechEntr")) dialogs().answerMessage(mrNo);
            return u8(c.window) == u8("EditRegFechEntr");
        });
        dialogs().onExec(u8("BuscRecepEntr"), [&](QDialog& d) {
            EXPECT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8(c.room)));
            auto* dlg = qobject_cast<qv::records::TwwLookupDlg*>(&d);
            EXPECT_EQ(dlg->userButton(c.button)->text(), u8(c.caption));
            dlg->userButton(c.button)->click();
            return int(QDialog::Rejected);
        });
        front().OcupacaoExecute();
        EXPECT_EQ(room, u8(c.room));
    }
    EXPECT_TRUE(
        log.contains(u8("0:Acessou o ítem \"Recepção/Ocupação\" no menu \"Movimentação\""
                        " o usuário: joao nome: João Silva")));
    EXPECT_EQ(roomState(), u8("OCUPADO/000001"));
}

// The package "+" with no room chosen tells the user, then opens the room picker.
TEST_F(Checkin, ThePackagePlusWithoutARoom) {
    dm.TBEntr.open();
    dm.QryApart.open();
    dm.TBEntr.append();
    dialogs().answerMessage(mrOk);
    dialogs().onExec(u8("BuscApart"), [&](QDialog&) {
        EXPECT_TRUE(dm.QryApart.locate(u8("APA_CODAPARTAMENTO"), u8("000002")));
        return int(QDialog::Accepted);
    });
    front().DockPacoteButtonClick();
    EXPECT_EQ(messages(), QStringList{u8("Selecione o quarto/apartamento antes de adicionar "
                                         "pacotes de preços.")});
    EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODAPARTAMENTO")).asString(), u8("000002"));
}

// The check-in and check-out windows: their labels, the docked "+" buttons and combos, handed
// back to the operations form when the window goes.
TEST_F(Checkin, TheWindowsShowTheirFieldsAndDockTheirButtons) {
    savedStay("000001", "000001", "000001");
    const struct {
        const char* window;
        const char* field;
        const char* label;
    } cases[] = {
        {"EditRegEntr", "ENT_TOTALBAR", "Total/Consumo"},
        {"EditRegEntr", "ENT_TOTALHORAS", "Total de Horas"},
        {"EditRegFechEntr", "ENT_TOTALHORAS", "Total/Hotas"},
        {"EditRegFechEntr", "ENT_HORASAIDA", "Hora/Saída"},
    };
    CompRecords& janelas = qv::part<CompRecords>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field);
        board();
        bool shown = false;
        window(c.window, [&](QDialog& d) {
            shown = true;
            auto* label = qobject_cast<QLabel*>(qv::records::labelFor(d, u8(c.field)));
            EXPECT_TRUE(label && label->text() == u8(c.label));
            for (const char* plus : {"DockHospButton", "DockPacoteButton", "DockFPgtoButton"})
                EXPECT_TRUE(d.isAncestorOf(janelas.LentControl(u8(plus)))) << plus;
            EXPECT_NE(d.findChild<QWidget*>(u8("DockPacote")), nullptr);
            EXPECT_NE(d.findChild<QWidget*>(u8("DockFPgto")), nullptr);
            if (u8(c.window) == u8("EditRegFechEntr")) dialogs().answerMessage(mrNo);
            return u8(c.window) == u8("EditRegFechEntr");
        });
        if (u8(c.window) == u8("EditRegEntr"))
            front().EntradaExecute();
        else
            front().FechamentoExecute();
        EXPECT_TRUE(shown);
        for (const char* plus : {"DockHospButton", "DockPacoteButton", "DockFPgtoButton"})
            EXPECT_EQ(janelas.LentControl(u8(plus))->parent(), nullptr) << plus;
    }
}
