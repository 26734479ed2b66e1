#include "platform/xls/XlsLibraries.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <mutex>

namespace qv::xls::detail {

namespace {

// Loaded for good: the library's global state lives as long as the program.
void* open(const char* soname) {
    void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) qWarning("%s cannot be loaded: %s", soname, dlerror());
    return h;
}

template <typename F>
bool resolve(void* handle, const char* name, F& f) {
    f = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    if (handle && !f) qWarning("%s is missing", name);
    return f != nullptr;
}

bool load(GsfLibrary& l) {
    // The GLib functions come through libgsf's own dependencies.
    void* h = open("libgsf-1.so.114");
    void (*init)() = nullptr;
    const bool all =
        resolve(h, "gsf_init", init) && resolve(h, "gsf_input_stdio_new", l.input_stdio_new) &&
        resolve(h, "gsf_infile_msole_new", l.infile_msole_new) &&
        resolve(h, "gsf_infile_child_by_name", l.infile_child_by_name) &&
        resolve(h, "gsf_input_size", l.input_size) && resolve(h, "gsf_input_read", l.input_read) &&
        resolve(h, "gsf_output_stdio_new_FILE", l.output_stdio_new_FILE) &&
        resolve(h, "gsf_outfile_msole_new", l.outfile_msole_new) &&
        resolve(h, "gsf_outfile_new_child", l.outfile_new_child) &&
        resolve(h, "gsf_output_write", l.output_write) &&
        resolve(h, "gsf_output_close", l.output_close) &&
        resolve(h, "gsf_output_is_closed", l.output_is_closed) &&
        resolve(h, "g_object_unref", l.object_unref) && resolve(h, "g_error_free", l.error_free);
    if (all) init();
    return all;
}

bool load(FreexlLibrary& l) {
    void* h = open("libfreexl.so.1");
    return resolve(h, "freexl_open", l.open) && resolve(h, "freexl_close", l.close) &&
           resolve(h, "freexl_get_info", l.get_info) &&
           resolve(h, "freexl_get_worksheet_name", l.get_worksheet_name) &&
           resolve(h, "freexl_select_active_worksheet", l.select_active_worksheet) &&
           resolve(h, "freexl_worksheet_dimensions", l.worksheet_dimensions) &&
           resolve(h, "freexl_get_cell_value", l.get_cell_value);
}

template <typename Library>
const Library* loaded() {
    static Library library{};
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [] { ok = load(library); });
    return ok ? &library : nullptr;
}

}  // namespace

const GsfLibrary* gsfLibrary() {
    return loaded<GsfLibrary>();
}

const FreexlLibrary* freexlLibrary() {
    return loaded<FreexlLibrary>();
}

}  // namespace qv::xls::detail
