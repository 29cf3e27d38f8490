// Sign extension of signed DSP inputs: the ports a block's mode extends,
// the sign bit's driver copied onto the missing upper terms, the scan chain
// widened with them, the 27x27 coefficient selects made to agree, and the
// design's function kept throughout.
#include "korva_mac_merge_support.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include "amm_atom_mod_utility.h"
#include "cfg/cfg_host.h"
#include "fitter_files.h"
#include "h/korva_mac_sign_extension.h"
#include "msg/msg_host.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::internal_error_of;

// Builds small netlists around one or a few DSP blocks, runs the sign extension pass on them and
// checks port widths, term drivers, clocks, counts and messages afterwards. Builder helpers such
// as narrow_mac, scan_chain and m27 set up the starting state, make() turns it into a netlist for
// one device family, and run() applies the pass to that netlist in place. Because the edits are
// made in place, whatever a test compares with (old drivers, old width, a clone of the netlist)
// has to be taken between make() and run(). The last test does the same with a synthesised design
// read from a file.
class KorvaMacSignExtension : public MERGE_TEST {
protected:
    // Uses a new pass object per call, so the counts belong to this run alone. Either map may be
    // null when the caller has no use for it.
    bool run(std::map<int, int>* macs = nullptr, std::map<int, int>* extended = nullptr)
    {
        KORVA_MAC_SIGN_EXTENSION op(env());
        // The result is held back until the counts are copied: tests of a failing run still read
        // how many blocks were counted before the pass stopped.
        const bool ok = op.work();
        if (macs) *macs = op.get_mac_counts();
        if (extended) *extended = op.get_sign_extended_counts();
        return ok;
    }
};

// Shared by the builders and the checks in this file. The object is made on the first call and
// held through a pointer, so no destructor runs at program exit.
CUT_MAC_UNIFIED_UTIL& mac_util()
{
    static CUT_MAC_UNIFIED_UTIL* u = new CUT_MAC_UNIFIED_UTIL();
    return *u;
}

// A mode without an entry counts as 0, so a test can ask about a mode the pass never met. The map
// is const, which rules out operator[] here.
int count_of(const std::map<int, int>& counts, int mode)
{
    const auto it = counts.find(mode);
    return it == counts.end() ? 0 : it->second;
}

// A mode-2 block whose x input (or `port`) is driven on terms 0..width-1
// only, signed or not.
CDB_ATOM_NODE* narrow_mac(NETLIST_BUILDER& b, const std::string& name, DB_INPUT_PORT_TYPE port, int width,
                          bool is_signed)
{
    // When a port other than x is under test, x gets 18 bits, the width at which the table below
    // expects no extension. The narrow port is then the one that can raise the count.
    CDB_ATOM_NODE* m = plain_mac(b, name, port == DB_IPORT_MAC_AX ? width : 18, 19, 0);
    if (port != DB_IPORT_MAC_AX) {
        // This branch gives the second multiplier a full set: the narrow port, a signed 19-bit
        // second operand and an observed result. It drives DB_IPORT_MAC_BY itself, so `port` must
        // not be that port, or its terms would be driven twice.
        drive(b, m, port, name + "_p", width);
        drive(b, m, DB_IPORT_MAC_BY, name + "_by", 19);
        mac_util().set_signed_input_port(m, DB_IPORT_MAC_BY, true);
        observe(b, m, DB_OPORT_MAC_RESULTB, name + "_rb", 37);
    }
    // Signedness alone separates the first table case from the third: both drive 10 bits, but the
    // unsigned port must stay at 10 while the signed one grows to 18.
    mac_util().set_signed_input_port(m, port, is_signed);
    return m;
}

// One starting state and its expected outcome. `build` has to name its block "m", since the loop
// looks it up by that name. Width and count are separate expectations because a port can grow to
// 18 without being counted, as when its upper terms are already connected.
struct PORT_CASE {
    const char* what;
    DB_INPUT_PORT_TYPE port;
    std::function<void(NETLIST_BUILDER&)> build;
    uint16_t width_after;
    bool upper_get_sign_driver; // terms width..17 read what the top term reads
    int extended;               // the mode's sign-extended count
};

