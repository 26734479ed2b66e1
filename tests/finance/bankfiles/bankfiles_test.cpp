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
#include <algorithm>
#include <functional>
#include <set>

#include "data/registers/RegFixture.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/BoletoRuns.h"
#include "finance/billing/Payments.h"
#include "finance/boleto/Boleto.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/format/Format.h"
#include "support/OtherDesk.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"

using regtest::u8;
using Op = TComponentes::OperacaoCB;

namespace {

const char* const kRecusa = "Banco/carteira ainda não suportado para emissão de boletos";

QString pdfText(const QString& path) {
    QProcess p;
    p.start(u8("pdftotext"), {u8("-layout"), path, u8("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Conta {
    const char* banco;
    const char* carteira;
    const char* agencia;
    const char* conta;
    const char* codigo;  // Bradesco's company code; Caixa's beneficiary code goes in Convenio
    const char* convenio;
};
const Conta kBradesco{"237", "09", "1234-5", "0012345-6", "4567890", ""};
const Conta kCaixa{"104", "RG", "1234-5", "0012345-6", "", "005507"};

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
    qint64 record(qint64 acc, double valor, int parcelas = 1, const QVariantMap& outros = {}) {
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
        for (auto it = outros.begin(); it != outros.end(); ++it) r[it.key()] = it.value();
        const auto o = qv::billing::saveBillingRecord(conn(), r, {QDate(2024, 3, 10), true, 0, {}});
        EXPECT_TRUE(o.saved) << o.refusal.message.toStdString();
        return o.key;
    }
    // The numbers of a record's payment rows in due-date order ("" for none).
    QStringList numeros(qint64 key) {
        QStringList out;
        qv::db::Statement st(conn(), u8("SELECT COALESCE(NossoNumero, '') FROM PAGAMENTOS"
                                        " WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"));
        st.bind(1, key);
        while (st.step()) out << st.value(0).toString();
        return out;
    }
    QString ultimo(qint64 acc) {
        return value(u8("SELECT ProximoNossoNumero FROM CONTACOBR WHERE ChaveContaCorrente = ?"),
                     {acc})
            .toString();
    }
    // An older carnê: its payment rows hold no number (the record keeps its own).
    void semNumeros(qint64 key) {
        conn().exec(u8("UPDATE PAGAMENTOS SET NossoNumero = NULL WHERE ChaveCobr = ?"), {key});
    }
    // What `run` printed through the driver on a PDF printer, as text.
    QString printed(const QString& name, const std::function<void()>& run) {
        const QString path = qvtest::tempPath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        comp.DefaultPrinter = &printer;
        dialogs().answerExec(u8("BoletoPrintDialog"), QDialog::Accepted);
        run();
        comp.DefaultPrinter = nullptr;
        return pdfText(path);
    }
    // The digitable lines of a record's titles as they are stored now.
    QStringList linhas(qint64 key) {
        QString error;
        const auto titles = qv::billing::recordTitles(conn(), key, QDate(2024, 3, 10), &error);
        EXPECT_TRUE(titles) << error.toStdString();
        QStringList out;
        if (titles)
            for (const auto& t : titles->titles)
                out << qv::boleto::makeSlip(titles->account, t, nullptr)->line;
        return out;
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

// `t` written over `s` from the 1-based position `pos`.
void put(std::string& s, int pos, const std::string& t) {
    s.replace(size_t(pos - 1), t.size(), t);
}

// The header line of a Bradesco return of `company`, with its line break.
std::string bradescoHeader(long long company) {
    std::string h(400, ' ');
    put(h, 1, "02RETORNO01COBRANCA");
    put(h, 27, num(company, 20));
    put(h, 77, "237");
    put(h, 80, "BRADESCO");
    put(h, 95, "150424");
    put(h, 395, "000001");
    return h + "\r\n";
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
    std::string out = bradescoHeader(std::stoll(company));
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

// One detail of a hand-made Bradesco return; amounts in cents.
struct Detalhe {
    const char* numero;      // the title's nosso número
    const char* ocorrencia;  // "06" settled, "02" entry confirmed, "03" entry rejected
    long long pago = 0;
    long long desconto = 0;
    long long juros = 0;
    long long abatimento = 0;
    const char* credito = "160424";
    const char* ocorrido = "150424";
};

// A return of company 4567890 at the manual's return positions, CR LF lines; `fim` follows the
// trailer's line break.
QByteArray retornoBradesco(const std::vector<Detalhe>& detalhes, const char* fim = "") {
    std::string out = bradescoHeader(4567890);
    int seq = 2;
    for (const Detalhe& d : detalhes) {
        std::string l(400, ' ');
        put(l, 1, "1");
        put(l, 71, num(std::stoll(d.numero), 11));
        put(l, 82, "0");
        put(l, 109, d.ocorrencia);
        put(l, 111, d.ocorrido);
        put(l, 117, "0000000001");
        put(l, 147, "100424");
        put(l, 153, num(10000, 13));
        put(l, 176, num(0, 13));
        put(l, 228, num(d.abatimento, 13));
        put(l, 241, num(d.desconto, 13));
        put(l, 254, num(d.pago, 13));
        put(l, 267, num(d.juros, 13));
        put(l, 296, d.pago > 0 ? d.credito : "000000");
        put(l, 395, num(seq++, 6));
        out += l + "\r\n";
    }
    std::string t(400, ' ');
    put(t, 1, "9");
    put(t, 395, num(seq, 6));
    return QByteArray::fromStdString(out + t + "\r\n") + QByteArray(fim);
}

// The same details in Caixa's CNAB 240 return of agency 1234 and beneficiary 005507, at the
// manual's positions (segments T and U); the credit date's year in four digits.
QByteArray retornoCaixa(const std::vector<Detalhe>& detalhes) {
    const auto linha = [] { return std::string(240, ' '); };
    std::string h = linha();
    put(h, 1, "1040000");
    put(h, 8, "0");
    put(h, 53, "01234");
    put(h, 59, "005507");
    put(h, 143, "2");
    put(h, 144, "15042024");
    std::string lote = linha();
    put(lote, 1, "1040001");
    put(lote, 8, "1");
    put(lote, 9, "T");
    std::string out = h + "\r\n" + lote + "\r\n";
    int seq = 1;
    for (const Detalhe& d : detalhes) {
        const std::string credito =
            d.pago > 0 ? std::string(d.credito).insert(4, "20") : "00000000";
        std::string t = linha();
        put(t, 1, "1040001");
        put(t, 8, "3");
        put(t, 9, num(seq++, 5));
        put(t, 14, "T");
        put(t, 16, d.ocorrencia);
        put(t, 40, "14" + num(std::stoll(d.numero), 15));
        put(t, 59, "00000000001");
        put(t, 74, "10042024");
        put(t, 82, num(10000, 15));
        std::string u = linha();
        put(u, 1, "1040001");
        put(u, 8, "3");
        put(u, 9, num(seq++, 5));
        put(u, 14, "U");
        put(u, 16, d.ocorrencia);
        put(u, 18, num(d.juros, 15));
        put(u, 33, num(d.desconto, 15));
        put(u, 48, num(d.abatimento, 15));
        put(u, 63, num(0, 15));
        put(u, 78, num(d.pago, 15));
        put(u, 93, num(d.pago, 15));
        put(u, 138, "15042024");
        put(u, 146, credito);
        out += t + "\r\n" + u + "\r\n";
    }
    std::string lt = linha();
    put(lt, 1, "1040001");
    put(lt, 8, "5");
    put(lt, 18, num(seq + 1, 6));
    std::string ft = linha();
    put(ft, 1, "1049999");
    put(ft, 8, "9");
    put(ft, 18, "000001");
    put(ft, 24, num(seq + 3, 6));
    return QByteArray::fromStdString(out + lt + "\r\n" + ft + "\r\n");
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
                             "encontrado(s).\nBaixado(s): 00042\nNão encontrado(s): 99999")});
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
                             "encontrado(s).\nNão encontrado(s): 99999\nJá baixado(s) antes, "
                             "não alterado(s): 00042")});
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

// Hand-made returns over a carnê of three titles of 100,00 (00041, 00042, 00043): what each
// settles, what the run's summary names and the record's sums. Every amount of a line, and every
// sum it would write, is held to the limits of a typed amount, line by line; a line (title,
// figures, credit date) is applied once however often it comes, while the same title paid on
// another credit date is a new payment, named; a final end-of-file byte is no line; a title the
// bank rejected is named. The same file again changes nothing.
TEST_F(BankFiles, AReturnSettlesEachTitleOnceWithinTheLimitsOfTypedAmounts) {
    const char* const kResumo =
        "Arquivo de retorno processado: %1 título(s) baixado(s), %2 não "
        "encontrado(s).";
    const auto resumo = [&](int baixados, int naoAchados) {
        return u8(kResumo).arg(baixados).arg(naoAchados);
    };
    const auto recusada = [](int linha, const char* titulo, const char* campo) {
        return u8("A linha %1 do arquivo de retorno (título %2) foi recusada: o valor do campo "
                  "\"%3\" deve estar entre 0,00 e 999.999.999,99.")
            .arg(linha)
            .arg(u8(titulo), u8(campo));
    };
    const long long kAlem = 9999999999999;  // 99.999.999.999,99
    struct Caso {
        const char* what;
        std::vector<QByteArray> arquivos;  // run in this order
        QStringList resumo;                // the last run's summary, line by line
        QStringList parcelas;              // paid/date of the rows in due order
        const char* cobranca;              // ValorPago/ValorDes/ValorMJ/ValorAbat
    };
    const Caso casos[] = {
        {"amounts beyond the limits",
         {retornoBradesco(
             {{"00041", "06", kAlem}, {"00042", "06", 10000}, {"00043", "06", 10000, kAlem}})},
         {resumo(1, 0), u8("Baixado(s): 00042"), recusada(2, "00041", "Valor Pago"),
          recusada(4, "00043", "Valor de Desconto")},
         {u8("0.00/"), u8("100.00/2024-04-16"), u8("0.00/")},
         "100.00/0.00/0.00/0.00"},
        {"the record's sum beyond the limits",
         {retornoBradesco({{"00041", "06", 60000000000}, {"00042", "06", 60000000000}})},
         {resumo(1, 0), u8("Baixado(s): 00041"),
          u8("Pago(s) acima do valor, a devolver: 00041 (599.999.900,00)"),
          recusada(3, "00042", "Valor Pago")},
         {u8("600000000.00/2024-04-16"), u8("0.00/"), u8("0.00/")},
         "600000000.00/0.00/0.00/0.00"},
        {"the same line twice in one file",
         {retornoBradesco({{"00041", "06", 9800, 1000}, {"00041", "06", 9800, 1000}})},
         {resumo(1, 0), u8("Baixado(s): 00041"),
          u8("Pago(s) acima do valor, a devolver: 00041 (8,00)"),
          u8("Já baixado(s) antes, não alterado(s): 00041")},
         {u8("98.00/2024-04-16"), u8("0.00/"), u8("0.00/")},
         "98.00/10.00/0.00/0.00"},
        {"a title paid on two credit dates in one file",
         {retornoBradesco({{"00043", "06", 5000}, {"00043", "06", 5000, 0, 0, 0, "200424"}})},
         {resumo(2, 0), u8("Baixado(s): 00043"),
          u8("Pago(s) antes, somado(s) ao valor do banco (confira): 00043 (pago antes 50,00, "
             "pago no banco 50,00)")},
         {u8("0.00/"), u8("0.00/"), u8("100.00/2024-04-20")},
         "100.00/0.00/0.00/0.00"},
        {"a settled title paid again on another date",
         {retornoBradesco({{"00042", "06", 10150, 0, 150}}),
          retornoBradesco({{"00042", "06", 10150, 0, 150, 0, "200424"}})},
         {resumo(1, 0),
          u8("Pago(s) antes, somado(s) ao valor do banco (confira): 00042 (pago antes 101,50, "
             "pago no banco 101,50)"),
          u8("Pago(s) acima do valor, a devolver: 00042 (101,50)")},
         {u8("0.00/"), u8("203.00/2024-04-20"), u8("0.00/")},
         "203.00/0.00/1.50/0.00"},
        {"a final end-of-file byte after an empty line",
         {retornoBradesco({{"00043", "06", 9900, 0, 0, 100}}, "\r\n\x1A")},
         {resumo(1, 0), u8("Baixado(s): 00043")},
         {u8("0.00/"), u8("0.00/"), u8("99.00/2024-04-16")},
         "99.00/0.00/0.00/1.00"},
        {"a title the bank rejected and one it does not know",
         {retornoBradesco({{"00041", "03"}, {"00042", "02"}, {"00099", "06", 700}})},
         {resumo(0, 1), u8("Não encontrado(s): 00099"), u8("Rejeitado(s) pelo banco: 00041")},
         {u8("0.00/"), u8("0.00/"), u8("0.00/")},
         "0.00/0.00/0.00/0.00"},
    };
    int arquivo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const qint64 acc = account(kBradesco);
        const qint64 carne = record(acc, 300.0, 3);
        QString ultimoArquivo;
        for (const QByteArray& bytes : c.arquivos) {
            ultimoArquivo = qvtest::tempPath(u8("caso%1.ret").arg(++arquivo));
            write(ultimoArquivo, bytes);
            dialogs().clearShown();
            retorno(acc, ultimoArquivo);
        }
        EXPECT_EQ(dialogs().messagesShown(), QStringList{c.resumo.join(u8("\n"))});
        QStringList parcelas;
        qv::db::Statement st(conn(), u8("SELECT ValorPago, COALESCE(DataPagto, '') FROM PAGAMENTOS"
                                        " WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"));
        st.bind(1, carne);
        while (st.step())
            parcelas
                << u8("%1/%2").arg(st.value(0).toDouble(), 0, 'f', 2).arg(st.value(1).toString());
        EXPECT_EQ(parcelas, c.parcelas);
        QStringList somas;
        for (const char* col : {"ValorPago", "ValorDes", "ValorMJ", "ValorAbat"})
            somas << u8("%1").arg(
                value(
                    u8("SELECT COALESCE(%1, 0) FROM COBRANCAS WHERE ChaveBoleto = ?").arg(u8(col)),
                    {carne})
                    .toDouble(),
                0, 'f', 2);
        EXPECT_EQ(somas.join(u8("/")), u8(c.cobranca));

        // The same file again: nothing settled, nothing changed.
        const QStringList antes = payments();
        dialogs().clearShown();
        retorno(acc, ultimoArquivo);
        EXPECT_EQ(payments(), antes);
        ASSERT_EQ(dialogs().messagesShown().size(), 1);
        EXPECT_TRUE(dialogs().messagesShown()[0].startsWith(
            u8("Arquivo de retorno processado: 0 título(s) baixado(s)")))
            << dialogs().messagesShown()[0].toStdString();
        EXPECT_FALSE(conn().inTransaction());
    }
}

