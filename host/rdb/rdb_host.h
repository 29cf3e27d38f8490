#pragma once
// Host-side controls of the report database, which the libraries never
// call: rendering a report as text, forgetting every report, and the
// report viewer's row commands.
//
// Start reading at host/rdb/rdb_report.cpp.
#include <cstddef>
#include <string>

class RDB_FOLDER_OBJECT;
class RDB_REPORT;
class RDB_TCL_TABLE_OBJECT;

namespace HOST {

// The text of every panel of a folder, depth first in folder order; each
// panel is titled by its folder path ("Folder > Sub > Table").
std::string rdb_render_folder(const RDB_FOLDER_OBJECT& folder, const std::string& prefix = "");
// The whole report: its title line, then every panel.
std::string rdb_render_report(RDB_REPORT& report);
// Writes rdb_render_report into a file (replaced only when complete). On
// failure: false, and `error` says why.
bool rdb_write_report_text(RDB_REPORT& report, const std::string& path, std::string& error);
// Forgets every report.
void rdb_reset();

// The report viewer (rdb_viewer.cpp). The command `cmd` of a Tcl table as
// it runs on data row `row` (1 and up; row 0 is the header): its template
// with each placeholder %COL_<n>% replaced by cell n of the row, quoted as
// one Tcl word ("" for a missing cell). "" when the table has no such
// command or row.
std::string rdb_viewer_command(const RDB_TCL_TABLE_OBJECT& table, std::size_t cmd, std::size_t row);
// Runs that command in the host's interpreter, as a user choosing it on the
// row does; the Tcl status (TCL_ERROR without an interpreter or command).
int rdb_viewer_run_command(const RDB_TCL_TABLE_OBJECT& table, std::size_t cmd, std::size_t row);

} // namespace HOST
