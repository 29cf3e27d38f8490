// Die information of a stand-in die (DYGR_DIE_INFO): GIDs, locations and
// names of placement and routing elements, element descriptions, block
// heights, and the route information's activation. Per-element lookups
// are plain reads and are not journaled; set-up calls are.
#include <atomic>
#include <string>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"

using namespace HOST;

namespace {

bool is_route_kind(const DYGR_DIE_IMPL& d, DEV_ELEMENT_ENUM e) { return d.node_count_by_kind.count(e) != 0; }
bool is_place_kind(const DYGR_DIE_IMPL& d, DEV_ELEMENT_ENUM e) { return d.place_by_kind.count(e) != 0; }

// A kind can name both (LAB outputs and their pipeline-register sites on
// family 48): a location with an index names a routing element, one with
// a sub-location a placement element.
bool names_routing(const DYGR_DIE_IMPL& d, DEV_ELEMENT_ENUM e, const DEV_LOCATION& loc)
{
    return is_route_kind(d, e) && !(is_place_kind(d, e) && loc[DEV_LOCATION_INDEX] == 0);
}

} // namespace

DYGR_DIE_INFO::DYGR_DIE_INFO(DYGR_DIE_IMPL* impl) : m_impl(impl), m_place(this), m_route(this), m_blacklisting(this)
{
    static std::atomic<uint64_t> s_serials{0};
    m_serial = ++s_serials;
    DYGR_ROUTE_GRAPH_BUILDER::set_route_info(impl->graph, &m_route);
}

DYGR_DIE_INFO::~DYGR_DIE_INFO()
{
    auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    if (m.m_active.get() == &m_route) {
        m.m_active.reset();
        m.m_tables = DYGR_ROUTE_TABLES();
        m.m_mode = DYGR_MODE_INTERNAL;
    }
    delete m_impl;
}

const DEV_DEVICE* DYGR_DIE_INFO::get_device() const { return m_impl->device; }
const DEV_BASIC_INFO* DYGR_DIE_INFO::get_basic_info() const { return m_impl->basic; }

bool DYGR_DIE_INFO::is_global_id_enabled(uint32_t gid) const
{
    if (gid == DEV_ILLEGAL_GLOBAL_ID) return false;
    if (dev_is_routing_gid(gid)) return dev_routing_index(gid) < m_impl->graph.get_num_elements();
    return gid >= 1 && gid < m_impl->place.size();
}

bool DYGR_DIE_INFO::get_location(uint32_t gid, DEV_LOCATION& loc) const
{
    if (!is_global_id_enabled(gid)) return false;
    loc = DEV_LOCATION();
    if (dev_is_routing_gid(gid)) {
        const uint32_t n = dev_routing_index(gid);
        const DYGR_ROUTE_ELEMENT* e = m_impl->graph.get_dygr_route_element(n);
        const DYGR_ROUTE_ELEMENT_TYPE& t = m_impl->node_type(n);
        loc[DEV_LOCATION_ELEMENT] = t.element;
        loc[DEV_LOCATION_X] = e->m_x;
        loc[DEV_LOCATION_Y] = e->m_y;
        loc[DEV_LOCATION_INDEX] = t.index;
        return true;
    }
    const DYGR_PLACE_BLOCK& b = m_impl->place[gid];
    loc[DEV_LOCATION_ELEMENT] = b.m_element;
    loc[DEV_LOCATION_X] = b.m_x;
    loc[DEV_LOCATION_Y] = b.m_y;
    loc[DEV_LOCATION_SUBLOC] = b.m_subloc;
    return true;
}

const DEV_ELEMENT_DESC* DYGR_DIE_INFO::get_element_desc(uint32_t gid) const
{
    DEV_LOCATION loc;
    if (!get_location(gid, loc) || !m_impl->basic) return nullptr;
    return m_impl->basic->get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(loc[DEV_LOCATION_ELEMENT]));
}

