// The closings lists (the period, the closings of it, their deletion) and the availability check.
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <algorithm>
#include <functional>
#include <memory>

#include "ResFixture.h"
#include "platform/models/DbGrid.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordSpecs.h"
#include "windows/search/BuscWin.h"
#include "windows/search/SearchSql.h"

using namespace restest;

namespace {

class Listas : public Reservas {
protected:
    // The closings in the simplified search: the period, then "Listagem de Fechamentos".
    void SetUp() override {
        Reservas::SetUp();
        searchSetting("SearchFech", 1);
    }
    // The period dialog answers with this period.
    void period(QDateTime from, QDateTime to) {
        dialogs().onExec(u8("DateTimeDialog"), [from, to](QDialog& d) {
            d.findChild<QDateEdit*>(u8("DataInicial"))->setDate(from.date());
            d.findChild<QTimeEdit*>(u8("HoraInicial"))->setTime(from.time());
            d.findChild<QDateEdit*>(u8("DataFinal"))->setDate(to.date());
            d.findChild<QTimeEdit*>(u8("HoraFinal"))->setTime(to.time());
            return int(QDialog::Accepted);
        });
    }
    // A closed stay of Ana in 101 that left on 03/04/2026 at `hour`, with an amount due and a
    // surcharge line.
    void closing(const char* code, int hour, double due) {
        stay(code, "000001", "000001");
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-01', ENT_DATASAIDA = "
                       "'2026-04-03', ENT_HORASAIDA = ?, ENT_PENDENCIAS = ? WHERE "
                       "ENT_CODENTRADA = ?"),
                    {QTime(hour, 0).toString(u8("HH:mm:ss")), due, u8(code)});
        insert("ACREDESC", {{u8("CODENTRADA"), u8(code)}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
    }
    static qv::models::DbGrid* grid(QDialog& d) {
        auto* dlg = qobject_cast<qv::records::TwwLookupDlg*>(&d);
        return dlg ? dlg->grid() : nullptr;
    }
    // A column of a dataset's rows, in order.
    static QStringList valuesOf(qv::db::Dataset& ds, const char* field) {
        QStringList out;
        if (!ds.active()) return out;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.field(u8(field)).asString();
        return out;
    }
    static QStringList listed(QDialog& d) {
        qv::models::DatasetModel* m = grid(d)->datasetModel();
        QStringList out;
        const int col = m->columnOf(u8("ENT_CODENTRADA"));
        for (int row = 0; row < m->rowCount(); ++row) out << m->index(row, col).data().toString();
        return out;
    }
};

const QString kTres =
    u8("Atenção, se os 3 registros selecionados forem excluídos, não poderão ser recuperados "
       "posteriormente! Tem certeza que deseja excluí-los?");

}  // namespace

