// The Tcl argument parser of every package's commands on any words: the
// first byte picks a command, the rest are its words, one a line. A parse
// answers TCL_OK or TCL_ERROR with a message, never crashes.
//
// Each library's generated command layer lists its parse entries; a
// library joins the harness with one line in k_layers.
#include <tcl.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "h/drux_tcl_args_auto.h"
#include "h/korva_tcl_args_auto.h"
#include "h/tesk_tcl_args_auto.h"

namespace {

struct ENTRY {
    int (*parse)(KTCL_ARGS*, bool*, int, Tcl_Obj* const[]);
    const char* command;
};

template <class E, size_t N>
void add(std::vector<ENTRY>& all, const E (&table)[N])
{
    for (const E& e : table) all.push_back({e.parse, e.command});
}

const std::vector<ENTRY>& entries()
{
    static const std::vector<ENTRY> s_entries = [] {
        std::vector<ENTRY> all;
        // One line per library with a generated command layer.
        add(all, tesk_auto_parse_entries);
        add(all, korva_auto_parse_entries);
        add(all, drux_auto_parse_entries);
        return all;
    }();
    return s_entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ::init_host();
    static bool s_interp = [] {
        HOST::ktcl_create_interpreter("fuzz_tcl_args");
        return true;
    }();
    (void)s_interp;
    if (size == 0) return 0;
    const ENTRY& e = entries()[data[0] % entries().size()];
    std::vector<Tcl_Obj*> objv{Tcl_NewStringObj(e.command, -1)};
    const std::string rest = FUZZ::text_of(data + 1, size - 1);
    size_t at = 0;
    while (at <= rest.size() && !rest.empty()) {
        const size_t nl = rest.find('\n', at);
        const size_t end = nl == std::string::npos ? rest.size() : nl;
        objv.push_back(Tcl_NewStringObj(rest.data() + at, static_cast<int>(end - at)));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    for (Tcl_Obj* o : objv) Tcl_IncrRefCount(o);
    {
        KTCL_ARGS args;
        bool stop = false;
        const int rc = e.parse(&args, &stop, static_cast<int>(objv.size()), objv.data());
        if (rc != TCL_OK && rc != TCL_ERROR) std::abort();
        if (rc == TCL_ERROR && args.get_message().empty()) std::abort();
    }
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    FUZZ::end_input();
    return 0;
}
