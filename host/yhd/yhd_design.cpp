// The design database: models, partition states, partitions, the design
// and its root. Start at YHD_DESIGN's constructor (how partitions come
// from the netlist's black boxes) and link_partitions_to_boxes (how a
// state switch reaches the netlist hierarchy).
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include "yhd_design_sys.h"
#include "hdb_ip.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "hdb_option.h"
#include "place_db.h"
#include "yhd/yhd_host.h"

// ---------------------------------------------------------------------------
// Models

const char* const CDB_ATOM_YDB_MODEL::s_model_type_string = "atom";
// States find their models by these names and then compare the type before casting, so each name
// must stay unique within a state.
const char* const CDB_ATOM_YDB_MODEL::s_model_name = "netlist";
const char* const YHD_ROUTING_MODEL::s_model_name = "routing";

// Names a netlist that something else owns, as a box does for its child; m_owned stays empty until
// take_netlist().
CDB_ATOM_YDB_MODEL::CDB_ATOM_YDB_MODEL(CDB_ATOM_NETLIST* linked) : m_netlist(linked)
{
    get_header().set_type(s_model_type_string);
}

// m_netlist must be initialised before m_owned, which the member declaration order decides: the
// move empties owned, and get() after it would give null.
CDB_ATOM_YDB_MODEL::CDB_ATOM_YDB_MODEL(std::unique_ptr<CDB_ATOM_NETLIST> owned)
    : m_netlist(owned.get()), m_owned(std::move(owned))
{
    get_header().set_type(s_model_type_string);
}

CDB_ATOM_YDB_MODEL::~CDB_ATOM_YDB_MODEL() = default;

void CDB_ATOM_YDB_MODEL::take_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist)
{
    if (!netlist) return;
    // Ownership comes back only for the netlist already named here, so m_netlist stays the same
    // through lending and return.
    if (netlist.get() != m_netlist) INTERNAL_FAIL("netlist.get() == m_netlist", "HOST");
    m_owned = std::move(netlist);
}

namespace {

// A copy of a partition's netlist. A netlist with boundary ports can only be
// copied inside a box, so it is lent for the copy to a stand-in box (with
// ports of the same indices and directions) in a scratch netlist, copied
// with it, and given back to where it was; the copy's boundary ports bind
// to the real box when the copy is linked in.
std::unique_ptr<CDB_ATOM_NETLIST> copy_partition_netlist(CDB_ATOM_NETLIST* n, std::unique_ptr<CDB_ATOM_NETLIST>& owned)
{
    std::vector<int> dirs; // per box port: 1 input, 0 output, -1 unknown
    for (const CDB_ATOM_NODE* a : n->get_atom_list())
        if (a && a->is_hier_port()) {
            auto* hp = static_cast<const CDB_ATOM_HIER_PORT*>(a);
            // Ports may arrive in any order. Indices 0 and 2 alone give three entries with dirs[1]
            // left at -1, and that gap is later filled with a port made like an input's, which
            // keeps index 2 in place.
            if (hp->get_box_port_index() >= dirs.size()) dirs.resize(hp->get_box_port_index() + 1, -1);
            dirs[hp->get_box_port_index()] = hp->is_box_input() ? 1 : 0;
        }
    // Without boundary ports no box is needed and a plain clone will do.
    if (dirs.empty()) return n->clone();

    CDB_UNDO_SCOPE no_undo(nullptr);
    // Restored after the copy, so the ids spent on the scratch nodes do not shift those of nodes
    // created later.
    uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    CDB_ATOM_NETLIST scratch(n->find_namespace());
    auto* stand_in = static_cast<CDB_ATOM_BLACKBOX*>(CDB_ATOM_FACTORY::create_node("blackbox", false));
    CDB_ATOM_MUTATOR::add_atom(&scratch, stand_in);
    for (std::size_t i = 0; i < dirs.size(); ++i)
        CDB_ATOM_MUTATOR::add_box_port(stand_in, YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, "p" + std::to_string(i)),
                                       dirs[i] != 0);
    // A linked netlist belongs to its box and an unlinked one to the model's owned pointer;
    // whichever held it must get it back below, since the design still uses it.
    CDB_ATOM_BLACKBOX* holder = n->get_owner();
    std::unique_ptr<CDB_ATOM_NETLIST> lent = holder ? holder->set_child_netlist(nullptr) : std::move(owned);
    if (lent.get() != n) INTERNAL_FAIL("the netlist has no owner to lend it", "HOST");
    (void)stand_in->set_child_netlist(std::move(lent));
    std::unique_ptr<CDB_ATOM_NETLIST> whole = scratch.clone();
    lent = stand_in->set_child_netlist(nullptr);
    if (holder) (void)holder->set_child_netlist(std::move(lent));
    else owned = std::move(lent);
    std::unique_ptr<CDB_ATOM_NETLIST> copy;
    for (CDB_ATOM_NODE* a : whole->nodes(CDB_TRAVERSE::LOCAL))
        if (a->is_box()) copy = static_cast<CDB_ATOM_BLACKBOX*>(a)->set_child_netlist(nullptr);
    whole.reset();
    CDB_ATOM_NODE::s_next_id = next_id;
    if (!copy) INTERNAL_FAIL("copy", "HOST");
    copy->set_namespace(n->find_namespace());
    return copy;
}

} // namespace

