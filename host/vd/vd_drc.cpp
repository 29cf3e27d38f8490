/*
 * Answers whether the assignment options name at least one enabled rule; application and stage go
 * only to the journal and do not narrow the answer.
 */
#include "vd_drc.h"

#include <string>

#include "acf.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "hdb_option.h"

bool vd_drc_contains_enabled_rules(const QString& application, const QString& stage)
{
    const HDB_OPTION* o = HDB_OPTION::get_option(static_cast<const HDB_SECTION*>(HOST::assignment_options()),
                                                 DRC_ENABLED_RULES, false);
    bool rules = false;
    // A value made only of commas and spaces counts as no rules.
    if (o != nullptr)
        for (char c : o->get_value_str())
            if (c != ',' && c != ' ') rules = true;
    const bool answer = HOST::answer("vd_drc_contains_enabled_rules", rules);
    HOST::journal("vd_drc_contains_enabled_rules", application.toStdString(), stage.toStdString(), answer);
    return answer;
}
