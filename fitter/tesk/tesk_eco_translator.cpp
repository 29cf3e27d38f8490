// The ECO name translator (see h/tesk_eco_translator.h): two maps from
// instance-name objects to atom ids and output ports, name resolution
// through the host's hierarchy, term descriptors, and the posting of ECO
// errors and messages.
#include "h/tesk_eco_translator.h"

#include <tcl.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "fitcc_env.h"
#include "hdb_instance_name.h"
#include "ktcl.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_regexp.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Both maps are keyed by the address of a name object, so a text name must first go through
// get_iname. The values are ids, not atom or term pointers, and each lookup resolves them afresh
// in the netlist.
struct NAME_LOOKUP {
    // An output is held as node id, port type and port index; get_oterm_by_iname rebuilds the term
    // from these three.
    YTL_HASH_LITE<HDB_INSTANCE_NAME*, CDB_ATOM_LOGICAL_PORT> m_oterms_by_iname;
    YTL_HASH_LITE<HDB_INSTANCE_NAME*, uint32_t> m_nodes_by_iname;
};

// Null until init and again after destroy. This pointer is the only record of whether the maps
// exist.
std::unique_ptr<NAME_LOOKUP> l_name_lookup;
// The netlist whose ids the maps hold; kept after destroy.
CDB_ATOM_NETLIST* l_netlist = nullptr;
// The error suppression, read at the first posting of the process.
bool l_msg_ini_cached = false;
bool l_msg_error_to_warning = false;

// Texts are cut to this many characters (a buffer of 4096 bytes).
constexpr size_t k_max_text = 4095;

// Guards the functions that read or change the maps. The two count functions do without it and
// report 0 when there are no maps.
void check_maps() { INTERNAL_CHECK(l_name_lookup != nullptr, "l_name_lookup", FITTER_MODULE_TAG); }

CDB_ATOM_NETLIST* environment_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    return env->get_atom_netlist();
}

// A partition boundary port stands for its partition's port, not logic.
bool is_boundary_port(const CDB_ATOM_NODE* node) { return node->is_hier_port(); }

// Atoms of the whole design, inside partitions too.
CDB_ATOM_NODE* atom_of_id(uint32_t id)
{
    // The traversal must reach inside partitions because the node map also holds ids of boundary
    // ports found there. Before the first association there is no netlist and the answer is null.
    return l_netlist ? l_netlist->get_atom_by_id(id, CDB_TRAVERSE::FLATTEN_WITH_BOXES) : nullptr;
}

// A setting changed after the first call has no effect, since both names are read once and the
// result is kept. Either one being on is enough.
bool error_to_warning()
{
    if (!l_msg_ini_cached) {
        l_msg_ini_cached = true;
        l_msg_error_to_warning =
            cfg_is_on("vell_eco_suppress_errors", false) || cfg_is_on("tesk_eco_suppress_errors", false);
    }
    return l_msg_error_to_warning;
}

std::string format_text(const char* format, va_list args)
{
    // The extra byte is for the terminator. vsnprintf returns the length the full text would have
    // needed, so that value can exceed the buffer and must be capped: a text of 5000 characters
    // returns 5000 and is kept as its first 4095.
    char buffer[k_max_text + 1];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // An encoding error leaves nothing worth posting.
    if (n < 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n) < k_max_text ? static_cast<size_t>(n) : k_max_text);
}

