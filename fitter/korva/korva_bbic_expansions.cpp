// Keep-set expansions around registers, memories and logic modules.
#include "h/korva_bbic_expansions.h"

#include <map>
#include <set>
#include <vector>

#include "cdb_atom_oterm_sys.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dev_location.h"
#include "dygr_die_info.h"
#include "h/korva_bbic_keep_set.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "ytl_bbox_sys.h"
#include "ytl_hash_set_lite_sys.h"

namespace {

// Adds the atoms that have to stay visible together with kept registers, memories and logic
// modules. Some expansions follow connections, such as a register's clock driver or a chain input,
// while others go by placement and add atoms that share a site with a kept one. The logic module
// part alternates between a search along chains and a search around registers until neither
// changes the set. All functions only insert into the caller's keep set, and those that read
// placement leave unplaced ordinary atoms alone.
const char* const TAG = "KORVA";

using SITE_KEY = YTL::POINT<3, int>;
using SITE_KEYS = YTL_HASH_SET_LITE<SITE_KEY>;

// The die information that decodes location indexes.
const DYGR_DIE_INFO* die_for_slices()
{
    // Every step down to the die information must succeed, so callers get a pointer they can use
    // without a test. They read their own switch first, and a disabled expansion therefore needs
    // no device.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "dev_device", TAG);
    const DYGR_DIE_INFO* die_info = device->get_die_info();
    INTERNAL_CHECK(die_info != nullptr, "dev_die_info", TAG);
    const DYGR_DIE_INFO* di = die_info->get_dygr_die_info();
    INTERNAL_CHECK(di != nullptr, "di", TAG);
    return di;
}

// All bits set marks an atom without a location. This must be tested before site_key, which passes
// the index straight to the decoder.
bool is_placed(const CDB_ATOM_NODE* atom) { return atom->get_location_index() != 0xFFFFFFFFu; }

// The site key of a placed atom: its logic module (x, y, sub-location / 6)
// or its RAM column position (x, y, 0). False when the location decodes to
// nothing.
bool site_key(const DYGR_DIE_INFO& di, const CDB_ATOM_NODE* atom, bool logic_module, SITE_KEY& key)
{
    DEV_LOCATION loc;
    if (!di.get_location(atom->get_location_index(), loc)) return false;
    // Sub-location 13 at (10, 4) gives the key (10, 4, 2) for a logic module, since 13 / 6 is 2.
    // For a RAM the last part is 0, so all sub-locations at that x and y share one key.
    key = SITE_KEY(loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y], logic_module ? loc[DEV_LOCATION_SUBLOC] / 6 : 0);
    return true;
}

// The memory-slice rule for one kind of memory: every unkept placed atom
// of the kind whose site key a kept one has.
uint32_t expand_slices(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep, const DYGR_DIE_INFO& di,
                       bool (*is_kind)(const CDB_ATOM_NODE*), bool logic_module)
{
    // Two scans are needed: the first finds the sites of all kept atoms, because an unkept
    // neighbour may come before the kept one in the netlist. With a kept memory atom at
    // sub-location 7 of a module site, an unkept one at 9 is added, as both give 1, while one at 3
    // stays out.
    SITE_KEYS keys;
    SITE_KEY key;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL))
        if (is_kind(atom) && keep.exists(atom) && is_placed(atom) && site_key(di, atom, logic_module, key))
            keys.insert(key);
    uint32_t added = 0;
    if (keys.size() == 0) return added;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!is_kind(atom) || keep.exists(atom) || !is_placed(atom)) continue;
        // The order of the tests matters, since key holds this atom's site only after site_key has
        // succeeded. Added atoms have a site that is already in keys, so they bring no new sites
        // and one scan is enough.
        if (site_key(di, atom, logic_module, key) && keys.exists(key) && keep.insert(atom)) ++added;
    }
    return added;
}

bool is_pipeline_site_register(const CDB_ATOM_NODE* atom) { return CUT_ATOM_UTIL::is_tepi_marked_reg(atom); }

// A register's output.
CDB_ATOM_OTERM* register_output(const CDB_ATOM_NODE* atom)
{
    // Asks for the first Q output. Callers test for null before they use it.
    return atom->get_output_term_by_type(DB_OPORT_Q, 0);
}

} // namespace

