#include <gtest/gtest.h>

#include "data/registers/RegFixture.h"
#include "finance/FinanceFixture.h"
#include "finance/billing/BillingLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/models/DbGrid.h"
#include "support/OtherDesk.h"
#include "windows/search/BuscWin.h"
#include "windows/search/ValuesDialog.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace qv::billing;
using regtest::u8;

namespace {

const QDate kToday(2024, 3, 10);

qvtest::OtherDeskOptions otherDesk(const QString& file) {
    qvtest::OtherDeskOptions o;
    o.file = file;
    o.rawKey = dmtest::kRawKey;
    return o;
}

class Billing : public regtest::Regras {
protected:
    // An account of the manual engine with its range and last number; its key.
    qint64 account(const char* inicio = "00001", const char* fim = "00100",
                   const char* ultimo = "00041") {
        insert("CONTACOBR", fintest::accountRow(inicio, fim, ultimo));
        return conn().lastInsertRowId();
    }
    QVariantMap record(qint64 acc, double valor, int parcelas = 1, const char* numero = "") {
        return {{u8("ChaveContaCorrente"), acc},
                {u8("NomeSacado"), u8("Joana D'Ávila")},
                {u8("BOL_CODCLIENTE"), u8("000001")},
                {u8("CNPJCPFSacado"), u8("529.982.247-25")},
                {u8("EnderecoSacado"), u8("Rua A")},
                {u8("BairroSacado"), u8("Centro")},
                {u8("CidadeSacado"), u8("Recife")},
                {u8("EstadoSacado"), u8("PE")},
                {u8("CEPSacado"), u8("50.000-000")},
                {u8("DataVencimento"), QDate(2024, 1, 31)},
                {u8("ValorBoleto"), valor},
                {u8("NumRegCobr"), parcelas},
                {u8("Periodo"), u8("3")},
                {u8("NossoNumero"), u8(numero)}};
    }
    BillingOutcome save(QVariantMap& r, qint64 fromRow = 0) {
        return saveBillingRecord(conn(), r, {kToday, true, fromRow, {}});
    }
    // The stored record as a window reads it.
    QVariantMap stored(qint64 key) {
        qv::db::Statement st(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"));
        st.bind(1, key);
        QVariantMap m;
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i) m.insert(st.columnName(i), st.value(i));
        return m;
    }
    BillingOutcome edit(QVariantMap& r) {
        const QVariantMap read = stored(r.value(u8("ChaveBoleto")).toLongLong());
        return saveBillingRecord(conn(), r, {kToday, true, 0, read});
    }
    // "value/paid/due/number/group-is-first" of a record's rows, in due order.
    QStringList rows(qint64 key) {
        qv::db::Statement st(conn(),
                             u8("SELECT ValorCobr, ValorPago, DataVenc, NossoNumero, CodRecor,"
                                " (SELECT MIN(Chave) FROM PAGAMENTOS Q WHERE Q.ChaveCobr = ?)"
                                " FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"));
        st.bindAll({key, key});
        QStringList out;
        while (st.step())
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(st.value(0).toDouble(), 0, 'f', 2)
                       .arg(st.value(1).toDouble(), 0, 'f', 2)
                       .arg(st.value(2).toString(), st.value(3).toString())
                       .arg(st.value(4).isNull()         ? u8("-")
                            : st.value(4) == st.value(5) ? u8("g")
                                                         : st.value(4).toString());
        return out;
    }
    QString ultimo(qint64 acc) {
        return value(u8("SELECT ProximoNossoNumero FROM CONTACOBR WHERE ChaveContaCorrente = ?"),
                     {acc})
            .toString();
    }
    qint64 n(const char* sql, const QVariantList& p = {}) { return count(u8(sql), p); }
    qint64 payRow(const char* cli, double valor, QVariant codRecor = {}, QVariant chave = {}) {
        QVariantMap v{{u8("CodCli"), u8(cli)},
                      {u8("NomeCli"), u8(cli)},
                      {u8("ValorCobr"), valor},
                      {u8("ValorPago"), 0.0},
                      {u8("DataCobr"), QDate(2024, 1, 10)},
                      {u8("DataVenc"), QDate(2024, 1, 20)},
                      {u8("CodRecor"), codRecor}};
        if (chave.isValid()) v.insert(u8("Chave"), chave);
        insert("PAGAMENTOS", v);
        return conn().lastInsertRowId();
    }
    RowAsRead asRead(qint64 key) {
        return {key, toCents(value(u8("SELECT ValorCobr FROM PAGAMENTOS WHERE Chave = ?"), {key})),
                toCents(value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {key}))};
    }
};

}  // namespace

TEST(BillingMoney, InstalmentsInCentsAndDueDates) {
    EXPECT_EQ(splitCents(30000, 3), (QList<qint64>{10000, 10000, 10000}));
    EXPECT_EQ(splitCents(10000, 3), (QList<qint64>{3333, 3333, 3334}));
    EXPECT_EQ(splitCents(1, 2), (QList<qint64>{0, 1}));
    EXPECT_EQ(toCents(0.1 + 0.2), 30);
    EXPECT_EQ(toCents(u8("12,5")), 1250);
    struct Case {
        int periodo, i;
        QDate due;
    };
    const QDate first(2024, 1, 31);
    const Case cases[] = {{3, 2, {2024, 2, 29}}, {3, 3, {2024, 3, 31}}, {1, 2, {2024, 2, 7}},
                          {2, 3, {2024, 3, 1}},  {0, 5, first},         {7, 2, {2025, 1, 31}},
                          {9, 2, first}};
    for (const Case& c : cases) EXPECT_EQ(dueDate(first, c.periodo, c.i), c.due) << c.periodo;
    struct State {
        QVariant valor, pago;
        PayState s;
    };
    const State states[] = {{100.0, 100.0, PayState::Paid},  {100.0, 40.0, PayState::Partial},
                            {100.0, 0.0, PayState::Unpaid},  {100.0, QVariant(), PayState::Unpaid},
                            {100.0, 99.999, PayState::Paid}, {100.0, 150.0, PayState::Paid}};
    for (const State& s : states) EXPECT_EQ(payState(s.valor, s.pago), s.s) << s.pago.toDouble();
}

TEST(BillingAccounts, NormalisedBeforePostAndNumbersChecked) {
    QVariantMap a{{u8("BCIndex"), 2},
                  {u8("Emissor"), 0},
                  {u8("AgenciaCedente"), u8("1234")},
                  {u8("CodigoCedente"), u8("77")},
                  {u8("ContaCorrenteCedente"), u8("")},
                  {u8("ProximoNossoNumero"), u8("41")}};
    normaliseAccount(a);
    EXPECT_EQ(a[u8("Banco")].toString(), u8("33"));
    EXPECT_EQ(a[u8("AgenciaCedente")].toString(), u8("01234"));
    EXPECT_EQ(a[u8("CodigoCedente")].toString(), u8("000077"));
    EXPECT_EQ(a[u8("ContaCorrenteCedente")].toString(), u8(""));
    EXPECT_EQ(a[u8("ProximoNossoNumero")].toString(), u8("00041"));
    EXPECT_EQ(a[u8("TipoCobranca")].toString(), u8("cobSantander"));
    // A position sharing its bank number keeps its own billing type.
    QVariantMap sicob{{u8("BCIndex"), 4}, {u8("Emissor"), 0}};
    normaliseAccount(sicob);
    EXPECT_EQ(sicob[u8("Banco")].toString(), u8("104"));
    EXPECT_EQ(sicob[u8("TipoCobranca")].toString(), u8("cobCaixaSicob"));
    // An account of the other engine keeps the bank its component gave.
    QVariantMap cbx{{u8("Banco"), u8("001")}, {u8("BCIndex"), 2}};
    normaliseAccount(cbx);
    EXPECT_EQ(cbx[u8("Banco")].toString(), u8("001"));
    EXPECT_FALSE(cbx.contains(u8("TipoCobranca")));

    struct Case {
        bool fisica;
        const char* number;
        const char* message;
    };
    const Case cases[] = {{true, "529.982.247-25", ""},
                          {true, "123.456.789-09", ""},
                          {false, "11.222.333/0001-81", ""},
                          {false, "12.ABC.345/01DE-35", ""},
                          {true, "529.982.247-24", "O CPF digitado é inválido!"},
                          {true, "111.111.111-11", "O CPF digitado é inválido!"},
                          {false, "11.222.333/0001-80", "O CNPJ digitado é inválido!"},
                          {false, "00.000.000/0000-00", "O CNPJ digitado é inválido!"}};
    for (const Case& c : cases)
        EXPECT_EQ(cnpjCpfMessage(c.fisica, u8(c.number)), u8(c.message)) << c.number;
}

