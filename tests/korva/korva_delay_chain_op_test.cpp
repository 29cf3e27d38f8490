// The IO delay-chain operation: the steps and their messages, the user's
// chain assignments read onto the pins and validated in warning and error
// mode, the chain lists per device, the pad side of placed and constrained
// pins, the chain names, the gorsel switch read when the library loads,
// and the operation on a real design.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"
#include "cmp_facade.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen_sys.h"
#include "yhd/yhd_host.h"
#include "cdb/cdb_design_file.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_delay_chain_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "gen/host_journal.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_main.h"
#include "hdb_option.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using DC = KORVA_DELAY_CHAIN_OP;
using B = HOST::NETLIST_BUILDER;

constexpr uint32_t IN_CHAIN = 446;  // vintrel input chain, 0..7
constexpr uint32_t OUT_CHAIN = 430; // vintrel output chain, 0..3
constexpr uint32_t OE_CHAIN = 431;  // vintrel output-enable chain, 0..3

class KorvaDelayChainOp : public OPERATION_TEST {
protected:
    CDB_ATOM_NODE* pin(const std::string& name) { return atom_named(*env()->get_atom_netlist(), name); }
    // The chain's setting on a pin, -1 when the pin has none.
    int64_t setting(const std::string& name, uint32_t chain)
    {
        uint32_t v = 0;
        return cga_current_interface()->get_uint_data(pin(name), chain, &v) ? static_cast<int64_t>(v) : -1;
    }
    // The chain's user boolean on a pin: 1, 0, or -1 when unset.
    int user_bool(const std::string& name, uint32_t chain)
    {
        bool v = false;
        if (!cga_current_interface()->get_bool_data(pin(name), CUT_ATOM_IO::get_delay_chain_cga_bool_enum(chain), &v))
            return -1;
        return v ? 1 : 0;
    }
    static bool flag_14(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable)
    {
        const HDB_OPTION* o = HDB_OPTION::get_option(instance, variable, true);
        return o && o->get_assignment()->get_flag(14);
    }
    static LINES posted_lines()
    {
        LINES out;
        for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured()) out.push_back(m.line);
        return out;
    }
};

// Three pins on a vintrel part: input "a" drives LUT "l", which drives
// output "q" and the data of bidirectional pin "io"; the input side of
// "io" drives LUT "m". Each preset writes a chain setting onto a pin's pad
// before the design is loaded.
struct PRESET {
    std::string pin;
    uint32_t chain;
    uint32_t value;
};

HOST::FITCC_TEST_ENV::BUILD three_pins(std::vector<PRESET> preset = {})
{
    return [preset](B& b) {
        CDB_ATOM_NODE* a_buf = b.input("a");
        CDB_ATOM_NODE* a = B::in(a_buf, DB_IPORT_I)->get_source()->get_my_node();
        CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {B::out(a_buf)});
        CDB_ATOM_NODE* q = b.output("q", B::out(l));
        CDB_ATOM_NODE* io = b.atom("io_pad_bidir", "io");
        CDB_ATOM_NODE* ib = b.atom("io_ibuf", "io~ibuf");
        CDB_ATOM_NODE* ob = b.atom("io_obuf", "io~obuf");
        B::connect(B::out(io), B::in(ib, DB_IPORT_I));
        B::connect(B::out(l), B::in(ob, DB_IPORT_I));
        B::connect(B::out(ob), B::in(io, DB_IPORT_D));
        b.lut("m", CDB_LUTMASK::buffer(), {B::out(ib)});
        for (const PRESET& p : preset) {
            CDB_ATOM_NODE* pad = p.pin == "a" ? a : p.pin == "q" ? q : io;
            cga_current_interface()->set_uint_data(pad, p.chain, p.value);
        }
    };
}

// ---- steps ---------------------------------------------------------------------------------

