// Design files: the yosys importer on the real designs, the host format's
// lossless round trip, and clear errors that keep nothing of a bad file.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include "a2c_interface.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_routing_json.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "lregion_manager.h"
#include "support/test_support.h"

namespace {

using HOST::DESIGN_DATA;

// Feeds design files and design text to the reader and the writer, and looks at the atoms, names,
// routing and error messages that result. Good input is inspected through the terminals of its
// atoms or written again and compared; bad input runs through tables that pair a text with pieces
// of the expected message. The tests mostly work on a local DESIGN_DATA, but the region and
// failed-load tests use the current design, which outlives a test, so both clear it before they
// end.
std::map<std::string, size_t> kind_counts(const CDB_ATOM_NETLIST& n)
{
    std::map<std::string, size_t> c;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN)) ++c[CDB_ATOM_FACTORY::get_kind_name(a)];
    return c;
}

std::string temp_path(const std::string& leaf) { return ::testing::TempDir() + leaf; }

// Binary mode keeps line ends as they are, so the text can be compared byte for byte with a dump.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CdbYosysImport, RealDesignsLoadWithTheirCellCounts)
{
    SKIP_WITHOUT_DESIGNS();
    struct CASE {
        const char* file;
        // A zero in port_bits_in turns off both port checks for that design and says nothing about
        // its ports. Zeros in the cell columns are real expectations: mul2.json must give no LUT
        // at all.
        size_t luts, ffs, macs, port_bits_in, port_bits_out;
    };
    const CASE cases[] = {
        {"crc32.json", 78, 32, 0, 8 + 1 + 1, 32},
        {"sddac.json", 93, 44, 0, 0, 0},
        {"cic5.json", 681, 312, 0, 0, 0},
        {"mul2.json", 0, 96, 2, 0, 0},
        {"picorv32.json", 2197, 1597, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.file);
        DESIGN_DATA d;
        std::string error;
        // Loading time is measured by bench/design, not asserted here.
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path(c.file), d, error)) << error;
        EXPECT_EQ(d.source_format, "yosys");
        // The map is not const because operator[] inserts 0 for a kind that never occurred, which
        // is what lets the zero counts below be compared without a lookup first.
        auto counts = kind_counts(*d.netlist);
        EXPECT_EQ(counts["lcell_comb"], c.luts);
        EXPECT_EQ(counts["ff"], c.ffs);
        EXPECT_EQ(counts["mac"], c.macs);
        // Holds for all the designs, also those without listed port counts: a pad comes with one
        // buffer, so a mismatch means that half of a pair was lost.
        EXPECT_EQ(counts["io_pad_in"], counts["io_ibuf"]);
        EXPECT_EQ(counts["io_pad_out"], counts["io_obuf"]);
        if (c.port_bits_in) {
            EXPECT_EQ(counts["io_pad_in"], c.port_bits_in);
            EXPECT_EQ(counts["io_pad_out"], c.port_bits_out);
        }
        std::string problems;
        EXPECT_TRUE(HOST::cdb_check_netlist(*d.netlist, &problems)) << problems;
        // Every register is clocked; every output buffer is fed or a don't-care.
        for (const CDB_ATOM_NODE* a : d.netlist->nodes()) {
            if (a->is_ff()) {
                EXPECT_TRUE(a->get_input_term_by_type(DB_IPORT_CLK)->has_source()) << a->get_string_hpath();
            }
            if (a->is_io_obuf()) {
                const CDB_ATOM_ITERM* i = a->get_input_term_by_type(DB_IPORT_I);
                // An unconnected input passes only if the terminal itself says it may stay so. A
                // connection that the importer dropped by mistake therefore still fails.
                EXPECT_TRUE(i->is_connected() || i->may_stay_unconnected()) << a->get_string_hpath();
            }
        }
    }
}

