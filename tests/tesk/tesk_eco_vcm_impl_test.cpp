// The change-engine wrapper: its engine state from the snapshot stage, the
// restores that keep names and change rows in step, the questions asked
// before a commit (unconnected and unplaced modified atoms, with
// tepi-marked registers left out of the deferral only) and the
// logic-element check by sub-location.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cdb_atom_mutator.h"
#include "dygr_die_info.h"
#include "h/tesk_eco_reports.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using TESK_TEST::ECO_VCM_TEST;
using IMPL = TESK_ECO_VCM_IMPL;
using RPT = TESK_ECO_RPT;

// Drives the change-engine wrapper directly and judges it by the host journal, the captured debug
// lines, the report rows and the state of the netlist. A test loads the small design first and
// then takes the wrapper with IMPL::get(), which makes one on demand and hands back the same one
// until IMPL::destroy(). Since the journal keeps growing, it is cleared just ahead of a step whose
// calls are compared exactly. The logic-element tests at the end need no wrapper: they go through
// static TESK_ECO_VCM calls and place atoms with the mutator.
class EcoWrapper : public ECO_VCM_TEST {
protected:
    void TearDown() override
    {
        // The report switch is set through a static call and is no member of the fixture, so it is
        // turned off here and cannot carry over into the next test.
        RPT::report_ecos(false);
        ECO_VCM_TEST::TearDown();
    }
    static CDB_ATOM_NODE* atom(const std::string& name) { return T_ENV::atom(name); }
    // The small design placed by the host's placer.
    void load_small_placed(DEV_FAMILY_ENUM family = DEV_FAMILY_GORSEL, const T_ENV::BUILD& build = T_ENV::small_design)
    {
        load_small(family, "routed", build);
        // Placement needs both the netlist and the current device, so it can only follow the load
        // above.
        const HOST::PLACER_RESULT placed =
            HOST::place_design(netlist(), *DMGR_UTILITY::get_current_device()->get_die_info());
        // A fatal assertion leaves only this helper, not the test that called it; callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(placed.ok) << placed.error;
        // Tests that count engine calls right after loading rely on this clear; without it the
        // calls of load and placement could be counted too.
        HOST::journal_clear();
    }
    static size_t rows(const char* table) { return RPT::get_rows(table).size(); }
};

TEST_F(EcoWrapper, TheEngineStateFollowsTheSnapshotStage)
{
    load_small();
    const struct {
        const char* snapshot;
        int state;
        const char* mode;
    } cases[] = {
        {"synthesized", 0, "PLACED"}, {"early_placed", 0, "PLACED"}, {"placed", 0, "PLACED"},
        {"routed", 1, "ROUTED"},      {"retimed", 1, "ROUTED"},      {"final", 1, "ROUTED"},
    };
    // The snapshot name is read when the wrapper is made, so each round sets the name, destroys
    // the old wrapper and only then asks for a new one. With "retimed", for instance, the journal
    // must hold VCM::create(1, true) and the debug line must say ROUTED.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.snapshot);
        YHD_ROOT::get()->get_design("")->set_snapshot_name(c.snapshot);
        IMPL::destroy();
        HOST::journal_clear();
        IMPL* impl = IMPL::get();
        EXPECT_EQ(IMPL::get(), impl) << "one wrapper";
        // The exact one-element list also proves that the second get() above made no further
        // engine.
        EXPECT_EQ(HOST::journal_filtered({"VCM::create"}),
                  std::vector<std::string>{"VCM::create(" + std::to_string(c.state) + ", true)"});
        EXPECT_TRUE(TEST::debug_has(std::string("Creating VCM using VCM_STATE::") + c.mode + "... (ss=" + c.snapshot + ")"));
        EXPECT_EQ(impl->m_env, FITCC_ENV::s_env);
        ASSERT_NE(impl->m_amu, nullptr);
        EXPECT_EQ(impl->m_amu->get_algorithm(), 9);
        // A new wrapper starts with no checkpoints, whatever the destroyed one had recorded.
        EXPECT_TRUE(impl->m_checkpoints.empty());
        EXPECT_FALSE(impl->m_implement_args.aggressive_routability);
    }
}

