// Prefit register packing: the driver's sequence against the host journal
// (gates read once per process, user packing only for user-locked
// registers, the periphery rerun on selvanecrest), the user-lock test, the
// operation interface (delay estimates, packing ports, packer ownership)
// and the clock-region legality listener on both of its paths.
//
// Every test runs in a fresh process, so settings read once per process
// are set before first use.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_register_packer.h"
#include "korva/korva_test_support.h"
#include "lblk/lblk_host.h"
#include "place/place.h"
#include "route/route.h"
#include "route/routing_check.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Fixture of the TEST_F cases that build their design with make(), and base of the parameterized
// fixtures below. The tests that load a JSON design use KorvaRegisterPackerDesign instead.
class KorvaRegisterPacker : public OPERATION_TEST {};

// Runs f and hands back the internal error it throws, by value, so the caller can compare its text
// and tag after the catch block has ended. An exception of another type passes through to the test
// framework.
template <class F>
TEST::INTERNAL_ERROR internal_error_of(F f)
{
    try {
        f();
    } catch (const TEST::INTERNAL_ERROR& e) {
        return e;
    }
    // ADD_FAILURE marks the test failed without leaving the function. ASSERT_* or FAIL could not
    // be used here, because they return nothing and this function returns a value. The empty error
    // that follows keeps the caller's comparisons well defined.
    ADD_FAILURE() << "no internal error";
    return TEST::INTERNAL_ERROR("", "", "", 0);
}

// ---- the driver's sequence ------------------------------------------------------------

const std::vector<std::string> PACKING_CALLS = {"FITCC_VELL_RECOMPILE_UTILITY::", "PCC_PERIPH_FLOW::",
                                                "FSAC_FF_REGISTER_PACKER_OP::",
                                                "FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries"};

// One run of the driver: how the environment is prepared, which entry point is called, and what
// must come back. The flags combine freely, so a row can lock a register and inject a fault at
// once.
struct PACKING_CASE {
    const char* name;
    bool u2b2;               // do_packing_with_u2b2 instead of do_packing
    bool locked_register;    // "r" carries a user lock
    // Switched off before the entry point is first called. The gate keeps the value of its first
    // read, so a later change would have no effect in the same process.
    const char* setting_off; // a gate switched off, or null
    const char* fault;       // an injected host failure, or null
    // The entry point's return value. True does not mean that something was packed: a run stopped
    // by a gate or by the partition query also returns true.
    bool result;
    // The complete journal expected for the prefixes in PACKING_CALLS, in order. An empty list
    // means the driver stopped before its first recorded host call.
    LINES journal;
};

// The test framework finds this overload by argument-dependent lookup, so it must stay in the
// namespace of PACKING_CASE. Without it a failing case would be reported as a dump of the struct's
// bytes.
void PrintTo(const PACKING_CASE& c, std::ostream* os) { *os << c.name; }

class RegisterPacking : public KorvaRegisterPacker, public ::testing::WithParamInterface<PACKING_CASE> {};

// Prepares lock, setting and fault, clears the records, then makes one driver call and compares
// both its result and its journal. The preparation has to come first, since the gates are read and
// the faults met during that call.
TEST_P(RegisterPacking, RunsTheHostPackerInOrder)
{
    const PACKING_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // The lock value 0 counts as a lock: the rows with locked_register expect the user packing to
    // run. What matters is that the field was set, not that it is nonzero.
    if (c.locked_register) env->get_design()->set_atom_user_lock_field(T_ENV::atom("r")->get_id(), 0);
    if (c.setting_off) cfg_set_off(c.setting_off);
    if (c.fault) HOST::fault_inject(c.fault);
    // Drops what the setup has recorded, so that the comparison below sees the driver's own calls.
    clear_records();
    const bool result =
        c.u2b2 ? KORVA_REGISTER_PACKER::do_packing_with_u2b2(env) : KORVA_REGISTER_PACKER::do_packing(env);
    EXPECT_EQ(result, c.result);
    // Compares whole lists, so a missing, extra, repeated or swapped call fails the case. Host
    // calls outside the listed prefixes are ignored and can change without touching the table.
    EXPECT_EQ(journal_with_prefixes(PACKING_CALLS), c.journal);
}

// Building blocks of the expected journals, joined by cat() in the order of the run. They must
// stay above PACKING_CASES: within one source file such objects are initialized in order of
// definition, and the table copies their contents while it is being built.
const LINES SKIP_QUERY = {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"};
const LINES PREPARED = {"PCC_PERIPH_FLOW::pre_regpack(true)"};
// The value in parentheses is the outcome here: with a fault on pre_regpack the driver gets false,
// skips the packing passes and returns false.
const LINES NOT_PREPARED = {"PCC_PERIPH_FLOW::pre_regpack(false)"};
// The value is the packer's mode, not an outcome: false for do_packing, true for
// do_packing_with_u2b2. The delete line repeats it at the end of the run.
const LINES CREATE = {"FSAC_FF_REGISTER_PACKER_OP::create(false)"};
const LINES TIMING = {"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(true)"};
// The user packing's three steps. They appear when a register is locked, or when the early exit is
// switched off even though none is locked. A failing step ends the sequence there, and the
// opportunistic pass is then left out too.
const LINES USER = {"FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(1)",
                    "FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist(true)",
                    "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(true)"};
const LINES OPPORTUNISTIC = {"FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically(true)"};
// Closes each do_packing run that created a packer, failed ones included. The packer object goes
// first and the permanent data after it.
const LINES RELEASE = {"FSAC_FF_REGISTER_PACKER_OP::delete(false)",
                       "FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()"};
const LINES RELEASE_U2B2 = {"FSAC_FF_REGISTER_PACKER_OP::delete(true)",
                            "FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()"};

// The small design's "l" is a wire LUT between register "r" and nothing
// packable on its input side (an input buffer): the sweep removes it.
const PACKING_CASE PACKING_CASES[] = {
    // Without user-locked registers the user packing exits early.
    {"no_locked_registers", false, false, nullptr, nullptr, true,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING, OPPORTUNISTIC, RELEASE})},
    {"locked_register", false, true, nullptr, nullptr, true,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING, USER, OPPORTUNISTIC, RELEASE})},
    {"early_exit_off", false, false, "korva_allow_early_exit_skip_of_user_regpack", nullptr, true,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING, USER, OPPORTUNISTIC, RELEASE})},
    {"regpack_off", false, true, "korva_enable_regpack", nullptr, true, {}},
    {"all_prefit_ops_off", false, true, "korva_enable_all_prefit_ops", nullptr, true, {}},
    {"every_partition_skips_the_fitter", false, true, nullptr,
     "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter", true, SKIP_QUERY},
    // The timing analysis and the release still run.
    {"pre_packing_fails", false, true, nullptr, "PCC_PERIPH_FLOW::pre_regpack", false,
     cat({SKIP_QUERY, NOT_PREPARED, CREATE, TIMING, RELEASE})},
    // A failed timing analysis is not the driver's verdict.
    {"timing_analysis_fails", false, false, nullptr, "FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis", true,
     cat({SKIP_QUERY, PREPARED, CREATE, {"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(false)"}, OPPORTUNISTIC,
          RELEASE})},
    {"sweep_and_initialize_fails", false, true, nullptr, "FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist",
     false,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING,
          {"FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(1)",
           "FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist(false)"},
          RELEASE})},
    {"user_packing_fails", false, true, nullptr, "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments",
     false,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING,
          {"FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(1)",
           "FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist(true)",
           "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(false)"},
          RELEASE})},
    {"opportunistic_packing_fails", false, false, nullptr, "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically",
     false,
     cat({SKIP_QUERY, PREPARED, CREATE, TIMING, {"FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically(false)"},
          RELEASE})},
    {"u2b2", true, false, nullptr, nullptr, true,
     cat({SKIP_QUERY, PREPARED,
          {"FSAC_FF_REGISTER_PACKER_OP::create(true)", "FSAC_FF_REGISTER_PACKER_OP::pack_ram_register_aggressively(true)"},
          RELEASE_U2B2})},
    {"u2b2_pre_packing_fails", true, false, nullptr, "PCC_PERIPH_FLOW::pre_regpack", false,
     cat({SKIP_QUERY, NOT_PREPARED, {"FSAC_FF_REGISTER_PACKER_OP::create(true)"}, RELEASE_U2B2})},
    {"u2b2_regpack_off", true, false, "korva_enable_regpack", nullptr, true, {}},
};

