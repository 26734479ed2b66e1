// Consumption lines and their automatic stock exits, from the line side and from the stock side;
// a failing exit leaves nothing; seeded random sequences from both sides keep the ledger.
#include <QThread>
#include <memory>
#include <random>

#include "data/registers/DMRegisters.h"
#include "finance/DMFinance.h"
#include "finance/FinanceFixture.h"
#include "finance/LedgerCheck.h"
#include "frontdesk/charges/ChargeLines.h"
#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "support/Consistency.h"
#include "support/OtherDesk.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

class Consumo : public Desk {
protected:
    void SetUp() override {
        Desk::SetUp();
        login();
        savedStay("000001", "000001", "000001");
        product("000001", "0000000000001", "Cerveja", 10, 4.5);
        product("000002", "0000000000002", "Suco", 20, 3);
        // The open stay is the editing context of the lines.
        dm.TBEntr.open();
        EXPECT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), u8("000001")));
        dm.TBProd.open();
        bar().open();
    }

    Dataset& bar() { return dm.TBBar; }

    void product(const char* cod, const char* barras, const char* nome, double saldo,
                 double venda) {
        fintest::writeProduct(conn(), cod, barras, nome, saldo, venda);
    }
    // A new line typed in the record window: product, then quantity.
    bool newLine(const char* cod, double qty) {
        bar().append();
        bar().field(u8("BAR_CODPRODUTO")).setAsString(u8(cod));
        bar().field(u8("BAR_QUANTIDADE")).setAsFloat(qty);
        return save(bar());
    }
    double saldo(const char* barras) {
        return value(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = ?"), {u8(barras)})
            .toDouble();
    }
    double estoqueAtual(const char* cod) {
        return value(u8("SELECT PRO_ESTOQATUAL FROM PRODUTO WHERE PRO_CODPRODUTO = ?"), {u8(cod)})
            .toDouble();
    }
    // The exits of a line: product, type, origin and quantity of each.
    QStringList exits(qint64 controle) {
        QStringList out;
        qv::db::Statement st(conn(), u8("SELECT PRODUTO, TIPO, ORIGEM, QUANTIDADE FROM ESTQPROD"
                                        " WHERE BAR_CONTROLE = ? ORDER BY CONTROLE"));
        st.bind(1, controle);
        while (st.step())
            out << QStringList{st.value(0).toString(), st.value(1).toString(),
                               st.value(2).toString(), QString::number(st.value(3).toDouble())}
                       .join(u8("/"));
        return out;
    }
    double stayValue(const char* col) {
        return column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), col).toDouble();
    }
};

}  // namespace

