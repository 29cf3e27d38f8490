// The stand-in's multiply block: widths, its function from the atom's
// parameters and connections, and the products.
#include "cdb/cdb_mac_model.h"
#include <algorithm>

namespace HOST {

namespace {

// Parameters are looked up by kind and number together. An absent one gives `dflt`, so each caller
// decides what unset means.
int64_t stored(const CDB_ATOM_NODE* a, CGA_PARAM_KIND kind, uint32_t param, int64_t dflt)
{
    auto it = a->get_parameters().find(CDB_ATOM_NODE::PARAM_KEY(static_cast<uint8_t>(kind), param));
    return it == a->get_parameters().end() ? dflt : it->second.number;
}
// Tells a stored 0 from an absent parameter, which stored() with a default of 0 cannot do. The
// width functions depend on the difference.
bool is_stored(const CDB_ATOM_NODE* a, CGA_PARAM_KIND kind, uint32_t param)
{
    return a->get_parameters().count(CDB_ATOM_NODE::PARAM_KEY(static_cast<uint8_t>(kind), param)) != 0;
}

// Whether any term of a port is driven (ties do not count: a tied control
// does nothing), or drives something.
bool port_is_driven(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE type)
{
    for (uint16_t k = 0; k < mac->get_input_port_width(type); ++k) {
        const CDB_ATOM_ITERM* t = mac->get_input_term_by_type(type, k);
        if (t && t->has_source()) return true;
    }
    return false;
}
bool port_has_fanout(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE type)
{
    for (uint16_t k = 0; k < mac->get_output_port_width(type); ++k)
        if (cdb_is_connected(mac->get_output_term_by_type(type, k), CDB_TRAVERSE::FLATTEN)) return true;
    return false;
}

// The most bits a data port takes in a mode; 0 means the mode has no use for the port. In M27X27,
// AY gives 27 and BX gives 0. The port is a plain number because the output overload also calls
// this with a computed one.
uint16_t natural_of(CDB_MAC_MODE_ENUM mode, uint16_t port)
{
    if (mode == CDB_MAC_MODE_FLOATING_POINT) return 0;
    if (mode == CDB_MAC_MODE_M27X27) {
        switch (port) {
        case DB_IPORT_MAC_AX:
        case DB_IPORT_MAC_AY:
        case DB_IPORT_SCANIN: return 27;
        case DB_IPORT_MAC_AZ: return 26;
        case DB_IPORT_MAC_COEFSELA:
        case DB_IPORT_MAC_COEFSELB: return 3;
        default: return 0;
        }
    }
    switch (port) {
    case DB_IPORT_MAC_AX:
    case DB_IPORT_MAC_AZ:
    case DB_IPORT_MAC_BX:
    case DB_IPORT_MAC_BZ: return 18;
    case DB_IPORT_MAC_AY:
    case DB_IPORT_MAC_BY:
    // SCANIN is as wide as AY in both branches, since it can take the place of AY as the first
    // multiplier's Y operand.
    case DB_IPORT_SCANIN: return 19;
    case DB_IPORT_MAC_COEFSELA:
    case DB_IPORT_MAC_COEFSELB: return 3;
    case DB_IPORT_MAC_CX:
    case DB_IPORT_MAC_CY:
    case DB_IPORT_MAC_DX:
    case DB_IPORT_MAC_DY: return mode == CDB_MAC_MODE_M18X18_QUAD ? 18 : 0;
    default: return 0;
    }
}

// The stage a clock (or, by enable, an enable) parameter selects.
bool stage_of(const CDB_ATOM_NODE* a, int type, uint32_t clock_param, uint32_t enable_param, CDB_MAC_STAGE& st,
              std::string& why)
{
    // Start from a default stage: a parameter that selects nothing returns true and leaves it so,
    // which is a success and not an error.
    st = CDB_MAC_STAGE();
    if (type == CDB_MAC_CLK_PARAM_CLOCK) {
        const int64_t k = stored(a, CGA_PARAM_KIND::ENUM, clock_param, CDB_MAC_CLK_NONE);
        if (k == CDB_MAC_CLK_NONE) return true;
        // The range is checked before the number becomes a term index, so a stray stored value
        // cannot index a term.
        if (k < CDB_MAC_CLK_CLK0 || k >= CDB_MAC_CLK_MAX) {
            why = "clock " + std::to_string(k) + " of a register stage names no clock";
            return false;
        }
        st.clock_term = static_cast<int>(k - 1);
        // The enable follows the clock's index, but only for the first three: k = 2 gives clock
        // term 1 and enable term 1, while k = 4 would give clock term 3 and -1 for no enable.
        st.enable_term = k - 1 < 3 ? static_cast<int>(k - 1) : -1;
        return true;
    }
    const int64_t e = stored(a, CGA_PARAM_KIND::ENUM, enable_param, CDB_MAC_CLKEN_NONE);
    if (e == CDB_MAC_CLKEN_NONE) return true;
    if (e < CDB_MAC_CLKEN_ENA0 || e >= CDB_MAC_CLKEN_MAX) {
        why = "enable " + std::to_string(e) + " of a register stage names no enable";
        return false;
    }
    // In this form the parameter picks only the enable, and the clock is term 0: e = 2 gives clock
    // term 0 and enable term 1.
    st.clock_term = 0;
    st.enable_term = static_cast<int>(e - 1);
    return true;
}

// Index 0 is the register at the port itself; cdb_mac_function() reads the pipeline stages with
// indices from 1.
bool input_stage(const CDB_ATOM_NODE* a, int type, uint16_t port, CDB_MAC_STAGE& st, std::string& why)
{
    return stage_of(a, type, cga_mac_input_clock(port, 0), cga_mac_input_enable(port, 0), st, why);
}

} // namespace

// The stored number is cast without a range check, so the result may match no enumerator. Callers
// should compare it with the modes they accept, as cdb_mac_function() does.
CDB_MAC_MODE_ENUM cdb_mac_stored_mode(const CDB_ATOM_NODE* mac)
{
    return mac ? static_cast<CDB_MAC_MODE_ENUM>(stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_MODE, CDB_MAC_MODE_NONE))
               : CDB_MAC_MODE_NONE;
}

