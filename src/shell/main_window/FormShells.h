#pragma once

#include "windows/forms/FormShell.h"

// The shells the shell names (their frames are in windows/forms/FormShell.h).
namespace qv::shell {

using qv::windows::TFormShell;
using qv::windows::TWinPagtos;
using qv::windows::TWinReCobr;

}  // namespace qv::shell
