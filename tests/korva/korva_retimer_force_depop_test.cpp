// Forced depopulation into pipeline-register sites: the register on a
// LUTRAM's port-A data input (with a constant cell for a tied data input)
// and registers whose instance asks for it, the global-clock refusal, the
// settings that gate it, its call sequence, and whole depopulate, route,
// repopulate and merge trips on real designs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cfg/cfg_host.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_retimer.h"
#include "korva/korva_test_support.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;
using B = HOST::NETLIST_BUILDER;
using T_ENV = HOST::FITCC_TEST_ENV;

YSYM sym(const char* text) { return YSYM::use(A2C_METADATA_NAMESPACE, text); }

bool is_locked(const CDB_ATOM_NODE* atom)
{
    return A2C_INTERFACE::get_or_create_instance()->get_atom_metadata(atom, sym("RETIMER_NO_TOUCH")) == sym("LOCKED");
}

// What feeds the data-in register w of the LUTRAM design.
enum class DATA { PIN, GND, VCC, GND_INVERTED };

struct LUTRAM_DESIGN {
    DATA data = DATA::PIN;
    bool cleared = false; // w has an asynchronous clear: no plain register
    bool tepi = false;    // w is a pipeline register already
    bool global_clock = false; // w's clock arrives over a global clock network
};

// A LUTRAM m written from register w (clock clk, write enable we, write
// address wa, read address ra) and read out on pin q.
T_ENV::BUILD lutram_design(LUTRAM_DESIGN v)
{
    return [v](B& b) {
        CDB_ATOM_OTERM* a = b.out(b.input("a"));
        CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
        CDB_ATOM_OTERM* we = b.out(b.input("we"));
        CDB_ATOM_OTERM* wa = b.out(b.input("wa"));
        CDB_ATOM_OTERM* ra = b.out(b.input("ra"));
        CDB_ATOM_FF* w = b.reg("w", v.data == DATA::PIN ? a : nullptr, clk);
        CDB_ATOM_ITERM* d = B::in(w, DB_IPORT_D);
        if (v.data == DATA::VCC) CDB_ATOM_MUTATOR::set_tie(d, CDB_ATOM_ITERM::TIE_VCC);
        if (v.data == DATA::GND || v.data == DATA::GND_INVERTED) CDB_ATOM_MUTATOR::set_tie(d, CDB_ATOM_ITERM::TIE_GND);
        if (v.data == DATA::GND_INVERTED) CDB_ATOM_MUTATOR::set_inverted(d, true);
        if (v.cleared) B::connect(a, B::in(w, DB_IPORT_ACLR));
        if (v.tepi) CDB_ATOM_MUTATOR::set_mode(w, DEV_PHYS_IMPL_TEPI);
        if (v.global_clock) CDB_ATOM_MUTATOR::set_connection_kind(B::in(w, DB_IPORT_CLK), CDB_CONN_GCLK);
        CDB_ATOM_NODE* m = b.atom("lutram", "m");
        B::connect(clk, B::in(m, DB_IPORT_CLK));
        B::connect(we, B::in(m, DB_IPORT_PORTAWE));
        B::connect(B::out(w), B::in(m, DB_IPORT_PORTADATAIN));
        B::connect(wa, B::in(m, DB_IPORT_PORTAADDR));
        B::connect(ra, B::in(m, DB_IPORT_PORTBADDR));
        b.output("q", m->get_output_term_by_type(DB_OPORT_DATAOUT, 0));
    };
}

// Registers r (data a, clock clk) and s (data a, clock clk2), out on q and
// p; the clock pin clk drives its registers over a global clock network
// when `global_clock`. clk2 never does.
T_ENV::BUILD register_design(bool global_clock)
{
    return [global_clock](B& b) {
        CDB_ATOM_OTERM* a = b.out(b.input("a"));
        CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
        CDB_ATOM_OTERM* clk2 = b.out(b.input("clk2"));
        CDB_ATOM_FF* r = b.reg("r", a, clk);
        CDB_ATOM_FF* s = b.reg("s", a, clk2);
        if (global_clock) CDB_ATOM_MUTATOR::set_connection_kind(B::in(r, DB_IPORT_CLK), CDB_CONN_GCLK);
        b.output("q", B::out(r));
        b.output("p", B::out(s));
    };
}

