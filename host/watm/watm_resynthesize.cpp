// The engine's re-mapping: plan wire-cell removals and two-cell merges on
// the netlist as it is, then make them through the modification utility.
// Planning first keeps a failed mapping from leaving half its changes.
#include "watm_env.h"

#include <algorithm>

#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "gen/host_journal.h"
#include "msg_base.h"

namespace {

bool is_data_input(const CDB_ATOM_ITERM* t)
{
    // The offset from DB_IPORT_DATAA doubles as the table input number below, which relies on the
    // data port types being consecutive.
    return t->get_port_type() >= DB_IPORT_DATAA && t->get_port_type() < DB_IPORT_DATAA + CDB_LUTMASK::max_num_inputs;
}

CDB_ATOM_OTERM* combout(const CDB_ATOM_NODE* a) { return a->get_output_term_by_type(DB_OPORT_COMBOUT); }

// The atoms of an output's fanout, each once, in fanout order.
std::vector<CDB_ATOM_NODE*> fanout_atoms(const CDB_ATOM_OTERM* out)
{
    std::vector<CDB_ATOM_NODE*> atoms;
    // A reader that takes the output on two inputs appears once, which lets plan_merge() test for
    // a single reading cell by size.
    for (CDB_ATOM_ITERM* f = out->get_first_fanout(); f; f = f->get_next_fanout())
        if (std::find(atoms.begin(), atoms.end(), f->get_my_node()) == atoms.end()) atoms.push_back(f->get_my_node());
    return atoms;
}

// A combinational cell the engine may rewrite as a whole: it may change,
// it computes only through its combinational output and takes no carry.
bool is_plain_cell(const CDB_ATOM_NODE* a)
{
    if (!a || !a->is_lcell_comb() || !a->get_parent_netlist() || !a->is_modifiable()) return false;
    const CDB_ATOM_OTERM* out = combout(a);
    if (!out) return false;
    // Only the combinational output's fanout is moved later, so a load on another output would be
    // lost.
    for (const CDB_ATOM_OTERM* o : a->coterms())
        if (o != out && o->has_fanout()) return false;
    for (const CDB_ATOM_ITERM* t : a->citerms())
        if (!is_data_input(t) && t->is_connected()) return false;
    return true;
}

} // namespace

// Sinks are checked with this as well as the rewritten cells, because their inputs get rewired.
bool WATM_ENV::is_restricted(const CDB_ATOM_NODE* atom) const
{
    return m_dont_touch.count(atom) != 0 || !atom->get_parent_netlist() || !atom->is_modifiable();
}

// Call this before resynthesize(): it replaces the dont_touch set and drops plans made under the
// earlier one.
void WATM_ENV::export_netlist(FITCC_TDC_UTILITY* tdc, const WATM_FIT_INFO_TABLE& fit)
{
    m_tdc = tdc;
    m_dont_touch.clear();
    for (const auto& entry : fit)
        if (entry.second.dont_touch) m_dont_touch.insert(entry.first);
    m_wires.clear();
    m_merges.clear();
    HOST::journal("WATM_ENV::export_netlist", tdc ? "tdc" : "null", fit.size());
}

// Plans bypassing a cell that merely copies one input. touched collects the atoms of accepted
// plans, so no two plans share one and each stays valid while the others are applied. In a chain
// a, w1, w2, s, planning w1 claims w2 as its sink, so w2 stays in this round. Nothing is recorded
// until every check has passed.
bool WATM_ENV::plan_wire_removal(CDB_ATOM_NODE* cell, std::unordered_set<const CDB_ATOM_NODE*>& touched)
{
    if (touched.count(cell) || !is_plain_cell(cell) || is_restricted(cell)) return false;
    const CDB_ATOM_ITERM* in = nullptr;
    for (const CDB_ATOM_ITERM* t : cell->citerms()) {
        if (!t->is_connected()) continue;
        if (in) return false; // a second connected input
        in = t;
    }
    if (!in || in->is_tied() || in->is_inverted()) return false;
    // A data input at offset 2 gives bit 4, so a pass-through needs entry 0 to be 0 and entry 4 to
    // be 1. The other inputs are unconnected and taken as 0, so the remaining entries do not
    // matter.
    const unsigned bit = 1u << (in->get_port_type() - DB_IPORT_DATAA);
    const CDB_LUTMASK mask = static_cast<const CDB_ATOM_LCELL_COMB*>(cell)->get_lutmask();
    if (mask.eval(0) || !mask.eval(bit)) return false; // not a pass-through
    CDB_ATOM_OTERM* source = in->get_source();
    CDB_ATOM_OTERM* out = combout(cell);
    if (!source || source->get_my_node() == cell || !out->has_fanout()) return false;
    if (source->get_my_node()->get_parent_netlist() != cell->get_parent_netlist()) return false;
    if (touched.count(source->get_my_node())) return false;
    const std::vector<CDB_ATOM_NODE*> sinks = fanout_atoms(out);
    for (const CDB_ATOM_NODE* s : sinks)
        if (s == cell || touched.count(s) || is_restricted(s)) return false;
    touched.insert(cell);
    touched.insert(source->get_my_node());
    touched.insert(sinks.begin(), sinks.end());
    m_wires.push_back(cell);
    return true;
}