// The closings of the period, latest exit first, in the situation asked: all, with an amount
// due, without; in the simplified search and in the standard search window (its period this
// month). Only the list of all closings switches the main buttons off while it runs.
TEST_F(Listas, TheClosingsOfThePeriodBySituation) {
    closing("000001", 10, 0);
    closing("000002", 11, 50);
    closing("000003", 12, 0);
    stay("000009", "000002", "000002");  // open
    const struct {
        const char* name;
        void (CompFrontDesk::*action)();
        QStringList codes;
        std::vector<bool> buttons;
    } cases[] = {
        {"all",
         &CompFrontDesk::HistFechExecute,
         {u8("000003"), u8("000002"), u8("000001")},
         {false, true}},
        {"pending", &CompFrontDesk::PendentesExecute, {u8("000002")}, {}},
        {"not pending", &CompFrontDesk::NoPendentesExecute, {u8("000003"), u8("000001")}, {}},
    };
    board();
    for (const bool simplified : {true, false}) {
        searchSetting("SearchFech", simplified ? 1 : 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (simplified ? ", simplified" : ", standard"));
            QStringList seen;
            if (simplified) {
                period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)),
                       QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
                dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
                    seen = listed(d);
                    return int(QDialog::Rejected);
                });
            } else {
                dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
                    auto& w = static_cast<qv::search::TBuscWin&>(d);
                    EXPECT_TRUE(w.CheckData->isChecked());
                    seen = valuesOf(*w.gridDataSet(), "ENT_CODENTRADA");
                    return int(QDialog::Rejected);
                });
            }
            janela->buttons.clear();
            (front().*c.action)();
            QStringList expected = c.codes;
            if (!simplified) {  // the window keeps its own order (by name)
                seen.sort();
                expected.sort();
            }
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(janela->buttons, c.buttons);
            EXPECT_FALSE(dm.QryTBFechEntr.active());
        }
    }
    searchSetting("SearchFech", 1);
    // A period without closings lists none; "&Editar" on it says the list is empty.
    period(QDateTime(QDate(2026, 4, 4), QTime(0, 0)), QDateTime(QDate(2026, 4, 5), QTime(0, 0)));
    dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
        EXPECT_TRUE(listed(d).isEmpty());
        qobject_cast<qv::records::TwwLookupDlg*>(&d)->userButton(1)->click();
        return int(QDialog::Rejected);
    });
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    front().HistFechExecute();
    EXPECT_EQ(messages(), QStringList{u8("A lista esta vazia!")});
}

// Each closings list reads only the columns it shows and those its rules read: every column the
// window defines is shown with its closing's value (a column missing from the read would be
// dropped from the grid), the guest's code that labels and mails take and the persons filter are
// there, a name typed finds its closing through the name key, and a stay column no list shows
// is not read.
TEST_F(Listas, TheClosingsListsReadTheColumnsTheyShowAndTheirRulesRead) {
    closing("000001", 10, 25);
    closing("000002", 11, 0);
    const QString name =
        value(u8("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'")).toString();
    const QStringList shown = {u8("HOS_HOSPEDE"),     u8("ENT_CODHOSPEDE"), u8("APA_APARTAMENTO"),
                               u8("CAT_CATEGORIA"),   u8("ENT_CODENTRADA"), u8("ENT_HORAENTRADA"),
                               u8("ENT_DATAENTRADA"), u8("ENT_QTDDIARIA"),  u8("ENT_DATASAIDA"),
                               u8("ENT_HORASAIDA"),   u8("ENT_TOTALGERAL"), u8("ENT_PENDENCIAS"),
                               u8("ENT_TOTALPAGO")};
    const auto rowRead = [&](qv::db::Dataset& ds) {
        for (const QString& f : shown + QStringList{u8("HOS_CODHOSPEDE"), u8("HOS_PESJUR")})
            EXPECT_NE(ds.findField(f), nullptr) << f.toStdString();
        EXPECT_EQ(ds.findField(u8("ENT_TOTALDIARIA")), nullptr);
        EXPECT_EQ(ds.findField(u8("HOS_ENDERECO")), nullptr);
        ASSERT_TRUE(ds.locate(u8("HOS_HOSPEDE"), name.left(3).toLower(), {true, true}));
        EXPECT_EQ(ds.field(u8("HOS_HOSPEDE")).asString(), name);
        ASSERT_TRUE(ds.locate(u8("ENT_CODENTRADA"), u8("000001")));
        EXPECT_EQ(ds.field(u8("HOS_CODHOSPEDE")).asString(), u8("000001"));
        EXPECT_EQ(ds.field(u8("ENT_PENDENCIAS")).asFloat(), 25.0);
        EXPECT_EQ(ds.field(u8("ENT_DATASAIDA")).asDate(), QDate(2026, 4, 3));
    };
    board();
    for (const bool simplified : {true, false}) {
        SCOPED_TRACE(simplified ? "simplified" : "standard");
        searchSetting("SearchFech", simplified ? 1 : 0);
        bool seen = false;
        if (simplified) {
            period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)),
                   QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
            dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
                qv::models::DatasetModel* m = grid(d)->datasetModel();
                for (const QString& f : shown) EXPECT_GE(m->columnOf(f), 0) << f.toStdString();
                rowRead(dm.QryTBFechEntr);
                seen = true;
                return int(QDialog::Rejected);
            });
        } else {
            dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
                auto& w = static_cast<qv::search::TBuscWin&>(d);
                EXPECT_EQ(w.columnFields(), shown);
                rowRead(*w.gridDataSet());
                seen = true;
                return int(QDialog::Rejected);
            });
        }
        front().HistFechExecute();
        EXPECT_TRUE(seen);
    }
    searchSetting("SearchFech", 1);
}

