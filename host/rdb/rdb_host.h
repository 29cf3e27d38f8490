#pragma once
// Host-side controls of the report database, which the libraries never
// call: rendering a report as text and forgetting every report.
//
// Start reading at host/rdb/rdb_report.cpp.
#include <string>

class RDB_FOLDER_OBJECT;
class RDB_REPORT;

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

} // namespace HOST
