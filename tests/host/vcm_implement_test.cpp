// The change engine's implement step and location finding on a placed and
// routed design: each way an edit can break the design is caught with its
// status, a good move is routed legally, and asking for a location
// changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_atom_mutator.h"
#include "cdb_re_routing_sys.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "cut_tepi_util.h"
#include "lblk_lab.h"
#include "lchip_tepi_manager.h"
#include "place/place.h"
#include "place_db.h"
#include "route/route.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "vcm_change_engine_sys.h"

namespace {

// Each test builds its own fitted design here, so edits in one test cannot reach the next. The die
// is the exception: it is a plain pointer taken from the current device, and this struct never
// frees it.
struct FITTED {
    HOST::DESIGN_DATA design;
    CDB_RE_ROUTING routing;
    DYGR_DIE_INFO* die = nullptr;
    // Dereferences the design's netlist, so it may be called only after fit() has read the design
    // file.
    CDB_ATOM_NETLIST& netlist() { return *design.netlist; }
    const DYGR_PLACE_INFO& place() const { return *die->get_place_info(); }
    // Joins the design and its routing into one string, so a single comparison shows whether a
    // refused, trial or restored edit left a trace in either of them. An atom property that the
    // two JSON writers do not emit would not show up here.
    std::string saved() { return HOST::design_to_json(design).dump() + "\n" + HOST::routing_to_json(routing).dump(); }
};

// crc32, placed and routed on the medium part with pipeline-register sites.
void fit(FITTED& d)
{
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("crc32.json"), d.design, error)) << error;
    // The incremental router works on the current device.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL)));
    // The die comes from the current device, so this must follow create_device.
    d.die = DMGR_UTILITY::get_current_device()->get_die_info();
    const HOST::PLACER_RESULT placed = HOST::place_design(d.netlist(), *d.die);
    ASSERT_TRUE(placed.ok) << placed.error;
    const HOST::ROUTER_RESULT routed = HOST::route_design(d.netlist(), *d.die, d.routing);
    ASSERT_TRUE(routed.ok) << (routed.problems.empty() ? std::string() : routed.problems[0]);
}

// Gives the placed atoms of one site class in netlist order. Unplaced atoms are left out, so
// callers can look up the place block of each result without checking its location first.
std::vector<CDB_ATOM_NODE*> of_class(FITTED& d, LBLK_SITE_CLASS c)
{
    std::vector<CDB_ATOM_NODE*> v;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (LBLK_LAB::site_class(a) == c && a->get_location_index() != VCM::UNPLACED) v.push_back(a);
    return v;
}

// A free site for the atom in another LAB than its own, as close as the
// engine finds one; UNPLACED when there is none.
uint32_t free_site_elsewhere(FITTED& d, VCM& vcm, CDB_ATOM_NODE* atom, int min_distance)
{
    const DYGR_PLACE_BLOCK* at = d.place().get_place_block(atom->get_location_index());
    for (int r = min_distance; r < d.place().get_nx(); ++r)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy : {-r, r}) {
                // This only asks for a site. The atom has not moved when the function returns, so
                // the caller must still call set_location with the gid.
                const VCM_FIND_LOC_RESULT f = vcm.find_location_at_xy(atom, {at->get_x() + dx, at->get_y() + dy}, nullptr);
                if (f.status.first == VCM_FIND_LOC_STATUS::SUCCESS) return f.gid;
            }
    return VCM::UNPLACED;
}

// The blacklist of the shared die, taken back when the test ends.
struct BLACKLIST_EVERY_WIRE {
    DYGR_DIE_INFO* die;
    explicit BLACKLIST_EVERY_WIRE(DYGR_DIE_INFO* d) : die(d)
    {
        const uint32_t n = die->get_route_info()->get_num_elements();
        std::vector<uint32_t> gids;
        // Every element index from 0 to n - 1 goes in with its top bit set, so index 5 is passed
        // as 0x80000005.
        for (uint32_t i = 0; i < n; ++i) gids.push_back(i | 0x80000000u);
        die->get_blacklisting()->set_routing_blacklist(n, gids);
    }
    // Clears the whole blacklist and not just the entries added here, so entries set before this
    // object was built would be lost too. Being a destructor, it also runs when an ASSERT leaves
    // the scope early.
    ~BLACKLIST_EVERY_WIRE() { die->get_blacklisting()->clear(); }
};

