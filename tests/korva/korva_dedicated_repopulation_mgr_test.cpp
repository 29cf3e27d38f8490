// The dedicated depopulation and repopulation of periphery-transfer
// registers: the classification of each register with its debug reason,
// the marks on accepted ones, the error cap on contradictory assignments,
// the runs that need no engine, the port look-up of the repopulation, and
// the UIB/ESRAM core-to-periphery repopulation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cga_interface.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/korva_retimer.h"
#include "korva/korva_test_support.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;
using B = HOST::NETLIST_BUILDER;
using T_ENV = HOST::FITCC_TEST_ENV;
using ASSIGNMENTS = std::vector<HOST::DESIGN_ASSIGNMENT>;

YSYM sym(const char* text) { return YSYM::use(A2C_METADATA_NAMESPACE, text); }

std::string mark_of(const char* name)
{
    const YSYM value = A2C_INTERFACE::get_or_create_instance()->get_atom_metadata(T_ENV::atom(name), sym("P2C_TEPI"));
    return value.name();
}

bool is_locked(const char* name)
{
    return A2C_INTERFACE::get_or_create_instance()->get_atom_metadata(T_ENV::atom(name), sym("RETIMER_NO_TOUCH")) ==
           sym("LOCKED");
}

// The pulse width written on a register (-1: none).
int pulse_of(const char* name)
{
    uint32_t value = 0;
    return cga_current_interface()->get_uint_data(T_ENV::atom(name), CGA_UINT_TIME_BORROW, &value)
               ? static_cast<int>(value)
               : -1;
}

LINES engine_calls() { return journal_with_prefixes({"rtm_utility_factory", "RTM_UTILITY::"}); }

const DYGR_DIE_INFO& die() { return *DMGR_UTILITY::get_current_device()->get_die_info(); }

// ---- designs ---------------------------------------------------------------------------------

// What surrounds register "r". Its data comes from pin "a" (placed) for a
// p2c register, else through LUT "l" from pin "b" (not placed); its output
// goes to pin "q" (not placed) for a p2c register, else to pin "o"
// (placed). Clock from pin "clk".
struct VARIANT {
    bool c2p = false;
    bool enable = false;        // r's enable from pin b
    bool cleared_to_gnd = false; // r's clear tied to ground
    bool no_fanout = false;     // r's output drives nothing
    bool into_box = false;      // r's output drives an input of black box "sub"
    bool second_register = false; // pin a also drives register "r2" (out on pin "q2")
    bool core_fanout = false;   // r's output also drives LUT "l3" (out on pin "q3")
    bool placed = false;        // r stands on a core register site
};

T_ENV::BUILD design(VARIANT v)
{
    return [v](B& b) {
        CDB_ATOM_OTERM* a = B::out(b.input("a"));
        CDB_ATOM_OTERM* bp = B::out(b.input("b"));
        CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
        CDB_ATOM_OTERM* data = v.c2p ? B::out(b.lut("l", CDB_LUTMASK::buffer(), {bp})) : a;
        CDB_ATOM_FF* r = b.reg("r", data, clk, v.enable ? bp : nullptr);
        if (v.cleared_to_gnd) CDB_ATOM_MUTATOR::set_tie(B::in(r, DB_IPORT_ACLR), CDB_ATOM_ITERM::TIE_GND);
        if (v.into_box) {
            CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i", "clk"}, {"o"});
            B in = b.child(sub);
            CDB_ATOM_FF* ri = in.reg("ri", in.box_input("i"), in.box_input("clk"));
            B::connect(B::out(ri), in.box_output("o"));
            B::connect(B::out(r), B::box_in(sub, "i"));
            B::connect(clk, B::box_in(sub, "clk"));
            b.output("qs", B::box_out(sub, "o"));
        } else if (!v.no_fanout) {
            b.output(v.c2p ? "o" : "q", B::out(r));
        }
        if (v.core_fanout) b.output("q3", B::out(b.lut("l3", CDB_LUTMASK::buffer(), {B::out(r)})));
        if (v.second_register) b.output("q2", B::out(b.reg("r2", a, clk)));
    };
}

// ---- the fixture -----------------------------------------------------------------------------

