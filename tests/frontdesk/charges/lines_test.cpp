// The charge commands of the selected room's stay: their gate, the calls, the surcharge and
// discount lines, the pending items and advances, and the totals written when a window closes.
#include <QPushButton>
#include <functional>
#include <vector>

#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/widgets/DbEdit.h"
#include "platform/xls/Xls.h"
#include "support/TableReads.h"
#include "ui/CalculatorDialog.h"
#include "windows/records/WindowHelpers.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

using Comando = void (CompFrontDesk::*)();

class Linhas : public DeskCommands {
protected:
    void SetUp() override {
        DeskCommands::SetUp();
        savedStay("000001", "000001", "000001");
        board("000001");
    }
    // The lookup window `name` runs `work` on its dataset, then closes.
    void inWindow(const char* name, std::function<void()> work) {
        dialogs().onExec(u8(name), [work](QDialog&) {
            work();
            return int(QDialog::Accepted);
        });
    }
    double stayValue(const char* col, const char* code = "000001") {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8(code), col).toDouble();
    }
    static void line(Dataset& ds, Values values) {
        ds.append();
        for (const auto& [field, v] : values) ds.field(u8(field)).setValue(v);
    }
    QString lastAccess() const {
        for (auto it = log.crbegin(); it != log.crend(); ++it)
            if (it->startsWith(u8("0:"))) return *it;
        return {};
    }
};

}  // namespace

// Every command: without the right it is refused and opens nothing; on a free room it says the
// room is empty; otherwise the access line names its button and its lines window opens.
TEST_F(Linhas, TheGateOfEveryCommand) {
    struct Caso {
        const char* nome;
        Comando comando;
        const char* item;
        const char* botao;
        const char* janela;
    } casos[] = {
        {"calls", &CompFrontDesk::LigacoesExecute, "MLigacoes", "Ligações", "BuscLig"},
        {"consumption", &CompFrontDesk::ConsumoExecute, "MConsumo", "Consumo", "BuscBar"},
        {"surcharges", &CompFrontDesk::DescAcresExecute, "MDescAcres", "Descontos/Acréscimos",
         "BuscAcreDesc"},
        {"pending", &CompFrontDesk::PendenciasExecute, "MPendencias", "Pendências", "BuscPagPend"},
        {"advances", &CompFrontDesk::AdiantamentoExecute, "MAdiantamentos", "Adiantamentos",
         "BuscPagPend"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto opened = [&] {
            int n = 0;
            for (const auto& s : dialogs().shown())
                if (s.objectName == u8(c.janela)) ++n;
            return n;
        };

        semDireito = {u8(c.item)};
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        (front().*c.comando)();
        EXPECT_EQ(messages(), QStringList{u8("Usuário não autorizado, acesso negado!")});
        EXPECT_EQ(opened(), 0);

        semDireito.clear();
        board("000002");
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        (front().*c.comando)();
        EXPECT_EQ(messages(), QStringList{u8("Não é possível realizar esta operação porque o "
                                             "apartamento está vazio.")});
        EXPECT_EQ(opened(), 0);

        board("000001");
        dialogs().clearShown();
        dialogs().answerExec(u8(c.janela), QDialog::Rejected);
        (front().*c.comando)();
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(opened(), 1);
        EXPECT_EQ(lastAccess(), u8("0:Acessou o botão \"") + u8(c.botao) +
                                    u8("\" na \"Recepção\" o usuário: joao nome: João Silva"));
        EXPECT_FALSE(dm.TBEntr.active());
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// 12.5 minutes at 0.40 make 5.00 and the stay's calls total; the last call deleted makes it 0.
// Minutes that round to 0 or a price of 0 are refused with their one message, the field emptied,
// and nothing is saved; a record saved empty says only what its first field lacks.
TEST_F(Linhas, Calls) {
    Dataset& l = dm.TBLig;
    inWindow("BuscLig", [&] {
        line(l, {{"LIG_MINFALADO", 12.5}, {"LIG_MINVALOR", 0.4}, {"LIG_NUMCHAMADO", u8("5550")}});
        EXPECT_DOUBLE_EQ(l.field(u8("LIG_TOTAL")).asFloat(), 5);
        EXPECT_EQ(l.field(u8("LIG_DATALIGACAO")).asDate(), QDate(2026, 4, 5));
        EXPECT_TRUE(save(l));

        const char* const minutos =
            "O número de minutos gastos não pode ser menor ou igual a zero!";
        const char* const valor = "O valor cobrado por minuto não pode ser menor ou igual a zero!";
        struct Caso {
            QVariant minutos, valor;  // invalid: not typed
            const char* aviso;
            const char* esvaziado;
        } ruins[] = {
            {0.4, 0.4, minutos, "LIG_MINFALADO"},
            {3, 0, valor, "LIG_MINVALOR"},
            {{}, {}, minutos, "LIG_MINFALADO"},
        };
        for (const Caso& c : ruins) {
            SCOPED_TRACE(c.aviso);
            dialogs().clearShown();
            l.append();
            if (c.minutos.isValid()) l.field(u8("LIG_MINFALADO")).setValue(c.minutos);
            if (c.valor.isValid()) l.field(u8("LIG_MINVALOR")).setValue(c.valor);
            dialogs().answerMessage(mrOk);
            EXPECT_FALSE(save(l));
            EXPECT_EQ(messages(), QStringList{u8(c.aviso)});
            EXPECT_TRUE(l.isEditing());
            EXPECT_TRUE(l.field(u8(c.esvaziado)).isNull());
            l.cancel();
            EXPECT_FALSE(dm.IBD.inTransaction());
        }
    });
    front().LigacoesExecute();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO")), 1);
    EXPECT_EQ(value(u8("SELECT LIG_CONTROLE || '/' || LIG_CODENTRADA FROM LIGACAO")).toString(),
              u8("1/000001"));
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 5);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), stayValue("ENT_SUBTOTAL") + 5);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Ligações "
                                "Telefônicas\" no código de entrada: 000001") +
                             suffix()));

    inWindow("BuscLig", [&] { l.remove(); });
    front().LigacoesExecute();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO")), 0);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 0);
}