// A separate netlist with the same ids, names and contents.
YDB_MODEL* CDB_ATOM_YDB_MODEL::clone_model() const
{
    // A model without a netlist cannot be copied and yields null. Otherwise the copy owns its
    // netlist even when this model is only linked to one, and it takes over the header, path
    // included.
    if (!m_netlist) return nullptr;
    auto* self = const_cast<CDB_ATOM_YDB_MODEL*>(this); // the netlist is lent out and back
    CDB_ATOM_YDB_MODEL* copy = new CDB_ATOM_YDB_MODEL(copy_partition_netlist(m_netlist, self->m_owned));
    copy->get_header() = get_header();
    return copy;
}

namespace {
std::vector<std::unique_ptr<CDB_ROUTING_MODEL::NETWORK>> three_new_networks()
{
    std::vector<std::unique_ptr<CDB_ROUTING_MODEL::NETWORK>> v;
    for (int i = 0; i < NUM_NETWORK_TYPES; ++i) v.emplace_back(new CDB_ROUTING_MODEL::NETWORK());
    return v;
}
} // namespace

YHD_ROUTING_MODEL::YHD_ROUTING_MODEL() : CDB_ROUTING_MODEL(three_new_networks()) {}
YHD_ROUTING_MODEL::~YHD_ROUTING_MODEL() = default;

// ---------------------------------------------------------------------------
// States

YHD_STATE::YHD_STATE(YHD_PARTITION* partition, int kind) : m_partition(partition), m_kind(kind) {}
YHD_STATE::~YHD_STATE() = default;

CDB_ATOM_YDB_MODEL* YHD_STATE::get_netlist_model() const
{
    // A model of another type stored under this name counts as absent, which keeps the cast below
    // valid.
    YDB_MODEL* m = m_ydb.find_model(CDB_ATOM_YDB_MODEL::s_model_name);
    if (!m || m->get_type() != CDB_ATOM_YDB_MODEL::s_model_type_string) return nullptr;
    return static_cast<CDB_ATOM_YDB_MODEL*>(m);
}

bool YHD_STATE::has_atom_netlist() const
{
    CDB_ATOM_YDB_MODEL* m = get_netlist_model();
    return m && m->get_netlist();
}

CDB_ATOM_NETLIST* YHD_STATE::get_atom_netlist() const
{
    CDB_ATOM_YDB_MODEL* m = get_netlist_model();
    return m ? m->get_netlist() : nullptr;
}

CDB_ROUTING_MODEL* YHD_STATE::get_routing_model() const
{
    YDB_MODEL* m = m_ydb.find_model(YHD_ROUTING_MODEL::s_model_name);
    if (!m || m->get_type() != CDB_ROUTING_MODEL::s_model_type_string) return nullptr;
    return static_cast<CDB_ROUTING_MODEL*>(m);
}

CDB_RE_ROUTING* YHD_STATE::get_routing() const
{
    CDB_ROUTING_MODEL* m = get_routing_model();
    return m ? &m->get_routing() : nullptr;
}

bool YHD_STATE::has_routing() const
{
    const CDB_RE_ROUTING* r = get_routing();
    return r && !r->empty();
}

std::vector<int> YHD_STATE::get_routing_element_ids() const
{
    std::vector<int> ids;
    const CDB_RE_ROUTING* r = get_routing();
    if (!r) return ids;
    std::unordered_set<int> seen;
    for (int n : r->node_ids()) {
        CDB_RE_ROUTING_PAYLOAD p = r->get_payload(n);
        if (!cdb_re_routing_is_routing_element(p)) continue;
        // Clearing the gid bit leaves the element index; several nodes may carry the same one, and
        // seen lets only the first occurrence through, so the result follows node order without
        // repeats.
        int index = static_cast<int>(cdb_re_routing_gid(p) & ~CDB_RE_ROUTING_GID_BIT);
        if (seen.insert(index).second) ids.push_back(index);
    }
    return ids;
}

