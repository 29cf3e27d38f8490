// The host's own message table and its registration at load.
#include "msg/msg_host_msgs.h"
#include "msg_table.h"

namespace {

using MSG_TABLE::LEVEL_KEPT;
using MSG_TABLE::make_error;
using MSG_TABLE::make_info;
using MSG_TABLE::make_warning;

constexpr MSG_POST_TYPE ERR = MSG_POST_TYPE_ERROR;
constexpr MSG_POST_TYPE WRN = MSG_POST_TYPE_WARNING;
constexpr MSG_POST_TYPE INF = MSG_POST_TYPE_INFO;

enum : uint32_t {
    ID_PLACEMENT_FAILED = 23001,
    ID_ROUTING_FAILED = 23002,
    ID_OUTPUT_NOT_WRITTEN = 23003,
    ID_ROUTING_PROBLEM = 23004,
    ID_LOCATION_ASSIGNMENT_INVALID = 23005,
    ID_TIMING_NOT_MET = 23010,
    ID_TIMING_ANALYSIS = 23011,
    ID_DESIGN_NO_LOGIC = 23020,
    ID_DESIGN_NO_OUTPUTS = 23021,
    ID_COMBINATIONAL_LOOP = 23022,
    ID_REGISTER_CLOCK_CONSTANT = 23023,
    ID_REGISTER_CLOCK_UNDRIVEN = 23024,
    ID_CLOCK_DEFINED_TWICE = 23025,
    ID_ASSIGNMENT_INSTANCE_MISSING = 23026,
    ID_UNKNOWN_SETTING = 23027,
    ID_PLACED_LOCATION_REFUSED = 23028,
};

const uint32_t s_ids[] = {
    ID_PLACEMENT_FAILED,        ID_ROUTING_FAILED,          ID_OUTPUT_NOT_WRITTEN,
    ID_TIMING_NOT_MET,          ID_TIMING_ANALYSIS,         ID_DESIGN_NO_LOGIC,
    ID_DESIGN_NO_OUTPUTS,       ID_COMBINATIONAL_LOOP,      ID_REGISTER_CLOCK_CONSTANT,
    ID_REGISTER_CLOCK_UNDRIVEN, ID_CLOCK_DEFINED_TWICE,     ID_ASSIGNMENT_INSTANCE_MISSING,
    ID_UNKNOWN_SETTING,         ID_PLACED_LOCATION_REFUSED, ID_ROUTING_PROBLEM,
    ID_LOCATION_ASSIGNMENT_INVALID,
};
const MSG_POST_TYPE s_types[] = {
    ERR, ERR, ERR, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN, INF, ERR,
};
static_assert(sizeof s_ids / sizeof s_ids[0] == sizeof s_types / sizeof s_types[0], "one type per id");

const MSG_ID_REGISTRAR s_registrar(s_ids, s_types, static_cast<int>(sizeof s_ids / sizeof s_ids[0]));

} // namespace

