#pragma once
// The route-information manager: which route information is active and in
// which flavour its elements are read.
//
// Mode 0 reads the built-in element tables of the active route graph
// (DYGR_ROUTE_TABLES) in header code; modes 1, 2 and 3 forward to the
// host's flavour classes (unified device model, its hierarchical form and
// its template-graph form).
#include <cstdint>
#include "host_api.h"

class DYGR_ROUTE_INFO;
class DYGR_ROUTE_ELEMENT;
struct DYGR_ROUTE_ELEMENT_TYPE;

// The built-in tables of one die's route graph (layout in dygr_route_objects_sys.h).
struct DYGR_ROUTE_TABLES {
    const DYGR_ROUTE_ELEMENT* elements = nullptr;
    uint32_t num_elements = 0;
    const DYGR_ROUTE_ELEMENT_TYPE* types = nullptr;
    uint32_t num_types = 0;
    const int32_t* fanout_table = nullptr;
    uint32_t fanout_table_size = 0;
    const int32_t* fanin_table = nullptr;
    uint32_t fanin_table_size = 0;
};

class HOST_API DYGR_ROUTE_INFO_HANDLE {
public:
    bool is_valid() const { return m_ptr != nullptr; }
    DYGR_ROUTE_INFO* get() const { return m_ptr; }
    DYGR_ROUTE_INFO* operator->() const { return m_ptr; }
    void reset(DYGR_ROUTE_INFO* p = nullptr) { m_ptr = p; }

private:
    DYGR_ROUTE_INFO* m_ptr = nullptr;
};

enum DYGR_ROUTE_MODE : int {
    DYGR_MODE_INTERNAL = 0,
    DYGR_MODE_UDM = 1,
    DYGR_MODE_UDM_HIER = 2,
    DYGR_MODE_UDM_TG = 3,
};

class HOST_API DYGR_ROUTE_INFO_SINGLETON_MANAGER {
public:
    static DYGR_ROUTE_INFO_SINGLETON_MANAGER s_route_singleton_manager;

    DYGR_ROUTE_INFO_HANDLE m_active;
    int m_mode = DYGR_MODE_INTERNAL;
    // The tables of the active route information, read in mode 0.
    DYGR_ROUTE_TABLES m_tables;

    static DYGR_ROUTE_INFO_SINGLETON_MANAGER& get() { return s_route_singleton_manager; }
    // Host side: makes a route information active (null deactivates) and
    // selects the flavour; modes outside 0..3 are broken invariants.
    void activate(DYGR_ROUTE_INFO* info, int mode);
    void set_mode(int mode);
    int get_mode() const { return m_mode; }
};
