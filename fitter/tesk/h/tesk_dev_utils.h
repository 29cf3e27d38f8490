#pragma once
// TESK_UTILS: how the inspection commands describe routing elements and
// placement blocks. Every operation is static and only reads the host's
// die; report lines go to standard output through tesk_print_line.
//
// Start with getGidDetails (one line about a routing GID) and
// printBlockInfo (a block and its sub-blocks). Below them: the best-delay
// search (TESK_OPTDLY), the delay-estimation model's wrapper
// (TESK_DEM_WRAPPER) and the comparison of the two (TESK_DLY_COMP).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "dev_enums.h"
#include "dsym_dev_element_enum_sys.h"
#include "pti_dem.h"

class DYGR_DIE_INFO;
class DYGR_PLACE_BLOCK;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_ELEMENT;
class DYGR_ROUTE_INFO;

class TESK_UTILS {
public:
    // "LEFT", "RIGHT", "UP", "DOWN"; "NODIR" for any other value.
    static const char* getDirString(DEV_DIRECTION_ENUM direction);
    // The grid point of the multiplexer that drives the element: its own
    // point, moved by its length for LEFT (x) and DOWN (y) wires, whose
    // driver sits at their high end. The element must exist.
    static void getMuxLoc(const DYGR_ROUTE_ELEMENT* element, int& x, int& y);
    // The GID's name, then for an element: " L<length> <direction> (<mux
    // x>,<mux y>) <kind> ", " <port>" for a block port, and " TePi <clock
    // mux GID>" or " NoTePi".
    static std::string getGidDetails(const DYGR_ROUTE_INFO* info, uint32_t gid);
    // "RtElem <gid> " and the details, as one line.
    static void printNodeInfo(const DYGR_ROUTE_INFO* info, uint32_t gid);
    // Whether the element is an output and whether it is a top-level port;
    // both false without an element.
    static void getIsTlpAndOut(const DYGR_ROUTE_INFO* info, uint32_t gid, bool& is_out, bool& is_tlp);
    // The top-level port's name, or "NULL".
    static std::string getTlpname(const DYGR_ROUTE_INFO* info, uint32_t gid);
    // The block (null: "NULL BLK") with its sub-blocks, or for a site the
    // block it belongs to and its entry among the sub-blocks.
    static void printBlockInfo(const DYGR_PLACE_INFO* place, const DYGR_PLACE_BLOCK* block);
    // Every routing GID whose element stands at (x, y), by its own point
    // or with use_mux_loc by its mux point, in the die's GID order. A full
    // scan of the die's routing elements.
    static std::vector<uint32_t> getNodesAtLoc(const DYGR_ROUTE_INFO* info, int x, int y, bool use_mux_loc);
};

// ---- best-delay path search and connectivity trees ---------------------------
//
// TESK_OPTDLY searches the route graph best-first from one routing element
// inside a window of the grid and stops each branch at the block input
// pins (the route information's stop test): those are the end points the
// search hands out, in order of delay. The visited table keeps the best
// path tree of the last search, which getPath and xlatePath read.
//
// Costs come from the routing annotator (maximum rise and fall, seconds);
// in NTD mode (built without an annotator) each step costs the fanout's
// wire length plus one. The annotator is still created at the first
// delay the begin record or a translated path needs (startDly, toDly).
//
// One process-wide object (TESK_OPTDLY_INST), built with the first
// caller's mode; every use first re-binds it when the current die, its
// route information or element count changed since the last use.

class PTI_ROUTING_ANNOTATOR;

