// The host's design loader on any text: read_design_text must answer true
// or false with a message, never crash, hang or leak, and a failed load
// must leave no atom behind.
#include "cdb/cdb_design_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ::init_host();
    HOST::DESIGN_DATA d;
    std::string error;
    const uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    if (!HOST::read_design_text(FUZZ::text_of(data, size), "fuzz.json", d, error)) {
        if (error.empty()) std::abort();               // a refusal always says why
        if (CDB_ATOM_NODE::s_next_id != next_id) std::abort(); // and keeps nothing
    } else if (!d.netlist) {
        std::abort();
    }
    FUZZ::end_input();
    return 0;
}
