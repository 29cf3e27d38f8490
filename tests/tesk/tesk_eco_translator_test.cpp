// The ECO name translator on a small design with two partitions: names to
// nodes, input terms and output terms (each expected object given by its
// atom id and term), term descriptors, the maps kept right as atoms come
// and go, and the posting of errors and messages through post_message.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_msgs.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;
using TR = TESK_ECO_TRANSLATOR;

// Pins a and clk; a register reg1 and a register named like a bus bit,
// q[3]; a RAM mem1 with the bus input portadatain; a LUT whose name holds
// a colon, x:y; a LUT sum whose first output has a name of its own, sum_out,
// and whose carry output is named bus/out (a slash in the name); two
// partitions p1 and p2 with a register and a LUT inside.
void design(B& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* reg1 = b.reg("reg1", b.out(a), b.out(clk));
    b.reg("q[3]", b.out(reg1), b.out(clk));
    b.atom("ram", "mem1");
    b.lut("x:y", CDB_LUTMASK::buffer(), {b.out(reg1)});
    CDB_ATOM_LCELL_COMB* sum = b.lut("sum", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_MUTATOR::set_oterm_name(sum->get_output_term_by_type(DB_OPORT_COMBOUT), b.names().use(nullptr, "sum_out"));
    CDB_ATOM_MUTATOR::set_oterm_name(sum->get_output_term_by_type(DB_OPORT_COUT), b.names().use(nullptr, "bus/out"));

    CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i"}, {"o"});
    B in1 = b.child(p1);
    CDB_ATOM_FF* inner = in1.reg("inner", in1.box_input("i"));
    B::connect(B::out(inner), in1.box_output("o"));
    B::connect(B::out(reg1), B::box_in(p1, "i"));

    CDB_ATOM_BLACKBOX* p2 = b.box("p2", {"i"}, {});
    B in2 = b.child(p2);
    in2.lut("inner2", CDB_LUTMASK::buffer(), {in2.box_input("i")});
    B::connect(B::box_out(p1, "o"), B::box_in(p2, "i"));
}

class Translator : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        HOST::ktcl_create_interpreter();
    }
    void TearDown() override
    {
        if (TR::has_maps()) TR::destroy();
        m_t.reset();
        HOST::ktcl_delete_interpreter();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    void make(const T_ENV::BUILD& build = design)
    {
        m_t.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_GORSEL), build));
    }
    static CDB_ATOM_NODE* atom(const std::string& name)
    {
        CDB_ATOM_NODE* a = T_ENV::atom(name);
        if (!a) ADD_FAILURE() << "the design has no atom " << name;
        return a;
    }
    static CDB_ATOM_ITERM* in(const std::string& node, DB_INPUT_PORT_TYPE type, uint16_t index = 0)
    {
        CDB_ATOM_NODE* a = atom(node);
        return a ? a->get_input_term_by_type(type, index) : nullptr;
    }
    static CDB_ATOM_OTERM* out(const std::string& node, DB_OUTPUT_PORT_TYPE type, uint16_t index = 0)
    {
        CDB_ATOM_NODE* a = atom(node);
        return a ? a->get_output_term_by_type(type, index) : nullptr;
    }
    static CDB_ATOM_NETLIST& netlist() { return *FITCC_ENV::s_env->get_atom_netlist(); }

    std::unique_ptr<T_ENV> m_t;
};

uint32_t id_of(const CDB_ATOM_NODE* a) { return a ? a->get_id() : 0; }

} // namespace

