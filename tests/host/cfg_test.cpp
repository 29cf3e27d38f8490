// Settings layers and parsing, project assignments, regression-test keys.
#include <gtest/gtest.h>

#include "acf.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "support/test_support.h"
#include "tst.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A scratch folder removed at the end of the test.
class TEMP_DIR {
public:
    TEMP_DIR()
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal. On failure the path stays empty.
        char tmpl[] = "/tmp/orvane_cfg_XXXXXX";
        m_path = ::mkdtemp(tmpl) ? tmpl : "";
    }
    // The quotes keep the path one shell word. With an empty path rm gets an empty name and
    // removes nothing.
    ~TEMP_DIR() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string write(const std::string& name, const std::string& text) const
    {
        // Writing the same name again replaces the old text, which the tests that loop over rows
        // rely on.
        std::string p = m_path + "/" + name;
        // Binary mode keeps line endings exactly as given. The stream is a temporary, so it is
        // closed and the text written out before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    std::string m_path;
};

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, faults and journal are shared by the whole process, so each test starts by
        // clearing what an earlier one left.
        HOST::cfg_reset();
        HOST::fault_clear();
        HOST::journal_clear();
    }
    // GoogleTest builds a new fixture object for each test, so each test also gets a folder of its
    // own.
    TEMP_DIR dir;
};

} // namespace

// Each row names which layers give the setting "s" a value; the highest wins.
TEST_F(Settings, HigherLayerWinsAndEachLayerIsKept)
{
    struct ROW {
        bool project, ini, set, runtime;
        const char* expected;
        HOST::CFG_LAYER layer;
    };
    // From lowest to highest the layers are project ini, ini file, command line and runtime. The
    // expected text is the name of the winning layer, so a wrong winner shows up by name.
    const ROW rows[] = {
        {true, false, false, false, "project", HOST::CFG_LAYER::PROJECT_INI},
        {true, true, false, false, "ini", HOST::CFG_LAYER::INI_FILE},
        {true, false, true, false, "set", HOST::CFG_LAYER::COMMAND_LINE},
        {false, true, true, false, "set", HOST::CFG_LAYER::COMMAND_LINE},
        {true, true, true, true, "runtime", HOST::CFG_LAYER::RUNTIME},
        {false, false, false, true, "runtime", HOST::CFG_LAYER::RUNTIME},
    };
    for (const ROW& r : rows) {
        // Without this reset a runtime value from one row would win in the next.
        HOST::cfg_reset();
        std::string error;
        // Loaded highest first, to show the layer, not the order, decides.
        if (r.runtime) cfg_set_value("s", "runtime");
        if (r.set) {
            ASSERT_TRUE(HOST::cfg_set_from_text("s=set", &error)) << error;
        }
        if (r.ini) {
            ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("i.ini", "s = ini\n"), &error)) << error;
        }
        if (r.project) {
            ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("orvane.ini", "s = project\n"), &error,
                                                HOST::CFG_LAYER::PROJECT_INI))
                << error;
        }
        EXPECT_EQ(cfg_get_value("s", "none"), r.expected);
        HOST::CFG_LAYER layer;
        // The value alone does not prove where it came from, so the layer that supplied it is
        // asked for as well.
        ASSERT_TRUE(HOST::cfg_layer_of("s", &layer));
        EXPECT_EQ(layer, r.layer) << r.expected;
    }
}

TEST_F(Settings, LaterIniFileOverridesEarlierAndMissingSettingsGiveDefaults)
{
    std::string error;
    ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("a.ini", "x = 1\ny = 2\n"), &error)) << error;
    ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("b.ini", "x = 3\n"), &error)) << error;
    // Both files belong to the same layer, where the later one wins setting by setting: x becomes
    // 3, while y keeps the 2 from the first file.
    EXPECT_EQ(cfg_get_int_value("x", -1), 3);
    EXPECT_EQ(cfg_get_int_value("y", -1), 2);
    EXPECT_EQ(cfg_get_int_value("missing", 42), 42);
    // Asked with both defaults, so a fixed answer of on or off cannot pass.
    EXPECT_TRUE(cfg_is_on("missing", true));
    EXPECT_FALSE(cfg_is_on("missing", false));
    EXPECT_DOUBLE_EQ(cfg_get_double_value("missing", 2.5), 2.5);
    EXPECT_EQ(cfg_get_value("missing"), "");
    EXPECT_EQ(cfg_get_value("missing", "dflt"), "dflt");
}

// A scoped override reads the text, writes its own, then writes the text
// back; with no value to start with, the setting must read as its default
// again afterwards.
TEST_F(Settings, WritingBackAnEmptyTextRestoresTheDefault)
{
    // Nothing has been set, so this is the empty text, the same text that a missing setting gives.
    std::string before = cfg_get_value("bsyn_irtm");
    cfg_set_value("bsyn_irtm", "on");
    EXPECT_TRUE(cfg_is_on("bsyn_irtm", false));
    cfg_set_value("bsyn_irtm", before);
    // An empty text must count as no value in each typed read. Were it stored as off, the read
    // with default true would fail; were it read as 0, the integer read would not give 7.
    EXPECT_FALSE(cfg_is_on("bsyn_irtm", false));
    EXPECT_TRUE(cfg_is_on("bsyn_irtm", true));
    EXPECT_EQ(cfg_get_int_value("bsyn_irtm", 7), 7);
    EXPECT_EQ(cfg_get_value("bsyn_irtm", "dflt"), "dflt");
}

