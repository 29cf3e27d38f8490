// The atoms required across partitions, added after the keep sets are seeded.
#include "h/korva_bbic_required_nodes.h"

#include <set>
#include <string>
#include <unordered_map>

#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "fitter_profile_bins.h"
#include "h/korva_bbic_keep_set.h"
#include "hdb_ip.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

namespace {

const char* const TAG = "KORVA";
// The symbol namespace of atom-to-cluster metadata.
const uint32_t A2C_METADATA_NAMESPACE = 4;

CDB_ATOM_NETLIST* netlist_of(const YHD_PARTITION& p)
{
    // The state is used below without a null test, so a partition with no active state has to
    // leave here. Callers get null both for that case and for a state without an atom netlist.
    if (!p.get_active_state()) return nullptr;
    const YHD_STATE* s = p.get_state(YHD_PARTITION::s_unspecified);
    return s->has_atom_netlist() ? s->get_atom_netlist() : nullptr;
}

KORVA_BBIC_KEEP_SET* keep_set_of(KORVA_BBIC_KEEP_SETS& keep_sets, const YHD_PARTITION* p)
{
    // Partition ids index the vector of keep sets directly. An id past its end and an empty slot
    // both give null, which add_global_drivers reads as a partition that is not being reduced.
    const std::size_t id = static_cast<std::size_t>(p->get_id());
    return id < keep_sets.size() ? keep_sets[id].get() : nullptr;
}

bool has_global_input(CDB_ATOM_NODE* atom)
{
    for (const CDB_ATOM_ITERM* t : atom->iterms())
        if (t->is_global()) return true;
    return false;
}

// The black box that stands for a partition in its parent's netlist.
CDB_ATOM_NODE* box_of(const YHD_PARTITION& p)
{
    // The netlist's owner is the direct answer. The search through the parent's local atoms runs
    // only when there is no netlist or no owner; it dereferences the parent, so the partition must
    // not be the top one.
    if (const CDB_ATOM_NETLIST* n = netlist_of(p))
        if (CDB_ATOM_BLACKBOX* box = n->get_owner()) return box;
    if (CDB_ATOM_NETLIST* parent = netlist_of(*p.get_parent()))
        for (CDB_ATOM_NODE* a : parent->nodes(CDB_TRAVERSE::LOCAL))
            if (a->is_box() && a->get_instance_name() == p.get_instance_name()) return a;
    INTERNAL_FAIL("box", TAG);
}

// Every atom of the memory-interface IP instances that an atom of the
// netlist marks (a tile controller, or metadata VR_CLOUD = EMIF).
uint32_t add_emif_atoms(CDB_ATOM_NETLIST& netlist, KORVA_BBIC_KEEP_SET& keep)
{
    const YSYM emif = YSYM::use(A2C_METADATA_NAMESPACE, "EMIF");
    const YSYM vr_cloud = YSYM::use(A2C_METADATA_NAMESPACE, "VR_CLOUD");
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance();
    // Two passes are needed: the first collects the IP instance keys of the marked atoms, the
    // second keeps each local atom whose key is among them. One tile controller thus brings in the
    // rest of its instance, including atoms visited before it.
    std::set<std::string> instances;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::LOCAL)) {
        // Without an A2C interface the metadata cannot be consulted, and tile controllers alone
        // mark instances.
        if (!atom->is_tile_ctrl() && !(a2c != nullptr && a2c->get_atom_metadata(atom, vr_cloud) == emif)) continue;
        const HDB_INSTANCE_NAME* name = atom->get_instance_name();
        INTERNAL_CHECK(name != nullptr, "iname", TAG);
        const HDB_IP_BASIC_INFO info = HDB_IP::get_basic_ip_info(name, false);
        if (info.valid) instances.insert(info.key);
    }
    uint32_t count = 0;
    if (instances.empty()) return count;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::LOCAL)) {
        const HDB_IP_BASIC_INFO info = HDB_IP::get_basic_ip_info(atom->get_instance_name(), false);
        if (!info.valid || instances.count(info.key) == 0) continue;
        keep.insert(atom);
        // Counts matching atoms, including those the set already held, so the logged number can
        // exceed the growth of the set.
        ++count;
    }
    return count;
}

