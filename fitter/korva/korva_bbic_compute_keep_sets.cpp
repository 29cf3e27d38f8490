// The keep-set computation of one preservation.
#include "h/korva_bbic_compute_keep_sets.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "cdb_atom_oterm_sys.h"
#include "cfg.h"
#include "fitter_notice.h"
#include "h/korva_bbic_expand_nodes.h"
#include "h/korva_bbic_keep_set.h"
#include "h/korva_bbic_required_nodes.h"
#include "h/korva_util.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "yhd_design_sys.h"

namespace {

// Fills one keep set per selected partition, naming the atoms that must stay visible, and leaves a
// null entry for the partitions that are not selected. compute_keep_sets builds the lookup maps in
// a shared STATE, seeds the sets at the borders between selected and unselected partitions, adds
// the required nodes, and then expands the sets in rounds until nothing grows or a limit is
// reached. The steps must run in that order, since the expansion works from whatever the earlier
// steps inserted. The closing report and the optional consistency check only read the sets.
const char* const TAG = "KORVA";

using NETLIST_TO_PARTITION = std::unordered_map<const CDB_ATOM_NETLIST*, YHD_PARTITION*>;

// Answers null both for a partition without an active state and for a state without an atom
// netlist, so callers that loop over all partitions have to test the result.
CDB_ATOM_NETLIST* active_netlist(const YHD_PARTITION& p)
{
    if (!p.get_active_state()) return nullptr;
    const YHD_STATE* s = p.get_state(YHD_PARTITION::s_unspecified);
    return s->has_atom_netlist() ? s->get_atom_netlist() : nullptr;
}

// An atom without an instance name gives an empty string, which lets the messages print it without
// a test of their own.
std::string short_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

bool is_routed(const CDB_ATOM_ITERM* iterm) { return cdb_is_ordinary_connection_kind(iterm->get_connection_kind()); }

// The keep sets and what the computation keeps beside them.
struct STATE {
    // Both references point at the caller's objects, so a STATE must not outlive the call that
    // made it, and whatever goes into keep_sets is directly the caller's result.
    const KORVA_BBIC_PARTITION_SET& selected;
    KORVA_BBIC_KEEP_SETS& keep_sets;
    // Holds active netlists only. A lookup for the netlist of an inactive partition therefore
    // fails in partition_of.
    NETLIST_TO_PARTITION netlist_to_partition;
    // Sets of the partitions that are not selected: what the flat walks
    // add there is thrown away.
    std::vector<std::unique_ptr<KORVA_BBIC_KEEP_SET>> scratch;
    // Plain pointers into keep_sets or scratch, which own the sets. Growth of the scratch vector
    // moves the owning pointers but not the sets themselves, so these entries stay valid.
    KORVA_BBIC_KEEP_SET_MAP sets_by_netlist;

