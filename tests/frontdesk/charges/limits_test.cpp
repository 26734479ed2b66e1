// Amounts, quantities and dates at the door: what a user types beyond a column's limits, or a line
// that would take its stay's figures past them, is refused naming the field, nothing is written,
// and balances come back exactly after an entry and its deletion.
#include <cmath>
#include <functional>

#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/stays/StayLedger.h"
#include "support/Consistency.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

using Comando = void (CompFrontDesk::*)();

class Limites : public DeskCommands {
protected:
    void SetUp() override {
        DeskCommands::SetUp();
        savedStay("000001", "000001", "000001");
        board("000001");
        fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 1000, 4.5);
    }

    // Runs `work` inside the lines window `name` opened by its command; without a window, at once.
    void run(const char* window, Comando command, const std::function<void()>& work) {
        if (!window) {
            work();
            return;
        }
        dialogs().onExec(u8(window), [work](QDialog&) {
            work();
            return int(QDialog::Accepted);
        });
        (front().*command)();
    }

    // Types `text` into the field as its editor would and saves; an error is shown as the program
    // shows it. True when saved.
    bool typeAndSave(Dataset& ds, const char* field, const QString& text) {
        try {
            ds.field(u8(field)).setText(text);
        } catch (const std::exception& e) {
            comp.ApplicationEventsException(nullptr, e);
            return false;
        }
        return save(ds);
    }

    double saldo() {
        return value(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = '0000000000001'"))
            .toDouble();
    }
};

struct Coluna {
    const char* nome;
    const char* janela;  // the lines window it is typed in, or none
    Comando comando;
    Dataset* (*dataset)(TDM&);
    const char* campo;
    const char* rotulo;  // the label the refusal names
    double limite;
    const char* tabela;                               // where a saved value lands
    std::function<void(Limites&, Dataset&)> prepara;  // a new row (or the row to edit)
    bool somaNaEstadia = false;  // a line whose value the stay's grand total adds
    bool aoCentavo = false;      // a line's amount, stored at the cent
};

}  // namespace