// A report row carries the serial of the engine that was live when it was added. A restore
// withdraws rows of its own engine added after the checkpoint and leaves the others, while the
// translator's name map is brought back in line with the netlist.
TEST_F(EcoWrapper, ARestoreBringsNamesBackAndWithdrawsLaterRowsOfItsEngine)
{
    load_small();
    IMPL* impl = IMPL::get();
    const uint64_t first_engine = impl->get_serial();
    // Added before the checkpoint is taken, so this row has to survive the restore; the Delete row
    // further down comes after it and has to go.
    RPT::add_to_tables(RPT::create_eco_atom_data("Create", "kept_from_before", "LUT"));
    const uint64_t id = impl->get_checkpoint_id();
    CDB_ATOM_NODE* l = atom("l");
    ASSERT_NE(l, nullptr);
    impl->delete_node(l);
    RPT::add_to_tables(RPT::create_eco_atom_data("Delete", "l", "LUT"));
    // The name disappears with the deletion itself, without waiting for a commit.
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name("l"), nullptr);
    const std::string table = RPT::get_formats().at(0).name;
    ASSERT_EQ(rows(table.c_str()), 2u);

    impl->restore_checkpoint(id);
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name("l"), l) << "the restored atom has its name again";
    const std::vector<RPT::ACCUMULATED_ROW> left = RPT::get_rows(table);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(std::find(left[0].cells.begin(), left[0].cells.end(), "kept_from_before"), left[0].cells.end());
    // The position is optional, so its presence is asserted before the engine serial is read from
    // it.
    ASSERT_TRUE(left[0].position.has_value());
    EXPECT_EQ(left[0].position->engine, first_engine);

    // Rows of an earlier engine stay whatever the new engine restores.
    IMPL::destroy();
    impl = IMPL::get();
    // The serial is what tells rows of two engines apart, so a new wrapper must not reuse the old
    // one.
    EXPECT_NE(impl->get_serial(), first_engine);
    const uint64_t early = impl->get_checkpoint_id();
    impl->restore_checkpoint(early);
    EXPECT_EQ(rows(table.c_str()), 1u);
    // An atom that a restore takes away again loses its name.
    const uint64_t before_delete = impl->get_checkpoint_id();
    // Three states follow one another: l present, l deleted, l added again. Going back to the
    // middle one must drop the name, and going back from there to the first must return it, so an
    // older checkpoint stays usable after a restore to a later one.
    impl->delete_node(l);
    const uint64_t deleted = impl->get_checkpoint_id();
    ASSERT_TRUE(impl->add_node(l));
    // The test registers the name itself after add_node, so that the restore has a name to remove.
    TESK_ECO_TRANSLATOR::associate_names_to_atom(l);
    ASSERT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name("l"), l);
    impl->restore_checkpoint(deleted);
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name("l"), nullptr);
    impl->restore_checkpoint(before_delete);
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name("l"), l);
}

TEST_F(EcoWrapper, UnplacedAndUnconnectedModifiedAtoms)
{
    ASSERT_NO_FATAL_FAILURE(load_small_placed());
    IMPL* impl = IMPL::get();
    CDB_ATOM_NODE* l = atom("l");
    CDB_ATOM_NODE* r = atom("r");
    EXPECT_TRUE(TESK_ECO_VCM::get_unplaced_atoms().empty());
    EXPECT_TRUE(TESK_ECO_VCM::get_unconnected_atoms().empty());

    // Only modified atoms count: l loses its input; q~obuf, the output
    // buffer that r drives, is not modified.
    impl->disconnect_iterm(l->get_input_term_by_type(DB_IPORT_DATAA), true);
    EXPECT_EQ(TESK_ECO_VCM::get_unconnected_atoms(), std::vector<CDB_ATOM_NODE*>{l});

    // From here r is modified and has no site, so both the full query and the local one list it.
    ASSERT_TRUE(impl->move_node(r, VCM::UNPLACED));
    EXPECT_EQ(TESK_ECO_VCM::get_unplaced_atoms(), std::vector<CDB_ATOM_NODE*>{r});
    EXPECT_EQ(TESK_ECO_VCM::get_unplaced_atoms_local(true), std::vector<CDB_ATOM_NODE*>{r});
    // A register meant for a pipeline-register site does not defer
    // legalisation, but the commit still sees it unplaced.
    ASSERT_TRUE(impl->m_vcm->set_atom_parameter(r, CGA_ENUM_DATA_ENUM{71}, int32_t{DEV_PHYS_IMPL_TEPI}));
    EXPECT_EQ(TESK_ECO_VCM::get_unplaced_atoms(), std::vector<CDB_ATOM_NODE*>{r});
    EXPECT_TRUE(TESK_ECO_VCM::get_unplaced_atoms_local(true).empty());

    HOST::journal_clear();
    // Legalisation goes ahead although r is unplaced, because its mark takes it out of the
    // deferral. The missing input of l is merely reported in a debug line and stops nothing.
    impl->legalize(nullptr);
    EXPECT_TRUE(TEST::debug_has("ECO modified but did not connect node l"));
    EXPECT_FALSE(HOST::journal_filtered({"VCM::implement"}).empty()) << "not deferred";
}

