// Connection edits of `eco` on a small design placed and routed by the
// host: the flag words against the engine calls in the journal, the
// refusals (nothing changed, byte for byte), the iterm changed last and
// what "-" names once its atom is gone, and the dispatcher's undo and
// automatic legalisation with real edits, nested ones included.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "h/tesk_eco_vcm_connect.h"
#include "tesk/tesk_eco_vcm_fixture.h"
#include "ysym_sys.h"

namespace {

using TESK_TEST::ECO_VCM_TEST;
using B = HOST::NETLIST_BUILDER;

// a -> l1 -> r1 -> q1 and b -> l2 -> r2 -> q2, both registers on clk.
void two_paths(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l1 = b.lut("l1", CDB_LUTMASK::buffer(), {b.out(b.input("a"))});
    CDB_ATOM_LCELL_COMB* l2 = b.lut("l2", CDB_LUTMASK::buffer(), {b.out(b.input("b"))});
    b.output("q1", b.out(b.reg("r1", b.out(l1), b.out(clk))));
    b.output("q2", b.out(b.reg("r2", b.out(l2), b.out(clk))));
}

class EcoConnect : public ECO_VCM_TEST {
protected:
    void load_routed() { ECO_VCM_TEST::load_routed(two_paths); }
    static CDB_ATOM_ITERM* d_of(const std::string& reg) { return atom(reg)->get_input_term_by_type(DB_IPORT_D); }
    // The journal's text of a port.
    template <class TERM>
    static std::string port(const TERM* t)
    {
        const CDB_ATOM_LOGICAL_PORT p(t);
        std::ostringstream os;
        os << p.node << ':' << YSYM(p.type).name() << ':' << p.index;
        return os.str();
    }
    static std::vector<std::string> edits()
    {
        return HOST::journal_filtered({"VCM::connect", "VCM::disconnect", "VCM::reroute"});
    }
    static bool posted_error(const std::string& text)
    {
        for (const std::string& l : HOST::journal_filtered({"post_message"}))
            if (l == "post_message(error, " + text + ")") return true;
        return false;
    }
};

// ---- connect ---------------------------------------------------------------------------

TEST_F(EcoConnect, FlagWordsBecomeTheEngineArguments)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    const std::string l2 = name("l2"), r1 = name("r1");
    const std::string sink = port(d_of("r1")), source = port(B::out(atom("l2")));
    struct CASE {
        const char* flags;
        bool remove_routing, invert, global;
    };
    const CASE cases[] = {
        {"", true, false, false},
        {"keep_routing", false, false, false},
        {"invert", true, true, false},
        {"no_invert", true, false, false},
        {"no_invert,invert", true, true, false},
        {"global", true, false, true},
        {"global,no_global", true, false, true},
        {"no_global", true, false, false},
        {"Invert,bogus,,keep_routing,,global", false, false, true},
        {",,", true, false, false},
    };
    const std::string before = saved();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.flags);
        HOST::journal_clear();
        EXPECT_EQ(answer({"connect", l2, r1, c.flags}), "1");
        auto b = [](bool v) { return std::string(v ? "true" : "false"); };
        EXPECT_EQ(edits(), (std::vector<std::string>{
                               "VCM::disconnect(" + sink + ", " + b(c.remove_routing) + ")",
                               "VCM::connect(" + source + ", " + sink + ", " + b(c.invert) + ", " + b(c.global) + ")"}));
        EXPECT_EQ(answer({"undo"}), "1");
        EXPECT_EQ(saved(), before);
    }
    EXPECT_TRUE(TEST::debug_has("connect_iterm( " + l2 + ", " + r1 + ", keep_routing )"));
}

TEST_F(EcoConnect, AnInvertedInputKeepsItsMarkWithoutFlags)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    CDB_ATOM_MUTATOR::set_inverted(d_of("r1"), true);
    HOST::journal_clear();
    EXPECT_EQ(answer({"connect", name("l2"), name("r1")}), "1");
    EXPECT_EQ(edits().back(), "VCM::connect(" + port(B::out(atom("l2"))) + ", " + port(d_of("r1")) +
                                  ", true, false)");
}

