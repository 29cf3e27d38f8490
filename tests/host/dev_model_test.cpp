// The generated device models: every part passes the self-check, the
// parts hold the designs they are meant for, and the route graph keeps its
// promises (delays by wire length, names, edge classes, pipeline-register
// sites only where the family has them).
#include <gtest/gtest.h>

#include <map>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cdb/cdb_test_builder.h"
#include "dev/dev_parts.h"
#include "dev_device.h"
#include "dygr/dygr_host.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "lblk_lab.h"
#include "support/test_support.h"

namespace {

// Supplies ValuesIn at test registration, so the parameter list follows the part manager and a
// part added there gets its own test with no edit here.
std::vector<DEV_PART_ENUM> all_parts() { return DEV_PART_MANAGER::get_parts(); }

// Turns the parameter into the test name suffix. gtest accepts only letters, digits and
// underscores there and wants each name unique within the suite, so the parts' user strings have
// to meet that too.
std::string part_name(const testing::TestParamInfo<DEV_PART_ENUM>& info) { return dstr_get_user_string(info.param); }

// Needs no state of its own: the device under test is the process-wide current one, which the test
// body creates from its parameter.
class EveryPart : public testing::TestWithParam<DEV_PART_ENUM> {};

TEST_P(EveryPart, ModelPassesItsSelfCheck)
{
    // Generation time is measured by bench/device, not asserted here.
    ASSERT_TRUE(DMGR_UTILITY::create_device(GetParam()));
    // create_device only reports success or failure. The device itself is read back as the current
    // one, so this must follow the creation directly, before another part is made current.
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->get_basic_info()->get_part_enum(), GetParam());

    // The checker returns one text per broken rule, and an empty list is a pass. Reporting each
    // text as its own non-fatal failure shows everything wrong with a part in a single run.
    const auto failures = HOST::dygr_check_device(*dev);
    for (const auto& f : failures) ADD_FAILURE() << f;

    // One code space: the family enum is the base and the internal family code.
    const DEV_FAMILY_ENUM f = dev->get_basic_info()->get_family_enum();
    // The family has to be its own base family, and the part table has to give the same family as
    // the built device. A mismatch would let lookups by part and lookups by device disagree.
    EXPECT_EQ(DEV_FAMILY_MANAGER::get_base_family_enum(f), f);
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(GetParam()), f);
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryPart, testing::ValuesIn(all_parts()), part_name);

TEST(Parts, ThreeSizesPerFamilyWithMediumDefault)
{
    // The numeric family codes are fixed here on purpose. The size comparison below fails when a
    // family is added without its code being listed, so the loop cannot silently leave one out.
    const std::vector<int> codes = {15, 28, 48, 50};
    ASSERT_EQ(DEV_FAMILY_MANAGER::get_families().size(), codes.size());
    for (int code : codes) {
        const DEV_FAMILY_ENUM f = static_cast<DEV_FAMILY_ENUM>(code);
        const auto parts = DEV_PART_MANAGER::get_parts_of(f);
        ASSERT_EQ(parts.size(), 3u) << code;
        // Parts come back ordered by size, 0 then 1 then 2. Other tests rely on that order: the
        // default is taken as parts[1] and the largest part as parts.back().
        for (int s = 0; s < 3; ++s) EXPECT_EQ(DEV_PART_MANAGER::get_size_of(parts[s]), s);
        EXPECT_EQ(DEV_PART_MANAGER::get_default_part(f), parts[1]);
        // Names round-trip, ignoring case.
        for (DEV_PART_ENUM p : parts) {
            std::string lower = dstr_get_user_string(p);
            // std::tolower is undefined for negative values other than EOF, and plain char may be
            // signed, hence the cast to unsigned char before the call.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(dstr_get_dev_part_enum_by_string(lower.c_str()), p);
        }
    }
    // An unknown name yields DEV_PART_GENERIC instead of an error, and that value is not a valid
    // part. A caller therefore has to pass the result through dstr_is_valid_dev_part_enum before
    // using it, as the listing test does.
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("NOPE"), DEV_PART_GENERIC);
    EXPECT_FALSE(dstr_is_valid_dev_part_enum(DEV_PART_GENERIC));
    // A code outside the part table is refused with false, so the result of create_device has to
    // be checked before the current device is used.
    EXPECT_FALSE(DMGR_UTILITY::create_device(static_cast<DEV_PART_ENUM>(999)));
}

// Capacities the parts must offer, from the real designs' cell counts
// (LUTs, flip-flops, 18x18 multipliers, top ports).
TEST(Parts, DefaultPartHoldsEveryDesignAndLargestHoldsTheTarget)
{
    // Resources one design takes. A zero means the design does not use that resource, and the
    // comparison then holds for any part.
    struct NEED {
        const char* design;
        int luts, ffs, dsps, ports;
    };
    // These counts are written by hand and do not follow the design files; the next test reads the
    // files themselves.
    const NEED designs[] = {
        {"crc32", 78, 32, 0, 4}, {"sddac", 93, 44, 0, 4}, {"cic5", 681, 312, 0, 5}, {"picorv32", 2197, 1597, 0, 27}, {"mul2", 0, 96, 2, 4},
    };
    for (DEV_FAMILY_ENUM f : DEV_FAMILY_MANAGER::get_families()) {
        const HOST::DEV_PART_CAPACITY c = HOST::dev_part_capacity(*HOST::dev_find_part(DEV_PART_MANAGER::get_default_part(f)));
        for (const NEED& n : designs) {
            // Fits with room: at most 70% of the LUT sites, every FF and port.
            EXPECT_LE(n.luts * 10, c.luts * 7) << n.design << " on family " << f;
            // The 70% rule on LUTs is written with integers on both sides, so nothing is rounded.
            // For picorv32, 2197 * 10 = 21970 must not exceed luts * 7, which needs at least 3139
            // LUTs. Flip-flops, multipliers and ports get no such margin and may fill the part
            // completely.
            EXPECT_LE(n.ffs, c.ffs) << n.design;
            EXPECT_LE(n.dsps, c.dsps) << n.design;
            EXPECT_LE(n.ports, c.io_pads) << n.design;
        }
        const auto parts = DEV_PART_MANAGER::get_parts_of(f);
        // The last part is the largest because get_parts_of returns them in size order, which the
        // test above checks.
        const HOST::DEV_PART_CAPACITY big = HOST::dev_part_capacity(*HOST::dev_find_part(parts.back()));
        EXPECT_GE(big.luts, 150000) << f;
        EXPECT_GE(big.ffs, 150000) << f;
        EXPECT_GE(big.dsps, 200) << f;
    }
}

TEST(Parts, DefaultPartHoldsTheSharedDesignsCellCounts)
{
    SKIP_WITHOUT_DESIGNS();
    // Count cells straight from the files so a new design is covered too.
    const HOST::DEV_PART_CAPACITY c = HOST::dev_part_capacity(*HOST::dev_find_part(DEV_PART_MANAGER::get_default_part()));
    for (const char* name : {"crc32.json", "sddac.json", "cic5.json", "picorv32.json", "mul2.json"}) {
        std::ifstream in(TEST::design_path(name));
        // A file that cannot be opened has to end the test here, since an empty text would
        // otherwise be reported as a design without cells.
        ASSERT_TRUE(in) << name;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        int cells = 0;
        // Counts cells by searching the raw text, without parsing the JSON. The match depends on
        // the exact spacing after the colon and on a type name that starts with a dollar sign. A
        // file written with other spacing counts as zero, which the check after the loop reports.
        for (std::size_t at = text.find("\"type\": \"$"); at != std::string::npos; at = text.find("\"type\": \"$", at + 1)) ++cells;
        EXPECT_GT(cells, 0) << name;
        // Cells of every kind are added together and held against the LUT count alone, so
        // multipliers and flip-flops weigh as much as LUTs here.
        EXPECT_LE(cells, c.luts) << name;
    }
}