// The last argument turns a row's name into the test's name, which makes a single row selectable
// with a filter. Names must therefore be unique, not empty, and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterPacking, ::testing::ValuesIn(PACKING_CASES),
                         [](const ::testing::TestParamInfo<PACKING_CASE>& i) { return std::string(i.param.name); });

// Changes the setting between two calls of one entry point, then calls the other one. This works
// because the test has a process to itself: an earlier read elsewhere would already have fixed the
// value.
TEST_F(KorvaRegisterPacker, EachEntryPointReadsTheRegpackSettingOncePerProcess)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    cfg_set_off("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    // Turning the setting back on does not reach do_packing any more. It read "off" in the first
    // call, so the second call also returns true without doing any work.
    cfg_set_on("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    // Not even the query about skippable partitions is recorded, which shows that the setting is
    // tested before it.
    EXPECT_TRUE(journal_with_prefixes(PACKING_CALLS).empty());
    // The other entry point has its own copy, read now.
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing_with_u2b2(env));
    // Looks for the one line that proves the RAM packing ran. The full order of the u2b2 sequence
    // is checked by the "u2b2" case above.
    EXPECT_TRUE(has_line(journal_with_prefixes(PACKING_CALLS),
                         "FSAC_FF_REGISTER_PACKER_OP::pack_ram_register_aggressively(true)"));
}

// Calls the user packing step directly with a packer made here, so the check is reached without
// passing the driver's gates or its timing analysis.
TEST_F(KorvaRegisterPacker, TechnologyMigrationFamilyIsABrokenInvariant)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    HOST::fault_inject("test_trait_of:160");
    FSAC_FF_REGISTER_PACKER_OP packer(false);
    const TEST::INTERNAL_ERROR e = internal_error_of([&] { KORVA_REGISTER_PACKER::do_user_register_packing(env, packer); });
    // The error's text is the asserted condition as written in the packer's source. Rewording that
    // condition, even without changing its meaning, means changing this string as well.
    EXPECT_EQ(e.text, "!family_mgr.test_trait_of(FITCC_ENV::get_env()->get_base_family_code(), "
                      "DEV_FAMILY_TRAIT_HAS_TECHNOLOGY_MIGRATION_SUPPORT)");
    EXPECT_EQ(e.tag, "KORVA");
}

// On selvanecrest, registers in IO, RAM or DSP blocks make the periphery
// placement run again; a failed rerun is fatal.
struct RERUN_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    // The mode put on the extra register "packed" while the design is built, so the case does not
    // depend on the packer choosing it.
    DEV_PHYS_IMPL_ENUM register_mode;
    // How many rerun lines the journal must hold, so a rerun made twice fails as well as one left
    // out.
    int reruns;
};

void PrintTo(const RERUN_CASE& c, std::ostream* os) { *os << c.name; }

class PeripheryRerun : public KorvaRegisterPacker, public ::testing::WithParamInterface<RERUN_CASE> {};

// Adds one register in the given mode to the small design and counts the reruns that do_packing
// makes. The rerun must depend on both the family and the mode.
TEST_P(PeripheryRerun, FollowsBlockRegistersOnSelvanecrest)
{
    const RERUN_CASE& c = GetParam();
    // A local copy, so the lambda captures the plain enum value and nothing of the test parameter.
    const DEV_PHYS_IMPL_ENUM mode = c.register_mode;
    FITCC_ENV* env = make(c.family, [mode](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_FF* r = b.reg("packed", B::out(b.input("x")), B::out(b.input("c2")));
        CDB_ATOM_MUTATOR::set_mode(r, mode);
    });
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    EXPECT_EQ(journal_with_prefixes({"PCC_PERIPH_FLOW::post_plan_rerun_fpp"}).size(), static_cast<size_t>(c.reruns));
}

