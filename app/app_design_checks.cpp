/*
 * Checks the current design before fitting and separates what stops a fit from what merely
 * deserves a warning. One pass over the flattened netlist counts cells and collects registers with
 * bad clocks; an empty netlist is refused before any warning is posted. After that come the
 * warnings: missing logic or outputs, combinational loops found by a graph search, then the two
 * clock lists, each cut to a fixed length. The last steps work on the design's own data, removing
 * repeated clock definitions in place and reporting assignments whose instance cannot be found.
 */
#include "app_design_checks.h"

#include "cdb/cdb_design_file.h"
#include "cdb_atom_factory.h"
#include "msg/msg_host_msgs.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace APP {
namespace {

// Findings of one kind beyond this many are counted, not listed.
constexpr size_t MAX_LISTED = 10;

// Falls back to the id, as in "atom 42", so that a message about a cell with an empty path still
// points at something.
std::string name_of(const CDB_ATOM_NODE* a)
{
    std::string n = a->get_string_hpath();
    return n.empty() ? "atom " + std::to_string(a->get_id()) : n;
}

// Strongly connected groups of combinational cells (iterative Tarjan):
// every group of two or more, or a cell feeding itself, is a loop. Each
// loop is named by its first cell in netlist order.
std::vector<std::pair<const CDB_ATOM_NODE*, size_t>> combinational_loops(const CDB_ATOM_NETLIST& netlist)
{
    std::vector<const CDB_ATOM_NODE*> cells;
    std::unordered_map<const CDB_ATOM_NODE*, int> index_of;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_lcell_comb()) {
            // A cell's number is its position in the traversal, so a smaller number means earlier
            // in netlist order; the choice of a loop's name and the final sort both depend on
            // this.
            index_of.emplace(a, static_cast<int>(cells.size()));
            cells.push_back(a);
        }
    const int n = static_cast<int>(cells.size());
    std::vector<std::vector<int>> next(n);
    std::vector<char> self(n, 0);
    for (int i = 0; i < n; ++i)
        for (const CDB_ATOM_OTERM* o : cells[i]->coterms())
            for (const CDB_ATOM_ITERM* s = o ? o->get_first_fanout() : nullptr; s; s = s->get_next_fanout()) {
                auto it = index_of.find(s->get_my_node());
                // Fanout to anything but a combinational cell is dropped, so a path through a
                // register does not close a loop. Several connections to the same cell give
                // repeated edges, which the search tolerates.
                if (it == index_of.end()) continue;
                next[i].push_back(it->second);
                // A group of one looks the same to the search whether or not the cell feeds
                // itself, so that case is recorded here.
                if (it->second == i) self[i] = 1;
            }
    std::vector<int> index(n, -1), low(n, 0), stack;
    std::vector<char> on_stack(n, 0);
    std::vector<std::pair<int, size_t>> frames; // node, next edge
    std::vector<std::pair<const CDB_ATOM_NODE*, size_t>> loops;
    int counter = 0;
    for (int root = 0; root < n; ++root) {
        if (index[root] != -1) continue;
        frames.emplace_back(root, 0);
        while (!frames.empty()) {
            // These names refer into the last frame. Adding a frame may move the storage and
            // removing one ends it, so the edge counter is advanced before the push, the loop
            // restarts right after it, and v is copied to done before the pop.
            auto& [v, e] = frames.back();
            if (e == 0 && index[v] == -1) {
                index[v] = low[v] = counter++;
                stack.push_back(v);
                on_stack[v] = 1;
            }
            if (e < next[v].size()) {
                const int w = next[v][e++];
                if (index[w] == -1) frames.emplace_back(w, 0);
                else if (on_stack[w]) low[v] = std::min(low[v], index[w]);
                continue;
            }
            const int done = v;
            frames.pop_back();
            // Does what the return from a recursive call would do. For 0 -> 1 -> 2 -> 0, cell 2
            // gets low 0 from its edge back, which passes to 1 and then to 0; there low equals
            // index, and all three are popped as one group.
            if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[done]);
            if (low[done] != index[done]) continue;
            int first = n;
            size_t size = 0;
            for (;;) {
                const int w = stack.back();
                stack.pop_back();
                on_stack[w] = 0;
                first = std::min(first, w);
                ++size;
                if (w == done) break;
            }
            if (size > 1 || self[done]) loops.emplace_back(cells[first], size);
        }
    }
    // Groups close in search order: a loop at cell 5 fed by a loop at cell 0 is found first.
    // Sorting restores netlist order, which also decides which loops fall within the listing
    // limit.
    std::sort(loops.begin(), loops.end(),
              [&](const auto& a, const auto& b) { return index_of[a.first] < index_of[b.first]; });
    return loops;
}

