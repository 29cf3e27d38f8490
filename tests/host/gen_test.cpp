// Profile bins, process facts, memory, the run-time loader, paths and
// files, and the parallel job.
#include <gtest/gtest.h>

#include "fio_path.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "gen_profile_bins.h"
#include "gen_stopwatch.h"
#include "gen_sys.h"
#include "mem_manager.h"
#include "put_spmd_job.h"
#include "support/test_support.h"
#include "thr_drl.h"
#include "thr_mutex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The journal, the injected faults and the open bins are kept by HOST outside any one test, so
// they are emptied before each test that uses this fixture. The aliases further down (ProfileBins,
// Loader and so on) are this same class; they only give each group of tests its own suite name.
class GenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::journal_clear();
        HOST::fault_clear();
        HOST::profile_bins_reset();
    }
};

// stat follows links, so a link to a folder counts as a folder. A path that does not exist gives
// false.
bool is_dir(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdtemp writes the chosen name over the X characters, so the template must be a writable array
// and not a literal. An empty string means the folder could not be made; otherwise the caller has
// to remove it.
std::string make_temp_dir()
{
    char tmpl[] = "/tmp/orvane_gen_XXXXXX";
    return ::mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}

} // namespace

// ---- profile bins ------------------------------------------------------

using ProfileBins = GenTest;

TEST_F(ProfileBins, BalancedOpensAndClosesAreJournaled)
{
    GEN_PROFILE_BINS::open_with_tag("KORVA", "outer", GEN_PROFILE_BINS::ALL_LEVELS, nullptr);
    GEN_PROFILE_BINS::open_with_user_tag("KORVA", "inner", 2147483647, "Postfit - Other", "Route Post-Processing");
    // The open bins are listed from the outermost to the innermost.
    EXPECT_EQ(HOST::profile_bins_open(), (std::vector<std::string>{"outer", "inner"}));
    GEN_PROFILE_BINS::close("inner");
    GEN_PROFILE_BINS::close("outer");
    EXPECT_TRUE(HOST::profile_bins_balanced());
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{
                  "GEN_PROFILE_BINS::open_with_tag(KORVA, outer, 2147483647, null)",
                  "GEN_PROFILE_BINS::open_with_user_tag(KORVA, inner, 2147483647, Postfit - Other, Route Post-Processing)",
                  "GEN_PROFILE_BINS::close(inner)", "GEN_PROFILE_BINS::close(outer)"}));
}

