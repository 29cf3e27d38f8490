// The DSP merge rules and edits every family shares: term tests, clock and
// enable matching, compatibility, the merge with its report row, and the
// shared parts of the family operations.
#include "h/korva_ydsp_merge_util.h"
#include <algorithm>
#include "amm_atom_mod_utility.h"
#include "cga_interface.h"
#include "cut_mac_unified_util.h"
#include "dev_device.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "fsac_rp_util.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The atom-modification algorithm of the DSP merge, its report table list
// and reason, and the action of its rows.
constexpr int MAC_MERGE_ALGORITHM = 4;
constexpr int MAC_MERGE_TABLE_LIST = 5;
constexpr int MAC_MERGE_REASON = 1;
constexpr int MAC_MERGE_ACTION = FITCC_RDB_ACTION_MERGED;

// The first multiplier's data inputs and where the absorbed MAC's go on the
// kept MAC's second multiplier.
struct PORT_MOVE {
    DB_INPUT_PORT_TYPE from, to;
};
// Row order matters: move_data_18x18_full walks the first three rows by index beside its own array
// of term counts and moves COEFSELA separately. The clock, enable and observable-output loops take
// all four rows, so a new row would change those as well.
constexpr PORT_MOVE s_data_moves[] = {{DB_IPORT_MAC_AX, DB_IPORT_MAC_BX},
                                      {DB_IPORT_MAC_AY, DB_IPORT_MAC_BY},
                                      {DB_IPORT_MAC_AZ, DB_IPORT_MAC_BZ},
                                      {DB_IPORT_MAC_COEFSELA, DB_IPORT_MAC_COEFSELB}};

// The term that names an atom: its first output.
CDB_ATOM_OTERM* naming_oterm(CDB_ATOM_NODE* atom)
{
    auto outputs = atom->oterms();
    return outputs.empty() ? nullptr : *outputs.begin();
}

// Falls back to the atom's own name when it has no output term. The merge report uses this for
// both the absorbed and the kept MAC, so the two names in a row follow the same rule.
HDB_INSTANCE_NAME* name_of(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_OTERM* o = naming_oterm(atom);
    return o ? o->get_instance_name() : atom->get_instance_name();
}

} // namespace

// A null env leaves the modification utility null, and atom_mod_util() then stops at the first
// edit. The table, the MAC utility and the modification utility belong to this object; the CGA
// interface is the current shared one and is not deleted here.
KORVA_YDSP_MERGE_UTIL_INTERFACE::KORVA_YDSP_MERGE_UTIL_INTERFACE(FITCC_ENV* env)
    : m_env(env),
      m_atom_mod_util(env ? env->create_atom_mod_utility_for_algorithm(MAC_MERGE_ALGORITHM, nullptr) : nullptr),
      m_rdb_table(new FITCC_RDB_TABLE(env)),
      m_cga_interface(cga_current_interface()),
      m_mac_util(new CUT_MAC_UNIFIED_UTIL())
{
    m_rdb_table->set_fitcc_rdb_table_algorithm(MAC_MERGE_TABLE_LIST);
    // Paired with the pop_reason in the destructor, so all rows added during this object's life
    // carry the merge reason.
    m_rdb_table->push_reason(MAC_MERGE_REASON);
}

KORVA_YDSP_MERGE_UTIL_INTERFACE::~KORVA_YDSP_MERGE_UTIL_INTERFACE()
{
    // Flushed while the reason is still pushed and the table still exists; the rows collected by
    // merge_mac_atoms are handed over here.
    m_rdb_table->flush();
    m_rdb_table->pop_reason();
    delete m_rdb_table;
    delete m_mac_util;
    delete m_atom_mod_util;
}

// ---------------------------------------------------------------------------
// Merge and compatibility

bool KORVA_YDSP_MERGE_UTIL_INTERFACE::merge_mac_atoms(MAC_ATOMS* mac_atoms, CDB_MAC_MODE_ENUM mode)
{
    INTERNAL_CHECK(mac_atoms != nullptr, "mac_atoms", FITTER_MODULE_TAG);
    const int old_size = static_cast<int>(mac_atoms->size());
    // The family decides how many atoms remain. Under the shared 18x18 full rule two go in and one
    // stays, so index 0 is kept and index 1 is absorbed. This index split drives all the loops
    // below.
    const int new_size = get_new_atom_size_and_check_old_size(mode, old_size);
    // The MAC whose scan-out drives the other's scan-in stays.
    if (src_scanout_to_dest((*mac_atoms)[1], (*mac_atoms)[0])) std::swap((*mac_atoms)[0], (*mac_atoms)[1]);
    INTERNAL_CHECK(new_size <= old_size, "new_atom_size <= old_atom_size", FITTER_MODULE_TAG);
    // Announced for kept and absorbed atoms alike, ahead of the first edit and while all pointers
    // in the vector are still valid.
    for (CDB_ATOM_NODE* atom : *mac_atoms) m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
    // The modifying pass of the clock test, run before the data moves: it reads the absorbed MAC's
    // port clocks and copies its clock and enable terms, which must still be connected. A pair
    // that does not fit ends in an internal error here, so callers test with
    // mac_atoms_are_compatible first.
    for (int i = 0; i < new_size; ++i)
        check_or_modify_clock_usage_on_mac((*mac_atoms)[i], mac_atoms->back(), mode, false);
    for (int i = 0; i < new_size; ++i) m_mac_util->set_basic_mode((*mac_atoms)[i], mode);
    // The family's step that moves terms and parameters. It must finish before the deletion loop,
    // because it reads the absorbed atom's connections and settings.
    perform_atom_modifications(mac_atoms, mode);
    for (int i = new_size; i < old_size; ++i) {
        CDB_ATOM_NODE* absorbed = (*mac_atoms)[i];
        // The row takes the absorbed atom's name and type, so it has to be built before
        // delete_atom. The destination is the kept MAC at index 0.
        FITCC_RDB_NETLIST_MOD row(name_of(absorbed), absorbed->get_atom_type(), MAC_MERGE_ACTION, 0, 0);
        row.set_dest_node(name_of((*mac_atoms)[0]));
        m_rdb_table->add_netlist_modification(row);
        atom_mod_util()->delete_atom(absorbed);
        // The atom is gone: no caller may read it through the vector.
        (*mac_atoms)[i] = nullptr;
    }
    return true;
}

