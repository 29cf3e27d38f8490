// The placement database: built from the atoms' locations, reset while
// partition contents change, updated from the netlist then in place.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "place_db.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

TEST(PlaceDb, UpdateReadsTheNetlistInUseAndResetEmptiesIt)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const std::vector<uint32_t>& luts = die.get_place_info()->get_gids_of_type(DEV_ELEMENT_LCELL_COMB);
    CDB_ATOM_NODE* l = T_ENV::atom("l");
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    CDB_ATOM_MUTATOR::set_location(l, DEV_ELEMENT_LCELL_COMB, luts.at(5));
    // Drops what the setup logged, so the list compared below starts at the first is_initted call.
    // That query is logged too: another one before the comparison changes the expected list.
    HOST::journal_clear();

    EXPECT_FALSE(PLACE_DB::is_initted());
    PLACE_DB* db = PLACE_DB::get();
    db->update(true);
    EXPECT_TRUE(PLACE_DB::is_initted());
    EXPECT_EQ(db->get_num_placed_atoms(), 1u);
    EXPECT_EQ(db->get_location_of(l->get_id()), luts.at(5));
    // r was given no location, so it reads as the all-ones id, which means unplaced.
    EXPECT_EQ(db->get_location_of(r->get_id()), 0xFFFFFFFFu);
    EXPECT_EQ(db->get_atom_ids_at(luts.at(5)), std::vector<uint32_t>{l->get_id()});
    EXPECT_EQ(YHD_ROOT::get()->get_design("")->get_state().get_chip_db_entry()->get_placement(), db);

    // A change of placement shows after the next update only.
    CDB_ATOM_MUTATOR::set_location(l, 0, 0xFFFFFFFFu);
    // The atom has already lost its site, yet the database still answers with the one it read at
    // the last update.
    EXPECT_EQ(db->get_location_of(l->get_id()), luts.at(5));
    PLACE_DB::reset();
    EXPECT_FALSE(PLACE_DB::is_initted());
    EXPECT_EQ(db->get_num_placed_atoms(), 0u);
    // This update finds l unplaced, so its journal line ends in 0, where the first update, with l
    // placed, ended in 1.
    db->update(false);
    EXPECT_EQ(db->get_location_of(l->get_id()), 0xFFFFFFFFu);
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"PLACE_DB::is_initted(false)", "PLACE_DB::update(true, 1)", "PLACE_DB::is_initted(true)",
                                        "PLACE_DB::reset()", "PLACE_DB::is_initted(false)", "PLACE_DB::update(false, 0)"}));

    // The database goes with the design it describes.
    CDB_ATOM_MUTATOR::set_location(l, DEV_ELEMENT_LCELL_COMB, luts.at(5));
    // Fills the database again, so that the zero count after the design reset shows a real
    // emptying.
    db->update(true);
    ASSERT_EQ(db->get_num_placed_atoms(), 1u);
    HOST::yhd_reset();
    EXPECT_FALSE(PLACE_DB::is_initted());
    // The pointer from the first get is still used here: the design reset must empty the object
    // and leave it usable.
    EXPECT_EQ(db->get_num_placed_atoms(), 0u);
    EXPECT_EQ(db->get_location_of(l->get_id()), 0xFFFFFFFFu);
}

} // namespace
