#include "finance/boleto/Cnab.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>

namespace qv::boleto {
namespace {

// What a field holds. Lit takes the field's literal; Blank and Zeros fill it.
enum Key : int {
    Lit,
    Blank,
    Zeros,
    BankCode,
    CompanyCode,
    IssuerName,
    IssuerKind,
    IssuerDoc,
    Agency,
    AgencyDigit,
    AccountNumber,
    AccountDigit,
    Wallet,
    Variation,
    Convenio,
    CompanyId,   // Bradesco: zero, wallet, agency, account and digit
    WalletCode,  // Banco do Brasil: the wallet's code in the segment P
    FileDate6,
    FileDate8,
    FileTime6,
    FileSeq,
    RecordSeq,
    LotSeq,
    Movement,
    NossoNumero,
    NossoNumeroDigit,
    DocumentNumber,
    Control,
    Due6,
    Due8,
    Value,
    Especie,
    Issue6,
    Issue8,
    Instr1,
    Instr2,
    InterestCode,
    InterestDate8,
    InterestDay,
    DiscountCode,
    DiscountDate6,
    DiscountDate8,
    Discount,
    Abatimento,
    FineFlag,
    FinePercent,
    EmissionCode,
    DistributionCode,
    PayerKind,
    PayerDoc,
    PayerName,
    PayerAddress,
    PayerDistrict,
    PayerZip,
    PayerCity,
    PayerState,
    DebitAgency,
    DebitAgencyDigit,
    DebitAccount,
    DebitAccountDigit,
    DebitBank,
    LotRecords,
    LotTitles,
    LotValue,
    FileRecords,
    KeyCount
};

using F = FieldSpec;

// Bradesco, CNAB 400: header label, transaction type 1, trailer.
constexpr F kBradescoHeader[] = {
    {1, 1, '9', Lit, "0"},     {2, 1, '9', Lit, "1"},          {3, 7, 'X', Lit, "REMESSA"},
    {10, 2, '9', Lit, "01"},   {12, 15, 'X', Lit, "COBRANCA"}, {27, 20, '9', CompanyCode},
    {47, 30, 'X', IssuerName}, {77, 3, '9', Lit, "237"},       {80, 15, 'X', Lit, "BRADESCO"},
    {95, 6, '9', FileDate6},   {101, 8, 'X', Blank},           {109, 2, 'X', Lit, "MX"},
    {111, 7, '9', FileSeq},    {118, 277, 'X', Blank},         {395, 6, '9', RecordSeq},
};
constexpr F kBradescoDetail[] = {
    {1, 1, '9', Lit, "1"},          {2, 5, '9', DebitAgency},  // automatic debit (optional)
    {7, 1, 'X', DebitAgencyDigit},  {8, 5, '9', Zeros},        // account's "razão"
    {13, 7, '9', DebitAccount},     {20, 1, 'X', DebitAccountDigit},
    {21, 17, '9', CompanyId},  // zero, wallet 3, agency 5, account 7, digit
    {38, 25, 'X', Control},         {63, 3, '9', DebitBank},
    {66, 1, '9', FineFlag},  // 2: fine percentage, 0: none
    {67, 4, '9', FinePercent},      {71, 11, '9', NossoNumero},
    {82, 1, 'X', NossoNumeroDigit}, {83, 10, '9', Zeros},  // daily bonus discount
    {93, 1, '9', EmissionCode},                            // 1: the bank prints, 2: the client
    {94, 1, 'X', Lit, "N"},         {95, 10, 'X', Blank},
    {105, 1, 'X', Blank},           {106, 1, '9', Lit, "2"},
    {107, 2, 'X', Blank},           {109, 2, '9', Movement},
    {111, 10, 'X', DocumentNumber}, {121, 6, '9', Due6},
    {127, 13, '9', Value},          {140, 3, '9', Zeros},
    {143, 5, '9', Zeros},           {148, 2, '9', Especie},
    {150, 1, 'X', Lit, "N"},        {151, 6, '9', Issue6},
    {157, 2, '9', Instr1},          {159, 2, '9', Instr2},
    {161, 13, '9', InterestDay},    {174, 6, '9', DiscountDate6},
    {180, 13, '9', Discount},       {193, 13, '9', Zeros},  // IOF
    {206, 13, '9', Abatimento},     {219, 2, '9', PayerKind},
    {221, 14, '9', PayerDoc},       {235, 40, 'X', PayerName},
    {275, 40, 'X', PayerAddress},   {315, 12, 'X', Blank},  // first message
    {327, 8, '9', PayerZip},        {335, 60, 'X', Blank},  // guarantor or second message
    {395, 6, '9', RecordSeq},
};
constexpr F kTrailer400[] = {{1, 1, '9', Lit, "9"}, {2, 393, 'X', Blank}, {395, 6, '9', RecordSeq}};

// Itaú, CNAB 400.
constexpr F kItauHeader[] = {
    {1, 1, '9', Lit, "0"},
    {2, 1, '9', Lit, "1"},
    {3, 7, 'X', Lit, "REMESSA"},
    {10, 2, '9', Lit, "01"},
    {12, 15, 'X', Lit, "COBRANCA"},
    {27, 4, '9', Agency},
    {31, 2, '9', Zeros},
    {33, 5, '9', AccountNumber},
    {38, 1, '9', AccountDigit},
    {39, 8, 'X', Blank},
    {47, 30, 'X', IssuerName},
    {77, 3, '9', Lit, "341"},
    {80, 15, 'X', Lit, "BANCO ITAU SA"},
    {95, 6, '9', FileDate6},
    {101, 294, 'X', Blank},
    {395, 6, '9', RecordSeq},
};
constexpr F kItauDetail[] = {
    {1, 1, '9', Lit, "1"},         {2, 2, '9', IssuerKind},
    {4, 14, '9', IssuerDoc},       {18, 4, '9', Agency},
    {22, 2, '9', Zeros},           {24, 5, '9', AccountNumber},
    {29, 1, '9', AccountDigit},    {30, 4, 'X', Blank},
    {34, 4, '9', Zeros},  // instruction to cancel
    {38, 25, 'X', Control},        {63, 8, '9', NossoNumero},
    {71, 13, '9', Zeros},  // quantity of currency
    {84, 3, '9', Wallet},          {87, 21, 'X', Blank},
    {108, 1, 'X', Lit, "I"},  // wallet code
    {109, 2, '9', Movement},       {111, 10, 'X', DocumentNumber},
    {121, 6, '9', Due6},           {127, 13, '9', Value},
    {140, 3, '9', Lit, "341"},     {143, 5, '9', Zeros},
    {148, 2, '9', Especie},        {150, 1, 'X', Lit, "N"},
    {151, 6, '9', Issue6},         {157, 2, '9', Instr1},
    {159, 2, '9', Instr2},         {161, 13, '9', InterestDay},
    {174, 6, '9', DiscountDate6},  {180, 13, '9', Discount},
    {193, 13, '9', Zeros},  // IOF
    {206, 13, '9', Abatimento},    {219, 2, '9', PayerKind},
    {221, 14, '9', PayerDoc},      {235, 30, 'X', PayerName},
    {265, 10, 'X', Blank},         {275, 40, 'X', PayerAddress},
    {315, 12, 'X', PayerDistrict}, {327, 8, '9', PayerZip},
    {335, 15, 'X', PayerCity},     {350, 2, 'X', PayerState},
    {352, 30, 'X', Blank},                                // guarantor
    {382, 4, 'X', Blank},          {386, 6, '9', Zeros},  // interest from
    {392, 2, '9', Zeros},                                 // days
    {394, 1, 'X', Blank},          {395, 6, '9', RecordSeq},
};

// Banco do Brasil, CNAB 240 (FEBRABAN), convênio of 7 digits.
constexpr F kBBFileHeader[] = {
    {1, 3, '9', BankCode},      {4, 4, '9', Lit, "0000"},
    {8, 1, '9', Lit, "0"},      {9, 9, 'X', Blank},
    {18, 1, '9', IssuerKind},   {19, 14, '9', IssuerDoc},
    {33, 9, '9', Convenio},     {42, 4, '9', Lit, "0014"},
    {46, 2, '9', Wallet},       {48, 3, '9', Variation},
    {51, 2, 'X', Blank},        {53, 5, '9', Agency},
    {58, 1, 'X', AgencyDigit},  {59, 12, '9', AccountNumber},
    {71, 1, 'X', AccountDigit}, {72, 1, 'X', Blank},
    {73, 30, 'X', IssuerName},  {103, 30, 'X', Lit, "BANCO DO BRASIL S.A."},
    {133, 10, 'X', Blank},      {143, 1, '9', Lit, "1"},
    {144, 8, '9', FileDate8},   {152, 6, '9', FileTime6},
    {158, 6, '9', FileSeq},     {164, 3, '9', Lit, "083"},
    {167, 5, '9', Zeros},       {172, 20, 'X', Blank},
    {192, 20, 'X', Blank},      {212, 29, 'X', Blank},
};
constexpr F kBBLotHeader[] = {
    {1, 3, '9', BankCode},      {4, 4, '9', Lit, "0001"},  {8, 1, '9', Lit, "1"},
    {9, 1, 'X', Lit, "R"},      {10, 2, '9', Lit, "01"},   {12, 2, 'X', Blank},
    {14, 3, '9', Lit, "042"},   {17, 1, 'X', Blank},       {18, 1, '9', IssuerKind},
    {19, 15, '9', IssuerDoc},   {34, 9, '9', Convenio},    {43, 4, '9', Lit, "0014"},
    {47, 2, '9', Wallet},       {49, 3, '9', Variation},   {52, 2, 'X', Blank},
    {54, 5, '9', Agency},       {59, 1, 'X', AgencyDigit}, {60, 12, '9', AccountNumber},
    {72, 1, 'X', AccountDigit}, {73, 1, 'X', Blank},       {74, 30, 'X', IssuerName},
    {104, 40, 'X', Blank},      {144, 40, 'X', Blank},     {184, 8, '9', FileSeq},
    {192, 8, '9', FileDate8},   {200, 8, '9', Zeros},      {208, 33, 'X', Blank},
};
constexpr F kBBSegmentP[] = {
    {1, 3, '9', BankCode},         {4, 4, '9', Lit, "0001"},    {8, 1, '9', Lit, "3"},
    {9, 5, '9', LotSeq},           {14, 1, 'X', Lit, "P"},      {15, 1, 'X', Blank},
    {16, 2, '9', Movement},        {18, 5, '9', Agency},        {23, 1, 'X', AgencyDigit},
    {24, 12, '9', AccountNumber},  {36, 1, 'X', AccountDigit},  {37, 1, 'X', Blank},
    {38, 20, 'X', NossoNumero},    {58, 1, '9', WalletCode},    {59, 1, '9', Lit, "1"},
    {60, 1, '9', Lit, "1"},        {61, 1, '9', EmissionCode},  {62, 1, '9', DistributionCode},
    {63, 15, 'X', DocumentNumber}, {78, 8, '9', Due8},          {86, 15, '9', Value},
    {101, 5, '9', Zeros},          {106, 1, 'X', Blank},        {107, 2, '9', Especie},
    {109, 1, 'X', Lit, "N"},       {110, 8, '9', Issue8},       {118, 1, '9', InterestCode},
    {119, 8, '9', InterestDate8},  {127, 15, '9', InterestDay}, {142, 1, '9', DiscountCode},
    {143, 8, '9', DiscountDate8},  {151, 15, '9', Discount},    {166, 15, '9', Zeros},
    {181, 15, '9', Abatimento},    {196, 25, 'X', Control},     {221, 1, '9', Lit, "3"},
    {222, 2, '9', Lit, "00"},      {224, 1, '9', Lit, "0"},     {225, 3, 'X', Blank},
    {228, 2, '9', Lit, "09"},      {230, 10, '9', Zeros},       {240, 1, 'X', Blank},
};

// Caixa SIGCB, CNAB 240.
constexpr F kCaixaFileHeader[] = {
    {1, 3, '9', BankCode},
    {4, 4, '9', Lit, "0000"},
    {8, 1, '9', Lit, "0"},
    {9, 9, 'X', Blank},
    {18, 1, '9', IssuerKind},
    {19, 14, '9', IssuerDoc},
    {33, 20, '9', Zeros},
    {53, 5, '9', Agency},
    {58, 1, 'X', AgencyDigit},
    {59, 6, '9', Convenio},
    {65, 7, '9', Zeros},
    {72, 1, '9', Zeros},
    {73, 30, 'X', IssuerName},
    {103, 30, 'X', Lit, "CAIXA ECONOMICA FEDERAL"},
    {133, 10, 'X', Blank},
    {143, 1, '9', Lit, "1"},
    {144, 8, '9', FileDate8},
    {152, 6, '9', FileTime6},
    {158, 6, '9', FileSeq},
    {164, 3, '9', Lit, "101"},
    {167, 5, '9', Zeros},
    {172, 20, 'X', Blank},
    {192, 20, 'X', Lit, "REMESSA-PRODUCAO"},
    {212, 4, 'X', Blank},
    {216, 25, 'X', Blank},
};
constexpr F kCaixaLotHeader[] = {
    {1, 3, '9', BankCode},    {4, 4, '9', Lit, "0001"},  {8, 1, '9', Lit, "1"},
    {9, 1, 'X', Lit, "R"},    {10, 2, '9', Lit, "01"},   {12, 2, '9', Lit, "00"},
    {14, 3, '9', Lit, "060"}, {17, 1, 'X', Blank},       {18, 1, '9', IssuerKind},
    {19, 15, '9', IssuerDoc}, {34, 6, '9', Convenio},    {40, 14, '9', Zeros},
    {54, 5, '9', Agency},     {59, 1, 'X', AgencyDigit}, {60, 6, '9', Convenio},
    {66, 7, '9', Zeros},      {73, 1, '9', Zeros},       {74, 30, 'X', IssuerName},
    {104, 40, 'X', Blank},    {144, 40, 'X', Blank},     {184, 8, '9', FileSeq},
    {192, 8, '9', FileDate8}, {200, 8, '9', Zeros},      {208, 33, 'X', Blank},
};
constexpr F kCaixaSegmentP[] = {
    {1, 3, '9', BankCode},
    {4, 4, '9', Lit, "0001"},
    {8, 1, '9', Lit, "3"},
    {9, 5, '9', LotSeq},
    {14, 1, 'X', Lit, "P"},
    {15, 1, 'X', Blank},
    {16, 2, '9', Movement},
    {18, 5, '9', Agency},
    {23, 1, 'X', AgencyDigit},
    {24, 6, '9', Convenio},
    {30, 11, '9', Zeros},
    {41, 17, '9', NossoNumero},
    {58, 1, '9', Lit, "1"},
    {59, 1, '9', Lit, "1"},
    {60, 1, '9', Lit, "2"},
    {61, 1, '9', EmissionCode},
    {62, 1, '9', DistributionCode},
    {63, 11, 'X', DocumentNumber},
    {74, 4, 'X', Blank},
    {78, 8, '9', Due8},
    {86, 15, '9', Value},
    {101, 5, '9', Zeros},
    {106, 1, '9', Lit, "0"},
    {107, 2, '9', Especie},
    {109, 1, 'X', Lit, "N"},
    {110, 8, '9', Issue8},
    {118, 1, '9', InterestCode},
    {119, 8, '9', InterestDate8},
    {127, 15, '9', InterestDay},
    {142, 1, '9', DiscountCode},
    {143, 8, '9', DiscountDate8},
    {151, 15, '9', Discount},
    {166, 15, '9', Zeros},
    {181, 15, '9', Abatimento},
    {196, 25, 'X', Control},
    {221, 1, '9', Lit, "3"},
    {222, 2, '9', Lit, "00"},
    {224, 1, '9', Lit, "1"},
    {225, 3, '9', Lit, "090"},
    {228, 2, '9', Lit, "09"},
    {230, 10, '9', Zeros},
    {240, 1, 'X', Blank},
};

// CNAB 240 records both banks share.
constexpr F kSegmentQ[] = {
    {1, 3, '9', BankCode},    {4, 4, '9', Lit, "0001"},    {8, 1, '9', Lit, "3"},
    {9, 5, '9', LotSeq},      {14, 1, 'X', Lit, "Q"},      {15, 1, 'X', Blank},
    {16, 2, '9', Movement},   {18, 1, '9', PayerKind},     {19, 15, '9', PayerDoc},
    {34, 40, 'X', PayerName}, {74, 40, 'X', PayerAddress}, {114, 15, 'X', PayerDistrict},
    {129, 8, '9', PayerZip},  {137, 15, 'X', PayerCity},   {152, 2, 'X', PayerState},
    {154, 1, '9', Zeros},     {155, 15, '9', Zeros},       {170, 40, 'X', Blank},
    {210, 3, '9', Zeros},     {213, 20, 'X', Blank},       {233, 8, 'X', Blank},
};
constexpr F kLotTrailer[] = {
    {1, 3, '9', BankCode},   {4, 4, '9', Lit, "0001"}, {8, 1, '9', Lit, "5"},
    {9, 9, 'X', Blank},      {18, 6, '9', LotRecords}, {24, 6, '9', LotTitles},
    {30, 17, '9', LotValue}, {47, 6, '9', Zeros},      {53, 17, '9', Zeros},
    {70, 6, '9', Zeros},     {76, 17, '9', Zeros},     {93, 6, '9', Zeros},
    {99, 17, '9', Zeros},    {116, 8, 'X', Blank},     {124, 117, 'X', Blank},
};
constexpr F kFileTrailer[] = {
    {1, 3, '9', BankCode},  {4, 4, '9', Lit, "9999"},  {8, 1, '9', Lit, "9"}, {9, 9, 'X', Blank},
    {18, 6, '9', Lit, "1"}, {24, 6, '9', FileRecords}, {30, 6, '9', Zeros},   {36, 205, 'X', Blank},
};

template <std::size_t N>
RecordTable table(const char* name, const F (&fields)[N], int length) {
    return {name, fields, int(N), length};
}

using Values = std::array<QString, KeyCount>;

// One record: every field placed at its position.
void render(QByteArray& out, const F* fields, int count, int length, const Values& v) {
    const qsizetype start = out.size();
    out.resize(start + length);
    char* line = out.data() + start;
    for (int i = 0; i < count; ++i) {
        const F& f = fields[i];
        char* at = line + f.pos - 1;
        if (f.key == Blank || f.key == Zeros) {
            std::memset(at, f.kind == '9' ? '0' : ' ', size_t(f.len));
            continue;
        }
        if (f.key == Lit) {
            const int n = int(std::strlen(f.literal));
            if (f.kind == '9') {
                const int fill = std::max(0, f.len - n);
                std::memset(at, '0', size_t(fill));
                std::memcpy(at + fill, f.literal + std::max(0, n - f.len), size_t(f.len - fill));
            } else {
                const int used = std::min(n, f.len);
                std::memcpy(at, f.literal, size_t(used));
                std::memset(at + used, ' ', size_t(f.len - used));
            }
            continue;
        }
        const QString& text = v[std::size_t(f.key)];
        if (f.kind == '9') {
            // The digits of the value, right-aligned: its last `len` digits when longer.
            int k = f.len;
            for (qsizetype j = text.size() - 1; j >= 0 && k > 0; --j) {
                const char16_t c = text.at(j).unicode();
                if (c >= '0' && c <= '9') at[--k] = char(c);
            }
            std::memset(at, '0', size_t(k));
        } else {
            const QString t = bankText(text);
            const int used = int(std::min<qsizetype>(t.size(), f.len));
            for (int k = 0; k < used; ++k) at[k] = char(t.at(k).unicode());
            std::memset(at + used, ' ', size_t(f.len - used));
        }
    }
    out.append("\r\n", 2);
}

QString date6(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("ddMMyy")) : QString();
}
QString date8(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QString();
}

// "1" CPF, "2" CNPJ by the digit count.
QString personKind(const QString& document) {
    return onlyDigits(document).size() > 11 ? QStringLiteral("2") : QStringLiteral("1");
}

// Agency or account text "1234-5": the number and its digit.
std::pair<QString, QString> splitDigit(const QString& text) {
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) return {onlyDigits(text), QString()};
    return {onlyDigits(text.left(dash)), text.mid(dash + 1).trimmed().left(1)};
}

