// The two run-time libraries load by name through the host's loader, and
// their factories make objects that work and are freed again.
#include <gtest/gtest.h>
#include <unistd.h>
#include <array>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "amm_atom_mod_utility.h"
#include "cdb_re_routing_sys.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "rdb_report_sys.h"
#include "tdc_taint_manager.h"
#include "brelm_fitter_api.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "rtm_utility.h"
#include "thr_drl.h"

namespace {

// Each test gets a fresh fitter environment on a small part with the builder's default design. The
// member t is constructed before SetUp runs and outlives the test body, so library objects made in
// the body can refer to it until they are freed.
class FitccRtlib : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Looks for the files before any test loads them, so a library that was not built stops
        // the test with a plain message rather than a loader error.
        for (const char* lib : {"libfitter_brelm.so", "libmesk_rtm.so"})
            ASSERT_EQ(::access((HOST::drl_library_folder() + "/" + lib).c_str(), R_OK), 0)
                << "build the run-time library " << lib << " before this test";
        // Drops whatever building the environment journalled; the exact journal comparisons below
        // then see the test's own calls only.
        HOST::journal_clear();
    }
    HOST::FITCC_TEST_ENV t{HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL)};
};

// Nothing checks that F matches the function behind the name: a wrong type compiles and fails only
// when called. Callers should test the result for null before using it.
template <class F> F find(THR_DRL_HANDLE lib, const char* name)
{
    return reinterpret_cast<F>(thr_drl_find_function(lib, name));
}

// The caller's side of the retimer binding, as the flow builds it.
class TEST_RTM_ENV : public RTM_ENV {
public:
    // The environment is borrowed and must outlive this object. The netlist and the modification
    // utility stay null until fill(), which lets a test show the retimer an environment without a
    // netlist.
    explicit TEST_RTM_ENV(FITCC_ENV* env) : m_env(env) {}
    ~TEST_RTM_ENV() override { delete m_amu; }
    CMP_FACADE* get_cmp_facade() override { return m_env->get_cmp(); }
    CDB_ATOM_NETLIST* get_atom_netlist() override { return m_netlist; }
    AMM_ATOM_MOD_UTILITY* get_atom_mod_utility() override { return m_amu; }
    // at() throws std::out_of_range for a code beyond the array instead of reading past it.
    bool get_bool_data(BOOL_DATA code) const override { return m_flags.at(code); }
    bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2) override
    {
        return m_env->get_design()->copy_atom_location_constraints(from, to, b1, b2);
    }
    // Both pointers come from the fitter environment but are owned differently: the netlist stays
    // with the environment, while the utility made here belongs to this object and is deleted in
    // its destructor.
    void fill()
    {
        m_netlist = m_env->get_atom_netlist();
        m_amu = m_env->create_atom_mod_utility_for_algorithm(7, nullptr);
    }
    // Public, so that a test can change the flags between two calls on the same retimer.
    std::array<bool, RTM_ENV::NUM_BOOL_DATA> m_flags{{false, false, false}};

private:
    FITCC_ENV* m_env;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    AMM_ATOM_MOD_UTILITY* m_amu = nullptr;
};

} // namespace

