// The periphery placement flow's steps around register packing. The
// stand-in's periphery pre-placement is a check: every IO pad of the
// netlist can have a legal pad site (its location assignment names a pad
// site no other pad takes, and the unassigned pads fit in the sites left).
// It then chooses a placement region for each periphery group, asking the
// installed estimators how many DSP and RAM sites the group needs.
#include "pcc_periph_flow.h"
#include <list>
#include <map>
#include <set>
#include "cclk/cclk_host.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg/msg_host.h"
#include "pflow_env.h"

namespace {

// Something to work on: the live environment and its netlist.
bool has_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env != nullptr && env->get_atom_netlist() != nullptr;
}

bool step(const char* name)
{
    const bool result = HOST::verdict(name, has_netlist());
    HOST::journal(name, result);
    return result;
}

// Whether every IO pad has a legal site; the first problem is posted.
bool io_pads_have_sites()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return false;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    FITCC_DESIGN* design = env->get_design();
    std::set<uint32_t> taken;
    std::size_t unassigned = 0;
    for (CDB_ATOM_NODE* a : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_pin()) continue;
        FMAIN_LOCATION_CONSTRAINT lc;
        const FMAIN_LOCKED_CONSTRAINT* locked =
            design && design->get_atom_location_constraint(a->get_id(), lc) ? lc.get_locked_constraint() : nullptr;
        if (!locked) {
            ++unassigned;
            continue;
        }
        const uint32_t site = place.get_top_level_block_gid(locked->get_gid());
        const DYGR_PLACE_BLOCK* b = place.get_place_block(site);
        if (!b || b->get_element_enum() != DEV_ELEMENT_IO_PAD) {
            HOST::msg_post_text(MSG_POST_TYPE_ERROR, "IO pin " + a->get_string_hpath() +
                                                         " is assigned to a location that is no IO pad site");
            return false;
        }
        if (!taken.insert(site).second) {
            HOST::msg_post_text(MSG_POST_TYPE_ERROR, "IO pin " + a->get_string_hpath() + " is assigned to " +
                                                         b->get_name() + ", which another pin takes");
            return false;
        }
    }
    const std::size_t sites = place.get_gids_of_type(DEV_ELEMENT_IO_PAD).size();
    if (taken.size() + unassigned > sites) {
        HOST::msg_post_text(MSG_POST_TYPE_ERROR, "The design has " + std::to_string(taken.size() + unassigned) +
                                                     " IO pins, more than the part's " + std::to_string(sites) +
                                                     " IO pad sites");
        return false;
    }
    return true;
}

// A periphery group: the IO atoms of the pins assigned to one IO bank and
// the DSP and RAM atoms they connect to directly.
struct PERIPHERY_GROUP {
    int sector = -1;                  // the bank's clock sector
    std::list<CDB_ATOM_NODE*> atoms;  // IO atoms first, then DSP and RAM atoms
    bool has_blocks = false;          // a DSP or RAM atom is among them
};

// Atoms one net away from `atom`, either way.
std::vector<CDB_ATOM_NODE*> neighbours(const CDB_ATOM_NODE* atom)
{
    std::vector<CDB_ATOM_NODE*> out;
    for (const CDB_ATOM_ITERM* i : atom->citerms())
        if (i->has_source()) out.push_back(i->get_source(CDB_TRAVERSE::FLATTEN)->get_my_node());
    for (const CDB_ATOM_OTERM* o : atom->coterms())
        for (const CDB_ATOM_ITERM* f : o->cfanout(CDB_TRAVERSE::FLATTEN)) out.push_back(f->get_my_node());
    return out;
}

bool is_io_atom(const CDB_ATOM_NODE* a) { return a->is_pin() || a->is_io_ibuf() || a->is_io_obuf(); }

