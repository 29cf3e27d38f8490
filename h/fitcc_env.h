#pragma once
// The fitter environment of one fitter run: the design, its atom netlist
// and chip database entry, the device, the base family code, the timing
// utility, the ECO state, and the slots of the utilities the environment
// holds itself (the others sit in the registry FMAIN_ENV). The host
// publishes the live one as FITCC_ENV::s_env.
//
// Start here: construct it with the compiler facade, 0 and
// fsac_device_factory_fn on a loaded design; the design database's chip
// database entry is the one the environment works on (borrowed, and asked
// for again on every use, so the netlist and routing stay with the design).
//
// Journal and fault injection: operations and boolean queries journal one
// line each; operations with a verdict fail by name (HOST::verdict) and
// boolean queries flip by name (HOST::answer), under the names
// "FITCC_ENV::<operation>", "FITCC_ECO::<query>".
// Plain accessors (get_cmp, get_atom_netlist, ...) are not journaled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "dsym_dev_element_enum_sys.h"
#include "host_api.h"
#include "tdb_timing_model.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class DEV_DEVICE;
class DEV_BASIC_INFO;
class DEV_PAD;
class DYGR_DIE_INFO;
class AMM_ATOM_MOD_UTILITY;
class FITCC_ENV;
class FITCC_DESIGN;
class FMAIN_XACTO_REGION_LIST;
class FITCC_ATOM_DUP_UTILITY;
class FSAC_LUT_RAM_CONVERSION_UTIL;
class FITCC_REGISTER_PACKING_HINTS_FOR_TRZ;
class FMAIN_INTERFACE_OBJECT;
class FITCC_RDB_TABLE;
class FITCC_INCREMENTAL_UTILITY;
class RTM_ENV;
class YHD_DESIGN;
class TDC_ATOM_NETLIST_TAINT_MANAGER;
class FITCC_ATOM_MOD_DRC;
class FITCC_NERITH;

// The device as the fitter sees it: the current device's grid and die.
class HOST_API FITCC_DEVICE {
public:
    explicit FITCC_DEVICE(const DEV_DEVICE* device);
    const DEV_DEVICE* get_dev_device() const { return m_device; }
    const DEV_BASIC_INFO* get_basic_info() const;
    const DYGR_DIE_INFO* get_die_info() const;
    DEV_PART_ENUM get_part() const;
    int get_nx() const;
    int get_ny() const;
    // The pad whose block or site is at (x, y, sub-location); null when
    // there is none.
    const DEV_PAD* get_pad_from_location(int x, int y, int sub_location) const;
    // The element kind of the placement element whose origin is (x, y,
    // sub-location): the site there, else the top-level block; a row that
    // a multi-row block only covers answers DEV_ELEMENT_INVALID, as does a
    // position off the grid.
    DEV_ELEMENT_ENUM get_physical_location_type(int x, int y, int sub_location) const;
    // Places the atom of the live environment with that id on the site at
    // (x, y, sub-location). False, and nothing changes, when the atom or
    // the site does not exist. Journaled; fails by fault injection.
    bool place_atom_at_sub_location(int x, int y, int sub_location, uint32_t atom_id);
    // The element kinds that can hold an atom of a primitive type, the
    // preferred kind first: a combinational cell takes a LUT site or the
    // LUT site of an MLAB, a register a register site, and every other
    // kind its own site. Kinds this device lacks are listed all the same
    // (ask the die for their sites); a type with no site kind (hierarchy,
    // a clock pulse generator) gives an empty list.
    std::vector<DEV_ELEMENT_ENUM> get_compatible_element_enums(CDB_WYSIWYG_TYPE type) const;
    // Whether an atom of the primitive type can sit on the placement element
    // at (x, y, sub-location): the element's kind is one the type takes
    // and, for a register with a physical implementation (`mode` not 0),
    // the site is made for that implementation (a logic-element register,
    // a pipeline-register site). Journaled; flipped by fault injection.
    bool can_atom_type_and_mode_be_placed_at_location(uint16_t type, int mode, int x, int y, int sub_location) const;

private:
    const DEV_DEVICE* m_device;
};

