// The post-finalize operations of the flow expert: the sequence of host
// calls for each switch and device kind, with fault injection, and the
// output ports handed to the delay annotator after clock-routing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_nerith_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_asd_utility.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Builds what one run of the operations needs: a test design on a small part, placed and routed,
// and the expert created on top of it. The expert is reached through static create and destroy
// calls, so a test keeps one EXPERT alive at a time and lets it go before building the next.
class EXPERT {
public:
    explicit EXPERT(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design)
        : m_t(T_ENV::small_part(family), build)
    {
        // A placed and routed design, as finalize has it.
        TRZ_FACADE trz;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // placement or routing is recorded as a test failure and construction goes on to create
        // the expert.
        if (!trz.place() || !trz.route()) ADD_FAILURE() << "placement or routing failed";
        m_x = KORVA_EXPERT::create(m_t.cmp(), m_t.env());
    }
    ~EXPERT()
    {
        // Runs whether or not a case installed a host. The destructor body comes before the
        // members are destroyed, so both teardown calls still find the environment in m_t alive.
        HOST::remove_nerith();
        KORVA_EXPERT::destroy();
    }
    KORVA_EXPERT* x() const { return m_x; }
    FITCC_ENV* env() const { return m_t.env(); }

private:
    T_ENV m_t;
    // Not owned through this pointer: the instance goes away with KORVA_EXPERT::destroy() in the
    // destructor, so a pointer taken from x() must not outlive this object.
    KORVA_EXPERT* m_x = nullptr;
};

class PostFinalize : public KORVA_TEST::HOST_TEST {};

// The filter for the journal: bare call names, where the expected lines also carry arguments. A
// call not listed here goes unnoticed by the comparison. The two annotator names are listed
// although no case of the switch table expects them, so an annotator built there makes the case
// fail.
const LINES k_calls = {
    "GEN_PROFILE_BINS::open_with_tag",
    "GEN_PROFILE_BINS::open_with_user_tag",
    "GEN_PROFILE_BINS::close",
    "PTI_DELAY_ANNOTATOR::PTI_DELAY_ANNOTATOR",
    "PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms",
    "FITCC_ENV::run_u2b2_postfit",
    "A2C_DIRECTIVE_GENERATOR::create",
    "U2B2_CHECK_OP::work",
    "FITCC_YHD_PR_UTILITY::get_existing_instance",
    "FITCC_YHD_PR_UTILITY::update_partition_boundaries_post_fit",
    "FITCC_YHD_PR_UTILITY::record_partition_routing_post_fit",
    "FITCC_YHD_PR_UTILITY::check_persona_compatibility_post_fit",
    "FITCC_YHD_PR_UTILITY::write_pr_region_info_post_fit",
    "FITCC_YHD_PR_UTILITY::finalize_post_fit",
    "FITCC_DESIGN_HASH_UTILITY::apply_design_hash",
    "FITCC_ASD_UTILITY::get_instance",
    "FITCC_ASD_UTILITY::begin_post_fit_settings",
    "CDB_PWR_TILE_SETTING_INFO::set_used_tiles",
    "FITCC_ASD_UTILITY::end_post_fit_settings",
    "FITCC_ASD_UTILITY::destroy",
    "FITCC_ATOM_MOD_DRC::verify_dont_touch_sets",
    "FITCC_ENV::get_nerith",
    "FITCC_NERITH::update_oterm_hdb_instance_tappable_flags",
    "FITCC_NERITH::is_save_to_database",
    "FITCC_NERITH::save_nerith_required_info",
    "FITCC_YHD_WIRELUT::backannotate_wireluts",
    "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation",
};

const std::string k_bin = "KORVA_EXPERT::do_post_finalize_ops";
// The outer stage bin is opened with a user tag and is therefore spelled out, as bin() below
// writes only the plain-tag form. These constants are initialised from top to bottom, so k_bin has
// to stay above them.
const LINES k_open = {"GEN_PROFILE_BINS::open_with_user_tag(KORVA, " + k_bin +
                      ", 2147483647, Postfit - Other, Finalize Post-Processing)"};