namespace MSG_HOST {

std::vector<std::pair<uint32_t, MSG_POST_TYPE>> registered_ids()
{
    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> out;
    for (size_t k = 0; k < sizeof s_ids / sizeof s_ids[0]; ++k) out.emplace_back(s_ids[k], s_types[k]);
    return out;
}

namespace E {

MSG_POST* PLACEMENT_FAILED(const std::string& why)
{
    return make_error(ID_PLACEMENT_FAILED, "Placement failed: %1!s!/EHOST_PLACEMENT_FAILED", why.c_str());
}

MSG_POST* ROUTING_FAILED(const std::string& why)
{
    return make_error(ID_ROUTING_FAILED, "Routing failed: %1!s!/EHOST_ROUTING_FAILED", why.c_str());
}

MSG_POST* OUTPUT_NOT_WRITTEN(const std::string& what, const std::string& why)
{
    return make_error(ID_OUTPUT_NOT_WRITTEN, "Cannot write the %1!s!: %2!s!/EHOST_OUTPUT_NOT_WRITTEN", what.c_str(),
                      why.c_str());
}

MSG_POST* LOCATION_ASSIGNMENT_INVALID(const std::string& problem)
{
    return make_error(ID_LOCATION_ASSIGNMENT_INVALID, "Location assignment refused: %1!s!/EHOST_LOCATION_ASSIGNMENT_INVALID",
                      problem.c_str());
}

} // namespace E

namespace I {

MSG_POST* ROUTING_PROBLEM(const std::string& text)
{
    return make_info(ID_ROUTING_PROBLEM, "%1!s!/IHOST_ROUTING_PROBLEM", text.c_str());
}

} // namespace I

namespace W {

MSG_POST* TIMING_NOT_MET(const std::string& check, const std::string& clock, const std::string& slack_ps)
{
    return make_warning(ID_TIMING_NOT_MET, LEVEL_KEPT,
                        "Timing requirements not met: clock \"%2!s!\" has a worst %1!s! slack of %3!s! ps; the report "
                        "lists its worst path/WHOST_TIMING_NOT_MET",
                        check.c_str(), clock.c_str(), slack_ps.c_str());
}

MSG_POST* TIMING_ANALYSIS(const std::string& text)
{
    return make_warning(ID_TIMING_ANALYSIS, LEVEL_KEPT, "Timing analysis: %1!s!/WHOST_TIMING_ANALYSIS", text.c_str());
}

MSG_POST* DESIGN_NO_LOGIC(const std::string& design)
{
    return make_warning(ID_DESIGN_NO_LOGIC, LEVEL_KEPT,
                        "Design \"%1!s!\" has no logic cells: only its ports are placed/WHOST_DESIGN_NO_LOGIC",
                        design.c_str());
}

MSG_POST* DESIGN_NO_OUTPUTS(const std::string& design)
{
    return make_warning(ID_DESIGN_NO_OUTPUTS, LEVEL_KEPT,
                        "Design \"%1!s!\" has no output ports: nothing it computes can be seen outside the "
                        "device/WHOST_DESIGN_NO_OUTPUTS",
                        design.c_str());
}

MSG_POST* COMBINATIONAL_LOOP(const std::string& atom, const std::string& cells, const std::string& more)
{
    return make_warning(ID_COMBINATIONAL_LOOP, LEVEL_KEPT,
                        "Combinational loop through \"%1!s!\" (%2!s! cells): timing analysis cuts it%3!s!/WHOST_COMBINATIONAL_LOOP",
                        atom.c_str(), cells.c_str(), more.c_str());
}

MSG_POST* REGISTER_CLOCK_CONSTANT(const std::string& reg, const std::string& level, const std::string& more)
{
    return make_warning(ID_REGISTER_CLOCK_CONSTANT, LEVEL_KEPT,
                        "Register \"%1!s!\" has its clock tied to %2!s!: it never loads%3!s!/WHOST_REGISTER_CLOCK_CONSTANT",
                        reg.c_str(), level.c_str(), more.c_str());
}

MSG_POST* REGISTER_CLOCK_UNDRIVEN(const std::string& reg, const std::string& more)
{
    return make_warning(ID_REGISTER_CLOCK_UNDRIVEN, LEVEL_KEPT,
                        "Register \"%1!s!\" has no clock: its clock input is not driven%2!s!/WHOST_REGISTER_CLOCK_UNDRIVEN",
                        reg.c_str(), more.c_str());
}

MSG_POST* CLOCK_DEFINED_TWICE(const std::string& clock)
{
    return make_warning(ID_CLOCK_DEFINED_TWICE, LEVEL_KEPT,
                        "Clock \"%1!s!\" is defined more than once; the first definition is used/WHOST_CLOCK_DEFINED_TWICE",
                        clock.c_str());
}

MSG_POST* ASSIGNMENT_INSTANCE_MISSING(const std::string& name, const std::string& instance)
{
    return make_warning(ID_ASSIGNMENT_INSTANCE_MISSING, LEVEL_KEPT,
                        "Assignment %1!s! names instance \"%2!s!\", which the design does not have; it has no "
                        "effect/WHOST_ASSIGNMENT_INSTANCE_MISSING",
                        name.c_str(), instance.c_str());
}

MSG_POST* UNKNOWN_SETTING(const std::string& name, const std::string& source, const std::string& closest)
{
    return make_warning(ID_UNKNOWN_SETTING, LEVEL_KEPT,
                        "Unknown setting \"%1!s!\" (%2!s!) is kept, but no setting of that name is known; the "
                        "closest known setting is \"%3!s!\"/WHOST_UNKNOWN_SETTING",
                        name.c_str(), source.c_str(), closest.c_str());
}

MSG_POST* PLACED_LOCATION_REFUSED(const std::string& atom, const std::string& problem, const std::string& more)
{
    return make_warning(ID_PLACED_LOCATION_REFUSED, LEVEL_KEPT,
                        "The design's location of \"%1!s!\" cannot hold it (%2!s!); it is placed anew%3!s!/WHOST_PLACED_LOCATION_REFUSED",
                        atom.c_str(), problem.c_str(), more.c_str());
}

} // namespace W

} // namespace MSG_HOST
