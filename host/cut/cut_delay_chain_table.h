#pragma once
// The stand-in's one table of IO and PLL delay chains, read by the chain
// description and the IO-atom utility (h/cut_delay_chain_util.h), the
// delay-chain utility (h/fsac_utilities.h) and the delay model
// (h/tdb_delay_model.h), so the limits a library validates against and the
// delays the timing analysis adds come from the same rows.
//
// An IO chain's setting is a uint parameter of the pin's pad atom, under
// the chain's code; a PLL chain's is a time parameter of the PLL atom
// (the setting times DELAY_CHAIN_PLL_STEP_PS).
#include <cstdint>
#include <vector>
#include "acf.h"
#include "dev_enums.h"

class CDB_ATOM_NODE;

namespace HOST {

// Which path of a pin a chain delays.
enum class DELAY_CHAIN_PATH : uint8_t { INPUT, OUTPUT, OUTPUT_ENABLE, PLL };

struct DELAY_CHAIN_DEF {
    uint32_t chain;                  // CGA_UINT_DATA_ENUM
    DELAY_CHAIN_PATH path;
    int device_bool;                 // DEV_BASIC_INFO_BOOL_DATA_ENUM; -1 for none
    ACF_VARIABLE_TYPE_ENUM variable; // the pin's assignment of the chain
    uint32_t max_setting;
    // Pad-to-core chains start one step in on the left and right edges,
    // whose pads reach the core rows through the shorter periphery route
    // and so have less hold margin than the top and bottom pads.
    bool one_step_on_horizontal_pads;
};

// Delay per setting step: IO chains and PLL chains.
inline constexpr int32_t DELAY_CHAIN_IO_STEP_PS = 50;
inline constexpr int64_t DELAY_CHAIN_PLL_STEP_PS = 25;

// The row of a chain the stand-in knows, or null.
const DELAY_CHAIN_DEF* delay_chain_def(uint32_t chain);

// The chains of a family's description, in order: the ones a user may set
// and the ones the automatic optimisation may set (a family without IO
// chains has empty lists).
const std::vector<uint32_t>& delay_chain_user_list(DEV_FAMILY_ENUM family);
const std::vector<uint32_t>& delay_chain_auto_list(DEV_FAMILY_ENUM family);
// Whether the chain is in either list of the family.
bool delay_chain_in_family(DEV_FAMILY_ENUM family, uint32_t chain);

// The delay in picoseconds that a pad's current chain settings add to one
// path of its pin at the slow corner (0 for a null atom or no settings).
int32_t delay_chain_path_delay_ps(const CDB_ATOM_NODE* pad, DELAY_CHAIN_PATH path);

} // namespace HOST