// 300,00 in three monthly instalments from 31/01: one row each, numbered on from the account's
// last, one group keyed by the first row.
TEST_F(Billing, ARecordWritesOneNumberedRowPerInstalment) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
    EXPECT_EQ(r[u8("NossoNumero")].toString(), u8("00042"));
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/0.00/2024-01-31/00042/g"),
                                        u8("100.00/0.00/2024-02-29/00043/g"),
                                        u8("100.00/0.00/2024-03-31/00044/g")}));
    EXPECT_EQ(ultimo(acc), u8("00044"));
    EXPECT_EQ(value(u8("SELECT NomeCli FROM PAGAMENTOS WHERE ChaveCobr = ? LIMIT 1"), {o.key}),
              u8("Joana D'Ávila"));

    QVariantMap odd = record(acc, 100.0, 3);
    const BillingOutcome o2 = save(odd);
    ASSERT_TRUE(o2.saved);
    EXPECT_EQ(rows(o2.key),
              (QStringList{u8("33.33/0.00/2024-01-31/00045/g"), u8("33.33/0.00/2024-02-29/00046/g"),
                           u8("33.34/0.00/2024-03-31/00047/g")}));
    // Groups never merge: each record's group is its own first row.
    EXPECT_EQ(n("SELECT COUNT(DISTINCT CodRecor) FROM PAGAMENTOS"), 2);
}

TEST_F(Billing, NumbersStayInsideTheRangeAndUniquePerAccount) {
    const QString range =
        u8("O número inserido no campo \"Nosso Número\" não pode ser menor que \"00001\", nem "
           "maior que \"00100\"!");
    const QString taken =
        u8("O número inserido no campo \"Nosso Número\" está registrado em outra cobrança!");
    const QString limit = u8(
        "O limite de emissão de boletos definido no campo \"Final da Numeração\" dessa conta foi "
        "alcançado!");
    const qint64 acc = account("00001", "00100", "00041");
    const qint64 other = account("00001", "00100", "00001");
    QVariantMap first = record(acc, 10.0, 1, "00050");
    ASSERT_TRUE(save(first).saved);

    struct Case {
        const char* numero;
        int parcelas;
        bool otherAccount;
        const char* expected;  // the number saved, or empty with `message`
        QString message;
    };
    const Case cases[] = {
        {"100", 1, false, "00100", {}},  {"00101", 1, false, "", range},
        {"00000", 1, false, "", range},  {"00099", 3, false, "", range},
        {"00050", 1, false, "", taken},  {"00049", 2, false, "", taken},
        {"00050", 1, true, "00050", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numero);
        const qint64 before = n("SELECT COUNT(*) FROM COBRANCAS");
        QVariantMap r = record(c.otherAccount ? other : acc, 10.0, c.parcelas, c.numero);
        const BillingOutcome o = save(r);
        EXPECT_EQ(o.saved, c.message.isEmpty());
        EXPECT_EQ(o.refusal.message, c.message);
        if (o.saved) {
            EXPECT_EQ(r[u8("NossoNumero")].toString(), u8(c.expected));
        } else {
            EXPECT_EQ(o.refusal.clearField, u8("NossoNumero"));
            EXPECT_TRUE(r[u8("NossoNumero")].isNull());
            EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), before);
        }
    }
    EXPECT_EQ(ultimo(acc), u8("00100"));
    // Empty with the last number at the range's end: the limit, nothing saved.
    QVariantMap full = record(acc, 10.0);
    const qint64 before = n("SELECT COUNT(*) FROM PAGAMENTOS");
    const BillingOutcome o = save(full);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(o.refusal.message, limit);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS"), before);
    EXPECT_EQ(ultimo(acc), u8("00100"));
    // A count of instalments below one is refused with its field.
    QVariantMap zero = record(acc, 10.0, 0, "00010");
    EXPECT_EQ(save(zero).refusal.clearField, u8("NumRegCobr"));
    QVariantMap none = record(acc, 10.0, 1, "00011");
    none[u8("NumRegCobr")] = QVariant();
    ASSERT_TRUE(save(none).saved);
    EXPECT_EQ(none[u8("NumRegCobr")].toInt(), 1);
}

// A record's payment spreads over its rows by due date; a row paid in payment control lifts the
// record; an edit that leaves the payment alone leaves the rows' payments alone.
TEST_F(Billing, PaymentsFlowOneWayEach) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    r[u8("ValorPago")] = 100.0;
    r[u8("DataPagamento")] = QDate(2024, 2, 1);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/100.00/2024-01-31/00042/g"),
                                        u8("100.00/0.00/2024-02-29/00043/g"),
                                        u8("100.00/0.00/2024-03-31/00044/g")}));
    const qint64 second =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND DataVenc = '2024-02-29'"),
              {o.key})
            .toLongLong();
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(second)}, u8("000001"), kToday).saved);
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 200.0);
    EXPECT_EQ(dateOf(stored(o.key)[u8("DataPagamento")]), kToday);

    QVariantMap again = stored(o.key);
    again[u8("Instrucao1")] = u8("Não receber após o vencimento");
    ASSERT_TRUE(edit(again).saved);
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 200.0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ? AND ValorPago = 100", {o.key}),
              2);

    // The list's "Pago" on 100 with 40 paid pays the 60 it lacks today (the record's date is its
    // rows' latest); "Pendente" clears it.
    QVariantMap part = record(acc, 100.0);
    part[u8("ValorPago")] = 40.0;
    part[u8("DataPagamento")] = QDate(2024, 3, 1);
    const BillingOutcome p = save(part);
    ASSERT_TRUE(p.saved);
    EXPECT_EQ(payState(100.0, stored(p.key)[u8("ValorPago")]), PayState::Partial);
    ASSERT_TRUE(markRecord(conn(), p.key, PaidState::Paid, 40.0, kToday).saved);
    EXPECT_DOUBLE_EQ(stored(p.key)[u8("ValorPago")].toDouble(), 100.0);
    EXPECT_EQ(dateOf(stored(p.key)[u8("DataPagamento")]), kToday);
    EXPECT_EQ(rows(p.key), QStringList{u8("100.00/100.00/2024-01-31/00045/-")});
    ASSERT_TRUE(markRecord(conn(), p.key, PaidState::Pending, 100.0, kToday).saved);
    EXPECT_TRUE(stored(p.key)[u8("DataPagamento")].isNull());
    EXPECT_EQ(rows(p.key), QStringList{u8("100.00/0.00/2024-01-31/00045/-")});
    // The list showed 40 while another write paid it all: refused, nothing changed.
    const BillingOutcome stale = markRecord(conn(), p.key, PaidState::Paid, 40.0, kToday);
    EXPECT_FALSE(stale.saved);
    EXPECT_FALSE(stale.refusal.message.isEmpty());
}

