#pragma once
// Test devices: parts of any grid, built by the same generator as the
// listed parts (so their placement elements, route graph, delays and
// self-check are real), for tests whose case needs a particular shape: an
// 8x8 die, a given order of DSP and RAM columns, a part with device data
// or traits set as the case needs, a RAM block with two sites at one grid
// point.
//
// How a test uses one:
//
//   HOST::DEV_TEST_DEVICE_DESC s;
//   s.name = "TEST_TINY";            // the reserved prefix TEST_ is required
//   s.family = DEV_FAMILY_GORSEL;
//   s.nx = s.ny = 8;                 // the grid, IO ring included
//   s.columns = "LMLDLR";            // x = 1..6: LAB, MLAB, LAB, DSP, LAB, RAM
//   s.device_bools = {{DEV_BOOL_NEW_IO_TIMING_NODES, true}, {DEV_BOOL_PIN_TO_CORE_CHAINS, true}};
//   s.empty_areas = {{3, 3, 3, 4}};  // tiles (3, 3) and (3, 4) hold no block
//   const DEV_PART_ENUM part = HOST::dev_test_device(s);
//
//   HOST::FITCC_TEST_ENV t(part, build);          // a fitter environment on it, or
//   DMGR_UTILITY::create_device(part);            // make it the current device
//
// Registration builds the device at once and runs the device self-check
// (dygr_check_device) on it; a description that is not sound, or a device that
// fails its self-check, is refused with the reason and leaves nothing
// registered. From then on, for the rest of the process, the part is a
// part like the listed ones: its name resolves wherever a part is named
// (dstr_get_dev_part_enum_by_string, design files, snapshots, reports),
// DEV_PART_MANAGER answers for it, and DMGR_UTILITY builds it once. It is
// never listed (--list-parts, DEV_PART_MANAGER::get_parts,
// get_parts_of), and it exists only in the process that registered it:
// orvane_fit run by a test refuses the name.
//
// Traits: a part trait or device trait set in the description is the part's
// answer; a family trait set in the description is the answer while this device
// is the current device and the query names its family (the device
// stands for a variant of its family). Device data (booleans, integers)
// and element-description data set in the description replace what the family
// gives the device. Fault injection by name still flips every answer.
#include <map>
#include <string>
#include <vector>
#include "dev/dev_parts.h"

namespace HOST {

inline constexpr const char* DEV_TEST_DEVICE_PREFIX = "TEST_";

struct DEV_TEST_DEVICE_DESC {
    // Upper-case letters, digits and '_' after the prefix; looked up
    // ignoring case, like every part name.
    std::string name;
    DEV_FAMILY_ENUM family = DEV_FAMILY_VINTREL;
    int nx = 8, ny = 8;               // 4 to 256 each, IO ring included
    // Interior columns x = 1 .. nx - 2, one letter each: L (LAB), M (MLAB),
    // D (DSP, blocks of dsp_height rows), R (RAM, blocks of
    // DEV_RAM_HEIGHT rows). Empty: the family's repeating pattern.
    std::string columns;
    unsigned io_sides = DEV_IO_ALL_SIDES;   // DEV_IO_SIDES; pads of the left side (else the first present) drive the global clocks
    bool corner_plls = true;
    int ram_sites = 1;                // 1 to 4 RAM sites per RAM block, all at its grid point
    // Rows of a DSP block, 1 to 8; a block keeps a row of DSP pins per row,
    // so a lower block has fewer pins than a multiply block's ports.
    int dsp_height = DEV_DSP_HEIGHT;
    int speed_grade = 6;              // 6 or 12
    DEV_SIZE_CLASS size = DEV_SIZE_SMALL;

    std::map<int, bool> family_traits;   // DEV_FAMILY_TRAIT_ENUM -> answer
    std::map<int, bool> part_traits;     // DEV_PART_TRAIT_ENUM -> answer
    std::map<int, bool> device_traits;   // DEV_DEVICE_TRAIT_ENUM -> answer
    std::map<int, bool> device_bools;    // DEV_BASIC_INFO_BOOL_DATA_ENUM -> value
    std::map<int, int> device_ints;      // DEV_BASIC_INFO_INT_DATA_ENUM -> value
    struct ELEMENT_DATUM {
        DEV_ELEMENT_ENUM element;        // a kind the device has
        int index;                       // DEV_ELEMENT_DESC_INT_DATA_ENUM
        int value;
        bool operator==(const ELEMENT_DATUM& o) const { return element == o.element && index == o.index && value == o.value; }
    };
    std::vector<ELEMENT_DATUM> element_data;
    // Interior rectangles left without blocks, as under a hard block that
    // the fabric routes over: their tiles hold no block and no pin, and
    // wires still pass them. Corners inclusive, inside the IO ring, over
    // LAB and MLAB columns only.
    struct AREA {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
        bool operator==(const AREA& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    };
    std::vector<AREA> empty_areas;
    // Wires of the named kinds the fabric does not build (H2 and H6,
    // rightwards over two and six tiles), added one by one: from the LAB or
    // MLAB tile (x, y) to the LAB or MLAB tile the kind's length to its
    // right, driven by the LAB outputs of its start tile and driving the
    // first `fanouts` (1 to 8) of a spread of its end tile's LAB inputs.
    // Their delay is the host's wire delay of their length, and each further
    // sink of a wire is reached a step (10 ps before scaling) later, as the
    // sinks lie along the end tile's input multiplexers: a wire's slowest
    // sink is its last. They take part in no fabric turn, so a design is
    // routed over them only from a LAB output.
    struct TEST_WIRE {
        DEV_ELEMENT_ENUM element = DEV_ELEMENT_H2;
        int x = 1, y = 1;
        int fanouts = 1;
        bool operator==(const TEST_WIRE& o) const { return element == o.element && x == o.x && y == o.y && fanouts == o.fanouts; }
    };
    std::vector<TEST_WIRE> test_wires;

    bool operator==(const DEV_TEST_DEVICE_DESC& o) const;
    bool operator!=(const DEV_TEST_DEVICE_DESC& o) const { return !(*this == o); }
};

// Registers the test device `desc` describes, builds it and self-checks it.
// Registering a name again with the same description gives the same part;
// with another description it is refused. On refusal: false, `error` says why,
// and nothing is registered.
bool dev_register_test_device(const DEV_TEST_DEVICE_DESC& desc, DEV_PART_ENUM& part, std::string& error);

// The same for a test's one-liner: a refusal is an internal error with
// the reason as its text.
DEV_PART_ENUM dev_test_device(const DEV_TEST_DEVICE_DESC& desc);

// Whether a name carries the test-device prefix (ignoring case), whether
// or not such a device is registered in this process.
bool dev_is_test_device_name(const char* name);

// Host-internal: the description's device data put onto a device as it is built
// (dev_device.cpp), and the removal of a refused device.
void dev_apply_test_device_data(const DEV_TEST_DEVICE_DESC& desc, DEV_BASIC_INFO& basic);
void dev_forget_device(DEV_PART_ENUM part);

// The length of a test wire's kind (2 for H2, 6 for H6), 0 for another kind.
int dev_test_wire_length(DEV_ELEMENT_ENUM element);

// The registered test device of a part, or null.
const DEV_PART_DEF* dev_find_test_part(DEV_PART_ENUM part);
// The registered test device of a name (ignoring case), or DEV_PART_GENERIC.
DEV_PART_ENUM dev_find_test_part_by_name(const std::string& upper_name);

} // namespace HOST