// More closings than a page: the list of a period opens on the latest exits only and, read to
// its end, shows every closing of the period once, latest exit first (ties: the later stay
// first); a closing past the first page is found.
TEST_F(Listas, TheClosingsListOpensOnItsFirstPageAndReadToItsEndShowsEveryClosing) {
    constexpr int kMany = 130;               // more than the first page
    std::vector<std::pair<int, int>> exits;  // (day of April, n)
    for (int n = 1; n <= kMany; ++n) {
        const QByteArray code = QString::number(n).rightJustified(6, QLatin1Char('0')).toUtf8();
        closing(code.constData(), 10, n % 2);
        const int day = 1 + n % 29;
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = ? WHERE ENT_CODENTRADA = ?"),
                    {QDate(2026, 4, day).toString(Qt::ISODate), QString::fromUtf8(code)});
        if (day != 29) exits.push_back({day, n});  // the 29th lies outside the period
    }
    std::sort(exits.begin(), exits.end(), std::greater<>());
    QStringList expected;
    for (const auto& [day, n] : exits) expected << QString::number(n).rightJustified(6, u'0');

    qv::search::Criteria c;
    c.kind = qv::search::Kind::Closings;
    c.period = true;
    c.from = QDate(2026, 4, 1);
    c.to = QDate(2026, 4, 28);
    const qv::search::Sql f = qv::search::tableFilter(c);
    qv::db::Query& q = dm.QryTBFechEntr;
    q.setFilter(f.text, f.params);
    q.setFiltered(true);
    q.open();
    EXPECT_TRUE(q.hasMore());
    EXPECT_LT(q.loadedCount(), int(expected.size()));
    EXPECT_EQ(valuesOf(q, "ENT_CODENTRADA"), expected);
    q.close();
    q.open();
    const QString past = expected[expected.size() - 3];
    EXPECT_TRUE(q.locate(u8("ENT_CODENTRADA"), past));
    EXPECT_EQ(q.field(u8("ENT_CODENTRADA")).asString(), past);
    EXPECT_EQ(q.recNo(), int(expected.size()) - 2);
    q.close();
    q.setFiltered(false);

    // The exit date's index serves the list's pages.
    qv::db::Statement plan(
        conn(), u8("EXPLAIN QUERY PLAN SELECT * FROM (SELECT ENTRAHOSPEDE.rowid AS r, * FROM"
                   " ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE ENT_HORASAIDA IS NOT NULL"
                   " AND APA_CODAPARTAMENTO = ENT_CODAPARTAMENTO AND HOS_CODHOSPEDE ="
                   " ENT_CODHOSPEDE AND CAT_CODCATEGORIA = APA_CODCATEGORIA) WHERE ENT_DATASAIDA"
                   " >= '2026-04-01' ORDER BY ENT_DATASAIDA DESC, r DESC LIMIT 100"));
    QString steps;
    while (plan.step()) steps += plan.value(3).toString() + u8("\n");
    EXPECT_TRUE(steps.contains(u8("QV_ENTRAHOSPEDE_SAIDA"))) << steps.toStdString();
    EXPECT_FALSE(steps.contains(u8("TEMP B-TREE"))) << steps.toStdString();
}

