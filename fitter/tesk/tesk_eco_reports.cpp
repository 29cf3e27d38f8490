// The ECO change reports (see h/tesk_eco_reports.h): the builders of the
// change and node port tables, the accumulated tables with the removal of
// automatic RAM duplicates, the viewer folders, the commit's write into the
// ECO change folder and the marking of earlier iterations.
#include "h/tesk_eco_reports.h"

#include <tcl.h>
#include <sstream>
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include "big_time.h"
#include "cmp_facade.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "frpt_report.h"
#include "fstr_app_names.h"
#include "h/tesk_clock_failure.h"
#include "h/tesk_eco_place_node.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_msgs.h"
#include "mem_manager.h"
#include "msg_internal_error.h"
#include "rdb_report_sys.h"

// Builds one-row change records and node port tables, gathers them by table name, and writes them
// as report tables into the fitter report's folders. add_and_report shows a record at once if
// asked, clears automatic connection duplicates, then hands it to add_to_tables, which files the
// rows in the static s_rows and the table's shape in s_formats. report_ecos ends a round by
// writing these tables or dropping them, and empties both stores either way; modify_old_reports
// relabels the rows already in the report. withdraw_rows takes back rows whose engine position was
// undone. The last part turns placement and clock failure tallies into message text.
const char* const ECO_STR = "ECO";
const char* const AUTO_RAM_ECO_STR = "Auto RAM ECO";

// Keeps the tables in the order they were first added, which is also the order report_ecos writes
// them, since the map of rows has no order of its own. Every format here must have an entry of the
// same name in s_rows: add_to_tables and report_ecos fail without it.
std::vector<TESK_ECO_RPT::RPT_FORMAT> TESK_ECO_RPT::s_formats;
std::unordered_map<std::string, std::vector<TESK_ECO_RPT::ACCUMULATED_ROW>> TESK_ECO_RPT::s_rows;

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The creator written into every command template.
const char* const TCL_CONSOLE = "fitwq_tcl_console";
// The builders of change rows stamp this into the Iteration cell; modify_old_reports later finds
// the column by its heading and overwrites the cells with PREVIOUS.
const char* const CURRENT = "Current";
const char* const PREVIOUS = "Previous";
const char* const ITERATION = "Iteration";

// While this is null, new rows get no position, and withdraw_rows keeps such rows whatever its
// predicate says.
TESK_ECO_RPT::POSITION_HOOK l_position_hook = nullptr;

using RPT_DATA = TESK_ECO_RPT::RPT_DATA;
using ROW = TESK_ECO_RPT::ROW;
using ACCUMULATED_ROW = TESK_ECO_RPT::ACCUMULATED_ROW;

// Wraps a single row as a table record. The row must hold one cell per column in the same order,
// as nothing here compares the two; cmd is left unset, so create_table makes a plain table of it.
RPT_DATA record(const char* name, std::vector<std::string> columns, ROW row)
{
    RPT_DATA d;
    d.name = name;
    d.columns = std::move(columns);
    d.rows.push_back(std::move(row));
    return d;
}

std::string upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for a negative char, which a byte
    // above 127 can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    // The half-open range [b, e) shrinks from both ends. For "  A&B " it goes from [0, 6) to [2,
    // 5) and gives "A&B"; for blank text b meets e and the result is empty.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string mask_text(uint64_t mask)
{
    char buffer[32];
    // The hex digits carry no leading zeros, so 0 reads "0x0". The longest text, "0x" and 16
    // digits, fits the buffer with room to spare.
    std::snprintf(buffer, sizeof buffer, "0x%" PRIx64, mask);
    return buffer;
}