std::string id_of(const char* name) { return std::to_string(T_ENV::atom(name)->get_id()); }

// The debug lines with "W" standing for w's atom id.
LINES with_ids(LINES lines)
{
    for (std::string& l : lines) {
        const size_t at = l.find(" W");
        if (at != std::string::npos) l.replace(at + 1, 1, id_of("w"));
    }
    return lines;
}

std::string summary(int lutram, int user)
{
    return "Force Depop flow depoped " + std::to_string(lutram) + " LUTRAM data in ff, and " + std::to_string(user) +
           " user assignments";
}

LINES engine_calls() { return journal_with_prefixes({"rtm_utility_factory", "RTM_UTILITY::"}); }

// A small design with the flow expert, whose netlist dumps the verbose
// setting asks for.
class KorvaForceDepop : public EXPERT_TEST {
protected:
    FITCC_ENV* make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build,
                    std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        make_expert(family, build, std::move(assignments), false);
        return m_env->env();
    }
};

// ---- the LUTRAM data-in register -------------------------------------------------------------

struct LUTRAM_CASE {
    const char* name;
    LUTRAM_DESIGN design;
    bool cell;          // a constant cell now drives w's data input
    uint64_t mask;      // its mask
    bool locked;
    bool listed;        // handed to the engine, which makes it a waiting pipeline register
    LINES debug;        // with the verbose setting; W is w's id
};

void PrintTo(const LUTRAM_CASE& c, std::ostream* os) { *os << c.name; }

class LutramDataIn : public KorvaForceDepop, public ::testing::WithParamInterface<LUTRAM_CASE> {};

TEST_P(LutramDataIn, LocksAndListsTheRegister)
{
    const LUTRAM_CASE& c = GetParam();
    set({"lutram_tepi_debug_verbose=on"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, lutram_design(c.design));
    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    const std::size_t atoms_before = netlist.size(CDB_TRAVERSE::FLATTEN);

    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));

    CDB_ATOM_NODE* w = T_ENV::atom("w");
    CDB_ATOM_NODE* cell = T_ENV::atom("w~FITTER_INSERTED");
    EXPECT_EQ(cell != nullptr, c.cell);
    EXPECT_EQ(netlist.size(CDB_TRAVERSE::FLATTEN), atoms_before + (c.cell ? 1 : 0));
    const CDB_ATOM_ITERM* d = w->get_input_term_by_type(DB_IPORT_D, 0);
    if (cell) {
        ASSERT_TRUE(cell->is_lcell_comb());
        EXPECT_EQ(static_cast<const CDB_ATOM_LCELL_COMB*>(cell)->get_lutmask().bits, c.mask);
        EXPECT_EQ(driver_of(w, DB_IPORT_D), "w~FITTER_INSERTED");
        EXPECT_FALSE(d->is_tied());
        EXPECT_TRUE(cell->test_bit(CDB_BIT_FITTER_CREATED));
    }
    EXPECT_EQ(is_locked(w), c.locked);
    const LINES engine = {"rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::depopulate_registers(1)"};
    EXPECT_EQ(engine_calls(), c.listed ? engine : LINES{});
    EXPECT_EQ(CUT_ATOM_UTIL::is_tepi_marked_reg(w), c.listed || c.design.tepi);
    EXPECT_EQ(debug_texts_of("KORVA"), with_ids(c.debug));
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 100));
}