TEST_F(EcoConnect, AnswersThatChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    const std::string l1 = name("l1"), l2 = name("l2"), r1 = name("r1");
    struct CASE {
        const char* label;
        std::vector<std::string> words;
        const char* answer;
        std::string debug;
    };
    const CASE cases[] = {
        {"already connected", {"connect", l1, r1}, "1", "Already connected to src_oterm..."},
        {"no such oterm", {"connect", "nowhere", r1}, "0", ""},
        {"no such iterm", {"connect", l2, "nowhere"}, "0", ""},
        {"- is not a name here", {"connect", l2, "-"}, "0", ""},
    };
    size_t entries = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = saved();
        HOST::journal_clear();
        EXPECT_EQ(answer(c.words), c.answer);
        EXPECT_TRUE(edits().empty());
        EXPECT_EQ(saved(), before);
        // Refused or not, the edit has its undo entry.
        EXPECT_EQ(depth(), ++entries);
        if (!c.debug.empty()) {
            EXPECT_TRUE(TEST::debug_has(c.debug));
        }
    }

    // A read-only sink.
    CDB_ATOM_MUTATOR::set_bit(atom("r1"), CDB_BIT_DONT_TOUCH, true);
    const std::string before = saved();
    HOST::journal_clear();
    EXPECT_EQ(answer({"connect", l2, r1}), "0");
    EXPECT_TRUE(edits().empty());
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(TEST::debug_has("Connection from " + l2 + " to " + r1 + " is in a read-only partition"));
}

// An output port made for the tap flow stands for the output buffer's
// input; connecting to it clears that input's inversion mark, and a refused
// connect leaves the mark as it was.
TEST_F(EcoConnect, ABoundaryPortsInvertMarkChangesOnlyWithTheConnection)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    CDB_ATOM_NODE* pad = atom("q1");
    CDB_ATOM_NODE* obuf = atom("q1~obuf");
    ASSERT_TRUE(pad->is_port());
    CDB_ATOM_MUTATOR::set_bit(pad, CDB_BIT_CREATED_FOR_TAP, true);
    ASSERT_TRUE(pad->test_bit(CDB_BIT_CREATED_FOR_TAP));
    CDB_ATOM_ITERM* in = obuf->get_input_term_by_type(DB_IPORT_I);
    CDB_ATOM_MUTATOR::set_inverted(in, true);
    const std::string l2 = name("l2"), q1 = name("q1");

    CDB_ATOM_MUTATOR::set_bit(obuf, CDB_BIT_DONT_TOUCH, true);
    const std::string read_only = saved();
    EXPECT_EQ(answer({"connect", l2, q1}), "0");
    EXPECT_TRUE(in->is_inverted());
    EXPECT_EQ(saved(), read_only);

    CDB_ATOM_MUTATOR::set_bit(obuf, CDB_BIT_DONT_TOUCH, false);
    const std::string before = saved();
    HOST::journal_clear();
    EXPECT_EQ(answer({"connect", l2, q1}), "1");
    EXPECT_FALSE(in->is_inverted());
    EXPECT_EQ(in->get_source(CDB_TRAVERSE::FLATTEN), B::out(atom("l2")));
    EXPECT_EQ(edits().back(), "VCM::connect(" + port(B::out(atom("l2"))) + ", " + port(in) + ", false, false)");
    EXPECT_EQ(answer({"undo"}), "1");
    EXPECT_TRUE(in->is_inverted());
    EXPECT_EQ(saved(), before);
}

// ---- disconnect, reroute and "-" ----------------------------------------------------------