// Three marked closings: No keeps them and their marks; Yes deletes the three with their lines
// in one commit, says "Operação Concluída!" and clears the marks. The unmarked one stays.
TEST_F(Listas, DeletingTheMarkedClosings) {
    for (const char* code : {"000001", "000002", "000003", "000004"}) closing(code, 10, 0);
    board();
    period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)), QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
    QString unmarked;
    quint64 commits = 0;
    dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
        qv::models::DatasetModel* m = grid(d)->datasetModel();
        for (const int row : {0, 1, 3}) m->setMarked(row, true);
        unmarked = listed(d).value(2);
        QPushButton* editar = qobject_cast<qv::records::TwwLookupDlg*>(&d)->userButton(1);
        EXPECT_FALSE(editar->isHidden());
        EXPECT_EQ(editar->text(), u8("&Editar"));
        dialogs().answerChoice(u8("FechEntrEditOPC"), 1);
        dialogs().answerMessage(mrNo);
        editar->click();
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 4);
        EXPECT_EQ(grid(d)->datasetModel()->markedCount(), 3);
        dialogs().answerChoice(u8("FechEntrEditOPC"), 1);
        dialogs().answerMessage(mrYes);
        dialogs().answerMessage(mrOk);
        commits = conn().commits();
        editar->click();
        commits = conn().commits() - commits;
        EXPECT_EQ(grid(d)->datasetModel()->markedCount(), 0);
        EXPECT_EQ(listed(d), QStringList{unmarked});
        return int(QDialog::Rejected);
    });
    front().HistFechExecute();
    // MsgConcluido: "Operação Concluída!"
    EXPECT_EQ(messages(), (QStringList{kTres, kTres, u8("Operação concluída com sucesso!")}));
    EXPECT_EQ(commits, 1u);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), 1);
    EXPECT_EQ(value(u8("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE")).toString(), unmarked);
}

// Marked closings that received money: after the delete question a second one names what the
// delete takes (their paid amounts and paid advance lines: 300,00 + 20,00 + 0,00), No by default.
// No keeps every row and the marks; Yes deletes them in one commit; an amount changed while the
// question waits refuses the delete, every row and mark kept.
TEST_F(Listas, DeletingClosingsThatReceivedMoneyAsksNamingTheAmount) {
    const QString question =
        u8("Atenção, com esta operação serão excluídos 320,00 já recebidos nesta(s) "
           "hospedagem(ns)! Tem certeza que deseja continuar?");
    const QString changedMessage =
        u8("O valor já recebido nesta(s) hospedagem(ns) foi alterado em outra estação de "
           "trabalho. Nada foi excluído: repita a operação.");
    const struct {
        const char* name;
        int answer;
        bool changed;  // another desk pays 1,00 more while the question waits
    } cases[] = {{"No", mrNo, false}, {"changed meanwhile", mrYes, true}, {"Yes", mrYes, false}};
    for (const char* code : {"000001", "000002"}) closing(code, 10, 0);
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 300 WHERE ENT_CODENTRADA = '000001'"));
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                       {u8("VALOR"), 20},
                       {u8("PAGO"), 1},
                       {u8("CODFPAGTO"), u8("000001")}});
    auto other = dm.IBD.openSibling();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board();
        period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)),
               QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
        dialogs().clearShown();
        int defaultResult = 0;
        dialogs().onMessage([&](const qv::dlg::MessageRequest& m) {
            if (m.text != question) return;
            defaultResult = m.defaultResult;
            if (c.changed)  // another desk's connection
                other->exec(u8("UPDATE PAGPEND SET VALOR = VALOR + 1 WHERE PAGO = 1"));
        });
        int marks = -1;
        quint64 commits = 0;
        dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
            grid(d)->datasetModel()->markAll();
            dialogs().answerChoice(u8("FechEntrEditOPC"), 1);
            dialogs().answerMessage(mrYes);
            dialogs().answerMessage(c.answer);
            dialogs().answerMessage(mrOk);  // the refusal, or "Operação concluída"
            commits = conn().commits();
            qobject_cast<qv::records::TwwLookupDlg*>(&d)->userButton(1)->click();
            commits = conn().commits() - commits;
            marks = grid(d)->datasetModel()->markedCount();
            return int(QDialog::Rejected);
        });
        front().HistFechExecute();
        dialogs().onMessage({});
        if (c.changed) conn().exec(u8("UPDATE PAGPEND SET VALOR = VALOR - 1 WHERE PAGO = 1"));
        const bool gone = c.answer == mrYes && !c.changed;
        QStringList expected{
            u8("Atenção, se os 2 registros selecionados forem excluídos, não poderão ser "
               "recuperados posteriormente! Tem certeza que deseja excluí-los?"),
            question};
        if (c.changed) expected << changedMessage;
        if (gone) expected << u8("Operação concluída com sucesso!");
        EXPECT_EQ(messages(), expected);
        EXPECT_EQ(defaultResult, mrNo);
        EXPECT_EQ(commits, gone ? 1u : 0u);
        EXPECT_EQ(marks, gone ? 0 : 2);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), gone ? 0 : 2);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND")), gone ? 0 : 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), gone ? 0 : 2);
        EXPECT_FALSE(dm.IBD.inTransaction());
        if (!gone) dialogs().dropAnswers();  // the "Operação concluída" answer left unused
    }
}