Tcl_Obj* new_word(const std::string& text)
{
    // A new Tcl object starts with no references; the caller must take one before handing it to
    // the interpreter.
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

// Runs "post_message -type TYPE TEXT" as a list of words, so nothing in the
// text is substituted. The caller's interpreter result and error state are
// kept: posting is not a step whose outcome anyone reads.
void post_text(const char* type, const std::string& text)
{
    Tcl_Interp* interp = ktcl_get_interpreter();
    INTERNAL_CHECK(interp != nullptr, "tcl_interp", FITTER_MODULE_TAG);
    Tcl_Obj* words[4] = {new_word("post_message"), new_word("-type"), new_word(type ? type : "info"), new_word(text)};
    // Tcl_EvalObjv needs every word to be referenced for the whole call. The matching release
    // comes last, after the interpreter state is restored.
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    // The state must be saved before the evaluation overwrites it. The restore also frees the
    // saved copy, so each save needs exactly one restore.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    Tcl_EvalObjv(interp, 4, words, TCL_EVAL_GLOBAL);
    Tcl_RestoreInterpState(interp, saved);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
}

bool equal_ignoring_case(const char* a, const std::string& b)
{
    // A null port name counts as an empty one.
    if (a == nullptr) return b.empty();
    size_t i = 0;
    // The cast matters because toupper is undefined for negative char values. The loop stops at
    // the shorter text, so the final test demands that both ended: "data" against "dataa" stops at
    // 4 and fails, as only the first is used up.
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == '\0' && i == b.size();
}

// A decimal index in brackets; false when it does not fit an int (such a
// port is not found).
bool read_index(const std::string& digits, int& index)
{
    // strtol sets errno on overflow but never clears it, so an old value would look like a failure
    // here.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(digits.c_str(), &end, 10);
    // The range test matters where long is wider than int: 4294967296 then passes strtol without
    // an error but would be cut short by the cast. The output index is left untouched on failure.
    if (errno != 0 || end == digits.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    index = static_cast<int>(v);
    return true;
}

// "%s/%s[%d]" of the path, the port name and the index.
std::string descriptor(const HDB_INSTANCE_NAME* name, const char* port, int index)
{
    // Without a name the path is empty, giving for example "/DATAA[0]". The index is printed even
    // when it is 0.
    const std::string path = name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
    return path + "/" + (port ? port : "") + "[" + std::to_string(index) + "]";
}

} // namespace

// ---- the maps ---------------------------------------------------------------

void TESK_ECO_TRANSLATOR::init()
{
    // Starting over gives empty maps, which the boundary port check in the association relies on.
    // The test is needed because destroy fails its check when there are no maps.
    if (l_name_lookup) destroy();
    l_name_lookup.reset(new NAME_LOOKUP);
    associate_names_to_netlist();
}

void TESK_ECO_TRANSLATOR::destroy()
{
    check_maps();
    l_name_lookup.reset();
}

bool TESK_ECO_TRANSLATOR::has_maps() { return l_name_lookup != nullptr; }

void TESK_ECO_TRANSLATOR::associate_names_to_netlist()
{
    check_maps();
    CDB_ATOM_NETLIST* netlist = environment_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    // The first pass enters atoms and their named outputs. The second pass below adds only ports,
    // so the counts logged in between leave out those it adds.
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) associate_names_to_atom(atom);
    // From here on atom_of_id resolves ids in this netlist, so the maps and this pointer must come
    // from the same one.
    l_netlist = netlist;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Design has %u nodes and %u oterms with names", node_name_count(),
                    oterm_name_count());

    // Ports again, now with the boundary ports inside partitions: a port
    // whose name an earlier atom took keeps that atom's entry.
    auto& nodes = l_name_lookup->m_nodes_by_iname;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        HDB_INSTANCE_NAME* iname = atom->get_instance_name();
        if (iname == nullptr) continue;
        if (atom->is_port()) {
            // Three cases: no entry, so the port is added; an entry with the port's own id, so
            // nothing is left to do; another id, so the clash is only logged. If node 7 holds the
            // name of port 12, a lookup goes on returning node 7.
            auto it = nodes.find(iname);
            if (it == nodes.end()) {
                associate_names_to_atom(atom);
            } else if (it->second != atom->get_id()) {
                const std::string path = atom->get_string_hpath();
                msg_vdebug_impl(MSG_D_LEVEL_2, "Name shared between node %d and port %d (%s)",
                                static_cast<int>(it->second), static_cast<int>(atom->get_id()), path.c_str());
            }
        }
        // associate_names_to_atom returns at once for boundary ports, so their entry is made here.
        // The name must still be free: one already in the map stops the program's check, which
        // also means this function cannot run twice over the same maps when the design has named
        // boundary ports.
        if (is_boundary_port(atom)) {
            INTERNAL_CHECK(!nodes.exists(iname),
                           "!l_name_lookup->m_nodes_by_iname.exists( node->get_instance_name() )", FITTER_MODULE_TAG);
            nodes.insert(iname, atom->get_id());
        }
    }
}

void TESK_ECO_TRANSLATOR::associate_names_to_atom(CDB_ATOM_NODE* node)
{
    check_maps();
    // Boundary ports are entered by the second pass of associate_names_to_netlist, under their
    // node name only and without outputs.
    if (is_boundary_port(node)) return;
    // A term or atom without a name cannot be looked up by one.
    for (CDB_ATOM_OTERM* oterm : node->oterms())
        if (HDB_INSTANCE_NAME* iname = oterm->get_instance_name())
            l_name_lookup->m_oterms_by_iname.insert(iname, CDB_ATOM_LOGICAL_PORT(oterm));
    if (HDB_INSTANCE_NAME* iname = node->get_instance_name()) l_name_lookup->m_nodes_by_iname.insert(iname, node->get_id());
}

