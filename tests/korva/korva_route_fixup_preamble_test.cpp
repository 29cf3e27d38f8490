// The route fix-up preamble on hand-built routing over the real route graph
// of a device with pipeline-register sites: the forest it leaves (walked,
// not dumped), the merge at a pipeline register, kept connections and
// elements outside the core fabric, and the host calls around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;
using LINES = std::vector<std::string>;

const DYGR_ROUTE_INFO& route_info() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }

bool is_wire(uint32_t gid)
{
    switch (route_info().get_dev_element_from_gid(gid)) {
    case DEV_ELEMENT_H1:
    case DEV_ELEMENT_H4:
    case DEV_ELEMENT_V1:
    case DEV_ELEMENT_V4: return true;
    default: return false;
    }
}

// Wires of the core fabric, each one joined to the one before; none used
// twice across the test.
class WIRES {
public:
    // A wire with at least `fanouts` unused core-fabric wire fanouts.
    uint32_t start(std::size_t fanouts)
    {
        for (uint32_t g : route_info().gids(DEV_ELEMENT_H4))
            if (!m_used.count(g) && next_of(g).size() >= fanouts) return take(g);
        ADD_FAILURE() << "no wire with " << fanouts << " fanouts";
        return 0;
    }
    uint32_t after(uint32_t g)
    {
        const std::vector<uint32_t> n = next_of(g);
        if (n.empty()) {
            ADD_FAILURE() << "no fanout left";
            return 0;
        }
        return take(n.front());
    }
    // A wire with no edge to `g` either way.
    uint32_t stranger_of(uint32_t g)
    {
        for (uint32_t o : route_info().gids(DEV_ELEMENT_V4))
            if (!m_used.count(o) && route_info().get_top_level_graph_from_edge(g, o, 0) == DYGR_GRAPH_NONE) return take(o);
        return 0;
    }

private:
    std::vector<uint32_t> next_of(uint32_t g) const
    {
        std::vector<uint32_t> out;
        for (uint32_t f : route_info().get_fanout_gids(g))
            if (is_wire(f) && !m_used.count(f) && route_info().get_top_level_graph_from_edge(g, f, 0) == DYGR_GRAPH_CRF)
                out.push_back(f);
        return out;
    }
    uint32_t take(uint32_t g)
    {
        m_used.insert(g);
        return g;
    }
    std::set<uint32_t> m_used;
};

