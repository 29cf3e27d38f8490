#pragma once
// The fitter's netlist-modification report. Operations that create,
// merge, remove or move atoms add one row per change to a table made on
// the environment; flushing the table puts its rows into the fitter report
// of the environment's revision (folder "Netlist Optimizations", table
// "Netlist Modifications"), so the fit report lists them. A table flushes
// what is left when it goes, so no row is lost.
//
// Journal: "FITCC_RDB_TABLE::add_netlist_modification(NODE, ACTION)" and
// "FITCC_RDB_TABLE::flush(ROWS)".
#include <cstdint>
#include <string>
#include <vector>
#include "cdb_atom_types.h"
#include "host_api.h"
#include "ysym_sys.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_ENV;
class HDB_INSTANCE_NAME;

// What happened to a row's node. The report names the known actions.
enum FITCC_RDB_TABLE_ACTION_ENUM : int {
    FITCC_RDB_NO_ACTION = 0,
    FITCC_RDB_ACTION_CREATED = 1,
    FITCC_RDB_ACTION_MERGED = 12,
    FITCC_RDB_ACTION_PLACED_AND_ROUTED = 13,
    FITCC_RDB_ACTION_PLACED_NOT_ROUTED = 14,
};
// The operation (table list) and the reason of a row, by number.
using e_FITCC_RDB_TABLE_LIST = int;
using FITCC_RDB_TABLE_REASON_ENUM = int;

// One change: the node, its atom type, the action, the operation and the
// reason; optionally the node's port and the node (type, port) it was
// merged into or connected to.
class HOST_API FITCC_RDB_NETLIST_MOD {
public:
    // The four pointers name the atoms and terms involved when the caller
    // has them; the report shows the names, ports and types set here.
    FITCC_RDB_NETLIST_MOD(const HDB_INSTANCE_NAME* node, CDB_ATOM_TYPE type, int action, e_FITCC_RDB_TABLE_LIST list,
                          FITCC_RDB_TABLE_REASON_ENUM reason, const CDB_ATOM_NODE* atom = nullptr,
                          const CDB_ATOM_OTERM* oterm = nullptr, const CDB_ATOM_NODE* dest_atom = nullptr,
                          const CDB_ATOM_ITERM* dest_iterm = nullptr);

    void set_port(YSYM port) { m_port = port; }
    void set_dest_node(const HDB_INSTANCE_NAME* node) { m_dest_node = node; }
    void set_dest_type(CDB_ATOM_TYPE type) { m_dest_type = type; }
    void set_dest_port(YSYM port) { m_dest_port = port; }

    const HDB_INSTANCE_NAME* get_node() const { return m_node; }
    CDB_ATOM_TYPE get_type() const { return m_type; }
    int get_action() const { return m_action; }
    e_FITCC_RDB_TABLE_LIST get_list() const { return m_list; }
    FITCC_RDB_TABLE_REASON_ENUM get_reason() const { return m_reason; }
    YSYM get_port() const { return m_port; }
    const HDB_INSTANCE_NAME* get_dest_node() const { return m_dest_node; }
    CDB_ATOM_TYPE get_dest_type() const { return m_dest_type; }
    YSYM get_dest_port() const { return m_dest_port; }
    const CDB_ATOM_NODE* get_atom() const { return m_atom; }
    const CDB_ATOM_OTERM* get_oterm() const { return m_oterm; }
    const CDB_ATOM_NODE* get_dest_atom() const { return m_dest_atom; }
    const CDB_ATOM_ITERM* get_dest_iterm() const { return m_dest_iterm; }

private:
    friend class FITCC_RDB_TABLE;
    const HDB_INSTANCE_NAME* m_node;
    CDB_ATOM_TYPE m_type;
    int m_action;
    e_FITCC_RDB_TABLE_LIST m_list;
    FITCC_RDB_TABLE_REASON_ENUM m_reason;
    const CDB_ATOM_NODE* m_atom;
    const CDB_ATOM_OTERM* m_oterm;
    const CDB_ATOM_NODE* m_dest_atom;
    const CDB_ATOM_ITERM* m_dest_iterm;
    YSYM m_port;
    const HDB_INSTANCE_NAME* m_dest_node = nullptr;
    CDB_ATOM_TYPE m_dest_type = CDB_ATOM_TYPE_NONE;
    YSYM m_dest_port;
};

class HOST_API FITCC_RDB_TABLE {
public:
    // The report's table and its column titles.
    static const char* const s_folder_name; // "Netlist Optimizations"
    static const char* const s_table_name;  // "Netlist Modifications"
    static const std::vector<std::string>& column_titles();

    // A table on an environment (null: the rows go to the report of the
    // host's compiler facade when flushed).
    explicit FITCC_RDB_TABLE(FITCC_ENV* env);
    ~FITCC_RDB_TABLE();
    FITCC_RDB_TABLE(const FITCC_RDB_TABLE&) = delete;
    FITCC_RDB_TABLE& operator=(const FITCC_RDB_TABLE&) = delete;

    // The operation and the reason that rows without their own take.
    void set_fitcc_rdb_table_algorithm(e_FITCC_RDB_TABLE_LIST list) { m_list = list; }
    e_FITCC_RDB_TABLE_LIST get_fitcc_rdb_table_algorithm() const { return m_list; }
    // Journaled: "FITCC_RDB_TABLE::push_reason(R)", "FITCC_RDB_TABLE::pop_reason(R)".
    void push_reason(FITCC_RDB_TABLE_REASON_ENUM reason);
    // Drops the last reason pushed (nothing when none is).
    void pop_reason();

    void add_netlist_modification(const FITCC_RDB_NETLIST_MOD& row);
    // The rows not flushed yet.
    const std::vector<FITCC_RDB_NETLIST_MOD>& get_pending_rows() const { return m_rows; }
    // Puts the pending rows into the fitter report, after the rows flushed
    // before. Without a compiler facade to name the revision the rows stay
    // pending.
    void flush();

private:
    FITCC_ENV* m_env;
    e_FITCC_RDB_TABLE_LIST m_list = 0;
    std::vector<FITCC_RDB_TABLE_REASON_ENUM> m_reasons;
    std::vector<FITCC_RDB_NETLIST_MOD> m_rows;
};
