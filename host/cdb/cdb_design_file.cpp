// Design files. Start at read_design_text: it tells the two formats apart
// and hands the parsed JSON to read_orvane_design (the host's own format,
// cdb_design_read_orvane.cpp) or read_yosys_design (yosys write_json,
// cdb_design_read_yosys.cpp). Both build into a fresh DESIGN_DATA and throw
// LOAD_ERROR with a message on the first problem; the caller keeps nothing
// of a failed load. The writer is cdb_design_write.cpp.
#include <filesystem>
#include <fstream>
#include <sstream>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_design_format.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"

namespace HOST {

DESIGN_DATA::DESIGN_DATA() = default;
DESIGN_DATA::DESIGN_DATA(DESIGN_DATA&&) noexcept = default;
DESIGN_DATA& DESIGN_DATA::operator=(DESIGN_DATA&&) noexcept = default;
DESIGN_DATA::~DESIGN_DATA()
{
    netlist.reset(); // atoms hold names: the netlist goes first
    names.reset();
}

namespace {

using json = nlohmann::json;
using DESIGN_FILE::FORMAT_TAG;
using DESIGN_FILE::LOAD_ERROR;
using DESIGN_FILE::fail;

std::unique_ptr<DESIGN_DATA> s_current;

} // namespace

bool read_design_text(const std::string& text, const std::string& label, DESIGN_DATA& out, std::string& error)
{
    journal("read_design_text", label);
    uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    DESIGN_DATA d;
    d.names.reset(new HDB_NAMESPACE(""));
    d.netlist.reset(new CDB_ATOM_NETLIST(d.names.get()));
    try {
        // A file is read as is, never recorded into an active undo log.
        CDB_UNDO_SCOPE no_undo(nullptr);
        int line = 0;
        if (JSON_CHECKED::nesting_depth(text, JSON_CHECKED::MAX_NESTING, &line) > JSON_CHECKED::MAX_NESTING)
            fail(label + ": nesting deeper than " + std::to_string(JSON_CHECKED::MAX_NESTING) + " levels (line " +
                 std::to_string(line) + ")");
        json root;
        try {
            root = json::parse(text);
        } catch (const json::exception& e) {
            // A syntax error, or a number outside the range of a double.
            fail(label + ": not valid JSON: " + JSON_CHECKED::library_reason(e));
        }
        if (!root.is_object()) fail(label + ": not a design (the top level is not an object)");
        try {
            if (root.contains("format")) {
                if (root.at("format") != FORMAT_TAG)
                    fail(label + ": unknown format " + JSON_CHECKED::excerpt(root.at("format")) + " (expected \"" +
                         FORMAT_TAG + "\")");
                d.source_format = "orvane";
                DESIGN_FILE::resolve_preserved_partitions(root, label, d);
                DESIGN_FILE::read_orvane_design(root, label, d);
            } else if (root.contains("modules")) {
                d.source_format = "yosys";
                DESIGN_FILE::read_yosys_design(root, label, d);
            } else {
                fail(label + ": not a design (neither \"format\" nor \"modules\")");
            }
        } catch (const json::exception& e) {
            // The readers check every value they use; this is the last guard.
            fail(label + ": malformed design: " + JSON_CHECKED::library_reason(e));
        }
        std::string problems;
        if (!cdb_check_netlist(*d.netlist, &problems)) fail(label + ": inconsistent netlist: " + problems);
        for (const auto& kv : d.preserved_routing) {
            CDB_RE_ROUTING check;
            check.attach_atom_netlist(d.netlist.get());
            try {
                ROUTING_READER{check, routing_atoms_by_id(*d.netlist), {}}.read(kv.second);
            } catch (const std::exception& e) {
                fail(label + ": the partition '" + kv.first + "' preserved from an earlier fit: " + e.what());
            }
        }
        if (!d.routing.is_null()) {
            // Read it once aside, so a routing that names what the netlist
            // lacks refuses the whole file.
            CDB_RE_ROUTING check;
            check.attach_atom_netlist(d.netlist.get());
            try {
                ROUTING_READER{check, routing_atoms_by_id(*d.netlist), {}}.read(d.routing);
            } catch (const json::exception& e) {
                fail(label + ": routing: " + JSON_CHECKED::library_reason(e));
            } catch (const std::runtime_error& e) {
                fail(label + ": " + e.what());
            }
        }
    } catch (const LOAD_ERROR& e) {
        error = e.what();
        d.netlist.reset();
        CDB_ATOM_NODE::s_next_id = next_id;
        return false;
    }
    out = std::move(d);
    return true;
}

bool read_design_file(const std::string& path, DESIGN_DATA& out, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a design file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + (std::filesystem::exists(path, ec) ? ": cannot be read" : ": no such file");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return read_design_text(text.str(), path, out, error);
}

namespace {
bool apply_assignments(const DESIGN_DATA& d, std::string& error)
{
    for (const DESIGN_ASSIGNMENT& a : d.assignments) {
        std::string why;
        bool ok = a.instance.empty() ? assignment_set_global(a.name, a.value, &why)
                                     : assignment_set_instance(a.instance, a.name, a.value, &why);
        if (!ok) {
            error = "assignment " + a.name + (a.instance.empty() ? "" : " on " + a.instance) + ": " + why;
            return false;
        }
    }
    return true;
}
} // namespace

bool load_design(const std::string& path, std::string& error)
{
    journal("load_design", path);
    std::unique_ptr<DESIGN_DATA> d(new DESIGN_DATA());
    if (!read_design_file(path, *d, error)) return false;
    assignment_reset();
    std::string why;
    if (!apply_assignments(*d, why)) {
        error = path + ": " + why;
        assignment_reset();
        if (s_current) apply_assignments(*s_current, why);
        return false;
    }
    s_current = std::move(d);
    return true;
}

bool save_design(const std::string& path, std::string& error)
{
    journal("save_design", path);
    if (!s_current) {
        error = path + ": no design is loaded";
        return false;
    }
    return write_design_file(path, *s_current, error);
}

DESIGN_DATA* current_design() { return s_current.get(); }
void clear_current_design() { s_current.reset(); }

} // namespace HOST
