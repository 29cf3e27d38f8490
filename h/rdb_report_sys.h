#pragma once
// The report database: reports of a revision, each a tree of folders
// that hold tables (the panels of the report) and links to other reports.
//
// Start here: RDB_REPORT::get_report(revision, type) is the report (the
// fitter report is label 8); its main folder holds the folders and panels;
// rdb_create_table makes a table, the folder's push_back takes it over.
// Row 0 of a table is its header (the column titles). The host writes a
// report as text with every panel (host/rdb, HOST::rdb_write_report_text).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"

enum RDB_OBJECT_TYPE : int {
    RDB_OBJECT_TYPE_FOLDER = 1,
    RDB_OBJECT_TYPE_LINK = 3,
    RDB_OBJECT_TYPE_TABLE = 4, // tables merge their rows into one of the same name
    RDB_OBJECT_TYPE_TCL_TABLE = 5,
};

class HOST_API RDB_OBJECT {
public:
    virtual ~RDB_OBJECT();
    RDB_OBJECT(const RDB_OBJECT&) = delete;
    RDB_OBJECT& operator=(const RDB_OBJECT&) = delete;

    const std::string& get_name() const { return m_name; }
    virtual RDB_OBJECT_TYPE get_type() const = 0;
    const std::string& get_creator_module() const { return m_creator; }
    void set_creator_module(const std::string& module) { m_creator = module; }

protected:
    explicit RDB_OBJECT(std::string name) : m_name(std::move(name)) {}

private:
    std::string m_name;
    std::string m_creator;
};

// ---------------------------------------------------------------------------
// Tables

class HOST_API RDB_TABLE_ELEMENT {
public:
    virtual ~RDB_TABLE_ELEMENT();
    virtual std::string get_text() const = 0;
    virtual RDB_TABLE_ELEMENT* clone() const = 0;
};

class HOST_API RDB_TABLE_STRING_ELEMENT : public RDB_TABLE_ELEMENT {
public:
    RDB_TABLE_STRING_ELEMENT() = default;
    explicit RDB_TABLE_STRING_ELEMENT(std::string text) : m_text(std::move(text)) {}
    void set_string(const std::string& text) { m_text = text; }
    const std::string& get_string() const { return m_text; }
    std::string get_text() const override { return m_text; }
    RDB_TABLE_ELEMENT* clone() const override { return new RDB_TABLE_STRING_ELEMENT(m_text); }

private:
    std::string m_text;
};

// One row: its elements (owned; an entry may be null, an empty cell).
class HOST_API RDB_TABLE_ROW {
public:
    RDB_TABLE_ROW() = default;
    explicit RDB_TABLE_ROW(const std::vector<std::string>& cells);
    RDB_TABLE_ROW(RDB_TABLE_ROW&&) = default;
    RDB_TABLE_ROW& operator=(RDB_TABLE_ROW&&) = default;
    ~RDB_TABLE_ROW();

    // Takes the element over.
    void push_back(RDB_TABLE_ELEMENT* element) { m_elements.emplace_back(element); }
    std::size_t size() const { return m_elements.size(); }
    RDB_TABLE_ELEMENT* get_element(std::size_t col) const
    {
        return col < m_elements.size() ? m_elements[col].get() : nullptr;
    }
    std::string get_text(std::size_t col) const;
    RDB_TABLE_ROW copy() const;

private:
    std::vector<std::unique_ptr<RDB_TABLE_ELEMENT>> m_elements;
};

class HOST_API RDB_TABLE_OBJECT : public RDB_OBJECT {
public:
    static constexpr std::size_t INDEX_OUT_OF_RANGE = static_cast<std::size_t>(-1);

    explicit RDB_TABLE_OBJECT(std::string name) : RDB_OBJECT(std::move(name)) {}
    ~RDB_TABLE_OBJECT() override;
    RDB_OBJECT_TYPE get_type() const override { return RDB_OBJECT_TYPE_TABLE; }

    // Takes the row over (a null row is ignored). The first row is the header.
    void add_row(RDB_TABLE_ROW* row);
    void add_row(const std::vector<std::string>& cells);
    std::size_t get_num_rows() const { return m_rows.size(); }
    std::size_t get_num_cols() const;
    const RDB_TABLE_ROW& get_row(std::size_t row) const { return m_rows.at(row); }
    RDB_TABLE_ELEMENT* get_element(std::size_t row, std::size_t col) const
    {
        return row < m_rows.size() ? m_rows[row].get_element(col) : nullptr;
    }
    // The column whose header text is `title`, or INDEX_OUT_OF_RANGE.
    std::size_t find_col_index(const std::string& title) const;
    void clear_rows() { m_rows.clear(); }

private:
    std::vector<RDB_TABLE_ROW> m_rows;
};

// A command that the report viewer offers on a table's rows.
class HOST_API RDB_TCL_TABLE_CMD_TEMPLATE {
public:
    RDB_TCL_TABLE_CMD_TEMPLATE(std::string id, std::string label, std::string description, std::string tcl_template)
        : m_id(std::move(id)), m_label(std::move(label)), m_description(std::move(description)),
          m_template(std::move(tcl_template))
    {
    }
    const std::string& get_id() const { return m_id; }
    const std::string& get_label() const { return m_label; }
    const std::string& get_description() const { return m_description; }
    const std::string& get_template() const { return m_template; }

private:
    std::string m_id, m_label, m_description, m_template;
};