TEST(CdbYosysImport, CellsBecomeAtomsWithTheirFunction)
{
    // A 2-input LUT (a AND NOT b), a negative-edge register with an active-low
    // enable, a register with an active-low synchronous reset to 1 under its
    // enable, and an output tied to a constant.
    const char* text = R"({"modules": {"top": {
      "attributes": {"top": "00000000000000000000000000000001"},
      "ports": {"a": {"direction": "input", "bits": [2]}, "b": {"direction": "input", "bits": [3]},
                "clk": {"direction": "input", "bits": [4]},
                "q": {"direction": "output", "bits": [6, "1"]}},
      "cells": {
        "and_nb": {"hide_name": 0, "type": "$lut", "parameters": {"LUT": "0010", "WIDTH": 2},
                   "connections": {"A": [2, 3], "Y": [5]}},
        "$r1": {"hide_name": 1, "type": "$_DFFE_NN_", "connections": {"C": [4], "D": [5], "E": [3], "Q": [7]}},
        "r2": {"hide_name": 0, "type": "$_SDFFCE_PN1P_", "connections": {"C": [4], "D": [7], "R": [2], "E": [3], "Q": [6]}}
      },
      "netnames": {"r1_q": {"hide_name": 0, "bits": [7]}}}}})";
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(text, "t.json", d, error)) << error;
    CDB_ATOM_NETLIST& n = *d.netlist;
    auto* lut = static_cast<CDB_ATOM_LCELL_COMB*>(HOST::cdb_find_atom_by_name(n, "and_nb"));
    ASSERT_NE(lut, nullptr);
    // The LUT string lists its highest entry first, so "0010" sets entry 1 alone: a is 1 and b is
    // 0. The mask is evaluated over six inputs, and the four unused ones must not matter: input 5
    // (binary 101) still gives true, input 7 gives false.
    for (unsigned in = 0; in < 64; ++in) {
        bool a = in & 1, b = in & 2;
        EXPECT_EQ(lut->get_lutmask().eval(in), a && !b) << in;
    }
    CDB_ATOM_NODE* r1 = HOST::cdb_find_atom_by_name(n, "r1_q"); // hidden cell: named after its net
    ASSERT_NE(r1, nullptr);
    // The negative edge and the active-low enable are not separate kinds of register. They appear
    // as inversions on the clock and enable terminals.
    EXPECT_TRUE(r1->get_input_term_by_type(DB_IPORT_CLK)->is_inverted());
    EXPECT_TRUE(r1->get_input_term_by_type(DB_IPORT_ENA)->is_inverted());
    // Net 5 joins the two cells, so the register's data source must be the very output terminal of
    // the LUT, not just one with an equal name.
    EXPECT_EQ(r1->get_input_term_by_type(DB_IPORT_D)->get_source(), lut->get_output_term_by_type(DB_OPORT_COMBOUT));
    CDB_ATOM_NODE* r2 = HOST::cdb_find_atom_by_name(n, "r2");
    ASSERT_NE(r2, nullptr);
    CDB_ATOM_ITERM* sclr = r2->get_input_term_by_type(DB_IPORT_SCLR);
    EXPECT_TRUE(sclr->has_source());
    EXPECT_TRUE(sclr->is_inverted());
    // Both start as false and are expected to be true, so the checks below also show that the
    // calls wrote them.
    bool value = false, needs_ena = false;
    EXPECT_TRUE(cga_current_interface()->get_bool_data(r2, 100, &value));
    EXPECT_TRUE(cga_current_interface()->get_bool_data(r2, 101, &needs_ena));
    EXPECT_TRUE(value);
    EXPECT_TRUE(needs_ena);
    CDB_ATOM_NODE* q1 = HOST::cdb_find_atom_by_name(n, "q[1]~obuf");
    ASSERT_NE(q1, nullptr);
    // In the port's bit list a quoted "1" is a constant while a bare number is a net. Bit 1
    // therefore gets a buffer with a tied input and no driving atom.
    EXPECT_TRUE(q1->get_input_term_by_type(DB_IPORT_I)->is_tied_to_vcc());
    CDB_ATOM_NODE* q0 = HOST::cdb_find_atom_by_name(n, "q[0]~obuf");
    EXPECT_EQ(q0->get_input_term_by_type(DB_IPORT_I)->get_source(), r2->get_output_term_by_type(DB_OPORT_Q));
}

TEST(CdbYosysImport, OutputPinsKeepThePortNamesAndInitGivesPowerUpValues)
{
    // Two hidden registers drive output port q, whose net is also named q
    // and starts at 0b10.
    const char* text = R"({"modules": {"top": {
      "ports": {"clk": {"direction": "input", "bits": [2]}, "d": {"direction": "input", "bits": [3]},
                "q": {"direction": "output", "bits": [5, 6]}},
      "cells": {
        "$r0": {"hide_name": 1, "type": "$_DFF_P_", "connections": {"C": [2], "D": [3], "Q": [5]}},
        "$r1": {"hide_name": 1, "type": "$_DFF_P_", "connections": {"C": [2], "D": [5], "Q": [6]}}
      },
      "netnames": {"q": {"hide_name": 0, "bits": [5, 6], "attributes": {"init": "10"}}}}}})";
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(text, "t.json", d, error)) << error;
    // The init string has its highest bit first, so "10" means that q[1] powers up high and q[0]
    // low. Only k == 1 may report a high value.
    for (int k = 0; k < 2; ++k) {
        const std::string pin = "q[" + std::to_string(k) + "]";
        SCOPED_TRACE(pin);
        CDB_ATOM_NODE* pad = HOST::cdb_find_atom_by_name(*d.netlist, pin);
        ASSERT_NE(pad, nullptr);
        EXPECT_TRUE(pad->is_io_pad() && pad->is_output());
        // Walks against the signal flow, from the pad through its buffer to the register, so the
        // connections are checked together with the names.
        CDB_ATOM_NODE* buf = pad->get_input_term_by_type(DB_IPORT_D)->get_source()->get_my_node();
        EXPECT_EQ(buf->get_string_hpath(), pin + "~obuf");
        CDB_ATOM_NODE* reg = buf->get_input_term_by_type(DB_IPORT_I)->get_source()->get_my_node();
        ASSERT_TRUE(reg->is_ff());
        // The pad already holds the port's name, and the hidden register would take the same one
        // from its net. It gets a suffix instead, so the register behind q[0] is q[0]~1.
        EXPECT_EQ(reg->get_string_hpath(), pin + "~1");
        EXPECT_NE(reg->get_output_term_by_type(DB_OPORT_Q)->get_string_hpath(), pin);
        bool high = false;
        // The result says whether a value is present. For bit 0 none is expected, and high must
        // keep the false it was given above.
        EXPECT_EQ(cga_current_interface()->get_bool_data(reg, CGA_BOOL_POWER_UP_HIGH, &high), k == 1);
        EXPECT_EQ(high, k == 1);
    }
}

