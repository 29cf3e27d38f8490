// The check of the design's location assignments against the device:
// each NODE_LOCATION must name a placement site, and no two atoms may be
// assigned one site.
#include <map>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "cut_util.h"
#include "dev_device.h"
#include "dev_location.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "hdb_option.h"
#include "msg_base.h"

// The entry is only tested for null; the atoms come from the current environment's netlist. A null
// entry fails the check, while a missing netlist leaves nothing to count as bad.
bool CUT_UTIL::validate_location_assignments(CDB_CHIP_DB_ENTRY* entry)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    int bad = 0;
    if (entry != nullptr && netlist != nullptr) {
        std::map<uint32_t, std::string> taken; // site -> the atom assigned to it
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const std::string name = atom->get_string_hpath();
            const HDB_OPTION* o = HDB_LOCATION_OPTION::get_option(name, true);
            // Atoms without a location assignment are free to go anywhere and are not counted.
            if (o == nullptr) continue;
            const std::string& text = o->get_value_str();
            DEV_LOCATION loc;
            // Without a die the element stays invalid, so each assignment counts as bad. That also
            // protects the next line, which uses the die only after a successful parse.
            const DEV_ELEMENT_ENUM e = die ? die->parse_location(text, loc) : DEV_ELEMENT_INVALID;
            const uint32_t gid = e != DEV_ELEMENT_INVALID ? die->get_gid(loc) : DEV_ILLEGAL_GLOBAL_ID;
            // Routing ids share the number space with placement sites, so an id can be legal and
            // still name no place for an atom.
            if (gid == DEV_ILLEGAL_GLOBAL_ID || dev_is_routing_gid(gid)) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "Location assignment %s of %s names no placement site of the device",
                                text.c_str(), name.c_str());
                ++bad;
                continue;
            }
            // emplace keeps the first atom on a site. If three atoms are assigned to one site, bad
            // rises by 2 and both messages name the first atom.
            auto ins = taken.emplace(gid, name);
            if (!ins.second) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "Location assignment %s of %s is also assigned to %s", text.c_str(),
                                name.c_str(), ins.first->second.c_str());
                ++bad;
            }
        }
    }
    const bool ok = HOST::verdict("CUT_UTIL::validate_location_assignments", entry != nullptr && bad == 0);
    HOST::journal("CUT_UTIL::validate_location_assignments", bad, ok);
    return ok;
}
