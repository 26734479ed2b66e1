#pragma once

#include <QWidget>

#include "platform/db/DataSource.h"

namespace qv::widgets {

class DataAware;

// The editor a record window shows for a field (Field::editorKind()), bound to the field through
// the data source and named after the field. A lookup field gets a DbLookupCombo over its lookup
// dataset (with a data source of its own) writing the key field; a lookup without a usable
// definition gets a read-only DbEdit.
QWidget* createEditor(db::Field& field, db::DataSource* source, QWidget* parent = nullptr);

// The data-aware side of an editor made here; null for other widgets.
DataAware* dataAware(QWidget* editor);

}  // namespace qv::widgets
