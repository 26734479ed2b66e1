// Bank files: each bank's remittance of two titles against lines placed by hand from the field
// positions of its published manual; the layout tables cover every position; returns written by a
// test-only bank from the manuals' return positions read back, and refused when cut, spoiled or
// another account's.
#include <gtest/gtest.h>

#include <string>

#include "finance/boleto/Cnab.h"

using namespace qv::boleto;

namespace {

// A record built by hand: blanks, then each field at its manual position.
struct Line {
    std::string s;
    explicit Line(int length) : s(size_t(length), ' ') {}
    Line& put(int pos, const std::string& text) {
        EXPECT_LE(pos - 1 + text.size(), s.size()) << "field at " << pos;
        s.replace(size_t(pos - 1), text.size(), text);
        return *this;
    }
};
std::string zeros(int n) {
    return std::string(size_t(n), '0');
}

Account issuer(int bank) {
    Account a;
    a.bank = bank;
    a.issuerName = QStringLiteral("Hotel Pousada Serra Azul Ltda");
    a.issuerDocument = QStringLiteral("11.222.333/0001-81");
    a.issuerPrints = true;
    switch (bank) {
        case 237:
            a.agency = QStringLiteral("1234");
            a.agencyDigit = QStringLiteral("5");
            a.account = QStringLiteral("0012345");
            a.accountDigit = QStringLiteral("6");
            a.wallet = QStringLiteral("09");
            a.companyCode = QStringLiteral("4567890");
            break;
        case 341:
            a.agency = QStringLiteral("0810");
            a.account = QStringLiteral("53678");
            a.wallet = QStringLiteral("175");
            break;
        case 1:
            a.agency = QStringLiteral("1234");
            a.agencyDigit = QStringLiteral("X");
            a.account = QStringLiteral("00012345");
            a.accountDigit = QStringLiteral("6");
            a.wallet = QStringLiteral("17-019");
            a.convenio = QStringLiteral("1234567");
            break;
        case 104:
            a.agency = QStringLiteral("1234");
            a.agencyDigit = QStringLiteral("0");
            a.wallet = QStringLiteral("RG");
            a.convenio = QStringLiteral("005507");
            break;
    }
    return a;
}

std::vector<Title> twoTitles(const char* nn1, const char* nn2) {
    Title t1;
    t1.nossoNumero = QString::fromLatin1(nn1);
    t1.documentNumber = QStringLiteral("000001");
    t1.control = QStringLiteral("COBR17-1");
    t1.issueDate = QDate(2026, 12, 1);
    t1.dueDate = QDate(2027, 1, 10);
    t1.value = 15000;
    t1.especie = QStringLiteral("DM");
    t1.payer = {QStringLiteral("José D'Ávila Conceição"),
                QStringLiteral("123.456.789-09"),
                QStringLiteral("Rua das Flores"),
                QStringLiteral("120"),
                QStringLiteral("Centro"),
                QStringLiteral("São Paulo"),
                QStringLiteral("SP"),
                QStringLiteral("01310-100"),
                {},
                {}};
    Title t2 = t1;
    t2.nossoNumero = QString::fromLatin1(nn2);
    t2.documentNumber = QStringLiteral("000002");
    t2.control = QStringLiteral("COBR17-2");
    t2.dueDate = QDate(2027, 2, 10);
    t2.especie = QStringLiteral("DS");
    t2.instruction1 = QStringLiteral("06");
    t2.interestPerDay = 5;
    t2.discount = 1000;
    t2.discountDate = QDate(2027, 2, 5);
    t2.finePercent100 = 200;
    t2.payer = {QStringLiteral("Empresa Ágil Ltda"),
                QStringLiteral("11.222.333/0001-81"),
                QStringLiteral("Av. Paulista"),
                QStringLiteral("1000"),
                QStringLiteral("Bela Vista"),
                QStringLiteral("São Paulo"),
                QStringLiteral("SP"),
                QStringLiteral("01310-200"),
                QStringLiteral("0123-4"),
                QStringLiteral("0065432-1")};
    return {t1, t2};
}

const FileStamp kStamp{QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)), 7};
const char* kIssuer = "HOTEL POUSADA SERRA AZUL LTDA";

std::string joined(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += l.s + "\r\n";
    return out;
}

QByteArray written(int bank, const std::vector<Title>& titles, Layout layout) {
    QString error;
    const auto file = remittance(issuer(bank), titles, layout, kStamp, &error);
    EXPECT_TRUE(file) << error.toStdString();
    return file.value_or(QByteArray());
}

void expectSameLines(const QByteArray& got, const std::string& want) {
    const QList<QByteArray> g = got.split('\n');
    const QList<QByteArray> w = QByteArray::fromStdString(want).split('\n');
    ASSERT_EQ(g.size(), w.size());
    for (int i = 0; i < g.size(); ++i)
        EXPECT_EQ(g[i].toStdString(), w[i].toStdString()) << "line " << i + 1;
}

}  // namespace