// 3 units at 4.50: the line is 13.50 and its exit takes 3 from both twins; 3 -> 5 moves the exit
// (the forecast is the stock - 5 + 3); another product gives the first its stock back and takes
// its own; the stay's consumption total and grand total follow when the window closes; deleting
// the line deletes its exit.
TEST_F(Consumo, ALineCarriesItsExit) {
    bar().append();
    bar().field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
    EXPECT_DOUBLE_EQ(bar().field(u8("BAR_VALORUNITARIO")).asFloat(), 4.5);
    bar().field(u8("BAR_QUANTIDADE")).setAsFloat(3);
    EXPECT_DOUBLE_EQ(bar().field(u8("BAR_VALORTOTAL")).asFloat(), 13.5);
    EXPECT_DOUBLE_EQ(bar().field(u8("PrevEstoq")).asFloat(), 7);
    ASSERT_TRUE(save(bar()));
    EXPECT_EQ(column("BAR", "BAR_CONTROLE", u8("1"), "BAR_CODENTRADA").toString(), u8("000001"));
    EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", u8("1"), "BAR_VALORTOTAL").toDouble(), 13.5);
    EXPECT_EQ(exits(1), QStringList{u8("0000000000001/Saida/Automática/3")});
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 7);
    EXPECT_DOUBLE_EQ(estoqueAtual("000001"), 7);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Consumo\" no "
                                "código de entrada: 000001") +
                             suffix()));

    bar().edit();
    bar().field(u8("BAR_QUANTIDADE")).setAsFloat(5);
    EXPECT_DOUBLE_EQ(bar().field(u8("PrevEstoq")).asFloat(), 7 - 5 + 3);
    ASSERT_TRUE(save(bar()));
    EXPECT_EQ(exits(1), QStringList{u8("0000000000001/Saida/Automática/5")});
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 5);

    // The window closes: the stay's totals follow its lines and are saved with it.
    desk().CalcBarProcess();
    EXPECT_DOUBLE_EQ(dm.TBEntr.field(u8("ENT_TOTALBAR")).asFloat(), 22.5);
    EXPECT_GT(dm.TBEntr.field(u8("ENT_SUBTOTAL")).asFloat(), 0);
    EXPECT_DOUBLE_EQ(dm.TBEntr.field(u8("ENT_TOTALGERAL")).asFloat(),
                     dm.TBEntr.field(u8("ENT_SUBTOTAL")).asFloat() + 22.5);
    ASSERT_TRUE(save(dm.TBEntr));
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 22.5);

    bar().edit();
    bar().field(u8("BAR_CODPRODUTO")).setAsString(u8("000002"));
    EXPECT_DOUBLE_EQ(bar().field(u8("PrevEstoq")).asFloat(), 20 - 5);
    ASSERT_TRUE(save(bar()));
    EXPECT_EQ(exits(1), QStringList{u8("0000000000002/Saida/Automática/5")});
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 10);
    EXPECT_DOUBLE_EQ(estoqueAtual("000001"), 10);
    EXPECT_DOUBLE_EQ(saldo("0000000000002"), 15);
    EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", u8("1"), "BAR_VALORTOTAL").toDouble(), 15);

    bar().remove();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 0);
    EXPECT_TRUE(exits(1).isEmpty());
    EXPECT_DOUBLE_EQ(saldo("0000000000002"), 20);
    EXPECT_DOUBLE_EQ(estoqueAtual("000002"), 20);
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_TRUE(messages().isEmpty());
}

// A line's save commits through the front desk's own binding: the registers' rules bound again
// after it (the data module's binding order turned round) leave the line, its exit, its stay's
// totals, its audit line and its commit whole; a call's save too.
TEST_F(Consumo, ALineCommitsThroughItsOwnBindingWhateverBindsAfter) {
    qv::part<DMRegisters>().BindRegisterRules();
    ASSERT_TRUE(newLine("000001", 2));
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(exits(1), QStringList{u8("0000000000001/Saida/Automática/2")});
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 9);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Consumo\" no "
                                "código de entrada: 000001") +
                             suffix()));

    Dataset& l = dm.TBLig;
    l.open();
    l.append();
    l.field(u8("LIG_MINFALADO")).setAsFloat(4);
    l.field(u8("LIG_MINVALOR")).setAsFloat(1.5);
    ASSERT_TRUE(save(l));
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 6);
    EXPECT_TRUE(log.contains(u8("1:Gravações foram efetuadas no cadastro de \"Ligações "
                                "Telefônicas\" no código de entrada: 000001") +
                             suffix()));
    l.remove();
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 0);
    EXPECT_TRUE(log.contains(u8("1:Exclusão efetuada no cadastro de \"Ligações Telefônicas\" no "
                                "código de entrada: 000001") +
                             suffix()));
    EXPECT_TRUE(messages().isEmpty());
}

