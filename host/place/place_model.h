#pragma once
// The placer's working tables: placeable atoms grouped into units (an IO
// pad with the buffers and registers that sit in its block; every other
// atom alone), the sites each class may take, the nets by atom index, and
// the current assignment with each LAB's control sets.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "lblk/lblk_host.h"

namespace HOST {

struct PLACE_MODEL {
    const DYGR_DIE_INFO* die = nullptr;
    const DYGR_PLACE_INFO* place = nullptr;
    int nx = 0, ny = 0;

    // Atoms.
    std::vector<CDB_ATOM_NODE*> atoms;
    std::vector<LBLK_SITE_CLASS> cls;
    std::vector<int> cset;                 // control set id of a LAB register, else -1
    std::vector<std::vector<int>> in_signals; // sorted signal ids read through LAB input pins
    std::vector<int> out_used;             // outputs that drive something
    int num_csets = 0;
    std::vector<int> leader;               // the unit an atom moves with (itself for a leader)
    std::vector<std::vector<int>> followers;
    std::vector<char> has_constraint;
    std::vector<LOCATION_CONSTRAINT> constraint;
    std::vector<char> locked;              // of a leader: its unit never moves
    std::vector<char> constraint_locked;   // locked by a location constraint (the rest by the placer)
    std::vector<char> drives_clock;        // an output drives a clock port
    std::vector<std::vector<int>> clock_sinks; // of a sector gate: the atoms its clock reaches

    // Sites.
    std::vector<uint32_t> site_gid;
    std::vector<int16_t> site_x, site_y;
    std::vector<int> site_lab;             // LAB index of a LAB site, else -1
    std::vector<int> site_parent;          // site index of the block a site belongs to, else -1
    std::vector<std::vector<int>> site_children;
    std::vector<int> child_start, child_list; // site_children in one flat table, for follower_sites
    // The clock line a site's block drives on the clock network: the global
    // clock of a clock-capable pad or a clock control, the sector clock of a
    // sector gate; -1 for none.
    std::vector<int8_t> site_clock;
    std::vector<int> site_sector;          // the clock sector a site lies in
    std::vector<uint32_t> site_classes;    // bit c: the site accepts class c (LBLK_LAB::accepts)
    bool site_accepts(int site, LBLK_SITE_CLASS c) const { return (site_classes[static_cast<size_t>(site)] >> static_cast<int>(c)) & 1u; }
    std::vector<std::vector<int>> class_sites;                 // by class
    std::vector<std::vector<std::vector<int>>> class_tile_sites; // by class, then tile y * nx + x
    std::vector<std::vector<int>> all_class_sites;             // before restrict_region
    std::vector<std::vector<std::vector<int>>> all_class_tile_sites;
    int num_labs = 0;
    // The distinct input signals the placer lets a LAB read: below its
    // pins, so that a full LAB's input muxes stay routable.
    int lab_input_target = LBLK_LAB::max_inputs;
    // Above 0 (large designs): packing opens in each cell of 8x8 tiles at
    // most this many times the region's mean share of its LABs.
    double lab_cell_headroom = 0;

    // Nets: distinct atoms, at least two.
    std::vector<std::vector<int>> net_atoms;
    std::vector<std::vector<int>> atom_nets;
    std::vector<const CDB_ATOM_OTERM*> net_driver; // the output term each net leaves

    // State.
    std::vector<int> atom_site, site_atom;
    struct XY {
        int16_t x = -1, y = -1;
    };
    std::vector<XY> atom_xy; // the site's position, kept beside atom_site for the cost
    std::vector<std::vector<std::pair<int, int>>> lab_sets; // (control set, registers) per LAB
    // Atoms of each LAB reading each signal, in one open-addressing table
    // keyed by (LAB, signal): a lookup costs the same however full the LAB.
    // Key and count share one 64-bit slot, so a probe reads one word. Each
    // LAB's entries start in a window of their own (WINDOW slots, more than
    // a LAB reads), so that the lookups of one move read a few neighbouring
    // lines and the windows of the LABs in use stay in the cache.
    class LAB_READERS {
    public:
        void reset(std::size_t entries, int labs);
        int get(int lab, int s) const
        {
            const uint64_t k = key(lab, s);
            for (std::size_t i = slot(lab, s);; i = (i + 1) & mask) {
                const uint64_t e = slots[i];
                if ((e & ~COUNT_MASK) == k) return static_cast<int>(e & COUNT_MASK);
                if (e == EMPTY) return 0;
            }
        }
        // Adds `d` (+1 or -1) and answers the new count; a count of 0 leaves.
        int add(int lab, int s, int d);
        // Starts loading the slot where (lab, s) begins its probe.
        void prefetch(int lab, int s) const { __builtin_prefetch(&slots[slot(lab, s)]); }