TEST(Parts, ListingHasHeaderThenPartsSmallestFirst)
{
    std::ostringstream os;
    HOST::list_parts(os);
    std::istringstream in(os.str());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // rfind with start position 0 can match only at index 0, so this is a starts-with test; a line
    // without the prefix gives npos.
    EXPECT_EQ(line.rfind("Part", 0), 0u) << line;
    std::vector<std::string> names;
    // Starting below zero lets the first row pass whatever its LUT count. The comparison in the
    // loop allows equal counts, so two parts of the same size may follow each other in either
    // order.
    int last_luts = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, family, code, size, grid;
        int lab, mlab, lut;
        // Columns are split on white space, so no field may contain a blank. A missing column or a
        // non-numeric count puts the stream in a failed state, which the next line catches;
        // columns after the LUT count are not read.
        fields >> name >> family >> code >> size >> grid >> lab >> mlab >> lut;
        ASSERT_TRUE(fields) << line;
        const DEV_PART_ENUM p = dstr_get_dev_part_enum_by_string(name.c_str());
        ASSERT_TRUE(dstr_is_valid_dev_part_enum(p)) << line;
        EXPECT_EQ(family, dstr_get_user_string(DEV_PART_MANAGER::get_family_of(p)));
        EXPECT_GE(lut, last_luts) << line;
        last_luts = lut;
        names.push_back(name);
    }
    EXPECT_EQ(names.size(), DEV_PART_MANAGER::get_parts().size());
}

// Devices stay built for the process, and the current one with them: the
// test starts from none current, as a fresh process does.
class CurrentDevice : public testing::Test {
protected:
    // Injected faults and the current device are shared by the whole process. A fault left from an
    // earlier test could make create_device fail, and a device left current would break the checks
    // for none current.
    void SetUp() override
    {
        HOST::fault_clear();
        DMGR_UTILITY::clear_current_device();
    }
    // gtest runs this even when an ASSERT has left the test body early, so a fault injected there
    // does not reach the next test.
    void TearDown() override { HOST::fault_clear(); }
};

TEST_F(CurrentDevice, CreationMakesItCurrentAndActivatesItsRouteInformation)
{
    // The manager's active handle has to follow the current device: invalid while there is none,
    // and the die's own route information once one is created.
    auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(0), DEV_TIMING_MODEL_INVALID);
    EXPECT_FALSE(m.m_active.is_valid());

    // The fault is keyed by the function's name. A creation that fails this way has to leave the
    // current device as it was, which here means none.
    HOST::fault_inject("DMGR_UTILITY::create_device");
    EXPECT_FALSE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    HOST::fault_clear();

    // Clearing the journal drops the failed attempt above, so the filtered list can be compared
    // with exactly one entry. The entry names the part by its user string, VN1M being the default
    // part.
    HOST::journal_clear();
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
    EXPECT_EQ(HOST::journal_filtered({"DMGR_UTILITY::create_device"}), std::vector<std::string>{"DMGR_UTILITY::create_device(VN1M)"});
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    ASSERT_NE(dev, nullptr);
    // Compared by address: the active route information is the object the die owns, not a copy of
    // it.
    EXPECT_EQ(m.m_active.get(), dev->get_die_info()->get_route_info());
    EXPECT_EQ(m.m_mode, 0);
    // Index 0 is the slow timing model and index 1 the fast one. Before a device existed, index 0
    // gave DEV_TIMING_MODEL_INVALID.
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(0), DEV_TIMING_MODEL_SLOW);
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(1), DEV_TIMING_MODEL_FAST);
    // A device is built once per process.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), dev);

    // Clearing has to drop both together. If the active route information stayed behind, it would
    // describe a device that is no longer current.
    DMGR_UTILITY::clear_current_device();
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_FALSE(m.m_active.is_valid());
}

// ---- traits and device data ------------------------------------------------------------------------------
TEST(Traits, PreFitterSupportOnEveryFamilyUntilInjected)
{
    for (DEV_FAMILY_ENUM f : DEV_FAMILY_MANAGER::get_families()) EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(f, 153)) << f;
    // The key is the function name, a colon and the trait number. Trait 204 is true for this
    // family without a fault, so it still reading true below shows that the fault touches no other
    // trait.
    HOST::fault_inject("test_trait_of:153");
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GORSEL, 153));
    EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GORSEL, 204)) << "only the injected trait flips";
    HOST::fault_clear();
    HOST::journal_clear();
    // The result is ignored; the call is made for its journal line, which writes the family as its
    // number, 50, and not as its name. The journal is cleared just before because journal_lines
    // returns everything recorded.
    DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_VINTREL_II, 152);
    EXPECT_EQ(HOST::journal_lines(), std::vector<std::string>{"DEV_FAMILY_MANAGER::test_trait_of(50, 152)"});
}

TEST(Traits, FamilyAndPartTraitsAsTheFlowReadsThem)
{
    // Expected answers of one family for the two traits that differ between families. The other
    // traits tested in the loop are false for each of the four.
    struct ROW {
        int family;
        bool t152, t204;
    };
    for (const ROW& r : {ROW{15, false, false}, ROW{28, true, false}, ROW{48, false, true}, ROW{50, true, false}}) {
        const auto f = static_cast<DEV_FAMILY_ENUM>(r.family);
        EXPECT_EQ(DEV_FAMILY_MANAGER::test_trait_of(f, 152), r.t152) << r.family;
        EXPECT_EQ(DEV_FAMILY_MANAGER::test_trait_of(f, 204), r.t204) << r.family;
        EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(f, DEV_FAMILY_TRAIT_HAS_TECHNOLOGY_MIGRATION_SUPPORT));
        for (DEV_PART_ENUM p : DEV_PART_MANAGER::get_parts_of(f)) EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(p, 50));
    }
    // A fault turns the answer round instead of forcing it to false: trait 153 went from true to
    // false in the test above, and part trait 50 goes from false to true here.
    HOST::fault_inject("test_part_trait_of:50");
    EXPECT_TRUE(DEV_PART_MANAGER::test_part_trait_of(DEV_PART_MANAGER::get_default_part(), 50));
    HOST::fault_clear();
    // Every known family answers true for trait 153, so the false here can only come from the
    // family code 7 being unknown. The query answers false and does not raise an error.
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(static_cast<DEV_FAMILY_ENUM>(7), 153)) << "unknown family";
}

