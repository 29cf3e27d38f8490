// The host's register packer (h/fsac_register_packer.h): candidates of
// registers and blocks, put to the installed interface's listeners, ranked
// by its delay estimate and packed by its per-kind packers.
//
// Outline of a packing step:
//   1. ready the run once: the listeners and per-kind packers from the
//      interface, the clock record seeded from the netlist;
//   2. collect the step's candidates (register, block atom, kind);
//   3. rank them: smallest estimated delay of the connection between the
//      register and the block first, netlist order among equals;
//   4. for each: a free register site of the block, every listener says
//      yes, the register may change; then the kind's packer packs it.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "cclk/cclk_host.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "dygr/dygr_impl.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fsac_register_packer.h"
#include "gen/host_journal.h"
#include "lblk_lab.h"
#include "msg/msg_host.h"

namespace {

CDB_ATOM_NETLIST* live_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env ? env->get_atom_netlist() : nullptr;
}

bool step_verdict(const char* name, bool ok)
{
    const bool result = HOST::verdict(name, ok);
    HOST::journal(name, result);
    return result;
}

std::string name_of(const CDB_ATOM_NODE* atom) { return atom ? atom->get_string_hpath() : std::string("null"); }

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

// Register sites per block atom of a kind (IO: one input and one output
// site per pad): the register sites of the kind's block over the atoms
// one block holds.
int register_sites_per_atom(DEV_PHYS_IMPL_ENUM mode)
{
    const DYGR_DIE_INFO* die = current_die();
    if (!die) return 0;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    const DEV_ELEMENT_ENUM block_kind = mode == DEV_PHYS_IMPL_MAC_FF ? DEV_ELEMENT_DSP : DEV_ELEMENT_RAM_BLOCK;
    const std::vector<uint32_t>& blocks = place.get_gids_of_type(block_kind);
    if (blocks.empty()) return 0;
    int sites = 0, atoms_per_block = mode == DEV_PHYS_IMPL_MAC_FF ? 2 : 0;
    for (uint32_t child : place.get_children(blocks.front())) {
        const DYGR_PLACE_BLOCK* b = place.get_place_block(child);
        if (!b) continue;
        if (b->get_element_enum() == DEV_ELEMENT_FF && b->get_phys_impl_enum() == mode) ++sites;
        if (b->get_element_enum() == DEV_ELEMENT_RAM) ++atoms_per_block;
    }
    return atoms_per_block > 0 ? sites / atoms_per_block : 0;
}

// The register sites of one side of a block atom of a kind: a site sits
// behind each data pin of the block, so the block's input pins (or output
// pins) over the register sites of the whole atom's share.
int register_sites_per_side(DEV_PHYS_IMPL_ENUM mode, bool inputs)
{
    const int all = register_sites_per_atom(mode);
    const DYGR_DIE_INFO* die = current_die();
    if (all == 0 || !die) return 0;
    const DEV_ELEMENT_ENUM block_kind = mode == DEV_PHYS_IMPL_MAC_FF ? DEV_ELEMENT_DSP : DEV_ELEMENT_RAM_BLOCK;
    const DEV_ELEMENT_ENUM in = mode == DEV_PHYS_IMPL_MAC_FF ? DEV_ELEMENT_DSP_IN : DEV_ELEMENT_RAM_IN;
    const DEV_ELEMENT_ENUM out = mode == DEV_PHYS_IMPL_MAC_FF ? DEV_ELEMENT_DSP_RE : DEV_ELEMENT_RAM_RE;
    const DYGR_ROUTE_INFO& route = *die->get_route_info();
    int n_in = 0, n_out = 0;
    for (uint32_t pin : route.get_block_pins(die->get_place_info()->get_gids_of_type(block_kind).front())) {
        const DEV_ELEMENT_ENUM e = route.get_dev_element_from_gid(pin);
        n_in += e == in;
        n_out += e == out;
    }
    if (n_in + n_out == 0) return 0;
    return static_cast<int>(static_cast<long long>(all) * (inputs ? n_in : n_out) / (n_in + n_out));
}

// The side of a block a register packed with it takes: 1 when the block
// drives the register (an output register), 0 when the register feeds it.
int block_side(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D);
    const CDB_ATOM_OTERM* src = d && d->has_source() ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    return src && src->get_my_node() == block ? 1 : 0;
}

