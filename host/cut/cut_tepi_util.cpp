/*
 * Answers whether the device, the configuration and the instance options allow pipeline-register
 * features, classifies atoms and their terms, and turns location names into site ids. The feature
 * checks combine a compile pointer, a capability bit of the current device and, for some, a
 * configuration switch. Most then pass through one helper that lets HOST::answer settle the result
 * and journals it. The constraint class works on the device of its own part instead of the current
 * one, so its results do not follow a change of current device.
 */
#include "cut_tepi_util.h"
#include "acf.h"
#include "cfg.h"
#include "cdb_atom_netlist_sys.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "hdb_option.h"

namespace {

// A missing device or missing basic info counts as no support. The flag is checked for validity
// before it is read, so a device that does not define it also answers false.
bool device_has_tepi_routing()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr) return false;
    const DEV_BASIC_INFO* info = device->get_basic_info();
    return info->is_valid_bool_enum(DEV_BOOL_TEPI_ROUTING) && info->get_bool_data(DEV_BOOL_TEPI_ROUTING);
}

// Returns and journals what HOST::answer gives back, not the value passed in, so the journal
// agrees with what the caller sees. A negative arg is left out of the entry: check kind 0 is
// journaled, while the default -1 is not.
bool query(const char* name, bool value, int arg = -1)
{
    const bool result = HOST::answer(name, value);
    if (arg >= 0)
        HOST::journal(name, arg, result);
    else
        HOST::journal(name, result);
    return result;
}

} // namespace

// The check kind only reaches the journal; it does not alter the value computed here.
bool CUT_DEV_TEPI_UTIL::is_tepi_device(const CMP_FACADE* cmp, int check_kind)
{
    return query("CUT_DEV_TEPI_UTIL::is_tepi_device", cmp != nullptr && device_has_tepi_routing(), check_kind);
}

bool CUT_DEV_TEPI_UTIL::is_tepi_gid(uint32_t gid)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    // A routing element with a pipeline-register site, or the site itself
    // (where a pipeline register is placed).
    const DYGR_ROUTE_INFO* info = die ? die->get_route_info() : nullptr;
    // The reverse lookup runs only for placement ids, and a site counts only if it maps back to a
    // route. Without a device, die or route info the computed value is false.
    const bool tepi = info && (info->is_tepi_capable(gid) ||
                               (dev_is_placement_gid(gid) && info->get_tepi_route_gid(gid) != DEV_ILLEGAL_GLOBAL_ID));
    return HOST::answer("CUT_DEV_TEPI_UTIL::is_tepi_gid", tepi);
}

// The tests short-circuit, so the configuration switch is consulted only when there is a compile
// and the device has the routing.
bool CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(const CMP_FACADE* cmp)
{
    return query("CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled",
                 cmp != nullptr && device_has_tepi_routing() && cfg_is_on("host_plexa_retimer", true));
}

bool CUT_DEV_TEPI_UTIL::is_plexa_aware_optimize_timing_enabled(const CMP_FACADE* cmp)
{
    return query("CUT_DEV_TEPI_UTIL::is_plexa_aware_optimize_timing_enabled",
                 cmp != nullptr && device_has_tepi_routing() && cfg_is_on("host_plexa_aware_timing", true));
}

// Only the compile pointer is examined, not the device: a null one proposes state 1 to
// HOST::answer, any other state 0.
int CUT_DEV_TEPI_UTIL::get_plexa_retimer_state(const CMP_FACADE* cmp)
{
    // State 1 is "switched off by the user's settings"; the stand-in's
    // compile never switches it off (flippable).
    const bool off = HOST::answer("CUT_DEV_TEPI_UTIL::get_plexa_retimer_state", cmp == nullptr);
    HOST::journal("CUT_DEV_TEPI_UTIL::get_plexa_retimer_state", off ? 1 : 0);
    return off ? 1 : 0;
}

bool CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled(const CMP_FACADE*)
{
    return query("CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled", false);
}

bool CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled(const CMP_FACADE*)
{
    return query("CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled", false);
}

bool CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(const CMP_FACADE* cmp)
{
    return query("CUT_DEV_TEPI_UTIL::is_early_retiming_enabled",
                 cmp != nullptr && device_has_tepi_routing() && cfg_is_on("host_early_retiming", false));
}

