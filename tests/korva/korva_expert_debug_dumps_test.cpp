// The flow's debug dumps: which files each setting writes and where (the
// output folder, also for a design name that tries to leave it), the JSON
// export read back with a JSON parser on a small and a real design, the
// placement echo after a real placement, the tepi K-distribution on small
// register chains, the timing-accessories test run and the one-off timing
// design dump.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "tdb_manager.h"
#include "tdc_accessories.h"
#include "trz_facade.h"

namespace {

using namespace KORVA_TEST;

namespace fs = std::filesystem;
using B = HOST::NETLIST_BUILDER;
using T_ENV = HOST::FITCC_TEST_ENV;

// The debug lines from the first one equal to `first` on.
LINES debug_from(const std::string& first)
{
    // If no line matches, find returns the end and the result is empty. Otherwise everything after
    // the match is included, so an expected list has to name each later debug line too.
    LINES all = debug_texts();
    auto it = std::find(all.begin(), all.end(), first);
    return LINES(it, all.end());
}

// Paths are relative to the folder and subfolders are searched as well, so a file written one
// level too deep shows up as "sub/name" and breaks an exact comparison.
std::set<std::string> files_in(const fs::path& folder)
{
    std::set<std::string> out;
    // With the error code a missing folder gives an empty set; the other constructor would throw.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), folder).string());
    return out;
}

// The names of the atoms of a JSON export.
std::multiset<std::string> exported_names(const nlohmann::json& j)
{
    // A multiset keeps repeated names, so an atom exported twice, or one of two namesakes left
    // out, makes the comparison fail. A missing "atoms" or "name" key makes at() throw.
    std::multiset<std::string> out;
    for (const auto& a : j.at("atoms")) out.insert(a.at("name").get<std::string>());
    return out;
}

std::multiset<std::string> netlist_names(const CDB_ATOM_NETLIST& n)
{
    std::multiset<std::string> out;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN)) out.insert(a->get_string_hpath());
    return out;
}

class KorvaDebugDumps : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        // The K-distribution test works on a netlist of its own and never calls make, so there may
        // be no expert to destroy and m_env may be null.
        if (KORVA_EXPERT::exists()) KORVA_EXPERT::destroy();
        // The timing netlist was built from the environment's atom netlist, so the timing objects
        // are reset while that netlist still exists.
        TDB_MANAGER::get().reset();
        tdc_get_accessories()->reset();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    void make(const T_ENV::BUILD& build = T_ENV::small_design, DEV_FAMILY_ENUM family = DEV_FAMILY_SELVANECREST)
    {
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), build);
        m_expert = KORVA_EXPERT::create(m_env->cmp(), m_env->env());
        HOST::journal_clear();
    }

    fs::path out_dir() const { return fs::path(m_env->folder()) / "out"; }
    CDB_ATOM_NETLIST& netlist() const { return *m_env->env()->get_atom_netlist(); }
    // Needs make first, since netlist() goes through m_env. It returns void because the ASSERT
    // macros require that; a failed assertion leaves only this helper, not the test that called
    // it.
    void build_timing_netlist()
    {
        TDB_BUILD_INPUT input;
        input.netlist = &netlist();
        input.device = DMGR_UTILITY::get_current_device();
        ASSERT_NE(TDB_MANAGER::get().build_tdb_netlist(input), nullptr);
        HOST::journal_clear();
    }

    std::unique_ptr<T_ENV> m_env;
    KORVA_EXPERT* m_expert = nullptr;
};

