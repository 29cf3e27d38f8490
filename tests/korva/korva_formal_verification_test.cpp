// The equivalence-check script writer: the scripts it writes (compared with
// the expected files in formal_verification/, byte for byte), the folders
// it removes and recreates, the checker's device names, its two gates, the
// safety of project text that ends up in the script (run in a real Tcl
// interpreter), and its faults.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"

#include <tcl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_enums.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_formal_verification.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "yhd_enum_sys.h"

namespace {

namespace fs = std::filesystem;
using T_ENV = HOST::FITCC_TEST_ENV;
using LINES = std::vector<std::string>;

// Folder names under verification/ in stage order. The retimed stage writes into routed, yet
// retimed is listed so that a folder of that name can be set up and its removal noticed.
// folder_contents looks at these names alone.
const char* const k_states[] = {"planned", "placed", "routed", "retimed"};

std::string read_file(const std::string& path)
{
    // Binary mode keeps carriage returns and other bytes as they are. A file that cannot be opened
    // gives an empty string and no error, so two absent files would compare equal unless the
    // caller checks for that.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string expected_script(const std::string& name)
{
    // The path starts at the source tree, so the result does not depend on the working folder,
    // which one test changes.
    return read_file(std::string(ORVANE_SOURCE_DIR) + "/tests/korva/formal_verification/" + name);
}

LINES split_lines(const std::string& text)
{
    // A closing line feed adds no empty last line: "a\nb\n" and "a\nb" both give two lines, while
    // "a\n\nb" gives three.
    LINES lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The files directly inside a folder, by name; absent folders are absent.
std::map<std::string, std::set<std::string>> folder_contents(const std::string& verification)
{
    std::map<std::string, std::set<std::string>> out;
    for (const char* state : k_states) {
        const fs::path folder = fs::path(verification) / state;
        if (!fs::is_directory(folder)) continue;
        // Taking the reference creates the entry, so an empty folder shows up as a name with an
        // empty set and stays distinct from an absent one.
        std::set<std::string>& files = out[state];
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.insert(e.path().filename().string());
    }
    return out;
}

// Tests call make first, since assignments and the output folder belong to the environment it
// builds, then turn on the stage's setting and call run, which leaves the results in m_debug, the
// journal and the folders.
class KorvaFormalVerification : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        // Recording is switched off here too, in case a test ends early while it is on. The
        // environment goes before the base class tears down.
        HOST::cfg_record_reads(false);
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    // A small design whose project asks for formal verification, with the
    // family GORSEL and the other assignments given.
    void make(std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {{"", "ENABLE_FORMAL_VERIFICATION", "ON"},
                                                                  {"", "DEVICE_FAMILY", "GORSEL"}})
    {
        // The new environment is built before the assignment destroys the one held so far. A test
        // that calls make again therefore resets m_env first, so that two never exist together.
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL), T_ENV::small_design,
                                        std::move(assignments), false);
        // Drops what building the environment put in the journal.
        HOST::journal_clear();
    }

    // A failed ASSERT_TRUE leaves this helper but not the calling test, which carries on with the
    // failure recorded.
    static void assign(const std::string& name, const std::string& value)
    {
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_global(name, value, &error)) << error;
    }

    // Asked for anew at each call, so the paths built from it follow a change of environment or
    // output folder.
    static std::string out() { return gen_get_project_output_directory(); }
    static std::string verification() { return out() + "/verification"; }
    static std::string script_of(const std::string& state) { return verification() + "/" + state + "/onespin.tcl"; }

    // Every state folder holding a file of its own and an older script.
    static void make_all_folders()
    {
        // old.txt tells a recreated folder from one where just the script was replaced: it
        // vanishes in the first case and stays in the second. The unnamed streams close at the end
        // of their statements, so the text is on disk before the writer runs.
        for (const char* state : k_states) {
            fs::create_directories(verification() + "/" + state);
            std::ofstream(verification() + "/" + state + "/old.txt") << "kept?";
            std::ofstream(script_of(state)) << "old script";
        }
    }

    // Runs the writer for a stage; the debug lines and journal lines it
    // caused are kept.
    void run(YHD_SNAPSHOT::ENUM stage)
    {
        // Captured debug lines add up over a test, so the count taken here marks where this run's
        // lines begin. With three lines before and four after, only the one at index 3 is copied.
        const size_t debug_before = HOST::msg_debug_lines().size();
        HOST::journal_clear();
        korva_write_formal_verification_flow(YHD_SNAPSHOT_ENUM(stage));
        m_debug.clear();
        const std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
        for (size_t i = debug_before; i < lines.size(); ++i) m_debug.push_back(lines[i].text);
    }

    // Covers the calls since the journal was last cleared, which run does just before the writer
    // starts. The prefix has to stand at the very start of a line.
    static LINES file_system_calls()
    {
        LINES out;
        for (const std::string& l : HOST::journal_lines())
            if (l.rfind("FIO_FILE_SYSTEM::", 0) == 0) out.push_back(l);
        return out;
    }

    // Held by pointer so that a test can end one environment and build another.
    std::unique_ptr<T_ENV> m_env;
    LINES m_debug;
};

