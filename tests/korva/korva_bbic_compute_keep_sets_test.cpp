// The keep-set computation on the shared preservation fixture (a preserved
// top, the preserved p1 with its nested box, the recompiled p2): the walks
// from a recompiled child's box, the expansion rounds and their limit, the
// report of a partition that keeps nothing, and the consistency check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "a2c_interface.h"
#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb_atom_factory.h"
#include "cut_tepi_util.h"
#include "h/korva_bbic_compute_keep_sets.h"
#include "korva/korva_bbic_expand_fixture.h"
#include "korva/korva_bbic_fixture.h"
#include "korva/korva_test_support.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;
using TEST::debug_has;
using KORVA_BBIC_EXPAND_FIXTURE::names_of;
using KORVA_BBIC_EXPAND_FIXTURE::NAMES;
using KORVA_BBIC_EXPAND_FIXTURE::partition;
using KORVA_BBIC_EXPAND_FIXTURE::T_ENV;

class KorvaBbicComputeKeepSets : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL), KORVA_BBIC_FIXTURE::build,
                                        std::vector<HOST::DESIGN_ASSIGNMENT>{}, false, "bbic_compute");
        // The flow makes the atom-to-cluster interface at start-up.
        A2C_INTERFACE::get_or_create_instance();
    }
    void TearDown() override
    {
        A2C_INTERFACE::destroy_instance();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    void run(const std::vector<std::string>& names, const LINES& settings)
    {
        debug_on();
        set(settings);
        clear_records();
        m_selected.reset(new KORVA_BBIC_PARTITION_SET());
        for (const std::string& n : names) m_selected->insert(partition(n));
        compute_keep_sets(*m_selected, m_keep);
    }
    const KORVA_BBIC_KEEP_SET* keep(const std::string& name) const
    {
        const std::size_t id = static_cast<std::size_t>(partition(name)->get_id());
        return id < m_keep.size() ? m_keep[id].get() : nullptr;
    }
    NAMES kept(const std::string& name) const { return keep(name) ? names_of(*keep(name)) : NAMES{}; }
    bool holds(const std::string& p, const std::string& atom) const { return kept(p).count(atom) == 1; }

    std::unique_ptr<T_ENV> m_env;
    std::unique_ptr<KORVA_BBIC_PARTITION_SET> m_selected;
    KORVA_BBIC_KEEP_SETS m_keep;
};

// The rounds the summary line reports.
int rounds_reported()
{
    const std::regex summary("BBIC completely removed \\d+ partitions \\((\\d+) expansions performed\\)");
    std::smatch m;
    for (const std::string& line : debug_texts())
        if (std::regex_match(line, m, summary)) return std::stoi(m[1]);
    return -1;
}

} // namespace

TEST_F(KorvaBbicComputeKeepSets, ARecompiledChildsBoxSeedsTheKeepSetsOfEachNetlistItsConesReach)
{
    run({"|", "p1"}, {"yhd_bbic_expand_keep_set=off"});
    EXPECT_TRUE(debug_has("Update keep set for partition | for bbox p2"));
    // The top keeps p2's box and its output cone; p1 keeps what feeds p2:
    // y up to the register r, and the clock path w, cb.
    for (const char* a : {"p2", "q~obuf", "q"}) EXPECT_TRUE(holds("|", a)) << a;
    for (const char* a : {"p1|y", "p1|r", "p1|w", "p1|cb"}) EXPECT_TRUE(holds("p1", a)) << a;
    // p1 sits under a selected parent: no boundary seeds of its own, so the
    // input cone i -> x stays hidden; the loop stays hidden anyway.
    EXPECT_FALSE(holds("p1", "p1|x"));
    EXPECT_FALSE(holds("p1", "p1|z"));
    // Only selected partitions have a keep set.
    EXPECT_EQ(keep("p2"), nullptr);
}

TEST_F(KorvaBbicComputeKeepSets, UnderAnUnselectedParentTheChildSeedsItselfAndNoBoxWalkStarts)
{
    run({"p1"}, {"yhd_bbic_expand_keep_set=off"});
    // The walks start from the boxes of recompiled children of p1 only.
    EXPECT_FALSE(debug_has("Update keep set for partition | for bbox p2"));
    EXPECT_TRUE(debug_has("Update keep set for partition p1 for bbox p1|sub") ||
                debug_has("Update keep set for partition p1 for bbox sub"));
    EXPECT_EQ(keep("|"), nullptr);
    // Its own seeds: the register strategy from its ports.
    for (const char* a : {"p1|x", "p1|r", "p1|y", "p1|w", "p1|cb"}) EXPECT_TRUE(holds("p1", a)) << a;
}

