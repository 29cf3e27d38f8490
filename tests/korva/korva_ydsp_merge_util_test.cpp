// The DSP merge rules and edit every family shares, on one part of each
// family: the family parameters and mergeable modes, a plain pair merged
// with its report row, the caller's modes, scan chains (the setting, the
// pair that must be chained, the kept MAC and the order compatibility is
// tested in), coefficient tables, and the function of the merged design,
// down to a real synthesized design with two multipliers.
#include "korva_mac_merge_support.h"

#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "gen/gen_host.h"
#include "yhd/yhd_host.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::internal_error_of;

// Adds nothing to MERGE_TEST; it exists to give the tests below a suite name of their own.
class KorvaYdspMergeUtil : public MERGE_TEST {};

// A named function rather than a lambda, so more than one test can hand the same two unconnected
// MACs to make as its build step.
void two_plain(NETLIST_BUILDER& b)
{
    plain_mac(b, "m0");
    plain_mac(b, "m1");
}

// Builds need this helper while the design is still being made, so it does not depend on the
// fixture's own utility.
CUT_MAC_UNIFIED_UTIL& mac_util()
{
    // Made at the first call and deliberately not deleted, so the reference stays valid until the
    // process ends and no destructor runs at exit. All tests of a run share this one object.
    static CUT_MAC_UNIFIED_UTIL* u = new CUT_MAC_UNIFIED_UTIL();
    return *u;
}

// Reads through whichever interface is current, so a design must have been made first. The call's
// own result is dropped: v starts false, and a parameter the call leaves untouched reads as false.
bool flag(const CDB_ATOM_NODE* m, uint32_t param)
{
    bool v = false;
    cga_current_interface()->get_bool_data(m, param, &v);
    return v;
}

// Chains `from`'s scan-out terms 0..17 into `to`'s scan-in; `to` takes its
// first y from there.
void chain(NETLIST_BUILDER& b, CDB_ATOM_NODE* from, CDB_ATOM_NODE* to)
{
    // The scan link is 18 bits wide here, one less than the 19-bit y port the plain MACs are
    // checked with.
    for (uint16_t k = 0; k < 18; ++k)
        b.connect(from->get_output_term_by_type(DB_OPORT_SCANOUT, k), to->get_input_term_by_type(DB_IPORT_SCANIN, k));
    mac_util().set_signed_input_port(to, DB_IPORT_SCANIN, true);
    // Connecting the terms is not enough: this flag is what makes the MAC read y from scan-in
    // instead of its own y input.
    cga_current_interface()->set_bool_data(to, CGA_BOOL_MAC_AY_FROM_SCANIN, true);
}

// One design holds a MAC for each reason to refuse a merge, beside two that must stay mergeable.
// The table further down pairs each name with its expected mode and its share of a block.
TEST_F(KorvaYdspMergeUtil, FamilyParametersAndMergeableModes)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            plain_mac(b, "plain");
            mac_util().set_basic_mode(plain_mac(b, "fp"), CDB_MAC_MODE_FLOATING_POINT);
            mac_util().set_basic_mode(plain_mac(b, "wide"), CDB_MAC_MODE_M27X27);
            CDB_ATOM_NODE* two = plain_mac(b, "two");
            // Four driven bits on the second multiplier's x are enough to count it as in use, so
            // this MAC is expected to fill a block (1.0) and has no room for another.
            drive(b, two, DB_IPORT_MAC_BX, "two_bx", 4);
            CDB_ATOM_NODE* frozen = plain_mac(b, "frozen");
            // Only the don't-touch bit sets this MAC apart from "plain". Its usage stays 0.5, so
            // the refusal comes from the bit and not from its size.
            CDB_ATOM_MUTATOR::set_bit(frozen, CDB_BIT_DONT_TOUCH, true);
            drive(b, plain_mac(b, "chained"), DB_IPORT_MAC_CHAININ, "ci", 2);
            CDB_ATOM_NODE* acc = plain_mac(b, "acc");
            // A constant one on accumulate counts as use although no atom drives it; "idle" below
            // shows the opposite case, a constant that changes nothing.
            acc->get_input_term_by_type(DB_IPORT_MAC_ACCUMULATE)->set_vcc();
            // Tied to the value an open input reads: not in use.
            CDB_ATOM_NODE* idle = plain_mac(b, "idle");
            idle->get_input_term_by_type(DB_IPORT_MAC_NEGATE)->set_gnd();
        });
        // The three arrays have one slot for each merge type, and the call insists on a count of
        // exactly 3.
        int max_macs[3] = {}, locs[3] = {}, modes[3] = {};
        util()->get_params_for_family(3, max_macs, locs, modes);
        EXPECT_EQ(std::vector<int>(max_macs, max_macs + 3), (std::vector<int>{2, 2, 2}));
        EXPECT_EQ(std::vector<int>(locs, locs + 3), (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(std::vector<int>(modes, modes + 3), (std::vector<int>{2, 2, 2}));
        // The expected text is the condition that failed. If the call returned normally,
        // internal_error_of would give an empty string and the comparison would fail.
        EXPECT_EQ(internal_error_of([&] { util()->get_params_for_family(2, max_macs, locs, modes); }),
                  "num_merge_types == 3");
        struct CASE {
            const char* name;
            CDB_MAC_MODE_ENUM mode;
            double usage;
        };
        // Mode and usage are judged separately: "frozen", "chained" and "acc" fill only half a
        // block yet cannot merge, while "fp", "wide" and "two" already take a whole one.
        const CASE cases[] = {{"plain", CDB_MAC_MODE_M18X18_FULL, 0.5}, {"fp", KORVA_MAC_MODE_NOT_MERGEABLE, 1.0},
                              {"wide", KORVA_MAC_MODE_NOT_MERGEABLE, 1.0}, {"two", KORVA_MAC_MODE_NOT_MERGEABLE, 1.0},
                              {"frozen", KORVA_MAC_MODE_NOT_MERGEABLE, 0.5}, {"chained", KORVA_MAC_MODE_NOT_MERGEABLE, 0.5},
                              {"acc", KORVA_MAC_MODE_NOT_MERGEABLE, 0.5}, {"idle", CDB_MAC_MODE_M18X18_FULL, 0.5}};
        for (const CASE& c : cases) {
            EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom(c.name)), c.mode) << c.name;
            EXPECT_EQ(util()->get_usage_estimation(atom(c.name)), c.usage) << c.name;
        }
        // The two calls break one condition each: a supported mode with size 3, then size 2 with
        // an unsupported mode. So each error text can be tied to its own check.
        EXPECT_EQ(internal_error_of([&] { util()->get_new_atom_size_and_check_old_size(CDB_MAC_MODE_M18X18_FULL, 3); }),
                  "old_atom_size == 2");
        EXPECT_EQ(internal_error_of([&] { util()->get_new_atom_size_and_check_old_size(CDB_MAC_MODE_M27X27, 2); }),
                  "unsupported MAC merge mode");
    }
}