// The record's kind of document ("DM", "DS", ...) as the bank's code; unknown ones are "others".
QString especieCode(int bank, const QString& especie) {
    static const QHash<QString, QString> bradesco = {
        {QStringLiteral("DM"), QStringLiteral("01")}, {QStringLiteral("NP"), QStringLiteral("02")},
        {QStringLiteral("NS"), QStringLiteral("03")}, {QStringLiteral("RC"), QStringLiteral("05")},
        {QStringLiteral("LC"), QStringLiteral("10")}, {QStringLiteral("ND"), QStringLiteral("11")},
        {QStringLiteral("DS"), QStringLiteral("12")}};
    static const QHash<QString, QString> itau = {
        {QStringLiteral("DM"), QStringLiteral("01")}, {QStringLiteral("NP"), QStringLiteral("02")},
        {QStringLiteral("NS"), QStringLiteral("03")}, {QStringLiteral("ME"), QStringLiteral("04")},
        {QStringLiteral("RC"), QStringLiteral("05")}, {QStringLiteral("CT"), QStringLiteral("06")},
        {QStringLiteral("DS"), QStringLiteral("08")}, {QStringLiteral("LC"), QStringLiteral("09")},
        {QStringLiteral("ND"), QStringLiteral("13")}, {QStringLiteral("DD"), QStringLiteral("15")}};
    static const QHash<QString, QString> febraban = {
        {QStringLiteral("CH"), QStringLiteral("01")},  {QStringLiteral("DM"), QStringLiteral("02")},
        {QStringLiteral("DMI"), QStringLiteral("03")}, {QStringLiteral("DS"), QStringLiteral("04")},
        {QStringLiteral("DSI"), QStringLiteral("05")}, {QStringLiteral("DR"), QStringLiteral("06")},
        {QStringLiteral("LC"), QStringLiteral("07")},  {QStringLiteral("NP"), QStringLiteral("12")},
        {QStringLiteral("NS"), QStringLiteral("16")},  {QStringLiteral("RC"), QStringLiteral("17")},
        {QStringLiteral("FAT"), QStringLiteral("18")}, {QStringLiteral("ND"), QStringLiteral("19")},
        {QStringLiteral("ME"), QStringLiteral("21")},  {QStringLiteral("NF"), QStringLiteral("23")},
        {QStringLiteral("DD"), QStringLiteral("24")}};
    const QString key = especie.trimmed().toUpper();
    const QHash<QString, QString>& map = bank == 237 ? bradesco : bank == 341 ? itau : febraban;
    return map.value(key, QStringLiteral("99"));
}