class TESK_OPTDLY {
public:
    struct Dly {
        float first = 0, second = 0;
    };
    // One search record: the accumulated delay, the element index (bit 31
    // clear) and the parent's GID (bit 31 set; DEV_ILLEGAL_GLOBAL_ID for
    // the begin record).
    struct Data {
        Dly dly;
        uint32_t index = 0;
        uint32_t parent = 0;
    };
    // a ranks below b when its larger delay is greater.
    struct DataCmp {
        static float key(const Data* d) { return d->dly.first > d->dly.second ? d->dly.first : d->dly.second; }
        bool operator()(const Data* a, const Data* b) const { return key(a) > key(b); }
    };
    // The queue: a binary heap in an array whose tie order is part of the
    // command's output, so its sift rules are fixed here. push sifts up
    // while the parent's key is strictly greater; pop walks the hole from
    // the root to a leaf through the child with the smaller key (the right
    // one on equal keys), puts the last entry there and sifts it up. An
    // entry is a record's key (DataCmp::key) and the record's number.
    class Queue {
    public:
        bool empty() const { return m_heap.empty(); }
        std::size_t size() const { return m_heap.size(); }
        void clear() { m_heap.clear(); }
        void push(float key, uint32_t record);
        uint32_t pop();

    private:
        struct ENTRY {
            float key;
            uint32_t record;
        };
        void sift_up(std::size_t i, ENTRY e);
        std::vector<ENTRY> m_heap;
    };
    using Path = std::vector<std::pair<Dly, uint32_t>>;   // end element first, begin element last

    explicit TESK_OPTDLY(bool ntd);
    ~TESK_OPTDLY();
    TESK_OPTDLY(const TESK_OPTDLY&) = delete;
    TESK_OPTDLY& operator=(const TESK_OPTDLY&) = delete;

    // Re-takes the current die when it is not the one held; true when it changed.
    bool rebind();

    void start(uint32_t begid, int wx, int wy);
    bool getNext(Dly& dly, uint32_t& id);
    bool getPath(uint32_t endid, Path& path) const;
    bool xlatePath(uint32_t endid, int dx, int dy, Path& path);
    void printPath(const Path& path) const;
    bool p2p(uint32_t begid, uint32_t endid, Dly& dly);
    bool printDnConnectivity(uint32_t id, unsigned levels, bool delay) const;
    bool printUpConnectivity(uint32_t id, unsigned levels, bool delay) const;
    bool inBox(const DYGR_ROUTE_ELEMENT* element) const;
    Dly toDly(uint32_t from, uint32_t to, uint32_t pred);
    Dly startDly(uint32_t id);

    bool isNtd() const { return m_ntd; }
    const DYGR_ROUTE_INFO* routeInfo() const { return m_route; }
    // Window bounds of the last start (inclusive).
    int xMin() const { return m_x_min; }
    int xMax() const { return m_x_max; }
    int yMin() const { return m_y_min; }
    int yMax() const { return m_y_max; }

    // "[first,second] " in the stream's default format.
    static std::string dlyText(const Dly& d);
    // A delay in seconds as whole picoseconds; the annotator's no-delay
    // value gives -2147483647, values beyond the 32-bit range the range's ends.
    static int32_t ps(float seconds);

private:
    // A visited entry: 0 when empty, else the record's number plus one,
    // with bit 31 set once the element is settled.
    struct Visit {
        uint32_t word = 0;
        bool empty() const { return word == 0; }
        bool settled() const { return (word >> 31) != 0; }
        uint32_t record() const { return (word & 0x7FFFFFFFu) - 1; }
        static Visit of(uint32_t record, bool settled) { return Visit{(record + 1) | (settled ? 0x80000000u : 0u)}; }
    };
    // Records by number: block n / BLOCK, entry n % BLOCK.
    Data* record(uint32_t n) const { return &m_blocks[n / BLOCK][n % BLOCK]; }
    uint32_t takeRecord();
    void clearSearch();
    void buildAnnotator();
    bool printConnectivity(uint32_t id, unsigned levels, bool delay, bool uphill) const;

    // Record pool: blocks of BLOCK records, the block in use and its used
    // count, and the records the search gave back. A new search reuses the
    // blocks of the last one.
    static constexpr std::size_t BLOCK = 2048;
    std::vector<Data*> m_blocks;
    std::size_t m_block = 0;
    std::size_t m_used = BLOCK;
    std::vector<uint32_t> m_free;
    // One entry per routing element of the die; m_touched lists the
    // entries the last search filled, so clearing costs what it used.
    std::vector<Visit> m_visited;
    std::vector<uint32_t> m_touched;
    uint32_t m_begid = DEV_ILLEGAL_GLOBAL_ID;
    int m_wx = 0, m_wy = 0;
    int m_x_min = 0, m_x_max = -1, m_y_min = 0, m_y_max = -1;
    const DYGR_DIE_INFO* m_die = nullptr;
    const DYGR_PLACE_INFO* m_place = nullptr;
    const DYGR_ROUTE_INFO* m_route = nullptr;
    uint32_t m_num_elements = 0;
    PTI_ROUTING_ANNOTATOR* m_annotator = nullptr;
    bool m_ntd;
    Queue m_queue;
};

