#pragma once
// Queries about pipeline-register (tepi) sites: whether the device has
// them, whether an atom is marked as one, and the retimer switches of the
// compile. A device has tepi sites when its basic information says so
// (bool datum DEV_BOOL_TEPI_ROUTING; family 48 in the stand-in).
//
// Every query journals one line "CUT_DEV_TEPI_UTIL::<query>(...)" and its
// answer can be flipped by fault injection under that name.
#include <cstdint>
#include <string>
#include <vector>
#include "cdb_atom_types.h"
#include "dev_enums.h"
#include "host_api.h"

class CMP_FACADE;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;

class HOST_API CUT_DEV_TEPI_UTIL {
public:
    // Check kinds: 0 any tepi routing, 1 the register-rich core.
    static bool is_tepi_device(const CMP_FACADE* cmp, int check_kind);
    // Whether a GID is a routing element with a tepi site (a wire or, on
    // family 48, a LAB output), or such a site itself.
    static bool is_tepi_gid(uint32_t gid);
    // The stand-in's answers (each flippable): the retimer is on on tepi
    // devices unless the setting "host_plexa_retimer" (default on) is off;
    // its state is 0 (1 would mean switched off by the user's settings,
    // which the stand-in's compile never does); leapfold emulation and the
    // retimer debugging flow are off; early retiming is on on tepi devices
    // when the setting "host_early_retiming" (default off) is on.
    static bool is_plexa_retimer_enabled(const CMP_FACADE* cmp);
    // Whether timing optimisation may count on the retimer: on tepi devices
    // unless the setting "host_plexa_aware_timing" (default on) is off.
    static bool is_plexa_aware_optimize_timing_enabled(const CMP_FACADE* cmp);
    static int get_plexa_retimer_state(const CMP_FACADE* cmp);
    static bool is_plexa_retimer_leap_fold_emulate_enabled(const CMP_FACADE* cmp);
    static bool is_plexa_retimer_debugging_flow_enabled(const CMP_FACADE* cmp);
    static bool is_early_retiming_enabled(const CMP_FACADE* cmp);
    // Pipeline-register depopulation on tepi devices with a netlist: for the
    // compile unless "host_tepi_depopulation" (default on) is off; by
    // instance when an atom's instance has PLEXA_REGISTER_DEPOPULATION 421.
    static bool is_tepi_depopulation_enabled(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist);
    static bool is_tepi_depopulation_enabled_by_instance(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist);
    // Register-file pipeline-register retiming: the stand-in's devices have
    // no such mode, so false unless "host_rfpar" (default off) is on on a
    // tepi device with a netlist. Journaled; flipped by fault injection.
    static bool is_rfpar_enabled(const CMP_FACADE* cmp, const CDB_ATOM_NETLIST* netlist);
};

class HOST_API CUT_ATOM_UTIL {
public:
    // A register whose kind is the pipeline-register kind (401).
    static bool is_tepi_marked_reg(const CDB_ATOM_NODE* atom);
    // Whether a clear input clears synchronously. The stand-in's atoms
    // clear asynchronously on their clear ports (aclr); a synchronous clear
    // has a port of its own (sclr), and only that port answers true.
    static bool is_clear_iterm_sclear(const CDB_ATOM_ITERM* iterm);
    // Whether an input is a clock input (port type DB_IPORT_CLK).
    static bool is_iterm_clock(const CDB_ATOM_ITERM* iterm);
    // Whether an atom can only be placed on a periphery site (pads, IO
    // buffers, PLLs: the atom's is_peripheral).
    static bool must_be_in_periphery(const CDB_ATOM_NODE* atom);
    // A register of an IO block (its mode is the IO register implementation
    // 396): it stands in the periphery, whatever its kind.
    static bool is_periphery_ff(const CDB_ATOM_NODE* atom);
};

// Location assignments of pipeline registers (PLEXA_REGISTER_LOCATION).
class HOST_API CUT_DEV_TEPI_CONSTRAINT_UTIL {
public:
    // On the device of `part`. `quiet` is the host's flag for reporting a
    // bad text; the stand-in reports none either way.
    CUT_DEV_TEPI_CONSTRAINT_UTIL(DEV_PART_ENUM part, bool quiet);
    // The GID of the pipeline-register site a location text names: a site's
    // own name, or the name of the routing wire that carries it.
    // DEV_ILLEGAL_GLOBAL_ID when the text names no such site on the part.
    // Journal: "CUT_DEV_TEPI_CONSTRAINT_UTIL::translate_location_string_to_gid(text, gid)".
    uint32_t translate_location_string_to_gid(const std::string& text) const;

private:
    DEV_PART_ENUM m_part;
    bool m_quiet;
};

// --- registers that may stand on a pipeline-register site
class HOST_API CUT_TEPI_UTIL {
public:
    // A plain register: a register atom with no synchronous or
    // asynchronous clear, preset or load connected.
    static bool is_ff_atom_a_simple_ff(const CDB_ATOM_NODE* atom);
    // A register that passes its data through (its bool parameter
    // CGA_BOOL_BYPASS is set): it stands on a pipeline-register site that
    // is switched off and is no timing boundary.
    static bool is_ff_bypassed(const CDB_ATOM_NODE* atom);
};

// --- combinational cells
class HOST_API CUT_LCELL_UTIL {
public:
    // A wire LUT that routing uses: a combinational cell with exactly one
    // data input connected, whose mask passes that input through
    // unchanged (and no carry or shared-arithmetic input in use).
    static bool atom_is_wire_lut_used_for_routing(const CDB_ATOM_NODE* atom);
    // Sets the function of a combinational cell's sum (its COMBOUT) to
    // `mask`. With `arithmetic` the cell is in arithmetic use: the lower
    // half of `mask` becomes the propagate half of the cell's mask and the
    // generate half stays; otherwise the whole 6-input mask is replaced.
    // False, and nothing changes, for any other atom or an atom that may
    // not change. Journal: "CUT_LCELL_UTIL::set_sum_lutmask(id, bits,
    // arithmetic)"; fault injection under that name refuses the edit.
    static bool set_sum_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask, bool arithmetic);
    // Carry chains: the links are combinational cells and logic modules, a
    // link's carry out feeding the next link's carry in. An atom is part
    // of a chain when its carry in is fed by a carry out or its carry out
    // feeds a carry in.
    static bool is_atom_part_of_chain(const CDB_ATOM_NODE* atom);
    // Every link of the atom's chain, from the chain's start to its end (the
    // atom alone when it is not part of one).
    static std::vector<CDB_ATOM_NODE*> get_atoms_in_chain(const CDB_ATOM_NODE* atom);
};