// All the cases share one fitted design, as each one is undone through a checkpoint before the
// next starts. The good move comes last and uses the same engine, which also shows that the
// earlier failures left it usable.
TEST(VcmImplement, EachBrokenRuleGivesItsStatusAndAGoodMoveIsRoutedLegally)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    // The engine is given pointers into d, so d is declared first and is destroyed after it.
    VCM vcm(&d.netlist(), &d.routing, d.die);
    const std::vector<CDB_ATOM_NODE*> ffs = of_class(d, LBLK_SITE_CLASS::FF);
    const std::vector<CDB_ATOM_NODE*> luts = of_class(d, LBLK_SITE_CLASS::LUT);
    const std::vector<CDB_ATOM_NODE*> pads = of_class(d, LBLK_SITE_CLASS::IO_PAD);
    ASSERT_GE(ffs.size(), 4u);
    ASSERT_GE(luts.size(), 2u);
    ASSERT_FALSE(pads.empty());
    // This register is moved by several cases and by the final good move. The pointer is kept
    // across restores, so a restore must leave the atom object itself in place.
    CDB_ATOM_NODE* reg = ffs[0];

    struct CASE {
        const char* what;
        // An edit changes the design and may also set options for the implement call that follows.
        // It returns void so that ASSERT macros can be used inside it.
        std::function<void(VCM_IMPLEMENT_ARGS&)> edit;
        VCM_IMPLEMENT_STATUS want;
    };
    const std::vector<CASE> cases = {
        {"a site another atom holds (set past the engine's check)",
         [&](VCM_IMPLEMENT_ARGS&) {
             // The first LUT gives up its own site and is then written onto the second LUT's site
             // through the mutator, which bypasses the engine. Two atoms then hold one site, and
             // implement has to notice it.
             ASSERT_TRUE(vcm.set_location(luts[0]->get_id(), VCM::UNPLACED));
             CDB_ATOM_MUTATOR::set_location(luts[0], luts[1]->get_location_element(), luts[1]->get_location_index());
         },
         VCM_IMPLEMENT_STATUS::ALM_LEGALITY},
        {"three control sets in one LAB",
         [&](VCM_IMPLEMENT_ARGS&) {
             // The registers of one LAB each get their own enable signal.
             const uint32_t lab = LBLK_LAB::lab_of(d.place(), reg->get_location_index());
             std::vector<CDB_ATOM_NODE*> mates;
             // Registers are grouped by the LAB of their current site, so the case depends on the
             // placer having put at least three registers into the LAB of reg.
             for (CDB_ATOM_NODE* f : ffs)
                 if (LBLK_LAB::lab_of(d.place(), f->get_location_index()) == lab) mates.push_back(f);
             ASSERT_GE(mates.size(), 3u) << "the fit packs registers";
             for (size_t k = 0; k < 3; ++k) {
                 CDB_ATOM_ITERM* ena = mates[k]->get_input_term_by_type(DB_IPORT_ENA);
                 // A register without an enable input gets one first, because connect needs an
                 // existing input port as its sink.
                 if (!ena) ena = CDB_ATOM_MUTATOR::create_iterm(mates[k], DB_IPORT_ENA, 0);
                 ASSERT_NE(ena, nullptr);
                 CDB_ATOM_OTERM* signal = luts[k % luts.size()]->get_output_term_by_type(DB_OPORT_COMBOUT);
                 ASSERT_TRUE(vcm.connect(CDB_ATOM_LOGICAL_PORT(signal), CDB_ATOM_LOGICAL_PORT(ena), false, false));
             }
         },
         VCM_IMPLEMENT_STATUS::LAB_LEGALITY},
        {"a connection with every wire blacklisted",
         [&](VCM_IMPLEMENT_ARGS& args) {
             // The target is looked up and the move made while the wires are still usable. The
             // blacklist is put in place only around the implement call in the loop below.
             const uint32_t far = free_site_elsewhere(d, vcm, reg, 4);
             ASSERT_NE(far, VCM::UNPLACED);
             ASSERT_TRUE(vcm.set_location(reg->get_id(), far));
             args.report_no_routes = true;
         },
         VCM_IMPLEMENT_STATUS::NO_ROUTE},
        {"a pad moved",
         [&](VCM_IMPLEMENT_ARGS&) {
             CDB_ATOM_NODE* pad = pads[0];
             const auto element = static_cast<DEV_ELEMENT_ENUM>(pad->get_location_element());
             // Tries the sites of the pad's own element type until the engine takes one. The
             // engine accepts this move, and the refusal is expected only from implement.
             for (uint32_t gid : d.place().get_gids_of_type(element))
                 if (vcm.set_location(pad->get_id(), gid)) return;
             FAIL() << "no free pad site";
         },
         VCM_IMPLEMENT_STATUS::PERIPHERY_CONNECTION_ONLY},
        {"a don't-touch register fed by a moved one",
         [&](VCM_IMPLEMENT_ARGS&) {
             CDB_ATOM_OTERM* q = reg->get_output_term_by_type(DB_OPORT_Q);
             ASSERT_TRUE(q && q->get_first_fanout());
             // The protected atom is the sink and is never edited itself. Moving its driver is
             // enough, because the connection into the protected atom would have to be routed
             // again.
             CDB_ATOM_MUTATOR::set_bit(q->get_first_fanout()->get_my_node(), CDB_BIT_DONT_TOUCH, true);
             const uint32_t near = free_site_elsewhere(d, vcm, reg, 1);
             ASSERT_NE(near, VCM::UNPLACED);
             ASSERT_TRUE(vcm.set_location(reg->get_id(), near));
         },
         VCM_IMPLEMENT_STATUS::DONT_TOUCH_NODE},
    };
    const std::string before = d.saved();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The checkpoint is taken before the edit, so the restore undoes both the edit and
        // whatever implement did.
        const uint64_t id = vcm.get_checkpoint_id();
        VCM_IMPLEMENT_ARGS args;
        // An ASSERT inside the edit ends only the lambda. This wrapper stops the test, so
        // implement does not run on a half-made edit.
        ASSERT_NO_FATAL_FAILURE(c.edit(args));
        VCM_RESULT r;
        if (c.want == VCM_IMPLEMENT_STATUS::NO_ROUTE) {
            // The guard lives only inside this branch, so the wires are usable again before the
            // checkpoint is restored and the next case starts. That is why r is declared outside.
            BLACKLIST_EVERY_WIRE off(d.die);
            r = vcm.implement(args);
            ASSERT_FALSE(r.failing_iterms.empty());
            // A connection is named by atom id, input port type and port index, here input 0 of
            // the data port. The moved register's data input must be among those reported as
            // failing.
            const VCM_ITERM_RECORD data_in{reg->get_id(), DB_IPORT_D, 0};
            EXPECT_NE(std::find(r.failing_iterms.begin(), r.failing_iterms.end(), data_in), r.failing_iterms.end());
        } else {
            r = vcm.implement(args);
        }
        EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(c.want)) << vcm_implement_status_text(r.status) << ": "
                                                                        << r.problem;
        vcm.restore_checkpoint(id);
        // This is an ASSERT because a leftover change would make each later case start from a
        // different design.
        ASSERT_EQ(d.saved(), before);
    }

    // A register moved to a free site elsewhere: routed again, legally.
    const uint64_t id = vcm.get_checkpoint_id();
    const uint32_t target = free_site_elsewhere(d, vcm, reg, 2);
    ASSERT_NE(target, VCM::UNPLACED);
    ASSERT_TRUE(vcm.set_location(reg->get_id(), target));
    VCM_RESULT ok = vcm.implement(VCM_IMPLEMENT_ARGS{});
    ASSERT_TRUE(ok.ok()) << vcm_implement_status_text(ok.status) << ": " << ok.problem;
    EXPECT_EQ(reg->get_location_index(), target);
    // The result is checked a second time by the host's own routing checker, so the test does not
    // rest on the engine's status alone. The message below reads front() only when the list is not
    // empty, as gtest evaluates it only on failure.
    const std::vector<std::string> problems = HOST::check_routing(d.netlist(), d.routing, *d.die);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const VCM_ITERM_RECORD data_in{reg->get_id(), DB_IPORT_D, 0};
    EXPECT_NE(std::find(ok.routed_iterms.begin(), ok.routed_iterms.end(), data_in), ok.routed_iterms.end());
    ASSERT_NE(ok.routing, nullptr);
    CDB_ATOM_ITERM* d_term = reg->get_input_term_by_type(DB_IPORT_D);
    // The source is looked up with FLATTEN, so the estimate is asked for the driving atom's output
    // rather than for a hierarchy port in between.
    EXPECT_FALSE(ok.routing->get_delay_estimate(d_term->get_source(CDB_TRAVERSE::FLATTEN), d_term).empty());
    vcm.restore_checkpoint(id);
    EXPECT_EQ(d.saved(), before);
}