TEST_F(EcoConnect, TheItermChangedLastIsNamedByADash)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    const std::string r1 = name("r1");
    CDB_ATOM_ITERM* d = d_of("r1");
    // Nothing changed yet: "-" names nothing.
    EXPECT_EQ(answer({"reroute", "-"}), "0");
    EXPECT_TRUE(posted_error("Failed to find iterm: \"-\""));

    HOST::journal_clear();
    EXPECT_EQ(answer({"disconnect", r1, "keep_routing"}), "1");
    EXPECT_EQ(edits(), (std::vector<std::string>{"VCM::disconnect(" + port(d) + ", false)"}));
    EXPECT_EQ(TESK_ECO_CONNECT::get_iterm_from_user_string("-", true), d);
    EXPECT_EQ(TESK_ECO_CONNECT::get_iterm_from_user_string("", true), d);
    EXPECT_EQ(answer({"reroute", "-"}), "0");
    EXPECT_TRUE(TEST::debug_has("No driver..."));
    EXPECT_EQ(answer({"disconnect", "-"}), "0");
    EXPECT_TRUE(TEST::debug_has("Already disconnected..."));

    // reroute names its iterm too.
    HOST::journal_clear();
    EXPECT_EQ(answer({"reroute", name("r2")}), "1");
    EXPECT_EQ(edits(), (std::vector<std::string>{"VCM::reroute(" + port(d_of("r2")) + ")"}));
    EXPECT_EQ(TESK_ECO_CONNECT::get_iterm_from_user_string("-", true), d_of("r2"));

    // Its atom deleted: "-" names nothing, and says so.
    TESK_ECO_VCM_IMPL::get()->delete_node(atom("r2"));
    HOST::journal_clear();
    EXPECT_EQ(answer({"reroute", "-"}), "0");
    EXPECT_TRUE(posted_error("Failed to find iterm: \"-\""));
    EXPECT_TRUE(edits().empty());
}

TEST_F(EcoConnect, ADashNamesNothingOnceAnUndoRemovesItsAtom)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    EXPECT_EQ(answer({"create_iterm"}), "0"); // an entry to go back to
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    CDB_ATOM_NODE* dup = impl->m_vcm->duplicate_atom(atom("r1"), nullptr, atom("r1")->get_mode());
    ASSERT_NE(dup, nullptr);
    TESK_ECO_CONNECT::set_last_modified_iterm(dup->get_input_term_by_type(DB_IPORT_D));
    ASSERT_NE(TESK_ECO_CONNECT::get_last_modified_iterm(), nullptr);
    EXPECT_EQ(answer({"undo"}), "1");
    EXPECT_EQ(TESK_ECO_CONNECT::get_last_modified_iterm(), nullptr);
    EXPECT_EQ(answer({"disconnect", "-"}), "0");
    EXPECT_TRUE(posted_error("Failed to find iterm: \"-\""));
}

TEST_F(EcoConnect, ReadOnlyAndMissingItermsOfDisconnectAndReroute)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    CDB_ATOM_MUTATOR::set_bit(atom("r1"), CDB_BIT_DONT_TOUCH, true);
    const std::string r1 = name("r1"), before = saved();
    HOST::journal_clear();
    EXPECT_EQ(answer({"disconnect", r1}), "0");
    EXPECT_TRUE(TEST::debug_has("Iterm " + r1 + " is in a read-only partition"));
    EXPECT_EQ(answer({"disconnect_tlp", r1}), "0");
    EXPECT_EQ(answer({"disconnect", "nowhere"}), "0");
    EXPECT_TRUE(posted_error("Failed to find iterm: \"nowhere\""));
    EXPECT_TRUE(TEST::debug_has("Failed to find iterm: nowhere"));
    EXPECT_TRUE(edits().empty());
    EXPECT_EQ(saved(), before);
    // Nothing was changed, so "-" still names nothing.
    EXPECT_EQ(TESK_ECO_CONNECT::get_last_modified_iterm(), nullptr);

    // reroute asks the netlist that owns the routing, not the atom.
    EXPECT_EQ(answer({"reroute", r1}), "1");
    netlist().set_modifiable(false);
    HOST::journal_clear();
    EXPECT_EQ(answer({"reroute", name("r2")}), "0");
    netlist().set_modifiable(true);
    EXPECT_TRUE(TEST::debug_has("Routing is read-only"));
    EXPECT_TRUE(edits().empty());
    EXPECT_EQ(TESK_ECO_CONNECT::get_last_modified_iterm(), d_of("r1"));
}