const LINES k_close = {"GEN_PROFILE_BINS::close(" + k_bin + ")"};

// Wraps the expected lines in the open and close of a named bin. Bins nest by passing the result
// of one call as the inside of another, and an empty inside gives an open directly followed by its
// close.
LINES bin(const std::string& name, const LINES& inside)
{
    return cat({{"GEN_PROFILE_BINS::open_with_tag(KORVA, " + name + ", 2147483647, null)"}, inside,
                {"GEN_PROFILE_BINS::close(" + name + ")"}});
}

// Empty inside: the step is entered on the default small design, but no annotator is expected from
// it.
const LINES k_clock_dat = bin("Incremental clock routing DAT", {});
// The true in this line and in k_check is the outcome of the step; with a fault injected into it
// the same line reads false. FAMILY is the placeholder that shaped() puts in.
const LINES k_u2b2 = {"FITCC_ENV::run_u2b2_postfit(true)", "A2C_DIRECTIVE_GENERATOR::create(FAMILY)"};
const LINES k_check = {"U2B2_CHECK_OP::work(0, true)"};
// The tiles lines sit between the begin and the end of the post-fit settings. They are either
// empty or k_tiles, whose bin then nests inside this one.
LINES pr_steps(const LINES& tiles)
{
    return bin("post_finalize_pr_stuff",
               cat({{"FITCC_YHD_PR_UTILITY::get_existing_instance()",
                     "FITCC_YHD_PR_UTILITY::update_partition_boundaries_post_fit()",
                     "FITCC_YHD_PR_UTILITY::record_partition_routing_post_fit()",
                     "FITCC_YHD_PR_UTILITY::check_persona_compatibility_post_fit()",
                     "FITCC_YHD_PR_UTILITY::write_pr_region_info_post_fit()",
                     "FITCC_YHD_PR_UTILITY::finalize_post_fit()", "FITCC_DESIGN_HASH_UTILITY::apply_design_hash()",
                     "FITCC_ASD_UTILITY::get_instance()", "FITCC_ASD_UTILITY::begin_post_fit_settings()"},
                    tiles,
                    {"FITCC_ASD_UTILITY::end_post_fit_settings(n)", "FITCC_ASD_UTILITY::destroy()"}}));
}
const LINES k_tiles = bin("HSLP compute used power tiles", {"CDB_PWR_TILE_SETTING_INFO::set_used_tiles(1)"});
const LINES k_no_nerith = {"FITCC_ENV::get_nerith(false)"};
const LINES k_common = bin("do_common_post_route_post_finalize_ops",
                           {"FITCC_YHD_WIRELUT::backannotate_wireluts()",
                            "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(true)"});

// The family code and the placed-atom count of journal lines replaced by
// FAMILY and n (every atom of the design is placed: the count is not 0).
LINES shaped(const LINES& lines)
{
    LINES out;
    for (std::string l : lines) {
        // A search from position 0 that must match at 0 is a prefix test, so only lines starting
        // with the call are rewritten.
        if (l.rfind("A2C_DIRECTIVE_GENERATOR::create(", 0) == 0) l = "A2C_DIRECTIVE_GENERATOR::create(FAMILY)";
        // A count of 0 is left as it stands. For example, a count of 12 becomes n and matches the
        // expected line, while 0 stays 0 and fails the case.
        if (l.rfind("FITCC_ASD_UTILITY::end_post_fit_settings(", 0) == 0 && l != "FITCC_ASD_UTILITY::end_post_fit_settings(0)")
            l = "FITCC_ASD_UTILITY::end_post_fit_settings(n)";
        out.push_back(l);
    }
    return out;
}

} // namespace

