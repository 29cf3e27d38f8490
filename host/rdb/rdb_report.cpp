// The report database and its text form. Reports live in one table keyed
// by revision and type; each is a tree of folders with tables and links.
// A panel renders as a titled grid:
//
//   +--------------------+
//   ; Folder > Table     ;
//   +---------+----------+
//   ; Action  ; Name     ;
//   +---------+----------+
//   ; removed ; top|reg  ;
//   +---------+----------+
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include "rdb_report_sys.h"
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"
#include "rdb/rdb_host.h"

// Keeps the reports in one process-wide map behind one recursive mutex and renders their folder
// trees as text grids. get_report, or load on a locked accessor, creates a report on first use;
// the rdb_get and rdb_create functions help fill its folders, and the render functions walk them.
// Folders own their children, so a pointer to one lasts until it is removed or its report is
// destroyed. Looking up a report locks the map only for the lookup, so threads that share a report
// must hold RDB_CONCURRENT_ACCESS or an accessor while they work on it.
const char* const RDB_PLEXA_REGISTER_RESTRICTIONS_TABLE = "Pipeline Register Restrictions";
const char* const RDB_NETLIST_MODIFICATIONS_TABLE = "Netlist Modifications";
const char* const RDB_ECO_NODE_CHANGES = "Node Changes";
const char* const RDB_ECO_CONNECTION_CHANGES = "Connection Changes";
const char* const RDB_ECO_LUTMAKS_CHANGES = "LUT Mask Changes";
const char* const RDB_ECO_IO_SETTING_CHANGES = "I/O Setting Changes";
const char* const RDB_ECO_PLACEMENT_CHANGES = "Placement Changes";
const char* const RDB_ECO_NODE_PORTS = "Node Ports";
const char* const RDB_ECO_UNPLACED_NODES = "Unplaced Nodes";
const char* const RDB_ECO_CHANGE_FOLDER_NAME = "ECO Changes";
const char* const RDB_ECO_GUI_CHANGE_FOLDER_NAME = "ECO Viewer Changes";
const char* const RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME = "ECO Viewer Node Ports";
const char* const RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME = "ECO Viewer Locations";

namespace {

// Recursive, because a thread that holds an accessor may still call get_report, rdb_render_report
// or rdb_reset, which lock again.
std::recursive_mutex& db_mutex()
{
    static std::recursive_mutex m;
    return m;
}

// Callers must hold db_mutex(). The unique_ptr values keep a report at the same address while
// others are added.
std::map<std::pair<std::string, std::pair<int, int>>, std::unique_ptr<RDB_REPORT>>& reports()
{
    static std::map<std::pair<std::string, std::pair<int, int>>, std::unique_ptr<RDB_REPORT>> r;
    return r;
}

// The snapshot is part of the key, so two snapshots of one label are separate reports.
std::pair<std::string, std::pair<int, int>> key_of(const std::string& revision, const RDB_REPORT_TYPE& t)
{
    return {revision, {t.label, t.snapshot}};
}

} // namespace

RDB_OBJECT::~RDB_OBJECT() = default;
RDB_TABLE_ELEMENT::~RDB_TABLE_ELEMENT() = default;

RDB_TABLE_ROW::RDB_TABLE_ROW(const std::vector<std::string>& cells)
{
    for (const std::string& c : cells) push_back(new RDB_TABLE_STRING_ELEMENT(c));
}

RDB_TABLE_ROW::~RDB_TABLE_ROW() = default;

std::string RDB_TABLE_ROW::get_text(std::size_t col) const
{
    RDB_TABLE_ELEMENT* e = get_element(col);
    return e ? e->get_text() : std::string();
}

// Deep copy: cells are cloned, and a null cell stays null so that later columns keep their index.
RDB_TABLE_ROW RDB_TABLE_ROW::copy() const
{
    RDB_TABLE_ROW r;
    for (const auto& e : m_elements) r.m_elements.emplace_back(e ? e->clone() : nullptr);
    return r;
}

