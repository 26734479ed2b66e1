// A window is a draft, the file is the truth: an edit saved on a row that the other desk (a
// process of its own) deleted while the window showed it is refused with its message and writes
// nothing, on every path that moves money or stock: consumption lines with their stock exits,
// calls, surcharges, pending items and advances, stock movements, payment rows and billing
// records. A row the other desk changed is refused as well, whether or not this desk changed a
// value of it; a row left alone is saved. Every case ends with the file consistent and every
// stock exit matching its line.
#include <QDialog>
#include <QPushButton>
#include <functional>

#include "finance/billing/BillingLedger.h"
#include "finance/stock/StockLedger.h"
#include "frontdesk/race/RaceFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/dialogs/DialogHost.h"

using namespace racetest;
using qv::db::Dataset;

namespace {

const char* const kDeleted =
    "O registro que você está tentando editar já foi excluído por outro usuário na rede!";
const char* const kChanged =
    "O registro que você está tentando editar foi alterado por outro usuário na rede.";
// The refusal of a row another desk changed, naming the field that changed.
QByteArray changedField(const char* label) {
    return QByteArray(kChanged) + " Campo alterado: \"" + label + "\".";
}
const char* const kPaymentRow =
    "Um registro de pagamento foi alterado ou excluído em outra estação de trabalho. Confira a "
    "lista e repita a operação.";
const char* const kRecordDeleted = "Esta cobrança foi excluída em outra estação de trabalho!";

enum class Meanwhile { Nothing, Changed, Deleted };

// One save: this desk's edit (every value as read, or one value typed) against what the other
// desk did while the window showed the row.
struct Caso {
    const char* name;
    Meanwhile meanwhile;
    bool typed;  // a value typed; else saved as read
};
const Caso kCasos[] = {
    {"untouched, saved as read", Meanwhile::Nothing, false},
    {"untouched, a value typed", Meanwhile::Nothing, true},
    {"changed, saved as read", Meanwhile::Changed, false},
    {"changed, a value typed", Meanwhile::Changed, true},
    {"deleted, saved as read", Meanwhile::Deleted, false},
    {"deleted, a value typed", Meanwhile::Deleted, true},
};

using Comando = void (CompFrontDesk::*)();

class GoneEdits : public TwoDesks {
protected:
    static constexpr qint64 kBarLine = 7;  // 2 beers with their exit
    static constexpr qint64 kCall = 3;     // 10 minutes at 0.50
    qint64 surcharge = 0, pending = 0, advance = 0;
    qint64 entry = 0;      // CONTROLE of a manual entry of 10 juices
    qint64 barExit = 0;    // CONTROLE of the consumption line's exit
    qint64 payment = 0;    // a payment row of 80 with nothing paid
    qint64 record = 0;     // a billing record of 50, one instalment
    qint64 recordRow = 0;  // its payment row

    static QVariant stamp() {
        return qv::db::Field::toStorage(qv::db::DataType::DateTime,
                                        QDateTime(QDate(2026, 4, 5), QTime(8, 0)), 0);
    }