// A saved line sums the lines of its own kind again and takes the other kinds' totals as the
// stay stores them: a call or a surcharge never reads the stay's consumption lines, however many,
// and the grand total still counts them.
TEST_F(Linhas, ALineSumsItsOwnKindAndKeepsTheOthersAsStored) {
    for (int i = 1; i <= 3; ++i)
        conn().exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, BAR_DATA,"
                       " BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                       " VALUES (?, '000001', 'P1', '2026-04-05', 1, 4.5, 4.5)"),
                    {i});
    const QDateTime now = qv::sys::Clock::now();
    qv::frontdesk::ledger::storeStayTotals(
        conn(), u8("000001"), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    ASSERT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);
    const double subtotal = stayValue("ENT_SUBTOTAL");

    struct Caso {
        const char* janela;
        Dataset* ds;
        std::vector<std::pair<const char*, QVariant>> valores;
        QStringList outras;  // tables of the other kinds, never read
        const char* total;
        double valor;
    } casos[] = {
        {"BuscLig",
         &dm.TBLig,
         {{"LIG_MINFALADO", 10}, {"LIG_MINVALOR", 0.5}},
         {u8("BAR"), u8("ACREDESC"), u8("PAGPEND")},
         "ENT_TOTALLIGACAO",
         5},
        {"BuscAcreDesc",
         &dm.TBAcreDesc,
         {{"VALOR", 7}, {"TIPO", true}},
         {u8("BAR"), u8("LIGACAO"), u8("PAGPEND")},
         "ENT_DESCACRESCGERAL",
         7},
    };
    double linhas = 13.5;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela);
        inWindow(c.janela, [&] {
            c.ds->append();
            for (const auto& [field, v] : c.valores) c.ds->field(u8(field)).setValue(v);
            const qvtest::TableReads reads(conn().handle(), c.outras);
            EXPECT_TRUE(save(*c.ds));
            EXPECT_TRUE(reads.statements.isEmpty())
                << reads.statements.join(QLatin1Char('\n')).toStdString();
        });
        if (c.ds == &dm.TBLig)
            front().LigacoesExecute();
        else
            front().DescAcresExecute();
        linhas += c.valor;
        EXPECT_DOUBLE_EQ(stayValue(c.total), c.valor);
        EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);
        EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), subtotal + linhas);
    }
}

// A call added from the check-out window belongs to the stay being closed, not to the room
// selected on the board.
TEST_F(Linhas, ACallFromTheCheckOutBelongsToTheStayBeingClosed) {
    savedStay("000002", "000002", "000002");
    Dataset& f = dm.TBFechEntr;
    f.open();
    ASSERT_TRUE(f.locate(u8("ENT_CODENTRADA"), u8("000002")));
    f.edit();
    inWindow("BuscLig", [&] {
        line(dm.TBLig, {{"LIG_MINFALADO", 2}, {"LIG_MINVALOR", 1.5}});
        EXPECT_TRUE(save(dm.TBLig));
    });
    front().EditValor32ButtonClick();
    EXPECT_EQ(value(u8("SELECT LIG_CODENTRADA FROM LIGACAO")).toString(), u8("000002"));
    EXPECT_DOUBLE_EQ(f.field(u8("ENT_TOTALLIGACAO")).asFloat(), 3);
}

