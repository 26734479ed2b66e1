/*
 * Keeps the run's one TDM in a file-local pointer, the same way TComponentes does. Construction
 * binds the rule groups and publishes Datasets as the module datasets. Destruction withdraws that
 * registration and retires the parts before clearing the pointer.
 */
#include "shell/TDM.h"

#include <QtGlobal>

#include "ui/ModuleDatasets.h"

namespace {
TDM* g_dm = nullptr;
}

TDM::TDM(QObject* parent) : QObject(parent) {
    Q_ASSERT(!g_dm);
    g_dm = this;
    setObjectName(QStringLiteral("DM"));
    BindRegisterRules();
    BindFinanceRules();
    BindBoardRules();
    BindFrontDeskRules();
    qv::ui::setModuleDatasets(&Datasets);
}

TDM::~TDM() {
    // Withdrawn only while the registration is still its own, so another registration is left as
    // it is.
    if (qv::ui::moduleDatasets() == &Datasets) qv::ui::setModuleDatasets(nullptr);
    // From here on no part is reachable: the parts go one by one.
    qv::Part<DMData>::retire();
    qv::Part<DMRegisters>::retire();
    qv::Part<DMNetwork>::retire();
    qv::Part<DMBoard>::retire();
    qv::Part<DMFinance>::retire();
    qv::Part<DMFrontDesk>::retire();
    qv::Part<DMReports>::retire();
    if (g_dm == this) g_dm = nullptr;
}

TDM& DM() {
    Q_ASSERT(g_dm);
    return *g_dm;
}

bool hasDM() {
    return g_dm != nullptr;
}