RDB_TABLE_OBJECT::~RDB_TABLE_OBJECT() = default;

// Takes ownership: the contents move into the table and the emptied row object is freed on return,
// so the caller must not use its pointer afterwards.
void RDB_TABLE_OBJECT::add_row(RDB_TABLE_ROW* row)
{
    if (!row) return;
    std::unique_ptr<RDB_TABLE_ROW> owned(row);
    m_rows.push_back(std::move(*owned));
}

void RDB_TABLE_OBJECT::add_row(const std::vector<std::string>& cells) { m_rows.emplace_back(cells); }

// Rows may differ in length; the longest one counts, and it is searched for on each call.
std::size_t RDB_TABLE_OBJECT::get_num_cols() const
{
    std::size_t n = 0;
    for (const RDB_TABLE_ROW& r : m_rows) n = std::max(n, r.size());
    return n;
}

// Row 0 is the header. A null cell is skipped because get_text gives it the same empty string as a
// blank title. If a title occurs twice, the leftmost column wins.
std::size_t RDB_TABLE_OBJECT::find_col_index(const std::string& title) const
{
    if (m_rows.empty()) return INDEX_OUT_OF_RANGE;
    const RDB_TABLE_ROW& header = m_rows.front();
    for (std::size_t c = 0; c < header.size(); ++c)
        if (header.get_element(c) && header.get_text(c) == title) return c;
    return INDEX_OUT_OF_RANGE;
}

RDB_TCL_TABLE_OBJECT::~RDB_TCL_TABLE_OBJECT() = default;
RDB_FOLDER_OBJECT::~RDB_FOLDER_OBJECT() = default;
RDB_LINK_OBJECT::~RDB_LINK_OBJECT() = default;

// Takes ownership. Names are not checked for duplicates, and find and remove reach only the first
// child of a name.
void RDB_FOLDER_OBJECT::push_back(RDB_OBJECT* object)
{
    if (!object) return;
    HOST::journal("RDB_FOLDER_OBJECT::push_back", get_name(), object->get_name());
    m_children.emplace_back(object);
}

RDB_OBJECT* RDB_FOLDER_OBJECT::find(const std::string& name) const
{
    for (const auto& c : m_children)
        if (c->get_name() == name) return c.get();
    return nullptr;
}

