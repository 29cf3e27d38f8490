// The die model's own lookups (DYGR_DIE_IMPL): a route-graph node's type,
// its fan-outs and fan-ins from the built-in tables, a node by element
// kind and location, and the parser of element names that the die and
// route information share.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dygr/dygr_impl.h"
#include "msg_internal_error.h"

using namespace HOST;

const DYGR_ROUTE_ELEMENT_TYPE& DYGR_DIE_IMPL::node_type(uint32_t node) const
{
    const DYGR_ROUTE_ELEMENT* e = graph.get_dygr_route_element(node);
    if (!e) INTERNAL_FAIL("node < number of route elements", "HOST");
    return graph.get_types()[e->m_type];
}

std::vector<uint32_t> DYGR_DIE_IMPL::fanouts(uint32_t node) const
{
    std::vector<uint32_t> r;
    const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(node);
    if (t.fanout_entry == DYGR_NO_FANOUT_ENTRY) return r;
    const auto& tab = graph.get_fanout_table();
    const int n = std::max(0, tab[t.fanout_entry + 1]);
    for (int k = 0; k < n; ++k) r.push_back((node + static_cast<uint32_t>(tab[t.fanout_entry + 2 + k])) & DEV_GID_INDEX_MASK);
    return r;
}

bool DYGR_DIE_IMPL::drives(uint32_t node, uint32_t to) const
{
    const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(node);
    if (t.fanout_entry == DYGR_NO_FANOUT_ENTRY) return false;
    const auto& tab = graph.get_fanout_table();
    const int n = std::max(0, tab[t.fanout_entry + 1]);
    for (int k = 0; k < n; ++k)
        if (((node + static_cast<uint32_t>(tab[t.fanout_entry + 2 + k])) & DEV_GID_INDEX_MASK) == to) return true;
    return false;
}

std::vector<uint32_t> DYGR_DIE_IMPL::fanins(uint32_t node) const
{
    std::vector<uint32_t> r;
    const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(node);
    if (t.fanin_entry == DYGR_NO_FANOUT_ENTRY) return r;
    const auto& tab = graph.get_fanin_table();
    const int n = std::max(0, tab[t.fanin_entry + 1]);
    for (int k = 0; k < n; ++k) r.push_back((node + static_cast<uint32_t>(tab[t.fanin_entry + 2 + k])) & DEV_GID_INDEX_MASK);
    return r;
}

int64_t DYGR_DIE_IMPL::find_node(DEV_ELEMENT_ENUM element, int x, int y, int index) const
{
    if (!tile_node_first.empty() && on_grid(x, y)) {
        // A tile holds the wires of every kind that fits from it, in the
        // order of the wire table, then its pins: compute where to look.
        const int ti = tile_index(x, y);
        uint32_t at = tile_node_first[ti];
        const uint32_t end = tile_node_first[ti + 1];
        for (const DYGR_WIRE_DEF& w : dygr_wire_defs()) {
            const bool fits = w.horizontal ? x + w.length <= nx - 1 : y + w.length <= ny - 1;
            if (w.element == element) {
                if (!fits || index < 0 || index >= 2 * w.tracks) return -1;
                at += static_cast<uint32_t>(index);
                const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(at);
                return t.element == element && t.index == index ? static_cast<int64_t>(at) : -1;
            }
            if (fits) at += static_cast<uint32_t>(2 * w.tracks);
        }
        uint32_t guess = at;
        if (element == DEV_ELEMENT_LEIM) guess = at + static_cast<uint32_t>(index);
        if (element == DEV_ELEMENT_LAB_RE) guess = at + DYGR_LAB_INPUTS + static_cast<uint32_t>(index - DYGR_LAB_OUTPUT_INDEX0);
        if (guess >= at && guess < end) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(guess);
            if (t.element == element && t.index == index) return guess;
        }
        for (uint32_t n = at; n < end; ++n) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(n);
            if (t.element == element && t.index == index) return n;
        }
    }
    auto it = extra_nodes.find(dygr_node_key(element, x, y, index));
    return it == extra_nodes.end() ? -1 : static_cast<int64_t>(it->second);
}

// "<KIND>_X<x>_Y<y>_N<n>[_I<i>]" -> parts; false when the text has another shape.
bool HOST::dygr_parse_element_name(const std::string& s, std::string& kind, int& x, int& y, int& n, int& index, bool& has_index)
{
    auto number = [](const std::string& t, int& v) {
        if (t.empty() || t.size() > 9) return false;
        std::size_t i = t[0] == '-' ? 1 : 0;
        if (i == t.size()) return false;
        for (std::size_t k = i; k < t.size(); ++k)
            if (t[k] < '0' || t[k] > '9') return false;
        v = std::atoi(t.c_str());
        return true;
    };
    std::string rest = s;
    has_index = false;
    const std::size_t pi = rest.rfind("_I");
    const std::size_t pn = rest.rfind("_N");
    if (pn == std::string::npos) return false;
    if (pi != std::string::npos && pi > pn) {
        if (!number(rest.substr(pi + 2), index)) return false;
        has_index = true;
        rest = rest.substr(0, pi);
    }
    if (!number(rest.substr(pn + 2), n)) return false;
    rest = rest.substr(0, pn);
    const std::size_t py = rest.rfind("_Y");
    if (py == std::string::npos || !number(rest.substr(py + 2), y)) return false;
    rest = rest.substr(0, py);
    const std::size_t px = rest.rfind("_X");
    if (px == std::string::npos || px == 0 || !number(rest.substr(px + 2), x)) return false;
    kind = rest.substr(0, px);
    return true;
}
