// The logic-block legality rule: site classes, the LAB control-set rule
// and the pairing of IO buffers and registers with their pads.
#include "lblk/lblk_host.h"

#include <algorithm>

#include "dygr/dygr_impl.h"
#include "hdb_option.h"

// Sorts atoms into site classes, says which sites a class may take, counts what a group of atoms
// asks of a LAB, follows connections to the pad or block an atom belongs with, and turns location
// text into a site or block. site_class() comes first: lab_use(), pad_of() and
// location_constraint_of() work from its answer, and accepts() and class_name() take the class it
// gives. A new class therefore needs a case in all three of those switches. The functions keep no
// changing state and read the netlist and the die at each call.
const int LBLK_LAB::max_inputs = HOST::DYGR_LAB_INPUTS;
const int LBLK_LAB::max_outputs = HOST::DYGR_LAB_OUTPUTS;

// Lists the distinct signals an atom reads, in the order its inputs first meet them. Two inputs on
// the same source give one entry.
std::vector<const CDB_ATOM_OTERM*> LBLK_LAB::input_signals(const CDB_ATOM_NODE* atom)
{
    std::vector<const CDB_ATOM_OTERM*> out;
    for (const CDB_ATOM_ITERM* t : atom->citerms()) {
        // Clock inputs are left out here; control_set() picks them up, so they weigh on the
        // control-set limit and not on the input pins. Enables and clears are counted in both
        // places.
        if (t->get_port_type() == DB_IPORT_CLK || !t->has_source()) continue;
        const CDB_ATOM_OTERM* s = t->get_source(CDB_TRAVERSE::FLATTEN);
        if (s && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

int LBLK_LAB::used_outputs(const CDB_ATOM_NODE* atom)
{
    int n = 0;
    // An output that drives nothing needs no pin and counts 0.
    for (const CDB_ATOM_OTERM* o : atom->coterms()) n += o->has_fanout(CDB_TRAVERSE::FLATTEN) ? 1 : 0;
    return n;
}

LBLK_SITE_CLASS LBLK_LAB::site_class(const CDB_ATOM_NODE* atom)
{
    // Null and hierarchical atoms get NONE, which callers take as "needs no site".
    if (!atom || atom->is_hierarchical()) return LBLK_SITE_CLASS::NONE;
    switch (atom->get_basic_type()) {
    case CDB_BASIC_LCELL_COMB: return LBLK_SITE_CLASS::LUT;
    case CDB_BASIC_LUTRAM: return LBLK_SITE_CLASS::LUTRAM;
    case CDB_BASIC_FF:
        // The implementation mode splits registers into classes, as each kind has its own sites.
        // Any mode not named here falls to FF, which accepts() allows only on ALE_FF sites.
        switch (atom->get_mode()) {
        case DEV_PHYS_IMPL_TEPI: return LBLK_SITE_CLASS::FF_TEPI;
        case DEV_PHYS_IMPL_IO_FF: return LBLK_SITE_CLASS::FF_IO;
        case DEV_PHYS_IMPL_MAC_FF: return LBLK_SITE_CLASS::FF_DSP;
        case DEV_PHYS_IMPL_RAM_FF: return LBLK_SITE_CLASS::FF_RAM;
        default: return LBLK_SITE_CLASS::FF;
        }
    case CDB_BASIC_MAC: return LBLK_SITE_CLASS::DSP;
    case CDB_BASIC_RAM: return LBLK_SITE_CLASS::RAM;
    case CDB_BASIC_IO_PAD: return LBLK_SITE_CLASS::IO_PAD;
    case CDB_BASIC_IO_IBUF: return LBLK_SITE_CLASS::IO_IBUF;
    case CDB_BASIC_IO_OBUF: return LBLK_SITE_CLASS::IO_OBUF;
    case CDB_BASIC_PLL: return LBLK_SITE_CLASS::PLL;
    case CDB_BASIC_CLKBUF: return LBLK_SITE_CLASS::CLOCK_CONTROL;
    case CDB_BASIC_CLK_GATE:
        return atom->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE ? LBLK_SITE_CLASS::SECTOR_GATE
                                                                      : LBLK_SITE_CLASS::CLOCK_CONTROL;
    default: return LBLK_SITE_CLASS::NONE;
    }
}

const char* LBLK_LAB::class_name(LBLK_SITE_CLASS c)
{
    switch (c) {
    case LBLK_SITE_CLASS::LUT: return "LUT";
    case LBLK_SITE_CLASS::LUTRAM: return "LUTRAM";
    case LBLK_SITE_CLASS::FF: return "register";
    case LBLK_SITE_CLASS::FF_TEPI: return "pipeline register";
    case LBLK_SITE_CLASS::FF_IO: return "IO register";
    case LBLK_SITE_CLASS::FF_DSP: return "DSP register";
    case LBLK_SITE_CLASS::FF_RAM: return "RAM register";
    case LBLK_SITE_CLASS::DSP: return "DSP";
    case LBLK_SITE_CLASS::RAM: return "RAM";
    case LBLK_SITE_CLASS::IO_PAD: return "IO pad";
    case LBLK_SITE_CLASS::IO_IBUF: return "IO input buffer";
    case LBLK_SITE_CLASS::IO_OBUF: return "IO output buffer";
    case LBLK_SITE_CLASS::PLL: return "PLL";
    case LBLK_SITE_CLASS::CLOCK_CONTROL: return "clock-control";
    case LBLK_SITE_CLASS::SECTOR_GATE: return "sector clock gate";
    default: return "unplaceable";
    }
}

// The element type alone settles most classes. Registers also need the implementation, since
// DEV_ELEMENT_FF covers LAB, pipeline, DSP and RAM sites alike. NONE is accepted nowhere.
bool LBLK_LAB::accepts(LBLK_SITE_CLASS c, const DYGR_PLACE_BLOCK& site)
{
    const DEV_ELEMENT_ENUM e = site.get_element_enum();
    const DEV_PHYS_IMPL_ENUM impl = site.get_phys_impl_enum();
    switch (c) {
    // An MLAB's LUT sites also hold ordinary LUTs (the part's LUT count
    // includes them).
    case LBLK_SITE_CLASS::LUT: return e == DEV_ELEMENT_LCELL_COMB || e == DEV_ELEMENT_LUTRAM;
    case LBLK_SITE_CLASS::LUTRAM: return e == DEV_ELEMENT_LUTRAM;
    case LBLK_SITE_CLASS::FF: return e == DEV_ELEMENT_FF && impl == DEV_PHYS_IMPL_ALE_FF;
    // Pipeline-register sites: of a LAB's secondary signals or outputs, or of a wire.
    case LBLK_SITE_CLASS::FF_TEPI: return (e == DEV_ELEMENT_FF || e == DEV_ELEMENT_LAB_RE) && impl == DEV_PHYS_IMPL_TEPI;
    case LBLK_SITE_CLASS::FF_IO: return e == DEV_ELEMENT_IO_IREG || e == DEV_ELEMENT_IO_OREG;
    case LBLK_SITE_CLASS::FF_DSP: return e == DEV_ELEMENT_FF && impl == DEV_PHYS_IMPL_MAC_FF;
    case LBLK_SITE_CLASS::FF_RAM: return e == DEV_ELEMENT_FF && impl == DEV_PHYS_IMPL_RAM_FF;
    case LBLK_SITE_CLASS::DSP: return e == DEV_ELEMENT_DSP;
    case LBLK_SITE_CLASS::RAM: return e == DEV_ELEMENT_RAM;
    case LBLK_SITE_CLASS::IO_PAD: return e == DEV_ELEMENT_IO_PAD;
    case LBLK_SITE_CLASS::IO_IBUF: return e == DEV_ELEMENT_IO_IBUF;
    case LBLK_SITE_CLASS::IO_OBUF: return e == DEV_ELEMENT_IO_OBUF;
    case LBLK_SITE_CLASS::PLL: return e == DEV_ELEMENT_PLL;
    case LBLK_SITE_CLASS::CLOCK_CONTROL: return e == DEV_ELEMENT_CLKCTRL;
    case LBLK_SITE_CLASS::SECTOR_GATE: return e == DEV_ELEMENT_SECTOR_CLKCTRL;
    default: return false;
    }
}

// Gathers the source and the flags of the five control inputs, each at its index in `ports`. The
// index gives an entry its meaning, so the order must be the same for every register compared.
LBLK_CONTROL_SET LBLK_LAB::control_set(const CDB_ATOM_NODE* ff)
{
    static const DB_INPUT_PORT_TYPE ports[5] = {DB_IPORT_CLK, DB_IPORT_ENA, DB_IPORT_ACLR, DB_IPORT_SCLR,
                                                DB_IPORT_APRESET};
    LBLK_CONTROL_SET set;
    for (int k = 0; k < 5; ++k) {
        const CDB_ATOM_ITERM* term = ff->get_input_term_by_type(ports[k]);
        // A register without this port keeps the default entry of the set.
        if (!term) continue;
        set.source[k] = term->has_source() ? term->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        // Inversion goes into the top bit beside the tie value: tie 1 on an inverted input gives
        // 0x81. Two registers on one net with opposite polarity thus get different flags.
        set.flags[k] = static_cast<uint8_t>(term->get_tie() | (term->is_inverted() ? 0x80 : 0));
    }
    return set;
}

// Counts for a list of atoms what check_placement() counts per LAB, without needing them placed.
// Atoms reading {a, b} and {b, c} use 3 inputs. A signal driven by another atom of the list is
// still counted as an input.
LBLK_LAB_USE LBLK_LAB::lab_use(const std::vector<const CDB_ATOM_NODE*>& atoms)
{
    std::vector<const CDB_ATOM_OTERM*> signals;
    std::vector<LBLK_CONTROL_SET> sets;
    LBLK_LAB_USE use;
    for (const CDB_ATOM_NODE* a : atoms) {
        for (const CDB_ATOM_OTERM* s : input_signals(a))
            if (std::find(signals.begin(), signals.end(), s) == signals.end()) signals.push_back(s);
        use.outputs += used_outputs(a);
        // Inputs and outputs count for every atom, control sets for plain registers only.
        if (site_class(a) != LBLK_SITE_CLASS::FF) continue;
        const LBLK_CONTROL_SET c = control_set(a);
        if (std::find(sets.begin(), sets.end(), c) == sets.end()) sets.push_back(c);
    }
    use.inputs = static_cast<int>(signals.size());
    use.control_sets = static_cast<int>(sets.size());
    return use;
}

// Looks one level up from a site. A top-level block, an unknown id, and a site whose parent is no
// LAB all give the illegal id.
uint32_t LBLK_LAB::lab_of(const DYGR_PLACE_INFO& place, uint32_t site_gid)
{
    const DYGR_PLACE_BLOCK* b = place.get_place_block(site_gid);
    if (!b || b->is_top_level()) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_PLACE_BLOCK* parent = place.get_place_block(b->get_parent_gid());
    return parent && parent->get_element_enum() == DEV_ELEMENT_LAB ? parent->get_gid() : DEV_ILLEGAL_GLOBAL_ID;
}

namespace {

// The atom driving one input, or null if the port is absent, unconnected or without a source.
const CDB_ATOM_NODE* source_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(type);
    if (!term || !term->has_source()) return nullptr;
    const CDB_ATOM_OTERM* src = term->get_source(CDB_TRAVERSE::FLATTEN);
    return src ? src->get_my_node() : nullptr;
}

// The first sink of an atom's outputs that satisfies `want`.
template <class F>
const CDB_ATOM_NODE* find_sink(const CDB_ATOM_NODE* atom, F want)
{
    // Outputs and fanouts are tried in netlist order, so with several matching sinks that order
    // decides which one is returned.
    for (const CDB_ATOM_OTERM* o : atom->coterms())
        for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (want(i->get_my_node())) return i->get_my_node();
    return nullptr;
}

} // namespace

// Follows the connection from a buffer or IO register to its pad; null for every other class and
// where no pad is found.
const CDB_ATOM_NODE* LBLK_LAB::pad_of(const CDB_ATOM_NODE* atom)
{
    if (!atom) return nullptr;
    // Has to take null, because source_atom() may return it.
    auto is_pad = [](const CDB_ATOM_NODE* a) { return a && a->get_basic_type() == CDB_BASIC_IO_PAD; };
    switch (site_class(atom)) {
    case LBLK_SITE_CLASS::IO_IBUF: {
        const CDB_ATOM_NODE* s = source_atom(atom, DB_IPORT_I);
        return is_pad(s) ? s : nullptr;
    }
    case LBLK_SITE_CLASS::IO_OBUF: return find_sink(atom, is_pad);
    case LBLK_SITE_CLASS::FF_IO: {
        const CDB_ATOM_NODE* s = source_atom(atom, DB_IPORT_D);
        // The input side is tried first. A register fed by an input buffer gets that buffer's pad;
        // otherwise the first output buffer it drives leads to the pad. The recursion goes one
        // step deep, since a buffer's own case looks for the pad directly.
        if (s && s->get_basic_type() == CDB_BASIC_IO_IBUF) return pad_of(s);
        const CDB_ATOM_NODE* b =
            find_sink(atom, [](const CDB_ATOM_NODE* a) { return a->get_basic_type() == CDB_BASIC_IO_OBUF; });
        return b ? pad_of(b) : nullptr;
    }
    default: return nullptr;
    }
}

// Finds the RAM or DSP atom that a packed register belongs with; null for registers of other modes
// and where neither side has such an atom.
const CDB_ATOM_NODE* LBLK_LAB::block_atom_of(const CDB_ATOM_NODE* atom)
{
    if (!atom || !atom->is_ff()) return nullptr;
    const DEV_PHYS_IMPL_ENUM mode = atom->get_mode();
    if (mode != DEV_PHYS_IMPL_RAM_FF && mode != DEV_PHYS_IMPL_MAC_FF) return nullptr;
    const CDB_ATOM_BASIC_TYPE kind = mode == DEV_PHYS_IMPL_RAM_FF ? CDB_BASIC_RAM : CDB_BASIC_MAC;
    const CDB_ATOM_NODE* s = source_atom(atom, DB_IPORT_D);
    // The feeding block wins over a fed one. A RAM register between two RAM atoms belongs to the
    // one driving its D input, and check_placement() then expects it in that block.
    if (s && s->get_basic_type() == kind) return s;
    return find_sink(atom, [kind](const CDB_ATOM_NODE* a) { return a->get_basic_type() == kind; });
}

namespace HOST {

bool LOCATION_CONSTRAINT::allows(const DYGR_PLACE_INFO& place, uint32_t gid) const
{
    // An exact site overrules the block. With neither set, as after a failed resolution, every
    // site is refused.
    if (site != DEV_ILLEGAL_GLOBAL_ID) return gid == site;
    const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
    // Tests position only. Whether the site suits the atom's class is for accepts() to say.
    return b && block != DEV_ILLEGAL_GLOBAL_ID && (gid == block || b->get_parent_gid() == block);
}

namespace {

// "X<x>_Y<y>" or "X<x>_Y<y>_N<n>".
bool parse_short(const std::string& text, int& x, int& y, int& n, bool& has_n)
{
    const char* p = text.c_str();
    // Reads unsigned decimal digits and needs at least one, so a minus sign is refused. The bound
    // is tested after every digit, which keeps the sum far from overflow: 1000000 passes, 1000001
    // does not.
    auto number = [&p](int& v) {
        if (*p < '0' || *p > '9') return false;
        long long acc = 0;
        while (*p >= '0' && *p <= '9') {
            acc = acc * 10 + (*p++ - '0');
            if (acc > 1000000) return false;
        }
        v = static_cast<int>(acc);
        return true;
    };
    // Each test ends the chain at the first mismatch, the terminating zero included, so `p` never
    // reads beyond the text. "X12_Y7_N30" gives 12, 7 and 30; "X12_Y7" leaves `n` untouched and
    // has_n false.
    if (*p++ != 'X' || !number(x)) return false;
    if (*p++ != '_' || *p++ != 'Y' || !number(y)) return false;
    has_n = false;
    if (*p == 0) return true;
    if (*p++ != '_' || *p++ != 'N' || !number(n)) return false;
    has_n = true;
    // Trailing characters make the whole text invalid.
    return *p == 0;
}

} // namespace

bool location_constraint_of(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO& die, LOCATION_CONSTRAINT& out,
                            std::string& error)
{
    error.clear();
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    const LBLK_SITE_CLASS c = LBLK_LAB::site_class(atom);
    // A placed atom of a netlist that may not change (a partition preserved
    // from an earlier fit) stays where it is.
    const CDB_ATOM_NETLIST* home = atom->get_parent_netlist();
    // Comes before the assignment lookup, so for a preserved atom a "NODE_LOCATION" assignment is
    // not even read.
    if (home && !home->is_modifiable() && atom->is_placed() && c != LBLK_SITE_CLASS::NONE) {
        out = LOCATION_CONSTRAINT();
        out.text = die.get_gid_name(atom->get_location_index());
        const DYGR_PLACE_BLOCK* b = place.get_place_block(atom->get_location_index());
        if (b && LBLK_LAB::accepts(c, *b)) {
            out.site = atom->get_location_index();
            return true;
        }
        // True together with a filled `error` means that a constraint exists but cannot be used.
        // Callers have to look at both.
        error = "the preserved location \"" + out.text + "\" of " + atom->get_string_hpath() + " is no site for it";
        return true;
    }
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    if (!name) return false;
    const HDB_OPTION* option = HDB_LOCATION_OPTION::get_option(name, false);
    if (!option) return false;
    out = LOCATION_CONSTRAINT();
    out.text = option->get_value_str();
    const std::string who = "location \"" + out.text + "\" of " + atom->get_string_hpath();

    uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
    DEV_LOCATION loc;
    int x = 0, y = 0, n = 0;
    bool has_n = false;
    // The die's own location names come first; the short form is tried only for text the die does
    // not recognise.
    if (die.parse_location(out.text, loc) != DEV_ELEMENT_INVALID) {
        gid = die.get_gid(loc);
    } else if (parse_short(out.text, x, y, n, has_n)) {
        // parse_short() yields no negative numbers, so the upper bounds are enough.
        if (x >= place.get_nx() || y >= place.get_ny()) {
            error = who + " lies outside the grid";
            return true;
        }
        if (has_n) {
            gid = place.get_gid(0, x, y, n);
        } else {
            // Without N the text means the block that covers the tile, and any fitting site inside
            // it will do.
            gid = place.get_covering_block_gid(x, y);
            // An IO tile has several pad blocks: the first that accepts.
            if (gid == DEV_ILLEGAL_GLOBAL_ID)
                for (uint32_t g : place.get_gids_at(x, y)) {
                    const DYGR_PLACE_BLOCK* b = place.get_place_block(g);
                    if (b && LBLK_LAB::accepts(c, *b)) {
                        gid = g;
                        break;
                    }
                }
        }
    }
    // One test catches every failed lookup above, including an N that leads to no site.
    const DYGR_PLACE_BLOCK* b = gid == DEV_ILLEGAL_GLOBAL_ID ? nullptr : place.get_place_block(gid);
    if (!b) {
        error = who + " names no placement location of the part";
        return true;
    }
    // accepts() would refuse NONE anyway; leaving here gives the atom a message of its own.
    if (c == LBLK_SITE_CLASS::NONE) {
        error = who + ": the atom has no placement site";
        return true;
    }
    // If the named place takes the atom itself, the constraint is exact: allows() then passes this
    // one id.
    if (LBLK_LAB::accepts(c, *b)) {
        out.site = gid;
        return true;
    }
    // Otherwise one fitting child is enough to make it a block constraint. The child found is not
    // recorded, so the atom may go to any site of the block that accepts it.
    for (uint32_t child : place.get_children(gid)) {
        const DYGR_PLACE_BLOCK* s = place.get_place_block(child);
        if (s && LBLK_LAB::accepts(c, *s)) {
            out.block = gid;
            return true;
        }
    }
    error = who + " names a " + b->get_name() + ", where a " + LBLK_LAB::class_name(c) + " cannot be placed";
    return true;
}

} // namespace HOST