// ---- the dispatcher with real edits ----------------------------------------------------------

TEST_F(EcoConnect, UndoOfConnectsRestoresEachStateByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    const std::string l1 = name("l1"), l2 = name("l2"), r1 = name("r1"), r2 = name("r2");
    std::vector<std::string> states{saved()};
    const std::vector<std::vector<std::string>> connects = {
        {"connect", l2, r1}, {"connect", l1, r2}, {"connect", l1, r1}};
    for (const auto& c : connects) {
        EXPECT_EQ(answer(c), "1");
        states.push_back(saved());
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    EXPECT_EQ(answer({"checkpoint"}), "3");
    EXPECT_EQ(answer({"undo", "1"}), "1");
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(saved(), states[1]);
}

TEST_F(EcoConnect, AFailedAutomaticLegalisationTakesTheConnectBack)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    EXPECT_EQ(answer({"set_auto_legalize", "on"}), "1");
    EXPECT_EQ(answer({"connect", name("l2"), name("r1")}), "1");
    EXPECT_EQ(depth(), 1u);
    const std::string before = saved();
    HOST::fault_inject_counted("VCM::implement", 1, static_cast<int>(VCM_IMPLEMENT_STATUS::NO_ROUTE));
    EXPECT_EQ(answer({"connect", name("l1"), name("r2")}), "0");
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(saved(), before);
}

// An edit evaluated while another edit runs (here from a trace on the host's
// post_message, which the outer handler calls): each has its own entry and
// its own legalisation, and a failed inner legalisation takes back only the
// inner edit.
TEST_F(EcoConnect, NestedEditsUnderAutomaticLegalisationUndoOnlyTheirOwnEntry)
{
    ASSERT_NO_FATAL_FAILURE(load_routed());
    const std::string l1 = name("l1"), l2 = name("l2"), r1 = name("r1"), r2 = name("r2");
    EXPECT_EQ(answer({"set_auto_legalize", "on"}), "1");
    EXPECT_EQ(answer({"connect", l2, r1}), "1");
    const std::string after_first = saved();

    // The outer edit is a disconnect of an unknown iterm, which posts its
    // error; the trace runs a connect then.
    const std::string trace = "proc nested_edit {args} { trace remove execution post_message enter nested_edit; "
                              "set ::nested_answer [eco connect {" + l1 + "} {" + r2 + "}] }";
    ASSERT_EQ(Tcl_Eval(m_interp, trace.c_str()), TCL_OK);
    ASSERT_EQ(Tcl_Eval(m_interp, "trace add execution post_message enter nested_edit"), TCL_OK);
    HOST::fault_inject_counted("VCM::implement", 1, static_cast<int>(VCM_IMPLEMENT_STATUS::NO_ROUTE));
    EXPECT_EQ(answer({"disconnect", "nowhere"}), "0");
    EXPECT_STREQ(Tcl_GetVar(m_interp, "::nested_answer", TCL_GLOBAL_ONLY), "0");
    // The inner entry was taken back, the outer one stays.
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(saved(), after_first);

    // Again with a legalisation that succeeds: both entries stay, and
    // undoing the outer one takes the inner edit back with it.
    ASSERT_EQ(Tcl_Eval(m_interp, "trace add execution post_message enter nested_edit"), TCL_OK);
    EXPECT_EQ(answer({"disconnect", "nowhere"}), "0");
    EXPECT_STREQ(Tcl_GetVar(m_interp, "::nested_answer", TCL_GLOBAL_ONLY), "1");
    EXPECT_EQ(depth(), 4u);
    EXPECT_EQ(d_of("r2")->get_source(CDB_TRAVERSE::FLATTEN), B::out(atom("l1")));
    EXPECT_EQ(answer({"undo", "2"}), "1");
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(saved(), after_first);
}

} // namespace