// Every record table covers its line from position 1 to its end, field after field.
TEST(BankFiles, RecordTablesCoverEachLine) {
    for (const RecordTable& t : remittanceTables()) {
        int next = 1;
        for (int i = 0; i < t.count; ++i) {
            EXPECT_EQ(t.fields[i].pos, next) << t.name << " field " << i;
            next = t.fields[i].pos + t.fields[i].len;
        }
        EXPECT_EQ(next, t.length + 1) << t.name;
    }
}

// Bradesco CNAB 400 (header label, two transactions type 1, trailer).
TEST(BankFiles, BradescoRemittance) {
    Line header(400);
    header.put(1, "0").put(2, "1").put(3, "REMESSA").put(10, "01").put(12, "COBRANCA");
    header.put(27, "00000000000004567890").put(47, kIssuer).put(77, "237").put(80, "BRADESCO");
    header.put(95, "131226").put(109, "MX").put(111, "0000007").put(395, "000001");
    auto detail = [](int seq) {
        Line d(400);
        d.put(1, "1").put(2, "00000").put(8, "00000").put(13, "0000000");
        d.put(21,
              "0"
              "009"
              "01234"
              "0012345"
              "6");  // zero, wallet, agency, account, digit
        d.put(63, "000").put(66, "0").put(67, "0000").put(83, zeros(10)).put(93, "2").put(94, "N");
        d.put(106, "2").put(109, "01").put(140, "000").put(143, "00000").put(150, "N");
        d.put(151, "011226").put(157, "00").put(159, "00").put(161, zeros(13)).put(174, "000000");
        d.put(180, zeros(13))
            .put(193, zeros(13))
            .put(206, zeros(13))
            .put(395, "00000" + std::to_string(seq));
        return d;
    };
    Line d1 = detail(2);
    // Number 00000000042 over wallet 09: 2*2 + 4*3 + 9*7 = 79; 79 mod 11 = 2; digit 9.
    d1.put(38, "COBR17-1").put(71, "00000000042").put(82, "9").put(111, "000001");
    d1.put(121, "100127").put(127, "0000000015000").put(148, "01").put(219, "01");
    d1.put(221, "00012345678909")
        .put(235, "JOSE D'AVILA CONCEICAO")
        .put(275, "RUA DAS FLORES, 120");
    d1.put(327, "01310100");
    Line d2 = detail(3);
    d2.put(2, "00123").put(7, "4").put(13, "0065432").put(20, "1").put(63, "237");  // debit
    d2.put(66, "2").put(67, "0200");                                                // fine 2,00%
    // 00000000043: 3*2 + 4*3 + 9*7 = 81; 81 mod 11 = 4; digit 7.
    d2.put(38, "COBR17-2").put(71, "00000000043").put(82, "7").put(111, "000002");
    d2.put(121, "100227").put(127, "0000000015000").put(148, "12").put(157, "06");
    d2.put(161, "0000000000005").put(174, "050227").put(180, "0000000001000").put(219, "02");
    d2.put(221, "11222333000181").put(235, "EMPRESA AGIL LTDA").put(275, "AV. PAULISTA, 1000");
    d2.put(327, "01310200");
    Line trailer(400);
    trailer.put(1, "9").put(395, "000004");

    const QByteArray file = written(237, twoTitles("42", "43"), Layout::C400);
    expectSameLines(file, joined({header, d1, d2, trailer}));
    EXPECT_EQ(file.size(), 4 * 402);
}