// Every step runs, posts its messenger and says so; step 9 writes the
// netlist, pins included, to "<project>.dly" in the output folder; a step
// outside 0 to 9 is an internal error with the profile bin closed.
TEST_F(KorvaDelayChainOp, StepsZeroToNineRunAndPostTheirMessages)
{
    make(DEV_FAMILY_SELVANECREST);
    DC op(env());
    for (int step = 0; step <= 9; ++step) {
        SCOPED_TRACE(step);
        HOST::journal_clear();
        HOST::msg_reset();
        HOST::msg_initialize();
        EXPECT_TRUE(op.work(static_cast<DC::DELAY_CHAIN_STEP>(step)));
        EXPECT_EQ(HOST::journal_filtered({"FITCC_MSGR::post"}), LINES{"FITCC_MSGR::post(0)"});
        EXPECT_EQ(count_of(debug_texts(), "            * SUCCESS *"), 1);
    }
    std::ifstream dly(gen_get_project_output_directory() + "/fitcc_test.dly");
    ASSERT_TRUE(dly.good());
    std::stringstream text;
    text << dly.rdbuf();
    for (const char* pin : {"io_pad_in 'a'", "io_pad_in 'clk'", "io_pad_out 'q'"})
        EXPECT_NE(text.str().find(pin), std::string::npos) << pin;
    try {
        op.work(static_cast<DC::DELAY_CHAIN_STEP>(10));
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "Delay Chain step not defined");
    }
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// ---- validation ----------------------------------------------------------------------------

