// The scripted flow's atom tools on small designs: searches into black
// boxes, virtual IOs for each kind of pin (and a second run that changes
// nothing), the device-resource test on a part with and without DSP
// sites, U2B runs by mode text, the tepi mark, carry chains handed to the
// atom-to-cluster interface, and the outermost element of a GID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb/cdb_design_file.h"
#include "dev/dev_test_device.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/drux_util.h"
#include "hdb_instance_name.h"
#include "support/test_support.h"
#include "tdc_taint_manager.h"

namespace {

using namespace DRUX::NODE_UTIL;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL); }
CDB_ATOM_NETLIST* netlist() { return FITCC_ENV::s_env->get_atom_netlist(); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }

// A LUT at the top and a register inside the black box "sub".
void boxed(NETLIST_BUILDER& b)
{
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
    NETLIST_BUILDER in = b.child(sub);
    CDB_ATOM_FF* inner = in.reg("inner", in.box_input("i"));
    in.connect(in.out(inner), in.box_output("o"));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("a"))});
    b.connect(b.out(l), NETLIST_BUILDER::box_in(sub, "i"));
}

TEST(DruxNodeSearch, FindsAtomsInsideBlackBoxesByExactPathOrId)
{
    FITCC_TEST_ENV t(part(), boxed);
    CDB_ATOM_NODE* inner = atom("sub|inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(find_node_with_hpath("sub|inner", netlist()), DRUX::ATOM_SEARCH(true, inner));
    EXPECT_EQ(find_node_with_id(inner->get_id(), netlist()), DRUX::ATOM_SEARCH(true, inner));
    EXPECT_EQ(find_node_with_hpath("l", netlist()), DRUX::ATOM_SEARCH(true, atom("l")));
    const DRUX::ATOM_SEARCH none(false, nullptr);
    for (const char* path : {"SUB|inner", "sub|inner ", "inner", "sub|*", ""})
        EXPECT_EQ(find_node_with_hpath(path, netlist()), none) << '"' << path << '"';
    EXPECT_EQ(find_node_with_id(0xFFFFFFF0u, netlist()), none);
    EXPECT_THROW(find_node_with_id(1, nullptr), TEST::INTERNAL_ERROR);
}

// Pins of every kind: an input pin a (pad and buffer into l), an output
// pin q (from l through its buffer), a bidirectional pin b (its input
// buffer feeds r, its output buffer is driven by l) and a pad u that is
// connected to nothing.
void pins(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    b.output("q", b.out(l));
    CDB_ATOM_NODE* pad = b.atom("io_pad_bidir", "b");
    CDB_ATOM_NODE* ibuf = b.atom("io_ibuf", "b~ibuf");
    CDB_ATOM_NODE* obuf = b.atom("io_obuf", "b~obuf");
    b.connect(b.out(pad), NETLIST_BUILDER::in(ibuf, DB_IPORT_I));
    b.connect(b.out(l), NETLIST_BUILDER::in(obuf, DB_IPORT_I));
    b.connect(b.out(obuf), NETLIST_BUILDER::in(pad, DB_IPORT_D));
    b.reg("r", b.out(ibuf));
    b.atom("io_pad_in", "u");
}

// The cell that a pin's virtual IO made: the combinational cell that the
// pin's name leads to, other than the design's own LUT l.
CDB_ATOM_NODE* cell_of(const std::string& pin)
{
    for (CDB_ATOM_NODE* a : netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_lcell_comb() && a->get_string_hpath() != "l" && a->get_string_hpath().rfind(pin, 0) == 0) return a;
    return nullptr;
}

CDB_ATOM_NODE* driver(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE t)
{
    CDB_ATOM_OTERM* s = a->get_input_term_by_type(t)->get_source();
    return s ? s->get_my_node() : nullptr;
}

void insert_all()
{
    AMM_ATOM_MOD_UTILITY* amu = FITCC_ENV::s_env->get_algorithm_independent_amu();
    std::vector<CDB_ATOM_NODE*> ports;
    for (CDB_ATOM_NODE* a : netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_port()) ports.push_back(a);
    for (CDB_ATOM_NODE* p : ports) insert_virtual_io(p, amu);
}

std::string design_text() { return HOST::design_to_json(*HOST::current_design()).dump(); }

TEST(DruxVirtualIo, EachKindOfPinGetsItsCellConnectionsAndMark)
{
    FITCC_TEST_ENV t(part(), pins);
    const size_t atoms_before = netlist()->size(CDB_TRAVERSE::FLATTEN);
    insert_all();
    EXPECT_EQ(netlist()->size(CDB_TRAVERSE::FLATTEN), atoms_before + 3) << "no cell for the lone pad";
    const uint64_t follows_first_input = 0xAAAAAAAAAAAAAAAAull;

    // Input pin: the pad feeds the cell, the cell drives the buffer.
    CDB_ATOM_NODE* a = cell_of("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits, 0u);
    EXPECT_EQ(driver(a, DB_IPORT_DATAA), atom("a"));
    EXPECT_EQ(driver(atom("a~ibuf"), DB_IPORT_I), a);
    EXPECT_EQ(atom("a")->get_output_term_by_type(DB_OPORT_PADOUT)->get_number_of_local_fanouts(), 1u);
    EXPECT_NE(a->get_instance_name()->flags() & HDB_INSTANCE_NAME_FLAG::INPUT_PIN, 0u);

    // Output pin: the former source feeds the cell, the cell drives the pad.
    CDB_ATOM_NODE* q = cell_of("q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(static_cast<CDB_ATOM_LCELL_COMB*>(q)->get_lutmask().bits, follows_first_input);
    EXPECT_EQ(driver(q, DB_IPORT_DATAA), atom("q~obuf"));
    EXPECT_EQ(driver(atom("q"), DB_IPORT_D), q);
    EXPECT_NE(q->get_instance_name()->flags() & HDB_INSTANCE_NAME_FLAG::OUTPUT_PIN, 0u);

    // Bidirectional pin: loads and source both move to the cell; the pad
    // keeps neither.
    CDB_ATOM_NODE* bc = cell_of("b");
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(static_cast<CDB_ATOM_LCELL_COMB*>(bc)->get_lutmask().bits, follows_first_input);
    EXPECT_EQ(driver(atom("b~ibuf"), DB_IPORT_I), bc);
    EXPECT_EQ(driver(bc, DB_IPORT_DATAA), atom("b~obuf"));
    EXPECT_FALSE(atom("b")->get_input_term_by_type(DB_IPORT_D)->is_connected());
    EXPECT_FALSE(atom("b")->get_output_term_by_type(DB_OPORT_PADOUT)->has_fanout());
    EXPECT_NE(bc->get_instance_name()->flags() & HDB_INSTANCE_NAME_FLAG::BIDIR_PIN, 0u);

    for (const char* pin : {"a", "q", "b", "u"}) EXPECT_TRUE(is_virtual_io(atom(pin))) << pin;
    for (CDB_ATOM_NODE* c : {a, q, bc}) EXPECT_TRUE(is_virtual_io(c)) << c->get_string_hpath();
    EXPECT_FALSE(is_virtual_io(atom("l")));
}

TEST(DruxVirtualIo, ASecondRunChangesNothing)
{
    FITCC_TEST_ENV t(part(), pins);
    insert_all();
    const std::string once = design_text();
    insert_all();
    EXPECT_EQ(design_text(), once);
}

TEST(DruxVirtualIo, OnlyPortsAreReplaced)
{
    FITCC_TEST_ENV t(part(), pins);
    EXPECT_THROW(insert_virtual_io(atom("l"), FITCC_ENV::s_env->get_algorithm_independent_amu()), TEST::INTERNAL_ERROR);
    EXPECT_THROW(insert_virtual_io(nullptr, FITCC_ENV::s_env->get_algorithm_independent_amu()), TEST::INTERNAL_ERROR);
}

// A pin's own IO buffer goes before its virtual IO: the cell then sits
// between the pad and the core directly. The bidirectional pin and the
// lone pad keep what they have.
TEST(DruxVirtualIo, BypassingDropsTheBufferThatServesThePinAlone)
{
    FITCC_TEST_ENV t(part(), pins);
    AMM_ATOM_MOD_UTILITY* amu = FITCC_ENV::s_env->get_algorithm_independent_amu();
    const size_t atoms_before = netlist()->size(CDB_TRAVERSE::FLATTEN);
    for (const char* pin : {"a", "q", "b", "u"}) bypass_io_buffer(atom(pin), amu);
    EXPECT_EQ(netlist()->size(CDB_TRAVERSE::FLATTEN), atoms_before - 2);
    EXPECT_EQ(atom("a~ibuf"), nullptr);
    EXPECT_EQ(atom("q~obuf"), nullptr);
    EXPECT_NE(atom("b~ibuf"), nullptr);
    EXPECT_NE(atom("b~obuf"), nullptr);
    EXPECT_EQ(driver(atom("l"), DB_IPORT_DATAA), atom("a"));
    EXPECT_EQ(driver(atom("q"), DB_IPORT_D), atom("l"));
    insert_all();
    CDB_ATOM_NODE* a = cell_of("a");
    CDB_ATOM_NODE* q = cell_of("q");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(driver(atom("l"), DB_IPORT_DATAA), a);
    EXPECT_EQ(driver(q, DB_IPORT_DATAA), atom("l"));
    EXPECT_EQ(driver(atom("q"), DB_IPORT_D), q);
    // Marked pins are left.
    const size_t after = netlist()->size(CDB_TRAVERSE::FLATTEN);
    for (const char* pin : {"a", "q", "b", "u"}) bypass_io_buffer(atom(pin), amu);
    EXPECT_EQ(netlist()->size(CDB_TRAVERSE::FLATTEN), after);
}

TEST(DruxIpCheck, TheMultiplierDesignNeedsDspSites)
{
    SKIP_WITHOUT_DESIGNS();
    {
        FITCC_TEST_ENV t(DEV_PART_MANAGER::get_default_part(), FITCC_TEST_ENV::FROM_FILE{TEST::design_path("mul2.json")});
        EXPECT_TRUE(check_ip_available(netlist()));
    }
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_NO_DSP";
    s.nx = s.ny = 10;
    s.columns = "LLMLLRLL";
    FITCC_TEST_ENV t(HOST::dev_test_device(s), FITCC_TEST_ENV::FROM_FILE{TEST::design_path("mul2.json")});
    EXPECT_FALSE(check_ip_available(netlist()));
}

TEST(DruxIpCheck, PinsAloneAndLogicPass)
{
    {
        FITCC_TEST_ENV t(part(), [](NETLIST_BUILDER& b) { b.atom("io_pad_in", "u"); b.atom("io_pad_out", "v"); });
        EXPECT_TRUE(check_ip_available(netlist()));
    }
    FITCC_TEST_ENV t(part(), pins);
    EXPECT_TRUE(check_ip_available(netlist()));
}

TEST(DruxU2b, ModeTextsRunTheirHostStep)
{
    struct CASE {
        const char* mode;
        bool result;
        std::vector<std::string> journal;
    };
    const std::vector<CASE> cases = {
        {"prefit", true, {"FITCC_ENV::run_u2b2_prefit(true)"}},
        {"incremental", true, {"FITCC_ENV::run_u2b2(0, true)"}},
        {"postfit", true, {"FITCC_ENV::run_u2b2_postfit(true)"}},
        {"Prefit", false, {}},
        {"", false, {}},
        {"prefit ", false, {}},
    };
    FITCC_TEST_ENV t(part());
    for (const CASE& c : cases) {
        tdc_get_atom_netlist_taint_manager()->clear_tainted_atom_ids();
        HOST::journal_clear();
        EXPECT_EQ(DRUX::U2B_UTIL::run_u2b(c.mode), c.result) << c.mode;
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::run_u2b2_prefit", "FITCC_ENV::run_u2b2", "FITCC_ENV::run_u2b2_postfit"}),
                  c.journal)
            << c.mode;
    }
    EXPECT_FALSE(tdc_get_atom_netlist_taint_manager()->tdc_reflects_atom_netlist_exactly())
        << "the incremental run says the netlist changed";
}

TEST(DruxTepi, MarkSetsThePipelineRegisterKind)
{
    FITCC_TEST_ENV t(part());
    mark_as_tepi(atom("r"));
    EXPECT_EQ(atom("r")->get_mode(), DEV_PHYS_IMPL_TEPI);
    mark_as_tepi(find_node_with_hpath("nothing", netlist()).second);   // a failed search is a no-op
}

// A chain of 25 links (one LAB holds 20) and a lone arithmetic cell.
void chain(NETLIST_BUILDER& b)
{
    CDB_ATOM_LCELL_COMB* prev = nullptr;
    for (int k = 0; k < 25; ++k) {
        CDB_ATOM_LCELL_COMB* c = b.lut("c" + std::to_string(k));
        if (prev) b.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(c, DB_IPORT_CIN));
        prev = c;
    }
    b.lut("lone");
}

TEST(DruxCarryChains, ChainsReachTheClusterInterfaceInLabSizedSegments)
{
    FITCC_TEST_ENV t(part(), chain);
    populate_a2c_carry_chains(FITCC_ENV::s_env->get_chip_db_entry());
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance();
    ASSERT_NE(a2c, nullptr);
    ASSERT_EQ(a2c->get_num_clusters(), 2);
    const A2C_INTERFACE::CLUSTER& first = a2c->get_cluster_of_atoms(0);
    const A2C_INTERFACE::CLUSTER& second = a2c->get_cluster_of_atoms(1);
    ASSERT_EQ(first.size(), 20u);
    ASSERT_EQ(second.size(), 5u);
    // LUT sites: two per logic module of six sub-locations.
    const std::vector<int> subs = {0, 3, 6, 9, 12};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(first[k], std::make_pair(atom("c" + std::to_string(k)), subs[k]));
        EXPECT_EQ(second[k], std::make_pair(atom("c" + std::to_string(20 + k)), subs[k]));
    }
    EXPECT_EQ(first[19].second, 57);
    EXPECT_TRUE(a2c->get_cluster_of_atoms(2).empty());
}

TEST(DruxCbeGid, OutermostElementOfASiteAndOfABlock)
{
    FITCC_TEST_ENV t(part());
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const uint32_t lab = place->get_gids_of_type(DEV_ELEMENT_LAB).front();
    const DYGR_PLACE_BLOCK* b = place->get_place_block(lab);
    const uint32_t site = place->get_gid_of_type(DEV_ELEMENT_FF, b->get_x(), b->get_y(), 7);
    ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(DRUX_UTIL::get_cbe_gid(site, place), lab);
    EXPECT_EQ(DRUX_UTIL::get_cbe_gid(lab, place), lab);
    EXPECT_EQ(DRUX_UTIL::get_cbe_gid(DEV_ILLEGAL_GLOBAL_ID, place), DEV_ILLEGAL_GLOBAL_ID);
}

} // namespace
