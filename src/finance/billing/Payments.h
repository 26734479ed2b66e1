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
// The rows registered or due in the month (and year) asked, on the same date; in key order.
qv::search::Sql paymentsQuery(const PaymentsFilter& f);

}  // namespace qv::billing