// A two-digit instruction code of the record; anything else sends none.
QString instruction(const QString& code) {
    const QString t = code.trimmed();
    return (!t.isEmpty() && t.size() <= 2 && onlyDigits(t) == t) ? padLeft(t, 2)
                                                                 : QStringLiteral("00");
}

// The values every record of the file shares.
Values fileValues(const Account& a, const FileStamp& stamp) {
    Values v;
    v[BankCode] = intToStrZero(a.bank, 3);
    v[CompanyCode] = onlyDigits(a.companyCode);
    v[IssuerName] = a.issuerName;
    v[IssuerKind] = personKind(a.issuerDocument);
    v[IssuerDoc] = onlyDigits(a.issuerDocument);
    v[Agency] = onlyDigits(a.agency);
    v[AgencyDigit] = a.agencyDigit.trimmed().left(1);
    v[AccountNumber] = onlyDigits(a.account);
    v[AccountDigit] = a.accountDigit.trimmed().left(1);
    if (a.bank == 341 && v[AccountDigit].isEmpty())
        v[AccountDigit] =
            QString::number(mod10(padLeft(v[Agency], 4) + padLeft(v[AccountNumber], 5)));
    const QString wallet = onlyDigits(a.wallet);
    if (a.bank == 1) {
        v[Wallet] = wallet.left(2);
        v[Variation] = wallet.mid(2, 3);
        v[WalletCode] =
            wallet.left(2) == QLatin1String("17") ? QStringLiteral("7") : QStringLiteral("1");
    } else {
        v[Wallet] = wallet;
    }
    v[Convenio] = onlyDigits(a.convenio);
    v[CompanyId] = QLatin1Char('0') + padLeft(wallet, 3) + padLeft(v[Agency], 5) +
                   padLeft(v[AccountNumber], 7) + v[AccountDigit].left(1);
    v[FileDate6] = date6(stamp.when.date());
    v[FileDate8] = date8(stamp.when.date());
    v[FileTime6] = stamp.when.time().toString(QStringLiteral("HHmmss"));
    v[FileSeq] = QString::number(stamp.sequence);
    v[Movement] = QStringLiteral("01");  // register the title
    v[EmissionCode] = a.issuerPrints ? QStringLiteral("2") : QStringLiteral("1");
    if (a.bank == 104)
        v[DistributionCode] = a.issuerPrints ? QStringLiteral("0") : QStringLiteral("1");
    else
        v[DistributionCode] = a.issuerPrints ? QStringLiteral("2") : QStringLiteral("1");
    return v;
}

