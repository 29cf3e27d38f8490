// The placement checker. It reads only the netlist, the die and the
// legality rule, never the placer's own tables, so a placer fault cannot
// hide itself.
#include <map>
#include <set>
#include <unordered_map>

#include "lblk/lblk_host.h"

namespace HOST {

// Walks the flattened netlist once, testing each atom on its own and gathering per-LAB sets and
// sums on the way. The LAB limits are judged after the walk, because only then are all atoms of a
// LAB known. A problem does not end the walk, but an atom without a usable site is left before it
// can add to any total. Texts beyond `limit` are dropped, the LAB totals first since they come
// last, and a limit of 0 makes the result empty whatever was found.
std::vector<std::string> check_placement(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die,
                                         std::size_t limit)
{
    std::vector<std::string> problems;
    auto problem = [&](const std::string& text) {
        if (problems.size() < limit) problems.push_back(text);
    };
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    std::unordered_map<uint32_t, const CDB_ATOM_NODE*> on_site;
    // Keyed by the LAB's global id. Signals and control sets are kept as sets so that one shared
    // by several atoms counts once; outputs are simply added up.
    std::map<uint32_t, std::set<LBLK_CONTROL_SET>> lab_sets;
    std::map<uint32_t, std::set<const CDB_ATOM_OTERM*>> lab_inputs;
    std::map<uint32_t, int> lab_outputs;

    for (const CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const LBLK_SITE_CLASS c = LBLK_LAB::site_class(atom);
        if (c == LBLK_SITE_CLASS::NONE) continue;
        // A pin turned into a virtual IO has no site (the routing check
        // leaves it out too).
        if (c == LBLK_SITE_CLASS::IO_PAD && !atom->is_placed() && atom->bit_is_legal(CDB_BIT_VIRTUAL_IO) &&
            atom->test_bit(CDB_BIT_VIRTUAL_IO))
            continue;
        const std::string name = atom->get_string_hpath();
        if (!atom->is_placed()) {
            // A pipeline register waiting in no site rides on its net's
            // routing, unless a constraint holds it to a site.
            LOCATION_CONSTRAINT held;
            std::string error;
            // location_constraint_of() also returns true for a constraint it cannot resolve, so an
            // unplaced pipeline register with a bad location is reported here as not placed.
            if (c != LBLK_SITE_CLASS::FF_TEPI || location_constraint_of(atom, die, held, error))
                problem(name + " is not placed");
            continue;
        }
        const uint32_t gid = atom->get_location_index();
        // The id is tested before the lookup, and a null site has to end this atom's turn because
        // everything below dereferences it.
        const DYGR_PLACE_BLOCK* site = dev_is_placement_gid(gid) ? place.get_place_block(gid) : nullptr;
        if (!site) {
            problem(name + " is placed on " + std::to_string(gid) + ", which names no site");
            continue;
        }
        if (site->get_element_enum() != atom->get_location_element())
            problem(name + " records element " + std::to_string(atom->get_location_element()) + " for " +
                    site->get_name());
        if (!LBLK_LAB::accepts(c, *site))
            problem(name + " (" + LBLK_LAB::class_name(c) + ") is placed on " + site->get_name() +
                    ", which cannot hold it");
        // emplace() leaves an existing entry alone, so with three atoms on one site the second and
        // third are both reported against the first.
        auto ins = on_site.emplace(gid, atom);
        if (!ins.second)
            problem(site->get_name() + " holds both " + ins.first->second->get_string_hpath() + " and " + name);
        const uint32_t lab = LBLK_LAB::lab_of(place, gid);
        // Sites outside a LAB give the illegal id and add to no total. Only plain registers bring
        // a control set.
        if (lab != DEV_ILLEGAL_GLOBAL_ID) {
            if (c == LBLK_SITE_CLASS::FF) lab_sets[lab].insert(LBLK_LAB::control_set(atom));
            for (const CDB_ATOM_OTERM* s : LBLK_LAB::input_signals(atom)) lab_inputs[lab].insert(s);
            lab_outputs[lab] += LBLK_LAB::used_outputs(atom);
        }
        if (const CDB_ATOM_NODE* pad = LBLK_LAB::pad_of(atom)) {
            const DYGR_PLACE_BLOCK* ps = pad->is_placed() ? place.get_place_block(pad->get_location_index()) : nullptr;
            // Buffers and IO registers sit on children of the pad's block, so their parent must be
            // the pad's own site. An unplaced pad leaves `ps` null and nothing is compared.
            if (ps && site->get_parent_gid() != ps->get_gid())
                problem(name + " sits on " + site->get_name() + ", away from its pad " + pad->get_string_hpath() +
                        " on " + ps->get_name());
        }
        if (c == LBLK_SITE_CLASS::FF_DSP || c == LBLK_SITE_CLASS::FF_RAM) {
            // A register packed into a block sits in the block of the atom it
            // is packed with.
            const CDB_ATOM_NODE* with = LBLK_LAB::block_atom_of(atom);
            const DYGR_PLACE_BLOCK* ws = with && with->is_placed() ? place.get_place_block(with->get_location_index()) : nullptr;
            if (!with)
                problem(name + " (" + LBLK_LAB::class_name(c) + ") neither feeds nor is fed by a block it could be packed into");
            else if (ws && site->get_parent_gid() != (ws->is_top_level() ? ws->get_gid() : ws->get_parent_gid()))
                problem(name + " sits on " + site->get_name() + ", outside the block of " + with->get_string_hpath() + " on " +
                        ws->get_name());
        }
        LOCATION_CONSTRAINT lc;
        std::string error;
        if (location_constraint_of(atom, die, lc, error)) {
            // With an error set, `lc` holds neither site nor block and allows() would refuse every
            // site, so the error is reported in its place.
            if (!error.empty())
                problem(error);
            else if (!lc.allows(place, gid))
                problem(name + " is on " + site->get_name() + ", not at its location \"" + lc.text + "\"");
        }
    }
    // Reaching the limit exactly is legal, here and in the two loops below.
    for (const auto& l : lab_sets)
        if (static_cast<int>(l.second.size()) > LBLK_LAB::max_control_sets)
            problem(place.get_place_block(l.first)->get_name() + " holds registers of " +
                    std::to_string(l.second.size()) + " control sets, more than its " +
                    std::to_string(LBLK_LAB::max_control_sets) + " clock pins carry");
    for (const auto& l : lab_inputs)
        if (static_cast<int>(l.second.size()) > LBLK_LAB::max_inputs)
            problem(place.get_place_block(l.first)->get_name() + " reads " + std::to_string(l.second.size()) +
                    " signals, more than its " + std::to_string(LBLK_LAB::max_inputs) + " input pins");
    for (const auto& l : lab_outputs)
        if (l.second > LBLK_LAB::max_outputs)
            problem(place.get_place_block(l.first)->get_name() + " drives " + std::to_string(l.second) +
                    " outputs, more than its " + std::to_string(LBLK_LAB::max_outputs) + " output pins");
    return problems;
}

} // namespace HOST