TEST_F(KorvaDebugDumps, TheSettingGatesTheTextAndAtomDumps)
{
    make();
    struct CASE {
        const char* setting;
        bool on;
        const char* dump;
        bool written;
    };
    // An empty setting name means that the dump is not gated at all. Each case has its own dump
    // name, which becomes the file's suffix, so files left by one case cannot satisfy another:
    // "always" gives fitcc_test.always and fitcc_test.always.atm.
    const CASE cases[] = {
        {"fitcc_dump_pre_fit_netlist", false, "off", false},
        {"fitcc_dump_pre_fit_netlist", true, "on", true},
        {"", false, "always", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.dump);
        // The first character is zero for an empty name, so the ungated case touches no setting.
        if (*c.setting) c.on ? cfg_set_on(c.setting) : cfg_set_off(c.setting);
        m_expert->dump_netlists(c.setting, c.dump);
        const fs::path text = out_dir() / (std::string("fitcc_test.") + c.dump);
        EXPECT_EQ(fs::exists(text), c.written);
        EXPECT_EQ(fs::exists(text.string() + ".atm"), c.written);
        EXPECT_FALSE(fs::exists(text.string() + ".json"));
        if (!c.written) continue;
        EXPECT_EQ(read_text(text), HOST::cdb_dump_netlist(netlist(), true));
        // The atom file is a design file the host reads back.
        HOST::DESIGN_DATA back;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(text.string() + ".atm", back, error)) << error;
        // Only the atom names are compared after reading back, as a multiset, so the order of
        // atoms in the file does not matter.
        EXPECT_EQ(netlist_names(*back.netlist), netlist_names(netlist()));
    }
}

TEST_F(KorvaDebugDumps, TheJsonSettingIsReadOnceAndDumpsOnEveryCall)
{
    make();
    cfg_set_on("debug_dump_netlist_to_json");
    // The gate setting was never switched on, so this call skips the text and atom files and
    // writes only the JSON.
    m_expert->dump_netlists("fitcc_dump_pre_fit_netlist", "first");
    // Read once: switching it off later changes nothing.
    cfg_set_off("debug_dump_netlist_to_json");
    m_expert->dump_netlists("", "second");
    // One file for "first" and three for "second": the empty gate of the second call lets the text
    // and atom dumps through, and the JSON comes on top of them.
    EXPECT_EQ(files_in(out_dir()), (std::set<std::string>{"fitcc_test.first.json", "fitcc_test.second",
                                                          "fitcc_test.second.atm", "fitcc_test.second.json"}));

    const nlohmann::json j = nlohmann::json::parse(read_text(out_dir() / "fitcc_test.first.json"));
    EXPECT_EQ(exported_names(j), netlist_names(netlist()));
    EXPECT_EQ(j.at("atom_count").get<size_t>(), netlist().size(CDB_TRAVERSE::FLATTEN));
    // The register reads the LUT and the clock pin's buffer.
    for (const auto& a : j.at("atoms")) {
        if (a.at("name") != "r") continue;
        std::map<std::string, std::string> sources;
        for (const auto& i : a.at("inputs")) sources[i.at("port")] = i.at("source").at("name");
        // The whole map is compared, so a further connected input in the export would fail as well
        // as a wrong source.
        EXPECT_EQ(sources, (std::map<std::string, std::string>{{"d", "l"}, {"clk", "clk~ibuf"}}));
        EXPECT_EQ(a.at("kind"), "ff");
    }
}

TEST_F(KorvaDebugDumps, TheJsonExportOfARealDesignNamesEveryAtomAndStaysClosed)
{
    SKIP_WITHOUT_DESIGNS();
    make();
    std::string error;
    // Loaded after make, which sets up the environment. netlist() asks that environment anew at
    // each call, so no reference from before the load is kept.
    ASSERT_TRUE(HOST::load_design(TEST::design_path("crc32.json"), error)) << error;
    const fs::path file = out_dir() / "crc32.json";
    m_expert->dump_json_file_for_atom_netlist(&netlist(), file.string().c_str());

    const nlohmann::json j = nlohmann::json::parse(read_text(file));
    EXPECT_EQ(exported_names(j), netlist_names(netlist()));
    // Guards the name comparison above, which would also hold for two empty sets.
    EXPECT_GT(j.at("atoms").size(), 50u);
    // Every source an export names is an atom of the export, and every
    // connected input of the design shows.
    std::set<long long> ids;
    for (const auto& a : j.at("atoms")) ids.insert(a.at("id").get<long long>());
    size_t connected = 0, exported = 0;
    // is_connected adds 0 or 1 per input terminal. The export's inputs are counted below whether
    // or not they carry a source, so a connected input without a source entry still has to be
    // listed.
    for (const CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN))
        for (const CDB_ATOM_ITERM* i : a->citerms()) connected += i->is_connected();
    for (const auto& a : j.at("atoms"))
        for (const auto& i : a.at("inputs")) {
            ++exported;
            if (i.contains("source")) {
                EXPECT_TRUE(ids.count(i.at("source").at("id").get<long long>()));
            }
        }
    EXPECT_EQ(exported, connected);
}