// A register the packer may move: an ordinary core register.
bool is_core_register(const CDB_ATOM_NODE* a)
{
    if (!a->is_ff() || a->is_hierarchical()) return false;
    const DEV_PHYS_IMPL_ENUM mode = a->get_mode();
    return mode == DEV_PHYS_IMPL_DEFAULT || mode == DEV_PHYS_IMPL_ALE_FF;
}

// The core-to-IO data pins of one pad: the most signals an IO block takes in.
int io_data_pins_per_pad()
{
    const DYGR_DIE_INFO* die = current_die();
    if (!die) return 0;
    const std::vector<uint32_t>& pads = die->get_place_info()->get_gids_of_type(DEV_ELEMENT_IO_PAD);
    if (pads.empty()) return 0;
    int pins = 0;
    const DYGR_ROUTE_INFO& route = *die->get_route_info();
    for (uint32_t pin : route.get_block_pins(pads.front()))
        pins += route.get_dev_element_from_gid(pin) == DEV_ELEMENT_IO_IN;
    return pins;
}

// The signals from outside `block` that an IO block holding `reg` and
// `block` takes in (clocks come on the clock pin).
int io_block_inputs(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    std::set<const CDB_ATOM_OTERM*> signals;
    for (const CDB_ATOM_NODE* a : {reg, block})
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            if (t->get_port_type() == DB_IPORT_CLK || !t->has_source()) continue;
            const CDB_ATOM_OTERM* src = t->get_source(CDB_TRAVERSE::FLATTEN);
            const CDB_ATOM_NODE* from = src ? src->get_my_node() : nullptr;
            if (!from || from == reg || from == block || from->is_pin()) continue;
            signals.insert(src);
        }
    return static_cast<int>(signals.size());
}

// Whether an output of `atom` has a load other than `only`.
bool has_other_load(const CDB_ATOM_NODE* atom, const CDB_ATOM_NODE* only)
{
    for (const CDB_ATOM_OTERM* o : atom->coterms())
        for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (i->get_my_node() != only) return true;
    return false;
}

// Whether a register writes a LUTRAM's port-A data on a part with
// pipeline-register sites: there that register belongs on the site nearest
// the LUTRAM's data pin, never in a block.
bool writes_lutram_on_tepi_part(const CDB_ATOM_NODE* reg)
{
    const DYGR_DIE_INFO* die = current_die();
    if (!die || !die->impl()->tepi) return false;
    for (const CDB_ATOM_OTERM* o : reg->coterms())
        for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (i->get_my_node()->is_lutram() && i->get_port_type() == DB_IPORT_PORTADATAIN) return true;
    return false;
}

const CDB_ATOM_OTERM* d_source(const CDB_ATOM_NODE* reg)
{
    const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D);
    return d && d->has_source() && !d->is_inverted() ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

} // namespace

// ---- explanations and listeners -------------------------------------------------------

void FSAC_RP_EXPLANATION::add_io_explanation(FSAC_IO_RP_STATUS status, const CDB_ATOM_NODE* reg,
                                             const CDB_ATOM_NODE* io)
{
    m_io.push_back({status, reg, io, {}});
}

void FSAC_RP_EXPLANATION::io_set_submessages(const std::vector<std::string>& messages)
{
    if (!m_io.empty()) m_io.back().submessages = messages;
}

FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER::~FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER() = default;

// ---- per-kind packers -----------------------------------------------------------------

namespace {

bool set_register_mode(const char* who, CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, DEV_PHYS_IMPL_ENUM mode)
{
    const bool ok = reg && block && reg->is_ff() && reg->is_modifiable();
    HOST::journal(who, name_of(reg), name_of(block), ok);
    if (ok) CDB_ATOM_MUTATOR::set_mode(reg, mode);
    return ok;
}

} // namespace

FSAC_BELGOR_IO_REGISTER_PACKER_OP::FSAC_BELGOR_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design)
    : m_env(env), m_design(design)
{
    HOST::journal("FSAC_BELGOR_IO_REGISTER_PACKER_OP::create");
}

FSAC_BELGOR_IO_REGISTER_PACKER_OP::~FSAC_BELGOR_IO_REGISTER_PACKER_OP()
{
    HOST::journal("FSAC_BELGOR_IO_REGISTER_PACKER_OP::delete");
}

