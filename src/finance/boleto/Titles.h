#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "finance/boleto/Boleto.h"

// From the billing tables to the engine: an account row (CONTACOBR) becomes the engine's Account,
// a billing record (COBRANCAS) its titles, one per instalment. Pure: the caller reads the rows
// (column name -> value) and passes them in.
namespace qv::boleto {

// The account of a CONTACOBR row. Agency "1234-5" or "12345" (digit fifth), account "1234567-8"
// or up to 8 characters with the digit ninth; `Emissor` 0 or null: the beneficiary prints.
Account accountFromRow(const QVariantMap& row);

// The due date of instalment `i` (1-based): the first due date moved by i-1 periods of the
// record's code ("1" a week, "2" fifteen days, "3" a month, "4" two, "5" three, "6" six months,
// "7" a year; other codes do not move it).
QDate instalmentDue(const QDate& first, const QString& periodo, int i);

// An amount of the tables (a money column, a float) in cents, rounded to the nearest cent.
Cents toCents(const QVariant& value);

// The instalments' values: the total split in `count`, the last taking what the division leaves,
// so that they add up to the total.
std::vector<Cents> splitInstalments(Cents total, int count);

// The titles of a COBRANCAS record, one per instalment (`NumRegCobr`, at least 1). `numbers` are
// the instalments' own nossos números in order; a record of one instalment may leave it empty and
// uses its `NossoNumero`. The first due date is `DataVencimento`, else `DataProc`, else `today`.
// Refused (text in `error`) when a carnê lacks a number per instalment.
std::optional<std::vector<Title>> titlesOfRecord(const QVariantMap& record, const Account& account,
                                                 const QStringList& numbers, const QDate& today,
                                                 QString* error);

// An instalment as its payment row holds it: its place among the record's instalments (1-based),
// its own number and due date (invalid: the record's date moved by its place), and what it still
// owes (its value with the bank's figures, less what it received).
struct Instalment {
    int index = 1;
    QString number;
    QDate due;
    Cents open = 0;
};

// What each title offers besides its value: the discount (from `DataDesc`) and the abatimento.
struct TitleOffer {
    Cents discount = 0;
    Cents abatimento = 0;
};

// The titles of the instalments given (those still owing, as the rows hold them), of a record of
// `count` instalments: each asks what its row still owes, on its own due date, with the offer.
// Refused (text in `error`) when an instalment of a carnê lacks its number.
std::optional<std::vector<Title>> titlesOfInstalments(const QVariantMap& record,
                                                      const Account& account,
                                                      const std::vector<Instalment>& instalments,
                                                      int count, const TitleOffer& offer,
                                                      const QDate& today, QString* error);

inline constexpr const char* kInstalmentsWithoutNumbers =
    "As parcelas deste carnê não têm cada uma o seu nosso número.";

}  // namespace qv::boleto
