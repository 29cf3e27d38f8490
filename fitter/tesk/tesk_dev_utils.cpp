// TESK_UTILS: descriptions of routing elements and placement blocks for
// the inspection commands.
#include "h/tesk_dev_utils.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "cdb_cmp_entry.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dstr_dev_element_lookup_sys.h"
#include "dygr_die_info.h"
#include "h/tesk_tcl_frame.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "pti_routing_annotator.h"
#include "tdb_timing_model.h"
#include "ycu_framework.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// "<name> enum <kind> (<implementation type>) <implementation name>".
std::string sub_block_text(const DYGR_BLK_SUBBLOCK_INFO& s)
{
    const DYGR_PHYS_IMPL* impl = s.get_phys_impl();
    return s.get_name() + " enum " + dstr_get_debug_string(s.get_element_enum()) + " (" +
           dstr_get_phys_impl_debug_string(s.get_phys_impl_enum()) + ")" + " " + (impl ? impl->get_name() : std::string("NULL"));
}

const char* yes_no(bool b) { return b ? "Y" : "N"; }

} // namespace

// A value outside the four wire directions, including one added to the enum later, comes back as
// "NODIR", so callers can append the result without a null test.
const char* TESK_UTILS::getDirString(DEV_DIRECTION_ENUM direction)
{
    switch (direction) {
    case DEV_DIRECTION_LEFT: return "LEFT";
    case DEV_DIRECTION_RIGHT: return "RIGHT";
    case DEV_DIRECTION_UP: return "UP";
    case DEV_DIRECTION_DOWN: return "DOWN";
    default: return "NODIR";
    }
}

// Gives the location of the mux that drives the element, which getGidDetails prints and inBox
// tests. The stored x,y is taken as the low end of the wire, so the driver of a LEFT or DOWN wire
// sits a full length further on: a LEFT wire at (10,3) with length 4 yields (14,3), while a RIGHT
// wire at the same place stays at (10,3). The element must not be null.
void TESK_UTILS::getMuxLoc(const DYGR_ROUTE_ELEMENT* element, int& x, int& y)
{
    INTERNAL_CHECK(element != nullptr, "element != NULL", FITTER_MODULE_TAG);
    x = element->get_x();
    y = element->get_y();
    const DEV_DIRECTION_ENUM direction = element->get_direction();
    if (direction == DEV_DIRECTION_LEFT) x += element->get_length();
    else if (direction == DEV_DIRECTION_DOWN) y += element->get_length();
}

// Builds one line of text in a fixed order: name, length, direction, mux location, element kind,
// port name if the element has one, then the TePi state. A gid without a route element yields the
// bare name, so callers may pass gids they have not looked up.
std::string TESK_UTILS::getGidDetails(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    std::string text = info->get_gid_name(gid);
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return text;
    int mx = 0, my = 0;
    getMuxLoc(element, mx, my);
    const DEV_ELEMENT_ENUM kind = element->get_element_enum();
    text += " L" + std::to_string(element->get_length()) + " " + getDirString(element->get_direction()) + " (" +
            std::to_string(mx) + "," + std::to_string(my) + ") " + dstr_get_debug_string(kind) + " ";
    uint16_t block_type = 0;
    std::string first_name, port_name;
    if (info->get_block_port_info(kind, element->get_index(), block_type, first_name, port_name)) text += " " + port_name;
    if (info->is_tepi_capable(gid)) text += " TePi " + std::to_string(info->get_tepi_clock_mux_gid(gid));
    else text += " NoTePi";
    return text;
}

void TESK_UTILS::printNodeInfo(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    tesk_print_line("RtElem " + std::to_string(gid) + " " + getGidDetails(info, gid));
}

// Both results are cleared before the lookup, so a gid without an element reports false for both.
// The port type that counts as an output is 2, the same value that PORT_OUTPUT holds further down.
void TESK_UTILS::getIsTlpAndOut(const DYGR_ROUTE_INFO* info, uint32_t gid, bool& is_out, bool& is_tlp)
{
    is_out = is_tlp = false;
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return;
    uint16_t block_type = 0;
    int port_type = 0;
    std::string port_name;
    is_tlp = info->get_top_level_port_info(element->get_element_enum(), element->get_index(), block_type, port_type, port_name);
    is_out = port_type == 2;
}

// Failure is reported as the text "NULL", both for a gid without an element and for an element
// that is not a top-level port. Callers have to compare against that text, since an empty string
// is not the failure value.
std::string TESK_UTILS::getTlpname(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return "NULL";
    uint16_t block_type = 0;
    int port_type = 0;
    std::string port_name;
    if (!info->get_top_level_port_info(element->get_element_enum(), element->get_index(), block_type, port_type, port_name))
        return "NULL";
    return port_name;
}

// A top-level block lists its own sub-blocks and stops there. Any other block is shown through its
// parent, and a block whose parent gid finds no block ends after the summary line.
void TESK_UTILS::printBlockInfo(const DYGR_PLACE_INFO* place, const DYGR_PLACE_BLOCK* block)
{
    if (!block) {
        tesk_print_line("NULL BLK");
        return;
    }
    const DYGR_PHYS_IMPL* impl = place->get_phys_impl(block->get_gid());
    if (!impl) {
        tesk_print_line("NULL PhysImpl");
        return;
    }
    const DYGR_BLOCK_TYPE& type = impl->get_block_type();
    tesk_print_line("  " + block->get_name() + " level " + std::to_string(block->get_level()) + " blkTypName " +
                    type.get_name() + " Composite? " + yes_no(type.is_composite()) + " BlcHandled? " +
                    yes_no(type.is_handled()) + " #BlcReTyps " + std::to_string(type.get_re_types().size()) +
                    " #SubBlks " + std::to_string(impl->get_num_sub_blocks()) + " #PortInfos " +
                    std::to_string(impl->get_num_port_infos()));
    if (block->is_top_level()) {
        if (impl->get_type_value() == DEV_PHYS_IMPL_TEPI) tesk_print_line("TePi Blk ");
        int i = 0;
        for (const DYGR_BLK_SUBBLOCK_INFO* s : impl->sub_blocks())
            tesk_print_line("    Sub-Blk [" + std::to_string(i++) + "] " + sub_block_text(*s));
        return;
    }
    const DYGR_PLACE_BLOCK* parent = place->get_place_block(block->get_parent_gid());
    if (!parent) return;
    // The entry is the sub-block at the site's sub-location in the site's
    // own implementation; a site usually has none, which the error line says.
    tesk_print_line("    Blk is Sub-Blk of " + parent->get_name() + " #subBlks " + std::to_string(impl->get_num_sub_blocks()));
    const int k = block->get_subloc();
    // get_sub_block is called with k only after this bound check. With 3 sub-blocks, k may be 0, 1
    // or 2, and k = 3 ends in the error line.
    if (k >= impl->get_num_sub_blocks()) {
        tesk_print_line("ERROR: too few sub-blocks");
        return;
    }
    tesk_print_line("    " + sub_block_text(*impl->get_sub_block(k)));
}