std::string DYGR_DIE_INFO::get_gid_name(uint32_t gid) const
{
    if (!is_global_id_enabled(gid)) return "";
    if (dev_is_routing_gid(gid)) return m_route.get_gid_name(gid);
    return m_impl->place[gid].get_name();
}

std::string DYGR_DIE_INFO::get_alternative_gid_name(uint32_t gid) const
{
    if (!is_global_id_enabled(gid)) return "";
    uint32_t block = dev_is_routing_gid(gid) ? m_route.get_blc_place_block_gid(gid) : m_place.get_top_level_block_gid(gid);
    std::string name = get_gid_name(gid);
    if (block != DEV_ILLEGAL_GLOBAL_ID && block != gid) name += " of " + m_impl->place[block].get_name();
    return name;
}

DEV_ELEMENT_ENUM DYGR_DIE_INFO::parse_location(const std::string& text, DEV_LOCATION& loc) const
{
    std::string kind;
    int x = 0, y = 0, n = 0, index = 0;
    bool has_index = false;
    if (!dygr_parse_element_name(text, kind, x, y, n, index, has_index)) return DEV_ELEMENT_INVALID;
    const DEV_ELEMENT_ENUM e = dsym_name_to_enum(kind.c_str());
    if (e == DEV_ELEMENT_INVALID) return DEV_ELEMENT_INVALID;
    DEV_LOCATION l;
    l[DEV_LOCATION_ELEMENT] = e;
    l[DEV_LOCATION_X] = x;
    l[DEV_LOCATION_Y] = y;
    if (has_index) {
        if (n != 0) return DEV_ELEMENT_INVALID;
        l[DEV_LOCATION_INDEX] = index;
    } else {
        l[DEV_LOCATION_SUBLOC] = n;
    }
    // Only names of existing elements, in the form that element's kind uses.
    if (!(has_index ? is_route_kind(*m_impl, e) : is_place_kind(*m_impl, e)) || get_gid(l) == DEV_ILLEGAL_GLOBAL_ID)
        return DEV_ELEMENT_INVALID;
    loc = l;
    return e;
}

const DEV_ELEMENT_DESC* DYGR_DIE_INFO::parse_location_name(const std::string& text, DEV_LOCATION& loc, bool) const
{
    const DEV_ELEMENT_ENUM e = parse_location(text, loc);
    if (e == DEV_ELEMENT_INVALID || !m_impl->basic) return nullptr;
    return m_impl->basic->get_element_by_enum(e);
}

uint32_t DYGR_DIE_INFO::get_gid(const DEV_LOCATION& loc, const DEV_ELEMENT_DESC* desc) const
{
    const DEV_ELEMENT_ENUM e = desc ? desc->get_element_enum() : static_cast<DEV_ELEMENT_ENUM>(loc[DEV_LOCATION_ELEMENT]);
    if (names_routing(*m_impl, e, loc)) return m_route.get_gid(e, loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y], 0, loc[DEV_LOCATION_INDEX]);
    return m_place.get_gid_of_type(e, loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y], loc[DEV_LOCATION_SUBLOC]);
}

int DYGR_DIE_INFO::get_block_height(DEV_ELEMENT_ENUM element) const
{
    switch (element) {
    case DEV_ELEMENT_DSP: return m_impl->part ? m_impl->part->dsp_height : DEV_DSP_HEIGHT;
    case DEV_ELEMENT_RAM_BLOCK: return DEV_RAM_HEIGHT;
    default: return m_impl->place_by_kind.count(element) ? 1 : 0;
    }
}

bool DYGR_DIE_INFO::load_die_data(int kind, const char* name) const
{
    HOST::journal("DYGR_DIE_INFO::load_die_data", kind, name);
    return HOST::verdict("DYGR_DIE_INFO::load_die_data", true);
}

void DYGR_DIE_INFO::activate_route_info() const
{
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(const_cast<DYGR_ROUTE_INFO*>(&m_route), DYGR_MODE_INTERNAL);
}
