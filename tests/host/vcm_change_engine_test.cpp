// The change engine's checkpoints on real placed and routed designs: random
// edits through the engine and past it, restored in random order, bring the
// saved design back byte for byte, and the restored design still computes
// what the file describes. Deleted atoms come back as the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_atom_mutator.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "place/place.h"
#include "place_db.h"
#include "route/route.h"
#include "sim/sim.h"
#include "support/test_support.h"
#include "vcm_change_engine_sys.h"

namespace {

// A design with its routing and the die both refer to. The die is not owned; it is null until
// fit() points it at the current device's. Members are destroyed in reverse order, so the routing
// goes before the design whose terminals it maps.
struct PLACED_DESIGN {
    HOST::DESIGN_DATA design;
    CDB_RE_ROUTING routing;
    const DYGR_DIE_INFO* die = nullptr;
    CDB_ATOM_NETLIST& netlist() { return *design.netlist; }
};

// Reads, places and routes a shared design on the medium part of the
// family with pipeline-register sites.
void fit(const char* file, PLACED_DESIGN& d)
{
    std::string error;
    // A failed assertion in here only returns from fit(), so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path(file), d.design, error)) << error;
    // The incremental router works on the current device.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL)));
    d.die = DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_DIE_INFO& die = *d.die;
    // The router needs a placed netlist, so the order of these two steps is fixed.
    const HOST::PLACER_RESULT placed = HOST::place_design(d.netlist(), die);
    ASSERT_TRUE(placed.ok) << placed.error;
    const HOST::ROUTER_RESULT routed = HOST::route_design(d.netlist(), die, d.routing);
    ASSERT_TRUE(routed.ok) << (routed.problems.empty() ? std::string() : routed.problems[0]);
}

// What a user would save: the design file (netlist, locations, parameters,
// masks, metadata) and the routing trees; and what the placement database
// says, which the engine keeps in step.
std::string saved(PLACED_DESIGN& d)
{
    // Joined into one string, so a single comparison covers all three. The placement database is a
    // shared object and no part of `d`, which is why a test that wants it filled makes a
    // PLACE_DB_OVER first.
    return HOST::design_to_json(d.design).dump() + "\n" + HOST::routing_to_json(d.routing).dump() + "\n" +
           PLACE_DB::get()->dump();
}

// The placement database over a test's design, emptied when the test ends.
struct PLACE_DB_OVER {
    // Must be declared after the design it reads: it is then destroyed first and empties the
    // shared database while the netlist still exists.
    explicit PLACE_DB_OVER(PLACED_DESIGN& d) { PLACE_DB::get()->read(&d.netlist(), d.die); }
    ~PLACE_DB_OVER() { PLACE_DB::get()->clear(); }
};

// Makes random edits, about half a dozen kinds of them refused by the engine at times, from a
// seeded generator, so a failing seed can be run again with the same choices. It is filled by
// aggregate initialization, so the order of the members matters to the test that builds it.
struct RANDOM_EDITS {
    PLACED_DESIGN& d;
    VCM& vcm;
    std::mt19937_64 rng;
    // Atoms the engine has deleted. The pointers stay usable because the engine keeps the objects.
    // Entries are not taken out when an atom returns, so insert_atom is also tried on atoms that
    // are already back.
    std::vector<CDB_ATOM_NODE*> deleted;
    int implemented = 0, implement_failed = 0;

    // Gives 0 to n - 1, and n must not be zero. Taking the remainder of the raw output yields the
    // same numbers with every standard library, which std::uniform_int_distribution does not
    // promise.
    size_t pick(size_t n) { return static_cast<size_t>(rng() % n); }

    // Built anew for each edit, since edits add and remove atoms and an older list could name some
    // that have left the netlist.
    std::vector<CDB_ATOM_NODE*> atoms()
    {
        std::vector<CDB_ATOM_NODE*> v;
        for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (!a->is_hierarchical()) v.push_back(a);
        return v;
    }
    // An atom may have no input terminals, so up to 20 atoms are tried. Null comes back if none of
    // them had one, and callers have to test for it.
    CDB_ATOM_ITERM* random_iterm(const std::vector<CDB_ATOM_NODE*>& all)
    {
        for (int tries = 0; tries < 20; ++tries) {
            CDB_ATOM_NODE* a = all[pick(all.size())];
            std::vector<CDB_ATOM_ITERM*> terms;
            for (CDB_ATOM_ITERM* t : a->iterms()) terms.push_back(t);
            if (!terms.empty()) return terms[pick(terms.size())];
        }
        return nullptr;
    }
    // The same search for output terminals, with the same null result.
    CDB_ATOM_OTERM* random_oterm(const std::vector<CDB_ATOM_NODE*>& all)
    {
        for (int tries = 0; tries < 20; ++tries) {
            CDB_ATOM_NODE* a = all[pick(all.size())];
            std::vector<CDB_ATOM_OTERM*> terms;
            for (CDB_ATOM_OTERM* t : a->oterms()) terms.push_back(t);
            if (!terms.empty()) return terms[pick(terms.size())];
        }
        return nullptr;
    }

