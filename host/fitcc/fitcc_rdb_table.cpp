// The netlist-modification report: rows kept by a table until it is
// flushed into the fitter report of the environment's revision.
#include "fitcc_rdb_table.h"
#include <map>
#include <string>
#include "cdb_atom_factory.h"
#include "cdb_atom_netlist_sys.h"
#include "cmp_facade.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "hdb_instance_name.h"
#include "rdb_report_sys.h"

namespace {

std::string name_of(const HDB_INSTANCE_NAME* name) { return name ? name->get_short_hpath(HDB_HPATH_SHORT) : ""; }

// The kind name of an atom type ("" for none, the number for a type no
// kind has).
std::string type_text(CDB_ATOM_TYPE type)
{
    if (type == CDB_ATOM_TYPE_NONE) return "";
    static const std::map<int, std::string> s_names = [] {
        std::map<int, std::string> names;
        for (const std::string& kind : CDB_ATOM_FACTORY::get_kind_names()) {
            CDB_ATOM_NODE* atom = CDB_ATOM_FACTORY::create_node(kind, false);
            if (!atom) continue;
            names.emplace(static_cast<int>(atom->get_atom_type()), kind);
            delete atom;
        }
        return names;
    }();
    auto it = s_names.find(static_cast<int>(type));
    return it != s_names.end() ? it->second : std::to_string(static_cast<int>(type));
}

std::string action_text(int action)
{
    switch (action) {
    case FITCC_RDB_NO_ACTION: return "None";
    case FITCC_RDB_ACTION_CREATED: return "Created";
    case FITCC_RDB_ACTION_MERGED: return "Merged";
    case FITCC_RDB_ACTION_PLACED_AND_ROUTED: return "Placed and Routed";
    case FITCC_RDB_ACTION_PLACED_NOT_ROUTED: return "Placed but Not Routed";
    default: return "Action " + std::to_string(action);
    }
}

std::string port_text(YSYM port) { return port.is_null() ? "" : port.name(); }

} // namespace

FITCC_RDB_NETLIST_MOD::FITCC_RDB_NETLIST_MOD(const HDB_INSTANCE_NAME* node, CDB_ATOM_TYPE type, int action,
                                             e_FITCC_RDB_TABLE_LIST list, FITCC_RDB_TABLE_REASON_ENUM reason,
                                             const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm,
                                             const CDB_ATOM_NODE* dest_atom, const CDB_ATOM_ITERM* dest_iterm)
    : m_node(node), m_type(type), m_action(action), m_list(list), m_reason(reason), m_atom(atom), m_oterm(oterm),
      m_dest_atom(dest_atom), m_dest_iterm(dest_iterm)
{
}

const char* const FITCC_RDB_TABLE::s_folder_name = "Netlist Optimizations";
const char* const FITCC_RDB_TABLE::s_table_name = "Netlist Modifications";

const std::vector<std::string>& FITCC_RDB_TABLE::column_titles()
{
    static const std::vector<std::string> s_titles = {"Node",   "Type",      "Action",           "Operation",
                                                      "Reason", "Node Port", "Destination Node", "Destination Type",
                                                      "Destination Port"};
    return s_titles;
}

FITCC_RDB_TABLE::FITCC_RDB_TABLE(FITCC_ENV* env) : m_env(env) {}

FITCC_RDB_TABLE::~FITCC_RDB_TABLE()
{
    if (!m_rows.empty()) flush();
}

void FITCC_RDB_TABLE::push_reason(FITCC_RDB_TABLE_REASON_ENUM reason)
{
    HOST::journal("FITCC_RDB_TABLE::push_reason", reason);
    m_reasons.push_back(reason);
}

void FITCC_RDB_TABLE::pop_reason()
{
    HOST::journal("FITCC_RDB_TABLE::pop_reason", m_reasons.empty() ? -1 : m_reasons.back());
    if (!m_reasons.empty()) m_reasons.pop_back();
}

void FITCC_RDB_TABLE::add_netlist_modification(const FITCC_RDB_NETLIST_MOD& row)
{
    HOST::journal("FITCC_RDB_TABLE::add_netlist_modification", name_of(row.get_node()), row.get_action());
    m_rows.push_back(row);
    // A row without an operation or a reason of its own takes the table's.
    FITCC_RDB_NETLIST_MOD& r = m_rows.back();
    if (r.m_list == 0) r.m_list = m_list;
    if (r.m_reason == 0 && !m_reasons.empty()) r.m_reason = m_reasons.back();
}

void FITCC_RDB_TABLE::flush()
{
    HOST::journal("FITCC_RDB_TABLE::flush", m_rows.size());
    if (m_rows.empty()) return;
    // The environment the table was made on, while it is the current one;
    // otherwise the host's facade names the revision.
    const CMP_FACADE* cmp = nullptr;
    if (m_env != nullptr && m_env == FITCC_ENV::s_env) cmp = m_env->get_cmp();
    if (cmp == nullptr) cmp = FMAIN_ENV::get_cmp_facade();
    if (cmp == nullptr) return;
    RDB_REPORT* report = RDB_REPORT::get_report(cmp->get_revision_name(), RDB_REPORT_TYPE());
    RDB_FOLDER_OBJECT* folder = rdb_get_folder_by_name(report->get_main_folder_r(), s_folder_name, true);
    RDB_TABLE_OBJECT* table = rdb_get_table_by_name(folder, s_table_name, true);
    if (table->get_num_rows() == 0) table->add_row(column_titles());
    for (const FITCC_RDB_NETLIST_MOD& r : m_rows)
        table->add_row({name_of(r.get_node()), type_text(r.get_type()), action_text(r.get_action()),
                        std::to_string(r.get_list()), std::to_string(r.get_reason()), port_text(r.get_port()),
                        name_of(r.get_dest_node()), type_text(r.get_dest_type()), port_text(r.get_dest_port())});
    m_rows.clear();
}