// Each case runs on a netlist of its own with one block, and the checks cover the count, the
// width, the driver of each of the 18 terms and the function of the design.
TEST_F(KorvaMacSignExtension, PortTableOnOneBlock)
{
    // The cases go from ports that need no edit, through open upper terms that must be connected,
    // to upper terms that already carry the sign. In the last two the width rises from 10 to 18
    // but the extended count stays 0, since no term had to be copied.
    const std::vector<PORT_CASE> cases = {
        {"unsigned narrow x", DB_IPORT_MAC_AX, [](NETLIST_BUILDER& b) { narrow_mac(b, "m", DB_IPORT_MAC_AX, 10, false); },
         10, false, 0},
        {"signed x at natural width", DB_IPORT_MAC_AX,
         [](NETLIST_BUILDER& b) { narrow_mac(b, "m", DB_IPORT_MAC_AX, 18, true); }, 18, false, 0},
        {"signed x of 10 bits", DB_IPORT_MAC_AX, [](NETLIST_BUILDER& b) { narrow_mac(b, "m", DB_IPORT_MAC_AX, 10, true); },
         18, true, 1},
        {"signed second-multiplier x of 10 bits (six-port list of mode 2)", DB_IPORT_MAC_BX,
         [](NETLIST_BUILDER& b) { narrow_mac(b, "m", DB_IPORT_MAC_BX, 10, true); }, 18, true, 1},
        {"upper terms already on the sign bit's driver", DB_IPORT_MAC_AX,
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* m = narrow_mac(b, "m", DB_IPORT_MAC_AX, 10, true);
             // Terms 10 to 17 join the pin that already drives term 9, the sign bit of a 10-bit
             // port. The expected drivers therefore equal the old ones, even though
             // upper_get_sign_driver is true.
             for (uint16_t k = 10; k < 18; ++k) b.connect(pin(b, "m_x[9]"), m->get_input_term_by_type(DB_IPORT_MAC_AX, k));
             // Put back to 10 after the upper terms are connected, so that the pass meets a port
             // recorded as narrow whose terms 10 to 17 are in use.
             mac_util().set_input_port_width(m, DB_IPORT_MAC_AX, 10);
         },
         18, true, 0},
        {"upper terms on a copy of the sign bit's register", DB_IPORT_MAC_AX,
         [](NETLIST_BUILDER& b) {
             // Nine driven terms, 0 to 8, leave term 9 free for the register that supplies the
             // sign bit.
             CDB_ATOM_NODE* m = narrow_mac(b, "m", DB_IPORT_MAC_AX, 9, true);
             CDB_ATOM_FF* r = b.reg("sign", pin(b, "d"), pin(b, "clk"));
             // Same data and clock pins as "sign", so both registers hold the same value under
             // different names. The pass has to accept the copy as equivalent and leave terms 10
             // to 17 on it, which is why this case sets upper_get_sign_driver to false.
             CDB_ATOM_FF* copy = b.reg("sign~DUP", pin(b, "d"), pin(b, "clk"));
             b.connect(b.out(r), m->get_input_term_by_type(DB_IPORT_MAC_AX, 9));
             for (uint16_t k = 10; k < 18; ++k) b.connect(b.out(copy), m->get_input_term_by_type(DB_IPORT_MAC_AX, k));
             mac_util().set_input_port_width(m, DB_IPORT_MAC_AX, 10);
         },
         18, false, 0},
    };
    for (const PORT_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_VINTREL, c.build);
        // Fetched anew in each round, because make() has just built another netlist and a pointer
        // from the previous round would not belong to it.
        CDB_ATOM_NODE* m = atom("m");
        // Read before the run, which changes it. The sign bit is term w - 1: with w = 10, terms 10
        // to 17 are expected to read what term 9 reads.
        const uint16_t w = mac_util().get_input_port_width(m, c.port);
        const std::vector<std::string> before = drivers(m, c.port, 18);
        // The function check needs the state before the pass, and the pass edits the netlist
        // itself, so a clone is kept.
        const std::unique_ptr<CDB_ATOM_NETLIST> reference = netlist().clone();
        std::map<int, int> macs, extended;
        ASSERT_TRUE(run(&macs, &extended));
        // The block is counted under its mode even where nothing is extended.
        EXPECT_EQ(count_of(macs, CDB_MAC_MODE_M18X18_FULL), 1);
        EXPECT_EQ(count_of(extended, CDB_MAC_MODE_M18X18_FULL), c.extended);
        EXPECT_EQ(mac_util().get_input_port_width(m, c.port), c.width_after);
        std::vector<std::string> expected = before;
        // Other cases must keep their old drivers exactly, including open terms, which shows that
        // the pass does not connect anything it need not.
        if (c.upper_get_sign_driver)
            for (int k = w; k < 18; ++k) expected[k] = before[w - 1];
        EXPECT_EQ(drivers(m, c.port, 18), expected);
        EXPECT_TRUE(same_function(*reference, netlist()));
    }
}