TEST_F(Billing, AnEditChangesTheInstalmentsKeepingPaidRows) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    QVariantMap more = stored(o.key);
    more[u8("NumRegCobr")] = 4;
    more[u8("ValorBoleto")] = 400.0;
    ASSERT_TRUE(edit(more).saved);
    EXPECT_EQ(
        rows(o.key),
        (QStringList{u8("100.00/0.00/2024-01-31/00042/g"), u8("100.00/0.00/2024-02-29/00043/g"),
                     u8("100.00/0.00/2024-03-31/00044/g"), u8("100.00/0.00/2024-04-30/00045/g")}));
    EXPECT_EQ(ultimo(acc), u8("00045"));

    const qint64 last =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND DataVenc = '2024-04-30'"),
              {o.key})
            .toLongLong();
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(last)}, u8("000001"), kToday).saved);
    QVariantMap fewer = stored(o.key);
    fewer[u8("NumRegCobr")] = 2;
    fewer[u8("ValorBoleto")] = 200.0;
    const BillingOutcome f = edit(fewer);
    ASSERT_TRUE(f.saved);
    // Two instalments, one of them the paid one: one open row is kept, the record their sum.
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/0.00/2024-01-31/00042/g"),
                                        u8("100.00/100.00/2024-04-30/00045/g")}));
    EXPECT_EQ(value(u8("SELECT ValorBoleto || '/' || NumRegCobr FROM COBRANCAS"
                       " WHERE ChaveBoleto = ?"),
                    {o.key})
                  .toString(),
              u8("200/2"));
    // A delete never lowers the last number.
    EXPECT_EQ(ultimo(acc), u8("00045"));
    // A window that read the record before another write changed it: a field the window did not
    // change keeps the other write's value; a field both changed is refused, nothing written.
    const auto instrucao = [&](const char* col) {
        return value(u8("SELECT %1 FROM COBRANCAS WHERE ChaveBoleto = ?").arg(u8(col)), {o.key});
    };
    QVariantMap stale = stored(o.key);
    QVariantMap read = stale;
    conn().exec(u8("UPDATE COBRANCAS SET Instrucao1 = 'y' WHERE ChaveBoleto = ?"), {o.key});
    stale[u8("Instrucao2")] = u8("x");
    ASSERT_TRUE(saveBillingRecord(conn(), stale, {kToday, true, 0, read}).saved);
    EXPECT_EQ(instrucao("Instrucao1").toString(), u8("y"));
    EXPECT_EQ(instrucao("Instrucao2").toString(), u8("x"));
    stale = stored(o.key);
    read = stale;
    conn().exec(u8("UPDATE COBRANCAS SET Instrucao2 = 'z' WHERE ChaveBoleto = ?"), {o.key});
    stale[u8("Instrucao2")] = u8("w");
    stale[u8("Instrucao1")] = u8("v");
    const BillingOutcome refused = saveBillingRecord(conn(), stale, {kToday, true, 0, read});
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.refusal.message,
              u8("O campo \"Instrução Linha 2\" do registro 'Joana D'Ávila' / '00042' foi "
                 "alterado em outra estação de trabalho. Nada foi gravado: confira o valor atual e "
                 "repita a operação."));
    EXPECT_EQ(instrucao("Instrucao1").toString(), u8("y"));
    EXPECT_EQ(instrucao("Instrucao2").toString(), u8("z"));
}

// A row that received part of its value is an open instalment that cannot go: the count lowered
// to one keeps it and gives it the whole total (its group dissolved); a total that would leave it
// below what it received is refused, nothing written.
TEST_F(Billing, ARowPartlyPaidStaysWhenTheCountDrops) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    const qint64 second =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND DataVenc = '2024-02-29'"),
              {o.key})
            .toLongLong();
    QVariantMap row = readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {second});
    const QVariantMap rowRead = row;
    row[u8("ValorPago")] = 40.0;
    ASSERT_TRUE(savePaymentRow(conn(), row, rowRead, kToday).saved);

    QVariantMap one = stored(o.key);
    one[u8("NumRegCobr")] = 1;
    ASSERT_TRUE(edit(one).saved);
    EXPECT_EQ(rows(o.key), QStringList{u8("300.00/40.00/2024-02-29/00043/-")});
    EXPECT_EQ(value(u8("SELECT ValorBoleto || '/' || NumRegCobr || '/' || ValorPago FROM"
                       " COBRANCAS WHERE ChaveBoleto = ?"),
                    {o.key})
                  .toString(),
              u8("300/1/40"));

    QVariantMap below = stored(o.key);
    below[u8("ValorBoleto")] = 30.0;
    const BillingOutcome refusedBelow = edit(below);
    EXPECT_FALSE(refusedBelow.saved);
    EXPECT_EQ(refusedBelow.refusal.message,
              u8("O novo valor total deixaria a parcela 1 com 30,00, abaixo do que ela já "
                 "recebeu ou de um centavo. Nada foi gravado."));
    EXPECT_EQ(rows(o.key), QStringList{u8("300.00/40.00/2024-02-29/00043/-")});
}

