// The Tcl argument parser of every package's commands on any words, one a
// line: the first names the command (an unknown word picks one by its
// bytes), the rest are its words. A parse answers TCL_OK or TCL_ERROR with
// a message, never crashes.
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
    const std::string text = FUZZ::text_of(data, size);
    std::vector<std::string> words;
    for (size_t at = 0;;) {
        const size_t nl = text.find('\n', at);
        words.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    const ENTRY* e = nullptr;
    for (const ENTRY& c : entries())
        if (words[0] == c.command) e = &c;
    if (!e) {
        size_t h = 0;
        for (unsigned char ch : words[0]) h = h * 131 + ch;
        e = &entries()[h % entries().size()];
    }
    std::vector<Tcl_Obj*> objv{Tcl_NewStringObj(e->command, -1)};
    for (size_t k = 1; k < words.size(); ++k)
        objv.push_back(Tcl_NewStringObj(words[k].data(), static_cast<int>(words[k].size())));
    for (Tcl_Obj* o : objv) Tcl_IncrRefCount(o);
    {
        KTCL_ARGS args;
        bool stop = false;
        const int rc = e->parse(&args, &stop, static_cast<int>(objv.size()), objv.data());
        if (rc != TCL_OK && rc != TCL_ERROR) std::abort();
        if (rc == TCL_ERROR && args.get_message().empty()) std::abort();
    }
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    FUZZ::end_input();
    return 0;
}