// Follows one merge from start to end: connections noted by name, the merge, the same names looked
// up on the second multiplier, a simulation against a copy, and the report.
TEST_F(KorvaYdspMergeUtil, PlainPairBecomesTheFirstMacWithOneReportRow)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, two_plain);
        CDB_ATOM_NODE* m0 = atom("m0");
        CDB_ATOM_NODE* m1 = atom("m1");
        EXPECT_TRUE(compatible("m0", "m1"));
        EXPECT_TRUE(compatible("m1", "m0"));
        EXPECT_FALSE(compatible("m0", "m0")) << "an atom never merges into itself";
        // Taken as names before the merge, because m1 is gone afterwards and cannot be asked. The
        // list `own` is there to show that m0's first multiplier is left as it was.
        const std::vector<std::string> x = drivers(m1, DB_IPORT_MAC_AX, 18), y = drivers(m1, DB_IPORT_MAC_AY, 19),
                                       z = drivers(m1, DB_IPORT_MAC_AZ, 18), own = drivers(m0, DB_IPORT_MAC_AX, 18);
        const std::vector<std::vector<std::string>> r = sinks(m1, DB_OPORT_MAC_RESULTA, 37);
        // Checks the top bit of two lists against literal names. Without this, lists that were
        // empty both before and after the merge would compare equal and prove nothing.
        EXPECT_EQ(x[17], "m1_x[17]~ibuf");
        EXPECT_EQ(r[36], std::vector<std::string>{"m1_r[36]~obuf"});
        // The merge edits the netlist in place, so the simulation needs a copy taken beforehand to
        // compare with.
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();

        std::vector<CDB_ATOM_NODE*> p = {m0, m1};
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        // The caller's vector reports the outcome: the kept atom sits in slot 0 and the absorbed
        // one's slot is null. The local m1 must not be used from here on.
        EXPECT_EQ(p, (std::vector<CDB_ATOM_NODE*>{m0, nullptr}));
        EXPECT_EQ(HOST::cdb_find_atom_by_name(netlist(), "m1"), nullptr);
        // The absorbed MAC's a-side ports x, y and z reappear on the b side of m0 bit for bit, and
        // its result A becomes result B.
        EXPECT_EQ(drivers(m0, DB_IPORT_MAC_BX, 18), x);
        EXPECT_EQ(drivers(m0, DB_IPORT_MAC_BY, 19), y);
        EXPECT_EQ(drivers(m0, DB_IPORT_MAC_BZ, 18), z);
        EXPECT_EQ(sinks(m0, DB_OPORT_MAC_RESULTB, 37), r);
        EXPECT_EQ(drivers(m0, DB_IPORT_MAC_AX, 18), own);
        // The second multiplier's widths must follow the moved connections: 18, 19 and 18 bits in,
        // 37 out.
        EXPECT_EQ(mac_util().get_input_port_width(m0, DB_IPORT_MAC_BX), 18);
        EXPECT_EQ(mac_util().get_input_port_width(m0, DB_IPORT_MAC_BY), 19);
        EXPECT_EQ(mac_util().get_input_port_width(m0, DB_IPORT_MAC_BZ), 18);
        EXPECT_EQ(mac_util().get_output_port_width(m0, DB_OPORT_MAC_RESULTB), 37);
        EXPECT_TRUE(mac_util().is_signed_input_port(m0, DB_IPORT_MAC_BX));
        EXPECT_TRUE(mac_util().is_signed_input_port(m0, DB_IPORT_MAC_BY));
        EXPECT_EQ(mac_util().get_num_of_mult_elements(m0), 2);
        // Two halves of 0.5 now share the block, so it counts as full. That is also why the merged
        // MAC is refused as a partner at the end of the test.
        EXPECT_EQ(mac_util().get_usage_estimation(m0), 1.0);
        // This pair has no scan chain, so the second y keeps its own input. The chained pair
        // further down expects the flag set.
        EXPECT_FALSE(flag(m0, CGA_BOOL_MAC_BY_FROM_AY));
        // The moved results keep their signal names.
        EXPECT_EQ(m0->get_output_term_by_type(DB_OPORT_MAC_RESULTB, 5)->get_string_hpath(), "m1");
        EXPECT_TRUE(same_function(*before, netlist()));
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(m0), KORVA_MAC_MODE_NOT_MERGEABLE);

        EXPECT_TRUE(report_rows(m_env->cmp()).empty()); // flushed when the utility goes
        // The order matters: the rows appear only once the utility is destroyed, so it goes before
        // the report is read a second time.
        m_util.reset();
        // The first column names the absorbed MAC and the seventh the one that was kept.
        EXPECT_EQ(report_rows(m_env->cmp()),
                  (std::vector<std::vector<std::string>>{{"m1", "mac", "Merged", "5", "1", "", "m0", "", ""}}));
        // Empties the report database, so that the next family's pass starts with no rows and its
        // check for an empty report holds.
        HOST::rdb_reset();
    }
}