// Term 12 reads a pin that is neither the driver of term 9 nor an equivalent register. Overwriting
// it would change the function, so the pass must stop with an internal error instead.
TEST_F(KorvaMacSignExtension, UpperTermConnectedElsewhereIsAnInternalError)
{
    make(DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* m = narrow_mac(b, "m", DB_IPORT_MAC_AX, 10, true);
        b.connect(pin(b, "other"), m->get_input_term_by_type(DB_IPORT_MAC_AX, 12));
        // With the width at 10, term 12 lies in the range to be filled with the sign bit, which
        // brings the conflict about.
        mac_util().set_input_port_width(m, DB_IPORT_MAC_AX, 10);
    });
    // The expected text is the failed condition itself, so rewording that condition in the pass
    // means changing this string as well.
    EXPECT_EQ(internal_error_of([&] { run(); }),
              "iterms_are_identical(mac, mac, existing_iterm, iterm_to_copy) || "
              "iterms_are_from_different_but_equivalent_registers(mac, mac, existing_iterm, iterm_to_copy)");
}

// A port that claims 10 bits with term 9 open has no sign driver to copy. The run reports the
// block by name, returns false and goes no further, but does not undo what it did to earlier
// blocks.
TEST_F(KorvaMacSignExtension, UnconnectedTopTermStopsAtThatBlock)
{
    make(DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        narrow_mac(b, "first", DB_IPORT_MAC_AX, 10, true);
        CDB_ATOM_NODE* broken = narrow_mac(b, "broken", DB_IPORT_MAC_AX, 9, true);
        mac_util().set_input_port_width(broken, DB_IPORT_MAC_AX, 10); // term 9 open
        narrow_mac(b, "after", DB_IPORT_MAC_AX, 10, true);
    });
    std::map<int, int> macs;
    EXPECT_FALSE(run(&macs));
    // "first" and "broken" make 2: a block is counted before its ports turn out to be unusable.
    EXPECT_EQ(count_of(macs, CDB_MAC_MODE_M18X18_FULL), 2) << "the block after the broken one is not visited";
    EXPECT_EQ(mac_util().get_input_port_width(atom("first"), DB_IPORT_MAC_AX), 18) << "earlier edits stay";
    EXPECT_EQ(mac_util().get_input_port_width(atom("after"), DB_IPORT_MAC_AX), 10);
    const std::vector<HOST::CAPTURED_MESSAGE> msgs = HOST::msg_captured();
    // An assertion that ends the test, since the next lines index into the vector.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, MSG_POST_TYPE_ERROR);
    EXPECT_EQ(msgs[0].text, "Illegal DSP atom broken with unconnected inputs");
}

// Three blocks whose narrow signed y (10 bits) runs down the scan chain:
// each block passes its y on (bool 483 set), and each next one reads its y
// from scan-in (489). `loop` closes the chain back onto the first block.
void scan_chain(NETLIST_BUILDER& b, bool loop)
{
    std::vector<CDB_ATOM_NODE*> m;
    // A closed chain needs just two blocks, m0 to m1 and back to m0. The open one has three, so
    // that m1 both receives and passes on the scanned value.
    for (int i = 0; i < (loop ? 2 : 3); ++i) {
        const std::string name = "m" + std::to_string(i);
        CDB_ATOM_NODE* a = b.atom("mac", name);
        mac_util().set_basic_mode(a, CDB_MAC_MODE_M18X18_FULL);
        mac_util().set_signed_input_port(a, DB_IPORT_MAC_AX, true);
        mac_util().set_signed_input_port(a, DB_IPORT_MAC_AY, true);
        drive(b, a, DB_IPORT_MAC_AX, name + "_x", 18);
        observe(b, a, DB_OPORT_MAC_RESULTA, name + "_r", 37);
        observe(b, a, DB_OPORT_MAC_RESULTB, name + "_rb", 37);
        cga_current_interface()->set_bool_data(a, CGA_BOOL_MAC_BY_FROM_AY, true);
        m.push_back(a);
    }
    // Pins feed the y port of the first block alone. The y value of the others arrives over the
    // scan links made below.
    drive(b, m[0], DB_IPORT_MAC_AY, "m0_y", 10);
    for (size_t i = 0; i < m.size(); ++i) {
        // The last block links back to m[0] in a loop. In an open chain it has no successor, and
        // the loop over the blocks ends there.
        CDB_ATOM_NODE* to = i + 1 < m.size() ? m[i + 1] : (loop ? m[0] : nullptr);
        if (!to) break;
        for (uint16_t k = 0; k < 10; ++k)
            b.connect(m[i]->get_output_term_by_type(DB_OPORT_SCANOUT, k), to->get_input_term_by_type(DB_IPORT_SCANIN, k));
        mac_util().set_signed_input_port(to, DB_IPORT_SCANIN, true);
        cga_current_interface()->set_bool_data(to, CGA_BOOL_MAC_AY_FROM_SCANIN, true);
    }
}

