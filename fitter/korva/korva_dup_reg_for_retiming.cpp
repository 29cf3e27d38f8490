// Register duplication before early retiming: the pass that picks the
// registers, the per-atom records it consults, the three kinds of
// duplication (partition boundaries, asynchronous clears, differing
// clocks) and the copy operation they share.
//
// A sink that lies in another netlist than the register stays on the
// register in the clear and clock kinds: moving it would wire a copy in one
// netlist straight to a port inside another. Only the partition kind hands
// boundary ports to copies, and it walks the register's own netlist.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include "a2c_interface.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "cut_tepi_util.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "h/korva_dup_reg_for_retiming.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "ysym_sys.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The atom-modification algorithm of the pass.
constexpr int DRR_ALGORITHM = 7;
// Reasons of the modification rules the pass overrides.
constexpr uint32_t DRR_IGNORED_REASONS[] = {10, 25, 26, 27, 28, 31};
// Reason bits listed in the verbose refusal line.
constexpr uint32_t DRR_LISTED_REASONS = 39;

// Settings, each read once per process on first use.
struct DRR_SETTINGS {
    // The three totals are compared with counters that start at zero in each run of the pass. A
    // limit of 0 makes its kind return at once, since 0 >= 0 already holds.
    unsigned max_total_for_partitions;
    unsigned max_total_for_aclears;
    unsigned max_total_for_diff_clocks;
    // Bounds the sum over all three kinds for one register. The partition kind tests it for each
    // new collection; the other two add at most one copy each, so the tests between the kinds are
    // enough for them.
    unsigned max_dups_per_reg;
    bool verbose;
    bool extra_verbose;
    bool dump_netlist;
    bool bport_clock;
    bool for_partitions;
    // When on, each boundary sink gets a collection, and so a copy, of its own. When off, all
    // boundary sinks of a register share one collection.
    bool per_boundary_port;
    // When on, a combinational sink also counts as a boundary sink if a path through it leads out
    // of its netlist. When off, just the boundary atoms driven directly by the register count.
    bool transitive_partition;
    bool for_aclears;
    bool for_diff_clocks;
};

// Integer settings are signed in the ini store and used as unsigned limits.
unsigned limit_setting(const char* name, int default_value)
{
    // A negative setting wraps to a very large limit: -1 becomes 4294967295 with 32-bit integers,
    // which in practice means no limit.
    return static_cast<unsigned>(cfg_get_int_value(name, default_value));
}

const DRR_SETTINGS& settings()
{
    // The initialisers are positional, so their order must follow the fields of DRR_SETTINGS.
    // Swapping two limits or two switches still compiles and silently exchanges their effects.
    static const DRR_SETTINGS s = {
        limit_setting("dup_regs_for_retiming_max_total_dups_for_partition", 3000),
        limit_setting("dup_regs_for_retiming_max_total_dups_for_aclears", 3000),
        limit_setting("dup_regs_for_retiming_max_total_dups_for_diff_clocks", 3000),
        limit_setting("dup_regs_for_retiming_max_dups_per_reg", 50),
        cfg_is_on("dup_regs_for_retiming_verbose", false),
        cfg_is_on("dup_regs_for_retiming_extra_verbose", false),
        cfg_is_on("dup_regs_for_retiming_dump_netlist", false),
        cfg_is_on("dup_regs_for_retiming_bport_clock", false),
        cfg_is_on("dup_regs_for_retiming_for_partitions", true),
        cfg_is_on("dup_regs_for_retiming_per_boundary_port", true),
        cfg_is_on("dup_regs_for_retiming_transitive_partition", true),
        cfg_is_on("dup_regs_for_retiming_for_aclears", true),
        cfg_is_on("dup_regs_for_retiming_for_diff_clocks", true),
    };
    return s;
}

// Debug lines: always (when the host prints debug text), or only when a
// verbosity setting is on; the arguments are built only when printed.
#define DRR_DEBUG(...) MSG_VDEBUG_GUARDED(__VA_ARGS__)
// The do/while wrapper makes the macro a single statement, which the unbraced if/else pairs in
// this file depend on. Since the arguments are skipped when the switch is off, they must have no
// side effects that the pass needs.
#define DRR_DEBUG_IF(on, ...)                    \
    do {                                         \
        if (on) MSG_VDEBUG_GUARDED(__VA_ARGS__); \
    } while (0)

// Returns a temporary by value. Callers may use its c_str() within the same statement, as the
// debug lines do, but must not store that pointer.
std::string path_of(const CDB_ATOM_NODE* atom) { return atom ? atom->get_string_hpath() : std::string("<null>"); }

const char* port_name(const CDB_ATOM_ITERM* iterm) { return cdb_input_port_type_name(iterm->get_port_type()); }

