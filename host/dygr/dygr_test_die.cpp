// Hand-built dies for tests (HOST::TEST_DIE): a die of any grid size whose
// route graph a test fills in itself.
#include <memory>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"

namespace HOST {

// Builds an empty die of the given grid and rebuilds its lookup tables from a graph the test fills
// in. Add route elements through graph() first, then call index_nodes(). The die keeps a raw
// pointer to m_basic, so m_basic must live as long as the die uses it.
TEST_DIE::TEST_DIE(int nx, int ny)
{
    m_basic = std::make_unique<DEV_BASIC_INFO>(DEV_PART_GENERIC, DEV_FAMILY_INVALID);
    auto* impl = new DYGR_DIE_IMPL();
    impl->nx = nx;
    impl->ny = ny;
    impl->basic = m_basic.get();
    m_die = std::make_unique<DYGR_DIE_INFO>(impl);
}

TEST_DIE::~TEST_DIE() = default;

DYGR_ROUTE_GRAPH& TEST_DIE::graph() { return m_die->impl()->graph; }

void TEST_DIE::activate(int mode)
{
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(const_cast<DYGR_ROUTE_INFO*>(m_die->get_route_info()), mode);
}

void TEST_DIE::index_nodes()
{
    DYGR_DIE_IMPL& d = *m_die->impl();
    // Both tables are cleared first, so a second call after more elements were added leaves no
    // stale ids or doubled kind counts.
    d.extra_nodes.clear();
    d.node_count_by_kind.clear();
    for (uint32_t i = 0; i < d.graph.get_num_elements(); ++i) {
        const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(i);
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(i);
        d.extra_nodes.emplace(dygr_node_key(t.element, e->m_x, e->m_y, t.index), i);
        ++d.node_count_by_kind[t.element];
        m_basic->add_element(static_cast<DEV_ELEMENT_ENUM>(t.element));
    }
}

} // namespace HOST
