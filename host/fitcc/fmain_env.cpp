// The fitter registry and the count of live interface objects.
//
// Each slot keeps the installed object both as its own type (what the
// getters answer) and as the interface object it was installed as, so a
// destroyed object can be found and cleared without touching its type.
#include "fmain_env.h"
#include "cmp_facade.h"
#include "fitcc_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"

#include <algorithm>

namespace {

// One registry entry. It does not own the object: replacing or clearing the entry deletes nothing.
template <class T> struct SLOT {
    T* object = nullptr;
    const FMAIN_INTERFACE_OBJECT* base = nullptr;
    void set(T* p)
    {
        object = p;
        // The conversion to the interface base is done now, while the object is whole. With
        // multiple inheritance the two addresses can differ, so a destroyed object has to be
        // matched against base, not object. A null p empties both.
        base = p;
    }
};

// The two facades are plain pointers that forget does not touch, so whoever installs one has to
// reset it before the facade goes. The live list holds interface objects from construction to
// destruction, whether or not they sit in a slot.
struct REGISTRY {
    CMP_FACADE* cmp = nullptr;
    TRZ_FACADE* trz = nullptr;
    SLOT<FSAC_DELAY_CHAIN_UTIL_BODY> delay_chain;
    SLOT<FSAC_RAM_PACKING_CHECK_BODY> ram_packer;
    SLOT<FSAC_KF_MERGE_RAM_OP_BODY> ram_merger;
    SLOT<FSAC_CLKBUF_FIX_ATOM_NETLIST> clkbuf_fix;
    SLOT<FMAIN_CLKGATE_FANOUT_REWIRER> clkgate_rewirer;
    SLOT<FSAC_GND_LCELL_MANAGER> gnd_lcell;
    SLOT<FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY> migration;
    SLOT<FITCC_PDC_UTILITY> pdc;
    SLOT<FITCC_LUT_RAM_UTILITY> lut_ram;
    SLOT<FSAC_RAM_ENABLE_CONVERSION_UTIL> ram_enable;
    SLOT<FSAC_FF_REGISTER_PACKER_OP_INTERFACE> regpack;
    std::vector<const FMAIN_INTERFACE_OBJECT*> live;
};

REGISTRY& reg()
{
    static REGISTRY* r = new REGISTRY; // outlives objects destroyed at exit
    return *r;
}

// The null case gives the journal a name to show when a setter empties a slot.
std::string kind_of(const FMAIN_INTERFACE_OBJECT* o) { return o ? o->get_interface_kind() : std::string("null"); }

template <class T> void set_slot(const char* name, SLOT<T>& slot, T* p)
{
    HOST::journal(name, kind_of(p));
    slot.set(p);
}

// A slot that has since been given another object is left alone: install A, then B, and destroying
// A keeps B in place.
template <class T> void clear_if(SLOT<T>& slot, const FMAIN_INTERFACE_OBJECT* o)
{
    if (slot.base == o) slot.set(nullptr);
}

} // namespace

// ---- interface objects ------------------------------------------------------

FMAIN_INTERFACE_OBJECT::FMAIN_INTERFACE_OBJECT(std::string kind) : m_kind(std::move(kind))
{
    reg().live.push_back(this);
}