// Widening y of m0 from 10 to 19 bits changes what the next block should receive, so on two of the
// families the links m0 to m1 and m1 to m2 must grow too. VINTREL_II extends the port but leaves
// the links at 10 terms, and the function must hold in either case.
TEST_F(KorvaMacSignExtension, ScanChainIsWidenedBlockByBlockOnItsFamilies)
{
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST, DEV_FAMILY_VINTREL_II}) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) { scan_chain(b, false); });
        const std::unique_ptr<CDB_ATOM_NETLIST> reference = netlist().clone();
        ASSERT_TRUE(run());
        const bool widens = family != DEV_FAMILY_VINTREL_II;
        EXPECT_EQ(mac_util().get_input_port_width(atom("m0"), DB_IPORT_MAC_AY), 19) << "the port itself always";
        const uint16_t chain = widens ? 19 : 10;
        EXPECT_EQ(mac_util().get_output_port_width(atom("m0"), DB_OPORT_SCANOUT), chain);
        EXPECT_EQ(mac_util().get_input_port_width(atom("m1"), DB_IPORT_SCANIN), chain);
        EXPECT_EQ(mac_util().get_output_port_width(atom("m1"), DB_OPORT_SCANOUT), chain);
        EXPECT_EQ(mac_util().get_input_port_width(atom("m2"), DB_IPORT_SCANIN), chain);
        // Each string holds two names of two characters: std::string(pair, 2) gives the sending
        // block and pair + 2 the receiving one, so "m0m1" reads as m0 driving m1.
        for (const char* pair : {"m0m1", "m1m2"}) {
            const std::vector<std::vector<std::string>> s =
                sinks(atom(std::string(pair, 2)), DB_OPORT_SCANOUT, 19);
            // Terms below `chain` must reach the next block and nothing else, and terms from
            // `chain` to 18 must have no sink. On VINTREL_II that leaves terms 10 to 18
            // unconnected.
            for (int k = 0; k < 19; ++k)
                EXPECT_EQ(s[k], k < chain ? std::vector<std::string>{std::string(pair + 2, 2)} : std::vector<std::string>{})
                    << pair << " term " << k;
        }
        EXPECT_TRUE(same_function(*reference, netlist()));
    }
}

// Following links in a closed chain would go round for ever without a stop, so it is part of the
// test that run() returns at all. Both links must still have reached 19 bits, including the one
// from m1 back to m0.
TEST_F(KorvaMacSignExtension, LoopedScanChainEndsAtTheFirstWideEnoughBlock)
{
    make(DEV_FAMILY_GORSEL, [](NETLIST_BUILDER& b) { scan_chain(b, true); });
    ASSERT_TRUE(run());
    EXPECT_EQ(mac_util().get_output_port_width(atom("m0"), DB_OPORT_SCANOUT), 19);
    EXPECT_EQ(mac_util().get_output_port_width(atom("m1"), DB_OPORT_SCANOUT), 19);
    EXPECT_EQ(mac_util().get_input_port_width(atom("m0"), DB_IPORT_SCANIN), 19);
}

// A 27x27 block whose first coefficient select (3 bits) is driven and
// registered on clock 1.
CDB_ATOM_NODE* m27(NETLIST_BUILDER& b, const std::string& name)
{
    // The second select is left open and without a clock, so a test can tell whether the pass
    // filled it in.
    CDB_ATOM_NODE* m = b.atom("mac", name);
    mac_util().set_basic_mode(m, CDB_MAC_MODE_M27X27);
    drive(b, m, DB_IPORT_MAC_AX, name + "_x", 27);
    drive(b, m, DB_IPORT_MAC_AY, name + "_y", 27);
    drive(b, m, DB_IPORT_MAC_COEFSELA, name + "_sel", 3);
    drive(b, m, DB_IPORT_CLK, name + "_clk", 1);
    mac_util().set_input_port_clock(m, DB_IPORT_MAC_COEFSELA, CDB_MAC_CLK_CLK0);
    observe(b, m, DB_OPORT_MAC_RESULTA, name + "_r", 54);
    return m;
}

