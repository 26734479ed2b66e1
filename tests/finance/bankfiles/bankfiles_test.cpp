// Bank slips and bank files driven from billing records headless: the remittance takes the
// account's next file number only when a file is written, a bank the engine does not serve is
// refused before any dialog, a return settles once and only the account's own file, the print
// job carries every title, and two desks writing remittances for one account take consecutive
// numbers.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "data/registers/RegFixture.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/BoletoRuns.h"
#include "finance/boleto/Boleto.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "support/OtherDesk.h"
#include "support/TestEnv.h"

using regtest::u8;
using Op = TComponentes::OperacaoCB;

namespace {

const char* const kRecusa = "Banco/carteira ainda não suportado para emissão de boletos";

struct Conta {
    const char* banco;
    const char* carteira;
    const char* agencia;
    const char* conta;
    const char* codigo;  // Bradesco's company code; Caixa's beneficiary code goes in Convenio
    const char* convenio;
};
const Conta kBradesco{"237", "09", "1234-5", "0012345-6", "4567890", ""};

class BankFiles : public regtest::Regras {
protected:
    void SetUp() override {
        Regras::SetUp();
        dialogs().allowUnanswered(true);
        login();
    }

    qint64 account(const Conta& k) {
        insert("CONTACOBR", {{u8("Banco"), u8(k.banco)},
                             {u8("AgenciaCedente"), u8(k.agencia)},
                             {u8("ContaCorrenteCedente"), u8(k.conta)},
                             {u8("CodigoCedente"), u8(k.codigo)},
                             {u8("Convenio"), u8(k.convenio)},
                             {u8("Carteira"), u8(k.carteira)},
                             {u8("NomeCedente"), u8("Hotel Serra Azul")},
                             {u8("CNPJCPFCedente"), u8("11.222.333/0001-81")},
                             {u8("InicioNossoNumero"), u8("00001")},
                             {u8("FimNossoNumero"), u8("99999")},
                             {u8("ProximoNossoNumero"), u8("00040")},
                             {u8("IdentificacaoCedenteBolet"), u8("Hotel")},
                             {u8("Emissor"), 1}});
        return conn().lastInsertRowId();
    }
    // A record of the manual kind with its instalments a month apart; its key.
    qint64 record(qint64 acc, double valor, int parcelas = 1) {
        QVariantMap r{{u8("ChaveContaCorrente"), acc},
                      {u8("NomeSacado"), u8("José D'Ávila Conceição")},
                      {u8("BOL_CODCLIENTE"), u8("000001")},
                      {u8("CNPJCPFSacado"), u8("529.982.247-25")},
                      {u8("EnderecoSacado"), u8("Rua A")},
                      {u8("BairroSacado"), u8("Centro")},
                      {u8("CidadeSacado"), u8("Recife")},
                      {u8("EstadoSacado"), u8("PE")},
                      {u8("CEPSacado"), u8("50.000-000")},
                      {u8("EspecieDoc"), u8("DM")},
                      {u8("DataVencimento"), QDate(2024, 4, 10)},
                      {u8("ValorBoleto"), valor},
                      {u8("NumRegCobr"), parcelas},
                      {u8("Periodo"), u8("3")}};
        const auto o = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), true, 0, {}});
        EXPECT_TRUE(o.saved) << o.refusal.message.toStdString();
        return o.key;
    }
    QVariant seq(qint64 acc) {
        return value(u8("SELECT SeqRemessa FROM CONTACOBR WHERE ChaveContaCorrente = ?"), {acc});
    }
    // The account picker answered with this account.
    void picks(qint64 acc) {
        dialogs().onExec(u8("BuscContCobr"), [this, acc](QDialog&) {
            EXPECT_TRUE(dm.TBContCobr.locate(u8("ChaveContaCorrente"), acc));
            return int(QDialog::Accepted);
        });
    }
    // A remittance through the driver: layout choice, then the file named.
    void remessa(const QList<qint64>& keys, int layout, const QString& path) {
        dialogs().answerChoice(u8("EmitArqRemessaOPC"), layout);
        dialogs().answerFiles({path});
        comp.ExecutaCB(Op::Remessa, keys);
    }
    void retorno(qint64 acc, const QString& path) {
        picks(acc);
        dialogs().answerFiles({path});
        comp.ExecutaCB(Op::Retorno, {});
    }
    // Every payment column of the rows and records, to see that nothing else changed.
    QStringList payments() {
        QStringList out;
        qv::db::Statement st(conn(),
                             u8("SELECT P.Chave, P.NossoNumero, P.ValorPago, P.DataPagto,"
                                " B.ValorPago, B.DataPagamento, B.NossoNumero, B.DataDoc"
                                " FROM PAGAMENTOS P JOIN COBRANCAS B ON B.ChaveBoleto = P.ChaveCobr"
                                " ORDER BY P.Chave"));
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < 8; ++i) row << st.value(i).toString();
            out << row.join(u8("|"));
        }
        return out;
    }
};

