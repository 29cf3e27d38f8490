// The IO delay-chain operation on the timing netlist: which edges are IO
// edges and which chains change them on the device variants (the newer and
// older timing nodes, the per-edge chain rules), the registration of the
// collected edges with the timing accessories, the PLL edge maps, the
// choice of a chain setting from the worst setup and hold slack, its
// application to the pins, and step 8 on a real design whose input delay
// makes pins fail hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb_atom_mutator.h"
#include "cga_interface.h"
#include "cmp_facade.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_delay_chain_op.h"
#include "korva/korva_test_support.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"
#include "yhd/yhd_host.h"

namespace {

using namespace KORVA_TEST;
using DC = KORVA_DELAY_CHAIN_OP;
using B = HOST::NETLIST_BUILDER;
using CHAINS = std::vector<CGA_UINT_DATA_ENUM>;

// Input "a" into LUT "l"; input "b" into IO register "rb" (mode 396);
// register "r2" of mode 397 into output "q" (its buffer's data used as port
// 9); register "r3" of mode 398 into the output enable of output "o" (used
// as port 22), whose data come from plain register "r4"; every register on
// "clk".
void io_paths(B& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* bb = b.input("b");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_FF* rb = b.reg("rb", B::out(bb), B::out(clk));
    CDB_ATOM_MUTATOR::set_mode(rb, DEV_PHYS_IMPL_IO_FF);
    CDB_ATOM_FF* r2 = b.reg("r2", B::out(l), B::out(clk));
    CDB_ATOM_MUTATOR::set_mode(r2, DEV_PHYS_IMPL_RAM_FF);
    CDB_ATOM_NODE* q = b.output("q", B::out(r2));
    CDB_ATOM_NODE* q_buf = B::in(q, DB_IPORT_D)->get_source()->get_my_node();
    CDB_ATOM_MUTATOR::set_usage(B::in(q_buf, DB_IPORT_I), static_cast<DB_INPUT_PORT_TYPE>(9));
    CDB_ATOM_FF* r3 = b.reg("r3", B::out(rb), B::out(clk));
    CDB_ATOM_MUTATOR::set_mode(r3, DEV_PHYS_IMPL_MAC_FF);
    CDB_ATOM_FF* r4 = b.reg("r4", B::out(l), B::out(clk));
    CDB_ATOM_NODE* o = b.output("o", B::out(r4));
    CDB_ATOM_NODE* o_buf = B::in(o, DB_IPORT_D)->get_source()->get_my_node();
    B::connect(B::out(r3), B::in(o_buf, DB_IPORT_OE));
    CDB_ATOM_MUTATOR::set_usage(B::in(o_buf, DB_IPORT_I), static_cast<DB_INPUT_PORT_TYPE>(9));
    CDB_ATOM_MUTATOR::set_usage(B::in(o_buf, DB_IPORT_OE), static_cast<DB_INPUT_PORT_TYPE>(22));
}

// Test variants of a family with device booleans 77 (newer IO timing
// nodes) and 114 (per-edge chain rules) set as given.
DEV_PART_ENUM variant(const char* name, DEV_FAMILY_ENUM family, bool newer_nodes, bool edge_rules)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = name;
    s.family = family;
    s.device_bools[DEV_BOOL_NEW_IO_TIMING_NODES] = newer_nodes;
    s.device_bools[DEV_BOOL_PIN_TO_CORE_CHAINS] = edge_rules;
    return HOST::dev_test_device(s);
}

DEV_PART_ENUM gorsel() { return dstr_get_dev_part_enum_by_string("GS1M"); }

// The interconnect edge from an atom's output to an atom's input port.
TDB_EDGE* edge(const std::string& from, const std::string& to, DB_INPUT_PORT_TYPE port)
{
    TDB_NETLIST* nl = TDB_MANAGER::get().get_tdb_netlist();
    for (int32_t id = 0; nl && id < nl->get_edge_count(); ++id) {
        TDB_EDGE* e = nl->get_edge(id);
        if (!e || !e->is_interconnect()) continue;
        const TDB_NODE* s = e->get_src_node(nl);
        const TDB_NODE* d = e->get_dst_node(nl);
        if (s->get_atom()->get_string_hpath() == from && d->get_atom()->get_string_hpath() == to &&
            d->get_port_type() == port)
            return e;
    }
    ADD_FAILURE() << "no edge " << from << " -> " << to;
    return nullptr;
}