TEST_F(Billing, AFailedRowWritesNothing) {
    const qint64 acc = account();
    const qint64 rowsBefore = n("SELECT COUNT(*) FROM PAGAMENTOS");
    conn().exec(
        u8("CREATE TEMP TRIGGER falha BEFORE INSERT ON PAGAMENTOS"
           " WHEN NEW.NossoNumero = '00044' BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    QVariantMap r = record(acc, 300.0, 3);
    EXPECT_THROW(save(r), qv::db::DbError);
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS"), rowsBefore);
    EXPECT_EQ(ultimo(acc), u8("00041"));
    EXPECT_FALSE(r.contains(u8("ChaveBoleto")));
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(Billing, DeletesAskOnceAndTakeTheLinksAlong) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    r[u8("BOL_CODENTRADA")] = u8("000001");
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    insert("PAGPEND",
           {{u8("CODENTRADA"), u8("000001")}, {u8("CODCOBR"), o.key}, {u8("VALOR"), 300.0}});
    const DeletePlan plan = planDelete(conn(), o.key);
    ASSERT_EQ(plan.questions().size(), 2);
    EXPECT_TRUE(plan.questions()[1].contains(u8("associada à 3 registro(s)")));
    // No: nothing changes.
    EXPECT_FALSE(deleteBillingRecord(conn(), o.key, plan, {false, false}).saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 1);
    // Yes, then No to the rows: the record and its pending lines go, the rows stay detached.
    ASSERT_TRUE(deleteBillingRecord(conn(), o.key, plan, {true, false}).saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGPEND"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr IS NULL"), 3);

    // Two rows of a three-instalment record deleted at once: the record goes, the third stays.
    QVariantMap b = record(acc, 300.0, 3);
    const BillingOutcome ob = save(b);
    insert("PAGPEND",
           {{u8("CODENTRADA"), u8("000002")}, {u8("CODCOBR"), ob.key}, {u8("VALOR"), 300.0}});
    QList<RowAsRead> two;
    {
        qv::db::Statement st(conn(), u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc LIMIT 2"));
        st.bind(1, ob.key);
        while (st.step()) two << asRead(st.value(0).toLongLong());
    }
    ASSERT_TRUE(deletePaymentRows(conn(), two).saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGPEND"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE DataVenc = '2024-03-31'"
                " AND ChaveCobr IS NULL"),
              2);

    // One row of a group of two deleted: the other is a group no more.
    const qint64 g1 = payRow("000009", 50.0, 900);
    payRow("000009", 50.0, 900);
    ASSERT_TRUE(deletePaymentRow(conn(), asRead(g1), false).saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = 900"), 0);
}

// Money received is never deleted: a paid row, alone or among others, refuses its delete naming
// the row and the amount; a record deleted with its rows leaves its paid rows in the payments
// control, detached and as they were, and says how many.
TEST_F(Billing, ADeleteNeverTakesMoneyReceived) {
    const qint64 paid = payRow("000007", 50.0);
    const qint64 open = payRow("000007", 30.0);
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(paid)}, u8("000001"), kToday).saved);
    for (const QList<RowAsRead>& rows :
         {QList<RowAsRead>{asRead(paid)}, QList<RowAsRead>{asRead(open), asRead(paid)}}) {
        const BillingOutcome o = rows.size() == 1 ? deletePaymentRow(conn(), rows[0], false)
                                                  : deletePaymentRows(conn(), rows);
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.refusal.message,
                  u8("O registro de pagamento '000007' / '20/01/2024' já recebeu 50,00 e não pode "
                     "ser excluído. Nada foi excluído."));
        EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE Chave IN (?, ?)", {paid, open}), 2);
        EXPECT_EQ(
            n("SELECT CAST(ROUND(ValorPago * 100) AS INTEGER) FROM PAGAMENTOS WHERE Chave = ?",
              {paid}),
            5000);
        EXPECT_FALSE(conn().inTransaction());
    }
    EXPECT_TRUE(deletePaymentRow(conn(), asRead(open), false).saved);

    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome rec = save(r);
    ASSERT_TRUE(rec.saved);
    const qint64 first =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc LIMIT 1"),
              {rec.key})
            .toLongLong();
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(first)}, u8("000001"), kToday).saved);
    const DeletePlan plan = planDelete(conn(), rec.key);
    const BillingOutcome gone = deleteBillingRecord(conn(), rec.key, plan, {true, true});
    ASSERT_TRUE(gone.saved);
    EXPECT_EQ(gone.notices,
              QStringList{u8("Parcelas já pagas foram mantidas no controle de pagamentos: 1")});
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr IS NOT NULL"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE Chave = ? AND ValorPago = 100", {first}), 1)
        << "the paid instalment stays";
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS"), 2);
}

// A delete rests on the record and its rows as its questions showed them: another desk's payment
// on a row (a process of its own) or a row added since refuses it, naming the row and the field
// when one changed, and keeps everything; with nothing changed it goes ahead.
TEST_F(Billing, ADeleteRefusesWhenARowChangedAfterItsQuestion) {
    const qint64 acc = account();
    enum class Meanwhile { Paid, RowAdded, Nothing };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        const char* message;  // empty: deleted
    };
    const Case cases[] = {
        {"a row paid elsewhere", Meanwhile::Paid,
         "O campo \"Pago\" do registro 'Joana D'Ávila' / '31/01/2024' foi alterado em outra "
         "estação de trabalho. Nada foi gravado: confira o valor atual e repita a operação."},
        {"a row added elsewhere", Meanwhile::RowAdded,
         "Esta cobrança foi alterada em outra estação de trabalho. Feche a janela e abra-a "
         "novamente para ver os valores atuais."},
        {"nothing elsewhere", Meanwhile::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap r = record(acc, 300.0, 3);
        const BillingOutcome o = save(r);
        ASSERT_TRUE(o.saved);
        const DeletePlan plan = planDelete(conn(), o.key);  // the questions asked
        ASSERT_TRUE(plan.questions().last().contains(u8("associada à 3 registro(s)")));
        const qint64 first =
            value(u8("SELECT MIN(Chave) FROM PAGAMENTOS WHERE ChaveCobr = ?"), {o.key})
                .toLongLong();
        if (c.meanwhile == Meanwhile::Paid) {
            const qvtest::DeskRun outra = qvtest::runOtherDesk(
                otherDesk(abs()), {u8("pagar"), QString::number(first), u8("40")});
            ASSERT_TRUE(outra.ran()) << outra.errors.toStdString() << outra.output.toStdString();
        } else if (c.meanwhile == Meanwhile::RowAdded) {
            payRow("000001", 10.0);
            conn().exec(u8("UPDATE PAGAMENTOS SET ChaveCobr = ? WHERE Chave = ?"),
                        {o.key, conn().lastInsertRowId()});
        }
        const qint64 rowsBefore = n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?", {o.key});
        const BillingOutcome d = deleteBillingRecord(conn(), o.key, plan, {true, true});
        EXPECT_EQ(d.saved, !*c.message);
        EXPECT_EQ(d.refusal.message, u8(c.message));
        EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS WHERE ChaveBoleto = ?", {o.key}),
                  *c.message ? 1 : 0);
        EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?", {o.key}),
                  *c.message ? rowsBefore : 0);
        if (c.meanwhile == Meanwhile::Paid) {
            EXPECT_DOUBLE_EQ(
                value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {first}).toDouble(),
                40.0);
        }
        EXPECT_FALSE(conn().inTransaction());
    }
}

// Another desk pays a row between this window's reading and its command: refused, nothing
// written.
TEST_F(Billing, ARowChangedAtAnotherDeskIsRefused) {
    const qint64 row = payRow("000001", 80.0);
    const RowAsRead read = asRead(row);
    const qvtest::DeskRun outra =
        qvtest::runOtherDesk(otherDesk(abs()), {u8("pagar"), QString::number(row)});
    ASSERT_TRUE(outra.ran()) << outra.errors.toStdString() << outra.output.toStdString();
    ASSERT_DOUBLE_EQ(
        value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {row}).toDouble(), 80.0);
    const BillingOutcome o = setRowsPending(conn(), {read});
    EXPECT_FALSE(o.saved);
    EXPECT_FALSE(o.refusal.message.isEmpty());
    EXPECT_DOUBLE_EQ(
        value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {row}).toDouble(), 80.0);
    EXPECT_FALSE(deletePaymentRow(conn(), read, false).saved);
    EXPECT_FALSE(
        runRecurring(conn(), {kToday, 100, kToday, 3, 2}, {{u8("000001"), u8("A"), row + 1000}})
            .saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS"), 1);
    EXPECT_FALSE(conn().inTransaction());
}

// Two desks save records on one account at once: every number is issued once and the account's
// last is the highest.
TEST_F(Billing, TwoDesksNumberingOneAccountNeverShareANumber) {
    const qint64 acc = account("00001", "99999", "00000");
    qvtest::RunningDesk outra(otherDesk(abs()), {u8("cobranca"), QString::number(acc), u8("40")});
    const bool started = outra.waitForProgress(1);
    if (!started) outra.kill();
    ASSERT_TRUE(started) << outra.output().toStdString();
    for (int i = 0; i < 40; ++i) {
        QVariantMap r = record(acc, 10.0);
        ASSERT_TRUE(save(r).saved);
    }
    EXPECT_TRUE(outra.waitForProgress(39, 120000)) << outra.output().toStdString();
    outra.kill();
    EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), 80);
    EXPECT_EQ(n("SELECT COUNT(*) - COUNT(DISTINCT NossoNumero) FROM COBRANCAS"), 0);
    EXPECT_EQ(ultimo(acc), value(u8("SELECT MAX(NossoNumero) FROM COBRANCAS")).toString());
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS P JOIN COBRANCAS B ON B.ChaveBoleto = P.ChaveCobr"
                " WHERE P.NossoNumero = B.NossoNumero"),
              80);
}