QList<QByteArray> linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

std::string num(long long v, int len) {
    std::string d = std::to_string(v);
    return std::string(size_t(len) - d.size(), '0') + d;
}

// The bank's return of a Bradesco remittance, written from the manual's return positions: the
// titles it registered read back at the remittance positions; `paid` per title (0: confirmed
// only), plus a title it never had.
QByteArray bradescoReturn(const QString& remittance, const std::vector<long long>& paid,
                          const char* company = "4567890") {
    struct Reg {
        std::string number, control, document, due, value;
    };
    std::vector<Reg> regs;
    for (QByteArray l : linesOf(remittance)) {
        l.chop(1);
        const std::string s = l.toStdString();
        if (s.size() != 400 || s[0] != '1') continue;
        regs.push_back({s.substr(70, 12), s.substr(37, 25), s.substr(110, 10), s.substr(120, 6),
                        s.substr(126, 13)});
    }
    Reg unknown = regs.front();
    unknown.number = "000000999990";
    auto put = [](std::string& s, int pos, const std::string& t) {
        s.replace(size_t(pos - 1), t.size(), t);
    };
    std::string out, h(400, ' ');
    put(h, 1, "02RETORNO01COBRANCA");
    put(h, 27, num(std::stoll(company), 20));
    put(h, 77, "237");
    put(h, 80, "BRADESCO");
    put(h, 95, "150424");
    put(h, 395, "000001");
    out += h + "\r\n";
    int seq = 2;
    std::vector<long long> all = paid;
    all.push_back(700);
    regs.push_back(unknown);
    for (size_t i = 0; i < regs.size(); ++i) {
        std::string d(400, ' ');
        put(d, 1, "1");
        put(d, 38, regs[i].control);
        put(d, 71, regs[i].number);
        put(d, 109, all[i] > 0 ? "06" : "02");
        put(d, 111, "150424");
        put(d, 117, regs[i].document);
        put(d, 147, regs[i].due);
        put(d, 153, regs[i].value);
        for (int pos : {176, 228, 241, 267}) put(d, pos, num(0, 13));
        put(d, 254, num(all[i], 13));
        put(d, 296, all[i] > 0 ? "160424" : "000000");
        put(d, 395, num(seq++, 6));
        out += d + "\r\n";
    }
    std::string t(400, ' ');
    put(t, 1, "9");
    put(t, 395, num(seq, 6));
    return QByteArray::fromStdString(out + t + "\r\n");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(u8("pdftotext"), {u8("-layout"), path, u8("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The driver writes the remittance of the record's titles with the account's next file number;
// a cancelled layout or file dialog and a layout the bank does not take write nothing and take
// no number.
TEST_F(BankFiles, ARemittanceTakesTheAccountsNextNumberOnlyWhenWritten) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 300.0, 3);
    const QString first = qvtest::tempPath(u8("first.rem"));
    remessa({carne}, 0, first);
    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
        << dialogs().messagesShown().join(u8("\n")).toStdString();
    const QList<QByteArray> lines = linesOf(first);
    ASSERT_EQ(lines.size(), 5);  // header, three titles, trailer
    for (const QByteArray& l : lines) {
        EXPECT_EQ(l.size(), 401);
        EXPECT_TRUE(l.endsWith('\r'));
    }
    EXPECT_TRUE(lines[0].startsWith("01REMESSA01COBRANCA"));
    EXPECT_EQ(lines[0].mid(110, 7), QByteArray("0000001"));
    EXPECT_EQ(seq(acc).toInt(), 1);
    // Each instalment with its own number, as the payment rows hold them.
    QStringList numbers;
    for (int i = 1; i <= 3; ++i) numbers << QString::fromLatin1(lines[i].mid(70, 11));
    EXPECT_EQ(numbers, (QStringList{u8("00000000041"), u8("00000000042"), u8("00000000043")}));
    EXPECT_NE(lines[1].indexOf("JOSE D'AVILA CONCEICAO"), -1);

    struct Case {
        const char* what;
        std::optional<int> layout;
        QStringList messages;
    };
    const Case cases[] = {
        {"layout dialog cancelled", std::nullopt, {}},
        {"file dialog cancelled", 0, {}},
        {"CNAB 240 for Bradesco",
         1,
         {u8("Este banco usa o layout C400 para arquivos de remessa.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clearShown();
        dialogs().answerChoice(u8("EmitArqRemessaOPC"), c.layout);
        if (c.layout && *c.layout == 0) dialogs().answerFiles({});
        comp.ExecutaCB(Op::Remessa, {carne});
        EXPECT_EQ(dialogs().messagesShown(), c.messages);
        EXPECT_EQ(dialogs().shownOfKind(u8("file")).size(), c.layout == 0 ? 1u : 0u);
        EXPECT_EQ(seq(acc).toInt(), 1);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
    EXPECT_EQ(QDir(qvtest::dataDir()).entryList({u8("*.rem")}, QDir::Files),
              QStringList{u8("first.rem")});

    // The next file: one higher, both records when the account is chosen for them; a record of
    // another account is named and left out.
    const qint64 outra = account(kBradesco);
    const qint64 single = record(acc, 50.0);
    const qint64 alheia = record(outra, 70.0);
    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Yes);
    picks(acc);
    const QString second = qvtest::tempPath(u8("second.rem"));
    remessa({carne, alheia, single}, 0, second);
    EXPECT_EQ(
        dialogs().messagesShown(),
        (QStringList{u8("Para gerar múltiplos boletos em sequencia para impressão é preciso "
                        "selecionar uma única conta bancária para emissão! Deseja "
                        "selecioná-la agora?"),
                     u8("Cobranças de outra conta não incluídas: ") + QString::number(alheia)}));
    const QList<QByteArray> next = linesOf(second);
    ASSERT_EQ(next.size(), 6);
    EXPECT_EQ(next[0].mid(110, 7), QByteArray("0000002"));
    EXPECT_EQ(seq(acc).toInt(), 2);
    EXPECT_TRUE(seq(outra).isNull());
    EXPECT_FALSE(conn().inTransaction());
}

// A bank or wallet the engine does not serve: the refusal before any dialog, for the print and
// the remittance; nothing written, no number taken.
TEST_F(BankFiles, ABankNotServedIsRefusedBeforeAnythingIsWritten) {
    const Conta contas[] = {{"033", "101", "1234-5", "0012345-6", "4567890", ""},
                            {"104", "SR", "1234-5", "0012345-6", "", "005507"},
                            {"001", "17", "1234-5", "0012345-6", "", "12345"}};
    for (const Conta& k : contas) {
        SCOPED_TRACE(std::string(k.banco) + "/" + k.carteira);
        const qint64 acc = account(k);
        const qint64 key = record(acc, 100.0, 2);
        for (Op op : {Op::Remessa, Op::Imprimir}) {
            dialogs().clearShown();
            comp.ExecutaCB(op, {key});
            EXPECT_EQ(dialogs().messagesShown(), QStringList{u8(kRecusa)});
            EXPECT_EQ(dialogs().shown().size(), 1u) << "no choice, file or print dialog";
        }
        EXPECT_TRUE(seq(acc).isNull());
    }
    EXPECT_EQ(QDir(qvtest::dataDir()).entryList({u8("*.rem"), u8("*.pdf")}, QDir::Files),
              QStringList());
}

// The bank's return settles the title it paid: that row with the credit date, its record the
// sum; the same file again changes nothing; another account's file and a cut line are refused
// with nothing written.
TEST_F(BankFiles, AReturnSettlesOnceAndOnlyTheAccountsOwnFile) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 300.0, 3);
    const QString rem = qvtest::tempPath(u8("r.rem"));
    remessa({carne}, 0, rem);
    const QString ret = qvtest::tempPath(u8("r.ret"));
    write(ret, bradescoReturn(rem, {0, 10000, 0}));

    dialogs().clearShown();
    retorno(acc, ret);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 1 título(s) baixado(s), 1 não "
                             "encontrado(s).")});
    const QStringList after = payments();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(
        value(u8("SELECT SUM(ValorPago) FROM PAGAMENTOS WHERE NossoNumero <> '00042'")).toDouble(),
        0.0);
    EXPECT_EQ(value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE NossoNumero = '00042'")).toDouble(),
              100.0);
    EXPECT_EQ(value(u8("SELECT DataPagto FROM PAGAMENTOS WHERE NossoNumero = '00042'")).toString(),
              u8("2024-04-16"));
    EXPECT_EQ(
        value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toDouble(),
        100.0);
    EXPECT_EQ(
        value(u8("SELECT DataPagamento FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toString(),
        u8("2024-04-16"));
    EXPECT_EQ(
        value(u8("SELECT NossoNumero FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toString(),
        u8("00041"));

    dialogs().clearShown();
    retorno(acc, ret);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 0 título(s) baixado(s), 1 não "
                             "encontrado(s).")});
    EXPECT_EQ(payments(), after);

    // Another Bradesco account of another company, and the same file cut short.
    Conta other = kBradesco;
    other.codigo = "7654321";
    const qint64 outra = account(other);
    dialogs().clearShown();
    retorno(outra, ret);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Este arquivo de retorno não pertence à conta selecionada.")});
    QByteArray cut = bradescoReturn(rem, {0, 0, 30000});
    cut.remove(402 * 2 + 50, 1);
    write(ret, cut);
    dialogs().clearShown();
    retorno(acc, ret);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("A linha 3 do arquivo de retorno não tem 400 posições.")});
    EXPECT_EQ(payments(), after);
    EXPECT_FALSE(conn().inTransaction());

    // The picker closed: no file asked.
    dialogs().clearShown();
    dialogs().onExec(u8("BuscContCobr"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.ExecutaCB(Op::Retorno, {});
    EXPECT_TRUE(dialogs().shownOfKind(u8("file")).empty());
}

// The print menu over the billing list's record: a carnê printed as one job with each title's
// line and the bank's code; the e-mail choice is not offered.
TEST_F(BankFiles, TheCarnePrintsEveryTitleInOneJob) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 300.0, 3);
    QString error;
    const auto titles = qv::billing::recordTitles(conn(), carne, QDate(2024, 3, 10), &error);
    ASSERT_TRUE(titles) << error.toStdString();
    QStringList expected;
    for (const auto& t : titles->titles)
        expected << qv::boleto::makeSlip(titles->account, t, nullptr)->line;

    const QString path = qvtest::tempPath(u8("carne.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    comp.DefaultPrinter = &printer;
    qv::db::OpenScope lista({&dm.TBCobr});
    ASSERT_TRUE(dm.TBCobr.locate(u8("ChaveBoleto"), carne));
    dialogs().answerChoice(u8("EmitCobrOPC"), 1);  // "Carnê"
    dialogs().answerExec(u8("BoletoPrintDialog"), QDialog::Accepted);
    comp.ExecutaAcao(u8("MenuCobrOPC"));
    comp.DefaultPrinter = nullptr;
    const auto choices = dialogs().shownOfKind(u8("choice"));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].disabled, QList<int>{4});
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
    const QString text = pdfText(path);
    EXPECT_GE(text.count(u8("237-2")), 3) << text.toStdString();
    EXPECT_EQ(text.count(u8("Ficha de Compensação")), 3);
    for (const QString& line : expected) EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_EQ(text.count(QChar(u'\f')), 1) << "three slips on one page";
}

