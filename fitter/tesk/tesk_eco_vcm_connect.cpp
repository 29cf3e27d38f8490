// Connection edits of the `eco` language (h/tesk_eco_vcm_connect.h): the
// connect, disconnect and reroute handlers, the iterm of the user's text,
// TLP iterms and the pipeline-register chain in front of one, and the
// terms across a partition boundary.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_oterm_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cdb_re_routing_views_sys.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "fitcc_env.h"
#include "gen_profile_bins.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_connect.h"
#include "h/tesk_eco_vistrel.h"
#include "h/tesk_tcl_args_auto.h"
#include "ktcl.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "u2b2_port_map.h"
#include "vcm_change_engine_sys.h"

namespace {

// The iterm changed last, found again at each use. The atom's address is
// kept only to tell it from an atom that took its id later; it is never
// read through.
struct LAST_ITERM {
    // False means nothing is remembered, and get_last_modified_iterm then answers null without
    // looking at the other fields.
    bool set = false;
    uint32_t atom_id = 0;
    const void* atom = nullptr;
    DB_INPUT_PORT_TYPE type = static_cast<DB_INPUT_PORT_TYPE>(0);
    uint16_t index = 0;
};
LAST_ITERM l_last_modified_iterm;

// A missing argument reads as an empty string, so the handlers treat "not given" and "given empty"
// alike.
std::string arg_text(KTCL_ARGS& args, int id)
{
    const char* s = args.get_one_arg_pos_option(id);
    return s ? s : "";
}

// Flag words: split at every comma, compared exactly.
std::vector<std::string> words_of(const std::string& list)
{
    // An empty list gives one empty word, and "a,,b" gives "a", "" and "b". Neither matters to
    // has_word, since no flag is empty. Blanks are not trimmed, so "invert, global" yields "
    // global", which matches nothing.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(',', start);
        out.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

bool has_word(const std::vector<std::string>& words, const char* word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

CDB_RE_ROUTING& design_routing()
{
    // The entry is looked up at each call and not kept, so after a design change the routing
    // returned is that of the design now loaded.
    FITCC_ENV* env = FITCC_ENV::s_env;
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    INTERNAL_CHECK(entry != nullptr, "chip_entry", FITTER_MODULE_TAG);
    return *entry->get_routing();
}

VCM& engine()
{
    // TESK_ECO_VCM_IMPL::get() creates the engine on first use, so calling this can build one.
    // Handlers therefore call it only after their refusals.
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    INTERNAL_CHECK(impl != nullptr && impl->m_vcm != nullptr, "vcm", FITTER_MODULE_TAG);
    return *impl->m_vcm;
}

// A netlist without an owner is the top one. A null netlist counts as not top.
bool is_top_netlist(const CDB_ATOM_NETLIST* netlist) { return netlist && netlist->get_owner() == nullptr; }

// The output buffer that drives an IO pad, or null.
CDB_ATOM_NODE* output_buffer_of(CDB_ATOM_NODE* pad)
{
    // Undriven inputs of the pad are passed over. The first input whose flattened driver is an
    // output buffer decides.
    for (CDB_ATOM_ITERM* t : pad->iterms()) {
        CDB_ATOM_OTERM* src = t->get_source(CDB_TRAVERSE::FLATTEN);
        if (src && src->get_my_node()->is_io_obuf()) return src->get_my_node();
    }
    return nullptr;
}

// The iterm for a boundary port's input term, and whether its inversion
// mark is to be cleared when it is used.
CDB_ATOM_ITERM* iterm_across_boundary(CDB_ATOM_ITERM* iterm, bool& clear_invert)
{
    // Set first so that each early return leaves it false. The caller gets the wish to clear the
    // mark and not the clearing itself, because parse_connect_iterm can still refuse the edit
    // after this call.
    clear_invert = false;
    INTERNAL_CHECK(iterm != nullptr, "iterm", FITTER_MODULE_TAG);
    CDB_ATOM_NODE* port = iterm->get_my_node();
    INTERNAL_CHECK(port->is_port(), "iterm->get_my_node()->is_port()", FITTER_MODULE_TAG);
    const bool top = is_top_netlist(port->get_parent_netlist());
    // Ports marked as created for a tap have two cases. Inside a partition the port's own input is
    // a real endpoint and is returned as it is. At the top the port only stands for an output pin,
    // so the search goes on to the buffer behind it.
    if (port->test_bit(CDB_BIT_CREATED_FOR_TAP)) {
        if (!top) return iterm;
        CDB_ATOM_OTERM* src = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        if (!src) return nullptr;
        CDB_ATOM_NODE* atom = src->get_my_node();
        // The driver found may be the pad or the buffer itself. From a pad, step back to the
        // buffer that feeds it; from a buffer, go on directly. Whatever else drives the port gives
        // null.
        if (atom->is_io_pad()) atom = output_buffer_of(atom);
        if (!atom || !atom->is_io_obuf()) return nullptr;
        // The buffer's data input: the stand-in's output buffers have this one.
        CDB_ATOM_ITERM* in = atom->get_input_term_by_type(DB_IPORT_I, 0);
        clear_invert = in && in->is_inverted();
        return in;
    }
    // For an ordinary port, the top level has no outer side to cross to. In an inner netlist the
    // port's first output term leads to the matching iterm on the other side of the boundary, and
    // a port without outputs gives null.
    if (top) return nullptr;
    const auto outs = port->oterms();
    return outs.begin() != outs.end() ? cdb_hier_get_equivalent_iterm(*outs.begin()) : nullptr;
}

void clear_invert_mark(CDB_ATOM_ITERM* iterm)
{
    iterm->check_is_modifiable_or_die();
    // Past the engine's own edits, but inside its undo log.
    iterm->set_inverted(false);
}

// The netlist that owns the routing of the connection into `iterm`: the
// outermost one its driver chain passes through black boxes.
CDB_ATOM_NETLIST* routing_owner(CDB_ATOM_ITERM* iterm)
{
    // With no boundary on the way, the owner stays the netlist of the sink's own atom.
    CDB_ATOM_NETLIST* owner = iterm->get_my_node()->get_parent_netlist();
    CDB_ATOM_OTERM* s = iterm->get_source(CDB_TRAVERSE::LOCAL);
    int depth = 0, deepest = 0;
    // Remembers the terms visited, so that a ring of boundary ports ends the walk.
    std::set<const CDB_ATOM_OTERM*> seen;
    while (s && seen.insert(s).second) {
        const CDB_ATOM_BASIC_TYPE kind = s->get_my_node()->get_basic_type();
        if (kind != CDB_BASIC_BLACKBOX && kind != CDB_BASIC_HIER_PORT) break;
        CDB_ATOM_ITERM* e = cdb_hier_get_equivalent_iterm(s);
        if (!e) break;
        CDB_ATOM_NODE* far = e->get_my_node();
        const auto* box = far->get_basic_type() == CDB_BASIC_BLACKBOX ? static_cast<CDB_ATOM_BLACKBOX*>(far) : nullptr;
        // Landing on a black box that has a child netlist means the walk has just climbed out of
        // that child, so depth rises. Otherwise it went down into a box and depth falls. Example:
        // sink in child A, driver in sibling B, both in P. Leaving A gives depth 1 and owner P;
        // entering B gives depth 0, and P stays. A later climb back to 1 is not above deepest, so
        // it does not change the owner.
        if (box && box->get_child_netlist()) {
            if (++depth > deepest) {
                deepest = depth;
                owner = far->get_parent_netlist();
            }
        } else {
            --depth;
        }
        s = e->get_source(CDB_TRAVERSE::LOCAL);
    }
    return owner;
}

} // namespace

// ---- boundary ports ------------------------------------------------------------------

CDB_ATOM_ITERM* TESK_ECO_UTIL::get_iterm_for_bp(CDB_ATOM_ITERM* iterm)
{
    // Unlike parse_connect_iterm, this form clears the inversion mark at once, so calling it can
    // already edit the netlist.
    bool clear = false;
    CDB_ATOM_ITERM* out = iterm_across_boundary(iterm, clear);
    if (clear) clear_invert_mark(out);
    return out;
}

CDB_ATOM_OTERM* TESK_ECO_UTIL::get_oterm_for_bp(CDB_ATOM_OTERM* oterm)
{
    INTERNAL_CHECK(oterm != nullptr, "oterm", FITTER_MODULE_TAG);
    CDB_ATOM_NODE* port = oterm->get_my_node();
    INTERNAL_CHECK(port->is_port(), "oterm->get_my_node()->is_port()", FITTER_MODULE_TAG);
    // Only a tap port inside a partition has a driver to offer across the boundary. For the rest
    // the answer is null, which parse_connect_iterm reports as a failed lookup.
    if (!port->test_bit(CDB_BIT_CREATED_FOR_TAP) || is_top_netlist(port->get_parent_netlist())) return nullptr;
    const auto ins = port->iterms();
    return ins.begin() != ins.end() ? cdb_hier_get_equivalent_oterm(*ins.begin()) : nullptr;
}

namespace TESK_ECO_CONNECT {

// ---- the iterm changed last -----------------------------------------------------------

void set_last_modified_iterm(const CDB_ATOM_ITERM* iterm)
{
    // Null is a valid argument and clears the memory.
    if (!iterm) {
        l_last_modified_iterm = LAST_ITERM();
        return;
    }
    const CDB_ATOM_NODE* atom = iterm->get_my_node();
    l_last_modified_iterm = LAST_ITERM{true, atom->get_id(), atom, iterm->get_port_type(), iterm->get_port_index()};
}

CDB_ATOM_ITERM* get_last_modified_iterm()
{
    const LAST_ITERM& l = l_last_modified_iterm;
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (!l.set || !env || !env->get_atom_netlist()) return nullptr;
    // The lookup goes through the whole hierarchy by id. An atom that was deleted gives null, and
    // one that reused the id has another address; both mean the remembered iterm is gone. The
    // stored address is compared and not dereferenced, since it may point to freed memory.
    CDB_ATOM_NODE* atom = env->get_atom_netlist()->get_atom_by_id(l.atom_id, CDB_TRAVERSE::FLATTEN_WITH_BOXES);
    if (!atom || atom != l.atom) return nullptr;
    return atom->get_input_term_by_type(l.type, l.index);
}

void forget_last_modified_iterm(uint32_t atom_id)
{
    // The id 0xFFFFFFFF matches whatever is stored and clears it. With nothing stored atom_id is
    // 0, so a call for atom 0 merely resets an empty record.
    if (atom_id == 0xFFFFFFFFu || l_last_modified_iterm.atom_id == atom_id) l_last_modified_iterm = LAST_ITERM();
}

CDB_ATOM_ITERM* get_iterm_from_user_string(std::string text, bool quiet)
{
    // Empty text or "-" stands for the iterm changed last, so a command can follow up on the one
    // before it. When nothing is remembered, or its atom is gone, this fails just like an unknown
    // name.
    CDB_ATOM_ITERM* iterm = text.empty() || text == "-" ? get_last_modified_iterm()
                                                        : TESK_ECO_TRANSLATOR::get_iterm_by_name(text);
    if (!iterm && !quiet) {
        TESK_ECO_TRANSLATOR::post_error("Failed to find iterm: \"%s\"", text.c_str());
        msg_vdebug_impl(MSG_D_LEVEL_2, "Failed to find iterm! %s", text.c_str());
    }
    return iterm;
}

// ---- TLP iterms ----------------------------------------------------------------------

bool is_tlp_iterm(const CDB_ATOM_ITERM* iterm)
{
    const CDB_RE_ROUTING& routing = design_routing();
    if (routing.get_first_iterm_mapping(iterm, CDB_ATOM_LOGICAL_PORT(iterm), CDB_RE_ROUTING_TEPI_SKIP{}) != -1)
        return true;
    // Routed, but only to a pipeline-register site: a pass-through of a
    // longer connection, whatever pins the port map gives its routing.
    if (!routing.get_iterm_mappings(iterm).empty()) return false;
    // Not routed: ask the port map for the block pins it would arrive on,
    // each time, so a newly loaded design is asked about itself.
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "bundle != NULL", FITTER_MODULE_TAG);
    const U2B2_PORT_MAP_DB* port_map_db = bundle->get_port_map_db();
    INTERNAL_CHECK(port_map_db != nullptr, "port_map_db != NULL", FITTER_MODULE_TAG);
    return !port_map_db->get(U2B2_LOGICAL_PORT_FACTORY::create(iterm), U2B2_PORT_MAP_TYPE_ROUTING).empty();
}

std::vector<CDB_ATOM_ITERM*> get_tlp_iterms(CDB_ATOM_ITERM* iterm)
{
    std::vector<CDB_ATOM_ITERM*> result;
    // A depth-first walk with its own stack. An iterm that is itself a TLP iterm is the whole
    // answer; otherwise the walk goes through its atom's outputs to their fanout until it meets
    // TLP iterms. The result is empty if each branch ends without one.
    std::vector<CDB_ATOM_ITERM*> stack{iterm};
    std::set<const CDB_ATOM_ITERM*> expanded;
    while (!stack.empty()) {
        CDB_ATOM_ITERM* p = stack.back();
        stack.pop_back();
        if (is_tlp_iterm(p)) {
            result.push_back(p);
            continue;
        }
        // A port reached again is not walked again: a loop of ports ends.
        if (!expanded.insert(p).second) continue;
        for (CDB_ATOM_OTERM* o : p->get_my_node()->oterms())
            for (CDB_ATOM_ITERM* f : o->fanout(CDB_TRAVERSE::FLATTEN)) stack.push_back(f);
    }
    return result;
}

std::vector<CDB_ATOM_ITERM*> get_iterms_sharing_tlp(const CDB_ATOM_ITERM* iterm)
{
    // The list may contain `iterm` itself, so a caller that wants only the others has to filter it
    // out, as parse_disconnect_iterm does.
    return VCM_UTIL::get_shared_tlp_iterms(iterm, design_routing());
}

uint32_t getk(CDB_ATOM_ITERM* tlp_iterm, CDB_ATOM_ITERM* iterm, bool* found)
{
    INTERNAL_CHECK(tlp_iterm != nullptr, "tlp_iterm", FITTER_MODULE_TAG);
    const CDB_RE_ROUTING& routing = design_routing();
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    CDB_ATOM_OTERM* driver = nullptr;
    // For a routed iterm the driver is the oterm at the root of its route. The registers between
    // that root and the iterm are passed over by the routing, and they are what the walk below
    // counts.
    const int id = routing.get_first_iterm_mapping(tlp_iterm, CDB_ATOM_LOGICAL_PORT(tlp_iterm), skip);
    if (id != -1) {
        driver = routing.get_oterm(YGL::get_root_id(routing, id));
    } else {
        // Without a route, the direct source is taken as the driver. If it stays so, the walk ends
        // before its first step and the count is 0.
        driver = tlp_iterm->get_source(CDB_TRAVERSE::FLATTEN);
        if (driver && routing.get_oterm_mapping(driver, skip) == -1 &&
            CUT_ATOM_UTIL::is_tepi_marked_reg(driver->get_my_node()) &&
            static_cast<int32_t>(driver->get_my_node()->get_location_index()) < 0)
            driver = nullptr;
    }

    // Here n counts the registers walked from the TLP iterm back towards the driver, and k is the
    // value of n at the register whose D input is `iterm`. For driver, R1, R2, TLP iterm, the walk
    // meets R2 at n = 1 and R1 at n = 2.
    uint32_t n = 0, k = 0;
    std::set<const CDB_ATOM_OTERM*> seen;
    for (CDB_ATOM_OTERM* s = tlp_iterm->get_source(CDB_TRAVERSE::FLATTEN); s != driver;) {
        // No driver at the chain's end (or a chain through a non-register):
        // user input can bring this about, so it is an answer, not a crash.
        CDB_ATOM_NODE* reg = s ? s->get_my_node() : nullptr;
        CDB_ATOM_ITERM* d = reg && reg->is_ff() ? reg->get_input_term_by_type(DB_IPORT_D, 0) : nullptr;
        // A term seen before means a ring of registers that would never reach the driver. It gets
        // the same error as a broken chain.
        if (!d || !seen.insert(s).second) {
            TESK_ECO_TRANSLATOR::post_error("ECO: cannot find the driver of %s",
                                            TESK_ECO_TRANSLATOR::get_iterm_descriptor(tlp_iterm).c_str());
            if (found) *found = false;
            return 0;
        }
        ++n;
        if (d == iterm) k = n;
        s = d->get_source(CDB_TRAVERSE::FLATTEN);
    }
    if (found) *found = true;
    // The result is the number of registers between the driver and `iterm`. In the chain above,
    // R1's D input gives 2 - 2 = 0, R2's gives 2 - 1 = 1 and the TLP iterm gives 2 - 0 = 2. A null
    // `iterm` asks for the full length, also 2. An iterm outside the chain leaves k at 0 and gives
    // the full length too, with `found` still true.
    return iterm ? n - k : n;
}

// ---- handlers ----------------------------------------------------------------------

int parse_connect_iterm(KTCL_ARGS& args)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "connect_iterm", "ECO");
    const std::string oterm_name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    const std::string iterm_name = arg_text(args, TESK_AUTO_ARGUMENT_ARG2);
    const std::string flags = arg_text(args, TESK_AUTO_ARGUMENT_ARG3);
    msg_vdebug_impl(MSG_D_LEVEL_2, "connect_iterm( %s, %s, %s )", oterm_name.c_str(), iterm_name.c_str(),
                    flags.c_str());