TEST_F(KorvaDebugDumps, ADesignNameCannotLeaveTheOutputFolder)
{
    make();
    HOST::current_design()->name = "../../escape/x";
    cfg_set_on("debug_dump_netlist_to_json");
    m_expert->dump_netlists("", "pre");
    // The slashes turn into underscores and the dots stay, so "../../escape/x" becomes the single
    // file name ".._.._escape_x" inside the output folder.
    EXPECT_EQ(files_in(out_dir()),
              (std::set<std::string>{".._.._escape_x.pre", ".._.._escape_x.pre.atm", ".._.._escape_x.pre.json"}));
    // Taken literally from "out", the name's two steps up would lead to an "escape" folder beside
    // the environment's folder. The next line looks one step up, inside it.
    EXPECT_FALSE(fs::exists(fs::path(m_env->folder()) / ".." / "escape"));
    EXPECT_FALSE(fs::exists(fs::path(m_env->folder()) / "escape"));
}

TEST_F(KorvaDebugDumps, ARelativeOutputFolderIsEnteredOnce)
{
    // The program's default output folder is relative ("out").
    make();
    const fs::path before = fs::current_path();
    // The relative "out" now resolves to the folder that out_dir() names. If it were applied
    // twice, the files would land in out/out and files_in would list them with an "out/" prefix.
    fs::current_path(m_env->folder());
    HOST::gen_set_project_output_directory("out");
    cfg_set_on("debug_dump_netlist_to_json");
    m_expert->dump_netlists("", "rel");
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked and later tests start from the usual place.
    fs::current_path(before);
    EXPECT_EQ(files_in(out_dir()), (std::set<std::string>{"fitcc_test.rel", "fitcc_test.rel.atm", "fitcc_test.rel.json"}));
}

TEST_F(KorvaDebugDumps, ThePlacementEchoListsWhereEachAtomWent)
{
    make();
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    const fs::path echo = out_dir() / "fitcc_final_placement.echo";
    struct CASE {
        const char* setting;
        bool written;
    };
    // Either setting alone is enough for all three files. The last case has to be one that writes,
    // because the echo it leaves behind is read after the loop.
    const CASE cases[] = {{"", false}, {"fitcc_dump_final_placement", true}, {"trz_print_placement_echo_files", true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.setting);
        HOST::cfg_reset();
        // Removes the files of the case before, which would otherwise pass for output of this one.
        fs::remove_all(out_dir());
        if (*c.setting) cfg_set_on(c.setting);
        m_expert->dump_placement();
        EXPECT_EQ(fs::exists(echo), c.written);
        EXPECT_EQ(fs::exists(out_dir() / "fitcc_test.post_place"), c.written);
        EXPECT_EQ(fs::exists(out_dir() / "fitcc_test.post_place.atm"), c.written);
    }
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    // One line per atom in the order of the flattened traversal, made of its full path, " : " and
    // the die's name for its location. The echo must match this text exactly, order included.
    std::string expected;
    for (const CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN)) {
        ASSERT_TRUE(a->is_placed()) << a->get_string_hpath();
        expected += a->get_string_hpath() + " : " + die->get_gid_name(a->get_location_index()) + "\n";
    }
    EXPECT_EQ(read_text(echo), expected);
}

