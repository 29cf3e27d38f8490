// The clock-gate fanout rewirer the host calls during its stages.
//
// Sector-level clock gates come in groups (atom metadata: the group number,
// and a mark on the group's original gate). Once gates and core are
// placed, every gate sits in one clock sector. work() reads the groups and
// the sector box of each gate, then moves every clock input driven by a
// gate to the group's gate whose box holds the input's atom, and lets the
// host re-attach the clock spine taps to the sector-level gates.
//
// The installed object is a thin shell; the work lives in the
// implementation object below.
#include "h/korva_clkgate_fanout_rewirer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "fpp_bbox.h"
#include "gen_profile_bins.h"
#include "hdb_option.h"
#include "lchip_sector_clk_gate.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "tepi_util.h"
#include "ysym_sys.h"

namespace {

// The scope passed with each symbol that extract_clkgate_group_info() looks up, so the two
// metadata keys and the ORIGINAL value they are compared with come from the same symbol space.
constexpr uint32_t l_symbol_scope = 4;

// One group of gates, with borrowed atom pointers. An entry gets its first gate in the same step
// that creates it, so m_gates is not empty for a group in the map. The original gate, when there
// is one, is also a member of m_gates.
struct KORVA_CLKGATE_GROUP_INFO {
    std::vector<CDB_ATOM_NODE*> m_gates;   // in the order the atom visit met them
    CDB_ATOM_NODE* m_original_gate = nullptr;
};

// A position in the same coordinates as the sector boxes, since the two are compared directly. (0,
// 0) does not mean unknown; an atom without a position simply has no map entry.
struct KORVA_CLKGATE_FANOUT_ATOM_LOCATION {
    int x = 0;
    int y = 0;
};

// The group number: the value's leading decimal digits, 0 when none.
int group_number(const char* text)
{
    // The sum is kept in 64 bits, and since n never exceeds INT32_MAX before a step, n * 10 + 9
    // cannot overflow. "12ab" gives 12, "x7" and a null text give 0, and "3000000000" passes the
    // limit at its tenth digit and gives INT32_MAX. Values without a leading digit therefore all
    // land in group 0.
    long long n = 0;
    for (const char* c = text; c && *c >= '0' && *c <= '9'; ++c) {
        n = n * 10 + (*c - '0');
        if (n > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int>(n);
}

} // namespace

// Two kinds of state live here. The atom locations come from outside through set_atom_location()
// and must be there before work(); the groups and gate boxes are rebuilt from the netlist by each
// extraction.
class KORVA_CLKGATE_FANOUT_REWIRER_IMPL {
public:
    explicit KORVA_CLKGATE_FANOUT_REWIRER_IMPL(FITCC_ENV* env);

    bool work();
    // Keyed by atom id, so a second call for the same atom replaces its position.
    void set_atom_location(int atom_id, int x, int y) { m_atom_locations[atom_id] = {x, y}; }
    // Drops the positions only. Until new ones are recorded, a fanout that is not a marked
    // pipeline register has no known place and stays on its gate.
    void free_all_atom_locations() { m_atom_locations.clear(); }

    void extract_clkgate_group_info();
    bool perform_fanout_rewiring();
    CDB_ATOM_NODE* get_core_atom_connected_to_tepi(CDB_ATOM_NODE* atom) const;
    uint32_t get_tepi_locked_location(CDB_ATOM_NODE* atom) const;

private:
    void rewire_fanouts_of_gate(CDB_ATOM_NODE* gate, const KORVA_CLKGATE_GROUP_INFO& group, const TEPI::UTIL& tepi,
                                bool& rewired);
    bool find_fanout_location(CDB_ATOM_NODE* atom, const TEPI::UTIL& tepi, int& x, int& y);
    // The gate's sector box; an unset box (holding nothing) for a gate
    // outside every sector.
    FPP_BBOX box_of(const CDB_ATOM_NODE* gate) const;
    void dump_netlist(const char* name) const;

    // Keyed by group number, so the groups are rewired in ascending order of that number.
    std::map<int32_t, KORVA_CLKGATE_GROUP_INFO> m_clkgate_groups;
    // Keyed by the gate's atom id. A gate that lies in no sector has no entry, which box_of()
    // turns into an unset box.
    std::map<int32_t, FPP_BBOX> m_gate_bboxes;
    FITCC_ENV* m_env;
    std::map<int32_t, KORVA_CLKGATE_FANOUT_ATOM_LOCATION> m_atom_locations;
    bool m_debug_verbose;
    // Set at the end of an extraction and checked before rewiring, so that
    // perform_fanout_rewiring() cannot run on groups that were never read.
    bool m_all_data_ready;
    // These three point into the current device's data. They are fetched once in the constructor
    // and are not deleted here.
    const DYGR_ROUTE_INFO* m_route_info = nullptr;
    const DYGR_PLACE_INFO* m_place_info = nullptr;
    DYGR_DIE_INFO* m_die_info = nullptr;
};

KORVA_CLKGATE_FANOUT_REWIRER_IMPL::KORVA_CLKGATE_FANOUT_REWIRER_IMPL(FITCC_ENV* env)
    : m_env(env), m_debug_verbose(cfg_is_on("korva_clkgate_fanout_rewirer_debug_verbose", false)),
      m_all_data_ready(false)
{
    // Each link from the device down to the place and route data is checked here, so the other
    // methods use the pointers without testing them again. A current device must therefore be
    // loaded before this object is built.
    DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(dev_device != nullptr, "dev_device != NULL", FITTER_MODULE_TAG);
    DEV_DIE_INFO* dev_die_info = dev_device->get_die_info();
    INTERNAL_CHECK(dev_die_info != nullptr, "dev_die_info != NULL", FITTER_MODULE_TAG);
    m_die_info = dev_die_info->get_dygr_die_info();
    INTERNAL_CHECK(m_die_info != nullptr, "m_die_info != NULL", FITTER_MODULE_TAG);
    m_place_info = m_die_info->get_place_info();
    INTERNAL_CHECK(m_place_info != nullptr, "m_place_info != NULL", FITTER_MODULE_TAG);
    m_route_info = m_die_info->get_route_info();
    INTERNAL_CHECK(m_route_info != nullptr, "m_route_info != NULL", FITTER_MODULE_TAG);
}

bool KORVA_CLKGATE_FANOUT_REWIRER_IMPL::work()
{
    GEN_PROFILE_BIN_SCOPE bin("KORVA", "Sector Level Clock Gating Fanout Rewiring", "TRZ - Other");
    extract_clkgate_group_info();
    return perform_fanout_rewiring();
}

FPP_BBOX KORVA_CLKGATE_FANOUT_REWIRER_IMPL::box_of(const CDB_ATOM_NODE* gate) const
{
    // A group without an original gate passes null here when the debug listing prints its box.
    if (!gate) return FPP_BBOX();
    const auto it = m_gate_bboxes.find(static_cast<int32_t>(gate->get_id()));
    return it == m_gate_bboxes.end() ? FPP_BBOX() : it->second;
}

void KORVA_CLKGATE_FANOUT_REWIRER_IMPL::extract_clkgate_group_info()
{
    // Each extraction starts afresh, so a second work() sees each gate once.
    m_clkgate_groups.clear();
    // m_atom_locations is left alone: extraction has no way to refill it.
    m_gate_bboxes.clear();

    // The sector boxes are collected once, before the atom visit, because each gate is tested
    // against all of them. Without clock region information the list stays empty and no gate
    // receives a box.
    std::vector<FPP_BBOX> sectors;
    if (const DYGR_CLOCK_REGION_INFO* regions = m_place_info->get_clock_region_info())
        for (const DYGR_CLOCK_REGION& r : regions->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR))
            sectors.emplace_back(r.get_lower_left_corner().x, r.get_lower_left_corner().y, r.get_upper_right_corner().x,
                                 r.get_upper_right_corner().y);

    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    const YSYM group_key = YSYM::use(l_symbol_scope, "SECTOR_LEVEL_CLK_GATE_GROUP");
    const YSYM gate_key = YSYM::use(l_symbol_scope, "SECTOR_LEVEL_CLK_GATE");
    const YSYM original = YSYM::use(l_symbol_scope, "ORIGINAL");
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (netlist && a2c)
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (atom->get_atom_type() != CDB_ATOM_TYPE_SECTOR_CLK_GATE) continue;
            const YSYM group_value = a2c->get_atom_metadata(atom, group_key);
            // A sector gate without a group number is ignored entirely: its fanout is not moved,
            // and it is no target for others.
            if (group_value.is_null()) continue;
            KORVA_CLKGATE_GROUP_INFO& group = m_clkgate_groups[group_number(group_value.cname())];
            // Should several gates of one group carry the mark, the last one visited is kept as
            // the original.
            if (a2c->get_atom_metadata(atom, gate_key) == original) group.m_original_gate = atom;
            group.m_gates.push_back(atom);

            const uint32_t location_gid = atom->get_location_index();
            // A grouped gate must already be placed, since its position decides its sector box. An
            // unplaced one is an internal error, not a gate to skip.
            INTERNAL_CHECK(location_gid != DEV_ILLEGAL_GLOBAL_ID, "location_gid != DEV_ILLEGAL_GLOBAL_ID",
                           FITTER_MODULE_TAG);
            const DYGR_PLACE_BLOCK* place_block = m_place_info->get_place_block(location_gid);
            INTERNAL_CHECK(place_block != nullptr, "place_block", FITTER_MODULE_TAG);
            const int x = place_block->get_x(), y = place_block->get_y();
            // The search does not stop at the first hit, so where sector boxes overlap, the last
            // one in the list that contains the gate is kept.
            for (const FPP_BBOX& box : sectors)
                if (box.contains(x, y)) m_gate_bboxes[static_cast<int32_t>(atom->get_id())] = box;
        }