TEST_F(Settings, IniSyntaxCommentsBlanksAndLineEndings)
{
    std::string error;
    // The three leading bytes are the UTF-8 byte order mark, and the comment behind them must
    // still be recognised. The mixed CRLF and LF endings check that no carriage return ends up in
    // a value.
    const std::string text = "\xEF\xBB\xBF# comment\r\n"
                             "; another\n"
                             "\n"
                             "   a = on   \r\n"
                             "b=two words ; trailing comment\n"
                             "c = x=y\n"
                             "d = semi;colon#hash\n"
                             "e =\n";
    ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("s.ini", text), &error)) << error;
    EXPECT_TRUE(cfg_is_on("a", false));
    // A semicolon after a blank starts a comment, so the value ends at "two words" without the
    // blank. Inside a word, as in the value of d below, it is plain text.
    EXPECT_EQ(cfg_get_value("b"), "two words");
    // The line is split at the first equals sign, and later ones belong to the value.
    EXPECT_EQ(cfg_get_value("c"), "x=y");
    EXPECT_EQ(cfg_get_value("d"), "semi;colon#hash");
    // A name with nothing behind the equals sign is valid, but it reads as if it were not set.
    EXPECT_EQ(cfg_get_value("e", "dflt"), "dflt");
}

TEST_F(Settings, MalformedIniLineNamesFileAndLineAndKeepsNothing)
{
    struct ROW {
        const char* text;
        int line;
        const char* why;
    };
    const ROW rows[] = {
        {"good = 1\nno equals sign\n", 2, "expected 'name = value'"},
        {"good = 1\n\n# c\n = 5\n", 4, "missing setting name"},
        {"good = 1\ntwo words = 5\n", 2, "is not a setting name"},
        {"good = 1\nname/x = 5\n", 2, "is not a setting name"},
    };
    for (const ROW& r : rows) {
        HOST::cfg_reset();
        std::string path = dir.write("bad.ini", r.text), error;
        EXPECT_FALSE(HOST::cfg_load_ini_file(path, &error));
        EXPECT_NE(error.find(path + ":" + std::to_string(r.line) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(r.why), std::string::npos) << error;
        // The good first line must not take effect either. A file with one bad line is refused as
        // a whole.
        EXPECT_EQ(cfg_get_value("good", "absent"), "absent") << "half-loaded: " << r.text;
    }
    std::string error;
    // The helper creates "x", but the path read is "x.missing", which does not exist.
    EXPECT_FALSE(HOST::cfg_load_ini_file(dir.write("x", "") + ".missing", &error));
    EXPECT_NE(error.find("cannot read ini file"), std::string::npos) << error;
}

TEST_F(Settings, SetFromTextRejectsMalformedText)
{
    // One text has no equals sign, one has no name, and one has a blank inside the name. The
    // message has to quote the text as given.
    for (const char* bad : {"novalue", "=5", "a b=1"}) {
        std::string error;
        EXPECT_FALSE(HOST::cfg_set_from_text(bad, &error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(HOST::cfg_set_from_text(" name = a=b ", &error));
    // Blanks around the whole text are dropped, and again only the first equals sign separates
    // name and value.
    EXPECT_EQ(cfg_get_value("name"), "a=b");
}

// Out of range is refused, never clamped behind the user's back; the ends
// of each range are taken.
TEST_F(Settings, PlacerPackingSettingsRefuseValuesOutsideTheirRange)
{
    struct ROW {
        const char* name;
        int lo, hi;
    };
    const ROW rows[] = {
        {"host_place_fill", 0, 100},          {"host_place_fill_reach", 1, 64},     {"host_place_spread_reach", 1, 64},
        {"host_place_pack_reach", 0, 64},     {"host_place_pack", 0, 100000},       {"host_place_cell_headroom", 0, 100000},
        {"host_place_open_labs", 0, 1},       {"host_place_lab_swaps", 0, 1},       {"host_place_wire_spread", 0, 1},
        {"host_place_lab_inputs", 10, 100},
    };
    for (const ROW& r : rows) {
        const std::string name = r.name;
        const std::string range = "out of range (" + std::to_string(r.lo) + " to " + std::to_string(r.hi) + ")";
        // The first two values are the nearest ones outside the range: for 0 to 100 they are -1
        // and 101. The rest are far off or not whole numbers.
        for (const std::string& bad : {std::to_string(r.lo - 1), std::to_string(r.hi + 1), std::string("-1000"),
                                       std::string("99999999999"), std::string("lots"), std::string("2.5")}) {
            // Cleared for each value, so that the "unset" check below cannot be met or broken by
            // an earlier one.
            HOST::cfg_reset();
            std::string error;
            EXPECT_FALSE(HOST::cfg_set_from_text(name + "=" + bad, &error)) << name << "=" << bad;
            EXPECT_NE(error.find(name + "=" + bad), std::string::npos) << error;
            // 99999999999 has only digits but does not fit an int, so it gets the same message as
            // a word or a fraction and not the range message.
            const bool number = bad != "lots" && bad != "2.5" && bad != "99999999999";
            EXPECT_NE(error.find(number ? range : "is not a whole number"), std::string::npos) << error;
            // A refused value must leave no trace, neither as given nor moved to the nearest
            // limit.
            EXPECT_EQ(cfg_get_value(r.name, "unset"), "unset") << name << "=" << bad;
        }
        // Both ends belong to the range. The default of -1 lies outside all the ranges listed, so
        // a value that was not stored cannot pass as stored.
        for (int good : {r.lo, r.hi}) {
            std::string error;
            EXPECT_TRUE(HOST::cfg_set_from_text(name + "=" + std::to_string(good), &error)) << error;
            EXPECT_EQ(cfg_get_int_value(r.name, -1), good);
        }
    }
}

TEST_F(Settings, OnOffParsing)
{
    struct ROW {
        const char* text;
        int expected; // 1 on, 0 off, -1 unparsable: the caller's default
    };
    // Case does not matter, but the whole text must match: "onn", "o" and "1.0" are neither on nor
    // off. The empty text in the last row acts as no value.
    const ROW rows[] = {{"on", 1},   {"ON", 1},    {"True", 1},  {"1", 1},   {"off", 0},  {"OFF", 0},
                        {"false", 0}, {"FaLsE", 0}, {"0", 0},     {"yes", -1}, {"2", -1},   {"onn", -1},
                        {"o", -1},    {"1.0", -1},  {"-1", -1},   {"", -1}};
    for (const ROW& r : rows) {
        cfg_set_value("flag", r.text);
        for (bool dflt : {false, true}) {
            // Text that cannot be parsed gives the caller's default, so those rows must follow
            // dflt both ways, while the others must ignore it.
            bool want = r.expected < 0 ? dflt : r.expected == 1;
            EXPECT_EQ(cfg_is_on("flag", dflt), want) << "'" << r.text << "' default " << dflt;
        }
    }
}

TEST_F(Settings, NumberParsingFallsBackToTheDefault)
{
    struct ROW {
        const char* text;
        bool int_ok;
        int int_value;
        bool double_ok;
        double double_value;
    };
    // The two readers accept different texts. Whole numbers past the 32-bit limits fail as int but
    // work as double, and so do fractions, exponents and hex: "0x10" reads as 16.0. Trailing
    // letters, "nan" and "inf" are refused by both.
    const ROW rows[] = {
        {"42", true, 42, true, 42.0},
        {"-7", true, -7, true, -7.0},
        {"+3", true, 3, true, 3.0},
        {"2147483647", true, 2147483647, true, 2147483647.0},
        {"2147483648", false, 0, true, 2147483648.0},
        {"-2147483649", false, 0, true, -2147483649.0},
        {"1.5", false, 0, true, 1.5},
        {"1e3", false, 0, true, 1000.0},
        {"0x10", false, 0, true, 16.0},
        {"12abc", false, 0, false, 0},
        {"nan", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"on", false, 0, false, 0},
    };
    for (const ROW& r : rows) {
        cfg_set_value("n", r.text);
        // The defaults -99 and -0.5 are the value of no row, so a fallback can be told from a
        // parsed number.
        EXPECT_EQ(cfg_get_int_value("n", -99), r.int_ok ? r.int_value : -99) << r.text;
        EXPECT_DOUBLE_EQ(cfg_get_double_value("n", -0.5), r.double_ok ? r.double_value : -0.5) << r.text;
    }
    // A number is kept as its decimal text, so the text reader sees it as well.
    cfg_set_int_value("n", -12);
    EXPECT_EQ(cfg_get_value("n"), "-12");
}

TEST_F(Settings, OnlyWritesAreJournaled)
{
    cfg_set_on("a");
    cfg_set_off("b");
    cfg_set_value("c", "text");
    cfg_set_int_value("d", 5);
    // These four reads must leave no line in the journal that is compared next.
    cfg_is_on("a", false);
    cfg_get_value("c");
    cfg_get_int_value("d", 0);
    cfg_get_double_value("d", 0);
    EXPECT_EQ(HOST::journal_lines(), (std::vector<std::string>{"cfg_set_on(a)", "cfg_set_off(b)",
                                                               "cfg_set_value(c, text)", "cfg_set_int_value(d, 5)"}));
    // Being journaled does not replace the effect: the writes must also be seen by the readers,
    // here against the opposite default.
    EXPECT_TRUE(cfg_is_on("a", false));
    EXPECT_FALSE(cfg_is_on("b", true));
}

// Reads are not journaled; a test that must know what a step asked for
// records them.
TEST_F(Settings, TheReadRecorderKeepsTheNamesReadWhileOn)
{
    cfg_is_on("before", false);
    HOST::cfg_record_reads(true);
    cfg_is_on("a", false);
    cfg_get_int_value("b", 0);
    cfg_get_double_value("c", 0);
    cfg_get_value("a");
    cfg_set_on("written");
    HOST::cfg_record_reads(false);
    cfg_is_on("after", false);
    // Names are kept in reading order with repeats, whichever typed reader was used. The reads
    // before and after the recording and the write in between do not appear.
    EXPECT_EQ(HOST::cfg_recorded_reads(), (std::vector<std::string>{"a", "b", "c", "a"}));
    // Switching the recorder on again starts an empty list, while switching it off keeps the list
    // for the test to read.
    HOST::cfg_record_reads(true);
    EXPECT_TRUE(HOST::cfg_recorded_reads().empty());
    HOST::cfg_record_reads(false);
}

TEST_F(Settings, FailOpsSettingInjectsFaultsFromEveryLayer)
{
    std::string error;
    ASSERT_TRUE(HOST::cfg_load_ini_file(dir.write("f.ini", "host_fail_ops = run_u2b2, place\n"), &error));
    ASSERT_TRUE(HOST::cfg_set_from_text("host_fail_ops=route", &error));
    // Each layer names other operations. For an ordinary setting the runtime value would hide the
    // lower ones, but here the names of all the layers count together.
    cfg_set_value("host_fail_ops", "is_tepi_device");
    // The ini text lists two names with a comma and a blank, so the blank must not become part of
    // "place".
    for (const char* op : {"run_u2b2", "place", "route", "is_tepi_device"}) EXPECT_TRUE(HOST::injected(op)) << op;
    // An operation that no layer names must not fail.
    EXPECT_FALSE(HOST::injected("finalize"));
}

TEST_F(Settings, NullNameIsAnInternalError)
{
    // Checked for a read and a write, since both take the name straight from the caller.
    EXPECT_THROW(cfg_is_on(nullptr, false), TEST::INTERNAL_ERROR);
    EXPECT_THROW(cfg_set_on(nullptr), TEST::INTERNAL_ERROR);
}

// ---- project assignments ------------------------------------------------

namespace {

using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
using INT_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_INTEGER, ACF_VALUE_TYPE_NONE>;
using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;
using STRING_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_STRING, ACF_VALUE_TYPE_NONE>;

class Assignments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The assignment table is shared like the settings, so it is emptied for each test,
        // together with faults and journal.
        HOST::assignment_reset();
        HOST::fault_clear();
        HOST::journal_clear();
    }
    void set_global(const char* name, const char* value)
    {
        std::string error;
        // A fatal check inside a helper leaves only the helper, not the test that called it. The
        // message carries the reason from the loader.
        ASSERT_TRUE(HOST::assignment_set_global(name, value, &error)) << error;
    }
    void set_instance(const char* instance, const char* name, const char* value)
    {
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(instance, name, value, &error)) << error;
    }
    HDB_OPTION_INTERFACE* project() { return HOST::assignment_options(); }
};

} // namespace

TEST_F(Assignments, GlobalAndInstanceAreSeparate)
{
    set_global("ENABLE_INTERMEDIATE_SNAPSHOTS", "on");
    set_instance("top|sub|reg", "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2");
    // The same variable gets the opposite value on the instance, so reading the wrong one of the
    // two is noticed.
    set_instance("top|sub|reg", "ENABLE_INTERMEDIATE_SNAPSHOTS", "off");

    const BOOL_OPTION* g = BOOL_OPTION::get_single_option(project(), ENABLE_INTERMEDIATE_SNAPSHOTS, true);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->get_value());
    const BOOL_OPTION* i = BOOL_OPTION::get_single_option("top|sub|reg", ENABLE_INTERMEDIATE_SNAPSHOTS, true);
    ASSERT_NE(i, nullptr);
    EXPECT_FALSE(i->get_value());
    // The option leads back to its assignment, which knows the instance it was made for.
    EXPECT_EQ(i->get_assignment()->get_instance(), "top|sub|reg");

    // No fallback either way, and names match whole.
    EXPECT_EQ(ENUM_OPTION::get_single_option(project(), FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER, true),
              nullptr);
    // A parent path, a longer name with the same beginning and an empty name must all find
    // nothing, so neither prefix matching nor a fallback to the project value can pass.
    EXPECT_EQ(BOOL_OPTION::get_single_option("top|sub", ENABLE_INTERMEDIATE_SNAPSHOTS, true), nullptr);
    EXPECT_EQ(BOOL_OPTION::get_single_option("top|sub|reg2", ENABLE_INTERMEDIATE_SNAPSHOTS, true), nullptr);
    EXPECT_EQ(BOOL_OPTION::get_single_option("", ENABLE_INTERMEDIATE_SNAPSHOTS, true), nullptr);
    const ENUM_OPTION* e =
        ENUM_OPTION::get_single_option("top|sub|reg", FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_value(), 2);
}

