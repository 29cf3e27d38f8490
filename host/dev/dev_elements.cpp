// Names of the device element kinds, element descriptions and a device's
// basic information.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "dev_device.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

namespace {

struct ELEMENT_NAME {
    DEV_ELEMENT_ENUM element;
    const char* name;
};

// Names users and scripts see; kinds without one are "ELEMENT_<n>".
const ELEMENT_NAME s_names[] = {
    {DEV_ELEMENT_RAM, "RAM"},
    {DEV_ELEMENT_LAB, "LAB"},
    {DEV_ELEMENT_RAM_BLOCK, "RAM_BLOCK"},
    {DEV_ELEMENT_VIRTUAL_DSP, "VIRTUAL_DSP"},
    {DEV_ELEMENT_H2, "H2"},
    {DEV_ELEMENT_H4, "H4"},
    {DEV_ELEMENT_H6, "H6"},
    {DEV_ELEMENT_LEIM, "LEIM"},
    {DEV_ELEMENT_IO_RE, "IO_RE"},
    {DEV_ELEMENT_LAB_RE, "LAB_RE"},
    {DEV_ELEMENT_DSP_RE, "DSP_RE"},
    {DEV_ELEMENT_RAM_RE, "RAM_RE"},
    {DEV_ELEMENT_V4, "V4"},
    {DEV_ELEMENT_V8, "V8"},
    {DEV_ELEMENT_SPINE_TAP, "SPINE_TAP"},
    {DEV_ELEMENT_LCELL_COMB, "LCELL_COMB"},
    {DEV_ELEMENT_FF, "FF"},
    {DEV_ELEMENT_LCELL_LUT6, "LCELL_LUT6"},
    {DEV_ELEMENT_LUTRAM, "LUTRAM"},
    {DEV_ELEMENT_IO_IBUF, "IO_IBUF"},
    {DEV_ELEMENT_IO_OBUF, "IO_OBUF"},
    {DEV_ELEMENT_IO_IREG, "IO_IREG"},
    {DEV_ELEMENT_IO_OREG, "IO_OREG"},
    {DEV_ELEMENT_SECTOR_CLK, "SECTOR_CLK"},
    {DEV_ELEMENT_DSP, "DSP"},
    {DEV_ELEMENT_PMUX, "PMUX"},
    {DEV_ELEMENT_DSP_IN, "DSP_IN"},
    {DEV_ELEMENT_RAM_IN, "RAM_IN"},
    {DEV_ELEMENT_IO_IN, "IO_IN"},
    {DEV_ELEMENT_BLOCK_CLK, "BLOCK_CLK"},
    {DEV_ELEMENT_GCLK, "GCLK"},
    {DEV_ELEMENT_PLL_OUT, "PLL_OUT"},
    {DEV_ELEMENT_PLL_IN, "PLL_IN"},
    {DEV_ELEMENT_PORT_WIRE, "PORT_WIRE"},
    {DEV_ELEMENT_PORT_TAP, "PORT_TAP"},
    {DEV_ELEMENT_TE_TEST, "TE_TEST"},
    {DEV_ELEMENT_TEPI_CLKMUX, "TEPI_CLKMUX"},
    {DEV_ELEMENT_IO_PAD, "IO_PAD"},
    {DEV_ELEMENT_PLL, "PLL"},
    {DEV_ELEMENT_CLKCTRL, "CLKCTRL"},
    {DEV_ELEMENT_SECTOR_CLKCTRL, "SECTOR_CLKCTRL"},
    {DEV_ELEMENT_CLKCTRL_CLKIN, "CLKCTRL_CLKIN"},
    {DEV_ELEMENT_CLKCTRL_ENA, "CLKCTRL_ENA"},
    {DEV_ELEMENT_CLKCTRL_OUT, "CLKCTRL_OUT"},
    {DEV_ELEMENT_V1, "V1"},
    {DEV_ELEMENT_H1, "H1"},
    {DEV_ELEMENT_H12, "H12"},
};

// Every valid kind's name, interned as a symbol of the element namespace.
struct NAME_TABLE {
    std::vector<YSYM> by_value;
    std::map<std::string, int> by_name;
    NAME_TABLE()
    {
        std::vector<std::string> text(DEV_ELEMENT_GENERIC + 1);
        for (int v = 1; v <= DEV_ELEMENT_GENERIC; ++v) text[v] = "ELEMENT_" + std::to_string(v);
        text[DEV_ELEMENT_GENERIC] = "GENERIC";
        for (const ELEMENT_NAME& n : s_names) text[n.element] = n.name;
        by_value.resize(DEV_ELEMENT_GENERIC + 1);
        for (int v = 1; v <= DEV_ELEMENT_GENERIC; ++v) {
            by_value[v] = YSYM::use(DEV_LOCATION_ELEMENT_NAMESPACE, text[v].c_str());
            by_name.emplace(text[v], v);
        }
    }
};

const NAME_TABLE& names()
{
    static const NAME_TABLE t;
    return t;
}

// Interned when the host loads, so that lookups by name find every kind.
const bool s_names_interned = (names(), true);

} // namespace