TEST(CdbDesignFile, BadInputIsAClearErrorAndKeepsNothing)
{
    // Reads net 2 and drives net 3. It is valid alone, so the case that adds a second cell on net
    // 3 fails for the double driver and for nothing else.
    const std::string ok_cell = R"("l": {"type": "$lut", "parameters": {"LUT": "10", "WIDTH": 1}, "connections": {"A": [2], "Y": [3]}})";
    // Wraps the cells in a module whose only input is net 2. A cell that reads another net, such
    // as 9, needs a driver among the cells.
    auto yosys = [](const std::string& cells) {
        return R"({"modules": {"top": {"ports": {"a": {"direction": "input", "bits": [2]}}, "cells": {)" + cells + "}}}}";
    };
    struct CASE {
        std::string text;
        // Each piece may stand anywhere in the message, so the wording around it can change. The
        // file name, the cell or atom and the reason must stay.
        std::vector<std::string> expected; // pieces of the message
    };
    // Each row breaks one rule and is otherwise acceptable up to that point. In the row with a
    // large "bits" value, 2199023255552 is 2 to the power 41, which is why the message speaks of
    // bit 41.
    const CASE cases[] = {
        {"{\"modules\": ", {"bad.json", "not valid JSON"}},
        {yosys(R"("l": {"type": "$lut", "parameters": {"LUT": "10", "WIDTH": 1}, "connections": {"A": [9], "Y": [3]}})"),
         {"bad.json", "cell 'l'", "net 9 has no driver"}},
        {yosys(R"("m": {"type": "$_DLATCH_P_", "connections": {"E": [2], "D": [2], "Q": [3]}})"),
         {"bad.json", "cell 'm'", "$_DLATCH_P_", "unknown cell type"}},
        {yosys(ok_cell + R"(, "l2": {"type": "$lut", "parameters": {"LUT": "01", "WIDTH": 1}, "connections": {"A": [2], "Y": [3]}})"),
         {"bad.json", "net 3 has two drivers", "'l'", "'l2'"}},
        {yosys(R"("w": {"type": "$lut", "parameters": {"LUT": "0", "WIDTH": 7}, "connections": {"A": [2,2,2,2,2,2,2], "Y": [3]}})"),
         {"bad.json", "cell 'w'", "6-input LUT"}},
        {yosys(R"("d": {"type": "$_DFF_P_", "connections": {"C": [2], "Q": [3]}})"), {"bad.json", "cell 'd'", "port D"}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [{"id": 1, "kind": "gizmo"}]}})",
         {"bad.json", "atom 0", "unknown atom kind \"gizmo\""}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [{"id": 1, "kind": "ff"}, {"id": 1, "kind": "ff"}]}})",
         {"bad.json", "atom 1", "id 1 is used twice"}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [
            {"id": 1, "kind": "ff", "inputs": [{"slot": 1, "type": 20, "index": 0}],
             "outputs": [{"slot": 0, "type": 10, "index": 0, "fanout": [[1, 1], [1, 1]]}]}]}})",
         {"bad.json", "has two drivers"}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [
            {"id": 1, "kind": "ff", "outputs": [{"slot": 0, "type": 10, "index": 0, "fanout": [[7, 0]]}]}]}})",
         {"bad.json", "fanout to unknown atom 7"}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [{"id": 1, "kind": "lcell_comb_arith", "bits": 2199023255552}]}})",
         {"bad.json", "atom 0", "bit 41 is not legal for a lcell_comb_arith"}},
        {R"({"format": "orvane-design", "version": 1, "netlist": {"atoms": [{"id": 1, "kind": "io_pad_in"}]}})",
         {"bad.json", "atom 0", "a pin needs a name"}},
        {R"({"format": "orvane-design", "version": 2})", {"bad.json", "unsupported version"}},
        {R"([1, 2])", {"bad.json", "not a design"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        DESIGN_DATA d;
        // A marker value: if the reader filled d before it had checked the whole text, this name
        // would be overwritten.
        d.name = "previous";
        // A failed read may create atoms before it finds the fault. The counter must return to
        // this value, so that a bad file does not change the ids of atoms made later.
        uint32_t next_id = CDB_ATOM_NODE::s_next_id;
        std::string error;
        EXPECT_FALSE(HOST::read_design_text(c.text, "bad.json", d, error));
        for (const std::string& piece : c.expected) EXPECT_NE(error.find(piece), std::string::npos) << error;
        EXPECT_EQ(d.name, "previous");
        EXPECT_EQ(d.netlist, nullptr);
        EXPECT_EQ(CDB_ATOM_NODE::s_next_id, next_id);
    }
}