    // Ana's open stay 000001 in 101 with one line of each kind, the juices' entry, the payment
    // row and the billing record, the stay's totals stored and the stock full.
    void fresh() {
        for (const char* table : {"BAR", "LIGACAO", "ACREDESC", "PAGPEND", "ESTQPROD", "MVTOPROD",
                                  "PAGAMENTOS", "COBRANCAS", "CONTACOBR"})
            conn().exec(u8("DELETE FROM ") + u8(table));
        conn().exec(u8("UPDATE ACADPROD SET SALDO_ATU = 100"));
        conn().exec(u8("UPDATE PRODUTO SET PRO_ESTOQATUAL = 100"));
        {
            qv::db::Transaction t(conn());
            insert("BAR", {{u8("BAR_CONTROLE"), kBarLine},
                           {u8("BAR_CODENTRADA"), u8("000001")},
                           {u8("BAR_CODPRODUTO"), u8("000001")},
                           {u8("BAR_DATA"), u8("2026-04-05")},
                           {u8("BAR_QUANTIDADE"), 2.0},
                           {u8("BAR_VALORUNITARIO"), 4.5},
                           {u8("BAR_VALORTOTAL"), 9.0}});
            qv::stock::writeExit(conn(), {kBarLine, u8("000001"), QDate(2026, 4, 5), 2});
            const qv::stock::Movement m{u8("0000000000002"), QDate(2026, 4, 5), u8("Entrada"),
                                        u8("Manual"), 10};
            insert("ESTQPROD", {{u8("PRODUTO"), m.produto},
                                {u8("CONTROLE"), 900},
                                {u8("DATA"), u8("2026-04-05")},
                                {u8("TIPO"), m.tipo},
                                {u8("ORIGEM"), m.origem},
                                {u8("QUANTIDADE"), m.quantidade}});
            qv::stock::applyMovement(conn(), std::nullopt, m);
            t.commit();
        }
        entry = 900;
        barExit = value(u8("SELECT CONTROLE FROM ESTQPROD WHERE BAR_CONTROLE = ?"), {kBarLine})
                      .toLongLong();
        insert("LIGACAO", {{u8("LIG_CONTROLE"), kCall},
                           {u8("LIG_CODENTRADA"), u8("000001")},
                           {u8("LIG_DATALIGACAO"), u8("2026-04-05")},
                           {u8("LIG_HORALIGACAO"), u8("08:00:00")},
                           {u8("LIG_NUMCHAMADO"), u8("5550")},
                           {u8("LIG_MINFALADO"), 10.0},
                           {u8("LIG_MINVALOR"), 0.5},
                           {u8("LIG_TOTAL"), 5.0}});
        const auto line = [this](const char* table, QVariantMap v) {
            v.insert(u8("CODENTRADA"), u8("000001"));
            v.insert(u8("DATAHORA"), stamp());
            insert(table, v);
            return conn().lastInsertRowId();
        };
        surcharge =
            line("ACREDESC", {{u8("DESCRICAO"), u8("Taxa")}, {u8("VALOR"), 15.0}, {u8("TIPO"), 1}});
        pending = line("PAGPEND",
                       {{u8("DESCRICAO"), u8("Lavanderia")}, {u8("VALOR"), 12.0}, {u8("PAGO"), 0}});
        advance = line("PAGPEND", {{u8("DESCRICAO"), u8("Sinal")},
                                   {u8("VALOR"), 40.0},
                                   {u8("PAGO"), 1},
                                   {u8("CODFPAGTO"), u8("000001")}});
        insert("PAGAMENTOS", {{u8("CodCli"), u8("000001")},
                              {u8("NomeCli"), u8("Ana")},
                              {u8("ValorCobr"), 80.0},
                              {u8("ValorPago"), 0.0},
                              {u8("DataCobr"), u8("2026-04-01")},
                              {u8("DataVenc"), u8("2026-04-10")}});
        payment = conn().lastInsertRowId();
        billingRecord();
        storeTotals("000001");
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }

    // A billing record of 50 in one instalment for Ana on an account of the manual engine.
    void billingRecord() {
        QVariantMap account = fintest::accountRow();
        account.insert(u8("TipoInscricaoF"), false);
        insert("CONTACOBR", account);
        QVariantMap r{{u8("ChaveContaCorrente"), conn().lastInsertRowId()},
                      {u8("NomeSacado"), u8("Ana")},
                      {u8("BOL_CODCLIENTE"), u8("000001")},
                      {u8("CNPJCPFSacado"), u8("529.982.247-25")},
                      {u8("EnderecoSacado"), u8("Rua B")},
                      {u8("BairroSacado"), u8("Centro")},
                      {u8("CidadeSacado"), u8("Olinda")},
                      {u8("EstadoSacado"), u8("PE")},
                      {u8("CEPSacado"), u8("53.000-000")},
                      {u8("ValorBoleto"), 50.0},
                      {u8("DataVencimento"), u8("2026-04-20")}};
        const qv::billing::BillingOutcome o =
            qv::billing::saveBillingRecord(conn(), r, {QDate(2026, 4, 5), true, 0, {}});
        ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
        record = o.key;
        recordRow =
            value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"), {record}).toLongLong();
    }