// Surcharges 30 and 20 and a discount of 15 make 35; with no line left the total is 0 even
// after a typed value.
TEST_F(Linhas, SurchargesAndDiscounts) {
    Dataset& a = dm.TBAcreDesc;
    inWindow("BuscAcreDesc", [&] {
        for (const auto& [valor, tipo] :
             std::initializer_list<std::pair<double, bool>>{{30, true}, {20, true}, {15, false}}) {
            line(a, {{"VALOR", valor}, {"TIPO", tipo}});
            EXPECT_TRUE(save(a));
        }
    });
    front().DescAcresExecute();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC WHERE CODENTRADA = '000001'")), 3);
    EXPECT_DOUBLE_EQ(stayValue("ENT_DESCACRESCGERAL"), 35);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), stayValue("ENT_SUBTOTAL") + 35);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Acréscimos e "
                                "Descontos\" no código de entrada: 000001") +
                             suffix()));

    // A non-positive amount is refused by the required field.
    inWindow("BuscAcreDesc", [&] {
        line(a, {{"VALOR", -5}, {"TIPO", true}});
        dialogs().answerMessage(mrOk);
        EXPECT_FALSE(save(a));
        a.cancel();
        while (!a.isEmpty()) a.remove();
    });
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_DESCACRESCGERAL = 50"));
    front().DescAcresExecute();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ACREDESC")), 0);
    EXPECT_DOUBLE_EQ(stayValue("ENT_DESCACRESCGERAL"), 0);
    EXPECT_TRUE(log.contains(u8("1:Exclusão efetuada no cadastro de \"Acréscimos e Descontos\" no "
                                "código de entrada: 000001") +
                             suffix()));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// A new line of the advances list is an advance; without a payment method it asks for one and,
// with none chosen, it is not saved; chosen, it is. The window is titled after its list.
TEST_F(Linhas, AnAdvanceNeedsItsPaymentMethod) {
    Dataset& p = dm.TBPagPend;
    dialogs().onExec(u8("BuscPagPend"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u8("Adiantamentos"));
        for (const bool escolhe : {false, true}) {
            SCOPED_TRACE(escolhe);
            line(p, {{"VALOR", 40}, {"DESCRICAO", u8("Sinal")}});
            EXPECT_TRUE(p.field(u8("PAGO")).asBoolean());
            dialogs().clearShown();
            dialogs().answerMessage(mrOk);
            dialogs().onExec(u8("BuscFormPagto"), [escolhe](QDialog&) {
                return escolhe ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            EXPECT_EQ(save(p), escolhe);
            EXPECT_EQ(messages(), QStringList{u8("Por favor, selecione uma forma de pagamento.")});
            if (!escolhe) p.cancel();
        }
        return int(QDialog::Accepted);
    });
    front().AdiantamentoExecute();
    EXPECT_EQ(value(u8("SELECT COUNT(*) || '/' || MAX(PAGO) || '/' || MAX(CODFPAGTO) FROM PAGPEND"))
                  .toString(),
              u8("1/1/000001"));
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGADIANT"), 40);
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGPEND"), 0);
}

// "Pago?" set to yes in the pending list moves the line to the advances, with the message; both
// totals are written when the window closes. A line whose PAGO is empty is pending.
TEST_F(Linhas, ALinePaidInThePendingListBecomesAnAdvance) {
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 25}, {u8("PAGO"), 0}});
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 7}});
    Dataset& p = dm.TBPagPend;
    inWindow("BuscPagPend", [&] {
        EXPECT_EQ(p.recordCount(), 2);
        ASSERT_TRUE(p.locate(u8("VALOR"), 25));
        EXPECT_EQ(p.field(u8("Registro")).asString(), u8("Comum"));
        p.edit();
        p.field(u8("PAGO")).setAsBoolean(true);
        p.field(u8("CODFPAGTO")).setAsString(u8("000001"));
        dialogs().answerMessage(mrOk);
        EXPECT_TRUE(save(p));
        EXPECT_EQ(messages(),
                  QStringList{u8("Este registro foi transferido para listagem de adiantamentos!")});
    });
    front().PendenciasExecute();
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGPEND"), 7);
    EXPECT_DOUBLE_EQ(stayValue("ENT_PAGADIANT"), 25);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Pagamentos e "
                                "Pendências\" no código de entrada: 000001") +
                             suffix()));
}

