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
    if (g_comp == this) g_comp = nullptr;
}

TComponentes& Componentes() {
    Q_ASSERT(g_comp);
    return *g_comp;
}

bool hasComponentes() { return g_comp != nullptr; }
