// The two run-time libraries load by name through the host's loader, and
// their factories make objects that work and are freed again.
#include <gtest/gtest.h>
#include <unistd.h>
#include <array>
#include <memory>
#include <string>
#include <vector>
#include "amm_atom_mod_utility.h"
#include "brelm_fitter_api.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "rtm_utility.h"
#include "thr_drl.h"

namespace {

class FitccRtlib : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* lib : {"libfitter_brelm.so", "libmesk_rtm.so"})
            ASSERT_EQ(::access((HOST::drl_library_folder() + "/" + lib).c_str(), R_OK), 0)
                << "build the run-time library " << lib << " before this test";
        HOST::journal_clear();
    }
    HOST::FITCC_TEST_ENV t{HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL)};
};

template <class F> F find(THR_DRL_HANDLE lib, const char* name)
{
    return reinterpret_cast<F>(thr_drl_find_function(lib, name));
}

// The caller's side of the retimer binding, as the flow builds it.
class TEST_RTM_ENV : public RTM_ENV {
public:
    explicit TEST_RTM_ENV(FITCC_ENV* env) : m_env(env) {}
    ~TEST_RTM_ENV() override { delete m_amu; }
    CMP_FACADE* get_cmp_facade() override { return m_env->get_cmp(); }
    CDB_ATOM_NETLIST* get_atom_netlist() override { return m_netlist; }
    AMM_ATOM_MOD_UTILITY* get_atom_mod_utility() override { return m_amu; }
    bool get_bool_data(BOOL_DATA code) const override { return m_flags.at(code); }
    bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2) override
    {
        return m_env->get_design()->copy_atom_location_constraints(from, to, b1, b2);
    }
    void fill()
    {
        m_netlist = m_env->get_atom_netlist();
        m_amu = m_env->create_atom_mod_utility_for_algorithm(7, nullptr);
    }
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
    t.env()->set_fitcc_device_factory_fn(fsac_device_factory_fn);
    EXPECT_TRUE(api->is_environment_complete());
    EXPECT_TRUE(FMAIN_ENV::has_allocated_interface_objects()) << "the fitter API counts until it is freed";
    EXPECT_EQ(factory(nullptr), nullptr);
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

    TEST_RTM_ENV env(t.env());
    std::unique_ptr<RTM_UTILITY> rtm(factory(&env));
    ASSERT_NE(rtm, nullptr);
    EXPECT_FALSE(rtm->retime()) << "nothing to retime without a netlist";

    env.fill();
    const size_t atoms = t.env()->get_atom_netlist()->size(CDB_TRAVERSE::FLATTEN);
    const uint64_t cookie = t.env()->get_atom_netlist()->get_cookie();
    struct ROW {
        std::array<bool, 3> flags;
        const char* shown;
    };
    const ROW rows[] = {{{{false, false, false}}, "false, false, false"},
                        {{{true, false, false}}, "true, false, false"},
                        {{{false, true, false}}, "false, true, false"},
                        {{{false, false, true}}, "false, false, true"}};
    for (const ROW& r : rows) {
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
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0], TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 0));
    EXPECT_EQ(models[1], TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 1));
    rtm.reset();
    EXPECT_TRUE(thr_drl_unload(lib));
}