// The absorbed MAC's observed input registers (x, y, z of its multiplier)
// move to the kept MAC's second multiplier, for every register stage of
// the device's DSP block: the default's two, and a block with none but
// its input registers (datum 24 of 0).
TEST_F(KorvaYdspMergeUtil, ObservedInputRegistersFollowTheAbsorbedMultiplier)
{
    // Only m1 has its input registers observed. If the merge mixed up the two multipliers, the
    // sinks would turn up on m0's a-side outputs.
    const auto build = [](NETLIST_BUILDER& b) {
        plain_mac(b, "m0");
        CDB_ATOM_NODE* m1 = plain_mac(b, "m1");
        observe(b, m1, DB_OPORT_MAC_OBS_AX, "m1_ox", 18);
        observe(b, m1, DB_OPORT_MAC_OBS_AY, "m1_oy", 19);
        observe(b, m1, DB_OPORT_MAC_OBS_AZ, "m1_oz", 18);
    };
    // Here -1 is a marker for the family's ordinary part, not a stage count; 0 is passed on to a
    // device made for this test.
    for (int stages : {-1, 0}) {
        SCOPED_TRACE(stages);
        if (stages < 0) {
            make(DEV_FAMILY_GORSEL, build);
        } else {
            // Describes a device of the same family whose DSP element states zero internal stages.
            // It is built through make_on, since make picks the part by family.
            HOST::DEV_TEST_DEVICE_DESC d;
            d.name = "TEST_YDSP_DSP_STAGES_0";
            d.family = DEV_FAMILY_GORSEL;
            d.columns = "LDLLRL";
            d.element_data = {{DEV_ELEMENT_DSP, DEV_ELEMENT_INT_STAGE_COUNT, 0}};
            make_on(HOST::dev_test_device(d), DEV_FAMILY_GORSEL, build);
        }
        const std::vector<std::vector<std::string>> ox = sinks(atom("m1"), DB_OPORT_MAC_OBS_AX, 18),
                                                     oy = sinks(atom("m1"), DB_OPORT_MAC_OBS_AY, 19),
                                                     oz = sinks(atom("m1"), DB_OPORT_MAC_OBS_AZ, 18);
        // Makes sure the observation is really connected, so that the comparisons after the merge
        // are not between empty lists.
        ASSERT_EQ(oy[18], std::vector<std::string>{"m1_oy[18]~obuf"});
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        std::vector<CDB_ATOM_NODE*> p = {atom("m0"), atom("m1")};
        ASSERT_TRUE(compatible("m0", "m1"));
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        // Reads the kept atom back from slot 0, where the merge leaves it; the old pointer to m1
        // is no longer usable.
        CDB_ATOM_NODE* m0 = p[0];
        EXPECT_EQ(sinks(m0, DB_OPORT_MAC_OBS_BX, 18), ox);
        EXPECT_EQ(sinks(m0, DB_OPORT_MAC_OBS_BY, 19), oy);
        EXPECT_EQ(sinks(m0, DB_OPORT_MAC_OBS_BZ, 18), oz);
        EXPECT_TRUE(sinks(m0, DB_OPORT_MAC_OBS_AX, 18)[0].empty()) << "the kept MAC's own are not observed";
        EXPECT_TRUE(same_function(*before, netlist()));
        // The utility goes first because destroying it writes its report rows; clearing the
        // database afterwards removes them before the next pass.
        m_util.reset();
        HOST::rdb_reset();
    }
}

