/*
 * Holds the data module's dataset registry in one function-local static pointer, null until set or
 * once cleared.
 */
#include "ui/ModuleDatasets.h"

namespace qv::ui {
namespace {

qv::db::DatasetRegistry*& registry() {
    static qv::db::DatasetRegistry* r = nullptr;
    return r;
}

}  // namespace

void setModuleDatasets(qv::db::DatasetRegistry* datasets) {
    registry() = datasets;
}

qv::db::DatasetRegistry* moduleDatasets() {
    return registry();
}

}  // namespace qv::ui
