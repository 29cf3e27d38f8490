#pragma once
// The logic-block legality rule, kept in one place: which site an atom may
// take, which atoms may share a LAB, and the control-set and pin limits of
// a LAB. The host implements it in host/lblk/; the host's placer and its
// independent placement checker are built on it.
//
// Start here: LBLK_LAB::site_class() sorts an atom into the sites it may
// take; LBLK_LAB::accepts() is the per-site rule; the LAB rule is that
// its two clock pins carry at most two control sets (clock, enable and
// clears of its registers), and its input and output pins bound the
// distinct signals its atoms read and the outputs they drive. An IO buffer
// or IO register sits in the pad block of the pad it serves.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"
#include "host_api.h"

// The kinds of site an atom may take.
enum class LBLK_SITE_CLASS : uint8_t {
    NONE = 0,  // no site of its own
    LUT,       // a combinational cell: a LUT site of a LAB or an MLAB
    LUTRAM,    // a LUT site of an MLAB
    FF,        // a register of a LAB
    FF_TEPI,   // a pipeline register: on a routing wire, a LAB output or a LAB's secondary signal
    FF_IO,     // an input or output register of an IO pad
    FF_DSP,    // a register packed into a DSP block: one of the block's register sites
    FF_RAM,    // a register packed into a RAM block: one of the block's register sites
    DSP,
    RAM,
    IO_PAD,
    IO_IBUF,
    IO_OBUF,
    PLL,
    CLOCK_CONTROL, // a clock buffer or clock gate: a clock-control block, driving a global clock
    SECTOR_GATE,   // a sector-level clock gate: a sector's gate, driving one of its sector clocks
    COUNT
};

// What a register's LAB clock pin carries: clock, enable, asynchronous
// clear, synchronous clear and preset, each as its source and inversion.
struct LBLK_CONTROL_SET {
    std::array<const CDB_ATOM_OTERM*, 5> source{};
    std::array<uint8_t, 5> flags{}; // tie (low bits) and inversion (bit 7)
    bool operator==(const LBLK_CONTROL_SET& o) const { return source == o.source && flags == o.flags; }
    bool operator!=(const LBLK_CONTROL_SET& o) const { return !(*this == o); }
    bool operator<(const LBLK_CONTROL_SET& o) const
    {
        return source != o.source ? source < o.source : flags < o.flags;
    }
};

// What the atoms of one LAB use: distinct input signals, driving outputs
// and control sets.
struct LBLK_LAB_USE {
    int inputs = 0;
    int outputs = 0;
    int control_sets = 0;
};

// Options of one LAB legality question. The stand-in's rule has a single
// form, so it reads none of them; callers fill the record they were given.
struct LBLK_OPTS {
    int mode = 0;
    std::array<uint8_t, 27> flags{};
    int lab_index = -1;
};

// The atoms of one LAB legality question: those with a fixed sub-location
// and those the rule may put where it likes.
struct LBLK_TX_ON_ATOMS {
    std::map<int, CDB_ATOM_NODE*> placed_atoms; // sub-location -> atom
    std::vector<CDB_ATOM_NODE*> unplaced_atoms;
};

struct HOST_API LBLK_LAB {
    // Whether the rule is modelled for the current device (a query: false
    // without a current device; "LBLK_LAB::is_supported" flips it).
    static bool is_supported();
    // Readies the rule for the current device. The stand-in's rule needs
    // no preparation: a recorded no-op that answers true (ready).
    static bool initialize();
    // Readies the rule for questions about a netlist's atoms: reads the
    // site layout of one LAB of the current device (a recorded call).
    static void initialize_cache(CDB_ATOM_NETLIST* netlist);

