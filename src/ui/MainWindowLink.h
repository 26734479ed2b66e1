#pragma once

class QWidget;

// The main window as the layers below the shell see it: the window itself (disabled while a
// database step or the progress dialog runs), its close-now flag, the progress bar and the busy
// light of its status bar. The main window installs itself once it is built and removes itself
// as it goes; without it there is no window, nothing closes now and progress goes nowhere.
namespace qv::ui {

class MainWindowLink {
public:
    virtual QWidget* widget() = 0;
    // THOTELJanelaMenuPrincipal.FecharAgora: the program is closing now.
    virtual bool closeNow() const = 0;
    // The progress bar of the status bar's first panel, 0 to 100; 0 hides it.
    virtual void showProgress(int percent) = 0;
    // The status bar's busy light, on while the progress dialog is up.
    virtual void showBusy(bool busy) = 0;
    // THOTELJanelaMenuPrincipal.LigaDesligaBotoes: the main buttons off before an operation, on
    // again (as the user's rights allow) after it.
    virtual void switchMainButtons(bool on) { (void)on; }
    // The floating panels of the main button bar: the calls panel (PanelLigacoes) and the room
    // panel (PanelQuartos), hidden by the charge commands and by the stock window.
    enum class Panel { Calls, Rooms };
    virtual void hidePanel(Panel panel) { (void)panel; }

protected:
    ~MainWindowLink() = default;
};

void setMainWindow(MainWindowLink* window);  // null: the main window is gone
MainWindowLink* mainWindowLink();
QWidget* mainWindow();  // the main window's widget; null without one
// Hides a floating panel of the main window, when there is one.
void hideMainPanel(MainWindowLink::Panel panel);

}  // namespace qv::ui
