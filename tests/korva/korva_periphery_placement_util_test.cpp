// The periphery placement utility: the router constraints and the DSP and
// RAM usage estimators it installs in the periphery flow's environment,
// what the estimators answer (on their own and as the host's periphery
// flow asks them), and their release.
#include <gtest/gtest.h>
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korva_mac_merge_support.h"

#include "cclk/cclk_host.h"
#include "cdb/cdb_design_file.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "dev/dev_parts.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_rdb_table.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_main.h"
#include "h/korva_periphery_placement_util.h"
#include "h/korva_trz_dynamic_rcf_utility.h"
#include "korva/korva_test_support.h"
#include "pcc_periph_flow.h"
#include "pflow_env.h"
#include "rcf_drl.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"

namespace {

using namespace KORVA_TEST;
using namespace MAC_MERGE_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Gives the MAC's registers all four clocks of its clock group: pins
// "<group>_clk<k>", or buffers of `from` of those names when given. Two
// such MACs may share a site exactly when their groups match.
CDB_ATOM_NODE* on_clocks(B& b, CDB_ATOM_NODE* m, const std::string& group, CDB_ATOM_OTERM* from = nullptr)
{
    for (int k = 0; k < 4; ++k) {
        const std::string name = group + "_clk" + std::to_string(k);
        CDB_ATOM_NODE* made = from ? HOST::cdb_find_atom_by_name(b.netlist(), name) : nullptr;
        CDB_ATOM_OTERM* clock = !from ? pin(b, name) : made ? b.out(made) : b.out(b.lut(name, CDB_LUTMASK::buffer(), {from}));
        b.connect(clock, m->get_input_term_by_type(DB_IPORT_CLK, static_cast<uint16_t>(k)));
    }
    const DB_INPUT_PORT_TYPE ports[] = {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ};
    for (int k = 0; k < 3; ++k) CUT_MAC_UNIFIED_UTIL().set_input_port_clock(m, ports[k], CDB_MAC_CLK_CLK0 + k);
    return m;
}

CDB_ATOM_NODE* mac_on_clocks(B& b, const std::string& name, const std::string& group)
{
    return on_clocks(b, plain_mac(b, name), group);
}

// ---- the DSP count estimate ------------------------------------------------------------------

class KorvaMacEstimate : public MERGE_TEST {
protected:
    // The atoms of the names, in that order.
    std::list<CDB_ATOM_NODE*> list_of(const std::vector<std::string>& names) const
    {
        std::list<CDB_ATOM_NODE*> out;
        for (const std::string& n : names) out.push_back(atom(n));
        return out;
    }
};

// Each atom: "<name>:<clock group>" a mergeable MAC, "<name>:fp" a
// floating-point MAC, "<name>:ram" no MAC. The list order is the order
// given.
TEST_F(KorvaMacEstimate, GreedyPairingInListOrder)
{
    struct CASE {
        const char* what;
        std::vector<std::string> atoms;
        int64_t blocks;
    };
    const std::vector<CASE> cases = {
        {"two compatible pairs", {"a:g1", "b:g1", "c:g2", "d:g2"}, 2},
        // a opens, b opens, c closes a's site, b's site moves to the front
        // and stays open.
        {"first and last compatible", {"a:g1", "b:g2", "c:g1"}, 2},
        {"three mutually compatible", {"a:g1", "b:g1", "c:g1"}, 2},
        {"the pair after an unpaired one", {"a:g1", "b:g2", "c:g3", "d:g2", "e:g1"}, 3},
        {"floating point never pairs", {"f:fp", "g:fp", "a:g1", "b:g1"}, 3},
        {"no MAC", {"r:ram", "s:ram"}, 0},
        {"a single MAC", {"r:ram", "a:g1", "s:ram"}, 1},
    };
    for (DEV_FAMILY_ENUM family : one_family_each())
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::string(family_name(family)) + ": " + c.what);
            std::vector<std::string> names;
            make(family, [&](B& b) {
                for (const std::string& spec : c.atoms) {
                    const std::string name = spec.substr(0, spec.find(':'));
                    const std::string kind = spec.substr(spec.find(':') + 1);
                    names.push_back(name);
                    if (kind == "ram") b.atom("ram", name);
                    else if (kind == "fp") CUT_MAC_UNIFIED_UTIL().set_basic_mode(plain_mac(b, name), CDB_MAC_MODE_FLOATING_POINT);
                    else mac_on_clocks(b, name, kind);
                }
            });
            KORVA_MAC_MERGE_OP op(env(), true);
            const std::list<CDB_ATOM_NODE*> atoms = list_of(names);
            HOST::journal_clear();
            EXPECT_EQ(op.estimate_min_macs_required(&atoms), c.blocks);
            // It changes nothing and can be asked again.
            EXPECT_EQ(op.estimate_min_macs_required(&atoms), c.blocks);
            for (const std::string& n : names) EXPECT_NE(HOST::cdb_find_atom_by_name(netlist(), n), nullptr) << n;
        }
}

