// The seeds of a preserved partition's keep set and the boundary walks.
#include "h/korva_bbic_keep_set.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cdb_atom_oterm_sys.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "h/korva_util.h"
#include "msg_base.h"
#include "msg_internal_error.h"

namespace {

const char* const TAG = "KORVA";

// An atom without an instance name yields an empty string, so log lines print a blank rather than
// fail.
std::string short_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

std::string netlist_name(const CDB_ATOM_NETLIST* netlist)
{
    const CDB_ATOM_BLACKBOX* box = netlist->get_owner();
    return box ? short_name(box) : std::string("|");
}

// Black boxes and hierarchy ports may sit in a keep set, but dump_bbic_stats leaves them out of
// its kept number.
bool is_real_atom(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_BASIC_TYPE type = atom->get_basic_type();
    return type != CDB_BASIC_BLACKBOX && type != CDB_BASIC_HIER_PORT;
}

bool is_routed(const CDB_ATOM_ITERM* iterm) { return cdb_is_ordinary_connection_kind(iterm->get_connection_kind()); }

// ---- the cone walks ---------------------------------------------------------------------------
// One walk frame per atom the walk continues from; a cursor hands out the
// atoms next to it in the order the recursion would examine them.

// The drivers of an atom's inputs, in port order.
template <CDB_TRAVERSE MODE>
class FANIN_CURSOR {
public:
    explicit FANIN_CURSOR(CDB_ATOM_NODE* atom) : m_atom(atom) {}
    // Each call resumes at the slot after the last one examined; empty slots and undriven inputs
    // are passed over, and null means the inputs are exhausted. An atom that drives two inputs is
    // returned twice, which cone_walk absorbs with its exists() test.
    CDB_ATOM_NODE* next()
    {
        while (m_slot < m_atom->get_number_of_iterm_slots()) {
            const CDB_ATOM_ITERM* t = m_atom->get_iterm_slot(m_slot++);
            if (t == nullptr) continue;
            if (const CDB_ATOM_OTERM* source = t->get_source(MODE)) return source->get_my_node();
        }
        return nullptr;
    }

private:
    CDB_ATOM_NODE* m_atom;
    uint32_t m_slot = 0;
};

// The loads of an atom's outputs reached through routed connections, port
// by port, each port's loads in fan-out order. LOCAL: the port's own
// list; FLATTEN: its flattened fan-out.
template <CDB_TRAVERSE MODE>
class FANOUT_CURSOR {
public:
    explicit FANOUT_CURSOR(CDB_ATOM_NODE* atom) : m_atom(atom) {}
    // The first call relies on a default-constructed iterator reporting at_end(), which sends it
    // to look up the first port. Null is returned once both the current load list and the port
    // slots are used up.
    CDB_ATOM_NODE* next()
    {
        for (;;) {
            if (m_load.at_end()) {
                CDB_ATOM_OTERM* o = nullptr;
                // Null slots are skipped here, so o stays null only when no port is left.
                while (o == nullptr && m_slot < m_atom->get_number_of_oterm_slots())
                    o = m_atom->get_oterm_slot(m_slot++);
                if (o == nullptr) return nullptr;
                m_load = CDB_ATOM_FANOUT_ITERATOR<false>(o, MODE);
                // The new list may be empty, so at_end() is tested again before the iterator is
                // dereferenced.
                continue;
            }
            CDB_ATOM_ITERM* t = *m_load;
            // The iterator moves on before the return, so the next call starts at the following
            // load instead of handing out this one again.
            ++m_load;
            if (is_routed(t)) return t->get_my_node();
        }
    }

private:
    CDB_ATOM_NODE* m_atom;
    uint32_t m_slot = 0;
    CDB_ATOM_FANOUT_ITERATOR<false> m_load;
};

// The keep set of an atom: one set, or the set of the atom's netlist.
struct ONE_SET {
    // A reference, because cone_walk takes its SETS argument by value and the insertions must
    // still reach the caller's set.
    KORVA_BBIC_KEEP_SET& keep;
    KORVA_BBIC_KEEP_SET& of(const CDB_ATOM_NODE*) { return keep; }
};
struct SET_PER_NETLIST {
    KORVA_BBIC_KEEP_SET_MAP& sets;
    // The map needs a non-null set for the netlist of each atom the walk examines, since the
    // result is dereferenced at once.
    KORVA_BBIC_KEEP_SET& of(const CDB_ATOM_NODE* atom) { return *sets.at(atom->get_parent_netlist()); }
};

// Keeps the start, then walks depth first: an atom not kept yet is kept,
// and unless it is a timing boundary the walk continues from it.
template <class CURSOR, class SETS>
int cone_walk(CDB_ATOM_NODE* start, SETS sets)
{
    struct FRAME {
        CURSOR cursor;
        // One for the frame's own atom plus the totals of finished child frames. Boundary atoms
        // get no frame and so are not counted: for start -> LUT -> register all three are kept,
        // but the walk returns 2.
        int count;
    };
    // The start is neither tested for being kept nor for being a boundary. A walk can therefore
    // begin at an atom an earlier walk has already kept, and still expands from it.
    sets.of(start).insert(start);
    std::vector<FRAME> stack;
    stack.push_back(FRAME{CURSOR(start), 1});
    for (;;) {
        // The cursor is advanced in place inside the stack. No reference to a frame is held across
        // the loop, because push_back may move the frames.
        CDB_ATOM_NODE* next = stack.back().cursor.next();
        if (next == nullptr) {
            // The total is read before pop_back destroys the frame, then added to the parent frame
            // or returned if this was the start.
            const int count = stack.back().count;
            stack.pop_back();
            if (stack.empty()) return count;
            stack.back().count += count;
            continue;
        }
        KORVA_BBIC_KEEP_SET& keep = sets.of(next);
        // This test ends the walk on combinational loops and reconverging paths. It also stops at
        // atoms kept by earlier walks, so with a shared keep set the returned count depends on the
        // order of the walks.
        if (keep.exists(next)) continue;
        keep.insert(next);
        if (!is_a_timing_boundary(next)) stack.push_back(FRAME{CURSOR(next), 1});
    }
}

// ---- boundary ports facing preserved logic ----------------------------------------------------

bool is_device_pin(const CDB_ATOM_NODE* atom) { return atom->is_pin(); }

// An input port whose outside driver is preserved logic, or missing. A
// device pin has no outside in the design and always starts a walk.
bool input_bp_fed_by_preserved_logic(CDB_ATOM_NODE* port)
{
    // The setting is read once, on the first call, and a later change has no effect. With its
    // default of off the function returns false and the port gets its walk.
    static const bool hide = cfg_is_on("bbic_hide_logic_to_preserved_partition", false);
    if (!hide || is_device_pin(port)) return false;
    const CDB_ATOM_OTERM* inside = port->get_single_oterm();
    // Crosses the hierarchy from the port's inner output terminal to the matching input terminal
    // on the outside, whose source is the driver of interest.
    const CDB_ATOM_ITERM* outside = inside ? cdb_hier_get_equivalent_iterm(inside) : nullptr;
    // Fails both when the port has no inner terminal and when that terminal has no outside
    // counterpart.
    INTERNAL_CHECK(outside != nullptr, "iterm", TAG);
    const CDB_ATOM_OTERM* driver = outside->get_source(CDB_TRAVERSE::FLATTEN);
    return driver == nullptr || !driver->get_my_node()->is_modifiable();
}

// An output port none of whose outside loads may change (also when it has
// none). A device pin always starts a walk.
bool output_bp_feeds_only_preserved_logic(CDB_ATOM_NODE* port)
{
    static const bool hide = cfg_is_on("bbic_hide_logic_to_preserved_partition", false);
    if (!hide || is_device_pin(port)) return false;
    const CDB_ATOM_ITERM* inside = port->get_single_iterm();
    // The mirror of the input case: the port's inner input terminal is matched to the output
    // terminal outside, whose flattened loads are then examined. One modifiable load is enough to
    // make the walk necessary.
    CDB_ATOM_OTERM* outside = inside ? cdb_hier_get_equivalent_oterm(inside) : nullptr;
    INTERNAL_CHECK(outside != nullptr, "oterm", TAG);
    for (CDB_ATOM_ITERM* load : outside->fanout(CDB_TRAVERSE::FLATTEN))
        if (load->get_my_node()->is_modifiable()) return false;
    return true;
}

} // namespace

