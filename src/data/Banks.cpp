#include "data/Banks.h"

namespace qv::banks {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

const QList<Bank>& bankList() {
    static const QList<Bank> list = {
        {0, 0, u("Indefinido"), u("cobNenhum")},
        {1, 1, u("Banco do Brasil S.A."), u("cobBancoDoBrasil")},
        {2, 33, u("Banco Santander (Brasil) S.A."), u("cobSantander")},
        {3, 104, u("Caixa Econômica Federal"), u("cobCaixaEconomica")},
        {4, 104, u("Caixa Econômica Federal Sicob"), u("cobCaixaSicob")},
        {5, 237, u("Banco Bradesco S.A."), u("cobBradesco")},
        {6, 341, u("Itaú Unibanco S.A."), u("cobItau")},
        {7, 389, u("Banco Mercantil do Brasil S.A."), u("cobBancoMercantil")},
        {8, 748, u("Banco Cooperativo Sicredi S.A"), u("cobSicred")},
        {9, 756, u("Banco Cooperativo do Brasil S.A. - BANCOOB"), u("cobBancoob")},
        {10, 41, u("Banco do Estado do Rio Grande do Sul S.A."), u("cobBanrisul")},
        {11, 21, u("BANESTES S.A. Banco do Estado do Espírito"), u("cobBanestes")},
        {12, 399, u("HSBC Bank Brasil S.A. - Banco Múltiplo"), u("cobHSBC")},
        {13, 4, u("Banco do Nordeste do Brasil S.A."), u("cobBancoDoNordeste")},
        {14, 70, u("BRB - Banco de Brasília S.A."), u("cobBRB")},
        {15, 237, u("Banco Bradesco Cartões S.A."), u("cobBicBanco")},
        {16, 237, u("Banco Bradesco BBI S.A."), u("cobBradescoSICOOB")},
        {17, 422, u("Banco Safra S.A."), u("cobBancoSafra")},
        {18, 237, u("Banco Bradesco Financiamentos S.A."), u("cobSafraBradesco")},
        {19, 85, u("Cooperativa Central de Crédito Urbano - CECRED"), u("cobBancoCECRED")},
    };
    return list;
}

const Bank& bankAt(int position) {
    const QList<Bank>& list = bankList();
    return position >= 0 && position < list.size() ? list[position] : list[0];
}

int GetNumBanco(int position) {
    return bankAt(position).number;
}

QString TipoCobrancaBanco(int number) {
    switch (number) {
        case 1:
            return u("cobBancoDoBrasil");
        case 4:
            return u("cobBancoDoNordeste");
        case 8:
        case 33:
        case 353:
            return u("cobSantander");
        case 21:
            return u("cobBanestes");
        case 41:
            return u("cobBanrisul");
        case 70:
            return u("cobBRB");
        case 85:
            return u("cobBancoCECRED");
        case 104:
            return u("cobCaixaEconomica");
        case 237:
            return u("cobBradesco");
        case 341:
            return u("cobItau");
        case 389:
            return u("cobBancoMercantil");
        case 399:
            return u("cobHSBC");
        case 422:
            return u("cobBancoSafra");
        case 748:
            return u("cobSicred");
        case 756:
            return u("cobBancoob");
        default:
            return u("cobNenhum");
    }
}

int IndiceBanco(int number) {
    switch (number) {
        case 1:
            return 1;
        case 4:
            return 13;
        case 21:
            return 11;
        case 33:
            return 2;
        case 41:
            return 10;
        case 70:
            return 14;
        case 85:
            return 19;
        case 104:
            return 3;
        case 237:
            return 5;
        case 341:
            return 6;
        case 389:
            return 7;
        case 399:
            return 12;
        case 422:
            return 17;
        case 748:
            return 8;
        case 756:
            return 9;
        default:
            return 0;
    }
}

QString GetTipoCobranca(int position, int number) {
    if (position > 0 && position < bankList().size() && bankAt(position).number == number)
        return bankAt(position).tipoCobranca;
    return TipoCobrancaBanco(number);
}

QString bankCode(int number) {
    return QString::number(number).rightJustified(3, QLatin1Char('0'));
}

const QStringList& ListBancos() {
    static const QStringList list = {
        u("001 - BANCO DO BRASIL SA"),
        u("004 - BANCO DO NORDESTE DO BRASIL SA"),
        u("008 - BANCO SANTANDER MERIDIONAL SA"),
        u("021 - BANCO DO ESTADO DO ESPIRITO SANTO SA"),
        u("024 - BANCO DO ESTADO DE PERNAMBUCO SA"),
        u("025 - BANCO ALFA S/A"),
        u("027 - BANCO DO ESTADO DE SANTA CATARINA SA"),
        u("033 - BANCO DO ESTADO DE SAO PAULO S.A."),
        u("041 - BANCO DO ESTADO DO RIO GRANDE DO SUL SA"),
        u("044 - BANCO BVA S/A"),
        u("047 - BANCO DO ESTADO DE SERGIPE SA"),
        u("069 - BPN Brasil Banco Mútiplo S.A."),
        u("070 - BANCO DE BRASILIA SA"),
        u("074 - BANCO J. SAFRA S/A"),
        u("104 - CAIXA ECONOMICA FEDERAL SA"),
        u("151 - NOSSA CAIXA - NOSSO BANCO S/A"),
        u("224 - BANCO FIBRA SA"),
        u("237 - BANCO BRADESCO S.A"),
        u("246 - BANCO ABC BRASIL S.A"),
        u("263 - BANCO CACIQUE SA"),
        u("266 - BANCO CEDULA SA"),
        u("320 - BANCO INDUSTRIAL E COMERCIAL SPAULO SA"),
        u("341 - BANCO ITAU S/A"),
        u("346 - BFB"),
        u("347 - BANCO SUDAMERIS BRASIL SA"),
        u("353 - BANCO SANTANDER BRASIL S.A."),
        u("356 - BANCO ABN AMRO SA"),
        u("389 - BANCO MERCANTIL DO BRASIL SA"),
        u("394 - BANCO BMC S/A"),
        u("399 - HSBC BANK BRASIL S.A."),
        u("409 - BANCO UNIBANCO SA"),
        u("422 - BANCO SAFRA SA"),
        u("453 - BANCO RURAL SA"),
        u("479 - BANKBOSTON BCO MULTIPLO S.A."),
        u("600 - BANCO LUSO BRASILEIRO SA"),
        u("604 - BANCO INDUSTRIAL DO BRASIL S/A"),
        u("611 - BANCO PAULISTA S.A."),
        u("623 - BANCO PANAMERICANO S.A."),
        u("633 - BANCO RENDIMENTO S.A."),
        u("637 - BANCO SOFISA SA"),
        u("643 - BANCO PINE S.A."),
        u("707 - BANCO DAYCOVAL SA"),
        u("719 - BANCO BANIF PRIMUS S/A"),
        u("721 - BANCO CREDIBEL S.A."),
        u("738 - BANCO MORADA SA"),
        u("739 - BANCO GALVAO DE NEGOCIOS SA"),
        u("741 - BANCO RIBEIRAO PRETO SA"),
        u("745 - BANCO CITIBANK S.A."),
        u("748 - BANCO COOPERATIVO SICREDI S/A"),
        u("749 - BR BANCO MERCANTIL S.A."),
        u("756 - BANCO COOPERATIVO DO BRASIL S.A."),
        u("999 - Documentos não Compensáveis"),
    };
    return list;
}

QString bankName(int number) {
    const QString prefix = bankCode(number) + u(" - ");
    for (const QString& text : ListBancos())
        if (text.startsWith(prefix)) return text.mid(prefix.size());
    for (const Bank& b : bankList())
        if (b.number == number && b.position > 0) return b.name;
    return {};
}

Wallets walletsOf(const QString& tipoCobranca) {
    struct Row {
        const char* name;
        WalletStyle style;
        QStringList choices;
        int maxLength;
    };
    using S = WalletStyle;
    static const QList<Row> rows = {
        {"cobNenhum", S::FreeText, {}, 0},
        {"cobBancoDoBrasil", S::ListOrText, {u("11"), u("12"), u("15"), u("31"), u("51")}, 2},
        {"cobSantander", S::ListOnly, {u("101"), u("102"), u("201")}, 3},
        {"cobCaixaEconomica", S::ListOnly, {u("RG"), u("SR")}, 2},
        {"cobCaixaSicob", S::ListOnly, {u("CS"), u("CR"), u("SR"), u("DE")}, 2},
        {"cobBradesco", S::FreeText, {}, 2},
        {"cobItau", S::ListOrText, {u("102"), u("103"), u("107"), u("172"), u("173"), u("196")}, 3},
        {"cobBancoMercantil", S::FreeText, {}, 2},
        {"cobSicred", S::ListOrText, {u("A")}, 0},
        {"cobBancoob", S::FreeText, {}, 1},
        {"cobBanrisul", S::FreeText, {}, 1},
        {"cobBanestes", S::FreeText, {}, 1},
        {"cobHSBC", S::ListOnly, {u("CSB"), u("CNR")}, 3},
        {"cobBancoDoNordeste", S::FreeText, {}, 2},
        {"cobBRB", S::FreeText, {}, 3},
        {"cobBicBanco", S::FreeText, {}, 2},
        {"cobBradescoSICOOB", S::FreeText, {}, 2},
        {"cobBancoSafra", S::FreeText, {}, 1},
        {"cobSafraBradesco", S::FreeText, {}, 2},
        {"cobBancoCECRED", S::ListOnly, {u("11"), u("17")}, 2},
    };
    for (const Row& r : rows)
        if (tipoCobranca == QLatin1String(r.name)) return {r.style, r.choices, r.maxLength, true};
    return {};
}

QString cnpjCpfChars(const QString& text) {
    QString out;
    for (QChar c : text) {
        const QChar up = c.toUpper();
        if ((up >= QLatin1Char('0') && up <= QLatin1Char('9')) ||
            (up >= QLatin1Char('A') && up <= QLatin1Char('Z')))
            out.append(up);
    }
    return out;
}

namespace {

// Mod-11 check digit over values with weights running from `first` down to 2, then from 9.
int checkDigit(const QList<int>& values, int first) {
    int sum = 0;
    int weight = first;
    for (int v : values) {
        sum += v * weight;
        weight = weight == 2 ? 9 : weight - 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool allAlike(const QString& s) {
    return s.count(s.front()) == s.size();
}

}  // namespace

bool validCpf(const QString& text) {
    const QString s = cnpjCpfChars(text);
    if (s.size() != 11 || allAlike(s)) return false;
    QList<int> v;
    for (QChar c : s) {
        if (!c.isDigit()) return false;
        v.append(c.unicode() - '0');
    }
    auto cpfDigit = [&](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i) sum += v[i] * (count + 1 - i);
        const int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    return cpfDigit(9) == v[9] && cpfDigit(10) == v[10];
}

bool validCnpj(const QString& text) {
    const QString s = cnpjCpfChars(text);
    if (s.size() != 14 || allAlike(s)) return false;
    if (!s[12].isDigit() || !s[13].isDigit()) return false;
    QList<int> v;
    for (QChar c : s) v.append(c.unicode() - '0');
    const QList<int> base = v.mid(0, 12);
    const int d1 = checkDigit(base, 5);
    if (d1 != v[12]) return false;
    return checkDigit(base + QList<int>{d1}, 6) == v[13];
}

}  // namespace qv::banks
