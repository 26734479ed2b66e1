#pragma once

#include <QString>
#include <QVariant>

namespace qv::db {

class Dataset;

// The first record, in the dataset's order, whose text field starts with `text` in any case,
// found as locate finds a prefix (on a table read on demand: the source's range on the field's
// upper case, which an index on it serves; a dataset holding its rows looks at them), without
// moving the cursor or reading the rows before it. Returns the values of the result data fields
// (a QVariantList for several, as lookup does); null when no record matches.
QVariant lookupPrefix(const Dataset& ds, const QString& field, const QString& text,
                      const QString& resultFields);

}  // namespace qv::db
