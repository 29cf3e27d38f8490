// The multiply-block utility over the stand-in's block model: reads through
// host/cdb/cdb_mac_model.h, writes the same parameters through the netlist
// mutators (so a change engine can undo them).
#include "cut_mac_unified_util.h"
#include "cdb/cdb_mac_model.h"
#include "cdb_atom_mutator.h"
#include "gen/host_journal.h"

namespace {

using HOST::cga_mac_input_clock;
using HOST::cga_mac_input_enable;
using HOST::cga_mac_input_signed;
using HOST::cga_mac_input_width;
using HOST::cga_mac_output_clock;
using HOST::cga_mac_output_enable;
using HOST::cga_mac_output_width;

// Reads a parameter straight from the atom's map. A parameter that was not set gives the default,
// so a caller can't tell it from one stored with that same value.
int64_t stored(const CDB_ATOM_NODE* a, CGA_PARAM_KIND kind, uint32_t param, int64_t dflt)
{
    if (!a) return dflt;
    auto it = a->get_parameters().find(CDB_ATOM_NODE::PARAM_KEY(static_cast<uint8_t>(kind), param));
    return it == a->get_parameters().end() ? dflt : it->second.number;
}

bool editable_mac(const CDB_ATOM_NODE* a) { return a && a->is_mac() && a->is_modifiable(); }

// The single-parameter setters end here. The verdict comes before the write, so a refused call
// changes nothing; a null, non-multiplier or locked atom is refused by editable_mac.
bool store(const char* what, CDB_ATOM_NODE* mac, CGA_PARAM_KIND kind, uint32_t param, int64_t value)
{
    const bool ok = HOST::verdict(what, editable_mac(mac));
    if (!ok) return false;
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(mac, kind, param, &v);
    return true;
}

// Pipeline stages and the output register belong to the block: they are
// stored once, under the first multiplier's y input and result.
uint32_t input_clock_key(DB_INPUT_PORT_TYPE port, unsigned stage)
{
    // BX at stage 0 has a key of its own, but BX and AZ at stage 1 both use the AY key of stage 1.
    // Setting a pipeline stage through one port therefore changes it for all ports.
    return cga_mac_input_clock(stage == 0 ? port : DB_IPORT_MAC_AY, stage);
}
uint32_t input_enable_key(DB_INPUT_PORT_TYPE port, unsigned stage)
{
    // The mapping must stay the same as for the clocks, or a stage's clock and enable would be
    // kept under different ports.
    return cga_mac_input_enable(stage == 0 ? port : DB_IPORT_MAC_AY, stage);
}

// A control input that does something: driven, or tied to the value it
// does not read when open.
bool control_active(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port)
{
    for (uint16_t k = 0; k < mac->get_input_port_width(port); ++k) {
        const CDB_ATOM_ITERM* t = mac->get_input_term_by_type(port, k);
        if (!t) continue;
        // One driven bit is enough to make the whole port active.
        if (t->has_source()) return true;
        // The left side is the tied value: a tie to high is active on a port that reads low when
        // open, and a tie to ground on a port that reads high. A tie equal to the default has no
        // effect and is ignored.
        if (t->is_tied() && (!t->is_logical_gnd()) != mac->get_input_port_default_value(port)) return true;
    }
    return false;
}

bool output_used(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port)
{
    // One connected bit marks the port as used.
    for (uint16_t k = 0; k < mac->get_output_port_width(port); ++k)
        if (cdb_is_connected(mac->get_output_term_by_type(port, k), CDB_TRAVERSE::FLATTEN)) return true;
    return false;
}

CDB_ATOM_ITERM* enable_term(const CDB_ATOM_NODE* mac, int64_t enable)
{
    // Values outside the enable range, which include "no enable", have no input term.
    if (enable < CDB_MAC_CLKEN_ENA0 || enable >= CDB_MAC_CLKEN_MAX) return nullptr;
    // Enable selectors count from 1 and the port's bits from 0, so selector 1 is bit 0 and
    // selector 2 is bit 1.
    return mac->get_input_term_by_type(DB_IPORT_ENA, static_cast<uint16_t>(enable - 1));
}

} // namespace

CDB_MAC_MODE_ENUM CUT_MAC_UNIFIED_UTIL::get_basic_mode(const CDB_ATOM_NODE* mac) const
{
    return HOST::cdb_mac_stored_mode(mac);
}