// Every amount and quantity column against hostile typed values: beyond its limits, not finite,
// not a number or in exponent form → refused with the field named and nothing written; at its
// limit → saved, unless it is a line its stay's grand total adds: with the stay's lodging the
// total would pass the limit, so that line is refused the same way.
TEST_F(Limites, HostileAmountsAreRefusedWithTheFieldNamed) {
    const double dinheiro = qv::db::kMoneyLimit, quantidade = qv::db::kQuantityLimit;
    const auto nova = [](Values v) {
        return [v = std::vector<std::pair<const char*, QVariant>>(v)](Limites&, Dataset& ds) {
            ds.append();
            for (const auto& [f, x] : v) ds.field(u8(f)).setValue(x);
        };
    };
    const auto estoque = [](Limites&, Dataset& ds) {
        ASSERT_TRUE(DM().TBCadProd.locate(u8("CODIGO"), u8("0000000000001")));
        ds.append();
        ds.field(u8("TIPO")).setAsString(u8("Entrada"));
        ds.field(u8("DATA")).setAsDate(QDate(2026, 4, 5));
    };
    const auto produto = [](Limites&, Dataset& ds) {
        ASSERT_TRUE(ds.locate(u8("CODIGO"), u8("0000000000001")));
        ds.edit();
    };
    const Coluna colunas[] = {
        {"stock entry", nullptr, nullptr, [](TDM& d) -> Dataset* { return &d.TBStoqProd; },
         "QUANTIDADE", "Quantidade", quantidade, "ESTQPROD", estoque},
        {"consumption quantity", "BuscBar", &CompFrontDesk::ConsumoExecute,
         [](TDM& d) -> Dataset* { return &d.TBBar; }, "BAR_QUANTIDADE", "Quantidade", quantidade,
         "BAR", nova({{"BAR_CODPRODUTO", u8("000001")}})},
        {"consumption unit value", "BuscBar", &CompFrontDesk::ConsumoExecute,
         [](TDM& d) -> Dataset* { return &d.TBBar; }, "BAR_VALORUNITARIO", "Valor Unitário",
         dinheiro, "BAR", nova({{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", 1.0}}), true},
        {"call minutes", "BuscLig", &CompFrontDesk::LigacoesExecute,
         [](TDM& d) -> Dataset* { return &d.TBLig; }, "LIG_MINFALADO", "Minutos Gastos", quantidade,
         "LIGACAO", nova({{"LIG_MINVALOR", 0.01}})},
        {"surcharge", "BuscAcreDesc", &CompFrontDesk::DescAcresExecute,
         [](TDM& d) -> Dataset* { return &d.TBAcreDesc; }, "VALOR", "Valor", dinheiro, "ACREDESC",
         nova({{"TIPO", true}}), true, true},
        {"advance", "BuscPagPend", &CompFrontDesk::AdiantamentoExecute,
         [](TDM& d) -> Dataset* { return &d.TBPagPend; }, "VALOR", "Valor", dinheiro, "PAGPEND",
         nova({{"DESCRICAO", u8("Sinal")}, {"CODFPAGTO", u8("000001")}}), false, true},
        {"product price", nullptr, nullptr, [](TDM& d) -> Dataset* { return &d.TBCadProd; },
         "PRECO_VEND", "Preço de Venda", dinheiro, "ACADPROD", produto},
    };
    struct Valor {
        const char* texto;
        double numero;  // NAN: never a value
    } valores[] = {
        {"1e20", NAN},
        {"1e308", NAN},
        {"-1e308", NAN},
        {"999999999,99", 999999999.99},
        {"1000000000,00", 1e9},
        {"-1000000000,00", -1e9},
        {"NaN", NAN},
        {"1,5e3", NAN},
        {"999999,9999", 999999.9999},
        {"1000000,0000", 1e6},
        {"12,5", 12.5},
    };
    dm.TBCadProd.open();
    dm.TBStoqProd.open();
    for (const Coluna& c : colunas) {
        for (const Valor& v : valores) {
            SCOPED_TRACE(std::string(c.nome) + " <- " + v.texto);
            const bool cabe = !std::isnan(v.numero) && std::abs(v.numero) <= c.limite &&
                              !(c.somaNaEstadia && v.numero == dinheiro);
            const QString antes =
                value(u8("SELECT group_concat(quote(%1)) FROM %2").arg(u8(c.campo), u8(c.tabela)))
                    .toString();
            const qint64 linhas = rows(u8("SELECT COUNT(*) FROM %1").arg(u8(c.tabela)));
            dialogs().clearShown();
            bool gravou = false;
            run(c.janela, c.comando, [&] {
                Dataset& ds = *c.dataset(dm);
                c.prepara(*this, ds);
                dialogs().answerMessage(mrOk);
                gravou = typeAndSave(ds, c.campo, u8(v.texto));
                if (gravou) {
                    EXPECT_DOUBLE_EQ(ds.field(u8(c.campo)).asFloat(),
                                     c.aoCentavo ? std::round(v.numero * 100) / 100 : v.numero);
                    if (c.tabela != std::string("ACADPROD")) ds.remove();
                } else {
                    ds.cancel();
                }
            });
            EXPECT_EQ(gravou, cabe);
            if (!cabe) {
                ASSERT_EQ(messages().size(), 1) << messages().join(u8(" | ")).toStdString();
                EXPECT_TRUE(messages().front().contains(u8("\"%1\"").arg(u8(c.rotulo))))
                    << messages().front().toStdString();
                EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM %1").arg(u8(c.tabela))), linhas);
                EXPECT_EQ(
                    value(
                        u8("SELECT group_concat(quote(%1)) FROM %2").arg(u8(c.campo), u8(c.tabela)))
                        .toString(),
                    antes);
            }
            EXPECT_FALSE(dm.IBD.inTransaction());
        }
    }
    // Every entry and line saved above was deleted again: the stock is where it was, exactly.
    EXPECT_EQ(saldo(), 1000.0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ESTQPROD")), 0);
}

// A stock entry at the quantity limit and its deletion, then a consumption line as large: the
// balance returns exactly to where it was each time.
TEST_F(Limites, BalancesReturnExactlyAfterAddAndDelete) {
    dm.TBCadProd.open();
    Dataset& mov = dm.TBStoqProd;
    mov.open();
    for (const double q : {qv::db::kQuantityLimit, 0.1, 1234.5678}) {
        SCOPED_TRACE(q);
        ASSERT_TRUE(dm.TBCadProd.locate(u8("CODIGO"), u8("0000000000001")));
        mov.append();
        mov.field(u8("TIPO")).setAsString(u8("Entrada"));
        mov.field(u8("QUANTIDADE")).setAsFloat(q);
        ASSERT_TRUE(save(mov));
        EXPECT_EQ(saldo(), std::round((1000 + q) * 1e4) / 1e4);
        mov.remove();
        EXPECT_EQ(saldo(), 1000.0);
    }
    run("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
        Dataset& b = dm.TBBar;
        b.append();
        b.field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
        b.field(u8("BAR_QUANTIDADE")).setAsFloat(qv::db::kQuantityLimit);
        ASSERT_TRUE(save(b));
        b.remove();
    });
    EXPECT_EQ(saldo(), 1000.0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
}

// Dates outside 1900..2100 are refused with the field named, at the rule level too (a value set
// by code, not only typed); the first and last days are kept as given; the empty date still takes
// today.
TEST_F(Limites, DatesOutsideTheCenturiesAreRefusedNotReplaced) {
    struct Caso {
        QDate data;
        bool cabe;
    } casos[] = {{QDate(1899, 1, 1), false},
                 {QDate(2101, 1, 1), false},
                 {QDate(1900, 1, 1), true},
                 {QDate(2100, 12, 31), true}};
    run("BuscLig", &CompFrontDesk::LigacoesExecute, [&] {
        Dataset& l = dm.TBLig;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
            dialogs().clearShown();
            dialogs().answerMessage(mrOk);
            l.append();
            l.field(u8("LIG_MINFALADO")).setAsFloat(2);
            l.field(u8("LIG_MINVALOR")).setAsFloat(1);
            bool gravou = false;
            try {
                l.field(u8("LIG_DATALIGACAO")).setAsDate(c.data);
                gravou = save(l);
            } catch (const std::exception& e) {
                comp.ApplicationEventsException(nullptr, e);
            }
            EXPECT_EQ(gravou, c.cabe);
            if (gravou) {
                EXPECT_EQ(value(u8("SELECT LIG_DATALIGACAO FROM LIGACAO WHERE rowid = "
                                   "(SELECT MAX(rowid) FROM LIGACAO)"))
                              .toString(),
                          c.data.toString(Qt::ISODate));
                l.remove();
            } else {
                l.cancel();
                ASSERT_EQ(messages().size(), 1);
                EXPECT_TRUE(messages().front().contains(u8("01/01/1900")) &&
                            messages().front().contains(u8("31/12/2100")))
                    << messages().front().toStdString();
                EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO")), 0);
            }
        }
        // No date at all still becomes today.
        dialogs().clearShown();
        l.append();
        l.field(u8("LIG_MINFALADO")).setAsFloat(2);
        l.field(u8("LIG_MINVALOR")).setAsFloat(1);
        EXPECT_TRUE(save(l));
        EXPECT_EQ(l.field(u8("LIG_DATALIGACAO")).asDate(), QDate(2026, 4, 5));
    });
}

// Control characters typed or pasted into a name are taken out, with one message naming the
// field; tabs and line breaks stay in a memo.
TEST_F(Limites, ControlCharactersNeverReachTheFile) {
    Dataset& h = dm.TBHosp;
    h.open();
    ASSERT_TRUE(h.locate(u8("HOS_CODHOSPEDE"), u8("000001")));
    h.edit();
    dialogs().answerMessage(mrOk);
    h.field(u8("HOS_HOSPEDE")).setText(QString(u8("An")) + QChar(0) + u8("a\x01\tB\nC"));
    EXPECT_EQ(h.field(u8("HOS_HOSPEDE")).asString(), u8("AnaBC"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().contains(u8("controle"))) << messages().front().toStdString();
    h.cancel();
    EXPECT_EQ(qv::db::withoutControls(u8("a\tb\r\nc\x1f"), true), u8("a\tb\r\nc"));
    EXPECT_EQ(qv::db::withoutControls(u8("a\tb\r\nc\x1f"), false), u8("abc"));
}

namespace {

// The stay's row as stored, every column.
QString estadia(qv::db::Connection& c) {
    qv::db::Statement st(c, u8("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'"));
    QStringList out;
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            out << st.columnName(i) + u8("=") + st.value(i).toString();
    return out.join(u8("|"));
}

QString alemDoLimite(const char* rotulo) {
    return u8("O valor do campo \"%1\" levaria os totais desta hospedagem além do limite de "
              "999.999.999,99.")
        .arg(u8(rotulo));
}

}  // namespace

// A line that would take a money figure of its stay past 999,999,999.99, of any kind, new or
// changed (also from the stock window), is refused at that line naming the field typed as its
// window labels it; the stay's row, the lines and the stock stay as they were. A line that leaves
// the grand total exactly at the limit is saved; a cent more is refused, a cent less taken.
TEST_F(Limites, ALineThatWouldTakeItsStayPastTheLimitIsRefusedAtThatLine) {
    const double limite = qv::db::kMoneyLimit;
    // The stay holds a line of 600,000,000.00 (with its stock exit).
    run("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
        Dataset& b = dm.TBBar;
        b.append();
        b.field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
        b.field(u8("BAR_QUANTIDADE")).setAsFloat(1);
        b.field(u8("BAR_VALORUNITARIO")).setAsFloat(6e8);
        ASSERT_TRUE(save(b));
    });
    ASSERT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 1);
    const qint64 linha = rows(u8("SELECT BAR_CONTROLE FROM BAR"));

    const auto nova = [](Dataset& ds, Values v) {
        ds.append();
        for (const auto& [f, x] : v) ds.field(u8(f)).setValue(x);
    };
    struct Caso {
        const char* nome;
        const char* janela;
        Comando comando;
        std::function<bool()> tenta;  // types the line and saves it; true when saved
        const char* rotulo;
    };
    const std::vector<Caso> casos = {
        {"new consumption line", "BuscBar", &CompFrontDesk::ConsumoExecute,
         [&] {
             nova(dm.TBBar, {{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", 1.0}});
             dm.TBBar.field(u8("BAR_VALORUNITARIO")).setAsFloat(limite);
             return save(dm.TBBar);
         },
         "Valor Unitário"},
        {"consumption quantity doubled", "BuscBar", &CompFrontDesk::ConsumoExecute,
         [&] {
             dm.TBBar.first();
             dm.TBBar.edit();
             dm.TBBar.field(u8("BAR_QUANTIDADE")).setAsFloat(2);
             return save(dm.TBBar);
         },
         "Quantidade Vendida"},
        {"call", "BuscLig", &CompFrontDesk::LigacoesExecute,
         [&] {
             nova(dm.TBLig, {{"LIG_MINFALADO", 1.0}, {"LIG_MINVALOR", limite}});
             return save(dm.TBLig);
         },
         "Valor por Minuto"},
        {"surcharge", "BuscAcreDesc", &CompFrontDesk::DescAcresExecute,
         [&] {
             nova(dm.TBAcreDesc, {{"TIPO", true}, {"VALOR", limite}});
             return save(dm.TBAcreDesc);
         },
         "Valor"},
        {"pending item", "BuscPagPend", &CompFrontDesk::PendenciasExecute,
         [&] {
             nova(dm.TBPagPend, {{"DESCRICAO", u8("Lavanderia")}, {"VALOR", limite}});
             return save(dm.TBPagPend);
         },
         "Valor"},
        {"its stock exit doubled", nullptr, nullptr,
         [&] {
             Dataset& mov = dm.TBStoqProd;
             dm.TBCadProd.open();
             mov.open();
             EXPECT_TRUE(mov.locate(u8("BAR_CONTROLE"), linha));
             dialogs().answerMessage(qv::dlg::Yes);  // the exit belongs to a stay's line
             dialogs().answerMessage(mrOk);          // the refusal
             mov.edit();
             mov.field(u8("QUANTIDADE")).setAsFloat(2);
             return save(mov);
         },
         "Quantidade"},
    };
    const auto linhas = [&] {
        return value(u8("SELECT (SELECT group_concat(BAR_QUANTIDADE || '*' || BAR_VALORTOTAL) FROM"
                        " BAR) || '/' || (SELECT COUNT(*) FROM LIGACAO) || '/' || (SELECT COUNT(*)"
                        " FROM ACREDESC) || '/' || (SELECT COUNT(*) FROM PAGPEND) || '/' ||"
                        " (SELECT group_concat(QUANTIDADE) FROM ESTQPROD) || '/' || (SELECT"
                        " SALDO_ATU FROM ACADPROD)"))
            .toString();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString antes = estadia(conn()), linhasAntes = linhas();
        dialogs().clearShown();
        if (c.janela) dialogs().answerMessage(mrOk);  // the refusal
        bool gravou = true;
        run(c.janela, c.comando, [&] {
            gravou = c.tenta();
            for (Dataset* ds :
                 {&dm.TBBar, &dm.TBLig, &dm.TBAcreDesc, &dm.TBPagPend, &dm.TBStoqProd})
                if (ds->active() && ds->isEditing()) ds->cancel();
        });
        EXPECT_FALSE(gravou);
        // Told once, last (the stock window first asks whether to change a stay's exit).
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().last(), alemDoLimite(c.rotulo));
        EXPECT_EQ(messages().count(alemDoLimite(c.rotulo)), 1);
        EXPECT_EQ(estadia(conn()), antes);
        EXPECT_EQ(linhas(), linhasAntes);
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    dm.TBStoqProd.close();

    // The grand total exactly at the limit is kept; a cent more is refused, a cent less taken.
    const double geral =
        column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_TOTALGERAL").toDouble();
    ASSERT_DOUBLE_EQ(geral, 600000120.0);  // the line and one daily of 120.00
    dialogs().clearShown();
    run("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
        nova(dm.TBBar, {{"BAR_CODPRODUTO", u8("000001")}, {"BAR_QUANTIDADE", 1.0}});
        dm.TBBar.field(u8("BAR_VALORUNITARIO")).setAsFloat(399999879.99);
        EXPECT_TRUE(save(dm.TBBar));
    });
    EXPECT_DOUBLE_EQ(
        column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_TOTALGERAL").toDouble(),
        limite);
    const QString noLimite = estadia(conn());
    dialogs().answerMessage(mrOk);
    run("BuscPagPend", &CompFrontDesk::PendenciasExecute, [&] {
        nova(dm.TBPagPend, {{"DESCRICAO", u8("Um centavo")}, {"VALOR", 0.01}});
        EXPECT_FALSE(save(dm.TBPagPend));
        dm.TBPagPend.cancel();
    });
    EXPECT_EQ(messages(), QStringList{alemDoLimite("Valor")});
    EXPECT_EQ(estadia(conn()), noLimite);
    run("BuscAcreDesc", &CompFrontDesk::DescAcresExecute, [&] {
        nova(dm.TBAcreDesc, {{"TIPO", false}, {"VALOR", 0.01}});
        EXPECT_TRUE(save(dm.TBAcreDesc));
    });
    EXPECT_DOUBLE_EQ(
        column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_TOTALGERAL").toDouble(),
        999999999.98);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(qvtest::Consistency::check(conn()).isEmpty())
        << qvtest::Consistency::check(conn()).join(u8("\n")).toStdString();
}

// A delete that would take its stay's grand total past 999,999,999.99 (a discount or an advance
// gone) is refused at that delete naming the line, the stay and its lines as they were; a delete
// that lowers the total (a pending item, a call) goes through. The stay: one daily of 120.00,
// calls of 600,000,000.00 and 400,001,279.99, a discount of 1,000.00, an advance of 500.00 and a
// pending item of 50.00: 120 + 1,000,001,279.99 - 1,000 - 500 + 50 = 999,999,949.99.
TEST_F(Limites, ADeleteThatWouldTakeItsStayPastTheLimitIsRefusedNamingTheLine) {
    for (const auto& [controle, valor] : {std::pair{1, 600000000.0}, {2, 400001279.99}})
        insert("LIGACAO", {{u8("LIG_CONTROLE"), controle},
                           {u8("LIG_CODENTRADA"), u8("000001")},
                           {u8("LIG_DATALIGACAO"), u8("2026-04-05")},
                           {u8("LIG_NUMCHAMADO"), u8("555%1").arg(controle)},
                           {u8("LIG_MINFALADO"), 1},
                           {u8("LIG_MINVALOR"), valor},
                           {u8("LIG_TOTAL"), valor}});
    insert("ACREDESC", {{u8("CODENTRADA"), u8("000001")},
                        {u8("DESCRICAO"), u8("Cortesia")},
                        {u8("VALOR"), 1000},
                        {u8("TIPO"), 0}});
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                       {u8("DESCRICAO"), u8("Sinal")},
                       {u8("VALOR"), 500},
                       {u8("PAGO"), 1},
                       {u8("CODFPAGTO"), u8("000001")}});
    insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                       {u8("DESCRICAO"), u8("Lavanderia")},
                       {u8("VALOR"), 50},
                       {u8("PAGO"), 0}});
    const QDateTime now = qv::sys::Clock::now();
    qv::frontdesk::ledger::storeStayTotals(
        conn(), u8("000001"), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    const auto geral = [&] {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_TOTALGERAL").toDouble();
    };
    ASSERT_DOUBLE_EQ(geral(), 999999949.99);

    struct Caso {
        const char* nome;
        const char* janela;
        Comando comando;
        Dataset* ds;
        const char* campo;  // the field that finds the line
        QVariant valor;
        const char* nomeada;  // the line as the refusal names it; none: deleted
        double geralDepois;
    };
    const Caso casos[] = {
        {"discount", "BuscAcreDesc", &CompFrontDesk::DescAcresExecute, &dm.TBAcreDesc, "DESCRICAO",
         u8("Cortesia"), "Desconto \"Cortesia\" (1.000,00)", 999999949.99},
        {"advance", "BuscPagPend", &CompFrontDesk::AdiantamentoExecute, &dm.TBPagPend, "DESCRICAO",
         u8("Sinal"), "Adiantamento \"Sinal\" (500,00)", 999999949.99},
        {"pending item", "BuscPagPend", &CompFrontDesk::PendenciasExecute, &dm.TBPagPend,
         "DESCRICAO", u8("Lavanderia"), nullptr, 999999899.99},
        {"call", "BuscLig", &CompFrontDesk::LigacoesExecute, &dm.TBLig, "LIG_CONTROLE", 2, nullptr,
         599998620.00},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString antes = estadia(conn());
        const qint64 linhas =
            rows(u8("SELECT (SELECT COUNT(*) FROM LIGACAO) + (SELECT COUNT(*)"
                    " FROM ACREDESC) + (SELECT COUNT(*) FROM PAGPEND)"));
        dialogs().clearShown();
        if (c.nomeada) dialogs().answerMessage(mrOk);  // the refusal
        bool achou = false;
        run(c.janela, c.comando, [&] {
            achou = c.ds->locate(u8(c.campo), c.valor);
            if (!achou) return;
            try {
                c.ds->remove();
            } catch (const std::exception& e) {
                comp.ApplicationEventsException(nullptr, e);
            }
        });
        ASSERT_TRUE(achou);
        EXPECT_DOUBLE_EQ(geral(), c.geralDepois);
        EXPECT_EQ(rows(u8("SELECT (SELECT COUNT(*) FROM LIGACAO) + (SELECT COUNT(*)"
                          " FROM ACREDESC) + (SELECT COUNT(*) FROM PAGPEND)")),
                  c.nomeada ? linhas : linhas - 1);
        if (c.nomeada) {
            EXPECT_EQ(estadia(conn()), antes);
            EXPECT_EQ(messages(),
                      QStringList{u8("A exclusão de %1 levaria os totais desta hospedagem além do"
                                     " limite de 999.999.999,99.")
                                      .arg(u8(c.nomeada))});
        } else {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
        }
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    EXPECT_TRUE(qvtest::Consistency::check(conn()).isEmpty())
        << qvtest::Consistency::check(conn()).join(u8("\n")).toStdString();
}
