// The registry of test devices (see dev_test_device.h). Entries are never
// moved, so the part definitions the built dies point at stay valid for
// the process; a refused registration removes its device and its entry.
#include "dev/dev_test_device.h"

#include <cctype>
#include <deque>
#include <memory>
#include <mutex>

#include "dev_device.h"
#include "dygr/dygr_host.h"
#include "msg_internal_error.h"

namespace HOST {

namespace {

// Numbers from here up belong to test devices; dev_find_test_part turns away anything lower before
// it takes the lock.
constexpr int k_first_test_part = 9001;
// Both bounds are inclusive and count the IO ring, so the smallest grid, 4x4, keeps a 2x2
// interior.
constexpr int k_min_grid = 4, k_max_grid = 256;
// Counts the prefix too: with the five characters of TEST_, 27 remain for the rest of the name.
constexpr std::size_t k_max_name = 32;

// `def` holds raw pointers into `desc` (name, columns, test), so an entry must stay at one address
// and its `desc` must not change once `def` is filled.
struct ENTRY {
    DEV_TEST_DEVICE_DESC desc;
    DEV_PART_DEF def;
};

// `lock` guards both the entries and the counter. Each entry sits behind a unique_ptr, so adding
// or erasing another one leaves its address alone.
struct REGISTRY {
    std::mutex lock;
    std::deque<std::unique_ptr<ENTRY>> entries;
    int next_part = k_first_test_part;
};

// The function-local static is built on first use, under the language's thread-safe
// initialisation, so it does not depend on the start-up order of other globals.
REGISTRY& registry()
{
    static REGISTRY r;
    return r;
}

std::string upper(const std::string& s)
{
    std::string r = s;
    // The cast to unsigned char is needed because toupper is undefined for a negative char value.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// The description as it is kept: name and column letters in upper case. Empty
// `error` when the description is sound.
DEV_TEST_DEVICE_DESC normalised(const DEV_TEST_DEVICE_DESC& in, std::string& error)
{
    // Checks run from basic to derived: the family and grid must hold before columns, areas and
    // wires are tested against them. The first failure sets `error` and ends the work, so the
    // returned copy is usable only while `error` is empty.
    DEV_TEST_DEVICE_DESC s = in;
    s.name = upper(s.name);
    s.columns = upper(s.columns);
    const std::string prefix = DEV_TEST_DEVICE_PREFIX;
    const std::string who = "test device '" + in.name + "'";
    // A name shorter than the prefix fails the compare, and the bare prefix fails the size test.
    if (s.name.compare(0, prefix.size(), prefix) != 0 || s.name.size() == prefix.size() || s.name.size() > k_max_name) {
        error = who + ": the name must be " + prefix + " followed by at most " + std::to_string(k_max_name - prefix.size()) +
                " letters, digits or '_'";
        return s;
    }
    for (char c : s.name)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_') {
            error = who + ": the name holds '" + std::string(1, c) + "'; only letters, digits and '_' are allowed";
            return s;
        }
    if (!dev_find_family(s.family)) {
        error = who + ": family " + std::to_string(static_cast<int>(s.family)) + " does not exist";
        return s;
    }
    if (s.nx < k_min_grid || s.ny < k_min_grid || s.nx > k_max_grid || s.ny > k_max_grid) {
        error = who + ": a grid of " + std::to_string(s.nx) + "x" + std::to_string(s.ny) + " is outside " +
                std::to_string(k_min_grid) + "x" + std::to_string(k_min_grid) + " to " + std::to_string(k_max_grid) + "x" +
                std::to_string(k_max_grid);
        return s;
    }
    if (!s.columns.empty()) {
        // One letter per interior column: nx = 8 needs exactly six, the first standing for x = 1.
        if (static_cast<int>(s.columns.size()) != s.nx - 2) {
            error = who + ": " + std::to_string(s.columns.size()) + " column letters for " + std::to_string(s.nx - 2) +
                    " interior columns";
            return s;
        }
        for (char c : s.columns)
            if (c != 'L' && c != 'M' && c != 'D' && c != 'R') {
                error = who + ": column letter '" + std::string(1, c) + "' is none of L (LAB), M (MLAB), D (DSP), R (RAM)";
                return s;
            }
    }
    for (const DEV_TEST_DEVICE_DESC::AREA& a : s.empty_areas) {
        const std::string area = "empty area (" + std::to_string(a.x0) + ", " + std::to_string(a.y0) + ") to (" +
                                 std::to_string(a.x1) + ", " + std::to_string(a.y1) + ")";
        // Corners are inclusive and must be ordered. On an 8x8 grid the interior runs from 1 to 6,
        // so an area reaching x = 7 is refused.
        if (a.x0 > a.x1 || a.y0 > a.y1 || a.x0 < 1 || a.y0 < 1 || a.x1 > s.nx - 2 || a.y1 > s.ny - 2) {
            error = who + ": " + area + " is not a rectangle inside the IO ring";
            return s;
        }
        // Multi-row blocks would be cut in two: only logic columns.
        DEV_PART_DEF d{};
        // A partial part definition, just enough to ask for column kinds before the real one
        // exists. `columns` borrows from `s`, which outlives it.
        d.family = s.family;
        d.nx = s.nx;
        d.columns = s.columns.empty() ? nullptr : s.columns.c_str();
        // With columns LMLDLR, an area over x = 3 passes (L), while one over x = 3 to 4 is refused
        // at x = 4 (D).
        for (int x = a.x0; x <= a.x1; ++x) {
            const DEV_COLUMN_KIND k = dev_column_kind(d, x);
            if (k != COL_LAB && k != COL_MLAB) {
                error = who + ": " + area + " covers column " + std::to_string(x) + ", which is no LAB or MLAB column";
                return s;
            }
        }
    }
    // Wires come after the areas because an end tile inside an empty area has no pins to connect
    // to.
    for (const DEV_TEST_DEVICE_DESC::TEST_WIRE& w : s.test_wires) {
        const std::string wire = "test wire at (" + std::to_string(w.x) + ", " + std::to_string(w.y) + ")";
        const int length = dev_test_wire_length(w.element);
        if (length == 0) {
            error = who + ": " + wire + " is of element kind " + std::to_string(static_cast<int>(w.element)) +
                    ", which is neither H2 nor H6";
            return s;
        }
        if (w.fanouts < 1 || w.fanouts > 8) {
            error = who + ": " + wire + " has " + std::to_string(w.fanouts) + " fanouts (1 to 8)";
            return s;
        }
        DEV_PART_DEF d{};
        d.family = s.family;
        d.nx = s.nx;
        d.columns = s.columns.empty() ? nullptr : s.columns.c_str();
        // True for an interior LAB or MLAB tile outside the empty areas. The bounds test comes
        // first, so the column kind is asked only for interior columns.
        auto logic_tile = [&](int x, int y) {
            if (x < 1 || y < 1 || x > s.nx - 2 || y > s.ny - 2) return false;
            const DEV_COLUMN_KIND k = dev_column_kind(d, x);
            if (k != COL_LAB && k != COL_MLAB) return false;
            for (const DEV_TEST_DEVICE_DESC::AREA& a : s.empty_areas)
                if (a.contains(x, y)) return false;
            return true;
        };
        // Only the two ends are tested; tiles in between may be of another kind. An H6 from x = 1
        // ends at x = 7, so it needs nx of at least 9, while an H2 from there ends at x = 3.
        if (!logic_tile(w.x, w.y) || !logic_tile(w.x + length, w.y)) {
            error = who + ": " + wire + " does not run from a LAB or MLAB tile to another " + std::to_string(length) +
                    " tiles to its right";
            return s;
        }
    }
    // The sides are a bit mask, so a value above 15 has a bit that names no side; 0 passes and
    // means no IO sides. The chain reports just the first value out of range.
    if (s.io_sides > DEV_IO_ALL_SIDES) error = who + ": IO sides " + std::to_string(s.io_sides) + " name sides that do not exist";
    else if (s.ram_sites < 1 || s.ram_sites > 4) error = who + ": " + std::to_string(s.ram_sites) + " RAM sites per block (1 to 4)";
    else if (s.dsp_height < 1 || s.dsp_height > 8) error = who + ": DSP blocks of " + std::to_string(s.dsp_height) + " rows (1 to 8)";
    else if (s.speed_grade != 6 && s.speed_grade != 12) error = who + ": speed grade " + std::to_string(s.speed_grade) + " (6 or 12)";
    else if (s.size < DEV_SIZE_SMALL || s.size > DEV_SIZE_LARGE) error = who + ": size class " + std::to_string(s.size) + " does not exist";
    return s;
}

// The caller must hold the registry's lock. The returned pointer stays usable after the lock is
// released, until remove_entry erases that entry.
const ENTRY* find_locked(REGISTRY& r, DEV_PART_ENUM part)
{
    for (const auto& e : r.entries)
        if (e->def.part == part) return e.get();
    return nullptr;
}

// Destroys the entry along with its definition and description, so nothing may still point at
// them. An unknown part is ignored.
void remove_entry(DEV_PART_ENUM part)
{
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
        if ((*it)->def.part == part) {
            r.entries.erase(it);
            return;
        }
}

} // namespace

// Registration uses this to tell a repeat from a conflict, so a new field of the description must
// be added here, or two differing devices would pass as one. Vectors compare in order: the same
// areas listed in another order count as different.
bool DEV_TEST_DEVICE_DESC::operator==(const DEV_TEST_DEVICE_DESC& o) const
{
    return name == o.name && family == o.family && nx == o.nx && ny == o.ny && columns == o.columns && io_sides == o.io_sides &&
           corner_plls == o.corner_plls && ram_sites == o.ram_sites && dsp_height == o.dsp_height && speed_grade == o.speed_grade && size == o.size &&
           family_traits == o.family_traits && part_traits == o.part_traits && device_traits == o.device_traits &&
           device_bools == o.device_bools && device_ints == o.device_ints && element_data == o.element_data &&
           empty_areas == o.empty_areas && test_wires == o.test_wires;
}

// Works in two stages: the entry is stored under the lock, then the device is built and checked
// without it. A failure in the second stage undoes the first, and `part` is DEV_PART_GENERIC after
// every refusal.
bool dev_register_test_device(const DEV_TEST_DEVICE_DESC& in, DEV_PART_ENUM& part, std::string& error)
{
    error.clear();
    part = DEV_PART_GENERIC;
    const DEV_TEST_DEVICE_DESC desc = normalised(in, error);
    if (!error.empty()) return false;
    const std::string who = "test device " + desc.name;
    {
        // The lock ends with this block. The mutex is not recursive, so a lookup through
        // dev_find_test_part during the build below would deadlock if it were still held.
        REGISTRY& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        for (const auto& e : r.entries)
            if (e->desc.name == desc.name) {
                // Both sides are normalised, so "test_tiny" with columns "lmldlr" matches an
                // earlier "TEST_TINY" with "LMLDLR" and gets the same part back without a rebuild.
                if (e->desc != desc) {
                    error = who + " is registered already, with another description";
                    return false;
                }
                part = e->def.part;
                return true;
            }
        auto e = std::make_unique<ENTRY>();
        e->desc = desc;
        DEV_PART_DEF& d = e->def;
        // The counter never goes back, so the number of a refused device is not handed out again.
        d.part = static_cast<DEV_PART_ENUM>(r.next_part++);
        // Pointers are taken from the entry's own copy, not from the local `desc`, which dies when
        // this function returns.
        d.name = e->desc.name.c_str();
        d.family = desc.family;
        d.size = desc.size;
        d.nx = desc.nx;
        d.ny = desc.ny;
        d.speed_grade = desc.speed_grade;
        d.columns = e->desc.columns.empty() ? nullptr : e->desc.columns.c_str();
        d.io_sides = desc.io_sides;
        d.corner_plls = desc.corner_plls;
        d.ram_sites = desc.ram_sites;
        d.dsp_height = desc.dsp_height;
        d.test = &e->desc;
        part = d.part;
        // Moves only the unique_ptr; the entry stays where it is, so the pointers set above remain
        // valid.
        r.entries.push_back(std::move(e));
    }
    // The order matters: a built die keeps a pointer to the entry's definition, so the device is
    // dropped before the entry is destroyed. `part` is reset last because both calls need it.
    auto refuse = [&](const std::string& why) {
        dev_forget_device(part);
        remove_entry(part);
        part = DEV_PART_GENERIC;
        error = who + ": " + why;
        return false;
    };
    const DEV_DEVICE* device = DMGR_UTILITY::get_device(part);
    if (!device) return refuse("the device cannot be built");
    // This can be checked only now, since the element kinds are known once the die is built.
    // dev_apply_test_device_data skips a missing kind silently, and here that skip becomes a
    // refusal.
    for (const DEV_TEST_DEVICE_DESC::ELEMENT_DATUM& datum : desc.element_data)
        if (!device->get_basic_info()->get_element_by_enum(datum.element))
            return refuse("element kind " + std::to_string(static_cast<int>(datum.element)) +
                          " of its element data does not exist on the device");
    const std::vector<std::string> failures = dygr_check_device(*device, 5);
    if (!failures.empty()) {
        std::string why = "the device fails its self-check:";
        for (const std::string& f : failures) why += "\n  " + f;
        return refuse(why);
    }
    return true;
}

DEV_PART_ENUM dev_test_device(const DEV_TEST_DEVICE_DESC& desc)
{
    DEV_PART_ENUM part = DEV_PART_GENERIC;
    std::string error;
    if (!dev_register_test_device(desc, part, error)) INTERNAL_FAIL(error.c_str(), "HOST");
    return part;
}

bool dev_is_test_device_name(const char* name)
{
    const std::string prefix = DEV_TEST_DEVICE_PREFIX;
    // Null gives false, and so does a name shorter than the prefix. The bare prefix gives true,
    // although it can never be registered.
    return name && upper(name).compare(0, prefix.size(), prefix) == 0;
}

const DEV_PART_DEF* dev_find_test_part(DEV_PART_ENUM part)
{
    if (static_cast<int>(part) < k_first_test_part) return nullptr;
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const ENTRY* e = find_locked(r, part);
    return e ? &e->def : nullptr;
}

// Stored names are in upper case and the comparison is exact, so the caller must convert the name
// first.
DEV_PART_ENUM dev_find_test_part_by_name(const std::string& upper_name)
{
    if (!dev_is_test_device_name(upper_name.c_str())) return DEV_PART_GENERIC;
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const auto& e : r.entries)
        if (e->desc.name == upper_name) return e->def.part;
    return DEV_PART_GENERIC;
}

