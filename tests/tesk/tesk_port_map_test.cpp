// The port-map report and the placement-database check through Tcl, on the
// small design placed by the host on the pipeline-register family:
// the routing elements a port is mapped to (an IO port's pin of its pad),
// a check that passes on the placed design and fails, counting the fault
// once, when an atom's own location is changed behind the database's
// back, the atoms of one chip-model block, and the wrapper following the
// design loaded again onto another part.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_cmp_entry.h"
#include "cmp_facade.h"
#include "ycu_framework.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "ktcl/ktcl_host.h"
#include "gen/host_journal.h"
#include "h/tesk_dev_utils.h"
#include "ktcl.h"
#include "place/place.h"
#include "place_db.h"
#include "tesk/tesk_dev_utils_fixture.h"

namespace {

using TESK_TEST::CALL;
using TESK_TEST::run;
using V = std::vector<std::string>;

const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_ROUTE_INFO* route() { return die()->get_route_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
std::string u(uint32_t v) { return std::to_string(v); }
// The netlist of the loaded stage (the design's chip database entry's).
CDB_ATOM_NETLIST* stage_netlist()
{
    CMP_FACADE* facade = YCU_FRAMEWORK::get_ycu_instance()->get_facade();
    CDB_DB_ENTRIES* entries = facade ? CDB_CMP_ENTRY::get_db_entries(facade->get_design_namespace()) : nullptr;
    CDB_CHIP_DB_ENTRY* entry = entries ? entries->get_chip_db_entry() : nullptr;
    return entry ? entry->get_atom_netlist() : nullptr;
}
CDB_ATOM_NODE* atom(const std::string& path)
{
    CDB_ATOM_NETLIST* netlist = stage_netlist();
    if (!netlist) return nullptr;
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->get_string_hpath() == path) return a;
    return nullptr;
}

// The command's lines without the wrapper's own construction and re-bind
// lines, which depend on what ran before in the process.
V report(const CALL& r)
{
    V out;
    for (const std::string& l : r.lines)
        if (l.rfind("TESK_U2B_WRAPPER", 0) != 0) out.push_back(l);
    return out;
}

std::string node_line(uint32_t gid) { return "RtElem " + u(gid) + " " + TESK_UTILS::getGidDetails(route(), gid); }

// The pin of the pad an IO atom stands in.
uint32_t pad_pin(const CDB_ATOM_NODE* a, const char* port)
{
    const uint32_t pad = place()->get_top_level_block_gid(a->get_location_index());
    return route()->get_block_icd_port_gid(pad, 3, port);
}

class PortMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Fitter_utilities_Init(HOST::ktcl_create_interpreter()), TCL_OK);
        load(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL));
    }
    void TearDown() override
    {
        HOST::fault_clear();
        m_project.reset();
        HOST::ktcl_delete_interpreter();
    }
    // The small design placed on a part, with its fitter environment (whose
    // chip database entry holds the port maps) and its placement database.
    void load(DEV_PART_ENUM part)
    {
        m_project.reset();
        m_project.reset(new HOST::FITCC_TEST_ENV(part));
        ASSERT_NE(atom("a"), nullptr);
        const HOST::PLACER_RESULT placed = HOST::place_design(*stage_netlist(), *die());
        ASSERT_TRUE(placed.ok) << placed.error;
        HOST::place_db_build();
        ASSERT_TRUE(atom("a")->is_placed());
    }
    // Every placed atom of the design with its block's atoms in the database.
    static std::vector<CDB_ATOM_NODE*> placed_atoms()
    {
        std::vector<CDB_ATOM_NODE*> out;
        for (CDB_ATOM_NODE* a : stage_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->get_location_index() != DEV_ILLEGAL_GLOBAL_ID) out.push_back(a);
        return out;
    }
    static std::size_t block_size(const CDB_ATOM_NODE* a) { return PLACE_DB::get()->get_atoms_in_bcm(a->get_location_index()).size(); }

    std::unique_ptr<HOST::FITCC_TEST_ENV> m_project;
};

// The input buffer of pin a: what drives the LUT.
CDB_ATOM_OTERM* ibuf_out_of_a()
{
    for (CDB_ATOM_ITERM* t : atom("l")->iterms())
        if (t && t->get_source()) return t->get_source();
    return nullptr;
}
CDB_ATOM_NODE* obuf_of_q() { return atom("q")->get_input_term_by_type(DB_IPORT_D)->get_source()->get_my_node(); }