// ---- TLP iterms and the register chain in front of one ----------------------------------

namespace {

// drv -> t3 -> t2 -> t1 -> sink (three pipeline registers), drv2 -> sink2
// (none), drv3 -> tx -> sink3 with tx a pipeline register that is neither
// placed nor routed, and two cells la and lb that drive each other.
void chains(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_NODE* prev = b.lut("drv", CDB_LUTMASK::buffer(), {a});
    for (const char* t : {"t3", "t2", "t1"}) prev = b.reg(t, b.out(prev), b.out(clk));
    b.lut("sink", CDB_LUTMASK::buffer(), {b.out(prev)});
    b.lut("sink2", CDB_LUTMASK::buffer(), {b.out(b.lut("drv2", CDB_LUTMASK::buffer(), {a}))});
    CDB_ATOM_NODE* tx = b.reg("tx", b.out(b.lut("drv3", CDB_LUTMASK::buffer(), {a})), b.out(clk));
    b.lut("sink3", CDB_LUTMASK::buffer(), {b.out(tx)});
    CDB_ATOM_LCELL_COMB* la = b.lut("la", CDB_LUTMASK::buffer(), {a});
    CDB_ATOM_LCELL_COMB* lb = b.lut("lb", CDB_LUTMASK::buffer(), {b.out(la)});
    B::connect(b.out(lb), B::in(la, DB_IPORT_DATAB));
}

class EcoTlp : public EcoConnect {
protected:
    void SetUp() override
    {
        EcoConnect::SetUp();
        load_small(DEV_FAMILY_GORSEL, "routed", chains);
        // The connection drv -> sink routed through the three registers'
        // pipeline-register sites, and drv2 -> sink2 directly.
        CDB_RE_ROUTING& r = routing();
        r.clear();
        r.attach_atom_netlist(&netlist());
        int wire = r.append_child(r.insert_source(B::out(atom("drv"))).first, 1);
        uint32_t index = 2;
        for (const char* t : {"t3", "t2", "t1"}) {
            const int in = r.insert_sink(wire, d_of(t));
            const int out = r.insert_source(B::out(atom(t))).first;
            r.set_tepi_partners(in, out);
            wire = r.append_child(out, index++);
        }
        r.insert_sink(wire, sink("sink"));
        r.insert_sink(r.append_child(r.insert_source(B::out(atom("drv2"))).first, index), sink("sink2"));
        for (const char* t : {"t3", "t2", "t1", "tx"}) CDB_ATOM_MUTATOR::set_mode(atom(t), DEV_PHYS_IMPL_TEPI);
    }
    static CDB_ATOM_ITERM* sink(const std::string& lut) { return atom(lut)->get_input_term_by_type(DB_IPORT_DATAA); }
};

TEST_F(EcoTlp, HopIndexesOnTheChainInFrontOfATlpIterm)
{
    namespace C = TESK_ECO_CONNECT;
    CDB_ATOM_ITERM* t = sink("sink");
    ASSERT_TRUE(C::is_tlp_iterm(t));
    struct CASE {
        const char* label;
        CDB_ATOM_ITERM* tlp;
        CDB_ATOM_ITERM* iterm;
        uint32_t k;
    };
    const CASE cases[] = {
        {"three registers", t, nullptr, 3},
        {"the register next to the TLP iterm", t, d_of("t1"), 2},
        {"the middle register", t, d_of("t2"), 1},
        {"the register next to the driver", t, d_of("t3"), 0},
        {"the TLP iterm itself", t, t, 3},
        {"an iterm off the chain", t, sink("sink2"), 3},
        {"no registers", sink("sink2"), nullptr, 0},
    };
    for (const CASE& c : cases) EXPECT_EQ(C::getk(c.tlp, c.iterm), c.k) << c.label;

    // Forwards from a register input to the TLP iterm; a TLP iterm alone.
    EXPECT_EQ(C::get_tlp_iterms(d_of("t3")), std::vector<CDB_ATOM_ITERM*>{t});
    EXPECT_EQ(C::get_tlp_iterms(t), std::vector<CDB_ATOM_ITERM*>{t});
}

TEST_F(EcoTlp, AChainWithoutADriverAndALoopWithoutTlpItermsEnd)
{
    namespace C = TESK_ECO_CONNECT;
    EXPECT_EQ(C::getk(sink("sink3"), nullptr), 0u);
    EXPECT_TRUE(posted_error("ECO: cannot find the driver of " +
                             TESK_ECO_TRANSLATOR::get_iterm_descriptor(sink("sink3"))));
    EXPECT_TRUE(C::get_tlp_iterms(sink("la")).empty());
}

TEST_F(EcoTlp, SingleBudgetsOnAChainWithoutADriverAreRefused)
{
    // The kept routing still starts at drv while the netlist now feeds t2
    // from drv2: the walk back from sink meets no driver. That 0 is no hop,
    // so nothing is written and nothing is read.
    CDB_ATOM_MUTATOR::disconnect(d_of("t2"));
    CDB_ATOM_MUTATOR::connect(B::out(atom("drv2")), d_of("t2"));
    const std::string t = TESK_ECO_TRANSLATOR::get_iterm_descriptor(sink("sink"));
    const std::string tlp = name("sink") + ":dataa";
    ASSERT_EQ(run({"set_delay_budget", tlp, "{ (1, 2) (3, 4) }"}), 1);
    EXPECT_EQ(run({"set_single_db", name("t1"), "50", "60"}), 0);
    EXPECT_TRUE(posted_error("ECO: cannot find the driver of " + t));
    EXPECT_EQ(run({"get_single_db", name("t1")}), 0);
    EXPECT_EQ(run({"get_delay_budget", tlp}), 1);
    EXPECT_EQ(result(), t + " { (1, 2) (3, 4) }");
}

TEST_F(EcoTlp, SingleBudgetsGoToTheirHops)
{
    const std::string none = "(2147483647, 2147483647)";
    const std::string t = TESK_ECO_TRANSLATOR::get_iterm_descriptor(sink("sink"));
    EXPECT_EQ(run({"set_single_db", name("t1"), "50", "60"}), 1);
    EXPECT_EQ(run({"set_single_db", name("t3"), "none", "20"}), 1);
    EXPECT_EQ(run({"set_single_db", name("sink") + ":dataa", "7", "abc"}), 1);
    EXPECT_EQ(run({"get_delay_budget", name("sink") + ":dataa"}), 1);
    EXPECT_EQ(result(), t + " { (2147483647, 20) " + none + " (50, 60) (7, 2147483647) }");
    EXPECT_EQ(run({"get_single_db", name("t1")}), 1);
    EXPECT_EQ(result(), "50 60");
    EXPECT_EQ(run({"get_single_db", name("t2")}), 1);
    EXPECT_EQ(result(), "2147483647 2147483647");
    // A list written whole can be shorter than the chain.
    EXPECT_EQ(run({"set_delay_budget", name("sink") + ":dataa", "{ (1, 2) }"}), 1);
    EXPECT_EQ(run({"get_single_db", name("t1")}), 0);
    EXPECT_EQ(run({"set_single_db", name("t1"), "1", "2"}), 0);
    EXPECT_EQ(run({"get_single_db", name("t3")}), 1);
    EXPECT_EQ(result(), "1 2");
}

} // namespace

