// The timing side of the `eco` language (h/tesk_eco_vcm_timing.h): slacks of
// terms and nodes read from the host analysis, the timing corner, the delay
// budgets of the change engine's next implement, and the placement check.
#include <tcl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_connect.h"
#include "h/tesk_eco_vcm_timing.h"
#include "h/tesk_tcl_args_auto.h"
#include "ktcl.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdb_timing_model.h"
#include "tdc_accessories.h"
#include "vcm_change_engine_sys.h"

namespace {

// Turns what the timing analysis reports into slacks, and carries out the Tcl requests on timing
// corners, delay budgets and placement legality. A slack query maps a terminal to its timing node
// and reduces the analysis data to one worst number, or to a marker when there is nothing to
// report. The handlers return 1 when a request was carried out and 0 when it was not, and leave an
// answer, where there is one, as the interpreter result. The budget handlers all work on one map
// in the change engine's implement arguments, which holds a list of min/max pairs per iterm, so
// what one writes the next reads.
const TDB_NETLIST& timing_netlist()
{
    const TDB_NETLIST* nl = TDB_MANAGER::get().get_tdb_netlist();
    INTERNAL_CHECK(nl != nullptr, "netlist", FITTER_MODULE_TAG);
    return *nl;
}

} // namespace

namespace TESK_ECO_TIMING {

const TDB_NODE* get_tdb_node_for_iterm(const CDB_ATOM_ITERM* iterm)
{
    return iterm ? timing_netlist().get_tdb_node_from_iterm(iterm) : nullptr;
}

const TDB_NODE* get_tdb_node_for_oterm(const CDB_ATOM_OTERM* oterm)
{
    return oterm ? timing_netlist().get_tdb_node_from_oterm(oterm) : nullptr;
}

// The worst slack is the smallest over all entries of the node's map: entries of 120 and -35 give
// -35. A null node gives SLACK_NONE, so callers can pass a lookup result on unchecked.
int32_t get_min_node_slack(const TDB_NODE* node)
{
    if (!node) return SLACK_NONE;
    const std::map<int, int32_t> by_domain = sta_get_node_wns_map(node, true);
    // Without this exit an empty map would fall through the loop and return the starting value
    // SLACK_NOT_FOUND instead of SLACK_NONE.
    if (by_domain.empty()) return SLACK_NONE;
    int32_t worst = SLACK_NOT_FOUND;
    for (const auto& d : by_domain) worst = std::min(worst, d.second);
    return worst;
}

// A null oterm leads to a null node and so to SLACK_NONE. No loop is needed as for the setup
// slack, because the analysis call already returns a single worst value.
int32_t get_min_hold_slack(const CDB_ATOM_OTERM* oterm)
{
    const TDB_NODE* node = get_tdb_node_for_oterm(oterm);
    return node ? sta_get_node_worst_hold_slack(node, true) : SLACK_NONE;
}

// Fills four places, indexed by IN_SETUP, IN_HOLD, OUT_SETUP and OUT_HOLD. A place for which no
// terminal has a slack keeps SLACK_NOT_FOUND.
std::vector<int32_t> get_slack(CDB_ATOM_NODE* node)
{
    std::vector<int32_t> slack(4, SLACK_NOT_FOUND);
    // Tested here first because the terminal lookups below go through timing_netlist(), which
    // raises an internal error when there is no netlist. This way the caller gets four
    // SLACK_NOT_FOUND values instead.
    if (!TDB_MANAGER::get().get_tdb_netlist()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No TDB netlist!");
        return slack;
    }
    for (CDB_ATOM_ITERM* t : node->iterms()) {
        const TDB_NODE* tn = get_tdb_node_for_iterm(t);
        const int32_t setup = get_min_node_slack(tn);
        // SLACK_NONE marks the absence of a slack and must stay out of the minimum. The first real
        // slack replaces SLACK_NOT_FOUND only if it is smaller, so that marker has to lie above
        // the real values.
        if (setup != SLACK_NONE) slack[IN_SETUP] = std::min(slack[IN_SETUP], setup);
        // The setup query above accepts a null node, but the node goes straight to the analysis
        // for hold, so terminals without a timing node stop here.
        if (!tn) continue;
        const int32_t hold = sta_get_node_worst_hold_slack(tn, true);
        if (hold != SLACK_NONE) slack[IN_HOLD] = std::min(slack[IN_HOLD], hold);
    }
    const auto out = node->oterms();
    // Only the first oterm is read, so the output slacks of a node with several outputs describe
    // that one alone.
    if (out.begin() != out.end()) {
        const TDB_NODE* tn = get_tdb_node_for_oterm(*out.begin());
        const int32_t setup = get_min_node_slack(tn);
        if (setup != SLACK_NONE) slack[OUT_SETUP] = setup;
        if (tn) {
            const int32_t hold = sta_get_node_worst_hold_slack(tn, true);
            if (hold != SLACK_NONE) slack[OUT_HOLD] = hold;
        }
    }
    return slack;
}

} // namespace TESK_ECO_TIMING

