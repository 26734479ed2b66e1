#include <gtest/gtest.h>

#include "data/Banks.h"

using namespace qv::banks;

TEST(Banks, PositionsNumbersAndNames) {
    ASSERT_EQ(bankList().size(), 20);
    struct Case {
        int position, number;
        const char* tipo;
    };
    const Case cases[] = {
        {0, 0, "cobNenhum"},        {1, 1, "cobBancoDoBrasil"}, {2, 33, "cobSantander"},
        {4, 104, "cobCaixaSicob"},  {15, 237, "cobBicBanco"},   {18, 237, "cobSafraBradesco"},
        {19, 85, "cobBancoCECRED"}, {20, 0, "cobNenhum"},       {-1, 0, "cobNenhum"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(GetNumBanco(c.position), c.number);
        EXPECT_EQ(GetTipoCobranca(c.position, c.number), QString::fromUtf8(c.tipo));
    }
    // Each list row's number leads back to a position of the same number.
    for (const Bank& b : bankList())
        EXPECT_EQ(GetNumBanco(IndiceBanco(b.number)), b.number) << b.position;
    EXPECT_EQ(IndiceBanco(237), 5);
    EXPECT_EQ(IndiceBanco(999), 0);
    EXPECT_EQ(TipoCobrancaBanco(353), QStringLiteral("cobSantander"));
    EXPECT_EQ(TipoCobrancaBanco(8), QStringLiteral("cobSantander"));
    EXPECT_EQ(TipoCobrancaBanco(104), QStringLiteral("cobCaixaEconomica"));
    EXPECT_EQ(TipoCobrancaBanco(7), QStringLiteral("cobNenhum"));
}

TEST(Banks, CodesAndPrintedNames) {
    EXPECT_EQ(bankCode(1), QStringLiteral("001"));
    EXPECT_EQ(bankCode(237), QStringLiteral("237"));
    EXPECT_EQ(bankName(1), QStringLiteral("BANCO DO BRASIL SA"));
    EXPECT_EQ(bankName(85), QString::fromUtf8("Cooperativa Central de Crédito Urbano - CECRED"));
    EXPECT_EQ(bankName(5), QString());
    ASSERT_EQ(ListBancos().size(), 52);
    for (const QString& t : ListBancos())
        EXPECT_EQ(t.mid(3, 3), QStringLiteral(" - ")) << qPrintable(t);
}

TEST(Banks, WalletChoices) {
    const Wallets santander = walletsOf(QStringLiteral("cobSantander"));
    EXPECT_TRUE(santander.known);
    EXPECT_EQ(santander.style, WalletStyle::ListOnly);
    EXPECT_EQ(santander.choices, (QStringList{"101", "102", "201"}));
    EXPECT_EQ(santander.maxLength, 3);
    EXPECT_EQ(walletsOf(QStringLiteral("cobSicred")).maxLength, 0);
    EXPECT_EQ(walletsOf(QStringLiteral("cobBanestes")).maxLength, 1);
    EXPECT_FALSE(walletsOf(QStringLiteral("cobOutro")).known);
    for (const Bank& b : bankList()) EXPECT_TRUE(walletsOf(b.tipoCobranca).known) << b.position;
}

TEST(Banks, CpfAndCnpjChecks) {
    struct Case {
        const char* text;
        bool cpf, cnpj;
    };
    const Case cases[] = {
        {"529.982.247-25", true, false},
        {"123.456.789-09", true, false},
        {"52998224725", true, false},
        {"529.982.247-24", false, false},
        {"111.111.111-11", false, false},
        {"123.456.789", false, false},
        {"11.222.333/0001-81", false, true},
        {"12.ABC.345/01DE-35", false, true},
        {"12.abc.345/01de-35", false, true},
        {"11.222.333/0001-80", false, false},
        {"00.000.000/0000-00", false, false},
        {"12.ABC.345/01DE-3A", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validCpf(QString::fromUtf8(c.text)), c.cpf);
        EXPECT_EQ(validCnpj(QString::fromUtf8(c.text)), c.cnpj);
    }
}