bool FSAC_BELGOR_IO_REGISTER_PACKER_OP::pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* io_buffer)
{
    return set_register_mode("FSAC_BELGOR_IO_REGISTER_PACKER_OP::pack", reg, io_buffer, DEV_PHYS_IMPL_IO_FF);
}

FSAC_FF_RAM_REGISTER_PACKER::FSAC_FF_RAM_REGISTER_PACKER(FITCC_ENV* env) : m_env(env)
{
    HOST::journal("FSAC_FF_RAM_REGISTER_PACKER::create");
}

FSAC_FF_RAM_REGISTER_PACKER::~FSAC_FF_RAM_REGISTER_PACKER() { HOST::journal("FSAC_FF_RAM_REGISTER_PACKER::delete"); }

bool FSAC_FF_RAM_REGISTER_PACKER::pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* ram)
{
    return set_register_mode("FSAC_FF_RAM_REGISTER_PACKER::pack", reg, ram, DEV_PHYS_IMPL_RAM_FF);
}

FSAC_DSP_REGISTER_PACKER::FSAC_DSP_REGISTER_PACKER(FITCC_ENV* env) : m_env(env)
{
    HOST::journal("FSAC_DSP_REGISTER_PACKER::create");
}

FSAC_DSP_REGISTER_PACKER::~FSAC_DSP_REGISTER_PACKER() { HOST::journal("FSAC_DSP_REGISTER_PACKER::delete"); }

bool FSAC_DSP_REGISTER_PACKER::pack(CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* mac)
{
    return set_register_mode("FSAC_DSP_REGISTER_PACKER::pack", reg, mac, DEV_PHYS_IMPL_MAC_FF);
}

FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE(FITCC_ENV* env) : m_env(env)
{
    HOST::journal("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create");
}

FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::~FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE()
{
    HOST::journal("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::delete");
}

FSAC_DSP_REGISTER_PACKER* FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer()
{
    const bool ok = HOST::verdict("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer", true);
    HOST::journal("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::create_dsp_register_packer", ok);
    return ok ? new FSAC_DSP_REGISTER_PACKER(m_env) : nullptr;
}

void FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::release_dsp_register_packer(FSAC_DSP_REGISTER_PACKER* packer)
{
    HOST::journal("FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE::release_dsp_register_packer");
    delete packer;
}

// ---- the interface's defaults ---------------------------------------------------------

FSAC_BELGOR_IO_REGISTER_PACKER_OP* FSAC_FF_REGISTER_PACKER_OP_INTERFACE::create_io_register_packer(FITCC_ENV*,
                                                                                                  FITCC_DESIGN*)
{
    return nullptr;
}

FSAC_FF_RAM_REGISTER_PACKER* FSAC_FF_REGISTER_PACKER_OP_INTERFACE::create_ram_register_packer(FITCC_ENV*)
{
    return nullptr;
}

FSAC_DSP_REGISTER_PACKER* FSAC_FF_REGISTER_PACKER_OP_INTERFACE::create_mac_register_packer(FITCC_ENV*)
{
    return nullptr;
}

void FSAC_FF_REGISTER_PACKER_OP_INTERFACE::create_register_packer_legality_listeners(
    std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*>&)
{
}

void FSAC_FF_REGISTER_PACKER_OP_INTERFACE::delete_register_packers() {}

int FSAC_FF_REGISTER_PACKER_OP_INTERFACE::get_delay_for_connection(const CDB_ATOM_OTERM*, const CDB_ATOM_ITERM*,
                                                                   bool*) const
{
    return 0;
}

void FSAC_FF_REGISTER_PACKER_OP_INTERFACE::get_packing_input_ports_for_register(std::vector<DB_INPUT_PORT_TYPE>* ports)
{
    if (!ports) return;
    ports->clear();
    ports->push_back(DB_IPORT_D);
}

// ---- the packer -----------------------------------------------------------------------

struct FSAC_FF_REGISTER_PACKER_OP::CANDIDATE {
    enum KIND { IO, RAM, DSP };
    CDB_ATOM_NODE* reg = nullptr;
    CDB_ATOM_NODE* block = nullptr;   // the IO buffer, RAM or DSP block atom
    KIND kind = IO;
    FSAC_IO_RP_REGISTER_TYPE io_type = FSAC_IO_RP_INPUT_REGISTER;
    // The connection between them: block output to register input, or
    // register output to block input.
    const CDB_ATOM_OTERM* from = nullptr;
    const CDB_ATOM_ITERM* to = nullptr;
    int delay = 0;
    int order = 0;
};