void TESK_ECO_TRANSLATOR::disassociate_names_for_atom(CDB_ATOM_NODE* node)
{
    // Call this while the node still has its terms and names, because the entries to remove are
    // found by walking them.
    check_maps();
    // A boundary port's entry therefore stays until the maps are destroyed.
    if (is_boundary_port(node)) return;
    // Only this node's own entries go: a port and a node may share a name,
    // and deleting one must leave the other findable.
    auto& oterms = l_name_lookup->m_oterms_by_iname;
    for (CDB_ATOM_OTERM* oterm : node->oterms()) {
        if (oterm->get_instance_name() == nullptr) continue;
        auto it = oterms.find(oterm->get_instance_name());
        // The id comparison decides ownership: if the name maps to node 7 and node 12 is being
        // removed, the entry stays.
        if (it != oterms.end() && it->second.node_id() == node->get_id()) oterms.erase(oterm->get_instance_name());
    }
    auto& nodes = l_name_lookup->m_nodes_by_iname;
    if (node->get_instance_name() == nullptr) return;
    auto it = nodes.find(node->get_instance_name());
    if (it != nodes.end() && it->second == node->get_id()) nodes.erase(node->get_instance_name());
}

uint32_t TESK_ECO_TRANSLATOR::node_name_count()
{
    return l_name_lookup ? l_name_lookup->m_nodes_by_iname.size() : 0U;
}

uint32_t TESK_ECO_TRANSLATOR::oterm_name_count()
{
    return l_name_lookup ? l_name_lookup->m_oterms_by_iname.size() : 0U;
}

// ---- lookups ----------------------------------------------------------------

HDB_INSTANCE_NAME* TESK_ECO_TRANSLATOR::get_iname(const std::string& name)
{
    // The name is resolved in the environment's current netlist, not through the maps, so this
    // works without init. Callers treat a null result as not found.
    CDB_ATOM_NETLIST* netlist = environment_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    HDB_NAMESPACE* name_space = netlist->find_namespace();
    INTERNAL_CHECK(name_space != nullptr, "m_namespace != nullptr", FITTER_MODULE_TAG);
    HDB_INSTANCE_NAME* root_iname = name_space->get_root();
    INTERNAL_CHECK(root_iname != nullptr, "root_iname", FITTER_MODULE_TAG);
    return root_iname->find_in_descendants(name, false, HDB_SCOPE_DESCENDANTS);
}

CDB_ATOM_NODE* TESK_ECO_TRANSLATOR::get_node_by_name(const std::string& name)
{
    check_maps();
    return get_node_by_iname(get_iname(name));
}

CDB_ATOM_NODE* TESK_ECO_TRANSLATOR::get_node_by_iname(HDB_INSTANCE_NAME* iname)
{
    check_maps();
    // Null comes back for a null name, for a name without an entry, and for an id the netlist no
    // longer resolves.
    if (iname == nullptr) return nullptr;
    auto it = l_name_lookup->m_nodes_by_iname.find(iname);
    if (it == l_name_lookup->m_nodes_by_iname.end()) return nullptr;
    return atom_of_id(it->second);
}

CDB_ATOM_OTERM* TESK_ECO_TRANSLATOR::get_oterm_by_name(const std::string& name)
{
    check_maps();
    HDB_INSTANCE_NAME* iname = get_iname(name);
    if (iname == nullptr) {
        // Reached only when the whole text names nothing in the hierarchy. The part before the
        // first slash is then tried: "u1/combout" becomes "u1". The rest is dropped and does not
        // choose among outputs; the result is the term registered under the shorter name.
        const size_t slash = name.find('/');
        if (slash == std::string::npos) return nullptr;
        iname = get_iname(name.substr(0, slash));
    }
    return get_oterm_by_iname(iname);
}

CDB_ATOM_OTERM* TESK_ECO_TRANSLATOR::get_oterm_by_iname(HDB_INSTANCE_NAME* iname)
{
    check_maps();
    if (iname == nullptr) return nullptr;
    auto it = l_name_lookup->m_oterms_by_iname.find(iname);
    if (it == l_name_lookup->m_oterms_by_iname.end()) return nullptr;
    const CDB_ATOM_LOGICAL_PORT& port = it->second;
    CDB_ATOM_NODE* node = atom_of_id(port.node_id());
    if (node == nullptr) return nullptr;
    return node->get_output_term_by_symbol(YSYM(port.port_type_id()), port.port_index());
}