// The first and last rows differ in the family alone and expect 1 and 0. The fourth row stays on
// selvanecrest but uses a core register, and expects 0 again. Neither condition is enough without
// the other.
const RERUN_CASE RERUN_CASES[] = {
    {"io_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_IO_FF, 1},
    {"ram_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_RAM_FF, 1},
    {"dsp_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_MAC_FF, 1},
    {"core_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_ALE_FF, 0},
    {"io_register_on_vintrel", DEV_FAMILY_VINTREL, DEV_PHYS_IMPL_IO_FF, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeripheryRerun, ::testing::ValuesIn(RERUN_CASES),
                         [](const ::testing::TestParamInfo<RERUN_CASE>& i) { return std::string(i.param.name); });

// Other failing steps make do_packing return false, as "pre_packing_fails" shows. A failing rerun
// raises an internal error instead, so there is no return value to compare here.
TEST_F(KorvaRegisterPacker, FailedPeripheryRerunIsAnInternalError)
{
    FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST, [](B& b) {
        T_ENV::small_design(b);
        // An IO register on selvanecrest is what takes the run as far as the rerun. Without it the
        // fault injected below would not be met and no error would be raised.
        CDB_ATOM_MUTATOR::set_mode(b.reg("packed", B::out(b.input("x"))), DEV_PHYS_IMPL_IO_FF);
    });
    HOST::fault_inject("PCC_PERIPH_FLOW::post_plan_rerun_fpp");
    const TEST::INTERNAL_ERROR e = internal_error_of([&] { KORVA_REGISTER_PACKER::do_packing(env); });
    EXPECT_EQ(e.text, "fpp_success");
    EXPECT_EQ(e.tag, "KORVA");
}

// ---- user-locked registers ------------------------------------------------------------

struct LOCK_CASE {
    const char* name;
    // Given to make() as an assignment, so it is part of the design from the start. It must count
    // as a lock even when the test does not set the user lock field itself.
    bool location;       // a NODE_LOCATION on "r"
    bool user_lock;      // only the user lock field set
    // Takes precedence over both kinds of lock: the last row sets all three flags and still
    // expects false.
    bool fitter_created; // bit 46 on "r"
    bool locked;
};

void PrintTo(const LOCK_CASE& c, std::ostream* os) { *os << c.name; }

class UserLockedRegisters : public KorvaRegisterPacker, public ::testing::WithParamInterface<LOCK_CASE> {};

// Asks check_for_user_locked_ffs alone, without a driver run. This is the answer that decides in
// do_packing whether the user packing runs or exits early.
TEST_P(UserLockedRegisters, CountLocationsAndUserLocks)
{
    const LOCK_CASE& c = GetParam();
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    if (c.location) assignments.push_back({"r", "NODE_LOCATION", "FF_X1_Y1_N1"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, T_ENV::small_design, assignments);
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    // A nonzero value here, while the driver's cases use 0. Both have to count as a lock.
    if (c.user_lock) env->get_design()->set_atom_user_lock_field(r->get_id(), 7);
    if (c.fitter_created) CDB_ATOM_MUTATOR::set_bit(r, CDB_BIT_FITTER_CREATED, true);
    EXPECT_EQ(KORVA_REGISTER_PACKER::check_for_user_locked_ffs(env), c.locked);
}

// The second and third rows set one kind of lock each, so a check that looks at just one of them
// fails one of these rows. The first row guards against a check that answers true for any
// register.
const LOCK_CASE LOCK_CASES[] = {
    {"nothing", false, false, false, false},
    {"location_assignment", true, false, false, true},
    {"user_lock_field_only", false, true, false, true},
    {"fitter_created_register_with_lock", true, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserLockedRegisters, ::testing::ValuesIn(LOCK_CASES),
                         [](const ::testing::TestParamInfo<LOCK_CASE>& i) { return std::string(i.param.name); });

// ---- the connection delay estimate ----------------------------------------------------

enum class KIND { LCELL, FF, PAD, IBUF, OBUF, RAM, MAC };

// One connection from a source atom to a destination atom, with either the estimate or the error
// text it must give.
struct DELAY_CASE {
    const char* name;
    KIND from, to;
    int port;        // the destination port's type
    // Matters for the connections between two lcells: usage 0 gives 45, usage 252 gives 320, and
    // 9, as an example of another usage, gives 488.
    int usage;       // the source port's usage (-1: as built)
    // -1 selects the error branch of the test. Zero cannot serve for that, because it is a real
    // estimate for pad to ibuf and obuf to pad.
    int delay;       // the estimate, or -1 for an internal error
    // Compared where an estimate is returned. In the error rows the test expects false whatever is
    // written here.
    bool dedicated;  // the flag afterwards (it starts false)
    // The exact text of the internal error, or null in the rows with an estimate. It may hold two
    // %d, which the test replaces by the atoms' ids.
    const char* error;
};

void PrintTo(const DELAY_CASE& c, std::ostream* os) { *os << c.name; }

// The stand-in's register has no port of type 0 and its input buffer none
// of type 9, so those two rows of the table cannot be built here.

class DelayEstimate : public KorvaRegisterPacker, public ::testing::WithParamInterface<DELAY_CASE> {};

// Builds an unconnected atom of the given kind. The switch has no default, so a compiler can warn
// when KIND gains a value that is not handled here.
CDB_ATOM_NODE* atom_of(B& b, KIND k, const std::string& name)
{
    switch (k) {
    case KIND::LCELL: return b.lut(name);
    case KIND::FF: return b.reg(name);
    case KIND::PAD: return b.atom("io_pad_in", name);
    case KIND::IBUF: return b.atom("io_ibuf", name);
    case KIND::OBUF: return b.atom("io_obuf", name);
    case KIND::RAM: return b.atom("ram", name);
    case KIND::MAC: return b.atom("mac", name);
    }
    // Reached just for a value outside the enumerators; it also gives each path through the
    // function a return value.
    return nullptr;
}

// Builds the two atoms and asks for the delay between their ports without connecting them. The
// estimate thus has to come from the atoms' kinds, the destination port's type and the source
// port's usage.
TEST_P(DelayEstimate, FollowsTheTableByKindPortAndUsage)
{
    const DELAY_CASE& c = GetParam();
    make(DEV_FAMILY_VINTREL);
    B b;
    CDB_ATOM_NODE* src = atom_of(b, c.from, "src");
    CDB_ATOM_NODE* dst = atom_of(b, c.to, "dst");
    CDB_ATOM_OTERM* from = B::out(src);
    // Set on the source port before the estimate is asked for, since the estimate reads it from
    // there. A row with -1 keeps the usage the builder gave.
    if (c.usage >= 0) CDB_ATOM_MUTATOR::set_usage(from, static_cast<DB_OUTPUT_PORT_TYPE>(c.usage));
    CDB_ATOM_ITERM* to = B::in(dst, static_cast<DB_INPUT_PORT_TYPE>(c.port));
    // Some atoms are built without a terminal of the wanted type. One is then created at index 0,
    // so that the row can still be tested.
    if (!to) to = CDB_ATOM_MUTATOR::create_iterm(dst, static_cast<DB_INPUT_PORT_TYPE>(c.port), 0);
    ASSERT_NE(to, nullptr) << "the stand-in's atom kind has no port of that type";
    KORVA_REGISTER_PACKER_OP_INTERFACE iface;
    bool dedicated = false;
    // An estimate of 0 belongs to this branch, hence >= and not >.
    if (c.delay >= 0) {
        EXPECT_EQ(iface.get_delay_for_connection(from, to, &dedicated), c.delay);
        EXPECT_EQ(dedicated, c.dedicated);
        return;
    }
    const TEST::INTERNAL_ERROR e = internal_error_of([&] { iface.get_delay_for_connection(from, to, &dedicated); });
    std::string text = c.error;
    // Fills in the ids known only after the atoms are built. The second find meets the second %d
    // because the first is already replaced: ids 5 and 6 give "lcell (id: 5) cannot drive pads or
    // ibufs, only obufs (id: 6)". A text with a single %d would make the second replace throw
    // std::out_of_range.
    if (text.find("%d") != std::string::npos) {
        text.replace(text.find("%d"), 2, std::to_string(src->get_id()));
        text.replace(text.find("%d"), 2, std::to_string(dst->get_id()));
    }
    EXPECT_EQ(e.text, text);
    EXPECT_EQ(e.tag, "KORVA");
    // An estimate that fails must leave the caller's flag as it was.
    EXPECT_FALSE(dedicated);
}

const char* const LCELL_TEXT = "lcell (id: %d) cannot drive pads or ibufs, only obufs (id: %d)";

// 676 is the estimate for pairs without a rule of their own, such as ram to ram or anything from a
// mac. The dedicated flag turns true in two rows, pad to ibuf and obuf to pad, both with delay 0.
// An lcell may meet an ibuf on port 0 and gets 676, while an ff or a ram in the same place is an
// error.
const DELAY_CASE DELAY_CASES[] = {
    {"lcell_to_pad", KIND::LCELL, KIND::PAD, 20, -1, -1, false, LCELL_TEXT},
    {"lcell_to_ibuf_other_port", KIND::LCELL, KIND::IBUF, 0, -1, 676, false, nullptr},
    {"lcell_to_obuf", KIND::LCELL, KIND::OBUF, 0, -1, 1284, false, nullptr},
    {"lcell_to_ram", KIND::LCELL, KIND::RAM, 83, -1, 717, false, nullptr},
    {"lcell_to_lcell_usage_0", KIND::LCELL, KIND::LCELL, 12, 0, 45, false, nullptr},
    {"lcell_to_lcell_usage_252", KIND::LCELL, KIND::LCELL, 12, 252, 320, false, nullptr},
    {"lcell_to_lcell_other_usage", KIND::LCELL, KIND::LCELL, 12, 9, 488, false, nullptr},
    {"lcell_to_ff_d", KIND::LCELL, KIND::FF, 20, -1, 104, false, nullptr},
    {"lcell_to_ff_port_32", KIND::LCELL, KIND::FF, 32, -1, 416, false, nullptr},
    {"lcell_to_ff_clock", KIND::LCELL, KIND::FF, 7, -1, 488, false, nullptr},
    {"lcell_to_other", KIND::LCELL, KIND::MAC, 408, -1, 676, false, nullptr},
    {"ff_to_pad", KIND::FF, KIND::PAD, 20, -1, -1, false, "ff cannot drive pads or ibufs, only obufs"},
    {"ff_to_ibuf", KIND::FF, KIND::IBUF, 0, -1, -1, false, "ff cannot drive pads or ibufs, only obufs"},
    {"ff_to_obuf", KIND::FF, KIND::OBUF, 0, -1, 1284, false, nullptr},
    {"ff_to_ram", KIND::FF, KIND::RAM, 83, -1, 717, false, nullptr},
    {"ff_to_lcell", KIND::FF, KIND::LCELL, 12, -1, 488, false, nullptr},
    {"ff_to_ff", KIND::FF, KIND::FF, 20, -1, 488, false, nullptr},
    {"ff_to_other", KIND::FF, KIND::MAC, 408, -1, 676, false, nullptr},
    {"pad_to_ibuf", KIND::PAD, KIND::IBUF, 0, -1, 0, true, nullptr},
    {"pad_to_other", KIND::PAD, KIND::FF, 20, -1, -1, false, "Pad should only drive ibufs"},
    {"ibuf_to_pad", KIND::IBUF, KIND::PAD, 20, -1, -1, false, "Belgor IBUF cannot drive a pad"},
    {"ibuf_to_obuf", KIND::IBUF, KIND::OBUF, 0, -1, 1015, false, nullptr},
    {"ibuf_to_ram", KIND::IBUF, KIND::RAM, 83, -1, 1517, false, nullptr},
    {"ibuf_to_lcell", KIND::IBUF, KIND::LCELL, 12, -1, 1021, false, nullptr},
    {"ibuf_to_ff", KIND::IBUF, KIND::FF, 20, -1, 1021, false, nullptr},
    {"ibuf_to_other", KIND::IBUF, KIND::MAC, 408, -1, 676, false, nullptr},
    {"obuf_to_pad", KIND::OBUF, KIND::PAD, 20, -1, 0, true, nullptr},
    {"obuf_to_other", KIND::OBUF, KIND::FF, 20, -1, -1, false, "Tolvin IO output buffer should only drive pads"},
    {"ram_to_pad", KIND::RAM, KIND::PAD, 20, -1, -1, false, "RAM cannot drive pads or ibufs, only obufs"},
    {"ram_to_ibuf", KIND::RAM, KIND::IBUF, 0, -1, -1, false, "RAM cannot drive pads or ibufs, only obufs"},
    {"ram_to_obuf", KIND::RAM, KIND::OBUF, 0, -1, 1581, false, nullptr},
    {"ram_to_lcell", KIND::RAM, KIND::LCELL, 12, -1, 706, false, nullptr},
    {"ram_to_ff", KIND::RAM, KIND::FF, 20, -1, 706, false, nullptr},
    {"ram_to_other", KIND::RAM, KIND::RAM, 83, -1, 676, false, nullptr},
    {"other_to_anything", KIND::MAC, KIND::PAD, 20, -1, 676, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, DelayEstimate, ::testing::ValuesIn(DELAY_CASES),
                         [](const ::testing::TestParamInfo<DELAY_CASE>& i) { return std::string(i.param.name); });

// Two equal calls must leave the notice in the debug output once. The notice is remembered beyond
// one call, so a fresh process is needed to see it at all.
TEST_F(KorvaRegisterPacker, DelayEstimateWritesItsNoticeOnce)
{
    // Switched on before the first call. With the messages off at that moment the notice could be
    // missed, and the second call does not repeat it.
    cfg_set_on("host_debug_messages");
    make(DEV_FAMILY_VINTREL);
    B b;
    CDB_ATOM_NODE* l = b.lut("l");
    CDB_ATOM_NODE* r = b.reg("r");
    KORVA_REGISTER_PACKER_OP_INTERFACE iface;
    bool dedicated = false;
    iface.get_delay_for_connection(B::out(l), B::in(r, DB_IPORT_D), &dedicated);
    iface.get_delay_for_connection(B::out(l), B::in(r, DB_IPORT_D), &dedicated);
    const LINES lines = debug_texts();
    // The notice is four lines long; written on both calls it would give eight. The size is
    // asserted first so that front() has an element to return.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "****** HACK WARNING ******");
}

// ---- ports and packer ownership -------------------------------------------------------

TEST_F(KorvaRegisterPacker, PackingPortsAreDThen32Then0)
{
    KORVA_REGISTER_PACKER_OP_INTERFACE iface;
    // Filled with four other ports beforehand, to show that the call replaces the content instead
    // of appending to it.
    std::vector<DB_INPUT_PORT_TYPE> ports = {DB_IPORT_CLK, DB_IPORT_ENA, DB_IPORT_ACLR, DB_IPORT_SCLR};
    iface.get_packing_input_ports_for_register(&ports);
    // Comparing vectors checks the order too: the packer gets the D port first, then 32, then 0.
    EXPECT_EQ(ports, (std::vector<DB_INPUT_PORT_TYPE>{static_cast<DB_INPUT_PORT_TYPE>(20),
                                                      static_cast<DB_INPUT_PORT_TYPE>(32),
                                                      static_cast<DB_INPUT_PORT_TYPE>(0)}));
}

const std::vector<std::string> PACKER_OBJECTS = {"FSAC_BELGOR_IO_REGISTER_PACKER_OP::", "FSAC_FF_RAM_REGISTER_PACKER::",
                                                 "FSAC_DSP_REGISTER_PACKER::",
                                                 "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::"};

// The interface owns its packers: a new one of a kind replaces (and
// deletes) the old, and what it holds goes with delete_register_packers
// or with the interface.
TEST_F(KorvaRegisterPacker, InterfaceOwnsThePackersItCreates)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // Created with new because it is deleted through its host base class below, which is how its
    // owner lets go of it.
    auto* iface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
    iface->create_io_register_packer(env, env->get_design());
    // The second creation shows up in the journal as delete followed by create, so the old packer
    // is gone before the new one exists.
    iface->create_io_register_packer(env, env->get_design());
    iface->create_ram_register_packer(env);
    iface->create_mac_register_packer(env);
    iface->delete_register_packers();
    // Nothing is held any more, so the second call adds no line. It must not delete a packer
    // twice.
    iface->delete_register_packers();
    // The interface stays usable after its packers were deleted. This packer is still held when
    // the interface goes, and its delete line is the last one expected.
    iface->create_ram_register_packer(env);
    // The cast makes the deletion go through the base type. The destructor has to be virtual for
    // the derived part, and the RAM packer it holds, to be released.
    delete static_cast<FSAC_FF_REGISTER_PACKER_OP_INTERFACE*>(iface);
    // Release does not follow creation: created as IO, RAM, DSP, they go as IO, DSP, RAM. The DSP
    // packer comes from its own interface object and is handed back to it before that object is
    // deleted.
    EXPECT_EQ(journal_with_prefixes(PACKER_OBJECTS),
              (LINES{"FSAC_BELGOR_IO_REGISTER_PACKER_OP::create()", "FSAC_BELGOR_IO_REGISTER_PACKER_OP::delete()",
                     "FSAC_BELGOR_IO_REGISTER_PACKER_OP::create()", "FSAC_FF_RAM_REGISTER_PACKER::create()",
                     "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create()",
                     "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer(true)",
                     "FSAC_DSP_REGISTER_PACKER::create()", "FSAC_BELGOR_IO_REGISTER_PACKER_OP::delete()",
                     "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::release_dsp_register_packer()",
                     "FSAC_DSP_REGISTER_PACKER::delete()", "FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::delete()",
                     "FSAC_FF_RAM_REGISTER_PACKER::delete()", "FSAC_FF_RAM_REGISTER_PACKER::create()",
                     "FSAC_FF_RAM_REGISTER_PACKER::delete()"}));
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

TEST_F(KorvaRegisterPacker, BrokenInvariantsOfTheInterface)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    KORVA_REGISTER_PACKER_OP_INTERFACE iface;
    // Makes the factory deliver no packer, which the interface must report at once instead of
    // keeping a null pointer for later use.
    HOST::fault_inject("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer");
    EXPECT_EQ(internal_error_of([&] { iface.create_mac_register_packer(env); }).text, "m_dsp_register_packer != NULL");
    std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*> listeners;
    // Expects an empty vector and puts one listener into it. The same vector, now filled, is the
    // broken precondition of the second call.
    iface.create_register_packer_legality_listeners(listeners);
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(internal_error_of([&] { iface.create_register_packer_legality_listeners(listeners); }).text,
              "listeners.empty()");
    // The listeners belong to the caller, not to the interface, so they are deleted here.
    for (auto* l : listeners) delete l;
}

// The packer interface the flow installs is an interface object of the
// host until it is deleted through its host base; the packer's slot lets
// go of it.
TEST_F(KorvaRegisterPacker, InstalledPackerInterfaceIsAnInterfaceObjectUntilDeleted)
{
    make(DEV_FAMILY_VINTREL);
    // Starts from an empty list, so that the single name expected below can come only from the
    // object created next.
    ASSERT_TRUE(live_interface_object_kinds().empty());
    auto* packer_interface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(packer_interface);
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_REGISTER_PACKER_OP_INTERFACE"});

    delete static_cast<FSAC_FF_REGISTER_PACKER_OP_INTERFACE*>(packer_interface);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    // Deleting the interface also clears the packer's static slot. Otherwise the slot would go on
    // pointing to freed memory, and the next packer to use it would read from there.
    EXPECT_EQ(FSAC_FF_REGISTER_PACKER_OP::get_op_interface(), nullptr);
}

// ---- the clock-region legality listener -----------------------------------------------

// Three input pins on the left edge's pads of one IO tile (one IO bank),
// each with a register of its own clock,
// clock, and an unlocked pin u with a register on a fourth clock.
void three_clock_design(B& b)
{
    // For "a" this gives the pin a with its buffer a~ibuf, the register r_a clocked by clk_a, and
    // the output q_a. The tests look the atoms up by these names.
    for (const char* p : {"a", "b", "c"}) {
        CDB_ATOM_NODE* in = b.input(p);
        CDB_ATOM_NODE* clk = b.input(std::string("clk_") + p);
        b.output(std::string("q_") + p, B::out(b.reg(std::string("r_") + p, B::out(in), B::out(clk))));
    }
    // Built like the other three, but bank_locations() gives it no location, so its clock belongs
    // to no known IO bank.
    CDB_ATOM_NODE* u = b.input("u");
    b.output("q_u", B::out(b.reg("r_u", B::out(u), B::out(b.input("clk_u")))));
}

// Locates the three data pins and leaves the clock pins and u free. What a register needs in the
// bank then follows from its data pin's place.
std::vector<HOST::DESIGN_ASSIGNMENT> bank_locations()
{
    // The pads of the IO tile at (0, 1): sub-locations 0, 5 and 10.
    return {{"a", "NODE_LOCATION", "IO_PAD_X0_Y1_N0"},
            {"b", "NODE_LOCATION", "IO_PAD_X0_Y1_N5"},
            {"c", "NODE_LOCATION", "IO_PAD_X0_Y1_N10"}};
}

// The register comes first and its partner second. The partner may also be a DSP atom, as in the
// chip manager test. The atoms are looked up by name, so the design must have been made before.
FSAC_REGPACK_CANDIDATE_PAIR pair_of(const char* reg, const char* io)
{
    return FSAC_REGPACK_CANDIDATE_PAIR(T_ENV::atom(reg), T_ENV::atom(io));
}

// Offers three pairs in turn to one listener. The answers depend on that order, because an
// accepted pair uses up one of the bank's two clocks for the pairs after it.
TEST_F(KorvaRegisterPacker, ListenerRefusesAThirdClockInAnIoBankOnVintrel)
{
    make(DEV_FAMILY_VINTREL, three_clock_design, bank_locations());
    KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK listener;
    FSAC_RP_EXPLANATION why;
    EXPECT_TRUE(listener.is_io_packing_feasible(pair_of("r_a", "a~ibuf"), FSAC_IO_RP_INPUT_REGISTER, &why));
    EXPECT_TRUE(listener.is_io_packing_feasible(pair_of("r_b", "b~ibuf"), FSAC_IO_RP_INPUT_REGISTER, &why));
    // Accepted pairs write no explanation, so the entry found after the third call belongs to that
    // call alone.
    EXPECT_TRUE(why.io_entries().empty());
    EXPECT_FALSE(listener.is_io_packing_feasible(pair_of("r_c", "c~ibuf"), FSAC_IO_RP_INPUT_REGISTER, &why));
    ASSERT_EQ(why.io_entries().size(), 1u);
    const FSAC_RP_EXPLANATION::IO_ENTRY& e = why.io_entries()[0];
    EXPECT_EQ(e.status, 8);
    EXPECT_EQ(e.reg, T_ENV::atom("r_c"));
    EXPECT_EQ(e.io, T_ENV::atom("c~ibuf"));
    // The first message names the clock that is needed, the second the limit and the clocks that
    // fill it. The packing report later joins both into one line.
    ASSERT_EQ(e.submessages.size(), 2u);
    EXPECT_NE(e.submessages[0].find("Register r_c needs clock clk_c~ibuf in the IO bank on the left edge"),
              std::string::npos)
        << e.submessages[0];
    EXPECT_NE(e.submessages[1].find("carries at most 2 clock signals, already used by clk_a~ibuf, clk_b~ibuf"),
              std::string::npos)
        << e.submessages[1];
    // Committed: the first two pairs, each at its pad's input register site.
    const LINES uses = journal_with_prefixes({"CCLK::use_clocks"});
    // Three questions but two uses: a refused pair must leave no trace, or it would count against
    // later pairs.
    ASSERT_EQ(uses.size(), 2u);
    // rfind with position 0 matches at the start or not at all, so this tests for a prefix. The
    // rest of the line is left open.
    EXPECT_EQ(uses[0].rfind("CCLK::use_clocks(r_a, ", 0), 0u);
    EXPECT_EQ(uses[1].rfind("CCLK::use_clocks(r_b, ", 0), 0u);
}

TEST_F(KorvaRegisterPacker, ListenerAcceptsAnUnlockedIoAtomOnVintrelWithoutRecording)
{
    make(DEV_FAMILY_VINTREL, three_clock_design, bank_locations());
    KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK listener;
    FSAC_RP_EXPLANATION why;
    // Four registers on four clocks, twice what one bank carries, all offered to the same IO atom.
    // They pass because an atom without a location cannot be assigned to a bank.
    for (const char* reg : {"r_a", "r_b", "r_c", "r_u"})
        EXPECT_TRUE(listener.is_io_packing_feasible(pair_of(reg, "u~ibuf"), FSAC_IO_RP_OUTPUT_REGISTER, &why));
    EXPECT_TRUE(why.io_entries().empty());
    EXPECT_TRUE(journal_with_prefixes({"CCLK::", "LCHIP_MANAGER::"}).empty());
}

// Other families ask the chip manager, which commits what it accepts and
// judges later pairs against it.
TEST_F(KorvaRegisterPacker, ListenerAsksTheChipManagerOnSelvanecrest)
{
    make(DEV_FAMILY_SELVANECREST, [](B& b) {
        // One DSP atom whose output feeds five registers, each on a clock of its own: one more
        // than the block can carry.
        CDB_ATOM_NODE* mac = b.atom("mac", "m");
        for (int k = 0; k < 5; ++k) {
            CDB_ATOM_NODE* clk = b.input("clk" + std::to_string(k));
            b.output("q" + std::to_string(k), B::out(b.reg("r" + std::to_string(k), B::out(mac), B::out(clk))));
        }
    });
    KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK listener;
    for (int k = 0; k < 4; ++k) {
        const std::string reg = "r" + std::to_string(k);
        // No explanation object is passed; the listener has to accept null there, also when it
        // refuses, as the fifth question below does.
        EXPECT_TRUE(listener.is_dsp_packing_feasible(pair_of(reg.c_str(), "m"), nullptr)) << reg;
    }
    // A DSP block carries four clocks.
    EXPECT_FALSE(listener.is_ram_packing_feasible(pair_of("r4", "m"), nullptr));
    const LINES lchip = journal_with_prefixes({"LCHIP_MANAGER::", "CCLK::"});
    // One initialization, a question and a commit for each of the four accepted pairs, and one
    // question for the refused pair: 1 + 4 * 2 + 1 = 10. That leaves no room for a CCLK line, so
    // the other path was not taken.
    ASSERT_EQ(lchip.size(), 10u);
    EXPECT_EQ(lchip.front(), "LCHIP_MANAGER::initialize_devices(true, 1, true)");
    EXPECT_EQ(lchip[1], "LCHIP_MANAGER::can_pack_atoms(r0, m, 0, true)");
    EXPECT_EQ(lchip[2], "LCHIP_MANAGER::pack_atoms(r0, m, 0)");
    EXPECT_EQ(lchip.back(), "LCHIP_MANAGER::can_pack_atoms(r4, m, 0, false)");
}

} // namespace

// ---- packing end to end ---------------------------------------------------------------

namespace E2E {

// The packer interface installed as start-up installs it, for one test.
struct INSTALLED_INTERFACE {
    // The member's initializer runs before this body, although it is written further down, so
    // iface already points to the new object here.
    INSTALLED_INTERFACE() { FSAC_FF_REGISTER_PACKER_OP::set_op_interface(iface); }
    ~INSTALLED_INTERFACE()
    {
        // The slot is emptied before the object is deleted, so the packer holds no pointer to it
        // at any moment of the deletion.
        FSAC_FF_REGISTER_PACKER_OP::set_op_interface(nullptr);
        delete static_cast<FSAC_FF_REGISTER_PACKER_OP_INTERFACE*>(iface);
    }
    KORVA_REGISTER_PACKER_OP_INTERFACE* iface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
};

// Collects the registers by their mode, which the packing sets, so it can be used before
// placement. The pointers refer into the netlist and are valid as long as it keeps those atoms.
std::vector<const CDB_ATOM_NODE*> io_registers(const CDB_ATOM_NETLIST& n)
{
    std::vector<const CDB_ATOM_NODE*> out;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_ff() && a->get_mode() == DEV_PHYS_IMPL_IO_FF) out.push_back(a);
    return out;
}

// Every IO register sits on its pad's register site once placed.
void expect_legal_placement(CDB_ATOM_NETLIST& n)
{
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    // Writes the sites into the atoms of n, where the checks below, expect_in_their_blocks and the
    // router find them.
    const HOST::PLACER_RESULT placed = HOST::place_design(n, die);
    ASSERT_TRUE(placed.ok) << placed.error;
    const std::vector<std::string> problems = HOST::check_placement(n, die);
    // The streamed text is evaluated only when the check fails, and then problems has a first
    // element.
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const CDB_ATOM_NODE* r : io_registers(n)) {
        // The atom holds its location as an index into the device's sites. An atom without a valid
        // site is caught by the null check that follows.
        const DYGR_PLACE_BLOCK* site = die.get_place_info()->get_place_block(r->get_location_index());
        ASSERT_NE(site, nullptr) << r->get_string_hpath();
        // Input and output register sites are both accepted, since the mode IO_FF does not tell
        // which direction the register serves.
        EXPECT_TRUE(site->get_element_enum() == DEV_ELEMENT_IO_IREG || site->get_element_enum() == DEV_ELEMENT_IO_OREG)
            << r->get_string_hpath() << " on " << site->get_name();
    }
}

// The registers packed into DSP or RAM blocks, each sitting (once placed)
// on a register site of its block atom's block.
std::vector<const CDB_ATOM_NODE*> block_registers(const CDB_ATOM_NETLIST& n)
{
    std::vector<const CDB_ATOM_NODE*> out;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_ff() && (a->get_mode() == DEV_PHYS_IMPL_MAC_FF || a->get_mode() == DEV_PHYS_IMPL_RAM_FF)) out.push_back(a);
    return out;
}

// Needs a placed design, because it compares locations. A netlist without block registers passes
// with nothing checked, so the callers test separately which registers were packed.
void expect_in_their_blocks(const CDB_ATOM_NETLIST& n)
{
    const DYGR_PLACE_INFO& place = *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    for (const CDB_ATOM_NODE* r : block_registers(n)) {
        // The DSP or RAM atom the register was packed with. A register in a block mode without
        // such a partner is a failure in itself.
        const CDB_ATOM_NODE* with = LBLK_LAB::block_atom_of(r);
        ASSERT_NE(with, nullptr) << r->get_string_hpath();
        const DYGR_PLACE_BLOCK* site = place.get_place_block(r->get_location_index());
        ASSERT_NE(site, nullptr) << r->get_string_hpath();
        EXPECT_EQ(site->get_element_enum(), DEV_ELEMENT_FF);
        // The site must be made for the register's own mode: a MAC_FF register on a register site
        // of another kind fails here, although the element type matches.
        EXPECT_EQ(site->get_phys_impl_enum(), r->get_mode()) << r->get_string_hpath();
        // Both locations are traced up to their top-level block, so the register may take any
        // register site as long as it is in the same block as its partner.
        EXPECT_EQ(place.get_top_level_block_gid(r->get_location_index()),
                  place.get_top_level_block_gid(with->get_location_index()))
            << r->get_string_hpath() << " on " << site->get_name();
    }
}

// Routes the placed design and checks the routing.
void expect_legal_routing(CDB_ATOM_NETLIST& n)
{
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT routed = HOST::route_design(n, die, routing);
    // The router may fail without listing a problem, so the list is tested before its first entry
    // is taken.
    ASSERT_TRUE(routed.ok) << (routed.problems.empty() ? std::string() : routed.problems.front());
    const std::vector<std::string> problems = HOST::check_routing(n, routing, die);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace E2E

// For the designs read from a JSON file. They get their environment from SHARED_DESIGN_ENV and not
// from make().
class KorvaRegisterPackerDesign : public TEST::DEBUG_MESSAGE_TEST {};

// cic5's output registers drive only their pins: those whose inputs fit
// the IO block's data pins go to the output register site of their pin;
// the rest stay. The packed design computes the same, places and routes.
TEST_F(KorvaRegisterPackerDesign, Cic5OutputRegistersGoIntoTheirIoSites)
{
    SHARED_DESIGN_ENV d("cic5.json");
    // A design that cannot be loaded skips the test with the reason given; it is not counted as a
    // failure of the packer.
    if (!d.loaded()) GTEST_SKIP() << d.error();
    E2E::INSTALLED_INTERFACE installed;
    // The packing changes the netlist in place, so the copy for the comparisons below has to be
    // made before it.
    const std::unique_ptr<CDB_ATOM_NETLIST> before = d.netlist().clone();
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(d.env()));

    const std::vector<const CDB_ATOM_NODE*> packed = E2E::io_registers(d.netlist());
    // Without this, a run that packed nothing would pass the loop below unchecked.
    EXPECT_FALSE(packed.empty());
    for (const CDB_ATOM_NODE* r : packed) {
        const CDB_ATOM_NODE* pad = LBLK_LAB::pad_of(r);
        ASSERT_NE(pad, nullptr) << r->get_string_hpath();
        EXPECT_TRUE(pad->is_pin()) << pad->get_string_hpath();
        // Counts the terminals the register drives over all its outputs. One that feeds just its
        // output buffer counts 1; one that also feeds a LUT counts 2 and should have stayed in the
        // core.
        int loads = 0;
        for (const CDB_ATOM_OTERM* o : r->coterms())
            for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN)) loads += i != nullptr;
        EXPECT_EQ(loads, 1) << r->get_string_hpath();
    }
    // Packing gives registers a new mode and place but neither adds nor removes atoms in this
    // design.
    EXPECT_EQ(d.netlist().size(CDB_TRAVERSE::FLATTEN), before->size(CDB_TRAVERSE::FLATTEN));
    EXPECT_EQ(netlist_problems(d.netlist()), "");
    EXPECT_TRUE(same_function(*before, d.netlist()));
    E2E::expect_legal_placement(d.netlist());
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT routed = HOST::route_design(d.netlist(), die, routing);
    EXPECT_TRUE(routed.ok) << (routed.problems.empty() ? std::string() : routed.problems.front());
}

// crc32's output registers also feed the next-state logic, so none of
// them fits an IO register site: nothing moves.
TEST_F(KorvaRegisterPackerDesign, Crc32KeepsItsRegistersInTheCore)
{
    SHARED_DESIGN_ENV d("crc32.json");
    if (!d.loaded()) GTEST_SKIP() << d.error();
    E2E::INSTALLED_INTERFACE installed;
    // The result is true even though no register moves: finding nothing to pack is a success.
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(d.env()));
    EXPECT_TRUE(E2E::io_registers(d.netlist()).empty());
}