TEST_F(PostFinalize, CallsTheHostInOrderForEverySwitch)
{
    // Bits that a case combines with |, such as NERITH | NERITH_SAVES, which is 6. NERITH_SAVES
    // has no effect without NERITH, because it is only read when the host is installed.
    enum SETUP { NONE = 0, TILES = 1, NERITH = 2, NERITH_SAVES = 4, EARLY_ACCESS = 8 };
    // The journal of a case is what comes between the stage bin's open and
    // close.
    struct CASE : JOURNAL_CASE {
        // In the table the inner braces fill the JOURNAL_CASE base and the value after them is
        // this field.
        int setup;
    };
    // What follows the rebuild and the check when nothing special is set up. Cases that change
    // something within this stretch list its parts themselves.
    const LINES tail = cat({pr_steps({}), k_no_nerith, k_common});
    // The cases with no settings show the defaults: rebuild, directives and check are on, the
    // don't-touch check is off. In the case of failed steps the two outcomes turn to false and the
    // whole tail still follows. The fault in generate leaves no line of its own, since that call
    // is not in k_calls.
    const CASE cases[] = {
        {{"a device without pipeline registers", DEV_FAMILY_VINTREL, {}, "", cat({k_u2b2, k_check, tail})}, NONE},
        {{"a device with pipeline registers adds the clock-routing DAT", DEV_FAMILY_GORSEL, {}, "",
          cat({k_clock_dat, k_u2b2, k_check, tail})},
         NONE},
        {{"the clock-routing DAT switched off", DEV_FAMILY_GORSEL, {"korva_run_post_final_incr_clock_routing_dat=off"},
          "", cat({k_u2b2, k_check, tail})},
         NONE},
        {{"no clock-routing DAT when the retimer is off", DEV_FAMILY_GORSEL, {},
          "CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled", cat({k_u2b2, k_check, tail})},
         NONE},
        {{"early access: no U2B2 rebuild or check", DEV_FAMILY_GORSEL, {}, "", cat({k_clock_dat, tail})}, EARLY_ACCESS},
        {{"no directives after the rebuild", DEV_FAMILY_VINTREL, {"u2b2_generate_a2c_directives=off"}, "",
          cat({{"FITCC_ENV::run_u2b2_postfit(true)"}, k_check, tail})},
         NONE},
        {{"no rebuild and no check", DEV_FAMILY_VINTREL,
          {"fitcc_rebuild_u2b_bcm_netlist=off", "u2b2_run_post_fit_checks=off"}, "", tail},
         NONE},
        {{"failed host steps do not stop the operations", DEV_FAMILY_VINTREL, {},
          "FITCC_ENV::run_u2b2_postfit,U2B2_CHECK_OP::work,A2C_DIRECTIVE_GENERATOR::generate",
          cat({{"FITCC_ENV::run_u2b2_postfit(false)", "A2C_DIRECTIVE_GENERATOR::create(FAMILY)",
                "U2B2_CHECK_OP::work(0, false)"},
               tail})},
         NONE},
        {{"power tiles to mark", DEV_FAMILY_VINTREL, {}, "",
          cat({k_u2b2, k_check, pr_steps(k_tiles), k_no_nerith, k_common})},
         TILES},
        {{"the don't-touch check", DEV_FAMILY_VINTREL, {"amm_run_post_fit_check=on"}, "",
          cat({k_u2b2, k_check, pr_steps({}),
               bin("AMM Post-fit check", {"FITCC_ATOM_MOD_DRC::verify_dont_touch_sets(true)"}), k_no_nerith,
               k_common})},
         NONE},
        {{"signal probing without saving", DEV_FAMILY_VINTREL, {}, "",
          cat({k_u2b2, k_check, pr_steps({}),
               {"FITCC_ENV::get_nerith(true)", "FITCC_NERITH::update_oterm_hdb_instance_tappable_flags(7)",
                "FITCC_NERITH::is_save_to_database()"},
               k_common})},
         NERITH},
        {{"signal probing saved to the database", DEV_FAMILY_VINTREL, {}, "",
          cat({k_u2b2, k_check, pr_steps({}),
               {"FITCC_ENV::get_nerith(true)", "FITCC_NERITH::update_oterm_hdb_instance_tappable_flags(7)",
                "FITCC_NERITH::is_save_to_database()", "FITCC_NERITH::save_nerith_required_info(7)"},
               k_common})},
         NERITH | NERITH_SAVES},
    };
    for (const CASE& c : cases) {
        // Declared before run, whose lambdas hold it by reference, and filled only by arrange. It
        // is destroyed at the end of each pass, so the next case starts with a new expert and
        // environment.
        std::unique_ptr<EXPERT> e;
        JOURNAL_RUN run;
        run.arrange = [&] {
            e = std::make_unique<EXPERT>(c.family);
            // One tile is added, which goes with the expected set_used_tiles(1).
            if (c.setup & TILES) e->env()->get_chip_db_entry()->get_pwr_tile_setting_info()->add_tile(0);
            // The flag decides whether the save call follows: is_save_to_database is expected in
            // both signal probing cases, save_nerith_required_info only when it is true.
            if (c.setup & NERITH) HOST::install_nerith(e->env(), (c.setup & NERITH_SAVES) != 0);
            // The snapshot name alone makes the case early access. The device is one with pipeline
            // registers, so the case also shows that the clock-routing step stays while the
            // rebuild and the check drop out.
            if (c.setup & EARLY_ACCESS)
                YHD_ROOT::get()->get_design("")->set_snapshot_name(YHD_SNAPSHOT_ENUM(YHD_SNAPSHOT::LEAPFOLD).to_str());
        };
        run.act = [&] { e->x()->do_post_finalize_ops(true); };
        // Only the actual journal is reshaped, so expected lines have to be written with the
        // placeholders FAMILY and n.
        run.journal = [] { return shaped(HOST::journal_filtered(k_calls)); };
        run.expected = [&] { return cat({k_open, c.journal, k_close}); };
        // The utility fetched during the partition steps must be gone again once the operations
        // return.
        run.check = [] { EXPECT_FALSE(FITCC_ASD_UTILITY::exists()); };
        run_journal_case(c, run);
    }
}

