// The IO rules report after the fit: IO atoms stand on IO sites.
#include "cdb_atom_netlist_sys.h"
#include "cio.h"
#include "dsym_dev_element_enum_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg_base.h"

namespace {

bool io_site(uint16_t element)
{
    return element == DEV_ELEMENT_IO_PAD || element == DEV_ELEMENT_IO_IBUF || element == DEV_ELEMENT_IO_OBUF ||
           element == DEV_ELEMENT_IO_IREG || element == DEV_ELEMENT_IO_OREG;
}

} // namespace

// No netlist fails the report, while a netlist without IO atoms has nothing to breach. Unplaced IO
// atoms are counted in the journal but can't be a breach.
bool CIO::report_io_rules()
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    int io_atoms = 0, breaches = 0;
    if (netlist)
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            // The site test asks for any IO site, not the one that matches the atom's kind, so an
            // input buffer on a DEV_ELEMENT_IO_IREG site is accepted.
            if (!atom->is_io_pad() && !atom->is_io_ibuf() && !atom->is_io_obuf()) continue;
            ++io_atoms;
            // is_placed comes first so that the location is read only from an atom that has one.
            if (atom->is_placed() && !io_site(atom->get_location_element())) {
                ++breaches;
                msg_vdebug_impl(MSG_D_LEVEL_2, "IO rule: %s is placed on a site that is not an IO site",
                                atom->get_string_hpath().c_str());
            }
        }
    const bool ok = HOST::verdict("CIO::report_io_rules", netlist != nullptr && breaches == 0);
    HOST::journal("CIO::report_io_rules", io_atoms, ok);
    return ok;
}