// The row made recurring lends its key to its group; new charges get groups of their own.
TEST_F(Billing, RecurringChargesRepeatRowsUnderGroupsOfTheirOwn) {
    const qint64 row = payRow("000001", 100.0, {}, 57);
    ASSERT_EQ(row, 57);
    QVariantMap read{{u8("DataCobr"), u8("2024-01-10")},
                     {u8("DataVenc"), u8("2024-01-20")},
                     {u8("ValorCobr"), 100.0}};
    RecurringCharge recurring = proposeRecurring(read, kToday);
    EXPECT_EQ(recurring.registro, QDate(2024, 2, 10));
    EXPECT_EQ(recurring.vencimento, QDate(2024, 2, 12));
    EXPECT_EQ(recurring.valor, 10000);
    read[u8("DataVenc")] = u8("2024-02-20");
    EXPECT_EQ(proposeRecurring(read, kToday).vencimento, QDate(2024, 2, 20));
    EXPECT_EQ(registroForPeriod(QDate(2024, 1, 31), 3), QDate(2024, 2, 29));
    EXPECT_EQ(registroForPeriod(QDate(2024, 1, 31), 0), QDate(2024, 1, 31));
    const RecurringCharge fresh = proposeRecurring({}, kToday);
    EXPECT_EQ(fresh.registro, kToday);
    EXPECT_EQ(fresh.vencimento, QDate(2024, 3, 12));
    EXPECT_EQ(fresh.valor, 0);

    recurring.periodo = 3;
    recurring.emissoes = 3;
    ASSERT_TRUE(runRecurring(conn(), recurring, {{u8("000001"), u8("000001"), row}}).saved);
    QStringList made;
    {
        qv::db::Statement st(conn(), u8("SELECT DataCobr, DataVenc, CodRecor FROM PAGAMENTOS"
                                        " ORDER BY Chave"));
        while (st.step())
            made << st.value(0).toString() + u8("/") + st.value(1).toString() + u8("/") +
                        st.value(2).toString();
    }
    EXPECT_EQ(made, (QStringList{u8("2024-01-10/2024-01-20/57"), u8("2024-02-10/2024-02-12/57"),
                                 u8("2024-02-10/2024-03-12/57"), u8("2024-02-10/2024-04-12/57")}));

    // Three clients, two issues each: three new groups, none an existing one's.
    ASSERT_TRUE(
        runRecurring(
            conn(), {kToday, 5000, QDate(2024, 3, 12), 3, 2},
            {{u8("000002"), u8("B"), 0}, {u8("000003"), u8("C"), 0}, {u8("000004"), u8("D"), 0}})
            .saved);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodCli <> '000001'"), 6);
    EXPECT_EQ(n("SELECT COUNT(DISTINCT CodRecor) FROM PAGAMENTOS WHERE CodCli <> '000001'"), 3);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodCli <> '000001' AND CodRecor = 57"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM (SELECT CodRecor FROM PAGAMENTOS WHERE CodCli <> '000001'"
                " GROUP BY CodRecor HAVING COUNT(DISTINCT CodCli) = 1 AND COUNT(*) = 2)"),
              3);
    // A row already in a group gets its issues under a new code; its own stays.
    ASSERT_TRUE(
        runRecurring(conn(), {kToday, 100, kToday, 0, 2}, {{u8("000001"), u8("A"), row}}).saved);
    EXPECT_EQ(n("SELECT CodRecor FROM PAGAMENTOS WHERE Chave = 57"), 57);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = 57"), 4);
    // Nothing to charge: refused, nothing inserted.
    const qint64 before = n("SELECT COUNT(*) FROM PAGAMENTOS");
    const BillingOutcome zero =
        runRecurring(conn(), {kToday, 0, kToday, 3, 2}, {{u8("1"), u8("A")}});
    EXPECT_EQ(zero.refusal.message, u8("É necessário inserir um valor maior que zero!"));
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS"), before);
}