class KorvaDedicatedRepopulation : public OPERATION_TEST {
protected:
    FITCC_ENV* make_placed(const T_ENV::BUILD& build, ASSIGNMENTS assignments, const std::vector<std::string>& pins)
    {
        FITCC_ENV* env = make(DEV_FAMILY_GORSEL, build, std::move(assignments));
        for (const std::string& pin : pins) place_pin(pin);
        clear_records();
        return env;
    }
    // A pin's pad and buffer on the next free IO tile site.
    void place_pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad = T_ENV::atom(name);
        CDB_ATOM_NODE* ibuf = T_ENV::atom(name + "~ibuf");
        CDB_ATOM_NODE* buffer = ibuf ? ibuf : T_ENV::atom(name + "~obuf");
        ASSERT_NE(pad, nullptr) << name;
        ASSERT_NE(buffer, nullptr) << name;
        const DYGR_PLACE_INFO& place = *die().get_place_info();
        for (uint32_t gid : place.get_gids_of_type(DEV_ELEMENT_IO_PAD)) {
            if (m_used.count(gid)) continue;
            const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
            const DEV_ELEMENT_ENUM kind = ibuf ? DEV_ELEMENT_IO_IBUF : DEV_ELEMENT_IO_OBUF;
            const uint32_t site = place.get_gid_of_type(kind, b->get_x(), b->get_y(), b->get_subloc() + (ibuf ? 1 : 2));
            if (site == DEV_ILLEGAL_GLOBAL_ID) continue;
            m_used.insert({gid, true});
            CDB_ATOM_MUTATOR::set_location(pad, DEV_ELEMENT_IO_PAD, gid);
            CDB_ATOM_MUTATOR::set_location(buffer, static_cast<uint16_t>(kind), site);
            return;
        }
        FAIL() << "no free IO site for " << name;
    }
    // An atom on the first free site of a kind.
    void place_on(const char* name, DEV_ELEMENT_ENUM kind)
    {
        const std::vector<uint32_t>& sites = die().get_place_info()->get_gids_of_type(kind);
        ASSERT_FALSE(sites.empty());
        CDB_ATOM_MUTATOR::set_location(T_ENV::atom(name), static_cast<uint16_t>(kind), sites.front());
    }
    std::map<uint32_t, bool> m_used;
};

// A debug line with {R}, {R2}, {RI}, {P} and {L} standing for the ids of
// r, r2 and sub|ri, the periphery atom's id and its location index.
std::string expand(std::string line, const char* periphery)
{
    auto put = [&line](const std::string& key, const std::string& value) {
        for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + value.size()))
            line.replace(at, key.size(), value);
    };
    const CDB_ATOM_NODE* p = periphery ? T_ENV::atom(periphery) : nullptr;
    if (p) {
        put("{P}", std::to_string(p->get_id()));
        put("{L}", std::to_string(p->get_location_index()));
    }
    if (const CDB_ATOM_NODE* r2 = T_ENV::atom("r2")) put("{R2}", std::to_string(r2->get_id()));
    if (const CDB_ATOM_NODE* ri = T_ENV::atom("sub|ri")) put("{RI}", std::to_string(ri->get_id()));
    put("{R}", std::to_string(T_ENV::atom("r")->get_id()));
    return line;
}

// ---- the classification ----------------------------------------------------------------------

struct CLASS_CASE {
    const char* name;
    VARIANT variant;
    ASSIGNMENTS assignments;
    LINES settings;
    const char* periphery; // the periphery atom the debug lines name
    std::string mark;      // r's P2C_TEPI mark ("" none)
    int pulse;             // r's pulse width (-1 none)
    LINES debug;           // every KORVA debug line, the verbose ones included
    std::string r2_mark = "";
};

void PrintTo(const CLASS_CASE& c, std::ostream* os) { *os << c.name; }

class Classification : public KorvaDedicatedRepopulation, public ::testing::WithParamInterface<CLASS_CASE> {};

const std::string WORKING = "Dedicated Repopulation: working on core ff {R} - r";
const std::string HAS_P2C = "   has_p2c_depopulation_acf_on on it";
const std::string HAS_C2P = "   has_c2p_depopulation_acf_on on it";
const std::string P2C_ACCEPTED = "Depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R}";
const std::string C2P_ACCEPTED = "Depopulation on C2P from Periphery atom {P} placed on {L} to core ff {R}";
const std::string ACF_ON_FANOUT = "Dedicated Repopulation:  acf on fanout {P} - o~obuf";
const LINES ONE_ACCEPTED = {"P2C dedicated depopulation depops 1 core ff",
                            "running u2b2 for p2c/c2p tepi repop at post-plan"};
// The register inside the black box, fed by r, has no transfer of its own.
const LINES INSIDE_THE_BOX = {"Dedicated Repopulation: working on core ff {RI} - sub|ri",
                              "Dedicated Repopulation: found no c2p connection on core ff {RI}"};
LINES refused(const char* reason, const char* name = "r")
{
    return {std::string("1 paths cannot be implemented as TEPI because of ") + reason, std::string("\t") + name};
}

