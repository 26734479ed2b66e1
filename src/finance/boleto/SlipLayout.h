#pragma once

#include <QDate>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "finance/boleto/Boleto.h"

// The printed slip as data: the boxes of the payer's receipt ("Recibo do Pagador") and of the
// "Ficha de Compensação" in millimetres from the part's top left, each with its caption and
// value, and the barcode as Interleaved 2 of 5 bars. Pure; a painter draws it.
namespace qv::boleto {

// What a slip prints besides the bank data of its title.
struct SlipTexts {
    QString bankName;         // or the account's logo, drawn by the painter in its place
    QString beneficiary;      // name and CPF/CNPJ
    QString beneficiaryCode;  // agency / account or code, as the bank prints it
    QString wallet;
    QString paymentPlace;   // "Pagável em qualquer banco até o vencimento"
    QString demonstrativo;  // the receipt's statement
    QString instructions;   // the ficha's instructions to the cashier
};

struct SlipBox {
    QRectF mm;           // position and size in millimetres
    QString caption;     // printed small at the box's top left
    QString value;       // printed under it
    bool right = false;  // value aligned right (amounts, dates of the right column)
    bool large = false;  // the bank code and the digitable line
};

struct SlipPart {
    QString title;  // "Recibo do Pagador" or "Ficha de Compensação"
    double heightMm = 0;
    std::vector<SlipBox> boxes;
    QRectF barcodeMm;  // empty on the receipt
};

inline constexpr double kSlipWidthMm = 190;
inline constexpr double kNarrowBarMm = 0.254;
inline constexpr double kBarcodeHeightMm = 13;
inline constexpr double kQuietZoneMm = 5;

// The two parts of a title's slip.
SlipPart payerReceipt(const Account& account, const Title& title, const Slip& slip,
                      const SlipTexts& texts);
// `compact`: the carnê's ficha, 95 mm high (smaller instruction box) instead of 106.
SlipPart fichaDeCompensacao(const Account& account, const Title& title, const Slip& slip,
                            const SlipTexts& texts, bool compact = false);

// "CPF: 123.456.789-09" or "CNPJ: 11.222.333/0001-81" by the digit count.
QString documentLabel(const QString& document);

// Interleaved 2 of 5 of an even count of digits: the element widths in narrow units (1 narrow,
// 3 wide), bars and spaces alternating from the start pattern's first bar to the stop's last.
std::vector<int> interleaved2of5(const QString& digits);

}  // namespace qv::boleto
