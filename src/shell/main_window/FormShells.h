#pragma once

#include <QDialog>
#include <QSize>

#include "windows/forms/FormShell.h"

// The shells of the windows the shell keeps (the frame itself is windows/forms/FormShell.h).
namespace qv::shell {

using qv::windows::TFormShell;

// The payment control window (782 by 545, system menu and maximise button).
class TWinPagtos : public TFormShell {
    Q_OBJECT
public:
    explicit TWinPagtos(QWidget* parent = nullptr);
};

// The billing choice window (270 by 123, system menu only).
class TWinReCobr : public TFormShell {
    Q_OBJECT
public:
    explicit TWinReCobr(QWidget* parent = nullptr);
};

}  // namespace qv::shell