// Asking for a location never changes the design, its answers are
// consistent pairs, and an injected failure lasts the calls asked for.
TEST(VcmFindLocation, ChangesNothingAndAnswersConsistentPairs)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    const std::string before = d.saved();
    // The placer keeps the rules the engine checks: every placed site is legal.
    int sites = 0;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        // Hierarchical nodes and unplaced atoms have no site to check.
        if (a->is_hierarchical() || a->get_location_index() == VCM::UNPLACED) continue;
        ++sites;
        EXPECT_TRUE(vcm.check_placement_legality(a->get_location_index(), true, true)) << a->get_string_hpath();
    }
    EXPECT_GT(sites, 100);
    std::map<int, int> seen;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        // Samples every third column and takes the row as the column modulo the die height. On a
        // die 10 rows high, column 12 is asked at row 2. Unlike the loop above, this one passes in
        // every atom, so unsupported kinds are asked about too.
        for (int x = 0; x < d.place().get_nx(); x += 3) {
            // Starts at -1 so that a successful answer which never wrote the count would fail the
            // check for at least one tried site.
            int tried = -1;
            const VCM_FIND_LOC_RESULT r = vcm.find_location_at_xy(a, {x, x % d.place().get_ny()}, &tried);
            ++seen[static_cast<int>(r.status.first)];
            const bool implement_failed = r.status.first == VCM_FIND_LOC_STATUS::IMPLEMENT;
            // The two halves of the status must agree: the implement half is something other than
            // OK exactly when the find half says IMPLEMENT. Likewise a gid is given exactly when
            // the find half says SUCCESS.
            EXPECT_EQ(r.status.second == VCM_IMPLEMENT_STATUS::OK, !implement_failed);
            EXPECT_EQ(r.gid != VCM::UNPLACED, r.status.first == VCM_FIND_LOC_STATUS::SUCCESS);
            if (r.gid != VCM::UNPLACED) {
                const DYGR_PLACE_BLOCK* b = d.place().get_place_block(r.gid);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->get_x(), x);
                EXPECT_TRUE(LBLK_LAB::accepts(a, *b));
                EXPECT_GE(tried, 1);
            }
        }
    }
    // A status that was never seen reads as 0 from the map, so the check fails cleanly.
    EXPECT_GT(seen[static_cast<int>(VCM_FIND_LOC_STATUS::SUCCESS)], 0);
    EXPECT_GT(seen[static_cast<int>(VCM_FIND_LOC_STATUS::UNSUPPORTED_NODE)], 0) << "pads are not the engine's to move";
    EXPECT_EQ(d.saved(), before);
    // The trial placements made during the search must not leave atoms listed as modified either,
    // which the saved text would not show.
    EXPECT_TRUE(vcm.get_modified_atoms().empty());

    // An injected clock failure for the next two calls, then the real answer.
    CDB_ATOM_NODE* ff = of_class(d, LBLK_SITE_CLASS::FF).front();
    const DYGR_PLACE_BLOCK* at = d.place().get_place_block(ff->get_location_index());
    // The uninjected answer is recorded first, whatever it is, so that the answer after the
    // injected calls can be compared with it.
    const VCM_FIND_LOC_RESULT real = vcm.find_location_at_xy(ff, {at->get_x(), at->get_y()}, nullptr);
    HOST::fault_inject_counted("VCM::find_location_at_xy", 2, static_cast<int>(VCM_FIND_LOC_STATUS::CLOCK_LEGALITY));
    for (int k = 0; k < 2; ++k) {
        const VCM_FIND_LOC_RESULT r = vcm.find_location_at_xy(ff, {at->get_x(), at->get_y()}, nullptr);
        EXPECT_EQ(r.status.first, VCM_FIND_LOC_STATUS::CLOCK_LEGALITY);
        EXPECT_EQ(r.status.second, VCM_IMPLEMENT_STATUS::OK);
        EXPECT_EQ(r.gid, VCM::UNPLACED);
    }
    const VCM_FIND_LOC_RESULT after = vcm.find_location_at_xy(ff, {at->get_x(), at->get_y()}, nullptr);
    EXPECT_EQ(after.status, real.status);
    EXPECT_EQ(after.gid, real.gid);
    // The implement step's counted form: a failing status pairs with find status 8.
    HOST::fault_inject_counted("VCM::find_location_at_xy", 1, 100 + static_cast<int>(VCM_IMPLEMENT_STATUS::NO_ROUTE));
    const VCM_FIND_LOC_RESULT failed = vcm.find_location_at_xy(ff, {at->get_x(), at->get_y()}, nullptr);
    EXPECT_EQ(failed.status, VCM_STATUS_PAIR(VCM_FIND_LOC_STATUS::IMPLEMENT, VCM_IMPLEMENT_STATUS::NO_ROUTE));
    HOST::fault_inject_counted("VCM::implement", 3, static_cast<int>(VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE));
    // Three calls use up the count of three, and the fourth, just below, must give the real
    // result.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(vcm.implement(VCM_IMPLEMENT_ARGS{}).status, VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE);
    EXPECT_TRUE(vcm.implement(VCM_IMPLEMENT_ARGS{}).ok());
    // Faults are registered by function name and not on this engine object, so they are cleared
    // before the test ends.
    HOST::fault_clear();
    EXPECT_EQ(d.saved(), before);
}