// The libraries hold instance names and name spaces, not text: the name's
// short path is the key the loader stored.
TEST_F(Assignments, LookupsByInstanceNameAndNameSpace)
{
    HDB_NAMESPACE ns("top");
    // The path is given relative to the name space.
    HDB_INSTANCE_NAME* reg = ns.use_path("core|pipe|reg");
    HDB_INSTANCE_NAME* other = ns.use_path("core|pipe|reg2");
    ASSERT_NE(reg, nullptr);
    // Stored under the text the name itself reports. The next line uses the literal path, and both
    // are found through the same name below, so the two keys must be equal.
    set_instance(reg->get_short_hpath(HDB_HPATH_SHORT).c_str(), "LCELL_PERIPHERY_ROUTER", "2");
    set_instance("core|pipe|reg", "NODE_LOCATION", "X1_Y2");
    set_global("ENABLE_FORMAL_VERIFICATION", "on");

    const ENUM_OPTION* e = ENUM_OPTION::get_single_option(reg, LCELL_PERIPHERY_ROUTER, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_value(), 2);
    EXPECT_EQ(ENUM_OPTION::get_single_option(other, LCELL_PERIPHERY_ROUTER, true), nullptr);
    // The cast picks the overload for instance names, since a bare nullptr could also mean the
    // text overload. A null name has no assignments.
    EXPECT_EQ(ENUM_OPTION::get_single_option(static_cast<const HDB_INSTANCE_NAME*>(nullptr), LCELL_PERIPHERY_ROUTER,
                                             true),
              nullptr);
    ASSERT_NE(HDB_LOCATION_OPTION::get_option(reg, true), nullptr);
    EXPECT_EQ(HDB_LOCATION_OPTION::get_option(reg, true)->get_string_value(), "X1_Y2");

    // A name space stands for the whole design, so it reads the project-wide value.
    const BOOL_OPTION* fv = BOOL_OPTION::get_single_option(&ns, ENABLE_FORMAL_VERIFICATION, true);
    ASSERT_NE(fv, nullptr);
    EXPECT_TRUE(fv->get_value());
    EXPECT_NE(HDB_OPTION::get_option(&ns, ENABLE_FORMAL_VERIFICATION, true, 4), nullptr);
    EXPECT_EQ(HDB_OPTION::get_option(&ns, ENABLE_INTERMEDIATE_SNAPSHOTS, true, 4), nullptr);
}

