#pragma once
// Design files: the host's own JSON format (docs/design-format.md), which
// saves and loads a netlist losslessly, and the JSON netlist that yosys
// writes (`write_json`) for designs mapped to LUTs and flip-flops.
//
// Loading builds everything into fresh objects first; on any error the
// caller gets a message naming the file, the object and the problem, and
// nothing of the file is kept.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "cdb_atom_netlist_sys.h"

namespace HOST {

struct DESIGN_CLOCK {
    std::string name;
    long long period_ps = 0;
    std::string target; // the hierarchical name of the atom whose output carries it
};

struct DESIGN_ASSIGNMENT {
    std::string instance; // "" for a global assignment
    std::string name;
    std::string value;
};

struct DESIGN_DATA {
    std::string name;                       // the top module / design name
    std::unique_ptr<HDB_NAMESPACE> names;   // owns every instance name
    std::unique_ptr<CDB_ATOM_NETLIST> netlist;
    std::vector<DESIGN_CLOCK> clocks;
    std::vector<DESIGN_ASSIGNMENT> assignments;
    std::string source_format;              // "orvane" or "yosys"
    // The routing of a fitted design as the file holds it (null when the
    // file has none); the design database applies it to its routing.
    nlohmann::json routing;
    // Partitions (by the design database's names: "|" for the top, else the
    // box's instance path) that arrive black-boxed; each is preserved.
    std::vector<std::string> blackboxed_partitions;
    // The routing that partitions preserved from an earlier fit bring, by
    // partition name (trees as in "routing"); each partition keeps it as
    // the routing of its full contents.
    std::map<std::string, nlohmann::json> preserved_routing;

    DESIGN_DATA();
    DESIGN_DATA(DESIGN_DATA&&) noexcept;
    DESIGN_DATA& operator=(DESIGN_DATA&&) noexcept;
    ~DESIGN_DATA();
};

// Reads either format (told apart by content). On failure: false, and
// `error` holds "FILE: problem"; `out` is untouched.
bool read_design_file(const std::string& path, DESIGN_DATA& out, std::string& error);
// The same from text; `label` names the source in messages.
bool read_design_text(const std::string& text, const std::string& label, DESIGN_DATA& out, std::string& error);
// Writes the host's format. On failure: false with a message.
bool write_design_file(const std::string& path, const DESIGN_DATA& design, std::string& error);
nlohmann::json design_to_json(const DESIGN_DATA& design);

// The host's current design: `load_design` replaces it (and the project
// assignments) only when the file loads completely; `save_design` writes it.
bool load_design(const std::string& path, std::string& error);
bool save_design(const std::string& path, std::string& error);
DESIGN_DATA* current_design();
void clear_current_design();

} // namespace HOST
