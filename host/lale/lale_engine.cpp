// The stand-in's logic-element rule (h/lale_engine.h).
#include "lale_engine.h"

#include <algorithm>
#include <vector>

#include "gen/host_journal.h"

// Judges whether a group of atoms can share logic elements. check() sorts the atoms into slots by
// sub-location, tests how many atoms and which kind each slot holds, then counts the distinct
// signals that each group of three slots reads. The first failure ends the remaining steps, so a
// result names one slot and one reason. create() returns null when HOST::verdict answers false, so
// its caller has to test the pointer.
std::unique_ptr<LALE_ENGINE> LALE_ENGINE::create(int family, DEV_DEVICE_ENUM device)
{
    HOST::journal("LALE_ENGINE::create", family, static_cast<int>(device));
    if (!HOST::verdict("LALE_ENGINE::create", true)) return nullptr;
    return std::unique_ptr<LALE_ENGINE>(new LALE_ENGINE(family, device));
}

namespace {

const CDB_ATOM_OTERM* source_of(const CDB_ATOM_ITERM* t)
{
    return t && t->has_source() ? t->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

} // namespace

LALE_RESULT LALE_ENGINE::check(const LALE_ARGS& args) const
{
    LALE_RESULT r;
    // Overwrites slot and reason on each call; the r.legal tests around the calls are what keep
    // the first failure.
    auto fail = [&r](int slot, std::string why) {
        r.legal = false;
        r.failing_slot = slot;
        r.reason = std::move(why);
    };
    // Slots by sub-location: 3a the LUT, 3a + 1 and 3a + 2 the registers.
    std::vector<std::vector<CDB_ATOM_NODE*>> slots;
    for (const auto& ns : args.get_nodes_with_sublocation()) {
        // Atoms with a negative sub-location take no part in the check. Sub-location 4 grows the
        // table to five slots.
        if (ns.second < 0) continue;
        if (slots.size() <= static_cast<size_t>(ns.second)) slots.resize(static_cast<size_t>(ns.second) + 1);
        slots[static_cast<size_t>(ns.second)].push_back(ns.first);
    }
    for (size_t s = 0; s < slots.size() && r.legal; ++s) {
        if (slots[s].size() > 1) fail(static_cast<int>(s), "two atoms in one slot");
        for (const CDB_ATOM_NODE* a : slots[s]) {
            if (!r.legal) break;
            // Sub-location 7 gives 7 % 3 = 1, the first register of ALE 2.
            const bool lut_slot = s % 3 == 0;
            if (lut_slot && !(a->is_lcell_comb() || a->is_logic_module()))
                fail(static_cast<int>(s), a->get_string_hpath() + " is no combinational cell");
            if (!lut_slot && !(a->is_ff() && (a->get_mode() == DEV_PHYS_IMPL_DEFAULT || a->get_mode() == DEV_PHYS_IMPL_ALE_FF)))
                fail(static_cast<int>(s), a->get_string_hpath() + " is no logic-element register");
        }
    }
    // A partly filled last ALE is visited too: five slots give ALEs 0 and 1, and at(5) answers
    // null.
    for (size_t ale = 0; ale * 3 < slots.size() && r.legal; ++ale) {
        auto at = [&slots](size_t s) -> const CDB_ATOM_NODE* {
            return s < slots.size() && !slots[s].empty() ? slots[s].front() : nullptr;
        };
        const CDB_ATOM_NODE* lut = at(3 * ale);
        std::vector<const CDB_ATOM_OTERM*> signals;
        auto read = [&signals](const CDB_ATOM_OTERM* s) {
            if (s && std::find(signals.begin(), signals.end(), s) == signals.end()) signals.push_back(s);
        };
        if (lut)
            for (const CDB_ATOM_ITERM* t : lut->citerms()) read(source_of(t));
        for (size_t k = 1; k <= 2; ++k) {
            const CDB_ATOM_NODE* ff = at(3 * ale + k);
            if (!ff) continue;
            const CDB_ATOM_OTERM* d = source_of(ff->get_input_term_by_type(DB_IPORT_D));
            // A register fed by the LUT of its own ALE needs no input pin. A LUT reading four
            // signals, with one register behind it and one fed by a fifth signal, counts 5.
            if (d && (!lut || d->get_my_node() != lut)) read(d);
        }
        // Exactly ALE_INPUTS signals still fit. The LUT slot is reported even if a register
        // brought the extra signal.
        if (r.legal && static_cast<int>(signals.size()) > ALE_INPUTS)
            fail(static_cast<int>(3 * ale), "the ALE reads " + std::to_string(signals.size()) + " signals, more than its " +
                                                std::to_string(ALE_INPUTS) + " input pins");
    }
    HOST::journal("LALE_ENGINE::check", r.legal, r.failing_slot);
    return r;
}