// `value` is written only when the result is true. The UINT kind has no entry here: an unset port
// width is worked out from the connections by cdb_mac_input_width() and cdb_mac_output_width().
bool cdb_mac_parameter_default(CGA_PARAM_KIND kind, uint32_t param, int64_t* value)
{
    bool known = false;
    if (kind == CGA_PARAM_KIND::BOOL)
        known = param == CGA_BOOL_MAC_BY_FROM_AY || param == CGA_BOOL_MAC_AY_FROM_SCANIN ||
                param == CGA_BOOL_MAC_COEF_B_SIGNED || param == CGA_BOOL_MAC_COEF_A_SIGNED;
    else if (kind == CGA_PARAM_KIND::INT)
        known = std::find(std::begin(CGA_INT_MAC_COEF_A), std::end(CGA_INT_MAC_COEF_A), param) != std::end(CGA_INT_MAC_COEF_A) ||
                std::find(std::begin(CGA_INT_MAC_COEF_B), std::end(CGA_INT_MAC_COEF_B), param) != std::end(CGA_INT_MAC_COEF_B);
    else if (kind == CGA_PARAM_KIND::ENUM)
        known = param == CGA_ENUM_OPERAND_SOURCE_MAX;
    if (known) *value = 0;
    return known;
}

// The pre-adder combines Z with Y, and Z has no signedness of its own: AZ follows AY and BZ
// follows BY. cdb_mac_function() keeps the same rule when it fills the operands.
DB_INPUT_PORT_TYPE cdb_mac_signedness_port(DB_INPUT_PORT_TYPE port)
{
    if (port == DB_IPORT_MAC_AZ) return DB_IPORT_MAC_AY;
    if (port == DB_IPORT_MAC_BZ) return DB_IPORT_MAC_BY;
    return port;
}

// Data ports are those whose width depends on the mode or on use. For any other port the width
// functions return the atom's own port width, so a port missing from this list would skip the mode
// limits.
bool cdb_mac_is_data_port(DB_INPUT_PORT_TYPE port)
{
    switch (port) {
    case DB_IPORT_MAC_AX:
    case DB_IPORT_MAC_AY:
    case DB_IPORT_MAC_AZ:
    case DB_IPORT_MAC_COEFSELA:
    case DB_IPORT_MAC_BX:
    case DB_IPORT_MAC_BY:
    case DB_IPORT_MAC_BZ:
    case DB_IPORT_MAC_COEFSELB:
    case DB_IPORT_MAC_CX:
    case DB_IPORT_MAC_CY:
    case DB_IPORT_MAC_DX:
    case DB_IPORT_MAC_DY:
    case DB_IPORT_SCANIN: return true;
    default: return false;
    }
}