bool CUT_MAC_UNIFIED_UTIL::set_basic_mode(CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode)
{
    // Setters write the journal before they check, so refused calls and null atoms (as id 0) are
    // recorded too.
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_basic_mode", mac ? mac->get_id() : 0, static_cast<int>(mode));
    return store("CUT_MAC_UNIFIED_UTIL::set_basic_mode", mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_MODE, mode);
}

// A multiplier block counts as at least 1 even if nothing is connected; 0 means that the atom is
// null or not a multiplier block.
int CUT_MAC_UNIFIED_UTIL::get_num_of_mult_elements(const CDB_ATOM_NODE* mac) const
{
    if (!mac || !mac->is_mac()) return 0;
    // In this mode the count is 1 whatever the second multiplier's check would say, so the mode
    // has to be tested first.
    if (get_basic_mode(mac) == CDB_MAC_MODE_M27X27) return 1;
    return HOST::cdb_mac_second_multiplier_used(mac) ? 2 : 1;
}

bool CUT_MAC_UNIFIED_UTIL::can_have_chainout_adder(const CDB_ATOM_NODE* mac) const
{
    // Either end of the chain is enough: an active chain input or a used chain output.
    return mac && mac->is_mac() && (control_active(mac, DB_IPORT_MAC_CHAININ) || output_used(mac, DB_OPORT_MAC_CHAINOUT));
}

bool CUT_MAC_UNIFIED_UTIL::can_have_chainout_accum(const CDB_ATOM_NODE* mac) const
{
    return mac && mac->is_mac() &&
           (control_active(mac, DB_IPORT_MAC_ACCUMULATE) || control_active(mac, DB_IPORT_MAC_LOADCONST));
}

double CUT_MAC_UNIFIED_UTIL::get_usage_estimation(const CDB_ATOM_NODE* mac) const
{
    if (!mac || !mac->is_mac()) return 0.0;
    // A floating-point block counts as whole, whatever its stored mode says.
    if (mac->is_fp_mac()) return 1.0;
    // Only a block in M18X18_FULL mode that uses one multiplier counts as half, so two such blocks
    // add up to 1.0. With the second multiplier in use the result is 1.0.
    return get_basic_mode(mac) == CDB_MAC_MODE_M18X18_FULL && get_num_of_mult_elements(mac) == 1 ? 0.5 : 1.0;
}

uint16_t CUT_MAC_UNIFIED_UTIL::get_input_port_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const
{
    return HOST::cdb_mac_input_width(mac, port);
}

bool CUT_MAC_UNIFIED_UTIL::set_input_port_width(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, uint16_t width)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_input_port_width", mac ? mac->get_id() : 0, port, width);
    // The limit is the width of the atom's own port, and a width equal to it is allowed. The null
    // test only guards that comparison: a null atom goes on to store, which refuses it.
    if (!HOST::cdb_mac_is_data_port(port) || (mac && width > mac->get_input_port_width(port))) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_input_port_width", mac, CGA_PARAM_KIND::UINT, cga_mac_input_width(port), width);
}

uint16_t CUT_MAC_UNIFIED_UTIL::get_input_port_natural_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const
{
    if (!mac || !mac->is_mac()) return 0;
    // The natural width follows from the mode, whereas get_input_port_width asks the model for the
    // width in use.
    return HOST::cdb_mac_natural_width(mac, get_basic_mode(mac), port);
}

uint16_t CUT_MAC_UNIFIED_UTIL::get_output_port_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const
{
    return HOST::cdb_mac_output_width(mac, port);
}

bool CUT_MAC_UNIFIED_UTIL::set_output_port_width(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, uint16_t width)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_output_port_width", mac ? mac->get_id() : 0, port, width);
    // Same limit as for inputs, taken from the output port. A refusal here returns before the
    // verdict is asked for.
    if (!HOST::cdb_mac_is_data_port(port) || (mac && width > mac->get_output_port_width(port))) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_output_port_width", mac, CGA_PARAM_KIND::UINT, cga_mac_output_width(port),
                 width);
}

uint16_t CUT_MAC_UNIFIED_UTIL::get_output_port_natural_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const
{
    if (!mac || !mac->is_mac()) return 0;
    return HOST::cdb_mac_natural_width(mac, get_basic_mode(mac), port);
}