FSAC_FF_REGISTER_PACKER_OP::FSAC_FF_REGISTER_PACKER_OP(bool aggressive_ram) : m_aggressive_ram(aggressive_ram)
{
    HOST::journal("FSAC_FF_REGISTER_PACKER_OP::create", aggressive_ram);
}

FSAC_FF_REGISTER_PACKER_OP::~FSAC_FF_REGISTER_PACKER_OP()
{
    // The packing report: the refusals, each with the listener's reasons.
    for (const FSAC_RP_REFUSAL& r : m_refusals) {
        std::string text = "Register " + r.reg + " was not packed into " + r.block + " (status " +
                           std::to_string(r.status) + ")";
        for (const std::string& m : r.submessages) text += "; " + m;
        HOST::msg_post_text(MSG_POST_TYPE_INFO, text);
    }
    for (FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER* l : m_listeners) delete l;
    m_listeners.clear();
    if (m_ready) {
        if (FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface = get_op_interface()) iface->delete_register_packers();
    }
    HOST::journal("FSAC_FF_REGISTER_PACKER_OP::delete", m_aggressive_ram);
}

void FSAC_FF_REGISTER_PACKER_OP::make_packers()
{
    FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface = get_op_interface();
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (!iface || !env) return;
    iface->create_register_packer_legality_listeners(m_listeners);
    m_io = iface->create_io_register_packer(env, env->get_design());
    m_ram = iface->create_ram_register_packer(env);
    m_dsp = iface->create_mac_register_packer(env);
}

bool FSAC_FF_REGISTER_PACKER_OP::ready()
{
    CDB_ATOM_NETLIST* netlist = live_netlist();
    if (!netlist) return false;
    if (!m_ready) {
        m_ready = true;
        HOST::cclk_start_packing_run(netlist);
        make_packers();
    }
    return true;
}

bool FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis()
{
    const char* name = "FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis";
    FITCC_ENV* env = FITCC_ENV::s_env;
    bool ok = live_netlist() != nullptr;
    // Without timing for this compile there is nothing to weigh by.
    if (ok && env->tdc_is_on()) {
        FITCC_TDC_UTILITY* tdc =
            env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false, false);
        ok = tdc != nullptr && tdc->perform_quick_timing_analysis(false);
    }
    return step_verdict(name, ok);
}

bool FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist()
{
    const char* name = "FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist";
    if (!HOST::verdict(name, true)) return step_verdict(name, false);
    return step_verdict(name, ready());
}

bool FSAC_FF_REGISTER_PACKER_OP::feasible(const CANDIDATE& c)
{
    FSAC_RP_EXPLANATION explanation;
    const FSAC_REGPACK_CANDIDATE_PAIR pair(c.reg, c.block);
    bool ok = true;
    for (FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER* l : m_listeners) {
        switch (c.kind) {
        case CANDIDATE::IO: ok = l->is_io_packing_feasible(pair, c.io_type, &explanation); break;
        case CANDIDATE::RAM: ok = l->is_ram_packing_feasible(pair, &explanation); break;
        case CANDIDATE::DSP: ok = l->is_dsp_packing_feasible(pair, &explanation); break;
        }
        // A listener that said yes recorded the pair; asking the rest
        // after a no would record pairs that are not packed.
        if (!ok) break;
    }
    if (ok) return true;
    FSAC_RP_REFUSAL r;
    r.reg = name_of(c.reg);
    r.block = name_of(c.block);
    r.status = FSAC_IO_RP_STATUS_CLOCK_ILLEGAL;
    if (!explanation.io_entries().empty()) {
        r.status = explanation.io_entries().back().status;
        r.submessages = explanation.io_entries().back().submessages;
    }
    // Without reasons in the explanation, the clock rule's own (the chip
    // manager's or CCLK's) say why.
    std::vector<std::string> noted = HOST::cclk_take_refusal(c.reg, c.block);
    if (r.submessages.empty()) r.submessages = std::move(noted);
    m_refusals.push_back(std::move(r));
    return false;
}