// The groups of the IO banks that assigned pins use, by bank name.
std::map<std::string, PERIPHERY_GROUP> periphery_groups(const DYGR_PLACE_INFO& place)
{
    std::map<std::string, PERIPHERY_GROUP> groups;
    FITCC_ENV* env = FITCC_ENV::s_env;
    FITCC_DESIGN* design = env->get_design();
    const DYGR_CLOCK_REGION_INFO* regions = place.get_clock_region_info();
    if (!design) return groups;
    for (CDB_ATOM_NODE* pad : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!pad->is_pin()) continue;
        FMAIN_LOCATION_CONSTRAINT lc;
        const FMAIN_LOCKED_CONSTRAINT* locked =
            design->get_atom_location_constraint(pad->get_id(), lc) ? lc.get_locked_constraint() : nullptr;
        HOST::CCLK_GROUP bank;
        if (!locked || !HOST::cclk_group_of_site(locked->get_gid(), bank)) continue;
        PERIPHERY_GROUP& g = groups[bank.name];
        const DYGR_PLACE_BLOCK* site = place.get_place_block(place.get_top_level_block_gid(locked->get_gid()));
        g.sector = regions && site ? regions->get_sector_of(site->get_x(), site->get_y()) : -1;
        g.atoms.push_back(pad);
        for (CDB_ATOM_NODE* n : neighbours(pad))
            if (n->is_io_ibuf() || n->is_io_obuf()) g.atoms.push_back(n);
    }
    // A DSP or RAM atom joins the first group (by bank name) it is tied to.
    std::set<const CDB_ATOM_NODE*> taken;
    for (auto& [bank, g] : groups) {
        std::vector<CDB_ATOM_NODE*> blocks;
        for (const CDB_ATOM_NODE* io : g.atoms) {
            if (!is_io_atom(io)) continue;
            for (CDB_ATOM_NODE* n : neighbours(io))
                if ((n->is_mac() || n->is_ram()) && taken.insert(n).second) blocks.push_back(n);
        }
        g.atoms.insert(g.atoms.end(), blocks.begin(), blocks.end());
        g.has_blocks = !blocks.empty();
    }
    return groups;
}

// The DSP and RAM sites of a clock sector (-1: the whole die).
std::pair<int, int> sites_in(const DYGR_PLACE_INFO& place, int sector)
{
    const DYGR_CLOCK_REGION_INFO* regions = place.get_clock_region_info();
    auto count = [&](DEV_ELEMENT_ENUM kind) {
        int n = 0;
        for (uint32_t gid : place.get_gids_of_type(kind)) {
            const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
            if (sector < 0 || (regions && b && regions->get_sector_of(b->get_x(), b->get_y()) == sector)) ++n;
        }
        return n;
    };
    return {count(DEV_ELEMENT_DSP), count(DEV_ELEMENT_RAM)};
}

std::string region_name(const DYGR_PLACE_INFO& place, int sector)
{
    const DYGR_CLOCK_REGION_INFO* regions = place.get_clock_region_info();
    if (sector >= 0 && regions && sector < static_cast<int>(regions->m_sectors.size()))
        return regions->m_sectors[static_cast<std::size_t>(sector)].get_name();
    return "die";
}

// Chooses a region for each group that ties DSP or RAM atoms to its bank:
// the bank's clock sector when it has the sites the estimators say the
// group needs, else the whole die; a region with fewer is refused. A group
// no region can take is left to the general placer. Without installed
// estimators there is nothing to ask, and no region is chosen.
void place_periphery_groups()
{
    PFLOW_ENV* pflow = PFLOW_ENV::get();
    if (!pflow->get_mac_merge_estimator() || !pflow->get_ram_estimator()) return;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    for (const auto& [bank, g] : periphery_groups(place)) {
        if (!g.has_blocks) continue;
        const int dsps = pflow->estimate_mac_count(g.atoms);
        const int rams = pflow->estimate_num_rams(g.atoms);
        HOST::journal("PCC_PERIPH_FLOW::group", bank, g.atoms.size(), dsps, rams);
        std::string chosen = "general placer";
        std::vector<int> candidates = {-1};
        if (g.sector >= 0) candidates.insert(candidates.begin(), g.sector);
        for (int sector : candidates) {
            const std::pair<int, int> have = sites_in(place, sector);
            const std::string region = region_name(place, sector);
            if (have.first >= dsps && have.second >= rams) {
                chosen = region;
                break;
            }
            HOST::journal("PCC_PERIPH_FLOW::refuse_region", bank, region, have.first, have.second);
        }
        HOST::journal("PCC_PERIPH_FLOW::place_group", bank, chosen);
    }
}

// The periphery pre-placement: journaled with its verdict, failed by name.
bool preplace(const char* name)
{
    const bool result = HOST::verdict(name, has_netlist() && io_pads_have_sites());
    if (result) place_periphery_groups();
    HOST::journal(name, result);
    return result;
}

} // namespace

bool PCC_PERIPH_FLOW::pre_regpack() { return preplace("PCC_PERIPH_FLOW::pre_regpack"); }

bool PCC_PERIPH_FLOW::post_plan_rerun_fpp() { return preplace("PCC_PERIPH_FLOW::post_plan_rerun_fpp"); }

bool PCC_PERIPH_FLOW::late_place_load() { return step("PCC_PERIPH_FLOW::late_place_load"); }