namespace {

// disconnect_tlp on crc32: every iterm of the top-level port is tested for
// read-only before any is changed, and "keep_routing" holds for all of them.
TEST_F(EcoConnect, DisconnectTlpTreatsEveryItermOfThePortAlike)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    std::vector<CDB_ATOM_ITERM*> shared;
    for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        for (CDB_ATOM_ITERM* t : a->iterms())
            if (t->get_port_type() != DB_IPORT_CLK && t->has_source()) {
                shared = TESK_ECO_CONNECT::get_iterms_sharing_tlp(t);
                if (shared.size() >= 2) break;
            }
        if (shared.size() >= 2) break;
    }
    ASSERT_GE(shared.size(), 2u) << "crc32 has a block input pin with two sinks";
    const std::string text = shared[0]->get_my_node()->get_string_hpath() + ":" +
                             shared[0]->get_wysiwyg_port_name() + "[" + std::to_string(shared[0]->get_port_index()) + "]";
    ASSERT_EQ(TESK_ECO_TRANSLATOR::get_iterm_by_name(text), shared[0]) << text;

    // Another iterm of the port read-only: nothing changes.
    CDB_ATOM_MUTATOR::set_bit(shared[1]->get_my_node(), CDB_BIT_DONT_TOUCH, true);
    std::string before = saved();
    HOST::journal_clear();
    EXPECT_EQ(answer({"disconnect_tlp", text, "keep_routing"}), "0");
    EXPECT_TRUE(edits().empty());
    EXPECT_EQ(saved(), before);
    CDB_ATOM_MUTATOR::set_bit(shared[1]->get_my_node(), CDB_BIT_DONT_TOUCH, false);

    // The flag word on disconnect does the same as the word disconnect_tlp.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"disconnect_tlp", text, "keep_routing"},
                                                  std::vector<std::string>{"disconnect", text, "disconnect_tlp,keep_routing"}}) {
        SCOPED_TRACE(words[0]);
        before = saved();
        HOST::journal_clear();
        EXPECT_EQ(answer(words), "1");
        std::vector<std::string> expected;
        for (CDB_ATOM_ITERM* t : shared) expected.push_back("VCM::disconnect(" + port(t) + ", false)");
        EXPECT_EQ(edits(), expected);
        for (CDB_ATOM_ITERM* t : shared) EXPECT_FALSE(t->has_source());
        EXPECT_EQ(answer({"undo"}), "1");
        EXPECT_EQ(saved(), before);
    }
}

} // namespace

