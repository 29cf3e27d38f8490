// The yosys importer alone on any JSON value: it builds into a fresh
// design or throws its one-line error, never anything else.
#include <nlohmann/json.hpp>

#include "cdb/cdb_design_format.h"
#include "cdb_atom_mutator.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ::init_host();
    const std::string text = FUZZ::text_of(data, size);
    int line = 0;
    if (HOST::JSON_CHECKED::nesting_depth(text, HOST::JSON_CHECKED::MAX_NESTING, &line) > HOST::JSON_CHECKED::MAX_NESTING)
        return 0; // the loader refuses this before the importer sees it
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return 0;
    const uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    {
        HOST::DESIGN_DATA d;
        d.names.reset(new HDB_NAMESPACE(""));
        d.netlist.reset(new CDB_ATOM_NETLIST(d.names.get()));
        CDB_UNDO_SCOPE no_undo(nullptr);
        try {
            HOST::DESIGN_FILE::read_yosys_design(root, "fuzz.json", d);
        } catch (const HOST::DESIGN_FILE::LOAD_ERROR& e) {
            if (std::string(e.what()).empty()) std::abort();
        }
    }
    CDB_ATOM_NODE::s_next_id = next_id;
    FUZZ::end_input();
    return 0;
}
