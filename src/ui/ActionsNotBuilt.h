#pragma once

#include <QStringList>

// The actions asked for by name (CompUi::AcaoDisponivel, ExecutaAcao) whose flows are not built
// yet: nobody registers them (CompUi::RegistraAcao), so the buttons and options bound to them
// stay disabled or do nothing. A flow that comes moves its names from this list to its
// registration; a test compares the list with the registrations and with the names asked for.
namespace qv::ui {

const QStringList& actionsNotBuilt();

// Every name asked for since the program started, in the order first asked.
QStringList actionsAskedFor();
void noteActionAsked(const QString& name);

}  // namespace qv::ui
