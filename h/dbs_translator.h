#pragma once
// Debug names of netlist codes: an atom's basic type and the kinds of its
// input and output ports ("LCELL_COMB", "DATAA", "COMBOUT"). A code that
// has no name answers null.
#include "cdb_atom_types.h"
#include "host_api.h"

class HOST_API DBS_TRANSLATOR {
public:
    static const char* get_debug_string_name(CDB_ATOM_BASIC_TYPE type);
    static const char* get_debug_string_name(DB_INPUT_PORT_TYPE type);
    static const char* get_debug_string_name(DB_OUTPUT_PORT_TYPE type);
};
