#pragma once
// The tests' own best-delay search over a window of the route graph, to
// check the inspection package's search against: a fanout enters the
// window by its driving end (the low end of a RIGHT or UP wire, the high
// end of a LEFT or DOWN one), block input pins end a branch, and reaching
// element v from u costs the rest of u's delay after its driver plus v's
// driver, so a path to a pin costs the sum of its elements' delays (NTD:
// each step costs the fanout's length plus one). The stand-in's fall
// delays never exceed its rise delays, so the rise sum orders the search.
#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "dygr_die_info.h"

namespace TESK_TEST {

inline bool is_input_pin_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LEIM || e == DEV_ELEMENT_DSP_IN || e == DEV_ELEMENT_RAM_IN || e == DEV_ELEMENT_IO_IN ||
           e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_CLKCTRL_CLKIN ||
           e == DEV_ELEMENT_CLKCTRL_ENA;
}

struct WINDOW {
    int x0, x1, y0, y1;
    bool contains(const DYGR_ROUTE_ELEMENT* e) const
    {
        int x = e->get_x(), y = e->get_y();
        if (e->get_direction() == DEV_DIRECTION_LEFT) x += e->get_length();
        if (e->get_direction() == DEV_DIRECTION_DOWN) y += e->get_length();
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    }
};

inline WINDOW window_of(const DYGR_ROUTE_INFO* r, uint32_t begin, int wx, int wy)
{
    const DYGR_ROUTE_ELEMENT* e = r->get_dygr_route_element(begin);
    return {std::max(e->get_x() - wx, 0), std::min(e->get_x() + wx, r->get_nx()), std::max(e->get_y() - wy, 0),
            std::min(e->get_y() + wy, r->get_ny())};
}

// Element delays in seconds, rise; `ntd` costs the length plus one.
inline double rest_after_driver(const DYGR_ROUTE_INFO* r, uint32_t g)
{
    const DEV_ELEMENT_ENUM k = r->get_dev_element_from_gid(g);
    return (r->get_element_type_delay(k).max_rise - r->get_element_type_driver_delay(k).max_rise) * 1e-12;
}
inline double driver(const DYGR_ROUTE_INFO* r, uint32_t g)
{
    return r->get_element_type_driver_delay(r->get_dev_element_from_gid(g)).max_rise * 1e-12;
}

// End point -> best cost, by the test's own search.
inline std::map<uint32_t, double> reference_search(const DYGR_ROUTE_INFO* r, uint32_t begin, int wx, int wy, bool ntd)
{
    const WINDOW w = window_of(r, begin, wx, wy);
    using ITEM = std::pair<double, uint32_t>;
    std::priority_queue<ITEM, std::vector<ITEM>, std::greater<ITEM>> pq;
    std::map<uint32_t, double> best, ends;
    std::set<uint32_t> done;
    best[begin] = driver(r, begin);
    pq.push({best[begin], begin});
    while (!pq.empty()) {
        const auto [d, g] = pq.top();
        pq.pop();
        if (!done.insert(g).second) continue;
        if (g != begin && is_input_pin_kind(r->get_dev_element_from_gid(g))) {
            ends[g] = d;
            continue;
        }
        for (uint32_t f : r->get_fanout_gids(g)) {
            const DYGR_ROUTE_ELEMENT* e = r->get_dygr_route_element(f);
            if (!e || !w.contains(e) || done.count(f)) continue;
            const double c = d + (ntd ? e->get_length() + 1.0 : rest_after_driver(r, g) + driver(r, f));
            auto it = best.find(f);
            if (it == best.end() || c < it->second) {
                best[f] = c;
                pq.push({c, f});
            }
        }
    }
    return ends;
}

} // namespace TESK_TEST