TEST_F(KorvaYdspMergeUtil, ModesGivenByTheCallerDecideBeforeAnyOtherTest)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, two_plain);
        std::vector<CDB_ATOM_NODE*> p = pair("m0", "m1");
        // Three ways to refuse: one atom unmergeable, both in a mode that has no merge, and both
        // unmergeable. One bad entry is enough.
        const std::vector<std::vector<CDB_MAC_MODE_ENUM>> refused = {
            {CDB_MAC_MODE_M18X18_FULL, KORVA_MAC_MODE_NOT_MERGEABLE},
            {CDB_MAC_MODE_M27X27, CDB_MAC_MODE_M27X27},
            {KORVA_MAC_MODE_NOT_MERGEABLE, KORVA_MAC_MODE_NOT_MERGEABLE}};
        for (const std::vector<CDB_MAC_MODE_ENUM>& modes : refused) {
            // Cleared for each set of modes, so an empty journal proves that this very call
            // stopped before asking the host anything.
            HOST::journal_clear();
            EXPECT_FALSE(util()->mac_atoms_are_compatible(&p, &modes));
            EXPECT_TRUE(HOST::journal_lines().empty()) << "no rule was asked";
        }
        // Given as 2, the atoms' own modes are not asked for: the rules
        // alone decide, the last one being the modification rules'.
        CDB_ATOM_MUTATOR::set_bit(p[1], CDB_BIT_DONT_TOUCH, true);
        // Confirms that m1's own mode would now refuse the pair. The journal below can therefore
        // show a rule being reached only because the given modes replaced it.
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(p[1]), KORVA_MAC_MODE_NOT_MERGEABLE);
        const std::vector<CDB_MAC_MODE_ENUM> given = {CDB_MAC_MODE_M18X18_FULL, CDB_MAC_MODE_M18X18_FULL};
        HOST::journal_clear();
        EXPECT_FALSE(util()->mac_atoms_are_compatible(&p, &given));
        // Exactly one rule call is expected, with the two ids in the order of the vector. The
        // don't-touch bit then makes the overall answer false.
        EXPECT_EQ(KORVA_TEST::journal_with_prefixes({"FITCC_ATOM_MOD_DRC::"}),
                  (std::vector<std::string>{"FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge(" +
                                            std::to_string(p[0]->get_id()) + " " + std::to_string(p[1]->get_id()) +
                                            ", false)"}));
        // A vector of one atom breaks the precondition that a pair is passed, and ends in an
        // internal error rather than a plain false.
        EXPECT_EQ(internal_error_of([&] {
                      std::vector<CDB_ATOM_NODE*> one = {p[0]};
                      util()->mac_atoms_are_compatible(&one, nullptr);
                  }),
                  "mac_atoms->size() == 2");
    }
}

TEST_F(KorvaYdspMergeUtil, ScanChainsMustRunBetweenThePair)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
            plain_mac(b, "m1");
            chain(b, m0, plain_mac(b, "m2"));
        });
        // Each MAC is mergeable by itself, so the refusals below come from how the pair is
        // connected.
        for (const char* name : {"m0", "m1", "m2"})
            EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom(name)), CDB_MAC_MODE_M18X18_FULL) << name;
        // The link has a direction: m0 feeds m2 and not the reverse. Compatibility, in contrast,
        // must be the same whichever atom is named first.
        EXPECT_TRUE(util()->src_scanout_to_dest(atom("m0"), atom("m2")));
        EXPECT_FALSE(util()->src_scanout_to_dest(atom("m2"), atom("m0")));
        EXPECT_TRUE(compatible("m0", "m2"));
        EXPECT_TRUE(compatible("m2", "m0"));
        // Once either MAC is on a scan chain, its partner must be the other end of that link. m1
        // is on no chain and fits neither m0 nor m2.
        EXPECT_FALSE(compatible("m0", "m1"));
        EXPECT_FALSE(compatible("m1", "m0"));
        EXPECT_FALSE(compatible("m1", "m2"));
    }
}