// ---------------------------------------------------------------------------
// Partitions

const YHD_PARTITION::UNSPECIFIED YHD_PARTITION::s_unspecified{};

const char* YHD_PARTITION::state_name(STATE_ENUM kind)
{
    // These names are part of model paths, so changing one changes the paths built for that state.
    // Any kind other than DEFAULT reads as the second name.
    return kind == STATE_ENUM::DEFAULT ? "default" : "bbic_depopulated";
}

YHD_PARTITION::YHD_PARTITION(YHD_DESIGN* design, int id, std::string name, HDB_INSTANCE_NAME* instance,
                             YHD_PARTITION* parent)
    : m_design(design), m_id(id), m_name(std::move(name)), m_instance(instance), m_parent(parent)
{
}

YHD_PARTITION::~YHD_PARTITION() = default;

HDB_NAMESPACE* YHD_PARTITION::get_namespace() const
{
    // The root partition has no instance, so its namespace comes from the netlist of the default
    // state, or is null without one.
    if (m_instance) return m_instance->get_namespace();
    YHD_STATE* s = has_state(STATE_ENUM::DEFAULT) ? get_state(STATE_ENUM::DEFAULT) : nullptr;
    return s && s->get_atom_netlist() ? s->get_atom_netlist()->find_namespace() : nullptr;
}

bool YHD_PARTITION::is_partial_reconfiguration() const
{
    // Without an instance there is nothing to look up, so the root starts from false. What
    // HOST::answer returns, not the looked-up value, is reported.
    const HDB_OPTION* o = m_instance ? HDB_OPTION::get_option(m_instance, PARTIAL_RECONFIGURATION_PARTITION, false) : nullptr;
    const bool pr = o != nullptr && o->get_bool_value();
    const bool answer = HOST::answer("YHD_PARTITION::is_partial_reconfiguration", pr);
    HOST::journal("YHD_PARTITION::is_partial_reconfiguration", m_name, answer);
    return answer;
}

YHD_PARTITION* YHD_PARTITION::get_next_sibling() const
{
    if (!m_parent) return nullptr;
    const std::vector<YHD_PARTITION*>& c = m_parent->m_children;
    auto it = std::find(c.begin(), c.end(), this);
    return (it == c.end() || it + 1 == c.end()) ? nullptr : *(it + 1);
}

YDB_PATH YHD_PARTITION::make_model_path(STATE_ENUM kind, const std::string& model) const
{
    // The snapshot part is the design's, even when this partition's state stands at another one
    // such as "final".
    return YDB_PATH::make("orvane", m_design->get_name(), m_name, state_name(kind), m_design->get_snapshot_name(), "0",
                          model);
}

// Calling this again returns the existing state with its contents. A new state is empty and not
// active until set_active_state().
YHD_STATE* YHD_PARTITION::create_state(STATE_ENUM kind)
{
    HOST::journal("YHD_PARTITION::create_state", m_name, state_name(kind));
    std::unique_ptr<YHD_STATE>& s = m_states[static_cast<int>(kind)];
    if (!s) {
        s.reset(new YHD_STATE(this, static_cast<int>(kind)));
        YDB_PATH path = make_model_path(kind, "");
        s->get_ydb_state().set_path(path);
        s->get_ydb_state().set_snapshot_name(m_design->get_snapshot_name());
    }
    return s.get();
}

void YHD_PARTITION::delete_state(STATE_ENUM kind)
{
    HOST::journal("YHD_PARTITION::delete_state", m_name, state_name(kind));
    std::unique_ptr<YHD_STATE>& s = m_states[static_cast<int>(kind)];
    if (!s) return;
    // A netlist linked into the design must not go with the state.
    CDB_ATOM_YDB_MODEL* nm = s->get_netlist_model();
    // A box still holds the netlist of an active linked state, so deleting that state is an
    // internal error. An inactive state, or one that owns its netlist, may go.
    if (nm && !nm->owns_netlist() && nm->get_netlist()) {
        YHD_STATE* active = m_active ? get_state(*m_active) : nullptr;
        if (active == s.get()) INTERNAL_FAIL("the active netlist is linked into the design", "HOST");
    }
    // Deleting an active state that owns its netlist leaves the partition with none active, and
    // get_state(s_unspecified) then fails.
    if (m_active && *m_active == kind) m_active = boost::none;
    s.reset();
}

