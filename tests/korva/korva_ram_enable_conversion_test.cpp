// The RAM enable-conversion utility: installed once in the host, the gates
// it makes when the host's conversion asks (names, masks, report rows),
// and the host's conversion of small RAM designs with those gates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc_design.h"
#include "fitcc_rdb_table.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_ram_enable_conversion.h"
#include "hdb_instance_name.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

class KorvaRamEnableConversion : public OPERATION_TEST {
protected:
    void TearDown() override
    {
        FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
        m_table.reset();
        OPERATION_TEST::TearDown();
    }
    // The utility installed, with the context a conversion gives it.
    KORVA_RAM_ENABLE_CONVERSION_UTIL* install()
    {
        KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
        auto* util = static_cast<KORVA_RAM_ENABLE_CONVERSION_UTIL*>(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility());
        m_table = std::make_unique<FITCC_RDB_TABLE>(env());
        util->set_conversion_context(env(), env()->get_design(), m_table.get());
        HOST::journal_clear();
        return util;
    }
    size_t atom_count() const
    {
        size_t n = 0;
        for (const CDB_ATOM_NODE* a : env()->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) n += a != nullptr;
        return n;
    }

    std::unique_ptr<FITCC_RDB_TABLE> m_table;
};

// ---- the installed utility -------------------------------------------------------------------

// The host's registry slot holds the utility it installed, and lets go of
// it when the host destroys the utility.
TEST_F(KorvaRamEnableConversion, InstalledUtilityIsAnInterfaceObjectUntilDestroyed)
{
    make(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(live_interface_object_kinds().empty());
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_RAM_ENABLE_CONVERSION_UTIL"});
    EXPECT_EQ(FMAIN_ENV::get_ram_enable_conversion_util(), FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility());

    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), nullptr);
}

TEST_F(KorvaRamEnableConversion, RamEnableConversionUtilityIsMadeOnce)
{
    make(DEV_FAMILY_VINTREL);
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    FSAC_RAM_ENABLE_CONVERSION_UTIL* first = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    try {
        KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "s_utility == NULL");
        EXPECT_EQ(e.tag, "KORVA");
    }
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), first);
    EXPECT_EQ(live_interface_object_kinds(), std::vector<std::string>{"KORVA_RAM_ENABLE_CONVERSION_UTIL"});
}

// ---- the gates -------------------------------------------------------------------------------

// A RAM "mem" with every term, nothing connected.
void lone_ram(B& b) { b.atom("ram", "mem"); }

using FACTORY = CDB_ATOM_NODE* (FSAC_RAM_ENABLE_CONVERSION_UTIL::*)(CDB_ATOM_NODE*);

struct GATE_CASE {
    const char* name;
    FACTORY factory;
    const char* suffix;
    int inputs;
    // What the gate computes of the enables, which the host feeds to it
    // inverted: bit k of `e` is enable k.
    std::function<bool(unsigned e)> of_enables;
};

void PrintTo(const GATE_CASE& c, std::ostream* os) { *os << c.name; }

class RamEnableGate : public KorvaRamEnableConversion, public ::testing::WithParamInterface<GATE_CASE> {};

TEST_P(RamEnableGate, IsANamedRecordedLogicCellBesideTheRam)
{
    const GATE_CASE& c = GetParam();
    make(DEV_FAMILY_VINTREL, lone_ram);
    KORVA_RAM_ENABLE_CONVERSION_UTIL* util = install();
    CDB_ATOM_NODE* ram = T_ENV::atom("mem");
    const size_t before = atom_count();

    CDB_ATOM_NODE* first = (util->*c.factory)(ram);
    const LINES made_first = journal_with_prefixes({"FITCC_RDB_TABLE::add_netlist_modification", "FITCC_DESIGN::insert_atom"});
    CDB_ATOM_NODE* second = (util->*c.factory)(ram);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(atom_count(), before + 2);

    // Two gates for one RAM and suffix get distinct names.
    EXPECT_EQ(first->get_string_hpath(), std::string("mem~") + c.suffix);
    EXPECT_EQ(second->get_string_hpath(), std::string("mem~") + c.suffix + "~1");
    for (CDB_ATOM_NODE* gate : {first, second}) {
        SCOPED_TRACE(gate->get_string_hpath());
        EXPECT_EQ(gate->get_atom_type(), CDB_ATOM_TYPE_LCELL_COMB);
        EXPECT_EQ(gate->get_parent_netlist(), ram->get_parent_netlist());
        EXPECT_NE(gate->get_instance_name()->flags() & 0x4000u, 0u);
        // One output, of type 9, named like the gate; no input connected.
        std::vector<const CDB_ATOM_OTERM*> outs;
        for (const CDB_ATOM_OTERM* o : gate->coterms()) outs.push_back(o);
        ASSERT_EQ(outs.size(), 1u);
        EXPECT_EQ(outs[0]->get_port_type(), DB_OPORT_COMBOUT);
        EXPECT_EQ(outs[0]->get_instance_name(), gate->get_instance_name());
        for (const CDB_ATOM_ITERM* t : gate->citerms()) EXPECT_FALSE(t->has_source() || t->is_tied());

        // Evaluated on every input combination: the function of the
        // inverted enables, whatever the unused inputs are.
        const CDB_LUTMASK mask = static_cast<CDB_ATOM_LCELL_COMB*>(gate)->get_lutmask();
        for (unsigned v = 0; v < 64; ++v) {
            const unsigned enables = ~v & ((1u << c.inputs) - 1u);
            EXPECT_EQ(mask.eval(v), c.of_enables(enables)) << "inputs " << v;
        }
    }

    // One row per gate, added before the gate joins the design.
    const std::string id = std::to_string(first->get_id());
    ASSERT_EQ(made_first.size(), 2u);
    EXPECT_EQ(made_first[0].rfind("FITCC_RDB_TABLE::add_netlist_modification(", 0), 0u);
    EXPECT_EQ(made_first[1], "FITCC_DESIGN::insert_atom(" + id + ", true, true)");
    const std::vector<FITCC_RDB_NETLIST_MOD>& rows = m_table->get_pending_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].get_node(), first->get_instance_name());
    EXPECT_EQ(rows[1].get_node(), second->get_instance_name());
    EXPECT_EQ(rows[0].get_type(), CDB_ATOM_TYPE_LCELL_COMB);
    EXPECT_EQ(rows[0].get_action(), FITCC_RDB_ACTION_CREATED);
    EXPECT_EQ(rows[0].get_list(), 0);
    EXPECT_EQ(rows[0].get_reason(), 0);
    EXPECT_EQ(rows[0].get_port(), dsym_enum_to_symbol(DB_OPORT_COMBOUT));
}