// The process's search object, built at the first call with that call's
// mode (later flags are ignored) and re-bound to the current die.
TESK_OPTDLY& TESK_OPTDLY_INST(bool ntd);

// ---- delay-estimate checks ---------------------------------------------------
//
// TESK_DEM_WRAPPER holds the compile's atom netlist and the host's delay
// estimation model, finds input terminals by name and asks for estimates.
// One process-wide object (TESK_DEM_WRAPPER_INST), re-bound to the current
// netlist and device at each use.

class CDB_ATOM_NETLIST;

class TESK_DEM_WRAPPER {
public:
    using IC_DELAY = PTI_DEM::IC_DELAY;
    TESK_DEM_WRAPPER();
    // Re-takes the netlist and model when the compile's netlist or the
    // device changed; true when it did.
    bool rebind();
    bool getEstDly(IC_DELAY& ic, CDB_ATOM_ITERM* iterm, int sx, int sy, int sz, int dx, int dy, int dz, bool debug);
    void setP2p();
    void clrP2p();
    // The first input term named `port` of an atom whose full name is
    // `atom`, in netlist order. Port names match in any letter case (the
    // host's port names are lower case).
    CDB_ATOM_ITERM* getIterm(const std::string& atom, const std::string& port) const;
    void dbgDumpAtoms() const;

private:
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    PTI_DEM* m_dem = nullptr;
    const void* m_device = nullptr;
};

TESK_DEM_WRAPPER& TESK_DEM_WRAPPER_INST();

// One delay comparison (fit_rpt_dem_cmp): for every logic block of a
// rectangle and each of its top outputs, the searched delay to each logic
// block input within the window against the model's estimate, as a
// histogram of 100 * estimate / searched delay in 201 bins.
class TESK_DLY_COMP {
public:
    static constexpr int NUM_BINS = 201;
    TESK_DLY_COMP();
    // False when a reference terminal is missing (its error line printed).
    bool ready() const { return m_ready; }
    const DYGR_PLACE_BLOCK* getCompBlk(unsigned x, unsigned y, uint32_t& id) const;
    void getCompBlkOuts(unsigned x, unsigned y, std::vector<uint32_t>& outs) const;
    int getLaboutZ(const DYGR_ROUTE_ELEMENT* element) const;
    CDB_ATOM_ITERM* findMatchingIterm(const DYGR_ROUTE_ELEMENT* element, unsigned& z) const;
    bool ignInp(const DYGR_ROUTE_ELEMENT* element, unsigned& n) const;
    void compareDem(unsigned x1, unsigned x2, unsigned y1, unsigned y2, int wx, int wy, bool debug);
    const std::vector<unsigned>& bins() const { return m_bins; }

private:
    const DYGR_PLACE_INFO* m_place = nullptr;
    const DYGR_ROUTE_INFO* m_route = nullptr;
    TESK_OPTDLY* m_optdly = nullptr;
    TESK_DEM_WRAPPER* m_dem = nullptr;
    DEV_ELEMENT_ENUM m_lab = DEV_ELEMENT_INVALID;
    std::vector<CDB_ATOM_ITERM*> m_terms;   // DATAA .. DATAF of the reference atom
    bool m_ready = false;
    std::vector<unsigned> m_bins;
};

// Every routing element of a wire type named as fit_debug names them ("h4",
// "labre", ...; any letter case), one line each; with detail, then the
// annotator's delay of every (fanin, fanout) hop through it. A name
// outside the table lists nothing.
void get_rtgid_details(const DYGR_ROUTE_INFO* route, const PTI_ROUTING_ANNOTATOR* annotator, const std::string& wire_type,
                       bool detail);