// Makes the environment's device; null when there is none to make.
using FITCC_DEVICE_FACTORY_FN = FITCC_DEVICE* (*)(FITCC_ENV* env);
// The host's factory: a FITCC_DEVICE of the current device (null without one).
HOST_API FITCC_DEVICE* fsac_device_factory_fn(FITCC_ENV* env);

// The ECO state of the compile. The stand-in compile is never an ECO
// compile; both queries can be flipped.
class HOST_API FITCC_ECO {
public:
    bool is_eco_compile() const;
    bool eco_skip_trz() const;
};

// The environment's timing utility: made by a timing-utility request,
// it remembers the request that built it and the netlist cookie it was
// built on.
class HOST_API FITCC_TDC_UTILITY {
public:
    FITCC_TDC_UTILITY(FITCC_ENV* env, std::string request, uint64_t cookie);
    FITCC_ENV* get_env() const { return m_env; }
    // The journal form of the request that built it.
    const std::string& get_request() const { return m_request; }
    uint64_t get_cookie() const { return m_cookie; }
    // The number of times the environment (re)built this utility.
    int get_build_count() const { return m_builds; }
    // Readies the utility's timing data for the retimer (journaled; the
    // stand-in's utility holds nothing to convert).
    void prepare_for_retiming();
    // Quick analyses of the timing netlist's current corner that write
    // every edge's slack field: setup slacks, or hold slacks. The flag is
    // the host's. False without a timing netlist. Journaled.
    bool perform_quick_timing_analysis(bool flag);
    bool perform_quick_min_timing_analysis();
    // Whether building the timing data reported errors: the timing
    // netlist is missing or its build found something questionable
    // (unknown clock targets, loops; TDB_NETLIST::get_build_warnings).
    // Journaled; the answer flips by fault injection under its name.
    bool get_had_tdc_init_errors() const;

private:
    friend class FITCC_ENV;
    FITCC_ENV* m_env;
    std::string m_request;
    uint64_t m_cookie;
    int m_builds = 1;
};

class HOST_API FITCC_ENV {
public:
    // Progress stages of report_fitter_status.
    enum FITTER_STAGE : int { FITTER_PREPARATION = 0, FITTER_PLACE_AND_ROUTE = 1, FITTER_POST_ROUTE = 2 };
    // The default timing-model set of a timing-utility request.
    static constexpr int TIMING_MODELS_DEFAULT_SET = 5;
    using FOREST = CDB_CHIP_DB_ENTRY::NETWORK;

    // The live environment, or null.
    static FITCC_ENV* s_env;
    static FITCC_ENV* get_env() { return s_env; }

    // A new environment on the current design, published as s_env. The
    // integer is the host's reserved argument and must be 0. Another live
    // environment is an internal error.
    FITCC_ENV(CMP_FACADE* cmp, int reserved, FITCC_DEVICE_FACTORY_FN device_factory);
    virtual ~FITCC_ENV();
    FITCC_ENV(const FITCC_ENV&) = delete;
    FITCC_ENV& operator=(const FITCC_ENV&) = delete;

    CMP_FACADE* get_cmp() const { return m_cmp; }
    // The project's name: the design's name ("" without a facade).
    std::string get_project_name() const;
    // Null when no design was loaded when the environment was made.
    FITCC_DESIGN* get_design() const { return m_design.get(); }
    // The design's user regions (FITCC_DESIGN::get_xacto_region_list), or
    // null when it has none.
    const FMAIN_XACTO_REGION_LIST* get_xacto_region_list() const;
    // The design database's current design (null without one).
    YHD_DESIGN* get_yhd_design() const;
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const;
    CDB_ATOM_NETLIST* get_atom_netlist() const;
    // The base family code (one code space: also the internal code).
    int get_base_family_code() const;
    int get_internal_family_code() const { return get_base_family_code(); }
    // Made by the device factory on first request; null when the factory
    // is cleared or makes none.
    FITCC_DEVICE* get_device();
    FITCC_ECO* get_eco() { return &m_eco; }
    // The netlist-reuse utility of an incremental compile (fitcc_incremental_utility.h):
    // null unless the host installed one on this environment.
    FITCC_INCREMENTAL_UTILITY* get_netlist_reuse_utility() const;
    // The retimer set up for this fit: on devices with pipeline-register
    // sites with the retimer on (setting "host_plexa_retimer", default on)
    // and a netlist, the host's own environment for the retimer engine;
    // null elsewhere. Not journaled; its answer flips by
    // fault injection under "FITCC_ENV::get_rtm_env".
    RTM_ENV* get_rtm_env() const;

