// The stand-in's chain description and IO-atom utility, both read from the
// one chain table (cut/cut_delay_chain_table.h).
#include "cut_delay_chain_util.h"

#include "cdb_atom_netlist_sys.h"
#include "cut/cut_delay_chain_table.h"
#include "dev_device.h"

namespace {

// A chain without a table row is not a PLL chain here, so callers that must refuse unknown chains
// test for the row themselves.
bool is_pll_chain(CGA_UINT_DATA_ENUM chain)
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    return d && d->path == HOST::DELAY_CHAIN_PATH::PLL;
}

// Coarse chain, fine chain.
const CGA_UINT_DATA_ENUM s_fine_pairs[][2] = {{144, 300}, {153, 301}, {156, 302}, {299, 303}, {149, 304}, {152, 305}};

} // namespace

// ---- chain description -----------------------------------------------------------------

CUT_DELAY_CHAIN_UTIL::CUT_DELAY_CHAIN_UTIL(DEV_FAMILY_ENUM family)
    : m_family(family), m_user(HOST::delay_chain_user_list(family)), m_auto(HOST::delay_chain_auto_list(family))
{
}

CUT_DELAY_CHAIN_UTIL::~CUT_DELAY_CHAIN_UTIL() = default;

// The segment is not used: the util comes from plain new and has to be deleted by whoever receives
// it.
CUT_DELAY_CHAIN_UTIL* CUT_DELAY_CHAIN_UTIL::create_util(MEM_SEGMENT* /*segment*/, DEV_FAMILY_ENUM family)
{
    return new CUT_DELAY_CHAIN_UTIL(family);
}

// The start setting is 0 or 1. In selvanecrest, chain 12 on a left pad gives 1 and chain 14 gives
// 0 because its row lacks the flag; chain 446 has the flag but also gives 0, as that family does
// not list it.
uint32_t CUT_DELAY_CHAIN_UTIL::get_default_setting(const CDB_ATOM_NODE* /*atom*/, CGA_UINT_DATA_ENUM chain,
                                                   const DEV_PAD* pad, bool horizontal) const
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    if (!d || !d->one_step_on_horizontal_pads || !HOST::delay_chain_in_family(m_family, chain)) return 0;
    // A given pad decides by its own edge; the horizontal argument counts only when the pad is
    // null.
    const bool on_side = pad ? pad->is_valid_bool_enum(DEV_PAD_BOOL_LEFT) || pad->is_valid_bool_enum(DEV_PAD_BOOL_RIGHT)
                             : horizontal;
    return on_side ? 1 : 0;
}

bool CUT_DELAY_CHAIN_UTIL::is_dqs(const CDB_ATOM_NODE* /*atom*/) { return false; }
bool CUT_DELAY_CHAIN_UTIL::is_dqsn(const CDB_ATOM_NODE* /*atom*/) { return false; }

// Only the coarse column is searched: 144 gives 300, but 300 itself gives NO_PARTNER_CHAIN. The
// paired codes have no rows in the chain table, so this lookup does not depend on the family.
CGA_UINT_DATA_ENUM CUT_DELAY_CHAIN_UTIL::get_fine_delay_chain(CGA_UINT_DATA_ENUM coarse)
{
    for (const auto& p : s_fine_pairs)
        if (p[0] == coarse) return p[1];
    return NO_PARTNER_CHAIN;
}

CGA_UINT_DATA_ENUM CUT_DELAY_CHAIN_UTIL::get_coarse_delay_chain(CGA_UINT_DATA_ENUM fine)
{
    for (const auto& p : s_fine_pairs)
        if (p[1] == fine) return p[0];
    return NO_PARTNER_CHAIN;
}

// ---- IO-atom utility ----------------------------------------------------------------------

bool CUT_ATOM_IO::is_available(DEV_FAMILY_ENUM base_family)
{
    // The user list alone decides, so a family given only automatic chains would count as having
    // no IO utility.
    return !HOST::delay_chain_user_list(base_family).empty();
}

// Returns null for a family without user chains, so the result needs a test before use. The caller
// owns the object.
CUT_ATOM_IO* CUT_ATOM_IO::create_util(MEM_SEGMENT* /*segment*/, DEV_FAMILY_ENUM base_family, bool /*flag*/)
{
    return is_available(base_family) ? new CUT_ATOM_IO(base_family) : nullptr;
}

CUT_ATOM_IO::~CUT_ATOM_IO() = default;

bool CUT_ATOM_IO::is_delay_chain_used(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    if (!atom || !atom->is_pin() || !HOST::delay_chain_in_family(m_base_family, chain)) return false;
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    // d needs no null test because every code in the family lists has a row in the chain table.
    // Adding a code to a list without adding its row would break this.
    switch (d->path) {
    // A bidirectional pin uses the input chains as well as the output and output-enable chains.
    case HOST::DELAY_CHAIN_PATH::INPUT: return atom->is_input() || atom->is_bidir();
    case HOST::DELAY_CHAIN_PATH::OUTPUT:
    case HOST::DELAY_CHAIN_PATH::OUTPUT_ENABLE: return atom->is_output() || atom->is_bidir();
    // Chains 414 to 418 get this far because the automatic lists hold them, but they belong to a
    // PLL and not to a pin.
    case HOST::DELAY_CHAIN_PATH::PLL: return false;
    }
    return false;
}

// -1 has two meanings: the chain is unknown, or its row has no device boolean, as with the PLL
// chains.
int CUT_ATOM_IO::get_delay_chain_dev_bool_enum(CGA_UINT_DATA_ENUM chain)
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    return d ? d->device_bool : -1;
}

CGA_BOOL_DATA_ENUM CUT_ATOM_IO::get_delay_chain_cga_bool_enum(CGA_UINT_DATA_ENUM chain)
{
    // The flag's code is the base plus the chain code, so chain 14 gives
    // CGA_BOOL_DELAY_CHAIN_USER_BASE + 14. Unknown and PLL chains give 0.
    return HOST::delay_chain_def(chain) && !is_pll_chain(chain) ? CGA_BOOL_DELAY_CHAIN_USER_BASE + chain : 0;
}

ACF_VARIABLE_TYPE_ENUM CUT_ATOM_IO::get_delay_chain_acf_variable(CGA_UINT_DATA_ENUM chain)
{
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    // A known chain can also give ACF_VARIABLE_NONE, such as 447, so this value does not prove
    // that the chain is unknown.
    return d ? d->variable : ACF_VARIABLE_NONE;
}

int CUT_ATOM_IO::get_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family)
{
    // Both of selvanecrest's pad-to-core chains can be in series; gorsel
    // has the second chain as an alternative path only, and the vintrel
    // cells have one input chain.
    switch (family) {
    case DEV_FAMILY_SELVANECREST: return 2;
    case DEV_FAMILY_GORSEL:
    case DEV_FAMILY_VINTREL:
    case DEV_FAMILY_VINTREL_II: return 1;
    default: return 0;
    }
}

const CDB_ATOM_NODE* CUT_ATOM_IO::get_partner_atom(const CDB_ATOM_NODE* /*atom*/) const { return nullptr; }

bool CUT_ATOM_IO::is_pll_compensated(const CDB_ATOM_NODE* /*atom*/) const { return false; }