namespace KORVA_BBIC_DETAIL {

bool is_input_port(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_port()) return false;
    // A hierarchy port takes its direction from the box it belongs to, so for such ports
    // is_input_port and is_output_port are exact opposites.
    if (atom->is_hier_port()) return static_cast<const CDB_ATOM_HIER_PORT*>(atom)->is_box_input();
    return atom->is_input();
}

bool is_output_port(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_port()) return false;
    if (atom->is_hier_port()) return !static_cast<const CDB_ATOM_HIER_PORT*>(atom)->is_box_input();
    return atom->is_output();
}

} // namespace KORVA_BBIC_DETAIL

using KORVA_BBIC_DETAIL::is_input_port;
using KORVA_BBIC_DETAIL::is_output_port;

// ---------------------------------------------------------------------------------------------------
// Seeds

void dump_bbic_stats(CDB_ATOM_NETLIST* netlist, const KORVA_BBIC_KEEP_SET& keep, std::string label)
{
    // The total spans the flattened netlist, whereas the kept number covers only this one set.
    const int total = static_cast<int>(KORVA_BBIC_DETAIL::get_number_of_real_atoms(netlist->nodes(CDB_TRAVERSE::FLATTEN)));
    int kept = 0;
    for (const CDB_ATOM_NODE* atom : keep)
        if (is_real_atom(atom)) ++kept;
    // A netlist with no real atoms reports 100% and avoids dividing by zero. With 50 of 200 atoms
    // kept the result is 25.00%.
    const double percent = total == 0 ? 100.0 : static_cast<double>(kept) / static_cast<double>(total) * 100.0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC stats @ %s: Netlist (%s) atoms(%d) ==> KEEPING (%d = %.2f%%)", label.c_str(),
                    netlist_name(netlist).c_str(), total, kept, percent);
}