    // Slots of the utilities the environment holds (not owned).
    void set_atom_dup_util(FITCC_ATOM_DUP_UTILITY* util);
    FITCC_ATOM_DUP_UTILITY* get_atom_dup_util() const { return m_atom_dup; }
    void set_lut_ram_conversion_util(FSAC_LUT_RAM_CONVERSION_UTIL* util);
    FSAC_LUT_RAM_CONVERSION_UTIL* get_lut_ram_conversion_util() const { return m_lut_ram_conversion; }
    void set_fitcc_device_factory_fn(FITCC_DEVICE_FACTORY_FN fn);
    FITCC_DEVICE_FACTORY_FN get_fitcc_device_factory_fn() const { return m_device_factory; }
    // The placer's register-packing hints; the environment owns them once
    // set and frees them with free_register_packing_hints_for_trz or when
    // it is destroyed.
    void set_register_packing_hints_for_trz(FITCC_REGISTER_PACKING_HINTS_FOR_TRZ* hints);
    FITCC_REGISTER_PACKING_HINTS_FOR_TRZ* get_register_packing_hints_for_trz() const { return m_hints; }
    void free_register_packing_hints_for_trz();
    // Clears a slot that names `object` (called as the object is destroyed).
    void forget_interface_object(const FMAIN_INTERFACE_OBJECT* object);

    // Reloads the periphery location constraints (verdict).
    bool clear_and_reload_perimark_constraints();

    // Timing. Whether timing analysis is on for this compile (query).
    bool tdc_is_on() const;
    // The timing utility for a request: request type, invoke mode, the
    // timing models (a model set, or a list), four flags, a forest and two
    // more flags, journaled with every argument. A request with invoke
    // mode 2 reuses a utility that reflects the netlist exactly; every
    // other request rebuilds it. Null when the request fails (injected, no
    // netlist, or timing off).
    FITCC_TDC_UTILITY* get_tdc_utility_or_create_if_necessary(int request_type, int invoke_mode, int timing_models,
                                                              bool b1, bool b2, bool b3, bool b4,
                                                              const FOREST* forest, bool b5, bool b6);
    FITCC_TDC_UTILITY* get_tdc_utility_or_create_if_necessary(int request_type, int invoke_mode,
                                                              const std::vector<TDB_TIMING_MODEL>& models,
                                                              bool b1, bool b2, bool b3, bool b4,
                                                              const FOREST* forest, bool b5, bool b6);
    FITCC_TDC_UTILITY* get_tdc_utility_ptr() const { return m_tdc.get(); }
    // True when a utility exists and nothing changed the netlist since it
    // was built.
    bool tdc_utility_reflects_atom_netlist_exactly() const;
    void delete_tdc_utility_completely();
    // Writes the timing netlist into the output folder (TDB_MANAGER). The
    // netlist is built first when none of this environment's netlist is
    // in memory, and rebuilt when the taint manager says it no longer
    // reflects the atoms, so what is written matches the atom netlist
    // as the taint manager knows it. The flag is journaled; the stand-in
    // writes one form of the netlist, so it changes nothing. Verdict
    // "FITCC_ENV::write_out_tdb_netlist".
    bool write_out_tdb_netlist(bool flag);
    // Set by the flow before it asks for timing on a device with
    // pipeline-register sites, cleared by it afterwards.
    bool m_use_pipeline_register_timing = false;
    // The rebuild flag: set by the libraries when the atom netlist changed
    // in a way only a full rebuild of the timing data follows (a routing or
    // netlist replaced as a whole). The next timing-utility request then
    // rebuilds the utility and the timing netlist, whatever its invoke mode,
    // and clears the flag.
    bool m_full_rebuild_required = false;