// The fixture's relation is the one the cases mean: same clock group is
// compatible, another is not.
TEST_F(KorvaMacEstimate, ClockGroupsSetCompatibility)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](B& b) {
            mac_on_clocks(b, "a", "g1");
            mac_on_clocks(b, "b", "g2");
            mac_on_clocks(b, "c", "g1");
        });
        EXPECT_TRUE(compatible("a", "c"));
        EXPECT_FALSE(compatible("a", "b"));
        EXPECT_FALSE(compatible("b", "c"));
    }
}

TEST_F(KorvaMacEstimate, OnlyAnEstimateOnlyOperationOnANonEmptyListAndInItsProfileBin)
{
    make(DEV_FAMILY_GORSEL, [](B& b) {
        mac_on_clocks(b, "a", "g1");
        mac_on_clocks(b, "b", "g1");
    });
    const std::list<CDB_ATOM_NODE*> atoms = list_of({"a", "b"});
    const std::list<CDB_ATOM_NODE*> none;
    {
        KORVA_MAC_MERGE_OP full(env(), false);
        EXPECT_EQ(internal_error_of([&] { full.estimate_min_macs_required(&atoms); }), "m_estimate_only");
    }
    KORVA_MAC_MERGE_OP op(env(), true);
    EXPECT_EQ(internal_error_of([&] { op.estimate_min_macs_required(&none); }), "!atom_list->empty()");
    EXPECT_EQ(internal_error_of([&] { op.estimate_min_macs_required(nullptr); }), "atom_list != nullptr");

    HOST::journal_clear();
    EXPECT_EQ(op.estimate_min_macs_required(&atoms), 1);
    const LINES bins = journal_with_prefixes({"GEN_PROFILE_BINS::"});
    ASSERT_GE(bins.size(), 2u);
    EXPECT_EQ(bins.front(), "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_MAC_MERGE_OP::estimate_min_macs_required, "
                            "2147483391, null)");
    EXPECT_EQ(bins.back(), "GEN_PROFILE_BINS::close(KORVA_MAC_MERGE_OP::estimate_min_macs_required)");
}

// ---- the utility's life ----------------------------------------------------------------------

class KorvaPeripheryPlacementUtil : public OPERATION_TEST {
protected:
    void TearDown() override
    {
        // A refused construction leaves the singleton behind.
        KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
        OPERATION_TEST::TearDown();
    }
};

