#pragma once

#include <QString>
#include <functional>

class QWidget;

// The texts the data-aware editors show pass through the translation call the program installs;
// without one they show as written (in Portuguese).
namespace qv::widgets {

using Translator = std::function<QString(const QString&)>;
// Installs the translation call; returns the one it replaces.
Translator setTranslator(Translator translator);
QString translated(const QString& text);

// The name a window shows for an editor, as the clerk reads it there (already in the user's
// language): the text of the label whose buddy is the editor or holds it, else the title of the
// grid column whose cell it edits; without its accelerator and its closing colon or dots. Empty
// when the window names it nowhere.
QString shownLabel(const QWidget* editor);
// A label's text as a name: "&Data/Saída.:" gives "Data/Saída".
QString labelAsName(const QString& text);

}  // namespace qv::widgets