namespace KORVA_BBIC_DETAIL {

bool has_clock_skew_settings(const CDB_ATOM_NODE* atom)
{
    // The settings are read on the first call and then stay fixed for the process, so a later
    // change of the configuration has no effect here.
    static const int tbff_threshold = cfg_get_int_value("korva_bbic_tbff_threshold", 200);
    static const int pw_threshold = cfg_get_int_value("korva_bbic_pw_threshold", 2);
    static const bool debug = cfg_is_on("korva_bbic_tbff_debug", false);
    if (!atom->is_ff()) return false;
    uint32_t time_borrow = 0;
    int32_t pulse_width = -1;
    const CGA_INTERFACE* cga = cga_current_interface();
    const bool has_borrow = cga->get_uint_data(atom, CGA_UINT_TIME_BORROW, &time_borrow);
    const bool has_width = cga->get_enum_data(atom, CGA_ENUM_TDC_PULSE_WIDTH, &pulse_width);
    // Both values must be readable; a register that reports just one of them counts as having no
    // settings.
    if (!has_borrow || !has_width) return false;
    if (debug && (time_borrow > 0 || pulse_width > 0))
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC tbff %u: time borrow %u, pulse width %d", atom->get_id(), time_borrow,
                        pulse_width);
    // Either limit is enough, and both are inclusive. With the defaults, a borrow of 200 with
    // width 0 qualifies, and so does a borrow of 0 with width 2, but 199 with width 1 does not.
    return static_cast<int32_t>(time_borrow) >= tbff_threshold || pulse_width >= pw_threshold;
}

} // namespace KORVA_BBIC_DETAIL

// ---------------------------------------------------------------------------------------------------
// Registers and memories

void expand_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    if (!cfg_is_on("yhd_bbic_expand_ffs", true)) return;
    // Unlike the main switch above, which is read on each call, this one is read once and then
    // kept.
    static const bool clock_skew = cfg_is_on("korva_bbic_expand_clk_skew_ffs", true);
    uint32_t secondary = 0, tepi_secondary = 0, tepi_drivers = 0, fanouts = 0, skewed = 0, tepis = 0;
    for (CDB_ATOM_NODE* r : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!r->is_ff() || !keep.exists(r)) continue;
        // Marked and bypassed registers are treated alike from here on: their data driver and one
        // load must be kept too.
        const bool pipeline = is_pipeline_site_register(r) || CUT_TEPI_UTIL::is_ff_bypassed(r);
        for (const CDB_ATOM_ITERM* t : r->iterms()) {
            const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::LOCAL);
            if (source == nullptr) continue;
            CDB_ATOM_NODE* d = source->get_my_node();
            // Drivers that are already kept are skipped, so the counters below report only what
            // this call has added.
            if (keep.exists(d)) continue;
            const DB_INPUT_PORT_TYPE type = t->get_port_type();
            // Clock and SDATA drivers are needed for every kept register. The D driver is not: it
            // comes in below only for a pipeline register, so the logic in front of an ordinary
            // register can stay hidden.
            if (type == DB_IPORT_CLK || type == DB_IPORT_SDATA) {
                keep.insert(d);
                ++secondary;
            }
            // On inputs other than D the driver's own kind decides: a marked register there is
            // kept whatever the kind of the register it feeds.
            if (type != DB_IPORT_D && is_pipeline_site_register(d)) {
                keep.insert(d);
                ++tepi_secondary;
            }
            if (type == DB_IPORT_D && pipeline) {
                keep.insert(d);
                ++tepi_drivers;
            }
        }
        // Gathers both reasons for a kept load, so that the output is handled once even if a
        // register has both.
        bool one_load = false;
        if (pipeline) {
            ++tepis;
            one_load = true;
        }
        if (clock_skew && KORVA_BBIC_DETAIL::has_clock_skew_settings(r)) {
            ++skewed;
            one_load = true;
        }
        if (!one_load) continue;
        // A register without a Q output is passed over, and the counter rises only if the call
        // reports an addition.
        if (CDB_ATOM_OTERM* q = register_output(r))
            if (must_keep_at_least_one_fanout(q, keep)) ++fanouts;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_ffs added %u + %u (tepi) secondary signal drivers", secondary, tepi_secondary);
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_ffs added %u fanouts for %u nodes with clock skew settings and %u tepis",
                    fanouts, skewed, tepis);
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_ffs added %u drivers for tepi ffs", tepi_drivers);
}