// ---------------------------------------------------------------------------
// The scripts of every stage and netlist kind, and where their netlists lie.

struct GOLDEN_CASE {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores. None of these pointers owns its text, which must live until the tests have run.
    const char* label;
    YHD_SNAPSHOT::ENUM stage;
    const char* netlist_type;  // EDA_NETLIST_TYPE; null: not assigned
    const char* eda_folder;    // EDA_OUTPUT_DIRECTORY; null: not assigned; a leading "@" stands for the output folder
    const char* written_into;  // state folder
    const char* expected;      // file in formal_verification/
};

// GoogleTest finds this by argument lookup and prints the label in place of the struct's raw
// bytes.
void PrintTo(const GOLDEN_CASE& c, std::ostream* os) { *os << c.label; }

class KorvaFormalVerificationGolden : public KorvaFormalVerification,
                                      public ::testing::WithParamInterface<GOLDEN_CASE> {};

TEST_P(KorvaFormalVerificationGolden, WritesTheExpectedScriptByteForByte)
{
    const GOLDEN_CASE& c = GetParam();
    make();
    if (c.netlist_type) assign("EDA_NETLIST_TYPE", c.netlist_type);
    if (c.eda_folder) {
        const std::string folder = c.eda_folder;
        // The output folder is known only after make, whereas the cases are built when the tests
        // are registered, hence the "@". For "@/netlists/sim" the mark is cut off and
        // "/netlists/sim" is appended to the output folder.
        assign("EDA_OUTPUT_DIRECTORY", folder[0] == '@' ? out() + folder.substr(1) : folder);
    }
    // The setting carries the stage's own name, not the folder's: the retimed stage has its own
    // setting although its script goes into routed.
    cfg_set_on((std::string("fitter_write_onespin_for_") + YHD_SNAPSHOT_ENUM(c.stage).to_str()).c_str());

    run(c.stage);

    const std::string expected = expected_script(c.expected);
    // Without this check, a missing expected file and a missing script would both read as empty
    // and pass the comparison.
    ASSERT_FALSE(expected.empty()) << c.expected;
    // The expected files themselves: 24 lines, each ended by a line feed,
    // no carriage return, no byte-order mark.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 24) << c.expected;
    // Together with the count of 24 this rules out an unfinished 25th line. Calling back needs the
    // text to be non-empty, which the first assertion ensures.
    ASSERT_EQ(expected.back(), '\n');
    ASSERT_EQ(expected.find('\r'), std::string::npos);
    ASSERT_NE(expected.compare(0, 3, "\xEF\xBB\xBF"), 0);

    EXPECT_EQ(read_file(script_of(c.written_into)), expected);
    // The whole map is compared, so a further state folder, or a second file beside the script,
    // fails the test as well.
    EXPECT_EQ(folder_contents(verification()),
              (std::map<std::string, std::set<std::string>>{{c.written_into, {"onespin.tcl"}}}));
    // The message is evaluated only if the check fails, and then m_debug has a first element, so
    // front is valid.
    EXPECT_TRUE(m_debug.empty()) << m_debug.front();
}