TEST(CdbDesignFile, SaveThenLoadGivesTheSameNetlist)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.input("a");
    // Table 0x6 sets entries 1 and 2, an exclusive or. Both inputs come from the same terminal, so
    // the fanout list has to keep two entries to one atom.
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::from_table(0x6, 2), {b.out(a), b.out(a)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(b.input("clk")));
    // From here the register gets a value in many kinds of field, so a field that the writer or
    // reader drops shows as a difference between the two dumps.
    r->get_input_term_by_type(DB_IPORT_CLK)->set_inverted(true);
    r->get_input_term_by_type(DB_IPORT_CLK)->set_connection_kind(CDB_CONN_GCLK);
    r->get_input_term_by_type(DB_IPORT_ENA)->set_vcc();
    // The second number has its top bit set, so it survives only if it is written and read as
    // unsigned.
    r->set_location(643, 0x80001234u);
    // Both values are exact in binary, so the comparison does not depend on how a float is rounded
    // to text.
    r->set_prior_xy(3.25f, 7.5f);
    r->set_bit(CDB_BIT_FITTER_CREATED);
    cga_current_interface()->set_enum_data(r, CGA_ENUM_PHYS_IMPL, DEV_PHYS_IMPL_TEPI);
    cga_current_interface()->set_string_data(r, 9, "text value");
    // A negative time shows that the sign is kept.
    cga_current_interface()->set_time_data(r, 414, -1500);
    A2C_INTERFACE::get_or_create_instance()->set_atom_metadata(r, YSYM::use(A2C_METADATA_NAMESPACE, "P2C_TEPI"),
                                                               YSYM::use(A2C_METADATA_NAMESPACE, "C2P"));
    A2C_INTERFACE::get_or_create_instance()->set_atom_mapping(r->get_input_term_by_type(DB_IPORT_D), YSYM::use(BCM_NAMESPACE, "b0leout[1]"));
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
    b.connect(b.out(r), HOST::NETLIST_BUILDER::box_in(box, "i"));
    // Builds inside the box through a second builder. The inverter's table 0x1 sets entry 0 only,
    // and it lies between the box's own input and output, so the file must also keep the links
    // across the boundary.
    HOST::NETLIST_BUILDER in = b.child(box);
    CDB_ATOM_LCELL_COMB* inner = in.lut("inv", CDB_LUTMASK::from_table(0x1, 1), {in.box_input("i")});
    in.connect(in.out(inner), in.box_output("o"));
    b.output("q", HOST::NETLIST_BUILDER::box_out(box, "o"));
    // A box without any child netlist differs from one whose netlist is empty, and the file has to
    // keep that difference.
    b.box("hole", {}, {})->set_child_netlist(nullptr);
    auto* ram = static_cast<CDB_ATOM_RAM*>(b.atom("lutram", "mem"));
    // The last word is 2 to the power 64 minus 1. It fits neither a signed 64-bit integer nor a
    // double exactly, so any detour through those types would alter it.
    ram->set_contents({1, 2, 0xFFFFFFFFFFFFFFFFull});
    // The output now has a name of its own, different from its atom's, so the reader cannot derive
    // one from the other.
    b.out(l)->set_instance_name(b.names().use(nullptr, "l_out"));
    // Two placed logic modules with the carry chain between them.
    CDB_ATOM_NODE* m0 = b.atom("logic_module", "alm0");
    CDB_ATOM_NODE* m1 = b.atom("logic_module", "alm1");
    b.connect(m0->get_output_term_by_type(DB_OPORT_COUT), HOST::NETLIST_BUILDER::in(m1, DB_IPORT_CIN));
    m0->set_location(557, 0x00000040u);

    DESIGN_DATA d;
    d.name = "top";
    d.names = b.release_names();
    d.netlist = b.release();
    d.clocks.push_back({"clk", 4000, "clk~ibuf"});
    d.assignments.push_back({"", "ENABLE_DESIGN_RULE_CHECKER", "ON"});
    d.assignments.push_back({"r", "LCELL_AS_VIO", "OFF"});
    // Text the file must escape, and bytes of UTF-8 it keeps as they are.
    d.assignments.push_back({"", "USER_NOTE", "say \"hi\" \\ tab\there \x01 caf\xc3\xa9"});
    // Gives the uncertainty that the first clock leaves out and leaves the target empty, so the
    // two entries cover both forms.
    d.clocks.push_back({"fast", 1250, "", 35});
    d.clock_routing_partitions.push_back("|");
    d.ip_instances.emplace_back("sub", "adder");

    std::string path = temp_path("cdb_round_trip.json"), error;
    ASSERT_TRUE(HOST::write_design_file(path, d, error)) << error;
    // The file is written as it streams; it is the text of the tree.
    EXPECT_EQ(file_text(path), HOST::design_to_json(d).dump(1) + "\n");
    DESIGN_DATA back;
    ASSERT_TRUE(HOST::read_design_file(path, back, error)) << error;
    EXPECT_EQ(back.source_format, "orvane");
    // The two netlists are separate objects with different addresses, so they are compared by
    // their text dumps.
    EXPECT_EQ(HOST::cdb_dump_netlist(*back.netlist), HOST::cdb_dump_netlist(*d.netlist));
    EXPECT_EQ(back.name, "top");
    int modules = 0;
    for (const CDB_ATOM_NODE* atom : back.netlist->nodes(CDB_TRAVERSE::LOCAL))
        if (atom->is_logic_module()) ++modules;
    EXPECT_EQ(modules, 2);
    ASSERT_EQ(back.clocks.size(), 2u);
    EXPECT_EQ(back.clocks[0].period_ps, 4000);
    EXPECT_EQ(back.clocks[1].uncertainty_ps, 35);
    ASSERT_EQ(back.assignments.size(), 3u);
    EXPECT_EQ(back.assignments[2].value, d.assignments[2].value);
    EXPECT_EQ(back.assignments[1].instance, "r");
    // And the text written again is the same text.
    EXPECT_EQ(HOST::design_to_json(back).dump(), HOST::design_to_json(d).dump());
    std::remove(path.c_str());
}

