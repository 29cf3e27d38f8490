// The placement stage's drive of the placement-aware DSP merge: build it on
// the environment, run it, destroy it.
#include "fitcc/fitcc_physical_mac_merge.h"

#include <dlfcn.h>

#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

class KORVA_MAC_MERGE_PHYSICAL_OP;

namespace HOST {

namespace {

using NEW_FN = KORVA_MAC_MERGE_PHYSICAL_OP* (*)(FITCC_ENV*);
using RUN_FN = bool (*)(KORVA_MAC_MERGE_PHYSICAL_OP*);
using DELETE_FN = void (*)(KORVA_MAC_MERGE_PHYSICAL_OP*);

template <class FN> FN library_function(const char* name)
{
    return reinterpret_cast<FN>(dlsym(RTLD_DEFAULT, name));
}

// Atoms of the netlist: a merge removes one of every merged pair.
std::size_t atom_count(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    std::size_t n = 0;
    if (netlist)
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) n += a != nullptr;
    return n;
}

} // namespace

PLACER_STEP_RESULT drive_physical_mac_merge(FITCC_ENV* env)
{
    const NEW_FN make = library_function<NEW_FN>("korva_mac_merge_physical_op_new");
    const RUN_FN run = library_function<RUN_FN>("korva_mac_merge_physical_op_do_transformation");
    const DELETE_FN destroy = library_function<DELETE_FN>("korva_mac_merge_physical_op_delete");
    if (!make || !run || !destroy) {
        journal("KORVA_MAC_MERGE_PHYSICAL_OP", "not loaded");
        return {};
    }
    journal("KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP");
    KORVA_MAC_MERGE_PHYSICAL_OP* op = make(env);
    const std::size_t before = atom_count(env);
    PLACER_STEP_RESULT result;
    // The op owns nothing of the host, so it is freed also when the
    // transformation ends in an exception.
    try {
        result.ok = run(op);
    } catch (...) {
        destroy(op);
        throw;
    }
    journal("KORVA_MAC_MERGE_PHYSICAL_OP::do_transformation", result.ok);
    result.netlist_changed = atom_count(env) != before;
    if (!result.ok) result.error = "the multiply blocks do not fit the DSP sites";
    journal("KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP");
    destroy(op);
    return result;
}

} // namespace HOST
