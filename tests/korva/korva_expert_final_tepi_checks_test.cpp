// The final pipeline-register checks on a routed gorsel design:
//
//   pad a -> a~ibuf -> p (core-bound) -> l -> r (periphery-bound) -> q~obuf -> pad q
//
// The routing gives the periphery ports their route-graph pins; the tests
// then mark p and r as pipeline registers and move them between tepi sites.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

void transfer_design(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* p = b.reg("p", b.out(a), b.out(clk));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(p)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(clk));
    b.output("q", b.out(r));
}

// A LUTRAM whose data input is fed by register w (plain, or with an
// asynchronous clear when `cleared`).
void lutram_design(HOST::NETLIST_BUILDER& b, bool cleared)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* w = b.reg("w", b.out(a), b.out(clk));
    if (cleared) b.connect(b.out(a), HOST::NETLIST_BUILDER::in(w, DB_IPORT_ACLR));
    CDB_ATOM_NODE* m = b.atom("lutram", "m");
    b.connect(b.out(w), HOST::NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
}

class TepiChecks : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        if (KORVA_EXPERT::exists()) KORVA_EXPERT::destroy();
        if (FMAIN_ENV::get_trz_facade()) delete FMAIN_ENV::get_trz_facade();
        m_t.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    void make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build, bool fit)
    {
        m_t.reset(new T_ENV(T_ENV::small_part(family), build));
        if (fit) {
            FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
            ASSERT_TRUE(FMAIN_ENV::get_trz_facade()->place());
            ASSERT_TRUE(FMAIN_ENV::get_trz_facade()->route());
        }
        m_expert = KORVA_EXPERT::create(m_t->cmp(), m_t->env());
    }
    static const DYGR_DIE_INFO& die() { return *DMGR_UTILITY::get_current_device()->get_die_info(); }
    static const DYGR_ROUTE_INFO& info() { return *die().get_route_info(); }
    static void mark(const char* name, const char* value)
    {
        A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
        a2c->set_atom_metadata(T_ENV::atom(name), YSYM::use(4u, "P2C_TEPI"), YSYM::use(4u, value));
    }
    // Makes a register a pipeline register standing on `site`.
    static void put(const char* name, uint32_t site)
    {
        CDB_ATOM_NODE* reg = T_ENV::atom(name);
        CDB_ATOM_MUTATOR::set_mode(reg, DEV_PHYS_IMPL_TEPI);
        CDB_ATOM_MUTATOR::set_location(reg, DEV_ELEMENT_FF, site);
    }
    // The check is called through std::invoke on a copy of the expert
    // pointer: GCC 12 instruments `m_expert->*check` inside a lambda of a
    // member function with a temporary it never sets (-Wmaybe-uninitialized
    // there), and its sanitizer then checks a garbage `this`.
    std::string run(bool (KORVA_EXPERT::*check)())
    {
        KORVA_EXPERT* expert = m_expert;
        return KORVA_TEST::internal_error_of([check, expert] { EXPECT_TRUE(std::invoke(check, expert)); });
    }
    // Hop distance upstream (against the fan-in) from `start` to every tepi
    // site reached; tepi wires are not walked through.
    static std::map<uint32_t, int> upstream_site_distances(uint32_t start)
    {
        std::map<uint32_t, int> sites;
        std::map<uint32_t, int> dist{{start, 0}};
        std::vector<uint32_t> frontier{start};
        while (!frontier.empty()) {
            std::vector<uint32_t> next;
            for (uint32_t g : frontier) {
                if (info().is_tepi_capable(g)) {
                    sites.emplace(info().get_tepi_site_gid(g), dist[g]);
                    continue;
                }
                for (uint32_t f : info().get_fanin_gids(g))
                    if (dist.emplace(f, dist[g] + 1).second) next.push_back(f);
            }
            frontier.swap(next);
        }
        return sites;
    }
    // The single pin the routing gives q's output buffer input.
    uint32_t obuf_input_pin() const
    {
        const CDB_RE_ROUTING& routing = *m_t->env()->get_chip_db_entry()->get_routing();
        const CDB_ATOM_ITERM* in = T_ENV::atom("q~obuf")->get_input_term_by_type(DB_IPORT_I, 0);
        const auto& nodes = routing.get_iterm_mappings(in);
        EXPECT_EQ(nodes.size(), 1u);
        return cdb_re_routing_gid(routing.get_payload(routing.get_parent(nodes.front())));
    }

    std::unique_ptr<T_ENV> m_t;
    KORVA_EXPERT* m_expert = nullptr;
};

