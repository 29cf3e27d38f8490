// The scripted flow's atom-level tools: searches, virtual IOs, the
// device-resource test, the tepi mark, carry chains, U2B runs and the
// outermost element of a GID.
#include "h/drux_util.h"

#include <cstdarg>
#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_prefit_host.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "tdc_taint_manager.h"

namespace {
// Edits and queries atoms of the fitter netlist for the scripted flow. To make a pin virtual, a
// cell is created and spliced between the pin and its core connections through the
// AMM_ATOM_MOD_UTILITY, and the pin is then marked so that later calls skip it; an IO buffer
// beside the pin has to be bypassed before that mark is set. The U2B functions run one of three
// modes on the shared fitter environment. get_cbe_gid climbs from a placed element to its
// outermost parent, which lets the router tell whether two atoms share a block.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
} // namespace

// Read after the memory accounting above is registered.
bool drux_debug = cfg_is_on("drux_debug", false);

namespace DRUX {

// Returns before touching the arguments when debugging is off, but callers have evaluated them by
// then, so costly ones belong behind their own drux_debug test.
void debug(const char* format, ...)
{
    if (!drux_debug) return;
    va_list args;
    va_start(args, format);
    msg_local_vdebug(FITTER_MODULE_TAG, MSG_D_LEVEL_2, format, args);
    va_end(args);
}

namespace {

// The cell that stands in for a pin: a LUT of the pin's name in the pin's
// netlist with the mask, marked virtual IO.
CDB_ATOM_NODE* create_virtual_io_cell(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu, CDB_LUTMASK mask,
                                      void (*mark_pin)(HDB_INSTANCE_NAME*))
{
    INTERNAL_CHECK(port != nullptr, "bp", FITTER_MODULE_TAG);
    INTERNAL_CHECK(port->is_port(), "bp->is_port()", FITTER_MODULE_TAG);
    INTERNAL_CHECK(amu != nullptr, "amu", FITTER_MODULE_TAG);
    const HDB_INSTANCE_NAME* name = port->get_instance_name();
    // Created in the pin's parent netlist, so the cell sits at the same level of the hierarchy as
    // the pin it serves.
    CDB_ATOM_NODE* atom = amu->create_atom(CDB_WYSIWYG_LCELL_COMB, CDB_ATOM_TYPE_LCELL_COMB,
                                           name ? name->get_leaf_name() : std::string("virtual_io"),
                                           port->get_parent_netlist());
    INTERNAL_CHECK(atom != nullptr, "atom", FITTER_MODULE_TAG);
    // The edit itself is the checked expression, here and in the functions below, so
    // INTERNAL_CHECK has to evaluate its condition in every build.
    INTERNAL_CHECK(amu->set_lutmask(atom, mask), "amu->set_lutmask(atom, mask)", FITTER_MODULE_TAG);
    INTERNAL_CHECK(atom->bit_is_legal(CDB_BIT_VIRTUAL_IO), "atom->bit_is_legal(CDB_ATOM_BITS_VIRTUAL_IO)",
                   FITTER_MODULE_TAG);
    CDB_ATOM_MUTATOR::set_bit(atom, CDB_BIT_VIRTUAL_IO, true);
    mark_pin(atom->get_instance_name());
    return atom;
}

CDB_ATOM_OTERM* cell_output(CDB_ATOM_NODE* cell)
{
    CDB_ATOM_OTERM* out = cell->get_output_term_by_type(DB_OPORT_COMBOUT);
    INTERNAL_CHECK(out != nullptr, "atom->get_output_term_by_type(oport_type)", FITTER_MODULE_TAG);
    return out;
}

CDB_ATOM_ITERM* cell_input(CDB_ATOM_NODE* cell)
{
    CDB_ATOM_ITERM* in = cell->get_input_term_by_type(DB_IPORT_DATAA);
    INTERNAL_CHECK(in != nullptr, "atom->get_input_term_by_type(iport_type)", FITTER_MODULE_TAG);
    return in;
}

// The record's former source, pointed at the cell's first input.
void reconnect_former_source(AMM_ATOM_MOD_UTILITY* amu, AMM_CONNECTION_RECORD record, CDB_ATOM_NODE* cell)
{
    // record is a by-value copy: its source term is kept and the sink is replaced by DATAA[0] of
    // the cell, leaving the caller's record as it was.
    record.atom = cell;
    record.port_type = DB_IPORT_DATAA;
    record.port_index = 0;
    INTERNAL_CHECK(amu->connect(record), "amu->connect(cnct)", FITTER_MODULE_TAG);
}

} // namespace

namespace NODE_UTIL {

// Scans the flattened netlist and builds each atom's path until one matches, so the cost grows
// with the design. The first match wins; without one the result is false with a null atom.
ATOM_SEARCH find_node_with_hpath(const std::string& hpath, CDB_ATOM_NETLIST* netlist)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->get_string_hpath() == hpath) return {true, atom};
    return {false, nullptr};
}