    // Every row a save of these windows may write, as text.
    QString fingerprint() {
        return qvtest::rowsAsText(
            conn(), {"SELECT * FROM BAR", "SELECT * FROM LIGACAO", "SELECT * FROM ACREDESC",
                     "SELECT * FROM PAGPEND", "SELECT * FROM ENTRAHOSPEDE",
                     "SELECT * FROM ESTQPROD", "SELECT * FROM MVTOPROD", "SELECT * FROM PAGAMENTOS",
                     "SELECT * FROM COBRANCAS", "SELECT * FROM CONTACOBR",
                     "SELECT * FROM QV_NUMERACAO", "SELECT CODIGO, SALDO_ATU FROM ACADPROD",
                     "SELECT PRO_CODPRODUTO, PRO_ESTOQATUAL FROM PRODUTO"});
    }

    // Each consumption line with exactly one automatic exit of its quantity, and no automatic
    // exit of a line that is not there.
    QStringList exitFaults() {
        QStringList out;
        qv::db::Statement st(
            conn(), u8("SELECT 'line ' || b.BAR_CONTROLE || ': ' || COUNT(e.rowid) || ' exits'"
                       " FROM BAR b LEFT JOIN ESTQPROD e ON e.BAR_CONTROLE = b.BAR_CONTROLE"
                       " GROUP BY b.BAR_CONTROLE HAVING COUNT(e.rowid) <> 1"
                       " OR MIN(e.QUANTIDADE) <> b.BAR_QUANTIDADE"
                       " OR MAX(e.QUANTIDADE) <> b.BAR_QUANTIDADE"
                       " UNION ALL SELECT 'exit ' || e.CONTROLE || ' of no line' FROM ESTQPROD e"
                       " WHERE e.BAR_CONTROLE IS NOT NULL AND NOT EXISTS"
                       " (SELECT 1 FROM BAR b WHERE b.BAR_CONTROLE = e.BAR_CONTROLE)"));
        while (st.step()) out << st.value(0).toString();
        return out;
    }
    bool audited() {
        for (const QString& l : log)
            if (l.startsWith(u8("1:Gravações foram efetuadas"))) return true;
        return false;
    }

    // Runs this desk's save in its window: `open` shows the window and runs `edit` while it is
    // shown, with the row being edited; then the other desk acts; then `save`.
    struct Janela {
        std::function<void(std::function<void()>)> open;
        std::function<Dataset&()> dataset;
        std::function<void()> locate;  // the row, and the edit begun
        std::function<void()> type;    // the value typed
        std::function<void()> save;
    };

    // The other desk's command, made once the case's rows are in place.
    using Command = std::function<QStringList()>;

    const Caso* caso = nullptr;  // the case running, for `saved`

    // One case through a window: the outcome told and written. `saved` checks a save's result.
    // Without `changedMessage` the window merges its row over the other desk's change (a grid or
    // list save): saved as read it writes nothing over it, a value typed goes in beside it.
    void run(const Caso& c, const Janela& w, const Command& change, const Command& remove,
             const char* changedMessage, const char* deletedMessage,
             const std::function<void()>& saved) {
        SCOPED_TRACE(c.name);
        caso = &c;
        fresh();
        board("000001");
        dialogs().clearShown();
        log.clear();
        QString before;
        const char* message = c.meanwhile == Meanwhile::Changed   ? changedMessage
                              : c.meanwhile == Meanwhile::Deleted ? deletedMessage
                                                                  : nullptr;
        bool shown = false;
        w.open([&] {
            shown = true;
            w.locate();
            if (c.typed) w.type();
            dialogs().clearShown();
            const QString read = fingerprint();
            if (c.meanwhile != Meanwhile::Nothing) {
                const qvtest::DeskRun r =
                    other(c.meanwhile == Meanwhile::Changed ? change() : remove());
                EXPECT_EQ(r.messages, QStringList{});
            }
            before = fingerprint();
            if (c.meanwhile != Meanwhile::Nothing) {
                EXPECT_NE(before, read) << "the other desk wrote nothing";
            }
            log.clear();
            if (message) dialogs().answerMessage(mrOk);
            w.save();
            if (w.dataset().isEditing()) w.dataset().cancel();
        });
        ASSERT_TRUE(shown) << "the window did not open";
        if (message) {
            EXPECT_EQ(messages().join(u8("\n")).toStdString(), std::string(message));
            EXPECT_EQ(fingerprint(), before) << "written after a refusal";
            EXPECT_FALSE(audited()) << log.join(u8("\n")).toStdString();
        } else {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();
            if (c.typed) saved();
            if (!c.typed && c.meanwhile == Meanwhile::Changed) {
                EXPECT_EQ(fingerprint(), before) << "written over the other desk's change";
            }
        }
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(exitFaults(), QStringList{});
        const QStringList faults = consistency->faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u8("\n")).toStdString();
    }