TEST_F(KorvaYdspMergeUtil, WithScanChainsSwitchedOffAnyScanUseIsUnmergeable)
{
    // Read once per process, at the first test of a family's features.
    KORVA_TEST::set({"korva_mac_merge_enable_scanchains=off"});
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
            plain_mac(b, "m1");
            chain(b, m0, plain_mac(b, "m2"));
            // Scan-out alone counts.
            observe(b, plain_mac(b, "m3"), DB_OPORT_SCANOUT, "m3_so", 1);
        });
        // m0 only sends on the chain, m2 only receives, and m3 has a single scan-out bit going to
        // a pin. All three are refused, while the unchained m1 stays mergeable.
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom("m0")), KORVA_MAC_MODE_NOT_MERGEABLE);
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom("m2")), KORVA_MAC_MODE_NOT_MERGEABLE);
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom("m3")), KORVA_MAC_MODE_NOT_MERGEABLE);
        EXPECT_EQ(util()->get_mergeable_mode_of_atom(atom("m1")), CDB_MAC_MODE_M18X18_FULL);
        EXPECT_FALSE(compatible("m0", "m2"));
    }
}

TEST_F(KorvaYdspMergeUtil, CoefficientTablesCopyAsManyEntriesAsTheSelectReaches)
{
    // Both MACs take x from their coefficient table; m1's entries are
    // 100 + i, signed. A select of width w copies 2^w entries; width 4 would
    // reach past the tables and makes the MAC unmergeable.
    struct CASE {
        // Width 0 means no select input is driven, so one entry is in reach; width 3 reaches all
        // eight; width 4 would ask for sixteen.
        int select_width;
        bool mergeable;
    };
    for (DEV_FAMILY_ENUM family : one_family_each())
        for (const CASE c : {CASE{0, true}, CASE{3, true}, CASE{4, false}}) {
            SCOPED_TRACE(std::string(family_name(family)) + " select width " + std::to_string(c.select_width));
            make(family, [c](NETLIST_BUILDER& b) {
                for (const char* name : {"m0", "m1"}) {
                    CDB_ATOM_NODE* m = plain_mac(b, name);
                    mac_util().set_operand_sources(m, 0, {CDB_MAC_OP_SRC_COEF, CDB_MAC_OP_SRC_INPUT});
                    // The two tables differ in every entry, m0 from -50 and m1 from 100, so an
                    // entry copied from the wrong MAC would show up in the values read back.
                    for (int i = 0; i < 8; ++i)
                        cga_current_interface()->set_int_data(m, CGA_INT_MAC_COEF_A[i], (name[1] == '1' ? 100 : -50) + i);
                    cga_current_interface()->set_bool_data(m, CGA_BOOL_MAC_COEF_A_SIGNED, name[1] == '1');
                    // At most three select bits are really connected. For the width 4 case the
                    // larger width is written as a parameter below, which is enough to make the
                    // MAC unmergeable.
                    const int w = std::min(c.select_width, 3);
                    drive(b, m, DB_IPORT_MAC_COEFSELA, std::string(name) + "_sel", w);
                    if (c.select_width > 3)
                        cga_current_interface()->set_uint_data(m, HOST::cga_mac_input_width(DB_IPORT_MAC_COEFSELA),
                                                               static_cast<uint32_t>(c.select_width));
                }
            });
            CDB_ATOM_NODE* m0 = atom("m0");
            CDB_ATOM_NODE* m1 = atom("m1");
            ASSERT_EQ(util()->get_mergeable_mode_of_atom(m1) == CDB_MAC_MODE_M18X18_FULL, c.mergeable);
            EXPECT_EQ(compatible("m0", "m1"), c.mergeable);
            // The refusal was the whole point of the width 4 case; there is no merge to examine.
            if (!c.mergeable) continue;
            const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
            std::vector<CDB_ATOM_NODE*> p = {m0, m1};
            ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
            // Shifting gives 1 entry for width 0 and 8 for width 3.
            const int copied = 1 << c.select_width;
            for (int i = 0; i < 8; ++i) {
                // Looks in the raw parameter map, because reading an entry gives 0 both when it
                // was stored as 0 and when it was not stored at all.
                const bool stored = m0->get_parameters().count({static_cast<uint8_t>(CGA_PARAM_KIND::INT), CGA_INT_MAC_COEF_B[i]}) != 0;
                EXPECT_EQ(stored, i < copied) << i;
                // Starts at -1 so that a value the call did not write cannot pass for the expected
                // 0.
                int32_t v = -1;
                EXPECT_TRUE(cga_current_interface()->get_int_data(m0, CGA_INT_MAC_COEF_B[i], &v));
                // With width 0, entry 0 reads 100 and entries 1 to 7 read 0; with width 3 they run
                // from 100 to 107.
                EXPECT_EQ(v, i < copied ? 100 + i : 0) << i;
            }
            // Each table keeps its own signedness: m1's signed flag moves to table B and m0's
            // unsigned table A is left alone.
            EXPECT_TRUE(flag(m0, CGA_BOOL_MAC_COEF_B_SIGNED));
            EXPECT_FALSE(flag(m0, CGA_BOOL_MAC_COEF_A_SIGNED));
            EXPECT_TRUE(mac_util().is_coefficient_used(m0, 1));
            // With width 3 the first select bit comes from m1's pin. With width 0 nothing drives
            // it, and the driver's name is empty.
            EXPECT_EQ(drivers(m0, DB_IPORT_MAC_COEFSELB, 3).front(), c.select_width ? "m1_sel[0]~ibuf" : "");
            EXPECT_TRUE(same_function(*before, netlist()));
        }
}

