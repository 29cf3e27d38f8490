#pragma once
// The user-macro manager: loads the user macros of the design onto the
// atom netlist the flow works on. The host keeps one manager per process.
//
// The stand-in's designs carry no macro definitions, so loading them comes
// down to a real check that there is a netlist and that it is consistent
// (every link points back, ids map to their atoms, boxes agree with their
// boundary atoms). Journaled as "LMACRO::MANAGER::initialize"; the verdict
// fails by fault injection under that name.
#include <string>
#include "host_api.h"

class CDB_ATOM_NETLIST;

namespace LMACRO {

class HOST_API MANAGER {
public:
    static MANAGER* get();

    // False when there is no netlist or it is not consistent; the reasons
    // are printed, one line each, and kept in get_problems().
    bool initialize(const CDB_ATOM_NETLIST* netlist);
    // Whether the last initialize succeeded.
    bool is_initialized() const { return m_initialized; }
    const std::string& get_problems() const { return m_problems; }

    MANAGER(const MANAGER&) = delete;
    MANAGER& operator=(const MANAGER&) = delete;

private:
    MANAGER() = default;
    bool m_initialized = false;
    std::string m_problems;
};

} // namespace LMACRO