TEST(DeviceData, ElementDescriptionsCarryTheDataTheFlowReads)
{
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_SELVANECREST)));
    const DEV_BASIC_INFO* bi = DMGR_UTILITY::get_current_device()->get_basic_info();
    // The capacity is worked out from the part table, while the element data comes from the built
    // device. Comparing the two shows that the device was built with the number of sites its part
    // promises.
    const HOST::DEV_PART_CAPACITY cap = HOST::dev_part_capacity(*HOST::dev_find_part(bi->get_part_enum()));
    const DEV_ELEMENT_DESC* dsp = bi->get_element_by_enum(DEV_ELEMENT_DSP);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT), cap.dsps);
    EXPECT_TRUE(dsp->is_valid_int_enum(DEV_ELEMENT_INT_STAGE_COUNT));
    ASSERT_NE(bi->get_element_by_enum(DEV_ELEMENT_VIRTUAL_DSP), nullptr);
    // Each DSP site counts as two virtual ones, so a change to the DSP count has to reach both
    // elements.
    EXPECT_EQ(bi->get_element_by_enum(DEV_ELEMENT_VIRTUAL_DSP)->get_int_data(DEV_ELEMENT_INT_SITE_COUNT), 2 * cap.dsps);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_die_info()->get_block_height(DEV_ELEMENT_DSP), 4);
    EXPECT_EQ(bi->get_int_data(DEV_INT_ALE_SIZE), 6);
    EXPECT_TRUE(bi->is_valid_int_enum(DEV_INT_ADDRESS_REGISTER_ROW));
    // Fanout limits (datum 21) exist only where set; every wire carries its routing category (datum 20).
    int limits = 0;
    // A datum has to be asked for with is_valid_int_enum before it is read, because reading one
    // that an element lacks raises an internal error, as the checks below with 999 show. Having a
    // length is what marks an element as a wire here.
    for (const DEV_ELEMENT_DESC& d : bi->get_element_descs()) {
        if (d.is_valid_int_enum(DEV_ELEMENT_INT_FANOUT_LIMIT)) ++limits;
        if (d.is_valid_int_enum(DEV_ELEMENT_INT_LENGTH)) {
            const int k = d.get_int_data(DEV_ELEMENT_INT_ROUTE_KIND);
            EXPECT_TRUE(k == 1 || k == 4 || k == 5 || k == 6 || k == 7 || k == 11) << d.get_element_enum();
        }
    }
    // The fanout limit test further down finds a limit on three kinds as well: LAB_RE, H12 and V8.
    EXPECT_EQ(limits, 3);
    // Under the test support an internal error arrives as an exception, so reading an absent datum
    // can be checked without ending the process.
    EXPECT_THROW(dsp->get_int_data(999), TEST::INTERNAL_ERROR);
    EXPECT_THROW(bi->get_bool_data(999), TEST::INTERNAL_ERROR);
    // Device booleans by family, and their fault injection.
    EXPECT_TRUE(bi->get_bool_data(DEV_BOOL_PAD_TO_REGISTER_PAIR));
    // The key ends in the datum's number, so 119 has to stay equal to
    // DEV_BOOL_PAD_TO_REGISTER_PAIR; if the enum value moved, the fault would no longer reach this
    // query.
    HOST::fault_inject("get_bool_data:119");
    EXPECT_FALSE(bi->get_bool_data(DEV_BOOL_PAD_TO_REGISTER_PAIR));
    HOST::fault_clear();
}

// ---- the route graph ---------------------------------------------------------------------------------------
class DefaultDevice : public testing::Test {
protected:
    // Runs before each test because other tests make another family current. The device is kept
    // once built, so repeated calls are cheap. When the ASSERT fails, gtest does not run the test
    // body, and the pointers below are not used while null. Many numbers in these tests, such as
    // sub-location 60 or 8 ps a row, hold for this family.
    void SetUp() override
    {
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL)));
        die = DMGR_UTILITY::get_current_device()->get_die_info();
        ri = die->get_route_info();
        pi = die->get_place_info();
    }
    // Borrowed pointers into the current device; the fixture frees none of them. They keep
    // pointing at this device even when a test makes another one current.
    DYGR_DIE_INFO* die = nullptr;
    const DYGR_ROUTE_INFO* ri = nullptr;
    const DYGR_PLACE_INFO* pi = nullptr;
};

TEST_F(DefaultDevice, DelaysGrowWithWireLength)
{
    // Per axis, ordered by length; every delay pair is ordered max > min, rise >= fall.
    for (const auto& axis : {std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_H1, DEV_ELEMENT_H4, DEV_ELEMENT_H12},
                             std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_V1, DEV_ELEMENT_V4, DEV_ELEMENT_V8}}) {
        // The running values restart for each axis, so horizontal wires are compared only with
        // horizontal ones and vertical with vertical.
        float last = 0;
        int last_len = 0, last_metal = 1;
        for (DEV_ELEMENT_ENUM e : axis) {
            // One wire stands for its kind: the first one supplies the delay, length and layer
            // that are compared.
            const uint32_t gid = *ri->gids(e).begin();
            const DYGR_DELAY d = ri->get_element_delay(gid);
            const int len = ri->get_dygr_route_element(gid)->get_length();
            EXPECT_GT(len, last_len);
            const int metal = ri->get_dygr_route_element(gid)->get_metal_layer();
            EXPECT_GE(metal, last_metal) << "longer wires run on the same or a higher layer";
            last_metal = metal;
            EXPECT_GT(d.max_rise, last) << dstr_get_debug_string(e);
            // Together these checks give max_rise >= max_fall > min_rise >= min_fall > 0, so the
            // slowest minimum still lies below the fastest maximum.
            EXPECT_GE(d.max_rise, d.max_fall);
            EXPECT_GT(d.max_fall, d.min_rise);
            EXPECT_GE(d.min_rise, d.min_fall);
            EXPECT_GT(d.min_fall, 0);
            // The wire class is an index into the class details and is -1 for an element that is
            // no wire, as for LAB_RE below. It has to be checked before it is used as an index.
            const int wc = ri->get_wire_class(gid);
            ASSERT_GE(wc, 0);
            EXPECT_EQ(ri->get_wire_class_details(wc).element, e);
            EXPECT_EQ(ri->get_wire_class_details(wc).length, len);
            EXPECT_GT(ri->get_wire_class_details(wc).fanout, 0);
            last = d.max_rise;
            last_len = len;
        }
    }
    // One class for each of the three horizontal and three vertical kinds walked above.
    EXPECT_EQ(ri->get_num_wire_classes(), 6);
    EXPECT_EQ(ri->get_wire_class(*ri->gids(DEV_ELEMENT_LAB_RE).begin()), -1);
}

