// The DSP and RAM location checks: every constraint on an atom of the
// kind must resolve, on the current die, to a site that accepts it.
#include "fitcc_location_checks.h"
#include <cstdio>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lblk/lblk_host.h"

namespace {

std::vector<std::string>& mac_problems()
{
    static std::vector<std::string>* p = new std::vector<std::string>;
    return *p;
}

std::vector<std::string>& ram_problems()
{
    static std::vector<std::string>* p = new std::vector<std::string>;
    return *p;
}

// Checks the constraints of the atoms `is_kind` selects; false with the
// problems in `problems` when one does not hold.
template <class KIND>
bool check_constraints(const char* who, FITCC_ENV* env, KIND is_kind, std::vector<std::string>& problems)
{
    problems.clear();
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    if (!netlist) {
        problems.push_back("no atom netlist to check");
    } else {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!is_kind(atom)) continue;
            if (!die) {
                problems.push_back("no device to check the constraints of " + atom->get_string_hpath() + " on");
                break;
            }
            HOST::LOCATION_CONSTRAINT constraint;
            std::string error;
            if (HOST::location_constraint_of(atom, *die, constraint, error) && !error.empty())
                problems.push_back(error);
        }
    }
    for (const std::string& p : problems) std::printf("%s: %s\n", who, p.c_str());
    if (!problems.empty()) std::fflush(stdout);
    return problems.empty();
}

// Whether the DSP atoms fit the part's DSP sites, one site each; the
// problem is added to `problems` when they do not.
bool dsp_atoms_fit(FITCC_ENV* env, std::vector<std::string>& problems)
{
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* basic = device ? device->get_basic_info() : nullptr;
    if (!netlist || !basic) return true;   // reported by the constraint walk
    int atoms = 0;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        atoms += atom->get_basic_type() == CDB_BASIC_MAC ? 1 : 0;
    const DEV_ELEMENT_DESC* dsp = basic->get_element_by_enum(DEV_ELEMENT_DSP);
    const int sites =
        dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
    if (atoms <= sites) return true;
    problems.push_back(std::to_string(atoms) + " DSP blocks, but the part has " + std::to_string(sites) +
                       " DSP sites");
    std::printf("FITCC_MAC_LOCATION_CHECK: %s\n", problems.back().c_str());
    std::fflush(stdout);
    return false;
}

} // namespace

bool FITCC_MAC_LOCATION_CHECK::check_legality(FITCC_ENV* env, const char* stage, bool flag)
{
    bool ok = check_constraints("FITCC_MAC_LOCATION_CHECK", env,
                                [](const CDB_ATOM_NODE* a) { return a->get_basic_type() == CDB_BASIC_MAC; },
                                mac_problems());
    // More DSP blocks than sites are expected until the merges have run: the
    // first check comes before them, and the last one too when the
    // placement-aware merge is selected (the placer runs it later).
    const std::string name = stage ? stage : "";
    const bool merges_to_come =
        name == "first" || (name == "last" && cfg_is_on("use_physical_mac_merge", false));
    if (!merges_to_come) ok = dsp_atoms_fit(env, mac_problems()) && ok;
    const bool verdict = HOST::verdict("FITCC_MAC_LOCATION_CHECK::check_legality", ok);
    HOST::journal("FITCC_MAC_LOCATION_CHECK::check_legality", stage, flag, verdict);
    return verdict;
}

const std::vector<std::string>& FITCC_MAC_LOCATION_CHECK::get_last_problems() { return mac_problems(); }

bool FSAC_RAM_LOCATION_CHECK::check_legality(FITCC_ENV* env, bool flag)
{
    const bool ok = check_constraints("FSAC_RAM_LOCATION_CHECK", env,
                                      [](const CDB_ATOM_NODE* a) { return a->get_basic_type() == CDB_BASIC_RAM; },
                                      ram_problems());
    const bool verdict = HOST::verdict("FSAC_RAM_LOCATION_CHECK::check_legality", ok);
    HOST::journal("FSAC_RAM_LOCATION_CHECK::check_legality", flag, verdict);
    return verdict;
}

const std::vector<std::string>& FSAC_RAM_LOCATION_CHECK::get_last_problems() { return ram_problems(); }
