// The user's logic duplication (see h/fitcc_user_atom_dup.h).
#include "fitcc_user_atom_dup.h"
#include <memory>
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "hdb_option.h"
#include "tdc_taint_manager.h"

namespace {

// The atom-modification algorithm code of this operation.
constexpr int USER_DUP_ALGORITHM = 0;

// An atom qualifies if it is modifiable, named and not hierarchical, its DUPLICATE_LOGIC option is
// on, and at least one output has two or more local fanouts; with a single sink there would be
// nothing to share out.
bool asks_for_duplication(const CDB_ATOM_NODE* atom)
{
    if (atom->is_hierarchical() || !atom->is_modifiable() || !atom->get_instance_name()) return false;
    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    const BOOL_OPTION* option = BOOL_OPTION::get_single_option(atom->get_instance_name(), DUPLICATE_LOGIC, true);
    if (!option || !option->get_value()) return false;
    for (const CDB_ATOM_OTERM* o : atom->coterms())
        if (o->get_number_of_local_fanouts() >= 2) return true;
    return false;
}

} // namespace

FITCC_USER_ATOM_DUP::FITCC_USER_ATOM_DUP(FITCC_ENV* env) : m_env(env) {}

FITCC_USER_ATOM_DUP::~FITCC_USER_ATOM_DUP() = default;

bool FITCC_USER_ATOM_DUP::work()
{
    // Ids from an earlier run are dropped even if this one fails at once.
    m_duplicates.clear();
    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    if (!HOST::verdict("FITCC_USER_ATOM_DUP::work", netlist != nullptr)) {
        HOST::journal("FITCC_USER_ATOM_DUP::work", 0);
        return false;
    }

    // Collect first: duplication adds atoms to the lists being walked.
    std::vector<CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (asks_for_duplication(a)) atoms.push_back(a);

    bool ok = true;
    if (!atoms.empty()) {
        std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(
            m_env->create_atom_mod_utility_for_algorithm(USER_DUP_ALGORITHM, nullptr));
        TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
        for (CDB_ATOM_NODE* atom : atoms) {
            CDB_ATOM_NODE* copy = nullptr;
            // Stopping here undoes nothing: atoms already split stay split, and their ids stay in
            // m_duplicates.
            if (!amu || !amu->duplicate(atom, &copy) || !copy) {
                ok = false;
                break;
            }
            for (CDB_ATOM_OTERM* o : atom->oterms()) {
                CDB_ATOM_OTERM* to = copy->get_oterm_slot(o->get_slot());
                const uint32_t n = o->get_number_of_local_fanouts();
                if (!to || n < 2) continue;
                std::vector<CDB_ATOM_ITERM*> sinks;
                // Copied first, because connecting a sink to the duplicate changes the fanout list
                // being walked.
                for (CDB_ATOM_ITERM* i : o->fanout()) sinks.push_back(i);
                // The original keeps the first half, rounded up: with n = 5 and five sinks the
                // loop starts at k = 3, so sinks 0 to 2 stay and 3 and 4 move. The connect call
                // stands before ok in the &&, so the remaining sinks are tried even after one
                // fails.
                for (std::size_t k = (n + 1) / 2; k < sinks.size(); ++k) ok = amu->connect(to, sinks[k]) && ok;
            }
            // Both atoms are reported even after a failed connection, since the copy exists by now
            // and some sinks may have moved.
            for (const uint32_t changed : {atom->get_id(), copy->get_id()}) {
                m_env->indicate_that_atom_netlist_is_modified(changed, false, false);
                taints->indicate_that_atom_netlist_is_modified(changed);
            }
            m_duplicates.push_back(copy->get_id());
            if (!ok) break;
        }
    }
    HOST::journal("FITCC_USER_ATOM_DUP::work", m_duplicates.size());
    return ok;
}
