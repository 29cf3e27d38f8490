// The final clock-gate sweep on a small netlist: which atoms go and which
// stay, a gate removed through another gate's cascade, atoms the fitter
// may not change, the requests that follow a sweep, and the verbose dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_types.h"
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;
using LINES = std::vector<std::string>;

const char* const k_rebuild =
    "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, null, false, false)";

CDB_ATOM_NODE* gate(B& b, const std::string& name, CDB_ATOM_OTERM* clk, CDB_ATOM_OTERM* ena)
{
    CDB_ATOM_NODE* g = b.atom("sector_clk_gate", name);
    if (clk) B::connect(clk, B::in(g, DB_IPORT_CLK));
    if (ena) B::connect(ena, B::in(g, DB_IPORT_ENA));
    return g;
}

void group(CDB_ATOM_NODE* g)
{
    CDB_ATOM_MUTATOR::set_metadata(g, YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE_GROUP"),
                                   YSYM::use(A2C_METADATA_NAMESPACE, "group0"));
}

// Clock and enable pins, then:
//   en_only -> dead.ena; dead (gate, grouped) drives nothing
//   shared  -> upper.ena and r.ena (user logic with other fanout)
//   upper (gate, grouped) -> lower.clk; lower (gate, grouped) drives nothing
//   live (gate, grouped) -> r.clk  (still drives a sink)
//   plain (gate kind, no metadata) drives nothing
//   locked (don't-touch LUT) -> dead2.ena; dead2 (gate, grouped) drives nothing
// lower comes first in the netlist, so upper goes in lower's cascade before
// the walk reaches it.
void sweep_design(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* en = b.input("en");
    CDB_ATOM_NODE* lower = gate(b, "lower", nullptr, nullptr);
    group(lower);
    CDB_ATOM_LCELL_COMB* shared = b.lut("shared", CDB_LUTMASK::buffer(), {b.out(en)});
    CDB_ATOM_NODE* upper = gate(b, "upper", b.out(clk), b.out(shared));
    group(upper);
    B::connect(upper->get_output_term_by_type(DB_OPORT_CLKOUT), B::in(lower, DB_IPORT_CLK));

    CDB_ATOM_LCELL_COMB* en_only = b.lut("en_only", CDB_LUTMASK::buffer(), {b.out(en)});
    CDB_ATOM_NODE* dead = gate(b, "dead", b.out(clk), b.out(en_only));
    group(dead);

    CDB_ATOM_NODE* live = gate(b, "live", b.out(clk), nullptr);
    group(live);
    CDB_ATOM_LCELL_COMB* d = b.lut("d", CDB_LUTMASK::buffer(), {b.out(en)});
    CDB_ATOM_FF* r = b.reg("r", b.out(d), live->get_output_term_by_type(DB_OPORT_CLKOUT), b.out(shared));
    b.output("q", b.out(r));

    gate(b, "plain", b.out(clk), nullptr);

    CDB_ATOM_LCELL_COMB* locked = b.lut("locked", CDB_LUTMASK::buffer(), {b.out(en)});
    CDB_ATOM_MUTATOR::set_bit(locked, CDB_BIT_DONT_TOUCH, true);
    CDB_ATOM_NODE* dead2 = gate(b, "dead2", b.out(clk), b.out(locked));
    group(dead2);
}

class SWEEP {
public:
    explicit SWEEP(const T_ENV::BUILD& build)
        : m_t((HOST::cfg_reset(), T_ENV::small_part(DEV_FAMILY_GORSEL)), build)
    {
        std::filesystem::create_directories(gen_get_project_output_directory());
        m_expert = KORVA_EXPERT::create(m_t.cmp(), m_t.env());
        HOST::journal_clear();
    }
    ~SWEEP() { KORVA_EXPERT::destroy(); }
    KORVA_EXPERT* x() const { return m_expert; }
    CMP_FACADE* cmp() const { return m_t.cmp(); }

private:
    T_ENV m_t;
    KORVA_EXPERT* m_expert = nullptr;
};

bool exists(const char* name) { return T_ENV::atom(name) != nullptr; }

uint32_t id_of(const char* name)
{
    const CDB_ATOM_NODE* a = T_ENV::atom(name);
    return a ? a->get_id() : 0;
}

LINES deletions() { return HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::delete_atom"}); }

std::string deletion(uint32_t id) { return "AMM_ATOM_MOD_UTILITY::delete_atom(" + std::to_string(id) + ", true)"; }

} // namespace