CDB_ATOM_ITERM* TESK_ECO_TRANSLATOR::get_iterm_by_name(const std::string& text)
{
    // The first group is greedy, so the split falls at the last separator that leaves a valid
    // port: "top|u1/DATAA[3]" gives "top|u1" and "DATAA[3]". Text that does not match is taken
    // whole as a node name with an empty port.
    static YTL_REGEXP regex("^(.+)[:/]([a-zA-Z0-9_]+[\\[0-9\\]]*)$", true);
    std::string node_name = text;
    std::string port;
    if (regex.search(text)) {
        INTERNAL_CHECK(regex.groups() == 2U, "regex.groups() == 2U", FITTER_MODULE_TAG);
        node_name = regex.group_string(1);
        port = regex.group_string(2);
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "get_iterm_by_name( %s, %s )", node_name.c_str(), port.c_str());
    return get_iterm_by_name(node_name, port);
}

CDB_ATOM_ITERM* TESK_ECO_TRANSLATOR::get_iterm_by_name(const std::string& node_name, const std::string& port)
{
    check_maps();
    CDB_ATOM_NODE* node = get_node_by_iname(get_iname(node_name));
    if (node == nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Failed to find node: %s", node_name.c_str());
        return nullptr;
    }
    // With no port given, a flip-flop prefers its D input; otherwise, or when it has none, the
    // node's single input is used. If neither exists the search ends in the failure message below.
    if (port.empty()) {
        if (node->is_ff())
            if (CDB_ATOM_ITERM* d = node->get_input_term_by_type(DB_IPORT_D, 0)) return d;
        if (CDB_ATOM_ITERM* only = node->get_single_iterm()) return only;
    } else {
        static YTL_REGEXP bus("([_a-zA-Z0-9]*)\\[(\\d+)\\]", true);
        std::string base = port;
        // A port without brackets means index 0, so "DATAA" finds only bit 0 of a bus.
        int index = 0;
        bool index_ok = true;
        if (bus.match(port) && bus.groups() == 2U) {
            base = bus.group_string(1);
            // An index too large for int skips the search, so it ends as not found instead of
            // matching some other bit.
            index_ok = read_index(bus.group_string(2), index);
        }
        // The name is compared without regard to case but the index exactly: "dataa[3]" finds
        // DATAA at index 3. The first match wins.
        if (index_ok)
            for (CDB_ATOM_ITERM* iterm : node->iterms())
                if (equal_ignoring_case(iterm->get_wysiwyg_port_name(), base) && iterm->get_port_index() == index)
                    return iterm;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Cannot find port \"%s\" in node %s", port.c_str(), node_name.c_str());
    return nullptr;
}

// ---- descriptors --------------------------------------------------------------

std::string TESK_ECO_TRANSLATOR::get_iterm_descriptor(const CDB_ATOM_ITERM* iterm)
{
    // A null term yields printable text, so callers can put the result straight into a message.
    if (iterm == nullptr) return "nullptr";
    // An input is described by the path of its node, whereas the output version below uses the
    // term's own name.
    return descriptor(iterm->get_my_node()->get_instance_name(), iterm->get_wysiwyg_port_name(),
                      iterm->get_port_index());
}

std::string TESK_ECO_TRANSLATOR::get_oterm_descriptor(const CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr) return "nullptr";
    return descriptor(oterm->get_instance_name(), oterm->get_wysiwyg_port_name(), oterm->get_port_index());
}

// ---- posting ------------------------------------------------------------------

void TESK_ECO_TRANSLATOR::post_error(MSG_POST* msg)
{
    if (msg == nullptr) return;
    // The type must be changed before the message is posted. This alters the caller's message
    // object itself.
    if (error_to_warning()) msg->set_type(MSG_POST_TYPE_WARNING);
    msg_post(msg, nullptr);
}

void TESK_ECO_TRANSLATOR::post_error(const char* format, ...)
{
    const bool as_warning = error_to_warning();
    va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    // format_text has used up the argument list, so ending it is all that may still be done with
    // it.
    va_end(args);
    post_text(as_warning ? "warning" : "error", text);
}

void TESK_ECO_TRANSLATOR::post_message(const char* type, const char* format, ...)
{
    // The result is dropped on purpose: the call only fixes the suppression setting at this
    // posting. The type given is not changed, so a message of type "error" stays an error here
    // even with suppression on.
    error_to_warning();
    va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    va_end(args);
    post_text(type, text);
}