// Two desks write remittances for one account at once: every file gets its own number and the
// numbers run on without a gap.
TEST_F(BankFiles, TwoDesksWritingRemittancesTakeConsecutiveNumbers) {
    const qint64 acc = account(kBradesco);
    const qint64 key = record(acc, 100.0);
    const int each = 15;
    qvtest::OtherDeskOptions o;
    o.file = abs();
    o.rawKey = dmtest::kRawKey;
    qvtest::RunningDesk outra(
        o, {u8("remessa"), QString::number(key), QString::number(each), qvtest::dataDir()});
    const bool started = outra.waitForProgress(1);
    if (!started) outra.kill();
    ASSERT_TRUE(started) << outra.output().toStdString();
    QString error;
    const auto r = qv::billing::recordTitles(conn(), key, QDate(2024, 3, 10), &error);
    ASSERT_TRUE(r);
    std::multiset<int> taken;
    for (int i = 0; i < each; ++i) {
        const auto w = qv::billing::writeRemittance(
            conn(), acc, r->titles, qv::boleto::Layout::C400,
            qvtest::tempPath(QStringLiteral("aqui%1.rem").arg(i)), QDateTime::currentDateTime());
        ASSERT_TRUE(w.written) << w.error.toStdString();
        taken.insert(w.sequence);
    }
    EXPECT_TRUE(outra.waitForProgress(each - 1, 120000)) << outra.output().toStdString();
    outra.kill();
    const QRegularExpression step(u8("step \\d+ (\\d+)"));
    for (auto m = step.globalMatch(outra.output()); m.hasNext();)
        taken.insert(m.next().captured(1).toInt());
    ASSERT_EQ(taken.size(), size_t(2 * each)) << outra.output().toStdString();
    int expectedNumber = 1;
    for (int n : taken) EXPECT_EQ(n, expectedNumber++);
    EXPECT_EQ(seq(acc).toInt(), 2 * each);
    // Each file carries the number it took.
    for (int i = 0; i < each; ++i) {
        const QList<QByteArray> lines =
            linesOf(qvtest::tempPath(QStringLiteral("aqui%1.rem").arg(i)));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(taken.count(lines[0].mid(110, 7).toInt()) == 1);
    }
}