// A placement trial with another new register still unplaced on the same
// nets: the moved register's connections are routed again and the waiting
// register's are not (it has no place to be routed to yet).
TEST(VcmEdits, TrialRoutesNetsWhoseOtherSinksWait)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    CDB_ATOM_NODE* reg = of_class(d, LBLK_SITE_CLASS::FF).front();
    // The copy reads the same data and clock nets as the original and has no location, which gives
    // those nets one sink that can be routed and one that cannot.
    CDB_ATOM_NODE* waiting = vcm.duplicate_atom(reg, nullptr, DEV_PHYS_IMPL_ALE_FF);
    ASSERT_NE(waiting, nullptr);
    // The register moves to the next LAB column that takes it.
    const DYGR_PLACE_BLOCK* home = d.place().get_place_block(reg->get_location_index());
    VCM_FIND_LOC_RESULT to;
    // Searches to the right along the register's own row and stops at the first success. It relies
    // on a default-built result not being SUCCESS, since otherwise the loop would never ask the
    // engine.
    for (int x = home->get_x() + 1; x < d.place().get_nx() && to.status.first != VCM_FIND_LOC_STATUS::SUCCESS; ++x)
        to = vcm.find_location_at_xy(reg, {x, home->get_y()}, nullptr);
    ASSERT_EQ(to.status.first, VCM_FIND_LOC_STATUS::SUCCESS);
    ASSERT_TRUE(vcm.set_location(reg->get_id(), to.gid));
    VCM_IMPLEMENT_ARGS trial;
    trial.trial = true;
    const VCM_RESULT r = vcm.implement(trial);
    ASSERT_TRUE(r.ok()) << r.problem;
    for (DB_INPUT_PORT_TYPE t : {DB_IPORT_D, DB_IPORT_CLK}) {
        // Routed inputs have mappings in the routing and unrouted ones have none, so the two
        // checks tell the moved register from the waiting one on the same net.
        EXPECT_FALSE(d.routing.get_iterm_mappings(reg->get_input_term_by_type(t)).empty()) << t;
        EXPECT_TRUE(d.routing.get_iterm_mappings(waiting->get_input_term_by_type(t)).empty()) << t;
    }
    EXPECT_EQ(waiting->get_location_index(), VCM::UNPLACED);
}