ATOM_SEARCH find_node_with_id(unsigned int id, CDB_ATOM_NETLIST* netlist)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->get_id() == id) return {true, atom};
    return {false, nullptr};
}

bool is_virtual_io(const CDB_ATOM_NODE* atom)
{
    // Legality is tested before the bit itself, since not every atom kind has this bit.
    return atom && atom->bit_is_legal(CDB_BIT_VIRTUAL_IO) && atom->test_bit(CDB_BIT_VIRTUAL_IO);
}

void insert_input_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu)
{
    CDB_ATOM_NODE* cell = create_virtual_io_cell(port, amu, CDB_LUTMASK(0), &HDB_INSTANCE_NAME_FLAG::set_input_pin);
    CDB_ATOM_OTERM* pad_out = port->get_output_term_by_type(DB_OPORT_PADOUT);
    CDB_ATOM_OTERM* out = cell_output(cell);
    INTERNAL_CHECK(pad_out != nullptr, "bp->get_output_term_by_type(DB_OPORT_PADOUT)", FITTER_MODULE_TAG);
    // The loads move before the pin is connected to the cell. The other way round, the cell's own
    // input would be among the moved loads and the cell would drive itself.
    INTERNAL_CHECK(amu->move_fanouts(pad_out, out), "amu->move_fanouts", FITTER_MODULE_TAG);
    INTERNAL_CHECK(amu->connect(pad_out, cell_input(cell)), "amu->connect", FITTER_MODULE_TAG);
}

void insert_output_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu)
{
    CDB_ATOM_NODE* cell = create_virtual_io_cell(port, amu, CDB_LUTMASK::imask(0, CDB_LUTMASK::max_num_inputs),
                                                 &HDB_INSTANCE_NAME_FLAG::set_output_pin);
    CDB_ATOM_ITERM* pad_in = port->get_input_term_by_type(DB_IPORT_D);
    AMM_CONNECTION_RECORD record;
    // The pin input must be free before the cell can drive it; the record keeps the former source.
    // A connection S to pin thus becomes S to cell input and cell output to pin.
    INTERNAL_CHECK(amu->disconnect_iterm(pad_in, &record), "amu->disconnect_iterm(bp_iterm, &cnct)", FITTER_MODULE_TAG);
    if (record.oterm) reconnect_former_source(amu, record, cell);
    INTERNAL_CHECK(amu->connect(cell_output(cell), pad_in), "amu->connect", FITTER_MODULE_TAG);
}

// Takes over both directions of the pin: its loads move to the cell's output and its former source
// feeds the cell's input. Unlike in the output case, the cell is not connected back, so the pin's
// D input stays open.
void insert_bidir_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu)
{
    CDB_ATOM_NODE* cell = create_virtual_io_cell(port, amu, CDB_LUTMASK::imask(0, CDB_LUTMASK::max_num_inputs),
                                                 &HDB_INSTANCE_NAME_FLAG::set_bidir_pin);
    CDB_ATOM_OTERM* pad_out = port->get_output_term_by_type(DB_OPORT_PADOUT);
    INTERNAL_CHECK(pad_out != nullptr, "bp->get_output_term_by_type(DB_OPORT_PADOUT)", FITTER_MODULE_TAG);
    INTERNAL_CHECK(amu->move_fanouts(pad_out, cell_output(cell)), "amu->move_fanouts", FITTER_MODULE_TAG);
    AMM_CONNECTION_RECORD record;
    amu->disconnect_iterm(port->get_input_term_by_type(DB_IPORT_D), &record);
    if (record.oterm) {
        // Tested after the disconnect, so the pin no longer counts: the former source must have
        // driven nothing but this pin.
        INTERNAL_CHECK(!record.oterm->has_fanout(CDB_TRAVERSE::FLATTEN), "!cnct.oterm->has_fanout(CDB_TRAVERSE::FLATTEN)",
                       FITTER_MODULE_TAG);
        reconnect_former_source(amu, record, cell);
    }
}