// mul2's multipliers take their inputs straight from pins, so only the 32
// registers on their outputs go into the DSP blocks; nothing is lost, the
// design computes the same, and it places and routes legally.
TEST_F(KorvaRegisterPackerDesign, Mul2OutputRegistersGoIntoTheDspBlocks)
{
    SHARED_DESIGN_ENV d("mul2.json");
    if (!d.loaded()) GTEST_SKIP() << d.error();
    E2E::INSTALLED_INTERFACE installed;
    const std::unique_ptr<CDB_ATOM_NETLIST> before = d.netlist().clone();
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(d.env()));

    const std::vector<const CDB_ATOM_NODE*> packed = E2E::block_registers(d.netlist());
    // An exact count, so a register left in the core fails the test as well as an extra one that
    // was packed.
    EXPECT_EQ(packed.size(), 32u);
    for (const CDB_ATOM_NODE* r : packed) {
        // Follows the D input back to its driver, which must be a multiplier. The null checks turn
        // an unconnected input into a failed assertion instead of a crash.
        const CDB_ATOM_ITERM* din = r->get_input_term_by_type(DB_IPORT_D, 0);
        const CDB_ATOM_OTERM* src = din ? din->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        ASSERT_NE(src, nullptr) << r->get_string_hpath();
        EXPECT_TRUE(src->get_my_node()->is_mac()) << r->get_string_hpath();
        // block_registers() also accepts RAM_FF, so the mode is checked once more for these.
        EXPECT_EQ(r->get_mode(), DEV_PHYS_IMPL_MAC_FF);
    }
    EXPECT_EQ(d.netlist().size(CDB_TRAVERSE::FLATTEN), before->size(CDB_TRAVERSE::FLATTEN));
    EXPECT_EQ(netlist_problems(d.netlist()), "");
    EXPECT_TRUE(same_function(*before, d.netlist()));
    // The order matters: the block check reads the locations the placement has written, and the
    // router needs them too.
    E2E::expect_legal_placement(d.netlist());
    E2E::expect_in_their_blocks(d.netlist());
    E2E::expect_legal_routing(d.netlist());
}