// A carnê of two titles of 100,00 (00041, 00042) through return files of a CNAB 400 bank
// (Bradesco) and a CNAB 240 one (Caixa), with the desk's writes between them: the bank pays 00041
// 101,50 (1,50 of interest) and 00042 99,75 (0,25 of discount). The bank's payment is added to
// what a title received before (at the desk or by an earlier file), listed apart with both
// amounts, and what it received above 101,50 named to refund; a title set back to unpaid takes
// the same line again, its interest and discount counted once.
// Every file is run twice (the second run changes nothing) and after every step the record
// holds the sums of its rows, as worked out by hand.
TEST_F(BankFiles, ATitlePaidBeforeAddsTheBanksPaymentAndTheRecordSumsItsRows) {
    const std::vector<Detalhe> banco = {{"00041", "06", 10150, 0, 150}, {"00042", "06", 9975, 25}};
    const std::vector<Detalhe> parte = {{"00041", "06", 4000, 0, 0, 0, "100424"}};
    const QString kResumo =
        u8("Arquivo de retorno processado: %1 título(s) baixado(s), 0 não "
           "encontrado(s).");
    const QString kJaBaixados = u8("Já baixado(s) antes, não alterado(s): %1");
    const QString kParcial =
        u8("Pago(s) antes, somado(s) ao valor do banco (confira): 00041 (pago antes %1, pago no "
           "banco 101,50)\nPago(s) acima do valor, a devolver: 00041 (%2)");
    const QDate hoje(2024, 4, 5);
    // The rows in due order ("paid/date/interest/discount") and the record
    // ("paid/interest/discount/abatimento/date").
    const QStringList nada = {u8("0.00//0.00/0.00"), u8("0.00//0.00/0.00")};
    const QStringList pagos = {u8("101.50/2024-04-16/1.50/0.00"), u8("99.75/2024-04-16/0.00/0.25")};
    const char* const kPagos = "201.25/1.50/0.25/0.00/2024-04-16";

    enum class Passo { Arquivo, PagaParte, Quita, Pendente, ListaPendente };
    struct Etapa {
        Passo passo;
        const std::vector<Detalhe>* arquivo;  // Arquivo: the file run twice
        QStringList resumo;                   // Arquivo: the first run's summary
        QStringList titulos;
        const char* cobranca;
    };
    struct Caso {
        const char* what;
        std::vector<Etapa> etapas;
    };
    const Etapa bancoPagaTudo = {
        Passo::Arquivo, &banco, {kResumo.arg(2), u8("Baixado(s): 00041, 00042")}, pagos, kPagos};
    // After 40,00 paid before: 141,50 received on 00041, 40,00 of it to refund.
    const Etapa bancoPagaParcial = {
        Passo::Arquivo,
        &banco,
        {kResumo.arg(2), u8("Baixado(s): 00042"), kParcial.arg(u8("40,00"), u8("40,00"))},
        {u8("141.50/2024-04-16/1.50/0.00"), pagos[1]},
        "241.25/1.50/0.25/0.00/2024-04-16"};
    const Caso casos[] = {
        {"paid in part at the desk, then at the bank",
         {{Passo::PagaParte,
           nullptr,
           {},
           {u8("40.00/2024-04-05/0.00/0.00"), nada[1]},
           "40.00/0.00/0.00/0.00/2024-04-05"},
          bancoPagaParcial}},
        {"paid in part by an earlier file, then at the bank, then the earlier file again",
         {{Passo::Arquivo,
           &parte,
           {kResumo.arg(1), u8("Baixado(s): 00041")},
           {u8("40.00/2024-04-10/0.00/0.00"), nada[1]},
           "40.00/0.00/0.00/0.00/2024-04-10"},
          bancoPagaParcial,
          {Passo::Arquivo,
           &parte,
           {kResumo.arg(0), kJaBaixados.arg(u8("00041"))},
           bancoPagaParcial.titulos,
           bancoPagaParcial.cobranca}}},
        {"settled, set back to unpaid at the desk, the same file again",
         {bancoPagaTudo,
          {Passo::Pendente, nullptr, {}, {nada[0], pagos[1]}, "99.75/0.00/0.25/0.00/2024-04-16"},
          {Passo::Arquivo,
           &banco,
           {kResumo.arg(1), u8("Baixado(s): 00041"), kJaBaixados.arg(u8("00042"))},
           pagos,
           kPagos}}},
        {"set back to unpaid from the billing list, the same file again",
         {bancoPagaTudo,
          {Passo::ListaPendente, nullptr, {}, nada, "0.00/0.00/0.00/0.00/"},
          bancoPagaTudo}},
        {"paid in full at the desk, then the bank's line: its payment, interest too, to refund",
         {{Passo::Quita,
           nullptr,
           {},
           {u8("100.00/2024-04-05/0.00/0.00"), nada[1]},
           "100.00/0.00/0.00/0.00/2024-04-05"},
          {Passo::Arquivo,
           &banco,
           {kResumo.arg(2), u8("Baixado(s): 00042"), kParcial.arg(u8("100,00"), u8("101,50"))},
           {u8("201.50/2024-04-16/0.00/0.00"), pagos[1]},
           "301.25/0.00/0.25/0.00/2024-04-16"}}},
    };

    struct Banco {
        const char* nome;
        const Conta* conta;
        QByteArray (*retorno)(const std::vector<Detalhe>&);
    };
    const Banco bancos[] = {
        {"CNAB 400", &kBradesco, [](const std::vector<Detalhe>& d) { return retornoBradesco(d); }},
        {"CNAB 240", &kCaixa, &retornoCaixa}};
    int arquivos = 0;
    for (const Banco& b : bancos) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(b.nome) + ": " + c.what);
            const qint64 acc = account(*b.conta);
            const qint64 carne = record(acc, 200.0, 2);
            ASSERT_EQ(numeros(carne), (QStringList{u8("00041"), u8("00042")}));
            const auto chave = [&](const char* numero) {
                return value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND"
                                " NossoNumero = ?"),
                             {carne, u8(numero)})
                    .toLongLong();
            };
            const auto lida = [&](qint64 k) {
                return qv::billing::RowAsRead{
                    k,
                    qv::billing::toCents(value(u8("SELECT ValorCobr FROM PAGAMENTOS"
                                                  " WHERE Chave = ?"),
                                               {k})),
                    qv::billing::toCents(
                        value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {k}))};
            };
            for (size_t n = 0; n < c.etapas.size(); ++n) {
                const Etapa& e = c.etapas[n];
                SCOPED_TRACE(n + 1);
                qv::billing::BillingOutcome o;
                o.saved = true;
                switch (e.passo) {
                    case Passo::Arquivo: {
                        const QString path = qvtest::tempPath(u8("parcial%1.ret").arg(++arquivos));
                        write(path, b.retorno(*e.arquivo));
                        dialogs().clearShown();
                        retorno(acc, path);
                        EXPECT_EQ(dialogs().messagesShown(), QStringList{e.resumo.join(u8("\n"))});
                        // The same file again: nothing settled, nothing changed.
                        const QStringList antes = payments();
                        dialogs().clearShown();
                        retorno(acc, path);
                        ASSERT_EQ(dialogs().messagesShown().size(), 1);
                        const QStringList segunda = dialogs().messagesShown()[0].split(u8("\n"));
                        EXPECT_EQ(segunda.value(0), kResumo.arg(0));
                        EXPECT_TRUE(segunda.value(1).startsWith(kJaBaixados.arg(QString())));
                        EXPECT_EQ(payments(), antes);
                        break;
                    }
                    case Passo::PagaParte: {
                        const qint64 k = chave("00041");
                        const QVariantMap lido = qv::billing::readRow(
                            conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {k});
                        QVariantMap row = lido;
                        row[u8("ValorPago")] = 40.0;
                        row[u8("DataPagto")] = hoje;
                        o = qv::billing::savePaymentRow(conn(), row, lido, hoje);
                        break;
                    }
                    case Passo::Quita:
                        o = qv::billing::setRowsPaid(conn(), {lida(chave("00041"))}, u8("000001"),
                                                     hoje);
                        break;
                    case Passo::Pendente:
                        o = qv::billing::setRowsPending(conn(), {lida(chave("00041"))});
                        break;
                    case Passo::ListaPendente:
                        o = qv::billing::markRecord(
                            conn(), carne, qv::billing::PaidState::Pending,
                            value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"),
                                  {carne}),
                            hoje);
                        break;
                }
                ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
                QStringList titulos;
                qint64 somas[4] = {0, 0, 0, 0};
                qv::db::Statement st(conn(),
                                     u8("SELECT ValorPago, COALESCE(DataPagto, ''), ValorMJ,"
                                        " ValorDes, ValorAbat FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc, Chave"));
                st.bind(1, carne);
                while (st.step()) {
                    titulos << u8("%1/%2/%3/%4")
                                   .arg(st.value(0).toDouble(), 0, 'f', 2)
                                   .arg(st.value(1).toString())
                                   .arg(st.value(2).toDouble(), 0, 'f', 2)
                                   .arg(st.value(3).toDouble(), 0, 'f', 2);
                    for (int i = 0; i < 4; ++i)
                        somas[i] += qv::billing::toCents(st.value(i == 0 ? 0 : i + 1));
                }
                EXPECT_EQ(titulos, e.titulos);
                const QVariantMap cobranca = qv::billing::readRow(
                    conn(),
                    u8("SELECT ValorPago, ValorMJ, ValorDes, ValorAbat, DataPagamento FROM"
                       " COBRANCAS WHERE ChaveBoleto = ?"),
                    {carne});
                QStringList figuras;
                for (const char* col : {"ValorPago", "ValorMJ", "ValorDes", "ValorAbat"})
                    figuras << u8("%1").arg(cobranca.value(u8(col)).toDouble(), 0, 'f', 2);
                figuras << cobranca.value(u8("DataPagamento")).toString();
                EXPECT_EQ(figuras.join(u8("/")), u8(e.cobranca));
                // The record is the sum of its rows, column by column.
                int i = 0;
                for (const char* col : {"ValorPago", "ValorMJ", "ValorDes", "ValorAbat"})
                    EXPECT_EQ(qv::billing::toCents(cobranca.value(u8(col))), somas[i++]) << col;
            }
        }
    }
}

