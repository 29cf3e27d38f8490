// The Tcl-layer generator on the paths the ECO table does not take, through
// the layer it writes from tests/gen/tcl_args_sample.py (compiled into this
// program): list options, a library without a value vocabulary, a command
// bound under two words, separate exclusive and require-one-of groups, one
// package and its registration. Then the up-to-date check itself: it must
// name a changed or missing file and pass an intact copy.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gen/host_journal.h"
#include "h/sample_tcl_args_auto.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

// A null list gives "(none)", so an option that was never given reads differently from one given
// an empty list, which adds no text after its "=".
std::string joined(const std::vector<std::string>* texts)
{
    if (texts == nullptr) return "(none)";
    std::string out;
    for (const std::string& t : *texts) out += (out.empty() ? "" : "|") + t;
    return out;
}

// The tests call this for each eval and expect the commands that SetUp loaded to be there, so they
// rely on a repeated call giving the interpreter that is already live.
Tcl_Interp* interp() { return HOST::ktcl_create_interpreter(); }
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

} // namespace

// Handlers of the sample package: the usual frame, then the parsed options
// as the result, so a test sees what the parser stored.
int sample_print_route(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    KTCL_ARGS args;
    bool stop = false;
    const int rc = sample_init_print_route(&args, &stop, objc, objv);
    // A help request returns TCL_OK with stop set. Both must be tested: going on after stop would
    // overwrite the help text in the interpreter's result with the handler's own text.
    if (rc != TCL_OK || stop) return rc;
    // The list options come as pointers to vectors, null when absent, while src_re is plain text
    // that reads as empty when absent. The expected strings in
    // ListOptionsCollectEveryRepetitionInOrder depend on this exact layout.
    const std::string text = "dst_re_gids=" + joined(args.get_mult_arg_option(SAMPLE_AUTO_ARGUMENT_DST_RE_GIDS)) +
                             " dst_res=" + joined(args.get_mult_arg_option(SAMPLE_AUTO_ARGUMENT_DST_RES)) +
                             " src_re=" + args.get_one_arg_option(SAMPLE_AUTO_ARGUMENT_SRC_RE);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
    return TCL_OK;
}

// Runs for both sample_place_atom and test_place_atom. The handlers stand outside the unnamed
// namespaces because the generated layer binds them by name and needs external linkage.
int sample_place_atom(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    KTCL_ARGS args;
    bool stop = false;
    const int rc = sample_init_place_atom(&args, &stop, objc, objv);
    if (rc != TCL_OK || stop) return rc;
    // The text starts as a std::string so that the first + joins strings. Numbers that were not
    // given print as 0, as in "atom=b atom_id=0 x=0".
    const std::string text = std::string("atom=") + args.get_one_arg_option(SAMPLE_AUTO_ARGUMENT_ATOM) +
                             " atom_id=" + std::to_string(args.get_uint_arg_option(SAMPLE_AUTO_ARGUMENT_ATOM_ID)) +
                             " x=" + std::to_string(args.get_int_arg_option(SAMPLE_AUTO_ARGUMENT_X));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
    return TCL_OK;
}

int sample_commit(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    KTCL_ARGS args;
    bool stop = false;
    const int rc = sample_init_commit(&args, &stop, objc, objv);
    if (rc != TCL_OK || stop) return rc;
    Tcl_SetObjResult(interp, Tcl_NewStringObj("committed", -1));
    return TCL_OK;
}