    // A lookup window of the front desk opened by its command on the room's stay.
    std::function<void(std::function<void()>)> deskWindow(const char* window, Comando command) {
        return [this, window, command](std::function<void()> work) {
            dialogs().onExec(u8(window), [work](QDialog&) {
                work();
                return int(QDialog::Accepted);
            });
            (front().*command)();
        };
    }
    // The movement list of a product, opened from the stock window.
    std::function<void(std::function<void()>)> stockWindow(const char* product) {
        return [this, product](std::function<void()> work) {
            dialogs().onExec(u8("BuscEstoque"), [this, product](QDialog&) {
                EXPECT_TRUE(dm.TBCadProd.locate(u8("CODIGO"), u8(product)));
                comp.BuscEstoqueUserButton1Click();
                return int(QDialog::Accepted);
            });
            dialogs().onExec(u8("BuscStoqProd"), [work](QDialog&) {
                work();
                return int(QDialog::Accepted);
            });
            comp.EstoqueExecute();
        };
    }
    std::function<void()> locate(Dataset& ds, const char* key, const qint64* code) {
        return [&ds, key, code] {
            ASSERT_TRUE(ds.locate(u8(key), *code));
            ds.edit();
        };
    }
    std::function<void()> typed(Dataset& ds, const char* field, const QVariant& v) {
        return [&ds, field, v] { ds.field(u8(field)).setValue(v); };
    }
    std::function<void()> saving(Dataset& ds) {
        return [this, &ds] { save(ds); };
    }
    double number(const QString& sql, const QVariantList& params = {}) {
        return value(sql, params).toDouble();
    }
    double saldo(const char* product) {
        return number(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = ?"), {u8(product)});
    }
    static Command command(QStringList words) {
        return [words] { return words; };
    }
};

}  // namespace

