#include "platform/system/TestPoints.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <utility>

namespace qv::sys {
namespace {

std::atomic<long> g_crossings{0};
std::function<void(const char*)> g_hook;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

void setTestPointHook(std::function<void(const char*)> hook) {
    g_hook = std::move(hook);
}

void testPoint(const char* name) {
    if (g_hook) g_hook(name);
    const char* killAt = env("QUARVEL_TEST_KILL_AT");
    const bool tell = env("QUARVEL_TEST_POINTS") != nullptr;
    if (!killAt && !tell) return;
    const long n = ++g_crossings;
    const bool kill = killAt && (killAt[0] == '#' ? std::strtol(killAt + 1, nullptr, 10) == n
                                                  : std::strcmp(killAt, name) == 0);
    if (tell || kill) {
        std::fprintf(stderr, "test point %ld %s%s\n", n, name, kill ? " killed" : "");
        std::fflush(stderr);
    }
    if (kill) std::raise(SIGKILL);
}

bool testRefuses(const char* call) {
    const char* list = env("QUARVEL_TEST_REFUSE");
    if (!list) return false;
    const size_t len = std::strlen(call);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == len && std::strncmp(p, call, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

}  // namespace qv::sys