// A carnê of three titles of 100,00 whose first the bank paid 101,50 (1,50 of interest) on 16/04:
// no edit or mark of the record moves money between its instalments. The first row keeps its
// 101,50, 1,50 and date (unless the clerk confirmed clearing it), a date typed on the record goes
// only to the rows it pays now, a changed total changes only the open rows by the difference,
// and after every step the record is the sum of its rows.
TEST_F(BankFiles, ARecordsEditsAndMarksNeverMoveMoneyBetweenItsInstalments) {
    const QDate hoje(2024, 5, 3);
    enum class Acao { Edita, Pago, Pendente, PendenteConfirmado };
    struct Caso {
        const char* what;
        Acao acao;
        QVariantMap campos;    // Edita: the fields typed on the record
        const char* recusa;    // the refusal or question that starts so ("" saved)
        QStringList parcelas;  // "value/paid/interest/date" in due order
    };
    const QString r1 = u8("100.00/101.50/1.50/2024-04-16");
    const QString aberta = u8("100.00/0.00/0.00/");
    const Caso casos[] = {
        {"the payment date alone",
         Acao::Edita,
         {{u8("DataPagamento"), QDate(2024, 5, 2)}},
         "",
         {r1, aberta, aberta}},
        {"the paid amount retyped equal",
         Acao::Edita,
         {{u8("ValorPago"), 101.5}},
         "",
         {r1, aberta, aberta}},
        {"the paid amount raised by 100,00 on a date",
         Acao::Edita,
         {{u8("ValorPago"), 201.5}, {u8("DataPagamento"), QDate(2024, 5, 2)}},
         "",
         {r1, u8("100.00/100.00/0.00/2024-05-02"), aberta}},
        {"the paid amount lowered",
         Acao::Edita,
         {{u8("ValorPago"), 100.0}},
         "O campo \"Valor Pago\" não pode ser menor que o já recebido nesta cobrança, 101,50.",
         {r1, aberta, aberta}},
        {"the paid amount past the open balance",
         Acao::Edita,
         {{u8("ValorPago"), 301.52}},
         "O campo \"Valor Pago\" passa do saldo das parcelas em aberto em 0,02.",
         {r1, aberta, aberta}},
        {"the total raised by 30,00",
         Acao::Edita,
         {{u8("ValorBoleto"), 330.0}},
         "",
         {r1, u8("115.00/0.00/0.00/"), u8("115.00/0.00/0.00/")}},
        {"the total below what the paid instalment holds",
         Acao::Edita,
         {{u8("ValorBoleto"), 100.01}},
         "O novo valor total deixaria a parcela 2 com 0,00,",
         {r1, aberta, aberta}},
        {"marked paid",
         Acao::Pago,
         {},
         "",
         {r1, u8("100.00/100.00/0.00/2024-05-03"), u8("100.00/100.00/0.00/2024-05-03")}},
        {"marked pending, not confirmed",
         Acao::Pendente,
         {},
         "O banco já pagou 101,50 desta(s) parcela(s).",
         {r1, aberta, aberta}},
        {"marked pending, confirmed", Acao::PendenteConfirmado, {}, "", {aberta, aberta, aberta}},
    };
    int arquivos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const qint64 acc = account(kBradesco);
        const qint64 carne = record(acc, 300.0, 3);
        const QString path = qvtest::tempPath(u8("parcela%1.ret").arg(++arquivos));
        write(path, retornoBradesco({{"00041", "06", 10150, 0, 150}}));
        retorno(acc, path);
        const QVariantMap lido = qv::billing::readRow(
            conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne});
        qv::billing::BillingOutcome o;
        switch (c.acao) {
            case Acao::Edita: {
                QVariantMap r = lido;
                for (auto it = c.campos.begin(); it != c.campos.end(); ++it)
                    r[it.key()] = it.value();
                o = qv::billing::saveBillingRecord(conn(), r, {hoje, true, 0, lido});
                break;
            }
            case Acao::Pago:
            case Acao::Pendente:
            case Acao::PendenteConfirmado:
                o = qv::billing::markRecord(conn(), carne,
                                            c.acao == Acao::Pago ? qv::billing::PaidState::Paid
                                                                 : qv::billing::PaidState::Pending,
                                            lido.value(u8("ValorPago")), hoje,
                                            c.acao == Acao::PendenteConfirmado);
                break;
        }
        EXPECT_FALSE(conn().inTransaction());
        if (*c.recusa) {
            EXPECT_FALSE(o.saved);
            const QString said = o.question.isEmpty() ? o.refusal.message : o.question;
            EXPECT_TRUE(said.startsWith(u8(c.recusa))) << said.toStdString();
        } else {
            EXPECT_TRUE(o.saved) << o.refusal.message.toStdString();
        }
        QStringList parcelas;
        qint64 pago = 0, juros = 0;
        QString ultima;
        qv::db::Statement st(conn(), u8("SELECT ValorCobr, ValorPago, ValorMJ, COALESCE(DataPagto,"
                                        " '') FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                        " ORDER BY DataVenc, Chave"));
        st.bind(1, carne);
        while (st.step()) {
            parcelas << u8("%1/%2/%3/%4")
                            .arg(st.value(0).toDouble(), 0, 'f', 2)
                            .arg(st.value(1).toDouble(), 0, 'f', 2)
                            .arg(st.value(2).toDouble(), 0, 'f', 2)
                            .arg(st.value(3).toString());
            pago += qv::billing::toCents(st.value(1));
            juros += qv::billing::toCents(st.value(2));
            ultima = std::max(ultima, st.value(3).toString());
        }
        EXPECT_EQ(parcelas, c.parcelas);
        // The record is its rows: paid, interest and the latest payment date; every row is the
        // sum of its receipts.
        const QVariantMap rec = qv::billing::readRow(
            conn(),
            u8("SELECT ValorPago, ValorMJ, DataPagamento FROM COBRANCAS WHERE ChaveBoleto = ?"),
            {carne});
        EXPECT_EQ(qv::billing::toCents(rec.value(u8("ValorPago"))), pago);
        EXPECT_EQ(qv::billing::toCents(rec.value(u8("ValorMJ"))), juros);
        EXPECT_EQ(rec.value(u8("DataPagamento")).toString(), ultima);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS P WHERE ChaveCobr = ? AND"
                           " CAST(ROUND(COALESCE(ValorPago, 0) * 100) AS INTEGER) <> (SELECT"
                           " COALESCE(SUM(CAST(ROUND(Valor * 100) AS INTEGER)), 0) FROM"
                           " QV_RECEBIMENTOS WHERE ChavePagto = P.Chave)"),
                        {carne})
                      .toInt(),
                  0);
        // The bank then pays the second instalment: the record holds everything received.
        if (c.acao == Acao::Edita && QString(u8(c.what)).contains(u8("date alone"))) {
            const QString segundo = qvtest::tempPath(u8("parcela%1.ret").arg(++arquivos));
            write(segundo, retornoBradesco({{"00042", "06", 10000}}));
            retorno(acc, segundo);
            EXPECT_EQ(value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne})
                          .toDouble(),
                      201.5);
        }
    }
}

// The billing list's "Pendente" over a record the bank paid asks first, naming the bank's amount:
// No leaves everything as it was; Yes clears the rows, and the same file then settles again.
TEST_F(BankFiles, PendingOverTheBanksPaymentAsksFirst) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 200.0, 2);
    const QString path = qvtest::tempPath(u8("pendente.ret"));
    write(path, retornoBradesco({{"00041", "06", 10150, 0, 150}}));
    retorno(acc, path);
    const auto pago = [&] {
        return value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne})
            .toDouble();
    };
    for (const int resposta : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(resposta);
        bool confirmado = false;
        const QVariant lido = pago();
        dialogs().clearShown();
        dialogs().answerMessage(resposta);
        const bool gravou = comp.gravaCobranca(
            [&](qv::db::Connection& c) {
                return qv::billing::markRecord(c, carne, qv::billing::PaidState::Pending, lido,
                                               QDate(2024, 5, 3), confirmado);
            },
            true, {}, &confirmado);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("O banco já pagou 101,50 desta(s) parcela(s). Deseja mesmo "
                                 "marcá-la(s) como pendente(s), apagando esse recebimento?")});
        EXPECT_EQ(gravou, resposta == mrYes);
        EXPECT_EQ(pago(), resposta == mrYes ? 0.0 : 101.5);
        EXPECT_FALSE(conn().inTransaction());
    }
    retorno(acc, path);
    EXPECT_EQ(pago(), 101.5);
}

// A file an earlier version wrote: no receipts yet, 00041 settled 40,00 by a return file (the
// bank's figures written), 00042 paid 50,00 at the desk. The first settlement makes each paid
// row's payment its first receipt, so the earlier line read again changes nothing and the bank's
// 51,50 is added to the desk's 50,00.
TEST_F(BankFiles, AnEarlierVersionsPaymentsBecomeTheirRowsFirstReceipts) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 203.0, 2);
    conn().exec(u8("DROP TRIGGER IF EXISTS QV_RECEBIMENTOS_EXCLUI"));
    conn().exec(u8("DROP TABLE IF EXISTS QV_RECEBIMENTOS"));
    conn().exec(
        u8("UPDATE PAGAMENTOS SET ValorPago = 40, DataPagto = '2024-04-16', ValorMJ = 0,"
           " ValorDes = 0, ValorAbat = 0 WHERE NossoNumero = '00041'"));
    conn().exec(
        u8("UPDATE PAGAMENTOS SET ValorPago = 50, DataPagto = '2024-04-02'"
           " WHERE NossoNumero = '00042'"));
    const QString path = qvtest::tempPath(u8("anterior.ret"));
    write(path, retornoBradesco({{"00041", "06", 4000}, {"00042", "06", 5150}}));
    dialogs().clearShown();
    retorno(acc, path);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 1 título(s) baixado(s), 0 não "
                             "encontrado(s).\nPago(s) antes, somado(s) ao valor do banco "
                             "(confira): 00042 (pago antes 50,00, pago no banco 51,50)\nJá "
                             "baixado(s) antes, não alterado(s): 00041")});
    EXPECT_EQ(value(u8("SELECT group_concat(NossoNumero || ' ' || ValorPago, ', ') FROM (SELECT"
                       " NossoNumero, ValorPago FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY"
                       " NossoNumero)"),
                    {carne})
                  .toString(),
              u8("00041 40.0, 00042 101.5"));
    EXPECT_EQ(value(u8("SELECT group_concat(Origem || Valor, ' ') FROM (SELECT Origem, Valor FROM"
                       " QV_RECEBIMENTOS ORDER BY Chave)"))
                  .toString(),
              u8("B40.0 A50.0 B51.5"));
    EXPECT_EQ(
        value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toDouble(),
        141.5);
}

