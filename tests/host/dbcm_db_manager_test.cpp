// The chip-model managers and the device loader: managers by name, chips
// made once per part and manager, and a bundle installed around a made
// chip that answers while its die is current.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dbcm_bundle.h"
#include "dbcm_chip.h"
#include "dbcm_db_manager.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "u2b2_device_loader.h"

using T_ENV = HOST::FITCC_TEST_ENV;

// The journal is compared as a whole at the end of the first part, so adding or reordering calls
// before it changes the expected lines.
TEST(DbcmDbManager, ManagersByNameAndChipsOncePerPart)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    HOST::journal_clear();
    DBCM_DB_MANAGER* a = DBCM_DB_MANAGER::get_or_create_instance("m");
    EXPECT_EQ(DBCM_DB_MANAGER::get_or_create_instance("m"), a);
    // This makes a second manager under a name already in use; the test goes on with the first
    // one.
    EXPECT_NE(DBCM_DB_MANAGER::create_instance("m"), a) << "create_instance always makes a manager";
    const DBCM_CHIP* chip = a->read_or_create_chip(part);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->get_die(), DMGR_UTILITY::get_current_device()->get_die_info());
    EXPECT_EQ(a->read_or_create_chip(part), chip);
    EXPECT_EQ(a->get_num_chips(), 1u);
    const std::string name = dstr_get_debug_string(part);
    // The flag at the end of a get-or-create line is true when something new was made and false
    // when it was found. The outer read_or_create_chip is journaled before the create_chip it
    // calls, and the second request has no create_chip line, since the chip was kept.
    EXPECT_EQ(HOST::journal_filtered({"DBCM_DB_MANAGER::get_or_create_instance", "DBCM_DB_MANAGER::create_instance",
                                      "DBCM_DB_MANAGER::read_or_create_chip", "DBCM_DB_MANAGER::create_chip"}),
              (std::vector<std::string>{"DBCM_DB_MANAGER::get_or_create_instance(m, true)",
                                        "DBCM_DB_MANAGER::get_or_create_instance(m, false)",
                                        "DBCM_DB_MANAGER::create_instance(m)",
                                        "DBCM_DB_MANAGER::read_or_create_chip(" + name + ", true)",
                                        "DBCM_DB_MANAGER::create_chip(" + name + ")",
                                        "DBCM_DB_MANAGER::read_or_create_chip(" + name + ", false)"}));
    // The record keeps the device the chip was made from.
    const DBCM_CHIP_RECORD* record = a->get_chip_record(part);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get_chip(), chip);
    EXPECT_EQ(record->get_device()->get_part(), part);
    // The record refers to the current device itself, not to another one for the same part.
    EXPECT_EQ(record->get_device()->get_dev_device(), DMGR_UTILITY::get_current_device());
    // Asking for the record of a part that has no chip gives null and makes nothing.
    EXPECT_EQ(a->get_chip_record(DEV_PART_GENERIC), nullptr);
    // No device, no chip.
    EXPECT_EQ(a->create_chip(nullptr), nullptr);
    // A chip model that cannot be read: null, and nothing new is kept.
    HOST::fault_inject("DBCM_DB_MANAGER::read_or_create_chip");
    HOST::journal_clear();
    // The fault wins even though this manager already holds the chip, and the journal says
    // unavailable in place of the flag.
    EXPECT_EQ(a->read_or_create_chip(part), nullptr);
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"DBCM_DB_MANAGER::read_or_create_chip"}),
              (std::vector<std::string>{"DBCM_DB_MANAGER::read_or_create_chip(" + name + ", unavailable)"}));
    // The chip made earlier is still counted, so the failure neither adds nor drops one.
    EXPECT_EQ(a->get_num_chips(), 1u);
}

// The loader hands out the same device each time for a part and null for the generic part.
TEST(DbcmDbManager, LoaderGivesOneDeviceAPartAndFailsByInjection)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_VINTREL);
    const DBCM_DEVICE* d = u2b2_device_loader()->load_bcm_device(part);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_part(), part);
    EXPECT_EQ(u2b2_device_loader()->load_bcm_device(part), d);
    EXPECT_EQ(u2b2_device_loader()->load_bcm_device(DEV_PART_GENERIC), nullptr);
    HOST::fault_inject("U2B2_DEVICE_LOADER::load_bcm_device");
    // The part was loaded twice before, yet the injected fault still yields null.
    EXPECT_EQ(u2b2_device_loader()->load_bcm_device(part), nullptr);
    HOST::fault_clear();
}

// The fault stays on from the first query until the installed bundle has been checked, so a
// non-null answer can only come from the installed one.
TEST(DbcmDbManager, AnInstalledBundleAnswersEvenWhereTheHostHadNone)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
    DBCM_DB_MANAGER* m = DBCM_DB_MANAGER::create_instance("test_instance");
    // The chip is built here from the loader's device directly, without going through the current
    // device's bundle, which is unavailable at this point.
    const DBCM_CHIP* chip = m->create_chip(u2b2_device_loader()->load_bcm_device(part));
    DBCM_BUNDLE* bundle = new DBCM_BUNDLE(chip);
    DBCM_BUNDLE_SINGLETON::create_instance(bundle);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), bundle);
    EXPECT_EQ(bundle->get_chip(), chip);
    HOST::fault_clear();
    // Without a device there is no bundle at all.
    DMGR_UTILITY::clear_current_device();
    // The installed bundle answers only while its die is current; with the device cleared, the
    // query gives null although the fault is gone.
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
}
