// The host's carry-chain walk and the propagation of location constraints
// along each chain (see fsac_chain_loc_propagate_op.h for the rules).
#include "fsac_chain_loc_propagate_op.h"
#include <cstdio>
#include <unordered_set>
#include "cdb_atom_netlist_sys.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lblk/lblk_host.h"

namespace {

std::string name_of(const CDB_ATOM_NODE* atom) { return atom->get_string_hpath(); }

// The LUT sites of a block (none: it is not a logic block).
int lut_sites(const DYGR_PLACE_INFO& place, uint32_t block)
{
    int n = 0;
    for (uint32_t child : place.get_children(block)) {
        const DYGR_PLACE_BLOCK* s = place.get_place_block(child);
        if (s && LBLK_LAB::accepts(LBLK_SITE_CLASS::LUT, *s)) ++n;
    }
    return n;
}

// The logic block a constraint puts an atom in, or DEV_ILLEGAL_GLOBAL_ID.
uint32_t logic_block_of(const DYGR_PLACE_INFO& place, const HOST::LOCATION_CONSTRAINT& c)
{
    uint32_t block = c.block;
    if (c.site != DEV_ILLEGAL_GLOBAL_ID) {
        const DYGR_PLACE_BLOCK* s = place.get_place_block(c.site);
        block = s && !s->is_top_level() ? s->get_parent_gid() : DEV_ILLEGAL_GLOBAL_ID;
    }
    return block != DEV_ILLEGAL_GLOBAL_ID && lut_sites(place, block) > 0 ? block : DEV_ILLEGAL_GLOBAL_ID;
}

// Whether an atom has a usable location constraint of its own.
bool constraint_of(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO& die, HOST::LOCATION_CONSTRAINT& out)
{
    std::string problem;
    return HOST::location_constraint_of(atom, die, out, problem) && problem.empty();
}

} // namespace

void FSAC_CHAIN_LOC_PROPAGATE_OP::error(std::string text)
{
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    m_errors.push_back(std::move(text));
}

bool FSAC_CHAIN_LOC_PROPAGATE_OP::work()
{
    m_chains.clear();
    m_propagated.clear();
    m_errors.clear();
    walk_chains();
    for (const std::vector<CDB_ATOM_NODE*>& chain : m_chains) propagate(chain);
    // The design reads the assignments again before its next use.
    if (!m_propagated.empty() && m_env && m_env->get_design())
        m_env->get_design()->reload_location_constraints_on_next_use();
    const bool ok = HOST::verdict("FSAC_CHAIN_LOC_PROPAGATE_OP::work", m_env != nullptr && m_errors.empty());
    HOST::journal("FSAC_CHAIN_LOC_PROPAGATE_OP::work", m_chains.size(), m_propagated.size(), ok);
    return ok;
}

void FSAC_CHAIN_LOC_PROPAGATE_OP::walk_chains()
{
    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    if (!netlist) return;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!carry_chain_is_head(atom)) continue;
        std::vector<CDB_ATOM_NODE*> chain{atom};
        std::unordered_set<const CDB_ATOM_NODE*> seen{atom};
        bool loops = false;
        for (CDB_ATOM_NODE* next = carry_chain_get_next_atom(atom); next; next = carry_chain_get_next_atom(next)) {
            if (!seen.insert(next).second) {
                error("carry chain starting at " + name_of(atom) + " loops back to " + name_of(next) + " after " +
                      std::to_string(chain.size()) + " cells");
                loops = true;
                break;
            }
            chain.push_back(next);
        }
        // A looping chain has no order to place its cells in.
        if (!loops) m_chains.push_back(std::move(chain));
    }
}

void FSAC_CHAIN_LOC_PROPAGATE_OP::propagate(const std::vector<CDB_ATOM_NODE*>& chain)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return;
    const DYGR_PLACE_INFO& place = *die->get_place_info();

    std::size_t anchor = chain.size();
    HOST::LOCATION_CONSTRAINT constraint;
    for (std::size_t i = 0; i < chain.size() && anchor == chain.size(); ++i)
        if (constraint_of(chain[i], *die, constraint)) anchor = i;
    if (anchor == chain.size()) return;

    const uint32_t lab = logic_block_of(place, constraint);
    if (lab == DEV_ILLEGAL_GLOBAL_ID) {
        error("carry chain starting at " + name_of(chain.front()) + ": the location \"" + constraint.text + "\" of " +
              name_of(chain[anchor]) + " is not in a logic block");
        return;
    }
    const int capacity = lut_sites(place, lab);
    const DYGR_PLACE_BLOCK* lab_block = place.get_place_block(lab);
    const int anchor_segment = static_cast<int>(anchor) / capacity;

    for (std::size_t i = 0; i < chain.size(); ++i) {
        HOST::LOCATION_CONSTRAINT own;
        if (i == anchor || constraint_of(chain[i], *die, own)) continue;
        const int y = lab_block->get_y() + static_cast<int>(i) / capacity - anchor_segment;
        const uint32_t target = y >= 0 && y < place.get_ny() ? place.get_covering_block_gid(lab_block->get_x(), y)
                                                             : DEV_ILLEGAL_GLOBAL_ID;
        if (target == DEV_ILLEGAL_GLOBAL_ID || lut_sites(place, target) < capacity) {
            error("carry chain starting at " + name_of(chain.front()) + " does not fit: no logic block at X" +
                  std::to_string(lab_block->get_x()) + "_Y" + std::to_string(y) + " for " + name_of(chain[i]));
            return;
        }
        const std::string location = die->get_gid_name(target);
        const HDB_INSTANCE_NAME* name = chain[i]->get_instance_name();
        std::string problem;
        if (!name || !HOST::assignment_set_instance(name->get_short_hpath(), "NODE_LOCATION", location, &problem)) {
            error("carry chain starting at " + name_of(chain.front()) + ": cannot constrain " + name_of(chain[i]) +
                  (problem.empty() ? std::string() : ": " + problem));
            return;
        }
        m_propagated.emplace_back(name_of(chain[i]), location);
    }
}