// The availability of a room for a period: a reservation or a stay meeting it answers with its
// period; a free room is offered with its present state, and Yes opens the reservation with the
// period just checked.
TEST_F(Listas, AvailabilityAnswers) {
    room("000003", "103");
    booked("000001", "000001", "000002", QDate(2026, 4, 20), QTime(14, 0), QDate(2026, 4, 22),
           QTime(12, 0));
    booked("000002", "000003", "000002", QDate(2026, 4, 10), QTime(14, 0), QDate(2026, 4, 30),
           QTime(12, 0));
    conn().exec(u8("UPDATE RESERVAS SET Ativa = 0 WHERE RES_CODRESERVA = '000002'"));
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_CODAPARTAMENTO = "
           "'000003'"));
    // 102: a stay closed on 21/04 10:00 though expected to 23/04, and an open one since 01/04
    // expected to leave 04/04 12:00 (past, the clock stands at 05/04 09:00).
    stay("000001", "000002", "000001", "10:00:00");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-19', ENT_DATASAIDA = "
           "'2026-04-21', ENT_PREVISAO = '2026-04-23', ENT_HORAPREVISAO = '12:00:00'"
           " WHERE ENT_CODENTRADA = '000001'"));
    savedStay("000002", "000002", "000002");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-04-01', ENT_PREVISAO = "
           "'2026-04-04', ENT_HORAPREVISAO = '12:00:00' WHERE ENT_CODENTRADA = '000002'"));
    const QDateTime p1(QDate(2026, 4, 22), QTime(12, 0)), p2(QDate(2026, 4, 23), QTime(12, 0));
    const QString periodo = u8("12:00 de 22/04/2026 até 12:00 de 23/04/2026");
    const struct {
        const char* name;
        const char* room;
        QString message;
    } cases[] = {
        {"reserved", "000001",
         u8("O apartamento 101 está reservado no período de 14:00 de 20/04/2026 até 12:00 de "
            "22/04/2026!")},
        {"free, being cleaned", "000003",
         u8("O apartamento 103 está disponível para reserva no período de ") + periodo +
             u8(", atualmente está Livre e o Modo de Limpeza está Ativado. Gostaria de reservar "
                "este apartamento agora?")},
        {"occupied past its exit", "000002",
         u8("O apartamento 102 está disponível para reserva no período de ") + periodo +
             u8(", atualmente está com Ocupação Vencida às 12:00 de 04/04/2026 e o Modo de "
                "Limpeza está Desativado. Gostaria de reservar este apartamento agora?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        board(c.room);
        period(p1, p2);
        dialogs().answerMessage(c.message.endsWith(u8("?")) ? mrNo : mrOk);
        front().DisponibilidadeExecute();
        EXPECT_EQ(messages(), QStringList{c.message});
    }
    // Yes: the reservation window on 103 with the period checked.
    dialogs().clearShown();
    board("000003");
    period(p1, p2);
    dialogs().answerMessage(mrYes);
    bool shown = false;
    dialogs().onExec(u8("EditResReg"), [&](QDialog&) {
        shown = true;
        qv::db::Dataset& r = dm.TBRes;
        EXPECT_EQ(r.field(u8("RES_CODAPARTAMENTO")).asString(), u8("000003"));
        EXPECT_EQ(r.field(u8("RES_DATAENTRADA")).asDate(), p1.date());
        EXPECT_EQ(r.field(u8("RES_HORAENTRADA")).asTime(), p1.time());
        EXPECT_EQ(r.field(u8("RES_DATASAIDA")).asDate(), p2.date());
        EXPECT_EQ(r.field(u8("RES_HORAPREVISAO")).asTime(), p2.time());
        return int(QDialog::Rejected);
    });
    dialogs().answerMessage(mrYes);  // the changes abandoned
    front().DisponibilidadeExecute();
    EXPECT_TRUE(shown);
    EXPECT_EQ(reservations(), 2);
}

// Marked closings whose delete fails: a closing that cannot be deleted, or another desk (a
// process of its own) holding the file's write lock past this desk's wait. None of them is
// deleted, the user is told (a lock in the busy message alone, never the engine's words), the
// marks stay and no transaction or lock is left.
TEST_F(Listas, AFailedDeleteOfMarkedClosingsLeavesThemAll) {
    for (const char* code : {"000001", "000002", "000003"}) closing(code, 10, 0);
    const auto cannotDelete = [&] {
        conn().exec(
            u8("CREATE TRIGGER falha BEFORE DELETE ON ENTRAHOSPEDE WHEN OLD.ENT_CODENTRADA ="
               " '000002' BEGIN SELECT RAISE(ABORT, 'falha'); END"));
        return std::unique_ptr<qvtest::RunningDesk>();
    };
    const auto deskHolds = [&] {
        auto desk = std::make_unique<qvtest::RunningDesk>(
            qvtest::OtherDeskOptions{.file = abs(), .rawKey = dmtest::kRawKey},
            QStringList{u8("hold")});
        EXPECT_FALSE(desk->waitForLine({u8("held")}).isEmpty()) << desk->output().toStdString();
        return desk;
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<qvtest::RunningDesk>()> cause;
        std::function<bool(const QString&)> told;
    } cases[] = {
        {"a closing that cannot be deleted", cannotDelete,
         [](const QString& m) {
             return m.startsWith(u8("Os registros selecionados não foram excluídos: "));
         }},
        {"another desk holds the write lock", deskHolds,
         [](const QString& m) {
             return m == u8("O banco de dados está em uso por outra estação de trabalho neste "
                            "momento e nada foi gravado. Aguarde alguns instantes e repita a "
                            "operação.");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DROP TRIGGER IF EXISTS falha"));
        dialogs().clearShown();
        const std::unique_ptr<qvtest::RunningDesk> other = c.cause();
        board();
        period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)),
               QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
        int marks = -1;
        dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
            grid(d)->datasetModel()->markAll();
            dialogs().answerChoice(u8("FechEntrEditOPC"), 1);
            dialogs().answerMessage(mrYes);
            dialogs().answerMessage(mrOk);  // the failure
            qobject_cast<qv::records::TwwLookupDlg*>(&d)->userButton(1)->click();
            marks = grid(d)->datasetModel()->markedCount();
            return int(QDialog::Rejected);
        });
        front().HistFechExecute();
        if (other) other->kill();
        EXPECT_EQ(marks, 3);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 3);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), 3);
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_TRUE(qvtest::otherProgramTakesWriteLock(abs(), dmtest::kRawKey));
        ASSERT_EQ(messages().size(), 2);
        EXPECT_EQ(messages()[0], kTres);
        EXPECT_TRUE(c.told(messages()[1])) << messages()[1].toStdString();
    }
}

