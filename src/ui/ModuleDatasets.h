#pragma once

namespace qv::db {
class DatasetRegistry;
}

// The datasets of the data module: their display labels follow the interface language and their
// amounts and dates follow the formats. The data module makes them known here while it exists.
namespace qv::ui {

void setModuleDatasets(qv::db::DatasetRegistry* datasets);  // null: the data module is gone
qv::db::DatasetRegistry* moduleDatasets();

}  // namespace qv::ui