    // The flow tells the environment of netlist changes: the whole netlist,
    // or one atom by id.
    void indicate_that_atom_netlist_is_modified();
    void indicate_that_atom_netlist_is_modified(uint32_t atom_id, bool b1, bool b2);
    // Atom ids told modified since the timing utility was last built.
    const std::vector<uint32_t>& get_modified_atom_ids() const { return m_modified_ids; }

    // Progress of the fit: a percentage and a stage.
    void report_fitter_status(int percent, FITTER_STAGE stage);
    int get_last_fitter_status_percent() const { return m_status_percent; }
    int get_last_fitter_status_stage() const { return m_status_stage; }

    // A new atom-modification utility on the environment's netlist for an
    // algorithm; the caller owns it. Null without a netlist.
    AMM_ATOM_MOD_UTILITY* create_atom_mod_utility_for_algorithm(int algorithm, FITCC_RDB_TABLE* table);
    // The algorithm number of the environment's own utility below.
    static constexpr int ALGORITHM_INDEPENDENT = 0;
    // The environment's own atom-modification utility, for flows that edit
    // the netlist under no algorithm of their own (the scripted flow): made
    // on first request on the environment's netlist and kept with the
    // environment (made again when the netlist was replaced). Null without
    // a netlist.
    AMM_ATOM_MOD_UTILITY* get_algorithm_independent_amu();

    // U2B2, the block-level view of the atom netlist (host/fitcc/fitcc_env_u2b2.cpp):
    // brought up to date for the atoms the taint manager names, or rebuilt
    // after the fit. The stand-in keeps no block-level netlist: each checks
    // that there is an atom netlist, journals and can be failed by name.
    bool run_u2b2(TDC_ATOM_NETLIST_TAINT_MANAGER* taints);
    bool run_u2b2_postfit();
    // The pre-fit run, before placement (host/fitcc/fitcc_prefit_host.cpp).
    bool run_u2b2_prefit();

    // The environment's checker of netlist modifications (fitcc_atom_mod_drc.h),
    // made on first request and kept with the environment.
    FITCC_ATOM_MOD_DRC* get_atom_mod_drc();
    // The signal-probe (nerith) object of this compile, or null: the host
    // holds one only when signal probing is set up (fitcc_nerith.h).
    FITCC_NERITH* get_nerith() const;

private:
    FITCC_TDC_UTILITY* request_tdc(const std::string& journal_line, int invoke_mode);
    void build_timing_netlist(CDB_ATOM_NETLIST* netlist);

    CMP_FACADE* m_cmp;
    int m_family = 0;
    FITCC_DEVICE_FACTORY_FN m_device_factory;
    std::unique_ptr<FITCC_DESIGN> m_design;
    std::unique_ptr<FITCC_DEVICE> m_device;
    FITCC_ECO m_eco;
    FITCC_ATOM_DUP_UTILITY* m_atom_dup = nullptr;
    FSAC_LUT_RAM_CONVERSION_UTIL* m_lut_ram_conversion = nullptr;
    FITCC_REGISTER_PACKING_HINTS_FOR_TRZ* m_hints = nullptr;
    // The slots' objects as installed, to recognise them as they are destroyed.
    const FMAIN_INTERFACE_OBJECT* m_atom_dup_base = nullptr;
    const FMAIN_INTERFACE_OBJECT* m_lut_ram_conversion_base = nullptr;
    const FMAIN_INTERFACE_OBJECT* m_hints_base = nullptr;
    std::unique_ptr<FITCC_TDC_UTILITY> m_tdc;
    bool m_tdc_stale = false;
    std::vector<uint32_t> m_modified_ids;
    int m_status_percent = -1;
    int m_status_stage = -1;
    std::shared_ptr<FITCC_ATOM_MOD_DRC> m_atom_mod_drc; // shared_ptr: the type stays incomplete here
    std::shared_ptr<AMM_ATOM_MOD_UTILITY> m_independent_amu;
    mutable std::shared_ptr<RTM_ENV> m_rtm_env; // shared_ptr: the type stays incomplete here
};