// The periphery placement utility fills the flow's environment and takes
// everything down again, leaving the host's current routing constraints
// as they were.
TEST_F(KorvaPeripheryPlacementUtil, InstallsAndReleasesItsServices)
{
    make(DEV_FAMILY_VINTREL, [](B& b) {
        T_ENV::small_design(b);
        b.atom("ram", "blockram");
        b.atom("lutram", "smallram");
        mac_on_clocks(b, "m1", "g");
        mac_on_clocks(b, "m2", "g");
    });
    PFLOW_ENV* pflow = PFLOW_ENV::get();
    FITCC_PERIPHERY_FLOW* util = new KORVA_PERIPHERY_PLACEMENT_UTIL;
    EXPECT_EQ(FITCC_PERIPHERY_FLOW::get_current(), util);
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), nullptr);
    ASSERT_NE(pflow->get_dynamic_router_constraints(), nullptr);
    ASSERT_NE(pflow->get_mac_merge_estimator(), nullptr);
    ASSERT_NE(pflow->get_ram_estimator(), nullptr);
    EXPECT_TRUE(fsac_ram_estimator_is_initialized());
    std::vector<std::string> kinds = live_interface_object_kinds();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"KORVA_PERIPHERY_PLACEMENT_UTIL", "KORVA_TRZ_DYNAMIC_RCF_UTILITY",
                                               "PFLOW_MAC_MERGE_ESTIMATOR_IMPL", "PFLOW_RAM_ESTIMATOR_IMPL",
                                               "RCF_WRAPPER"}));
    EXPECT_EQ(pflow->get_dynamic_router_constraints(),
              KORVA_TRZ_DYNAMIC_RCF_UTILITY::get_instance()->get_hard_constraints());

    // What the periphery flow asks while it places: the two MACs share a
    // site, the LUTRAM needs no RAM site.
    std::list<CDB_ATOM_NODE*> atoms;
    for (const char* name : {"blockram", "smallram", "m1", "m2", "l"}) atoms.push_back(T_ENV::atom(name));
    EXPECT_EQ(pflow->estimate_num_rams(atoms), 1);
    EXPECT_EQ(pflow->estimate_mac_count(atoms), 1);
    EXPECT_EQ(internal_error_of([&] { pflow->estimate_mac_count({}); }), "!atom_list->empty()");

    HOST::journal_clear();
    delete util;
    // The estimators go first (the RAM one releases the host's estimate),
    // then the router constraints with their singleton.
    EXPECT_EQ(journal_with_prefixes({"fsac_", "rcf_drl_"}),
              (LINES{"fsac_uninit_ram_estimator()", "rcf_drl_rcf_wrapper_delete(RCF_WRAPPER)"}));
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_FALSE(fsac_ram_estimator_is_initialized());
    EXPECT_EQ(FITCC_PERIPHERY_FLOW::get_current(), nullptr);
    // No slot names a deleted object, so a second utility can be installed.
    EXPECT_EQ(pflow->get_dynamic_router_constraints(), nullptr);
    EXPECT_EQ(pflow->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(pflow->get_ram_estimator(), nullptr);
    delete new KORVA_PERIPHERY_PLACEMENT_UTIL;
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

// Each slot must be empty; the first filled one stops the construction
// before anything after it is made, and what was made goes again.
TEST_F(KorvaPeripheryPlacementUtil, RefusesAFilledSlot)
{
    make(DEV_FAMILY_VINTREL);
    RCF_WRAPPER other;
    PFLOW_ENV::get()->set_dynamic_router_constraints(&other);
    EXPECT_EQ(internal_error_of([] { KORVA_PERIPHERY_PLACEMENT_UTIL util; }), "!m_dynamic_router_constraints");
    EXPECT_EQ(PFLOW_ENV::get()->get_dynamic_router_constraints(), &other);
    EXPECT_EQ(PFLOW_ENV::get()->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(PFLOW_ENV::get()->get_ram_estimator(), nullptr);
    EXPECT_FALSE(fsac_ram_estimator_is_initialized());
    // What it made went again: only the test's own wrapper lives.
    EXPECT_EQ(live_interface_object_kinds(), LINES{"RCF_WRAPPER"});
    PFLOW_ENV::get()->set_dynamic_router_constraints(nullptr);

    // The same for the later slots: the estimators made before go too.
    struct OTHER_RAM_ESTIMATOR : PFLOW_RAM_ESTIMATOR {
        OTHER_RAM_ESTIMATOR() : PFLOW_RAM_ESTIMATOR("OTHER") {}
        int estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>&) override { return 0; }
    } ram;
    PFLOW_ENV::get()->set_ram_estimator(&ram);
    EXPECT_EQ(internal_error_of([] { KORVA_PERIPHERY_PLACEMENT_UTIL util; }), "m_ram_estimator == NULL");
    EXPECT_EQ(PFLOW_ENV::get()->get_dynamic_router_constraints(), nullptr);
    EXPECT_EQ(PFLOW_ENV::get()->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(PFLOW_ENV::get()->get_ram_estimator(), &ram);
    std::vector<std::string> kinds = live_interface_object_kinds();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (LINES{"OTHER", "RCF_WRAPPER"}));
}

TEST_F(KorvaPeripheryPlacementUtil, HardConstraintsAreMadeOnceAndLeaveTheCurrentWrapper)
{
    make(DEV_FAMILY_VINTREL);
    // destroy_instance without an instance only resets the pointer.
    KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
    KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
    EXPECT_TRUE(journal_with_prefixes({"rcf_drl_"}).empty());

    RCF_WRAPPER* current = rcf_drl_rcf_wrapper_factory();
    HOST::journal_clear();
    KORVA_TRZ_DYNAMIC_RCF_UTILITY* u = KORVA_TRZ_DYNAMIC_RCF_UTILITY::get_instance();
    EXPECT_EQ(KORVA_TRZ_DYNAMIC_RCF_UTILITY::get_instance(), u);
    EXPECT_EQ(u->get_hard_constraints(), nullptr);
    RCF_WRAPPER* hard = u->create_hard_constraints();
    ASSERT_NE(hard, nullptr);
    EXPECT_NE(hard, current);
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), current);
    EXPECT_EQ(u->create_hard_constraints(), hard);
    EXPECT_EQ(u->get_hard_constraints(), hard);
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), current);
    EXPECT_EQ(journal_with_prefixes({"rcf_drl_"}),
              (LINES{"rcf_drl_rcf_wrapper_factory()", "rcf_drl_set_rcf_wrapper_ptr(RCF_WRAPPER)"}));

    u->destroy_hard_constraints();
    EXPECT_EQ(u->get_hard_constraints(), nullptr);
    u->destroy_hard_constraints();
    EXPECT_EQ(journal_with_prefixes({"rcf_drl_rcf_wrapper_delete"}), LINES{"rcf_drl_rcf_wrapper_delete(RCF_WRAPPER)"});
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), current);

    // A fresh instance after destruction, with no constraints yet.
    u->create_hard_constraints();
    KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
    EXPECT_EQ(KORVA_TRZ_DYNAMIC_RCF_UTILITY::get_instance()->get_hard_constraints(), nullptr);
    KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
    rcf_drl_rcf_wrapper_delete(current);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