// Title 00041 of 101,50 (a carnê of two), another desk a process of its own: what the desk
// takes and every bank line are receipts added to one another, never one in place of another.
// Each step's return file is run twice (the second run changes nothing); the row's paid, what the
// payment window shows to refund and whether it lists the title as paid come from hand
// arithmetic, and a refund is named in the run's summary and in the log. Then the desk's save and
// the file at the same moment (the desk waiting for the settlement's lock): both kept.
TEST_F(BankFiles, ADeskPaymentAndTheBanksFileOnOneTitleNeverLoseEachOther) {
    qvtest::OtherDeskOptions o;
    o.file = abs();
    o.rawKey = dmtest::kRawKey;
    const QString kResumo =
        u8("Arquivo de retorno processado: %1 título(s) baixado(s), 0 não encontrado(s).");
    const QString um = kResumo.arg(1);
    const QString kJa = u8("Já baixado(s) antes, não alterado(s): 00041");
    const auto antes = [](const char* desk, const char* banco) {
        return u8("Pago(s) antes, somado(s) ao valor do banco (confira): 00041 (pago antes %1, "
                  "pago no banco %2)")
            .arg(u8(desk), u8(banco));
    };
    const auto devolver = [](const char* valor) {
        return u8("Pago(s) acima do valor, a devolver: 00041 (%1)").arg(u8(valor));
    };
    struct Passo {
        const char* desk;  // typed paid at the other desk (its row read first), or a file's line
        long long banco;   // the bank's line, cents
        QStringList resumo;
    };
    struct Caso {
        const char* what;
        std::vector<Passo> passos;
        const char* pago;      // the row's paid at the end
        const char* devolver;  // the payment window's "A devolver" ("" none)
        bool quitado;          // listed among the paid rows
    };
    const Caso casos[] = {
        {"desk 40,00, then the bank 101,50",
         {{"40", 0, {}}, {nullptr, 10150, {um, antes("40,00", "101,50"), devolver("40,00")}}},
         "141.50",
         "40,00",
         true},
        {"desk 40,00, then the bank 61,50",
         {{"40", 0, {}}, {nullptr, 6150, {um, antes("40,00", "61,50")}}},
         "101.50",
         "",
         true},
        {"the bank 40,00, then the bank 61,50",
         {{nullptr, 4000, {um, u8("Baixado(s): 00041")}},
          {nullptr, 6150, {um, antes("40,00", "61,50")}}},
         "101.50",
         "",
         true},
        {"desk 101,50, then the bank 101,50",
         {{"101.5", 0, {}}, {nullptr, 10150, {um, antes("101,50", "101,50"), devolver("101,50")}}},
         "203.00",
         "101,50",
         true},
        {"the bank 40,00 only",
         {{nullptr, 4000, {um, u8("Baixado(s): 00041")}}},
         "40.00",
         "",
         false},
    };
    int arquivos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const qint64 acc = account(kBradesco);
        const qint64 carne = record(acc, 203.0, 2);
        const QString row =
            value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND NossoNumero = '00041'"),
                  {carne})
                .toString();
        for (const Passo& p : c.passos) {
            if (p.desk) {
                const qvtest::DeskRun desk =
                    qvtest::runOtherDesk(o, {u8("pagar-parte"), row, u8(p.desk)});
                EXPECT_TRUE(desk.ran()) << desk.errors.toStdString() << desk.output.toStdString();
                EXPECT_EQ(desk.messages, QStringList{});
                continue;
            }
            const QString path = qvtest::tempPath(u8("soma%1.ret").arg(++arquivos));
            write(path, retornoBradesco({{"00041", "06", p.banco}}));
            dialogs().clearShown();
            retorno(acc, path);
            EXPECT_EQ(dialogs().messagesShown(), QStringList{p.resumo.join(u8("\n"))});
            // The same file again: nothing settled, nothing changed.
            const QStringList feito = payments();
            dialogs().clearShown();
            retorno(acc, path);
            EXPECT_EQ(dialogs().messagesShown(), QStringList{kResumo.arg(0) + u8("\n") + kJa});
            EXPECT_EQ(payments(), feito);
        }
        EXPECT_EQ(
            u8("%1").arg(
                value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {row}).toDouble(), 0,
                'f', 2),
            u8(c.pago));
        // Every receipt is in the file, and the row and its record are their sums.
        EXPECT_EQ(value(u8("SELECT ROUND(SUM(Valor), 2) FROM QV_RECEBIMENTOS WHERE"
                           " ChavePagto = ?"),
                        {row})
                      .toDouble(),
                  u8(c.pago).toDouble());
        EXPECT_EQ(
            value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toDouble(),
            u8(c.pago).toDouble());
        // The payment window: the row to refund and whether it is listed as paid.
        for (const bool pagos : {true, false}) {
            qv::billing::PaymentsFilter f;
            f.ano = 2024;
            f.pagos = pagos;
            const qv::search::Sql sql = qv::billing::paymentsQuery(f);
            qv::db::Statement st(conn(), sql.text);
            for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
                st.bind(u8(":") + it.key(), it.value());
            const auto coluna = [&st](const char* nome) {
                for (int i = 0; i < st.columnCount(); ++i)
                    if (st.columnName(i) == QLatin1String(nome)) return i;
                return -1;
            };
            bool listado = false;
            while (st.step()) {
                if (st.value(coluna("Chave")).toString() != row) continue;
                listado = true;
                const auto v = [&](const char* col) { return st.value(coluna(col)); };
                const qint64 refund = qv::billing::refundDue(
                    v("ValorCobr"), v("ValorPago"), v("ValorMJ"), v("ValorDes"), v("ValorAbat"));
                EXPECT_EQ(refund > 0 ? u8("%1")
                                           .arg(qv::billing::fromCents(refund), 0, 'f', 2)
                                           .replace(u'.', u',')
                                     : QString(),
                          u8(c.devolver));
            }
            EXPECT_EQ(listado, pagos == c.quitado) << (pagos ? "paid list" : "pending list");
        }
        // The refund in the users' log, once (the second run adds nothing).
        const QString noLog = devolver(c.devolver);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const QString& l) { return l.contains(noLog); }),
                  *c.devolver ? 1 : 0)
            << log.join(u8("\n")).toStdString();
        log.clear();
    }

    // The desk's save waiting for the settlement's lock: the row read unpaid, the bank's 101,50
    // settled meanwhile; the desk's 40,00 is added to it.
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 203.0, 2);
    const QString row =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND NossoNumero = '00041'"),
              {carne})
            .toString();
    qvtest::RunningDesk other(o, {u8("await"), u8("pagar-parte"), row, u8("40")});
    ASSERT_EQ(other.waitForLine({u8("ready")}), u8("ready")) << other.output().toStdString();
    QString error;
    const auto file = qv::boleto::readReturn(retornoBradesco({{"00041", "06", 10150}}), &error);
    ASSERT_TRUE(file) << error.toStdString();
    {
        qv::db::Transaction t(conn());
        other.tell("go");
        ASSERT_EQ(other.waitForLine({u8("waiting"), u8("done")}), u8("waiting"))
            << other.output().toStdString();
        const qv::billing::ReturnOutcome r = qv::billing::settleReturn(conn(), acc, *file);
        ASSERT_TRUE(r.applied) << r.refusal.toStdString();
        EXPECT_EQ(r.plan.settled, QStringList{u8("00041")});
        t.commit();
    }
    const qvtest::DeskRun desk = other.finish();
    EXPECT_TRUE(desk.ran()) << desk.errors.toStdString() << desk.output.toStdString();
    EXPECT_EQ(desk.messages, QStringList{});
    EXPECT_EQ(value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {row}).toDouble(),
              141.5);
    EXPECT_EQ(value(u8("SELECT group_concat(Origem || Valor, ' ') FROM (SELECT Origem, Valor FROM"
                       " QV_RECEBIMENTOS WHERE ChavePagto = ? ORDER BY Chave)"),
                    {row})
                  .toString(),
              u8("B101.5 D40.0"));
    EXPECT_EQ(
        value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}).toDouble(),
        141.5);
}

// The print menu over the billing list's record: a carnê printed as one job with each title's
// line and the bank's code; every choice offered.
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
    EXPECT_TRUE(choices[0].disabled.isEmpty());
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

// The remittance's file number and its notice to the other desks are one commit: the other desk,
// reading the file again after each commit of this one, never finds the new number without its
// notice, whether the remittance numbered the rows of an older carnê or found them numbered.
TEST_F(BankFiles, TheOtherDeskSeesTheRemittancesNoticeInTheCommitOfItsNumber) {
    const qint64 acc = account(kBradesco);
    struct Caso {
        const char* nome;
        bool antigo;
        const char* estacao;
    } casos[] = {{"an older carnê numbered by the remittance", true, "0D0E0F11"},
                 {"a record already numbered", false, "0D0E0F12"}};
    const QRegularExpression visto(u8("^seen (\\d+) (\\d+)$"), QRegularExpression::MultilineOption);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 key = record(acc, 300.0, 3);
        if (c.antigo) semNumeros(key);
        const int antes = seq(acc).toInt();
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        o.station = u8(c.estacao);
        qvtest::RunningDesk outra(o, {u8("watch"), QString::number(acc)});
        const QString primeira = outra.waitForLine({u8("seen")});
        if (primeira.isEmpty()) outra.kill();
        ASSERT_EQ(primeira, QStringLiteral("seen %1 0").arg(antes)) << outra.output().toStdString();
        // Each commit of this desk waits for the other's read: it reads again once it ends.
        conn().setLockWaitNotice([&outra] { outra.tell("next"); });
        remessa({key}, 0, qvtest::tempPath(QStringLiteral("aviso%1.rem").arg(antes)));
        conn().setLockWaitNotice({});
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("\n")).toStdString();
        outra.tell("end");
        ASSERT_TRUE(outra.finish().ran()) << outra.output().toStdString();
        int leituras = 0, ultimoAviso = 0;
        for (auto m = visto.globalMatch(outra.output()); m.hasNext();) {
            const QRegularExpressionMatch v = m.next();
            ++leituras;
            if (v.captured(1).toInt() == antes) continue;
            EXPECT_EQ(v.captured(1).toInt(), antes + 1);
            EXPECT_GT(v.captured(2).toInt(), 0) << "the number without its notice";
            ultimoAviso = v.captured(2).toInt();
        }
        EXPECT_GE(leituras, 2) << outra.output().toStdString();
        EXPECT_GT(ultimoAviso, 0) << outra.output().toStdString();
        EXPECT_EQ(seq(acc).toInt(), antes + 1);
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
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).at(0).disabled.isEmpty());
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
                             "encontrado(s).\nBaixado(s): 00041\nNão encontrado(s): 99999")});
    EXPECT_TRUE(comp.ListGroupBox.choices(u8("ArqRetornoLayout")).isEmpty());
    EXPECT_DOUBLE_EQ(value(u8("SELECT ValorPago FROM COBRANCAS")).toDouble(), 100.0);
    EXPECT_EQ(value(u8("SELECT NossoNumero || '/' || COALESCE(DataDoc, 'null') FROM COBRANCAS"))
                  .toString(),
              before);
}

