#include "klop_factory.h"
#include "acf.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "hdb_option.h"

bool KLOP_FACTORY::is_klop_needed(CMP_FACADE* cmp)
{
    bool taps = false;
    if (cmp) {
        const HDB_OPTION* option =
            HDB_OPTION::get_option(static_cast<const HDB_SECTION*>(HOST::assignment_options()), VSR_FILE, false);
        const ACF_ASSIGNMENT* a = option ? option->get_assignment() : nullptr;
        taps = a != nullptr && a->is_global() && !a->get_unmodified_value(false).empty();
    }
    const bool needed = HOST::answer("KLOP_FACTORY::is_klop_needed", taps);
    HOST::journal("KLOP_FACTORY::is_klop_needed", needed);
    return needed;
}