namespace {

// Each command resolves words among its own options only, so one word can differ between commands:
// "l" is 3 (long_help) for print_route, which has no location, while "lo" is ambiguous for
// place_atom.
TEST(SampleLayer, OptionWordsResolveExactlyOrByUniquePrefixPerCommand)
{
    using LOOKUP = int (*)(const char*);
    struct CASE {
        const char* command;
        LOOKUP lookup;
        const char* word;
        // The option's number in the generated enum, shared by the commands, or 0 when the word
        // matches nothing or begins several names without being one itself. The literal numbers
        // pin the enum's order, so a new option in the sample table may shift them.
        int expected;
    };
    // Expected for an empty or null word, where there is nothing to look up.
    const int none = SAMPLE_AUTO_ARGUMENT_NONE;
    const CASE cases[] = {
        // An exact name wins over the longer name it begins.
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "atom", 4},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "atom_", 5},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "a", 0},
        // "l" and "lo" begin both location and long_help.
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "lo", 0},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "loc", 8},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "lon", 3},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "x", 11},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "src_re", 0},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, "", none},
        {"place_atom", &sample_auto_get_place_atom_argument_enum_by_string, nullptr, none},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "src_re", 9},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "src_re_", 10},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "src_r", 0},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "dst_re", 0},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "dst_res", 7},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "dst_re_gid", 6},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "l", 3},
        {"print_route", &sample_auto_get_print_route_argument_enum_by_string, "atom", 0},
        {"commit", &sample_auto_get_commit_argument_enum_by_string, "he", 2},
        {"commit", &sample_auto_get_commit_argument_enum_by_string, "h", 1},
        {"commit", &sample_auto_get_commit_argument_enum_by_string, "HELP", 0},
        {"commit", &sample_auto_get_commit_argument_enum_by_string, "x", 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.lookup(c.word), c.expected) << c.command << " \"" << (c.word ? c.word : "(null)") << "\"";
    EXPECT_STREQ(sample_auto_get_string_by_argument_enum(11), "x");
    // The way back from number to name has no answer for the none value and raises an internal
    // error instead of returning a text.
    EXPECT_THROW(sample_auto_get_string_by_argument_enum(none), TEST::INTERNAL_ERROR);
}

TEST(SampleLayer, DefinitionsCarryListKindsAndNoValueTranslators)
{
    const KTCL_CMD_DEFINITION& d = sample_auto_print_route_cmd_def;
    EXPECT_STREQ(d.package, "sample");
    // The sample library has no value vocabulary, so both translator pointers must be null.
    EXPECT_EQ(d.value_id_to_name, nullptr);
    EXPECT_EQ(d.value_name_to_id, nullptr);
    EXPECT_EQ(d.args[0].id, static_cast<uint32_t>(SAMPLE_AUTO_ARGUMENT_DST_RE_GIDS));
    EXPECT_EQ(d.args[0].kind, static_cast<uint32_t>(KTCL_ARG_KIND_TEXT_LIST));
    EXPECT_EQ(d.args[1].kind, static_cast<uint32_t>(KTCL_ARG_KIND_TEXT_LIST));
    EXPECT_EQ(d.args[2].kind, static_cast<uint32_t>(KTCL_ARG_KIND_TEXT));
    // Entries 0 to 3 are the command's own options. The entry after them has id 0, which no option
    // uses, since option numbers start at 1.
    EXPECT_EQ(d.args[4].id, 0u);
    // Separate lists: {location, x} exclusive, {atom, atom_id} require-one-of.
    const KTCL_CMD_DEFINITION& p = sample_auto_place_atom_cmd_def;
    // These must be fatal checks, because the lines below index into both lists and would read
    // through a null pointer.
    ASSERT_NE(p.exclusive_groups, nullptr);
    ASSERT_NE(p.require_one_of_groups, nullptr);
    EXPECT_EQ(p.exclusive_groups[0][0], static_cast<uint32_t>(SAMPLE_AUTO_ARGUMENT_LOCATION));
    // A null pointer ends the list of groups, so each of the two lists here holds exactly one
    // group.
    EXPECT_EQ(p.exclusive_groups[1], nullptr);
    EXPECT_EQ(p.require_one_of_groups[0][1], static_cast<uint32_t>(SAMPLE_AUTO_ARGUMENT_ATOM_ID));
    EXPECT_EQ(p.require_one_of_groups[1], nullptr);
}

// Gives each test a live interpreter with the sample package loaded and an empty journal. When the
// load fails, the fatal check in SetUp keeps the test body from running.
class SamplePackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::ktcl_create_interpreter();
        ASSERT_EQ(eval("load_package sample"), TCL_OK) << result();
        // Cleared after the load, so that a test's journal holds only what its own calls add.
        HOST::journal_clear();
    }
    // Deleting the interpreter takes its bound commands with it, so the next test starts from a
    // fresh load.
    void TearDown() override { HOST::ktcl_delete_interpreter(); }
};