// Decides where the fanout walk goes on: it passes through these atoms and stops at all others.
bool is_combinational(const CDB_ATOM_NODE* atom) { return atom->is_lcell_comb() || atom->is_logic_module(); }

bool is_boundary_atom(const CDB_ATOM_NODE* atom)
{
    return atom->get_basic_type() == CDB_BASIC_BLACKBOX || atom->get_basic_type() == CDB_BASIC_HIER_PORT;
}

// A clear port that works as a synchronous clear is left out, so a sink reached through one is
// classed with the data sinks. The preset and second clear ports are accepted without that test.
bool is_aclr_port(const CDB_ATOM_ITERM* iterm)
{
    const DB_INPUT_PORT_TYPE type = iterm->get_port_type();
    return (type == DB_IPORT_ACLR && !CUT_ATOM_UTIL::is_clear_iterm_sclear(iterm)) || type == DB_IPORT_APRESET ||
           type == DB_IPORT_ACLR1;
}

// A sink of the register that lies in another netlist (reached through a
// boundary) cannot be driven by a copy standing next to the register.
bool lies_across_boundary(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* sink)
{
    return sink->get_parent_netlist() != reg->get_parent_netlist();
}

char yes_no(unsigned flag) { return flag ? 'Y' : 'N'; }

void dump_netlist(FITCC_ENV* env, const char* suffix)
{
    // Without a facade the design name is empty and the file is named by the suffix alone.
    const CMP_FACADE* cmp = env->get_cmp();
    const std::string name = (cmp ? cmp->get_design_name() : std::string()) + suffix;
    CUT_ATOM_DUMPER dumper(env->get_chip_db_entry());
    dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(name)), true);
}

// The candidate filter, in the order of its tests.
bool is_candidate(CDB_ATOM_NODE* atom, A2C_INTERFACE* a2c, FITCC_ATOM_MOD_DRC* drc, bool verbose)
{
    // The inexpensive tests on the atom itself come first, so the metadata lookup and the rule
    // query run just for flip-flops in this one mode.
    if (!atom->is_ff() || atom->get_atom_mode() != DEV_PHYS_IMPL_ALE_FF) return false;

    static const YSYM no_touch_key = YSYM::use(A2C_METADATA_NAMESPACE, "RETIMER_NO_TOUCH");
    static const YSYM locked = YSYM::use(A2C_METADATA_NAMESPACE, "LOCKED");
    if (a2c->get_atom_metadata(atom, no_touch_key) == locked) {
        DRR_DEBUG_IF(verbose, "skipping %s due to a2c", path_of(atom).c_str());
        return false;
    }

    // A register is refused if a reason remains once the overridden ones are cleared. With reasons
    // 10 and 25 nothing is left and the register passes; with 10 and 3, reason 3 remains and it is
    // skipped.
    FITCC_ATOM_MOD_REASONS reasons;
    drc->atom_mod_allowed_for_operation(atom->get_id(), AMM_ATOM_MOD_OP_DUPLICATE, nullptr, &reasons, nullptr, false);
    for (uint32_t bit : DRR_IGNORED_REASONS) reasons.reset(bit);
    if (reasons.any()) {
        DRR_DEBUG_IF(verbose, "skipping %s due to amm", path_of(atom).c_str());
        if (verbose) {
            // A second query fetches the texts, as the first one asked for reasons alone. These
            // messages are not masked, so they can mention reasons that were cleared above; the
            // printed bits are the ones that caused the refusal.
            FITCC_ATOM_MOD_MSG_LIST messages;
            drc->atom_mod_allowed_for_operation(atom->get_id(), AMM_ATOM_MOD_OP_DUPLICATE, "DRR", nullptr, &messages,
                                                false);
            std::string bits;
            for (uint32_t b = 0; b < DRR_LISTED_REASONS; ++b)
                if (reasons.test(b)) bits += " " + std::to_string(b);
            DRR_DEBUG_IF(verbose, "   bits set after mask:%s", bits.c_str());
            for (const auto& m : messages) DRR_DEBUG_IF(verbose, "    %s", m->get_text());
            messages.clear();
        }
        return false;
    }

    // Splitting needs at least two sinks to share out. They are counted through boundaries, so a
    // register that drives one port with two sinks behind it still qualifies.
    const CDB_ATOM_OTERM* q = atom->get_output_term_by_type(DB_OPORT_Q);
    return q != nullptr && !q->has_fanout_less_than(2, CDB_TRAVERSE::FLATTEN);
}

} // namespace

// ---- records ---------------------------------------------------------------------------------