void expand_bypassed_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    if (!cfg_is_on("yhd_bbic_expand_bypassed_ffs", false)) return;
    // Fetched after the switch, because the lookup ends in an internal error when there is no
    // device.
    const DYGR_DIE_INFO& di = *die_for_slices();
    SITE_KEYS keys;
    SITE_KEY key;
    uint32_t found = 0, added = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        // The seeds are bypassed registers only, but the atoms added below are any combinational
        // cells and registers of the same logic module. That difference is why expand_slices,
        // which uses one kind for both, does not fit here.
        if (!keep.exists(atom) || !CUT_TEPI_UTIL::is_ff_bypassed(atom)) continue;
        ++found;
        // An unplaced bypassed register is counted as found but supplies no site, so it adds
        // nothing.
        if (is_placed(atom) && site_key(di, atom, true, key)) keys.insert(key);
    }
    if (keys.size() > 0) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
            if (keep.exists(atom) || !(atom->is_lcell_comb() || atom->is_ff()) || !is_placed(atom)) continue;
            if (site_key(di, atom, true, key) && keys.exists(key) && keep.insert(atom)) ++added;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_bypassed_ffs found %u bypassed_ffs, added %u nodes", found, added);
}

void expand_lutram_slices(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    if (!cfg_is_on("yhd_bbic_expand_lutram_slices", true)) return;
    const DYGR_DIE_INFO& di = *die_for_slices();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // site_key divides by a literal 6 to find the logic module, which is right only for this ALE
    // size. The device pointer was already checked inside die_for_slices.
    INTERNAL_CHECK(device->get_basic_info()->get_int_data(DEV_INT_ALE_SIZE) == 6, "ale_size == 6", TAG);
    const uint32_t added =
        expand_slices(netlist, keep, di, [](const CDB_ATOM_NODE* a) { return a->is_lutram(); }, true);
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_lutram_slices added %u nodes", added);
}

void expand_ram_slices(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    if (!cfg_is_on("yhd_bbic_expand_ram_slices", false)) return;
    const DYGR_DIE_INFO& di = *die_for_slices();
    // The last argument leaves the sub-location out of the key, so one kept RAM brings in all
    // placed RAM atoms of the netlist at its x and y.
    const uint32_t added = expand_slices(netlist, keep, di, [](const CDB_ATOM_NODE* a) { return a->is_ram(); }, false);
    msg_vdebug_impl(MSG_D_LEVEL_2, "expand_ram_slices added %u nodes", added);
}

bool is_ff_driving_io_obuff(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_ff()) return false;
    const CDB_ATOM_OTERM* q = register_output(atom);
    if (q == nullptr) return false;
    // The loads are followed through the hierarchy, so an output buffer in another partition
    // counts too. One such buffer is enough.
    for (const CDB_ATOM_ITERM* load : const_cast<CDB_ATOM_OTERM*>(q)->fanout(CDB_TRAVERSE::FLATTEN))
        if (load->get_my_node()->is_io_obuf()) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Logic modules

void korva_bbic_expand_logic_modules(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep,
                                     const KORVA_BBIC_ALM_LOC_FN& alm_location)
{
    // Every alternation that grows adds at least one atom of the design, so
    // more alternations than atoms cannot happen on sound data. A fixed cap
    // would end valid fits: the register expansion adds one driver hop per
    // alternation, and a long register pipeline needs one alternation per
    // stage.
    const CDB_ATOM_NETLIST* outer = netlist;
    // Climbs from the partition's netlist to the outermost one, because the chain search can
    // follow sources beyond the partition and the bound has to cover those atoms too.
    while (outer->get_owner() != nullptr && outer->get_owner()->get_parent_netlist() != nullptr)
        outer = outer->get_owner()->get_parent_netlist();
    // With three atoms in the design the cap is 4, and the three alternations that can each add an
    // atom still pass the check below.
    const uint64_t cap = static_cast<uint64_t>(outer->size(CDB_TRAVERSE::FLATTEN)) + 1;
    uint64_t count = 0;
    for (;;) {
        // Both results are stored before they are tested, so the register search also runs when
        // the chain search has already changed something. The loop ends only after an alternation
        // in which neither did.
        const bool by_chains = korva_bbic_expand_logic_modules_by_chains(netlist, keep);
        const bool by_ffs = korva_bbic_expand_logic_modules_by_ffs(netlist, keep, alm_location);
        if (!by_chains && !by_ffs) return;
        INTERNAL_CHECK(++count < cap, "++count < 1000", TAG);
    }
}

