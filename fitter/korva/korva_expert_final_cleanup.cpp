// The final clock-gate sweep of finalize: sector-level clock gates whose
// clock output drives nothing after the route fix-up are removed, with the
// logic that then drives nothing, and their routing.
//
// Start here: KORVA_EXPERT::final_cleanup. Candidates are kept by atom id
// and looked up again before each use, because a candidate may already
// have gone in an earlier candidate's cascade. Only atoms the fitter may
// change go: never an IO, a hierarchy atom, a don't-touch atom or an atom
// of a preserved (unmodifiable) netlist.
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>
#include "a2c_interface.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "ysym_sys.h"

namespace {

// The atom type alone is not enough: the gate must also carry metadata under the given key, so
// other sector clock gates are left alone.
bool is_sector_clock_gate(const CDB_ATOM_NODE* atom, const A2C_INTERFACE* a2c, YSYM key)
{
    return atom->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE && !a2c->get_atom_metadata(atom, key).is_null();
}

bool is_io(const CDB_ATOM_NODE* atom)
{
    return atom->is_pin() || atom->is_port() || atom->is_io_pad() || atom->is_io_ibuf() || atom->is_io_obuf() ||
           atom->is_input() || atom->is_output() || atom->is_bidir();
}

// Applied to the clock gates and to every driver in the cascade, so the sweep stops at the first
// atom that must stay.
bool may_remove(const CDB_ATOM_NODE* atom)
{
    return atom->is_modifiable() && !atom->is_hierarchical() && !is_io(atom);
}

// Writes the same pair of dumps on either side of the sweep, under names that differ only in
// before and after, so that they can be compared.
void write_dumps(FITCC_ENV* env, bool before)
{
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    const char* routing_name = before ? "stitched.before_final_cleanup_sweeping" : "stitched.after_final_cleanup_sweeping";
    const char* netlist_name =
        before ? "atom_netlist.before_final_cleanup_sweeping" : "atom_netlist.after_final_cleanup_sweeping";
    CUT_ATOM_DUMPER dumper(entry);
    if (before) {
        entry->get_routing()->debug_dump<CDB_RE_ROUTING_TEPI_SKIP>(FITTER_FILES::output_file_path(routing_name));
        dumper.dump_current_atom_netlist(FIO_PATH(netlist_name), true);
    } else {
        dumper.dump_current_atom_netlist(FIO_PATH(netlist_name), true);
        entry->get_routing()->debug_dump<CDB_RE_ROUTING_TEPI_SKIP>(FITTER_FILES::output_file_path(routing_name));
    }
}

} // namespace

// Collects the gates first, then removes each unused one with its cascade. It returns true on each
// path; having nothing to sweep is a success.
bool KORVA_EXPERT::final_cleanup()
{
    static const bool skip = cfg_is_on("korva_skip_sweeping_unused_slclkgates", false);
    static const bool verbose = cfg_is_on("korva_final_cleanup_verbose_debug", false);
    if (skip) return true;

    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c", "KORVA");
    const YSYM key = YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE_GROUP");

    std::vector<uint32_t> candidates;
    // Collecting ids up front means no atom is deleted while this traversal is running.
    for (const CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (is_sector_clock_gate(atom, a2c, key)) candidates.push_back(atom->get_id());
    // Without candidates neither the modification utility nor the routing modifier is created, and
    // no dump is written.
    if (candidates.empty()) return true;

    if (verbose) write_dumps(m_env, true);

    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(m_env->create_atom_mod_utility_for_algorithm(9, nullptr));
    INTERNAL_CHECK(amu != nullptr, "amu", "KORVA");
    CDB_RE_ROUTING_MODIFIER modifier(m_env->get_chip_db_entry()->get_routing(), "korva_clkgate_cleanup");
    bool swept = false;

    // Shared by all candidates, so an atom enters a queue at most once in the whole sweep.
    std::unordered_set<uint32_t> queued;
    for (uint32_t candidate_id : candidates) {
        // Gone already when an earlier cascade removed it.
        CDB_ATOM_NODE* gate = m_design->get_cdb_atom_node(candidate_id);
        if (!gate || !is_sector_clock_gate(gate, a2c, key) || queued.count(candidate_id)) continue;
        const CDB_ATOM_OTERM* clock_out = gate->get_output_term_by_type(DB_OPORT_CLKOUT, 0);
        // A gate that still drives something stays, as does one without a clock output.
        if (!clock_out || clock_out->get_number_of_local_fanouts() != 0 || !may_remove(gate)) continue;

        std::deque<uint32_t> queue{candidate_id};
        queued.insert(candidate_id);
        // Works backwards from the gate to its drivers. If gate G is fed by LUT L, and L by
        // register R that also feeds other logic, G goes, L then has no fanout and goes, and R
        // stays.
        while (!queue.empty()) {
            const uint32_t id = queue.front();
            queue.pop_front();
            CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(id);
            if (!atom) continue;
            // The connected inputs are copied first because the next loop breaks connections on
            // the same atom.
            std::vector<CDB_ATOM_ITERM*> inputs;
            for (CDB_ATOM_ITERM* iterm : atom->iterms())
                if (iterm->is_connected()) inputs.push_back(iterm);
            for (CDB_ATOM_ITERM* iterm : inputs) {
                CDB_ATOM_OTERM* source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
                if (!source) continue; // tied, or nothing drives the far side
                CDB_ATOM_NODE* driver = source->get_my_node();
                // Must come before the fanout count, or this input would still be counted. A
                // driver feeding two inputs of the atom drops from 2 to 1, then to 0, and is
                // queued at the second.
                m_design->break_connection_between_iterm_and_oterm(iterm, source);
                const uint32_t driver_id = driver->get_id();
                // The insertion is tested last, so a driver that still has fanout is not marked as
                // queued and can be taken later, when its last load goes.
                if (driver->get_number_of_fanout(CDB_TRAVERSE::LOCAL) == 0 && may_remove(driver) &&
                    queued.insert(driver_id).second)
                    queue.push_back(driver_id);
            }
            // The routing is erased while the atom still exists; after delete_atom the pointer
            // must not be used.
            modifier.erase(atom);
            swept = true;
            amu->delete_atom(atom);
        }
    }

    if (swept) {
        // The netlist is marked as modified before the timing utility is requested, so that the
        // request is made with the change known. Its return value is not needed. Without a removal
        // all of this is skipped.
        m_env->indicate_that_atom_netlist_is_modified();
        m_env->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, false,
                                                      false, nullptr, false, false);
        m_cmp->set_timing_netlist_rebuilt(true);
    }

    // Written even when nothing was swept, so a "before" dump gets its "after" partner.
    if (verbose) write_dumps(m_env, false);
    return true;
}