const ASSIGNMENTS P2C_ON_R = {{"r", "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"}};
const ASSIGNMENTS C2P_ON_R = {{"r", "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER", "2"}};
ASSIGNMENTS with(ASSIGNMENTS a, const ASSIGNMENTS& more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

TEST_P(Classification, MarksAcceptedRegistersAndReportsRefusedOnes)
{
    const CLASS_CASE& c = GetParam();
    set({"korva_dedicated_repopulation_verbose_debug=on"});
    set(c.settings);
    std::vector<std::string> pins{c.variant.c2p ? "o" : "a"};
    FITCC_ENV* env = make_placed(design(c.variant), c.assignments, pins);
    if (c.variant.placed) place_on("r", DEV_ELEMENT_FF);
    clear_records();

    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));

    EXPECT_EQ(mark_of("r"), c.mark);
    const bool accepted = !c.mark.empty();
    EXPECT_EQ(is_locked("r"), accepted);
    EXPECT_EQ(T_ENV::atom("r")->test_bit(CDB_BIT_RETIMER_LOCKED), accepted);
    EXPECT_EQ(pulse_of("r"), c.pulse);
    if (c.variant.second_register) {
        EXPECT_EQ(mark_of("r2"), c.r2_mark);
    }
    LINES expected;
    for (const std::string& l : c.debug) expected.push_back(expand(l, c.periphery));
    EXPECT_EQ(debug_texts_of("KORVA"), expected);
    const std::size_t listed = accepted + !c.r2_mark.empty();
    if (listed == 0) {
        EXPECT_TRUE(engine_calls().empty());
    } else {
        const std::string n = std::to_string(listed);
        EXPECT_EQ(engine_calls(),
                  (LINES{"rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::depopulate_registers(" + n + ")",
                         "rtm_utility_factory(RTM_ENV)",
                         "RTM_UTILITY::repopulate_periphery_transfers(" +
                             (c.variant.c2p ? "0, " + n : n + ", 0") + ")"}));
        // The engine put the register on a pipeline-register site.
        const CDB_ATOM_NODE* r = T_ENV::atom("r");
        EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(r));
        ASSERT_TRUE(r->is_placed());
        EXPECT_NE(die().get_route_info()->get_tepi_route_gid(r->get_location_index()), DEV_ILLEGAL_GLOBAL_ID);
    }
    EXPECT_EQ(netlist_problems(*env->get_atom_netlist()), "");
}

