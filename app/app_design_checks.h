#pragma once
// What the host program checks in a loaded design before it fits it: a
// design that cannot mean anything is refused; one that fits but likely
// not as meant gets a warning naming the object.
#include <string>

namespace APP {

// Posts a warning for each finding; false with one line in `error` when
// the design has nothing to fit. Duplicate clock definitions are dropped
// from the current design (the first one stays).
bool check_design(const std::string& label, std::string* error);

} // namespace APP