// An older carnê whose payment rows hold no number: its first issue numbers them from the
// account's range in the same transaction (the record's own number first when it has one, a
// number another record holds skipped, the account's last number moved on); the next issue
// prints the same numbers. A spent range is refused before any dialog and a cancelled remittance
// numbers nothing.
TEST_F(BankFiles, AnOlderCarneTakesNumbersFromTheRangeWhenFirstIssued) {
    const qint64 acc = account(kBradesco);
    const qint64 alheia = record(acc, 50.0);     // 00041
    const qint64 carne = record(acc, 300.0, 3);  // 00042..00044
    semNumeros(carne);
    conn().exec(u8("UPDATE COBRANCAS SET NossoNumero = '00046' WHERE ChaveBoleto = ?"), {alheia});
    conn().exec(u8("UPDATE PAGAMENTOS SET NossoNumero = '00046' WHERE ChaveCobr = ?"), {alheia});
    ASSERT_EQ(ultimo(acc), u8("00044"));

    const QString primeira =
        printed(u8("primeira.pdf"), [&] { comp.ExecutaCB(Op::Imprimir, {carne}, 1); });
    EXPECT_TRUE(dialogs().messagesShown().isEmpty())
        << dialogs().messagesShown().join(u8("\n")).toStdString();
    const QStringList dados{u8("00042"), u8("00045"), u8("00047")};
    EXPECT_EQ(numeros(carne), dados);
    EXPECT_EQ(ultimo(acc), u8("00047"));
    const QStringList lines = linhas(carne);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines) EXPECT_TRUE(primeira.contains(l)) << l.toStdString();

    const QString segunda =
        printed(u8("segunda.pdf"), [&] { comp.ExecutaCB(Op::Imprimir, {carne}, 1); });
    EXPECT_EQ(numeros(carne), dados);
    EXPECT_EQ(ultimo(acc), u8("00047"));
    for (const QString& l : lines) EXPECT_TRUE(segunda.contains(l)) << l.toStdString();

    // Another when the range has room for one more only.
    const qint64 velho = record(acc, 90.0, 3);  // 00048..00050
    semNumeros(velho);
    conn().exec(u8("UPDATE CONTACOBR SET FimNossoNumero = '00051' WHERE ChaveContaCorrente = ?"),
                {acc});
    dialogs().clearShown();
    comp.ExecutaCB(Op::Imprimir, {velho}, 1);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("O limite de emissão de boletos definido no campo \"Final da "
                             "Numeração\" dessa conta foi alcançado!")});
    EXPECT_EQ(dialogs().shown().size(), 1u) << "no print dialog";
    const QStringList vazios{QString(), QString(), QString()};
    EXPECT_EQ(numeros(velho), vazios);
    EXPECT_EQ(ultimo(acc), u8("00050"));

    conn().exec(u8("UPDATE CONTACOBR SET FimNossoNumero = '99999' WHERE ChaveContaCorrente = ?"),
                {acc});
    dialogs().clearShown();
    dialogs().answerChoice(u8("EmitArqRemessaOPC"), 0);
    dialogs().answerFiles({});
    comp.ExecutaCB(Op::Remessa, {velho});
    EXPECT_EQ(numeros(velho), vazios);
    const QString rem = qvtest::tempPath(u8("velho.rem"));
    remessa({velho}, 0, rem);
    EXPECT_EQ(numeros(velho), (QStringList{u8("00048"), u8("00051"), u8("00052")}));
    EXPECT_EQ(ultimo(acc), u8("00052"));
    const QList<QByteArray> file = linesOf(rem);
    ASSERT_EQ(file.size(), 5);
    QStringList inFile;
    for (int i = 1; i <= 3; ++i) inFile << QString::fromLatin1(file[i].mid(70, 11));
    EXPECT_EQ(inFile, (QStringList{u8("00000000048"), u8("00000000051"), u8("00000000052")}));
    EXPECT_FALSE(conn().inTransaction());
}

// This desk numbers older carnês as it issues them while another desk saves records numbered
// from the same range: every number is used once.
TEST_F(BankFiles, NumbersTakenAtIssueAreNeverTakenTwiceByTwoDesks) {
    const qint64 acc = account(kBradesco);
    QList<qint64> carnes;
    for (int i = 0; i < 8; ++i) {
        carnes << record(acc, 30.0, 3);
        semNumeros(carnes.last());
    }
    const int each = 20;
    qvtest::OtherDeskOptions o;
    o.file = abs();
    o.rawKey = dmtest::kRawKey;
    qvtest::RunningDesk outra(o, {u8("cobranca"), QString::number(acc), QString::number(each)});
    const bool started = outra.waitForProgress(1);
    if (!started) outra.kill();
    ASSERT_TRUE(started) << outra.output().toStdString();
    for (qint64 k : carnes) {
        qv::db::Transaction t(conn());
        bool numerou = false;
        QString error;
        ASSERT_TRUE(qv::billing::issueTitles(conn(), k, QDate(2024, 3, 10), &numerou, &error))
            << error.toStdString();
        EXPECT_TRUE(numerou);
        t.commit();
    }
    EXPECT_TRUE(outra.waitForProgress(each - 1, 120000)) << outra.output().toStdString();
    outra.kill();
    const QRegularExpression saved(u8("step \\d+ \\d{5}"));
    EXPECT_EQ(int(outra.output().count(saved)), each) << outra.output().toStdString();
    EXPECT_EQ(
        value(u8("SELECT COUNT(*) FROM PAGAMENTOS WHERE COALESCE(NossoNumero, '') = ''")).toInt(),
        0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) - COUNT(DISTINCT NossoNumero) FROM PAGAMENTOS")).toInt(),
              0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PAGAMENTOS")).toInt(), 8 * 3 + each);
    EXPECT_EQ(ultimo(acc), value(u8("SELECT MAX(NossoNumero) FROM PAGAMENTOS")).toString());
}

// The inverted layouts of the older kind print the ficha first, the receipt under it; the
// standard ones the receipt first.
TEST_F(BankFiles, TheInvertedLayoutsPrintTheFichaFirst) {
    const qint64 acc = account(kBradesco);
    const qint64 key = record(acc, 100.0);
    struct Case {
        const char* layout;
        bool fichaFirst;
    };
    const Case cases[] = {{"Padrao", false},
                          {"PadraoEnderecadoVerso", false},
                          {"Invertido", true},
                          {"InvertidoEnderecadoVerso", true}};
    const QString line = linhas(key).value(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString text = printed(u8(c.layout) + u8(".pdf"), [&] {
            comp.ExecutaCBXDLL(Op::Imprimir, {key}, u8(c.layout));
        });
        const qsizetype recibo = text.indexOf(u8("Recibo do Pagador"));
        const qsizetype ficha = text.indexOf(u8("Autenticação Mecânica - Ficha de Compensação"));
        ASSERT_GE(recibo, 0) << text.toStdString();
        ASSERT_GE(ficha, 0) << text.toStdString();
        EXPECT_EQ(ficha < recibo, c.fichaFirst) << text.toStdString();
        EXPECT_EQ(text.count(u8("Recibo do Pagador")), 1);
        EXPECT_TRUE(text.contains(line));
        EXPECT_EQ(text.count(QChar(u'\f')), 1) << "one page";
    }
}

namespace {

// The attachments of a received message, base64 decoded.
QList<QByteArray> attachments(const QByteArray& data) {
    QList<QByteArray> out;
    for (qsizetype at = data.indexOf("filename="); at >= 0;
         at = data.indexOf("filename=", at + 1)) {
        if (data.lastIndexOf("Content-Disposition", at) < data.lastIndexOf("\r\n\r\n", at))
            continue;
        const qsizetype from = data.indexOf("\r\n\r\n", at);
        const qsizetype to = data.indexOf("\r\n--", from + 4);
        out << QByteArray::fromBase64(data.mid(from + 4, to - from - 4));
        at = to;
    }
    return out;
}

QStringList leftovers() {
    return QDir(QDir::tempPath()).entryList({u8("quarvel-boleto-*")}, QDir::AllEntries);
}

}  // namespace

// Slips by e-mail through the program's mailer: each payer gets one message whose PDF holds only
// that payer's slips, and no PDF stays behind. A refused send is said and leaves nothing either;
// without the mail account nothing is made and the user is told what to set up.
TEST_F(BankFiles, SlipsByEmailGoToEachPayerThroughTheProgramsMailer) {
    const qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    const QString senha = u8("Xq7-senha-da-conta");
    qvtest::SmtpStandIn::Script script;
    script.identity = id;
    script.password = senha;
    script.refused = {u8("recusado@pagador.test")};
    qvtest::SmtpStandIn server(script);
    const QStringList antes = leftovers();

    const qint64 acc = account(kBradesco);
    const qint64 jose =
        record(acc, 300.0, 3, {{u8("EnderecoEmailSacado"), u8("jose@pagador.test")}});
    const qint64 ana = record(acc, 80.0, 1,
                              {{u8("NomeSacado"), u8("Ana Lima")},
                               {u8("CNPJCPFSacado"), u8("123.456.789-09")},
                               {u8("EnderecoEmailSacado"), u8("ana@pagador.test")}});

    // No account: the user is told, nothing is written or sent.
    qv::ui::setMailAccount({});
    dialogs().answerChoice(u8("EmitCobrOPC"), 4);
    qv::db::OpenScope lista({&dm.TBCobr});
    ASSERT_TRUE(dm.TBCobr.locate(u8("ChaveBoleto"), jose));
    comp.ExecutaAcao(u8("MenuCobrOPC"));
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).at(0).disabled.isEmpty());
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Para enviar boletos por e-mail, configure antes a conta de e-mail "
                             "do programa.")});
    EXPECT_TRUE(server.messages.empty());

    qv::ui::setMailAccount(qvtest::standInAccount(server, id, senha, qvtest::dataDir()));
    dialogs().clearShown();
    comp.ExecutaCB(Op::Email, {jose, ana});
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Boleto(s) enviado(s) por e-mail: 2")});
    EXPECT_FALSE(dialogs().shownOfKind(u8("progress")).empty());
    ASSERT_EQ(server.messages.size(), 2u);
    struct Payer {
        const char* address;
        const char* name;
        const char* document;
        int slips;
    };
    const Payer payers[] = {{"jose@pagador.test", "José D'Ávila Conceição", "529.982.247-25", 3},
                            {"ana@pagador.test", "Ana Lima", "123.456.789-09", 1}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(payers[i].address);
        const qvtest::SmtpStandIn::Message& m = server.messages[i];
        EXPECT_EQ(m.to, QStringList{u8(payers[i].address)});
        const QList<QByteArray> files = attachments(m.data);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].startsWith("%PDF"));
        const QString pdf = qvtest::tempPath(QStringLiteral("recebido%1.pdf").arg(i));
        write(pdf, files[0]);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(u8(payers[i].name))) << text.toStdString();
        EXPECT_TRUE(text.contains(u8(payers[i].document)));
        EXPECT_FALSE(text.contains(u8(payers[1 - i].name)));
        EXPECT_FALSE(text.contains(u8(payers[1 - i].document)));
        EXPECT_EQ(int(text.count(u8("Autenticação Mecânica - Ficha de Compensação"))),
                  payers[i].slips);
    }
    EXPECT_EQ(leftovers(), antes);
    EXPECT_EQ(QDir(qvtest::dataDir()).entryList({u8("*.pdf")}, QDir::Files),
              (QStringList{u8("recebido0.pdf"), u8("recebido1.pdf")}));

    // A payer the server refuses: said, with the one that went counted; nothing left behind.
    conn().exec(u8("UPDATE COBRANCAS SET EnderecoEmailSacado = 'recusado@pagador.test'"
                   " WHERE ChaveBoleto = ?"),
                {jose});
    dialogs().clearShown();
    comp.ExecutaCB(Op::Email, {ana, jose});
    const QStringList said = dialogs().messagesShown();
    ASSERT_EQ(said.size(), 2) << said.join(u8("\n")).toStdString();
    EXPECT_TRUE(said[0].startsWith(u8("O boleto da cobrança ") + QString::number(jose) +
                                   u8(" não foi enviado: ")))
        << said[0].toStdString();
    EXPECT_EQ(said[1], u8("Boleto(s) enviado(s) por e-mail: 1"));
    EXPECT_EQ(server.messages.size(), 3u);
    EXPECT_EQ(leftovers(), antes);

    // A payer without an address is named and left out.
    conn().exec(u8("UPDATE COBRANCAS SET EnderecoEmailSacado = NULL WHERE ChaveBoleto = ?"),
                {jose});
    dialogs().clearShown();
    comp.ExecutaCB(Op::Email, {jose});
    EXPECT_EQ(
        dialogs().messagesShown(),
        QStringList{u8("Cobranças sem e-mail do pagador não enviadas: ") + QString::number(jose)});
    EXPECT_EQ(server.messages.size(), 3u);
    EXPECT_FALSE(conn().inTransaction());
}

