// The host's register packer with an interface of the test's own: which
// registers become candidates, the ranking by the interface's delay, the
// listeners' refusals in the report, no packing without an interface, and
// the sweep of wire LUTs at packable boundaries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "fitcc/fitcc_test_env.h"
#include "fsac_register_packer.h"
#include "fsac_rp_util.h"
#include "gen/host_journal.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "place/place.h"
#include "route/route.h"
#include "sim/sim.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Refuses the registers named in `refused`, with a reason.
struct TEST_LISTENER : FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER {
    TEST_LISTENER(std::vector<std::string> r, std::vector<std::string>* a) : refused(std::move(r)), asked(a) {}
    bool judge(const FSAC_REGPACK_CANDIDATE_PAIR& p, FSAC_RP_EXPLANATION* e) const
    {
        asked->push_back(p.first->get_string_hpath());
        for (const std::string& n : refused)
            if (p.first->get_string_hpath() == n) {
                if (e) {
                    e->add_io_explanation(FSAC_IO_RP_STATUS_CLOCK_ILLEGAL, p.first, p.second);
                    e->io_set_submessages({"no clock for " + n});
                }
                return false;
            }
        return true;
    }
    bool is_io_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& p, FSAC_IO_RP_REGISTER_TYPE,
                                FSAC_RP_EXPLANATION* e) const override
    {
        return judge(p, e);
    }
    bool is_ram_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& p, FSAC_RP_EXPLANATION* e) const override
    {
        return judge(p, e);
    }
    bool is_dsp_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& p, FSAC_RP_EXPLANATION* e) const override
    {
        return judge(p, e);
    }
    std::vector<std::string> refused;
    std::vector<std::string>* asked;
};

// Delay: the register's name decides (names ending in "fast" are cheap).
struct TEST_INTERFACE : FSAC_FF_REGISTER_PACKER_OP_INTERFACE {
    TEST_INTERFACE() : FSAC_FF_REGISTER_PACKER_OP_INTERFACE("TEST_INTERFACE") {}
    ~TEST_INTERFACE() override { delete_register_packers(); }
    FSAC_BELGOR_IO_REGISTER_PACKER_OP* create_io_register_packer(FITCC_ENV* env, FITCC_DESIGN* design) override
    {
        delete io;
        return io = new FSAC_BELGOR_IO_REGISTER_PACKER_OP(env, design);
    }
    void create_register_packer_legality_listeners(
        std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*>& listeners) override
    {
        listeners.push_back(new TEST_LISTENER(refused, &asked));
    }
    void delete_register_packers() override
    {
        delete io;
        io = nullptr;
    }
    int get_delay_for_connection(const CDB_ATOM_OTERM* from, const CDB_ATOM_ITERM* to, bool*) const override
    {
        const CDB_ATOM_NODE* reg = from->get_my_node()->is_ff() ? from->get_my_node() : to->get_my_node();
        const std::string n = reg->get_string_hpath();
        return n.size() >= 4 && n.compare(n.size() - 4, 4, "fast") == 0 ? 10 : 100;
    }
    FSAC_BELGOR_IO_REGISTER_PACKER_OP* io = nullptr;
    std::vector<std::string> refused, asked;
};

class FsacRegisterPacker : public ::testing::Test {
protected:
    void TearDown() override
    {
        FSAC_FF_REGISTER_PACKER_OP::set_op_interface(nullptr);
        m_iface.reset();
        m_env.reset();
    }
    void make(const T_ENV::BUILD& build, std::vector<std::string> refused = {}, bool install = true)
    {
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_VINTREL), build);
        m_iface = std::make_unique<TEST_INTERFACE>();
        m_iface->refused = std::move(refused);
        if (install) FSAC_FF_REGISTER_PACKER_OP::set_op_interface(m_iface.get());
    }
    static DEV_PHYS_IMPL_ENUM mode(const char* name) { return T_ENV::atom(name)->get_mode(); }

    std::unique_ptr<T_ENV> m_env;
    std::unique_ptr<TEST_INTERFACE> m_iface;
};

