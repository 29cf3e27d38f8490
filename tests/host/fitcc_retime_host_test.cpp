// The design's connection edits: one input taken off its driver, and an
// unconnected input given a driver in its own netlist. Each refusal leaves
// the netlist as it was.
#include <gtest/gtest.h>

#include <string>

#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "support/msg_test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// Registers r (on clk) and s (clock input left open), and a black box whose
// register rb is clocked through the box's input c (on clk).
void design(HOST::NETLIST_BUILDER& b)
{
    // An input pin gives an atom whose name ends in "~ibuf": the tests below look up pin "a" as
    // "a~ibuf" and "clk" as "clk~ibuf".
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    b.output("qr", b.out(b.reg("r", b.out(a), b.out(clk))));
    b.output("qs", b.out(b.reg("s", b.out(a))));
    CDB_ATOM_BLACKBOX* box = b.box("bb", {"c", "d"}, {"q"});
    b.connect(b.out(clk), HOST::NETLIST_BUILDER::box_in(box, "c"));
    b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(box, "d"));
    // The child builder works in the box's own netlist, where the box's pins appear as box_input
    // and box_output. The atom made here is found from the top as "bb|rb".
    HOST::NETLIST_BUILDER inner = b.child(box);
    inner.connect(HOST::NETLIST_BUILDER::out(inner.reg("rb", inner.box_input("d"), inner.box_input("c"))), inner.box_output("q"));
    b.output("qb", HOST::NETLIST_BUILDER::box_out(box, "q"));
}

// Both helpers use the atom without a null check, so the name must exist in the design, with the
// box path in front where there is one.
CDB_ATOM_ITERM* clock_of(const char* name) { return T_ENV::atom(name)->get_input_term_by_type(DB_IPORT_CLK); }
CDB_ATOM_OTERM* out_of(const char* name) { return HOST::NETLIST_BUILDER::out(T_ENV::atom(name)); }

class FitccRetimeHost : public TEST::MESSAGE_TEST {};

TEST_F(FitccRetimeHost, InsertFanoutConnectsOnlyAnOpenInputOfTheSameNetlist)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), design);
    FITCC_DESIGN* d = t.env()->get_design();
    struct CASE {
        const char* what;
        const char* sink;
        const char* driver;
        const char* fault;
        bool ok;
    };
    // Order matters: the last two rows use the same input of s. The refused call comes first and
    // has to leave s open, or the accepted one would meet a driven input.
    const CASE cases[] = {
        {"an input already driven", "r", "a~ibuf", nullptr, false},
        {"an input inside a black box", "bb|rb", "a~ibuf", nullptr, false},
        {"refused by fault injection", "s", "clk~ibuf", "FITCC_DESIGN::insert_fanout", false},
        {"an open input of the same netlist", "s", "clk~ibuf", nullptr, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        CDB_ATOM_ITERM* in = clock_of(c.sink);
        // The clock of rb is taken off first, so the refusal cannot come from an input already
        // driven; what remains is that the driver lies in another netlist.
        if (std::string(c.sink) == "bb|rb") CDB_ATOM_MUTATOR::disconnect(in);
        // Read after the disconnect, so for rb the expected source after the refusal is null, and
        // for r it is still clk~ibuf.
        const CDB_ATOM_OTERM* before = in->get_source();
        HOST::fault_clear();
        if (c.fault) HOST::fault_inject(c.fault);
        EXPECT_EQ(d->insert_fanout(in, out_of(c.driver)), c.ok);
        EXPECT_EQ(in->get_source(), c.ok ? out_of(c.driver) : before);
        std::string problems;
        EXPECT_TRUE(HOST::cdb_check_netlist(*t.env()->get_atom_netlist(), &problems)) << problems;
    }
    HOST::fault_clear();
    HOST::journal_clear();
    // A null input is refused, yet the call is still journalled, with 0 in place of the input's
    // id. The journal was emptied just before, so this is its one line.
    EXPECT_FALSE(d->insert_fanout(nullptr, out_of("a~ibuf")));
    EXPECT_EQ(HOST::journal_lines(), std::vector<std::string>{"FITCC_DESIGN::insert_fanout(0, " +
                                                               std::to_string(T_ENV::atom("a~ibuf")->get_id()) + ")"});
}

TEST_F(FitccRetimeHost, BreakConnectionTakesAnInputOffItsOwnDriverOnly)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), design);
    FITCC_DESIGN* d = t.env()->get_design();
    // a~ibuf does not drive r's clock, so the call must fail and leave clk~ibuf in place. Only the
    // pair that is really connected comes apart.
    EXPECT_FALSE(d->break_connection_between_iterm_and_oterm(clock_of("r"), out_of("a~ibuf")));
    EXPECT_EQ(clock_of("r")->get_source(), out_of("clk~ibuf"));
    EXPECT_TRUE(d->break_connection_between_iterm_and_oterm(clock_of("r"), out_of("clk~ibuf")));
    EXPECT_EQ(clock_of("r")->get_source(), nullptr);
    // Given back its driver, the netlist is whole again.
    EXPECT_TRUE(d->insert_fanout(clock_of("r"), out_of("clk~ibuf")));
    std::string problems;
    EXPECT_TRUE(HOST::cdb_check_netlist(*t.env()->get_atom_netlist(), &problems)) << problems;
}

} // namespace
