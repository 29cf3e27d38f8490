// EDA tool settings over the project assignments of a name space.
#include "tset_util.h"
#include "acf.h"
#include "gen/host_journal.h"
#include "hdb_option.h"

#include <strings.h>

#include <cstring>

namespace {

const char* const k_default_output_dir = "simulation";

const std::string* assigned_text(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable)
{
    const HDB_OPTION* o = HDB_OPTION::get_option(name_space, variable, true);
    return o ? &o->get_value_str() : nullptr;
}

} // namespace

TSET_TOOL::TSET_TOOL(const HDB_NAMESPACE* name_space, ETI_EDA_CATEGORY_TYPE category)
    : m_name_space(name_space), m_category(category)
{
}

std::string TSET_TOOL::output_dir() const
{
    HOST::journal("TSET_TOOL::output_dir", static_cast<int>(m_category));
    const std::string* text = assigned_text(m_name_space, EDA_OUTPUT_DIRECTORY);
    return text && !text->empty() ? *text : std::string(k_default_output_dir);
}

int TSET_TOOL::get_eda_netlist_type() const
{
    HOST::journal("TSET_TOOL::get_eda_netlist_type", static_cast<int>(m_category));
    const std::string* text = assigned_text(m_name_space, EDA_NETLIST_TYPE);
    if (!text) return TSET_NETLIST_TYPE_NONE;
    static const struct {
        const char* word;
        TSET_NETLIST_TYPE type;
    } words[] = {
        {"vhdl", TSET_NETLIST_TYPE_VHDL},
        {"verilog", TSET_NETLIST_TYPE_VERILOG},
        {"systemverilog", TSET_NETLIST_TYPE_SYSTEMVERILOG},
    };
    for (const auto& w : words)
        if (text->size() == std::strlen(w.word) && strcasecmp(text->c_str(), w.word) == 0) return w.type;
    return TSET_NETLIST_TYPE_NONE;
}

TSET_UTIL::TSET_UTIL(const HDB_NAMESPACE* name_space) : m_simulation(name_space, ETI_EDA_CATEGORY_SIMULATION) {}

const TSET_TOOL* TSET_UTIL::get_tool(ETI_EDA_CATEGORY_TYPE category) const
{
    HOST::journal("TSET_UTIL::get_tool", static_cast<int>(category));
    return category == ETI_EDA_CATEGORY_SIMULATION ? &m_simulation : nullptr;
}
