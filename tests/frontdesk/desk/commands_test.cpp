// The front desk's commands in their frame: cancellation, the cleaning indicator, the no-rooms
// notice; the gate, the main buttons and the board around them.
#include <QDialog>
#include <memory>

#include "DeskFixture.h"
#include "data/network/Notices.h"

using namespace desktest;

namespace {

class Comandos : public DeskCommands {
protected:
    QVariant boardValue(const char* code, const char* field) {
        return dm.MQryTBRecep.lookup(u8("APA_CODAPARTAMENTO"), {u8(code)}, u8(field));
    }
    QString roomState(const char* code) {
        return value(u8("SELECT APA_SITUACAO || '/' || COALESCE(APA_CODENTRADA, '')"
                        " FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
                     {u8(code)})
            .toString();
    }
    // Ana's stay in 101, taken over from her reservation, with consumption, calls, a line of her
    // own and a copy of the reservation's, and billing records of her own and shared.
    void anaIn101() {
        reservation("000001", "000001", "000001", familia);
        conn().exec(u8("UPDATE RESERVAS SET Usada = 1"));
        insert("ACREDESC", {{u8("CODRESERVA"), u8("000001")}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
        savedStay("000001", "000001", "000001", "000001");
        insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")},
                            {u8("CODRESERVA"), u8("000001")},
                            {u8("VALOR"), 10},
                            {u8("TIPO"), 1}});
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 5}, {u8("PAGO"), 0}});
        insert("BAR", {{u8("BAR_CONTROLE"), 1},
                       {u8("BAR_CODENTRADA"), u8("000001")},
                       {u8("BAR_CODPRODUTO"), u8("P1")}});
        insert("LIGACAO", {{u8("LIG_CONTROLE"), 1}, {u8("LIG_CODENTRADA"), u8("000001")}});
        insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")}, {u8("NossoNumero"), u8("1")}});
        insert("COBRANCAS", {{u8("BOL_CODENTRADA"), u8("000001")},
                             {u8("BOL_CODRESERVA"), u8("000001")},
                             {u8("NossoNumero"), u8("2")}});
    }
};

const QString kPergunta =
    u8("Tem certeza que deseja cancelar a hospedagem de 'Ana' no apartamento '101'?");

}  // namespace

// Yes cancels Ana's stay: it goes with its consumption, calls, lines and billing records of its
// own; the shared billing record stays, unlinked; the reservation is available again with its own
// line only; the room is free. No changes nothing. The buttons go off and on again.
TEST_F(Comandos, CancellingAStay) {
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        if (answer == mrNo) anaIn101();
        board();
        janela->buttons.clear();
        log.clear();
        dialogs().clearShown();
        dialogs().answerMessage(answer);
        front().CancelarExecute();
        EXPECT_EQ(messages(), QStringList{kPergunta});
        EXPECT_EQ(janela->buttons, (std::vector<bool>{false, true}));
        EXPECT_EQ(log.first(), u8("0:Acessou o botão \"Cancelar\" na \"Recepção\" o usuário: joao "
                                  "nome: João Silva"));
        const bool yes = answer == mrYes;
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), yes ? 0 : 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), yes ? 0 : 1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO")), yes ? 0 : 1);
        EXPECT_EQ(value(u8("SELECT group_concat(NossoNumero || ':' || COALESCE(BOL_CODENTRADA, "
                           "'-')) FROM COBRANCAS"))
                      .toString(),
                  yes ? u8("2:-") : u8("1:000001,2:000001"));
        EXPECT_EQ(value(u8("SELECT Usada || '/' || Ativa FROM RESERVAS")).toString(),
                  yes ? u8("0/1") : u8("1/1"));
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA IS NULL"
                          " AND CODRESERVA = '000001'")),
                  1);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), yes ? 1 : 2);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND")), yes ? 0 : 1);
        EXPECT_EQ(roomState("000001"), yes ? u8("LIVRE/") : u8("OCUPADO/000001"));
        EXPECT_EQ(boardValue("000001", "APA_SITUACAO").toString(),
                  yes ? u8("LIVRE") : u8("OCUPADO"));
    }
}

// A statement failing half-way through the cancellation leaves every row, and the user is told.
TEST_F(Comandos, ACancellationThatFailsHalfWayLeavesEveryRow) {
    anaIn101();
    board();
    conn().exec(
        u8("CREATE TRIGGER falha BEFORE DELETE ON LIGACAO BEGIN SELECT RAISE(ABORT, 'falha'); "
           "END"));
    dialogs().answerMessage(mrYes);
    dialogs().answerMessage(mrOk);
    front().CancelarExecute();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[0], kPergunta);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), 2);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM COBRANCAS WHERE BOL_CODENTRADA = '000001'")), 2);
    EXPECT_EQ(value(u8("SELECT Usada FROM RESERVAS")).toInt(), 1);
    EXPECT_EQ(roomState("000001"), u8("OCUPADO/000001"));
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(janela->buttons, (std::vector<bool>{false, true}));
}