TEST(KorvaFinalCleanup, CascadeRemovesDeadGatesAndWhatOnlyFedThem)
{
    SWEEP s(sweep_design);
    const uint32_t lower = id_of("lower"), upper = id_of("upper"), dead = id_of("dead"), en_only = id_of("en_only"),
                   dead2 = id_of("dead2");
    ASSERT_NE(lower, 0u);
    ASSERT_NE(upper, 0u);

    EXPECT_TRUE(s.x()->final_cleanup());

    // Gone: the dead gates, the gate that fed only a dead gate, and the
    // logic that fed only a dead gate.
    for (const char* name : {"lower", "upper", "dead", "en_only", "dead2"}) EXPECT_FALSE(exists(name)) << name;
    // Kept: a gate with a sink, user logic with other fanout, a gate
    // without the group metadata, a don't-touch LUT, the pins.
    for (const char* name : {"live", "shared", "d", "r", "plain", "locked", "clk", "en", "q"})
        EXPECT_TRUE(exists(name)) << name;

    // Each removal once, in cascade order: upper right after lower, and
    // upper not touched again when the walk reaches it.
    EXPECT_EQ(deletions(), (LINES{deletion(lower), deletion(upper), deletion(dead), deletion(en_only), deletion(dead2)}));
    // The shared LUT keeps its other fanout (the register enable); only
    // the connection to the removed gate went.
    const CDB_ATOM_NODE* shared = T_ENV::atom("shared");
    EXPECT_EQ(shared->get_number_of_fanout(CDB_TRAVERSE::LOCAL), 1u);
    const CDB_ATOM_NODE* locked = T_ENV::atom("locked");
    EXPECT_EQ(locked->get_number_of_fanout(CDB_TRAVERSE::LOCAL), 0u);

    // Then the taint and the full rebuild, and the facade is told.
    const LINES j = HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::delete_atom",
                                            "FITCC_ENV::indicate_that_atom_netlist_is_modified",
                                            "FITCC_ENV::get_tdc_utility_or_create_if_necessary",
                                            "CMP_FACADE::set_timing_netlist_rebuilt"});
    ASSERT_EQ(j.size(), 8u) << ::testing::PrintToString(j);
    EXPECT_EQ(j[5], "FITCC_ENV::indicate_that_atom_netlist_is_modified()");
    EXPECT_EQ(j[6], k_rebuild);
    EXPECT_EQ(j[7].rfind("CMP_FACADE::set_timing_netlist_rebuilt(true", 0), 0u) << j[7];
    EXPECT_TRUE(s.cmp()->is_timing_netlist_rebuilt());
    // Every removed atom's routing went through the sweep's modifier.
    EXPECT_EQ(HOST::journal_filtered({"CDB_RE_ROUTING_MODIFIER::open"}),
              LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_clkgate_cleanup)"});
    EXPECT_EQ(HOST::journal_filtered({"CDB_RE_ROUTING_MODIFIER::erase_atom"}).size(), 5u);
}

TEST(KorvaFinalCleanup, NoSweepWithoutDeadGatesAndNoDumpsWithoutCandidates)
{
    struct CASE {
        const char* name;
        T_ENV::BUILD build;
        bool dumps;
    };
    const CASE cases[] = {
        {"no candidate", T_ENV::small_design, false},
        {"candidate still drives a sink", [](B& b) {
             CDB_ATOM_NODE* g = gate(b, "live", b.out(b.input("clk")), nullptr);
             group(g);
             b.reg("r", b.out(b.input("a")), g->get_output_term_by_type(DB_OPORT_CLKOUT));
         },
         true},
        {"dead gate that may not change", [](B& b) {
             CDB_ATOM_NODE* g = gate(b, "locked_gate", b.out(b.input("clk")), nullptr);
             group(g);
             CDB_ATOM_MUTATOR::set_bit(g, CDB_BIT_DONT_TOUCH, true);
         },
         true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SWEEP s(c.build);
        HOST::cfg_set_from_text("korva_final_cleanup_verbose_debug=on", nullptr);
        const size_t atoms = T_ENV::atom("clk")->get_parent_netlist()->size(CDB_TRAVERSE::FLATTEN);
        EXPECT_TRUE(s.x()->final_cleanup());
        EXPECT_EQ(T_ENV::atom("clk")->get_parent_netlist()->size(CDB_TRAVERSE::FLATTEN), atoms);
        EXPECT_TRUE(deletions().empty());
        const LINES j = HOST::journal_lines();
        EXPECT_EQ(std::count(j.begin(), j.end(), k_rebuild), 0);
        EXPECT_FALSE(s.cmp()->is_timing_netlist_rebuilt());
        const std::string out = gen_get_project_output_directory();
        for (const char* f : {"stitched.before_final_cleanup_sweeping", "atom_netlist.before_final_cleanup_sweeping",
                              "atom_netlist.after_final_cleanup_sweeping", "stitched.after_final_cleanup_sweeping"})
            EXPECT_EQ(std::filesystem::exists(out + "/" + f), c.dumps) << f;
    }
}

TEST(KorvaFinalCleanup, SkipSettingLeavesEverything)
{
    SWEEP s(sweep_design);
    HOST::cfg_set_from_text("korva_skip_sweeping_unused_slclkgates=on", nullptr);
    EXPECT_TRUE(s.x()->final_cleanup());
    EXPECT_TRUE(exists("lower"));
    EXPECT_TRUE(deletions().empty());
}