// Reads "... closest tepi <site>, but placed at <loc>".
uint32_t named_closest(const std::string& text)
{
    const std::string key = "closest tepi ";
    const size_t at = text.find(key);
    return at == std::string::npos ? DEV_ILLEGAL_GLOBAL_ID : static_cast<uint32_t>(std::stoul(text.substr(at + key.size())));
}

} // namespace

TEST_F(TepiChecks, PeripheryBoundRegisterMustTakeTheClosestUpstreamSite)
{
    make(DEV_FAMILY_GORSEL, transfer_design, true);
    mark("r", "C2P");
    const uint32_t start = obuf_input_pin();
    const std::map<uint32_t, int> distances = upstream_site_distances(start);
    ASSERT_GE(distances.size(), 2u);
    int nearest = 1 << 30;
    for (const auto& s : distances) nearest = std::min(nearest, s.second);
    uint32_t farther = DEV_ILLEGAL_GLOBAL_ID;
    for (const auto& s : distances)
        if (s.second > nearest) farther = s.first;
    ASSERT_NE(farther, DEV_ILLEGAL_GLOBAL_ID) << "the part has tepi sites at two distances";

    // On the farther site: the failure names a site at the nearest distance.
    put("r", farther);
    const std::string text = run(&KORVA_EXPERT::final_p2c2p_tepi_check);
    const int id = static_cast<int>(T_ENV::atom("r")->get_id());
    EXPECT_EQ(text.rfind("Final check failed: c2p tepi " + std::to_string(id) + " - r is not placed in the closest tepi ", 0), 0u)
        << text;
    EXPECT_NE(text.find("but placed at " + std::to_string(farther)), std::string::npos) << text;
    const uint32_t closest = named_closest(text);
    ASSERT_TRUE(distances.count(closest)) << text;
    EXPECT_EQ(distances.at(closest), nearest);

    // On the named site it passes.
    put("r", closest);
    EXPECT_EQ(run(&KORVA_EXPERT::final_p2c2p_tepi_check), "");

    // Without the mark, or with a value that is not a transfer, nothing is examined.
    put("r", farther);
    mark("r", "UIB_ESRAM_C2P_ORIG");
    EXPECT_EQ(run(&KORVA_EXPERT::final_p2c2p_tepi_check), "");
    mark("r", "UIB_ESRAM_C2P");
    EXPECT_NE(run(&KORVA_EXPERT::final_p2c2p_tepi_check), "");
}