const GATE_CASE GATE_CASES[] = {
    {"or", &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_2_input_or_gate_atom, "RAM_ENABLE_OR", 2,
     [](unsigned e) { return (e & 1u) || (e & 2u); }},
    {"and", &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_2_input_and_gate_atom, "RAM_ENABLE_AND", 2,
     [](unsigned e) { return (e & 1u) && (e & 2u); }},
    {"dual", &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dual_gate_atom, "RAM_ENABLE_DUAL", 3,
     [](unsigned e) { return ((e & 1u) || (e & 2u)) && (e & 4u); }},
};

INSTANTIATE_TEST_SUITE_P(Gates, RamEnableGate, ::testing::ValuesIn(GATE_CASES),
                         [](const ::testing::TestParamInfo<GATE_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaRamEnableConversion, OtherFactoriesMakeNothing)
{
    make(DEV_FAMILY_VINTREL_II, lone_ram);
    KORVA_RAM_ENABLE_CONVERSION_UTIL* util = install();
    CDB_ATOM_NODE* ram = T_ENV::atom("mem");
    const size_t before = atom_count();
    const FACTORY none[] = {&FSAC_RAM_ENABLE_CONVERSION_UTIL::create_1_input_inverter_atom,
                            &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_4_input_or_gate_atom,
                            &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dff_atom,
                            &FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dffe_atom};
    for (FACTORY f : none) EXPECT_EQ((util->*f)(ram), nullptr);
    EXPECT_EQ(atom_count(), before);
    EXPECT_TRUE(m_table->get_pending_rows().empty());
    EXPECT_TRUE(HOST::journal_lines().empty());
}

TEST_F(KorvaRamEnableConversion, GatesNeedARamAndAVintrelFamily)
{
    make(DEV_FAMILY_SELVANECREST, lone_ram);
    KORVA_RAM_ENABLE_CONVERSION_UTIL* util = install();
    CDB_ATOM_NODE* ram = T_ENV::atom("mem");
    const size_t before = atom_count();
    EXPECT_EQ(internal_error_of([&] { util->create_2_input_or_gate_atom(ram); }), "Unsupported family");
    EXPECT_EQ(internal_error_of([&] { util->create_dual_gate_atom(ram); }), "Unsupported family");
    EXPECT_EQ(internal_error_of([&] { util->create_2_input_and_gate_atom(nullptr); }), "atom != NULL");
    EXPECT_EQ(atom_count(), before);
    EXPECT_TRUE(m_table->get_pending_rows().empty());
    EXPECT_TRUE(journal_with_prefixes({"FITCC_DESIGN::insert_atom"}).empty());
}

// ---- the host's conversion with these gates ------------------------------------------------

struct RAM_SHAPE {
    bool read_clock;  // port B has its own clock
    bool write_ce;    // the clock enable of port A is driven
    bool read_ce;     // the clock enable of port B is driven
};

// RAM "mem" written on pin wclk (data pins wd0..1, address pins wa0..1)
// and read on port B (address pins ra0..1, data out on pins q0..1). Its
// enables are logic: we = w1 & w2, re = r1 | r2, clock enables ce0 = c0 &
// c1, ce1 = c2 & c3, each driven only when the shape asks.
T_ENV::BUILD ram_design(RAM_SHAPE s)
{
    return [s](B& b) {
        CDB_ATOM_NODE* ram = b.atom("ram", "mem");
        auto pin = [&b](const std::string& name) { return B::out(b.input(name)); };
        auto gate = [&b, &pin](const std::string& name, uint64_t table, const std::string& x, const std::string& y) {
            return B::out(b.lut(name, CDB_LUTMASK::from_table(table, 2), {pin(x), pin(y)}));
        };
        B::connect(pin("wclk"), B::in(ram, DB_IPORT_CLK, 0));
        if (s.read_clock) B::connect(pin("rclk"), B::in(ram, DB_IPORT_CLK, 1));
        B::connect(gate("we", 0x8, "w1", "w2"), B::in(ram, DB_IPORT_PORTAWE));
        B::connect(gate("re", 0xE, "r1", "r2"), B::in(ram, DB_IPORT_PORTBRE));
        if (s.write_ce) B::connect(gate("ce0", 0x8, "c0", "c1"), B::in(ram, DB_IPORT_ENA, 0));
        if (s.read_ce) B::connect(gate("ce1", 0x8, "c2", "c3"), B::in(ram, DB_IPORT_ENA, 1));
        for (uint16_t k = 0; k < 2; ++k) {
            const std::string n = std::to_string(k);
            B::connect(pin("wd" + n), B::in(ram, DB_IPORT_PORTADATAIN, k));
            B::connect(pin("wa" + n), B::in(ram, DB_IPORT_PORTAADDR, k));
            B::connect(pin("ra" + n), B::in(ram, DB_IPORT_PORTBADDR, k));
            b.output("q" + n, ram->get_output_term_by_type(DB_OPORT_DATAOUT, k));
        }
    };
}

struct CONVERSION_CASE {
    const char* name;
    RAM_SHAPE shape;
    LINES gates;  // the gates made, in netlist order
    LINES ports;  // the host's conversions run
};

void PrintTo(const CONVERSION_CASE& c, std::ostream* os) { *os << c.name; }

class RamEnableConversion : public KorvaRamEnableConversion, public ::testing::WithParamInterface<CONVERSION_CASE> {};

TEST_P(RamEnableConversion, GatesTheClockEnablesAndKeepsTheFunction)
{
    const CONVERSION_CASE& c = GetParam();
    make(DEV_FAMILY_VINTREL, ram_design(c.shape));
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    FSAC_RAM_ENABLE_CONVERSION_UTIL* util = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    CDB_ATOM_NETLIST& netlist = *env()->get_atom_netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    const std::string id = std::to_string(T_ENV::atom("mem")->get_id());
    FITCC_RDB_TABLE table(env());
    ASSERT_TRUE(util->do_any_block_rams_need_netlist_updates(env()));
    HOST::journal_clear();

    EXPECT_TRUE(util->perform_ram_enable_conversion(env(), &table));

    LINES gates;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->get_string_hpath().rfind("mem~", 0) == 0) gates.push_back(a->get_string_hpath());
    EXPECT_EQ(gates, c.gates);
    EXPECT_EQ(table.get_pending_rows().size(), c.gates.size());
    LINES ports;
    for (const std::string& p : c.ports) ports.push_back("FSAC_RAM_ENABLE_CONVERSION_UTIL::" + p + "(" + id + ", " +
                                                      (p == "do_rden_conversion" ? "1" : "0") + ")");
    EXPECT_EQ(journal_with_prefixes({"FSAC_RAM_ENABLE_CONVERSION_UTIL::do_"}), ports);
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist));
    // The context is the conversion's only.
    EXPECT_EQ(util->get_env(), nullptr);

    // Converted once: a second run changes nothing.
    EXPECT_FALSE(util->do_any_block_rams_need_netlist_updates(env()));
    EXPECT_TRUE(util->perform_ram_enable_conversion(env(), &table));
    EXPECT_EQ(table.get_pending_rows().size(), c.gates.size());
}