// "Alterar o Registro Selecionado": the check-out window opens on the highlighted closing; saving
// it changes no room.
TEST_F(Listas, ChangingAClosingTouchesNoRoom) {
    closing("000001", 10, 0);
    closing("000002", 11, 0);
    savedStay("000003", "000002", "000002");
    const auto rooms = [this] {
        return value(u8("SELECT group_concat(APA_SITUACAO || '/' || COALESCE(APA_CODENTRADA, ''),"
                        " ' ') FROM APARTAMENTO"))
            .toString();
    };
    const QString before = rooms();
    board();
    period(QDateTime(QDate(2026, 4, 3), QTime(0, 0)), QDateTime(QDate(2026, 4, 4), QTime(0, 0)));
    QString edited;
    dialogs().onExec(u8("EditRegFechEntr"), [&](QDialog&) {
        qv::db::Dataset& f = dm.TBFechEntr;
        edited = f.field(u8("ENT_CODENTRADA")).asString();
        EXPECT_TRUE(f.isEditing());
        f.field(u8("ENT_TOTALPAGO")).setAsFloat(77);
        dialogs().answerMessage(mrYes);  // "Deseja gravar o fechamento desta hospedagem?"
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("BuscFech"), [&](QDialog& d) {
        EXPECT_TRUE(dm.QryTBFechEntr.locate(u8("ENT_CODENTRADA"), u8("000001")));
        dialogs().answerChoice(u8("FechEntrEditOPC"), 0);
        qobject_cast<qv::records::TwwLookupDlg*>(&d)->userButton(1)->click();
        EXPECT_EQ(dm.QryTBFechEntr.field(u8("ENT_CODENTRADA")).asString(), u8("000001"));
        return int(QDialog::Rejected);
    });
    front().HistFechExecute();
    EXPECT_EQ(edited, u8("000001"));
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_TOTALPAGO").toDouble(),
              77.0);
    EXPECT_EQ(rooms(), before);
    EXPECT_FALSE(dm.TBFechEntr.active());
    for (const QString& m : messages()) EXPECT_FALSE(m.startsWith(u8("Foi encontrado o erro")));
}

