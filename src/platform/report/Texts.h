#pragma once

#include <QString>
#include <functional>

namespace qv::report {

// The texts the report windows show are written in Portuguese and pass through the program's
// translation call, installed with setTranslator; without one they show as written.
QString tr(const char* portuguese);

using Translator = std::function<QString(const QString&)>;
// Installs the translation call (empty: none); returns the one it replaces.
Translator setTranslator(Translator translator);

}  // namespace qv::report