int YHD_PARTITION::get_num_states() const
{
    int n = 0;
    for (const auto& s : m_states) n += s != nullptr;
    return n;
}

// Stands for the active state. Having none is an internal error, so callers that cannot be sure
// test get_active_state() first.
YHD_STATE* YHD_PARTITION::get_state(UNSPECIFIED) const
{
    if (!m_active) INTERNAL_FAIL("get_active_state()", "HOST");
    return get_state(*m_active);
}

void YHD_PARTITION::set_active_state(ACTIVE_STATE kind)
{
    HOST::journal("YHD_PARTITION::set_active_state", m_name, kind ? state_name(*kind) : "none");
    if (kind && !has_state(*kind)) INTERNAL_FAIL("has_state(kind)", "HOST");
    // Only the choice changes here; the box keeps its present netlist until
    // link_partitions_to_boxes() runs.
    m_active = kind;
}

// ---------------------------------------------------------------------------
// The design

HDB_OPTION_INTERFACE* YHD_DESIGN_STATE::get_option_interface() const { return HOST::assignment_options(); }

// A null top gives a design with no partitions. Otherwise the root partition "|" is made first and
// its netlist's boxes are walked for the others.
YHD_DESIGN::YHD_DESIGN(std::string name, CDB_ATOM_NETLIST* top, const std::string& snapshot)
    : m_name(std::move(name)), m_database(new YDB_DATABASE(this))
{
    HOST::journal("YHD_DESIGN::create", m_name, snapshot);
    // Set ahead of the partitions, because their states and model paths take the snapshot from the
    // design.
    m_state.get_ydb_state().set_snapshot_name(snapshot);
    m_state.get_ydb_state().set_path(YDB_PATH::make("orvane", m_name, "", "design", snapshot, "0", ""));
    if (!top) return;
    YHD_PARTITION* root = add_partition("|", nullptr, nullptr, top, snapshot);
    build_partitions(root, top, snapshot);
    m_state.get_chip_db_entry()->set_atom_netlist(top);
}

YHD_DESIGN::~YHD_DESIGN()
{
    // Netlists linked into boxes belong to the boxes; models own the rest.
    m_partitions.clear();
}

YHD_PARTITION* YHD_DESIGN::add_partition(const std::string& name, HDB_INSTANCE_NAME* instance, YHD_PARTITION* parent,
                                         CDB_ATOM_NETLIST* netlist, const std::string& snapshot)
{
    // The id is the index in m_partitions, which get_partition_by_id() relies on, so entries must
    // not be removed or reordered singly.
    int id = static_cast<int>(m_partitions.size());
    m_partitions.emplace_back(new YHD_PARTITION(this, id, name, instance, parent));
    YHD_PARTITION* p = m_partitions.back().get();
    if (parent) parent->m_children.push_back(p);
    YHD_STATE* s = p->create_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    // The model only names the netlist, which stays owned by its box, or by the loaded design for
    // the root.
    CDB_ATOM_YDB_MODEL* model = new CDB_ATOM_YDB_MODEL(netlist);
    model->set_path(p->make_model_path(YHD_PARTITION::STATE_ENUM::DEFAULT, CDB_ATOM_YDB_MODEL::s_model_name));
    s->get_ydb_state().add_model(model);
    // A partition that arrives unmodifiable was preserved from a final fit.
    if (!netlist->is_modifiable()) {
        s->get_ydb_state().set_snapshot_name("final");
        s->get_ydb_state().set_imported(true);
        s->get_ydb_state().set_read_only_flag(true);
    } else {
        s->get_ydb_state().set_snapshot_name(snapshot);
    }
    p->set_active_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    return p;
}

// Goes depth first and adds a parent ahead of its children. With boxes A and B at the top and C
// inside A, the ids are root 0, A 1, C 2, B 3. A box without a child netlist or an instance name
// gets no partition, and nothing below it is visited.
void YHD_DESIGN::build_partitions(YHD_PARTITION* parent, CDB_ATOM_NETLIST* netlist, const std::string& snapshot)
{
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::LOCAL)) {
        if (!a->is_box()) continue;
        auto* box = static_cast<CDB_ATOM_BLACKBOX*>(a);
        CDB_ATOM_NETLIST* child = box->get_child_netlist();
        if (!child || !box->get_instance_name()) continue;
        YHD_PARTITION* p = add_partition(box->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT),
                                         box->get_instance_name(), parent, child, snapshot);
        build_partitions(p, child, snapshot);
    }
}