const CLASS_CASE CLASS_CASES[] = {
    {"p2c_accepted", {}, P2C_ON_R, {}, "a~ibuf", "P2C", -1, cat({{WORKING, HAS_P2C, P2C_ACCEPTED}, ONE_ACCEPTED})},
    // The unassigned register of a placed periphery output is accepted by
    // the setting that skips the assignment check.
    {"p2c_every_transfer_setting",
     {},
     {},
     {"kd_emif_depop_ff_for_every_p2c=on"},
     "a~ibuf",
     "P2C",
     -1,
     cat({{WORKING, P2C_ACCEPTED}, ONE_ACCEPTED})},
    {"p2c_switched_off",
     {},
     P2C_ON_R,
     {"kd_disable_depop_emif_p2c=on"},
     nullptr,
     "",
     -1,
     cat({{WORKING, HAS_P2C, "Dedicated Repopulation: found no c2p connection on core ff {R}"},
          refused("multiple fan-out on connection")})},
    {"c2p_own_delay_chain_wins",
     {true},
     with(C2P_ON_R, {{"r", "PLEXA_REGISTER_DELAY_CHAIN", "217"}, {"o~obuf", "PLEXA_REGISTER_DELAY_CHAIN", "218"}}),
     {},
     "o~obuf",
     "C2P",
     2,
     cat({{WORKING, HAS_C2P, ACF_ON_FANOUT, C2P_ACCEPTED}, ONE_ACCEPTED})},
    {"c2p_periphery_delay_chain",
     {true},
     with(C2P_ON_R, {{"o~obuf", "PLEXA_REGISTER_DELAY_CHAIN", "218"}}),
     {},
     "o~obuf",
     "C2P",
     4,
     cat({{WORKING, HAS_C2P, ACF_ON_FANOUT, C2P_ACCEPTED}, ONE_ACCEPTED})},
    // The periphery instance's own assignment accepts the register.
    {"c2p_periphery_assignment_and_delay_chain",
     {true},
     {{"o~obuf", "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER", "2"},
      {"o~obuf", "PLEXA_REGISTER_DELAY_CHAIN", "216"}},
     {},
     "o~obuf",
     "C2P",
     1,
     cat({{WORKING, ACF_ON_FANOUT, C2P_ACCEPTED}, ONE_ACCEPTED})},
    {"c2p_no_delay_chain", {true}, C2P_ON_R, {}, "o~obuf", "C2P", -1,
     cat({{WORKING, HAS_C2P, ACF_ON_FANOUT, C2P_ACCEPTED}, ONE_ACCEPTED})},
    {"assigned_with_an_enable",
     {false, true},
     P2C_ON_R,
     {},
     nullptr,
     "",
     -1,
     cat({{WORKING, HAS_P2C, "Skip depopulation on core atom {R} due to secondary signal"},
          refused("secondary signal usage")})},
    // Found on the periphery's assignment: the secondary-signal test of
    // the periphery-to-core step.
    {"periphery_assigned_with_an_enable",
     {false, true},
     {{"a~ibuf", "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"}},
     {},
     "a~ibuf",
     "",
     -1,
     cat({{WORKING,
           "Skip depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R} due to secondary signal"},
          refused("secondary signal usage")})},
    {"clear_tied_to_ground_is_no_secondary_signal", {false, false, true}, P2C_ON_R, {}, "a~ibuf", "P2C", -1,
     cat({{WORKING, HAS_P2C, P2C_ACCEPTED}, ONE_ACCEPTED})},
    {"p2c_without_fanout",
     {false, false, false, true},
     P2C_ON_R,
     {},
     "a~ibuf",
     "",
     -1,
     cat({{WORKING, HAS_P2C,
           "Skip depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R} due to 0 fanout"},
          refused("disconnected core register")})},
    {"p2c_into_a_partition",
     {false, false, false, false, true},
     P2C_ON_R,
     {},
     "a~ibuf",
     "",
     -1,
     cat({{WORKING, HAS_P2C,
           "Skip depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R} due to boundary port"},
          INSIDE_THE_BOX, refused("multiple fan-out on connection", "sub|ri"), refused("partition boundary crossing")})},
    {"p2c_into_a_partition_allowed",
     {false, false, false, false, true},
     P2C_ON_R,
     {"kd_p2c_dedicated_depopulation_skip_boundary_port=off"},
     "a~ibuf",
     "P2C",
     -1,
     cat({{WORKING, HAS_P2C, P2C_ACCEPTED}, INSIDE_THE_BOX, refused("multiple fan-out on connection", "sub|ri"),
          ONE_ACCEPTED})},
    // Two registers on one periphery output: the assigned one is taken;
    // the other finds no transfer of its own.
    {"periphery_drives_two_registers",
     {false, false, false, false, false, true},
     P2C_ON_R,
     {},
     "a~ibuf",
     "P2C",
     -1,
     cat({{WORKING, HAS_P2C,
           "Not skipping depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R} though the "
           "periphery has more than 1 fanout",
           P2C_ACCEPTED, "Dedicated Repopulation: working on core ff {R2} - r2",
           "Dedicated Repopulation: found no c2p connection on core ff {R2}"},
          refused("multiple fan-out on connection", "r2"), ONE_ACCEPTED})},
    {"periphery_assigned_drives_two_registers",
     {false, false, false, false, false, true},
     {{"a~ibuf", "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"}},
     {},
     "a~ibuf",
     "P2C",
     -1,
     {WORKING,
      "Not skipping depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R} though the periphery has "
      "more than 1 fanout",
      P2C_ACCEPTED, "Dedicated Repopulation: working on core ff {R2} - r2",
      "Not skipping depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R2} though the periphery "
      "has more than 1 fanout",
      "Depopulation on P2C from Periphery atom {P} placed on {L} to core ff {R2}",
      "P2C dedicated depopulation depops 2 core ff", "running u2b2 for p2c/c2p tepi repop at post-plan"},
     "P2C"},
    {"c2p_with_a_core_fanout",
     {true, false, false, false, false, false, true},
     C2P_ON_R,
     {},
     "o~obuf",
     "",
     -1,
     cat({{WORKING, HAS_C2P, ACF_ON_FANOUT, "Dedicated Repopulation: found more than one c2p connection on core ff {R}"},
          refused("multiple fan-out on connection")})},
    {"placed_unassigned",
     {false, false, false, false, false, false, false, true},
     {},
     {},
     nullptr,
     "",
     -1,
     {WORKING, "Dedicated Repopulation: found one candidate but already placed {R}"}},
    {"placed_assigned", {false, false, false, false, false, false, false, true}, P2C_ON_R, {}, nullptr, "", -1,
     {WORKING, HAS_P2C}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Classification, ::testing::ValuesIn(CLASS_CASES),
                         [](const ::testing::TestParamInfo<CLASS_CASE>& i) { return std::string(i.param.name); });

// ---- contradictory assignments ---------------------------------------------------------------

// Six registers r0..r5 on pin a, each out on its own pin, each with both
// force assignments.
void six_conflicts(B& b)
{
    CDB_ATOM_OTERM* a = B::out(b.input("a"));
    CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        b.output("q" + n, B::out(b.reg("r" + n, a, clk)));
    }
}

ASSIGNMENTS both_on_six()
{
    ASSIGNMENTS out;
    for (int i = 0; i < 6; ++i) {
        const std::string r = "r" + std::to_string(i);
        out.push_back({r, "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"});
        out.push_back({r, "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER", "2"});
    }
    return out;
}