// A preserved partition can arrive black-boxed: the file names it, the
// name is checked against the design's partitions, and it is written back.
TEST(CdbDesignFile, BlackBoxedPartitionsAreCheckedAndWrittenBack)
{
    // Returns the JSON and not the design, so a test can add or spoil a key before reading it. The
    // value stays usable after the builder and the netlist are gone.
    auto design = [](bool preserved) {
        HOST::NETLIST_BUILDER b;
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
        b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(box, "i"));
        HOST::NETLIST_BUILDER in = b.child(box);
        in.connect(in.out(in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
        b.output("q", HOST::NETLIST_BUILDER::box_out(box, "o"));
        // A box without a netlist is no partition, which the table below relies on when it names
        // "hole".
        b.box("hole", {}, {})->set_child_netlist(nullptr);
        // The mark belongs to the child netlist, not to the box. Without it the partition exists
        // but may not be listed as black-boxed.
        if (preserved) box->get_child_netlist()->set_modifiable(false);
        DESIGN_DATA d;
        d.names = b.release_names();
        d.netlist = b.release();
        return HOST::design_to_json(d);
    };
    {
        nlohmann::json j = design(true);
        j["blackboxed_partitions"] = {"sub"};
        DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_text(j.dump(), "marked.json", d, error)) << error;
        EXPECT_EQ(d.blackboxed_partitions, std::vector<std::string>{"sub"});
        // This JSON type keeps its keys sorted, so the two texts can be compared although the key
        // was added last.
        EXPECT_EQ(HOST::design_to_json(d).dump(), j.dump());
        // Without marks the file has no such key.
        EXPECT_FALSE(design(true).contains("blackboxed_partitions"));
    }
    struct CASE {
        bool preserved;
        // A plain "sub" becomes a JSON string, while the braced {"sub"} becomes a list of one. The
        // first row therefore tests the type of the value and the others its entries.
        nlohmann::json marks;
        std::string expected;
    };
    // The "|" row expects "not preserved" and not "no partition": the name is recognised although
    // no box bears it, and fails only because that partition was not marked.
    const CASE cases[] = {
        {true, "sub", "blackboxed_partitions is not a list"},
        {true, {7}, "blackboxed_partitions: 7 is not a partition name"},
        {true, {"other"}, "'other' is no partition"},
        {true, {"hole"}, "'hole' is no partition"},
        {false, {"sub"}, "'sub' is not preserved"},
        {true, {"|"}, "'|' is not preserved"},
        {true, {"sub", "sub"}, "'sub' is listed twice"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.marks.dump());
        nlohmann::json j = design(c.preserved);
        j["blackboxed_partitions"] = c.marks;
        DESIGN_DATA d;
        std::string error;
        EXPECT_FALSE(HOST::read_design_text(j.dump(), "marked.json", d, error));
        EXPECT_NE(error.find("marked.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(d.netlist, nullptr);
    }
}

TEST(CdbDesignFile, RegionsAreCheckedWrittenBackAndGiveAtomsTheirRegion)
{
    auto design = [] {
        HOST::NETLIST_BUILDER b;
        b.reg("r");
        CDB_ATOM_BLACKBOX* box = b.box("sub", {}, {});
        HOST::NETLIST_BUILDER in = b.child(box);
        in.reg("x");
        in.reg("y");
        DESIGN_DATA d;
        d.names = b.release_names();
        d.netlist = b.release();
        return HOST::design_to_json(d);
    };
    // A design without regions has no such key at all, not an empty list.
    EXPECT_FALSE(design().contains("regions"));
    nlohmann::json j = design();
    // Box [0, 0, 0, 0] has equal corners and is still valid. Region A holds the whole of sub,
    // while B claims one register inside it, so y falls under both at different depths.
    j["regions"] = nlohmann::json::parse(R"([{"name": "A", "boxes": [[1, 2, 3, 4], [0, 0, 0, 0]], "members": ["sub"]},
        {"name": "B", "boxes": [[5, 5, 6, 6]], "members": ["sub|y", "r"], "floating": true}])");
    {
        DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_text(j.dump(), "regions.json", d, error)) << error;
        ASSERT_EQ(d.regions.size(), 2u);
        EXPECT_EQ(d.regions[0].boxes, (std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {0, 0, 0, 0}}));
        EXPECT_TRUE(d.regions[1].floating);
        EXPECT_EQ(HOST::design_to_json(d).dump(), j.dump());
    }
    // The manager answers for the current design: the nearest member wins.
    {
        // The process id keeps test processes that run at the same time from writing each other's
        // file.
        const std::string path = ::testing::TempDir() + "regions_" + std::to_string(::getpid()) + ".json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded.
        std::ofstream(path) << j.dump();
        std::string error;
        ASSERT_TRUE(HOST::load_design(path, error)) << error;
        const LREGION::MANAGER* m = LREGION::MANAGER::get();
        // Gives "-" for an atom without a region and "?" for a path that matches no atom, so a
        // misspelt path cannot pass for an atom outside all regions.
        auto region_of = [&](const char* path) -> std::string {
            for (CDB_ATOM_NODE* a : HOST::current_design()->netlist->nodes(CDB_TRAVERSE::FLATTEN))
                if (a->get_string_hpath() == path) {
                    auto it = m->get_region_iter(a);
                    return it == m->end_regions() ? "-" : it->name;
                }
            return "?";
        };
        // x is not listed itself and takes the region of the box around it. y sits in the same
        // box, but its own entry in B is nearer than the entry of sub in A.
        EXPECT_EQ(region_of("sub|x"), "A");
        EXPECT_EQ(region_of("sub|y"), "B");
        EXPECT_EQ(region_of("r"), "B");
        ASSERT_EQ(m->regions().size(), 2u);
        EXPECT_EQ(m->regions()[0].boxes.front(), (YTL::BBOX<2, int>(1, 2, 3, 4)));
        HOST::clear_current_design();
        // The manager is asked for again because its answers follow the current design, which is
        // now gone.
        EXPECT_TRUE(LREGION::MANAGER::get()->regions().empty());
        std::remove(path.c_str());
    }
    struct CASE {
        const char* regions;
        std::string expected;
    };
    // The box rows break one rule each: [3, 2, 1, 4] has x1 = 1 below x0 = 3, and 40000 exceeds
    // the limit of 32767. The member rows use an empty box list, which is accepted, so the reader
    // gets as far as the names.
    const CASE cases[] = {
        {R"({"name": "A"})", "regions is not a list"},
        {R"([{"boxes": []}])", "region: missing \"name\""},
        {R"([{"name": "A"}])", "region 'A': missing \"boxes\""},
        {R"([{"name": "A", "boxes": [[1, 2, 3]]}])", "is not [x0, y0, x1, y1]"},
        {R"([{"name": "A", "boxes": [[3, 2, 1, 4]]}])", "has a corner below its other corner"},
        {R"([{"name": "A", "boxes": [[0, 0, 40000, 4]]}])", "outside 0 to 32767"},
        {R"([{"name": "A", "boxes": [], "members": ["nobody"]}])", "member 'nobody' names no instance"},
        {R"([{"name": "A", "boxes": [], "members": ["r"]}, {"name": "B", "boxes": [], "members": ["r"]}])",
         "member 'r' is a member of region 'A' too"},
        {R"([{"name": "A", "boxes": []}, {"name": "A", "boxes": []}])", "region 'A' is listed twice"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.regions);
        nlohmann::json bad = design();
        bad["regions"] = nlohmann::json::parse(c.regions);
        DESIGN_DATA d;
        std::string error;
        EXPECT_FALSE(HOST::read_design_text(bad.dump(), "regions.json", d, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(d.netlist, nullptr);
    }
}

TEST(CdbDesignFile, RealDesignSurvivesARoundTrip)
{
    SKIP_WITHOUT_DESIGNS();
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("crc32.json"), d, error)) << error;
    DESIGN_DATA back;
    // The second argument is only a label for messages here; the text comes from memory and no
    // file of that name is needed.
    ASSERT_TRUE(HOST::read_design_text(HOST::design_to_json(d).dump(), "copy", back, error)) << error;
    EXPECT_EQ(HOST::cdb_dump_netlist(*back.netlist), HOST::cdb_dump_netlist(*d.netlist));
}