TEST_F(TepiChecks, CoreBoundRegisterMayTakeALaterSiteOnlyFromTheSameDriver)
{
    make(DEV_FAMILY_GORSEL, transfer_design, false);
    mark("p", "P2C");
    const int id = static_cast<int>(T_ENV::atom("p")->get_id());

    // Join the periphery output a~ibuf to an element that drives two tepi
    // wires, so two sites are reached from one driver.
    uint32_t fork = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : info().gids()) {
        int tepi = 0;
        for (uint32_t f : info().get_fanout_gids(g)) tepi += info().is_tepi_capable(f) ? 1 : 0;
        if (tepi >= 2) {
            fork = g;
            break;
        }
    }
    ASSERT_NE(fork, DEV_ILLEGAL_GLOBAL_ID) << "an element of the part drives two tepi wires";
    CDB_RE_ROUTING& routing = *m_t->env()->get_chip_db_entry()->get_routing();
    routing.clear();
    routing.attach_atom_netlist(m_t->env()->get_atom_netlist());
    const int root = routing.insert_source(T_ENV::atom("a~ibuf")->get_output_term_by_type(DB_OPORT_DATAOUT, 0)).first;
    const int pin = routing.append_child(root, dev_routing_index(fork));
    routing.insert_sink(pin, T_ENV::atom("p")->get_input_term_by_type(DB_IPORT_D, 0));

    // On a site the search never reaches, the search runs out: the text
    // says so, and the debug lines list the first site, its driver and
    // every tepi site reached.
    uint32_t plain_site = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : die().get_place_info()->gids(DEV_ELEMENT_FF))
        if (info().get_tepi_route_gid(g) == DEV_ILLEGAL_GLOBAL_ID) {
            plain_site = g;
            break;
        }
    put("p", plain_site);
    const std::string exhausted = run(&KORVA_EXPERT::final_p2c2p_tepi_check);
    EXPECT_EQ(exhausted.rfind("found: no tepi site decides for register " + std::to_string(id) + " - p", 0), 0u) << exhausted;
    uint32_t first = DEV_ILLEGAL_GLOBAL_ID, first_driver = 0;
    std::vector<uint32_t> found;
    for (const std::string& line : debug_texts()) {
        unsigned a = 0, b = 0;
        if (std::sscanf(line.c_str(), "found tepi %u", &a) == 1) found.push_back(a);
        if (first == DEV_ILLEGAL_GLOBAL_ID && std::sscanf(line.c_str(), " %u is driven by %u", &a, &b) == 2) {
            first = a;
            first_driver = b;
        }
    }
    ASSERT_NE(first, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_EQ(found.front(), first);

    auto fed_by_first_driver = [&](uint32_t site) {
        for (uint32_t f : info().get_fanin_gids(info().get_tepi_route_gid(site)))
            if (f == first_driver) return true;
        return false;
    };
    uint32_t same = DEV_ILLEGAL_GLOBAL_ID, other = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t s : found) {
        if (s == first) continue;
        if (fed_by_first_driver(s) && same == DEV_ILLEGAL_GLOBAL_ID) same = s;
        if (!fed_by_first_driver(s) && other == DEV_ILLEGAL_GLOBAL_ID) other = s;
    }
    ASSERT_NE(same, DEV_ILLEGAL_GLOBAL_ID) << "the first driver feeds a second tepi site";
    ASSERT_NE(other, DEV_ILLEGAL_GLOBAL_ID);

    struct CASE {
        const char* what;
        uint32_t site;
        std::string error;
    };
    const CASE cases[] = {
        {"the first site reached", first, ""},
        {"a later site fed by the same element", same, ""},
        {"a site fed by another element", other,
         "Final check failed: p2c tepi " + std::to_string(id) + " is not placed in the closest tepi, but placed at " +
             std::to_string(other)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        put("p", c.site);
        EXPECT_EQ(run(&KORVA_EXPERT::final_p2c2p_tepi_check), c.error);
    }
    // A register that is not a pipeline register fails before any search.
    CDB_ATOM_MUTATOR::set_mode(T_ENV::atom("p"), DEV_PHYS_IMPL_ALE_FF);
    EXPECT_EQ(run(&KORVA_EXPERT::final_p2c2p_tepi_check), "Final check failed: p2c ff " + std::to_string(id) + " - p is not tepi");
}

TEST_F(TepiChecks, LutramDataInRegisterIsExaminedOnlyOnGorselAndWhenPlain)
{
    struct CASE {
        const char* what;
        DEV_FAMILY_ENUM family;
        bool cleared, tepi;
        std::vector<std::string> settings;
        std::string error;   // "%s" stands for the register's site
    };
    const CASE cases[] = {
        {"another family is not walked", DEV_FAMILY_VINTREL, false, false, {}, ""},
        {"switched off", DEV_FAMILY_GORSEL, false, false, {"korva_skip_final_lutarm_check=on"}, ""},
        {"a register with a clear is not examined", DEV_FAMILY_GORSEL, true, false, {}, ""},
        {"a plain register that is no pipeline register", DEV_FAMILY_GORSEL, false, false, {},
         "Final check failed: data in ff W - w of lutram M - m is not tepi"},
        // The register sites of this part's tepi wires are not LEIM tepi sites.
        {"a pipeline register on a register site", DEV_FAMILY_GORSEL, false, true, {},
         "Final check failed: data in ff W - w of lutram M - m is placed on %s which is not LEIM tepi"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        set(c.settings);
        const bool cleared = c.cleared;
        make(c.family, [cleared](HOST::NETLIST_BUILDER& b) { lutram_design(b, cleared); }, false);
        uint32_t site = 0;
        if (c.tepi) {
            site = *die().get_place_info()->gids(DEV_ELEMENT_FF).begin();
            for (uint32_t g : die().get_place_info()->gids(DEV_ELEMENT_FF))
                if (info().get_tepi_route_gid(g) != DEV_ILLEGAL_GLOBAL_ID) {
                    site = g;
                    break;
                }
            put("w", site);
        }
        std::string want = c.error;
        auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = want.find(from);
            if (at != std::string::npos) want.replace(at, from.size(), to);
        };
        replace("W", std::to_string(T_ENV::atom("w")->get_id()));
        replace("M", std::to_string(T_ENV::atom("m")->get_id()));
        replace("%s", std::to_string(site));
        HOST::journal_clear();
        EXPECT_EQ(run(&KORVA_EXPERT::final_lutram_check), want);
        if (c.family != DEV_FAMILY_GORSEL) {
            EXPECT_TRUE(HOST::journal_filtered({"DBCM_BUNDLE_SINGLETON::get_bundle"}).empty());
        }
    }
}