TEST_F(Assignments, SectionsSeeTheProjectAssignments)
{
    set_global("AUTO_DELAY_CHAINS", "true");
    HDB_SECTION* def = project()->find_section(ACF_SECTION_TYPE_DEFAULT, "");
    HDB_SECTION* files = project()->find_section(ACF_SECTION_TYPE_PROJECT_FILES, "");
    ASSERT_NE(def, nullptr);
    ASSERT_NE(files, nullptr);
    // Asking again must give the same object, because callers may keep the pointer and compare it.
    EXPECT_EQ(def, project()->find_section(ACF_SECTION_TYPE_DEFAULT, ""));
    // Only the unnamed section exists, and a name that is not known gives null instead of a new
    // section.
    EXPECT_EQ(project()->find_section(ACF_SECTION_TYPE_DEFAULT, "named"), nullptr);
    // The value was set on the project and is read through its section, so the two must share one
    // store.
    const BOOL_OPTION* o = BOOL_OPTION::get_single_option(def, AUTO_DELAY_CHAINS, true);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->get_bool_value());
    EXPECT_EQ(BOOL_OPTION::get_single_option(static_cast<const HDB_SECTION*>(nullptr), AUTO_DELAY_CHAINS, true),
              nullptr);

    // Seen from a design name space: the same project section.
    HDB_NAMESPACE ns("top");
    // The name space has no sections of its own, so the very same object is expected and not an
    // equal copy.
    EXPECT_EQ(HDB_SECTION::find_section(&ns, ACF_SECTION_TYPE_DEFAULT, ""), def);
    EXPECT_EQ(HDB_SECTION::find_section(&ns, ACF_SECTION_TYPE_DEFAULT, "named"), nullptr);
    EXPECT_EQ(HDB_SECTION::find_section(nullptr, ACF_SECTION_TYPE_DEFAULT, ""), nullptr);
}

