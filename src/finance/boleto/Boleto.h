#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "finance/boleto/BoletoText.h"

// The boleto engine's core: a title of a billing account becomes a slip (barcode of 44 digits and
// its digitable line), for the banks whose free field is built here: Bradesco (237), Itaú (341),
// Banco do Brasil with a convênio of 7 digits (001) and Caixa SIGCB, wallet "RG" (104). Pure: no
// database, no widgets; money in integer cents. Refusals carry the Portuguese message untranslated
// (the caller translates it through qv::ui::lang).
namespace qv::boleto {

// The account that issues the titles (CONTACOBR), as the bank sees it.
struct Account {
    int bank = 0;          // compensation number: 1, 104, 237, 341
    QString agency;        // digits (4)
    QString agencyDigit;   // 1 character, may be empty
    QString account;       // digits, without its check digit
    QString accountDigit;  // 1 character, may be empty
    QString wallet;        // "06", "09", "175", "17", "RG"
    QString convenio;      // Banco do Brasil: the convênio (7); Caixa: the beneficiary code (6)
    QString companyCode;   // Bradesco: the company code of the file header (up to 20 digits)
    QString issuerName;
    QString issuerDocument;    // CPF or CNPJ, digits or formatted
    bool issuerPrints = true;  // the beneficiary prints and sends the slips (else the bank)
};

// The payer of a title.
struct Payer {
    QString name;
    QString document;  // CPF or CNPJ, digits or formatted; the kind follows the digit count
    QString address;
    QString number;
    QString district;
    QString city;
    QString state;
    QString zip;
    QString debitAgency;  // automatic debit (Bradesco, same bank only): agency and account
    QString debitAccount;
};

// One title: one instalment of a billing record.
struct Title {
    QString nossoNumero;     // the record's number (digits), left-padded into the bank's field
    QString documentNumber;  // the document number printed and sent
    QString control;         // the participant's own control (sent back in returns), up to 25
    QDate issueDate;
    QDate dueDate;
    Cents value = 0;
    QString especie;  // "DM", "DS", "RC", "NP", ... (unknown ones go as the bank's "others")
    QString instruction1, instruction2;  // two-digit instruction codes of the record
    Cents interestPerDay = 0;
    Cents discount = 0;
    QDate discountDate;
    Cents abatimento = 0;
    int finePercent100 = 0;  // fine in hundredths of a percent (2,00% = 200)
    Payer payer;
};

// A slip's bank data.
struct Slip {
    QString barcode;      // 44 digits
    QString line;         // "AAABC.CCCCX DDDDD.DDDDDY EEEEE.EEEEEZ K UUUUVVVVVVVVVV"
    QString freeField;    // 25 digits
    QString nossoNumero;  // as printed, with the bank's digit where it has one
    QString bankCode;     // "237-2"
    int factor = 0;
};

inline constexpr Cents kMaxBarcodeValue = 9999999999;  // 99 999 999,99

// Refusal texts (Portuguese, translated by the caller).
inline constexpr const char* kNotSupported =
    "Banco/carteira ainda não suportado para emissão de boletos";
inline constexpr const char* kValueTooHigh =
    "O valor do título é maior que 99.999.999,99, o limite do código de barras.";
inline constexpr const char* kValueNotPositive = "O valor do título deve ser maior que zero.";
inline constexpr const char* kDueOutOfRange =
    "A data de vencimento do título está fora do intervalo do código de barras.";
inline constexpr const char* kNumberTooLong =
    "O nosso número do título não cabe no campo do banco.";
inline constexpr const char* kAccountIncomplete =
    "A conta de cobrança não tem agência, conta ou convênio no formato do banco.";

// Whether the engine issues slips for this bank and wallet (the account's own data).
bool supported(const Account& account);
// Empty when the account can issue slips, else the refusal text.
QString accountRefusal(const Account& account);

// The bank code with its digit ("237-2", "001-9").
QString bankCodeWithDigit(int bank);
// The nosso número in the bank's field (without digit): 11 (237), 8 (341), 17 (001: convênio +
// complement), 17 (104: "14" + 15).
QString bankNossoNumero(const Account& account, const QString& recordNumber);
// Whether the record's number (its digits, leading zeros aside) fits the bank's field: 11 digits
// (237), 8 (341), 10 (001), 15 (104).
bool numberFits(int bank, const QString& recordNumber);
// The bank's digit of the nosso número ("P" possible for 237; empty for 001).
QString nossoNumeroDigit(const Account& account, const QString& recordNumber);
// The free field of 25 digits, or empty when the bank/wallet is not supported or a field does not
// fit.
QString freeField(const Account& account, const QString& recordNumber);
// The barcode from its parts (bank, factor, value, free field); the general digit computed.
QString barcode(int bank, int factor, Cents value, const QString& freeField25);
// The digitable line of a 44-digit barcode.
QString digitableLine(const QString& barcode44);

// The slip of a title, or the refusal text in `error`.
std::optional<Slip> makeSlip(const Account& account, const Title& title, QString* error);

}  // namespace qv::boleto