// Builds 22 cases: four stages times four netlist kinds, and six single ones for unknown kinds and
// EDA folders.
std::vector<GOLDEN_CASE> golden_cases()
{
    struct KIND {
        const char* name;
        const char* assigned;
    };
    // The first text goes into labels and file names, the second is what the project assigns. The
    // mixed spellings check that case does not matter; null leaves the assignment out.
    const KIND kinds[] = {{"vhdl", "vhdl"}, {"verilog", "Verilog"}, {"systemverilog", "SYSTEMVERILOG"}, {"none", nullptr}};
    struct STAGE {
        YHD_SNAPSHOT::ENUM stage;
        const char* state;
    };
    // The retimed stage maps to routed, so the case retimed_vhdl expects routed_vhdl.tcl, the same
    // file as routed_vhdl.
    const STAGE stages[] = {{YHD_SNAPSHOT::PLANNED, "planned"},
                            {YHD_SNAPSHOT::PLACED, "placed"},
                            {YHD_SNAPSHOT::ROUTED, "routed"},
                            {YHD_SNAPSHOT::RETIMED, "routed"}};
    // The cases keep c_str pointers into these strings, so the strings must outlive this function.
    static std::vector<std::string> labels;
    static std::vector<std::string> files;
    // A short string keeps its characters inside the object, so a growing vector would move them
    // and leave earlier pointers dangling. The 16 entries added below fit in the 64 reserved;
    // anyone adding stages or kinds has to stay within that.
    labels.reserve(64);
    files.reserve(64);
    std::vector<GOLDEN_CASE> cases;
    for (const STAGE& s : stages) {
        for (const KIND& k : kinds) {
            labels.push_back(std::string(YHD_SNAPSHOT_ENUM(s.stage).to_str()) + "_" + k.name);
            files.push_back(std::string(s.state) + "_" + k.name + ".tcl");
            cases.push_back({labels.back().c_str(), s.stage, k.assigned, nullptr, s.state, files.back().c_str()});
        }
    }
    // A netlist kind the checker has no read command for reads nothing.
    cases.push_back({"routed_unknown_kind", YHD_SNAPSHOT::ROUTED, "edif", nullptr, "routed", "routed_none.tcl"});
    // The EDA folder inside the output folder is written relative to it,
    // however it was assigned; one outside is written absolute.
    cases.push_back({"eda_inside_absolute", YHD_SNAPSHOT::ROUTED, "verilog", "@/netlists/sim", "routed",
                     "routed_verilog_eda_inside.tcl"});
    cases.push_back({"eda_inside_relative", YHD_SNAPSHOT::ROUTED, "verilog", "netlists/sim/", "routed",
                     "routed_verilog_eda_inside.tcl"});
    cases.push_back({"eda_outside", YHD_SNAPSHOT::ROUTED, "verilog", "/opt/eda/sim", "routed",
                     "routed_verilog_eda_outside.tcl"});
    // The dot, the x/.. pair and the closing slash drop out, leaving /opt/eda/sim, so the expected
    // file is the same as in the case above.
    cases.push_back({"eda_outside_not_normal", YHD_SNAPSHOT::ROUTED, "verilog", "/opt/eda/./x/../sim/", "routed",
                     "routed_verilog_eda_outside.tcl"});
    // A folder name with blanks and brackets is one quoted word.
    cases.push_back({"eda_needs_quoting", YHD_SNAPSHOT::ROUTED, "verilog", "my sim [1]", "routed",
                     "routed_verilog_eda_quoted.tcl"});
    return cases;
}

