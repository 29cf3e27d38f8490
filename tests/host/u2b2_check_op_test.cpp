// The post-fit U2B2 check: a fresh fit's port maps agree with its
// placement and routing; a placement changed after routing does not.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "place/place.h"
#include "route/route.h"
#include "u2b2_check_op.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// Reads the current device without a null check, so it may be called only while a test environment
// has made one current.
const DYGR_PLACE_INFO& place_info() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info(); }

// The first site of a kind in a top-level block (any block no atom uses
// when `block` is DEV_ILLEGAL_GLOBAL_ID).
uint32_t site(DEV_ELEMENT_ENUM kind, uint32_t block = DEV_ILLEGAL_GLOBAL_ID)
{
    const DYGR_PLACE_INFO& place = place_info();
    // Collects the top-level blocks that hold a placed atom. One atom is enough to rule out the
    // whole block, so an atom moved to the result shares its new block with no other.
    std::set<uint32_t> used;
    for (CDB_ATOM_NODE* a : FITCC_ENV::s_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_placed()) used.insert(place.get_top_level_block_gid(a->get_location_index()));
    for (uint32_t g : place.get_gids_of_type(kind)) {
        const uint32_t b = place.get_top_level_block_gid(g);
        // A site outside any top-level block is skipped, since the illegal id is also the value of
        // `block` that asks for a free one.
        if (b == DEV_ILLEGAL_GLOBAL_ID) continue;
        if (block == DEV_ILLEGAL_GLOBAL_ID ? used.count(b) == 0 : b == block) return g;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

// Changes the location through the mutator and leaves the routing alone, which is how the cases
// below make the two disagree. The element type is read from the target site, so type and id stay
// consistent.
void move(CDB_ATOM_NODE* atom, uint32_t gid)
{
    ASSERT_NE(gid, DEV_ILLEGAL_GLOBAL_ID);
    CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(place_info().get_element_type(gid)), gid);
}

bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(U2b2CheckOp, PortMapsAgreeWithAFitButNotWithAPlacementChangedAfterRouting)
{
    const struct {
        const char* what;
        // Edits are stored as functions because the atoms they name exist only once the loop has
        // built the environment for the case.
        std::function<void()> edit;
        const char* problem; // null: the check passes
    } cases[] = {
        {"as fitted", [] {}, nullptr},
        // The pad's pin follows the placement; the routing still ends on
        // the old pad's pin.
        {"an output moved to a free pad",
         [] {
             CDB_ATOM_NODE* q = T_ENV::atom("q");
             // The output buffer sits in the same pad block as q, so it has to move too. It is
             // found as the driver of q's data input.
             CDB_ATOM_NODE* obuf = q->get_input_term_by_type(DB_IPORT_D)->get_source()->get_my_node();
             const uint32_t pad = site(DEV_ELEMENT_IO_PAD);
             move(q, pad);
             // The block is named explicitly. By now q occupies it, and a search for a free block
             // would pass it over.
             move(obuf, site(DEV_ELEMENT_IO_OBUF, place_info().get_top_level_block_gid(pad)));
         },
         "but its port map names"},
        // A logic block's port maps to the pins of its routing, which stay
        // in the block the LUT left.
        {"a LUT moved to a free logic block",
         [] { move(T_ENV::atom("l"), site(DEV_ELEMENT_LCELL_COMB)); },
         "which is no pin of the block its atom sits in"},
        {"a LUT unplaced",
         [] { CDB_ATOM_MUTATOR::set_location(T_ENV::atom("l"), T_ENV::atom("l")->get_location_element(), 0xFFFFFFFFu); },
         "of an unplaced atom maps to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own environment, so an edit does not carry over into the next one.
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
        CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
        CDB_CHIP_DB_ENTRY* entry = t.env()->get_chip_db_entry();
        DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        ASSERT_TRUE(HOST::place_design(netlist, *die).ok);
        // The routing is emptied and tied to this netlist before the router fills it.
        entry->get_routing()->clear();
        entry->get_routing()->attach_atom_netlist(&netlist);
        ASSERT_TRUE(HOST::route_design(netlist, *die, *entry->get_routing()).ok);

        U2B2_CHECK_OP check(DBCM_BUNDLE_SINGLETON::get_bundle());
        // The untouched fit has to pass first; a problem found after the edit is then due to the
        // edit.
        ASSERT_TRUE(check.work(entry)) << joined(check.get_problems());
        // move() can fail fatally inside the edit, which by itself would end only that function.
        // This check stops the test as well.
        ASSERT_NO_FATAL_FAILURE(c.edit());
        // Removes the line of the first run, so exactly one work line is expected below.
        HOST::journal_clear();
        const bool ok = check.work(entry);
        EXPECT_EQ(ok, c.problem == nullptr) << joined(check.get_problems());
        if (c.problem) {
            EXPECT_TRUE(mentions(check.get_problems(), c.problem)) << joined(check.get_problems());
        }
        // The journal line carries the number of problems and the verdict, both built here from
        // what the check itself reported.
        EXPECT_EQ(HOST::journal_filtered({"U2B2_CHECK_OP::work"}),
                  (std::vector<std::string>{"U2B2_CHECK_OP::work(" + std::to_string(check.get_problems().size()) +
                                            ", " + (ok ? "true" : "false") + ")"}));
        EXPECT_TRUE(HOST::journal_filtered({"U2B2_PORT_MAP_DB::get"}).empty()) << "no journal line per port";
    }
}

} // namespace