// Only newly inserted ports are counted, so a second call on the same set adds nothing and logs
// nothing. A null partition is accepted and affects only the name in the message.
void add_ports_to_set(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    uint32_t added = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL))
        if (atom->is_port() && keep.insert(atom)) ++added;
    if (added > 0)
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: Added %u ports for partition %s", added,
                        partition ? partition->get_name().c_str() : "");
}

void determine_keep_set(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    INTERNAL_CHECK(partition != nullptr, "partition", TAG);
    INTERNAL_CHECK(netlist != nullptr, "netlist", TAG);
    dump_bbic_stats(netlist, keep, "Before Blackboxify");
    KORVA_HACK_NOTICE("Employ keep_to_boundary_reg + all_reg strategy if in conventional ITC design");
    // The settings are tried in order and the first one that is on wins: with both on, only the
    // nodes next to the ports are kept. With neither set, the walk to registers runs, as its
    // default is on.
    if (cfg_is_on("bbic_keep_to_boundary_node", false)) {
        korva_get_all_nodes_to_boundary_nodes(netlist, keep);
    } else if (cfg_is_on("bbic_keep_to_boundary_reg", true)) {
        korva_get_all_nodes_to_boundary_registers(netlist, keep);
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, ".. BBIC to only remove all nodes in netlist (except bp of course)");
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL))
            if (atom->is_port()) keep.insert(atom);
    }
    dump_bbic_stats(netlist, keep, "After Blackboxify");
}

// ---------------------------------------------------------------------------------------------------
// Strategies