TEST_F(KorvaYdspMergeUtil, PreAdderSettingsMoveToTheSecondMultiplier)
{
    // Both MACs add z to y, signed as y is; then both subtract.
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            for (const char* name : {"m0", "m1"}) {
                CDB_ATOM_NODE* m = plain_mac(b, name, 18, 18, 18);
                // x comes straight from the input and y from the pre-adder, so the pre-adder lies
                // on the path that the simulation compares.
                mac_util().set_operand_sources(m, 0, {CDB_MAC_OP_SRC_INPUT, CDB_MAC_OP_SRC_PREADDER});
            }
        });
        // Subtracting against adding: a setting that differs.
        mac_util().set_preadder_subtract(atom("m1"), 0, true);
        // m1 subtracts while m0 still adds, which is enough to refuse the pair; setting m0 alike
        // in the next step makes it fit.
        EXPECT_FALSE(compatible("m0", "m1"));
        mac_util().set_preadder_subtract(atom("m0"), 0, true);
        ASSERT_TRUE(compatible("m0", "m1"));
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        std::vector<CDB_ATOM_NODE*> p = pair("m0", "m1");
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        // Index 1 is the second multiplier. The settings made at index 0 of m1 must be found there
        // after the merge.
        EXPECT_TRUE(mac_util().is_preadder_used(p[0], 1));
        EXPECT_TRUE(mac_util().is_preadder_subtract(p[0], 1));
        EXPECT_TRUE(same_function(*before, netlist()));
    }
}

TEST_F(KorvaYdspMergeUtil, ScanChainedPairKeepsTheMacThatFeedsTheChain)
{
    // m1 feeds m0's scan-in; m0's own scan-out continues to pins. m0's y
    // input is connected but not read (it takes y from scan-in).
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* m0 = plain_mac(b, "m0", 18, 18);
            CDB_ATOM_NODE* m1 = plain_mac(b, "m1", 18, 18);
            chain(b, m1, m0);
            observe(b, m0, DB_OPORT_SCANOUT, "m0_so", 18);
        });
        CDB_ATOM_NODE* m0 = atom("m0");
        CDB_ATOM_NODE* m1 = atom("m1");
        // m0 is the one absorbed here, so its scan-out sinks are noted by name before it
        // disappears.
        const std::vector<std::vector<std::string>> chain_out = sinks(m0, DB_OPORT_SCANOUT, 18);
        EXPECT_TRUE(compatible("m0", "m1"));
        EXPECT_TRUE(compatible("m1", "m0"));
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        // m0 is passed first on purpose: the chain decides which atom is kept, not the order in
        // the vector.
        std::vector<CDB_ATOM_NODE*> p = {m0, m1};
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        EXPECT_EQ(p, (std::vector<CDB_ATOM_NODE*>{m1, nullptr}));
        EXPECT_EQ(HOST::cdb_find_atom_by_name(netlist(), "m0"), nullptr);
        // The scan link from m1 to m0 ends up inside the block, so the second multiplier now takes
        // its y from the first one's y.
        EXPECT_TRUE(flag(m1, CGA_BOOL_MAC_BY_FROM_AY));
        // What remains of m0's connected but unread y input depends on the family: VINTREL keeps a
        // width of 18 on the second y, the others have 0.
        EXPECT_EQ(mac_util().get_input_port_width(m1, DB_DATA_BY), family == DEV_FAMILY_VINTREL ? 18 : 0);
        // The kept MAC takes over the far end of the chain, so whatever m0's scan-out fed is now
        // fed by m1.
        EXPECT_EQ(sinks(m1, DB_OPORT_SCANOUT, 18), chain_out);
        EXPECT_TRUE(same_function(*before, netlist()));
        m_util.reset();
        EXPECT_EQ(report_rows(m_env->cmp()),
                  (std::vector<std::vector<std::string>>{{"m0", "mac", "Merged", "5", "1", "", "m1", "", ""}}));
        HOST::rdb_reset();
    }
}

