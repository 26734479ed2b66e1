/*
 * Counts the windows open over the permanent forms and tells whether the main window is active.
 * Each answer comes from the installed probe when it has that function, and otherwise from the
 * live QApplication state. The probe lives in one function-local static that SetSondaJanelas
 * swaps.
 */
#include "ui/Janelas.h"

#include <QApplication>
#include <QWidget>

#include "ui/MainWindowLink.h"

namespace qv::ui {
namespace {

TSondaJanelas& sonda() {
    static TSondaJanelas s;
    return s;
}

int contaOutrasJanelas() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    QWidget* principal = qv::ui::mainWindow();
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The main window and hidden windows are skipped. Without a QApplication, nothing is
        // counted at all.
        if (w == principal || !w->isVisible()) continue;
        switch (w->windowType()) {
            case Qt::Window:
            case Qt::Dialog:
            case Qt::Sheet:
                ++n;
                break;
            default:  // menus, hints, tool windows, splash screens
                break;
        }
    }
    return n;
}

bool principalEstaAtiva() {
    QWidget* principal = qv::ui::mainWindow();
    return principal && principal->isVisible() && QApplication::activeWindow() == principal;
}

}  // namespace

TSondaJanelas SetSondaJanelas(TSondaJanelas nova) {
    TSondaJanelas anterior = sonda();
    sonda() = std::move(nova);
    return anterior;
}

int OutrasJanelasAbertas() { return sonda().outrasJanelas ? sonda().outrasJanelas() : contaOutrasJanelas(); }

// Example: one open dialog gives 3 + 1 = 4, so SoFormasPermanentes is false.
int FormCount() { return 3 + OutrasJanelasAbertas(); }

bool SoFormasPermanentes() { return FormCount() == 3; }

bool PrincipalAtiva() {
    // Without a main window the answer is false, even when a probe would say otherwise.
    if (!qv::ui::mainWindow()) return false;
    return sonda().principalAtiva ? sonda().principalAtiva() : principalEstaAtiva();
}

}  // namespace qv::ui