// New atoms: a created register has the asked implementation and output
// only; a duplicate reads what the original reads; parameters, power-up
// and the new-atom list of implement follow; a don't-touch atom refuses.
TEST(VcmEdits, CreateDuplicateAndParameters)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    const std::string before = d.saved();
    const uint64_t id = vcm.get_checkpoint_id();
    CDB_ATOM_NODE* reg = of_class(d, LBLK_SITE_CLASS::FF).front();

    CDB_ATOM_NODE* t = vcm.create_atom(CDB_BASIC_FF, dsym_enum_to_symbol(DB_OPORT_Q), "DATAA", reg, DEV_PHYS_IMPL_TEPI);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_mode(), DEV_PHYS_IMPL_TEPI);
    EXPECT_EQ(t->get_location_index(), VCM::UNPLACED);
    EXPECT_NE(t->get_output_term_by_type(DB_OPORT_Q), nullptr);
    EXPECT_FALSE(t->begin_iterm() != t->end_iterm()) << "no inputs until the caller makes them";
    EXPECT_EQ(t->get_parent_netlist(), reg->get_parent_netlist());
    // The new name is the leaf name of the given register, a tilde and the suffix, so a register
    // named r gives r~DATAA.
    EXPECT_EQ(t->get_instance_name()->get_leaf_name(), reg->get_instance_name()->get_leaf_name() + "~DATAA");
    EXPECT_EQ(vcm.create_atom(CDB_BASIC_FF, YSYM(), "x", reg, DEV_PHYS_IMPL_ALE_FF), nullptr) << "no output kind";

    CDB_ATOM_NODE* dup = vcm.duplicate_atom(reg, nullptr, DEV_PHYS_IMPL_TEPI);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->get_mode(), DEV_PHYS_IMPL_TEPI);
    ASSERT_NE(dup->get_input_term_by_type(DB_IPORT_D), nullptr);
    // Both inputs share one source, while the copy's output drives nothing. The caller has to move
    // fanouts over to it.
    EXPECT_EQ(dup->get_input_term_by_type(DB_IPORT_D)->get_source(), reg->get_input_term_by_type(DB_IPORT_D)->get_source());
    EXPECT_FALSE(dup->get_output_term_by_type(DB_OPORT_Q)->has_fanout());
    EXPECT_EQ(dup->get_location_index(), VCM::UNPLACED);

    bool value = false;
    ASSERT_TRUE(vcm.set_atom_parameter(reg, CGA_BOOL_BYPASS, true));
    // The value counts only if the read itself succeeded, hence both are tested. The call comes
    // first, so value is filled in before it is read.
    EXPECT_TRUE(cga_current_interface()->get_bool_data(reg, CGA_BOOL_BYPASS, &value) && value);
    ASSERT_TRUE(vcm.set_atom_parameter(reg, CGA_ENUM_PHYS_IMPL, static_cast<int32_t>(DEV_PHYS_IMPL_TEPI)));
    EXPECT_EQ(reg->get_mode(), DEV_PHYS_IMPL_TEPI);
    ASSERT_TRUE(vcm.set_powers_up(reg, true));
    EXPECT_TRUE(cga_current_interface()->get_bool_data(reg, CGA_BOOL_POWER_UP_HIGH, &value) && value);
    EXPECT_FALSE(vcm.set_powers_up(of_class(d, LBLK_SITE_CLASS::LUT).front(), true)) << "not a register";

    const VCM_MODIFICATION_INFO info = vcm.get_modification_info();
    // The list is in order of first change and has no duplicates: reg comes last and once,
    // although it was changed three times. Serving as the model for the new atoms did not count as
    // a change to it.
    EXPECT_EQ(info.modified_atoms, (std::vector<uint32_t>{t->get_id(), dup->get_id(), reg->get_id()}));
    EXPECT_EQ(info.created_atoms, (std::vector<uint32_t>{t->get_id(), dup->get_id()}));
    VCM_IMPLEMENT_ARGS trial;
    trial.trial = true; // the unplaced new registers are left out
    // The register still sits on the site it was placed on, so its implementation is set back to
    // the ALE kind before implement checks the design.
    vcm.set_atom_parameter(reg, CGA_ENUM_PHYS_IMPL, static_cast<int32_t>(DEV_PHYS_IMPL_ALE_FF));
    const VCM_RESULT r = vcm.implement(trial);
    EXPECT_TRUE(r.ok()) << vcm_implement_status_text(r.status) << ": " << r.problem;
    // The new atoms are reported even though the trial leaves them unplaced.
    EXPECT_EQ(r.new_atom_ids, info.created_atoms);
    EXPECT_FALSE(vcm.implement(VCM_IMPLEMENT_ARGS{}).ok()) << "without the trial option unplaced atoms fail";

    // The bit is set through the mutator, past the engine. From here the engine must refuse edits
    // to this atom, although it accepted the same kinds of edit above.
    CDB_ATOM_MUTATOR::set_bit(reg, CDB_BIT_DONT_TOUCH, true);
    EXPECT_TRUE(vcm.is_timing_dont_touch(reg));
    EXPECT_FALSE(vcm.set_powers_up(reg, false));
    EXPECT_FALSE(vcm.set_atom_parameter(reg, CGA_BOOL_BYPASS, false));
    EXPECT_EQ(vcm.duplicate_atom(nullptr, nullptr, DEV_PHYS_IMPL_DEFAULT), nullptr);

    vcm.restore_checkpoint(id);
    EXPECT_EQ(d.saved(), before);
    // The restore also has to take back the bit that was not set through the engine.
    EXPECT_FALSE(vcm.is_timing_dont_touch(reg));
}

} // namespace