// The IO buffer between a pin and the core, when it serves that pin
// alone: a virtual IO uses no IO cell, so the buffer goes and its other
// side joins the pin (an input pin's loads, an output pin's source).
// Left in place, the buffer would need an IO site and a route from or to
// the pin's cell, which no IO buffer has.
void bypass_io_buffer(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu)
{
    INTERNAL_CHECK(port != nullptr && port->is_port(), "bp->is_port()", FITTER_MODULE_TAG);
    INTERNAL_CHECK(amu != nullptr, "amu", FITTER_MODULE_TAG);
    // A marked pin may already have its cell beside it, so buffers can only be removed before
    // insert_virtual_io marks the pin.
    if (is_virtual_io(port)) return;
    CDB_ATOM_OTERM* pad_out = port->get_output_term_by_type(DB_OPORT_PADOUT);
    CDB_ATOM_ITERM* pad_in = port->get_input_term_by_type(DB_IPORT_D);
    const bool drives = pad_out && cdb_is_connected(pad_out, CDB_TRAVERSE::FLATTEN);
    const bool driven = pad_in && pad_in->is_connected();
    // Equal values mean a pin used in both directions or in neither, and both are left alone. Past
    // this test exactly one side is connected, so pad_in is not null in the output part below.
    if (drives == driven) return;
    // The buffer's terms other than the one at the pin must be unused but
    // for its one connection to the core.
    auto connected_iterms = [](CDB_ATOM_NODE* a) {
        int n = 0;
        for (CDB_ATOM_ITERM* t : a->iterms()) n += t && t->is_connected() ? 1 : 0;
        return n;
    };
    auto connected_oterms = [](CDB_ATOM_NODE* a) {
        std::vector<CDB_ATOM_OTERM*> out;
        for (CDB_ATOM_OTERM* t : a->oterms())
            if (t && t->has_fanout(CDB_TRAVERSE::FLATTEN)) out.push_back(t);
        return out;
    };
    if (drives) {
        std::vector<CDB_ATOM_ITERM*> loads;
        for (CDB_ATOM_ITERM* t : pad_out->fanout(CDB_TRAVERSE::FLATTEN)) loads.push_back(t);
        // With a second load the buffer does not serve this pin alone, so it stays.
        if (loads.size() != 1) return;
        CDB_ATOM_NODE* buffer = loads.front()->get_my_node();
        // A buffer with any further connected input stays too, because removing it would lose that
        // connection.
        if (!buffer || buffer->get_wysiwyg_type() != CDB_WYSIWYG_IO_IBUF || connected_iterms(buffer) != 1) return;
        const std::vector<CDB_ATOM_OTERM*> outs = connected_oterms(buffer);
        if (outs.size() > 1) return;
        // The buffer's loads go to the pin before the buffer is deleted, since its output term
        // goes with it. With no used output there is nothing to move and the buffer is just
        // removed.
        if (outs.size() == 1) INTERNAL_CHECK(amu->move_fanouts(outs.front(), pad_out), "amu->move_fanouts", FITTER_MODULE_TAG);
        INTERNAL_CHECK(amu->delete_atom(buffer, true), "amu->delete_atom", FITTER_MODULE_TAG);
        return;
    }
    CDB_ATOM_OTERM* source = pad_in->get_source();
    CDB_ATOM_NODE* buffer = source ? source->get_my_node() : nullptr;
    if (!buffer || buffer->get_wysiwyg_type() != CDB_WYSIWYG_IO_OBUF || connected_oterms(buffer).size() != 1) return;
    std::vector<CDB_ATOM_ITERM*> loads;
    for (CDB_ATOM_ITERM* t : source->fanout(CDB_TRAVERSE::FLATTEN)) loads.push_back(t);
    // The buffer may feed this pin only and may have at most one connected input, so the loop
    // below finds at most one core source.
    if (loads.size() != 1 || connected_iterms(buffer) > 1) return;
    CDB_ATOM_OTERM* core = nullptr;
    for (CDB_ATOM_ITERM* t : buffer->iterms())
        if (t && t->is_connected()) core = t->get_source();
    // core was read first because the buffer's inputs go with it. Deleting the buffer also frees
    // pad_in from its old driver before the core source is connected.
    INTERNAL_CHECK(amu->delete_atom(buffer, true), "amu->delete_atom", FITTER_MODULE_TAG);
    if (core) INTERNAL_CHECK(amu->connect(core, pad_in), "amu->connect", FITTER_MODULE_TAG);
}