TEST_F(KorvaBbicComputeKeepSets, TheExpansionLimitIsAnUnsignedCountOfRounds)
{
    run({"|", "p1"}, {"korva_bbic_max_expansions=0"});
    EXPECT_EQ(rounds_reported(), 0);
    const NAMES p1_without = kept("p1");
    for (const std::string& line : debug_texts()) EXPECT_EQ(line.find("BBIC: expand_nodes_to_keep on"), std::string::npos);

    run({"|", "p1"}, {"korva_bbic_max_expansions=10"});
    const int rounds = rounds_reported();
    EXPECT_GE(rounds, 1);
    EXPECT_LT(rounds, 10);
    const NAMES p1_with = kept("p1");
    // The rounds only add: p1's ports and the input cone behind them.
    for (const std::string& a : p1_without) EXPECT_EQ(p1_with.count(a), 1u) << a;
    EXPECT_TRUE(p1_with.count("p1|i") == 1 && p1_with.count("p1|x") == 1);

    // A negative limit: rounds until one grows nothing, as many as above.
    run({"|", "p1"}, {"korva_bbic_max_expansions=-1"});
    EXPECT_EQ(rounds_reported(), rounds);
    EXPECT_EQ(kept("p1"), p1_with);
}

TEST_F(KorvaBbicComputeKeepSets, TheConsistencyCheckReportsAKeptEndFacingAHiddenOne)
{
    // Without rounds p1's input LUT x stays hidden while the top's input
    // buffer that feeds it is kept, and p1's box is visible in the top.
    std::string error;
    error = internal_error_of([&] { run({"|", "p1"}, {"yhd_bbic_expand_keep_set=off", "yhd_bbic_check_keep_set=on"}); });
    EXPECT_EQ(error, "errors == 0");
    const LINES lines = debug_texts();
    const std::regex bad("BAD cross partition path \\d+ -> \\d+ \\(1 -> 0\\) \\(\\| -> p1\\) a~ibuf -> p1\\|x");
    bool found = false;
    for (const std::string& l : lines) found = found || std::regex_match(l, bad);
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("BBIC ", 0) == 0 && l.find("errors determining keep_set!!") != std::string::npos; }));
    // The expansion rounds close the keep sets: the check passes.
    m_keep.clear();
    EXPECT_EQ(internal_error_of([&] { run({"|", "p1"}, {"yhd_bbic_expand_keep_set=on"}); }), "");
    EXPECT_TRUE(holds("p1", "p1|x"));
}

class KorvaBbicComputeKeepSetsOwnDesign : public TEST::DEBUG_MESSAGE_TEST {};

// A partition that keeps nothing is reported and keeps its (empty) slot.
TEST_F(KorvaBbicComputeKeepSetsOwnDesign, APartitionThatKeepsNothingIsReportedAndStaysSelected)
{
    debug_on();
    T_ENV env(T_ENV::small_part(DEV_FAMILY_GORSEL), [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        b.output("q", b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)})));
        CDB_ATOM_BLACKBOX* e = b.box("e", {}, {});
        HOST::NETLIST_BUILDER in = b.child(e);
        in.lut("lone", CDB_LUTMASK(0));
        e->get_child_netlist()->set_modifiable(false);
        b.netlist().set_modifiable(false);
    }, {}, false, "bbic_empty");
    clear_records();
    A2C_INTERFACE::get_or_create_instance();
    KORVA_BBIC_PARTITION_SET selected;
    selected.insert(partition("e"));
    KORVA_BBIC_KEEP_SETS keep_sets;
    compute_keep_sets(selected, keep_sets);
    const std::size_t id = static_cast<std::size_t>(partition("e")->get_id());
    ASSERT_LT(id, keep_sets.size());
    ASSERT_NE(keep_sets[id], nullptr);
    EXPECT_TRUE(keep_sets[id]->empty());
    EXPECT_TRUE(debug_has("BBIC completely removes partition " + std::to_string(id) + " (e)"));
    EXPECT_TRUE(debug_has("BBIC completely removed 1 partitions (1 expansions performed)"));
}

// ---- a real netlist as a preserved partition --------------------------------------------------