int dev_test_wire_length(DEV_ELEMENT_ENUM element)
{
    // The 0 doubles as the "not a test wire" answer that the description check relies on.
    return element == DEV_ELEMENT_H2 ? 2 : element == DEV_ELEMENT_H6 ? 6 : 0;
}

bool dev_in_empty_area(const DEV_PART_DEF& part, int x, int y)
{
    // A listed part has no description, so it leaves here before any area is looked at.
    if (!part.test) return false;
    for (const DEV_TEST_DEVICE_DESC::AREA& a : part.test->empty_areas)
        if (a.contains(x, y)) return true;
    return false;
}

void dev_apply_test_device_data(const DEV_TEST_DEVICE_DESC& desc, DEV_BASIC_INFO& basic)
{
    for (const auto& b : desc.device_bools) basic.set_bool_data(b.first, b.second);
    for (const auto& i : desc.device_ints) basic.set_int_data(i.first, i.second);
    // add_element also creates descriptions while a die is built, so the guard keeps a datum from
    // bringing a kind into being that the device lacks, which would hide it from the check at
    // registration.
    for (const DEV_TEST_DEVICE_DESC::ELEMENT_DATUM& d : desc.element_data)
        if (basic.get_element_by_enum(d.element)) basic.add_element(d.element).set_int_data(d.index, d.value);
}

} // namespace HOST
