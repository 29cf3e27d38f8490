// Timing of the real synthesized designs with a random legal placement:
// every register-to-register path gets a finite setup and hold slack at
// both corners.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "cdb/cdb_design_file.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"

namespace {

// The atoms to place, grouped by the element kind they need.
std::map<DEV_ELEMENT_ENUM, std::vector<CDB_ATOM_NODE*>> atoms_by_kind(CDB_ATOM_NETLIST& nl)
{
    // The ordered map fixes the sequence of kinds, and with it which random numbers each kind's
    // shuffle draws later.
    std::map<DEV_ELEMENT_ENUM, std::vector<CDB_ATOM_NODE*>> out;
    for (CDB_ATOM_NODE* a : nl.nodes(CDB_TRAVERSE::FLATTEN))
        if (!a->is_hierarchical() && a->get_default_dev_element() != DEV_ELEMENT_INVALID)
            out[a->get_default_dev_element()].push_back(a);
    return out;
}

// The smallest part with a site for every atom.
DEV_PART_ENUM part_that_fits(const std::map<DEV_ELEMENT_ENUM, std::vector<CDB_ATOM_NODE*>>& need)
{
    // The first part that fits is returned, so the answer depends on the order of get_parts().
    for (DEV_PART_ENUM part : DEV_PART_MANAGER::get_parts()) {
        const DEV_DEVICE* dev = DMGR_UTILITY::get_device(part);
        if (!dev) continue;
        bool fits = true;
        // One kind that falls short rules the part out: 6 atoms need at least 6 sites of their own
        // kind, whatever is free elsewhere.
        for (const auto& kv : need)
            fits = fits && dev->get_die_info()->get_place_info()->get_gids_of_type(kv.first).size() >= kv.second.size();
        if (fits) return part;
    }
    // Doubles as the answer for "nothing fits", which the test checks before it creates a device.
    return DEV_PART_GENERIC;
}

class TdbDesign : public ::testing::TestWithParam<const char*> {};

// Places one design at random, analyses it, then checks each register input at each corner. The
// parameter is the design's file name.
TEST_P(TdbDesign, RandomPlacementGivesFiniteSlackOnEveryRegisterPath)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path(GetParam()), design, error)) << error;
    auto need = atoms_by_kind(*design.netlist);
    const DEV_PART_ENUM part = part_that_fits(need);
    ASSERT_NE(part, DEV_PART_GENERIC) << "no part holds " << GetParam();
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();

    // The fixed seed repeats the same placement from run to run with a given standard library.
    std::mt19937 rng(12345);
    for (auto& kv : need) {
        std::vector<uint32_t> sites = dev->get_die_info()->get_place_info()->get_gids_of_type(kv.first);
        std::shuffle(sites.begin(), sites.end(), rng);
        // Each atom takes its own entry of the shuffled list, so atoms of a kind do not share one.
        // The index stays in range because the part was chosen to have enough sites.
        for (size_t i = 0; i < kv.second.size(); ++i) CDB_ATOM_MUTATOR::set_location(kv.second[i], kv.first, sites[i]);
    }

    // The reset drops what the previous design left, and the build comes after the placement so
    // that the analysis works on placed atoms.
    TDB_MANAGER::get().reset();
    TDB_BUILD_INPUT in;
    in.netlist = design.netlist.get();
    in.device = dev;
    const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
    ASSERT_NE(nl, nullptr);
    ASSERT_TRUE(sta_full_update_timing(true));
    EXPECT_FALSE(nl->get_clocks().empty());

    // A register path ends at a register input whose data a clock launched.
    int paths = 0;
    for (int32_t id = 0; id < nl->get_node_count(); ++id) {
        const TDB_NODE* n = nl->get_node(id);
        if (!n || !n->is_register_input()) continue;
        // Corners count separately: 10 launched inputs at two corners add 20 to paths.
        for (const auto& c : nl->get_corner_manager()->get_corners()) {
            bool launched = false;
            int64_t arrival;
            // One launching clock is enough. The arrival value itself is not used, only whether
            // there is one; inputs without any are skipped, as no finite slack is asked of them.
            for (size_t k = 0; k < nl->get_clocks().size(); ++k)
                launched = launched || sta_get_node_arrival(n, static_cast<int>(k), true, arrival, c.get());
            if (!launched) continue;
            ++paths;
            const int32_t s = sta_get_node_setup_slack(n, c.get());
            const int32_t h = sta_get_node_hold_slack(n, c.get());
            std::string name;
            n->get_string_name(nl, name, 1);
            EXPECT_NE(s, TDB_SLACK_UNCONSTRAINED) << name;
            EXPECT_NE(h, TDB_SLACK_UNCONSTRAINED) << name;
            // The bounds catch absurdly large values that differ from the unconstrained marker.
            EXPECT_GT(s, -10000000) << name;
            EXPECT_LT(s, 10000000) << name;
            EXPECT_GT(h, -10000000) << name;
            EXPECT_LT(h, 10000000) << name;
        }
    }
    // Without this, a design in which no input was launched would pass with nothing checked.
    EXPECT_GT(paths, 0);
    EXPECT_TRUE(sta_get_loop_nodes().empty());
}

INSTANTIATE_TEST_SUITE_P(Designs, TdbDesign,
                         ::testing::Values("crc32.json", "sddac.json", "cic5.json", "mul2.json", "picorv32.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may not contain a dot, so "crc32.json" becomes "crc32".
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