TEST_F(EcoWrapper, ConnectDisconnectsOnlyAnotherDriver)
{
    ASSERT_NO_FATAL_FAILURE(load_small_placed());
    IMPL* impl = IMPL::get();
    CDB_ATOM_NODE* r = atom("r");
    CDB_ATOM_ITERM* d = r->get_input_term_by_type(DB_IPORT_D);
    CDB_ATOM_OTERM* from_l = d->get_source(CDB_TRAVERSE::FLATTEN);
    // The driver of l's own input serves as the second driver, so no new atom is needed.
    CDB_ATOM_OTERM* from_a = atom("l")->get_input_term_by_type(DB_IPORT_DATAA)->get_source(CDB_TRAVERSE::FLATTEN);
    ASSERT_NE(from_l, nullptr);
    ASSERT_NE(from_a, nullptr);
    const std::vector<std::string> calls = {"VCM::disconnect", "VCM::connect"};
    // The pin already has this driver, so nothing is disconnected and the journal holds a single
    // call.
    EXPECT_TRUE(impl->connect_iterm(d, from_l, true, false, false));
    EXPECT_EQ(HOST::journal_filtered(calls).size(), 1u) << "already driven: connect only";
    HOST::journal_clear();
    EXPECT_TRUE(impl->connect_iterm(d, from_a, false, false, false));
    const std::vector<std::string> j = HOST::journal_filtered(calls);
    ASSERT_EQ(j.size(), 2u);
    // The 16 characters compared include the opening parenthesis, so a longer call name beginning
    // the same way would not match. The disconnect has to come first, while the old driver is
    // still attached.
    EXPECT_EQ(j[0].compare(0, 16, "VCM::disconnect("), 0) << j[0];
    EXPECT_NE(j[0].find(", false)"), std::string::npos) << "the routing is kept: " << j[0];
    EXPECT_EQ(d->get_source(CDB_TRAVERSE::FLATTEN), from_a);
}

// The small design with a second register r2 on l.
void two_registers(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    // Both registers share data and clock, so the cases of the logic-element check differ in
    // sub-locations alone.
    b.output("q", b.out(b.reg("r", b.out(l), b.out(clk))));
    b.output("q2", b.out(b.reg("r2", b.out(l), b.out(clk))));
}

// The remainder by six picks the place inside a logic element: 0 is LUT 0, 1 and 2 are registers 0
// and 1, 3 is LUT 1, 4 and 5 are registers 2 and 3. Thus 7 and 13 both leave 1 and clash, while 10
// and 11 leave 4 and 5 and do not.
TEST_F(EcoWrapper, CheckAleReadsTheSubLocationModuloSix)
{
    ASSERT_NO_FATAL_FAILURE(load_small_placed(DEV_FAMILY_GORSEL, two_registers));
    CDB_ATOM_NODE* l = atom("l");
    CDB_ATOM_NODE* r = atom("r");
    CDB_ATOM_NODE* r2 = atom("r2");
    ASSERT_NE(r2, nullptr);
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_PLACE_BLOCK* at = die->get_place_info()->get_place_block(l->get_location_index());
    ASSERT_NE(at, nullptr);
    // Writes the location through the mutator, not the engine, which allows illegal arrangements.
    // Every atom lands in the block where l was first placed, so only the sub-location varies.
    auto put = [&](CDB_ATOM_NODE* a, int subloc) {
        CDB_ATOM_MUTATOR::set_location(a, a->get_location_element(),
                                       die->get_place_info()->get_gid(0, at->get_x(), at->get_y(), subloc));
    };
    struct CASE {
        const char* what;
        int lut_at, reg_at, reg2_at; // sub-locations
        bool legal;
        const char* check;           // the engine's journaled verdict
    };
    // The second number of the verdict is -1 when legal. In the clashes shown it is 1, 2 and 4 for
    // registers 0, 1 and 2, that is 1 shifted left by the register number.
    const CASE cases[] = {
        {"LUT 0 and registers 0 and 1", 6, 7, 8, true, "LALE_ENGINE::check(true, -1)"},
        {"7 and 13 are both register 0", 6, 7, 13, false, "LALE_ENGINE::check(false, 1)"},
        {"9 is LUT 1, 10 and 11 registers 2 and 3", 9, 10, 11, true, "LALE_ENGINE::check(true, -1)"},
        {"8 and 14 are both register 1", 9, 8, 14, false, "LALE_ENGINE::check(false, 2)"},
        {"16 and 4 are both register 2", 9, 16, 4, false, "LALE_ENGINE::check(false, 4)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        put(l, c.lut_at);
        put(r, c.reg_at);
        put(r2, c.reg2_at);
        HOST::journal_clear();
        EXPECT_EQ(TESK_ECO_VCM::check_ale({l, r, r2}), c.legal);
        EXPECT_EQ(HOST::journal_filtered({"LALE_ENGINE::check"}), std::vector<std::string>{c.check});
    }
    // An unplaced atom is an internal error.
    CDB_ATOM_MUTATOR::set_location(r, r->get_location_element(), VCM::UNPLACED);
    // In the tests an internal error arrives as an exception whose text is the failed condition;
    // reaching ADD_FAILURE means that the unplaced atom was let through.
    try {
        TESK_ECO_VCM::check_ale({r});
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "gid != DEV_ILLEGAL_GLOBAL_ID");
    }
}

TEST_F(EcoWrapper, CheckAleOnAFamilyWithoutTheRuleAnswersLegal)
{
    ASSERT_NO_FATAL_FAILURE(load_small_placed(DEV_FAMILY_VINTREL));
    EXPECT_TRUE(TESK_ECO_VCM::check_ale({atom("l"), atom("r")}));
    // The answer comes without asking the engine; the journal was last cleared at the end of
    // loading.
    EXPECT_TRUE(HOST::journal_filtered({"LALE_ENGINE::check"}).empty());
    EXPECT_TRUE(TEST::debug_has("check_ale: no logic-element rule for family 15"));
}

} // namespace
