// The stand-in's delay chains. The selvanecrest and gorsel IO cells have
// the older chains (two pad-to-core chains, the register chains, the
// output and output-enable chains); the vintrel cells the newer input,
// output and output-enable chains. The 12-lane input chains and the
// separate input-register chain are listed so a library sees them, but no
// device enables them (their device booleans are false).
#include "cut/cut_delay_chain_table.h"

#include <algorithm>

#include "cdb_atom_netlist_sys.h"
#include "cga_interface.h"

namespace HOST {
namespace {

using P = DELAY_CHAIN_PATH;

const DELAY_CHAIN_DEF s_chains[] = {
    {12, P::INPUT, DEV_BOOL_PAD_TO_CORE_0_CHAIN, PAD_TO_CORE_DELAY_CHAIN_0, 15, true},
    {13, P::INPUT, DEV_BOOL_PAD_TO_CORE_1_CHAIN, PAD_TO_CORE_DELAY_CHAIN_1, 15, true},
    {14, P::OUTPUT, DEV_BOOL_TCO_CHAIN, IO_OUTPUT_DELAY_CHAIN, 7, false},
    {15, P::INPUT, DEV_BOOL_PAD_TO_INPUT_REG_CHAIN, PAD_TO_INPUT_REGISTER_DELAY_CHAIN, 7, false},
    {16, P::OUTPUT_ENABLE, DEV_BOOL_TCOE_CHAIN, IO_OE_DELAY_CHAIN, 7, false},
    {294, P::INPUT, DEV_BOOL_PAD_TO_INPUT_REG_PAIR_CHAIN, PAD_TO_INPUT_REGISTER_DELAY_CHAIN, 7, false},
    {296, P::INPUT, DEV_BOOL_PAD_TO_DDIO_REG_CHAIN, PAD_TO_DDIO_REGISTER_DELAY_CHAIN, 7, false},
    {414, P::PLL, -1, ACF_VARIABLE_NONE, 63, false},
    {415, P::PLL, -1, ACF_VARIABLE_NONE, 63, false},
    {416, P::PLL, -1, ACF_VARIABLE_NONE, 63, false},
    {417, P::PLL, -1, ACF_VARIABLE_NONE, 63, false},
    {418, P::PLL, -1, ACF_VARIABLE_NONE, 7, false},
    {430, P::OUTPUT, DEV_BOOL_OUTPUT_DELAY_CHAIN, IO_OUTPUT_DELAY_CHAIN, 3, false},
    {431, P::OUTPUT_ENABLE, DEV_BOOL_OE_DELAY_CHAIN, IO_OE_DELAY_CHAIN, 3, false},
    {446, P::INPUT, DEV_BOOL_INPUT_DELAY_CHAIN, IO_INPUT_DELAY_CHAIN, 7, true},
    {447, P::INPUT, DEV_BOOL_INPUT_REG_DELAY_CHAIN, ACF_VARIABLE_NONE, 7, false},
    {448, P::INPUT, DEV_BOOL_IO_12_LANE_DELAY_CHAINS, ACF_VARIABLE_NONE, 7, false},
    {449, P::INPUT, DEV_BOOL_IO_12_LANE_DELAY_CHAINS, ACF_VARIABLE_NONE, 7, false},
};

const std::vector<uint32_t> s_older_user = {12, 13, 14, 15, 16, 294, 296};
const std::vector<uint32_t> s_older_auto = {12, 13, 14, 15, 16, 294, 296, 414, 415, 416, 417, 418};
const std::vector<uint32_t> s_newer_user = {446, 447, 430, 431, 448, 449};
const std::vector<uint32_t> s_newer_auto = {446, 447, 430, 431, 448, 449, 414, 415, 416, 417, 418};
const std::vector<uint32_t> s_none;

bool older(DEV_FAMILY_ENUM f) { return f == DEV_FAMILY_SELVANECREST || f == DEV_FAMILY_GORSEL; }
bool newer(DEV_FAMILY_ENUM f) { return f == DEV_FAMILY_VINTREL || f == DEV_FAMILY_VINTREL_II; }

} // namespace

const DELAY_CHAIN_DEF* delay_chain_def(uint32_t chain)
{
    for (const DELAY_CHAIN_DEF& d : s_chains)
        if (d.chain == chain) return &d;
    return nullptr;
}

const std::vector<uint32_t>& delay_chain_user_list(DEV_FAMILY_ENUM family)
{
    return older(family) ? s_older_user : newer(family) ? s_newer_user : s_none;
}

const std::vector<uint32_t>& delay_chain_auto_list(DEV_FAMILY_ENUM family)
{
    return older(family) ? s_older_auto : newer(family) ? s_newer_auto : s_none;
}

bool delay_chain_in_family(DEV_FAMILY_ENUM family, uint32_t chain)
{
    const std::vector<uint32_t>& a = delay_chain_auto_list(family);
    const std::vector<uint32_t>& u = delay_chain_user_list(family);
    return std::find(a.begin(), a.end(), chain) != a.end() || std::find(u.begin(), u.end(), chain) != u.end();
}

int32_t delay_chain_path_delay_ps(const CDB_ATOM_NODE* pad, DELAY_CHAIN_PATH path)
{
    if (!pad || !pad->is_io_pad()) return 0;
    const CGA_INTERFACE* cga = cga_current_interface();
    int64_t steps = 0;
    for (const DELAY_CHAIN_DEF& d : s_chains) {
        if (d.path != path) continue;
        uint32_t v = 0;
        if (cga->get_uint_data(pad, d.chain, &v)) steps += v;
    }
    // Settings beyond a chain's range are the validation's to catch; the
    // delay stays bounded whatever a netlist holds.
    const int64_t ps = std::min<int64_t>(steps * DELAY_CHAIN_IO_STEP_PS, 1000000);
    return static_cast<int32_t>(ps);
}

} // namespace HOST