    CDB_ATOM_ITERM* iterm = TESK_ECO_TRANSLATOR::get_iterm_by_name(iterm_name);
    CDB_ATOM_OTERM* oterm = TESK_ECO_TRANSLATOR::get_oterm_by_name(oterm_name);
    // The boundary translations change nothing until every refusal below
    // has been passed.
    bool clear_invert = false;
    // Here iterm_across_boundary is used directly and not get_iterm_for_bp, so that clearing the
    // inversion mark can wait until the edit is certain.
    if (iterm && iterm->get_my_node()->is_port()) iterm = iterm_across_boundary(iterm, clear_invert);
    if (oterm && oterm->get_my_node()->is_port()) oterm = TESK_ECO_UTIL::get_oterm_for_bp(oterm);
    if (!oterm || !iterm) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Failed to find oterm or iterm! %p %p", static_cast<void*>(oterm),
                        static_cast<void*>(iterm));
        return 0;
    }
    // Compared after the boundary translation, because a port named by the user is not the term
    // the netlist records as the driver.
    if (iterm->get_source(CDB_TRAVERSE::FLATTEN) == oterm) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Already connected to src_oterm...");
        return 1;
    }
    // The engine connects terms of one netlist only as far as this handler goes: a driver
    // elsewhere must first be carried into the sink's netlist. If the path cannot be made,
    // `carried` is null, oterm stays as it was and the next check refuses the command.
    CDB_ATOM_NETLIST* sink_netlist = iterm->get_my_node()->get_parent_netlist();
    if (oterm->get_my_node()->get_parent_netlist() != sink_netlist && TESK_ECO_VISTREL::is_vistrel_connection()) {
        if (CDB_ATOM_OTERM* carried =
                TESK_ECO_VISTREL::create_path_through_partitions(oterm_name, oterm, sink_netlist, false)) {
            oterm = carried;
            INTERNAL_CHECK(oterm->get_my_node()->get_parent_netlist() == sink_netlist,
                           "src_oterm->get_my_node()->get_parent_netlist() == iterm->get_my_node()->get_parent_netlist()",
                           FITTER_MODULE_TAG);
        }
    }
    if (oterm->get_my_node()->get_parent_netlist() != sink_netlist) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Unable to create connection across different partitions: %d %d",
                        static_cast<int>(oterm->get_my_node()->get_id()), static_cast<int>(iterm->get_my_node()->get_id()));
        return 0;
    }
    // The sink's atom is the one that is asked, as the connection is recorded on its input.
    if (!iterm->get_my_node()->is_modifiable()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Connection from %s to %s is in a read-only partition", oterm_name.c_str(),
                        iterm_name.c_str());
        return 0;
    }
    // Has to come before is_inverted() is read below, or the old mark would be passed on as the
    // wish of the user.
    if (clear_invert) clear_invert_mark(iterm);

    const std::vector<std::string> words = words_of(flags);
    const bool remove_routing = !has_word(words, "keep_routing");
    // Without a flag word the iterm keeps its present inversion and global marks. If both words of
    // a pair are given, the positive one wins: "no_invert,invert" connects inverted.
    bool invert = iterm->is_inverted();
    if (has_word(words, "invert"))
        invert = true;
    else if (has_word(words, "no_invert"))
        invert = false;
    bool global = iterm->is_global();
    if (has_word(words, "global"))
        global = true;
    else if (has_word(words, "no_global"))
        global = false;
    return TESK_ECO_VCM_IMPL::get()->connect_iterm(iterm, oterm, remove_routing, invert, global) ? 1 : 0;
}

