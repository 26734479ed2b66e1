/*
 * Wraps dlopen and dlsym, logging every failure, so callers need only test for nullptr.
 */
#include "platform/system/LateLibrary.h"

#include <dlfcn.h>

#include <QtGlobal>

namespace qv::sys {

void* loadLibrary(const char* soname) {
    // RTLD_NOW resolves every symbol now, so a broken library fails here rather than at a later
    // call.
    void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) qWarning("%s cannot be loaded: %s", soname, dlerror());
    return h;
}

void* libraryFunction(void* handle, const char* name) {
    if (!handle) return nullptr;
    void* f = dlsym(handle, name);
    if (!f) qWarning("%s is missing", name);
    return f;
}

}  // namespace qv::sys
