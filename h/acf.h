#pragma once
// Project assignment variables: their numbers, value types and section
// types, and the assignment manager's small query interface.
//
// The numbers are the host's codes that the libraries pass; the names are
// the assignment names a design file uses. The one table that binds them
// lives in host/cfg (cfg_acf_table.cpp).
#include <cstdint>
#include <string>
#include "host_api.h"

enum ACF_VALUE_TYPE_ENUM : int {
    ACF_VALUE_TYPE_NONE = 0,
    ACF_VALUE_TYPE_BOOLEAN = 1,
    ACF_VALUE_TYPE_STRING = 2,
    ACF_VALUE_TYPE_TIME = 3,     // text with a unit ("500 ps", "1.2ns"); read as picoseconds
    ACF_VALUE_TYPE_INTEGER = 4,  // signed 32-bit
    ACF_VALUE_TYPE_DOUBLE = 5,
    ACF_VALUE_TYPE_ENUMERATION = 6, // signed 16-bit number
};

enum ACF_VARIABLE_TYPE_ENUM : int {
    ACF_VARIABLE_NONE = 0,
    ENABLE_DESIGN_RULE_CHECKER = 185,
    DEVICE_FAMILY = 379,
    ENABLE_IOPLL_LEGALITY_CHECK = 619,
    ENABLE_FORMAL_VERIFICATION = 628,
    ALLOW_PHYSICAL_SYNTHESIS_POST_ROUTE = 685,
    PHYSICAL_SYNTHESIS_POST_ROUTE = 686,
    OPTIMIZE_HOLD_TIMING = 803,          // enumeration; 3 means off
    OPTIMIZE_MULTI_CORNER_TIMING = 804,
    DISABLE_DSP_BLOCK_MERGE = 818,
    FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER = 836,
    PLEXA_REGISTER_DELAY_CHAIN = 837,
    FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER = 838,
    PERIPHERY_CORE_TRANSFER_SLACK_ESTIMATION = 839,
    UIB_ESRAM_CORE_PERIPHERY_TRANSFER = 840,
    MAX_WIRES_FOR_PERIPHERY_CORE_TRANSFER = 841,
    LOCKED_WIRES_FOR_PERIPHERY_CORE_TRANSFER = 842,
    MIN_WIRES_FOR_PERIPHERY_CORE_TRANSFER = 843,
    MAX_DELAY_FOR_PERIPHERY_CORE_TRANSFER = 844,
    MIN_DELAY_FOR_PERIPHERY_CORE_TRANSFER = 845,
    MAX_WIRES_FOR_CORE_PERIPHERY_TRANSFER = 846,
    LCELL_PERIPHERY_ROUTER = 847,
    LOCKED_WIRES_FOR_CORE_PERIPHERY_TRANSFER = 848,
    MIN_WIRES_FOR_CORE_PERIPHERY_TRANSFER = 849,
    MAX_DELAY_FOR_CORE_PERIPHERY_TRANSFER = 850,
    MIN_DELAY_FOR_CORE_PERIPHERY_TRANSFER = 851,
    AUTO_DELAY_CHAINS = 907,
    AUTO_DELAY_CHAINS_FOR_HIGH_FANOUT_INPUT_PINS = 908, // enumeration; 2 on, 3 off
    MEMORY_INTERFACE_DELAY_CHAIN_CONFIG = 1035,         // enumeration; 279 is the default
    IO_INPUT_DELAY_CHAIN = 1139,
    IO_OUTPUT_DELAY_CHAIN = 1140,
    IO_OE_DELAY_CHAIN = 1141,
    ALLOW_FAST_PRESERVE_ON_ANY_FAMILY = 1164,
    PHYSICAL_RESYNTHESIS = 1169,
    ENABLE_INTERMEDIATE_SNAPSHOTS = 1173,
    PLEXA_REGISTER_DEPOPULATION = 1183, // enumeration; 421 forces depopulation
    PLEXA_REGISTER_LOCATION = 1185,
    PLEXA_RETIMER_LEAPFOLD_ANALYSIS = 1186,
    ATOM_BOOLEAN_SETTING = 1204,
    VSR_FILE = 1517,
    FAST_PRESERVE = 1786,
    // Codes of the stand-in's own (no number is fixed for them).
    LCELL_AS_VIO = 2001,
    NODE_LOCATION = 2002,
    DUPLICATE_LOGIC = 2003, // boolean, per instance: duplicate the atom for its fanout
    // Integer, per pin: the older IO encoding's input chains (the output
    // and output-enable chains use IO_OUTPUT_DELAY_CHAIN and IO_OE_DELAY_CHAIN).
    PAD_TO_CORE_DELAY_CHAIN_0 = 2004,
    PAD_TO_CORE_DELAY_CHAIN_1 = 2005,
    PAD_TO_INPUT_REGISTER_DELAY_CHAIN = 2006,
    PAD_TO_DDIO_REGISTER_DELAY_CHAIN = 2007,
    PARTIAL_RECONFIGURATION_PARTITION = 2008, // boolean, on a partition's box: it is reconfigured partially
    DRC_ENABLED_RULES = 2009, // text, project-wide: the design-rule checker's rules that are on (comma-separated)
    // EDA tool settings of the simulation netlists (text; TSET_TOOL reads them).
    EDA_OUTPUT_DIRECTORY = 2101,
    EDA_NETLIST_TYPE = 2102,
};