std::string name_of(const CDB_ATOM_NODE* a) { return a ? a->get_string_hpath() : ""; }

LINES hook_lines()
{
    return journal_with_prefixes({"TDC_ACCESSORIES::is_ready_for_edge_registration",
                                  "TDC_ACCESSORIES::prepare_edge_registration",
                                  "TDC_ACCESSORIES::register_edges_for_update"});
}

class KorvaDelayChainTiming : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        m_env.reset();
        HOST::fault_clear();
        tdc_get_accessories()->reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    // The design on a part, with its timing netlist built.
    void make(DEV_PART_ENUM part, const HOST::FITCC_TEST_ENV::BUILD& build = io_paths,
              std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        m_env.reset();
        m_env = std::make_unique<HOST::FITCC_TEST_ENV>(part, build, std::move(assignments));
        ASSERT_NE(env()->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, true, false,
                                                                 false, false, nullptr, false, false),
                  nullptr);
        clear_records();
    }
    FITCC_ENV* env() const { return m_env->env(); }
    CDB_ATOM_NODE* atom(const std::string& name) { return atom_named(*env()->get_atom_netlist(), name); }
    std::unique_ptr<HOST::FITCC_TEST_ENV> m_env;
};

// ---- classification ------------------------------------------------------------------------

struct EDGE_CASE {
    const char* from;
    const char* to;
    DB_INPUT_PORT_TYPE port;
    bool pin_to_core, core_to_pin;
    CHAINS newer, older; // the chains of the edge's group in both forms
    const char* pin;     // the atom of the first chain
};

void check_edges(DC& op, const std::vector<EDGE_CASE>& cases)
{
    op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
    for (const EDGE_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        TDB_EDGE* e = edge(c.from, c.to, c.port);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(op.is_pin_to_core_new(e), c.pin_to_core);
        EXPECT_EQ(op.is_core_to_pin(e), c.core_to_pin);
        const auto& p2c = op.get_pin_to_core_edges();
        const auto& c2p = op.get_core_to_pin_edges();
        EXPECT_EQ(std::count(p2c.begin(), p2c.end(), e), c.pin_to_core ? 1 : 0);
        EXPECT_EQ(std::count(c2p.begin(), c2p.end(), e), !c.pin_to_core && c.core_to_pin ? 1 : 0);
        const int group = c.core_to_pin ? KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN : KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN;
        CHAINS chains = {999};
        bool oe = true, offset = true;
        op.get_delay_chain_type_vec_new(e, chains, group, &offset, &oe);
        EXPECT_EQ(chains, c.newer);
        if (group == KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN) {
            EXPECT_FALSE(oe);
            EXPECT_FALSE(offset);
        }
        op.get_delay_chain_type_vec(e, chains, group);
        EXPECT_EQ(chains, c.older);
        if (!c.newer.empty()) {
            EXPECT_EQ(name_of(op.get_io_atom(e, c.newer.front())), c.pin);
        }
    }
}

// Gorsel: newer IO timing nodes, one chain per edge. The pad-to-core chain
// of a LUT input, the input-register chain of an IO register (its clock
// edge too), the output chain of an output register and the output-enable
// chain of an output-enable register, each on its pin; a plain register
// into an output buffer is a core-to-pin edge without a chain.
TEST_F(KorvaDelayChainTiming, GorselEdgesAndTheirChains)
{
    make(gorsel());
    DC op(env());
    check_edges(op, {
                        {"a~ibuf", "l", DB_IPORT_DATAA, true, false, {12}, {12}, "a"},
                        {"b~ibuf", "rb", DB_IPORT_D, true, false, {15}, {15}, "b"},
                        {"clk~ibuf", "rb", DB_IPORT_CLK, true, false, {15}, {15}, "clk"},
                        {"r2", "q~obuf", DB_IPORT_I, false, true, {14}, {14}, "q"},
                        {"r3", "o~obuf", DB_IPORT_OE, false, true, {16}, {16}, "o"},
                        {"r4", "o~obuf", DB_IPORT_I, false, true, {}, {}, ""},
                        {"l", "r2", DB_IPORT_D, false, false, {}, {}, ""},
                    });
    // A register of no IO mode into an output buffer is named by its kind.
    EXPECT_TRUE(has_line(debug_texts(), "src_atom_type = ff"));
}