YHD_PARTITION* YHD_DESIGN::get_partition(const std::string& name) const
{
    for (const auto& p : m_partitions)
        if (p->get_name() == name) return p.get();
    return nullptr;
}

YHD_PARTITION* YHD_DESIGN::get_partition_by_id(int id) const
{
    // Negative and too large ids give null instead of reading past the list.
    return id >= 0 && static_cast<std::size_t>(id) < m_partitions.size() ? m_partitions[id].get() : nullptr;
}

YHD_PARTITION* YHD_DESIGN::get_partition_of_instance(const HDB_INSTANCE_NAME* instance) const
{
    // The root's own instance is null and would match a null argument, so that is turned away
    // first.
    if (!instance) return nullptr;
    for (const auto& p : m_partitions)
        if (p->get_instance_name() == instance) return p.get();
    return nullptr;
}

// Only active states are compared, so a netlist held by an inactive state alone gives null.
// Partitions without an active state are skipped because get_state() fails on them.
YHD_PARTITION* YHD_DESIGN::get_partition_of_netlist(const CDB_ATOM_NETLIST* netlist) const
{
    for (const auto& p : m_partitions) {
        if (!p->get_active_state()) continue;
        if (p->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist() == netlist) return p.get();
    }
    return nullptr;
}

void YHD_DESIGN::set_snapshot_name(const std::string& name)
{
    YHD_SNAPSHOT_ENUM check(name); // an unknown name is an internal error
    (void)check;
    // Name and path are kept in step; a path too short to have a snapshot part is left as it is.
    auto follow = [&](YDB_STATE& s) {
        s.set_snapshot_name(name);
        YDB_PATH path = s.get_path();
        if (path.size() > YDB_PATH::SNAPSHOT) {
            path.set(YDB_PATH::SNAPSHOT, name);
            s.set_path(path);
        }
    };
    follow(m_state.get_ydb_state());
    for (const auto& p : m_partitions)
        for (int k = 0; k < YHD_PARTITION::NUM_STATES; ++k) {
            YHD_STATE* s = p->get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k));
            if (!s) continue;
            // Preserved contents keep the snapshot they were preserved at.
            if (s->get_ydb_state().get_imported() && s->get_ydb_state().is_read_only()) continue;
            follow(s->get_ydb_state());
        }
}

// Puts the active netlist of each partition into its box. All partitions are checked before any
// netlist moves, so a missing one fails with the design unchanged. Run it after changing active
// states.
void YHD_DESIGN::link_partitions_to_boxes()
{
    HOST::journal("YHD_DESIGN::link_partitions_to_boxes", m_name);
    for (const auto& p : m_partitions)
        if (!p->get_active_state() || !p->get_state(YHD_PARTITION::s_unspecified)->has_atom_netlist())
            INTERNAL_FAIL("netlist", "HOST");
    // Boxes by instance name, over every netlist a partition state holds, so
    // a box inside a reduced copy is found as well as one in the full netlist.
    std::unordered_map<const HDB_INSTANCE_NAME*, CDB_ATOM_BLACKBOX*> boxes;
    for (const auto& p : m_partitions) {
        CDB_ATOM_NETLIST* n = p->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
        // Only the active netlists are walked, and emplace keeps the first box met for an instance
        // name.
        for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::LOCAL))
            if (a->is_box() && a->get_instance_name()) boxes.emplace(a->get_instance_name(), static_cast<CDB_ATOM_BLACKBOX*>(a));
    }
    for (const auto& p : m_partitions) {
        YHD_STATE* active = p->get_state(YHD_PARTITION::s_unspecified);
        CDB_ATOM_YDB_MODEL* model = active->get_netlist_model();
        if (p->is_top()) {
            // The root has no box; the chip database entry points at its netlist instead.
            m_state.get_chip_db_entry()->set_atom_netlist(model->get_netlist());
            continue;
        }
        auto it = boxes.find(p->get_instance_name());
        if (it == boxes.end()) INTERNAL_FAIL("box", "HOST");
        CDB_ATOM_BLACKBOX* box = it->second;
        CDB_ATOM_NETLIST* netlist = model->get_netlist();
        // Nothing to move, so a repeated call leaves linked partitions alone.
        if (box->get_child_netlist() == netlist) continue;
        // Take the netlist from where it is now: another box (the same
        // partition's box inside another copy of its parent), or its model.
        CDB_ATOM_BLACKBOX* holder = netlist->get_owner();
        // Take a switch from a full netlist F to a reduced copy R owned by its model: R is
        // released and put into the box, F comes out as old, and the loop below gives F to the
        // default state's model.
        std::unique_ptr<CDB_ATOM_NETLIST> moving = holder ? holder->set_child_netlist(nullptr) : model->release_netlist();
        if (moving.get() != netlist) INTERNAL_FAIL("the netlist has no owner to take it from", "HOST");
        std::unique_ptr<CDB_ATOM_NETLIST> old = box->set_child_netlist(std::move(moving));
        if (!old) continue;
        // What came out goes to the state model that names it; a netlist no
        // state names (a copy's own child) takes the place left empty.
        bool taken = false;
        // The loop must stop once old has been moved from, since its null pointer could then match
        // a model without a netlist.
        for (int k = 0; k < YHD_PARTITION::NUM_STATES && !taken; ++k) {
            YHD_STATE* s = p->get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k));
            if (s && s->get_netlist_model() && s->get_netlist_model()->get_netlist() == old.get()) {
                s->get_netlist_model()->take_netlist(std::move(old));
                taken = true;
            }
        }
        if (taken) continue;
        // The holder lost its child above and gets this one in exchange; without a holder, m_loose
        // keeps the netlist alive.
        if (holder) holder->set_child_netlist(std::move(old));
        else m_loose.push_back(std::move(old));
    }
}

