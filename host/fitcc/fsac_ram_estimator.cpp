// The host's RAM usage estimate for the periphery placement flow.
#include <algorithm>
#include "cdb_atom_netlist_sys.h"
#include "cut_ram_util.h"
#include "dev/dev_parts.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "pflow_env.h"

namespace {
bool s_initialized = false;

// The bits of one RAM site of the current part, 0 when none is known.
int64_t site_bits()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    const DEV_ELEMENT_DESC* ram = info ? info->get_element_by_enum(DEV_ELEMENT_RAM) : nullptr;
    return ram && ram->is_valid_int_enum(HOST::DEV_ELEMENT_INT_RAM_BITS) ? ram->get_int_data(HOST::DEV_ELEMENT_INT_RAM_BITS) : 0;
}

// One past the highest connected term of an input port (0: none).
int connected_width(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    int width = 0;
    for (uint16_t k = 0; k < atom->get_input_port_width(port); ++k) {
        const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(port, k);
        if (t && t->is_connected()) width = k + 1;
    }
    return width;
}

int used_width(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    int width = 0;
    for (uint16_t k = 0; k < atom->get_output_port_width(port); ++k) {
        const CDB_ATOM_OTERM* t = atom->get_output_term_by_type(port, k);
        if (t && t->has_fanout(CDB_TRAVERSE::FLATTEN)) width = k + 1;
    }
    return width;
}

// The sites one atom needs with sites of that many bits (0 for an atom
// that is no block RAM; 1 for a RAM when the size is unknown).
int ram_sites_needed(const CDB_ATOM_NODE* ram, int64_t bits_per_site)
{
    if (ram == nullptr || !ram->is_ram()) return 0;
    if (bits_per_site <= 0) return 1;
    // A configured width past any real memory is held to 2^32 words.
    const int address_bits = std::clamp(
        std::max(CUT_RAM_UTIL::get_address_width(ram, CDB_RAM_PORT_A), CUT_RAM_UTIL::get_address_width(ram, CDB_RAM_PORT_B)),
        0, 32);
    const int64_t contents = static_cast<int64_t>(static_cast<const CDB_ATOM_RAM*>(ram)->get_contents().size());
    const int64_t words = std::max(int64_t(1) << address_bits, contents);
    const int64_t width = std::max(connected_width(ram, DB_IPORT_PORTADATAIN), used_width(ram, DB_OPORT_DATAOUT));
    const int64_t sites = (words * width + bits_per_site - 1) / bits_per_site;
    return static_cast<int>(std::max<int64_t>(sites, 1));
}

} // namespace

void fsac_init_ram_estimator()
{
    HOST::journal("fsac_init_ram_estimator");
    if (s_initialized)
        INTERNAL_FAIL("!s_initialized", "HOST");
    s_initialized = true;
}

int fsac_estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>& atoms)
{
    if (!s_initialized) INTERNAL_FAIL("s_initialized", "HOST");
    const int64_t bits = site_bits();
    int rams = 0;
    for (const CDB_ATOM_NODE* atom : atoms) rams += ram_sites_needed(atom, bits);
    HOST::journal("fsac_estimate_num_rams_required", atoms.size(), rams);
    return rams;
}

void fsac_uninit_ram_estimator()
{
    HOST::journal("fsac_uninit_ram_estimator");
    s_initialized = false;
}

bool fsac_ram_estimator_is_initialized() { return s_initialized; }