// A driver d feeding: tepi t1 -> tepi t2 -> sink s2 (K = 2); tepi t3 ->
// sink s1 (K = 1); sink s0 directly (not counted). t2 also feeds back
// into t1's enable, a ring the walk must leave.
void tepi_chains(B& b, CDB_ATOM_NODE*& d_out)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_LCELL_COMB* d = b.lut("d", CDB_LUTMASK::buffer(), {b.out(a)});
    // Makes an ordinary register clocked by the shared clock and then switches its mode; the mode
    // is what sets t1, t2 and t3 apart from other registers.
    auto tepi = [&](const std::string& name, CDB_ATOM_OTERM* in) {
        CDB_ATOM_FF* r = b.reg(name, in, clk);
        CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
        return r;
    };
    CDB_ATOM_FF* t1 = tepi("t1", b.out(d));
    CDB_ATOM_FF* t2 = tepi("t2", b.out(t1));
    CDB_ATOM_FF* t3 = tepi("t3", b.out(d));
    // Connected afterwards because t2 does not exist yet when t1 is made. The ring runs from t1 to
    // t2 and back into t1's enable.
    B::connect(b.out(t2), B::in(t1, DB_IPORT_ENA));
    b.lut("s2", CDB_LUTMASK::buffer(), {b.out(t2)});
    b.lut("s1", CDB_LUTMASK::buffer(), {b.out(t3)});
    b.lut("s0", CDB_LUTMASK::buffer(), {b.out(d)});
    d_out = d;
}

TEST_F(KorvaDebugDumps, TepiStatisticsCountSinksByRegistersOnTheWay)
{
    B b;
    CDB_ATOM_NODE* d = nullptr;
    tepi_chains(b, d);
    korva_dump_tepi_stats(&b.netlist());
    // The driver d feeds both t1 and t3 but counts once, and the clock input that feeds all three
    // registers is not counted. The two sinks are s1 and s2: s1 is reached through t3 alone and
    // gives K = 1, s2 through t1 and t2 and gives K = 2.
    EXPECT_EQ(debug_from("Entering TEPI K-distribution Statistics"),
              (LINES{"Entering TEPI K-distribution Statistics", "Total Tepi Count : 3",
                     "Total Non-TEPI Nodes driving TEPI: 1", "Total Sink Nodes driven by TEPI: 2", "K = 1, Count = 1",
                     "K = 2, Count = 1", "Exiting TEPI K-distribution Statistics"}));
    EXPECT_THROW(korva_dump_tepi_stats(nullptr), TEST::INTERNAL_ERROR);
}