// Both the drivers and the register clock must be carried over: equal data on a different clock
// would not keep the two selects in step.
TEST_F(KorvaMacSignExtension, SecondCoefficientSelectFollowsTheFirst)
{
    make(DEV_FAMILY_GORSEL, [](NETLIST_BUILDER& b) { m27(b, "m"); });
    ASSERT_TRUE(run());
    EXPECT_EQ(drivers(atom("m"), DB_IPORT_MAC_COEFSELB, 3), drivers(atom("m"), DB_IPORT_MAC_COEFSELA, 3));
    EXPECT_EQ(mac_util().get_input_port_clock(atom("m"), DB_IPORT_MAC_COEFSELB), CDB_MAC_CLK_CLK0);

    // Operand sources that do not use the selects: nothing changes.
    make(DEV_FAMILY_GORSEL, [](NETLIST_BUILDER& b) {
        cga_current_interface()->set_enum_data(m27(b, "m"), CGA_ENUM_OPERAND_SOURCE_MAX, 1);
    });
    ASSERT_TRUE(run());
    // Three empty names stand for three open terms, the state m27 leaves the second select in.
    EXPECT_EQ(drivers(atom("m"), DB_IPORT_MAC_COEFSELB, 3), std::vector<std::string>(3, ""));
    EXPECT_EQ(mac_util().get_input_port_clock(atom("m"), DB_IPORT_MAC_COEFSELB), CDB_MAC_CLK_NONE);
}

TEST_F(KorvaMacSignExtension, DifferingCoefficientSelectClockIsReportedAtTheEnd)
{
    make(DEV_FAMILY_GORSEL, [](NETLIST_BUILDER& b) {
        // m27 has put the first select on CLK0, so CLK1 on the second is a conflict that the pass
        // has to report, not overwrite.
        mac_util().set_input_port_clock(m27(b, "bad"), DB_IPORT_MAC_COEFSELB, CDB_MAC_CLK_CLK1);
        // A mode-2 block behind the bad one. Its mode count staying 0 is how the test sees that
        // the pass stopped.
        narrow_mac(b, "later", DB_IPORT_MAC_AX, 10, true);
    });
    std::map<int, int> macs;
    EXPECT_FALSE(run(&macs));
    EXPECT_EQ(count_of(macs, CDB_MAC_MODE_M18X18_FULL), 0) << "the blocks after it are not visited";
    const std::vector<HOST::CAPTURED_MESSAGE> msgs = HOST::msg_captured();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "DSP \"bad\" in 27x27 mode has mismatching Coefficient Select clock and/or enables");
    // The message must also carry the block as a location item, besides naming it in the text.
    ASSERT_EQ(msgs[0].locations.size(), 1u);
    ASSERT_EQ(msgs[0].locations[0].items.size(), 1u);
    EXPECT_EQ(msgs[0].locations[0].items[0].name, "bad");
    EXPECT_EQ(HOST::journal_filtered({"FITCC_MSGR::post"}), std::vector<std::string>{"FITCC_MSGR::post(1)"});
}

