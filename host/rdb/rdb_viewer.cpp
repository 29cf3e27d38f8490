// The stand-in's report viewer, as far as a library can observe it: the
// command a user runs on a row of a Tcl table. The viewer fills the
// template's placeholders %COL_<n>% with the row's cells, each quoted as
// one Tcl word, so a cell such as d[3] or one holding a brace stays data
// when the command runs.
#include <tcl.h>
#include <cctype>
#include "gen/host_journal.h"
#include "ktcl.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"

namespace {

// The text as one Tcl word: the string form of a one-element list.
std::string quoted_word(const std::string& text)
{
    // Tcl's element quoting works on the text alone: no interpreter or Tcl
    // object is needed.
    int flags = 0;
    const int n = static_cast<int>(text.size());
    std::string out(static_cast<size_t>(Tcl_ScanCountedElement(text.data(), n, &flags)) + 1, '\0');
    out.resize(static_cast<size_t>(Tcl_ConvertCountedElement(text.data(), n, &out[0], flags)));
    return out;
}

} // namespace

namespace HOST {

std::string rdb_viewer_command(const RDB_TCL_TABLE_OBJECT& table, std::size_t cmd, std::size_t row)
{
    const auto& cmds = table.get_cmd_templates();
    if (cmd >= cmds.size() || row == 0 || row >= table.get_num_rows()) return std::string();
    const std::string& tpl = cmds[cmd]->get_template();
    const RDB_TABLE_ROW& cells = table.get_row(row);
    static const std::string open = "%COL_";
    std::string out;
    size_t i = 0;
    while (i < tpl.size()) {
        if (tpl.compare(i, open.size(), open) == 0) {
            size_t j = i + open.size();
            size_t col = 0;
            bool digits = false;
            while (j < tpl.size() && std::isdigit(static_cast<unsigned char>(tpl[j])) && j - i < open.size() + 6) {
                col = col * 10 + static_cast<size_t>(tpl[j] - '0');
                digits = true;
                ++j;
            }
            if (digits && j < tpl.size() && tpl[j] == '%') {
                out += quoted_word(cells.get_text(col));
                i = j + 1;
                continue;
            }
        }
        out += tpl[i++];
    }
    return out;
}

int rdb_viewer_run_command(const RDB_TCL_TABLE_OBJECT& table, std::size_t cmd, std::size_t row)
{
    const std::string text = rdb_viewer_command(table, cmd, row);
    journal("rdb_viewer_run_command", table.get_name(), cmd, row);
    Tcl_Interp* interp = ktcl_get_interpreter();
    if (!interp || text.empty()) return TCL_ERROR;
    return Tcl_EvalEx(interp, text.c_str(), static_cast<int>(text.size()), TCL_EVAL_GLOBAL);
}

} // namespace HOST