namespace {

// The keys of the rows the payment window lists for 2024 under "Pagos" or "Pendentes".
std::set<qint64> listed(qv::db::Connection& c, bool pagos) {
    qv::billing::PaymentsFilter f;
    f.ano = 2024;
    f.pagos = pagos;
    const qv::search::Sql sql = qv::billing::paymentsQuery(f);
    qv::db::Statement st(c, sql.text);
    for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
        st.bind(u8(":") + it.key(), it.value());
    std::set<qint64> out;
    int chave = -1;
    for (int i = 0; i < st.columnCount(); ++i)
        if (st.columnName(i) == QLatin1String("Chave")) chave = i;
    while (st.step()) out.insert(st.value(chave).toLongLong());
    return out;
}

// A payment row as "paid/interest/discount/abatimento/date" ("-" for a figure it does not hold).
QString rowText(qv::db::Connection& c, qint64 key) {
    const QVariantMap r = qv::billing::readRow(
        c,
        u8("SELECT ValorPago, ValorMJ, ValorDes, ValorAbat, DataPagto FROM PAGAMENTOS"
           " WHERE Chave = ?"),
        {key});
    const auto money = [](const QVariant& v) {
        return v.isNull() ? u8("-") : u8("%1").arg(v.toDouble(), 0, 'f', 2);
    };
    return QStringList{money(r.value(u8("ValorPago"))), money(r.value(u8("ValorMJ"))),
                       money(r.value(u8("ValorDes"))), money(r.value(u8("ValorAbat"))),
                       r.value(u8("DataPagto")).toString()}
        .join(u8("/"));
}

// A record's payment columns, "paid/interest/discount/abatimento".
QString recordText(qv::db::Connection& c, qint64 key) {
    const QVariantMap r = qv::billing::readRow(
        c,
        u8("SELECT ValorPago, ValorMJ, ValorDes, ValorAbat FROM COBRANCAS WHERE"
           " ChaveBoleto = ?"),
        {key});
    QStringList out;
    for (const char* col : {"ValorPago", "ValorMJ", "ValorDes", "ValorAbat"})
        out << u8("%1").arg(r.value(u8(col)).toDouble(), 0, 'f', 2);
    return out.join(u8("/"));
}

// A row's receipts in order, "origin amount" each.
QString receiptsText(qv::db::Connection& c, qint64 key) {
    return c
        .scalar(u8("SELECT COALESCE(group_concat(Origem || Valor, ' '), '') FROM (SELECT Origem,"
                   " Valor FROM QV_RECEBIMENTOS WHERE ChavePagto = ? ORDER BY Chave)"),
                {key})
        .toString();
}

}  // namespace

// A file the older program (and an older build) left: no receipts; 00041 settled 100,00 on 16/04
// without the bank's columns, 00042 101,50 with its 1,50 of interest in them, 00043 99,00 whose
// 1,00 of discount was not kept. The same return file read twice changes nothing: each line is
// known as what its row holds (00043 then holds its discount and owes nothing more). The same
// title paid again on another credit date is a new payment, added and named; that file again
// changes nothing.
TEST_F(BankFiles, AnOlderFilesBankPaymentsAreKnownAgainAndAnotherCreditDateIsANewPayment) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 300.0, 3);
    for (const char* sql :
         {"DROP TRIGGER IF EXISTS QV_RECEBIMENTOS_EXCLUI", "DROP TABLE IF EXISTS QV_RECEBIMENTOS",
          "DROP TRIGGER IF EXISTS QV_COBRANCAS_OFERTA_EXCLUI",
          "DROP TABLE IF EXISTS QV_COBRANCAS_OFERTA",
          "UPDATE PAGAMENTOS SET ValorPago = 100, DataPagto = '2024-04-16' WHERE NossoNumero ="
          " '00041'",
          "UPDATE PAGAMENTOS SET ValorPago = 101.5, DataPagto = '2024-04-16', ValorMJ = 1.5,"
          " ValorDes = 0, ValorAbat = 0 WHERE NossoNumero = '00042'",
          "UPDATE PAGAMENTOS SET ValorPago = 99, DataPagto = '2024-04-16' WHERE NossoNumero ="
          " '00043'",
          "UPDATE COBRANCAS SET ValorPago = 300.5, DataPagamento = '2024-04-16', ValorMJ = 1.5"})
        conn().exec(u8(sql));
    const auto chave = [&](const char* numero) {
        return value(u8("SELECT Chave FROM PAGAMENTOS WHERE NossoNumero = ?"), {u8(numero)})
            .toLongLong();
    };
    const qint64 r1 = chave("00041"), r2 = chave("00042"), r3 = chave("00043");
    const QString resumo =
        u8("Arquivo de retorno processado: %1 título(s) baixado(s), 0 não encontrado(s).");
    const QString mesmo = qvtest::tempPath(u8("antigo.ret"));
    write(mesmo, retornoBradesco({{"00041", "06", 10000},
                                  {"00042", "06", 10150, 0, 150},
                                  {"00043", "06", 9900, 100}}));
    const QStringList antes = payments();
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogs().clearShown();
        retorno(acc, mesmo);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{resumo.arg(0) +
                              u8("\nJá baixado(s) antes, não alterado(s): 00041, 00042, 00043")});
        EXPECT_EQ(payments(), antes);
        EXPECT_EQ(rowText(conn(), r1), u8("100.00/-/-/-/2024-04-16"));
        EXPECT_EQ(rowText(conn(), r2), u8("101.50/1.50/0.00/0.00/2024-04-16"));
        EXPECT_EQ(rowText(conn(), r3), u8("99.00/0.00/1.00/0.00/2024-04-16"));
        EXPECT_EQ(recordText(conn(), carne), u8("300.50/1.50/1.00/0.00"));
        // Each is the bank's receipt; nothing to refund, nothing pending.
        for (const qint64 k : {r1, r2, r3}) {
            EXPECT_EQ(receiptsText(conn(), k).left(1), u8("B")) << k;
            EXPECT_EQ(listed(conn(), true).count(k), 1u) << k;
        }
        EXPECT_TRUE(listed(conn(), false).empty());
    }

    // 00042 paid again, credited on 20/04: a new payment, added and named with what to refund
    // (203,00 received of the 101,50 it owes by the line that paid it: the second whole).
    const QString outra = qvtest::tempPath(u8("outra-data.ret"));
    write(outra, retornoBradesco({{"00042", "06", 10150, 0, 150, 0, "200424"}}));
    dialogs().clearShown();
    retorno(acc, outra);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{resumo.arg(1) +
                          u8("\nPago(s) antes, somado(s) ao valor do banco (confira): 00042 "
                             "(pago antes 101,50, pago no banco 101,50)\nPago(s) acima do valor, "
                             "a devolver: 00042 (101,50)")});
    EXPECT_EQ(rowText(conn(), r2), u8("203.00/1.50/0.00/0.00/2024-04-20"));
    EXPECT_EQ(receiptsText(conn(), r2), u8("B101.5 B101.5"));
    EXPECT_EQ(recordText(conn(), carne), u8("402.00/1.50/1.00/0.00"));
    const QStringList depois = payments();
    dialogs().clearShown();
    retorno(acc, outra);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{resumo.arg(0) + u8("\nJá baixado(s) antes, não alterado(s): 00042")});
    EXPECT_EQ(payments(), depois);
    EXPECT_FALSE(conn().inTransaction());
}