// Chooses the kind of cell from what is connected at the pin, not from its declared direction. A
// pin connected on neither side gets no cell and is only marked.
void insert_virtual_io(CDB_ATOM_NODE* port, AMM_ATOM_MOD_UTILITY* amu)
{
    INTERNAL_CHECK(port != nullptr, "bp", FITTER_MODULE_TAG);
    INTERNAL_CHECK(port->is_port(), "bp->is_port()", FITTER_MODULE_TAG);
    // A pin replaced before keeps its cell: a second cell would be chained
    // behind the first.
    if (is_virtual_io(port)) return;
    const CDB_ATOM_OTERM* pad_out = port->get_output_term_by_type(DB_OPORT_PADOUT);
    const bool output_connected = pad_out && cdb_is_connected(pad_out, CDB_TRAVERSE::FLATTEN);
    const CDB_ATOM_ITERM* pad_in = port->get_input_term_by_type(DB_IPORT_D);
    const bool input_connected = pad_in && pad_in->is_connected();
    if (output_connected && input_connected) insert_bidir_virtual_io(port, amu);
    else if (input_connected) insert_output_virtual_io(port, amu);
    else if (output_connected) insert_input_virtual_io(port, amu);
    // Set last and for every pin that gets this far; is_virtual_io then turns a repeated call
    // away.
    CDB_ATOM_MUTATOR::set_bit(port, CDB_BIT_VIRTUAL_IO, true);
}

// Tells whether each atom's type has at least one location of a compatible kind on the device. It
// does not count demand: three atoms of a kind with a single location still pass. Pins are
// skipped, and an empty netlist gives true.
bool check_ip_available(CDB_ATOM_NETLIST* netlist)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    const FITCC_DEVICE* fitcc_device = env->get_device();
    INTERNAL_CHECK(fitcc_device != nullptr, "fitcc_device", FITTER_MODULE_TAG);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if ((atom->is_input() || atom->is_output() || atom->is_bidir()) && atom->is_port()) continue;
        bool placeable = false;
        for (DEV_ELEMENT_ENUM kind : fitcc_device->get_compatible_element_enums(atom->get_wysiwyg_type()))
            if (place->get_num_locations(kind) != 0) {
                placeable = true;
                break;
            }
        if (!placeable) return false;
    }
    return true;
}

void mark_as_tepi(CDB_ATOM_NODE* atom)
{
    // A null atom is ignored, so callers may pass on a failed search.
    if (atom) CDB_ATOM_MUTATOR::set_mode(atom, DEV_PHYS_IMPL_TEPI);
}

void populate_a2c_carry_chains(CDB_CHIP_DB_ENTRY* entry) { U2B2_CONFIG_CREATOR_MODULE::process_carry_chains(entry); }

} // namespace NODE_UTIL

namespace U2B_UTIL {

void run_u2b2_prefit()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    env->run_u2b2_prefit();
}

void run_u2b2_incremental()
{
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    INTERNAL_CHECK(taints != nullptr, "tdc_taint_manager", FITTER_MODULE_TAG);
    // The netlist is reported as modified before the run, which is given the same taint manager.
    taints->indicate_that_atom_netlist_is_modified();
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    env->run_u2b2(taints);
}

void run_u2b2_postfit()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    env->run_u2b2_postfit();
}

// Modes are compared exactly, including case; an unknown one runs nothing and returns false.
bool run_u2b(const std::string& mode)
{
    if (mode == "prefit") run_u2b2_prefit();
    else if (mode == "incremental") run_u2b2_incremental();
    else if (mode == "postfit") run_u2b2_postfit();
    else return false;
    return true;
}

} // namespace U2B_UTIL
} // namespace DRUX

uint32_t DRUX_UTIL::get_cbe_gid(uint32_t gid, const DYGR_PLACE_INFO* place)
{
    // Passed straight through, before place is checked, so an illegal GID is fine even without
    // place info.
    if (gid == DEV_ILLEGAL_GLOBAL_ID) return gid;
    INTERNAL_CHECK(place != nullptr, "place_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_BLOCK* element = place->get_place_block(gid);
    // Callers pass the GIDs of placed atoms; any other GID names no element.
    if (!element) return DEV_ILLEGAL_GLOBAL_ID;
    // Parents lie a few levels up; the bound keeps a broken parent link
    // from looping.
    for (int level = 0; level < 64 && !element->is_top_level(); ++level) {
        const DYGR_PLACE_BLOCK* parent = place->get_place_block(element->get_parent_gid());
        INTERNAL_CHECK(parent != nullptr, "parent", FITTER_MODULE_TAG);
        element = parent;
    }
    INTERNAL_CHECK(element->is_top_level(), "element->is_top_level()", FITTER_MODULE_TAG);
    // The GID is looked up again from the outermost element's kind and x, y, z, so all elements
    // inside one block give the same value.
    return place->get_gid_of_type(element->get_element_enum(), element->get_x(), element->get_y(), element->get_z());
}