// ---- handlers ------------------------------------------------------------------------

namespace {

// A missing option and an empty one both come back as an empty string, and the handlers below
// choose their form or refuse the call by testing for that.
std::string arg_text(KTCL_ARGS& args, int id)
{
    const char* s = args.get_one_arg_pos_option(id);
    return s ? s : "";
}

void set_text_result(Tcl_Interp* interp, const std::string& text)
{
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

TDB_CORNER_MANAGER& corner_manager()
{
    TDC_ACCESSORIES* tdc = tdc_get_accessories();
    INTERNAL_CHECK(tdc != nullptr, "tdc", FITTER_MODULE_TAG);
    TDB_NETLIST* netlist = tdc->get_tdb_netlist();
    INTERNAL_CHECK(netlist != nullptr, "tdb_netlist", FITTER_MODULE_TAG);
    TDB_CORNER_MANAGER* cm = netlist->get_corner_manager();
    INTERNAL_CHECK(cm != nullptr, "cm", FITTER_MODULE_TAG);
    return *cm;
}

// Returns a reference to the live map, not a copy, so a change made through it is what the next
// implement finds.
VCM_DELAY_BUDGETS& budget_map() { return TESK_ECO_VCM_IMPL::get()->m_implement_args.delay_budgets; }

std::string format(const char* f, long long a, long long b)
{
    // Two 64-bit numbers take at most 20 characters each, which leaves 23 for the punctuation of
    // the format. A longer format would be cut off, not overrun the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// The iterm a user names, or null with a debug line.
CDB_ATOM_ITERM* named_iterm(const std::string& name)
{
    CDB_ATOM_ITERM* iterm = TESK_ECO_CONNECT::get_iterm_from_user_string(name, false);
    if (!iterm) msg_vdebug_impl(MSG_D_LEVEL_2, "No iterm named %s", name.c_str());
    return iterm;
}

void out_of_range(uint32_t position, const CDB_ATOM_ITERM* tlp, size_t hops)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Budget position %u is out of range for %s (%zu hops)", position,
                    TESK_ECO_TRANSLATOR::get_iterm_descriptor(tlp).c_str(), hops);
}

} // namespace