// The netlist only has to exist here; its instances are searched in
// is_tepi_depopulation_enabled_by_instance.
bool CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist)
{
    return query("CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled", cmp != nullptr && netlist != nullptr &&
                                                                        device_has_tepi_routing() &&
                                                                        cfg_is_on("host_tepi_depopulation", true));
}

bool CUT_DEV_TEPI_UTIL::is_rfpar_enabled(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist)
{
    return query("CUT_DEV_TEPI_UTIL::is_rfpar_enabled",
                 cmp != nullptr && netlist != nullptr && device_has_tepi_routing() && cfg_is_on("host_rfpar", false));
}

bool CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist)
{
    // An instance asks for it with PLEXA_REGISTER_DEPOPULATION = 421.
    bool asked = false;
    // The device test comes first, so the netlist is not walked on devices without the routing.
    if (cmp != nullptr && netlist != nullptr && device_has_tepi_routing()) {
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const HDB_INSTANCE_NAME* name = atom->get_instance_name();
            const HDB_OPTION* o = name ? HDB_OPTION::get_option(name, PLEXA_REGISTER_DEPOPULATION, false) : nullptr;
            // The value type is tested before the enum is read, so an option holding another kind
            // of value is skipped. Atoms without an instance name are passed over as well.
            if (o != nullptr && o->get_value_type() == ACF_VALUE_TYPE_ENUMERATION && o->get_enum_value() == 421) {
                asked = true;
                // One asking instance settles the answer for the whole netlist, so the walk stops
                // there.
                break;
            }
        }
    }
    return query("CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance", asked);
}

bool CUT_ATOM_UTIL::is_tepi_marked_reg(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && atom->is_ff() && atom->get_mode() == DEV_PHYS_IMPL_TEPI;
}

// True only for the synchronous clear port; a null term or any other port type, an asynchronous
// clear included, gives false.
bool CUT_ATOM_UTIL::is_clear_iterm_sclear(const CDB_ATOM_ITERM* iterm)
{
    return iterm != nullptr && iterm->get_port_type() == DB_IPORT_SCLR;
}

bool CUT_ATOM_UTIL::is_iterm_clock(const CDB_ATOM_ITERM* iterm)
{
    return iterm != nullptr && iterm->get_port_type() == DB_IPORT_CLK;
}

bool CUT_ATOM_UTIL::must_be_in_periphery(const CDB_ATOM_NODE* atom) { return atom != nullptr && atom->is_peripheral(); }

bool CUT_ATOM_UTIL::is_periphery_ff(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && atom->is_ff() && atom->get_atom_mode() == DEV_PHYS_IMPL_IO_FF;
}

CUT_DEV_TEPI_CONSTRAINT_UTIL::CUT_DEV_TEPI_CONSTRAINT_UTIL(DEV_PART_ENUM part, bool quiet) : m_part(part), m_quiet(quiet) {}

// Returns DEV_ILLEGAL_GLOBAL_ID when the part has no device or die, when the text does not parse,
// or when it names a placement that maps to no route. Callers must test for that value before
// using the id.
uint32_t CUT_DEV_TEPI_CONSTRAINT_UTIL::translate_location_string_to_gid(const std::string& text) const
{
    uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
    const DEV_DEVICE* device = DMGR_UTILITY::get_device(m_part);
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    DEV_LOCATION location;
    // The location is filled in by parsing, so the id lookup has to wait until the parse has
    // succeeded.
    if (die && die->parse_location(text, location) != DEV_ELEMENT_INVALID) {
        const uint32_t named = die->get_gid(location);
        const DYGR_ROUTE_INFO* route = die->get_route_info();
        // A site answers as itself; a wire that carries a site answers as that site.
        if (dev_is_routing_gid(named)) gid = route->get_tepi_site_gid(named);
        else if (route->get_tepi_route_gid(named) != DEV_ILLEGAL_GLOBAL_ID) gid = named;
    }
    // Reached on failure too, so an unresolved name appears in the journal with the illegal id.
    HOST::journal("CUT_DEV_TEPI_CONSTRAINT_UTIL::translate_location_string_to_gid", text, gid);
    (void)m_quiet;
    return gid;
}