TEST_F(DefaultDevice, NamesParseBackAndBadNamesNameNothing)
{
    const uint32_t lab = pi->get_gids_of_type(DEV_ELEMENT_LAB)[0];
    const DYGR_PLACE_BLOCK* b = pi->get_place_block(lab);
    // The second argument selects the direction: 1 for inputs, 2 for outputs, and 3 for both.
    // Output indices of a LAB start at 94, so laboutt[3] becomes index 94 + 3 = 97 in the name
    // below.
    const uint32_t out = ri->get_block_icd_port_gid(lab, 2, "laboutt[3]");
    ASSERT_NE(out, DEV_ILLEGAL_GLOBAL_ID);
    char expect[64];
    std::snprintf(expect, sizeof expect, "LAB_RE_X%d_Y%d_N0_I97", b->get_x(), b->get_y());
    EXPECT_EQ(ri->get_gid_name(out), expect);
    EXPECT_EQ(ri->get_gid_from_name(expect), out);
    DEV_LOCATION loc;
    // A block's name takes the longer way back: parse_location returns the kind and fills the
    // location, and get_gid turns that location into the GID.
    EXPECT_EQ(die->parse_location(b->get_name(), loc), DEV_ELEMENT_LAB);
    EXPECT_EQ(loc[DEV_LOCATION_X], b->get_x());
    EXPECT_EQ(die->get_gid(loc), lab);
    // The list covers an empty text, missing coordinates, a missing index number, an unknown kind,
    // a sub-location other than 0, a column off the die, a LAB name with an index, a negative
    // column and a trailing letter. Both parsers have to refuse each one, so a prefix that reads
    // well is not enough.
    for (const char* bad : {"", "LAB_RE", "LAB_RE_X1_Y1_N0_I", "NOPE_X1_Y1_N0_I94", "LAB_RE_X1_Y1_N1_I94", "LAB_RE_X9999_Y1_N0_I94",
                            "LAB_X1_Y1_N0_I0", "H4_X-1_Y1_N0_I0", "LAB_RE_X1_Y1_N0_I94x"}) {
        EXPECT_EQ(ri->get_gid_from_name(bad), DEV_ILLEGAL_GLOBAL_ID) << bad;
        EXPECT_EQ(die->parse_location(bad, loc), DEV_ELEMENT_INVALID) << bad;
    }
    EXPECT_EQ(ri->get_gid_name(DEV_ILLEGAL_GLOBAL_ID), "");
    // Routing indices start at 0, so the element count itself is the first index past the end and
    // has to give an empty name.
    EXPECT_EQ(ri->get_gid_name(dev_routing_gid(ri->get_num_elements())), "");
}

TEST_F(DefaultDevice, EdgeClassesSeparateFabricClockAndPeriphery)
{
    const uint32_t lab = pi->get_gids_of_type(DEV_ELEMENT_LAB)[0];
    const uint32_t out = ri->get_block_icd_port_gid(lab, 2, "laboutt[0]");
    int crf = 0;
    // Each edge is asked for in both directions, because a caller may hold its ends in either
    // order and has to get the same class.
    for (uint32_t f : ri->get_fanout_gids(out)) {
        EXPECT_EQ(ri->get_top_level_graph_from_edge(out, f, 0), DYGR_GRAPH_CRF);
        EXPECT_EQ(ri->get_top_level_graph_from_edge(f, out, 0), DYGR_GRAPH_CRF) << "asked from either end";
        ++crf;
    }
    // Makes sure the loop above really compared edges; with an empty fanout list it would pass
    // without checking anything.
    EXPECT_GT(crf, 4);
    const uint32_t gclk = *ri->gids(DEV_ELEMENT_GCLK).begin();
    for (uint32_t f : ri->get_fanout_gids(gclk)) EXPECT_EQ(ri->get_top_level_graph_from_edge(gclk, f, 0), DYGR_GRAPH_CLOCK);
    const uint32_t io_re = *ri->gids(DEV_ELEMENT_IO_RE).begin();
    EXPECT_EQ(ri->get_top_level_graph_from_edge(io_re, ri->get_fanout_gids(io_re)[0], 0), DYGR_GRAPH_PERIPHERY);
    // The two elements are not neighbours: edges from this output are all core-fabric and edges
    // from this clock are all clock edges. A pair without an edge gives DYGR_GRAPH_NONE.
    EXPECT_EQ(ri->get_top_level_graph_from_edge(out, gclk, 0), DYGR_GRAPH_NONE);
}

// Every data pin of a hard block reaches the fabric through a chain of
// three port wires joined by stitched edges; the clock taps of an IO or
// PLL output (a global clock, the clock controls) leave from the pin itself. The elements beside some chains
// (port taps, test-atom elements, dead-end port wires) carry no signal:
// beside an output chain they have no fanout, beside an input chain no
// fanin.
TEST_F(DefaultDevice, HardBlockPinsReachTheFabricThroughPortChains)
{
    // Counts the elements beside the chains by kind, over all pins, so the end of the test can
    // show that each kind was met.
    std::map<DEV_ELEMENT_ENUM, int> beside;
    int chains = 0;
    for (DEV_ELEMENT_ENUM pin_kind : {DEV_ELEMENT_IO_RE, DEV_ELEMENT_IO_IN, DEV_ELEMENT_DSP_RE, DEV_ELEMENT_DSP_IN,
                                      DEV_ELEMENT_RAM_RE, DEV_ELEMENT_RAM_IN, DEV_ELEMENT_PLL_OUT, DEV_ELEMENT_PLL_IN}) {
        const bool output = pin_kind == DEV_ELEMENT_IO_RE || pin_kind == DEV_ELEMENT_DSP_RE ||
                            pin_kind == DEV_ELEMENT_RAM_RE || pin_kind == DEV_ELEMENT_PLL_OUT;
        for (uint32_t pin : ri->gids(pin_kind)) {
            // Walks away from the pin towards the fabric: along fanouts for an output, along
            // fanins for an input. One loop body thus serves both directions.
            auto next = [&](uint32_t g) { return output ? ri->get_fanout_gids(g) : ri->get_fanin_gids(g); };
            uint32_t at = pin;
            for (int step = 0; step < 3; ++step) {
                uint32_t link = DEV_ILLEGAL_GLOBAL_ID;
                for (uint32_t n : next(at)) {
                    const DEV_ELEMENT_ENUM k = ri->get_dev_element_from_gid(n);
                    // A port wire continues the chain only if something lies beyond it. A dead-end
                    // port wire fails this test and falls to the next branch, so the order of the
                    // two branches matters.
                    if (k == DEV_ELEMENT_PORT_WIRE && !next(n).empty()) {
                        ASSERT_EQ(link, DEV_ILLEGAL_GLOBAL_ID) << ri->get_gid_name(at) << " has one chain link";
                        link = n;
                    } else if (k == DEV_ELEMENT_PORT_WIRE || k == DEV_ELEMENT_PORT_TAP || k == DEV_ELEMENT_TE_TEST) {
                        EXPECT_TRUE(next(n).empty()) << ri->get_gid_name(n);
                        ++beside[k];
                    } else {
                        // Clock taps are accepted only at step 0, which is the pin itself. The
                        // continue skips the edge class check below, which is meant for the chain
                        // and the elements beside it.
                        EXPECT_TRUE(step == 0 && (k == DEV_ELEMENT_GCLK || k == DEV_ELEMENT_CLKCTRL_CLKIN)) << ri->get_gid_name(n);
                        continue;
                    }
                    EXPECT_NE(ri->get_top_level_graph_from_edge(at, n, 0), DYGR_GRAPH_CRF);
                }
                ASSERT_NE(link, DEV_ILLEGAL_GLOBAL_ID) << ri->get_gid_name(pin) << " step " << step;
                // Outside the chain a link has no other neighbour than the previous element.
                EXPECT_EQ((output ? ri->get_fanin_gids(link) : ri->get_fanout_gids(link)), std::vector<uint32_t>{at});
                at = link;
            }
            // The far end meets the fabric through core-fabric edges only.
            ASSERT_FALSE(next(at).empty());
            // The third link has to touch wires directly. An edge here is core-fabric, whereas the
            // edges inside the chain must not be, so the class changes exactly at this point.
            for (uint32_t n : next(at)) {
                EXPECT_TRUE(ri->get_dev_element_from_gid(n) == DEV_ELEMENT_H1 || ri->get_wire_class(n) >= 0)
                    << ri->get_gid_name(n);
                EXPECT_EQ(ri->get_top_level_graph_from_edge(at, n, 0), DYGR_GRAPH_CRF);
            }
            ++chains;
        }
    }
    // Guards against a run that checked nothing: were the pin kinds missing from the graph, the
    // loops above would pass with no chain followed.
    EXPECT_GT(chains, 100);
    // Reading the map with a kind that was not met inserts a zero, so a missing kind fails here.
    for (DEV_ELEMENT_ENUM k : {DEV_ELEMENT_PORT_WIRE, DEV_ELEMENT_PORT_TAP, DEV_ELEMENT_TE_TEST}) EXPECT_GT(beside[k], 0) << k;
    // Logic-block pins join the fabric directly.
    const uint32_t lab = pi->get_gids_of_type(DEV_ELEMENT_LAB)[0];
    for (uint32_t f : ri->get_fanout_gids(ri->get_block_icd_port_gid(lab, 2, "laboutt[0]")))
        EXPECT_NE(ri->get_dev_element_from_gid(f), DEV_ELEMENT_PORT_WIRE);
}