// Decides whether a pair may be merged without editing it. Callers that already know the modes can
// pass them in; otherwise they are derived from the atoms. The tests run from the mode comparison
// to the design rule check, and the first failure ends the call.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::mac_atoms_are_compatible(MAC_ATOMS* mac_atoms,
                                                               const std::vector<CDB_MAC_MODE_ENUM>* modes)
{
    INTERNAL_CHECK(mac_atoms != nullptr && mac_atoms->size() == 2, "mac_atoms->size() == 2", FITTER_MODULE_TAG);
    INTERNAL_CHECK(modes == nullptr || modes->size() == 2, "mac_modes->size() == 2", FITTER_MODULE_TAG);
    CDB_ATOM_NODE* mac1 = (*mac_atoms)[0];
    CDB_ATOM_NODE* mac2 = (*mac_atoms)[1];
    const CDB_MAC_MODE_ENUM m1 = modes ? (*modes)[0] : get_mergeable_mode_of_atom(mac1);
    const CDB_MAC_MODE_ENUM m2 = modes ? (*modes)[1] : get_mergeable_mode_of_atom(mac2);
    // Both MACs must ask for the same mode, and that mode must be one the family can merge. From
    // here on m1 stands for both.
    if (m1 != m2 || !is_valid_mode_for_merging(m1)) return false;
    // Tested in the order the merge will use: the clock test is not
    // symmetric, and the merge keeps the MAC whose scan-out drives the
    // other's scan-in.
    if (src_scanout_to_dest(mac2, mac1)) std::swap(mac1, mac2);
    // The merged block has one set of clear inputs, so the two MACs must agree on each ACLR term.
    if (!do_all_iterms_on_bus_match(mac1, mac2, DB_IPORT_ACLR)) return false;
    // The last argument asks for a test only: ports are mapped to clocks in a local table and
    // nothing is connected. merge_mac_atoms repeats the call with false to apply the mapping.
    if (!check_or_modify_clock_usage_on_mac(mac1, mac2, m1, true)) return false;
    if (!check_misc_mac_settings(mac1, mac2, m1)) return false;
    if (!check_scan_chain_settings(mac1, mac2, m1)) return false;
    // The swap above touched just the local pointers, so the design rule check sees the caller's
    // vector in its original order.
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    INTERNAL_CHECK(drc != nullptr, "atom_mod != 0", FITTER_MODULE_TAG);
    return drc->atoms_are_compatible_for_merge(mac_atoms, nullptr);
}

// A floating-point MAC counts as one whole unit; for the others the MAC utility gives the
// estimate.
double KORVA_YDSP_MERGE_UTIL_INTERFACE::get_usage_estimation(const CDB_ATOM_NODE* atom)
{
    return atom->is_fp_mac() ? 1.0 : m_mac_util->get_usage_estimation(atom);
}

// ---------------------------------------------------------------------------
// Term and port tests

bool KORVA_YDSP_MERGE_UTIL_INTERFACE::src_scanout_to_dest(CDB_ATOM_NODE* src, CDB_ATOM_NODE* dest)
{
    // Receives the highest used scan-in index, and the driver is looked up on that one term. With
    // scan-in bits 0 to 17 in use, term 17 is examined and stands for the whole chain.
    int last = 0;
    if (!is_input_port_used(dest, DB_IPORT_SCANIN, &last)) return false;
    if (!is_output_port_used(src, DB_OPORT_SCANOUT, nullptr)) return false;
    const CDB_ATOM_ITERM* t = dest->get_input_term_by_type(DB_IPORT_SCANIN, static_cast<uint16_t>(last));
    // The source is traced with FLATTEN, and its owner is compared with src. A scan-in term that
    // is only tied has no driver and gives false.
    const CDB_ATOM_OTERM* driver = t ? t->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    return driver != nullptr && driver->get_my_node() == src;
}

// Compares two MACs term by term on one input port. The width comes from mac1 alone, so terms that
// mac2 has beyond it are not looked at, and a width of 0 counts as a match.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::do_all_iterms_on_bus_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                                 DB_INPUT_PORT_TYPE port)
{
    const int width = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, mac1, port);
    for (int i = 0; i < width; ++i) {
        const uint16_t k = static_cast<uint16_t>(i);
        if (!iterms_are_identical(mac1, mac2, mac1->get_input_term_by_type(port, k), mac2->get_input_term_by_type(port, k)))
            return false;
    }
    return true;
}

// Tells whether an input port carries anything that matters and, if asked, the highest index that
// does. An index of 0 is reported both for an unused port and for one that uses just bit 0, so the
// return value has to be read first.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::is_input_port_used(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                                         int* last_used_index)
{
    if (last_used_index) *last_used_index = 0;
    const int width = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, atom, port);
    bool used = false;
    for (int i = 0; i < width; ++i) {
        const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(port, static_cast<uint16_t>(i));
        if (!t || !t->is_connected()) continue;
        // A tie to the value an open input reads does nothing.
        if (!t->has_source() && !t->is_logical_gnd() == atom->get_input_port_default_value(port)) continue;
        used = true;
        if (last_used_index) *last_used_index = i;
    }
    return used;
}

// Unlike the input version, this reports a width and not an index: if bit 4 is the highest
// connected output, used_width is 5, and 0 means that no bit is connected.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::is_output_port_used(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int* used_width)
{
    if (used_width) *used_width = 0;
    const int width = m_mac_util->get_output_port_width(atom, port);
    bool used = false;
    for (int i = 0; i < width; ++i)
        if (cdb_is_connected(atom->get_output_term_by_type(port, static_cast<uint16_t>(i)), CDB_TRAVERSE::FLATTEN)) {
            used = true;
            if (used_width) *used_width = i + 1;
        }
    return used;
}

// ---------------------------------------------------------------------------
// Clocks and enables

