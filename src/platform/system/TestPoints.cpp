/*
 * Test hooks driven by environment variables that are read anew at every crossing. The in-process
 * hook runs on every crossing, but the atomic crossing counter advances only while at least one
 * variable is set. A point may kill the process, or stop it once per name, after printing a line
 * to the standard error.
 */
#include "platform/system/TestPoints.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace qv::sys {
namespace {

std::atomic<long> g_crossings{0};
std::function<void(const char*)> g_hook;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// True when the comma-separated `list` holds `item` whole.
bool listed(const char* list, const char* item) {
    const size_t len = std::strlen(item);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == len && std::strncmp(p, item, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

}  // namespace

void setTestPointHook(std::function<void(const char*)> hook) {
    g_hook = std::move(hook);
}

void testPoint(const char* name) {
    if (g_hook) g_hook(name);
    const char* killAt = env("QUARVEL_TEST_KILL_AT");
    const char* stopAt = env("QUARVEL_TEST_STOP_AT");
    const bool tell = env("QUARVEL_TEST_POINTS") != nullptr;
    if (!killAt && !stopAt && !tell) return;
    const long n = ++g_crossings;
    // "#3" kills at the third counted crossing. A non-numeric "#x" parses to 0, which never
    // matches, because n starts at 1.
    const bool kill = killAt && (killAt[0] == '#' ? std::strtol(killAt + 1, nullptr, 10) == n
                                                  : std::strcmp(killAt, name) == 0);
    // Each point named stops the process at its first crossing only.
    bool stop = false;
    // A kill wins: when the process is about to be killed, the stop list is not consulted.
    if (stopAt && !kill && listed(stopAt, name)) {
        static std::mutex guard;
        static std::set<std::string> stopped;
        const std::lock_guard<std::mutex> lock(guard);
        // insert reports true only the first time a name is added, so each listed point stops the
        // process once.
        stop = stopped.insert(name).second;
    }
    if (tell || kill || stop) {
        std::fprintf(stderr, "test point %ld %s%s\n", n, name,
                     kill   ? " killed"
                     : stop ? " stopped"
                            : "");
        // The line is flushed before the signal, because SIGKILL runs no cleanup and the test
        // reads this line.
        std::fflush(stderr);
    }
    if (kill) std::raise(SIGKILL);
    if (stop) std::raise(SIGSTOP);
}

bool testRefuses(const char* call) {
    const char* list = env("QUARVEL_TEST_REFUSE");
    return list && listed(list, call);
}

}  // namespace qv::sys
