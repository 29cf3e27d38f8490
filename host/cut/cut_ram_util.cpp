// RAM atom queries and the RAM packing check.
#include "cut_ram_util.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "cdb_atom_mutator.h"
#include "gen/host_journal.h"

namespace {

// Reads one unsigned parameter for a RAM port. The port number is added to base to form the key,
// so port 0 reads base and port 1 reads base + 1. On false, *out is left untouched, which is why
// callers start it at zero.
bool uint_param(const CDB_ATOM_NODE* ram, uint32_t base, CDB_RAM_PORT_ENUM port, uint32_t* out)
{
    if (!ram || port < 0 || port > 1) return false;
    auto it = ram->get_parameters().find(
        CDB_ATOM_NODE::PARAM_KEY(static_cast<uint8_t>(CGA_PARAM_KIND::UINT), base + static_cast<uint32_t>(port)));
    if (it == ram->get_parameters().end()) return false;
    *out = static_cast<uint32_t>(it->second.number);
    return true;
}

using TERM_KEY = std::pair<int, int>; // port type, index
using TERM_USE = std::tuple<const CDB_ATOM_OTERM*, int, bool>; // source, tie, inversion

// Collects the connected inputs other than port A data-in, keyed by port type and index so that
// term order does not affect a comparison. Unconnected terms are left out, so an open input equals
// an absent one.
std::map<TERM_KEY, TERM_USE> non_data_inputs(const CDB_ATOM_NODE* ram)
{
    std::map<TERM_KEY, TERM_USE> out;
    for (const CDB_ATOM_ITERM* t : ram->citerms()) {
        if (t->get_port_type() == DB_IPORT_PORTADATAIN || !t->is_connected()) continue;
        out[{t->get_port_type(), t->get_port_index()}] =
            TERM_USE(t->get_source(CDB_TRAVERSE::FLATTEN), t->get_tie(), t->is_inverted());
    }
    return out;
}

} // namespace

// A stored width parameter wins, even when it is zero. Otherwise the width is the highest
// connected address index plus one: with bits 0, 1 and 4 connected, the answer is 5, not 3.
int CUT_RAM_UTIL::get_address_width(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    uint32_t v = 0;
    if (uint_param(ram, CGA_UINT_RAM_ADDRESS_WIDTH, port, &v)) return static_cast<int>(v);
    // Checked again because uint_param also returns false when the parameter is merely absent.
    if (!ram || port < 0 || port > 1) return 0;
    const DB_INPUT_PORT_TYPE type = port == 0 ? DB_IPORT_PORTAADDR : DB_IPORT_PORTBADDR;
    int width = 0;
    for (const CDB_ATOM_ITERM* t : ram->citerms())
        if (t->get_port_type() == type && t->is_connected()) width = std::max(width, t->get_port_index() + 1);
    return width;
}

int CUT_RAM_UTIL::get_byte_enable_mask_width(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    uint32_t v = 0;
    return uint_param(ram, CGA_UINT_RAM_BYTE_ENABLE_MASK_WIDTH, port, &v) ? static_cast<int>(v) : 0;
}

void CUT_RAM_UTIL::set_data_width_mode(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port, unsigned mode)
{
    // Journaled before the argument check, so rejected calls are recorded too, with id 0 for a
    // null atom.
    HOST::journal("CUT_RAM_UTIL::set_data_width_mode", ram ? ram->get_id() : 0u, port, mode);
    if (!ram || port < 0 || port > 1) return;
    CDB_ATOM_PARAM_VALUE value;
    value.number = mode;
    CDB_ATOM_MUTATOR::set_parameter(ram, CGA_PARAM_KIND::UINT, CGA_UINT_RAM_DATA_WIDTH_MODE + static_cast<uint32_t>(port),
                                    &value);
}

// Zero can mean a stored zero, a missing parameter or a bad argument.
unsigned CUT_RAM_UTIL::get_data_width_mode(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    uint32_t v = 0;
    return uint_param(ram, CGA_UINT_RAM_DATA_WIDTH_MODE, port, &v) ? v : 0u;
}

unsigned CUT_RAM_UTIL::get_first_bit_number(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port)
{
    uint32_t v = 0;
    return uint_param(ram, CGA_UINT_RAM_FIRST_BIT_NUMBER, port, &v) ? v : 0u;
}

// Atoms match when the same inputs have equal flattened sources, ties and inversions. Two null
// atoms do not match.
bool CUT_RAM_CHECKER_ATOM_PACKAGER::all_non_datain_iterms_match(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) const
{
    if (!a || !b) return false;
    return non_data_inputs(a) == non_data_inputs(b);
}