bool cdb_mac_is_data_port(DB_OUTPUT_PORT_TYPE port)
{
    switch (port) {
    case DB_OPORT_MAC_RESULTA:
    case DB_OPORT_MAC_RESULTB:
    case DB_OPORT_SCANOUT:
    case DB_OPORT_MAC_OBS_AX:
    case DB_OPORT_MAC_OBS_AY:
    case DB_OPORT_MAC_OBS_AZ:
    case DB_OPORT_MAC_OBS_COEFSELA:
    case DB_OPORT_MAC_OBS_BX:
    case DB_OPORT_MAC_OBS_BY:
    case DB_OPORT_MAC_OBS_BZ:
    case DB_OPORT_MAC_OBS_COEFSELB: return true;
    default: return false;
    }
}

uint16_t cdb_mac_natural_width(const CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode, DB_INPUT_PORT_TYPE port)
{
    // `mac` is needed only for ports outside the data list; for a data port it may be null.
    if (!cdb_mac_is_data_port(port)) return mac ? mac->get_input_port_width(port) : 0;
    return natural_of(mode, port);
}

uint16_t cdb_mac_natural_width(const CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode, DB_OUTPUT_PORT_TYPE port)
{
    if (!cdb_mac_is_data_port(port)) return mac ? mac->get_output_port_width(port) : 0;
    if (mode == CDB_MAC_MODE_FLOATING_POINT) return 0;
    switch (port) {
    // In the modes other than M27X27, 37 is the full product of an 18-bit X and a 19-bit Y. M27X27
    // has a single result, so RESULTB gets 0.
    case DB_OPORT_MAC_RESULTA: return mode == CDB_MAC_MODE_M27X27 ? 64 : 37;
    case DB_OPORT_MAC_RESULTB: return mode == CDB_MAC_MODE_M27X27 ? 0 : 37;
    case DB_OPORT_SCANOUT: return natural_of(mode, DB_IPORT_SCANIN);
    // Only the observation outputs are left, as other ports were turned away above. Each takes the
    // width of the input port a fixed offset below it, so OBS_AX has the width of AX. The two
    // enumerations must keep that distance.
    default: return natural_of(mode, static_cast<uint16_t>(port - DB_MAC_OBSERVABLE_OFFSET));
    }
}

uint16_t cdb_mac_input_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port)
{
    if (!mac) return 0;
    if (!mac->is_mac() || !cdb_mac_is_data_port(port)) return mac->get_input_port_width(port);
    // A stored width wins over the connections, even when it is 0.
    if (is_stored(mac, CGA_PARAM_KIND::UINT, cga_mac_input_width(port)))
        return static_cast<uint16_t>(stored(mac, CGA_PARAM_KIND::UINT, cga_mac_input_width(port), 0));
    // Without a stored width, the highest connected term decides and gaps count: terms 0, 1 and 5
    // give 6. Counting k down to 1 and reading k - 1 keeps the unsigned counter from wrapping.
    for (uint16_t k = mac->get_input_port_width(port); k > 0; --k) {
        const CDB_ATOM_ITERM* t = mac->get_input_term_by_type(port, k - 1);
        if (t && t->is_connected()) return k;
    }
    return 0;
}

// The same rule as for inputs, except that an output term counts when cdb_is_connected() finds a
// connection for it.
uint16_t cdb_mac_output_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port)
{
    if (!mac) return 0;
    if (!mac->is_mac() || !cdb_mac_is_data_port(port)) return mac->get_output_port_width(port);
    if (is_stored(mac, CGA_PARAM_KIND::UINT, cga_mac_output_width(port)))
        return static_cast<uint16_t>(stored(mac, CGA_PARAM_KIND::UINT, cga_mac_output_width(port), 0));
    for (uint16_t k = mac->get_output_port_width(port); k > 0; --k)
        if (cdb_is_connected(mac->get_output_term_by_type(port, k - 1), CDB_TRAVERSE::FLATTEN)) return k;
    return 0;
}