TEST(CdbYosysImport, NamesItMakesNeverCollide)
{
    // A user-named register drives the net of a top output port (yosys
    // writes this for a primitive instance read with -icells), and a hidden
    // cell's net shares its name with an input port. The pads keep the
    // ports' names; an output whose net name another atom holds keeps its
    // own atom's name.
    const char* text = R"({"modules": {"top": {
      "ports": {"clk": {"direction": "input", "bits": [2]}, "d": {"direction": "input", "bits": [3]},
                "q": {"direction": "output", "bits": [4]}, "e": {"direction": "output", "bits": [5]}},
      "cells": {"q_reg": {"hide_name": 0, "type": "$_DFF_P_", "connections": {"C": [2], "D": [3], "Q": [4]}},
                "$x": {"hide_name": 1, "type": "$_DFF_P_", "connections": {"C": [2], "D": [4], "Q": [5]}}},
      "netnames": {"q": {"hide_name": 0, "bits": [4]}, "d": {"hide_name": 0, "bits": [5]}}}}})";
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(text, "t.json", d, error)) << error;
    CDB_ATOM_NETLIST& n = *d.netlist;
    // Net 4 is called q by its port and its netname, and net 5 is called d although it feeds port
    // e. Both registers thus compete with a pad for a name, and the pad must win each time.
    for (const char* pad : {"q", "e", "d", "clk"}) {
        const CDB_ATOM_NODE* a = HOST::cdb_find_atom_by_name(n, pad);
        ASSERT_NE(a, nullptr) << pad;
        EXPECT_TRUE(a->is_io_pad()) << pad;
    }
    const CDB_ATOM_NODE* q_reg = HOST::cdb_find_atom_by_name(n, "q_reg");
    ASSERT_NE(q_reg, nullptr);
    // The output would normally be called after its net, q, but the pad has that name. It
    // therefore falls back to the name of its own atom.
    EXPECT_EQ(q_reg->get_output_term_by_type(DB_OPORT_Q)->get_string_hpath(), "q_reg");
    // The hidden register is named after its output net "d", which the input pad holds.
    const CDB_ATOM_NODE* hidden = HOST::cdb_find_atom_by_name(n, "d~1");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->is_ff());
    EXPECT_EQ(hidden->get_output_term_by_type(DB_OPORT_Q)->get_string_hpath(), "d~1");
    std::map<std::string, const CDB_ATOM_NODE*> owner;
    for (const CDB_ATOM_NODE* a : n.nodes()) {
        for (const CDB_ATOM_OTERM* o : a->coterms()) {
            // emplace keeps the first atom seen with a name and returns that entry on a repeat.
            // Two outputs of one atom may share a name; outputs of two atoms may not.
            auto it = owner.emplace(o->get_string_hpath(), a).first;
            EXPECT_EQ(it->second, a) << "two atoms give their outputs the name " << it->first;
        }
    }
}