// A group's code is never given twice: the group with the highest code deleted, the next group
// takes a code above it, even where the table gives its first row the key of the deleted one's
// again (a file without a key sequence); a file grouped before the counters numbers on above its
// highest code.
TEST_F(Billing, ADeletedGroupsCodeIsNeverGivenAgain) {
    const qint64 acc = account();
    struct Caso {
        const char* nome;
        std::function<bool()> cria;
    } casos[] = {
        {"a record of three instalments",
         [&] {
             QVariantMap r = record(acc, 300.0, 3);
             return save(r).saved;
         }},
        {"a recurring charge",
         [&] {
             return runRecurring(conn(), {kToday, 5000, QDate(2024, 3, 12), 3, 2},
                                 {{u8("000002"), u8("B"), 0}})
                 .saved;
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.cria());
        const qint64 velho = n("SELECT MAX(CodRecor) FROM PAGAMENTOS");
        ASSERT_GT(velho, 0);
        conn().exec(u8("DELETE FROM PAGAMENTOS WHERE CodRecor = ?"), {velho});
        conn().exec(u8("DELETE FROM sqlite_sequence WHERE name = 'PAGAMENTOS'"));
        ASSERT_TRUE(c.cria());
        const qint64 novo = n("SELECT MAX(CodRecor) FROM PAGAMENTOS");
        EXPECT_GT(novo, velho);
        EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = ?", {velho}), 0);
    }
    // Groups made before the counters, up to 500: the next group's code is above them.
    conn().exec(u8("DELETE FROM QV_NUMERACAO"));
    conn().exec(u8("UPDATE PAGAMENTOS SET CodRecor = 500 WHERE CodRecor = ?"),
                {n("SELECT MAX(CodRecor) FROM PAGAMENTOS")});
    ASSERT_TRUE(casos[1].cria());
    EXPECT_EQ(n("SELECT MAX(CodRecor) FROM PAGAMENTOS"), 501);
}

// A record issued from a payment row takes that row as its first instalment.
TEST_F(Billing, ARecordFromAPaymentRowTakesItAsItsFirstInstalment) {
    const qint64 acc = account();
    const qint64 row = payRow("000001", 0.0);
    QVariantMap r = record(acc, 200.0, 2);
    const BillingOutcome o = save(r, row);
    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?", {o.key}), 2);
    EXPECT_EQ(n("SELECT ChaveCobr FROM PAGAMENTOS WHERE Chave = ?", {row}), o.key);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = ?", {row}), 2);
}

// A record issued from a row that already received money (the desk's or the bank's): the row
// keeps what it received, its receipts and their date, whatever "Valor Pago" the record was saved
// with; a higher one adds a desk receipt of the difference; an instalment below what the row
// received is refused, nothing written.
TEST_F(Billing, ARecordFromAPaidRowKeepsWhatTheRowReceived) {
    const QString refusal =
        u8("O novo valor total deixaria a parcela 1 com 30,00, abaixo do que "
           "ela já recebeu ou de um centavo. Nada foi gravado.");
    const struct {
        const char* name;
        const char* origin;  // of the row's 50,00 received on 01/02/2024
        double total;
        int count;
        double typed;  // the record's "Valor Pago"
        bool saved;
        const char* row;       // the row's value/paid/payment date after the save
        const char* receipts;  // the row's receipts, origin:amount
        double recordPaid;
    } cases[] = {
        {"desk's, saved as it opens", "D", 100, 1, 0, true, "100.00/50.00/2024-02-01", "D:50.00",
         50},
        {"bank's, saved as it opens", "B", 100, 1, 0, true, "100.00/50.00/2024-02-01", "B:50.00",
         50},
        {"bank's, the same paid typed", "B", 300, 3, 50, true, "100.00/50.00/2024-02-01", "B:50.00",
         50},
        // 70,00 typed: 20,00 more received today.
        {"desk's, more typed", "D", 100, 1, 70, true, "100.00/70.00/2024-03-10", "D:50.00,D:20.00",
         70},
        // 90,00 in three: 30,00 each, below the 50,00 received.
        {"instalment below it", "D", 90, 3, 0, false, "100.00/50.00/2024-02-01", "D:50.00", 0},
    };
    const qint64 acc = account();
    ensureReceipts(conn());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 row = payRow("000001", 100.0);
        conn().exec(u8("INSERT INTO QV_RECEBIMENTOS (ChavePagto, Origem, Valor, Data)"
                       " VALUES (?, ?, 50, '2024-02-01')"),
                    {row, u8(c.origin)});
        rowFromReceipts(conn(), row);
        QVariantMap r = record(acc, c.total, c.count);
        r[u8("ValorPago")] = c.typed;
        const qint64 records = n("SELECT COUNT(*) FROM COBRANCAS");
        const BillingOutcome o = save(r, row);
        EXPECT_EQ(o.saved, c.saved);
        EXPECT_EQ(o.refusal.message, c.saved ? QString() : refusal);
        EXPECT_EQ(value(u8("SELECT printf('%.2f/%.2f/', ValorCobr, ValorPago) || DataPagto FROM"
                           " PAGAMENTOS WHERE Chave = ?"),
                        {row})
                      .toString(),
                  u8(c.row));
        EXPECT_EQ(value(u8("SELECT group_concat(Origem || ':' || printf('%.2f', Valor)) FROM"
                           " (SELECT Origem, Valor FROM QV_RECEBIMENTOS WHERE ChavePagto = ?"
                           " ORDER BY Chave)"),
                        {row})
                      .toString(),
                  u8(c.receipts));
        EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), records + (c.saved ? 1 : 0));
        if (c.saved) {
            EXPECT_EQ(n("SELECT ChaveCobr FROM PAGAMENTOS WHERE Chave = ?", {row}), o.key);
            EXPECT_EQ(toCents(value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"),
                                    {o.key})),
                      qint64(c.recordPaid * 100));
            EXPECT_EQ(n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?", {o.key}), c.count);
        } else {
            EXPECT_TRUE(
                value(u8("SELECT ChaveCobr FROM PAGAMENTOS WHERE Chave = ?"), {row}).isNull());
        }
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_F(Billing, PaymentRowsSaveWithTheirDateRule) {
    QVariantMap row{{u8("CodCli"), u8("000001")},
                    {u8("NomeCli"), u8("A")},
                    {u8("ValorCobr"), 150.0},
                    {u8("ValorPago"), 0.0},
                    {u8("DataPagto"), QDate(2024, 1, 1)}};
    ASSERT_TRUE(savePaymentRow(conn(), row, {}, kToday).saved);
    EXPECT_TRUE(row[u8("DataPagto")].isNull());
    const QVariantMap read = row;
    row[u8("ValorPago")] = 150.0;
    ASSERT_TRUE(savePaymentRow(conn(), row, read, kToday).saved);
    EXPECT_EQ(
        dateOf(value(u8("SELECT DataPagto FROM PAGAMENTOS WHERE Chave = ?"), {row[u8("Chave")]})),
        kToday);
    QVariantMap noClient{{u8("ValorCobr"), 10.0}};
    const BillingOutcome silent = savePaymentRow(conn(), noClient, {}, kToday);
    EXPECT_FALSE(silent.saved);
    EXPECT_TRUE(silent.refusal.message.isEmpty());
    EXPECT_FALSE(setRowsPaid(conn(), {asRead(row[u8("Chave")].toLongLong())}, {}, kToday).saved);
}

// The billing list's values button: the record in focus edited in the values dialog and saved
// through the billing writes (payment spread over the rows, today as its date); a record another
// write changed while the dialog was open is refused with a message.
TEST_F(Billing, TheListsValuesSaveThroughTheBillingWrites) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    dm.TBCobr.open();
    QList<QColor> cores;
    const auto openValues = [&](std::function<void(qv::search::ValuesDialog&)> fill, int answer) {
        dialogs().onExec(u8("EditaValoresCobranca"), [fill, answer](QDialog& d) {
            fill(static_cast<qv::search::ValuesDialog&>(d));
            return answer;
        });
        dialogs().onExec(u8("TBuscWin"), [&cores](QDialog& d) {
            auto& w = static_cast<qv::search::TBuscWin&>(d);
            QAbstractItemModel* m = w.NJGrid->model();
            cores << m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>();
            EXPECT_TRUE(w.ValuesButton->isEnabled());
            w.ValuesButton->click();
            return int(QDialog::Rejected);
        });
        comp.NewBuscWin({.Tabela = &dm.TBCobr,
                         .Tipo = u8("Cobranca"),
                         .Relatorio = u8("&Emissão"),
                         .DataEnabled = false,
                         .PesJur = 1,
                         .WinNum = comp.WinAtivo + 1});
    };
    openValues([](qv::search::ValuesDialog& d) { d.pago->setValue(150.0); }, QDialog::Accepted);
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 150.0);
    EXPECT_EQ(dateOf(stored(o.key)[u8("DataPagamento")]), kToday);
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/100.00/2024-01-31/00042/g"),
                                        u8("100.00/50.00/2024-02-29/00043/g"),
                                        u8("100.00/0.00/2024-03-31/00044/g")}));
    // Cancel changes nothing.
    openValues([](qv::search::ValuesDialog& d) { d.pago->setValue(0); }, QDialog::Rejected);
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 150.0);
    // Another write while the dialog is open: refused, said, nothing written.
    dialogs().answerMessage(mrOk);
    openValues(
        [&](qv::search::ValuesDialog& d) {
            conn().exec(u8("UPDATE COBRANCAS SET ValorPago = 10 WHERE ChaveBoleto = ?"), {o.key});
            d.pago->setValue(300.0);
        },
        QDialog::Accepted);
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 10.0);
    // The rows' colours as each window showed them: nothing paid, then partly paid.
    ASSERT_EQ(cores.size(), 3);
    EXPECT_EQ(cores[0], QColor(0xE3, 0xC9, 0xB9));
    EXPECT_EQ(cores[1], QColor(0xFF, 0xFF, 0xB3));
    ASSERT_FALSE(dialogs().messagesShown().isEmpty());
    EXPECT_TRUE(dialogs().messagesShown().last().contains(u8("outra estação")));
    EXPECT_FALSE(conn().inTransaction());
}

