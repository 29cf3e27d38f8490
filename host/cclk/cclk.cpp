// The clock legality data: the stand-in derives it from the current
// device's clock regions, so readying it is checking that they are there.
// The clock resources of block register sites are counted per IO bank and
// per DSP or RAM column segment of a clock sector (cclk_host.h).
#include "cclk.h"
#include "cclk/cclk_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lblk_lab.h"

namespace HOST {

namespace {

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

// Returns 0 when there is no description or it carries no clock count; CCLK_USAGE::can_use reads 0
// as unlimited.
int clock_limit(const DEV_ELEMENT_DESC* desc)
{
    return desc && desc->is_valid_int_enum(DEV_ELEMENT_INT_CLOCK_SIGNALS) ? desc->get_int_data(DEV_ELEMENT_INT_CLOCK_SIGNALS)
                                                                         : 0;
}

std::string name_of(const CDB_ATOM_NODE* atom) { return atom ? atom->get_string_hpath() : std::string("?"); }

} // namespace

// Maps the site to its top-level block and derives the group from that block's kind and position.
// Every false return comes before the first write to `group`, so callers may go on to fill the
// same object another way.
bool cclk_group_of_site(uint32_t site_gid, CCLK_GROUP& group)
{
    const DYGR_DIE_INFO* die = current_die();
    if (!die) return false;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    const DYGR_PLACE_BLOCK* block = place.get_place_block(place.get_top_level_block_gid(site_gid));
    if (!block) return false;
    const DEV_ELEMENT_ENUM kind = block->get_element_enum();
    if (kind != DEV_ELEMENT_IO_PAD && kind != DEV_ELEMENT_DSP && kind != DEV_ELEMENT_RAM_BLOCK) return false;
    const DYGR_CLOCK_REGION_INFO* regions = place.get_clock_region_info();
    // Without clock regions the sector is -1, and the range check then selects the die-wide name
    // instead of indexing m_sectors.
    const int sector = regions ? regions->get_sector_of(block->get_x(), block->get_y()) : -1;
    const std::string region = sector >= 0 && sector < static_cast<int>(regions->m_sectors.size())
                                   ? regions->m_sectors[static_cast<std::size_t>(sector)].get_name()
                                   : std::string("of the die");
    const int x = block->get_x(), y = block->get_y();
    if (kind == DEV_ELEMENT_IO_PAD) {
        // The tests run in order, so a corner belongs to a vertical edge: x = 0, y = 0 gives
        // "left", not "bottom".
        const char* edge = x == 0                       ? "left"
                           : x == place.get_nx() - 1    ? "right"
                           : y == 0                     ? "bottom"
                                                        : "top";
        group.name = std::string("IO bank on the ") + edge + " edge of clock region " + region;
    } else {
        // The name is also the key in CCLK_USAGE, so equal text means a shared clock budget. The y
        // coordinate is left out: two DSP blocks at X12 in the same sector, at different heights,
        // fall into one group.
        group.name = std::string(kind == DEV_ELEMENT_DSP ? "DSP" : "RAM") + " column X" + std::to_string(x) +
                     " of clock region " + region;
    }
    group.limit = clock_limit(die->get_element_desc(block->get_gid()));
    return true;
}

// Uses the site only when the design holds a locked constraint that names it exactly and that site
// has a group. Otherwise the block forms a group keyed by its own path, so it shares no clocks
// with its neighbours until it is located.
CCLK_GROUP cclk_group_of_atom(const CDB_ATOM_NODE* block)
{
    CCLK_GROUP group;
    FITCC_ENV* env = FITCC_ENV::s_env;
    FITCC_DESIGN* design = env ? env->get_design() : nullptr;
    FMAIN_LOCATION_CONSTRAINT lc;
    if (block && design && design->get_pre_or_post_fit_location_constraint(block->get_id(), lc) &&
        lc.has_locked_constraint() && lc.get_locked_constraint(~0)->is_specified_exactly() &&
        cclk_group_of_site(lc.get_locked_constraint(~0)->get_gid(), group))
        return group;
    // Not located yet: the block on its own.
    group.name = "block " + name_of(block);
    // The kind only selects the element description that supplies the limit; a block that is
    // neither DSP nor RAM, or is null, is treated as an IO pad.
    DEV_ELEMENT_ENUM kind = DEV_ELEMENT_IO_PAD;
    if (block && block->is_mac()) kind = DEV_ELEMENT_DSP;
    if (block && block->is_ram()) kind = DEV_ELEMENT_RAM_BLOCK;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    group.limit = clock_limit(info ? info->get_element_by_enum(kind) : nullptr);
    return group;
}

// Clocks are told apart by this driver pointer, so two registers share a clock only if their clock
// inputs resolve to the same output terminal.
const CDB_ATOM_OTERM* cclk_clock_of(const CDB_ATOM_NODE* reg)
{
    const CDB_ATOM_ITERM* clk = reg ? reg->get_input_term_by_type(DB_IPORT_CLK) : nullptr;
    return clk && clk->has_source() ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

// For an IO register the input side is tried first: an input buffer driving D, then an output
// buffer among the fanouts, then the pad. Other registers take the block LBLK_LAB reports. Null
// means the register does not count against a block's clocks.
const CDB_ATOM_NODE* cclk_partner_of(const CDB_ATOM_NODE* reg)
{
    if (!reg || !reg->is_ff()) return nullptr;
    if (reg->get_mode() == DEV_PHYS_IMPL_IO_FF) {
        // The IO buffer it is joined to, else the pad.
        const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D);
        const CDB_ATOM_OTERM* src = d && d->has_source() ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (src && src->get_my_node()->is_io_ibuf()) return src->get_my_node();
        for (const CDB_ATOM_OTERM* o : reg->coterms())
            for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
                if (i->get_my_node()->is_io_obuf()) return i->get_my_node();
        return LBLK_LAB::pad_of(reg);
    }
    return LBLK_LAB::block_atom_of(reg);
}

// Rebuilds the record from nothing. It goes through use(), which does not test the limit, so an
// already packed netlist is recorded as it stands even where a group is over its limit.
void CCLK_USAGE::seed(const CDB_ATOM_NETLIST* netlist)
{
    m_used.clear();
    if (!netlist) return;
    for (const CDB_ATOM_NODE* a : const_cast<CDB_ATOM_NETLIST*>(netlist)->nodes(CDB_TRAVERSE::FLATTEN))
        if (const CDB_ATOM_NODE* partner = cclk_partner_of(a)) use(a, cclk_group_of_atom(partner));
}

// Only asks; the caller records an accepted register with use(). With a limit of 2 and clocks A
// and B recorded, a register on A passes because it adds nothing, while one on C is refused with
// two messages: what the register needs, and who holds the clocks.
bool CCLK_USAGE::can_use(const CDB_ATOM_NODE* reg, const CCLK_GROUP& group, std::vector<std::string>* messages) const
{
    const CDB_ATOM_OTERM* clock = cclk_clock_of(reg);
    // A register without a clock driver, or a group without a limit, can never be refused.
    if (!clock || group.limit <= 0) return true;
    auto it = m_used.find(group.name);
    if (it == m_used.end()) return true;
    const std::vector<const CDB_ATOM_OTERM*>& used = it->second;
    for (const CDB_ATOM_OTERM* c : used)
        if (c == clock) return true;
    if (static_cast<int>(used.size()) < group.limit) return true;
    if (messages) {
        messages->push_back("Register " + name_of(reg) + " needs clock " + name_of(clock->get_my_node()) + " in the " +
                            group.name);
        std::string list;
        for (const CDB_ATOM_OTERM* c : used) list += (list.empty() ? "" : ", ") + name_of(c->get_my_node());
        messages->push_back("The " + group.name + " carries at most " + std::to_string(group.limit) +
                            " clock signals, already used by " + list);
    }
    return false;
}

// Adds the clock once per group however many registers use it, so the vector's size is the number
// of distinct clocks that can_use compares with the limit.
void CCLK_USAGE::use(const CDB_ATOM_NODE* reg, const CCLK_GROUP& group)
{
    const CDB_ATOM_OTERM* clock = cclk_clock_of(reg);
    // Returning before the map lookup keeps registers without a clock from creating empty groups.
    if (!clock) return;
    std::vector<const CDB_ATOM_OTERM*>& used = m_used[group.name];
    for (const CDB_ATOM_OTERM* c : used)
        if (c == clock) return;
    used.push_back(clock);
}

CCLK_USAGE& cclk_usage()
{
    static CCLK_USAGE s_usage;
    return s_usage;
}

namespace {

// Keyed by the register and block pointers as a pair. The keys are only compared, not followed,
// and cclk_start_packing_run empties the map so that pairs do not carry over into the next run.
std::map<std::pair<const CDB_ATOM_NODE*, const CDB_ATOM_NODE*>, std::vector<std::string>>& refusals()
{
    static std::map<std::pair<const CDB_ATOM_NODE*, const CDB_ATOM_NODE*>, std::vector<std::string>> r;
    return r;
}

} // namespace

void cclk_start_packing_run(const CDB_ATOM_NETLIST* netlist)
{
    cclk_usage().seed(netlist);
    refusals().clear();
}

// A later refusal of the same pair replaces the earlier reasons rather than adding to them.
void cclk_note_refusal(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, const std::vector<std::string>& reasons)
{
    refusals()[{reg, block}] = reasons;
}

std::vector<std::string> cclk_take_refusal(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    auto it = refusals().find({reg, block});
    if (it == refusals().end()) return {};
    // Moved out before the erase, which destroys the stored vector.
    std::vector<std::string> out = std::move(it->second);
    refusals().erase(it);
    return out;
}

} // namespace HOST

