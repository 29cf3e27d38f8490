// The timing-netlist manager: building, rebuilding, and the netlist on disk.
//
// File format (text, one record a line): "tdbx 1"; "node <id> <sta type>
// <flags> <atom id> <slot>"; "edge <id> <src> <dst> <flags>"; "clock
// <period> <derived> <source node> <name>"; "corner <7 model fields>"
// followed by "delay <edge> <4 delays>" lines; "end".
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "sta_analysis.h"
#include "tdb/tdb_build.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"

namespace {

// Without a project output directory the files go to the current working directory.
std::string output_file(const char* name)
{
    std::string dir = gen_get_project_output_directory();
    if (dir.empty()) dir = ".";
    return dir + "/" + name;
}

// Edge ids are the key of each delay line, and deleted edges are left out, so the ids in the file
// may have gaps. The reader must therefore hold edges with the same numbering before it gets to
// these records.
void write_corner(std::ostream& out, const TDB_NETLIST& nl, const TDB_CORNER& c)
{
    out << "corner";
    for (int i = 0; i < TDB_TIMING_MODEL::NUM_FIELDS; ++i) out << ' ' << c.get_model().get_field(i);
    out << '\n';
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        if (!e) continue;
        const auto& d = e->get_slot_delays(c.get_slot());
        out << "delay " << id << ' ' << d[0] << ' ' << d[1] << ' ' << d[2] << ' ' << d[3] << '\n';
    }
}

bool parse_model(std::istringstream& in, TDB_TIMING_MODEL& m)
{
    for (int i = 0; i < TDB_TIMING_MODEL::NUM_FIELDS; ++i) {
        int32_t v;
        if (!(in >> v)) return false;
        m.set_field(i, v);
    }
    return true;
}

// Reads "corner"/"delay" records into a netlist; models not in `wanted`
// (when given) are skipped. False on a malformed record.
bool read_corner_records(std::istream& in, TDB_NETLIST& nl, const std::vector<TDB_TIMING_MODEL>* wanted,
                         std::vector<TDB_TIMING_MODEL>& found, std::string first_line = std::string())
{
    // A caller that has already taken the first record off the stream to look at its tag hands it
    // in here, and it is parsed before the next line is read.
    std::string line = first_line;
    int slot = -2; // -2: before any corner; -1: skipping a corner
    bool have = !line.empty();
    for (;;) {
        if (!have && !std::getline(in, line)) break;
        have = false;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "end") return true;
        if (tag == "corner") {
            TDB_TIMING_MODEL m;
            if (!parse_model(ls, m)) return false;
            // Without a wanted list every corner in the file is loaded.
            bool take = !wanted;
            if (wanted)
                for (const TDB_TIMING_MODEL& w : *wanted) take = take || w == m;
            // Delay lines that follow a skipped corner are still parsed, so a malformed one fails
            // the read, but they are not stored.
            slot = -1;
            if (take) {
                TDB_CORNER* c = nl.get_corner_manager()->add_corner(m);
                if (!c) return false;
                slot = c->get_slot();
                found.push_back(m);
            }
        } else if (tag == "delay") {
            int32_t id, d[4];
            // A delay line before the first corner line has no slot to go to and makes the file
            // malformed.
            if (!(ls >> id >> d[0] >> d[1] >> d[2] >> d[3]) || slot == -2) return false;
            if (slot >= 0 && !nl.set_4_delays(id, d, slot)) return false;
        } else if (!tag.empty()) {
            return false;
        }
    }
    return false; // no "end"
}

} // namespace

TDB_MANAGER& TDB_MANAGER::get()
{
    HOST::journal("TDB_MANAGER::get");
    return HOST::tdb_manager();
}

// Holds the one manager, made on first use. Calls that go through here leave no journal line,
// unlike those through TDB_MANAGER::get.
struct TDB_MANAGER_OWNER {
    static TDB_MANAGER& instance()
    {
        static TDB_MANAGER s_manager;
        return s_manager;
    }
    static void drop_netlist()
    {
        // The analysis results belong to the netlist, so they go first; the same order is kept
        // wherever the netlist is replaced or dropped.
        sta_clear_results();
        instance().m_netlist.reset();
    }
};

