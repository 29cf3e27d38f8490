// The part and family tables, the family and part managers and the names
// of parts, families and other device codes.
#include "dev/dev_parts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "dev/dev_test_device.h"
#include "gen/host_journal.h"

namespace HOST {

const std::vector<DEV_FAMILY_DEF>& dev_family_table()
{
    // period, mlab, dsp, ram positions within the period; delay scale; tepi
    static const std::vector<DEV_FAMILY_DEF> t = {
        {DEV_FAMILY_VINTREL, "vintrel", 13, 4, 7, 10, 1.00f, false},
        {DEV_FAMILY_SELVANECREST, "selvanecrest", 12, 3, 6, 9, 1.10f, false},
        {DEV_FAMILY_GORSEL, "gorsel", 13, 4, 7, 10, 0.80f, true},
        {DEV_FAMILY_VINTREL_II, "vintrel2", 13, 2, 6, 10, 0.90f, false},
    };
    return t;
}

const std::vector<DEV_PART_DEF>& dev_part_table()
{
    // Interior rows are a multiple of the DSP height so DSP columns fill up.
    static const std::vector<DEV_PART_DEF> t = {
        {static_cast<DEV_PART_ENUM>(151), "VN1S", DEV_FAMILY_VINTREL, DEV_SIZE_SMALL, 16, 14, 6},
        {static_cast<DEV_PART_ENUM>(152), "VN1M", DEV_FAMILY_VINTREL, DEV_SIZE_MEDIUM, 34, 26, 6},
        {static_cast<DEV_PART_ENUM>(153), "VN1L", DEV_FAMILY_VINTREL, DEV_SIZE_LARGE, 132, 106, 12},
        {static_cast<DEV_PART_ENUM>(281), "SC1S", DEV_FAMILY_SELVANECREST, DEV_SIZE_SMALL, 16, 14, 6},
        {static_cast<DEV_PART_ENUM>(282), "SC1M", DEV_FAMILY_SELVANECREST, DEV_SIZE_MEDIUM, 34, 26, 6},
        {static_cast<DEV_PART_ENUM>(283), "SC1L", DEV_FAMILY_SELVANECREST, DEV_SIZE_LARGE, 132, 106, 12},
        {static_cast<DEV_PART_ENUM>(481), "GS1S", DEV_FAMILY_GORSEL, DEV_SIZE_SMALL, 16, 14, 6},
        {static_cast<DEV_PART_ENUM>(482), "GS1M", DEV_FAMILY_GORSEL, DEV_SIZE_MEDIUM, 34, 26, 6},
        {static_cast<DEV_PART_ENUM>(483), "GS1L", DEV_FAMILY_GORSEL, DEV_SIZE_LARGE, 132, 106, 12},
        {static_cast<DEV_PART_ENUM>(501), "VN2S", DEV_FAMILY_VINTREL_II, DEV_SIZE_SMALL, 16, 14, 6},
        {static_cast<DEV_PART_ENUM>(502), "VN2M", DEV_FAMILY_VINTREL_II, DEV_SIZE_MEDIUM, 34, 26, 6},
        {static_cast<DEV_PART_ENUM>(503), "VN2L", DEV_FAMILY_VINTREL_II, DEV_SIZE_LARGE, 132, 106, 12},
    };
    return t;
}

const DEV_PART_DEF* dev_find_part(DEV_PART_ENUM part)
{
    for (const auto& p : dev_part_table())
        if (p.part == part) return &p;
    return dev_find_test_part(part);
}

const DEV_FAMILY_DEF* dev_find_family(DEV_FAMILY_ENUM family)
{
    for (const auto& f : dev_family_table())
        if (f.family == family) return &f;
    return nullptr;
}

DEV_COLUMN_KIND dev_column_kind(const DEV_PART_DEF& part, int x)
{
    if (x <= 0 || x >= part.nx - 1) return COL_IO;
    if (part.columns) {
        switch (part.columns[x - 1]) {
        case 'M': return COL_MLAB;
        case 'D': return COL_DSP;
        case 'R': return COL_RAM;
        default: return COL_LAB;
        }
    }
    const DEV_FAMILY_DEF* f = dev_find_family(part.family);
    const int i = (x - 1) % f->period;
    if (i == f->mlab_at) return COL_MLAB;
    if (i == f->dsp_at) return COL_DSP;
    if (i == f->ram_at) return COL_RAM;
    return COL_LAB;
}

void dev_sector_grid(const DEV_PART_DEF& part, int& sectors_x, int& sectors_y, int& width, int& height)
{
    sectors_x = std::max(1, part.nx / 16);
    sectors_y = std::max(1, part.ny / 13);
    width = (part.nx + sectors_x - 1) / sectors_x;
    height = (part.ny + sectors_y - 1) / sectors_y;
}

DEV_PART_CAPACITY dev_part_capacity(const DEV_PART_DEF& part)
{
    DEV_PART_CAPACITY c;
    const int rows = part.ny - 2;
    for (int x = 1; x < part.nx - 1; ++x) {
        int empty = 0;
        for (int y = 1; y < part.ny - 1; ++y)
            if (dev_in_empty_area(part, x, y)) ++empty;
        switch (dev_column_kind(part, x)) {
        case COL_LAB: c.labs += rows - empty; break;
        case COL_MLAB: c.mlabs += rows - empty; break;
        case COL_DSP: c.dsps += rows / part.dsp_height; break;
        case COL_RAM: c.rams += rows / DEV_RAM_HEIGHT * part.ram_sites; break;
        default: break;
        }
    }
    c.luts = (c.labs + c.mlabs) * 20;
    c.ffs = (c.labs + c.mlabs) * 40;
    const int side_pads[4] = {part.ny - 2, part.nx - 2, part.ny - 2, part.nx - 2};   // left, bottom, right, top
    for (int s = 0; s < 4; ++s)
        if (part.io_sides & (1u << s)) c.io_pads += side_pads[s] * 4;
    c.plls = part.corner_plls ? 4 : 0;
    int sx, sy, w, h;
    dev_sector_grid(part, sx, sy, w, h);
    c.sectors = sx * sy;
    return c;
}

namespace {
std::string upper(const char* s)
{
    std::string r = s ? s : "";
    for (char& ch : r) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return r;
}

// A trait a test device's description sets: true with its answer, false when the description leaves it.
bool described_answer(const std::map<int, bool>& set, int trait, bool& answer)
{
    auto it = set.find(trait);
    if (it == set.end()) return false;
    answer = it->second;
    return true;
}

bool family_trait(DEV_FAMILY_ENUM family, int trait)
{
    const DEV_FAMILY_DEF* f = dev_find_family(family);
    if (!f) return false;
    // A current test device of this family stands for a variant of it.
    const DEV_PART_DEF* current = dev_find_test_part(dev_current_part());
    bool answer = false;
    if (current && current->family == family && described_answer(current->test->family_traits, trait, answer)) return answer;
    switch (trait) {
    case DEV_FAMILY_TRAIT_PRE_FITTER_SUPPORT: return true;
    case DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS: return family == DEV_FAMILY_VINTREL_II || family == DEV_FAMILY_SELVANECREST;
    case DEV_FAMILY_TRAIT_TIMED_REANNOTATION: return family == DEV_FAMILY_GORSEL;
    case DEV_FAMILY_TRAIT_DEPOP_LUTRAM_PORT_A: return family == DEV_FAMILY_GORSEL;
    default: return false;
    }
}

bool part_trait(const DEV_PART_DEF& p, int trait)
{
    bool answer = false;
    if (p.test && described_answer(p.test->part_traits, trait, answer)) return answer;
    switch (trait) {
    case DEV_PART_TRAIT_VID: return p.family == DEV_FAMILY_GORSEL;
    case DEV_PART_TRAIT_PULSE_WIDTH_LEVEL_0: return p.family == DEV_FAMILY_GORSEL && p.size != DEV_SIZE_SMALL;
    default: return false;   // no part is a PGD part
    }
}

// A query's answer after fault injection by "<query>:<trait>".
bool injected_answer(const char* query, int trait, bool value)
{
    const std::string name = std::string(query) + ":" + std::to_string(trait);
    return HOST::answer(name.c_str(), value);
}
} // namespace

} // namespace HOST

