#pragma once

// The banks the program knows: the list of the billing account window (its position is what
// CONTACOBR.BCIndex stores), the billing-type names with their wallet choices, the payer's list
// of automatic-debit banks, and the CPF/CNPJ checks. Pure functions; no database.

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::banks {

// One row of the account window's bank list.
struct Bank {
    int position;          // index in the list, stored in CONTACOBR.BCIndex
    int number;            // the bank's number (1, 33, 104, ...)
    QString name;          // the text of the list ("Banco do Brasil S.A.")
    QString tipoCobranca;  // billing-type name ("cobBancoDoBrasil")
};

// The 20 rows of the account window's bank list, position 0 "Indefinido".
const QList<Bank>& bankList();

// The row at a position; position 0 ("Indefinido") for any position outside the list.
const Bank& bankAt(int position);

// Position -> bank number; 0 outside the list.
int GetNumBanco(int position);

// Bank number -> billing-type name; "cobNenhum" for a bank the program does not bill through.
QString TipoCobrancaBanco(int number);

// Bank number -> position in the list; 0 for any other number.
int IndiceBanco(int number);

// The billing-type name an account stores: the name of its list row when the position is in the
// list (positions sharing a number keep their own name), else the name of its bank number.
QString GetTipoCobranca(int position, int number);

// The bank's number as the three digits slips and bank files print ("001", "033", "237").
QString bankCode(int number);

// The bank's name for printed slips and bank files: the name of the payer's bank list
// ("BANCO DO BRASIL SA") when it holds the number, else the account list's, else empty.
QString bankName(int number);

// The 52 texts of the payer's automatic-debit bank list, "001 - BANCO DO BRASIL SA" ...; the
// first three characters are the bank number.
const QStringList& ListBancos();

// The wallet choices of a billing-type name.
enum class WalletStyle { FreeText, ListOrText, ListOnly };
struct Wallets {
    WalletStyle style = WalletStyle::FreeText;
    QStringList choices;
    int maxLength = 0;   // 0: unlimited
    bool known = false;  // false: the name is not one of the list's
};
Wallets walletsOf(const QString& tipoCobranca);

// CPF: eleven digits, two mod-11 check digits, not all digits alike. Punctuation is ignored.
bool validCpf(const QString& text);
// CNPJ: twelve characters 0-9 or A-Z (a character counts its code minus 48) and two mod-11 check
// digits; not all characters alike. Punctuation is ignored, letters in either case.
bool validCnpj(const QString& text);
// The digits and (for a CNPJ) letters of a typed number, upper case.
QString cnpjCpfChars(const QString& text);

}  // namespace qv::banks