// The vintrel chains of the three-pin design: the input chain (0..7) on
// "a" and "io", the output and output-enable chains (0..3) on "q" and
// "io". Each row runs its steps in order; messages are the posted lines of
// all of them. A setting of -1 means the pin has none; a user boolean of
// -1 that it was never set.
TEST_F(KorvaDelayChainOp, UserSettingsAreReadAndValidatedInWarningAndErrorMode)
{
    struct SETTING {
        std::string pin;
        uint32_t chain;
        int64_t value;
        int user;
    };
    struct ROW {
        const char* what;
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        std::vector<PRESET> preset;
        std::vector<int> steps;
        std::vector<bool> results;
        LINES messages;
        std::vector<SETTING> settings;
        std::vector<std::pair<std::string, ACF_VARIABLE_TYPE_ENUM>> flagged;
    };
    const std::string not_used = "Can't set option Illegal to ";
    const ROW rows[] = {
        {"legal values are written with the user's boolean and flag 14",
         {{"a", "IO_INPUT_DELAY_CHAIN", "5"}, {"io", "IO_OUTPUT_DELAY_CHAIN", "3"}, {"io", "IO_INPUT_DELAY_CHAIN", "2"}},
         {},
         {1, 2, 3, 5},
         {true, true, true, true},
         {},
         {{"a", IN_CHAIN, 5, 1}, {"io", OUT_CHAIN, 3, 1}, {"io", IN_CHAIN, 2, 1}, {"io", OE_CHAIN, 0, -1},
          {"q", OUT_CHAIN, 0, -1}, {"q", IN_CHAIN, -1, -1}, {"a", OUT_CHAIN, -1, -1}},
         {{"a", IO_INPUT_DELAY_CHAIN}, {"io", IO_OUTPUT_DELAY_CHAIN}, {"io", IO_INPUT_DELAY_CHAIN}}},
        {"the maximum is legal",
         {{"a", "IO_INPUT_DELAY_CHAIN", "7"}, {"q", "IO_OUTPUT_DELAY_CHAIN", "3"}},
         {},
         {1, 2, 3, 5},
         {true, true, true, true},
         {},
         {{"a", IN_CHAIN, 7, 1}, {"q", OUT_CHAIN, 3, 1}},
         {{"a", IO_INPUT_DELAY_CHAIN}, {"q", IO_OUTPUT_DELAY_CHAIN}}},
        {"above the maximum, warning mode: the default replaces it",
         {{"a", "IO_INPUT_DELAY_CHAIN", "9"}, {"q", "IO_OUTPUT_DELAY_CHAIN", "4"}},
         {},
         {1, 2, 3, 5},
         {true, true, true, true},
         {"Warning (16159): Can't set option Illegal on pin a to 9 -- legal setting range is from 0 to 7 -- changed "
          "to the default 0",
          "Warning (16159): Can't set option Illegal on pin q to 4 -- legal setting range is from 0 to 3 -- changed "
          "to the default 0"},
         {{"a", IN_CHAIN, 0, 0}, {"q", OUT_CHAIN, 0, 0}},
         {{"a", IO_INPUT_DELAY_CHAIN}, {"q", IO_OUTPUT_DELAY_CHAIN}}},
        {"above the maximum, error mode: every atom reported, nothing changed",
         {},
         {{"a", IN_CHAIN, 9}, {"q", OUT_CHAIN, 5}},
         {5},
         {false},
         {"Error (16158): Can't set option Illegal on pin a to 9 -- legal setting range is from 0 to 7",
          "Error (16158): Can't set option Illegal on pin q to 5 -- legal setting range is from 0 to 3"},
         {{"a", IN_CHAIN, 9, -1}, {"q", OUT_CHAIN, 5, -1}},
         {}},
        {"pins without an option get the default of each chain they use",
         {},
         {},
         {1},
         {true},
         {},
         {{"a", IN_CHAIN, 0, -1}, {"a", OUT_CHAIN, -1, -1}, {"a", OE_CHAIN, -1, -1}, {"q", IN_CHAIN, -1, -1},
          {"q", OUT_CHAIN, 0, -1}, {"q", OE_CHAIN, 0, -1}, {"io", IN_CHAIN, 0, -1}, {"io", OUT_CHAIN, 0, -1},
          {"io", OE_CHAIN, 0, -1}},
         {}},
        {"a chain the pin does not use, warning mode: set to 0, warned only for the user's",
         {{"q", "IO_INPUT_DELAY_CHAIN", "3"}},
         {{"a", OUT_CHAIN, 2}},
         {1, 2, 3, 5},
         {true, true, true, true},
         {"Warning (16157): " + not_used + "3 -- option is not used in pin q -- changed to 0"},
         {{"q", IN_CHAIN, 0, 0}, {"a", OUT_CHAIN, 0, 0}},
         {{"q", IO_INPUT_DELAY_CHAIN}}},
        {"a chain the pin does not use, error mode: the first failing atom's chains, then stop",
         {},
         {{"a", OUT_CHAIN, 2}, {"a", OE_CHAIN, 1}, {"q", IN_CHAIN, 3}},
         {5},
         {false},
         {"Error (16156): " + not_used + "2 -- option is not used on pin a",
          "Error (16156): " + not_used + "1 -- option is not used on pin a"},
         {{"a", OUT_CHAIN, 2, -1}, {"a", OE_CHAIN, 1, -1}, {"q", IN_CHAIN, 3, -1}},
         {}},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.what);
        make(DEV_FAMILY_VINTREL, three_pins(r.preset), r.assignments);
        DC op(env());
        HOST::msg_reset();
        HOST::msg_initialize();
        for (size_t i = 0; i < r.steps.size(); ++i)
            EXPECT_EQ(op.work(static_cast<DC::DELAY_CHAIN_STEP>(r.steps[i])), r.results[i]) << "step " << r.steps[i];
        EXPECT_EQ(posted_lines(), r.messages);
        for (const SETTING& s : r.settings) {
            EXPECT_EQ(setting(s.pin, s.chain), s.value) << s.pin << " chain " << s.chain;
            EXPECT_EQ(user_bool(s.pin, s.chain), s.user) << s.pin << " chain " << s.chain;
        }
        for (const auto& f : r.flagged) EXPECT_TRUE(flag_14(f.first, f.second)) << f.first;
        // Nothing else carries the flag.
        for (const auto& a : r.assignments) {
            const bool expected = std::any_of(r.flagged.begin(), r.flagged.end(), [&](const auto& f) {
                return f.first == a.instance && f.second == acf_find_variable(a.name);
            });
            EXPECT_EQ(flag_14(a.instance, acf_find_variable(a.name)), expected) << a.instance << " " << a.name;
        }
    }
}