    if (m_debug_verbose) {
        MSG_VDEBUG_GUARDED("GORSEL clkgate fanout rewirer: Extract_clkgate_group_info...");
        for (const auto& [number, group] : m_clkgate_groups) {
            const CDB_ATOM_NODE* first = group.m_original_gate;
            MSG_VDEBUG_GUARDED(" group %d with original gate id %d with bbox %s", number,
                               first ? static_cast<int>(first->get_id()) : -1, box_of(first).describe().c_str());
            for (const CDB_ATOM_NODE* gate : group.m_gates)
                MSG_VDEBUG_GUARDED("    %d with bbox %s", static_cast<int>(gate->get_id()), box_of(gate).describe().c_str());
        }
    }
    m_all_data_ready = true;
}

void KORVA_CLKGATE_FANOUT_REWIRER_IMPL::dump_netlist(const char* name) const
{
    // Without the verbose setting no netlist file is written, neither before nor after the
    // rewiring.
    if (!m_debug_verbose) return;
    CUT_ATOM_DUMPER dumper(m_env->get_chip_db_entry());
    dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(name)), true);
}

bool KORVA_CLKGATE_FANOUT_REWIRER_IMPL::perform_fanout_rewiring()
{
    INTERNAL_CHECK(m_all_data_ready, "m_all_data_ready", FITTER_MODULE_TAG);
    dump_netlist("atom_netlist.before_kd_clkgate_fanout_rewiring");
    bool rewired = false;
    const TEPI::UTIL tepi(DMGR_UTILITY::get_current_device());
    for (const auto& entry : m_clkgate_groups) {
        const KORVA_CLKGATE_GROUP_INFO& group = entry.second;
        // The original gate first; a group without one starts with its
        // first gate.
        CDB_ATOM_NODE* first = group.m_original_gate ? group.m_original_gate : group.m_gates.front();
        // The original gate is also in m_gates, so the loop below visits it again. That is
        // harmless: inputs moved away are no longer in its fanout, and those still there are
        // already in its box or are skipped as before. Likewise an input moved to a later gate is
        // met again at that gate and found in place.
        rewire_fanouts_of_gate(first, group, tepi, rewired);
        for (CDB_ATOM_NODE* gate : group.m_gates) rewire_fanouts_of_gate(gate, group, tepi, rewired);
    }
    // The spine taps are re-attached once, after all groups are done, and only when at least one
    // input really moved.
    if (rewired) lchip_rewire_spine_tap_to_sector_level_clk_gate(m_env->get_chip_db_entry());
    dump_netlist("atom_netlist.after_kd_clkgate_fanout_rewiring");
    return rewired;
}