TEST_F(KorvaDebugDumps, TheAccessoriesRunAnnotatesOncePlusTheRepeatsAndAlwaysReleases)
{
    make();
    build_timing_netlist();
    const std::string ANNOTATE = "TDC_ACCESSORIES::run_delay_annotation(0, true, true, false, false, true, true)";
    // Differs from the line above only in the fifth argument, which follows
    // korva_debug_run_racad_router_mode.
    const std::string ANNOTATE_ROUTER = "TDC_ACCESSORIES::run_delay_annotation(0, true, true, false, true, true, true)";
    const LINES START = {"TDC_ACCESSORIES::checkpoint(Pre-DEBUG-RACAD, true)", "TDC_ACCESSORIES::prepare(true)"};
    struct CASE {
        std::string repeats;
        bool router_mode;
        LINES tail;
        LINES labels;
    };
    // The number of annotations is one plus the repeats, and a negative count acts like zero. With
    // "2" there are three, labelled DEBUG-RACAD, DEBUG-RACAD-1 and DEBUG-RACAD-2. The release
    // follows the last annotation and precedes its checkpoint, while the earlier checkpoints come
    // before it.
    const CASE cases[] = {
        {"0", false, {ANNOTATE, "TDC_ACCESSORIES::release(true)", "TDC_ACCESSORIES::checkpoint(DEBUG-RACAD, true)"},
         {"DEBUG-RACAD"}},
        {"-1", false, {ANNOTATE, "TDC_ACCESSORIES::release(true)", "TDC_ACCESSORIES::checkpoint(DEBUG-RACAD, true)"},
         {"DEBUG-RACAD"}},
        {"2", true,
         {ANNOTATE_ROUTER, "TDC_ACCESSORIES::checkpoint(DEBUG-RACAD, true)", ANNOTATE_ROUTER,
          "TDC_ACCESSORIES::checkpoint(DEBUG-RACAD-1, true)", ANNOTATE_ROUTER, "TDC_ACCESSORIES::release(true)",
          "TDC_ACCESSORIES::checkpoint(DEBUG-RACAD-2, true)"},
         {"DEBUG-RACAD", "DEBUG-RACAD-1", "DEBUG-RACAD-2"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.repeats);
        // The accessories are shared through a global getter, so each case starts by dropping
        // whatever state the previous run left in them.
        tdc_get_accessories()->reset();
        HOST::cfg_reset();
        cfg_set_on("host_debug_messages");
        cfg_set_value("korva_debug_run_additional_racad_calls", c.repeats);
        if (c.router_mode) cfg_set_on("korva_debug_run_racad_router_mode");
        HOST::journal_clear();
        HOST::msg_reset();
        HOST::msg_initialize();
        m_expert->do_debug_racad();
        LINES expected = START;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(HOST::journal_filtered({"TDC_ACCESSORIES::checkpoint", "TDC_ACCESSORIES::prepare",
                                          "TDC_ACCESSORIES::run_delay_annotation", "TDC_ACCESSORIES::release"}),
                  expected);
        EXPECT_FALSE(tdc_get_accessories()->is_prepared());
        // One elapsed-time line per checkpoint after the start.
        LINES timed;
        for (const std::string& l : debug_texts()) {
            const size_t at = l.find(" elapsed time = ");
            // Keeps the text before " elapsed time = ", which is the checkpoint's label, since the
            // measured time differs from run to run.
            if (at != std::string::npos) timed.push_back(l.substr(0, at));
        }
        EXPECT_EQ(timed, c.labels);
    }
    // With the timing netlist gone the run must end in an internal error.
    TDB_MANAGER::get().reset();
    EXPECT_THROW(m_expert->do_debug_racad(), TEST::INTERNAL_ERROR);
}

TEST_F(KorvaDebugDumps, TheOneOffTimingDumpLeavesTheDumpSettingAsItWas)
{
    make();
    build_timing_netlist();
    const std::string REQUEST =
        "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, true, false, null, false, false)";
    const fs::path dump = out_dir() / "pti_design_dump.txt";
    struct CASE {
        const char* what;
        bool generate;
        bool dump_on;
        bool requested;
    };
    // In the last case the regular setting is already on, so no extra build is requested. No
    // regular build runs in this test either, which is why no dump file is expected there.
    const CASE cases[] = {
        {"not asked for", false, false, false},
        {"asked for", true, false, true},
        {"the regular builds dump already", true, true, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        fs::remove_all(out_dir());
        if (c.generate) cfg_set_on("generate_single_pti_dump_design_snapshot");
        if (c.dump_on) cfg_set_on("pti_dump_design_snapshot");
        HOST::journal_clear();
        m_expert->generate_debug_pti_design_dump_file();
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"}),
                  c.requested ? LINES{REQUEST} : LINES{});
        // In the second case a dump is written although this setting is off before the call and
        // must be off again after it.
        EXPECT_EQ(cfg_is_on("pti_dump_design_snapshot", false), c.dump_on);
        // The forced build wrote the timing netlist's dump.
        EXPECT_EQ(fs::exists(dump), c.requested);
        if (c.requested) {
            EXPECT_NE(read_text(dump).find("node"), std::string::npos);
        }
    }
    // The last case leaves pti_dump_design_snapshot on. With it on no build would be requested,
    // the fault below would not be reached and no error would be raised.
    HOST::cfg_reset();
    cfg_set_on("generate_single_pti_dump_design_snapshot");
    HOST::fault_inject("FITCC_ENV::get_tdc_utility_or_create_if_necessary");
    try {
        m_expert->generate_debug_pti_design_dump_file();
        // Reached only if the call returns normally, so a missing error fails the test instead of
        // passing unnoticed.
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "tdc_utility != NULL");
    }
}

} // namespace