TDB_MANAGER& HOST::tdb_manager() { return TDB_MANAGER_OWNER::instance(); }

void HOST::tdb_drop_netlist_in_memory() { TDB_MANAGER_OWNER::drop_netlist(); }

std::string TDB_MANAGER::get_tdb_netlist_file_path() const { return output_file("tdb_netlist.tdbx"); }

bool TDB_MANAGER::is_tdb_netlist_on_disk() const
{
    // Tested by opening the file for reading, so a file that can't be opened counts as not there.
    std::ifstream f(get_tdb_netlist_file_path());
    return static_cast<bool>(f);
}

TDB_NETLIST* TDB_MANAGER::build_tdb_netlist(const TDB_BUILD_INPUT& input)
{
    HOST::journal("TDB_MANAGER::build_tdb_netlist");
    if (!input.netlist) return nullptr;
    // The input is kept because rebuilding, reannotating and reading from disk all work from it
    // later. Without an atom netlist the call returns before this, and the earlier input and
    // timing netlist both stay.
    m_input = input;
    // The new netlist is built completely before the old one is released. Pointers to the old
    // netlist, its nodes or edges are invalid after the move below.
    std::unique_ptr<TDB_NETLIST> nl(new TDB_NETLIST);
    HOST::tdb_build_netlist(*nl, m_input);
    sta_clear_results();
    m_netlist = std::move(nl);
    // Records the state of the atom netlist that this timing netlist was built from.
    m_atom_cookie = input.netlist->get_cookie();
    return m_netlist.get();
}

// Builds again from the stored input, while keeping the corners and the current corner that the
// netlist in memory has now, even where they differ from those of the first build. With no netlist
// in memory it falls back to the input's own models.
TDB_NETLIST* TDB_MANAGER::rebuild_tdb_netlist()
{
    HOST::journal("TDB_MANAGER::rebuild_tdb_netlist");
    if (!m_input.netlist) return nullptr;
    std::vector<TDB_TIMING_MODEL> models;
    TDB_TIMING_MODEL current;
    const bool had = m_netlist != nullptr;
    if (had) {
        for (const auto& c : m_netlist->get_corner_manager()->get_corners()) models.push_back(c->get_model());
        if (const TDB_CORNER* c = m_netlist->get_corner_manager()->get_current_internal_corner()) current = c->get_model();
    }
    // A copy, so that the models taken over from the old netlist don't alter the stored input.
    TDB_BUILD_INPUT input = m_input;
    if (!models.empty()) input.models = models;
    std::unique_ptr<TDB_NETLIST> nl(new TDB_NETLIST);
    HOST::tdb_build_netlist(*nl, input);
    if (had) nl->get_corner_manager()->change_corner(current);
    sta_clear_results();
    m_netlist = std::move(nl);
    m_atom_cookie = m_input.netlist->get_cookie();
    // Every atom has just been read afresh, so taints noted earlier no longer say anything about
    // this netlist.
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    taints->clear_tainted_atom_ids();
    taints->indicate_tdc_reflects_atom_netlist_exactly();
    return m_netlist.get();
}

// Refreshes the interconnect edges in every loaded corner from the stored input; nodes, edges and
// cell delays stay as they are. Structural changes to the atoms need rebuild_tdb_netlist instead.
bool TDB_MANAGER::reannotate_interconnect_delays()
{
    HOST::journal("TDB_MANAGER::reannotate_interconnect_delays");
    if (!m_netlist) return false;
    for (const auto& c : m_netlist->get_corner_manager()->get_corners())
        HOST::tdb_annotate_interconnect(*m_netlist, m_input, *c);
    return true;
}