TEST_F(DefaultDevice, LabPortsAndSitesAsTheOperationsNameThem)
{
    const uint32_t lab = pi->get_gids_of_type(DEV_ELEMENT_LAB)[0];
    const auto outs = ri->get_block_icd_port_names(lab, 2);
    // The 40 outputs are 20 of laboutt followed by 20 of laboutb, so output n from 20 on is
    // laboutb[n - 20].
    ASSERT_EQ(outs.size(), 40u);
    EXPECT_EQ(outs[0], "laboutt[0]");
    EXPECT_EQ(outs[20], "laboutb[0]");
    const auto ins = ri->get_block_icd_port_names(lab, 1);
    // Inputs are grouped by cell, six ports to a cell: leima[0] is at 0, leimc0[0] at 2, and
    // leima[1] follows at 6.
    EXPECT_EQ(ins[0], "leima[0]");
    EXPECT_EQ(ins[2], "leimc0[0]");
    EXPECT_EQ(ins[6], "leima[1]");
    uint16_t bt = 0;
    std::string first, port;
    // Index 94 + 39 = 133 is the last output, and 39 - 20 = 19 gives laboutb[19]. Index 93, one
    // below the first output, has to be refused.
    ASSERT_TRUE(ri->get_block_port_info(DEV_ELEMENT_LAB_RE, 94 + 39, bt, first, port));
    EXPECT_EQ(bt, DEV_ELEMENT_LAB);
    EXPECT_EQ(first, "LAB");
    EXPECT_EQ(port, "laboutb[19]");
    EXPECT_FALSE(ri->get_block_port_info(DEV_ELEMENT_LAB_RE, 93, bt, first, port));
    // Logic modules of six: LUT, FF, FF, LUT, FF, FF; pipeline-register FF sites from 60 on this family.
    const DYGR_PLACE_BLOCK* b = pi->get_place_block(lab);
    const int x = b->get_x(), y = b->get_y();
    EXPECT_EQ(pi->get_element_type(pi->get_gid(0, x, y, 0)), DEV_ELEMENT_LCELL_COMB);
    EXPECT_EQ(pi->get_element_type(pi->get_gid(0, x, y, 1)), DEV_ELEMENT_FF);
    EXPECT_EQ(pi->get_element_type(pi->get_gid(0, x, y, 3)), DEV_ELEMENT_LCELL_COMB);
    // Integer division makes 7 / 3 equal to 2, so the sub-location is 60 + 2 * 2 + 1 = 65, inside
    // the range of pipeline-register sites. The site still counts as a plain FF by kind; only its
    // physical implementation tells it apart.
    const uint32_t tepi_ff = pi->get_gid_of_type(DEV_ELEMENT_FF, x, y, 60 + 2 * (7 / 3) + 1);
    ASSERT_NE(tepi_ff, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(pi->get_place_block(tepi_ff)->get_phys_impl_enum(), DEV_PHYS_IMPL_TEPI);
    EXPECT_EQ(pi->get_top_level_block_gid(tepi_ff), lab);
    EXPECT_EQ(die->get_block_height(DEV_ELEMENT_LAB), 1);
}

TEST_F(DefaultDevice, BlocksDescribeTheirImplementationAndSubBlocks)
{
    const uint32_t lab = pi->get_gids_of_type(DEV_ELEMENT_LAB)[0];
    // The physical implementation describes the kind of block and its sub-blocks. The placement
    // information knows the single sites, and the loop below holds the two against each other.
    const DYGR_PHYS_IMPL* impl = pi->get_phys_impl(lab);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->get_block_type().get_name(), "LAB");
    EXPECT_TRUE(impl->get_block_type().is_composite());
    ASSERT_EQ(impl->get_num_sub_blocks(), 140)
        << "60 logic sub-locations, 40 secondary-signal and 40 output pipeline-register sites";
    EXPECT_EQ(impl->get_num_port_infos(), 60 + 40 + 2);
    int n = 0;
    for (const DYGR_BLK_SUBBLOCK_INFO* s : impl->sub_blocks()) {
        // Output sites from sub-location 160, one per LAB output.
        const int subloc = n < 100 ? n : 160 + (n - 100);
        const uint32_t site = pi->get_gid(0, pi->get_place_block(lab)->get_x(), pi->get_place_block(lab)->get_y(), subloc);
        EXPECT_EQ(s->get_element_enum(), pi->get_element_type(site)) << n;
        if (n >= 100) {
            EXPECT_EQ(s->get_element_enum(), DEV_ELEMENT_LAB_RE) << n;
        }
        // The way back from a site to its index, which has to undo the same jump from 99 to 160.
        EXPECT_EQ(pi->get_sub_block_index(site), n);
        ASSERT_NE(s->get_phys_impl(), nullptr);
        EXPECT_EQ(s->get_phys_impl()->get_type_value(), s->get_phys_impl_enum());
        ++n;
    }
    EXPECT_EQ(n, 140);
    EXPECT_EQ(impl->get_sub_block(1)->get_name(), "ff[1]");
    // The name carries the sub-location, 160, and not the sub-block index, 100.
    EXPECT_EQ(impl->get_sub_block(100)->get_name(), "lab_re[160]");
    // Valid indices end at 139; one past the end gives null instead of an error.
    EXPECT_EQ(impl->get_sub_block(140), nullptr);
    // A wire's pipeline-register site is a block of its own, typed as such.
    for (uint32_t g : ri->gids(DEV_ELEMENT_V4))
        if (ri->is_tepi_capable(g)) {
            const DYGR_PHYS_IMPL* t = pi->get_phys_impl(ri->get_tepi_site_gid(g));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->get_type_value(), DEV_PHYS_IMPL_TEPI);
            EXPECT_TRUE(pi->get_place_block(ri->get_tepi_site_gid(g))->is_top_level());
            break;
        }
    EXPECT_EQ(pi->get_phys_impl(0), nullptr);
    // A LAB is itself the top-level block and not a part of another one, so it has no sub-block
    // index.
    EXPECT_EQ(pi->get_sub_block_index(lab), -1);
}