const LUTRAM_CASE LUTRAM_CASES[] = {
    {"data_from_a_pin", {}, false, 0, true, true,
     {"preparing to depop lutram input register W", summary(1, 0)}},
    {"tied_to_ground", {DATA::GND}, true, 0, true, true,
     {"preparing to depop lutram input register W", summary(1, 0)}},
    {"tied_to_vcc", {DATA::VCC}, true, ~0ull, true, true,
     {"preparing to depop lutram input register W", summary(1, 0)}},
    // The inversion stays on the input, so the register still sees a one.
    {"tied_to_ground_inverted", {DATA::GND_INVERTED}, true, 0, true, true,
     {"preparing to depop lutram input register W", summary(1, 0)}},
    {"already_a_pipeline_register", {DATA::PIN, false, true}, false, 0, true, false,
     {"lutram depop: input ff W is already tepi"}},
    {"tied_and_already_a_pipeline_register", {DATA::GND, false, true}, true, 0, true, false,
     {"lutram depop: input ff W is already tepi"}},
    {"register_with_a_clear", {DATA::PIN, true}, false, 0, false, false, {"lutram depop: input ff W is not a simple ff"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LutramDataIn, ::testing::ValuesIn(LUTRAM_CASES),
                         [](const ::testing::TestParamInfo<LUTRAM_CASE>& i) { return std::string(i.param.name); });

// A register the retimer may not change is left as it is.
TEST_F(KorvaForceDepop, LutramDataInRegisterThatMayNotChangeIsSkipped)
{
    set({"lutram_tepi_debug_verbose=on"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, lutram_design({DATA::GND}));
    CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("w"), CDB_BIT_DONT_TOUCH, true);
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    EXPECT_EQ(T_ENV::atom("w~FITTER_INSERTED"), nullptr);
    EXPECT_FALSE(is_locked(T_ENV::atom("w")));
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_EQ(debug_texts_of("KORVA"), with_ids({"lutram depop: input ff W is not modifiable"}));
}

// Whether LUTRAM data-in registers are depopulated when the setting does
// not say: the family's trait, or else the device's.
struct DEFAULT_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    const char* flips;
    std::vector<std::string> settings;
    bool depopulated;
};

void PrintTo(const DEFAULT_CASE& c, std::ostream* os) { *os << c.name; }

class LutramDefault : public KorvaForceDepop, public ::testing::WithParamInterface<DEFAULT_CASE> {};

TEST_P(LutramDefault, FollowsTheFamilyOrTheDevice)
{
    const DEFAULT_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(c.family, lutram_design({}));
    HOST::fault_inject_list(c.flips);
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    EXPECT_EQ(is_locked(T_ENV::atom("w")), c.depopulated);
    EXPECT_EQ(engine_calls().size(), c.depopulated ? 2u : 0u);
}

const DEFAULT_CASE DEFAULT_CASES[] = {
    {"family_with_the_trait", DEV_FAMILY_GORSEL, "", {}, true},
    {"family_without", DEV_FAMILY_VINTREL, "", {}, false},
    {"device_with_the_trait", DEV_FAMILY_VINTREL, "test_device_trait_of:42", {}, true},
    {"neither", DEV_FAMILY_GORSEL, "test_trait_of:204", {}, false},
    {"setting_on", DEV_FAMILY_VINTREL, "", {"korva_depop_lutram_port_a_data_in_register=on"}, true},
    {"setting_off", DEV_FAMILY_GORSEL, "", {"korva_depop_lutram_port_a_data_in_register=off"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LutramDefault, ::testing::ValuesIn(DEFAULT_CASES),
                         [](const ::testing::TestParamInfo<DEFAULT_CASE>& i) { return std::string(i.param.name); });

// ---- registers the user assigns --------------------------------------------------------------

struct USER_CASE {
    const char* name;
    std::vector<std::string> settings;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    const char* flips;
    bool global_clock;
    bool result;
    LINES tepis;                 // pipeline registers afterwards
    std::vector<uint32_t> posted;
};

void PrintTo(const USER_CASE& c, std::ostream* os) { *os << c.name; }

class UserAssigned : public KorvaForceDepop, public ::testing::WithParamInterface<USER_CASE> {};

LINES tepi_names(const CDB_ATOM_NETLIST& netlist)
{
    LINES out;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(a)) out.push_back(a->get_string_hpath());
    return out;
}

TEST_P(UserAssigned, ListsAssignedRegistersOnGlobalClocks)
{
    const USER_CASE& c = GetParam();
    set({"korva_depop_lutram_port_a_data_in_register=off"});
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, register_design(c.global_clock), c.assignments);
    HOST::fault_inject_list(c.flips);
    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();

    EXPECT_EQ(KORVA_RETIMER::force_depop_ffs_for_tepi(env), c.result);
    EXPECT_EQ(tepi_names(netlist), c.tepis);
    EXPECT_EQ(posted_ids(), c.posted);
    EXPECT_EQ(engine_calls().empty(), c.tepis.empty());
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 100));
}