// Plans folding a cell and its only reader into one table over the distinct sources of both. A
// second reader of the first cell would still need it, so that case is refused.
bool WATM_ENV::plan_merge(CDB_ATOM_NODE* first, std::unordered_set<const CDB_ATOM_NODE*>& touched)
{
    if (touched.count(first) || !is_plain_cell(first) || is_restricted(first)) return false;
    CDB_ATOM_OTERM* first_out = combout(first);
    const std::vector<CDB_ATOM_NODE*> readers = fanout_atoms(first_out);
    if (readers.size() != 1) return false;
    CDB_ATOM_NODE* second = readers[0];
    if (second == first || touched.count(second) || !is_plain_cell(second) || is_restricted(second)) return false;
    CDB_ATOM_OTERM* second_out = combout(second);
    if (!second_out->has_fanout()) return false;
    const std::vector<CDB_ATOM_NODE*> sinks = fanout_atoms(second_out);
    for (const CDB_ATOM_NODE* s : sinks)
        if (s == first || s == second || touched.count(s) || is_restricted(s)) return false;

    // How each data input of a cell reads: a constant, the merged first
    // cell's value, or variable `var`; then the inversion.
    struct READ {
        // An unset READ evaluates to 0, which is what missing and undriven inputs use.
        int var = -1;       // -1: constant or the first cell
        bool from_first = false;
        bool constant = false;
        bool inverted = false;
    };
    std::vector<CDB_ATOM_OTERM*> vars;
    // Both calls share vars, so a source feeding both cells takes one variable number and one
    // input of the merged cell.
    auto read_inputs = [&](const CDB_ATOM_NODE* cell, bool allow_first, READ reads[6]) {
        for (const CDB_ATOM_ITERM* t : cell->citerms()) {
            if (!is_data_input(t)) continue;
            READ& r = reads[t->get_port_type() - DB_IPORT_DATAA];
            r.inverted = t->is_inverted();
            if (t->is_tied()) {
                r.constant = t->is_tied_to_vcc();
                continue;
            }
            CDB_ATOM_OTERM* s = t->get_source();
            if (!s) {
                if (t->is_inverted()) return false; // an undriven input reads its default
                continue;
            }
            if (s == first_out) {
                if (!allow_first) return false;
                r.from_first = true;
                continue;
            }
            if (s == second_out || s->get_my_node() == first || s->get_my_node() == second) return false;
            if (s->get_my_node()->get_parent_netlist() != second->get_parent_netlist()) return false;
            auto it = std::find(vars.begin(), vars.end(), s);
            // For a new source the distance equals vars.size(), the index it receives from the
            // push_back that follows.
            r.var = static_cast<int>(it - vars.begin());
            if (it == vars.end()) vars.push_back(s);
        }
        return true;
    };
    READ first_reads[6], second_reads[6];
    if (!read_inputs(first, false, first_reads) || !read_inputs(second, true, second_reads)) return false;
    // Four sources on the first cell and three more on the second make seven; one shared source
    // brings that to six.
    if (vars.size() > static_cast<size_t>(CDB_LUTMASK::max_num_inputs)) return false;
    // A touched source may belong to a plan that replaces it.
    for (CDB_ATOM_OTERM* v : vars)
        if (touched.count(v->get_my_node())) return false;

    const CDB_LUTMASK first_mask = static_cast<const CDB_ATOM_LCELL_COMB*>(first)->get_lutmask();
    const CDB_LUTMASK second_mask = static_cast<const CDB_ATOM_LCELL_COMB*>(second)->get_lutmask();
    const int n = static_cast<int>(vars.size());
    uint64_t table = 0;
    // Each v assigns bit k to variable k, evaluates the first cell and feeds the result to the
    // second. With first = x0 AND x1 and second = first OR x2, v = 3 gives first 1 and sets bit 3;
    // v = 4 to 7 also set theirs, so the table is 0xF8.
    for (unsigned v = 0; v < (1u << n); ++v) {
        auto value = [&](const READ& r, bool first_value) {
            bool x = r.from_first ? first_value : r.var >= 0 ? ((v >> r.var) & 1u) != 0 : r.constant;
            return x != r.inverted;
        };
        unsigned a = 0;
        for (int k = 0; k < 6; ++k)
            if (value(first_reads[k], false)) a |= 1u << k;
        const bool first_value = first_mask.eval(a);
        unsigned b = 0;
        for (int k = 0; k < 6; ++k)
            if (value(second_reads[k], first_value)) b |= 1u << k;
        if (second_mask.eval(b)) table |= uint64_t(1) << v;
    }
    MERGE m;
    m.first = first;
    m.second = second;
    // Order matters: entry k is variable k of the table, and import_netlist() connects it to data
    // input k.
    for (CDB_ATOM_OTERM* v : vars) m.inputs.push_back(MERGE_INPUT{v, false});
    m.mask = CDB_LUTMASK::from_table(table, n).bits;
    touched.insert(first);
    touched.insert(second);
    // Claiming the sources keeps a later plan from removing a driver this one will connect to.
    for (CDB_ATOM_OTERM* v : vars) touched.insert(v->get_my_node());
    touched.insert(sinks.begin(), sinks.end());
    m_merges.push_back(std::move(m));
    return true;
}