TEST_F(DefaultDevice, IoBuffersShareTheirAttributeWithTheirRegisterSite)
{
    // One buffer stands for the rest; taking entry 5 needs a die with at least six of them.
    const uint32_t obuf = pi->get_gids_of_type(DEV_ELEMENT_IO_OBUF)[5];
    const DYGR_PLACE_BLOCK* b = pi->get_place_block(obuf);
    // Several pads share one grid position, so position alone does not pair a buffer with its
    // register. Exactly one register site there may carry the same attribute value: none would
    // leave the buffer without a partner, and two would make the choice unclear.
    int matches = 0;
    for (uint32_t g : pi->get_gids_at(b->get_x(), b->get_y()))
        if (pi->get_element_type(g) == DEV_ELEMENT_IO_OREG &&
            pi->get_element_attribute(g, DYGR_ATTRIBUTE_IO_BANK_PAIR) == pi->get_element_attribute(obuf, DYGR_ATTRIBUTE_IO_BANK_PAIR))
            ++matches;
    EXPECT_EQ(matches, 1);
    // An attribute the element does not have reads as -1, so -1 must not be taken for a real
    // value.
    EXPECT_EQ(pi->get_element_attribute(obuf, 7), -1);
}

TEST_F(DefaultDevice, PadsKnowTheirSideAndAreFoundFromTheirSites)
{
    const DEV_PAD_INFO* pads = DMGR_UTILITY::get_current_device()->get_pad_info();
    ASSERT_EQ(pads->get_num_pads(), static_cast<int>(pi->get_num_locations(DEV_ELEMENT_IO_PAD)));
    int horizontal = 0;
    for (int n = 0; n < pads->get_num_pads(); ++n) {
        const DEV_PAD* p = pads->get_pad(n);
        int valid = 0;
        // The values 1 to 4 are the four sides. A pad carries the boolean only for the side it is
        // on, so the side is told by which one is present, and the sum counts how many are.
        for (int b = 1; b <= 4; ++b) valid += p->is_valid_bool_enum(b);
        ASSERT_EQ(valid, 1) << n;
        const bool h = p->get_x() == 0 || p->get_x() == pi->get_nx() - 1;
        EXPECT_EQ(p->is_valid_bool_enum(DEV_PAD_BOOL_LEFT) || p->is_valid_bool_enum(DEV_PAD_BOOL_RIGHT), h) << n;
        horizontal += h;
        // Found from the pad block and from each of its sites.
        EXPECT_EQ(pads->get_pad_by_global_id(p->get_global_id()), p);
        for (uint32_t site : pi->get_children(p->get_global_id())) EXPECT_EQ(pads->get_pad_by_global_id(site), p);
    }
    // Two side columns, each without its two corner rows, with four pads at each position. A die
    // 20 rows high would give 2 * 18 * 4 = 144.
    EXPECT_EQ(horizontal, 2 * (pi->get_ny() - 2) * 4);
    // Lookups that find no pad give null: a block of another kind, the illegal GID and a negative
    // number. Reading a boolean that the pad lacks raises an error instead.
    EXPECT_EQ(pads->get_pad_by_global_id(pi->get_gids_of_type(DEV_ELEMENT_LAB)[0]), nullptr);
    EXPECT_EQ(pads->get_pad_by_global_id(DEV_ILLEGAL_GLOBAL_ID), nullptr);
    EXPECT_EQ(pads->get_pad(-1), nullptr);
    EXPECT_THROW(pads->get_pad(0)->get_bool_data(DEV_PAD_BOOL_TOP + 10), TEST::INTERNAL_ERROR);
}

TEST_F(DefaultDevice, ClockRegionsTileTheDie)
{
    const DYGR_CLOCK_REGION_INFO* c = pi->get_clock_region_info();
    const auto& sectors = c->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR);
    ASSERT_GE(sectors.size(), 2u);
    for (int y = 0; y < pi->get_ny(); ++y)
        for (int x = 0; x < pi->get_nx(); ++x) {
            // Counts the sectors that contain the position. Zero would be a gap and two an
            // overlap, so a count of one at every position means the sectors tile the die.
            int n = 0;
            for (const auto& s : sectors) n += s.contains(x, y);
            ASSERT_EQ(n, 1) << x << "," << y;
            // get_sector_of returns an index into the same sector list, or -1 off the die. The
            // ASSERT above stops first at a position that lies in no sector.
            EXPECT_EQ(sectors[c->get_sector_of(x, y)].contains(x, y), true);
        }
    EXPECT_EQ(c->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_QUADRANT).size(), 4u);
    EXPECT_TRUE(c->get_clock_region_list(99).empty());
    EXPECT_EQ(c->get_sector_of(-1, 0), -1);
}

// The index of the one fanout of `pin` of a kind (-1 for none), and the
// fanout itself in `at`.
int fanout_index(const DYGR_DIE_INFO& die, uint32_t pin, DEV_ELEMENT_ENUM kind, uint32_t* at = nullptr)
{
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    int found = -1;
    for (uint32_t f : ri.get_fanout_gids(pin)) {
        DEV_LOCATION loc;
        if (ri.get_dev_element_from_gid(f) != kind || !die.get_location(f, loc)) continue;
        if (found >= 0) return -2;   // more than one
        found = loc[DEV_LOCATION_INDEX];
        if (at) *at = f;
    }
    return found;
}