// In the first row Tcl passes {b c} as one word, which the parser splits as a list and appends to
// the earlier a, giving a|b|c even though -src_re stands between. The short -dst_re_ resolves to
// dst_re_gids.
TEST_F(SamplePackage, ListOptionsCollectEveryRepetitionInOrder)
{
    struct CASE {
        const char* call;
        int status;
        const char* result;
    };
    // The failing rows are an unbalanced brace inside a list value, a single-value option given
    // twice, and -dst_re, which begins both dst_re_gids and dst_res.
    const CASE cases[] = {
        {"sample_print_route -dst_res a -src_re r -dst_res {b c} -dst_re_ g", TCL_OK,
         "dst_re_gids=g dst_res=a|b|c src_re=r"},
        {"sample_print_route -dst_res {}", TCL_OK, "dst_re_gids=(none) dst_res= src_re="},
        {"sample_print_route", TCL_OK, "dst_re_gids=(none) dst_res=(none) src_re="},
        {"sample_print_route -dst_res \"a {b\"", TCL_ERROR, nullptr},
        {"sample_print_route -src_re a -src_re b", TCL_ERROR, nullptr},
        {"sample_print_route -dst_re x", TCL_ERROR, nullptr},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(eval(c.call), c.status) << c.call << ": " << result();
        // Rows that expect an error carry a null result: only their status is checked, not the
        // message.
        if (c.result) {
            EXPECT_EQ(result(), c.result) << c.call;
        }
    }
}

// Require-one-of means at least one, so atom and atom_id may come together, whereas location and x
// may not. Abbreviated options count towards the groups like full ones.
TEST_F(SamplePackage, GroupsAndNumberKindsAreEnforced)
{
    struct CASE {
        const char* call;
        int status;
    };
    const CASE cases[] = {
        {"sample_place_atom -atom a", TCL_OK},
        {"sample_place_atom -atom a -atom_id 3 -x -5", TCL_OK},
        {"sample_place_atom -atom_i 3 -loc L", TCL_OK},
        {"sample_place_atom -x 1", TCL_ERROR},                 // neither atom nor atom_id
        {"sample_place_atom -atom a -location L -x 1", TCL_ERROR}, // location and x together
        {"sample_place_atom -atom_id -1", TCL_ERROR},          // unsigned
        {"sample_place_atom -atom a -x y", TCL_ERROR},         // integer
    };
    for (const CASE& c : cases) EXPECT_EQ(eval(c.call), c.status) << c.call << ": " << result();
    // Hexadecimal is accepted, so 0x10 is stored as 16, and the -5 after -x is taken as its value
    // and not as another option.
    ASSERT_EQ(eval("sample_place_atom -atom a -atom_id 0x10 -x -5"), TCL_OK) << result();
    EXPECT_EQ(result(), "atom=a atom_id=16 x=-5");
}

TEST_F(SamplePackage, BothWordsOfACommandParseAgainstItsOneDefinition)
{
    ASSERT_EQ(eval("sample_place_atom -atom a"), TCL_OK) << result();
    ASSERT_EQ(eval("test_place_atom -atom b"), TCL_OK) << result();
    EXPECT_EQ(result(), "atom=b atom_id=0 x=0");
    // Both calls are logged as test_place_atom, though the first used the other word, because the
    // name comes from the shared definition. The command object is constructed once for the two
    // calls, and 3 counts the words: command, -atom and its value.
    EXPECT_EQ(HOST::journal_filtered({"KTCL_CMD::KTCL_CMD", "KTCL_ARGS::process_tcl_command_arguments"}),
              (std::vector<std::string>{"KTCL_CMD::KTCL_CMD(test_place_atom)",
                                        "KTCL_ARGS::process_tcl_command_arguments(test_place_atom, 3)",
                                        "KTCL_ARGS::process_tcl_command_arguments(test_place_atom, 3)"}));
    // Help stops the handler before its work.
    ASSERT_EQ(eval("test_place_atom -he"), TCL_OK) << result();
    EXPECT_EQ(result().find("atom="), std::string::npos) << result();
    EXPECT_NE(result().find("-atom_id"), std::string::npos) << result();
}

