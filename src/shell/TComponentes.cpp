#include "shell/TComponentes.h"

#include <QtGlobal>

namespace {
TComponentes* g_comp = nullptr;
}

TComponentes::TComponentes(QObject* parent) : QObject(parent) {
    Q_ASSERT(!g_comp);
    g_comp = this;
    setObjectName(QStringLiteral("Componentes"));
    InicializaLangHook = [this] { InicializaLang(); };
}

TComponentes::~TComponentes() {
    // From here on no part is reachable: the parts go one by one.
    qv::Part<CompData>::retire();
    qv::Part<CompNetwork>::retire();
    qv::Part<CompErrors>::retire();
    qv::Part<CompSystem>::retire();
    qv::Part<CompSettings>::retire();
    qv::Part<CompFileStore>::retire();
    qv::Part<CompUi>::retire();
    qv::Part<CompWinLang>::retire();
    qv::Part<qv::ui::OperationGate>::retire();
    qv::Part<qv::ui::NamedWindows>::retire();
    qv::Part<CompRecords>::retire();
    qv::Part<CompSearch>::retire();
    qv::Part<CompRegisters>::retire();
    qv::Part<CompUtilities>::retire();
    qv::Part<CompFinance>::retire();
    qv::Part<CompFrontDesk>::retire();
    qv::Part<CompMultiRoom>::retire();
    qv::Part<CompReports>::retire();
    qv::Part<qv::data::DatabaseBackup>::retire();
    if (g_comp == this) g_comp = nullptr;
}

TComponentes& Componentes() {
    Q_ASSERT(g_comp);
    return *g_comp;
}

bool hasComponentes() {
    return g_comp != nullptr;
}