// The list's values dialog saves what was typed in it over the record as it is then: a row
// another desk (a process of its own) paid while the dialog was open keeps its payment, in the
// row and in the record's sum, and the due date typed goes in; a paid amount typed over another
// desk's payment is refused naming the record and the field, nothing written.
TEST_F(Billing, TheValuesDialogKeepsAPaymentAnotherDeskMadeWhileItWasOpen) {
    const qint64 acc = account();
    QVariantMap r = record(acc, 300.0, 3);
    const BillingOutcome o = save(r);
    ASSERT_TRUE(o.saved);
    QList<qint64> linhas;
    {
        qv::db::Statement st(conn(), u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc"));
        st.bind(1, o.key);
        while (st.step()) linhas << st.value(0).toLongLong();
    }
    ASSERT_EQ(linhas.size(), 3);
    dm.TBCobr.open();
    const auto values = [&](std::function<void(qv::search::ValuesDialog&)> fill) {
        dialogs().onExec(u8("EditaValoresCobranca"), [fill](QDialog& d) {
            fill(static_cast<qv::search::ValuesDialog&>(d));
            return int(QDialog::Accepted);
        });
        dialogs().onExec(u8("TBuscWin"), [](QDialog& d) {
            static_cast<qv::search::TBuscWin&>(d).ValuesButton->click();
            return int(QDialog::Rejected);
        });
        comp.NewBuscWin({.Tabela = &dm.TBCobr,
                         .Tipo = u8("Cobranca"),
                         .Relatorio = u8("&Emissão"),
                         .DataEnabled = false,
                         .PesJur = 1,
                         .WinNum = comp.WinAtivo + 1});
    };
    const auto pays = [&](qint64 row, const char* amount) {
        const qvtest::DeskRun outra =
            qvtest::runOtherDesk(otherDesk(abs()), {u8("pagar"), QString::number(row), u8(amount)});
        ASSERT_TRUE(outra.ran()) << outra.errors.toStdString() << outra.output.toStdString();
    };
    values([&](qv::search::ValuesDialog& d) {
        pays(linhas[0], "40");
        d.vencimento->setDate(QDate(2024, 2, 15));
    });
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 40.0);
    EXPECT_EQ(dateOf(stored(o.key)[u8("DataVencimento")]), QDate(2024, 2, 15));
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/40.00/2024-02-15/00042/g"),
                                        u8("100.00/0.00/2024-03-15/00043/g"),
                                        u8("100.00/0.00/2024-04-15/00044/g")}));

    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    values([&](qv::search::ValuesDialog& d) {
        pays(linhas[1], "30");
        d.pago->setValue(100.0);
    });
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("O campo \"Valor Pago\" do registro 'Joana D'Ávila' / '00042' foi "
                             "alterado em outra estação de trabalho. Nada foi gravado: confira o "
                             "valor atual e repita a operação.")});
    EXPECT_DOUBLE_EQ(stored(o.key)[u8("ValorPago")].toDouble(), 70.0);
    EXPECT_EQ(rows(o.key), (QStringList{u8("100.00/40.00/2024-02-15/00042/g"),
                                        u8("100.00/30.00/2024-03-15/00043/g"),
                                        u8("100.00/0.00/2024-04-15/00044/g")}));
    EXPECT_FALSE(conn().inTransaction());
}

// A registration date typed in the values dialog is saved whatever the record's kind: in DataDoc
// for a record that has one; for a record without (the older kind, every record an upgrade carried
// over) in its payment rows' DataCobr, which the dialog shows, the record keeping its kind. A date
// another desk changed meanwhile is refused, nothing written.
TEST_F(Billing, TheValuesDialogSavesATypedRegistrationDate) {
    const qint64 acc = account();
    QVariantMap comData = record(acc, 300.0, 3);
    const qint64 manual = save(comData).key;
    QVariantMap semData = record(acc, 200.0, 2);
    const qint64 antiga = saveBillingRecord(conn(), semData, {kToday, false, 0, {}}).key;
    ASSERT_GT(manual, 0);
    ASSERT_GT(antiga, 0);
    ASSERT_TRUE(stored(antiga)[u8("DataDoc")].isNull());
    // As an upgrade leaves them: no registration date anywhere.
    conn().exec(u8("UPDATE PAGAMENTOS SET DataCobr = NULL WHERE ChaveCobr = ?"), {antiga});
    dm.TBCobr.open();
    // The list of the record's kind, its values button, the dialog answered by `fill`; the
    // registration date the dialog showed.
    const auto valores = [&](int pesJur,
                             const std::function<void(qv::search::ValuesDialog&)>& fill) {
        QDate mostrada;
        dialogs().onExec(u8("EditaValoresCobranca"), [&mostrada, fill](QDialog& d) {
            auto& v = static_cast<qv::search::ValuesDialog&>(d);
            mostrada = v.values().registro;
            fill(v);
            return int(QDialog::Accepted);
        });
        dialogs().onExec(u8("TBuscWin"), [](QDialog& d) {
            static_cast<qv::search::TBuscWin&>(d).ValuesButton->click();
            return int(QDialog::Rejected);
        });
        comp.NewBuscWin({.Tabela = &dm.TBCobr,
                         .Tipo = u8("Cobranca"),
                         .Relatorio = u8("&Emissão"),
                         .DataEnabled = false,
                         .PesJur = pesJur,
                         .WinNum = comp.WinAtivo + 1});
        return mostrada;
    };
    const QDate digitada(2024, 3, 5);
    const auto digita = [&](qv::search::ValuesDialog& d) {
        d.registro->setFocus();
        d.registro->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(d.registro, digitada.toString(d.registro->displayFormat()));
    };
    const auto registros = [&](qint64 key) {
        QStringList out;
        qv::db::Statement st(conn(), u8("SELECT DataCobr FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc, Chave"));
        st.bind(1, key);
        while (st.step()) out << st.value(0).toString();
        return out;
    };
    struct Case {
        const char* what;
        qint64 key;
        int pesJur;
        QDate mostrada;      // the registration the dialog shows first
        QVariant dataDoc;    // after the save
        QStringList linhas;  // DataCobr of its rows after the save
    };
    const QString hoje = kToday.toString(Qt::ISODate);
    const QString nova = digitada.toString(Qt::ISODate);
    const Case cases[] = {
        {"with DataDoc", manual, 1, kToday, nova, {hoje, hoje, hoje}},
        {"without DataDoc", antiga, 0, QDate(), QVariant(), {nova, nova}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clearShown();
        EXPECT_EQ(valores(c.pesJur, digita), c.mostrada);
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("\n")).toStdString();
        EXPECT_EQ(stored(c.key)[u8("DataDoc")].isNull(), c.dataDoc.isNull());
        if (!c.dataDoc.isNull()) {
            EXPECT_EQ(stored(c.key)[u8("DataDoc")].toString().left(10), c.dataDoc.toString());
        }
        EXPECT_EQ(registros(c.key), c.linhas);
        EXPECT_EQ(valores(c.pesJur, [](qv::search::ValuesDialog&) {}), digitada);
    }

    // The rows' date changed at another desk while the dialog is open: refused, said.
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    valores(0, [&](qv::search::ValuesDialog& d) {
        conn().exec(u8("UPDATE PAGAMENTOS SET DataCobr = '2024-02-01' WHERE ChaveCobr = ?"),
                    {antiga});
        d.registro->setDate(QDate(2024, 3, 1));
        d.cobrado->setValue(250.0);
    });
    ASSERT_EQ(dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(dialogs().messagesShown()[0].contains(u8("outra estação")));
    EXPECT_EQ(registros(antiga), (QStringList{u8("2024-02-01"), u8("2024-02-01")}));
    EXPECT_TRUE(stored(antiga)[u8("DataDoc")].isNull());
    EXPECT_DOUBLE_EQ(stored(antiga)[u8("ValorBoleto")].toDouble(), 200.0);
    EXPECT_FALSE(conn().inTransaction());
}

// Instalments never come out at zero: a total of fewer cents than instalments is refused with
// its reason, writing nothing and taking no number, new or edited; otherwise every row holds a
// cent at least, the rows add up to the record and the remainder falls on the last.
TEST_F(Billing, InstalmentsNeverComeOutAtZero) {
    const qint64 acc = account();
    const QString recusa =
        u8("O campo \"Valor Total\" deve ter ao menos um centavo para cada parcela!");
    struct Case {
        double valor;
        int parcelas;
        QStringList linhas;  // none: refused
    };
    const Case cases[] = {
        {0.02, 3, {}},
        {0.03,
         3,
         {u8("0.01/0.00/2024-01-31/00042/g"), u8("0.01/0.00/2024-02-29/00043/g"),
          u8("0.01/0.00/2024-03-31/00044/g")}},
        {100.00,
         3,
         {u8("33.33/0.00/2024-01-31/00045/g"), u8("33.33/0.00/2024-02-29/00046/g"),
          u8("33.34/0.00/2024-03-31/00047/g")}},
    };
    qint64 ultimaChave = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valor);
        const QString antes = ultimo(acc);
        const qint64 registros = n("SELECT COUNT(*) FROM COBRANCAS");
        QVariantMap r = record(acc, c.valor, c.parcelas);
        const BillingOutcome o = save(r);
        if (c.linhas.isEmpty()) {
            EXPECT_FALSE(o.saved);
            EXPECT_EQ(o.refusal.message, recusa);
            EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), registros);
            EXPECT_EQ(ultimo(acc), antes);
            continue;
        }
        ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
        EXPECT_EQ(rows(o.key), c.linhas);
        EXPECT_EQ(
            n("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ? AND ValorCobr <= 0", {o.key}),
            0);
        ultimaChave = o.key;
    }
    // The record of 100,00 edited down to 0,02: refused, its rows as they were.
    ASSERT_GT(ultimaChave, 0);
    QVariantMap r = stored(ultimaChave);
    const QStringList linhas = rows(ultimaChave);
    r[u8("ValorBoleto")] = 0.02;
    const BillingOutcome o = edit(r);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(o.refusal.message, recusa);
    EXPECT_EQ(rows(ultimaChave), linhas);
    EXPECT_DOUBLE_EQ(stored(ultimaChave)[u8("ValorBoleto")].toDouble(), 100.0);
}

