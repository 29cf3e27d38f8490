// The host utilities that the fitter's post-finalize operations call: the
// partial-reconfiguration utility, the design hash, the device-settings
// (ASD) utility, signal probing, and the design's post-fit atom updates.
#include <memory>

#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "fitcc/fitcc_nerith_host.h"
#include "fitcc_asd_utility.h"
#include "fitcc_design.h"
#include "fitcc_design_hash_utility.h"
#include "fitcc_env.h"
#include "fitcc_nerith.h"
#include "fitcc_yhd_pr_utility.h"
#include "gen/host_journal.h"

namespace {

CDB_ATOM_NETLIST* live_netlist() { return FITCC_ENV::s_env ? FITCC_ENV::s_env->get_atom_netlist() : nullptr; }

} // namespace

// --- partial reconfiguration ----------------------------------------------

namespace {
std::unique_ptr<FITCC_YHD_PR_UTILITY>& pr_instance()
{
    static std::unique_ptr<FITCC_YHD_PR_UTILITY> s_instance;
    return s_instance;
}
int s_pr_generation = 0;
} // namespace

FITCC_YHD_PR_UTILITY* FITCC_YHD_PR_UTILITY::get_existing_instance()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::get_existing_instance");
    if (!FITCC_ENV::s_env) return nullptr;
    if (!pr_instance()) pr_instance().reset(new FITCC_YHD_PR_UTILITY(++s_pr_generation));
    return pr_instance().get();
}

void FITCC_YHD_PR_UTILITY::destroy_instance()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::destroy_instance", pr_instance() != nullptr);
    pr_instance().reset();
}

FITCC_YHD_PR_UTILITY* FITCC_YHD_PR_UTILITY::get_new_instance()
{
    const bool made = FITCC_ENV::s_env != nullptr && !HOST::injected("FITCC_YHD_PR_UTILITY::get_new_instance");
    pr_instance().reset(made ? new FITCC_YHD_PR_UTILITY(++s_pr_generation) : nullptr);
    HOST::journal("FITCC_YHD_PR_UTILITY::get_new_instance", made);
    return pr_instance().get();
}

int FITCC_YHD_PR_UTILITY::get_generation() { return s_pr_generation; }

void FITCC_YHD_PR_UTILITY::update_partition_boundaries_post_fit()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::update_partition_boundaries_post_fit");
}
void FITCC_YHD_PR_UTILITY::record_partition_routing_post_fit()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::record_partition_routing_post_fit");
}
void FITCC_YHD_PR_UTILITY::check_persona_compatibility_post_fit()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::check_persona_compatibility_post_fit");
}
void FITCC_YHD_PR_UTILITY::write_pr_region_info_post_fit()
{
    HOST::journal("FITCC_YHD_PR_UTILITY::write_pr_region_info_post_fit");
}
void FITCC_YHD_PR_UTILITY::finalize_post_fit() { HOST::journal("FITCC_YHD_PR_UTILITY::finalize_post_fit"); }

// --- design hash -----------------------------------------------------------

namespace {
uint64_t s_design_hash = 0;

void mix(uint64_t& h, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 1099511628211ull;
    }
}
} // namespace

void FITCC_DESIGN_HASH_UTILITY::apply_design_hash()
{
    HOST::journal("FITCC_DESIGN_HASH_UTILITY::apply_design_hash");
    uint64_t h = 1469598103934665603ull;
    const FITCC_ENV* env = FITCC_ENV::s_env;
    CDB_ATOM_NETLIST* netlist = live_netlist();
    if (netlist != nullptr) {
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            mix(h, a->get_id());
            for (char c : a->get_string_hpath()) mix(h, static_cast<unsigned char>(c));
            mix(h, a->is_placed() ? a->get_location_index() : 0xFFFFFFFFu);
        }
    }
    if (env != nullptr && env->get_chip_db_entry() != nullptr) {
        const CDB_RE_ROUTING& r = *env->get_chip_db_entry()->get_routing();
        for (int n : r.node_ids()) mix(h, static_cast<uint32_t>(r.get_payload(n)));
    }
    s_design_hash = h;
}

uint64_t FITCC_DESIGN_HASH_UTILITY::get_applied_design_hash() { return s_design_hash; }

// --- device settings -------------------------------------------------------

