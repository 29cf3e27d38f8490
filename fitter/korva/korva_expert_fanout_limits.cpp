// Fanout limits of routing elements in the core routing fabric (CRF).
//
// The device data give some element types a limit on the fanouts they may
// drive (element int datum 21). The search walks the design routing once,
// takes every routed element that touches the core fabric, counts its
// children reached through core-fabric edges and reports the elements
// over their limit. On the gorsel family two element types have limits of
// their own (get_fanout_limit_for_special_cases).
#include "h/korva_expert_fanout_limits.h"

#include <cstdint>
#include <vector>
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr_die_info.h"
#include "dygr_route_objects_sys.h"
#include "fitcc_env.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "msg_base.h"
#include "ytl_hash_lite_sys.h"

namespace {

constexpr uint32_t k_all_bits = 0xFFFFFFFFu;

// A payload that names a routing element: bit 31 set, not every bit set.
bool is_route_gid(CDB_RE_ROUTING_PAYLOAD payload)
{
    const uint32_t gid = cdb_re_routing_gid(payload);
    return (gid & CDB_RE_ROUTING_GID_BIT) != 0 && gid != k_all_bits;
}

bool is_crf_edge(const DYGR_ROUTE_INFO& info, uint32_t from, uint32_t to)
{
    return info.get_top_level_graph_from_edge(from, to, 0) == DYGR_GRAPH_CRF;
}

DEV_ELEMENT_ENUM element_enum_of(const DYGR_ROUTE_INFO& info, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT* element = info.get_dygr_route_element(gid);
    if (!element)
        KORVA_UTIL::internal_error(__FILE__, __LINE__, "routing GID 0x%08x names no routing element", gid);
    return element->get_element_enum();
}

// The per-type limits of the device: int datum 21 of each element
// description that has it; a later description of the same type wins.
void build_limit_table(const DEV_BASIC_INFO& basic, YTL_HASH_LITE<DEV_ELEMENT_ENUM, int>& limits)
{
    for (const DEV_ELEMENT_DESC& desc : basic.get_element_descs())
        if (desc.is_valid_int_enum(DEV_ELEMENT_INT_FANOUT_LIMIT))
            limits[desc.get_element_enum()] = desc.get_int_data(DEV_ELEMENT_INT_FANOUT_LIMIT);
}

// The element's parent in the skip view when it is a routed element joined
// to it by a core-fabric edge; -1 otherwise.
int crf_parent(const CDB_RE_ROUTING& routing, const DYGR_ROUTE_INFO& info, int id, uint32_t gid)
{
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    const int parent = routing.get_parent(id, skip);
    if (parent == -1) return -1;
    const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(parent);
    if (!is_route_gid(p) || !is_crf_edge(info, cdb_re_routing_gid(p), gid)) return -1;
    return parent;
}

// How many of the element's children (skip view) are routed elements
// reached through a core-fabric edge.
int crf_children(const CDB_RE_ROUTING& routing, const DYGR_ROUTE_INFO& info, int id, uint32_t gid)
{
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    int count = 0;
    for (int c = routing.get_first_child(id, skip); c != -1; c = routing.get_next_sibling(c, skip)) {
        const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(c);
        if (is_route_gid(p) && is_crf_edge(info, gid, cdb_re_routing_gid(p))) ++count;
    }
    return count;
}

} // namespace

std::vector<FANOUT_VIOLATION> korva_find_fanout_violations_in_crf(const FITCC_ENV* env)
{
    std::vector<FANOUT_VIOLATION> violations;
    if (cfg_is_on("trz_fanout_limit_loading", false)) return violations;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");

    const CDB_RE_ROUTING* routing = env->get_chip_db_entry()->get_routing();
    const DYGR_ROUTE_INFO* edge_info = routing->get_dygr_route_info();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr && device->get_die_info() != nullptr, "device", "KORVA");
    INTERNAL_CHECK(edge_info != nullptr, "route info", "KORVA");
    const DEV_BASIC_INFO& basic = *device->get_basic_info();
    const DYGR_ROUTE_INFO& die_info = *device->get_die_info()->get_route_info();
    const bool gorsel = basic.get_family_enum() == DEV_FAMILY_GORSEL;

    YTL_HASH_LITE<DEV_ELEMENT_ENUM, int> limits;
    build_limit_table(basic, limits);

    const int n = routing->get_num_node_slots();
    for (int i = 0; i < n; ++i) {
        if (!routing->is_valid_id(i) || routing->is_tepi_node(i)) continue;
        const CDB_RE_ROUTING_PAYLOAD payload = routing->get_payload(i);
        if (!is_route_gid(payload)) continue;
        const uint32_t gid = cdb_re_routing_gid(payload) | CDB_RE_ROUTING_GID_BIT;

        const bool has_crf_parent = crf_parent(*routing, *edge_info, i, gid) != -1;
        const int used = crf_children(*routing, *edge_info, i, gid);
        if (!has_crf_parent && used == 0) continue;

        const DEV_ELEMENT_ENUM element = element_enum_of(die_info, gid);
        if (limits.empty()) continue;
        auto it = limits.find(element);
        if (it == limits.end()) continue;
        int limit = it->second;

        if (gorsel) {
            const int special = KORVA_EXPERT::get_fanout_limit_for_special_cases(die_info, gid, !has_crf_parent);
            if (special != -1) limit = special;
        }
        if (used > limit)
            violations.push_back({gid, static_cast<uint16_t>(element), static_cast<int32_t>(limit),
                                  static_cast<int32_t>(used)});
    }
    return violations;
}

int KORVA_EXPERT::get_fanout_limit_for_special_cases(const DYGR_ROUTE_INFO& info, unsigned int gid, bool is_net_source)
{
    const DEV_ELEMENT_ENUM element = element_enum_of(info, gid);
    if (element == DEV_ELEMENT_LAB_RE) return is_net_source ? 5 : -1;
    if (element != DEV_ELEMENT_LEIM) return -1;
    const DYGR_ROUTE_ELEMENT* e = info.get_dygr_route_element(gid);
    for (auto it = e->begin_real_fanout(), end = e->end_real_fanout(); it != end; ++it)
        if (element_enum_of(info, *it) == DEV_ELEMENT_LAB_RE) return -1;
    return 1;
}

bool KORVA_EXPERT::analyze_fanout_violations(const FITCC_ENV* env, bool assert_on_violation)
{
    if (KORVA_BBIC::any_partitions_blackboxed()) return true;
    const std::vector<FANOUT_VIOLATION> violations = korva_find_fanout_violations_in_crf(env);
    if (violations.empty()) return true;

    msg_vdebug_impl(MSG_D_LEVEL_2, "=== FANOUT LIMIT VIOLATION(S) FOUND ===");
    for (const FANOUT_VIOLATION& v : violations)
        msg_vdebug_impl(MSG_D_LEVEL_2, "    offending DEV_GID %u has %d/%d fanout used (element_enum=%s)", v.gid, v.used,
                        v.limit, dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(v.element_enum)));
    if (assert_on_violation) {
        // The offenders are on the debug lines above; the error keeps to the
        // words a user reports, and the debug output says how many there are.
        msg_vdebug_impl(MSG_D_LEVEL_2, "    %zu element(s) over their fanout limit", violations.size());
        INTERNAL_FAIL("Fanout limits violated. See debug output for details.", FITTER_MODULE_TAG);
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Fanout limit violations found, but I will not assert.");
    return false;
}