// Both newer rules on (a vintrel variant with the newer timing nodes): the
// input chain on each pin-to-core edge; the output and output-enable
// chains by how the buffer's port is used. The older form's per-edge rule
// gives the series chains of the input path.
TEST_F(KorvaDelayChainTiming, NewerRulesGiveThePerEdgeChains)
{
    make(variant("TEST_DC_BOTH_ON", DEV_FAMILY_VINTREL, true, true));
    DC op(env());
    check_edges(op, {
                        {"a~ibuf", "l", DB_IPORT_DATAA, true, false, {446}, {145, 146}, "a"},
                        {"b~ibuf", "rb", DB_IPORT_D, true, false, {446}, {144, 145, 146}, "b"},
                        {"r2", "q~obuf", DB_IPORT_I, false, true, {430}, {430}, "q"},
                        {"r3", "o~obuf", DB_IPORT_OE, false, true, {431}, {431}, "o"},
                        {"r4", "o~obuf", DB_IPORT_I, false, true, {430}, {430}, "o"},
                    });
    // The PLL groups name their chains whatever the edge; other groups are
    // refused, and the core-to-pin group needs both flags.
    TDB_EDGE* e = edge("a~ibuf", "l", DB_IPORT_DATAA);
    CHAINS chains;
    op.get_delay_chain_type_vec_new(e, chains, KORVA_OPT_ELEMENT_PLL_DELAY_CHAIN, nullptr, nullptr);
    EXPECT_EQ(chains, (CHAINS{414, 415, 416, 417}));
    op.get_delay_chain_type_vec_new(e, chains, KORVA_OPT_ELEMENT_PLL_PHASE_SHIFT, nullptr, nullptr);
    EXPECT_EQ(chains, (CHAINS{418}));
    for (CGA_UINT_DATA_ENUM c : {17u, 18u, 157u, 158u, 295u, 302u, 303u, 304u, 414u, 418u})
        EXPECT_EQ(op.get_io_atom(e, c), nullptr) << c;
    EXPECT_EQ(internal_error_of([&] { op.get_delay_chain_type_vec_new(e, chains, 4, nullptr, nullptr); }),
              "Unsupported element group type.");
    EXPECT_EQ(internal_error_of([&] {
                  op.get_delay_chain_type_vec_new(e, chains, KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN, nullptr, nullptr);
              }),
              "need_oe_offset != NULL");
}

// Both rules off (older timing nodes): an input buffer's fanout is no IO
// edge there; the older single-chain codes of a pin are tested for use,
// not refused.
TEST_F(KorvaDelayChainTiming, OlderRulesFindNoBufferEdgesAndTestTheOlderCodes)
{
    make(variant("TEST_DC_BOTH_OFF", DEV_FAMILY_GORSEL, false, false));
    DC op(env());
    op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
    EXPECT_TRUE(op.get_pin_to_core_edges().empty());
    EXPECT_TRUE(op.get_core_to_pin_edges().empty());
    for (CGA_UINT_DATA_ENUM c : {12u, 13u, 15u}) {
        EXPECT_TRUE(op.is_delay_chain_used(c, atom("a"))) << c;
        EXPECT_FALSE(op.is_delay_chain_used(c, atom("q"))) << c;
    }
}

// ---- edge collection and the accessories' hooks ---------------------------------------------