// Being unbalanced has two independent signs: bins still open, and recorded errors. A bin left
// open gives no error text, while a double close leaves nothing open but does record one, so each
// row states both.
TEST_F(ProfileBins, UnclosedAndMismatchedBinsAreCaught)
{
    struct ROW {
        const char* what;
        void (*run)();
        std::vector<std::string> left_open;
        const char* error; // "" when none
    };
    const ROW rows[] = {
        {"left open", [] { GEN_PROFILE_BINS::open_with_tag("KORVA", "a", 1, nullptr); }, {"a"}, ""},
        {"closed twice",
         [] {
             GEN_PROFILE_BINS::open_with_tag("KORVA", "a", 1, nullptr);
             GEN_PROFILE_BINS::close("a");
             GEN_PROFILE_BINS::close("a");
         },
         {},
         "not open"},
        {"outer closed first",
         [] {
             // Closing "a" while "b" is open inside it takes "a" off and leaves "b" open. The
             // single error names the bin that was still inside.
             GEN_PROFILE_BINS::open_with_tag("KORVA", "a", 1, nullptr);
             GEN_PROFILE_BINS::open_with_tag("KORVA", "b", 1, nullptr);
             GEN_PROFILE_BINS::close("a");
         },
         {"b"},
         "opened inside it are open: b"},
        {"recursive close of a closed handle",
         [] {
             // The handle outlives its bin here: the close by name ends the bin, so the later
             // close by handle has to be reported rather than take down something else.
             GEN_PROFILE_BIN_HANDLE h = GEN_PROFILE_BINS::open_with_tag("KORVA", "a", 1, nullptr);
             GEN_PROFILE_BINS::close("a");
             GEN_PROFILE_BINS::close_recursively(h);
         },
         {},
         "not open"},
    };
    for (const ROW& r : rows) {
        // SetUp runs once per test, not once per row, so the bins and errors of the previous row
        // are dropped here.
        HOST::profile_bins_reset();
        r.run();
        EXPECT_FALSE(HOST::profile_bins_balanced()) << r.what;
        EXPECT_EQ(HOST::profile_bins_open(), r.left_open) << r.what;
        auto errors = HOST::profile_bin_errors();
        if (*r.error) {
            // The size is asserted first because errors[0] is read on the next line.
            ASSERT_EQ(errors.size(), 1u) << r.what;
            EXPECT_NE(errors[0].find(r.error), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << r.what;
        }
    }
}

TEST_F(ProfileBins, RecursiveCloseAndSameNamedBins)
{
    GEN_PROFILE_BINS::open_with_tag("KORVA", "stage", 1, nullptr);
    GEN_PROFILE_BIN_HANDLE h = GEN_PROFILE_BINS::open_with_tag("KORVA", "engine", 1, "TRZ - Other");
    GEN_PROFILE_BINS::open_with_tag("KORVA", "step", 1, nullptr);
    GEN_PROFILE_BINS::open_with_tag("KORVA", "mid", 1, nullptr);
    GEN_PROFILE_BINS::open_with_tag("KORVA", "step", 1, nullptr);
    // The open bins are stage, engine, step, mid, step. Closing by name takes the last "step", so
    // the earlier one stays below "mid" and no error is recorded.
    GEN_PROFILE_BINS::close("step"); // the innermost of the two
    EXPECT_EQ(HOST::profile_bins_open(), (std::vector<std::string>{"stage", "engine", "step", "mid"}));
    EXPECT_TRUE(HOST::profile_bin_errors().empty());
    // The handle belongs to "engine", so engine, step and mid all go in one call and only "stage",
    // opened before it, remains.
    GEN_PROFILE_BINS::close_recursively(h);
    EXPECT_EQ(HOST::profile_bins_open(), (std::vector<std::string>{"stage"}));
    GEN_PROFILE_BINS::close("stage");
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(ProfileBins, ScopeClosesWhenAnExceptionPasses)
{
    try {
        // The scope object is destroyed while the exception unwinds, before the handler is
        // entered, so its close is already the last journal line when the checks run.
        GEN_PROFILE_BIN_SCOPE bin("TESK", "ECO", "ECO");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(HOST::profile_bins_balanced());
    EXPECT_EQ(HOST::journal_lines().back(), "GEN_PROFILE_BINS::close(ECO)");
}

// ---- process facts, time, memory ---------------------------------------

using ProcessFacts = GenTest;

TEST_F(ProcessFacts, CommandLineFoldersAndBuildKind)
{
    const char* argv[] = {"orvane_fit", "design.json", "--route", "--out", "o"};
    // The count must match the array: five entries, joined by single spaces in the text that is
    // read back.
    HOST::gen_set_command_line(5, argv);
    EXPECT_EQ(gen_get_command_line(), "orvane_fit design.json --route --out o");
    HOST::gen_set_project_output_directory("/tmp/out");
    EXPECT_EQ(gen_get_project_output_directory(), "/tmp/out");
    EXPECT_FALSE(gen_get_is_qt());
    EXPECT_FALSE(gen_debug_is_customer_build());
    // An injected fault turns the answer of a yes/no query round, so both calls that gave false
    // just above now give true.
    HOST::fault_inject_list("gen_get_is_qt,gen_debug_is_customer_build");
    EXPECT_TRUE(gen_get_is_qt());
    EXPECT_TRUE(gen_debug_is_customer_build());

    HOST::gen_set_project_directory("/work/proj/");
    EXPECT_EQ(gen_get_project_dir_path(), "/work/proj/");
    struct ROW {
        const char* path;
        const char* relative;
    };
    // The prefix must end at a folder boundary: "/work/project/x" begins with the same letters as
    // "/work/proj" but comes back unchanged. The project folder itself, even without its final
    // slash, becomes ".".
    const ROW rows[] = {{"/work/proj/a/b.v", "a/b.v"},
                        {"/work/proj", "."},
                        {"/work/project/x", "/work/project/x"},
                        {"/work/pro", "/work/pro"},
                        {"rel/x", "rel/x"}};
    for (const ROW& r : rows) EXPECT_EQ(gen_get_relative_path_if_starts_with_project_dir(r.path), r.relative) << r.path;
}

TEST_F(ProcessFacts, ElapsedTimeFormat)
{
    struct ROW {
        long long seconds;
        const char* text;
    };
    // Hours are not wrapped into days: 360000 / 3600 gives 100, so the field grows to three
    // digits. A negative time is shown as zero.
    const ROW rows[] = {{0, "00:00:00"},    {5, "00:00:05"},     {61, "00:01:01"},
                        {3600, "01:00:00"}, {86399, "23:59:59"}, {360000, "100:00:00"},
                        {-4, "00:00:00"}};
    for (const ROW& r : rows) EXPECT_EQ(gen_format_elapsed_time(r.seconds), r.text) << r.seconds;
    int64_t now = gen_get_current_time_seconds();
    EXPECT_GT(now, 1600000000);
}

// Both watches time the same two sleeps of 20 ms. The accumulating one must reach 40 ms, while the
// other keeps just one round.
TEST_F(ProcessFacts, StopwatchAccumulatesOnlyWhenAsked)
{
    GEN_STOPWATCH total(true, 7), single(false, 7);
    for (int i = 0; i < 2; ++i) {
        total.start();
        single.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        total.stop();
        single.stop();
    }
    EXPECT_GE(total.lap(), 0.040);
    EXPECT_GE(single.lap(), 0.020);
    // The two laps should differ by about one sleep, 20 ms; asking for 15 ms leaves room for
    // timing noise.
    EXPECT_LT(single.lap(), total.lap() - 0.015);
    // With one decimal asked for, the point is the second character from the end: in a text of
    // three characters it sits at index 1, which is 3 - 2.
    EXPECT_EQ(std::string(total.lap_str(1)).find('.'), std::string(total.lap_str(1)).size() - 2);
}

TEST_F(ProcessFacts, CookiesMemoryAndFormatting)
{
    gen_log_cookie("Atom Netlist (Initial fitcc)", 123456789012345ull);
    ASSERT_EQ(HOST::logged_cookies().size(), 1u);
    EXPECT_EQ(HOST::logged_cookies()[0].second, 123456789012345ull);
    EXPECT_EQ(HOST::journal_lines().back(), "gen_log_cookie(Atom Netlist (Initial fitcc), 123456789012345)");

    unsigned long long cur = mem_info_get_process_current_virtual_used();
    EXPECT_GT(cur, 1000000ull);
    // The current figure is read before the peak. If memory grows between the two calls the peak
    // can only be higher, so the comparison still holds.
    EXPECT_GE(mem_info_get_process_peak_virtual_used(), cur);

    {
        // Registrations are counted per object, so two with the same tag make 2. Leaving the block
        // destroys both and the count must return to 0.
        MEM_INITIALIZER a("TESTTAG"), b("TESTTAG");
        EXPECT_EQ(HOST::mem_registrations("TESTTAG"), 2);
    }
    EXPECT_EQ(HOST::mem_registrations("TESTTAG"), 0);
    EXPECT_TRUE(MEM_MANAGER::check_memory_guards());
    HOST::fault_inject("MEM_MANAGER::check_memory_guards");
    EXPECT_FALSE(MEM_MANAGER::check_memory_guards());
    EXPECT_NE(MEM_MANAGER::get_default_segment(), nullptr);

    // Long enough to overflow a modest fixed buffer, so a formatter that cuts its result would
    // fail the comparison.
    std::string long_name(5000, 'p');
    std::string s = MEM_DETAIL::stl_raw_sprintf("vr init_partition {%s}", long_name.c_str());
    EXPECT_EQ(s, "vr init_partition {" + long_name + "}");
}

// ---- run-time library loader -------------------------------------------

using Loader = GenTest;

TEST_F(Loader, RefusesAnythingButABareName)
{
    // Separators, a file suffix, dots, an empty name and a space are all turned down with the word
    // "refused", which tells this case from a library that was not found.
    for (const char* bad : {"../fitter_brelm", "lib/fitter_brelm", "/tmp/x", "fitter_brelm.so", "..", "", "a b"}) {
        EXPECT_EQ(thr_drl_load(bad), nullptr) << bad;
        EXPECT_NE(std::string(thr_drl_get_error()).find("refused"), std::string::npos) << bad;
    }
    EXPECT_EQ(thr_drl_load(nullptr), nullptr);
    // This name is well formed, so it gets past the name check and fails at the lookup; the error
    // must then say which library was wanted.
    EXPECT_EQ(thr_drl_load("no_such_library"), nullptr);
    EXPECT_NE(std::string(thr_drl_get_error()).find("no_such_library"), std::string::npos);
}

TEST_F(Loader, LoadsALibraryBesideTheHostAndReportsAMissingFunction)
{
    const std::string folder = HOST::drl_library_folder();
    ASSERT_EQ(folder, std::string(ORVANE_LIB_DIR)) << "the loader must take libraries from the host's folder";
    // Checked ahead of the load so that a library that was not built gives a clear message instead
    // of a loader error.
    ASSERT_EQ(::access((folder + "/libfitter_brelm.so").c_str(), R_OK), 0)
        << "build the fitter_brelm target before this test";

    THR_DRL_HANDLE lib = thr_drl_load("fitter_brelm");
    ASSERT_NE(lib, nullptr) << thr_drl_get_error();
    EXPECT_EQ(thr_drl_find_function(lib, "no_such_function_anywhere"), nullptr);
    // Copied into a string so that both checks read the text of this one failure. It must name the
    // function and the library.
    const std::string error = thr_drl_get_error();
    EXPECT_NE(error.find("no_such_function_anywhere"), std::string::npos) << error;
    EXPECT_NE(error.find("fitter_brelm"), std::string::npos) << error;

    // The word "injected" in the error shows that the next failure comes from the fault and not
    // from a missing symbol.
    HOST::fault_inject("thr_drl_find_function");
    EXPECT_EQ(thr_drl_find_function(lib, "brelm_fitcc_factory"), nullptr);
    EXPECT_NE(std::string(thr_drl_get_error()).find("injected"), std::string::npos);

    EXPECT_TRUE(thr_drl_unload(lib));
    EXPECT_FALSE(thr_drl_unload(lib)); // stale handle: an error, not a crash
    EXPECT_EQ(thr_drl_find_function(lib, "x"), nullptr);
    // The second unload is still journaled, with null in place of the library name. Lookups do not
    // appear because the filter asks for loads and unloads only.
    EXPECT_EQ(HOST::journal_filtered({"thr_drl_load", "thr_drl_unload"}),
              (std::vector<std::string>{"thr_drl_load(fitter_brelm)", "thr_drl_unload(fitter_brelm)",
                                        "thr_drl_unload(null)"}));

    // The same name loaded earlier in this test, so the null result is due to the fault.
    HOST::fault_inject("thr_drl_load");
    EXPECT_EQ(thr_drl_load("fitter_brelm"), nullptr);
}

// ---- paths and files ---------------------------------------------------

TEST(FioPath, PartsAndEdits)
{
    struct ROW {
        const char* text;
        const char* folder;
        const char* base;
        const char* ext;
    };
    // The extension starts at the last dot, so "c.tar.gz" has base "c.tar". A dot at the very
    // start belongs to the base, and a path ending in a slash has a folder but no base.
    const ROW rows[] = {
        {"a/b/c.txt", "a/b", "c", "txt"}, {"c.tar.gz", "", "c.tar", "gz"}, {"/x", "/", "x", ""},
        {".hidden", "", ".hidden", ""},   {"dir/", "dir", "", ""},         {"..", "", "..", ""},
    };
    for (const ROW& r : rows) {
        FIO_PATH p(r.text);
        EXPECT_EQ(p.get_folder(), r.folder) << r.text;
        EXPECT_EQ(p.get_base(), r.base) << r.text;
        EXPECT_EQ(p.get_extension(), r.ext) << r.text;
    }
    EXPECT_EQ(FIO_PATH("a/b/c.txt").fullpath(), "a/b/c.txt");

    FIO_PATH report;
    // The edits return the path, so they can be chained. The first argument of extension may
    // itself contain dots: "fit.eco" plus the report extension gives "top.fit.eco.rpt".
    report.cd("/out").base("top").extension(std::string("fit.eco") + FIO_EXTENSION_TYPE_INFO::get_extension_string(
                                                                          FIO_EXTENSION_TYPE_REPORT),
                                            "");
    EXPECT_EQ(report.fullpath(), "/out/top.fit.eco.rpt");
    // A relative cd is added to the folder, an absolute one replaces it: "a", then "a/b", then
    // "/abs". The file name is kept throughout.
    EXPECT_EQ(FIO_PATH("x").cd("a").cd("b/").cd("/abs").fullpath(), "/abs/x");
    EXPECT_EQ(FIO_PATH("a/x.v").cd("b").fullpath(), "a/b/x.v");
    EXPECT_EQ(FIO_PATH("d/x.v").become_absolute("/base").fullpath(), "/base/d/x.v");
    EXPECT_EQ(FIO_PATH("/already").become_absolute("/base").fullpath(), "/already");
    // With an empty base the resulting folder is not fixed by the test, so only its being absolute
    // is checked.
    EXPECT_TRUE(FIO_PATH("x").become_absolute("").is_absolute());
    // The second argument is added to the base, ahead of the extension, and the dot given with
    // ".echo" is not doubled.
    EXPECT_EQ(FIO_PATH("x.v").extension(".echo", "_dump").fullpath(), "x_dump.echo");
    // An unknown type number must give an empty text and not null, since building a std::string
    // from null is undefined.
    EXPECT_EQ(std::string(FIO_EXTENSION_TYPE_INFO::get_extension_string(9999)), "");
}

TEST(FioFileSystem, CreateRemoveAndRefusals)
{
    const std::string root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    const std::string nested = root + "/a/b/c";
    // mkdir makes one level only; create, on the next line, also makes the missing parents.
    EXPECT_FALSE(FIO_FILE_SYSTEM::mkdir(nested)); // parents missing
    EXPECT_TRUE(FIO_FILE_SYSTEM::create(nested));
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(nested));
    EXPECT_TRUE(FIO_FILE_SYSTEM::mkdir(root + "/a/d"));
    FILE* f = FIO_FILE_SYSTEM::fopen(FIO_PATH(nested + "/f.txt"), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);

    // A link inside the tree to a folder outside it: removal takes the link,
    // never what it points at.
    const std::string outside = make_temp_dir();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the removal below is tried.
    std::ofstream(outside + "/keep.txt") << "keep";
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/a/link").c_str()), 0);

    // Besides the plain forms, the list has spellings that reduce to them: "/./" is the root and
    // "a/.." is the current folder.
    for (const char* bad : {"", "/", ".", "..", "/./", "a/.."}) {
        std::string error;
        EXPECT_FALSE(FIO_FILE_SYSTEM::remove_recursively(FIO_PATH(bad), &error)) << bad;
        EXPECT_NE(error.find("refused"), std::string::npos) << bad;
    }
    std::string error;
    unsigned long long removed = 0;
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_recursively(root + "/a", &error, &removed)) << error;
    EXPECT_EQ(removed, 6u); // a, b, c, f.txt, d, link
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(root + "/a"));
    // The file behind the link survives and was not part of the count of 6.
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(outside + "/keep.txt"));
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_recursively(root));
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_recursively(outside));
    EXPECT_FALSE(is_dir(root));
}