bool cdb_mac_second_multiplier_used(const CDB_ATOM_NODE* mac)
{
    if (!mac || !mac->is_mac()) return false;
    for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_BX, DB_IPORT_MAC_BY, DB_IPORT_MAC_BZ, DB_IPORT_MAC_COEFSELB})
        if (cdb_mac_input_width(mac, p) > 0) return true;
    // The BY-from-AY flag has to be asked for separately, because a second multiplier fed that way
    // may have nothing connected to BY.
    return cdb_mac_output_width(mac, DB_OPORT_MAC_RESULTB) > 0 ||
           stored(mac, CGA_PARAM_KIND::BOOL, CGA_BOOL_MAC_BY_FROM_AY, 0) != 0;
}

// Fills `f` for cdb_mac_evaluate(), or returns false at the first thing the model does not cover,
// with the reason in `why`. After a false return `f` is only partly filled and must not be
// evaluated.
bool cdb_mac_function(const CDB_ATOM_NODE* mac, CDB_MAC_FUNCTION& f, std::string& why)
{
    f = CDB_MAC_FUNCTION();
    if (!mac || !mac->is_mac()) {
        why = "not a multiply block";
        return false;
    }
    f.mode = cdb_mac_stored_mode(mac);
    if (f.mode == CDB_MAC_MODE_FLOATING_POINT) {
        why = "floating-point blocks are not modelled";
        return false;
    }
    if (f.mode != CDB_MAC_MODE_M18X18_FULL && f.mode != CDB_MAC_MODE_M27X27) {
        why = "mode " + std::to_string(f.mode) + " is not modelled";
        return false;
    }
    // cdb_mac_evaluate() computes each product from its own operands alone, so an active chain or
    // control input would change the result unnoticed. Such blocks are refused here.
    if (port_is_driven(mac, DB_IPORT_MAC_CHAININ) || port_has_fanout(mac, DB_OPORT_MAC_CHAINOUT)) {
        why = "chain-in and chain-out are not modelled";
        return false;
    }
    for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_NEGATE, DB_IPORT_MAC_ACCUMULATE, DB_IPORT_MAC_LOADCONST, DB_IPORT_MAC_SUB})
        if (port_is_driven(mac, p)) {
            why = "the negate, accumulate, load-constant and subtract controls are not modelled";
            return false;
        }
    const int64_t type = stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLK_PARAM_TYPE, CDB_MAC_CLK_PARAM_CLOCK);
    // stage_of() treats any type other than CLOCK as the enable form, so an unknown type has to be
    // stopped before the first stage is read.
    if (type != CDB_MAC_CLK_PARAM_CLOCK && type != CDB_MAC_CLK_PARAM_ENABLE) {
        why = "clock parameter type " + std::to_string(type) + " is unknown";
        return false;
    }
    const int64_t clear = stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_CLEAR_TYPE, CDB_MAC_CLEAR_NONE);
    if (clear < CDB_MAC_CLEAR_NONE || clear > CDB_MAC_CLEAR_SYNC) {
        why = "clear type " + std::to_string(clear) + " is unknown";
        return false;
    }
    f.clear = static_cast<CDB_MAC_CLEAR_TYPE>(clear);
    const bool second = cdb_mac_second_multiplier_used(mac);
    if (second && f.mode == CDB_MAC_MODE_M27X27) {
        why = "mode 9 has one multiplier, but the second one's ports are in use";
        return false;
    }
    f.multipliers = second ? 2 : 1;

    // The first multiplier must be complete before the second, which may copy its Y operand.
    for (int m = 0; m < f.multipliers; ++m) {
        CDB_MAC_MULTIPLIER& u = f.mult[m];
        u.input[CDB_MAC_X] = m ? DB_IPORT_MAC_BX : DB_IPORT_MAC_AX;
        u.input[CDB_MAC_Y] = m ? DB_IPORT_MAC_BY : DB_IPORT_MAC_AY;
        u.input[CDB_MAC_Z] = m ? DB_IPORT_MAC_BZ : DB_IPORT_MAC_AZ;
        u.input[CDB_MAC_SEL] = m ? DB_IPORT_MAC_COEFSELB : DB_IPORT_MAC_COEFSELA;
        u.result = m ? DB_OPORT_MAC_RESULTB : DB_OPORT_MAC_RESULTA;
        // Each multiplier has two consecutive source parameters, X then Y: offsets 0 and 1 for the
        // first, 2 and 3 for the second.
        const int64_t xs = stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_OPERAND_SOURCE + 2 * m, CDB_MAC_OP_SRC_INPUT);
        const int64_t ys = stored(mac, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_OPERAND_SOURCE + 2 * m + 1, CDB_MAC_OP_SRC_INPUT);
        if ((xs != CDB_MAC_OP_SRC_INPUT && xs != CDB_MAC_OP_SRC_COEF) ||
            (ys != CDB_MAC_OP_SRC_INPUT && ys != CDB_MAC_OP_SRC_PREADDER)) {
            why = "operand sources " + std::to_string(xs) + " and " + std::to_string(ys) + " of multiplier " +
                  std::to_string(m) + " are not modelled";
            return false;
        }
        u.coefficient = xs == CDB_MAC_OP_SRC_COEF;
        u.preadder = ys == CDB_MAC_OP_SRC_PREADDER;
        u.subtract = stored(mac, CGA_PARAM_KIND::BOOL, CGA_BOOL_MAC_PREADDER_SUBTRACT + m, 0) != 0;
        for (int o = 0; o < CDB_MAC_NUM_OPERANDS; ++o) {
            CDB_MAC_OPERAND& op = u.operand[o];
            op.port = u.input[o];
            // The stage is that of the multiplier's own port, even when the data comes from SCANIN
            // or from the first multiplier.
            if (!input_stage(mac, static_cast<int>(type), u.input[o], op.stage, why)) return false;
            if (o == CDB_MAC_Y && m == 0 && stored(mac, CGA_PARAM_KIND::BOOL, CGA_BOOL_MAC_AY_FROM_SCANIN, 0) != 0)
                op.port = DB_IPORT_SCANIN;
            if (o == CDB_MAC_Y && m == 1 && stored(mac, CGA_PARAM_KIND::BOOL, CGA_BOOL_MAC_BY_FROM_AY, 0) != 0) {
                u.y_from_first = true;
                // Port and width come from the first multiplier, so if that one reads SCANIN, this
                // one does too. Signedness stays BY's own. The width check can be skipped because
                // the first multiplier already passed it for the same port and mode.
                op.port = f.mult[0].operand[CDB_MAC_Y].port;
                op.width = f.mult[0].operand[CDB_MAC_Y].width;
                op.is_signed = stored(mac, CGA_PARAM_KIND::BOOL, cga_mac_input_signed(DB_IPORT_MAC_BY), 0) != 0;
                continue;
            }
            op.width = cdb_mac_input_width(mac, op.port);
            // Z copies the signedness of Y, so Y must have the lower operand index and be filled
            // earlier in this loop.
            op.is_signed = o == CDB_MAC_Z ? u.operand[CDB_MAC_Y].is_signed
                                          : stored(mac, CGA_PARAM_KIND::BOOL, cga_mac_input_signed(op.port), 0) != 0;
            // Z counts only with the pre-adder, the select only with coefficients, and X only
            // without them. An operand that is not read may have any width.
            if ((o == CDB_MAC_Z && !u.preadder) || (o == CDB_MAC_SEL && !u.coefficient) || (o == CDB_MAC_X && u.coefficient))
                continue; // not read
            const uint16_t natural = natural_of(f.mode, op.port);
            // For example, a 20-bit AX in M18X18_FULL is refused, as the limit there is 18.
            if (op.width > natural) {
                why = "input " + std::to_string(op.port) + " is " + std::to_string(op.width) + " bits wide; mode " +
                      std::to_string(f.mode) + " takes at most " + std::to_string(natural);
                return false;
            }
        }
        if (u.coefficient) {
            const CGA_INT_DATA_ENUM* table = m ? CGA_INT_MAC_COEF_B : CGA_INT_MAC_COEF_A;
            // Eight entries match the 3-bit select port, whose width was checked above. An unset
            // coefficient is 0.
            for (int i = 0; i < 8; ++i) u.coef[i] = stored(mac, CGA_PARAM_KIND::INT, table[i], 0);
            u.coef_signed =
                stored(mac, CGA_PARAM_KIND::BOOL, m ? CGA_BOOL_MAC_COEF_B_SIGNED : CGA_BOOL_MAC_COEF_A_SIGNED, 0) != 0;
            // A coefficient stands in for X and so has X's full width in this mode: 18 or 27 bits.
            u.coef_width = natural_of(f.mode, u.input[CDB_MAC_X]);
        }
    }
    // Pipeline stages are read from AY's parameters alone and stand for the whole block.
    // Unregistered ones are dropped, so a position in `pipeline` is not the stage number.
    for (unsigned s = 1; s <= CDB_MAC_PIPELINE_STAGES; ++s) {
        CDB_MAC_STAGE st;
        if (!stage_of(mac, static_cast<int>(type), cga_mac_input_clock(DB_IPORT_MAC_AY, s),
                      cga_mac_input_enable(DB_IPORT_MAC_AY, s), st, why))
            return false;
        if (st.registered()) f.pipeline.push_back(st);
    }
    // The output register is likewise taken from RESULTA and serves both results.
    return stage_of(mac, static_cast<int>(type), cga_mac_output_clock(DB_OPORT_MAC_RESULTA),
                    cga_mac_output_enable(DB_OPORT_MAC_RESULTA), f.output, why);
}