bool FSAC_FF_REGISTER_PACKER_OP::pack_candidates(std::vector<CANDIDATE>& candidates)
{
    FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface = get_op_interface();
    for (CANDIDATE& c : candidates) {
        bool dedicated = false;
        c.delay = iface && c.from && c.to ? iface->get_delay_for_connection(c.from, c.to, &dedicated) : 0;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const CANDIDATE& a, const CANDIDATE& b) {
        return a.delay != b.delay ? a.delay < b.delay : a.order < b.order;
    });
    // Register sites of each block already in use.
    std::map<std::pair<const CDB_ATOM_NODE*, int>, int> used;
    CDB_ATOM_NETLIST* netlist = live_netlist();
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (const CDB_ATOM_NODE* partner = HOST::cclk_partner_of(a)) {
            const bool io = a->get_mode() == DEV_PHYS_IMPL_IO_FF;
            ++used[{partner, io ? (partner->is_io_ibuf() ? 0 : 1) : block_side(a, partner)}];
        }
    const int io_pins = io_data_pins_per_pad();
    const int dsp_sites[2] = {register_sites_per_side(DEV_PHYS_IMPL_MAC_FF, true),
                              register_sites_per_side(DEV_PHYS_IMPL_MAC_FF, false)};
    const int ram_sites[2] = {register_sites_per_side(DEV_PHYS_IMPL_RAM_FF, true),
                              register_sites_per_side(DEV_PHYS_IMPL_RAM_FF, false)};
    std::set<const CDB_ATOM_NODE*> done;
    for (const CANDIDATE& c : candidates) {
        if (done.count(c.reg) || !is_core_register(c.reg) || !c.reg->is_modifiable() || writes_lutram_on_tepi_part(c.reg))
            continue;
        // IO: one input and one output register site per pad; RAM and DSP
        // blocks share the sites behind their input pins among their input
        // registers, and those behind their output pins among the outputs.
        const int side = c.kind == CANDIDATE::IO ? (c.io_type == FSAC_IO_RP_INPUT_REGISTER ? 0 : 1) : block_side(c.reg, c.block);
        const int capacity = c.kind == CANDIDATE::IO ? 1 : c.kind == CANDIDATE::DSP ? dsp_sites[side] : ram_sites[side];
        int& in_use = used[{c.block, side}];
        if (in_use >= capacity) continue;
        // An IO block has one output pin into the core and a few data
        // pins from it: the input buffer may feed nothing but the
        // register, and the register's inputs must fit the data pins.
        if (c.kind == CANDIDATE::IO &&
            ((c.io_type == FSAC_IO_RP_INPUT_REGISTER && has_other_load(c.block, c.reg)) ||
             io_block_inputs(c.reg, c.block) > io_pins))
            continue;
        if (!feasible(c)) continue;
        bool packed = false;
        switch (c.kind) {
        case CANDIDATE::IO: packed = m_io && m_io->pack(c.reg, c.block); break;
        case CANDIDATE::RAM: packed = m_ram && m_ram->pack(c.reg, c.block); break;
        case CANDIDATE::DSP: packed = m_dsp && m_dsp->pack(c.reg, c.block); break;
        }
        if (!packed) continue;
        ++in_use;
        done.insert(c.reg);
        m_packed.emplace_back(name_of(c.reg), name_of(c.block));
    }
    return true;
}

namespace {

// The first block atom of a kind among a register's loads.
const CDB_ATOM_ITERM* first_block_load(const CDB_ATOM_NODE* reg, bool (*is_kind)(const CDB_ATOM_NODE*))
{
    for (const CDB_ATOM_OTERM* o : reg->coterms())
        for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (is_kind(i->get_my_node()) && i->get_port_type() != DB_IPORT_CLK) return i;
    return nullptr;
}

bool is_mac_atom(const CDB_ATOM_NODE* a) { return a->is_mac(); }
bool is_ram_atom(const CDB_ATOM_NODE* a) { return a->is_ram(); }

} // namespace

// The DSP block (or RAM) a register is joined to: the one driving its data
// input, else the first it feeds.
bool FSAC_FF_REGISTER_PACKER_OP::block_partner(CDB_ATOM_NODE* reg, bool dsp, CANDIDATE& c)
{
    bool (*is_kind)(const CDB_ATOM_NODE*) = dsp ? is_mac_atom : is_ram_atom;
    c.kind = dsp ? CANDIDATE::DSP : CANDIDATE::RAM;
    const CDB_ATOM_OTERM* src = d_source(reg);
    if (src && is_kind(src->get_my_node())) {
        c.block = src->get_my_node();
        c.from = src;
        c.to = reg->get_input_term_by_type(DB_IPORT_D);
        return true;
    }
    const CDB_ATOM_ITERM* load = first_block_load(reg, is_kind);
    if (!load) return false;
    c.block = load->get_my_node();
    c.from = load->get_source(CDB_TRAVERSE::FLATTEN);
    c.to = load;
    return true;
}