// Ana's own billing record holds 77,00 received on one of its instalments: Yes to the question,
// and the cancellation is refused naming the record and the amount; every row stays.
TEST_F(Comandos, ACancellationOfAStayWhoseRecordReceivedMoneyIsRefused) {
    anaIn101();
    conn().exec(u8("UPDATE COBRANCAS SET NomeSacado = 'Ana'"));
    const QVariant record = value(u8("SELECT ChaveBoleto FROM COBRANCAS WHERE NossoNumero = '1'"));
    for (double paid : {0.0, 77.0})
        insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")},
                              {u8("ValorCobr"), 77.0},
                              {u8("ValorPago"), paid},
                              {u8("ChaveCobr"), record}});
    board();
    dialogs().answerMessage(mrYes);
    dialogs().answerMessage(mrOk);
    front().CancelarExecute();
    EXPECT_EQ(messages(),
              (QStringList{kPergunta, u8("A cobrança 'Ana' / '1' já recebeu 77,00 e não "
                                         "pode ser excluída com esta hospedagem. Nada "
                                         "foi excluído.")}));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 1);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?"), {record}), 2);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM COBRANCAS WHERE BOL_CODENTRADA = '000001'")), 2);
    EXPECT_EQ(roomState("000001"), u8("OCUPADO/000001"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// A stay that received money at the check-in: after the cancel question a second one names what
// the cancel takes (its paid amount beyond the advance its reservation keeps, and its own paid
// advance lines; a copy of the reservation's line stays with the reservation), No by default.
// No keeps every row; Yes cancels in one transaction (a statement failing half-way leaves every
// row); an amount changed while the question waits refuses the cancel, every row kept.
TEST_F(Comandos, CancellingAStayThatReceivedMoneyAsksNamingTheAmount) {
    const struct {
        const char* name;
        bool reserved;  // taken over from a reservation whose advance is 100,00
        double paid;    // ENT_TOTALPAGO
        const char* amount;
    } stays[] = {
        // 300,00 + 50,00 (own paid line); the unpaid 5,00 line is no money received.
        {"walk-in paid 300,00", false, 300.0, "350,00"},
        // 250,00 - 100,00 the reservation keeps + 50,00; the 40,00 copy stays with it.
        {"taken over, 150,00 raised at the check-in", true, 250.0, "200,00"},
    };
    const struct {
        const char* name;
        int answer;
        bool changed;  // another desk pays 1,00 more while the question waits
        bool fails;    // a statement of the cancel fails after the stay's row went
    } answers[] = {{"No", mrNo, false, false},
                   {"changed meanwhile", mrYes, true, false},
                   {"Yes, failing half-way", mrYes, false, true},
                   {"Yes", mrYes, false, false}};
    for (const auto& s : stays) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(s.name) + " / " + a.name);
            conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
            conn().exec(u8("DELETE FROM RESERVAS"));
            conn().exec(u8("DELETE FROM PAGPEND"));
            if (s.reserved) {
                reservation("000001", "000001", "000001", familia);
                conn().exec(u8("UPDATE RESERVAS SET Usada = 1, RES_ADIANTAMENTO = 100"));
                insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                                   {u8("VALOR"), 40},
                                   {u8("PAGO"), 1},
                                   {u8("CODFPAGTO"), u8("000001")}});
                insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                                   {u8("CODRESERVA"), u8("000001")},
                                   {u8("VALOR"), 40},
                                   {u8("PAGO"), 1},
                                   {u8("CODFPAGTO"), u8("000001")}});
            }
            savedStay("000001", "000001", "000001", s.reserved ? "000001" : nullptr);
            conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = ?"), {s.paid});
            insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                               {u8("VALOR"), 50},
                               {u8("PAGO"), 1},
                               {u8("CODFPAGTO"), u8("000001")}});
            insert("PAGPEND",
                   {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 5}, {u8("PAGO"), 0}});
            const qint64 lines = rows(u8("SELECT COUNT(*) FROM PAGPEND"));
            board();
            dialogs().clearShown();
            int defaultResult = 0;
            dialogs().onMessage([&](const qv::dlg::MessageRequest& m) {
                if (!m.text.startsWith(u8("Atenção, com esta operação"))) return;
                defaultResult = m.defaultResult;
                if (a.changed)
                    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = ENT_TOTALPAGO + 1"));
            });
            if (a.fails)
                conn().exec(
                    u8("CREATE TRIGGER falha BEFORE DELETE ON PAGPEND BEGIN"
                       " SELECT RAISE(ABORT, 'falha'); END"));
            dialogs().answerMessage(mrYes);
            dialogs().answerMessage(a.answer);
            if (a.changed || a.fails) dialogs().answerMessage(mrOk);
            front().CancelarExecute();
            dialogs().onMessage({});
            conn().exec(u8("DROP TRIGGER IF EXISTS falha"));
            const QString question =
                u8("Atenção, com esta operação serão excluídos %1 já recebidos nesta(s) "
                   "hospedagem(ns)! Tem certeza que deseja continuar?")
                    .arg(u8(s.amount));
            QStringList expected{kPergunta, question};
            if (a.changed)
                expected << u8(
                    "O valor já recebido nesta(s) hospedagem(ns) foi alterado em outra "
                    "estação de trabalho. Nada foi excluído: repita a operação.");
            if (a.fails) {
                EXPECT_EQ(messages().size(), 3);
                EXPECT_EQ(messages().mid(0, 2), expected);
            } else {
                EXPECT_EQ(messages(), expected);
            }
            EXPECT_EQ(defaultResult, mrNo);
            const bool gone = a.answer == mrYes && !a.changed && !a.fails;
            EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), gone ? 0 : 1);
            // Yes: the stay's own lines go; the reservation's original stays with it.
            EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM PAGPEND")),
                      gone ? (s.reserved ? 1 : 0) : lines);
            EXPECT_EQ(roomState("000001"), gone ? u8("LIVRE/") : u8("OCUPADO/000001"));
            EXPECT_FALSE(dm.IBD.inTransaction());
            EXPECT_EQ(dialogs().pendingAnswers(), 0);
        }
    }
}