namespace {

using json = nlohmann::json;

// A real design's logic inside box "core": each pin becomes a top pin and
// a port of the box; a recompiled box "rc" inverts the first output and
// drives pin "rq".
void wrap_in_box(const HOST::DESIGN_DATA& src, HOST::NETLIST_BUILDER& b)
{
    std::vector<CDB_ATOM_NODE*> in_pins, out_pins;
    for (CDB_ATOM_NODE* a : src.netlist->nodes(CDB_TRAVERSE::LOCAL))
        if (a->is_io_pad()) (a->is_input() ? in_pins : out_pins).push_back(a);
    auto pin_name = [](const CDB_ATOM_NODE* a) { return a->get_instance_name()->get_leaf_name(); };
    std::vector<std::string> ins, outs;
    for (CDB_ATOM_NODE* p : in_pins) ins.push_back(pin_name(p));
    for (CDB_ATOM_NODE* p : out_pins) outs.push_back(pin_name(p));
    CDB_ATOM_BLACKBOX* core = b.box("core", ins, outs);
    // The input buffer of each pin, whose loads the box input takes over.
    std::map<const CDB_ATOM_NODE*, std::string> ibuf_pin;
    for (CDB_ATOM_NODE* p : in_pins) {
        b.connect(b.out(b.input(pin_name(p))), HOST::NETLIST_BUILDER::box_in(core, pin_name(p)));
        for (CDB_ATOM_ITERM* load : p->get_output_term_by_type(DB_OPORT_PADOUT)->fanout(CDB_TRAVERSE::LOCAL))
            ibuf_pin[load->get_my_node()] = pin_name(p);
    }
    HOST::NETLIST_BUILDER in = b.child(core);
    std::map<const CDB_ATOM_NODE*, CDB_ATOM_NODE*> copy;
    for (CDB_ATOM_NODE* a : src.netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (a->is_io_pad() || a->is_io_ibuf() || a->is_io_obuf()) continue;
        CDB_ATOM_NODE* c = CDB_ATOM_FACTORY::copy_node(a);
        ASSERT_NE(c, nullptr);
        std::string leaf = a->get_string_hpath();
        std::replace(leaf.begin(), leaf.end(), '|', '_');
        CDB_ATOM_MUTATOR::set_name(c, b.names().use(core->get_instance_name(), leaf));
        CDB_ATOM_MUTATOR::add_atom(&in.netlist(), c);
        copy[a] = c;
    }
    // The source of a connection inside the box.
    auto source_in_box = [&](const CDB_ATOM_OTERM* o) -> CDB_ATOM_OTERM* {
        const CDB_ATOM_NODE* s = o->get_my_node();
        if (ibuf_pin.count(s)) return in.box_input(ibuf_pin[s]);
        return copy.at(s)->get_output_term_by_type(o->get_port_type(), o->get_port_index());
    };
    for (const auto& [a, c] : copy)
        for (const CDB_ATOM_ITERM* t : const_cast<CDB_ATOM_NODE*>(a)->iterms()) {
            CDB_ATOM_ITERM* sink = c->get_input_term_by_type(t->get_port_type(), t->get_port_index());
            ASSERT_NE(sink, nullptr);
            if (t->is_tied_to_vcc()) sink->set_vcc();
            if (t->is_tied_to_gnd()) sink->set_gnd();
            if (const CDB_ATOM_OTERM* o = t->get_source(CDB_TRAVERSE::LOCAL)) HOST::NETLIST_BUILDER::connect(source_in_box(o), sink);
            sink->set_inverted(t->is_inverted());
            CDB_ATOM_MUTATOR::set_connection_kind(sink, t->get_connection_kind());
        }
    for (CDB_ATOM_NODE* p : out_pins) {
        const CDB_ATOM_OTERM* obuf = p->get_input_term_by_type(DB_IPORT_D)->get_source(CDB_TRAVERSE::LOCAL);
        const CDB_ATOM_OTERM* driver = obuf->get_my_node()->get_input_term_by_type(DB_IPORT_I)->get_source(CDB_TRAVERSE::LOCAL);
        in.connect(source_in_box(driver), in.box_output(pin_name(p)));
        b.output(pin_name(p), HOST::NETLIST_BUILDER::box_out(core, pin_name(p)));
    }
    CDB_ATOM_BLACKBOX* rc = b.box("rc", {"i"}, {"o"});
    b.connect(HOST::NETLIST_BUILDER::box_out(core, outs.front()), HOST::NETLIST_BUILDER::box_in(rc, "i"));
    HOST::NETLIST_BUILDER inside = b.child(rc);
    inside.connect(inside.out(inside.lut("n", CDB_LUTMASK(0x1), {inside.box_input("i")})), inside.box_output("o"));
    b.output("rq", HOST::NETLIST_BUILDER::box_out(rc, "o"));
}

// Every atom on a path from a port of the netlist to the first registers
// (RAMs, DSP blocks), ports included: loads over routed connections from
// input ports, drivers from output ports.
NAMES boundary_cones(CDB_ATOM_NETLIST* n)
{
    auto boundary = [](const CDB_ATOM_NODE* a) {
        return (a->is_ff() && !CUT_TEPI_UTIL::is_ff_bypassed(a)) || a->is_ram() || a->is_mac();
    };
    std::set<CDB_ATOM_NODE*> seen;
    std::vector<std::pair<CDB_ATOM_NODE*, bool>> work; // atom, walking forward
    for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::LOCAL))
        if (a->is_hier_port()) work.emplace_back(a, static_cast<CDB_ATOM_HIER_PORT*>(a)->is_box_input());
    for (const auto& w : work) seen.insert(w.first);
    while (!work.empty()) {
        auto [a, forward] = work.back();
        work.pop_back();
        std::vector<CDB_ATOM_NODE*> next;
        if (forward) {
            for (CDB_ATOM_OTERM* o : a->oterms())
                for (CDB_ATOM_ITERM* load : o->fanout(CDB_TRAVERSE::LOCAL))
                    if (cdb_is_ordinary_connection_kind(load->get_connection_kind())) next.push_back(load->get_my_node());
        } else {
            for (const CDB_ATOM_ITERM* t : a->iterms())
                if (const CDB_ATOM_OTERM* s = t->get_source(CDB_TRAVERSE::LOCAL)) next.push_back(s->get_my_node());
        }
        for (CDB_ATOM_NODE* x : next)
            if (seen.insert(x).second && !boundary(x)) work.emplace_back(x, forward);
    }
    NAMES out;
    for (const CDB_ATOM_NODE* a : seen) out.insert(a->get_string_hpath());
    return out;
}

} // namespace