bool FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments()
{
    const char* name = "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments";
    if (!HOST::verdict(name, true) || !ready()) return step_verdict(name, false);
    FITCC_DESIGN* design = FITCC_ENV::s_env->get_design();
    const DYGR_DIE_INFO* die = current_die();
    std::vector<CANDIDATE> candidates;
    int order = 0;
    for (CDB_ATOM_NODE* reg : live_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!is_core_register(reg) || !die || !design) continue;
        FMAIN_LOCATION_CONSTRAINT lc;
        if (!design->get_atom_location_constraint(reg->get_id(), lc) || !lc.has_locked_constraint()) continue;
        const FMAIN_LOCKED_CONSTRAINT* locked = lc.get_locked_constraint(~0);
        if (!locked->is_specified_exactly()) continue;
        const DEV_ELEMENT_ENUM kind = static_cast<DEV_ELEMENT_ENUM>(locked->get_element());
        CANDIDATE c;
        c.reg = reg;
        c.kind = CANDIDATE::IO;
        c.order = order++;
        if (kind == DEV_ELEMENT_FF) {
            // A register site of a DSP or RAM block: the partner is the
            // block atom joined to the register in the netlist.
            const DYGR_PLACE_BLOCK* site = die->get_place_info()->get_place_block(locked->get_gid());
            const int impl = site ? static_cast<int>(site->get_phys_impl_enum()) : 0;
            if (impl != DEV_PHYS_IMPL_MAC_FF && impl != DEV_PHYS_IMPL_RAM_FF) continue;
            if (block_partner(reg, impl == DEV_PHYS_IMPL_MAC_FF, c)) candidates.push_back(c);
            continue;
        }
        if (kind != DEV_ELEMENT_IO_IREG && kind != DEV_ELEMENT_IO_OREG) continue;
        // The register's partner is the buffer of the pad it names, joined
        // to it in the netlist.
        if (kind == DEV_ELEMENT_IO_IREG) {
            const CDB_ATOM_OTERM* src = d_source(reg);
            if (!src || !src->get_my_node()->is_io_ibuf()) continue;
            c.block = src->get_my_node();
            c.from = src;
            c.to = reg->get_input_term_by_type(DB_IPORT_D);
        } else {
            c.io_type = FSAC_IO_RP_OUTPUT_REGISTER;
            for (const CDB_ATOM_OTERM* o : reg->coterms())
                for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
                    if (!c.block && i->get_my_node()->is_io_obuf() && i->get_port_type() == DB_IPORT_I) {
                        c.block = i->get_my_node();
                        c.from = o;
                        c.to = i;
                    }
            if (!c.block) continue;
        }
        candidates.push_back(c);
    }
    return step_verdict(name, pack_candidates(candidates));
}

namespace {

// Whether every load of a register's outputs is a data input of `block`.
bool feeds_only(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block)
{
    bool any = false;
    for (const CDB_ATOM_OTERM* o : reg->coterms())
        for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN)) {
            if (i->get_my_node() != block || i->get_port_type() == DB_IPORT_CLK) return false;
            any = true;
        }
    return any;
}

} // namespace