// Looks at direct children only. Erasing destroys the object, with its whole subtree if it is a
// folder, so pointers into it become invalid.
bool RDB_FOLDER_OBJECT::remove(const std::string& name)
{
    HOST::journal("RDB_FOLDER_OBJECT::remove", get_name(), name);
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if ((*it)->get_name() == name) {
            m_children.erase(it);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------

RDB_REPORT::RDB_REPORT(std::string revision, const RDB_REPORT_TYPE& type)
    : m_revision(std::move(revision)), m_type(type), m_main("")
{
}

RDB_REPORT::~RDB_REPORT() = default;

std::string RDB_REPORT::get_title() const
{
    // A label without a case keeps its number in the title: 42 gives "Report 42".
    switch (m_type.label) {
    case RDB_REPORT_LABEL_FITTER: return "Fitter Report";
    case RDB_REPORT_LABEL_COMPILATION: return "Compilation Report";
    case RDB_REPORT_LABEL_TIMING_ANALYZER: return "Timing Analyzer Report";
    default: return "Report " + std::to_string(m_type.label);
    }
}

RDB_REPORT* RDB_REPORT::get_report(const std::string& revision, const RDB_REPORT_TYPE& type)
{
    HOST::journal("RDB_REPORT::get_report", revision, type.label, type.snapshot);
    std::lock_guard<std::recursive_mutex> lock(db_mutex());
    // Indexing inserts an empty entry for a new key, which the next line fills before the lock is
    // released.
    std::unique_ptr<RDB_REPORT>& r = reports()[key_of(revision, type)];
    if (!r) r.reset(new RDB_REPORT(revision, type));
    return r.get();
}

RDB_REPORT* RDB_REPORT::find_report(const std::string& revision, const RDB_REPORT_TYPE& type)
{
    std::lock_guard<std::recursive_mutex> lock(db_mutex());
    // Uses find, not indexing, so that asking for an unknown report leaves no empty entry behind.
    auto it = reports().find(key_of(revision, type));
    return it == reports().end() ? nullptr : it->second.get();
}

// Holds the database for the object's lifetime. It must be destroyed on the thread that created
// it, since a mutex may only be unlocked by its owner.
RDB_CONCURRENT_ACCESS::RDB_CONCURRENT_ACCESS() { db_mutex().lock(); }
RDB_CONCURRENT_ACCESS::~RDB_CONCURRENT_ACCESS() { db_mutex().unlock(); }

// Blocks until other threads have let go of the database, then keeps it until unlock() or
// destruction.
RDB_REPORT_ACCESSOR::RDB_REPORT_ACCESSOR(const std::string& revision, const RDB_REPORT_TYPE& type)
    : m_revision(revision), m_type(type)
{
    HOST::journal("RDB_REPORT_ACCESSOR::lock", revision, type.label, type.snapshot);
    db_mutex().lock();
    m_locked = true;
}

RDB_REPORT_ACCESSOR::~RDB_REPORT_ACCESSOR()
{
    // After an explicit unlock() the flag is false, which prevents a second unlock of a mutex this
    // object no longer holds.
    if (m_locked) db_mutex().unlock();
}

bool RDB_REPORT_ACCESSOR::load()
{
    const bool ok = HOST::verdict("RDB_REPORT_ACCESSOR::load", m_locked);
    HOST::journal("RDB_REPORT_ACCESSOR::load", ok);
    if (!ok) return false;
    // No lock is taken here: the map access relies on the one from the constructor.
    std::unique_ptr<RDB_REPORT>& r = reports()[key_of(m_revision, m_type)];
    if (!r) r.reset(new RDB_REPORT(m_revision, m_type));
    m_report = r.get();
    return true;
}

// Copies nothing back: load points m_report at the report in the map itself, so changes made
// through it are already in place.
bool RDB_REPORT_ACCESSOR::write(const std::string& revision, const RDB_REPORT_TYPE& type)
{
    const bool ok = HOST::verdict("RDB_REPORT_ACCESSOR::write", m_locked && m_report != nullptr);
    HOST::journal("RDB_REPORT_ACCESSOR::write", revision, type.label, ok);
    return ok;
}

void RDB_REPORT_ACCESSOR::unlock(bool discard)
{
    HOST::journal("RDB_REPORT_ACCESSOR::unlock", discard);
    if (!m_locked) return;
    m_locked = false;
    db_mutex().unlock();
}

// ---------------------------------------------------------------------------

RDB_TABLE_OBJECT* rdb_create_table(const std::string& name)
{
    HOST::journal("rdb_create_table", name);
    // The caller owns the table until push_back hands it to a folder.
    return new RDB_TABLE_OBJECT(name);
}

RDB_TCL_TABLE_OBJECT* rdb_create_rdb_tcl_table(const std::string& name)
{
    HOST::journal("rdb_create_rdb_tcl_table", name);
    return new RDB_TCL_TABLE_OBJECT(name);
}

RDB_TCL_TABLE_CMD_TEMPLATE* rdb_create_rdb_tcl_table_cmd_template(const std::string& id, const std::string& label,
                                                                  const std::string& description,
                                                                  const std::string& tcl_template)
{
    HOST::journal("rdb_create_rdb_tcl_table_cmd_template", id);
    return new RDB_TCL_TABLE_CMD_TEMPLATE(id, label, description, tcl_template);
}

RDB_FOLDER_OBJECT* rdb_get_folder_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name, bool create)
{
    HOST::journal("rdb_get_folder_by_name", name, create);
    if (!folder) return nullptr;
    RDB_OBJECT* o = folder->find(name);
    // A table or link of that name gives null even with create set, so no second child of the same
    // name is added.
    if (o) return o->get_type() == RDB_OBJECT_TYPE_FOLDER ? static_cast<RDB_FOLDER_OBJECT*>(o) : nullptr;
    if (!create) return nullptr;
    auto* f = new RDB_FOLDER_OBJECT(name);
    folder->push_back(f);
    return f;
}

RDB_TABLE_OBJECT* rdb_get_table_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name, bool create)
{
    HOST::journal("rdb_get_table_by_name", name, create);
    if (!folder) return nullptr;
    RDB_OBJECT* o = folder->find(name);
    // A Tcl table is accepted as a table too, but one created here is a plain table.
    if (o)
        return (o->get_type() == RDB_OBJECT_TYPE_TABLE || o->get_type() == RDB_OBJECT_TYPE_TCL_TABLE)
                   ? static_cast<RDB_TABLE_OBJECT*>(o)
                   : nullptr;
    if (!create) return nullptr;
    auto* t = new RDB_TABLE_OBJECT(name);
    folder->push_back(t);
    return t;
}

bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT* folder, const std::string& name)
{
    return folder && folder->find(name) != nullptr;
}

// Appends the data rows of one table to another with the same header: a header and 2 rows, merged
// with a header and 3 rows, gives 6 rows in all. Merging a table into itself is refused, because
// the loop would chase a row count that grows with each added row.
bool rdb_merge_tables(RDB_TABLE_OBJECT* into, const RDB_TABLE_OBJECT* from)
{
    HOST::journal("rdb_merge_tables", into ? into->get_name() : "null", from ? from->get_name() : "null");
    if (!into || !from || into == from) return false;
    if (from->get_num_rows() == 0) return true;
    // An empty target has no header to compare, so it takes every row, header included.
    if (into->get_num_rows() == 0) {
        for (std::size_t r = 0; r < from->get_num_rows(); ++r) into->add_row(new RDB_TABLE_ROW(from->get_row(r).copy()));
        return true;
    }
    const RDB_TABLE_ROW& a = into->get_row(0);
    const RDB_TABLE_ROW& b = from->get_row(0);
    // Headers are compared in full before a row is added, so a mismatch leaves the target
    // unchanged.
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a.get_text(c) != b.get_text(c)) return false;
    for (std::size_t r = 1; r < from->get_num_rows(); ++r) into->add_row(new RDB_TABLE_ROW(from->get_row(r).copy()));
    return true;
}

RDB_LINK_OBJECT* rdb_create_link_report(const std::string& name, const std::string& creator)
{
    HOST::journal("rdb_create_link_report", name, creator);
    auto* l = new RDB_LINK_OBJECT(name, name);
    l->set_creator_module(creator);
    return l;
}

// rdb_create_link_report compares type names with these texts, so rewording one changes which
// names it accepts. The titles from get_title are worded separately.
std::string rdb_get_report_type_text(int label)
{
    switch (label) {
    case RDB_REPORT_LABEL_COMPILATION: return "Compilation";
    case RDB_REPORT_LABEL_TIMING_ANALYZER: return "Timing Analyzer";
    case RDB_REPORT_LABEL_FITTER: return "Fitter";
    default: return "Report " + std::to_string(label);
    }
}