TEST_F(KorvaDelayChainTiming, CollectedEdgesAreRegisteredOnlyWhenAskedAndWhenTheyHaveSlack)
{
    make(gorsel());
    DC op(env());
    TDC_ACCESSORIES* acc = tdc_get_accessories();
    acc->reset();
    // The edges have no slack yet: the newer form finds none and calls no hook.
    op.init_tdb_edges_for_processing_new(acc, true);
    EXPECT_TRUE(op.get_pin_to_core_edges().empty());
    EXPECT_TRUE(op.get_core_to_pin_edges().empty());
    // Nor after an analysis of a design whose pins are unconstrained.
    ASSERT_TRUE(sta_perform_quick_timing_analysis(false));
    op.init_tdb_edges_for_processing_new(acc, true);
    EXPECT_TRUE(op.get_pin_to_core_edges().empty());
    EXPECT_TRUE(hook_lines().empty());
    // The older form takes every IO edge; without collect-for-update no hook.
    op.init_tdb_edges_for_processing(acc, false);
    EXPECT_FALSE(op.get_pin_to_core_edges().empty());
    EXPECT_TRUE(op.get_tdb_edges_to_update().empty());
    EXPECT_TRUE(hook_lines().empty());
    // With it: readiness, preparation, then the registration of every edge
    // found, in edge-id order.
    op.init_tdb_edges_for_processing(acc, true);
    const size_t n = op.get_pin_to_core_edges().size() + op.get_core_to_pin_edges().size();
    EXPECT_EQ(hook_lines(), (LINES{"TDC_ACCESSORIES::is_ready_for_edge_registration(true)",
                                   "TDC_ACCESSORIES::prepare_edge_registration(0)",
                                   "TDC_ACCESSORIES::register_edges_for_update(" + std::to_string(n) + ")"}));
    std::vector<int32_t> ids = op.get_pin_to_core_edge_ids();
    ids.insert(ids.end(), op.get_core_to_pin_edge_ids().begin(), op.get_core_to_pin_edge_ids().end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(acc->get_edges_marked_for_update(), ids);
    // The PLL preparation with empty maps hands the same edges over again;
    // without collect-for-update it only prunes.
    HOST::journal_clear();
    op.init_pll_tdb_edges_for_processing(acc, true);
    EXPECT_EQ(hook_lines().size(), 3u);
    EXPECT_EQ(acc->get_edges_marked_for_update(), ids);
    HOST::journal_clear();
    op.init_pll_tdb_edges_for_processing(acc, false);
    EXPECT_TRUE(hook_lines().empty());
    // A rebuilt netlist: the edges are found again by their ids.
    const std::vector<int32_t> p2c = op.get_pin_to_core_edge_ids();
    TDB_MANAGER::get().rebuild_tdb_netlist();
    op.rebuild_tdb_edges_for_processing();
    for (size_t i = 0; i < p2c.size(); ++i) EXPECT_EQ(op.get_pin_to_core_edges()[i]->get_id(), p2c[i]);
}

TEST_F(KorvaDelayChainTiming, PllEdgeMapsArePrunedOfInvalidRelationships)
{
    make(gorsel());
    DC op(env());
    TDB_EDGE* e = edge("a~ibuf", "l", DB_IPORT_DATAA);
    CDB_ATOM_NODE* x = atom("a");
    CDB_ATOM_NODE* y = atom("b");
    op.get_pll_delay_chain_edges()[1] = DC::PLL_AFFECTED_TDB_EDGE{e, {x, y}, {-1, 5}};
    op.get_pll_delay_chain_edges()[2] = DC::PLL_AFFECTED_TDB_EDGE{e, {x}, {-1}};
    op.get_pll_phase_shift_edges()[3] = DC::PLL_AFFECTED_TDB_EDGE{e, {x, y}, {-1, -1}};
    op.init_pll_tdb_edges_for_processing(tdc_get_accessories(), false);
    auto kept = op.get_pll_delay_chain_edges().find(1);
    ASSERT_NE(kept, op.get_pll_delay_chain_edges().end());
    EXPECT_EQ(kept->second.atoms, (std::vector<CDB_ATOM_NODE*>{y}));
    EXPECT_EQ(kept->second.relationships, (std::vector<int32_t>{5}));
    EXPECT_EQ(op.get_pll_delay_chain_edges().find(2), op.get_pll_delay_chain_edges().end());
    EXPECT_EQ(op.get_pll_phase_shift_edges().find(3), op.get_pll_phase_shift_edges().end());
    // Taking the last atom out of an entry erases it.
    op.remove_invalid_atom(y);
    EXPECT_EQ(op.get_pll_delay_chain_edges().find(1), op.get_pll_delay_chain_edges().end());
    op.get_pll_delay_chain_edges()[4] = DC::PLL_AFFECTED_TDB_EDGE{e, {x, y}, {1}};
    EXPECT_EQ(internal_error_of([&] { op.remove_invalid_relationships(false); }), "atom_vec->size() == rel_vec->size()");
}

// ---- the choice of a setting ----------------------------------------------------------------

// A chain table with (element 1, element 2) delays for settings 0, 1, ...
DC::DELAY_CHAIN_INFO* table(CGA_UINT_DATA_ENUM chain, const std::vector<std::pair<int32_t, int32_t>>& delays)
{
    auto* info = new DC::DELAY_CHAIN_INFO;
    info->chain = chain;
    for (size_t s = 0; s < delays.size(); ++s) {
        auto* v = new DC::DELAY_CHAIN_VALUE;
        v->setting = static_cast<uint32_t>(s);
        v->delay_param_47 = delays[s].first;
        v->delay_param_46 = delays[s].second;
        info->values.push_back(v);
    }
    return info;
}

constexpr int32_t NONE = -2147483647;

TEST_F(KorvaDelayChainTiming, ChoiceOfTheSettingFromTheSlacks)
{
    make(gorsel());
    struct ROW {
        const char* what;
        CGA_UINT_DATA_ENUM chain;
        uint32_t current;
        int32_t setup, hold;
        std::vector<std::pair<int32_t, int32_t>> delays;
        uint32_t expected;
    };
    // The pins are unplaced and unconstrained, so on neither side: element 1.
    const std::vector<ROW> rows = {
        {"neither slack known keeps the setting", 12, 2, NONE, NONE, {{0, 0}, {50, 50}, {100, 100}, {150, 150}}, 2},
        {"hold 100, new holds 50, 3000, 2600, 4000: the smallest above 2499", 12, 0, NONE, 100,
         {{0, 0}, {-50, 0}, {2900, 0}, {2500, 0}, {3900, 0}}, 3},
        {"setup only: the same rule on setup", 12, 0, 100, NONE, {{0, 0}, {50, 0}, {-2900, 0}, {-2500, 0}, {-3900, 0}}, 3},
        {"hold only, all below 2500: the largest", 12, 0, NONE, -300, {{0, 0}, {100, 0}, {400, 0}, {200, 0}}, 2},
        {"element 1 decides on a pad of neither side", 12, 0, NONE, -300, {{0, 900}, {400, 0}, {100, 0}}, 1},
        {"both known: the most balanced slacks", 12, 0, 1000, -200, {{0, 0}, {100, 0}, {300, 0}, {600, 0}, {1500, 0}}, 3},
        {"two negative slacks never outrank two non-negative ones", 12, 0, 10, 10, {{0, 0}, {500, 0}, {-500, 0}}, 0},
        {"both negative: the product, without wrapping", 12, 0, -100000, -60000, {{0, 0}, {20000, 0}, {-20000, 0}}, 2},
        {"a delay the model lacks is no candidate", 12, 0, NONE, -300, {{0, 0}, {NONE, 0}, {100, 0}}, 2},
        {"chain 16: making setup pass gains 1000", 16, 0, -10, -10, {{0, 0}, {-11, 0}}, 1},
        {"no such gain on another chain", 14, 0, -10, -10, {{0, 0}, {-11, 0}}, 0},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.what);
        DC op(env());
        op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
        TDB_EDGE* e = r.chain == 12   ? edge("a~ibuf", "l", DB_IPORT_DATAA)
                      : r.chain == 16 ? edge("r3", "o~obuf", DB_IPORT_OE)
                                      : edge("r2", "q~obuf", DB_IPORT_I);
        CDB_ATOM_NODE* pin = op.get_io_atom(e, r.chain);
        ASSERT_NE(pin, nullptr);
        op.set_delay_chain(pin, r.chain, static_cast<int32_t>(r.current));
        op.get_delay_chain_info_vec().push_back(table(r.chain, r.delays));
        KORVA_SLACK_INFO info;
        info.chain = r.chain;
        info.setup_edge = r.setup != NONE ? e : nullptr;
        info.hold_edge = e;
        info.setup_slack = r.setup;
        info.hold_slack = r.hold;
        EXPECT_EQ(op.get_best_delay_chain_setting(&info), r.expected);
    }
    // A chain without a table record has delay 0 and keeps its setting.
    DC op(env());
    op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
    op.set_delay_chain(atom("a"), 12, 4);
    EXPECT_EQ(op.get_dmf_value(12, 4, atom("a")), 0);
    KORVA_SLACK_INFO info;
    info.chain = 12;
    info.hold_edge = edge("a~ibuf", "l", DB_IPORT_DATAA);
    info.hold_slack = -500;
    EXPECT_EQ(op.get_best_delay_chain_setting(&info), 4u);
}