namespace {

// The placement database over the engine's design answers by location
// after a move and after the move is taken back.
TEST(PlaceDb, QueriesFollowTheEnginesMoves)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    PLACE_DB& db = *PLACE_DB::get();
    // The database is a single shared object that now refers to this test's netlist, so it is
    // cleared at the end before d is destroyed.
    db.read(&d.netlist(), d.die);
    VCM vcm(&d.netlist(), &d.routing, d.die);
    CDB_ATOM_NODE* reg = of_class(d, LBLK_SITE_CLASS::FF).front();
    const uint32_t home = reg->get_location_index();
    const DYGR_PLACE_BLOCK* site = d.place().get_place_block(home);
    EXPECT_EQ(db.get_atom(home), reg);
    EXPECT_EQ(db.get_atom_gid(reg), home);
    EXPECT_EQ(db.get_xy_from_gid(home), std::make_pair(site->get_x(), site->get_y()));
    const DYGR_PLACE_BLOCK* block = d.place().get_place_block(site->get_parent_gid());
    EXPECT_EQ(db.get_base_xy_from_atom(reg), std::make_pair(block->get_x(), block->get_y()));
    const std::vector<CDB_ATOM_NODE*> ale = db.get_ale_atoms_of(home);
    EXPECT_NE(std::find(ale.begin(), ale.end(), reg), ale.end());
    EXPECT_LE(ale.size(), 3u);
    for (CDB_ATOM_NODE* a : ale) {
        const DYGR_PLACE_BLOCK* b = d.place().get_place_block(a->get_location_index());
        EXPECT_EQ(b->get_parent_gid(), site->get_parent_gid());
        // Sublocations are grouped in threes by integer division: 0 to 2 give half 0 and 3 to 5
        // give half 1. An atom at sublocation 4 therefore goes with those at 3 and 5, which fits
        // the limit of three atoms above.
        EXPECT_EQ(b->get_subloc() / 3, site->get_subloc() / 3) << "the same half of the logic module";
    }
    const std::vector<CDB_ATOM_NODE*> in_block = db.get_atoms_in_bcm(home);
    EXPECT_NE(std::find(in_block.begin(), in_block.end(), reg), in_block.end());
    for (CDB_ATOM_NODE* a : in_block)
        EXPECT_EQ(d.place().get_top_level_block_gid(a->get_location_index()), site->get_parent_gid());