// A name as one Tcl word, so that a name such as d[3] or one with a brace
// stays data when the viewer runs the command that holds it.
std::string tcl_word(const std::string& text)
{
    // Tcl's element quoting works on the text alone: no interpreter or Tcl
    // object is needed.
    int flags = 0;
    const int n = static_cast<int>(text.size());
    // The scan gives an upper bound for the quoted length and sets flags, which the conversion
    // must receive unchanged. The extra byte leaves room for the terminator Tcl writes, and the
    // resize then cuts the string to the true length: d[3] grows from 4 characters to the 6 of
    // {d[3]}.
    std::string out(static_cast<size_t>(Tcl_ScanCountedElement(text.data(), n, &flags)) + 1, '\0');
    out.resize(static_cast<size_t>(Tcl_ConvertCountedElement(text.data(), n, &out[0], flags)));
    return out;
}

// ---- automatic RAM duplicates of the connection table ----

// A connection row made automatically for a RAM (its fifth cell, Reason).
bool is_auto_ram(const ROW& row) { return row.size() >= 5 && row[4] == AUTO_RAM_ECO_STR; }

// Action, source, destination node and destination port are equal.
bool same_connection(const ROW& a, const ROW& b)
{
    // A row too short to name a connection matches nothing, so it cannot cause another row to be
    // dropped.
    if (a.size() < 4 || b.size() < 4) return false;
    for (size_t c = 0; c < 4; ++c)
        if (a[c] != b[c]) return false;
    return true;
}

// An automatic row never stands beside another of the same connection: a
// user row wins over an automatic one, and of two automatic rows the newer
// one stays.
void remove_duplicates_in_eco_connection_report(std::vector<ROW>& rows, std::vector<ACCUMULATED_ROW>& old_rows)
{
    // First pass: an old automatic row goes when any incoming row, user or automatic, names the
    // same connection. It has to run before the second pass; the other way round, an old automatic
    // row would push out the newer one.
    std::vector<ACCUMULATED_ROW> kept_old;
    for (ACCUMULATED_ROW& old : old_rows) {
        bool dropped = false;
        if (is_auto_ram(old.cells))
            for (const ROW& r : rows)
                if (same_connection(old.cells, r)) dropped = true;
        if (!dropped) kept_old.push_back(std::move(old));
    }
    old_rows = std::move(kept_old);
    // Second pass: an incoming automatic row goes when an old row of its connection is left. After
    // the first pass that can only be a user row. For example, old user row plus new automatic row
    // leaves the user row, while old automatic plus new automatic leaves the new one.
    std::vector<ROW> kept_new;
    for (ROW& r : rows) {
        bool dropped = false;
        if (is_auto_ram(r))
            for (const ACCUMULATED_ROW& old : old_rows)
                if (same_connection(r, old.cells)) dropped = true;
        if (!dropped) kept_new.push_back(std::move(r));
    }
    rows = std::move(kept_new);
}

// ---- the fitter report ----

// The compile facade: the fitter environment's, else the one the flow
// registered with the host.
CMP_FACADE* compile_facade()
{
    if (FITCC_ENV::s_env && FITCC_ENV::s_env->get_cmp()) return FITCC_ENV::s_env->get_cmp();
    return FMAIN_ENV::get_cmp_facade();
}

// The folder of that name under the main folder of the fitter report, made
// when `create`; null when it does not exist (or, without creation, when
// there is no report).
RDB_FOLDER_OBJECT* get_eco_report_folder(const std::string& folder_name, bool create)
{
    CMP_FACADE* cmp = compile_facade();
    RDB_REPORT* report = cmp ? RDB_REPORT::get_report(cmp->get_revision_name(), RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0))
                             : nullptr;
    if (report == nullptr) {
        // Asking to create a folder without a report is an internal error, whereas a mere lookup
        // gets null and the caller must test for it.
        INTERNAL_CHECK(!create, "!create", FITTER_MODULE_TAG);
        return nullptr;
    }
    return rdb_get_folder_by_name(report->get_main_folder_r(), folder_name, create);
}

RDB_TABLE_ROW* create_row(const ROW& cells)
{
    // The row and its elements are made with plain new and handed on as raw pointers: each element
    // to the row, and the row to add_row in create_table.
    auto* row = new RDB_TABLE_ROW();
    for (const std::string& c : cells) {
        auto* element = new RDB_TABLE_STRING_ELEMENT();
        element->set_string(c);
        row->push_back(element);
    }
    return row;
}