bool KORVA_YDSP_MERGE_UTIL_INTERFACE::do_clocks_match(CDB_ATOM_NODE* mac1, CDB_MAC_CLK_ENUM clk1, CDB_ATOM_NODE* mac2,
                                                      CDB_MAC_CLK_ENUM clk2)
{
    INTERNAL_CHECK(mac1 && mac2, "mac1 && mac2", FITTER_MODULE_TAG);
    INTERNAL_CHECK(clk1 >= 0 && clk2 >= 0, "clk1 >= 0 && clk2 >= 0", FITTER_MODULE_TAG);
    // NONE means unregistered, and it matches nothing but NONE: a registered port and an
    // unregistered one cannot share a setting.
    if (clk1 == CDB_MAC_CLK_NONE || clk2 == CDB_MAC_CLK_NONE) return clk1 == clk2;
    // Enum values count from one, since NONE takes zero, while terms count from zero.
    // CDB_MAC_CLK_CLK0 therefore reads term 0 of the CLK port.
    const uint16_t k1 = static_cast<uint16_t>(clk1 - 1), k2 = static_cast<uint16_t>(clk2 - 1);
    // A clock matches together with the enable of the same index. The same clock net under two
    // different enables is a mismatch, because the registers would load at different times.
    return iterms_are_identical(mac1, mac2, mac1->get_input_term_by_type(DB_IPORT_CLK, k1),
                                mac2->get_input_term_by_type(DB_IPORT_CLK, k2)) &&
           iterms_are_identical(mac1, mac2, mac1->get_input_term_by_type(DB_IPORT_ENA, k1),
                                mac2->get_input_term_by_type(DB_IPORT_ENA, k2));
}

// The enable counterpart of do_clocks_match, for blocks where ports pick an enable and not a
// clock. It compares the enable terms alone; clock_usage_by_enables checks the common clock once.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::do_clock_enables_match(CDB_ATOM_NODE* mac1, CDB_MAC_CLKEN_ENUM ena1,
                                                             CDB_ATOM_NODE* mac2, CDB_MAC_CLKEN_ENUM ena2)
{
    INTERNAL_CHECK(mac1 && mac2, "mac1 && mac2", FITTER_MODULE_TAG);
    INTERNAL_CHECK(ena1 >= 0 && ena2 >= 0, "ena1 >= 0 && ena2 >= 0", FITTER_MODULE_TAG);
    if (ena1 == CDB_MAC_CLKEN_NONE || ena2 == CDB_MAC_CLKEN_NONE) return ena1 == ena2;
    return iterms_are_identical(mac1, mac2, mac1->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(ena1 - 1)),
                                mac2->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(ena2 - 1)));
}

// Searches mac1 for a clock equal to mac2's clock and returns the lowest that fits. Passing NONE
// finds nothing, because the loop starts at CLK0 and NONE equals no real clock; callers handle
// NONE themselves.
CDB_MAC_CLK_ENUM KORVA_YDSP_MERGE_UTIL_INTERFACE::find_clk_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                                 CDB_MAC_CLK_ENUM mac2_clk)
{
    const int n = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, mac1, DB_IPORT_CLK);
    // The width is used as the last enum value, inclusive, and the maps are arrays of
    // CDB_MAC_CLK_MAX entries indexed by it. It must therefore stay below the maximum.
    INTERNAL_CHECK(n < CDB_MAC_CLK_MAX, "num_clocks < CDB_MAC_CLK_MAX", FITTER_MODULE_TAG);
    for (int c = CDB_MAC_CLK_CLK0; c <= n; ++c)
        if (do_clocks_match(mac1, static_cast<CDB_MAC_CLK_ENUM>(c), mac2, mac2_clk)) return static_cast<CDB_MAC_CLK_ENUM>(c);
    return KORVA_MAC_NO_CLK;
}

// Same search as find_clk_match, over the enable terms. KORVA_MAC_NO_CLKEN says that no enable
// fits, which differs from CDB_MAC_CLKEN_NONE, a port that uses no enable.
CDB_MAC_CLKEN_ENUM KORVA_YDSP_MERGE_UTIL_INTERFACE::find_clk_enable_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                                          CDB_MAC_CLKEN_ENUM mac2_ena)
{
    const int n = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, mac1, DB_IPORT_ENA);
    INTERNAL_CHECK(n < CDB_MAC_CLKEN_MAX, "num_enables < CDB_MAC_CLKEN_MAX", FITTER_MODULE_TAG);
    for (int e = CDB_MAC_CLKEN_ENA0; e <= n; ++e)
        if (do_clock_enables_match(mac1, static_cast<CDB_MAC_CLKEN_ENUM>(e), mac2, mac2_ena))
            return static_cast<CDB_MAC_CLKEN_ENUM>(e);
    return KORVA_MAC_NO_CLKEN;
}

// Finds a clock of mac that the absorbed MAC's clock can be placed on. It must be open in the
// netlist and also not promised in clock_map, since during a test-only pass the map is the only
// record of earlier choices.
CDB_MAC_CLK_ENUM KORVA_YDSP_MERGE_UTIL_INTERFACE::find_unused_and_unclaimed_clk(CDB_ATOM_NODE* mac,
                                                                                CDB_MAC_CLK_ENUM* clock_map)
{
    const int n = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, mac, DB_IPORT_CLK);
    INTERNAL_CHECK(n < CDB_MAC_CLK_MAX, "num_clocks < CDB_MAC_CLK_MAX", FITTER_MODULE_TAG);
    for (int c = CDB_MAC_CLK_CLK0; c <= n; ++c) {
        const CDB_ATOM_ITERM* clk = mac->get_input_term_by_type(DB_IPORT_CLK, static_cast<uint16_t>(c - 1));
        const CDB_ATOM_ITERM* ena = mac->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(c - 1));
        // A connected enable blocks the index even when its clock is open, since copy_clk writes
        // clock and enable as a pair and would overwrite it.
        if ((clk && clk->is_connected()) || (ena && ena->is_connected())) continue;
        // Entry 0 belongs to NONE and is left out, so entries 1 to n are searched. If the absorbed
        // MAC's first clock already claimed the second clock here, a further foreign clock moves
        // on to the third.
        if (std::find(clock_map + 1, clock_map + n + 1, static_cast<CDB_MAC_CLK_ENUM>(c)) != clock_map + n + 1) continue;
        return static_cast<CDB_MAC_CLK_ENUM>(c);
    }
    return KORVA_MAC_NO_CLK;
}