// Checks, without moving anything, what link_partitions_to_boxes() sets up. Having the right box
// is not enough: after the parent switches to a copy, the box may still sit in the parent's
// inactive netlist.
bool YHD_DESIGN::is_linked() const
{
    for (const auto& p : m_partitions) {
        if (!p->get_active_state()) return false;
        const CDB_ATOM_NETLIST* n = p->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
        if (!n) return false;
        if (p->is_top()) {
            if (m_state.get_chip_db_entry()->get_atom_netlist() != n) return false;
            continue;
        }
        const CDB_ATOM_BLACKBOX* box = n->get_owner();
        if (!box || box->get_instance_name() != p->get_instance_name()) return false;
        // The box must itself sit in the parent's active netlist.
        const YHD_PARTITION* parent = p->get_parent();
        if (parent && parent->get_active_state() &&
            box->get_parent_netlist() != parent->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist())
            return false;
    }
    return true;
}

// Finds an owner for a netlist taken out of its box: the first state model that names it without
// owning it, else m_loose.
void YHD_DESIGN::keep_unlinked_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist)
{
    if (!netlist) return;
    // A box that still owned it would free it a second time.
    if (netlist->get_owner()) INTERNAL_FAIL("an unlinked netlist to keep has an owner", "HOST");
    for (const auto& p : m_partitions)
        for (int k = 0; k < YHD_PARTITION::NUM_STATES; ++k) {
            YHD_STATE* s = p->get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k));
            CDB_ATOM_YDB_MODEL* m = s ? s->get_netlist_model() : nullptr;
            if (m && m->get_netlist() == netlist.get() && !m->owns_netlist()) {
                m->take_netlist(std::move(netlist));
                return;
            }
        }
    m_loose.push_back(std::move(netlist));
}

// ---------------------------------------------------------------------------
// The root