// A RAM written from two registers that feed nothing else and read into
// two registers: all four go into the RAM block's register sites, beside
// the RAM, and the design places, routes and computes as before.
TEST_F(KorvaRegisterPacker, RamInputAndOutputRegistersGoIntoTheRamBlock)
{
    FITCC_ENV* e = make(DEV_FAMILY_VINTREL, [](B& b) {
        CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
        CDB_ATOM_NODE* mem = b.atom("ram", "mem");
        B::connect(clk, mem->get_input_term_by_type(DB_IPORT_CLK, 0));
        B::connect(B::out(b.input("we")), B::in(mem, DB_IPORT_PORTAWE));
        B::connect(B::out(b.input("wa")), B::in(mem, DB_IPORT_PORTAADDR));
        B::connect(B::out(b.input("ra")), B::in(mem, DB_IPORT_PORTBADDR));
        for (uint16_t k = 0; k < 2; ++k) {
            const std::string i = std::to_string(k);
            // The LUT sits between the input buffer and the register, so wi0 and wi1 have no input
            // buffer on their D. Their neighbour for packing is the RAM they write to.
            CDB_ATOM_NODE* n = b.lut("n" + i, CDB_LUTMASK::from_table(0x1, 1), {B::out(b.input("a" + i))});
            B::connect(B::out(b.reg("wi" + i, B::out(n), clk)), mem->get_input_term_by_type(DB_IPORT_PORTADATAIN, k));
            // These registers lie between the RAM and an output pin, so an IO site would be
            // possible as well. The modes expected below show that the RAM block gets them.
            b.output("q" + i, B::out(b.reg("ro" + i, mem->get_output_term_by_type(DB_OPORT_DATAOUT, k), clk)));
        }
    });
    E2E::INSTALLED_INTERFACE installed;
    const std::unique_ptr<CDB_ATOM_NETLIST> before = e->get_atom_netlist()->clone();
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(e));
    for (const char* r : {"wi0", "wi1", "ro0", "ro1"}) EXPECT_EQ(T_ENV::atom(r)->get_mode(), DEV_PHYS_IMPL_RAM_FF) << r;
    EXPECT_EQ(netlist_problems(*e->get_atom_netlist()), "");
    EXPECT_TRUE(same_function(*before, *e->get_atom_netlist()));
    E2E::expect_legal_placement(*e->get_atom_netlist());
    E2E::expect_in_their_blocks(*e->get_atom_netlist());
    E2E::expect_legal_routing(*e->get_atom_netlist());
}

