// A window is a draft, the file is the truth: each desk command, when the other desk (a process
// of its own) closed, cancelled or moved the stay, or took the reservation over, while this desk's
// window was open or its board was old, is refused with what changed and writes nothing; with no
// interference it saves. Every case ends with the file consistent.
#include <QDialog>
#include <functional>

#include "frontdesk/race/RaceFixture.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"

using namespace racetest;
using qv::db::Dataset;

namespace {

using Comando = void (CompFrontDesk::*)();

const char* const kClosed = "Esta hospedagem foi encerrada em outra estação.";
const char* const kCancelled = "Esta hospedagem foi cancelada em outra estação.";
const char* const kMoved = "Esta hospedagem mudou de apartamento em outra estação.";

enum class Meanwhile { Nothing, CheckedOut, Cancelled, Moved, TookOver };

class Refusals : public TwoDesks {
protected:
    // A fresh hotel: Ana's open stay 000001 in 101 with its totals, 102 free, Bruno's
    // reservation 000001 of 102 covering now with a companion and an advance, full stock.
    void fresh() {
        for (const char* table : {"BAR", "LIGACAO", "ACREDESC", "PAGPEND", "ENTRAHOSPEDE",
                                  "ESTQPROD", "MVTOPROD", "ACOMPANHANTES", "RESERVAS"})
            conn().exec(u8("DELETE FROM ") + u8(table));
        conn().exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL,"
               " APA_MANUTENCAO = 0"));
        conn().exec(u8("UPDATE ACADPROD SET SALDO_ATU = 100"));
        conn().exec(u8("UPDATE PRODUTO SET PRO_ESTOQATUAL = 100"));
        savedStay("000001", "000001", "000001");
        storeTotals("000001");
        booked("000001", "000002", "000002", QDate(2026, 4, 5), QTime(8, 0), QDate(2026, 4, 7),
               QTime(12, 0));
        insert("ACOMPANHANTES",
               {{u8("ACO_CODRESERVA"), u8("000001")}, {u8("ACO_CODHOSPEDE"), u8("000001")}});
        insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                           {u8("DESCRICAO"), u8("Sinal")},
                           {u8("VALOR"), 100},
                           {u8("PAGO"), 1}});
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }

    void interfere(Meanwhile m) {
        switch (m) {
            case Meanwhile::Nothing:
                return;
            case Meanwhile::CheckedOut:
                other({u8("checkout"), u8("000001")});
                break;
            case Meanwhile::Cancelled:
                other({u8("cancel"), u8("000001")});
                break;
            case Meanwhile::Moved:
                other({u8("move"), u8("000001"), u8("000002")});
                break;
            case Meanwhile::TookOver:
                other({u8("checkin"), u8("000002"), u8("000002")});
                break;
        }
    }

    // Every row a desk command may write, as text.
    QString fingerprint() {
        return qvtest::rowsAsText(
            conn(),
            {"SELECT * FROM BAR", "SELECT * FROM LIGACAO", "SELECT * FROM ACREDESC",
             "SELECT * FROM PAGPEND", "SELECT * FROM ENTRAHOSPEDE", "SELECT * FROM ESTQPROD",
             "SELECT * FROM ACOMPANHANTES", "SELECT * FROM RESERVAS",
             "SELECT APA_CODAPARTAMENTO, APA_SITUACAO, APA_CODENTRADA, APA_MANUTENCAO"
             " FROM APARTAMENTO",
             "SELECT CODIGO, SALDO_ATU FROM ACADPROD"});
    }
};

// One line typed in a lookup window and saved.
void typeLine(Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> values) {
    ds.append();
    for (const auto& [field, v] : values) ds.field(u8(field)).setValue(v);
    try {
        ds.post();
    } catch (const std::exception&) {
        // shown by the window; the draft stays
    }
    if (ds.isEditing()) ds.cancel();
}

}  // namespace