class HOST_API RDB_TCL_TABLE_OBJECT : public RDB_TABLE_OBJECT {
public:
    explicit RDB_TCL_TABLE_OBJECT(std::string name) : RDB_TABLE_OBJECT(std::move(name)) {}
    ~RDB_TCL_TABLE_OBJECT() override;
    RDB_OBJECT_TYPE get_type() const override { return RDB_OBJECT_TYPE_TCL_TABLE; }
    // Takes the template over.
    void add_cmd_template(RDB_TCL_TABLE_CMD_TEMPLATE* cmd) { m_cmds.emplace_back(cmd); }
    const std::vector<std::unique_ptr<RDB_TCL_TABLE_CMD_TEMPLATE>>& get_cmd_templates() const { return m_cmds; }

private:
    std::vector<std::unique_ptr<RDB_TCL_TABLE_CMD_TEMPLATE>> m_cmds;
};

// ---------------------------------------------------------------------------
// Folders, links, reports

class HOST_API RDB_FOLDER_OBJECT : public RDB_OBJECT {
public:
    explicit RDB_FOLDER_OBJECT(std::string name) : RDB_OBJECT(std::move(name)) {}
    ~RDB_FOLDER_OBJECT() override;
    RDB_OBJECT_TYPE get_type() const override { return RDB_OBJECT_TYPE_FOLDER; }