void KORVA_CLKGATE_FANOUT_REWIRER_IMPL::rewire_fanouts_of_gate(CDB_ATOM_NODE* gate, const KORVA_CLKGATE_GROUP_INFO& group,
                                                               const TEPI::UTIL& tepi, bool& rewired)
{
    CDB_ATOM_OTERM* gate_out = gate->get_output_term_by_type(DB_OPORT_CLKOUT);
    if (!gate_out) return;
    // The whole list first: the moves below change the gate's fanout.
    std::vector<CDB_ATOM_ITERM*> fanouts;
    for (CDB_ATOM_ITERM* p : gate_out->fanout(CDB_TRAVERSE::FLATTEN)) fanouts.push_back(p);
    // For a gate outside every sector this box holds nothing, so each of its inputs with a known
    // place is sent on to another gate of the group.
    const FPP_BBOX gate_box = box_of(gate);
    FITCC_DESIGN* design = m_env->get_design();

    for (CDB_ATOM_ITERM* p : fanouts) {
        CDB_ATOM_NODE* a = p->get_my_node();
        const int id = static_cast<int>(a->get_id());
        // Periphery atoms keep their gate; only core fanouts follow the sector boxes.
        if (CUT_ATOM_UTIL::must_be_in_periphery(a) || CUT_ATOM_UTIL::is_periphery_ff(a)) continue;
        // An input reached through a hierarchy boundary: its connection to
        // the gate passes through boundary ports, which a direct edit would
        // cut apart.
        if (a->get_parent_netlist() != gate->get_parent_netlist()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Not rewiring atom %d: it lies across a hierarchy boundary", id);
            continue;
        }
        int x = 0, y = 0;
        if (!find_fanout_location(a, tepi, x, y)) continue;
        // The gate's own box is tried before the group is searched, so an input that already fits
        // is not moved to another gate whose box holds the same point.
        if (gate_box.contains(x, y)) {
            if (m_debug_verbose)
                MSG_VDEBUG_GUARDED("fanout %d placed in (%d, %d) is already in the correct spot", id, x, y);
            continue;
        }
        CDB_ATOM_NODE* target = nullptr;
        // The first gate in visit order whose box holds the point wins. With boxes (0, 0)-(9, 9)
        // for gate A and (10, 0)-(19, 9) for gate B, an input of A placed at (12, 4) fails A's box
        // and goes to B.
        for (CDB_ATOM_NODE* h : group.m_gates)
            if (box_of(h).contains(x, y)) {
                target = h;
                break;
            }
        if (!target) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "fanout %d (%d, %d) is outside of all clkgate fanout bbox", id, x, y);
            // An input with a known place must lie in the box of some gate of its group. Unlike an
            // unknown place, which leaves the input where it is, this stops with an internal
            // error.
            INTERNAL_FAIL("rewired", FITTER_MODULE_TAG);
        }
        CDB_ATOM_OTERM* target_out = target->get_output_term_by_type(DB_OPORT_CLKOUT);
        // The target's output is tested first, so an input is not taken off its gate when there is
        // nothing to attach it to.
        if (!target_out || !design->break_connection_between_iterm_and_oterm(p, gate_out)) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Not rewiring atom %d: its clock input cannot be disconnected", id);
            continue;
        }
        if (!design->insert_fanout(p, target_out)) {
            // Back on its gate: an input left unconnected would lose its clock.
            design->insert_fanout(p, gate_out);
            msg_vdebug_impl(MSG_D_LEVEL_2, "Not rewiring atom %d: gate %d refused the input", id,
                            static_cast<int>(target->get_id()));
            continue;
        }
        // The flag is shared by all gates and groups of one run and is only ever set, so a single
        // successful move is enough to trigger the spine tap step.
        rewired = true;
        if (m_debug_verbose)
            MSG_VDEBUG_GUARDED(" rewire atom %d from gate %d to gate %d", id, static_cast<int>(gate->get_id()),
                               static_cast<int>(target->get_id()));
    }
}