TEST_F(Translator, InputTermsByNodeAndPortText)
{
    make();
    TR::init();
    struct CASE {
        const char* text;
        const char* node;           // null: no term
        DB_INPUT_PORT_TYPE type;
        uint16_t index;
        const char* debug;          // a debug line the lookup writes
    };
    const CASE cases[] = {
        {"reg1:d", "reg1", DB_IPORT_D, 0, "get_iterm_by_name( reg1, d )"},
        {"reg1/d", "reg1", DB_IPORT_D, 0, "get_iterm_by_name( reg1, d )"},
        {"reg1:D", "reg1", DB_IPORT_D, 0, nullptr},
        {"reg1", "reg1", DB_IPORT_D, 0, "get_iterm_by_name( reg1,  )"},
        {"q[3]", "q[3]", DB_IPORT_D, 0, nullptr},
        {"q[3]:clk", "q[3]", DB_IPORT_CLK, 0, nullptr},
        {"mem1/portadatain[3]", "mem1", DB_IPORT_PORTADATAIN, 3, "get_iterm_by_name( mem1, portadatain[3] )"},
        {"mem1/PortADataIn[3]", "mem1", DB_IPORT_PORTADATAIN, 3, nullptr},
        {"mem1/portadatain", "mem1", DB_IPORT_PORTADATAIN, 0, nullptr},
        {"x:y:dataa", "x:y", DB_IPORT_DATAA, 0, "get_iterm_by_name( x:y, dataa )"},
        {"a~ibuf", "a~ibuf", DB_IPORT_I, 0, nullptr},
        {"p1|inner:d", "p1|inner", DB_IPORT_D, 0, nullptr},
        {"p2|inner2/dataa", "p2|inner2", DB_IPORT_DATAA, 0, nullptr},
        // Not found.
        {"x:y:z", nullptr, DB_IPORT_D, 0, "Cannot find port \"z\" in node x:y"},
        // The split falls on the last colon after which a port name follows.
        {"x:y", nullptr, DB_IPORT_D, 0, "Failed to find node: x"},
        // A node with several inputs and no port named.
        {"sum", nullptr, DB_IPORT_D, 0, "Cannot find port \"\" in node sum"},
        {"mem1/portadatain[40]", nullptr, DB_IPORT_D, 0, "Cannot find port \"portadatain[40]\" in node mem1"},
        {"mem1/portadatain[99999999999]", nullptr, DB_IPORT_D, 0, nullptr},
        {"reg1/d.q", nullptr, DB_IPORT_D, 0, "Failed to find node: reg1/d.q"},
        {"nothing:d", nullptr, DB_IPORT_D, 0, "Failed to find node: nothing"},
        {"inner:d", nullptr, DB_IPORT_D, 0, "Failed to find node: inner"},
    };
    for (const CASE& c : cases) {
        CDB_ATOM_ITERM* got = TR::get_iterm_by_name(c.text);
        if (c.node == nullptr) {
            EXPECT_EQ(got, nullptr) << c.text << " gave " << TR::get_iterm_descriptor(got);
        } else {
            CDB_ATOM_ITERM* want = in(c.node, c.type, c.index);
            ASSERT_NE(want, nullptr) << c.text;
            EXPECT_EQ(got, want) << c.text << " gave " << TR::get_iterm_descriptor(got);
            if (got) {
                EXPECT_EQ(got->get_my_node()->get_id(), id_of(atom(c.node))) << c.text;
            }
        }
        if (c.debug) {
            EXPECT_TRUE(TEST::debug_has(c.debug)) << c.text << ": no debug line " << c.debug;
        }
    }
}