const std::vector<HOST::DESIGN_ASSIGNMENT> ASSIGN_R = {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}};

const USER_CASE USER_CASES[] = {
    // s runs on an ordinary clock but is not assigned: never checked.
    {"assigned_on_a_global_clock", {}, ASSIGN_R, "", true, true, {"r"}, {}},
    {"assigned_on_an_ordinary_clock", {}, ASSIGN_R, "", false, false, {}, {19306}},
    {"other_value", {}, {{"r", "PLEXA_REGISTER_DEPOPULATION", "420"}}, "", true, true, {}, {}},
    // The setting lists assigned registers even when the host does not
    // report depopulation by instance.
    {"setting_without_instance_report",
     {"rtm_depopulate_force_user_depop=on"},
     ASSIGN_R,
     "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance",
     true,
     true,
     {"r"},
     {}},
    // Both switches off and no instance reported: nothing is looked at.
    {"everything_off", {}, ASSIGN_R, "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance", true, true, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserAssigned, ::testing::ValuesIn(USER_CASES),
                         [](const ::testing::TestParamInfo<USER_CASE>& i) { return std::string(i.param.name); });

// The refusal names the register and its clock, once per register, and
// nothing is depopulated, not even the registers that were fine.
TEST_F(KorvaForceDepop, OrdinaryClockRefusalNamesRegisterAndClock)
{
    set({"korva_depop_lutram_port_a_data_in_register=off"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, register_design(true),
                          {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}, {"s", "PLEXA_REGISTER_DEPOPULATION", "421"}});
    EXPECT_FALSE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    const std::vector<HOST::CAPTURED_MESSAGE> posted = HOST::msg_captured();
    ASSERT_EQ(posted.size(), 1u);
    const HOST::CAPTURED_MESSAGE& m = posted.front();
    EXPECT_EQ(m.id, 19306u);
    EXPECT_EQ(m.text, "Plexa-Register s must be driven by a global clock. Its clock signal is " +
                          T_ENV::atom("clk2~ibuf")->get_string_hpath() + ".");
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_TRUE(tepi_names(*env->get_atom_netlist()).empty());
}

// Once an instance asks for it, the user switch stays on for the process:
// a later design is scanned even when the host no longer reports it.
TEST_F(KorvaForceDepop, UserDepopulationStaysOnOnceAnInstanceAsks)
{
    set({"korva_depop_lutram_port_a_data_in_register=off"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, register_design(true), ASSIGN_R);
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    env = make(DEV_FAMILY_GORSEL, register_design(true), ASSIGN_R);
    HOST::fault_inject_list("CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance");
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    EXPECT_EQ(tepi_names(*env->get_atom_netlist()), LINES{"r"});
}

// A register that is a LUTRAM's data-in register and assigned as well is
// handed over once and counted once.
TEST_F(KorvaForceDepop, RegisterListedTwiceGoesToTheEngineOnce)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, lutram_design({DATA::PIN, false, false, true}),
                          {{"w", "PLEXA_REGISTER_DEPOPULATION", "421"}});
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    EXPECT_EQ(engine_calls(), (LINES{"rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::depopulate_registers(1)"}));
    const LINES debug = debug_texts_of("KORVA");
    EXPECT_TRUE(debug == LINES{summary(1, 0)} || debug == LINES{summary(0, 1)});
    EXPECT_TRUE(is_locked(T_ENV::atom("w")));
}