TEST_F(FitccRtlib, FitterApiLibraryMakesAndFreesItsObject)
{
    THR_DRL_HANDLE lib = thr_drl_load("fitter_brelm");
    ASSERT_NE(lib, nullptr) << thr_drl_get_error();
    auto factory = find<BRELM_FITCC_FACTORY_FN>(lib, "brelm_fitcc_factory");
    auto deleter = find<BRELM_DELETE_FN>(lib, "brelm_delete_brelm");
    ASSERT_NE(factory, nullptr) << thr_drl_get_error();
    ASSERT_NE(deleter, nullptr) << thr_drl_get_error();

    BRELM_FITTER_API* api = factory(t.env());
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->get_env(), t.env());
    EXPECT_EQ(api->get_version(), "brelm 1.0");
    // Without a device the environment is not complete.
    t.env()->set_fitcc_device_factory_fn(nullptr);
    EXPECT_FALSE(api->is_environment_complete());
    // The same object turns complete again once the factory is back, so completeness is worked out
    // at each call and not kept from construction.
    t.env()->set_fitcc_device_factory_fn(fsac_device_factory_fn);
    EXPECT_TRUE(api->is_environment_complete());
    EXPECT_TRUE(FMAIN_ENV::has_allocated_interface_objects()) << "the fitter API counts until it is freed";
    // A null environment gives no object, but the call is journalled all the same, as the list at
    // the end shows.
    EXPECT_EQ(factory(nullptr), nullptr);
    // The object goes back through the library's own delete function, and before the unload, since
    // its code lives in the library.
    deleter(api);
    deleter(nullptr);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_TRUE(thr_drl_unload(lib));
    EXPECT_EQ(HOST::journal_filtered({"brelm_fitcc_factory", "brelm_delete_brelm"}),
              (std::vector<std::string>{"brelm_fitcc_factory(FITCC_ENV)", "brelm_fitcc_factory(null)",
                                        "brelm_delete_brelm(BRELM_FITTER_API)", "brelm_delete_brelm(null)"}));
}

TEST_F(FitccRtlib, RetimerReadsItsEnvironmentAndMovesNothing)
{
    THR_DRL_HANDLE lib = thr_drl_load("mesk_rtm");
    ASSERT_NE(lib, nullptr) << thr_drl_get_error();
    auto factory = find<RTM_UTILITY_FACTORY_FN>(lib, "rtm_utility_factory");
    ASSERT_NE(factory, nullptr) << thr_drl_get_error();
    EXPECT_EQ(factory(nullptr), nullptr);

    // Declared before the retimer, so that on an early return the retimer is destroyed first and
    // never outlives the environment it was given.
    TEST_RTM_ENV env(t.env());
    std::unique_ptr<RTM_UTILITY> rtm(factory(&env));
    ASSERT_NE(rtm, nullptr);
    // fill() has not run yet, so get_atom_netlist() gives null, and retime() answers false.
    EXPECT_FALSE(rtm->retime()) << "nothing to retime without a netlist";

    env.fill();
    // The count includes the atoms inside black boxes; it is the number expected in each journal
    // line below.
    const size_t atoms = t.env()->get_atom_netlist()->size(CDB_TRAVERSE::FLATTEN);
    const uint64_t cookie = t.env()->get_atom_netlist()->get_cookie();
    struct ROW {
        std::array<bool, 3> flags;
        const char* shown;
    };
    // Each flag is set alone once. Two flags read in swapped order would still pass with all
    // false, but not with these rows.
    const ROW rows[] = {{{{false, false, false}}, "false, false, false"},
                        {{{true, false, false}}, "true, false, false"},
                        {{{false, true, false}}, "false, true, false"},
                        {{{false, false, true}}, "false, false, true"}};
    for (const ROW& r : rows) {
        // The retimer was made before the flags change, so a matching journal line proves that
        // retime() reads them at each call.
        env.m_flags = r.flags;
        HOST::journal_clear();
        EXPECT_TRUE(rtm->retime()) << r.shown;
        EXPECT_EQ(HOST::journal_filtered({"RTM_UTILITY::retime"}),
                  std::vector<std::string>{std::string("RTM_UTILITY::retime(") + r.shown + ", " +
                                           std::to_string(atoms) + ", 0)"});
    }
    EXPECT_EQ(t.env()->get_atom_netlist()->get_cookie(), cookie) << "a retime that moves nothing changes nothing";
    HOST::fault_inject("RTM_UTILITY::retime");
    EXPECT_FALSE(rtm->retime());

    std::vector<TDB_TIMING_MODEL> models;
    rtm->get_timing_models(models);
    // One model for each index, 0 and 1, in that order, equal to the default models of the same
    // device.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0], TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 0));
    EXPECT_EQ(models[1], TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 1));
    // The retimer must go before the unload: its destructor is library code, and running it
    // afterwards would jump into unmapped memory.
    rtm.reset();
    EXPECT_TRUE(thr_drl_unload(lib));
}

