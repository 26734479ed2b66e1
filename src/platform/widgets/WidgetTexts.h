#pragma once

#include <QString>
#include <functional>

// The texts the data-aware editors show pass through the translation call the program installs;
// without one they show as written (in Portuguese).
namespace qv::widgets {

using Translator = std::function<QString(const QString&)>;
// Installs the translation call; returns the one it replaces.
Translator setTranslator(Translator translator);
QString translated(const QString& text);

}  // namespace qv::widgets