// Itaú CNAB 400.
TEST(BankFiles, ItauRemittance) {
    Line header(400);
    header.put(1, "0").put(2, "1").put(3, "REMESSA").put(10, "01").put(12, "COBRANCA");
    // Account digit: agency and account by modulo 10 (0810 53678 -> 9).
    header.put(27, "0810").put(31, "00").put(33, "53678").put(38, "9").put(47, kIssuer);
    header.put(77, "341").put(80, "BANCO ITAU SA").put(95, "131226").put(395, "000001");
    auto detail = [](int seq) {
        Line d(400);
        d.put(1, "1").put(2, "02").put(4, "11222333000181").put(18, "0810").put(22, "00");
        d.put(24, "53678").put(29, "9").put(34, "0000").put(71, zeros(13)).put(84, "175");
        d.put(108, "I").put(109, "01").put(140, "341").put(143, "00000").put(150, "N");
        d.put(151, "011226").put(157, "00").put(159, "00").put(161, zeros(13)).put(174, "000000");
        d.put(180, zeros(13)).put(193, zeros(13)).put(206, zeros(13)).put(386, "000000");
        d.put(392, "00").put(395, "00000" + std::to_string(seq));
        return d;
    };
    Line d1 = detail(2);
    d1.put(38, "COBR17-1").put(63, "00001001").put(111, "000001").put(121, "100127");
    d1.put(127, "0000000015000").put(148, "01").put(219, "01").put(221, "00012345678909");
    d1.put(235, "JOSE D'AVILA CONCEICAO").put(275, "RUA DAS FLORES, 120").put(315, "CENTRO");
    d1.put(327, "01310100").put(335, "SAO PAULO").put(350, "SP");
    Line d2 = detail(3);
    d2.put(38, "COBR17-2").put(63, "00001002").put(111, "000002").put(121, "100227");
    d2.put(127, "0000000015000").put(148, "08").put(157, "06").put(161, "0000000000005");
    d2.put(174, "050227").put(180, "0000000001000").put(219, "02").put(221, "11222333000181");
    d2.put(235, "EMPRESA AGIL LTDA").put(275, "AV. PAULISTA, 1000").put(315, "BELA VISTA");
    d2.put(327, "01310200").put(335, "SAO PAULO").put(350, "SP");
    Line trailer(400);
    trailer.put(1, "9").put(395, "000004");

    expectSameLines(written(341, twoTitles("1001", "1002"), Layout::C400),
                    joined({header, d1, d2, trailer}));
}

namespace {

// The segments P and Q both banks fill the same way (bank code, account part and number apart).
void commonP(Line& p, const char* bank, int seq, bool second) {
    p.put(1, bank).put(4, "0001").put(8, "3").put(9, "0000" + std::to_string(seq)).put(14, "P");
    p.put(16, "01").put(59, "1").put(61, "2").put(63, second ? "000002" : "000001");
    p.put(78, second ? "10022027" : "10012027").put(86, "000000000015000").put(101, "00000");
    p.put(107, second ? "04" : "02").put(109, "N").put(110, "01122026");
    if (second) {
        p.put(118, "1").put(119, "11022027").put(127, "000000000000005");
        p.put(142, "1").put(143, "05022027").put(151, "000000000001000");
    } else {
        p.put(118, "3").put(119, "00000000").put(127, zeros(15)).put(142, "0");
        p.put(143, "00000000").put(151, zeros(15));
    }
    p.put(166, zeros(15)).put(181, zeros(15)).put(196, second ? "COBR17-2" : "COBR17-1");
    p.put(221, "3").put(222, "00").put(228, "09").put(230, zeros(10));
}
Line segmentQ(const char* bank, int seq, bool second) {
    Line q(240);
    q.put(1, bank).put(4, "0001").put(8, "3").put(9, "0000" + std::to_string(seq)).put(14, "Q");
    q.put(16, "01").put(154, "0").put(155, zeros(15)).put(210, "000");
    if (second)
        q.put(18, "2")
            .put(19, "011222333000181")
            .put(34, "EMPRESA AGIL LTDA")
            .put(74, "AV. PAULISTA, 1000")
            .put(114, "BELA VISTA")
            .put(129, "01310200");
    else
        q.put(18, "1")
            .put(19, "000012345678909")
            .put(34, "JOSE D'AVILA CONCEICAO")
            .put(74, "RUA DAS FLORES, 120")
            .put(114, "CENTRO")
            .put(129, "01310100");
    q.put(137, "SAO PAULO").put(152, "SP");
    return q;
}
std::vector<Line> trailers240(const char* bank) {
    Line lot(240);
    lot.put(1, bank).put(4, "0001").put(8, "5").put(18, "000006").put(24, "000002");
    lot.put(30, "00000000000030000").put(47, "000000").put(53, zeros(17)).put(70, "000000");
    lot.put(76, zeros(17)).put(93, "000000").put(99, zeros(17));
    Line file(240);
    file.put(1, bank)
        .put(4, "9999")
        .put(8, "9")
        .put(18, "000001")
        .put(24, "000008")
        .put(30, "000000");
    return {lot, file};
}

}  // namespace