// The derived part is already gone when this runs, so the object is now known by its address
// alone. The registry slots and the current environment, if there is one, drop it before it leaves
// the live list.
FMAIN_INTERFACE_OBJECT::~FMAIN_INTERFACE_OBJECT()
{
    FMAIN_ENV::forget(this);
    if (FITCC_ENV::s_env) FITCC_ENV::s_env->forget_interface_object(this);
    auto& live = reg().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Goes through every slot instead of stopping at the first match, so an object installed in more
// than one is cleared from them all. A slot added to REGISTRY needs a line here too, or its getter
// would go on returning a destroyed object.
void FMAIN_ENV::forget(const FMAIN_INTERFACE_OBJECT* o)
{
    if (!o) return;
    REGISTRY& r = reg();
    clear_if(r.delay_chain, o);
    clear_if(r.ram_packer, o);
    clear_if(r.ram_merger, o);
    clear_if(r.clkbuf_fix, o);
    clear_if(r.clkgate_rewirer, o);
    clear_if(r.gnd_lcell, o);
    clear_if(r.migration, o);
    clear_if(r.pdc, o);
    clear_if(r.lut_ram, o);
    clear_if(r.ram_enable, o);
    clear_if(r.regpack, o);
}

bool FMAIN_ENV::has_allocated_interface_objects()
{
    HOST::journal("FMAIN_ENV::has_allocated_interface_objects");
    // Tells of objects that exist, not of filled slots: one that was constructed but never
    // installed still makes this true.
    return HOST::answer("FMAIN_ENV::has_allocated_interface_objects", !reg().live.empty());
}

// Kinds come in order of construction, and a kind appears once for each live object that has it.
std::vector<std::string> FMAIN_ENV::get_allocated_interface_object_kinds()
{
    std::vector<std::string> out;
    for (const FMAIN_INTERFACE_OBJECT* o : reg().live) out.push_back(o->get_interface_kind());
    return out;
}

// ---- slots --------------------------------------------------------------------

void FMAIN_ENV::set_cmp_facade(CMP_FACADE* cmp)
{
    HOST::journal("FMAIN_ENV::set_cmp_facade", cmp ? "CMP_FACADE" : "null");
    reg().cmp = cmp;
}
CMP_FACADE* FMAIN_ENV::get_cmp_facade() { return reg().cmp; }

void FMAIN_ENV::set_trz20k_facade(TRZ_FACADE* facade)
{
    HOST::journal("FMAIN_ENV::set_trz20k_facade", facade ? "TRZ_FACADE" : "null");
    reg().trz = facade;
}
TRZ_FACADE* FMAIN_ENV::get_trz_facade() { return reg().trz; }
void FMAIN_ENV::clear_trz_facade()
{
    HOST::journal("FMAIN_ENV::clear_trz_facade");
    reg().trz = nullptr;
}

// Defines a setter and getter pair over one slot. The setter's name is turned into the journal
// text, so set_lut_ram_utility is recorded as "FMAIN_ENV::set_lut_ram_utility", and renaming a
// method changes its entry. The getter writes no entry and returns null while the slot is empty.
#define FMAIN_SLOT(SETTER, GETTER, TYPE, FIELD)                                                      \
    void FMAIN_ENV::SETTER(TYPE* p) { set_slot("FMAIN_ENV::" #SETTER, reg().FIELD, p); }             \
    TYPE* FMAIN_ENV::GETTER() { return reg().FIELD.object; }

FMAIN_SLOT(set_delay_chain_util, get_delay_chain_util, FSAC_DELAY_CHAIN_UTIL_BODY, delay_chain)
FMAIN_SLOT(set_fmain_ram_packer, get_fmain_ram_packer, FSAC_RAM_PACKING_CHECK_BODY, ram_packer)
FMAIN_SLOT(set_fmain_ram_merger, get_fmain_ram_merger, FSAC_KF_MERGE_RAM_OP_BODY, ram_merger)
FMAIN_SLOT(set_fmain_clkbuf_fix_atom_netlist, get_fmain_clkbuf_fix_atom_netlist, FSAC_CLKBUF_FIX_ATOM_NETLIST, clkbuf_fix)
FMAIN_SLOT(set_fmain_clkgate_fanout_rewirer, get_fmain_clkgate_fanout_rewirer, FMAIN_CLKGATE_FANOUT_REWIRER,
           clkgate_rewirer)
FMAIN_SLOT(set_fmain_gnd_lcell_manager, get_fmain_gnd_lcell_manager, FSAC_GND_LCELL_MANAGER, gnd_lcell)
FMAIN_SLOT(set_fmain_device_migration_constraints_util, get_fmain_device_migration_constraints_util,
           FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY, migration)
FMAIN_SLOT(set_fmain_pdc_utility, get_fmain_pdc_utility, FITCC_PDC_UTILITY, pdc)
FMAIN_SLOT(set_lut_ram_utility, get_lut_ram_utility, FITCC_LUT_RAM_UTILITY, lut_ram)
FMAIN_SLOT(set_ram_enable_conversion_util, get_ram_enable_conversion_util, FSAC_RAM_ENABLE_CONVERSION_UTIL,
           ram_enable)

#undef FMAIN_SLOT

// The register-packing operation's interface lives with the other slots so
// a destroyed interface is cleared the same way.
void FSAC_FF_REGISTER_PACKER_OP::set_op_interface(FSAC_FF_REGISTER_PACKER_OP_INTERFACE* iface)
{
    set_slot("FSAC_FF_REGISTER_PACKER_OP::set_op_interface", reg().regpack, iface);
}
// Null until an interface is installed, and again once the installed one is destroyed.
FSAC_FF_REGISTER_PACKER_OP_INTERFACE* FSAC_FF_REGISTER_PACKER_OP::get_op_interface() { return reg().regpack.object; }