// In the standard search window: two marked closings deleted through "&Editar" after the
// question naming them; the window lists what is left.
TEST_F(Listas, TheStandardWindowDeletesTheMarkedClosings) {
    searchSetting("SearchFech", 0);
    for (const char* code : {"000001", "000002", "000003"}) closing(code, 10, 0);
    board();
    QStringList left;
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<qv::search::TBuscWin&>(d);
        if (!w.tabsLoaded()) {
            QSignalSpy chegou(&w, &qv::search::TBuscWin::tabsReady);
            EXPECT_TRUE(chegou.wait(20000)) << "the tabs never came";
        }
        qv::models::DatasetModel* m = w.NJGrid->datasetModel();
        m->setMarked(0, true);
        m->setMarked(2, true);
        EXPECT_TRUE(w.UserButton1->isEnabled());
        dialogs().answerChoice(u8("FechEntrEditOPC"), 1);
        dialogs().answerMessage(mrYes);
        dialogs().answerMessage(mrOk);
        w.UserButton1->click();
        EXPECT_EQ(m->markedCount(), 0);
        left = valuesOf(*w.gridDataSet(), "ENT_CODENTRADA");
        return int(QDialog::Rejected);
    });
    front().HistFechExecute();
    EXPECT_EQ(messages().value(0),
              u8("Atenção, se os 2 registros selecionados forem excluídos, não poderão ser "
                 "recuperados posteriormente! Tem certeza que deseja excluí-los?"));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(left, QStringList{value(u8("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE")).toString()});
}
