#include "platform/db/Engine.h"

#include <sqlite3.h>

#include <mutex>

namespace qv::db::internal {

void prepareEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused once started: harmless
        sqlite3_initialize();
    });
}

int connectionFlags(bool readOnly, bool create) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    return flags | SQLITE_OPEN_NOMUTEX;
}

}  // namespace qv::db::internal
