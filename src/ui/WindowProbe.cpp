/*
 * Counts the windows open over the main window and tells whether the main window is active. Each
 * answer comes from the installed probe when that member is set, otherwise from Qt's top-level
 * widgets. The form count adds three to the other-window count, so only-permanent means none is
 * open.
 */
#include "ui/WindowProbe.h"

#include <QApplication>
#include <QWidget>

#include "ui/MainWindowLink.h"

namespace qv::ui {
namespace {

WindowProbe& installed() {
    // Function-local static: the one probe of the program, built on first use.
    static WindowProbe s;
    return s;
}

int countOtherWindows() {
    // Without a QApplication no widget exists, so no window counts.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    QWidget* main = qv::ui::mainWindow();
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isVisible()) continue;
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

bool mainWindowIsActive() {
    QWidget* main = qv::ui::mainWindow();
    return main && main->isVisible() && QApplication::activeWindow() == main;
}

}  // namespace

WindowProbe setWindowProbe(WindowProbe probe) {
    WindowProbe previous = installed();
    installed() = std::move(probe);
    return previous;
}

int otherWindowsOpen() {
    return installed().otherWindows ? installed().otherWindows() : countOtherWindows();
}

int formCount() {
    return 3 + otherWindowsOpen();
}

bool onlyPermanentForms() {
    return formCount() == 3;
}

bool mainWindowActive() {
    if (!qv::ui::mainWindow()) return false;
    return installed().mainWindowActive ? installed().mainWindowActive() : mainWindowIsActive();
}

}  // namespace qv::ui