// The rules of one selected partition, in order.
void add_required_nodes(YHD_PARTITION& p, const KORVA_BBIC_PARTITION_SET& selected, KORVA_BBIC_KEEP_SETS& keep_sets)
{
    // A selected partition must already have its keep set and its netlist; a missing one is an
    // internal error, not a reason to skip the partition.
    KORVA_BBIC_KEEP_SET* keep = keep_set_of(keep_sets, &p);
    INTERNAL_CHECK(keep != nullptr, "keep_sets[partition->get_id()] != nullptr", TAG);
    CDB_ATOM_NETLIST* netlist = netlist_of(p);
    INTERNAL_CHECK(netlist != nullptr, "netlist", TAG);
    const uint32_t before = keep->size();
    const bool top = p.is_top();

    if (top && cfg_is_on("korva_bbic_top_grab_ports", true)) add_ports_to_set(&p, netlist, *keep);
    if (top && cfg_is_on("korva_bbic_top_grab_periph", true)) {
        uint32_t count = 0;
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
            if (!CUT_ATOM_UTIL::must_be_in_periphery(atom)) continue;
            keep->insert(atom);
            ++count;
        }
        msg_vdebug_impl(MSG_D_LEVEL_2, "Added %u peripheral atoms", count);
    }
    if (top && cfg_is_on("korva_bbic_top_grab_emif", true))
        msg_vdebug_impl(MSG_D_LEVEL_2, "Added %u EMIF atoms", add_emif_atoms(*netlist, *keep));
    // The top partition counts as having clock routing unless yhd_bbic_keep_reg is on, so it
    // normally gets here only through the first two settings. For a child, missing clock routing
    // on itself and its ancestors is enough.
    if ((top && cfg_is_on("korva_bbic_include_top_globals", false)) || cfg_is_on("korva_bbic_include_globals", false) ||
        !partition_has_clock_routing(&p)) {
        uint32_t count = 0;
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
            if (!has_global_input(atom)) continue;
            keep->insert(atom);
            ++count;
        }
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: Added %u atoms with global iterms for partition %s", count,
                        p.get_name().c_str());
    }
    // Atoms already kept are filtered out first, so this count, unlike the ones above, gives real
    // additions.
    if (cfg_is_on("yhd_bbic_keep_dsp", false)) {
        uint32_t count = 0;
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL))
            if (!keep->exists(atom) && (atom->is_mac() || atom->is_fp_mac())) {
                keep->insert(atom);
                ++count;
            }
        msg_vdebug_impl(MSG_D_LEVEL_2, "Added %u dsp atoms", count);
    }
    // This comes after the other rules because it depends on their outcome: the ground driver
    // joins a set that already holds something, but must not by itself make an empty set
    // non-empty, which would keep the partition's box in its parent.
    if (cfg_is_on("yhd_bbic_keep_gnd_oterm", true) && !keep->empty())
        if (CDB_ATOM_OTERM* gnd = netlist->get_gnd_oterm()) keep->insert(gnd->get_my_node());
    msg_vdebug_impl(MSG_D_LEVEL_2, "add_required_nodes_to_keep_set[ %s ] : %u -> %u", p.get_name().c_str(), before,
                    keep->size());

    // A child that keeps anything keeps its box visible in its parent, and
    // so on up while the parents are black-boxed too.
    if (keep->empty() || top) return;
    // Climbs until the top or the first partition that is not selected. With C inside B inside the
    // top, and only C and B selected, C's box goes into B's set; B's parent is not selected, so
    // the climb ends there.
    for (YHD_PARTITION* q = &p; !q->is_top() && selected.exists(q); q = q->get_parent()) {
        const KORVA_BBIC_KEEP_SET* own = keep_set_of(keep_sets, q);
        msg_vdebug_impl(MSG_D_LEVEL_2, "KEEP partition %s - cannot be completely removed due to %u required nodes",
                        q->get_name().c_str(), own ? own->size() : 0u);
        YHD_PARTITION* parent = q->get_parent();
        // An unselected parent is not being reduced and needs no entry for the box. The loop
        // condition then fails on that parent.
        if (!selected.exists(parent)) continue;
        KORVA_BBIC_KEEP_SET* parent_keep = keep_set_of(keep_sets, parent);
        INTERNAL_CHECK(parent_keep != nullptr, "keep_sets[tmp_partition->get_parent()->get_id()] != nullptr", TAG);
        parent_keep->insert(box_of(*q));
    }
}