struct CAP_CASE {
    const char* name;
    LINES settings;
    std::size_t errors;
};

void PrintTo(const CAP_CASE& c, std::ostream* os) { *os << c.name; }

class ConflictCap : public KorvaDedicatedRepopulation, public ::testing::WithParamInterface<CAP_CASE> {};

TEST_P(ConflictCap, PostsErrorsUpToTheCapAndFails)
{
    const CAP_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make_placed(six_conflicts, both_on_six(), {"a"});
    EXPECT_FALSE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    const std::vector<HOST::CAPTURED_MESSAGE> posted = HOST::msg_captured();
    ASSERT_EQ(posted.size(), c.errors);
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].id, 20777u);
        EXPECT_EQ(posted[i].text, "Register r" + std::to_string(i) +
                                      " is targeted with both FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER and "
                                      "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER assignments.  A core register "
                                      "can only be implemented as a Plexa-Register for a single periphery transfer.  "
                                      "Remove at least one of these assignments.");
    }
    EXPECT_TRUE(engine_calls().empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mark_of(("r" + std::to_string(i)).c_str()), "");
}

const CAP_CASE CAP_CASES[] = {
    {"default_cap_stops_after_five", {}, 5},
    {"no_cap", {"korva_ded_depop_max_errors=0"}, 6},
    {"cap_of_two", {"korva_ded_depop_max_errors=2"}, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConflictCap, ::testing::ValuesIn(CAP_CASES),
                         [](const ::testing::TestParamInfo<CAP_CASE>& i) { return std::string(i.param.name); });

// A forced register that also has an exact location assignment: the
// error names the assignment, is not counted, and the register is still
// classified (placed by its constraint or not, it is not placed yet).
TEST_F(KorvaDedicatedRepopulation, LocationAssignmentConflictIsPostedAndClassificationGoesOn)
{
    FITCC_ENV* env = make_placed(design({}), with(P2C_ON_R, {{"r", "NODE_LOCATION", "FF_X1_Y1_N1"}}), {"a"});
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    const std::vector<HOST::CAPTURED_MESSAGE> posted = HOST::msg_captured();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 20776u);
    EXPECT_EQ(posted[0].text,
              "Register r is targeted with a FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER assignment, but also has "
              "an incompatible core location constraint.  Remove at least one of these assignments.");
    EXPECT_EQ(mark_of("r"), "P2C");
}

// ---- sequence --------------------------------------------------------------------------------