    // Falls back to column 1 when the location has no place block, so the result can always be
    // used as the start of a site search.
    int near_x(const CDB_ATOM_NODE* a) const
    {
        const DYGR_PLACE_BLOCK* b = d.die->get_place_info()->get_place_block(a->get_location_index());
        return b ? b->get_x() : 1;
    }
    int near_y(const CDB_ATOM_NODE* a) const
    {
        const DYGR_PLACE_BLOCK* b = d.die->get_place_info()->get_place_block(a->get_location_index());
        return b ? b->get_y() : 1;
    }

    // Makes one edit. Return values are mostly ignored: a refused edit is as useful as an accepted
    // one, because a restore has to be exact after either.
    void one()
    {
        const std::vector<CDB_ATOM_NODE*> all = atoms();
        CDB_ATOM_NODE* atom = all[pick(all.size())];
        // Cases 0 to 13 and the default, which is reached only by 14, are equally likely at one in
        // 15.
        switch (pick(15)) {
        case 0: {
            CDB_ATOM_OTERM* from = random_oterm(all);
            CDB_ATOM_ITERM* to = random_iterm(all);
            if (from && to) vcm.connect(CDB_ATOM_LOGICAL_PORT(from), CDB_ATOM_LOGICAL_PORT(to), false, false);
            break;
        }
        case 1:
            if (CDB_ATOM_ITERM* to = random_iterm(all)) vcm.disconnect(CDB_ATOM_LOGICAL_PORT(to), rng() & 1);
            break;
        case 2: // a move, mostly onto a held site (refused), sometimes off the chip
            // One time in four the atom is unplaced. Otherwise it is sent to the location of a
            // random atom or to the index right after it.
            vcm.set_location(atom->get_id(), (rng() & 3) == 0 ? VCM::UNPLACED
                                                               : all[pick(all.size())]->get_location_index() + (rng() & 1));
            break;
        case 3:
            // Remembered only if the engine agreed to the deletion, so case 5 is never offered an
            // atom that was not deleted at some point.
            if (vcm.delete_atom(atom->get_id())) deleted.push_back(atom);
            break;
        case 4:
            // A table of 4 inputs has 2^4 = 16 entries, hence the mask of 16 bits. The atom is not
            // checked for being a LUT first.
            vcm.set_lutmask(atom->get_id(), CDB_LUTMASK::from_table(rng() & 0xFFFF, 4));
            break;
        case 5:
            if (!deleted.empty()) vcm.insert_atom(deleted[pick(deleted.size())]);
            break;
        case 6:
            if (CDB_ATOM_ITERM* to = random_iterm(all)) vcm.connect_to_constant(CDB_ATOM_LOGICAL_PORT(to), rng() & 1);
            break;
        case 7: { // past the engine: the routing modifier directly
            // The engine is not told about this change, yet a restore has to undo it. The braces
            // end the modifier's life with the case.
            CDB_RE_ROUTING_MODIFIER m(d.routing, "test");
            if (CDB_ATOM_ITERM* to = random_iterm(all)) m.erase(to);
            break;
        }
        case 8: // past the engine: a mutator directly
            if (CDB_ATOM_ITERM* to = random_iterm(all)) CDB_ATOM_MUTATOR::set_inverted(to, !to->is_inverted());
            break;
        case 9: { // a new register fed by an existing signal, then placed on a free site
            CDB_ATOM_NODE* ff = vcm.create_atom(CDB_BASIC_FF, dsym_enum_to_symbol(DB_OPORT_Q), "eco", atom,
                                                (rng() & 1) ? DEV_PHYS_IMPL_ALE_FF : DEV_PHYS_IMPL_TEPI);
            if (!ff) break;
            // The data input is created through the mutator, past the engine, so this one case
            // mixes recorded edits of both kinds.
            CDB_ATOM_ITERM* d_in = CDB_ATOM_MUTATOR::create_iterm(ff, DB_IPORT_D, 0);
            if (CDB_ATOM_OTERM* from = random_oterm(all); from && d_in)
                vcm.connect(CDB_ATOM_LOGICAL_PORT(from), CDB_ATOM_LOGICAL_PORT(d_in), false, false);
            int tried = 0;
            const CDB_ATOM_NODE* near = all[pick(all.size())];
            // The new register has no location yet, so the search starts at a random atom instead.
            // If no site is found, the register stays in the netlist unplaced.
            const VCM_FIND_LOC_RESULT where = vcm.find_location_at_xy(ff, {near_x(near), near_y(near)}, &tried);
            if (where.gid != VCM::UNPLACED) vcm.set_location(ff->get_id(), where.gid);
            break;
        }
        case 10:
            if (!atom->is_hierarchical()) vcm.duplicate_atom(atom, nullptr, DEV_PHYS_IMPL_DEFAULT);
            break;
        case 11:
            if (atom->is_ff()) vcm.set_atom_parameter(atom, CGA_BOOL_BYPASS, static_cast<bool>(rng() & 1));
            else vcm.set_powers_up(atom, rng() & 1); // refused: not a register
            break;
        case 12:
            if (atom->is_ff()) vcm.set_powers_up(atom, rng() & 1);
            break;
        case 13: { // a register moved to a free site near where it was
            if (!atom->is_ff() || atom->get_location_index() == VCM::UNPLACED) break;
            const VCM_FIND_LOC_RESULT where =
                vcm.find_location_at_xy(atom, {near_x(atom) + static_cast<int>(pick(3)) - 1, near_y(atom)}, nullptr);
            if (where.gid != VCM::UNPLACED) vcm.set_location(atom->get_id(), where.gid);
            break;
        }
        default: {
            VCM_IMPLEMENT_ARGS args;
            // Half of the runs are trials. Success and failure are counted apart, but the test
            // only asks that some run took place.
            args.trial = rng() & 1;
            ++(vcm.implement(args).ok() ? implemented : implement_failed);
            break;
        }
        }
    }
};

// (design, seed)
class VcmCheckpoints : public ::testing::TestWithParam<std::tuple<const char*, uint64_t>> {};

TEST_P(VcmCheckpoints, RestoresTheSavedDesignExactly)
{
    SKIP_WITHOUT_DESIGNS();
    PLACED_DESIGN d;
    const char* design = std::get<0>(GetParam());
    ASSERT_NO_FATAL_FAILURE(fit(design, d));
    // Loaded before the engine is made and before the first snapshot, so the database is part of
    // every state compared.
    PLACE_DB_OVER db(d);
    VCM vcm(&d.netlist(), &d.routing, d.die);
    RANDOM_EDITS edits{d, vcm, std::mt19937_64(std::get<1>(GetParam())), {}, 0, 0};

    const std::string original = saved(d);
    // Nothing is edited between the snapshot and this call, so the id stands for exactly the
    // original text.
    const uint64_t first = vcm.get_checkpoint_id();
    // Maps a checkpoint id to the text the design had when the id was taken. Ids that later become
    // invalid stay in here and are filtered out before use.
    std::map<uint64_t, std::string> at;
    at[first] = original;
    int restores = 0;
    for (int step = 0; step < 120; ++step) {
        // Of ten equal outcomes, 0 takes a checkpoint, 1 restores one and the other eight edit.
        // Over 120 steps that makes about 12 restores and 96 edits.
        const size_t r = edits.pick(10);
        if (r == 0) {
            at[vcm.get_checkpoint_id()] = saved(d);
        } else if (r == 1) {
            // Restoring an older point invalidates those taken after it, so only ids that are
            // still valid may be chosen. The first point stays valid, which keeps this list from
            // being empty and pick() from dividing by zero.
            std::vector<uint64_t> live;
            for (const auto& kv : at)
                if (vcm.is_checkpoint_valid(kv.first)) live.push_back(kv.first);
            const uint64_t id = live[edits.pick(live.size())];
            vcm.restore_checkpoint(id);
            ASSERT_EQ(saved(d), at[id]) << "checkpoint " << id << " at step " << step;
            ++restores;
            // A restore must not use up its checkpoint, so half of the time it is repeated with
            // nothing in between.
            if (edits.pick(2) == 0) { // the same id again, straight away
                vcm.restore_checkpoint(id);
                ASSERT_EQ(saved(d), at[id]);
            }
        } else {
            edits.one();
        }
    }
    // Guards against a run that proves nothing because the random choices hardly ever restored.
    EXPECT_GT(restores, 3);
    EXPECT_GT(edits.implemented + edits.implement_failed, 0);
    ASSERT_TRUE(vcm.is_checkpoint_valid(first)) << "the first point stays usable";
    vcm.restore_checkpoint(first);
    ASSERT_EQ(saved(d), original);
    // Equal text does not show whether the links between the objects in memory are sound, so the
    // netlist is checked as well.
    std::string problems;
    EXPECT_TRUE(HOST::cdb_check_netlist(d.netlist(), &problems)) << problems;

    // The design computes what the file describes.
    HOST::DESIGN_DATA fresh;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path(design), fresh, error)) << error;
    // The comparisons above hold the design against its own earlier state. This one holds it
    // against a fresh reading of the file, which also covers what fitting did to it.
    const HOST::SIM_EQUIV_RESULT eq = HOST::sim_check_equivalence(*fresh.netlist, d.netlist(), HOST::SIM_EQUIV_OPTIONS{});
    EXPECT_TRUE(eq.equivalent) << eq.describe();
}

