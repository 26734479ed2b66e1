#pragma once

#include <QObject>

#include "data/CompData.h"
#include "data/CompErrors.h"
#include "data/network/CompNetwork.h"
#include "finance/CompFinance.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/multiroom/CompMultiRoom.h"
#include "reports/CompReports.h"
#include "shell/CompInicialConfig.h"
#include "shell/CompShell.h"
#include "shell/CompStart.h"
#include "shell/CompUsers.h"
#include "shell/images/CompImages.h"
#include "ui/CompFileStore.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/lang/CompWinLang.h"
#include "utilities/CompUtilities.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/CompSearch.h"

// The operations form: never shown; home of the actions, the shared dialogs, the settings, the
// file store and the translation data. One instance for the whole run, created first; its members
// are declared by subsystem in the part classes above.
class TComponentes : public QObject,
                     public CompData,
                     public CompRegisters,
                     public CompNetwork,
                     public CompSystem,
                     public CompUi,
                     public CompRecords,
                     public CompSearch,
                     public CompWinLang,
                     public CompShell,
                     public CompStart,
                     public CompInicialConfig,
                     public CompUsers,
                     public CompErrors,
                     public CompSettings,
                     public CompFileStore,
                     public CompFrontDesk,
                     public CompMultiRoom,
                     public CompFinance,
                     public CompReports,
                     public CompUtilities,
                     public CompImages {
    Q_OBJECT
public:
    explicit TComponentes(QObject* parent = nullptr);
    ~TComponentes() override;
};

// The operations form of this run. hasComponentes() is false before it exists and after it is gone.
TComponentes& Componentes();
bool hasComponentes();
