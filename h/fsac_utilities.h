#pragma once
// The utilities installed into the host at start-up, and the bases of the
// ones a library implements. Each is an interface object (fmain_env.h):
// it counts as live until deleted, and a slot that still names it is
// cleared when it goes.
//
// The stand-in does not model what the host's own utilities do during its
// stages; each keeps what it was built with and records its calls, which
// is enough for the flow's start-up and shutdown to be checked for real.
#include <memory>
#include <string>
#include <utility>
#include "cdb_atom_types.h"
#include "dev_enums.h"
#include "fitcc_rdb_table.h"
#include "fmain_env.h"
#include "fsac_register_packer.h"
#include "host_api.h"

class CDB_ATOM_NODE;
class FITCC_DESIGN;
class FITCC_ENV;

// Duplicates atoms for the user's logic-duplication assignments. Released
// (not deleted) by its owner: release() destroys it.
class HOST_API FITCC_ATOM_DUP_UTILITY : public FMAIN_INTERFACE_OBJECT {
public:
    virtual void release();

protected:
    explicit FITCC_ATOM_DUP_UTILITY(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
    ~FITCC_ATOM_DUP_UTILITY() override;
};

class HOST_API FSAC_ATOM_DUP_UTILITY : public FITCC_ATOM_DUP_UTILITY {
public:
    FSAC_ATOM_DUP_UTILITY();
};

// The installed host utilities made with the environment.
class HOST_API FSAC_ENV_UTILITY : public FMAIN_INTERFACE_OBJECT {
public:
    FITCC_ENV* get_env() const { return m_env; }

protected:
    FSAC_ENV_UTILITY(std::string kind, FITCC_ENV* env);

private:
    FITCC_ENV* m_env;
};

class HOST_API FSAC_LUT_RAM_CONVERSION_UTIL : public FSAC_ENV_UTILITY {
public:
    explicit FSAC_LUT_RAM_CONVERSION_UTIL(FITCC_ENV* env);
    // The LUTRAM rules checked before fitting, on the live environment's
    // netlist: a LUTRAM that can be written (its write enable is not tied
    // off) needs a driven write clock, and every LUTRAM must fit the
    // LUTRAM sites of the part's MLAB columns (the part has some, and the
    // contents are no deeper than a site's 32 words). Journaled; fails by fault injection
    // under "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks".
    static bool perform_prefit_lutram_netlist_checks();
};

// The delay-chain utility of a family: the limits and the current
// settings of IO and PLL delay chains (chain codes as in
// h/cut_delay_chain_util.h). An IO chain's setting is a uint parameter of
// the pin's pad atom; the PLL chains 414 to 418 ("fake" uint codes) are
// time parameters of the PLL atom, a setting times the chain's step.
class HOST_API FSAC_DELAY_CHAIN_UTIL_BODY : public FMAIN_INTERFACE_OBJECT {
public:
    explicit FSAC_DELAY_CHAIN_UTIL_BODY(DEV_FAMILY_ENUM family);
    DEV_FAMILY_ENUM get_family() const { return m_family; }

    // The largest legal setting of a chain; 0 for a chain the family's
    // cells do not have.
    uint32_t get_max_delay_chain_setting(CGA_UINT_DATA_ENUM chain) const;
    // The chain's setting on an atom (0 when it has none) and its write
    // (false for a null atom or one that may not change).
    uint32_t get_delay_chain_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    bool set_delay_chain_setting(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, uint32_t setting) const;
    // Whether the pin carries a user assignment of the chain (its option
    // holder is the pad's pin port, DB_OPORT_PADIO).
    bool has_user_option(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    // Memory-interface data pins. The stand-in's IO cells have no DQ mode,
    // so no pin is one.
    bool is_dq(const CDB_ATOM_NODE* atom) const;

    // The PLL chains kept as time parameters.
    static bool is_fake_pll_enum(CGA_UINT_DATA_ENUM chain);
    static CGA_TIME_DATA_ENUM convert_fake_uint_enum_to_time_enum(CGA_UINT_DATA_ENUM chain);
    bool set_delay_chain_time_value_on_atom(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param, uint32_t setting) const;
    uint32_t get_delay_chain_setting_for_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM param) const;

