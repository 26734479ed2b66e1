#pragma once

// Shared by the sources of the finance record rules (not for other code).

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"

namespace qv::finance::internal {

inline DMData& dm() {
    return qv::part<DMData>();
}
inline DMRegisters& regras() {
    return qv::part<DMRegisters>();
}

}  // namespace qv::finance::internal
