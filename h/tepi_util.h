#pragma once
// The host's pipeline-register (tepi) utility: questions about the clock
// routing that serves a pipeline-register site, answered from the route
// graph of the device it is built on (family 48 carries the sites).
//
// Journal: "TEPI::UTIL::get_any_clk_re_gid_for_tepi(gid, kinds, hops, answer)".
#include <cstdint>
#include <vector>
#include "dsym_dev_element_enum_sys.h"
#include "host_api.h"

class DEV_DEVICE;
class DYGR_ROUTE_INFO;

namespace TEPI {

class HOST_API UTIL {
public:
    explicit UTIL(const DEV_DEVICE* device);
    ~UTIL();
    UTIL(const UTIL&) = delete;
    UTIL& operator=(const UTIL&) = delete;

    // A clock routing element of one of `kinds` that can clock the
    // pipeline-register site `gid` (the site's placement GID or the routing
    // GID of the wire that carries it): searched breadth first upstream of
    // the site's clock mux, at most `max_hops` elements away, fanins in
    // route-graph order. DEV_ILLEGAL_GLOBAL_ID when there is none (no site,
    // no device, nothing within reach).
    uint32_t get_any_clk_re_gid_for_tepi(uint32_t gid, const std::vector<DEV_ELEMENT_ENUM>& kinds, int max_hops) const;

private:
    const DYGR_ROUTE_INFO* m_route_info;
};

} // namespace TEPI