std::string KORVA_DRR_ATOM_INFO::text() const
{
    const std::string clock = m_clock_oterm ? m_clock_oterm->get_string_hpath() : std::string("<null>");
    // Each flag prints as one character, so the formatted part has a fixed length of 49 characters
    // plus the terminator and fits in 64. A new field uses up that slack, and snprintf would cut
    // the text once it is gone. The clock path has no fixed length and is therefore joined as a
    // string.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " invert=%c vis=%c compl=%c multi=%c aclr=%c/%c part=%c/%c", yes_no(m_invert),
                  yes_no(m_visited), yes_no(m_complete), yes_no(m_multiple_clocks), yes_no(m_feeds_aclr),
                  yes_no(m_feeds_non_aclr), yes_no(m_crosses_partition), yes_no(m_local_transfer));
    return "clock_oterm=" + clock + buffer;
}

// Fills the record of an atom where the fanout walk stops. The first clock input that has a source
// sets the clock and its polarity; a later one that differs in either marks the atom as having
// several clocks. An atom clocked by both edges of one clock therefore counts as multiple. If no
// clock input has a source, the clock stays null, which readers take as "no clock". The record
// must be fresh on entry.
void KORVA_DRR_ATOM_INFO::check_clocks(const CDB_ATOM_NODE* atom)
{
    // With "bport_clock" a clock that enters through a boundary port is
    // taken at the port, not at its driver outside.
    const CDB_TRAVERSE mode = settings().bport_clock ? CDB_TRAVERSE::LOCAL : CDB_TRAVERSE::FLATTEN;
    for (const CDB_ATOM_ITERM* iterm : atom->citerms()) {
        if (!CUT_ATOM_UTIL::is_iterm_clock(iterm)) continue;
        const CDB_ATOM_OTERM* source = iterm->get_source(mode);
        if (source == nullptr) continue;
        if (m_clock_oterm == nullptr) {
            // The multiple flag can be set only after a first clock has been found, so a set flag
            // beside a null clock means the record was already in use.
            INTERNAL_CHECK(!m_multiple_clocks, "!m_multiple_clocks", FITTER_MODULE_TAG);
            m_clock_oterm = source;
            m_invert = iterm->is_inverted();
        } else if (source != m_clock_oterm || iterm->is_inverted() != static_cast<bool>(m_invert)) {
            m_multiple_clocks = 1;
            break;
        }
    }
    m_visited = 1;
    m_complete = 1;
    // These flags stay clear because the record belongs to the atom, not to one of its inputs: the
    // same register may be reached at its clear from one driver and at its data input from
    // another. The caller derives them from the input it came through.
    m_feeds_aclr = 0;
    m_feeds_non_aclr = 0;
    m_crosses_partition = 0;
    m_local_transfer = 0;
}