// Every amount the rule stores stays within the limits of a typed amount, whoever types it: a
// record's amount one cent beyond them is refused by the rule naming the field the clerk typed,
// nothing written; the maximum itself is taken. A payment typed at the desk that would take its
// record's sum past them is refused too, the row and the record as they were.
TEST_F(Billing, AmountsStayWithinTheLimitsOfATypedAmount) {
    const qint64 acc = account();
    const auto recusa = [](const char* campo) {
        return u8("O valor do campo \"%1\" deve estar entre -999.999.999,99 e 999.999.999,99.")
            .arg(u8(campo));
    };
    struct Case {
        const char* coluna;
        double valor;
        const char* campo;  // the field named; none: saved
    };
    const Case cases[] = {
        {"ValorBoleto", 1000000000.00, "Valor Total"},
        {"ValorBoleto", 999999999.99, nullptr},
        {"ValorPago", 1000000000.00, "Valor Pago"},
        {"ValorOutrosAcrescimos", 1000000000.00, "Acréscimos"},
        {"ValorMJ", -1000000000.00, "Valor dos Juros de Mora"},
        {"ValorDes", 1000000000.00, "Valor de Desconto"},
        {"ValorAbat", 1e300, "Valor do Abatimento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coluna) + " " + std::to_string(c.valor));
        const qint64 registros = n("SELECT COUNT(*) FROM COBRANCAS");
        const QString antes = ultimo(acc);
        QVariantMap r = record(acc, 100.0);
        r[u8(c.coluna)] = c.valor;
        const BillingOutcome o = save(r);
        if (!c.campo) {
            ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
            EXPECT_EQ(toCents(stored(o.key)[u8(c.coluna)]), 99999999999);
            EXPECT_EQ(rows(o.key), QStringList{u8("999999999.99/0.00/2024-01-31/00042/-")});
            continue;
        }
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.refusal.message, recusa(c.campo));
        EXPECT_EQ(n("SELECT COUNT(*) FROM COBRANCAS"), registros);
        EXPECT_EQ(ultimo(acc), antes);
    }
    // An edit one cent beyond: refused, the record and its row as they were.
    const qint64 key = value(u8("SELECT MAX(ChaveBoleto) FROM COBRANCAS")).toLongLong();
    QVariantMap r = stored(key);
    r[u8("ValorBoleto")] = 1000000000.00;
    const BillingOutcome o = edit(r);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(o.refusal.message, recusa("Valor Total"));
    EXPECT_EQ(toCents(stored(key)[u8("ValorBoleto")]), 99999999999);
    EXPECT_EQ(rows(key), QStringList{u8("999999999.99/0.00/2024-01-31/00042/-")});

    // Two instalments of 499.999.999,99, the first paid: the second typed paid at the maximum
    // would take the record's paid sum past it.
    QVariantMap dois = record(acc, 999999999.98, 2);
    const BillingOutcome d = save(dois);
    ASSERT_TRUE(d.saved) << d.refusal.message.toStdString();
    const auto chave = [&](const char* venc) {
        return value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND DataVenc = ?"),
                     {d.key, u8(venc)})
            .toLongLong();
    };
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(chave("2024-01-31"))}, u8("000001"), kToday).saved);
    const qint64 segunda = chave("2024-02-29");
    const QVariantMap lido =
        readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {segunda});
    QVariantMap linha = lido;
    linha[u8("ValorPago")] = 999999999.99;
    const BillingOutcome p = savePaymentRow(conn(), linha, lido, kToday);
    EXPECT_FALSE(p.saved);
    EXPECT_EQ(p.refusal.message,
              u8("O valor do campo \"Pago\" levaria o total da cobrança %1 além do limite de "
                 "999.999.999,99.")
                  .arg(d.key));
    EXPECT_EQ(toCents(value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {segunda})), 0);
    EXPECT_EQ(toCents(stored(d.key)[u8("ValorPago")]), 49999999999);
    EXPECT_FALSE(conn().inTransaction());
}

TEST(BillingValues, PaymentDateRule) {
    using qv::search::CobrancaValores;
    struct Case {
        qint64 cobrado, pago;
        QDate pagamento;
        bool row;
        qint64 cobradoDepois;
        QDate pagamentoDepois;
    };
    const QDate antes(2024, 1, 5);
    const Case cases[] = {{100, 0, antes, false, 100, {}},     {100, 50, {}, false, 100, kToday},
                          {100, 50, antes, false, 100, antes}, {0, 15000, {}, true, 15000, kToday},
                          {0, 15000, {}, false, 0, kToday},    {0, 0, {}, true, 0, {}}};
    for (const Case& c : cases) {
        CobrancaValores v{kToday, c.cobrado, kToday, c.pago, c.pagamento, {}};
        qv::search::applyPaymentDateRule(v, kToday, c.row);
        EXPECT_EQ(v.cobrado, c.cobradoDepois) << c.pago;
        EXPECT_EQ(v.pagamento, c.pagamentoDepois) << c.pago;
    }
}

TEST(BillingValues, ListColours) {
    using qv::search::billingColour;
    const QColor verde(0xC0, 0xDC, 0xC0), amarelo(0xFF, 0xFF, 0xB3), salmao(0xE3, 0xC9, 0xB9),
        azul(0xA6, 0xCA, 0xF0);
    struct Case {
        QVariant valor, pago;
        bool marked;
        QColor cor;
    };
    const Case cases[] = {{100.0, 100.0, false, verde},  {100.0, 40.0, false, amarelo},
                          {100.0, 0.0, false, salmao},   {100.0, QVariant(), false, salmao},
                          {100.0, 99.999, false, verde}, {100.0, 40.0, true, azul}};
    for (const Case& c : cases)
        EXPECT_EQ(billingColour(c.valor, c.pago, c.marked), c.cor) << c.pago.toDouble();
}
