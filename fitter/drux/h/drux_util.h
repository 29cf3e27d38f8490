#pragma once
// The scripted flow's atom-level tools: finding atoms by path or id,
// virtual IOs in place of pins, the device-resource test, the tepi mark,
// carry chains for the atom-to-cluster interface, the host's U2B runs and
// the outermost element of a placement GID. Also the library's debug flag
// and the stop that ends an operation on a design-caused failure.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "dygr_die_info.h"

// The library's debug flag: the setting drux_debug (default off), read
// once when the library loads. Every debug text of the flow is written
// only when it is on.
extern bool drux_debug;

namespace DRUX {

// A condition of the design or its constraints (no common region, no free
// location, ...) that ends the operation: what was written before stays,
// nothing more is done, and the command ends with the text as its error.
class STOP : public std::runtime_error {
public:
    explicit STOP(const std::string& text) : std::runtime_error(text) {}
};

// A search result: whether an atom was found, and the atom (null when not).
using ATOM_SEARCH = std::pair<bool, CDB_ATOM_NODE*>;

// A debug line at level 2, only when drux_debug is on.
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace NODE_UTIL {

// The first atom (flattening walk, black boxes' insides included) whose
// full path is exactly `hpath` (case counts), or whose id is `id`.
ATOM_SEARCH find_node_with_hpath(const std::string& hpath, CDB_ATOM_NETLIST* netlist);
ATOM_SEARCH find_node_with_id(unsigned int id, CDB_ATOM_NETLIST* netlist);

// The atom may carry the virtual-IO mark and carries it.
bool is_virtual_io(const CDB_ATOM_NODE* atom);

// Puts a LUT cell in place of a pin's connection to the core, by the
// pin's connections: an input pin's loads move to a constant-0 LUT that
// the pin feeds; an output pin's source feeds a LUT that follows its first
// input and drives the pin; a bidirectional pin's loads and source both
// move to such a LUT. A pin connected on neither side gets no cell. The
// pin is marked virtual IO in every case. A pin that carries the mark
// already is left as it is, so a second run changes nothing.
void insert_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu);
// Removes the IO buffer between an input or output pin and the core when
// it serves that pin alone, joining its other side to the pin, so the
// pin's virtual IO uses no IO cell and nothing routes to or from a
// buffer. A pin marked virtual IO already, a bidirectional pin or a
// buffer with other connections is left.
void bypass_io_buffer(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu);
void insert_input_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu);
void insert_output_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu);
void insert_bidir_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu);

// Every atom but the pins has an element kind with at least one site on
// the current device.
bool check_ip_available(CDB_ATOM_NETLIST* netlist);

// Marks the atom as a pipeline-register (tepi) atom; a null atom is left.
void mark_as_tepi(CDB_ATOM_NODE* atom);

// Hands the entry's carry chains to the host's atom-to-cluster interface.
void populate_a2c_carry_chains(CDB_CHIP_DB_ENTRY* entry);

} // namespace NODE_UTIL

namespace U2B_UTIL {

// Runs the host's U2B step in the mode "prefit", "incremental" or
// "postfit" (exact text); false for any other text, which runs nothing.
bool run_u2b(const std::string& mode);
void run_u2b2_prefit();
void run_u2b2_incremental();
void run_u2b2_postfit();

} // namespace U2B_UTIL
} // namespace DRUX

struct DRUX_UTIL {
    // The GID of the outermost element that holds the placement element
    // `gid` (the element itself when it has no parent); the illegal GID
    // stays illegal.
    static uint32_t get_cbe_gid(uint32_t gid, const DYGR_PLACE_INFO* place);
};