    bool is_selected(const YHD_PARTITION* p) const { return selected.exists(const_cast<YHD_PARTITION*>(p)); }
    // The index is the partition id. Null means that the partition is not selected and thus keeps
    // everything; it does not mean an empty set, which stands for a partition that keeps nothing.
    KORVA_BBIC_KEEP_SET* keep_of(const YHD_PARTITION* p) const
    {
        const std::size_t id = static_cast<std::size_t>(p->get_id());
        return id < keep_sets.size() ? keep_sets[id].get() : nullptr;
    }
    YHD_PARTITION* partition_of(const CDB_ATOM_NETLIST* n) const
    {
        auto it = netlist_to_partition.find(n);
        INTERNAL_CHECK(it != netlist_to_partition.end(), "find_it != netlist_to_partition.end()", TAG);
        return it->second;
    }
};

void build_maps_and_sets(YHD_DESIGN& design, STATE& st)
{
    // Ids may have gaps, so the vector is sized by the largest id and not by the number of
    // partitions. With ids 0, 2 and 5 it gets six entries, of which 1, 3 and 4 stay null; with no
    // partitions, -1 + 1 gives an empty vector.
    int largest = -1;
    for (YHD_PARTITION& p : design.partitions()) {
        if (CDB_ATOM_NETLIST* n = active_netlist(p)) st.netlist_to_partition[n] = &p;
        if (p.get_id() > largest) largest = p.get_id();
    }
    st.keep_sets.clear();
    st.keep_sets.resize(static_cast<std::size_t>(largest + 1));
    for (YHD_PARTITION& p : design.partitions()) {
        KORVA_BBIC_KEEP_SET* set = nullptr;
        if (st.is_selected(&p)) {
            st.keep_sets[static_cast<std::size_t>(p.get_id())].reset(new KORVA_BBIC_KEEP_SET());
            set = st.keep_sets[static_cast<std::size_t>(p.get_id())].get();
        } else {
            // The flat walks cross partition borders and look up a set by netlist, so an
            // unselected partition needs one too. It goes into scratch and not into keep_sets,
            // where a non-null entry would make keep_of treat the partition as selected.
            st.scratch.emplace_back(new KORVA_BBIC_KEEP_SET());
            set = st.scratch.back().get();
        }
        if (CDB_ATOM_NETLIST* n = active_netlist(p)) st.sets_by_netlist[n] = set;
    }
}

// The walks into a selected grandparent from the input ports of the parent
// that the walks from the child's box reached.
void walk_into_grandparent(YHD_PARTITION& child, CDB_ATOM_NODE* box, STATE& st)
{
    YHD_PARTITION* parent = child.get_parent();
    YHD_PARTITION* grandparent = parent->get_parent();
    if (grandparent == nullptr) return;
    // The parent must have an active netlist that build_maps_and_sets has registered, because at()
    // throws for an unknown key.
    KORVA_BBIC_KEEP_SET* parent_keep = st.sets_by_netlist.at(active_netlist(*parent));
    // Null when the grandparent is not selected. It keeps everything then, so the loop below only
    // writes its messages and inserts nothing.
    KORVA_BBIC_KEEP_SET* grand_keep = st.is_selected(grandparent) ? st.keep_of(grandparent) : nullptr;
    const CDB_ATOM_NETLIST* parent_netlist = active_netlist(*parent);
    // A snapshot of everything the parent keeps so far, including what the walks from other
    // children put there. Ports met again through a later child do no harm, because inserting into
    // a set twice changes nothing.
    std::vector<CDB_ATOM_NODE*> nodes(parent_keep->begin(), parent_keep->end());
    for (CDB_ATOM_NODE* node : nodes) {
        // The walk does not go on through another child's box; it is only logged.
        if (node->is_box() && node != box) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Found sibling BBOX during timing traversal %d %s", node->get_id(),
                            short_name(node).c_str());
            continue;
        }
        if (!node->is_port() || node->get_parent_netlist() != parent_netlist) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Found port during timing traversal %d %s", node->get_id(), short_name(node).c_str());
        if (!KORVA_BBIC_DETAIL::is_input_port(node) || grand_keep == nullptr) continue;
        // Crosses the border by hand: from the port's output inside the parent to the equivalent
        // input outside, whose node is kept, and from there to its local driver, where the walk
        // towards the registers starts. An input port without an outside counterpart or without a
        // driver ends in an internal error.
        const CDB_ATOM_OTERM* inside = node->get_single_oterm();
        const CDB_ATOM_ITERM* outside = inside ? cdb_hier_get_equivalent_iterm(inside) : nullptr;
        INTERNAL_CHECK(outside != nullptr, "iterm", TAG);
        grand_keep->insert(outside->get_my_node());
        const CDB_ATOM_OTERM* src_oterm = outside->get_source(CDB_TRAVERSE::LOCAL);
        INTERNAL_CHECK(src_oterm != nullptr, "src_oterm", TAG);
        undelete_fanins_up_to_registers(src_oterm->get_my_node(), *grand_keep);
    }
}

void seed_from_recompiled_children(YHD_DESIGN& design, STATE& st)
{
    for (YHD_PARTITION& p : design.partitions()) {
        // Only unselected partitions are visited, so seeds arise just where one borders on a
        // selected parent or a selected child. A selected partition with only selected neighbours
        // gets nothing here, except through the flat walks, and otherwise depends on the later
        // steps.
        if (st.is_selected(&p)) continue;
        YHD_PARTITION* parent = p.get_parent();
        if (parent != nullptr && st.is_selected(parent)) {
            CDB_ATOM_NETLIST* n = active_netlist(p);
            CDB_ATOM_NODE* box = n ? n->get_owner() : nullptr;
            INTERNAL_CHECK(box != nullptr, "box", TAG);
            msg_vdebug_impl(MSG_D_LEVEL_2, "Update keep set for partition %s for bbox %s", parent->get_name().c_str(),
                            p.get_name().c_str());
            // Both directions are walked from the child's box before walk_into_grandparent, which
            // reads the ports that these walks have left in the parent's set.
            undelete_fanins_up_to_registers_flat(box, st.sets_by_netlist);
            undelete_fanouts_up_to_registers_flat(box, st.sets_by_netlist);
            walk_into_grandparent(p, box, st);
        }
        // The downward case: a selected child below an unselected parent gets its own keep set,
        // computed from its netlist alone.
        for (YHD_PARTITION* c = p.get_first_child(); c != nullptr; c = c->get_next_sibling())
            if (st.is_selected(c)) determine_keep_set(c, active_netlist(*c), *st.keep_of(c));
    }
}

