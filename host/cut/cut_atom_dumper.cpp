// The text dump of the current atom netlist and the JSON subgraph export.
#include "cut_atom_dumper.h"
#include <fstream>
#include "cdb/cdb_netlist_dump.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cut/cut_dump_files.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

// True means the whole chain worked: a netlist, a passing verdict, an opened file and a clean
// write. The caller can't tell from the result which step failed; a missing entry or netlist
// leaves the file untouched.
bool CUT_ATOM_DUMPER::dump_current_atom_netlist(const FIO_PATH& path, bool with_ids)
{
    const std::string file = path.fullpath();
    bool ok = false;
    const CDB_ATOM_NETLIST* netlist = m_entry ? m_entry->get_atom_netlist() : nullptr;
    if (netlist && HOST::verdict("CUT_ATOM_DUMPER::dump_current_atom_netlist", true)) {
        std::ofstream out;
        if (HOST::open_dump_file(file, out)) {
            out << HOST::cdb_dump_netlist(*netlist, with_ids);
            // The flush must come before good() is read, because a full disk may show only when
            // the buffered text is written out.
            out.flush();
            ok = out.good();
        }
    }
    // The journal gets the path as the caller gave it; open_dump_file may have placed a relative
    // one under the project output folder.
    HOST::journal("CUT_ATOM_DUMPER::dump_current_atom_netlist", file, with_ids, ok);
    return ok;
}

bool CUT_ATOM_DUMPER::dump_atom_netlist(const FIO_PATH& path, const CDB_ATOM_NETLIST* netlist, bool with_ids)
{
    const std::string file = path.fullpath();
    bool ok = false;
    // The verdict is asked for only when there is a netlist, and the file is truncated only after
    // it passes.
    if (netlist && HOST::verdict("CUT_ATOM_DUMPER::dump_atom_netlist", true)) {
        std::ofstream out;
        if (HOST::open_dump_file(file, out)) {
            out << HOST::cdb_dump_netlist(*netlist, with_ids);
            out.flush();
            ok = out.good();
        }
    }
    HOST::journal("CUT_ATOM_DUMPER::dump_atom_netlist", file, with_ids, ok);
    return ok;
}

namespace {

// Names a driver by its atom's id and by port and index. The driver need not be among the exported
// atoms, so a reader must accept an id that has no entry of its own.
json::Object term_ref(const CDB_ATOM_OTERM* o)
{
    json::Object ref;
    const CDB_ATOM_NODE* a = o->get_my_node();
    ref.add("id", a->get_id());
    ref.add("name", a->get_string_hpath());
    ref.add("port", o->get_wysiwyg_port_name());
    ref.add("index", o->get_port_index());
    return ref;
}

json::Array export_inputs(const CDB_ATOM_NODE* atom, CDB_TRAVERSE mode)
{
    json::Array inputs;
    for (const CDB_ATOM_ITERM* i : atom->citerms()) {
        // Open inputs are left out, so the position in the array is not the port index; a reader
        // has to use the index field.
        if (!i->is_connected()) continue;
        json::Object in;
        in.add("port", i->get_wysiwyg_port_name());
        in.add("index", i->get_port_index());
        // Each entry gets either a tie or a source. A connected input for which this traversal
        // mode finds no driver gets an explicit null source, which sets it apart from an open
        // input.
        if (i->is_tied()) {
            in.add("tie", i->is_tied_to_vcc() ? "vcc" : "gnd");
        } else if (const CDB_ATOM_OTERM* src = i->get_source(mode)) {
            in.add("source", term_ref(src));
        } else {
            in.add("source", json::Null());
        }
        // Written only when true, so a missing field means not inverted.
        if (i->is_inverted()) in.add("inverted", true);
        inputs.push_back(std::move(in));
    }
    return inputs;
}

json::Array export_outputs(const CDB_ATOM_NODE* atom, CDB_TRAVERSE mode)
{
    json::Array outputs;
    for (const CDB_ATOM_OTERM* o : atom->coterms()) {
        json::Object out;
        out.add("port", o->get_wysiwyg_port_name());
        out.add("index", o->get_port_index());
        out.add("fanout", o->get_number_of_fanouts(mode));
        outputs.push_back(std::move(out));
    }
    return outputs;
}

} // namespace

// The object comes from new and passes to the caller, who must delete it. A null netlist still
// gives an object, with a count of 0 and an empty list.
json::Object* CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph(const ATOM_ID_SET& atoms,
                                                                                  const ATOM_ID_SET& fanin_atoms,
                                                                                  const CDB_ATOM_NETLIST* netlist,
                                                                                  CDB_TRAVERSE mode)
{
    HOST::journal("CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph", atoms.size(),
                  fanin_atoms.size(), static_cast<int>(mode));
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    json::Array list;
    if (netlist) {
        // Every level, so atoms inside black boxes are found by id too.
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            const int id = static_cast<int>(a->get_id());
            // Ids that match no atom are dropped without a message: asking for 3 and 9 when only 3
            // exists gives an atom_count of 1.
            if (atoms.find(id) == atoms.end()) continue;
            json::Object entry;
            entry.add("id", a->get_id());
            entry.add("name", a->get_string_hpath());
            entry.add("kind", CDB_ATOM_FACTORY::get_kind_name(a));
            if (a->is_placed() && die) entry.add("location", die->get_gid_name(a->get_location_index()));
            // fanin_atoms only picks which exported atoms also list their inputs; an id that is in
            // this set but not in atoms adds nothing.
            if (fanin_atoms.find(id) != fanin_atoms.end()) entry.add("inputs", export_inputs(a, mode));
            entry.add("outputs", export_outputs(a, mode));
            list.push_back(std::move(entry));
        }
    }
    auto* object = new json::Object();
    // The count has to be read before the list is moved into the object on the next line.
    object->add("atom_count", list.Size());
    object->add("atoms", std::move(list));
    return object;
}