DEV_ELEMENT_ENUM dsym_get_generic_dev_element_enum() { return DEV_ELEMENT_GENERIC; }

int dsym_get_max_dev_element_enum() { return DEV_ELEMENT_GENERIC + 1; }

YSYM dsym_enum_to_symbol(DEV_ELEMENT_ENUM element)
{
    const int v = static_cast<int>(element);
    if (v <= 0 || v > DEV_ELEMENT_GENERIC) return YSYM();
    return names().by_value[v];
}

DEV_ELEMENT_ENUM dsym_symbol_to_enum(YSYM symbol)
{
    if (symbol.is_null() || symbol.get_namespace().get_id() != DEV_LOCATION_ELEMENT_NAMESPACE) return DEV_ELEMENT_INVALID;
    return dsym_name_to_enum(symbol.cname());
}

DEV_ELEMENT_ENUM dsym_name_to_enum(const char* name)
{
    if (!name) return DEV_ELEMENT_INVALID;
    auto it = names().by_name.find(name);
    return it == names().by_name.end() ? DEV_ELEMENT_INVALID : static_cast<DEV_ELEMENT_ENUM>(it->second);
}

// ---- element descriptions ------------------------------------------------------------------
int DEV_ELEMENT_DESC::get_int_data(int index) const
{
    const auto* d = find(index);
    if (!d) {
        char buffer[4096];
        std::snprintf(buffer, sizeof buffer, "Element %s has no integer datum %d", dsym_enum_to_symbol(m_element).cname(), index);
        INTERNAL_FAIL(buffer, FITTER_MODULE_TAG);
    }
    return d->second;
}

void DEV_ELEMENT_DESC::set_int_data(int index, int value)
{
    for (auto& d : m_int_data)
        if (d.first == index) {
            d.second = value;
            return;
        }
    m_int_data.emplace_back(index, value);
}

// ---- basic information ------------------------------------------------------------------------
DEV_BASIC_INFO::DEV_BASIC_INFO(DEV_PART_ENUM part, DEV_FAMILY_ENUM family)
    : m_device(static_cast<DEV_DEVICE_ENUM>(part)), m_part(part), m_family(family)
{
}

const DEV_ELEMENT_DESC* DEV_BASIC_INFO::get_element_by_enum(DEV_ELEMENT_ENUM element) const
{
    for (const auto& d : m_descs)
        if (d.get_element_enum() == element) return &d;
    return nullptr;
}

DEV_ELEMENT_DESC& DEV_BASIC_INFO::add_element(DEV_ELEMENT_ENUM element)
{
    for (auto& d : m_descs)
        if (d.get_element_enum() == element) return d;
    // Kept in kind order; the vector is filled before anyone holds a pointer.
    auto it = m_descs.begin();
    while (it != m_descs.end() && it->get_element_enum() < element) ++it;
    return *m_descs.insert(it, DEV_ELEMENT_DESC(element));
}

bool DEV_BASIC_INFO::is_valid_int_enum(int index) const
{
    for (const auto& d : m_int_data)
        if (d.first == index) return true;
    return false;
}

int DEV_BASIC_INFO::get_int_data(int index) const
{
    for (const auto& d : m_int_data)
        if (d.first == index) return d.second;
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, "Device has no integer datum %d", index);
    INTERNAL_FAIL(buffer, FITTER_MODULE_TAG);
}

bool DEV_BASIC_INFO::is_valid_bool_enum(int index) const
{
    for (const auto& d : m_bool_data)
        if (d.first == index) return true;
    return false;
}

bool DEV_BASIC_INFO::get_bool_data(int index) const
{
    for (const auto& d : m_bool_data)
        if (d.first == index) {
            const std::string name = "get_bool_data:" + std::to_string(index);
            return HOST::answer(name.c_str(), d.second);
        }
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, "Device has no boolean datum %d", index);
    INTERNAL_FAIL(buffer, FITTER_MODULE_TAG);
}

void DEV_BASIC_INFO::set_int_data(int index, int value)
{
    for (auto& d : m_int_data)
        if (d.first == index) {
            d.second = value;
            return;
        }
    m_int_data.emplace_back(index, value);
}

void DEV_BASIC_INFO::set_bool_data(int index, bool value)
{
    for (auto& d : m_bool_data)
        if (d.first == index) {
            d.second = value;
            return;
        }
    m_bool_data.emplace_back(index, value);
}