TEST_F(Translator, NodesAndOutputTermsByName)
{
    make();
    TR::init();
    const struct {
        const char* text;
        const char* node; // null: none
    } nodes[] = {
        {"reg1", "reg1"}, {"q[3]", "q[3]"}, {"x:y", "x:y"}, {"p1|inner", "p1|inner"},
        {"p2|inner2", "p2|inner2"}, {"|reg1", "reg1"},
        // The boundary port of partition p1 is entered by the second walk.
        {"p1|i", "p1|i"},
        {"nothing", nullptr}, {"inner", nullptr}, {"reg1/q", nullptr}, {"", nullptr},
        // A partition's box stands for hierarchy and has no entry.
        {"p1", nullptr},
    };
    for (const auto& c : nodes) {
        CDB_ATOM_NODE* got = TR::get_node_by_name(c.text);
        if (c.node) {
            ASSERT_NE(got, nullptr) << c.text;
            EXPECT_EQ(got->get_id(), id_of(atom(c.node))) << c.text;
        } else {
            EXPECT_EQ(got, nullptr) << c.text;
        }
    }

    const struct {
        const char* text;
        const char* node; // null: none
        DB_OUTPUT_PORT_TYPE type;
    } oterms[] = {
        {"reg1", "reg1", DB_OPORT_Q},
        {"reg1/q", "reg1", DB_OPORT_Q},        // names nothing: the text before the slash
        {"reg1/anything", "reg1", DB_OPORT_Q}, // what follows the slash is not read
        {"sum_out", "sum", DB_OPORT_COMBOUT},
        {"sum_out/combout", "sum", DB_OPORT_COMBOUT},
        {"bus/out", "sum", DB_OPORT_COUT},     // a name with a slash is found whole
        // The node's own name goes to its first output without a name of its own.
        {"sum", "sum", DB_OPORT_SUMOUT},
        {"p1|inner", "p1|inner", DB_OPORT_Q},
        {"p1|inner/q", "p1|inner", DB_OPORT_Q},
        {"bus/out/z", nullptr, DB_OPORT_Q},     // "bus" names nothing
        {"nothing/q", nullptr, DB_OPORT_Q},
        {"nothing", nullptr, DB_OPORT_Q},
        // Boundary ports enter no output term.
        {"p1|i", nullptr, DB_OPORT_Q},
    };
    for (const auto& c : oterms) {
        CDB_ATOM_OTERM* got = TR::get_oterm_by_name(c.text);
        if (c.node) {
            CDB_ATOM_OTERM* want = out(c.node, c.type);
            ASSERT_NE(want, nullptr) << c.text;
            EXPECT_EQ(got, want) << c.text << " gave " << TR::get_oterm_descriptor(got);
            if (got) {
                EXPECT_EQ(got->get_my_node()->get_id(), id_of(atom(c.node))) << c.text;
            }
        } else {
            EXPECT_EQ(got, nullptr) << c.text << " gave " << TR::get_oterm_descriptor(got);
        }
    }
}

TEST_F(Translator, InitCountsTheNamesOfBothMapsOnce)
{
    make();
    TR::init();
    std::set<HDB_INSTANCE_NAME*> node_names, oterm_names;
    for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        if (a->is_box()) continue;
        node_names.insert(a->get_instance_name());
        if (a->is_hier_port()) continue;
        for (CDB_ATOM_OTERM* o : a->oterms()) oterm_names.insert(o->get_instance_name());
    }
    EXPECT_EQ(TR::node_name_count(), node_names.size());
    EXPECT_EQ(TR::oterm_name_count(), oterm_names.size());
    // The first walk's line counts no boundary port yet (p1 has two, p2 one).
    const std::string line = "Design has " + std::to_string(node_names.size() - 3) + " nodes and " +
                             std::to_string(oterm_names.size()) + " oterms with names";
    EXPECT_TRUE(TEST::debug_has(line)) << line;
    // init again replaces the maps by equal ones.
    TR::init();
    EXPECT_EQ(TR::node_name_count(), node_names.size());
}