// A host table of the record: a Tcl table when it offers a command, with
// the header row, the command template and the rows.
std::unique_ptr<RDB_TABLE_OBJECT> create_table(const TESK_ECO_RPT::RPT_FORMAT& format, const std::vector<ROW>& rows)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table;
    if (format.cmd) {
        // The typed pointer is kept beside the unique_ptr because the command template can be
        // added only through the Tcl table type. It stays usable as long as the unique_ptr holds
        // the table.
        RDB_TCL_TABLE_OBJECT* tcl_table = rdb_create_rdb_tcl_table(format.name);
        table.reset(tcl_table);
        // The headings go in first and so become row 0; modify_old_reports relies on this when it
        // starts at row 1.
        table->add_row(create_row(format.columns));
        const TESK_ECO_RPT::CMD& c = *format.cmd;
        tcl_table->add_cmd_template(
            rdb_create_rdb_tcl_table_cmd_template(c.id, c.label, c.description, c.tcl_template));
    } else {
        table.reset(rdb_create_table(format.name));
        table->add_row(create_row(format.columns));
    }
    for (const ROW& r : rows) table->add_row(create_row(r));
    return table;
}

// Puts a finished table into a folder: change tables of the same name
// merge their rows, port and unplaced-node tables replace the old one.
void add_rpt_to_folder(std::unique_ptr<RDB_TABLE_OBJECT> table, const std::string& folder_name)
{
    RDB_FOLDER_OBJECT* folder = get_eco_report_folder(folder_name, true);
    // Copied now, because table is null after release() and the name is needed for the lookups and
    // for the removal.
    const std::string name = table->get_name();
    if (!rdb_object_exists_in_folder(folder, name)) {
        folder->push_back(table.release());
        return;
    }
    // The merge path is for plain tables that hold history. The unplaced-node table and the port
    // tables describe a present state, so old rows must not remain in them and they go on to the
    // replacement below.
    if (table->get_type() == RDB_OBJECT_TYPE_TABLE && name != RDB_ECO_UNPLACED_NODES &&
        folder_name != RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME) {
        RDB_TABLE_OBJECT* existing = rdb_get_table_by_name(folder, name, false);
        // After a successful merge the new table is still held by the unique_ptr, which frees it
        // on return.
        if (existing && rdb_merge_tables(existing, table.get())) return;
        // A table whose columns changed keeps its history beside the new one.
        folder->push_back(table.release());
        return;
    }
    // The old table goes first: removal is by name, and the new table has the same one.
    folder->remove(name);
    folder->push_back(table.release());
}

void reload_report() { frpt_reload_report(fstr_get_app_name(FSTR_APP_FITTER)); }

std::vector<ROW> cells_of(const std::vector<ACCUMULATED_ROW>& rows)
{
    // Leaves out the engine positions, which matter to withdraw_rows but have no column in the
    // report.
    std::vector<ROW> out;
    out.reserve(rows.size());
    for (const ACCUMULATED_ROW& r : rows) out.push_back(r.cells);
    return out;
}

} // namespace