// Depth-first walk over the combinational fanout that computes each atom once and stores the
// result in the cache. The record of a combinational atom merges those of all its sinks. For
// example, a cell that feeds the data input of one register and the asynchronous clear of another,
// both on clock A, ends with clock A, no multiple flag, and both the clear and the non-clear flag
// set.
KORVA_DRR_ATOM_INFO& korva_drr_get_info_for_atom(const CDB_ATOM_NODE* atom, KORVA_DRR_INFO_CACHE& cache, bool verbose)
{
    DRR_DEBUG_IF(verbose, "Checking atom %s", path_of(atom).c_str());
    // A missing entry is created here and has to start with clear flags and a null clock, or it
    // would pass for a finished one. The reference is held across recursive calls that add
    // entries, so the cache type must keep references valid while it grows, as node-based maps do.
    KORVA_DRR_ATOM_INFO& info = cache[atom->get_id()];
    if (info.m_visited) {
        // Met again while still being computed: the atom lies on a loop of
        // combinational atoms, and what is known so far is the answer.
        if (info.m_complete)
            DRR_DEBUG_IF(verbose, "    completed: returning %s", info.text().c_str());
        else
            DRR_DEBUG_IF(verbose, "    incomplete: returning %s", info.text().c_str());
        return info;
    }

    if (is_combinational(atom)) {
        DRR_DEBUG_IF(verbose, "    recursing");
        // Must be set before descending: on a combinational loop the walk comes back to this atom,
        // and this mark is what stops the recursion.
        info.m_visited = 1;
        for (const CDB_ATOM_OTERM* oterm : atom->coterms()) {
            for (const CDB_ATOM_ITERM* iterm : oterm->cfanout(CDB_TRAVERSE::FLATTEN)) {
                const CDB_ATOM_NODE* sink = iterm->get_my_node();
                if (sink != nullptr) {
                    const KORVA_DRR_ATOM_INFO& child = korva_drr_get_info_for_atom(sink, cache, verbose);
                    // Once a sink has several clocks, so does every atom in front of it. One of
                    // its clocks is still copied, so that the record does not show several clocks
                    // beside a null one. Sinks on clocks A and B give clock A with the multiple
                    // flag set; a sink without a clock changes nothing here.
                    if (child.m_multiple_clocks) {
                        info.m_multiple_clocks = 1;
                        if (info.m_clock_oterm == nullptr) {
                            info.m_clock_oterm = child.m_clock_oterm;
                            info.m_invert = child.m_invert;
                        }
                    } else if (child.m_clock_oterm != nullptr) {
                        if (info.m_clock_oterm == nullptr) {
                            info.m_clock_oterm = child.m_clock_oterm;
                            info.m_invert = child.m_invert;
                        } else if (child.m_clock_oterm != info.m_clock_oterm || child.m_invert != info.m_invert) {
                            info.m_multiple_clocks = 1;
                        }
                    }
                    // Passes the findings up through chains of combinational atoms, so the
                    // register's direct sink already tells what lies several levels further on.
                    info.m_feeds_aclr |= child.m_feeds_aclr;
                    info.m_feeds_non_aclr |= child.m_feeds_non_aclr;
                    info.m_crosses_partition |= child.m_crosses_partition;
                    info.m_local_transfer |= child.m_local_transfer;

                    // The input port matters just where the path ends. For a combinational sink,
                    // the flags merged above already describe the ports behind it.
                    if (!is_combinational(sink)) {
                        if (is_aclr_port(iterm))
                            info.m_feeds_aclr = 1;
                        else
                            info.m_feeds_non_aclr = 1;
                    }
                }
                // The two sources are equal when the driver sits in the sink's own netlist. If
                // they differ, the local source is something at a boundary and the connection
                // crosses it. One atom can have both flags set.
                if (iterm->get_source(CDB_TRAVERSE::FLATTEN) == iterm->get_source(CDB_TRAVERSE::LOCAL))
                    info.m_local_transfer = 1;
                else
                    info.m_crosses_partition = 1;
            }
        }
        INTERNAL_CHECK(info.m_visited, "m_visited", FITTER_MODULE_TAG);
        info.m_complete = 1;
    } else {
        DRR_DEBUG_IF(verbose, "    hit terminal");
        // Registers and all other non-combinational atoms end the walk; their own fanout is not
        // followed.
        info.check_clocks(atom);
    }
    DRR_DEBUG_IF(verbose, "    %s returning %s", path_of(atom).c_str(), info.text().c_str());
    return info;
}

// ---- the pass --------------------------------------------------------------------------------