// One accepted p2c register, in order: the two profile bins, the device
// check, one engine for the depopulation, the port maps made, a second
// engine, the register's port map and routing GID, the repopulation.
TEST_F(KorvaDedicatedRepopulation, AcceptedRegisterCallSequence)
{
    FITCC_ENV* env = make_placed(design({}), P2C_ON_R, {"a"});
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    const std::string ibuf = "a~ibuf:out" + std::to_string(B::out(T_ENV::atom("a~ibuf"))->get_port_type()) + ":0";
    const LINES expected = {
        "GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Depopulation, 2147483647, null)",
        "GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Dedicated Depopulation, 2147483647, TRZ - Other)",
        "CUT_DEV_TEPI_UTIL::is_tepi_device(*)",
        "rtm_utility_factory(RTM_ENV)",
        "RTM_UTILITY::depopulate_registers(1)",
        "DBCM_BUNDLE_SINGLETON::get_bundle()",
        "DBCM_BUNDLE::has_reached_level(64, false)",
        "FITCC_ENV::run_u2b2_prefit(true)",
        "rtm_utility_factory(RTM_ENV)",
        "DBCM_BUNDLE::get_port_map_db(true)",
        "U2B2_PORT_MAP_DB::get(" + ibuf + ", 1, 1)",
        "cut_dev_obtain_dygr_dbcm_util(true)",
        "RTM_UTILITY::repopulate_periphery_transfers(1, 0)",
        "GEN_PROFILE_BINS::close(*)",
        "GEN_PROFILE_BINS::close(*)",
    };
    EXPECT_TRUE(journal_matches(
        journal_with_prefixes({"GEN_PROFILE_BINS::", "CUT_DEV_TEPI_UTIL::is_tepi_device", "rtm_utility_factory",
                               "RTM_UTILITY::", "DBCM_BUNDLE", "FITCC_ENV::run_u2b2", "U2B2_PORT_MAP_DB::get",
                               "cut_dev_obtain"}),
        expected));
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// ---- runs without an engine ------------------------------------------------------------------

// Nothing placed at the periphery: no transfer, no engine, no port map.
TEST_F(KorvaDedicatedRepopulation, NoCandidateNeedsNoEngine)
{
    FITCC_ENV* env = make_placed(design({}), P2C_ON_R, {});
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_TRUE(journal_with_prefixes({"DBCM_BUNDLE", "U2B2_", "FITCC_ENV::run_u2b2"}).empty());
    EXPECT_EQ(debug_texts_of("KORVA"), refused("multiple fan-out on connection"));
    EXPECT_EQ(mark_of("r"), "");
}

// ---- repopulation ----------------------------------------------------------------------------

// Periphery LUT "pl" (placed on a logic site) drives r and r2, both
// assigned; pin a drives r3, assigned. pl's output is routed out through
// two wires, so its port has two maps; r3's pin has one.
void two_maps(B& b)
{
    CDB_ATOM_OTERM* a = B::out(b.input("a"));
    CDB_ATOM_OTERM* clk = B::out(b.input("clk"));
    CDB_ATOM_LCELL_COMB* pl = b.lut("pl", CDB_LUTMASK::buffer(), {B::out(b.input("b"))});
    b.output("q", B::out(b.reg("r", B::out(pl), clk)));
    b.output("q2", B::out(b.reg("r2", B::out(pl), clk)));
    b.output("q3", B::out(b.reg("r3", a, clk)));
}

TEST_F(KorvaDedicatedRepopulation, PortWithTwoMapsGetsNoGid)
{
    ASSIGNMENTS assignments;
    for (const char* r : {"r", "r2", "r3"})
        assignments.push_back({r, "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"});
    FITCC_ENV* env = make_placed(two_maps, assignments, {"a"});
    place_on("pl", DEV_ELEMENT_LCELL_COMB);
    CDB_RE_ROUTING& routing = *env->get_chip_db_entry()->get_routing();
    {
        CDB_RE_ROUTING_MODIFIER modifier(&routing, "test");
        const int root = modifier.insert_source(B::out(T_ENV::atom("pl"))).first;
        int wire = 0;
        for (const char* r : {"r", "r2"}) {
            const int sink = modifier.insert_sink(root, B::in(T_ENV::atom(r), DB_IPORT_D));
            modifier.insert_wire_as_parent(sink, static_cast<uint32_t>(++wire));
        }
    }
    clear_records();

    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));

    const std::string pl = std::to_string(T_ENV::atom("pl")->get_id());
    const std::string ignoring = "Ignoring P2C/C2P repopulation for TERM COMBOUT of atom " + pl +
                                 " (pl) of type = LCELL_COMB: it has 2 port mappings, but we only deal with TERM "
                                 "with exact 1 port mapping";
    EXPECT_EQ(count_of(debug_texts_of("KORVA"), ignoring), 2);
    EXPECT_EQ(journal_with_prefixes({"FITCC_ENV::run_u2b2_prefit"}), LINES{"FITCC_ENV::run_u2b2_prefit(true)"})
        << "the port maps are made once";
    EXPECT_EQ(engine_calls().back(), "RTM_UTILITY::repopulate_periphery_transfers(3, 0)");
    // r3 went to a site by its pin; r and r2 wait for the repopulation after
    // routing.
    EXPECT_TRUE(T_ENV::atom("r3")->is_placed());
    for (const char* r : {"r", "r2"}) {
        EXPECT_EQ(mark_of(r), "P2C") << r;
        EXPECT_FALSE(T_ENV::atom(r)->is_placed()) << r;
    }
}

// ---- UIB/ESRAM core-to-periphery repopulation ------------------------------------------------

class UibEsramRepopulation : public KorvaDedicatedRepopulation {};

TEST_F(UibEsramRepopulation, CollectsOnlyTheUibEsramMark)
{
    FITCC_ENV* env = make_placed(two_maps, {}, {});
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    a2c->set_atom_metadata(T_ENV::atom("r"), sym("P2C_TEPI"), sym("UIB_ESRAM_C2P_ORIG"));
    a2c->set_atom_metadata(T_ENV::atom("r2"), sym("P2C_TEPI"), sym("C2P"));
    a2c->set_atom_metadata(T_ENV::atom("r3"), sym("P2C_TEPI"), sym("P2C"));
    CDB_RE_ROUTING_MODIFIER modifier(env->get_chip_db_entry()->get_routing(), "test");
    clear_records();
    KORVA_RETIMER::dedicated_repopulate_uib_esram_c2p_core_atoms(env, modifier);
    // Nothing routed: the engine finds no site and nothing is inserted or tainted.
    EXPECT_EQ(engine_calls(), (LINES{"rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::repopulate_uib_esram_c2p(1, 0)"}));
    EXPECT_TRUE(journal_with_prefixes({"FITCC_DESIGN::insert_atom", "FITCC_ENV::indicate_that"}).empty());
}

