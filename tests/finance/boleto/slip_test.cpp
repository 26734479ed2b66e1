// The slip's bank data: the barcode and digitable line of the banks' published examples, the
// due-date factor across its 2025 restart, value limits, each bank's free field and the refusals of
// banks and wallets not built.
#include <gtest/gtest.h>

#include "finance/boleto/Boleto.h"

using namespace qv::boleto;

namespace {

// Check digits worked by hand, apart from the engine: weights listed, products summed.
int handMod10(const std::string& s) {
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const int weight = (i % 2 == 0) ? 2 : 1;  // from the right
        const int p = (s[s.size() - 1 - i] - '0') * weight;
        sum += p >= 10 ? p - 9 : p;
    }
    return sum % 10 == 0 ? 0 : 10 - sum % 10;
}
int handSum11(const std::string& s) {
    static const int w[] = {2, 3, 4, 5, 6, 7, 8, 9};
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) sum += (s[s.size() - 1 - i] - '0') * w[i % 8];
    return sum;
}
// Barcode from its parts, general digit by hand.
std::string handBarcode(const std::string& bank, const std::string& factor,
                        const std::string& value10, const std::string& free) {
    const std::string body = bank + "9" + factor + value10 + free;
    int dv = 11 - handSum11(body) % 11;
    if (dv == 0 || dv > 9) dv = 1;
    return body.substr(0, 4) + std::to_string(dv) + body.substr(4);
}
std::string handLine(const std::string& b) {
    const std::string f = b.substr(19);
    auto field = [](const std::string& c) {
        const std::string d = c + std::to_string(handMod10(c));
        return d.substr(0, 5) + "." + d.substr(5);
    };
    return field(b.substr(0, 4) + f.substr(0, 5)) + " " + field(f.substr(5, 10)) + " " +
           field(f.substr(15, 10)) + " " + b.substr(4, 1) + " " + b.substr(5, 14);
}

Account account(int bank, const char* wallet, const char* agency, const char* acct,
                const char* convenio = "") {
    Account a;
    a.bank = bank;
    a.wallet = QString::fromLatin1(wallet);
    a.agency = QString::fromLatin1(agency);
    a.account = QString::fromLatin1(acct);
    a.convenio = QString::fromLatin1(convenio);
    return a;
}

Title title(const char* nn, QDate due, Cents value) {
    Title t;
    t.nossoNumero = QString::fromLatin1(nn);
    t.dueDate = due;
    t.value = value;
    return t;
}

}  // namespace

// The published examples (Bradesco and Itaú), and one after the 2025 restart: barcode and line
// exactly as printed by the banks.
TEST(Boleto, PublishedBarcodesAndLines) {
    struct Row {
        int bank;
        const char *wallet, *agency, *account, *nn;
        QDate due;
        Cents value;
        const char *barcode, *line;
    };
    const Row rows[] = {
        {237,
         "06",
         "0278",
         "0039232",
         "00002125525",
         {2011, 2, 5},
         828000,
         "23794486900008280000278060000212552500392320",
         "23790.27804 60000.212559 25003.923205 4 48690000828000"},
        {237,
         "25",
         "0001",
         "1234567",
         "00124466932",
         {2019, 8, 1},
         199,
         "23795796800000001990001250012446693212345670",
         "23790.00124 50012.446691 32123.456702 5 79680000000199"},
        {341,
         "175",
         "0810",
         "53678",
         "12345678",
         {2008, 2, 1},
         13500,
         "34195376900000135001751234567840810536789000",
         "34191.75124 34567.840813 05367.890000 5 37690000013500"},
        {341,
         "175",
         "1565",
         "13877",
         "12345678",
         {2011, 3, 9},
         295295,
         "34193490100002952951751234567861565138771000",
         "34191.75124 34567.861561 51387.710000 3 49010000295295"},
        {237,
         "09",
         "1234",
         "0012345",
         "00000000042",
         {2025, 3, 10},
         12345,
         "23791101600000123451234090000000004200123450",
         "23791.23405 90000.000001 42001.234501 1 10160000012345"},
    };
    for (const Row& r : rows) {
        QString error;
        const auto slip = makeSlip(account(r.bank, r.wallet, r.agency, r.account),
                                   title(r.nn, r.due, r.value), &error);
        ASSERT_TRUE(slip) << r.barcode << " " << error.toStdString();
        EXPECT_EQ(slip->barcode.toStdString(), r.barcode);
        EXPECT_EQ(slip->line.toStdString(), r.line);
        EXPECT_EQ(handLine(r.barcode), r.line);  // the table agrees with the rules by hand
    }
}