    // The atom that carries an IO chain's setting for an atom of the pin's
    // IO cell: the pad itself, the pad an input buffer reads, or the pad an
    // output buffer drives; null for any other atom or a PLL chain.
    CDB_ATOM_NODE* get_atom_with_delay_chain_property(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    // The device timing model's names of a chain and of a setting. The
    // stand-in's model uses the atom parameter's codes and settings, so
    // both are the identity.
    static uint32_t translate_delay_chain_from_cga_to_dtm(CGA_UINT_DATA_ENUM chain) { return chain; }
    static uint32_t translate_delay_value(CGA_UINT_DATA_ENUM /*chain*/, uint32_t setting) { return setting; }

private:
    DEV_FAMILY_ENUM m_family;
};

class HOST_API FSAC_RAM_PACKING_CHECK_BODY : public FSAC_ENV_UTILITY {
public:
    explicit FSAC_RAM_PACKING_CHECK_BODY(FITCC_ENV* env);
};

class HOST_API FSAC_KF_MERGE_RAM_OP_BODY : public FSAC_ENV_UTILITY {
public:
    FSAC_KF_MERGE_RAM_OP_BODY(FITCC_ENV* env, bool enabled);
    bool is_enabled() const { return m_enabled; }

private:
    bool m_enabled;
};

class HOST_API FSAC_CLKBUF_FIX_ATOM_NETLIST : public FSAC_ENV_UTILITY {
public:
    explicit FSAC_CLKBUF_FIX_ATOM_NETLIST(FITCC_ENV* env);
};

class HOST_API FSAC_GND_LCELL_MANAGER : public FSAC_ENV_UTILITY {
public:
    explicit FSAC_GND_LCELL_MANAGER(FITCC_ENV* env);
};

class HOST_API FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY : public FSAC_ENV_UTILITY {
public:
    explicit FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(FITCC_ENV* env);
};

// The clock-gate fanout rewirer the host calls during its stages; a
// library derives its own. After its placer has placed the core, the host
// records the position of every placed core atom, asks for the rewiring
// and then has the positions forgotten (TRZ_FACADE::run_placer). The
// defaults do nothing and rewire nothing.
class HOST_API FMAIN_CLKGATE_FANOUT_REWIRER : public FMAIN_INTERFACE_OBJECT {
public:
    // True when at least one clock input was moved to another gate.
    virtual bool work() { return false; }
    // Records (or overwrites) where atom `atom_id` is placed, as grid x, y.
    virtual void set_atom_location(int atom_id, int x, int y)
    {
        (void)atom_id;
        (void)x;
        (void)y;
    }
    virtual void free_all_atom_locations() {}

protected:
    explicit FMAIN_CLKGATE_FANOUT_REWIRER(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
};

// The LUTRAM utility: one per process, kept by the host in its registry
// slot. Modes are the host's: 0 full opportunistic output-register
// packing, 6 the default.
class HOST_API FITCC_LUT_RAM_UTILITY : public FMAIN_INTERFACE_OBJECT {
public:
    // Creates the utility and installs it; a second creation while one
    // lives is an internal error.
    static FITCC_LUT_RAM_UTILITY* create_utility(int mode);
    static FITCC_LUT_RAM_UTILITY* get_utility();
    // Deletes the installed utility (nothing when none).
    static void destroy_utility();
    int get_mode() const { return m_mode; }
    void flush_reports();

private:
    explicit FITCC_LUT_RAM_UTILITY(int mode);
    int m_mode;
};

// The RAM enable conversion. The block RAMs of the vintrel families (15
// and 50) run a port's clock only while the port is in use: where a RAM's
// write and read enables are both driven by logic, the conversion gates
// the RAM's clock enables with them.
//   one clock, clock enable driven:  ena[0] = (we | re) & ena[0]   (dual gate)
//   one clock, clock enable high:    ena[0] = we | re              (OR gate)
//   own read clock, per port p:      ena[p] = en_p & ena[p]        (AND gate)
//                                    (en_p itself when ena[p] is high)
// Each RAM keeps its function. The gates are asked of the installed
// library object through the factory operations below; the host wires
// them. The gates take their inputs inverted (the library's masks are
// written for active-low inputs), so the conversion inverts each input it
// connects. A converted RAM carries the metadata "RAM_ENABLE_CONVERSION" =
// "DONE" and is not converted again.
//
// A library derives its own and installs it (install_utility); the host
// keeps it in its registry slot. Journal: "FSAC_RAM_ENABLE_CONVERSION_UTIL::
// perform_ram_enable_conversion(RESULT)" with one line per converted port
// ("FSAC_RAM_ENABLE_CONVERSION_UTIL::do_dual_conversion(id, port)", ...).
class HOST_API FSAC_RAM_ENABLE_CONVERSION_UTIL : public FMAIN_INTERFACE_OBJECT {
public:
    static FSAC_RAM_ENABLE_CONVERSION_UTIL* get_utility();
    // Deletes the installed utility (nothing when none).
    static void destroy_utility();