namespace TESK_ECO_TIMING {

// Text that gives no number, including an empty string, counts as no bound, just like "none".
// Parsing stops at the first character that is not a digit, so "12ps" is read as 12.
int32_t budget_of_text(const std::string& text)
{
    if (text == "none") return MORWEN::DELAY_BUDGET::NO_BOUND;
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoull leaves errno alone on success, so an old ERANGE would otherwise make a good number
    // look overflowed.
    errno = 0;
    const unsigned long long v = std::strtoull(start, &end, 10);
    // Only a value beyond 64 bits is turned away here. One between 32 and 64 bits passes and loses
    // its upper half: 4294967301 becomes 5.
    if (end == start || errno == ERANGE) return MORWEN::DELAY_BUDGET::NO_BOUND;
    // The low 32 bits, as the unsigned conversion leaves them ("-5" stays -5).
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

namespace {

// The cast matters for bytes above 127: where char is signed they would be negative, which isalnum
// and isspace do not accept.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_pair_separator(char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); }

// The first two words of a piece joined by blanks or commas. A scan rather
// than a regular expression: the library's matcher recurses per character,
// and a long word in a user's budget text would exhaust the stack.
bool find_word_pair(const std::string& piece, std::string& first, std::string& second)
{
    // For "(10, 20" the scan skips the bracket, takes "10" as the first word, passes the comma and
    // blank, and takes "20" as the second.
    const size_t n = piece.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && !is_word_char(piece[i])) ++i;
        const size_t a = i;
        while (i < n && is_word_char(piece[i])) ++i;
        // No word was started, so the end of the piece has been reached without a pair.
        if (a == i) return false;
        size_t j = i;
        while (j < n && is_pair_separator(piece[j])) ++j;
        // The word has no partner right behind it, so the search resumes at its end and the next
        // word gets its turn as the first. In "db(10 20" the word "db" is followed by a bracket
        // and dropped, and the pair is 10 and 20.
        if (j == i || j == n || !is_word_char(piece[j])) continue;
        const size_t b = j;
        while (j < n && is_word_char(piece[j])) ++j;
        first = piece.substr(a, i - a);
        second = piece.substr(b, j - b);
        return true;
    }
    return false;
}

} // namespace

// Cuts the text at closing brackets and takes one pair from each piece: "(1, 2)(3, 4)" gives the
// pieces "(1, 2" and "(3, 4" and so two budgets. The order of the pairs becomes the hop position
// that the single-budget handlers index.
std::vector<MORWEN::DELAY_BUDGET> budgets_of_text(const std::string& text)
{
    std::vector<MORWEN::DELAY_BUDGET> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(')', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        // Steps over a run of closing brackets at once. Both this and the next line move start
        // forward to the end of the text at the latest, which is what ends the loop.
        start = text.find_first_not_of(')', end);
        if (start == std::string::npos) start = text.size();
        std::string first, second;
        // A piece without a pair adds no entry, so the budgets after it move up one position.
        if (!find_word_pair(piece, first, second)) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "  ==> [%s] [%s]", first.c_str(), second.c_str());
        const MORWEN::DELAY_BUDGET b(budget_of_text(first), budget_of_text(second));
        msg_vdebug_impl(MSG_D_LEVEL_2, "  ==> %d, %d", b.min_delay, b.max_delay);
        out.push_back(b);
    }
    return out;
}

// Writes one line per iterm, the descriptor followed by its pairs in braces, such as "name { (10,
// 20) (30, 40) }".
void tcl_return_delay_budgets(Tcl_Interp* interp, const std::vector<CDB_ATOM_ITERM*>& iterms,
                              const VCM_DELAY_BUDGETS& budgets)
{
    std::string text;
    for (size_t i = 0; i < iterms.size(); ++i) {
        if (i) text += "\n";
        text += TESK_ECO_TRANSLATOR::get_iterm_descriptor(iterms[i]);
        const auto it = budgets.find(iterms[i]);
        // An iterm without an entry is shown as a single unbounded pair, while an entry with an
        // empty list prints empty braces. The two states can therefore be told apart in the
        // output.
        if (it == budgets.end()) {
            text += format(" { (%lld, %lld) }", MORWEN::DELAY_BUDGET::NO_BOUND, MORWEN::DELAY_BUDGET::NO_BOUND);
            continue;
        }
        text += " {";
        for (const MORWEN::DELAY_BUDGET& b : it->second) text += format(" (%lld, %lld)", b.min_delay, b.max_delay);
        text += " }";
    }
    set_text_result(interp, text);
}

int parse_get_corner(Tcl_Interp* interp, bool list_all)
{
    TDB_CORNER_MANAGER& cm = corner_manager();
    if (!list_all) {
        const std::string text = cm.get_current_corner().get_debug_string();
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", text.c_str());
        set_text_result(interp, text);
        return 1;
    }
    std::vector<TDB_TIMING_MODEL> models;
    cm.get_loaded_timing_models(models);
    std::string text;
    for (const TDB_TIMING_MODEL& m : models) {
        const std::string t = m.get_debug_string();
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", t.c_str());
        // The test on the address puts a blank before every model but the first, even if the first
        // description was empty.
        if (!text.empty() || &m != &models.front()) text += " ";
        text += t;
    }
    set_text_result(interp, text);
    return 1;
}

