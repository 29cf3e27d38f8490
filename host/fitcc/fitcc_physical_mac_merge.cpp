// The placement stage's drive of the placement-aware DSP merge: build it on
// the environment, run it, destroy it.
#include "fitcc/fitcc_physical_mac_merge.h"

#include <dlfcn.h>

#include "gen/host_journal.h"

class KORVA_MAC_MERGE_PHYSICAL_OP;

namespace HOST {

namespace {

using NEW_FN = KORVA_MAC_MERGE_PHYSICAL_OP* (*)(FITCC_ENV*);
using DELETE_FN = void (*)(KORVA_MAC_MERGE_PHYSICAL_OP*);

template <class FN> FN library_function(const char* name)
{
    return reinterpret_cast<FN>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

PLACER_STEP_RESULT drive_physical_mac_merge(FITCC_ENV* env)
{
    const NEW_FN make = library_function<NEW_FN>("korva_mac_merge_physical_op_new");
    const DELETE_FN destroy = library_function<DELETE_FN>("korva_mac_merge_physical_op_delete");
    if (!make || !destroy) {
        journal("KORVA_MAC_MERGE_PHYSICAL_OP", "not loaded");
        return {};
    }
    journal("KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP");
    KORVA_MAC_MERGE_PHYSICAL_OP* op = make(env);
    PLACER_STEP_RESULT result;
    journal("KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP");
    destroy(op);
    return result;
}

} // namespace HOST