    private:
        // Slot: LAB (20 bits), signal (32 bits), count (12 bits).
        static constexpr int COUNT_BITS = 12;
        static constexpr uint64_t COUNT_MASK = (1ull << COUNT_BITS) - 1;
        static uint64_t key(int lab, int s)
        {
            return ((static_cast<uint64_t>(static_cast<uint32_t>(lab)) << 32) | static_cast<uint32_t>(s)) << COUNT_BITS;
        }
        static constexpr int LOG_WINDOW = 7;
        // Where (lab, s) begins its probe: its LAB's window, a place in it by signal.
        std::size_t slot(int lab, int s) const
        {
            return ((static_cast<std::size_t>(static_cast<uint32_t>(lab)) << LOG_WINDOW) + ((static_cast<uint32_t>(s) * 0x9E3779B1u) >> (32 - LOG_WINDOW))) &
                   mask;
        }
        std::size_t slot_of_key(uint64_t k) const
        {
            return slot(static_cast<int>(k >> (32 + COUNT_BITS)), static_cast<int>(static_cast<uint32_t>(k >> COUNT_BITS)));
        }
        std::vector<uint64_t> slots; // EMPTY for a free slot
        std::size_t mask = 0;
        static constexpr uint64_t EMPTY = ~0ull;
    };
    LAB_READERS lab_readers_table;
    std::vector<int> lab_distinct;                           // distinct signals per LAB
    // Atoms of LAB `lab` that read signal `s`.
    int lab_readers(int lab, int s) const { return lab_readers_table.get(lab, s); }
    std::vector<int> lab_out;                                // used outputs per LAB
    std::vector<int> lab_atoms;                              // atoms per LAB
    // in_signals in one flat table (atom i's from sig_start[i]), for the
    // LAB bookkeeping's hot loops.
    std::vector<int> sig_start, sig_list;
    // What the LAB rule reads of an atom, in one record: its signals in
    // sig_list, its control set and its used outputs (copies of sig_start,
    // cset and out_used).
    struct LAB_ATOM {
        int32_t first, last, cset, outputs;
    };
    std::vector<LAB_ATOM> lab_atom;
    // Per LAB, a filter of the signals it reads (BLOOM_WORDS words, a bit
    // per signal hash): a clear bit proves a signal new to the LAB without
    // a table lookup. Bits of signals that left stay set until the LAB's
    // filter is rebuilt from its atoms.
    static constexpr int BLOOM_WORDS = 4;
    std::vector<uint64_t> lab_bloom;
    std::vector<int> lab_bloom_stale;
    std::vector<int> lab_site_start, lab_site_list; // the sites of each LAB
    static int bloom_bit(int s) { return static_cast<int>((static_cast<uint32_t>(s) * 0x9E3779B1u) >> 24); }
    bool lab_may_read(int lab, int s) const
    {
        const int b = bloom_bit(s);
        return (lab_bloom[static_cast<size_t>(lab) * BLOOM_WORDS + static_cast<size_t>(b >> 6)] >> (b & 63)) & 1u;
    }
    void rebuild_bloom(int lab);
    // Starts loading what lab_ok(lab, *, atom) may look up, so that the
    // lookups of a move's two LABs overlap instead of waiting in turn.
    void prefetch_lab_ok(int lab, int atom) const
    {
        const LAB_ATOM& r = lab_atom[static_cast<size_t>(atom)];
        for (int k = r.first; k < r.last; ++k)
            if (lab_may_read(lab, sig_list[static_cast<size_t>(k)])) lab_readers_table.prefetch(lab, sig_list[static_cast<size_t>(k)]);
    }

    int site_of_gid(uint32_t gid) const;
    std::vector<int> gid_site_index; // by gid, -1 for none

    // Whether unit `lead` carries a clock (some member drives a clock port).
    bool unit_drives_clock(int lead) const;

    // Builds the tables; false with `error` when a constraint is bad.
    bool build(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, std::string& error);

    // Assignment with the LAB bookkeeping.
    void put(int atom, int site);
    void lift(int atom);
    // Whether LAB `lab` keeps its rule (control sets, input and output
    // pins) after atom `removed` leaves it and atom `added` joins (-1: none).
    bool lab_ok(int lab, int removed, int added) const;
    bool lab_ok_for(int atom, int site) const { return site_lab[site] < 0 || lab_ok(site_lab[site], -1, atom); }
    // Sites for a unit's followers inside block `block_site` (-1 each when
    // one does not fit); sites already held by `ignore_unit` count as free,
    // those in `taken` as held.
    bool follower_sites(int lead, int block_site, int ignore_unit, std::vector<int>& out,
                        const std::vector<int>* taken = nullptr) const;

    // Keeps the LUT, LUTRAM and register sites of the LABs nearest (cx, cy)
    // (negative: the die's centre), as many as `factor` times the design's need of each
    // class (factor <= 0: every LAB), plus the LABs that already hold an
    // atom; the placement then stays in a compact region and fills its
    // LABs. Unless region_along_pads is off, a region gathered at (cx, cy)
    // whose side is shorter than span_share of `span` (the longer side of
    // the placed pads' bounding box, when over span_grows_from) first
    // grows until it is that long, so that the nets of a long row of pads
    // do not converge into one small square. The centre of a large region then moves inwards so that it
    // keeps region_edge_clearance tiles from the outermost LABs (the same
    // sites then form a squarer region).
    // Restores every site first, so a larger factor can follow a smaller
    // one that left too little room.
    void restrict_region(double factor, double cx = -1, double cy = -1, double span = 0);
    // Tiles a region keeps between itself and the outermost LABs, once its
    // half width reaches region_clearance_from tiles.
    static constexpr int region_edge_clearance = 3;
    static constexpr int region_clearance_from = 16;
    // The share of the pads' span a region's side grows to: the pads at the
    // span's ends then lie a sixth of it beyond the region's side.
    static constexpr double span_share = 2.0 / 3.0;
    // The pads' span, in tiles, above which a region grows along it: the
    // side of a region large enough to keep clear of the edge.
    static constexpr int span_grows_from = 2 * region_clearance_from;
    // Off for a large design, whose region keeps its own rule.
    bool region_along_pads = true;
    // Lifts every atom; only constraints lock units again.
    void clear_assignment();

    long long net_cost(int net) const;
    long long total_cost() const;
};

} // namespace HOST
