#pragma once

// The payment control window's list: which rows its filters select.

#include <QString>

#include "windows/search/SearchSql.h"

namespace qv::billing {

struct PaymentsFilter {
    bool pagos = false;  // paid in full; else pending (nothing or part paid)
    int mes = 0;         // 1-12; 0: the whole year
    int ano = 2000;
    QString estado;  // the clients' state; empty: every state
    bool cliente = false;
    QString codCliente;  // with cliente: that client's rows only
};
// The rows registered or due in the month (and year) asked, on the same date; in the order of
// their date in it (the registration date when it falls in it, else the due date), then of their
// key. That date is the result column kPaymentsOrder, given for the order only.
qv::search::Sql paymentsQuery(const PaymentsFilter& f);
inline constexpr const char* kPaymentsOrder = "DataPeriodo";
// What a billing record owes in cents: its total (ValorBoleto as typed) with the bank's figures
// of its stored payment rows (no key: none). The billing list's colours.
qint64 recordOwedCents(const QVariant& chaveBoleto, const QVariant& valorBoleto);
// The grid's calculated field of what a row received above what it owes ("A devolver", refundDue;
// null: nothing).
inline constexpr const char* kPaymentsRefund = "ADevolver";

}  // namespace qv::billing