void korva_get_all_nodes_to_boundary_registers(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    // Each local port or box that qualifies starts a walk into the shared keep set. A port whose
    // walk is suppressed is not inserted here; it enters the set only if another walk reaches it
    // or other code adds it.
    static const bool show_all = cfg_is_on("bbic_show_all_keep_node_stat", false);
    FITTER_PROFILE_BIN_CAT(bin, "korva_get_all_nodes_to_boundary_registers", "BBIC");
    msg_vdebug_impl(MSG_D_LEVEL_2, ".. BBIC to only keep nodes up to first registers");
    std::vector<std::pair<CDB_ATOM_NODE*, int>> walks;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        bool walk_out = false, walk_in = false;
        if (is_input_port(atom)) walk_out = !input_bp_fed_by_preserved_logic(atom);
        if (is_output_port(atom)) walk_in = !output_bp_feeds_only_preserved_logic(atom);
        // A box is walked in both directions, because logic may lie on its input side as well as
        // its output side.
        if (atom->is_box()) walk_out = walk_in = true;
        // The fan-out walk runs first, so whatever it keeps is no longer counted by the fan-in
        // walk from the same atom.
        if (walk_out) walks.emplace_back(atom, undelete_fanouts_up_to_registers(atom, keep));
        if (walk_in) walks.emplace_back(atom, undelete_fanins_up_to_registers(atom, keep));
    }
    dump_bbic_stats(netlist, keep, "After expand to FF");
    // Largest first; equal counts by the starting atom's id, so the report
    // reads the same on every run.
    std::sort(walks.begin(), walks.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        // A box can have two entries with equal counts. They compare as equivalent, but print the
        // same line, so their order does not matter.
        return a.first->get_id() < b.first->get_id();
    });
    for (const auto& w : walks) {
        // A count of 1 means the walk expanded nothing beyond its start, although it may have kept
        // boundary atoms next to it.
        if (w.second <= 1 && !show_all) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, ".... %s port(%s) led to %d keep nodes", is_input_port(w.first) ? "input" : "output",
                        short_name(w.first).c_str(), w.second);
    }
}

// Goes one connection deep from the ports, with no walk beyond the atoms found, so a combinational
// neighbour is kept without the logic behind it.
void korva_get_all_nodes_to_boundary_nodes(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    FITTER_PROFILE_BIN_CAT(bin, "korva_get_all_nodes_to_boundary_nodes", "BBIC");
    msg_vdebug_impl(MSG_D_LEVEL_2, ".. BBIC to only keep first nodes");
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!is_input_port(atom)) continue;
        keep.insert(atom);
        CDB_ATOM_OTERM* out = atom->get_single_oterm();
        // A port without an output terminal is still kept; it just has no loads to add.
        if (out == nullptr) continue;
        // Loads below black boxes enter this keep set too.
        for (CDB_ATOM_ITERM* load : out->fanout(CDB_TRAVERSE::FLATTEN))
            if (is_routed(load)) keep.insert(load->get_my_node());
    }
    dump_bbic_stats(netlist, keep, "After keeping up to first node at the input");
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!is_output_port(atom)) continue;
        keep.insert(atom);
        const CDB_ATOM_ITERM* in = atom->get_single_iterm();
        // The driver is looked up locally, unlike the flattened loads above, so the atom added
        // here is the source as seen within this netlist.
        const CDB_ATOM_OTERM* driver = in ? in->get_source(CDB_TRAVERSE::LOCAL) : nullptr;
        if (driver != nullptr) keep.insert(driver->get_my_node());
    }
    dump_bbic_stats(netlist, keep, "After keeping up to first node at the output");
}

void KORVA_BBIC::get_all_nodes_to_boundary_registers(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep)
{
    korva_get_all_nodes_to_boundary_registers(netlist, keep);
}

// ---------------------------------------------------------------------------------------------------
// Cone walks

int undelete_fanins_up_to_registers(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep)
{
    // Local traversal goes with a single keep set, as the caller supplies one set for the whole
    // walk.
    return cone_walk<FANIN_CURSOR<CDB_TRAVERSE::LOCAL>>(atom, ONE_SET{keep});
}

int undelete_fanouts_up_to_registers(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep)
{
    return cone_walk<FANOUT_CURSOR<CDB_TRAVERSE::LOCAL>>(atom, ONE_SET{keep});
}