TEST(CdbDesignFile, DeepRoutingTreesReadIterativelyUpToTheNestingBound)
{
    // A source, 2000 routing elements in a chain, a sink: 4000 levels of
    // JSON, inside the bound, read and written again without recursion.
    const std::string atoms = R"({"atoms": [
        {"id": 1, "kind": "io_pad_in", "name": "a", "inputs": [{"slot": 0, "type": 20, "index": 0}],
         "outputs": [{"slot": 0, "type": 3, "index": 0, "fanout": [[2, 0]]}]},
        {"id": 2, "kind": "io_ibuf", "name": "a~ibuf", "inputs": [{"slot": 0, "type": 0, "index": 0}],
         "outputs": [{"slot": 0, "type": 252, "index": 0, "fanout": [[3, 0]]}]},
        {"id": 3, "kind": "io_obuf", "name": "y~obuf", "inputs": [{"slot": 0, "type": 0, "index": 0}]}]})";
    // Builds the tree from the leaf outwards, wrapping it once for each hop. The loop counts down,
    // so element 1 ends up next to the root. Each wrap adds two array levels, the node and its
    // list of children, which turns 2000 hops into about 4000 levels.
    auto design = [&](int hops, const std::string& tepi) {
        std::string tree = R"([["i", 3, 0, 0], []])";
        for (int k = hops; k > 0; --k) tree = R"([["w", )" + std::to_string(k) + "], [" + tree + "]]";
        tree = R"([["o", 2, 252, 0], [)" + tree + "]]";
        return R"({"format": "orvane-design", "version": 1, "netlist": )" + atoms + R"(, "routing": {"trees": [)" + tree +
               R"(], "tepi": )" + tepi + "}}";
    };
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(design(2000, "[]"), "deep.json", d, error)) << error;
    CDB_RE_ROUTING r;
    // The tree names atoms by their ids in the file. The routing is tied to the same netlist from
    // which the id map for the reader is taken, so both refer to the same atoms.
    r.attach_atom_netlist(d.netlist.get());
    HOST::ROUTING_READER{r, HOST::routing_atoms_by_id(*d.netlist), {}}.read(d.routing);
    EXPECT_EQ(HOST::routing_to_json(r), d.routing) << "written back unchanged";
    // Written straight from the routing, the file reads back as the same
    // routing; at a depth the tree's own dump (which recurses) can print
    // under every build, it is that dump's text too.
    const std::string path = temp_path("cdb_deep_routing.json");
    // This form takes the routing from r and not from the JSON held in d, so reading the file back
    // tests the direct writer.
    ASSERT_TRUE(HOST::write_design_file(path, d, r, error)) << error;
    DESIGN_DATA again;
    ASSERT_TRUE(HOST::read_design_text(file_text(path), "deep.json", again, error)) << error;
    EXPECT_EQ(again.routing, d.routing);
    DESIGN_DATA shallow;
    // At 200 hops the tree is shallow enough for the recursive dump, so here the two ways of
    // writing can be compared as text.
    ASSERT_TRUE(HOST::read_design_text(design(200, "[]"), "deep.json", shallow, error)) << error;
    CDB_RE_ROUTING shallow_routing;
    shallow_routing.attach_atom_netlist(shallow.netlist.get());
    HOST::ROUTING_READER{shallow_routing, HOST::routing_atoms_by_id(*shallow.netlist), {}}.read(shallow.routing);
    ASSERT_TRUE(HOST::write_design_file(path, shallow, shallow_routing, error)) << error;
    EXPECT_EQ(file_text(path), HOST::design_to_json(shallow).dump(1) + "\n");
    std::remove(path.c_str());

    // Beyond the bound, and pipeline-register pairs that name no port leaf
    // and root, are refused with the reason.
    struct CASE {
        std::string text;
        const char* words;
    };
    // Nodes count from the root: with three hops, 0 is the output port, 1 to 3 are the wires and 4
    // is the input port. Thus [4, 0] is a valid pair, and each bad pair differs from it in one
    // respect. 2100 hops give about 4200 levels, above the bound of 4096. In the last row the
    // replaced text ["w", 1] is 8 characters long.
    const CASE cases[] = {
        {design(2100, "[]"), "nesting deeper than 4096 levels"},
        {design(3, "[[1, 0]]"), "node 1 is not an input-port leaf"},
        {design(3, "[[4, 1]]"), "node 1 is not an output-port root"},
        {design(3, "[[4, 0], [4, 0]]"), "a node is paired twice"},
        {design(3, "[[4, 99]]"), "tepi pair out of range [4, 99]"},
        {design(1, "[]").replace(design(1, "[]").find(R"(["w", 1])"), 8, R"(["w", 2147483647])"), "\"element\" is 2147483647"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.words);
        DESIGN_DATA bad;
        EXPECT_FALSE(HOST::read_design_text(c.text, "deep.json", bad, error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        // The refusal must come from checking the input. A message with this word would mean that
        // the bad tree got as far as an internal check.
        EXPECT_EQ(error.find("Internal"), std::string::npos) << error;
    }
}

TEST(CdbDesignFile, FailedLoadKeepsTheCurrentDesign)
{
    // Starts without a design, so the name checked later can only come from the load in this test.
    HOST::clear_current_design();
    std::string good = temp_path("cdb_good.json"), bad = temp_path("cdb_bad.json"), error;
    {
        std::ofstream(good) << R"({"format": "orvane-design", "version": 1, "name": "g",
            "netlist": {"atoms": [{"id": 5, "kind": "ff", "name": "r"}]}})";
        // The netlist in this file is valid and uses id 5 like the good one; only the assignment
        // is wrong. The load therefore fails for a reason outside the netlist, while a design with
        // the same atom id is current.
        std::ofstream(bad) << R"({"format": "orvane-design", "version": 1, "name": "b",
            "netlist": {"atoms": [{"id": 5, "kind": "ff"}]}, "assignments": [{"name": "NO_SUCH_VARIABLE", "value": "1"}]})";
    }
    ASSERT_TRUE(HOST::load_design(good, error)) << error;
    ASSERT_NE(HOST::current_design(), nullptr);
    EXPECT_FALSE(HOST::load_design(bad, error));
    EXPECT_NE(error.find("cdb_bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("NO_SUCH_VARIABLE"), std::string::npos) << error;
    EXPECT_FALSE(HOST::load_design(temp_path("cdb_missing.json"), error));
    EXPECT_NE(error.find("cdb_missing.json: no such file"), std::string::npos) << error;
    // Two loads have failed by now, one on bad content and one on a missing file, and neither may
    // have replaced or cleared the design.
    EXPECT_EQ(HOST::current_design()->name, "g");
    std::string saved = temp_path("cdb_saved.json");
    ASSERT_TRUE(HOST::save_design(saved, error)) << error;
    DESIGN_DATA again;
    ASSERT_TRUE(HOST::read_design_file(saved, again, error)) << error;
    // Saving after the failures shows that the kept design is still whole, not only that its name
    // survived.
    EXPECT_EQ(HOST::cdb_dump_netlist(*again.netlist), HOST::cdb_dump_netlist(*HOST::current_design()->netlist));
    for (const std::string& p : {good, bad, saved}) std::remove(p.c_str());
    // The current design outlives the test, so it is cleared to leave nothing for the tests that
    // follow.
    HOST::clear_current_design();
}

} // namespace