// Pins "a" and "b" each feed a register only: "r_slow" comes first in the
// netlist, "r_fast" is the cheaper by the interface's estimate. Pin "s"
// feeds a register and a LUT: its buffer's one output pin cannot carry
// both, so "r_shared" stays. Register "q_reg" only drives pin "q";
// "q_shared" drives pin "p" and a LUT, so it stays in the core, and so
// does "core", driven by a LUT.
void competing_design(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* slow = b.reg("r_slow", B::out(b.input("a")), B::out(clk));
    CDB_ATOM_NODE* fast = b.reg("r_fast", B::out(b.input("b")), B::out(clk));
    CDB_ATOM_NODE* s = b.input("s");
    CDB_ATOM_NODE* shared = b.reg("r_shared", B::out(s), B::out(clk));
    CDB_ATOM_NODE* x = b.lut("x", CDB_LUTMASK::from_table(0x96, 3), {B::out(slow), B::out(fast), B::out(s)});
    CDB_ATOM_NODE* core = b.reg("core", B::out(x), B::out(clk));
    CDB_ATOM_NODE* q_reg = b.reg("q_reg", B::out(core), B::out(clk));
    b.output("q", B::out(q_reg));
    CDB_ATOM_NODE* q_shared = b.reg("q_shared", B::out(shared), B::out(clk));
    b.output("p", B::out(q_shared));
    b.output("o", B::out(b.lut("y", CDB_LUTMASK::buffer(), {B::out(q_shared)})));
}

TEST_F(FsacRegisterPacker, PacksCandidatesCheapestFirstWhereTheIoBlockCanTakeThem)
{
    make(competing_design);
    {
        FSAC_FF_REGISTER_PACKER_OP packer;
        EXPECT_TRUE(packer.pack_registers_opportunistically());
        EXPECT_EQ(packer.get_packed(), (std::vector<std::pair<std::string, std::string>>{
                                           {"r_fast", "b~ibuf"}, {"r_slow", "a~ibuf"}, {"q_reg", "q~obuf"}}));
        EXPECT_TRUE(packer.get_refusals().empty());
    }
    EXPECT_EQ(m_iface->asked, (std::vector<std::string>{"r_fast", "r_slow", "q_reg"}));
    for (const char* r : {"r_fast", "r_slow", "q_reg"}) EXPECT_EQ(mode(r), DEV_PHYS_IMPL_IO_FF) << r;
    for (const char* r : {"r_shared", "core", "q_shared"}) EXPECT_NE(mode(r), DEV_PHYS_IMPL_IO_FF) << r;
    // The interface's packers go with the run.
    EXPECT_EQ(m_iface->io, nullptr);
}

TEST_F(FsacRegisterPacker, ARefusalKeepsTheRegisterInTheCoreAndIsReported)
{
    make(competing_design, {"r_fast"});
    FSAC_FF_REGISTER_PACKER_OP packer;
    EXPECT_TRUE(packer.pack_registers_opportunistically());
    EXPECT_EQ(mode("r_slow"), DEV_PHYS_IMPL_IO_FF);
    EXPECT_NE(mode("r_fast"), DEV_PHYS_IMPL_IO_FF);
    ASSERT_EQ(packer.get_refusals().size(), 1u);
    EXPECT_EQ(packer.get_refusals()[0].status, 8);
    EXPECT_EQ(packer.get_refusals()[0].submessages, std::vector<std::string>{"no clock for r_fast"});
    EXPECT_NE(packer.report().find("not packed r_fast into b~ibuf (status 8)\n    no clock for r_fast\n"),
              std::string::npos)
        << packer.report();
}

