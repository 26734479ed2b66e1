// Returns: a test-only bank reads our remittance by its manual's positions and answers with a
// return file written from the manual's return positions (not the engine's tables): title 2
// settled, title 1 confirmed with nothing paid, plus an unknown number. The engine reads it back
// whole, knows whose it is, and refuses a cut line or spoiled digits naming the line.
#include <gtest/gtest.h>

#include <string>

#include "finance/boleto/Cnab.h"

using namespace qv::boleto;

namespace {

struct Line {
    std::string s;
    explicit Line(int length) : s(size_t(length), ' ') {}
    Line& put(int pos, const std::string& text) {
        s.replace(size_t(pos - 1), text.size(), text);
        return *this;
    }
};
std::string num(long long v, int len) {
    std::string d = std::to_string(v);
    return std::string(size_t(len) - d.size(), '0') + d;
}

// What the bank keeps of a registered title.
struct Registered {
    std::string number;  // the nosso número field as sent
    std::string document, due, value, control;
};

// The bank reads the remittance's titles by the manual's remittance positions.
std::vector<Registered> bankReads(int bank, const QByteArray& file) {
    std::vector<Registered> out;
    for (QByteArray l : file.split('\n')) {
        l.chop(1);
        const std::string s = l.toStdString();
        auto f = [&](int pos, int len) { return s.substr(size_t(pos - 1), size_t(len)); };
        if (bank == 237 && s.size() == 400 && s[0] == '1')
            out.push_back({f(71, 12), f(111, 10), f(121, 6), f(127, 13), f(38, 25)});
        if (bank == 341 && s.size() == 400 && s[0] == '1')
            out.push_back({f(63, 8), f(111, 10), f(121, 6), f(127, 13), f(38, 25)});
        if (s.size() == 240 && s[7] == '3' && s[13] == 'P') {
            if (bank == 1) out.push_back({f(38, 20), f(63, 15), f(78, 8), f(86, 15), f(196, 25)});
            if (bank == 104) out.push_back({f(41, 17), f(63, 11), f(78, 8), f(86, 15), f(196, 25)});
        }
    }
    return out;
}

struct Answer {
    Registered title;
    std::string occurrence;
    long long paid;
};

const char* kCredit6 = "150227";
const char* kCredit8 = "15022027";

// The bank's return, CNAB 400 (Bradesco or Itaú manual positions).
std::string return400(int bank, const std::vector<Answer>& answers) {
    std::string out;
    Line h(400);
    h.put(1, "02RETORNO01COBRANCA");
    if (bank == 237)
        h.put(27, num(4567890, 20)).put(80, "BRADESCO");
    else
        h.put(27, "0810").put(31, "00").put(33, "53678").put(38, "9").put(80, "BANCO ITAU SA");
    h.put(77, num(bank, 3)).put(95, "140227").put(395, "000001");
    out += h.s + "\r\n";
    int seq = 2;
    for (const Answer& a : answers) {
        Line d(400);
        d.put(1, "1").put(38, a.title.control);
        if (bank == 237)
            d.put(71, a.title.number);
        else
            d.put(63, a.title.number).put(86, a.title.number);
        d.put(109, a.occurrence).put(111, "140227").put(117, a.title.document);
        d.put(147, a.title.due.size() == 6 ? a.title.due : "000000").put(153, a.title.value);
        d.put(176, num(0, 13)).put(228, num(0, 13)).put(241, num(0, 13)).put(254, num(a.paid, 13));
        d.put(267, num(0, 13)).put(296, a.paid > 0 ? kCredit6 : "000000").put(395, num(seq++, 6));
        out += d.s + "\r\n";
    }
    Line t(400);
    t.put(1, "9").put(395, num(seq, 6));
    return out + t.s + "\r\n";
}

// The bank's return, CNAB 240 (segments T and U).
std::string return240(int bank, const std::vector<Answer>& answers) {
    const std::string b = num(bank, 3);
    std::string out;
    Line h(240);
    h.put(1, b).put(4, "0000").put(8, "0").put(53, "01234").put(143, "2").put(144, "14022027");
    if (bank == 1)
        h.put(33, "001234567").put(59, "000000012345");
    else
        h.put(59, "005507");
    out += h.s + "\r\n";
    Line lh(240);
    lh.put(1, b).put(4, "0001").put(8, "1").put(9, "T");
    out += lh.s + "\r\n";
    int seq = 1;
    for (const Answer& a : answers) {
        Line t(240);
        t.put(1, b).put(4, "0001").put(8, "3").put(9, num(seq++, 5)).put(14, "T");
        t.put(16, a.occurrence);
        if (bank == 1)
            t.put(38, a.title.number);
        else
            t.put(40, a.title.number);  // modality and number
        t.put(59, a.title.document).put(74, a.title.due).put(82, a.title.value);
        t.put(106, a.title.control);
        Line u(240);
        u.put(1, b).put(4, "0001").put(8, "3").put(9, num(seq++, 5)).put(14, "U");
        u.put(16, a.occurrence);
        for (int pos : {18, 33, 48, 63}) u.put(pos, num(0, 15));
        u.put(78, num(a.paid, 15)).put(93, num(a.paid, 15));
        u.put(138, "14022027").put(146, a.paid > 0 ? kCredit8 : "00000000");
        out += t.s + "\r\n" + u.s + "\r\n";
    }
    Line lt(240);
    lt.put(1, b).put(4, "0001").put(8, "5").put(18, num(seq + 1, 6));
    Line ft(240);
    ft.put(1, b).put(4, "9999").put(8, "9").put(18, "000001").put(24, num(seq + 3, 6));
    return out + lt.s + "\r\n" + ft.s + "\r\n";
}

Account issuer(int bank) {
    Account a;
    a.bank = bank;
    a.issuerName = QStringLiteral("Hotel Pousada Serra Azul");
    a.issuerDocument = QStringLiteral("11.222.333/0001-81");
    a.agency = bank == 341 ? QStringLiteral("0810") : QStringLiteral("1234");
    a.account = bank == 341 ? QStringLiteral("53678") : QStringLiteral("0012345");
    a.accountDigit = QStringLiteral("6");
    a.wallet = bank == 237   ? QStringLiteral("09")
               : bank == 341 ? QStringLiteral("175")
               : bank == 1   ? QStringLiteral("17")
                             : QStringLiteral("RG");
    a.companyCode = QStringLiteral("4567890");
    a.convenio = bank == 1 ? QStringLiteral("1234567") : QStringLiteral("005507");
    return a;
}

std::vector<Title> titles() {
    std::vector<Title> out;
    for (int i = 1; i <= 2; ++i) {
        Title t;
        t.nossoNumero = QString::number(40 + i);
        t.documentNumber = QStringLiteral("00000") + QString::number(i);
        t.control = QStringLiteral("COBR9-") + QString::number(i);
        t.issueDate = QDate(2026, 12, 1);
        t.dueDate = QDate(2027, 1 + i, 10);
        t.value = 10000 * i;
        t.payer.name = QStringLiteral("Hóspede ") + QString::number(i);
        t.payer.document = QStringLiteral("123.456.789-09");
        out.push_back(t);
    }
    return out;
}

// The bank's answer to our remittance, as bytes.
QByteArray bankAnswers(int bank) {
    const Layout layout = *bankLayout(bank);
    const auto file = remittance(issuer(bank), titles(), layout,
                                 {QDateTime(QDate(2027, 2, 1), QTime(9, 0)), 3}, nullptr);
    EXPECT_TRUE(file);
    const std::vector<Registered> reg = bankReads(bank, file.value_or(QByteArray()));
    EXPECT_EQ(reg.size(), 2u);
    if (reg.size() != 2) return {};
    Registered unknown = reg[0];
    unknown.number.replace(unknown.number.find("41"), 2, "99");
    const std::vector<Answer> answers = {
        {reg[0], "02", 0},      // entry confirmed, nothing paid
        {reg[1], "06", 20000},  // settled
        {unknown, "06", 500},   // a number we never issued
    };
    return QByteArray::fromStdString(layout == Layout::C400 ? return400(bank, answers)
                                                            : return240(bank, answers));
}

}  // namespace