bool KORVA_CLKGATE_FANOUT_REWIRER_IMPL::find_fanout_location(CDB_ATOM_NODE* a, const TEPI::UTIL& tepi, int& x, int& y)
{
    const int id = static_cast<int>(a->get_id());
    // An ordinary atom uses its recorded position. A marked pipeline register is placed
    // differently: first by its location assignment, then by the core atom it connects to.
    if (!CUT_ATOM_UTIL::is_tepi_marked_reg(a)) {
        // A fanout the host never placed stays on its gate.
        const auto it = m_atom_locations.find(id);
        if (it == m_atom_locations.end()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Not rewiring atom %d: no recorded location", id);
            return false;
        }
        x = it->second.x;
        y = it->second.y;
        return true;
    }
    const uint32_t locked = get_tepi_locked_location(a);
    if (locked != DEV_ILLEGAL_GLOBAL_ID) {
        // For an assigned register the position of a spine tap that can serve it is used, not that
        // of the register itself, because the choice of gate depends on where the clock arrives.
        const uint32_t spine_tap_gid = tepi.get_any_clk_re_gid_for_tepi(locked, {DEV_ELEMENT_SPINE_TAP}, 10);
        INTERNAL_CHECK(spine_tap_gid != DEV_ILLEGAL_GLOBAL_ID, "spine_tap_gid != DEV_ILLEGAL_GLOBAL_ID", FITTER_MODULE_TAG);
        const DYGR_ROUTE_ELEMENT* element = m_route_info->get_dygr_route_element(spine_tap_gid);
        INTERNAL_CHECK(element != nullptr, "spine_tap_gid != DEV_ILLEGAL_GLOBAL_ID", FITTER_MODULE_TAG);
        x = element->get_x();
        y = element->get_y();
        return true;
    }
    const CDB_ATOM_NODE* core = get_core_atom_connected_to_tepi(a);
    if (!core) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Not rewiring TePI atom %d", id);
        return false;
    }
    // The lookup cannot miss: get_core_atom_connected_to_tepi() returns only atoms that have a
    // recorded position.
    const KORVA_CLKGATE_FANOUT_ATOM_LOCATION& at = m_atom_locations.at(static_cast<int32_t>(core->get_id()));
    x = at.x;
    y = at.y;
    return true;
}