// Every front-desk command runs in one frame: without the right the user is refused; on an empty
// board the rooms register is offered instead of the work, and Yes opens it; the cancellation of
// a free room tells that it is empty. The buttons come back on however it ends.
TEST_F(Comandos, TheFrameOfADeskCommand) {
    const QString semQuartos =
        u8("Atenção, antes de ter acesso aos recursos do programa, é necessário cadastrar os "
           "apartamentos. Deseja cadastrá-los agora?");
    const struct {
        const char* name;
        void (CompFrontDesk::*command)();
        const char* item;
        const char* state;  // "no right", "no rooms", "free"
        QString told;
    } cases[] = {
        {"cancel without the right", &CompFrontDesk::CancelarExecute, "MCancelar", "no right",
         u8("Usuário não autorizado, acesso negado!")},
        {"cleaning without the right", &CompFrontDesk::LimpezaExecute, "MLimpeza", "no right",
         u8("Usuário não autorizado, acesso negado!")},
        {"cancel on a free room", &CompFrontDesk::CancelarExecute, "MCancelar", "free",
         u8("Não é possível realizar esta operação porque o apartamento está vazio.")},
        {"cancel on an empty board", &CompFrontDesk::CancelarExecute, "MCancelar", "no rooms",
         semQuartos},
        {"cleaning on an empty board", &CompFrontDesk::LimpezaExecute, "MLimpeza", "no rooms",
         semQuartos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString state = u8(c.state);
        if (state == u8("no rooms")) conn().exec(u8("DELETE FROM APARTAMENTO"));
        board();
        semDireito = state == u8("no right") ? QStringList{u8(c.item)} : QStringList{};
        janela->buttons.clear();
        dialogs().clearShown();
        if (state == u8("no rooms")) {
            dialogs().answerMessage(mrYes);
            dialogs().answerExec(u8("EditApartReg"), QDialog::Rejected);
        } else {
            dialogs().answerMessage(mrOk);
        }
        (front().*c.command)();
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().first(), c.told);
        EXPECT_EQ(janela->buttons.front(), false);
        EXPECT_EQ(janela->buttons.back(), true);
        EXPECT_EQ(dialogs().pendingAnswers(), 0) << "the rooms register opens on Yes";
    }
}

// The cleaning indicator: a room not being cleaned (0, or any value but 1) is offered activation,
// one being cleaned deactivation; Yes switches it and the board shows it. The line is written
// and the other workstations are told also after No.
TEST_F(Comandos, TheCleaningIndicator) {
    auto other = dm.IBD.openSibling();
    qv::notices::countStations(*other, u8("B0B0B0B0"), qv::sys::Clock::now());
    const QString ativar =
        u8("Você deseja ativar o indicador de limpeza e/ou arrumação do "
           "apartamento 101?");
    const QString desativar =
        u8("Você deseja desativar o indicador de limpeza e/ou arrumação do "
           "apartamento 101?");
    const struct {
        int before;
        int answer;
        QString question;
        int after;
        int picture;  // ImagePicture of the free room on the board
    } cases[] = {{0, mrYes, ativar, 1, 4},
                 {1, mrYes, desativar, 0, 0},
                 {7, mrYes, ativar, 1, 4},
                 {0, mrNo, ativar, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.answer);
        conn().exec(u8("UPDATE APARTAMENTO SET APA_MANUTENCAO = ?"), {c.before});
        other->exec(u8("DELETE FROM REDEMSG"));
        board();
        log.clear();
        dialogs().clearShown();
        dialogs().answerMessage(c.answer);
        front().LimpezaExecute();
        EXPECT_EQ(messages(), QStringList{c.question});
        EXPECT_EQ(log, QStringList{u8("0:Definiu o estatus de \"Modo de Limpeza\" para o "
                                      "apartamento 101 o usuário: joao nome: João Silva")});
        EXPECT_EQ(value(u8("SELECT APA_MANUTENCAO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = "
                           "'000001'"))
                      .toInt(),
                  c.after);
        EXPECT_EQ(boardValue("000001", "ImagePicture").toInt(), c.picture);
        EXPECT_EQ(other->scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = 'B0B0B0B0'")).toInt(),
                  1);
    }
}