TEST_F(Translator, DescriptorsNameTheNodePortAndIndex)
{
    make();
    TR::init();
    EXPECT_EQ(TR::get_iterm_descriptor(in("reg1", DB_IPORT_D)), "reg1/d[0]");
    EXPECT_EQ(TR::get_iterm_descriptor(in("mem1", DB_IPORT_PORTADATAIN, 3)), "mem1/portadatain[3]");
    EXPECT_EQ(TR::get_iterm_descriptor(in("p1|inner", DB_IPORT_CLK)), "p1|inner/clk[0]");
    EXPECT_EQ(TR::get_iterm_descriptor(in("q[3]", DB_IPORT_D)), "q[3]/d[0]");
    // An output term is named by its own instance name.
    EXPECT_EQ(TR::get_oterm_descriptor(out("sum", DB_OPORT_COMBOUT)), "sum_out/combout[0]");
    EXPECT_EQ(TR::get_oterm_descriptor(out("reg1", DB_OPORT_Q)), "reg1/q[0]");
    EXPECT_EQ(TR::get_iterm_descriptor(nullptr), "nullptr");
    EXPECT_EQ(TR::get_oterm_descriptor(nullptr), "nullptr");
}

// ---------------------------------------------------------------------------
// The maps as atoms come and go.

TEST_F(Translator, AnAtomDeletedAfterItsLookupResolvesToNull)
{
    make();
    TR::init();
    CDB_ATOM_NODE* reg1 = TR::get_node_by_name("reg1");
    ASSERT_NE(reg1, nullptr);
    CDB_ATOM_NODE* inner = TR::get_node_by_name("p1|inner");
    ASSERT_NE(inner, nullptr);
    // Deleted without telling the translator: the entries hold ids, so the
    // names now find nothing rather than a deleted atom.
    netlist().delete_node(reg1);
    inner->get_parent_netlist()->delete_node(inner);
    EXPECT_EQ(TR::get_node_by_name("reg1"), nullptr);
    EXPECT_EQ(TR::get_oterm_by_name("reg1"), nullptr);
    EXPECT_EQ(TR::get_oterm_by_name("reg1/q"), nullptr);
    EXPECT_EQ(TR::get_iterm_by_name("reg1:d"), nullptr);
    EXPECT_TRUE(TEST::debug_has("Failed to find node: reg1"));
    EXPECT_EQ(TR::get_node_by_name("p1|inner"), nullptr);
    EXPECT_EQ(TR::get_oterm_by_name("p1|inner"), nullptr);
    // Others are untouched.
    EXPECT_EQ(id_of(TR::get_node_by_name("q[3]")), id_of(atom("q[3]")));
}

TEST_F(Translator, ACreatedAtomIsFoundOnceAssociatedAndNotAfterDisassociation)
{
    make();
    TR::init();
    CDB_ATOM_NETLIST& n = netlist();
    CDB_ATOM_NODE* created = CDB_ATOM_FACTORY::create_node("ff", true);
    CDB_ATOM_MUTATOR::set_name(created, n.get_namespace()->use(nullptr, "eco_new"));
    CDB_ATOM_MUTATOR::add_atom(&n, created);
    EXPECT_EQ(TR::get_node_by_name("eco_new"), nullptr);
    TR::associate_names_to_atom(created);
    EXPECT_EQ(TR::get_node_by_name("eco_new"), created);
    EXPECT_EQ(TR::get_oterm_by_name("eco_new"), created->get_output_term_by_type(DB_OPORT_Q));
    EXPECT_EQ(TR::get_iterm_by_name("eco_new"), created->get_input_term_by_type(DB_IPORT_D));
    TR::disassociate_names_for_atom(created);
    EXPECT_EQ(TR::get_node_by_name("eco_new"), nullptr);
    EXPECT_EQ(TR::get_oterm_by_name("eco_new"), nullptr);
}