// A folder or file that cannot be made says why.
TEST(FioFileSystem, FailuresGiveTheirReason)
{
    const std::string root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    std::ofstream(root + "/file") << "x";
    // Rows with a null fault fail for real in the file system. The existing regular file serves
    // twice: as a parent it gives "Not a directory", and as the target itself "File exists".
    const struct {
        std::string path;
        const char* fault;
        std::string error;
    } cases[] = {
        {root + "/missing/sub", nullptr, "cannot create folder '" + root + "/missing/sub': No such file or directory"},
        {root + "/file/sub", nullptr, "cannot create folder '" + root + "/file/sub': Not a directory"},
        {root + "/file", nullptr, "cannot create folder '" + root + "/file': File exists"},
        {root + "/new", "FIO_FILE_SYSTEM::mkdir", "cannot create folder '" + root + "/new': failure injected"},
    };
    for (const auto& c : cases) {
        // These tests use plain TEST, so no fixture clears faults for them; without this a fault
        // would carry over into the next row.
        HOST::fault_clear();
        if (c.fault) HOST::fault_inject(c.fault);
        std::string error;
        EXPECT_FALSE(FIO_FILE_SYSTEM::mkdir(FIO_PATH(c.path), &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    // The last row leaves mkdir failing, so the fault has to go before the same folder can be made
    // for real.
    HOST::fault_clear();
    std::string error;
    EXPECT_TRUE(FIO_FILE_SYSTEM::mkdir(FIO_PATH(root + "/new"), &error)) << error;
    EXPECT_TRUE(FIO_FILE_SYSTEM::mkdir(FIO_PATH(root + "/new"), &error)) << "an existing folder is fine";

    HOST::fault_inject("FIO_FILE_SYSTEM::fopen");
    // Zeroed first, so that a non-zero value afterwards must have been set by the failed call.
    errno = 0;
    EXPECT_EQ(FIO_FILE_SYSTEM::fopen(FIO_PATH(root + "/new/f.txt"), "w"), nullptr);
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(FIO_PATH(root + "/new/f.txt")));
    HOST::fault_clear();
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_recursively(root));
}

// ---- parallel job ------------------------------------------------------

namespace {
// An atomic can be neither copied nor moved, so a vector of these has to be given its size when it
// is built and cannot grow later.
struct ITEM {
    std::atomic<int> runs{0};
};
// The job takes plain function pointers, which cannot capture anything, so the callbacks leave
// their counts in these shared variables.
std::atomic<int> s_started{0}, s_ended{0};
std::mutex s_thread_mutex;
std::set<std::thread::id> s_threads;

void count_run(void* p)
{
    static_cast<ITEM*>(p)->runs.fetch_add(1);
    // The set, unlike the atomic counters, needs a lock because several workers insert into it at
    // once.
    std::lock_guard<std::mutex> g(s_thread_mutex);
    s_threads.insert(std::this_thread::get_id());
}
void on_start(int) { s_started.fetch_add(1); }
void on_end(int) { s_ended.fetch_add(1); }
void throw_on_item(void* p)
{
    // fetch_add returns the value before the addition, so an item throws on its first run and
    // would not on a second.
    if (static_cast<ITEM*>(p)->runs.fetch_add(1) == 0) throw std::runtime_error("item failed");
}
} // namespace

using ParallelJob = GenTest;

TEST_F(ParallelJob, EveryItemRunsOnceWithSeveralWorkers)
{
    for (int workers : {1, 4, 7}) {
        // The counters are shared by all passes of the loop, so each pass starts them again from
        // zero.
        s_started = 0;
        s_ended = 0;
        s_threads.clear();
        std::vector<ITEM> items(2000);
        PUT_SPMD_JOB_VOID_PTR* job = PUT_SPMD_JOB_VOID_PTR::create_job(&count_run, workers, false, &on_start, &on_end);
        // The job is handed pointers into the vector, so the vector must stay alive and unmoved
        // until the run is over.
        for (ITEM& i : items) job->add_work_item(&i);
        job->run_to_completion();
        for (size_t k = 0; k < items.size(); ++k) ASSERT_EQ(items[k].runs.load(), 1) << "item " << k;
        EXPECT_EQ(s_started.load(), workers);
        EXPECT_EQ(s_ended.load(), workers);
        // An upper bound only: a quick worker may take many items and leave another with none, so
        // fewer threads than workers may be seen.
        EXPECT_LE(s_threads.size(), static_cast<size_t>(workers));

        // The job takes new items after a run; the old ones do not run again.
        ITEM extra;
        job->add_work_item(&extra);
        job->run_to_completion();
        EXPECT_EQ(extra.runs.load(), 1);
        EXPECT_EQ(items[0].runs.load(), 1);
        job->run_to_completion(); // nothing queued
        delete job;
    }
    // Each pass of the loop creates one job, so the first line is the one for a single worker,
    // with both callbacks recorded as true.
    EXPECT_EQ(HOST::journal_filtered({"PUT_SPMD_JOB_VOID_PTR::create_job"}).front(),
              "PUT_SPMD_JOB_VOID_PTR::create_job(1, false, true, true)");
}

TEST_F(ParallelJob, AnExceptionFromAWorkerReachesTheCaller)
{
    std::vector<ITEM> items(50);
    PUT_SPMD_JOB_VOID_PTR* job = PUT_SPMD_JOB_VOID_PTR::create_job(&throw_on_item, 4, false);
    for (ITEM& i : items) job->add_work_item(&i);
    // Every item throws on its first run, on whichever worker takes it, yet the caller has to
    // receive the exception as an ordinary runtime_error. The job can still be deleted afterwards.
    EXPECT_THROW(job->run_to_completion(), std::runtime_error);
    delete job;
    // A null work function is rejected when the job is created, before there is anything to run.
    EXPECT_THROW(PUT_SPMD_JOB_VOID_PTR::create_job(nullptr, 4, false), TEST::INTERNAL_ERROR);
}

TEST_F(ParallelJob, HostMutexGuardsASharedList)
{
    THR_MUTEX m = thr_mutex_create();
    std::vector<int> shared;
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes t while earlier threads are
    // still running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                thr_mutex_lock(m);
                shared.push_back(t);
                thr_mutex_unlock(m);
            }
        });
    // All threads must have finished before the mutex is destroyed and the list is read without a
    // lock. Four threads with 1000 pushes each give 4000 entries.
    for (auto& th : threads) th.join();
    thr_mutex_destroy(m);
    EXPECT_EQ(shared.size(), 4000u);
}