// ---- through the flow's start-up, check-and-report and shutdown ------------------------------

class KorvaPeripheryUtilInTheFlow : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        if (FITCC_ENV::s_env) korva_shutdown_fitter();
        m_t.reset();
        HOST::rdb_reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    void load(DEV_FAMILY_ENUM family)
    {
        m_t.reset();
        m_t.reset(new T_ENV(T_ENV::small_part(family), T_ENV::small_design, {}, false));
        HOST::journal_clear();
    }
    std::unique_ptr<T_ENV> m_t;
};

TEST_F(KorvaPeripheryUtilInTheFlow, StartUpShutdownAndStartUpAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        load(DEV_FAMILY_SELVANECREST);
        ASSERT_TRUE(korva_initialize_fitter(m_t->cmp()));
        PFLOW_ENV* pflow = PFLOW_ENV::get();
        EXPECT_NE(pflow->get_dynamic_router_constraints(), nullptr);
        EXPECT_NE(pflow->get_mac_merge_estimator(), nullptr);
        EXPECT_NE(pflow->get_ram_estimator(), nullptr);
        ASSERT_NE(FITCC_PERIPHERY_FLOW::get_current(), nullptr);
        EXPECT_EQ(FITCC_PERIPHERY_FLOW::get_current()->get_interface_kind(), "KORVA_PERIPHERY_PLACEMENT_UTIL");
        HOST::journal_clear();
        korva_shutdown_fitter();
        EXPECT_EQ(journal_with_prefixes({"fsac_uninit_ram_estimator", "rcf_drl_rcf_wrapper_delete"}),
                  (LINES{"fsac_uninit_ram_estimator()", "rcf_drl_rcf_wrapper_delete(RCF_WRAPPER)"}));
        EXPECT_EQ(pflow->get_dynamic_router_constraints(), nullptr);
        EXPECT_EQ(pflow->get_mac_merge_estimator(), nullptr);
        EXPECT_EQ(pflow->get_ram_estimator(), nullptr);
        EXPECT_EQ(FITCC_PERIPHERY_FLOW::get_current(), nullptr);
        EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    }
}

