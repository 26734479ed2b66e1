#pragma once

#include <functional>

class QObject;
class QWidget;

namespace qv::records {

// An editor of a record window that writes what the clerk changes into the record at once (a
// combo when chosen, an edit when left), so that the field's change events (totals, a product's
// price, the figures a field derives) follow each change and are shown before Save; a refusal is
// told where it was made. Bound once however often a lent editor is shown again.
void commitsAtOnce(QWidget* editor);
// Runs `commit` in `context` when the clerk is done with an editor: a combo's choice, a spin
// box's or a line edit's edit left. Other editors are left alone.
void onEdited(QWidget* editor, QObject* context, const std::function<void()>& commit);
// The same for every lookup combo of a record window: the record holds the item chosen at once.
void choicesCommitAtOnce(QWidget* window);
// The same for every editor of a record window (RecordViewSpec::commitsAtOnce): a value typed
// into a field another one derives, after that one, is the value kept.
void editsCommitAtOnce(QWidget* window);

}  // namespace qv::records
