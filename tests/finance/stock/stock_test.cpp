// The stock movements: the balance and the summary follow every saved or deleted movement by the
// exact difference, automatic exits follow their consumption lines and the lines follow them, in
// seeded random sequences from both sides too.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <random>

#include "finance/FinanceFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "windows/records/WindowHelpers.h"

using namespace fintest;
using qv::db::Dataset;

namespace {

// Fixture for the stock movement tests, built on Financas. It adds shortcuts over the product
// dataset dm.TBCadProd and the movement dataset dm.TBStoqProd, which the tests drive much as the
// stock window would.
class Estoque : public Financas {
protected:
    // Every helper and test goes through this one reference, so a locate, edit or post in one
    // place moves the same current movement row seen everywhere else.
    Dataset& mov() { return dm.TBStoqProd; }

    // A new movement typed in the stock window of the product with that bar code.
    void novo(const char* barras, const QString& tipo, double qty,
              QDate data = QDate(2024, 3, 10)) {
        // The movement sets no product itself; it is appended while this product is the current
        // record. A failed locate ends the helper before anything is appended.
        ASSERT_TRUE(dm.TBCadProd.locate(u8("CODIGO"), u8(barras)));
        mov().append();
        mov().field(u8("TIPO")).setAsString(tipo);
        mov().field(u8("QUANTIDADE")).setAsFloat(qty);
        mov().field(u8("DATA")).setAsDate(data);
        // Unless a test passes a date, each movement is dated 2024-03-10.
        mov().post();
    }
    // Tests call this after creating their products and before any novo, locate or edit on mov().
    void abre() {
        dm.TBCadProd.open();
        mov().open();
    }
};

// Every check of the ledger: for each product the balance is its start plus the signed sum of
// its rows, in both tables; the summary holds the sums (and no row without any); each consumption
// line has exactly one exit, of its quantity and product.
void confereLedger(qv::db::Connection& c, const QHash<QString, double>& inicio) {
    // Only the products listed in inicio are checked, and each value is that product's balance
    // before any movement.
    for (auto it = inicio.cbegin(); it != inicio.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariantList p{it.key()};
        // Entries count positive and every other type, the return included, counts negative.
        // COALESCE turns a product without rows into 0. For example, an entry of 10, an exit of 1
        // and a return of 2 give 10 - 1 - 2 = 7.
        const double soma =
            c.scalar(u8("SELECT COALESCE(SUM(CASE WHEN TIPO = 'Entrada' THEN QUANTIDADE ELSE "
                        "-QUANTIDADE END), 0) FROM ESTQPROD WHERE PRODUTO = ?"),
                     p)
                .toDouble();
        const double saldo =
            c.scalar(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = ?"), p).toDouble();
        EXPECT_NEAR(saldo, it.value() + soma, 1e-6);
        // The PRODUTO table's stock, reached through CODPRODUTO, must equal ACADPROD's balance to
        // 1e-12, a much tighter bound than the one used against the recomputed sum.
        EXPECT_NEAR(c.scalar(u8("SELECT PRO_ESTOQATUAL FROM PRODUTO, ACADPROD WHERE "
                                "PRO_CODPRODUTO = CODPRODUTO AND CODIGO = ?"),
                             p)
                        .toDouble(),
                    saldo, 1e-12);
        const double entradas =
            c.scalar(u8("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM ESTQPROD WHERE PRODUTO = ? AND "
                        "TIPO = 'Entrada'"),
                     p)
                .toDouble();
        // Every type other than 'Entrada' lands in the exit total, matching the sign rule used for
        // soma.
        const double saidas =
            c.scalar(u8("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM ESTQPROD WHERE PRODUTO = ? AND "
                        "TIPO <> 'Entrada'"),
                     p)
                .toDouble();
        qv::db::Statement st(c, u8("SELECT ENTRADA, SAIDA, SALDO FROM MVTOPROD WHERE PRODUTO = ?"));
        st.bind(1, it.key());
        // An exact zero here only arises when the product has no rows, because the random
        // quantities start at 0.1 and a typed 0 is stored as 1. In that case no summary row may
        // exist.
        if (entradas == 0 && saidas == 0) {
            EXPECT_FALSE(st.step()) << "a summary without movements";
            continue;
        }
        // The summary's balance must be entries minus exits, and the second step() checks that
        // there is exactly one summary row per product.
        ASSERT_TRUE(st.step()) << "no summary";
        EXPECT_NEAR(st.value(0).toDouble(), entradas, 1e-6);
        EXPECT_NEAR(st.value(1).toDouble(), saidas, 1e-6);
        EXPECT_NEAR(st.value(2).toDouble(), entradas - saidas, 1e-6);
        EXPECT_FALSE(st.step()) << "two summaries";
    }
    // NULL counts as zero in this check, so a summary whose entries and exits have both dropped to
    // nothing counts as a leftover row.
    EXPECT_EQ(c.scalar(u8("SELECT COUNT(*) FROM MVTOPROD WHERE ABS(COALESCE(ENTRADA, 0)) < 1e-9 "
                          "AND ABS(COALESCE(SAIDA, 0)) < 1e-9"))
                  .toInt(),
              0);
    // Each consumption line must be referenced by exactly one movement: neither zero nor two.
    EXPECT_EQ(c.scalar(u8("SELECT COUNT(*) FROM BAR WHERE (SELECT COUNT(*) FROM ESTQPROD WHERE "
                          "ESTQPROD.BAR_CONTROLE = BAR.BAR_CONTROLE) <> 1"))
                  .toInt(),
              0);
    // A linked movement must be an automatic 'Saida' of the line's product, mapped through
    // ACADPROD's CODPRODUTO. Its quantity must equal the line's exactly, not within a tolerance.
    EXPECT_EQ(c.scalar(u8("SELECT COUNT(*) FROM ESTQPROD, BAR, ACADPROD WHERE "
                          "ESTQPROD.BAR_CONTROLE = BAR.BAR_CONTROLE AND CODIGO = PRODUTO AND "
                          "(CODPRODUTO <> BAR_CODPRODUTO OR QUANTIDADE <> BAR_QUANTIDADE OR "
                          "ESTQPROD.TIPO <> 'Saida' OR ORIGEM <> 'Automática')"))
                  .toInt(),
              0);
    // An exit may not point at a consumption line that no longer exists.
    EXPECT_EQ(c.scalar(u8("SELECT COUNT(*) FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL AND "
                          "BAR_CONTROLE NOT IN (SELECT BAR_CONTROLE FROM BAR)"))
                  .toInt(),
              0);
}

}  // namespace

// One product through the movements of the stock window: what the balance, both tables' stock
// and the summary are after each.
TEST_F(Estoque, MovementsMoveTheBalanceAndTheSummaryByTheExactDifference) {
    // The last argument is the starting balance: 5 for this product and 0 for the next. The first
    // step's 5 + 10 = 15 relies on it.
    product("000001", "0000000000001", "Cerveja", 5);
    product("000002", "0000000000002", "Suco", 0);
    abre();
    // Each step runs its action and then states the balance and the summary expected for the
    // product with that bar code.
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* barras;
        double saldo;
        QVariantList resumo;  // ENTRADA, SAIDA, SALDO, DATA; empty: no summary
    };
    // These hold the CONTROLE of rows created by earlier steps, captured by reference so that
    // later steps can edit those rows.
    qint64 entrada = 0, saida = 0;
    // The value is read right after a post, which relies on mov() still being on the row just
    // written.
    const auto controle = [this] { return mov().field(u8("CONTROLE")).asLargeInt(); };
    // Moves to one movement by CONTROLE, changes a single field, and posts it through the dataset
    // just as the window would.
    const auto edita = [this](qint64 c, const char* campo, const QVariant& v) {
        ASSERT_TRUE(mov().locate(u8("CONTROLE"), c));
        mov().edit();
        mov().field(u8(campo)).setValue(v);
        mov().post();
    };
    // Worked through: 5 + 10 = 15. The exit typed as 0 is saved as 1, giving 14 with SAIDA 1. The
    // return subtracts 2 to give 12 and adds to SAIDA. Editing the exit from 1 to 3 moves by the
    // difference of 2 to give 10. Going from 3 to 3.4 gives 9.6 with no rounding. The summary's
    // DATA follows the movement saved last, even an earlier one, such as the return on the 10th
    // saved after the exit on the 11th.
    const Step steps[] = {
        {"an entry of 10 on 5",
         [&] {
             novo("0000000000001", u8("Entrada"), 10);
             entrada = controle();
         },
         "0000000000001",
         15,
         {10.0, 0.0, 10.0, u8("2024-03-10")}},
        {"an exit of 0 is one",
         [&] {
             novo("0000000000001", u8("Saida"), 0, QDate(2024, 3, 11));
             saida = controle();
         },
         "0000000000001",
         14,
         {10.0, 1.0, 9.0, u8("2024-03-11")}},
        {"a return of 2",
         [&] { novo("0000000000001", u8("Estorno"), 2); },
         "0000000000001",
         12,
         {10.0, 3.0, 7.0, u8("2024-03-10")}},
        {"the exit edited from 1 to 3",
         [&] { edita(saida, "QUANTIDADE", 3.0); },
         "0000000000001",
         10,
         {10.0, 5.0, 5.0, u8("2024-03-11")}},
        {"and from 3 to 3.4, unrounded",
         [&] { edita(saida, "QUANTIDADE", 3.4); },
         "0000000000001",
         9.6,
         {10.0, 5.4, 4.6, u8("2024-03-11")}},
        {"the entry's date only",
         [&] { edita(entrada, "DATA", QDate(2024, 3, 12)); },
         "0000000000001",
         9.6,
         {10.0, 5.4, 4.6, u8("2024-03-12")}},
        {"an entry of 4 on another product",
         [&] { novo("0000000000002", u8("Entrada"), 4); },
         "0000000000002",
         4,
         {4.0, 0.0, 4.0, u8("2024-03-10")}},
        {"deleting it leaves no empty summary",
         [&] {
             // At this point the only movement of product 2 is the entry of 4, so locating by
             // PRODUTO finds that entry.
             ASSERT_TRUE(mov().locate(u8("PRODUTO"), u8("0000000000002")));
             mov().remove();
         },
         "0000000000002",
         0,
         {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        // saldo() and the PRODUTO stock are checked after every step, not only at the end, so a
        // step that moves the balance and then moves it back would still be caught.
        EXPECT_NEAR(saldo(s.barras), s.saldo, 1e-12);
        EXPECT_NEAR(num(u8("SELECT PRO_ESTOQATUAL FROM PRODUTO, ACADPROD WHERE PRO_CODPRODUTO = "
                           "CODPRODUTO AND CODIGO = ?"),
                        {u8(s.barras)}),
                    s.saldo, 1e-12);
        const QVariantList r = resumo(s.barras);
        // An empty expected list means no summary row, so the sizes must match before the values
        // are compared one by one.
        ASSERT_EQ(r.size(), s.resumo.size());
        // The first three values (entries, exits, balance) are compared numerically; the fourth,
        // DATA, is compared exactly.
        for (int i = 0; i < r.size(); ++i)
            if (i < 3)
                EXPECT_NEAR(r[i].toDouble(), s.resumo[i].toDouble(), 1e-12) << i;
            else
                EXPECT_EQ(r[i], s.resumo[i]);
        // No step may leave the connection inside a transaction.
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
    // The three rows left are the entry, the exit and the return of product 1, all typed by hand.
    EXPECT_EQ(value(u8("SELECT group_concat(ORIGEM) FROM ESTQPROD")).toString(),
              u8("Manual,Manual,Manual"));
}

// An automatic exit changed or deleted in the stock window: asked first; No changes nothing; Yes
// takes its consumption line along (quantity 2.5 as typed, the value and the stay's consumption
// and grand totals follow; deleted, the line goes and the quantity comes back).
TEST_F(Estoque, AnAutomaticExitTakesItsConsumptionLineAlong) {
    // The stay starts with 13.5 on consumption and 113.5 in total, so 100 of the total is outside
    // consumption. Deleting the line must leave that 100.
    openStay("000001", 13.5, 113.5);
    product("000001", "0000000000001", "Cerveja", 10, 4.5);
    // The line is 3 units at 4.5 = 13.5. Its automatic exit takes the product from 10 to 7.
    barLine(1, "000001", "000001", 3, 4.5);
    const QString alterar =
        u8("Atenção, este registro de estoque está associado ao consumo de "
           "hospedagem! Tem certeza que deseja alterá-lo?");
    const QString excluir =
        u8("Atenção, este registro de estoque está associado ao consumo de "
           "hospedagem! Tem certeza que deseja excluí-lo?");
    abre();
    // The automatic exit is found through its line's number, not through its own CONTROLE.
    ASSERT_TRUE(mov().locate(u8("BAR_CONTROLE"), 1));
    // Snapshot in order: line quantity, line value, stay consumption total, stay grand total,
    // product balance.
    const auto linha = [&] {
        return QVariantList{
            num(u8("SELECT BAR_QUANTIDADE FROM BAR")), num(u8("SELECT BAR_VALORTOTAL FROM BAR")),
            num(u8("SELECT ENT_TOTALBAR FROM ENTRAHOSPEDE")),
            num(u8("SELECT ENT_TOTALGERAL FROM ENTRAHOSPEDE")), saldo("0000000000001")};
    };
    EXPECT_EQ(linha(), (QVariantList{3.0, 13.5, 13.5, 113.5, 7.0}));

    // Each answer is queued for the next message. With No, both edit and remove abort by throwing
    // qv::db::Abort, and nothing changes.
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(mov().edit(), qv::db::Abort);
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(mov().remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown(), (QStringList{alterar, excluir}));
    EXPECT_EQ(linha(), (QVariantList{3.0, 13.5, 13.5, 113.5, 7.0}));

    // With Yes and 2.5 typed, the value becomes 2.5 × 4.5 = 11.25, the grand total becomes 100 +
    // 11.25 = 111.25, and the balance becomes 10 - 2.5 = 7.5.
    dialogs().answerMessage(qv::dlg::Yes);
    mov().edit();
    mov().field(u8("QUANTIDADE")).setAsFloat(2.5);
    mov().post();
    EXPECT_EQ(linha(), (QVariantList{2.5, 11.25, 11.25, 111.25, 7.5}));
    EXPECT_EQ(resumo("0000000000001").mid(0, 2), (QVariantList{0.0, 2.5}));

    // Deleting with Yes removes the line and the exit, returns the 2.5 to give a balance of 10,
    // and drops the summary.
    dialogs().answerMessage(qv::dlg::Yes);
    mov().remove();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM BAR")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ESTQPROD")).toInt(), 0);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 10);
    EXPECT_DOUBLE_EQ(num(u8("SELECT ENT_TOTALBAR FROM ENTRAHOSPEDE")), 0);
    EXPECT_DOUBLE_EQ(num(u8("SELECT ENT_TOTALGERAL FROM ENTRAHOSPEDE")), 100);
    EXPECT_TRUE(resumo("0000000000001").isEmpty());
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The workstation notices are off from the delete's question to its end, whatever the answer,
// and come back afterwards.
TEST_F(Estoque, NoticesArePausedWhileAMovementIsDeleted) {
    // Records the notices' state at every message.
    struct Host : qv::dlg::ScriptedDialogHost {
        // Reads the notices' state at the moment each message is shown.
        std::function<bool()> avisos;
        QList<bool> vistos;
        int message(const qv::dlg::MessageRequest& r) override {
            vistos << avisos();
            return ScriptedDialogHost::message(r);
        }
    };
    // The host is handed over to qv::dlg::setHost and the reference kept for scripting. The host
    // that was replaced is restored at the end.
    auto owned = std::make_unique<Host>();
    Host& host = *owned;
    host.avisos = [this] { return comp.AvisaRede(); };
    auto previous = qv::dlg::setHost(std::move(owned));
    // The time source given to SetRedeTempo is shared through an atomic so the captured copy
    // outlives this scope. It stays at 0 throughout.
    auto fake = std::make_shared<std::atomic<qint64>>(0);
    comp.SetRedeTempo([fake] { return fake->load(); }, true);
    comp.SetAvisaRede(true);

    product("000001", "0000000000001", "Cerveja", 10, 4.5);
    openStay("000001", 13.5, 113.5);
    barLine(1, "000001", "000001", 3, 4.5);
    abre();
    // The No pass aborts and leaves the exit in place, so the Yes pass can locate the same exit
    // and delete it. After each pass the notices must be back on.
    for (int answer : {qv::dlg::No, qv::dlg::Yes}) {
        ASSERT_TRUE(mov().locate(u8("BAR_CONTROLE"), 1));
        host.answerMessage(answer);
        try {
            mov().remove();
        } catch (const qv::db::Abort&) {
        }
        EXPECT_TRUE(comp.AvisaRede()) << answer;
    }
    // One message per pass, and the notices were off during both.
    EXPECT_EQ(host.vistos, (QList<bool>{false, false}));
    comp.ParaRede();
    qv::dlg::setHost(std::move(previous));
}