namespace {

std::string id_of(const CDB_ATOM_NODE* atom) { return atom ? atom->get_string_hpath() : std::string("null"); }

// A site that yields no group falls back to the atom's group; a null atom there gives the name
// "block ?" with the IO pad limit.
HOST::CCLK_GROUP site_group(uint32_t site_gid, const CDB_ATOM_NODE* fallback)
{
    HOST::CCLK_GROUP g;
    if (!HOST::cclk_group_of_site(site_gid, g)) g = HOST::cclk_group_of_atom(fallback);
    return g;
}

} // namespace

bool CCLK::init_pr()
{
    HOST::journal("CCLK::init_pr");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const DYGR_CLOCK_REGION_INFO* regions = die ? die->get_place_info()->get_clock_region_info() : nullptr;
    // Having region data is not enough: at least one global region must be listed.
    const bool ready = regions && !regions->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_GLOBAL).empty();
    return HOST::verdict("CCLK::init_pr", ready);
}

bool CCLK::can_use_clocks(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    std::vector<std::string> why;
    bool ok = HOST::cclk_usage().can_use(reg, HOST::cclk_group_of_atom(block), &why);
    // The verdict hook is asked only once the clock rule has passed, so it can turn an acceptance
    // into a refusal but never the reverse, and a refusal by the rule keeps its own reasons.
    if (ok && !HOST::verdict("CCLK::can_use_clocks", true)) {
        ok = false;
        why.push_back("Register " + id_of(reg) + " cannot use the clocks of " + id_of(block) + " (refused by request)");
    }
    // Kept by pair because this overload has no message argument; cclk_take_refusal hands the
    // reasons out later.
    if (!ok) HOST::cclk_note_refusal(reg, block, why);
    HOST::journal("CCLK::can_use_clocks", id_of(reg), id_of(block), ok);
    return ok;
}