// Banco do Brasil CNAB 240: file and lot headers, P and Q per title, lot and file trailers.
TEST(BankFiles, BancoDoBrasilRemittance) {
    Line fh(240);
    fh.put(1, "001").put(4, "0000").put(8, "0").put(18, "2").put(19, "11222333000181");
    fh.put(33, "001234567").put(42, "0014").put(46, "17").put(48, "019").put(53, "01234");
    fh.put(58, "X").put(59, "000000012345").put(71, "6").put(73, kIssuer);
    fh.put(103, "BANCO DO BRASIL S.A.").put(143, "1").put(144, "13122026").put(152, "102030");
    fh.put(158, "000007").put(164, "083").put(167, "00000");
    Line lh(240);
    lh.put(1, "001").put(4, "0001").put(8, "1").put(9, "R").put(10, "01").put(14, "042");
    lh.put(18, "2").put(19, "011222333000181").put(34, "001234567").put(43, "0014");
    lh.put(47, "17").put(49, "019").put(54, "01234").put(59, "X").put(60, "000000012345");
    lh.put(72, "6").put(74, kIssuer).put(184, "00000007").put(192, "13122026").put(200, zeros(8));
    std::vector<Line> lines = {fh, lh};
    for (int i = 0; i < 2; ++i) {
        Line p(240);
        p.put(18, "01234").put(23, "X").put(24, "000000012345").put(36, "6");
        p.put(38, i ? "12345670000000043" : "12345670000000042");  // convênio + complement
        p.put(58, "7").put(60, "1").put(62, "2").put(224, "0");    // wallet 17; client sends
        commonP(p, "001", 2 * i + 1, i == 1);
        lines.push_back(p);
        lines.push_back(segmentQ("001", 2 * i + 2, i == 1));
    }
    for (const Line& l : trailers240("001")) lines.push_back(l);
    const QByteArray file = written(1, twoTitles("42", "43"), Layout::C240);
    expectSameLines(file, joined(lines));
    EXPECT_EQ(file.size(), 8 * 242);
}

// Caixa SIGCB CNAB 240.
TEST(BankFiles, CaixaRemittance) {
    Line fh(240);
    fh.put(1, "104").put(4, "0000").put(8, "0").put(18, "2").put(19, "11222333000181");
    fh.put(33, zeros(20)).put(53, "01234").put(58, "0").put(59, "005507").put(65, zeros(7));
    fh.put(72, "0").put(73, kIssuer).put(103, "CAIXA ECONOMICA FEDERAL").put(143, "1");
    fh.put(144, "13122026").put(152, "102030").put(158, "000007").put(164, "101");
    fh.put(167, "00000").put(192, "REMESSA-PRODUCAO");
    Line lh(240);
    lh.put(1, "104").put(4, "0001").put(8, "1").put(9, "R").put(10, "01").put(12, "00");
    lh.put(14, "060").put(18, "2").put(19, "011222333000181").put(34, "005507").put(40, zeros(14));
    lh.put(54, "01234").put(59, "0").put(60, "005507").put(66, zeros(7)).put(73, "0");
    lh.put(74, kIssuer).put(184, "00000007").put(192, "13122026").put(200, zeros(8));
    std::vector<Line> lines = {fh, lh};
    for (int i = 0; i < 2; ++i) {
        Line p(240);
        p.put(18, "01234").put(23, "0").put(24, "005507").put(30, zeros(11));
        p.put(41, i ? "14000000000000043" : "14000000000000042");  // registered, client issues
        p.put(58, "1").put(60, "2").put(62, "0").put(106, "0").put(224, "1").put(225, "090");
        commonP(p, "104", 2 * i + 1, i == 1);
        lines.push_back(p);
        lines.push_back(segmentQ("104", 2 * i + 2, i == 1));
    }
    for (const Line& l : trailers240("104")) lines.push_back(l);
    expectSameLines(written(104, twoTitles("42", "43"), Layout::C240), joined(lines));
}

// The next file carries the next sequence; the other layout, a bank without files and an empty
// list are refused with their messages.
TEST(BankFiles, SequenceAndRefusals) {
    FileStamp next = kStamp;
    next.sequence = 8;
    QString error;
    const auto file = remittance(issuer(237), twoTitles("42", "43"), Layout::C400, next, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->mid(110, 7), QByteArray("0000008"));

    EXPECT_FALSE(remittance(issuer(237), twoTitles("42", "43"), Layout::C240, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kWrongLayout).arg(QStringLiteral("C400")));
    EXPECT_FALSE(remittance(issuer(104), twoTitles("42", "43"), Layout::C400, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kWrongLayout).arg(QStringLiteral("C240")));
    Account santander = issuer(237);
    santander.bank = 33;
    EXPECT_FALSE(remittance(santander, twoTitles("42", "43"), Layout::C400, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kNotSupported));
    Account sr = issuer(104);
    sr.wallet = QStringLiteral("SR");
    EXPECT_FALSE(remittance(sr, twoTitles("42", "43"), Layout::C240, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kNotSupported));
    EXPECT_FALSE(remittance(issuer(237), {}, Layout::C400, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kNoTitles));
    // A title above the barcode's limit refuses the whole file.
    auto titles = twoTitles("42", "43");
    titles[1].value = 10000000000;
    EXPECT_FALSE(remittance(issuer(237), titles, Layout::C400, kStamp, &error));
    EXPECT_EQ(error, QString::fromUtf8(kValueTooHigh));
}