// The label is returned as the name's suffix in place of a running number, so a single case can be
// picked by a readable filter.
INSTANTIATE_TEST_SUITE_P(Scripts, KorvaFormalVerificationGolden, ::testing::ValuesIn(golden_cases()),
                         [](const ::testing::TestParamInfo<GOLDEN_CASE>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------
// Folders: the stage's own and every later one go; earlier ones stay.

TEST_F(KorvaFormalVerification, RemovesTheStageFolderAndEveryLaterOneAndKeepsEarlierOnes)
{
    using CONTENTS = std::map<std::string, std::set<std::string>>;
    const std::set<std::string> untouched = {"old.txt", "onespin.tcl"};
    const std::set<std::string> fresh = {"onespin.tcl"};
    // In the retimed row neither retimed nor the old routed content survives: both folders go, and
    // routed alone comes back with the new script.
    const struct {
        YHD_SNAPSHOT::ENUM stage;
        CONTENTS after;
        const char* written_into;
    } cases[] = {
        {YHD_SNAPSHOT::PLANNED, {{"planned", fresh}}, "planned"},
        {YHD_SNAPSHOT::PLACED, {{"planned", untouched}, {"placed", fresh}}, "placed"},
        {YHD_SNAPSHOT::ROUTED, {{"planned", untouched}, {"placed", untouched}, {"routed", fresh}}, "routed"},
        {YHD_SNAPSHOT::RETIMED, {{"planned", untouched}, {"placed", untouched}, {"routed", fresh}}, "routed"},
    };
    make();
    assign("EDA_NETLIST_TYPE", "verilog");
    for (const auto& c : cases) {
        const std::string stage = YHD_SNAPSHOT_ENUM(c.stage).to_str();
        SCOPED_TRACE(stage);
        // The previous row removed some folders, so each row starts again from the full set of
        // four.
        fs::remove_all(verification());
        make_all_folders();
        cfg_set_on(("fitter_write_onespin_for_" + stage).c_str());

        run(c.stage);

        EXPECT_EQ(folder_contents(verification()), c.after);
        for (const auto& f : c.after) {
            // Names alone would not show that a kept folder's script was overwritten, so its text
            // is read too. The freshly written folder is skipped here and compared with its
            // expected file below.
            if (f.second != untouched) continue;
            EXPECT_EQ(read_file(script_of(f.first)), "old script") << f.first;
        }
        EXPECT_EQ(read_file(script_of(c.written_into)), expected_script(std::string(c.written_into) + "_verilog.tcl"));
        // Turned off again so that the next stage runs on its own setting alone.
        cfg_set_off(("fitter_write_onespin_for_" + stage).c_str());
    }
}

// ---------------------------------------------------------------------------
// The checker's device names.

TEST_F(KorvaFormalVerification, NamesTheDeviceAsTheCheckerKnowsIt)
{
    // Letters are lowered throughout. Blanks go only where the rest is one of the checker's names:
    // "PEL LION" becomes pellion, while "some family" keeps its blank. "GOR SEL" is not joined to
    // gorsel, so it is not renamed to tamarok.
    const struct {
        const char* family;
        const char* line; // line 2 as written
    } cases[] = {
        {"GORSEL", "set device \"tamarok\""},
        {"VINTREL", "set device \"pellion\""},
        {"gorsel", "set device \"tamarok\""},
        {"tama rok", "set device \"tamarok\""},
        {"PEL LION", "set device \"pellion\""},
        {" Pellion ", "set device \"pellion\""},
        // Only blanks are dropped: a tab stays, written as an escape.
        {"tama\trok", "set device \"tama\\trok\""},
        // Blanks make the two renamed families something else.
        {"GOR SEL", "set device \"gor sel\""},
        {"Some Family", "set device \"some family\""},
        {"vintrel2", "set device \"vintrel2\""},
        {"", "set device \"\""},
    };
    make();
    cfg_set_on("fitter_write_onespin_for_routed");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("family '") + c.family + "'");
        // Each assignment replaces the one before in the same environment. The empty family in the
        // last row still counts as assigned and gives an empty name, whereas a family that is not
        // assigned is an internal error.
        assign("DEVICE_FAMILY", c.family);
        run(YHD_SNAPSHOT::ROUTED);
        const LINES lines = split_lines(read_file(script_of("routed")));
        // Stops before lines[1] could reach past the end, and shows that the tab row's name did
        // not change the line count.
        ASSERT_EQ(lines.size(), 24u);
        EXPECT_EQ(lines[1], c.line);
    }
}

// ---------------------------------------------------------------------------
// The gates: the project's assignment first, then the stage's setting.

