#pragma once

// The values of one billing record or payment row ("Cobrança"): registration date, amount
// charged, due date, amount paid and payment date, and for a payment row its payment method.
// Plain widgets, no dataset: the caller reads the stored row, shows the dialog and saves what it
// answers through its own rules.

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "platform/widgets/TypedDialog.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;

namespace qv::search {

struct CobrancaValores {
    QDate registro;
    qint64 cobrado = 0;  // cents
    QDate vencimento;
    qint64 pago = 0;  // cents
    QDate pagamento;  // invalid: none
    QString metodo;   // payment method code (payment rows)
};

// The payment-date rule after OK: something paid without a date is paid today; nothing paid has
// no date. For a payment row, an amount charged of 0 with something paid takes the amount paid.
void applyPaymentDateRule(CobrancaValores& v, const QDate& today, bool paymentRow);

// Every way to OK first ends the editor being typed in (widgets::TypedDialog): a date refused
// keeps the dialog open.
class ValuesDialog : public qv::widgets::TypedDialog {
public:
    // `metodos`: code and name of each payment method; empty for a billing record (no method).
    ValuesDialog(const CobrancaValores& v, const QList<std::pair<QString, QString>>& metodos,
                 QWidget* parent = nullptr);
    CobrancaValores values() const;

    // Shown through the dialog host; the values on OK, nothing on Cancel.
    static std::optional<CobrancaValores> edit(const CobrancaValores& v,
                                               const QList<std::pair<QString, QString>>& metodos);

    QDateEdit* registro;
    QDoubleSpinBox* cobrado;
    QDateEdit* vencimento;
    QDoubleSpinBox* pago;
    QDateEdit* pagamento;
    QComboBox* metodo = nullptr;
};

}  // namespace qv::search