// The chain table comes from the device timing model: a step's delay on
// both pad sides for every setting; the PLL chains have no record while
// their optimisation is off.
TEST_F(KorvaDelayChainTiming, ChainTableHoldsTheModelDelayOfEverySetting)
{
    make(gorsel());
    DC op(env());
    op.build_auto_delay_chain_vec();
    const DC::DELAY_CHAIN_INFO* info = op.get_delay_chain_info(12);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->values.size(), 16u);
    for (const DC::DELAY_CHAIN_VALUE* v : info->values) {
        EXPECT_EQ(v->delay_param_46, static_cast<int32_t>(v->setting) * 50);
        EXPECT_EQ(v->delay_param_47, static_cast<int32_t>(v->setting) * 50);
    }
    EXPECT_EQ(op.get_delay_chain_info(414), nullptr);
    EXPECT_EQ(op.get_delay_chain_info(418), nullptr);
}

// Applying: a pin with the user's setting, or one whose modification is
// refused, keeps its setting; otherwise the best setting is written, the
// netlist told of the pin, and the record's slacks move by the delay.
TEST_F(KorvaDelayChainTiming, SettingsAreAppliedExceptOnUserAndProtectedPins)
{
    make(gorsel(), io_paths, {{"b", "PAD_TO_INPUT_REGISTER_DELAY_CHAIN", "1"}});
    struct ROW {
        const char* what;
        const char* refuse; // a fault injected, or ""
        const char* pin;
        CGA_UINT_DATA_ENUM chain;
        uint32_t expected;
    };
    for (const ROW& r : {ROW{"free pin", "", "a", 12, 12}, ROW{"user option", "", "b", 15, 0},
                         ROW{"refused", "FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation", "a", 12, 0}}) {
        SCOPED_TRACE(r.what);
        HOST::fault_clear();
        DC op(env());
        op.build_auto_delay_chain_vec();
        op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
        CDB_ATOM_NODE* pin = atom(r.pin);
        op.set_delay_chain(pin, r.chain, 0);
        TDB_EDGE* e = r.chain == 12 ? edge("a~ibuf", "l", DB_IPORT_DATAA) : edge("b~ibuf", "rb", DB_IPORT_D);
        auto* info = new KORVA_SLACK_INFO;
        info->chain = r.chain;
        info->hold_edge = e;
        info->setup_edge = e;
        info->setup_slack = 900;
        info->hold_slack = -300;
        op.get_slack_info_map()[DC::ATOM_CHAIN(pin, r.chain)] = info;
        if (*r.refuse) HOST::fault_inject(r.refuse);
        HOST::journal_clear();
        EXPECT_TRUE(op.process_delay_chain_setting());
        EXPECT_EQ(op.get_delay_chain_setting(pin, r.chain), r.expected);
        const std::string told =
            "FITCC_ENV::indicate_that_atom_netlist_is_modified(" + std::to_string(pin->get_id()) + ", false, false)";
        if (r.expected != 0) {
            // Balanced by twelve steps of 50 ps: setup 900 - 600, hold -300 + 600.
            EXPECT_EQ(info->setup_slack, 300);
            EXPECT_EQ(info->hold_slack, 300);
            EXPECT_EQ(count_of(HOST::journal_lines(), told), 1);
        } else {
            EXPECT_EQ(info->hold_slack, -300);
            EXPECT_EQ(count_of(HOST::journal_lines(), told), 0);
        }
        op.delete_slack_info_map();
        op.get_slack_info_map().clear();
    }
}