// The x port has 17 of 18 bits, so a single term is copied and the log must hold one known copy
// line, for term 17, and one line for the new width 18.
TEST_F(KorvaMacSignExtension, DebugSettingDumpsTheNetlistAroundTheRunAndNamesEachEdit)
{
    ASSERT_TRUE(HOST::cfg_set_from_text("korva_mac_sign_ext_debug=on", nullptr));
    make(DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        // A stored width, as the design reader gives it, is set anew.
        mac_util().set_input_port_width(narrow_mac(b, "m", DB_IPORT_MAC_AX, 17, true), DB_IPORT_MAC_AX, 17);
    });
    const std::string pre = FITTER_FILES::output_file_path("korva_mac_pre_sign_ext.echo");
    const std::string post = FITTER_FILES::output_file_path("korva_mac_post_sign_ext.echo");
    // Files left by an earlier run would satisfy the checks below even if this run wrote nothing.
    std::remove(pre.c_str());
    std::remove(post.c_str());
    ASSERT_TRUE(run());
    // The log names the block by its id, which is only known once the netlist exists.
    const int id = static_cast<int>(atom("m")->get_id());
    EXPECT_TRUE(TEST::debug_has("KORVA_MAC_SIGN: Copy iterm to MAC " + std::to_string(id) + ", Port 408, Iterm 17"));
    EXPECT_TRUE(TEST::debug_has("KORVA_MAC_SIGN: Set data width 18 on MAC " + std::to_string(id) + " port 408"));
    std::ifstream a(pre), z(post);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would be parsed as a function declaration. A file that could not be opened gives an empty
    // string and fails the checks that follow.
    const std::string before((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string after((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(before.empty());
    EXPECT_FALSE(after.empty());
    EXPECT_NE(before, after) << "the second dump shows the copied term";
}

// Keeps the order of the flattened traversal. The test below relies on it when it takes macs[1]
// and matches its lists by position.
std::vector<CDB_ATOM_NODE*> macs_of(CDB_ATOM_NETLIST& n)
{
    std::vector<CDB_ATOM_NODE*> macs;
    for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_mac()) macs.push_back(a);
    return macs;
}

// Runs once on the design as read, where the y ports alone need a 19th term, and once with x of
// the second block cut to 16 bits, which adds a third port to extend.
TEST_F(KorvaMacSignExtension, Mul2KeepsItsProductsWithItsOperandsExtended)
{
    SKIP_WITHOUT_DESIGNS();
    for (bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed ? "second operand narrowed to 16 signed bits" : "as synthesised");
        // Destroys the old environment before the next one is constructed; assigning straight away
        // would have both alive for a moment.
        m_env.reset();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL),
                                        T_ENV::FROM_FILE{TEST::design_path("mul2.json")});
        const std::vector<CDB_ATOM_NODE*> macs = macs_of(netlist());
        ASSERT_EQ(macs.size(), 2u);
        CDB_ATOM_NODE* m = macs[1];
        ASSERT_TRUE(mac_util().is_signed_input_port(m, DB_IPORT_MAC_AX));
        ASSERT_EQ(mac_util().get_input_port_width(m, DB_IPORT_MAC_AX), 18);
        if (narrowed) {
            AMM_ATOM_MOD_UTILITY amu(&netlist(), 0);
            // Opens terms 16 and 17, then lowers the stored width to 16 to match. Term 15 becomes
            // the sign bit.
            for (uint16_t k = 16; k < 18; ++k) ASSERT_TRUE(amu.disconnect(m->get_input_term_by_type(DB_IPORT_MAC_AX, k)));
            ASSERT_TRUE(mac_util().set_input_port_width(m, DB_IPORT_MAC_AX, 16));
        }
        // Two lists per block, x then y: entries 0 and 1 belong to macs[0], entries 2 and 3 to
        // macs[1].
        std::vector<std::vector<std::string>> before;
        for (CDB_ATOM_NODE* a : macs)
            for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY}) before.push_back(drivers(a, p, 19));
        // Cloned after the narrowing, since cutting the operand changes the function in its own
        // right and the pass must preserve the cut design.
        const std::unique_ptr<CDB_ATOM_NETLIST> reference = netlist().clone();
        // The second round looks for log lines of its own, and lines from the first must not
        // answer for them.
        KORVA_TEST::clear_records();
        std::map<int, int> counts, extended;
        ASSERT_TRUE(run(&counts, &extended));
        // The 18-bit signed y of each multiplier reaches the 19th term of
        // its port; the narrowed x adds one more extended port.
        EXPECT_TRUE(TEST::debug_has("\t\tNumber of MACs of mode 2: 2"));
        EXPECT_TRUE(TEST::debug_has(narrowed ? "\t\t\tnumber of these sign extended: 3"
                                             : "\t\t\tnumber of these sign extended: 2"));
        EXPECT_EQ(count_of(extended, CDB_MAC_MODE_M18X18_FULL), narrowed ? 3 : 2);
        // Turns the old drivers into the expected ones: on both y ports, entries 1 and 3, term 18
        // takes the driver of term 17.
        before[1][18] = before[1][17];
        before[3][18] = before[3][17];
        if (narrowed) {
            // The narrowed x of macs[1]: terms 16 and 17 both take the driver of term 15, its sign
            // bit after the cut.
            before[2][16] = before[2][17] = before[2][15];
            EXPECT_EQ(mac_util().get_input_port_width(m, DB_IPORT_MAC_AX), 18);
        }
        std::vector<std::vector<std::string>> after;
        for (CDB_ATOM_NODE* a : macs)
            for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY}) after.push_back(drivers(a, p, 19));
        EXPECT_EQ(after, before);
        EXPECT_TRUE(same_function(*reference, netlist(), 32));
    }
}

} // namespace
