#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// Pieces shared by the dialogs the operations form builds at run time.
namespace qv::ui {

// The OK and Cancel buttons ("BtnOK", "BtnCancelar") with their translated captions and hints,
// added to row; OK is the default button and accepts, Cancel rejects. cancelHint is the Cancel
// button's hint as written ("Cancela o procedimento" or "Cancela a operação").
struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
OkCancel addOkCancel(QDialog& dialog, QBoxLayout* row,
                     const char* cancelHint = "Cancela o procedimento");
// Only OK.
QPushButton* addOk(QDialog& dialog, QBoxLayout* row);

}  // namespace qv::ui