TEST_F(Assignments, TypedReadsOfEveryValueType)
{
    // Written in lower case and read back through the variable's number.
    set_global("max_wires_for_periphery_core_transfer", "-12"); // names compare without case
    set_global("OPTIMIZE_HOLD_TIMING", "3");
    set_global("VSR_FILE", "a b.vsr");
    set_global("MAX_DELAY_FOR_PERIPHERY_CORE_TRANSFER", "1.25 ns");
    set_instance("p|pin", "NODE_LOCATION", "X3_Y4_N0");

    const INT_OPTION* i = INT_OPTION::get_single_option(project(), MAX_WIRES_FOR_PERIPHERY_CORE_TRANSFER, true);
    ASSERT_NE(i, nullptr);
    // The derived option's typed read and the general one must agree, here on a negative number.
    EXPECT_EQ(i->get_value(), -12);
    EXPECT_EQ(i->get_int_value(), -12);
    const ENUM_OPTION* e = ENUM_OPTION::get_single_option(project(), OPTIMIZE_HOLD_TIMING, true);
    ASSERT_NE(e, nullptr);
    // Enumeration values are 16-bit, which is why larger ones are refused when they are set.
    EXPECT_EQ(e->get_value(), int16_t(3));
    const STRING_OPTION* s = STRING_OPTION::get_single_option(project(), VSR_FILE, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_value(), "a b.vsr");
    const HDB_OPTION* t = HDB_OPTION::get_option(project(), MAX_DELAY_FOR_PERIPHERY_CORE_TRANSFER, true, 4);
    ASSERT_NE(t, nullptr);
    // Times are read in whole picoseconds: 1.25 ns is 1250. The text form keeps what the user
    // wrote, unit included.
    EXPECT_EQ(t->get_time_ps_value(), 1250);
    EXPECT_EQ(t->get_value_str(), "1.25 ns");
    const HDB_OPTION* loc = HDB_LOCATION_OPTION::get_option("p|pin", true);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->get_string_value(), "X3_Y4_N0");
}

