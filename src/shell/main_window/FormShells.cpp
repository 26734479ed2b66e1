#include "shell/main_window/FormShells.h"

namespace qv::shell {

TWinPagtos::TWinPagtos(QWidget* parent)
    : TFormShell(QStringLiteral("TWinPagtos"), QSize(782, 545), true, parent) {}

TWinReCobr::TWinReCobr(QWidget* parent)
    : TFormShell(QStringLiteral("TWinReCobr"), QSize(270, 123), false, parent) {}

}  // namespace qv::shell