// A free atom id between two pins is passed by both validations.
TEST_F(KorvaDelayChainOp, FreeAtomIdsAreSkippedByTheValidations)
{
    make(DEV_FAMILY_VINTREL, [](B& b) {
        b.input("a");
        b.lut("x");
        CDB_ATOM_NODE* q = b.output("q", nullptr);
        cga_current_interface()->set_uint_data(q, OUT_CHAIN, 9);
    });
    CDB_ATOM_NODE* x = pin("x");
    ASSERT_NE(x, nullptr);
    const uint32_t free_id = x->get_id();
    CDB_ATOM_MUTATOR::remove_atom(x);
    ASSERT_EQ(env()->get_design()->get_cdb_atom_node(free_id), nullptr);
    ASSERT_GT(pin("q")->get_id(), free_id);

    DC op(env());
    EXPECT_FALSE(op.work(DC::DC_STEP_NETLIST_FLOW_LEGALITY_CHECK));
    EXPECT_EQ(posted_lines(),
              LINES{"Error (16158): Can't set option Illegal on pin q to 9 -- legal setting range is from 0 to 3"});
    EXPECT_TRUE(op.work(DC::DC_STEP_VALIDATE_CHAIN_TO_ITSELF));
    EXPECT_TRUE(op.work(DC::DC_STEP_VALIDATE_CHAIN_TO_OTHERS));
    EXPECT_EQ(setting("q", OUT_CHAIN), 0);
    EXPECT_TRUE(op.work(DC::DC_STEP_NETLIST_FLOW_LEGALITY_CHECK));
}

TEST_F(KorvaDelayChainOp, DesignWithoutAtomsPassesEveryStep)
{
    make(DEV_FAMILY_VINTREL, [](B&) {});
    ASSERT_EQ(env()->get_atom_netlist()->get_atom_list().size(), 0u);
    DC op(env());
    for (DC::DELAY_CHAIN_STEP step : {DC::DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES, DC::DC_STEP_VALIDATE_CHAIN_TO_ITSELF,
                                      DC::DC_STEP_VALIDATE_CHAIN_TO_OTHERS, DC::DC_STEP_NETLIST_FLOW_LEGALITY_CHECK})
        EXPECT_TRUE(op.work(step)) << step;
    EXPECT_EQ(posted_lines(), LINES{});
}

// Only the IO chains are the IO utility's to judge; the PLL chains are in
// use nowhere and any other code is a broken invariant.
TEST_F(KorvaDelayChainOp, ChainInUseTestAcceptsTheIoChainsOnly)
{
    make(DEV_FAMILY_VINTREL, three_pins());
    DC op(env());
    EXPECT_TRUE(op.is_delay_chain_used(IN_CHAIN, pin("a")));
    EXPECT_FALSE(op.is_delay_chain_used(OUT_CHAIN, pin("a")));
    EXPECT_TRUE(op.is_delay_chain_used(OE_CHAIN, pin("io")));
    EXPECT_FALSE(op.is_delay_chain_used(12, pin("a"))); // named, but not a vintrel chain
    EXPECT_FALSE(op.is_delay_chain_used(416, pin("a")));
    EXPECT_FALSE(op.is_delay_chain_used(IN_CHAIN, pin("l"))); // no pin
    try {
        op.is_delay_chain_used(297, pin("a"));
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "Unknown Delay Chain");
    }
}

// ---- chain lists ---------------------------------------------------------------------------