void titleValues(Values& v, const Account& a, const Title& t) {
    const QString nn = bankNossoNumero(a, t.nossoNumero);
    v[NossoNumero] = nn;
    v[NossoNumeroDigit] = nossoNumeroDigit(a, t.nossoNumero);
    v[DocumentNumber] = t.documentNumber;
    v[Control] = t.control;
    v[Due6] = date6(t.dueDate);
    v[Due8] = date8(t.dueDate);
    v[Value] = QString::number(t.value);
    v[Especie] = especieCode(a.bank, t.especie);
    v[Issue6] = date6(t.issueDate);
    v[Issue8] = date8(t.issueDate);
    v[Instr1] = instruction(t.instruction1);
    v[Instr2] = instruction(t.instruction2);
    const bool interest = t.interestPerDay > 0;
    v[InterestCode] = interest ? QStringLiteral("1") : QStringLiteral("3");
    v[InterestDate8] = interest ? date8(t.dueDate.addDays(1)) : QString();
    v[InterestDay] = QString::number(t.interestPerDay);
    const bool discount = t.discount > 0 && t.discountDate.isValid();
    v[DiscountCode] = discount ? QStringLiteral("1") : QStringLiteral("0");
    v[DiscountDate6] = discount ? date6(t.discountDate) : QString();
    v[DiscountDate8] = discount ? date8(t.discountDate) : QString();
    v[Discount] = discount ? QString::number(t.discount) : QString();
    v[Abatimento] = QString::number(t.abatimento);
    v[FineFlag] = t.finePercent100 > 0 ? QStringLiteral("2") : QStringLiteral("0");
    v[FinePercent] = QString::number(t.finePercent100 > 0 ? t.finePercent100 : 0);
    v[PayerKind] = personKind(t.payer.document);
    v[PayerDoc] = onlyDigits(t.payer.document);
    v[PayerName] = t.payer.name;
    QString address = t.payer.address.trimmed();
    if (!t.payer.number.trimmed().isEmpty())
        address += QStringLiteral(", ") + t.payer.number.trimmed();
    v[PayerAddress] = address;
    v[PayerDistrict] = t.payer.district;
    v[PayerZip] = onlyDigits(t.payer.zip);
    v[PayerCity] = t.payer.city;
    v[PayerState] = t.payer.state;
    const auto [agency, agencyDigit] = splitDigit(t.payer.debitAgency);
    const auto [account, accountDigit] = splitDigit(t.payer.debitAccount);
    const bool debit = !agency.isEmpty() && !account.isEmpty();
    v[DebitAgency] = debit ? agency : QString();
    v[DebitAgencyDigit] = debit ? agencyDigit : QString();
    v[DebitAccount] = debit ? account : QString();
    v[DebitAccountDigit] = debit ? accountDigit : QString();
    v[DebitBank] = debit ? intToStrZero(a.bank, 3) : QString();
}