CDB_MAC_CLKEN_ENUM KORVA_YDSP_MERGE_UTIL_INTERFACE::find_unused_and_unclaimed_clk_enable(CDB_ATOM_NODE* mac,
                                                                                         const ENABLE_MAP& enable_map)
{
    (void)enable_map;
    const int n = FSAC_RP_UTIL::get_ydsp_input_port_width(m_mac_util, mac, DB_IPORT_ENA);
    INTERNAL_CHECK(n < CDB_MAC_CLKEN_MAX, "num_enables < CDB_MAC_CLKEN_MAX", FITTER_MODULE_TAG);
    return KORVA_MAC_NO_CLKEN;
}

// Brings one clock and its enable from mac_from onto the chosen index of mac_to. Calling it again
// for another port on the same clock is harmless: the first call makes the clocks match and the
// second returns early.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::copy_clk(CDB_ATOM_NODE* mac_to, CDB_ATOM_NODE* mac_from,
                                               CDB_MAC_CLK_ENUM mac_to_clk, CDB_MAC_CLK_ENUM mac_from_clk)
{
    // An unregistered port needs no clock, and NONE minus one would not be a term index.
    if (mac_from_clk == CDB_MAC_CLK_NONE) return;
    INTERNAL_CHECK(mac_to_clk >= CDB_MAC_CLK_CLK0 && mac_to_clk < CDB_MAC_CLK_MAX,
                   "mac_to_clk >= CDB_MAC_CLK_CLK0 && mac_to_clk < CDB_MAC_CLK_MAX", FITTER_MODULE_TAG);
    INTERNAL_CHECK(mac_from_clk >= CDB_MAC_CLK_CLK0 && mac_from_clk < CDB_MAC_CLK_MAX,
                   "mac_from_clk >= CDB_MAC_CLK_CLK0 && mac_from_clk < CDB_MAC_CLK_MAX", FITTER_MODULE_TAG);
    // Already present on mac_to, either from the start or from an earlier copy, so there is
    // nothing to connect.
    if (find_clk_match(mac_to, mac_from, mac_from_clk) != KORVA_MAC_NO_CLK) return;
    const uint16_t to = static_cast<uint16_t>(mac_to_clk - 1), from = static_cast<uint16_t>(mac_from_clk - 1);
    copy_input(mac_from->get_input_term_by_type(DB_IPORT_CLK, from), mac_to->get_input_term_by_type(DB_IPORT_CLK, to));
    copy_input(mac_from->get_input_term_by_type(DB_IPORT_ENA, from), mac_to->get_input_term_by_type(DB_IPORT_ENA, to));
}

// The single-term version of copy_clk. The check on mac_to_ena comes after the match search, so
// the target index matters only when a copy is really needed.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::copy_clk_enable(CDB_ATOM_NODE* mac_to, CDB_ATOM_NODE* mac_from,
                                                      CDB_MAC_CLKEN_ENUM mac_to_ena, CDB_MAC_CLKEN_ENUM mac_from_ena)
{
    if (mac_from_ena == CDB_MAC_CLKEN_NONE) return;
    if (find_clk_enable_match(mac_to, mac_from, mac_from_ena) != KORVA_MAC_NO_CLKEN) return;
    INTERNAL_CHECK(mac_to_ena >= CDB_MAC_CLKEN_ENA0 && mac_to_ena < CDB_MAC_CLKEN_MAX,
                   "mac_to_ena >= CDB_MAC_CLKEN_ENA0 && mac_to_ena < CDB_MAC_CLKEN_MAX", FITTER_MODULE_TAG);
    copy_input(mac_from->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(mac_from_ena - 1)),
               mac_to->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(mac_to_ena - 1)));
}

// ---------------------------------------------------------------------------
// Observable outputs

void KORVA_YDSP_MERGE_UTIL_INTERFACE::move_mac_observable_oterms(MAC_ATOMS* mac_atoms)
{
    // Stays 1 when no current device, basic info, DSP element or stage count is available.
    int stages = 1;
    if (const DEV_DEVICE* device = DMGR_UTILITY::get_current_device())
        if (const DEV_BASIC_INFO* info = device->get_basic_info())
            if (const DEV_ELEMENT_DESC* dsp = info->get_element_by_enum(DEV_ELEMENT_DSP))
                if (dsp->is_valid_int_enum(DEV_ELEMENT_INT_STAGE_COUNT)) stages = dsp->get_int_data(DEV_ELEMENT_INT_STAGE_COUNT);
    // The bound is inclusive: a stage count of 2 visits stages 0, 1 and 2, each for the four port
    // pairs of the table.
    for (int s = 0; s <= stages; ++s)
        for (const PORT_MOVE& m : s_data_moves)
            move_mac_observable_oterms_for_type(m.from, m.to, (*mac_atoms)[0], (*mac_atoms)[1],
                                                static_cast<unsigned short>(s));
}

// Hands the loads of the absorbed MAC's observable outputs for one port and stage to the matching
// outputs of the kept MAC's second multiplier. AX at stage 1 thus goes to BX at stage 1, bit for
// bit.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::move_mac_observable_oterms_for_type(DB_INPUT_PORT_TYPE src_port,
                                                                          DB_INPUT_PORT_TYPE dst_port,
                                                                          CDB_ATOM_NODE* kept, CDB_ATOM_NODE* absorbed,
                                                                          unsigned short stage)
{
    // The absorbed MAC's input width bounds the loop, as an observable output mirrors the bits of
    // its input port.
    const int width = m_mac_util->get_input_port_width(absorbed, src_port);
    const DB_OUTPUT_PORT_TYPE from = m_mac_util->get_observable_port_type(src_port, stage);
    const DB_OUTPUT_PORT_TYPE to = m_mac_util->get_observable_port_type(dst_port, stage);
    for (int i = 0; i < width; ++i) {
        CDB_ATOM_OTERM* f = absorbed->get_output_term_by_type(from, static_cast<uint16_t>(i));
        CDB_ATOM_OTERM* t = kept->get_output_term_by_type(to, static_cast<uint16_t>(i));
        // Bits that lack an output term on either side are passed over.
        if (f && t) atom_mod_util()->move_fanouts(f, t, false);
    }
}