TEST_F(UibEsramRepopulation, EngineIsCalledWithAnEmptyList)
{
    FITCC_ENV* env = make_placed(two_maps, {}, {});
    CDB_RE_ROUTING_MODIFIER modifier(env->get_chip_db_entry()->get_routing(), "test");
    clear_records();
    KORVA_RETIMER::dedicated_repopulate_uib_esram_c2p_core_atoms(env, modifier);
    EXPECT_EQ(engine_calls(), (LINES{"rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::repopulate_uib_esram_c2p(0, 0)"}));
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, dedicated_repopulate_uib_esram_c2p_core_atoms, 2147483647, "
                    "null)"});
}

// r and r3 carry the mark; r's data arrives over a wire with a free
// pipeline-register site, r3 is not routed. The engine puts r on that
// site; the operation inserts it into the design and taints the netlist,
// whole or by pipeline register.
struct TAINT_CASE {
    const char* name;
    LINES settings;
    bool global;
};

void PrintTo(const TAINT_CASE& c, std::ostream* os) { *os << c.name; }

class UibEsramTaint : public KorvaDedicatedRepopulation, public ::testing::WithParamInterface<TAINT_CASE> {};

TEST_P(UibEsramTaint, InsertsCreatedAtomsAndTaints)
{
    const TAINT_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make_placed(two_maps, {}, {});
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    for (const char* r : {"r", "r3"})
        a2c->set_atom_metadata(T_ENV::atom(r), sym("P2C_TEPI"), sym("UIB_ESRAM_C2P_ORIG"));
    const DYGR_ROUTE_INFO& info = *die().get_route_info();
    uint32_t wire = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : info.gids(DEV_ELEMENT_LAB_RE))
        if (info.is_tepi_capable(g)) {
            wire = g;
            break;
        }
    ASSERT_NE(wire, DEV_ILLEGAL_GLOBAL_ID);
    CDB_RE_ROUTING_MODIFIER modifier(env->get_chip_db_entry()->get_routing(), "test");
    const int root = modifier.insert_source(B::out(T_ENV::atom("pl"))).first;
    modifier.insert_wire_as_parent(modifier.insert_sink(root, B::in(T_ENV::atom("r"), DB_IPORT_D)),
                                   dev_routing_index(wire));
    clear_records();

    KORVA_RETIMER::dedicated_repopulate_uib_esram_c2p_core_atoms(env, modifier);

    const CDB_ATOM_NODE* r = T_ENV::atom("r");
    EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(r));
    EXPECT_EQ(r->get_location_index(), info.get_tepi_site_gid(wire));
    const std::string id = std::to_string(r->get_id());
    const LINES taint = c.global ? LINES{"FITCC_ENV::indicate_that_atom_netlist_is_modified()"}
                                 : LINES{"FITCC_ENV::indicate_that_atom_netlist_is_modified(" + id + ", false, false)"};
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::", "FITCC_DESIGN::insert_atom", "FITCC_ENV::indicate_that"}),
              cat({{"RTM_UTILITY::repopulate_uib_esram_c2p(2, 1)", "FITCC_DESIGN::insert_atom(" + id + ", false, true)"},
                   taint}));
}

const TAINT_CASE TAINT_CASES[] = {
    {"global", {}, true},
    {"per_pipeline_register", {"korva_post_uib_esram_retimer_global_taint=off"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UibEsramTaint, ::testing::ValuesIn(TAINT_CASES),
                         [](const ::testing::TestParamInfo<TAINT_CASE>& i) { return std::string(i.param.name); });

// ---- a real design ---------------------------------------------------------------------------

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Every IO pin of the netlist on its own pad site, in netlist order, as
// the periphery placement leaves them before the post-plan operations.
void place_every_pin(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    const std::vector<uint32_t>& pads = place.get_gids_of_type(DEV_ELEMENT_IO_PAD);
    std::size_t next = 0;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_pin()) continue;
        ASSERT_LT(next, pads.size());
        const DYGR_PLACE_BLOCK* pad = place.get_place_block(pads[next++]);
        CDB_ATOM_MUTATOR::set_location(a, DEV_ELEMENT_IO_PAD, pad->get_gid());
        for (CDB_ATOM_NODE* buffer : {atom_named(netlist, a->get_string_hpath() + "~ibuf"),
                                      atom_named(netlist, a->get_string_hpath() + "~obuf")}) {
            if (buffer == nullptr) continue;
            const bool in = buffer->get_string_hpath().size() > 5 &&
                            buffer->get_string_hpath().compare(buffer->get_string_hpath().size() - 5, 5, "~ibuf") == 0;
            const DEV_ELEMENT_ENUM kind = in ? DEV_ELEMENT_IO_IBUF : DEV_ELEMENT_IO_OBUF;
            const uint32_t site = place.get_gid_of_type(kind, pad->get_x(), pad->get_y(), pad->get_subloc() + (in ? 1 : 2));
            ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID) << buffer->get_string_hpath();
            CDB_ATOM_MUTATOR::set_location(buffer, static_cast<uint16_t>(kind), site);
        }
    }
}