int undelete_fanins_up_to_registers_flat(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET_MAP& keep_sets)
{
    // A flattened walk can cross into other netlists, so each atom is filed in the set of the
    // netlist that owns it rather than in that of the start.
    return cone_walk<FANIN_CURSOR<CDB_TRAVERSE::FLATTEN>>(atom, SET_PER_NETLIST{keep_sets});
}

int undelete_fanouts_up_to_registers_flat(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET_MAP& keep_sets)
{
    return cone_walk<FANOUT_CURSOR<CDB_TRAVERSE::FLATTEN>>(atom, SET_PER_NETLIST{keep_sets});
}

// ---------------------------------------------------------------------------------------------------
// Carry chains: a loop where the definition recurses once per link.

bool search_logic_module_cin(CDB_ATOM_NETLIST* /*netlist*/, KORVA_BBIC_KEEP_SET& keep, CDB_ATOM_NODE* atom)
{
    // The start itself is not inserted; the result says whether at least one driver was. For a
    // chain where c feeds b and b feeds a, with c already kept, a search from a adds b, stops at c
    // and returns true.
    bool added = false;
    for (CDB_ATOM_NODE* link = atom;;) {
        const CDB_ATOM_ITERM* cin = link->get_input_term_by_type(DB_IPORT_CIN, 0);
        const CDB_ATOM_OTERM* driver = cin ? cin->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        // Stopping at a kept atom also guarantees an end if the carry connections form a loop,
        // since each further step inserts a new atom.
        if (driver == nullptr || keep.exists(driver->get_my_node())) return added;
        link = driver->get_my_node();
        keep.insert(link);
        added = true;
    }
}

bool search_logic_module_cout(CDB_ATOM_NETLIST* /*netlist*/, KORVA_BBIC_KEEP_SET& keep, CDB_ATOM_NODE* atom)
{
    bool added = false;
    for (CDB_ATOM_NODE* link = atom;;) {
        const CDB_ATOM_OTERM* cout = link->get_output_term_by_type(DB_OPORT_COUT, 0);
        // The carry output must have exactly one load. With none the chain has ended, and with
        // several there is no single next link, so no load is kept.
        if (cout == nullptr || !cout->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN)) return added;
        const CDB_ATOM_ITERM* load = cout->get_first_fanout(CDB_TRAVERSE::FLATTEN);
        if (load == nullptr || keep.exists(load->get_my_node())) return added;
        link = load->get_my_node();
        keep.insert(link);
        added = true;
    }
}

// ---------------------------------------------------------------------------------------------------

bool is_a_timing_boundary(const CDB_ATOM_NODE* atom)
{
    // A bypassed register does not stop a walk, which goes on through it to the logic behind.
    return (atom->is_ff() && !CUT_TEPI_UTIL::is_ff_bypassed(atom)) || atom->is_ram() || atom->is_mac();
}

// Returns true only when it inserts an atom. With unkept loads of ids 12, 40 and 7 it keeps 40; if
// 7 is already kept it changes nothing and returns false.
bool must_keep_at_least_one_fanout(CDB_ATOM_OTERM* oterm, KORVA_BBIC_KEEP_SET& keep)
{
    int kept = 0;
    CDB_ATOM_NODE* best = nullptr;
    for (CDB_ATOM_ITERM* load : oterm->fanout(CDB_TRAVERSE::LOCAL)) {
        CDB_ATOM_NODE* atom = load->get_my_node();
        // Ports and boxes neither satisfy the requirement nor are chosen to meet it.
        if (atom->is_port() || atom->is_box()) continue;
        if (keep.exists(atom))
            ++kept;
        else if (best == nullptr || atom->get_id() > best->get_id())
            best = atom;
    }
    // The choice waits until the loop is over, because a kept load may come after the best
    // candidate. Picking the highest id makes it independent of fan-out order.
    if (kept > 0 || best == nullptr) return false;
    keep.insert(best);
    return true;
}
