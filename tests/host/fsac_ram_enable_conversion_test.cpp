// The host's RAM enable conversion with a library object of the test's
// own: what it hands the factories, and a RAM left as it was when the
// library makes no gate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cdb_atom_mutator.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_rdb_table.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "sim/sim.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Makes no gate, and keeps what the conversion handed it when it asked.
struct NO_GATES : FSAC_RAM_ENABLE_CONVERSION_UTIL {
    NO_GATES() : FSAC_RAM_ENABLE_CONVERSION_UTIL("NO_GATES") {}
    CDB_ATOM_NODE* create_dual_gate_atom(CDB_ATOM_NODE* ram) override
    {
        asked_for = ram;
        env = get_env();
        design = get_design();
        table = get_report_table();
        return nullptr;
    }
    CDB_ATOM_NODE* asked_for = nullptr;
    FITCC_ENV* env = nullptr;
    FITCC_DESIGN* design = nullptr;
    FITCC_RDB_TABLE* table = nullptr;
};

// A RAM on one clock whose enables are driven by pins we and re, its clock
// enable by pin ce.
void ram_design(B& b)
{
    CDB_ATOM_NODE* ram = b.atom("ram", "mem");
    B::connect(B::out(b.input("clk")), B::in(ram, DB_IPORT_CLK, 0));
    B::connect(B::out(b.input("we")), B::in(ram, DB_IPORT_PORTAWE));
    B::connect(B::out(b.input("re")), B::in(ram, DB_IPORT_PORTBRE));
    B::connect(B::out(b.input("ce")), B::in(ram, DB_IPORT_ENA, 0));
    B::connect(B::out(b.input("wd")), B::in(ram, DB_IPORT_PORTADATAIN));
    b.output("q", ram->get_output_term_by_type(DB_OPORT_DATAOUT, 0));
}

TEST(FsacRamEnableConversion, ARamWithoutItsGateStaysAsItWas)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL_II), ram_design);
    NO_GATES lib;
    FITCC_RDB_TABLE table(t.env());
    CDB_ATOM_NODE* ram = T_ENV::atom("mem");
    const std::unique_ptr<CDB_ATOM_NETLIST> before = t.env()->get_atom_netlist()->clone();
    ASSERT_TRUE(lib.do_any_block_rams_need_netlist_updates(t.env()));
    HOST::journal_clear();

    EXPECT_FALSE(lib.perform_ram_enable_conversion(t.env(), &table));

    EXPECT_EQ(lib.asked_for, ram);
    EXPECT_EQ(lib.env, t.env());
    EXPECT_EQ(lib.design, t.env()->get_design());
    EXPECT_EQ(lib.table, &table);
    EXPECT_EQ(lib.get_env(), nullptr) << "the context lasts for the call only";
    EXPECT_EQ(B::in(ram, DB_IPORT_ENA, 0)->get_source()->get_my_node()->get_string_hpath(), "ce~ibuf");
    EXPECT_TRUE(lib.do_any_block_rams_need_netlist_updates(t.env())) << "still to convert";
    HOST::SIM_EQUIV_OPTIONS options;
    EXPECT_TRUE(HOST::sim_check_equivalence(*before, *t.env()->get_atom_netlist(), options).equivalent);
    EXPECT_EQ(HOST::journal_filtered({"FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion"}),
              std::vector<std::string>{"FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion(false)"});
}

TEST(FsacRamEnableConversion, NeedsANetlist)
{
    NO_GATES lib;
    EXPECT_FALSE(lib.perform_ram_enable_conversion(nullptr, nullptr));
    EXPECT_FALSE(lib.do_any_block_rams_need_netlist_updates(nullptr));
    EXPECT_EQ(lib.asked_for, nullptr);
}

} // namespace
