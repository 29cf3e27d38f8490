#pragma once
// Whether the host keeps the design's routing as routing-element routing
// (CDB_RE_ROUTING trees on the atom terminals). On by default; a flow that
// hands the host its own routing-element networks to convert turns it off
// before the conversion. Process-wide.
//
// Journal: "CDB_RE_ROUTING_INI::use_cdb_re_routing(ANSWER)" (a flippable
// answer) and "CDB_RE_ROUTING_INI::set_use_cdb_re_routing(VALUE)".
#include "host_api.h"

class HOST_API CDB_RE_ROUTING_INI {
public:
    static bool use_cdb_re_routing();
    static void set_use_cdb_re_routing(bool value);
};
