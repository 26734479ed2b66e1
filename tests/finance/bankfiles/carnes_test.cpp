// A billing record is the sum of its instalment rows: carnês an older program left (made here
// with SQL as its rules and its upgrade left them) become their instalments before the first
// receipts, and a record saved after payments changes its rows only as far as its typed fields
// ask. The titles (slips) and the remittance are read back: they ask the open rows only. The
// stock sqlcipher tool judges the file.
#include <gtest/gtest.h>

#include <QFile>

#include "data/registers/RegFixture.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/BoletoRuns.h"
#include "finance/boleto/Boleto.h"
#include "platform/db/Connection.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using regtest::u8;
using namespace qv::billing;

namespace {

const QDate kHoje(2024, 3, 10);

class Carnes : public regtest::Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        dialogs().allowUnanswered(true);
        login();
    }
    // A Bradesco account of the manual engine, numbers 00001 to 99999, the last given 00040.
    qint64 account() {
        insert("CONTACOBR", {{u8("Banco"), u8("237")},
                             {u8("AgenciaCedente"), u8("1234-5")},
                             {u8("ContaCorrenteCedente"), u8("0012345-6")},
                             {u8("CodigoCedente"), u8("4567890")},
                             {u8("Carteira"), u8("09")},
                             {u8("NomeCedente"), u8("Hotel Serra Azul")},
                             {u8("CNPJCPFCedente"), u8("11.222.333/0001-81")},
                             {u8("InicioNossoNumero"), u8("00001")},
                             {u8("FimNossoNumero"), u8("99999")},
                             {u8("ProximoNossoNumero"), u8("00040")},
                             {u8("IdentificacaoCedenteBolet"), u8("Hotel")},
                             {u8("Emissor"), 1}});
        return conn().lastInsertRowId();
    }
    // The payer's fields with `more`.
    QVariantMap payer(qint64 acc, const QVariantMap& more) {
        QVariantMap r{
            {u8("ChaveContaCorrente"), acc},      {u8("NomeSacado"), u8("José D'Ávila Conceição")},
            {u8("BOL_CODCLIENTE"), u8("000001")}, {u8("CNPJCPFSacado"), u8("529.982.247-25")},
            {u8("EnderecoSacado"), u8("Rua A")},  {u8("BairroSacado"), u8("Centro")},
            {u8("CidadeSacado"), u8("Recife")},   {u8("EstadoSacado"), u8("PE")},
            {u8("CEPSacado"), u8("50.000-000")},  {u8("EspecieDoc"), u8("DM")}};
        for (auto it = more.begin(); it != more.end(); ++it) r[it.key()] = it.value();
        return r;
    }
    // "value/paid/due" of a record's rows in due order.
    QStringList rows(qint64 key) {
        QStringList out;
        qv::db::Statement st(conn(), u8("SELECT ValorCobr, ValorPago, DataVenc FROM PAGAMENTOS"
                                        " WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"));
        st.bind(1, key);
        while (st.step())
            out << u8("%1/%2/%3")
                       .arg(st.value(0).toDouble(), 0, 'f', 2)
                       .arg(st.value(1).toDouble(), 0, 'f', 2)
                       .arg(st.value(2).toString());
        return out;
    }
    // "total/count/paid" as the record holds them.
    QString shown(qint64 key) {
        const QVariantMap r =
            readRow(conn(),
                    u8("SELECT ValorBoleto, NumRegCobr, ValorPago FROM COBRANCAS WHERE"
                       " ChaveBoleto = ?"),
                    {key});
        return u8("%1/%2/%3")
            .arg(r.value(u8("ValorBoleto")).toDouble(), 0, 'f', 2)
            .arg(r.value(u8("NumRegCobr")).toInt())
            .arg(r.value(u8("ValorPago")).toDouble(), 0, 'f', 2);
    }
    // "value due" of the titles a record's slips ask, or the refusal.
    QStringList titles(qint64 key) {
        qv::db::Transaction t(conn());
        QString error;
        bool numbered = false;
        const auto r = issueTitles(conn(), key, kHoje, &numbered, &error);
        t.commit();
        if (!r) return {error};
        QStringList out;
        for (const qv::boleto::Title& title : r->titles)
            out << u8("%1 %2")
                       .arg(double(title.value) / 100, 0, 'f', 2)
                       .arg(title.dueDate.toString(Qt::ISODate));
        return out;
    }
    // The values and due dates ("DDMMYY") of a CNAB 400 remittance's titles.
    QStringList remitted(qint64 acc, const QList<qint64>& keys, const QString& name) {
        const QString path = qvtest::tempPath(name);
        const RemittanceOutcome o =
            issueRemittance(conn(), acc, keys, kHoje, qv::boleto::Layout::C400, path,
                            QDateTime(kHoje, QTime(9, 0)));
        EXPECT_TRUE(o.written) << o.error.toStdString();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (QByteArray l : f.readAll().split('\n')) {
            if (l.endsWith('\r')) l.chop(1);
            if (l.size() != 400 || l[0] != '1') continue;
            out << u8("%1 %2")
                       .arg(QString::fromLatin1(l.mid(126, 13)).toLongLong() / 100.0, 0, 'f', 2)
                       .arg(QString::fromLatin1(l.mid(120, 6)));
        }
        return out;
    }
    QString judged(const char* sql) {
        const qvtest::ToolRun r = qvtest::sqlcipher(abs(), dmtest::kRawKey, u8(sql));
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        return r.out;
    }
};

}  // namespace