// Only plans; import_netlist() makes the edits. Wire removals are planned first and so claim their
// atoms ahead of merges, which WATM_MAP_FOR_TIMING skips altogether.
bool WATM_ENV::resynthesize(WATM_RESYN_TYPE type)
{
    m_wires.clear();
    m_merges.clear();
    bool ok = HOST::verdict("WATM_ENV::resynthesize", m_netlist != nullptr && m_amu != nullptr);
    if (ok) {
        std::vector<CDB_ATOM_NODE*> cells;
        for (CDB_ATOM_NODE* a : m_netlist->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_lcell_comb()) cells.push_back(a);
        std::unordered_set<const CDB_ATOM_NODE*> touched;
        for (CDB_ATOM_NODE* c : cells) plan_wire_removal(c, touched);
        if (type != WATM_MAP_FOR_TIMING)
            for (CDB_ATOM_NODE* c : cells) plan_merge(c, touched);
    }
    HOST::journal("WATM_ENV::resynthesize", static_cast<int>(type), ok);
    if (ok)
        msg_vdebug_impl(MSG_D_LEVEL_2, "WATM: %zu wire cells to remove, %zu cell pairs to merge", m_wires.size(),
                        m_merges.size());
    return ok;
}

// Applies the plans made by the last resynthesize(). Plans hold raw atom pointers, so the netlist
// must not change in between. A plan that fails is skipped and the rest go on, since they share no
// atoms. The lists are appended to and may be null.
void WATM_ENV::import_netlist(std::vector<CDB_ATOM_NODE*>* inserted, std::vector<CDB_ATOM_NODE*>* deleted,
                              std::vector<CDB_ATOM_NODE*>* changed)
{
    size_t n_inserted = 0, n_deleted = 0, n_changed = 0;
    auto add = [](std::vector<CDB_ATOM_NODE*>* list, CDB_ATOM_NODE* a, size_t& count) {
        ++count;
        if (list) list->push_back(a);
    };
    for (CDB_ATOM_NODE* wire : m_wires) {
        CDB_ATOM_OTERM* out = combout(wire);
        CDB_ATOM_OTERM* source = nullptr;
        for (CDB_ATOM_ITERM* t : wire->iterms())
            if (t->get_source()) source = t->get_source();
        // Read before the move, which takes the fanout away from out.
        const std::vector<CDB_ATOM_NODE*> sinks = fanout_atoms(out);
        if (!m_amu->move_fanouts(out, source, false)) continue;
        add(deleted, wire, n_deleted);
        for (CDB_ATOM_NODE* s : sinks) add(changed, s, n_changed);
    }
    for (const MERGE& m : m_merges) {
        const HDB_INSTANCE_NAME* name = m.second->get_instance_name();
        const std::string leaf = name ? name->get_leaf_name() : std::string("cell");
        CDB_ATOM_LCELL_COMB* cell = m_amu->create_comb_cell(leaf + "~RESYN", CDB_LUTMASK(m.mask), m.second);
        if (!cell) continue;
        bool ok = true;
        for (size_t k = 0; k < m.inputs.size() && ok; ++k)
            ok = m_amu->connect(m.inputs[k].source,
                                cell->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k)));
        CDB_ATOM_OTERM* out = combout(m.second);
        const std::vector<CDB_ATOM_NODE*> sinks = fanout_atoms(out);
        // When a connection failed the fanouts are not moved, so dropping the new cell leaves the
        // original pair driving its sinks.
        if (!ok || !m_amu->move_fanouts(out, combout(cell), true)) {
            m_amu->delete_atom(cell, true);
            continue;
        }
        add(inserted, cell, n_inserted);
        add(deleted, m.first, n_deleted);
        add(deleted, m.second, n_deleted);
        for (CDB_ATOM_NODE* s : sinks) add(changed, s, n_changed);
    }
    // A second import without new planning then does nothing.
    m_wires.clear();
    m_merges.clear();
    HOST::journal("WATM_ENV::import_netlist", n_inserted, n_deleted, n_changed);
}

bool watm_debug_is_on() { return cfg_is_on("watm_debug", false); }

int watm_get_fanout_delay_penalty(const CDB_ATOM_OTERM* oterm)
{
    if (!oterm) return 0;
    const uint32_t n = oterm->get_number_of_fanouts(CDB_TRAVERSE::FLATTEN);
    // Four fanouts give 30 and one gives 0; the test also keeps n - 1 from wrapping when there are
    // none.
    return n > 1 ? static_cast<int>(10 * (n - 1)) : 0;
}
