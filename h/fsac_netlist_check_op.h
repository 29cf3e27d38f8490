#pragma once
// The host's consistency check of the fitter's atom netlist: built with
// the environment, asked once. It runs the host's independent netlist
// check (every fanout points back at its source, chains are linked both
// ways, terms sit in their slots, ids map to atoms, black boxes agree
// with their boundary atoms, no input driven from another netlist) over
// the netlist and its child netlists, and checks that every atom's
// required input is driven, tied or marked as allowed to stay open: the
// input clock of a clock buffer or gate, the input of an IO buffer, the
// reference clock of a PLL.
//
// Journal and fault injection: "FSAC_NETLIST_CHECK_OP::netlist_is_ok".
#include <string>
#include "host_api.h"

class FITCC_ENV;

class HOST_API FSAC_NETLIST_CHECK_OP {
public:
    explicit FSAC_NETLIST_CHECK_OP(FITCC_ENV* env) : m_env(env) {}
    // False for an environment without a netlist, or an inconsistent one.
    bool netlist_is_ok();
    // What the last check found wrong, one line per problem.
    const std::string& get_problems() const { return m_problems; }

private:
    FITCC_ENV* m_env;
    std::string m_problems;
};