// ---------------------------------------------------------------------------
// What the families share

void KORVA_YDSP_MERGE_UTIL_INTERFACE::fill_family_params(int num_merge_types, int* max_macs_per_dsp_loc,
                                                         int* num_dsp_locs_per_merge_type,
                                                         int* mac_mode_per_merge_type) const
{
    // The caller provides three arrays with room for three entries. All merge types get the same
    // values: two 18x18 MACs share one DSP location.
    INTERNAL_CHECK(num_merge_types == 3, "num_merge_types == 3", FITTER_MODULE_TAG);
    for (int i = 0; i < num_merge_types; ++i) {
        max_macs_per_dsp_loc[i] = 2;
        num_dsp_locs_per_merge_type[i] = 1;
        mac_mode_per_merge_type[i] = CDB_MAC_MODE_M18X18_FULL;
    }
}

// Two MACs become one; other modes and other atom counts are internal errors, not refusals.
// Testing the mode is therefore the job of the compatibility check that comes earlier.
int KORVA_YDSP_MERGE_UTIL_INTERFACE::new_size_for_18x18_full(CDB_MAC_MODE_ENUM mode, int old_atom_size) const
{
    if (mode != CDB_MAC_MODE_M18X18_FULL) INTERNAL_FAIL("unsupported MAC merge mode", FITTER_MODULE_TAG);
    INTERNAL_CHECK(old_atom_size == 2, "old_atom_size == 2", FITTER_MODULE_TAG);
    return 1;
}

void KORVA_YDSP_MERGE_UTIL_INTERFACE::check_18x18_full(CDB_MAC_MODE_ENUM mode) const
{
    INTERNAL_CHECK(mode == CDB_MAC_MODE_M18X18_FULL, "unsupported MAC merge mode", FITTER_MODULE_TAG);
}

// The first half of a family's mergeability test, before it looks at the features in use. It turns
// away floating-point MACs, atoms that the design rules do not allow to be merged, and MACs that
// are not a single 18x18 multiplier.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::mergeable_before_features(CDB_ATOM_NODE* mac_atom)
{
    if (mac_atom->is_fp_mac()) return false;
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    INTERNAL_CHECK(drc != nullptr, "atom_mod != 0", FITTER_MODULE_TAG);
    if (!drc->atom_mod_allowed_for_operation(mac_atom->get_id(), AMM_ATOM_MOD_OP_MAC_MERGE, nullptr,
                                             nullptr, nullptr, false))
        return false;
    // A MAC with two multipliers has no free second half to take another one, so exactly one is
    // required.
    return m_mac_util->get_num_of_mult_elements(mac_atom) == 1 &&
           m_mac_util->get_basic_mode(mac_atom) == CDB_MAC_MODE_M18X18_FULL;
}

// The second half, for an atom that passed the feature test. A chain-out adder or accumulator at
// this point breaks an assumption of the merge and stops with an internal error.
CDB_MAC_MODE_ENUM KORVA_YDSP_MERGE_UTIL_INTERFACE::mergeable_after_features(CDB_ATOM_NODE* mac_atom)
{
    INTERNAL_CHECK(!m_mac_util->can_have_chainout_adder(mac_atom), "!m_mac_util->can_have_chainout_adder(mac_atom)",
                   FITTER_MODULE_TAG);
    INTERNAL_CHECK(!m_mac_util->can_have_chainout_accum(mac_atom), "!m_mac_util->can_have_chainout_accum(mac_atom)",
                   FITTER_MODULE_TAG);
    return CDB_MAC_MODE_M18X18_FULL;
}

// Rejects MACs that use something the merged form does not carry over. Ports tied to their default
// value do not count as used, so a grounded control input with default 0 does not block the merge.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::supported_features(CDB_ATOM_NODE* atom, bool scan_chains_enabled)
{
    // COEFSELB belongs to the second multiplier, which the merge fills itself. The other ports act
    // on the result as a whole, while the merged block keeps two separate results.
    for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_COEFSELB, DB_IPORT_MAC_SUB, DB_IPORT_MAC_NEGATE, DB_IPORT_MAC_LOADCONST,
                                 DB_IPORT_MAC_ACCUMULATE, DB_IPORT_MAC_CHAININ})
        if (is_input_port_used(atom, p, nullptr)) return false;
    if (is_output_port_used(atom, DB_OPORT_MAC_CHAINOUT, nullptr)) return false;
    if (!scan_chains_enabled &&
        (is_input_port_used(atom, DB_IPORT_SCANIN, nullptr) || is_output_port_used(atom, DB_OPORT_SCANOUT, nullptr)))
        return false;
    // The coefficient tables have eight entries: a wider select would lose
    // coefficients in the merge.
    return m_mac_util->get_input_port_width(atom, DB_IPORT_MAC_COEFSELA) <= 3;
}