TEST_F(KorvaDelayChainOp, ChainListsFollowTheDeviceBooleansAndTheFamily)
{
    using V = std::vector<CGA_UINT_DATA_ENUM>;
    const V pll = {414, 415, 416, 417, 418};
    auto with_pll = [&pll](V v) {
        v.insert(v.end(), pll.begin(), pll.end());
        return v;
    };
    struct CASE {
        DEV_FAMILY_ENUM family;
        bool flip_register_pair;
        V user, automatic, all;
    };
    const CASE cases[] = {
        // gorsel: one pad-to-core chain in series, so 13 is the user's only.
        {DEV_FAMILY_GORSEL, false, {12, 13, 14, 15, 16}, with_pll({12, 14, 15, 16}), with_pll({12, 13, 14, 15, 16})},
        {DEV_FAMILY_GORSEL, true, {12, 13, 14, 16, 294, 296}, with_pll({12, 14, 16, 294, 296}),
         with_pll({12, 13, 14, 16, 294, 296})},
        {DEV_FAMILY_SELVANECREST, false, {12, 13, 14, 16, 294, 296}, with_pll({12, 13, 14, 16, 294, 296}),
         with_pll({12, 13, 14, 16, 294, 296})},
        {DEV_FAMILY_SELVANECREST, true, {12, 13, 14, 15, 16}, with_pll({12, 13, 14, 15, 16}),
         with_pll({12, 13, 14, 15, 16})},
        // vintrel: the chains no device enables (447, 448, 449) stay out.
        {DEV_FAMILY_VINTREL, false, {446, 430, 431}, with_pll({446, 430, 431}), with_pll({446, 430, 431})},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(dstr_get_debug_string(c.family)) + (c.flip_register_pair ? " pair flipped" : ""));
        make(c.family);
        if (c.flip_register_pair) HOST::fault_inject("get_bool_data:119");
        DC op(env());
        HOST::fault_clear();
        EXPECT_EQ(op.get_user_delay_types(), c.user);
        EXPECT_EQ(op.get_auto_delay_types(), c.automatic);
        EXPECT_EQ(op.get_all_delay_types(), c.all);
        EXPECT_EQ(op.has_pad_to_register_pair(), (c.family == DEV_FAMILY_SELVANECREST) != c.flip_register_pair);
    }
}

// ---- pad side ------------------------------------------------------------------------------

// Placed pins answer by their pad's side; unplaced ones by an exactly
// locked pad or by a region that touches the left or right (bottom or top)
// edge. Pad-to-core chains start one step in on the left and right pads.
TEST_F(KorvaDelayChainOp, PadSideOfPlacedAndConstrainedPins)
{
    make(DEV_FAMILY_GORSEL);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_PAD_INFO* pads = device->get_pad_info();
    const int nx = env()->get_device()->get_nx(), ny = env()->get_device()->get_ny();
    auto pad_on = [pads](DEV_PAD_BOOL_ENUM side) -> const DEV_PAD* {
        for (int i = 0; i < pads->get_num_pads(); ++i)
            if (pads->get_pad(i)->is_valid_bool_enum(side)) return pads->get_pad(i);
        return nullptr;
    };
    struct SIDE {
        DEV_PAD_BOOL_ENUM side;
        bool horizontal;
    };
    const SIDE sides[] = {{DEV_PAD_BOOL_LEFT, true}, {DEV_PAD_BOOL_RIGHT, true}, {DEV_PAD_BOOL_BOTTOM, false},
                          {DEV_PAD_BOOL_TOP, false}};
    for (const SIDE& s : sides) {
        SCOPED_TRACE(s.side);
        const DEV_PAD* p = pad_on(s.side);
        ASSERT_NE(p, nullptr);
        // Placed on the pad.
        {
            make(DEV_FAMILY_GORSEL);
            CDB_ATOM_MUTATOR::set_location(pin("a"), DEV_ELEMENT_IO_PAD, p->get_global_id());
            DC op(env());
            EXPECT_EQ(op.is_horizontal_pad(pin("a")), s.horizontal);
            EXPECT_EQ(op.is_vertical_pad(pin("a")), !s.horizontal);
        }
        // Unplaced, locked to the pad by the user's location assignment.
        {
            const std::string where = device->get_die_info()->get_gid_name(p->get_global_id());
            make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"a", "NODE_LOCATION", where}});
            DC op(env());
            EXPECT_EQ(op.is_horizontal_pad(pin("a")), s.horizontal) << where;
            EXPECT_EQ(op.is_vertical_pad(pin("a")), !s.horizontal) << where;
            EXPECT_EQ(op.get_default_setting(pin("a"), 12), s.horizontal ? 1u : 0u);
            EXPECT_EQ(op.get_default_setting(pin("a"), 14), 0u);
            EXPECT_TRUE(op.work(DC::DC_STEP_READ_USER_SETTINGS));
            EXPECT_EQ(setting("a", 12), s.horizontal ? 1 : 0);
        }
    }
    struct REGION {
        const char* what;
        int xmin, ymin, xmax, ymax;
        bool horizontal, vertical;
    };
    const REGION regions[] = {
        {"touching the left edge", 0, 2, 1, 3, true, false},
        {"touching the right edge", nx - 2, 2, nx - 1, 3, true, false},
        {"touching the bottom edge", 2, 0, 3, 1, false, true},
        {"touching the top edge", 2, ny - 2, 3, ny - 1, false, true},
        {"inside", 1, 1, nx - 2, ny - 2, false, false},
    };
    for (const REGION& r : regions) {
        SCOPED_TRACE(r.what);
        make(DEV_FAMILY_GORSEL);
        env()->get_design()->set_atom_location_constraint(
            pin("a")->get_id(), FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_IO_PAD, r.xmin, r.ymin, r.xmax, r.ymax));
        DC op(env());
        EXPECT_EQ(op.is_horizontal_pad(pin("a")), r.horizontal);
        EXPECT_EQ(op.is_vertical_pad(pin("a")), r.vertical);
        // A region locks no pad, so only the side rule sets the default.
        EXPECT_EQ(op.get_default_setting(pin("a"), 12), r.horizontal ? 1u : 0u);
    }
    // Neither placed nor constrained.
    make(DEV_FAMILY_GORSEL);
    DC op(env());
    EXPECT_FALSE(op.is_horizontal_pad(pin("a")));
    EXPECT_FALSE(op.is_vertical_pad(pin("a")));
}

