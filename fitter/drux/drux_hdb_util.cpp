// Atom settings from per-instance assignments, and location assignments.
#include "h/drux_hdb_util.h"

#include "cga_interface.h"
#include "hdb_option.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

// Carries user assignments from the HDB option store to atoms, keyed by instance name. One path
// walks the netlist and writes mapped settings through the current CGA interface; a single success
// flag runs through the whole walk. The other path only reads: it hands back an atom's location
// assignment as raw text, which the placer parses against the die.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// One map's entries for one atom: read each assignment, and write it only
// while every earlier write succeeded.
template <ACF_VALUE_TYPE_ENUM TYPE, class PARAM, class WRITE>
void apply_map(const std::map<ACF_VARIABLE_TYPE_ENUM, PARAM>& map, const HDB_INSTANCE_NAME* iname, bool& result,
               WRITE write)
{
    for (const auto& entry : map) {
        const auto* option = HDB_DERIVED_OPTION<TYPE, ACF_VALUE_TYPE_NONE>::get_single_option(iname, entry.first, true);
        if (!option) continue;
        const auto& value = option->get_value();
        // The flag is the caller's, shared by all four maps and all atoms, so one failed write
        // ends writing for the rest of the netlist. Options are still looked up, and settings
        // already written stay in place.
        if (result) result = write(entry.second, value);
    }
}

} // namespace

namespace DRUX {
namespace HDB_UTIL {

const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_BOOL_DATA_ENUM> acf_to_cga_bool_map = {
    {ATOM_BOOLEAN_SETTING, CGA_BOOL_BYPASS}};
// An empty map makes its apply_map call loop zero times, so only the boolean entry above leads to
// a write. A pair added here takes effect without touching the walk.
const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_INT_DATA_ENUM> acf_to_cga_int_map;
const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_STRING_DATA_ENUM> acf_to_cga_string_map;
const std::map<ACF_VARIABLE_TYPE_ENUM, CGA_ENUM_DATA_ENUM> acf_to_cga_enum_map;

// False means at least one write failed; a netlist with no atoms or no matching assignments gives
// true.
bool apply_atom_settings(CDB_ATOM_NETLIST* netlist)
{
    CGA_INTERFACE* cga = cga_current_interface();
    INTERNAL_CHECK(cga != nullptr, "cga_interface", FITTER_MODULE_TAG);
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    bool result = true;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        INTERNAL_CHECK(atom != nullptr, "node", FITTER_MODULE_TAG);
        // Assignments are made on instance names: an atom the design left
        // unnamed (the design format allows it) carries none.
        const HDB_INSTANCE_NAME* iname = atom->get_instance_name();
        if (!iname) continue;
        apply_map<ACF_VALUE_TYPE_BOOLEAN>(acf_to_cga_bool_map, iname, result, [&](CGA_BOOL_DATA_ENUM p, bool v) {
            return cga->set_bool_data(atom, p, v);
        });
        apply_map<ACF_VALUE_TYPE_INTEGER>(acf_to_cga_int_map, iname, result, [&](CGA_INT_DATA_ENUM p, int v) {
            return cga->set_int_data(atom, p, v);
        });
        apply_map<ACF_VALUE_TYPE_STRING>(acf_to_cga_string_map, iname, result,
                                         [&](CGA_STRING_DATA_ENUM p, const std::string& v) {
                                             return cga->set_string_data(atom, p, v);
                                         });
        apply_map<ACF_VALUE_TYPE_ENUMERATION>(acf_to_cga_enum_map, iname, result, [&](CGA_ENUM_DATA_ENUM p, int16_t v) {
            return cga->set_enum_data(atom, p, v);
        });
    }
    return result;
}

// Empty covers both an unnamed atom and a named one without a location assignment; callers treat
// the two alike. Returned text may still name no location on the die.
std::optional<std::string> get_node_location_string(const CDB_ATOM_NODE* node)
{
    INTERNAL_CHECK(node != nullptr, "node", FITTER_MODULE_TAG);
    const HDB_INSTANCE_NAME* iname = node->get_instance_name();
    if (!iname) return std::nullopt;
    const HDB_OPTION* option = HDB_LOCATION_OPTION::get_option(iname, true);
    if (!option) return std::nullopt;
    return option->get_string_value();
}

} // namespace HDB_UTIL
} // namespace DRUX
