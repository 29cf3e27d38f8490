#pragma once
// The EDA tool settings of a project: per tool category, where the tool's
// netlists are written and in which language. The settings are project
// assignments of the design's name space; the stand-in knows the
// simulation category only.
#include <string>
#include "host_api.h"

class HDB_NAMESPACE;

enum ETI_EDA_CATEGORY_TYPE : int {
    ETI_EDA_CATEGORY_SIMULATION = 2,
};

// What get_eda_netlist_type answers.
enum TSET_NETLIST_TYPE : int {
    TSET_NETLIST_TYPE_NONE = 0,
    TSET_NETLIST_TYPE_VHDL = 2,
    TSET_NETLIST_TYPE_VERILOG = 3,
    TSET_NETLIST_TYPE_SYSTEMVERILOG = 4,
};

// The settings of one tool category.
class HOST_API TSET_TOOL {
public:
    TSET_TOOL(const HDB_NAMESPACE* name_space, ETI_EDA_CATEGORY_TYPE category);
    ETI_EDA_CATEGORY_TYPE get_category() const { return m_category; }
    // The assignment EDA_OUTPUT_DIRECTORY as written (relative paths are
    // the caller's to resolve); "simulation" when absent or empty.
    std::string output_dir() const;
    // The assignment EDA_NETLIST_TYPE: "vhdl", "verilog" or "systemverilog"
    // (case ignored) give their TSET_NETLIST_TYPE; absent or any other text
    // gives TSET_NETLIST_TYPE_NONE.
    int get_eda_netlist_type() const;

private:
    const HDB_NAMESPACE* m_name_space;
    ETI_EDA_CATEGORY_TYPE m_category;
};

// The tool settings seen from a name space.
class HOST_API TSET_UTIL {
public:
    explicit TSET_UTIL(const HDB_NAMESPACE* name_space);
    // The tool of a category, owned by this object; null for a category the
    // host keeps no settings for.
    const TSET_TOOL* get_tool(ETI_EDA_CATEGORY_TYPE category) const;

private:
    TSET_TOOL m_simulation;
};