TEST_F(DefaultDevice, ClockControlsDriveTheGlobalClocksAndSectorGatesTheirSectorClocks)
{
    const DYGR_CLOCK_REGION_INFO& regions = *pi->get_clock_region_info();
    const size_t sectors = regions.get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR).size();
    const std::vector<std::string> ports = {"inclk", "ena", "outclk"};
    // One clock control per global clock, in the corners.
    std::set<int> globals;
    std::vector<uint32_t> clock_inputs;
    for (uint32_t b : pi->get_gids_of_type(DEV_ELEMENT_CLKCTRL)) {
        const DYGR_PLACE_BLOCK* blk = pi->get_place_block(b);
        EXPECT_TRUE(blk->is_top_level());
        // This check and the next one together put the block in a corner: it has to be in an outer
        // column and in an outer row.
        EXPECT_TRUE(blk->get_x() == 0 || blk->get_x() == pi->get_nx() - 1);
        EXPECT_TRUE(blk->get_y() == 0 || blk->get_y() == pi->get_ny() - 1);
        EXPECT_EQ(ri->get_block_icd_port_names(b, 3), ports);
        // A control that drives no global clock, or more than one, would add -1 or -2 to the set,
        // and the comparison after the loop would then fail.
        globals.insert(fanout_index(*die, ri->get_block_icd_port_gid(b, 2, "outclk"), DEV_ELEMENT_GCLK));
        clock_inputs.push_back(ri->get_block_icd_port_gid(b, 1, "inclk"));
        EXPECT_EQ(ri->get_dev_element_from_gid(clock_inputs.back()), DEV_ELEMENT_CLKCTRL_CLKIN);
    }
    EXPECT_EQ(globals, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // A clock-capable pad and a PLL output reach every clock control.
    const uint32_t pad = pi->get_gid_of_type(DEV_ELEMENT_IO_PAD, 0, 1, 0);
    const uint32_t pad_out = ri->get_block_icd_port_gid(pad, 2, "dataout");
    const uint32_t pll_out = *ri->gids(DEV_ELEMENT_PLL_OUT).begin();
    for (uint32_t in : clock_inputs)
        for (uint32_t src : {pad_out, pll_out}) {
            const auto f = ri->get_fanout_gids(src);
            EXPECT_NE(std::find(f.begin(), f.end(), in), f.end()) << ri->get_gid_name(src) << " -> " << ri->get_gid_name(in);
        }
    // Each sector holds one gate per sector clock, at its origin; every
    // global clock can reach every gate.
    const auto& gates = pi->get_gids_of_type(DEV_ELEMENT_SECTOR_CLKCTRL);
    // Eight sector clocks in each sector; six sectors would need 48 gates.
    EXPECT_EQ(gates.size(), 8 * sectors);
    const auto gclk_fanouts = ri->get_fanout_gids(*ri->gids(DEV_ELEMENT_GCLK).begin());
    std::set<std::pair<int, int>> seen;
    for (uint32_t b : gates) {
        const DYGR_PLACE_BLOCK* blk = pi->get_place_block(b);
        EXPECT_EQ(ri->get_block_icd_port_names(b, 3), ports);
        uint32_t sclk = DEV_ILLEGAL_GLOBAL_ID;
        // A negative result means no sector clock or several. Either would make the location read
        // from sclk meaningless, so the test stops here.
        const int k = fanout_index(*die, ri->get_block_icd_port_gid(b, 2, "outclk"), DEV_ELEMENT_SECTOR_CLK, &sclk);
        ASSERT_GE(k, 0) << blk->get_name();
        // The location is packed in 64 bits, with the column in the low half and the row in the
        // high half. Column 3, row 13 would be 13 * 2^32 + 3.
        const int64_t at = ri->get_location(sclk, 0);
        EXPECT_EQ(static_cast<int>(at & 0xFFFFFFFF), blk->get_x());
        EXPECT_EQ(static_cast<int>(at >> 32), blk->get_y());
        const int sector = regions.get_sector_of(blk->get_x(), blk->get_y());
        // insert reports false for a pair already present, so two gates on the same sector clock
        // fail here. With the gate count checked above, each sector clock then has its own gate.
        EXPECT_TRUE(seen.insert({sector, k}).second) << "one gate per sector clock";
        const uint32_t in = ri->get_block_icd_port_gid(b, 1, "inclk");
        EXPECT_NE(std::find(gclk_fanouts.begin(), gclk_fanouts.end(), in), gclk_fanouts.end());
        // The input pin leads back to the gate it belongs to, so the pin and block lookups agree.
        EXPECT_EQ(ri->get_blc_place_block_gid(in), b);
    }
    // The atoms that take these sites.
    HOST::NETLIST_BUILDER nb;
    const DYGR_PLACE_BLOCK& ctrl = *pi->get_place_block(pi->get_gids_of_type(DEV_ELEMENT_CLKCTRL)[0]);
    const DYGR_PLACE_BLOCK& gate = *pi->get_place_block(gates[0]);
    struct ROW {
        const char* kind;
        bool on_ctrl, on_gate;
    };
    // The two kinds of site do not overlap: clkbuf and clk_gate go to a clock control,
    // sector_clk_gate only to a sector gate. The ff row shows that an ordinary atom is refused by
    // both.
    for (ROW r : {ROW{"clkbuf", true, false}, ROW{"clk_gate", true, false}, ROW{"sector_clk_gate", false, true}, ROW{"ff", false, false}}) {
        const CDB_ATOM_NODE* a = nb.atom(r.kind, r.kind);
        EXPECT_EQ(LBLK_LAB::accepts(a, ctrl), r.on_ctrl) << r.kind;
        EXPECT_EQ(LBLK_LAB::accepts(a, gate), r.on_gate) << r.kind;
    }
}

TEST_F(DefaultDevice, ClockLinesMakeFarSinksLater)
{
    // A spine tap of the second sector row: 8 ps a row on this family (10 ps
    // scaled by 0.8) from its origin to the clock it feeds.
    const uint32_t spine = ri->get_gid(DEV_ELEMENT_SPINE_TAP, 2, 13, 0, 0);
    ASSERT_NE(spine, DEV_ILLEGAL_GLOBAL_ID);
    const DYGR_DELAY own = ri->get_element_delay(spine);
    int checked = 0;
    for (uint32_t f : ri->get_fanout_gids(spine)) {
        // Rows between the tap's origin and the clock it feeds. A sink three rows further on has
        // to be 3 * 8 = 24 ps later than the tap's own delay, and a sink in the same row adds
        // nothing.
        const int rows = static_cast<int>(ri->get_location(f, 0) >> 32) - 13;
        const DYGR_DELAY d = ri->get_element_delay_to(spine, f);
        EXPECT_FLOAT_EQ(d.max_rise, own.max_rise + 8.0f * static_cast<float>(rows)) << ri->get_gid_name(f);
        EXPECT_LT(d.min_rise, d.max_rise);
        // Counts only the sinks away from the origin row, so the check after the loop shows that
        // the growth with distance was really tested.
        checked += rows > 0;
    }
    EXPECT_GT(checked, 5);
    // Other elements' delays do not depend on the fanout.
    const uint32_t wire = *ri->gids(DEV_ELEMENT_H4).begin();
    EXPECT_FLOAT_EQ(ri->get_element_delay_to(wire, ri->get_fanout_gids(wire)[0]).max_rise, ri->get_element_delay(wire).max_rise);
    // Without a valid sink there is no distance to add, and the tap's own delay comes back.
    EXPECT_FLOAT_EQ(ri->get_element_delay_to(spine, DEV_ILLEGAL_GLOBAL_ID).max_rise, own.max_rise);
}

TEST(Parts, FanoutLimitsByElementKindFamilyAndPlaceInTheTree)
{
    // One question and its two expected answers: the limit on DEV_FAMILY_GORSEL and the limit on
    // the other three families. A limit of -1 means there is none.
    struct ROW {
        DEV_ELEMENT_ENUM kind;
        bool source;
        int gorsel, other;
    };
    // The place in the tree matters only for LAB_RE on one family: as a source it may feed 5
    // there, otherwise 12. The H12 and V8 limits are 8 on every family.
    const ROW rows[] = {{DEV_ELEMENT_LAB_RE, true, 5, 12}, {DEV_ELEMENT_LAB_RE, false, 12, 12}, {DEV_ELEMENT_H12, false, 8, 8},
                        {DEV_ELEMENT_V8, true, 8, 8},        {DEV_ELEMENT_H4, false, -1, -1},    {DEV_ELEMENT_LEIM, true, -1, -1},
                        {DEV_ELEMENT_GCLK, true, -1, -1}};
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_SELVANECREST, DEV_FAMILY_GORSEL}) {
        // Each pass makes another device current and none is restored afterwards, so a later test
        // has to create the device it needs, as the DefaultDevice fixture does.
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(family)));
        const DYGR_ROUTE_INFO& ri = *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
        for (const ROW& r : rows)
            EXPECT_EQ(ri.get_fanout_limit(r.kind, r.source), family == DEV_FAMILY_GORSEL ? r.gorsel : r.other)
                << family << " " << dstr_get_debug_string(r.kind) << " " << r.source;
    }
}