bool CUT_MAC_UNIFIED_UTIL::is_signed_input_port(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const
{
    // Some ports take their sign from another port, so the flag is read under the port that holds
    // it. An unset flag means unsigned.
    return stored(mac, CGA_PARAM_KIND::BOOL, cga_mac_input_signed(HOST::cdb_mac_signedness_port(port)), 0) != 0;
}

bool CUT_MAC_UNIFIED_UTIL::set_signed_input_port(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, bool is_signed)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_signed_input_port", mac ? mac->get_id() : 0, port, is_signed);
    // Unlike the getter, the setter does not redirect: it accepts only a port that holds its own
    // sign flag, so that a change can't silently affect a different port.
    if (!HOST::cdb_mac_is_data_port(port) || HOST::cdb_mac_signedness_port(port) != port) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_signed_input_port", mac, CGA_PARAM_KIND::BOOL, cga_mac_input_signed(port),
                 is_signed ? 1 : 0);
}

int CUT_MAC_UNIFIED_UTIL::get_mac_clk_param_type(const CDB_ATOM_NODE* mac) const
{
    // A block without this parameter is read as CDB_MAC_CLK_PARAM_CLOCK.
    return static_cast<int>(stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLK_PARAM_TYPE, CDB_MAC_CLK_PARAM_CLOCK));
}

bool CUT_MAC_UNIFIED_UTIL::set_mac_clk_param_type(CDB_ATOM_NODE* mac, int type)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_mac_clk_param_type", mac ? mac->get_id() : 0, type);
    if (type != CDB_MAC_CLK_PARAM_CLOCK && type != CDB_MAC_CLK_PARAM_ENABLE) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_mac_clk_param_type", mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLK_PARAM_TYPE,
                 type);
}

CDB_MAC_CLK_ENUM CUT_MAC_UNIFIED_UTIL::get_input_port_clock(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port,
                                                            unsigned short stage) const
{
    // The stage is not checked on reading; one that was not stored gives CDB_MAC_CLK_NONE.
    return static_cast<CDB_MAC_CLK_ENUM>(stored(mac, CGA_PARAM_KIND::ENUM, input_clock_key(port, stage), CDB_MAC_CLK_NONE));
}

bool CUT_MAC_UNIFIED_UTIL::set_input_port_clock(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, int clock,
                                                unsigned short stage)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_input_port_clock", mac ? mac->get_id() : 0, port, clock, stage);
    // Stage 0 is the port's own input register and the higher ones are pipeline stages, so the
    // last stage number is included. CDB_MAC_CLK_MAX itself is not a valid clock.
    if (clock < CDB_MAC_CLK_NONE || clock >= CDB_MAC_CLK_MAX || stage > HOST::CDB_MAC_PIPELINE_STAGES) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_input_port_clock", mac, CGA_PARAM_KIND::ENUM, input_clock_key(port, stage),
                 clock);
}

CDB_MAC_CLK_ENUM CUT_MAC_UNIFIED_UTIL::get_output_port_clock(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const
{
    (void)port;
    // The port is ignored because the block has one output register, kept under
    // DB_OPORT_MAC_RESULTA.
    return static_cast<CDB_MAC_CLK_ENUM>(
        stored(mac, CGA_PARAM_KIND::ENUM, cga_mac_output_clock(DB_OPORT_MAC_RESULTA), CDB_MAC_CLK_NONE));
}

bool CUT_MAC_UNIFIED_UTIL::set_output_port_clock(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, int clock)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_output_port_clock", mac ? mac->get_id() : 0, port, clock);
    if (clock < CDB_MAC_CLK_NONE || clock >= CDB_MAC_CLK_MAX) return false;
    // Setting the clock through one output port therefore sets it for every output port of the
    // block.
    return store("CUT_MAC_UNIFIED_UTIL::set_output_port_clock", mac, CGA_PARAM_KIND::ENUM,
                 cga_mac_output_clock(DB_OPORT_MAC_RESULTA), clock);
}

CDB_MAC_CLKEN_ENUM CUT_MAC_UNIFIED_UTIL::get_input_port_clock_enable(const CDB_ATOM_NODE* mac, CDB_ATOM_ITERM** gate,
                                                                     DB_INPUT_PORT_TYPE port, unsigned short stage) const
{
    const int64_t e = stored(mac, CGA_PARAM_KIND::ENUM, input_enable_key(port, stage), CDB_MAC_CLKEN_NONE);
    // gate is optional. If given, it is always written: the enable input's term, or null when no
    // enable is selected or the atom is null.
    if (gate) *gate = mac ? enable_term(mac, e) : nullptr;
    return static_cast<CDB_MAC_CLKEN_ENUM>(e);
}

