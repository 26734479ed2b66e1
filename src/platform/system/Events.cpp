/*
 * Defines the "quarvel.events" category, silent below warnings by default.
 */
#include "platform/system/Events.h"

namespace qv::sys {
Q_LOGGING_CATEGORY(eventsCategory, "quarvel.events", QtWarningMsg)

const QLoggingCategory& events() {
    return eventsCategory();
}
}  // namespace qv::sys