// Records of the older kind go through the same engine: the layout lists offer the account's
// bank's layout and are emptied afterwards, the carnê with the receipt on top prints a slip of a
// third for each period with the payer's CPF, the return settles; neither the record's number nor
// its document date is written.
TEST_F(BankFiles, TheOlderKindUsesTheSameEngine) {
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
                         {u8("IdentificacaoCedenteBolet"), u8("Hotel")}});
    const qint64 acc = conn().lastInsertRowId();
    QVariantMap r{{u8("ChaveContaCorrente"), acc},
                  {u8("NomeSacado"), u8("Ana Lima")},
                  {u8("CNPJCPFSacado"), u8("123.456.789-09")},
                  {u8("EnderecoSacado"), u8("Rua A")},
                  {u8("BairroSacado"), u8("Centro")},
                  {u8("CidadeSacado"), u8("Recife")},
                  {u8("EstadoSacado"), u8("PE")},
                  {u8("CEPSacado"), u8("50.000-000")},
                  {u8("DataVencimento"), QDate(2024, 4, 10)},
                  {u8("ValorBoleto"), 300.0},
                  {u8("NumRegCobr"), 3},
                  {u8("Periodo"), u8("3")}};
    const auto o = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), false, 0, {}});
    ASSERT_TRUE(o.saved);
    const QString before =
        value(u8("SELECT NossoNumero || '/' || COALESCE(DataDoc, 'null') FROM COBRANCAS"))
            .toString();
    EXPECT_EQ(before, u8("00041/null"));

    const QString rem = qvtest::tempPath(u8("older.rem"));
    dialogs().answerChoice(u8("ArqRemessaLayout"), 0);
    dialogs().answerFiles({rem});
    comp.ExecutaCBXDLL(Op::Remessa, {o.key});
    const auto offered = dialogs().shownOfKind(u8("choice"));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].items.mid(offered[0].items.size() - 1), QStringList{u8("C400")});
    EXPECT_TRUE(comp.ListGroupBox.choices(u8("ArqRemessaLayout")).isEmpty());
    EXPECT_EQ(linesOf(rem).size(), 5);
    EXPECT_EQ(seq(acc).toInt(), 1);

    const QString path = qvtest::tempPath(u8("topo.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    comp.DefaultPrinter = &printer;
    qv::db::OpenScope lista({&dm.TBCobr});
    ASSERT_TRUE(dm.TBCobr.locate(u8("ChaveBoleto"), o.key));
    dialogs().clearShown();
    dialogs().answerChoice(u8("EmitCobrCBXDLLOPC"), 6);  // "Carnê com Recibo no Topo da Folha"
    dialogs().answerExec(u8("BoletoPrintDialog"), QDialog::Accepted);
    comp.ExecutaAcao(u8("MenuCobrCBXDLLOPC"));
    comp.DefaultPrinter = nullptr;
    EXPECT_EQ(dialogs().shownOfKind(u8("choice")).at(0).disabled, QList<int>{7});
    const QString text = pdfText(path);
    EXPECT_EQ(text.count(u8("Ficha de Compensação")), 3) << text.toStdString();
    EXPECT_GE(text.count(u8("100,00")), 3);
    EXPECT_TRUE(text.contains(u8("CPF: 123.456.789-09")));
    for (const char* due : {"10/04/2024", "10/05/2024", "10/06/2024"})
        EXPECT_TRUE(text.contains(u8(due))) << due;

    const QString ret = qvtest::tempPath(u8("older.ret"));
    write(ret, bradescoReturn(rem, {10000, 0, 0}));
    dialogs().clearShown();
    picks(acc);
    dialogs().answerFiles({ret});
    dialogs().answerChoice(u8("ArqRetornoLayout"), 0);
    comp.ExecutaCBXDLL(Op::Retorno, {});
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 1 título(s) baixado(s), 1 não "
                             "encontrado(s).")});
    EXPECT_TRUE(comp.ListGroupBox.choices(u8("ArqRetornoLayout")).isEmpty());
    EXPECT_DOUBLE_EQ(value(u8("SELECT ValorPago FROM COBRANCAS")).toDouble(), 100.0);
    EXPECT_EQ(value(u8("SELECT NossoNumero || '/' || COALESCE(DataDoc, 'null') FROM COBRANCAS"))
                  .toString(),
              before);
}