TEST_F(PostFinalize, NotRunOnlyOpensAndClosesItsBin)
{
    // This family runs the clock-routing step by default, so its absence below shows that the
    // false argument suppresses that step too.
    EXPERT e(DEV_FAMILY_GORSEL);
    // Drops whatever building, placing and routing the design journaled, so that only the call
    // under test is compared.
    HOST::journal_clear();
    e.x()->do_post_finalize_ops(false);
    EXPECT_EQ(HOST::journal_filtered(k_calls), cat({k_open, k_close}));
}

TEST_F(PostFinalize, AMissingBundleIsAnInternalError)
{
    // The check is on in both passes. The first also has the rebuild on by default, the second has
    // it off, so the bundle is required even when only the check is left.
    for (const char* setting : {"u2b2_run_post_fit_checks=on", "fitcc_rebuild_u2b_bcm_netlist=off"}) {
        SCOPED_TRACE(setting);
        // Without the reset the setting of the first pass would carry over into the second.
        HOST::cfg_reset();
        set({setting});
        EXPERT e(DEV_FAMILY_VINTREL);
        // Injected after the expert is built, so that the fault meets the operations and not the
        // setup.
        HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
        try {
            e.x()->do_post_finalize_ops(true);
            // Reached only if the call returns normally. It records a failure without throwing, so
            // the handler below is not entered.
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& error) {
            EXPECT_EQ(error.text, "bundle != NULL");
        }
        HOST::fault_clear();
    }
}