// The consumption window of the room's stay: "&Cadastro" opens the record window, where a line
// is saved with its exit, its total shown as the quantity is left; when the window closes the
// stay's consumption total is 13.50.
TEST_F(Linhas, TheConsumptionWindows) {
    fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 10, 4.5);
    Dataset& b = dm.TBBar;
    dialogs().onExec(u8("BuscBar"), [](QDialog& d) {
        auto* cadastro = d.findChild<QPushButton*>(u8("UserButton1"));
        EXPECT_TRUE(cadastro && cadastro->isEnabled());
        if (cadastro) cadastro->click();
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("EditRegBar"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u8("Registro de Consumo"));
        line(b, {{"BAR_CODPRODUTO", u8("000001")}});
        EXPECT_EQ(b.field(u8("Produto")).asString(), u8("Cerveja"));
        EXPECT_DOUBLE_EQ(b.field(u8("EstoqueAtual")).asFloat(), 10);
        // The quantity left: the line's total shows before OK.
        wintest::typeAndLeave(d, "BAR_QUANTIDADE", u8("3"));
        EXPECT_EQ(qv::widgets::parseAmount(wintest::shown(d, "BAR_VALORTOTAL")), 13.5)
            << wintest::shown(d, "BAR_VALORTOTAL").toStdString();
        wintest::button(d, "OKBtn")->click();
        EXPECT_EQ(b.state(), qv::db::DataSetState::Browse);
        return int(QDialog::Accepted);
    });
    front().ConsumoExecute();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ESTQPROD WHERE BAR_CONTROLE = 1 AND"
                       " QUANTIDADE = 3 AND ORIGEM = 'Automática'"))
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), stayValue("ENT_SUBTOTAL") + 13.5);
    EXPECT_FALSE(b.active());
    EXPECT_FALSE(dm.TBProd.active());
}

// From the reservation window an advance belongs to the reservation only (no stay code) and its
// total counts only the reservation's own lines, not the copy a stay took over.
TEST_F(Linhas, AReservationsAdvanceIsItsOwn) {
    reservation("000001", "000002", "000002", familia);
    insert("PAGPEND", {{u8("CODRESERVA"), u8("000001")},
                       {u8("CODENTRADA"), u8("000001")},
                       {u8("VALOR"), 90},
                       {u8("PAGO"), 1},
                       {u8("CODFPAGTO"), u8("000001")}});
    Dataset& r = dm.TBRes;
    r.open();
    ASSERT_TRUE(r.locate(u8("RES_CODRESERVA"), u8("000001")));
    Dataset& p = dm.TBPagPend;
    inWindow("BuscPagPend", [&] {
        EXPECT_EQ(p.recordCount(), 0);
        line(p, {{"VALOR", 15}, {"CODFPAGTO", u8("000001")}});
        EXPECT_TRUE(save(p));
    });
    front().EditValor129ButtonClick();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGPEND WHERE CODRESERVA = '000001' AND"
                       " CODENTRADA IS NULL AND PAGO = 1 AND VALOR = 15"))
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(r.field(u8("RES_PAGADIANT")).asFloat(), 15);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Pagamentos e "
                                "Pendências\" no código de reserva: 000001") +
                             suffix()));
}

// "&Relatórios" of the surcharge lines: an empty list says so; otherwise the choice of export or
// filter, the option whose flow does not exist yet shown disabled, runs the one chosen.
TEST_F(Linhas, TheSurchargeListExportsOrFilters) {
    QStringList ran;
    comp.RegistraAcao(u8("ExportTable"), [&] { ran << u8("ExportTable"); });
    Dataset& a = dm.TBAcreDesc;
    a.setFilter(u8("CODENTRADA = '000001'"));
    a.setFiltered(true);
    a.open();
    dialogs().answerMessage(mrOk);
    front().BuscAcreDescUserButton2Click();
    EXPECT_EQ(messages(), QStringList{u8("A lista esta vazia!")});
    EXPECT_TRUE(ran.isEmpty());

    insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")}, {u8("VALOR"), 10}, {u8("TIPO"), 1}});
    a.refresh();
    dialogs().clearShown();
    dialogs().answerChoice(0);
    front().BuscAcreDescUserButton2Click();
    ASSERT_FALSE(dialogs().shown().empty());
    const auto& escolha = dialogs().shown().back();
    EXPECT_EQ(escolha.kind, u8("choice"));
    EXPECT_EQ(escolha.items, (QStringList{u8("Exportar Tabela"), u8("Filtrar Tabela"),
                                          u8("Exportar Dados para Emissor de Notas Fiscais")}));
    EXPECT_EQ(escolha.disabled, QList<int>{});  // the filter is installed
    EXPECT_EQ(ran, QStringList{u8("ExportTable")});
    comp.RegistraAcao(u8("ExportTable"), nullptr);

    // The invoicing export: the lines as the services sheet.
    conn().exec(u8("UPDATE ACREDESC SET DESCRICAO = 'Taxa de turismo'"));
    a.refresh();
    const QString folder = qvtest::tempPath(u8("Fiscal"));
    dialogs().answerChoice(2);
    dialogs().answerChoice(u8("OtherFiscSystem"), 0);
    dialogs().answerChoice(u8("ProssegExportOPC"), 1);
    dialogs().answerFiles({folder});
    front().BuscAcreDescUserButton2Click();
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_EQ(ran, QStringList{u8("ExportTable")});
    const auto book = qv::xls::readWorkbook(folder + u8("/MarketUP/Serviços.xls"));
    ASSERT_TRUE(book.has_value());
    const auto& cells = book->front().cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1][1].text, u8("Taxa de turismo"));
    EXPECT_DOUBLE_EQ(cells[1][3].number, 10);
}