// The engine's site work on the small design of a family-48 part: the
// register moves into no site and back out by the periphery port, the
// restriction report tells its state, and what the engine cannot do it
// answers false without changing anything.
TEST_F(FitccRtlib, RetimerEngineMovesRegistersIntoAndOutOfSites)
{
    THR_DRL_HANDLE lib = thr_drl_load("mesk_rtm");
    ASSERT_NE(lib, nullptr) << thr_drl_get_error();
    auto factory = find<RTM_UTILITY_FACTORY_FN>(lib, "rtm_utility_factory");
    TEST_RTM_ENV env(t.env());
    env.fill();
    std::unique_ptr<RTM_UTILITY> rtm(factory(&env));
    ASSERT_NE(rtm, nullptr);
    CDB_ATOM_NODE* r = HOST::FITCC_TEST_ENV::atom("r");
    CDB_ATOM_NODE* l = HOST::FITCC_TEST_ENV::atom("l");
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    // Starts from no tainted atoms, so that the taint on r checked below can only come from taking
    // it out of its place.
    taints->clear_tainted_atom_ids();

    // Only registers move; a list with anything else moves nothing.
    const uint64_t cookie = t.env()->get_atom_netlist()->get_cookie();
    // l is no register, so the whole list is refused and r stays put too; the unchanged cookie
    // shows that no part of the work was done.
    EXPECT_FALSE(rtm->depopulate_registers({r, l}, taints));
    EXPECT_EQ(t.env()->get_atom_netlist()->get_cookie(), cookie);
    EXPECT_TRUE(rtm->depopulate_registers({r}, taints));
    EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(r));
    EXPECT_FALSE(r->is_placed());
    EXPECT_TRUE(taints->is_tainted(r->get_id()));

    // Nothing is routed yet: no site of a net to put it on.
    std::vector<CDB_ATOM_NODE*> created;
    EXPECT_FALSE(rtm->repopulate(&created));
    EXPECT_TRUE(created.empty());

    RDB_TABLE_OBJECT table("Plexa-Register Restrictions");
    rtm->write_restriction_report(&table);
    ASSERT_EQ(table.get_num_rows(), 2u);
    EXPECT_EQ(table.get_row(1).get_element(1)->get_text(), "unplaced");

    // By periphery port: the free site nearest the port; a register without
    // a port is left where it is, and that is no failure.
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    // Any port would do for the test; the first of this element type is taken.
    const uint32_t port = *info.gids(DEV_ELEMENT_IO_RE).begin();
    // The empty map gives r no port. The call still answers true, so success alone does not mean
    // that a register was placed.
    EXPECT_TRUE(rtm->repopulate_periphery_transfers({r}, {}, {}, {}));
    EXPECT_FALSE(r->is_placed());
    EXPECT_TRUE(rtm->repopulate_periphery_transfers({r}, {{r, port}}, {}, {}));
    ASSERT_TRUE(r->is_placed());
    const uint32_t wire = info.get_tepi_route_gid(r->get_location_index());
    EXPECT_TRUE(info.is_tepi_capable(wire));
    // One 64-bit value holds both coordinates, x in the low 32 bits and y in the high ones:
    // 0x0000000300000005 is x 5, y 3.
    const int64_t at = info.get_location(port, 0);
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    // Distance in columns plus rows: from a port at (5, 3), a block at (7, 1) is 2 + 2 = 4 away.
    auto distance = [&](uint32_t site) {
        const DYGR_PLACE_BLOCK* b = place.get_place_block(site);
        return std::abs(b->get_x() - static_cast<int>(at & 0xFFFFFFFF)) + std::abs(b->get_y() - static_cast<int>(at >> 32));
    };
    // Compares the chosen site with all register sites that have a route id of this kind; the
    // others could not have been chosen. A site at equal distance is allowed, so the test does not
    // depend on how ties are broken.
    for (uint32_t s : place.get_gids_of_type(DEV_ELEMENT_FF)) {
        if (info.get_tepi_route_gid(s) != DEV_ILLEGAL_GLOBAL_ID) {
            EXPECT_GE(distance(s), distance(r->get_location_index())) << place.get_place_block(s)->get_name();
        }
    }

    // Emptied first, so that row 1 is sure to come from the report written next.
    table.clear_rows();
    rtm->write_restriction_report(&table);
    EXPECT_EQ(table.get_row(1).get_element(1)->get_text(), "placed");

    // The routing of a modifier with no route through a site gives no atom.
    CDB_RE_ROUTING routing;
    CDB_RE_ROUTING_MODIFIER modifier(routing, "test");
    EXPECT_TRUE(rtm->repopulate_uib_esram_c2p({r}, modifier).empty());

    // The early pass and the update preparation change nothing.
    const uint64_t before = t.env()->get_atom_netlist()->get_cookie();
    // The list goes in holding l and must come back empty: the early pass clears what the caller
    // left in it.
    std::vector<CDB_ATOM_NODE*> made{l};
    EXPECT_TRUE(rtm->early_retime(RTM_UTILITY::ITERM_SET(), RTM_UTILITY::ITERM_SET(), made));
    EXPECT_TRUE(made.empty());
    rtm->prepare_depopulation_update();
    EXPECT_EQ(t.env()->get_atom_netlist()->get_cookie(), before);
    HOST::fault_inject("RTM_UTILITY::early_retime");
    EXPECT_FALSE(rtm->early_retime(RTM_UTILITY::ITERM_SET(), RTM_UTILITY::ITERM_SET(), made));

    // Calls that fail are journalled like the others: the refused list of two registers-to-move
    // stands first as depopulate_registers(2). The two periphery calls read the same although only
    // the second placed r.
    EXPECT_EQ(HOST::journal_filtered({"RTM_UTILITY::depopulate_registers", "RTM_UTILITY::repopulate",
                                      "RTM_UTILITY::prepare_depopulation_update", "RTM_UTILITY::write_restriction_report",
                                      "RTM_UTILITY::repopulate_periphery_transfers", "RTM_UTILITY::repopulate_uib_esram_c2p"}),
              (std::vector<std::string>{"RTM_UTILITY::depopulate_registers(2)", "RTM_UTILITY::depopulate_registers(1)",
                                        "RTM_UTILITY::repopulate(1, 0)", "RTM_UTILITY::write_restriction_report(table, 1)",
                                        "RTM_UTILITY::repopulate_periphery_transfers(1, 0)",
                                        "RTM_UTILITY::repopulate_periphery_transfers(1, 0)",
                                        "RTM_UTILITY::write_restriction_report(table, 1)",
                                        "RTM_UTILITY::repopulate_uib_esram_c2p(1, 0)",
                                        "RTM_UTILITY::prepare_depopulation_update()"}));
    rtm.reset();
    EXPECT_TRUE(thr_drl_unload(lib));
}