// Expansion rounds; answers how many ran.
uint32_t expand_in_rounds(STATE& st)
{
    const uint32_t limit = static_cast<uint32_t>(cfg_get_int_value("korva_bbic_max_expansions", 10));
    // With the expansion switched off no round runs, and the sets stay as the seeding and the
    // required nodes left them.
    if (!cfg_is_on("yhd_bbic_expand_keep_set", true)) return 0;
    KORVA_HACK_NOTICE("Fix fitter/u2b2 and remove ugly bbic_expand_keep_set");
    uint32_t rounds = 0;
    // The counter also includes the last round, the one that finds nothing to add. If the first
    // round grows a set and the second does not, the answer is 2. At the limit, 10 by default, the
    // loop ends even if the sets were still growing.
    for (bool grown = true; grown && rounds < limit; ++rounds) {
        grown = false;
        for (YHD_PARTITION* p : st.selected) {
            KORVA_BBIC_KEEP_SET& keep = *st.keep_of(p);
            const uint32_t pre = keep.size();
            expand_nodes_to_keep(p, active_netlist(*p), keep);
            const uint32_t post = keep.size();
            // Expansion may only add atoms. The loop relies on this, since it detects a change by
            // comparing sizes, and a removal could hide an insertion.
            INTERNAL_CHECK(pre <= post, "pre <= post", TAG);
            if (post > pre) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: expand_nodes_to_keep on partition %s %u -> %u",
                                p->get_name().c_str(), pre, post);
                grown = true;
            }
        }
        // Runs after every selected partition has been expanded, so it sees the boxes that this
        // round made visible in the parents. Ports added here can need further atoms inside the
        // partition, hence they count as growth and cause another round.
        for (YHD_PARTITION* p : st.selected) {
            CDB_ATOM_NETLIST* n = active_netlist(*p);
            CDB_ATOM_NODE* box = n->get_owner();
            const KORVA_BBIC_KEEP_SET* parent_keep = p->get_parent() ? st.keep_of(p->get_parent()) : nullptr;
            // Ports are added only if the parent is selected and keeps this partition's box. An
            // unselected parent has no keep set and is passed over.
            if (box == nullptr || parent_keep == nullptr || !parent_keep->exists(box)) continue;
            KORVA_BBIC_KEEP_SET& keep = *st.keep_of(p);
            const uint32_t pre = keep.size();
            add_ports_to_set(p, n, keep);
            INTERNAL_CHECK(pre <= keep.size(), "pre <= post", TAG);
            if (keep.size() > pre) grown = true;
        }
    }
    return rounds;
}