namespace {

// The two pointers identify what the cached design was built from. They are only compared, never
// followed, because the loaded design they name may be gone.
struct ROOT_DATA {
    std::unique_ptr<YHD_DESIGN> design;
    const void* built_from = nullptr; // the loaded design it was built for
    const void* built_netlist = nullptr;
};

ROOT_DATA& root_data()
{
    static ROOT_DATA d;
    return d;
}

// A preserved partition that the design file marks black-boxed arrives with
// its reduced state active. Nothing computes a keep set at load, so the
// reduced state keeps everything: its netlist model names the partition's
// own netlist (linked, so switching states moves nothing and loses
// nothing), and it is read-only at the snapshot of the full state.
void blackbox_from_design_file(YHD_DESIGN& design, const std::string& name)
{
    YHD_PARTITION* p = design.get_partition(name);
    if (!p || !p->has_state(YHD_PARTITION::STATE_ENUM::DEFAULT)) INTERNAL_FAIL("blackboxed partition", "HOST");
    const YHD_STATE* full = p->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    CDB_ATOM_NETLIST* netlist = full->get_atom_netlist();
    if (!netlist) INTERNAL_FAIL("netlist", "HOST");
    YHD_STATE* reduced = p->create_state(YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED);
    CDB_ATOM_YDB_MODEL* model = new CDB_ATOM_YDB_MODEL(netlist);
    model->set_path(p->make_model_path(YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED, CDB_ATOM_YDB_MODEL::s_model_name));
    YDB_STATE& ydb = reduced->get_ydb_state();
    ydb.add_model(model);
    ydb.set_snapshot_name(full->get_ydb_state().get_snapshot_name());
    ydb.set_imported(full->get_ydb_state().get_imported());
    ydb.set_read_only_flag(true);
    p->set_active_state(YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED);
}

// A partition preserved from an earlier fit keeps the routing of its
// atoms as the routing model of its full contents.
void add_preserved_routing(YHD_DESIGN& design, const std::string& name, const nlohmann::json& routing)
{
    YHD_PARTITION* p = design.get_partition(name);
    if (!p || !p->has_state(YHD_PARTITION::STATE_ENUM::DEFAULT)) INTERNAL_FAIL("preserved partition", "HOST");
    YHD_STATE* full = p->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    CDB_ATOM_NETLIST* netlist = full->get_atom_netlist();
    if (!netlist) INTERNAL_FAIL("netlist", "HOST");
    auto* model = new YHD_ROUTING_MODEL();
    model->set_path(p->make_model_path(YHD_PARTITION::STATE_ENUM::DEFAULT, YHD_ROUTING_MODEL::s_model_name));
    model->set_atom_netlist(netlist);
    model->get_routing().attach_atom_netlist(netlist);
    HOST::ROUTING_READER reader{model->get_routing(), HOST::routing_atoms_by_id(*netlist), {}};
    try {
        reader.read(routing);
    } catch (const std::exception& e) {
        // No state holds the model yet, so it must be freed by hand before failing; after
        // add_model() the state does that.
        delete model;
        INTERNAL_FAIL(e.what(), "HOST");
    }
    full->get_ydb_state().add_model(model);
}

} // namespace

YHD_ROOT* YHD_ROOT::get()
{
    static YHD_ROOT root;
    return &root;
}

// Builds the design on first use and again when another one has been loaded; otherwise the cached
// one is returned. An empty name accepts whatever design there is, and a different name gives
// null.
YHD_DESIGN* YHD_ROOT::get_design(const std::string& name)
{
    ROOT_DATA& d = root_data();
    HOST::DESIGN_DATA* loaded = HOST::current_design();
    // The netlist is compared too, because the same design data may come to hold a new one.
    if (d.design && (d.built_from != loaded || (loaded && d.built_netlist != loaded->netlist.get()))) {
        // A newly loaded design replaces the old one, whose netlists are gone.
        HOST::yhd_reset();
    }
    if (!d.design && loaded && loaded->netlist) {
        d.design.reset(new YHD_DESIGN(loaded->name, loaded->netlist.get()));
        // Recorded before the steps below, so a nested get_design() finds the design current and
        // does not reset it.
        d.built_from = loaded;
        d.built_netlist = loaded->netlist.get();
        for (const auto& kv : loaded->preserved_routing) add_preserved_routing(*d.design, kv.first, kv.second);
        for (const std::string& name : loaded->blackboxed_partitions) blackbox_from_design_file(*d.design, name);
        // A name without a partition is skipped here, while in the two lists above it is an
        // internal error.
        for (const std::string& name : loaded->clock_routing_partitions)
            if (YHD_PARTITION* p = d.design->get_partition(name)) p->set_clock_routing(true);
        // Registrations left from an earlier design would otherwise mix with these.
        HDB_IP::clear_ip_instances();
        for (const auto& ip : loaded->ip_instances)
            HDB_IP::register_ip_instance(loaded->names->find_path(ip.first), ip.second);
        // A fitted design brings its routing (checked when it was read).
        if (!loaded->routing.is_null()) {
            CDB_CHIP_DB_ENTRY* entry = d.design->get_state().get_chip_db_entry();
            HOST::ROUTING_READER reader{*entry->get_routing(), HOST::routing_atoms_by_id(*entry->get_atom_netlist()), {}};
            try {
                reader.read(loaded->routing);
            } catch (const std::exception& e) {
                INTERNAL_FAIL(e.what(), "HOST");
            }
        }
    }
    if (!d.design) return nullptr;
    if (!name.empty() && name != d.design->get_name()) return nullptr;
    return d.design.get();
}

// Asking may build the design, and so may get_name(), since both go through get_design().
bool YHD_ROOT::has_design() { return get_design("") != nullptr; }