// Fractional quantities and unit values stay as typed; only an empty or non-positive value takes
// the default (quantity 1, the sale price).
TEST_F(Consumo, DefaultsOnlyReplaceEmptyValues) {
    struct Caso {
        const char* nome;
        QVariant quantidade, unitario;
        double qtdSalva, unitSalvo;
    } casos[] = {
        {"a sweet at 0.40", 2.0, 0.4, 2, 0.4},        {"a fraction of a unit", 0.3, 4.5, 0.3, 4.5},
        {"no quantity", QVariant(), 4.5, 1, 4.5},     {"a unit value of 0", 2.0, 0.0, 2, 4.5},
        {"a negative unit value", 2.0, -1.0, 2, 4.5},
    };
    qint64 controle = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        bar().append();
        bar().field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
        bar().field(u8("BAR_QUANTIDADE")).setValue(c.quantidade);
        bar().field(u8("BAR_VALORUNITARIO")).setValue(c.unitario);
        ASSERT_TRUE(save(bar()));
        ++controle;
        const QString k = QString::number(controle);
        EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", k, "BAR_QUANTIDADE").toDouble(), c.qtdSalva);
        EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", k, "BAR_VALORUNITARIO").toDouble(),
                         c.unitSalvo);
        EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", k, "BAR_VALORTOTAL").toDouble(),
                         c.qtdSalva * c.unitSalvo);
        EXPECT_EQ(exits(controle),
                  QStringList{u8("0000000000001/Saida/Automática/") + QString::number(c.qtdSalva)});
    }
}

// A code that names no product: the message and the product picker; a product chosen is saved
// with its price, none chosen cancels the line and writes nothing.
TEST_F(Consumo, AnUnknownProductAsksForOne) {
    for (const bool escolhe : {true, false}) {
        SCOPED_TRACE(escolhe);
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        dialogs().onExec(u8("BuscProd"), [&](QDialog&) {
            if (!escolhe) return int(QDialog::Rejected);
            EXPECT_TRUE(dm.TBProd.locate(u8("PRO_CODPRODUTO"), u8("000002")));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(newLine("999999", 2), escolhe);
        EXPECT_EQ(messages(), QStringList{u8("Por favor, selecione um produto.")});
        EXPECT_EQ(bar().state(), qv::db::DataSetState::Browse);
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 1);
    EXPECT_EQ(value(u8("SELECT BAR_CODPRODUTO || '/' || BAR_VALORTOTAL FROM BAR")).toString(),
              u8("000002/6.0"));
    EXPECT_EQ(exits(1), QStringList{u8("0000000000002/Saida/Automática/2")});
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ESTQPROD")), 1);
}

// The stock window changes the exit: after its question, the line takes 2.5 as typed, its value
// and the stay's consumption total follow through the totals engine (the grand total moves by the
// same difference); deleted, the line goes and the stay's total is 0.
TEST_F(Consumo, TheStockWindowTakesTheLineAlong) {
    ASSERT_TRUE(newLine("000001", 3));
    desk().CalcBarProcess();
    ASSERT_TRUE(save(dm.TBEntr));
    dm.TBEntr.close();
    const double geral = stayValue("ENT_TOTALGERAL");
    ASSERT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);

    Dataset& mov = dm.TBStoqProd;
    dm.TBCadProd.open();
    mov.open();
    ASSERT_TRUE(mov.locate(u8("BAR_CONTROLE"), 1));
    dialogs().answerMessage(qv::dlg::Yes);
    mov.edit();
    mov.field(u8("QUANTIDADE")).setAsFloat(2.5);
    mov.post();
    EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", u8("1"), "BAR_QUANTIDADE").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(column("BAR", "BAR_CONTROLE", u8("1"), "BAR_VALORTOTAL").toDouble(), 11.25);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 11.25);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), geral - 2.25);
    EXPECT_DOUBLE_EQ(stayValue("ENT_PENDENCIAS"),
                     stayValue("ENT_TOTALGERAL") - stayValue("ENT_TOTALPAGO"));
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 7.5);

    dialogs().answerMessage(qv::dlg::Yes);
    mov.remove();
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 0);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 0);
    EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALGERAL"), geral - 13.5);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 10);
    EXPECT_TRUE(log.contains(u8("1:Exclusão efetuada no cadastro de \"Consumo\" no código de "
                                "entrada: 000001") +
                             suffix()));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// One edit context for both sides: an edit of a line or of an automatic exit records its side,