// Tests, and with check_only false also applies, the placing of the absorbed MAC's input clocks on
// the kept MAC. mac1 is the kept one. The answer comes from the same code in both passes, so a
// pair that passed the test gets the same mapping when merged, provided nothing changed in
// between.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::clock_usage_by_clocks(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                            CDB_MAC_MODE_ENUM mode, bool check_only)
{
    INTERNAL_CHECK(mode == CDB_MAC_MODE_M18X18_FULL, "merge_mode == CDB_MAC_MODE_M18X18_FULL", FITTER_MODULE_TAG);
    // Stricter than the mapping below, which also visits COEFSELA: here the two MACs' select
    // clocks must already be equal, and a free clock on mac1 is not enough.
    bool ok = do_clocks_match(mac1, m_mac_util->get_input_port_clock(mac1, DB_IPORT_MAC_COEFSELA), mac2,
                              m_mac_util->get_input_port_clock(mac2, DB_IPORT_MAC_COEFSELA));
    // Indexed by mac2's clock and holding the clock of mac1 it goes to. NONE maps to NONE, so
    // unregistered ports pass through. If AX runs on mac2's second clock and mac1 has the same
    // clock and enable as its first, that entry becomes CLK0.
    CDB_MAC_CLK_ENUM map[CDB_MAC_CLK_MAX] = {CDB_MAC_CLK_NONE, KORVA_MAC_NO_CLK, KORVA_MAC_NO_CLK, KORVA_MAC_NO_CLK,
                                             KORVA_MAC_NO_CLK};
    for (const PORT_MOVE& m : s_data_moves) {
        const CDB_MAC_CLK_ENUM c = m_mac_util->get_input_port_clock(mac2, m.from);
        // Checked before the value is used as an index into map.
        if (c < CDB_MAC_CLK_NONE || c >= CDB_MAC_CLK_MAX) {
            ok = false; // names no clock of the block
            continue;
        }
        // Resolved once per clock: a second port on the same clock reuses the entry and claims no
        // further clock. An existing match is preferred, and a free clock is taken only when there
        // is none.
        if (c >= CDB_MAC_CLK_CLK0 && map[c] == KORVA_MAC_NO_CLK) {
            map[c] = find_clk_match(mac1, mac2, c);
            if (map[c] == KORVA_MAC_NO_CLK) {
                map[c] = find_unused_and_unclaimed_clk(mac1, map);
                // A claimed clock without an enable term (the fourth) cannot
                // carry an enable the absorbed MAC's clock has.
                const CDB_ATOM_ITERM* ena = mac2->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(c - 1));
                if (map[c] != KORVA_MAC_NO_CLK && ena && ena->is_connected() &&
                    !mac1->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(map[c] - 1)))
                    map[c] = KORVA_MAC_NO_CLK;
            }
        }
        ok = ok && map[c] != KORVA_MAC_NO_CLK;
    }
    // Output registers are not remapped, so the result clocks must match as they are.
    if (ok)
        ok = do_clocks_match(mac1, m_mac_util->get_output_port_clock(mac1, DB_OPORT_MAC_RESULTA), mac2,
                             m_mac_util->get_output_port_clock(mac2, DB_OPORT_MAC_RESULTA));
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "dev_device", FITTER_MODULE_TAG);
    const DEV_BASIC_INFO* info = device->get_basic_info();
    INTERNAL_CHECK(info != nullptr, "basic_info", FITTER_MODULE_TAG);
    const DEV_ELEMENT_DESC* dsp = info->get_element_by_enum(DEV_ELEMENT_DSP);
    const int stages = dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_STAGE_COUNT)
                           ? dsp->get_int_data(DEV_ELEMENT_INT_STAGE_COUNT)
                           : 0;
    // The later stages are not remapped either and are compared through AY. A stage count of 2
    // tests stages 1 and 2; without a stage count the loop does not run.
    for (int s = 1; ok && s <= stages; ++s) {
        const unsigned short stage = static_cast<unsigned short>(s);
        ok = do_clocks_match(mac1, m_mac_util->get_input_port_clock(mac1, DB_IPORT_MAC_AY, stage), mac2,
                             m_mac_util->get_input_port_clock(mac2, DB_IPORT_MAC_AY, stage));
    }
    // Everything above only reads the atoms; the edits start below this line.
    if (check_only) return ok;
    INTERNAL_CHECK(ok, "clocks_ok", FITTER_MODULE_TAG);
    for (const PORT_MOVE& m : s_data_moves) {
        const CDB_MAC_CLK_ENUM c = m_mac_util->get_input_port_clock(mac2, m.from);
        // Each second-multiplier port gets the mapped clock, then copy_clk connects that clock if
        // mac1 lacks it. For an unregistered port the setting becomes NONE and copy_clk returns at
        // once.
        m_mac_util->set_input_port_clock(mac1, m.to, map[c]);
        copy_clk(mac1, mac2, map[c], c);
    }
    return true;
}

// The variant for blocks whose ports choose among enables on one common clock. It has the same two
// passes as clock_usage_by_clocks: build a map from mac2's enables to mac1's, check the registers
// that cannot be remapped, then apply.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::clock_usage_by_enables(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                             CDB_MAC_MODE_ENUM mode, bool check_only)
{
    INTERNAL_CHECK(mode == CDB_MAC_MODE_M18X18_FULL, "merge_mode == CDB_MAC_MODE_M18X18_FULL", FITTER_MODULE_TAG);
    // Both MACs run on the same first clock.
    bool ok = iterms_are_identical(mac1, mac2, mac1->get_input_term_by_type(DB_IPORT_CLK, 0),
                                   mac2->get_input_term_by_type(DB_IPORT_CLK, 0));
    // Indexed by mac2's enable, with NONE mapping to itself so that a port without an enable needs
    // no partner on mac1.
    ENABLE_MAP map = {CDB_MAC_CLKEN_NONE, KORVA_MAC_NO_CLKEN, KORVA_MAC_NO_CLKEN, KORVA_MAC_NO_CLKEN};
    for (const PORT_MOVE& m : s_data_moves) {
        const CDB_MAC_CLKEN_ENUM e = m_mac_util->get_input_port_clock_enable(mac2, nullptr, m.from, 0);
        if (e < CDB_MAC_CLKEN_NONE || e >= CDB_MAC_CLKEN_MAX) {
            ok = false; // names no enable of the block
            continue;
        }
        if (e >= CDB_MAC_CLKEN_ENA0 && map[e] == KORVA_MAC_NO_CLKEN) {
            map[e] = find_clk_enable_match(mac1, mac2, e);
            if (map[e] == KORVA_MAC_NO_CLKEN) map[e] = find_unused_and_unclaimed_clk_enable(mac1, map);
        }
        // One port without a partner fails the pair. The loop still goes on, and ok cannot become
        // true again.
        ok = ok && map[e] != KORVA_MAC_NO_CLKEN;
    }
    if (ok)
        ok = do_clock_enables_match(mac1, m_mac_util->get_output_port_clock_enable(mac1, nullptr, DB_OPORT_MAC_RESULTA),
                                    mac2, m_mac_util->get_output_port_clock_enable(mac2, nullptr, DB_OPORT_MAC_RESULTA));
    // Stages 1 and 2 keep the enables they have, so both MACs must agree on them. Stage 0 is the
    // one mapped above.
    for (unsigned short s = 1; ok && s <= 2; ++s)
        ok = do_clock_enables_match(mac1, m_mac_util->get_input_port_clock_enable(mac1, nullptr, DB_IPORT_MAC_AY, s),
                                    mac2, m_mac_util->get_input_port_clock_enable(mac2, nullptr, DB_IPORT_MAC_AY, s));
    if (check_only) return ok;
    INTERNAL_CHECK(ok, "clocks_ok", FITTER_MODULE_TAG);
    for (const PORT_MOVE& m : s_data_moves) {
        const CDB_MAC_CLKEN_ENUM e = m_mac_util->get_input_port_clock_enable(mac2, nullptr, m.from, 0);
        // Sets stage 0 alone, the stage that was read from mac2; copy_clk_enable then connects the
        // enable term where mac1 does not have it yet.
        m_mac_util->set_input_port_clock_enable(mac1, m.to, map[e], 0);
        copy_clk_enable(mac1, mac2, map[e], e);
    }
    return true;
}

