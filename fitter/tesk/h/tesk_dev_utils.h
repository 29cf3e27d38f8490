#pragma once
// TESK_UTILS: how the inspection commands describe routing elements and
// placement blocks. Every operation is static and only reads the host's
// die; report lines go to standard output through tesk_print_line.
//
// Start with getGidDetails (one line about a routing GID) and
// printBlockInfo (a block and its sub-blocks).
#include <cstdint>
#include <string>
#include <vector>
#include "dev_enums.h"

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