// A carnê of 3 x 100,00 whose first instalment was paid (at the desk, or by the bank with 1,50 of
// interest), its total raised to 400,00 and lowered to 240,00: the rows' open amounts are what the
// slips (read from the PDF) and the remittance ask, and the paid instalment is registered no
// more. A discount of 5,00 a title offers stays 5,00 on the open title once the bank settled two
// titles with it, and a raise goes to the open title only.
TEST_F(BankFiles, TheSlipsAndTheRemittanceAskWhatEachRowStillOwes) {
    const QDate hoje(2024, 5, 3);
    struct Caso {
        const char* what;
        bool banco;          // the first instalment paid by the bank (else at the desk)
        double total;        // the record's new total
        int parcelas;        // and its instalments
        const char* aberto;  // what each open row owes, as printed
        const char* remessa;
    };
    const Caso casos[] = {
        {"desk, raised", false, 400.0, 3, "150,00", "0000000015000"},
        {"desk, lowered", false, 240.0, 3, "70,00", "0000000007000"},
        {"bank, raised", true, 400.0, 3, "150,00", "0000000015000"},
        {"bank, lowered", true, 240.0, 3, "70,00", "0000000007000"},
        {"bank, four instalments", true, 400.0, 4, "100,00", "0000000010000"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ++n;
        const qint64 acc = account(kBradesco);
        const qint64 carne = record(acc, 300.0, 3);
        const qint64 primeira =
            value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND NossoNumero = ?"),
                  {carne, u8("00041")})
                .toLongLong();
        if (c.banco) {
            const QString path = qvtest::tempPath(u8("owes%1.ret").arg(n));
            write(path, retornoBradesco({{"00041", "06", 10150, 0, 150}}));
            retorno(acc, path);
        } else {
            ASSERT_TRUE(
                qv::billing::setRowsPaid(conn(), {{primeira, 10000, 0}}, u8("01"), hoje).saved);
        }
        QVariantMap r = qv::billing::readRow(
            conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne});
        const QVariantMap lido = r;
        r[u8("ValorBoleto")] = c.total;
        r[u8("NumRegCobr")] = c.parcelas;
        const auto o = qv::billing::saveBillingRecord(conn(), r, {hoje, true, 0, lido});
        ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
        const QString aberto = u8(c.aberto);
        const QString valor = QString(aberto).replace(u8(","), u8("."));
        const int abertas = c.parcelas - 1;
        EXPECT_EQ(value(u8("SELECT group_concat(printf('%.2f', ValorCobr), ' ') FROM (SELECT"
                           " ValorCobr FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc)"),
                        {carne})
                      .toString(),
                  u8("100.00 ") + QStringList(abertas, valor).join(u8(" ")));

        const QString texto =
            printed(u8("owes%1.pdf").arg(n), [&] { comp.ExecutaCB(Op::Imprimir, {carne}, 1); });
        EXPECT_EQ(texto.count(u8("Ficha de Compensação")), abertas) << texto.toStdString();
        EXPECT_GE(texto.count(aberto), abertas) << texto.toStdString();
        for (const char* errado : {"133,33", "133,34", "80,00", "101,50"})
            EXPECT_FALSE(texto.contains(u8(errado))) << errado;

        const QString rem = qvtest::tempPath(u8("owes%1.rem").arg(n));
        remessa({carne}, 0, rem);
        const QList<QByteArray> linhas = linesOf(rem);
        ASSERT_EQ(linhas.size(), abertas + 2);  // header, the open titles, trailer
        for (int i = 1; i <= abertas; ++i) {
            EXPECT_EQ(linhas[i].mid(126, 13), QByteArray(c.remessa));
            EXPECT_EQ(linhas[i].mid(70, 11), QByteArray("000000000") + QByteArray::number(41 + i));
        }
    }

    // A discount of 5,00 per title until 05/04; the bank settles 00041 and 00042 with it.
    const qint64 acc = account(kBradesco);
    const qint64 carne =
        record(acc, 300.0, 3, {{u8("ValorDes"), 5.0}, {u8("DataDesc"), QDate(2024, 4, 5)}});
    const QString path = qvtest::tempPath(u8("desconto.ret"));
    write(path, retornoBradesco({{"00041", "06", 9500, 500}, {"00042", "06", 9500, 500}}));
    retorno(acc, path);
    EXPECT_EQ(recordText(conn(), carne), u8("190.00/0.00/10.00/0.00"));
    QVariantMap r =
        qv::billing::readRow(conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne});
    const QVariantMap lido = r;
    r[u8("ValorBoleto")] = 400.0;
    const auto o = qv::billing::saveBillingRecord(conn(), r, {hoje, true, 0, lido});
    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
    EXPECT_EQ(value(u8("SELECT group_concat(printf('%.2f', ValorCobr), ' ') FROM (SELECT"
                       " ValorCobr FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY DataVenc)"),
                    {carne})
                  .toString(),
              u8("100.00 100.00 200.00"));
    const QString rem = qvtest::tempPath(u8("desconto.rem"));
    remessa({carne}, 0, rem);
    const QList<QByteArray> linhas = linesOf(rem);
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[1].mid(70, 11), QByteArray("00000000043"));
    EXPECT_EQ(linhas[1].mid(126, 13), QByteArray("0000000020000"));
    EXPECT_EQ(linhas[1].mid(179, 13), QByteArray("0000000000500"));
    // Every instalment paid: nothing to issue, said.
    ASSERT_TRUE(qv::billing::markRecord(
                    conn(), carne, qv::billing::PaidState::Paid,
                    value(u8("SELECT ValorPago FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne}),
                    hoje)
                    .saved);
    dialogs().clearShown();
    comp.ExecutaCB(Op::Imprimir, {carne}, 1);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Todas as parcelas da cobrança %1 já foram pagas.").arg(carne)});
}

// The desk's actions on an instalment the bank settled with a discount, an abatimento or
// interest (of a carnê of 2 x 100,00): "Pago" on the row or on the record and a raise of the
// record's paid pay only what is still owed (the open instalment), never the settled one again;
// 0 typed and "Pendente" ask first, naming the bank's amount, and once confirmed leave the row and
// its record with nothing paid and none of the bank's figures. "Pendentes" lists what owes.
TEST_F(BankFiles, TheDesksActionsOnABankSettledRowPayOnlyWhatItOwes) {
    const QDate hoje(2024, 5, 3);
    struct Figura {
        const char* what;
        Detalhe linha;
        const char* linhaPaga;  // the settled row, "paid/interest/discount/abatimento/date"
        const char* pago;       // its paid, as the question names it
        double pagoValor;
        const char* figuras;  // the record's "interest/discount/abatimento"
    };
    const Figura figuras[] = {
        {"discount",
         {"00041", "06", 9900, 100},
         "99.00/0.00/1.00/0.00/2024-04-16",
         "99,00",
         99.0,
         "0.00/1.00/0.00"},
        {"abatimento",
         {"00041", "06", 9900, 0, 0, 100},
         "99.00/0.00/0.00/1.00/2024-04-16",
         "99,00",
         99.0,
         "0.00/0.00/1.00"},
        {"interest",
         {"00041", "06", 10150, 0, 150},
         "101.50/1.50/0.00/0.00/2024-04-16",
         "101,50",
         101.5,
         "1.50/0.00/0.00"},
    };
    enum class Acao { PagoLinha, PagoCobranca, PagoElevado, Zero, Pendente };
    const Acao acoes[] = {Acao::PagoLinha, Acao::PagoCobranca, Acao::PagoElevado, Acao::Zero,
                          Acao::Pendente};
    int n = 0;
    for (const Figura& f : figuras)
        for (const Acao a : acoes) {
            SCOPED_TRACE(std::string(f.what) + " " + std::to_string(int(a)));
            const qint64 acc = account(kBradesco);
            const qint64 carne = record(acc, 200.0, 2);
            const QString path = qvtest::tempPath(u8("acoes%1.ret").arg(++n));
            write(path, retornoBradesco({f.linha}));
            retorno(acc, path);
            const auto chave = [&](const char* numero) {
                return value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND"
                                " NossoNumero = ?"),
                             {carne, u8(numero)})
                    .toLongLong();
            };
            const qint64 r1 = chave("00041"), r2 = chave("00042");
            ASSERT_EQ(rowText(conn(), r1), u8(f.linhaPaga));
            const qint64 pago = qv::billing::toCents(f.pagoValor);
            const QVariantMap lido = qv::billing::readRow(
                conn(), u8("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {carne});
            const QVariantMap linha =
                qv::billing::readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {r1});
            const QString pergunta =
                u8("O banco já pagou %1 desta(s) parcela(s). Deseja mesmo marcá-la(s) como "
                   "pendente(s), apagando esse recebimento?")
                    .arg(u8(f.pago));
            const auto limpa = [&](bool confirmado) {
                if (a == Acao::Zero) {
                    QVariantMap row = linha;
                    row[u8("ValorPago")] = 0.0;
                    return qv::billing::savePaymentRow(conn(), row, linha, hoje, confirmado);
                }
                return qv::billing::setRowsPending(conn(), {{r1, 10000, pago}}, confirmado);
            };
            bool limpou = false;
            switch (a) {
                case Acao::PagoLinha:
                    ASSERT_TRUE(
                        qv::billing::setRowsPaid(conn(), {{r1, 10000, pago}}, u8("01"), hoje)
                            .saved);
                    break;
                case Acao::PagoCobranca:
                    ASSERT_TRUE(qv::billing::markRecord(conn(), carne, qv::billing::PaidState::Paid,
                                                        lido.value(u8("ValorPago")), hoje)
                                    .saved);
                    break;
                case Acao::PagoElevado: {
                    QVariantMap r = lido;
                    r[u8("ValorPago")] = f.pagoValor + 100.0;
                    const auto o = qv::billing::saveBillingRecord(conn(), r, {hoje, true, 0, lido});
                    ASSERT_TRUE(o.saved) << o.refusal.message.toStdString();
                    break;
                }
                case Acao::Zero:
                case Acao::Pendente: {
                    const auto o = limpa(false);
                    EXPECT_FALSE(o.saved);
                    EXPECT_EQ(o.question, pergunta);
                    EXPECT_EQ(rowText(conn(), r1), u8(f.linhaPaga));
                    ASSERT_TRUE(limpa(true).saved);
                    limpou = true;
                    break;
                }
            }
            const bool segunda = a == Acao::PagoCobranca || a == Acao::PagoElevado;
            if (limpou) {
                EXPECT_EQ(rowText(conn(), r1), u8("0.00/-/-/-/"));
                EXPECT_EQ(receiptsText(conn(), r1), QString());
                EXPECT_EQ(recordText(conn(), carne), u8("0.00/0.00/0.00/0.00"));
            } else {
                EXPECT_EQ(rowText(conn(), r1), u8(f.linhaPaga));
                EXPECT_EQ(receiptsText(conn(), r1),
                          f.pagoValor == 99.0 ? u8("B99.0") : u8("B101.5"));
                EXPECT_EQ(recordText(conn(), carne),
                          u8("%1/").arg(f.pagoValor + (segunda ? 100.0 : 0.0), 0, 'f', 2) +
                              u8(f.figuras));
            }
            EXPECT_EQ(
                value(u8("SELECT ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {r2}).toDouble(),
                segunda ? 100.0 : 0.0);
            EXPECT_EQ(listed(conn(), false).count(r1), limpou ? 1u : 0u);
            EXPECT_EQ(listed(conn(), true).count(r1), limpou ? 0u : 1u);
            EXPECT_FALSE(conn().inTransaction());
        }
}

// A desk on an older build settles 00042 from its own bank file (101,50 with 1,50 of interest, no
// receipt written); the next bank file here settles 00041: 00042 keeps its interest, owes nothing
// and has nothing to refund, its record keeps the 1,50; the older desk's line read again here is
// known as what the row holds.
TEST_F(BankFiles, AnOlderBuildsSettlementKeepsItsFiguresAtTheNextFile) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 200.0, 2);
    conn().exec(
        u8("UPDATE PAGAMENTOS SET ValorPago = 101.5, DataPagto = '2024-04-16', ValorMJ ="
           " 1.5, ValorDes = 0, ValorAbat = 0 WHERE NossoNumero = '00042'"));
    conn().exec(u8("UPDATE COBRANCAS SET ValorPago = 101.5, DataPagamento = '2024-04-16',"
                   " ValorMJ = 1.5, ValorDes = 0, ValorAbat = 0 WHERE ChaveBoleto = ?"),
                {carne});
    const qint64 r2 =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE NossoNumero = '00042'")).toLongLong();
    const QString path = qvtest::tempPath(u8("outro.ret"));
    write(path, retornoBradesco({{"00041", "06", 10000}}));
    dialogs().clearShown();
    retorno(acc, path);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 1 título(s) baixado(s), 0 não "
                             "encontrado(s).\nBaixado(s): 00041")});
    EXPECT_EQ(rowText(conn(), r2), u8("101.50/1.50/0.00/0.00/2024-04-16"));
    const QVariantMap row =
        qv::billing::readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {r2});
    EXPECT_EQ(qv::billing::refundDue(row.value(u8("ValorCobr")), row.value(u8("ValorPago")),
                                     row.value(u8("ValorMJ")), row.value(u8("ValorDes")),
                                     row.value(u8("ValorAbat"))),
              0);
    EXPECT_EQ(recordText(conn(), carne), u8("201.50/1.50/0.00/0.00"));
    EXPECT_EQ(receiptsText(conn(), r2), u8("B101.5"));

    const QString mesmo = qvtest::tempPath(u8("antiga-linha.ret"));
    write(mesmo, retornoBradesco({{"00042", "06", 10150, 0, 150}}));
    const QStringList antes = payments();
    dialogs().clearShown();
    retorno(acc, mesmo);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 0 título(s) baixado(s), 0 não "
                             "encontrado(s).\nJá baixado(s) antes, não alterado(s): 00042")});
    EXPECT_EQ(payments(), antes);
    EXPECT_EQ(recordText(conn(), carne), u8("201.50/1.50/0.00/0.00"));
}

