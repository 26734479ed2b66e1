/*
 * Holds the one installed main-window link in a function-local static and routes every query and
 * command through it, doing nothing or returning null when no window is installed.
 */
#include "ui/MainWindowLink.h"

#include <QPointer>
#include <QWidget>

namespace qv::ui {
namespace {

struct Installed {
    MainWindowLink* link = nullptr;
    QPointer<QWidget> widget;  // the link is dropped with its widget
};

Installed& installed() {
    static Installed i;
    return i;
}

}  // namespace

void setMainWindow(MainWindowLink* window) {
    installed().link = window;
    installed().widget = window ? window->widget() : nullptr;
}

MainWindowLink* mainWindowLink() {
    Installed& i = installed();
    // The QPointer turns null once the widget is destroyed, so a stale link is dropped even
    // without setMainWindow(nullptr).
    return i.widget ? i.link : nullptr;
}

QWidget* mainWindow() {
    return mainWindowLink() ? installed().widget.data() : nullptr;
}

bool hasMainWindow() {
    return mainWindowLink() != nullptr;
}

void enableMainWindow(bool on) {
    if (MainWindowLink* link = mainWindowLink()) link->enableWindow(on);
}

QObject* mainWindowNamed(MainWindowLink::Named which) {
    MainWindowLink* link = mainWindowLink();
    return link ? link->named(which) : nullptr;
}

void hideMainPanel(MainWindowLink::Panel panel) {
    if (MainWindowLink* link = mainWindowLink()) link->hidePanel(panel);
}

}  // namespace qv::ui