// ---- names and order -----------------------------------------------------------------------

TEST(KorvaDelayChainNames, DisplayNamesOfTheChainCodes)
{
    const std::pair<CGA_UINT_DATA_ENUM, const char*> names[] = {
        {12, "Pad to Core 0"},
        {13, "Pad to Core 1"},
        {14, "TCO Chain"},
        {15, "Pad to Input Register"},
        {16, "TCOE Chain"},
        {17, "DQS Local Clock Delay Chain"},
        {18, "NDQS Local Clock Delay Chain"},
        {19, "DQS Out Delay Chain"},
        {144, "D1 Delay Chain"},
        {145, "D2 Delay Chain"},
        {146, "D3_0 Delay Chain"},
        {147, "D3_1 Delay Chain 1"},
        {148, "T4 (DDIO_MUX) Delay Chain"},
        {149, "D4 Delay Chain"},
        {150, "T8_0 (DQS) Delay Chain"},
        {151, "T8_1 (NDQS) Delay Chain"},
        {152, "D5 Delay Chain"},
        {153, "D6 Delay Chain"},
        {154, "D5_OCT Delay Chain"},
        {155, "D6_OCT Delay Chain"},
        {156, "T11 (Postamble) Delay Chain"},
        {157, "T11_0 (Postamble Gating) Delay Chain"},
        {158, "T11_1 (Postamble Ungating) Delay Chain"},
        {294, "Pad to Input Register"},
        {295, "DQS Enable Delay Chain"},
        {296, "Pad to DDIO Register"},
        {298, "D5_OE Delay Chain"},
        {299, "D6_OE Delay Chain"},
        {300, "D1 Fine Delay Chain"},
        {301, "D6 Fine Delay Chain"},
        {302, "T11 (Postamble) Fine Delay Chain"},
        {303, "D6_OE Fine Delay Chain"},
        {304, "D4 Fine Delay Chain"},
        {305, "D5 Fine Delay Chain"},
        {297, "Illegal"},
        {446, "Illegal"},
        {11, "Illegal"},
    };
    for (const auto& n : names) EXPECT_STREQ(korva_get_delay_chain_string(n.first), n.second) << n.first;
}

