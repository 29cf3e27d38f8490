// The stand-in's multiply block: its function from the atom's parameters,
// and the product.
#include "cdb/cdb_mac_model.h"
#include "cga_interface.h"

namespace HOST {

namespace {

// Whether any term of a port is driven (ties do not count: a tied clock
// never clocks, a tied chain input carries nothing).
bool port_is_driven(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE type, uint16_t first)
{
    for (uint16_t k = first; k < mac->get_input_port_width(type); ++k) {
        const CDB_ATOM_ITERM* t = mac->get_input_term_by_type(type, k);
        if (t && t->has_source()) return true;
    }
    return false;
}

bool port_has_fanout(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE type)
{
    for (uint16_t k = 0; k < mac->get_output_port_width(type); ++k) {
        const CDB_ATOM_OTERM* t = mac->get_output_term_by_type(type, k);
        if (t && t->has_fanout()) return true;
    }
    return false;
}

// The operand as a signed 64-bit number.
int64_t operand(uint64_t bits, uint32_t width, bool is_signed)
{
    const uint64_t mask = (uint64_t(1) << width) - 1;
    bits &= mask;
    if (is_signed && ((bits >> (width - 1)) & 1u)) bits |= ~mask;
    return static_cast<int64_t>(bits);
}

} // namespace

bool cdb_mac_function(const CDB_ATOM_NODE* mac, CDB_MAC_FUNCTION& f, std::string& why)
{
    f = CDB_MAC_FUNCTION();
    if (!mac || !mac->is_mac()) {
        why = "not a multiply block";
        return false;
    }
    const CGA_INTERFACE* cga = cga_current_interface();
    cga->get_uint_data(mac, CGA_UINT_MAC_A_WIDTH, &f.a_width);
    cga->get_uint_data(mac, CGA_UINT_MAC_B_WIDTH, &f.b_width);
    cga->get_uint_data(mac, CGA_UINT_MAC_Y_WIDTH, &f.y_width);
    cga->get_bool_data(mac, CGA_BOOL_MAC_A_SIGNED, &f.a_signed);
    cga->get_bool_data(mac, CGA_BOOL_MAC_B_SIGNED, &f.b_signed);
    if (f.a_width < 1 || f.a_width > CDB_MAC_OPERAND_BITS || f.b_width < 1 || f.b_width > CDB_MAC_OPERAND_BITS ||
        f.y_width < 1 || f.y_width > CDB_MAC_RESULT_BITS) {
        why = "widths " + std::to_string(f.a_width) + "x" + std::to_string(f.b_width) + "->" +
              std::to_string(f.y_width) + " do not fit an 18x18 multiplier";
        return false;
    }
    if (port_is_driven(mac, DB_IPORT_CLK, 1)) {
        why = "clocks 1 and 2 are not modelled";
        return false;
    }
    if (port_is_driven(mac, DB_IPORT_ENA, 1) || port_is_driven(mac, DB_IPORT_ACLR, 1)) {
        why = "enables 1 and 2 and clear 1 are not modelled";
        return false;
    }
    if (port_is_driven(mac, DB_IPORT_MAC_CHAININ, 0) || port_is_driven(mac, DB_IPORT_SCANIN, 0) ||
        port_has_fanout(mac, DB_OPORT_MAC_CHAINOUT) || port_has_fanout(mac, DB_OPORT_SCANOUT)) {
        why = "chain and scan ports are not modelled";
        return false;
    }
    f.registered = port_is_driven(mac, DB_IPORT_CLK, 0);
    return true;
}

uint64_t cdb_mac_result(const CDB_MAC_FUNCTION& f, uint64_t a, uint64_t b)
{
    // 18x18 bits give at most 36 bits: the product fits a 64-bit number.
    const int64_t product = operand(a, f.a_width, f.a_signed) * operand(b, f.b_width, f.b_signed);
    return static_cast<uint64_t>(product) & ((uint64_t(1) << CDB_MAC_RESULT_BITS) - 1);
}

} // namespace HOST