void KORVA_DUP_REG_FOR_RETIMING::dup_regs_for_retiming()
{
    // Collects the candidates first, then takes each register through the partition, clear and
    // clock kinds in that order. Each kind may move a class of sinks to copies and reports through
    // "kept" the register that the next kind should examine, or null if there is nothing left for
    // it. The copies each kind returns are not used here, so they are not examined again.
    FITTER_PROFILE_BIN(bin, "KORVA_dup_regs_for_retiming");
    const DRR_SETTINGS& s = settings();
    const bool verbose = s.verbose;
    const bool extra_verbose = s.extra_verbose;

    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(m_env->create_atom_mod_utility_for_algorithm(DRR_ALGORITHM, nullptr));
    INTERNAL_CHECK(amu != nullptr, "amu", FITTER_MODULE_TAG);
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    INTERNAL_CHECK(drc != nullptr, "amm", FITTER_MODULE_TAG);

    // One cache serves all registers and all three kinds, so logic shared by many registers is
    // walked once. It is not cleared after a duplication; records may therefore hold only facts
    // that a new copy beside its register does not change.
    KORVA_DRR_INFO_CACHE cache(60);
    unsigned partition_total = 0, aclear_total = 0, diff_clock_total = 0;
    unsigned reg_count = 0, max_reg_count = 0;

    if (s.dump_netlist) dump_netlist(m_env, ".dup_regs_for_retiming_pre_netlist");

    // The list is complete before anything changes, so copies are never
    // candidates themselves.
    std::vector<CDB_ATOM_NODE*> candidates;
    if (netlist != nullptr)
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
            if (is_candidate(atom, a2c, drc, verbose)) candidates.push_back(atom);
    if (!candidates.empty())
        DRR_DEBUG_IF(verbose, "Found %u atoms to process", static_cast<unsigned>(candidates.size()));

    for (CDB_ATOM_NODE* reg : candidates) {
        DRR_DEBUG_IF(extra_verbose, "Considering %s for duplication", path_of(reg).c_str());
        // Starts again for each register, whereas the three totals run on over the whole pass.
        reg_count = 0;
        CDB_ATOM_NODE* kept = reg;
        drr_duplicate_for_cross_partition_transfers(reg, kept, reg_count, s.max_dups_per_reg, partition_total,
                                                    s.max_total_for_partitions, cache, amu.get(), verbose,
                                                    extra_verbose);
        // Reaching the limit exactly also ends the work on this register: with a limit of 50 and
        // 50 partition collections, the clear and clock kinds are not tried.
        if (reg_count >= s.max_dups_per_reg) {
            DRR_DEBUG("Hit per-reg dup limit of %u", reg_count);
            continue;
        }
        if (kept == nullptr) {
            DRR_DEBUG_IF(extra_verbose, "    %s: no local transfer atoms", path_of(reg).c_str());
            continue;
        }

        // The kind may set "kept" to null through its reference, so the register is held
        // separately for the debug line that follows.
        CDB_ATOM_NODE* examined = kept;
        drr_duplicate_for_aclears(examined, kept, reg_count, s.max_dups_per_reg, aclear_total,
                                  s.max_total_for_aclears, cache, amu.get(), verbose, extra_verbose);
        if (reg_count >= s.max_dups_per_reg) {
            DRR_DEBUG("Hit per-reg dup limit of %u", reg_count);
            continue;
        }
        if (kept == nullptr) {
            DRR_DEBUG_IF(extra_verbose, "%s: no registers feeding non-aclears", path_of(examined).c_str());
            continue;
        }

        examined = kept;
        drr_duplicate_for_diff_clocks(examined, kept, reg_count, s.max_dups_per_reg, diff_clock_total,
                                      s.max_total_for_diff_clocks, cache, amu.get(), verbose, extra_verbose);
        max_reg_count = std::max(max_reg_count, reg_count);
        if (reg_count >= s.max_dups_per_reg) DRR_DEBUG("Hit per-reg dup limit of %u", reg_count);
    }

    if (s.dump_netlist) dump_netlist(m_env, ".dup_regs_for_retiming_post_netlist");

    DRR_DEBUG("Num dup registers for partitions:  %u", partition_total);
    DRR_DEBUG("Num dup registers for aclears:     %u", aclear_total);
    DRR_DEBUG("Num dup registers for diff clocks: %u", diff_clock_total);
    DRR_DEBUG("Total dup registers for retiming: total dups: %u; max per reg: %u.",
              partition_total + aclear_total + diff_clock_total, max_reg_count);
}

// ---- the kinds -------------------------------------------------------------------------------