// The front desk's charge lines, each in its own window; the other desk changes or deletes the
// same line in its window meanwhile.
TEST_F(GoneEdits, ChargeLinesOfAStay) {
    static const qint64 kBar = kBarLine, kLig = kCall;
    const struct Linha {
        const char* kind;  // the other desk's name for it
        Janela window;
        const char* otherValue;
        std::function<void()> saved;
        const char* field;  // the label of the field the other desk changes
    } linhas[] = {
        {"bar",
         {deskWindow("BuscBar", &CompFrontDesk::ConsumoExecute),
          [this]() -> Dataset& { return dm.TBBar; }, locate(dm.TBBar, "BAR_CONTROLE", &kBar),
          typed(dm.TBBar, "BAR_QUANTIDADE", 3), saving(dm.TBBar)},
         "5",
         [this] {
             EXPECT_DOUBLE_EQ(number(u8("SELECT BAR_QUANTIDADE FROM BAR")), 3);
             EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);
             EXPECT_DOUBLE_EQ(saldo("0000000000001"), 97);
         },
         "Quantidade"},
        {"lig",
         {deskWindow("BuscLig", &CompFrontDesk::LigacoesExecute),
          [this]() -> Dataset& { return dm.TBLig; }, locate(dm.TBLig, "LIG_CONTROLE", &kLig),
          typed(dm.TBLig, "LIG_MINFALADO", 12), saving(dm.TBLig)},
         "20",
         [this] { EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALLIGACAO"), 6); },
         "Minutos Gastos"},
        {"acre",
         {deskWindow("BuscAcreDesc", &CompFrontDesk::DescAcresExecute),
          [this]() -> Dataset& { return dm.TBAcreDesc; },
          locate(dm.TBAcreDesc, "CODACREDESC", &surcharge), typed(dm.TBAcreDesc, "VALOR", 18),
          saving(dm.TBAcreDesc)},
         "25",
         [this] { EXPECT_DOUBLE_EQ(stayValue("ENT_DESCACRESCGERAL"), 18); },
         "Valor"},
        {"pend",
         {deskWindow("BuscPagPend", &CompFrontDesk::PendenciasExecute),
          [this]() -> Dataset& { return dm.TBPagPend; },
          locate(dm.TBPagPend, "CODPAGPEND", &pending), typed(dm.TBPagPend, "VALOR", 14),
          saving(dm.TBPagPend)},
         "30",
         [this] { EXPECT_DOUBLE_EQ(stayValue("ENT_PAGPEND"), 14); },
         "Valor"},
        {"adiant",
         {deskWindow("BuscPagPend", &CompFrontDesk::AdiantamentoExecute),
          [this]() -> Dataset& { return dm.TBPagPend; },
          locate(dm.TBPagPend, "CODPAGPEND", &advance), typed(dm.TBPagPend, "VALOR", 45),
          saving(dm.TBPagPend)},
         "60",
         [this] { EXPECT_DOUBLE_EQ(stayValue("ENT_PAGADIANT"), 45); },
         "Valor"},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.kind);
        const QByteArray changed = changedField(l.field);
        for (const Caso& c : kCasos)
            run(c, l.window, command({u8("change"), u8(l.kind), u8("000001"), u8(l.otherValue)}),
                command({u8("delete"), u8(l.kind), u8("000001")}), changed.constData(), kDeleted,
                l.saved);
    }
}

// The stock window: a manual entry the other desk changes or deletes in its stock window, and
// the automatic exit of a consumption line the other desk changes or deletes at the front desk.
TEST_F(GoneEdits, StockMovements) {
    Dataset& mov = dm.TBStoqProd;
    const QByteArray changed = changedField("Quantidade");
    const Janela manual{stockWindow("0000000000002"), [&mov]() -> Dataset& { return mov; },
                        locate(mov, "CONTROLE", &entry), typed(mov, "QUANTIDADE", 12), saving(mov)};
    for (const Caso& c : kCasos)
        run(
            c, manual,
            [this] {
                return QStringList{u8("estoque"), u8("change"), QString::number(entry), u8("15")};
            },
            [this] {
                return QStringList{u8("estoque"), u8("delete"), QString::number(entry)};
            },
            changed.constData(), kDeleted,
            [this] {
                EXPECT_DOUBLE_EQ(saldo("0000000000002"), 112);
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT QUANTIDADE FROM ESTQPROD WHERE CONTROLE = ?"), {entry}), 12);
            });

    const Janela automatic{stockWindow("0000000000001"), [&mov]() -> Dataset& { return mov; },
                           [this, &mov] {
                               ASSERT_TRUE(mov.locate(u8("CONTROLE"), barExit));
                               dialogs().answerMessage(mrYes);  // the exit of a stay's line
                               mov.edit();
                           },
                           typed(mov, "QUANTIDADE", 3), saving(mov)};
    for (const Caso& c : kCasos)
        run(c, automatic, command({u8("change"), u8("bar"), u8("000001"), u8("5")}),
            command({u8("delete"), u8("bar"), u8("000001")}), changed.constData(), kDeleted,
            [this] {
                EXPECT_DOUBLE_EQ(saldo("0000000000001"), 97);
                EXPECT_DOUBLE_EQ(number(u8("SELECT BAR_QUANTIDADE FROM BAR")), 3);
                EXPECT_DOUBLE_EQ(stayValue("ENT_TOTALBAR"), 13.5);
            });
}