// Compares settings the two multipliers must have in common: use of the pre-adder, use of
// coefficients and the pre-adder's sign. Families that also need equal clear types ask for it
// through clear_type_too.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::misc_settings_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                          CDB_MAC_MODE_ENUM mode, bool clear_type_too)
{
    // Modes other than 18x18 full have no requirement here; rejecting them is left to the mode
    // test.
    if (mode != CDB_MAC_MODE_M18X18_FULL) return true;
    if (m_mac_util->is_preadder_used(mac1) != m_mac_util->is_preadder_used(mac2)) return false;
    if (m_mac_util->is_coefficient_used(mac1) != m_mac_util->is_coefficient_used(mac2)) return false;
    if (m_mac_util->is_preadder_subtract(mac1, 0) != m_mac_util->is_preadder_subtract(mac2, 0)) return false;
    return !clear_type_too || m_mac_util->get_clear_type(mac1) == m_mac_util->get_clear_type(mac2);
}

// Without a scan chain on either MAC there is nothing to check. With one, the two must be
// neighbours in the chain, in either order, as merge_mac_atoms swaps them to put the driver first.
bool KORVA_YDSP_MERGE_UTIL_INTERFACE::scan_chain_settings_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                                CDB_MAC_MODE_ENUM mode)
{
    const bool scan = is_input_port_used(mac1, DB_IPORT_SCANIN, nullptr) ||
                      is_input_port_used(mac2, DB_IPORT_SCANIN, nullptr) ||
                      is_output_port_used(mac1, DB_OPORT_SCANOUT, nullptr) ||
                      is_output_port_used(mac2, DB_OPORT_SCANOUT, nullptr);
    if (!scan) return true;
    // Only a pair chained directly to each other.
    return mode == CDB_MAC_MODE_M18X18_FULL && (src_scanout_to_dest(mac1, mac2) || src_scanout_to_dest(mac2, mac1));
}

// Moves the absorbed MAC's inputs, result loads and scan chain to the second multiplier of the
// kept MAC. The caller must have put the scan driver at index 0. Settings such as signs and
// coefficients are the work of set_params_18x18_full.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::move_data_18x18_full(MAC_ATOMS* mac_atoms, bool no_by_width)
{
    INTERNAL_CHECK(mac_atoms != nullptr && mac_atoms->size() == 2, "mac_atoms->size() == 2", FITTER_MODULE_TAG);
    CDB_ATOM_NODE* kept = (*mac_atoms)[0];
    CDB_ATOM_NODE* absorbed = (*mac_atoms)[1];
    // The absorbed MAC's widths as they are before its terms move: a width
    // the block takes from its connections would read 0 afterwards.
    for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ, DB_IPORT_MAC_COEFSELA, DB_IPORT_SCANIN})
        m_mac_util->set_input_port_width(absorbed, p, m_mac_util->get_input_port_width(absorbed, p));
    // Read now, since the scan-in terms that prove the link are disconnected further down.
    const bool chained = src_scanout_to_dest(kept, absorbed);
    // Term counts for AX, AY and AZ, in the order of the first rows of s_data_moves. They are
    // upper limits: unconnected or absent terms are skipped by move_input.
    const int terms[] = {18, 19, 18};
    for (int k = 0; k < 3; ++k) {
        const PORT_MOVE& m = s_data_moves[k];
        move_inputs(absorbed, m.from, kept, m.to, terms[k]);
        // The absorbed width was pinned above, so it still holds the value from before the move.
        m_mac_util->set_input_port_width(kept, m.to, m_mac_util->get_input_port_width(absorbed, m.from));
    }
    // An 18 by 19 bit product needs 18 + 19 = 37 bits. The loads of the absorbed first result move
    // to the kept second result, so users of either product see the same bits as before.
    for (uint16_t i = 0; i < 37; ++i) {
        CDB_ATOM_OTERM* from = absorbed->get_output_term_by_type(DB_OPORT_MAC_RESULTA, i);
        CDB_ATOM_OTERM* to = kept->get_output_term_by_type(DB_OPORT_MAC_RESULTB, i);
        if (from && to) atom_mod_util()->move_fanouts(from, to, true);
    }
    m_mac_util->set_output_port_width(kept, DB_OPORT_MAC_RESULTB, 37);
    // The select moves by its own width, which is why COEFSELA was among the pinned ports and is
    // left out of the loop of three.
    move_inputs(absorbed, DB_IPORT_MAC_COEFSELA, kept, DB_IPORT_MAC_COEFSELB,
                m_mac_util->get_input_port_width(absorbed, DB_IPORT_MAC_COEFSELA));
    if (!chained) return;
    // The chain between the two now runs inside the kept block.
    for (uint16_t i = 0; i < 18; ++i) {
        // Removes the link from the kept scan-out before that output takes over the absorbed MAC's
        // loads. What followed the absorbed MAC in the chain is then driven by the kept one.
        if (CDB_ATOM_ITERM* in = absorbed->get_input_term_by_type(DB_IPORT_SCANIN, i))
            if (in->is_connected()) atom_mod_util()->disconnect(in);
        CDB_ATOM_OTERM* from = absorbed->get_output_term_by_type(DB_OPORT_SCANOUT, i);
        CDB_ATOM_OTERM* to = kept->get_output_term_by_type(DB_OPORT_SCANOUT, i);
        if (from && to) atom_mod_util()->move_fanouts(from, to, true);
    }
    // The second multiplier now takes its y from the first one's y inside the block, which
    // replaces the disconnected scan-in.
    m_cga_interface->set_bool_data(kept, CGA_BOOL_MAC_BY_FROM_AY, true);
    // Families that ask for it report no external BY bits, since y no longer comes in through that
    // port.
    if (no_by_width) m_mac_util->set_input_port_width(kept, DB_DATA_BY, 0);
}

