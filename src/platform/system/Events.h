#pragma once

#include <QLoggingCategory>

// What the program shows and finds, told on the standard error for whoever watches a running
// program (its tests run it as a process of its own): every message and modal window, the
// start-up check of the database file, the backups. Silent unless switched on, e.g.
// QT_LOGGING_RULES="quarvel.events.info=true".
namespace qv::sys {
const QLoggingCategory& events();
}  // namespace qv::sys