TEST_F(Refusals, EveryCommandAgainstWhatTheOtherDeskDid) {
    struct Caso {
        const char* name;
        Meanwhile meanwhile;
        const char* message;  // null: saved
    };
    // The charge commands: the window opens on the stay, the other desk acts, the line is saved.
    const struct Linha {
        const char* name;
        Comando command;
        const char* window;
        std::function<void(TDM&)> type;
    } linhas[] = {
        {"consumption", &CompFrontDesk::ConsumoExecute, "BuscBar",
         [](TDM& dm) {
             typeLine(dm.TBBar, {{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", 2}});
         }},
        {"call", &CompFrontDesk::LigacoesExecute, "BuscLig",
         [](TDM& dm) {
             typeLine(dm.TBLig, {{"LIG_MINFALADO", 10}, {"LIG_MINVALOR", 0.5}});
         }},
        {"surcharge", &CompFrontDesk::DescAcresExecute, "BuscAcreDesc",
         [](TDM& dm) {
             typeLine(dm.TBAcreDesc, {{"DESCRICAO", u8("Taxa")}, {"VALOR", 15}, {"TIPO", 1}});
         }},
        {"pending", &CompFrontDesk::PendenciasExecute, "BuscPagPend",
         [](TDM& dm) {
             typeLine(dm.TBPagPend, {{"DESCRICAO", u8("Lavanderia")}, {"VALOR", 12}});
         }},
        {"advance", &CompFrontDesk::AdiantamentoExecute, "BuscPagPend",
         [](TDM& dm) {
             typeLine(dm.TBPagPend, {{"VALOR", 40}, {"PAGO", 1}, {"CODFPAGTO", u8("000001")}});
         }},
    };
    const Caso casos[] = {
        {"nothing", Meanwhile::Nothing, nullptr},
        {"checked out", Meanwhile::CheckedOut, kClosed},
        {"cancelled", Meanwhile::Cancelled, kCancelled},
        {"moved", Meanwhile::Moved, kMoved},
    };
    for (const Linha& l : linhas) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(l.name) + " / " + c.name);
            fresh();
            board("000001");
            QString before;
            dialogs().clearShown();
            dialogs().onExec(u8(l.window), [&](QDialog&) {
                interfere(c.meanwhile);
                before = fingerprint();
                if (c.message) dialogs().answerMessage(mrOk);
                l.type(dm);
                return int(QDialog::Accepted);
            });
            (front().*l.command)();
            if (c.message) {
                EXPECT_EQ(messages(), QStringList{u8(c.message)});
                EXPECT_EQ(fingerprint(), before) << "written after a refusal";
            } else {
                EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
                EXPECT_NE(fingerprint(), before) << "nothing saved";
                EXPECT_GT(stayValue("ENT_TOTALGERAL"), 0);
            }
            EXPECT_FALSE(dm.IBD.inTransaction());
            const QStringList faults = consistency->faults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
        }
    }

    // Check-out: the other desk acts while the check-out window is open.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("check-out / ") + c.name);
        fresh();
        board("000001");
        QString before;
        dialogs().clearShown();
        dialogs().onExec(u8("EditRegFechEntr"), [&](QDialog& d) {
            interfere(c.meanwhile);
            before = fingerprint();
            dialogs().answerMessage(mrYes);  // save?
            if (!c.message) {
                dialogs().answerChoice(std::nullopt);  // no stay report
                return int(QDialog::Accepted);
            }
            dialogs().answerMessage(mrOk);  // the refusal
            d.done(QDialog::Accepted);
            dialogs().answerMessage(mrNo);  // save? No
            return int(QDialog::Accepted);
        });
        front().FechamentoExecute();
        if (c.message) {
            EXPECT_TRUE(messages().contains(u8(c.message)))
                << messages().join(u8(" | ")).toStdString();
            EXPECT_EQ(fingerprint(), before) << "written after a refusal";
        } else {
            EXPECT_FALSE(
                column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
        }
        EXPECT_FALSE(dm.IBD.inTransaction());
        const QStringList faults = consistency->faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
    }

    // Cancel and cleaning: the board is older than what the other desk did.
    const struct Quadro {
        const char* name;
        Comando command;
    } quadros[] = {{"cancel", &CompFrontDesk::CancelarExecute},
                   {"cleaning", &CompFrontDesk::LimpezaExecute}};
    for (const Quadro& q : quadros) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(q.name) + " / " + c.name);
            fresh();
            board("000001");
            interfere(c.meanwhile);
            const QString before = fingerprint();
            dialogs().clearShown();
            dialogs().answerMessage(mrYes);  // the question
            if (c.message) dialogs().answerMessage(mrOk);
            (front().*q.command)();
            if (c.message) {
                ASSERT_EQ(messages().size(), 2);
                EXPECT_EQ(messages()[1], u8(c.message));
                EXPECT_EQ(fingerprint(), before) << "written after a refusal";
            } else {
                EXPECT_EQ(messages().size(), 1);
                EXPECT_NE(fingerprint(), before) << "nothing saved";
            }
            EXPECT_FALSE(dm.IBD.inTransaction());
            const QStringList faults = consistency->faults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
        }
    }

    // Take-over: this desk takes Bruno's reservation over in 102 while the other desk does too.
    for (const Meanwhile m : {Meanwhile::Nothing, Meanwhile::TookOver}) {
        SCOPED_TRACE(m == Meanwhile::Nothing ? "take-over / nothing" : "take-over / took over");
        fresh();
        board("000002");
        QString before;
        dialogs().clearShown();
        dialogs().answerMessage(mrYes);  // the reservation offered
        dialogs().onExec(u8("EditRegEntr"), [&](QDialog& d) {
            EXPECT_EQ(dm.TBEntr.field(u8("ENT_CODRESERVA")).asString(), u8("000001"));
            interfere(m);
            if (m == Meanwhile::Nothing) return int(QDialog::Accepted);
            before = fingerprint();
            // One refusal is the whole answer: no checks of the room it cleared follow.
            dialogs().allowUnanswered(true);
            d.done(QDialog::Accepted);
            dialogs().allowUnanswered(false);
            if (dm.TBEntr.isEditing()) dm.TBEntr.cancel();
            return int(QDialog::Rejected);
        });
        front().EntradaExecute();
        EXPECT_EQ(
            value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODRESERVA = '000001'")).toInt(),
            1);
        EXPECT_EQ(value(u8("SELECT Usada FROM RESERVAS")).toInt(), 1);
        // One stay holds 102, with the reservation's advance copied once.
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODRESERVA = '000001'"
                           " AND CODENTRADA IS NOT NULL"))
                      .toInt(),
                  1);
        if (m == Meanwhile::TookOver) {
            ASSERT_EQ(messages().size(), 2) << messages().join(u8("\n")).toStdString();
            EXPECT_TRUE(messages()[1].startsWith(u8("O apartamento selecionado está ocupado")) ||
                        messages()[1] == u8("Esta reserva foi utilizada ou cancelada em outra "
                                            "estação de trabalho."))
                << messages()[1].toStdString();
        }
        EXPECT_FALSE(dm.IBD.inTransaction());
        const QStringList faults = consistency->faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
    }
}

