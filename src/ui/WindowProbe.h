#pragma once

#include <functional>

// How many windows are open and whether the main window is the active one. The program has three
// permanent forms (the operations form, the report form and the main window); any other window
// open (a record window, a message, the progress dialog) sits over the board. Tests replace the
// probe, since window activation is not deterministic under the offscreen platform.
namespace qv::ui {

struct WindowProbe {
    std::function<int()> otherWindows;       // windows open besides the three permanent forms
    std::function<bool()> mainWindowActive;  // the main window is the active window
};

// Replaces the probe (an empty member keeps the real one for that answer); returns the previous.
WindowProbe setWindowProbe(WindowProbe probe);

// The visible top-level windows other than the main window, its menus and its hints.
int otherWindowsOpen();
// The count of forms: the three permanent forms plus the windows open over them.
int formCount();
// Exactly the three permanent forms are open: no window stands over the main window.
bool onlyPermanentForms();
// The main window exists and is the active window.
bool mainWindowActive();

}  // namespace qv::ui