// An instalment of 100,00 paid twice through the bank's files (with 1,50 of interest, with 5,00
// of discount; on consecutive days, or on two days credited together) owes what the line that
// paid it asked: the second payment is named whole to refund. The refund typed at the desk as the
// amount kept is asked naming it, keeps both bank receipts and adds one of its own, negative: the
// row, its record and the lists then say paid, nothing to refund, and the same files read again
// add nothing.
TEST_F(BankFiles, ARefundIsWhatARowReceivedAboveWhatItsPaymentAskedAndFilesReadAgainAddNothing) {
    const QDate hoje(2024, 5, 3);
    struct Caso {
        const char* what;
        std::vector<std::vector<Detalhe>> arquivos;  // read in turn
        const char* resumo;                          // the last file's summary
        const char* linha;                           // the row then, rowText
        const char* cobranca;                        // its record then, recordText
        qint64 devolver;                             // what it received above what it owes
        double mantido;                              // the amount typed as kept
        const char* recebimentos;                    // its receipts after the refund
        const char* linhaDepois;
        const char* cobrancaDepois;
        const char* releitura;  // each file read again: the titles already settled
    };
    const Caso casos[] = {
        {"1,50 of interest, paid 15/04 credited 16/04 and paid 16/04 credited 17/04",
         {{{"00041", "06", 10150, 0, 150, 0, "160424", "150424"}},
          {{"00041", "06", 10150, 0, 150, 0, "170424", "160424"}}},
         "1 título(s) baixado(s), 0 não encontrado(s).\nPago(s) antes, somado(s) ao valor do "
         "banco (confira): 00041 (pago antes 101,50, pago no banco 101,50)\nPago(s) acima do "
         "valor, a devolver: 00041 (101,50)",
         "203.00/1.50/0.00/0.00/2024-04-17",
         "203.00/1.50/0.00/0.00",
         20300 - (10000 + 150),
         101.5,
         "B101.5 B101.5 R-101.5",
         "101.50/1.50/0.00/0.00/2024-04-17",
         "101.50/1.50/0.00/0.00",
         "00041"},
        {"5,00 of discount on consecutive days",
         {{{"00041", "06", 9500, 500, 0, 0, "160424", "150424"}},
          {{"00041", "06", 9500, 500, 0, 0, "170424", "160424"}}},
         "1 título(s) baixado(s), 0 não encontrado(s).\nPago(s) antes, somado(s) ao valor do "
         "banco (confira): 00041 (pago antes 95,00, pago no banco 95,00)\nPago(s) acima do "
         "valor, a devolver: 00041 (95,00)",
         "190.00/0.00/5.00/0.00/2024-04-17",
         "190.00/0.00/5.00/0.00",
         19000 - (10000 - 500),
         95.0,
         "B95.0 B95.0 R-95.0",
         "95.00/0.00/5.00/0.00/2024-04-17",
         "95.00/0.00/5.00/0.00",
         "00041"},
        {"paid 14/04 and 15/04, both credited 16/04 in one file",
         {{{"00041", "06", 10150, 0, 150, 0, "160424", "140424"},
           {"00041", "06", 10150, 0, 150, 0, "160424", "150424"}}},
         "2 título(s) baixado(s), 0 não encontrado(s).\nBaixado(s): 00041\nPago(s) antes, "
         "somado(s) ao valor do banco (confira): 00041 (pago antes 101,50, pago no banco "
         "101,50)\nPago(s) acima do valor, a devolver: 00041 (101,50)",
         "203.00/1.50/0.00/0.00/2024-04-16",
         "203.00/1.50/0.00/0.00",
         20300 - (10000 + 150),
         101.5,
         "B101.5 B101.5 R-101.5",
         "101.50/1.50/0.00/0.00/2024-04-16",
         "101.50/1.50/0.00/0.00",
         "00041, 00041"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const qint64 acc = account(kBradesco);
        const qint64 carne = record(acc, 200.0, 2);
        const qint64 r1 = value(u8("SELECT Chave FROM PAGAMENTOS WHERE ChaveCobr = ? AND"
                                   " NossoNumero = '00041'"),
                                {carne})
                              .toLongLong();
        QStringList arquivos;
        for (const std::vector<Detalhe>& detalhes : c.arquivos) {
            arquivos << qvtest::tempPath(u8("devolucao%1.ret").arg(++n));
            write(arquivos.last(), retornoBradesco(detalhes));
            dialogs().clearShown();
            retorno(acc, arquivos.last());
        }
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Arquivo de retorno processado: ") + u8(c.resumo)});
        EXPECT_EQ(rowText(conn(), r1), u8(c.linha));
        EXPECT_EQ(recordText(conn(), carne), u8(c.cobranca));
        const auto devolver = [&] {
            const QVariantMap r =
                qv::billing::readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {r1});
            return qv::billing::refundDue(r.value(u8("ValorCobr")), r.value(u8("ValorPago")),
                                          r.value(u8("ValorMJ")), r.value(u8("ValorDes")),
                                          r.value(u8("ValorAbat")));
        };
        EXPECT_EQ(devolver(), c.devolver);
        EXPECT_EQ(listed(conn(), true).count(r1), 1u);
        EXPECT_EQ(listed(conn(), false).count(r1), 0u);

        // The amount kept typed: asked first naming the refund, nothing written until confirmed.
        const QVariantMap lida =
            qv::billing::readRow(conn(), u8("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {r1});
        QVariantMap linha = lida;
        linha[u8("ValorPago")] = c.mantido;
        const auto pedido = qv::billing::savePaymentRow(conn(), linha, lida, hoje);
        EXPECT_FALSE(pedido.saved);
        EXPECT_EQ(pedido.named, c.devolver);
        EXPECT_TRUE(pedido.question.startsWith(
            u8("Deseja registrar a devolução de %1 da parcela '")
                .arg(qv::fmt::formatFloat(u8("#,##0.00"), double(c.devolver) / 100))))
            << pedido.question.toStdString();
        EXPECT_EQ(rowText(conn(), r1), u8(c.linha));
        linha = lida;
        linha[u8("ValorPago")] = c.mantido;
        const auto feito =
            qv::billing::savePaymentRow(conn(), linha, lida, hoje, true, pedido.named);
        ASSERT_TRUE(feito.saved) << feito.refusal.message.toStdString();
        EXPECT_EQ(receiptsText(conn(), r1), u8(c.recebimentos));
        EXPECT_EQ(rowText(conn(), r1), u8(c.linhaDepois));
        EXPECT_EQ(recordText(conn(), carne), u8(c.cobrancaDepois));
        EXPECT_EQ(devolver(), 0);
        EXPECT_EQ(listed(conn(), true).count(r1), 1u);
        EXPECT_EQ(listed(conn(), false).count(r1), 0u);

        // The same files again: each line is one the row holds.
        const QStringList depois = payments();
        for (const QString& arquivo : arquivos) {
            dialogs().clearShown();
            retorno(acc, arquivo);
            EXPECT_EQ(dialogs().messagesShown(),
                      QStringList{u8("Arquivo de retorno processado: 0 título(s) baixado(s), 0 não "
                                     "encontrado(s).\nJá baixado(s) antes, não alterado(s): ") +
                                  u8(c.releitura)});
        }
        EXPECT_EQ(payments(), depois);
        EXPECT_EQ(receiptsText(conn(), r1), u8(c.recebimentos));
        EXPECT_EQ(recordText(conn(), carne), u8(c.cobrancaDepois));
        EXPECT_FALSE(conn().inTransaction());
    }
}

// "Pendente" asked naming the bank's 101,50; the bank pays the title again before the answer: the
// confirmation of 101,50 clears nothing and asks again naming 203,00, on the rows and on the
// record alike; confirmed for 203,00 it clears that.
TEST_F(BankFiles, PendingConfirmedClearsOnlyTheAmountItNamed) {
    const QDate hoje(2024, 5, 3);
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 200.0, 2);
    const qint64 r1 =
        value(u8("SELECT Chave FROM PAGAMENTOS WHERE NossoNumero = '00041'")).toLongLong();
    const QString primeiro = qvtest::tempPath(u8("pendente1.ret"));
    write(primeiro, retornoBradesco({{"00041", "06", 10150, 0, 150, 0, "160424", "150424"}}));
    retorno(acc, primeiro);
    const QString pergunta =
        u8("O banco já pagou %1 desta(s) parcela(s). Deseja mesmo marcá-la(s) como pendente(s), "
           "apagando esse recebimento?");
    const auto asked = qv::billing::setRowsPending(conn(), {{r1, 10000, 10150}}, false);
    EXPECT_FALSE(asked.saved);
    EXPECT_EQ(asked.question, pergunta.arg(u8("101,50")));
    EXPECT_EQ(asked.named, 10150);

    const QString segundo = qvtest::tempPath(u8("pendente2.ret"));
    write(segundo, retornoBradesco({{"00041", "06", 10150, 0, 150, 0, "170424", "160424"}}));
    retorno(acc, segundo);
    const QString pago = u8("203.00/1.50/0.00/0.00/2024-04-17");
    ASSERT_EQ(rowText(conn(), r1), pago);
    const auto linhas = qv::billing::setRowsPending(conn(), {{r1, 10000, 20300}}, true, 10150);
    EXPECT_FALSE(linhas.saved);
    EXPECT_EQ(linhas.question, pergunta.arg(u8("203,00")));
    EXPECT_EQ(linhas.named, 20300);
    const auto cobranca = qv::billing::markRecord(conn(), carne, qv::billing::PaidState::Pending,
                                                  203.0, hoje, true, 10150);
    EXPECT_FALSE(cobranca.saved);
    EXPECT_EQ(cobranca.question, pergunta.arg(u8("203,00")));
    EXPECT_EQ(rowText(conn(), r1), pago);
    EXPECT_EQ(receiptsText(conn(), r1), u8("B101.5 B101.5"));

    ASSERT_TRUE(qv::billing::setRowsPending(conn(), {{r1, 10000, 20300}}, true, 20300).saved);
    EXPECT_EQ(rowText(conn(), r1), u8("0.00/-/-/-/"));
    EXPECT_EQ(receiptsText(conn(), r1), QString());
    EXPECT_EQ(recordText(conn(), carne), u8("0.00/0.00/0.00/0.00"));
    EXPECT_FALSE(conn().inTransaction());
}

// A paid line with zero dates is refused and named in the summary; the file's other line settles.
TEST_F(BankFiles, APaymentLineWithoutADateIsRefusedAndNamed) {
    const qint64 acc = account(kBradesco);
    const qint64 carne = record(acc, 200.0, 2);
    const QString path = qvtest::tempPath(u8("sem-data.ret"));
    write(path, retornoBradesco(
                    {{"00041", "06", 10000, 0, 0, 0, "000000", "000000"}, {"00042", "06", 10000}}));
    dialogs().clearShown();
    retorno(acc, path);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Arquivo de retorno processado: 1 título(s) baixado(s), 0 não "
                             "encontrado(s).\nBaixado(s): 00042\nA linha 2 do arquivo de retorno "
                             "(título 00041) foi recusada: o pagamento não tem data válida.")});
    const auto chave = [&](const char* numero) {
        return value(u8("SELECT Chave FROM PAGAMENTOS WHERE NossoNumero = ?"), {u8(numero)})
            .toLongLong();
    };
    EXPECT_EQ(rowText(conn(), chave("00041")), u8("0.00/-/-/-/"));
    EXPECT_EQ(rowText(conn(), chave("00042")), u8("100.00/0.00/0.00/0.00/2024-04-16"));
    EXPECT_EQ(recordText(conn(), carne), u8("100.00/0.00/0.00/0.00"));
}

// A record offering 3,00 of discount, changed to 5,00 by a desk on an older build (which writes
// the record's column alone): its titles offer 5,00, and still do once the bank settled the first
// with that discount.
TEST_F(BankFiles, ADiscountTypedOnAnOlderBuildReachesTheSlips) {
    const qint64 acc = account(kBradesco);
    const qint64 carne =
        record(acc, 200.0, 2, {{u8("ValorDes"), 3.0}, {u8("DataDesc"), QDate(2024, 4, 5)}});
    const auto descontos = [&] {
        QString error;
        const auto titles = qv::billing::recordTitles(conn(), carne, QDate(2024, 3, 10), &error);
        EXPECT_TRUE(titles) << error.toStdString();
        std::vector<qint64> out;
        if (titles)
            for (const auto& t : titles->titles) out.push_back(t.discount);
        return out;
    };
    EXPECT_EQ(descontos(), (std::vector<qint64>{300, 300}));  // the offer kept from here on
    conn().exec(u8("UPDATE COBRANCAS SET ValorDes = 5 WHERE ChaveBoleto = ?"), {carne});
    EXPECT_EQ(descontos(), (std::vector<qint64>{500, 500}));
    const QString path = qvtest::tempPath(u8("desconto.ret"));
    write(path, retornoBradesco({{"00041", "06", 9500, 500}}));
    retorno(acc, path);
    EXPECT_EQ(recordText(conn(), carne), u8("95.00/0.00/5.00/0.00"));
    EXPECT_EQ(descontos(), (std::vector<qint64>{500}));
}