// product and unrounded quantity in the object the stock rules own; saving or cancelling either
// clears it, and a line's own rules leave a stock-side context alone.
TEST_F(Consumo, BothSidesShareOneEditContext) {
    using Side = qv::stock::BarEdit::Side;
    ASSERT_TRUE(newLine("000001", 2.5));
    qv::stock::BarEdit& ctx = qv::part<DMFinance>().barEdit();
    EXPECT_EQ(&desk().barEdit(), &ctx);
    EXPECT_EQ(ctx.side(), Side::None);

    Dataset& mov = dm.TBStoqProd;
    dm.TBCadProd.open();
    mov.open();
    ASSERT_TRUE(mov.locate(u8("BAR_CONTROLE"), 1));
    struct Caso {
        const char* nome;
        Dataset* ds;
        Side lado;
        const char* produto;
        bool grava;
    } casos[] = {
        {"line, cancelled", &bar(), Side::Line, "000001", false},
        {"line, saved", &bar(), Side::Line, "000001", true},
        {"exit, cancelled", &mov, Side::Stock, "0000000000001", false},
        {"exit, saved", &mov, Side::Stock, "0000000000001", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.ds == &mov) dialogs().answerMessage(qv::dlg::Yes);
        c.ds->edit();
        EXPECT_EQ(ctx.side(), c.lado);
        EXPECT_EQ(ctx.product(), u8(c.produto));
        EXPECT_DOUBLE_EQ(ctx.quantity(), 2.5);
        if (c.ds == &mov) {
            // The line's rules do not take over a change the stock side started.
            bar().edit();
            EXPECT_EQ(ctx.side(), Side::Stock);
            bar().cancel();
            EXPECT_EQ(ctx.side(), Side::Stock);
        }
        if (c.grava)
            EXPECT_TRUE(save(*c.ds));
        else
            c.ds->cancel();
        EXPECT_EQ(ctx.side(), Side::None);
    }
    EXPECT_EQ(exits(1), QStringList{u8("0000000000001/Saida/Automática/2.5")});
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 7.5);
}

// The exit's insert fails: no line, no exit, no balance change, and the error is told.
TEST_F(Consumo, AFailingExitLeavesNothing) {
    conn().exec(
        u8("CREATE TEMP TRIGGER falha BEFORE INSERT ON ESTQPROD"
           " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(newLine("000001", 3));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(u8("INJECTED FAILURE"), Qt::CaseInsensitive));
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ESTQPROD")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM MVTOPROD")), 0);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 10);
    EXPECT_DOUBLE_EQ(estoqueAtual("000001"), 10);
    EXPECT_FALSE(dm.IBD.inTransaction());

    // Once the fault is gone the same line saves with the first number.
    conn().exec(u8("DROP TRIGGER falha"));
    bar().cancel();
    EXPECT_TRUE(newLine("000001", 3));
    EXPECT_EQ(exits(1), QStringList{u8("0000000000001/Saida/Automática/3")});
}