    // One legality question. apply() answers whether the atoms of the
    // transaction form a legal LAB: each fixed atom on a site of its sub-
    // location that accepts it, each free atom on the first free site that
    // accepts it in slot order (a carry-chain link beside its neighbour in
    // the chain when that is in the LAB), the links of one chain in
    // consecutive LUT sites, no atom twice, and the LAB's pins and clock
    // pins within lab_fits(). After a true answer get_atoms() lists the
    // atoms (fixed ones by sub-location, then the free ones in their
    // order) and get_atom_location() gives each one's sub-location.
    bool apply(LBLK_TX_ON_ATOMS& tx, LBLK_OPTS opts);
    const std::vector<CDB_ATOM_NODE*>& get_atoms() const { return m_atoms; }
    // The atom's sub-location in the last legal answer, else `none`.
    int get_atom_location(const CDB_ATOM_NODE* atom, int none) const;
    // The cell whose carry input this cell's carry output feeds, or null.
    static CDB_ATOM_NODE* carry_successor(const CDB_ATOM_NODE* atom);

    // Control sets one LAB can hold (one per clock pin).
    static constexpr int max_control_sets = 2;
    // Its input pins (distinct signals read, clocks aside) and output pins
    // (atom outputs that drive anything). Every signal counts, also one
    // made inside the LAB: the fabric has no path inside a LAB.
    static const int max_inputs;
    static const int max_outputs;
    // The distinct signals an atom reads through LAB input pins, and the
    // number of its outputs that drive something.
    static std::vector<const CDB_ATOM_OTERM*> input_signals(const CDB_ATOM_NODE* atom);
    static int used_outputs(const CDB_ATOM_NODE* atom);

    static LBLK_SITE_CLASS site_class(const CDB_ATOM_NODE* atom);
    // "LUT", "register", "DSP", ... as the capacity messages say.
    static const char* class_name(LBLK_SITE_CLASS c);
    // Whether an atom of a class may sit on a site.
    static bool accepts(LBLK_SITE_CLASS c, const DYGR_PLACE_BLOCK& site);
    static bool accepts(const CDB_ATOM_NODE* atom, const DYGR_PLACE_BLOCK& site)
    {
        return accepts(site_class(atom), site);
    }
    // Whether a site of the die can hold some atom of the class (for counts).
    static bool is_site_of(LBLK_SITE_CLASS c, const DYGR_PLACE_BLOCK& site) { return accepts(c, site); }

    static LBLK_CONTROL_SET control_set(const CDB_ATOM_NODE* ff);

    // The LAB rule: whether a LAB's use fits its pins and clock pins. The
    // one statement of the rule: the placer (which keeps the counts as it
    // moves atoms), the change engine and the clock manager ask it; the
    // independent placement checker keeps its own. `input_limit` lets a
    // caller fill fewer input pins than the LAB has (never more).
    // Inline: the placer asks it for every move it tries.
    static bool lab_fits(const LBLK_LAB_USE& use, int input_limit)
    {
        return (use.inputs <= (input_limit < max_inputs ? input_limit : max_inputs)) & (use.outputs <= max_outputs) &
               (use.control_sets <= max_control_sets);
    }
    static bool lab_fits(const LBLK_LAB_USE& use) { return lab_fits(use, max_inputs); }
    // The use of the atoms that share a LAB (registers bring their control
    // sets, every atom its input signals and driving outputs).
    static LBLK_LAB_USE lab_use(const std::vector<const CDB_ATOM_NODE*>& atoms);
    // The LAB a site belongs to (a LAB register or LUT site), or
    // DEV_ILLEGAL_GLOBAL_ID.
    static uint32_t lab_of(const DYGR_PLACE_INFO& place, uint32_t site_gid);

    // The pad an IO buffer or IO register serves (the pad that drives an
    // input buffer, the pad an output buffer drives, the pad of the buffer a
    // register is joined to), or null.
    static const CDB_ATOM_NODE* pad_of(const CDB_ATOM_NODE* atom);
    // The RAM or DSP block atom a register packed into a block (mode 397
    // or 398) sits with: the block of that kind driving its D input, else
    // the first one its output feeds; null for any other atom.
    static const CDB_ATOM_NODE* block_atom_of(const CDB_ATOM_NODE* atom);

private:
    std::vector<CDB_ATOM_NODE*> m_atoms;
    std::unordered_map<const CDB_ATOM_NODE*, int> m_location;
};
