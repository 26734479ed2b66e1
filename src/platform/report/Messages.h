#pragma once

#include <QString>
#include <optional>

#include "platform/dialogs/DialogHost.h"

// The report windows' messages, through the dialog host.
namespace qv::report {

// A message with an OK button; kind Warning ("Atenção"), Error ("Problema encontrado!") or
// Information ("Informação").
void notify(const QString& objectName, const QString& text, dlg::Icon icon = dlg::Icon::Warning);
// A question with Yes and No (and Cancel when asked for); the result code of the button pressed.
int ask(const QString& objectName, const QString& text, bool withCancel = false);
// A line of text typed by the user; nothing when cancelled or left empty.
std::optional<QString> askText(const QString& objectName, const QString& caption,
                               const QString& prompt);

}  // namespace qv::report
