#include "shell/TDM.h"

#include <QtGlobal>

namespace {
TDM* g_dm = nullptr;
}

TDM::TDM(QObject* parent) : QObject(parent) {
    Q_ASSERT(!g_dm);
    g_dm = this;
    setObjectName(QStringLiteral("DM"));
    BindRegisterRules();
    BindBoardRules();
}

TDM::~TDM() {
    if (g_dm == this) g_dm = nullptr;
}

TDM& DM() {
    Q_ASSERT(g_dm);
    return *g_dm;
}

bool hasDM() { return g_dm != nullptr; }