TEST_F(PortMap, AnInputAndAnOutputPortListTheirPadsPinsAndAMissingPortFails)
{
    CDB_ATOM_OTERM* a_out = ibuf_out_of_a();
    ASSERT_NE(a_out, nullptr);
    const std::string ibuf = a_out->get_my_node()->get_string_hpath();
    CALL r = run({"fit_rpt_portmap", "-atom", ibuf, "-term", a_out->get_wysiwyg_port_name(), "-out", "-idx",
                  std::to_string(a_out->get_port_index())});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(report(r), V{node_line(pad_pin(a_out->get_my_node(), "dataout"))});

    // -idx absent is index 0; without -out the input ports are searched.
    CDB_ATOM_NODE* obuf = obuf_of_q();
    const CDB_ATOM_ITERM* obuf_in = obuf->get_input_term_by_type(DB_IPORT_I);
    ASSERT_EQ(obuf_in->get_port_index(), 0);
    r = run({"fit_rpt_portmap", "-atom", obuf->get_string_hpath(), "-term", obuf_in->get_wysiwyg_port_name()});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(report(r), V{node_line(pad_pin(atom("q"), "datain"))});

    // The same port name as an output, another index and an unknown atom
    // name no port.
    for (const V& call : {V{"fit_rpt_portmap", "-atom", ibuf, "-term", a_out->get_wysiwyg_port_name()},
                          V{"fit_rpt_portmap", "-atom", ibuf, "-term", a_out->get_wysiwyg_port_name(), "-out", "-idx", "7"},
                          V{"fit_rpt_portmap", "-atom", "no_such_atom", "-term", "o", "-out"}}) {
        SCOPED_TRACE(call[2] + " " + call[4]);
        r = run(call);
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(report(r), V{"fit_rpt_portmap failed to resolve u2b"});
    }
}

TEST_F(PortMap, VerificationPassesOnThePlacedDesign)
{
    const CALL r = run({"fit_rpt_bcm_atoms", "-verify"});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(report(r), (V{"verify_placedb #bad_gids: 0 #bad_sets: 0", "PlaceDB verification completed. Status PASSED"}));
}

TEST_F(PortMap, AnAtomMovedBehindTheDatabasesBackCountsOneBadGidOnly)
{
    // The register moved, with the database told, into a block of its
    // own; then moved again behind the database's back into another
    // empty block, so no block holds another atom to disagree.
    CDB_ATOM_NODE* a = atom("r");
    const uint16_t kind = a->get_location_element();
    std::vector<uint32_t> free_sites;
    for (uint32_t g : place()->get_gids_of_type(static_cast<DEV_ELEMENT_ENUM>(kind)))
        if (PLACE_DB::get()->get_atoms_in_bcm(g).empty() &&
            (free_sites.empty() || place()->get_top_level_block_gid(g) != place()->get_top_level_block_gid(free_sites[0])))
            free_sites.push_back(g);
    ASSERT_GE(free_sites.size(), 2u);
    a->set_location(kind, free_sites[0]);
    PLACE_DB::get()->refresh_atom(a);
    CALL clean = run({"fit_rpt_bcm_atoms", "-verify"});
    ASSERT_EQ(clean.status, TCL_OK);
    const uint32_t old_gid = free_sites[0], free_gid = free_sites[1];
    a->set_location(kind, free_gid);

    const CALL r = run({"fit_rpt_bcm_atoms", "-verify"});
    a->set_location(kind, old_gid);
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(report(r), (V{"PlaceDB placement mismatch " + a->get_string_hpath() + " " + u(free_gid) + " : " + u(old_gid),
                            "verify_placedb #bad_gids: 1 #bad_sets: 0", "PlaceDB verification completed. Status FAILED"}));
}

TEST_F(PortMap, ABlockWhoseAtomsDifferFromTheGroupingCountsOneBadSet)
{
    // A block of two atoms; one of them unplaced behind the database's
    // back still stands in the database's block, not in the grouping.
    std::vector<CDB_ATOM_NODE*> atoms = placed_atoms();
    auto pair = std::find_if(atoms.begin(), atoms.end(), [](CDB_ATOM_NODE* a) { return block_size(a) == 2; });
    ASSERT_NE(pair, atoms.end());
    const std::vector<CDB_ATOM_NODE*> block = PLACE_DB::get()->get_atoms_in_bcm((*pair)->get_location_index());
    CDB_ATOM_NODE* gone = block[0];
    CDB_ATOM_NODE* kept = block[1];
    const uint32_t gone_gid = gone->get_location_index();
    const uint16_t gone_kind = gone->get_location_element();
    gone->clear_location();

    const CALL r = run({"fit_rpt_bcm_atoms", "-verify"});
    gone->set_location(gone_kind, gone_gid);
    EXPECT_EQ(r.status, TCL_ERROR);
    // The database's atoms in the order of the check's sets (by address).
    const std::set<const CDB_ATOM_NODE*> in_db(block.begin(), block.end());
    std::string db_text;
    for (const CDB_ATOM_NODE* x : in_db) db_text += (db_text.empty() ? "" : ", ") + x->get_string_hpath();
    EXPECT_EQ(report(r), (V{"Mismatch at gid " + u(kept->get_location_index()), "DBCM atoms: " + kept->get_string_hpath(),
                            "PlaceDB atoms: " + db_text, "verify_placedb #bad_gids: 0 #bad_sets: 1",
                            "PlaceDB verification completed. Status FAILED"}));
}

