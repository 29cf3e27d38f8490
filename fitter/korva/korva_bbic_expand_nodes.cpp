// The keep-set expansion driver: the rules in their order, run in passes.
#include "h/korva_bbic_expand_nodes.h"

#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_oterm_sys.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "h/korva_bbic_keep_set.h"
#include "h/korva_bbic_required_nodes.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"
#include "ytl_hash_set_lite_sys.h"

namespace {

// Grows the keep set of one partition until it satisfies a list of rules about which atoms must be
// visible together. expand_nodes_to_keep runs the rules in a fixed order, pass after pass, because
// an atom added by one rule can trigger another. The rules only insert, so an unchanged size ends
// the loop; otherwise it stops after a fixed number of passes. Rules that scan the netlist can
// insert while they loop, whereas those that iterate the keep set itself collect their finds first
// and insert afterwards.
const char* const TAG = "KORVA";
// A cap for one call. The caller runs further rounds while a set has grown, so growth cut off here
// can go on in the next one.
const uint32_t MAX_PASSES = 10;
// The symbol namespace of atom-to-cluster port mappings.
const uint32_t A2C_MAPPING_NAMESPACE = 4;

using KORVA_BBIC_DETAIL::is_input_port;
using KORVA_BBIC_DETAIL::is_output_port;

bool is_routed(const CDB_ATOM_ITERM* iterm) { return cdb_is_ordinary_connection_kind(iterm->get_connection_kind()); }

// Stays within the netlist of the atom, so the answer can be a port or a box and not the register
// or logic behind it. Null for an input without a local source.
CDB_ATOM_NODE* local_driver(const CDB_ATOM_ITERM* t)
{
    const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::LOCAL);
    return source ? source->get_my_node() : nullptr;
}

// ---- the rules --------------------------------------------------------------------------------

void rule_periphery(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    // Loops over the netlist and tests membership, so inserting is possible on the way. An atom
    // added behind the scan position is treated in the next pass.
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!keep.exists(atom)) continue;
        if (atom->is_io_pad()) {
            uint32_t partner = 0xFFFFFFFFu;
            // The value read is used as an atom id in the pad's own netlist. If the read fails, or
            // no atom has that id, nothing is added.
            if (cga_current_interface()->get_uint_data(atom, CGA_UINT_PAD_TO_CORE_DELAY, &partner))
                if (CDB_ATOM_NODE* other = atom->get_parent_netlist()->get_atom_by_id(partner)) keep.insert(other);
            // For pads that bring a signal in, only the peripheral loads are kept; other logic on
            // the same output is left to the remaining rules.
            if (atom->is_bidir() || atom->is_input())
                for (CDB_ATOM_OTERM* o : atom->oterms())
                    for (CDB_ATOM_ITERM* load : o->fanout(CDB_TRAVERSE::LOCAL))
                        if (load->get_my_node()->is_peripheral()) keep.insert(load->get_my_node());
        }
        // The three tests are independent, and an atom that meets several gets walks in both
        // directions.
        if (CUT_ATOM_UTIL::must_be_in_periphery(atom)) undelete_fanins_up_to_registers(atom, keep);
        if (atom->is_prblock()) undelete_fanouts_up_to_registers(atom, keep);
        if (is_ff_driving_io_obuff(atom)) undelete_fanins_up_to_registers(atom, keep);
    }
}

void rule_chains(KORVA_BBIC_KEEP_SET& keep)
{
    const bool sumout = cfg_is_on("yhd_bbic_expand_chain_sumout", true);
    const FITCC_ENV* env = FITCC_ENV::s_env;
    // The device decides the default of this switch, so an explicit setting takes precedence over
    // it.
    const bool bypass_ff_driver = cfg_is_on("yhd_bbic_expand_chain_bypass_ff_driver",
                                            CUT_DEV_TEPI_UTIL::is_tepi_device(env ? env->get_cmp() : nullptr, 0));
    // Collects whole chains before the first insertion, because the loop below iterates the keep
    // set that is to be changed.
    YTL_HASH_SET_LITE<CDB_ATOM_NODE*> chains;
    for (CDB_ATOM_NODE* atom : keep) {
        // An atom that is already in a collected chain is skipped, so three kept atoms of one
        // 20-atom chain cause one chain lookup and not three.
        if (chains.exists(atom) || !CUT_LCELL_UTIL::is_atom_part_of_chain(atom)) continue;
        for (CDB_ATOM_NODE* link : CUT_LCELL_UTIL::get_atoms_in_chain(atom)) chains.insert(link);
    }
    for (CDB_ATOM_NODE* atom : chains) {
        keep.insert(atom);
        // Beyond the links themselves, each sum output in the chain needs at least one kept load.
        if (sumout)
            for (CDB_ATOM_OTERM* o : atom->oterms())
                if (o->get_any_usage_as() == DB_OPORT_SUMOUT) must_keep_at_least_one_fanout(o, keep);
        if (bypass_ff_driver && atom->is_lcell_comb())
            for (const CDB_ATOM_ITERM* t : atom->iterms()) {
                const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::FLATTEN);
                if (source != nullptr && source->get_my_node()->is_ff()) keep.insert(source->get_my_node());
            }
    }
}