// Scans the whole route graph on each call, so the cost follows the graph size and not the number
// of hits. With use_mux_loc set, a node matches by its driving mux and not by its stored corner:
// the LEFT wire at (10,3) with length 4 is then found at (14,3) and no longer at (10,3).
std::vector<uint32_t> TESK_UTILS::getNodesAtLoc(const DYGR_ROUTE_INFO* info, int x, int y, bool use_mux_loc)
{
    std::vector<uint32_t> out;
    for (uint32_t gid : info->gids()) {
        const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
        if (!element) continue;
        int ex = element->get_x(), ey = element->get_y();
        if (use_mux_loc) getMuxLoc(element, ex, ey);
        if (ex == x && ey == y) out.push_back(gid);
    }
    return out;
}

// ---- TESK_OPTDLY ---------------------------------------------------------------

namespace {

// Goes through a stream because std::to_string prints floats with six fixed decimals: a delay of
// 1.5e-10 would come out as 0.000000, whereas the stream writes 1.5e-10.
template <class T> std::string num(T v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}

// The compile's chip database entry, or null.
CDB_CHIP_DB_ENTRY* compile_chip_db_entry(CMP_FACADE* facade)
{
    if (!facade) return nullptr;
    CDB_DB_ENTRIES* entries = CDB_CMP_ENTRY::get_db_entries(facade->get_design_namespace());
    return entries ? entries->get_chip_db_entry() : nullptr;
}

// Asked for anew at each use and not cached, so both rebind paths see the facade that is current
// at that moment.
CMP_FACADE* running_facade() { return YCU_FRAMEWORK::get_ycu_instance()->get_facade(); }

// Null when there is no device or the device has no die information. The constructors that use it
// turn that null into an internal error.
const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device && device->get_die_info() ? device->get_die_info()->get_dygr_die_info() : nullptr;
}


} // namespace

// Moves a hole at slot i towards the root until the parent's key is no larger, then drops e into
// it. The old content of slot i is overwritten, so e must already be held outside the heap. The
// strict comparison leaves an entry below a parent with an equal key.
void TESK_OPTDLY::Queue::sift_up(std::size_t i, ENTRY e)
{
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!(m_heap[parent].key > e.key)) break;
        m_heap[i] = m_heap[parent];
        i = parent;
    }
    m_heap[i] = e;
}

void TESK_OPTDLY::Queue::push(float key, uint32_t record)
{
    const ENTRY e{key, record};
    m_heap.push_back(e);
    sift_up(m_heap.size() - 1, e);
}

// Removes the entry with the smallest key; the queue must not be empty. The hole at the root is
// first moved down to a leaf along the smaller children, then the former last entry is placed
// there and sifted up. Keys [1,3,2,5]: 5 is taken off the end, 2 moves to the root, and 5 settles
// in slot 2, giving [2,3,5].
uint32_t TESK_OPTDLY::Queue::pop()
{
    const uint32_t top = m_heap.front().record;
    const ENTRY last = m_heap.back();
    m_heap.pop_back();
    const std::size_t n = m_heap.size();
    // The entry taken off the end was also the top, so there is no hole to fill. Going on would
    // write to slot 0 of an empty vector.
    if (n == 0) return top;
    std::size_t hole = 0;
    for (;;) {
        const std::size_t left = 2 * hole + 1, right = left + 1;
        if (left >= n) break;
        std::size_t child = left;
        if (right < n && m_heap[right].key <= m_heap[left].key) child = right;
        m_heap[hole] = m_heap[child];
        hole = child;
    }
    sift_up(hole, last);
    return top;
}

// Binding comes first and a missing die stops it with an internal error. In NTD mode the annotator
// is left out here, but startDly and toDly build it when they first need it.
TESK_OPTDLY::TESK_OPTDLY(bool ntd) : m_ntd(ntd)
{
    rebind();
    if (ntd) tesk_print_line("Skipping PTI_ROUTING_ANNOTATOR. NTD mode");
    else buildAnnotator();
    tesk_print_line("TESK_OPTDLY ready");
}

// The object owns the annotator and the record blocks. The blocks come from new Data[], hence
// delete[]. The die, route and place pointers are borrowed and are left alone.
TESK_OPTDLY::~TESK_OPTDLY()
{
    tesk_print_line("TESK_OPTDLY DTor");
    delete m_annotator;
    for (Data* b : m_blocks) delete[] b;
}

// Ties the object to the current die and returns true if anything changed. The element count is
// compared along with the pointers, so a graph that changed size at the same address is noticed
// too. A change drops the running search and its stored paths, so getPath has nothing to report
// until the next search.
bool TESK_OPTDLY::rebind()
{
    const DYGR_DIE_INFO* die = current_die();
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    const uint32_t count = route->get_num_elements();
    if (die == m_die && route == m_route && count == m_num_elements) return false;
    const bool first = m_die == nullptr;
    // Has to run before m_visited is replaced: the touched indices refer to the old table, and the
    // queued record numbers belong to the old graph.
    clearSearch();
    m_die = die;
    m_place = die->get_place_info();
    m_route = route;
    m_num_elements = count;
    m_visited.assign(count, Visit());
    m_begid = DEV_ILLEGAL_GLOBAL_ID;
    if (!first) {
        // The annotator read the old die; an NTD object builds its own
        // again at its next need.
        tesk_print_line("TESK_OPTDLY re-bound to the current die");
        delete m_annotator;
        m_annotator = nullptr;
        if (!m_ntd) buildAnnotator();
    }
    return true;
}