using namespace HOST;

bool DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM family, int trait)
{
    HOST::journal("DEV_FAMILY_MANAGER::test_trait_of", static_cast<int>(family), trait);
    return injected_answer("test_trait_of", trait, family_trait(family, trait));
}

bool DEV_FAMILY_MANAGER::is_valid_family(int family) { return dev_find_family(static_cast<DEV_FAMILY_ENUM>(family)) != nullptr; }

std::vector<DEV_FAMILY_ENUM> DEV_FAMILY_MANAGER::get_families()
{
    std::vector<DEV_FAMILY_ENUM> r;
    for (const auto& f : dev_family_table()) r.push_back(f.family);
    std::sort(r.begin(), r.end());
    return r;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_device_of(DEV_PART_ENUM part)
{
    return dev_find_part(part) ? static_cast<DEV_DEVICE_ENUM>(part) : DEV_DEVICE_INVALID;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_base_device_of(DEV_PART_ENUM) { return DEV_DEVICE_INVALID; }

DEV_SPEED_ENUM DEV_PART_MANAGER::get_speed_of(DEV_PART_ENUM part)
{
    const DEV_PART_DEF* p = dev_find_part(part);
    return p ? static_cast<DEV_SPEED_ENUM>(p->speed_grade) : DEV_SPEED_INVALID;
}

DEV_FAMILY_ENUM DEV_PART_MANAGER::get_family_of(DEV_PART_ENUM part)
{
    const DEV_PART_DEF* p = dev_find_part(part);
    return p ? p->family : DEV_FAMILY_INVALID;
}

DEV_SIZE_CLASS DEV_PART_MANAGER::get_size_of(DEV_PART_ENUM part)
{
    const DEV_PART_DEF* p = dev_find_part(part);
    return p ? p->size : DEV_SIZE_SMALL;
}

bool DEV_PART_MANAGER::test_part_trait_of(DEV_PART_ENUM part, int trait)
{
    HOST::journal("DEV_PART_MANAGER::test_part_trait_of", static_cast<int>(part), trait);
    const DEV_PART_DEF* p = dev_find_part(part);
    return injected_answer("test_part_trait_of", trait, p && part_trait(*p, trait));
}

bool DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_ENUM device, int trait)
{
    HOST::journal("DEV_PART_MANAGER::test_device_trait_of", static_cast<int>(device), trait);
    // One device per part: the device enum is the part enum.
    const DEV_PART_DEF* p = dev_find_part(static_cast<DEV_PART_ENUM>(device));
    bool answer = false;
    if (p && p->test) described_answer(p->test->device_traits, trait, answer);
    return injected_answer("test_device_trait_of", trait, answer);
}

std::vector<DEV_PART_ENUM> DEV_PART_MANAGER::get_parts()
{
    std::vector<DEV_PART_ENUM> r;
    for (DEV_FAMILY_ENUM f : DEV_FAMILY_MANAGER::get_families())
        for (DEV_PART_ENUM p : get_parts_of(f)) r.push_back(p);
    return r;
}

std::vector<DEV_PART_ENUM> DEV_PART_MANAGER::get_parts_of(DEV_FAMILY_ENUM family)
{
    std::vector<const DEV_PART_DEF*> ps;
    for (const auto& p : dev_part_table())
        if (p.family == family) ps.push_back(&p);
    std::stable_sort(ps.begin(), ps.end(), [](const DEV_PART_DEF* a, const DEV_PART_DEF* b) { return a->size < b->size; });
    std::vector<DEV_PART_ENUM> r;
    for (const auto* p : ps) r.push_back(p->part);
    return r;
}

DEV_PART_ENUM DEV_PART_MANAGER::get_default_part(DEV_FAMILY_ENUM family)
{
    for (const auto& p : dev_part_table())
        if (p.family == family && p.size == DEV_SIZE_MEDIUM) return p.part;
    return DEV_PART_GENERIC;
}

DEV_PART_ENUM DEV_PART_MANAGER::get_default_part() { return get_default_part(DEV_FAMILY_VINTREL); }

// ---- names -----------------------------------------------------------------------------
const char* dstr_get_user_string(DEV_PART_ENUM part)
{
    const DEV_PART_DEF* p = dev_find_part(part);
    return p ? p->name : "";
}

const char* dstr_get_debug_string(DEV_PART_ENUM part)
{
    const DEV_PART_DEF* p = dev_find_part(part);
    return p ? p->name : "PART_GENERIC";
}

const char* dstr_get_user_string(DEV_FAMILY_ENUM family)
{
    const DEV_FAMILY_DEF* f = dev_find_family(family);
    return f ? f->name : "";
}

const char* dstr_get_debug_string(DEV_FAMILY_ENUM family)
{
    const DEV_FAMILY_DEF* f = dev_find_family(family);
    return f ? f->name : "FAMILY_INVALID";
}

const char* dstr_get_debug_string(DEV_DEVICE_ENUM device)
{
    const DEV_PART_DEF* p = dev_find_part(static_cast<DEV_PART_ENUM>(device));
    return p ? p->name : "DEVICE_INVALID";
}

const char* dstr_get_debug_string(DEV_SPEED_ENUM speed)
{
    switch (static_cast<int>(speed)) {
    case 6: return "6";
    case 12: return "12";
    default: return "SPEED_INVALID";
    }
}

const char* dstr_get_phys_impl_debug_string(DEV_PHYS_IMPL_ENUM impl)
{
    switch (impl) {
    case DEV_PHYS_IMPL_DEFAULT: return "DEFAULT";
    case DEV_PHYS_IMPL_GENERIC: return "GENERIC";
    case DEV_PHYS_IMPL_ALE_FF: return "ALE_FF";
    case DEV_PHYS_IMPL_LUTRAM: return "LUTRAM";
    case DEV_PHYS_IMPL_IO_FF: return "IO_FF";
    case DEV_PHYS_IMPL_RAM_FF: return "RAM_FF";
    case DEV_PHYS_IMPL_MAC_FF: return "MAC_FF";
    case DEV_PHYS_IMPL_TEPI: return "TEPI";
    default: return "PHYS_IMPL_INVALID";
    }
}

DEV_PART_ENUM dstr_get_dev_part_enum_by_string(const char* name)
{
    const std::string n = upper(name);
    for (const auto& p : dev_part_table())
        if (n == p.name) return p.part;
    return dev_find_test_part_by_name(n);
}

bool dstr_is_valid_dev_part_enum(DEV_PART_ENUM part) { return dev_find_part(part) != nullptr; }

DEV_FAMILY_ENUM dstr_get_dev_family_enum_by_string(const char* name)
{
    const std::string n = upper(name);
    for (const auto& f : dev_family_table())
        if (n == upper(f.name)) return f.family;
    return DEV_FAMILY_INVALID;
}

DEV_SPEED_ENUM dstr_get_dev_speed_enum_by_string(const char* name)
{
    const std::string n = upper(name);
    if (n == "6") return static_cast<DEV_SPEED_ENUM>(6);
    if (n == "12") return static_cast<DEV_SPEED_ENUM>(12);
    return DEV_SPEED_INVALID;
}