// Check-and-report flushes the utility's netlist-modification table first:
// its rows are in the fitter report.
TEST_F(KorvaPeripheryUtilInTheFlow, CheckAndReportFlushesTheModificationTable)
{
    load(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(korva_initialize_fitter(m_t->cmp()));
    FITCC_PERIPHERY_FLOW* flow = FITCC_PERIPHERY_FLOW::get_current();
    ASSERT_NE(flow, nullptr);
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    flow->get_atom_mod_table()->add_netlist_modification(
        FITCC_RDB_NETLIST_MOD(r->get_instance_name(), r->get_atom_type(), FITCC_RDB_ACTION_PLACED_NOT_ROUTED, 12, 6));
    EXPECT_TRUE(report_rows(m_t->cmp()).empty());
    HOST::journal_clear();
    korva_check_and_report(false, false);
    const LINES calls = HOST::journal_lines();
    const auto flush = std::find(calls.begin(), calls.end(),
                                 "FITCC_PERIPHERY_FLOW::flush_atom_mod_report(KORVA_PERIPHERY_PLACEMENT_UTIL)");
    ASSERT_NE(flush, calls.end());
    EXPECT_EQ(std::find(calls.begin(), flush, "GEN_PROFILE_BINS::open_with_tag(KORVA, check_and_report, 2147483647, null)"),
              flush)
        << "flushed before the checks";
    const std::vector<std::vector<std::string>> rows = report_rows(m_t->cmp());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "r");
    EXPECT_EQ(rows[0][2], "Placed but Not Routed");
}

// ---- the estimators as the host's periphery flow asks them ----------------------------------

class KorvaPeripheryEstimators : public OPERATION_TEST {
protected:
    void TearDown() override
    {
        m_util.reset();
        OPERATION_TEST::TearDown();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
    void install() { m_util = std::make_unique<KORVA_PERIPHERY_PLACEMENT_UTIL>(); }
    std::unique_ptr<KORVA_PERIPHERY_PLACEMENT_UTIL> m_util;
};

// The shared design's two multipliers may share one site on every family;
// a don't-touch mark on one of them forbids the merge.
TEST_F(KorvaPeripheryEstimators, Mul2NeedsOneDspBlockUnlessOneMultiplierIsDontTouch)
{
    SKIP_WITHOUT_DESIGNS();
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST}) {
        SCOPED_TRACE(family_name(family));
        m_util.reset();
        m_env.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), T_ENV::FROM_FILE{TEST::design_path("mul2.json")});
        install();
        std::list<CDB_ATOM_NODE*> macs;
        for (CDB_ATOM_NODE* a : env()->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_mac()) macs.push_back(a);
        ASSERT_EQ(macs.size(), 2u);
        EXPECT_EQ(PFLOW_ENV::get()->estimate_mac_count(macs), 1);
        CDB_ATOM_MUTATOR::set_bit(macs.back(), CDB_BIT_DONT_TOUCH, true);
        EXPECT_EQ(PFLOW_ENV::get()->estimate_mac_count(macs), 2);
    }
}