void rule_seven_luts(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!atom->is_lcell_comb() || !keep.exists(atom)) continue;
        YTL_HASH_SET_LITE<CDB_ATOM_NODE*> unkept;
        // Counts driven inputs, not distinct drivers, while the set of unkept drivers holds each
        // one once. Two inputs fed by the same atom count as two.
        uint32_t driven = 0;
        for (const CDB_ATOM_ITERM* t : atom->iterms()) {
            CDB_ATOM_NODE* driver = local_driver(t);
            if (driver == nullptr) continue;
            ++driven;
            if (!keep.exists(driver)) unkept.insert(driver);
        }
        // With seven driven inputs, two of them from unkept drivers, both drivers are inserted.
        // With six driven inputs nothing happens, however many drivers are unkept.
        if (driven > 6)
            for (CDB_ATOM_NODE* d : unkept) keep.insert(d);
    }
}

void rule_lutram_fanout(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!atom->is_lutram() || !keep.exists(atom)) continue;
        // Each output of a kept LUT memory has to have at least one load in the set, and this is
        // asked for each output separately.
        for (CDB_ATOM_OTERM* o : atom->oterms()) must_keep_at_least_one_fanout(o, keep);
    }
}

void rule_register_feedback(KORVA_BBIC_KEEP_SET& keep)
{
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance();
    INTERNAL_CHECK(a2c != nullptr, "top_a2c", TAG);
    const YSYM qfb = YSYM::use(A2C_MAPPING_NAMESPACE, "QFB");
    // Insertion has to wait until the loop over the keep set has ended. A register found through
    // several inputs appears here more than once, which the set absorbs.
    std::vector<CDB_ATOM_NODE*> noted;
    for (CDB_ATOM_NODE* atom : keep) {
        if (!atom->is_lcell_comb()) continue;
        for (const CDB_ATOM_ITERM* t : atom->iterms()) {
            CDB_ATOM_NODE* driver = local_driver(t);
            // Only a register in the same netlist that is still unkept is of interest; this cheap
            // test also spares the mapping lookup for the other inputs.
            if (driver == nullptr || !driver->is_ff() || keep.exists(driver)) continue;
            const YSYM mapping = a2c->get_atom_mapping(t);
            if (!mapping.is_null() && mapping == qfb) noted.push_back(driver);
        }
    }
    for (CDB_ATOM_NODE* r : noted) keep.insert(r);
}

void rule_logic_modules(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep, const DYGR_PLACE_INFO* place,
                        uint32_t ale_size)
{
    // Built anew for each call, and it holds a pointer to the placement data, not a copy.
    const KORVA_BBIC_ALM_LOC_FN alm_location = KORVA_BBIC_DETAIL::make_alm_location_function(place, ale_size);
    korva_bbic_expand_logic_modules(netlist, keep, alm_location);
}

std::string short_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

void rule_hierarchy(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    const bool top = partition->is_top();
    const uint32_t before = keep.size();
    for (CDB_ATOM_NODE* node : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!keep.exists(node)) {
            // In the top partition every port must already be in the set when this rule runs. An
            // unkept one is an internal error, whereas a lower partition may leave ports out.
            INTERNAL_CHECK(!node->is_port() || !partition->is_top(), "!node->is_port() || !partition->is_top()", TAG);
            continue;
        }
        if (node->is_port()) {
            if (!top) {
                // A port of a lower partition pulls in only its direct neighbours. Ports of the
                // top partition, handled in the other branch, pull in everything up to the
                // registers.
                expand_one_level(node, keep, partition_has_clock_routing(partition));
            } else {
                if (is_output_port(node)) undelete_fanins_up_to_registers(node, keep);
                if (is_input_port(node)) undelete_fanouts_up_to_registers(node, keep);
            }
        }
        if (node->is_box()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "expand_hierarchical: box %s for partition %s", short_name(node).c_str(),
                            partition->get_name().c_str());
            // Kept boxes get the same one-level treatment in every partition, the top one
            // included.
            expand_one_level(node, keep, partition_has_clock_routing(partition));
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: expand_hierarchical added %u nodes for partition %s", keep.size() - before,
                    partition->get_name().c_str());
}

void rule_global_fanout(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    uint32_t added = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!keep.exists(atom)) continue;
        for (CDB_ATOM_OTERM* o : atom->oterms()) {
            bool non_routed = false;
            // One load on a connection that is not ordinary is enough to make the demand, so the
            // search stops at the first.
            for (CDB_ATOM_ITERM* load : o->fanout(CDB_TRAVERSE::LOCAL))
                if (!is_routed(load)) {
                    non_routed = true;
                    break;
                }
            // The left operand guards the call: without such a load must_keep_at_least_one_fanout
            // is not run, and the set stays as it is.
            if (non_routed && must_keep_at_least_one_fanout(o, keep)) ++added;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "bbic_expand_global_fanout added %u nodes", added);
}