// With the per-edge rules a settled chain moves or merges the records of
// the chains in series with it on the same pin.
TEST_F(KorvaDelayChainTiming, SettledChainPassesItsDelayToTheChainsInSeries)
{
    make(variant("TEST_DC_BOTH_ON", DEV_FAMILY_VINTREL, true, true));
    DC op(env());
    op.init_tdb_edges_for_processing(tdc_get_accessories(), false);
    const CDB_ATOM_NODE* pin = atom("a");
    TDB_EDGE* e1 = edge("a~ibuf", "l", DB_IPORT_DATAA);
    auto record = [&](CGA_UINT_DATA_ENUM chain, int32_t setup, int32_t hold, TDB_EDGE* e) {
        auto* i = new KORVA_SLACK_INFO;
        i->chain = chain;
        i->setup_slack = setup;
        i->hold_slack = hold;
        i->setup_edge = i->hold_edge = e;
        op.get_slack_info_map()[DC::ATOM_CHAIN(pin, chain)] = i;
        return i;
    };
    KORVA_SLACK_INFO* d2 = record(145, 500, 100, e1);
    KORVA_SLACK_INFO* d3 = record(146, 400, 200, e1);
    KORVA_SLACK_INFO* d1 = record(144, 700, 50, nullptr);
    // 145 settled with 100 ps less delay: 146 and 144 shift.
    op.update_slack_info(pin, d2, 100);
    EXPECT_EQ(d2->setup_slack, 600);
    EXPECT_EQ(d2->hold_slack, 0);
    EXPECT_EQ(d3->setup_slack, 500);
    EXPECT_EQ(d3->hold_slack, 100);
    EXPECT_EQ(d1->setup_slack, 800);
    EXPECT_EQ(d1->hold_slack, -50);
    // 146 settled: 144 shifts, 145 takes the smaller slacks.
    op.update_slack_info(pin, d3, -50);
    EXPECT_EQ(d3->setup_slack, 450);
    EXPECT_EQ(d3->hold_slack, 150);
    EXPECT_EQ(d1->setup_slack, 750);
    EXPECT_EQ(d2->setup_slack, 450);
    EXPECT_EQ(d2->hold_slack, 150); // from the same edge
    op.delete_slack_info_map();
    op.get_slack_info_map().clear();
}

