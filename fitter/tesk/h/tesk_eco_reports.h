#pragma once
// The ECO change reports: every change ECO mode makes (a node created or
// removed, a connection, a LUT mask, an IO setting, a placement) becomes one
// row of a change table. Rows accumulate while a design is loaded; a change
// may also be shown at once in a viewer folder of the fitter report. At a
// commit whose checks pass every accumulated table goes into the ECO change
// folder of the fitter report; the next load marks the rows already there
// "Previous", so the report keeps the whole history and only the latest
// iteration reads "Current".
//
// The same record and viewer machinery carry the node port tables and the
// location and unplaced-node tables, which are shown but never accumulated.
//
//   TESK_ECO_RPT::add_and_report(
//       TESK_ECO_RPT::create_eco_connection_data("Add", "a|q", "r", "d", ECO_STR), false);
//   ...
//   TESK_ECO_RPT::report_ecos(true);   // at commit
//
// Every accumulated row also records the change-engine position at which it
// was added, asked of a hook that the change-engine wrapper installs; rows
// whose edit an undo took back can then be withdrawn.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>
#include "ytl_bbox_sys.h"

class CDB_ATOM_NODE;
class MSG_POST;
struct PLACE_FAILURE_COUNTER;
struct TESK_LOC_FAILURE;
struct TESK_LOC_SLACK;
enum class VCM_FIND_LOC_STATUS : int32_t;
enum class VCM_IMPLEMENT_STATUS : int8_t;

// Reason of a connection change made by a user edit, and of one made
// automatically for a RAM (whose duplicates the tables drop).
extern const char* const ECO_STR;
extern const char* const AUTO_RAM_ECO_STR;

class TESK_ECO_RPT {
public:
    TESK_ECO_RPT() = delete;

    // The command a viewer table offers on its rows: %COL_0% and %COL_1% in
    // the template stand for cells 0 and 1 of the row it runs on.
    struct CMD {
        std::string id;
        std::string label;
        std::string description;
        std::string tcl_template;
    };

    using ROW = std::vector<std::string>;

    // One table: its name (also its key in the accumulated state), its
    // column titles and, for tables that offer one, its command.
    struct RPT_FORMAT {
        std::string name;
        std::vector<std::string> columns;
        std::optional<CMD> cmd;
    };

    struct RPT_DATA : RPT_FORMAT {
        std::vector<ROW> rows;
    };

    // Where the change engine stood when a row was added: which engine (a
    // new one after every timing update and commit) and its checkpoint.
    struct ENGINE_POSITION {
        uint64_t engine = 0;
        uint64_t checkpoint = 0;
    };
    // Answers the position now, or none while no engine exists.
    using POSITION_HOOK = std::optional<ENGINE_POSITION> (*)();

    // An accumulated row with the position it was added at (none without a
    // hook).
    struct ACCUMULATED_ROW {
        ROW cells;
        std::optional<ENGINE_POSITION> position;
    };

    // ---- the change tables (one row each, "Current" in the last cell) ----
    static RPT_DATA create_eco_atom_data(const std::string& action, const std::string& name, const std::string& type);
    static RPT_DATA create_eco_connection_data(const std::string& action, const std::string& source,
                                               const std::string& destination_node,
                                               const std::string& destination_port, const std::string& reason);
    static RPT_DATA create_eco_lutmask_data(const std::string& action, const std::string& node, uint64_t old_mask,
                                            uint64_t new_mask, const std::string& equation);
    static RPT_DATA create_eco_io_setting_data(const std::string& pin, const std::string& setting,
                                               const std::string& old_value, const std::string& new_value);
    static RPT_DATA create_eco_placement_data(const std::string& name, const std::string& location);

    // ---- the node port tables (rows of port name and signal name) ----
    static RPT_DATA create_eco_node_input_ports_data(const std::string& node, const std::vector<ROW>& rows);
    static RPT_DATA create_eco_node_output_ports_data(const std::string& node, const std::vector<ROW>& rows);

    // ---- the location and unplaced-node tables ----
    static RPT_DATA create_legal_locations_data(const std::vector<TESK_LOC_SLACK>& locations, const std::string& node);
    static RPT_DATA create_illegal_locations_data(const std::vector<TESK_LOC_FAILURE>& locations,
                                                  const std::string& node);
    static RPT_DATA create_eco_unplaced_nodes_report_data(const std::vector<CDB_ATOM_NODE*>& atoms);

    // ---- accumulating and showing ----
    // The entry for every change row: shows the table at once when asked,
    // then accumulates its rows (automatic RAM duplicates of the connection
    // table dropped).
    static void add_and_report(RPT_DATA data, bool show_now);
    // Accumulates the record as it is.
    static void add_to_tables(RPT_DATA data);
    // Adds the record as a table to the viewer folder its columns choose.
    static void report_in_gui(const RPT_DATA& data);
    static std::string get_report_folder_name(const RPT_DATA& data);
    // At commit: writes the accumulated tables into the ECO change folder
    // when `write`, and empties the accumulated state in every case.
    static void report_ecos(bool write);
    // At the start of ECO mode: clears the location and node port viewer
    // folders and marks the rows of earlier iterations "Previous".
    static void modify_old_reports();
    // Clears a folder of the fitter report when it exists; never creates it.
    static void clear_report_folder(const std::string& folder);

    // ---- change-engine positions ----
    // Installs the hook (null: none) and returns the previous one.
    static POSITION_HOOK set_position_hook(POSITION_HOOK hook);
    // Removes every accumulated row that has a position for which `undone`
    // is true; a table left without rows is dropped. Answers how many rows
    // went.
    static size_t withdraw_rows(const std::function<bool(const ENGINE_POSITION&)>& undone);

    // ---- what is accumulated ----
    // The table formats, in the order each name was first added.
    static const std::vector<RPT_FORMAT>& get_formats();
    // The accumulated rows of a table (none for an unknown name).
    static std::vector<ACCUMULATED_ROW> get_rows(const std::string& name);

private:
    // At most one format per table name, in the order each name was first
    // added; a name is in s_formats only when it is a key of s_rows.
    static std::vector<RPT_FORMAT> s_formats;
    static std::unordered_map<std::string, std::vector<ACCUMULATED_ROW>> s_rows;
};

// A time in picoseconds as nanoseconds with three decimals, no unit
// (1234 gives "1.234", -50 gives "-0.050").
std::string ps_to_ns(int picoseconds);

// "at (x, y)" for a box of one point, else "in region (x1, y1) -> (x2, y2)";
// without the prefix the leading words are left out.
std::string region_string(const YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>& box, bool with_prefix);

// The text of a placement try's status pair (find status, implement
// status): the implement status's text for find status 8, else the find
// status's. A pair that breaks the engine's rule (implement status 11
// exactly when the find status is not 8) is an internal error.
std::string status_pair_text(const std::pair<VCM_FIND_LOC_STATUS, VCM_IMPLEMENT_STATUS>& status);

// The clock-failure texts by kind; kinds 1 and 2 end in a blank, after
// which the regions follow.
extern const char* const clock_failure_descriptions[5];

// The warning that a node could not be placed in a region, with one
// sub-message per reason and its share of the tried locations; null when
// the counter holds no failure. The caller posts it (post_error of the
// name translator takes it over).
MSG_POST* message(const PLACE_FAILURE_COUNTER& counter, const std::string& node_name, const std::string& region);