// Overwrites m_annotator without deleting what it held, so it may be called only when there is no
// annotator. The lazy callers test for null first, and rebind deletes the old one and clears the
// pointer.
void TESK_OPTDLY::buildAnnotator()
{
    const DEV_BASIC_INFO* basic = DMGR_UTILITY::get_current_device()->get_basic_info();
    const TDB_TIMING_MODEL model(basic->get_family_enum(), DEV_PART_MANAGER::get_speed_of(basic->get_part_enum()), 0,
                                 DMGR_UTILITY::get_loaded_timing_model_enum(0));
    CMP_FACADE* facade = running_facade();
    tesk_print_line("Building PTI_ROUTING_ANNOTATOR...");
    PTI_ROUTING_ANNOTATOR::FLAGS flags;
    flags.route_graph_delays = true;
    m_annotator = new PTI_ROUTING_ANNOTATOR(compile_chip_db_entry(facade), {model}, facade, flags);
}

// Hands out a record number, not a pointer. Recycled records go first, then the rest of the
// current block, then the next block kept from an earlier search, and a new block is allocated
// last. Blocks do not move once allocated, so a Data pointer held by the search loops stays valid
// while they take more records.
uint32_t TESK_OPTDLY::takeRecord()
{
    if (!m_free.empty()) {
        const uint32_t d = m_free.back();
        m_free.pop_back();
        return d;
    }
    if (m_used == BLOCK) {
        if (m_blocks.empty() || m_block + 1 >= m_blocks.size()) {
            m_blocks.push_back(new Data[BLOCK]());
            m_block = m_blocks.size() - 1;
        } else {
            ++m_block;
        }
        m_used = 0;
    }
    // Record numbers run on across blocks: slot 7 of block 2 is 2 * BLOCK + 7. The contents may be
    // left over from an earlier search, so the taker must set the delay, index and parent itself.
    return static_cast<uint32_t>(m_block * BLOCK + m_used++);
}

void TESK_OPTDLY::clearSearch()
{
    // Back to the first block; the records are overwritten as they are taken.
    m_block = 0;
    // With no block yet, a full count makes the next takeRecord allocate the first one; otherwise
    // counting restarts at slot 0 of block 0.
    m_used = m_blocks.empty() ? BLOCK : 0;
    m_free.clear();
    m_queue.clear();
    // Resets just the entries the last search wrote, so a small search on a large graph does not
    // pay for clearing the whole table. This relies on the search loops recording an index the
    // first time they mark it.
    for (uint32_t i : m_touched)
        if (i < m_visited.size()) m_visited[i] = Visit();
    m_touched.clear();
}

// Delay of the begin node itself. There is no source or predecessor to name, so both are passed as
// illegal ids. The wire part is printed for information, and only the child part enters the search
// total.
TESK_OPTDLY::Dly TESK_OPTDLY::startDly(uint32_t id)
{
    if (!m_annotator) buildAnnotator();
    TDB_RE_HOP wire, child;
    m_annotator->get_gid_to_gid_delay(wire, child, DEV_ILLEGAL_GLOBAL_ID, id, DEV_ILLEGAL_GLOBAL_ID);
    tesk_print_line("startDly wiredly: " + num(wire.max_rise) + "," + num(wire.max_fall) + " childdly: " +
                    num(child.max_rise) + "," + num(child.max_fall));
    return Dly{child.max_rise, child.max_fall};
}

// Delay of the step from one node to the next, wire and child parts added, separately for rise and
// fall. pred is the node before from, because the annotator takes the preceding node into account
// as an argument; use the illegal id when there is none. Works in NTD mode too, by building the
// annotator on demand.
TESK_OPTDLY::Dly TESK_OPTDLY::toDly(uint32_t from, uint32_t to, uint32_t pred)
{
    if (!m_annotator) buildAnnotator();
    TDB_RE_HOP wire, child;
    m_annotator->get_gid_to_gid_delay(wire, child, from, to, pred);
    return Dly{wire.max_rise + child.max_rise, wire.max_fall + child.max_fall};
}

// Tests the driving mux and not the stored corner, with all four borders included. A long LEFT or
// DOWN wire can therefore fall outside the box although its x,y lies inside.
bool TESK_OPTDLY::inBox(const DYGR_ROUTE_ELEMENT* element) const
{
    if (!element) return false;
    int mx = 0, my = 0;
    TESK_UTILS::getMuxLoc(element, mx, my);
    return mx >= m_x_min && mx <= m_x_max && my >= m_y_min && my <= m_y_max;
}

// Sets up a new search and discards the previous one, including the paths getPath could return.
// The box is centred on the stored x,y of the begin node and cut to the grid: x = 5, wx = 8 and a
// grid of 100 give 0 to 13. Call this before getNext.
void TESK_OPTDLY::start(uint32_t begid, int wx, int wy)
{
    const DYGR_ROUTE_ELEMENT* begin = m_route->get_dygr_route_element(begid);
    INTERNAL_CHECK(begin != nullptr, "begin element", FITTER_MODULE_TAG);
    m_begid = begid | DEV_ROUTING_GID_BIT;
    m_wx = wx;
    m_wy = wy;
    const int x = begin->get_x(), y = begin->get_y();
    // Widened, so that a half-width near the int range cannot wrap.
    auto clamp = [](int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::max(lo, std::min(v, hi))); };
    const int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    m_x_min = clamp(std::max<int64_t>(int64_t(x) - wx, 0), lo, hi);
    m_x_max = clamp(std::min<int64_t>(int64_t(x) + wx, m_route->get_nx()), lo, hi);
    m_y_min = clamp(std::max<int64_t>(int64_t(y) - wy, 0), lo, hi);
    m_y_max = clamp(std::min<int64_t>(int64_t(y) + wy, m_route->get_ny()), lo, hi);
    tesk_print_line("Start from " + m_route->get_gid_name(m_begid) + " (" + num(x) + "," + num(y) + ") Bbox (" +
                    num(m_x_min) + "," + num(m_y_min) + " -> (" + num(m_x_max) + "," + num(m_y_max) + ")");
    clearSearch();
    const Dly begin_dly = startDly(m_begid);
    const uint32_t n = takeRecord();
    Data* r = record(n);
    r->dly = begin_dly;
    r->index = dev_routing_index(m_begid);
    r->parent = DEV_ILLEGAL_GLOBAL_ID;
    // Marked as queued but not settled, so the first pop treats the begin node like any other. The
    // illegal parent set above is what ends the walk in getPath.
    m_visited[r->index] = Visit::of(n, false);
    m_touched.push_back(r->index);
    m_queue.push(DataCmp::key(r), n);
}

