// A real synthesized CPU core fitted through the expert's engine calls on
// the medium part: placement, then routing, each in its own engine flow,
// checked by the independent placement and routing checkers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cdb_chip_db_entry.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc/trz_facade_host.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "yhd/yhd_host.h"

namespace {

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

size_t atom_count(const CDB_ATOM_NETLIST& n)
{
    size_t count = 0;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN)) count += a != nullptr;
    return count;
}

TEST(KorvaTrzRealDesign, Picorv32IsPlacedLegallyAndRoutedWithNoSharedElement)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string path = TEST::design_path("picorv32.json");
    if (path.empty()) GTEST_SKIP() << TEST::designs_skip_reason("picorv32.json");

    // The default placement effort: a lighter anneal leaves this design too
    // congested for the router to converge.
    std::string error;
    ASSERT_TRUE(HOST::load_design(path, error)) << error;
    const std::string out = testing::TempDir() + "korva_trz_real_design_out";
    HOST::gen_set_project_output_directory(out);
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part(); // the medium part
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    auto cmp = std::make_unique<CMP_FACADE>(part);
    auto env = std::make_unique<FITCC_ENV>(cmp.get(), 0, fsac_device_factory_fn);
    auto trz = std::make_unique<TRZ_FACADE>();
    FMAIN_ENV::set_trz20k_facade(trz.get());
    KORVA_EXPERT* expert = KORVA_EXPERT::create(cmp.get(), env.get());

    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const size_t atoms = atom_count(netlist);
    ASSERT_GT(atoms, 1000u);
    HOST::journal_clear();

    EXPECT_TRUE(expert->run_trz(true, false, false, false, BSYN_FLOW_PLACE));
    const DYGR_DIE_INFO& die = *env->get_device()->get_die_info();
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");

    EXPECT_TRUE(expert->run_trz(false, true, false, false, BSYN_FLOW_ROUTE));
    const CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    ASSERT_TRUE(entry->has_routing_information());
    EXPECT_EQ(joined(HOST::check_routing(netlist, *entry->get_routing(), die)), "");

    // Nothing lost on the way, and each step ran in its own closed flow.
    EXPECT_EQ(atom_count(netlist), atoms);
    EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::place", "TRZ_FACADE::route",
                                      "TRZ_FACADE::end_flow"}),
              (std::vector<std::string>{"TRZ_FACADE::begin_flow(64)", "TRZ_FACADE::place()",
                                        "TRZ_FACADE::end_flow(64)", "TRZ_FACADE::begin_flow(32)",
                                        "TRZ_FACADE::route()", "TRZ_FACADE::end_flow(32)"}));
    EXPECT_TRUE(HOST::trz_open_flows().empty());

    KORVA_EXPERT::destroy();
    trz.reset();
    env.reset();
    cmp.reset();
    HOST::yhd_reset();
    HOST::clear_current_design();
}

} // namespace
