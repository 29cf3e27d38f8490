#pragma once
// The host's multiply-block utility: the one way the flow reads and writes
// what a MAC atom is (its mode, widths, signedness, register clocks and
// enables, pre-adder, coefficients and operand sources). Every answer comes
// from the atom's parameters and connections as the stand-in's block model
// defines them (host/cdb/cdb_mac_model.h), so the netlist simulator computes
// what these answers say.
//
// Terms: multiplier 0 is the block's first (A: ports 408, 409, 3043, 3045,
// result 363), multiplier 1 its second (B: 410, 411, 3364, 3048, result
// 364). Stage 0 of an input is its input register; stages 1.. are the
// block's pipeline stages, one per block whatever port is asked; the output
// register is one per block too.
//
// Setters answer false (and change nothing) for an atom that is not a
// multiply block or may not change; each is journaled as
// "CUT_MAC_UNIFIED_UTIL::<setter>(atom id, ...)".
#include <array>
#include <cstdint>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class HOST_API CUT_MAC_UNIFIED_UTIL {
public:
    CUT_MAC_UNIFIED_UTIL() = default;
    virtual ~CUT_MAC_UNIFIED_UTIL() = default;
    CUT_MAC_UNIFIED_UTIL(const CUT_MAC_UNIFIED_UTIL&) = delete;
    CUT_MAC_UNIFIED_UTIL& operator=(const CUT_MAC_UNIFIED_UTIL&) = delete;

    // Mode and size.
    CDB_MAC_MODE_ENUM get_basic_mode(const CDB_ATOM_NODE* mac) const;
    bool set_basic_mode(CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode);
    // Multipliers in use: 1 in mode 9; in the other modes 2 when the second
    // multiplier has a width on any of its ports or takes its y from the
    // first, else 1.
    int get_num_of_mult_elements(const CDB_ATOM_NODE* mac) const;
    // Whether the block adds into a chain (chain-in or chain-out used), or
    // accumulates (its accumulate or load-constant control used).
    bool can_have_chainout_adder(const CDB_ATOM_NODE* mac) const;
    bool can_have_chainout_accum(const CDB_ATOM_NODE* mac) const;
    // The share of one DSP site the block needs: 0.5 for one multiplier in
    // mode 2, else 1.0.
    double get_usage_estimation(const CDB_ATOM_NODE* mac) const;

    // Widths. A data port's width is stored, else taken from its highest
    // connected (output: used) term; a control port's is its term count.
    // The natural width is what the port carries in the block's mode.
    uint16_t get_input_port_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const;
    bool set_input_port_width(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, uint16_t width);
    uint16_t get_input_port_natural_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const;
    uint16_t get_output_port_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const;
    bool set_output_port_width(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, uint16_t width);
    uint16_t get_output_port_natural_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const;

    // A pre-adder input (3043, 3364) is read with its multiplier's y
    // signedness and has no setting of its own.
    bool is_signed_input_port(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port) const;
    bool set_signed_input_port(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, bool is_signed);

    // Register clocks and enables. Whether the block's stages are named by
    // clock or by enable (CDB_MAC_CLK_PARAM_TYPE).
    int get_mac_clk_param_type(const CDB_ATOM_NODE* mac) const;
    bool set_mac_clk_param_type(CDB_ATOM_NODE* mac, int type);
    CDB_MAC_CLK_ENUM get_input_port_clock(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, unsigned short stage = 0) const;
    bool set_input_port_clock(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, int clock, unsigned short stage = 0);
    CDB_MAC_CLK_ENUM get_output_port_clock(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port) const;
    bool set_output_port_clock(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, int clock);
    // `gate`, when given, receives the enable term the stage reads (null
    // when it reads none).
    CDB_MAC_CLKEN_ENUM get_input_port_clock_enable(const CDB_ATOM_NODE* mac, CDB_ATOM_ITERM** gate,
                                                   DB_INPUT_PORT_TYPE port, unsigned short stage) const;
    bool set_input_port_clock_enable(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, int enable, unsigned short stage);
    CDB_MAC_CLKEN_ENUM get_output_port_clock_enable(const CDB_ATOM_NODE* mac, CDB_ATOM_ITERM** gate,
                                                    DB_OUTPUT_PORT_TYPE port) const;
    bool set_output_port_clock_enable(CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port, int enable);

    // Operand features of a multiplier.
    bool is_preadder_used(const CDB_ATOM_NODE* mac, int mult = 0) const;
    bool is_coefficient_used(const CDB_ATOM_NODE* mac, int mult = 0) const;
    bool is_preadder_subtract(const CDB_ATOM_NODE* mac, int mult) const;
    bool set_preadder_subtract(CDB_ATOM_NODE* mac, int mult, bool subtract);
    // The sources of x (INPUT or COEF) and of y (INPUT or PREADDER).
    std::array<CDB_MAC_OP_SRC_ENUM, 2> get_operand_sources(const CDB_ATOM_NODE* mac, int mult) const;
    bool set_operand_sources(CDB_ATOM_NODE* mac, int mult, const std::array<CDB_MAC_OP_SRC_ENUM, 2>& sources);
    CDB_MAC_CLEAR_TYPE get_clear_type(const CDB_ATOM_NODE* mac) const;
    bool set_clear_type(CDB_ATOM_NODE* mac, CDB_MAC_CLEAR_TYPE type);

    // The observable output that carries a data input after register stage
    // `stage`, or CDB_NO_PORT: the block observes its input registers
    // (stage 0) of the two multipliers' data inputs.
    DB_OUTPUT_PORT_TYPE get_observable_port_type(DB_INPUT_PORT_TYPE port, unsigned short stage) const;
};

// Makes sure a multiply block has the observable output terms of its data
// inputs: for each input that has an observable output, terms 0..width-1
// of that output exist (the ones missing are made, without fanout). Answers
// how many were made; 0 for an atom that is not a multiply block or may not
// change. Journaled as "cut_add_observable_oterms(atom id, made)".
HOST_API int cut_add_observable_oterms(CDB_ATOM_NODE* mac);