TEST_F(Translator, DeletingAPortThatSharesANodesNameKeepsTheNodeFindable)
{
    make([](B& b) {
        CDB_ATOM_NODE* a = b.input("a");
        b.lut("shared", CDB_LUTMASK::buffer(), {b.out(a)});
        b.atom("io_pad_in", "shared");
    });
    CDB_ATOM_NODE* lut = nullptr;
    CDB_ATOM_NODE* pad = nullptr;
    for (CDB_ATOM_NODE* x : netlist().nodes(CDB_TRAVERSE::LOCAL))
        if (x->get_string_hpath() == "shared") (x->is_port() ? pad : lut) = x;
    ASSERT_TRUE(lut && pad);
    ASSERT_EQ(lut->get_instance_name(), pad->get_instance_name());
    TR::init();
    // The node came first and keeps the name; the port walk says so.
    EXPECT_EQ(TR::get_node_by_name("shared"), lut);
    EXPECT_EQ(TR::get_oterm_by_name("shared"), lut->get_output_term_by_type(DB_OPORT_COMBOUT));
    const std::string shared = "Name shared between node " + std::to_string(lut->get_id()) + " and port " +
                               std::to_string(pad->get_id()) + " (shared)";
    EXPECT_TRUE(TEST::debug_has(shared)) << shared;

    TR::disassociate_names_for_atom(pad);
    netlist().delete_node(pad);
    EXPECT_EQ(TR::get_node_by_name("shared"), lut);
    EXPECT_EQ(TR::get_oterm_by_name("shared"), lut->get_output_term_by_type(DB_OPORT_COMBOUT));
    // Deleting the node itself does remove its entries.
    TR::disassociate_names_for_atom(lut);
    EXPECT_EQ(TR::get_node_by_name("shared"), nullptr);
    EXPECT_EQ(TR::get_oterm_by_name("shared"), nullptr);
}

TEST_F(Translator, ABoundaryPortWhoseNameAnotherAtomHoldsIsAnInternalError)
{
    // Inside p the LUT is named p|i, the name of the partition's input port.
    make([](B& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_BLACKBOX* p = b.box("p", {"i"}, {});
        B::connect(B::out(a), B::box_in(p, "i"));
        B inner = b.child(p);
        inner.lut("i", CDB_LUTMASK::buffer(), {inner.box_input("i")});
    });
    try {
        TR::init();
        FAIL() << "init accepted two atoms with one instance name";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "!l_name_lookup->m_nodes_by_iname.exists( node->get_instance_name() )");
        EXPECT_EQ(e.tag, "TESK");
    }
}

TEST_F(Translator, LookupsWithoutMapsAreInternalErrors)
{
    make();
    for (auto call : {+[] { TR::get_node_by_name("reg1"); }, +[] { TR::get_oterm_by_name("reg1"); },
                      +[] { TR::get_iterm_by_name("reg1:d"); }, +[] { TR::destroy(); }}) {
        try {
            call();
            ADD_FAILURE() << "a lookup without maps went through";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "l_name_lookup");
        }
    }
    m_t.reset();
    try {
        TR::init();
        ADD_FAILURE() << "init without a fitter environment went through";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "env");
    }
}

// ---------------------------------------------------------------------------
// Posting.

TEST_F(Translator, PostedTextReachesPostMessageAsOneLiteralWord)
{
    Tcl_Interp* interp = ktcl_get_interpreter();
    ASSERT_EQ(Tcl_Eval(interp, "set ::v 7; set ::ran 0; rename exec __exec; proc exec args { set ::ran 1 }; "
                               "proc x args { set ::ran 1 }"),
              TCL_OK);
    Tcl_SetObjResult(interp, Tcl_NewStringObj("kept", -1));
    HOST::journal_clear();
    const std::string name = "top|d[3] [exec x] $v \\ \"q\" {";
    TR::post_error("ECO: Node %s not found", name.c_str());
    const std::string text = "ECO: Node " + name + " not found";
    EXPECT_EQ(HOST::journal_filtered({"post_message", "ktcl_tcl_eval"}),
              std::vector<std::string>{"post_message(error, " + text + ")"});
    ASSERT_EQ(HOST::ktcl_posted_messages().size(), 1U);
    EXPECT_EQ(HOST::ktcl_posted_messages()[0].text, text);
    EXPECT_EQ(HOST::ktcl_posted_messages()[0].type, "error");
    EXPECT_STREQ(Tcl_GetVar(interp, "::ran", TCL_GLOBAL_ONLY), "0");
    // The caller's result survives the posting.
    EXPECT_STREQ(Tcl_GetStringResult(interp), "kept");
    // Printed and recorded like a posted message.
    ASSERT_FALSE(HOST::msg_captured().empty());
    EXPECT_EQ(HOST::msg_captured().back().line, "Error: " + text);
}

