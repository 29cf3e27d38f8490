#pragma once
// The stand-in's part table: every part of every family with its grid
// size, column pattern and speed grade. Devices are built from it
// (host/dygr), the part listing and the part manager read it.
//
// Start here: dev_part_table() lists the parts; dev_find_part() finds one
// (a listed part or a test device, dev_test_device.h).
#include <string>
#include <vector>
#include "dev_device.h"

namespace HOST {

// Column kinds of the grid's interior.
enum DEV_COLUMN_KIND : unsigned char { COL_IO = 0, COL_LAB, COL_MLAB, COL_DSP, COL_RAM };

// Sides of the grid's edge that carry IO pads (the IO ring).
enum DEV_IO_SIDES : unsigned {
    DEV_IO_LEFT = 1,
    DEV_IO_BOTTOM = 2,
    DEV_IO_RIGHT = 4,
    DEV_IO_TOP = 8,
    DEV_IO_ALL_SIDES = 15,
};

struct DEV_TEST_DEVICE_DESC;

struct DEV_PART_DEF {
    DEV_PART_ENUM part;
    const char* name;
    DEV_FAMILY_ENUM family;
    DEV_SIZE_CLASS size;
    int nx, ny;           // grid, IO ring included
    int speed_grade;
    // The listed parts keep the defaults below; test devices
    // (dev_test_device.h) choose them.
    // Interior column kinds, one letter per column x = 1 .. nx - 2 (L LAB,
    // M MLAB, D DSP, R RAM); null: the family's repeating pattern.
    const char* columns = nullptr;
    unsigned io_sides = DEV_IO_ALL_SIDES;   // edge tiles of the other sides are empty
    bool corner_plls = true;                // a PLL in each corner, or empty corners
    int ram_sites = 1;                      // RAM sites per RAM block, all at the block's grid point
    int dsp_height = 4;                     // rows of a DSP block (DEV_DSP_HEIGHT on a listed part)
    const DEV_TEST_DEVICE_DESC* test = nullptr;   // the description of a test device; null for a listed part
};

struct DEV_FAMILY_DEF {
    DEV_FAMILY_ENUM family;
    const char* name;
    // Interior columns repeat with this period; positions of the special columns.
    int period, mlab_at, dsp_at, ram_at;
    float delay_scale;
    bool tepi;            // pipeline-register sites on the routing
};

// The listed parts (never a test device).
const std::vector<DEV_PART_DEF>& dev_part_table();
const std::vector<DEV_FAMILY_DEF>& dev_family_table();
// A listed part or a test device registered in this process; null otherwise.
const DEV_PART_DEF* dev_find_part(DEV_PART_ENUM part);
const DEV_FAMILY_DEF* dev_find_family(DEV_FAMILY_ENUM family);

// The part of the current device, without a journal line (host-internal
// queries that depend on it); DEV_PART_GENERIC when there is none.
DEV_PART_ENUM dev_current_part();

// The column kind of column x of a part (IO ring at both ends).
DEV_COLUMN_KIND dev_column_kind(const DEV_PART_DEF& part, int x);
// Whether tile (x, y) lies in an area a test device leaves without blocks
// (DEV_TEST_DEVICE_DESC::empty_areas); never for a listed part.
bool dev_in_empty_area(const DEV_PART_DEF& part, int x, int y);

// Heights of the multi-row blocks.
inline constexpr int DEV_DSP_HEIGHT = 4;
inline constexpr int DEV_RAM_HEIGHT = 2;
// The bits of one RAM site: the stand-in's integer datum of the RAM
// element (DEV_ELEMENT_RAM) that says so, and its value.
inline constexpr int DEV_ELEMENT_INT_RAM_BITS = 41;
inline constexpr int DEV_RAM_SITE_BITS = 512 * 32;

// Capacities of a part by element kind, counted from its grid.
struct DEV_PART_CAPACITY {
    int labs = 0, mlabs = 0, luts = 0, ffs = 0, dsps = 0, rams = 0, io_pads = 0, plls = 0, sectors = 0;
};
DEV_PART_CAPACITY dev_part_capacity(const DEV_PART_DEF& part);

// Sector grid of a part: sectors_x by sectors_y sectors of equal size.
void dev_sector_grid(const DEV_PART_DEF& part, int& sectors_x, int& sectors_y, int& width, int& height);

} // namespace HOST