INSTANTIATE_TEST_SUITE_P(Seeds, VcmCheckpoints,
                         ::testing::Values(std::make_tuple("crc32.json", uint64_t{1}), std::make_tuple("crc32.json", uint64_t{2}),
                                           std::make_tuple("crc32.json", uint64_t{3}), std::make_tuple("crc32.json", uint64_t{4}),
                                           std::make_tuple("picorv32.json", uint64_t{5})),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, uint64_t>>& info) {
                             // Test names may contain only letters, digits and underscores, so the
                             // extension is cut off: "crc32.json" with seed 1 becomes
                             // "crc32_seed1".
                             std::string design = std::get<0>(info.param);
                             return design.substr(0, design.find('.')) + "_seed" + std::to_string(std::get<1>(info.param));
                         });

// A change made while no log records cannot be taken back: the comparison
// has to see it (the check above would otherwise prove nothing).
TEST(VcmCheckpointsCheck, AnUnrecordedEditShows)
{
    SKIP_WITHOUT_DESIGNS();
    PLACED_DESIGN d;
    ASSERT_NO_FATAL_FAILURE(fit("crc32.json", d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    const std::string before = saved(d);
    const uint64_t id = vcm.get_checkpoint_id();
    CDB_ATOM_LCELL_COMB* lut = nullptr;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if ((lut = dynamic_cast<CDB_ATOM_LCELL_COMB*>(a))) break;
    ASSERT_NE(lut, nullptr);
    {
        // Switches recording off until the closing brace. The restore below runs after that, with
        // the previous log back in place.
        CDB_UNDO_SCOPE off(nullptr);
        CDB_LUTMASK flipped = lut->get_lutmask();
        // Inverting every bit makes sure that the new mask differs, whatever the old one was.
        flipped.bits = ~flipped.bits;
        CDB_ATOM_MUTATOR::set_lutmask(lut, flipped);
    }
    vcm.restore_checkpoint(id);
    EXPECT_NE(saved(d), before);
}

// Deleted atoms stay the engine's: a restore and insert_atom bring back the
// same object, and a restore names exactly what it re-created and removed.
TEST(VcmCheckpointsCheck, DeletedAtomsComeBackAsTheSameObjects)
{
    SKIP_WITHOUT_DESIGNS();
    PLACED_DESIGN d;
    ASSERT_NO_FATAL_FAILURE(fit("crc32.json", d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    std::vector<CDB_ATOM_NODE*> luts;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (dynamic_cast<CDB_ATOM_LCELL_COMB*>(a) && luts.size() < 3) luts.push_back(a);
    ASSERT_EQ(luts.size(), 3u);
    const std::string before = saved(d);
    const uint64_t id = vcm.get_checkpoint_id();
    // The ids are read up front, while all three atoms are still in the netlist.
    const uint32_t a = luts[0]->get_id(), b = luts[1]->get_id(), c = luts[2]->get_id();
    ASSERT_TRUE(vcm.delete_atom(a));
    ASSERT_TRUE(vcm.delete_atom(b));
    EXPECT_EQ(vcm.get_deleted_atom(a), luts[0]);
    ASSERT_TRUE(vcm.insert_atom(luts[1]));
    EXPECT_EQ(d.netlist().get_atom_by_id(b, CDB_TRAVERSE::FLATTEN_WITH_BOXES), luts[1]);
    EXPECT_FALSE(vcm.insert_atom(luts[1])) << "already back";
    ASSERT_TRUE(vcm.delete_atom(c));
    const uint64_t later = vcm.get_checkpoint_id();
    // An atom counts as modified even when it has been put back, as b has.
    EXPECT_EQ(vcm.get_modified_atoms(), (std::vector<uint32_t>{a, b, c}));

    VCM_RESTORE_RESULT r = vcm.restore_checkpoint(id);
    // b is missing from the expected list because it was already in the netlist when the restore
    // began. The list is expected in ascending order of id.
    std::vector<uint32_t> ac{a, c};
    std::sort(ac.begin(), ac.end());
    EXPECT_EQ(r.restored_atoms, ac);
    EXPECT_TRUE(r.removed_atoms.empty());
    EXPECT_EQ(d.netlist().get_atom_by_id(a, CDB_TRAVERSE::FLATTEN_WITH_BOXES), luts[0]);
    EXPECT_EQ(d.netlist().get_atom_by_id(c, CDB_TRAVERSE::FLATTEN_WITH_BOXES), luts[2]);
    EXPECT_EQ(saved(d), before);
    EXPECT_FALSE(vcm.is_checkpoint_valid(later)) << "its branch was undone";
    EXPECT_TRUE(vcm.is_checkpoint_valid(id));

    // A restore that takes away an atom re-inserted after the point.
    ASSERT_TRUE(vcm.delete_atom(a));
    // Taken while the atom is deleted, so going back to this point has to remove it again.
    const uint64_t without = vcm.get_checkpoint_id();
    ASSERT_TRUE(vcm.insert_atom(luts[0]));
    r = vcm.restore_checkpoint(without);
    EXPECT_TRUE(r.restored_atoms.empty());
    EXPECT_EQ(r.removed_atoms, std::vector<uint32_t>{a});
    // The removed atom returns to the engine's keeping as the same object and can no longer be
    // found in the netlist.
    EXPECT_EQ(vcm.get_deleted_atom(a), luts[0]);
    EXPECT_EQ(d.netlist().get_atom_by_id(a, CDB_TRAVERSE::FLATTEN_WITH_BOXES), nullptr);
}

// Moves: a held site and an unknown atom are refused with nothing changed,
// a free site and unplacing succeed, and an injected failure lasts exactly
// the number of calls asked for.
TEST(VcmEdits, MovesRefuseHeldSitesAndInjectedFailuresEnd)
{
    SKIP_WITHOUT_DESIGNS();
    PLACED_DESIGN d;
    ASSERT_NO_FATAL_FAILURE(fit("crc32.json", d));
    VCM vcm(&d.netlist(), &d.routing, d.die);
    std::vector<CDB_ATOM_NODE*> placed;
    std::map<std::pair<uint32_t, uint16_t>, int> held;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (dynamic_cast<CDB_ATOM_LCELL_COMB*>(a) && a->get_location_index() != VCM::UNPLACED) {
            placed.push_back(a);
            ++held[{a->get_location_index(), a->get_location_element()}];
        }
    ASSERT_GE(placed.size(), 2u);
    CDB_ATOM_NODE* mover = placed[0];
    // A site of the mover's element that another atom holds.
    CDB_ATOM_NODE* holder = nullptr;
    // The element has to match too, so that the site suits the mover and being held is the reason
    // for the refusal.
    for (CDB_ATOM_NODE* a : placed)
        if (a != mover && a->get_location_element() == mover->get_location_element()) holder = a;
    ASSERT_NE(holder, nullptr);
    const std::string before = saved(d);
    EXPECT_FALSE(vcm.set_location(mover->get_id(), holder->get_location_index()));
    EXPECT_FALSE(vcm.set_location(0xFFFFFF0u, 0));
    EXPECT_EQ(saved(d), before) << "refusals change nothing";
    // A refused move must not list its atom as modified either.
    EXPECT_TRUE(vcm.get_modified_atoms().empty());

    ASSERT_TRUE(vcm.set_location(mover->get_id(), VCM::UNPLACED));
    EXPECT_EQ(mover->get_location_index(), VCM::UNPLACED);
    const uint32_t home = holder->get_location_index();
    // The holder gives up its site, so nothing but the injected fault can refuse the moves that
    // follow.
    ASSERT_TRUE(vcm.set_location(holder->get_id(), VCM::UNPLACED));
    // The count of 2 makes the next two calls fail; the third goes through without the fault being
    // cleared.
    HOST::fault_inject_counted("VCM::set_location", 2, 0);
    EXPECT_FALSE(vcm.set_location(mover->get_id(), home));
    EXPECT_FALSE(vcm.set_location(mover->get_id(), home));
    EXPECT_TRUE(vcm.set_location(mover->get_id(), home)) << "the injected failures are used up";
    HOST::fault_clear();
    EXPECT_EQ(mover->get_location_index(), home);
    // The mover was moved twice, off its site and then to the holder's, but is listed once.
    EXPECT_EQ(vcm.get_modified_atoms(), (std::vector<uint32_t>{mover->get_id(), holder->get_id()}));
}

} // namespace