bool CUT_MAC_UNIFIED_UTIL::set_input_port_clock_enable(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, int enable,
                                                       unsigned short stage)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_input_port_clock_enable", mac ? mac->get_id() : 0, port, enable, stage);
    // CDB_MAC_CLKEN_NONE is accepted and is the way to remove an enable. The stage limit is the
    // same as for the clocks.
    if (enable < CDB_MAC_CLKEN_NONE || enable >= CDB_MAC_CLKEN_MAX || stage > HOST::CDB_MAC_PIPELINE_STAGES) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_input_port_clock_enable", mac, CGA_PARAM_KIND::ENUM,
                 input_enable_key(port, stage), enable);
}

CDB_MAC_CLKEN_ENUM CUT_MAC_UNIFIED_UTIL::get_output_port_clock_enable(const CDB_ATOM_NODE* mac, CDB_ATOM_ITERM** gate,
                                                                      DB_OUTPUT_PORT_TYPE port) const
{
    (void)port;
    // As with the output clock, one enable serves the whole block, and gate follows the same rule
    // as for inputs.
    const int64_t e = stored(mac, CGA_PARAM_KIND::ENUM, cga_mac_output_enable(DB_OPORT_MAC_RESULTA), CDB_MAC_CLKEN_NONE);
    if (gate) *gate = mac ? enable_term(mac, e) : nullptr;
    return static_cast<CDB_MAC_CLKEN_ENUM>(e);
}

bool CUT_MAC_UNIFIED_UTIL::set_output_port_clock_enable(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, int enable)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_output_port_clock_enable", mac ? mac->get_id() : 0, port, enable);
    // Only the selector's range is checked, not whether the chosen enable input is connected.
    if (enable < CDB_MAC_CLKEN_NONE || enable >= CDB_MAC_CLKEN_MAX) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_output_port_clock_enable", mac, CGA_PARAM_KIND::ENUM,
                 cga_mac_output_enable(DB_OPORT_MAC_RESULTA), enable);
}

bool CUT_MAC_UNIFIED_UTIL::is_preadder_used(const CDB_ATOM_NODE* mac, int mult) const
{
    // The pre-adder can feed only operand 1 and the coefficient only operand 0. A multiplier index
    // other than 0 or 1 gives plain inputs, so both questions answer false.
    return get_operand_sources(mac, mult)[1] == CDB_MAC_OP_SRC_PREADDER;
}

bool CUT_MAC_UNIFIED_UTIL::is_coefficient_used(const CDB_ATOM_NODE* mac, int mult) const
{
    return get_operand_sources(mac, mult)[0] == CDB_MAC_OP_SRC_COEF;
}

bool CUT_MAC_UNIFIED_UTIL::is_preadder_subtract(const CDB_ATOM_NODE* mac, int mult) const
{
    // The two multipliers' flags have neighbouring codes, so the index check keeps the sum from
    // reading an unrelated parameter.
    return (mult == 0 || mult == 1) && stored(mac, CGA_PARAM_KIND::BOOL, CGA_BOOL_MAC_PREADDER_SUBTRACT + mult, 0) != 0;
}

bool CUT_MAC_UNIFIED_UTIL::set_preadder_subtract(CDB_ATOM_NODE* mac, int mult, bool subtract)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_preadder_subtract", mac ? mac->get_id() : 0, mult, subtract);
    // The same check matters more on writing, where a wrong index would overwrite another
    // parameter.
    if (mult != 0 && mult != 1) return false;
    return store("CUT_MAC_UNIFIED_UTIL::set_preadder_subtract", mac, CGA_PARAM_KIND::BOOL,
                 CGA_BOOL_MAC_PREADDER_SUBTRACT + mult, subtract ? 1 : 0);
}

// A null atom, a bad index and unset parameters all read as CDB_MAC_OP_SRC_INPUT, so the result
// can be used without a test.
std::array<CDB_MAC_OP_SRC_ENUM, 2> CUT_MAC_UNIFIED_UTIL::get_operand_sources(const CDB_ATOM_NODE* mac, int mult) const
{
    std::array<CDB_MAC_OP_SRC_ENUM, 2> s = {CDB_MAC_OP_SRC_INPUT, CDB_MAC_OP_SRC_INPUT};
    if (mult != 0 && mult != 1) return s;
    // The four sources have consecutive codes, two for each multiplier: multiplier 0 uses offsets
    // 0 and 1, multiplier 1 uses 2 and 3.
    for (int k = 0; k < 2; ++k)
        s[k] = static_cast<CDB_MAC_OP_SRC_ENUM>(
            stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_OPERAND_SOURCE + 2 * mult + k, CDB_MAC_OP_SRC_INPUT));
    return s;
}

