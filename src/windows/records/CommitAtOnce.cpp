/*
 * Makes a record window's editors write their value into the record as soon as the clerk finishes
 * with them. commitsAtOnce ties one editor's FieldLink to that editor's finished signal through
 * onEdited, and the window-wide calls pass each matching child to it. A dynamic property marks an
 * editor already bound.
 */
#include "windows/records/CommitAtOnce.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

#include "data/CompErrors.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/FieldLink.h"
#include "windows/records/RecordEditors.h"

namespace qv::records {

void commitsAtOnce(QWidget* editor) {
    qv::widgets::DataAware* aware = editor ? qv::widgets::dataAware(editor) : nullptr;
    // Editors without a DataAware are skipped, and so are flagged ones, so a repeated call adds no
    // second connection.
    if (!aware || editor->property("commitsAtOnce").toBool()) return;
    editor->setProperty("commitsAtOnce", true);
    qv::widgets::FieldLink* link = &aware->link();
    // The totals engine runs on the field's change; a refusal was told where it was made.
    const auto commit = [link] {
        // An untouched edit writes nothing when left.
        if (!link->modified()) return;
        try {
            link->updateRecord();
        } catch (const qv::db::Abort&) {
        } catch (const qv::db::DbError& e) {
            // Conversion failures are not reported here. An OutOfRange is reported and then
            // reloaded.
            if (e.kind() != qv::db::ErrorKind::Conversion)
                qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
            // Beyond the field's limits: told once, the field's value back in the editor.
            if (e.kind() == qv::db::ErrorKind::OutOfRange) link->reload();
        } catch (const std::exception& e) {
            qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
        }
    };
    // The link is the connection's context, so the binding ends when the link is destroyed.
    onEdited(editor, link, commit);
}

void onEdited(QWidget* editor, QObject* context, const std::function<void()>& commit) {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        QObject::connect(combo, &QComboBox::currentIndexChanged, context, commit);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, context, commit);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        QObject::connect(edit, &QLineEdit::editingFinished, context, commit);
}

void choicesCommitAtOnce(QWidget* window) {
    if (!window) return;
    for (auto* box : window->findChildren<qv::records::TwwDBLookupCombo*>())
        commitsAtOnce(box->combo());
}

void editsCommitAtOnce(QWidget* window) {
    if (!window) return;
    // findChildren searches recursively, so nested editors are reached too. Those that are not
    // data-aware drop out inside commitsAtOnce.
    for (QWidget* editor : window->findChildren<QWidget*>()) commitsAtOnce(editor);
}

}  // namespace qv::records