// The feeder f drives the fed g's scan-in, so a merge keeps f. f keeping g
// does not fit (f's registers use every clock, or f lacks an enable g
// uses); g keeping f does. With `fits_both` true the pair fits either way.
void asymmetric_pair(NETLIST_BUILDER& b, DEV_FAMILY_ENUM family, bool fits_both)
{
    CDB_ATOM_NODE* f = plain_mac(b, "f", 18, 18);
    CDB_ATOM_NODE* g = plain_mac(b, "g", 18, 18);
    chain(b, f, g);
    CUT_MAC_UNIFIED_UTIL& u = mac_util();
    // This family's case is built on clock enables: both MACs share one clock and the enable e1 on
    // their x input.
    if (family == DEV_FAMILY_SELVANECREST) {
        for (CDB_ATOM_NODE* m : {f, g}) {
            u.set_mac_clk_param_type(m, CDB_MAC_CLK_PARAM_ENABLE);
            b.connect(pin(b, "clk"), m->get_input_term_by_type(DB_IPORT_CLK, 0));
            b.connect(pin(b, "e1"), m->get_input_term_by_type(DB_IPORT_ENA, 0));
            u.set_input_port_clock_enable(m, DB_IPORT_MAC_AX, CDB_MAC_CLKEN_ENA0, 0);
        }
        // g alone also uses e2, on its y input. f has no such enable, so f cannot take g in, while
        // g already has everything f needs.
        b.connect(pin(b, "e2"), g->get_input_term_by_type(DB_IPORT_ENA, 1));
        u.set_input_port_clock_enable(g, DB_IPORT_MAC_AY, CDB_MAC_CLKEN_ENA1, 0);
        if (fits_both) {
            b.connect(pin(b, "e2"), f->get_input_term_by_type(DB_IPORT_ENA, 1));
            u.set_input_port_clock_enable(f, DB_IPORT_MAC_AY, CDB_MAC_CLKEN_ENA1, 0);
        }
        return;
    }
    // Clock inputs 0 to 3 of f are connected to c0 to c3. A g clocked by c9 would bring a fifth
    // clock, whereas one clocked by c0 brings nothing new.
    for (uint16_t k = 0; k < 4; ++k) b.connect(pin(b, "c" + std::to_string(k)), f->get_input_term_by_type(DB_IPORT_CLK, k));
    u.set_input_port_clock(f, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK0);
    b.connect(pin(b, fits_both ? "c0" : "c9"), g->get_input_term_by_type(DB_IPORT_CLK, 0));
    u.set_input_port_clock(g, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK0);
}

TEST_F(KorvaYdspMergeUtil, CompatibilityIsTestedInTheOrderTheMergeKeeps)
{
    for (DEV_FAMILY_ENUM family : one_family_each())
        for (bool fits_both : {false, true}) {
            SCOPED_TRACE(std::string(family_name(family)) + (fits_both ? " fits both ways" : " fits one way"));
            make(family, [family, fits_both](NETLIST_BUILDER& b) { asymmetric_pair(b, family, fits_both); });
            CDB_ATOM_NODE* f = atom("f");
            CDB_ATOM_NODE* g = atom("g");
            // The clock test alone, without the chain's order: g keeping f fits.
            EXPECT_TRUE(util()->check_or_modify_clock_usage_on_mac(g, f, CDB_MAC_MODE_M18X18_FULL, true));
            // Swapping the two arguments changes the answer in the one-way case, which shows that
            // the first is treated as the atom that is kept.
            EXPECT_EQ(util()->check_or_modify_clock_usage_on_mac(f, g, CDB_MAC_MODE_M18X18_FULL, true), fits_both);
            // Either order asks about f keeping g, which the merge would do.
            EXPECT_EQ(compatible("g", "f"), fits_both);
            EXPECT_EQ(compatible("f", "g"), fits_both);
            if (!fits_both) continue;
            const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
            std::vector<CDB_ATOM_NODE*> p = {g, f};
            // Only the absence of an internal error is checked here, since the lambda drops the
            // merge's own result. Slot 0 and the simulation then show that it took place.
            EXPECT_EQ(internal_error_of([&] { util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL); }), "");
            EXPECT_EQ(p[0], f);
            EXPECT_TRUE(same_function(*before, netlist()));
        }
}

TEST_F(KorvaYdspMergeUtil, AChainOfMacsComputesTheSameAfterMerging)
{
    // a -> b -> c along the scan chain, each multiplying its own x by the
    // y that enters at a; a and b merge, the merged block feeds c.
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            // Only this first MAC has a y input of its own. The other two are made with a y width
            // of 0 and depend wholly on the chain.
            CDB_ATOM_NODE* a = plain_mac(b, "a", 18, 18);
            CDB_ATOM_NODE* m = plain_mac(b, "b", 18, 0);
            CDB_ATOM_NODE* c = plain_mac(b, "c", 18, 0);
            chain(b, a, m);
            chain(b, m, c);
            // Observing the end of the chain lets the simulation check that y still passes through
            // all three, and not just the products.
            observe(b, c, DB_OPORT_SCANOUT, "c_so", 18);
        });
        EXPECT_TRUE(compatible("b", "c")) << "chained to each other, whatever feeds b";
        EXPECT_FALSE(compatible("a", "c")) << "not chained to each other";
        ASSERT_TRUE(compatible("b", "a"));
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        // Given in reverse chain order, to show again that the feeding MAC is the one kept.
        std::vector<CDB_ATOM_NODE*> p = pair("b", "a");
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        EXPECT_EQ(p[0], atom("a"));
        // The merged block must take over b's link to c, or c would lose its y.
        EXPECT_TRUE(util()->src_scanout_to_dest(atom("a"), atom("c")));
        EXPECT_TRUE(same_function(*before, netlist()));
    }
}