// Points a link at a report by type name, creating the report if needed, with snapshot 0. An
// unknown type name gives null and leaves the link's target as it was.
RDB_REPORT* rdb_create_link_report(RDB_LINK_OBJECT* link, const std::string& revision, const std::string& type_text)
{
    HOST::journal("rdb_create_link_report", link ? link->get_name() : std::string("null"), revision, type_text);
    if (!link) return nullptr;
    for (int label : {RDB_REPORT_LABEL_COMPILATION, RDB_REPORT_LABEL_TIMING_ANALYZER, RDB_REPORT_LABEL_FITTER}) {
        if (rdb_get_report_type_text(label) != type_text) continue;
        std::lock_guard<std::recursive_mutex> lock(db_mutex());
        std::unique_ptr<RDB_REPORT>& r = reports()[key_of(revision, RDB_REPORT_TYPE(label, 0))];
        if (!r) r.reset(new RDB_REPORT(revision, RDB_REPORT_TYPE(label, 0)));
        // The same wording as the heading of rdb_render_report: type "Fitter" and revision "top"
        // give "Fitter Report for top".
        link->set_target(r->get_title() + " for " + revision);
        return r.get();
    }
    return nullptr;
}

// Searches depth first in folder order, so a link inside an earlier subfolder is found before a
// direct child that comes later.
RDB_LINK_OBJECT* rdb_get_link_rpt_obj_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name)
{
    HOST::journal("rdb_get_link_rpt_obj_by_name", name);
    if (!folder) return nullptr;
    for (std::size_t i = 0; i < folder->size(); ++i) {
        RDB_OBJECT* o = folder->get_child(i);
        if (o->get_type() == RDB_OBJECT_TYPE_LINK && o->get_name() == name) return static_cast<RDB_LINK_OBJECT*>(o);
        if (o->get_type() == RDB_OBJECT_TYPE_FOLDER)
            if (RDB_LINK_OBJECT* l = rdb_get_link_rpt_obj_by_name(static_cast<RDB_FOLDER_OBJECT*>(o), name)) return l;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Text

namespace {

// A cell on one line: line breaks and tabs become blanks.
std::string flat(std::string s)
{
    // Replaces one character by one, so the length stays the same; "\r\n" becomes two blanks.
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

// Each column gets two extra dashes for the blanks around its text: widths 7 and 8 give 9 and 10
// dashes between the plus signs.
std::string rule(const std::vector<std::size_t>& widths)
{
    std::string s = "+";
    for (std::size_t w : widths) s += std::string(w + 2, '-') + "+";
    return s + "\n";
}

// Draws the top border and the title line only; the caller adds the line that closes the box.
std::string boxed_title(const std::string& title, std::size_t inner)
{
    std::string t = flat(title);
    // Keeps the unsigned subtraction below from wrapping when the title is longer than the given
    // width.
    inner = std::max(inner, t.size());
    return "+" + std::string(inner + 2, '-') + "+\n; " + t + std::string(inner - t.size(), ' ') + " ;\n";
}

// Goes over the cells twice: once to find each column's width, once to print them padded to it.
void render_table(const RDB_TABLE_OBJECT& t, const std::string& title, std::ostringstream& out)
{
    std::size_t cols = t.get_num_cols();
    std::vector<std::size_t> widths(cols, 0);
    for (std::size_t r = 0; r < t.get_num_rows(); ++r)
        for (std::size_t c = 0; c < cols; ++c) widths[c] = std::max(widths[c], flat(t.get_row(r).get_text(c)).size());
    std::size_t inner = 0;
    for (std::size_t w : widths) inner += w + 3;
    // The text space of the title line: each column adds its width, two blanks and a separator,
    // less 3 for the outer blanks and the last separator. Widths 7 and 8 give 10 + 11 - 3 = 18.
    // Without columns the sum is 0, and the check prevents an unsigned wrap.
    inner = inner >= 3 ? inner - 3 : 0;
    std::string title_text = flat(title);
    // A title wider than the grid widens the last column.
    if (cols > 0 && title_text.size() > inner) {
        // With 18 characters of space and a title of 25, the last column grows by 7, and title box
        // and grid end at the same position.
        widths.back() += title_text.size() - inner;
        inner = title_text.size();
    }
    out << boxed_title(title_text, inner);
    // No column rule can follow here, so the title box gets its own bottom border.
    if (cols == 0) {
        out << "+" << std::string(inner + 2, '-') << "+\n\n";
        return;
    }
    out << rule(widths);
    for (std::size_t r = 0; r < t.get_num_rows(); ++r) {
        out << ";";
        for (std::size_t c = 0; c < cols; ++c) {
            std::string cell = flat(t.get_row(r).get_text(c));
            // The padding cannot go negative, because widths was measured on the same flattened
            // text.
            out << ' ' << cell << std::string(widths[c] - cell.size(), ' ') << " ;";
        }
        out << "\n";
        if (r == 0) out << rule(widths);
    }
    // With a header alone, the rule printed after row 0 already closes the grid.
    if (t.get_num_rows() > 1) out << rule(widths);
    out << "\n";
}

} // namespace

namespace HOST {

// Titles come from the prefix and the children's names; the folder's own name is not added, so a
// caller who wants it passes it as the prefix. An empty folder gives no text.
std::string rdb_render_folder(const RDB_FOLDER_OBJECT& folder, const std::string& prefix)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const RDB_OBJECT* o = folder.get_child(i);
        std::string path = prefix.empty() ? o->get_name() : prefix + " > " + o->get_name();
        switch (o->get_type()) {
        case RDB_OBJECT_TYPE_FOLDER: out << rdb_render_folder(*static_cast<const RDB_FOLDER_OBJECT*>(o), path); break;
        case RDB_OBJECT_TYPE_TABLE:
        case RDB_OBJECT_TYPE_TCL_TABLE: render_table(*static_cast<const RDB_TABLE_OBJECT*>(o), path, out); break;
        case RDB_OBJECT_TYPE_LINK:
            out << path << ": see " << static_cast<const RDB_LINK_OBJECT*>(o)->get_target() << "\n\n";
            break;
        }
    }
    return out.str();
}

std::string rdb_render_report(RDB_REPORT& report)
{
    // Held through the whole rendering, so threads that respect the lock cannot change the tree
    // halfway.
    std::lock_guard<std::recursive_mutex> lock(db_mutex());
    std::string head = report.get_title() + " for " + report.get_revision() + "\n\n";
    // Without a prefix, paths begin at the main folder's children, which suits a main folder whose
    // name is empty.
    return head + rdb_render_folder(*report.get_main_folder_r());
}

bool rdb_write_report_text(RDB_REPORT& report, const std::string& path, std::string& error)
{
    journal("rdb_write_report_text", path);
    // The text is complete, and the lock taken for rendering released, before the file is written.
    return write_file_aside(path, rdb_render_report(report), error);
}

// Destroys the reports and all they own, so report, folder and table pointers obtained earlier
// become invalid. The recursive lock lets this through even while the same thread holds an
// accessor.
void rdb_reset()
{
    std::lock_guard<std::recursive_mutex> lock(db_mutex());
    reports().clear();
}

} // namespace HOST

// ---------------------------------------------------------------------------

RDB_REPORT_GEN::RDB_REPORT_GEN(RDB_FOLDER_OBJECT* folder, std::string title) : m_folder(folder), m_title(std::move(title)) {}

// Writes the title, a contents list if there are entries, and the folder's panels. It takes no
// database lock, so the caller must hold one if other threads may change the folder.
bool RDB_REPORT_GEN::write_report_files(const std::string& path, bool append)
{
    HOST::journal("RDB_REPORT_GEN::write_report_files", path, append);
    if (!HOST::verdict("RDB_REPORT_GEN::write_report_files", true)) return false;
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) return false;
    out << m_title << "\n\n";
    if (!m_toc.empty()) {
        out << "Table of Contents\n";
        for (std::size_t i = 0; i < m_toc.size(); ++i) out << "  " << (i + 1) << ". " << m_toc[i] << "\n";
        out << "\n";
    }
    // The folder's name is passed as prefix, so panel titles start with it.
    if (m_folder) out << HOST::rdb_render_folder(*m_folder, m_folder->get_name());
    return static_cast<bool>(out);
}