TEST_F(PostFinalize, ChangedClockRoutingNamesEachQualifyingNetOnce)
{
    // a feeds l1 and l2 over special connections: named once. l3 feeds a
    // pipeline register whose output feeds a special connection: named.
    // b feeds l3 over an ordinary connection: not named.
    auto build = [](B& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* in_b = b.input("b");
        CDB_ATOM_NODE* clk = b.input("clk");
        b.lut("l1", CDB_LUTMASK::buffer(), {B::out(a)});
        b.lut("l2", CDB_LUTMASK::buffer(), {B::out(a)});
        CDB_ATOM_LCELL_COMB* l3 = b.lut("l3", CDB_LUTMASK::buffer(), {B::out(in_b)});
        // Created as an ordinary register; each case turns it into a pipeline register through its
        // mode before the run.
        CDB_ATOM_FF* t = b.reg("t", B::out(l3), B::out(clk));
        b.reg("r2", B::out(t), B::out(clk));
    };
    struct CASE {
        const char* what;
        bool special_a, special_after_t;
        LINES named;
    };
    const CASE cases[] = {
        {"both kinds", true, true, {"a~ibuf", "l3"}},
        {"only the special sinks", true, false, {"a~ibuf"}},
        {"only the pipeline register", false, true, {"l3"}},
        {"nothing qualifies: no annotator", false, false, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPERT e(DEV_FAMILY_GORSEL, build);
        CDB_ATOM_NODE* a = T_ENV::atom("a~ibuf");
        CDB_ATOM_NODE* l3 = T_ENV::atom("l3");
        CDB_ATOM_NODE* t = T_ENV::atom("t");
        CDB_ATOM_NODE* r2 = T_ENV::atom("r2");
        ASSERT_TRUE(a && l3 && t && r2);
        // Done in every case, including the one that expects only a~ibuf. A pipeline register
        // alone is thus not enough to have l3 named; the connection after it must be special as
        // well.
        CDB_ATOM_MUTATOR::set_mode(t, DEV_PHYS_IMPL_TEPI);
        // Both sinks of the same net are marked, yet the expected list holds a~ibuf once, which is
        // what tests the removal of duplicates.
        if (c.special_a)
            for (const char* l : {"l1", "l2"}) B::in(T_ENV::atom(l), DB_IPORT_DATAA)->set_connection_kind(2);
        // The mark goes on the connection from t to r2, while the net expected by name is the one
        // that feeds t.
        if (c.special_after_t) B::in(r2, DB_IPORT_D)->set_connection_kind(5);
        // The routing: every net's sinks straight under its source, the
        // pipeline register's output left unrouted.
        CDB_RE_ROUTING* r = e.env()->get_chip_db_entry()->get_routing();
        // Removes the routing made by the router in the EXPERT constructor, so that the operations
        // see only what is inserted here.
        r->clear();
        for (const char* name : {"a~ibuf", "b~ibuf", "l3"}) {
            CDB_ATOM_OTERM* o = B::out(T_ENV::atom(name));
            // The first part of the result identifies the new source and serves as the parent for
            // each of its sinks.
            const int root = r->insert_source(o).first;
            for (CDB_ATOM_ITERM* s : o->fanout(CDB_TRAVERSE::FLATTEN)) r->insert_sink(root, s);
        }
        HOST::journal_clear();
        e.x()->do_post_finalize_ops(true);
        const LINES lines = HOST::journal_filtered({"PTI_DELAY_ANNOTATOR::PTI_DELAY_ANNOTATOR",
                                                    "PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms"});
        // With nothing qualifying even the annotator's constructor must stay out of the journal,
        // so there is no name list to compare.
        if (c.named.empty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        std::string names;
        // The journal shows the path of each output port, not the atom name, joined by single
        // spaces. The comparison depends on order, so the named lists must keep the order in which
        // the ports are handed over.
        for (const std::string& n : c.named) names += (names.empty() ? "" : " ") + B::out(T_ENV::atom(n))->get_string_hpath();
        // The count before the braces is the number of nets, not of sinks: with both kinds it is
        // 2, and with only the special sinks it is 1 although l1 and l2 both qualify.
        EXPECT_EQ(lines, (LINES{"PTI_DELAY_ANNOTATOR::PTI_DELAY_ANNOTATOR(true)",
                                "PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms(0, 0, 0, 0, " +
                                    std::to_string(c.named.size()) + ", {" + names + "})"}));
    }
}
