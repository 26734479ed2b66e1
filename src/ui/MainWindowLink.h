#pragma once

#include <QList>
#include <optional>

class QMenu;
class QObject;
class QWidget;

// The main window as the layers below the shell see it: the window itself (switched off while a
// database step or the progress dialog runs), its close-now flag, the progress bar and the busy
// light of its status bar, and the few of its parts the layers below work with. The main window
// installs itself once it is built and removes itself as it goes; without it there is no window,
// nothing closes now and progress goes nowhere. Only the shell knows its widgets' names.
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
    // The whole window on or off, around a database step or the progress dialog: off, it takes
    // no input from the user.
    virtual void enableWindow(bool on) = 0;
    virtual bool windowEnabled() const { return true; }
    // The main menu's check item that resizes the record windows to the screen; none: nullopt.
    virtual std::optional<bool> resizesWindows() const { return std::nullopt; }
    // The room board's pop-up menu, offered on the rows of the stays' lookup too.
    virtual QMenu* roomPopupMenu() { return nullptr; }

    // What the window text capture and the language buttons work with.
    enum class Named {
        RefreshButton,          // rebuilds the room board
        LanguageButton,         // shows the language's flag
        LanguageRestoreButton,  // back to the default language; shown while it can be
        BillingMenu,            // the billing submenu, enabled with the billing rights
        BillingButton,          // issues a billing document
        BillingIssueItem,       // the billing menu's issue item, Portuguese only
        HintPanel,              // the status bar's hint line, starting with the caption
    };
    virtual QObject* named(Named which) {
        (void)which;
        return nullptr;
    }
    // Labels whose text and widgets whose hint the capture takes before its walk over the window.
    virtual QList<QObject*> retextedLabels() { return {}; }
    virtual QList<QObject*> retextedHints() { return {}; }
    // Containers of data the capture never reads (the room tiles, the maps, the charts' grids).
    virtual bool holdsData(const QObject* object) const {
        (void)object;
        return false;
    }
    // Pictures whose hint is re-texted wherever they sit.
    virtual bool hintedPicture(const QObject* object) const {
        (void)object;
        return false;
    }

protected:
    ~MainWindowLink() = default;
};

void setMainWindow(MainWindowLink* window);  // null: the main window is gone
MainWindowLink* mainWindowLink();
QWidget* mainWindow();  // the main window's widget (a parent, a geometry); null without one
bool hasMainWindow();
// Switches the main window on or off, when there is one.
void enableMainWindow(bool on);
// A part of the main window the layers below work with; null without one.
QObject* mainWindowNamed(MainWindowLink::Named which);
// Hides a floating panel of the main window, when there is one.
void hideMainPanel(MainWindowLink::Panel panel);

}  // namespace qv::ui