// Copies the absorbed MAC's first-multiplier settings to the kept MAC's second multiplier. coef_a
// and coef_b list the family's coefficient fields in table order, so entry i of one must
// correspond to entry i of the other.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::set_params_18x18_full(MAC_ATOMS* mac_atoms, const CGA_INT_DATA_ENUM (&coef_a)[8],
                                                            const CGA_INT_DATA_ENUM (&coef_b)[8])
{
    INTERNAL_CHECK(mac_atoms != nullptr && mac_atoms->size() == 2, "mac_atoms->size() == 2", FITTER_MODULE_TAG);
    CDB_ATOM_NODE* kept = (*mac_atoms)[0];
    CDB_ATOM_NODE* absorbed = (*mac_atoms)[1];
    // With coefficients in use the x operand comes from the table, so the sign of the coefficients
    // is carried over in place of the sign of the AX port.
    if (m_mac_util->is_coefficient_used(absorbed)) {
        bool coef_signed = false;
        m_cga_interface->get_bool_data(absorbed, CGA_BOOL_MAC_COEF_A_SIGNED, &coef_signed);
        m_cga_interface->set_bool_data(kept, CGA_BOOL_MAC_COEF_B_SIGNED, coef_signed);
    } else {
        m_mac_util->set_signed_input_port(kept, DB_IPORT_MAC_BX, m_mac_util->is_signed_input_port(absorbed, DB_IPORT_MAC_AX));
    }
    bool kept_from_scanin = false, absorbed_from_scanin = false;
    INTERNAL_CHECK(m_cga_interface->get_bool_data(kept, CGA_BOOL_MAC_AY_FROM_SCANIN, &kept_from_scanin), "status",
                   FITTER_MODULE_TAG);
    INTERNAL_CHECK(m_cga_interface->get_bool_data(absorbed, CGA_BOOL_MAC_AY_FROM_SCANIN, &absorbed_from_scanin),
                   "status", FITTER_MODULE_TAG);
    // The second multiplier's y is what the absorbed MAC's was: its y input,
    // or its scan-in when it took y from there.
    m_mac_util->set_signed_input_port(
        kept, DB_DATA_BY,
        m_mac_util->is_signed_input_port(absorbed, absorbed_from_scanin ? DB_IPORT_SCANIN : DB_IPORT_MAC_AY));
    // A plain multiplier is complete at this point; the pre-adder, operand sources and
    // coefficients matter only when one of these features is in use.
    if (!m_mac_util->is_preadder_used(absorbed) && !m_mac_util->is_coefficient_used(absorbed)) return;
    // Index 0 is the absorbed MAC's single multiplier, index 1 the second one of the kept MAC.
    m_mac_util->set_preadder_subtract(kept, 1, m_mac_util->is_preadder_subtract(absorbed, 0));
    m_mac_util->set_operand_sources(kept, 1, m_mac_util->get_operand_sources(absorbed, 0));
    const int width = m_mac_util->get_input_port_width(absorbed, DB_IPORT_MAC_COEFSELA);
    INTERNAL_CHECK(width <= 3, "coefficient select wider than the coefficient tables", FITTER_MODULE_TAG);
    // One coefficient per select value: width 2 copies 4 entries, width 3 all 8, and width 0 still
    // copies entry 0. The check above keeps the index inside the arrays.
    for (int i = 0; i < (1 << width); ++i) {
        int32_t coefficient = 0;
        INTERNAL_CHECK(m_cga_interface->get_int_data(absorbed, coef_a[i], &coefficient), "status", FITTER_MODULE_TAG);
        m_cga_interface->set_int_data(kept, coef_b[i], coefficient);
    }
}

// ---------------------------------------------------------------------------
// Edits

AMM_ATOM_MOD_UTILITY* KORVA_YDSP_MERGE_UTIL_INTERFACE::atom_mod_util() const
{
    // Checked at the point of use, so an object created without an environment can still answer
    // queries that edit nothing.
    INTERNAL_CHECK(m_atom_mod_util != nullptr, "m_atom_mod_util", FITTER_MODULE_TAG);
    return m_atom_mod_util;
}

// Makes one input read what another reads, leaving the source term as it is. A missing term on
// either side makes the call do nothing.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::copy_input(CDB_ATOM_ITERM* from, CDB_ATOM_ITERM* to)
{
    if (!from || !to) return;
    AMM_ATOM_MOD_UTILITY* amu = atom_mod_util();
    // Three cases: a driven source connects the target to the same driver, a tied source gives it
    // the same constant, and an open source opens the target too.
    if (CDB_ATOM_OTERM* driver = from->get_source())
        amu->connect(driver, to);
    else if (from->is_tied())
        amu->tie(to, from->is_tied_to_vcc());
    else if (to->is_connected())
        amu->disconnect(to);
    // Inversion is a property of the term and does not come with the connection. Without this step
    // an inverted clock or enable would arrive with the wrong polarity.
    if (to->is_inverted() != from->is_inverted()) {
        to->set_inverted(from->is_inverted());
        amu->notify_port_change(to);
    }
}

// Copies the connection, then frees the source term. An open source returns early and leaves the
// target untouched, unlike copy_input, which would disconnect the target.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::move_input(CDB_ATOM_ITERM* from, CDB_ATOM_ITERM* to)
{
    if (!from || !to || !from->is_connected()) return;
    copy_input(from, to);
    atom_mod_util()->disconnect(from);
}

// Moves the terms of a port index by index, from 0 up to count. The count may exceed the real
// width, because move_input ignores absent terms.
void KORVA_YDSP_MERGE_UTIL_INTERFACE::move_inputs(CDB_ATOM_NODE* from, DB_INPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to,
                                                  DB_INPUT_PORT_TYPE to_port, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t k = static_cast<uint16_t>(i);
        move_input(from->get_input_term_by_type(from_port, k), to->get_input_term_by_type(to_port, k));
    }
}
