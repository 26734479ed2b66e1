#include <gtest/gtest.h>

#include "platform/format/Extensos.h"

using qv::fmt::ExtensoCentena;
using qv::fmt::ValorPorExtenso;

TEST(Extensos, AmountsInCents) {
    struct Case {
        qint64 cents;
        const char* words;
    };
    const Case cases[] = {
        {0, "Zero"},
        {1, "Um Centavo"},
        {50, "Cinquenta Centavos"},
        {100, "Um Real"},
        {200, "Dois Reais"},
        {101, "Um Real e Um Centavo"},
        {10000, "Cem Reais"},
        {10100, "Cento e Um Reais"},
        {11000, "Cento e Dez Reais"},
        {11500, "Cento e Quinze Reais"},
        {12000, "Cento e Vinte Reais"},
        {12345, "Cento e Vinte e Três Reais e Quarenta e Cinco Centavos"},
        {100000, "Um Mil Reais"},
        {110000, "Um Mil e Cem Reais"},
        {150000, "Um Mil e Quinhentos Reais"},
        {150050, "Um Mil, Quinhentos Reais e Cinquenta Centavos"},
        {200000000, "Dois Milhões DE Reais"},
        {100000000, "Um Milhão DE Reais"},
        {100000050, "Um Milhão DE Reais e Cinquenta Centavos"},
        {100000100, "Um Milhão e Um Reais"},
        {100100000, "Um Milhão, Um Mil Reais"},
        {250000000000, "Dois Bilhões, Quinhentos Milhões DE Reais"},
        {-1200, "Doze Reais"},
        // Beyond the billions the leading digits are spelled, not lost.
        {100000000000000, "Um Trilhão DE Reais"},
        {312000000000099,
         "Três Trilhões, Cento e Vinte Bilhões DE Reais e Noventa e Nove Centavos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValorPorExtenso(c.cents), QString::fromUtf8(c.words)) << c.cents;
}

TEST(Extensos, NumbersAreRoundedToCentsFirst) {
    struct Case {
        double amount;
        const char* words;
    };
    const Case cases[] = {
        {0.999, "Um Real"},    {0.005, "Um Centavo"},
        {0.004, "Zero"},       {1500.5, "Um Mil, Quinhentos Reais e Cinquenta Centavos"},
        {-12.0, "Doze Reais"}, {123.45, "Cento e Vinte e Três Reais e Quarenta e Cinco Centavos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValorPorExtenso(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

TEST(Extensos, GroupsOfThreeDigits) {
    struct Case {
        const char* group;
        const char* words;
    };
    const Case cases[] = {
        {"000", ""},
        {"001", "Um"},
        {"010", "Dez"},
        {"019", "Dezenove"},
        {"020", "Vinte"},
        {"100", "Cem"},
        {"101", "Cento e Um"},
        {"999", "Novecentos e Noventa e Nove"},
        {"12", ""},
        {"1a2", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensoCentena(QString::fromUtf8(c.group)), QString::fromUtf8(c.words))
            << c.group;
}