bool has_logic_module(CDB_ATOM_NETLIST* netlist)
{
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL))
        if (atom->is_logic_module()) return true;
    return false;
}

} // namespace

namespace KORVA_BBIC_DETAIL {

KORVA_BBIC_ALM_LOC_FN make_alm_location_function(const DYGR_PLACE_INFO* place, uint32_t ale_size)
{
    // Captures the placement pointer by value, so the placement data must live as long as the
    // returned function. The ALE size must not be zero, as it is a divisor.
    return [place, ale_size](const CDB_ATOM_NODE* atom) -> KORVA_BBIC_ALM_LOC {
        const uint32_t index = atom->get_location_index();
        // An unplaced atom gets a cleared found flag and zero coordinates. Callers must test the
        // flag first, or all unplaced atoms would seem to share the module at (0, 0, 0).
        if (index == 0xFFFFFFFFu) return KORVA_BBIC_ALM_LOC(false, 0, 0, 0);
        const DYGR_PLACE_BLOCK* block = place->get_place_block(index);
        INTERNAL_CHECK(block != nullptr, "place_block", TAG);
        const int32_t sub = block->get_subloc();
        // Whole-number division groups sub-locations into modules: with a size of 6, sub-locations
        // 0 to 5 give module 0, and sub-location 8 gives module 1.
        const uint64_t module = static_cast<uint64_t>(static_cast<int64_t>(sub)) / static_cast<uint64_t>(ale_size);
        return KORVA_BBIC_ALM_LOC(true, static_cast<uint32_t>(block->get_x()), static_cast<uint32_t>(block->get_y()),
                                  static_cast<uint32_t>(module));
    };
}

} // namespace KORVA_BBIC_DETAIL

// Inserts the direct drivers and loads of an atom and goes no further; deeper growth comes from
// repeated passes. With routed_only set, connections that are not of the ordinary kind are ignored
// on both sides.
void expand_one_level(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep, bool routed_only)
{
    for (const CDB_ATOM_ITERM* t : atom->iterms()) {
        if (routed_only && !is_routed(t)) continue;
        if (CDB_ATOM_NODE* driver = local_driver(t)) keep.insert(driver);
    }
    for (CDB_ATOM_OTERM* o : atom->oterms())
        for (CDB_ATOM_ITERM* load : o->fanout(CDB_TRAVERSE::LOCAL)) {
            if (routed_only && !is_routed(load)) continue;
            // Boxes are treated differently by direction: a box that drives the atom is inserted
            // above, while a box among the loads is left out.
            if (!load->get_my_node()->is_box()) keep.insert(load->get_my_node());
        }
}

void expand_nodes_to_keep(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "dev_device", TAG);
    const DYGR_DIE_INFO* die = device->get_die_info();
    INTERNAL_CHECK(die != nullptr, "die_info", TAG);
    const DYGR_PLACE_INFO* place = die->get_place_info();
    const int ale_size = device->get_basic_info()->get_int_data(DEV_INT_ALE_SIZE);
    // The slice rules divide sub-locations by a literal 6, while the logic module rule divides by
    // this value. Both name the same module only if the size is 6.
    INTERNAL_CHECK(ale_size == 6, "ale_size == 6", TAG);
    // Asked once before the loop, as the passes change the keep set and not the netlist.
    const bool logic_modules = has_logic_module(netlist);

    for (uint32_t pass = 0;;) {
        const uint32_t before = keep.size();
        if (cfg_is_on("yhd_bbic_expand_peripheral", true)) rule_periphery(netlist, keep);
        if (cfg_is_on("yhd_bbic_expand_chains", true)) rule_chains(keep);
        if (cfg_is_on("yhd_bbic_expand_seven_luts", true)) rule_seven_luts(netlist, keep);
        if (cfg_is_on("yhd_bbic_expand_lutram_fanout", true)) rule_lutram_fanout(netlist, keep);
        // These calls carry no switch here because each reads its own setting; the same holds for
        // the two register expansions below.
        expand_lutram_slices(netlist, keep);
        expand_ram_slices(netlist, keep);
        if (cfg_is_on("yhd_bbic_expand_qfbk", true)) rule_register_feedback(keep);
        if (logic_modules) rule_logic_modules(netlist, keep, place, static_cast<uint32_t>(ale_size));
        expand_ffs(netlist, keep);
        expand_bypassed_ffs(netlist, keep);
        rule_hierarchy(partition, netlist, keep);
        if (cfg_is_on("yhd_bbic_expand_global_fanout", true)) rule_global_fanout(netlist, keep);
        const uint32_t after = keep.size();
        // Comparing sizes is enough, since no rule takes an atom out of the set.
        if (after == before) return;
        msg_vdebug_impl(MSG_D_LEVEL_2, "expand_nodes_to_keep[%s:%u]: %u -> %u", partition->get_name().c_str(), pass,
                        before, after);
        // Counts completed passes, so the tenth pass still runs in full and the set is left as it
        // stands then.
        if (++pass == MAX_PASSES) return;
    }
}