TEST_F(Translator, LongTextsArriveCutTo4095Characters)
{
    const std::string long_text(5000, 'n');
    TR::post_message("info", "%s", long_text.c_str());
    TR::post_error("%s!", long_text.c_str());
    const auto posted = HOST::ktcl_posted_messages();
    ASSERT_EQ(posted.size(), 2U);
    EXPECT_EQ(posted[0].text, std::string(4095, 'n'));
    EXPECT_EQ(posted[1].text, std::string(4095, 'n'));
    EXPECT_EQ(posted[0].type, "info");
}

TEST_F(Translator, SuppressionIsReadAtTheFirstPostingOnly)
{
    // A null message reads nothing, so the setting given afterwards still
    // counts at the first real posting.
    TR::post_error(static_cast<MSG_POST*>(nullptr));
    cfg_set_on("tesk_eco_suppress_errors");
    TR::post_error(MSG_TESK::E::ECO_NODE_NOT_FOUND("r"));
    TR::post_error("ECO: %s", "first");
    TR::post_message("info", "%s", "a note");
    cfg_set_off("tesk_eco_suppress_errors");
    TR::post_error("ECO: %s", "second");
    const auto captured = HOST::msg_captured();
    ASSERT_EQ(captured.size(), 4U);
    EXPECT_EQ(captured[0].type, MSG_POST_TYPE_WARNING);
    EXPECT_NE(captured[0].id, 0U);
    const auto posted = HOST::ktcl_posted_messages();
    ASSERT_EQ(posted.size(), 3U);
    EXPECT_EQ(posted[0].type, "warning");
    EXPECT_EQ(posted[1].type, "info");
    EXPECT_EQ(posted[2].type, "warning"); // the setting went off too late
    EXPECT_EQ(captured[3].type, MSG_POST_TYPE_WARNING);
}

TEST_F(Translator, TheRecompileSettingSuppressesToo)
{
    cfg_set_on("vell_eco_suppress_errors");
    TR::post_error("ECO: %s", "x");
    TR::post_error(MSG_TESK::E::ECO_NODE_NOT_FOUND("r"));
    ASSERT_EQ(HOST::ktcl_posted_messages().size(), 1U);
    EXPECT_EQ(HOST::ktcl_posted_messages()[0].type, "warning");
    ASSERT_EQ(HOST::msg_captured().size(), 2U);
    EXPECT_EQ(HOST::msg_captured()[1].type, MSG_POST_TYPE_WARNING);
}

TEST_F(Translator, ASettingTurnedOnAfterTheFirstPostingChangesNothing)
{
    TR::post_message("warning", "%s", "start");
    cfg_set_on("tesk_eco_suppress_errors");
    TR::post_error("ECO: %s", "x");
    TR::post_error(MSG_TESK::E::ECO_NODE_NOT_FOUND("r"));
    const auto posted = HOST::ktcl_posted_messages();
    ASSERT_EQ(posted.size(), 2U);
    EXPECT_EQ(posted[0].type, "warning");
    EXPECT_EQ(posted[1].type, "error");
    const auto captured = HOST::msg_captured();
    ASSERT_EQ(captured.size(), 3U);
    EXPECT_EQ(captured[1].type, MSG_POST_TYPE_ERROR);
    EXPECT_EQ(captured[2].type, MSG_POST_TYPE_ERROR);
}

TEST_F(Translator, PostingWithoutAnInterpreterIsAnInternalError)
{
    HOST::ktcl_delete_interpreter();
    try {
        TR::post_error("ECO: %s", "x");
        FAIL() << "posted without an interpreter";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "tcl_interp");
    }
}