// The fit has a retimer where the device has pipeline-register sites.
TEST(FitccRetimerEnvironment, OnlyDevicesWithPipelineRegisterSitesHaveOne)
{
    for (DEV_FAMILY_ENUM f : {DEV_FAMILY_GORSEL, DEV_FAMILY_VINTREL}) {
        HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(f));
        RTM_ENV* rtm = t.env()->get_rtm_env();
        EXPECT_EQ(rtm != nullptr, f == DEV_FAMILY_GORSEL) << f;
        // A family without a retimer is done here; the checks below need a real environment.
        if (!rtm) continue;
        EXPECT_EQ(rtm, t.env()->get_rtm_env()) << "one environment for the fit";
        EXPECT_EQ(rtm->get_atom_netlist(), t.env()->get_atom_netlist());
        EXPECT_EQ(rtm->get_cmp_facade(), t.cmp());
        // The environment has already been handed out by now, and the injected fault still makes
        // the call answer null.
        HOST::fault_inject("FITCC_ENV::get_rtm_env");
        EXPECT_EQ(t.env()->get_rtm_env(), nullptr);
        // Cleared before the setting is turned off, so that the next null can only be due to the
        // setting.
        HOST::fault_clear();
        cfg_set_off("host_plexa_retimer");
        EXPECT_EQ(t.env()->get_rtm_env(), nullptr) << "the retimer is off";
        // Settings outlive the loop's environment, so they are put back for the next family and
        // for later tests.
        HOST::cfg_reset();
    }
}