bool CUT_MAC_UNIFIED_UTIL::set_operand_sources(CDB_ATOM_NODE* mac, int mult,
                                               const std::array<CDB_MAC_OP_SRC_ENUM, 2>& sources)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_operand_sources", mac ? mac->get_id() : 0, mult,
                  static_cast<int>(sources[0]), static_cast<int>(sources[1]));
    if (mult != 0 && mult != 1) return false;
    // The verdict is asked for once before the loop instead of going through store, so a refusal
    // leaves both operands unchanged rather than one of them written.
    if (!HOST::verdict("CUT_MAC_UNIFIED_UTIL::set_operand_sources", editable_mac(mac))) return false;
    for (int k = 0; k < 2; ++k) {
        CDB_ATOM_PARAM_VALUE v;
        v.number = sources[k];
        CDB_ATOM_MUTATOR::set_parameter(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_OPERAND_SOURCE + 2 * mult + k, &v);
    }
    return true;
}

CDB_MAC_CLEAR_TYPE CUT_MAC_UNIFIED_UTIL::get_clear_type(const CDB_ATOM_NODE* mac) const
{
    return static_cast<CDB_MAC_CLEAR_TYPE>(stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLEAR_TYPE, CDB_MAC_CLEAR_NONE));
}

bool CUT_MAC_UNIFIED_UTIL::set_clear_type(CDB_ATOM_NODE* mac, CDB_MAC_CLEAR_TYPE type)
{
    HOST::journal("CUT_MAC_UNIFIED_UTIL::set_clear_type", mac ? mac->get_id() : 0, static_cast<int>(type));
    // The type is stored without a range check; the getter casts the number back as it is.
    return store("CUT_MAC_UNIFIED_UTIL::set_clear_type", mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLEAR_TYPE, type);
}

DB_OUTPUT_PORT_TYPE CUT_MAC_UNIFIED_UTIL::get_observable_port_type(DB_INPUT_PORT_TYPE port, unsigned short stage) const
{
    // Only the input registers can be observed; pipeline stages have no such output.
    if (stage != 0) return static_cast<DB_OUTPUT_PORT_TYPE>(CDB_NO_PORT);
    switch (port) {
    case DB_IPORT_MAC_AX:
    case DB_IPORT_MAC_AY:
    case DB_IPORT_MAC_AZ:
    case DB_IPORT_MAC_COEFSELA:
    case DB_IPORT_MAC_BX:
    case DB_IPORT_MAC_BY:
    case DB_IPORT_MAC_BZ:
    // The cast relies on the observable outputs being numbered in the same order as these inputs,
    // at a fixed distance. A new port needs a place in both enums.
    case DB_IPORT_MAC_COEFSELB: return static_cast<DB_OUTPUT_PORT_TYPE>(port + DB_MAC_OBSERVABLE_OFFSET);
    default: return static_cast<DB_OUTPUT_PORT_TYPE>(CDB_NO_PORT);
    }
}

// Returns how many outputs were added. Calling it again on the same block adds none, and a null,
// locked or detached atom gives 0.
int cut_add_observable_oterms(CDB_ATOM_NODE* mac)
{
    int made = 0;
    if (mac && mac->is_mac() && mac->get_parent_netlist() && mac->is_modifiable()) {
        const CUT_MAC_UNIFIED_UTIL util;
        // These are the ports that get_observable_port_type accepts, so obs is a real port on
        // every pass; the two lists have to change together.
        for (DB_INPUT_PORT_TYPE port : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ, DB_IPORT_MAC_COEFSELA,
                                        DB_IPORT_MAC_BX, DB_IPORT_MAC_BY, DB_IPORT_MAC_BZ, DB_IPORT_MAC_COEFSELB}) {
            const DB_OUTPUT_PORT_TYPE obs = util.get_observable_port_type(port, 0);
            // The width in use sets the number of outputs, so unused upper bits get none.
            const uint16_t width = HOST::cdb_mac_input_width(mac, port);
            for (uint16_t k = 0; k < width; ++k) {
                // Existing outputs are kept: for a width of 18 with bits 0 to 3 already present,
                // 14 are made.
                if (mac->get_output_term_by_type(obs, k) != nullptr) continue;
                CDB_ATOM_MUTATOR::create_oterm(mac, obs, k);
                ++made;
            }
        }
    }
    HOST::journal("cut_add_observable_oterms", mac ? static_cast<int>(mac->get_id()) : 0, made);
    return made;
}