// Seeded random sequences of manual movements and consumption lines, written from both sides,
// with fractional quantities: the ledger holds after every step.
TEST_F(Estoque, RandomSequencesFromBothSidesKeepTheLedger) {
    openStay("000001", 0, 0);
    const char* const codigos[] = {"000001", "000002", "000003"};
    const char* const barras[] = {"0000000000001", "0000000000002", "0000000000003"};
    QHash<QString, double> inicio;
    // Starting balances are 10.5, 21 and 31.5 at a unit price of 2.5. inicio records them for
    // confereLedger.
    for (int i = 0; i < 3; ++i) {
        product(codigos[i], barras[i], "Produto", 10.5 * (i + 1), 2.5);
        inicio.insert(u8(barras[i]), 10.5 * (i + 1));
    }
    abre();
    // The three seeds run one after another on the same database, so every check covers everything
    // written since the start, not just one seed's steps.
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        // Draws a number from 0 to n-1. Every call site guarantees n ≥ 1: the branches that draw
        // from a list are reached only when that list is non-empty.
        const auto pick = [&](int n) {
            return int(std::uniform_int_distribution<>(0, n - 1)(gen));
        };
        const auto qty = [&] { return (pick(49) + 1) / 10.0; };  // 0.1 to 4.9
        const auto linhas = [&] {
            QList<qint64> out;
            qv::db::Statement st(conn(), u8("SELECT BAR_CONTROLE FROM BAR ORDER BY BAR_CONTROLE"));
            while (st.step()) out << st.value(0).toLongLong();
            return out;
        };
        const auto movimentos = [&](bool automaticos) {
            QList<qint64> out;
            qv::db::Statement st(conn(), automaticos ? u8("SELECT CONTROLE FROM ESTQPROD WHERE "
                                                          "BAR_CONTROLE IS NOT NULL")
                                                     : u8("SELECT CONTROLE FROM ESTQPROD WHERE "
                                                          "BAR_CONTROLE IS NULL"));
            while (st.step()) out << st.value(0).toLongLong();
            return out;
        };
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            // Operation codes: 0 new manual movement; 1 edit one; 2 delete one; 3 new consumption
            // line; 4 change a line; 5 delete a line; 6 or 7 change or delete an automatic exit
            // from the stock window. Codes 1 and 2 fall back to 0 when there are no manual rows,
            // and any code from 3 up falls back to 3 when there are no lines.
            const int op = pick(8);
            const QList<qint64> bar = linhas();
            const QList<qint64> manuais = movimentos(false), automaticos = movimentos(true);
            if (op == 0 || (op <= 2 && manuais.isEmpty())) {
                // Uses one of the first four stored types, on a random product, dated in March.
                novo(barras[pick(3)], qv::stock::storedTypes()[pick(4)], qty(),
                     QDate(2024, 3, 1 + pick(28)));
            } else if (op == 1) {
                ASSERT_TRUE(mov().locate(u8("CONTROLE"), manuais[pick(int(manuais.size()))]));
                mov().edit();
                mov().field(u8("QUANTIDADE")).setAsFloat(qty());
                // Half of the edits also move the date into April.
                if (pick(2)) mov().field(u8("DATA")).setAsDate(QDate(2024, 4, 1 + pick(28)));
                mov().post();
            } else if (op == 2) {
                ASSERT_TRUE(mov().locate(u8("CONTROLE"), manuais[pick(int(manuais.size()))]));
                mov().remove();
            } else if (op == 3 || bar.isEmpty()) {
                // The new line is numbered one past the highest existing number, or 1 if there are
                // none.
                const qint64 novoControle = bar.isEmpty() ? 1 : bar.last() + 1;
                barLine(novoControle, "000001", codigos[pick(3)], qty(), 2.5);
            } else if (op == 4) {
                // The consumption side changes a line: quantity, and sometimes its product.
                const qint64 c = bar[pick(int(bar.size()))];
                const double q = qty();
                const QString p = u8(codigos[pick(3)]);
                // The line change and qv::stock::updateExit share one transaction, so both commit
                // together. The value is recomputed as the new quantity times the unit price.
                qv::db::Transaction t(conn());
                conn().exec(u8("UPDATE BAR SET BAR_QUANTIDADE = ?, BAR_CODPRODUTO = ?, "
                               "BAR_VALORTOTAL = ? * BAR_VALORUNITARIO WHERE BAR_CONTROLE = ?"),
                            {q, p, q, c});
                qv::stock::updateExit(conn(), {c, p, QDate(2024, 3, 10), q});
                t.commit();
            } else if (op == 5) {
                const qint64 c = bar[pick(int(bar.size()))];
                qv::db::Transaction t(conn());
                conn().exec(u8("DELETE FROM BAR WHERE BAR_CONTROLE = ?"), {c});
                // The line and its exit go in the same transaction.
                qv::stock::deleteExit(conn(), c);
                t.commit();
            } else if (op == 6 && !automaticos.isEmpty()) {
                // The stock window changes an automatic exit.
                ASSERT_TRUE(
                    mov().locate(u8("CONTROLE"), automaticos[pick(int(automaticos.size()))]));
                dialogs().answerMessage(qv::dlg::Yes);
                mov().edit();
                mov().field(u8("QUANTIDADE")).setAsFloat(qty());
                mov().post();
            } else if (op == 7 && !automaticos.isEmpty()) {
                ASSERT_TRUE(
                    mov().locate(u8("CONTROLE"), automaticos[pick(int(automaticos.size()))]));
                dialogs().answerMessage(qv::dlg::Yes);
                mov().remove();
            }
            // Operations 3, 4 and 5 write directly over conn(), so the dataset is refreshed before
            // the next check and the next locate.
            mov().refresh();
            confereLedger(conn(), inicio);
            // Stops at the first failing step so its seed and step trace stay readable.
            if (HasFailure()) return;
        }
    }
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Two workstations write consumption exits at once, each on its own connection: every line and
// every exit gets a number of its own, each exit matches its line and the balance holds them all.
TEST_F(Estoque, TwoWorkstationsNumberTheirExitsApart) {
    product("000001", "0000000000001", "Cerveja", 1000, 2);
    openStay("000001", 0, 0);
    // Each worker gets its own sibling connection, moved into the lambda. Worker n writes 50 lines
    // of 0.5·n units at a price of 2, giving a value of n per line.
    auto trabalho = [this](int n) {
        return [c = dm.IBD.openSibling(), n]() mutable {
            for (int i = 0; i < 50; ++i) {
                qv::db::Transaction t(*c);
                // The number comes from DMData::Maximo inside the same transaction as the insert.
                // The distinct counts below show whether the two workers ever took the same
                // number.
                const qint64 linha = DMData::Maximo(*c, u8("BAR_CONTROLE"), u8("BAR")).toLongLong();
                c->exec(u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, "
                           "BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL) VALUES "
                           "(?, '000001', '000001', '2024-03-10', ?, 2, ?)"),
                        {linha, 0.5 * n, n * 1.0});
                qv::stock::writeExit(*c, {linha, u8("000001"), QDate(2024, 3, 10), 0.5 * n});
                t.commit();
            }
        };
    };
    // QThread::create runs each lambda on its own thread. Both threads are waited on before any
    // result is read.
    std::unique_ptr<QThread> a(QThread::create(trabalho(1))), b(QThread::create(trabalho(2)));
    a->start();
    b->start();
    a->wait();
    b->wait();
    // 50 lines from each worker must give 100 distinct line numbers and 100 distinct exits.
    EXPECT_EQ(value(u8("SELECT COUNT(DISTINCT BAR_CONTROLE) FROM BAR")).toInt(), 100);
    EXPECT_EQ(value(u8("SELECT COUNT(DISTINCT CONTROLE) FROM ESTQPROD")).toInt(), 100);
    confereLedger(conn(), {{u8("0000000000001"), 1000.0}});
    // 1000 - 25 - 50 = 925.
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 1000 - 50 * 0.5 - 50 * 1.0);
}

