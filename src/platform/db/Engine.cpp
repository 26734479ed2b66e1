#include "platform/db/Engine.h"

#include <sqlite3.h>

#include <mutex>

namespace qv::db::internal {

bool prepareEngine() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused once started: harmless
        started = sqlite3_initialize() == SQLITE_OK;
    });
    return started;
}

int connectionFlags(bool readOnly, bool create) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    return flags | SQLITE_OPEN_NOMUTEX;
}

}  // namespace qv::db::internal