// The drivers of global networks that reach visible atoms, in whatever
// partition they sit, with the drivers of wire LUTs among them.
void add_global_drivers(YHD_DESIGN& design, KORVA_BBIC_KEEP_SETS& keep_sets)
{
    // Atoms know their netlist but not their partition, so this index supplies the way back.
    // Partitions without a netlist have no entry.
    std::unordered_map<const CDB_ATOM_NETLIST*, YHD_PARTITION*> netlist_to_partition;
    for (YHD_PARTITION& p : design.partitions())
        if (const CDB_ATOM_NETLIST* n = netlist_of(p)) netlist_to_partition.emplace(n, &p);
    auto partition_of = [&](const CDB_ATOM_NODE* atom) {
        auto it = netlist_to_partition.find(atom->get_parent_netlist());
        INTERNAL_CHECK(it != netlist_to_partition.end(), "find_it != netlist_to_partition.end()", TAG);
        INTERNAL_CHECK(it->second != nullptr, "partition", TAG);
        return it->second;
    };
    // Keeps an atom in its own partition's keep set when it has one.
    uint32_t count = 0;
    auto keep_in_own_partition = [&](CDB_ATOM_NODE* atom) {
        // A partition without a keep set is left alone. Insertion reports whether the atom was
        // new, so a driver shared by many loads is counted once.
        KORVA_BBIC_KEEP_SET* keep = keep_set_of(keep_sets, partition_of(atom));
        if (keep != nullptr && keep->insert(atom)) ++count;
    };
    YHD_PARTITION* top = design.get_top_partition();
    CDB_ATOM_NETLIST* top_netlist = top ? netlist_of(*top) : nullptr;
    INTERNAL_CHECK(top_netlist != nullptr, "top_netlist", TAG);
    // The flattened walk from the top covers atoms of nested partitions too, since a global
    // network may have its driver in one partition and its loads in another.
    for (CDB_ATOM_NODE* atom : top_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const KORVA_BBIC_KEEP_SET* own = keep_set_of(keep_sets, partition_of(atom));
        // An atom is visible if its partition has no keep set or if the set holds it. Atoms about
        // to be removed do not cause their drivers to be kept.
        if (own != nullptr && !own->exists(atom)) continue;
        for (const CDB_ATOM_ITERM* t : atom->iterms()) {
            if (!t->is_global()) continue;
            const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::FLATTEN);
            if (source == nullptr) continue;
            CDB_ATOM_NODE* driver = source->get_my_node();
            keep_in_own_partition(driver);
            // A wire LUT only passes a signal on, so its own sources are needed as well. For a pin
            // that feeds a global network through such a LUT, both the LUT and the pin are kept;
            // the search goes no further back than this one step.
            if (!CUT_LCELL_UTIL::atom_is_wire_lut_used_for_routing(driver)) continue;
            for (const CDB_ATOM_ITERM* d : driver->iterms())
                if (const CDB_ATOM_OTERM* s = d->get_source(CDB_TRAVERSE::FLATTEN)) keep_in_own_partition(s->get_my_node());
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Added %u global drivers", count);
}

} // namespace

bool partition_has_clock_routing(const YHD_PARTITION* partition)
{
    // With this setting on the answer is false even for the top partition, which makes
    // add_required_nodes keep the atoms with global inputs in each selected partition.
    static const bool keep_reg = cfg_is_on("yhd_bbic_keep_reg", false);
    if (keep_reg) return false;
    if (partition->is_top()) return true;
    // Clock routing on an ancestor counts for the partitions inside it, so the search runs up the
    // parents until one has it.
    for (const YHD_PARTITION* p = partition; p != nullptr; p = p->get_parent())
        if (p->has_clock_routing()) return true;
    return false;
}

void add_required_nodes_to_keep_set(const KORVA_BBIC_PARTITION_SET& selected, KORVA_BBIC_KEEP_SETS& keep_sets)
{
    FITTER_PROFILE_BIN(bin, "bbic_add_required_nodes_to_keep_set");
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    for (YHD_PARTITION& p : design->partitions())
        if (selected.exists(&p)) add_required_nodes(p, selected, keep_sets);
    // Runs after the loop over all partitions, because it reads the keep sets to decide which
    // atoms are visible. Run earlier, it would miss the drivers of atoms that the partition rules
    // add.
    add_global_drivers(*design, keep_sets);
}