TEST_F(Assignments, ValuesOutsideTheirTypeAreRefusedAndNothingIsStored)
{
    struct ROW {
        const char* name;
        const char* value;
        const char* why;
    };
    // The reason must name the expected type. 40000 is a whole number, but it is above 32767, the
    // largest 16-bit value. "ns" has a unit but no number, and "5 parsecs" has a number but no
    // known unit.
    const ROW rows[] = {
        {"ENABLE_INTERMEDIATE_SNAPSHOTS", "maybe", "boolean"},
        {"MAX_WIRES_FOR_PERIPHERY_CORE_TRANSFER", "3.5", "integer"},
        {"MAX_WIRES_FOR_PERIPHERY_CORE_TRANSFER", "99999999999", "integer"},
        {"OPTIMIZE_HOLD_TIMING", "40000", "enumeration"},
        {"OPTIMIZE_HOLD_TIMING", "off", "enumeration"},
        {"MIN_DELAY_FOR_CORE_PERIPHERY_TRANSFER", "5 parsecs", "time"},
        {"MIN_DELAY_FOR_CORE_PERIPHERY_TRANSFER", "ns", "time"},
        {"NO_SUCH_ASSIGNMENT", "1", "unknown assignment"},
        // An enumeration with a fixed set of values takes only those.
        {"PLEXA_REGISTER_DELAY_CHAIN", "300", "'300' is not 216, 217 or 218"},
        {"PLEXA_REGISTER_DELAY_CHAIN", "0", "is not 216, 217 or 218"},
    };
    for (const ROW& r : rows) {
        std::string error;
        EXPECT_FALSE(HOST::assignment_set_global(r.name, r.value, &error)) << r.name << "=" << r.value;
        EXPECT_NE(error.find(r.why), std::string::npos) << error;
        // The row with an unknown name has no variable to look up, so the check that nothing was
        // stored is skipped for it.
        ACF_VARIABLE_TYPE_ENUM v = acf_find_variable(r.name);
        if (v != ACF_VARIABLE_NONE) {
            EXPECT_EQ(HDB_OPTION::get_option(project(), v, true), nullptr) << r.name;
        }
    }
    std::string error;
    // An empty instance name is refused, so it cannot quietly turn into a project-wide assignment.
    EXPECT_FALSE(HOST::assignment_set_instance("", "LCELL_AS_VIO", "on", &error));
}

TEST_F(Assignments, ReadingWithTheWrongValueTypeIsAnInternalError)
{
    set_global("ENABLE_FORMAL_VERIFICATION", "on");
    // The assignment exists, but its type is boolean. The mismatch is an error and not a null
    // result, which would look like "not set".
    EXPECT_THROW(INT_OPTION::get_single_option(project(), ENABLE_FORMAL_VERIFICATION, true), TEST::INTERNAL_ERROR);
    const HDB_OPTION* o = HDB_OPTION::get_option(project(), ENABLE_FORMAL_VERIFICATION, true);
    ASSERT_NE(o, nullptr);
    // The plain option has no type fixed at compile time, so here the check happens at the read.
    EXPECT_THROW(o->get_int_value(), TEST::INTERNAL_ERROR);
    EXPECT_THROW(o->get_string_value(), TEST::INTERNAL_ERROR);
    // The second template argument has to fit as well. The inner parentheses keep the commas of
    // the template arguments from splitting the macro's arguments.
    EXPECT_THROW((HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_BOOLEAN>::get_single_option(
                     project(), ENABLE_FORMAL_VERIFICATION, true)),
                 TEST::INTERNAL_ERROR);
    // An unknown variable can have no assignment.
    EXPECT_EQ(BOOL_OPTION::get_single_option(project(), static_cast<ACF_VARIABLE_TYPE_ENUM>(4321), true), nullptr);
}

TEST_F(Assignments, LibraryWritesChangeTheAssignmentInPlaceAndAreJournaled)
{
    set_global("VSR_FILE", "old.vsr");
    const STRING_OPTION* o = STRING_OPTION::get_single_option(
        project()->find_section(ACF_SECTION_TYPE_PROJECT_FILES, ""), VSR_FILE, true);
    ASSERT_NE(o, nullptr);
    HDB_ASSIGNMENT* a = o->get_assignment();
    // Written through the assignment and read through the option obtained earlier, which must show
    // the new text without another lookup.
    EXPECT_TRUE(a->set_value("new.vsr"));
    EXPECT_EQ(o->get_value(), "new.vsr");

    set_instance("io|pin", "IO_INPUT_DELAY_CHAIN", "5");
    HDB_ASSIGNMENT* d = INT_OPTION::get_single_option("io|pin", IO_INPUT_DELAY_CHAIN, true)->get_assignment();
    // The variable is an integer, so "five" is refused and the old text stays.
    EXPECT_FALSE(d->set_value("five"));
    EXPECT_EQ(d->get_unmodified_value(false), "5");
    d->set_flag(14);
    EXPECT_TRUE(d->get_flag(14));
    EXPECT_FALSE(d->get_flag(13));
    // Flag 64 is beyond the range and must be an error, where a plain shift would be undefined or
    // hit another flag.
    EXPECT_THROW(d->set_flag(64), TEST::INTERNAL_ERROR);

    // The loader writing again keeps the option the library holds.
    const INT_OPTION* held = INT_OPTION::get_single_option("io|pin", IO_INPUT_DELAY_CHAIN, true);
    set_instance("io|pin", "IO_INPUT_DELAY_CHAIN", "7");
    EXPECT_EQ(held->get_value(), 7);
    EXPECT_TRUE(held->get_assignment()->get_flag(14));

    // Refused calls are journaled too, as the lines with "five" and 64 show. For a project-wide
    // assignment the instance field is empty, which leaves the two commas. The loader's own writes
    // do not appear under these names.
    EXPECT_EQ(HOST::journal_filtered({"HDB_ASSIGNMENT::set_value", "HDB_ASSIGNMENT::set_flag"}),
              (std::vector<std::string>{"HDB_ASSIGNMENT::set_value(VSR_FILE, , new.vsr)",
                                        "HDB_ASSIGNMENT::set_value(IO_INPUT_DELAY_CHAIN, io|pin, five)",
                                        "HDB_ASSIGNMENT::set_flag(IO_INPUT_DELAY_CHAIN, io|pin, 14)",
                                        "HDB_ASSIGNMENT::set_flag(IO_INPUT_DELAY_CHAIN, io|pin, 64)"}));
}

