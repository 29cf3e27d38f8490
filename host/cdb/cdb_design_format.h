#pragma once
// What the design-file readers and writer share: the host format's tag and
// version, the load error and the two readers. cdb_design_file.cpp tells
// the formats apart and hands the parsed JSON to read_orvane_design
// (cdb_design_read_orvane.cpp) or read_yosys_design
// (cdb_design_read_yosys.cpp); cdb_design_write.cpp writes the host format.
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_json_checked.h"

namespace HOST {
namespace DESIGN_FILE {

const char* const FORMAT_TAG = "orvane-design";
const int FORMAT_VERSION = 1;

// The first problem of a file, with the file, the object and the problem
// named; the caller keeps nothing of a failed load.
using LOAD_ERROR = JSON_VALUE_ERROR;

// The longest clock period a design may give: one second.
constexpr long long MAX_CLOCK_PERIOD_PS = 1000000000000LL;

// Black boxes may nest this deep; the netlist's own walks recurse per level.
constexpr int MAX_BOX_NESTING = 256;

[[noreturn]] inline void fail(const std::string& text) { throw LOAD_ERROR(text); }

// The readers build into `d` (a fresh design with its namespace and empty
// netlist) and throw LOAD_ERROR on the first problem, naming the object and
// the field. `label` names the source in messages.
void read_orvane_design(const nlohmann::json& root, const std::string& label, DESIGN_DATA& d);
void read_yosys_design(const nlohmann::json& root, const std::string& label, DESIGN_DATA& d);
// Puts the contents of every black box that names an earlier fitted design
// ("preserved_from", cdb_design_preserved.cpp) into the host-format JSON
// before it is read, and keeps the routing they bring in `d`.
void resolve_preserved_partitions(nlohmann::json& root, const std::string& label, DESIGN_DATA& d);

} // namespace DESIGN_FILE
} // namespace HOST