// The payment control window's grid over its query, saved with "Gravar"; the other desk pays
// the row or deletes it as its payment window does. The grid's save merges over the payment:
// the charge typed here goes in and the other desk's payment stays.
TEST_F(GoneEdits, PaymentRows) {
    qv::db::Query& q = dm.QryPgm;
    QDialog* janela = nullptr;
    const Janela grade{
        [this, &janela](std::function<void()> work) {
            dialogs().onExec(u8("TWinPagtos"), [work, &janela](QDialog& d) {
                janela = &d;
                work();
                return int(QDialog::Accepted);
            });
            comp.CtrlPagExecute();
        },
        [&q]() -> Dataset& { return q; }, locate(q, "Chave", &payment), typed(q, "ValorCobr", 90),
        [&janela] { janela->findChild<QPushButton*>(u8("WinPagtosBtnGravar"))->click(); }};
    for (const Caso& c : kCasos)
        run(
            c, grade,
            [this] {
                return QStringList{u8("pagar"), QString::number(payment)};
            },
            [this] {
                return QStringList{u8("excluir-pagamento"), QString::number(payment)};
            },
            nullptr, kPaymentRow,
            [this] {
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT ValorCobr FROM PAGAMENTOS WHERE Chave = ?"), {payment}), 90);
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {payment}),
                    caso->meanwhile == Meanwhile::Changed ? 80 : 0);
            });
}

// The billing record window over its table; the other desk pays the record's row (the record
// takes the payment) or deletes the record. The record's save merges over the payment: the total
// typed here goes in and the other desk's payment stays, in the row and in the record.
TEST_F(GoneEdits, BillingRecords) {
    Dataset& b = dm.TBCobr;
    const Janela janela{[this](std::function<void()> work) {
                            qv::db::OpenScope tabelas({&dm.TBContCobr, &dm.TBCobr});
                            work();
                        },
                        [&b]() -> Dataset& { return b; }, locate(b, "ChaveBoleto", &record),
                        typed(b, "ValorBoleto", 60),
                        [&b] {
                            try {
                                b.post();
                            } catch (const qv::db::Abort&) {
                                // refused: told by the rule, the draft kept
                            }
                        }};
    for (const Caso& c : kCasos)
        run(
            c, janela,
            [this] {
                return QStringList{u8("pagar"), QString::number(recordRow)};
            },
            [this] {
                return QStringList{u8("excluir-cobranca"), QString::number(record)};
            },
            nullptr, kRecordDeleted,
            [this] {
                const double paid = caso->meanwhile == Meanwhile::Changed ? 50 : 0;
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT ValorBoleto FROM COBRANCAS WHERE ChaveBoleto = ?"), {record}),
                    60);
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {record}),
                    paid);
                EXPECT_DOUBLE_EQ(
                    number(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {recordRow}),
                    paid);
            });
}

// An automatic exit is written only with its line, in the line's transaction: for a line that is
// not there the exit's writes refuse and write nothing.
TEST_F(GoneEdits, AnExitIsWrittenOnlyWithItsLine) {
    fresh();
    const QString before = [this] {
        qv::db::Transaction t(conn());
        conn().exec(u8("DELETE FROM BAR WHERE BAR_CONTROLE = ?"), {kBarLine});
        qv::stock::deleteExit(conn(), kBarLine);
        storeTotals("000001");
        t.commit();
        return fingerprint();
    }();
    const qv::stock::ConsumptionExit gone{kBarLine, u8("000001"), QDate(2026, 4, 5), 2};
    const std::function<void()> writes[] = {
        [&] { qv::stock::writeExit(conn(), gone); },
        [&] { qv::stock::updateExit(conn(), gone); },
    };
    for (const auto& write : writes) {
        qv::db::Transaction t(conn());
        try {
            write();
            ADD_FAILURE() << "an exit was written for a line that is gone";
        } catch (const qv::db::DbError& e) {
            EXPECT_EQ(e.kind(), qv::db::ErrorKind::RecordDeleted) << e.what();
        }
        EXPECT_EQ(fingerprint(), before);
    }
    EXPECT_EQ(exitFaults(), QStringList{});
}