TEST_F(KorvaFormalVerification, WritesNothingUnlessTheAssignmentAndTheStageSettingAreOn)
{
    // The reads show the order of the gates: without the assignment no stage setting is looked at.
    // The last three rows pass both gates, and the stage is then refused with a debug line before
    // any folder is touched.
    const struct {
        const char* label;
        const char* assignment; // ENABLE_FORMAL_VERIFICATION; null: not assigned
        const char* setting;    // turned on; null: none
        YHD_SNAPSHOT::ENUM stage;
        LINES settings_read;    // fitter_write_onespin* settings read
        LINES debug;
    } cases[] = {
        {"assignment absent", nullptr, "fitter_write_onespin_for_routed", YHD_SNAPSHOT::ROUTED, {}, {}},
        {"assignment off", "OFF", "fitter_write_onespin_for_routed", YHD_SNAPSHOT::ROUTED, {}, {}},
        {"setting off", "ON", nullptr, YHD_SNAPSHOT::ROUTED, {"fitter_write_onespin_for_routed"}, {}},
        {"another stage's setting", "ON", "fitter_write_onespin_for_placed", YHD_SNAPSHOT::ROUTED,
         {"fitter_write_onespin_for_routed"}, {}},
        {"stage none", "ON", "fitter_write_onespin", YHD_SNAPSHOT::NONE, {"fitter_write_onespin"},
         {"Unsupported formal verification snapshot stage: none"}},
        {"stage synthesized", "ON", "fitter_write_onespin_for_synthesized", YHD_SNAPSHOT::SYNTHESIZED,
         {"fitter_write_onespin_for_synthesized"}, {"Unsupported formal verification snapshot stage: synthesized"}},
        {"stage final", "ON", "fitter_write_onespin_for_final", YHD_SNAPSHOT::FINAL,
         {"fitter_write_onespin_for_final"}, {"Unsupported formal verification snapshot stage: final"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {{"", "DEVICE_FAMILY", "GORSEL"}};
        if (c.assignment) assignments.push_back({"", "ENABLE_FORMAL_VERIFICATION", c.assignment});
        // Ends the previous row's environment before make builds the next one.
        m_env.reset();
        make(assignments);
        // Settings from the row before must not open a gate in this one. Debug messages are turned
        // on again after the reset because the last rows compare them.
        HOST::cfg_reset();
        cfg_set_on("host_debug_messages");
        if (c.setting) cfg_set_on(c.setting);
        make_all_folders();
        const auto before = folder_contents(verification());

        // Recording covers just the run, so reads made while setting up the row do not count.
        HOST::cfg_record_reads(true);
        run(c.stage);
        LINES read;
        for (const std::string& name : HOST::cfg_recorded_reads())
            if (name.rfind("fitter_write_onespin", 0) == 0) read.push_back(name);
        HOST::cfg_record_reads(false);

        EXPECT_EQ(read, c.settings_read);
        EXPECT_EQ(m_debug, c.debug);
        EXPECT_EQ(file_system_calls(), LINES{});
        EXPECT_EQ(folder_contents(verification()), before);
        // An overwritten script would leave the folder's list of names unchanged, so its text is
        // checked separately.
        EXPECT_EQ(read_file(script_of("routed")), "old script");
    }
}

// ---------------------------------------------------------------------------
// Safety: project text in the script stays data.

// Runs a script in a plain interpreter whose checker commands, and the
// commands that could leave it (exit, exec, source, open, file, cd), only
// record their words; an unknown command is an error.
struct CHECKER_RUN {
    // Starts as an error, so a run that stops during setup cannot pass for a good one.
    int status = TCL_ERROR;
    std::string error;
    std::string device;
    // One entry for each recorded call in the order made, with the command's name as first word
    // and its arguments after it.
    std::vector<LINES> calls;
};

CHECKER_RUN run_in_checker(const std::string& script)
{
    CHECKER_RUN r;
    // A new interpreter for each script keeps renamed commands, variables and recorded calls from
    // reaching the next one.
    Tcl_Interp* interp = Tcl_CreateInterp();
    // $name is filled in when each proc is defined, but \$args is escaped and read when it is
    // called; {*} then passes the arguments on as separate words. Built-in commands are renamed
    // away first, so an exit in the script is recorded and does not end the test program.
    const char* const setup = R"(
        set ::calls {}
        proc ::record {name args} { lappend ::calls [linsert $args 0 $name] }
        foreach name {load_settings read_vhdl read_verilog elaborate report_resource_usage set_mode map compare
                      puts exit source exec open file cd} {
            if {[info commands ::$name] ne ""} { rename ::$name {} }
            proc ::$name {args} "::record $name {*}\$args"
        }
        namespace eval ::brisel::orvane {}
        proc ::brisel::orvane::get_failing_compare_points {args} { ::record get_failing_compare_points {*}$args }
        set ::env(ORVANE_DIR) /opt/orvane
    )";
    if (Tcl_Eval(interp, setup) != TCL_OK) {
        r.error = std::string("setup: ") + Tcl_GetStringResult(interp);
        Tcl_DeleteInterp(interp);
        return r;
    }
    // Evaluated at global level, so the script's device variable can be found under that name
    // afterwards. The length is passed explicitly and does not rely on a terminating null.
    r.status = Tcl_EvalEx(interp, script.data(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
    if (r.status != TCL_OK) r.error = Tcl_GetStringResult(interp);
    // Null if the script never set the variable, which leaves device empty. The text is copied
    // because the interpreter is deleted below.
    if (const char* d = Tcl_GetVar(interp, "device", TCL_GLOBAL_ONLY)) r.device = d;
    Tcl_Obj* calls = Tcl_GetVar2Ex(interp, "::calls", nullptr, TCL_GLOBAL_ONLY);
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (calls && Tcl_ListObjGetElements(interp, calls, &n, &items) == TCL_OK) {
        for (int i = 0; i < n; ++i) {
            int m = 0;
            Tcl_Obj** words = nullptr;
            LINES call;
            if (Tcl_ListObjGetElements(interp, items[i], &m, &words) == TCL_OK)
                for (int j = 0; j < m; ++j) call.push_back(Tcl_GetString(words[j]));
            // A call whose words cannot be split is still added, as an empty entry, so it shows up
            // as a difference and is not lost.
            r.calls.push_back(call);
        }
    }
    Tcl_DeleteInterp(interp);
    return r;
}

TEST_F(KorvaFormalVerification, ProjectTextInTheScriptStaysDataInTheChecker)
{
    // Tcl wants this called before the first interpreter is created, as it sets up the library.
    Tcl_FindExecutable(nullptr);
    // Each text would do something if Tcl parsed it: close the quotes, run a command, or read a
    // variable. The expected value is the same text in lower case, hence $env(home), except that
    // GORSEL is renamed.
    const struct {
        const char* family;
        const char* device; // what the checker's variable holds
    } families[] = {
        {"x\"; exit; \"", "x\"; exit; \""},
        {"[exit 3]", "[exit 3]"},
        {"$env(HOME)", "$env(home)"},
        {"a\\\"b\nc{d}e;f", "a\\\"b\nc{d}e;f"},
        {"GORSEL", "tamarok"},
    };
    // Folder names keep their case and must come back unchanged, including a backslash at the end
    // and a brace without its partner.
    const struct {
        const char* folder; // EDA_OUTPUT_DIRECTORY
        const char* word;   // the folder as the checker reads it
    } folders[] = {
        {"my sim [1]", "my sim [1]"},
        {"$x;[exit 4]", "$x;[exit 4]"},
        {"a\"b\\", "a\"b\\"},
        {"un{balanced", "un{balanced"},
    };
    make();
    assign("EDA_NETLIST_TYPE", "verilog");
    cfg_set_on("fitter_write_onespin_for_routed");
    for (const auto& f : families) {
        for (const auto& d : folders) {
            SCOPED_TRACE(std::string("family '") + f.family + "', folder '" + d.folder + "'");
            assign("DEVICE_FAMILY", f.family);
            assign("EDA_OUTPUT_DIRECTORY", d.folder);
            run(YHD_SNAPSHOT::ROUTED);
            const std::string script = read_file(script_of("routed"));
            // One family contains a line feed. The count stays at 24 only if that is written as an
            // escape and not as a real line break.
            ASSERT_EQ(std::count(script.begin(), script.end(), '\n'), 24);

            const CHECKER_RUN r = run_in_checker(script);
            ASSERT_EQ(r.status, TCL_OK) << r.error << "\n" << script;
            EXPECT_EQ(r.device, f.device);
            const std::string folder = d.word;
            // The list is compared in full and in order, so an exit or any other recorded command
            // that slipped out of the project's text would appear as an extra call. The golden
            // side reads placed and the revised side routed.
            const std::vector<LINES> expected = {
                {"load_settings", std::string("ec_fpga_brisel:") + f.device + "_ypro"},
                {"read_verilog", "-golden", folder + "/placed/*.vo"},
                {"read_verilog", "-revised", folder + "/routed/*.vo"},
                {"elaborate", "-golden"},
                {"puts", "resource_usage_after_golden_elaboration"},
                {"report_resource_usage"},
                {"elaborate", "-revised"},
                {"puts", "resource_usage_after_revised_elaboration"},
                {"report_resource_usage"},
                {"set_mode", "ec"},
                {"puts", "resource_usage_after_ec_mode_setup"},
                {"report_resource_usage"},
                {"map"},
                {"puts", "resource_usage_after_map"},
                {"report_resource_usage"},
                {"compare"},
                {"puts", "resource_usage_after_compare"},
                {"report_resource_usage"},
                {"get_failing_compare_points"},
            };
            EXPECT_EQ(r.calls, expected) << script;
        }
    }
}

TEST_F(KorvaFormalVerification, RemovesAndWritesNothingWithoutAnAbsoluteOutputFolder)
{
    make();
    cfg_set_on("fitter_write_onespin_for_planned");
    // Relative folders would be resolved against the working folder: run in
    // the test's own folder so a fault cannot reach anything else.
    const fs::path cwd = fs::current_path();
    fs::current_path(m_env->folder());
    // An empty setting is answered as ".", and the debug line quotes the answer, not what was set.
    const struct {
        const char* set;  // what the host is given
        const char* seen; // what it answers
    } cases[] = {{"", "."}, {"out", "out"}, {"./out/", "./out/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("output folder '") + c.set + "'");
        // These are the two places a relative folder could lead to: "out" and "./out/" end in
        // out/verification/planned, "." in verification/planned. The first holds a script that
        // must survive, the second must stay empty.
        fs::create_directories("out/verification/planned");
        std::ofstream("out/verification/planned/onespin.tcl") << "old script";
        fs::create_directories("verification/planned");
        HOST::gen_set_project_output_directory(c.set);

        run(YHD_SNAPSHOT::PLANNED);

        EXPECT_EQ(m_debug, LINES{std::string("Formal verification script not written: the output folder '") + c.seen +
                                 "' is not an absolute path"});
        EXPECT_EQ(file_system_calls(), LINES{});
        EXPECT_EQ(read_file("out/verification/planned/onespin.tcl"), "old script");
        EXPECT_TRUE(fs::is_empty("verification/planned"));
    }
    // The working folder is put back before TearDown drops the environment that this folder
    // belongs to.
    fs::current_path(cwd);
}

// ---------------------------------------------------------------------------
// Faults.

TEST_F(KorvaFormalVerification, AMissingFamilyIsAnInternalErrorBeforeAnyFolderIsRemoved)
{
    // This list replaces the default one, so the first gate opens but DEVICE_FAMILY is not
    // assigned.
    make({{"", "ENABLE_FORMAL_VERIFICATION", "ON"}});
    cfg_set_on("fitter_write_onespin_for_planned");
    make_all_folders();
    const auto before = folder_contents(verification());
    try {
        korva_write_formal_verification_flow(YHD_SNAPSHOT_ENUM(YHD_SNAPSHOT::PLANNED));
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "family_opt");
        EXPECT_EQ(e.tag, "KORVA");
    }
    // For the planned stage the writer would remove all four folders, so a removal that came too
    // early would show in each of them.
    EXPECT_EQ(folder_contents(verification()), before);
    for (const char* state : k_states) EXPECT_EQ(read_file(script_of(state)), "old script") << state;
}

TEST_F(KorvaFormalVerification, AFolderOrFileThatCannotBeWrittenGivesOneDebugLine)
{
    make();
    cfg_set_on("fitter_write_onespin_for_placed");
    const std::string placed = verification() + "/placed";
    // The folder named in the message tells which step failed. With a file in the way, creating
    // placed beneath it fails; with mkdir refused, the writer already stops at verification
    // itself.
    const struct {
        const char* label;
        const char* fault;          // injected host failure; null: none
        bool verification_is_a_file;
        std::string debug;
    } cases[] = {
        {"verification/ is a file", nullptr, true,
         "Formal verification script not written: cannot create folder '" + placed + "': Not a directory"},
        {"folder refused", "FIO_FILE_SYSTEM::mkdir", false,
         "Formal verification script not written: cannot create folder '" + verification() +
             "': failure injected"},
        {"script refused", "FIO_FILE_SYSTEM::fopen", false,
         "Formal verification script not written: cannot open " + placed + "/onespin.tcl: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each row from an empty output folder, as the file left by the first row would
        // block the folders of the next.
        fs::remove_all(out());
        fs::create_directories(out());
        if (c.verification_is_a_file) std::ofstream(verification()) << "in the way";
        // Each row sees its own fault alone, and the first row none.
        HOST::fault_clear();
        if (c.fault) HOST::fault_inject(c.fault);

        run(YHD_SNAPSHOT::PLACED);

        EXPECT_EQ(m_debug, LINES{c.debug});
        EXPECT_FALSE(fs::exists(placed + "/onespin.tcl"));
    }
    // The last row's fault would otherwise still be set when this test ends.
    HOST::fault_clear();
}

} // namespace
