#pragma once
// Design files: the host's own JSON format (docs/design-format.md), which
// saves and loads a netlist losslessly, and the JSON netlist that yosys
// writes (`write_json`) for designs mapped to LUTs and flip-flops.
//
// Loading builds everything into fresh objects first; on any error the
// caller gets a message naming the file, the object and the problem, and
// nothing of the file is kept.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "cdb_atom_netlist_sys.h"

class CDB_RE_ROUTING;

namespace HOST {

struct DESIGN_CLOCK {
    std::string name;
    long long period_ps = 0;
    std::string target; // the hierarchical name of the atom whose output carries it
    long long uncertainty_ps = 0; // taken off every setup and added to every hold requirement it captures
};

// An input or output delay of a top-level port relative to a clock: how
// late (max) and how early (min) data arrive at an input pin, or must be
// stable before and after the capture edge outside an output pin.
struct DESIGN_IO_DELAY {
    std::string port;   // the pin's name
    std::string clock;  // the clock's name
    bool output = false;
    long long max_ps = 0;
    long long min_ps = 0;
};

struct DESIGN_ASSIGNMENT {
    std::string instance; // "" for a global assignment
    std::string name;
    std::string value;
};

// A placement region: boxes of grid points (corners inclusive, as x0, y0,
// x1, y1) that the atoms of its members must be placed in. A member is an
// instance path; it takes in the atom of that name and every atom below
// it. A floating region is one whose place the fitter may choose; its
// boxes give its shape.
struct DESIGN_REGION {
    std::string name;
    std::vector<std::array<int, 4>> boxes;
    std::vector<std::string> members;
    bool floating = false;
    bool operator==(const DESIGN_REGION& o) const
    {
        return name == o.name && boxes == o.boxes && members == o.members && floating == o.floating;
    }
};

struct DESIGN_DATA {
    std::string name;                       // the top module / design name
    std::unique_ptr<HDB_NAMESPACE> names;   // owns every instance name
    std::unique_ptr<CDB_ATOM_NETLIST> netlist;
    std::vector<DESIGN_CLOCK> clocks;
    std::vector<DESIGN_IO_DELAY> io_delays;
    std::vector<DESIGN_ASSIGNMENT> assignments;
    std::string source_format;              // "orvane" or "yosys"
    // The routing of a fitted design as the file holds it (null when the
    // file has none); the design database applies it to its routing.
    nlohmann::json routing;
    // Partitions (by the design database's names: "|" for the top, else the
    // box's instance path) that arrive black-boxed; each is preserved.
    std::vector<std::string> blackboxed_partitions;
    std::vector<DESIGN_REGION> regions;
    // Partitions (named as above) whose clock routing is the design's
    // (YHD_PARTITION::has_clock_routing).
    std::vector<std::string> clock_routing_partitions;
    // IP instances: (hierarchical path of the instance, IP name); every
    // atom at or below the path belongs to the instance (HDB_IP).
    std::vector<std::pair<std::string, std::string>> ip_instances;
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
// The same with `routing` written as the design's routing (the design's
// own is not read).
bool write_design_file(const std::string& path, const DESIGN_DATA& design, const CDB_RE_ROUTING& routing,
                       std::string& error);
nlohmann::json design_to_json(const DESIGN_DATA& design);

// The host's current design: `load_design` replaces it (and the project
// assignments) only when the file loads completely; `save_design` writes it.
bool load_design(const std::string& path, std::string& error);
bool save_design(const std::string& path, std::string& error);
DESIGN_DATA* current_design();
void clear_current_design();

} // namespace HOST