// Record order matters to the reader: nodes come before edges, clocks before the uncertainties
// that name them by index, and the structure before the corners. The text is gathered in memory
// first and written in one go.
bool TDB_MANAGER::write_tdb_netlist_to_disk()
{
    HOST::journal("TDB_MANAGER::write_tdb_netlist_to_disk");
    if (!HOST::verdict("TDB_MANAGER::write_tdb_netlist_to_disk", m_netlist != nullptr)) return false;
    std::ostringstream out;
    const TDB_NETLIST& nl = *m_netlist;
    out << "tdbx 1\n";
    for (int32_t id = 0; id < nl.get_node_count(); ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (n)
            out << "node " << id << ' ' << n->get_sta_type() << ' ' << n->get_flags() << ' ' << n->get_atom_id() << ' '
                << n->get_slot() << '\n';
    }
    // The total includes deleted ids. If the last nodes were deleted, no node line would show that
    // their ids had been in use, and the count lets the reader restore them; the edges line below
    // does the same for edges.
    out << "nodes " << nl.get_node_count() << '\n';
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        if (e) out << "edge " << id << ' ' << e->get_src_node_id() << ' ' << e->get_dst_node_id() << ' ' << e->get_flags() << '\n';
    }
    out << "edges " << nl.get_edge_count() << '\n';
    for (const TDB_CLOCK& c : nl.get_clocks())
        out << "clock " << c.period_ps << ' ' << (c.derived ? 1 : 0) << ' ' << c.source_node << ' ' << c.name << '\n';
    // Written only where it is not zero, and by the clock's position in the list rather than by
    // its name.
    for (size_t c = 0; c < nl.get_clocks().size(); ++c)
        if (nl.get_clocks()[c].uncertainty_ps != 0)
            out << "uncertainty " << c << ' ' << nl.get_clocks()[c].uncertainty_ps << '\n';
    for (const TDB_IO_DELAY& io : nl.get_io_delays())
        out << "iodelay " << io.node << ' ' << io.clock << ' ' << (io.output ? 1 : 0) << ' ' << io.max_ps << ' '
            << io.min_ps << '\n';
    if (nl.is_retimer_mode()) out << "retimer 1\n";
    for (const auto& c : nl.get_corner_manager()->get_corners()) write_corner(out, nl, *c);
    out << "end\n";
    // Replace the old file only once the new one is complete.
    std::string error;
    return HOST::write_file_aside(get_tdb_netlist_file_path(), out.str(), error);
}