// ---- step 8 on a real design ----------------------------------------------------------------

// crc32 fitted on a gorsel part, with its clock defined and an input delay
// on din[0] (max 0, min `min_ps`) as the only pin constraint.
class KorvaDelayChainStep8OnCrc32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string source = TEST::design_path("crc32.json");
        if (source.empty()) GTEST_SKIP() << "crc32.json is absent";
        m_dir = ::testing::TempDir() + "crc32_step8";
        std::filesystem::remove_all(m_dir);
        const TEST::RUN r = TEST::run_fit(source + " --part GS1M --out " + m_dir);
        ASSERT_EQ(r.status, 0) << r.out;
        m_fitted = m_dir + "/crc32.fit.json";
    }
    void TearDown() override
    {
        m_env.reset();
        m_cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
    // Loads the fitted design with the constraint, and builds its timing.
    void open(long long min_ps, bool auto_delay_chains = true)
    {
        m_env.reset();
        m_cmp.reset();
        HOST::DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(m_fitted, d, error)) << error;
        d.clocks = {HOST::DESIGN_CLOCK{"clk", 10000, "", 0}};
        d.io_delays = {HOST::DESIGN_IO_DELAY{"din[0]", "clk", false, 0, min_ps}};
        if (!auto_delay_chains) d.assignments.push_back({"", "AUTO_DELAY_CHAINS", "OFF"});
        const std::string path = m_dir + "/crc32_constrained.json";
        ASSERT_TRUE(HOST::write_design_file(path, d, error)) << error;
        ASSERT_TRUE(HOST::load_design(path, error)) << error;
        HOST::gen_set_project_output_directory(m_dir);
        const DEV_PART_ENUM part = gorsel();
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        m_cmp = std::make_unique<CMP_FACADE>(part);
        m_env = std::make_unique<FITCC_ENV>(m_cmp.get(), 0, fsac_device_factory_fn);
        ASSERT_NE(timing(), nullptr);
    }
    FITCC_TDC_UTILITY* timing()
    {
        return m_env->get_tdc_utility_or_create_if_necessary(0, 2, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, true, false,
                                                             false, false, nullptr, false, false);
    }
    // The worst setup and hold slack of din[0]'s buffer fanout edges.
    std::pair<int32_t, int32_t> din0_slacks()
    {
        FITCC_TDC_UTILITY* tdc = timing();
        std::vector<int32_t> ids;
        TDB_NETLIST* nl = TDB_MANAGER::get().get_tdb_netlist();
        for (int32_t id = 0; id < nl->get_edge_count(); ++id) {
            const TDB_EDGE* e = nl->get_edge(id);
            if (e && e->is_interconnect() && e->get_src_node(nl)->get_atom()->get_string_hpath() == "din[0]~ibuf")
                ids.push_back(id);
        }
        EXPECT_FALSE(ids.empty());
        auto worst = [&]() {
            int32_t w = TDB_SLACK_UNCONSTRAINED;
            for (int32_t id : ids) w = std::min(w, nl->get_edge(id)->get_slack());
            return w;
        };
        tdc->perform_quick_timing_analysis(false);
        const int32_t setup = worst();
        tdc->perform_quick_min_timing_analysis();
        return {setup, worst()};
    }
    // Every chain setting of every pin.
    std::map<std::string, uint32_t> settings()
    {
        std::map<std::string, uint32_t> out;
        for (CDB_ATOM_NODE* a : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!a->is_io_pad()) continue;
            for (CGA_UINT_DATA_ENUM c : {12u, 13u, 14u, 15u, 16u}) {
                uint32_t v = 0;
                if (cga_current_interface()->get_uint_data(a, c, &v))
                    out[a->get_string_hpath() + "/" + std::to_string(c)] = v;
            }
        }
        return out;
    }
    std::string m_dir, m_fitted;
    std::unique_ptr<CMP_FACADE> m_cmp;
    std::unique_ptr<FITCC_ENV> m_env;
};

