#pragma once

#include <QString>

#include "platform/db/Dataset.h"
#include "platform/report/Designer.h"
#include "platform/report/Model.h"
#include "reports/CompReports.h"

// What the operations form keeps while a designer is open: the layout as it was opened or
// saved last (what the report keeps when the changes after it are not saved).
struct CompReports::State {
    qv::report::Layout limpa;
    QString arquivoLimpo;
    qv::report::Designer* persAberto = nullptr;  // the free designer, while it is open
    qv::db::Dataset* filtro = nullptr;           // the data set of "Filtrar registros"
};