// Continues the search from where the last call stopped and returns the next end point, taken in
// order of queue key; false means the queue has run dry. All state lives in the queue and the
// visit table, so another start, p2p or a changed rebind between two calls ends the enumeration.
bool TESK_OPTDLY::getNext(Dly& dly, uint32_t& id)
{
    while (!m_queue.empty()) {
        const uint32_t rn = m_queue.pop();
        const Data* r = record(rn);
        Visit& v = m_visited[r->index];
        // A node is queued once for each route that reached it before it was settled. The first
        // copy popped wins; later ones are obsolete and their records can be reused. Settled
        // records must not be recycled, because getPath walks through them.
        if (v.settled()) {
            m_free.push_back(rn);
            continue;
        }
        // Pushing leaves the table pointing at the newest record for the node, which need not be
        // the cheapest. Storing the popped record here makes the parent chain follow the winning
        // route.
        v = Visit::of(rn, true);
        const uint32_t cur = r->index | DEV_ROUTING_GID_BIT, pred = r->parent;
        // The begin node may itself be an end point and must still be expanded. Any other end
        // point is returned without looking at its fanout, so no route found here passes through
        // one.
        if (cur != m_begid && m_route->is_search_end_point(cur)) {
            dly = r->dly;
            id = cur;
            return true;
        }
        for (auto it = m_route->begin_fanout_gids(cur), end = m_route->end_fanout_gids(cur); it != end; ++it) {
            const uint32_t f = *it;
            // The three skip tests in order of cost; none has a side effect.
            const uint32_t fi = dev_routing_index(f);
            if (fi < m_visited.size() && m_visited[fi].settled()) continue;
            const DYGR_ROUTE_ELEMENT* e = m_route->get_dygr_route_element(f);
            if (!e || !inBox(e)) continue;
            Dly d;
            // The NTD flag is tested as well as the pointer, since startDly may have built an
            // annotator even in NTD mode. Without timing, a step costs the wire length plus one,
            // so that zero-length elements still count: from a total of 2, a wire of length 4
            // gives 2 + 5 = 7 for both rise and fall.
            if (m_annotator && !m_ntd) {
                TDB_RE_HOP wire, child;
                m_annotator->get_gid_to_gid_delay(wire, child, cur, f, pred);
                d.first = (wire.max_rise + child.max_rise) + r->dly.first;
                d.second = (wire.max_fall + child.max_fall) + r->dly.second;
            } else {
                const float L = static_cast<float>(e->get_length()) + 1.0f;
                d.first = L + r->dly.first;
                d.second = L + r->dly.second;
            }
            const uint32_t nn = takeRecord();
            Data* n = record(nn);
            n->dly = d;
            n->index = fi;
            n->parent = cur;
            if (m_visited[fi].empty()) m_touched.push_back(fi);
            m_visited[fi] = Visit::of(nn, false);
            m_queue.push(DataCmp::key(n), nn);
        }
    }
    return false;
}

// Follows the parents from endid back to the begin node and appends to path, end first: a search
// a, b, c yields c, b, a. It needs the visit table of the latest search, and the node must have
// been popped; one that is merely queued is refused because its route is not final.
bool TESK_OPTDLY::getPath(uint32_t endid, Path& path) const
{
    if (m_visited.empty()) {
        tesk_print_line("ERROR: No expdata. Run rpt_opt_dly first");
        return false;
    }
    const uint32_t idx = dev_routing_index(endid);
    if (idx >= m_visited.size()) {
        tesk_print_line("ERROR: Route-graph node " + num(static_cast<int>(idx)) + " for node " + num(endid) + " not in expdata");
        return false;
    }
    if (!m_visited[idx].settled()) {
        tesk_print_line("ERROR: Route-graph node " + num(static_cast<int>(idx)) + " for node " + num(endid) + " not popped");
        return false;
    }
    const Data* r = record(m_visited[idx].record());
    for (;;) {
        path.emplace_back(r->dly, r->index | DEV_ROUTING_GID_BIT);
        if (r->parent == DEV_ILLEGAL_GLOBAL_ID) break;
        // A parent was settled before its fanout was queued, so its table entry names its final
        // record and the chain cannot reach an unsettled node.
        r = record(m_visited[dev_routing_index(r->parent)].record());
    }
    return true;
}