uint32_t KORVA_CLKGATE_FANOUT_REWIRER_IMPL::get_tepi_locked_location(CDB_ATOM_NODE* atom) const
{
    // The location assignment is looked up under the name of the register's Q output, not under
    // the atom's own name. With no output, name or assignment the result is the illegal GID, and
    // the caller falls back to the connected core atom.
    const CDB_ATOM_OTERM* data_out = atom->get_output_term_by_type(DB_OPORT_Q);
    const HDB_INSTANCE_NAME* name = data_out ? data_out->get_instance_name() : nullptr;
    if (!name) return DEV_ILLEGAL_GLOBAL_ID;
    const auto* option = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_STRING, ACF_VALUE_TYPE_NONE>::get_single_option(
        name, PLEXA_REGISTER_LOCATION, true);
    if (!option) return DEV_ILLEGAL_GLOBAL_ID;
    const CUT_DEV_TEPI_CONSTRAINT_UTIL util(m_env->get_cmp()->get_part(), true);
    return util.translate_location_string_to_gid(option->get_value());
}

CDB_ATOM_NODE* KORVA_CLKGATE_FANOUT_REWIRER_IMPL::get_core_atom_connected_to_tepi(CDB_ATOM_NODE* atom) const
{
    if (!atom) return nullptr;
    // Bounded by the atom count: a loop of pipeline registers has no core atom.
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    // One more than the number of atoms, so any chain without a loop ends before the limit. In a
    // netlist of three registers tied in a ring the limit is 4: steps 0 to 3 move on and step 4
    // sets current to null.
    const size_t limit = netlist ? netlist->size(CDB_TRAVERSE::FLATTEN) + 1 : 1;
    // The end of a chain counts only when it is no pipeline register itself and its position is
    // known.
    auto recorded = [&](const CDB_ATOM_NODE* a) {
        return a && !CUT_ATOM_UTIL::is_tepi_marked_reg(a) && m_atom_locations.count(static_cast<int32_t>(a->get_id()));
    };

    CDB_ATOM_NODE* current = atom;
    // Follows the data output downstream, taking only the first fanout of each register, until an
    // atom that is not a marked register is reached.
    for (size_t steps = 0; current && CUT_ATOM_UTIL::is_tepi_marked_reg(current); ++steps) {
        const CDB_ATOM_OTERM* out = current->get_output_term_by_type(DB_OPORT_Q);
        const CDB_ATOM_ITERM* next = out ? out->get_first_fanout() : nullptr;
        current = next && steps < limit ? next->get_my_node() : nullptr;
    }
    if (recorded(current)) return current;

    // Downstream gave no usable atom, so the walk starts again from the given register and goes
    // upstream through the D inputs.
    current = atom;
    for (size_t steps = 0; current && CUT_ATOM_UTIL::is_tepi_marked_reg(current); ++steps) {
        const CDB_ATOM_ITERM* d = current->get_input_term_by_type(DB_IPORT_D);
        const CDB_ATOM_OTERM* source = d ? d->get_source() : nullptr;
        current = source && steps < limit ? source->get_my_node() : nullptr;
    }
    return recorded(current) ? current : nullptr;
}