// Rebuilds the netlist from the file against the atoms of the stored input, so a build must have
// come first. Everything goes into a new netlist, and any bad record leaves the loop with ok still
// false; the netlist in memory and its results then stay as they were.
bool TDB_MANAGER::read_tdb_netlist_from_disk(bool with_corners)
{
    HOST::journal("TDB_MANAGER::read_tdb_netlist_from_disk", with_corners);
    if (HOST::injected("TDB_MANAGER::read_tdb_netlist_from_disk") || !m_input.netlist) return false;
    std::ifstream in(get_tdb_netlist_file_path());
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line) || line != "tdbx 1") return false;

    // Node records name atoms by id; this map turns the ids back into pointers without a search
    // for each node. Hierarchical nodes are left out.
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> atoms;
    for (const CDB_ATOM_NODE* a : m_input.netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (!a->is_hierarchical()) atoms.emplace(a->get_id(), const_cast<CDB_ATOM_NODE*>(a));

    std::unique_ptr<TDB_NETLIST> nl(new TDB_NETLIST);
    nl->set_atom_netlist(m_input.netlist);
    // Fill id gaps with nodes (edges) that are deleted at once, so ids
    // come back as they were.
    auto pad_nodes = [&](int32_t up_to) {
        while (nl->get_node_count() < up_to) nl->delete_node(nl->add_node(TDB_NODE()));
    };
    auto pad_edges = [&](int32_t up_to) {
        // A filler edge needs two live ends, so the first live node serves as both; without a live
        // node no edge can be made.
        int32_t any = -1;
        for (int32_t i = 0; i < nl->get_node_count() && any < 0; ++i)
            if (nl->get_node(i)) any = i;
        if (any < 0) return;
        while (nl->get_edge_count() < up_to) nl->delete_edge(nl->add_edge(any, any, 0));
    };
    std::vector<TDB_TIMING_MODEL> found;
    bool ok = false;
    bool nodes_done = false;
    int32_t final_nodes = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "node") {
            int32_t id;
            int type;
            uint32_t flags, atom_id, slot;
            // Ids must rise: one below the current count is a duplicate or out of order and ends
            // the read.
            if (!(ls >> id >> type >> flags >> atom_id >> slot) || id < nl->get_node_count()) break;
            auto it = atoms.find(atom_id);
            // The atom is no longer in the netlist, so the file doesn't fit the design and the
            // whole read fails.
            if (it == atoms.end()) break;
            TDB_NODE n;
            n.m_sta_type = static_cast<uint8_t>(type);
            n.m_flags = flags;
            n.m_atom = it->second;
            n.m_atom_id = atom_id;
            n.m_slot = slot;
            // Type 0 nodes sit on an input terminal and type 1 nodes on an output terminal. The
            // file holds only the slot; the terminal, port type and port index are taken from the
            // atom as it is now.
            if (type == 0) n.m_iterm = it->second->get_iterm_slot(slot);
            if (type == 1) n.m_oterm = it->second->get_oterm_slot(slot);
            if ((type == 0 && !n.m_iterm) || (type == 1 && !n.m_oterm)) break;
            n.m_port_type = type == 0 ? static_cast<uint16_t>(n.m_iterm->get_port_type())
                                      : static_cast<uint16_t>(n.m_oterm->get_port_type());
            n.m_port_index = type == 0 ? n.m_iterm->get_port_index() : n.m_oterm->get_port_index();
            pad_nodes(id);
            nl->add_node(n);
        } else if (tag == "nodes") {
            if (!(ls >> final_nodes)) break;
            nodes_done = true;
        } else if (tag == "edge") {
            int32_t id, src, dst;
            uint32_t flags;
            // Edges refer to nodes by id, so the node section has to be closed first.
            if (!nodes_done || !(ls >> id >> src >> dst >> flags) || id < nl->get_edge_count()) break;
            pad_edges(id);
            if (nl->add_edge(src, dst, flags) != id) break;
        } else if (tag == "edges") {
            int32_t count;
            if (!(ls >> count)) break;
            pad_edges(count);
            pad_nodes(final_nodes);
        } else if (tag == "clock") {
            TDB_CLOCK c;
            int derived;
            if (!(ls >> c.period_ps >> derived >> c.source_node)) break;
            // The name is the last field and takes the rest of the line, so a clock name may
            // contain spaces.
            std::getline(ls >> std::ws, c.name);
            c.derived = derived != 0;
            nl->add_clock(c);
        } else if (tag == "uncertainty") {
            size_t clock;
            int64_t ps;
            if (!(ls >> clock >> ps) || clock >= nl->get_clocks().size()) break;
            nl->set_clock_uncertainty(static_cast<int>(clock), ps);
        } else if (tag == "iodelay") {
            TDB_IO_DELAY io;
            int output;
            if (!(ls >> io.node >> io.clock >> output >> io.max_ps >> io.min_ps)) break;
            io.output = output != 0;
            nl->add_io_delay(io);
        } else if (tag == "retimer") {
            nl->set_retimer_mode(true);
        } else if (tag == "corner" || tag == "end") {
            // The line just read is passed along because the stream is already past it. An "end"
            // here is valid too and gives a netlist without corners.
            ok = read_corner_records(in, *nl, nullptr, found, line);
            if (ok && !with_corners) {
                // The structure only: the corners are known but carry no delays.
                const int32_t zero[4] = {0, 0, 0, 0};
                for (const auto& c : nl->get_corner_manager()->get_corners())
                    for (int32_t id = 0; id < nl->get_edge_count(); ++id) nl->set_4_delays(id, zero, c->get_slot());
            }
            break;
        } else {
            break;
        }
    }
    if (!ok) return false;
    sta_clear_results();
    m_netlist = std::move(nl);
    if (m_input.netlist) m_atom_cookie = m_input.netlist->get_cookie();
    return true;
}

bool TDB_MANAGER::delete_tdb_netlist_from_disk()
{
    HOST::journal("TDB_MANAGER::delete_tdb_netlist_from_disk");
    // A file that isn't there counts as deleted.
    if (!is_tdb_netlist_on_disk()) return true;
    return std::remove(get_tdb_netlist_file_path().c_str()) == 0;
}

