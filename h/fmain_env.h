#pragma once
// The host's fitter registry: the slots where the flow installs the
// utilities the host calls back during its own stages, and the count of
// live interface objects.
//
// Every object a library installs (and every object the host makes for
// it, such as the installed host utilities and the run-time fitter API)
// derives from FMAIN_INTERFACE_OBJECT, which counts construction and
// destruction, so has_allocated_interface_objects() tells for real whether
// shutdown took everything down. An interface object that is destroyed
// while a slot (here or in the fitter environment) still names it clears
// that slot, so no slot ever points at a deleted object.
//
// The registry only holds pointers: setting a slot neither deletes the
// object it held nor takes ownership of the new one. Slot writes and the
// count query are journaled; "FMAIN_ENV::has_allocated_interface_objects"
// can be flipped by fault injection.
#include <string>
#include <vector>
#include "host_api.h"

class CMP_FACADE;
class TRZ_FACADE;
class FSAC_DELAY_CHAIN_UTIL_BODY;
class FSAC_RAM_PACKING_CHECK_BODY;
class FSAC_KF_MERGE_RAM_OP_BODY;
class FSAC_CLKBUF_FIX_ATOM_NETLIST;
class FMAIN_CLKGATE_FANOUT_REWIRER;
class FSAC_GND_LCELL_MANAGER;
class FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY;
class FITCC_PDC_UTILITY;
class FITCC_LUT_RAM_UTILITY;
class FSAC_RAM_ENABLE_CONVERSION_UTIL;

class HOST_API FMAIN_INTERFACE_OBJECT {
public:
    virtual ~FMAIN_INTERFACE_OBJECT();
    FMAIN_INTERFACE_OBJECT(const FMAIN_INTERFACE_OBJECT&) = delete;
    FMAIN_INTERFACE_OBJECT& operator=(const FMAIN_INTERFACE_OBJECT&) = delete;
    // The kind the object was made as ("FSAC_GND_LCELL_MANAGER"), for the
    // journal and for naming leaks.
    const std::string& get_interface_kind() const { return m_kind; }

protected:
    explicit FMAIN_INTERFACE_OBJECT(std::string kind);

private:
    std::string m_kind;
};

class HOST_API FMAIN_ENV {
public:
    static void set_cmp_facade(CMP_FACADE* cmp);
    static CMP_FACADE* get_cmp_facade();

    static void set_delay_chain_util(FSAC_DELAY_CHAIN_UTIL_BODY* util);
    static FSAC_DELAY_CHAIN_UTIL_BODY* get_delay_chain_util();

    // The placer and router facade.
    static void set_trz20k_facade(TRZ_FACADE* facade);
    static TRZ_FACADE* get_trz_facade();
    static void clear_trz_facade();

    static void set_fmain_ram_packer(FSAC_RAM_PACKING_CHECK_BODY* util);
    static FSAC_RAM_PACKING_CHECK_BODY* get_fmain_ram_packer();
    static void set_fmain_ram_merger(FSAC_KF_MERGE_RAM_OP_BODY* util);
    static FSAC_KF_MERGE_RAM_OP_BODY* get_fmain_ram_merger();
    static void set_fmain_clkbuf_fix_atom_netlist(FSAC_CLKBUF_FIX_ATOM_NETLIST* util);
    static FSAC_CLKBUF_FIX_ATOM_NETLIST* get_fmain_clkbuf_fix_atom_netlist();
    static void set_fmain_clkgate_fanout_rewirer(FMAIN_CLKGATE_FANOUT_REWIRER* util);
    static FMAIN_CLKGATE_FANOUT_REWIRER* get_fmain_clkgate_fanout_rewirer();
    static void set_fmain_gnd_lcell_manager(FSAC_GND_LCELL_MANAGER* util);
    static FSAC_GND_LCELL_MANAGER* get_fmain_gnd_lcell_manager();
    static void set_fmain_device_migration_constraints_util(FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY* util);
    static FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY* get_fmain_device_migration_constraints_util();
    static void set_fmain_pdc_utility(FITCC_PDC_UTILITY* util);
    static FITCC_PDC_UTILITY* get_fmain_pdc_utility();
    static void set_lut_ram_utility(FITCC_LUT_RAM_UTILITY* util);
    static FITCC_LUT_RAM_UTILITY* get_lut_ram_utility();
    static void set_ram_enable_conversion_util(FSAC_RAM_ENABLE_CONVERSION_UTIL* util);
    static FSAC_RAM_ENABLE_CONVERSION_UTIL* get_ram_enable_conversion_util();

    // Whether any interface object is alive.
    static bool has_allocated_interface_objects();
    // The live interface objects' kinds, oldest first.
    static std::vector<std::string> get_allocated_interface_object_kinds();

    // Clears every slot that names `object` (called as it is destroyed).
    static void forget(const FMAIN_INTERFACE_OBJECT* object);
};
