#pragma once
// Helpers of the simulator tests: a simulator that must build, atom
// parameters in one line, and loading a shared design.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_mac_model.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "sim/sim.h"
#include "support/test_support.h"

namespace SIM_TEST {

// A simulator of the netlist; the test fails (and it is null) when the
// simulator refuses the netlist.
inline std::unique_ptr<HOST::SIMULATOR> simulate(const CDB_ATOM_NETLIST& netlist)
{
    std::string error;
    std::unique_ptr<HOST::SIMULATOR> sim = HOST::SIMULATOR::create(netlist, error);
    EXPECT_TRUE(sim) << error;
    return sim;
}

// Why the simulator refuses a netlist ("" when it builds).
inline std::string refusal(const CDB_ATOM_NETLIST& netlist)
{
    std::string error;
    return HOST::SIMULATOR::create(netlist, error) ? std::string() : error;
}

inline void set_bool(CDB_ATOM_NODE* atom, uint32_t param, bool value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value ? 1 : 0;
    CDB_ATOM_MUTATOR::set_parameter(atom, CGA_PARAM_KIND::BOOL, param, &v);
}
inline void set_uint(CDB_ATOM_NODE* atom, uint32_t param, uint32_t value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(atom, CGA_PARAM_KIND::UINT, param, &v);
}

inline void set_enum(CDB_ATOM_NODE* atom, uint32_t param, int64_t value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(atom, CGA_PARAM_KIND::ENUM, param, &v);
}
// A multiply block in mode 2 (18x19 multipliers), nothing connected.
inline CDB_ATOM_NODE* mac(HOST::NETLIST_BUILDER& b, const std::string& name)
{
    CDB_ATOM_NODE* m = b.atom("mac", name);
    set_enum(m, CGA_ENUM_MAC_MODE, CDB_MAC_MODE_M18X18_FULL);
    return m;
}

inline CDB_ATOM_ITERM* in(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE type, uint16_t index = 0)
{
    return a->get_input_term_by_type(type, index);
}
inline CDB_ATOM_OTERM* out(CDB_ATOM_NODE* a, DB_OUTPUT_PORT_TYPE type, uint16_t index = 0)
{
    return a->get_output_term_by_type(type, index);
}

// A shared design, loaded; false (with the test failed) when it does not load.
inline bool load(const std::string& file, HOST::DESIGN_DATA& d)
{
    std::string error;
    const bool ok = HOST::read_design_file(TEST::design_path(file), d, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

} // namespace SIM_TEST
