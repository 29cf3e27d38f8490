#pragma once
// Routing forests as JSON: trees in preorder by atom id and port, so a
// routing comes back onto a netlist read from a file. The design file of a
// fitted design and the snapshot database both use it.
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>
#include <nlohmann/json.hpp>
#include "cdb/cdb_json_checked.h"
#include "cdb/cdb_json_stream.h"
#include "cdb_re_routing_sys.h"

namespace HOST {

// The trees of a routing. `keep` (when given) chooses the atoms whose ports
// are written: a tree whose source is not kept is left out, and a sink that
// is not kept is written as a virtual sink.
nlohmann::json routing_to_json(const CDB_RE_ROUTING& r,
                               const std::function<bool(const CDB_ATOM_NODE*)>& keep = nullptr);
// The same, written into a document being streamed or built.
void write_routing(JSON_STREAM& o, const CDB_RE_ROUTING& r,
                   const std::function<bool(const CDB_ATOM_NODE*)>& keep = nullptr);
void write_routing(JSON_TREE& o, const CDB_RE_ROUTING& r,
                   const std::function<bool(const CDB_ATOM_NODE*)>& keep = nullptr);

// Reads trees into a routing; throws JSON_VALUE_ERROR (a std::runtime_error)
// naming the first problem (an unknown atom or port, a malformed node, a
// bad pipeline-register pair). Iterative: a deep tree is no deeper a call.
struct ROUTING_READER {
    CDB_RE_ROUTING& r;
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> atoms;
    std::vector<int> ids; // preorder number -> node id

    [[noreturn]] static void bad(const std::string& what) { throw JSON_VALUE_ERROR("routing: " + what); }
    CDB_ATOM_NODE* atom(const nlohmann::json& jp);
    // Makes one node (not its children) below `parent` (-1: a root).
    int node(const nlohmann::json& jn, int parent);
    void read(const nlohmann::json& jr);
};

// Every atom of the netlist by id, boxes' contents included.
std::unordered_map<uint32_t, CDB_ATOM_NODE*> routing_atoms_by_id(CDB_ATOM_NETLIST& netlist);

} // namespace HOST