// A register whose location names a register site of a DSP block is
// packed with the multiply block it is joined to (by the user packing,
// here, since it is locked), and the placer puts it on that very site.
TEST_F(KorvaRegisterPacker, LocationOnADspRegisterSitePacksTheRegister)
{
    // The device is looked up by part before the environment is made, because the site's name has
    // to go into the assignments passed to make().
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(T_ENV::small_part(DEV_FAMILY_VINTREL))->get_die_info();
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    const std::vector<uint32_t>& dsps = place.get_gids_of_type(DEV_ELEMENT_DSP);
    ASSERT_GE(dsps.size(), 2u);
    // Uses the second DSP block, which is why at least two are asserted above. The id is kept so
    // that the final location can be compared with it.
    const uint32_t site = place.get_children(dsps[1]).back();
    const std::string name = die.get_gid_name(site);
    FITCC_ENV* e = make(
        DEV_FAMILY_VINTREL,
        [](B& b) {
            CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
            CDB_ATOM_NODE* mac = b.atom("mac", "m");
            B::connect(B::out(b.input("x")), mac->get_input_term_by_type(DB_IPORT_MAC_AX, 0));
            // r feeds the logic as well: only its location asks for it.
            CDB_ATOM_FF* r = b.reg("r", mac->get_output_term_by_type(DB_OPORT_MAC_RESULTA, 0), clk);
            b.output("q", B::out(r));
            b.output("p", B::out(b.lut("l", CDB_LUTMASK::buffer(), {B::out(r)})));
        },
        {{"r", "NODE_LOCATION", name}});
    E2E::INSTALLED_INTERFACE installed;
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(e));
    EXPECT_EQ(T_ENV::atom("r")->get_mode(), DEV_PHYS_IMPL_MAC_FF);
    // The pack line stands before the result line of the user packing, so it was that pass which
    // packed r. The opportunistic pass follows and does not pack it again.
    EXPECT_EQ(journal_with_prefixes({"FSAC_DSP_REGISTER_PACKER::pack", "FSAC_FF_REGISTER_PACKER_OP::pack_registers"}),
              (LINES{"FSAC_DSP_REGISTER_PACKER::pack(r, m, true)",
                     "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(true)",
                     "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically(true)"}));
    E2E::expect_legal_placement(*e->get_atom_netlist());
    // A stricter test than being in the right block: the location has to be kept down to the
    // single site.
    EXPECT_EQ(T_ENV::atom("r")->get_location_index(), site);
    E2E::expect_legal_routing(*e->get_atom_netlist());
}

