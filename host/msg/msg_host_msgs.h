#pragma once
// The stand-in host's own user messages: what the host program and the
// host's engines say about a fit (a failed placement or routing, timing
// requirements not met, a design or a setting that fits but means little).
// Their ids are registered when libfitter_host loads, like a library's.
// Each constructor returns a new message; msg_post posts and deletes it.
// Arguments are texts in the order of the placeholders; a `more` text
// ("; 12 more ... not listed", or empty) ends a message that stands for
// the first of many findings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "msg_base.h"

namespace MSG_HOST {

// The ids of this table with their types, as registered at load.
std::vector<std::pair<uint32_t, MSG_POST_TYPE>> registered_ids();

namespace E {
// The host placer or router could not complete; `why` names what failed.
MSG_POST* PLACEMENT_FAILED(const std::string& why);
MSG_POST* ROUTING_FAILED(const std::string& why);
// An output file of the fit could not be written.
MSG_POST* OUTPUT_NOT_WRITTEN(const std::string& what, const std::string& why);
// A location assignment that names no placement site; the fit stops.
MSG_POST* LOCATION_ASSIGNMENT_INVALID(const std::string& problem);
} // namespace E

namespace I {
// One further finding under ROUTING_FAILED: a wire used by several nets,
// a net without a path.
MSG_POST* ROUTING_PROBLEM(const std::string& text);
} // namespace I

namespace W {
MSG_POST* TIMING_NOT_MET(const std::string& check, const std::string& clock, const std::string& slack_ps);
MSG_POST* TIMING_ANALYSIS(const std::string& text);
MSG_POST* DESIGN_NO_LOGIC(const std::string& design);
MSG_POST* DESIGN_NO_OUTPUTS(const std::string& design);
MSG_POST* COMBINATIONAL_LOOP(const std::string& atom, const std::string& cells, const std::string& more);
MSG_POST* REGISTER_CLOCK_CONSTANT(const std::string& reg, const std::string& level, const std::string& more);
MSG_POST* REGISTER_CLOCK_UNDRIVEN(const std::string& reg, const std::string& more);
MSG_POST* CLOCK_DEFINED_TWICE(const std::string& clock);
MSG_POST* ASSIGNMENT_INSTANCE_MISSING(const std::string& name, const std::string& instance);
MSG_POST* UNKNOWN_SETTING(const std::string& name, const std::string& source, const std::string& closest);
MSG_POST* PLACED_LOCATION_REFUSED(const std::string& atom, const std::string& problem, const std::string& more);
} // namespace W

} // namespace MSG_HOST