std::string YHD_ROOT::get_name()
{
    YHD_DESIGN* d = get_design("");
    return d ? d->get_name() : std::string();
}

bool YHD_ROOT::is_project_open() const
{
    HOST::journal("YHD_ROOT::is_project_open");
    // Looks at the loaded data only, so no partitions are built by asking.
    return HOST::answer("YHD_ROOT::is_project_open", HOST::current_design() != nullptr);
}

namespace HOST {

// Drops the cached design; the next get_design() builds a new one if a design is loaded. Boxes are
// restored while both the loaded netlists and the models still exist, since linking moves
// ownership between them.
void yhd_reset()
{
    ROOT_DATA& d = root_data();
    if (d.design) {
        // Give every box its full netlist back before the design goes, so
        // nothing linked is freed twice and nothing reduced stays behind.
        HOST::DESIGN_DATA* loaded = HOST::current_design();
        // Only with both pointers unchanged may the boxes be touched; after a reload they are
        // gone.
        if (loaded == d.built_from && loaded && loaded->netlist.get() == d.built_netlist) {
            bool all_default = true;
            for (YHD_PARTITION& p : d.design->partitions()) {
                // Relinking is done for all partitions or none: one without a default state cannot
                // give its box the full netlist.
                if (!p.has_state(YHD_PARTITION::STATE_ENUM::DEFAULT)) {
                    all_default = false;
                    continue;
                }
                p.set_active_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
            }
            if (all_default) d.design->link_partitions_to_boxes();
        }
        // Otherwise the linked netlists went with the loaded design; the
        // models own only netlists that are linked nowhere.
    }
    d.design.reset();
    d.built_from = nullptr;
    d.built_netlist = nullptr;
    // The placement database described the design that went.
    PLACE_DB::get()->clear();
}

YHD_DESIGN* yhd_design() { return YHD_ROOT::get()->get_design(""); }

} // namespace HOST

// ---------------------------------------------------------------------------
// Utilities

void YHD_UTILS::set_read_only_status(YDB_STATE& state, bool read_only)
{
    HOST::journal("YHD_UTILS::set_read_only_status", state.get_path().as_string(), read_only);
    state.set_read_only_flag(read_only);
    for (YDB_MODEL* m : state.get_models())
        if (m->get_type() == CDB_ATOM_YDB_MODEL::s_model_type_string) {
            CDB_ATOM_NETLIST* n = static_cast<CDB_ATOM_YDB_MODEL*>(m)->get_netlist();
            // Equality means the two disagree: read_only true with a modifiable netlist, or false
            // with a locked one. Only then is the netlist set, so one already right is left alone.
            if (n && n->is_modifiable() == read_only) n->set_modifiable(!read_only);
        }
}

const ACF_ASSIGNMENT* YHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                             const HDB_INSTANCE_NAME* instance)
{
    HOST::journal("YHD_UTILS::get_acf_instance_assignment", static_cast<int>(variable),
                  instance ? instance->get_short_hpath(HDB_HPATH_SHORT) : std::string("null"));
    // A null result means either no instance or no such option for it.
    if (!instance) return nullptr;
    const HDB_OPTION* o = HDB_OPTION::get_option(instance, variable, false);
    return o ? o->get_assignment() : nullptr;
}

const ACF_ASSIGNMENT* YHD_UTILS::get_acf_global_assignment(ACF_VARIABLE_TYPE_ENUM variable)
{
    HOST::journal("YHD_UTILS::get_acf_global_assignment", static_cast<int>(variable));
    // The cast picks the get_option() overload that takes a section instead of an instance name.
    const HDB_OPTION* o = HDB_OPTION::get_option(static_cast<const HDB_SECTION*>(HOST::assignment_options()), variable, false);
    return o ? o->get_assignment() : nullptr;
}

// Marks a and all its ancestors, then climbs from b until it meets one; the first hit is the
// lowest. For siblings y and z under x that is x, and when b lies under a it is a itself. Null
// arguments or separate trees give null.
YHD_PARTITION* YHD_UTILS::get_lowest_common_ancestor_partition(YHD_PARTITION* a, YHD_PARTITION* b)
{
    if (!a || !b) return nullptr;
    std::unordered_set<YHD_PARTITION*> up;
    for (YHD_PARTITION* p = a; p; p = p->get_parent()) up.insert(p);
    for (YHD_PARTITION* p = b; p; p = p->get_parent())
        if (up.count(p)) return p;
    return nullptr;
}