KORVA_DUP_REG_FOR_RETIMING::ATOM_VEC KORVA_DUP_REG_FOR_RETIMING::drr_duplicate_for_cross_partition_transfers(
    CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept, unsigned& reg_count, unsigned reg_limit, unsigned& total,
    unsigned total_limit, KORVA_DRR_INFO_CACHE& cache, AMM_ATOM_MOD_UTILITY* amu, bool verbose, bool extra_verbose)
{
    // Static, so the notice for an exhausted total appears once per process, not once per register
    // or per run.
    static bool max_dups_warning_issued = false;
    const DRR_SETTINGS& s = settings();
    // Set before the early returns, so that a disabled or exhausted kind hands the register on
    // unchanged.
    kept = reg;
    if (!s.for_partitions) return {};
    if (total >= total_limit) {
        if (!max_dups_warning_issued) {
            DRR_DEBUG("Hit total dup for partitions limit of %u", total_limit);
            max_dups_warning_issued = true;
        }
        return {};
    }

    DRR_DEBUG_IF(verbose, "Checking %s for cross-partition transfers", path_of(reg).c_str());
    std::vector<ITERM_VEC> collections;
    bool local_transfer = false;
    // The register's own netlist only: a boundary port is a sink here.
    if (CDB_ATOM_OTERM* q = reg->get_output_term_by_type(DB_OPORT_Q)) {
        for (CDB_ATOM_ITERM* iterm : q->fanout(CDB_TRAVERSE::LOCAL)) {
            CDB_ATOM_NODE* sink = iterm->get_my_node();
            if (sink == nullptr) continue;
            DRR_DEBUG_IF(extra_verbose, "    checking iterm %s:%s", path_of(sink).c_str(), port_name(iterm));
            bool boundary = is_boundary_atom(sink);
            // The record's crossing flag decides for a sink that is not itself a boundary.
            // Terminal atoms such as registers have it clear and count as local. A combinational
            // sink with both local and crossing paths counts as a boundary sink.
            if (!boundary && s.transitive_partition) {
                const KORVA_DRR_ATOM_INFO& info = korva_drr_get_info_for_atom(sink, cache, extra_verbose);
                DRR_DEBUG_IF(extra_verbose, "    info: %s", info.text().c_str());
                boundary = info.m_crosses_partition;
            }
            if (!boundary) {
                local_transfer = true;
                continue;
            }
            // With one shared collection, the first boundary sink opens it and later ones join.
            // Joining needs no new copy, so it neither raises the counts nor meets the limits.
            if (!s.per_boundary_port && !collections.empty()) {
                INTERNAL_CHECK(collections.size() == 1, "iterm_collections.size() == 1", FITTER_MODULE_TAG);
                collections.front().push_back(iterm);
                continue;
            }
            // Tested before a collection is added, so the count can reach the limit but not pass
            // it: with a limit of 50, the 51st collection is refused. The refused sink and those
            // after it are left on the register.
            if (reg_count >= reg_limit) {
                DRR_DEBUG("%s: Hit per-atom limit of %u", path_of(reg).c_str(), reg_limit);
                break;
            }
            if (total >= total_limit) {
                DRR_DEBUG("%s: Hit total dup for partitions limit of %u", path_of(reg).c_str(), total_limit);
                // Keeps the early return above from printing the same notice again for the next
                // register.
                max_dups_warning_issued = true;
                break;
            }
            // Counted here, not in the copy step. If Q drives ports A and B and a local register
            // C, the collections are {A} and {B}, both counts rise by 2, and the register itself
            // keeps C.
            collections.push_back(ITERM_VEC{iterm});
            ++reg_count;
            ++total;
        }
    }

    if (!local_transfer) {
        DRR_DEBUG_IF(verbose, "%s: No local transfers found", path_of(reg).c_str());
        // Null tells the pass to leave out the clear and clock kinds for this register.
        kept = nullptr;
        if (collections.empty()) {
            DRR_DEBUG_IF(verbose, "%s: no partition boundaries detected", path_of(reg).c_str());
            return {};
        }
        if (collections.size() == 1) {
            // The register keeps its one class of sinks; the counts stay
            // raised, as the limits count boundary collections.
            DRR_DEBUG_IF(verbose, "%s: Only 1 duplicate for partitions and no local transfers found", path_of(reg).c_str());
            return {};
        }
    } else if (collections.empty()) {
        DRR_DEBUG_IF(verbose, "%s: no partition boundaries detected", path_of(reg).c_str());
        return {};
    }
    DRR_DEBUG_IF(verbose, "Duplicating %s %u times for partitions", path_of(reg).c_str(),
                 static_cast<unsigned>(collections.size()));
    return drr_duplicate_for_iterms(reg, collections, amu, verbose);
}

KORVA_DUP_REG_FOR_RETIMING::ATOM_VEC KORVA_DUP_REG_FOR_RETIMING::drr_duplicate_for_aclears(
    CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept, unsigned& reg_count, unsigned reg_limit, unsigned& total,
    unsigned total_limit, KORVA_DRR_INFO_CACHE& cache, AMM_ATOM_MOD_UTILITY* amu, bool verbose, bool extra_verbose)
{
    (void)reg_limit;
    // The per-register limit is not read here: the pass calls this kind only while the count is
    // below it, and the kind adds at most one.
    static bool max_dups_warning_issued = false;
    if (!settings().for_aclears) return {};
    if (total >= total_limit) {
        if (!max_dups_warning_issued) {
            DRR_DEBUG_IF(verbose, "Hit total dup for aclears limit of %u", total);
            max_dups_warning_issued = true;
        }
        return {};
    }

    ITERM_VEC collection;
    kept = reg;
    DRR_DEBUG_IF(verbose, "Checking %s for aclears", path_of(reg).c_str());
    bool non_clear_sink = false;
    if (CDB_ATOM_OTERM* q = reg->get_output_term_by_type(DB_OPORT_Q)) {
        for (CDB_ATOM_ITERM* iterm : q->fanout(CDB_TRAVERSE::FLATTEN)) {
            CDB_ATOM_NODE* sink = iterm->get_my_node();
            if (sink == nullptr) continue;
            DRR_DEBUG_IF(extra_verbose, "    checking iterm %s:%s", path_of(sink).c_str(), port_name(iterm));
            bool clear;
            // This test comes first, so a sink behind a boundary is left in place whatever port or
            // logic it has. It then counts as a non-clear sink, because the register must go on
            // driving it.
            if (lies_across_boundary(reg, sink)) {
                DRR_DEBUG_IF(verbose, "    %s: %s iterm lies behind a hierarchy boundary and stays", path_of(reg).c_str(),
                             path_of(sink).c_str());
                clear = false;
            } else if (is_combinational(sink)) {
                const KORVA_DRR_ATOM_INFO& info = korva_drr_get_info_for_atom(sink, cache, extra_verbose);
                DRR_DEBUG_IF(extra_verbose, "    got lcell/lm info %s", info.text().c_str());
                // One clear anywhere behind the sink is enough. A cell that feeds a clear and a
                // data input goes with the clear class, as a single input cannot be split between
                // two drivers.
                clear = info.m_feeds_aclr;
            } else {
                clear = is_aclr_port(iterm);
            }
            if (clear) {
                collection.push_back(iterm);
                DRR_DEBUG_IF(verbose, "    %s: %s iterm feeds aclear", path_of(reg).c_str(), path_of(sink).c_str());
            } else {
                non_clear_sink = true;
                DRR_DEBUG_IF(verbose, "    %s: %s iterm feeds non-aclear", path_of(reg).c_str(), path_of(sink).c_str());
            }
        }
    }

    if (collection.empty()) {
        DRR_DEBUG_IF(verbose, "    %s has no iterms feeding aclear", path_of(reg).c_str());
        return {};
    }
    // A copy is worth making only if both classes exist. With three clear sinks and five others,
    // one copy takes the three and the register keeps the five.
    if (non_clear_sink) {
        DRR_DEBUG_IF(verbose, "    %s has %u iterms feeding aclear", path_of(reg).c_str(),
                     static_cast<unsigned>(collection.size()));
        // The braces wrap the sinks as a single collection, which asks for one copy for all of
        // them. The counts go up by one for the attempt, even if the copy step moves nothing and
        // returns an empty list.
        ATOM_VEC copies = drr_duplicate_for_iterms(reg, {collection}, amu, verbose);
        ++total;
        ++reg_count;
        return copies;
    }
    DRR_DEBUG_IF(verbose, "    %s has no iterms feeding non-aclear", path_of(reg).c_str());
    // All sinks feed clears, so the register serves them itself. Null makes the pass skip the
    // clock kind.
    kept = nullptr;
    return {};
}

