// The pipeline-register utility: which clock routing reaches a site.
#include "tepi_util.h"
#include <deque>
#include <sstream>
#include <unordered_set>
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

namespace TEPI {

UTIL::UTIL(const DEV_DEVICE* device)
    : m_route_info(device && device->get_die_info() ? device->get_die_info()->get_route_info() : nullptr)
{
}

UTIL::~UTIL() = default;

uint32_t UTIL::get_any_clk_re_gid_for_tepi(uint32_t gid, const std::vector<DEV_ELEMENT_ENUM>& kinds, int max_hops) const
{
    uint32_t found = DEV_ILLEGAL_GLOBAL_ID;
    if (m_route_info) {
        const uint32_t wire = dev_is_routing_gid(gid) ? gid : m_route_info->get_tepi_route_gid(gid);
        const uint32_t mux = wire == DEV_ILLEGAL_GLOBAL_ID ? DEV_ILLEGAL_GLOBAL_ID : m_route_info->get_tepi_clock_mux_gid(wire);
        // Breadth first up the clock network from the site's clock mux; the
        // mux itself is hop 0.
        std::deque<std::pair<uint32_t, int>> queue;
        std::unordered_set<uint32_t> seen;
        if (mux != DEV_ILLEGAL_GLOBAL_ID) {
            queue.emplace_back(mux, 0);
            seen.insert(mux);
        }
        while (!queue.empty() && found == DEV_ILLEGAL_GLOBAL_ID) {
            const auto [at, hops] = queue.front();
            queue.pop_front();
            const DEV_ELEMENT_ENUM kind = m_route_info->get_dev_element_from_gid(at);
            for (DEV_ELEMENT_ENUM k : kinds)
                if (k == kind) found = at;
            if (found != DEV_ILLEGAL_GLOBAL_ID || hops >= max_hops) continue;
            for (uint32_t up : m_route_info->get_fanin_gids(at))
                if (seen.insert(up).second) queue.emplace_back(up, hops + 1);
        }
    }
    std::ostringstream list;
    for (std::size_t i = 0; i < kinds.size(); ++i) list << (i ? " " : "") << static_cast<int>(kinds[i]);
    HOST::journal("TEPI::UTIL::get_any_clk_re_gid_for_tepi", gid, list.str(), max_hops, found);
    return found;
}

} // namespace TEPI
