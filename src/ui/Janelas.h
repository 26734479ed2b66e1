#pragma once

#include <functional>

// How many windows are open and whether the main window is the active one. The program has three
// permanent forms (the operations form, the report form and the main window); any other window
// open (a record window, a message, the progress dialog) sits over the board. Tests replace the
// probe, since window activation is not deterministic under the offscreen platform.
namespace qv::ui {

struct TSondaJanelas {
    std::function<int()> outrasJanelas;     // windows open besides the three permanent forms
    std::function<bool()> principalAtiva;   // the main window is the active window
};

// Replaces the probe (an empty member keeps the real one for that answer); returns the previous.
TSondaJanelas SetSondaJanelas(TSondaJanelas sonda);

// The visible top-level windows other than the main window, its menus and its hints.
int OutrasJanelasAbertas();
// The count of forms: the three permanent forms plus the windows open over them.
int FormCount();
// Exactly the three permanent forms are open: no window stands over the main window.
bool SoFormasPermanentes();
// The main window exists and is the active window.
bool PrincipalAtiva();

}  // namespace qv::ui