// The design: LUTs s1..s4 each driving sinks; f's input is a special
// (clock-like) connection; t is a pipeline register between s3 and k4.
void design(B& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* s1 = b.lut("s1", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_LCELL_COMB* s2 = b.lut("s2", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_LCELL_COMB* s3 = b.lut("s3", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_LCELL_COMB* s4 = b.lut("s4", CDB_LUTMASK::buffer(), {B::out(a)});
    b.lut("k1", CDB_LUTMASK::buffer(), {B::out(s1)});
    b.lut("k2", CDB_LUTMASK::buffer(), {B::out(s1)});
    b.lut("k3", CDB_LUTMASK::buffer(), {B::out(s2)});
    b.lut("f", CDB_LUTMASK::buffer(), {B::out(s2)});
    CDB_ATOM_FF* t = b.reg("t", B::out(s3), B::out(clk));
    b.lut("k4", CDB_LUTMASK::buffer(), {B::out(t)});
    b.lut("k5", CDB_LUTMASK::buffer(), {B::out(s4)});
}

CDB_ATOM_ITERM* data_in(const char* atom) { return B::in(T_ENV::atom(atom), DB_IPORT_DATAA); }

// A tree as text: "port", "E" for an empty node, the GID's wire for an
// element (named by the test); children sorted, so the text does not
// depend on where the host puts a new node among its siblings.
std::string shape(const CDB_RE_ROUTING& r, int id, const std::function<std::string(uint32_t)>& wire_name)
{
    const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
    std::string self;
    if (cdb_re_routing_is_virtual(p)) self = "E";
    else if (cdb_re_routing_is_routing_element(p)) self = wire_name(cdb_re_routing_gid(p));
    else if (r.get_iterm(id)) self = r.get_iterm(id)->get_my_node()->get_string_hpath();
    else self = r.get_oterm(id)->get_my_node()->get_string_hpath() + ".out";
    std::vector<std::string> children;
    for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c)) children.push_back(shape(r, c, wire_name));
    if (children.empty()) return self;
    std::sort(children.begin(), children.end());
    std::string out = self + "(";
    for (std::size_t k = 0; k < children.size(); ++k) out += (k ? " " : "") + children[k];
    return out + ")";
}

class Preamble : public KORVA_TEST::HOST_TEST {};

// The routing of the design, by hand, on real core-fabric wires:
//   s1 -> W1 -> W2 -> {W3 -> W4 -> k1, W5 -> W6 -> k2}      all sinks free
//   s2 -> V1 -> V2 -> {V3 -> V4 -> k3, V5 -> V6 -> f}       f keeps its routing
//   s3 -> T1 -> T2 -> t.d ; t.q -> T3 -> T4 -> k4           through register t
//   s4 -> X1 -> Y -> Z -> k5                                Y has no edge to X1
struct ROUTED {
    explicit ROUTED(FITCC_ENV* env) : r(*env->get_chip_db_entry()->get_routing())
    {
        W1 = w.start(1), W2 = w.after(W1);
        W3 = w.after(W2), W5 = w.after(W2);
        W4 = w.after(W3), W6 = w.after(W5);
        V1 = w.start(1), V2 = w.after(V1);
        V3 = w.after(V2), V5 = w.after(V2);
        V4 = w.after(V3), V6 = w.after(V5);
        T1 = w.start(1), T2 = w.after(T1), T3 = w.after(T2), T4 = w.after(T3);
        X1 = w.start(1), Y = w.stranger_of(X1), Z = w.after(Y);
        names = {{W1, "W1"}, {W2, "W2"}, {W3, "W3"}, {W4, "W4"}, {W5, "W5"}, {W6, "W6"}, {V1, "V1"}, {V2, "V2"},
                 {V3, "V3"}, {V4, "V4"}, {V5, "V5"}, {V6, "V6"}, {T1, "T1"}, {T2, "T2"}, {T3, "T3"}, {T4, "T4"},
                 {X1, "X1"}, {Y, "Y"}, {Z, "Z"}};

        auto path = [&](int from, std::initializer_list<uint32_t> wires) {
            for (uint32_t g : wires) from = r.append_child(from, g & ~CDB_RE_ROUTING_GID_BIT);
            return from;
        };
        int root = r.insert_source(B::out(T_ENV::atom("s1"))).first;
        int w2 = path(root, {W1, W2});
        r.insert_sink(path(w2, {W3, W4}), data_in("k1"));
        r.insert_sink(path(w2, {W5, W6}), data_in("k2"));
        root = r.insert_source(B::out(T_ENV::atom("s2"))).first;
        int v2 = path(root, {V1, V2});
        r.insert_sink(path(v2, {V3, V4}), data_in("k3"));
        r.insert_sink(path(v2, {V5, V6}), data_in("f"));
        root = r.insert_source(B::out(T_ENV::atom("s3"))).first;
        const int t_in = r.insert_sink(path(root, {T1, T2}), B::in(T_ENV::atom("t"), DB_IPORT_D));
        const int t_out = r.insert_source(B::out(T_ENV::atom("t"))).first;
        r.insert_sink(path(t_out, {T3, T4}), data_in("k4"));
        r.set_tepi_partners(t_in, t_out);
        root = r.insert_source(B::out(T_ENV::atom("s4"))).first;
        r.insert_sink(path(root, {X1, Y, Z}), data_in("k5"));
    }
    std::string tree(const char* source) const
    {
        const int root = r.get_oterm_mapping(B::out(T_ENV::atom(source)));
        if (root == -1) return "none";
        return shape(r, root, [&](uint32_t g) {
            auto it = names.find(g);
            return it == names.end() ? std::string("?") : it->second;
        });
    }

    CDB_RE_ROUTING& r;
    WIRES w;
    uint32_t W1, W2, W3, W4, W5, W6, V1, V2, V3, V4, V5, V6, T1, T2, T3, T4, X1, Y, Z;
    std::map<uint32_t, std::string> names;
};

void prepare(T_ENV& t)
{
    CDB_ATOM_MUTATOR::set_mode(T_ENV::atom("t"), DEV_PHYS_IMPL_TEPI);
    data_in("f")->set_connection_kind(2);
    t.env()->m_use_pipeline_register_timing = true;
}

} // namespace

