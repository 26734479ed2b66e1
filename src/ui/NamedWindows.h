#pragma once

#include <QString>

#include "platform/system/Part.h"

// The lookup and record windows, run by name from the layers below the windows (a rule that needs
// the user to pick a record), and the labels they show. The operations form implements it
// (CompRecords).
namespace qv::ui {

class NamedWindows : public qv::Part<NamedWindows> {
public:
    // Runs a lookup window (BuscCateg, ...) over its dataset, which must be open; on OK the
    // dataset stays on the chosen record and the answer is true.
    virtual bool ExecuteLookup(const QString& name) = 0;
    // Runs a record window over its data source; returns the dialog's result.
    virtual int ExecuteRecordView(const QString& name) = 0;
    // The label a record window shows for a column of a table (untranslated); empty when none does.
    virtual QString RotuloJanela(const QString& tabela, const QString& campo) = 0;

protected:
    NamedWindows() : Part(this) {}
    virtual ~NamedWindows() = default;
};

}  // namespace qv::ui