// Shifts the stored path by (dx,dy) and times it again at the new place. Each node is looked up by
// kind, shifted x,y and unchanged z and index; a single node without a counterpart fails the whole
// call.
bool TESK_OPTDLY::xlatePath(uint32_t endid, int dx, int dy, Path& path)
{
    Path stored;
    if (!getPath(endid, stored)) {
        tesk_print_line("xlatePath: Failed to find stored path to " + num(endid));
        return false;
    }
    Dly acc;
    uint32_t prev = DEV_ILLEGAL_GLOBAL_ID, prevprev = DEV_ILLEGAL_GLOBAL_ID;
    Path out;
    // The stored path is end first, while the delays must be summed from the begin, hence the
    // reverse walk. The first node adds no step, so the begin delay from startDly is not part of
    // these totals.
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        const DYGR_ROUTE_ELEMENT* e = m_route->get_dygr_route_element(it->second);
        const uint32_t answer = m_route->get_gid(e->get_element_enum(), e->get_x() + dx, e->get_y() + dy, e->get_z(), e->get_index());
        if (answer == DEV_ILLEGAL_GLOBAL_ID) {
            tesk_print_line("xlatePath: Failed to find xgid for " + num(it->second));
            return false;
        }
        if (!m_route->get_dygr_route_element(answer)) {
            tesk_print_line("Xlate failed for " + num(it->second) + " offset (" + num(dx) + "," + num(dy) + ")");
            return false;
        }
        if (prev != DEV_ILLEGAL_GLOBAL_ID) {
            const Dly step = toDly(prev, answer, prevprev);
            acc.first += step.first;
            acc.second += step.second;
        }
        out.emplace_back(acc, answer);
        prevprev = prev;
        prev = answer;
    }
    // Reversed again to give the end-first order that getPath produces and printPath expects.
    // Appending only now leaves the caller's path untouched when the shift fails.
    path.insert(path.end(), out.rbegin(), out.rend());
    return true;
}

std::string TESK_OPTDLY::dlyText(const Dly& d) { return "[" + num(d.first) + "," + num(d.second) + "] "; }

// Walks backwards through an end-first path, so the lines read from the begin node to the end
// node.
void TESK_OPTDLY::printPath(const Path& path) const
{
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        tesk_print_line(" " + dlyText(it->first) + " " + num(it->second) + " " + TESK_UTILS::getGidDetails(m_route, it->second));
}

// Finds the cheapest route between two nodes and prints it. Half-widths equal to the grid size
// make the box cover the whole grid. Unlike getNext, it expands end points as well and times steps
// with the annotator even in NTD mode. It replaces any search in progress.
bool TESK_OPTDLY::p2p(uint32_t begid, uint32_t endid, Dly& dly)
{
    start(begid, m_route->get_nx(), m_route->get_ny());
    while (!m_queue.empty()) {
        const uint32_t rn = m_queue.pop();
        const Data* r = record(rn);
        Visit& v = m_visited[r->index];
        if (v.settled()) {
            m_free.push_back(rn);
            continue;
        }
        v = Visit::of(rn, true);
        const uint32_t cur = r->index | DEV_ROUTING_GID_BIT, pred = r->parent;
        // Tested when the node is popped and not when it is first seen in a fanout, because a
        // cheaper route to it may still be waiting in the queue. endid may come with or without
        // the routing bit.
        if (cur == (endid | DEV_ROUTING_GID_BIT)) {
            dly = r->dly;
            Path path;
            if (getPath(endid, path)) printPath(path);
            return true;
        }
        for (auto it = m_route->begin_fanout_gids(cur), end = m_route->end_fanout_gids(cur); it != end; ++it) {
            const uint32_t f = *it;
            const DYGR_ROUTE_ELEMENT* e = m_route->get_dygr_route_element(f);
            if (!e || !inBox(e)) continue;
            const uint32_t fi = dev_routing_index(f);
            if (m_visited[fi].settled()) continue;
            const Dly step = toDly(cur, f, pred);
            const uint32_t nn = takeRecord();
            Data* n = record(nn);
            n->dly = Dly{step.first + r->dly.first, step.second + r->dly.second};
            n->index = fi;
            n->parent = cur;
            if (m_visited[fi].empty()) m_touched.push_back(fi);
            m_visited[fi] = Visit::of(nn, false);
            m_queue.push(DataCmp::key(n), nn);
        }
    }
    return false;
}

