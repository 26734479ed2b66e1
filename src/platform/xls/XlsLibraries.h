#pragma once

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

// libgsf and libfreexl are loaded at the first workbook read or written, not with the program:
// a start (the dictionary comes from its cache) and most working days never need them.
namespace qv::xls::detail {

struct GsfLibrary {
    decltype(&::gsf_input_stdio_new) input_stdio_new;
    decltype(&::gsf_infile_msole_new) infile_msole_new;
    decltype(&::gsf_infile_child_by_name) infile_child_by_name;
    decltype(&::gsf_input_size) input_size;
    decltype(&::gsf_input_read) input_read;
    decltype(&::gsf_output_stdio_new_FILE) output_stdio_new_FILE;
    decltype(&::gsf_outfile_msole_new) outfile_msole_new;
    decltype(&::gsf_outfile_new_child) outfile_new_child;
    decltype(&::gsf_output_write) output_write;
    decltype(&::gsf_output_close) output_close;
    decltype(&::gsf_output_is_closed) output_is_closed;
    decltype(&::g_object_unref) object_unref;
    decltype(&::g_error_free) error_free;
};

struct FreexlLibrary {
    decltype(&::freexl_open) open;
    decltype(&::freexl_close) close;
    decltype(&::freexl_get_info) get_info;
    decltype(&::freexl_get_worksheet_name) get_worksheet_name;
    decltype(&::freexl_select_active_worksheet) select_active_worksheet;
    decltype(&::freexl_worksheet_dimensions) worksheet_dimensions;
    decltype(&::freexl_get_cell_value) get_cell_value;
};

// The libraries, loaded (and libgsf started) once; nullptr when they cannot be (logged).
const GsfLibrary* gsfLibrary();
const FreexlLibrary* freexlLibrary();

}  // namespace qv::xls::detail