// A design file loaded as the current design on a part, with a fitter
// environment on it.
class LOADED_DESIGN {
public:
    // A failed load is recorded as a test failure but does not stop the test, and the environment
    // stays null. The caller must check ok() before using env().
    LOADED_DESIGN(const std::string& path, DEV_PART_ENUM part)
    {
        std::string error;
        m_ok = HOST::load_design(path, error);
        EXPECT_TRUE(m_ok) << error;
        if (!m_ok) return;
        HOST::gen_set_project_output_directory(::testing::TempDir() + "korva_ydsp_merge_util_out");
        EXPECT_TRUE(DMGR_UTILITY::create_device(part));
        // The facade comes first because the environment is given a raw pointer to it.
        m_cmp = std::make_unique<CMP_FACADE>(part);
        m_env = std::make_unique<FITCC_ENV>(m_cmp.get(), 0, fsac_device_factory_fn);
    }
    // Takes things down in the reverse order: the environment before the facade it points to, and
    // the host's current design last, once nothing here uses it.
    ~LOADED_DESIGN()
    {
        m_env.reset();
        m_cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
    bool ok() const { return m_ok; }
    FITCC_ENV* env() const { return m_env.get(); }

private:
    bool m_ok = false;
    std::unique_ptr<CMP_FACADE> m_cmp;
    std::unique_ptr<FITCC_ENV> m_env;
};

TEST_F(KorvaYdspMergeUtil, Mul2MergesIntoOneBlockThatDrivesTheSameRegisters)
{
    SKIP_WITHOUT_DESIGNS();
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST}) {
        SCOPED_TRACE(family_name(family));
        // Loaded afresh in each pass, because the merge changes the design and each family needs
        // its own part.
        LOADED_DESIGN d(TEST::design_path("mul2.json"), T_ENV::small_part(family));
        ASSERT_TRUE(d.ok());
        CDB_ATOM_NETLIST& n = *d.env()->get_atom_netlist();
        std::vector<CDB_ATOM_NODE*> macs;
        for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_mac()) macs.push_back(a);
        ASSERT_EQ(macs.size(), 2u);
        const auto r0 = sinks(macs[0], DB_OPORT_MAC_RESULTA, 37), r1 = sinks(macs[1], DB_OPORT_MAC_RESULTA, 37);
        // Each of the low 16 result bits feeds exactly one register, and bit 16 feeds nothing, so
        // the design uses 16 bits of each product.
        for (int k = 0; k < 16; ++k) {
            ASSERT_EQ(r0[k].size(), 1u);
            EXPECT_TRUE(HOST::cdb_find_atom_by_name(n, r0[k][0])->is_ff());
        }
        EXPECT_TRUE(r0[16].empty());
        const std::unique_ptr<CDB_ATOM_NETLIST> before = n.clone();
        // Made directly on the loaded design's environment, as this test does not go through the
        // fixture's make.
        std::unique_ptr<KORVA_YDSP_MERGE_UTIL_INTERFACE> u = family_util(family, d.env());
        for (CDB_ATOM_NODE* m : macs) EXPECT_EQ(u->get_mergeable_mode_of_atom(m), CDB_MAC_MODE_M18X18_FULL);
        // The merge rewrites the vector it is given. Working on a copy keeps macs[0] and macs[1]
        // in their original order for the checks below.
        std::vector<CDB_ATOM_NODE*> p = macs;
        ASSERT_TRUE(u->mac_atoms_are_compatible(&p, nullptr));
        ASSERT_TRUE(u->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        std::vector<CDB_ATOM_NODE*> left;
        for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_mac()) left.push_back(a);
        // With no chain named in the expectation, the first MAC passed is the one kept. The
        // removed one is not looked at through its old pointer.
        ASSERT_EQ(left, std::vector<CDB_ATOM_NODE*>{macs[0]});
        EXPECT_EQ(sinks(macs[0], DB_OPORT_MAC_RESULTA, 37), r0);
        // The second MAC's registers now hang on result B of the kept block, bit for bit, while
        // result A still drives the first one's.
        EXPECT_EQ(sinks(macs[0], DB_OPORT_MAC_RESULTB, 37), r1);
        // Runs 32 random sequences instead of the usual 8, over the default 200 cycles each.
        EXPECT_TRUE(same_function(*before, n, 32));
        // Released before the report database is cleared, so that rows written on destruction do
        // not reach the next family's pass.
        u.reset();
        HOST::rdb_reset();
    }
}

} // namespace