// Carnês of 3 x 100,00 paid 0, 100,00 and 300,00, as the older program's rules leave them (every
// row its instalment's value and the record's whole paid) and as its upgrade leaves them (every
// row the record's whole total and paid). After the first write each row holds 100,00, the paid
// laid over the rows in due order, each row's receipt its own share; the records keep their paid;
// the slips and the remittance ask only the open instalments. A second write changes nothing.
TEST_F(Carnes, OlderCarnesBecomeTheirInstalmentsBeforeTheFirstReceipts) {
    const qint64 acc = account();
    struct Caso {
        const char* shape;
        double rowValue, paid;
        QStringList rows;    // after: "value/paid/due"
        QStringList titles;  // "value due"
    };
    const QString d1 = u8("2024-04-10"), d2 = u8("2024-05-10"), d3 = u8("2024-06-10");
    const QStringList open3{u8("100.00 ") + d1, u8("100.00 ") + d2, u8("100.00 ") + d3};
    const QStringList open2{u8("100.00 ") + d2, u8("100.00 ") + d3};
    const QStringList nothing{u8("100.00/0.00/") + d1, u8("100.00/0.00/") + d2,
                              u8("100.00/0.00/") + d3};
    const QStringList first{u8("100.00/100.00/") + d1, u8("100.00/0.00/") + d2,
                            u8("100.00/0.00/") + d3};
    const QStringList all{u8("100.00/100.00/") + d1, u8("100.00/100.00/") + d2,
                          u8("100.00/100.00/") + d3};
    const QString paidAll = u8("Todas as parcelas da cobrança %1 já foram pagas.");
    const Caso casos[] = {
        {"rules", 100.0, 0.0, nothing, open3},   {"rules", 100.0, 100.0, first, open2},
        {"rules", 100.0, 300.0, all, {}},        {"upgrade", 300.0, 0.0, nothing, open3},
        {"upgrade", 300.0, 100.0, first, open2}, {"upgrade", 300.0, 300.0, all, {}},
    };
    QList<qint64> keys;
    int numero = 100;
    for (const Caso& c : casos) {
        const QVariantMap rec =
            payer(acc, {{u8("ValorBoleto"), 300.0},
                        {u8("ValorPago"), c.paid},
                        {u8("NumRegCobr"), 3},
                        {u8("Periodo"), u8("3")},
                        {u8("DataVencimento"), d1},
                        {u8("DataPagamento"), c.paid > 0 ? QVariant(u8("2024-04-08")) : QVariant()},
                        {u8("DataDoc"), u8("2024-03-01")},
                        {u8("NossoNumero"), padNumber(numero)}});
        insert("COBRANCAS", rec);
        const qint64 key = conn().lastInsertRowId();
        keys << key;
        for (const QString& due : {d1, d2, d3}) {
            insert("PAGAMENTOS",
                   {{u8("CodCli"), u8("000001")},
                    {u8("NomeCli"), u8("José")},
                    {u8("ValorCobr"), c.rowValue},
                    {u8("ValorPago"), c.paid},
                    {u8("DataCobr"), u8("2024-03-01")},
                    {u8("DataVenc"), due},
                    {u8("DataPagto"), c.paid > 0 ? QVariant(u8("2024-04-08")) : QVariant()},
                    {u8("ChaveCobr"), key},
                    {u8("NossoNumero"), padNumber(numero++)}});
        }
    }
    ASSERT_FALSE(conn().tableExists(QString::fromLatin1(kReceipts)));

    // A write: a charge of another client saved at the payment control.
    QVariantMap outra{{u8("CodCli"), u8("000002")},
                      {u8("NomeCli"), u8("Outro")},
                      {u8("ValorCobr"), 10.0},
                      {u8("ValorPago"), 0.0},
                      {u8("DataVenc"), QDate(2024, 4, 1)}};
    ASSERT_TRUE(savePaymentRow(conn(), outra, {}, kHoje).saved);

    const char* const judge =
        "SELECT ChaveCobr, ValorCobr, ValorPago, COALESCE(DataPagto, '-') FROM PAGAMENTOS"
        " WHERE ChaveCobr IS NOT NULL ORDER BY Chave; SELECT ChaveBoleto, ValorBoleto, ValorPago"
        " FROM COBRANCAS ORDER BY 1; SELECT ChavePagto, Origem, Valor, Data FROM QV_RECEBIMENTOS"
        " ORDER BY Chave;";
    const QString judgedOnce = judged(judge);
    for (int i = 0; i < keys.size(); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(u8("%1 paid %2").arg(u8(c.shape)).arg(c.paid).toStdString());
        EXPECT_EQ(rows(keys[i]), c.rows);
        EXPECT_EQ(shown(keys[i]), u8("300.00/3/%1").arg(c.paid, 0, 'f', 2));
        // One receipt per paid row, of its own share: they sum to the record's paid.
        const qint64 paidRows = c.paid / 100;
        EXPECT_EQ(value(u8("SELECT COUNT(*) || '/' || COALESCE(SUM(CAST(ROUND(Valor * 100) AS"
                           " INTEGER)), 0) FROM QV_RECEBIMENTOS R JOIN PAGAMENTOS P ON P.Chave ="
                           " R.ChavePagto WHERE P.ChaveCobr = ?"),
                        {keys[i]})
                      .toString(),
                  u8("%1/%2").arg(paidRows).arg(qint64(c.paid * 100)));
        EXPECT_EQ(titles(keys[i]),
                  c.titles.isEmpty() ? QStringList{paidAll.arg(keys[i])} : c.titles);
    }
    // The remittance of the records that still owe: their open instalments only.
    EXPECT_EQ(remitted(acc, {keys[0], keys[1], keys[3], keys[4]}, u8("antigos.rem")),
              (QStringList{u8("100.00 100424"), u8("100.00 100524"), u8("100.00 100624"),
                           u8("100.00 100524"), u8("100.00 100624"), u8("100.00 100424"),
                           u8("100.00 100524"), u8("100.00 100624"), u8("100.00 100524"),
                           u8("100.00 100624")}));
    // Another write finds nothing to spread again.
    QVariantMap mais = outra;
    mais.remove(u8("Chave"));
    ASSERT_TRUE(savePaymentRow(conn(), mais, {}, kHoje).saved);
    EXPECT_EQ(judged(judge), judgedOnce);
}

