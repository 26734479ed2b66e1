// The printed slip: the ficha's size and mandatory boxes, the Interleaved 2 of 5 bars read back by
// a decoder of the test's own, CPF or CNPJ printed by digit count, and a carnê of three monthly
// titles written as one PDF whose text shows the bank code, each line and the ficha's name.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "finance/boleto/SlipPdf.h"

using namespace qv::boleto;

namespace {

Account bradesco() {
    Account a;
    a.bank = 237;
    a.agency = QStringLiteral("0278");
    a.account = QStringLiteral("0039232");
    a.wallet = QStringLiteral("06");
    a.issuerName = QStringLiteral("Hotel Serra Azul");
    return a;
}

Title title(int i) {
    Title t;
    t.nossoNumero = QString::number(2125524 + i);
    t.documentNumber = QStringLiteral("000017/") + QString::number(i);
    t.issueDate = QDate(2026, 12, 1);
    t.dueDate = QDate(2027, 1, 10).addMonths(i - 1);
    t.value = 10000;
    t.payer.name = QStringLiteral("José D'Ávila Conceição");
    t.payer.document = QStringLiteral("12345678909");
    return t;
}

SlipTexts texts() {
    return {QStringLiteral("Banco Bradesco S.A."),
            QStringLiteral("Hotel Serra Azul"),
            QStringLiteral("0278-0 / 0039232-0"),
            QStringLiteral("06"),
            QStringLiteral("Pagável em qualquer banco até o vencimento"),
            QStringLiteral("Hospedagem de dezembro"),
            QStringLiteral("Não receber após 30 dias")};
}

// Interleaved 2 of 5 read back: start, digit pairs (bars the first, spaces the second), stop.
std::string decode(const std::vector<int>& w) {
    static const std::map<std::string, char> digits = {
        {"nnwwn", '0'}, {"wnnnw", '1'}, {"nwnnw", '2'}, {"wwnnn", '3'}, {"nnwnw", '4'},
        {"wnwnn", '5'}, {"nwwnn", '6'}, {"nnnww", '7'}, {"wnnwn", '8'}, {"nwnwn", '9'}};
    if (w.size() < 7 || w[0] != 1 || w[1] != 1 || w[2] != 1 || w[3] != 1) return "bad start";
    if (w[w.size() - 3] != 3 || w[w.size() - 2] != 1 || w.back() != 1) return "bad stop";
    std::string out;
    for (size_t i = 4; i + 10 <= w.size() - 3; i += 10) {
        std::string bars, spaces;
        for (size_t k = 0; k < 5; ++k) {
            bars += w[i + 2 * k] == 3 ? 'w' : 'n';
            spaces += w[i + 2 * k + 1] == 3 ? 'w' : 'n';
        }
        if (!digits.count(bars) || !digits.count(spaces)) return "bad pair";
        out += digits.at(bars);
        out += digits.at(spaces);
    }
    return out;
}

}  // namespace

TEST(BoletoSlip, BarsReadBackAndFitTheFicha) {
    const auto slip = makeSlip(bradesco(), title(1), nullptr);
    ASSERT_TRUE(slip);
    const std::vector<int> w = interleaved2of5(slip->barcode);
    EXPECT_EQ(decode(w), slip->barcode.toStdString());
    int units = 0;
    for (int e : w) units += e;
    EXPECT_EQ(units, 4 + 22 * 18 + 5);
    for (bool compact : {false, true}) {
        const SlipPart f = fichaDeCompensacao(bradesco(), title(1), *slip, texts(), compact);
        EXPECT_GE(f.heightMm, 95);
        EXPECT_LE(f.heightMm, 108);
        EXPECT_NEAR(f.barcodeMm.width(), units * 0.254, 1e-9);
        EXPECT_GE(f.barcodeMm.x(), kQuietZoneMm);
        EXPECT_LE(f.barcodeMm.right() + kQuietZoneMm, kSlipWidthMm);
        EXPECT_LE(f.barcodeMm.bottom(), f.heightMm);
        std::map<QString, QString> byCaption;
        for (const SlipBox& b : f.boxes) {
            byCaption[b.caption] = b.value;
            EXPECT_LE(b.mm.right(), kSlipWidthMm + 1e-9) << b.caption.toStdString();
            EXPECT_FALSE(b.mm.intersects(f.barcodeMm)) << b.caption.toStdString();
        }
        for (const char* c :
             {"Local de Pagamento", "Vencimento", "Beneficiário", "Agência/Código do Beneficiário",
              "Data do Documento", "Nº do Documento", "Espécie Doc.", "Aceite",
              "Data do Processamento", "Nosso Número", "Carteira", "Espécie",
              "(=) Valor do Documento", "(-) Desconto/Abatimento", "(+) Mora/Multa",
              "(=) Valor Cobrado", "Pagador"})
            EXPECT_TRUE(byCaption.count(QString::fromUtf8(c))) << c;
        EXPECT_EQ(byCaption[QStringLiteral("Vencimento")], QStringLiteral("10/01/2027"));
        EXPECT_EQ(byCaption[QStringLiteral("(=) Valor do Documento")], QStringLiteral("100,00"));
        EXPECT_TRUE(
            byCaption[QStringLiteral("Pagador")].contains(QStringLiteral("CPF: 123.456.789-09")));
    }
    EXPECT_EQ(documentLabel(QStringLiteral("123.456.789-09")),
              QStringLiteral("CPF: 123.456.789-09"));
    EXPECT_EQ(documentLabel(QStringLiteral("11222333000181")),
              QStringLiteral("CNPJ: 11.222.333/0001-81"));
}

// A carnê of three monthly titles: one PDF page holding the three, each with its line, the bank
// code and the ficha's name; a bank not built writes no file.
TEST(BoletoSlip, CarneWrittenAsOnePdf) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_PDF"));
    const QString path = dir.filePath(QStringLiteral("carne.pdf"));
    const std::vector<Title> titles = {title(1), title(2), title(3)};
    QString error;
    ASSERT_TRUE(writeSlipsPdf(path, SlipKind::Carne, bradesco(), texts(), titles, &error))
        << error.toStdString();
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page";
    EXPECT_GE(text.count(QStringLiteral("237-2")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Ficha de Compensação")), 3);
    for (const Title& t : titles)
        EXPECT_TRUE(text.contains(makeSlip(bradesco(), t, nullptr)->line))
            << t.nossoNumero.toStdString();

    const QString boleto = dir.filePath(QStringLiteral("boleto.pdf"));
    ASSERT_TRUE(writeSlipsPdf(boleto, SlipKind::Boleto, bradesco(), texts(), titles, &error));
    p.start(pdftotext, {QStringLiteral("-layout"), boleto, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString three = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(three.count(QLatin1Char('\f')), 3);
    EXPECT_EQ(three.count(QStringLiteral("Recibo do Pagador")), 3);

    Account santander = bradesco();
    santander.bank = 33;
    const QString refused = dir.filePath(QStringLiteral("refused.pdf"));
    EXPECT_FALSE(writeSlipsPdf(refused, SlipKind::Carne, santander, texts(), titles, &error));
    EXPECT_EQ(error, QString::fromUtf8(kNotSupported));
    EXPECT_FALSE(QFile::exists(refused));
}