// The amounts of the consumption and call windows are calculator edits: the unit value or price
// per minute takes the calculator's result and the line saves with it; the total is read-only
// and its calculator stays shut.
TEST_F(Linhas, TheLineWindowsAmountsAreCalculatorEdits) {
    fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 10, 4.5);
    struct Caso {
        Comando comando;
        const char *lookup, *janela;
        std::vector<std::pair<const char*, QVariant>> linha;
        const char *valor, *campoValor, *total, *campoTotal, *teclas, *soma;
        double esperado;
    } casos[] = {
        {&CompFrontDesk::ConsumoExecute,
         "BuscBar",
         "EditRegBar",
         {{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", 2}},
         "EditValor1",
         "BAR_VALORUNITARIO",
         "EditValor2",
         "BAR_VALORTOTAL",
         "C2.25",
         "SELECT BAR_VALORTOTAL FROM BAR",
         4.5},
        {&CompFrontDesk::LigacoesExecute,
         "BuscLig",
         "EditRegLig",
         {{"LIG_MINFALADO", 2}},
         "EditValor3",
         "LIG_MINVALOR",
         "EditValor4",
         "LIG_TOTAL",
         "C1.5",
         "SELECT LIG_TOTAL FROM LIGACAO",
         3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela);
        dialogs().onExec(u8(c.lookup), [](QDialog& d) {
            wintest::button(d, "UserButton1")->click();
            return int(QDialog::Accepted);
        });
        int calculadoras = 0;
        dialogs().onExec(u8("Calculadora"), [&](QDialog& d) {
            ++calculadoras;
            for (const QChar tecla : u8(c.teclas))
                static_cast<qv::ui::CalculatorDialog&>(d).press(QString(tecla));
            d.findChild<QPushButton*>(u8("BtnOK"))->click();
            return d.result();
        });
        dialogs().onExec(u8(c.janela), [&](QDialog& d) {
            Dataset* ds = c.comando == &CompFrontDesk::ConsumoExecute ? &dm.TBBar : &dm.TBLig;
            // The command's "&Cadastro" opens the window on a new line, dated today.
            EXPECT_EQ(ds->state(), qv::db::DataSetState::Insert);
            const char* data = ds == &dm.TBBar ? "BAR_DATA" : "LIG_DATALIGACAO";
            EXPECT_EQ(ds->field(u8(data)).asDate(), qv::sys::Clock::today());
            for (const auto& [campo, v] : c.linha) ds->field(u8(campo)).setValue(v);
            auto* valor = d.findChild<qv::widgets::DbMoneyEdit*>(u8(c.valor));
            auto* total = d.findChild<qv::widgets::DbMoneyEdit*>(u8(c.total));
            EXPECT_TRUE(valor && total);
            if (!valor || !total) return int(QDialog::Rejected);
            EXPECT_EQ(valor, qv::records::editorFor(d, u8(c.campoValor)));
            EXPECT_EQ(total, qv::records::editorFor(d, u8(c.campoTotal)));
            EXPECT_FALSE(valor->isReadOnly());
            EXPECT_TRUE(total->isReadOnly());
            total->calculatorAction()->trigger();
            EXPECT_EQ(calculadoras, 0);
            valor->calculatorAction()->trigger();
            EXPECT_EQ(calculadoras, 1);
            wintest::button(d, "OKBtn")->click();
            EXPECT_EQ(ds->state(), qv::db::DataSetState::Browse);
            return int(QDialog::Accepted);
        });
        (front().*c.comando)();
        EXPECT_DOUBLE_EQ(value(u8(c.soma)).toDouble(), c.esperado);
    }
}