// A carnê of 5 x 100,00 whose fifth instalment was paid, then edited: the count lowered and
// raised, the total lowered and raised, the first due date moved, a row re-dated and given another
// value and a row deleted at the payment control, then the record saved from a window that read it
// before those row edits, with only its remark changed. Every step: the rows sum to the record, the
// paid row keeps its value, date and number, the slips and the remittance ask the open rows. A
// count below the instalments that received money is refused, nothing written.
TEST_F(Carnes, ARecordSavedAfterPaymentsChangesOnlyWhatItsFieldsAsk) {
    const qint64 acc = account();
    QVariantMap novo = payer(acc, {{u8("ValorBoleto"), 500.0},
                                   {u8("NumRegCobr"), 5},
                                   {u8("Periodo"), u8("3")},
                                   {u8("DataVencimento"), QDate(2024, 4, 10)}});
    const BillingOutcome feito = saveBillingRecord(conn(), novo, {kHoje, true, 0, {}});
    ASSERT_TRUE(feito.saved) << feito.refusal.message.toStdString();
    const qint64 key = feito.key;
    const auto rowKey = [&](const char* due) {
        return value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND DataVenc = ?"),
                     {key, u8(due)})
            .toLongLong();
    };
    const auto asRead = [&](qint64 k) {
        return RowAsRead{
            k, toCents(value(u8("SELECT ValorCobr FROM PAGAMENTOS WHERE Chave = ?"), {k})),
            toCents(value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {k}))};
    };
    const qint64 quinta = rowKey("2024-08-10");
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(quinta)}, u8("000001"), kHoje).saved);
    const QString paga = u8("100.00/100.00/2024-08-10");
    const auto numero = [&](qint64 k) {
        return value(u8("SELECT NossoNumero FROM PAGAMENTOS WHERE Chave = ?"), {k}).toString();
    };
    const QString numeroPaga = numero(quinta);

    struct Passo {
        const char* what;
        QVariantMap typed;
        QStringList rows;    // "value/paid/due" in due order
        QString record;      // "total/count/paid"
        QStringList titles;  // "value due"
    };
    const Passo passos[] = {
        {"count lowered to 3",
         {{u8("NumRegCobr"), 3}},
         {u8("200.00/0.00/2024-04-10"), u8("200.00/0.00/2024-05-10"), paga},
         u8("500.00/3/100.00"),
         {u8("200.00 2024-04-10"), u8("200.00 2024-05-10")}},
        {"count raised to 4",
         {{u8("NumRegCobr"), 4}},
         {u8("133.33/0.00/2024-04-10"), u8("133.33/0.00/2024-05-10"), paga,
          u8("133.34/0.00/2024-09-10")},
         u8("500.00/4/100.00"),
         {u8("133.33 2024-04-10"), u8("133.33 2024-05-10"), u8("133.34 2024-09-10")}},
        {"total lowered to 400,00",
         {{u8("ValorBoleto"), 400.0}},
         {u8("100.00/0.00/2024-04-10"), u8("100.00/0.00/2024-05-10"), paga,
          u8("100.00/0.00/2024-09-10")},
         u8("400.00/4/100.00"),
         {u8("100.00 2024-04-10"), u8("100.00 2024-05-10"), u8("100.00 2024-09-10")}},
        {"total raised to 430,00",
         {{u8("ValorBoleto"), 430.0}},
         {u8("110.00/0.00/2024-04-10"), u8("110.00/0.00/2024-05-10"), paga,
          u8("110.00/0.00/2024-09-10")},
         u8("430.00/4/100.00"),
         {u8("110.00 2024-04-10"), u8("110.00 2024-05-10"), u8("110.00 2024-09-10")}},
        {"first due date moved to the 15th: the open rows by their places, the paid one stays",
         {{u8("DataVencimento"), QDate(2024, 4, 15)}},
         {u8("110.00/0.00/2024-04-15"), u8("110.00/0.00/2024-05-15"), u8("110.00/0.00/2024-07-15"),
          paga},
         u8("430.00/4/100.00"),
         {u8("110.00 2024-04-15"), u8("110.00 2024-05-15"), u8("110.00 2024-07-15")}},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.what);
        const QVariantMap lido =
            readRow(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
        QVariantMap r = lido;
        for (auto it = p.typed.begin(); it != p.typed.end(); ++it) r[it.key()] = it.value();
        const BillingOutcome o = saveBillingRecord(conn(), r, {kHoje, true, 0, lido});
        ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
        EXPECT_TRUE(o.notices.isEmpty());
        EXPECT_EQ(rows(key), p.rows);
        EXPECT_EQ(shown(key), p.record);
        EXPECT_EQ(numero(quinta), numeroPaga);
        EXPECT_EQ(titles(key), p.titles);
    }

    // A window reads the record; meanwhile, at the payment control, the second row is moved to
    // the 20th and asked 150,00, and the last row is deleted.
    const QVariantMap lido =
        readRow(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
    const qint64 segunda = rowKey("2024-05-15");
    {
        const QVariantMap antes =
            readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {segunda});
        QVariantMap row = antes;
        row[u8("DataVenc")] = QDate(2024, 5, 20);
        row[u8("ValorCobr")] = 150.0;
        ASSERT_TRUE(savePaymentRow(conn(), row, antes, kHoje).saved);
        ASSERT_TRUE(deletePaymentRow(conn(), asRead(rowKey("2024-07-15")), false).saved);
    }
    const QStringList editadas{u8("110.00/0.00/2024-04-15"), u8("150.00/0.00/2024-05-20"), paga};
    EXPECT_EQ(rows(key), editadas);
    EXPECT_EQ(shown(key), u8("360.00/3/100.00"));
    // The window saves its remark alone.
    QVariantMap r = lido;
    r[u8("Observacoes")] = u8("Hóspede pediu novo endereço");
    const BillingOutcome salvo = saveBillingRecord(conn(), r, {kHoje, true, 0, lido});
    ASSERT_TRUE(salvo.saved) << salvo.refusal.message.toStdString();
    EXPECT_EQ(rows(key), editadas);
    EXPECT_EQ(shown(key), u8("360.00/3/100.00"));
    EXPECT_EQ(judged("SELECT ValorBoleto, NumRegCobr, ValorPago, Observacoes FROM COBRANCAS;"),
              u8("360|3|100|Hóspede pediu novo endereço"));
    EXPECT_EQ(titles(key), (QStringList{u8("110.00 2024-04-15"), u8("150.00 2024-05-20")}));
    EXPECT_EQ(remitted(acc, {key}, u8("editada.rem")),
              (QStringList{u8("110.00 150424"), u8("150.00 200524")}));

    // The first instalment paid too: two rows received money, so one instalment is refused.
    ASSERT_TRUE(setRowsPaid(conn(), {asRead(rowKey("2024-04-15"))}, u8("000001"), kHoje).saved);
    const QString before = judged(
        "SELECT Chave, ValorCobr, ValorPago, DataVenc, NossoNumero FROM PAGAMENTOS ORDER BY"
        " Chave; SELECT ValorBoleto, NumRegCobr, ValorPago FROM COBRANCAS;");
    const QVariantMap agora =
        readRow(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
    QVariantMap uma = agora;
    uma[u8("NumRegCobr")] = 1;
    const BillingOutcome recusa = saveBillingRecord(conn(), uma, {kHoje, true, 0, agora});
    EXPECT_FALSE(recusa.saved);
    EXPECT_EQ(recusa.refusal.message,
              u8("O campo \"Parcelas\" não pode ser menor que o número de parcelas que já "
                 "receberam pagamento, 2. Nada foi gravado."));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(judged("SELECT Chave, ValorCobr, ValorPago, DataVenc, NossoNumero FROM PAGAMENTOS"
                     " ORDER BY Chave; SELECT ValorBoleto, NumRegCobr, ValorPago FROM COBRANCAS;"),
              before);
    // Two instalments, both paid, is what the rows hold: the open one goes, the total is theirs.
    QVariantMap duas = agora;
    duas[u8("NumRegCobr")] = 2;
    duas[u8("ValorBoleto")] = 210.0;
    const BillingOutcome ok = saveBillingRecord(conn(), duas, {kHoje, true, 0, agora});
    ASSERT_TRUE(ok.saved) << ok.refusal.message.toStdString();
    EXPECT_EQ(rows(key), (QStringList{u8("110.00/110.00/2024-04-15"), paga}));
    EXPECT_EQ(shown(key), u8("210.00/2/210.00"));
}