// Converts to picoseconds, rounding halves away from zero: 123.4 becomes 123 and -2.6 becomes -3.
// The no-delay marker maps to -2147483647, one above the value used for negative overflow, so the
// two stay distinct in the output.
int32_t TESK_OPTDLY::ps(float seconds)
{
    if (seconds == TDB_RE_HOP::NO_DELAY) return -2147483647;
    const float v = seconds >= 0 ? seconds * 1.0e12f + 0.5f : seconds * 1.0e12f - 0.5f;
    if (std::isnan(v)) return 0;
    // Casting an out-of-range float or a NaN to an integer is undefined, so those cases are
    // settled before the cast. As a float, 2147483647 rounds up to 2147483648, which is why the
    // test includes equality.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Prints the graph breadth first. There is no visited set, so a node reached by two routes is
// printed twice and the output can grow quickly with levels. For levels = 2 the start node is
// listed as level 1 and its neighbours as level 2; the next ring is queued but dropped. Zero
// levels print nothing.
bool TESK_OPTDLY::printConnectivity(uint32_t id, unsigned levels, bool delay, bool uphill) const
{
    std::deque<std::pair<uint32_t, unsigned>> queue;
    queue.emplace_back(id, 0u);
    while (!queue.empty()) {
        // Copied and not bound by reference, since pop_front destroys the element.
        const auto [gid, level] = queue.front();
        queue.pop_front();
        if (level >= levels) continue;
        tesk_print_line("Level " + num(level + 1) + " " + TESK_UTILS::getGidDetails(m_route, gid));
        const int parent_class = m_annotator ? m_annotator->get_wire_class(gid, DEV_ILLEGAL_GLOBAL_ID) : -1;
        auto it = uphill ? m_route->begin_fanin_gids(gid) : m_route->begin_fanout_gids(gid);
        const auto end = uphill ? m_route->end_fanin_gids(gid) : m_route->end_fanout_gids(gid);
        for (; it != end; ++it) {
            const uint32_t f = *it;
            // A node that feeds itself still gets its line, but is not queued again.
            if (f != gid) queue.emplace_back(f, level + 1);
            std::string line = "  " + num(f) + " " + TESK_UTILS::getGidDetails(m_route, f);
            if (delay) {
                // Without an annotator the parent class is -1, so this branch also keeps the ones
                // below from using a null pointer.
                if (parent_class == -1) line += " Parent wireclass is illegal";
                else if (m_annotator->get_wire_class(f, DEV_ILLEGAL_GLOBAL_ID) == -1) line += " Child wireclass is illegal";
                else {
                    TDB_RE_HOP wire, child;
                    // Delays are asked for in the direction of signal flow: going uphill the
                    // neighbour f drives gid, going down gid drives f.
                    if (uphill) m_annotator->get_gid_to_gid_delay(wire, child, f, gid, DEV_ILLEGAL_GLOBAL_ID);
                    else m_annotator->get_gid_to_gid_delay(wire, child, gid, f, DEV_ILLEGAL_GLOBAL_ID);
                    line += " WireDly (" + num(wire.max_rise) + "," + num(ps(wire.max_fall)) + "," + num(wire.min_rise) + "," +
                            num(ps(wire.min_fall)) + ") " + " CdDly (" + num(child.max_rise) + "," + num(ps(child.max_fall)) +
                            "," + num(child.min_rise) + "," + num(ps(child.min_fall)) + ") ";
                }
            }
            tesk_print_line(line);
        }
    }
    return true;
}

bool TESK_OPTDLY::printDnConnectivity(uint32_t id, unsigned levels, bool delay) const
{
    return printConnectivity(id, levels, delay, false);
}

bool TESK_OPTDLY::printUpConnectivity(uint32_t id, unsigned levels, bool delay) const
{
    return printConnectivity(id, levels, delay, true);
}

// One object shared by all callers. ntd takes effect only in the call that first constructs it;
// later values are ignored. The rebind on each call can drop a search that is under way if the die
// has changed.
TESK_OPTDLY& TESK_OPTDLY_INST(bool ntd)
{
    static TESK_OPTDLY s_optdly(ntd);
    s_optdly.rebind();
    return s_optdly;
}

// ---- TESK_DEM_WRAPPER ----------------------------------------------------------

namespace {

CDB_ATOM_NETLIST* compile_netlist()
{
    CDB_CHIP_DB_ENTRY* entry = compile_chip_db_entry(running_facade());
    return entry ? entry->get_atom_netlist() : nullptr;
}

// Compares without regard to case. The length test keeps the loop within both strings, and the
// casts are needed because tolower is undefined for negative char values.
bool same_name(const char* a, const std::string& b)
{
    if (!a) return false;
    const std::size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string full_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_hpath_to_root() : std::string();
}

} // namespace

TESK_DEM_WRAPPER::TESK_DEM_WRAPPER()
{
    tesk_print_line("Getting netlist...");
    m_netlist = compile_netlist();
    tesk_print_line("Getting DEM...");
    m_dem = PTI_DEM::get_instance(running_facade(), 0);
    m_device = DMGR_UTILITY::get_current_device();
    std::ostringstream os;
    os << static_cast<const void*>(m_dem);
    tesk_print_line("TESK_DEM_WRAPPER ready. _dem " + os.str());
    if (cfg_is_on("pti_dem_optdly", false)) {
        tesk_print_line("TESK_DEM_WRAPPER enabling p2p mode from ini");
        int scratch = 0;
        m_dem->set_mode(&scratch, PTI_DEM::MODE_P2P_ON, true);
        tesk_print_line("Error: This p2p support in dem is WIP.");
    }
}

// Compares netlist and device by address and fetches the DEM again when either differs. Terminals
// obtained through getIterm belong to the netlist of that time and should be looked up again after
// a true result.
bool TESK_DEM_WRAPPER::rebind()
{
    CDB_ATOM_NETLIST* netlist = compile_netlist();
    const void* device = DMGR_UTILITY::get_current_device();
    if (netlist == m_netlist && device == m_device) return false;
    m_netlist = netlist;
    m_device = device;
    m_dem = PTI_DEM::get_instance(running_facade(), 0);
    tesk_print_line("TESK_DEM_WRAPPER re-bound to the current netlist");
    return true;
}

bool TESK_DEM_WRAPPER::getEstDly(IC_DELAY& ic, CDB_ATOM_ITERM* iterm, int sx, int sy, int sz, int dx, int dy, int dz, bool debug)
{
    // The order matters: refresh an outdated model, register this one terminal as the connection
    // list, then query. The x,y of both ends is passed twice, while z is passed once.
    if (m_dem->is_out_of_date()) m_dem->refresh();
    m_dem->set_connection_list({iterm}, true);
    return m_dem->get_ic_delay(ic, iterm, 0, sx, sy, sx, sy, sz, dx, dy, dx, dy, dz, 0, debug);
}

void TESK_DEM_WRAPPER::setP2p()
{
    int scratch = 0;
    m_dem->set_mode(&scratch, PTI_DEM::MODE_P2P_ON, true);
    tesk_print_line("Error: This p2p support in dem is WIP.");
}

void TESK_DEM_WRAPPER::clrP2p()
{
    int scratch = 0;
    m_dem->set_mode(&scratch, PTI_DEM::MODE_P2P_OFF, true);
}

// The atom's full path must match exactly, including case, while the port name is compared without
// case. Names are built and compared atom by atom, so keep the result when it is needed often.
// Null means no netlist or no match.
CDB_ATOM_ITERM* TESK_DEM_WRAPPER::getIterm(const std::string& atom, const std::string& port) const
{
    if (!m_netlist) return nullptr;
    for (CDB_ATOM_NODE* node : m_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (full_name(node) != atom) continue;
        for (CDB_ATOM_ITERM* t : node->iterms())
            if (t && same_name(t->get_wysiwyg_port_name(), port)) return t;
    }
    return nullptr;
}

void TESK_DEM_WRAPPER::dbgDumpAtoms() const
{
    if (!m_netlist) return;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    for (const CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const std::string type = atom->is_lcell_comb() ? "LUT" : atom->is_ff() ? "FF"
                                                         : text(DBS_TRANSLATOR::get_debug_string_name(atom->get_basic_type()));
        // Unplaced atoms have no coordinates: -1.
        long x = -1, y = -1;
        if (atom->get_x() >= 0 && atom->get_y() >= 0) {
            x = std::lround(atom->get_x());
            y = std::lround(atom->get_y());
        }
        tesk_print_line("Atom [" + num(atom->get_id()) + "] gid " + num(atom->get_location_index()) + " " + type + " " +
                        full_name(atom) + " (" + num(x) + "," + num(y) + ")");
        tesk_print_line("Iterms ");
        int i = 0;
        for (const CDB_ATOM_ITERM* t : atom->citerms()) {
            // Missing terminals are skipped before the counter advances, so the number in brackets
            // counts the terminals printed and may differ from the position in the list.
            if (!t) continue;
            tesk_print_line("  Term [" + num(i++) + "] " + text(t->get_wysiwyg_port_name()) + " " + num(t->get_port_index()) +
                            " " + text(DBS_TRANSLATOR::get_debug_string_name(t->get_port_type())));
        }
        tesk_print_line("Oterms ");
        i = 0;
        for (const CDB_ATOM_OTERM* t : atom->coterms()) {
            if (!t) continue;
            tesk_print_line("  Term [" + num(i++) + "] " + text(t->get_wysiwyg_port_name()) + " " + num(t->get_port_index()) +
                            " " + text(DBS_TRANSLATOR::get_debug_string_name(t->get_port_type())));
        }
    }
}

TESK_DEM_WRAPPER& TESK_DEM_WRAPPER_INST()
{
    static TESK_DEM_WRAPPER s_wrapper;
    s_wrapper.rebind();
    return s_wrapper;
}

// ---- TESK_DLY_COMP -------------------------------------------------------------

namespace {

constexpr int LAB_TYPE = 226;
constexpr int PORT_OUTPUT = 2;
// Marks an output without a z. Real results of getLaboutZ lie between 1 and 59, so it cannot be
// mistaken for one.
constexpr int NO_Z = 0x7FFFFFFF;

// The source z of top output n (n = 0 .. 19): the pairs 3n + 1, 3n + 2.
const int s_labout_z[20] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 28, 29};

const std::regex& digits()
{
    static const std::regex r("[0-9]+", std::regex::ECMAScript);
    return r;
}

// Maps a piece of an input port name to an index into m_terms, which the TESK_DLY_COMP constructor
// fills in the order DATAA to DATAF. The two orders must stay in step.
struct MUX_PATTERN {
    const char* pattern;
    int terminal;   // 0 = DATAA .. 5 = DATAF
};
const MUX_PATTERN s_mux_patterns[] = {{"leima[", 0}, {"leimb[", 1}, {"leimc0[", 2}, {"leimd0[", 3}, {"leime[", 4}, {"leimf[", 5}};

// The block-port query of an element when it is a port of a logic block.
bool lab_port(const DYGR_ROUTE_INFO* route, const DYGR_ROUTE_ELEMENT* e, std::string& port)
{
    uint16_t block_type = 0;
    std::string first;
    // The && guarantees that the query has filled block_type before it is compared.
    return e && route->get_block_port_info(e->get_element_enum(), e->get_index(), block_type, first, port) &&
           block_type == LAB_TYPE;
}

// The first run of digits as a number; false without one (or one too long).
bool first_number(const std::string& s, long& n)
{
    std::smatch m;
    if (!std::regex_search(s, m, digits())) return false;
    try {
        n = std::stol(m.str());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

// Collects the route data, the two shared helpers and the six input terminals of the atom
// reduce_and_0, which the loaded design must contain. If one is missing, construction stops early
// with m_ready not set and m_terms partly filled. The helpers are borrowed and not owned.
TESK_DLY_COMP::TESK_DLY_COMP() : m_bins(NUM_BINS, 0)
{
    const DYGR_DIE_INFO* die = current_die();
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    m_route = die->get_route_info();
    m_place = die->get_place_info();
    m_dem = &TESK_DEM_WRAPPER_INST();
    m_optdly = &TESK_OPTDLY_INST(false);
    m_lab = dstr_get_dev_element_enum_by_string("LAB");
    INTERNAL_CHECK((m_lab != DEV_ELEMENT_INVALID) && (m_lab != dsym_get_generic_dev_element_enum()),
                   "(_labEnum != DEV_ELEMENT_INVALID) && (_labEnum != dsym_get_generic_dev_element_enum())", FITTER_MODULE_TAG);
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
        const std::string port = std::string("DATA") + letter;
        CDB_ATOM_ITERM* t = m_dem->getIterm("reduce_and_0", port);
        if (!t) {
            tesk_print_line("ERROR: failed to find iterm reduce_and_0|" + port);
            return;
        }
        m_terms.push_back(t);
    }
    m_ready = true;
}

// Returns the first top-level block of the LAB kind at the location. id is written only on
// success, so the caller sets its own default.
const DYGR_PLACE_BLOCK* TESK_DLY_COMP::getCompBlk(unsigned x, unsigned y, uint32_t& id) const
{
    for (uint32_t g : m_place->get_gids_at(static_cast<int>(x), static_cast<int>(y))) {
        const DYGR_PLACE_BLOCK* b = m_place->get_place_block(g);
        if (b && b->is_top_level() && b->get_element_enum() == m_lab) {
            id = g;
            return b;
        }
    }
    return nullptr;
}

// Appends to outs without clearing it, and takes just the output ports whose name contains
// "laboutt".
void TESK_DLY_COMP::getCompBlkOuts(unsigned x, unsigned y, std::vector<uint32_t>& outs) const
{
    // A location without a logic block has no id to show: -1.
    uint32_t id = DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_PLACE_BLOCK* b = getCompBlk(x, y, id);
    tesk_print_line("getCompBlkOuts blkId " + (b ? num(id) : std::string("-1")) + " " + (b ? b->get_name() : std::string("NULL")));
    if (!b) {
        tesk_print_line("getCompBlkOuts failed to find blk at (" + num(x) + "," + num(y) + ")");
        return;
    }
    for (const std::string& name : m_route->get_block_icd_port_names(id, PORT_OUTPUT))
        if (name.find("laboutt") != std::string::npos) outs.push_back(m_route->get_block_icd_port_gid(id, PORT_OUTPUT, name));
}

// Turns an output's name into its source z: the number selects a table entry, and the bottom row
// is offset by 30. laboutt[5] gives 8 and laboutb[5] gives 38. Elements that are not such outputs,
// and numbers of 20 or more, give NO_Z.
int TESK_DLY_COMP::getLaboutZ(const DYGR_ROUTE_ELEMENT* element) const
{
    std::string port;
    if (!lab_port(m_route, element, port)) return NO_Z;
    int base = 0;
    if (port.find("laboutt[") != std::string::npos) base = 0;
    else if (port.find("laboutb[") != std::string::npos) base = 30;
    else return NO_Z;
    long n = 0;
    if (!first_number(port, n)) return NO_Z;
    if (n < 0 || n >= 20) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "getLaboutZ: output %s has no z; skipped", port.c_str());
        return NO_Z;
    }
    const int z = base + s_labout_z[n];
    tesk_print_line("getLaboutZ " + port + " z: " + num(static_cast<unsigned>(z)));
    return z;
}

