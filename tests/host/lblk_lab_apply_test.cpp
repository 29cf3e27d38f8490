// The LAB legality question on a small part: fixed atoms on the sites of
// their sub-locations, free atoms on the first free site in slot order,
// carry-chain links in consecutive LUT sites, capacity, control sets, an
// atom asked twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "lblk_lab.h"
#include "support/test_support.h"

namespace {

using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

// Asks the LAB whether sets of atoms fit together and where the free ones land. The netlist is
// built once by design(); each table row names atoms by path, tx_of() turns the names into a
// transaction of fixed and free atoms, and a new LAB applies it. A legal answer is then read back
// through the atoms' sub-locations, and a refused one must leave the LAB empty. The rows show LUT
// sites at 0, 3, 6 up to 57, with register sites between them.
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }

// LUTs l0..l20, registers r0..r2 on three clocks, a chain c0 -> c1 -> c2.
void design(NETLIST_BUILDER& b)
{
    for (int k = 0; k < 21; ++k) b.lut("l" + std::to_string(k));
    // A clock input for each register, so that n of these registers in one LAB ask for n control
    // sets.
    for (int k = 0; k < 3; ++k) b.reg("r" + std::to_string(k), nullptr, b.out(b.input("clk" + std::to_string(k))));
    CDB_ATOM_NODE* prev = nullptr;
    for (int k = 0; k < 3; ++k) {
        CDB_ATOM_NODE* c = b.atom("lcell_comb_arith", "c" + std::to_string(k));
        if (prev) b.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(c, DB_IPORT_CIN));
        prev = c;
    }
}

struct ASKED {
    // Pairs of sub-location and atom name; the names in free carry no site and are passed on in
    // the order listed.
    std::vector<std::pair<int, const char*>> placed;
    std::vector<const char*> free;
};

LBLK_TX_ON_ATOMS tx_of(const ASKED& a)
{
    LBLK_TX_ON_ATOMS tx;
    for (const auto& p : a.placed) tx.placed_atoms[p.first] = atom(p.second);
    for (const char* f : a.free) tx.unplaced_atoms.push_back(atom(f));
    return tx;
}

TEST(LblkLabApply, SitesChainsAndLimits)
{
    FITCC_TEST_ENV t(FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), design);
    EXPECT_TRUE(LBLK_LAB::initialize());
    HOST::journal_clear();
    LBLK_LAB::initialize_cache(t.env()->get_atom_netlist());
    EXPECT_EQ(HOST::journal_filtered({"LBLK_LAB::initialize_cache"}),
              (std::vector<std::string>{"LBLK_LAB::initialize_cache(CDB_ATOM_NETLIST)"}));
    struct CASE {
        const char* what;
        ASKED asked;
        bool legal;
        std::vector<std::pair<const char*, int>> at;   // sub-locations of a legal answer
    };
    // Chain links need neighbouring LUT sites, 3 apart. With c0 fixed at 6, c1 must take 9
    // although l0 comes first in the list, and l0 gets the free site 0. With c2 fixed at 9, c1
    // goes before it, to 6. Links at 0 and 6 leave site 3 between them and are refused.
    const std::vector<CASE> cases = {
        {"a LUT on a LUT site", {{{3, "l0"}}, {}}, true, {{"l0", 3}}},
        {"a LUT on a register site", {{{1, "l0"}}, {}}, false, {}},
        {"a register on a LUT site", {{{0, "r0"}}, {}}, false, {}},
        {"no site at the sub-location", {{{60, "r0"}}, {}}, false, {}},
        {"free atoms in slot order", {{{0, "l1"}}, {"l0", "r0", "l2"}}, true, {{"l1", 0}, {"l0", 3}, {"r0", 1}, {"l2", 6}}},
        {"one atom asked twice", {{{0, "l0"}}, {"l0"}}, false, {}},
        {"a free link beside its predecessor", {{{6, "c0"}}, {"l0", "c1"}}, true, {{"c1", 9}, {"l0", 0}}},
        {"a free link before its successor", {{{9, "c2"}}, {"c1"}}, true, {{"c1", 6}}},
        {"links apart", {{{0, "c0"}, {6, "c1"}}, {}}, false, {}},
        {"links in order", {{{0, "c0"}, {3, "c1"}, {6, "c2"}}, {}}, true, {{"c2", 6}}},
        {"no LUT site after the last", {{{57, "c0"}}, {"c1"}}, false, {}},
        {"two control sets", {{}, {"r0", "r1"}}, true, {{"r0", 1}, {"r1", 2}}},
        {"three control sets", {{}, {"r0", "r1", "r2"}}, false, {}},
    };
    for (const CASE& c : cases) {
        LBLK_TX_ON_ATOMS tx = tx_of(c.asked);
        LBLK_LAB lab;
        ASSERT_EQ(lab.apply(tx, LBLK_OPTS()), c.legal) << c.what;
        for (const auto& [name, sub] : c.at) EXPECT_EQ(lab.get_atom_location(atom(name), -1), sub) << c.what << ": " << name;
        // A legal answer holds the fixed and the free atoms alike; a refusal keeps none, not even
        // those that had a valid site.
        const std::size_t kept = c.legal ? c.asked.placed.size() + c.asked.free.size() : 0;
        EXPECT_EQ(lab.get_atoms().size(), kept) << c.what;
    }
    // Twenty LUT sites: a twenty-first LUT finds none.
    LBLK_TX_ON_ATOMS full;
    for (int k = 0; k < 21; ++k) full.unplaced_atoms.push_back(atom("l" + std::to_string(k)));
    LBLK_LAB lab;
    EXPECT_FALSE(lab.apply(full, LBLK_OPTS()));
    // Drops l20. The same LAB object is asked again, so the refusal just before must not have left
    // anything in it that takes up a site.
    full.unplaced_atoms.pop_back();
    EXPECT_TRUE(lab.apply(full, LBLK_OPTS()));
    // The twentieth LUT, l19, gets the last LUT site: 19 * 3 = 57.
    EXPECT_EQ(lab.get_atom_location(atom("l19"), -1), 57);
    EXPECT_EQ(lab.get_atom_location(atom("l20"), -1), -1) << "not in the answer";
}

} // namespace