// ---- sequence --------------------------------------------------------------------------------

// The calls of one depopulation with a constant cell, in order: the
// settings' host answers, the cell made and wired through the utility,
// then one engine for the listed register, inside the profile bin.
TEST_F(KorvaForceDepop, ConstantCellThenEngineInsideTheBin)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, lutram_design({DATA::VCC}));
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    const std::string w = id_of("w"), cell = id_of("w~FITTER_INSERTED");
    const CDB_ATOM_ITERM* d = T_ENV::atom("w")->get_input_term_by_type(DB_IPORT_D, 0);
    const LINES expected = {
        "GEN_PROFILE_BINS::open_with_tag(*)",
        "DEV_FAMILY_MANAGER::test_trait_of(48, 204)",
        "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(false)",
        "FITCC_ENV::create_atom_mod_utility_for_algorithm(9, null)",
        "AMM_ATOM_MOD_UTILITY::create_comb_cell(w~FITTER_INSERTED, " + w + ")",
        "FITCC_DESIGN::copy_atom_location_constraints(" + w + ", " + cell + ", false, false)",
        "CDB_ATOM_ITERM::disconnect_from_source(" + w + ", " + std::to_string(d->get_slot()) + ", 2)",
        "AMM_ATOM_MOD_UTILITY::connect(" + cell + ", " + w + ")",
        "CUT_LCELL_UTIL::set_sum_lutmask(" + cell + ", 18446744073709551615, false)",
        "AMM_ATOM_MOD_UTILITY::delete(9)",
        "rtm_utility_factory(RTM_ENV)",
        "RTM_UTILITY::depopulate_registers(1)",
        "GEN_PROFILE_BINS::close(*)",
    };
    EXPECT_TRUE(journal_matches(
        journal_with_prefixes({"GEN_PROFILE_BINS::", "DEV_FAMILY_MANAGER::test_trait_of", "CUT_DEV_TEPI_UTIL::",
                               "FITCC_ENV::create_atom_mod_utility_for_algorithm(9", "AMM_ATOM_MOD_UTILITY::create_comb",
                               "AMM_ATOM_MOD_UTILITY::connect", "AMM_ATOM_MOD_UTILITY::delete(9)", "FITCC_DESIGN::copy",
                               "CDB_ATOM_ITERM::disconnect", "CUT_LCELL_UTIL::", "rtm_utility_factory", "RTM_UTILITY::"}),
        expected));
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// With the verbose setting the netlist handed to the engine is dumped
// into the output folder.
TEST_F(KorvaForceDepop, VerboseDumpsTheNetlistBeforeTheEngine)
{
    set({"lutram_tepi_debug_verbose=on"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, lutram_design({}));
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "korva_force_depop_dump";
    std::filesystem::remove_all(out);
    HOST::gen_set_project_output_directory(out.string());
    EXPECT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    EXPECT_TRUE(std::filesystem::exists(out / (m_env->cmp()->get_design_name() + ".after_lutram_depop")));
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::"}), LINES{"RTM_UTILITY::depopulate_registers(1)"});
}

// ---- the whole trip with LUTRAMs on gorsel ---------------------------------------------------

// LUTRAMs m0..m<n-1> sharing clock, write enable and addresses, each
// written from its own register w<k> (from pin a<k>; w0 tied to VCC) and
// read out on pin q<k>.
T_ENV::BUILD lutrams_design(int n)
{
    return [n](B& b) {
        CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
        CDB_ATOM_OTERM* we = b.out(b.input("we"));
        CDB_ATOM_OTERM* wa = b.out(b.input("wa"));
        CDB_ATOM_OTERM* ra = b.out(b.input("ra"));
        for (int k = 0; k < n; ++k) {
            const std::string i = std::to_string(k);
            CDB_ATOM_FF* w = b.reg(("w" + i).c_str(), k == 0 ? nullptr : b.out(b.input(("a" + i).c_str())), clk);
            if (k == 0) CDB_ATOM_MUTATOR::set_tie(B::in(w, DB_IPORT_D), CDB_ATOM_ITERM::TIE_VCC);
            CDB_ATOM_NODE* m = b.atom("lutram", ("m" + i).c_str());
            B::connect(clk, B::in(m, DB_IPORT_CLK));
            B::connect(we, B::in(m, DB_IPORT_PORTAWE));
            B::connect(B::out(w), B::in(m, DB_IPORT_PORTADATAIN));
            B::connect(wa, B::in(m, DB_IPORT_PORTAADDR));
            B::connect(ra, B::in(m, DB_IPORT_PORTBADDR));
            b.output(("q" + i).c_str(), m->get_output_term_by_type(DB_OPORT_DATAOUT, 0));
        }
    };
}

std::string joined_lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Each LUTRAM's data-in register is depopulated, rides through routing on
// the site of an output of its LUTRAM's own block and comes back onto that
// site: every register placed, no site shared, placement, routing and
// netlist legal, the same function, and the final LUTRAM check passes.
TEST_F(KorvaForceDepop, LutramDataInRegistersMakeTheWholeTripOnGorsel)
{
    constexpr int n = 4;
    make_expert(DEV_FAMILY_GORSEL, lutrams_design(n), {}, true);
    FITCC_ENV* env = m_env->env();
    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();

    ASSERT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    for (int k = 0; k < n; ++k) {
        const CDB_ATOM_NODE* w = T_ENV::atom(("w" + std::to_string(k)).c_str());
        EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(w) && !w->is_placed()) << k;
    }
    ASSERT_TRUE(m_trz->place());
    ASSERT_TRUE(m_trz->route());
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const CDB_RE_ROUTING& routing = *env->get_chip_db_entry()->get_routing();
    // Still waiting, the registers ride on their sites legally.
    EXPECT_EQ(joined_lines(HOST::check_routing(netlist, routing, die)), "");
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    KORVA_RETIMER::retimer_merge_tepis(env);

    std::set<uint32_t> sites;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (a->is_ff() || a->is_lutram()) {
            EXPECT_TRUE(a->is_placed()) << a->get_string_hpath();
        }
        if (a->is_placed()) {
            EXPECT_TRUE(sites.insert(a->get_location_index()).second) << a->get_string_hpath();
        }
    }
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    for (int k = 0; k < n; ++k) {
        const CDB_ATOM_NODE* w = T_ENV::atom(("w" + std::to_string(k)).c_str());
        const CDB_ATOM_NODE* m = T_ENV::atom(("m" + std::to_string(k)).c_str());
        ASSERT_TRUE(w->is_placed()) << k;
        EXPECT_EQ(place.get_place_block(w->get_location_index())->get_element_enum(), DEV_ELEMENT_LAB_RE) << k;
        EXPECT_EQ(place.get_top_level_block_gid(w->get_location_index()),
                  place.get_top_level_block_gid(m->get_location_index()))
            << k;
    }
    EXPECT_EQ(joined_lines(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(joined_lines(HOST::check_routing(netlist, routing, die)), "");
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
    KORVA_EXPERT* expert = m_expert;
    EXPECT_EQ(KORVA_TEST::internal_error_of([expert] { EXPECT_TRUE(expert->final_lutram_check()); }), "");
}

// ---- the whole trip on a real design ---------------------------------------------------------

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// A register the routing can carry on a pipeline-register site: plain, no
// enable, with data and clock, one sink.
bool fits_a_site(const CDB_ATOM_NODE* a)
{
    const CDB_ATOM_ITERM* ena = a->get_input_term_by_type(DB_IPORT_ENA, 0);
    const CDB_ATOM_ITERM* d = a->get_input_term_by_type(DB_IPORT_D, 0);
    const CDB_ATOM_OTERM* q = a->get_single_oterm();
    return CUT_TEPI_UTIL::is_ff_atom_a_simple_ff(a) && !(ena && ena->is_connected()) && d && d->has_source() && q &&
           q->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN);
}