TEST_F(KorvaBbicComputeKeepSetsOwnDesign, Cic5PreservedFromAFitKeepsAClosedSetWithItsBoundaryCones)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string dir = (std::filesystem::temp_directory_path() / ("orvane_bbic_cic5_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        HOST::DESIGN_DATA src;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path("cic5.json"), src, error)) << error;
        HOST::NETLIST_BUILDER b;
        wrap_in_box(src, b);
        HOST::DESIGN_DATA d;
        d.name = "wrapped";
        d.names = b.release_names();
        d.netlist = b.release();
        d.clocks = src.clocks;
        ASSERT_TRUE(HOST::write_design_file(dir + "/wrapped.json", d, error)) << error;
    }
    const TEST::RUN first = TEST::run_fit(dir + "/wrapped.json --part GS1M --out " + dir + "/first");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string first_fit = dir + "/first/wrapped.fit.json";
    // The top frozen at its placement, core preserved from the fit, rc recompiled.
    json j;
    {
        std::ifstream f(first_fit);
        j = json::parse(f);
    }
    j["name"] = "again";
    j.erase("routing");
    j["netlist"]["modifiable"] = false;
    for (json& a : j["netlist"]["atoms"])
        if (a.value("name", "") == "core") {
            a.erase("child");
            a["preserved_from"] = first_fit;
        }
    std::ofstream(dir + "/again.json") << j.dump(1);

    debug_on();
    T_ENV env(dstr_get_dev_part_enum_by_string("GS1M"), T_ENV::FROM_FILE{dir + "/again.json"}, false);
    A2C_INTERFACE::get_or_create_instance();
    set({"yhd_bbic_check_keep_set=on"});
    KORVA_BBIC_PARTITION_SET selected;
    selected.insert(partition("core"));
    KORVA_BBIC_KEEP_SETS keep_sets;
    EXPECT_EQ(internal_error_of([&] { compute_keep_sets(selected, keep_sets); }), "");
    const KORVA_BBIC_KEEP_SET& keep = *keep_sets.at(static_cast<std::size_t>(partition("core")->get_id()));
    const NAMES kept = names_of(keep);
    CDB_ATOM_NETLIST* core = partition("core")->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
    // Preserved contents come placed from the fit, so the logic-module
    // expansion never meets an unplaced atom there.
    for (const CDB_ATOM_NODE* a : core->nodes(CDB_TRAVERSE::LOCAL))
        if (!a->is_hier_port()) EXPECT_NE(a->get_location_index(), 0xFFFFFFFFu) << a->get_string_hpath();
    const NAMES cones = boundary_cones(core);
    EXPECT_GT(cones.size(), 20u);
    for (const std::string& a : cones) EXPECT_EQ(kept.count(a), 1u) << a;
    // Preservation hides something of a real design.
    EXPECT_LT(keep.size(), static_cast<uint32_t>(core->size(CDB_TRAVERSE::LOCAL)));
    A2C_INTERFACE::destroy_instance();
    std::filesystem::remove_all(dir);
}