KORVA_DUP_REG_FOR_RETIMING::ATOM_VEC KORVA_DUP_REG_FOR_RETIMING::drr_duplicate_for_diff_clocks(
    CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept, unsigned& reg_count, unsigned reg_limit, unsigned& total,
    unsigned total_limit, KORVA_DRR_INFO_CACHE& cache, AMM_ATOM_MOD_UTILITY* amu, bool verbose, bool extra_verbose)
{
    (void)reg_limit;
    // As in the clear kind, the per-register limit needs no test here, because at most one copy is
    // added after the pass has checked the count.
    static bool max_dups_warning_issued = false;
    if (!settings().for_diff_clocks) return {};
    ITERM_VEC collection;
    kept = reg;
    if (total >= total_limit) {
        if (!max_dups_warning_issued) {
            DRR_DEBUG_IF(verbose, "Hit total dup for diff clocks limit of %u", total);
            max_dups_warning_issued = true;
        }
        return {};
    }

    DRR_DEBUG_IF(verbose, "Checking %s for different clocks", path_of(reg).c_str());
    // The register's own clock is its direct source; the sinks' records
    // trace theirs through boundaries unless "bport_clock" is on.
    const CDB_ATOM_ITERM* clock = reg->get_input_term_by_type(DB_IPORT_CLK);
    const CDB_ATOM_OTERM* clock_source = clock ? clock->get_source(CDB_TRAVERSE::LOCAL) : nullptr;
    // Covers a missing clock input as well as one without a source. Past this point both the input
    // and its source are known to be non-null, which the polarity read and the comparisons below
    // depend on.
    if (clock_source == nullptr) {
        DRR_DEBUG_IF(verbose, "%s: No clock iterm", path_of(reg).c_str());
        return {};
    }
    const bool clock_inverted = clock->is_inverted();

    bool same_clock_sink = false;
    if (CDB_ATOM_OTERM* q = reg->get_output_term_by_type(DB_OPORT_Q)) {
        for (CDB_ATOM_ITERM* iterm : q->fanout(CDB_TRAVERSE::FLATTEN)) {
            CDB_ATOM_NODE* sink = iterm->get_my_node();
            if (sink == nullptr) continue;
            DRR_DEBUG_IF(verbose, "    checking iterm %s:%s", path_of(sink).c_str(), port_name(iterm));
            bool different;
            if (lies_across_boundary(reg, sink)) {
                DRR_DEBUG_IF(verbose, "    %s: iterm %s lies behind a hierarchy boundary and stays", path_of(reg).c_str(),
                             path_of(sink).c_str());
                // Counting the sink as "same clock" records that the register still has something
                // to drive, so the differing sinks may move to a copy.
                different = false;
            } else {
                const KORVA_DRR_ATOM_INFO& info = korva_drr_get_info_for_atom(sink, cache, extra_verbose);
                DRR_DEBUG_IF(extra_verbose, "    info: %s", info.text().c_str());
                // Source and polarity must both match, and there must be no second clock. A
                // register on the other edge of the same clock is different, and so is a sink
                // without a clock, since its null source cannot equal the non-null one here.
                different = info.m_multiple_clocks || info.m_clock_oterm != clock_source ||
                            static_cast<bool>(info.m_invert) != clock_inverted;
            }
            if (different) {
                collection.push_back(iterm);
                DRR_DEBUG_IF(verbose, "    %s: iterm %s feeds different clock", path_of(reg).c_str(), path_of(sink).c_str());
            } else {
                same_clock_sink = true;
                DRR_DEBUG_IF(verbose, "    %s: iterm %s feeds same clock", path_of(reg).c_str(), path_of(sink).c_str());
            }
        }
    }

    if (collection.empty()) {
        DRR_DEBUG_IF(verbose, "    %s has no iterms feeding different clocks", path_of(reg).c_str());
        return {};
    }
    // With two sinks on clock A, the register's own, and three on clock B, one copy takes the
    // three. The copy serves all differing sinks together, even if their clocks also differ from
    // one another.
    if (same_clock_sink) {
        DRR_DEBUG_IF(verbose, "    %s has %u iterms feeding different clock", path_of(reg).c_str(),
                     static_cast<unsigned>(collection.size()));
        ATOM_VEC copies = drr_duplicate_for_iterms(reg, {collection}, amu, verbose);
        ++total;
        ++reg_count;
        return copies;
    }
    DRR_DEBUG_IF(verbose, "    %s has no iterms feeding same-clock registers", path_of(reg).c_str());
    kept = nullptr;
    return {};
}