// The wanted corner must equal a loaded model's debug string exactly, the same text
// parse_get_corner prints when it lists all models. The first match wins, and without one the
// current corner stays as it was.
int parse_set_corner(Tcl_Interp* interp, KTCL_ARGS& args)
{
    const std::string wanted = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    if (wanted.empty()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error: please specify target corner!");
        return 0;
    }
    TDB_CORNER_MANAGER& cm = corner_manager();
    std::vector<TDB_TIMING_MODEL> models;
    cm.get_loaded_timing_models(models);
    for (const TDB_TIMING_MODEL& m : models) {
        const std::string t = m.get_debug_string();
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", t.c_str());
        if (t != wanted) continue;
        cm.change_corner(m);
        if (interp) Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
        return 1;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Error: invalid corner specified: %s", wanted.c_str());
    return 0;
}

// Replaces the whole entry of the iterm in one of two forms: with a third argument the second and
// third are the min and max of a single pair, without it the second is a text holding a list of
// pairs.
int parse_set_delay_budget(KTCL_ARGS& args)
{
    const std::string name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    const std::string arg2 = arg_text(args, TESK_AUTO_ARGUMENT_ARG2);
    const std::string arg3 = arg_text(args, TESK_AUTO_ARGUMENT_ARG3);
    CDB_ATOM_ITERM* iterm = TESK_ECO_CONNECT::get_iterm_from_user_string(name, false);
    if (!iterm) return 0;
    VCM_DELAY_BUDGETS& map = budget_map();
    map.erase(iterm);
    if (!arg3.empty()) {
        const MORWEN::DELAY_BUDGET b(budget_of_text(arg2), budget_of_text(arg3));
        msg_vdebug_impl(MSG_D_LEVEL_2, "set_delay_budget(%s,%d,%d)", name.c_str(), b.min_delay, b.max_delay);
        map[iterm] = {b};
        return 1;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "set_delay_budget(%s)", name.c_str());
    // If the text holds no pair this stores an empty list. The entry then exists but has no
    // position, so parse_set_single_db finds each one out of range.
    map[iterm] = budgets_of_text(arg2);
    return 1;
}

int parse_get_delay_budget(Tcl_Interp* interp, KTCL_ARGS& args)
{
    const std::string name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    CDB_ATOM_ITERM* iterm = named_iterm(name);
    if (!iterm) return 0;
    const VCM_DELAY_BUDGETS& map = budget_map();
    if (map.find(iterm) == map.end()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No entry for %s", name.c_str());
        return 0;
    }
    tcl_return_delay_budgets(interp, {iterm}, map);
    return 1;
}

// Sets the budget of one hop in each chain the iterm belongs to. The first pass collects positions
// and sizes, the second writes, so a failure at a later chain leaves the map untouched.
int parse_set_single_db(KTCL_ARGS& args)
{
    const std::string name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    const std::string min_text = arg_text(args, TESK_AUTO_ARGUMENT_ARG2);
    const std::string max_text = arg_text(args, TESK_AUTO_ARGUMENT_ARG3);
    CDB_ATOM_ITERM* iterm = named_iterm(name);
    if (!iterm) return 0;
    VCM_DELAY_BUDGETS& map = budget_map();
    // Every position is checked before any list changes.
    struct HOP {
        CDB_ATOM_ITERM* tlp;
        uint32_t position;
        size_t size;
    };
    std::vector<HOP> hops;
    for (CDB_ATOM_ITERM* tlp : TESK_ECO_CONNECT::get_tlp_iterms(iterm)) {
        // A chain without a driver has no hop to set: its 0 is no position.
        bool found = false;
        const uint32_t registers = TESK_ECO_CONNECT::getk(tlp, nullptr, &found);
        if (!found) return 0;
        const uint32_t i = TESK_ECO_CONNECT::getk(tlp, iterm, &found);
        if (!found) return 0;
        const auto it = map.find(tlp);
        // An entry that exists is measured by its own length. Otherwise the list to be created
        // counts, with one hop more than registers: 2 registers make 3 hops, positions 0 to 2.
        const size_t size = it != map.end() ? it->second.size() : registers + size_t{1};
        // A list set_delay_budget wrote may be shorter than the chain.
        if (i >= size) {
            out_of_range(i, tlp, size);
            return 0;
        }
        hops.push_back(HOP{tlp, i, registers + size_t{1}});
    }
    for (const HOP& h : hops) {
        // A new list covers the whole chain, so the hops that were not named hold default budgets.
        if (map.find(h.tlp) == map.end()) map[h.tlp] = std::vector<MORWEN::DELAY_BUDGET>(h.size);
        auto it = map.find(h.tlp);
        INTERNAL_CHECK(it != map.end(), "find_it != vcm_args.delay_budgets.end()", FITTER_MODULE_TAG);
        MORWEN::DELAY_BUDGET& b = it->second[h.position];
        // Both bounds are reset first, so giving "none" for one of them clears its earlier value
        // instead of keeping it.
        b = MORWEN::DELAY_BUDGET();
        if (min_text != "none") b.min_delay = budget_of_text(min_text);
        if (max_text != "none") b.max_delay = budget_of_text(max_text);
    }
    return 1;
}

// Answers from the first chain that has an entry and holds the iterm in range. Chains without an
// entry are passed over.
int parse_get_single_db(Tcl_Interp* interp, KTCL_ARGS& args)
{
    const std::string name = arg_text(args, TESK_AUTO_ARGUMENT_ARG1);
    CDB_ATOM_ITERM* iterm = named_iterm(name);
    if (!iterm) return 0;
    const VCM_DELAY_BUDGETS& map = budget_map();
    for (CDB_ATOM_ITERM* tlp : TESK_ECO_CONNECT::get_tlp_iterms(iterm)) {
        const auto it = map.find(tlp);
        if (it == map.end()) continue;
        bool found = false;
        const uint32_t i = TESK_ECO_CONNECT::getk(tlp, iterm, &found);
        if (!found) return 0;
        if (i >= it->second.size()) {
            out_of_range(i, tlp, it->second.size());
            return 0;
        }
        char text[32];
        // The bounds are printed unsigned, so -5 appears as 4294967291. Given back to
        // budget_of_text, that number becomes -5 again.
        std::snprintf(text, sizeof text, "%u %u", static_cast<uint32_t>(it->second[i].min_delay),
                      static_cast<uint32_t>(it->second[i].max_delay));
        msg_vdebug_impl(MSG_D_LEVEL_2, "SINGLE_DB: %s", text);
        set_text_result(interp, text);
        return 1;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "No entry found for iterm %s", name.c_str());
    return 0;
}

// The return value tells whether the check could be made, and the verdict is the interpreter
// result: an illegal placement returns 1 with the result 0.
int parse_check_placement_legality(Tcl_Interp* interp, const std::string& name)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "parse_check_placement_legality( %s )", name.c_str());
    CDB_ATOM_NODE* node = TESK_ECO_TRANSLATOR::get_node_by_name(name);
    if (!node) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Failed to find node: %s", name.c_str());
        return 0;
    }
    const uint32_t gid = node->get_location_index();
    // The all-ones index marks a node without a location, and it must not reach the check as if it
    // were a real place.
    if (gid == 0xFFFFFFFFu) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ERROR: can't check placement of unplaced node!");
        return 0;
    }
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    INTERNAL_CHECK(impl != nullptr, "impl", FITTER_MODULE_TAG);
    INTERNAL_CHECK(impl->m_vcm != nullptr, "vcm", FITTER_MODULE_TAG);
    const bool legal = impl->m_vcm->check_placement_legality(gid, true, true);
    if (interp) Tcl_SetObjResult(interp, Tcl_NewIntObj(legal ? 1 : 0));
    return 1;
}

} // namespace TESK_ECO_TIMING