// With din[0]'s earliest data 200 ps too early for hold, step 8 raises the
// pin's pad-to-core chain; a fresh analysis then finds its hold met and
// setup still met, and no other pin's setting changed.
TEST_F(KorvaDelayChainStep8OnCrc32, RaisesThePadToCoreChainUntilHoldIsMet)
{
    open(0);
    const int32_t hold_at_zero = din0_slacks().second;
    ASSERT_NE(hold_at_zero, TDB_SLACK_UNCONSTRAINED);
    open(-(static_cast<long long>(hold_at_zero) + 200));
    const std::pair<int32_t, int32_t> before = din0_slacks();
    ASSERT_EQ(before.second, -200);
    ASSERT_GT(before.first, 2000);
    const std::map<std::string, uint32_t> old_settings = settings();

    DC op(m_env.get());
    EXPECT_TRUE(op.work(DC::DC_STEP_RESOLVE_USING_ESTIMATE_TIMING));
    std::map<std::string, uint32_t> new_settings = settings();
    EXPECT_GT(new_settings["din[0]/12"], old_settings.at("din[0]/12"));
    new_settings["din[0]/12"] = old_settings.at("din[0]/12");
    EXPECT_EQ(new_settings, old_settings);

    // The environment's timing request keeps the netlist it built for these
    // atoms; the analysis afterwards reads the pins' new settings.
    ASSERT_NE(TDB_MANAGER::get().rebuild_tdb_netlist(), nullptr);
    const std::pair<int32_t, int32_t> after = din0_slacks();
    EXPECT_GE(after.second, 0);
    EXPECT_GE(after.first, 0);
    EXPECT_LT(after.first, before.first);
}

// Off by the project's option the step succeeds and changes nothing; with
// timing analysis off it fails and changes nothing.
TEST_F(KorvaDelayChainStep8OnCrc32, ProjectOptionAndTimingAnalysisGateTheStep)
{
    open(-5000, false);
    const std::map<std::string, uint32_t> old_settings = settings();
    {
        DC op(m_env.get());
        EXPECT_TRUE(op.work(DC::DC_STEP_RESOLVE_USING_ESTIMATE_TIMING));
    }
    EXPECT_EQ(settings(), old_settings);
    open(-5000);
    {
        HOST::fault_inject("FITCC_ENV::tdc_is_on");
        DC op(m_env.get());
        EXPECT_FALSE(op.work(DC::DC_STEP_RESOLVE_USING_ESTIMATE_TIMING));
        HOST::fault_clear();
    }
    EXPECT_EQ(settings(), old_settings);
}
} // namespace