// A RAM needs its words times its bits per word of the part's RAM sites.
TEST_F(KorvaPeripheryEstimators, RamSitesFromDepthAndWidth)
{
    struct RAM {
        const char* name;
        int address_bits, width;
    };
    const std::vector<RAM> rams = {{"full", 10, 32}, {"half", 9, 32}, {"narrow", 10, 7}, {"deep", 10, 17},
                                   {"tiny", 0, 1},   {"unused", 0, 0}};
    make(DEV_FAMILY_GORSEL, [&](B& b) {
        T_ENV::small_design(b);
        for (const RAM& r : rams) {
            CDB_ATOM_NODE* m = b.atom("ram", r.name);
            drive(b, m, DB_IPORT_PORTAADDR, std::string(r.name) + "_a", r.address_bits);
            drive(b, m, DB_IPORT_PORTADATAIN, std::string(r.name) + "_d", r.width);
            observe(b, m, DB_OPORT_DATAOUT, std::string(r.name) + "_q", r.width);
        }
        b.atom("lutram", "small");
    });
    const DEV_ELEMENT_DESC* site =
        DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_RAM);
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(site->is_valid_int_enum(HOST::DEV_ELEMENT_INT_RAM_BITS));
    const int64_t bits = site->get_int_data(HOST::DEV_ELEMENT_INT_RAM_BITS);
    ASSERT_GT(bits, 0);
    install();
    std::list<CDB_ATOM_NODE*> all = {T_ENV::atom("small"), T_ENV::atom("l")};
    int expected = 0;
    for (const RAM& r : rams) {
        const int64_t need = std::max<int64_t>(1, ((int64_t(1) << r.address_bits) * r.width + bits - 1) / bits);
        EXPECT_EQ(PFLOW_ENV::get()->estimate_num_rams({T_ENV::atom(r.name)}), need) << r.name;
        expected += static_cast<int>(need);
        all.push_back(T_ENV::atom(r.name));
    }
    EXPECT_EQ(PFLOW_ENV::get()->estimate_num_rams(all), expected);
    // Contents deeper than the address bits in use count with their words.
    CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(T_ENV::atom("tiny")), std::vector<uint64_t>(2 * bits, 0));
    EXPECT_EQ(PFLOW_ENV::get()->estimate_num_rams({T_ENV::atom("tiny")}), 2);
}