const CONVERSION_CASE CONVERSION_CASES[] = {
    {"one_clock_with_clock_enable", {false, true, false}, {"mem~RAM_ENABLE_DUAL"}, {"do_dual_conversion"}},
    {"one_clock_without_clock_enable", {false, false, false}, {"mem~RAM_ENABLE_OR"}, {"do_dual_conversion"}},
    {"own_read_clock_with_clock_enables", {true, true, true}, {"mem~RAM_ENABLE_AND", "mem~RAM_ENABLE_AND~1"},
     {"do_wren_conversion", "do_rden_conversion"}},
    // A port whose clock enable is always on takes its enable directly.
    {"own_read_clock_read_enable_only", {true, false, true}, {"mem~RAM_ENABLE_AND"},
     {"do_wren_conversion", "do_rden_conversion"}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RamEnableConversion, ::testing::ValuesIn(CONVERSION_CASES),
                         [](const ::testing::TestParamInfo<CONVERSION_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaRamEnableConversion, FamiliesWhoseRamsNeedNoConversionAreLeftAlone)
{
    make(DEV_FAMILY_SELVANECREST, ram_design({false, true, false}));
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    FSAC_RAM_ENABLE_CONVERSION_UTIL* util = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    const size_t before = atom_count();
    EXPECT_FALSE(util->do_any_block_rams_need_netlist_updates(env()));
    EXPECT_TRUE(util->perform_ram_enable_conversion(env(), nullptr));
    EXPECT_EQ(atom_count(), before);
}

} // namespace
