#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace qv::widgets {

// Every editor of dates, times and amounts the program makes is of one of these kinds, and each
// one enrols itself as it is made: counted, marked, and its doors other than the keys (the
// context menu's Paste, the X selection's middle click, a drop) led to putText, the same reading
// as Ctrl+V. A Qt date, time or decimal spin box that is none of them is a stray.
struct TypedKind {
    QString name;                            // the class
    std::function<QWidget*(QWidget*)> make;  // a new one, with that parent
};
const std::vector<TypedKind>& editorKinds();

// Called once by each such editor's constructor.
void enrolEditor(QWidget* editor, const char* kind);
// How many editors of `kind` were made so far.
int editorsMade(const QString& kind);
// The kind `editor` enrolled as; empty when it did not.
QString enrolledKind(const QWidget* editor);
// The date, time and decimal editors of `window` (its own widgets) that did not enrol: each
// named by its class and object name. A decimal spin box with a unit suffix (a measure in mm)
// is no amount and is not listed.
QStringList strayEditors(const QWidget& window);

// A text brought into `editor` by a paste, a drop or the X selection: read as a paste is read
// (a date or time typed character by character, an amount whole) and the edit ended at once; a
// refusal is told naming the field and the old value comes back whole. `whole`: the text takes
// the place of the whole value (a drop, the X selection), else it goes where the cursor is.
void putText(QWidget* editor, const QString& text, bool whole = false);
// The editor's context menu (the caller owns it): the line edit's own, its Paste leading to
// putText.
QMenu* editorMenu(QWidget* editor);

}  // namespace qv::widgets