bool korva_bbic_expand_logic_modules_by_chains(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    // A copy of the kept modules, since the loop below inserts into the set. Modules that it adds
    // are not searched here but in the next alternation.
    std::vector<CDB_ATOM_NODE*> modules;
    for (CDB_ATOM_NODE* atom : keep)
        if (atom->is_logic_module()) modules.push_back(atom);
    bool changed = false;
    for (CDB_ATOM_NODE* module : modules) {
        if (search_logic_module_cout(netlist, keep, module)) changed = true;
        const CDB_ATOM_ITERM* cin = module->get_input_term_by_type(DB_IPORT_CIN, 0);
        const CDB_ATOM_OTERM* source = cin ? cin->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        // A module without a carry input, without a source for it, or with a source that is
        // already kept needs nothing more on this side.
        if (source == nullptr || keep.exists(source->get_my_node())) continue;
        // The source is inserted before the search goes on from it, and changed is set regardless
        // of what that search finds, as the insertion alone is a change.
        keep.insert(source->get_my_node());
        search_logic_module_cin(netlist, keep, source->get_my_node());
        changed = true;
    }
    return changed;
}

bool korva_bbic_expand_logic_modules_by_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep,
                                            const KORVA_BBIC_ALM_LOC_FN& alm_location)
{
    std::map<KORVA_BBIC_ALM_LOC, std::vector<CDB_ATOM_NODE*>> atoms_in_logic_module_alms;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!atom->is_logic_module()) continue;
        const KORVA_BBIC_ALM_LOC alm_loc = alm_location(atom);
        // Logic modules must be placed, and no two may share a location; either case is an
        // internal error. The map therefore starts with exactly one module per entry.
        INTERNAL_CHECK(std::get<BBIC_ALM_LOC_FOUND>(alm_loc), "std::get<BBIC_ALM_LOC_FOUND>(alm_loc)", TAG);
        INTERNAL_CHECK(atoms_in_logic_module_alms.count(alm_loc) == 0,
                       "atoms_in_logic_module_alms.count( alm_loc ) == 0", TAG);
        atoms_in_logic_module_alms[alm_loc].push_back(atom);
    }
    // A second scan, because an atom can come before the logic module of its site in the netlist.
    // Atoms without a location, or at a site without a logic module, are left out.
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (atom->is_logic_module()) continue;
        const KORVA_BBIC_ALM_LOC alm_loc = alm_location(atom);
        if (!std::get<BBIC_ALM_LOC_FOUND>(alm_loc)) continue;
        auto it = atoms_in_logic_module_alms.find(alm_loc);
        if (it != atoms_in_logic_module_alms.end()) it->second.push_back(atom);
    }
    std::set<KORVA_BBIC_ALM_LOC> kept_modules;
    // Any kept atom marks its site, not only the module itself, so one kept register brings in the
    // module and all its other atoms.
    for (CDB_ATOM_NODE* atom : keep) {
        const KORVA_BBIC_ALM_LOC alm_loc = alm_location(atom);
        if (std::get<BBIC_ALM_LOC_FOUND>(alm_loc) && atoms_in_logic_module_alms.count(alm_loc) != 0)
            kept_modules.insert(alm_loc);
    }
    std::vector<CDB_ATOM_NODE*> module_atoms;
    for (const KORVA_BBIC_ALM_LOC& loc : kept_modules) {
        // Each location in kept_modules was found in the map before, so the index operator creates
        // no empty entry.
        const std::vector<CDB_ATOM_NODE*>& atoms = atoms_in_logic_module_alms[loc];
        module_atoms.insert(module_atoms.end(), atoms.begin(), atoms.end());
    }
    std::vector<CDB_ATOM_NODE*> drivers;
    // Covers the registers of the whole module, including those not kept until now, and takes
    // their local drivers on every input. These are only gathered here.
    for (CDB_ATOM_NODE* atom : module_atoms) {
        if (!atom->is_ff()) continue;
        for (const CDB_ATOM_ITERM* t : atom->iterms())
            if (const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::LOCAL)) drivers.push_back(source->get_my_node());
    }
    bool changed = false;
    for (CDB_ATOM_NODE* atom : module_atoms)
        if (keep.insert(atom)) changed = true;
    // A driver that sits in another logic module marks that module only in the next alternation,
    // as kept_modules was fixed before these insertions.
    for (CDB_ATOM_NODE* atom : drivers)
        if (keep.insert(atom)) changed = true;
    return changed;
}