void report_emptied_partitions(YHD_DESIGN& design, const STATE& st, uint32_t rounds)
{
    uint32_t emptied = 0;
    for (YHD_PARTITION& p : design.partitions()) {
        // keep_of cannot be null behind the selection test, because build_maps_and_sets gives each
        // selected partition a set.
        if (!st.is_selected(&p) || !st.keep_of(&p)->empty()) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC completely removes partition %d (%s)", p.get_id(), p.get_name().c_str());
        ++emptied;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC completely removed %u partitions (%u expansions performed)", emptied, rounds);
}

// Whether an atom is visible: its partition keeps everything, or keeps it;
// a hidden end is excused when the partition's own box is hidden in a
// parent that has a keep set.
bool is_kept(const STATE& st, const YHD_PARTITION* p, CDB_ATOM_NODE* atom)
{
    const KORVA_BBIC_KEEP_SET* keep = st.keep_of(p);
    return keep == nullptr || keep->exists(atom);
}

bool is_excused(const STATE& st, const YHD_PARTITION* p)
{
    const YHD_PARTITION* parent = p->get_parent();
    const KORVA_BBIC_KEEP_SET* parent_keep = parent ? st.keep_of(parent) : nullptr;
    if (parent_keep == nullptr) return false;
    const CDB_ATOM_NETLIST* n = active_netlist(*p);
    CDB_ATOM_NODE* box = n ? n->get_owner() : nullptr;
    // A partition with no box to look up also counts as hidden in the parent.
    return box == nullptr || !parent_keep->exists(box);
}

void check_keep_sets(YHD_DESIGN& design, const STATE& st)
{
    YHD_PARTITION* top = design.get_top_partition();
    CDB_ATOM_NETLIST* top_netlist = top ? active_netlist(*top) : nullptr;
    INTERNAL_CHECK(top_netlist != nullptr, "top_netlist", TAG);
    uint32_t errors = 0;
    // Visits each atom of the flattened design as a sink and compares it with the sources of its
    // inputs, so a connection is examined from its receiving end.
    for (CDB_ATOM_NODE* node : top_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const YHD_PARTITION* sink_partition = st.partition_of(node->get_parent_netlist());
        for (const CDB_ATOM_ITERM* t : node->iterms()) {
            // Connections of other kinds are left out of the comparison when the sink's partition
            // has clock routing.
            if (!is_routed(t) && partition_has_clock_routing(sink_partition)) continue;
            const CDB_ATOM_OTERM* local = t->get_source(CDB_TRAVERSE::LOCAL);
            const CDB_ATOM_OTERM* flat = t->get_source(CDB_TRAVERSE::FLATTEN);
            // The same source locally and flat means that the connection does not cross the
            // hierarchy, so it cannot join two partitions.
            if (local == nullptr || flat == nullptr || local == flat) continue;
            CDB_ATOM_NODE* source = flat->get_my_node();
            const YHD_PARTITION* source_partition = st.partition_of(source->get_parent_netlist());
            if (source_partition->get_id() == sink_partition->get_id()) continue;
            const bool source_kept = is_kept(st, source_partition, source);
            const bool sink_kept = is_kept(st, sink_partition, node);
            // Only a mismatch matters: both ends kept, or both ends hidden, is consistent.
            if (source_kept == sink_kept) continue;
            // The excuse is asked of the hidden end. With a kept source and a hidden sink, it is
            // the sink's partition whose box must be hidden in its parent.
            if (is_excused(st, source_kept ? sink_partition : source_partition)) continue;
            const HDB_INSTANCE_NAME* oterm_name = flat->get_instance_name();
            msg_vdebug_impl(MSG_D_LEVEL_2, "BAD cross partition path %d -> %d (%d -> %d) (%s -> %s) %s -> %s",
                            source->get_id(), node->get_id(), source_kept ? 1 : 0, sink_kept ? 1 : 0,
                            source_partition->get_name().c_str(), sink_partition->get_name().c_str(),
                            oterm_name ? oterm_name->get_short_hpath(HDB_HPATH_SHORT).c_str() : short_name(source).c_str(),
                            short_name(node).c_str());
            // Errors are counted, not raised at once, so that the log lists each bad path before
            // the final failure stops the run.
            ++errors;
        }
    }
    if (errors == 0) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC %u errors determining keep_set!!", errors);
    INTERNAL_FAIL("errors == 0", TAG);
}

} // namespace

void compute_keep_sets(const KORVA_BBIC_PARTITION_SET& selected, KORVA_BBIC_KEEP_SETS& keep_sets)
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    // The order of the initializers follows the order of the fields in STATE.
    STATE st{selected, keep_sets, {}, {}, {}};
    build_maps_and_sets(*design, st);
    seed_from_recompiled_children(*design, st);
    // Gives each selected partition a set computed on its own, also those that the seeding passed
    // over because all their neighbours are selected.
    if (cfg_is_on("yhd_bbic_keep_all_partitions", false))
        for (YHD_PARTITION& p : design->partitions())
            if (st.is_selected(&p)) determine_keep_set(&p, active_netlist(p), *st.keep_of(&p));
    // Has to come before the rounds, so that the expansion rules also see the required nodes and
    // can add what those need.
    add_required_nodes_to_keep_set(selected, keep_sets);
    const uint32_t rounds = expand_in_rounds(st);
    report_emptied_partitions(*design, st, rounds);
    // Off by default; it walks the whole flattened design and ends in an internal error on any
    // mismatch, so it belongs after the last change to the sets.
    if (cfg_is_on("yhd_bbic_check_keep_set", false)) check_keep_sets(*design, st);
}
