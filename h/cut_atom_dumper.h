#pragma once
// Debug dumps of the host's atom netlist: a text dump of the current
// netlist of a chip database entry, and the subgraph export that turns a
// set of atoms into a JSON object.
//
// The text dump has one line per atom and term (the host's canonical
// netlist text), so two dumps compare line by line. A relative path is
// written below the project output folder; missing folders are made.
//
// The export's object:
//   { "atom_count" : N,
//     "atoms" : [ { "id", "name", "kind", "location" (placed atoms only),
//                   "inputs" : [ { "port", "index", "source" : { "id", "name",
//                                "port", "index" } | "tie" : "vcc" | "gnd",
//                                "inverted" (when set) } ],
//                   "outputs" : [ { "port", "index", "fanout" } ] } ] }
// "inputs" lists connected input terms and is written only for atoms of
// the fanin set. Sources are found with the traversal given: LOCAL names
// the driver in the atom's own netlist (a black-box or boundary term),
// FLATTEN the real driver across hierarchy (none when nothing drives it).
//
// Journal: "CUT_ATOM_DUMPER::dump_current_atom_netlist(path, flag, ok)"
// (fails by fault injection under that name) and
// "CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph(atoms, fanin, mode)".
#include "cdb_atom_types.h"
#include "fio_path.h"
#include "host_api.h"
#include "json_elements.h"
#include "ytl_hash_set_lite_sys.h"

class CDB_CHIP_DB_ENTRY;
class CDB_ATOM_NETLIST;

class HOST_API CUT_ATOM_DUMPER {
public:
    explicit CUT_ATOM_DUMPER(CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}
    ~CUT_ATOM_DUMPER() = default;
    CUT_ATOM_DUMPER(const CUT_ATOM_DUMPER&) = delete;
    CUT_ATOM_DUMPER& operator=(const CUT_ATOM_DUMPER&) = delete;

    // Writes the entry's current atom netlist to `path`, with atom ids
    // when `with_ids`. False when there is no netlist or the file cannot
    // be written.
    bool dump_current_atom_netlist(const FIO_PATH& path, bool with_ids);
    // The same for a netlist the caller names (null: false). Journal
    // "CUT_ATOM_DUMPER::dump_atom_netlist(path, flag, ok)", failing by
    // fault injection under that name.
    static bool dump_atom_netlist(const FIO_PATH& path, const CDB_ATOM_NETLIST* netlist, bool with_ids);

private:
    CDB_CHIP_DB_ENTRY* m_entry;
};

class HOST_API CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT {
public:
    using ATOM_ID_SET = YTL_HASH_SET_LITE<int>;

    // A new object describing the atoms of `netlist` (searched at every
    // level) whose ids are in `atoms`, in walk order; the caller owns it.
    // A null netlist gives an object without atoms.
    static json::Object* filter_and_export_subgraph(const ATOM_ID_SET& atoms, const ATOM_ID_SET& fanin_atoms,
                                                    const CDB_ATOM_NETLIST* netlist, CDB_TRAVERSE mode);
};