// Within an atom, D3_0, D3_1 and D2 come before D1 and every higher code.
TEST(KorvaDelayChainNames, AtomChainPairsOrderByIdThenChainPriority)
{
    B b;
    CDB_ATOM_NODE* first = b.lut("first");
    CDB_ATOM_NODE* second = b.lut("second");
    std::set<DC::ATOM_CHAIN, KORVA_ATOM_CHAIN_LESS> pairs = {
        {second, 12}, {first, 300}, {first, 144}, {first, 145}, {first, 147}, {first, 146}, {first, 140}};
    const std::vector<DC::ATOM_CHAIN> expected = {{first, 140}, {first, 146}, {first, 147}, {first, 145},
                                                  {first, 144}, {first, 300}, {second, 12}};
    EXPECT_EQ(std::vector<DC::ATOM_CHAIN>(pairs.begin(), pairs.end()), expected);
}

// ---- the automatic optimisation --------------------------------------------------------------

// Step 7 runs the optimisation only on devices whose basic information says
// they have automatic delay chains (datum 53; the gorsel parts do); it
// changes nothing yet and succeeds.
TEST_F(KorvaDelayChainOp, AutomaticDelayChainsRunOnlyWhereTheDeviceHasThem)
{
    const char* optimising = "AUTO DELAY CHAIN: no delay chain is optimized";
    struct CASE {
        DEV_FAMILY_ENUM family;
        bool flip_datum;
        bool runs;
    };
    for (const CASE& c : {CASE{DEV_FAMILY_GORSEL, false, true}, CASE{DEV_FAMILY_GORSEL, true, false},
                          CASE{DEV_FAMILY_SELVANECREST, false, false}}) {
        SCOPED_TRACE(std::string(dstr_get_debug_string(c.family)) + (c.flip_datum ? " datum flipped" : ""));
        make(c.family);
        if (c.flip_datum) HOST::fault_inject("get_bool_data:53");
        EXPECT_TRUE(korva_auto_delay_chain_work(env()));
        HOST::fault_clear();
        EXPECT_EQ(count_of(debug_texts(), optimising), c.runs ? 1 : 0);
        EXPECT_EQ(count_of(debug_texts(), "            * SUCCESS *"), 1);
    }
}

// ---- in the program ------------------------------------------------------------------------

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LINES split_lines(const std::string& text)
{
    LINES out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// "enable_tamk_io_delay_chain" is read once, when the flow library loads,
// so its case runs the host program, which takes its settings first. Off,
// every step on gorsel (steps 0 and 2 without a device, 1 to 3 after
// register packing) returns at once without posting, and the notice is
// printed once; on, each step posts its messenger.
TEST(KorvaDelayChainInTheProgram, GorselSwitchOfTheLoadTurnsEveryStepIntoOneNotice)
{
    for (bool off : {true, false}) {
        SCOPED_TRACE(off ? "off" : "on");
        const std::string dir = ::testing::TempDir() + "delay_chain_gorsel_" + (off ? "off" : "on");
        const std::string journal = dir + ".journal";
        const TEST::RUN r = TEST::run_fit(std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json --part GS1M --out " +
                                          dir + " --journal " + journal + " --set host_debug_messages=on" +
                                          (off ? " --set enable_tamk_io_delay_chain=off" : ""));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, "Description: Gorsel Delay Chain Support."), off ? 1 : 0);
        int steps = 0, posts = 0;
        bool in_bin = false;
        for (const std::string& l : split_lines(read_all(journal))) {
            if (l.rfind("GEN_PROFILE_BINS::open_with_tag(KORVA, Delay Chain Operations", 0) == 0) {
                in_bin = true;
                ++steps;
            }
            if (l == "GEN_PROFILE_BINS::close(Delay Chain Operations)") in_bin = false;
            if (in_bin && l.rfind("FITCC_MSGR::post(", 0) == 0) ++posts;
        }
        EXPECT_GE(steps, 5);
        EXPECT_EQ(posts, off ? 0 : steps);
    }
}