// ---- the copy --------------------------------------------------------------------------------

KORVA_DUP_REG_FOR_RETIMING::ATOM_VEC KORVA_DUP_REG_FOR_RETIMING::drr_duplicate_for_iterms(
    CDB_ATOM_NODE* reg, const std::vector<ITERM_VEC>& iterm_collections, AMM_ATOM_MOD_UTILITY* amu, bool verbose)
{
    // Makes one copy per collection and moves that collection's inputs to it. The result holds
    // just the copies that ended up driving something, so it can be shorter than the list of
    // collections.
    ATOM_VEC copies;
    FITCC_DESIGN* design = m_env->get_design();
    for (const ITERM_VEC& iterm_vec : iterm_collections) {
        INTERNAL_CHECK(!iterm_vec.empty(), "!iterm_vec.empty()", FITTER_MODULE_TAG);
        CDB_ATOM_NODE* copy = nullptr;
        // A refusal counts as an internal error, not as a reason to skip: is_candidate has already
        // turned away registers that the rule check rejects for reasons other than the overridden
        // ones.
        const bool is_legal = amu->duplicate(reg, &copy, 0);
        INTERNAL_CHECK(is_legal, "is_legal", FITTER_MODULE_TAG);
        INTERNAL_CHECK(copy != nullptr, "new_atom", FITTER_MODULE_TAG);
        // Placement constraints are handed to the copy in a separate step, which is left out when
        // there is no design object.
        if (design != nullptr) design->copy_atom_location_constraints(reg, copy, false, false);
        DRR_DEBUG_IF(verbose, "duplicated %s to %s", path_of(reg).c_str(), path_of(copy).c_str());
        CDB_ATOM_OTERM* q = copy->get_output_term_by_type(DB_OPORT_Q);
        INTERNAL_CHECK(q != nullptr, "new_atom", FITTER_MODULE_TAG);
        for (CDB_ATOM_ITERM* iterm : iterm_vec) {
            // An input the utility may not move (its atom may not change)
            // stays on the register, which computes the same value.
            if (amu->reconnect(iterm, q, 0))
                DRR_DEBUG_IF(verbose, "    Moved iterm %s:%s to %s", path_of(iterm->get_my_node()).c_str(),
                             port_name(iterm), path_of(copy).c_str());
            else
                DRR_DEBUG_IF(verbose, "    Could not move iterm %s:%s to %s", path_of(iterm->get_my_node()).c_str(),
                             port_name(iterm), path_of(copy).c_str());
        }
        if (!q->has_fanout()) {
            // Nothing moved: a copy without fanout would only be dead logic.
            DRR_DEBUG_IF(verbose, "    %s drives nothing and is removed", path_of(copy).c_str());
            amu->delete_atom(copy, true);
            // Skips the push below, so that the result holds no pointer to a deleted atom.
            continue;
        }
        copies.push_back(copy);
    }
    return copies;
}