TEST_F(Preamble, EmptiesWhatTheRouterMayChooseAgainAndKeepsTheRest)
{
    std::string error;
    ASSERT_TRUE(HOST::cfg_set_from_text("host_debug_messages=on", &error)) << error;
    HOST::msg_initialize();
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), design);
    prepare(t);
    ROUTED g(t.env());
    ASSERT_NE(g.Y, 0u);
    ASSERT_EQ(g.tree("s1"), "s1.out(W1(W2(W3(W4(k1)) W5(W6(k2)))))");
    ASSERT_EQ(g.tree("s3"), "s3.out(T1(T2(t)))");
    HOST::journal_clear();

    spar_preamble();

    // All sinks free: the shared routing empties, each sink keeps the
    // element in front of it.
    EXPECT_EQ(g.tree("s1"), "s1.out(E(W4(k1) W6(k2)))");
    // f keeps its path and the branch above it; k3's own part empties.
    EXPECT_EQ(g.tree("s2"), "s2.out(V1(V2(E(V4(k3)) V5(V6(f)))))");
    // Through the register: merged into one tree, then emptied like s1's.
    EXPECT_EQ(g.tree("s3"), "s3.out(E(T4(k4)))");
    EXPECT_EQ(g.tree("t"), "none");
    EXPECT_TRUE(g.r.get_tepi_marks().end() ==
                std::find(g.r.get_tepi_marks().begin(), g.r.get_tepi_marks().end(), true));
    // Y is no core-fabric neighbour of X1: both stay, and Z above the sink.
    EXPECT_EQ(g.tree("s4"), "s4.out(X1(Y(Z(k5))))");

    EXPECT_EQ(HOST::journal_filtered({"VELL_RECOMPILE_OP::parse_recompile_argument",
                                      "VELL_RECOMPILE_OP::reset_vell_recompile_to_current",
                                      "CDB_RE_ROUTING_MODIFIER::open", "CDB_RE_ROUTING_MODIFIER::merge_at_routing_register",
                                      "CDB_RE_ROUTING_MODIFIER::close", "GEN_PROFILE_BINS::open_with_tag",
                                      "GEN_PROFILE_BINS::close"}),
              (LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, spar_preamble, 2147483647, null)",
                     "VELL_RECOMPILE_OP::parse_recompile_argument(routed -hold_fixup)",
                     "VELL_RECOMPILE_OP::reset_vell_recompile_to_current(true)", "CDB_RE_ROUTING_MODIFIER::open(spar_preamble)",
                     "CDB_RE_ROUTING_MODIFIER::merge_at_routing_register(" + std::to_string(T_ENV::atom("t")->get_id()) +
                         ", " + std::to_string(T_ENV::atom("t")->get_id()) + ")",
                     "CDB_RE_ROUTING_MODIFIER::close(true, true)", "GEN_PROFILE_BINS::close(spar_preamble)"}));
    EXPECT_FALSE(t.env()->m_use_pipeline_register_timing);
    std::vector<std::string> debug;
    for (const auto& d : HOST::msg_debug_lines()) debug.push_back(d.text);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "spar_preamble: filtered 1 iterms"), debug.end());
}

TEST_F(Preamble, KeptConnectionsFollowTheFilterRules)
{
    // Each case keeps k1's routing, so the walk from k2 stops at the
    // branch W2 (the wire-LUT answers hold for every atom: k2 keeps its
    // routing too).
    const char* k2_free = "s1.out(W1(W2(E(W6(k2)) W3(W4(k1)))))";
    const char* both_kept = "s1.out(W1(W2(W3(W4(k1)) W5(W6(k2)))))";
    struct CASE {
        const char* what;
        std::function<void(T_ENV&, ROUTED&)> keep_k1;
        const char* expected;
    };
    const CASE cases[] = {
        {"a special connection", [](T_ENV&, ROUTED&) { data_in("k1")->set_connection_kind(7); }, k2_free},
        {"a sink that may not change, with a driver that may not either",
         [](T_ENV&, ROUTED&) {
             CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("k1"), CDB_BIT_DONT_TOUCH, true);
             CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("s1"), CDB_BIT_DONT_TOUCH, true);
         },
         k2_free},
        {"a sink that may not change, with a driver that may", [](T_ENV&, ROUTED&) {
             CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("k1"), CDB_BIT_DONT_TOUCH, true);
         },
         "s1.out(E(W4(k1) W6(k2)))"},
        {"a path through an element a partition holds",
         [](T_ENV&, ROUTED& g) {
             // The top partition's state holds a routing that uses W4 (as
             // preserved routing would).
             YHD_PARTITION* top = YHD_ROOT::get()->get_design("")->get_top_partition();
             YHD_STATE* state = top->get_state(YHD_PARTITION::s_unspecified);
             auto* model = new YHD_ROUTING_MODEL();
             model->set_path(top->make_model_path(*top->get_active_state(), "routing"));
             model->get_routing().attach_atom_netlist(g.r.get_atom_netlist());
             const int root = model->get_routing().insert_source(B::out(T_ENV::atom("s1"))).first;
             model->get_routing().append_child(root, g.W4 & ~CDB_RE_ROUTING_GID_BIT);
             state->get_ydb_state().add_model(model);
             ASSERT_EQ(state->get_routing_element_ids(), std::vector<int>{static_cast<int>(g.W4 & ~CDB_RE_ROUTING_GID_BIT)});
         },
         k2_free},
        {"an input wire LUT of a reconfigurable partition, driven by an output wire LUT",
         [](T_ENV&, ROUTED&) {
             HOST::fault_inject("YPR::WIRELUTS::is_pr_input_wirelut");
             HOST::fault_inject("YPR::WIRELUTS::is_pr_output_wirelut");
         },
         both_kept},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::fault_clear();
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), design);
        prepare(t);
        ROUTED g(t.env());
        c.keep_k1(t, g);
        spar_preamble();
        EXPECT_EQ(g.tree("s1"), c.expected);
    }
}

TEST_F(Preamble, DebugDumpsOnlyWhenAskedFor)
{
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        HOST::cfg_reset();
        if (debug) cfg_set_on("korva_spar_debug");
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), design);
        prepare(t);
        ROUTED g(t.env());
        const std::string out = gen_get_project_output_directory();
        std::filesystem::create_directories(out);
        spar_preamble();
        for (const char* f : {"spar_hard_routing_constraints-stitched1.echo", "spar_hard_routing_constraints-stitched.echo"})
            EXPECT_EQ(std::filesystem::exists(std::filesystem::path(out) / f), debug) << f;
    }
}