KORVA_CLKGATE_FANOUT_REWIRER::KORVA_CLKGATE_FANOUT_REWIRER(FITCC_ENV* env)
    : FMAIN_CLKGATE_FANOUT_REWIRER("KORVA_CLKGATE_FANOUT_REWIRER"), m_impl(new KORVA_CLKGATE_FANOUT_REWIRER_IMPL(env))
{
}

// The shell owns the implementation object from its constructor until here.
KORVA_CLKGATE_FANOUT_REWIRER::~KORVA_CLKGATE_FANOUT_REWIRER() { delete m_impl; }

bool KORVA_CLKGATE_FANOUT_REWIRER::work()
{
    INTERNAL_CHECK(m_impl, "m_impl", FITTER_MODULE_TAG);
    return m_impl->work();
}

void KORVA_CLKGATE_FANOUT_REWIRER::set_atom_location(int atom_id, int x, int y)
{
    INTERNAL_CHECK(m_impl, "m_impl", FITTER_MODULE_TAG);
    m_impl->set_atom_location(atom_id, x, y);
}

void KORVA_CLKGATE_FANOUT_REWIRER::free_all_atom_locations()
{
    INTERNAL_CHECK(m_impl, "m_impl", FITTER_MODULE_TAG);
    m_impl->free_all_atom_locations();
}
