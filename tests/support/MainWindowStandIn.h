#pragma once

#include <QMainWindow>
#include <map>
#include <vector>

#include "ui/MainWindowLink.h"

namespace qvtest {

// A window standing in for the main window while it exists: it answers the close-now flag it is
// given and the parts it is given, and records the progress, the busy light and the main buttons
// it is shown.
class MainWindowStandIn : public QMainWindow, public qv::ui::MainWindowLink {
public:
    MainWindowStandIn() { qv::ui::setMainWindow(this); }
    ~MainWindowStandIn() override {
        if (qv::ui::mainWindowLink() == this) qv::ui::setMainWindow(nullptr);
    }

    QWidget* widget() override { return this; }
    bool closeNow() const override { return closing; }
    void showProgress(int percent) override { progress.push_back(percent); }
    void showBusy(bool on) override { busy.push_back(on); }
    void switchMainButtons(bool on) override { buttons.push_back(on); }
    void enableWindow(bool on) override { setEnabled(on); }
    QObject* named(Named which) override {
        const auto it = parts.find(which);
        return it == parts.end() ? nullptr : it->second;
    }

    bool closing = false;
    std::vector<int> progress;
    std::vector<bool> busy;
    std::vector<bool> buttons;        // the main buttons switched off (false) and on (true)
    std::map<Named, QObject*> parts;  // what named() hands out
};

}  // namespace qvtest
