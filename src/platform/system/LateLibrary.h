#pragma once

#include <mutex>

// Libraries loaded at their first use rather than with the program: the start goes without them
// and the libraries they bring. Loaded for good, their global state living as long as the program.
namespace qv::sys {

// The library of that soname, or nullptr (the reason logged).
void* loadLibrary(const char* soname);
// The function called name in the library (null handle: none); nullptr when missing (logged).
void* libraryFunction(void* handle, const char* name);

template <typename F>
bool resolveFunction(void* handle, const char* name, F& f) {
    f = reinterpret_cast<F>(libraryFunction(handle, name));
    return f != nullptr;
}

// The table of functions that load fills, filled once; nullptr when load fails.
template <typename Library, typename Load>
const Library* loadedOnce(Load load) {
    static Library library{};
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [&] { ok = load(library); });
    return ok ? &library : nullptr;
}

}  // namespace qv::sys