namespace {
std::unique_ptr<FITCC_ASD_UTILITY>& asd_instance()
{
    static std::unique_ptr<FITCC_ASD_UTILITY> s_asd;
    return s_asd;
}
} // namespace

FITCC_ASD_UTILITY* FITCC_ASD_UTILITY::get_instance()
{
    HOST::journal("FITCC_ASD_UTILITY::get_instance");
    if (!asd_instance() && FITCC_ENV::s_env != nullptr) asd_instance().reset(new FITCC_ASD_UTILITY);
    return asd_instance().get();
}

void FITCC_ASD_UTILITY::destroy()
{
    HOST::journal("FITCC_ASD_UTILITY::destroy");
    asd_instance().reset();
}

bool FITCC_ASD_UTILITY::exists() { return asd_instance() != nullptr; }

void FITCC_ASD_UTILITY::begin_post_fit_settings()
{
    HOST::journal("FITCC_ASD_UTILITY::begin_post_fit_settings");
    m_open = true;
    m_placed = 0;
    if (CDB_ATOM_NETLIST* netlist = live_netlist())
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) m_placed += a->is_placed() ? 1 : 0;
}

void FITCC_ASD_UTILITY::end_post_fit_settings()
{
    HOST::journal("FITCC_ASD_UTILITY::end_post_fit_settings", m_placed);
    m_open = false;
}

// --- signal probing --------------------------------------------------------

namespace {
struct NERITH_SLOT {
    FITCC_ENV* env = nullptr;
    std::unique_ptr<FITCC_NERITH> nerith;
};
NERITH_SLOT& nerith_slot()
{
    static NERITH_SLOT s_slot;
    return s_slot;
}
} // namespace

FITCC_NERITH* HOST::install_nerith(FITCC_ENV* env, bool save_to_database)
{
    nerith_slot().env = env;
    nerith_slot().nerith.reset(new FITCC_NERITH(save_to_database));
    return nerith_slot().nerith.get();
}

void HOST::remove_nerith()
{
    nerith_slot().env = nullptr;
    nerith_slot().nerith.reset();
}

FITCC_NERITH* FITCC_ENV::get_nerith() const
{
    FITCC_NERITH* n = nerith_slot().env == this ? nerith_slot().nerith.get() : nullptr;
    HOST::journal("FITCC_ENV::get_nerith", n != nullptr);
    return n;
}

void FITCC_NERITH::update_oterm_hdb_instance_tappable_flags()
{
    m_tappable = 0;
    if (CDB_ATOM_NETLIST* netlist = live_netlist())
        for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN))
            for (const CDB_ATOM_OTERM* o : a->oterms()) m_tappable += o->has_fanout(CDB_TRAVERSE::FLATTEN) ? 1 : 0;
    HOST::journal("FITCC_NERITH::update_oterm_hdb_instance_tappable_flags", m_tappable);
}

bool FITCC_NERITH::is_save_to_database() const
{
    HOST::journal("FITCC_NERITH::is_save_to_database");
    return HOST::answer("FITCC_NERITH::is_save_to_database", m_save);
}

void FITCC_NERITH::save_nerith_required_info()
{
    m_saved = m_tappable;
    HOST::journal("FITCC_NERITH::save_nerith_required_info", m_saved);
}

// --- the design's post-fit atom updates ------------------------------------

void FITCC_DESIGN::load_basic_atom_information()
{
    HOST::journal("FITCC_DESIGN::load_basic_atom_information");
    m_indexed_netlist = nullptr;   // index the atoms again on next use
    reload_location_constraints_on_next_use();
}

void FITCC_DESIGN::set_post_fit_atom_bit_info()
{
    std::size_t placed = 0, routed = 0;
    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    const CDB_RE_ROUTING* routing = m_env && m_env->get_chip_db_entry() ? m_env->get_chip_db_entry()->get_routing() : nullptr;
    if (netlist != nullptr)
        for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            placed += a->is_placed() ? 1 : 0;
            bool any = false;
            for (const CDB_ATOM_OTERM* o : a->oterms()) any = any || (routing && routing->get_oterm_mapping(o) != -1);
            routed += any ? 1 : 0;
        }
    HOST::journal("FITCC_DESIGN::set_post_fit_atom_bit_info", placed, routed);
}