    const uint64_t id = vcm.get_checkpoint_id();
    const uint32_t target = free_site_elsewhere(d, vcm, reg, 2);
    ASSERT_NE(target, VCM::UNPLACED);
    ASSERT_TRUE(vcm.set_location(reg->get_id(), target));
    // The database is not read again after the move or after the restore, so its answers must
    // follow the netlist as the engine changes it.
    EXPECT_EQ(db.get_atom(target), reg);
    EXPECT_EQ(db.get_atom(home), nullptr);
    EXPECT_EQ(db.get_atom_gid(reg), target);
    vcm.restore_checkpoint(id);
    EXPECT_EQ(db.get_atom(home), reg);
    EXPECT_EQ(db.get_atom(target), nullptr);
    db.clear();
}

} // namespace

namespace {

// Clock regions: a register's clock reaches some sectors; the engine
// refuses a register outside them at implement, the tepi manager refuses
// pipeline-register sites outside them, and the delay queries answer the
// routed hops.
TEST(VcmClocksAndDelays, RegionsRefuseOutsideSitesAndDelaysFollowTheRouting)
{
    SKIP_WITHOUT_DESIGNS();
    FITTED d;
    ASSERT_NO_FATAL_FAILURE(fit(d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    LCHIP_TEPI_MANAGER& tepi = *vcm.get_tepi_legality();
    CDB_ATOM_NODE* reg = of_class(d, LBLK_SITE_CLASS::FF).front();
    const CDB_ATOM_OTERM* clock = reg->get_input_term_by_type(DB_IPORT_CLK)->get_source(CDB_TRAVERSE::FLATTEN);
    const std::vector<LCHIP_TEPI_MANAGER::BOX> region = tepi.get_routed_clock_region(clock);
    ASSERT_FALSE(region.empty()) << "the clock runs on the clock network";
    // The region is a list of boxes, and a point counts as inside if any one of them holds it. All
    // four edges are inclusive.
    auto inside = [&region](int x, int y) {
        for (const auto& b : region)
            if (x >= b.get_min_point()[0] && x <= b.get_max_point()[0] && y >= b.get_min_point()[1] &&
                y <= b.get_max_point()[1])
                return true;
        return false;
    };
    const DYGR_PLACE_BLOCK* home = d.place().get_place_block(reg->get_location_index());
    EXPECT_TRUE(inside(home->get_x(), home->get_y()));
    EXPECT_TRUE(tepi.supports_core_atom_clock(reg, reg->get_location_index()));
    EXPECT_TRUE(tepi.get_routed_clock_region(reg->get_output_term_by_type(DB_OPORT_Q)).empty()) << "a data net";

    // Pipeline-register sites in and out of the region.
    int in = 0, out = 0;
    // Stops once one site inside and one outside have been seen. Only the inside count is required
    // afterwards, so a device with no such site outside the region still passes.
    for (uint32_t gid = 0; gid < d.place().get_num_elements() && (in == 0 || out == 0); ++gid) {
        if (!CUT_DEV_TEPI_UTIL::is_tepi_gid(gid)) continue;
        const DYGR_PLACE_BLOCK* b = d.place().get_place_block(gid);
        if (!b) continue;
        // The third argument asks for an inverted clock. The same site that accepts the plain
        // clock must refuse the inverted one.
        const auto answer = tepi.can_place(gid, clock, false, true);
        EXPECT_EQ(answer.first, inside(b->get_x(), b->get_y())) << answer.second;
        ++(answer.first ? in : out);
        if (answer.first) {
            EXPECT_FALSE(tepi.can_place(gid, clock, true, true).first) << "inverted";
        }
    }
    EXPECT_GT(in, 0);

    // A free register site outside the region: the move is taken, implement refuses it.
    uint32_t outside = VCM::UNPLACED;
    // The move is the last part of the condition, so it is tried only for sites outside the
    // region, and the loop ends at the first one the engine takes.
    for (uint32_t gid : d.place().get_gids_of_type(static_cast<DEV_ELEMENT_ENUM>(reg->get_location_element()))) {
        const DYGR_PLACE_BLOCK* b = d.place().get_place_block(gid);
        if (!inside(b->get_x(), b->get_y()) && d.place().get_place_block(gid) && vcm.set_location(reg->get_id(), gid)) {
            outside = gid;
            break;
        }
    }
    ASSERT_NE(outside, VCM::UNPLACED) << "the clock reaches part of the chip";
    {
        EXPECT_FALSE(tepi.supports_core_atom_clock(reg, outside));
        const VCM_RESULT r = vcm.implement(VCM_IMPLEMENT_ARGS{});
        EXPECT_EQ(r.status, VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE) << r.problem;
        EXPECT_FALSE(vcm.check_placement_legality(outside, true, true));
        int tried = 0;
        const DYGR_PLACE_BLOCK* b = d.place().get_place_block(outside);
        // The register is taken off the site first, so that the site is free and the refusal from
        // the search comes from the clock rather than from an occupied site.
        ASSERT_TRUE(vcm.set_location(reg->get_id(), VCM::UNPLACED));
        const VCM_FIND_LOC_RESULT f = vcm.find_location_at_xy(reg, {b->get_x(), b->get_y()}, &tried);
        EXPECT_EQ(f.status.first, VCM_FIND_LOC_STATUS::CLOCK_LEGALITY);
        // This test takes no checkpoint, so the register is moved home explicitly before the
        // checks that follow.
        ASSERT_TRUE(vcm.set_location(reg->get_id(), home->get_gid()));
    }
    EXPECT_TRUE(vcm.check_placement_legality(home->get_gid(), true, true));

    // Delays of a register's data input that arrives through a block pin:
    // one hop, minimum at most the maximum, both positive.
    CDB_ATOM_ITERM* data_in = nullptr;
    for (CDB_ATOM_NODE* f : of_class(d, LBLK_SITE_CLASS::FF)) {
        CDB_ATOM_ITERM* t = f->get_input_term_by_type(DB_IPORT_D);
        const auto& nodes = t ? d.routing.get_iterm_mappings(t) : CDB_RE_ROUTING::ITERM_LIST();
        // Skips registers whose data input is unrouted or whose routing node has no parent, which
        // a negative index marks. The next check requires the parent to be a routing element, so
        // that the connection has a real hop to measure.
        if (nodes.empty() || d.routing.get_parent(nodes[0]) < 0) continue;
        if (!cdb_re_routing_is_routing_element(d.routing.get_payload(d.routing.get_parent(nodes[0])))) continue;
        data_in = t;
        // From here reg is the register that owns data_in. The removal query below depends on
        // this, since its first hop is compared with the hop measured for data_in.
        reg = f;
        break;
    }
    ASSERT_NE(data_in, nullptr);
    VCM_DELAY_BUDGETS delays;
    ASSERT_TRUE(vcm.get_current_delays_for_connection(data_in, delays));
    ASSERT_EQ(delays.find(data_in)->second.size(), 1u);
    const MORWEN::DELAY_BUDGET hop = delays.find(data_in)->second.front();
    EXPECT_GT(hop.min_delay, 0);
    EXPECT_LE(hop.min_delay, hop.max_delay);
    VCM_DELAY_BUDGETS removal;
    std::vector<const CDB_ATOM_ITERM*> fanouts;
    // Asks for the delays each fanout would have to cover if the register were taken out, so every
    // list holds the path into the register followed by the path out of it.
    ASSERT_TRUE(vcm.get_current_delays_for_remove_node(reg, removal, fanouts));
    ASSERT_FALSE(fanouts.empty());
    for (const CDB_ATOM_ITERM* f : fanouts) {
        ASSERT_EQ(removal.find(f)->second.size(), 2u) << "the register's input hop, then its output hop";
        EXPECT_EQ(removal.find(f)->second.front(), hop);
    }
    // Only a register can be removed this way, so a LUT is refused.
    EXPECT_FALSE(vcm.get_current_delays_for_remove_node(of_class(d, LBLK_SITE_CLASS::LUT).front(), removal, fanouts));

    // Sinks that share the data input's block pin.
    const std::vector<CDB_ATOM_ITERM*> shared = VCM_UTIL::get_shared_tlp_iterms(data_in, d.routing);
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(shared.front(), data_in);
    // The shared pin is the parent of the input's first routing node. It is a valid index because
    // the search above skipped inputs without a parent.
    const int pin = d.routing.get_parent(d.routing.get_iterm_mappings(data_in)[0]);
    for (CDB_ATOM_ITERM* s : shared) EXPECT_EQ(d.routing.get_parent(d.routing.get_iterm_mappings(s)[0]), pin);
}

} // namespace