// ---- builders -------------------------------------------------------------------

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_atom_data(const std::string& action, const std::string& name,
                                                          const std::string& type)
{
    return record(RDB_ECO_NODE_CHANGES, {"Action", "Name", "Type", ITERATION}, {action, name, type, CURRENT});
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_connection_data(const std::string& action, const std::string& source,
                                                                const std::string& destination_node,
                                                                const std::string& destination_port,
                                                                const std::string& reason)
{
    // The cell order is relied on elsewhere: same_connection compares the first four cells and
    // is_auto_ram reads the fifth. Upper-casing the port makes "d" and "D" count as the same
    // connection.
    return record(RDB_ECO_CONNECTION_CHANGES,
                  {"Action", "Source Output Signal", "Destination Node", "Destination Port", "Reason", ITERATION},
                  {action, source, destination_node, upper(destination_port), reason, CURRENT});
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_lutmask_data(const std::string& action, const std::string& node,
                                                             uint64_t old_mask, uint64_t new_mask,
                                                             const std::string& equation)
{
    std::string changed = mask_text(new_mask);
    // The equation follows the mask in brackets, upper-cased and trimmed: mask 8 with " a&b "
    // gives "0x8(A&B)". Without an equation the mask stands alone.
    if (!equation.empty()) changed += "(" + trimmed(upper(equation)) + ")";
    return record(RDB_ECO_LUTMAKS_CHANGES, {"Action", "Node", "Original Value", "Changed Value", ITERATION},
                  {action, node, mask_text(old_mask), changed, CURRENT});
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_io_setting_data(const std::string& pin, const std::string& setting,
                                                                const std::string& old_value,
                                                                const std::string& new_value)
{
    // The setting comes before the pin in the row, the reverse of the parameter order.
    return record(RDB_ECO_IO_SETTING_CHANGES, {"I/O Setting", "Pin", "Original Value", "Changed Value", ITERATION},
                  {setting, pin, old_value, new_value, CURRENT});
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_placement_data(const std::string& name, const std::string& location)
{
    return record(RDB_ECO_PLACEMENT_CHANGES, {"Name", "Location", ITERATION}, {name, location, CURRENT});
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_node_input_ports_data(const std::string& node,
                                                                      const std::vector<ROW>& rows)
{
    RPT_DATA d;
    // The node name is part of the table name, so each node has its own table and a new listing
    // replaces just that node's old one.
    d.name = node + " - Input Ports";
    // These headings must match the list in get_report_folder_name exactly, or the table lands in
    // the change folder and is no longer replaced as a port table.
    d.columns = {"Port", "Signal Name"};
    d.rows = rows;
    CMD c;
    c.id = c.label = "Remove This Connection";
    c.description = "Remove connection from an oterm to a node port";
    // The placeholders number the columns from zero: %COL_0% is the port and %COL_1% the signal
    // name, so reordering the columns means changing the template too. The node name is fixed text
    // in the command and therefore goes through tcl_word.
    c.tcl_template = std::string("itc_backend_cmd -creator ") + TCL_CONSOLE +
                     " {remove_connection -from %COL_1% -to " + tcl_word(node) + " -port %COL_0%} ";
    d.cmd = c;
    return d;
}

TESK_ECO_RPT::RPT_DATA TESK_ECO_RPT::create_eco_node_output_ports_data(const std::string& node,
                                                                       const std::vector<ROW>& rows)
{
    RPT_DATA d;
    d.name = node + " - Output Ports";
    d.columns = {"Port", "Signal Name"};
    d.rows = rows;
    return d;
}

// ---- accumulating -------------------------------------------------------------

void TESK_ECO_RPT::add_and_report(RPT_DATA data, bool show_now)
{
    // This must come before the record is moved from below. The viewer gets the rows as they
    // arrived, before any duplicates are removed.
    if (show_now) report_in_gui(data);
    if (data.name == RDB_ECO_CONNECTION_CHANGES) {
        // The old rows are taken out, filtered against the new ones and put back. On the first
        // connection record the lookup creates an empty entry, which add_to_tables then fills.
        std::vector<ACCUMULATED_ROW> old_rows = std::move(s_rows[data.name]);
        remove_duplicates_in_eco_connection_report(data.rows, old_rows);
        s_rows[data.name] = std::move(old_rows);
    }
    add_to_tables(std::move(data));
}

void TESK_ECO_RPT::add_to_tables(RPT_DATA data)
{
    // The hook is asked once per record, so all rows of one record share a position and are
    // withdrawn or kept together.
    const std::optional<ENGINE_POSITION> position = l_position_hook ? l_position_hook() : std::nullopt;
    std::vector<ACCUMULATED_ROW> added;
    added.reserve(data.rows.size());
    for (ROW& r : data.rows) added.push_back({std::move(r), position});
    // Tables are matched by name alone: the columns and command of the first record stay in force,
    // and later records of that name add just their rows.
    for (const RPT_FORMAT& f : s_formats)
        if (f.name == data.name) {
            std::vector<ACCUMULATED_ROW>& rows = s_rows.at(data.name);
            for (ACCUMULATED_ROW& r : added) rows.push_back(std::move(r));
            return;
        }
    s_formats.push_back(RPT_FORMAT{data.name, data.columns, data.cmd});
    s_rows[data.name] = std::move(added);
}

// ---- the fitter report --------------------------------------------------------

std::string TESK_ECO_RPT::get_report_folder_name(const RPT_DATA& data)
{
    // The folder is chosen by comparing the whole heading list. A changed or reordered heading
    // matches nothing here and falls through to the change folder.
    static const std::vector<std::string> ports = {"Port", "Signal Name"};
    static const std::vector<std::string> legal = {"Node Name",    "Legal Location", "Input Setup",
                                                   "Input Hold",   "Output Setup",   "Output Hold"};
    static const std::vector<std::string> illegal = {"Illegal Location", "Reason"};
    if (data.columns == ports) return RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME;
    if (data.columns == legal || data.columns == illegal) return RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME;
    return RDB_ECO_GUI_CHANGE_FOLDER_NAME;
}

void TESK_ECO_RPT::report_in_gui(const RPT_DATA& data)
{
    const std::string folder = get_report_folder_name(data);
    add_rpt_to_folder(create_table(data, data.rows), folder);
    reload_report();
}

void TESK_ECO_RPT::report_ecos(bool write)
{
    if (write)
        for (const RPT_FORMAT& f : s_formats) {
            auto it = s_rows.find(f.name);
            INTERNAL_CHECK(it != s_rows.end(), "it != s_rows.end()", FITTER_MODULE_TAG);
            add_rpt_to_folder(create_table(f, cells_of(it->second)), RDB_ECO_CHANGE_FOLDER_NAME);
        }
    // Both stores are emptied together, also when nothing is written, so the next round starts
    // with no formats lacking rows.
    s_rows.clear();
    s_formats.clear();
}

void TESK_ECO_RPT::clear_report_folder(const std::string& folder)
{
    // Looks the folder up without creating it; a missing report or folder leaves nothing to clear.
    if (RDB_FOLDER_OBJECT* f = get_eco_report_folder(folder, false)) f->clear();
}

void TESK_ECO_RPT::modify_old_reports()
{
    clear_report_folder(RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME);
    clear_report_folder(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME);
    reload_report();
    static const char* const tables[] = {RDB_ECO_NODE_CHANGES,       RDB_ECO_CONNECTION_CHANGES,
                                         RDB_ECO_LUTMAKS_CHANGES,    RDB_ECO_IO_SETTING_CHANGES,
                                         RDB_ECO_PLACEMENT_CHANGES, RDB_ECO_NODE_PORTS};
    for (const char* folder_name : {RDB_ECO_CHANGE_FOLDER_NAME, RDB_ECO_GUI_CHANGE_FOLDER_NAME}) {
        RDB_FOLDER_OBJECT* folder = get_eco_report_folder(folder_name, false);
        if (folder == nullptr) return;
        for (const char* name : tables) {
            RDB_TABLE_OBJECT* table = rdb_get_table_by_name(folder, name, false);
            if (table == nullptr) continue;
            const size_t col = table->find_col_index(ITERATION);
            // A table without an Iteration column has nothing to relabel and is passed over.
            if (col == RDB_TABLE_OBJECT::INDEX_OUT_OF_RANGE) continue;
            // Row 0 holds the headings; starting there would turn the heading "Iteration" into
            // "Previous", and the column could not be found next time. Cells that are not string
            // elements are left as they are.
            for (size_t r = 1; r < table->get_num_rows(); ++r)
                if (auto* cell = dynamic_cast<RDB_TABLE_STRING_ELEMENT*>(table->get_element(r, col)))
                    cell->set_string(PREVIOUS);
        }
    }
}

// ---- change-engine positions ------------------------------------------------------

TESK_ECO_RPT::POSITION_HOOK TESK_ECO_RPT::set_position_hook(POSITION_HOOK hook)
{
    // The former hook is returned so that a caller can put it back when done.
    POSITION_HOOK previous = l_position_hook;
    l_position_hook = hook;
    return previous;
}

// Removes the rows whose position the predicate calls undone and returns how many went. With three
// rows at positions of which two are undone, one row stays and the result grows by 2.
size_t TESK_ECO_RPT::withdraw_rows(const std::function<bool(const ENGINE_POSITION&)>& undone)
{
    size_t withdrawn = 0;
    std::vector<std::string> emptied;
    for (auto& entry : s_rows) {
        std::vector<ACCUMULATED_ROW>& rows = entry.second;
        const size_t before = rows.size();
        std::vector<ACCUMULATED_ROW> kept;
        for (ACCUMULATED_ROW& r : rows)
            if (!r.position || !undone(*r.position)) kept.push_back(std::move(r));
        rows = std::move(kept);
        withdrawn += before - rows.size();
        // Notes just the tables that lost their last row in this call. A table recorded with no
        // rows from the start is not listed and so keeps its format.
        if (before != 0 && rows.empty()) emptied.push_back(entry.first);
    }
    // A table all of whose rows went is written no more.
    for (auto it = s_formats.begin(); it != s_formats.end();) {
        auto rows = s_rows.find(it->name);
        if (rows != s_rows.end() && rows->second.empty() &&
            std::find(emptied.begin(), emptied.end(), it->name) != emptied.end()) {
            // Rows and format go together to keep the two stores in step. The iterator returned by
            // erase already points at the next format, so this branch must not advance it again.
            s_rows.erase(rows);
            it = s_formats.erase(it);
        } else {
            ++it;
        }
    }
    return withdrawn;
}

const std::vector<TESK_ECO_RPT::RPT_FORMAT>& TESK_ECO_RPT::get_formats() { return s_formats; }

std::vector<TESK_ECO_RPT::ACCUMULATED_ROW> TESK_ECO_RPT::get_rows(const std::string& name)
{
    auto it = s_rows.find(name);
    // An unknown name gives an empty list. The result is a copy, so it stays valid when the stored
    // rows change or are cleared.
    return it == s_rows.end() ? std::vector<ACCUMULATED_ROW>() : it->second;
}

// ---- times ------------------------------------------------------------------------

std::string ps_to_ns(int picoseconds)
{
    return BIG_TIME(picoseconds, BIG_TIME::PS).to_string_without_unit(BIG_TIME::NS, 3, false);
}

// ---- placement and clock failure texts ----------------------------------------------

const char* const clock_failure_descriptions[5] = {
    "the node being driven by global signals with non-overlapping regions",
    "the node being driven by one or more global signals that are only available within the region ",
    "the node being driven by one or more global signals that are only available within the regions: ",
    "row legality failure",
    "clock legality failure",
};

namespace {

std::string box_text(const YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>& box)
{
    std::ostringstream os;
    os << box;
    return os.str();
}

// Percent of the total, truncated (the shares need not add up to 100).
int share(int32_t count, int32_t total) { return static_cast<int>(int64_t(count) * 100 / total); }

std::string point_text(const YTL::POINT<2, int, YTL::DEFAULT_COORDINATE_SPACE>& p)
{
    std::ostringstream os;
    os << p;
    return os.str();
}

} // namespace

std::string region_string(const YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>& box, bool with_prefix)
{
    // An empty box, such as minimum (1, 1) with maximum (0, 0), has no text and is an internal
    // error.
    INTERNAL_CHECK(box.is_valid(), "region.is_valid()", FITTER_MODULE_TAG);
    // A box whose two corners coincide covers one grid point and is written as that point, with
    // "at " in place of "in region " when a prefix is wanted.
    if (box.get_min_point() == box.get_max_point())
        return (with_prefix ? "at " : "") + point_text(box.get_min_point());
    return (with_prefix ? "in region " : "") + box_text(box);
}

std::string CLOCK_FAILURE::status_message() const
{
    // The kind is used directly as an index into the five descriptions, so their order must follow
    // the numbering of the kinds.
    INTERNAL_CHECK(kind >= 0 && kind < 5, "kind", FITTER_MODULE_TAG);
    std::string text = clock_failure_descriptions[kind];
    if (regions.empty()) return text;
    // All regions but the last are joined with commas; with three regions the loop writes two.
    // Writing k + 1 < size() avoids subtracting from an unsigned size.
    for (size_t k = 0; k + 1 < regions.size(); ++k) text += region_string(regions[k], false) + ", ";
    // The last region is always written as a box.
    return text + box_text(regions.back());
}

std::string status_pair_text(const VCM_STATUS_PAIR& status)
{
    const int find = static_cast<int>(status.first);
    const int implement = static_cast<int>(status.second);
    INTERNAL_CHECK(find >= 0 && find < 10, "status.first", FITTER_MODULE_TAG);
    INTERNAL_CHECK(implement >= 0 && implement < 12, "status.second", FITTER_MODULE_TAG);
    // For IMPLEMENT the first status says only that legalising failed, so the text comes from the
    // second. For any other first status the second must be OK, as it would otherwise be lost from
    // the text.
    if (status.first == VCM_FIND_LOC_STATUS::IMPLEMENT) {
        INTERNAL_CHECK(status.second != VCM_IMPLEMENT_STATUS::OK, "status.second != VCM_IMPLEMENT_STATUS::OK",
                       FITTER_MODULE_TAG);
        return vcm_status_descriptions[implement];
    }
    INTERNAL_CHECK(status.second == VCM_IMPLEMENT_STATUS::OK,
                   "status.first == VCM_FIND_LOC_STATUS::IMPLEMENT || status.second == VCM_IMPLEMENT_STATUS::OK",
                   FITTER_MODULE_TAG);
    return find_loc_descriptions[find];
}

// Builds a message tree: the top names the node and region, each distinct status gets a
// sub-message with its share, and clock failures are split further by kind. Returns null when
// nothing was tallied; otherwise the caller takes over the raw pointer.
MSG_POST* message(const PLACE_FAILURE_COUNTER& counter, const std::string& node_name, const std::string& region)
{
    if (counter.status.empty()) return nullptr;
    std::unique_ptr<MSG_POST> top(MSG_TESK::W::ECO_FAILED_PLACEMENT_TOP(node_name, region));
    // The tally is not empty here, so the total that share divides by is above zero. Counts of 1
    // and 2 give a total of 3 and shares of 33 and 66.
    int32_t total = 0;
    for (const auto& entry : counter.status) total += entry.second;
    for (const auto& entry : counter.status) {
        const std::string text = status_pair_text(entry.first);
        std::unique_ptr<MSG_POST> sub(MSG_TESK::W::ECO_FAILED_PLACEMENT_SUB(share(entry.second, total), text));
        if (entry.first.first == VCM_FIND_LOC_STATUS::CLOCK_LEGALITY) {
            // PLACE_FAILURE_COUNTER adds a clock entry for every clock-legality status it counts,
            // so an empty clock tally here means the two have come apart.
            INTERNAL_CHECK(!counter.clock.empty(), "!counter.clock.empty()", FITTER_MODULE_TAG);
            // The kinds are shares of the clock failures alone, not of all failures: if 4 of 8
            // failures are clock failures and 1 of these is a row failure, the row line says 25,
            // not 12.
            int32_t clock_total = 0;
            for (const auto& c : counter.clock) clock_total += c.second;
            for (const auto& c : counter.clock)
                sub->add_sub_message(
                    MSG_TESK::W::ECO_CLOCK_FAILURE_SUB(share(c.second, clock_total), c.first.status_message()));
        }
        // The sub-message is attached once its own clock lines are in place; until release() the
        // unique_ptr would free it on an early exit.
        top->add_sub_message(sub.release());
    }
    return top.release();
}