// Seeded random sequences of new, changed and deleted lines (through the line rules) and of
// manual movements and automatic exits changed or deleted in the stock window, with fractional
// quantities: every balance is its start plus its rows, the summaries hold the sums, each line
// has exactly one exit of its quantity and product, and each line's value is its quantity times
// its unit value.
TEST_F(Consumo, RandomSequencesFromBothSidesKeepTheLedger) {
    product("000003", "0000000000003", "Água", 31.5, 2);
    const char* const codigos[] = {"000001", "000002", "000003"};
    const char* const barras[] = {"0000000000001", "0000000000002", "0000000000003"};
    const QHash<QString, double> inicio = {
        {u8(barras[0]), 10.0}, {u8(barras[1]), 20.0}, {u8(barras[2]), 31.5}};
    Dataset& mov = dm.TBStoqProd;
    dm.TBCadProd.open();
    mov.open();
    for (unsigned seed : {3u, 11u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        const auto pick = [&](int n) {
            return int(std::uniform_int_distribution<>(0, n - 1)(gen));
        };
        const auto qty = [&] { return (pick(49) + 1) / 10.0; };
        const auto ids = [&](const char* sql) {
            QList<qint64> out;
            qv::db::Statement st(conn(), u8(sql));
            while (st.step()) out << st.value(0).toLongLong();
            return out;
        };
        for (int step = 0; step < 50; ++step) {
            SCOPED_TRACE(step);
            const QList<qint64> linhas = ids("SELECT BAR_CONTROLE FROM BAR");
            const QList<qint64> automaticos =
                ids("SELECT CONTROLE FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL");
            const int op = pick(6);
            if (op == 0 || linhas.isEmpty()) {
                ASSERT_TRUE(newLine(codigos[pick(3)], qty()));
            } else if (op == 1 || op == 2) {
                bar().refresh();
                ASSERT_TRUE(bar().locate(u8("BAR_CONTROLE"), linhas[pick(int(linhas.size()))]));
                bar().edit();
                if (op == 2) bar().field(u8("BAR_CODPRODUTO")).setAsString(u8(codigos[pick(3)]));
                bar().field(u8("BAR_QUANTIDADE")).setAsFloat(qty());
                ASSERT_TRUE(save(bar()));
            } else if (op == 3) {
                bar().refresh();
                ASSERT_TRUE(bar().locate(u8("BAR_CONTROLE"), linhas[pick(int(linhas.size()))]));
                bar().remove();
            } else if (op == 4 && !automaticos.isEmpty()) {
                mov.refresh();
                ASSERT_TRUE(mov.locate(u8("CONTROLE"), automaticos[pick(int(automaticos.size()))]));
                dialogs().answerMessage(qv::dlg::Yes);
                if (pick(2)) {
                    mov.edit();
                    mov.field(u8("QUANTIDADE")).setAsFloat(qty());
                    mov.post();
                } else {
                    mov.remove();
                }
            } else {
                mov.refresh();
                ASSERT_TRUE(dm.TBCadProd.locate(u8("CODIGO"), u8(barras[pick(3)])));
                mov.append();
                mov.field(u8("TIPO")).setAsString(pick(2) ? u8("Entrada") : u8("Saida"));
                mov.field(u8("QUANTIDADE")).setAsFloat(qty());
                mov.post();
            }
            fintest::confereLedger(conn(), inicio);
            EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR WHERE"
                              " ABS(BAR_VALORTOTAL - BAR_QUANTIDADE * BAR_VALORUNITARIO) > 1e-9")),
                      0);
            if (HasFailure()) return;
        }
    }
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Two workstations, each on its own connection and thread, add 50 consumption lines and 50 calls
// at once: every line and every call has a number of its own, and each line's exit matches it.
TEST_F(Consumo, TwoWorkstationsNumberTheirLinesAndCallsApart) {
    using qv::frontdesk::LineKind;
    namespace charges = qv::frontdesk::charges;
    const auto trabalho = [this](int n) {
        return [c = dm.IBD.openSibling(), n]() mutable {
            for (int i = 0; i < 50; ++i) {
                qv::db::Transaction t(*c);
                const qint64 linha = charges::nextNumber(*c, LineKind::Consumo);
                const double q = 0.5 * n;
                c->exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, "
                           "BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL) VALUES "
                           "(?, '000001', '000001', '2026-04-05', ?, 4.5, ?)"),
                        {linha, q, q * 4.5});
                charges::exitFollowsLine(*c, {linha, u8("000001"), QDate(2026, 4, 5), q},
                                         qv::stock::BarEdit(), true);
                const qint64 ligacao = charges::nextNumber(*c, LineKind::Ligacoes);
                c->exec(u8("INSERT INTO LIGACAO (LIG_CONTROLE, LIG_CODENTRADA, LIG_MINFALADO,"
                           " LIG_MINVALOR, LIG_TOTAL) VALUES (?, '000001', 1, 1, 1)"),
                        {ligacao});
                t.commit();
            }
        };
    };
    std::unique_ptr<QThread> a(QThread::create(trabalho(1))), b(QThread::create(trabalho(2)));
    a->start();
    b->start();
    a->wait();
    b->wait();
    EXPECT_EQ(rows(u8("SELECT COUNT(DISTINCT BAR_CONTROLE) FROM BAR")), 100);
    EXPECT_EQ(rows(u8("SELECT COUNT(DISTINCT LIG_CONTROLE) FROM LIGACAO")), 100);
    EXPECT_EQ(rows(u8("SELECT COUNT(DISTINCT CONTROLE) FROM ESTQPROD")), 100);
    fintest::confereLedger(conn(), {{u8("0000000000001"), 10.0}});
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 10 - 50 * 0.5 - 50 * 1.0);
}