// The value types the libraries read each variable with; a wrong row in the
// table would turn their reads into internal errors.
TEST_F(Assignments, VariableTableNamesAndTypes)
{
    struct ROW {
        int number;
        ACF_VALUE_TYPE_ENUM type;
    };
    const ROW rows[] = {
        {185, ACF_VALUE_TYPE_BOOLEAN},     {379, ACF_VALUE_TYPE_STRING},       {619, ACF_VALUE_TYPE_BOOLEAN},
        {628, ACF_VALUE_TYPE_BOOLEAN},     {685, ACF_VALUE_TYPE_BOOLEAN},      {686, ACF_VALUE_TYPE_BOOLEAN},
        {803, ACF_VALUE_TYPE_ENUMERATION}, {804, ACF_VALUE_TYPE_BOOLEAN},      {818, ACF_VALUE_TYPE_BOOLEAN},
        {836, ACF_VALUE_TYPE_ENUMERATION}, {837, ACF_VALUE_TYPE_ENUMERATION},  {838, ACF_VALUE_TYPE_ENUMERATION},
        {839, ACF_VALUE_TYPE_ENUMERATION}, {840, ACF_VALUE_TYPE_ENUMERATION},  {841, ACF_VALUE_TYPE_INTEGER},
        {842, ACF_VALUE_TYPE_INTEGER},     {843, ACF_VALUE_TYPE_INTEGER},      {844, ACF_VALUE_TYPE_TIME},
        {845, ACF_VALUE_TYPE_TIME},        {846, ACF_VALUE_TYPE_INTEGER},      {847, ACF_VALUE_TYPE_ENUMERATION},
        {848, ACF_VALUE_TYPE_INTEGER},     {849, ACF_VALUE_TYPE_INTEGER},      {850, ACF_VALUE_TYPE_TIME},
        {851, ACF_VALUE_TYPE_TIME},        {907, ACF_VALUE_TYPE_BOOLEAN},      {908, ACF_VALUE_TYPE_ENUMERATION},
        {1035, ACF_VALUE_TYPE_ENUMERATION}, {1139, ACF_VALUE_TYPE_INTEGER},    {1140, ACF_VALUE_TYPE_INTEGER},
        {1141, ACF_VALUE_TYPE_INTEGER},    {1164, ACF_VALUE_TYPE_BOOLEAN},     {1169, ACF_VALUE_TYPE_BOOLEAN},
        {1173, ACF_VALUE_TYPE_BOOLEAN},    {1183, ACF_VALUE_TYPE_ENUMERATION}, {1185, ACF_VALUE_TYPE_STRING},
        {1186, ACF_VALUE_TYPE_BOOLEAN},    {1204, ACF_VALUE_TYPE_BOOLEAN},     {1517, ACF_VALUE_TYPE_STRING},
        {1786, ACF_VALUE_TYPE_STRING},
    };
    for (const ROW& r : rows) {
        auto v = static_cast<ACF_VARIABLE_TYPE_ENUM>(r.number);
        // The type must match exactly, since a read with another type throws.
        EXPECT_EQ(acf_get_value_type(v), r.type) << r.number;
        std::string name = acf_get_variable_name(v);
        // Fatal, because the lookup by name that follows would mean nothing with an empty name.
        ASSERT_FALSE(name.empty()) << r.number;
        // Going from number to name and back must end at the same number, which fails if two rows
        // share a name.
        EXPECT_EQ(acf_find_variable(name), v) << name; // names are unique
        EXPECT_TRUE(acf_variable_includes_family(v, 50)) << r.number;
    }
    EXPECT_EQ(acf_get_variable_name(VSR_FILE), std::string("VSR_FILE"));
    EXPECT_EQ(acf_get_variable_name(FAST_PRESERVE), std::string("FAST_PRESERVE"));
    EXPECT_EQ(acf_find_variable("lcell_as_vio"), LCELL_AS_VIO);
    EXPECT_FALSE(acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(4321), 50));
    // The injected fault turns the answer to false even for a known variable, so callers can be
    // tested on that path.
    HOST::fault_inject("acf_variable_includes_family");
    EXPECT_FALSE(acf_variable_includes_family(VSR_FILE, 50));

    // Both start equal, so the comparison fails if a successful call does not fill them in.
    int lo = -1, hi = -1;
    ASSERT_TRUE(acf_get_integer_range_for_variable(IO_INPUT_DELAY_CHAIN, 72, &lo, &hi));
    EXPECT_LT(lo, hi);
    // Having an integer type is not enough: this variable has no fixed range, and a string
    // variable cannot have one.
    EXPECT_FALSE(acf_get_integer_range_for_variable(MAX_WIRES_FOR_PERIPHERY_CORE_TRANSFER, 72, &lo, &hi));
    EXPECT_FALSE(acf_get_integer_range_for_variable(VSR_FILE, 72, &lo, &hi));
}

