#pragma once
// Per-atom project assignments for the scripted flow: the assignments that
// become atom parameters before placement, and an atom's location
// assignment for the placer.
#include <map>
#include <optional>
#include <string>
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"

namespace DRUX {
namespace HDB_UTIL {

// Which assignment variable feeds which atom parameter, one map per value
// type, each walked in ascending variable order. Only the boolean one has
// an entry: ATOM_BOOLEAN_SETTING (1204) becomes CGA_BOOL_BYPASS (5).
extern const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_BOOL_DATA_ENUM> acf_to_cga_bool_map;
extern const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_INT_DATA_ENUM> acf_to_cga_int_map;
extern const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_STRING_DATA_ENUM> acf_to_cga_string_map;
extern const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_ENUM_DATA_ENUM> acf_to_cga_enum_map;

// Copies every atom's assignments of the maps' variables into its
// parameters, atoms inside black boxes included. True when every write made
// succeeded; after the first failed write no further parameter is written
// (the walk still reads the rest), and the result is false.
bool apply_atom_settings(CDB_ATOM_NETLIST* netlist);

// The atom's location assignment as the design gives it, or nothing.
std::optional<std::string> get_node_location_string(const CDB_ATOM_NODE* node);

} // namespace HDB_UTIL
} // namespace DRUX