TEST_F(DefaultDevice, PipelineRegisterSitesOnlyOnTheirFamily)
{
    int capable = 0;
    // Not all H4 wires need a site; the check asks only for some, while the shortest wires are
    // expected to have none.
    for (uint32_t g : ri->gids(DEV_ELEMENT_H4)) capable += ri->is_tepi_capable(g);
    EXPECT_GT(capable, 0);
    EXPECT_FALSE(ri->is_tepi_capable(*ri->gids(DEV_ELEMENT_H1).begin()));
    // Asking for the site of a wire without one gives the illegal GID, which has to be ruled out
    // before the result is used for a lookup.
    EXPECT_EQ(ri->get_tepi_site_gid(*ri->gids(DEV_ELEMENT_H1).begin()), DEV_ILLEGAL_GLOBAL_ID);
    // The PMUX elements sit in front of every LAB clock on this family.
    EXPECT_EQ(ri->get_num_elements(DEV_ELEMENT_PMUX), 2 * pi->get_num_locations(DEV_ELEMENT_LAB));

    // Makes another device current in the middle of the test. The fixture's pointers still
    // describe the first one, so the new route information is fetched separately.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_VINTREL)));
    const DYGR_ROUTE_INFO* other = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    for (uint32_t g : other->gids(DEV_ELEMENT_H4)) ASSERT_FALSE(other->is_tepi_capable(g));
    for (uint32_t g : other->gids(DEV_ELEMENT_LAB_RE)) ASSERT_FALSE(other->is_tepi_capable(g));
    EXPECT_EQ(other->get_num_elements(DEV_ELEMENT_PMUX), 0u);
}

// Every LAB output carries a pipeline-register site of its own kind (282)
// inside its LAB, and no wire into an MLAB carries one, so the site
// nearest upstream of an MLAB input that a LAB output feeds is that
// output's.
TEST_F(DefaultDevice, LabOutputsCarryTheSitesNearestToMlabInputs)
{
    std::size_t outputs = 0;
    for (uint32_t out : ri->gids(DEV_ELEMENT_LAB_RE)) {
        ++outputs;
        ASSERT_TRUE(ri->is_tepi_capable(out)) << ri->get_gid_name(out);
        const uint32_t site = ri->get_tepi_site_gid(out);
        // Output and site point at each other, so the site found from a wire can be followed back
        // to the same wire.
        ASSERT_EQ(ri->get_tepi_route_gid(site), out);
        const DEV_ELEMENT_DESC* desc = die->get_element_desc(site);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(static_cast<int>(desc->get_element_enum()), 282);
        EXPECT_EQ(pi->get_place_block(site)->get_phys_impl_enum(), DEV_PHYS_IMPL_TEPI);
        EXPECT_EQ(pi->get_top_level_block_gid(site), ri->get_blc_place_block_gid(out)) << "the site lies in the output's LAB";
        // The site's name and the output's name each lead back to their own element.
        DEV_LOCATION loc;
        // Both names parse to the kind DEV_ELEMENT_LAB_RE, so the kind alone cannot tell site from
        // output. The filled location has to do that, which is why each one is turned back into a
        // GID and compared.
        EXPECT_EQ(die->parse_location(pi->get_place_block(site)->get_name(), loc), DEV_ELEMENT_LAB_RE);
        EXPECT_EQ(die->get_gid(loc), site);
        EXPECT_EQ(die->parse_location(ri->get_gid_name(out), loc), DEV_ELEMENT_LAB_RE);
        EXPECT_EQ(die->get_gid(loc), out);
    }
    // Holds the loop to the full set of outputs: a graph that lacked some would still pass the
    // checks above.
    EXPECT_EQ(outputs, 40 * pi->get_gids_of_type(DEV_ELEMENT_LAB).size());

    std::size_t mlab_inputs = 0, fed_by_own_output = 0;
    for (uint32_t lab : pi->get_gids_of_type(DEV_ELEMENT_LAB)) {
        // An MLAB has the same element kind as a LAB and differs in its physical implementation,
        // so it is picked out by DEV_PHYS_IMPL_LUTRAM.
        if (pi->get_place_block(lab)->get_phys_impl_enum() != DEV_PHYS_IMPL_LUTRAM) continue;
        for (uint32_t pin : ri->get_block_pins(lab)) {
            if (ri->get_dev_element_from_gid(pin) != DEV_ELEMENT_LEIM) continue;
            ++mlab_inputs;
            for (uint32_t f : ri->get_fanin_gids(pin)) {
                // Fails for a feeder that has a register site without being a LAB output. Such a
                // wire would be a nearer site than the output's own.
                EXPECT_FALSE(ri->is_tepi_capable(f) && ri->get_dev_element_from_gid(f) != DEV_ELEMENT_LAB_RE)
                    << ri->get_gid_name(f) << " feeds " << ri->get_gid_name(pin);
                fed_by_own_output += ri->get_dev_element_from_gid(f) == DEV_ELEMENT_LAB_RE ? 1 : 0;
            }
        }
    }
    // Both counts guard the loop above, which would pass unnoticed on a die without MLABs or
    // without an output feeding one directly.
    EXPECT_GT(mlab_inputs, 0u);
    EXPECT_GT(fed_by_own_output, 0u);
}

TEST_F(DefaultDevice, BlacklistIsEmptyByDefaultAndBoundChecked)
{
    EXPECT_TRUE(DYGR_BLACKLISTING_LOADER::setup_blacklisting(die));
    DYGR_BLACKLISTING* bl = die->get_blacklisting();
    const uint32_t first = *ri->gids().begin();
    EXPECT_FALSE(bl->is_routing_gid_blacklisted(first));
    // Takes the number of routing elements and the list of blacklisted GIDs. The first element is
    // used so that its neighbour, first + 1, can show that only the listed one is hit.
    bl->set_routing_blacklist(ri->get_num_elements(), {first});
    EXPECT_TRUE(bl->is_routing_gid_blacklisted(first));
    // The mask leaves only the index part of the GID, and both forms have to give the same answer.
    EXPECT_TRUE(bl->is_routing_gid_blacklisted(first & DEV_GID_INDEX_MASK)) << "index form";
    EXPECT_FALSE(bl->is_routing_gid_blacklisted(first + 1));
    // GIDs past the die's nodes are never blacklisted and never read past the bits.
    EXPECT_FALSE(bl->is_routing_gid_blacklisted(dev_routing_gid(ri->get_num_elements() + 1000)));
    EXPECT_FALSE(bl->is_routing_gid_blacklisted(DEV_ILLEGAL_GLOBAL_ID));
    // The blacklist belongs to the die, and devices are kept for the whole process, so an entry
    // left here would still be seen by later tests.
    bl->clear();
    EXPECT_FALSE(bl->is_routing_gid_blacklisted(first));
    // Placement GIDs: blacklisted when the die does not enable them.
    EXPECT_FALSE(bl->is_placement_gid_blacklisted(pi->get_gids_of_type(DEV_ELEMENT_LAB)[0]));
    // GID 0 names no placement block, as the null implementation in an earlier test shows, and the
    // next one lies past the last block. For placement an unknown GID counts as blacklisted, the
    // opposite of the routing answer above.
    EXPECT_TRUE(bl->is_placement_gid_blacklisted(0));
    EXPECT_TRUE(bl->is_placement_gid_blacklisted(pi->get_num_elements() + 1));
}

} // namespace