TEST_F(Assignments, ManagerAnswersProjectValuesUnderCountedLocks)
{
    ACF_MANAGER* m = ACF_MANAGER::get_acf_manager();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->is_project_open());
    // The first project assignment is what makes the project count as open, and the reset at the
    // end closes it again.
    set_global("DEVICE_FAMILY", "gorsel");
    EXPECT_TRUE(m->is_project_open());
    ACF_MGR_INPUT_PARAMETERS q;
    q.set_variable_type(DEVICE_FAMILY);
    ASSERT_TRUE(ACF_REVISION_MANAGER::read_lock(true));
    EXPECT_EQ(m->get_value(q), "gorsel");
    q.set_variable_type(VSR_FILE);
    // A variable without an assignment gives an empty text and no error.
    EXPECT_EQ(m->get_value(q), "");
    // The reads in between must not change the count: one lock taken, one still held.
    EXPECT_EQ(HOST::acf_read_locks_held(), 1);
    ACF_REVISION_MANAGER::read_unlock();
    EXPECT_EQ(HOST::acf_read_locks_held(), 0);
    // An unlock without a matching lock is an error, so the count can never drop below zero.
    EXPECT_THROW(ACF_REVISION_MANAGER::read_unlock(), TEST::INTERNAL_ERROR);

    // A lock that was refused must not be counted, or the caller would owe an unlock for a lock it
    // never got.
    HOST::fault_inject("ACF_REVISION_MANAGER::read_lock");
    EXPECT_FALSE(ACF_REVISION_MANAGER::read_lock(true));
    EXPECT_EQ(HOST::acf_read_locks_held(), 0);
    HOST::assignment_reset();
    EXPECT_FALSE(m->is_project_open());
}

TEST_F(Assignments, RawTextIsKeptForCaseInsensitiveChecks)
{
    // The two texts differ only in case and belong to different scopes, so a changed spelling or a
    // mixed-up scope is noticed.
    set_instance("top|part", "FAST_PRESERVE", "auto");
    set_global("FAST_PRESERVE", "AUTO");
    const HDB_OPTION* inst = HDB_OPTION::get_option("top|part", FAST_PRESERVE, true);
    ASSERT_NE(inst, nullptr);
    // The text must come back as it was written. Callers that ignore case do so themselves.
    EXPECT_EQ(inst->get_assignment()->get_unmodified_value(false), "auto");
    EXPECT_FALSE(inst->get_assignment()->is_global());
    const HDB_OPTION* glob = HDB_OPTION::get_option(project(), FAST_PRESERVE, true);
    ASSERT_NE(glob, nullptr);
    EXPECT_TRUE(glob->get_assignment()->is_global());
    EXPECT_EQ(glob->get_value_str(), "AUTO");
}

// ---- regression-test keys ----------------------------------------------

TEST(RegressionKeys, ModeKeysAndJournal)
{
    // No fixture is used here, so the test clears the keys and the journal itself.
    HOST::tst_reset();
    HOST::journal_clear();
    EXPECT_FALSE(tst_is_regtest_mode());
    HOST::tst_set_regtest_mode(true);
    EXPECT_TRUE(tst_is_regtest_mode());
    // A key that was never written reads as an empty text.
    EXPECT_EQ(tst_get_value("General Section", "YFIT_PREP_STATUS"), "");
    tst_set_value("General Section", "YFIT_PREP_STATUS", "ON");
    // The same key in another section is a separate entry and must not disturb the first.
    tst_set_value("Other", "YFIT_PREP_STATUS", "x");
    EXPECT_EQ(tst_get_value("General Section", "YFIT_PREP_STATUS"), "ON");
    tst_set_value("General Section", "YFIT_PREP_STATUS", "SUCCESS");
    auto keys = HOST::tst_keys();
    // The size is checked before the lookups below, because indexing a map adds an entry when the
    // key is absent.
    EXPECT_EQ(keys.size(), 2u);
    // The second write replaced "ON". The extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((keys[{"General Section", "YFIT_PREP_STATUS"}]), "SUCCESS");
    EXPECT_EQ((keys[{"Other", "YFIT_PREP_STATUS"}]), "x");
    HOST::fault_inject("tst_is_regtest_mode");
    // The mode is still switched on, but the injected fault takes precedence.
    EXPECT_FALSE(tst_is_regtest_mode());
    // The journal keeps each write in order, so the first value is still visible there although
    // the key now holds another.
    EXPECT_EQ(HOST::journal_filtered({"tst_set_value"}).front(), "tst_set_value(General Section, YFIT_PREP_STATUS, ON)");
    HOST::tst_reset();
    EXPECT_TRUE(HOST::tst_keys().empty());
}