// Our remittance, answered by the bank, read back: the settled title with its payment and credit
// date, the confirmed one with nothing paid, the unknown number counted; the file is the account's.
TEST(BankReturns, RoundTripThroughEachBank) {
    for (int bank : {237, 341, 1, 104}) {
        SCOPED_TRACE(bank);
        QString error;
        const auto file = readReturn(bankAnswers(bank), &error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_EQ(file->bank, bank);
        EXPECT_EQ(file->layout, *bankLayout(bank));
        EXPECT_TRUE(returnBelongsTo(*file, issuer(bank)));
        ASSERT_EQ(file->items.size(), 3u);
        const ReturnItem& first = file->items[0];
        EXPECT_EQ(first.recordNumber, 41);
        EXPECT_EQ(first.paid, 0);
        EXPECT_EQ(first.occurrence, QStringLiteral("02"));
        EXPECT_EQ(first.control, QStringLiteral("COBR9-1"));
        const ReturnItem& second = file->items[1];
        EXPECT_EQ(second.recordNumber, 42);
        EXPECT_EQ(second.paid, 20000);
        EXPECT_EQ(second.titleValue, 20000);
        EXPECT_EQ(second.creditDate, QDate(2027, 2, 15));
        EXPECT_EQ(second.occurrenceDate, QDate(2027, 2, 14));
        EXPECT_EQ(second.dueDate, QDate(2027, 3, 10));
        EXPECT_EQ(second.occurrence, QStringLiteral("06"));
        EXPECT_EQ(file->items[2].recordNumber, 99);
        EXPECT_EQ(file->items[2].paid, 500);
        EXPECT_EQ(second.line, bank == 237 || bank == 341 ? 3 : 5);
    }
}

// Another account's file, another bank's, a cut line, a spoiled digit, a remittance given as a
// return, a segment T without its U: refused, naming the line where there is one.
TEST(BankReturns, RefusedFiles) {
    for (int bank : {237, 341, 1, 104}) {
        SCOPED_TRACE(bank);
        const QByteArray good = bankAnswers(bank);
        const auto file = readReturn(good, nullptr);
        ASSERT_TRUE(file);
        Account other = issuer(bank);
        other.companyCode = QStringLiteral("1111111");
        other.account = QStringLiteral("99999");
        other.convenio = QStringLiteral("7654321");
        EXPECT_FALSE(returnBelongsTo(*file, other));
        Account otherBank = issuer(bank);
        otherBank.bank = bank == 237 ? 341 : 237;
        EXPECT_FALSE(returnBelongsTo(*file, otherBank));

        const int width = bank == 237 || bank == 341 ? 400 : 240;
        QList<QByteArray> lines = good.split('\n');
        QString error;
        QList<QByteArray> cut = lines;
        cut[2].remove(100, 1);  // line 3 one position short
        EXPECT_FALSE(readReturn(cut.join('\n'), &error));
        EXPECT_EQ(error, QString::fromUtf8(kReturnLineSize).arg(3).arg(width));

        QList<QByteArray> spoiled = lines;
        const int paidPos = width == 400 ? 254 : 78;
        const int paidLine = width == 400 ? 2 : 3;  // 0-based: the settled title's (U) line
        spoiled[paidLine][paidPos + 3] = 'X';
        EXPECT_FALSE(readReturn(spoiled.join('\n'), &error));
        EXPECT_EQ(error, QString::fromUtf8(kReturnLineInvalid).arg(paidLine + 1));

        const auto sent = remittance(issuer(bank), titles(), *bankLayout(bank),
                                     {QDateTime(QDate(2027, 2, 1), QTime(9, 0)), 3}, nullptr);
        EXPECT_FALSE(readReturn(*sent, &error));
        EXPECT_EQ(error, QString::fromUtf8(kReturnUnknown));
    }
    // A T without its U.
    QList<QByteArray> lines = bankAnswers(104).split('\n');
    lines.removeAt(3);
    QString error;
    EXPECT_FALSE(readReturn(lines.join('\n'), &error));
    EXPECT_EQ(error, QString::fromUtf8(kReturnLineInvalid).arg(3));
    EXPECT_FALSE(readReturn(QByteArray(), &error));
    EXPECT_EQ(error, QString::fromUtf8(kReturnUnknown));
}

// Bank software often ends a file with the DOS end-of-file byte, after or instead of the last
// line break, and with empty lines: the file reads as without them. Elsewhere the byte spoils
// its line.
TEST(BankReturns, AFinalEndOfFileByteIsNoLine) {
    for (int bank : {237, 1}) {
        SCOPED_TRACE(bank);
        const QByteArray clean = bankAnswers(bank);
        QString error;
        const auto expected = readReturn(clean, &error);
        ASSERT_TRUE(expected) << error.toStdString();
        const QByteArray lastLine = clean.left(clean.size() - 2);  // without its CR LF
        for (const QByteArray& bytes : {clean + "\x1A", clean + "\r\n\x1A", clean + "\x1A\r\n",
                                        lastLine + "\x1A", clean + "\r\n"}) {
            const auto file = readReturn(bytes, &error);
            ASSERT_TRUE(file) << error.toStdString() << " " << bytes.right(4).toHex().toStdString();
            ASSERT_EQ(file->items.size(), expected->items.size());
            for (size_t i = 0; i < file->items.size(); ++i) {
                EXPECT_EQ(file->items[i].recordNumber, expected->items[i].recordNumber);
                EXPECT_EQ(file->items[i].paid, expected->items[i].paid);
            }
        }
        const int width = bank == 237 ? 400 : 240;
        QList<QByteArray> lines = clean.split('\n');
        lines[1].insert(0, '\x1A');
        EXPECT_FALSE(readReturn(lines.join('\n'), &error));
        EXPECT_EQ(error, QString::fromUtf8(kReturnLineSize).arg(2).arg(width));
        EXPECT_FALSE(readReturn(clean + "\x1A\x1A", &error));
    }
}
