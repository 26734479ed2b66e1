#include "shell/Principal.h"

#include <QGuiApplication>
#include <QIcon>

#include "shell/TComponentes.h"

THOTELJanelaMenuPrincipal::THOTELJanelaMenuPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("HOTELJanelaMenuPrincipal"));
    TComponentes& c = Componentes();
    setWindowIcon(c.StoredIcon(65));
    setWindowTitle(QStringLiteral("Quarvel - ") + c.CadastraLang(QGuiApplication::applicationDisplayName()));
    resize(1024, 700);
}

THOTELJanelaMenuPrincipal::~THOTELJanelaMenuPrincipal() = default;