// The ids of a file are its own: atoms listed with ids that a newly made
// atom would be born with load as written, in any order.
TEST(CdbDesignFile, IdsThatNewAtomsWouldTakeLoadAsWritten)
{
    // Taken before reading, so the ids in the text are the next two that new atoms would get. If
    // it is 100, the file lists 101 first and then 100, and a loader that lets atoms be born with
    // their own ids meets both clashes.
    const uint32_t next = CDB_ATOM_NODE::s_next_id;
    const std::string text = R"({"format": "orvane-design", "version": 1, "name": "ids", "netlist": {"atoms": [)"
                             R"({"id": )" + std::to_string(next + 1) + R"(, "kind": "lcell_comb", "name": "l1"},)"
                             R"({"id": )" + std::to_string(next) + R"(, "kind": "lcell_comb", "name": "l0"}]}})";
    DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(text, "ids.json", d, error)) << error;
    std::vector<uint32_t> ids;
    for (const CDB_ATOM_NODE* a : d.netlist->nodes(CDB_TRAVERSE::LOCAL)) ids.push_back(a->get_id());
    // Compares the order as well as the values: the atoms must come out as the file lists them,
    // not sorted by id.
    EXPECT_EQ(ids, (std::vector<uint32_t>{next + 1, next}));
}