CDB_ATOM_ITERM* TESK_DLY_COMP::findMatchingIterm(const DYGR_ROUTE_ELEMENT* element, unsigned& z) const
{
    std::string port;
    if (!lab_port(m_route, element, port)) return nullptr;
    int terminal = -1;
    for (const MUX_PATTERN& p : s_mux_patterns)
        if (port.find(p.pattern) != std::string::npos) {
            terminal = p.terminal;
            break;
        }
    if (terminal < 0 || static_cast<std::size_t>(terminal) >= m_terms.size()) return nullptr;
    z = 0;
    // The last run of digits wins, which matters because some patterns contain a digit themselves:
    // in leimc0[7] the runs are 0 and 7, so z ends as 6 * 7 = 42.
    for (std::sregex_iterator it(port.begin(), port.end(), digits()), end; it != end; ++it) {
        try {
            z = 6u * static_cast<unsigned>(std::stoul(it->str()));
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return m_terms[terminal];
}

// Returns true when the element is to be ignored, and n is then left unset. Just the leima[ inputs
// of logic blocks pass, with n taken from the first run of digits in the name.
bool TESK_DLY_COMP::ignInp(const DYGR_ROUTE_ELEMENT* element, unsigned& n) const
{
    std::string port;
    if (!lab_port(m_route, element, port) || port.find("leima[") == std::string::npos) return true;
    long v = 0;
    if (!first_number(port, v)) return true;
    n = static_cast<unsigned>(v);
    return false;
}

// For each laboutt output in the rectangle, searches for the nearby logic block inputs and
// compares the DEM estimate with the searched delay. The results form a histogram of the estimate
// as a percentage of the searched delay, restarted on each call.
void TESK_DLY_COMP::compareDem(unsigned x1, unsigned x2, unsigned y1, unsigned y2, int wx, int wy, bool debug)
{
    std::fill(m_bins.begin(), m_bins.end(), 0u);
    // Bounds beyond the grid mean its last column or row.
    const unsigned last_x = static_cast<unsigned>(std::max(0, m_place->get_nx() - 1));
    const unsigned last_y = static_cast<unsigned>(std::max(0, m_place->get_ny() - 1));
    x2 = std::min(x2, last_x);
    y2 = std::min(y2, last_y);
    unsigned not_binned = 0;
    // Clamping the upper bounds first also keeps the unsigned counters from wrapping past the
    // largest value, which would make the loops endless. A start beyond the grid runs no
    // iteration.
    for (unsigned x = x1; x <= x2 && x1 <= x2; ++x) {
        for (unsigned y = y1; y <= y2 && y1 <= y2; ++y) {
            std::vector<uint32_t> outs;
            getCompBlkOuts(x, y, outs);
            for (uint32_t o : outs) {
                const int z = getLaboutZ(m_route->get_dygr_route_element(o));
                if (z == NO_Z) continue;
                m_optdly->start(o, wx + 1, wy + 1);
                TESK_OPTDLY::Dly d;
                uint32_t g = 0;
                while (m_optdly->getNext(d, g)) {
                    const DYGR_ROUTE_ELEMENT* e = m_route->get_dygr_route_element(g);
                    if (!e) continue;
                    const int ex = e->get_x(), ey = e->get_y();
                    // The search box is one wider than asked for and tests the mux location, so
                    // the window is applied again here to the stored x,y. With wx = 2 the box
                    // reaches 3 columns out, and an input 3 columns away is dropped.
                    if (std::abs(static_cast<long>(x) - ex) > wx || std::abs(static_cast<long>(y) - ey) > wy) continue;
                    unsigned dz = 0;
                    CDB_ATOM_ITERM* t = findMatchingIterm(e, dz);
                    if (!t) continue;
                    TESK_DEM_WRAPPER::IC_DELAY ic;
                    if (!m_dem->getEstDly(ic, t, static_cast<int>(x), static_cast<int>(y), z, ex, ey, static_cast<int>(dz), false))
                        continue;
                    const double best = std::max(d.first, d.second);
                    const double est = std::max(ic.max_rise, ic.max_fall);
                    // Written as negated comparisons so that a NaN is rejected too; best must be
                    // above zero because it is the divisor.
                    if (!(best > 0) || !(est >= 0) || std::isnan(est)) {
                        ++not_binned;
                        continue;
                    }
                    const double ratio = 100.0 * est / best;
                    // Fractions are cut off: 137.9 counts in bin 137, and anything from 200 up
                    // shares bin 200. Testing before the cast keeps huge ratios out of the integer
                    // conversion and the index within 0 to 200, so NUM_BINS must be at least 201.
                    const int r = ratio >= 200.0 ? 200 : static_cast<int>(ratio);
                    ++m_bins[r];
                    if (debug)
                        tesk_print_line(num(o) + " " + num(g) + " " + "(" + num(x) + "," + num(y) + "," + num(static_cast<unsigned>(z)) +
                                        ") -> " + "(" + num(static_cast<unsigned>(ex)) + "," + num(static_cast<unsigned>(ey)) + "," +
                                        num(dz) + ") optW " + num(best) + " demW " + num(est) + " " + num(g));
                }
            }
        }
    }
    if (not_binned) msg_vdebug_impl(MSG_D_LEVEL_2, "compareDem: %u pairs without a usable ratio were not binned", not_binned);
    for (int i = 0; i < NUM_BINS; ++i) tesk_print_line(num(i) + " " + num(m_bins[i]));
}