// A multiply block with more output registers than its share of the DSP
// block's output register sites: the rest stay in the core, and the whole
// still places and routes.
TEST_F(KorvaRegisterPacker, OutputRegistersBeyondTheBlocksSitesStayInTheCore)
{
    // Being constexpr, the constant can be used inside the lambda without being captured.
    constexpr int outputs = 40;
    FITCC_ENV* e = make(DEV_FAMILY_VINTREL, [](B& b) {
        CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
        CDB_ATOM_NODE* mac = b.atom("mac", "m");
        B::connect(B::out(b.input("x")), mac->get_input_term_by_type(DB_IPORT_MAC_AX, 0));
        for (uint16_t k = 0; k < outputs; ++k)
            b.output("q" + std::to_string(k),
                     B::out(b.reg("r" + std::to_string(k), mac->get_output_term_by_type(DB_OPORT_MAC_RESULTA, k), clk)));
    });
    E2E::INSTALLED_INTERFACE installed;
    // Registers that find no site left are not an error; the result is still true.
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(e));
    // A block holds two multipliers; each takes half of the 4 x 18 sites
    // behind the block's output pins.
    const std::size_t share = 4 * 18 / 2;
    // 4 * 18 / 2 = 36 of the 40 registers are packed and 4 stay in the core. Forty would mean that
    // the multiplier had also taken the other half's sites.
    EXPECT_EQ(E2E::block_registers(*e->get_atom_netlist()).size(), share);
    E2E::expect_legal_placement(*e->get_atom_netlist());
    E2E::expect_in_their_blocks(*e->get_atom_netlist());
    E2E::expect_legal_routing(*e->get_atom_netlist());
}