// A title the bank's fields can carry, else the refusal (the checks of a slip, without building
// its barcode).
QString titleRefusal(const Account& a, const Title& t) {
    if (t.value <= 0) return QString::fromUtf8(kValueNotPositive);
    if (t.value > kMaxBarcodeValue) return QString::fromUtf8(kValueTooHigh);
    if (dueFactor(t.dueDate) == 0) return QString::fromUtf8(kDueOutOfRange);
    if (!numberFits(a.bank, t.nossoNumero)) return QString::fromUtf8(kNumberTooLong);
    return {};
}

}  // namespace

QString layoutName(Layout layout) {
    return layout == Layout::C400 ? QStringLiteral("C400") : QStringLiteral("C240");
}

std::optional<Layout> bankLayout(int bank) {
    switch (bank) {
        case 237:
        case 341:
            return Layout::C400;
        case 1:
        case 104:
            return Layout::C240;
        default:
            return std::nullopt;
    }
}

QString layoutRefusal(int bank, Layout chosen) {
    const auto right = bankLayout(bank);
    if (!right) return QString::fromUtf8(kNotSupported);
    if (*right == chosen) return {};
    return QString::fromUtf8(kWrongLayout).arg(layoutName(*right));
}

std::optional<QByteArray> remittance(const Account& a, const std::vector<Title>& titles,
                                     Layout layout, const FileStamp& stamp, QString* error) {
    auto refuse = [error](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    if (const QString r = accountRefusal(a); !r.isEmpty()) return refuse(r);
    if (const QString r = layoutRefusal(a.bank, layout); !r.isEmpty()) return refuse(r);
    if (titles.empty()) return refuse(QString::fromUtf8(kNoTitles));
    for (const Title& t : titles)
        if (const QString r = titleRefusal(a, t); !r.isEmpty()) return refuse(r);

    Values v = fileValues(a, stamp);
    QByteArray out;
    if (layout == Layout::C400) {
        const bool bradesco = a.bank == 237;
        const F* header = bradesco ? kBradescoHeader : kItauHeader;
        const int headerCount =
            bradesco ? int(std::size(kBradescoHeader)) : int(std::size(kItauHeader));
        const F* detail = bradesco ? kBradescoDetail : kItauDetail;
        const int detailCount =
            bradesco ? int(std::size(kBradescoDetail)) : int(std::size(kItauDetail));
        out.reserve(qsizetype(402) * qsizetype(titles.size() + 2));
        int seq = 1;
        v[RecordSeq] = QString::number(seq++);
        render(out, header, headerCount, 400, v);
        for (const Title& t : titles) {
            titleValues(v, a, t);
            v[RecordSeq] = QString::number(seq++);
            render(out, detail, detailCount, 400, v);
        }
        v[RecordSeq] = QString::number(seq);
        render(out, kTrailer400, int(std::size(kTrailer400)), 400, v);
    } else {
        const bool bb = a.bank == 1;
        out.reserve(qsizetype(242) * qsizetype(2 * titles.size() + 4));
        render(out, bb ? kBBFileHeader : kCaixaFileHeader,
               bb ? int(std::size(kBBFileHeader)) : int(std::size(kCaixaFileHeader)), 240, v);
        render(out, bb ? kBBLotHeader : kCaixaLotHeader,
               bb ? int(std::size(kBBLotHeader)) : int(std::size(kCaixaLotHeader)), 240, v);
        const F* p = bb ? kBBSegmentP : kCaixaSegmentP;
        const int pCount = bb ? int(std::size(kBBSegmentP)) : int(std::size(kCaixaSegmentP));
        int lotSeq = 1;
        Cents total = 0;
        for (const Title& t : titles) {
            titleValues(v, a, t);
            if (bb) v[NossoNumero] = bankNossoNumero(a, t.nossoNumero);  // 17 digits, then blanks
            v[LotSeq] = QString::number(lotSeq++);
            render(out, p, pCount, 240, v);
            v[LotSeq] = QString::number(lotSeq++);
            render(out, kSegmentQ, int(std::size(kSegmentQ)), 240, v);
            total += t.value;
        }
        const qsizetype details = qsizetype(titles.size()) * 2;
        v[LotRecords] = QString::number(details + 2);
        v[LotTitles] = QString::number(titles.size());
        v[LotValue] = QString::number(total);
        render(out, kLotTrailer, int(std::size(kLotTrailer)), 240, v);
        v[FileRecords] = QString::number(details + 4);
        render(out, kFileTrailer, int(std::size(kFileTrailer)), 240, v);
    }
    return out;
}

std::vector<RecordTable> remittanceTables() {
    return {table("237 header", kBradescoHeader, 400),
            table("237 detail", kBradescoDetail, 400),
            table("400 trailer", kTrailer400, 400),
            table("341 header", kItauHeader, 400),
            table("341 detail", kItauDetail, 400),
            table("001 file header", kBBFileHeader, 240),
            table("001 lot header", kBBLotHeader, 240),
            table("001 segment P", kBBSegmentP, 240),
            table("104 file header", kCaixaFileHeader, 240),
            table("104 lot header", kCaixaLotHeader, 240),
            table("104 segment P", kCaixaSegmentP, 240),
            table("240 segment Q", kSegmentQ, 240),
            table("240 lot trailer", kLotTrailer, 240),
            table("240 file trailer", kFileTrailer, 240)};
}

}  // namespace qv::boleto
