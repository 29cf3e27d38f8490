// The chip-model bundle: its level queries and port-map database are
// journaled and open to fault injection, so the flow's decisions on them
// can be steered from a test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dbcm_bundle.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

} // namespace

TEST(DbcmBundle, LevelQueryIsJournaledAndFlippable)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    ASSERT_NE(bundle, nullptr);
    HOST::journal_clear();
    EXPECT_TRUE(bundle->has_reached_level(DBCM_LEVEL_LOADED));
    HOST::fault_inject("DBCM_BUNDLE::has_reached_level");
    EXPECT_FALSE(bundle->has_reached_level(DBCM_LEVEL_LOADED));
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"DBCM_BUNDLE::has_reached_level"}),
              (std::vector<std::string>{"DBCM_BUNDLE::has_reached_level(32, true)",
                                        "DBCM_BUNDLE::has_reached_level(32, false)"}));
}

TEST(DbcmBundle, PortMapDatabaseIsJournaledAndCanBeMissing)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    ASSERT_NE(bundle, nullptr);
    HOST::journal_clear();
    EXPECT_NE(bundle->get_port_map_db(), nullptr);
    HOST::fault_inject("DBCM_BUNDLE::get_port_map_db");
    EXPECT_EQ(bundle->get_port_map_db(), nullptr);
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"DBCM_BUNDLE::get_port_map_db"}),
              (std::vector<std::string>{"DBCM_BUNDLE::get_port_map_db(true)", "DBCM_BUNDLE::get_port_map_db(true)"}));
}