    // Takes the object over and appends it (a null object is ignored). Names
    // need not be unique; lookups find the first.
    void push_back(RDB_OBJECT* object);
    // The first child of that name, or null.
    RDB_OBJECT* find(const std::string& name) const;
    // Deletes the first child of that name; false when there is none.
    bool remove(const std::string& name);
    // Deletes every child.
    void clear() { m_children.clear(); }
    std::size_t size() const { return m_children.size(); }
    RDB_OBJECT* get_child(std::size_t i) const { return i < m_children.size() ? m_children[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<RDB_OBJECT>> m_children;
};

// A link to another report, by the report's name.
class HOST_API RDB_LINK_OBJECT : public RDB_OBJECT {
public:
    RDB_LINK_OBJECT(std::string name, std::string target) : RDB_OBJECT(std::move(name)), m_target(std::move(target)) {}
    ~RDB_LINK_OBJECT() override;
    RDB_OBJECT_TYPE get_type() const override { return RDB_OBJECT_TYPE_LINK; }
    const std::string& get_target() const { return m_target; }
    void set_target(const std::string& target) { m_target = target; }

private:
    std::string m_target;
};

// Which report of a revision: its label (8, the fitter report) and the
// snapshot it belongs to (0, the current one).
struct RDB_REPORT_TYPE {
    int label = 8;
    int snapshot = 0;
    RDB_REPORT_TYPE() = default;
    RDB_REPORT_TYPE(int l, int s) : label(l), snapshot(s) {}
};

enum : int { RDB_REPORT_LABEL_COMPILATION = 1, RDB_REPORT_LABEL_TIMING_ANALYZER = 3, RDB_REPORT_LABEL_FITTER = 8 };
// The snapshot of a report that belongs to no snapshot.
enum : int { RDB_SNAPSHOT_NONE = -1 };

class HOST_API RDB_REPORT {
public:
    // The report of a revision and type, made when absent.
    static RDB_REPORT* get_report(const std::string& revision, const RDB_REPORT_TYPE& type);
    // The report of a revision and type, or null.
    static RDB_REPORT* find_report(const std::string& revision, const RDB_REPORT_TYPE& type);

    const std::string& get_revision() const { return m_revision; }
    const RDB_REPORT_TYPE& get_report_type() const { return m_type; }
    // "Fitter Report" for label 8.
    std::string get_title() const;
    RDB_FOLDER_OBJECT* get_main_folder_r() { return &m_main; }
    // Where objects are added now (the main folder unless set).
    RDB_FOLDER_OBJECT* get_current_folder() { return m_current ? m_current : &m_main; }
    void set_current_folder(RDB_FOLDER_OBJECT* folder) { m_current = folder; }

    RDB_REPORT(std::string revision, const RDB_REPORT_TYPE& type);
    ~RDB_REPORT();
    RDB_REPORT(const RDB_REPORT&) = delete;
    RDB_REPORT& operator=(const RDB_REPORT&) = delete;

private:
    std::string m_revision;
    RDB_REPORT_TYPE m_type;
    RDB_FOLDER_OBJECT m_main;
    RDB_FOLDER_OBJECT* m_current = nullptr;
};

// Holds the report database for the current thread while it lives.
class HOST_API RDB_CONCURRENT_ACCESS {
public:
    RDB_CONCURRENT_ACCESS();
    ~RDB_CONCURRENT_ACCESS();
    RDB_CONCURRENT_ACCESS(const RDB_CONCURRENT_ACCESS&) = delete;
    RDB_CONCURRENT_ACCESS& operator=(const RDB_CONCURRENT_ACCESS&) = delete;
};

// Writes a folder as a report file of its own: a title, an optional table
// of contents, then every panel.
class HOST_API RDB_REPORT_GEN {
public:
    RDB_REPORT_GEN(RDB_FOLDER_OBJECT* folder, std::string title);
    void add_toc_entry(const std::string& entry) { m_toc.push_back(entry); }
    // False when the file cannot be written; `append` adds to an existing file.
    bool write_report_files(const std::string& path, bool append);

private:
    RDB_FOLDER_OBJECT* m_folder;
    std::string m_title;
    std::vector<std::string> m_toc;
};

// One revision's report opened for adding to it: made, it holds the
// database lock; load makes the report (made when absent) available;
// write stores it under a report type; unlock releases the lock (also
// done when the accessor goes). Journal "RDB_REPORT_ACCESSOR::<op>(...)";
// load and write fail by fault injection under their names. The stand-in
// keeps reports in memory, so writing stores nothing further.
class HOST_API RDB_REPORT_ACCESSOR {
public:
    RDB_REPORT_ACCESSOR(const std::string& revision, const RDB_REPORT_TYPE& type);
    ~RDB_REPORT_ACCESSOR();
    RDB_REPORT_ACCESSOR(const RDB_REPORT_ACCESSOR&) = delete;
    RDB_REPORT_ACCESSOR& operator=(const RDB_REPORT_ACCESSOR&) = delete;

    bool load();
    // Null until loaded.
    RDB_REPORT* get_report() const { return m_report; }
    // False when nothing is loaded (or injected).
    bool write(const std::string& revision, const RDB_REPORT_TYPE& type);
    // `discard` drops nothing in the stand-in (reports are in memory); it is journaled.
    void unlock(bool discard);
    bool is_locked() const { return m_locked; }

private:
    std::string m_revision;
    RDB_REPORT_TYPE m_type;
    RDB_REPORT* m_report = nullptr;
    bool m_locked = false;
};

// ---------------------------------------------------------------------------
// Functions

HOST_API RDB_TABLE_OBJECT* rdb_create_table(const std::string& name);
HOST_API RDB_TCL_TABLE_OBJECT* rdb_create_rdb_tcl_table(const std::string& name);
HOST_API RDB_TCL_TABLE_CMD_TEMPLATE* rdb_create_rdb_tcl_table_cmd_template(const std::string& id,
                                                                           const std::string& label,
                                                                           const std::string& description,
                                                                           const std::string& tcl_template);
// The sub-folder of that name, made when absent and `create` is set, or null.
HOST_API RDB_FOLDER_OBJECT* rdb_get_folder_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name, bool create);
// The table of that name, made when absent and `create` is set, or null.
HOST_API RDB_TABLE_OBJECT* rdb_get_table_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name, bool create);
HOST_API bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT* folder, const std::string& name);
// Appends the rows of `from` after its header to `into`; false (nothing
// merged) when the two tables' headers differ.
HOST_API bool rdb_merge_tables(RDB_TABLE_OBJECT* into, const RDB_TABLE_OBJECT* from);
// A link object to another report, by the report's name (the caller owns it).
HOST_API RDB_LINK_OBJECT* rdb_create_link_report(const std::string& name, const std::string& creator);
// The link of that name in a folder (searched through sub-folders), or null.
HOST_API RDB_LINK_OBJECT* rdb_get_link_rpt_obj_by_name(RDB_FOLDER_OBJECT* folder, const std::string& name);
// The text of a report label ("Compilation", "Timing Analyzer", "Fitter";
// "Report <label>" for others).
HOST_API std::string rdb_get_report_type_text(int label);
// Points `link` at the report of a revision whose label has the text
// `type_text` (the report is made when absent) and answers that report;
// null, and the link is unchanged, when no label has that text.
HOST_API RDB_REPORT* rdb_create_link_report(RDB_LINK_OBJECT* link, const std::string& revision,
                                            const std::string& type_text);

// Names of report objects.
HOST_API extern const char* const RDB_PLEXA_REGISTER_RESTRICTIONS_TABLE;
HOST_API extern const char* const RDB_NETLIST_MODIFICATIONS_TABLE;
HOST_API extern const char* const RDB_ECO_NODE_CHANGES;
HOST_API extern const char* const RDB_ECO_CONNECTION_CHANGES;
HOST_API extern const char* const RDB_ECO_LUTMAKS_CHANGES;
HOST_API extern const char* const RDB_ECO_IO_SETTING_CHANGES;
HOST_API extern const char* const RDB_ECO_PLACEMENT_CHANGES;
HOST_API extern const char* const RDB_ECO_NODE_PORTS;
HOST_API extern const char* const RDB_ECO_UNPLACED_NODES;
HOST_API extern const char* const RDB_ECO_CHANGE_FOLDER_NAME;
HOST_API extern const char* const RDB_ECO_GUI_CHANGE_FOLDER_NAME;
HOST_API extern const char* const RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME;
HOST_API extern const char* const RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME;