    // Converts every RAM of the environment's netlist (child netlists too)
    // that needs it; the rows of the gates go to `table` (null: a table of
    // the call's own on the environment, flushed when the call ends). True
    // on a family whose RAMs need no conversion. False without a netlist,
    // or when the library gave no gate for a RAM (that RAM stays as it was;
    // the others are converted).
    virtual bool perform_ram_enable_conversion(FITCC_ENV* env, FITCC_RDB_TABLE* table);
    // Whether a RAM of the environment's netlist needs the conversion
    // (false on families that need none).
    virtual bool do_any_block_rams_need_netlist_updates(FITCC_ENV* env);
    // The conversions of one port, each false (and the RAM unchanged) when
    // the gate it needs is not given.
    virtual bool do_wren_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    virtual bool do_rden_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    virtual bool do_dual_conversion(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    // The factories: a new atom next to the RAM, or null when the library
    // makes none. The host's own answer is none.
    virtual CDB_ATOM_NODE* create_1_input_inverter_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_2_input_or_gate_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_4_input_or_gate_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_2_input_and_gate_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_dual_gate_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_dff_atom(CDB_ATOM_NODE* ram);
    virtual CDB_ATOM_NODE* create_dffe_atom(CDB_ATOM_NODE* ram);

    // What the factories read: set for the whole of a conversion (and by
    // set_conversion_context for a caller that asks for atoms itself),
    // borrowed, null otherwise.
    FITCC_ENV* get_env() const { return m_env; }
    FITCC_DESIGN* get_design() const { return m_design; }
    FITCC_RDB_TABLE* get_report_table() const { return m_report_table; }
    void set_conversion_context(FITCC_ENV* env, FITCC_DESIGN* design, FITCC_RDB_TABLE* table);

protected:
    explicit FSAC_RAM_ENABLE_CONVERSION_UTIL(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
    // Installs `util`; an internal error while another one is installed.
    static void install_utility(FSAC_RAM_ENABLE_CONVERSION_UTIL* util);

private:
    FITCC_ENV* m_env = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    FITCC_RDB_TABLE* m_report_table = nullptr;
};

// The physical-design-constraint utility; its effort level grows by one
// for each extra-effort step.
class HOST_API FITCC_PDC_UTILITY : public FMAIN_INTERFACE_OBJECT {
public:
    FITCC_PDC_UTILITY();
    int get_effort() const { return m_effort; }
    bool run_extra_effort_step();
    // Extra effort is the effort level 2.
    bool extra_effort_pdc_is_on() const { return m_effort == 2; }

private:
    int m_effort = 0;
};

// The placer's register-packing hints, held by the environment.
class HOST_API FITCC_REGISTER_PACKING_HINTS_FOR_TRZ : public FMAIN_INTERFACE_OBJECT {
public:
    FITCC_REGISTER_PACKING_HINTS_FOR_TRZ();
};

// The periphery placement flow's utility, implemented by a library. It
// keeps a netlist-modification report table on the environment current
// when it is made; the rows added to it reach the fitter report when the
// report is flushed (and, at the latest, when the utility goes).
class HOST_API FITCC_PERIPHERY_FLOW : public FMAIN_INTERFACE_OBJECT {
public:
    ~FITCC_PERIPHERY_FLOW() override;
    // Flushes the utility's netlist-modification report table.
    virtual void flush_atom_mod_report();
    FITCC_RDB_TABLE* get_atom_mod_table() const { return m_atom_mod_table.get(); }
    // The utility the host's periphery flow reports its netlist changes
    // to: the one made last that still lives (null when none does).
    static FITCC_PERIPHERY_FLOW* get_current();

protected:
    explicit FITCC_PERIPHERY_FLOW(std::string kind);

private:
    std::unique_ptr<FITCC_RDB_TABLE> m_atom_mod_table;
};

// The environment that the host's profile bins report against (null clears).
HOST_API void fsac_bin_set_env(FITCC_ENV* env);
HOST_API FITCC_ENV* fsac_bin_get_env();