namespace {

// How a stay leaves with its lines: cancelled at the desk, its row deleted through the stay
// record, a closing deleted from the closings list, a guest's closed stays deleted.
enum class Saida { Cancelada, Excluida, FechamentoExcluido, HospedeExcluido };

// The open stays' totals stored from their lines, as closing a lines window stores them (a line's
// own save does not), so that the consistency check looks at the numbers and the stock.
void storeOpenStaysTotals(qv::db::Connection& c) {
    QStringList stays;
    qv::db::Statement st(c, u8("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE"
                               " WHERE ENT_HORASAIDA IS NULL"));
    while (st.step()) stays << st.value(0).toString();
    st.reset();
    const QDateTime now = qv::sys::Clock::now();
    qv::db::Transaction t(c);
    for (const QString& stay : stays)
        qv::frontdesk::ledger::storeStayTotals(
            c, stay, {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    t.commit();
}

qvtest::OtherDeskOptions otherDesk(const QString& file) {
    qvtest::OtherDeskOptions o;
    o.file = file;
    o.rawKey = dmtest::kRawKey;
    return o;
}

}  // namespace

// Stay A drinks 3 beers and goes; stay B then adds 2 juices. A's exit stays a beer exit (the
// stock as A left it) but belongs to no line; B's line has a number above A's and an exit of its
// own; changing and deleting B's line leaves A's exit alone; the leftover exit changed in the
// stock window asks nothing and changes no line. Each way a stay can go, and the ledger holds.
TEST_F(Consumo, ACancelledStaysExitsBelongToNoLine) {
    product("000003", "0000000000003", "Cerveja lata", 100, 4.5);
    // 101 is for the stays that go, 102 holds B.
    dm.TBEntr.close();
    conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
    savedStay("000002", "000002", "000002");
    const qvtest::Consistency consistency(conn());
    Dataset& mov = dm.TBStoqProd;
    dm.TBCadProd.open();
    mov.open();
    const auto locateStay = [&](const QString& code) {
        if (dm.TBEntr.active())
            dm.TBEntr.refresh();
        else
            dm.TBEntr.open();
        ASSERT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), code));
        bar().refresh();
    };
    const auto lineOf = [&](const QString& stay) {
        return value(u8("SELECT BAR_CONTROLE FROM BAR WHERE BAR_CODENTRADA = ?"), {stay})
            .toLongLong();
    };
    const struct {
        const char* nome;
        Saida saida;
        const char* estadia;
    } casos[] = {
        {"cancelled", Saida::Cancelada, "000011"},
        {"its row deleted", Saida::Excluida, "000012"},
        {"its closing deleted", Saida::FechamentoExcluido, "000013"},
        {"its guest's closed stays deleted", Saida::HospedeExcluido, "000014"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString a = u8(c.estadia);
        savedStay(c.estadia, "000001", "000001");
        locateStay(a);
        ASSERT_TRUE(newLine("000003", 3));
        const qint64 linhaA = lineOf(a);
        const qint64 saidaA =
            value(u8("SELECT CONTROLE FROM ESTQPROD WHERE BAR_CONTROLE = ?"), {linhaA})
                .toLongLong();
        const double cerveja = saldo("0000000000003");

        dm.TBEntr.close();
        if (c.saida == Saida::FechamentoExcluido ||
            c.saida == Saida::HospedeExcluido) {  // checked out
            conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = '2026-04-05',"
                           " ENT_HORASAIDA = '10:00:00' WHERE ENT_CODENTRADA = ?"),
                        {a});
            conn().exec(
                u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"
                   " WHERE APA_CODAPARTAMENTO = '000001'"));
        }
        switch (c.saida) {
            case Saida::Cancelada: {
                qv::db::Transaction t(conn());
                desk().cancelStay(a);
                t.commit();
                break;
            }
            case Saida::Excluida:
                dm.TBEntr.open();
                ASSERT_TRUE(dm.TBEntr.locate(u8("ENT_CODENTRADA"), a));
                dm.TBEntr.remove();
                dm.TBEntr.close();
                break;
            case Saida::FechamentoExcluido:
                dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8("ENT_CODENTRADA"), false, a);
                break;
            case Saida::HospedeExcluido:
                dm.ExcluirFechRelacSQL(u8("ENTRAHOSPEDE"), u8("ENT_CODHOSPEDE"), false,
                                       u8("000001"));
                break;
        }
        dm.TBEntr.open();
        ASSERT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"), {a}), 0);
        EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = ?"), {a}), 0);
        const QString saidaDeA =
            u8("SELECT PRODUTO || '/' || TIPO || '/' || QUANTIDADE || '/' ||"
               " COALESCE(BAR_CONTROLE, '-') FROM ESTQPROD WHERE CONTROLE = ?");
        EXPECT_EQ(value(saidaDeA, {saidaA}).toString(), u8("0000000000003/Saida/3.0/-"));
        EXPECT_DOUBLE_EQ(saldo("0000000000003"), cerveja);

        // B's line: its own number and exit; changed, then A's leftover exit changed in the
        // stock window, then B's line deleted.
        locateStay(u8("000002"));
        ASSERT_TRUE(newLine("000002", 2));
        const qint64 linhaB = lineOf(u8("000002"));
        EXPECT_GT(linhaB, linhaA);
        EXPECT_EQ(exits(linhaB), QStringList{u8("0000000000002/Saida/Automática/2")});
        ASSERT_TRUE(bar().locate(u8("BAR_CONTROLE"), linhaB));
        bar().edit();
        bar().field(u8("BAR_QUANTIDADE")).setAsFloat(4);
        ASSERT_TRUE(save(bar()));
        EXPECT_EQ(exits(linhaB), QStringList{u8("0000000000002/Saida/Automática/4")});
        EXPECT_EQ(value(saidaDeA, {saidaA}).toString(), u8("0000000000003/Saida/3.0/-"));
        EXPECT_DOUBLE_EQ(saldo("0000000000003"), cerveja);

        mov.refresh();
        ASSERT_TRUE(mov.locate(u8("CONTROLE"), saidaA));
        mov.edit();
        mov.field(u8("QUANTIDADE")).setAsFloat(5);
        ASSERT_TRUE(save(mov));
        EXPECT_DOUBLE_EQ(saldo("0000000000003"), cerveja - 2);
        EXPECT_DOUBLE_EQ(
            column("BAR", "BAR_CONTROLE", QString::number(linhaB), "BAR_QUANTIDADE").toDouble(), 4);
        EXPECT_EQ(exits(linhaB), QStringList{u8("0000000000002/Saida/Automática/4")});

        bar().refresh();
        ASSERT_TRUE(bar().locate(u8("BAR_CONTROLE"), linhaB));
        bar().remove();
        EXPECT_TRUE(exits(linhaB).isEmpty());
        EXPECT_EQ(value(saidaDeA, {saidaA}).toString(), u8("0000000000003/Saida/5.0/-"));
        EXPECT_DOUBLE_EQ(saldo("0000000000002"), 20);
        fintest::confereLedger(conn(), {{u8("0000000000001"), 10.0},
                                        {u8("0000000000002"), 20.0},
                                        {u8("0000000000003"), 100.0}});
        if (HasFailure()) return;
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
    EXPECT_FALSE(dm.IBD.inTransaction());
    storeOpenStaysTotals(conn());
    EXPECT_EQ(consistency.faults().join(u8("\n")), QString());
}