bool FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically()
{
    const char* name = "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically";
    if (!HOST::verdict(name, true) || !ready()) return step_verdict(name, false);
    std::vector<DB_INPUT_PORT_TYPE> ports{DB_IPORT_D};
    if (FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface = get_op_interface()) iface->get_packing_input_ports_for_register(&ports);
    auto packing_port = [&ports](const CDB_ATOM_ITERM* t) {
        return t && std::find(ports.begin(), ports.end(), t->get_port_type()) != ports.end();
    };
    const bool dsp = register_sites_per_atom(DEV_PHYS_IMPL_MAC_FF) > 0;
    const bool ram = register_sites_per_atom(DEV_PHYS_IMPL_RAM_FF) > 0;
    std::vector<CANDIDATE> candidates;
    int order = 0;
    for (CDB_ATOM_NODE* reg : live_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!is_core_register(reg)) continue;
        CANDIDATE c;
        c.reg = reg;
        c.order = order++;
        const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D);
        const CDB_ATOM_OTERM* src = d_source(reg);
        const CDB_ATOM_NODE* driver = src ? src->get_my_node() : nullptr;
        // Driven from a block: input register of an IO, output register
        // of a DSP block or RAM.
        if (driver && packing_port(d)) {
            c.from = src;
            c.to = d;
            c.block = const_cast<CDB_ATOM_NODE*>(driver);
            if (driver->is_io_ibuf()) {
                c.kind = CANDIDATE::IO;
                candidates.push_back(c);
                continue;
            }
            if ((driver->is_mac() && dsp) || (driver->is_ram() && ram)) {
                c.kind = driver->is_mac() ? CANDIDATE::DSP : CANDIDATE::RAM;
                candidates.push_back(c);
                continue;
            }
        }
        // Feeding a block with nothing else: output register of an IO,
        // input register of a DSP block or RAM.
        c.block = nullptr;
        for (const CDB_ATOM_OTERM* o : reg->coterms())
            for (const CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN))
                if (!c.block && i->get_my_node()->is_io_obuf() && i->get_port_type() == DB_IPORT_I && !i->is_inverted()) {
                    c.block = i->get_my_node();
                    c.from = o;
                    c.to = i;
                }
        if (c.block && feeds_only(reg, c.block)) {
            c.kind = CANDIDATE::IO;
            c.io_type = FSAC_IO_RP_OUTPUT_REGISTER;
            candidates.push_back(c);
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            const bool is_dsp = k == 0;
            if (is_dsp ? !dsp : !ram) continue;
            const CDB_ATOM_ITERM* load = first_block_load(reg, is_dsp ? is_mac_atom : is_ram_atom);
            if (!load || !feeds_only(reg, load->get_my_node())) continue;
            c.block = load->get_my_node();
            c.from = load->get_source(CDB_TRAVERSE::FLATTEN);
            c.to = load;
            c.kind = is_dsp ? CANDIDATE::DSP : CANDIDATE::RAM;
            candidates.push_back(c);
            break;
        }
    }
    return step_verdict(name, pack_candidates(candidates));
}

bool FSAC_FF_REGISTER_PACKER_OP::pack_ram_register_aggressively()
{
    const char* name = "FSAC_FF_REGISTER_PACKER_OP::pack_ram_register_aggressively";
    if (!HOST::verdict(name, true) || !ready()) return step_verdict(name, false);
    std::vector<CANDIDATE> candidates;
    if (register_sites_per_atom(DEV_PHYS_IMPL_RAM_FF) > 0) {
        int order = 0;
        for (CDB_ATOM_NODE* reg : live_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!is_core_register(reg)) continue;
            CANDIDATE c;
            c.reg = reg;
            c.kind = CANDIDATE::RAM;
            c.order = order++;
            const CDB_ATOM_OTERM* src = d_source(reg);
            if (src && src->get_my_node()->is_ram()) {
                c.block = src->get_my_node();
                c.from = src;
                c.to = reg->get_input_term_by_type(DB_IPORT_D);
            } else if (const CDB_ATOM_ITERM* load = first_block_load(reg, is_ram_atom)) {
                // Also a register that feeds other logic besides the RAM.
                c.block = load->get_my_node();
                c.from = load->get_source(CDB_TRAVERSE::FLATTEN);
                c.to = load;
            } else {
                continue;
            }
            candidates.push_back(c);
        }
    }
    return step_verdict(name, pack_candidates(candidates));
}

void FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()
{
    HOST::journal("FSAC_FF_REGISTER_PACKER_OP::free_permanent_data");
    HOST::cclk_usage().clear();
}

std::string FSAC_FF_REGISTER_PACKER_OP::report() const
{
    std::ostringstream out;
    out << "Register packing: " << m_packed.size() << " packed, " << m_refusals.size() << " refused\n";
    for (const auto& p : m_packed) out << "  packed " << p.first << " into " << p.second << "\n";
    for (const FSAC_RP_REFUSAL& r : m_refusals) {
        out << "  not packed " << r.reg << " into " << r.block << " (status " << r.status << ")\n";
        for (const std::string& m : r.submessages) out << "    " << m << "\n";
    }
    return out.str();
}