// A shared design on a gorsel part with `count` registers assigned for
// depopulation (those a site can hold when `plain`, else the first ones),
// the clock promoted to a global network; forced depopulation, then place,
// route, repopulate and merge. Every register ends placed, no two pipeline
// registers share a site, placement, routing and netlist stay legal, and
// the design computes what it computed before. The assigned registers are
// returned with whether they became pipeline registers.
void assigned_trip(const char* file, std::size_t count, bool plain, std::vector<std::pair<std::string, bool>>& moved)
{
    SHARED_DESIGN_ENV design(file, dstr_get_dev_part_enum_by_string("GS1M"));
    if (!design.loaded()) GTEST_SKIP() << design.error();
    FITCC_ENV* env = design.env();
    CDB_ATOM_NETLIST& netlist = design.netlist();

    std::vector<std::string> assigned;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_ff()) continue;
        CDB_ATOM_ITERM* clk = a->get_input_term_by_type(DB_IPORT_CLK, 0);
        if (clk != nullptr && clk->has_source()) CDB_ATOM_MUTATOR::set_connection_kind(clk, CDB_CONN_GCLK);
        if (assigned.size() < count && (!plain || fits_a_site(a))) assigned.push_back(a->get_string_hpath());
    }
    ASSERT_EQ(assigned.size(), count);
    for (const std::string& name : assigned) {
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(name, "PLEXA_REGISTER_DEPOPULATION", "421", &error)) << error;
    }
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();

    ASSERT_TRUE(KORVA_RETIMER::force_depop_ffs_for_tepi(env));
    for (const std::string& name : assigned) {
        const CDB_ATOM_NODE* r = atom_named(netlist, name);
        ASSERT_NE(r, nullptr) << name;
        moved.emplace_back(name, CUT_ATOM_UTIL::is_tepi_marked_reg(r) && !r->is_placed());
    }
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    KORVA_RETIMER::retimer_merge_tepis(env);

    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    std::set<uint32_t> sites;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_ff()) continue;
        EXPECT_TRUE(a->is_placed()) << a->get_string_hpath();
        if (!CUT_ATOM_UTIL::is_tepi_marked_reg(a)) continue;
        EXPECT_TRUE(sites.insert(a->get_location_index()).second) << "shared site: " << a->get_string_hpath();
        EXPECT_TRUE(VELL_RECOMPILE_OP::is_routing_resource_containing_tepis(a->get_location_index()));
    }
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(joined(HOST::check_routing(netlist, *env->get_chip_db_entry()->get_routing(), die)), "");
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
}

// cic5's registers all reset synchronously, which no pipeline-register
// site holds: the assigned ones stay ordinary registers and the fit goes
// on with nothing lost.
TEST(KorvaForceDepopRealDesign, Cic5AssignedRegistersWithResetsStayOrdinary)
{
    SKIP_WITHOUT_DESIGNS();
    std::vector<std::pair<std::string, bool>> moved;
    assigned_trip("cic5.json", 4, false, moved);
    if (IsSkipped()) return;
    ASSERT_EQ(moved.size(), 4u);
    for (const auto& m : moved) EXPECT_FALSE(m.second) << m.first;
}

// Plain registers of picorv32 assigned for depopulation wait in no site,
// are carried by the routing and placed on its sites by repopulation.
TEST(KorvaForceDepopRealDesign, Picorv32AssignedPlainRegistersMakeTheTrip)
{
    SKIP_WITHOUT_DESIGNS();
    std::vector<std::pair<std::string, bool>> moved;
    assigned_trip("picorv32.json", 6, true, moved);
    if (IsSkipped()) return;
    ASSERT_EQ(moved.size(), 6u);
    for (const auto& m : moved) EXPECT_TRUE(m.second) << m.first;
}

} // namespace