namespace {

// A partition p (a black box with a child netlist) between a and q, and a
// cell top_l of the top-level netlist.
void partitioned(B& b)
{
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_BLACKBOX* p = b.box("p", {"i"}, {"o"});
    B::connect(a, B::box_in(p, "i"));
    B c = b.child(p);
    CDB_ATOM_LCELL_COMB* inner = c.lut("inner", CDB_LUTMASK::buffer(), {c.box_input("i")});
    B::connect(c.out(inner), c.box_output("o"));
    b.output("q", B::box_out(p, "o"));
    b.lut("top_l", CDB_LUTMASK::buffer(), {a});
}

// Outside the tap flow's connection pass no connection crosses a partition
// boundary.
TEST_F(EcoConnect, AConnectionAcrossPartitionsIsRefused)
{
    load_small(DEV_FAMILY_GORSEL, "routed", partitioned);
    CDB_ATOM_NODE* inner = nullptr;
    for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (a->get_string_hpath().size() >= 5 && a->get_string_hpath().compare(a->get_string_hpath().size() - 5, 5, "inner") == 0)
            inner = a;
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->get_parent_netlist(), atom("top_l")->get_parent_netlist());
    const std::string before = saved();
    HOST::journal_clear();
    EXPECT_EQ(answer({"connect", inner->get_string_hpath(), name("top_l") + ":dataa"}), "0");
    EXPECT_TRUE(TEST::debug_has("Unable to create connection across different partitions: " +
                                std::to_string(inner->get_id()) + " " + std::to_string(atom("top_l")->get_id())));
    EXPECT_TRUE(edits().empty());
    EXPECT_EQ(saved(), before);
}

} // namespace