// Banco do Brasil (convênio of 7) and Caixa SIGCB: the free field placed by hand from the
// manuals' positions, its digits worked by hand.
TEST(Boleto, BancoDoBrasilAndCaixaFreeFields) {
    const QDate due(2025, 3, 10);  // factor 1016
    {
        const Account bb = account(1, "17", "1234", "00012345", "1234567");
        const std::string free =
            "000000"
            "1234567"
            "0000000042"
            "17";
        const auto slip = makeSlip(bb, title("42", due, 12345), nullptr);
        ASSERT_TRUE(slip);
        EXPECT_EQ(slip->freeField.toStdString(), free);
        const std::string code = handBarcode("001", "1016", "0000012345", free);
        EXPECT_EQ(slip->barcode.toStdString(), code);
        EXPECT_EQ(slip->line.toStdString(), handLine(code));
        EXPECT_EQ(slip->nossoNumero, QStringLiteral("12345670000000042"));
    }
    {
        const Account cef = account(104, "RG", "1234", "", "005507");
        // Beneficiary 005507, its digit: 7*2 + 0*3 + 5*4 + 5*5 + 0 + 0 = 59; 59 mod 11 = 4; 11-4
        // = 7. Nosso número 14 000000000000042: 000 | 1 | 000 | 4 | 000000042.
        const std::string body =
            "005507"
            "7"
            "000"
            "1"
            "000"
            "4"
            "000000042";
        int dv = 11 - handSum11(body) % 11;
        if (dv > 9) dv = 0;
        const std::string free = body + std::to_string(dv);
        const auto slip = makeSlip(cef, title("42", due, 12345), nullptr);
        ASSERT_TRUE(slip);
        EXPECT_EQ(slip->freeField.toStdString(), free);
        const std::string code = handBarcode("104", "1016", "0000012345", free);
        EXPECT_EQ(slip->barcode.toStdString(), code);
        EXPECT_EQ(slip->line.toStdString(), handLine(code));
        int nnDv = 11 - handSum11("14000000000000042") % 11;
        if (nnDv > 9) nnDv = 0;
        EXPECT_EQ(slip->nossoNumero.toStdString(), "14000000000000042-" + std::to_string(nnDv));
    }
}