// The stock window, offscreen: the movements of the highlighted product, a new one typed in its
// record window (the type chosen only then); a failing write leaves nothing and is told.
TEST_F(Estoque, TheStockWindowRecordsAMovementOrNothing) {
    product("000001", "0000000000001", "Cerveja", 5);
    product("000002", "0000000000002", "Suco", 0);
    login();
    // These flags are set inside the scripted dialogs and checked once EstoqueExecute returns.
    bool tipoLivre = false, tipoTravado = false;
    // The scripted product list makes product 2 current and then presses UserButton1.
    dialogs().onExec(u8("BuscEstoque"), [&](QDialog& d) {
        dm.TBCadProd.locate(u8("CODIGO"), u8("0000000000002"));
        d.findChild<QPushButton*>(u8("UserButton1"))->click();
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("BuscStoqProd"), [&](QDialog& d) {
        d.findChild<QPushButton*>(u8("UserButton1"))->click();
        return int(QDialog::Accepted);
    });
    // For a new movement the type list must be enabled. The comma in "10,5" is the decimal
    // separator, and it yields the 10.5 balance checked below.
    dialogs().onExec(u8("EditMercStoqProd"), [&](QDialog& d) {
        auto* tipo = d.findChild<QComboBox*>(u8("ComboBoxTipMov"));
        tipoLivre = tipo && tipo->isEnabled();
        wintest::type(d, "QUANTIDADE", u8("10,5"));
        d.findChild<QPushButton*>(u8("OKBtn"))->click();
        return int(QDialog::Accepted);
    });
    comp.EstoqueExecute();
    EXPECT_TRUE(tipoLivre);
    EXPECT_DOUBLE_EQ(saldo("0000000000002"), 10.5);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 5);
    // After the window closes, both datasets are closed as well.
    EXPECT_FALSE(dm.TBStoqProd.active());
    EXPECT_FALSE(dm.TBCadProd.active());

    // A saved movement keeps its type: the list is closed to it.
    dialogs().onExec(u8("BuscStoqProd"), [&](QDialog& d) {
        d.findChild<QPushButton*>(u8("UserButton1"))->click();
        return int(QDialog::Rejected);
    });
    dialogs().onExec(u8("EditMercStoqProd"), [&](QDialog& d) {
        auto* tipo = d.findChild<QComboBox*>(u8("ComboBoxTipMov"));
        // On a saved movement the type list must be disabled and on its first item. Rejecting the
        // window saves nothing.
        tipoTravado = tipo && !tipo->isEnabled() && tipo->currentIndex() == 0;
        return int(QDialog::Rejected);
    });
    comp.EstoqueExecute();
    EXPECT_TRUE(tipoTravado);

    // The summary cannot be written: nothing of the movement stays, and the user is told.
    conn().exec(
        u8("CREATE TEMP TRIGGER falha BEFORE INSERT ON MVTOPROD BEGIN SELECT "
           "RAISE(ABORT, 'falha injetada'); END"));
    // Cleared so that the first message shown from here on is the failure.
    dialogs().clearShown();
    dialogs().onExec(u8("BuscEstoque"), [&](QDialog& d) {
        dm.TBCadProd.locate(u8("CODIGO"), u8("0000000000001"));
        d.findChild<QPushButton*>(u8("UserButton1"))->click();
        return int(QDialog::Accepted);
    });
    // Ok is queued for the error message. After OK fails, the window must still be open or the
    // dataset still editing. A Yes is queued before the window is rejected.
    dialogs().onExec(u8("EditMercStoqProd"), [&](QDialog& d) {
        wintest::type(d, "QUANTIDADE", u8("4"));
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        d.findChild<QPushButton*>(u8("OKBtn"))->click();
        EXPECT_TRUE(d.isVisible() || dm.TBStoqProd.isEditing());
        qvtest::dialogs().answerMessage(qv::dlg::Yes);
        return int(QDialog::Rejected);
    });
    comp.EstoqueExecute();
    const QStringList msgs = dialogs().messagesShown();
    ASSERT_FALSE(msgs.isEmpty());
    // The trigger's text appears upper-cased in the message shown.
    EXPECT_TRUE(msgs.first().contains(u8("FALHA INJETADA"))) << msgs.first().toStdString();
    // No movement row remains, and the balance of 5 is unchanged in both tables.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ESTQPROD WHERE PRODUTO = '0000000000001'")).toInt(),
              0);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 5);
    EXPECT_DOUBLE_EQ(estoqueAtual("000001"), 5);
    EXPECT_FALSE(dm.IBD.inTransaction());
}
