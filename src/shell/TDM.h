#pragma once

#include <QObject>

#include "data/DMData.h"
#include "data/board/DMBoard.h"
#include "data/network/DMNetwork.h"
#include "data/registers/DMRegisters.h"
#include "finance/DMFinance.h"
#include "frontdesk/DMFrontDesk.h"
#include "reports/DMReports.h"

// The data module: the one database connection, every dataset and the record rules. One instance
// for the whole run; its members are declared by subsystem in the part classes above.
class TDM : public QObject,
            public DMData,
            public DMRegisters,
            public DMNetwork,
            public DMBoard,
            public DMFrontDesk,
            public DMFinance,
            public DMReports {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;
};

// The data module of this run. hasDM() is false before it is created and after it is destroyed.
TDM& DM();
bool hasDM();