// sddac with delay-chain assignments on three of its pins, on a
// selvanecrest part: the legal settings are on the pads after register
// packing, the illegal one is replaced by its default with the warning,
// and the atom dump in the output folder lists the pins with them.
class KorvaDelayChainOnSddac : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string source = TEST::design_path("sddac.json");
        if (source.empty()) GTEST_SKIP() << "sddac.json is absent";
        HOST::DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(source, d, error)) << error;
        d.assignments.push_back({"sig_in[0]", "PAD_TO_CORE_DELAY_CHAIN_0", "6"});
        d.assignments.push_back({"sig_in[1]", "PAD_TO_DDIO_REGISTER_DELAY_CHAIN", "9"});
        d.assignments.push_back({"sd_out", "IO_OUTPUT_DELAY_CHAIN", "5"});
        m_design = ::testing::TempDir() + "sddac_delay_chains.json";
        ASSERT_TRUE(HOST::write_design_file(m_design, d, error)) << error;
    }
    std::string m_design;
};

TEST_F(KorvaDelayChainOnSddac, AssignedSettingsReachThePadsAndTheDump)
{
    const std::string warning = "Warning (16159): Can't set option Pad to DDIO Register on pin sig_in[1] to 9 -- "
                                "legal setting range is from 0 to 7 -- changed to the default 0";
    // The fit.
    const std::string dir = ::testing::TempDir() + "sddac_delay_chains_out";
    const TEST::RUN r = TEST::run_fit(m_design + " --part SC1M --out " + dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, warning), 1) << r.out;
    HOST::DESIGN_DATA fitted;
    std::string error;
    std::string listing;
    for (const auto& e : std::filesystem::directory_iterator(dir)) listing += e.path().filename().string() + " ";
    ASSERT_TRUE(HOST::read_design_file(dir + "/sddac_delay_chains.fit.json", fitted, error)) << error << "\n" << listing << "\n" << r.out;
    struct ON_PAD {
        const char* pin;
        uint32_t chain;
        uint32_t value;
    };
    for (const ON_PAD& p : {ON_PAD{"sig_in[0]", 12, 6}, ON_PAD{"sig_in[1]", 296, 0}, ON_PAD{"sd_out", 14, 5},
                            ON_PAD{"sd_out", 16, 0}, ON_PAD{"sig_in[2]", 12, 0}}) {
        CDB_ATOM_NODE* pad = atom_named(*fitted.netlist, p.pin);
        ASSERT_NE(pad, nullptr) << p.pin;
        ASSERT_TRUE(pad->is_io_pad()) << p.pin;
        uint32_t v = 99;
        EXPECT_TRUE(cga_current_interface()->get_uint_data(pad, p.chain, &v)) << p.pin << " " << p.chain;
        EXPECT_EQ(v, p.value) << p.pin << " " << p.chain;
    }

    // The same steps in the library, then the dump.
    ASSERT_TRUE(HOST::load_design(m_design, error)) << error;
    const std::string out = ::testing::TempDir() + "sddac_delay_chains_dump";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    HOST::gen_set_project_output_directory(out);
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string("SC1M");
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    {
        CMP_FACADE cmp(part);
        FITCC_ENV env(&cmp, 0, fsac_device_factory_fn);
        DC op(&env);
        EXPECT_TRUE(op.work(DC::DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES));
        EXPECT_TRUE(op.work(DC::DC_STEP_VALIDATE_CHAIN_TO_ITSELF));
        EXPECT_TRUE(op.work(DC::DC_STEP_VALIDATE_CHAIN_TO_OTHERS));
        EXPECT_TRUE(op.work(DC::DC_STEP_DUMP_ATOMS));
    }
    const std::string dump = read_all(out + "/sddac.dly");
    for (const char* pin : {"io_pad_in 'sig_in[0]'", "io_pad_in 'sig_in[1]'", "io_pad_out 'sd_out'", "io_pad_in 'clk'"})
        EXPECT_NE(dump.find(pin), std::string::npos) << pin;
    const size_t sig0 = dump.find("io_pad_in 'sig_in[0]'");
    const size_t next = dump.find("\natom ", sig0);
    EXPECT_NE(dump.substr(sig0, next - sig0).find("param 0/12=6,"), std::string::npos);
    HOST::yhd_reset();
    HOST::clear_current_design();
}

} // namespace