bool is_io_buffer(const CDB_ATOM_NODE* a)
{
    return a && (a->get_basic_type() == CDB_BASIC_IO_IBUF || a->get_basic_type() == CDB_BASIC_IO_OBUF);
}

// A shared design on a pipeline-register part with the force assignments
// on the registers at its top ports. The post-plan step puts the plain
// ones on pipeline-register sites next to their IO blocks with their
// marks and refuses the others with their reason, and the design still
// places and routes legally and computes what it computed.
struct REAL_CASE {
    const char* file;
    int moved;         // registers taken to pipeline-register sites
    const char* debug; // a line of the debug report
};

void PrintTo(const REAL_CASE& c, std::ostream* os) { *os << c.file; }

class RealDesign : public ::testing::TestWithParam<REAL_CASE> {};

TEST_P(RealDesign, TopPortRegistersGoNextToTheirIoBlocks)
{
    const REAL_CASE& c = GetParam();
    SKIP_WITHOUT_DESIGNS();
    SHARED_DESIGN_ENV design(c.file, dstr_get_dev_part_enum_by_string("GS1M"));
    if (!design.loaded()) GTEST_SKIP() << design.error();
    FITCC_ENV* env = design.env();
    CDB_ATOM_NETLIST& netlist = design.netlist();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    place_every_pin(netlist, die);

    // The registers a top port feeds or that feed one alone, with the
    // direction of their transfer and their IO buffer.
    struct TRANSFER {
        std::string name, mark;
        const CDB_ATOM_NODE* buffer;
    };
    std::vector<TRANSFER> transfers;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_ff()) continue;
        const CDB_ATOM_ITERM* d = a->get_input_term_by_type(DB_IPORT_D, 0);
        const CDB_ATOM_OTERM* src = d ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        const CDB_ATOM_OTERM* q = a->get_output_term_by_type(DB_OPORT_Q, 0);
        const CDB_ATOM_ITERM* sink =
            q && q->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN) ? q->get_first_fanout(CDB_TRAVERSE::FLATTEN) : nullptr;
        const char* variable = nullptr;
        if (src && is_io_buffer(src->get_my_node())) {
            transfers.push_back({a->get_string_hpath(), "P2C", src->get_my_node()});
            variable = "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER";
        } else if (sink && is_io_buffer(sink->get_my_node())) {
            transfers.push_back({a->get_string_hpath(), "C2P", sink->get_my_node()});
            variable = "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER";
        }
        if (variable == nullptr) continue;
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(a->get_string_hpath(), variable, "2", &error)) << error;
    }
    ASSERT_FALSE(transfers.empty());
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();

    debug_on();
    ASSERT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));

    const DYGR_PLACE_INFO& place = *die.get_place_info();
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    int moved = 0;
    for (const TRANSFER& t : transfers) {
        SCOPED_TRACE(t.name);
        const CDB_ATOM_NODE* r = atom_named(netlist, t.name);
        ASSERT_NE(r, nullptr);
        // A register with an enable or a clear stays in the core.
        if (mark_of(t.name.c_str()).empty()) continue;
        ++moved;
        EXPECT_EQ(mark_of(t.name.c_str()), t.mark);
        EXPECT_TRUE(r->test_bit(CDB_BIT_RETIMER_LOCKED));
        EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(r));
        ASSERT_TRUE(r->is_placed());
        EXPECT_NE(route.get_tepi_route_gid(r->get_location_index()), DEV_ILLEGAL_GLOBAL_ID);
        // Next to its IO block: no pipeline-register site lies in a column
        // between the IO column and the register's.
        const DYGR_PLACE_BLOCK* site = place.get_place_block(r->get_location_index());
        const DYGR_PLACE_BLOCK* io = place.get_place_block(t.buffer->get_location_index());
        EXPECT_LE(std::abs(site->get_x() - io->get_x()) + std::abs(site->get_y() - io->get_y()), 4)
            << site->get_name() << " for " << io->get_name();
    }
    EXPECT_EQ(moved, c.moved);
    EXPECT_TRUE(has_line(debug_texts_of("KORVA"), c.debug)) << c.debug;

    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(joined(HOST::check_routing(netlist, *env->get_chip_db_entry()->get_routing(), die)), "");
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
}

// sddac's one register at a top port has a synchronous clear; mul2's
// output registers are plain.
const REAL_CASE REAL_CASES[] = {
    {"sddac.json", 0, "1 paths cannot be implemented as TEPI because of secondary signal usage"},
    {"mul2.json", 32, "P2C dedicated depopulation depops 32 core ff"},
};

INSTANTIATE_TEST_SUITE_P(Shared, RealDesign, ::testing::ValuesIn(REAL_CASES),
                         [](const ::testing::TestParamInfo<REAL_CASE>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