// A new line whose write failed stays in the window with the number it was given; another
// workstation takes that number meanwhile. Saved again, the line takes a number of its own: no two
// lines share one, and no line gets two exits.
TEST_F(Consumo, ALineSavedAgainAfterAFailureTakesANewNumber) {
    savedStay("000002", "000002", "000002");
    const qvtest::Consistency consistency(conn());
    conn().exec(
        u8("CREATE TEMP TRIGGER falha BEFORE INSERT ON BAR"
           " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    dialogs().answerMessage(mrOk);
    EXPECT_FALSE(newLine("000001", 3));
    ASSERT_EQ(bar().state(), qv::db::DataSetState::Insert);
    EXPECT_EQ(bar().field(u8("BAR_CONTROLE")).asLargeInt(), 1);

    const qvtest::DeskRun outra = qvtest::runOtherDesk(
        otherDesk(abs()), {u8("line"), u8("bar"), u8("000002"), u8("1"), u8("000002")});
    ASSERT_TRUE(outra.ran()) << outra.errors.toStdString() << outra.output.toStdString();
    EXPECT_EQ(
        value(u8("SELECT BAR_CONTROLE FROM BAR WHERE BAR_CODENTRADA = '000002'")).toLongLong(), 1);
    conn().exec(u8("DROP TRIGGER falha"));
    ASSERT_TRUE(save(bar()));
    EXPECT_EQ(
        value(u8("SELECT BAR_CONTROLE FROM BAR WHERE BAR_CODENTRADA = '000001'")).toLongLong(), 2);
    EXPECT_EQ(exits(2), QStringList{u8("0000000000001/Saida/Automática/3")});
    EXPECT_EQ(exits(1), QStringList{u8("0000000000002/Saida/Automática/1")});
    fintest::confereLedger(conn(), {{u8("0000000000001"), 10.0}, {u8("0000000000002"), 20.0}});
    storeOpenStaysTotals(conn());
    EXPECT_EQ(consistency.faults().join(u8("\n")), QString());
}

// Two desks at once: the other, a process of its own, checks guests in and out of 102 with lines
// and calls, while this one adds lines to 101's stay. Every line and call has a number of its
// own, every line exactly one exit, all of this desk's lines are there, and the file is
// consistent once the other desk is stopped, wherever it was.
TEST_F(Consumo, TwoDesksNumberingLinesAtOnceNeverShareANumber) {
    const qvtest::Consistency consistency(conn());
    qvtest::RunningDesk outra(otherDesk(abs()), {u8("loop"), u8("000002"), u8("000002")});
    ASSERT_TRUE(outra.waitForProgress(2)) << outra.output().toStdString();
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(newLine("000001", 1));
    EXPECT_TRUE(outra.waitForProgress(1)) << outra.output().toStdString();
    outra.kill();

    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA = '000001'")), 60);
    EXPECT_GT(rows(u8("SELECT COUNT(*) FROM BAR WHERE BAR_CODENTRADA <> '000001'")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) - COUNT(DISTINCT BAR_CONTROLE) FROM BAR")), 0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) - COUNT(DISTINCT LIG_CONTROLE) FROM LIGACAO")), 0);
    fintest::confereLedger(conn(), {{u8("0000000000001"), 10.0}, {u8("0000000000002"), 20.0}});
    storeOpenStaysTotals(conn());
    EXPECT_EQ(consistency.faults().join(u8("\n")), QString());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
}