namespace {
// The iterm a user names, or null with a debug line beside the posted error.
CDB_ATOM_ITERM* found_iterm(const std::string& text)
{
    CDB_ATOM_ITERM* iterm = get_iterm_from_user_string(text, false);
    if (!iterm) msg_vdebug_impl(MSG_D_LEVEL_2, "Failed to find iterm: %s", text.c_str());
    return iterm;
}
} // namespace

int parse_disconnect_iterm(KTCL_ARGS& args, bool tlp)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "disconnect_iterm", "ECO");
    const std::string name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    const std::string flags = arg_text(args, TESK_AUTO_ARGUMENT_ARG2);
    msg_vdebug_impl(MSG_D_LEVEL_2, "disconnect_iterm( %s )", name.c_str());
    CDB_ATOM_ITERM* iterm = found_iterm(name);
    if (!iterm) return 0;
    // An undriven iterm is reported as 0 here, whereas parse_connect_iterm answers 1 when there is
    // nothing left to do.
    if (!iterm->get_source(CDB_TRAVERSE::FLATTEN)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Already disconnected...");
        return 0;
    }
    const std::vector<std::string> words = words_of(flags);
    const bool remove_routing = !has_word(words, "keep_routing");
    // The caller's choice and the flag word are joined: either is enough to disconnect the whole
    // top-level port.
    tlp = tlp || has_word(words, "disconnect_tlp");

    // The list is complete before the first disconnect, since that edit may remove the routing
    // from which the sharing is read.
    std::vector<CDB_ATOM_ITERM*> others;
    if (tlp)
        for (CDB_ATOM_ITERM* j : get_iterms_sharing_tlp(iterm))
            if (j != iterm) others.push_back(j);
    // Every iterm of the top-level port is tested before any is changed.
    for (CDB_ATOM_ITERM* t : others)
        if (!t->get_my_node()->is_modifiable()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Iterm %s is in a read-only partition",
                            TESK_ECO_TRANSLATOR::get_iterm_descriptor(t).c_str());
            return 0;
        }
    if (!iterm->get_my_node()->is_modifiable()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Iterm %s is in a read-only partition", name.c_str());
        return 0;
    }
    // Recorded after the last refusal, so that a refused command leaves the earlier iterm in place
    // for "-".
    set_last_modified_iterm(iterm);
    VCM& vcm = engine();
    vcm.disconnect(CDB_ATOM_LOGICAL_PORT(iterm), remove_routing);
    for (CDB_ATOM_ITERM* j : others) vcm.disconnect(CDB_ATOM_LOGICAL_PORT(j), remove_routing);
    return 1;
}

int parse_reroute_iterm(const std::string& text)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "reroute_iterm", "ECO");
    msg_vdebug_impl(MSG_D_LEVEL_2, "reroute_iterm( %s )", text.c_str());
    CDB_ATOM_ITERM* iterm = found_iterm(text);
    if (!iterm) return 0;
    if (!iterm->get_source(CDB_TRAVERSE::FLATTEN)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No driver...");
        return 0;
    }
    // The netlist that holds the route decides, and it can be an outer one: a sink in a read-only
    // child may still be rerouted if its connection enters from a modifiable parent.
    if (!routing_owner(iterm)->is_modifiable()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Routing is read-only");
        return 0;
    }
    set_last_modified_iterm(iterm);
    engine().reroute(CDB_ATOM_LOGICAL_PORT(iterm));
    return 1;
}

} // namespace TESK_ECO_CONNECT