// Unlike the block overload, this one gives its reasons straight to the caller and leaves the
// refusal map alone. `messages` may be null, and existing entries in it are kept.
bool CCLK::can_use_clocks(const CDB_ATOM_NODE* reg, uint32_t site_gid, const CDB_ATOM_NODE* io_atom,
                          std::vector<std::string>* messages)
{
    std::vector<std::string> why;
    bool ok = HOST::cclk_usage().can_use(reg, site_group(site_gid, io_atom), &why);
    if (ok && !HOST::verdict("CCLK::can_use_clocks", true)) {
        ok = false;
        why.push_back("Register " + id_of(reg) + " cannot use the clocks of the site (refused by request)");
    }
    if (!ok && messages) messages->insert(messages->end(), why.begin(), why.end());
    HOST::journal("CCLK::can_use_clocks", id_of(reg), site_gid, id_of(io_atom), ok);
    return ok;
}

// Call after a register has been accepted; it records the clock without testing the limit again.
void CCLK::use_clocks(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    HOST::journal("CCLK::use_clocks", id_of(reg), id_of(block));
    HOST::cclk_usage().use(reg, HOST::cclk_group_of_atom(block));
}

void CCLK::use_clocks(const CDB_ATOM_NODE* reg, uint32_t site_gid)
{
    HOST::journal("CCLK::use_clocks", id_of(reg), site_gid);
    HOST::cclk_usage().use(reg, site_group(site_gid, nullptr));
}
