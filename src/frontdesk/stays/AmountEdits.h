#pragma once

#include <QString>
#include <array>

#include "frontdesk/stays/StayTotals.h"

// The amount edits of the check-in, check-out and reservation windows: the charge totals of the
// record, each opening the lines behind it. The surcharge/discount, pending and advance totals
// may be typed while the record has at most one line of their kind; the consumption and calls
// totals always come from their lines.
namespace qv::frontdesk {

// The lines behind a total; the text is the kind the amount buttons pass.
enum class LineKind { Consumo, Ligacoes, DescAcres, Pendencias, Adiantamento };

struct AmountEditDef {
    int number;  // EditValor<number>
    StayTwin twin;
    StayField field;
    LineKind kind;
};

inline constexpr std::array<AmountEditDef, 13> kAmountEdits{{
    {77, StayTwin::Entrada, StayField::TotalBar, LineKind::Consumo},
    {76, StayTwin::Entrada, StayField::TotalLigacao, LineKind::Ligacoes},
    {73, StayTwin::Entrada, StayField::DescAcrescGeral, LineKind::DescAcres},
    {130, StayTwin::Entrada, StayField::PagPend, LineKind::Pendencias},
    {131, StayTwin::Entrada, StayField::PagAdiant, LineKind::Adiantamento},
    {31, StayTwin::Fechamento, StayField::TotalBar, LineKind::Consumo},
    {32, StayTwin::Fechamento, StayField::TotalLigacao, LineKind::Ligacoes},
    {34, StayTwin::Fechamento, StayField::DescAcrescGeral, LineKind::DescAcres},
    {132, StayTwin::Fechamento, StayField::PagPend, LineKind::Pendencias},
    {133, StayTwin::Fechamento, StayField::PagAdiant, LineKind::Adiantamento},
    {85, StayTwin::Reserva, StayField::DescAcrescGeral, LineKind::DescAcres},
    {128, StayTwin::Reserva, StayField::PagPend, LineKind::Pendencias},
    {129, StayTwin::Reserva, StayField::PagAdiant, LineKind::Adiantamento},
}};

constexpr const AmountEditDef* amountEdit(int number) {
    for (const AmountEditDef& d : kAmountEdits)
        if (d.number == number) return &d;
    return nullptr;
}
constexpr const AmountEditDef* amountEdit(StayTwin twin, LineKind kind) {
    for (const AmountEditDef& d : kAmountEdits)
        if (d.twin == twin && d.kind == kind) return &d;
    return nullptr;
}
// A total the user may type while its record has at most one line of the kind.
constexpr bool typedTotal(LineKind kind) {
    return kind == LineKind::DescAcres || kind == LineKind::Pendencias ||
           kind == LineKind::Adiantamento;
}

// "Consumo", "Ligações", "DescAcres", "Pendencias", "Adiantamento".
QString kindText(LineKind kind);

// The filters of the pending and the advance lines (PAGPEND.PAGO: an empty PAGO is pending).
inline const QString kPendingFilter = QStringLiteral("COALESCE(PAGO, 0) <> 1");
inline const QString kAdvanceFilter = QStringLiteral("PAGO = 1");

}  // namespace qv::frontdesk