// Posts at most MAX_LISTED of `items`, then one line for the rest.
template <class T, class POST>
void post_listed(const std::vector<T>& items, POST post)
{
    for (size_t k = 0; k < items.size() && k < MAX_LISTED; ++k) {
        // The remainder travels with the last listed item: of 13 items the tenth call gets 3, and
        // with exactly ten it gets 0.
        const size_t more = k + 1 == MAX_LISTED ? items.size() - MAX_LISTED : 0;
        post(items[k], more);
    }
}

std::string more_text(size_t more, const char* what)
{
    return more ? "; " + std::to_string(more) + " more " + what + " not listed" : std::string();
}

} // namespace

bool check_design(const std::string& label, std::string* error)
{
    HOST::DESIGN_DATA* d = HOST::current_design();
    // With no design or netlist there is nothing to judge, which counts as a pass.
    if (!d || !d->netlist) return true;
    const CDB_ATOM_NETLIST& netlist = *d->netlist;
    const std::string design = d->name.empty() ? label : d->name;

    size_t atoms = 0, logic = 0, outputs = 0;
    std::vector<const CDB_ATOM_NODE*> tied_clock, open_clock;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        ++atoms;
        const char* kind = CDB_ATOM_FACTORY::get_kind_name(a);
        if (!std::strcmp(kind, "io_pad_out") || !std::strcmp(kind, "io_pad_bidir")) ++outputs;
        if (!a->is_io_pad() && !a->is_io_ibuf() && !a->is_io_obuf() && !a->is_hier_port()) ++logic;
        if (a->is_ff()) {
            const CDB_ATOM_ITERM* clk = a->get_input_term_by_type(DB_IPORT_CLK);
            // A missing clock terminal is filed as open, so every register in tied_clock has one
            // and the later message can use it without a null test.
            if (!clk || !clk->is_connected()) open_clock.push_back(a);
            else if (clk->is_tied()) tied_clock.push_back(a);
        }
    }
    if (atoms == 0) {
        *error = label + ": design '" + design + "' has nothing to fit: no cells and no ports";
        return false;
    }
    if (logic == 0) msg_post(MSG_HOST::W::DESIGN_NO_LOGIC(design), nullptr);
    if (outputs == 0) msg_post(MSG_HOST::W::DESIGN_NO_OUTPUTS(design), nullptr);

    post_listed(combinational_loops(netlist), [](const std::pair<const CDB_ATOM_NODE*, size_t>& l, size_t more) {
        msg_post(MSG_HOST::W::COMBINATIONAL_LOOP(name_of(l.first), std::to_string(l.second), more_text(more, "loops")),
                 nullptr);
    });
    post_listed(tied_clock, [](const CDB_ATOM_NODE* r, size_t more) {
        const CDB_ATOM_ITERM* clk = r->get_input_term_by_type(DB_IPORT_CLK);
        // Inversion flips the constant: a terminal tied to VCC and inverted is reported as GND.
        const bool high = clk->is_tied_to_vcc() != clk->is_inverted();
        msg_post(MSG_HOST::W::REGISTER_CLOCK_CONSTANT(name_of(r), high ? "VCC" : "GND",
                                                      more_text(more, "registers with a constant clock")),
                 nullptr);
    });
    post_listed(open_clock, [](const CDB_ATOM_NODE* r, size_t more) {
        msg_post(MSG_HOST::W::REGISTER_CLOCK_UNDRIVEN(name_of(r), more_text(more, "registers without a clock")), nullptr);
    });

    // Clocks: one definition per name.
    std::set<std::string> seen, reported;
    std::vector<HOST::DESIGN_CLOCK> clocks;
    for (const HOST::DESIGN_CLOCK& c : d->clocks) {
        // Two sets keep it to one warning per name: of three definitions of "clk" the first is
        // kept, the second warns and the third is dropped silently. The kept clocks stay in their
        // original order.
        if (seen.insert(c.name).second) {
            clocks.push_back(c);
        } else if (reported.insert(c.name).second) {
            msg_post(MSG_HOST::W::CLOCK_DEFINED_TWICE(c.name), nullptr);
        }
    }
    d->clocks.swap(clocks);

    for (const HOST::DESIGN_ASSIGNMENT& a : d->assignments)
        if (!a.instance.empty() && !d->names->find_path(a.instance))
            msg_post(MSG_HOST::W::ASSIGNMENT_INSTANCE_MISSING(a.name, a.instance), nullptr);
    return true;
}

} // namespace APP