TEST_F(FsacRegisterPacker, WithoutAnInterfaceNothingIsPacked)
{
    make(competing_design, {}, false);
    FSAC_FF_REGISTER_PACKER_OP packer;
    EXPECT_TRUE(packer.pack_registers_opportunistically());
    EXPECT_TRUE(packer.get_packed().empty());
    for (const char* r : {"r_slow", "r_fast", "q_reg"}) EXPECT_NE(mode(r), DEV_PHYS_IMPL_IO_FF) << r;
}

TEST_F(FsacRegisterPacker, StepsFailByNameWithoutChangingTheNetlist)
{
    make(competing_design);
    HOST::fault_inject("FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically");
    FSAC_FF_REGISTER_PACKER_OP packer;
    EXPECT_FALSE(packer.pack_registers_opportunistically());
    EXPECT_NE(mode("r_fast"), DEV_PHYS_IMPL_IO_FF);
}

// Wire LUTs between a register and a buffer go; one between two core
// registers and an inverter stay. The design computes the same.
TEST_F(FsacRegisterPacker, SweepRemovesWireLutsAtPackableBoundariesOnly)
{
    make([](B& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_NODE* w_in = b.lut("w_in", CDB_LUTMASK::buffer(), {B::out(a)});
        CDB_ATOM_NODE* r1 = b.reg("r1", B::out(w_in), B::out(clk));
        CDB_ATOM_NODE* w_core = b.lut("w_core", CDB_LUTMASK::buffer(), {B::out(r1)});
        CDB_ATOM_NODE* r2 = b.reg("r2", B::out(w_core), B::out(clk));
        CDB_ATOM_NODE* w_out = b.lut("w_out", CDB_LUTMASK::buffer(), {B::out(r2)});
        b.output("q", B::out(w_out));
        CDB_ATOM_NODE* inv = b.lut("inv", CDB_LUTMASK::from_table(0x1, 1), {B::out(r2)});
        b.output("n", B::out(inv));
    });
    FITCC_ENV* env = m_env->env();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = env->get_atom_netlist()->clone();
    EXPECT_EQ(FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(env), 2);
    EXPECT_EQ(T_ENV::atom("w_in"), nullptr);
    EXPECT_EQ(T_ENV::atom("w_out"), nullptr);
    EXPECT_NE(T_ENV::atom("w_core"), nullptr);
    EXPECT_NE(T_ENV::atom("inv"), nullptr);
    EXPECT_EQ(T_ENV::atom("r1")->get_input_term_by_type(DB_IPORT_D)->get_source(CDB_TRAVERSE::FLATTEN)->get_my_node(),
              T_ENV::atom("a~ibuf"));
    const HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*before, *env->get_atom_netlist(), {});
    EXPECT_TRUE(r.equivalent) << r.describe();
    EXPECT_EQ(HOST::journal_lines().back(), "FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(2)");
}

} // namespace

namespace {

// Output registers packed into their pins' IO blocks place and route
// legally: each sits with its pad, its clock arrives on the pad's clock pin.
TEST(FsacRegisterPackerRouting, PackedOutputRegistersRoute)
{
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string("SC1M"))->get_die_info();
    B b;
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_OTERM* d = B::out(b.input("a"));
    for (int i = 0; i < 8; ++i) {
        CDB_ATOM_NODE* l = b.lut("l" + std::to_string(i), CDB_LUTMASK::from_table(0x6, 2), {d, B::out(clk)});
        CDB_ATOM_NODE* r = b.reg("r" + std::to_string(i), B::out(l), B::out(clk));
        CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_IO_FF);
        b.output("q" + std::to_string(i), B::out(r));
        d = B::out(l);
    }
    const HOST::PLACER_RESULT placed = HOST::place_design(b.netlist(), die);
    ASSERT_TRUE(placed.ok) << placed.error;
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = HOST::route_design(b.netlist(), die, routing);
    std::string p;
    for (const std::string& s : r.problems) p += s + "\n";
    EXPECT_TRUE(r.ok) << p;
}

} // namespace
