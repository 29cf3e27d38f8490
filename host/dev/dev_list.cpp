// The part listing of the program (--list-parts): counted from the part
// table, so listing never builds a device.
#include <algorithm>
#include <iomanip>
#include <ostream>

#include "dev/dev_parts.h"
#include "dygr/dygr_host.h"

namespace HOST {

void list_parts(std::ostream& os)
{
    static const char* size_names[] = {"small", "medium", "large"};
    std::vector<const DEV_PART_DEF*> parts;
    for (const auto& p : dev_part_table()) parts.push_back(&p);
    std::stable_sort(parts.begin(), parts.end(), [](const DEV_PART_DEF* a, const DEV_PART_DEF* b) {
        const int la = dev_part_capacity(*a).luts, lb = dev_part_capacity(*b).luts;
        return la != lb ? la < lb : a->family < b->family;
    });
    auto row = [&os](const std::string& part, const std::string& family, const std::string& size, const std::string& grid,
                     const std::vector<std::string>& caps) {
        os << std::left << std::setw(6) << part << std::setw(19) << family << std::setw(8) << size << std::setw(9) << grid;
        for (const auto& c : caps) os << std::right << std::setw(8) << c;
        os << std::left << '\n';
    };
    row("Part", "Family", "Size", "Grid", {"LAB", "MLAB", "LUT", "FF", "DSP", "RAM", "IO", "PLL"});
    for (const DEV_PART_DEF* p : parts) {
        const DEV_PART_CAPACITY c = dev_part_capacity(*p);
        std::string family = dstr_get_user_string(p->family);
        family += " (" + std::to_string(static_cast<int>(p->family)) + ")";
        std::string size = size_names[p->size];
        if (DEV_PART_MANAGER::get_default_part(p->family) == p->part) size += "*";
        row(p->name, family, size, std::to_string(p->nx) + "x" + std::to_string(p->ny),
            {std::to_string(c.labs), std::to_string(c.mlabs), std::to_string(c.luts), std::to_string(c.ffs), std::to_string(c.dsps),
             std::to_string(c.rams), std::to_string(c.io_pads), std::to_string(c.plls)});
    }
}

} // namespace HOST