// The host's periphery pre-placement asks about each IO bank's group that
// ties DSP blocks to its pins and refuses the bank's clock sector when it
// has fewer DSP sites than the group needs.
TEST_F(KorvaPeripheryEstimators, PeripheryFlowRefusesARegionWithTooFewSites)
{
    // A medium part: its clock sectors hold fewer DSP sites than the die.
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_parts_of(DEV_FAMILY_GORSEL).at(1);
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    const DYGR_CLOCK_REGION_INFO* regions = place.get_clock_region_info();
    ASSERT_NE(regions, nullptr);
    auto sector_of = [&](uint32_t gid) {
        const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
        return regions->get_sector_of(b->get_x(), b->get_y());
    };
    auto sites_in_sector = [&](DEV_ELEMENT_ENUM kind, int sector) {
        int n = 0;
        for (uint32_t gid : place.get_gids_of_type(kind)) n += sector_of(gid) == sector;
        return n;
    };
    const int die_dsps = static_cast<int>(place.get_gids_of_type(DEV_ELEMENT_DSP).size());
    // The pads of each bank; the bank used is the first whose sector has
    // some DSP sites but fewer than the die.
    std::map<std::string, std::vector<uint32_t>> banks;
    for (uint32_t gid : place.get_gids_of_type(DEV_ELEMENT_IO_PAD)) {
        HOST::CCLK_GROUP g;
        if (HOST::cclk_group_of_site(gid, g)) banks[g.name].push_back(gid);
    }
    std::string bank, other_bank;
    uint32_t pad_a = 0, pad_b = 0;
    for (const auto& [name, pads] : banks) {
        const int n = sites_in_sector(DEV_ELEMENT_DSP, sector_of(pads[0]));
        if (bank.empty() && n > 0 && n + 1 <= die_dsps) {
            bank = name;
            pad_a = pads[0];
        } else if (other_bank.empty()) {
            other_bank = name;
            pad_b = pads[0];
        }
    }
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(other_bank.empty());
    const int sector = sector_of(pad_a);
    const int sector_dsps = sites_in_sector(DEV_ELEMENT_DSP, sector);
    const int sector_rams = sites_in_sector(DEV_ELEMENT_RAM, sector);
    const std::string sector_name = regions->m_sectors[static_cast<std::size_t>(sector)].get_name();
    const std::vector<HOST::DESIGN_ASSIGNMENT> locations = {{"a", "NODE_LOCATION", die->get_gid_name(pad_a)},
                                                            {"b", "NODE_LOCATION", die->get_gid_name(pad_b)}};
    ASSERT_LT(sector_dsps + 1, die_dsps) << "the die must have room the sector has not";

    for (int macs : {sector_dsps, sector_dsps + 1}) {
        SCOPED_TRACE(std::to_string(macs) + " MACs, " + std::to_string(sector_dsps) + " DSP sites in the sector");
        m_util.reset();
        m_env.reset();
        m_env = std::make_unique<T_ENV>(part, [&](B& b) {
            CDB_ATOM_NODE* a = b.input("a");
            CDB_ATOM_NODE* ibuf_a = HOST::cdb_find_atom_by_name(b.netlist(), "a~ibuf");
            CDB_ATOM_OTERM* from_a = ibuf_a ? b.out(ibuf_a) : b.out(a);
            // MACs no two of which may share a site, each fed by pin a.
            for (int k = 0; k < macs; ++k) {
                const std::string name = "m" + std::to_string(k);
                CDB_ATOM_NODE* m = on_clocks(b, plain_mac(b, name, 0, 1, 0, 1), "g" + std::to_string(k), from_a);
                b.connect(from_a, m->get_input_term_by_type(DB_IPORT_MAC_AX, 0));
            }
            // A RAM of 1024 words of 32 bits (two sites) addressed from pin a.
            CDB_ATOM_NODE* ram = b.atom("ram", "mem");
            b.connect(from_a, ram->get_input_term_by_type(DB_IPORT_PORTAADDR, 0));
            for (int k = 1; k < 10; ++k)
                b.connect(pin(b, "mem_a[" + std::to_string(k) + "]"),
                          ram->get_input_term_by_type(DB_IPORT_PORTAADDR, static_cast<uint16_t>(k)));
            drive(b, ram, DB_IPORT_PORTADATAIN, "mem_d", 32);
            // A pin of another bank with only logic behind it.
            b.output("q", b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("b"))})));
        },
                                        locations);
        clear_records();
        install();
        HOST::journal_clear();
        EXPECT_TRUE(PCC_PERIPH_FLOW::pre_regpack());
        const std::string group = "PCC_PERIPH_FLOW::group(" + bank + ", ";
        LINES want;
        const LINES got = journal_with_prefixes({"PCC_PERIPH_FLOW::"});
        ASSERT_FALSE(got.empty());
        // The pad, its input buffer, the MACs and the RAM.
        EXPECT_EQ(got[0], group + std::to_string(macs + 3) + ", " + std::to_string(macs) + ", 2)");
        if (macs <= sector_dsps) {
            want = {got[0], "PCC_PERIPH_FLOW::place_group(" + bank + ", " + sector_name + ")",
                    "PCC_PERIPH_FLOW::pre_regpack(true)"};
        } else {
            want = {got[0],
                    "PCC_PERIPH_FLOW::refuse_region(" + bank + ", " + sector_name + ", " + std::to_string(sector_dsps) +
                        ", " + std::to_string(sector_rams) + ")",
                    "PCC_PERIPH_FLOW::place_group(" + bank + ", die)", "PCC_PERIPH_FLOW::pre_regpack(true)"};
        }
        EXPECT_EQ(got, want);
        // The other bank's group ties no DSP or RAM block: nobody asks.
        for (const std::string& l : got) EXPECT_EQ(l.find(other_bank), std::string::npos) << l;
    }

    // Without installed estimators nothing is asked.
    m_util.reset();
    HOST::journal_clear();
    EXPECT_TRUE(PCC_PERIPH_FLOW::pre_regpack());
    EXPECT_EQ(journal_with_prefixes({"PCC_PERIPH_FLOW::"}), LINES{"PCC_PERIPH_FLOW::pre_regpack(true)"});
}

} // namespace