TEST_F(SamplePackage, UnregisteringReturnsTheSetupStatusAndRemovesEveryWord)
{
    std::vector<std::string> bound = HOST::ktcl_package_commands("::orvane::sample");
    // Sorted so that the comparison does not depend on the order in which the host lists the
    // commands.
    std::sort(bound.begin(), bound.end());
    EXPECT_EQ(bound, (std::vector<std::string>{"sample_commit", "sample_place_atom", "sample_print_route",
                                               "test_place_atom"}));
    EXPECT_EQ(sample_sample_unregister_tcl(), TCL_OK);
    EXPECT_TRUE(HOST::ktcl_package_commands("::orvane::sample").empty());
    EXPECT_EQ(eval("sample_commit"), TCL_ERROR);
    // Registering again after an unregister must bring the commands back in the same interpreter.
    EXPECT_EQ(Sample_Init(interp()), TCL_OK);
    EXPECT_EQ(eval("sample_commit"), TCL_OK) << result();
    // The unload entry point gets a null interpreter here and must still remove the commands.
    EXPECT_EQ(Sample_Unload(nullptr, 0), TCL_OK);
    EXPECT_EQ(eval("sample_commit"), TCL_ERROR);
}

// ---- the up-to-date check -----------------------------------------------------

// A scratch folder removed at the end of the test.
class TEMP_DIR {
public:
    TEMP_DIR()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array. On
        // failure the path stays empty, which the test checks for root before it writes files.
        char tmpl[] = "/tmp/orvane_gen_XXXXXX";
        m_path = ::mkdtemp(tmpl) ? tmpl : "";
    }
    ~TEMP_DIR() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string read_file(const std::string& path)
{
    // Binary mode keeps every byte, as the check compares exact content. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text)
{
    // An output stream does not create folders, so the parent path is made first.
    std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the check reads it.
    std::ofstream(path, std::ios::binary) << text;
}

struct RUN {
    // Stays -1 when the command could not be started or did not exit normally, which matches
    // neither 0 nor 1 in the test.
    int status = -1;
    std::string out;
};

// The check of the ECO table against a copy of the tree in `root`.
RUN check(const std::string& root, const std::string& out)
{
    const std::string src = ORVANE_SOURCE_DIR;
    // The generator writes its fresh copy to the --out folder and compares it with the files under
    // --root. Error output is merged into the pipe, so the messages end up in RUN::out.
    const std::string cmd = std::string(ORVANE_PYTHON) + " '" + src + "/scripts/gen_tcl_args.py' --check --out '" +
                            out + "' --root '" + root + "' '" + src + "/scripts/tcl_args_tesk.py' 2>&1";
    RUN r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Called only after the pipe is read to its end, so the script can finish writing. pclose
    // returns a wait status, from which the exit code must be extracted.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(UpToDateCheck, PassesAnIntactCopyAndNamesAChangedOrMissingFile)
{
    const std::string src = ORVANE_SOURCE_DIR;
    const std::string header = "fitter/tesk/h/tesk_tcl_args_auto.h", source = "fitter/tesk/tesk_tcl_args_auto.cpp";
    TEMP_DIR root, out;
    ASSERT_FALSE(root.path().empty());
    // The test damages copies under root, at the same relative paths, and leaves the source tree
    // alone.
    write_file(root.path() + "/" + header, read_file(src + "/" + header));
    const std::string committed = read_file(src + "/" + source);
    write_file(root.path() + "/" + source, committed);

    // The intact run comes first, so that the later failure can only stem from the two changes
    // made below.
    RUN intact = check(root.path(), out.path());
    EXPECT_EQ(intact.status, 0) << intact.out;

    // One byte changed on line 20; the generated copy in `out` stays as generated.
    std::string changed = committed;
    size_t at = 0;
    for (int line = 1; line < 20; ++line) at = changed.find('\n', at) + 1;
    // Picks y when the byte is already x, so the content differs in either case.
    changed[at] = changed[at] == 'x' ? 'y' : 'x';
    write_file(root.path() + "/" + source, changed);
    // One file is changed and the other removed before a single run, which therefore must report
    // both and not stop at the first.
    std::remove((root.path() + "/" + header).c_str());
    RUN stale = check(root.path(), out.path());
    EXPECT_EQ(stale.status, 1) << stale.out;
    EXPECT_NE(stale.out.find(source + " differs from what scripts/tcl_args_tesk.py generates, first at line 20"),
              std::string::npos)
        << stale.out;
    EXPECT_NE(stale.out.find(header + " is missing"), std::string::npos) << stale.out;
    EXPECT_NE(stale.out.find("regenerate with: python3 scripts/gen_tcl_args.py"), std::string::npos) << stale.out;
    EXPECT_EQ(read_file(root.path() + "/" + source), changed) << "the check compares, it never writes the committed files";
}

} // namespace