// Bits above `width` are ignored. The bits 101 with width 3 give 5 unsigned and -3 signed, where
// the sign bit is copied upward.
int64_t cdb_mac_operand_value(uint64_t bits, uint32_t width, bool is_signed)
{
    // Widths 0 and 64 are handled apart because the shifts below would be by -1 or by 64, which
    // C++ leaves undefined.
    if (width == 0) return 0;
    if (width >= 64) return static_cast<int64_t>(bits);
    const uint64_t mask = (uint64_t(1) << width) - 1;
    bits &= mask;
    if (is_signed && ((bits >> (width - 1)) & 1u)) bits |= ~mask;
    return static_cast<int64_t>(bits);
}

// Computes the products only; the register stages in `f` are not applied. Values are read from
// bits[m][o] even when y_from_first is set, so the caller must put the first multiplier's Y bits
// into the second row as well. A negative product comes back as its 64-bit two's complement.
CDB_MAC_OUTPUTS cdb_mac_evaluate(const CDB_MAC_FUNCTION& f, const uint64_t bits[2][CDB_MAC_NUM_OPERANDS])
{
    CDB_MAC_OUTPUTS out;
    for (int m = 0; m < f.multipliers && m < 2; ++m) {
        const CDB_MAC_MULTIPLIER& u = f.mult[m];
        auto value = [&](int o) {
            return cdb_mac_operand_value(bits[m][o], u.operand[o].width, u.operand[o].is_signed);
        };
        // Y is kept apart from the pre-adder's result because scanout passes on Y itself. With Y =
        // 5 and Z = 3 the multiplier gets 8, or 2 when subtracting, while scanout stays 5.
        const int64_t y = value(CDB_MAC_Y);
        int64_t yy = y;
        if (u.preadder) yy = u.subtract ? y - value(CDB_MAC_Z) : y + value(CDB_MAC_Z);
        int64_t x;
        if (u.coefficient) {
            const uint32_t w = std::min(u.operand[CDB_MAC_SEL].width, CDB_MAC_COEF_SELECT_BITS);
            // A select of width 0 gives mask 0 and so coefficient 0; width 2 gives mask 3 and
            // reaches the first four.
            const uint64_t sel = bits[m][CDB_MAC_SEL] & ((uint64_t(1) << w) - 1);
            // The stored number is cut to coef_width and read with its own signedness: 0x3FFFF in
            // 18 signed bits is -1.
            x = cdb_mac_operand_value(static_cast<uint64_t>(u.coef[sel]), u.coef_width, u.coef_signed);
        } else {
            x = value(CDB_MAC_X);
        }
        // At most 27 by 28 bits: the product fits a 64-bit number.
        out.result[m] = static_cast<uint64_t>(x * yy);
        // Only the last multiplier in use drives scanout, so with two it is the second one's Y.
        if (m == f.multipliers - 1) out.scanout = static_cast<uint64_t>(y);
    }
    return out;
}

} // namespace HOST