TEST_F(PortMap, TheAtomsOfABlockByGidAndTheCallsWithoutWhatTheyNeed)
{
    CDB_ATOM_NODE* q = atom("q");
    std::string names;
    const std::vector<CDB_ATOM_NODE*> block = PLACE_DB::get()->get_atoms_in_bcm(q->get_location_index());
    ASSERT_EQ(block.size(), 2u);   // the pad and its output buffer
    for (const CDB_ATOM_NODE* x : block) names += (names.empty() ? "" : ", ") + x->get_string_hpath();
    const std::string gid = u(q->get_location_index());
    // -verify is not looked at with a GID.
    CALL r = run({"fit_rpt_bcm_atoms", "-gid", gid, "-verify"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(report(r), (V{"tesk_rpt_bcm_atoms for gid " + gid, "Atoms 2 : " + names}));

    // A block without atoms; a GID that is no number.
    const uint32_t empty = place()->get_gids_of_type(DEV_ELEMENT_LAB).back();
    ASSERT_TRUE(PLACE_DB::get()->get_atoms_in_bcm(empty).empty());
    r = run({"fit_rpt_bcm_atoms", "-gid", u(empty)});
    EXPECT_EQ(report(r), (V{"tesk_rpt_bcm_atoms for gid " + u(empty), "Atoms 0 : "}));
    r = run({"fit_rpt_bcm_atoms", "-gid", "twelve"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "invalid GID 'twelve'");

    r = run({"fit_rpt_bcm_atoms"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(report(r), V{"Specify one of the options. See -help"});

    // Without a chip-model bundle neither the check nor the port map runs.
    HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
    for (const V& call : {V{"fit_rpt_bcm_atoms", "-verify"}, V{"fit_rpt_portmap", "-atom", "a", "-term", "o", "-out"}}) {
        SCOPED_TRACE(call[0]);
        r = run(call);
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, "no chip-model bundle is loaded");
        // The wrapper says so itself when it is first built here.
        V lines = report(r);
        lines.erase(std::remove(lines.begin(), lines.end(), "Failed to get dbcm_bundle"), lines.end());
        EXPECT_TRUE(lines.empty());
    }
    // A bundle without a port-map database: an error, not an empty map.
    HOST::fault_clear();
    HOST::fault_inject("DBCM_BUNDLE::get_port_map_db");
    r = run({"fit_rpt_portmap", "-atom", "a", "-term", "o", "-out"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "no port-map database is loaded");
    EXPECT_TRUE(report(r).empty());
}

TEST_F(PortMap, AfterAStageReloadOntoAnotherPartThePortMapIsTheNewDesigns)
{
    const std::string term = ibuf_out_of_a()->get_wysiwyg_port_name();
    const std::string ibuf = ibuf_out_of_a()->get_my_node()->get_string_hpath();
    CALL r = run({"fit_rpt_portmap", "-atom", ibuf, "-term", term, "-out"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    // Another part made current under the design: the wrapper takes the
    // new die; the design's map then names what that die has, if anything.
    const DEV_PART_ENUM other = HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL);
    r = run({"fit_debug", "-device", dstr_get_user_string(other)});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    r = run({"fit_rpt_portmap", "-atom", ibuf, "-term", term, "-out"});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "TESK_U2B_WRAPPER re-bound to the current netlist"), r.lines.end());

    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_PORT_MAP_RELOAD";
    s.family = DEV_FAMILY_GORSEL;
    s.nx = 9;
    s.ny = 7;
    s.columns = "LLLLLLL";
    load(HOST::dev_test_device(s));
    ASSERT_EQ(route()->get_nx(), 9);
    r = run({"fit_rpt_portmap", "-atom", ibuf, "-term", term, "-out"});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(report(r), V{node_line(pad_pin(ibuf_out_of_a()->get_my_node(), "dataout"))});
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "TESK_U2B_WRAPPER re-bound to the current netlist"), r.lines.end());
    r = run({"fit_rpt_bcm_atoms", "-verify"});
    EXPECT_EQ(r.status, TCL_OK);
}

} // namespace