// Keeps the stored build input, so the netlist can still be rebuilt or read back from disk; reset
// drops that as well.
void TDB_MANAGER::delete_tdb_netlist_in_memory()
{
    HOST::journal("TDB_MANAGER::delete_tdb_netlist_in_memory");
    sta_clear_results();
    m_netlist.reset();
}

bool TDB_MANAGER::write_tdb_corners_to_disk(const std::vector<TDB_TIMING_MODEL>& models)
{
    HOST::journal("TDB_MANAGER::write_tdb_corners_to_disk", models.size());
    if (!HOST::verdict("TDB_MANAGER::write_tdb_corners_to_disk", m_netlist != nullptr)) return false;
    std::vector<const TDB_CORNER*> corners;
    // All models are looked up before the file is opened, so an unknown one fails the call without
    // truncating an earlier corner file.
    for (const TDB_TIMING_MODEL& m : models) {
        const TDB_CORNER* c = m_netlist->get_corner_manager()->get_internal_corner(m);
        if (!c) return false;
        corners.push_back(c);
    }
    std::ofstream out(output_file("tdb_corners.tdbx"), std::ios::out | std::ios::trunc);
    if (!out) return false;
    out << "tdbx-corners 1 " << m_netlist->get_edge_count() << '\n';
    for (const TDB_CORNER* c : corners) write_corner(out, *m_netlist, *c);
    out << "end\n";
    return static_cast<bool>(out);
}

bool TDB_MANAGER::read_tdb_corners_from_disk(const std::vector<TDB_TIMING_MODEL>& models)
{
    HOST::journal("TDB_MANAGER::read_tdb_corners_from_disk", models.size());
    if (!m_netlist) return false;
    std::ifstream in(output_file("tdb_corners.tdbx"));
    std::string head;
    int version = 0;
    int32_t edges = -1;
    // The edge count in the header must equal that of the netlist in memory, deleted ids included,
    // since delays are matched by edge id alone.
    if (!in || !(in >> head >> version >> edges) || head != "tdbx-corners" || version != 1 ||
        edges != m_netlist->get_edge_count())
        return false;
    // Skips what is left of the header line, as the records are read line by line from here on.
    std::string rest;
    std::getline(in, rest);
    // Read into a scratch netlist of the same shape first, so a bad file
    // changes nothing.
    std::vector<TDB_TIMING_MODEL> found;
    TDB_NETLIST scratch;
    {
        // Delays need only edges with the right ids, so two nodes joined by that many parallel
        // edges are enough.
        TDB_NODE probe;
        const int32_t a = scratch.add_node(probe), b = scratch.add_node(probe);
        for (int32_t i = 0; i < edges; ++i) scratch.add_edge(a, b, 0);
    }
    if (!read_corner_records(in, scratch, &models, found)) return false;
    // Each requested model must have turned up in the file; one missing fails the call before the
    // real netlist is touched.
    for (const TDB_TIMING_MODEL& m : models) {
        bool have = false;
        for (const TDB_TIMING_MODEL& f : found) have = have || f == m;
        if (!have) return false;
    }
    for (const TDB_TIMING_MODEL& m : found) {
        const TDB_CORNER* from = scratch.get_corner_manager()->get_internal_corner(m);
        TDB_CORNER* to = m_netlist->get_corner_manager()->add_corner(m);
        if (!to) return false;
        for (int32_t id = 0; id < edges; ++id) {
            TDB_EDGE* e = m_netlist->get_edge(id);
            // The scratch netlist has an edge for every id, but in the real one this id may be
            // deleted.
            if (!e) continue;
            const auto& d = scratch.get_edge(id)->get_slot_delays(from->get_slot());
            const int32_t v[4] = {d[0], d[1], d[2], d[3]};
            m_netlist->set_4_delays(id, v, to->get_slot());
        }
    }
    return true;
}

void TDB_MANAGER::reset()
{
    sta_clear_results();
    m_netlist.reset();
    // After this a new build has to supply an input before the netlist can be rebuilt or read from
    // disk.
    m_input = TDB_BUILD_INPUT();
}