// A line the other desk added while the check-out window was open is billed: the save stops with
// the new grand total, the window shows it, and the clerk's next save closes the stay with it.
TEST_F(Refusals, ACheckOutBillsALineAddedMeanwhile) {
    fresh();
    board("000001");
    double shown = 0, after = 0;
    dialogs().onExec(u8("EditRegFechEntr"), [&](QDialog& d) {
        shown = dm.TBFechEntr.field(u8("ENT_TOTALGERAL")).asFloat();
        other({u8("line"), u8("bar"), u8("000001"), u8("2")});  // 2 beers, 9.00
        dialogs().answerMessage(mrYes);                         // save?
        dialogs().answerMessage(mrOk);                          // the new total
        d.done(QDialog::Accepted);
        EXPECT_EQ(dm.TBFechEntr.state(), qv::db::DataSetState::Edit);
        after = dm.TBFechEntr.field(u8("ENT_TOTALGERAL")).asFloat();
        EXPECT_DOUBLE_EQ(dm.TBFechEntr.field(u8("ENT_TOTALBAR")).asFloat(), 9);
        dialogs().answerMessage(mrYes);        // save? again
        dialogs().answerChoice(std::nullopt);  // no stay report
        return int(QDialog::Accepted);
    });
    front().FechamentoExecute();
    EXPECT_DOUBLE_EQ(after, shown + 9);
    ASSERT_GE(messages().size(), 2);
    EXPECT_EQ(messages()[1], u8("Outra estação lançou valores nesta hospedagem; o total geral "
                                "passou a ser ") +
                                 qv::fmt::formatCurrency(after) +
                                 u8(". Confira o fechamento e grave novamente."));
    EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 9);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), after);
    EXPECT_FALSE(dm.IBD.inTransaction());
}