enum ACF_SECTION_TYPE_ENUM : int {
    ACF_SECTION_TYPE_DEFAULT = 12,       // the project's default (unnamed) section
    ACF_SECTION_TYPE_PROJECT_FILES = 20, // the section that holds file assignments
};

// The value type of a variable; ACF_VALUE_TYPE_NONE for a number the host
// does not know.
HOST_API ACF_VALUE_TYPE_ENUM acf_get_value_type(ACF_VARIABLE_TYPE_ENUM variable);
// The assignment name of a variable ("" when unknown), and the reverse
// (ACF_VARIABLE_NONE when unknown; names compare without case).
HOST_API const char* acf_get_variable_name(ACF_VARIABLE_TYPE_ENUM variable);
HOST_API ACF_VARIABLE_TYPE_ENUM acf_find_variable(const std::string& name);
// Whether the variable applies to a device family (a DEV_FAMILY_ENUM or base
// family code). Every known variable applies to every family of the
// stand-in; an unknown variable to none. Fault injection flips the answer.
HOST_API bool acf_variable_includes_family(ACF_VARIABLE_TYPE_ENUM variable, int family);
// The legal range of an integer variable. False (outputs untouched) when
// the variable is not an integer variable with a range.
HOST_API bool acf_get_integer_range_for_variable(ACF_VARIABLE_TYPE_ENUM variable, int family, int* min_value,
                                                  int* max_value);

// The question put to the assignment manager: one variable, project-wide.
class HOST_API ACF_MGR_INPUT_PARAMETERS {
public:
    void set_variable_type(ACF_VARIABLE_TYPE_ENUM variable) { m_variable = variable; }
    ACF_VARIABLE_TYPE_ENUM get_variable_type() const { return m_variable; }

private:
    ACF_VARIABLE_TYPE_ENUM m_variable = ACF_VARIABLE_NONE;
};

// The assignment manager of the open project.
class HOST_API ACF_MANAGER {
public:
    // The manager; it always exists in the stand-in.
    static ACF_MANAGER* get_acf_manager();
    // True while a design's assignments are loaded.
    bool is_project_open() const;
    // The project-wide value of the variable as text; "" when it has none.
    std::string get_value(const ACF_MGR_INPUT_PARAMETERS& parameters) const;
};

// Readers take the lock around manager queries; every read_lock that
// succeeded must be matched by a read_unlock (the host counts them).
class HOST_API ACF_REVISION_MANAGER {
public:
    static bool read_lock(bool wait);
    static void read_unlock();
};