// Five registers on five clocks behind one DSP block on selvanecrest: the
// chip manager takes four, the fifth stays in the core, and the packing
// report carries the chip manager's reasons. The rest places and routes.
TEST_F(KorvaRegisterPacker, ChipManagerRefusalReachesThePackingReport)
{
    FITCC_ENV* e = make(DEV_FAMILY_SELVANECREST, [](B& b) {
        CDB_ATOM_NODE* mac = b.atom("mac", "m");
        B::connect(B::out(b.input("x")), B::in(mac, DB_IPORT_MAC_AX));
        for (int k = 0; k < 5; ++k) {
            CDB_ATOM_NODE* clk = b.input("clk" + std::to_string(k));
            b.output("q" + std::to_string(k), B::out(b.reg("r" + std::to_string(k), B::out(mac), B::out(clk))));
        }
    });
    E2E::INSTALLED_INTERFACE installed;
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(e));
    // The clocks are granted in the order of the pairs, so r0 to r3 fill the block's four and r4
    // is the one left over.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(T_ENV::atom(("r" + std::to_string(k)).c_str())->get_mode(), DEV_PHYS_IMPL_MAC_FF) << k;
    EXPECT_NE(T_ENV::atom("r4")->get_mode(), DEV_PHYS_IMPL_MAC_FF);
    LINES refusals;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
        if (m.text.find("was not packed") != std::string::npos) refusals.push_back(m.text);
    // Exactly one refusal: the accepted registers must not be reported, and r4 must not be
    // reported twice.
    ASSERT_EQ(refusals.size(), 1u);
    // The report puts its own words first and then the listener's messages, joined by "; ". This
    // ties the text the listener explains with to the text the user reads.
    EXPECT_EQ(refusals[0].rfind("Register r4 was not packed into m (status 8); Register r4 needs clock clk4~ibuf in the block m", 0), 0u)
        << refusals[0];
    EXPECT_NE(refusals[0].find("; The block m carries at most 4 clock signals, already used by clk0~ibuf, clk1~ibuf, clk2~ibuf, clk3~ibuf"), std::string::npos)
        << refusals[0];
    E2E::expect_legal_placement(*e->get_atom_netlist());
    E2E::expect_in_their_blocks(*e->get_atom_netlist());
    E2E::expect_legal_routing(*e->get_atom_netlist());
}

// Three registers on three clocks at one IO bank that carries two: the
// third stays in the core, and the packing report says why.
TEST_F(KorvaRegisterPacker, ClocksBeyondTheBankLimitStayUnpacked)
{
    FITCC_ENV* e = make(DEV_FAMILY_VINTREL, three_clock_design, bank_locations());
    E2E::INSTALLED_INTERFACE installed;
    const std::unique_ptr<CDB_ATOM_NETLIST> before = e->get_atom_netlist()->clone();
    // The refusal of r_c does not make the packing fail. The result is true and the reason is
    // found in the messages.
    ASSERT_TRUE(KORVA_REGISTER_PACKER::do_packing(e));

    // Input registers first (an input buffer to a register's D is the
    // cheaper connection), so r_a and r_b take the bank's two clocks.
    EXPECT_EQ(T_ENV::atom("r_a")->get_mode(), DEV_PHYS_IMPL_IO_FF);
    EXPECT_EQ(T_ENV::atom("r_b")->get_mode(), DEV_PHYS_IMPL_IO_FF);
    EXPECT_NE(T_ENV::atom("r_c")->get_mode(), DEV_PHYS_IMPL_IO_FF);
    // r_u has a fourth clock but no located pin, so it does not count against the full bank and is
    // packed.
    EXPECT_EQ(T_ENV::atom("r_u")->get_mode(), DEV_PHYS_IMPL_IO_FF);
    LINES refusals;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
        if (m.text.find("was not packed") != std::string::npos) refusals.push_back(m.text);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].rfind("Register r_c was not packed into c~ibuf (status 8); Register r_c needs clock clk_c~ibuf", 0),
              0u)
        << refusals[0];
    EXPECT_NE(refusals[0].find("already used by clk_a~ibuf, clk_b~ibuf"), std::string::npos) << refusals[0];
    // Compares with the copy taken before the packing: with some registers moved and one left
    // behind, the design must still compute the same.
    EXPECT_TRUE(same_function(*before, *e->get_atom_netlist()));
    E2E::expect_legal_placement(*e->get_atom_netlist());
}