// The factor counts days from 07/10/1997 and starts again at 1000 on 22/02/2025.
TEST(Boleto, DueFactorAndItsRestart) {
    const struct {
        QDate date;
        int factor;
    } cases[] = {
        {{2000, 7, 3}, 1000},   {{2000, 7, 2}, 0},      {{2025, 2, 21}, 9999},
        {{2025, 2, 22}, 1000},  {{2025, 2, 23}, 1001},  {{2011, 2, 5}, 4869},
        {{2049, 10, 13}, 9999}, {{2049, 10, 14}, 1000}, {QDate(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dueFactor(c.date), c.factor) << c.date.toString().toStdString();

    // A due date with no factor refuses the slip.
    QString error;
    EXPECT_FALSE(
        makeSlip(account(237, "09", "1234", "0012345"), title("1", {2000, 7, 2}, 100), &error));
    EXPECT_EQ(error, QString::fromUtf8(kDueOutOfRange));
}

// The value field holds up to 99 999 999,99; above it, zero or negative, the slip is refused.
TEST(Boleto, ValueLimits) {
    const Account a = account(237, "09", "1234", "0012345");
    const QDate due(2025, 3, 10);
    const auto top = makeSlip(a, title("1", due, 9999999999), nullptr);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->barcode.mid(9, 10), QStringLiteral("9999999999"));
    const struct {
        Cents value;
        const char* message;
    } refused[] = {{10000000000, kValueTooHigh}, {0, kValueNotPositive}, {-5, kValueNotPositive}};
    for (const auto& r : refused) {
        QString error;
        EXPECT_FALSE(makeSlip(a, title("1", due, r.value), &error)) << r.value;
        EXPECT_EQ(error, QString::fromUtf8(r.message));
    }
    // A number wider than the bank's field is refused, not cut.
    QString error;
    EXPECT_FALSE(
        makeSlip(account(341, "175", "0810", "53678"), title("123456789", due, 100), &error));
    EXPECT_EQ(error, QString::fromUtf8(kNumberTooLong));
}

// Banks and wallets the engine does not build are refused before anything is made.
TEST(Boleto, BanksAndWalletsNotBuiltAreRefused) {
    const Account refused[] = {
        account(33, "101", "1234", "12345678"),       // Santander
        account(104, "SR", "1234", "", "005507"),     // Caixa without registration
        account(104, "24", "1234", "", "005507"),     // Caixa Sicob
        account(1, "18", "1234", "12345", "123456"),  // BB convênio of 6
        account(341, "198", "0810", "53678"),         // Itaú wallet with another free field
        account(237, "ABC", "1234", "0012345"),
    };
    for (const Account& a : refused) {
        QString error;
        EXPECT_FALSE(makeSlip(a, title("1", {2025, 3, 10}, 100), &error)) << a.bank;
        EXPECT_EQ(error, QString::fromUtf8(kNotSupported)) << a.bank;
        EXPECT_FALSE(supported(a));
    }
}

// The bank codes printed with their digit, and the printed numbers with theirs.
TEST(Boleto, BankCodesAndNumberDigits) {
    EXPECT_EQ(bankCodeWithDigit(237), QStringLiteral("237-2"));
    EXPECT_EQ(bankCodeWithDigit(341), QStringLiteral("341-7"));
    EXPECT_EQ(bankCodeWithDigit(1), QStringLiteral("001-9"));
    EXPECT_EQ(bankCodeWithDigit(104), QStringLiteral("104-0"));

    // Bradesco's manual: wallet 19, number 00000000002, digit 8.
    EXPECT_EQ(nossoNumeroDigit(account(237, "19", "1", "1"), QStringLiteral("2")),
              QStringLiteral("8"));
    // Remainder 1 prints "P", remainder 0 prints "0": found by hand over wallet 09.
    auto bradescoSum = [](const std::string& s) {
        static const int w[] = {2, 3, 4, 5, 6, 7};
        int sum = 0;
        for (size_t i = 0; i < s.size(); ++i) sum += (s[s.size() - 1 - i] - '0') * w[i % 6];
        return sum % 11;
    };
    bool sawP = false, sawZero = false;
    for (int n = 1; n < 200 && !(sawP && sawZero); ++n) {
        char nn[12];
        std::snprintf(nn, sizeof nn, "%011d", n);
        const int r = bradescoSum(std::string("09") + nn);
        const QString dv = nossoNumeroDigit(account(237, "09", "1", "1"), QString::number(n));
        if (r == 1) {
            sawP = true;
            EXPECT_EQ(dv, QStringLiteral("P")) << n;
        }
        if (r == 0) {
            sawZero = true;
            EXPECT_EQ(dv, QStringLiteral("0")) << n;
        }
    }
    EXPECT_TRUE(sawP && sawZero);
    const auto slip = makeSlip(account(341, "175", "0810", "53678"),
                               title("12345678", {2008, 2, 1}, 13500), nullptr);
    ASSERT_TRUE(slip);
    EXPECT_EQ(slip->nossoNumero, QStringLiteral("175/12345678-4"));
    EXPECT_EQ(slip->bankCode, QStringLiteral("341-7"));
}

// Bank files take text upper case without accents; numbers are padded and cut from the left.
TEST(BoletoText, PlainFunctions) {
    EXPECT_EQ(bankText(QStringLiteral("José D'Ávila Conceição")),
              QStringLiteral("JOSE D'AVILA CONCEICAO"));
    EXPECT_EQ(bankText(QStringLiteral("Ñandú º")), QStringLiteral("NANDU  "));
    EXPECT_EQ(onlyDigits(QStringLiteral("123.456.789-09")), QStringLiteral("12345678909"));
    EXPECT_EQ(padLeft(QStringLiteral("42"), 5), QStringLiteral("00042"));
    EXPECT_EQ(padLeft(QStringLiteral("1234567"), 5), QStringLiteral("34567"));
    EXPECT_EQ(padRight(QStringLiteral("ABC"), 5), QStringLiteral("ABC  "));
    EXPECT_EQ(padRight(QStringLiteral("ABCDEF"), 3), QStringLiteral("ABC"));
    EXPECT_EQ(intToStrZero(7, 3), QStringLiteral("007"));
    EXPECT_EQ(formatCents(828000), QStringLiteral("8.280,00"));
    EXPECT_EQ(formatCents(9999999999), QStringLiteral("99.999.999,99"));
    EXPECT_EQ(formatCents(5), QStringLiteral("0,05"));
}
